// A suggestions check outlives the window: the list is kept with the draft and comes back, located, on the next
// start, on the real screen against a real service on 127.0.0.1.
#include "client/draft_store.h"
#include "screen/actions/manuscript_files.h"
#include "screen/actions/suggestion_findings.h"
#include "screen/leaves/texts.h"
#include "screen/state/check_worker.h"
#include "screen/state/screen_state.h"
#include "support/screen_driver.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace std::chrono_literals;
using nlohmann::json;

class SuggestionRestore : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service = new TestService; }
    static void TearDownTestSuite() { delete service; }
    void SetUp() override
    {
        service->Reset();
        WriteFile("api_key.txt", "AIzaScreenKey"); // the drafts go to this folder
        g_textBuffer.clear();
        g_feedbackBuffer.clear();
    }

    // The draft file's header as the writer last wrote it; empty while there is none.
    static std::string DraftHeader()
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("drafts", ec))
            if (entry.path().extension() == ".txt" && entry.path().filename().string().rfind("draft-", 0) == 0) {
                std::string bytes = ReadFile(entry.path().string());
                return bytes.substr(0, bytes.find('\n'));
            }
        return "";
    }

    static TestService* service;
    ScopedWorkDir dir;
    ScopedEnv home{"BREVITA_HOME", dir.path.c_str()};
    ScopedEnv host{"BREVITA_API_HOST", service->HostAndPort().c_str()};
    ScopedEnv ca{"BREVITA_CA_BUNDLE", service->ca.c_str()};
};
TestService* SuggestionRestore::service = nullptr;

// Ends the window's files (the draft writer's thread with them) however its test ends.
struct FilesFinished {
    ~FilesFinished() { FinishFiles(); }
};

// Applied, set aside and open suggestions, an edit after them: after a restart the list, its states and marks, its
// summary and its advice text are as they were, applying a restored one works, and later edits are followed.
TEST_F(SuggestionRestore, TheListComesBackLocatedAfterARestart)
{
    const std::string typed = "冒頭の文。次の段落は以外と短い。ここから富士山が見れる。𠮷野家に行く。";
    {
        auto screen = std::make_unique<ScreenDriver>();
        StartFiles(nullptr);
        FilesFinished finished;
        g_textBuffer = typed;
        screen->Frame();
        screen->Click("指摘リスト");
        CurrentScreen().prefs.listSplit = 0.95f; // room for the three items, each with its sentence
        json list = {{"summary", "## 総評\n**読みやすい**文章です。"},
                     {"suggestions",
                      {{{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"}, {"reason", "誤変換"}},
                       {{"category", "文法"}, {"original", "見れる"}, {"replacement", "見られる"}, {"reason", "ら抜き"}},
                       {{"category", "表記ゆれ"}, {"original", "𠮷野家"}, {"replacement", "吉野家"}, {"reason", "字体"}}}}};
        json candidate = {{"content", {{"parts", {{{"text", list.dump()}}}}}}, {"finishReason", "STOP"}};
        service->Queue({{"headers", {{"Content-Type", "text/event-stream"}}},
                        {"body", "data: " + json{{"candidates", {candidate}}}.dump() + "\r\n\r\n"}});
        screen->Click("校正を実行する (Check)");
        ASSERT_TRUE(screen->FramesUntil([] { return !CheckRunning() && SuggestionCount() == 3; }, 10s));
        screen->Frame();
        screen->Click("適用##0");
        screen->Frame();
        screen->Click("無視##1");
        screen->Frame();
        // An edit with the advice text shown (the list out of sight): everything after it moves, in the draft too.
        screen->Click("アドバイス文");
        TextViewReplace(ManuscriptView(), g_textBuffer, {{0, 0, "追記。"}});
        screen->Frame();
        // What the background writer puts in the draft, as a kill would find it.
        auto drafted = [](const char* shown) {
            std::string header = DraftHeader();
            return header.find("\"state\":\"ignored\"") != std::string::npos &&
                   header.find("\"begin\":39") != std::string::npos && header.find(shown) != std::string::npos;
        };
        ASSERT_TRUE(screen->FramesUntil([&] { return drafted("\"shown\":false"); }, 10s)) << DraftHeader();
        screen->Click("指摘リスト");
        ASSERT_TRUE(screen->FramesUntil([&] { return drafted("\"shown\":true"); }, 10s)) << DraftHeader();
    }
    const std::string edited = "追記。冒頭の文。次の段落は意外と短い。ここから富士山が見れる。𠮷野家に行く。";
    EXPECT_EQ(g_textBuffer, edited);
    g_textBuffer.clear();
    g_feedbackBuffer.clear();

    ScreenDriver screen; // a new start
    StartFiles(nullptr);
    FilesFinished finished;
    ASSERT_TRUE(screen.FramesUntil(
        [] { return SuggestionCount() == 3 && SuggestionState(1) == FindingState::Ignored; }, 5s))
        << SuggestionCount() << " " << g_textBuffer;
    EXPECT_EQ(g_textBuffer, edited);
    ASSERT_EQ(SuggestionCount(), 3u);
    EXPECT_EQ(SuggestionState(0), FindingState::Applied);
    EXPECT_EQ(SuggestionState(2), FindingState::Open);
    EXPECT_EQ(screen.State().prefs.mode, CheckMode::Suggestions); // the list was on screen
    EXPECT_TRUE(screen.HasItem("元に戻す##0"));
    EXPECT_TRUE(screen.HasItem("元に戻す##1"));
    EXPECT_TRUE(screen.HasItem("##summary"));
    EXPECT_EQ(screen.State().suggestions.stream.summary, "## 総評\n**読みやすい**文章です。");
    const std::vector<TextMark>& marks = SuggestionMarks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(edited.substr(marks[0].begin, marks[0].end - marks[0].begin), "𠮷野家");
    for (const char* part : {"総評", "## 指摘（3 件）", "「以外と」 → 「意外と」", "ら抜き"})
        EXPECT_NE(g_feedbackBuffer.find(part), std::string::npos) << part << " in:\n" << g_feedbackBuffer;

    // Edits since are followed; a restored suggestion applies and an applied one goes back.
    TextViewReplace(ManuscriptView(), g_textBuffer, {{0, 0, "前置き。"}});
    screen.Frame();
    screen.Press(ImGuiKey_F8); // to the one left open, its item in view
    EXPECT_EQ(screen.State().suggestions.highlight, 2);
    screen.Frame();
    ASSERT_TRUE(screen.HasItem("適用##2"));
    EXPECT_FALSE(screen.ItemDisabled("適用##2"));
    screen.Click("適用##2");
    screen.Frame();
    EXPECT_EQ(g_textBuffer, "前置き。追記。冒頭の文。次の段落は意外と短い。ここから富士山が見れる。吉野家に行く。");
    screen.Click("元に戻す##0");
    screen.Frame();
    EXPECT_EQ(g_textBuffer, "前置き。追記。冒頭の文。次の段落は以外と短い。ここから富士山が見れる。吉野家に行く。");
}

static std::string g_pick;
static bool PickingDialog(bool, const std::string&, const std::string&, std::string& picked, FileKind)
{
    picked = g_pick;
    return true;
}

// 「指摘を書き出す」 writes the restored list as a table, Markdown or CSV by the name's extension; a failure names the
// file.
TEST_F(SuggestionRestore, TheListIsExportedAsMarkdownOrCsv)
{
    const std::string text = "以外と短い。見れる。";
    Draft draft;
    draft.text = text;
    draft.modified = true;
    auto check = std::make_shared<KeptCheck>();
    check->summary = "総評";
    check->items = {{"誤字脱字", "以外と", "意外と", "誤変換", true}, {"文法", "見れる", "見られる", "ら抜き, 口語", true}};
    draft.suggestions = {check, {{true, 0, 9, "以外と", "意外と", 'o'}, {true, 18, 27, "見れる", "見られる", 'o'}}, true};
    std::filesystem::create_directory("drafts");
    WriteFile("drafts/draft-1.txt", SerializeDraft(draft));
    ScreenDriver screen;
    StartFiles(nullptr);
    FilesFinished finished;
    SetFileDialog(PickingDialog);
    screen.Frame();
    screen.Click("適用##0");

    g_pick = "list.md";
    screen.Click("指摘を書き出す");
    std::string markdown = ReadFile("list.md");
    EXPECT_NE(markdown.find("| カテゴリ | 行 | 元の文 | 修正案 | 理由 | 状態 |"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("| 誤字脱字 | 1 | 以外と | 意外と | 誤変換 | 適用済み |"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("未対応"), std::string::npos) << markdown;
    g_pick = "list"; // no extension: CSV
    screen.Click("指摘を書き出す");
    std::string csv = ReadFile("list.csv");
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE(csv.find("文法,1,見れる,見られる,\"ら抜き, 口語\",未対応\r\n"), std::string::npos) << csv;
    screen.Frame();
    EXPECT_NE(screen.Texts().find("書き出しました: list.csv"), std::string::npos);
    g_pick = "no-such-folder/list.csv";
    screen.Click("指摘を書き出す");
    screen.Frame();
    EXPECT_NE(screen.Texts().find("list.csv: 保存できませんでした"), std::string::npos) << screen.Texts();
    SetFileDialog(nullptr);
}

// A list that cannot be read costs the list, never the text, and the start says so.
TEST_F(SuggestionRestore, ADamagedListLeavesTheTextAndSaysSo)
{
    std::filesystem::create_directory("drafts");
    WriteFile("drafts/draft-1.txt", "{\"version\":2,\"modified\":true,\"suggestions\":{\"items\":[7]}}\n下書きの本文");
    ScreenDriver screen;
    StartFiles(nullptr);
    FilesFinished finished;
    screen.Frame();
    EXPECT_EQ(g_textBuffer, "下書きの本文");
    EXPECT_EQ(SuggestionCount(), 0u);
    EXPECT_NE(screen.Texts().find(kSuggestionsDroppedNotice), std::string::npos) << screen.Texts();
}
