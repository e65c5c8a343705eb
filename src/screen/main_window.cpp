#include "main_window.h"

#include "screen/actions/change_review.h"
#include "screen/actions/local_findings.h"
#include "screen/actions/manuscript_files.h"
#include "screen/actions/settings.h"
#include "screen/actions/suggestion_findings.h"
#include "screen/leaves/style.h"
#include "screen/leaves/texts.h"
#include "screen/panels/advice_pane.h"
#include "screen/panels/change_view.h"
#include "screen/panels/file_bar.h"
#include "screen/panels/local_list.h"
#include "screen/panels/manuscript_pane.h"
#include "screen/panels/settings_dialog.h"
#include "screen/panels/suggestion_list.h"
#include "screen/state/check_worker.h"
#include "screen/state/screen_state.h"

#include "client/explanation.h"
#include "text/suggestion_format.h"
#include "client/proofreading.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <cstdio>

static AdvicePane& Pane()
{
    return CurrentScreen().advice;
}

void SetFontNotice(const char* text)
{
    Pane().fontNotice = text;
}

void CreateScreenContext(ScreenState& state)
{
    SetCurrentScreen(&state);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    RegisterSettingsHandler(); // before the first frame reads imgui.ini
    SetupImGuiStyle();
    SetAdviceRenderer(RenderAdviceMarkdown);
}

static void RunCheck()
{
    ScreenState& state = CurrentScreen();
    if (g_textBuffer.empty() || g_textBuffer[0] == '\0') {
        g_feedbackBuffer = kEmptyManuscriptText;
        return;
    }
    bool suggestions = CurrentScreen().prefs.mode == CheckMode::Suggestions;
    StartCheck(g_textBuffer, state.prefs.model, suggestions ? CheckKind::Suggestions : CheckKind::Advice, state.prefs.thinking,
               ListedModelTraits(state.prefs.model));
    NoteCheckStarted(g_textBuffer);
    g_feedbackBuffer = kCheckingText;
    Pane().modelHint = false;
    Pane().explanation.clear();
    Pane().foldDetails = false;
    Pane().suggestionsCheck = suggestions;
    Pane().rawReply.clear();
    if (suggestions)
        ResetSuggestionList();
}

// The manuscript's keys also work where no field holds the keyboard: right after a button was clicked (すべて適用)
// or the settings closed, Ctrl+Z / Ctrl+Y undo and redo the manuscript and Ctrl+Enter checks it. (F8 and Ctrl+S
// are taken wherever the focus is already.)
static void TakeKeysWhereverTheFocusIs()
{
    ImGuiIO& io = ImGui::GetIO();
    if (ImGui::GetActiveID() != 0 || io.WantTextInput || !io.KeyCtrl || io.KeyAlt ||
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId))
        return;
    if (ImGui::IsKeyPressed(ImGuiKey_Z, false) && !io.KeyShift)
        TextViewUndo(ManuscriptView(), g_textBuffer, false);
    else if (ImGui::IsKeyPressed(ImGuiKey_Y, false) || (ImGui::IsKeyPressed(ImGuiKey_Z, false) && io.KeyShift))
        TextViewUndo(ManuscriptView(), g_textBuffer, true);
    else if ((ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)) &&
             !CheckRunning())
        RunCheck();
}

// After a suggestions check the advice is the list as a writer reads it; the reply itself goes under 詳細.
static void ShowSuggestionsAsAdvice()
{
    g_feedbackBuffer = SuggestionListAdvice();
}

// Error texts show as they are; advice is Markdown.
static void ShowAdviceAs(bool markdown)
{
    if (markdown != Pane().adviceIsText)
        SetAdviceRenderer(markdown ? RenderAdviceMarkdown : nullptr);
    Pane().adviceIsText = markdown;
}

// The advice pane's heading: the title, the choice of check, and the copy button at the right edge.
static void DrawAdviceHeading()
{
    if (CurrentScreen().changes.shown) {
        DrawChangeSwitch();
        return;
    }
    ImGui::AlignTextToFramePadding();
    ImGui::Text("%s", kAdviceHeading);
    ImGui::SameLine();
    for (CheckMode mode : {CheckMode::Suggestions, CheckMode::Advice}) {
        bool chosen = CurrentScreen().prefs.mode == mode;
        if (chosen)
            ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        if (ImGui::SmallButton(mode == CheckMode::Suggestions ? kSuggestionsModeButton : kAdviceModeButton) &&
            !chosen) {
            CurrentScreen().prefs.mode = mode;
            ImGui::MarkIniSettingsDirty();
        }
        if (chosen)
            ImGui::PopStyleColor();
        ImGui::SameLine(0.0f, mode == CheckMode::Suggestions ? 0.0f : -1.0f);
    }
    DrawChangeSwitch();
    ImGui::SameLine();
    float copyWidth = ImGui::CalcTextSize(kCopyAdviceButton).x + ImGui::GetStyle().FramePadding.x * 2.0f;
    if (ImGui::GetContentRegionAvail().x < copyWidth)
        ImGui::NewLine(); // a narrow pane (or a large scale): below, rather than over the buttons before it
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - copyWidth);
    if (ImGui::SmallButton(kCopyAdviceButton)) // the advice exactly as the service sent it
        ImGui::SetClipboardText(g_feedbackBuffer.c_str());
}

void DrawMainWindow(ScreenState& state)
{
    SetCurrentScreen(&state);
    // A change of the manuscript's size made elsewhere since the last frame: the editor's document takes it first, so
    // that whatever follows the manuscript this frame learns of it from there. (Who replaces the text calls
    // SetManuscriptText: nothing compares the whole text per frame.)
    TextViewSync(ManuscriptView(), g_textBuffer, TextViewFlags_OwnText);
    // A finished request is taken at the start of a frame, so the whole frame shows the same state.
    UpdateLocalChecks(); // before anything reads the findings this frame
    UpdateChangeReview(ImGui::GetTime());
    ProofreadingResult result;
    bool replaced = false;
    if (TakeCheckResult(result, &Pane().offeredModel)) {
        bool list = Pane().suggestionsCheck && (result.isAdvice || result.modelTextSize > 0);
        if (Pane().suggestionsCheck)
            FinishSuggestionList(result);
        ShowAdviceAs(result.isAdvice || result.modelTextSize > 0);
        Pane().explanation = Explain(result.outcome, Frontend::Window);
        Pane().foldDetails = !result.isAdvice && result.modelTextSize == 0 && !Pane().explanation.empty();
        Pane().closeDetails = Pane().foldDetails;
        if (list) {
            Pane().rawReply = std::move(result.text);
            ShowSuggestionsAsAdvice();
        } else {
            Pane().rawReply.clear();
            g_feedbackBuffer = std::move(result.text);
        }
        Pane().modelHint = result.modelNotFound;
        Pane().usageLine = CountCheckCost(result, CurrentScreen().prefs.model);
    } else if (TakeCheckNotice(Pane().explanation)) {
    } else if (TakeCheckProgress(Pane().suggestionsCheck ? Pane().rawReply : g_feedbackBuffer, &replaced)) {
        if (Pane().suggestionsCheck) { // at most one update a frame
            FeedSuggestionList(Pane().rawReply, replaced);
            ShowSuggestionsAsAdvice();
        }
        ShowAdviceAs(true);
        Pane().explanation.clear(); // the advice is coming: a retry's notice has had its day
    }

    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), 0, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin("MainWIndow", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoNavFocus);
    HandleTextSizeKeys();

    if (Pane().fontNotice)
        ImGui::TextColored(ImVec4(1.0f, 0.5f, 0.4f, 1.0f), "%s", Pane().fontNotice);
    ImGui::Text("%s", kTitleText);
    ImGui::SameLine(0.0f, -1.0f);
    ImGui::TextDisabled("%s", kVersionText);
    ImGui::SameLine(ImGui::GetWindowWidth() - 100.0f * g_uiScale, -1.0f);
    if (ImGui::Button(kSettingsButton, ImVec2(0.0f, 0.0f)))
        ImGui::OpenPopup("SettingsPopup", 0);
    // Kept in the middle as its sections open and close, so that it grows into the window rather than out of it.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (ImGui::BeginPopupModal("SettingsPopup", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        DrawSettingsDialog();
    if (g_apiKeyBuffer[0] == '\0' && !ImGui::IsPopupOpen("SettingsPopup")) {
        ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.4f, 1.0f), "%s", kFirstStartLine);
        ImGui::TextDisabled("%s", kKeySourceLine);
    }
    UpdateFiles();
    DrawFileBar();

    ImGui::Separator();
    ImGui::Spacing();

    TextViewResult editor;
    if (ImGui::BeginTable("LayoutTable", 2, ImGuiTableFlags_Resizable, ImVec2(0.0f, 0.0f), 0.0f)) {
        ImGui::TableNextColumn();
        DrawManuscriptHeading();
        // Ctrl+Enter checks; a plain Enter (also the one that confirms an input method's conversion) is a line break.
        std::vector<TextMark>& marks = state.marks;
        const std::vector<TextMark>& suggestionMarks = SuggestionMarks();
        const std::vector<TextMark>& localMarks = LocalCheckMarks(); // (both made again first, if they need it)
        if (state.marksMade != state.marksGeneration || state.marksFrom != &suggestionMarks) {
            marks = suggestionMarks;
            marks.insert(marks.end(), localMarks.begin(), localMarks.end());
            state.marksMade = state.marksGeneration;
            state.marksFrom = &suggestionMarks;
        }
        editor = DrawManuscriptEditor(ImVec2(-FLT_MIN, -40.0f * g_uiScale), marks);
        bool ctrlEnter = editor.submit;
        bool running = CheckRunning();
        ImGui::BeginDisabled(running); // one request at a time
        if (ImGui::Button(kCheckButton, ImVec2(200.0f * g_uiScale, 30.0f * g_uiScale)) || (ctrlEnter && !running))
            RunCheck();
        ImGui::EndDisabled();
        ImGui::SetItemTooltip("%s", kCheckShortcutTip);
        if (running) {
            ImGui::SameLine(0.0f, -1.0f);
            if (ImGui::Button(kCancelCheckButton, ImVec2(0.0f, 30.0f * g_uiScale))) {
                CancelCheck();
                ShowAdviceAs(false);
                g_feedbackBuffer = kCancelledText;
                Pane().explanation.clear();
            } else {
                ImGui::SameLine(0.0f, -1.0f);
                ImGui::AlignTextToFramePadding();
                ImGui::TextDisabled("%s", CheckStatusText().c_str());
                if (PartsProgress parts = CheckPartsProgress(); parts.total > 1) {
                    ImGui::SameLine(0.0f, -1.0f);
                    ImGui::ProgressBar(float(parts.done) / float(parts.total), ImVec2(120.0f * g_uiScale, 0.0f), "");
                }
            }
        } else if (!Pane().usageLine.empty()) { // what the last check used and cost
            ImGui::SameLine(0.0f, -1.0f);
            ImGui::AlignTextToFramePadding();
            ImGui::TextDisabled("%s", Pane().usageLine.c_str());
        }

        ImGui::TableNextColumn();
        DrawAdviceHeading();
        if (!Pane().explanation.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_PlotHistogram));
            ImGui::TextWrapped("%s", Pane().explanation.c_str());
            ImGui::PopStyleColor();
        }
        if (std::string thinking = CheckThinkingText(); !thinking.empty())
            ImGui::TextDisabled("%s", thinking.c_str()); // what the model is doing, until its first words
        for (size_t part : LastCheckFailedParts()) { // a part of a long manuscript that gave no whole answer
            ImGui::AlignTextToFramePadding();
            ImGui::TextDisabled("%s", PartName(part, LastCheckPartCount()).c_str());
            ImGui::SameLine(0.0f, -1.0f);
            if (ImGui::SmallButton((std::string(kRecheckPartButton) + "##" + std::to_string(part)).c_str()))
                StartPartRecheck(part);
        }
        float below = Pane().modelHint ? ImGui::GetFrameHeightWithSpacing() : FLT_MIN;
        if (state.changes.shown)
            DrawChangeView(ImVec2(-FLT_MIN, -below));
        else if (CurrentScreen().prefs.mode == CheckMode::Suggestions)
            DrawSuggestionList(ImVec2(-FLT_MIN, -below), DrawLocalCheckItems);
        else {
            float local = LocalCheckSectionHeight(ImGui::GetContentRegionAvail().y - below);
            if (Pane().foldDetails) { // the raw text, as the service or the transport gave it
                if (Pane().closeDetails)
                    ImGui::SetNextItemOpen(false);
                Pane().closeDetails = false;
                if (ImGui::TreeNodeEx(kDetailsLabel, ImGuiTreeNodeFlags_NoAutoOpenOnLog)) {
                    DrawAdviceView(ImVec2(-FLT_MIN, -(below + local)));
                    ImGui::TreePop();
                } else {
                    ImGui::Dummy(ImVec2(0.0f, ImGui::GetContentRegionAvail().y - below - local));
                }
            } else {
                float raw = 0.0f; // 詳細 under the advice: the suggestions check's reply as it came
                if (!Pane().rawReply.empty())
                    raw = ImGui::GetFrameHeightWithSpacing() +
                          (Pane().rawOpen ? ImGui::GetTextLineHeightWithSpacing() * 8.0f : 0.0f);
                DrawAdviceView(ImVec2(-FLT_MIN, -(below + local + raw)));
                if (!Pane().rawReply.empty()) {
                    Pane().rawOpen = ImGui::TreeNodeEx(kDetailsLabel, ImGuiTreeNodeFlags_NoAutoOpenOnLog);
                    if (Pane().rawOpen) {
                        TextView("##rawreply", Pane().rawView, Pane().rawReply,
                                 ImVec2(-FLT_MIN, -(below + local)), {}, TextViewFlags_ReadOnly);
                        ImGui::TreePop();
                    }
                }
            }
            DrawLocalCheckSection(local);
        }
        if (Pane().modelHint) {
            ImGui::AlignTextToFramePadding();
            ImGui::TextDisabled("%s", kModelHint);
            // A retired model mid-work: one click to the newest of its family, and the check again.
            char label[192];
            std::snprintf(label, sizeof label, kSwitchModelFormat, Pane().offeredModel.c_str());
            if (!Pane().offeredModel.empty()) {
                ImGui::SameLine();
                if (ImGui::Button(label) && !CheckRunning()) {
                    state.prefs.model = Pane().offeredModel;
                    ResetModelBuffer();
                    ImGui::MarkIniSettingsDirty();
                    RunCheck();
                }
            }
        }
        ImGui::EndTable();
    }

    ImGui::End();
    ImGui::PopStyleVar(1);
    DrawSuggestionCard(editor);
    DrawLocalCheckCard(editor);
    if (ImGui::IsKeyPressed(ImGuiKey_F8, false) && state.changes.shown)
        GoToChange(ImGui::GetIO().KeyShift);
    else if (ImGui::IsKeyPressed(ImGuiKey_F8, false))
        GoToFinding(ImGui::GetIO().KeyShift);
    TakeKeysWhereverTheFocusIs();
}
