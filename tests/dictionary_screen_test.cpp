// A team's dictionary on the real screen: the prh.yml beside the opened manuscript, the settings' list of
// dictionaries kept in imgui.ini, a broken one shown while the other rules still run.
#include "screen/state/screen_state.h"
#include "screen/actions/manuscript_files.h"
#include "screen/actions/local_findings.h"
#include "screen/actions/suggestion_findings.h"
#include "support/screen_driver.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Dictionaries : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_textBuffer.clear();
        CurrentScreen().prefs.lint = DefaultLintSettings();
        CurrentScreen().prefs.dictionaries.clear();
        CurrentScreen().prefs.mode = CheckMode::Advice;
        ResetLocalChecks();
        fs::create_directories("docs");
        Write("docs/prh.yml", "version: 1\nrules:\n  - expected: デフォルト\n    pattern: ディフォルト\n"
                              "  - expected: サーバー\n    pattern: /サーバ(?!ー)/\n");
        ASSERT_TRUE(Settled());
        screen.Click("ローカルチェック (0)###localchecks"); // the advice text's section starts closed
        screen.Frame();
    }
    void TearDown() override
    {
        if (filesStarted)
            FinishFiles();
        CurrentScreen().prefs.dictionaries.clear();
    }

    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Absolute(const std::string& path) { return fs::absolute(path).lexically_normal().string(); }
    static std::vector<std::string> Flagged(const char* rule)
    {
        std::vector<std::string> texts;
        for (const Finding& f : LocalFindings())
            if (f.rule == rule)
                texts.push_back(g_textBuffer.substr(f.begin, f.end - f.begin));
        return texts;
    }
    static const Finding* FlaggedFinding(const std::string& flagged)
    {
        for (const Finding& f : LocalFindings())
            if (g_textBuffer.compare(f.begin, f.end - f.begin, flagged) == 0)
                return &f;
        return nullptr;
    }
    bool Settled()
    {
        return screen.FramesUntil([] { return !LocalCheckRunning(); }, 20s);
    }
    void OpenLocalCheckSettings()
    {
        screen.Click("⚙ 設定");
        // The dialog lists models as it opens (nothing answers here); the line saying so moves what is under it.
        ASSERT_TRUE(screen.FramesUntil([&] { return screen.Texts().find("モデル一覧を取得できませんでした") !=
                                                    std::string::npos; }, 10s));
        screen.Click("ローカルチェック");
        ScrollToDictionaries();
    }
    // The dictionaries are under the rules, in the same scrolling list.
    void ScrollToDictionaries()
    {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(screen.ItemRect("##rule.number.sentence-length").GetCenter().x,
                            screen.ItemRect("##rule.number.sentence-length").GetCenter().y);
        io.AddMouseWheelEvent(0.0f, -100.0f);
        screen.Frame();
        screen.Frame();
    }

    ScopedWorkDir dir;
    ScopedEnv home{"BREVITA_HOME", dir.path.c_str()};
    ScopedEnv host{"BREVITA_API_HOST", "127.0.0.1:1"}; // the settings dialog lists models: nothing answers there
    ScreenDriver screen;
    bool filesStarted = false;
};

TEST_F(Dictionaries, PrhYmlBesideTheOpenedManuscriptIsUsedAndNamedInTheSettings)
{
    Write("docs/article.txt", "ディフォルトのサーバ。\n");
    StartFiles("docs/article.txt");
    filesStarted = true;
    ASSERT_TRUE(screen.FramesUntil([] { return Flagged("dict").size() == 2; }, 20s));
    EXPECT_EQ(Flagged("dict"), (std::vector<std::string>{"ディフォルト", "サーバ"}));
    EXPECT_EQ(FlaggedFinding("サーバ")->replacement, "サーバー");

    // The paragraph being typed in is checked with the dictionary at once; the findings before the edit keep their
    // message and fix.
    screen.Click("##source");
    screen.Press(ImGuiKey_End, ImGuiMod_Ctrl);
    screen.Type("ディフォルト");
    screen.Frame();
    EXPECT_EQ(Flagged("dict").size(), 3u);
    ASSERT_NE(FlaggedFinding("サーバ"), nullptr);
    EXPECT_EQ(FlaggedFinding("サーバ")->replacement, "サーバー");
    EXPECT_NE(FlaggedFinding("サーバ")->message.find("prh.yml"), std::string::npos);

    OpenLocalCheckSettings();
    EXPECT_NE(screen.Texts().find(Absolute("docs/prh.yml")), std::string::npos) << screen.Texts();
    EXPECT_NE(screen.Texts().find("原稿と同じフォルダの prh.yml"), std::string::npos);
    EXPECT_TRUE(CurrentScreen().prefs.dictionaries.empty()); // used, not added
}

// The team decides its own words: where a built-in rule and the dictionary both offer a fix, only the dictionary's
// stays, in the whole check and in the paragraph being typed in alike.
TEST_F(Dictionaries, TheTeamDictionarysFixWinsOverABuiltInOne)
{
    Write("docs/prh.yml", "version: 1\nrules:\n  - expected: jQuery\n    pattern: ＪＱＵＥＲＹ\n");
    Write("docs/article.txt", "ＪＱＵＥＲＹを使う。\n");
    StartFiles("docs/article.txt");
    filesStarted = true;
    auto fixesOver = [](size_t at) {
        std::vector<std::string> fixes;
        for (const Finding& f : LocalFindings())
            if (f.begin <= at && at < f.end && f.hasFix)
                fixes.push_back(f.rule + " " + f.replacement);
        return fixes;
    };
    ASSERT_TRUE(screen.FramesUntil([] { return Flagged("dict").size() == 1; }, 20s));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(fixesOver(0), (std::vector<std::string>{"dict jQuery"}));

    screen.Click("##source");
    screen.Press(ImGuiKey_End, ImGuiMod_Ctrl);
    screen.Type("ＪＱＵＥＲＹ");
    screen.Frame();
    ASSERT_EQ(Flagged("dict").size(), 2u);
    EXPECT_EQ(fixesOver(g_textBuffer.rfind("ＪＱＵＥＲＹ")), (std::vector<std::string>{"dict jQuery"}));
}

TEST_F(Dictionaries, TheSettingsListSurvivesImguiIniAndABrokenOneIsShownWhileTheOtherRulesRun)
{
    Write("team.yml", "rules:\n  - expected: Web\n");
    Write("broken.yml", "rules:\n  - expected: JavaScript\n    specs:\n      - from: JAVASCRIPT\n        to: Java\n");
    g_textBuffer = "ｶﾅのwebとディフォルト。";
    screen.Frame();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Flagged("dict").empty()); // no manuscript file, so no prh.yml beside it

    OpenLocalCheckSettings();
    for (const char* path : {"team.yml", "docs/prh.yml", "broken.yml"}) {
        screen.Click("##dictpath"); // kept in view as the list grows
        screen.Type(path);
        screen.Click("追加##dict");
    }
    screen.Click("外す##dict1");
    EXPECT_TRUE(Flagged("dict").empty()); // a draft until saved
    screen.Click("保存して閉じる");
    ASSERT_TRUE(screen.FramesUntil([] { return !Flagged("dict").empty() && !LocalCheckRunning(); }, 20s));
    EXPECT_EQ(CurrentScreen().prefs.dictionaries, (std::vector<std::string>{Absolute("team.yml"), Absolute("broken.yml")}));
    EXPECT_EQ(Flagged("dict"), std::vector<std::string>{"web"});
    EXPECT_EQ(Flagged("hankaku-kana"), std::vector<std::string>{"ｶﾅ"});
    EXPECT_NE(screen.Texts().find("辞書を読めません: " + Absolute("broken.yml") + ":4: "), std::string::npos)
        << screen.Texts();

    std::string ini = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(ini.find("Dict=" + Absolute("team.yml") + "\nDict=" + Absolute("broken.yml") + "\n"), std::string::npos)
        << ini;
    CurrentScreen().prefs.dictionaries.clear();
    ImGui::LoadIniSettingsFromMemory(ini.c_str());
    EXPECT_EQ(CurrentScreen().prefs.dictionaries, (std::vector<std::string>{Absolute("team.yml"), Absolute("broken.yml")}));

    // Switched off, the rule's findings leave the list.
    CurrentScreen().prefs.lint.on[FindLintRule("dict")] = false;
    RestartLocalChecks();
    EXPECT_TRUE(screen.FramesUntil([] { return Flagged("dict").empty(); }, 20s));
}

// The window reads a .md manuscript as Markdown whatever it holds, as the command line does: its code and link
// targets are not prose.
TEST_F(Dictionaries, AMarkdownFileIsCheckedAsMarkdown)
{
    std::string text = "関数を呼ぶと、[説明](docs/";
    for (int i = 0; i < 20; i++)
        text += "part" + std::to_string(i) + "/";
    text += "index.html)のとおりに開きます。\n";
    LintSettings plain = DefaultLintSettings();
    ASSERT_EQ(LintText(text, plain).size(), 1u); // as plain text, the link's target makes the sentence long
    EXPECT_STREQ(LintText(text, plain)[0].rule, "sentence-length");

    Write("docs/guide.md", text);
    StartFiles("docs/guide.md");
    filesStarted = true;
    ASSERT_TRUE(screen.FramesUntil([] { return g_textBuffer.find("index.html") != std::string::npos; }, 20s));
    screen.Frame();
    ASSERT_TRUE(Settled());
    screen.Frame();
    EXPECT_TRUE(LocalFindings().empty());
}

// 「参照…」 opens the chooser on dictionaries only (here the in-window one: no desktop chooser is set); the file
// chosen joins the list, and 保存 keeps it.
TEST_F(Dictionaries, AFileChosenWithBrowseJoinsTheListAndIsSaved)
{
    Write("team.yml", "rules:\n  - expected: Web\n");
    Write("notes.txt", "not a dictionary");
    OpenLocalCheckSettings();
    screen.Click("参照…##dict");
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("開く##chooser"); }, 5s));
    screen.Frame();
    EXPECT_NE(screen.Texts().find("team.yml"), std::string::npos) << screen.Texts();
    EXPECT_EQ(screen.Texts().find("notes.txt"), std::string::npos) << "the chooser lists only dictionaries";
    screen.Click("##chooserpath");
    screen.Type("team.yml");
    screen.Click("開く##chooser");
    screen.Frame();
    EXPECT_FALSE(screen.HasItem("開く##chooser"));
    EXPECT_EQ(CurrentScreen().settings.dictionariesDraft, std::vector<std::string>{Absolute("team.yml")});
    EXPECT_TRUE(CurrentScreen().prefs.dictionaries.empty()); // a draft until saved
    screen.Click("保存して閉じる");
    EXPECT_EQ(CurrentScreen().prefs.dictionaries, std::vector<std::string>{Absolute("team.yml")});
}

// The settings list what 無視 set aside, with its rule and text; 元に戻す gives one back, すべて消去 the rest, and
// the findings are in the list again.
TEST_F(Dictionaries, TheIgnoreListShowsWhatWasSetAsideAndEmptyingItBringsItBack)
{
    g_textBuffer = "ここから富士山が見れる。\nこの魚は食べれる。\n明日は来れる。\n今夜は寝れる。";
    screen.Frame();
    ASSERT_TRUE(Settled());
    const std::vector<std::string> all = {"見れる", "食べれる", "来れる", "寝れる"};
    ASSERT_EQ(Flagged("ra-nuki"), all);
    for (const std::string& flagged : all)
        IgnoreFinding(*FlaggedFinding(flagged));
    screen.Frame();
    EXPECT_TRUE(Flagged("ra-nuki").empty());

    screen.Click("⚙ 設定");
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("無視した指摘 (4)###ignored"); }, 5s));
    screen.Click("無視した指摘 (4)###ignored");
    screen.Click("ローカルチェック"); // both sections open: the dialog still fits in the window
    screen.Frame();
    const ImGuiWindow* dialog = ImGui::FindWindowByName("SettingsPopup");
    ASSERT_NE(dialog, nullptr);
    EXPECT_GE(dialog->Pos.y, 0.0f);
    EXPECT_LE(dialog->Pos.y + dialog->Size.y, ImGui::GetIO().DisplaySize.y);
    for (const char* shown : {"見れる", "寝れる", "ら抜き"})
        EXPECT_NE(screen.Texts().find(shown), std::string::npos) << shown << "\n" << screen.Texts();
    unsigned generation = IgnoredGeneration();
    screen.Click("元に戻す"); // the last entry's
    ASSERT_TRUE(screen.FramesUntil([] { return Flagged("ra-nuki").size() == 1; }, 10s));
    EXPECT_EQ(Flagged("ra-nuki"), std::vector<std::string>{"寝れる"});
    EXPECT_NE(IgnoredGeneration(), generation); // the draft hears of it
    screen.Click("すべて消去##ignored");
    ASSERT_TRUE(screen.FramesUntil([] { return Flagged("ra-nuki").size() == 4; }, 10s));
    EXPECT_TRUE(CurrentScreen().local.ignores.ignored.empty());
    screen.Frame();
    EXPECT_NE(screen.Texts().find("無視した指摘はありません。"), std::string::npos);
}

// Where the desktop has a chooser, 「参照…」 asks it for a dictionary (its own filter) and takes its answer on a later
// frame; where it answers that it is not there, the in-window chooser opens instead.
static FileKind g_askedKind = FileKind::Text;
static DialogAnswer g_dictionaryAnswer = DialogAnswer::Pending;
static std::string g_dictionaryPick;

TEST_F(Dictionaries, BrowseAsksTheDesktopsChooserForADictionary)
{
    Write("team.yml", "rules:\n  - expected: Web\n");
    SetAsyncFileDialog([](bool save, const std::string&, const std::string&, FileKind kind) {
        g_askedKind = save ? FileKind::Text : kind;
        g_dictionaryAnswer = DialogAnswer::Pending;
        return true;
    }, [](std::string& picked) {
        picked = g_dictionaryPick;
        return g_dictionaryAnswer;
    });
    OpenLocalCheckSettings();
    screen.Click("参照…##dict");
    EXPECT_EQ(g_askedKind, FileKind::Dictionary);
    screen.Frame();
    EXPECT_TRUE(screen.ItemDisabled("参照…##dict")); // while the desktop's dialog is up
    g_dictionaryPick = Absolute("team.yml");
    g_dictionaryAnswer = DialogAnswer::Picked;
    screen.Frame();
    EXPECT_EQ(CurrentScreen().settings.dictionariesDraft, std::vector<std::string>{Absolute("team.yml")});

    screen.Click("参照…##dict");
    g_dictionaryAnswer = DialogAnswer::Unavailable;
    EXPECT_TRUE(screen.FramesUntil([&] { return screen.HasItem("開く##chooser"); }, 5s));
    SetAsyncFileDialog(nullptr, nullptr);
}
