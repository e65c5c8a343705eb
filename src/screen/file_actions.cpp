#include "file_actions.h"

#include "buffers.h"
#include "file_questions.h"
#include "local_checks.h"
#include "manuscript_editor.h"
#include "texts.h"

#include "client/app_dirs.h"
#include "client/draft_store.h"
#include "client/manuscript_file.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>

namespace fs = std::filesystem;

static std::string g_filePath;  // the open file, absolute; empty for a manuscript never opened nor saved
static FileFormat g_format;
static FileStamp g_stamp;       // the file as last read or written here: a save over another program's change asks
static std::vector<Unencodable> g_unencodable; // what the CP932 question names
static bool g_closeAfterSave = false; // the writer chose to save before closing
static bool g_closeApproved = false;  // the window may close now
static std::string g_closeReason;     // why the draft could not be written
static std::string g_savedText; // the text as last opened or saved
static bool g_savedKnown = true; // false: a restored draft whose file could not be read again
static unsigned g_seenVersion = 0; // the editor's document version when the draft last heard of the text
static unsigned g_seenIgnored = 0; // IgnoredGeneration() then
static bool g_modified = false;
static std::string g_notice;    // the last file action's outcome
static bool g_noticeIsError = false;
static bool g_noticeUntilEdit = false; // goes at the writer's first edit after it showed
static bool g_noticeSeen = false;      // the editor has the text the notice is about, at version g_noticeVersion
static unsigned g_noticeVersion = 0;
static HeldDraft g_offered; // another window's unsaved draft of the open file, held while the user decides
static FileDialogFn g_dialog = nullptr;
static StartDialogFn g_startDialog = nullptr;
static PollDialogFn g_pollDialog = nullptr;

// What the chooser was opened for, and what a question waits on.
enum class Purpose { None, Open, SaveAs, SaveAdvice };
static Purpose g_choosing = Purpose::None;
static bool g_waitingForDesktop = false; // the desktop's chooser is up; its answer comes on a later frame
static std::string g_chooserStart; // where the in-window chooser starts when the desktop's does not answer
enum class Question { None, DiscardAndOpen, SaveAsUtf8, RestoreDraft, FileChanged, DraftFileChanged, Close };
static Question g_question = Question::None;
static bool g_questionRequested = false;
static std::string g_questionPath;

void SetFileDialog(FileDialogFn dialog)
{
    g_dialog = dialog;
}

void SetAsyncFileDialog(StartDialogFn start, PollDialogFn poll)
{
    g_startDialog = start;
    g_pollDialog = poll;
}

static std::string FileName(const std::string& path)
{
    return path.empty() ? kUntitled : fs::u8path(path).filename().u8string();
}

static void Notice(const std::string& text, bool error)
{
    g_notice = text;
    g_noticeIsError = error;
    g_noticeUntilEdit = false;
}

// A notice that says something once: it goes when the writer next changes the text.
static void NoticeUntilEdit(const std::string& text)
{
    Notice(text, false);
    g_noticeUntilEdit = true;
    g_noticeSeen = false;
}

static void ClearNoticeAfterEdit()
{
    if (!g_noticeUntilEdit)
        return;
    const TextViewState& view = ManuscriptView();
    if (!g_noticeSeen && view.doc.text == g_textBuffer) {
        g_noticeSeen = true;
        g_noticeVersion = view.doc.version;
    } else if (g_noticeSeen && view.doc.version != g_noticeVersion) {
        g_notice.clear();
        g_noticeUntilEdit = false;
    }
}

static void NoteDraft()
{
    g_modified = !g_savedKnown || g_textBuffer != g_savedText;
    DraftChanged(g_textBuffer, g_filePath, g_modified, g_format, IgnoredFindings(), g_stamp);
    g_seenVersion = ManuscriptView().doc.version;
    g_seenIgnored = IgnoredGeneration();
}

static void Ask(Question question, const std::string& path);

// A draft of this file with changes that were never saved (a window that crashed or was killed): offered.
static void OfferUnsavedDraft()
{
    ReleaseDraft(g_offered, false);
    if (!FindUnsavedDraft(DraftDir(), g_filePath, g_offered))
        return;
    if (g_offered.draft.text == g_textBuffer)
        ReleaseDraft(g_offered, true); // nothing in it that the file lacks
    else
        Ask(Question::RestoreDraft, g_filePath);
}

static void RestoreOffered()
{
    g_textBuffer = g_offered.draft.text;
    g_format = g_offered.draft.format;
    if (ImGui::GetCurrentContext())
        ImGui::ClearActiveID();
    NoteDraft();
    // This window's draft holds the text before the other one goes.
    if (WriteDraft({g_textBuffer, g_filePath, g_modified, g_format, IgnoredFindings(), g_stamp, false}).empty())
        ReleaseDraft(g_offered, true);
    else
        ReleaseDraft(g_offered, false);
    NoticeUntilEdit(kDraftRestoredNotice);
}

static void OpenNow(const std::string& path)
{
    OpenedManuscript opened = OpenManuscript(path);
    if (!opened.ok) {
        Notice(opened.error, true); // the editor keeps what it had
        return;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::u8path(path), ec);
    g_filePath = ec ? path : absolute.u8string();
    g_format = opened.format;
    g_stamp = opened.stamp;
    g_textBuffer = std::move(opened.text);
    g_savedText = g_textBuffer;
    g_savedKnown = true;
    if (ImGui::GetCurrentContext())
        ImGui::ClearActiveID(); // an editor being typed in would keep its own copy of the old text
    Notice(opened.notice.empty() ? std::string(kOpenedNotice) + ": " + FileName(g_filePath) : opened.notice,
           false);
    NoteDraft();
    OfferUnsavedDraft();
}

static void Ask(Question question, const std::string& path)
{
    g_question = question;
    g_questionPath = path;
    g_questionRequested = true;
}

static void OpenAsked(const std::string& path)
{
    if (g_modified)
        Ask(Question::DiscardAndOpen, path);
    else
        OpenNow(path);
}

void OpenDroppedFile(const std::string& path)
{
    OpenAsked(path);
}

// Whether `path` is the open file and another program wrote it since this window read or wrote it.
static bool ChangedElsewhere(const std::string& path)
{
    if (g_filePath.empty() || !g_stamp.known)
        return false;
    std::error_code ec, gone;
    fs::path target = fs::absolute(fs::u8path(path), ec);
    bool same = fs::equivalent(target, fs::u8path(g_filePath), gone) || target == fs::u8path(g_filePath);
    return same && !SameContent(g_stamp, ReadFileStamp(g_filePath));
}

enum class OverChange { Ask, Overwrite };
static void SaveTo(const std::string& path, const FileFormat& format, OverChange over = OverChange::Ask)
{
    if (over == OverChange::Ask && ChangedElsewhere(path)) {
        Ask(Question::FileChanged, path);
        return;
    }
    SaveOutcome saved = SaveManuscript(path, g_textBuffer, format);
    if (saved.needsUtf8) {
        g_unencodable = saved.unencodable;
        Ask(Question::SaveAsUtf8, path);
        return;
    }
    if (!saved.ok) {
        Notice(saved.error, true);
        g_closeAfterSave = false; // the window stays, with the reason
        return;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::u8path(path), ec);
    g_filePath = ec ? path : absolute.u8string();
    g_format = format;
    g_stamp = saved.stamp;
    g_savedText = g_textBuffer;
    g_savedKnown = true;
    Notice(std::string(kSavedNotice) + ": " + FileName(g_filePath), false);
    NoteDraft();
    if (g_closeAfterSave)
        g_closeApproved = true;
}

static void Picked(const std::string& path);

// No file was chosen: nothing saved, so a close that waited for the save does not happen either.
static void ChoiceCancelled()
{
    g_choosing = Purpose::None;
    g_closeAfterSave = false;
}

static const char* ChooserTitle(Purpose purpose)
{
    return purpose == Purpose::Open ? kOpenTitle : purpose == Purpose::SaveAs ? kSaveTitle : kSaveAdviceTitle;
}

static void Choose(Purpose purpose)
{
    bool save = purpose != Purpose::Open;
    const char* title = ChooserTitle(purpose);
    std::string start = g_filePath;
    if (purpose == Purpose::SaveAs && start.empty())
        start = (fs::current_path() / fs::u8path("原稿.txt")).u8string();
    if (purpose == Purpose::SaveAdvice) {
        fs::path base = g_filePath.empty() ? fs::current_path() / "advice" : fs::u8path(g_filePath);
        start = (base.parent_path() / (base.stem().u8string() + "-advice.md")).u8string();
    }
    if (purpose == Purpose::Open && !start.empty())
        start = fs::u8path(start).parent_path().u8string();
    g_choosing = purpose;
    if (g_startDialog && g_pollDialog && g_startDialog(save, title, start)) {
        g_waitingForDesktop = true;
        g_chooserStart = start;
        return;
    }
    if (!g_dialog) {
        OpenFileChooser(save ? ChooserMode::Save : ChooserMode::Open, title, start);
        return;
    }
    std::string picked;
    if (g_dialog(save, title, start, picked) && !picked.empty())
        Picked(picked);
    else
        ChoiceCancelled();
    g_choosing = Purpose::None;
}

static void Picked(const std::string& path)
{
    Purpose purpose = g_choosing;
    g_choosing = Purpose::None;
    if (purpose == Purpose::Open) {
        OpenAsked(path);
    } else if (purpose == Purpose::SaveAs) {
        SaveTo(path, g_format);
    } else if (purpose == Purpose::SaveAdvice) {
        std::string target = fs::u8path(path).has_extension() ? path : path + ".md";
        SaveOutcome saved = SaveTextFile(target, g_feedbackBuffer);
        Notice(saved.ok ? std::string(kSavedNotice) + ": " + FileName(target) : saved.error, !saved.ok);
    }
}

// The desktop's chooser, asked once a frame while it is up.
static void PollDesktopChooser()
{
    if (!g_waitingForDesktop)
        return;
    std::string picked;
    DialogAnswer answer = g_pollDialog(picked);
    if (answer == DialogAnswer::Pending)
        return;
    g_waitingForDesktop = false;
    if (answer == DialogAnswer::Picked && !picked.empty()) {
        Picked(picked);
    } else if (answer == DialogAnswer::Unavailable) {
        OpenFileChooser(g_choosing == Purpose::Open ? ChooserMode::Open : ChooserMode::Save, ChooserTitle(g_choosing),
                        g_chooserStart);
    } else {
        if (answer == DialogAnswer::NotLocal)
            Notice(kNotLocalNotice, true);
        ChoiceCancelled();
    }
}

static void Save()
{
    if (g_filePath.empty())
        Choose(Purpose::SaveAs);
    else
        SaveTo(g_filePath, g_format);
}

// 保存されていない変更があります：復元 / 破棄. Esc decides nothing: the draft stays for a later start.
static void DrawRestoreQuestion()
{
    ImGui::Text("%s", kRestoreQuestion);
    ImGui::TextDisabled("%s", FileName(g_questionPath).c_str());
    ImGui::Spacing();
    bool restore = ImGui::Button(kRestoreDraftButton);
    ImGui::SameLine();
    bool drop = ImGui::Button(kDropDraftButton);
    bool later = ImGui::IsKeyPressed(ImGuiKey_Escape);
    if (!restore && !drop && !later)
        return;
    ImGui::CloseCurrentPopup();
    g_question = Question::None;
    if (restore)
        RestoreOffered();
    else
        ReleaseDraft(g_offered, drop);
}

static void Answered()
{
    ImGui::CloseCurrentPopup();
    g_question = Question::None;
}

// Saving over a file another program changed since: 上書き保存 / 再読み込み / 別の名前で保存; Esc saves nothing.
static void DrawFileChangedQuestion()
{
    int answer = DrawFileQuestion(kFileChangedQuestion, FileName(g_questionPath),
                                  {kOverwriteFileButton, kReloadFileButton, kSaveElsewhereButton, kCancelButton}, -1,
                                  3);
    if (answer == -1)
        return;
    Answered();
    if (answer == 0) {
        SaveTo(g_questionPath, g_format, OverChange::Overwrite);
    } else if (answer == 1) {
        g_closeAfterSave = false; // nothing was saved: the window stays
        OpenNow(g_filePath);      // the writer chose the file's text over the window's
    } else if (answer == 2) {
        Choose(Purpose::SaveAs);
    } else {
        g_closeAfterSave = false;
    }
}

// A restored draft whose file another program changed since: ファイルを開く / 下書きを残す (also Esc: nothing lost;
// a later save asks again).
static void DrawDraftFileChangedQuestion()
{
    int answer = DrawFileQuestion(kDraftFileChangedQuestion, FileName(g_questionPath),
                                  {kOpenFileButton, kKeepDraftButton}, -1, 1);
    if (answer == -1)
        return;
    Answered();
    if (answer == 0)
        OpenNow(g_filePath);
}

// Closing with unsaved edits while the draft cannot be written. Enter saves (nothing is lost that way), Esc stays.
static void DrawCloseQuestion()
{
    int answer = DrawFileQuestion(kCloseQuestion, g_closeReason,
                                  {kSaveAndCloseButton, kCloseAnywayButton, kCancelButton}, 0, 2);
    if (answer == -1)
        return;
    Answered();
    if (answer == 0) {
        g_closeAfterSave = true;
        Save();
    } else if (answer == 1) {
        g_closeApproved = true;
    }
}

static void DrawQuestion()
{
    if (g_questionRequested) {
        ImGui::OpenPopup("##filequestion");
        g_questionRequested = false;
    }
    if (!ImGui::BeginPopupModal("##filequestion", nullptr, ImGuiWindowFlags_AlwaysAutoResize |
                                                               ImGuiWindowFlags_NoTitleBar))
        return;
    bool discard = g_question == Question::DiscardAndOpen;
    if (g_question == Question::RestoreDraft || g_question == Question::FileChanged ||
        g_question == Question::DraftFileChanged || g_question == Question::Close) {
        if (g_question == Question::RestoreDraft)
            DrawRestoreQuestion();
        else if (g_question == Question::FileChanged)
            DrawFileChangedQuestion();
        else if (g_question == Question::DraftFileChanged)
            DrawDraftFileChangedQuestion();
        else
            DrawCloseQuestion();
        ImGui::EndPopup();
        return;
    }
    ImGui::Text("%s", discard ? kDiscardQuestion : kUtf8Question);
    ImGui::TextDisabled("%s", FileName(g_questionPath).c_str());
    if (!discard) // which characters, and where: the writer may rather change them
        ImGui::TextWrapped("%s%s", kUnencodableLabel, DescribeUnencodable(g_unencodable).c_str());
    if (!discard && ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_C))
        ImGui::SetClipboardText((std::string(kUtf8Question) + "\n" + kUnencodableLabel +
                                 DescribeUnencodable(g_unencodable, g_unencodable.size()))
                                    .c_str());
    ImGui::Spacing();
    if (ImGui::Button(discard ? kDiscardButton : kUtf8Button)) {
        ImGui::CloseCurrentPopup();
        g_question = Question::None;
        if (discard) {
            OpenNow(g_questionPath);
        } else {
            FileFormat utf8 = g_format;
            utf8.encoding = TextEncoding::Utf8;
            utf8.bom = false;
            SaveTo(g_questionPath, utf8, OverChange::Overwrite); // a change elsewhere was asked about before
        }
    }
    ImGui::SameLine();
    if (ImGui::Button(kCancelButton) || ImGui::IsKeyPressed(ImGuiKey_Escape)) {
        ImGui::CloseCurrentPopup();
        g_question = Question::None;
        g_closeAfterSave = false;
    }
    ImGui::EndPopup();
}

void StartFiles(const char* file)
{
    Draft draft;
    DraftClaim claim;
    bool fileChanged = false;
    g_closeApproved = g_closeAfterSave = false;
    bool restored = ClaimDraft(DraftDir(), file == nullptr, draft, &claim);
    if (restored) {
        g_textBuffer = draft.text;
        g_filePath = draft.path;
        g_format = draft.format;
        g_savedText.clear();
        g_savedKnown = true;
        // The file as it is now says whether the draft differs from it, and whether another program wrote it
        // since the draft's window last read or wrote it.
        if (!g_filePath.empty()) {
            OpenedManuscript onDisk = OpenManuscript(g_filePath);
            g_savedKnown = onDisk.ok;
            g_savedText = onDisk.ok ? onDisk.text : "";
            g_stamp = draft.stamp.known ? draft.stamp : onDisk.stamp; // an older draft: from now on
            fileChanged = draft.stamp.known && !SameContent(draft.stamp, onDisk.stamp);
        }
        g_modified = !g_savedKnown || g_textBuffer != g_savedText;
        if (g_modified)
            NoticeUntilEdit(kDraftRestoredNotice);
        RestoreIgnoredFindings(draft.ignored);
    }
    // Kept until the next file action, with the restore's word if there was one.
    std::string notes;
    auto note = [&](const std::string& text) { notes += (notes.empty() ? "" : " / ") + text; };
    if (claim.readOnly && restored) // else the draft writer's own line says it cannot write
        note(kReadOnlyDraftsNotice);
    if (draft.repaired)
        note(std::string(kRepairedDraftNotice) + (claim.keptAs.empty() ? "" : ": " + claim.keptAs));
    if (claim.newer)
        note(kNewerDraftNotice);
    if (!claim.setAside.empty())
        note(std::string(kDraftSetAsideNotice) + ": " + claim.setAside);
    if (!notes.empty())
        Notice((g_modified ? std::string(kDraftRestoredNotice) + " / " : "") + notes, true);
    if (fileChanged && !file)
        Ask(Question::DraftFileChanged, g_filePath);
    g_seenVersion = ManuscriptView().doc.version;
    StartDraftWriter();
    if (file)
        OpenNow(file);
}

bool FilesMayClose()
{
    if (g_closeApproved)
        return true;
    if (g_question == Question::Close)
        return false;
    const TextViewState& view = ManuscriptView();
    if (view.doc.version != g_seenVersion)
        NoteDraft();
    if (!g_modified)
        return true; // everything is in the file
    std::string error =
        WriteDraft({g_textBuffer, g_filePath, g_modified, g_format, IgnoredFindings(), g_stamp, false});
    if (error.empty())
        return true;
    g_closeReason = error;
    Ask(Question::Close, g_filePath);
    return false;
}

bool FilesCloseApproved()
{
    return g_closeApproved;
}

void FinishFiles()
{
    // An edit of the last frame, or a change since it the editor has not seen yet.
    const TextViewState& view = ManuscriptView();
    if (view.doc.version != g_seenVersion || (view.started && g_textBuffer != view.doc.text))
        NoteDraft();
    ReleaseDraft(g_offered, false); // undecided: offered again next time
    FinishDraft();
}

std::string WindowTitle()
{
    std::string title = "Brevita Article Proofreading (Rev2)";
    if (!g_filePath.empty())
        title = FileName(g_filePath) + " - " + title;
    return g_modified ? "*" + title : title;
}

void DrawFileBar()
{
    // An edit since the draft last heard of the text: the modified mark, and the draft to write. Every change of the
    // text passes through the editor's document (the frame begins by taking one made elsewhere), whose version grows.
    if (ManuscriptView().doc.version != g_seenVersion || IgnoredGeneration() != g_seenIgnored)
        NoteDraft(); // the text, or what 無視 set aside in it
    ClearNoticeAfterEdit();
    if (g_modified && !g_noticeIsError && g_notice.rfind(kSavedNotice, 0) == 0)
        g_notice.clear(); // edited since: no longer saved

    PollDesktopChooser();
    bool busy = g_waitingForDesktop || FileChooserIsOpen() || g_question != Question::None ||
                ImGui::GetTopMostPopupModal() != nullptr;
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
    ImGui::TextDisabled("%s%s", g_modified ? "*" : "", FileName(g_filePath).c_str());
    std::string draftError = DraftWriteError();
    if (!draftError.empty()) {
        ImGui::SameLine();
        ImGui::TextColored(ImVec4(1.0f, 0.5f, 0.4f, 1.0f), "%s (%s)", kDraftFailedNotice, draftError.c_str());
    } else if (g_waitingForDesktop) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", kDesktopChooserNotice);
    } else if (!g_notice.empty()) {
        ImGui::SameLine();
        if (g_noticeIsError)
            ImGui::TextColored(ImVec4(1.0f, 0.5f, 0.4f, 1.0f), "%s", g_notice.c_str());
        else
            ImGui::TextDisabled("%s", g_notice.c_str());
    }

    if (!busy) {
        // Wherever the keyboard is: the editor has no use for these chords.
        if (openPressed || ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_O))
            Choose(Purpose::Open);
        else if (saveAsPressed || ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S))
            Choose(Purpose::SaveAs);
        else if (savePressed || ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_S))
            Save();
        else if (adviceSavePressed)
            Choose(Purpose::SaveAdvice);
    }

    std::string picked;
    if (DrawFileChooser(picked))
        Picked(picked);
    else if (!FileChooserIsOpen() && g_choosing != Purpose::None && !g_dialog && !g_waitingForDesktop)
        ChoiceCancelled();
    DrawQuestion();
}

const std::string& ManuscriptPath()
{
    return g_filePath;
}
