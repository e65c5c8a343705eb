// A partial answer never looks complete, and a broken or hostile service cannot hang or flood the client.
#include "client/models.h"
#include "client/proofreading.h"
#include "client/sse.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <chrono>

using nlohmann::json;

// Makes one server-sent event: a data line and the blank line that ends it. dump() without an
// indent puts no line break in the JSON, so the whole reply fits on that one line.
static std::string Event(const json& reply)
{
    return "data: " + reply.dump() + "\r\n\r\n";
}

// Without a finish the event carries no finishReason at all, like one from the middle of a stream;
// with "STOP" it is the normal last one.
static std::string TextEvent(const std::string& text, const char* finish = nullptr)
{
    // The brace levels matter: the innermost pair makes an object, and the one around it makes
    // parts an array holding that object.
    json candidate = {{"content", {{"parts", {{{"text", text}}}}}}};
    if (finish)
        candidate["finishReason"] = finish;
    return Event({{"candidates", {candidate}}});
}

// One service serves the whole suite and is reset before each test. The environment members
// dereference it while the fixture is being built, which works because GoogleTest runs
// SetUpTestSuite before it constructs the first fixture.
class Integrity : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service = new TestService; }
    static void TearDownTestSuite() { delete service; }
    void SetUp() override
    {
        // SetUp runs after the members are built, so dir is already in place when the key is
        // written under its relative name.
        service->Reset();
        WriteFile("api_key.txt", "AIzaIntegrityKey");
    }
    // Queues one reply and sends one request for it. The callback ignores the text it is handed,
    // so the tests judge only the result that Proofread returns.
    ProofreadingResult Stream(const json& reply)
    {
        service->Queue(reply);
        ProofreadOptions options;
        options.onText = [](const std::string&) {};
        return Proofread("原稿", options);
    }
    static TestService* service;
    ScopedWorkDir dir;
    ScopedEnv host{"BREVITA_API_HOST", service->HostAndPort().c_str()};
    ScopedEnv ca{"BREVITA_CA_BUNDLE", service->ca.c_str()};
};
TestService* Integrity::service = nullptr;

TEST_F(Integrity, StreamsThatEndEarlySaySoAndAreNotCompleteAdvice)
{
    // Only the second event has a finish reason, and that decides the cases below: a lost end
    // after it still leaves complete advice, while a lost end before it adds cutLine.
    std::string first = TextEvent("前半の指摘。"), last = TextEvent("後半。", "STOP");
    std::string cutLine = "\n（通信が途中で切れたため、アドバイスが途中までです）";
    // A false terminate leaves the chunked body without its end. The cut inside an event keeps 30
    // bytes of last, which stop within the key "content", so none of its text may show. The event
    // with 0xff is a list of byte values because a JSON string must be UTF-8. The zero byte needs
    // the explicit length 7 (3 + 1 + 3), and U+FFFD is expected in its place.
    struct Case {
        const char* what;
        json chunks;
        bool terminate;
        std::string text;
        bool advice;
    } cases[] = {
        {"whole", {{{"data", first}}, {{"data", last}}}, true, "前半の指摘。後半。", true},
        {"lost after the last event", {{{"data", first}}, {{"data", last}}}, false, "前半の指摘。後半。", true},
        {"cut between events", {{{"data", first}}}, false, "前半の指摘。" + cutLine, false},
        {"cut inside an event", {{{"data", first}}, {{"data", last.substr(0, 30)}}}, false, "前半の指摘。" + cutLine, false},
        {"error event", {{{"data", first}}, {{"data", Event({{"error", {{"code", 500}, {"message", "Internal error"}}}})}}},
         true, "前半の指摘。\n（サービスがエラーを返したため、アドバイスが途中までです: Internal error）", false},
        {"bad event between good ones", {{{"data", first}}, {{"data", "data: {\"candidates\": [\r\n\r\n"}}, {{"data", last}}},
         true, "前半の指摘。\n（受信したデータの一部を読み取れませんでした）\n後半。", false},
        {"event that is not UTF-8", {{{"data", first}}, {{"data", json::array({'d', 'a', 't', 'a', ':', '"', 0xff, '"', '\n', '\n'})}}, {{"data", last}}},
         true, "前半の指摘。\n（受信したデータの一部を読み取れませんでした）\n後半。", false},
        {"zero byte in a text", {{{"data", TextEvent(std::string("前\0後", 7), "STOP")}}}, true, "前\xEF\xBF\xBD後", true},
        {"safety stop", {{{"data", first}}, {{"data", TextEvent("", "SAFETY")}}}, true,
         "前半の指摘。\n（安全上の理由により出力が途中で停止されました）", false},
    };
    for (const Case& c : cases) {
        ProofreadingResult result =
            Stream({{"headers", {{"Content-Type", "text/event-stream"}}}, {"chunks", c.chunks}, {"terminate", c.terminate}});
        // The case that lost its end after the last event is not excused here, since its expected
        // result is the same whether or not the loss is reported.
        if (!c.terminate && !c.advice && UnderWine()) {
            // Wine's WinHTTP reports a chunked body that lost its end as complete; only what is in the text counts.
            EXPECT_EQ(result.text.rfind("前半の指摘。", 0), 0u) << c.what;
            continue;
        }
        EXPECT_EQ(result.text, c.text) << c.what;
        EXPECT_EQ(result.isAdvice, c.advice) << c.what;
    }
}

TEST_F(Integrity, ABodyEndedOnlyByItsConnectionMustEndWithAFinishReason)
{
    // An unframed body has no length and no last chunk, so a closed connection looks the same
    // after half an answer as after a whole one. The finish reason is the only evidence left: the
    // same delivery is cut without "STOP" and complete with it.
    std::string first = TextEvent("前半の指摘。");
    ProofreadingResult cut = Stream({{"headers", {{"Content-Type", "text/event-stream"}}}, {"body", first}, {"unframed", true}});
    EXPECT_EQ(cut.text, "前半の指摘。\n（通信が途中で切れたため、アドバイスが途中までです）");
    EXPECT_FALSE(cut.isAdvice);
    ProofreadingResult whole = Stream({{"headers", {{"Content-Type", "text/event-stream"}}},
                                       {"body", first + TextEvent("後半。", "STOP")}, {"unframed", true}});
    EXPECT_EQ(whole.text, "前半の指摘。後半。");
    EXPECT_TRUE(whole.isAdvice);
}

TEST_F(Integrity, WholeRepliesNameEveryStopButTheNormalOne)
{
    // Builds a whole, unstreamed reply that differs only in its finish reason, so any difference
    // in the result comes from that.
    auto reply = [](const char* finish) {
        return json{{"candidates", {{{"content", {{"parts", {{{"text", "指摘"}}}}}}, {"finishReason", finish}}}}}.dump();
    };
    EXPECT_TRUE(InterpretReply(200, reply("STOP")).isAdvice);
    for (const char* finish : {"MAX_TOKENS", "SAFETY", "RECITATION"}) {
        ProofreadingResult result = InterpretReply(200, reply(finish));
        EXPECT_FALSE(result.isAdvice) << finish;
        // rfind with position 0 is a prefix test: the text received is kept, and a note in
        // parentheses follows on its own line.
        EXPECT_EQ(result.text.rfind("指摘\n（", 0), 0u) << result.text;
    }
    // The same kind of reply through a real request, with the connection closed within the body.
    service->Queue({{"body", reply("MAX_TOKENS")}, {"close", "mid_body"}});
    ProofreadingResult cut = Proofread("原稿");
    EXPECT_FALSE(cut.isAdvice);
}

TEST_F(Integrity, RepliesAreCappedAndErrorTextsQuoteOnlyTheirStart)
{
    // 9 << 20 is 9437184 bytes, one MiB over the limit that the message names.
    service->Queue({{"body", std::string(9u << 20, 'x')}});
    EXPECT_EQ(Proofread("原稿").text, "エラー: 応答が大きすぎるため受信を中断しました (上限 8 MiB)");

    service->Queue({{"status", 404}, {"body", json{{"error", {{"message", std::string(100000, 'y')}}}}.dump()}});
    std::string text = Proofread("原稿").text;
    // The quote starts with the raw body, braces included, not with the message taken out of it.
    // The bound on the next line is in bytes and covers the Japanese prefix too, so most of the
    // 100000 letters must be gone.
    EXPECT_EQ(text.rfind("エラー: 予期しないレスポンス形式です。\n{\"error\":{\"message\":\"yyy", 0), 0u) << text.substr(0, 100);
    EXPECT_LT(text.size(), 5000u);
}

TEST_F(Integrity, ATrickleEndsAtTheWholeRequestsDeadlineAndCancelStaysImmediate)
{
    ScopedEnv deadline("BREVITA_REQUEST_DEADLINE", "2");
    json chunks = json::array();
    // Left alone, the chunks would take about 10 seconds (20 times 0.5). The limit of 6 seconds
    // below lies between that and the 2 second deadline, with room for a slow machine.
    for (int i = 0; i < 20; ++i)
        chunks.push_back({{"data", ":\n"}, {"delay", 0.5}}); // a comment line every half second: never idle
    auto started = std::chrono::steady_clock::now();
    ProofreadingResult result = Stream({{"chunks", chunks}});
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.text, "エラー: 応答に時間がかかりすぎたため中断しました。しばらくしてからもう一度お試しください。");
    EXPECT_LT(took, std::chrono::seconds(6));
}

// Feeds the reader directly, without the service. The event makes 8193 pieces of at most 1024
// bytes and its line end comes in the last one, so rescanning from the start each time would read
// about 32 GiB.
TEST(Sse, AHugeEventInSmallPiecesIsScannedOnce)
{
    // Would take minutes if each piece rescanned what came before it.
    std::string event = TextEvent(std::string(8u << 20, 'a'), "STOP");
    SseReader reader;
    for (size_t at = 0; at < event.size(); at += 1024)
        FeedSse(reader, event.data() + at, std::min<size_t>(1024, event.size() - at));
    FinishSse(reader);
    EXPECT_EQ(reader.text.size(), 8u << 20);
}

#ifndef _WIN32 // Windows takes its certificates from the system's store
TEST_F(Integrity, CaBundleMustBeARegularFile)
{
    // This device opens like a file but has no end, so reading it whole would never finish. The
    // error has to come before anything is sent, hence the check that the service saw no request.
    ScopedEnv fifo("BREVITA_CA_BUNDLE", "/dev/zero");
    EXPECT_EQ(Proofread("原稿").text, "エラー: BREVITA_CA_BUNDLE の証明書ファイルを読み込めません");
    EXPECT_TRUE(service->Requests().empty());
}
#endif

// Wraps a page as a queued reply whose body is JSON text. Without next the page has no
// nextPageToken, which marks it as the last.
static json ModelPage(std::vector<json> models, const char* next = nullptr)
{
    json page = {{"models", models}};
    if (next)
        page["nextPageToken"] = next;
    return {{"body", page.dump()}};
}

TEST_F(Integrity, ModelListFollowsPagesAndKeepsWhatCanGenerate)
{
    json generate = {"generateContent", "countTokens"};
    // The first page tests both filters: the embedding model lacks generateContent, and the tts
    // model has it but is left out all the same. The token holds a space, a slash and an ampersand
    // so that it must be percent-encoded in the second request's query.
    service->Queue({ModelPage({{{"name", "models/gemini-flash-latest"}, {"displayName", "Gemini Flash Latest"},
                                {"supportedGenerationMethods", generate}},
                               {{"name", "models/embedding-001"}, {"supportedGenerationMethods", {"embedContent"}}},
                               {{"name", "models/gemini-2.5-flash-preview-tts"}, {"supportedGenerationMethods", generate}}},
                              "page 2/&x"),
                    ModelPage({{{"name", "models/gemini-3-pro"}, {"displayName", "Gemini 3 Pro"},
                                {"supportedGenerationMethods", generate}}})});
    ModelList list = ListModels();
    ASSERT_EQ(list.error, "");
    // ASSERT rather than EXPECT, because the lines below index the list and would read past a
    // shorter one.
    ASSERT_EQ(list.models.size(), 2u);
    // The "models/" prefix of the listed name is not part of the id.
    EXPECT_EQ(list.models[0].id, "gemini-flash-latest");
    EXPECT_EQ(list.models[0].displayName, "Gemini Flash Latest");
    EXPECT_EQ(list.models[1].id, "gemini-3-pro");
    json requests = service->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(requests[0]["path"], "/v1beta/models?pageSize=1000");
    EXPECT_EQ(requests[1]["path"], "/v1beta/models?pageSize=1000&pageToken=page%202%2F%26x");
    // This is the key SetUp wrote to api_key.txt; ListModels was given none.
    EXPECT_EQ(requests[1]["headers"]["x-goog-api-key"], "AIzaIntegrityKey");
}

TEST_F(Integrity, KeyTestSaysWhatWentWrong)
{
    service->Queue({{"status", 400},
                    {"body", R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})"}});
    ListModelsOptions options;
    // A key in the options wins over the one in api_key.txt, as the recorded header shows below.
    options.apiKey = "AIzaTypedKey";
    ModelList failed = ListModels(options);
    EXPECT_EQ(failed.error, "API key not valid. Please pass a valid API key.");
    EXPECT_NE(Explain(failed.outcome, Frontend::Window).find("APIキーが正しくありません"), std::string::npos);
    EXPECT_EQ(service->Requests()[0]["headers"]["x-goog-api-key"], "AIzaTypedKey");

    // Replaces the fixture's host for the rest of the test with a port that refuses connections.
    ScopedEnv refused("BREVITA_API_HOST", service->HostAndPort(service->refusedPort).c_str());
    std::string error = ListModels(options).error;
    // The wording depends on the HTTP library of the platform, WinHTTP or libcurl, so either
    // prefix passes.
    EXPECT_TRUE(error.rfind("エラー: WinHttpSendRequest 失敗 (", 0) == 0 ||
                error.rfind("エラー: 依頼を送信できませんでした (libcurl ", 0) == 0)
        << error;
    // An error text may be shown or copied, so the key must not appear in it.
    EXPECT_EQ(error.find("AIzaTypedKey"), std::string::npos);
}

// The picker offers only what can check a text, and a retired model is followed by the newest of its own family.
TEST(ModelChoice, TextModelsOnlyAndTheNewestOfAFamily)
{
    // The id alone decides here: previews, dated builds and other families pass as long as the
    // name points to text.
    for (const char* id : {"gemini-2.5-flash", "gemini-flash-latest", "gemini-3-pro-preview", "gemma-3-27b-it",
                           "gemini-2.5-flash-lite-preview-09-2025"})
        EXPECT_TRUE(IsTextModel(id)) << id;
    for (const char* id : {"gemini-2.5-flash-preview-tts", "gemini-2.5-flash-image", "gemini-2.0-flash-exp-image-generation",
                           "gemini-embedding-001", "text-embedding-004", "gemini-2.0-flash-live-001", "aqa",
                           "gemini-2.5-flash-native-audio-preview-09-2025", "imagen-4.0-generate-001",
                           "gemini-2.5-computer-use-preview-10-2025", "lyria-realtime-exp", "gemini-music-preview",
                           "deep-research-pro-preview-12-2025", "gemini-agent-preview", "gemini-transcription-001",
                           "gemini-robotics-er-1.5-preview"})
        EXPECT_FALSE(IsTextModel(id)) << id;

    // The list mixes in entries that must not win: a tts model with the highest version, a dated
    // preview, a lite model that counts as its own family, and aliases without a version.
    std::vector<ModelInfo> listed;
    for (const char* id : {"gemini-2.0-flash", "gemini-2.5-flash", "gemini-2.5-flash-preview-09-2025", "gemini-3-flash-preview",
                           "gemini-3.5-flash-preview-tts", "gemini-2.5-flash-lite", "gemini-2.5-pro", "gemini-3-pro-preview",
                           "gemini-flash-latest", "gemini-pro-latest"})
        listed.push_back({id, "", {}});
    // For gemini-1.5-flash the answer is version 3: 3.5 is tts only, and 3 beats 2.5. When version
    // 3 itself fails, plain 2.5 is next, ahead of its dated preview. An empty offered means the
    // list has nothing of that family.
    struct Case {
        const char* failing;
        const char* offered;
    } cases[] = {
        {"gemini-1.5-flash", "gemini-3-flash-preview"},
        {"gemini-3-flash-preview", "gemini-2.5-flash"}, // never the one that failed
        {"gemini-2.0-flash-lite", "gemini-2.5-flash-lite"},
        {"gemini-1.5-pro-002", "gemini-3-pro-preview"},
        {"gemini-flash-latest", "gemini-3-flash-preview"},
        {"gemini-ultra", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewestOfFamily(c.failing, listed), c.offered) << c.failing;
    // The failing model is the only one listed, so there is nothing to offer.
    EXPECT_EQ(NewestOfFamily("gemini-flash-latest", {{"gemini-flash-latest", "", {}}}), "");
}

// What the listing says of a model's thinking and limits is kept with it, and decides its thinking config.
TEST(ModelChoice, TheListingsThinkingAndLimitsAreKept)
{
    std::string token;
    // The three entries cover thinking denied, thinking confirmed, and thinking not mentioned with
    // a limit of the wrong type.
    std::vector<ModelInfo> models = ParseModelPage(R"({"models":[
        {"name":"models/gemini-4-neon","supportedGenerationMethods":["generateContent"],"thinking":false,
         "inputTokenLimit":262144,"outputTokenLimit":32768},
        {"name":"models/nova-1","supportedGenerationMethods":["generateContent"],"thinking":true},
        {"name":"models/gemini-2.5-flash","supportedGenerationMethods":["generateContent"],"inputTokenLimit":"many"}],
        "nextPageToken":""})", token);
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0].traits.thinks, ModelTraits::Thinks::No);
    EXPECT_EQ(models[0].traits.inputTokenLimit, 262144);
    EXPECT_EQ(models[0].traits.outputTokenLimit, 32768);
    // A listing that denies thinking outweighs the requested High: no config is made.
    EXPECT_TRUE(ThinkingConfig(models[0].id, Thinking::High, models[0].traits).is_null());
    EXPECT_EQ(ThinkingConfig(models[1].id, Thinking::High, models[1].traits)["thinkingLevel"], "HIGH");
    EXPECT_EQ(models[2].traits.thinks, ModelTraits::Thinks::Unknown); // not said: the name decides
    // A limit that is not a number reads as 0, and the model stays in the list.
    EXPECT_EQ(models[2].traits.inputTokenLimit, 0);
    EXPECT_EQ(ThinkingConfig(models[2].id, Thinking::Low, models[2].traits)["thinkingBudget"], 512);
    // The traits must survive being turned into text and parsed again.
    EXPECT_EQ(ParseModelTraits(ModelTraitsText(models[0].traits)).outputTokenLimit, 32768);
}
