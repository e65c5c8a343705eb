// Editors' line/column positions against byte offsets: UTF-16 units (two beyond the BMP), UTF-8 bytes and code
// points; CR LF, lone CR and a byte-order mark; columns past the end and inside a character.
#include "text/positions.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Positions, MapBothWaysInEachUnit)
{
    const std::string text = "\xEF\xBB\xBF𠮷a\r\n😀の\rb\n"; // BOM 𠮷 a CR LF | 😀 の CR | b LF |
    std::vector<size_t> lines = LineStarts(text);
    ASSERT_EQ(lines, (std::vector<size_t>{0, 10, 18, 20}));
    struct Case {
        size_t offset;
        LinePosition utf16, utf8, codePoints;
    } cases[] = {
        {0, {0, 0}, {0, 0}, {0, 0}},
        {3, {0, 1}, {0, 3}, {0, 1}},    // after the BOM: one unit, three bytes
        {7, {0, 3}, {0, 7}, {0, 2}},    // after 𠮷: a surrogate pair
        {8, {0, 4}, {0, 8}, {0, 3}},    // the line's end, before CR LF
        {10, {1, 0}, {1, 0}, {1, 0}},
        {14, {1, 2}, {1, 4}, {1, 1}},   // after 😀
        {17, {1, 3}, {1, 7}, {1, 2}},   // before the lone CR
        {18, {2, 0}, {2, 0}, {2, 0}},
        {20, {3, 0}, {3, 0}, {3, 0}},   // the end of the text: an empty last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const std::pair<ColumnUnit, LinePosition> units[] = {
            {ColumnUnit::Utf16, c.utf16}, {ColumnUnit::Utf8, c.utf8}, {ColumnUnit::CodePoint, c.codePoints}};
        for (const auto& [unit, at] : units) {
            LinePosition p = PositionOf(text, lines, c.offset, unit);
            EXPECT_EQ(p.line, at.line);
            EXPECT_EQ(p.column, at.column);
            EXPECT_EQ(OffsetOf(text, lines, at, unit), c.offset);
        }
    }
}

TEST(Positions, LineStartsFollowAnEdit)
{
    struct Case {
        const char* text;
        size_t begin, end;
        const char* replacement;
    } cases[] = {
        {"ab\ncd\nef", 4, 4, "x"},          // inside a line: the later starts move
        {"ab\ncd\nef", 1, 1, "\n\r\n"},     // breaks typed
        {"ab\ncd\nef", 1, 6, ""},           // breaks deleted
        {"ab\rcd", 3, 3, "\n"},             // a lone CR becomes CR LF: one break, not two
        {"ab\r\ncd", 3, 4, ""},             // CR LF's LF deleted: a lone CR stays a break
        {"ab\r", 3, 3, "\n"},               // at the text's end
        {"\n\n", 0, 2, "a"},
        {"", 0, 0, "\r"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::vector<size_t> lines = LineStarts(text);
        text.replace(c.begin, c.end - c.begin, c.replacement);
        FollowLineStarts(lines, text, c.begin, c.end, c.begin + std::strlen(c.replacement));
        EXPECT_EQ(lines, LineStarts(text)) << c.text << " " << c.begin;
    }
}

TEST(Positions, OutOfRangeAndSplitCharactersClamp)
{
    const std::string text = "𠮷x\r\nab";
    std::vector<size_t> lines = LineStarts(text);
    struct Case {
        LinePosition at;
        ColumnUnit unit;
        size_t offset;
    } cases[] = {
        {{0, 1}, ColumnUnit::Utf16, 0},   // half of the surrogate pair: the character's start
        {{0, 2}, ColumnUnit::Utf8, 0},    // inside 𠮷's bytes
        {{0, 99}, ColumnUnit::Utf16, 5},  // past the line's end: before CR LF, never inside it
        {{1, 99}, ColumnUnit::Utf16, 9},
        {{7, 0}, ColumnUnit::Utf16, 9},   // past the last line: the text's end
    };
    for (const Case& c : cases)
        EXPECT_EQ(OffsetOf(text, lines, c.at, c.unit), c.offset) << c.at.line << ":" << c.at.column;
    // Between CR and LF belongs to the line's end.
    LinePosition p = PositionOf(text, lines, 6, ColumnUnit::Utf16);
    EXPECT_EQ(p.line, 0u);
    EXPECT_EQ(p.column, 3u);
}

TEST(Positions, CursorAgreesWithPositionOfInAnyOrder)
{
    const std::string text = "一𠮷\r\n二😀三\n\nend";
    std::vector<size_t> lines = LineStarts(text);
    PositionCursor cursor{text, &lines, ColumnUnit::Utf16, 0, {}};
    for (size_t offset : {0, 3, 7, 9, 12, 16, 19, 3, 20, 22, 21, 0})
        if (offset <= text.size()) {
            LinePosition want = PositionOf(text, lines, offset, ColumnUnit::Utf16);
            LinePosition got = Advance(cursor, offset);
            EXPECT_EQ(got.line, want.line) << offset;
            EXPECT_EQ(got.column, want.column) << offset;
        }
}
