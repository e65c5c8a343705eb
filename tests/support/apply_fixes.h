#pragma once
#include "text/document.h"
#include "text/findings.h"
#include "text/lint.h"

#include <string>
#include <vector>

// The local rules' findings applied as the screen and `--fix` apply them: each through the one guarded replacement
// (of overlapping ones the first wins; a replacement with control characters is left alone).
inline std::string ApplyFixes(const std::string& text, const std::vector<LintFinding>& lint)
{
    std::vector<Finding> findings;
    for (const LintFinding& f : lint)
        findings.push_back(FindingOf(text, f));
    ApplyPlan plan = PlanApply(findings, AllFindings(findings), text);
    Document doc;
    ResetDocument(doc, text);
    ReplaceRanges(doc, plan.edits);
    return doc.text;
}
