#include "cli/lsp_transport.h"

#include <csignal>

void PrepareServerStreams()
{
    std::signal(SIGPIPE, SIG_IGN); // a vanished client: the write fails and the server ends
}
