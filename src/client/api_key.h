#pragma once
#include <string>

// The user's key lives in api_key.txt in the working directory. Every caller reads it afresh, so a key
// edited in the dialog counts only once it is saved.

// The key on the first line, without surrounding blanks and line breaks; empty when there is none.
std::string GetApiKey();

struct SaveKeyResult {
    bool ok = false;
    std::string error; // why the key was not stored, for the settings dialog
};

// Replaces the stored key. The old file stays whole until the new one is complete on disk.
SaveKeyResult SaveApiKey(const std::string& key);
