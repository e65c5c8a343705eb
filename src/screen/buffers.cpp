/*
 * Holds the texts and settings the screen shares and ties the lasting ones to ImGui's ini file. On
 * loading, ImGui passes a section's name to OpenSettings and then its lines to ReadSettingsLine;
 * on saving, WriteSettings puts out the same keys. The key buffer is not among them.
 */
#include "buffers.h"

#include "local_checks.h"
#include "style.h"
#include "suggestion_list.h"
#include "texts.h"

#include "client/proofreading.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>

std::string g_textBuffer;
std::string g_feedbackBuffer = kWelcomeText;
char g_apiKeyBuffer[256];
std::string g_model = kDefaultModel;
char g_modelBuffer[128];
Thinking g_thinking = Thinking::Low;

void SetApiKeyBuffer(const std::string& key)
{
    size_t length = std::min(key.size(), sizeof g_apiKeyBuffer - 1);
    std::memcpy(g_apiKeyBuffer, key.data(), length);
    // Zeroes the whole remainder, so no tail of a longer earlier key stays behind the new one.
    std::memset(g_apiKeyBuffer + length, 0, sizeof g_apiKeyBuffer - length);
}

void ResetModelBuffer()
{
    std::snprintf(g_modelBuffer, sizeof g_modelBuffer, "%s", g_model.c_str());
}

static void* OpenSettings(ImGuiContext*, ImGuiSettingsHandler*, const char* name)
{
    // ImGui skips a section whose open callback returns null. The pointer serves only as a
    // non-null sign: ReadSettingsLine ignores it and writes the globals.
    return std::strcmp(name, "Settings") == 0 ? &g_model : nullptr;
}

static void ReadSettingsLine(ImGuiContext*, ImGuiSettingsHandler*, void*, const char* line)
{
    if (std::strncmp(line, "Model=", 6) == 0 && line[6]) {
        g_model = line + 6;
        ResetModelBuffer();
    } else if (std::strncmp(line, "Thinking=", 9) == 0) {
        ParseThinking(line + 9, g_thinking); // an unknown value keeps the default
    } else if (std::strncmp(line, "ListSplit=", 10) == 0) {
        float split = 0.0f;
        // Text that is no number, or a value such as 0.99, leaves the current split alone.
        if (std::sscanf(line + 10, "%f", &split) == 1 && split >= 0.05f && split <= 0.95f)
            g_listSplit = split;
    } else if (std::strncmp(line, "Mode=", 5) == 0) {
        g_checkMode = std::strcmp(line + 5, "suggestions") == 0 ? CheckMode::Suggestions : CheckMode::Advice;
    } else if (!ReadTextSizeSetting(line)) {
        // Lines no branch above claimed go to the text size first, then to the lint settings.
        ReadLintSettingLine(line);
    }
}

static void WriteSettings(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out)
{
    // These keys must match the prefixes ReadSettingsLine compares, or a saved value is not read
    // back.
    out->appendf("[%s][Settings]\nModel=%s\nMode=%s\nListSplit=%.3f\nThinking=%s\n%s\n%s\n", handler->TypeName,
                 g_model.c_str(), g_checkMode == CheckMode::Suggestions ? "suggestions" : "advice", g_listSplit,
                 ThinkingName(g_thinking),
                 TextSizeSetting().c_str(),
                 LintSettingLines().c_str());
}

void RegisterSettingsHandler()
{
    ResetModelBuffer();
    ImGuiSettingsHandler handler;
    handler.TypeName = "Brevita";
    // ImGui finds the handler by this hash, so it must be made from the same string as TypeName.
    handler.TypeHash = ImHashStr("Brevita");
    handler.ReadOpenFn = OpenSettings;
    handler.ReadLineFn = ReadSettingsLine;
    handler.WriteAllFn = WriteSettings;
    ImGui::AddSettingsHandler(&handler);
}
