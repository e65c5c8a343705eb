#pragma once
#include "advice_grid.h"
#include "text_view.h"

#include "text/markdown.h"

#include <string>
#include <vector>

// What the advice view shows for an advice text: display text, styled ranges and hanging indents.
struct AdviceDisplay {
    std::string text;
    std::vector<TextMark> marks;
    std::vector<HangingIndent> indents;
    std::vector<ScaledText> scaled;
    std::vector<MarkdownTable> tables; // the tables in `text`, with their cells
    // Once placed for a width (PlaceAdviceTables): the tables as grids over empty rows, and what they were placed for.
    std::vector<AdviceGrid> grids;
    float gridWidth = -1.0f, gridFontSize = 0.0f;
};
using AdviceRenderer = AdviceDisplay (*)(const std::string& advice);

// The advice's Markdown as the advice view shows it: no marks, headings larger, bold and in the accent colour, strong
// text in the bold face, code in its own colour, a thematic break as a line across the view, list items hanging
// under their text, tables as rows of cells (drawn as grids once placed).
AdviceDisplay RenderAdviceMarkdown(const std::string& advice);
