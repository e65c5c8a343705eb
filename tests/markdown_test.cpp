#include "text/markdown.h"

#include "support/markdown_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A span as a reader sees it: its style, level and the text it covers.
struct Styled {
    MarkdownStyle style;
    int level;
    std::string text;
    bool operator==(const Styled& o) const { return style == o.style && level == o.level && text == o.text; }
};

static std::ostream& operator<<(std::ostream& os, const Styled& s)
{
    return os << "{" << int(s.style) << ", " << s.level << ", \"" << s.text << "\"}";
}

static std::vector<Styled> StyledOf(const RenderedMarkdown& r)
{
    std::vector<Styled> out;
    for (const MarkdownSpan& s : r.spans)
        out.push_back({s.style, s.level, r.text.substr(s.begin, s.end - s.begin)});
    return out;
}

// Each indent as the text of its line up to where the continuation rows align.
static std::vector<std::string> IndentsOf(const RenderedMarkdown& r)
{
    std::vector<std::string> out;
    for (const MarkdownIndent& i : r.indents)
        out.push_back(r.text.substr(i.lineBegin, i.textBegin - i.lineBegin));
    return out;
}

static bool IsUtf8Boundary(const std::string& s, size_t at)
{
    return at == s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
}

static void ExpectWellFormed(const RenderedMarkdown& r, const std::string& input)
{
    ASSERT_EQ(CheckRendered(r, input), "") << input;
}

using S = MarkdownStyle;

TEST(Markdown, RendersEachConstructAsAReaderExpects)
{
    struct Case {
        const char* markdown;
        const char* text;
        std::vector<Styled> spans;
        std::vector<std::string> indents;
    } cases[] = {
        // Paragraphs: a blank line between them, a soft break kept as a line break.
        {"一段落目。\n続きの行。\n\n二段落目。", "一段落目。\n続きの行。\n\n二段落目。", {}, {}},
        {"改行\\\n強制", "改行\n強制", {}, {}},
        // Headings without their marks, on lines of their own, with their level.
        {"## 総評\n全体に読みやすい。", "総評\n\n全体に読みやすい。", {{S::Heading, 2, "総評"}}, {}},
        {"# 一\n### 三\n見出し\n===", "一\n\n三\n\n見出し",
         {{S::Heading, 1, "一"}, {S::Heading, 3, "三"}, {S::Heading, 1, "見出し"}}, {}},
        {"## **誤字**の指摘", "誤字の指摘", {{S::Heading, 2, "誤字の指摘"}, {S::Strong, 0, "誤字"}}, {}},
        // Inline styles without their marks.
        {"**誤字**と*強調*と~~削除~~と`code`", "誤字と強調と削除とcode",
         {{S::Strong, 0, "誤字"}, {S::Emphasis, 0, "強調"}, {S::Strike, 0, "削除"}, {S::Code, 0, "code"}}, {}},
        {"***両方***", "両方", {{S::Emphasis, 0, "両方"}, {S::Strong, 0, "両方"}}, {}},
        // Strong text in brackets against Japanese words, which CommonMark alone leaves as stars.
        {"「名前わ」は**「名前は」**の誤り", "「名前わ」は「名前は」の誤り", {{S::Strong, 0, "「名前は」"}}, {}},
        {"「a」**「引用」**と**「次」**です", "「a」「引用」と「次」です",
         {{S::Strong, 0, "「引用」"}, {S::Strong, 0, "「次」"}}, {}},
        {"- **誤字脱字**：**「名前わ」**", "・誤字脱字：「名前わ」",
         {{S::ListMarker, 1, "・"}, {S::Strong, 0, "誤字脱字"}, {S::Strong, 0, "「名前わ」"}}, {"・"}},
        {"`**「a」**` と **b**", "**「a」** と b", {{S::Code, 0, "**「a」**"}, {S::Strong, 0, "b"}}, {}},
        // Lists: markers of our own, one item a line, a blank line around the list, nesting under the item's text.
        {"前文\n\n- 一つ目\n- 二つ目\n\n後文", "前文\n\n・一つ目\n・二つ目\n\n後文",
         {{S::ListMarker, 1, "・"}, {S::ListMarker, 1, "・"}}, {"・", "・"}},
        {"1. 初め\n2. 次", "1. 初め\n2. 次", {{S::ListMarker, 1, "1. "}, {S::ListMarker, 1, "2. "}}, {"1. ", "2. "}},
        {"3) 三\n4) 四", "3. 三\n4. 四", {{S::ListMarker, 1, "3. "}, {S::ListMarker, 1, "4. "}}, {"3. ", "4. "}},
        {"- 親\n  - 子\n    - 孫\n- 次", "・親\n　・子\n　　・孫\n・次",
         {{S::ListMarker, 1, "・"}, {S::ListMarker, 2, "・"}, {S::ListMarker, 3, "・"}, {S::ListMarker, 1, "・"}},
         {"・", "　・", "　　・", "・"}},
        {"1. 親\n   - 子", "1. 親\n　　・子", {{S::ListMarker, 1, "1. "}, {S::ListMarker, 2, "・"}}, {"1. ", "　　・"}},
        // An item's later lines start under its text, and wrap there too.
        {"- 一行目\n  二行目", "・一行目\n　二行目", {{S::ListMarker, 1, "・"}}, {"・", "　"}},
        // A loose list keeps its blank lines.
        {"- 一\n\n- 二", "・一\n\n・二", {{S::ListMarker, 1, "・"}, {S::ListMarker, 1, "・"}}, {"・", "・"}},
        {"- [ ] 未\n- [x] 済", "・[ ] 未\n・[x] 済", {{S::ListMarker, 1, "・"}, {S::ListMarker, 1, "・"}},
         {"・[ ] ", "・[x] "}},
        {"- **誤字**: 「名前わ」", "・誤字: 「名前わ」", {{S::ListMarker, 1, "・"}, {S::Strong, 0, "誤字"}}, {"・"}},
        // Code: verbatim, lines and indentation kept, no Markdown inside.
        {"```cpp\nint a;\n  **b**\n\nc\n```", "int a;\n  **b**\n\nc", {{S::Code, 0, "int a;\n  **b**\n\nc"}}, {}},
        {"    indented\n    code", "indented\ncode", {{S::Code, 0, "indented\ncode"}}, {}},
        {"`a  *b*`", "a  *b*", {{S::Code, 0, "a  *b*"}}, {}},
        // Links show their text only; a bare address stays plain text.
        {"[資料](https://example.com/a)を参照", "資料を参照", {{S::Link, 0, "資料"}}, {}},
        {"[押す](javascript:alert(1))", "押す", {{S::Link, 0, "押す"}}, {}},
        {"https://example.com/ を見る", "https://example.com/ を見る", {}, {}},
        {"![図の説明](a.png)", "図の説明", {}, {}},
        // A rule as a line of its own.
        {"上\n\n---\n\n下", "上\n\n────────────────\n\n下", {{S::Rule, 0, "────────────────"}}, {}},
        // Block quotes: a bar on every line.
        {"> 引用\n> 続き\n\n本文", "｜引用\n｜続き\n\n本文", {{S::Quote, 1, "｜引用\n｜続き"}}, {"｜", "｜"}},
        {"> 外\n>> 内", "｜外\n\n｜｜内", {{S::Quote, 1, "｜外\n\n｜｜内"}, {S::Quote, 2, "｜｜内"}}, {"｜", "｜｜"}},
        // Tables as rows of cells.
        {"| 誤 | 正 |\n|---|---|\n| 名前わ | 名前は |\n| `a` | b |", "誤 | 正\n名前わ | 名前は\na | b",
         {{S::Strong, 0, "誤"}, {S::Strong, 0, "正"}, {S::Code, 0, "a"}}, {}},
        // HTML is shown as written, never interpreted; entities are decoded.
        {"<b>太字</b>ではない", "<b>太字</b>ではない", {}, {}},
        {"<div>\n<script>x</script>\n</div>", "<div>\n<script>x</script>\n</div>", {}, {}},
        {"A &amp; B &lt;i&gt; &#12354;&#x3044; &hellip; &nosuch; &#0;", "A & B <i> あい … &nosuch; \uFFFD", {}, {}},
        {"\\*星\\*", "*星*", {}, {}},
        // Nothing in, nothing out; blank lines around the document are dropped.
        {"", "", {}, {}},
        {"\n\n本文\n\n\n", "本文", {}, {}},
    };
    for (const Case& c : cases) {
        RenderedMarkdown r = RenderMarkdown(c.markdown);
        EXPECT_EQ(r.text, c.text) << c.markdown;
        EXPECT_EQ(StyledOf(r), c.spans) << c.markdown;
        EXPECT_EQ(IndentsOf(r), c.indents) << c.markdown;
        ExpectWellFormed(r, c.markdown);
    }
}

// An advice as the service writes it, with everything it tends to use.
static const std::string kAdvice =
    "## 総評\n"
    "全体として読みやすい文章です。\n"
    "ただし、**誤字**がいくつかあります。\n"
    "\n"
    "### 誤字・脱字\n"
    "1. 「名前わ」→「名前は」\n"
    "2. 「生れた」→「生まれた」\n"
    "   - 送り仮名の揺れ\n"
    "   - *常用漢字表*に合わせましょう\n"
    "\n"
    "### より良い表現\n"
    "> どこで生れたかとんと見当がつかぬ。\n"
    "\n"
    "| 原文 | 提案 |\n"
    "|---|---|\n"
    "| とんと | まったく |\n"
    "\n"
    "```text\n"
    "吾輩は猫である。\n"
    "```\n"
    "\n"
    "---\n"
    "詳しくは[表記の手引き](https://example.com/guide)を参照 &amp; `確認`してください。𠮷🙂\n";

TEST(Markdown, AdviceReadsWholeWithoutItsMarks)
{
    RenderedMarkdown r = RenderMarkdown(kAdvice);
    EXPECT_EQ(r.text,
              "総評\n\n全体として読みやすい文章です。\nただし、誤字がいくつかあります。\n\n誤字・脱字\n\n"
              "1. 「名前わ」→「名前は」\n2. 「生れた」→「生まれた」\n　　・送り仮名の揺れ\n　　・常用漢字表に合わせましょう\n\n"
              "より良い表現\n\n｜どこで生れたかとんと見当がつかぬ。\n\n原文 | 提案\nとんと | まったく\n\n吾輩は猫である。\n\n"
              "────────────────\n\n詳しくは表記の手引きを参照 & 確認してください。𠮷🙂");
    ExpectWellFormed(r, kAdvice);
}

// The advice is rendered again each time more of it streams in: every cut must render, at every character.
TEST(Markdown, TablesGiveTheirCellsForAGrid)
{
    using A = MarkdownAlign;
    struct Case {
        std::string markdown;
        std::vector<std::vector<std::string>> rows; // each cell's display text, the header's row first
        std::vector<A> align;
        std::string source; // what copying the table gives
    } cases[] = {
        {"前文\n\n| 誤 | 正 | 理由 |\n|:---|:---:|---:|\n| 名前わ | **名前は** | 誤字 |\n| `a` |  | c |\n\n後文",
         {{"誤", "正", "理由"}, {"名前わ", "名前は", "誤字"}, {"a", "", "c"}}, {A::Left, A::Center, A::Right},
         "| 誤 | 正 | 理由 |\n|:---|:---:|---:|\n| 名前わ | **名前は** | 誤字 |\n| `a` |  | c |\n"},
        {"| a | b |\n|---|---|\n| x |", {{"a", "b"}, {"x", ""}}, {A::Default, A::Default},
         "| a | b |\n|---|---|\n| x |"},
        {"| 見出しだけ |\n|---|\n", {{"見出しだけ"}}, {A::Default}, "| 見出しだけ |\n|---|\n"},
        {"> | a |\n> |---|\n> | b |\n\n本文", {{"a"}, {"b"}}, {A::Default}, "> | a |\n> |---|\n> | b |\n"},
        {"- 項目\n\n  | 「誤」 | **「正」**が良い |\n  |---|---|\n  | 1 | 2 |",
         {{"「誤」", "「正」が良い"}, {"1", "2"}}, {A::Default, A::Default},
         "  | 「誤」 | **「正」**が良い |\n  |---|---|\n  | 1 | 2 |"},
        {"|   |   |\n|---|---|\n| c | d |", {{"", ""}, {"c", "d"}}, {A::Default, A::Default},
         "|   |   |\n|---|---|\n| c | d |"},
    };
    for (const Case& c : cases) {
        RenderedMarkdown r = RenderMarkdown(c.markdown);
        ExpectWellFormed(r, c.markdown);
        ASSERT_EQ(r.tables.size(), 1u) << c.markdown;
        const MarkdownTable& t = r.tables[0];
        std::vector<std::vector<std::string>> rows;
        for (size_t row = 0; row < MarkdownTableRows(t); row++) {
            rows.emplace_back();
            for (size_t column = 0; column < t.align.size(); column++) {
                const MarkdownCell& cell = MarkdownTableCell(t, row, column);
                rows.back().push_back(r.text.substr(cell.begin, cell.end - cell.begin));
            }
        }
        EXPECT_EQ(rows, c.rows) << c.markdown;
        EXPECT_EQ(t.align, c.align) << c.markdown;
        EXPECT_EQ(t.headerRows, 1u) << c.markdown;
        EXPECT_EQ(c.markdown.substr(t.sourceBegin, t.sourceEnd - t.sourceBegin), c.source) << c.markdown;
    }

    // A table half streamed: every cut is a well-formed rendering.
    for (size_t cut = 0; cut <= cases[0].markdown.size(); cut++)
        if (IsUtf8Boundary(cases[0].markdown, cut))
            ExpectWellFormed(RenderMarkdown(cases[0].markdown.substr(0, cut)), cases[0].markdown.substr(0, cut));

    // A cell's styles are the spans inside it: the header's strong text, a body cell's own emphasis.
    RenderedMarkdown r = RenderMarkdown(cases[0].markdown);
    const MarkdownCell bold = MarkdownTableCell(r.tables[0], 1, 1), header = MarkdownTableCell(r.tables[0], 0, 2);
    auto styleOver = [&r](const MarkdownCell& cell) {
        for (const MarkdownSpan& s : r.spans)
            if (s.begin == cell.begin && s.end == cell.end)
                return int(s.style);
        return -1;
    };
    EXPECT_EQ(styleOver(bold), int(S::Strong));
    EXPECT_EQ(styleOver(header), int(S::Strong));
    // Two tables, each with its own cells; a paragraph between them is no table's.
    r = RenderMarkdown("| a |\n|---|\n\n間\n\n| b |\n|---|\n| c |");
    ASSERT_EQ(r.tables.size(), 2u);
    EXPECT_EQ(r.text.substr(r.tables[1].begin, r.tables[1].end - r.tables[1].begin), "b\nc");
    EXPECT_LT(r.tables[0].end, r.text.find("間"));
}

TEST(Markdown, CopyingATableGivesItsMarkdown)
{
    const std::string markdown = "## 指摘\n\n| 誤 | 正 |\n|---|:-:|\n| 名前わ | **名前は** |\n\n以上です。\n";
    const std::string table = "| 誤 | 正 |\n|---|:-:|\n| 名前わ | **名前は** |";
    RenderedMarkdown r = RenderMarkdown(markdown);
    size_t inTable = r.text.find("名前わ"), after = r.text.find("以上");
    struct Case {
        size_t begin, end;
        std::string copied;
    } cases[] = {
        {0, r.text.size(), "指摘\n\n" + table + "\n\n以上です。"},
        {inTable, inTable + 3, table},                    // a part of a cell: the whole table
        {after, r.text.size(), "以上です。"},              // no table: the text shown
        {0, r.text.find("誤"), "指摘\n\n"},               // up to the table, not into it
        {r.text.size(), r.text.size() + 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CopiedMarkdownText(r, markdown, c.begin, c.end), c.copied) << c.begin << "-" << c.end;
}

TEST(Markdown, EveryCutOfAStreamedAdviceRenders)
{
    for (size_t cut = 0; cut <= kAdvice.size(); cut++) {
        if (!IsUtf8Boundary(kAdvice, cut))
            continue;
        std::string part = kAdvice.substr(0, cut);
        RenderedMarkdown r = RenderMarkdown(part);
        ExpectWellFormed(r, part);
        for (const MarkdownSpan& s : r.spans)
            ASSERT_TRUE(IsUtf8Boundary(r.text, s.begin) && IsUtf8Boundary(r.text, s.end)) << part;
    }
}

TEST(Markdown, HalfWrittenMarksShowAsText)
{
    struct Case {
        const char* markdown;
        const char* text;
    } cases[] = {
        {"**途中", "**途中"},
        {"途中の`コード", "途中の`コード"},
        {"[リンク](https://exa", "[リンク](https://exa"},
        {"| 表 | 値 |\n|--", "| 表 | 値 |\n|--"},
        {"```\n閉じていない\nコード", "閉じていない\nコード"},
        {"- ", "・"},
        {"1.", "1. "},
        {"- \n- 二", "・\n・二"},
        {"#", ""},
    };
    for (const Case& c : cases) {
        RenderedMarkdown r = RenderMarkdown(c.markdown);
        EXPECT_EQ(r.text, c.text) << c.markdown;
        ExpectWellFormed(r, c.markdown);
    }
}

TEST(Markdown, BytesThatAreNotUtf8PassThrough)
{
    const std::string cases[] = {
        "\xff\xfe **\x80**",
        "- \xe3\x81",                       // a character cut in two
        "## \xc0\xaf\n\n```\n\xed\xa0\x80\n", // an overlong slash, a surrogate
        std::string("NUL \0 in text", 13),
    };
    for (const std::string& markdown : cases) {
        RenderedMarkdown r = RenderMarkdown(markdown);
        ExpectWellFormed(r, markdown);
    }
    EXPECT_EQ(RenderMarkdown("\xff **\x80**").text, "\xff \x80");
    EXPECT_EQ(RenderMarkdown(std::string("a\0b", 3)).text, "a\uFFFDb");
}
