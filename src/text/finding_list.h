#pragma once
#include "document.h"
#include "findings.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// What the writer set aside (無視) in this manuscript, of either kind (an AI suggestion, a local finding): kept beside
// the findings, never on them, so a new check's findings of the same span and rule are set aside too. An entry
// follows the edits and ends when an edit touches its place; a restored draft's entries are taken over only where
// the text is still what was set aside.
struct IgnoreRegistry {
    std::vector<Finding> ignored;
    unsigned generation = 0; // changes whenever `ignored` does (its places included)
};

// One span and rule of one kind: the same finding for the registry.
bool SameFinding(const Finding& a, const Finding& b);

bool IsIgnored(const IgnoreRegistry& registry, const Finding& f);
void Ignore(IgnoreRegistry& registry, const Finding& f);   // a placed finding, once
void Unignore(IgnoreRegistry& registry, const Finding& f);
void ClearIgnored(IgnoreRegistry& registry);

// text[begin, oldEnd) became text[begin, newEnd): entries after it move, those it touched end.
void FollowIgnored(IgnoreRegistry& registry, const TextChange& change);

// Sets aside `rule` of `source` at text[begin, end) when the text there is still `expected` (a draft's entry);
// false when it is not.
bool RestoreIgnored(IgnoreRegistry& registry, const std::string& text, FindingSource source, const std::string& rule,
                    size_t begin, size_t end, const std::string& expected);

// A finding's state with what was set aside: Ignored where it is open and set aside, else as StateOf says.
FindingState StateIn(const Finding& f, const std::string& text, const IgnoreRegistry& registry);

// --- the lists' items, as the local checks' list keeps them ------------------------------------------------------

// Whether a finding is listed: its rule on, not set aside, the text at it still what the rule saw.
bool IsListed(const Finding& f, const std::string& text, const IgnoreRegistry& registry, bool ruleOn);

// Moves the findings in `list` along with `change`; those it touched go (their paragraph is checked again). Those
// of them beginning at `keepFrom` or later stay, followed, for the caller to replace with its paragraph's findings:
// the thousands after them then move once, not twice.
void FollowFindingList(std::vector<Finding>& list, const TextChange& change, size_t keepFrom = std::string::npos);

// list[from, to) becomes `with` (moved from), the rest moved only when the lengths differ.
template <typename T>
void ReplaceStretch(std::vector<T>& list, size_t from, size_t to, std::vector<T>& with)
{
    size_t common = std::min(to - from, with.size());
    std::move(with.begin(), with.begin() + common, list.begin() + from);
    if (with.size() > common)
        list.insert(list.begin() + from + common, std::make_move_iterator(with.begin() + common),
                    std::make_move_iterator(with.end()));
    else
        list.erase(list.begin() + from + common, list.begin() + to);
}

// Adds `f` (in text order) to the items `open`/`also`, one item per span: another rule at the same span joins its
// item (the one with a fix leads); a span in `sharedSpans` (sorted: those an open suggestion holds) goes to `shared`.
void AddFindingItem(const Finding& f, const std::vector<std::pair<size_t, size_t>>& sharedSpans,
                    std::vector<Finding>& open, std::vector<std::vector<Finding>>& also, std::vector<Finding>& shared);

// The filter chips' counts (`counts`, by the index `ruleOf` gives a rule; the last: rules it gives -1 for) of the
// rules naming items [from, to) of `open`/`also` grow by `step`. `counts` must hold at least one.
void CountItemRules(std::vector<int>& counts, const std::vector<Finding>& open,
                    const std::vector<std::vector<Finding>>& also, size_t from, size_t to, int step,
                    int (*ruleOf)(const std::string& rule));

// F8's target among findings that begin at `begins` (sorted): the first after `from` (at it too, when nothing is
// selected), or with `backwards` the last before it, round again past either end. `begins` must not be empty.
size_t NextFindingTarget(const std::vector<size_t>& begins, size_t from, bool selected, bool backwards);
