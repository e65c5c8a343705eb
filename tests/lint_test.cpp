// The lint rules on tables of sentences: what must hit, what must not, and the fix.
#include "support/apply_fixes.h"
#include "text/lint.h"
#include "text/lint_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <iterator>

static bool WordsOpen()
{
    static bool open = OpenLintWords(LintDictionaryFolder(), nullptr);
    return open;
}

static std::string ReadFixture(const char* name)
{
    std::ifstream file(std::string(BREVITA_TEST_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

static std::vector<LintFinding> Of(const std::vector<LintFinding>& all, const char* rule)
{
    std::vector<LintFinding> some;
    for (const LintFinding& f : all)
        if (std::string(f.rule) == rule)
            some.push_back(f);
    return some;
}

struct RuleCase
{
    const char* rule;
    const char* text;
    const char* flagged; // the text under the one finding, or nullptr: the rule must stay silent
    const char* fix;     // nullptr: no fix
};

static const RuleCase kRuleCases[] = {
    // sentence-length: more than 100 characters (the limit itself in SentenceLengthCountsCodePoints)
    {"sentence-length", "短い文です。「あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん。あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん。」と彼は言った。",
     "「あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん。あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん。」と彼は言った。", nullptr},
    // max-ten: more than three 読点 in one sentence; those between two nouns are a list, not clauses
    {"max-ten", "昨日は、友人と、駅前の、喫茶店で、話をした。", "昨日は、友人と、駅前の、喫茶店で、話をした。", nullptr},
    {"max-ten", "昨日は、友人と、駅前の喫茶店で、話をした。次の日、また、同じ店に、行った。", nullptr, nullptr},
    {"max-ten", "作成、翻訳、保守、移植、配布についての手順です。", nullptr, nullptr},
    {"max-ten", "使えますか? 使えます、ただし、設定を、変えれば、動きます。", "使えます、ただし、設定を、変えれば、動きます。", nullptr},
    // kanji-run: more than five kanji in a row
    {"kanji-run", "国際連合安全保障理事会が開かれた。", "国際連合安全保障理事会", nullptr},
    {"kanji-run", "東京都知事に会う。", nullptr, nullptr},
    {"kanji-run", "東京都知事選に行く。", "東京都知事選", nullptr},
    {"kanji-run", "人々生活様式変化。", "人々生活様式変化", nullptr}, // 々 counts as a kanji
    // style-mix: the minority style of each kind of unit; a tie keeps です・ます; quotes do not count
    {"style-mix", "今日は晴れです。公園に行きました。猫がいました。これは良い日である。", "これは良い日である。", nullptr},
    {"style-mix", "今日は晴れだ。公園に行った。猫がいたのだ。楽しかったです。", "楽しかったです。", nullptr},
    {"style-mix", "雨の日は静かである。私は雨が好きです。", "雨の日は静かである。", nullptr},
    {"style-mix", "# はじめに読むべきことだ\n\n本を読みました。面白かったです。「つまらないのだ。」\n", nullptr, nullptr},
    {"style-mix", "本を読んだ。川で泳いだ。とても楽しかったです。", nullptr, nullptr}, // 読んだ is not だ調
    {"style-mix", "昨日は寒かったであるが、今日は暖かいです。", nullptr, nullptr}, // only sentence ends count
    // period: a paragraph of Japanese ends with 。, ！？ or a closing bracket
    {"period", "今日は晴れです。明日は雨です\n", "明日は雨です", nullptr},
    {"period", "# 見出し\n\n- 項目\n本文です。\n", nullptr, nullptr},
    {"period", "次の三つです：\n", nullptr, nullptr},
    {"period", "晴れ．雨．雪．風。\n", "。", "．"},
    {"period", "これで終わりです.\n", ".", "。"},
    {"period", "楽しい一日でした。\U0001F600\n", "\U0001F600", nullptr},
    {"period", "空白が残っています。  \n", "  ", ""},
    {"period", "「これは台詞」\nThis line is English only\n本当ですか？\n", nullptr, nullptr},
    // double-negative
    {"double-negative", "行けないことはない。", "ないことはない", nullptr},
    {"double-negative", "食べられなくはない。", "なくはない", nullptr},
    {"double-negative", "分からないでもない。", "ないでもない", nullptr},
    {"double-negative", "手伝わないものでもない。", "ないものでもない", nullptr},
    {"double-negative", "彼が正しいとは言い切れない。", "とは言い切れない", nullptr},
    {"double-negative", "明日晴れるとも限らない。", "とも限らない", nullptr},
    {"double-negative", "問題は少なくない。", nullptr, nullptr},
    // ra-nuki: 一段 and カ変 verbs take られる
    {"ra-nuki", "ここから富士山が見れる。", "見れる", "見られる"},
    {"ra-nuki", "明日は来れますか。", "来れ", "来られ"},
    {"ra-nuki", "この魚は食べれる。", "食べれる", "食べられる"},
    {"ra-nuki", "昨日はよく寝れなかった。", "寝れ", "寝られ"},
    {"ra-nuki", "その服はまだ着れる。", "着れる", "着られる"},
    {"ra-nuki", "ここから富士山が見られる。", nullptr, nullptr},
    {"ra-nuki", "彼ならやれる。", nullptr, nullptr},      // 五段 verbs: やれる is right
    {"ra-nuki", "箱に入れる。糸が切れる。", nullptr, nullptr},
    {"ra-nuki", "先生に褒められる。", nullptr, nullptr},
    // doubled-joshi: the same particle twice with no other particle, comma or bracket between
    {"doubled-joshi", "私は彼は正しいと思う。", "は", nullptr},
    {"doubled-joshi", "材料不足で代用品で作った。", "で", nullptr},
    {"doubled-joshi", "駅前に先月に店ができた。", "に", nullptr},
    {"doubled-joshi", "兄が弟が好きな本を買った。", "が", nullptr},
    {"doubled-joshi", "北から南から人が来た。", "から", nullptr},
    {"doubled-joshi", "これは`x`は何かを書く。", "は", nullptr},
    {"doubled-joshi", "紙とペンと定規を出して。", "と", nullptr},
    {"doubled-joshi", "本を机をどけて読む。", nullptr, nullptr},   // を is left alone
    {"doubled-joshi", "公園を散歩しながら花の様子を眺めた。", nullptr, nullptr},
    {"doubled-joshi", "私は学生ではありません。", nullptr, nullptr},
    {"doubled-joshi", "東京には行ったが、大阪には行っていない。", nullptr, nullptr},
    {"doubled-joshi", "私は、彼は正しいと思う。", nullptr, nullptr},
    {"doubled-joshi", "この関数は値を返す（詳細は次の章）。", nullptr, nullptr},
    {"doubled-joshi", "走ったり跳んだりする。", nullptr, nullptr},
    {"doubled-joshi", "買うかどうか迷う。", nullptr, nullptr},
    {"doubled-joshi", "彼の友人の家の庭。", nullptr, nullptr},
    // doubled-ga: the adversative が twice in one sentence
    {"doubled-ga", "彼は来たが、私は帰ったが、楽しかった。", "が", nullptr},
    {"doubled-ga", "彼は来たが、楽しくなかった。猫が鳴いたが、誰も来なかった。", nullptr, nullptr},
    {"doubled-ga", "猫が好きだが、犬も好きだ。", nullptr, nullptr}, // 猫が is the subject
    // doubled-conjunction: two sentences in a row opening with the same conjunction, comma or not
    {"doubled-conjunction", "しかし、雨だった。しかし、出かけた。", "しかし", nullptr},
    {"doubled-conjunction", "そして朝が来た。そして皆が起きた。", "そして", nullptr},
    {"doubled-conjunction", "しかし、雨だった。それでも、出かけた。しかし、寒かった。", nullptr, nullptr},
    {"doubled-conjunction", "また、雨だった。またの機会にしよう。", nullptr, nullptr},
    // repeated-word: a word typed twice; reduplicated words are one word
    {"repeated-word", "彼は走る走る。", "走る走る", "走る"},
    {"repeated-word", "私はは学生です。", "はは", "は"},
    {"repeated-word", "人々はますます時々笑う。", nullptr, nullptr},
    {"repeated-word", "画面がカクカクした。いろいろな人がいる。", nullptr, nullptr},
    {"repeated-word", "ここは一一〇番です。", nullptr, nullptr},
    {"repeated-word", "そうだ……。", "……", nullptr},
    // redundant: すること〜できる after a サ変 noun, [サ変名詞]を行う (行う, not 行く)
    {"redundant", "泳ぐことができる。", nullptr, nullptr},
    {"redundant", "人を愛することができる。", nullptr, nullptr},
    {"redundant", "誰でも参加することができます。", "することができ", "でき"},
    {"redundant", "誰でも参加することもできる。", "することもできる", nullptr},
    {"redundant", "参加することは可能だ。", "することは可能", nullptr},
    {"redundant", "調査を行う。", "を行う", "する"},
    {"redundant", "調査を行った。", "を行っ", "し"},
    {"redundant", "調査を行えば分かる。", "を行え", "すれ"},
    {"redundant", "この道を行った先に店がある。", nullptr, nullptr},
    {"redundant", "処理を行う。", nullptr, nullptr},
    {"redundant", "計算を実行する。", "を実行する", "する"},
    {"redundant", "これは重要であると言える。", "であると言え", nullptr},
    {"redundant", "彼は正直であると考えている。", "であると考えてい", nullptr},
    {"redundant", "まず最初に手を洗う。", "まず最初に", "最初に"},
    {"redundant", "違和感を感じた。", "違和感を感じ", "違和感を覚え"},
    // weak-phrase; an intention (行こうと思う) is not a guess
    {"weak-phrase", "雨が降るかもしれない。", "かもしれない", nullptr},
    {"weak-phrase", "これで正しいと思います。", "と思います", nullptr},
    {"weak-phrase", "来週また行こうと思います。", nullptr, nullptr},
    // hankaku-kana: a run becomes full width, sound marks joined
    {"hankaku-kana", "ｶﾞｯｺｳに行く。", "ｶﾞｯｺｳ", "ガッコウ"},
    {"hankaku-kana", "ﾊﾟﾝを食べる。", "ﾊﾟﾝ", "パン"},
    {"hankaku-kana", "ｳﾞｧｲｵﾘﾝ｡", "ｳﾞｧｲｵﾘﾝ｡", "ヴァイオリン。"},
    {"hankaku-kana", "ﾞｱﾞ", "ﾞｱﾞ", "゛ア\u3099"}, // a mark with no composed letter stays a mark
    {"hankaku-kana", "パンとカタカナ。", nullptr, nullptr},
    // nfd: a kana with a separate sound mark, combining or spacing
    {"nfd", "か\u3099っこう。", "か\u3099", "が"},
    {"nfd", "ハ\u309Aン。", "ハ\u309A", "パ"},
    {"nfd", "ホ゜ケットを買う。", "ホ゜", "ポ"},
    {"nfd", "がっこう。", nullptr, nullptr},
    // control-char and zero-width-space: removed; tabs and line breaks are text
    {"control-char", "文字\x01です。", "\x01", ""},
    {"control-char", "文字\u202Eです。", "\u202E", ""},
    {"control-char", "列\tです。\r\n次です。\n", nullptr, nullptr},
    {"zero-width-space", "文字\u200Bです。", "\u200B", ""},
    {"zero-width-space", "\uFEFF文字です。", nullptr, nullptr}, // a byte-order mark at the start is not one
    // exclamation: every ! ? ！ ？ of the writer's own; quoted speech and Yahoo! are left alone
    {"exclamation", "すごい！！", "！！", nullptr},
    {"exclamation", "これは本当？", "？", nullptr},
    {"exclamation", "使えますか? 使えます。", "?", nullptr},
    {"exclamation", "「本当？」と聞いた。Yahoo!で調べた。", nullptr, nullptr},
    // unmatched-bracket: one finding for one fault; emoticons are not brackets
    {"unmatched-bracket", "彼は「行く。と言った。", "「", nullptr},
    {"unmatched-bracket", "彼は行く」と言った。", "」", nullptr},
    {"unmatched-bracket", "これは（秘密)です。", ")", nullptr},
    {"unmatched-bracket", "彼は\"行くと言った。", "\"", nullptr},
    {"unmatched-bracket", "«引用です。", "«", nullptr},
    {"unmatched-bracket", "彼は「『行く』（本当）」と言った。手順1)を見る。楽しい:-)。\"本\"を読む。", nullptr, nullptr},
    // hyouki-yure: the minority spelling, fixed to the majority, on whole words only
    {"hyouki-yure", "全てを見た。すべてを聞いた。すべてを話した。", "全て", "すべて"},
    {"hyouki-yure", "出来ます。できます。できる。", "出来", "でき"},
    {"hyouki-yure", "出来事を話した。できます。", nullptr, nullptr},
    {"hyouki-yure", "全てを見た。すべてを聞いた。", nullptr, nullptr}, // a tie: no majority to follow
    {"hyouki-yure", "設定の変更には時間がかかる。さらに待つ。さらに待つ。", nullptr, nullptr},
    {"hyouki-yure", "サーバーを起動する。サーバーに接続する。サーバを止める。", "サーバ", "サーバー"},
    {"hyouki-yure", "ユーザーの名前。ユーザの名前。", "ユーザ", nullptr}, // a tie: flagged, not fixed
    // misuse: only where the context makes it sure
    {"misuse", "その絵が目に止まった。", "目に止ま", "目に留ま"},
    {"misuse", "シュミレーションを行う。", "シュミレーション", "シミュレーション"},
    {"misuse", "以外と簡単だった。", "以外", "意外"},
    {"misuse", "それ以外と比べる。", nullptr, nullptr},
    {"misuse", "的を射た意見だ。", nullptr, nullptr},
    {"misuse", "新しい設定を適応する。", "を適応", "を適用"},
    // stray-alphabet: a lower-case letter between Japanese characters
    {"stray-alphabet", "リイr−スの準備。", "r", nullptr},
    {"stray-alphabet", "対応でｋない。", "ｋ", nullptr},
    {"stray-alphabet", "リリースの準備。C言語とx軸とiモード。This is a pen.", nullptr, nullptr},
    // spacing: none between full-width characters or around full-width parentheses
    {"spacing", "日本語の 文章です。", " ", ""},
    {"spacing", "これは （注記）です。", " ", ""},
    {"spacing", "ハロー　ワールドと書く。", "　", nullptr},
    {"spacing", "本当か？　本当だ。Debian は OS です。「**強調**」", nullptr, nullptr},
};

TEST(Lint, EachRuleHitsWhatItShouldAndNothingElse)
{
    ASSERT_TRUE(WordsOpen()) << "the MeCab dictionary is missing: " << LintDictionaryFolder();
    LintSettings settings = DefaultLintSettings();
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(std::string(c.rule) + ": " + c.text);
        std::string text = c.text;
        std::vector<LintFinding> found = Of(LintText(text, settings), c.rule);
        if (!c.flagged) {
            for (const LintFinding& f : found)
                ADD_FAILURE() << "flagged \"" << text.substr(f.begin, f.end - f.begin) << "\"";
            continue;
        }
        if (found.size() != 1u) {
            ADD_FAILURE() << found.size() << " findings";
            continue;
        }
        EXPECT_EQ(text.substr(found[0].begin, found[0].end - found[0].begin), c.flagged);
        EXPECT_FALSE(found[0].message.empty());
        EXPECT_EQ(found[0].hasFix, c.fix != nullptr);
        if (c.fix) {
            EXPECT_EQ(found[0].fix, c.fix);
        }
    }
}

// Markdown (a .md file, or text in which MD4C finds headings, lists or code): code, link targets and HTML are not
// prose; headings and list items are weighed on their own.
TEST(Lint, MarkdownIsReadAsMarkdown)
{
    ASSERT_TRUE(WordsOpen());
    const std::string longTarget = "(docs/" + std::string(120, 'x') + ".html)";
    struct Case { std::string text; bool mdFile; const char* rule; size_t count; };
    const Case cases[] = {
        {"関数 `open(` を呼ぶと開きます。\n", false, "unmatched-bracket", 0}, // a code span makes it Markdown
        {"関数 open( を呼ぶと開きます。\n", false, "unmatched-bracket", 1},
        {"詳しくは[説明]" + longTarget + "を読みます。\n", true, "sentence-length", 0},
        {"詳しくは[説明]" + longTarget + "を読みます。\n", false, "sentence-length", 1},
        {"<span title=\"（\">本文です。</span>\n", true, "unmatched-bracket", 0},
        {"これは`x`は何かを書く。\n", true, "doubled-joshi", 1}, // code is no particle, the two は meet
        {"# 見出しです\n\n本文である。本文である。\n", false, "style-mix", 0},
        {"- 項目です\n- 項目だ\n- 項目だ\n\n本文です。\n", false, "style-mix", 1},
        {"```\n括弧（\n```\n", false, "unmatched-bracket", 0},
        {"「**強調**の中」です。\n", true, "unmatched-bracket", 0},
        {"折り返した段落の\n途中の行です。\n\n- 項目\n", false, "period", 0}, // one paragraph over two lines
        {"折り返した段落の\n\n- 項目\n", false, "period", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LintSettings settings = DefaultLintSettings();
        settings.markdown = c.mdFile;
        EXPECT_EQ(Of(LintText(c.text, settings), c.rule).size(), c.count);
    }
}

TEST(Lint, SentenceLengthCountsCodePoints)
{
    struct Case { const char* unit; int repeat; bool hit; };
    const Case cases[] = {{"あ", 99, false}, {"あ", 100, true}, {"a", 100, true}, {"𠮷", 99, false}, {"𠮷", 100, true}};
    for (const Case& c : cases) {
        std::string text;
        for (int i = 0; i < c.repeat; i++)
            text += c.unit;
        text += "。"; // counts as one
        SCOPED_TRACE(std::string(c.unit) + " x " + std::to_string(c.repeat));
        EXPECT_EQ(Of(LintText(text, DefaultLintSettings()), "sentence-length").size(), c.hit ? 1u : 0u);
    }
}

// A quoted monologue of many kilobytes is one sentence, but the word rules still read it (in pieces).
TEST(Lint, LongQuotationKeepsTheWordRules)
{
    ASSERT_TRUE(WordsOpen());
    std::string text = "彼は「";
    while (text.size() < 6000)
        text += "今日は朝から雨が降っていたので、家で本を読んで過ごしました。";
    text += "窓から富士山が見れる。」と言った。\n";
    std::vector<LintFinding> found = Of(LintText(text, DefaultLintSettings()), "ra-nuki");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(text.substr(found[0].begin, found[0].end - found[0].begin), "見れる");
}

// Natural, well-written paragraphs in both styles, with headings, lists, a code block and links.
TEST(Lint, NaturalParagraphsStayClean)
{
    ASSERT_TRUE(WordsOpen());
    for (const char* name : {"lint_clean.md", "lint_clean_dearu.md", "lint_clean_tech.md", "lint_clean_news.md"}) {
        std::string text = ReadFixture(name);
        ASSERT_FALSE(text.empty()) << name;
        for (const LintFinding& f : LintText(text, DefaultLintSettings()))
            ADD_FAILURE() << name << ": [" << f.rule << "] " << f.message << " at \""
                          << text.substr(f.begin, f.end - f.begin) << "\"";
    }
}

TEST(Lint, RuleSettingsParseAndRoundTrip)
{
    struct Case { const char* text; bool ok; const char* rule; const char* value; };
    const Case cases[] = {
        {"sentence-length=120", true, "sentence-length", "120"},
        {"max-ten=off", true, "max-ten", "off"},
        {"weak-phrase=on", true, "weak-phrase", "on"},
        {"kanji-run=on", true, "kanji-run", "5"},
        {"style-mix=dearu", true, "style-mix", "dearu"},
        {"style-mix=auto", true, "style-mix", "auto"},
        {"style-mix=3", false, nullptr, nullptr},
        {"Rule.sentence-length=80", true, "sentence-length", "80"}, // as imgui.ini has it
        {"no-such-rule=off", false, nullptr, nullptr},
        {"period=3", false, nullptr, nullptr},      // a rule without a number
        {"max-ten=0", false, nullptr, nullptr},
        {"max-ten=-1", false, nullptr, nullptr},
        {"max-ten=3x", false, nullptr, nullptr},
        {"max-ten", false, nullptr, nullptr},
        {"max-ten=", false, nullptr, nullptr},
        {"max-ten=99999999999", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LintSettings s = DefaultLintSettings();
        std::string error;
        EXPECT_EQ(ParseLintRuleSetting(c.text, &s, &error), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(s.on, DefaultLintSettings().on);
            EXPECT_EQ(s.number, DefaultLintSettings().number);
            continue;
        }
        int index = FindLintRule(c.rule);
        EXPECT_EQ(FormatLintRuleSetting(s, index), c.value);
        LintSettings again = DefaultLintSettings();
        EXPECT_TRUE(ParseLintRuleSetting(std::string(c.rule) + "=" + c.value, &again, &error));
        EXPECT_EQ(again.on, s.on);
        EXPECT_EQ(again.number, s.number);
    }
    for (const LintRuleInfo& r : LintRules())
        EXPECT_TRUE(r.name && *r.name) << r.id;
}

TEST(Lint, SettingsChangeWhatIsFound)
{
    std::string text = "昨日は、友人と、駅前の喫茶店で、話をした。\n雨が降るかもしれない。\n";
    LintSettings s = DefaultLintSettings();
    std::string error;
    EXPECT_TRUE(Of(LintText(text, s), "max-ten").empty());
    EXPECT_EQ(Of(LintText(text, s), "weak-phrase").size(), 1u);
    ASSERT_TRUE(ParseLintRuleSetting("max-ten=2", &s, &error));
    ASSERT_TRUE(ParseLintRuleSetting("weak-phrase=off", &s, &error));
    ASSERT_TRUE(ParseLintRuleSetting("sentence-length=off", &s, &error));
    EXPECT_EQ(Of(LintText(text, s), "max-ten").size(), 1u);
    EXPECT_TRUE(Of(LintText(text, s), "weak-phrase").empty());
    ASSERT_TRUE(ParseLintRuleSetting("sentence-length=10", &s, &error));
    EXPECT_EQ(Of(LintText(text, s), "sentence-length").size(), 2u);

    // The preferred style: the majority by default, or the writer's choice whatever the majority.
    std::string styles = "晴れです。雨です。風である。\n";
    EXPECT_EQ(Of(LintText(styles, s), "style-mix").size(), 1u);
    ASSERT_TRUE(ParseLintRuleSetting("style-mix=dearu", &s, &error));
    EXPECT_EQ(Of(LintText(styles, s), "style-mix").size(), 2u);
    EXPECT_EQ(Of(LintText("晴れです。雨です。\n", s), "style-mix").size(), 2u);
}

// The paragraph check must agree with the whole check on every paragraph, so marks do not change when the worker's
// result arrives.
TEST(Lint, ParagraphCheckAgreesWithWholeCheck)
{
    WordsOpen();
    std::string text = ReadFixture("lint_faults.md");
    ASSERT_FALSE(text.empty());
    LintSettings settings = DefaultLintSettings();
    LintTally tally;
    std::vector<LintFinding> whole = LintText(text, settings, &tally);
    ASSERT_FALSE(whole.empty());
    size_t matched = 0;
    for (size_t at = 0; at <= text.size();) {
        size_t b, e;
        LintParagraphRange(text, at, &b, &e);
        std::vector<LintFinding> part = LintParagraph(text, at, settings, tally);
        std::vector<LintFinding> expected;
        for (const LintFinding& f : whole)
            if (f.begin >= b && f.begin < std::max(e, b + 1))
                expected.push_back(f);
        ASSERT_EQ(part.size(), expected.size()) << text.substr(b, e - b);
        for (size_t i = 0; i < part.size(); i++) {
            EXPECT_STREQ(part[i].rule, expected[i].rule);
            EXPECT_EQ(part[i].begin, expected[i].begin);
            EXPECT_EQ(part[i].end, expected[i].end);
        }
        matched += part.size();
        at = e + 1;
    }
    EXPECT_EQ(matched, whole.size());
}

TEST(Lint, FixesChangeOnlyTheirSpans)
{
    ASSERT_TRUE(WordsOpen()); // spelling pairs are MeCab's words
    std::string text = "ｶﾞｯｺｳ\x01へ。\n全て、すべて、すべて。\r\n";
    std::string fixed = ApplyFixes(text, LintText(text, DefaultLintSettings()));
    EXPECT_EQ(fixed, "ガッコウへ。\nすべて、すべて、すべて。\r\n");

    // Overlapping fixes: the first one wins, the text between stays byte for byte.
    std::vector<LintFinding> overlapping = {
        {"redundant", 0, 6, "", true, "X"}, {"redundant", 3, 9, "", true, "Y"}, {"redundant", 9, 9, "", true, "Z"}};
    EXPECT_EQ(ApplyFixes("abcdefghijk", overlapping), "XghiZjk");
}

TEST(Lint, BrokenUtf8AndEmptyTextDoNotTrip)
{
    for (std::string text : {std::string(), std::string("\n\n"), std::string("\xe3\x81"), std::string("あ\xff\xfeい。"),
                             std::string("「\xe3"), std::string("```\n"), std::string("#")}) {
        std::vector<LintFinding> found = LintText(text, DefaultLintSettings());
        for (const LintFinding& f : found)
            EXPECT_LE(f.end, text.size());
        LintTally tally = LintTallyOf(text);
        LintParagraph(text, text.size(), DefaultLintSettings(), tally);
    }
}

// Damaged text (bytes cut and changed anywhere, as a bad paste or a wrong encoding gives) never trips a rule: every
// span stays inside the text and the fixes still apply.
TEST(Lint, DamagedTextKeepsSpansInside)
{
    WordsOpen();
    const std::string clean = ReadFixture("lint_faults.md");
    ASSERT_FALSE(clean.empty());
    unsigned seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    for (int round = 0; round < 200; round++) {
        std::string text = clean;
        for (int k = 0; k < 8; k++) {
            size_t at = next() % text.size();
            if (next() % 2)
                text[at] = char(next() & 0xFF);
            else
                text.erase(at, 1 + next() % 3);
        }
        LintTally tally;
        std::vector<LintFinding> found = LintText(text, DefaultLintSettings(), &tally);
        for (const LintFinding& f : found)
            ASSERT_TRUE(f.begin <= f.end && f.end <= text.size()) << f.rule;
        ApplyFixes(text, found);
        LintParagraph(text, next() % (text.size() + 1), DefaultLintSettings(), tally);
    }
}

TEST(LintWords, MissingDictionaryGivesOneNotice)
{
    if (LintWordsReady())
        GTEST_SKIP() << "a dictionary is already open in this process";
    std::string notice;
    EXPECT_FALSE(OpenLintWords("/nonexistent/ipadic", &notice));
    EXPECT_FALSE(notice.empty());
    EXPECT_EQ(notice.find('\n'), std::string::npos);
    // The other rules still run.
    std::vector<LintFinding> found = LintText("この魚は食べれる。ｶﾅ。", DefaultLintSettings());
    EXPECT_TRUE(Of(found, "ra-nuki").empty());
    EXPECT_EQ(Of(found, "hankaku-kana").size(), 1u);
}

// The screen checks paragraphs on the UI thread while a worker checks the whole manuscript: both must get the
// results they get alone.
TEST(Lint, ParagraphAndWholeChecksRunAtOnce)
{
    ASSERT_TRUE(WordsOpen());
    std::string text;
    for (int i = 0; i < 20; i++)
        text += ReadFixture("lint_faults.md");
    LintSettings settings = DefaultLintSettings();
    LintTally tally;
    const size_t whole = LintText(text, settings, &tally).size();
    size_t at = text.find("窓から");
    const size_t paragraph = LintParagraph(text, at, settings, tally).size();
    ASSERT_GT(paragraph, 0u);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(LintText(text, settings).size(), whole);
        done = true;
    });
    int rounds = 0;
    while (!done || rounds == 0) {
        EXPECT_EQ(LintParagraph(text, at, settings, tally).size(), paragraph);
        rounds++;
    }
    worker.join();
}

// Every fix offered on real Japanese prose (documentation Debian ships, brought by scripts/setup), applied alone:
// the bytes and MeCab's words outside its span stay as they were, and the rule has nothing more to say there.
TEST(Lint, EveryFixOnRealProseChangesOnlyItsWords)
{
    ASSERT_TRUE(WordsOpen());
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(BREVITA_PROSE, error))
        if (entry.path().extension() == ".txt") {
            std::ifstream file(entry.path(), std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    if (files.empty())
        GTEST_SKIP() << "no prose in " << BREVITA_PROSE << ": run scripts/setup";
    LintSettings settings = DefaultLintSettings();
    size_t fixes = 0;
    for (const std::string& text : files) {
        LintTally tally;
        for (const LintFinding& f : LintText(text, settings, &tally)) {
            if (!f.hasFix)
                continue;
            fixes++;
            std::string fixed = ApplyFixes(text, {f});
            std::string flagged = text.substr(f.begin, f.end - f.begin);
            SCOPED_TRACE(std::string(f.rule) + ": \"" + flagged + "\" -> \"" + f.fix + "\"");
            ASSERT_EQ(fixed.size(), text.size() - (f.end - f.begin) + f.fix.size());
            EXPECT_EQ(fixed.compare(0, f.begin, text, 0, f.begin), 0);
            EXPECT_EQ(fixed.compare(f.begin + f.fix.size(), std::string::npos, text, f.end), 0);
            for (unsigned char ch : f.fix)
                EXPECT_TRUE(ch >= 0x20 && ch != 0x7F) << "a control character in the fix";

            // The rule is satisfied there now.
            size_t end = f.begin + f.fix.size();
            for (const LintFinding& again : LintParagraph(fixed, f.begin, settings, tally))
                if (std::string(again.rule) == f.rule && again.begin <= end && f.begin <= again.end &&
                    again.begin != again.end)
                    ADD_FAILURE() << "still flagged: \"" << fixed.substr(again.begin, again.end - again.begin) << "\"";

            // MeCab reads the words around the fix as before.
            size_t pb, pe;
            LintParagraphRange(text, f.begin, &pb, &pe);
            std::vector<LintWord> before = SplitLintWords(std::string_view(text).substr(pb, pe - pb));
            std::vector<LintWord> after = SplitLintWords(
                std::string_view(fixed).substr(pb, pe - pb + f.fix.size() - (f.end - f.begin)));
            auto outside = [&](const std::vector<LintWord>& words, size_t b, size_t e, const std::string& in) {
                std::vector<std::string> kept;
                for (const LintWord& w : words)
                    if (pb + w.end <= b || pb + w.begin >= e)
                        kept.push_back(std::to_string(pb + w.begin < b ? pb + w.begin : pb + w.begin - e) + ":" +
                                       in.substr(pb + w.begin, w.end - w.begin));
                return kept;
            };
            std::vector<std::string> was = outside(before, f.begin, f.end, text);
            std::vector<std::string> now = outside(after, f.begin, end, fixed);
            for (const std::string& w : was)
                if (std::find(now.begin(), now.end(), w) == now.end())
                    ADD_FAILURE() << "word changed: " << w;
        }
    }
    EXPECT_GT(fixes, 0u);
    std::printf("%zu fixes tried\n", fixes);
}
