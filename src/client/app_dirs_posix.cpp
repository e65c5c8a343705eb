/*
 * Finds the user's configuration and state folders from the environment, and creates private
 * folders. PerUserDirs settles the home folder first, from HOME or else the password database,
 * because both fallbacks are built on it.
 */
#include "app_dirs.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The XDG rule: a variable counts only when it holds an absolute path.
static std::string FromVariable(const char* name, const std::string& home, const char* fallback)
{
    const char* value = std::getenv(name);
    if (value && value[0] == '/')
        return value;
    return home.empty() ? "" : home + fallback;
}

AppDirs PerUserDirs()
{
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/')
        home = variable;
    else if (struct passwd* user = getpwuid(getuid()); user && user->pw_dir)
        home = user->pw_dir;
    std::string config = FromVariable("XDG_CONFIG_HOME", home, "/.config");
    std::string state = FromVariable("XDG_STATE_HOME", home, "/.local/state");
    // An empty base stays empty; appending to it would name /brevita at the root.
    return {config.empty() ? "" : config + "/brevita", state.empty() ? "" : state + "/brevita"};
}

bool MakePrivateDirs(const std::string& path)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    size_t slash = path.find_last_of('/');
    // Parents come first: for /a/b/c with only /a present, /a/b is made, then c. slash > 0 ends
    // the recursion below the root.
    if (slash != std::string::npos && slash > 0 && !MakePrivateDirs(path.substr(0, slash)))
        return false;
    // EEXIST counts as success because another process may create the folder between the stat and
    // here.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}
