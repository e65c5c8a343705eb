// A team dictionary's rules on a text: PCRE2 matches within lines, the expected form with JavaScript's $ patterns.
#include "text/lint/dictionary.h"
#include "text/lint/dictionary_rule.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

// The patterns are outside input: a backtracking one gives up instead of hanging.
static const uint32_t kMatchLimit = 1000000, kDepthLimit = 10000, kHeapLimitKiB = 64 * 1024;

DictionaryMatcher::DictionaryMatcher()
    : data(pcre2_match_data_create(100, nullptr)), context(pcre2_match_context_create(nullptr))
{
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    pcre2_set_heap_limit(context, kHeapLimitKiB);
}

DictionaryMatcher::~DictionaryMatcher()
{
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
}

static int Utf8Length(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

size_t ValidUtf8Prefix(const char* text, size_t size)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < size) {
        unsigned char c = s[i];
        int n = Utf8Length(c);
        if ((c >= 0x80 && c < 0xC2) || c > 0xF4 || i + n > size)
            return i;
        unsigned char c1 = n > 1 ? s[i + 1] : 0x80;
        bool overlong = (c == 0xE0 && c1 < 0xA0) || (c == 0xF0 && c1 < 0x90);
        if (overlong || (c == 0xED && c1 > 0x9F) || (c == 0xF4 && c1 > 0x8F)) // or a surrogate, or past U+10FFFF
            return i;
        for (int k = 1; k < n; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
        i += n;
    }
    return i;
}

// The code point at s[at] of valid UTF-8, case and width folded (Ａ, A and a are one); its length in `length`.
static uint64_t FoldedAt(const char* text, size_t at, int* length)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text) + at;
    *length = Utf8Length(s[0]);
    uint32_t c = *length == 1 ? s[0] : s[0] & (0x7F >> *length);
    for (int k = 1; k < *length; ++k)
        c = (c << 6) | (s[k] & 0x3F);
    if (c >= 0xFF01 && c <= 0xFF5E)
        c -= 0xFEE0;
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

uint64_t DictionaryLead(const std::string& text)
{
    int first, second;
    if (text.empty() || ValidUtf8Prefix(text.data(), text.size()) != text.size())
        return 0;
    uint64_t a = FoldedAt(text.data(), 0, &first);
    if (static_cast<size_t>(first) >= text.size())
        return 0;
    return a << 32 | FoldedAt(text.data(), first, &second);
}

// JavaScript's replacement patterns in `expected`: $$, $&, $1..$99, $<name>.
static std::string Expand(const std::string& expected, const pcre2_code* code, const char* s, const PCRE2_SIZE* ov,
                          uint32_t pairs)
{
    if (expected.find('$') == std::string::npos)
        return expected;
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    std::string out;
    auto group = [&](uint32_t g) {
        if (g < pairs && ov[2 * g] != PCRE2_UNSET)
            out.append(s + ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        char next = i + 1 < expected.size() ? expected[i + 1] : 0;
        size_t close = expected.find('>', i);
        if (expected[i] != '$' || !next) {
            out += expected[i];
        } else if (next == '$' || next == '&') {
            next == '$' ? void(out += '$') : group(0);
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(next))) {
            uint32_t g = next - '0', two = g * 10 + (i + 2 < expected.size() ? expected[i + 2] - '0' : 99);
            bool twoDigits = i + 2 < expected.size() && std::isdigit(static_cast<unsigned char>(expected[i + 2])) &&
                             two >= 1 && two <= groups; // $12 is group 12 only when there is one
            g = twoDigits ? two : g;
            if (g >= 1 && g <= groups) {
                group(g);
                i += twoDigits ? 2 : 1;
            } else {
                out += '$';
            }
        } else if (next == '<' && close != std::string::npos) {
            std::string name = expected.substr(i + 2, close - i - 2);
            int g = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
            if (g > 0) {
                group(static_cast<uint32_t>(g));
                i = close;
            } else {
                out += '$';
            }
        } else {
            out += '$';
        }
    }
    return out;
}

// pcre2_match from `at` that keeps the match within its line: a match that runs across a line break is tried again
// in that line alone. `lineEnd` is where the line of the match (or the text) ends.
static int MatchInLine(const pcre2_code* code, const char* s, size_t size, size_t at, uint32_t options,
                       DictionaryMatcher& m, size_t* lineEnd)
{
    auto subject = reinterpret_cast<PCRE2_SPTR>(s);
    options |= PCRE2_NO_UTF_CHECK;
    int rc = pcre2_match(code, subject, size, at, options, m.data, m.context);
    *lineEnd = size;
    if (rc < 0)
        return rc;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m.data);
    *lineEnd = std::min(std::string_view(s, size).find_first_of("\r\n", ov[0]), size);
    return ov[1] > *lineEnd ? pcre2_match(code, subject, *lineEnd, ov[0], options, m.data, m.context) : rc;
}

// The hit for the last match; one whose regexpMustEmpty group is not empty stays as it is.
static DictionaryHit TakeHit(const DictionaryRule& rule, const pcre2_code* code, const char* s, DictionaryMatcher& m)
{
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m.data);
    uint32_t pairs = pcre2_get_ovector_count(m.data), g = rule.mustEmpty;
    bool counts = !g || g >= pairs || ov[2 * g] == PCRE2_UNSET || ov[2 * g] == ov[2 * g + 1];
    return {ov[0], ov[1], counts ? Expand(rule.expected, code, s, ov, pairs) : std::string(s + ov[0], ov[1] - ov[0])};
}

bool DictionaryRuleHits(const DictionaryRule& rule, const char* s, size_t size, DictionaryMatcher& m,
                        std::vector<DictionaryHit>* hits)
{
    hits->clear();
    bool complete = true;
    std::vector<size_t> order; // the pattern of each hit
    for (size_t p = 0; p < rule.patterns.size(); ++p) {
        const pcre2_code* code = rule.patterns[p].get();
        for (size_t at = 0, lineEnd; at <= size;) {
            int rc = MatchInLine(code, s, size, at, 0, m, &lineEnd);
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m.data);
            if (rc == PCRE2_ERROR_NOMATCH && lineEnd < size) { // nothing in the rest of that line
                at = lineEnd + 1;
                continue;
            }
            if (rc < 0) {
                complete = complete && rc == PCRE2_ERROR_NOMATCH;
                break;
            }
            if (ov[1] <= ov[0]) { // empty (or turned around by \K): on to the next character
                at = std::max(at, static_cast<size_t>(ov[0])) + 1;
                while (at < size && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
                    ++at;
                continue;
            }
            hits->push_back(TakeHit(rule, code, s, m));
            order.push_back(p);
            at = ov[1];
        }
    }
    if (rule.patterns.size() > 1) { // as one alternation: leftmost, then the pattern written first
        std::vector<size_t> index(hits->size());
        for (size_t i = 0; i < index.size(); ++i)
            index[i] = i;
        std::sort(index.begin(), index.end(), [&](size_t a, size_t b) {
            return (*hits)[a].begin != (*hits)[b].begin ? (*hits)[a].begin < (*hits)[b].begin : order[a] < order[b];
        });
        std::vector<DictionaryHit> kept;
        for (size_t i : index)
            if (kept.empty() || (*hits)[i].begin >= kept.back().end)
                kept.push_back(std::move((*hits)[i]));
        *hits = std::move(kept);
    }
    return complete;
}

namespace {

struct RuleHit
{
    size_t rule;
    DictionaryHit hit;
};

// Rules whose every pattern starts with known characters, by those characters: each is tried (anchored) only where
// they stand, so a whole check reads the text once for all of them instead of once per rule.
struct LeadIndex
{
    std::unordered_map<uint64_t, std::vector<std::pair<size_t, size_t>>> candidates; // rule, pattern
    std::vector<uint64_t> seen = std::vector<uint64_t>(1024);                         // a bit per hashed lead
    std::vector<size_t> searched;                                                     // the other rules

    explicit LeadIndex(const Dictionary& dictionary)
    {
        for (size_t r = 0; r < dictionary.rules.size(); ++r) {
            const std::vector<uint64_t>& leads = dictionary.rules[r]->leads;
            if (std::count(leads.begin(), leads.end(), 0u) > 0) {
                searched.push_back(r);
                continue;
            }
            for (size_t p = 0; p < leads.size(); ++p) {
                candidates[leads[p]].push_back({r, p});
                seen[Bit(leads[p]) >> 6] |= uint64_t(1) << (Bit(leads[p]) & 63);
            }
        }
    }
    static size_t Bit(uint64_t lead) { return (lead * 0x9E3779B97F4A7C15u) >> 48; }
    bool MaybeHas(uint64_t lead) const { return seen[Bit(lead) >> 6] >> (Bit(lead) & 63) & 1; }
};

void IndexedHits(const Dictionary& dictionary, const LeadIndex& index, const char* s, size_t size,
                 DictionaryMatcher& m, std::vector<RuleHit>* out)
{
    std::vector<size_t> free(dictionary.rules.size(), 0); // where each rule may match next
    int first = 0, second = 0;
    for (size_t at = 0; at < size; at += first) {
        uint64_t a = FoldedAt(s, at, &first);
        if (at + first >= size)
            break;
        uint64_t lead = a << 32 | FoldedAt(s, at + first, &second);
        if (!index.MaybeHas(lead))
            continue;
        auto found = index.candidates.find(lead);
        if (found == index.candidates.end())
            continue;
        for (auto [r, p] : found->second) {
            if (at < free[r])
                continue; // within this rule's last match, or an earlier pattern of it matched here
            const DictionaryRule& rule = *dictionary.rules[r];
            size_t lineEnd;
            int rc = MatchInLine(rule.patterns[p].get(), s, size, at, PCRE2_ANCHORED, m, &lineEnd);
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m.data);
            if (rc < 0 || ov[1] <= ov[0])
                continue;
            out->push_back({r, TakeHit(rule, rule.patterns[p].get(), s, m)});
            free[r] = ov[1];
        }
    }
}

} // namespace

std::vector<LintFinding> CheckDictionary(const Dictionary& dictionary, std::string_view text)
{
    std::vector<LintFinding> found;
    if (dictionary.rules.empty())
        return found;
    LeadIndex index(dictionary);
    DictionaryMatcher m;
    std::vector<RuleHit> hits;
    std::vector<DictionaryHit> ruleHits;
    for (size_t run = 0; run < text.size(); ++run) { // each stretch of valid UTF-8, a stray byte between them
        size_t size = ValidUtf8Prefix(text.data() + run, text.size() - run);
        hits.clear();
        IndexedHits(dictionary, index, text.data() + run, size, m, &hits);
        for (size_t r : index.searched) {
            DictionaryRuleHits(*dictionary.rules[r], text.data() + run, size, m, &ruleHits);
            for (DictionaryHit& h : ruleHits)
                hits.push_back({r, std::move(h)});
        }
        // Of overlapping hits the one that starts first stays, then the earlier rule's.
        std::sort(hits.begin(), hits.end(), [](const RuleHit& a, const RuleHit& b) {
            return a.hit.begin != b.hit.begin ? a.hit.begin < b.hit.begin : a.rule < b.rule;
        });
        size_t end = 0;
        for (RuleHit& h : hits) {
            if (h.hit.begin < end)
                continue;
            end = h.hit.end;
            if (text.compare(run + h.hit.begin, h.hit.end - h.hit.begin, h.hit.replacement) == 0)
                continue; // already the expected form
            LintFinding f;
            f.rule = "dict";
            f.begin = run + h.hit.begin;
            f.end = run + h.hit.end;
            f.message = dictionary.rules[h.rule]->message;
            f.hasFix = true;
            f.fix = std::move(h.hit.replacement);
            found.push_back(std::move(f));
        }
        run += size;
    }
    FilterDisabledFindings(text, &found);
    return found;
}

std::vector<LintFinding> CheckDictionaryParagraph(const Dictionary& dictionary, std::string_view text, size_t begin,
                                                  size_t end)
{
    std::vector<LintFinding> found;
    if (dictionary.rules.empty())
        return found;
    std::string_view part = text.substr(begin, end - begin);
    found = CheckDictionary(dictionary, part);
    for (LintFinding& f : found) {
        f.begin += begin;
        f.end += begin;
    }
    // The directive before the paragraph is outside `part`; those after it cannot turn its findings off.
    FilterDisabledFindings(text.substr(0, std::min(text.size(), end + 1)), &found);
    return found;
}
