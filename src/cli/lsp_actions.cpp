// Code actions: a rule's guarded fix through the findings model, the ignore directives, the AI's replacements,
// and the AI check of a selection.
#include "cli/lsp_state.h"

#include <algorithm>

namespace lsp {

// --- code actions ------------------------------------------------------------------------------------------------

static json EditOf(const Doc& d, ColumnUnit unit, const std::vector<TextEdit>& edits)
{
    json list = json::array();
    for (const TextEdit& e : edits)
        list.push_back({{"range", Range(d, e.begin, e.end, unit)}, {"newText", e.replacement}});
    // A braced list of pairs that begin with a string becomes a JSON object, so this maps the
    // document's URI to its list of edits.
    return {{"changes", {{d.uri, list}}}};
}

// The line break the document uses where `at` is: CR LF when the line ends so.
static std::string LineBreakAt(const std::string& text, size_t at)
{
    // Looks forward from `at` to the end of its line. On a last line without a break the answer is
    // LF, whatever the lines above use; nl > 0 guards the look at the byte before.
    size_t nl = text.find('\n', at);
    return nl != std::string::npos && nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

// Where a file-wide directive goes: at the top, after a byte-order mark and a YAML front matter.
static size_t FileDirectivePlace(const std::string& text)
{
    size_t at = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    // The opening "---" must be the whole first line, so "----" does not count. Reading at + 3 is
    // within bounds because the three dashes have just matched.
    if (text.compare(at, 3, "---") == 0 && (text.compare(at + 3, 1, "\n") == 0 || text.compare(at + 3, 2, "\r\n") == 0)) {
        size_t b = text.find('\n', at) + 1;
        while (b < text.size()) {
            size_t e = text.find('\n', b);
            std::string line = text.substr(b, (e == std::string::npos ? text.size() : e) - b);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Returns the start of the line after the closing marker: "---\ntitle: x\n---\nBody"
            // gives 17, the "B". A front matter that is never closed ends the loop, and the
            // directive goes to the top instead.
            if (line == "---" || line == "...")
                return e == std::string::npos ? text.size() : e + 1;
            if (e == std::string::npos)
                break;
            b = e + 1;
        }
    }
    return at;
}

static json Diagnostic(Server& s, const Doc& d, const LintFinding& f)
{
    // Carries the same fields and values as the published diagnostic of a lint finding, so the
    // client can tie the action to the one it shows.
    return {{"range", Range(d, f.begin, f.end, s.unit)}, {"severity", SeverityOf(s.settings, f.rule)},
            {"code", f.rule}, {"source", "brevita"}, {"message", f.message}};
}

// A guarded fix through the findings model, as brevita-check --fix applies it; null when it does not apply.
static json FixAction(const Doc& d, ColumnUnit unit, const Finding& finding, const std::string& title, json diagnostic)
{
    std::vector<Finding> one{finding};
    // The plan covers this one finding, index 0; an empty edit list means the guard turned the fix
    // down, and callers then offer no action.
    ApplyPlan plan = PlanApply(one, {0}, d.text);
    if (plan.edits.empty())
        return nullptr;
    json action = {{"title", title}, {"kind", "quickfix"}, {"isPreferred", true}, {"edit", EditOf(d, unit, plan.edits)}};
    if (!diagnostic.is_null())
        action["diagnostics"] = json::array({std::move(diagnostic)});
    return action;
}

json CodeActions(Server& s, const json& params)
{
    // The fixes first (the rule's, then the AI's), then the ignores: a client that takes the first or the preferred
    // action gets a fix.
    json actions = json::array(), ignores = json::array();
    auto it = s.docs.find(params.at("textDocument").at("uri").get<std::string>());
    if (it == s.docs.end())
        return actions;
    const Doc& d = it->second;
    size_t b = OffsetOfPosition(d, params.at("range").at("start"), s.unit);
    // A range whose end lies before its start becomes an empty one at `b`.
    size_t e = std::max(b, OffsetOfPosition(d, params.at("range").at("end"), s.unit));
    // Rules that already have an ignore action. insert().second is true the first time only, so a
    // rule with several findings in the range is offered once for the line, at its first finding,
    // and once for the file.
    std::set<std::string> ignoredLine, ignoredFile;
    for (const LocalFinding& l : d.local) {
        const LintFinding& f = l.lint;
        // Touching counts as overlap, so a bare cursor at either edge works: a finding at 10 to 14
        // is offered with the cursor at 14 but not at 15.
        if (f.begin > e || f.end < b)
            continue;
        if (f.hasFix) {
            json fix = FixAction(d, s.unit, FindingOf(d.text, f), "修正: 「" + d.text.substr(f.begin, f.end - f.begin) + "」→「" + f.fix + "」",
                                 Diagnostic(s, d, f));
            if (!fix.is_null())
                actions.push_back(std::move(fix));
        }
        // Searching from begin - 1 finds the LF that ends the previous line. At offset 0 that
        // subtraction would wrap round, hence the separate case here and below.
        size_t lineStart = f.begin == 0 ? 0 : d.text.rfind('\n', f.begin - 1);
        lineStart = lineStart == std::string::npos || f.begin == 0 ? 0 : lineStart + 1;
        if (ignoredLine.insert(f.rule).second) {
            size_t indentEnd = d.text.find_first_not_of(" \t", lineStart);
            // The directive goes in ahead of the line's own indentation and brings a copy of it,
            // so it sits at the same depth, in a list item for instance. min() covers text with
            // nothing but blanks to its end, where the search gives npos.
            std::string indent = d.text.substr(lineStart, std::min(indentEnd, d.text.size()) - lineStart);
            std::string directive = indent + "<!-- brevita-disable-next-line " + std::string(f.rule) + " -->" +
                                    LineBreakAt(d.text, lineStart);
            ignores.push_back({{"title", "この行で無視 (" + std::string(f.rule) + ")"},
                               {"kind", "quickfix"},
                               {"diagnostics", json::array({Diagnostic(s, d, f)})},
                               {"edit", EditOf(d, s.unit, {{lineStart, lineStart, directive}})}});
        }
        if (ignoredFile.insert(f.rule).second) {
            size_t at = FileDirectivePlace(d.text);
            std::string directive = "<!-- brevita-disable " + std::string(f.rule) + " -->" + LineBreakAt(d.text, 0);
            ignores.push_back({{"title", "このファイルで無視 (" + std::string(f.rule) + ")"},
                               {"kind", "quickfix"},
                               {"diagnostics", json::array({Diagnostic(s, d, f)})},
                               {"edit", EditOf(d, s.unit, {{at, at, directive}})}});
        }
    }
    for (const Finding& f : d.ai) {
        // Suggestions that are no longer open against the present text are passed over, as Publish
        // does, so no fix is offered without a visible diagnostic.
        if (f.begin > e || f.end < b || StateOf(f, d.text) != FindingState::Open || !f.hasFix)
            continue;
        json fix = FixAction(d, s.unit, f, "AI の提案: 「" + f.original + "」→「" + f.replacement + "」", nullptr);
        if (!fix.is_null())
            actions.push_back(std::move(fix));
    }
    for (json& ignore : ignores)
        actions.push_back(std::move(ignore));
    // Needs a real selection, not just a cursor. The action holds a command instead of an edit:
    // StartAiCheck reads the URI and range from its first argument when the client runs it.
    if (e > b)
        actions.push_back({{"title", "AI で校正"},
                           {"kind", "refactor.rewrite"},
                           {"command", {{"title", "AI で校正"},
                                        {"command", "brevita.check"},
                                        {"arguments", json::array({{{"uri", d.uri}, {"range", params["range"]}}})}}}});
    return actions;
}

} // namespace lsp
