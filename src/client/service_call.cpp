#include "service_call.h"

#include "service.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

const char kUnexpectedText[] = "エラー: 予期しないレスポンス形式です。\n";
static const char kBadKeyText[] =
    "エラー: APIキーに使用できない文字が含まれています。「設定」から入力し直してください。";
static const int kAttempts = 3;
static const size_t kExcerptBytes = 4096;

static bool IsUsableKey(const std::string& key)
{
    for (unsigned char c : key)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

std::string PrepareServiceRequest(HttpRequest& request, const std::string& key)
{
    if (!IsUsableKey(key))
        return kBadKeyText;
    ServiceEndpoint endpoint = ServiceEndpointFromEnvironment();
    if (!endpoint.error.empty())
        return endpoint.error;
    request.host = endpoint.host;
    request.port = endpoint.port;
    request.caBundle = endpoint.caBundle;
    request.userAgent = "BrevitaProofApp/1.0";
    // The key travels in a header, never in the address, where proxies and logs would keep it.
    request.headers = {"Content-Type: application/json", "x-goog-api-key: " + key};
    return "";
}

static bool Retryable(const HttpReply& reply)
{
    if (reply.failure == HttpFailure::Send || reply.failure == HttpFailure::Receive)
        return reply.timedOut;
    if (reply.failure != HttpFailure::None || reply.cut)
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

// Sleeps, but wakes at once on a cancel. False when cancelled.
static bool Wait(double seconds, const std::atomic<bool>* cancel)
{
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (cancel && cancel->load())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !(cancel && cancel->load());
}

HttpReply ExchangeWithRetries(HttpRequest& request, const CallOptions& options,
                              const std::function<void()>& beforeAttempt)
{
    request.timeoutMs = options.timeoutMs;
    request.deadline = options.deadline;
    request.cancel = options.cancel;
    std::mt19937 random(std::random_device{}());
    for (int attempt = 1;; ++attempt) {
        if (beforeAttempt)
            beforeAttempt();
        HttpReply reply = HttpExchange(request);
        double delay = RetryDelay(reply.body);
        if (attempt >= kAttempts || !Retryable(reply) || delay > 30.0)
            return reply;
        if (delay < 0.0) // no wish of the service's own: back off, with jitter so clients spread out
            delay = options.retryBaseSeconds * (1 << (attempt - 1)) *
                    std::uniform_real_distribution<double>(0.8, 1.2)(random);
        if (Clock::now() + std::chrono::duration<double>(delay) >= options.deadline)
            return reply; // no time left for another try: this reply is the answer
        if (options.onRetry)
            options.onRetry(attempt + 1, kAttempts);
        if (!Wait(delay, options.cancel)) {
            HttpReply cancelled;
            cancelled.failure = HttpFailure::Cancelled;
            return cancelled;
        }
    }
}

std::string FailureText(const HttpReply& reply)
{
    std::string code = std::to_string(reply.errorCode);
    switch (reply.failure) {
    case HttpFailure::Open: return "エラー: WinHttpOpen 失敗";
    case HttpFailure::Connect: return "エラー: WinHttpConnect 失敗";
    case HttpFailure::OpenRequest: return "エラー: WinHttpOpenRequest 失敗";
    case HttpFailure::Send: return "エラー: WinHttpSendRequest 失敗 (" + code + ")";
    case HttpFailure::Receive: return "エラー: WinHttpReceiveResponse 失敗 (" + code + ")";
    case HttpFailure::Cancelled: return kCancelledText;
    case HttpFailure::Deadline:
        return "エラー: 応答に時間がかかりすぎたため中断しました。しばらくしてからもう一度お試しください。";
    case HttpFailure::TooLarge:
        return "エラー: 応答が大きすぎるため受信を中断しました (上限 " + std::to_string(HttpRequest().maxBodyBytes >> 20) +
               " MiB)";
    case HttpFailure::CaBundle: return "エラー: BREVITA_CA_BUNDLE の証明書ファイルを読み込めません";
    case HttpFailure::None: break;
    }
    return "";
}

std::string ServiceErrorMessage(const std::string& body)
{
    json document = json::parse(body, nullptr, false);
    if (document.is_object() && document.contains("error") && document["error"].is_object() &&
        document["error"].contains("message") && document["error"]["message"].is_string())
        return document["error"]["message"].get<std::string>();
    return "";
}

std::string BodyExcerpt(const std::string& body)
{
    std::string text(body.c_str()); // a zero byte ends what is shown
    if (text.size() <= kExcerptBytes)
        return text;
    size_t end = kExcerptBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end; // back to the start of a character
    return text.substr(0, end) + "…";
}

Clock::time_point RequestDeadline()
{
    double seconds = 300.0;
    if (const char* value = std::getenv("BREVITA_REQUEST_DEADLINE"))
        if (std::atof(value) > 0.0)
            seconds = std::atof(value);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}
