/*
 * Picks the folders for settings and drafts and builds file paths from them. CurrentAppDirs
 * gathers the facts from the disk and the environment, and ChooseAppDirs applies the precedence to
 * them without touching either. The path functions run both again on each call, so nothing is
 * cached.
 */
#include "app_dirs.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

static std::string Join(const std::string& dir, const char* name)
{
    return (fs::u8path(dir) / name).u8string();
}

AppDirs ChooseAppDirs(const std::string& workDir, bool workDirHasOurFiles, const std::string& brevitaHome,
                      const AppDirs& perUser)
{
    // One folder for everything: drafts go in a folder of their own there, beside the user's own files.
    if (workDirHasOurFiles)
        return {workDir, Join(workDir, "drafts")};
    if (!brevitaHome.empty())
        return {brevitaHome, Join(brevitaHome, "drafts")};
    return {perUser.config, Join(perUser.state, "drafts")};
}

AppDirs CurrentAppDirs()
{
    std::error_code ec;
    fs::path work = fs::current_path(ec);
    // Without a readable working directory this stays false, and the choice moves on to
    // BREVITA_HOME.
    bool ours = !ec && (fs::exists(work / "api_key.txt", ec) || fs::exists(work / "imgui.ini", ec));
    const char* home = std::getenv("BREVITA_HOME");
    return ChooseAppDirs(work.u8string(), ours, home ? home : "", PerUserDirs());
}

std::string KeyFilePath()
{
    return Join(CurrentAppDirs().config, "api_key.txt");
}

std::string IniFilePath()
{
    return Join(CurrentAppDirs().config, "imgui.ini");
}

std::string DraftDir()
{
    return CurrentAppDirs().state;
}
