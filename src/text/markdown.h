#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The advice arrives as Markdown. RenderMarkdown turns it into the text the advice view shows, with styled ranges
// over it: no marks left over, lists with their markers, tables as rows of cells (and their grid), HTML kept as
// literal text.

enum class MarkdownStyle { Heading, Strong, Emphasis, Code, Link, Rule, ListMarker, Quote, Strike };

// Byte offsets into RenderedMarkdown::text. Spans may nest (a link inside a heading); they are ordered by begin,
// an outer span before the spans inside it. level: the heading's level (1-6), the list's or quote's depth (1 = top).
struct MarkdownSpan { size_t begin, end; MarkdownStyle style; int level = 0; };

// Continuation rows of the paragraph starting at lineBegin align under the byte textBegin (after a list marker or
// a quote's bar). Both offsets lie on the same line of text.
struct MarkdownIndent { size_t lineBegin; size_t textBegin; };

// A table, for a grid that wraps its cells. The text holds it as rows of cells joined by " | " (what a view without
// a grid shows, and what selecting it gives); each cell is a stretch of that text, its styles the spans inside it.
enum class MarkdownAlign { Default, Left, Center, Right };
struct MarkdownCell { size_t begin, end; };
struct MarkdownTable {
    size_t begin = 0, end = 0;             // the table's stretch of text
    size_t sourceBegin = 0, sourceEnd = 0; // its lines in the Markdown, for copying it as written (empty: unknown)
    size_t headerRows = 1;
    std::vector<MarkdownAlign> align;      // one per column
    std::vector<MarkdownCell> cells;       // row by row, a cell per column; the header's rows first
};
inline size_t MarkdownTableRows(const MarkdownTable& t) { return t.align.empty() ? 0 : t.cells.size() / t.align.size(); }
inline const MarkdownCell& MarkdownTableCell(const MarkdownTable& t, size_t row, size_t column)
{
    return t.cells[row * t.align.size() + column];
}

struct RenderedMarkdown {
    std::string text;
    std::vector<MarkdownSpan> spans;
    std::vector<MarkdownIndent> indents; // in the order of their lines
    std::vector<MarkdownTable> tables;   // in text order
};

// What copying text[begin, end) of `rendered` gives: the text shown, except that a table the stretch touches is
// copied as the Markdown it was written in (`markdown`, what `rendered` was rendered from).
std::string CopiedMarkdownText(const RenderedMarkdown& rendered, const std::string& markdown, size_t begin, size_t end);

// Any input is accepted, a half-written one too (an unclosed fence, a lone "**"); bytes that are not UTF-8 are
// passed through as they are. Should the parser fail, the Markdown itself is returned as plain text.
RenderedMarkdown RenderMarkdown(const std::string& markdown);
