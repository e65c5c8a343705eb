/*
 * Runs one mixed list of suggestions through the text formats and compares the output exactly. The
 * first three tests locate the list in the manuscript, then pass list and positions together to
 * the JSON, one-line and not-applied writers. The last needs no manuscript, since Markdown shows
 * no positions.
 */
#include "text/suggestion_format.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

// 𠮷 and an emoji before the spans, CR LF line breaks, and one suggestion that is not in the text.
static const std::string kManuscript = "𠮷野家🍣の話。\r\n以外と簡単\r\nです。\r\n";
// The second original has a bare LF where the manuscript has CR LF, so an exact search would miss
// it. The tab in its reason exercises escaping.
static const std::vector<Suggestion> kSuggestions = {
    {"誤字脱字", "以外と", "意外と", "「意外」が正しい表記です。", true},
    {"冗長", "簡単\nです", "簡単", "改行\tをまたぐ", true},
    {"表現", "存在しない", "x", "", true},
    {"構成", "", "", "段落を分けましょう。", false},
};

TEST(SuggestionFormat, JsonHasPositionsInCodePoints)
{
    std::vector<Located> located = LocateSuggestions(kManuscript, kSuggestions);
    std::string out = SuggestionsJson("## 講評\n良い", kSuggestions, located, kManuscript);
    ASSERT_EQ(out.back(), '\n');
    json document = json::parse(out);
    EXPECT_EQ(document["summary"], "## 講評\n良い");
    // Stops here on a wrong size, because the checks below index into the array.
    ASSERT_EQ(document["suggestions"].size(), kSuggestions.size());
    // 𠮷 野 家 🍣 の 話 。 CR LF: the span starts at code point 9 on line 2
    json first = {{"category", "誤字脱字"}, {"original", "以外と"}, {"replacement", "意外と"},
                  {"reason", "「意外」が正しい表記です。"}, {"found", true}, {"line", 2}, {"column", 1},
                  {"start", 9}, {"end", 12}};
    // Comparing whole objects also fails on a missing or extra field.
    EXPECT_EQ(document["suggestions"][0], first);
    // loosely found across CR LF: 簡 単 CR LF で す
    EXPECT_EQ(document["suggestions"][1]["line"], 2);
    EXPECT_EQ(document["suggestions"][1]["column"], 4);
    // 以外と ends at 12, where this span starts; 簡単 (2), CR LF (2) and です (2) bring its end to 18.
    EXPECT_EQ(document["suggestions"][1]["start"], 12);
    EXPECT_EQ(document["suggestions"][1]["end"], 18);
    for (size_t i : {2, 3}) {
        EXPECT_EQ(document["suggestions"][i]["found"], false);
        for (const char* key : {"line", "column", "start", "end"})
            EXPECT_TRUE(document["suggestions"][i][key].is_null()) << i << key;
    }
    // the fields in the documented order
    EXPECT_LT(out.find("\"category\""), out.find("\"original\""));
    EXPECT_LT(out.find("\"end\""), out.find("\"category\"", out.find("\"end\"")));
    EXPECT_LT(out.find("\"summary\""), out.find("\"suggestions\""));
}

TEST(SuggestionFormat, UnixHasOneLinePerSuggestion)
{
    std::vector<Located> located = LocateSuggestions(kManuscript, kSuggestions);
    // Line breaks and tabs come out as \n and \t escapes, so a suggestion can't spill onto a
    // second line. Those not located carry no line and column after the name.
    EXPECT_EQ(SuggestionsUnix("-", kSuggestions, located, kManuscript),
              "-:2:1: [誤字脱字] 以外と → 意外と (「意外」が正しい表記です。)\n"
              "-:2:4: [冗長] 簡単\\nです → 簡単 (改行\\tをまたぐ)\n"
              "-: [表現] 存在しない → x（本文中に見つかりません）\n"
              "-: [構成]  →  (段落を分けましょう。)（本文中に見つかりません）\n");
    EXPECT_EQ(SuggestionsUnix("記事.txt", {}, {}, kManuscript), "");
}

TEST(SuggestionFormat, NotAppliedListsWhatFixLeftAlone)
{
    std::vector<Suggestion> suggestions = kSuggestions;
    suggestions.push_back({"表現", "外と簡", "外と", "", true}); // overlaps the first
    // です also lies inside the second suggestion's span (16 to 18 within 12 to 18), yet the reason
    // expected below is the control character, not the overlap.
    suggestions.push_back({"表現", "です", "で\x1B[2Jす", "", true}); // a control character
    std::vector<Located> located = LocateSuggestions(kManuscript, suggestions);
    std::vector<Finding> findings = SuggestionFindings(kManuscript, suggestions, located);
    ApplyPlan plan = PlanApply(findings, AllFindings(findings), kManuscript);
    Document doc;
    ResetDocument(doc, kManuscript);
    ASSERT_TRUE(ReplaceRanges(doc, plan.edits));
    // Only the first two suggestions took effect; the second replaced the CR LF inside its span
    // too, joining the lines.
    EXPECT_EQ(doc.text, "𠮷野家🍣の話。\r\n意外と簡単。\r\n");
    // Lines follow the order of the list, not the kind of reason.
    EXPECT_EQ(FindingsNotApplied("a.txt", findings, plan),
              "a.txt: [表現] 存在しない → x（本文中に見つかりません）\n"
              "a.txt: [構成]  →  (段落を分けましょう。)（置き換える文がないため適用できません）\n"
              "a.txt: [表現] 外と簡 → 外と（ほかの指摘と範囲が重なるため適用していません）\n"
              "a.txt: [表現] です → で\\x1B[2Jす（置き換える文に制御文字が含まれているため適用できません）\n");
}

TEST(SuggestionFormat, MarkdownHoldsEachChangeAndReasonAsReadableItems)
{
    struct Case {
        std::string summary;
        std::vector<Suggestion> suggestions;
        // Continuation lines are indented three spaces, the width of "1. ", which keeps them
        // inside the numbered item. An empty replacement reads （削除）, and an empty category その他.
        std::string expected;
    } cases[] = {
        {"読みやすい文章です。",
         {{"誤字脱字", "見れる", "見られる", "ら抜き言葉です。", true}, {"冗長", "とても", "", "削れます。", true}},
         "## 要約\n\n読みやすい文章です。\n\n## 指摘（2 件）\n\n"
         "1. **[誤字脱字]** 「見れる」 → 「見られる」\n   ら抜き言葉です。\n\n"
         "2. **[冗長]** 「とても」 → （削除）\n   削れます。\n\n"},
        // No summary; a span over two lines stays in its item; one that names no replacement shows no arrow.
        {"",
         {{"構成", "一行目\n二行目", "一行目。二行目", "", true}, {"", "段落", "", "順序を見直しましょう。", false}},
         "## 指摘（2 件）\n\n1. **[構成]** 「一行目\n   二行目」 → 「一行目。二行目」\n\n"
         "2. **[その他]** 「段落」\n   順序を見直しましょう。\n\n"},
        {"", {}, "## 指摘（0 件）\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestionsMarkdown(c.summary, c.suggestions), c.expected);
}
