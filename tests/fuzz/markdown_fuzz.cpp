// Fuzz target: any advice renders into ranges the view can rely on (tables' cells and source lines too), a copy
// of any stretch of it works, and any manuscript gets a file name a file system takes.
//   libFuzzer: clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc -Itests
//              tests/fuzz/markdown_fuzz.cpp src/text/markdown.cpp src/text/file_name.cpp src/text/utf8.cpp -lmd4c
//   replay (with replay_main.cpp, run by ctest on tests/fuzz/corpus/markdown): markdown_fuzz_replay FILE...
#include "support/markdown_check.h"
#include "text/file_name.h"
#include "text/markdown.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static void Fail(const char* what)
{
    std::fprintf(stderr, "markdown_fuzz: %s\n", what);
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    RenderedMarkdown r = RenderMarkdown(input);
    std::string problem = CheckRendered(r, input);
    if (!problem.empty())
        Fail(problem.c_str());
    // A copy of each table, and of a stretch chosen by the input's first bytes.
    for (const MarkdownTable& t : r.tables)
        if (t.sourceEnd > t.sourceBegin && CopiedMarkdownText(r, input, t.begin, t.end).empty())
            Fail("a table copied as nothing");
    size_t begin = size > 0 ? data[0] * r.text.size() / 255 : 0, end = size > 1 ? data[1] * r.text.size() / 255 : 0;
    std::string copied = CopiedMarkdownText(r, input, begin, end);
    if (r.tables.empty() && copied != (begin < end ? r.text.substr(begin, end - begin) : ""))
        Fail("a copy without tables is not the text shown");

    std::string name = ProposedFileName(input);
    if (name.size() < 4 || name.find_first_of("\\/:*?\"<>|") != std::string::npos || name[0] == '.' ||
        (name.compare(name.size() - 3, 3, ".md") != 0 && name.compare(name.size() - 4, 4, ".txt") != 0))
        Fail("a file name a file system would refuse");
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            Fail("a control character in a file name");
    return 0;
}
