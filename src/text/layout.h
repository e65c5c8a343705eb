#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Display rows of UTF-8 text for a width, with Japanese line breaking. A paragraph ends at '\n'; a '\r' before it
// stays in the paragraph and takes no room. Rows of a paragraph are kept relative to its start, so an edit re-lays
// out only the paragraphs it touched and moves the others.

using GlyphAdvance = std::function<float(char32_t)>;

struct LayoutRow {
    uint32_t begin, end; // bytes, relative to the paragraph's start
    float x;             // where the row starts: 0, or the paragraph's hanging indent on continuation rows
};

struct LayoutParagraph {
    size_t begin, end; // bytes of the text, '\n' excluded
    float indent;      // continuation rows start here
    int firstRow;      // index of its first row in the whole text
    std::vector<LayoutRow> rows;
};

struct HangingIndent {
    size_t begin; // any byte of the paragraph
    float indent;
};

struct TextLayout {
    float width = -1.0f;
    std::vector<HangingIndent> indents;
    std::vector<LayoutParagraph> paragraphs;
    int rowCount = 0;
};

// Rows of one paragraph text[begin, end) for `width`; continuation rows start at `indent`.
std::vector<LayoutRow> BreakParagraph(const std::string& text, size_t begin, size_t end, float width, float indent,
                                      const GlyphAdvance& advance);

// Lays out the whole text.
void LayoutText(TextLayout& layout, const std::string& text, float width, const GlyphAdvance& advance);

// After text[begin, oldEnd) was replaced, so that it is now text[begin, newEnd): re-lays out the touched paragraphs.
void LayoutEdit(TextLayout& layout, const std::string& text, size_t begin, size_t oldEnd, size_t newEnd,
                const GlyphAdvance& advance);

// The row showing byte `pos` (at a wrap, the row it starts, unless `upstream`: then the row it ends).
int RowOfPosition(const TextLayout& layout, size_t pos, bool upstream = false);

struct RowSpan {
    size_t begin, end; // bytes of the text
    float x;
    bool lastOfParagraph;
};
RowSpan GetRow(const TextLayout& layout, int row);

// Kinsoku tables: characters that may not start a row, and that may not end one.
bool MayNotStartRow(char32_t c);
bool MayNotEndRow(char32_t c);
