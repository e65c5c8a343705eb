// The AI check on request: the suggestions request on a thread of its own, work-done progress the client can
// cancel, and the suggestions as diagnostics with their replacements as fixes.
#include "cli/lsp_server.h"
#include "cli/lsp_state.h"
#include "client/explanation.h"
#include "text/suggestions.h"

#include <algorithm>
#include <thread>

namespace lsp {

// --- the AI check --------------------------------------------------------------------------------------------------

static void Progress(Server& s, const json& token, json value)
{
    if (!token.is_null())
        Notify(s, "$/progress", {{"token", token}, {"value", std::move(value)}});
}

// Runs on its own thread: the suggestions request for the document (or the part `begin`..`end` of it as it stood),
// published as diagnostics when the answer is there.
static void AiCheck(Server& s, std::string uri, std::string text, size_t base, unsigned generation, json token,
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

} // namespace lsp
