#include "private_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

std::FILE* CreatePrivateFile(const std::string& path)
{
    // The file system's own protection applies; the new file is never one that exists already.
    int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    std::FILE* file = _fdopen(fd, "w");
    if (!file)
        _close(fd);
    return file;
}

bool SyncFile(std::FILE* file)
{
    return _commit(_fileno(file)) == 0;
}
