// LSP's line and column positions against byte offsets of UTF-8 text.
#include "text/positions.h"

#include <algorithm>

std::vector<size_t> LineStarts(std::string_view text)
{
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            i++;
        if (text[i] == '\n' || text[i] == '\r')
            starts.push_back(i + 1);
    }
    return starts;
}

void FollowLineStarts(std::vector<size_t>& starts, std::string_view text, size_t begin, size_t oldEnd, size_t newEnd)
{
    // Whether s starts a line depends on text[s - 1] and text[s] (CR LF is one break): those from begin to one past
    // the edit's end are found again.
    size_t from = std::max<size_t>(begin, 1);
    auto first = std::lower_bound(starts.begin() + 1, starts.end(), from);
    auto last = std::upper_bound(first, starts.end(), oldEnd + 1);
    for (auto it = last; it != starts.end(); ++it)
        *it = *it - oldEnd + newEnd;
    std::vector<size_t> fresh;
    for (size_t s = from; s <= newEnd + 1 && s <= text.size(); s++)
        if (text[s - 1] == '\n' || (text[s - 1] == '\r' && (s == text.size() || text[s] != '\n')))
            fresh.push_back(s);
    size_t at = size_t(first - starts.begin());
    starts.erase(first, last);
    starts.insert(starts.begin() + at, fresh.begin(), fresh.end());
}

// The byte where the line's content ends (before its line break).
static size_t LineEnd(std::string_view text, const std::vector<size_t>& starts, size_t line)
{
    size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
    if (end > starts[line] && end <= text.size() && line + 1 < starts.size()) {
        end--; // LF or lone CR
        if (text[end] == '\n' && end > starts[line] && text[end - 1] == '\r')
            end--;
    }
    return end;
}

// Bytes of the character at b: a valid UTF-8 sequence, or one byte for a stray or cut one (read as U+FFFD, as
// editors do), so counting from any character boundary agrees with counting from the line's start.
static size_t CharLength(std::string_view text, size_t b)
{
    unsigned char lead = static_cast<unsigned char>(text[b]);
    size_t n = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
             : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
    for (size_t i = 1; i < n; i++)
        if (b + i >= text.size() || (static_cast<unsigned char>(text[b + i]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// Columns one character of `length` bytes takes: UTF-16 needs a surrogate pair beyond the BMP (4-byte sequences).
static size_t Units(size_t length, ColumnUnit unit)
{
    return unit == ColumnUnit::Utf16 ? (length == 4 ? 2 : 1) : unit == ColumnUnit::Utf8 ? length : 1;
}

size_t OffsetOf(std::string_view text, const std::vector<size_t>& starts, LinePosition at, ColumnUnit unit)
{
    if (at.line >= starts.size())
        return text.size();
    size_t b = starts[at.line], end = LineEnd(text, starts, at.line), count = 0;
    while (b < end) {
        size_t length = std::min(CharLength(text, b), end - b);
        size_t units = Units(length, unit);
        if (count + units > at.column)
            break; // the column falls inside this character (or at its start)
        count += units;
        b += length;
    }
    return b;
}

size_t ColumnOf(std::string_view text, size_t lineBegin, size_t offset, ColumnUnit unit)
{
    size_t count = 0;
    for (size_t b = lineBegin; b < offset && b < text.size();) {
        size_t length = CharLength(text, b);
        count += Units(length, unit);
        b += length;
    }
    return count;
}

LinePosition PositionOf(std::string_view text, const std::vector<size_t>& starts, size_t offset, ColumnUnit unit)
{
    offset = std::min(offset, text.size());
    size_t line = size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    // An offset between CR and LF belongs to the line's end.
    size_t end = LineEnd(text, starts, line);
    return {line, ColumnOf(text, starts[line], std::min(offset, end), unit)};
}

LinePosition Advance(PositionCursor& c, size_t offset)
{
    offset = std::min(offset, c.text.size());
    const std::vector<size_t>& starts = *c.lineStarts;
    size_t line = size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    bool midCharacter = c.offset < c.text.size() && (static_cast<unsigned char>(c.text[c.offset]) & 0xC0) == 0x80;
    if (offset < c.offset || line != c.at.line || c.offset < starts[line] || midCharacter) {
        c.at = PositionOf(c.text, starts, offset, c.unit);
    } else {
        size_t end = std::min(offset, LineEnd(c.text, starts, line));
        if (end > c.offset)
            c.at.column += ColumnOf(c.text, c.offset, end, c.unit);
    }
    c.offset = offset;
    return c.at;
}
