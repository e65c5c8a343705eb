/*
 * Implements the file operations on POSIX descriptors: creating a private file, syncing it,
 * setting its permissions, bounded reading, a write test and a lock. The descriptors are opened
 * close-on-exec, so a program started by this process does not inherit them or the lock.
 */
#include "private_file.h"

#include <cerrno>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* CreatePrivateFile(const std::string& path)
{
    // 0600 from the first moment: a file that is wider open even briefly can be opened and kept by others.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    std::FILE* file = (fchmod(fd, S_IRUSR | S_IWUSR) == 0) ? fdopen(fd, "w") : nullptr;
    if (!file) {
        // close and unlink may overwrite errno, which the caller reads for the reason.
        int saved = errno;
        close(fd);
        unlink(path.c_str());
        errno = saved;
    }
    return file;
}

bool SyncFile(std::FILE* file)
{
    return fsync(fileno(file)) == 0;
}

bool MatchPermissions(std::FILE* file, const std::string& like)
{
    struct stat st {};
    mode_t mode;
    if (stat(like.c_str(), &st) == 0) {
        // Keeps the permission, set-id and sticky bits and drops the file type.
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting another, so it is put back at once. fchmod ignores
        // it, hence the manual step: mask 022 gives 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    return fchmod(fileno(file), mode) == 0;
}

int ReadRegularFile(const std::string& path, size_t limit, std::string& out)
{
    out.clear();
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    struct stat st {};
    // Tests the opened descriptor, not the path, so the file checked is the one read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        return err;
    }
    // The size only reserves memory; the loop reads until the end or `limit`. A longer file gives
    // its first `limit` bytes and 0.
    if (st.st_size > 0)
        out.reserve(std::min<size_t>(limit, static_cast<size_t>(st.st_size)));
    char buffer[65536];
    while (out.size() < limit) {
        ssize_t n = read(fd, buffer, std::min(sizeof buffer, limit - out.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            close(fd);
            return err;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return 0;
}

int CheckWritable(const std::string& path)
{
    // Without O_CREAT or O_TRUNC, the test neither makes a file nor empties one.
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        close(fd);
        return 0;
    }
    return errno == ENOENT ? 0 : errno;
}

bool IsUsablePath(const std::string& path)
{
    return path.find('\0') == std::string::npos; // any other bytes are a name
}

long long TryLockFile(const std::string& path)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return -1;
    // The lock belongs to this opening of the file, so a second call fails even within the same
    // process.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void UnlockFile(long long lock)
{
    if (lock >= 0)
        close(static_cast<int>(lock)); // closing lets go of the lock
}
