/*
 * Joins two sources of findings: the dictionary's go in behind the local rules', and the stable
 * sort keeps that order where both begin at one place.
 */
#include "check_text.h"

#include <algorithm>

std::vector<LintFinding> CheckText(std::string_view text, const LintSettings& settings, const Dictionary& dictionary,
                                   LintTally* tally)
{
    std::vector<LintFinding> found = LintText(text, settings, tally);
    int rule = FindLintRule("dict");
    // The sign test comes first, since a negative index must not reach settings.on.
    if (rule < 0 || !settings.on[rule])
        return found;
    std::vector<LintFinding> more = CheckDictionary(dictionary, text);
    found.insert(found.end(), more.begin(), more.end());
    std::stable_sort(found.begin(), found.end(),
                     [](const LintFinding& a, const LintFinding& b) { return a.begin < b.begin; });
    LintYieldToDictionary(&found);
    return found;
}
