#include "no_dumps.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

void KeepOutOfCrashDumps()
{
#ifdef __linux__
    // Not dumpable: no core file, and /proc/PID/mem, environ and ptrace are closed to the same user's processes.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}
