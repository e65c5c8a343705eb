// The AI check behind the language server: the same request as brevita-check --format json, a long document in
// parts as there.
#include "cli/lsp_server.h"
#include "client/api_key.h"
#include "client/check_in_parts.h"

#include <cstdio>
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
    StoredKey stored = ReadApiKey();
    const char* variable = std::getenv("GEMINI_API_KEY"); // only the command line reads it: scripts and CI set it
    if (stored.key.empty() && variable && *variable) {
        std::string why = stored.problem.empty() ? "api_key.txt にキーがないため" : stored.problem + "。そのため";
        std::fprintf(stderr, "brevita-check: %s、環境変数 GEMINI_API_KEY のキーを使います。\n", why.c_str());
        return variable;
    }
    if (!stored.problem.empty())
        std::fprintf(stderr, "brevita-check: %s。\n", stored.problem.c_str());
    return stored.key;
}
