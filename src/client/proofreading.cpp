#include "proofreading.h"

#include "api_key.h"
#include "http.h"
#include "service.h"

#include <nlohmann/json.hpp>

#include <new>

using json = nlohmann::json;

const char kDefaultModel[] = "gemini-2.5-flash";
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
static const char kCancelledText[] = "校正をキャンセルしました。";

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

ProofreadingResult Proofread(const std::string& manuscript, const ProofreadOptions& options)
{
    try {
        std::string key = GetApiKey();
        if (key.empty())
            return Error(kNoKeyText);
        if (!IsUsableKey(key))
            return Error(kBadKeyText);
        ServiceEndpoint endpoint = ServiceEndpointFromEnvironment();
        if (!endpoint.error.empty())
            return Error(endpoint.error);

        HttpRequest request;
        try {
            request.body = BuildRequestBody(manuscript);
        } catch (const json::type_error&) {
            return Error(kBadManuscriptText);
        }
        request.host = endpoint.host;
        request.port = endpoint.port;
        request.caBundle = endpoint.caBundle;
        // The key travels in a header, never in the address, where proxies and logs would keep it.
        request.path = "/v1beta/models/" + options.model + ":generateContent";
        request.userAgent = "BrevitaProofApp/1.0";
        request.headers = {"Content-Type: application/json", "x-goog-api-key: " + key};
        request.timeoutMs = options.timeoutMs;
        request.cancel = options.cancel;
        return ResultFromReply(HttpPost(request));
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
