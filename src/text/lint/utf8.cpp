// The few UTF-8 and character-class helpers the rules need, on string_views of the manuscript.
#include "text/lint/internal.h"

// Decodes and encodes UTF-8, sorts code points into classes and searches strings by bytes. Next is
// the base: Last, HasJapanese, HasControl and the PhraseIndex constructor decode through it. It
// needs *i inside the string and moves it at least one byte, giving U+FFFD for a bad lead, a
// cut-off sequence or a missing continuation byte, so loops over damaged text still end.
uint32_t Next(std::string_view s, size_t* i)
{
    unsigned char c = s[*i];
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n <= 0 || *i + n >= s.size()) {
        (*i)++;
        return n == 0 ? c : 0xFFFD;
    }
    // The mask keeps the lead byte's payload: for E3 81 82, n is 2 and the mask 0x0F, leaving 3;
    // the loop then builds 0x3042.
    uint32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; k++) {
        unsigned char t = s[*i + k];
        if ((t & 0xC0) != 0x80) {
            (*i)++;
            return 0xFFFD;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    *i += n + 1;
    return cp;
}

// The string must not be empty, since size() - 1 would wrap. Steps back over at most three
// continuation bytes, then lets Next confirm that the character ends exactly at the end.
uint32_t Last(std::string_view s, size_t* begin)
{
    size_t b = s.size() - 1;
    while (b > 0 && s.size() - b < 4 && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80)
        b--;
    size_t i = b;
    uint32_t c = Next(s, &i);
    if (i != s.size()) { // a broken tail: the last byte alone
        b = s.size() - 1;
        c = 0xFFFD;
    }
    if (begin)
        *begin = b;
    return c;
}

void Append(std::string* out, uint32_t cp)
{
    if (cp < 0x80) {
        *out += char(cp);
    } else if (cp < 0x800) {
        *out += char(0xC0 | (cp >> 6));
        *out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += char(0xE0 | (cp >> 12));
        *out += char(0x80 | ((cp >> 6) & 0x3F));
        *out += char(0x80 | (cp & 0x3F));
    } else {
        *out += char(0xF0 | (cp >> 18));
        *out += char(0x80 | ((cp >> 12) & 0x3F));
        *out += char(0x80 | ((cp >> 6) & 0x3F));
        *out += char(0x80 | (cp & 0x3F));
    }
}

size_t CodePoints(std::string_view s)
{
    size_t n = 0;
    // Continuation bytes add nothing, so a stray one counts 0 here though Next yields a U+FFFD for
    // it.
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

bool IsKanji(uint32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x2FFFF) || c == 0x3005;
}

bool IsKatakana(uint32_t c)
{
    // Takes in the long mark ー but not the middle dot U+30FB.
    return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC;
}

bool IsKana(uint32_t c)
{
    return (c >= 0x3041 && c <= 0x3096) || IsKatakana(c) || c == 0x30FD || c == 0x30FE || c == 0x309D ||
           c == 0x309E || (c >= 0xFF66 && c <= 0xFF9F);
}

bool IsJapanese(uint32_t c)
{
    return IsKanji(c) || IsKana(c);
}

bool IsSpace(uint32_t c)
{
    return c == ' ' || c == '\t' || c == 0x3000;
}

bool HasJapanese(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0xE3) { // below U+3000: nothing Japanese
            i++;
            continue;
        }
        if (IsJapanese(Next(s, &i)))
            return true;
    }
    return false;
}

bool StartsWith(std::string_view s, std::string_view p)
{
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

bool EndsWith(std::string_view s, std::string_view p)
{
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// Matches do not overlap; an empty what would never move the search forward.
int Count(std::string_view s, std::string_view what)
{
    int n = 0;
    for (size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + what.size()))
        n++;
    return n;
}

bool IsControl(uint32_t c)
{
    // Beyond the C0 and C1 controls, these are the bidirectional embedding, override and isolate
    // characters.
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F || (c >= 0x80 && c < 0xA0) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool HasControl(std::string_view s)
{
    for (size_t i = 0; i < s.size();)
        if (IsControl(Next(s, &i)))
            return true;
    return false;
}

// Holds views only, so the phrases' storage must outlive the index, and no phrase may be empty.
PhraseIndex::PhraseIndex(std::vector<std::string_view> list) : phrases(std::move(list)), firstBmp(0x10000)
{
    for (size_t k = 0; k < phrases.size(); k++) {
        size_t i = 0;
        uint32_t c = Next(phrases[k], &i);
        byFirst[c].push_back(k);
        // Code points from 0x10000 up have no flag; a caller must treat them as possible openings.
        if (c < 0x10000)
            firstBmp[c] = true;
    }
}
