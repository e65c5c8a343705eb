// Fuzz target: a diff's changes rebuild the text from the base, and undone they give the base back, for any pair
// of texts (bytes that are not UTF-8 too); the unified diff of the pair is written without fault.
//   libFuzzer: clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc -Itests
//              tests/fuzz/diff_fuzz.cpp src/text/diff.cpp src/text/document.cpp src/text/utf8.cpp
//   replay (with replay_main.cpp, run by ctest on tests/fuzz/corpus/diff): diff_fuzz_replay FILE...
#include "support/diff_check.h"
#include "text/diff.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The input's first byte chooses how the two texts are made from the rest: split at a 0xFF byte (never in UTF-8)
// into two texts, or a base followed by edits to it, which gives the near texts a manuscript's versions are.
static void Pair(const uint8_t* data, size_t size, std::string& base, std::string& text)
{
    std::string in(reinterpret_cast<const char*>(data), size);
    size_t split = in.find('\xFF');
    base = in.substr(0, split);
    std::string rest = split == std::string::npos ? "" : in.substr(split + 1);
    if (size == 0 || data[0] % 2 == 0) {
        text = rest;
        return;
    }
    // Edits: a byte for where (a share of the text), one for how much goes, one for how many bytes come.
    text = base;
    for (size_t i = 0; i + 3 <= rest.size();) {
        size_t at = text.empty() ? 0 : static_cast<uint8_t>(rest[i]) * text.size() / 256;
        size_t gone = std::min<size_t>(static_cast<uint8_t>(rest[i + 1]) % 8, text.size() - at);
        size_t come = std::min<size_t>(static_cast<uint8_t>(rest[i + 2]) % 8, rest.size() - i - 3);
        text.replace(at, gone, rest, i + 3, come);
        i += 3 + come;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string base, text;
    Pair(data, size, base, text);
    std::string problem = CheckDiff(base, text, DiffTexts(base, text));
    if (!problem.empty()) {
        std::fprintf(stderr, "diff_fuzz: %s\n", problem.c_str());
        std::abort();
    }
    std::string diff = UnifiedDiff(base, text, "a", "b");
    if (diff.empty() != (base == text))
        std::abort();
    return 0;
}
