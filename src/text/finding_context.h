#pragma once
#include <cstddef>
#include <string>
#include <vector>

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

// The line (from 1) of each of `positions`, which are in text order; one beyond the text counts as its end.
std::vector<int> LineNumbers(const std::string& text, const std::vector<size_t>& positions);
