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

// The settings' dictionaries draft: a file joins it once, as an absolute path. 「参照…」 asks the desktop's chooser
// where there is one, else opens the in-window one (the dialog draws it) on .yml/.yaml files; PollDictionaryChooser,
// once a frame while the dialog is open, takes the desktop's answer.
void AddDictionaryToDraft(const std::string& path);
void BrowseDictionary();
void PollDictionaryChooser();

// The settings' list of what 無視 set aside: entry `index` given back, or all of them; the findings come back in the
// lists, and the draft keeps what is left.
void UnignoreEntry(size_t index);
void ClearIgnoreList();
