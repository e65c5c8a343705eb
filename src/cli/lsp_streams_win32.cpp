// Binary streams: Content-Length counts bytes, so no CR LF rewriting.
#include "cli/lsp_transport.h"

#include <fcntl.h>
#include <io.h>

void PrepareServerStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}
