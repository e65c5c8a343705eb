#include "proofreading.h"

#include "api_key.h"
#include "service_call.h"
#include "service_error.h"
#include "sse.h"
#include "suggestions_request.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <new>

using json = nlohmann::json;

const char kDefaultModel[] = "gemini-flash-latest"; // the service keeps it pointing at its newest Flash model
const char kCancelledText[] = "校正をキャンセルしました。";
const char kInstructionPrefix[] =
    "あなたはプロの編集者です。以下の文章を校正し、改善点、誤字脱字、より良い表現の提案をリスト形式で教えてください。\n\n";

const char kNoKeyText[] =
    "エラー: APIキーが設定されていません。画面右上の「設定」からAPIキーを入力してください。";
static const char kBadManuscriptText[] =
    "エラー: 原稿に UTF-8 として正しくないバイトが含まれているため送信できません。";
static const char kJsonErrorText[] = "JSONパースエラー: ";
static const char kBadModelText[] = "エラー: モデル名に使用できない文字が含まれています。「設定」で確認してください。";
static const char kMaxTokensLine[] = "\n（出力が上限に達したため途中で終了しました）";
static const char kSafetyLine[] = "\n（安全上の理由により出力が途中で停止されました）";
static const char kStoppedLine[] = "\n（出力が途中で停止されました: ";
static const char kCutLine[] = "\n（通信が途中で切れたため、アドバイスが途中までです）";
static const char kErrorEventLine[] = "\n（サービスがエラーを返したため、アドバイスが途中までです";

static ProofreadingResult Error(std::string text)
{
    ProofreadingResult result;
    result.text = std::move(text);
    return result;
}

static ProofreadingResult Refused(std::string text, Refusal refusal)
{
    ProofreadingResult result = Error(std::move(text));
    result.outcome.refusal = refusal;
    return result;
}

std::string BuildRequestBody(const std::string& manuscript, const std::string& model, Thinking thinking,
                             const ModelTraits& traits)
{
    json document;
    document["contents"][0]["parts"][0]["text"] = kInstructionPrefix + manuscript;
    AddCheckSettings(document, model, thinking, traits);
    return document.dump(-1, ' ', false, json::error_handler_t::strict);
}

// The advice is whole only when the service stopped on its own ("STOP", or no reason given); anything else
// adds a line that says why it ends early, and the result no longer counts as complete advice.
static ProofreadingResult ModelText(std::string text, const std::string& note)
{
    ProofreadingResult result;
    result.text = text + note;
    result.isAdvice = note.empty();
    result.modelTextSize = text.size();
    return result;
}

static ProofreadingResult WithFinishReason(std::string advice, const std::string& reason)
{
    if (reason.empty() || reason == "STOP")
        return ModelText(std::move(advice), "");
    if (reason == "MAX_TOKENS")
        return ModelText(std::move(advice), kMaxTokensLine);
    if (reason == "SAFETY")
        return ModelText(std::move(advice), kSafetyLine);
    std::string shown; // a name from the service: only the characters such names have
    for (char c : reason)
        if ((c >= 'A' && c <= 'Z') || c == '_')
            shown += c;
    return ModelText(std::move(advice), kStoppedLine + shown + "）");
}

// What a whole reply says of its end besides the text: the first candidate's finish reason, a refused prompt.
static void ReadOutcome(const json& document, Outcome& outcome)
{
    if (!document.is_object())
        return;
    if (document.contains("promptFeedback") && document["promptFeedback"].is_object()) {
        const json& feedback = document["promptFeedback"];
        if (feedback.contains("blockReason") && feedback["blockReason"].is_string())
            outcome.blockReason = feedback["blockReason"];
        if (feedback.contains("blockReasonMessage") && feedback["blockReasonMessage"].is_string())
            outcome.blockMessage = feedback["blockReasonMessage"];
    }
    if (document.contains("candidates") && document["candidates"].is_array() && !document["candidates"].empty() &&
        document["candidates"][0].is_object())
        outcome.finishReason = document["candidates"][0].value("finishReason", "");
}

static ProofreadingResult InterpretBody(const std::string& body)
{
    if (body.empty())
        return Error("");
    std::string text(body.c_str()); // a zero byte ends the reply
    try {
        json document = json::parse(text.c_str());
        if (!document.contains("candidates") || document["candidates"].empty())
            return Error(kUnexpectedText + BodyExcerpt(text));
        // Non-const subscripts throw the library's type errors for shapes that are not a candidate list.
        json& candidate = document["candidates"][0];
        json& parts = candidate["content"]["parts"];
        std::string advice;
        bool anyText = false;
        for (size_t i = 0; !parts.is_null() && i < parts.size(); ++i) {
            json& part = parts[i];
            if (!part.contains("text") || (part.contains("thought") && part["thought"] == true))
                continue;
            advice += part["text"].get<std::string>();
            anyText = true;
        }
        // No text at all is what the service sends for a stop by length or safety: show the reply itself.
        if (!anyText)
            return Error(kUnexpectedText + BodyExcerpt(text));
        ReplaceZeroBytes(advice);
        std::string reason;
        if (candidate.is_object() && candidate.contains("finishReason") && candidate["finishReason"].is_string())
            reason = candidate["finishReason"].get<std::string>();
        return WithFinishReason(std::move(advice), reason);
    } catch (const std::exception& e) {
        ProofreadingResult result = Error(kJsonErrorText + std::string(e.what()));
        result.outcome.unreadable = true;
        return result;
    }
}

ProofreadingResult InterpretReply(long httpStatus, const std::string& body)
{
    ProofreadingResult result = InterpretBody(body);
    if (body.empty())
        result.text = "エラー: 空の応答を受信しました (HTTP " + std::to_string(httpStatus) + ")";
    Outcome& outcome = result.outcome;
    outcome.status = httpStatus;
    outcome.anyText = result.isAdvice || result.modelTextSize > 0;
    if (httpStatus != 200)
        outcome.body = BodyExcerpt(body);
    json document = json::parse(body.c_str(), nullptr, false);
    ReadOutcome(document, outcome);
    if (document.is_object()) {
        if (document.contains("usageMetadata"))
            result.usage = ReadUsage(document["usageMetadata"]);
        if (document.contains("modelVersion") && document["modelVersion"].is_string())
            result.modelVersion = document["modelVersion"];
        if (document.contains("modelStatus"))
            result.modelStatus = ReadModelStatus(document["modelStatus"]);
    }
    return result;
}

long SilenceLimitMs(Thinking thinking)
{
    // Measured: a large model thinking deeply is often silent for more than a minute before its first byte.
    return thinking == Thinking::Low ? 120000 : 600000;
}

bool IsValidModelName(const std::string& model)
{
    return !model.empty() && model.find_first_not_of(".") != std::string::npos &&
           model.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_") ==
               std::string::npos;
}

static bool ModelNotFound(const HttpReply& reply)
{
    return reply.status == 404 && ParseServiceError(reply.body).status == "NOT_FOUND";
}

// A stream that began with 200: the joined text, marked where it ends early, or the reply itself when it held
// no events at all.
static ProofreadingResult StreamText(const SseReader& reader, const HttpReply& reply, bool cut)
{
    if (!reader.anyText && !reader.damaged && !reader.errorEvent) {
        // A service (or proxy) that answers with the whole reply at once instead of events.
        size_t start = reply.body.find_first_not_of(" \t\r\n");
        if (!cut && start != std::string::npos && reply.body[start] == '{')
            return InterpretReply(reply.status, reply.body);
        if (cut)
            return Error(kCutLine + 1);
        return Error(kUnexpectedText + BodyExcerpt(reply.body));
    }
    if (reader.errorEvent && !reader.anyText) // nothing arrived but the error: the error is the reply
        return InterpretReply(ParseServiceError(reader.errorBody).code >= 400 ? ParseServiceError(reader.errorBody).code
                                                                               : 500,
                              reader.errorBody);
    if (reader.errorEvent) {
        std::string message = reader.errorMessage.empty() ? "" : ": " + reader.errorMessage;
        ReplaceZeroBytes(message);
        return ModelText(reader.text, kErrorEventLine + message + "）");
    }
    if (cut)
        return ModelText(reader.text, kCutLine);
    ProofreadingResult result = WithFinishReason(reader.text, reader.finishReason);
    if (reader.damaged)
        result.isAdvice = false; // a part is missing where the note stands
    return result;
}

static ProofreadingResult StreamResult(SseReader& reader, const HttpReply& reply)
{
    // A connection lost after the last event (the one that names why the output ended) costs nothing. A body that
    // simply ended with its connection must show it is whole by that last event.
    bool cut = (reply.cut || !reply.framed) && reader.finishReason.empty();
    FinishSse(reader, cut);
    ProofreadingResult result = StreamText(reader, reply, cut);
    Outcome& outcome = result.outcome;
    if (outcome.status != 0)
        return result; // read as a whole reply, or as the error it was
    outcome.status = 200;
    outcome.anyText = reader.anyText;
    outcome.finishReason = reader.finishReason;
    outcome.blockReason = reader.blockReason;
    outcome.blockMessage = reader.blockMessage;
    outcome.cut = cut;
    outcome.damaged = reader.damaged;
    outcome.streamError = reader.errorEvent;
    return result;
}

static ProofreadingResult Failed(const HttpReply& reply)
{
    ProofreadingResult result = Error(FailureText(reply));
    result.outcome = TransportOutcome(reply);
    return result;
}

// A model that takes no thinking config of the kind its name suggests (an alias that points elsewhere) refuses the
// request with a 400, which costs nothing: the request goes once more without it.
static bool ThinkingRefused(const HttpReply& reply, std::string& body)
{
    if (reply.status != 400 || ParseServiceError(reply.body).message.find("hinking") == std::string::npos)
        return false;
    json document = json::parse(body);
    if (!document.contains("generationConfig") || !document["generationConfig"].contains("thinkingConfig"))
        return false;
    document["generationConfig"].erase("thinkingConfig");
    if (document["generationConfig"].empty())
        document.erase("generationConfig");
    body = document.dump(-1, ' ', false, json::error_handler_t::strict);
    return true;
}

static ProofreadingResult Run(const std::string& manuscript, const ProofreadOptions& options)
{
    std::string key = options.apiKey.empty() ? GetApiKey() : options.apiKey;
    if (key.empty())
        return Refused(kNoKeyText, Refusal::NoKey);
    if (!IsValidModelName(options.model))
        return Refused(kBadModelText, Refusal::BadModel);
    HttpRequest request;
    Refusal refusal = Refusal::None;
    std::string error = PrepareServiceRequest(request, key, &refusal);
    if (!error.empty())
        return Refused(error, refusal);
    try {
        request.body = options.kind == CheckKind::Suggestions
                           ? BuildSuggestionsRequestBody(manuscript, options.model, options.thinking, options.traits)
                           : BuildRequestBody(manuscript, options.model, options.thinking, options.traits);
    } catch (const json::type_error&) {
        return Refused(kBadManuscriptText, Refusal::BadManuscript);
    }
    bool streaming = static_cast<bool>(options.onText);
    request.path = "/v1beta/models/" + options.model +
                   (streaming ? ":streamGenerateContent?alt=sse" : ":generateContent");

    CallOptions call;
    call.timeoutMs = options.timeoutMs;
    call.silenceMs = options.silenceMs > 0 ? options.silenceMs : SilenceLimitMs(options.thinking);
    // A deeper thought may be silent longer: the whole request may then last as long as two silences and more.
    call.deadline = RequestDeadline(options.thinking == Thinking::Low ? 300.0 : 1500.0);
    call.cancel = options.cancel;
    call.onRetryWait = options.onRetryWait;
    call.retryBaseSeconds = options.retryBaseSeconds;
    call.resendAfterTimeout = false; // the service may have taken it, and would bill it twice
    SseReader reader;
    auto started = std::chrono::steady_clock::now();
    double firstWords = -1.0;
    auto beforeAttempt = [&] {
        reader = SseReader();
        if (streaming)
            request.onData = [&](long status, const char* data, size_t size) {
                if (status != 200 || reader.errorEvent)
                    return;
                int thoughts = reader.thoughts;
                bool grew = FeedSse(reader, data, size);
                double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                if (grew && firstWords < 0.0)
                    firstWords = seconds;
                if (grew)
                    options.onText(reader.text);
                else if (reader.thoughts != thoughts && !reader.anyText && options.onThinking)
                    options.onThinking({reader.thoughtHeading, seconds});
            };
    };
    HttpReply reply = ExchangeWithRetries(request, call, beforeAttempt);
    if (ThinkingRefused(reply, request.body))
        reply = ExchangeWithRetries(request, call, beforeAttempt);
    if (reply.failure != HttpFailure::None)
        return Failed(reply);
    if (streaming && reply.status == 200) {
        ProofreadingResult result = StreamResult(reader, reply);
        if (!result.usage.known) { // a stream's last event carries the totals; a whole reply read above its own
            result.usage = reader.usage;
            result.modelVersion = reader.modelVersion;
            result.modelStatus = reader.modelStatus;
        }
        result.thinkingSeconds = firstWords > 0.0 ? firstWords : 0.0;
        return result;
    }
    ProofreadingResult result = InterpretReply(reply.status, reply.body);
    if (reply.cut && result.isAdvice) {
        Outcome outcome = result.outcome;
        result = ModelText(result.text, kCutLine);
        result.outcome = outcome;
    }
    result.outcome.cut = reply.cut;
    result.modelNotFound = ModelNotFound(reply);
    return result;
}

ProofreadingResult Proofread(const std::string& manuscript, const ProofreadOptions& options)
{
    ProofreadingResult result;
    try {
        result = Run(manuscript, options);
    } catch (const std::bad_alloc&) {
        result = Refused("エラー: メモリが不足しているため校正できませんでした。", Refusal::Internal);
    } catch (const std::exception& e) {
        result = Refused(std::string("エラー: 校正中に問題が発生しました (") + e.what() + ")", Refusal::Internal);
    } catch (...) {
        result = Refused("エラー: 校正中に問題が発生しました。", Refusal::Internal);
    }
    result.outcome.model = options.model;
    return result;
}

std::string CallGeminiAPI(const std::string& manuscript)
{
    return Proofread(manuscript).text;
}
