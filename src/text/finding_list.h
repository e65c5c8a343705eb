#pragma once
#include "document.h"
#include "findings.h"

#include <string>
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
