#pragma once
#include "client/generation_settings.h"

#include <string>

// The texts behind the screen's fields. The manuscript and the advice grow as needed, so no paste and no
// advice is ever cut; the key keeps its fixed size.
extern std::string g_textBuffer;     // the manuscript, edited in place by the editor
extern std::string g_feedbackBuffer; // the advice field's text: the welcome text until the first check
extern char g_apiKeyBuffer[256];     // the key being edited in the settings dialog
extern std::string g_model;          // the service's model, kept in imgui.ini
extern char g_modelBuffer[128];      // the model being edited in the settings dialog
extern Thinking g_thinking;          // how deeply the model thinks (「思考の深さ」), kept in imgui.ini

// Puts at most the first 255 bytes of the key into g_apiKeyBuffer, always zero-terminated.
void SetApiKeyBuffer(const std::string& key);

// The model name as saved, into g_modelBuffer (cut to fit).
void ResetModelBuffer();

// Keeps g_model in imgui.ini under [Brevita][Settings]. Call once after the context is created.
void RegisterSettingsHandler();
