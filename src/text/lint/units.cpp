// Reading a line: Markdown blanked out where it is not prose (MD4C), then cut into sentences. A sentence ends at
// 。．！？, at an ASCII . ! ? before a space or the line end, never inside a pair of brackets or quotes.
#include "text/lint/internal.h"

#include <md4c.h>

#include <algorithm>
#include <cctype>
#include <cstring>

// Up to three leading spaces still leave a fence. With four, the scan stops on a space and both
// tests fail.
bool IsFenceLine(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && i < 3 && line[i] == ' ')
        i++;
    return StartsWith(line.substr(i), "```") || StartsWith(line.substr(i), "~~~");
}

// Where a line's text begins after a block marker, and what kind of unit it is.
static size_t ContentStart(std::string_view line, UnitKind* kind)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        i++;
    std::string_view s = line.substr(i);
    size_t hashes = 0;
    while (hashes < s.size() && s[hashes] == '#')
        hashes++;
    *kind = U_Heading;
    // Seven hashes or "#tag" fall through to the tests below, which set kind afresh. For "## T"
    // the result is 2; TrimmedUnit drops the space that is left.
    if (hashes >= 1 && hashes <= 6 && (hashes == s.size() || s[hashes] == ' '))
        return i + hashes;
    *kind = U_List;
    if (s.size() >= 2 && (s[0] == '-' || s[0] == '*' || s[0] == '+') && s[1] == ' ')
        return i + 2;
    // "12. x" has two digits, so its text begins at 2 + 2 = 4. A bare "12." is no marker, because
    // a space must follow.
    size_t digits = 0;
    while (digits < s.size() && digits < 9 && s[digits] >= '0' && s[digits] <= '9')
        digits++;
    if (digits > 0 && digits + 1 < s.size() && (s[digits] == '.' || s[digits] == ')') && s[digits + 1] == ' ')
        return i + digits + 2;
    if (StartsWith(s, "[^")) // a footnote's text: not a paragraph of the body
        return *kind = U_Quote, i;
    *kind = s.empty() ? U_Body : s[0] == '>' ? U_Quote : s[0] == '|' ? U_Table : U_Body;
    // Body text gives 0 even when indented, and TrimmedUnit strips the indent. ContinuesParagraph
    // relies on this 0.
    return *kind == U_Body ? 0 : i + 1;
}

// --- Markdown ---

// Headings, lists, fenced code and code spans make a text Markdown. The callbacks note what they saw and ask MD4C
// to stop (a request some versions finish the current block before honouring).
static int FoundMarkdownBlock(MD_BLOCKTYPE type, void* detail, void* found)
{
    // fence_char is zero for an indented block, so deep indents alone do not make a text Markdown.
    // detail may be cast only once type says it is a code block.
    bool code = type == MD_BLOCK_CODE && static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->fence_char;
    if (type == MD_BLOCK_H || type == MD_BLOCK_UL || type == MD_BLOCK_OL || code)
        *static_cast<bool*>(found) = true;
    // Answers from found, not from this block alone, so callbacks that still arrive after a hit
    // repeat the request to stop.
    return *static_cast<bool*>(found) ? 1 : 0;
}

static int FoundMarkdownSpan(MD_SPANTYPE type, void*, void* found)
{
    if (type == MD_SPAN_CODE)
        *static_cast<bool*>(found) = true;
    return *static_cast<bool*>(found) ? 1 : 0;
}

// MD4C calls its callbacks without testing for null, so the idle ones need a function too.
static int Nothing(MD_BLOCKTYPE, void*, void*) { return 0; }
static int NoSpan(MD_SPANTYPE, void*, void*) { return 0; }
static int NoText(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; }

bool LooksLikeMarkdown(std::string_view text)
{
    MD_PARSER parser = {0, MD_FLAG_STRIKETHROUGH, FoundMarkdownBlock, Nothing, FoundMarkdownSpan, NoSpan, NoText,
                        nullptr, nullptr};
    bool found = false;
    // The return value is ignored: a stop asked for by a callback makes it nonzero as well, so
    // found alone holds the answer.
    md_parse(text.data(), MD_SIZE(text.size()), &parser, &found);
    return found;
}

struct Marking
{
    // Must be the very view given to md_parse, since MarkProse turns pointers into offsets by
    // subtracting its start.
    std::string_view line;
    std::vector<bool>* markup;
};

// Only normal text that MD4C points at in our own buffer is prose.
static int MarkProse(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* user)
{
    Marking* m = static_cast<Marking*>(user);
    if (type != MD_TEXT_NORMAL || text < m->line.data() || text + size > m->line.data() + m->line.size())
        return 0;
    size_t at = size_t(text - m->line.data());
    std::fill(m->markup->begin() + at, m->markup->begin() + at + size, false);
    return 0;
}

// Bare URLs are not prose either: they count toward no sentence and no rule reads them.
static void MarkUrls(std::string_view line, std::vector<bool>* markup)
{
    for (const char* scheme : {"https://", "http://"})
        for (size_t at = line.find(scheme); at != std::string_view::npos; at = line.find(scheme, at + 1)) {
            size_t e = at;
            // Stops at the first non-ASCII byte too, so Japanese text typed straight after a URL
            // stays prose.
            while (e < line.size() && static_cast<unsigned char>(line[e]) > ' ' &&
                   static_cast<unsigned char>(line[e]) < 0x80 && line[e] != ')' && line[e] != '>')
                e++;
            std::fill(markup->begin() + at, markup->begin() + e, true);
        }
}

static void SplitSentences(Prose* p);

bool ContinuesParagraph(std::string_view text, const Line& line)
{
    size_t b = text.find('\n', line.end);
    if (b == std::string_view::npos)
        return false;
    size_t e = text.find('\n', ++b);
    std::string_view next = text.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
    while (!next.empty() && (next.back() == '\r' || next.back() == ' '))
        next.remove_suffix(1);
    UnitKind kind;
    // Both tests are needed: a footnote at the start of a line also gives 0, but its kind is
    // U_Quote.
    return !next.empty() && !IsFenceLine(next) && ContentStart(next, &kind) == 0 && kind == U_Body;
}

// Fills p for one line. p->text keeps the line's length byte for byte, so an offset in it plus
// p->base is a position in the whole text; a code span of one kana, 5 bytes with its backticks,
// becomes 5 spaces. Marking must come before blanking, and blanking before the split, which reads
// the blanked copy.
void ReadProse(std::string_view text, const Line& line, bool markdown, Prose* p)
{
    std::string_view raw = text.substr(line.begin, line.end - line.begin);
    p->base = line.begin;
    p->text.assign(raw);
    p->markup.assign(raw.size(), false);
    p->content = line.begin + ContentStart(raw, &p->kind);
    // Without one of these characters the parse is skipped and the line stays prose. A leading #
    // needs no parse, as ContentStart has stepped over it.
    if (markdown && raw.find_first_of("`[]<>*_\\&~!") != std::string_view::npos) {
        // Everything starts as markup and MarkProse clears the prose, so syntax that MD4C does not
        // report stays marked.
        std::fill(p->markup.begin(), p->markup.end(), true);
        Marking m{raw, &p->markup};
        // The line is parsed out of its context; without the second flag, one indented by four
        // spaces would come back as code.
        MD_PARSER parser = {0, MD_FLAG_STRIKETHROUGH | MD_FLAG_NOINDENTEDCODEBLOCKS, Nothing, Nothing, NoSpan,
                            NoSpan, MarkProse, nullptr, nullptr};
        md_parse(raw.data(), MD_SIZE(raw.size()), &parser, &m);
    }
    // Runs after the parse, or MarkProse could clear these marks again.
    MarkUrls(raw, &p->markup);
    for (size_t i = 0; i < raw.size(); i++)
        if (p->markup[i])
            p->text[i] = ' ';
    // TrimmedUnit only appends, so units of an earlier line must go first.
    p->units.clear();
    SplitSentences(p);
}

// --- brackets ---

struct Pair
{
    uint32_t open, close;
    int family; // round, square and curly brackets of either width belong together
};

// The straight " is the one character that both opens and closes, so both lookups find it and
// ScanBrackets decides by what is open.
static const Pair kPairs[] = {
    {u'「', u'」', 1}, {u'『', u'』', 2}, {u'（', u'）', 3}, {'(', ')', 3}, {u'【', u'】', 4}, {u'〔', u'〕', 5},
    {u'［', u'］', 6}, {'[', ']', 6}, {u'｛', u'｝', 7}, {'{', '}', 7}, {u'〈', u'〉', 8}, {u'《', u'》', 9},
    {u'“', u'”', 10}, {u'«', u'»', 11}, {u'‹', u'›', 12}, {u'〚', u'〛', 13}, {'"', '"', 14},
};

static const Pair* PairOf(uint32_t c, bool closer)
{
    for (const Pair& p : kPairs)
        if ((closer ? p.close : p.open) == c)
            return &p;
    return nullptr;
}

bool IsCloser(uint32_t c)
{
    return PairOf(c, true) != nullptr;
}

bool IsTerminator(uint32_t c)
{
    return c == u'。' || c == u'．' || c == u'！' || c == u'？';
}

// Emoticons such as :-) and ;) are not brackets; "Subject:)" is a closing bracket after a colon, and so is the
// one of "(:)" (a colon in brackets).
static bool IsEmoticon(std::string_view s, size_t at)
{
    size_t k = at;
    if (k > 0 && s[k - 1] == '-')
        k--;
    if (k == 0 || (s[k - 1] != ':' && s[k - 1] != ';'))
        return false;
    if (k >= 2 && s[k - 2] == '(' && k == at)
        return false;
    return k < 2 || !std::isalnum(static_cast<unsigned char>(s[k - 2]));
}

// A key name is no bracket: Ctrl-], C-[, Alt+[, ^] .
static bool IsKeyName(std::string_view s, size_t at)
{
    if (at == 0)
        return false;
    if (s[at - 1] == '^')
        return !(at >= 2 && s[at - 2] == '('); // ^] is a key; (^) a caret in brackets
    if ((s[at - 1] != '-' && s[at - 1] != '+') || at < 2)
        return false;
    size_t b = at - 1;
    while (b > 0 && std::isalpha(static_cast<unsigned char>(s[b - 1])))
        b--;
    std::string_view name = s.substr(b, at - 1 - b);
    for (const char* key : {"Ctrl", "CTRL", "ctrl", "Control", "C", "M", "Alt", "ALT", "Meta", "Shift", "Cmd", "Super", "Win", "S"})
        if (name == key)
            return true;
    return false;
}

std::vector<Bracket> ScanBrackets(std::string_view prose, size_t base, size_t b, size_t e)
{
    std::vector<Bracket> all;
    std::vector<size_t> open; // indices into all
    for (size_t i = b - base; i < e - base;) {
        size_t at = i;
        uint32_t ch = Next(prose, &i);
        if (ch < 0x80 && !std::strchr("()[]{}\"", int(ch)))
            continue;
        const Pair* opener = PairOf(ch, false);
        const Pair* closer = PairOf(ch, true);
        if (!opener && !closer)
            continue;
        // (IP アドレス:) closes its bracket; a :) with no ( open is a smile.
        bool parenOpen = !open.empty() && all[open.back()].ch == '(';
        if ((ch == '(' || (ch == ')' && !parenOpen)) && IsEmoticon(prose, at))
            continue;
        if (ch < 0x80 && IsKeyName(prose, at))
            continue;
        // A guillemet standing alone between spaces is an arrow (a breadcrumb's 「文書 » 索引」), not a quotation.
        bool spaceBefore = at == 0 || prose[at - 1] == ' ';
        bool spaceAfter = i >= prose.size() || prose[i] == ' ';
        if (spaceBefore && spaceAfter && (ch == u'«' || ch == u'»' || ch == u'‹' || ch == u'›'))
            continue;
        Bracket br{base + at, base + i, ch, false, 0, false};
        // A " closes the open " even across ASCII brackets quoted inside it ("[" is a command's name).
        while (ch == '"' && !open.empty() && all[open.back()].ch < 0x80 && all[open.back()].ch != '"' &&
               std::find_if(open.begin(), open.end(), [&](size_t k) { return all[k].ch == '"'; }) != open.end()) {
            all.erase(all.begin() + long(open.back()));
            open.pop_back();
        }
        if (opener && !(ch == '"' && !open.empty() && all[open.back()].ch == '"')) {
            br.opener = true;
            open.push_back(all.size());
            all.push_back(br);
            continue;
        }
        if (!open.empty() && PairOf(all[open.back()].ch, false)->close == ch) {
            all[open.back()].paired = br.paired = true;
            open.pop_back();
        } else if (!open.empty() && PairOf(all[open.back()].ch, false)->family == closer->family) {
            br.expected = PairOf(all[open.back()].ch, false)->close; // （…) : one fault, reported once
            all[open.back()].paired = true;
            open.pop_back();
        } else if (ch == ')' && open.empty() && at > 0 && prose[at - 1] >= '0' && prose[at - 1] <= '9') {
            continue; // "1)" numbering
        }
        all.push_back(br);
    }
    for (size_t k : open)
        all[k].expected = PairOf(all[k].ch, false)->close;
    return all;
}

// --- sentences ---

static void TrimmedUnit(Prose* p, size_t b, size_t e, bool terminated)
{
    // Works on the blanked text, so markup at either end is trimmed like spaces: in Markdown, a
    // line "`foo` を使う。" gives a unit that begins at offset 6. A stretch of nothing but spaces
    // gives no unit.
    std::string_view s = p->text;
    b -= p->base;
    e -= p->base;
    while (b < e) {
        size_t i = b;
        if (!IsSpace(Next(s, &i)))
            break;
        b = i;
    }
    while (e > b) {
        size_t last;
        if (!IsSpace(Last(s.substr(b, e - b), &last)))
            break;
        e = b + last;
    }
    if (b < e)
        p->units.push_back({p->base + b, p->base + e, p->kind, terminated});
}

static bool EndsAscii(std::string_view s, size_t i)
{
    return i >= s.size() || s[i] == ' ' || s[i] == '\t';
}

static void SplitSentences(Prose* p)
{
    std::string_view s = p->text;
    size_t end = p->base + s.size();
    p->brackets = ScanBrackets(s, p->base, p->content, end);
    const std::vector<Bracket>& brackets = p->brackets;
    size_t next = 0, start = p->content;
    int depth = 0;
    for (size_t i = p->content - p->base; i < s.size();) {
        size_t at = i;
        uint32_t c = Next(s, &i);
        if (next < brackets.size() && brackets[next].begin == p->base + at) {
            const Bracket& br = brackets[next++];
            if (br.paired && br.opener)
                depth++;
            else if (!br.opener && (br.paired || br.expected)) // a mismatched closer ends what its opener began
                depth = std::max(0, depth - 1);
            continue;
        }
        bool ends = IsTerminator(c) || ((c == '!' || c == '?' || c == '.') && EndsAscii(s, i) && at > 0 &&
                                        s[at - 1] != ' ');
        if (depth > 0 || !ends)
            continue;
        while (i < s.size()) {
            size_t k = i;
            uint32_t d = Next(s, &k);
            if (!IsTerminator(d) && d != '!' && d != '?')
                break;
            i = k;
        }
        TrimmedUnit(p, start, p->base + i, true);
        start = p->base + i;
    }
    TrimmedUnit(p, start, end, false);
}
