/*
 * Finds the roaming and local data folders of the current Windows user and creates folders, with
 * missing parents, for data kept there.
 */
#include "app_dirs.h"
#include "utf16_win32.h"

#include <windows.h>
#include <shlobj.h>

#include <cerrno>
#include <string>

static std::string KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::string out;
    if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK)
        out = Utf8FromWide(path) + "\\Brevita";
    // Freed on failure too: the shell requires it, and a null pointer is harmless here.
    CoTaskMemFree(path);
    return out;
}

AppDirs PerUserDirs()
{
    return {KnownFolder(FOLDERID_RoamingAppData), KnownFolder(FOLDERID_LocalAppData)};
}

bool MakePrivateDirs(const std::string& path)
{
    // A new folder inherits the ACL of the user's profile folders, which only the user (and the system) may enter.
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    std::wstring wide = WideFromUtf8(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    size_t slash = path.find_last_of("\\/");
    // Parents come first: for C:\a\b the call makes C:\a, then stops there, since the slash before
    // "a" follows a colon.
    if (slash != std::string::npos && slash > 0 && path[slash - 1] != ':' && !MakePrivateDirs(path.substr(0, slash)))
        return false;
    if (CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        return true;
    errno = EACCES;
    return false;
}
