/*
 * Draws the row of file buttons with the file name and one notice, starts opening and saving from
 * buttons or shortcuts, then runs the file chooser and the modal question. All of it works on
 * CurrentScreen().manuscript, where `question` says which question is up and questionRequested
 * asks for its popup. Answers leave as an index through AnswerFileQuestion, whose meaning depends
 * on the question, or through PutOffFileQuestion when nothing is decided. A question or chooser
 * that is up blocks new file actions until it is gone.
 */
#include "file_bar.h"

#include "screen/actions/manuscript_files.h"
#include "screen/leaves/file_question.h"
#include "screen/leaves/texts.h"
#include "screen/state/screen_state.h"

#include "client/draft_store.h"
#include "client/manuscript_file.h"

#include <imgui.h>
#include <imgui_internal.h>

static Manuscript& F()
{
    return CurrentScreen().manuscript;
}

// 保存されていない変更があります：復元 / 破棄. Esc decides nothing: the draft stays for a later start.
static void DrawRestoreQuestion()
{
    ImGui::Text("%s", kRestoreQuestion);
    ImGui::TextDisabled("%s", FileName(F().questionPath).c_str());
    ImGui::Spacing();
    // Both buttons are drawn before either result is acted on, so the popup's layout is whole in
    // the frame of the click too.
    bool restore = ImGui::Button(kRestoreDraftButton);
    ImGui::SameLine();
    bool drop = ImGui::Button(kDropDraftButton);
    bool later = ImGui::IsKeyPressed(ImGuiKey_Escape);
    if (!restore && !drop && !later)
        return;
    ImGui::CloseCurrentPopup();
    // Esc wins over a button pressed in the same frame, so the draft is then neither restored nor
    // dropped. Otherwise 0 restores and 1 drops.
    if (later)
        PutOffFileQuestion();
    else
        AnswerFileQuestion(restore ? 0 : 1);
}

// The questions with a button per answer: a file another program changed since (上書き保存 / 再読み込み / 別の名前で
// 保存; Esc saves nothing), a restored draft's file changed since (ファイルを開く / 下書きを残す, also Esc: nothing
// lost, a later save asks again), closing while the draft cannot be written (Enter saves, Esc stays).
static void DrawChoiceQuestion()
{
    // The last two arguments of DrawFileQuestion are the answers for Enter and Esc, as indexes
    // into the buttons, with -1 for none: a changed file has no Enter answer and Esc gives 3,
    // cancel. Reordering the buttons therefore means changing these indexes and what
    // AnswerFileQuestion expects. The final branch takes whatever question is left, so a new kind
    // needs its own branch before it.
    const Manuscript& f = F();
    int answer = -1;
    if (f.question == Manuscript::Question::FileChanged)
        answer = DrawFileQuestion(kFileChangedQuestion, FileName(f.questionPath),
                                  {kOverwriteFileButton, kReloadFileButton, kSaveElsewhereButton, kCancelButton}, -1, 3);
    else if (f.question == Manuscript::Question::DraftFileChanged)
        answer = DrawFileQuestion(kDraftFileChangedQuestion, FileName(f.questionPath),
                                  {kOpenFileButton, kKeepDraftButton}, -1, 1);
    else
        answer = DrawFileQuestion(kCloseQuestion, f.closeReason,
                                  {kSaveAndCloseButton, kCloseAnywayButton, kCancelButton}, 0, 2);
    if (answer == -1)
        return;
    ImGui::CloseCurrentPopup();
    AnswerFileQuestion(answer);
}

static void DrawQuestion()
{
    // OpenPopup runs once per request; called on each frame, it would bring the popup back after
    // an answer closed it. It has to sit at the same ID level as BeginPopupModal, or the names
    // would not match.
    if (F().questionRequested) {
        ImGui::OpenPopup("##filequestion");
        F().questionRequested = false;
    }
    if (!ImGui::BeginPopupModal("##filequestion", nullptr, ImGuiWindowFlags_AlwaysAutoResize |
                                                               ImGuiWindowFlags_NoTitleBar))
        return;
    // Kept in a local because an answer below may change F().question while the rest of the popup
    // is still being drawn.
    bool discard = F().question == Manuscript::Question::DiscardAndOpen;
    // Only the discard and UTF-8 questions share the layout further down; the others draw their
    // own and leave early, with their own EndPopup.
    if (F().question != Manuscript::Question::DiscardAndOpen && F().question != Manuscript::Question::SaveAsUtf8) {
        if (F().question == Manuscript::Question::RestoreDraft)
            DrawRestoreQuestion();
        else
            DrawChoiceQuestion();
        ImGui::EndPopup();
        return;
    }
    ImGui::Text("%s", discard ? kDiscardQuestion : kUtf8Question);
    ImGui::TextDisabled("%s", FileName(F().questionPath).c_str());
    const std::vector<Unencodable>& unencodable = F().unencodable;
    if (!discard) // which characters, and where: the writer may rather change them
        ImGui::TextWrapped("%s%s", kUnencodableLabel, DescribeUnencodable(unencodable).c_str());
    // The copy passes the full count to DescribeUnencodable, so it is not held to the default that
    // the text on screen uses.
    if (!discard && ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_C))
        ImGui::SetClipboardText((std::string(kUtf8Question) + "\n" + kUnencodableLabel +
                                 DescribeUnencodable(unencodable, unencodable.size()))
                                    .c_str());
    ImGui::Spacing();
    // Saving first is answer 1 and exists only for the discard question; the next button is answer
    // 0 for both, discarding or going on with UTF-8.
    if (discard && ImGui::Button(kSaveAndOpenButton)) {
        ImGui::CloseCurrentPopup();
        AnswerFileQuestion(1);
    }
    if (discard)
        ImGui::SameLine();
    if (ImGui::Button(discard ? kDiscardButton : kUtf8Button)) {
        ImGui::CloseCurrentPopup();
        AnswerFileQuestion(0);
    }
    ImGui::SameLine();
    // Cancel has no index here: like Esc, it puts the question off.
    if (ImGui::Button(kCancelButton) || ImGui::IsKeyPressed(ImGuiKey_Escape)) {
        ImGui::CloseCurrentPopup();
        PutOffFileQuestion();
    }
    ImGui::EndPopup();
}

void DrawFileBar()
{
    // Taken before the buttons are handled. The last test also covers modals opened elsewhere, so
    // the shortcuts cannot start a file action behind them.
    bool busy = F().waitingForDesktop || FileChooserIsOpen(F().chooser) || F().question != Manuscript::Question::None ||
                ImGui::GetTopMostPopupModal() != nullptr;
    // Presses are only noted here and acted on once the row is complete.
    bool openPressed = ImGui::Button(kOpenButton);
    ImGui::SetItemTooltip("%s", kFileShortcutsTip);
    ImGui::SameLine();
    bool savePressed = ImGui::Button(kSaveFileButton);
    ImGui::SameLine();
    bool saveAsPressed = ImGui::Button(kSaveAsButton);
    ImGui::SameLine();
    bool adviceSavePressed = ImGui::Button(kSaveAdviceButton);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("%s%s", F().modified ? "*" : "", FileName(F().path).c_str());
    std::string draftError = DraftWriteError();
    // One notice at a time, the most pressing first: a draft that cannot be written hides the
    // desktop chooser's notice, and that one hides the ordinary notice.
    if (!draftError.empty()) {
        ImGui::SameLine();
        ImGui::TextColored(ImVec4(1.0f, 0.5f, 0.4f, 1.0f), "%s (%s)", kDraftFailedNotice, draftError.c_str());
    } else if (F().waitingForDesktop) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", kDesktopChooserNotice);
    } else if (!F().notice.empty()) {
        ImGui::SameLine();
        if (F().noticeIsError)
            ImGui::TextColored(ImVec4(1.0f, 0.5f, 0.4f, 1.0f), "%s", F().notice.c_str());
        else
            ImGui::TextDisabled("%s", F().notice.c_str());
    }

    // Presses made while busy are dropped, not kept for later, and at most one action starts per
    // frame. A chord needs exactly its modifiers, so Ctrl+Shift+S does not count as Ctrl+S.
    if (!busy) {
        // Wherever the keyboard is: the editor has no use for these chords.
        if (openPressed || ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_O))
            ChooseFile(Manuscript::Purpose::Open);
        else if (saveAsPressed || ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S))
            ChooseFile(Manuscript::Purpose::SaveAs);
        else if (savePressed || ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_S))
            SaveManuscriptFile();
        else if (adviceSavePressed)
            ChooseFile(Manuscript::Purpose::SaveAdvice);
    }

    std::string picked;
    // ChooserClosed runs on every frame that has no chooser open and no pick, not just on the one
    // where it closes, so it must stay harmless when repeated.
    if (DrawFileChooser(F().chooser, picked))
        PickedFile(picked);
    else if (!FileChooserIsOpen(F().chooser))
        ChooserClosed();
    // Last, so that a question requested by a button or a picked file earlier in this frame can
    // open at once.
    DrawQuestion();
}
