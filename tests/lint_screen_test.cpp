// The local checks on the real screen: marks as the writer types, the list, fixes as undo steps, the settings.
#include "screen/state/screen_state.h"
#include "screen/actions/local_findings.h"
#include "screen/panels/manuscript_pane.h"
#include "screen/actions/suggestion_findings.h"
#include "support/screen_driver.h"
#include "support/test_service.h"

#include "text/lint_words.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace std::chrono_literals;

class LocalChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_textBuffer.clear();
        CurrentScreen().prefs.lint = DefaultLintSettings();
        CurrentScreen().prefs.mode = CheckMode::Advice;
        CurrentScreen().prefs.listSplit = 0.2f; // room under the splitter for the local checks
        ResetLocalChecks();
        // The dictionary opens on the worker with the start-up check; the ら抜き rule needs it.
        ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning() && LintWordsReady(); }, 30s));
        screen.Click("ローカルチェック (0)###localchecks"); // the advice text's section starts closed
        screen.Frame();
    }

    // Typed into the editor a line at a time, each ended by Enter, as a writer does.
    void TypeLines(std::initializer_list<const char*> lines)
    {
        screen.Click("##source");
        for (const char* line : lines) {
            if (!g_textBuffer.empty())
                screen.Press(ImGuiKey_Enter);
            screen.Type(line);
            screen.Frame();
        }
    }

    // The open findings of `rule`, as the flagged text.
    static std::vector<std::string> Flagged(const char* rule)
    {
        std::vector<std::string> texts;
        for (const Finding& f : LocalFindings())
            if (f.rule == rule)
                texts.push_back(f.end <= g_textBuffer.size() ? g_textBuffer.substr(f.begin, f.end - f.begin) : "?");
        return texts;
    }
    static int IndexOf(const char* rule)
    {
        const std::vector<Finding>& all = LocalFindings();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].rule == rule)
                return static_cast<int>(i);
        return -1;
    }
    void Undo()
    {
        screen.Click("##source");
        screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl);
    }

    ScopedWorkDir dir;
    // The dialog lists models as it opens (nothing answers here); the line saying so moves what is under it, so a
    // click waits for it.
    void OpenSettings()
    {
        screen.Click("⚙ 設定");
        ASSERT_TRUE(screen.FramesUntil([&] { return screen.Texts().find("モデル一覧を取得できませんでした") !=
                                                    std::string::npos; }, 10s));
    }

    ScopedEnv home{"BREVITA_HOME", dir.path.c_str()};
    ScopedEnv host{"BREVITA_API_HOST", "127.0.0.1:1"}; // the settings dialog lists models: nothing answers there
    ScreenDriver screen;
};

TEST_F(LocalChecks, TypedRaNukiIsMarkedWithinAFrameAndItsFixUndoesByteExact)
{
    const std::string typed = "ここから富士山が見れる。";
    screen.Click("##source");
    screen.Type(typed.c_str()); // the frame that takes the text
    ASSERT_EQ(g_textBuffer, typed);
    screen.Frame();
    ASSERT_EQ(Flagged("ra-nuki"), std::vector<std::string>{"見れる"});
    bool dotted = false;
    for (const TextMark& mark : LocalCheckMarks())
        dotted = dotted || (g_textBuffer.compare(mark.begin, mark.end - mark.begin, "見れる") == 0 && mark.dotted);
    EXPECT_TRUE(dotted);
    EXPECT_TRUE(screen.HasItem("ローカルチェック (1)###localchecks")); // the advice text's collapsible section
    EXPECT_TRUE(screen.HasItem("##feedback"));

    // Hovering the mark opens a card with the message and 修正: the mouse moves along the first row until it does.
    int i = IndexOf("ra-nuki");
    std::string cardFix = "修正##lintcard" + std::to_string(i);
    ImRect editor = screen.ItemRect("##source");
    float y = editor.Min.y + ImGui::GetStyle().FramePadding.y + ImGui::GetTextLineHeight() * 0.5f;
    for (float x = editor.Min.x; x < editor.Max.x && !screen.HasItem(cardFix); x += 3.0f) {
        ImGui::GetIO().AddMousePosEvent(x, y);
        screen.Frame();
    }
    ASSERT_TRUE(screen.HasItem(cardFix));
    EXPECT_NE(screen.Texts().find(LocalFindings()[i].message), std::string::npos);
    screen.Click(cardFix);
    EXPECT_EQ(g_textBuffer, "ここから富士山が見られる。");
    screen.Frame();
    EXPECT_TRUE(Flagged("ra-nuki").empty());
    Undo();
    EXPECT_EQ(g_textBuffer, typed);

    // Clicking the item in the list selects its place; its own 修正 does the same as the card's.
    screen.Frame();
    i = IndexOf("ra-nuki");
    ASSERT_GE(i, 0);
    std::string fix = "修正##lint" + std::to_string(i);
    ImRect button = screen.ItemRect(fix);
    screen.ClickAt(ImVec2(button.Min.x + 4.0f, button.Min.y - ImGui::GetStyle().ItemSpacing.y - 3.0f)); // its message
    const Document& doc = ManuscriptView().doc;
    EXPECT_EQ(g_textBuffer.substr(SelectionBegin(doc), SelectionEnd(doc) - SelectionBegin(doc)), "見れる");
    screen.Click(fix);
    EXPECT_EQ(g_textBuffer, "ここから富士山が見られる。");
    Undo();
    EXPECT_EQ(g_textBuffer, typed);
}

TEST_F(LocalChecks, FixAllIsOneUndoStepAndIgnoreOnlyHidesTheItem)
{
    const std::string manuscript = "ここから富士山が見れる。\n明日は来れますか。\nこの魚は食べれる。";
    g_textBuffer = manuscript; // a change from outside, checked paragraph by paragraph
    screen.Frame();
    ASSERT_TRUE(screen.FramesUntil([] { return Flagged("ra-nuki").size() == 3; }, 5s));
    screen.Click("無視##lint" + std::to_string(IndexOf("ra-nuki")));
    screen.Frame();
    EXPECT_EQ(Flagged("ra-nuki"), (std::vector<std::string>{"来れ", "食べれる"}));
    EXPECT_EQ(g_textBuffer, manuscript);

    screen.Click("すべて修正");
    EXPECT_EQ(g_textBuffer, "ここから富士山が見れる。\n明日は来られますか。\nこの魚は食べられる。");
    Undo();
    EXPECT_EQ(g_textBuffer, manuscript); // all of them were one step
    screen.Frame();
    EXPECT_EQ(Flagged("ra-nuki"), (std::vector<std::string>{"来れ", "食べれる"})); // the ignored one stays so
}

TEST_F(LocalChecks, SuggestionsModeListsThemUnderTheAiList)
{
    screen.Click("指摘リスト");
    ResetSuggestionList(); // no AI list above them
    g_textBuffer = "この魚は食べれる。";
    screen.Frame();
    ASSERT_TRUE(screen.FramesUntil([] { return Flagged("ra-nuki").size() == 1; }, 5s));
    EXPECT_NE(screen.Texts().find("ローカルチェック (1)"), std::string::npos);
    std::string fix = "修正##lint" + std::to_string(IndexOf("ra-nuki"));
    auto child = [](const char* id) { // a scrolling child of the main window
        for (ImGuiWindow* window : GImGui->Windows)
            if (const char* name = std::strstr(window->Name, id); name && !std::strchr(name + 1, '/'))
                return window;
        return static_cast<ImGuiWindow*>(nullptr);
    };
    ImGuiWindow *list = child("/##suggestions_"), *local = child("/##localchecks_");
    ASSERT_TRUE(list && local);
    EXPECT_TRUE(local->Rect().Contains(screen.ItemRect(fix)));
    EXPECT_GT(local->Rect().Min.y, list->Rect().Max.y); // under the AI list, below the splitter

    // Dragging the splitter gives the AI list more room; the place is kept in imgui.ini.
    float before = list->Rect().GetHeight();
    ImRect bar = screen.ItemRect("##listsplit");
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(bar.GetCenter().x, bar.GetCenter().y);
    screen.Frame();
    io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
    screen.Frame();
    io.AddMousePosEvent(bar.GetCenter().x, bar.GetCenter().y + 80.0f);
    screen.Frame();
    io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
    screen.Frame();
    EXPECT_NEAR(child("/##suggestions_")->Rect().GetHeight(), before + 80.0f, 1.0f);
    std::string ini = ImGui::SaveIniSettingsToMemory();
    char line[32];
    std::snprintf(line, sizeof line, "ListSplit=%.3f\n", CurrentScreen().prefs.listSplit);
    EXPECT_NE(ini.find(line), std::string::npos) << ini;
    CurrentScreen().prefs.listSplit = 0.2f;
    ImGui::LoadIniSettingsFromMemory(ini.c_str());
    EXPECT_NEAR(CurrentScreen().prefs.listSplit, std::atof(line + 10), 1e-6);
    CurrentScreen().prefs.listSplit = 0.2f;
    screen.Frame();
    EXPECT_FALSE(screen.HasItem("ローカルチェック (1)###localchecks")); // no section of its own in this mode
    screen.Click(fix);
    EXPECT_EQ(g_textBuffer, "この魚は食べられる。");
}

TEST_F(LocalChecks, RuleSwitchedOffInTheSettingsLeavesTheListAndSurvivesImguiIni)
{
    g_textBuffer = "昨日は、友人と、駅前の、喫茶店で、話をした。"; // four 読点 in one sentence
    screen.Frame();
    ASSERT_TRUE(screen.FramesUntil([] { return Flagged("max-ten").size() == 1; }, 5s));
    OpenSettings();
    screen.Click("ローカルチェック");
    screen.Click("一文の読点の数##rule.max-ten");
    EXPECT_EQ(Flagged("max-ten").size(), 1u); // a draft until saved
    screen.Click("保存して閉じる");
    ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning(); }, 10s));
    screen.Frame();
    EXPECT_TRUE(Flagged("max-ten").empty());
    EXPECT_EQ(screen.Texts().find("一文の読点の数"), std::string::npos); // nor its tag in the list

    // A rule with choices: the preferred style, picked from its list.
    OpenSettings();
    const std::string styleRule = std::string(LintRules()[FindLintRule("style-mix")].name) + "##rule.style-mix";
    if (!screen.HasItem(styleRule))
        screen.Click("ローカルチェック");
    ImRect box = screen.ItemRect(styleRule); // the list sits just right of the rule's checkbox (combos report no label)
    screen.ClickAt(ImVec2(box.Max.x + ImGui::GetFontSize() * 2.0f, box.GetCenter().y));
    screen.Click("だ・である");
    screen.Click("保存して閉じる");
    ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning(); }, 10s));
    EXPECT_EQ(FormatLintRuleSetting(CurrentScreen().prefs.lint, FindLintRule("style-mix")), "dearu");

    std::string ini = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(ini.find("Rule.style-mix=dearu\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Rule.max-ten=off\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("Rule.ra-nuki="), std::string::npos); // rules left as they were are not written
    CurrentScreen().prefs.lint = DefaultLintSettings();
    ImGui::LoadIniSettingsFromMemory(ini.c_str());
    EXPECT_FALSE(CurrentScreen().prefs.lint.on[FindLintRule("max-ten")]);

    // Reading takes every rule's line, the defaults too, and leaves a rule alone for a value it cannot read.
    CurrentScreen().prefs.lint = DefaultLintSettings();
    ImGui::LoadIniSettingsFromMemory("[Brevita][Settings]\nRule.sentence-length=80\nRule.weak-phrase=on\n"
                                     "Rule.max-ten=many\nRule.ra-nuki=off\n");
    int length = FindLintRule("sentence-length"), weak = FindLintRule("weak-phrase"), ten = FindLintRule("max-ten");
    EXPECT_EQ(CurrentScreen().prefs.lint.number[length], 80);
    EXPECT_TRUE(CurrentScreen().prefs.lint.on[weak]);
    EXPECT_EQ(CurrentScreen().prefs.lint.number[ten], DefaultLintSettings().number[ten]);
    EXPECT_TRUE(CurrentScreen().prefs.lint.on[ten]);
    EXPECT_FALSE(CurrentScreen().prefs.lint.on[FindLintRule("ra-nuki")]);
}

TEST_F(LocalChecks, PastedMebibyteIsCheckedOnTheWorker)
{
    const std::string paragraph = "ここから富士山が見れる。\n";
    std::string big;
    while (big.size() < (1u << 20))
        big += paragraph;
    size_t paragraphs = big.size() / paragraph.size();
    g_textBuffer = big;
    screen.Frame();
    EXPECT_TRUE(LocalCheckRunning()); // the frame came back with the check still going
    ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning(); }, 60s));
    screen.Frame();
    EXPECT_EQ(Flagged("ra-nuki").size(), paragraphs);
    EXPECT_EQ(LocalCheckMarks().size(), LocalFindings().size());
}

TEST_F(LocalChecks, FindingsKeepToTheirTextThroughEveryKindOfEdit)
{
    g_textBuffer = "明日は来れますか。\nこの魚は食べれる。";
    screen.Frame();
    ASSERT_TRUE(screen.FramesUntil([] { return Flagged("ra-nuki").size() == 2; }, 5s));
    screen.Click("無視##lint" + std::to_string(IndexOf("ra-nuki"))); // 来れ, set aside: it stays so
    ASSERT_EQ(Flagged("ra-nuki"), std::vector<std::string>{"食べれる"});
    screen.Click("##source");
    screen.Press(ImGuiKey_Home, ImGuiMod_Ctrl); // every edit below goes in before the findings
    struct Case {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"typing", [&] { screen.Type("前"); }},
        {"backspace", [&] { screen.Press(ImGuiKey_Backspace); }},
        {"paste", [&] { ImGui::SetClipboardText("貼った。\n"); screen.Press(ImGuiKey_V, ImGuiMod_Ctrl); }},
        {"undo", [&] { screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl); }},
        {"redo", [&] { screen.Press(ImGuiKey_Y, ImGuiMod_Ctrl); }},
        {"a replacement, as applying a suggestion",
         [&] { TextViewReplace(ManuscriptView(), g_textBuffer, {{0, 0, "置換。"}}); }},
        {"a change made elsewhere", [&] { g_textBuffer = "外から。\n" + g_textBuffer; }},
    };
    for (const Case& c : cases) {
        c.edit();
        screen.Frame();
        EXPECT_EQ(Flagged("ra-nuki"), std::vector<std::string>{"食べれる"}) << c.what << ": " << g_textBuffer;
    }

    // A paste too long to check here goes to the worker; what is typed while it runs moves its findings as well.
    std::string pasted;
    while (pasted.size() < (256u << 10))
        pasted += "あの魚は食べれる。\n";
    size_t flagged = 1 + pasted.size() / std::strlen("あの魚は食べれる。\n");
    ImGui::SetClipboardText(pasted.c_str());
    screen.Press(ImGuiKey_V, ImGuiMod_Ctrl);
    EXPECT_TRUE(LocalCheckRunning());
    screen.Type("前");
    ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning(); }, 30s));
    screen.Frame();
    EXPECT_EQ(Flagged("ra-nuki"), std::vector<std::string>(flagged, "食べれる"));
}

// A chip per rule with its count filters the list: a click hides that rule's items, another shows them again.
TEST_F(LocalChecks, RuleChipsFilterTheListWithTheirCounts)
{
    screen.Click("指摘リスト"); // the list under the splitter: room for every item
    ResetSuggestionList();
    g_textBuffer = "ここから富士山が見れる。\n明日は来れますか。\n最初はｱﾗｰﾄの対象に";
    screen.Frame();
    ASSERT_TRUE(screen.FramesUntil([] { return Flagged("ra-nuki").size() == 2 && IndexOf("hankaku-kana") >= 0; }, 5s));
    std::string kana = "修正##lint" + std::to_string(IndexOf("hankaku-kana"));
    std::string raNuki = "修正##lint" + std::to_string(IndexOf("ra-nuki"));
    screen.Frame();
    EXPECT_TRUE(screen.HasItem("ら抜き言葉 2##chip.ra-nuki"));
    ASSERT_TRUE(screen.HasItem("半角カナ 1##chip.hankaku-kana"));
    ASSERT_TRUE(screen.HasItem(kana));
    screen.Click("半角カナ 1##chip.hankaku-kana");
    screen.Frame();
    EXPECT_FALSE(screen.HasItem(kana));
    EXPECT_TRUE(screen.HasItem(raNuki));
    EXPECT_EQ(LocalCheckMarks().size(), LocalFindings().size()); // the marks stay in the manuscript
    screen.Click("半角カナ 1##chip.hankaku-kana");
    screen.Frame();
    EXPECT_TRUE(screen.HasItem(kana));
}

// The list follows each edit only where it was (the edited paragraph checked again, the items after it moved): after
// every kind of edit it is the list made whole from the same findings, items, paragraphs and marks alike.
TEST_F(LocalChecks, TheListFollowingAnEditIsTheListMadeWhole)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += i % 3 ? "これは見れる。とてもとても良い。\n" : "ＡＢＣとABCが混ざる。\n\n";
    g_textBuffer = text;
    ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning() && !LocalFindings().empty(); }, 30s));
    struct Edit {
        size_t at;
        const char* typed;
        int backspaces;
        bool enter;
    } edits[] = {
        {0, "見れる", 0, false},           // a new finding at the very start
        {text.size() / 2, "x", 0, false},  // inside a paragraph in the middle
        {text.find("見れる", text.size() / 4) + 3, "x", 0, false}, // through a finding: it goes, its paragraph's anew
        {text.size() / 2, "", 0, true},    // a paragraph split in two: every paragraph after it moves
        {text.size() / 3, "", 12, false},  // line breaks and more taken away: paragraphs become one
        {text.size(), "見れる", 0, true},   // at the end
    };
    auto snapshot = [] {
        const LocalCheckPane& local = CurrentScreen().local;
        std::string out;
        for (size_t i = 0; i < local.open.size(); ++i) {
            out += std::to_string(local.open[i].begin) + "-" + std::to_string(local.open[i].end) + " " +
                   local.open[i].rule + " p" + std::to_string(local.paragraphs[i]) + " m" +
                   std::to_string(local.marks[i].begin) + "," + std::to_string(local.marks[i].id);
            for (const Finding& f : local.also[i])
                out += " +" + f.rule;
            out += "\n";
        }
        for (int count : local.ruleCounts) // the chips'
            out += std::to_string(count) + " ";
        return out;
    };
    for (const Edit& e : edits) {
        size_t at = std::min(e.at, g_textBuffer.size());
        while (at > 0 && (static_cast<unsigned char>(g_textBuffer[at]) & 0xC0) == 0x80)
            --at;
        screen.Click("##source");
        TextViewSelect(ManuscriptView(), at, at);
        screen.Frame();
        if (*e.typed)
            screen.Type(e.typed);
        for (int i = 0; i < e.backspaces; ++i)
            screen.Press(ImGuiKey_Backspace);
        if (e.enter)
            screen.Press(ImGuiKey_Enter);
        screen.Frame();
        ASSERT_FALSE(LocalCheckRunning()) << "a small edit is checked on the UI thread";
        std::string followed = snapshot();
        ASSERT_NE(g_textBuffer, text);
        for (const Finding& f : CurrentScreen().local.all) // none the edit went through is left behind
            EXPECT_EQ(StateOf(f, g_textBuffer), FindingState::Open) << f.rule << " at " << f.begin << " after " << at;
        CurrentScreen().local.dirty = true;
        MakeLocalList();
        EXPECT_EQ(followed, snapshot()) << "after typing \"" << e.typed << "\" at " << at;
    }
}

// A text without code fences is not searched for them before each paragraph checked as the writer types; the first
// fence typed is noticed: a paragraph edited inside the block it opens gets what the whole check gives it (nothing).
TEST_F(LocalChecks, AFenceTypedIntoATextWithoutOneCountsForTheParagraphsAfterIt)
{
    g_textBuffer = "前置き。\n\nこれは見れる。\n";
    ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning() && Flagged("ra-nuki").size() == 1; }, 30s));
    EXPECT_FALSE(CurrentScreen().local.tally.mayHoldMarks);
    TextViewReplace(ManuscriptView(), g_textBuffer, {{0, 0, "```\n"}}); // a code block from the top on
    screen.Frame();
    EXPECT_TRUE(CurrentScreen().local.tally.mayHoldMarks);
    size_t at = g_textBuffer.find("見れる");
    TextViewReplace(ManuscriptView(), g_textBuffer, {{at, at, "また"}}); // an edit in the paragraph inside it
    screen.Frame();
    EXPECT_TRUE(Flagged("ra-nuki").empty());
    RestartLocalChecks(); // the whole check agrees
    ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning(); }, 30s));
    screen.Frame();
    EXPECT_TRUE(Flagged("ra-nuki").empty());
}

// Typed sentence by sentence into an empty editor, each paragraph is weighed against the tally of the start-up check
// (of no text): the mixed style shows once the typing pauses and the whole text is checked again.
TEST_F(LocalChecks, ManuscriptWideRulesSeeTypedTextOnceTheTypingPauses)
{
    TypeLines({"今日は晴れです。", "明日も晴れます。", "散歩に行きます。", "公園は広い。"});
    ASSERT_EQ(g_textBuffer, "今日は晴れです。\n明日も晴れます。\n散歩に行きます。\n公園は広い。");
    EXPECT_TRUE(Flagged("style-mix").empty()); // not while typing: the tally is the start-up check's
    EXPECT_GT(SecondsUntilWholeLocalCheck(), 0.0); // the frame loop wakes for it
    ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning() && Flagged("style-mix").size() == 1; }, 10s));
    EXPECT_EQ(Flagged("style-mix"), std::vector<std::string>{"公園は広い。"});
    EXPECT_LT(SecondsUntilWholeLocalCheck(), 0.0);
}

// The pause's whole check does not remake the list under an open card: its result waits until the card closes.
TEST_F(LocalChecks, ThePausesCheckWaitsForAnOpenCardToClose)
{
    TypeLines({"ここから富士山が見れる。", "今日は晴れです。", "明日も晴れます。", "散歩に行きます。"});
    std::string cardFix = "修正##lintcard" + std::to_string(IndexOf("ra-nuki"));
    ImRect editor = screen.ItemRect("##source");
    float y = editor.Min.y + ImGui::GetStyle().FramePadding.y + ImGui::GetTextLineHeight() * 0.5f;
    for (float x = editor.Min.x; x < editor.Max.x && !screen.HasItem(cardFix); x += 3.0f) {
        ImGui::GetIO().AddMousePosEvent(x, y);
        screen.Frame();
    }
    ASSERT_TRUE(screen.HasItem(cardFix));
    // The check runs and ends while the card stays open; its findings are not taken meanwhile.
    ASSERT_TRUE(screen.FramesUntil([] { return LocalCheckRunning(); }, 10s));
    EXPECT_FALSE(screen.FramesUntil([] { return !Flagged("style-mix").empty(); }, 2s));
    EXPECT_TRUE(screen.HasItem(cardFix));
    ImGui::GetIO().AddMousePosEvent(editor.Max.x + 400.0f, editor.Max.y - 5.0f); // away: the card closes
    ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning() && !Flagged("style-mix").empty(); }, 10s));
}
