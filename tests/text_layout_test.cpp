// Display rows for a width: Japanese line breaking, clusters kept whole, incremental re-layout.
#include "text/layout.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A monospaced stand-in for the font: ASCII one unit, everything else two, attached marks none.
static float Advance(char32_t c)
{
    // A CR is counted like a mark, so the line ending of a CRLF text cannot push a full row over
    // its width: "ab\r" still fits in 2.
    if (IsAttachedMark(c) || c == '\r')
        return 0.0f;
    return c < 0x80 ? 1.0f : 2.0f;
}

static std::vector<std::string> Rows(const std::string& text, float width, float indent = 0.0f)
{
    TextLayout layout;
    // The indent has to be in place before LayoutText runs, because wrapping depends on it.
    if (indent > 0.0f)
        layout.indents.push_back({0, indent});
    LayoutText(layout, text, width, Advance);
    std::vector<std::string> rows;
    for (int i = 0; i < layout.rowCount; ++i) {
        RowSpan row = GetRow(layout, i);
        // Row spans are byte offsets and leave out the line break, so an empty line comes back as
        // an empty string.
        rows.push_back(text.substr(row.begin, row.end - row.begin));
    }
    return rows;
}

using RowList = std::vector<std::string>;

struct BreakCase {
    const char* what;
    std::string text;
    float width;
    RowList rows;
};

TEST(TextLayout, BreaksRows)
{
    // Widths are in the units of Advance, so 6 holds three kana. In "あいう。えお" the first three fill
    // the row, but the full stop may not start the next one, so う moves down with it: "あい", "う。え",
    // "お". At width 8, "あいう「" would fit exactly but end in an opening bracket, which moves down as
    // well.
    const BreakCase cases[] = {
        {"empty text is one empty row", "", 10, {""}},
        {"CJK breaks between any two characters", "あいうえおかきく", 6, {"あいう", "えおか", "きく"}},
        {"a full stop never starts a row: the character before goes with it", "あいう。えお", 6,
         {"あい", "う。え", "お"}},
        {"small kana never start a row", "あいちょ", 6, {"あい", "ちょ"}},
        {"the long vowel mark never starts a row", "あいカー", 6, {"あい", "カー"}},
        {"an iteration mark never starts a row", "あい人々", 6, {"あい", "人々"}},
        {"a closing bracket never starts a row", "あいう」え", 6, {"あい", "う」え"}},
        {"an opening bracket never ends a row", "あいう「えお」", 8, {"あいう", "「えお」"}},
        {"Latin words break at spaces", "hello big world", 10, {"hello big ", "world"}},
        {"a word wider than the row is cut", "abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
        {"numbers stay whole next to kana", "あ12345い", 6, {"あ", "12345", "い"}},
        {"empty lines stay rows", "あ\n\nい", 10, {"あ", "", "い"}},
        {"CRLF: the CR stays in its paragraph and takes no room", "ab\r\ncd", 2, {"ab\r", "cd"}},
        {"a non-BMP character is one glyph", "𠮷𠮷𠮷𠮷", 4, {"𠮷𠮷", "𠮷𠮷"}},
        {"a variation selector stays with its base", "ab❤️cd", 3, {"ab", "❤️c", "d"}},
        {"a combining mark stays with its base", "abe\u0301f", 3, {"abe\u0301", "f"}},
        {"a character wider than the row gets a row of its own", "あい", 1, {"あ", "い"}},
    };
    for (const BreakCase& c : cases)
        EXPECT_EQ(Rows(c.text, c.width), c.rows) << c.what;
}

TEST(TextLayout, HangingIndentMovesContinuationRows)
{
    TextLayout layout;
    layout.indents.push_back({4, 4.0f}); // the second paragraph
    LayoutText(layout, "ab\n・あいうえお", 8, Advance);
    ASSERT_EQ(layout.rowCount, 3);
    EXPECT_EQ(GetRow(layout, 0).x, 0.0f);
    EXPECT_EQ(GetRow(layout, 1).x, 0.0f); // the first row of the item
    EXPECT_EQ(GetRow(layout, 2).x, 4.0f); // its continuation: 8 wide minus the indent leaves 2 characters
    // The same item alone: the dot and three kana fill 8 units, then the indent of 4 leaves room
    // for the last two kana.
    EXPECT_EQ(Rows("・あいうえお", 8, 4.0f), (RowList{"・あいう", "えお"}));
}

TEST(TextLayout, NoRowSplitsACodePoint)
{
    // Every row boundary of a mixed text, at every width, lies on a code-point boundary.
    const std::string text = "吾輩は猫である。Name is 𠮷野家🙂️ and e\u0301tude「かっこ」\r\nつづき";
    // From narrower than one kana, where every wide character overflows its row, up to rows that
    // hold many characters.
    for (float width = 1; width < 30; ++width) {
        TextLayout layout;
        LayoutText(layout, text, width, Advance);
        for (int i = 0; i < layout.rowCount; ++i) {
            RowSpan row = GetRow(layout, i);
            // An offset already on a boundary comes back unchanged, so one inside a character
            // shows up as a difference.
            EXPECT_EQ(ClampToCodePoint(text, row.begin), row.begin) << width;
            EXPECT_EQ(ClampToCodePoint(text, row.end), row.end) << width;
            // An empty row, or one at the end of the text, has no first character to decode.
            if (row.begin < row.end && row.begin < text.size()) {
                char32_t c;
                DecodeUtf8(text.data(), text.size(), row.begin, &c);
                EXPECT_FALSE(IsAttachedMark(c)) << "row " << i << " at width " << width;
            }
        }
    }
}

// The offsets are bytes into the text before the edit, with end exclusive; begin equal to end is a
// plain insertion. Five kana take 15 bytes, so 15 to 16 is the first line break.
struct EditCase {
    const char* what;
    std::string before;
    size_t begin, end;
    std::string replacement;
};

TEST(TextLayout, AnEditGivesTheSameRowsAsLayingOutAgain)
{
    const EditCase cases[] = {
        {"typing in a paragraph", "あいうえお\nかきくけこ\nさしすせそ", 18, 18, "ん"},
        {"a line break splits a paragraph", "あいうえお\nかきくけこ\nさしすせそ", 6, 6, "\n"},
        {"deleting a line break joins two", "あいうえお\nかきくけこ\nさしすせそ", 15, 16, ""},
        {"replacing across paragraphs", "あいうえお\nかきくけこ\nさしすせそ", 3, 25, "X\nY"},
        {"appending at the end", "abc", 3, 3, " def ghi jkl"},
        {"emptying the text", "abc\ndef", 0, 7, ""},
    };
    for (const EditCase& c : cases) {
        std::string text = c.before;
        TextLayout edited;
        LayoutText(edited, text, 7, Advance);
        text.replace(c.begin, c.end - c.begin, c.replacement);
        // Called after the text has changed: the replaced range is in old offsets, the last
        // position in new ones. Deleting the line break passes 15, 16 and 15. The width is not
        // passed again; the layout keeps the one from LayoutText.
        LayoutEdit(edited, text, c.begin, c.end, c.begin + c.replacement.size(), Advance);
        TextLayout fresh;
        LayoutText(fresh, text, 7, Advance);
        // Stops here on a difference, since the loop reads rows of both layouts by the same index.
        ASSERT_EQ(edited.rowCount, fresh.rowCount) << c.what;
        for (int i = 0; i < fresh.rowCount; ++i) {
            EXPECT_EQ(GetRow(edited, i).begin, GetRow(fresh, i).begin) << c.what << " row " << i;
            EXPECT_EQ(GetRow(edited, i).end, GetRow(fresh, i).end) << c.what << " row " << i;
        }
    }
}

TEST(TextLayout, PositionsFindTheirRows)
{
    TextLayout layout;
    const std::string text = "あいうえお\nか"; // rows: あいう | えお | か
    // At three bytes a kana, the wrap falls at byte 9, the line break at 15 and the last paragraph
    // starts at 16.
    LayoutText(layout, text, 6, Advance);
    ASSERT_EQ(layout.rowCount, 3);
    EXPECT_EQ(RowOfPosition(layout, 0), 0);
    EXPECT_EQ(RowOfPosition(layout, 9), 1);       // at the wrap: the row it starts
    EXPECT_EQ(RowOfPosition(layout, 9, true), 0); // ... or, asked so, the row it ends
    EXPECT_EQ(RowOfPosition(layout, 15), 1);      // the end of a paragraph
    EXPECT_EQ(RowOfPosition(layout, 16), 2);
    EXPECT_EQ(RowOfPosition(layout, text.size()), 2);
}
