#include "main_window.h"

#include "advice_view.h"
#include "buffers.h"
#include "check_worker.h"
#include "advice_markdown.h"
#include "manuscript_editor.h"
#include "suggestion_list.h"
#include "file_actions.h"
#include "local_checks.h"
#include "style.h"
#include "texts.h"

#include "client/explanation.h"
#include "client/proofreading.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <cstdio>

static bool g_modelHint = false;  // the last reply said the model is unknown
static std::string g_offeredModel; // ... and this model of its family is there instead ("" when none)
static std::string g_usageLine;    // what the last check used and cost, beside the check button
static std::string g_explanation;  // the advice pane's first line: why there is no (whole) advice, what to do
static bool g_foldDetails = false; // the raw result text is an error: shown only under 「詳細」
static bool g_closeDetails = false; // a new error: 「詳細」 starts folded
static bool g_adviceIsText = true; // the advice pane holds advice (Markdown), not an error text or a notice
static const char* g_fontNotice = nullptr;

void SetFontNotice(const char* text)
{
    g_fontNotice = text;
}

void CreateScreenContext()
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    RegisterSettingsHandler(); // before the first frame reads imgui.ini
    SetupImGuiStyle();
    SetAdviceRenderer(RenderAdviceMarkdown);
}

static void RunCheck()
{
    if (g_textBuffer.empty() || g_textBuffer[0] == '\0') {
        g_feedbackBuffer = kEmptyManuscriptText;
        return;
    }
    bool suggestions = g_checkMode == CheckMode::Suggestions;
    StartCheck(g_textBuffer, g_model, suggestions ? CheckKind::Suggestions : CheckKind::Advice, g_thinking,
               ListedModelTraits(g_model));
    g_feedbackBuffer = kCheckingText;
    g_modelHint = false;
    g_explanation.clear();
    g_foldDetails = false;
    if (suggestions)
        ResetSuggestionList();
}

// Error texts show as they are; advice is Markdown.
static void ShowAdviceAs(bool markdown)
{
    if (markdown != g_adviceIsText)
        SetAdviceRenderer(markdown ? RenderAdviceMarkdown : nullptr);
    g_adviceIsText = markdown;
}

// The advice pane's heading: the title, the choice of check, and the copy button at the right edge.
static void DrawAdviceHeading()
{
    ImGui::AlignTextToFramePadding();
    ImGui::Text("%s", kAdviceHeading);
    ImGui::SameLine();
    for (CheckMode mode : {CheckMode::Suggestions, CheckMode::Advice}) {
        bool chosen = g_checkMode == mode;
        if (chosen)
            ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        if (ImGui::SmallButton(mode == CheckMode::Suggestions ? kSuggestionsModeButton : kAdviceModeButton) &&
            !chosen) {
            g_checkMode = mode;
            ImGui::MarkIniSettingsDirty();
        }
        if (chosen)
            ImGui::PopStyleColor();
        ImGui::SameLine(0.0f, mode == CheckMode::Suggestions ? 0.0f : -1.0f);
    }
    float copyWidth = ImGui::CalcTextSize(kCopyAdviceButton).x + ImGui::GetStyle().FramePadding.x * 2.0f;
    if (ImGui::GetContentRegionAvail().x < copyWidth)
        ImGui::NewLine(); // a narrow pane (or a large scale): below, rather than over the buttons before it
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - copyWidth);
    if (ImGui::SmallButton(kCopyAdviceButton)) // the advice exactly as the service sent it
        ImGui::SetClipboardText(g_feedbackBuffer.c_str());
}

void DrawMainWindow()
{
    // A change of the manuscript made elsewhere since the last frame: the editor's document takes it first, so that
    // whatever follows the manuscript this frame learns of it from there.
    TextViewSync(ManuscriptView(), g_textBuffer, 0);
    // A finished request is taken at the start of a frame, so the whole frame shows the same state.
    UpdateLocalChecks(); // before anything reads the findings this frame
    ProofreadingResult result;
    bool replaced = false;
    if (TakeCheckResult(result, &g_offeredModel)) {
        if (g_checkMode == CheckMode::Suggestions)
            FinishSuggestionList(result);
        ShowAdviceAs(result.isAdvice || result.modelTextSize > 0);
        g_explanation = Explain(result.outcome, Frontend::Window);
        g_foldDetails = !result.isAdvice && result.modelTextSize == 0 && !g_explanation.empty();
        g_closeDetails = g_foldDetails;
        g_feedbackBuffer = std::move(result.text);
        g_modelHint = result.modelNotFound;
        g_usageLine = CountCheckCost(result, g_model);
    } else if (TakeCheckNotice(g_explanation)) {
    } else if (TakeCheckProgress(g_feedbackBuffer, &replaced)) { // at most one update a frame
        if (g_checkMode == CheckMode::Suggestions)
            FeedSuggestionList(g_feedbackBuffer, replaced);
        ShowAdviceAs(true);
        g_explanation.clear(); // the advice is coming: a retry's notice has had its day
    }

    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), 0, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin("MainWIndow", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoNavFocus);
    HandleTextSizeKeys();

    if (g_fontNotice)
        ImGui::TextColored(ImVec4(1.0f, 0.5f, 0.4f, 1.0f), "%s", g_fontNotice);
    ImGui::Text("%s", kTitleText);
    ImGui::SameLine(0.0f, -1.0f);
    ImGui::TextDisabled("%s", kVersionText);
    ImGui::SameLine(ImGui::GetWindowWidth() - 100.0f * g_uiScale, -1.0f);
    if (ImGui::Button(kSettingsButton, ImVec2(0.0f, 0.0f)))
        ImGui::OpenPopup("SettingsPopup", 0);
    if (ImGui::BeginPopupModal("SettingsPopup", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        DrawSettingsDialog();
    DrawFileBar();

    ImGui::Separator();
    ImGui::Spacing();

    TextViewResult editor;
    if (ImGui::BeginTable("LayoutTable", 2, ImGuiTableFlags_Resizable, ImVec2(0.0f, 0.0f), 0.0f)) {
        ImGui::TableNextColumn();
        DrawManuscriptHeading();
        // Ctrl+Enter checks; a plain Enter (also the one that confirms an input method's conversion) is a line break.
        static std::vector<TextMark> marks;
        marks = SuggestionMarks();
        marks.insert(marks.end(), LocalCheckMarks().begin(), LocalCheckMarks().end());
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
                g_explanation.clear();
            } else {
                ImGui::SameLine(0.0f, -1.0f);
                ImGui::AlignTextToFramePadding();
                ImGui::TextDisabled("%s", CheckStatusText().c_str());
                if (PartsProgress parts = CheckPartsProgress(); parts.total > 1) {
                    ImGui::SameLine(0.0f, -1.0f);
                    ImGui::ProgressBar(float(parts.done) / float(parts.total), ImVec2(120.0f * g_uiScale, 0.0f), "");
                }
            }
        } else if (!g_usageLine.empty()) { // what the last check used and cost
            ImGui::SameLine(0.0f, -1.0f);
            ImGui::AlignTextToFramePadding();
            ImGui::TextDisabled("%s", g_usageLine.c_str());
        }

        ImGui::TableNextColumn();
        DrawAdviceHeading();
        if (!g_explanation.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_PlotHistogram));
            ImGui::TextWrapped("%s", g_explanation.c_str());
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
        float below = g_modelHint ? ImGui::GetFrameHeightWithSpacing() : FLT_MIN;
        if (g_checkMode == CheckMode::Suggestions)
            DrawSuggestionList(ImVec2(-FLT_MIN, -below));
        else {
            float local = LocalCheckSectionHeight(ImGui::GetContentRegionAvail().y - below);
            if (g_foldDetails) { // the raw text, as the service or the transport gave it
                if (g_closeDetails)
                    ImGui::SetNextItemOpen(false);
                g_closeDetails = false;
                if (ImGui::TreeNodeEx(kDetailsLabel, ImGuiTreeNodeFlags_NoAutoOpenOnLog)) {
                    DrawAdviceView(ImVec2(-FLT_MIN, -(below + local)));
                    ImGui::TreePop();
                } else {
                    ImGui::Dummy(ImVec2(0.0f, ImGui::GetContentRegionAvail().y - below - local));
                }
            } else {
                DrawAdviceView(ImVec2(-FLT_MIN, -(below + local)));
            }
            DrawLocalCheckSection(local);
        }
        if (g_modelHint) {
            ImGui::AlignTextToFramePadding();
            ImGui::TextDisabled("%s", kModelHint);
            // A retired model mid-work: one click to the newest of its family, and the check again.
            char label[192];
            std::snprintf(label, sizeof label, kSwitchModelFormat, g_offeredModel.c_str());
            if (!g_offeredModel.empty()) {
                ImGui::SameLine();
                if (ImGui::Button(label) && !CheckRunning()) {
                    g_model = g_offeredModel;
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
    if (ImGui::IsKeyPressed(ImGuiKey_F8, false))
        GoToFinding(ImGui::GetIO().KeyShift);
}
