// Applying findings on the real screen: local fixes after edits, すべて適用 of an out-of-order reply, undo and redo.
#include "client/draft_store.h"
#include "screen/state/screen_state.h"
#include "screen/state/check_worker.h"
#include "screen/actions/manuscript_files.h"
#include "screen/actions/local_findings.h"
#include "screen/panels/manuscript_pane.h"
#include "screen/actions/suggestion_findings.h"
#include "screen/actions/change_review.h"
#include "screen/state/change_job.h"
#include "screen/leaves/style.h"
#include "screen/leaves/texts.h"
#include "support/screen_driver.h"
#include "support/test_service.h"

#include "text/lint_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

using namespace std::chrono_literals;
using nlohmann::json;

class Applying : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service = new TestService; }
    static void TearDownTestSuite() { delete service; }
    void SetUp() override
    {
        service->Reset();
        CancelCheck();
        g_textBuffer.clear();
        CurrentScreen().prefs.lint = DefaultLintSettings();
        WriteFile("api_key.txt", "AIzaScreenKey");
        ResetLocalChecks();
        ResetSuggestionList();
        ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning() && LintWordsReady(); }, 30s));
        screen.Click("指摘リスト");
        CurrentScreen().prefs.listSplit = 0.5f; // room on both sides of the splitter
    }
    void TearDown() override
    {
        CancelCheck();
        CurrentScreen().prefs.mode = CheckMode::Advice; // as the other screen tests expect to find it
        CurrentScreen().prefs.dictionaries.clear();
    }

    static int IndexOf(const char* rule)
    {
        const std::vector<Finding>& all = LocalFindings();
        auto it = std::find_if(all.begin(), all.end(), [&](const Finding& f) { return f.rule == rule; });
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }
    void Keys(ImGuiKey key)
    {
        screen.Click("##source");
        screen.Press(key, ImGuiMod_Ctrl);
    }
    // A suggestions check whose reply is `suggestions`, run to its end.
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

    static TestService* service;
    ScopedWorkDir dir;
    ScopedEnv home{"BREVITA_HOME", dir.path.c_str()};
    ScopedEnv host{"BREVITA_API_HOST", service->HostAndPort().c_str()};
    ScopedEnv ca{"BREVITA_CA_BUNDLE", service->ca.c_str()};
    ScreenDriver screen;
};
TestService* Applying::service = nullptr;

// 修正 after a character typed in another paragraph fixes the flagged text, never deletes it.
TEST_F(Applying, LocalFixAfterAnEditElsewhere)
{
    g_textBuffer = "一段落目です。\n最初はｱﾗｰﾄの対象に";
    screen.Frame();
    ASSERT_TRUE(screen.FramesUntil([] { return IndexOf("hankaku-kana") >= 0; }, 5s));
    screen.Click("##source");
    screen.Press(ImGuiKey_Home, ImGuiMod_Ctrl);
    screen.Type("あ");
    screen.Frame();
    int i = IndexOf("hankaku-kana");
    ASSERT_GE(i, 0);
    EXPECT_NE(screen.Texts().find("→ 「アラート」"), std::string::npos);
    EXPECT_EQ(screen.Texts().find("（削除）"), std::string::npos);
    screen.Click("修正##lint" + std::to_string(i));
    EXPECT_EQ(g_textBuffer, "あ一段落目です。\n最初はアラートの対象に");
}

// すべて適用 of a reply that lists its suggestions out of text order: every one that can be found goes in as one
// step, the list says what was left and why; Ctrl+Z gives the manuscript back byte for byte with the list open and
// marked again, Ctrl+Y applies them again.
TEST_F(Applying, ApplyAllOfAnOutOfOrderReplyUndoesAndRedoesAsOneStep)
{
    const std::string manuscript = "遠くまで行きました。\r\n\r\n　次の段落は以外と短い。\r\n𠮷野家で食べれる。";
    g_textBuffer = manuscript;
    screen.Frame();
    Check({{{"category", "文法"}, {"original", "食べれる"}, {"replacement", "食べられる"}, {"reason", "ら抜き"}},
           {{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"}, {"reason", "誤変換"}},
           {{"category", "表現"}, {"original", "行きました。次の段落"}, {"replacement", "行った。次の段落"},
            {"reason", "簡潔に"}},
           {{"category", "冗長"}, {"original", "遠くまで"}, {"replacement", "遠くへ"}, {"reason", "r"}}});
    ASSERT_EQ(SuggestionMarks().size(), 3u); // the one across a paragraph break is not found
    screen.Click("すべて適用");
    const std::string fixed = "遠くへ行きました。\r\n\r\n　次の段落は意外と短い。\r\n𠮷野家で食べられる。";
    EXPECT_EQ(g_textBuffer, fixed);
    screen.Frame();
    EXPECT_NE(screen.Texts().find("3 件を適用しました。"), std::string::npos);
    EXPECT_NE(screen.Texts().find("「行きました。次の段落」: 本文中に見つかりません"), std::string::npos);
    EXPECT_TRUE(SuggestionMarks().empty());
    for (int round = 0; round < 2; ++round) {
        Keys(ImGuiKey_Z);
        EXPECT_EQ(g_textBuffer, manuscript);
        screen.Frame();
        EXPECT_EQ(SuggestionMarks().size(), 3u);
        EXPECT_TRUE(screen.HasItem("適用##3")); // the first in the text's order
        Keys(ImGuiKey_Y);
        EXPECT_EQ(g_textBuffer, fixed);
        screen.Frame();
        EXPECT_TRUE(SuggestionMarks().empty());
        EXPECT_TRUE(screen.HasItem("元に戻す##3"));
    }
}

// Right after clicking すべて適用 (the editor no longer has the keyboard), Ctrl+Z and Ctrl+Y still take the
// manuscript back and forth, once each.
TEST_F(Applying, UndoRightAfterApplyAllWithoutGoingBackToTheEditor)
{
    const std::string manuscript = "次の段落は以外と短い。食べれる。";
    g_textBuffer = manuscript;
    screen.Frame();
    Check({{{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"}, {"reason", "r"}},
           {{"category", "文法"}, {"original", "食べれる"}, {"replacement", "食べられる"}, {"reason", "r"}}});
    screen.Click("すべて適用");
    const std::string fixed = "次の段落は意外と短い。食べられる。";
    ASSERT_EQ(g_textBuffer, fixed);
    screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl);
    EXPECT_EQ(g_textBuffer, manuscript);
    screen.Press(ImGuiKey_Y, ImGuiMod_Ctrl);
    EXPECT_EQ(g_textBuffer, fixed);
}

// An edit inside a suggestion's text leaves it shown as changed and not applicable; undoing the edit opens it again.
TEST_F(Applying, ASuggestionWhoseTextChangedIsNotApplied)
{
    g_textBuffer = "以外と簡単です。";
    screen.Frame();
    Check({{{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"}, {"reason", "誤変換"}}});
    ASSERT_EQ(SuggestionMarks().size(), 1u);
    screen.Click("##source");
    screen.Press(ImGuiKey_Home, ImGuiMod_Ctrl);
    screen.Press(ImGuiKey_RightArrow);
    screen.Type("意");
    screen.Frame();
    EXPECT_TRUE(SuggestionMarks().empty());
    EXPECT_TRUE(screen.ItemDisabled("適用##0")) << g_textBuffer;
    screen.Click("すべて適用");
    EXPECT_EQ(g_textBuffer, "以意外と簡単です。");
    Keys(ImGuiKey_Z);
    screen.Frame();
    EXPECT_EQ(SuggestionMarks().size(), 1u);
    screen.Click("適用##0");
    EXPECT_EQ(g_textBuffer, "意外と簡単です。");
}

// F8 / Shift+F8 go through the findings of either kind in text order, round again at the end, and mark the item.
TEST_F(Applying, F8GoesThroughFindingsOfEitherKind)
{
    g_textBuffer = "以外と簡単です。\nここから富士山が見れる。\n最後に以外と。";
    screen.Frame();
    Check({{{"category", "誤字脱字"}, {"original", "以外と", }, {"replacement", "意外と"}, {"reason", "誤変換"}}});
    ASSERT_TRUE(screen.FramesUntil([] { return IndexOf("ra-nuki") >= 0; }, 5s));
    screen.Click("##source");
    screen.Press(ImGuiKey_Home, ImGuiMod_Ctrl);
    auto selected = [] {
        const Document& doc = ManuscriptView().doc;
        return doc.text.substr(SelectionBegin(doc), SelectionEnd(doc) - SelectionBegin(doc));
    };
    for (const char* want : {"以外と", "見れる", "以外と"}) { // the suggestion, the local finding, round again
        screen.Press(ImGuiKey_F8);
        EXPECT_EQ(selected(), want);
    }
    EXPECT_EQ(SelectionBegin(ManuscriptView().doc), 0u);
    screen.Press(ImGuiKey_F8, ImGuiMod_Shift);
    EXPECT_EQ(selected(), "見れる");
    EXPECT_GT(SelectionBegin(ManuscriptView().doc), 0u);
}

// The same span flagged by two local rules, or by the AI and a local rule, is one item naming each, with one mark;
// its 無視 sets all of them aside.
TEST_F(Applying, OneSpanFlaggedSeveralTimesIsOneItem)
{
    WriteFile("team.yml", "version: 1\nrules:\n  - expected: 見られる\n    pattern: 見れる\n");
    CurrentScreen().prefs.dictionaries = {(std::filesystem::path(dir.path) / "team.yml").u8string()};
    RestartLocalChecks();
    g_textBuffer = "ここから富士山が見れる。\nこの魚は食べれる。";
    screen.Frame();
    ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning() && LocalFindings().size() == 2; }, 10s));
    std::vector<std::string> rules = LocalFindingRules(0);
    std::sort(rules.begin(), rules.end());
    EXPECT_EQ(rules, (std::vector<std::string>{"dict", "ra-nuki"}));
    EXPECT_EQ(LocalCheckMarks().size(), 2u);
    screen.Frame();
    EXPECT_NE(screen.Texts().find("チームの辞書（prh）"), std::string::npos);
    screen.Click("修正##lint0");
    EXPECT_EQ(g_textBuffer, "ここから富士山が見られる。\nこの魚は食べれる。");
    Keys(ImGuiKey_Z);

    Check({{{"category", "文法"}, {"original", "食べれる"}, {"replacement", "食べられる"}, {"reason", "ら抜き"}}});
    ASSERT_EQ(SuggestionMarks().size(), 1u);
    EXPECT_EQ(LocalCheckMarks().size(), 1u); // 食べれる is marked once, as the suggestion
    ASSERT_EQ(LocalFindings().size(), 1u);
    EXPECT_EQ(LocalFindings()[0].expected, "見れる");
    screen.Frame();
    EXPECT_NE(screen.Texts().find("ら抜き言葉: "), std::string::npos); // the suggestion's item names the local rule
    screen.Click("無視##0");
    screen.Frame();
    EXPECT_TRUE(SuggestionMarks().empty());
    EXPECT_EQ(LocalCheckMarks().size(), 1u); // the local finding there went with it
    screen.Click("無視##lint0");
    screen.Frame();
    EXPECT_TRUE(LocalCheckMarks().empty()); // both rules at 見れる
}

// What 無視 set aside is kept with the draft: a restored draft's stays set aside where its text is unchanged, also
// for a later check's suggestion at the same place, and goes at an edit there.
TEST_F(Applying, IgnoredFindingsAreKeptWithTheDraft)
{
    const std::string text = "ここから富士山が見れる。\nこの魚は食べれる。\n明日は来れますか。";
    auto at = [&](const char* what) { return text.find(what); };
    Draft draft;
    draft.text = text;
    draft.modified = true;
    draft.ignored = {{"local", "ra-nuki", at("見れる"), at("見れる") + 9, "見れる"},
                     {"local", "ra-nuki", at("来れ"), at("来れ") + 6, "来た"}, // the text changed
                     {"ai", "文法", at("食べれる"), at("食べれる") + 12, "食べれる"}};
    std::filesystem::create_directory("drafts");
    WriteFile("drafts/draft-1.txt", SerializeDraft(draft));
    StartFiles(nullptr);
    auto flagged = [] {
        std::vector<std::string> texts;
        for (const Finding& f : LocalFindings())
            texts.push_back(f.expected);
        return texts;
    };
    ASSERT_TRUE(screen.FramesUntil([&] { return !LocalCheckRunning() && flagged().size() == 2; }, 10s))
        << g_textBuffer;
    EXPECT_EQ(flagged(), (std::vector<std::string>{"食べれる", "来れ"}));
    Check({{{"category", "文法"}, {"original", "食べれる"}, {"replacement", "食べられる"}, {"reason", "ら抜き"}}});
    EXPECT_TRUE(SuggestionMarks().empty());
    EXPECT_TRUE(screen.HasItem("元に戻す##0")); // set aside in the check before

    screen.Click("無視##lint1"); // 来れ
    screen.Frame();
    EXPECT_EQ(flagged(), std::vector<std::string>{"食べれる"});
    FinishFiles(); // writes the draft now
    Draft back;
    for (const auto& entry : std::filesystem::directory_iterator("drafts"))
        if (entry.path().extension() == ".txt") {
            ASSERT_TRUE(ParseDraft(ReadFile(entry.path().string()), back));
        }
    std::vector<std::string> kept;
    for (const IgnoredFinding& i : back.ignored)
        kept.push_back(i.source + " " + i.rule + " " + i.expected + " " + std::to_string(i.begin));
    std::vector<std::string> want = {"ai 文法 食べれる " + std::to_string(at("食べれる")),
                                     "local ra-nuki 見れる " + std::to_string(at("見れる")),
                                     "local ra-nuki 来れ " + std::to_string(at("来れ"))};
    std::sort(kept.begin(), kept.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(kept, want);

    // An edit at 見れる ends its 無視, even when it puts the same text back.
    size_t place = at("見れる") + 3;
    TextViewReplace(ManuscriptView(), g_textBuffer, {{place, place, "x"}});
    screen.Frame();
    TextViewReplace(ManuscriptView(), g_textBuffer, {{place, place + 1, ""}});
    const std::vector<std::string> open = {"見れる", "食べれる"};
    EXPECT_TRUE(screen.FramesUntil([&] { return flagged() == open; }, 5s)) << flagged().size();
}

// After a suggestions check the advice text is the list as a writer reads it: 「コピー」 and 「アドバイスを保存」 give
// each change and its reason, never the reply's JSON, which stays under 「詳細」.
TEST_F(Applying, AdviceTextAfterASuggestionsCheckIsReadable)
{
    g_textBuffer = "次の段落は以外と短い。食べれる。";
    screen.Frame();
    Check({{{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"}, {"reason", "誤変換です"}},
           {{"category", "文法"}, {"original", "食べれる"}, {"replacement", "食べられる"}, {"reason", "ら抜き"}}});
    screen.Click("アドバイス文");
    screen.Frame();
    ImGui::SetClipboardText("");
    screen.Click("コピー");
    std::string copied = ImGui::GetClipboardText();
    for (const char* part : {"総評", "誤字脱字", "「以外と」 → 「意外と」", "誤変換です", "「食べれる」 → 「食べられる」", "ら抜き"}) {
        EXPECT_NE(copied.find(part), std::string::npos) << part << " in:\n" << copied;
    }
    EXPECT_EQ(copied.find("\"suggestions\""), std::string::npos) << copied;
    EXPECT_EQ(copied, g_feedbackBuffer); // what 「アドバイスを保存」 writes
    ASSERT_TRUE(screen.HasItem("詳細"));
    EXPECT_FALSE(screen.HasItem("##rawreply")); // folded at first
    screen.Click("詳細");
    screen.Frame();
    EXPECT_TRUE(screen.HasItem("##rawreply"));
    EXPECT_NE(CurrentScreen().advice.rawReply.find("\"suggestions\""), std::string::npos);
    screen.Click("指摘リスト");
}

// Random sessions through the screen's own paths (typing, Backspace, a CR LF paste, one applied, すべて適用 of up to
// 15 edits with deletions among them, Ctrl+Z, Ctrl+Y, one applied, undone, applied again and restored) against a
// plain model: the text is always what the model says, and every open suggestion's mark stands on its original.
TEST_F(Applying, RandomSessionsKeepTheTextAndTheMarksInStep)
{
    const char* const kanji[] = {"春", "夏", "秋", "冬", "雨", "雪", "風", "花", "月", "星"};
    std::string start;
    json reply = json::array();
    std::vector<std::pair<std::string, std::string>> changes; // by suggestion index: original, replacement
    for (int k = 0; k < 10; ++k) {
        std::string c = kanji[k];
        start += c + "以外と、とても" + c + "だ。";
        changes.push_back({c + "以外と", c + "意外と"});
        if (k % 2 == 0)
            changes.push_back({"とても" + c, ""}); // a deletion
    }
    for (const auto& [original, replacement] : changes)
        reply.push_back({{"category", "表現"}, {"original", original}, {"replacement", replacement}, {"reason", "r"}});
    auto offset = [](const std::string& text, size_t codePoint) {
        size_t at = 0;
        for (; at < text.size() && codePoint > 0; --codePoint)
            do
                ++at;
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
        return at;
    };
    auto characters = [](const std::string& text) {
        return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                                 [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    };
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SetManuscriptText(start);
        ManuscriptView().doc.undo.clear(); // each session starts with nothing to undo
        ManuscriptView().doc.redo.clear();
        screen.Frame();
        Check(reply);
        ASSERT_EQ(SuggestionMarks().size(), changes.size());
        std::vector<std::string> states = {start};
        size_t now = 0;
        auto edited = [&](const std::string& text) {
            if (text == states[now])
                return;
            states.resize(now + 1);
            states.push_back(text);
            ++now;
        };
        std::mt19937 random(seed);
        for (int step = 0; step < 40; ++step) {
            const std::string before = g_textBuffer;
            std::string what;
            std::vector<TextMark> marks = SuggestionMarks();
            int kind = static_cast<int>(random() % 8);
            size_t caret = random() % (characters(before) + 1);
            auto placeCaret = [&] {
                screen.Click("##source");
                SetCaret(ManuscriptView().doc, offset(before, caret), false);
                screen.Frame();
            };
            if (kind == 0) {
                what = "type at " + std::to_string(caret);
                placeCaret();
                screen.Type("あ");
                edited(before.substr(0, offset(before, caret)) + "あ" + before.substr(offset(before, caret)));
            } else if (kind == 1 && caret > 0) {
                what = "Backspace at " + std::to_string(caret);
                placeCaret();
                screen.Press(ImGuiKey_Backspace);
                edited(before.substr(0, offset(before, caret - 1)) + before.substr(offset(before, caret)));
            } else if (kind == 2) {
                what = "paste at " + std::to_string(caret);
                placeCaret();
                ImGui::SetClipboardText("改\r\n行");
                screen.Press(ImGuiKey_V, ImGuiMod_Ctrl);
                edited(before.substr(0, offset(before, caret)) + "改\n行" + before.substr(offset(before, caret)));
            } else if (kind == 3 && !marks.empty()) {
                const TextMark& m = marks[random() % marks.size()];
                what = "apply " + std::to_string(m.id);
                ApplySuggestions({static_cast<size_t>(m.id)}); // what its 適用 does (the list may have scrolled it away)
                edited(before.substr(0, m.begin) + changes[m.id].second + before.substr(m.end));
            } else if (kind == 4 && !marks.empty() && screen.HasItem("すべて適用")) {
                what = "apply all";
                std::sort(marks.begin(), marks.end(), [](const TextMark& a, const TextMark& b) { return a.begin < b.begin; });
                std::string text;
                size_t from = 0;
                for (const TextMark& m : marks) {
                    if (m.begin < from)
                        continue; // overlapping: the one that begins first wins
                    text += before.substr(from, m.begin - from) + changes[m.id].second;
                    from = m.end;
                }
                screen.Click("すべて適用");
                edited(text + before.substr(from));
            } else if (kind == 5) {
                what = "Ctrl+Z";
                Keys(ImGuiKey_Z);
                if (now > 0)
                    --now;
            } else if (kind == 6) {
                what = "Ctrl+Y";
                Keys(ImGuiKey_Y);
                if (now + 1 < states.size())
                    ++now;
            } else if (kind == 7 && !marks.empty()) {
                // One applied, undone and applied again, then 元に戻す: each stage is exactly the one before it.
                const TextMark& m = marks[random() % marks.size()];
                size_t id = static_cast<size_t>(m.id);
                what = "apply, undo, apply, restore " + std::to_string(id);
                const std::string after = before.substr(0, m.begin) + changes[id].second + before.substr(m.end);
                ApplySuggestions({id});
                ASSERT_EQ(g_textBuffer, after) << what;
                Keys(ImGuiKey_Z);
                ASSERT_EQ(g_textBuffer, before) << what;
                screen.Frame();
                ApplySuggestions({id});
                ASSERT_EQ(g_textBuffer, after) << what << ": applied again";
                screen.Frame();
                ASSERT_EQ(SuggestionState(id), FindingState::Applied) << what;
                RestoreSuggestion(id);
                ASSERT_EQ(g_textBuffer, before) << what << ": restored";
                edited(after);
                edited(before);
            } else {
                continue;
            }
            screen.Frame();
            ASSERT_EQ(g_textBuffer, states[now]) << "seed " << seed << ", step " << step << ": " << what;
            for (const TextMark& m : SuggestionMarks())
                ASSERT_EQ(g_textBuffer.substr(m.begin, m.end - m.begin), changes[m.id].first)
                    << "seed " << seed << ", step " << step << ": " << what;
        }
    }
}

// 変更の確認: the view's diff is of the text as it is now, with `count` changes, and its list is drawn.
static bool UntilChangesListed(ScreenDriver& screen, size_t count)
{
    bool listed = screen.FramesUntil([&] { return ChangesCurrent() && LastChanges()->changes.size() == count; }, 5s);
    screen.Frame();
    return listed;
}

static std::pair<size_t, size_t> ManuscriptSelection()
{
    const Document& doc = ManuscriptView().doc;
    return {SelectionBegin(doc), SelectionEnd(doc)};
}

// 変更の確認 after すべて適用: the changes listed against the opened file or the text before the check, one reverted
// alone and all at once (each one undo step), F8 walking through them.
TEST_F(Applying, ChangeViewRevertOneAllAndUndoAfterApplyAll)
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

    // After a check: against its text, counted before the view is shown, in its switch.
    ASSERT_TRUE(UntilChangesListed(screen, 3));
    screen.Click("変更の確認 (3)###changes");
    screen.Click("開いたとき");
    ASSERT_TRUE(UntilChangesListed(screen, 4));
    for (const char* listed : {"1 行目  「まで」 → 「へ」", "3 行目  「以」 → 「意」", "4 行目  （追加） 「ら」",
                               "5 行目  （追加） 「追記」"})
        EXPECT_NE(screen.Texts().find(listed), std::string::npos) << listed;
    // The diff in the view: the deleted stretch before what stands in its place, each marked.
    const TextViewState& view = CurrentScreen().changes.view;
    EXPECT_EQ(view.doc.text.rfind("遠くまでへ行きました。", 0), 0u);
    const std::vector<TextMark>& marks = LastChanges()->marks;
    EXPECT_TRUE(marks[0].strike && marks[0].begin == 6 && marks[0].end == 12);
    EXPECT_TRUE(!marks[1].strike && marks[1].begin == 12);
    // Without its struck stretches the view's text is the manuscript; without the others, the file as opened.
    for (bool struck : {true, false}) {
        std::string without;
        size_t from = 0;
        for (const TextMark& m : marks)
            if (m.strike == struck) {
                without.append(view.doc.text, from, m.begin - from);
                from = m.end;
            }
        without.append(view.doc.text, from, std::string::npos);
        EXPECT_EQ(without, struck ? fixed : opened);
    }

    screen.Click("チェックの前");
    ASSERT_TRUE(UntilChangesListed(screen, 3));
    screen.Click("元に戻す##change1");
    EXPECT_EQ(g_textBuffer, "遠くへ行きました。\n\n次の段落は以外と短い。\n𠮷野家で食べられる。\nここは変えない行です。追記");
    Keys(ImGuiKey_Z); // the revert is one step of the manuscript's own undo
    EXPECT_EQ(g_textBuffer, fixed);
    ASSERT_TRUE(UntilChangesListed(screen, 3));
    screen.Click("すべて元に戻す");
    EXPECT_EQ(g_textBuffer, checked);
    ASSERT_TRUE(UntilChangesListed(screen, 0));
    EXPECT_NE(screen.Texts().find("変更はありません"), std::string::npos);
    Keys(ImGuiKey_Z);
    EXPECT_EQ(g_textBuffer, fixed);

    // F8 and Shift+F8 select each change in the manuscript in turn, round again after the last.
    ASSERT_TRUE(UntilChangesListed(screen, 3));
    Keys(ImGuiKey_Home);
    const std::vector<DiffChange> changes = LastChanges()->changes;
    for (int expected : {0, 1, 2, 0}) {
        screen.Press(ImGuiKey_F8);
        EXPECT_EQ(ManuscriptSelection(), std::make_pair(changes[expected].textBegin, changes[expected].textEnd)) << expected;
    }
    screen.Press(ImGuiKey_F8, ImGuiMod_Shift);
    EXPECT_EQ(ManuscriptSelection(), std::make_pair(changes[2].textBegin, changes[2].textEnd));
    EXPECT_EQ(g_textBuffer, fixed); // walking changes nothing
}

// 保存したとき follows each save; opening another file compares with it, never with the last manuscript's check.
TEST_F(Applying, ChangeViewSavedAndOpenedBases)
{
    WriteFile("a.txt", "一行目。\n二行目。");
    OpenDroppedFile("a.txt");
    ASSERT_EQ(g_textBuffer, "一行目。\n二行目。");
    NoteCheckStarted(g_textBuffer);
    Keys(ImGuiKey_End);
    screen.Type("追加");
    ASSERT_TRUE(UntilChangesListed(screen, 1));
    screen.Click(std::string("変更の確認 (1)###changes"));
    screen.Click("保存したとき");
    ASSERT_TRUE(UntilChangesListed(screen, 1));
    SaveManuscriptFile();
    ASSERT_EQ(ReadFile("a.txt"), "一行目。\n二行目。追加");
    ASSERT_TRUE(UntilChangesListed(screen, 0));
    screen.Click("開いたとき");
    ASSERT_TRUE(UntilChangesListed(screen, 1));

    screen.Click("チェックの前");
    WriteFile("b.txt", "別の原稿です。");
    OpenDroppedFile("b.txt");
    ASSERT_EQ(g_textBuffer, "別の原稿です。");
    ASSERT_TRUE(UntilChangesListed(screen, 0));
    EXPECT_EQ(CurrentScreen().changes.base, ChangeBase::Opened);
    EXPECT_TRUE(screen.ItemDisabled("チェックの前"));
}

// A diff made for an older text is never shown as the current one, and reverting waits for the new one.
TEST_F(Applying, ChangeViewAnOlderTextsDiffIsDropped)
{
    g_textBuffer = "一行目です。";
    NoteManuscriptOpened(g_textBuffer);
    ASSERT_TRUE(UntilChangesListed(screen, 0));
    screen.Click("変更の確認 (0)###changes");
    Keys(ImGuiKey_End);
    screen.Type("あ");
    EXPECT_FALSE(ChangesCurrent());
    EXPECT_FALSE(RevertChange(0));
    ASSERT_TRUE(UntilChangesListed(screen, 1));
    EXPECT_TRUE(RevertChange(0));
    EXPECT_EQ(g_textBuffer, "一行目です。");
}

// The suggestions in the text's order, each line named at its first item; the reply's order as a choice, kept.
TEST_F(Applying, SuggestionsAreListedInTheTextsOrderOrTheReplys)
{
    g_textBuffer = "一行目に誤字がある。\n二行目は以外と短い。\n三行目で食べれる。";
    CurrentScreen().prefs.listSplit = 0.95f; // room for all four
    screen.Frame();
    Check({{{"category", "文法"}, {"original", "食べれる"}, {"replacement", "食べられる"}, {"reason", "r"}},
           {{"category", "表現"}, {"original", "どこにもない"}, {"replacement", "x"}, {"reason", "r"}},
           {{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"}, {"reason", "r"}},
           {{"category", "誤字脱字"}, {"original", "誤字が"}, {"replacement", "誤りが"}, {"reason", "r"}}});
    auto top = [&](int i) { return screen.ItemRect("適用##" + std::to_string(i)).Min.y; };
    EXPECT_LT(top(3), top(2));
    EXPECT_LT(top(2), top(0));
    EXPECT_LT(top(0), top(1)); // not found in the text: last
    const std::string& texts = screen.Texts();
    EXPECT_LT(texts.find("1 行目"), texts.find("2 行目"));
    EXPECT_LT(texts.find("2 行目"), texts.find("3 行目"));
    screen.Click("並び: 本文順");
    screen.Frame();
    EXPECT_TRUE(CurrentScreen().prefs.replyOrder);
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(top(i), top(i + 1));
    EXPECT_NE(std::string(ImGui::SaveIniSettingsToMemory()).find("SuggestionOrder=reply\n"), std::string::npos);
    screen.Click("並び: 回答順");
    EXPECT_FALSE(CurrentScreen().prefs.replyOrder);
    // A new check of the same text with as many suggestions, in another order: listed in the text's order again.
    Check({{{"category", "誤字脱字"}, {"original", "誤字が"}, {"replacement", "誤りが"}, {"reason", "r"}},
           {{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"}, {"reason", "r"}},
           {{"category", "表現"}, {"original", "どこにもない"}, {"replacement", "x"}, {"reason", "r"}},
           {{"category", "文法"}, {"original", "食べれる"}, {"replacement", "食べられる"}, {"reason", "r"}}});
    EXPECT_LT(top(0), top(1));
    EXPECT_LT(top(1), top(3));
    EXPECT_LT(top(3), top(2));
}

// A category's chip lists only its suggestions; 「このカテゴリをすべて適用」 is one undo step, 「…無視」 sets its open ones
// aside and leaves the others.
TEST_F(Applying, ACategoryIsAppliedOrIgnoredAsOne)
{
    const std::string manuscript = "次の段落は以外と短い。食べれる。誤字がある。";
    g_textBuffer = manuscript;
    screen.Frame();
    Check({{{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"}, {"reason", "r"}},
           {{"category", "文法"}, {"original", "食べれる"}, {"replacement", "食べられる"}, {"reason", "r"}},
           {{"category", "誤字脱字"}, {"original", "誤字が"}, {"replacement", "誤りが"}, {"reason", "r"}}});
    EXPECT_FALSE(screen.HasItem(kApplyCategoryButton));
    screen.Click("誤字脱字 2##chip.誤字脱字");
    screen.Frame();
    EXPECT_TRUE(screen.HasItem("適用##0"));
    EXPECT_FALSE(screen.HasItem("適用##1"));
    EXPECT_TRUE(screen.HasItem("適用##2"));
    screen.Click(kApplyCategoryButton);
    EXPECT_EQ(g_textBuffer, "次の段落は意外と短い。食べれる。誤りがある。");
    screen.Frame();
    EXPECT_TRUE(screen.HasItem("誤字脱字 0##chip.誤字脱字"));
    Keys(ImGuiKey_Z); // the category's apply at once
    EXPECT_EQ(g_textBuffer, manuscript);
    screen.Frame();
    screen.Click(kIgnoreCategoryButton);
    screen.Frame();
    EXPECT_EQ(SuggestionState(0), FindingState::Ignored);
    EXPECT_EQ(SuggestionState(1), FindingState::Open);
    EXPECT_EQ(SuggestionState(2), FindingState::Ignored);
    EXPECT_EQ(g_textBuffer, manuscript);
    screen.Click("誤字脱字 0##chip.誤字脱字"); // chosen again: all listed
    screen.Frame();
    EXPECT_TRUE(screen.HasItem("適用##1"));
    EXPECT_FALSE(screen.HasItem(kApplyCategoryButton));
    screen.Click("文法 1##chip.文法");
    screen.Frame();
    EXPECT_FALSE(screen.HasItem("適用##0"));
    RestoreSuggestion(0); // open again, marked
    screen.Frame();
    TextViewSelect(ManuscriptView(), 0, 0);
    GoToFinding(false); // to 以外と, which the chip leaves out: the list shows all again, with it
    screen.Frame();
    EXPECT_TRUE(CurrentScreen().suggestions.category.empty());
    EXPECT_TRUE(screen.HasItem("適用##0"));
}

// Items of both lists show the sentence their span stands in, not the span alone.
TEST_F(Applying, ItemsShowTheirSentence)
{
    g_textBuffer = "前の文です。今日は東京に大阪に行った。\n次の行では以外と短い。";
    screen.Frame();
    ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning(); }, 10s));
    ASSERT_GE(IndexOf("doubled-joshi"), 0);
    Check({{{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"}, {"reason", "r"}}});
    const std::string& texts = screen.Texts();
    EXPECT_NE(texts.find("「今日は東京に大阪に行った。」"), std::string::npos) << texts;
    EXPECT_NE(texts.find("「次の行では以外と短い。」"), std::string::npos) << texts;
}

// The lists, their items' buttons and the card follow the panes' text size.
TEST_F(Applying, ListsFollowTheTextSize)
{
    g_textBuffer = "次の段落は以外と短い。食べれる。";
    screen.Frame();
    Check({{{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"}, {"reason", "r"}}});
    ASSERT_TRUE(screen.FramesUntil([] { return !LocalCheckRunning(); }, 10s));
    auto height = [&](const char* label) { return screen.ItemRect(label).GetHeight(); };
    const float apply = height("適用##0"), fixAll = height("すべて修正"), applyAll = height("すべて適用");
    const float summaryRow = CurrentScreen().suggestions.summaryView.lineHeight;
    for (int steps : {5, 7}) { // 28 and 36 pixels: about 150 % and 200 % of 18
        StepTextSize(0);
        for (int i = 0; i < steps; ++i)
            StepTextSize(+1);
        screen.Frame();
        screen.Frame();
        float scale = PaneTextSize() / ImGui::GetStyle().FontSizeBase;
        for (auto [label, was] : {std::pair{"適用##0", apply}, {"すべて修正", fixAll}, {"すべて適用", applyAll}}) {
            SCOPED_TRACE(label);
            EXPECT_GT(height(label), was * (1.0f + (scale - 1.0f) * 0.5f)); // the frame padding stays
            EXPECT_LE(height(label), was * scale + 1.0f);                   // a list inside a list: not twice
        }
        // The summary's view inside the list, too, at the panes' size once.
        EXPECT_NEAR(CurrentScreen().suggestions.summaryView.lineHeight, summaryRow * scale, 2.0f);
    }
    StepTextSize(0);
    screen.Frame();
}
