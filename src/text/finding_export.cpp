/*
 * Turns findings into a CSV or a Markdown table. Both formats take their cells from Rows, which
 * works out line numbers and states in one go and hands back plain strings in the order the
 * findings came; the two exporters differ only in how they escape a cell and join a record. The
 * column heads, the fields Rows fills in and the Markdown separator row have to agree in number
 * and order.
 */
#include "finding_export.h"
#include "finding_context.h"

#include <algorithm>
#include <numeric>

const char* const kFindingExportColumns[6] = {"カテゴリ", "行", "元の文", "修正案", "理由", "状態"};

const char* FindingStateLabel(FindingState state)
{
    switch (state) {
    case FindingState::Open: return "未対応";
    case FindingState::Applied: return "適用済み";
    case FindingState::Ignored: return "無視";
    case FindingState::Stale: return "本文が変わった";
    case FindingState::NotFound: return "見つからない";
    }
    return "";
}

// Each finding's fields as the columns have them; the line is empty for a finding not found in the text.
static std::vector<std::vector<std::string>> Rows(const std::vector<Finding>& findings, const std::string& text,
                                                  const IgnoreRegistry& ignores)
{
    // Lines counted in one walk through the text, the findings taken in the order of their places.
    std::vector<size_t> order(findings.size()), lines(findings.size(), 0);
    std::iota(order.begin(), order.end(), size_t(0));
    // LineAt starts again from the top when asked for an earlier position, so an unsorted walk
    // could rescan the text for each finding. Ties may fall either way, since equal positions give
    // the same line.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return findings[a].begin < findings[b].begin; });
    LineCounter counter;
    for (size_t i : order)
        lines[i] = size_t(LineAt(counter, text, findings[i].begin));
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < findings.size(); i++) {
        const Finding& f = findings[i];
        FindingState state = StateIn(f, text, ignores);
        rows.push_back({f.rule, state == FindingState::NotFound ? "" : std::to_string(lines[i]), f.original,
                        f.hasFix ? f.replacement : "", f.message, FindingStateLabel(state)});
    }
    return rows;
}

static std::string CsvField(const std::string& field)
{
    std::string value = field;
    if (!value.empty() && std::string("=+-@\t\r").find(value[0]) != std::string::npos)
        value.insert(0, "'");
    // Tested after the ' is added, so both rules can apply to one field: =A,"b" is written as
    // "'=A,""b""".
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

std::string FindingsCsv(const std::vector<Finding>& findings, const std::string& text, const IgnoreRegistry& ignores)
{
    std::string out = "\xEF\xBB\xBF";
    auto record = [&out](const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); i++)
            out += (i ? "," : "") + CsvField(fields[i]);
        out += "\r\n";
    };
    record(std::vector<std::string>(std::begin(kFindingExportColumns), std::end(kFindingExportColumns)));
    for (const std::vector<std::string>& row : Rows(findings, text, ignores))
        record(row);
    return out;
}

static std::string MarkdownCell(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); i++) {
        char c = field[i];
        // CR LF makes one break, and so does a CR or LF alone: a|b, CR LF, c comes out as
        // a\|b<br>c. The tag goes straight to the output, so its own angle brackets are not
        // escaped.
        if (c == '\r' || c == '\n') {
            out += "<br>";
            if (c == '\r' && i + 1 < field.size() && field[i + 1] == '\n')
                i++;
        } else {
            // Going byte by byte works for Japanese too: the bytes of a multi-byte UTF-8 character
            // are 0x80 or above and match none of these ASCII marks.
            if (std::string("\\`*_[]<>|~#&").find(c) != std::string::npos)
                out += '\\';
            out += c;
        }
    }
    return out;
}

std::string FindingsMarkdown(const std::vector<Finding>& findings, const std::string& text,
                             const IgnoreRegistry& ignores)
{
    std::string out = "|";
    for (const char* column : kFindingExportColumns)
        out += std::string(" ") + column + " |";
    out += "\n|---|---:|---|---|---|---|\n";
    for (const std::vector<std::string>& row : Rows(findings, text, ignores)) {
        out += "|";
        for (const std::string& field : row)
            out += " " + MarkdownCell(field) + " |";
        out += "\n";
    }
    return out;
}
