/*
 * Splits a manuscript, checks its parts on several threads and merges their answers into one
 * result. CheckManuscript plans the ranges, then workers draw part indexes from a shared counter
 * and CheckPart sends each one through Proofread. While they run, a Run holds the streamed text,
 * progress and quota pause behind one lock, which also keeps the caller's callbacks one at a time.
 * Merge needs the finished parts, so it comes after the threads are joined; it rebuilds the whole
 * from them each time, which lets RecheckPart replace a single part and merge again.
 */
#include "check_in_parts.h"

#include "api_key.h"
#include "service_call.h"
#include "suggestions_request.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

static const long kInputLimit = 1048576; // the service's limits for models whose listing we have not seen
static const long kOutputLimit = 65536;

static size_t CodePoints(const std::string& text)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
    // once at its lead byte: "あa" is four bytes and gives 2.
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

std::string PartName(size_t part, size_t total)
{
    return "第 " + std::to_string(part + 1) + " 部分（全 " + std::to_string(total) + " 部分）";
}

// Each way to fail ends in -1: no key, a bad model name, a failed or cut reply, or JSON without
// the count. PlanParts then falls back to a cautious limit.
long CountTokens(const std::string& text, const ProofreadOptions& options)
{
    try {
        std::string key = options.apiKey.empty() ? GetApiKey() : options.apiKey;
        HttpRequest request;
        // The model name becomes part of the request path below, so it has to pass the check
        // first.
        if (key.empty() || !IsValidModelName(options.model) || !PrepareServiceRequest(request, key).empty())
            return -1;
        json document;
        document["contents"][0]["parts"][0]["text"] = text;
        // Strict makes dump throw on invalid UTF-8, which the catch turns into -1, instead of
        // counting an altered text.
        request.body = document.dump(-1, ' ', false, json::error_handler_t::strict);
        request.path = "/v1beta/models/" + options.model + ":countTokens";
        CallOptions call;
        call.timeoutMs = options.timeoutMs;
        call.deadline = RequestDeadline(60.0);
        call.cancel = options.cancel;
        call.retryBaseSeconds = options.retryBaseSeconds;
        HttpReply reply = ExchangeWithRetries(request, call);
        if (reply.failure != HttpFailure::None || reply.status != 200 || reply.cut)
            return -1;
        json answer = json::parse(reply.body);
        return answer.value("totalTokens", -1L);
    } catch (const std::exception&) {
        return -1;
    }
}

std::vector<TextPart> PlanParts(const std::string& manuscript, const ProofreadOptions& options,
                                const PartsOptions& parts)
{
    size_t chars = CodePoints(manuscript);
    // With partChars 0 the limit starts at the full length, so only the model's limits below can
    // cause a split.
    size_t limit = parts.partChars > 0 ? parts.partChars : chars;
    // A suggestion list quotes and rewrites: for it to fit the output, a part stays under half of the output's tokens
    // (a Japanese character is about one token).
    long output = options.traits.outputTokenLimit > 0 ? options.traits.outputTokenLimit : kOutputLimit;
    if (options.kind == CheckKind::Suggestions)
        limit = std::min(limit, static_cast<size_t>(output / 2));
    // Near the input limit the service's own count decides; it costs a request, so only there.
    long input = options.traits.inputTokenLimit > 0 ? options.traits.inputTokenLimit : kInputLimit;
    // Both the planned part and the manuscript must exceed half the input limit before a count is
    // asked for. With the fallback limit that is 524288 characters, so the default part size of
    // 20000 never gets here unless the model lists a far smaller input.
    if (limit > static_cast<size_t>(input / 2) && chars > static_cast<size_t>(input / 2)) {
        long tokens = CountTokens(manuscript, options);
        // Above nine tenths of the input limit, parts are scaled to about 80 % of it at the
        // measured tokens per character. With an input limit of 1048576, a text of 1000000
        // characters and 1200000 tokens gets a limit of 699050 characters.
        if (tokens < 0)
            limit = static_cast<size_t>(input / 2); // unknown: as if every character were a token, with room
        else if (tokens > input * 9 / 10)
            limit = std::min(limit, static_cast<size_t>(static_cast<double>(chars) * (input * 0.8) / tokens));
    }
    // An empty manuscript yields a limit of 0, and the splitter is given at least 1.
    return SplitManuscript(manuscript, std::max<size_t>(limit, 1));
}

namespace {

// What the parts' threads share while they run.
struct Run {
    // Keeps references, so the manuscript, options and check must outlive it. The per-part vectors
    // take their size from check.parts, which therefore has to be filled before and must not grow
    // while a Run exists.
    Run(const std::string& manuscript, const ProofreadOptions& options, ManuscriptCheck& check, bool ended)
        : manuscript(manuscript), options(options), check(check), texts(check.parts.size()),
          ended(check.parts.size(), ended), streams(check.parts.size()), sentItems(check.parts.size(), 0)
    {
        progress.total = check.parts.size();
        if (options.kind == CheckKind::Suggestions)
            combined = R"({"summary":"","suggestions":[)";
    }
    const std::string& manuscript;
    const ProofreadOptions& options;
    ManuscriptCheck& check;
    std::mutex lock; // the fields below, and every call of the caller's callbacks
    std::vector<std::string> texts;       // advice so far per part
    std::vector<bool> ended;
    std::vector<SuggestionStream> streams; // suggestions so far per part
    std::vector<size_t> sentItems;
    std::string combined;                  // what the caller was last given
    PartsProgress progress;
    Clock::time_point notBefore = Clock::time_point::min(); // a quota per minute was met: wait before new parts
};

bool Cancelled(const ProofreadOptions& options)
{
    return options.cancel && options.cancel->load();
}

// The complete items as the service writes them, so the whole reads like one reply.
json ItemJson(const Suggestion& suggestion)
{
    return {{"category", suggestion.category},
            {"original", suggestion.original},
            {"replacement", suggestion.replacement},
            {"reason", suggestion.reason}};
}

// The advice so far: the sections of the parts that ended, and the one streaming after them. It only grows, so
// the screen appends what is new.
std::string AdviceSoFar(Run& run)
{
    // Stops after the first part that has not ended. If parts 1 and 3 have ended and 2 is
    // streaming, the text holds 1 and 2; part 3 appears once 2 ends. Showing it earlier would put
    // later text in front of what part 2 still adds.
    std::string text;
    size_t total = run.texts.size();
    for (size_t i = 0; i < total; ++i) {
        text += "## " + PartName(i, total) + "\n\n" + run.texts[i];
        if (!run.ended[i])
            break;
        text += "\n\n";
    }
    return text;
}

// Takes a part's whole text so far, not just the new piece, and passes on the combined text only
// when that has grown. Calls run.options.onText unchecked, so CheckPart installs it only when the
// caller set one.
void PartText(Run& run, size_t part, const std::string& text)
{
    std::lock_guard<std::mutex> lock(run.lock);
    if (run.options.kind == CheckKind::Suggestions) {
        SuggestionStream& stream = run.streams[part];
        FeedSuggestionText(stream, text);
        if (stream.suggestions.size() == run.sentItems[part])
            return;
        // Items join in the order they complete, whichever part they come from; Merge puts them in
        // text order at the end. The combined text ends in '[' only before the first item, since
        // an item's JSON ends in '}', and that decides about the comma.
        for (size_t i = run.sentItems[part]; i < stream.suggestions.size(); ++i) {
            bool first = run.combined.back() == '[';
            run.combined += (first ? "" : ",") + ItemJson(stream.suggestions[i]).dump(-1, ' ', false,
                                                                                       json::error_handler_t::replace);
        }
        run.sentItems[part] = stream.suggestions.size();
    } else {
        run.texts[part] = text;
        std::string soFar = AdviceSoFar(run);
        if (soFar.size() <= run.combined.size())
            return;
        run.combined = soFar;
    }
    run.options.onText(run.combined);
}

// The part's answer read: its list located in the whole manuscript, and whether it is whole.
void ReadPart(PartResult& part, const std::string& manuscript, CheckKind kind)
{
    const ProofreadingResult& result = part.result;
    part.whole = result.isAdvice;
    part.note.clear();
    part.summary.clear();
    part.suggestions.clear();
    part.located.clear();
    // A reply with no model text holds only a failure message, so there is no list to parse; the
    // fields were cleared above so that a rerun leaves nothing of the old answer.
    if (kind != CheckKind::Suggestions || (result.modelTextSize == 0 && !result.isAdvice))
        return;
    SuggestionStream stream;
    // Only the first modelTextSize bytes are the model's; what follows would break the JSON.
    FeedSuggestionText(stream, result.text.substr(0, result.modelTextSize));
    SuggestionOutcome outcome = FinishSuggestionText(stream, !result.isAdvice);
    part.whole = outcome.state == SuggestionReplyState::Complete && result.isAdvice;
    part.summary = stream.summary;
    part.suggestions = std::move(stream.suggestions);
    std::string text = manuscript.substr(part.range.begin, part.range.end - part.range.begin);
    part.located = LocateSuggestions(text, part.suggestions);
    for (size_t i = 0; i < part.located.size(); ++i) {
        Located& located = part.located[i];
        // Offsets found in the part's text are moved to the manuscript's: 20 to 26 in a part that
        // begins at 1000 becomes 1020 to 1026. The fallback search below already yields manuscript
        // offsets and must not be shifted.
        if (located.found) {
            located.begin += part.range.begin;
            located.end += part.range.begin;
        } else if (part.range.begin > 0 || part.range.end < manuscript.size()) {
            // A quote across the cut, or of another part: looked for in the whole manuscript.
            located = LocateSuggestions(manuscript, {part.suggestions[i]})[0];
        }
    }
    part.note = outcome.note;
}

// Waits (cancellably) while the parts hold off for a quota per minute.
void WaitForQuota(Run& run)
{
    // The time is read anew on each round because another part may push it further out. The sleep
    // happens outside the lock, so the other parts can go on streaming, and is short so that a
    // cancel is noticed soon.
    for (;;) {
        Clock::time_point until;
        {
            std::lock_guard<std::mutex> lock(run.lock);
            until = run.notBefore;
        }
        if (Clock::now() >= until || Cancelled(run.options))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Runs one part and stores its result. With `several`, the callbacks are wrapped to combine the
// parts under the lock; otherwise the caller's own callbacks go to Proofread directly, as the
// part's stream is all there is to show.
void CheckPart(Run& run, size_t index, bool several)
{
    PartResult& part = run.check.parts[index];
    ProofreadOptions options = run.options;
    if (several) {
        WaitForQuota(run);
        if (options.onText)
            options.onText = [&run, index](const std::string& text) { PartText(run, index, text); };
        // Set even when the caller has no onRetryWait, because it also records the pause that
        // WaitForQuota observes. max keeps a shorter wait reported by one part from cutting short
        // a longer one.
        options.onRetryWait = [&run](const RetryWait& wait) {
            std::lock_guard<std::mutex> lock(run.lock);
            if (wait.cause == RetryCause::MinuteQuota && wait.secondsLeft > 0)
                run.notBefore = std::max(run.notBefore, Clock::now() + std::chrono::seconds(wait.secondsLeft));
            if (run.options.onRetryWait)
                run.options.onRetryWait(wait);
        };
        if (run.options.onThinking)
            options.onThinking = [&run](const ThinkingProgress& progress) {
                std::lock_guard<std::mutex> lock(run.lock);
                run.options.onThinking(progress);
            };
    }
    std::string text = run.manuscript.substr(part.range.begin, part.range.end - part.range.begin);
    // Must run without the lock: the wrapped callbacks take it during this call, and the mutex is
    // not recursive. It would also make the parts run one after another.
    ProofreadingResult result = Proofread(text, options);
    std::lock_guard<std::mutex> lock(run.lock);
    part.result = std::move(result);
    ReadPart(part, run.manuscript, run.options.kind);
    if (several) {
        // Marking the end can release more than this part's text: sections of later parts that
        // finished earlier now follow it, so the caller is given the text again if it grew.
        run.ended[index] = true;
        run.texts[index] = part.result.text;
        if (run.options.kind == CheckKind::Advice && run.options.onText) {
            std::string soFar = AdviceSoFar(run);
            if (soFar.size() > run.combined.size()) {
                run.combined = soFar;
                run.options.onText(run.combined);
            }
        }
    }
    ++run.progress.done;
    run.progress.failed += !part.whole;
}

std::string Compact(const json& document)
{
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Why a part gave no whole answer, in one line for the notes under the list or the advice.
std::string PartNote(const PartResult& part, size_t index, size_t total)
{
    const ProofreadingResult& result = part.result;
    // Without model text the result's text is the failure message, and its first line serves as
    // the reason; with some text, the answer was merely incomplete.
    if (result.modelTextSize == 0 && !result.isAdvice) {
        std::string first = result.text.substr(0, result.text.find('\n'));
        return "（" + PartName(index, total) + "を校正できませんでした: " + first + "）";
    }
    return "（" + PartName(index, total) + "の答えは途中までです）";
}

// Derives all the merged fields from check.parts, clearing the old ones first, so it can be
// repeated after a rerun. There must be at least one part, and no thread may still be writing to
// them.
void Merge(ManuscriptCheck& check, CheckKind kind)
{
    size_t total = check.parts.size();
    check.failedParts.clear();
    for (size_t i = 0; i < total; ++i)
        if (!check.parts[i].whole)
            check.failedParts.push_back(i);
    check.suggestions.clear();
    check.located.clear();
    check.summary.clear();
    if (total == 1) { // one request, read as it always was
        PartResult& part = check.parts[0];
        check.result = part.result;
        check.summary = part.summary;
        check.suggestions = part.suggestions;
        check.located = part.located;
        return;
    }
    ProofreadingResult merged;
    bool anyText = false;
    for (const PartResult& part : check.parts) {
        AddUsage(merged.usage, part.result.usage);
        if (merged.modelVersion.empty())
            merged.modelVersion = part.result.modelVersion;
        if (merged.modelStatus.stage.empty())
            merged.modelStatus = part.result.modelStatus;
        merged.modelNotFound |= part.result.modelNotFound;
        anyText |= part.result.modelTextSize > 0 || part.result.isAdvice;
    }
    merged.thinkingSeconds = check.parts[0].result.thinkingSeconds;
    merged.outcome = check.failedParts.empty() ? check.parts[0].result.outcome
                                               : check.parts[check.failedParts[0]].result.outcome;
    std::string notes;
    for (size_t i : check.failedParts)
        notes += "\n" + PartNote(check.parts[i], i, total);
    // No part is whole in this case, so failedParts[0] exists. The first failure's result replaces
    // `merged`, and the usage summed over all parts is carried across.
    if (!anyText) { // nothing of any part arrived: the first failure is the answer, with the others' notes
        Usage usage = merged.usage;
        merged = check.parts[check.failedParts[0]].result;
        merged.usage = usage;
        merged.text += notes;
        check.result = std::move(merged);
        return;
    }
    if (kind == CheckKind::Suggestions) {
        struct Item {
            size_t key, part, index;
        };
        std::vector<Item> items;
        for (size_t p = 0; p < total; ++p) {
            const PartResult& part = check.parts[p];
            if (!part.summary.empty())
                check.summary += "**" + PartName(p, total) + "**\n\n" + part.summary + "\n\n";
            // A suggestion that was not located sorts at its part's beginning: in a part starting
            // at 5000 it comes before one found at 5200. The stable sort keeps equal keys in part
            // order.
            for (size_t i = 0; i < part.suggestions.size(); ++i)
                items.push_back({part.located[i].found ? part.located[i].begin : part.range.begin, p, i});
        }
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
        json list = json::array();
        for (const Item& item : items) {
            const Suggestion& suggestion = check.parts[item.part].suggestions[item.index];
            const Located& located = check.parts[item.part].located[item.index];
            bool again = false; // the same change at the same place, named by two parts
            // Two parts can name one place because ReadPart also searches the whole manuscript.
            // Accepted items with the same begin sit at the end of the list, so the walk back
            // stops at the first other one. A different replacement for the same range is kept,
            // and so are suggestions without a location.
            for (size_t k = check.suggestions.size(); k-- > 0 && check.located[k].found && located.found &&
                                                        check.located[k].begin == located.begin;)
                again |= check.located[k].end == located.end && check.suggestions[k].replacement == suggestion.replacement;
            if (again)
                continue;
            check.suggestions.push_back(check.parts[item.part].suggestions[item.index]);
            check.located.push_back(check.parts[item.part].located[item.index]);
            list.push_back(ItemJson(check.suggestions.back()));
        }
        while (!check.summary.empty() && check.summary.back() == '\n')
            check.summary.pop_back();
        merged.text = Compact({{"summary", check.summary}, {"suggestions", list}});
        // Measured before the notes are added, so a reader that takes this many bytes gets pure
        // JSON.
        merged.modelTextSize = merged.text.size();
        merged.text += notes;
    } else {
        // The notes are not added here; each section holds its part's own text, including a
        // failure's message.
        for (size_t p = 0; p < total; ++p)
            merged.text += "## " + PartName(p, total) + "\n\n" + check.parts[p].result.text + "\n\n";
        merged.modelTextSize = merged.text.size();
    }
    merged.isAdvice = check.failedParts.empty();
    // The outcome was copied from a single part, which may have had no text although another did.
    merged.outcome.anyText = true;
    check.result = std::move(merged);
}

} // namespace

ManuscriptCheck CheckManuscript(const std::string& manuscript, const ProofreadOptions& options,
                                const PartsOptions& partsOptions)
{
    ManuscriptCheck check;
    std::vector<TextPart> ranges = PlanParts(manuscript, options, partsOptions);
    for (const TextPart& range : ranges) {
        PartResult part;
        part.range = range;
        check.parts.push_back(std::move(part));
    }
    size_t total = ranges.size();
    Run run(manuscript, options, check, false);
    if (total > 1 && partsOptions.onProgress)
        partsOptions.onProgress(run.progress); // 「0 / 3 部分」 as the parts go out
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic increment hands each index to exactly one worker, so no two threads check the
        // same part.
        for (size_t index; (index = next++) < total;) {
            // After a cancel the remaining parts are still drawn, marked with the cancel text and
            // counted as failed, without a request. A sole part goes to Proofread regardless,
            // which has the same cancel flag.
            if (Cancelled(options) && total > 1) {
                std::lock_guard<std::mutex> lock(run.lock);
                check.parts[index].result.text = kCancelledText;
                ++run.progress.done;
                ++run.progress.failed;
                continue;
            }
            CheckPart(run, index, total > 1);
            if (partsOptions.onProgress) {
                std::lock_guard<std::mutex> lock(run.lock);
                partsOptions.onProgress(run.progress);
            }
        }
    };
    std::vector<std::thread> threads;
    // The calling thread works too, so one thread fewer is started: parallel 3 with 8 parts starts
    // two, with 2 parts one, and with a single part none.
    for (int i = 1; i < std::min<int>(std::max(partsOptions.parallel, 1), static_cast<int>(total)); ++i)
        threads.emplace_back(worker);
    worker();
    for (std::thread& thread : threads)
        thread.join();
    Merge(check, options.kind);
    return check;
}

// `manuscript` must be the same text the check was made from, since the stored ranges index into
// it. The new result replaces the part's old one even if it fails; an index out of range changes
// nothing.
void RecheckPart(ManuscriptCheck& check, const std::string& manuscript, size_t part, const ProofreadOptions& options)
{
    if (part >= check.parts.size())
        return;
    ProofreadOptions quiet = options;
    quiet.onText = [](const std::string&) {}; // streamed all the same; the others' results stay as shown
    Run run(manuscript, quiet, check, true);
    CheckPart(run, part, false);
    Merge(check, options.kind);
}
