#include "find.h"

#include "utf8.h"

#include <algorithm>
#include <cstdint>
#include <functional>

// Half-width katakana and their marks (U+FF61..U+FF9F) as full-width characters.
static const char16_t kFullKana[] = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
                                    u"ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static const char16_t kFullSigns[] = u"¢£¬¯¦¥₩"; // U+FFE0..U+FFE6

char32_t FoldForFind(char32_t c, FindOptions options)
{
    if (options.width) {
        if (c >= 0xFF01 && c <= 0xFF5E)
            c -= 0xFEE0; // full-width ASCII
        else if (c == 0x3000)
            c = ' ';
        else if (c >= 0xFF61 && c <= 0xFF9F)
            c = kFullKana[c - 0xFF61];
        else if (c >= 0xFFE0 && c <= 0xFFE6)
            c = kFullSigns[c - 0xFFE0];
    }
    if (options.caseless) {
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) ||
            (c >= 0x410 && c <= 0x42F))
            c += 0x20; // ASCII, Latin-1, Greek, Cyrillic
        else if (c >= 0xFF21 && c <= 0xFF3A)
            c += 0x20; // full-width Latin, when width is not folded
        else if (c >= 0x400 && c <= 0x40F)
            c += 0x50;
    }
    return c;
}

// A full-width katakana with a half-width sound mark after it: the voiced or semi-voiced kana, or 0.
static char32_t WithSoundMark(char32_t kana, char32_t mark)
{
    bool voiced = mark == 0xFF9E;
    if (kana == 0x30A6) // ウ
        return voiced ? 0x30F4 : 0;
    if (kana == 0x30EF || kana == 0x30F2) // ワ ヲ
        return voiced ? kana + 8 : 0;
    if (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0) // ハ行
        return voiced ? kana + 1 : kana + 2;
    bool kaToTo = kana >= 0x30AB && kana <= 0x30C8 && kana != 0x30C3 &&
                  ((kana <= 0x30C2 && (kana - 0x30AB) % 2 == 0) || (kana >= 0x30C4 && (kana - 0x30C4) % 2 == 0));
    return voiced && kaToTo ? kana + 1 : 0;
}

namespace {

// text[begin, end) as the search compares it, and for each of its bytes where its character came from.
struct Folded {
    std::string bytes;
    std::vector<size_t> origin; // one more than bytes: the end
};

} // namespace

static void Fold(const std::string& text, size_t begin, size_t end, FindOptions options, Folded& out)
{
    out.bytes.clear();
    out.origin.clear();
    out.bytes.reserve(end - begin);
    out.origin.reserve(end - begin + 1);
    for (size_t p = begin; p < end;) {
        char32_t c;
        size_t next = p + DecodeUtf8(text.data(), end, p, &c);
        bool halfKana = options.width && c >= 0xFF66 && c <= 0xFF9D;
        c = FoldForFind(c, options);
        if (halfKana && next < end) {
            char32_t mark;
            int length = DecodeUtf8(text.data(), end, next, &mark);
            if (char32_t joined = (mark == 0xFF9E || mark == 0xFF9F) ? WithSoundMark(c, mark) : 0) {
                c = joined;
                next += length;
            }
        }
        size_t before = out.bytes.size();
        AppendUtf8(out.bytes, c);
        out.origin.insert(out.origin.end(), out.bytes.size() - before, p);
        p = next;
    }
    out.origin.push_back(end);
}

static std::string FoldNeedle(const std::string& needle, FindOptions options)
{
    Folded folded;
    Fold(needle, 0, needle.size(), options, folded);
    return folded.bytes;
}

// Appends the matches inside text[begin, end).
static void FindIn(const std::string& text, size_t begin, size_t end, const std::string& needle, FindOptions options,
                   std::vector<FindMatch>& out)
{
    if (needle.empty() || begin >= end)
        return;
    bool folding = options.width || options.caseless;
    std::string foldedNeedle = folding ? FoldNeedle(needle, options) : needle;
    if (foldedNeedle.empty())
        return;
    std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher(foldedNeedle.begin(), foldedNeedle.end());
    if (!folding) {
        auto last = text.begin() + end;
        for (auto at = text.begin() + begin;;) {
            auto found = std::search(at, last, searcher);
            if (found == last)
                return;
            size_t b = size_t(found - text.begin());
            out.push_back({b, b + needle.size()});
            at = found + needle.size();
        }
    }
    Folded folded;
    Fold(text, begin, end, options, folded);
    for (auto at = folded.bytes.cbegin();;) {
        auto found = std::search(at, folded.bytes.cend(), searcher);
        if (found == folded.bytes.cend())
            return;
        size_t b = size_t(found - folded.bytes.cbegin()), e = b + foldedNeedle.size();
        // A match covers whole characters of the original (a kana joined with its sound mark is one).
        bool whole = (b == 0 || folded.origin[b - 1] != folded.origin[b]) && folded.origin[e - 1] != folded.origin[e];
        if (whole)
            out.push_back({folded.origin[b], folded.origin[e]});
        at = found + (whole ? ptrdiff_t(foldedNeedle.size()) : 1);
    }
}

std::vector<FindMatch> FindAll(const std::string& text, const std::string& needle, FindOptions options)
{
    std::vector<FindMatch> out;
    FindIn(text, 0, text.size(), needle, options, out);
    return out;
}

// Not a sound mark that could join the character before it.
static size_t StartOfFold(const std::string& text, size_t pos)
{
    pos = ClampToCodePoint(text, pos);
    while (pos > 0) {
        char32_t c;
        DecodeUtf8(text.data(), text.size(), pos, &c);
        if (c != 0xFF9E && c != 0xFF9F)
            break;
        pos = ClampToCodePoint(text, pos - 1);
    }
    return pos;
}

void FindAfterChange(std::vector<FindMatch>& matches, const std::string& text, const std::string& needle,
                     FindOptions options, const TextChange& change)
{
    // A match covers at most three bytes of the text for each byte of the needle (Ａ for a); a change alters how
    // at most the two characters after it fold (a kana and its sound mark).
    const size_t margin = needle.size() * 3 + 8, settled = 8;
    size_t from = StartOfFold(text, change.begin > margin ? change.begin - margin : 0);
    size_t to = ClampToCodePoint(text, std::min(text.size(), change.newEnd + settled + margin));
    long long delta = static_cast<long long>(change.newEnd) - static_cast<long long>(change.oldEnd);

    std::vector<FindMatch> out;
    out.reserve(matches.size() + 4);
    size_t i = 0;
    for (; i < matches.size() && matches[i].begin < from; ++i)
        out.push_back(matches[i]);
    size_t keptEnd = out.empty() ? 0 : out.back().end;
    std::vector<FindMatch> around;
    FindIn(text, std::max(from, keptEnd), to, needle, options, around);
    for (const FindMatch& m : around) {
        if (m.begin >= keptEnd && m.begin < change.newEnd + settled) {
            out.push_back(m);
            keptEnd = m.end;
        }
    }
    for (; i < matches.size(); ++i) {
        if (matches[i].begin < change.oldEnd + settled)
            continue;
        FindMatch moved{size_t(static_cast<long long>(matches[i].begin) + delta),
                        size_t(static_cast<long long>(matches[i].end) + delta)};
        if (moved.begin >= keptEnd) {
            out.push_back(moved);
            keptEnd = moved.end;
        }
    }
    matches.swap(out);
}

std::vector<TextEdit> ReplaceEdits(const std::vector<FindMatch>& matches, const std::string& replacement)
{
    std::vector<TextEdit> edits;
    edits.reserve(matches.size());
    for (const FindMatch& m : matches)
        edits.push_back({m.begin, m.end, replacement});
    return edits;
}
