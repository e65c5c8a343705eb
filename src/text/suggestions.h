#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A suggestion list as the service streams it: JSON text {summary, suggestions: [{category, original, replacement,
// reason}]} that grows event by event. The summary and each suggestion become visible as soon as they are complete.

struct Suggestion {
    std::string category; // one of kSuggestionCategories; anything else is read as その他
    std::string original; // the span of the manuscript to replace
    std::string replacement;
    std::string reason;
    bool applicable = true; // false when the item names no original or no replacement: shown, never applied
};

extern const char* const kSuggestionCategories[7]; // 誤字脱字, 文法, 表現, 表記ゆれ, 冗長, 構成, その他

struct SuggestionContainer {
    char kind;        // '{' or '['
    bool expectKey;   // an object waiting for a member's name (after '{' or ',')
    bool isList;      // the suggestions array
    size_t itemBegin; // where an item object of the suggestions array began
};

struct SuggestionStream {
    std::string summary;       // decoded so far, whole characters only
    bool summaryComplete = false;
    std::vector<Suggestion> suggestions; // the complete ones, in order
    bool broken = false;       // something did not follow the expected form (the complete items are kept)

    // The reader's own state. Everything before `scanned` has been read once and is never read again.
    size_t scanned = 0;
    bool started = false, closed = false, stopped = false, sawList = false;
    std::vector<SuggestionContainer> containers;
    std::string topKey;        // the member of the top object whose value comes next
    bool inString = false, stringIsKey = false, escape = false, inLiteral = false;
    int hexLeft = 0, utf8Left = 0;
    unsigned codeUnit = 0;
    bool highSurrogate = false;
    size_t stringBegin = 0;    // just after the opening quote
    bool inSummary = false;
    size_t summaryDecoded = 0; // the summary's bytes up to here are in `summary`
    size_t safeEnd = 0;        // the end of the last whole character in the current string
};

// `textSoFar` is the whole text so far; it only grows. Only bytes not seen before are read. A retried request is a
// new reply: start it on a fresh SuggestionStream (a text shorter than what was read starts over by itself).
void FeedSuggestionText(SuggestionStream& stream, const std::string& textSoFar);

enum class SuggestionReplyState { Complete, Cut, NotFollowingForm };

struct SuggestionOutcome {
    SuggestionReplyState state;
    std::string note; // a line to show under the list; empty when complete
};

extern const char kSuggestionsCutNote[];
extern const char kSuggestionsFormNote[];

// The reply ended; `cut` says the service stopped early (MAX_TOKENS) or the connection dropped. Never throws for any
// text, and keeps every complete suggestion.
SuggestionOutcome FinishSuggestionText(SuggestionStream& stream, bool cut);
