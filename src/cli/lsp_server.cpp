// The language server's loop: JSON-RPC messages read one by one and handed to the documents, the code actions
// and the AI check; initialize, the settings, shutdown and exit here.
#include "cli/lsp_server.h"
#include "cli/lsp_state.h"
#include "text/lint_words.h"

#include <cstdlib>
#include <thread>

namespace lsp {

// --- settings ---------------------------------------------------------------------------------------------------

static int ParseSeverity(const json& v)
{
    // Numbers are clamped into 1 to 4, so 0 gives 1 and 9 gives 4. A number therefore never yields
    // the 0 that marks an unreadable value.
    if (v.is_number_integer())
        return std::clamp(v.get<int>(), 1, 4);
    static const char* const kNames[] = {"error", "warning", "information", "hint"};
    // The result is the name's index plus one: "hint" at index 3 gives 4, and "info" shares index
    // 2 with "information", giving 3.
    if (v.is_string())
        for (int i = 0; i < 4; i++)
            if (v.get<std::string>() == kNames[i] || (i == 2 && v.get<std::string>() == "info"))
                return i + 1;
    return 0;
}

// {"rules": ["ID=V"...] or {"ID": "V"}, "dictionaries": [PATH...], "severity": {"ID" or "*": NAME}}; also nested
// under "brevita". What cannot be read is said once and left as it was.
static void ReadSettings(Server& s, const json& options)
{
    if (!options.is_object())
        return;
    // A nested "brevita" object is read alone and its sibling keys are ignored. If it is not an
    // object, the inner call returns and the settings stay as they are.
    if (options.contains("brevita"))
        return ReadSettings(s, options["brevita"]);
    // Built from the defaults, not from s.settings: options without "severity" drop the overrides
    // an earlier call had set.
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
            // The object form is turned into the array form's ID=V text so that one parser serves
            // both: false becomes "ID=off", the number 3 becomes "ID=3".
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
                // A leading slash or a colon in second place (C:) counts as absolute. Other paths
                // are joined to the root: with root /w, prh.yml becomes /w/prh.yml. With no root
                // they are kept as written.
                bool absolute = !path.empty() && (path[0] == '/' || (path.size() > 1 && path[1] == ':'));
                next.dictionaries.push_back(absolute || s.root.empty() ? path : s.root + "/" + path);
            }
    if (options.contains("severity") && options["severity"].is_object())
        for (auto& [id, v] : options["severity"].items()) {
            // 0 means the value could not be read; it is reported and no entry is stored, so the
            // rule gets no override.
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

// --- the loop ------------------------------------------------------------------------------------------------------

enum JsonRpcError { ParseError = -32700, InvalidRequest = -32600, MethodNotFound = -32601, InvalidParams = -32602,
                    // ServerNotInitialized and RequestFailed come from the language server
                    // protocol, the other codes from JSON-RPC itself.
                    ServerNotInitialized = -32002, RequestFailed = -32803 };

static void Reply(Server& s, const json& id, json result)
{
    Send(s, {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

static void ReplyError(Server& s, const json& id, int code, const std::string& message)
{
    Send(s, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

static json Initialize(Server& s, const json& params)
{
    // value() returns a temporary, which the const reference keeps alive to the end of the
    // function. It throws if params is not an object, and Handle answers that with InvalidParams.
    const json& caps = params.value("capabilities", json::object());
    // UTF-16 is the protocol's default and stays unless the client lists utf-8, at whatever place
    // in its list. The choice is sent back below, and both sides must count columns by it.
    s.unit = ColumnUnit::Utf16;
    if (caps.contains("general") && caps["general"].contains("positionEncodings"))
        for (const json& e : caps["general"]["positionEncodings"])
            if (e == "utf-8")
                s.unit = ColumnUnit::Utf8;
    s.progressCapable = caps.contains("window") && caps["window"].value("workDoneProgress", false);
    s.watchCapable = caps.contains("workspace") && caps["workspace"].contains("didChangeWatchedFiles") &&
                     caps["workspace"]["didChangeWatchedFiles"].value("dynamicRegistration", false);
    // The first workspace folder wins over rootUri. The plain rootPath is used only when neither
    // gave a path, which includes a URI that is not a file: one.
    std::string rootUri;
    if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() && !params["workspaceFolders"].empty())
        rootUri = params["workspaceFolders"][0].value("uri", "");
    else if (params.contains("rootUri") && params["rootUri"].is_string())
        rootUri = params["rootUri"].get<std::string>();
    s.root = PathOfUri(rootUri);
    if (s.root.empty() && params.contains("rootPath") && params["rootPath"].is_string())
        s.root = params["rootPath"].get<std::string>();
    // Must come after s.root is set, because relative dictionary paths are joined to it while the
    // settings are read.
    if (params.contains("initializationOptions"))
        ReadSettings(s, params["initializationOptions"]);
    // Set last: if something above throws, the server still counts as uninitialized and the client
    // may send initialize again.
    s.initialized = true;
    // The 2 under "change" announces incremental sync: the client sends edited ranges rather than
    // the whole text.
    return {{"capabilities",
             {{"positionEncoding", s.unit == ColumnUnit::Utf8 ? "utf-8" : "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix", "refactor.rewrite"}}}},
              {"executeCommandProvider", {{"commands", {"brevita.check"}}}}}},
            {"serverInfo", {{"name", "brevita-check"}}}};
}

// Handles one message; returns false at `exit`.
static bool Handle(Server& s, const json& m, int* status)
{
    // Held for the whole message, so the worker threads see the state before or after it, not
    // halfway. Only StartAiCheck is given the lock object and may let it go.
    std::unique_lock<std::mutex> hold(s.lock);
    if (!m.is_object()) {
        ReplyError(s, nullptr, InvalidRequest, "a message is a JSON object");
        return true;
    }
    // A missing id becomes null here, which passes the validity test; whether the key was there at
    // all is asked separately below.
    json id = m.contains("id") ? m["id"] : json();
    bool validId = id.is_null() || id.is_number_integer() || id.is_string();
    if (!m.contains("method")) {
        if (m.contains("result") || m.contains("error")) { // an answer to one of our requests
            // Our own requests carry integer ids from nextRequest, so other ids cannot match one.
            // An error answer is recorded just like a result.
            if (id.is_number_integer())
                s.answered.insert(id.get<int>());
            s.answer.notify_all();
        } else {
            // An id of a wrong type cannot be echoed, so the reply carries null in its place.
            ReplyError(s, validId ? id : json(), InvalidRequest, "no method");
        }
        return true;
    }
    if (!m["method"].is_string() || !validId) {
        ReplyError(s, validId ? id : json(), InvalidRequest, "method must be a string, id a number or a string");
        return true;
    }
    const std::string method = m["method"].get<std::string>();
    // The presence of the key decides, not its value: a message with "id": null is still answered,
    // while one without the key is a notification and gets no reply.
    const bool request = m.contains("id");
    // Missing params become an empty object, so value() and contains() work on it and at() throws
    // for a required field, which ends as InvalidParams.
    const json params = m.contains("params") ? m["params"] : json::object();
    // Tested before the state checks below, so exit works before initialize and after shutdown
    // alike.
    if (method == "exit") {
        *status = s.shutdown ? 0 : 1;
        return false;
    }
    // A notification that comes too early is dropped without a word, since notifications are never
    // answered.
    if (!s.initialized && method != "initialize") {
        if (request)
            ReplyError(s, id, ServerNotInitialized, "initialize comes first");
        return true;
    }
    // Only requests are refused, a second shutdown among them; notifications are still handled.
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
            // The client's answer to this comes back as a message without a method and ends up in
            // s.answered.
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
            // Saving a document that is not open still clears the dictionary cache, but queues no
            // check.
            if (s.docs.count(uri))
                QueueWholeCheck(s, uri, true);
        } else if (method == "textDocument/didClose") {
            std::string uri = params.at("textDocument").at("uri").get<std::string>();
            s.docs.erase(uri);
            s.due.erase(uri);
            // The client keeps the last published list until a new one arrives, so an empty one is
            // needed to clear the closed document's marks.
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
            // The count() test comes first because operator[] would insert a null pointer for an
            // unknown token, and the store would go through it. Setting the flag only asks the
            // running check to stop.
            const json& token = params.at("token");
            if (token.is_string() && s.cancels.count(token.get<std::string>()))
                s.cancels[token.get<std::string>()]->store(true);
        } else if (request) {
            // Unknown notifications fall through silently; only a request is owed an answer.
            ReplyError(s, id, MethodNotFound, "unknown method " + method);
        }
    } catch (const std::exception& e) {
        // StartAiCheck may throw while it has let the lock go. Ownership is tested first because
        // locking a unique_lock that already owns its mutex throws.
        if (!hold.owns_lock())
            hold.lock();
        // With no id to answer, the error goes to stderr; the output stream carries protocol
        // messages only.
        if (request)
            ReplyError(s, id, InvalidParams, e.what());
        else
            std::fprintf(stderr, "brevita-check: %s: %s\n", method.c_str(), e.what());
    }
    return true;
}

} // namespace lsp

using namespace lsp;

int RunLanguageServer(std::FILE* in, std::FILE* out)
{
    // Must run before the first read or write: it sets binary mode on Windows and ignores SIGPIPE
    // on POSIX.
    PrepareServerStreams();
    static Server s; // outlives the detached threads, which the process end stops
    s.out.out = out;
    std::string notice;
    bool wordsWanted = false;
    for (size_t i = 0; i < LintRules().size(); i++)
        wordsWanted = wordsWanted || LintRules()[i].needsWords;
    // Opened only if some rule needs the words. A failure is reported on stderr and the server
    // runs on.
    if (wordsWanted && !OpenLintWords(LintDictionaryFolder(), &notice))
        std::fprintf(stderr, "brevita-check: %s\n", notice.c_str());
    std::thread(WholeChecks, std::ref(s)).detach();

    LspInput input{in};
    // Stays 1 when the loop ends because the output broke; only exit and the end of input write
    // another value.
    int status = 1;
    for (bool going = true; going;) {
        json message;
        switch (ReadMessage(input, &message)) {
        case ReadStatus::End:
            going = false; // the client went away: end as after exit without shutdown
            status = s.shutdown ? 0 : 1;
            break;
        // The id could not be read either, so the reply carries null, and the loop goes on with
        // the next message.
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
        // The flag may also come from a worker's failed write; it is noticed here once the current
        // read has returned.
        if (s.out.broken)
            going = false;
    }
    // _Exit need not flush the C streams, so it is done by hand first.
    std::fflush(out);
    std::fflush(stderr);
    std::_Exit(status); // the workers may be in a check: nothing of theirs is torn down under them
}
