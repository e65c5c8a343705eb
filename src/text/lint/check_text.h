#pragma once
#include "text/lint.h"
#include "text/lint/dictionary.h"

#include <string_view>
#include <vector>

// The whole check of a text, as the window's worker and brevita-check --local run it: the local rules, then (when
// the rule "dict" is on) the dictionary's hits, merged in order of where they begin (a rule's before a hit at the
// same place); a built-in fix on the dictionary's words gives way to the dictionary's.
std::vector<LintFinding> CheckText(std::string_view text, const LintSettings& settings, const Dictionary& dictionary,
                                   LintTally* tally = nullptr);
