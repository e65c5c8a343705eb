// Local checks of Japanese prose: the mechanical faults a careful writer lints for, found without a network.
// Positions are byte offsets into the manuscript (UTF-8). No ImGui, no I/O.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct LintFinding
{
    const char* rule = "";     // a LintRuleInfo id
    size_t begin = 0, end = 0; // bytes of the manuscript
    std::string message;       // short, Japanese
    bool hasFix = false;
    std::string fix;           // replaces [begin, end) when hasFix
};

struct LintRuleInfo
{
    const char* id;
    const char* name;          // Japanese, for the settings
    bool onByDefault;
    int defaultNumber;         // the rule's limit; 0 when it has none
    bool needsWords;           // reads word classes: in full only with the word-class dictionary
    const char* const* choices = nullptr; // a rule whose number picks one of these ids (nullptr-terminated)
    const char* choiceNames = nullptr;    // their Japanese names, each ended by '\0' (as ImGui::Combo takes them)
};

// Every rule, in a fixed order (the settings list them in this order).
const std::vector<LintRuleInfo>& LintRules();
int FindLintRule(std::string_view id); // index into LintRules(), or -1

struct LintSettings
{
    std::vector<bool> on;      // per rule, indexed as LintRules()
    std::vector<int> number;   // the limit, or the index into the rule's choices
    bool markdown = false;     // a .md manuscript: Markdown whatever it holds (otherwise only when it looks like it)
};
LintSettings DefaultLintSettings();
// "ID=off", "ID=on", "ID=N" (N a positive number, for rules that have one) or "ID=CHOICE", as in imgui.ini's `Rule.ID=...`
// lines (the "Rule." prefix may be there or not) and the command line's --rule. False with a message (English,
// naming the rule and value) for anything else; the settings are then unchanged.
bool ParseLintRuleSetting(std::string_view text, LintSettings* settings, std::string* error);
// The value part for rule `index`: "off", "on", the number or the choice (a rule that is on).
std::string FormatLintRuleSetting(const LintSettings& settings, int index);

// What the manuscript-wide rules weigh a paragraph against: the majority style, period and spellings.
struct LintTally
{
    int desumasu[3] = {}, dearu[3] = {};   // sentence ends in body text, headings and list items
    int plain[3] = {};                     // plain verb or adjective ends (動作する。), the 常体 without である
    int maru = 0, dot = 0;                 // 。 and ．
    std::vector<int> spellings;            // per side of the built-in spelling pairs
    std::unordered_map<std::string, int> katakana; // katakana words, for long-vowel pairs (サーバ / サーバー)
    bool markdown = false;                 // read as Markdown (code, link targets and HTML are not prose)
    // The text may hold a '`', '~' or '<'. False, from a caller that keeps it so through every edit since (see
    // MayHoldLintMarks), lets a paragraph's check skip looking for code fences and directives before it.
    bool mayHoldMarks = true;
};

// Whether `text` holds a character a code fence or a directive begins with.
bool MayHoldLintMarks(std::string_view text);

// The whole manuscript (run it on a worker for big texts). Findings are sorted by position.
std::vector<LintFinding> LintText(std::string_view text, const LintSettings& settings, LintTally* tally = nullptr);
// The counts LintText weighs with, on their own (cheap compared to a whole check).
LintTally LintTallyOf(std::string_view text, bool markdownFile = false);
// A .md or .markdown file name (any case): such a manuscript is read as Markdown whatever it holds.
bool IsMarkdownFileName(std::string_view path);
// Only the paragraph (line) that holds byte `at`, weighed against a tally of the whole text: cheap enough for the
// UI thread after each edit. Replace the old findings inside LintParagraphRange(text, at) with these. Before the
// first whole check a default LintTally will do (the manuscript-wide rules then wait for it).
// `memo`, kept by the caller from one call to the next, holds the last paragraph's sentences as MeCab split them:
// typing changes one sentence, and the others are not split again.
struct LintWordMemo;
std::vector<LintFinding> LintParagraph(std::string_view text, size_t at, const LintSettings& settings,
                                       const LintTally& tally, LintWordMemo* memo = nullptr);
void LintParagraphRange(std::string_view text, size_t at, size_t* begin, size_t* end);

// Comment directives, one a line: `<!-- brevita-disable-next-line RULE... -->` turns the rules (every rule when
// none is named; several apart by spaces or commas) off for the next line, `<!-- brevita-disable RULE... -->` from
// there to the `<!-- brevita-enable RULE... -->` that names the same rules (or none), else to the end.
struct LintDirective
{
    enum Kind { NextLine, Disable, Enable } kind = NextLine;
    std::vector<std::string> rules;
    size_t begin = 0, end = 0; // the comment's bytes
};
std::vector<LintDirective> LintDirectives(std::string_view text);
// Drops the findings the directives turn off. LintText, LintParagraph and CheckDictionary apply it already.
void FilterDisabledFindings(std::string_view text, std::vector<LintFinding>* findings);

// The team dictionary decides its own words: a built-in finding that overlaps a "dict" fix keeps its message and
// loses its fix. Call it once the dictionary's findings are merged in.
void LintYieldToDictionary(std::vector<LintFinding>* findings);
