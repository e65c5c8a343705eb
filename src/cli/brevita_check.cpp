// brevita-check: proofreads a manuscript from a file or standard input and prints the advice.
#include "client/api_key.h"
#include "client/explanation.h"
#include "client/models.h"
#include "cli/ci_formats.h"
#include "cli/local_check.h"
#include "cli/lsp_server.h"
#include "cli/manuscript_input.h"
#include "client/check_in_parts.h"
#include "client/proofreading.h"
#include "text/diff.h"
#include "client/usage.h"
#include "text/findings.h"
#include "text/locate.h"
#include "text/suggestion_format.h"
#include "text/suggestions.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// Runs one proofreading check from the command line and turns its result into an exit status. main
// hands --lsp and --local to their own runners; otherwise it parses the options, reads the
// manuscript, calls CheckManuscript, and passes the result to Print as prose or to
// PrintSuggestions as a list, report or corrected text. Results go to standard output, while
// notices, progress and reasons go to standard error, so a script can capture one without the
// other. Print closes standard output, so a run may call it only once, and nothing can be written
// there afterwards.
static const char kUsage[] =
    "usage: brevita-check [--model NAME] [--thinking low|medium|high] [--format FORMAT] [--fix [--diff]]\n"
    "                     [--part-size N] [--verbose] [FILE]\n"
    "       brevita-check --list-models\n"
    "       brevita-check --lsp [--stdio]\n"
    "       brevita-check --local [--format unix|json|FORMAT] [--fix [--diff]] [--rule ID=off|N] [--dict FILE] [FILE...]\n"
    "\n"
    "Proofreads a Japanese manuscript with the Gemini API and prints the editor's advice.\n"
    "The manuscript is read from FILE, or from standard input when FILE is missing or '-'.\n"
    "It is read as the window reads a file: UTF-8 (with or without a byte-order mark) or Shift_JIS (CP932).\n"
    "\n"
    "  --model NAME    the service's model (default gemini-flash-latest; the window's model setting in\n"
    "                  imgui.ini is not read here)\n"
    "  --thinking low|medium|high\n"
    "                  how long the model may think before it answers (default low: the first words\n"
    "                  come soonest); models that do not think ignore it\n"
    "  --format text   the editor's advice as prose (the default)\n"
    "  --format json   a list of suggestions: {summary, suggestions: [{category, original, replacement,\n"
    "                  reason, found, line, column, start, end}], usage, model, modelVersion, parts};\n"
    "                  line and column 1-based, start and end in code points of the manuscript as read\n"
    "                  (CR LF counts as two); usage: the service's token counts and an estimated cost in\n"
    "                  US dollars; model: the model that answered (modelVersion: as the service named\n"
    "                  it, null when it did not); parts: where each part of a long manuscript lies\n"
    "  --format unix   one line per suggestion: FILE:LINE:COLUMN: [category] original → replacement (reason)\n"
    "  --format FORMAT checkstyle, sarif or rdjson:\n"
    "                  the suggestions found in the manuscript as a CI report (as --local writes them)\n"
    "  --lsp           serves the Language Server Protocol on standard input and output (README)\n"
    "  --fix           prints the manuscript with every suggestion that was found applied; the others are\n"
    "                  listed on standard error\n"
    "  --diff          with --fix: prints a unified diff that patch(1) applies to FILE instead of the\n"
    "                  whole text\n"
    "  --part-size N   a manuscript longer than N characters (default 20000; 0: only where a model's\n"
    "                  limit asks) is checked in parts, split at headings or paragraph breaks, three at\n"
    "                  a time; positions stay those of the whole manuscript\n"
    "  --verbose       on standard error: the tokens the check used, its estimated cost, the model that\n"
    "                  answered, the parts, and what the model is thinking about while it thinks\n"
    "  --list-models   prints the models the key can use for a check: one id a line, its display name\n"
    "                  after a tab\n"
    "  --local         checks locally, with no key and no network, by rules careful writers lint with\n"
    "                  (exit 0: no findings, 1: findings, 2: bad usage; brevita-check --local --help)\n"
    "\n"
    "The API key is read from api_key.txt: in the working directory when one is there, else in BREVITA_HOME\n"
    "or the per-user folder (~/.config/brevita, %APPDATA%\\Brevita on Windows), as the window does; when\n"
    "that file is missing or empty, from the environment variable GEMINI_API_KEY.\n"
    "\n"
    "Exit status: 0 when the check ran and its whole answer was printed, 1 when an error text (or an\n"
    "answer cut short, with a line saying so) was printed, 2 for bad usage or a manuscript that cannot be\n"
    "read, is empty or is larger than 16 MiB. When the check gave no whole answer, one line on standard\n"
    "error says why in plain Japanese, and what to do.\n"
    "\n"
    "Environment:\n"
    "  GEMINI_API_KEY     the key, when api_key.txt holds none\n"
    "  BREVITA_API_HOST   host or host:port of the service (default generativelanguage.googleapis.com)\n"
    "  BREVITA_CA_BUNDLE  PEM file of trusted CAs to use instead of the system's\n"
    "  https_proxy        proxy for HTTPS, as usual\n";

// 16u << 20 is 16,777,216 bytes, the 16 MiB that kUsage promises; change the two together.
static const size_t kMaxManuscript = 16u << 20; // far beyond any article; /dev/zero is not one

// Gives back exit status 2 so that a caller can write return Usage(...). A null problem prints the
// help text alone.
static int Usage(const char* problem)
{
    if (problem)
        std::fprintf(stderr, "brevita-check: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// On a terminal, control characters from the reply (escape sequences could move the cursor, retitle the window or
// worse) are shown escaped; tab and line break stay. Pipes and files get the bytes exactly.
static std::string ForTerminal(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // U+0080..U+009F take two bytes in UTF-8, 0xC2 and then 0x80..0x9F. The length test comes
        // first, so a lone 0xC2 at the end of the text is not read past. Other bytes from 0x80 up
        // pass through, which keeps Japanese text intact.
        bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(text[i + 1]) <= 0x9F; // U+0080..U+009F: CSI and friends
        // Carriage return is among the escaped characters, since on a terminal it would let later
        // text overwrite the line.
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F || c1) {
            char escaped[8];
            // For a C1 character ++i also consumes the second byte, whose value equals the code
            // point: C2 9B comes out as \x9B. An escape character, 0x1B, comes out as \x1B. Either
            // way four characters and the terminating zero fit in the buffer.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c1 ? static_cast<unsigned char>(text[++i]) : c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Writes the whole text to standard output and closes it; false (with a message) when it did not all get there.
static bool Print(std::string text)
{
    // Asked before anything is written, because both the escaping and the added line break depend
    // on who reads the output.
    bool terminal = isatty(fileno(stdout));
    if (terminal) {
        text = ForTerminal(text);
        if (text.empty() || text.back() != '\n')
            text += '\n'; // a closing line break only where a person reads it
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush stands left of && so that it runs even after a short write. Buffered text may fail
    // to reach a full disk or a closed pipe only here or in fclose, so success needs all three
    // steps.
    ok = std::fflush(stdout) == 0 && ok;
    // Kept before fclose runs, as the fallback for the message when errno is 0 after it.
    int err = errno;
    ok = std::fclose(stdout) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "brevita-check: cannot write the output: %s\n", std::strerror(errno ? errno : err));
    return ok;
}

static std::string ApiKey()
{
    return CliApiKey(); // shared with the language server
}

// Why there is no whole answer, in one plain line on standard error (standard output keeps the result text).
static void SayWhy(const Outcome& outcome)
{
    // An empty explanation means there is nothing to say, so callers may call this after a check
    // that went well too.
    std::string why = Explain(outcome, Frontend::Cli);
    if (!why.empty())
        std::fprintf(stderr, "brevita-check: %s\n", why.c_str());
}

// Prints either the list or the error text, never both, and gives back the exit status. The key
// comes from the same lookup as for a check.
static int ListModelNames()
{
    ListModelsOptions options;
    options.apiKey = ApiKey();
    ModelList list = ListModels(options);
    if (!list.error.empty()) {
        // The error text goes to standard output, as it does for a failed check, and SayWhy adds
        // the reason on standard error.
        Print(list.error);
        SayWhy(list.outcome);
        return 1;
    }
    std::string out;
    for (const ModelInfo& model : list.models)
        out += model.id + "\t" + model.displayName + "\n";
    return Print(out) ? 0 : 1;
}

// What the check used and who answered, for --format json.
static nlohmann::ordered_json UsageObject(const ManuscriptCheck& check, const std::string& model)
{
    const ProofreadingResult& result = check.result;
    nlohmann::ordered_json usage = nlohmann::ordered_json(UsageJson(result.usage));
    // The price depends on the model that answered, so the version the service reported goes
    // before the requested name.
    double cost = EstimateCostDollars(DefaultCostSettings(), result.modelVersion.empty() ? model : result.modelVersion,
                                      result.usage);
    // A negative cost stands for no estimate and is written as null, so a reader of the JSON does
    // not take it for a free check.
    usage["estimatedCostUsd"] = cost >= 0.0 ? nlohmann::ordered_json(cost) : nlohmann::ordered_json();
    return usage;
}

// The suggestions check, printed as `format` (json or unix) or, with `fix`, as the corrected manuscript.
static int PrintSuggestions(const ManuscriptCheck& check, const std::string& model, const std::string& manuscript,
                            const char* path, const std::string& format, bool fix, bool diff,
                            const FileFormat& fileFormat)
{
    const ProofreadingResult& result = check.result;
    // No text from the model and no advice means result.text holds only an error text. Once some
    // model text has arrived, the code goes on and prints what it can, and the exit status tells
    // that it was cut short.
    if (result.modelTextSize == 0 && !result.isAdvice) {
        if (fix) // standard output is where a script expects the manuscript
            std::fprintf(stderr, "brevita-check: %s\n", result.text.c_str());
        else
            Print(result.text); // an error text: nothing of the list arrived
        return 1;
    }
    const std::vector<Suggestion>& suggestions = check.suggestions;
    const std::vector<Located>& located = check.located;
    std::string name = path ? path : "-";
    bool printed = true;
    // Decides both whether --fix may print at all and the exit status: one failed part is enough
    // to make the answer incomplete.
    bool whole = check.failedParts.empty() && result.isAdvice;
    // Tested before the format, so --fix with --format json prints the manuscript and no JSON.
    if (fix) {
        // The whole fixed manuscript or nothing: an answer cut short leaves standard output empty.
        std::vector<Finding> findings = SuggestionFindings(manuscript, suggestions, located);
        // The plan covers all findings and is made even for an incomplete answer, because the list
        // on standard error below is drawn from it too.
        ApplyPlan plan = PlanApply(findings, AllFindings(findings), manuscript);
        Document doc;
        ResetDocument(doc, manuscript);
        ReplaceRanges(doc, plan.edits);
        if (whole) {
            // Back in the file's own encoding (CP932 with its own codes, a byte-order mark kept), as --local does.
            std::string bytes, refusal = OutputRefusal(doc.text, fileFormat);
            // A refusal means the corrected text cannot be written in the file's format. Nothing
            // is then printed to standard output, and the exit status becomes 1.
            if (refusal.empty()) {
                EncodeManuscriptOutput(doc.text, fileFormat, bytes);
                // The diff compares encoded bytes on both sides, since patch matches against the
                // file as it lies on disk. For a CP932 file, a diff of the UTF-8 texts would not
                // match its lines.
                if (diff) {
                    std::string before;
                    if (!EncodeManuscriptOutput(manuscript, fileFormat, before))
                        before = manuscript;
                    // Both sides carry the same name, so the diff names the one file it is to
                    // change.
                    bytes = UnifiedDiff(before, bytes, name, name);
                }
                printed = Print(bytes);
            } else {
                std::fprintf(stderr, "brevita-check: %s\n", refusal.c_str());
                printed = false; // exit 1
            }
        }
        // Runs whether or not the text was printed, so the user still learns which suggestions
        // were left out.
        std::fputs(FindingsNotApplied(name, findings, plan).c_str(), stderr);
    } else if (format == "json") {
        // Parsed back into an ordered object so that the keys keep their order and the ones added
        // below come after them.
        nlohmann::ordered_json document =
            nlohmann::ordered_json::parse(SuggestionsJson(check.summary, suggestions, located, manuscript));
        document["usage"] = UsageObject(check, model);
        // model always holds a name, falling back to the requested one; modelVersion is null when
        // the service named none, so a reader can tell the two cases apart.
        document["model"] = result.modelVersion.empty() ? model : result.modelVersion;
        document["modelVersion"] = result.modelVersion.empty() ? nlohmann::ordered_json()
                                                                : nlohmann::ordered_json(result.modelVersion);
        document["parts"] = nlohmann::ordered_json::array();
        // Begin and end of part i go to places 2i and 2i + 1, so one call converts them all. Parts
        // 0..30 and 30..60 give the offsets 0, 30, 30, 60, and the second part reads positions 2
        // and 3. The two loops must keep the same order.
        std::vector<size_t> offsets;
        for (const PartResult& part : check.parts) {
            offsets.push_back(part.range.begin);
            offsets.push_back(part.range.end);
        }
        std::vector<TextPosition> positions = TextPositions(manuscript, offsets);
        for (size_t i = 0; i < check.parts.size(); ++i)
            document["parts"].push_back({{"start", positions[2 * i].codePoint},
                                         {"end", positions[2 * i + 1].codePoint},
                                         {"complete", check.parts[i].whole}});
        printed = Print(document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
    } else if (IsCiFormat(format)) {
        printed = Print(SuggestionsCiReport(format, name, suggestions, located, manuscript));
    } else {
        printed = Print(SuggestionsUnix(name, suggestions, located, manuscript));
    }
    // What ended the answer early, in the service's words and ours, where the output cannot hold it.
    std::string notes = result.text.substr(result.modelTextSize);
    // Only a check in a single part adds its note here. The note starts with a line break, which
    // is why the format string below has no space after the colon.
    if (check.parts.size() == 1 && !check.parts[0].note.empty())
        notes += "\n" + check.parts[0].note;
    if (!notes.empty())
        std::fprintf(stderr, "brevita-check:%s\n", notes.c_str());
    // Status 0 needs both a complete answer and output that was written in full.
    return printed && whole ? 0 : 1;
}

// --verbose: what the check used and who answered, on standard error.
static void TellUsage(const ManuscriptCheck& check, const std::string& model)
{
    const ProofreadingResult& result = check.result;
    std::string answering = result.modelVersion.empty() ? model : result.modelVersion;
    double cost = EstimateCostDollars(DefaultCostSettings(), answering, result.usage);
    std::string line = UsageLine(result.usage, cost, answering, 0.0);
    // An empty line means there was no usage to report, and the model is then named alone. The
    // joined string is a temporary that lives until fprintf returns, so its c_str() is valid for
    // the call.
    std::fprintf(stderr, "brevita-check: %s\n", line.empty() ? ("モデル " + answering + "（使用量の報告なし）").c_str()
                                                                : line.c_str());
    if (check.parts.size() > 1)
        std::fprintf(stderr, "brevita-check: %zu 部分に分けて校正しました（うち %zu 部分が不完全）\n", check.parts.size(),
                     check.failedParts.size());
}

// Option errors, an unreadable manuscript and an empty one all return 2 before CheckManuscript is
// called.
int main(int argc, char** argv)
{
    // Recognised only as the first argument; as a later option it reaches the loop below and is
    // refused as unknown. It is handled before anything is printed, because the protocol owns
    // standard output.
    if (argc >= 2 && !std::strcmp(argv[1], "--lsp")) {
        // Some clients add --stdio, the one transport there is.
        if (argc > 3 || (argc == 3 && std::strcmp(argv[2], "--stdio")))
            return Usage("--lsp takes no other options (--stdio at the most)");
        return RunLanguageServer(stdin, stdout);
    }
    // --local may stand anywhere, so it is looked for before the option loop, which would refuse
    // options that only the local check knows.
    for (int i = 1; i < argc; i++)
        if (!std::strcmp(argv[i], "--local")) {
            std::vector<char*> rest(argv + 1, argv + argc);
            // rest starts at argv[1], so argument i lies at i - 1. For --fix --local a.txt, i is
            // 2, element 1 goes, and the local check gets --fix and a.txt without a program name.
            rest.erase(rest.begin() + (i - 1));
            return RunLocalCheck(int(rest.size()), rest.data());
        }
    std::string model = kDefaultModel, format = "text";
    Thinking thinking = Thinking::Low;
    const char* path = nullptr;
    bool listModels = false, sawFile = false, fix = false, diff = false, verbose = false;
    PartsOptions parts;
    // Options are handled from left to right and a repeated one overrides the earlier value. The
    // first bad argument, or --help, ends the run at once.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--list-models") {
            listModels = true;
        } else if (arg == "--model" || arg.rfind("--model=", 0) == 0) {
            // Options with a value take it from the next word or after '='. The test for a missing
            // word must come before argv[++i], which would otherwise reach the null pointer that
            // ends argv. The number given to substr is the length of the prefix: "--model=" has 8
            // characters.
            if (arg == "--model" && i + 1 == argc)
                return Usage("--model needs a name");
            model = arg == "--model" ? argv[++i] : arg.substr(8);
            if (!IsValidModelName(model))
                return Usage("a model name holds only letters, digits, '.', '-' and '_'");
        } else if (arg == "--format" || arg.rfind("--format=", 0) == 0) {
            if (arg == "--format" && i + 1 == argc)
                return Usage("--format needs text, json or unix");
            format = arg == "--format" ? argv[++i] : arg.substr(9);
            if (format != "text" && format != "json" && format != "unix" && !IsCiFormat(format))
                return Usage("--format takes text, json, unix, checkstyle, sarif or rdjson");
        } else if (arg == "--thinking" || arg.rfind("--thinking=", 0) == 0) {
            if (arg == "--thinking" && i + 1 == argc)
                return Usage("--thinking needs low, medium or high");
            if (!ParseThinking(arg == "--thinking" ? argv[++i] : arg.substr(11), thinking))
                return Usage("--thinking takes low, medium or high");
        } else if (arg == "--fix") {
            fix = true;
        } else if (arg == "--diff") {
            diff = true;
        } else if (arg == "--verbose" || arg == "-v") {
            verbose = true;
        } else if (arg == "--part-size" || arg.rfind("--part-size=", 0) == 0) {
            if (arg == "--part-size" && i + 1 == argc)
                return Usage("--part-size needs a number of characters");
            std::string value = arg == "--part-size" ? argv[++i] : arg.substr(12);
            // At most nine digits, so the largest value is 999999999, which fits an unsigned long
            // even of 32 bits, and stoul cannot throw. Testing for digits only also refuses signs
            // and spaces, which stoul would accept.
            if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
                return Usage("--part-size takes a number of characters (0: only where a limit asks)");
            parts.partChars = std::stoul(value);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return Usage(("unknown option " + arg).c_str());
        } else if (sawFile) {
            return Usage("only one FILE");
        } else {
            // Kept apart from path because '-' leaves path null and still counts as the one FILE,
            // so "- a.txt" is refused.
            sawFile = true;
            // Points into argv, which lasts for the whole run; arg is gone after this round of the
            // loop.
            path = arg == "-" ? nullptr : argv[i];
        }
    }
    // Checked after the loop so that --diff and --fix may come in either order.
    if (diff && !fix)
        return Usage("--diff goes with --fix");
    // Must come before the manuscript is read or anything is written, so that no byte passes
    // through in text mode.
    if (fix)
        UseBinaryStandardStreams(); // the manuscript's own bytes out (on Windows, no CR added before each LF)
    // Answered before the manuscript is read; otherwise the command would sit waiting on standard
    // input.
    if (listModels)
        return sawFile ? Usage("--list-models takes no FILE") : ListModelNames();

    ManuscriptInput in = ReadManuscriptInput(path, kMaxManuscript); // as the window reads a file
    if (!in.ok) {
        std::fprintf(stderr, "brevita-check: cannot read %s: %s\n", path ? path : "standard input", in.error.c_str());
        return 2;
    }
    if (!in.note.empty())
        std::fprintf(stderr, "brevita-check: %s: %s\n", path ? path : "standard input", in.note.c_str());
    // A reference into in, which must therefore outlive the check and the printing. in.format is
    // needed at the end as well, to write the corrected text in the file's encoding.
    const std::string& manuscript = in.text;
    // A manuscript of nothing but ASCII spaces, tabs and line breaks counts as empty and costs no
    // request.
    if (manuscript.find_first_not_of(" \t\r\n") == std::string::npos) {
        std::fprintf(stderr, "brevita-check: the manuscript is empty; nothing was sent\n");
        return 2;
    }

    ProofreadOptions options;
    options.model = model;
    options.apiKey = ApiKey();
    // --fix needs suggestions with positions, so it asks for them even when the format is still
    // text.
    bool suggestions = fix || format != "text";
    options.kind = suggestions ? CheckKind::Suggestions : CheckKind::Advice;
    options.thinking = thinking;
    options.onRetryWait = [](const RetryWait& wait) { // once a wait, not every second
        // Static, so it keeps the last attempt announced from one call to the next. Five calls for
        // attempt 1 print one line, and the first call for attempt 2 prints the next.
        static int told = 0;
        if (wait.attempt != told)
            std::fprintf(stderr, "brevita-check: %s\n", RetryNotice(wait).c_str());
        told = wait.attempt;
    };
    // Streamed, so that a long silence while the model thinks is not taken for a dead connection, and what arrived
    // before a cut is printed.
    options.onText = [](const std::string&) {};
    if (verbose) {
        options.onThinking = [](const ThinkingProgress& progress) {
            std::fprintf(stderr, "brevita-check: 考えています… %.0f 秒%s%s\n", progress.seconds,
                         progress.heading.empty() ? "" : ": ", progress.heading.c_str());
        };
        parts.onProgress = [](const PartsProgress& progress) {
            // A manuscript checked in one piece would only report 1 / 1, so nothing is printed for
            // it.
            if (progress.total > 1)
                std::fprintf(stderr, "brevita-check: %zu / %zu 部分\n", progress.done, progress.total);
        };
    }
    ManuscriptCheck check = CheckManuscript(manuscript, options, parts);
    const ProofreadingResult& result = check.result;
    // The reason, the retirement notice and the usage go to standard error before the result is
    // printed, so they appear even if standard output fails.
    SayWhy(result.outcome);
    std::string retires = RetirementNotice(result.modelStatus, result.modelVersion.empty() ? model : result.modelVersion);
    if (!retires.empty())
        std::fprintf(stderr, "brevita-check: %s\n", retires.c_str());
    if (verbose)
        TellUsage(check, model);
    if (suggestions)
        return PrintSuggestions(check, model, manuscript, path, format, fix, diff, in.format);
    if (!Print(result.text))
        return 1;
    // Text was printed either way; the status tells a script whether it was advice or an error.
    return result.isAdvice ? 0 : 1;
}
