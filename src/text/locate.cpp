#include "locate.h"

#include <algorithm>
#include <functional>
#include <numeric>

static const size_t kNone = std::string::npos;

// The first occurrence of `needle` in text[from, to), or kNone.
static size_t Find(const std::string& text, const std::string& needle, size_t from, size_t to)
{
    if (needle.empty() || from > to || to - from < needle.size())
        return kNone;
    std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    auto begin = text.begin() + from, end = text.begin() + to;
    auto it = std::search(begin, end, searcher);
    return it == end ? kNone : static_cast<size_t>(it - text.begin());
}

// The first occurrence at or after `from`, else the first before it.
static size_t FindNear(const std::string& text, const std::string& needle, size_t from)
{
    size_t at = Find(text, needle, from, text.size());
    if (at == kNone)
        at = Find(text, needle, 0, std::min(text.size(), from + needle.size() - 1));
    return at;
}

// The length of the white space at text[i]: ASCII white space and the ideographic space U+3000.
static size_t SpaceAt(const std::string& text, size_t i)
{
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
        return 1;
    if (c == '\xE3' && text.compare(i, 3, "\xE3\x80\x80") == 0)
        return 3;
    return 0;
}

// A text with its white space taken out, and where each run of it was, to map offsets back.
struct Squeezed {
    struct Run {
        size_t begin, end; // in the original
        size_t at;         // in the squeezed text
    };
    std::string text;
    std::vector<Run> runs;
};

static Squeezed Squeeze(const std::string& text)
{
    Squeezed s;
    s.text.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n = SpaceAt(text, i);
        if (n == 0) {
            s.text += text[i++];
            continue;
        }
        if (!s.runs.empty() && s.runs.back().end == i)
            s.runs.back().end += n;
        else
            s.runs.push_back({i, i + n, s.text.size()});
        i += n;
    }
    return s;
}

static std::string SqueezeText(const std::string& text)
{
    return Squeeze(text).text;
}

// Squeezed offset -> original offset of the same kept byte.
static size_t ToOriginal(const Squeezed& s, size_t at)
{
    auto run = std::upper_bound(s.runs.begin(), s.runs.end(), at,
                                [](size_t value, const Squeezed::Run& r) { return value < r.at; });
    if (run == s.runs.begin())
        return at;
    --run;
    return at + (run->end - run->at);
}

// Original offset -> squeezed offset of the first kept byte at or after it.
static size_t ToSqueezed(const Squeezed& s, size_t offset)
{
    auto run = std::upper_bound(s.runs.begin(), s.runs.end(), offset,
                                [](size_t value, const Squeezed::Run& r) { return value < r.begin; });
    if (run == s.runs.begin())
        return offset;
    --run;
    return offset < run->end ? run->at : offset - (run->end - run->at);
}

std::vector<Located> LocateSuggestions(const std::string& manuscript, const std::vector<Suggestion>& suggestions)
{
    std::vector<Located> located(suggestions.size());
    Squeezed squeezed; // made only when some suggestion is not found as it stands
    bool haveSqueezed = false;
    size_t previous = 0;
    for (size_t i = 0; i < suggestions.size(); ++i) {
        const Suggestion& suggestion = suggestions[i];
        if (!suggestion.applicable || suggestion.original.empty())
            continue;
        size_t at = FindNear(manuscript, suggestion.original, previous);
        if (at != kNone) {
            located[i] = {true, at, at + suggestion.original.size()};
            previous = at;
            continue;
        }
        std::string needle = SqueezeText(suggestion.original);
        if (needle.empty())
            continue;
        if (!haveSqueezed) {
            squeezed = Squeeze(manuscript);
            haveSqueezed = true;
        }
        at = FindNear(squeezed.text, needle, ToSqueezed(squeezed, previous));
        if (at == kNone)
            continue;
        located[i] = {true, ToOriginal(squeezed, at), ToOriginal(squeezed, at + needle.size() - 1) + 1};
        previous = located[i].begin;
    }
    return located;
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

std::string ApplySuggestions(const std::string& manuscript, const std::vector<Suggestion>& suggestions,
                             const std::vector<Located>& located, std::vector<size_t>* applied)
{
    std::vector<size_t> order;
    for (size_t i = 0; i < suggestions.size() && i < located.size(); ++i)
        if (located[i].found && suggestions[i].applicable && located[i].begin < located[i].end &&
            located[i].end <= manuscript.size())
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return located[a].begin < located[b].begin; });
    std::string out;
    out.reserve(manuscript.size());
    std::vector<size_t> done;
    size_t copied = 0;
    for (size_t i : order) {
        if (located[i].begin < copied)
            continue; // overlaps one already applied
        out.append(manuscript, copied, located[i].begin - copied);
        out += suggestions[i].replacement;
        copied = located[i].end;
        done.push_back(i);
    }
    out.append(manuscript, copied, kNone);
    if (applied) {
        std::sort(done.begin(), done.end());
        *applied = done;
    }
    return out;
}
