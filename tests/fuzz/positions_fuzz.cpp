// libFuzzer: editors' positions and comment directives on any bytes. A position read back gives itself; the cursor
// agrees with a fresh lookup; directives only ever take findings away and stay inside the text.
#include "text/lint.h"
#include "text/positions.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#define REQUIRE(x) \
    do { \
        if (!(x)) \
            std::abort(); \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<size_t> lines = LineStarts(text);
    REQUIRE(!lines.empty() && lines[0] == 0);
    for (size_t i = 1; i < lines.size(); i++)
        REQUIRE(lines[i] > lines[i - 1] && lines[i] <= text.size());
    for (ColumnUnit unit : {ColumnUnit::Utf16, ColumnUnit::Utf8, ColumnUnit::CodePoint}) {
        PositionCursor cursor{text, &lines, unit, 0, {}};
        for (size_t o = 0; o <= text.size() && o < 2048; o += 1 + (o < size ? data[o] % 5 : 0)) {
            LinePosition p = PositionOf(text, lines, o, unit);
            size_t back = OffsetOf(text, lines, p, unit);
            REQUIRE(back <= text.size());
            LinePosition again = PositionOf(text, lines, back, unit);
            REQUIRE(again.line == p.line && again.column == p.column);
            LinePosition c = Advance(cursor, o);
            REQUIRE(c.line == p.line && c.column == p.column);
        }
    }
    // An edit somewhere (its place and its new bytes from the input): the starts kept agree with a fresh pass.
    if (size > 4) {
        size_t begin = data[0] % (size + 1), oldEnd = std::min(size, begin + data[1] % 8);
        std::string edited = text;
        edited.replace(begin, oldEnd - begin, text.substr(size - std::min<size_t>(size, data[2] % 6)));
        std::vector<size_t> kept = lines;
        FollowLineStarts(kept, edited, begin, oldEnd, begin + std::min<size_t>(size, data[2] % 6));
        REQUIRE(kept == LineStarts(edited));
    }
    std::vector<LintFinding> findings;
    for (size_t at = 0; at < text.size(); at += 7)
        findings.push_back({at % 2 ? "ra-nuki" : "dict", at, at + 1, "", false, {}});
    size_t before = findings.size();
    FilterDisabledFindings(text, &findings);
    REQUIRE(findings.size() <= before);
    for (const LintDirective& d : LintDirectives(text))
        REQUIRE(d.begin < d.end && d.end <= text.size());
    return 0;
}
