// The whole-manuscript check against the HTTPS test service: the service's token count where a limit is near, and
// the advice in sections whose streamed text only grows.
#include "client/check_in_parts.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

using nlohmann::json;

class Parts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service = new TestService; }
    static void TearDownTestSuite() { delete service; }
    void SetUp() override
    {
        service->Reset();
        options.apiKey = "AIzaPartsKey";
        options.retryBaseSeconds = 0.01;
    }
    static TestService* service;
    ScopedEnv host{"BREVITA_API_HOST", service->HostAndPort().c_str()};
    ScopedEnv ca{"BREVITA_CA_BUNDLE", service->ca.c_str()};
    ProofreadOptions options;
};
TestService* Parts::service = nullptr;

static std::string Paragraphs(int count, int length)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "段落" + std::to_string(i) + "。";
        for (int j = 0; j < length; ++j)
            text += "あ";
        text += "\n\n";
    }
    return text;
}

static json Advice(const std::string& text)
{
    return {{"body", json{{"candidates", {{{"content", {{"parts", {{{"text", text}}}}}}, {"finishReason", "STOP"}}}}}.dump()}};
}

// Near the model's input limit the service counts the tokens (free), and its count decides the parts; far from it
// nothing is asked.
TEST_F(Parts, TheServiceCountsTokensOnlyNearTheInputLimit)
{
    std::string manuscript = Paragraphs(8, 20); // about 200 characters
    struct Case {
        long inputLimit;
        json count; // the countTokens reply; null: none asked
        size_t parts;
    } cases[] = {
        {1000000, nullptr, 1},
        {300, {{"body", R"({"totalTokens": 150})"}}, 1},  // counted, and it fits
        {300, {{"body", R"({"totalTokens": 290})"}}, 2},  // counted, and it does not: parts of 80 %
        {300, {{"status", 500}, {"body", "{}"}}, 2},       // no count: as if a character were a token, with room
    };
    for (const Case& c : cases) {
        service->Reset();
        if (!c.count.is_null())
            service->Queue(json::array({c.count, c.count, c.count}));
        options.traits.inputTokenLimit = c.inputLimit;
        std::vector<TextPart> parts = PlanParts(manuscript, options, PartsOptions{});
        EXPECT_EQ(parts.size(), c.parts) << c.count.dump();
        json requests = service->Requests();
        ASSERT_EQ(requests.empty(), c.count.is_null());
        if (!requests.empty()) {
            EXPECT_EQ(requests[0]["path"], "/v1beta/models/gemini-flash-latest:countTokens");
            EXPECT_EQ(json::parse(requests[0]["body"].get<std::string>())["contents"][0]["parts"][0]["text"], manuscript);
        }
    }
}

TEST_F(Parts, AdviceComesInASectionPerPartAndOnlyGrows)
{
    std::string manuscript = Paragraphs(30, 30); // about 1,000 characters
    service->Queue(json::array({Advice("一つ目の助言。"), Advice("二つ目の助言。"), Advice("三つ目の助言。")}));
    PartsOptions parts;
    parts.partChars = 400;
    std::vector<std::string> seen;
    std::vector<PartsProgress> progress;
    parts.onProgress = [&](const PartsProgress& p) { progress.push_back(p); };
    options.onText = [&](const std::string& text) { seen.push_back(text); };
    ManuscriptCheck check = CheckManuscript(manuscript, options, parts);
    ASSERT_EQ(check.parts.size(), 3u);
    EXPECT_TRUE(check.result.isAdvice) << check.result.text;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(check.result.text.find("## " + PartName(i, 3) + "\n\n"), std::string::npos);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].compare(0, seen[i - 1].size(), seen[i - 1]), 0) << "streamed advice only grows";
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().done, 0u);
    EXPECT_EQ(progress.back().done, 3u);
    EXPECT_EQ(progress.back().failed, 0u);
}
