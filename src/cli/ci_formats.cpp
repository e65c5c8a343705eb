// checkstyle, SARIF and rdjson from one list of findings. JSON through nlohmann/json; XML escaped here (attribute
// values only).
#include "cli/ci_formats.h"
#include "text/locate.h"
#include "text/positions.h"
#include "text/suggestions.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using json = nlohmann::ordered_json;

CiFinding MakeCiFinding(const std::string& file, const std::string& text, const std::vector<size_t>& lines,
                        size_t begin, size_t end)
{
    CiFinding f;
    f.file = file;
    LinePosition b = PositionOf(text, lines, begin, ColumnUnit::CodePoint);
    LinePosition e = PositionOf(text, lines, end, ColumnUnit::CodePoint);
    f.line = b.line + 1;
    f.column = b.column + 1;
    f.endLine = e.line + 1;
    f.endColumn = e.column + 1;
    // The same places counted in UTF-8 bytes, for rdjson. In a line "あいう" the third character
    // starts at byte 6, so column is 3 and byteColumn is 7.
    f.byteColumn = PositionOf(text, lines, begin, ColumnUnit::Utf8).column + 1;
    f.endByteColumn = PositionOf(text, lines, end, ColumnUnit::Utf8).column + 1;
    return f;
}

// The names here must match those CiReport tells apart, since CiReport writes rdjson for a name it
// does not know.
bool IsCiFormat(const std::string& format)
{
    return format == "checkstyle" || format == "sarif" || format == "rdjson";
}

// An XML attribute value: markup characters as entities; characters XML 1.0 cannot hold (C0 controls other than
// tab and line breaks) as U+FFFD, so a finding about a control character still gives a well-formed file.
static std::string XmlAttribute(const std::string& s)
{
    std::string out;
    for (char c : s) {
        // Line breaks and tabs become character references because an XML parser turns raw ones in
        // an attribute into spaces. The apostrophe can stay, as the attributes are put in double
        // quotes.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default:
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // each byte of a Japanese character would be replaced.
            if (static_cast<unsigned char>(c) < 0x20)
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
    return out;
}

// Valid UTF-8 with U+FFFD for what is not, as XML needs (JSON gets the same from nlohmann's replace handler).
static std::string Utf8Clean(const std::string& s)
{
    // Dumping replaces the invalid bytes and parsing undoes the JSON escapes, so valid text comes
    // back unchanged.
    return json::parse(json(s).dump(-1, ' ', false, json::error_handler_t::replace)).get<std::string>();
}

// Groups findings by file, in the order of files. A file without findings still gets an empty
// element, a finding whose file is not listed is left out, and a name listed twice would repeat
// its findings. Only the start position is written, and no fix.
static std::string Checkstyle(const std::vector<std::string>& files, const std::vector<CiFinding>& findings)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<checkstyle version=\"4.3\">\n";
    for (const std::string& file : files) {
        out += "<file name=\"" + XmlAttribute(Utf8Clean(file)) + "\">\n";
        for (const CiFinding& f : findings) {
            if (f.file != file)
                continue;
            out += "<error line=\"" + std::to_string(f.line) + "\" column=\"" + std::to_string(f.column) +
                   "\" severity=\"" + (f.source == "Gemini" ? "info" : "warning") + "\" message=\"" +
                   XmlAttribute(Utf8Clean(f.message)) + "\" source=\"" + XmlAttribute(f.source + "." + f.rule) +
                   "\"/>\n";
        }
        out += "</file>\n";
    }
    return out + "</checkstyle>\n";
}

// A relative reference in a URI: unreserved characters and '/' kept, all else percent-encoded.
static std::string UriReference(const std::string& path)
{
    std::string out;
    // The unsigned type matters: a negative char shifted right would index outside kHex.
    for (unsigned char c : path) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out += char(c);
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            out += '%';
            // One byte gives two hex digits: 0xE3 has the halves 14 and 3 and becomes %E3, so "あ"
            // becomes %E3%81%82.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

static json SarifRegion(const CiFinding& f)
{
    return {{"startLine", f.line}, {"startColumn", f.column}, {"endLine", f.endLine}, {"endColumn", f.endColumn}};
}

// Builds one run that holds the rules and the results. Columns come from the code point fields, in
// agreement with the columnKind declared below; using the byte columns here would shift the marks
// in Japanese text.
static std::string Sarif(const std::vector<CiRule>& rules, const std::vector<CiFinding>& findings)
{
    json driverRules = json::array();
    for (const CiRule& r : rules)
        driverRules.push_back({{"id", r.id}, {"shortDescription", {{"text", r.name}}}});
    json results = json::array();
    for (const CiFinding& f : findings) {
        auto rule = std::find_if(rules.begin(), rules.end(), [&](const CiRule& r) { return r.id == f.rule; });
        json location = {{"physicalLocation",
                          {{"artifactLocation", {{"uri", UriReference(f.file)}}}, {"region", SarifRegion(f)}}}};
        json result = {{"ruleId", f.rule}};
        // The index points into driverRules, which was filled in the order of rules; sorting one
        // without the other would break it. A finding with an unlisted rule keeps its ruleId and
        // gets no index.
        if (rule != rules.end())
            result["ruleIndex"] = rule - rules.begin();
        result["level"] = f.source == "Gemini" ? "note" : "warning";
        result["message"] = {{"text", f.message}};
        // json::array is spelled out because nlohmann/json turns a brace list of string-led pairs
        // into an object.
        result["locations"] = json::array({location});
        // The fix deletes the same region that the result marks and puts the replacement in its
        // place.
        if (f.hasFix)
            result["fixes"] = json::array(
                {{{"description", {{"text", "「" + f.fix + "」に置き換える"}}},
                  {"artifactChanges",
                   json::array({{{"artifactLocation", {{"uri", UriReference(f.file)}}},
                                 {"replacements", json::array({{{"deletedRegion", SarifRegion(f)},
                                                                {"insertedContent", {{"text", f.fix}}}}})}}})}}});
        results.push_back(std::move(result));
    }
    json log = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                {"version", "2.1.0"},
                {"runs", json::array({{{"tool", {{"driver", {{"name", "brevita-check"}, {"rules", driverRules}}}}},
                                       {"columnKind", "unicodeCodePoints"},
                                       {"results", results}}})}};
    return log.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

static json RdjsonPosition(size_t line, size_t column)
{
    return {{"line", line}, {"column", column}};
}

// Uses byte columns, since rdjson counts columns in UTF-8 bytes. A suggestion reuses the range of
// its finding.
static std::string Rdjson(const std::vector<CiFinding>& findings)
{
    json diagnostics = json::array();
    for (const CiFinding& f : findings) {
        json range = {{"start", RdjsonPosition(f.line, f.byteColumn)}, {"end", RdjsonPosition(f.endLine, f.endByteColumn)}};
        json d = {{"message", f.message},
                  {"location", {{"path", f.file}, {"range", range}}},
                  {"severity", f.source == "Gemini" ? "INFO" : "WARNING"},
                  {"source", {{"name", f.source}}},
                  {"code", {{"value", f.rule}}}};
        if (f.hasFix)
            d["suggestions"] = json::array({{{"range", range}, {"text", f.fix}}});
        diagnostics.push_back(std::move(d));
    }
    json report = {{"source", {{"name", "brevita-check"}}}, {"diagnostics", diagnostics}};
    // An indent of -1 puts the whole report on one line.
    return report.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string CiReport(const std::string& format, const std::vector<std::string>& files,
                     const std::vector<CiRule>& rules, const std::vector<CiFinding>& findings)
{
    if (format == "checkstyle")
        return Checkstyle(files, findings);
    if (format == "sarif")
        return Sarif(rules, findings);
    return Rdjson(findings);
}

// Turns the located suggestions into findings and hands them to CiReport as a report on a single
// file. suggestions and located belong together by index.
std::string SuggestionsCiReport(const std::string& format, const std::string& file,
                                const std::vector<Suggestion>& suggestions, const std::vector<Located>& located,
                                const std::string& manuscript)
{
    std::vector<CiRule> rules;
    // The category serves as both id and name, and f.rule below takes the same string, which is
    // how Sarif finds the index of the rule.
    for (const char* category : kSuggestionCategories)
        rules.push_back({category, category});
    std::vector<size_t> lines = LineStarts(manuscript);
    std::vector<CiFinding> findings;
    for (size_t i = 0; i < suggestions.size() && i < located.size(); i++) {
        // A suggestion that was not found has no position to report, so it does not appear in the
        // report.
        if (!located[i].found)
            continue;
        const Suggestion& s = suggestions[i];
        CiFinding f = MakeCiFinding(file, manuscript, lines, located[i].begin, located[i].end);
        f.rule = s.category;
        // Reads 「original」→「replacement」：reason; without a reason the colon goes too.
        f.message = "「" + s.original + "」→「" + s.replacement + "」" + (s.reason.empty() ? "" : "：" + s.reason);
        // The three writers compare against this exact string to give the lower severity; another
        // spelling here would turn the suggestions into warnings.
        f.source = "Gemini";
        f.hasFix = true;
        f.fix = s.replacement;
        findings.push_back(std::move(f));
    }
    return CiReport(format, {file}, rules, findings);
}
