// brevita-check: proofreads a manuscript from a file or standard input and prints the advice.
#include "cli/local_check.h"
#include "client/proofreading.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <vector>

static const char kUsage[] =
    "usage: brevita-check [FILE]\n"
    "\n"
    "Proofreads a Japanese manuscript with the Gemini API and prints the editor's advice.\n"
    "The manuscript is read from FILE, or from standard input when FILE is missing or '-'.\n"
    "The API key is read from api_key.txt in the working directory.\n"
    "\n"
    "Exit status: 0 when advice was printed, 1 when an error text was printed, 2 for bad usage.\n"
    "\n"
    "Environment:\n"
    "  BREVITA_API_HOST   host or host:port of the service (default generativelanguage.googleapis.com)\n"
    "  BREVITA_CA_BUNDLE  PEM file of trusted CAs to use instead of the system's\n"
    "  https_proxy        proxy for HTTPS, as usual\n";

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
        if (!std::strcmp(argv[i], "--local")) {
            std::vector<char*> rest(argv + 1, argv + argc);
            rest.erase(rest.begin() + (i - 1));
            return RunLocalCheck(int(rest.size()), rest.data());
        }
    if (argc > 2 || (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")))) {
        std::fputs(kUsage, argc > 2 ? stderr : stdout);
        return argc > 2 ? 2 : 0;
    }
    std::string manuscript;
    if (argc == 2 && std::strcmp(argv[1], "-") != 0) {
        std::ifstream file(argv[1], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "brevita-check: cannot read %s\n", argv[1]);
            return 2;
        }
        manuscript.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } else {
        std::ostringstream in;
        in << std::cin.rdbuf();
        manuscript = in.str();
    }

    ProofreadingResult result = Proofread(manuscript);
    std::fwrite(result.text.data(), 1, result.text.size(), stdout);
    // Exactly the result for pipes; a closing line break only where a person reads it.
    if (isatty(fileno(stdout)) && (result.text.empty() || result.text.back() != '\n'))
        std::fputc('\n', stdout);
    return result.isAdvice ? 0 : 1;
}
