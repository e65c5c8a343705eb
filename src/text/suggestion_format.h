#pragma once
#include "findings.h"
#include "locate.h"
#include "suggestions.h"

#include <string>
#include <vector>

// The command line's renderings of a suggestion list. `located` comes from LocateSuggestions on the same manuscript.

extern const char kNotFoundText[]; // 本文中に見つかりません

// One JSON document: {summary, suggestions: [{category, original, replacement, reason, found, line, column, start,
// end}]}, ending in a line break. line and column are 1-based; start and end count code points of the manuscript as
// given (CR LF is two); all four are null for a suggestion not found.
std::string SuggestionsJson(const std::string& summary, const std::vector<Suggestion>& suggestions,
                            const std::vector<Located>& located, const std::string& manuscript);

// One line per suggestion, as compilers report errors: "FILE:LINE:COLUMN: [category] original → replacement
// (reason)". A suggestion not found has no line and column and says so. Line breaks inside a field are written \n.
std::string SuggestionsUnix(const std::string& fileName, const std::vector<Suggestion>& suggestions,
                            const std::vector<Located>& located, const std::string& manuscript);

// The list as advice a writer reads (the advice pane after a suggestions check, its copy and its saved file): the
// summary, then one numbered item per suggestion, "**[category]** 「original」 → 「replacement」" (（削除） for an empty
// replacement) with its reason under it. Lines inside a field stay in their item.
std::string SuggestionsMarkdown(const std::string& summary, const std::vector<Suggestion>& suggestions);

// For --fix: a line for each finding the plan left alone, with the reason (not found, overlapping another, a
// replacement with control characters ...).
std::string FindingsNotApplied(const std::string& fileName, const std::vector<Finding>& findings,
                               const ApplyPlan& plan);
