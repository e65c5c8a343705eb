#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

static int g_writeError = 0; // the first failed write's errno; the run's only output state

bool WriteOutput(const std::string& bytes)
{
    if (g_writeError)
        return false;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::ferror(stdout))
        g_writeError = errno ? errno : EIO;
    return !g_writeError;
}

int FinishOutput(int code)
{
    // A file system may report a full disk only at the flush, or at the close (NFS, some FUSE file systems).
    errno = 0;
    if (!g_writeError && (std::fflush(stdout) != 0 || std::ferror(stdout)))
        g_writeError = errno ? errno : EIO;
    errno = 0;
    if (std::fclose(stdout) != 0 && !g_writeError)
        g_writeError = errno ? errno : EIO;
    if (!g_writeError)
        return code;
    std::fprintf(stderr, "brevita-check: cannot write the output: %s\n", std::strerror(g_writeError));
    return 2;
}
