// The request over real HTTPS, against the test service on this machine (libcurl on Linux, WinHTTP under Wine).
#include "client/http.h"
#include "client/proofreading.h"
#include "client/service.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using nlohmann::json;

// How each transport names its faults: libcurl's codes on Linux, GetLastError's in WinHTTP.
#ifdef _WIN32
static const char kClosedBeforeReply[] = "エラー: WinHttpReceiveResponse 失敗 (12152)"; // invalid server response
// WinHTTP connects while sending, so a refused port already shows up in the send call, whereas a
// reply that never comes shows up in the receive call.
static const char kRefused[] = "エラー: WinHttpSendRequest 失敗 (12029)";
// Windows says 12175 (secure failure); Wine's WinHTTP says 12157 (secure channel error).
static const std::vector<std::string> kUntrusted = {"エラー: WinHttpSendRequest 失敗 (12175)",
                                                    "エラー: WinHttpSendRequest 失敗 (12157)"};
static const char kTimedOut[] = "エラー: WinHttpReceiveResponse 失敗 (12002)";
#else
// Code 52 means the server closed without sending a byte. The request had gone out by then, so the
// text speaks of receiving and not of sending.
static const char kClosedBeforeReply[] = "エラー: 応答を受信できませんでした (libcurl 52)";
static const char kRefused[] = "エラー: 依頼を送信できませんでした (libcurl 7)";
// A list even with one entry, so that the test can search it in the same way on both platforms.
static const std::vector<std::string> kUntrusted = {"エラー: 依頼を送信できませんでした (libcurl 60)"};
static const char kTimedOut[] = "エラー: 応答を受信できませんでした (libcurl 28)";
#endif

// A whole, unstreamed reply with one candidate. It carries no finishReason, and Proofread still
// has to count it as complete advice.
static const char kAdvice[] = R"({"candidates":[{"content":{"parts":[{"text":"「です・ます」調に統一しましょう。"}]}}]})";

// One test service is shared by the whole suite, while the work directory, the key file and the
// two environment variables are set up for each test. A test queues the service's replies first,
// then calls the client, then looks at the requests the service recorded.
class Transport : public ::testing::Test {
protected:
    // Runs before the first fixture object is built. The initialisers of host and ca dereference
    // service, so creating it in SetUp would be too late.
    static void SetUpTestSuite() { service = new TestService; }
    static void TearDownTestSuite() { delete service; }
    void SetUp() override
    {
        // Tests count requests from zero and index them from the start, so replies and requests
        // left by an earlier test have to go first.
        service->Reset();
        WriteFile("api_key.txt", "AIzaTestKey-123");
    }
    static TestService* service;
    ScopedWorkDir dir;
    // Members are initialised in the order of their declaration and before SetUp, so the client
    // already points at the local service when the test body starts.
    ScopedEnv host{"BREVITA_API_HOST", service->HostAndPort().c_str()};
    ScopedEnv ca{"BREVITA_CA_BUNDLE", service->ca.c_str()};
};
TestService* Transport::service = nullptr;

// Follows one request from the manuscript to the wire: endpoint, headers, body and TLS version as
// the service saw them.
TEST_F(Transport, SendsTheKeyOnlyInItsHeader)
{
    service->Queue({{"body", kAdvice}});
    // Newline, quotation marks and tab need escaping in JSON. The last character lies outside the
    // basic plane: four bytes in UTF-8 and a surrogate pair in UTF-16, which a careless conversion
    // would break.
    std::string manuscript = "吾輩は猫である。名前はまだ無い。\n\"引用\"\t𠮷";
    ProofreadingResult result = Proofread(manuscript);
    EXPECT_TRUE(result.isAdvice);
    EXPECT_EQ(result.text, "「です・ます」調に統一しましょう。");

    json requests = service->Requests();
    // ASSERT and not EXPECT, because the next line indexes the array and is meaningless without a
    // request.
    ASSERT_EQ(requests.size(), 1u);
    const json& request = requests[0];
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["path"], "/v1beta/models/gemini-flash-latest:generateContent");
    EXPECT_EQ(request["headers"]["x-goog-api-key"], "AIzaTestKey-123");
    EXPECT_EQ(request["headers"]["content-type"], "application/json");
    EXPECT_EQ(request["headers"]["user-agent"], "BrevitaProofApp/1.0");
    EXPECT_EQ(request["body"], BuildRequestBody(manuscript));
    EXPECT_TRUE(request["tls"] == "TLSv1.3" || request["tls"] == "TLSv1.2") << request["tls"];
    // First and last position agree when the key occurs once. They would also agree if it were
    // absent, which the header check above rules out.
    EXPECT_EQ(request.dump().find("AIzaTestKey-123"), request.dump().rfind("AIzaTestKey-123")); // once only
}

// Two calls in one process must not share state: the second gets its own reply and sends the key
// that the file holds by then.
TEST_F(Transport, ReadsEveryReplyAnew)
{
    // An array queues several replies, which are handed out in order, one for each request.
    service->Queue(json::array({{{"body", kAdvice}}, {{"status", 400}, {"body", R"({"error":{"code":400}})"}}}));
    EXPECT_TRUE(Proofread("一回目").isAdvice);
    WriteFile("api_key.txt", "AIzaSecondKey");
    // For an error in the service's JSON, the reply's body follows the message on a new line, so
    // the user sees what the service said.
    EXPECT_EQ(CallGeminiAPI("二回目"), "エラー: 予期しないレスポンス形式です。\n{\"error\":{\"code\":400}}");
    EXPECT_EQ(service->Requests()[1]["headers"]["x-goog-api-key"], "AIzaSecondKey");
}

TEST_F(Transport, RepliesAndFaultsBecomeTexts)
{
    // text is only the beginning of what is expected. The reply cut in mid-body has status 200, so
    // its fault appears when the partial JSON is parsed and not as a transport error.
    struct Case {
        json reply;
        std::string text;
    } cases[] = {
        {{{"status", 403}, {"body", ""}}, "エラー: 空の応答を受信しました (HTTP 403)"},
        {{{"status", 200}, {"body", kAdvice}, {"close", "mid_body"}},
         "JSONパースエラー: [json.exception.parse_error.101]"},
        {{{"close", "before_response"}}, kClosedBeforeReply},
    };
    for (const Case& c : cases) {
        service->Queue(c.reply);
        std::string text = CallGeminiAPI("原稿");
        // Compares just the prefix, since the parser's message goes on with details that depend on
        // where the body was cut. The reply is printed on failure to tell the cases apart.
        EXPECT_EQ(text.substr(0, c.text.size()), c.text) << c.reply.dump();
    }
}

// The service may have taken a request that went out and then timed out, and would bill it again.
TEST_F(Transport, StallEndsAtTheTimeOutAndIsNotSentAgain)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine's WinHTTP ignores time-outs";
    // Three stalls are queued although one request is expected. A repeated request would then meet
    // another stall and be counted by the service, instead of depending on what an empty queue
    // does.
    service->Queue(json::array({{{"stall", true}}, {{"stall", true}}, {{"stall", true}}}));
    ProofreadOptions options;
    // Both limits are one second, so the test ends quickly whichever of them fires first.
    options.timeoutMs = 1000;
    options.silenceMs = 1000;
    options.retryBaseSeconds = 0.01;
    ProofreadingResult result = Proofread("原稿", options);
    EXPECT_EQ(result.text, kTimedOut);
    // The explanation must tell the user that nothing was sent again automatically, which the
    // request count below confirms.
    EXPECT_NE(Explain(result.outcome, Frontend::Window).find("自動では送り直していません"), std::string::npos);
    EXPECT_EQ(service->Requests().size(), 1u);
}

// The same service listens on a second port whose certificate the client must reject, with the CA
// bundle of the fixture still in force.
TEST_F(Transport, UntrustedCertificateIsRefused)
{
    ScopedEnv untrusted("BREVITA_API_HOST", service->HostAndPort(service->untrustedPort).c_str());
    ProofreadingResult result = Proofread("原稿");
    // Passes when the text equals one of the accepted ones. Windows and Wine report different
    // codes for the same refusal.
    EXPECT_NE(std::find(kUntrusted.begin(), kUntrusted.end(), result.text), kUntrusted.end()) << result.text;
    std::string why = Explain(result.outcome, Frontend::Window);
    EXPECT_TRUE(why.find("証明書を確認できません") != std::string::npos || // Wine: a failed secure channel
                (UnderWine() && why.find("安全な接続") != std::string::npos)) << why;
    // The handshake has to fail before any HTTP data is sent, so neither the key nor the
    // manuscript reaches the service.
    EXPECT_TRUE(service->Requests().empty());
}

// With nobody listening there is no connection at all, so the fault must be reported as one of
// sending and explained as a service that cannot be reached.
TEST_F(Transport, RefusedPortIsASendFailure)
{
    ScopedEnv refused("BREVITA_API_HOST", service->HostAndPort(service->refusedPort).c_str());
    ProofreadingResult result = Proofread("原稿");
    EXPECT_EQ(result.text, kRefused);
    std::string why = Explain(result.outcome, Frontend::Cli);
    // rfind with start position 0 can match only at the beginning, so this is a test for a prefix.
    // The layer's name and a space must follow the bracket; what comes after is left open.
    EXPECT_EQ(why.rfind("サービスに接続できません (" + std::string(kHttpLayer) + " ", 0), 0u) << why;
}

// Each layer sorts its own codes; the words come from the sorted kind.
TEST(TransportErrors, EachLayerSortsItsCodes)
{
    // unsigned long holds GetLastError's values as well as libcurl's small codes. The last entry
    // of each table stands for codes without a kind of their own, which become Other.
    struct Case {
        unsigned long code;
        TransportError error;
    } cases[] = {
#ifdef _WIN32
        {12007, TransportError::Resolve},  {12029, TransportError::Connect},   {12002, TransportError::Timeout},
        {12175, TransportError::Certificate}, {12045, TransportError::Certificate}, {12157, TransportError::Tls},
        {12030, TransportError::ConnectionLost}, {12152, TransportError::ConnectionLost},
        {12180, TransportError::Proxy},    {12167, TransportError::Proxy},     {12004, TransportError::Other},
#else
        {6, TransportError::Resolve},      {5, TransportError::Proxy},         {7, TransportError::Connect},
        {28, TransportError::Timeout},     {35, TransportError::Tls},          {60, TransportError::Certificate},
        {52, TransportError::ConnectionLost}, {56, TransportError::ConnectionLost}, {1, TransportError::Other},
#endif
    };
    // 12175 and 12157 can both come from an untrusted certificate but are sorted apart, as
    // Certificate and Tls. That is why the certificate test accepts a second explanation under
    // Wine.
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyTransportError(c.code), c.error) << c.code;
}

TEST(ServiceHost, TakesAPlainHostAndPortOnly)
{
    // A null host marks a value that must be refused, and port is then not looked at. Accepted
    // values show the rules: without a port 443 is taken, and the brackets round an IPv6 address
    // are removed. Ports 0 and 65536 lie just outside the valid range of 1 to 65535. Paths and
    // user names are refused, so the setting can change nothing but host and port.
    struct Case {
        const char* value;
        const char* host;
        int port;
    } cases[] = {
        {"generativelanguage.googleapis.com", "generativelanguage.googleapis.com", 443},
        {"localhost:8443", "localhost", 8443},
        {"127.0.0.1:1", "127.0.0.1", 1},
        {"[::1]:8443", "::1", 8443},
        {"[::1]", "::1", 443},
        {"", nullptr, 0},
        {"host:", nullptr, 0},
        {"host:0", nullptr, 0},
        {"host:65536", nullptr, 0},
        {"host/path", nullptr, 0},
        {"user@host", nullptr, 0},
        {"host:443/x", nullptr, 0},
        {"[::1", nullptr, 0},
        {"[::1]x", nullptr, 0},
    };
    for (const Case& c : cases) {
        ServiceEndpoint endpoint = ParseServiceHost(c.value);
        // An accepted value leaves error empty, and a refused one must fill it. Callers can
        // therefore tell the two apart by error alone.
        if (c.host) {
            EXPECT_EQ(endpoint.error, "") << c.value;
            EXPECT_EQ(endpoint.host, c.host);
            EXPECT_EQ(endpoint.port, c.port);
        } else {
            EXPECT_NE(endpoint.error, "") << c.value;
        }
    }
}

// Builds one server-sent event with a single text part. Without finish the candidate has no
// finishReason, as in the middle of a stream.
static std::string Event(const std::string& text, const char* finish = nullptr)
{
    json candidate = {{"content", {{"parts", {{{"text", text}}}}}}};
    if (finish)
        candidate["finishReason"] = finish;
    // The empty line after the data ends the event. Until it arrives, a reader of the stream must
    // hold the event back.
    return "data: " + json{{"candidates", {candidate}}}.dump() + "\r\n\r\n";
}

// Raw bytes for the test service: a piece may end inside a character, which a JSON string cannot hold.
static json Bytes(const std::string& text)
{
    // Starts as an explicit array, so that an empty text gives [] and not null.
    json bytes = json::array();
    // Through unsigned char, bytes above 127 become 128 to 255 and not negative numbers. The three
    // bytes of 二, for example, become 228, 186, 140.
    for (unsigned char c : text)
        bytes.push_back(c);
    return bytes;
}

// Checks that text is assembled from complete events, however the network cuts the bytes, and that
// the pieces shown add up to the final advice.
TEST_F(Transport, AdviceStreamsInAndEqualsTheJoinedText)
{
    std::string first = Event("一つ目の指摘。"), second = Event("二つ目。", "MAX_TOKENS");
    // The second event is cut inside a three-byte character and comes without the closing chunk.
    size_t cut = second.find("二") + 1;
    // The first piece of the second event ends after byte 228 of 二; 186 and 140 arrive 0.2 seconds
    // later. Decoding each piece by itself would damage the character.
    service->Queue({{"headers", {{"Content-Type", "text/event-stream"}}},
                    {"chunks", {{{"data", Bytes(first)}}, {{"data", Bytes(second.substr(0, cut))}, {"delay", 0.2}},
                                {{"data", Bytes(second.substr(cut))}, {"delay", 0.2}}}},
                    {"terminate", false}});
    std::vector<std::string> seen;
    ProofreadOptions options;
    // Each call passes the whole text so far and not just the new part, so a window can replace
    // what it shows.
    options.onText = [&](const std::string& text) { seen.push_back(text); };
    ProofreadingResult result = Proofread("原稿", options);
    EXPECT_FALSE(result.isAdvice); // cut by the length limit: shown, but not complete
    EXPECT_EQ(result.text, "一つ目の指摘。二つ目。\n（出力が上限に達したため途中で終了しました）");
    // Two calls for three chunks: the half event triggers none. The note about the length limit is
    // added to the result only and does not pass through onText.
    EXPECT_EQ(seen, (std::vector<std::string>{"一つ目の指摘。", "一つ目の指摘。二つ目。"}));
    // Setting onText is what selects the streaming endpoint; the tests without it see
    // generateContent in the path.
    EXPECT_EQ(service->Requests()[0]["path"], "/v1beta/models/gemini-flash-latest:streamGenerateContent?alt=sse");
}

// A callback is set, so a stream is asked for, but the service answers with one plain JSON body.
// The client has to go by what arrives and not by what it requested.
TEST_F(Transport, AWholeReplyInsteadOfAStreamIsReadAsOne)
{
    service->Queue({{"body", kAdvice}});
    ProofreadOptions options;
    options.onText = [](const std::string&) {};
    ProofreadingResult result = Proofread("原稿", options);
    EXPECT_TRUE(result.isAdvice);
    EXPECT_EQ(result.text, "「です・ます」調に統一しましょう。");
}

TEST_F(Transport, ErrorStatusBeforeAStreamGivesTheUsualText)
{
    service->Queue({{"status", 400}, {"body", R"({"error":{"code":400}})"}});
    ProofreadOptions options;
    // The callback fails the test if it is called at all: an error body must not be shown as if it
    // were advice.
    options.onText = [](const std::string&) { ADD_FAILURE() << "no text was streamed"; };
    EXPECT_EQ(Proofread("原稿", options).text, "エラー: 予期しないレスポンス形式です。\n{\"error\":{\"code\":400}}");
}

TEST_F(Transport, OverloadIsRetriedWithTheNotice)
{
    service->Queue(json::array({{{"status", 503}, {"body", R"({"error":{"code":503}})"}}, {{"body", kAdvice}}}));
    // Holds attempt and attempts of each wait. {2, 3} means that the second of three attempts
    // comes next, so the first request counts as an attempt.
    std::vector<std::pair<int, int>> retries;
    ProofreadOptions options;
    // Brings the back-off down to hundredths of a second, so the test does not sit through the
    // real waits.
    options.retryBaseSeconds = 0.01;
    options.onRetryWait = [&](const RetryWait& wait) {
        if (wait.secondsLeft > 0) // the wait's start: one second, or less, to count
            retries.emplace_back(wait.attempt, wait.attempts);
    };
    ProofreadingResult result = Proofread("原稿", options);
    EXPECT_TRUE(result.isAdvice) << result.text;
    EXPECT_EQ(retries, (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_EQ(service->Requests().size(), 2u);
}

TEST_F(Transport, RetryDelayOfTheServiceIsHonoured)
{
    // The delay is a fraction of a second, so reading it as whole seconds would give 0 and fail
    // the lower bound below. No quota is named here, and the request is still repeated.
    json busy = {{"status", 429},
                 {"body", R"({"error":{"code":429,"details":[{"@type":"type.googleapis.com/google.rpc.RetryInfo","retryDelay":"0.6s"}]}})"}};
    service->Queue(json::array({busy, {{"body", kAdvice}}}));
    // The steady clock does not jump when the system time is set. Only a lower bound is checked,
    // since a loaded machine may take longer.
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(Proofread("原稿").isAdvice);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(600));
}

TEST_F(Transport, LastAttemptsReplyIsTheResultAndOtherStatusesAreNotRetried)
{
    // Three equal replies use up all the attempts, and the body of the last one becomes the
    // result. There is no separate text for having given up.
    json busy = {{"status", 500}, {"body", R"({"error":{"code":500}})"}};
    service->Queue(json::array({busy, busy, busy}));
    ProofreadOptions options;
    options.retryBaseSeconds = 0.01;
    EXPECT_EQ(Proofread("原稿", options).text, "エラー: 予期しないレスポンス形式です。\n{\"error\":{\"code\":500}}");
    EXPECT_EQ(service->Requests().size(), 3u);

    // Clears the three requests counted so far, so that the 1 below belongs to the status 400
    // alone.
    service->Reset();
    service->Queue({{"status", 400}, {"body", R"({"error":{"code":400}})"}});
    Proofread("原稿", options);
    EXPECT_EQ(service->Requests().size(), 1u);
}

// Builds a 429 reply that names the exhausted quota and a retry delay. A null value leaves
// quotaValue out, so the limit can then be read only from the message.
static json QuotaReply(const char* quotaId, const char* delay, const char* value = "250",
                       const char* message = "You exceeded your current quota.")
{
    json violation = {{"quotaId", quotaId}, {"quotaDimensions", {{"model", "gemini-flash-latest"}}}};
    if (value)
        violation["quotaValue"] = value;
    json details = json::array({{{"@type", "type.googleapis.com/google.rpc.QuotaFailure"}, {"violations", {violation}}},
                                {{"@type", "type.googleapis.com/google.rpc.RetryInfo"}, {"retryDelay", delay}}});
    json error = {{"code", 429}, {"message", message}, {"status", "RESOURCE_EXHAUSTED"}, {"details", details}};
    // The body is dumped to a string because the service sends it as it stands; the outer status
    // is the HTTP status, the inner code belongs to the JSON.
    return {{"status", 429}, {"body", json{{"error", error}}.dump()}};
}

// Only replies that say another try can help are tried again: one request for a day's quota, a quota per minute
// waited for (as long as the service asks, up to a minute), no more tries for statuses that do not change.
TEST_F(Transport, RetriesOnlyWhereTheReplySaysSo)
{
    json error = {{"body", R"({"error":{"code":0}})"}};
    // Copies the common body and sets just the HTTP status. The code inside stays 0, so the
    // decision to retry has to come from the status line.
    auto status = [&](int code) { json reply = error; reply["status"] = code; return reply; };
    // requests is 1 for giving up and 2 for one retry. A delay of 0.2s is waited for, while 61s is
    // over the minute and ends the attempt at once. Among the gateway statuses 502 is tried again
    // and 504 is not.
    struct Case {
        const char* what;
        json reply;
        size_t requests;
    } cases[] = {
        {"day", QuotaReply("GenerateRequestsPerDayPerProjectPerModel-FreeTier", "1s"), 1},
        {"minute", QuotaReply("GenerateRequestsPerMinutePerProjectPerModel-FreeTier", "0.2s"), 2},
        {"minute, longer than a minute", QuotaReply("GenerateContentInputTokensPerModelPerMinute-FreeTier", "61s"), 1},
        // No free quota at all for the model: it never resets, whatever the delay says.
        {"zero", QuotaReply("GenerateRequestsPerMinutePerProjectPerModel-FreeTier", "0.2s", "0"), 1},
        {"limit: 0", QuotaReply("GenerateRequestsPerMinutePerProjectPerModel-FreeTier", "0.2s", nullptr,
                                "Quota exceeded for metric: generate_content_free_tier_requests, limit: 0, model: x"), 1},
        {"limit: 0 in the message only", {{"status", 429}, {"body", R"({"error":{"code":429,"message":"Quota exceeded, limit: 0"}})"}}, 1},
        {"408", status(408), 2},
        {"500", status(500), 2},
        {"503", status(503), 2},
        {"502", status(502), 2},
        {"504", status(504), 1},
        {"400", status(400), 1},
    };
    for (const Case& c : cases) {
        service->Reset();
        // Good advice always waits behind the case's reply, so a retry succeeds and the result
        // shows whether there was one.
        service->Queue(json::array({c.reply, {{"body", kAdvice}}}));
        std::vector<RetryWait> waits;
        ProofreadOptions options;
        options.retryBaseSeconds = 0.01;
        options.onRetryWait = [&](const RetryWait& wait) { waits.push_back(wait); };
        ProofreadingResult result = Proofread("原稿", options);
        EXPECT_EQ(service->Requests().size(), c.requests) << c.what;
        EXPECT_EQ(result.isAdvice, c.requests == 2) << c.what;
        // A wait is reported exactly when a second request follows; a reply that ends the attempts
        // must not announce one.
        EXPECT_EQ(waits.empty(), c.requests == 1) << c.what;
        std::string why = Explain(result.outcome, Frontend::Cli);
        // Prefixes pick the three cases without any free quota, including the one that says so in
        // the message only. Their explanation must mention the free tier and billing, since
        // waiting does not help.
        if (std::string(c.what).rfind("zero", 0) == 0 || std::string(c.what).rfind("limit: 0", 0) == 0) {
            EXPECT_NE(why.find("無料枠"), std::string::npos) << why;
            EXPECT_NE(why.find("課金"), std::string::npos) << why;
        }
        if (!waits.empty()) {
            // The cause decides what the user is told during the wait. Of the cases that wait,
            // only the one named exactly "minute" is a quota; the others count as a busy service.
            EXPECT_EQ(waits[0].cause, std::string(c.what) == "minute" ? RetryCause::MinuteQuota : RetryCause::Busy) << c.what;
        }
    }
}

TEST_F(Transport, AModelThatRefusesItsThinkingConfigIsAskedAgainWithout)
{
    // A 400 with nothing but a code ends after one request in the tests above. This one says that
    // thinking is not supported, and that leads to a second request.
    json refused = {{"status", 400},
                    {"body", R"({"error":{"code":400,"message":"Thinking level is not supported for this model.","status":"INVALID_ARGUMENT"}})"}};
    service->Queue(json::array({refused, {{"body", kAdvice}}}));
    EXPECT_TRUE(Proofread("原稿").isAdvice);
    json requests = service->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(json::parse(requests[0]["body"].get<std::string>())["generationConfig"]["thinkingConfig"]["thinkingLevel"], "LOW");
    json second = json::parse(requests[1]["body"].get<std::string>());
    // The whole generationConfig disappears and not just the thinking part, while the safety
    // settings must survive the rebuilt body.
    EXPECT_FALSE(second.contains("generationConfig"));
    EXPECT_EQ(second["safetySettings"].size(), 4u);
}

TEST_F(Transport, AQuotaPerMinuteCountsDownItsWait)
{
    service->Queue(json::array({QuotaReply("GenerateRequestsPerMinutePerProjectPerModel-FreeTier", "2s"), {{"body", kAdvice}}}));
    std::vector<int> shown;
    ProofreadOptions options;
    // Records every notice, including the final 0. A wait of 2s gives 2, 1, 0, so a display can
    // count down and then clear itself.
    options.onRetryWait = [&](const RetryWait& wait) { shown.push_back(wait.secondsLeft); };
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(Proofread("原稿", options).isAdvice);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(shown, (std::vector<int>{2, 1, 0}));
}

TEST_F(Transport, CancelEndsTheBackOffAtOnce)
{
    service->Queue({{"status", 503}, {"body", "{}"}});
    // Proofread gets only the address, so the flag has to outlive the call. It is atomic because a
    // program may set it from another thread.
    std::atomic<bool> cancel{false};
    ProofreadOptions options;
    // Thirty seconds is far above the limit of five checked below, so sleeping through the wait
    // would fail the test.
    options.retryBaseSeconds = 30;
    options.cancel = &cancel;
    // Cancels from within the first notice, when the back-off has begun. The result must then be
    // the cancel text and not the 503 that caused the wait.
    options.onRetryWait = [&](const RetryWait&) { cancel = true; };
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Proofread("原稿", options).text, "校正をキャンセルしました。");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(Transport, ModelNameGoesIntoThePathOnlyWhenValid)
{
    ProofreadOptions options;
    // These names hold characters that would alter the URL, such as a slash or a question mark, or
    // that do not belong in it unescaped. They are refused before anything is sent, as the empty
    // request list shows.
    for (const char* bad : {"", "..", "gemini/../x", "gemini 2", "gemini?x", "モデル"}) {
        options.model = bad;
        EXPECT_EQ(Proofread("原稿", options).text,
                  "エラー: モデル名に使用できない文字が含まれています。「設定」で確認してください。") << bad;
    }
    EXPECT_TRUE(service->Requests().empty());

    service->Queue({{"status", 404},
                    {"body", R"({"error":{"code":404,"message":"This model models/gemini-x is no longer available to new users.","status":"NOT_FOUND"}})"}});
    // Dots, underscores and hyphens inside a name are allowed and reach the path unchanged.
    options.model = "gemini-3.0_pro-preview";
    ProofreadingResult result = Proofread("原稿", options);
    // The flag lets a caller react to a missing model without searching the text, which still
    // begins like that of other error replies.
    EXPECT_TRUE(result.modelNotFound);
    EXPECT_EQ(result.text.rfind("エラー: 予期しないレスポンス形式です。\n", 0), 0u);
    EXPECT_EQ(service->Requests()[0]["path"], "/v1beta/models/gemini-3.0_pro-preview:generateContent");
}

// Wraps any JSON as one event, for replies with more fields than Event can build.
static std::string Data(const json& event)
{
    return "data: " + event.dump() + "\r\n\r\n";
}

// The flag thought on the part is what sets a summary apart from advice; its text must not end up
// in the result.
static json Thought(const std::string& text)
{
    return {{"candidates", {{{"content", {{"parts", {{{"text", text}, {"thought", true}}}}}}}}}};
}

// Thought summaries keep bytes flowing while the model thinks: the silence limit counts from the last of them, the
// writer sees what the model is doing, and the last event's usage and answering model are kept.
TEST_F(Transport, ThinkingStreamsItsHeadingsAndTheLastEventCarriesTheUsage)
{
    // The total is 1200 + 340 + 56 = 1596. The 100 cached tokens are already part of the 1200 and
    // are not added again.
    json usage = {{"promptTokenCount", 1200}, {"candidatesTokenCount", 340}, {"thoughtsTokenCount", 56},
                  {"cachedContentTokenCount", 100}, {"totalTokenCount", 1596}};
    json last = {{"candidates", {{{"content", {{"parts", {{{"text", "二つ目。"}}}}}}, {"finishReason", "STOP"}}}},
                 {"usageMetadata", usage},
                 {"modelVersion", "gemini-3-flash-002"},
                 {"modelStatus", {{"modelStage", "DEPRECATED"}, {"retirementTime", "2027-06-17T00:00:00Z"}}}};
    // Three thoughts and the first text each come 0.6 seconds after the one before, about 2.4
    // seconds in all. A limit of 1000 ms on silence passes only if every event, thoughts included,
    // restarts it.
    json chunks = json::array();
    for (const char* thought : {"**原稿を読んでいます**\n\n段落ごとに…", "**誤字を探しています**\n\n", "続きの要約"})
        chunks.push_back({{"data", Data(Thought(thought))}, {"delay", 0.6}});
    chunks.push_back({{"data", Event("一つ目。")}, {"delay", 0.6}});
    chunks.push_back({{"data", Data(last)}});
    service->Queue({{"headers", {{"Content-Type", "text/event-stream"}}}, {"chunks", chunks}});
    std::vector<ThinkingProgress> thinking;
    ProofreadOptions options;
    options.silenceMs = 1000; // shorter than the whole answer, longer than each pause
    options.onText = [](const std::string&) {};
    options.onThinking = [&](const ThinkingProgress& progress) { thinking.push_back(progress); };
    ProofreadingResult result = Proofread("原稿", options);
    EXPECT_TRUE(result.isAdvice) << result.text;
    EXPECT_EQ(result.text, "一つ目。二つ目。");
    ASSERT_EQ(thinking.size(), 3u);
    // The heading is the text between the double asterisks; the paragraph after it is left out.
    EXPECT_EQ(thinking[0].heading, "原稿を読んでいます");
    EXPECT_EQ(thinking[2].heading, "誤字を探しています"); // a summary's continuation keeps the heading
    EXPECT_LT(thinking[0].seconds, thinking[2].seconds);
    // Thinking lasts at least until the last summary, so the final figure cannot be below the last
    // one reported.
    EXPECT_GE(result.thinkingSeconds, thinking[2].seconds);
    EXPECT_EQ(result.usage.input, 1200);
    EXPECT_EQ(result.usage.output, 340);
    EXPECT_EQ(result.usage.thinking, 56);
    EXPECT_EQ(result.usage.cached, 100);
    EXPECT_EQ(result.modelVersion, "gemini-3-flash-002");
    // Only the date is kept of the time stamp, and the notice below shows it in that form.
    EXPECT_EQ(result.modelStatus.retirement, "2027-06-17");
    EXPECT_NE(RetirementNotice(result.modelStatus, result.modelVersion).find("2027-06-17"), std::string::npos);
    json sent = json::parse(service->Requests()[0]["body"].get<std::string>());
    EXPECT_EQ(sent["generationConfig"]["thinkingConfig"]["includeThoughts"], true);
}

// An error sent bare inside a 200 stream, on one line or pretty-printed, ends the advice and says so; alone, it is
// explained as the error it is.
TEST_F(Transport, ABareErrorInsideAStreamIsAnError)
{
    // The error has no "data: " prefix and is spread over several lines, so no single line is
    // valid JSON. The reader has to collect them before it can recognise the error.
    std::string pretty = "{\n  \"error\": {\n    \"code\": 503,\n    \"message\": \"The model is overloaded.\",\n"
                         "    \"status\": \"UNAVAILABLE\"\n  }\n}\n";
    // An empty text means that only the explanation is checked. Where advice came first, it is
    // kept and a note with the service's message is added.
    struct Case {
        std::string stream;
        std::string text;
        const char* why;
    } cases[] = {
        {Event("途中まで。") + R"({"error": {"code": 500, "message": "Internal error"}})" "\n",
         "途中まで。\n（サービスがエラーを返したため、アドバイスが途中までです: Internal error）", "途中でエラー"},
        {Event("途中まで。") + pretty, "途中まで。\n（サービスがエラーを返したため、アドバイスが途中までです: The model is overloaded.）",
         "途中でエラー"},
        {pretty, "", "混み合っています"},
    };
    for (const Case& c : cases) {
        service->Reset();
        service->Queue({{"headers", {{"Content-Type", "text/event-stream"}}}, {"chunks", {{{"data", c.stream}}}}});
        ProofreadOptions options;
        options.onText = [](const std::string&) {};
        ProofreadingResult result = Proofread("原稿", options);
        EXPECT_FALSE(result.isAdvice);
        if (!c.text.empty()) {
            EXPECT_EQ(result.text, c.text);
        }
        std::string why = Explain(result.outcome, Frontend::Cli);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // Even the error with code 503 is not retried here: the HTTP status was 200 and the stream
        // had begun, unlike a reply whose status is 503.
        EXPECT_EQ(service->Requests().size(), 1u);
    }
}
