#pragma once
#include <string>

// Where the program keeps its files. A working directory that already holds api_key.txt or imgui.ini keeps all
// of them (portable use, and how earlier versions worked); else BREVITA_HOME when set; else the user's own folders
// (Linux: $XDG_CONFIG_HOME/brevita and $XDG_STATE_HOME/brevita; Windows: %APPDATA%\Brevita and
// %LOCALAPPDATA%\Brevita). Decided afresh on every call, so tests and a changed working directory see the rule.
// Paths are UTF-8.

struct AppDirs {
    std::string config; // api_key.txt, imgui.ini
    std::string state;  // drafts
};

// The rule itself, on what the caller found: the working directory and whether it holds one of our files,
// BREVITA_HOME (empty when unset) and the platform's per-user folders.
AppDirs ChooseAppDirs(const std::string& workDir, bool workDirHasOurFiles, const std::string& brevitaHome,
                      const AppDirs& perUser);

AppDirs CurrentAppDirs();
std::string KeyFilePath();
std::string IniFilePath();
std::string DraftDir();

// Creates a folder and any missing parents only its owner may enter (0700 / the user's own ACL). False with
// errno set when it cannot.
bool MakePrivateDirs(const std::string& path);

// The platform's per-user folders (app_dirs_posix.cpp / app_dirs_win32.cpp); empty where none can be found.
AppDirs PerUserDirs();
