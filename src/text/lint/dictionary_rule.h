// Inside the team dictionary: a compiled rule, and matching it (dictionary.cpp loads, dictionary_match.cpp matches).
#pragma once
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <string>
#include <vector>

struct CodeFree
{
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using DictionaryCode = std::unique_ptr<pcre2_code, CodeFree>;

struct DictionaryRule
{
    std::string expected, message;
    std::vector<std::string> sources;       // the patterns as written (an import's ignoreRules names them so)
    std::vector<DictionaryCode> patterns;   // at one place an earlier pattern wins, as in prh's alternation
    std::vector<uint64_t> leads;            // per pattern: its first two characters folded (DictionaryLead), or 0
    uint32_t mustEmpty = 0;                 // regexpMustEmpty: $N, the group that must be empty for a match to count
};

// Match data and limits for one check, on the thread that runs it.
struct DictionaryMatcher
{
    pcre2_match_data* data;
    pcre2_match_context* context;
    DictionaryMatcher();
    ~DictionaryMatcher();
    DictionaryMatcher(const DictionaryMatcher&) = delete;
    DictionaryMatcher& operator=(const DictionaryMatcher&) = delete;
};

// One match of a rule: where, and what the expected form makes of it.
struct DictionaryHit
{
    size_t begin, end;
    std::string replacement;
};

// Every match of `rule` in s[0, size) (valid UTF-8), leftmost first, none overlapping, none across a line break,
// none empty. False when a pattern gave up at a limit (the rest of the text goes unchecked by it).
bool DictionaryRuleHits(const DictionaryRule& rule, const char* s, size_t size, DictionaryMatcher& m,
                        std::vector<DictionaryHit>* hits);

// The length of the longest prefix of s[0, size) that is well-formed UTF-8.
size_t ValidUtf8Prefix(const char* s, size_t size);
// The first two characters of `text` with case and width folded away; 0 when it has fewer than two.
uint64_t DictionaryLead(const std::string& text);
