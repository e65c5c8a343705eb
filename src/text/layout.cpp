/*
 * Breaks UTF-8 text into display rows no wider than a given width and keeps the rows usable while
 * the text is edited. LayoutText cuts the whole text at '\n' and runs BreakParagraph on each
 * piece; LayoutEdit does the same for just the paragraphs an edit touched and shifts the byte
 * ranges of those after them. Both end in NumberRows, because RowOfPosition and GetRow search by
 * the paragraphs' begin and firstRow, which must stay in ascending order. LayoutEdit reuses the
 * width that the last LayoutText stored in the TextLayout.
 */
#include "layout.h"

#include "utf8.h"

#include <algorithm>
#include <bitset>

// Both tables are walked up to their terminating zero. An entry beyond the BMP would make
// bitset::set throw while g_kinsoku is being built.
static const char32_t kNoStart[] = U")]}）］｝〕〉》」』】〙〗〟’”｠»、。，．,.・：；？！:;?!‼⁇⁈⁉ゝゞ々ーヽヾ〻"
                                   U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ";
static const char32_t kNoEnd[] = U"([{（［｛〔〈《「『【〘〖〝‘“｟«";

// The tables as bits over the BMP (all their characters lie there): asked twice for every character laid out.
struct KinsokuBits {
    std::bitset<0x10000> noStart, noEnd;
    KinsokuBits()
    {
        for (const char32_t* c = kNoStart; *c; ++c)
            noStart.set(*c);
        for (const char32_t* c = kNoEnd; *c; ++c)
            noEnd.set(*c);
    }
};
static const KinsokuBits g_kinsoku;

bool MayNotStartRow(char32_t c)
{
    // The range test has to come first: bitset::test throws from 0x10000 on. Characters out there
    // are never forbidden.
    return c < 0x10000 && g_kinsoku.noStart.test(c);
}

bool MayNotEndRow(char32_t c)
{
    return c < 0x10000 && g_kinsoku.noEnd.test(c);
}

// Characters between which a row may break without a space: CJK scripts, their punctuation, full-width forms, emoji.
static bool IsBreakAnywhere(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x1F000 && c <= 0x1FAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

static bool IsSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == 0x3000;
}

static bool MayBreakBetween(char32_t before, char32_t after)
{
    // Kinsoku outranks the space rule: a 。 after a space still cannot start a row.
    if (MayNotStartRow(after) || MayNotEndRow(before))
        return false;
    if (IsSpace(after))
        return false; // spaces stay at the end of the row they follow
    if (IsSpace(before))
        return true;
    // One such side is enough: "a漢" may break in the middle, "ab" may not.
    return IsBreakAnywhere(before) || IsBreakAnywhere(after);
}

// Greedy, in one pass. An empty paragraph still yields one row {0, 0}, which NumberRows and GetRow
// count on.
std::vector<LayoutRow> BreakParagraph(const std::string& text, size_t begin, size_t end, float width, float indent,
                                      const GlyphAdvance& advance)
{
    std::vector<LayoutRow> rows;
    size_t rowStart = begin;
    float rowX = 0.0f, x = 0.0f;
    size_t lastBreak = 0;  // 0: no break opportunity in this row yet
    float xAtBreak = 0.0f; // x where the row would end at lastBreak
    char32_t previous = 0;
    size_t pos = begin;
    // The character at pos, decoded once: looking for marks after a base decodes the next base.
    char32_t ahead = 0;
    int aheadLength = pos < end ? DecodeUtf8(text.data(), end, pos, &ahead) : 0;
    while (pos < end) {
        // One cluster: a base character and the marks attached to it.
        char32_t base = ahead;
        size_t next = pos + aheadLength;
        float w = advance(base);
        // Whatever follows a zero-width joiner belongs to the same cluster, so a joined emoji
        // sequence is never split. Its width is the sum of its parts' advances.
        bool joined = base == 0x200D;
        while (next < end) {
            aheadLength = DecodeUtf8(text.data(), end, next, &ahead);
            if (!IsAttachedMark(ahead) && !joined)
                break;
            joined = ahead == 0x200D;
            w += advance(ahead);
            next += aheadLength;
        }
        if (pos > rowStart && MayBreakBetween(previous, base)) {
            lastBreak = pos;
            xAtBreak = x;
        }
        // Spaces hang past the edge; anything else that does not fit starts a new row.
        if (pos > rowStart && x + w > width && !IsSpace(base)) {
            // With width 5 and advances of 1, "ab cdef" overflows at e with lastBreak 3 and x 5:
            // the row becomes [0, 3), and "cd" is carried over with width 2. Without a break
            // opportunity the row is cut right before the cluster.
            size_t at = lastBreak > rowStart ? lastBreak : pos;
            float carried = lastBreak > rowStart ? x - xAtBreak : 0.0f;
            rows.push_back({static_cast<uint32_t>(rowStart - begin), static_cast<uint32_t>(at - begin), rowX});
            rowStart = at;
            // An indent as wide as the row would leave no room for text, so it is dropped.
            rowX = indent < width ? indent : 0.0f;
            x = rowX + carried;
            lastBreak = 0;
        }
        x += w;
        previous = base;
        pos = next;
    }
    rows.push_back({static_cast<uint32_t>(rowStart - begin), static_cast<uint32_t>(end - begin), rowX});
    return rows;
}

static float IndentAt(const TextLayout& layout, size_t begin, size_t end)
{
    // Both ends count, so an empty paragraph can match too; the first entry that matches wins.
    // LayoutEdit does not shift these offsets, so they must already fit the text passed in.
    for (const HangingIndent& h : layout.indents)
        if (h.begin >= begin && h.begin <= end)
            return h.indent;
    return 0.0f;
}

static void NumberRows(TextLayout& layout, size_t from)
{
    int row = from == 0 ? 0 : layout.paragraphs[from - 1].firstRow + int(layout.paragraphs[from - 1].rows.size());
    for (size_t i = from; i < layout.paragraphs.size(); ++i) {
        layout.paragraphs[i].firstRow = row;
        row += int(layout.paragraphs[i].rows.size());
    }
    layout.rowCount = row;
}

// Paragraphs of text[begin, end), where begin starts a paragraph and end ends one.
static std::vector<LayoutParagraph> LayoutParagraphs(const TextLayout& layout, const std::string& text, size_t begin,
                                                     size_t end, const GlyphAdvance& advance)
{
    std::vector<LayoutParagraph> out;
    size_t start = begin;
    while (true) {
        size_t stop = text.find('\n', start);
        // A line break beyond end belongs to a later paragraph. "a\n" gives [0, 1) and the empty
        // [2, 2).
        if (stop == std::string::npos || stop > end)
            stop = end;
        float indent = IndentAt(layout, start, stop);
        out.push_back({start, stop, indent, 0, BreakParagraph(text, start, stop, layout.width, indent, advance)});
        if (stop >= end)
            break;
        start = stop + 1;
    }
    return out;
}

void LayoutText(TextLayout& layout, const std::string& text, float width, const GlyphAdvance& advance)
{
    layout.width = width;
    layout.paragraphs = LayoutParagraphs(layout, text, 0, text.size(), advance);
    NumberRows(layout, 0);
}

static size_t ParagraphIndex(const TextLayout& layout, size_t pos)
{
    // The last paragraph that begins at or before pos.
    auto it = std::upper_bound(layout.paragraphs.begin(), layout.paragraphs.end(), pos,
                               [](size_t p, const LayoutParagraph& para) { return p < para.begin; });
    return it == layout.paragraphs.begin() ? 0 : size_t(it - layout.paragraphs.begin() - 1);
}

void LayoutEdit(TextLayout& layout, const std::string& text, size_t begin, size_t oldEnd, size_t newEnd,
                const GlyphAdvance& advance)
{
    if (layout.paragraphs.empty()) {
        LayoutText(layout, text, layout.width, advance);
        return;
    }
    // The paragraphs that held [begin, oldEnd] are replaced by those now holding the same stretch.
    size_t first = ParagraphIndex(layout, begin);
    size_t last = ParagraphIndex(layout, oldEnd);
    // Signed, as an edit may shrink the text. Deleting the '\n' of "ab\ncd" has begin 2 and oldEnd
    // 3, so first is 0, last is 1 and to is 5 - 1 = 4: both paragraphs become one.
    long long delta = static_cast<long long>(newEnd) - static_cast<long long>(oldEnd);
    size_t from = layout.paragraphs[first].begin;
    size_t to = static_cast<size_t>(static_cast<long long>(layout.paragraphs[last].end) + delta);
    std::vector<LayoutParagraph> fresh = LayoutParagraphs(layout, text, from, to, advance);
    for (size_t i = last + 1; i < layout.paragraphs.size(); ++i) {
        layout.paragraphs[i].begin = static_cast<size_t>(static_cast<long long>(layout.paragraphs[i].begin) + delta);
        layout.paragraphs[i].end = static_cast<size_t>(static_cast<long long>(layout.paragraphs[i].end) + delta);
    }
    layout.paragraphs.erase(layout.paragraphs.begin() + first, layout.paragraphs.begin() + last + 1);
    layout.paragraphs.insert(layout.paragraphs.begin() + first, fresh.begin(), fresh.end());
    NumberRows(layout, first);
}

int RowOfPosition(const TextLayout& layout, size_t pos, bool upstream)
{
    if (layout.paragraphs.empty())
        return 0;
    const LayoutParagraph& para = layout.paragraphs[ParagraphIndex(layout, pos)];
    size_t offset = std::min(pos, para.end) - para.begin;
    int row = 0;
    for (int i = 0; i < int(para.rows.size()); ++i) {
        const LayoutRow& r = para.rows[i];
        // With rows [0, 3) and [3, 5), offset 3 is on the second row, or on the first with
        // `upstream`, which is reached earlier. The last row also takes the paragraph's end.
        if (offset >= r.begin && (offset < r.end || (upstream && offset == r.end) || i + 1 == int(para.rows.size())))
            return para.firstRow + i;
        row = i;
    }
    return para.firstRow + row;
}

RowSpan GetRow(const TextLayout& layout, int row)
{
    if (layout.paragraphs.empty())
        return {0, 0, 0.0f, true};
    // Each paragraph has a row and the first has firstRow 0, so after the clamp `it - 1` below is
    // valid.
    row = std::clamp(row, 0, layout.rowCount - 1);
    auto it = std::upper_bound(layout.paragraphs.begin(), layout.paragraphs.end(), row,
                               [](int r, const LayoutParagraph& para) { return r < para.firstRow; });
    const LayoutParagraph& para = *(it - 1);
    const LayoutRow& r = para.rows[row - para.firstRow];
    return {para.begin + r.begin, para.begin + r.end, r.x, row - para.firstRow + 1 == int(para.rows.size())};
}
