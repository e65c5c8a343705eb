// The language server: documents kept as the client edits them, the local checks published as diagnostics (the
// edited paragraph at once, the whole text on a worker), fixes and ignore directives as code actions, and the AI
// check on request with work-done progress.
#include "cli/lsp_server.h"
#include "cli/lsp_transport.h"
#include "client/explanation.h"
#include "text/findings.h"
#include "text/lint.h"
#include "text/lint/dictionary_file.h"
#include "text/lint_words.h"
#include "text/positions.h"
#include "text/suggestions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

const size_t kMaxDocument = 16u << 20;       // as brevita-check reads a file
const size_t kMaxParagraphRecheck = 64 << 10; // a bigger edit (a paste) waits for the whole check
const auto kSettle = std::chrono::milliseconds(250); // typing: the whole check waits for a pause

struct Settings {
    LintSettings lint = DefaultLintSettings();
    std::vector<std::string> dictionaries;
    std::map<std::string, int> severity; // rule id -> LSP DiagnosticSeverity
    int defaultSeverity = 2;             // Warning
};

// A local finding and its diagnostic as last published: kept while only its line number moves (an edit on a line
// above), so a keystroke rebuilds only the diagnostics of the paragraph it was in.
struct LocalFinding {
    LintFinding lint;
    json diagnostic; // null: to be made
};

struct Doc {
    std::string uri, path, text;
    bool markdown = false;     // the client says so, or the file's name does: code, links and HTML are not prose
    std::vector<size_t> lines; // LineStarts(text)
    long long version = 0;
    unsigned generation = 0;   // grows with every change; a whole check of an older one is dropped
    bool tooLarge = false;
    std::vector<LocalFinding> local; // in text order
    LintTally tally;
    std::shared_ptr<const Dictionary> dictionary;
    std::vector<Finding> ai;   // the AI check's suggestions, following the edits
};

struct CachedDictionary {
    long long stamp = -1;
    std::shared_ptr<Dictionary> dictionary;
};

struct Server {
    LspOutput out;
    std::mutex lock; // everything below
    std::map<std::string, Doc> docs;
    Settings settings;
    ColumnUnit unit = ColumnUnit::Utf16;
    std::string root; // the workspace folder, as a path
    bool initialized = false, shutdown = false, progressCapable = false, watchCapable = false;
    // The whole-check worker: documents due at a time.
    std::condition_variable wake;
    std::map<std::string, Clock::time_point> due;
    std::map<std::string, CachedDictionary> dictionaries;
    // The AI checks: cancel flags by progress token; answers to our own requests by id.
    std::map<std::string, std::shared_ptr<std::atomic<bool>>> cancels;
    int nextRequest = 1, nextToken = 1;
    bool aiRunning = false; // one request at a time, as the window's check button: each one costs the user
    std::set<int> answered;
    std::condition_variable answer;
};

// --- small helpers --------------------------------------------------------------------------------------------

int HexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A file: URI's path (percent-decoded); empty for other schemes.
std::string PathOfUri(const std::string& uri)
{
    if (uri.rfind("file://", 0) != 0)
        return {};
    std::string path;
    for (size_t i = 7; i < uri.size(); i++) {
        if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 && HexValue(uri[i + 2]) >= 0) {
            path += char(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    // file:///C:/dir on Windows names C:/dir.
    if (path.size() > 2 && path[0] == '/' && path[2] == ':')
        path.erase(0, 1);
    return path;
}

std::string Folder(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Modification time and size in one number, or -1 when there is no regular file (UTF-8 paths on every platform).
long long FileStamp(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path file = fs::u8path(path);
    if (path.empty() || !fs::is_regular_file(file, ec))
        return -1;
    long long time = (long long)fs::last_write_time(file, ec).time_since_epoch().count();
    long long size = (long long)fs::file_size(file, ec);
    return ec ? -1 : time * 31 + size;
}

json Position(const Doc& d, size_t offset, ColumnUnit unit)
{
    LinePosition p = PositionOf(d.text, d.lines, offset, unit);
    return {{"line", p.line}, {"character", p.column}};
}

json Range(const Doc& d, size_t begin, size_t end, ColumnUnit unit)
{
    return {{"start", Position(d, begin, unit)}, {"end", Position(d, end, unit)}};
}

size_t OffsetOfPosition(const Doc& d, const json& p, ColumnUnit unit)
{
    LinePosition at{p.at("line").get<size_t>(), p.at("character").get<size_t>()};
    return OffsetOf(d.text, d.lines, at, unit);
}

void Send(Server& s, const json& message)
{
    WriteMessage(s.out, message);
}

void Notify(Server& s, const char* method, json params)
{
    Send(s, {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

void ShowMessage(Server& s, int type, const std::string& text)
{
    Notify(s, "window/showMessage", {{"type", type}, {"message", text}});
}

int SeverityOf(const Settings& settings, const std::string& rule)
{
    auto it = settings.severity.find(rule);
    return it != settings.severity.end() ? it->second : settings.defaultSeverity;
}

// --- diagnostics ------------------------------------------------------------------------------------------------

void Publish(Server& s, Doc& d)
{
    // Two cursors, for the starts and the ends: both mostly grow along the findings, which are in text order.
    PositionCursor starts{d.text, &d.lines, s.unit, 0, {}}, ends{d.text, &d.lines, s.unit, 0, {}};
    auto range = [&](size_t begin, size_t end) {
        LinePosition b = Advance(starts, begin), e = Advance(ends, end);
        return json{{"start", {{"line", b.line}, {"character", b.column}}},
                    {"end", {{"line", e.line}, {"character", e.column}}}};
    };
    json list = json::array();
    list.get_ref<json::array_t&>().reserve(d.local.size());
    for (LocalFinding& l : d.local) {
        const LintFinding& f = l.lint;
        if (l.diagnostic.is_null())
            l.diagnostic = {{"range", range(f.begin, f.end)},
                            {"severity", SeverityOf(s.settings, f.rule)},
                            {"code", f.rule},
                            {"source", "brevita"},
                            {"message", f.message}};
        list.push_back(std::move(l.diagnostic)); // moved back once written
    }
    for (const Finding& f : d.ai) {
        if (StateOf(f, d.text) != FindingState::Open)
            continue;
        std::string message = "「" + f.original + "」→「" + f.replacement + "」";
        if (!f.message.empty())
            message += "：" + f.message;
        list.push_back({{"range", Range(d, f.begin, f.end, s.unit)},
                        {"severity", 3},
                        {"code", f.rule},
                        {"source", "Gemini"},
                        {"message", message}});
    }
    json message = {{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
                    {"params", {{"uri", d.uri}, {"diagnostics", std::move(list)}}}};
    if (d.version)
        message["params"]["version"] = d.version;
    Send(s, message);
    json::array_t& sent = message["params"]["diagnostics"].get_ref<json::array_t&>();
    for (size_t i = 0; i < d.local.size(); i++)
        d.local[i].diagnostic = std::move(sent[i]);
}

// The dictionaries a document is checked with: the configured ones, and prh.yml beside it or else at the workspace
// root. Each is read again when its file changes. Called without the lock held (it reads files).
std::shared_ptr<const Dictionary> DictionaryFor(Server& s, const std::string& path, std::vector<std::string> files)
{
    for (const std::string& folder : {Folder(path), s.root}) {
        if (folder.empty())
            continue;
        std::string prh = folder + "/prh.yml";
        if (FileStamp(prh) >= 0) {
            files.push_back(prh);
            break;
        }
    }
    auto merged = std::make_shared<Dictionary>();
    for (const std::string& file : files) {
        long long stamp = FileStamp(file);
        std::shared_ptr<Dictionary> one;
        std::string error;
        {
            std::lock_guard<std::mutex> hold(s.lock);
            CachedDictionary& cached = s.dictionaries[file];
            if (cached.stamp == stamp && cached.dictionary)
                one = cached.dictionary;
        }
        if (!one) {
            one = std::make_shared<Dictionary>();
            if (!LoadDictionaryFile(file, one.get(), &error))
                ShowMessage(s, 1, "brevita: " + error); // once per version of the file
            std::lock_guard<std::mutex> hold(s.lock);
            s.dictionaries[file] = {stamp, one};
        }
        merged->rules.insert(merged->rules.end(), one->rules.begin(), one->rules.end());
        merged->files.insert(merged->files.end(), one->files.begin(), one->files.end());
    }
    return merged;
}

void SortByPosition(std::vector<LintFinding>& findings)
{
    std::stable_sort(findings.begin(), findings.end(),
                     [](const LintFinding& a, const LintFinding& b) { return a.begin < b.begin; });
}

// The whole-check worker: takes the document that is due soonest, checks a copy without the lock, and publishes
// when the document is still the one it checked.
void WholeChecks(Server& s)
{
    std::unique_lock<std::mutex> hold(s.lock);
    for (;;) {
        if (s.due.empty()) {
            s.wake.wait(hold);
            continue;
        }
        auto next = std::min_element(s.due.begin(), s.due.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        if (next->second > Clock::now()) {
            s.wake.wait_until(hold, next->second);
            continue;
        }
        std::string uri = next->first;
        s.due.erase(next);
        auto it = s.docs.find(uri);
        if (it == s.docs.end() || it->second.tooLarge)
            continue;
        std::string text = it->second.text, path = it->second.path;
        bool markdown = it->second.markdown;
        unsigned generation = it->second.generation;
        Settings settings = s.settings;
        hold.unlock();

        settings.lint.markdown = markdown;
        std::shared_ptr<const Dictionary> dictionary = DictionaryFor(s, path, settings.dictionaries);
        LintTally tally;
        std::vector<LintFinding> findings = LintText(text, settings.lint, &tally);
        if (settings.lint.on[FindLintRule("dict")]) {
            std::vector<LintFinding> more = CheckDictionary(*dictionary, text);
            findings.insert(findings.end(), more.begin(), more.end());
            SortByPosition(findings);
        }

        hold.lock();
        it = s.docs.find(uri);
        if (it == s.docs.end() || it->second.generation != generation)
            continue; // edited meanwhile: its own whole check is due
        it->second.local.clear();
        for (LintFinding& f : findings)
            it->second.local.push_back({std::move(f), nullptr});
        it->second.tally = std::move(tally);
        it->second.dictionary = dictionary;
        Publish(s, it->second);
    }
}

void QueueWholeCheck(Server& s, const std::string& uri, bool now)
{
    s.due[uri] = Clock::now() + (now ? Clock::duration::zero() : kSettle);
    s.wake.notify_all();
}

// The paragraphs in text[begin, end) checked again at once, with the tally of the last whole check.
void RecheckParagraphs(Server& s, Doc& d, size_t begin, size_t end)
{
    if (end - begin > kMaxParagraphRecheck)
        return;
    LintSettings settings = s.settings.lint;
    settings.markdown = d.markdown;
    bool dictionaryOn = d.dictionary && settings.on[FindLintRule("dict")];
    std::vector<LintFinding> fresh;
    size_t first = 0, last = 0;
    for (size_t at = begin;;) {
        size_t pb, pe;
        LintParagraphRange(d.text, at, &pb, &pe);
        if (at == begin)
            first = pb;
        last = pe;
        std::vector<LintFinding> found = LintParagraph(d.text, at, settings, d.tally);
        fresh.insert(fresh.end(), found.begin(), found.end());
        if (dictionaryOn) {
            found = CheckDictionaryParagraph(*d.dictionary, d.text, pb, pe);
            fresh.insert(fresh.end(), found.begin(), found.end());
        }
        if (pe >= end || pe >= d.text.size())
            break;
        at = pe + 1;
    }
    d.local.erase(std::remove_if(d.local.begin(), d.local.end(),
                                 [&](const LocalFinding& l) { return l.lint.begin >= first && l.lint.begin <= last; }),
                  d.local.end());
    for (LintFinding& f : fresh)
        d.local.push_back({std::move(f), nullptr});
    std::stable_sort(d.local.begin(), d.local.end(),
                     [](const LocalFinding& a, const LocalFinding& b) { return a.lint.begin < b.lint.begin; });
}

// text[begin, oldEnd) became text[begin, newEnd): the findings after it move, those in it go (checked again).
// `lineBreak`: the first line break at or after oldEnd before the edit; `lineDelta`: how many lines the edit added.
// A finding past that break keeps its columns and its diagnostic, only the line numbers move.
void FollowEdit(Doc& d, size_t begin, size_t oldEnd, size_t newEnd, size_t lineBreak, long long lineDelta)
{
    d.local.erase(std::remove_if(d.local.begin(), d.local.end(),
                                 [&](const LocalFinding& l) { return l.lint.end >= begin && l.lint.begin <= oldEnd; }),
                  d.local.end());
    for (LocalFinding& l : d.local) {
        LintFinding& f = l.lint;
        if (f.begin < oldEnd)
            continue;
        bool laterLine = f.begin > lineBreak;
        f.begin = f.begin - oldEnd + newEnd;
        f.end = f.end - oldEnd + newEnd;
        if (!laterLine) {
            l.diagnostic = nullptr;
        } else if (lineDelta && !l.diagnostic.is_null()) {
            for (const char* end : {"start", "end"}) {
                json& line = l.diagnostic["range"][end]["line"];
                line = line.get<long long>() + lineDelta;
            }
        }
    }
    TextChange change{begin, oldEnd, newEnd};
    for (Finding& f : d.ai)
        FollowChange(f, change);
}

// --- settings ---------------------------------------------------------------------------------------------------

int ParseSeverity(const json& v)
{
    if (v.is_number_integer())
        return std::clamp(v.get<int>(), 1, 4);
    static const char* const kNames[] = {"error", "warning", "information", "hint"};
    if (v.is_string())
        for (int i = 0; i < 4; i++)
            if (v.get<std::string>() == kNames[i] || (i == 2 && v.get<std::string>() == "info"))
                return i + 1;
    return 0;
}

// {"rules": ["ID=V"...] or {"ID": "V"}, "dictionaries": [PATH...], "severity": {"ID" or "*": NAME}}; also nested
// under "brevita". What cannot be read is said once and left as it was.
void ReadSettings(Server& s, const json& options)
{
    if (!options.is_object())
        return;
    if (options.contains("brevita"))
        return ReadSettings(s, options["brevita"]);
    Settings next;
    std::vector<std::string> problems;
    if (options.contains("rules")) {
        std::vector<std::string> rules;
        const json& r = options["rules"];
        if (r.is_array()) {
            for (const json& v : r)
                if (v.is_string())
                    rules.push_back(v.get<std::string>());
        } else if (r.is_object()) {
            for (auto& [id, v] : r.items())
                rules.push_back(id + "=" + (v.is_string() ? v.get<std::string>() : v.is_boolean() ? (v.get<bool>() ? "on" : "off") : v.dump()));
        }
        for (const std::string& rule : rules) {
            std::string error;
            if (!ParseLintRuleSetting(rule, &next.lint, &error))
                problems.push_back(rule + ": " + error);
        }
    }
    if (options.contains("dictionaries") && options["dictionaries"].is_array())
        for (const json& v : options["dictionaries"])
            if (v.is_string()) {
                std::string path = v.get<std::string>();
                bool absolute = !path.empty() && (path[0] == '/' || (path.size() > 1 && path[1] == ':'));
                next.dictionaries.push_back(absolute || s.root.empty() ? path : s.root + "/" + path);
            }
    if (options.contains("severity") && options["severity"].is_object())
        for (auto& [id, v] : options["severity"].items()) {
            int severity = ParseSeverity(v);
            if (!severity)
                problems.push_back("severity " + id + ": error, warning, information or hint");
            else if (id == "*")
                next.defaultSeverity = severity;
            else
                next.severity[id] = severity;
        }
    s.settings = std::move(next);
    for (const std::string& p : problems)
        ShowMessage(s, 2, "brevita: " + p);
}

// --- code actions ------------------------------------------------------------------------------------------------

json EditOf(const Doc& d, ColumnUnit unit, const std::vector<TextEdit>& edits)
{
    json list = json::array();
    for (const TextEdit& e : edits)
        list.push_back({{"range", Range(d, e.begin, e.end, unit)}, {"newText", e.replacement}});
    return {{"changes", {{d.uri, list}}}};
}

// The line break the document uses where `at` is: CR LF when the line ends so.
std::string LineBreakAt(const std::string& text, size_t at)
{
    size_t nl = text.find('\n', at);
    return nl != std::string::npos && nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

// Where a file-wide directive goes: at the top, after a byte-order mark and a YAML front matter.
size_t FileDirectivePlace(const std::string& text)
{
    size_t at = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    if (text.compare(at, 3, "---") == 0 && (text.compare(at + 3, 1, "\n") == 0 || text.compare(at + 3, 2, "\r\n") == 0)) {
        size_t b = text.find('\n', at) + 1;
        while (b < text.size()) {
            size_t e = text.find('\n', b);
            std::string line = text.substr(b, (e == std::string::npos ? text.size() : e) - b);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line == "---" || line == "...")
                return e == std::string::npos ? text.size() : e + 1;
            if (e == std::string::npos)
                break;
            b = e + 1;
        }
    }
    return at;
}

json Diagnostic(Server& s, const Doc& d, const LintFinding& f)
{
    return {{"range", Range(d, f.begin, f.end, s.unit)}, {"severity", SeverityOf(s.settings, f.rule)},
            {"code", f.rule}, {"source", "brevita"}, {"message", f.message}};
}

// A guarded fix through the findings model, as brevita-check --fix applies it; null when it does not apply.
json FixAction(const Doc& d, ColumnUnit unit, const Finding& finding, const std::string& title, json diagnostic)
{
    std::vector<Finding> one{finding};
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
    size_t e = std::max(b, OffsetOfPosition(d, params.at("range").at("end"), s.unit));
    std::set<std::string> ignoredLine, ignoredFile;
    for (const LocalFinding& l : d.local) {
        const LintFinding& f = l.lint;
        if (f.begin > e || f.end < b)
            continue;
        if (f.hasFix) {
            json fix = FixAction(d, s.unit, FindingOf(d.text, f), "修正: 「" + d.text.substr(f.begin, f.end - f.begin) + "」→「" + f.fix + "」",
                                 Diagnostic(s, d, f));
            if (!fix.is_null())
                actions.push_back(std::move(fix));
        }
        size_t lineStart = f.begin == 0 ? 0 : d.text.rfind('\n', f.begin - 1);
        lineStart = lineStart == std::string::npos || f.begin == 0 ? 0 : lineStart + 1;
        if (ignoredLine.insert(f.rule).second) {
            size_t indentEnd = d.text.find_first_not_of(" \t", lineStart);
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
        if (f.begin > e || f.end < b || StateOf(f, d.text) != FindingState::Open || !f.hasFix)
            continue;
        json fix = FixAction(d, s.unit, f, "AI の提案: 「" + f.original + "」→「" + f.replacement + "」", nullptr);
        if (!fix.is_null())
            actions.push_back(std::move(fix));
    }
    for (json& ignore : ignores)
        actions.push_back(std::move(ignore));
    if (e > b)
        actions.push_back({{"title", "AI で校正"},
                           {"kind", "refactor.rewrite"},
                           {"command", {{"title", "AI で校正"},
                                        {"command", "brevita.check"},
                                        {"arguments", json::array({{{"uri", d.uri}, {"range", params["range"]}}})}}}});
    return actions;
}

// --- the AI check --------------------------------------------------------------------------------------------------

void Progress(Server& s, const json& token, json value)
{
    if (!token.is_null())
        Notify(s, "$/progress", {{"token", token}, {"value", std::move(value)}});
}

// Runs on its own thread: the suggestions request for the document (or the part `begin`..`end` of it as it stood),
// published as diagnostics when the answer is there.
void AiCheck(Server& s, std::string uri, std::string text, size_t base, unsigned generation, json token,
             std::shared_ptr<std::atomic<bool>> cancel)
{
    Progress(s, token, {{"kind", "begin"}, {"title", "AI で校正"}, {"cancellable", true}, {"message", "送信中…"}});
    std::string key = CliApiKey();
    ProofreadingResult result = RequestSuggestions(text, key, cancel.get());
    std::string why = Explain(result.outcome, Frontend::Cli);
    if (result.modelTextSize == 0 && !result.isAdvice) {
        Progress(s, token, {{"kind", "end"}, {"message", result.text}});
        if (!cancel->load())
            ShowMessage(s, 1, "brevita: " + result.text + (why.empty() ? "" : "（" + why + "）"));
        std::lock_guard<std::mutex> hold(s.lock);
        if (token.is_string())
            s.cancels.erase(token.get<std::string>());
        s.aiRunning = false;
        return;
    }
    SuggestionStream stream;
    FeedSuggestionText(stream, result.text.substr(0, result.modelTextSize));
    SuggestionOutcome outcome = FinishSuggestionText(stream, !result.isAdvice);
    std::lock_guard<std::mutex> hold(s.lock);
    if (token.is_string())
        s.cancels.erase(token.get<std::string>());
    s.aiRunning = false;
    auto it = s.docs.find(uri);
    if (it == s.docs.end()) {
        Progress(s, token, {{"kind", "end"}});
        return;
    }
    Doc& d = it->second;
    // Placed in the part that was sent while the document is unchanged, else wherever the original is now.
    bool same = d.generation == generation;
    const std::string& where = same ? text : d.text;
    std::vector<Finding> found = SuggestionFindings(where, stream.suggestions, LocateSuggestions(where, stream.suggestions));
    for (Finding& f : found) {
        if (!f.placed)
            continue;
        if (same && base) {
            f.begin += base;
            f.end += base;
        }
        d.ai.push_back(std::move(f));
    }
    Publish(s, d);
    std::string done = std::to_string(stream.suggestions.size()) + " 件の提案";
    if (!outcome.note.empty())
        done += "（" + outcome.note + "）";
    Progress(s, token, {{"kind", "end"}, {"message", done}});
}

json StartAiCheck(Server& s, const json& params, std::unique_lock<std::mutex>& hold)
{
    const json& args = params.value("arguments", json::array());
    json first = args.empty() ? json() : args[0];
    std::string uri = first.is_string() ? first.get<std::string>() : first.is_object() ? first.value("uri", "") : "";
    auto it = s.docs.find(uri);
    if (it == s.docs.end())
        throw std::invalid_argument("brevita.check needs the URI of an open document");
    Doc& d = it->second;
    size_t b = 0, e = d.text.size();
    if (first.is_object() && first.contains("range")) {
        b = OffsetOfPosition(d, first["range"].at("start"), s.unit);
        e = std::max(b, OffsetOfPosition(d, first["range"].at("end"), s.unit));
    }
    std::string text = d.text.substr(b, e - b);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw std::invalid_argument("nothing to check");
    s.aiRunning = true;
    // Suggestions of an earlier check inside the part give way to the new ones.
    d.ai.erase(std::remove_if(d.ai.begin(), d.ai.end(), [&](const Finding& f) { return f.begin >= b && f.end <= e; }),
               d.ai.end());
    json token = params.contains("workDoneToken") ? params["workDoneToken"] : json();
    bool create = token.is_null() && s.progressCapable;
    int request = 0;
    if (create) {
        token = "brevita-check-" + std::to_string(s.nextToken++);
        request = s.nextRequest++;
    }
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    if (token.is_string())
        s.cancels[token.get<std::string>()] = cancel;
    unsigned generation = d.generation;
    hold.unlock();
    if (create) {
        Send(s, {{"jsonrpc", "2.0"}, {"id", request}, {"method", "window/workDoneProgress/create"}, {"params", {{"token", token}}}});
        hold.lock();
        // The token may be used once the client answered (a client that never answers costs two seconds).
        s.answer.wait_for(hold, std::chrono::seconds(2), [&] { return s.answered.count(request) > 0; });
        s.answered.erase(request);
        hold.unlock();
    }
    std::thread(AiCheck, std::ref(s), uri, std::move(text), b, generation, token, cancel).detach();
    hold.lock();
    return nullptr;
}

// --- the documents -------------------------------------------------------------------------------------------------

void Open(Server& s, const json& item)
{
    Doc d;
    d.uri = item.at("uri").get<std::string>();
    d.path = PathOfUri(d.uri);
    d.version = item.value("version", 0LL);
    d.markdown = item.value("languageId", "") == "markdown" || IsMarkdownFileName(d.path) || IsMarkdownFileName(d.uri);
    d.text = item.at("text").get<std::string>();
    d.tally = LintTallyOf("", false);
    if (d.text.size() > kMaxDocument) {
        d.tooLarge = true;
        d.text.clear();
        ShowMessage(s, 2, "brevita: 16 MiB を超える文書は検査しません（" + d.uri + "）");
    }
    d.lines = LineStarts(d.text);
    std::string uri = d.uri;
    s.docs[uri] = std::move(d);
    QueueWholeCheck(s, uri, true);
}

void Change(Server& s, const json& params)
{
    auto it = s.docs.find(params.at("textDocument").at("uri").get<std::string>());
    if (it == s.docs.end())
        return;
    Doc& d = it->second;
    d.version = params["textDocument"].value("version", d.version);
    if (d.tooLarge)
        return;
    size_t touchedBegin = std::string::npos, touchedEnd = 0;
    for (const json& change : params.at("contentChanges")) {
        size_t b = 0, e = d.text.size();
        if (change.contains("range")) {
            b = OffsetOfPosition(d, change["range"].at("start"), s.unit);
            e = std::max(b, OffsetOfPosition(d, change["range"].at("end"), s.unit));
        }
        const std::string& replacement = change.at("text").get_ref<const std::string&>();
        if (d.text.size() - (e - b) + replacement.size() > kMaxDocument) {
            d.tooLarge = true;
            d.text.clear();
            d.local.clear();
            d.ai.clear();
            d.lines = LineStarts(d.text);
            ShowMessage(s, 2, "brevita: 16 MiB を超える文書は検査しません（" + d.uri + "）");
            Publish(s, d);
            return;
        }
        size_t lineBreak = d.text.find_first_of("\r\n", e);
        if (lineBreak != std::string::npos && d.text[lineBreak] == '\r' && lineBreak + 1 < d.text.size() &&
            d.text[lineBreak + 1] == '\n')
            lineBreak++;
        size_t oldLines = d.lines.size();
        d.text.replace(b, e - b, replacement);
        d.lines = LineStarts(d.text);
        size_t newEnd = b + replacement.size();
        FollowEdit(d, b, e, newEnd, lineBreak, (long long)d.lines.size() - (long long)oldLines);
        // The stretch touched so far, moved along by this change.
        if (touchedBegin != std::string::npos && touchedEnd >= e)
            touchedEnd = touchedEnd - e + newEnd;
        touchedBegin = std::min(touchedBegin, b);
        touchedEnd = std::max(touchedEnd, newEnd);
    }
    d.generation++;
    if (touchedBegin != std::string::npos) {
        RecheckParagraphs(s, d, touchedBegin, std::min(touchedEnd, d.text.size()));
        Publish(s, d);
    }
    QueueWholeCheck(s, d.uri, false);
}

void RecheckAll(Server& s)
{
    for (auto& [uri, d] : s.docs)
        QueueWholeCheck(s, uri, true);
}

// --- the loop ------------------------------------------------------------------------------------------------------

enum JsonRpcError { ParseError = -32700, InvalidRequest = -32600, MethodNotFound = -32601, InvalidParams = -32602,
                    ServerNotInitialized = -32002, RequestFailed = -32803 };

void Reply(Server& s, const json& id, json result)
{
    Send(s, {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void ReplyError(Server& s, const json& id, int code, const std::string& message)
{
    Send(s, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

json Initialize(Server& s, const json& params)
{
    const json& caps = params.value("capabilities", json::object());
    s.unit = ColumnUnit::Utf16;
    if (caps.contains("general") && caps["general"].contains("positionEncodings"))
        for (const json& e : caps["general"]["positionEncodings"])
            if (e == "utf-8")
                s.unit = ColumnUnit::Utf8;
    s.progressCapable = caps.contains("window") && caps["window"].value("workDoneProgress", false);
    s.watchCapable = caps.contains("workspace") && caps["workspace"].contains("didChangeWatchedFiles") &&
                     caps["workspace"]["didChangeWatchedFiles"].value("dynamicRegistration", false);
    std::string rootUri;
    if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() && !params["workspaceFolders"].empty())
        rootUri = params["workspaceFolders"][0].value("uri", "");
    else if (params.contains("rootUri") && params["rootUri"].is_string())
        rootUri = params["rootUri"].get<std::string>();
    s.root = PathOfUri(rootUri);
    if (s.root.empty() && params.contains("rootPath") && params["rootPath"].is_string())
        s.root = params["rootPath"].get<std::string>();
    if (params.contains("initializationOptions"))
        ReadSettings(s, params["initializationOptions"]);
    s.initialized = true;
    return {{"capabilities",
             {{"positionEncoding", s.unit == ColumnUnit::Utf8 ? "utf-8" : "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix", "refactor.rewrite"}}}},
              {"executeCommandProvider", {{"commands", {"brevita.check"}}}}}},
            {"serverInfo", {{"name", "brevita-check"}}}};
}

// Handles one message; returns false at `exit`.
bool Handle(Server& s, const json& m, int* status)
{
    std::unique_lock<std::mutex> hold(s.lock);
    if (!m.is_object()) {
        ReplyError(s, nullptr, InvalidRequest, "a message is a JSON object");
        return true;
    }
    json id = m.contains("id") ? m["id"] : json();
    bool validId = id.is_null() || id.is_number_integer() || id.is_string();
    if (!m.contains("method")) {
        if (m.contains("result") || m.contains("error")) { // an answer to one of our requests
            if (id.is_number_integer())
                s.answered.insert(id.get<int>());
            s.answer.notify_all();
        } else {
            ReplyError(s, validId ? id : json(), InvalidRequest, "no method");
        }
        return true;
    }
    if (!m["method"].is_string() || !validId) {
        ReplyError(s, validId ? id : json(), InvalidRequest, "method must be a string, id a number or a string");
        return true;
    }
    const std::string method = m["method"].get<std::string>();
    const bool request = m.contains("id");
    const json params = m.contains("params") ? m["params"] : json::object();
    if (method == "exit") {
        *status = s.shutdown ? 0 : 1;
        return false;
    }
    if (!s.initialized && method != "initialize") {
        if (request)
            ReplyError(s, id, ServerNotInitialized, "initialize comes first");
        return true;
    }
    if (s.shutdown && request) {
        ReplyError(s, id, InvalidRequest, "the server is shutting down");
        return true;
    }
    try {
        if (method == "initialize") {
            if (s.initialized)
                ReplyError(s, id, InvalidRequest, "already initialized");
            else
                Reply(s, id, Initialize(s, params));
        } else if (method == "initialized" && s.watchCapable) {
            // The client tells when a team dictionary changes on disk, and the documents are checked again.
            json watchers = json::array({{{"globPattern", "**/prh.yml"}}});
            for (const std::string& file : s.settings.dictionaries)
                watchers.push_back({{"globPattern", file}});
            Send(s, {{"jsonrpc", "2.0"},
                     {"id", s.nextRequest++},
                     {"method", "client/registerCapability"},
                     {"params", {{"registrations", json::array({{{"id", "brevita-dictionaries"},
                                                                 {"method", "workspace/didChangeWatchedFiles"},
                                                                 {"registerOptions", {{"watchers", watchers}}}}})}}}});
        } else if (method == "initialized" || method == "$/cancelRequest" || method == "$/setTrace") {
        } else if (method == "shutdown") {
            s.shutdown = true;
            Reply(s, id, nullptr);
        } else if (method == "textDocument/didOpen") {
            Open(s, params.at("textDocument"));
        } else if (method == "textDocument/didChange") {
            Change(s, params);
        } else if (method == "textDocument/didSave") {
            std::string uri = params.at("textDocument").at("uri").get<std::string>();
            s.dictionaries.clear(); // a prh.yml saved in the editor too is read again
            if (s.docs.count(uri))
                QueueWholeCheck(s, uri, true);
        } else if (method == "textDocument/didClose") {
            std::string uri = params.at("textDocument").at("uri").get<std::string>();
            s.docs.erase(uri);
            s.due.erase(uri);
            Notify(s, "textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
        } else if (method == "workspace/didChangeConfiguration") {
            ReadSettings(s, params.value("settings", json::object()));
            RecheckAll(s);
        } else if (method == "workspace/didChangeWatchedFiles") {
            s.dictionaries.clear(); // the client saw a change the file's time and size may not show
            RecheckAll(s);
        } else if (method == "textDocument/codeAction") {
            Reply(s, id, CodeActions(s, params));
        } else if (method == "workspace/executeCommand") {
            if (params.value("command", "") != "brevita.check")
                ReplyError(s, id, InvalidParams, "unknown command");
            else if (s.aiRunning)
                ReplyError(s, id, RequestFailed, "an AI check is already running: cancel it or wait for its end");
            else
                Reply(s, id, StartAiCheck(s, params, hold));
        } else if (method == "window/workDoneProgress/cancel") {
            const json& token = params.at("token");
            if (token.is_string() && s.cancels.count(token.get<std::string>()))
                s.cancels[token.get<std::string>()]->store(true);
        } else if (request) {
            ReplyError(s, id, MethodNotFound, "unknown method " + method);
        }
    } catch (const std::exception& e) {
        if (!hold.owns_lock())
            hold.lock();
        if (request)
            ReplyError(s, id, InvalidParams, e.what());
        else
            std::fprintf(stderr, "brevita-check: %s: %s\n", method.c_str(), e.what());
    }
    return true;
}

} // namespace

int RunLanguageServer(std::FILE* in, std::FILE* out)
{
    PrepareServerStreams();
    static Server s; // outlives the detached threads, which the process end stops
    s.out.out = out;
    std::string notice;
    bool wordsWanted = false;
    for (size_t i = 0; i < LintRules().size(); i++)
        wordsWanted = wordsWanted || LintRules()[i].needsWords;
    if (wordsWanted && !OpenLintWords(LintDictionaryFolder(), &notice))
        std::fprintf(stderr, "brevita-check: %s\n", notice.c_str());
    std::thread(WholeChecks, std::ref(s)).detach();

    LspInput input{in};
    int status = 1;
    for (bool going = true; going;) {
        json message;
        switch (ReadMessage(input, &message)) {
        case ReadStatus::End:
            going = false; // the client went away: end as after exit without shutdown
            status = s.shutdown ? 0 : 1;
            break;
        case ReadStatus::Malformed:
            ReplyError(s, nullptr, ParseError, "not a JSON-RPC message");
            break;
        case ReadStatus::TooLarge:
            ReplyError(s, nullptr, InvalidRequest, "message too large");
            break;
        case ReadStatus::Message:
            going = Handle(s, message, &status);
            break;
        }
        if (s.out.broken)
            going = false;
    }
    std::fflush(out);
    std::fflush(stderr);
    std::_Exit(status); // the workers may be in a check: nothing of theirs is torn down under them
}
