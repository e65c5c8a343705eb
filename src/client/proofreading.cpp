#include "proofreading.h"

#include "api_key.h"
#include "http.h"
#include "service.h"
#include "sse.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>

using json = nlohmann::json;

const char kDefaultModel[] = "gemini-2.5-flash";
const char kCancelledText[] = "校正をキャンセルしました。";
const char kInstructionPrefix[] =
    "あなたはプロの編集者です。以下の文章を校正し、改善点、誤字脱字、より良い表現の提案をリスト形式で教えてください。\n\n";

static const char kNoKeyText[] =
    "エラー: APIキーが設定されていません。画面右上の「設定」からAPIキーを入力してください。";
static const char kBadKeyText[] =
    "エラー: APIキーに使用できない文字が含まれています。「設定」から入力し直してください。";
static const char kBadManuscriptText[] =
    "エラー: 原稿に UTF-8 として正しくないバイトが含まれているため送信できません。";
static const char kUnexpectedText[] = "エラー: 予期しないレスポンス形式です。\n";
static const char kJsonErrorText[] = "JSONパースエラー: ";
static const char kBadModelText[] = "エラー: モデル名に使用できない文字が含まれています。「設定」で確認してください。";
static const char kMaxTokensLine[] = "\n（出力が上限に達したため途中で終了しました）";
static const int kAttempts = 3;

static ProofreadingResult Error(std::string text)
{
    return {std::move(text), false};
}

std::string BuildRequestBody(const std::string& manuscript)
{
    json document;
    document["contents"][0]["parts"][0]["text"] = kInstructionPrefix + manuscript;
    return document.dump(-1, ' ', false, json::error_handler_t::strict);
}

ProofreadingResult InterpretReply(long httpStatus, const std::string& body)
{
    if (body.empty())
        return Error("エラー: 空の応答を受信しました (HTTP " + std::to_string(httpStatus) + ")");
    std::string text(body.c_str()); // a zero byte ends the reply
    try {
        json document = json::parse(text.c_str());
        if (!document.contains("candidates") || document["candidates"].empty())
            return Error(kUnexpectedText + text);
        // Non-const subscripts throw the library's type errors for shapes that are not a candidate list.
        json& parts = document["candidates"][0]["content"]["parts"];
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
            return Error(kUnexpectedText + text);
        return {advice, true};
    } catch (const std::exception& e) {
        return Error(kJsonErrorText + std::string(e.what()));
    }
}

static bool IsUsableKey(const std::string& key)
{
    for (unsigned char c : key)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

static ProofreadingResult ResultFromReply(const HttpReply& reply)
{
    std::string code = std::to_string(reply.errorCode);
    switch (reply.failure) {
    case HttpFailure::Open: return Error("エラー: WinHttpOpen 失敗");
    case HttpFailure::Connect: return Error("エラー: WinHttpConnect 失敗");
    case HttpFailure::OpenRequest: return Error("エラー: WinHttpOpenRequest 失敗");
    case HttpFailure::Send: return Error("エラー: WinHttpSendRequest 失敗 (" + code + ")");
    case HttpFailure::Receive: return Error("エラー: WinHttpReceiveResponse 失敗 (" + code + ")");
    case HttpFailure::Cancelled: return Error(kCancelledText);
    case HttpFailure::None: break;
    }
    return InterpretReply(reply.status, reply.body);
}

bool IsValidModelName(const std::string& model)
{
    return !model.empty() && model.find_first_not_of(".") != std::string::npos &&
           model.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_") ==
               std::string::npos;
}

static bool Retryable(const HttpReply& reply)
{
    if (reply.failure == HttpFailure::Send || reply.failure == HttpFailure::Receive)
        return reply.timedOut;
    if (reply.failure != HttpFailure::None)
        return false;
    for (long status : {408L, 429L, 500L, 502L, 503L, 504L})
        if (reply.status == status)
            return true;
    return false;
}

// The wait the service asks for (google.rpc.RetryInfo), in seconds; negative when it names none.
static double RetryDelay(const std::string& body)
{
    json document = json::parse(body, nullptr, false);
    if (!document.is_object() || !document.contains("error") || !document["error"].is_object() ||
        !document["error"].contains("details") || !document["error"]["details"].is_array())
        return -1.0;
    for (const json& detail : document["error"]["details"]) {
        if (detail.is_object() && detail.value("@type", "").find("google.rpc.RetryInfo") != std::string::npos &&
            detail.contains("retryDelay") && detail["retryDelay"].is_string())
            return std::atof(detail["retryDelay"].get<std::string>().c_str()); // "7s", "1.5s"
    }
    return -1.0;
}

static bool ModelNotFound(const HttpReply& reply)
{
    if (reply.status != 404)
        return false;
    json document = json::parse(reply.body, nullptr, false);
    return document.is_object() && document.contains("error") && document["error"].is_object() &&
           document["error"].value("status", "") == "NOT_FOUND";
}

// Sleeps, but wakes at once on a cancel. False when cancelled.
static bool Wait(double seconds, const std::atomic<bool>* cancel)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (cancel && cancel->load())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !(cancel && cancel->load());
}

// A successful stream: the joined text, or the reply itself when it held none.
static ProofreadingResult StreamResult(SseReader& reader, const HttpReply& reply)
{
    FinishSse(reader);
    if (!reader.anyText) {
        // A service (or proxy) that answers with the whole reply at once instead of events.
        size_t start = reply.body.find_first_not_of(" \t\r\n");
        if (start != std::string::npos && reply.body[start] == '{')
            return InterpretReply(reply.status, reply.body);
        return Error(kUnexpectedText + std::string(reply.body.c_str()));
    }
    std::string text = reader.text;
    if (reader.finishReason == "MAX_TOKENS")
        text += kMaxTokensLine;
    return {text, true};
}

ProofreadingResult Proofread(const std::string& manuscript, const ProofreadOptions& options)
{
    try {
        std::string key = GetApiKey();
        if (key.empty())
            return Error(kNoKeyText);
        if (!IsUsableKey(key))
            return Error(kBadKeyText);
        if (!IsValidModelName(options.model))
            return Error(kBadModelText);
        ServiceEndpoint endpoint = ServiceEndpointFromEnvironment();
        if (!endpoint.error.empty())
            return Error(endpoint.error);

        HttpRequest request;
        try {
            request.body = BuildRequestBody(manuscript);
        } catch (const json::type_error&) {
            return Error(kBadManuscriptText);
        }
        bool streaming = static_cast<bool>(options.onText);
        request.host = endpoint.host;
        request.port = endpoint.port;
        request.caBundle = endpoint.caBundle;
        // The key travels in a header, never in the address, where proxies and logs would keep it.
        request.path = "/v1beta/models/" + options.model +
                       (streaming ? ":streamGenerateContent?alt=sse" : ":generateContent");
        request.userAgent = "BrevitaProofApp/1.0";
        request.headers = {"Content-Type: application/json", "x-goog-api-key: " + key};
        request.timeoutMs = options.timeoutMs;
        request.cancel = options.cancel;

        std::mt19937 random(std::random_device{}());
        for (int attempt = 1;; ++attempt) {
            SseReader reader;
            if (streaming)
                request.onData = [&](long status, const char* data, size_t size) {
                    if (status == 200 && FeedSse(reader, data, size))
                        options.onText(reader.text);
                };
            HttpReply reply = HttpPost(request);
            double delay = RetryDelay(reply.body);
            bool again = attempt < kAttempts && Retryable(reply) && delay <= 30.0;
            if (!again) {
                if (streaming && reply.failure == HttpFailure::None && reply.status == 200)
                    return StreamResult(reader, reply);
                ProofreadingResult result = ResultFromReply(reply);
                result.modelNotFound = ModelNotFound(reply);
                return result;
            }
            if (delay < 0.0) // no wish of the service's own: back off, with jitter so clients spread out
                delay = options.retryBaseSeconds * (1 << (attempt - 1)) *
                        std::uniform_real_distribution<double>(0.8, 1.2)(random);
            if (options.onRetry)
                options.onRetry(attempt + 1, kAttempts);
            if (!Wait(delay, options.cancel))
                return Error(kCancelledText);
        }
    } catch (const std::bad_alloc&) {
        return Error("エラー: メモリが不足しているため校正できませんでした。");
    } catch (const std::exception& e) {
        return Error(std::string("エラー: 校正中に問題が発生しました (") + e.what() + ")");
    } catch (...) {
        return Error("エラー: 校正中に問題が発生しました。");
    }
}

std::string CallGeminiAPI(const std::string& manuscript)
{
    return Proofread(manuscript).text;
}
