// What the advice view relies on in a rendering, whatever the input, checked by the Markdown tests and its fuzz
// target: ranges inside the text and ordered, every indent inside one line, each table's cells inside it and in
// order with a cell per column, its source lines inside the input.
#pragma once
#include "text/markdown.h"

#include <string>

// Empty when `r` (the rendering of `input`) holds what it must; else what is wrong.
inline std::string CheckRendered(const RenderedMarkdown& r, const std::string& input)
{
    size_t previous = 0;
    for (const MarkdownSpan& s : r.spans) {
        if (s.begin >= s.end || s.end > r.text.size() || s.begin < previous)
            return "a span out of the text, empty or out of order";
        previous = s.begin;
    }
    size_t previousLine = 0;
    for (const MarkdownIndent& i : r.indents) {
        if (i.lineBegin < previousLine || i.textBegin < i.lineBegin || i.textBegin > r.text.size() ||
            (i.lineBegin > 0 && r.text[i.lineBegin - 1] != '\n') ||
            r.text.find('\n', i.lineBegin) != r.text.find('\n', i.textBegin))
            return "an indent that is not inside one line, or out of order";
        previousLine = i.lineBegin + 1;
    }
    size_t previousTable = 0;
    for (const MarkdownTable& t : r.tables) {
        if (t.begin < previousTable || t.end < t.begin || t.end > r.text.size())
            return "a table out of the text or out of order";
        if (t.sourceEnd < t.sourceBegin || t.sourceEnd > input.size())
            return "a table's source lines out of the input";
        if (t.cells.size() != MarkdownTableRows(t) * t.align.size())
            return "a table row without a cell per column";
        size_t previousCell = t.begin;
        for (const MarkdownCell& c : t.cells) {
            if (c.begin < previousCell || c.end < c.begin || c.end > t.end)
                return "a cell out of its table or out of order";
            previousCell = c.end;
        }
        previousTable = t.end;
    }
    return "";
}
