// 変更の確認 on the real screen: the changes of すべて適用 listed against the opened file or the text before the
// check, one reverted alone and all at once (each one undo step), F8 walking through them.
#include "screen/actions/change_review.h"
#include "screen/actions/manuscript_files.h"
#include "screen/actions/suggestion_findings.h"
#include "screen/state/change_job.h"
#include "screen/state/check_worker.h"
#include "support/screen_driver.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using nlohmann::json;

class ChangeReview : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service = new TestService; }
    static void TearDownTestSuite() { delete service; }
    void SetUp() override
    {
        service->Reset();
        CancelCheck();
        WriteFile("api_key.txt", "AIzaScreenKey");
        ResetSuggestionList();
        screen.Click("指摘リスト");
    }
    void TearDown() override
    {
        CancelCheck();
        ShowChanges(false);
        CurrentScreen().prefs.mode = CheckMode::Advice; // as the other screen tests expect to find it
    }
    void Keys(ImGuiKey key, ImGuiKey modifier = ImGuiMod_Ctrl)
    {
        screen.Click("##source");
        screen.Press(key, modifier);
    }
    void Check(const json& suggestions)
    {
        json list = {{"summary", "総評"}, {"suggestions", suggestions}};
        json candidate = {{"content", {{"parts", {{{"text", list.dump()}}}}}}, {"finishReason", "STOP"}};
        service->Queue({{"headers", {{"Content-Type", "text/event-stream"}}},
                        {"body", "data: " + json{{"candidates", {candidate}}}.dump() + "\r\n\r\n"}});
        screen.Click("校正を実行する (Check)");
        ASSERT_TRUE(screen.FramesUntil([] { return !CheckRunning(); }, 10s));
        screen.Frame();
    }
    // The view's diff of the text as it is now, and its list drawn.
    void UntilListed(size_t count)
    {
        ASSERT_TRUE(screen.FramesUntil([&] { return ChangesCurrent() && LastChanges()->changes.size() == count; },
                                       5s));
        screen.Frame();
    }
    std::pair<size_t, size_t> Selection()
    {
        const Document& doc = ManuscriptView().doc;
        return {SelectionBegin(doc), SelectionEnd(doc)};
    }

    static TestService* service;
    ScopedWorkDir dir;
    ScopedEnv home{"BREVITA_HOME", dir.path.c_str()};
    ScopedEnv host{"BREVITA_API_HOST", service->HostAndPort().c_str()};
    ScopedEnv ca{"BREVITA_CA_BUNDLE", service->ca.c_str()};
    ScreenDriver screen;
};
TestService* ChangeReview::service = nullptr;

TEST_F(ChangeReview, RevertOneAllAndUndoAfterApplyAll)
{
    const std::string opened = "遠くまで行きました。\n\n次の段落は以外と短い。\n𠮷野家で食べれる。\nここは変えない行です。";
    WriteFile("article.txt", opened);
    OpenDroppedFile("article.txt");
    ASSERT_EQ(g_textBuffer, opened);
    screen.Frame();
    Keys(ImGuiKey_End);
    screen.Type("追記"); // before the check: one change more against the file than against the check's text
    const std::string checked = opened + "追記";
    ASSERT_EQ(g_textBuffer, checked);
    Check({{{"category", "文法"}, {"original", "食べれる"}, {"replacement", "食べられる"}, {"reason", "ら抜き"}},
           {{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"}, {"reason", "誤変換"}},
           {{"category", "冗長"}, {"original", "遠くまで"}, {"replacement", "遠くへ"}, {"reason", "r"}}});
    screen.Click("すべて適用");
    const std::string fixed = "遠くへ行きました。\n\n次の段落は意外と短い。\n𠮷野家で食べられる。\nここは変えない行です。追記";
    ASSERT_EQ(g_textBuffer, fixed);

    UntilListed(3); // after a check: against its text, counted before the view is shown, in its switch
    screen.Click("変更の確認 (3)###changes");
    screen.Click("開いたとき");
    UntilListed(4);
    for (const char* listed : {"1 行目  「まで」 → 「へ」", "3 行目  「以」 → 「意」", "4 行目  （追加） 「ら」",
                               "5 行目  （追加） 「追記」"})
        EXPECT_NE(screen.Texts().find(listed), std::string::npos) << listed;
    // The diff in the view: the deleted stretch before what stands in its place, each marked.
    const TextViewState& view = CurrentScreen().changes.view;
    EXPECT_EQ(view.doc.text.rfind("遠くまでへ行きました。", 0), 0u);
    EXPECT_TRUE(LastChanges()->marks[0].strike && LastChanges()->marks[0].begin == 6 && LastChanges()->marks[0].end == 12);
    EXPECT_TRUE(!LastChanges()->marks[1].strike && LastChanges()->marks[1].begin == 12);

    screen.Click("チェックの前");
    UntilListed(3);
    screen.Click("元に戻す##change1");
    EXPECT_EQ(g_textBuffer, "遠くへ行きました。\n\n次の段落は以外と短い。\n𠮷野家で食べられる。\nここは変えない行です。追記");
    Keys(ImGuiKey_Z); // the revert is one step of the manuscript's own undo
    EXPECT_EQ(g_textBuffer, fixed);
    UntilListed(3);
    screen.Click("すべて元に戻す");
    EXPECT_EQ(g_textBuffer, checked);
    UntilListed(0);
    EXPECT_NE(screen.Texts().find("変更はありません"), std::string::npos);
    Keys(ImGuiKey_Z);
    EXPECT_EQ(g_textBuffer, fixed);

    // F8 and Shift+F8 select each change in the manuscript in turn, round again after the last.
    UntilListed(3);
    Keys(ImGuiKey_Home);
    const std::vector<DiffChange> changes = LastChanges()->changes;
    for (int expected : {0, 1, 2, 0}) {
        screen.Press(ImGuiKey_F8);
        EXPECT_EQ(Selection(), std::make_pair(changes[expected].textBegin, changes[expected].textEnd)) << expected;
    }
    screen.Press(ImGuiKey_F8, ImGuiMod_Shift);
    EXPECT_EQ(Selection(), std::make_pair(changes[2].textBegin, changes[2].textEnd));
    EXPECT_EQ(g_textBuffer, fixed); // walking changes nothing
}

// 保存したとき follows each save; opening another file compares with it, never with the last manuscript's check.
TEST_F(ChangeReview, SavedAndOpenedBases)
{
    WriteFile("a.txt", "一行目。\n二行目。");
    OpenDroppedFile("a.txt");
    ASSERT_EQ(g_textBuffer, "一行目。\n二行目。");
    NoteCheckStarted(g_textBuffer);
    Keys(ImGuiKey_End);
    screen.Type("追加");
    UntilListed(1);
    screen.Click(std::string("変更の確認 (1)###changes"));
    screen.Click("保存したとき");
    UntilListed(1);
    SaveManuscriptFile();
    ASSERT_EQ(ReadFile("a.txt"), "一行目。\n二行目。追加");
    UntilListed(0);
    screen.Click("開いたとき");
    UntilListed(1);

    screen.Click("チェックの前");
    WriteFile("b.txt", "別の原稿です。");
    OpenDroppedFile("b.txt");
    ASSERT_EQ(g_textBuffer, "別の原稿です。");
    UntilListed(0);
    EXPECT_EQ(CurrentScreen().changes.base, ChangeBase::Opened);
    EXPECT_TRUE(screen.ItemDisabled("チェックの前"));
}

// A diff made for an older text is never shown as the current one, and reverting waits for the new one.
TEST_F(ChangeReview, AnOlderTextsDiffIsDropped)
{
    g_textBuffer = "一行目です。";
    NoteManuscriptOpened(g_textBuffer);
    UntilListed(0);
    screen.Click("変更の確認 (0)###changes");
    Keys(ImGuiKey_End);
    screen.Type("あ");
    EXPECT_FALSE(ChangesCurrent());
    EXPECT_FALSE(RevertChange(0));
    UntilListed(1);
    EXPECT_TRUE(RevertChange(0));
    EXPECT_EQ(g_textBuffer, "一行目です。");
}
