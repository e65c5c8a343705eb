/*
 * Renders suggestion lists as one JSON document, as one line per item, or as Markdown, and lists
 * the findings that an apply plan skipped. The JSON and per-line forms first turn the located
 * begins and ends into positions in one batch, then read item i's pair from that table once the
 * item is known to be found. Per-line output and the skipped findings share one description
 * builder that escapes control characters, whereas Markdown keeps line breaks and indents what
 * follows them. No state is held between calls.
 */
#include "suggestion_format.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

using ordered_json = nlohmann::ordered_json;

const char kNotFoundText[] = "本文中に見つかりません";

// Where each found suggestion begins and ends: [2i] the begin, [2i + 1] the end.
static std::vector<TextPosition> Positions(const std::vector<Located>& located, const std::string& manuscript)
{
    std::vector<size_t> offsets;
    for (const Located& l : located) {
        // An item not found still adds two zeros, so that item i's pair stays at 2i and 2i + 1.
        // With flags found, not found, found, the third item's begin is at index 4; skipping the
        // second would move it to 2.
        offsets.push_back(l.found ? l.begin : 0);
        offsets.push_back(l.found ? l.end : 0);
    }
    return TextPositions(manuscript, offsets);
}

// An index past the end of a shorter `located` counts as not found. True therefore also means that
// `positions` has entries at 2i and 2i + 1, so test this before indexing it.
static bool Found(const std::vector<Located>& located, size_t i)
{
    return i < located.size() && located[i].found;
}

std::string SuggestionsJson(const std::string& summary, const std::vector<Suggestion>& suggestions,
                            const std::vector<Located>& located, const std::string& manuscript)
{
    std::vector<TextPosition> positions = Positions(located, manuscript);
    // ordered_json writes members in the order they are first assigned, so the assignments below
    // fix the order of the output.
    ordered_json document;
    document["summary"] = summary;
    // Set even when there are no suggestions, so that an empty list prints as [] and the member is
    // not missing.
    document["suggestions"] = ordered_json::array();
    for (size_t i = 0; i < suggestions.size(); ++i) {
        const Suggestion& s = suggestions[i];
        ordered_json item;
        item["category"] = s.category;
        item["original"] = s.original;
        item["replacement"] = s.replacement;
        item["reason"] = s.reason;
        item["found"] = Found(located, i);
        bool found = Found(located, i);
        // A default-constructed ordered_json is null. Line and column describe the begin only; the
        // end is given just as a code point count.
        item["line"] = found ? ordered_json(positions[2 * i].line) : ordered_json();
        item["column"] = found ? ordered_json(positions[2 * i].column) : ordered_json();
        item["start"] = found ? ordered_json(positions[2 * i].codePoint) : ordered_json();
        item["end"] = found ? ordered_json(positions[2 * i + 1].codePoint) : ordered_json();
        document["suggestions"].push_back(item);
    }
    // The texts came through a JSON parser and are valid UTF-8; replacing keeps the command from failing if not.
    return document.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

// A field on one line: line breaks and tabs written as escapes, other control characters as \xNN (this goes to a
// terminal, where an escape sequence would act).
static std::string OneLine(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Where plain char is signed, a UTF-8 byte such as 0xE3 is negative and would pass the <
        // 0x20 test, turning Japanese text into escapes.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u == 0x7F) {
            // The escape is four characters and a terminating zero: ESC (0x1B) becomes the text
            // \x1B.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
            out += escaped;
        } else
            out += c;
    }
    return out;
}

static std::string Described(const std::string& category, const std::string& original,
                             const std::string& replacement, const std::string& reason)
{
    std::string line = "[" + category + "] " + OneLine(original) + " → " + OneLine(replacement);
    if (!reason.empty())
        line += " (" + OneLine(reason) + ")";
    return line;
}

static std::string Described(const Suggestion& s)
{
    return Described(s.category, s.original, s.replacement, s.reason);
}

std::string SuggestionsUnix(const std::string& fileName, const std::vector<Suggestion>& suggestions,
                            const std::vector<Located>& located, const std::string& manuscript)
{
    std::vector<TextPosition> positions = Positions(located, manuscript);
    std::string out;
    for (size_t i = 0; i < suggestions.size(); ++i) {
        if (Found(located, i))
            out += fileName + ":" + std::to_string(positions[2 * i].line) + ":" +
                   std::to_string(positions[2 * i].column) + ": " + Described(suggestions[i]) + "\n";
        else
            out += fileName + ": " + Described(suggestions[i]) + "（" + kNotFoundText + "）\n";
    }
    return out;
}

std::string FindingsNotApplied(const std::string& fileName, const std::vector<Finding>& findings,
                               const ApplyPlan& plan)
{
    std::string out;
    // Each entry pairs an index into `findings` with its reason, so the plan must have been made
    // from this same list.
    for (const auto& [i, why] : plan.skipped) {
        const Finding& f = findings[i];
        out += fileName + ": " + Described(f.rule, f.original, f.replacement, f.message) + "（" + why + "）\n";
    }
    return out;
}

// A field's own line breaks, indented to stay inside its list item.
static std::string InItem(const std::string& field)
{
    std::string out;
    for (char c : field) {
        out += c;
        if (c == '\n')
            out += "   ";
    }
    return out;
}

std::string SuggestionsMarkdown(const std::string& summary, const std::vector<Suggestion>& suggestions)
{
    std::string out;
    if (!summary.empty())
        out += "## 要約\n\n" + summary + "\n\n";
    out += "## 指摘（" + std::to_string(suggestions.size()) + " 件）\n\n";
    for (size_t i = 0; i < suggestions.size(); ++i) {
        const Suggestion& s = suggestions[i];
        std::string number = std::to_string(i + 1) + ". ";
        out += number + "**[" + (s.category.empty() ? "その他" : s.category) + "]** 「" + InItem(s.original) + "」";
        // An item that is not applicable shows its original with no arrow, which keeps it distinct
        // from an applicable one whose empty replacement means deletion.
        if (s.applicable)
            out += " → " + (s.replacement.empty() ? std::string("（削除）") : "「" + InItem(s.replacement) + "」");
        out += "\n";
        if (!s.reason.empty())
            out += "   " + InItem(s.reason) + "\n";
        out += "\n";
    }
    return out;
}
