// brevita-check: proofreads a manuscript from a file or standard input and prints the advice.
#include "client/api_key.h"
#include "client/explanation.h"
#include "client/models.h"
#include "client/no_dumps.h"
#include "cli/local_check.h"
#include "cli/manuscript_input.h"
#include "cli/output.h"
#include "client/proofreading.h"
#include "text/findings.h"
#include "text/locate.h"
#include "text/suggestion_format.h"
#include "text/suggestions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

static const char kUsage[] =
    "usage: brevita-check [--model NAME] [--thinking low|medium|high] [--format text|json|unix] [--fix] [FILE]\n"
    "       brevita-check --list-models\n"
    "       brevita-check --local [--format unix|json] [--fix] [--rule ID=off|N] [--dict FILE] [FILE...]\n"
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
    "                  reason, found, line, column, start, end}]}; line and column 1-based, start and end\n"
    "                  in code points of the manuscript as read (CR LF counts as two)\n"
    "  --format unix   one line per suggestion: FILE:LINE:COLUMN: [category] original → replacement (reason)\n"
    "  --fix           prints the manuscript with every suggestion that was found applied; the others are\n"
    "                  listed on standard error\n"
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

static const size_t kMaxManuscript = 16u << 20; // far beyond any article; /dev/zero is not one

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
        bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(text[i + 1]) <= 0x9F; // U+0080..U+009F: CSI and friends
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F || c1) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c1 ? static_cast<unsigned char>(text[++i]) : c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Writes the whole text to standard output; false when it did not all get there.
static bool Print(std::string text)
{
    bool terminal = isatty(fileno(stdout));
    if (terminal) {
        text = ForTerminal(text);
        if (text.empty() || text.back() != '\n')
            text += '\n'; // a closing line break only where a person reads it
    }
    return WriteOutput(text); // FinishOutput reports a failure
}

static std::string ApiKey()
{
    StoredKey stored = ReadApiKey();
    const char* variable = std::getenv("GEMINI_API_KEY"); // only the command line reads it: scripts and CI set it
    if (stored.key.empty() && variable && *variable) {
        std::string why = stored.problem.empty() ? "api_key.txt にキーがないため" : stored.problem + "。そのため";
        std::fprintf(stderr, "brevita-check: %s、環境変数 GEMINI_API_KEY のキーを使います。\n", why.c_str());
        return variable;
    }
    if (!stored.problem.empty())
        std::fprintf(stderr, "brevita-check: %s。\n", stored.problem.c_str());
    return stored.key;
}

// Why there is no whole answer, in one plain line on standard error (standard output keeps the result text).
static void SayWhy(const Outcome& outcome)
{
    std::string why = Explain(outcome, Frontend::Cli);
    if (!why.empty())
        std::fprintf(stderr, "brevita-check: %s\n", why.c_str());
}

static int ListModelNames()
{
    ListModelsOptions options;
    options.apiKey = ApiKey();
    ModelList list = ListModels(options);
    if (!list.error.empty()) { // standard output is for the ids alone
        std::fprintf(stderr, "brevita-check: %s\n", list.error.c_str());
        SayWhy(list.outcome);
        return 1;
    }
    std::string out;
    for (const ModelInfo& model : list.models)
        out += model.id + "\t" + model.displayName + "\n";
    bool printed = Print(out);
    if (!list.note.empty()) { // the listing ended early: what came is printed, the exit says it is not all
        std::fprintf(stderr, "brevita-check: %s\n", list.note.c_str());
        return 1;
    }
    return printed ? 0 : 1;
}

// The suggestions check, printed as `format` (json or unix) or, with `fix`, as the corrected manuscript.
static int PrintSuggestions(const ProofreadingResult& result, const std::string& manuscript, const char* path,
                            const std::string& format, bool fix, const FileFormat& fileFormat)
{
    if (result.modelTextSize == 0 && !result.isAdvice) {
        if (fix) // standard output is where a script expects the manuscript
            std::fprintf(stderr, "brevita-check: %s\n", result.text.c_str());
        else
            Print(result.text); // an error text: nothing of the list arrived
        return 1;
    }
    SuggestionStream stream;
    FeedSuggestionText(stream, result.text.substr(0, result.modelTextSize));
    SuggestionOutcome outcome = FinishSuggestionText(stream, !result.isAdvice);
    std::vector<Located> located = LocateSuggestions(manuscript, stream.suggestions);
    std::string name = path ? path : "-";
    bool printed = true;
    bool whole = outcome.state == SuggestionReplyState::Complete && result.isAdvice;
    if (fix) {
        // The whole fixed manuscript or nothing: an answer cut short leaves standard output empty.
        std::vector<Finding> findings = SuggestionFindings(manuscript, stream.suggestions, located);
        ApplyPlan plan = PlanApply(findings, AllFindings(findings), manuscript);
        Document doc;
        ResetDocument(doc, manuscript);
        ReplaceRanges(doc, plan.edits);
        if (whole) {
            // Back in the file's own encoding (CP932 with its own codes, a byte-order mark kept), as --local does.
            std::string bytes;
            if (!EncodeManuscriptOutput(doc.text, fileFormat, bytes)) {
                std::fprintf(stderr, "brevita-check: the fixed text is printed as UTF-8 (Shift_JIS lacks a "
                                     "character in it)\n");
                bytes = doc.text;
            }
            printed = Print(bytes);
        }
        std::fputs(FindingsNotApplied(name, findings, plan).c_str(), stderr);
    } else {
        printed = Print(format == "json" ? SuggestionsJson(stream.summary, stream.suggestions, located, manuscript)
                                         : SuggestionsUnix(name, stream.suggestions, located, manuscript));
    }
    // What ended the answer early, in the service's words and ours, where the output cannot hold it.
    std::string notes = result.text.substr(result.modelTextSize) + (outcome.note.empty() ? "" : "\n" + outcome.note);
    if (!notes.empty())
        std::fprintf(stderr, "brevita-check:%s\n", notes.c_str());
    return printed && whole ? 0 : 1;
}

static int Run(int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
        if (!std::strcmp(argv[i], "--local")) {
            std::vector<char*> rest(argv + 1, argv + argc);
            rest.erase(rest.begin() + (i - 1));
            return RunLocalCheck(int(rest.size()), rest.data());
        }
    std::string model = kDefaultModel, format = "text";
    Thinking thinking = Thinking::Low;
    const char* path = nullptr;
    bool listModels = false, sawFile = false, fix = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--list-models") {
            listModels = true;
        } else if (arg == "--model" || arg.rfind("--model=", 0) == 0) {
            if (arg == "--model" && i + 1 == argc)
                return Usage("--model needs a name");
            model = arg == "--model" ? argv[++i] : arg.substr(8);
            if (!IsValidModelName(model))
                return Usage("a model name holds only letters, digits, '.', '-' and '_'");
        } else if (arg == "--format" || arg.rfind("--format=", 0) == 0) {
            if (arg == "--format" && i + 1 == argc)
                return Usage("--format needs text, json or unix");
            format = arg == "--format" ? argv[++i] : arg.substr(9);
            if (format != "text" && format != "json" && format != "unix")
                return Usage("--format takes text, json or unix");
        } else if (arg == "--thinking" || arg.rfind("--thinking=", 0) == 0) {
            if (arg == "--thinking" && i + 1 == argc)
                return Usage("--thinking needs low, medium or high");
            if (!ParseThinking(arg == "--thinking" ? argv[++i] : arg.substr(11), thinking))
                return Usage("--thinking takes low, medium or high");
        } else if (arg == "--fix") {
            fix = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return Usage(("unknown option " + arg).c_str());
        } else if (sawFile) {
            return Usage("only one FILE");
        } else {
            sawFile = true;
            path = arg == "-" ? nullptr : argv[i];
        }
    }
    if (listModels)
        return sawFile ? Usage("--list-models takes no FILE") : ListModelNames();

    ManuscriptInput in = ReadManuscriptInput(path, kMaxManuscript); // as the window reads a file
    if (!in.ok) {
        std::fprintf(stderr, "brevita-check: cannot read %s: %s\n", path ? path : "standard input", in.error.c_str());
        return 2;
    }
    if (!in.note.empty())
        std::fprintf(stderr, "brevita-check: %s: %s\n", path ? path : "standard input", in.note.c_str());
    const std::string& manuscript = in.text;
    if (manuscript.find_first_not_of(" \t\r\n") == std::string::npos) {
        std::fprintf(stderr, "brevita-check: the manuscript is empty; nothing was sent\n");
        return 2;
    }

    ProofreadOptions options;
    options.model = model;
    options.apiKey = ApiKey();
    bool suggestions = fix || format != "text";
    options.kind = suggestions ? CheckKind::Suggestions : CheckKind::Advice;
    options.thinking = thinking;
    options.onRetryWait = [](const RetryWait& wait) { // once a wait, not every second
        static int told = 0;
        if (wait.attempt != told)
            std::fprintf(stderr, "brevita-check: %s\n", RetryNotice(wait).c_str());
        told = wait.attempt;
    };
    ProofreadingResult result = Proofread(manuscript, options);
    SayWhy(result.outcome);
    if (suggestions)
        return PrintSuggestions(result, manuscript, path, format, fix, in.format);
    if (!Print(result.text))
        return 1;
    return result.isAdvice ? 0 : 1;
}

int main(int argc, char** argv)
{
    KeepOutOfCrashDumps(); // before the key is read
    return FinishOutput(Run(argc, argv)); // every mode: a write that failed is exit 2
}
