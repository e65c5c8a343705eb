/*
 * Turns Markdown tables inside an advice text into grids and draws them over the view.
 * PlaceAdviceTables copies the base text, puts newlines in place of each table, and shifts marks,
 * indents and scaled ranges to match. DrawAdviceGrids then reads cells and marks from the base
 * display and positions from the placed one, so both must come from the same placing.
 * CopiedAdviceText goes the other way, from placed offsets back to base offsets. All of this
 * relies on the grids standing in text order, because lookups use binary search or stop early.
 */
#include "advice_grid.h"

#include "advice_markdown.h"
#include "text_view.h"

#include "text/utf8.h"

#include <algorithm>
#include <cmath>

// Width of the bytes [begin, end) on one unwrapped line, summed per code point with the same
// advances that BreakParagraph later wraps with, so measuring and wrapping agree.
static float TextWidth(const std::string& text, size_t begin, size_t end, const GlyphAdvance& advance)
{
    float x = 0.0f;
    for (size_t p = begin; p < end;) {
        char32_t c;
        p += DecodeUtf8(text.data(), end, p, &c);
        x += advance(c);
    }
    return x;
}

// Column widths, cells wrapped in them and the rows' heights in lines.
static AdviceGrid LayOutGrid(const std::string& text, const MarkdownTable& table, float width, float fontSize,
                             const GlyphAdvance& advance)
{
    AdviceGrid grid;
    const size_t columns = table.align.size(), rows = MarkdownTableRows(table);
    // Whole pixels, so padding adds no fraction to the column borders: at font size 20 it is 8.
    grid.padding = std::floor(fontSize * 0.4f);
    std::vector<float> natural(columns, 0.0f);
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < columns; ++c) {
            const MarkdownCell& cell = MarkdownTableCell(table, r, c);
            // The extra pixel keeps a cell that exactly fills its column from wrapping through
            // rounding in the sums.
            natural[c] = std::max(natural[c], TextWidth(text, cell.begin, cell.end, advance) + 1.0f);
        }
    // What the text may take once every column has its padding; a column keeps at least a few characters.
    float room = std::max(0.0f, width - 1.0f - columns * grid.padding * 2.0f);
    // The least width is four font sizes, less when an even share of the room is smaller, but not
    // below one font size. With font size 20, width 401 and two columns, room is 401 - 1 - 32 =
    // 368 and least is min(80, 184) = 80.
    float least = std::min(fontSize * 4.0f, std::max(fontSize, room / columns));
    std::vector<float> widths = natural;
    float wanted = 0.0f;
    for (float w : natural)
        wanted += w;
    // Too wide: each column first gets its natural width or the least, whichever is smaller, and
    // the room left is shared in proportion to what each still lacks. Natural widths 60 and 536 in
    // a room of 368 start at 60 and 80; 228 is left for a lack of 456, so share is 0.5 and the
    // columns end at 60 and 308.
    if (wanted > room) {
        float floor = 0.0f, over = 0.0f;
        for (size_t c = 0; c < columns; ++c) {
            widths[c] = std::min(natural[c], least);
            floor += widths[c];
            over += natural[c] - widths[c];
        }
        // With nothing lacking the division would be by zero, and with the floor already past the
        // room the share would be negative; both cases give 0.
        float share = over > 0.0f ? std::max(0.0f, room - floor) / over : 0.0f;
        for (size_t c = 0; c < columns; ++c)
            widths[c] = std::floor(widths[c] + (natural[c] - widths[c]) * share);
    }
    grid.columnX.push_back(0.0f);
    // One font size is the minimum here even for a column of empty cells, whose natural width is
    // 1. In a very narrow view the grid can therefore be wider than the view.
    for (size_t c = 0; c < columns; ++c)
        grid.columnX.push_back(grid.columnX.back() + std::max(widths[c], fontSize) + grid.padding * 2.0f);
    grid.rowLine.push_back(0);
    for (size_t r = 0; r < rows; ++r) {
        size_t lines = 1;
        for (size_t c = 0; c < columns; ++c) {
            const MarkdownCell& cell = MarkdownTableCell(table, r, c);
            float inner = grid.columnX[c + 1] - grid.columnX[c] - grid.padding * 2.0f;
            // Cells are appended row by row, so cell (r, c) sits at r * columns + c;
            // DrawAdviceGrids indexes by that order.
            grid.cellRows.push_back(BreakParagraph(text, cell.begin, cell.end, inner, 0.0f, advance));
            lines = std::max(lines, grid.cellRows.back().size());
        }
        // A row is as tall as its tallest cell, and at least one line. Rows of 1 and 3 lines give
        // rowLine 0, 1, 4.
        grid.rowLine.push_back(grid.rowLine.back() + static_cast<int>(lines));
    }
    return grid;
}

// The last grid whose table begins before pos, or null (found by halves: an advice may hold a table per section).
static const AdviceGrid* GridBefore(const std::vector<AdviceGrid>& grids, size_t pos)
{
    // Strictly before: with tables starting at 10 and 50, pos 10 finds none and pos 11 finds the
    // first. Callers that want a table starting exactly at pos pass pos + 1.
    auto it = std::lower_bound(grids.begin(), grids.end(), pos,
                               [](const AdviceGrid& g, size_t p) { return g.sourceBegin < p; });
    return it == grids.begin() ? nullptr : &*(it - 1);
}

// Where a byte of the unplaced text is in the placed one: a byte inside a table at its grid's first row.
static size_t PlacedOffset(const std::vector<AdviceGrid>& grids, size_t pos)
{
    const AdviceGrid* grid = GridBefore(grids, pos);
    if (!grid)
        return pos;
    // For a table at 10..50 placed at 10..12, byte 30 goes to 10 and byte 60 to 60 - 50 + 12 = 22.
    // The table's own first byte is handled by the grid before it, or left as it is, and still
    // lands on this grid's begin.
    return pos < grid->sourceEnd ? grid->begin : pos - grid->sourceEnd + grid->end;
}

AdviceDisplay PlaceAdviceTables(const AdviceDisplay& base, float width, float fontSize, const GlyphAdvance& advance)
{
    AdviceDisplay out;
    out.tables = base.tables;
    out.gridWidth = width;
    out.gridFontSize = fontSize;
    // Base text up to here has been copied or replaced; it only moves forward.
    size_t at = 0;
    for (size_t i = 0; i < base.tables.size(); ++i) {
        const MarkdownTable& table = base.tables[i];
        // A table that overlaps the previous one, reaches outside the text or has no complete rows
        // is passed over. Since `at` stays put, its text is copied like any other. The empty check
        // must precede the modulo, which would otherwise divide by zero.
        if (table.begin < at || table.end < table.begin || table.end > base.text.size() || table.align.empty() ||
            table.cells.size() % table.align.size() != 0 || MarkdownTableRows(table) == 0)
            continue;
        out.text.append(base.text, at, table.begin - at);
        AdviceGrid grid = LayOutGrid(base.text, table, width, fontSize, advance);
        // The index in the base tables, which differs from the index in out.grids once a table has
        // been passed over.
        grid.table = i;
        grid.sourceBegin = table.begin;
        grid.sourceEnd = table.end;
        grid.begin = out.text.size();
        // N lines need N - 1 newlines, because the line break around the table already ends the
        // last one: a grid of 3 lines becomes two newlines. Every table has a row and every row a
        // line by now, so the count cannot drop below zero.
        out.text.append(static_cast<size_t>(grid.rowLine.back() - 1), '\n');
        grid.end = out.text.size();
        out.grids.push_back(std::move(grid));
        at = table.end;
    }
    out.text.append(base.text, at, std::string::npos);
    for (const TextMark& mark : base.marks) {
        // The + 1 lets a mark that starts on the table's first byte find that table's grid. Only
        // marks wholly inside are dropped; one that reaches out of the table is moved like the
        // rest.
        const AdviceGrid* grid = GridBefore(out.grids, mark.begin + 1);
        if (grid && mark.begin >= grid->sourceBegin && mark.end <= grid->sourceEnd)
            continue; // the grid draws it
        TextMark moved = mark;
        moved.begin = PlacedOffset(out.grids, mark.begin);
        moved.end = std::max(moved.begin, PlacedOffset(out.grids, mark.end));
        out.marks.push_back(moved);
    }
    for (const HangingIndent& indent : base.indents)
        out.indents.push_back({PlacedOffset(out.grids, indent.begin), indent.indent});
    for (const ScaledText& scaled : base.scaled)
        out.scaled.push_back({PlacedOffset(out.grids, scaled.begin), PlacedOffset(out.grids, scaled.end), scaled.scale});
    return out;
}

std::string CopiedAdviceText(const AdviceDisplay& base, const AdviceDisplay& placed, const std::string& markdown,
                             size_t begin, size_t end)
{
    end = std::min(end, placed.text.size());
    if (placed.grids.empty() || base.tables.empty())
        return begin < end ? placed.text.substr(begin, end - begin) : std::string();
    // Back to the unplaced text: a stretch that reaches into a grid takes its whole table.
    auto unplaced = [&](size_t pos, bool isEnd) {
        size_t shiftedFrom = 0, shiftedTo = 0;
        for (const AdviceGrid& grid : placed.grids) {
            if (pos < grid.begin || (isEnd && pos == grid.begin))
                break;
            if (pos < grid.end || (isEnd && pos == grid.end))
                return isEnd ? grid.sourceEnd : grid.sourceBegin;
            shiftedFrom = grid.end;
            shiftedTo = grid.sourceEnd;
        }
        return pos - shiftedFrom + shiftedTo;
    };
    // Only the text and the tables are filled in; the spans and indents stay empty.
    RenderedMarkdown rendered;
    rendered.text = base.text;
    rendered.tables = base.tables;
    return CopiedMarkdownText(rendered, markdown, unplaced(begin, false), unplaced(end, true));
}

// One row of a cell, in runs of one style: the marks' colours, bold as the marks or the header ask.
static void DrawCellRow(ImDrawList* draw, const std::string& text, size_t begin, size_t end, ImVec2 at,
                        const std::vector<const TextMark*>& marks, bool header)
{
    ImFont* font = ImGui::GetFont();
    ImFontBaked* baked = ImGui::GetFontBaked();
    const float fontSize = ImGui::GetFontSize();
    const ImU32 plain = ImGui::GetColorU32(ImGuiCol_Text);
    // Later marks win over earlier ones for colour and background, and a colour of 0 leaves the
    // one before it. Bold adds up: one bold mark or the header is enough.
    auto styleAt = [&](size_t pos, bool* bold, ImU32* background) {
        ImU32 colour = plain;
        *bold = header;
        *background = 0;
        for (const TextMark* m : marks)
            if (pos >= m->begin && pos < m->end) {
                colour = m->text ? m->text : colour;
                *bold = *bold || m->bold;
                *background = m->background ? m->background : *background;
            }
        return colour;
    };
    float x = at.x;
    for (size_t p = begin; p < end;) {
        bool bold;
        ImU32 background;
        ImU32 colour = styleAt(p, &bold, &background);
        size_t runEnd = p;
        float runWidth = 0.0f;
        for (bool nextBold; runEnd < end;) {
            ImU32 nextBackground;
            // The first code point always joins the run, its style having been read above, so each
            // pass of the outer loop moves forward.
            if (runEnd > p && (styleAt(runEnd, &nextBold, &nextBackground) != colour || nextBold != bold ||
                               nextBackground != background))
                break;
            char32_t c;
            size_t next = runEnd + DecodeUtf8(text.data(), end, runEnd, &c);
            runWidth += baked->GetCharAdvance(static_cast<ImWchar>(c));
            runEnd = next;
        }
        if (background)
            draw->AddRectFilled(ImVec2(x, at.y), ImVec2(x + runWidth, at.y + fontSize), background);
        draw->AddText(font, fontSize, ImVec2(x, at.y), colour, text.data() + p, text.data() + runEnd);
        if (bold) // a pixel apart: the cell's width was measured in the regular face
            draw->AddText(font, fontSize, ImVec2(x + 1.0f, at.y), colour, text.data() + p, text.data() + runEnd);
        x += runWidth;
        p = runEnd;
    }
}

void DrawAdviceGrids(const AdviceDisplay& base, const AdviceDisplay& placed, const TextViewState& view,
                     ImDrawList* draw, ImVec2 origin)
{
    const float fontSize = ImGui::GetFontSize(), lineHeight = view.lineHeight;
    const ImVec2 clipMin = draw->GetClipRectMin(), clipMax = draw->GetClipRectMax();
    const size_t selBegin = SelectionBegin(view.doc), selEnd = SelectionEnd(view.doc);
    const ImU32 border = IM_COL32(140, 145, 165, 255), headerShade = IM_COL32(255, 255, 255, 26);
    // Borders as whole pixels: a one-pixel line between pixels would smear over two.
    auto rule = [&](ImVec2 a, ImVec2 b) {
        draw->AddRectFilled(ImVec2(std::floor(a.x), std::floor(a.y)), ImVec2(std::floor(b.x), std::floor(b.y)), border);
    };
    std::vector<const TextMark*> marks;
    for (const AdviceGrid& grid : placed.grids) {
        // The view may hold a text other than the placed one; a grid reaching past its end has no
        // rows there to be drawn over.
        if (grid.table >= base.tables.size() || grid.end > view.doc.text.size())
            continue;
        const MarkdownTable& table = base.tables[grid.table];
        // The grid hangs on the layout row of its first newline; the rows after it are assumed to
        // be one per grid line.
        const float top = origin.y + RowOfPosition(view.layout, grid.begin) * lineHeight;
        const float bottom = top + grid.rowLine.back() * lineHeight;
        if (bottom < clipMin.y || top > clipMax.y)
            continue;
        const float left = origin.x, right = origin.x + grid.columnX.back();
        // Taken from the base marks, since placing removed the marks inside tables and moved the
        // others to placed offsets, while the cells use base offsets.
        marks.clear();
        for (const TextMark& m : base.marks)
            if (m.begin < grid.sourceEnd && m.end > grid.sourceBegin)
                marks.push_back(&m);
        const size_t columns = table.align.size(), rows = grid.rowLine.size() - 1;
        for (size_t r = 0; r < rows; ++r) {
            float rowTop = top + grid.rowLine[r] * lineHeight, rowBottom = top + grid.rowLine[r + 1] * lineHeight;
            if (r < table.headerRows)
                draw->AddRectFilled(ImVec2(left, rowTop), ImVec2(right, rowBottom), headerShade);
            // Each empty row is one byte, so grid line n is at grid.begin + n. A table row shows
            // as selected when the byte of its first line is: with begin 10 and rowLine 0, 1, 4,
            // the second row depends on byte 11.
            size_t line = grid.begin + static_cast<size_t>(grid.rowLine[r]);
            if (selBegin <= line && line < selEnd)
                draw->AddRectFilled(ImVec2(left, rowTop), ImVec2(right, rowBottom),
                                    ImGui::GetColorU32(ImGuiCol_TextSelectedBg));
            for (size_t c = 0; c < columns; ++c) {
                const MarkdownCell& cell = MarkdownTableCell(table, r, c);
                const std::vector<LayoutRow>& cellRows = grid.cellRows[r * columns + c];
                float inner = grid.columnX[c + 1] - grid.columnX[c] - grid.padding * 2.0f;
                for (size_t k = 0; k < cellRows.size(); ++k) {
                    size_t b = cell.begin + cellRows[k].begin, e = cell.begin + cellRows[k].end;
                    float w = ImGui::CalcTextSize(base.text.data() + b, base.text.data() + e).x;
                    float shift = table.align[c] == MarkdownAlign::Right    ? inner - w
                                  : table.align[c] == MarkdownAlign::Center ? (inner - w) * 0.5f
                                                                            : 0.0f;
                    // The shift is held at zero or more, so text wider than its column starts at
                    // the left padding and does not run over the border before it. Vertically the
                    // text is centred in the line.
                    ImVec2 at(left + grid.columnX[c] + grid.padding + std::max(0.0f, shift),
                              rowTop + k * lineHeight + (lineHeight - fontSize) * 0.5f);
                    DrawCellRow(draw, base.text, b, e, at, marks, r < table.headerRows);
                }
            }
            rule(ImVec2(left, rowTop), ImVec2(right, rowTop + 1.0f));
        }
        rule(ImVec2(left, bottom - 1.0f), ImVec2(right, bottom));
        for (float x : grid.columnX) {
            // The last border moves one pixel in, so it ends at the grid's right edge and meets
            // the ends of the horizontal rules.
            float at = left + x - (x == grid.columnX.back() ? 1.0f : 0.0f);
            rule(ImVec2(at, top), ImVec2(at + 1.0f, bottom));
        }
    }
}
