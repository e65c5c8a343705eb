// Line/column positions as editors count them (LSP): lines end at LF, CR LF or a lone CR; a column counts UTF-16
// code units, UTF-8 bytes or code points from the line's start. The text is UTF-8 held as bytes; positions map to byte offsets.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class ColumnUnit { Utf16, Utf8, CodePoint };

struct LinePosition {
    size_t line = 0, column = 0; // both from 0
};

// Where each line begins (byte offsets; the first is 0). Rebuilt after an edit: one pass over the text.
std::vector<size_t> LineStarts(std::string_view text);
// LineStarts kept after text[begin, oldEnd) became text[begin, newEnd) (`text` is the new one): only the starts
// next to the edit are looked at again, the later ones move by its length.
void FollowLineStarts(std::vector<size_t>& starts, std::string_view text, size_t begin, size_t oldEnd, size_t newEnd);

// The byte offset of a position. A column past the line's end is its end (before the line break); a line past the
// text's end is the text's end; a column inside a character (half of a surrogate pair) is the character's start.
size_t OffsetOf(std::string_view text, const std::vector<size_t>& lineStarts, LinePosition at, ColumnUnit unit);
LinePosition PositionOf(std::string_view text, const std::vector<size_t>& lineStarts, size_t offset, ColumnUnit unit);

// Columns of [lineBegin, offset) in `unit`: an offset inside a character counts the whole character; a byte that
// is not valid UTF-8 counts as one character (U+FFFD).
size_t ColumnOf(std::string_view text, size_t lineBegin, size_t offset, ColumnUnit unit);

// PositionOf for offsets that mostly grow (findings in text order): each step counts only from the last offset when
// it is on the same line.
struct PositionCursor {
    std::string_view text;
    const std::vector<size_t>* lineStarts;
    ColumnUnit unit;
    size_t offset = 0;
    LinePosition at;
};
LinePosition Advance(PositionCursor& cursor, size_t offset);
