// The AI check behind the language server: the same request as brevita-check --format json, a long document in
// parts as there.
#include "cli/lsp_server.h"
#include "client/api_key.h"
#include "client/check_in_parts.h"

#include <cstdlib>

ProofreadingResult RequestSuggestions(const std::string& text, const std::string& apiKey,
                                      const std::atomic<bool>* cancel)
{
    ProofreadOptions options;
    options.apiKey = apiKey;
    options.kind = CheckKind::Suggestions;
    options.cancel = cancel;
    return CheckManuscript(text, options).result; // the merged list, read as one reply
}

std::string CliApiKey()
{
    std::string key = GetApiKey();
    if (key.empty())
        if (const char* variable = std::getenv("GEMINI_API_KEY"))
            key = variable; // only the command line reads it: scripts and CI set it
    return key;
}
