// brevita-check --local: prints the lint findings as `FILE:LINE:COLUMN: [rule] message` or JSON, or the fixed text.
#include "cli/local_check.h"
#include "text/lint.h"
#include "text/lint_words.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

static const char kLocalUsage[] =
    "usage: brevita-check --local [--format unix|json] [--fix] [--rule ID=off|on|N]... [FILE...]\n"
    "\n"
    "Checks Japanese manuscripts with the local rules (no API key, no network). Reads standard input when no\n"
    "FILE is given or FILE is '-'.\n"
    "  --format unix  FILE:LINE:COLUMN: [rule] message, one finding a line (the default)\n"
    "  --format json  {\"findings\":[{rule, message, line, column, start, end, fix?}]} (and file, for several\n"
    "                 files); start and end count code points from the beginning of the file, CR LF as two\n"
    "  --fix          print the text with every fix applied instead\n"
    "  --rule ID=V    turn a rule off or on, set its number, or pick its choice (style-mix=auto|desumasu|dearu);\n"
    "                 several times\n"
    "A .md file, or text with Markdown headings, lists or code, is read as Markdown: code, link targets and HTML\n"
    "are not prose.\n"
    "\n"
    "Exit status: 0 no findings, 1 findings, 2 bad usage or an unreadable file.\n";

// Code-point positions of byte offsets, walking the text once: lines split at LF; CR is a code point like any.
struct PositionWalker
{
    const std::string& text;
    size_t byte = 0, codePoint = 0, line = 1, lineStart = 0; // lineStart: code point where the line begins

    void To(size_t target)
    {
        for (; byte < target && byte < text.size(); byte++) {
            unsigned char c = text[byte];
            if ((c & 0xC0) == 0x80)
                continue;
            codePoint++;
            if (c == '\n') {
                line++;
                lineStart = codePoint;
            }
        }
    }
};

static bool ReadAll(const char* path, std::string* text)
{
    if (!std::strcmp(path, "-")) {
        std::ostringstream in;
        in << std::cin.rdbuf();
        *text = in.str();
        return true;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// A .md or .markdown file is read as Markdown whatever it holds (other text only when it looks like Markdown).
static bool MarkdownName(std::string name)
{
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* e : {".md", ".markdown"})
        if (name.size() >= std::strlen(e) && name.compare(name.size() - std::strlen(e), std::string::npos, e) == 0)
            return true;
    return false;
}

int RunLocalCheck(int argc, char** argv)
{
    LintSettings settings = DefaultLintSettings();
    std::string format = "unix";
    bool fix = false;
    std::vector<const char*> files;
    for (int i = 0; i < argc; i++) {
        std::string arg = argv[i];
        std::string error;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kLocalUsage, stdout);
            return 0;
        } else if ((arg == "--format" || arg == "--rule") && i + 1 >= argc) {
            std::fprintf(stderr, "brevita-check: %s needs a value\n%s", arg.c_str(), kLocalUsage);
            return 2;
        } else if (arg == "--format" || arg.rfind("--format=", 0) == 0) {
            format = arg == "--format" ? argv[++i] : arg.substr(9);
            if (format != "unix" && format != "json") {
                std::fprintf(stderr, "brevita-check: unknown format '%s' (unix or json)\n", format.c_str());
                return 2;
            }
        } else if (arg == "--fix") {
            fix = true;
        } else if (arg == "--rule" || arg.rfind("--rule=", 0) == 0) {
            std::string value = arg == "--rule" ? argv[++i] : arg.substr(7);
            if (!ParseLintRuleSetting(value, &settings, &error)) {
                std::fprintf(stderr, "brevita-check: --rule %s: %s\n", value.c_str(), error.c_str());
                return 2;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "brevita-check: unknown option '%s'\n%s", arg.c_str(), kLocalUsage);
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty())
        files.push_back("-");

    bool wordsWanted = false;
    for (size_t i = 0; i < LintRules().size(); i++)
        wordsWanted = wordsWanted || (LintRules()[i].needsWords && settings.on[i]);
    std::string notice;
    if (wordsWanted && !OpenLintWords(LintDictionaryFolder(), &notice))
        std::fprintf(stderr, "brevita-check: %s\n", notice.c_str());

    UseBinaryStandardStreams();
    nlohmann::ordered_json json = {{"findings", nlohmann::ordered_json::array()}};
    size_t total = 0;
    for (const char* path : files) {
        std::string text;
        if (!ReadAll(path, &text)) {
            std::fprintf(stderr, "brevita-check: cannot read %s\n", path);
            return 2;
        }
        settings.markdown = MarkdownName(path);
        std::vector<LintFinding> findings = LintText(text, settings);
        total += findings.size();
        if (fix) {
            std::string fixed = ApplyLintFixes(text, findings);
            std::fwrite(fixed.data(), 1, fixed.size(), stdout);
            continue;
        }
        const char* name = std::strcmp(path, "-") ? path : "<stdin>";
        PositionWalker at{text};
        for (const LintFinding& f : findings) {
            at.To(f.begin);
            size_t line = at.line, column = at.codePoint - at.lineStart + 1, start = at.codePoint;
            if (format == "unix") {
                std::printf("%s:%zu:%zu: [%s] %s\n", name, line, column, f.rule, f.message.c_str());
                continue;
            }
            PositionWalker end = at;
            end.To(f.end);
            nlohmann::ordered_json item;
            if (files.size() > 1)
                item["file"] = name;
            item["rule"] = f.rule;
            item["message"] = f.message;
            item["line"] = line;
            item["column"] = column;
            item["start"] = start;
            item["end"] = end.codePoint;
            if (f.hasFix)
                item["fix"] = f.fix;
            json["findings"].push_back(std::move(item));
        }
    }
    if (format == "json" && !fix)
        std::printf("%s\n", json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    std::fflush(stdout);
    return total ? 1 : 0;
}
