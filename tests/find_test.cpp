// Finding in the manuscript: exact, width and case alike, positions in the original bytes, and matches kept up to date
// around an edit.
#include "text/document.h"
#include "text/find.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

static std::vector<std::string> Found(const std::string& text, const std::string& needle, FindOptions options)
{
    std::vector<std::string> out;
    for (const FindMatch& m : FindAll(text, needle, options))
        out.push_back(text.substr(m.begin, m.end - m.begin));
    return out;
}

TEST(Find, MatchesAsTheTogglesSay)
{
    const FindOptions exact, width{true, false}, caseless{false, true}, both{true, true};
    struct Case {
        const char* text;
        const char* needle;
        FindOptions options;
        std::vector<std::string> found;
    } cases[] = {
        {"サーバとサーバーとｻｰﾊﾞ", "サーバ", exact, {"サーバ", "サーバ"}},
        {"サーバとサーバーとｻｰﾊﾞ", "サーバ", width, {"サーバ", "サーバ", "ｻｰﾊﾞ"}},
        {"ｻｰﾊﾞ", "ｻｰﾊ", width, {}},                        // ﾊﾞ is バ, not ハ
        {"ﾊﾟﾝとパン", "パン", width, {"ﾊﾟﾝ", "パン"}},
        {"ｳﾞｧｲｵﾘﾝ", "ヴァイオリン", width, {"ｳﾞｧｲｵﾘﾝ"}},
        {"ＡＢＣとABCとabc", "ABC", exact, {"ABC"}},
        {"ＡＢＣとABCとabc", "ABC", width, {"ＡＢＣ", "ABC"}},
        {"ＡＢＣとABCとabc", "ABC", caseless, {"ABC", "abc"}},
        {"ＡＢＣとABCとabc", "ａｂｃ", both, {"ＡＢＣ", "ABC", "abc"}},
        {"ＡＢＣとａｂｃ", "ＡＢＣ", caseless, {"ＡＢＣ", "ａｂｃ"}},
        {"全角　空白と半角 空白", "角 空", width, {"角　空", "角 空"}},
        {"Ｗｉ－Ｆｉ", "wi-fi", both, {"Ｗｉ－Ｆｉ"}},
        {"ÉCOLE école", "école", caseless, {"ÉCOLE", "école"}},
        {"aaaa", "aa", exact, {"aa", "aa"}},                // never overlapping
        {"aaaa", "", exact, {}},
        {"", "a", both, {}},
        {"ﾞﾞ", "゛", width, {"ﾞ", "ﾞ"}},                  // a lone mark is a character of its own
    };
    for (const Case& c : cases)
        EXPECT_EQ(Found(c.text, c.needle, c.options), c.found) << c.text << " / " << c.needle;
}

TEST(Find, ReplacingEveryMatchIsOneStepThatUndoesByteForByte)
{
    Document doc;
    const std::string text = "サーバを再起動。ｻｰﾊﾞ管理者とサーバ室。";
    ResetDocument(doc, text);
    auto matches = FindAll(doc.text, "サーバ", {true, false});
    ASSERT_EQ(matches.size(), 3u);
    ASSERT_TRUE(ReplaceRanges(doc, ReplaceEdits(matches, "サーバー")));
    EXPECT_EQ(doc.text, "サーバーを再起動。サーバー管理者とサーバー室。");
    ASSERT_TRUE(Undo(doc));
    EXPECT_EQ(doc.text, text);
    ASSERT_TRUE(Redo(doc));
    EXPECT_EQ(doc.text, "サーバーを再起動。サーバー管理者とサーバー室。");
}

// After any edit, the matches kept up to date around it are those a whole new search finds. (Needles that overlap
// themselves, ーー in ーーーー, may pair a long run differently after an edit: every match kept is still a match.)
TEST(Find, MatchesFollowEditsAsAWholeSearchWould)
{
    std::mt19937 random(22);
    const char* pieces[] = {"a", "A", "ａ", "ab", "ｶ", "ﾞ", "カ", "ガ", "。", "\n", "b", "あ"};
    const char* needles[] = {"a", "ab", "ガ", "カa", "ﾞa"};
    for (FindOptions options : {FindOptions{}, FindOptions{true, true}}) {
        for (const char* needle : needles) {
            std::string text;
            for (int i = 0; i < 60; ++i)
                text += pieces[random() % 12];
            auto matches = FindAll(text, needle, options);
            for (int step = 0; step < 200; ++step) {
                size_t a = ClampToCodePoint(text, random() % (text.size() + 1));
                size_t b = ClampToCodePoint(text, std::min(text.size(), a + random() % 12));
                std::string inserted;
                for (int i = random() % 4; i > 0; --i)
                    inserted += pieces[random() % 12];
                text.replace(a, b - a, inserted);
                FindAfterChange(matches, text, needle, options, {a, b, a + inserted.size()});
                auto expected = FindAll(text, needle, options);
                ASSERT_EQ(matches.size(), expected.size()) << text << " / " << needle;
                for (size_t i = 0; i < matches.size(); ++i)
                    ASSERT_TRUE(matches[i].begin == expected[i].begin && matches[i].end == expected[i].end) << text;
            }
        }
    }
}
