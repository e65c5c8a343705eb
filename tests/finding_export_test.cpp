// 「指摘を書き出す」: findings as CSV and as a Markdown table, read back as a spreadsheet or a renderer would.
#include "text/finding_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The four states in one text: one open, one applied, one ignored, one not found.
static std::vector<Finding> Sample(std::string& text, IgnoreRegistry& ignores)
{
    text = "一行目。\n今日わ、晴れ。\n見れる。";
    std::vector<Finding> findings = {
        MakeSuggestionFinding("誤字脱字", "今日わ", "今日は", "「わ」は誤り, \"は\" が正しい", true),
        MakeSuggestionFinding("表現", "見れる", "見られる", "ら抜き\n言葉", true),
        MakeSuggestionFinding("=HYPERLINK(\"x\")", "一行目", "-1行目", "@注意 | *強調* <b>", true),
        MakeSuggestionFinding("その他", "ない文", "x", "\tr", false),
    };
    // The fourth finding stays unplaced, since its original does not occur in the text and find
    // would give npos.
    for (size_t i = 0; i < 3; i++) {
        size_t at = text.find(findings[i].original);
        PlaceFinding(findings[i], text, at, at + findings[i].original.size());
    }
    Ignore(ignores, findings[2]);
    size_t at = text.find("見れる");
    // The three characters of 見れる take 9 bytes and the four of 見られる take 12, hence the old end at
    // + 9 and the new end at + 12 passed on below.
    text.replace(at, 9, "見られる"); // applied, the anchor following the edit
    FollowChange(findings[1], {at, at + 9, at + 12});
    return findings;
}

TEST(FindingExport, CsvQuotesAsRfc4180AndOpensNoFormula)
{
    std::string text;
    IgnoreRegistry ignores;
    std::vector<Finding> findings = Sample(text, ignores);
    // A comma, quote or line break puts a field in quotes, with inner quotes doubled; a leading =,
    // -, @ or tab gets an apostrophe first, so the HYPERLINK category shows both.
    EXPECT_EQ(FindingsCsv(findings, text, ignores),
              "\xEF\xBB\xBF"
              "カテゴリ,行,元の文,修正案,理由,状態\r\n"
              "誤字脱字,2,今日わ,今日は,\"「わ」は誤り, \"\"は\"\" が正しい\",未対応\r\n"
              "表現,3,見れる,見られる,\"ら抜き\n言葉\",適用済み\r\n"
              "\"'=HYPERLINK(\"\"x\"\")\",1,一行目,'-1行目,'@注意 | *強調* <b>,無視\r\n"
              "その他,,ない文,,'\tr,見つからない\r\n");
    EXPECT_EQ(FindingsCsv({}, text), "\xEF\xBB\xBF" "カテゴリ,行,元の文,修正案,理由,状態\r\n");
}

TEST(FindingExport, MarkdownTableKeepsEachFieldInItsCell)
{
    std::string text;
    IgnoreRegistry ignores;
    std::vector<Finding> findings = Sample(text, ignores);
    // Here the line break becomes <br> and |, *, < and > take a backslash, while a leading =, -, @
    // or tab stays bare.
    EXPECT_EQ(FindingsMarkdown(findings, text, ignores),
              "| カテゴリ | 行 | 元の文 | 修正案 | 理由 | 状態 |\n"
              "|---|---:|---|---|---|---|\n"
              "| 誤字脱字 | 2 | 今日わ | 今日は | 「わ」は誤り, \"は\" が正しい | 未対応 |\n"
              "| 表現 | 3 | 見れる | 見られる | ら抜き<br>言葉 | 適用済み |\n"
              "| =HYPERLINK(\"x\") | 1 | 一行目 | -1行目 | @注意 \\| \\*強調\\* \\<b\\> | 無視 |\n"
              "| その他 |  | ない文 |  | \tr | 見つからない |\n");
}
