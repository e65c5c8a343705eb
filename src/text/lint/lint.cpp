// The local checks: a manuscript is read line by line (a line is a paragraph), each line cut into units (sentences,
// or a heading, list item, quote or table row), and every rule family runs on the units. Fenced code is left alone
// except for invisible characters.
#include "text/lint/internal.h"

#include <algorithm>

bool Checker::Markup(size_t b, size_t e) const
{
    if (!line)
        return false; // words (all that is reported after the lines) never cover markup
    for (size_t i = b; i < e; i++)
        if (line->markup[i - line->base])
            return true;
    return false;
}

void Checker::Add(int rule, size_t b, size_t e, std::string message)
{
    out->push_back({LintRules()[rule].id, b, e, std::move(message), false, {}});
}

void Checker::AddFix(int rule, size_t b, size_t e, std::string message, std::string fix)
{
    bool safe = !HasControl(fix) && !Markup(b, e);
    out->push_back({LintRules()[rule].id, b, e, std::move(message), safe, safe ? std::move(fix) : std::string()});
}

bool Checker::ReadsTheSame(size_t b, size_t e, std::string_view fix) const
{
    if (!LintWordsReady())
        return true;
    size_t from = b, to = e;
    for (int n = 0; n < 10 && from > 0 && text[from - 1] != '\n'; n++)
        Last(text.substr(0, from), &from);
    for (int n = 0; n < 10 && to < text.size() && text[to] != '\n' && text[to] != '\r'; n++)
        Next(text, &to);
    std::string before(text.substr(from, to - from));
    std::string after = std::string(text.substr(from, b - from)) + std::string(fix) + std::string(text.substr(e, to - e));
    size_t spanB = b - from, oldEnd = e - from, newEnd = spanB + fix.size();
    // The words wholly outside the span, with their place counted from the nearer end of it.
    auto outside = [&](const std::string& t, size_t end) {
        std::vector<std::string> kept;
        for (const LintWord& w : SplitLintWords(t))
            if (w.end <= spanB || w.begin >= end)
                kept.push_back((w.end <= spanB ? "<" + std::to_string(spanB - w.begin) : ">" + std::to_string(w.begin - end)) +
                               t.substr(w.begin, w.end - w.begin) + "/" + w.pos + "," + w.pos1 + "," + w.conjForm);
        return kept;
    };
    return outside(before, oldEnd) == outside(after, newEnd);
}

bool Checker::WordStart(size_t at) const
{
    if (words.empty())
        return true;
    auto it = std::lower_bound(words.begin(), words.end(), at,
                               [](const LintWord& w, size_t p) { return w.begin < p; });
    return it != words.end() && it->begin == at;
}

// MeCab's cost grows fast with the length of what it is given: a unit of thousands of characters (a long quoted
// monologue, pasted data) is split in pieces at its inner sentence ends, or at a comma or space near the limit.
const size_t kPiece = 2048;

void SplitUnit(Checker& c, const Unit& u)
{
    c.words.clear();
    if (!LintWordsReady())
        return;
    std::string_view s = c.P(u);
    for (size_t b = 0; b < s.size();) {
        size_t e = s.size();
        if (e - b > kPiece) {
            e = std::string_view::npos;
            for (const char* cut : {"。", "！", "？", "、", "　", " "}) {
                size_t at = s.rfind(cut, b + kPiece);
                if (at != std::string_view::npos && at > b) {
                    e = at + std::string_view(cut).size();
                    break;
                }
            }
            if (e == std::string_view::npos) { // no place to cut: at a code point near the limit
                e = b + kPiece;
                while (e > b && (static_cast<unsigned char>(s[e]) & 0xC0) == 0x80)
                    e--;
            }
        }
        std::string_view piece = s.substr(b, e - b);
        if (!c.memo) {
            for (LintWord& w : SplitLintWords(piece)) {
                w.begin += u.begin + b;
                w.end += u.begin + b;
                c.words.push_back(std::move(w));
            }
            b = e;
            continue;
        }
        LintWordMemo& memo = *c.memo;
        auto same = [&](const LintWordMemo::Piece& p) { return p.text == piece; };
        auto found = std::find_if(memo.fresh.begin(), memo.fresh.end(), same);
        if (found == memo.fresh.end()) {
            auto kept = std::find_if(memo.kept.begin(), memo.kept.end(), same);
            if (kept != memo.kept.end()) {
                memo.fresh.push_back(std::move(*kept));
                memo.kept.erase(kept);
            } else {
                memo.fresh.push_back({std::string(piece), SplitLintWords(piece)});
            }
            found = memo.fresh.end() - 1;
        }
        for (const LintWord& w : found->words) {
            c.words.push_back(w);
            c.words.back().begin += u.begin + b;
            c.words.back().end += u.begin + b;
        }
        b = e;
    }
}

static bool WordsWanted(const LintSettings& s)
{
    if (!LintWordsReady())
        return false;
    for (int rule : {R_MaxTen, R_RaNuki, R_INuki, R_DoubledJoshi, R_DoubledGa, R_DoubledConjunction, R_RepeatedWord,
                     R_Redundant, R_HyoukiYure, R_Misuse, R_Homophone})
        if (s.on[rule])
            return true;
    return false;
}

static void CheckLine(Checker& c, const Line& line, Prose* prose, bool words)
{
    CheckCharacters(c, line);
    if (line.fence)
        return;
    ReadProse(c.text, line, c.tally.markdown, prose);
    if (prose->units.empty())
        return;
    prose->continued = c.tally.markdown && ContinuesParagraph(c.text, line);
    c.line = prose;
    CheckRuns(c);
    CheckLookalikes(c);
    CheckBrackets(c);
    CheckSpacing(c);
    CheckPeriod(c);
    std::string conjunction;
    for (const Unit& u : prose->units) {
        if (words && UnitNeedsWords(c, u))
            SplitUnit(c, u);
        else
            c.words.clear();
        CheckSentenceLength(c, u);
        CheckStyle(c, u);
        CheckPhrases(c, u);
        CheckStrayAlphabet(c, u);
        CheckMaxTen(c, u);
        CheckWordRules(c, u, &conjunction);
        CheckSpellings(c, u);
    }
    c.line = nullptr;
}

static void SortFindings(std::vector<LintFinding>* findings)
{
    std::stable_sort(findings->begin(), findings->end(), [](const LintFinding& a, const LintFinding& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
}

// Style, period and katakana counts; spelling pairs too when `spellings` (they need MeCab, which the whole check
// runs anyway and counts them on the way).
static LintTally Tally(std::string_view text, bool markdownFile, bool spellings, std::vector<bool>* inPlay = nullptr)
{
    LintTally t;
    t.spellings.assign(SpellingSlots(), 0);
    t.markdown = markdownFile || LooksLikeMarkdown(text);
    LintSettings settings = DefaultLintSettings();
    std::vector<LintFinding> none;
    Checker c{text, settings, t, &none};
    c.spellingsInPlay = SpellingsInPlay(text, nullptr);
    if (inPlay)
        *inPlay = c.spellingsInPlay;
    Prose prose;
    ForEachLine(text, [&](const Line& line) {
        if (line.fence)
            return;
        ReadProse(text, line, t.markdown, &prose);
        c.line = &prose;
        for (const Unit& u : prose.units) {
            TallyStyle(c, u, &t);
            CountKatakana(c, u, &t);
            if (spellings)
                TallySpellings(c, u, &t);
        }
    });
    return t;
}

bool IsMarkdownFileName(std::string_view path)
{
    for (std::string_view e : {".md", ".markdown"}) {
        if (path.size() < e.size())
            continue;
        std::string_view tail = path.substr(path.size() - e.size());
        if (std::equal(tail.begin(), tail.end(), e.begin(),
                       [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; }))
            return true;
    }
    return false;
}

LintTally LintTallyOf(std::string_view text, bool markdownFile)
{
    return Tally(text, markdownFile, true);
}

std::vector<LintFinding> LintText(std::string_view text, const LintSettings& settings, LintTally* tallyOut)
{
    std::vector<bool> inPlay;
    LintTally tally = Tally(text, settings.markdown, false, &inPlay);
    std::vector<LintFinding> findings;
    std::vector<SpellingHit> hits;
    Checker c{text, settings, tally, &findings};
    c.hits = &hits;
    c.spellingsInPlay = std::move(inPlay);
    Prose prose;
    bool words = WordsWanted(settings);
    ForEachLine(text, [&](const Line& line) { CheckLine(c, line, &prose, words); });
    for (const SpellingHit& h : hits)
        tally.spellings[h.group * 2 + h.side]++;
    c.line = nullptr;
    for (const SpellingHit& h : hits)
        ReportSpelling(c, h);
    SortFindings(&findings);
    FilterDisabledFindings(text, &findings);
    if (tallyOut)
        *tallyOut = std::move(tally);
    return findings;
}

void LintParagraphRange(std::string_view text, size_t at, size_t* begin, size_t* end)
{
    at = std::min(at, text.size());
    size_t b = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    *begin = b == std::string_view::npos ? 0 : b + 1;
    size_t e = text.find('\n', at);
    *end = e == std::string_view::npos ? text.size() : e;
}

bool MayHoldLintMarks(std::string_view text)
{
    for (char c : {'`', '~', '<'})
        if (text.find(c) != std::string_view::npos)
            return true;
    return false;
}

// Inside a code block when an odd number of fence lines come before `lineBegin`. Only the lines where "```" or "~~~"
// stand are looked at, so a paragraph deep in a long text costs a search rather than a walk over every line before.
static bool InsideFence(std::string_view text, size_t lineBegin)
{
    std::string_view before = text.substr(0, lineBegin);
    bool inside = false;
    size_t counted = std::string_view::npos; // the last fence line's start
    size_t backticks = before.find("```"), tildes = before.find("~~~");
    while (backticks != std::string_view::npos || tildes != std::string_view::npos) {
        size_t at = std::min(backticks, tildes);
        size_t start = at == 0 ? std::string_view::npos : before.rfind('\n', at - 1);
        start = start == std::string_view::npos ? 0 : start + 1;
        size_t end = std::min(before.find('\n', at), before.size());
        if (start != counted && IsFenceLine(before.substr(start, end - start))) {
            inside = !inside;
            counted = start;
        }
        if (at == backticks)
            backticks = before.find("```", at + 1);
        else
            tildes = before.find("~~~", at + 1);
    }
    return inside;
}

std::vector<LintFinding> LintParagraph(std::string_view text, size_t at, const LintSettings& settings,
                                       const LintTally& tally, LintWordMemo* memo)
{
    Line line{0, 0, false};
    LintParagraphRange(text, at, &line.begin, &line.end);
    if (line.end > line.begin && text[line.end - 1] == '\r')
        line.end--;
    const size_t paragraphEnd = line.end < text.size() && text[line.end] == '\r' ? line.end + 1 : line.end;
    line.fence = IsFenceLine(text.substr(line.begin, line.end - line.begin)) ||
                 (tally.mayHoldMarks && InsideFence(text, line.begin));
    std::vector<LintFinding> findings;
    // A default tally (before the first whole check) is sized here; a real one is used as it is, never copied.
    LintTally sized;
    bool usable = tally.spellings.size() == SpellingSlots() && (tally.markdown || !settings.markdown);
    if (!usable) {
        sized = tally;
        sized.spellings.resize(SpellingSlots(), 0);
        sized.markdown = tally.markdown || settings.markdown;
    }
    Checker c{text, settings, usable ? tally : sized, &findings};
    c.spellingsInPlay = SpellingsInPlay(text, &c.tally);
    c.memo = memo;
    Prose prose;
    CheckLine(c, line, &prose, WordsWanted(settings));
    if (memo) { // this paragraph's pieces are the ones kept for the next call
        memo->kept.swap(memo->fresh);
        memo->fresh.clear();
    }
    SortFindings(&findings);
    // Directives after the paragraph cannot turn its findings off: the text up to its line break is enough.
    if (tally.mayHoldMarks)
        FilterDisabledFindings(text.substr(0, std::min(text.size(), paragraphEnd + 1)), &findings);
    return findings;
}

void LintYieldToDictionary(std::vector<LintFinding>* findings)
{
    for (const LintFinding& t : *findings) {
        if (!t.hasFix || std::string_view(t.rule) != "dict")
            continue;
        for (LintFinding& f : *findings)
            if (f.hasFix && std::string_view(f.rule) != "dict" && t.begin < f.end && f.begin < t.end) {
                f.hasFix = false;
                f.fix.clear();
            }
    }
}
