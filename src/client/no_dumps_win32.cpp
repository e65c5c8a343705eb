#include "no_dumps.h"

#include <windows.h>

void KeepOutOfCrashDumps()
{
    // Without the fault dialog the system does not invoke Windows Error Reporting, which would otherwise keep (and
    // offer to send) a dump of this process's memory.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}
