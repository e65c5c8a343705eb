#pragma once
#include "client/generation_settings.h"

#include <string>

// The preferences in imgui.ini under [Brevita][Settings]: the model, the check, the list's split, the thinking, the
// text size, the local rules and the dictionaries.

// Call once after the context is created, before the first frame reads imgui.ini.
void RegisterSettingsHandler();

// The model name as saved, into the settings dialog's field (cut to fit).
void ResetModelBuffer();

// One `Rule.ID=VALUE` or `Dict=PATH` line (false when it is neither); the lines for the rules that differ from their
// defaults and for the dictionaries.
bool ReadLintSettingLine(const char* line);
std::string LintSettingLines();

// What the settings dialog's last model listing said of a model (its thinking and limits); unknown when it was not
// listed.
ModelTraits ListedModelTraits(const std::string& model);
