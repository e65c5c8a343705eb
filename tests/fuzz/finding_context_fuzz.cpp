// Fuzz target: the sentence an item shows around a span, for any text (bytes that are not UTF-8 too) and any span,
// lies around the span on the boundaries the editor has, holds no line break beside the span, reaches no farther
// than asked, and the line of a position counts the line breaks before it.
//   libFuzzer: clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc
//              tests/fuzz/finding_context_fuzz.cpp src/text/finding_context.cpp src/text/utf8.cpp
//   replay (with replay_main.cpp, run by ctest on tests/fuzz/corpus/finding_context): finding_context_fuzz_replay FILE...
#include "text/finding_context.h"
#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "finding_context: %s\n", what);
        std::abort();
    }
}

// Boundaries between `from` and `to` (each a boundary), as ClampToCodePoint has them.
static size_t Characters(const std::string& text, size_t from, size_t to)
{
    size_t n = 0;
    for (size_t i = from; i < to; ++i)
        n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // The first two bytes place the span (a share of the text, and its length), the third is the reach.
    std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
    size_t begin = data[0] * (text.size() + 2) / 255, end = begin + data[1] % 64;
    size_t reach = data[2] % 48;
    SpanContext context = SentenceAround(text, begin, end, reach);
    size_t b = ClampToCodePoint(text, std::min(std::min(begin, end), text.size()));
    size_t e = ClampToCodePoint(text, std::min(end, text.size()));
    b = std::min(b, e);
    Check(context.from <= b && e <= context.to && context.to <= text.size(), "not around the span");
    Check(ClampToCodePoint(text, context.from) == context.from && ClampToCodePoint(text, context.to) == context.to,
          "splits a character");
    auto noBreak = [&](size_t from, size_t to) {
        return std::none_of(text.begin() + long(from), text.begin() + long(to), [](char c) { return c == '\n' || c == '\r'; });
    };
    Check(noBreak(context.from, b) && noBreak(e, context.to), "a line break beside the span");
    Check(Characters(text, context.from, b) <= reach && Characters(text, e, context.to) <= reach, "past the reach");

    // Lines asked for in any order: each the count of line breaks before it.
    LineCounter counter;
    for (size_t pos : {b, e, size_t(0), context.to, context.from, text.size() + 5}) {
        size_t to = std::min(pos, text.size());
        Check(LineAt(counter, text, pos) == 1 + std::count(text.begin(), text.begin() + long(to), '\n'), "a line number");
    }
    return 0;
}
