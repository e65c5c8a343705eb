// What the rule families share: the rule indices, UTF-8 helpers, a paragraph cut into units, and the checker that
// collects findings. Not for use outside src/text/lint.
#pragma once
#include "text/lint.h"
#include "text/lint_words.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The order of the rule table (rules.cpp).
enum RuleIndex
{
    R_SentenceLength, R_MaxTen, R_KanjiRun, R_StyleMix, R_Period, R_DoubleNegative, R_RaNuki, R_INuki,
    R_DoubledJoshi, R_DoubledGa, R_DoubledConjunction, R_RepeatedWord, R_Redundant, R_WeakPhrase, R_HankakuKana,
    R_ZenkakuAlnum, R_Radical, R_Nfd, R_ControlChar, R_ZeroWidthSpace, R_Exclamation, R_UnmatchedBracket,
    R_HyoukiYure, R_Misuse, R_Homophone, R_StrayAlphabet, R_Spacing, R_Dict, R_Count
};

// --- UTF-8 (utf8.cpp) ---
uint32_t Next(std::string_view s, size_t* i); // decodes at *i and steps past; a broken byte is U+FFFD
uint32_t Last(std::string_view s, size_t* begin); // the last code point of a non-empty string
void Append(std::string* out, uint32_t cp);
size_t CodePoints(std::string_view s);
bool IsKanji(uint32_t c);
bool IsKana(uint32_t c);       // hiragana, katakana (full and half width) and ー
bool IsKatakana(uint32_t c);   // full width, with ー
bool IsJapanese(uint32_t c);   // kana or kanji
bool IsSpace(uint32_t c);
bool HasJapanese(std::string_view s);
bool StartsWith(std::string_view s, std::string_view p);
bool EndsWith(std::string_view s, std::string_view p);
int Count(std::string_view s, std::string_view what);
bool IsControl(uint32_t c);    // what a manuscript never holds: C0 but tab, CR and LF; DEL; C1; bidi overrides
bool HasControl(std::string_view s);

// A list of phrases found in one pass over a text: each code point looks up the phrases that begin with it,
// instead of one search of the whole text per phrase.
struct PhraseIndex
{
    std::vector<std::string_view> phrases;
    std::unordered_map<uint32_t, std::vector<size_t>> byFirst;
    std::vector<bool> firstBmp; // per code point below U+10000: some phrase begins with it (skips most lookups)

    explicit PhraseIndex(std::vector<std::string_view> list);
    // f(at, index) for each phrase that occurs at byte `at` of s.
    template <typename F>
    void Find(std::string_view s, F f) const
    {
        for (size_t i = 0; i < s.size();) {
            size_t at = i;
            uint32_t c = Next(s, &i);
            if (c < 0x10000 && !firstBmp[c])
                continue;
            auto it = byFirst.find(c);
            if (it != byFirst.end())
                for (size_t k : it->second)
                    if (s.compare(at, phrases[k].size(), phrases[k]) == 0)
                        f(at, k);
        }
    }
};

// --- a paragraph cut into units (units.cpp) ---
enum UnitKind { U_Body, U_Heading, U_List, U_Quote, U_Table };

struct Unit
{
    size_t begin, end; // bytes of the manuscript, trimmed of spaces
    UnitKind kind;
    bool terminated;   // ends with 。．！？ (or ASCII . ! ? before a space)
};

struct Line
{
    size_t begin, end; // without the line break
    bool fence;        // inside (or on) a fenced code block
};

struct Bracket;

// One line as the rules read it: Markdown syntax, code, link targets and HTML blanked out (same byte offsets), so
// nothing but prose is counted, split or fixed.
struct Prose
{
    size_t base = 0;         // where the line begins in the manuscript
    std::string text;        // the line with non-prose bytes turned into spaces
    std::vector<bool> markup; // per byte: not prose
    size_t content = 0;      // where the text begins after a block marker (# , - , > ...), absolute
    UnitKind kind = U_Body;
    bool continued = false;  // Markdown: the paragraph goes on in the next line (a hard-wrapped paragraph)
    std::vector<Unit> units;
    std::vector<Bracket> brackets; // of the prose after the block marker, as ScanBrackets gives them
};

bool LooksLikeMarkdown(std::string_view text);
bool ContinuesParagraph(std::string_view text, const Line& line); // the next line goes on with this paragraph
void ReadProse(std::string_view text, const Line& line, bool markdown, Prose* prose);
template <typename F> void ForEachLine(std::string_view text, F f);
bool IsFenceLine(std::string_view line);

struct Bracket
{
    size_t begin, end;
    uint32_t ch;
    bool paired;       // part of a matching pair
    uint32_t expected; // for an opener without its partner: the closer it lacks; a mismatched closer: what was due
    bool opener;
};
bool IsTerminator(uint32_t c);
bool IsCloser(uint32_t c);
std::vector<Bracket> ScanBrackets(std::string_view prose, size_t base, size_t b, size_t e);

// A word of a spelling pair, weighed once the whole manuscript is counted.
struct SpellingHit
{
    int group, side;
    size_t begin, end;
    std::string fix; // the other spelling of this form; empty when it cannot be told
    bool auxiliary = false; // used as an auxiliary verb (〜て下さい)
};

// --- the checker ---
struct Checker
{
    std::string_view text; // the manuscript
    const LintSettings& settings;
    const LintTally& tally;
    std::vector<LintFinding>* out;
    const Prose* line = nullptr;
    std::vector<LintWord> words; // of the unit being checked, absolute positions
    std::vector<SpellingHit>* hits = nullptr; // the whole check collects spelling pairs here
    std::vector<bool> spellingsInPlay;        // per spelling pair: both spellings may be in the manuscript
    LintWordMemo* memo = nullptr;             // the UI thread's words of the last paragraph, reused where unchanged

    Checker(std::string_view t, const LintSettings& s, const LintTally& ta, std::vector<LintFinding>* o)
        : text(t), settings(s), tally(ta), out(o) {}

    bool On(int rule) const { return settings.on[rule]; }
    int Number(int rule) const { return settings.number[rule]; }
    // The prose of [b, e) of the current line.
    std::string_view P(size_t b, size_t e) const { return std::string_view(line->text).substr(b - line->base, e - b); }
    std::string_view P(const Unit& u) const { return P(u.begin, u.end); }
    std::string_view Surface(const LintWord& w) const { return P(w.begin, w.end); }
    bool Markup(size_t b, size_t e) const;
    void Add(int rule, size_t b, size_t e, std::string message);
    // A fix is kept only where it is safe: no control characters, no Markdown syntax or code inside the span.
    void AddFix(int rule, size_t b, size_t e, std::string message, std::string fix);
    // Whether MeCab reads the words around [b, e) the same once `fix` replaces it (same surfaces, classes and
    // conjugation forms a few words either side): a respelling that changes how its neighbours read is no sure fix.
    bool ReadsTheSame(size_t b, size_t e, std::string_view fix) const;
    // Word boundaries (from MeCab when it is there; otherwise every position counts as one).
    bool WordStart(size_t at) const;
};

// Splits the unit into words (MeCab), in pieces for very long units; leaves c.words empty without a dictionary.
void SplitUnit(Checker& c, const Unit& u);

// --- the families ---
void CheckCharacters(Checker& c, const Line& line);                         // characters.cpp
void CheckRuns(Checker& c);                                                 // characters.cpp
void CheckBrackets(Checker& c);                                             // characters.cpp
void CheckSpacing(Checker& c);                                              // characters.cpp
void CheckStrayAlphabet(Checker& c, const Unit& u);                         // characters.cpp
void CheckLookalikes(Checker& c);                                           // characters.cpp
bool IsFullWidthAlnum(uint32_t c);                                          // characters.cpp
void CheckHomophones(Checker& c);                                           // homophones.cpp
bool MayHoldHomophone(std::string_view s);                                  // homophones.cpp
void CheckStyle(Checker& c, const Unit& u);                                 // style.cpp
void CheckPeriod(Checker& c);                                               // style.cpp
void TallyStyle(const Checker& c, const Unit& u, LintTally* t);             // style.cpp
void CheckSentenceLength(Checker& c, const Unit& u);                        // phrases.cpp
void CheckPhrases(Checker& c, const Unit& u);                               // phrases.cpp
void CheckWordRules(Checker& c, const Unit& u, std::string* conjunction);   // words.cpp
void CheckMaxTen(Checker& c, const Unit& u);                                // words.cpp
bool UnitNeedsWords(const Checker& c, const Unit& u);                       // words.cpp
bool MayHoldPhrase(const Checker& c, std::string_view s);                   // phrases.cpp
bool MayHoldSpelling(const Checker& c, std::string_view s);                 // spelling.cpp
// The spelling pairs worth splitting words for: both spellings in the text, or counted in the tally.
std::vector<bool> SpellingsInPlay(std::string_view text, const LintTally* tally); // spelling.cpp
void CheckSpellings(Checker& c, const Unit& u);                             // spelling.cpp
void TallySpellings(Checker& c, const Unit& u, LintTally* t);               // spelling.cpp
void CountKatakana(const Checker& c, const Unit& u, LintTally* t);          // spelling.cpp
void ReportSpelling(Checker& c, const SpellingHit& h);                      // spelling.cpp
size_t SpellingSlots();                                                     // spelling.cpp

template <typename F>
void ForEachLine(std::string_view text, F f)
{
    bool fence = false;
    size_t b = 0;
    while (b <= text.size()) {
        size_t nl = text.find('\n', b);
        size_t e = nl == std::string_view::npos ? text.size() : nl;
        size_t visible = e > b && text[e - 1] == '\r' ? e - 1 : e;
        bool fenceLine = IsFenceLine(text.substr(b, visible - b));
        f(Line{b, visible, fence || fenceLine});
        if (fenceLine)
            fence = !fence;
        if (nl == std::string_view::npos)
            break;
        b = nl + 1;
    }
}
