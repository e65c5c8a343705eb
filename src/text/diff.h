#pragma once
#include "document.h"

#include <cstddef>
#include <string>
#include <vector>

// The manuscript against a base (as opened, as last saved, as before a check): lines first, then the characters
// within the lines that changed. A change never splits a character: its ends fall between the caret stops of a line
// (a code point with its attached marks, CR LF as one), and a byte that is not UTF-8 counts as a character of its own.

// base[baseBegin, baseEnd) became text[textBegin, textEnd). One of the two may be empty (an insertion, a deletion).
struct DiffChange {
    size_t baseBegin, baseEnd;
    size_t textBegin, textEnd;
    size_t baseLine, textLine; // 1-based lines of baseBegin and textBegin
};

// Changes in text order; between two of them stands at least one character both texts share. Changes close
// together (a character or two apart, less than the changes themselves) are one change, as a reader sees them.
std::vector<DiffChange> DiffTexts(const std::string& base, const std::string& text);

// The edit of `text` that gives back the base's stretch of one change; the other changes stay.
TextEdit RevertEdit(const DiffChange& change, const std::string& base);

// The edits that give back the whole base, for ReplaceRanges (one undo step).
std::vector<TextEdit> RevertAllEdits(const std::vector<DiffChange>& changes, const std::string& base);

// A unified diff (as `diff -u` writes it, `context` lines around each hunk) that `patch` applies to the base to
// give the text; empty when they are equal. A last line without a line break is marked as patch expects.
std::string UnifiedDiff(const std::string& base, const std::string& text, const std::string& baseName,
                        const std::string& textName, int context = 3);
