// Standard input and output without the C runtime's CR LF <-> LF rewriting: positions count every CR, and --fix
// prints the text byte for byte.
#include "cli/local_check.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

void UseBinaryStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}
