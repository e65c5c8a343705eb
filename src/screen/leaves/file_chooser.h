#pragma once
#include <filesystem>
#include <string>
#include <vector>

// The in-window file chooser: a path field, the folder's list and a .txt/.md (or .yml/.yaml) filter. Used where no desktop chooser
// answers, and the one the tests drive.

enum class ChooserMode { Open, Save };

struct FileChooser {
    struct Entry {
        std::string name; // UTF-8
        bool folder;
    };
    bool requested = false; // open the popup on the next frame
    bool open = false;
    ChooserMode mode = ChooserMode::Open;
    const char* title = "";
    std::filesystem::path folder;
    std::string pathField;
    std::vector<Entry> entries;
    bool folderUnreadable = false;
    bool textOnly = true;
    bool askOverwrite = false;
    bool focusField = false;
    bool dictionaries = false; // the filter lists dictionaries (.yml, .yaml) in place of texts
};

void OpenFileChooser(FileChooser& c, ChooserMode mode, const char* title, const std::string& startPath);
bool FileChooserIsOpen(const FileChooser& c);
// Draws the chooser while it is open; true on the frame the user picked a path (into `picked`).
bool DrawFileChooser(FileChooser& c, std::string& picked);
