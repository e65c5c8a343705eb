#include "buffers.h"
#include "main_window.h"
#include "style.h"
#include "texts.h"

#include "client/api_key.h"

#include <imgui.h>
#include <imgui_internal.h>

static std::string g_saveError; // why the last save failed; shown until the dialog closes

void DrawSettingsDialog()
{
    ImGui::Text("%s", kSettingsHeading);
    ImGui::Separator();
    ImGui::Spacing();

    ImGui::Text("%s", kApiKeyLabel);
    ImGui::InputText("##apikey", g_apiKeyBuffer, sizeof g_apiKeyBuffer, ImGuiInputTextFlags_Password);
    ImGui::Text("%s", kModelLabel);
    ImGui::InputText("##model", g_modelBuffer, sizeof g_modelBuffer);
    ImGui::Spacing();
    ImGui::TextDisabled("%s", kApiKeyNote);
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();

    if (ImGui::Button(kSaveButton, ImVec2(120.0f * g_uiScale, 0.0f))) {
        SaveKeyResult saved = SaveApiKey(g_apiKeyBuffer);
        g_saveError = saved.error;
        if (saved.ok) {
            g_model = g_modelBuffer;
            ImGui::MarkIniSettingsDirty();
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::SameLine(0.0f, -1.0f);
    if (ImGui::Button(kCancelButton, ImVec2(120.0f * g_uiScale, 0.0f))) {
        SetApiKeyBuffer(GetApiKey());
        ResetModelBuffer();
        g_saveError.clear();
        ImGui::CloseCurrentPopup();
    }
    if (!g_saveError.empty())
        ImGui::TextDisabled("%s", g_saveError.c_str());

    ImGui::EndPopup();
}
