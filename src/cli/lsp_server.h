// brevita-check --lsp: a language server on standard input and output with the local checks as diagnostics, their
// fixes and ignore directives as code actions, and the AI check on request.
#pragma once
#include "client/proofreading.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

// The suggestions request for `text`: the one place the server calls the service, so a request in parts can take
// its place. `cancel` ends it early.
ProofreadingResult RequestSuggestions(const std::string& text, const std::string& apiKey,
                                      const std::atomic<bool>* cancel);

// The key as brevita-check finds it: api_key.txt as the window reads it, else GEMINI_API_KEY.
std::string CliApiKey();

// Serves until `exit` or the end of input. Exit status 0 after shutdown, 1 otherwise.
int RunLanguageServer(std::FILE* in, std::FILE* out);
