// The request over real HTTPS, against the test service on 127.0.0.1.
#include "client/proofreading.h"
#include "client/service.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using nlohmann::json;

static const char kAdvice[] = R"({"candidates":[{"content":{"parts":[{"text":"「です・ます」調に統一しましょう。"}]}}]})";

class Transport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service = new TestService; }
    static void TearDownTestSuite() { delete service; }
    void SetUp() override
    {
        service->Reset();
        WriteFile("api_key.txt", "AIzaTestKey-123");
    }
    static TestService* service;
    ScopedWorkDir dir;
    ScopedEnv host{"BREVITA_API_HOST", service->HostAndPort().c_str()};
    ScopedEnv ca{"BREVITA_CA_BUNDLE", service->ca.c_str()};
};
TestService* Transport::service = nullptr;

TEST_F(Transport, SendsTheKeyOnlyInItsHeader)
{
    service->Queue({{"body", kAdvice}});
    std::string manuscript = "吾輩は猫である。名前はまだ無い。\n\"引用\"\t𠮷";
    ProofreadingResult result = Proofread(manuscript);
    EXPECT_TRUE(result.isAdvice);
    EXPECT_EQ(result.text, "「です・ます」調に統一しましょう。");

    json requests = service->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const json& request = requests[0];
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["path"], "/v1beta/models/gemini-2.5-flash:generateContent");
    EXPECT_EQ(request["headers"]["x-goog-api-key"], "AIzaTestKey-123");
    EXPECT_EQ(request["headers"]["content-type"], "application/json");
    EXPECT_EQ(request["headers"]["user-agent"], "BrevitaProofApp/1.0");
    EXPECT_EQ(request["body"], BuildRequestBody(manuscript));
    EXPECT_TRUE(request["tls"] == "TLSv1.3" || request["tls"] == "TLSv1.2") << request["tls"];
    EXPECT_EQ(request.dump().find("AIzaTestKey-123"), request.dump().rfind("AIzaTestKey-123")); // once only
}

TEST_F(Transport, ReadsEveryReplyAnew)
{
    service->Queue(json::array({{{"body", kAdvice}}, {{"status", 400}, {"body", R"({"error":{"code":400}})"}}}));
    EXPECT_TRUE(Proofread("一回目").isAdvice);
    WriteFile("api_key.txt", "AIzaSecondKey");
    EXPECT_EQ(CallGeminiAPI("二回目"), "エラー: 予期しないレスポンス形式です。\n{\"error\":{\"code\":400}}");
    EXPECT_EQ(service->Requests()[1]["headers"]["x-goog-api-key"], "AIzaSecondKey");
}

TEST_F(Transport, RepliesAndFaultsBecomeTexts)
{
    struct Case {
        json reply;
        std::string text;
    } cases[] = {
        {{{"status", 503}, {"body", ""}}, "エラー: 空の応答を受信しました (HTTP 503)"},
        {{{"status", 200}, {"body", kAdvice}, {"close", "mid_body"}},
         "JSONパースエラー: [json.exception.parse_error.101]"},
        {{{"close", "before_response"}}, "エラー: WinHttpReceiveResponse 失敗 (52)"},
    };
    for (const Case& c : cases) {
        service->Queue(c.reply);
        std::string text = CallGeminiAPI("原稿");
        EXPECT_EQ(text.substr(0, c.text.size()), c.text) << c.reply.dump();
    }
}

TEST_F(Transport, StallEndsAtTheTimeOut)
{
    service->Queue({{"stall", true}});
    ProofreadOptions options;
    options.timeoutMs = 1000;
    EXPECT_EQ(Proofread("原稿", options).text, "エラー: WinHttpReceiveResponse 失敗 (28)");
}

TEST_F(Transport, UntrustedCertificateIsRefused)
{
    ScopedEnv other("BREVITA_CA_BUNDLE", service->otherCa.c_str());
    EXPECT_EQ(CallGeminiAPI("原稿"), "エラー: WinHttpSendRequest 失敗 (60)");
    EXPECT_TRUE(service->Requests().empty());
}

TEST_F(Transport, RefusedPortIsASendFailure)
{
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(sock, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock); // the port is now free, and nothing listens on it
    std::string closed = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    ScopedEnv host("BREVITA_API_HOST", closed.c_str());
    EXPECT_EQ(CallGeminiAPI("原稿"), "エラー: WinHttpSendRequest 失敗 (7)");
}

TEST(ServiceHost, TakesAPlainHostAndPortOnly)
{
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
        if (c.host) {
            EXPECT_EQ(endpoint.error, "") << c.value;
            EXPECT_EQ(endpoint.host, c.host);
            EXPECT_EQ(endpoint.port, c.port);
        } else {
            EXPECT_NE(endpoint.error, "") << c.value;
        }
    }
}
