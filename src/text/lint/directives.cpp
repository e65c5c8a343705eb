// Comment directives that turn rules off where the writer asked: for the next line, or from a disable to its enable.
#include "text/lint.h"

#include <algorithm>

namespace {

// A half-open stretch of byte positions in which the named rules are silent.
struct Off {
    size_t begin, end;
    std::vector<std::string> rules; // empty: every rule
};

bool Covers(const Off& off, const LintFinding& f)
{
    // Where a finding begins decides: with [10, 20) off, one from 19 to 25 is dropped and one
    // beginning at 20 stays.
    if (f.begin < off.begin || f.begin >= off.end)
        return false;
    return off.rules.empty() || std::find(off.rules.begin(), off.rules.end(), f.rule) != off.rules.end();
}

std::vector<std::string> RuleList(std::string_view s)
{
    std::vector<std::string> rules;
    size_t b = 0;
    while (b < s.size()) {
        size_t e = s.find_first_of(" \t,", b);
        if (e == std::string_view::npos)
            e = s.size();
        // Neighbouring separators give e == b and add no name, so "a, b" yields a and b.
        if (e > b)
            rules.emplace_back(s.substr(b, e - b));
        b = e + 1;
    }
    return rules;
}

bool SameRules(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // Order counts too: "a b" and "b a" are different lists.
    return a == b;
}

bool OnlyDirective(std::string_view line)
{
    size_t b = line.find_first_not_of(" \t");
    size_t e = line.find_last_not_of(" \t\r");
    if (b == std::string_view::npos)
        return false;
    line = line.substr(b, e + 1 - b);
    // The first "-->" must also be the last thing on the line, so text or a second comment behind
    // the directive makes it an ordinary line.
    return line.rfind("<!-- brevita-", 0) == 0 && line.size() >= 3 && line.substr(line.size() - 3) == "-->" &&
           line.find("-->") == line.size() - 3;
}

} // namespace

// Directives come out in text order, which FilterDisabledFindings needs to pair an enable with the
// disables before it.
std::vector<LintDirective> LintDirectives(std::string_view text)
{
    std::vector<LintDirective> out;
    for (size_t at = text.find("<!--"); at != std::string_view::npos; at = text.find("<!--", at + 4)) {
        size_t close = text.find("-->", at + 4);
        size_t eol = text.find('\n', at);
        if (close == std::string_view::npos || (eol != std::string_view::npos && close > eol))
            continue; // a directive is one line
        std::string_view body = text.substr(at + 4, close - at - 4);
        size_t b = body.find_first_not_of(" \t");
        if (b == std::string_view::npos)
            continue;
        body = body.substr(b);
        LintDirective d;
        static const std::pair<const char*, LintDirective::Kind> kKinds[] = {
            {"brevita-disable-next-line", LintDirective::NextLine},
            {"brevita-disable", LintDirective::Disable},
            {"brevita-enable", LintDirective::Enable}};
        bool known = false;
        for (const auto& [word, kind] : kKinds) {
            std::string_view w = word;
            // The word must end here: in "brevita-disable-next-line" the shorter "brevita-disable"
            // is followed by '-', so it cannot match.
            if (body.substr(0, w.size()) == w && (body.size() == w.size() || body[w.size()] == ' ' ||
                                                  body[w.size()] == '\t')) {
                d.kind = kind;
                d.rules = RuleList(body.substr(w.size()));
                known = true;
                break;
            }
        }
        if (!known)
            continue;
        d.begin = at;
        d.end = close + 3;
        out.push_back(std::move(d));
    }
    return out;
}

// Findings must hold positions in this same `text`; CheckDictionaryParagraph therefore shifts its
// own before calling.
void FilterDisabledFindings(std::string_view text, std::vector<LintFinding>* findings)
{
    if (findings->empty() || text.find("brevita-") == std::string_view::npos)
        return;
    std::vector<Off> offs;
    std::vector<Off> open; // disables waiting for their enable
    for (const LintDirective& d : LintDirectives(text)) {
        if (d.kind == LintDirective::NextLine) {
            // The next line that is not itself only a directive: several stacked above a line all count.
            size_t b = d.end, e = d.end;
            do {
                size_t eol = text.find('\n', e);
                b = eol == std::string_view::npos ? text.size() : eol + 1;
                e = text.find('\n', b);
                e = e == std::string_view::npos ? text.size() : e;
            } while (b < text.size() && OnlyDirective(text.substr(b, e - b)));
            offs.push_back({b, e, d.rules});
        } else if (d.kind == LintDirective::Disable) {
            // Runs to the end of the text unless an enable shortens it.
            open.push_back({d.end, text.size(), d.rules});
        } else {
            // An enable closes the disables of the same rules; a bare enable closes them all.
            for (size_t i = open.size(); i-- > 0;) {
                // A bare disable has an empty list, so an enable that names rules leaves it open.
                if (d.rules.empty() || SameRules(open[i].rules, d.rules)) {
                    open[i].end = d.begin;
                    offs.push_back(open[i]);
                    open.erase(open.begin() + long(i));
                }
            }
        }
    }
    // Disables still open keep the end they were given, the end of the text.
    offs.insert(offs.end(), open.begin(), open.end());
    if (offs.empty())
        return;
    findings->erase(std::remove_if(findings->begin(), findings->end(),
                                   [&](const LintFinding& f) {
                                       return std::any_of(offs.begin(), offs.end(),
                                                          [&](const Off& o) { return Covers(o, f); });
                                   }),
                    findings->end());
}
