#pragma once
#include "text/layout.h"

#include <imgui.h>

#include <string>
#include <vector>

struct AdviceDisplay;
struct TextViewState;

// A table of the advice as a grid, for one width: the view keeps an empty row for each line of the grid, and the grid
// is drawn over those rows. Offsets `begin`/`end` are of the placed text; `sourceBegin`/`sourceEnd` of the text
// before placing, where the cells are.
struct AdviceGrid {
    size_t table = 0;                 // its index in the unplaced display's tables
    size_t begin = 0, end = 0;        // its empty rows in the placed text: one per line, [begin, end] holding '\n's
    size_t sourceBegin = 0, sourceEnd = 0;
    float padding = 0.0f;             // between a cell's border and its text
    std::vector<float> columnX;       // each column's left border from the grid's left; the last entry its right one
    std::vector<int> rowLine;         // each row's first line in the grid; the last entry the grid's line count
    std::vector<std::vector<LayoutRow>> cellRows; // each cell's wrapped rows, relative to the cell's start
};

// `base` with its tables placed as grids for a view `width` wide at `fontSize`: each table's text gives way to one
// empty row per line of its grid, the marks, indents and larger text after it move with the text. Columns take their
// content's width, shared out within the width when they do not fit, none narrower than a few characters; long
// cells wrap within their column as the rest of the text wraps.
AdviceDisplay PlaceAdviceTables(const AdviceDisplay& base, float width, float fontSize, const GlyphAdvance& advance);

// What copying placed[begin, end) gives: the text shown, a table it touches as the Markdown it was written in.
std::string CopiedAdviceText(const AdviceDisplay& base, const AdviceDisplay& placed, const std::string& markdown,
                             size_t begin, size_t end);

// Draws the placed grids in sight over the view's rows (from inside the view, at its text size): borders between
// cells, the header rows shaded and bold, each cell's rows aligned as its column asks, rows in the selection marked.
void DrawAdviceGrids(const AdviceDisplay& base, const AdviceDisplay& placed, const TextViewState& view,
                     ImDrawList* draw, ImVec2 origin);
