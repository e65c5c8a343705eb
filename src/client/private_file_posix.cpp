#include "private_file.h"

#include <cerrno>
#include <fcntl.h>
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
