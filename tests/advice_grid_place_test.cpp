// The advice's tables placed as grids for a width: columns, wrapped cells, the rows kept for them and what moves
// around them. Pure: every character is 10 pixels wide.
#include "screen/leaves/advice_markdown.h"

#include "text/layout.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

// The width ignores the character, so a row's pixel width is its code point count times ten; the
// checks on wrapped rows rely on this.
static const GlyphAdvance kTen = [](char32_t) { return 10.0f; };

// Builds the display as it stands before placement: the rendered text and tables, with strong
// spans as bold marks and other styles left out. PlaceAdviceTables returns a separate display, so
// one base can be placed at several widths.
static AdviceDisplay Unplaced(const std::string& markdown)
{
    RenderedMarkdown rendered = RenderMarkdown(markdown);
    AdviceDisplay display;
    display.text = rendered.text;
    display.tables = rendered.tables;
    for (const MarkdownSpan& span : rendered.spans)
        if (span.style == MarkdownStyle::Strong) {
            TextMark mark;
            mark.begin = span.begin;
            mark.end = span.end;
            mark.bold = true;
            display.marks.push_back(mark);
        }
    return display;
}

// Widths need characters, not bytes: ten kana are 30 bytes but 100 pixels here. DecodeUtf8 returns
// at least 1, so the loop ends, and passing `end` as the size keeps it from reading beyond the
// range.
static size_t CodePoints(const std::string& text, size_t begin, size_t end)
{
    size_t n = 0;
    for (size_t p = begin; p < end; ++n) {
        char32_t c;
        p += DecodeUtf8(text.data(), end, p, &c);
    }
    return n;
}

TEST(AdviceGridPlacement, ColumnsFitTheWidthAndLongCellsWrapInThem)
{
    std::string japanese;
    // Six sentences of 23 characters make 138, or 1380 pixels on one row, so the cell has to wrap
    // even at the 600 width.
    for (int i = 0; i < 3; ++i)
        japanese += "送り仮名は本則に合わせると読みやすくなります。送り仮名は本則に合わせると読みやすくなります。";
    const std::string markdown = "before\n\n| QQ | XX | ZZ |\n|:--|:-:|--:|\n| a | " + japanese + " | **c** |\n\n**after**";
    AdviceDisplay base = Unplaced(markdown);
    for (float width : {300.0f, 600.0f}) {
        AdviceDisplay placed = PlaceAdviceTables(base, width, 10.0f, kTen);
        ASSERT_EQ(placed.grids.size(), 1u) << width;
        const AdviceGrid& grid = placed.grids[0];
        // Three columns have four edges; the last is the grid's right side.
        ASSERT_EQ(grid.columnX.size(), 4u);
        EXPECT_LE(grid.columnX.back(), width) << "the grid runs past the view";
        EXPECT_GT(grid.columnX[2] - grid.columnX[1], width / 2.0f) << "the long cell's column takes the room";
        // The long cell wraps inside its column, never starting a row with "。".
        const MarkdownCell& cell = MarkdownTableCell(base.tables[0], 1, 1);
        // Cells are stored row by row: body row 1, column 1 of 3 is index 4.
        const std::vector<LayoutRow>& rows = grid.cellRows[1 * 3 + 1];
        float inner = grid.columnX[2] - grid.columnX[1] - grid.padding * 2.0f;
        EXPECT_GT(rows.size(), 1u) << width;
        for (const LayoutRow& row : rows) {
            // Row offsets count from the cell's start, hence the added cell.begin. The half pixel
            // absorbs float rounding.
            EXPECT_LE(CodePoints(base.text, cell.begin + row.begin, cell.begin + row.end) * 10.0f, inner + 0.5f);
            EXPECT_NE(base.text.compare(cell.begin + row.begin, 3, "。"), 0);
        }
        // One empty row per line of the grid, in place of the table's text; what follows moves with it.
        ASSERT_EQ(grid.rowLine.size(), 3u);
        // rowLine holds the boundaries of the two table rows, ending with the total: one header
        // line plus the long cell's rows. That many empty lines need one line break fewer, as the
        // expected text below has.
        EXPECT_EQ(grid.rowLine.back(), 1 + static_cast<int>(rows.size()));
        EXPECT_EQ(placed.text, "before\n\n" + std::string(grid.rowLine.back() - 1, '\n') + "\n\nafter");
        ASSERT_EQ(placed.marks.size(), 1u) << "the bold cell is the grid's to draw";
        // The remaining mark must have moved with its word, since the table's text before it was
        // replaced by line breaks of another length.
        EXPECT_EQ(placed.text.substr(placed.marks[0].begin, placed.marks[0].end - placed.marks[0].begin), "after");
    }
}

TEST(AdviceGridPlacement, ColumnsKeepACharacterInAViewTooNarrowForThem)
{
    AdviceDisplay base = Unplaced("| QQ | XX | ZZ |\n|---|---|---|\n| aaaa | bbbb | cccc |");
    // Three columns share 45 pixels, 15 each before padding, so none can hold two characters.
    AdviceDisplay placed = PlaceAdviceTables(base, 45.0f, 10.0f, kTen);
    ASSERT_EQ(placed.grids.size(), 1u);
    const AdviceGrid& grid = placed.grids[0];
    for (size_t c = 0; c + 1 < grid.columnX.size(); ++c)
        EXPECT_GE(grid.columnX[c + 1] - grid.columnX[c], 10.0f + grid.padding * 2.0f);
    // At one character a row, "QQ" makes the header 2 lines high and "aaaa" makes the body 4.
    EXPECT_EQ(grid.rowLine.back(), 2 + 4); // a character a row
}

TEST(AdviceGridPlacement, ANarrowTableKeepsItsContentWidths)
{
    AdviceDisplay base = Unplaced("| a | bb |\n|---|---|\n| ccc | d |");
    AdviceDisplay placed = PlaceAdviceTables(base, 600.0f, 10.0f, kTen);
    ASSERT_EQ(placed.grids.size(), 1u);
    const AdviceGrid& grid = placed.grids[0];
    // The widest contents are 30 and 20 pixels, so the columns must not stretch towards the 600
    // available.
    EXPECT_LT(grid.columnX.back(), 200.0f);
    EXPECT_GT(grid.columnX[1] - grid.columnX[0], 30.0f);   // "ccc"
    EXPECT_EQ(grid.rowLine.back(), 2);
    EXPECT_EQ(placed.text, "\n");
}

TEST(AdviceGridPlacement, CopyingTakesATableItTouchesAsItsMarkdown)
{
    const std::string table = "| QQ | XX |\n|---|---|\n| a | b |";
    const std::string markdown = "before\n\n" + table + "\n\nafter";
    AdviceDisplay base = Unplaced(markdown);
    AdviceDisplay placed = PlaceAdviceTables(base, 300.0f, 10.0f, kTen);
    ASSERT_EQ(placed.grids.size(), 1u);
    // Case offsets refer to the placed text, where this two-line grid is a single line break: it
    // begins at 8 and ends at 9, and "after" starts at 11.
    const size_t gridBegin = placed.grids[0].begin, after = placed.text.find("after");
    struct Case { size_t begin, end; std::string copied; };
    // One byte inside the grid is enough to copy the whole table's source, while a range that
    // stops at its begin or starts at its end copies none of it.
    const Case cases[] = {
        {0, 6, "before"},
        {0, gridBegin, "before\n\n"},
        {0, gridBegin + 1, "before\n\n" + table},
        {gridBegin, placed.text.size(), table + "\n\nafter"},
        {after, placed.text.size(), "after"},
        {placed.grids[0].end, after, "\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CopiedAdviceText(base, placed, markdown, c.begin, c.end), c.copied) << c.begin << "-" << c.end;
}
