#pragma once
#include "document.h"

#include <cstddef>
#include <string>
#include <vector>

// Finding a text in the manuscript, as the find bar does: exact bytes, or with full and half width (Ａ/A, ｶﾞ/ガ,
// 　/space) and upper and lower case treated alike. Matches are byte ranges of the original text, never overlapping,
// in order.

struct FindOptions {
    bool width = false; // 全角/半角 alike
    bool caseless = false;
};

struct FindMatch {
    size_t begin, end;
};

// Every match of `needle` in text.
std::vector<FindMatch> FindAll(const std::string& text, const std::string& needle, FindOptions options);

// After text[change.begin, change.oldEnd) became text[change.begin, change.newEnd): looks again only around the
// change and moves the matches after it, instead of searching the whole text. (In a run of a needle that overlaps
// itself, ーー in ーーーー, the matches after the change keep their pairing: each is still a match.)
void FindAfterChange(std::vector<FindMatch>& matches, const std::string& text, const std::string& needle,
                     FindOptions options, const TextChange& change);

// The edits that put `replacement` in place of every match (for ReplaceRanges: one undo step).
std::vector<TextEdit> ReplaceEdits(const std::vector<FindMatch>& matches, const std::string& replacement);

// The character as the search compares it.
char32_t FoldForFind(char32_t c, FindOptions options);
