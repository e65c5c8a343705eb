// Fuzz target: any advice's tables, placed as grids for any width and text size, leave the view ranges it can rely
// on (grids in order over empty rows, cells' rows inside their cells, marks inside the text, the text around the
// tables as it was), and a copy of any stretch works. The first two bytes choose the width and the text size.
//   libFuzzer: scripts/fuzz builds it with the screen's library (Dear ImGui is linked, never called).
//   replay (with replay_main.cpp, run by ctest on tests/fuzz/corpus/advice_grid): advice_grid_fuzz_replay FILE...
#include "screen/leaves/advice_markdown.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static void Fail(const char* what)
{
    std::fprintf(stderr, "advice_grid_fuzz: %s\n", what);
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const float width = data[0] * 4.0f, fontSize = 4.0f + data[1] % 40;
    const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
    RenderedMarkdown rendered = RenderMarkdown(input);
    AdviceDisplay base;
    base.text = rendered.text;
    base.tables = rendered.tables;
    for (const MarkdownSpan& span : rendered.spans) {
        TextMark mark;
        mark.begin = span.begin;
        mark.end = span.end;
        base.marks.push_back(mark);
        if (span.style == MarkdownStyle::Heading)
            base.scaled.push_back({span.begin, span.end, 1.2f});
    }
    for (const MarkdownIndent& indent : rendered.indents)
        base.indents.push_back({indent.lineBegin, 10.0f});
    AdviceDisplay placed = PlaceAdviceTables(base, width, fontSize, [&](char32_t c) {
        return c < 0x80 ? fontSize * 0.5f : fontSize;
    });

    std::string around, aroundBase; // the text outside the grids, and outside the tables they stand for
    size_t at = 0, atBase = 0;
    for (const AdviceGrid& grid : placed.grids) {
        if (grid.begin < at || grid.end > placed.text.size() || grid.sourceBegin < atBase ||
            grid.sourceEnd > base.text.size() || grid.table >= base.tables.size())
            Fail("a grid out of order or out of the text");
        if (static_cast<int>(grid.end - grid.begin) != grid.rowLine.back() - 1 ||
            placed.text.find_first_not_of('\n', grid.begin) < grid.end)
            Fail("a grid's rows are not one empty row per line");
        const MarkdownTable& table = base.tables[grid.table];
        if (grid.cellRows.size() != table.cells.size() || grid.columnX.size() != table.align.size() + 1)
            Fail("a grid's cells or columns are not its table's");
        for (size_t c = 0; c + 1 < grid.columnX.size(); ++c)
            if (!(grid.columnX[c + 1] > grid.columnX[c]))
                Fail("a column with no width");
        for (size_t i = 0; i < table.cells.size(); ++i) {
            size_t next = 0;
            for (const LayoutRow& row : grid.cellRows[i]) {
                if (row.begin != next || row.end < row.begin || table.cells[i].begin + row.end > table.cells[i].end)
                    Fail("a cell's rows do not cover it in order");
                next = row.end;
            }
        }
        around += placed.text.substr(at, grid.begin - at);
        aroundBase += base.text.substr(atBase, grid.sourceBegin - atBase);
        at = grid.end;
        atBase = grid.sourceEnd;
    }
    around += placed.text.substr(at);
    aroundBase += base.text.substr(atBase);
    if (around != aroundBase)
        Fail("the text around the tables changed");
    for (const TextMark& mark : placed.marks)
        if (mark.begin > mark.end || mark.end > placed.text.size())
            Fail("a mark out of the text");
    for (const ScaledText& scaled : placed.scaled)
        if (scaled.begin > scaled.end || scaled.end > placed.text.size())
            Fail("larger text out of the text");
    for (const HangingIndent& indent : placed.indents)
        if (indent.begin > placed.text.size())
            Fail("an indent out of the text");

    size_t begin = size > 2 ? data[2] * placed.text.size() / 255 : 0, end = size > 3 ? data[3] * placed.text.size() / 255 : 0;
    std::string copied = CopiedAdviceText(base, placed, input, begin, end);
    if (placed.grids.empty() && copied != (begin < end ? placed.text.substr(begin, end - begin) : ""))
        Fail("a copy without grids is not the text shown");
    return 0;
}
