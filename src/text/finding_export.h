#pragma once
#include "finding_list.h"
#include "findings.h"

#include <string>
#include <vector>

// 「指摘を書き出す」: the findings, in the order given, as a table to keep outside the program: category, line,
// original, replacement, reason and state (as `text` stands now, with what
// `ignores` set aside).

// The column heads and the words for the states, as the export writes them.
extern const char* const kFindingExportColumns[6];
const char* FindingStateLabel(FindingState state);

// CSV as RFC 4180 has it (fields with a comma, a quote or a line break in quotes, quotes doubled, CR LF between
// records), after a UTF-8 byte-order mark so that spreadsheet programs read the Japanese as UTF-8. A field that a
// spreadsheet would take for a formula (= + - @, a tab or a CR first) gets a ' in front, so opening the file
// runs nothing.
std::string FindingsCsv(const std::vector<Finding>& findings, const std::string& text,
                        const IgnoreRegistry& ignores = {});

// A Markdown table; the fields' own Markdown marks and pipes are escaped, line breaks written as <br>.
std::string FindingsMarkdown(const std::vector<Finding>& findings, const std::string& text,
                             const IgnoreRegistry& ignores = {});
