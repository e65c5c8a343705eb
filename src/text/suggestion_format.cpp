#include "suggestion_format.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using ordered_json = nlohmann::ordered_json;

const char kNotFoundText[] = "本文中に見つかりません";
static const char kOverlapText[] = "ほかの指摘と範囲が重なるため適用していません";

// Where each found suggestion begins and ends: [2i] the begin, [2i + 1] the end.
static std::vector<TextPosition> Positions(const std::vector<Located>& located, const std::string& manuscript)
{
    std::vector<size_t> offsets;
    for (const Located& l : located) {
        offsets.push_back(l.found ? l.begin : 0);
        offsets.push_back(l.found ? l.end : 0);
    }
    return TextPositions(manuscript, offsets);
}

static bool Found(const std::vector<Located>& located, size_t i)
{
    return i < located.size() && located[i].found;
}

std::string SuggestionsJson(const std::string& summary, const std::vector<Suggestion>& suggestions,
                            const std::vector<Located>& located, const std::string& manuscript)
{
    std::vector<TextPosition> positions = Positions(located, manuscript);
    ordered_json document;
    document["summary"] = summary;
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
        item["line"] = found ? ordered_json(positions[2 * i].line) : ordered_json();
        item["column"] = found ? ordered_json(positions[2 * i].column) : ordered_json();
        item["start"] = found ? ordered_json(positions[2 * i].codePoint) : ordered_json();
        item["end"] = found ? ordered_json(positions[2 * i + 1].codePoint) : ordered_json();
        document["suggestions"].push_back(item);
    }
    // The texts came through a JSON parser and are valid UTF-8; replacing keeps the command from failing if not.
    return document.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

// A field on one line: line breaks and tabs written as escapes.
static std::string OneLine(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

static std::string Described(const Suggestion& s)
{
    std::string line = "[" + s.category + "] " + OneLine(s.original) + " → " + OneLine(s.replacement);
    if (!s.reason.empty())
        line += " (" + OneLine(s.reason) + ")";
    return line;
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

std::string SuggestionsNotApplied(const std::string& fileName, const std::vector<Suggestion>& suggestions,
                                  const std::vector<Located>& located, const std::vector<size_t>& applied)
{
    std::string out;
    for (size_t i = 0; i < suggestions.size(); ++i) {
        if (std::find(applied.begin(), applied.end(), i) != applied.end())
            continue;
        const char* why = Found(located, i) ? kOverlapText : kNotFoundText;
        out += fileName + ": " + Described(suggestions[i]) + "（" + why + "）\n";
    }
    return out;
}
