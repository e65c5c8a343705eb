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

static size_t SequenceLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// UTF-16 code units of the code point whose lead byte is `lead`: 2 beyond the BMP (4-byte sequences).
static size_t Utf16Units(unsigned char lead)
{
    return lead >= 0xF0 && lead < 0xF8 ? 2 : 1;
}

size_t OffsetOf(std::string_view text, const std::vector<size_t>& starts, LinePosition at, ColumnUnit unit)
{
    if (at.line >= starts.size())
        return text.size();
    size_t b = starts[at.line], end = LineEnd(text, starts, at.line), count = 0;
    while (b < end) {
        unsigned char lead = static_cast<unsigned char>(text[b]);
        size_t length = std::min(SequenceLength(lead), end - b);
        size_t units = unit == ColumnUnit::Utf16 ? Utf16Units(lead) : unit == ColumnUnit::Utf8 ? length : 1;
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
        unsigned char lead = static_cast<unsigned char>(text[b]);
        size_t length = SequenceLength(lead);
        count += unit == ColumnUnit::Utf16 ? Utf16Units(lead)
                 : unit == ColumnUnit::Utf8 ? std::min(length, text.size() - b)
                                            : 1;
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
    if (offset < c.offset || line != c.at.line || c.offset < starts[line]) {
        c.at = PositionOf(c.text, starts, offset, c.unit);
    } else {
        size_t end = std::min(offset, LineEnd(c.text, starts, line));
        if (end > c.offset)
            c.at.column += ColumnOf(c.text, c.offset, end, c.unit);
    }
    c.offset = offset;
    return c.at;
}
