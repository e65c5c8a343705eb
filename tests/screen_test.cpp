// The screen on a real Dear ImGui context, with the request going to the HTTPS test service.
#include "screen/actions/settings.h"
#include "screen/state/screen_state.h"
#include "screen/state/check_worker.h"
#include "screen/actions/suggestion_findings.h"
#include "support/screen_driver.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::chrono_literals;
using nlohmann::json;

// These must match the screen's wording exactly. The last two double as the labels by which the
// driver finds the buttons.
static const char kWelcome[] = "ここに校正結果が表示されるよ！\n\n左側に文章を入力して「校正を実行する」ボタンを押してね。";
static const char kNotice[] = "校正中... AIに問い合わせています...";
static const char kCheck[] = "校正を実行する (Check)";
static const char kSettings[] = "⚙ 設定";

// The depth of the braces decides the shape: the library turns a list of pairs that begin with a
// string into an object and other lists into an array. One more pair around an object makes the
// one-element arrays that candidates and parts need.
static std::string AdviceJson(const std::string& text)
{
    return json{{"candidates", {{{"content", {{"parts", {{{"text", text}}}}}}}}}}.dump();
}

// The window streams its advice: a reply of one server-sent event.
static std::string Advice(const std::string& text)
{
    // The blank line made by the second \r\n ends the event; without it a reader of the stream
    // would still be waiting for more.
    return "data: " + AdviceJson(text) + "\r\n\r\n";
}

class Screen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service = new TestService; }
    static void TearDownTestSuite() { delete service; }
    void SetUp() override
    {
        service->Reset();
        CancelCheck();
        g_textBuffer.clear();
        g_feedbackBuffer = kWelcome;
        WriteFile("api_key.txt", "AIzaScreenKey");
        SetApiKeyBuffer("AIzaScreenKey"); // as the program fills it at start
    }
    void TearDown() override { CancelCheck(); }

    // Puts the manuscript into the editor the way a user does: click into it and type.
    void TypeManuscript(const char* text)
    {
        screen.Click("##source");
        screen.Type(text);
    }
    // Opens the settings dialog and lets its model listing (which asks the service at once) finish, so it takes
    // no reply meant for a check.
    void OpenSettings()
    {
        // Queued before the click, because opening the dialog sends the listing request at once.
        // The empty list is enough to end the loading text.
        service->Queue({{"body", R"({"models":[]})"}});
        screen.Click(kSettings);
        ASSERT_TRUE(screen.FramesUntil([&] { return screen.Texts().find("モデル一覧を読み込み中") == std::string::npos; }, 10s));
    }
    // Until the request is over and its result shown (streamed text may show earlier).
    bool AdviceArrives()
    {
        // Gives false when the time runs out, so callers assert on it before they look at the
        // result.
        return screen.FramesUntil([] { return !CheckRunning(); }, 10s);
    }

    static TestService* service;
    ScopedWorkDir dir;
    // These initializers already read service when the fixture is constructed. That works because
    // GoogleTest runs SetUpTestSuite before it constructs the first fixture of the suite.
    ScopedEnv host{"BREVITA_API_HOST", service->HostAndPort().c_str()};
    ScopedEnv ca{"BREVITA_CA_BUNDLE", service->ca.c_str()};
    ScreenDriver screen;
};
TestService* Screen::service = nullptr;

TEST_F(Screen, FirstFrameShowsTheWelcome)
{
    EXPECT_EQ(g_feedbackBuffer, kWelcome);
    EXPECT_EQ(g_textBuffer, "");
    const std::string& texts = screen.Texts();
    for (const char* text : {"Brevita Article Proofreading", "(v0.1.0 Prototype)", "📝 原稿入力", "🤖 AI / 校正アドバイス"})
        EXPECT_NE(texts.find(text), std::string::npos) << text;
    EXPECT_FALSE(screen.HasItem("##apikey")); // the dialog starts closed
    // The driver's display is 1280×800 at scale 1, so the button starts 100 pixels from the right
    // edge, at 1180.
    EXPECT_FLOAT_EQ(screen.ItemRect(kSettings).Min.x, 1280.0f - 100.0f);
    EXPECT_FLOAT_EQ(screen.ItemRect(kCheck).GetWidth(), 200.0f);
    EXPECT_FLOAT_EQ(screen.ItemRect(kCheck).GetHeight(), 30.0f);
    // The lookup goes by the exact name, odd capital included; another spelling would give null.
    ImGuiWindow* main = ImGui::FindWindowByName("MainWIndow");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Size.x, 1280.0f);
    EXPECT_EQ(main->Size.y, 800.0f);
}

TEST_F(Screen, EmptyManuscriptAsksForTextAndSendsNothing)
{
    screen.Click(kCheck);
    EXPECT_EQ(g_feedbackBuffer, "文章を入力してからボタンを押してね！");
    screen.Frame();
    EXPECT_TRUE(service->Requests().empty());
}

TEST_F(Screen, CheckShowsTheNoticeThenTheAdvice)
{
    // The delay holds the reply back long enough to see the notice, the disabled button and the
    // typing during the request.
    service->Queue({{"body", Advice("「わ」は「は」の誤りです。")}, {"delay", 0.5}});
    TypeManuscript("今日わ良い天気です。");
    screen.Click(kCheck);
    EXPECT_EQ(g_feedbackBuffer, kNotice);
    // The click's own frame drew the button before the check began, so its disabled state shows
    // only in the next one.
    screen.Frame();
    EXPECT_TRUE(screen.ItemDisabled(kCheck)); // one request at a time
    // The click lands beyond the short text and puts the caret at its end, so the typing is
    // appended.
    TypeManuscript("追記"); // the manuscript stays editable meanwhile
    EXPECT_EQ(g_textBuffer, "今日わ良い天気です。追記");

    ASSERT_TRUE(AdviceArrives());
    EXPECT_EQ(g_feedbackBuffer, "「わ」は「は」の誤りです。");
    screen.Frame();
    EXPECT_FALSE(screen.ItemDisabled(kCheck));
    json requests = service->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The closing quote and brace directly after the sentence prove that the request holds the
    // manuscript as it was at the click, without the 追記 typed later.
    EXPECT_NE(requests[0]["body"].get<std::string>().find("今日わ良い天気です。\"}"), std::string::npos);
}

TEST_F(Screen, LongAdviceIsShownWhole)
{
    // Grows by whole lines of 31 bytes, so no character is cut: 968 lines make 30008 bytes.
    std::string advice;
    while (advice.size() < 30000)
        advice += "長い助言の一行です。\n";
    service->Queue({{"body", Advice(advice)}});
    TypeManuscript("原稿");
    screen.Click(kCheck);
    ASSERT_TRUE(AdviceArrives());
    EXPECT_EQ(g_feedbackBuffer, advice);
}

TEST_F(Screen, CharactersBeyondTheBmpReachTheRequestIntact)
{
    service->Queue({{"body", Advice("ok")}});
    // Each of 𠮷, 🙂 and 𩸽 takes four bytes in UTF-8 and two units in UTF-16. They come in both by
    // typing and by pasting, which are separate ways into the editor.
    TypeManuscript("𠮷野家で🙂");
    ImGui::SetClipboardText("と𩸽");
    screen.Press(ImGuiKey_V, ImGuiMod_Ctrl);
    EXPECT_EQ(g_textBuffer, "𠮷野家で🙂と𩸽");
    screen.Click(kCheck);
    ASSERT_TRUE(AdviceArrives());
    // Matches from the escaped line breaks that end the prompt to the closing quote, so nothing
    // may stand before or after the manuscript.
    EXPECT_NE(service->Requests()[0]["body"].get<std::string>().find("\\n\\n𠮷野家で🙂と𩸽\""), std::string::npos);
}

TEST_F(Screen, PasteOfAnySizeIsTakenWhole)
{
    // Lines of 49 bytes, 4082 of them, make 200018 bytes. Selecting everything first makes the
    // paste replace the old text, so the buffer must equal the clipboard exactly.
    std::string big;
    while (big.size() < 200000)
        big += "吾輩は猫である。名前はまだ無い。\n";
    TypeManuscript("元の文章");
    ImGui::SetClipboardText(big.c_str());
    screen.Press(ImGuiKey_A, ImGuiMod_Ctrl);
    screen.Press(ImGuiKey_V, ImGuiMod_Ctrl);
    EXPECT_EQ(g_textBuffer, big);
}

TEST_F(Screen, SettingsSaveAndCancel)
{
    OpenSettings();
    ASSERT_TRUE(screen.HasItem("##apikey"));
    EXPECT_NE(screen.Texts().find("※ APIキーはローカル(api_key.txt)に保存されます。"), std::string::npos);
    screen.Click("##apikey");
    screen.Press(ImGuiKey_A, ImGuiMod_Ctrl);
    screen.Type("AIzaNewKey");
    screen.Click("保存して閉じる");
    EXPECT_EQ(ReadFile("api_key.txt"), "AIzaNewKey");
    // The dialog's items were still drawn in the frame of the click; one more frame shows that
    // they are gone.
    screen.Frame();
    EXPECT_FALSE(screen.HasItem("##apikey"));

    // Escape and clicks outside leave the dialog open; Cancel brings back what is stored.
    OpenSettings();
    screen.Click("##apikey");
    screen.Type("-typo");
    EXPECT_STREQ(g_apiKeyBuffer, "AIzaNewKey-typo");
    screen.Press(ImGuiKey_Escape);
    // The lower left corner of the display, well outside the dialog.
    screen.ClickAt(ImVec2(20, 780));
    ASSERT_TRUE(screen.HasItem("##apikey"));
    // Cancel reads the file again, so the field returns to the key saved above and loses the typed
    // ending.
    screen.Click("キャンセル");
    EXPECT_STREQ(g_apiKeyBuffer, "AIzaNewKey");
    EXPECT_EQ(ReadFile("api_key.txt"), "AIzaNewKey");
    screen.Frame();
    EXPECT_FALSE(screen.HasItem("##apikey"));
}

TEST_F(Screen, CancelRestoresAStoredKeyCutToTheField)
{
    // The blanks and the line end are trimmed before the key is cut to the field's 255 bytes. Cut
    // first, it would keep the two spaces and hold only 253 letters.
    WriteFile("api_key.txt", "  " + std::string(300, 'k') + "\r\n");
    OpenSettings();
    screen.Click("キャンセル");
    EXPECT_EQ(std::string(g_apiKeyBuffer), std::string(255, 'k'));
}

TEST_F(Screen, FailedSaveKeepsTheDialogOpenAndSaysWhy)
{
    // SetUp's file has to go first, since create_directory fails where a plain file has the name.
    std::filesystem::remove("api_key.txt");
    std::filesystem::create_directory("api_key.txt"); // cannot be written, not even by root
    OpenSettings();
    screen.Click("保存して閉じる");
    screen.Frame();
    EXPECT_TRUE(screen.HasItem("##apikey"));
    EXPECT_NE(screen.Texts().find("APIキーを保存できませんでした"), std::string::npos) << screen.Texts();
    screen.Click("キャンセル");
    screen.Frame();
    EXPECT_FALSE(screen.HasItem("##apikey"));
}

TEST_F(Screen, CtrlEnterChecksAndEnterIsALineBreak)
{
    // Lies ready from the start, but the plain Enter must not use it up: the request list is still
    // empty after the second line is typed.
    service->Queue({{"body", Advice("ok")}});
    TypeManuscript("一行目");
    screen.Press(ImGuiKey_Enter);
    screen.Type("二行目");
    EXPECT_EQ(g_textBuffer, "一行目\n二行目");
    EXPECT_TRUE(service->Requests().empty());
    screen.Press(ImGuiKey_Enter, ImGuiMod_Ctrl);
    EXPECT_EQ(g_feedbackBuffer, kNotice);
    ASSERT_TRUE(AdviceArrives());
    EXPECT_EQ(g_feedbackBuffer, "ok");
    // Ctrl+Enter only starts the check and leaves no line break in the text.
    EXPECT_EQ(g_textBuffer, "一行目\n二行目");
}

TEST_F(Screen, CancelEndsTheWaitAtOnceAndKeepsTheManuscript)
{
    // Three seconds keep the request open while the cancel button is looked for and clicked; the
    // message has to appear without waiting for the reply.
    service->Queue({{"body", Advice("遅すぎた返事")}, {"delay", 3}});
    TypeManuscript("大事な原稿");
    screen.Click(kCheck);
    screen.Frame();
    ASSERT_TRUE(screen.HasItem("キャンセル"));
    screen.Click("キャンセル");
    EXPECT_EQ(g_feedbackBuffer, "校正をキャンセルしました。");
    EXPECT_EQ(g_textBuffer, "大事な原稿");
    screen.Frame();
    EXPECT_FALSE(screen.ItemDisabled(kCheck));
    EXPECT_FALSE(screen.HasItem("キャンセル"));
    // The abandoned request never overwrites what the screen shows now.
    screen.FramesUntil([] { return false; }, 300ms);
    // The condition given above cannot come true, so the driver draws frames for the full 300 ms,
    // and its false result is expected.
    EXPECT_EQ(g_feedbackBuffer, "校正をキャンセルしました。");
}

TEST_F(Screen, AdviceStreamsInAfterARetryNotice)
{
    std::string event = Advice("ストリーム");
    // The 503 uses up the first of three tries, hence (2/3) in the notice. The second try streams
    // the same event twice, and the two-second pause leaves time to see the first piece alone
    // while the check still runs.
    service->Queue(json::array({{{"status", 503}, {"body", "{}"}},
                                {{"chunks", {{{"data", event}, {"delay", 0.3}}, {{"data", event}, {"delay", 2}}}}}}));
    TypeManuscript("原稿");
    screen.Click(kCheck);
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.Texts().find("自動で再試行します (2/3)") != std::string::npos; }, 5s));
    ASSERT_TRUE(screen.FramesUntil([] { return g_feedbackBuffer == "ストリーム"; }, 5s)); // first words, before the end
    EXPECT_TRUE(CheckRunning());
    ASSERT_TRUE(screen.FramesUntil([] { return !CheckRunning(); }, 10s));
    EXPECT_EQ(g_feedbackBuffer, "ストリームストリーム");
}

// A quota per minute: the pane counts the service's wait down, and キャンセル ends it with nothing sent again.
TEST_F(Screen, AQuotaWaitCountsDownAndCanBeCancelled)
{
    // The quotaId names a limit per minute and retryDelay gives the wait, so the pane should start
    // at 30 seconds. Seeing 29 shortly after shows that the number is recomputed while frames are
    // drawn.
    json quota = {{"status", 429},
                  {"body", R"({"error":{"code":429,"status":"RESOURCE_EXHAUSTED","details":[)"
                           R"({"@type":"type.googleapis.com/google.rpc.QuotaFailure","violations":[{"quotaId":"GenerateRequestsPerMinutePerProjectPerModel-FreeTier"}]},)"
                           R"({"@type":"type.googleapis.com/google.rpc.RetryInfo","retryDelay":"30s"}]}})"}};
    service->Queue(quota);
    TypeManuscript("原稿");
    screen.Click(kCheck);
    auto shows = [&](const char* text) { return screen.Texts().find(text) != std::string::npos; };
    ASSERT_TRUE(screen.FramesUntil([&] { return shows("1分あたりの利用上限に達しました。30 秒後に自動で再試行します (2/3)。"); }, 5s))
        << screen.Texts();
    ASSERT_TRUE(screen.FramesUntil([&] { return shows("29 秒後に自動で再試行します"); }, 5s));
    screen.Click("キャンセル");
    EXPECT_EQ(g_feedbackBuffer, "校正をキャンセルしました。");
    screen.Frame();
    EXPECT_FALSE(shows("秒後に自動で再試行します"));
    // Only the refused first try reached the service; cancelling during the countdown sends no
    // second one.
    EXPECT_EQ(service->Requests().size(), 1u);
}

TEST_F(Screen, ModelSettingChangesThePathAndSurvivesInTheSettingsFile)
{
    OpenSettings();
    screen.Click("##model");
    screen.Press(ImGuiKey_A, ImGuiMod_Ctrl);
    screen.Type("gemini-9.9-test");
    screen.Click("保存して閉じる");
    EXPECT_EQ(CurrentScreen().prefs.model, "gemini-9.9-test");
    std::string ini = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(ini.find("[Brevita][Settings]\nModel=gemini-9.9-test\n"), std::string::npos) << ini;

    CurrentScreen().prefs.model = "other";
    ImGui::LoadIniSettingsFromMemory(ini.c_str());
    EXPECT_EQ(CurrentScreen().prefs.model, "gemini-9.9-test");

    // The model is unknown, and the listing that follows has nothing of its family.
    service->Queue(json::array({{{"status", 404}, {"body", R"({"error":{"code":404,"status":"NOT_FOUND"}})"}},
                                {{"body", R"({"models":[]})"}}}));
    WriteFile("api_key.txt", "AIzaScreenKey"); // the save above stored the dialog's empty key
    TypeManuscript("原稿");
    screen.Click(kCheck);
    ASSERT_TRUE(screen.FramesUntil([] { return !CheckRunning(); }, 10s));
    screen.Frame();
    json requests = service->Requests();
    EXPECT_EQ(requests[requests.size() - 2]["path"], "/v1beta/models/gemini-9.9-test:streamGenerateContent?alt=sse");
    EXPECT_NE(screen.Texts().find("モデル名を「設定」で変更してください"), std::string::npos);
    EXPECT_EQ(screen.Texts().find("に切り替えて再実行"), std::string::npos); // nothing to offer
    CurrentScreen().prefs.model = kDefaultModel;
    ResetModelBuffer();
}

TEST_F(Screen, RetiredModelOffersTheNewestOfItsFamilyAndChecksAgain)
{
    CurrentScreen().prefs.model = "gemini-2.5-flash";
    auto model = [](const char* id) { return json{{"name", std::string("models/") + id}, {"supportedGenerationMethods", {"generateContent"}}}; };
    json page = {{"models", {model("gemini-2.5-flash"), model("gemini-2.5-pro"), model("gemini-flash-latest"),
                             model("gemini-3-flash-preview"), model("gemini-3.5-flash-preview-tts"), model("gemini-2.5-flash-lite")}}};
    service->Queue(json::array({{{"status", 404}, {"body", R"({"error":{"code":404,"status":"NOT_FOUND"}})"}},
                                {{"body", page.dump()}}, {{"body", Advice("新しいモデルの助言")}}}));
    TypeManuscript("原稿");
    screen.Click(kCheck);
    ASSERT_TRUE(AdviceArrives());
    screen.Frame();
    EXPECT_NE(screen.Texts().find("モデル「gemini-2.5-flash」が見つかりません"), std::string::npos) << screen.Texts();
    screen.Click("gemini-3-flash-preview に切り替えて再実行");
    ASSERT_TRUE(AdviceArrives());
    EXPECT_EQ(g_feedbackBuffer, "新しいモデルの助言");
    EXPECT_EQ(CurrentScreen().prefs.model, "gemini-3-flash-preview");
    json requests = service->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1]["path"], "/v1beta/models?pageSize=1000");
    EXPECT_EQ(requests[2]["path"], "/v1beta/models/gemini-3-flash-preview:streamGenerateContent?alt=sse");
    EXPECT_NE(std::string(ImGui::SaveIniSettingsToMemory()).find("Model=gemini-3-flash-preview\n"), std::string::npos);
    CurrentScreen().prefs.model = kDefaultModel;
    ResetModelBuffer();
}

// An error reads as one plain line with what to do; the raw reply waits under a folded 「詳細」.
TEST_F(Screen, AnErrorIsExplainedAboveItsFoldedDetails)
{
    std::string body = R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT",)"
                       R"("details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo","reason":"API_KEY_INVALID"}]}})";
    service->Queue({{"status", 400}, {"body", body}});
    TypeManuscript("原稿");
    screen.Click(kCheck);
    ASSERT_TRUE(AdviceArrives());
    screen.Frame();
    EXPECT_EQ(g_feedbackBuffer, "エラー: 予期しないレスポンス形式です。\n" + body); // the result text itself is kept
    EXPECT_NE(screen.Texts().find("APIキーが正しくありません"), std::string::npos) << screen.Texts();
    EXPECT_NE(screen.Texts().find("「設定」でAPIキーを確かめて"), std::string::npos);
    // While the details are folded the feedback box is not drawn at all, though g_feedbackBuffer
    // already holds the full text.
    EXPECT_FALSE(screen.HasItem("##feedback")) << screen.Texts(); // folded
    screen.Click("詳細");
    screen.Frame();
    EXPECT_TRUE(screen.HasItem("##feedback"));

    // The next check's advice shows as before, with no line above it.
    service->Queue({{"body", Advice("良い文章です。")}});
    // The manuscript is still in the editor, so nothing is typed again. The search below for APIキー
    // shows that the old explanation is gone.
    screen.Click(kCheck);
    ASSERT_TRUE(AdviceArrives());
    screen.Frame();
    EXPECT_TRUE(screen.HasItem("##feedback"));
    EXPECT_EQ(screen.Texts().find("APIキー"), std::string::npos);
}

TEST_F(Screen, ThinkingIsChosenInTheSettingsAndSent)
{
    OpenSettings();
    screen.Click("高");
    screen.Click("保存して閉じる");
    EXPECT_EQ(CurrentScreen().prefs.thinking, Thinking::High);
    std::string ini = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(ini.find("Thinking=high\n"), std::string::npos) << ini;
    CurrentScreen().prefs.thinking = Thinking::Low;
    ImGui::LoadIniSettingsFromMemory(ini.c_str());
    EXPECT_EQ(CurrentScreen().prefs.thinking, Thinking::High);

    WriteFile("api_key.txt", "AIzaScreenKey");
    // While it thinks, the advice pane says so with the heading of its latest thought summary, until its words.
    json thought = {{"candidates", {{{"content", {{"parts", {{{"text", "**構成を確かめています**\n\n…"}, {"thought", true}}}}}}}}}};
    service->Queue({{"headers", {{"Content-Type", "text/event-stream"}}},
                    {"chunks", {{{"data", "data: " + thought.dump() + "\r\n\r\n"}},
                                {{"data", Advice("助言")}, {"delay", 1.5}}}}});
    TypeManuscript("原稿");
    screen.Click(kCheck);
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.Texts().find("構成を確かめています") != std::string::npos; }, 10s));
    EXPECT_NE(screen.Texts().find("考えています… "), std::string::npos);
    ASSERT_TRUE(AdviceArrives());
    screen.Frame();
    EXPECT_EQ(screen.Texts().find("考えています…"), std::string::npos);
    json body = json::parse(service->Requests().back()["body"].get<std::string>());
    EXPECT_EQ(body["generationConfig"]["thinkingConfig"], (json{{"thinkingLevel", "HIGH"}, {"includeThoughts", true}}));
    CurrentScreen().prefs.thinking = Thinking::Low;
}

TEST_F(Screen, SettingsListTheKeysModelsAndTestTheTypedKey)
{
    json page = {{"models", {{{"name", "models/gemini-3-pro"}, {"displayName", "Gemini 3 Pro"},
                              {"supportedGenerationMethods", {"generateContent"}}}}}};
    service->Queue(json::array({{{"body", page.dump()}},
                                {{"status", 400}, {"body", R"({"error":{"code":400,"message":"API key not valid."}})"}}}));
    screen.Click(kSettings);
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.Texts().find("モデル一覧を読み込み中") == std::string::npos; }, 10s));
    ImRect field = screen.ItemRect("##model"); // the list's arrow sits right after the field
    screen.ClickAt(ImVec2(field.Max.x + 8.0f, field.GetCenter().y));
    screen.Frame();
    screen.Click("gemini-3-pro  (Gemini 3 Pro)");
    EXPECT_STREQ(CurrentScreen().settings.modelBuffer, "gemini-3-pro");

    screen.Click("##apikey");
    screen.Press(ImGuiKey_A, ImGuiMod_Ctrl);
    screen.Type("AIzaTypedNotSaved");
    screen.Click("接続テスト");
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.Texts().find("API key not valid.") != std::string::npos; }, 10s));
    json requests = service->Requests();
    EXPECT_EQ(requests[1]["headers"]["x-goog-api-key"], "AIzaTypedNotSaved");
    EXPECT_EQ(screen.Texts().find("AIzaTypedNotSaved"), std::string::npos);
    EXPECT_EQ(ReadFile("api_key.txt"), "AIzaScreenKey"); // testing saves nothing
    screen.Click("キャンセル");
}

// The suggestions check: the model's JSON text, streamed over two events with a pause between them.
static json SuggestionStreamReply(const json& list, size_t firstPart)
{
    // The list is JSON carried as a string inside the JSON of each event. firstPart is a byte
    // offset and must not fall inside a character, because serializing half of one throws. Only
    // the second event has a finishReason.
    std::string text = list.dump();
    auto event = [](const std::string& piece, const char* finish) {
        json candidate = {{"content", {{"parts", {{{"text", piece}}}}}}};
        if (finish)
            candidate["finishReason"] = finish;
        return "data: " + json{{"candidates", {candidate}}}.dump() + "\r\n\r\n";
    };
    return {{"headers", {{"Content-Type", "text/event-stream"}}},
            {"chunks", {{{"data", event(text.substr(0, firstPart), nullptr)}},
                        {{"data", event(text.substr(firstPart), "STOP")}, {"delay", 1.0}}}}};
}

TEST_F(Screen, SuggestionsStreamInMarkTheTextAndApplyAsUndoableEdits)
{
    // The \r\n and the four-byte 𠮷 stand before the second match on purpose: an offset counted in
    // characters, or with line ends changed, would miss it.
    const std::string manuscript = "以外と簡単です。\r\n𠮷野家で食べれる。";
    // The third suggestion quotes text that is not in the manuscript, so it is listed with a note
    // but gets no mark and no edit.
    json list = {{"summary", "## 総評\n読みやすい文章です。"},
                 {"suggestions", {{{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"}, {"reason", "誤変換"}},
                                  {{"category", "文法"}, {"original", "食べれる"}, {"replacement", "食べられる"}, {"reason", "ら抜き"}},
                                  {{"category", "その他"}, {"original", "どこにもない"}, {"replacement", "x"}, {"reason", "r"}}}}};
    // The library writes object keys in sorted order, so suggestions comes before summary, and the
    // first match lies between the first two suggestions. Adding 2 cuts after the comma, among
    // plain ASCII.
    size_t afterFirst = list.dump().find("},{") + 2; // the first suggestion complete, the second not begun
    service->Queue(SuggestionStreamReply(list, afterFirst));
    screen.Click("指摘リスト");
    // Assigned instead of typed, so that the \r\n is in the text exactly as written.
    g_textBuffer = manuscript;
    screen.Frame();
    screen.Click(kCheck);
    // This spelling occurs only in the first suggestion's replacement; the manuscript has 以外と.
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.Texts().find("意外と") != std::string::npos; }, 10s));
    EXPECT_TRUE(CheckRunning()); // the first suggestion shows while the rest is still coming
    ASSERT_TRUE(AdviceArrives());
    screen.Frame();
    EXPECT_NE(screen.Texts().find("本文中に見つかりません"), std::string::npos);
    json request = json::parse(service->Requests()[0]["body"].get<std::string>());
    EXPECT_EQ(request["generationConfig"]["responseMimeType"], "application/json");

    // Marks are byte ranges in g_textBuffer. 以外と covers 0 to 9; before 食べれる come 24 bytes of text,
    // 2 of line end, 4 for 𠮷 and 9 for 野家で, so it covers 39 to 51.
    const std::vector<TextMark>& marks = SuggestionMarks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(g_textBuffer.substr(marks[0].begin, marks[0].end - marks[0].begin), "以外と");
    EXPECT_EQ(g_textBuffer.substr(marks[1].begin, marks[1].end - marks[1].begin), "食べれる");

    // The part from ## on is not displayed; it tells the buttons of the items apart by their
    // index.
    screen.Click("適用##0");
    EXPECT_EQ(g_textBuffer, "意外と簡単です。\r\n𠮷野家で食べれる。");
    screen.Frame();
    EXPECT_EQ(SuggestionMarks().size(), 1u); // the applied one is no longer marked
    // The edit came from the list, so the editor needs the focus before Ctrl+Z reaches its undo.
    screen.Click("##source");
    screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl);
    EXPECT_EQ(g_textBuffer, manuscript); // byte for byte
    screen.Frame();
    EXPECT_EQ(SuggestionMarks().size(), 2u); // the undo opened the item again
    EXPECT_TRUE(screen.HasItem("適用##0"));
    screen.Click("適用##0");
    screen.Click("元に戻す##0"); // and the item's own way back
    EXPECT_EQ(g_textBuffer, manuscript);
    screen.Frame();
    screen.Click("##source");
    screen.Press(ImGuiKey_Home, ImGuiMod_Ctrl);
    screen.Type("前に"); // the marks keep to their text
    ASSERT_EQ(SuggestionMarks().size(), 2u);
    // The six bytes typed at the start move the marks to 6 to 15 and 45 to 57; ranges left where
    // they were would cut into other text.
    EXPECT_EQ(g_textBuffer.substr(marks[0].begin, marks[0].end - marks[0].begin), "以外と");
    EXPECT_EQ(g_textBuffer.substr(marks[1].begin, marks[1].end - marks[1].begin), "食べれる");
    screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl);
    EXPECT_EQ(g_textBuffer, manuscript);
    screen.Click("すべて適用");
    // The second replacement is three bytes longer than its original, and the suggestion without a
    // match changes nothing.
    EXPECT_EQ(g_textBuffer, "意外と簡単です。\r\n𠮷野家で食べられる。");
    screen.Click("##source");
    screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl);
    EXPECT_EQ(g_textBuffer, manuscript); // all of them were one step

    EXPECT_NE(std::string(ImGui::SaveIniSettingsToMemory()).find("Mode=suggestions\n"), std::string::npos);
    // Goes back to the advice mode, which the other tests expect to find, and shows that this
    // choice is saved as well.
    screen.Click("アドバイス文");
    EXPECT_NE(std::string(ImGui::SaveIniSettingsToMemory()).find("Mode=advice\n"), std::string::npos);
}

// A long manuscript goes in parts: the status line counts them, every suggestion is marked on its own text in the
// whole manuscript, and a part that failed can be run again alone.
TEST_F(Screen, ALongManuscriptGoesInPartsAndAFailedPartRunsAgain)
{
    std::string manuscript;
    for (int i = 0; i < 400; ++i) { // about 45,000 characters: three parts
        manuscript += "段落" + std::to_string(i) + "の文です。";
        for (int j = 0; j < 100; ++j)
            manuscript += "あ";
        manuscript += "\n\n";
    }
    json refused = {{"status", 400}, {"body", R"({"error":{"code":400,"message":"bad","status":"INVALID_ARGUMENT"}})"}};
    service->Queue(json::array({{{"suggest", 1}, {"delay", 0.5}}, {{"delay", 0.5}, {"status", 400}, {"body", refused["body"]}},
                                {{"suggest", 1}, {"delay", 0.5}}}));
    screen.Click("指摘リスト");
    g_textBuffer = manuscript;
    screen.Frame();
    screen.Click(kCheck);
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.Texts().find(" / 3 部分") != std::string::npos; }, 10s));
    ASSERT_TRUE(AdviceArrives());
    screen.Frame();
    EXPECT_EQ(service->Requests().size(), 3u);
    ASSERT_EQ(LastCheckFailedParts().size(), 1u);
    EXPECT_NE(screen.Texts().find("を校正できませんでした"), std::string::npos);
    // What the two parts that answered used, beside the check button, and counted into today's total.
    long long before = TodaysCheckCost().usage.input;
    EXPECT_NE(screen.Texts().find("入力 "), std::string::npos);
    EXPECT_NE(screen.Texts().find("トークン (stand-in-001)"), std::string::npos);
    EXPECT_GT(before, 20000);
    auto marked = [] {
        std::vector<std::string> texts;
        for (const TextMark& mark : SuggestionMarks())
            texts.push_back(g_textBuffer.substr(mark.begin, mark.end - mark.begin));
        return texts;
    };
    ASSERT_EQ(marked().size(), 2u);
    for (const std::string& text : marked())
        EXPECT_EQ(text.rfind("段落", 0), 0u) << text;

    service->Queue({{"suggest", 1}});
    screen.Click("この部分を再実行##" + std::to_string(LastCheckFailedParts()[0]));
    EXPECT_TRUE(CheckRunning());
    ASSERT_TRUE(AdviceArrives());
    screen.Frame();
    EXPECT_TRUE(LastCheckFailedParts().empty());
    std::vector<std::string> texts = marked();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "段落0の文です。"); // in text order, the first part's first sentence first
    EXPECT_EQ(screen.Texts().find("を校正できませんでした"), std::string::npos);
    screen.Click("アドバイス文"); // the mode is kept: the next tests begin where the others do
}

// What today's checks used is shown in the settings and kept in imgui.ini with the prices that differ from the
// published ones; a price edited in the dialog counts only once saved.
TEST_F(Screen, TodaysUsageAndThePriceTableAreInTheSettingsAndKept)
{
    WriteFile("api_key.txt", "AIzaScreenKey");
    CurrentScreen().jobs.today = {};
    service->Queue({{"suggest", 1}});
    TypeManuscript("短い原稿です。");
    screen.Click(kCheck);
    ASSERT_TRUE(AdviceArrives());
    screen.Frame();
    ASSERT_TRUE(TodaysCheckCost().usage.known);
    OpenSettings();
    screen.Click("使用量と料金");
    screen.Frame();
    EXPECT_NE(screen.Texts().find("本日: 入力 "), std::string::npos) << screen.Texts();
    ASSERT_FALSE(CurrentScreen().settings.costsDraft.prices.empty());
    const std::string family = CurrentScreen().settings.costsDraft.prices[0].family;
    const double published = CheckCostSettings().prices[0].input;
    CurrentScreen().settings.costsDraft.prices[0].input = published + 1.0; // as the field would take it
    screen.Click("キャンセル");
    EXPECT_EQ(CheckCostSettings().prices[0].input, published);
    OpenSettings();
    screen.Click("使用量と料金");
    screen.Frame();
    CurrentScreen().settings.costsDraft.prices[0].input = published + 1.0;
    screen.Click("保存して閉じる");
    EXPECT_EQ(CheckCostSettings().prices[0].input, published + 1.0);
    std::string ini = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(ini.find("Price=" + family + " "), std::string::npos) << ini;
    EXPECT_NE(ini.find("CostToday=" + TodayLocal() + " "), std::string::npos) << ini;
    EXPECT_EQ(ini.find("Price=", ini.find("Price=" + family + " ") + 1), std::string::npos) << "only what differs";
    CheckCostSettings() = DefaultCostSettings();
    CurrentScreen().jobs.today = {};
    ImGui::LoadIniSettingsFromMemory(ini.c_str());
    EXPECT_EQ(CheckCostSettings().prices[0].input, published + 1.0);
    EXPECT_TRUE(TodaysCheckCost().usage.known);
    CheckCostSettings() = DefaultCostSettings();
}

// A first start, with no key stored: one line under the header says where the key goes and where to get one, and the
// settings dialog says the same beside its field; a saved key ends the line.
TEST_F(Screen, AFirstStartSaysWhereTheKeyGoesAndWhereToGetOne)
{
    ScopedEnv home{"BREVITA_HOME", dir.path.c_str()}; // the key saved below stays in this test's folder
    std::filesystem::remove("api_key.txt");
    SetApiKeyBuffer("");
    screen.Frame();
    const char* source = "Google AI Studio（https://aistudio.google.com/apikey）";
    EXPECT_NE(screen.Texts().find("右上の「⚙ 設定」に Gemini の APIキーを入力してください"), std::string::npos);
    EXPECT_NE(screen.Texts().find(source), std::string::npos);
    OpenSettings();
    EXPECT_NE(screen.Texts().find(source), std::string::npos); // beside the key field
    SetApiKeyBuffer("AIzaScreenKey");                           // as typed
    screen.Click("保存して閉じる");
    screen.Frame();
    EXPECT_EQ(screen.Texts().find(source), std::string::npos);
}

// A table streaming in never shows as a line of pipes: its rows wait for the delimiter row, then show as a grid.
TEST_F(Screen, ATableStreamingInWaitsForItsDelimiterRow)
{
    service->Queue({{"headers", {{"Content-Type", "text/event-stream"}}},
                    {"chunks", {{{"data", Advice("前置きです。\n\n| 原文 | 提案 |\n")}},
                                {{"data", Advice("|---|---|\n| 名前わ | 名前は |\n")}, {"delay", 1.0}}}}});
    TypeManuscript("原稿");
    screen.Click(kCheck);
    const AdvicePane& pane = CurrentScreen().advice;
    ASSERT_TRUE(screen.FramesUntil([&] { return pane.display.text.find("前置き") != std::string::npos; }, 10s));
    for (int i = 0; i < 5 && CheckRunning(); ++i) {
        EXPECT_EQ(pane.display.text.find('|'), std::string::npos) << pane.display.text;
        screen.Frame();
    }
    ASSERT_TRUE(AdviceArrives());
    screen.Frame();
    EXPECT_EQ(pane.display.grids.size(), 1u);
    EXPECT_EQ(pane.display.text.find('|'), std::string::npos) << pane.display.text;
}
