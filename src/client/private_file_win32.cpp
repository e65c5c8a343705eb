#include "private_file.h"
#include "utf16_win32.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

std::FILE* CreatePrivateFile(const std::string& path)
{
    // The file system's own protection applies; the new file is never one that exists already.
    int fd = _wopen(WideFromUtf8(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (!file)
        _close(fd);
    return file;
}

bool SyncFile(std::FILE* file)
{
    return _commit(_fileno(file)) == 0;
}

bool MatchPermissions(std::FILE*, const std::string&)
{
    return true; // the new file inherits its folder's ACL, as the one it replaces did
}

int ReadRegularFile(const std::string& path, size_t limit, std::string& out)
{
    out.clear();
    int fd = _wopen(WideFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return errno;
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0 || !(st.st_mode & _S_IFREG)) {
        int err = (st.st_mode & _S_IFDIR) ? EISDIR : EINVAL;
        _close(fd);
        return err;
    }
    char buffer[65536];
    while (out.size() < limit) {
        size_t want = limit - out.size() < sizeof buffer ? limit - out.size() : sizeof buffer;
        int n = _read(fd, buffer, static_cast<unsigned>(want));
        if (n < 0) {
            int err = errno;
            _close(fd);
            return err;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    _close(fd);
    return 0;
}

int CheckWritable(const std::string& path)
{
    int fd = _wopen(WideFromUtf8(path).c_str(), _O_WRONLY | _O_BINARY);
    if (fd >= 0) {
        _close(fd);
        return 0;
    }
    return errno == ENOENT ? 0 : errno;
}

bool IsUsablePath(const std::string& path)
{
    return path.find('\0') == std::string::npos &&
           (path.empty() ||
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0) > 0);
}

long long TryLockFile(const std::string& path)
{
    // Opened with no sharing at all: a second opener fails until this handle is closed (also by the process ending).
    HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<long long>(handle);
}

void UnlockFile(long long lock)
{
    if (lock != -1)
        CloseHandle(reinterpret_cast<HANDLE>(lock));
}
