#pragma once
#include "document.h"
#include "locate.h"
#include "suggestions.h"

#include <cstddef>
#include <string>
#include <vector>

// Every proposal to change the manuscript, from the service or from a local rule, in one form. A finding holds an
// anchor that follows the document's edits and the exact text it expects there. Whether it is open, applied or
// stale is read from the text at the anchor, never kept beside it, so undo and redo of an apply bring the state back
// with the text. Applying is one guarded replacement: only where the text at the anchor is still what was expected.

enum class FindingSource { Suggestion, Local };
enum class FindingState { Open, Applied, Ignored, Stale, NotFound };

struct Finding {
    FindingSource source = FindingSource::Suggestion;
    std::string rule;        // a suggestion's category, a local rule's id
    std::string message;     // why
    std::string original;    // what the proposer named (a suggestion's original, a local finding's span)
    std::string replacement; // what it proposes there
    bool hasFix = false;     // false: shown, never applied

    // Where it is, in the text the list last followed.
    bool placed = false;     // false: not found in the text
    size_t begin = 0, end = 0;
    std::string expected;    // the text's own bytes at the anchor when it was found
    std::string fixed;       // what stands there once applied: the replacement, the text's own white space kept
    bool damaged = false;    // an edit went through the anchor: it may cover more than the expected text, ...
    size_t inner = 0;        // ... which began this far into it before
    bool lost = false;       // ... in text an edit took away (its undo puts it back) ...
    size_t taken = 0, left = 0; // ... that many bytes long, and that many it left in their place; edits right
                                // beside it since, which undo takes back first:
    struct Beside {
        bool before;         // it ended where the anchor is (else began there)
        unsigned from, to;   // its length before and after
    };
    Beside beside[4];        // (kept in place: findings are copied on every keystroke)
    unsigned char besides = 0; // how many; one more forgets them, and the place with them
    bool wasEmpty = false;   // ... and was empty then (a deletion applied): its place is all it has
};

// What the proposer said, not yet placed.
Finding MakeSuggestionFinding(const std::string& category, const std::string& original,
                              const std::string& replacement, const std::string& reason, bool applicable);
Finding MakeLocalFinding(const std::string& text, const char* rule, size_t begin, size_t end,
                         const std::string& message, bool hasFix, const std::string& fix);

// The reply → list step, the screen's and the command line's: a finding for each suggestion `findings` does not
// hold yet (the list streams in), then each one not placed, or no longer on its text, placed where `located`
// (LocateSuggestions or LocateFoundSuggestions on `text`) found its original.
void FollowSuggestionList(std::vector<Finding>& findings, const std::string& text,
                          const std::vector<Suggestion>& suggestions, const std::vector<Located>& located);
// The same for a whole reply at once.
std::vector<Finding> SuggestionFindings(const std::string& text, const std::vector<Suggestion>& suggestions,
                                        const std::vector<Located>& located);

// A local rule's finding in `text` (the text it was found in).
struct LintFinding;
Finding FindingOf(const std::string& text, const LintFinding& lint);

// Anchors `f` at text[begin, end), which matched its original exactly or loosely (across other white space).
void PlaceFinding(Finding& f, const std::string& text, size_t begin, size_t end);

// The replacement for a span of the manuscript that matched `original` with other white space: only the characters
// the replacement changes are replaced; the manuscript's white space around them stays.
std::string FixedText(const std::string& span, const std::string& original, const std::string& replacement);

// Moves the anchor along with text[begin, oldEnd) becoming text[begin, newEnd).
void FollowChange(Finding& f, const TextChange& change);

// Follows the document's changes since `version` (then sets it to doc.version), and finds an anchor that an edit
// went through again inside its own span. False, and nothing moved, when the document's record no longer reaches
// back that far: the caller then places the findings anew.
bool FollowDocument(std::vector<Finding>& findings, unsigned& version, const Document& doc);

// Open, Applied, Stale or NotFound, from the text at the anchor (what the writer set aside: StateIn, finding_list.h).
FindingState StateOf(const Finding& f, const std::string& text);

// Why a finding cannot be applied now; nullptr when it can.
const char* WhyNotApplicable(const Finding& f, const std::string& text);

// The replacement holds characters a manuscript must not get (C0 and C1 controls other than tab and line breaks).
bool HasControlCharacters(const std::string& text);

// Every index of `findings`, for PlanApply.
std::vector<size_t> AllFindings(const std::vector<Finding>& findings);

struct ApplyPlan {
    std::vector<TextEdit> edits;    // for ReplaceRanges: one undo step
    std::vector<size_t> applied;    // indices, in text order
    std::vector<std::pair<size_t, const char*>> skipped; // index and why, in list order
};

// Plans applying `which` (indices into `findings`): every applicable one, whatever their order, by position;
// of overlapping ones the one that begins first (then the earlier in `which`) wins.
ApplyPlan PlanApply(const std::vector<Finding>& findings, const std::vector<size_t>& which, const std::string& text);

extern const char kFindingNotFoundText[];  // 本文中に見つかりません
extern const char kFindingStaleText[];     // the text there changed
extern const char kFindingOverlapText[];
extern const char kFindingNoFixText[];
extern const char kFindingControlText[];
extern const char kFindingAppliedText[];
extern const char kFindingIgnoredText[];
