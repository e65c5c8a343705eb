// The language server's state: the open documents with their findings, the settings, the workers' queues. One
// struct, owned by the server loop and passed down; the lock guards all of it.
#pragma once
#include "cli/lsp_transport.h"
#include "text/findings.h"
#include "text/lint.h"
#include "text/lint/dictionary.h"
#include "text/positions.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace lsp {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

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
// above), so a keystroke finds positions and writes JSON only for the paragraph it was in.
struct LocalFinding {
    LintFinding lint;
    bool placed = false;     // start and end hold its range; false: to be found again
    LinePosition start, end;
    std::string tail;        // its diagnostic's JSON after the range (severity, code, source, message); empty: to be made
    std::string text;        // the whole diagnostic's JSON as last written; empty: to be written again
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

// Protocol helpers (lsp_documents.cpp).
std::string PathOfUri(const std::string& uri); // a file: URI's path, percent-decoded; empty for other schemes
json Range(const Doc& d, size_t begin, size_t end, ColumnUnit unit);
size_t OffsetOfPosition(const Doc& d, const json& position, ColumnUnit unit);
void Send(Server& s, const json& message);
void Notify(Server& s, const char* method, json params);
void ShowMessage(Server& s, int type, const std::string& text);
int SeverityOf(const Settings& settings, const std::string& rule);

// The documents and their diagnostics (lsp_documents.cpp); all but WholeChecks with the lock held.
void Publish(Server& s, Doc& d);
void WholeChecks(Server& s); // the worker's loop
void QueueWholeCheck(Server& s, const std::string& uri, bool now);
void RecheckAll(Server& s);
void Open(Server& s, const json& item);
void Change(Server& s, const json& params);

json CodeActions(Server& s, const json& params); // lsp_actions.cpp
// The AI check (lsp_ai_check.cpp): answers at once, runs on its own thread; `hold` is let go meanwhile.
json StartAiCheck(Server& s, const json& params, std::unique_lock<std::mutex>& hold);

} // namespace lsp
