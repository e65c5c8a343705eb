#pragma once
#include <cstddef>
#include <string>

// What a list item shows around its span: the sentence it stands in, and where in the text it is.

// The stretch of `text` around [begin, end) that an item shows: back to the start of the sentence and on to its end
// (after its 。．！？ and the closing brackets right after it), never across a line break, and at most `reach`
// characters each side; the white space it begins with (a paragraph's indent) left out. Always on code-point
// boundaries, from <= begin <= end <= to.
struct SpanContext {
    size_t from = 0, to = 0;
    bool cutBefore = false, cutAfter = false; // the sentence goes on past the reach: shown with …
};
SpanContext SentenceAround(const std::string& text, size_t begin, size_t end, size_t reach = 40);

// The line (from 1) of byte `pos`, counted on from where the counter last stood: a list in text order asks for
// its items' lines in turn and the text is read once, only as far as the items asked for (those drawn). A position
// before the last one asked for counts from the start again; one beyond the text counts as its end.
struct LineCounter {
    size_t at = 0;
    int line = 1;
};
int LineAt(LineCounter& counter, const std::string& text, size_t pos);
