#include "locate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <unordered_map>

static const size_t kNone = std::string::npos;

// The first occurrence at or after `from`, else the first anywhere.
static size_t FindNear(const std::string& text, const std::string& needle, size_t from)
{
    size_t at = text.find(needle, from);
    return at != kNone ? at : text.find(needle);
}

size_t WhiteSpaceAt(const std::string& text, size_t i)
{
    unsigned char c = text[i];
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    if (c == 0xE3 && i + 2 < text.size() && text[i + 1] == '\x80' && text[i + 2] == '\x80')
        return 3;
    return 0;
}

static bool IsBreak(char c)
{
    return c == '\n' || c == '\r';
}

// The white space a loose match may pass over in the manuscript: not a line break, so that a match never joins
// two lines or paragraphs the original did not (and a fix never takes the break away).
static size_t GapAt(const std::string& text, size_t i)
{
    return IsBreak(text[i]) ? 0 : WhiteSpaceAt(text, i);
}

// What a loose match compares: the text without its white space, where a run of white space that holds a line
// break (not at either end) stays as one '\n'.
static std::string Needle(const std::string& text)
{
    std::string out;
    bool lineBreak = false;
    for (size_t i = 0; i < text.size();) {
        size_t n = WhiteSpaceAt(text, i);
        if (n == 0) {
            if (lineBreak && !out.empty())
                out += '\n';
            lineBreak = false;
            out += text[i++];
        }
        lineBreak = lineBreak || (n == 1 && IsBreak(text[i]));
        i += n;
    }
    return out;
}

// The end of a match at text[i] of `needle`, with any white space of the text between the needle's characters
// and, where the needle has a line break, a run of white space holding at least one; kNone when there is none.
static size_t LooseEnd(const std::string& text, size_t i, const std::string& needle)
{
    size_t p = i;
    for (size_t j = 0; j < needle.size(); ++j) {
        if (needle[j] == '\n') {
            bool lineBreak = false;
            for (size_t n; p < text.size() && (n = WhiteSpaceAt(text, p)) != 0; p += n)
                lineBreak = lineBreak || IsBreak(text[p]);
            if (!lineBreak)
                return kNone;
            continue;
        }
        for (size_t n; p < text.size() && (n = GapAt(text, p)) != 0;) // never true inside a character
            p += n;
        if (p >= text.size() || text[p] != needle[j])
            return kNone;
        ++p;
    }
    return p;
}

static size_t CharLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Needles are first compared by their first whole characters, up to eight bytes, as one number: a hash of it picks
// the few places worth a closer look. One table for each such length.
struct Anchors {
    size_t width = 0;
    std::vector<std::pair<uint64_t, size_t>> starts; // a needle's first bytes, and which needle
    std::vector<uint64_t> bits = std::vector<uint64_t>(65536 / 64); // a bit for each start's hash
};

static uint32_t StartHash(uint64_t start)
{
    return static_cast<uint32_t>((start * 0x9E3779B97F4A7C15ull) >> 48);
}

// Every place in text[from, to) where each needle (without white space) matches loosely, in one pass over the text
// rather than one per needle. The last eight bytes that are not white space are kept in a number as the text is read,
// so a needle's start is compared with the text as if its white space were taken out. `from` begins a character.
static std::vector<std::vector<size_t>> FindAllLoose(const std::string& text, const std::vector<std::string>& needles,
                                                     size_t from, size_t to)
{
    std::vector<std::vector<size_t>> found(needles.size());
    std::vector<Anchors> tables;
    for (size_t k = 0; k < needles.size(); ++k) {
        const std::string& needle = needles[k];
        size_t width = 0;
        while (width < needle.size() && width + CharLength(needle[width]) <= 8)
            width += CharLength(needle[width]);
        if (width == 0)
            continue;
        auto table = std::find_if(tables.begin(), tables.end(), [&](const Anchors& a) { return a.width == width; });
        if (table == tables.end()) {
            table = tables.insert(tables.end(), Anchors());
            table->width = width;
        }
        uint64_t start = 0;
        for (size_t j = 0; j < width; ++j)
            start = start << 8 | static_cast<unsigned char>(needle[j]);
        uint32_t hash = StartHash(start);
        table->starts.push_back({start, k});
        table->bits[hash / 64] |= uint64_t(1) << (hash % 64);
    }
    if (tables.empty())
        return found; // nothing to look for: no need to read the text
    for (Anchors& table : tables)
        std::sort(table.starts.begin(), table.starts.end());

    uint64_t recent = 0;  // the last eight bytes that are not white space, the latest lowest
    size_t where[8] = {}; // where in the text the characters among them begin
    size_t kept = 0;
    size_t past = 0;      // bytes kept from `to` on: after eight, no needle's start can begin before `to`
    bool inBreak = false; // in a run of white space that has had a line break
    for (size_t i = from; i < text.size() && past < 8;) {
        // A whole character at a time: its bytes as a number tell white space from the rest.
        unsigned char lead = text[i];
        size_t length = std::min(CharLength(lead), text.size() - i);
        uint64_t bytes = lead;
        for (size_t j = 1; j < length; ++j)
            bytes = bytes << 8 | static_cast<unsigned char>(text[i + j]);
        bool space = length == 1 ? lead == ' ' || lead == '\t' || lead == '\v' || lead == '\f' : bytes == 0xE38080;
        size_t at = i;
        i += length;
        if (space)
            continue;
        if (IsBreak(static_cast<char>(lead))) { // a run of white space with line breaks reads as one '\n'
            if (inBreak)
                continue;
            bytes = '\n';
        }
        inBreak = IsBreak(static_cast<char>(lead));
        recent = recent << (8 * length) | bytes;
        where[kept % 8] = at;
        kept += length;
        if (at >= to)
            past += length;
        for (const Anchors& table : tables) {
            if (kept < table.width)
                continue;
            uint64_t start = table.width == 8 ? recent : recent & ((uint64_t(1) << (8 * table.width)) - 1);
            uint32_t hash = StartHash(start);
            if (!(table.bits[hash / 64] >> (hash % 64) & 1))
                continue;
            size_t begin = where[(kept - table.width) % 8];
            if (begin >= to)
                continue;
            auto it = std::lower_bound(table.starts.begin(), table.starts.end(), std::make_pair(start, size_t(0)));
            for (; it != table.starts.end() && it->first == start; ++it) {
                std::vector<size_t>& places = found[it->second];
                if ((places.empty() || places.back() < begin) && LooseEnd(text, begin, needles[it->second]) != kNone)
                    places.push_back(begin);
            }
        }
    }
    return found;
}

// The needles to look for: each original once (a word flagged in many places is looked for by its first
// suggestion, the others share its places).
static std::vector<std::string> FirstNeedles(const SuggestionPlaces& found)
{
    std::vector<std::string> first = found.needles;
    for (size_t k = 0; k < first.size(); ++k)
        if (k < found.sameAs.size() && found.sameAs[k] < k)
            first[k].clear();
    return first;
}

SuggestionPlaces FindSuggestionPlaces(const std::string& manuscript, const std::vector<Suggestion>& suggestions)
{
    // Every suggestion is looked for once, loosely: an exact match is among the loose ones, so both rules are
    // answered from the same list of places.
    SuggestionPlaces found;
    found.needles.resize(suggestions.size());
    for (size_t i = 0; i < suggestions.size(); ++i)
        if (suggestions[i].applicable)
            found.needles[i] = Needle(suggestions[i].original);
    std::unordered_map<std::string, size_t> first;
    for (size_t i = 0; i < found.needles.size(); ++i)
        found.sameAs.push_back(first.emplace(found.needles[i], i).first->second);
    found.places = FindAllLoose(manuscript, FirstNeedles(found), 0, manuscript.size());
    return found;
}

const std::vector<size_t>& PlacesOf(const SuggestionPlaces& found, size_t k)
{
    return found.places[k < found.sameAs.size() ? found.sameAs[k] : k];
}

void FollowSuggestionPlaces(SuggestionPlaces& found, const std::string& manuscript, size_t begin, size_t oldEnd,
                            size_t newEnd)
{
    // A match reads as many bytes that are not white space as its needle has. Those that begin further than the
    // longest needle before the change read none of it and stay; those after it move with the text; in between
    // the text is looked at again.
    size_t longest = 0;
    for (const std::string& needle : found.needles)
        longest = std::max(longest, needle.size());
    size_t from = std::min(begin, manuscript.size());
    for (size_t read = 0; from > 0 && read < longest;) {
        do
            --from;
        while (from > 0 && (static_cast<unsigned char>(manuscript[from]) & 0xC0) == 0x80);
        if (WhiteSpaceAt(manuscript, from) == 0)
            read += CharLength(manuscript[from]);
    }
    std::vector<std::vector<size_t>> again = FindAllLoose(manuscript, FirstNeedles(found), from, newEnd);
    for (size_t k = 0; k < found.places.size(); ++k) {
        std::vector<size_t>& places = found.places[k];
        if (k < found.sameAs.size() && found.sameAs[k] < k)
            continue; // shares the first one's places (PlacesOf)
        auto before = std::lower_bound(places.begin(), places.end(), from);
        auto after = std::lower_bound(places.begin(), places.end(), oldEnd);
        for (auto it = after; it != places.end(); ++it)
            *it = *it - oldEnd + newEnd;
        if (static_cast<size_t>(after - before) == again[k].size()) // as many as before: written over, nothing moves
            std::copy(again[k].begin(), again[k].end(), before);
        else
            places.insert(places.erase(before, after), again[k].begin(), again[k].end());
    }
}

std::vector<Located> LocateFoundSuggestions(const std::string& manuscript, const std::vector<Suggestion>& suggestions,
                                            const SuggestionPlaces& found)
{
    std::vector<Located> located(suggestions.size());
    size_t previous = 0;
    for (size_t i = 0; i < suggestions.size(); ++i) {
        const std::string& original = suggestions[i].original;
        if (!suggestions[i].applicable || original.empty())
            continue;
        const std::string& needle = found.needles[i];
        if (needle.empty()) { // nothing but white space: only an exact match will do
            size_t at = FindNear(manuscript, original, previous);
            if (at != kNone) {
                located[i] = {true, at, at + original.size()};
                previous = at;
            }
            continue;
        }
        const std::vector<size_t>& at = PlacesOf(found, i);
        size_t lead = 0; // the white space the original starts with
        for (size_t n; lead < original.size() && (n = WhiteSpaceAt(original, lead)) != 0;)
            lead += n;
        auto exactBegin = [&](size_t place) {
            return place >= lead && manuscript.compare(place - lead, original.size(), original) == 0 ? place - lead
                                                                                                     : kNone;
        };
        auto firstExact = [&](size_t from) {
            for (auto it = std::lower_bound(at.begin(), at.end(), from); it != at.end(); ++it)
                if (exactBegin(*it) != kNone && exactBegin(*it) >= from)
                    return exactBegin(*it);
            return kNone;
        };
        size_t begin = firstExact(previous);
        if (begin == kNone)
            begin = firstExact(0);
        if (begin != kNone) {
            located[i] = {true, begin, begin + original.size()};
            previous = begin;
            continue;
        }
        auto loose = std::lower_bound(at.begin(), at.end(), previous);
        if (loose == at.end())
            loose = at.begin();
        if (loose == at.end())
            continue;
        located[i] = {true, *loose, LooseEnd(manuscript, *loose, needle)};
        previous = *loose;
    }
    return located;
}

std::vector<Located> LocateSuggestions(const std::string& manuscript, const std::vector<Suggestion>& suggestions)
{
    return LocateFoundSuggestions(manuscript, suggestions, FindSuggestionPlaces(manuscript, suggestions));
}

std::vector<TextPosition> TextPositions(const std::string& text, const std::vector<size_t>& offsets)
{
    std::vector<size_t> order(offsets.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return offsets[a] < offsets[b]; });
    std::vector<TextPosition> positions(offsets.size());
    TextPosition here;
    size_t i = 0;
    for (size_t k : order) {
        size_t target = std::min(offsets[k], text.size());
        for (; i < target; ++i) {
            unsigned char c = text[i];
            if ((c & 0xC0) == 0x80)
                continue; // a continuation byte belongs to the character already counted
            here.codePoint++;
            if (c == '\n') {
                here.line++;
                here.column = 1;
            } else {
                here.column++;
            }
        }
        positions[k] = here;
    }
    return positions;
}
