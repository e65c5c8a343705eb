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

// One entry per suggestion. An exact match first; else one that ignores white space on both sides, inside one line
// of the manuscript (the range then covers the manuscript's own white space). Of several matches, the first at or after the previous
// found suggestion's begin, else the first anywhere. Not applicable suggestions are never found.
std::vector<Located> LocateSuggestions(const std::string& manuscript, const std::vector<Suggestion>& suggestions);

// The same in two steps, for a manuscript being edited: where each suggestion's original matches (loosely) is found
// once in the whole text, then followed through each edit by looking again only around it.
struct SuggestionPlaces {
    std::vector<std::string> needles;        // each original without its white space; empty when not applicable
    std::vector<std::vector<size_t>> places; // where each matches, in order (empty for one equal to an earlier one)
    std::vector<size_t> sameAs;              // the first needle equal to each (itself when none before it)
};
SuggestionPlaces FindSuggestionPlaces(const std::string& manuscript, const std::vector<Suggestion>& suggestions);
// Where suggestion k's needle matches: the places of the first one equal to it.
const std::vector<size_t>& PlacesOf(const SuggestionPlaces& found, size_t k);
// After manuscript[begin, oldEnd) was replaced, so that it is now manuscript[begin, newEnd).
void FollowSuggestionPlaces(SuggestionPlaces& found, const std::string& manuscript, size_t begin, size_t oldEnd,
                            size_t newEnd);
// LocateSuggestions' answer from places found in this very text.
std::vector<Located> LocateFoundSuggestions(const std::string& manuscript, const std::vector<Suggestion>& suggestions,
                                            const SuggestionPlaces& found);

// line and column are 1-based; column and codePoint count code points. Line breaks are LF and CR LF; a CR LF pair
// counts as two code points in codePoint (and a lone CR is an ordinary character).
struct TextPosition {
    size_t line = 1, column = 1, codePoint = 0;
};

// The positions of many byte offsets, in one pass over the text. An offset inside a character counts the characters
// that start before it; offsets past the end are clamped.
std::vector<TextPosition> TextPositions(const std::string& text, const std::vector<size_t>& offsets);

// The length of the white space at text[i] (ASCII white space, line breaks and U+3000); 0 when there is none.
size_t WhiteSpaceAt(const std::string& text, size_t i);
