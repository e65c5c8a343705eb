// Standard output without the C runtime's LF -> CR LF rewriting, so --fix prints the text byte for byte.
#include "cli/local_check.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

void UseBinaryOutput()
{
    _setmode(_fileno(stdout), _O_BINARY);
}
