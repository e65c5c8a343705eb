#include "main_window.h"

#include "buffers.h"
#include "check_worker.h"
#include "style.h"
#include "texts.h"

#include "client/proofreading.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cfloat>

static bool g_modelHint = false; // the last reply said the model is unknown

void CreateScreenContext()
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    RegisterSettingsHandler(); // before the first frame reads imgui.ini
    SetupImGuiStyle();
}

static void RunCheck()
{
    if (g_textBuffer.empty() || g_textBuffer[0] == '\0') {
        g_feedbackBuffer = kEmptyManuscriptText;
        return;
    }
    StartCheck(g_textBuffer.c_str(), g_model);
    g_feedbackBuffer = kCheckingText;
    g_modelHint = false;
}

void DrawMainWindow()
{
    // A finished request is taken at the start of a frame, so the whole frame shows the same state.
    ProofreadingResult result;
    std::string progress;
    if (TakeCheckResult(result)) {
        g_feedbackBuffer = result.text.c_str();
        g_modelHint = result.modelNotFound;
    } else if (TakeCheckProgress(progress)) {
        g_feedbackBuffer = progress;
    }

    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), 0, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin("MainWIndow", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoNavFocus);

    ImGui::Text("%s", kTitleText);
    ImGui::SameLine(0.0f, -1.0f);
    ImGui::TextDisabled("%s", kVersionText);
    ImGui::SameLine(ImGui::GetWindowWidth() - 100.0f * g_uiScale, -1.0f);
    if (ImGui::Button(kSettingsButton, ImVec2(0.0f, 0.0f)))
        ImGui::OpenPopup("SettingsPopup", 0);
    if (ImGui::BeginPopupModal("SettingsPopup", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        DrawSettingsDialog();

    ImGui::Separator();
    ImGui::Spacing();

    if (ImGui::BeginTable("LayoutTable", 2, ImGuiTableFlags_Resizable, ImVec2(0.0f, 0.0f), 0.0f)) {
        ImGui::TableNextColumn();
        ImGui::Text("%s", kManuscriptHeading);
        // Ctrl+Enter checks; a plain Enter (also the one that confirms an input method's conversion) is a line break.
        bool ctrlEnter = ImGui::InputTextMultiline("##source", &g_textBuffer, ImVec2(-FLT_MIN, -40.0f * g_uiScale),
                                                   ImGuiInputTextFlags_EnterReturnsTrue);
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
                g_feedbackBuffer = kCancelledText;
            } else {
                ImGui::SameLine(0.0f, -1.0f);
                ImGui::AlignTextToFramePadding();
                ImGui::TextDisabled(kElapsedFormat, static_cast<int>(CheckElapsedSeconds()));
            }
        }

        ImGui::TableNextColumn();
        ImGui::Text("%s", kAdviceHeading);
        float below = g_modelHint ? ImGui::GetTextLineHeightWithSpacing() : FLT_MIN;
        ImGui::InputTextMultiline("##feedback", &g_feedbackBuffer, ImVec2(-FLT_MIN, -below),
                                  ImGuiInputTextFlags_ReadOnly);
        if (g_modelHint)
            ImGui::TextDisabled("%s", kModelHint);
        ImGui::EndTable();
    }

    ImGui::End();
    ImGui::PopStyleVar(1);
}
