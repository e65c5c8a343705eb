/*
 * Draws the settings popup each frame and carries its edits into the program's settings. Fields
 * write to buffers and g_thinkingChoice; Save copies them into g_model and g_thinking once the key
 * is stored, and Cancel refills the buffers. Two background jobs, a model listing and a key test,
 * are polled before drawing, and a success of either replaces g_listed, which outlives the dialog.
 */
#include "buffers.h"
#include "local_checks.h"
#include "main_window.h"
#include "model_jobs.h"
#include "style.h"
#include "texts.h"

#include "client/api_key.h"
#include "client/explanation.h"
#include "client/proofreading.h"
#include "client/app_dirs.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>

static std::string g_saveError;          // why the last save failed; shown until the dialog closes
static std::shared_ptr<ModelJob> g_listJob, g_testJob;
static std::vector<ModelInfo> g_listed;  // the models the key can use, as last listed

// Needs an exact id match, and gives default traits for a model missing from the last successful
// listing, or before there was one.
ModelTraits ListedModelTraits(const std::string& model)
{
    for (const ModelInfo& listed : g_listed)
        if (listed.id == model)
            return listed.traits;
    return {};
}
static std::string g_listError;          // why the last listing failed
static std::string g_testLine;           // what the last key test found
static int g_thinkingChoice = 0;         // the dialog's 「思考の深さ」, saved with the model

// A failed job leaves g_listed as it was, so the combo keeps its earlier entries. When both jobs
// end in the same frame, the test's list is the one that stays.
static void TakeFinishedJobs()
{
    ModelList list;
    if (TakeModelJobResult(g_listJob, list)) {
        g_listError = list.error;
        if (list.error.empty())
            g_listed = std::move(list.models);
    }
    if (TakeModelJobResult(g_testJob, list)) {
        if (list.error.empty()) {
            char line[128];
            std::snprintf(line, sizeof line, kKeyTestOkFormat, static_cast<int>(list.models.size()));
            g_testLine = line;
            // A key test is itself a model listing, so its success also refreshes the combo and
            // makes an earlier listing failure obsolete.
            g_listed = std::move(list.models);
            g_listError.clear();
        } else { // never the key: only what the service or the transport said, and what to do
            std::string why = Explain(list.outcome, Frontend::Window);
            g_testLine = why.empty() ? list.error : why + "\n" + list.error;
        }
    }
}

// Must run inside the popup, as CloseCurrentPopup acts on the one being drawn. It leaves the
// buffers alone: callers save or restore them first.
static void CloseDialog()
{
    CancelModelJob(g_listJob);
    CancelModelJob(g_testJob);
    g_saveError.clear();
    g_testLine.clear();
    ImGui::CloseCurrentPopup();
}

// The model field: free text, with the listed models one click away.
static void DrawModelChoice()
{
    ImGui::Text("%s", kModelLabel);
    ImGui::SetNextItemWidth(ImGui::CalcItemWidth() - ImGui::GetFrameHeight());
    ImGui::InputText("##model", g_modelBuffer, sizeof g_modelBuffer);
    ImGui::SameLine(0.0f, 0.0f);
    if (ImGui::BeginCombo("##models", nullptr, ImGuiComboFlags_NoPreview | ImGuiComboFlags_PopupAlignLeft)) {
        // The saved model is entry 0 and the default, if different, entry 1, so both can be picked
        // even with nothing listed.
        std::vector<ModelInfo> offered = {{g_model, "", {}}};
        if (g_model != kDefaultModel)
            offered.push_back({kDefaultModel, "", {}});
        for (const ModelInfo& model : g_listed) {
            // Already offered, so the listing only lends a display name: saved a, default b and
            // listed a, b, c give a, b, c. If the saved model is the default, index 0 is chosen
            // and the absent entry 1 is not touched.
            if (model.id == g_model || model.id == kDefaultModel)
                offered[model.id == g_model ? 0 : 1].displayName = model.displayName;
            else
                offered.push_back(model);
        }
        for (const ModelInfo& model : offered) {
            std::string label = model.displayName.empty() ? model.id : model.id + "  (" + model.displayName + ")";
            if (ImGui::Selectable(label.c_str(), model.id == g_modelBuffer))
                std::snprintf(g_modelBuffer, sizeof g_modelBuffer, "%s", model.id.c_str());
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(ModelJobRunning(g_listJob));
    if (ImGui::Button(kRefreshModelsButton))
        StartModelJob(g_listJob, g_apiKeyBuffer);
    ImGui::EndDisabled();
    if (!IsValidModelName(g_modelBuffer))
        ImGui::TextDisabled("%s", kBadModelNameText);
    if (ModelJobRunning(g_listJob))
        ImGui::TextDisabled("%s", kModelsLoadingText);
    else if (!g_listError.empty())
        ImGui::TextDisabled("%s%s", kModelsFailedText, g_listError.c_str());
}

static void DrawThinkingChoice()
{
    ImGui::Text("%s", kThinkingLabel);
    // The button's index is cast to Thinking on saving, so kThinkingChoices must follow the order
    // of the enum's values 0 to 2.
    for (int i = 0; i < 3; ++i) {
        ImGui::SameLine();
        ImGui::RadioButton(kThinkingChoices[i], &g_thinkingChoice, i);
    }
    ImGui::SameLine();
    ImGui::TextDisabled("%s", kThinkingNote);
}

void DrawSettingsDialog()
{
    bool appearing = ImGui::IsWindowAppearing();
    if (appearing) {
        g_listError.clear();
        g_testLine.clear();
        StartModelJob(g_listJob, g_apiKeyBuffer);
        g_thinkingChoice = static_cast<int>(g_thinking);
    }
    TakeFinishedJobs();

    ImGui::Text("%s", kSettingsHeading);
    ImGui::Separator();
    ImGui::Spacing();

    ImGui::Text("%s", kApiKeyLabel);
    ImGui::InputText("##apikey", g_apiKeyBuffer, sizeof g_apiKeyBuffer, ImGuiInputTextFlags_Password);
    // Asks about the item just drawn, so it must stay right after the key field. It is true once,
    // when the field is left after an edit, not at each keystroke.
    if (ImGui::IsItemDeactivatedAfterEdit() && !g_listError.empty()) { // that failure was the old key's: ask again
        g_listError.clear();
        StartModelJob(g_listJob, g_apiKeyBuffer);
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(ModelJobRunning(g_testJob));
    if (ImGui::Button(kKeyTestButton)) // the key in the field, saved or not
        StartModelJob(g_testJob, g_apiKeyBuffer);
    ImGui::EndDisabled();
    if (ModelJobRunning(g_testJob))
        ImGui::TextDisabled("%s", kKeyTestRunningText);
    else if (!g_testLine.empty())
        ImGui::TextWrapped("%s", g_testLine.c_str());
    DrawModelChoice();
    DrawThinkingChoice();
    ImGui::Spacing();
    ImGui::TextDisabled("%s", kApiKeyNote);
    ImGui::TextDisabled("%s", KeyFilePath().c_str()); // where it actually is (app_dirs.h)
    DrawLintSettings(appearing);
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();

    if (ImGui::Button(kSaveButton, ImVec2(120.0f * g_uiScale, 0.0f))) {
        CommitLintSettingsDraft(); // whether or not the key can be saved
        SaveKeyResult saved = SaveApiKey(g_apiKeyBuffer);
        g_saveError = saved.error;
        // On failure the dialog stays open with the error, and g_model and g_thinking keep their
        // old values.
        if (saved.ok) {
            if (g_apiKeyBuffer[0] && g_feedbackBuffer == kNoKeyText) // no longer true
                g_feedbackBuffer = kWelcomeText;
            g_model = g_modelBuffer;
            g_thinking = static_cast<Thinking>(g_thinkingChoice);
            ImGui::MarkIniSettingsDirty();
            CloseDialog();
        }
    }
    ImGui::SameLine(0.0f, -1.0f);
    if (ImGui::Button(kCancelButton, ImVec2(120.0f * g_uiScale, 0.0f))) {
        // Thinking needs no undo: the radio buttons touch only g_thinkingChoice, reloaded at the
        // next opening.
        SetApiKeyBuffer(GetApiKey());
        ResetModelBuffer();
        CloseDialog();
    }
    if (!g_saveError.empty())
        ImGui::TextDisabled("%s", g_saveError.c_str());

    // Ends the popup the caller began, so this function may run only after that begin call
    // returned true.
    ImGui::EndPopup();
}
