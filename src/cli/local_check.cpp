// brevita-check --local: prints the lint findings as `FILE:LINE:COLUMN: [rule] message` or JSON, or the fixed text.
#include "cli/local_check.h"
#include "cli/ci_formats.h"
#include "cli/manuscript_input.h"
#include "text/diff.h"
#include "text/findings.h"
#include "text/lint.h"
#include "text/lint/check_text.h"
#include "text/lint/dictionary_file.h"
#include "text/lint_words.h"
#include "text/positions.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Turns the arguments into lint settings, an output mode and a list of inputs, then reads, decodes
// and checks the inputs one after another. With --fix the loop writes the fixed text or its diff;
// the unix format prints each finding as it is reached, while JSON and the CI formats collect
// findings across the inputs and print one report after the loop. Problems go to standard error
// and are remembered in flags, so one bad input does not stop the rest and the flags decide the
// exit status at the end.
static const char kLocalUsage[] =
    "usage: brevita-check --local [--format unix|json|checkstyle|sarif|rdjson] [--fix [--diff]] [--rule ID=off|on|N]...\n"
    "                             [--dict FILE]... [FILE...]\n"
    "\n"
    "Checks Japanese manuscripts with the local rules (no API key, no network). Reads standard input when no\n"
    "FILE is given or FILE is '-'. Files are read as the window reads them: UTF-8 (with or without a byte-order\n"
    "mark) or Shift_JIS (CP932, said on standard error; --fix prints it back in the file's encoding).\n"
    "  --format unix  FILE:LINE:COLUMN: [rule] message, one finding a line (the default)\n"
    "  --format json  {\"findings\":[{rule, message, line, column, start, end, fix?}]} (and file, for several\n"
    "                 files); start and end count code points from the beginning of the file, CR LF as two\n"
    "  --format checkstyle|sarif|rdjson\n"
    "                 for CI: checkstyle XML, SARIF 2.1.0 (columns in code points) or reviewdog's rdjson\n"
    "                 (columns in UTF-8 bytes), fixes included; lines from 1, split at LF, CR LF or CR\n"
    "  --fix          print the text with every fix applied instead\n"
    "  --diff         with --fix: print a unified diff that patch(1) applies to each FILE instead\n"
    "  --rule ID=V    turn a rule off or on, set its number, or pick its choice (style-mix=auto|desumasu|dearu);\n"
    "                 several times\n"
    "  --dict FILE    a team's dictionary in prh's YAML (several times); its findings are [dict] with the\n"
    "                 expected form as the fix. A broken one is reported and the other rules still run (exit 2)\n"
    "A .md file, or text with Markdown headings, lists or code, is read as Markdown: code, link targets and HTML\n"
    "are not prose.\n"
    "\n"
    "Exit status: 0 no findings, 1 findings, 2 bad usage, an unreadable file or a broken dictionary.\n";

// Code-point positions of byte offsets, walking the text once: lines split at LF; CR is a code point like any.
struct PositionWalker
{
    // Held by reference, so the string must outlive the walker and stay unchanged while it is in
    // use.
    const std::string& text;
    size_t byte = 0, codePoint = 0, line = 1, lineStart = 0; // lineStart: code point where the line begins

    void To(size_t target)
    {
        for (; byte < target && byte < text.size(); byte++) {
            unsigned char c = text[byte];
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a
            // three-byte kana adds one code point.
            if ((c & 0xC0) == 0x80)
                continue;
            codePoint++;
            if (c == '\n') {
                line++;
                // The LF itself has been counted by now, so this is the first code point of the
                // next line.
                lineStart = codePoint;
            }
        }
    }
};

// The text with every fix applied through the same guarded replacement as the window's; the fixes left out (two
// on one span, a fix with control characters) are listed on standard error.
static std::string FixedManuscript(const char* name, const std::string& text, const std::vector<LintFinding>& lint)
{
    std::vector<Finding> findings;
    std::vector<size_t> fixable;
    for (const LintFinding& f : lint) {
        // Taken before the push below, size() is the index this finding is about to get. Findings
        // without a fix are pushed too, which keeps the indexes in step with `lint`.
        if (f.hasFix)
            fixable.push_back(findings.size());
        findings.push_back(FindingOf(text, f));
    }
    ApplyPlan plan = PlanApply(findings, fixable, text);
    Document doc;
    // The document must hold the very text the plan was made from, because the edits are offsets
    // into it; they all go in with one call.
    ResetDocument(doc, text);
    ReplaceRanges(doc, plan.edits);
    // Walks the text as it was before the fixes, so the listed positions match the user's file and
    // not the printed output.
    PositionWalker at{text};
    for (const auto& [i, why] : plan.skipped) {
        at.To(findings[i].begin);
        std::fprintf(stderr, "%s:%zu:%zu: [%s] %s\n", name, at.line, at.codePoint - at.lineStart + 1,
                     findings[i].rule.c_str(), why);
    }
    return doc.text;
}

int RunLocalCheck(int argc, char** argv)
{
    LintSettings settings = DefaultLintSettings();
    std::string format = "unix";
    bool fix = false, diff = false;
    std::vector<const char*> files;
    std::vector<std::string> dictionaries;
    for (int i = 0; i < argc; i++) {
        std::string arg = argv[i];
        std::string error;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kLocalUsage, stdout);
            return 0;
        } else if ((arg == "--format" || arg == "--rule" || arg == "--dict") && i + 1 >= argc) {
            // Tested ahead of the branches that read argv[++i], which therefore cannot step past
            // the last argument. The `--name=value` spellings carry their value with them and do
            // not come here.
            std::fprintf(stderr, "brevita-check: %s needs a value\n%s", arg.c_str(), kLocalUsage);
            return 2;
        } else if (arg == "--format" || arg.rfind("--format=", 0) == 0) {
            // ++i also consumes the value, so the loop does not take it for a file name; 9 is the
            // length of "--format=".
            format = arg == "--format" ? argv[++i] : arg.substr(9);
            if (format != "unix" && format != "json" && !IsCiFormat(format)) {
                std::fprintf(stderr, "brevita-check: unknown format '%s' (unix, json, checkstyle, sarif or "
                                     "rdjson)\n", format.c_str());
                return 2;
            }
        } else if (arg == "--fix") {
            fix = true;
        } else if (arg == "--diff") {
            diff = true;
        } else if (arg == "--rule" || arg.rfind("--rule=", 0) == 0) {
            std::string value = arg == "--rule" ? argv[++i] : arg.substr(7);
            if (!ParseLintRuleSetting(value, &settings, &error)) {
                std::fprintf(stderr, "brevita-check: --rule %s: %s\n", value.c_str(), error.c_str());
                return 2;
            }
        } else if (arg == "--dict" || arg.rfind("--dict=", 0) == 0) {
            dictionaries.push_back(arg == "--dict" ? argv[++i] : arg.substr(7));
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and falls through to the files as standard
            // input. Other names that begin with a dash count as options, so such a file has to be
            // given as ./-name.
            std::fprintf(stderr, "brevita-check: unknown option '%s'\n%s", arg.c_str(), kLocalUsage);
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    // Tested after the loop, so --diff may come before --fix.
    if (diff && !fix) {
        std::fprintf(stderr, "brevita-check: --diff goes with --fix\n%s", kLocalUsage);
        return 2;
    }
    if (files.empty())
        files.push_back("-");

    // settings.on runs parallel to LintRules(), so one index serves both. The word data is opened
    // only when an enabled rule needs it, and a failure there prints a notice without changing the
    // exit status.
    bool wordsWanted = false;
    for (size_t i = 0; i < LintRules().size(); i++)
        wordsWanted = wordsWanted || (LintRules()[i].needsWords && settings.on[i]);
    std::string notice;
    if (wordsWanted && !OpenLintWords(LintDictionaryFolder(), &notice))
        std::fprintf(stderr, "brevita-check: %s\n", notice.c_str());

    // A broken dictionary is reported; the other rules (and the other dictionaries) still run.
    Dictionary dictionary;
    bool dictionaryBroken = false;
    for (const std::string& path : dictionaries) {
        std::string error;
        if (!LoadDictionaryFile(path, &dictionary, &error)) {
            std::fprintf(stderr, "brevita-check: %s\n", error.c_str());
            dictionaryBroken = true;
        }
    }

    // Has to come before the first read of standard input and the first byte of a report, or CR LF
    // could be translated and the offsets would no longer fit the file.
    UseBinaryStandardStreams();
    // The ordered type prints keys in the order they are set, and the array exists from the start,
    // so a run without findings still prints {"findings":[]}.
    nlohmann::ordered_json json = {{"findings", nlohmann::ordered_json::array()}};
    size_t total = 0;
    bool unreadable = false, refused = false;
    std::vector<std::string> ciFiles;
    std::vector<CiFinding> ci;
    for (const char* path : files) {
        // As the window reads a file; one that cannot be read is reported and the others still checked.
        const char* name = std::strcmp(path, "-") ? path : "<stdin>";
        ManuscriptInput in = ReadManuscriptInput(path, kMaxManuscriptBytes);
        if (!in.ok) {
            std::fprintf(stderr, "brevita-check: cannot read %s: %s\n", name, in.error.c_str());
            unreadable = true;
            continue;
        }
        if (!in.note.empty())
            std::fprintf(stderr, "brevita-check: %s: %s\n", name, in.note.c_str());
        const std::string& text = in.text;
        // Set anew for each input, since the same settings object serves them all.
        settings.markdown = IsMarkdownFileName(path);
        std::vector<LintFinding> findings = CheckText(text, settings, dictionary);
        // Counted before the --fix branch, so a run that fixes everything it found still exits
        // with 1.
        total += findings.size();
        if (fix) {
            std::string fixed = FixedManuscript(name, text, findings), bytes;
            std::string refusal = OutputRefusal(fixed, in.format);
            // The fixed text is tested against the input's own encoding before anything is
            // written; a refused file prints nothing to standard output and raises the exit status
            // to at least 1.
            if (!refusal.empty()) {
                std::fprintf(stderr, "brevita-check: %s: %s\n", name, refusal.c_str());
                refused = true;
                continue;
            }
            EncodeManuscriptOutput(fixed, in.format, bytes);
            if (diff) {
                // The diff compares encoded bytes, as patch(1) will meet them in the file. If the
                // text cannot be encoded back, its decoded form is compared instead.
                std::string before;
                if (!EncodeManuscriptOutput(text, in.format, before))
                    before = text;
                bytes = UnifiedDiff(before, bytes, name, name);
            }
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            continue;
        }
        if (IsCiFormat(format)) {
            // Recorded before its findings are looked at, so a file without any is still listed;
            // an unreadable one has already been skipped.
            ciFiles.push_back(name);
            std::vector<size_t> lines = LineStarts(text);
            for (const LintFinding& f : findings) {
                CiFinding c = MakeCiFinding(name, text, lines, f.begin, f.end);
                c.rule = f.rule;
                c.message = f.message;
                c.source = "brevita";
                c.hasFix = f.hasFix;
                c.fix = f.fix;
                ci.push_back(std::move(c));
            }
            continue;
        }
        PositionWalker at{text};
        for (const LintFinding& f : findings) {
            at.To(f.begin);
            size_t line = at.line, column = at.codePoint - at.lineStart + 1, start = at.codePoint;
            if (format == "unix") {
                std::printf("%s:%zu:%zu: [%s] %s\n", name, line, column, f.rule, f.message.c_str());
                continue;
            }
            // A copy walks on to the end while `at` stays at the start: the next finding may begin
            // before this one ends, and a walker cannot go back.
            PositionWalker end = at;
            end.To(f.end);
            nlohmann::ordered_json item;
            // Depends on how many inputs were named, not on how many could be read.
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
    // Invalid UTF-8 in a message or name is replaced with U+FFFD; the default handler would throw
    // and lose the report.
    if (format == "json" && !fix)
        std::printf("%s\n", json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    if (IsCiFormat(format) && !fix) {
        std::vector<CiRule> rules;
        for (const LintRuleInfo& r : LintRules())
            rules.push_back({r.id, r.name});
        std::fputs(CiReport(format, ciFiles, rules, ci).c_str(), stdout);
    }
    std::fflush(stdout);
    // 2 outranks 1: one unreadable file and three findings elsewhere give 2. A refused output
    // gives 1 by itself.
    return unreadable || dictionaryBroken ? 2 : total || refused ? 1 : 0;
}
