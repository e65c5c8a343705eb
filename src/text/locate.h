#pragma once
#include "suggestions.h"

#include <cstddef>
#include <string>
#include <vector>

// Finding suggestions in the manuscript, and where they are, for marks, for the command line's positions and for
// applying them. Cheap enough to run again after every edit.

struct Located {
    bool found = false;
    size_t begin = 0, end = 0; // byte offsets into the manuscript
};

// One entry per suggestion. An exact match first; else one that ignores white space and line breaks on both sides
// (the range then covers the manuscript's own white space). Of several matches, the first at or after the previous
// found suggestion's begin, else the first anywhere. Not applicable suggestions are never found.
std::vector<Located> LocateSuggestions(const std::string& manuscript, const std::vector<Suggestion>& suggestions);

// line and column are 1-based; column and codePoint count code points. Line breaks are LF and CR LF; a CR LF pair
// counts as two code points in codePoint (and a lone CR is an ordinary character).
struct TextPosition {
    size_t line = 1, column = 1, codePoint = 0;
};

// The positions of many byte offsets, in one pass over the text. An offset inside a character counts the characters
// that start before it; offsets past the end are clamped.
std::vector<TextPosition> TextPositions(const std::string& text, const std::vector<size_t>& offsets);

// The manuscript with every found suggestion applied, byte-exact elsewhere. Of overlapping spans the one that begins
// first (then the earlier in the list) wins. `applied`, when given, receives the indices applied, in list order.
std::string ApplySuggestions(const std::string& manuscript, const std::vector<Suggestion>& suggestions,
                             const std::vector<Located>& located, std::vector<size_t>* applied);
