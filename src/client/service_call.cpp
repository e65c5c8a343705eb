/*
 * Sends one request to the service, repeats it where that can help, and turns what went wrong into
 * texts. PrepareServiceRequest has to succeed first, because ExchangeWithRetries adds only the
 * time limits and the cancel flag before it calls HttpExchange. ParseServiceError reads each
 * reply's body, and Retryable and the wait both work from the fields it finds. The last reply goes
 * back to the caller whether it succeeded or not, and FailureText, TransportOutcome,
 * ServiceErrorMessage and BodyExcerpt help to explain it.
 */
#include "service_call.h"

#include "service.h"
#include "service_error.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

using Clock = std::chrono::steady_clock;

const char kUnexpectedText[] = "エラー: 予期しないレスポンス形式です。\n";
static const char kBadKeyText[] =
    "エラー: APIキーに使用できない文字が含まれています。「設定」から入力し直してください。";
// The first try counts too, so there are at most two waits.
static const int kAttempts = 3;
static const size_t kExcerptBytes = 4096;

// Printable ASCII without the space is accepted. A line break in the key would end its header line
// and start another.
static bool IsUsableKey(const std::string& key)
{
    for (unsigned char c : key)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

// Returns "" on success. On an error the request is left as it was and `refusal`, if given, is
// set. The key is tested before the environment is read, so a bad key is reported even when the
// host is bad as well.
std::string PrepareServiceRequest(HttpRequest& request, const std::string& key, Refusal* refusal)
{
    if (!IsUsableKey(key)) {
        if (refusal)
            *refusal = Refusal::BadKey;
        return kBadKeyText;
    }
    ServiceEndpoint endpoint = ServiceEndpointFromEnvironment();
    if (!endpoint.error.empty()) {
        if (refusal)
            *refusal = Refusal::BadHost;
        return endpoint.error;
    }
    request.host = endpoint.host;
    request.port = endpoint.port;
    request.caBundle = endpoint.caBundle;
    request.userAgent = "BrevitaProofApp/1.0";
    // The key travels in a header, never in the address, where proxies and logs would keep it.
    request.headers = {"Content-Type: application/json", "x-goog-api-key: " + key};
    return "";
}

// In seconds, compared with the wait the service names: 60 is still waited out, 61 ends the tries.
static const double kLongestWait = 60.0;

// Whether another try can help, and why it is made.
static bool Retryable(const HttpReply& reply, const ServiceError& error, bool resendAfterTimeout, RetryCause& cause)
{
    cause = RetryCause::Busy;
    // A timeout while sending may always be tried again; one while receiving only with
    // resendAfterTimeout, since the service may already have done the work.
    if (reply.failure == HttpFailure::Send || reply.failure == HttpFailure::Receive) {
        cause = RetryCause::Timeout;
        return reply.timedOut && (reply.failure == HttpFailure::Send || resendAfterTimeout);
    }
    if (reply.failure != HttpFailure::None || reply.cut)
        return false;
    if (reply.status == 429) {
        // An unnamed delay is -1 and passes this test, so the caller's own backoff applies to it.
        if (IsZeroQuota(error) || IsDailyQuota(error) || error.retryDelay > kLongestWait)
            return false; // a few seconds cannot help: one request only
        // Daily and zero quotas have been ruled out above, so what is still listed is treated as a
        // short one.
        if (!error.quotaIds.empty())
            cause = RetryCause::MinuteQuota;
        return true;
    }
    return reply.status == 408 || reply.status == 500 || reply.status == 502 || reply.status == 503;
}

// Sleeps, counting down whole seconds, but wakes at once on a cancel. False when cancelled.
static bool Wait(double seconds, RetryWait wait, const CallOptions& options)
{
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    // No real count equals -1, so the first pass always reports. A wait of 2.5 s is shown as 3, 2,
    // 1, and then 0 once the loop is over.
    wait.secondsLeft = -1;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        if (options.cancel && options.cancel->load())
            return false;
        int left = static_cast<int>(std::ceil(std::chrono::duration<double>(end - now).count()));
        if (left != wait.secondsLeft && options.onRetryWait) {
            wait.secondsLeft = left;
            options.onRetryWait(wait);
        }
        // Short naps keep a cancel from going unnoticed for longer than about 10 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Catches a cancel set during the last nap, and one set before a wait of zero seconds, for
    // which the loop never runs.
    if (options.cancel && options.cancel->load())
        return false;
    wait.secondsLeft = 0; // the next try begins
    if (options.onRetryWait)
        options.onRetryWait(wait);
    return true;
}

HttpReply ExchangeWithRetries(HttpRequest& request, const CallOptions& options,
                              const std::function<void()>& beforeAttempt)
{
    request.timeoutMs = options.timeoutMs;
    request.silenceMs = options.silenceMs;
    request.deadline = options.deadline;
    request.cancel = options.cancel;
    std::mt19937 random(std::random_device{}());
    for (int attempt = 1;; ++attempt) {
        if (beforeAttempt)
            beforeAttempt();
        HttpReply reply = HttpExchange(request);
        ServiceError error = ParseServiceError(reply.body);
        RetryWait wait;
        // Retryable also fills wait.cause, which Wait later hands to the callback.
        if (attempt >= kAttempts || !Retryable(reply, error, options.resendAfterTimeout, wait.cause))
            return reply;
        double delay = error.retryDelay;
        // With a base of 1 s the first wait is 0.8 to 1.2 s and the second 1.6 to 2.4 s.
        if (delay < 0.0) // no wish of the service's own: back off, with jitter so clients spread out
            delay = options.retryBaseSeconds * (1 << (attempt - 1)) *
                    std::uniform_real_distribution<double>(0.8, 1.2)(random);
        if (Clock::now() + std::chrono::duration<double>(delay) >= options.deadline)
            return reply; // no time left for another try: this reply is the answer
        // Names the try about to be made: 2 after the first failure.
        wait.attempt = attempt + 1;
        wait.attempts = kAttempts;
        if (!Wait(delay, wait, options)) {
            // A fresh reply, so the failed try's status and body are not taken for the result of a
            // cancelled call.
            HttpReply cancelled;
            cancelled.failure = HttpFailure::Cancelled;
            return cancelled;
        }
    }
}

std::string FailureText(const HttpReply& reply)
{
    std::string code = std::to_string(reply.errorCode);
    // WinHTTP keeps the texts that name its own steps; another layer says what failed with its own codes.
    bool winhttp = std::string(kHttpLayer) == "WinHTTP";
    std::string layer = std::string(" (") + kHttpLayer + " " + code + ")";
    switch (reply.failure) {
    case HttpFailure::Open:
    case HttpFailure::Connect:
    case HttpFailure::OpenRequest:
        if (!winhttp)
            return std::string("エラー: 通信を始められませんでした (") + kHttpLayer + ")";
        return reply.failure == HttpFailure::Open      ? "エラー: WinHttpOpen 失敗"
               : reply.failure == HttpFailure::Connect ? "エラー: WinHttpConnect 失敗"
                                                       : "エラー: WinHttpOpenRequest 失敗";
    case HttpFailure::Send:
        return winhttp ? "エラー: WinHttpSendRequest 失敗 (" + code + ")" : "エラー: 依頼を送信できませんでした" + layer;
    case HttpFailure::Receive:
        return winhttp ? "エラー: WinHttpReceiveResponse 失敗 (" + code + ")" : "エラー: 応答を受信できませんでした" + layer;
    case HttpFailure::Cancelled: return kCancelledText;
    case HttpFailure::Deadline:
        return "エラー: 応答に時間がかかりすぎたため中断しました。しばらくしてからもう一度お試しください。";
    case HttpFailure::TooLarge:
        // The number is HttpRequest's default limit, shifted from bytes to whole MiB.
        return "エラー: 応答が大きすぎるため受信を中断しました (上限 " + std::to_string(HttpRequest().maxBodyBytes >> 20) +
               " MiB)";
    case HttpFailure::CaBundle: return "エラー: BREVITA_CA_BUNDLE の証明書ファイルを読み込めません";
    case HttpFailure::None: break;
    }
    return "";
}

Outcome TransportOutcome(const HttpReply& reply)
{
    Outcome outcome;
    outcome.failure = reply.failure;
    outcome.error = reply.error;
    outcome.errorCode = reply.errorCode;
    outcome.layer = kHttpLayer;
    return outcome;
}

std::string ServiceErrorMessage(const std::string& body)
{
    return ParseServiceError(body).message;
}

std::string BodyExcerpt(const std::string& body)
{
    std::string text(body.c_str()); // a zero byte ends what is shown
    if (text.size() <= kExcerptBytes)
        return text;
    // text[end] is the first byte left out. If a three-byte character starts at 4095, byte 4096 is
    // a continuation byte, so the cut moves back to 4095 and drops the whole character.
    size_t end = kExcerptBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end; // back to the start of a character
    return text.substr(0, end) + "…";
}

Clock::time_point RequestDeadline(double seconds)
{
    // atof gives 0 for text that is not a number, so such a value, zero or a negative one leaves
    // `seconds` as passed.
    if (const char* value = std::getenv("BREVITA_REQUEST_DEADLINE"))
        if (std::atof(value) > 0.0)
            seconds = std::atof(value);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}
