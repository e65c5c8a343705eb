#pragma once
#include <string>

// The user's key lives in api_key.txt in the folder KeyFilePath() names (app_dirs.h). Every caller reads it
// afresh, so a key edited in the dialog counts only once it is saved.

// What GetApiKey yields for a key line too long to be a key (over 4 KiB): not usable, so a request stops with the
// bad-key text, and nothing of the file is held in memory.
inline constexpr char kOversizedKey[] = "\x7f";

// The key on the first line, without a leading byte-order mark (Notepad writes one) and surrounding blanks and line
// breaks; empty when there is none (also when something other than a regular file stands in its place).
std::string GetApiKey();

// The stored key and, where something stands at the key file's place that holds no usable key (a folder, a FIFO,
// a device, an unreadable file, a line too long), a sentence saying what, for the writer. No problem for a missing
// file: that is simply no key.
struct StoredKey {
    std::string key; // as GetApiKey returns it
    std::string problem;
};
StoredKey ReadApiKey();

struct SaveKeyResult {
    bool ok = false;
    std::string error; // why the key was not stored, for the settings dialog
};

// Replaces the stored key. The old file stays whole until the new one is complete on disk. Temporary files that
// an interrupted earlier save left beside it are removed.
SaveKeyResult SaveApiKey(const std::string& key);
