// Every way a check can end without whole advice gets one plain Japanese line: replies in the service's own shapes
// (google.rpc.Status with its details, promptFeedback, finish reasons) and the transports' failures.
#include "client/explanation.h"
#include "client/proofreading.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::json;

// Builds reply bodies as JSON, passes them through InterpretReply to get an Outcome, and looks for
// expected fragments in the line Explain makes of it for the window and for the command line.
// Transport failures and refusals have no reply to read, so those tests fill in the Outcome by
// hand. RetryNotice needs only a RetryWait and is compared as a whole line. Matching fragments
// elsewhere leaves the wording around them free to change.
static std::string Status(int code, const char* status, const char* message, json details = json::array())
{
    json error = {{"code", code}, {"message", message}, {"status", status}};
    // With no details the key is left out altogether, so such cases must be told apart by the
    // code, status and message alone.
    if (!details.empty())
        error["details"] = details;
    return json{{"error", error}}.dump(2); // the service indents its errors
}

static json ErrorInfo(const char* reason)
{
    return {{"@type", "type.googleapis.com/google.rpc.ErrorInfo"}, {"reason", reason}, {"domain", "googleapis.com"},
            {"metadata", {{"service", "generativelanguage.googleapis.com"}}}};
}

// The expected lines turn on quotaId: PerDay gives the day's limit, even with a delay of 1s, and
// PerMinute gives the minute's limit with its wait, "17s" becoming 17 秒. The daily line also names
// the model found in quotaDimensions.
static json Quota(const char* quotaId, const char* delay)
{
    return json::array({
        {{"@type", "type.googleapis.com/google.rpc.QuotaFailure"},
         {"violations", {{{"quotaMetric", "generativelanguage.googleapis.com/generate_content_free_tier_requests"},
                          {"quotaId", quotaId},
                          {"quotaDimensions", {{"location", "global"}, {"model", "gemini-2.5-flash"}}},
                          {"quotaValue", "250"}}}}},
        {{"@type", "type.googleapis.com/google.rpc.Help"},
         {"links", {{{"description", "Learn more about Gemini API quotas"},
                     {"url", "https://ai.google.dev/gemini-api/docs/rate-limits"}}}}},
        {{"@type", "type.googleapis.com/google.rpc.RetryInfo"}, {"retryDelay", delay}},
    });
}

static std::string Stopped(const char* finishReason, bool withText)
{
    json candidate = {{"finishReason", finishReason}, {"index", 0}};
    // Without text the content holds only a role and no parts key, so reading the reply must cope
    // with its absence. With text it stands for advice that broke off partway, which gets a
    // different line for the same finish reason.
    candidate["content"] = withText ? json{{"parts", {{{"text", "前半の指摘"}}}}, {"role", "model"}}
                                    : json{{"role", "model"}};
    // The thinking count is the same in all these replies. The two MAX_TOKENS cases therefore
    // differ only in whether text came: with none, the line blames thinking for using up the
    // limit; with some, it says the advice stopped partway.
    return json{{"candidates", {candidate}}, {"usageMetadata", {{"promptTokenCount", 120}, {"thoughtsTokenCount", 8192}}},
                {"modelVersion", "gemini-2.5-flash"}}.dump();
}

// The HTTP status alone cannot choose the line. Three of the cases are 400 replies, for a bad key,
// an unsupported region and an overlong text, and each needs its own advice; three are 429 replies
// with different limits. A 200 can fail too, through a blocked prompt, a finish reason, a body
// that is not JSON or an empty candidate list.
TEST(Explanation, RepliesInTheServicesShapes)
{
    struct Case {
        long status;
        std::string body;
        std::vector<const char*> window; // parts the window's line holds
        std::vector<const char*> cli;    // ... and the command line's, where it says what to do otherwise
    } cases[] = {
        {400, Status(400, "INVALID_ARGUMENT", "API key not valid. Please pass a valid API key.", {ErrorInfo("API_KEY_INVALID")}),
         {"APIキーが正しくありません", "「設定」でAPIキーを確かめて"}, {"APIキーが正しくありません", "GEMINI_API_KEY"}},
        {403, Status(403, "PERMISSION_DENIED", "Your API key was reported as leaked. Please use another API key."),
         {"漏えい", "新しいキー", "「設定」"}, {"漏えい", "api_key.txt"}},
        {403, Status(403, "PERMISSION_DENIED", "Generative Language API has not been used in project 1 before or it is disabled.",
                     {ErrorInfo("SERVICE_DISABLED")}),
         {"有効になっていません"}, {"有効になっていません"}},
        {400, Status(400, "FAILED_PRECONDITION", "User location is not supported for the API use."), {"地域"}, {"地域"}},
        {400, Status(400, "INVALID_ARGUMENT", "The input token count (1200000) exceeds the maximum number of tokens allowed (1048576)."),
         {"長すぎ", "分けて"}, {"長すぎ"}},
        {404, Status(404, "NOT_FOUND", "models/gemini-9.9-pro is not found for API version v1beta, or is not supported for generateContent."),
         {"モデル「gemini-9.9-pro」が見つかりません", "別のモデル"}, {"gemini-9.9-pro", "--list-models"}},
        {429, Status(429, "RESOURCE_EXHAUSTED", "You exceeded your current quota.", Quota("GenerateRequestsPerDayPerProjectPerModel-FreeTier", "1s")),
         {"「gemini-2.5-flash」の本日の利用上限"}, {"本日の利用上限"}},
        {429, Status(429, "RESOURCE_EXHAUSTED", "You exceeded your current quota.", Quota("GenerateRequestsPerMinutePerProjectPerModel-FreeTier", "17s")),
         {"1分あたりの利用上限", "17 秒"}, {"1分あたり"}},
        {429, Status(429, "RESOURCE_EXHAUSTED", "Resource has been exhausted (e.g. check quota)."), {"混み合って"}, {"混み合って"}},
        {503, Status(503, "UNAVAILABLE", "The model is overloaded. Please try again later."),
         {"混み合っています (HTTP 503 UNAVAILABLE)", "別のモデル"}, {"--model"}},
        {500, "<html><body>Internal Server Error</body></html>", {"内部でエラーが起きました (HTTP 500)"}, {"内部でエラー"}},
        {504, Status(504, "DEADLINE_EXCEEDED", "Deadline expired before operation could complete."), {"時間内に終わりません"}, {}},
        {418, "", {"エラーを返しました (HTTP 418)"}, {}},
        {200, R"({"promptFeedback":{"blockReason":"SAFETY","safetyRatings":[]},"usageMetadata":{"promptTokenCount":9}})",
         {"原稿が安全上の理由", "受け付けられませんでした (SAFETY)"}, {}},
        {200, R"({"promptFeedback":{"blockReason":"OTHER"}})", {"受け付けられませんでした (OTHER)"}, {}},
        {200, Stopped("SAFETY", false), {"安全上の理由", "出力されませんでした (SAFETY)"}, {}},
        {200, Stopped("SAFETY", true), {"途中で止まりました (SAFETY)"}, {}},
        {200, Stopped("PROHIBITED_CONTENT", false), {"禁止された内容"}, {}},
        {200, Stopped("SPII", false), {"個人を特定できる", "伏せて"}, {}},
        {200, Stopped("BLOCKLIST", false), {"禁止語"}, {}},
        {200, Stopped("RECITATION", false), {"引き写し"}, {}},
        {200, Stopped("LANGUAGE", false), {"言語"}, {}},
        {200, Stopped("OTHER", false), {"理由を示さずに", "(OTHER)"}, {}},
        {200, Stopped("MAX_TOKENS", false), {"思考が出力の上限を使い切った", "思考の深さ"}, {"思考", "--thinking low"}},
        {200, Stopped("MAX_TOKENS", true), {"出力の上限に達したため、アドバイスが途中で止まりました"}, {}},
        {200, "<html>captive portal</html>", {"応答を読み取れません"}, {}},
        {200, R"({"candidates":[]})", {"アドバイスが含まれていません"}, {}},
    };
    for (const Case& c : cases) {
        Outcome outcome = InterpretReply(c.status, c.body).outcome;
        // InterpretReply sees only status and body, so the model asked for is added here. It
        // differs from the gemini-2.5-flash in the quota details, which shows that the daily-limit
        // line takes its name from the reply and not from this field.
        outcome.model = "gemini-9.9-pro";
        std::string window = Explain(outcome, Frontend::Window), cli = Explain(outcome, Frontend::Cli);
        for (const char* part : c.window)
            EXPECT_NE(window.find(part), std::string::npos) << c.body << "\n" << window;
        // An empty list checks nothing, so a case with {} makes no demand on the command line's
        // wording.
        for (const char* part : c.cli)
            EXPECT_NE(cli.find(part), std::string::npos) << c.body << "\n" << cli;
        EXPECT_EQ(window.find('\n'), std::string::npos) << window; // one line
        EXPECT_EQ(window.find("API key"), std::string::npos) << window; // the service's English stays in the details
    }
}

// An empty string means there is nothing to tell the user. It covers both a reply with text that
// ended in STOP and a cancel, which is recorded as a failure but was the user's own doing.
TEST(Explanation, WholeAdviceAndACancelNeedNoWords)
{
    Outcome advice = InterpretReply(200, R"({"candidates":[{"content":{"parts":[{"text":"良い"}]},"finishReason":"STOP"}]})").outcome;
    EXPECT_EQ(Explain(advice, Frontend::Window), "");
    Outcome cancelled;
    cancelled.failure = HttpFailure::Cancelled;
    EXPECT_EQ(Explain(cancelled, Frontend::Cli), "");
}

TEST(Explanation, TransportFailuresNameTheLayerAndItsCode)
{
    // The words follow the failure and the error together: a timeout while sending says the
    // connection timed out, while the same libcurl 28 while receiving says the request was not
    // sent again automatically. The layer and code are appended as they are, and a code of 0 is
    // left out, giving "(WinHTTP)" alone.
    struct Case {
        HttpFailure failure;
        TransportError error;
        const char* layer;
        unsigned long code;
        const char* words;
    } cases[] = {
        {HttpFailure::Send, TransportError::Resolve, "libcurl", 6, "ホストが見つかりません (libcurl 6)"},
        {HttpFailure::Send, TransportError::Connect, "libcurl", 7, "接続できません (libcurl 7)"},
        {HttpFailure::Send, TransportError::Timeout, "libcurl", 28, "接続が時間切れになりました (libcurl 28)"},
        {HttpFailure::Receive, TransportError::Timeout, "libcurl", 28, "自動では送り直していません"},
        {HttpFailure::Send, TransportError::Tls, "libcurl", 35, "安全な接続 (TLS) を確立できません (libcurl 35)"},
        {HttpFailure::Send, TransportError::Certificate, "libcurl", 60, "証明書を確認できません (libcurl 60)"},
        {HttpFailure::Receive, TransportError::ConnectionLost, "libcurl", 52, "応答が届く前に接続が切れました (libcurl 52)"},
        {HttpFailure::Send, TransportError::Proxy, "libcurl", 5, "プロキシ"},
        {HttpFailure::Send, TransportError::Other, "libcurl", 99, "通信に失敗しました (libcurl 99)"},
        {HttpFailure::Send, TransportError::Resolve, "WinHTTP", 12007, "ホストが見つかりません (WinHTTP 12007)"},
        {HttpFailure::Send, TransportError::Connect, "WinHTTP", 12029, "接続できません (WinHTTP 12029)"},
        {HttpFailure::Receive, TransportError::Timeout, "WinHTTP", 12002, "時間切れ"},
        {HttpFailure::Send, TransportError::Certificate, "WinHTTP", 12175, "証明書を確認できません (WinHTTP 12175)"},
        {HttpFailure::Open, TransportError::Other, "WinHTTP", 0, "通信を始められませんでした (WinHTTP)"},
        {HttpFailure::Deadline, TransportError::Other, "libcurl", 0, "長く続きすぎた"},
    };
    for (const Case& c : cases) {
        // A fresh Outcome for each case keeps a field set by one from leaking into the next.
        Outcome outcome;
        outcome.failure = c.failure;
        outcome.error = c.error;
        outcome.layer = c.layer;
        outcome.errorCode = c.code;
        std::string line = Explain(outcome, Frontend::Cli);
        EXPECT_NE(line.find(c.words), std::string::npos) << line;
        // The layer's name has to come from the outcome, so a libcurl failure must not mention the
        // other transport.
        if (std::string(c.layer) == "libcurl") {
            EXPECT_EQ(line.find("WinH"), std::string::npos) << line;
        }
    }
}

TEST(Explanation, RefusalsBeforeAnyContactSayWhereToLook)
{
    // Only the refusal is set, with no HTTP status or transport failure, so Explain has to answer
    // from that field alone. The same missing key sends a window user to the settings and a
    // command-line user to the environment variable.
    Outcome outcome;
    outcome.refusal = Refusal::NoKey;
    EXPECT_NE(Explain(outcome, Frontend::Window).find("「設定」"), std::string::npos);
    EXPECT_NE(Explain(outcome, Frontend::Cli).find("GEMINI_API_KEY"), std::string::npos);
    outcome.refusal = Refusal::BadModel;
    EXPECT_NE(Explain(outcome, Frontend::Cli).find("--list-models"), std::string::npos);
}

TEST(Explanation, RetryNoticeCountsDown)
{
    RetryWait wait;
    // The attempt appears as the first number of (2/3).
    wait.attempt = 2;
    wait.secondsLeft = 17;
    wait.cause = RetryCause::MinuteQuota;
    EXPECT_EQ(RetryNotice(wait), "1分あたりの利用上限に達しました。17 秒後に自動で再試行します (2/3)。");
    // At zero the sentence changes to say the retry is under way, rather than announcing one in 0
    // 秒; the cause and the attempt stay as they were.
    wait.secondsLeft = 0;
    EXPECT_EQ(RetryNotice(wait), "1分あたりの利用上限に達しました。再試行しています (2/3)。");
}
