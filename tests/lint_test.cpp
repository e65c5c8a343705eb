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
    // With one sure form of the other style its fix is the sentence with that ending; where the word before
    // decides, none.
    {"style-mix", "今日は晴れです。公園に行きました。猫がいました。これは良い日である。", "これは良い日である。", "これは良い日です。"},
    {"style-mix", "今日は晴れだ。公園に行った。猫がいたのだ。楽しかったです。", "楽しかったです。", nullptr},
    {"style-mix", "雨の日は静かである。私は雨が好きです。", "雨の日は静かである。", "雨の日は静かです。"},
    {"style-mix", "晴れです。雨です。昨日は雪だった。", "昨日は雪だった。", "昨日は雪でした。"},
    {"style-mix", "晴れです。雨です。これは問題だ！", "これは問題だ！", "これは問題です！"},
    {"style-mix", "晴れです。雨です。それは簡単ではない。", "それは簡単ではない。", "それは簡単ではありません。"},
    {"style-mix", "晴れです。雨です。明日は晴れるだろう。", "明日は晴れるだろう。", "明日は晴れるでしょう。"},
    {"style-mix", "晴れです。雨です。答えはまだ。", "答えはまだ。", nullptr},       // まだ is no だ調
    {"style-mix", "晴れです。雨です。そうだよね。", "そうだよね。", nullptr},       // a particle after it: unsure
    {"style-mix", "晴れである。雨である。明日は風です。", "明日は風です。", "明日は風である。"},
    {"style-mix", "晴れである。雨である。明日は寒いです。", "明日は寒いです。", nullptr}, // 寒いである is wrong
    {"style-mix", "晴れである。雨である。明日は晴れるでしょう。", "明日は晴れるでしょう。", "明日は晴れるだろう。"},
    {"style-mix", "晴れである。雨である。問題ではありません。", "問題ではありません。", "問題ではない。"},
    {"style-mix", "晴れである。雨である。昨日は雪でした。", "昨日は雪でした。", "昨日は雪であった。"},
    {"style-mix", "晴れである。雨である。昨日は行ったです。", "昨日は行ったです。", nullptr},
    {"style-mix", "晴れである。雨である。朝に起きます。", "朝に起きます。", nullptr}, // a verb's ending: no sure form
    {"style-mix", "# はじめに読むべきことだ\n\n本を読みました。面白かったです。「つまらないのだ。」\n", nullptr, nullptr},
    {"style-mix", "本を読んだ。川で泳いだ。とても楽しかったです。", nullptr, nullptr}, // 読んだ is not だ調
    {"style-mix", "昨日は寒かったであるが、今日は暖かいです。", nullptr, nullptr}, // only sentence ends count
    {"style-mix", "朝六時に起きます。目を覚ます。顔を洗います。", "目を覚ます。", nullptr}, // 覚ます is no polite ます
    {"style-mix", "朝に起きます。顔を洗います。新機能が導入された。", "新機能が導入された。", nullptr},
    {"style-mix", "朝に起きた。顔を洗った。新機能が導入された。", nullptr, nullptr},
    {"style-mix", "朝に起きます。顔を洗います。彼は「また来ます」と言って店を出た。", nullptr, nullptr},
    // period: a paragraph of Japanese ends with 。, ！？ or a closing bracket
    {"period", "今日は晴れです。明日は雨です\n", "明日は雨です", nullptr},
    {"period", "# 見出し\n\n- 項目\n本文です。\n", nullptr, nullptr},
    {"period", "次の三つです：\n", nullptr, nullptr},
    {"period", "晴れ．雨．雪．風。\n", "。", "．"},
    {"period", "これで終わりです.\n", ".", "。"},
    {"period", "これで終わりです。.\n", ".", nullptr}, // a stray . after 。 is no second 。
    {"period", "（詳細は「付録」）.\n", ".", "。"},
    {"period", "それから...\n続きは・・・\n", nullptr, nullptr}, // an ellipsis is no missing 。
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
    {"double-negative", "そう言えなくもない。", "なくもない", nullptr},
    {"double-negative", "そう言え無くも無い。", "無くも無い", nullptr},
    {"double-negative", "行かない訳でもない。", "ない訳でもない", nullptr},
    {"double-negative", "思いもなくはなかった。", "なくはなかっ", nullptr},
    {"double-negative", "手もないではないが、やめた。", "ないではない", nullptr},
    {"double-negative", "間違いではないことも、ない。", "ないことも、ない", nullptr},
    {"double-negative", "数は少なくもない。", nullptr, nullptr}, // 少なく is one word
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
    // i-nuki: the contracted いる of 〜ている; quoted speech is the speaker's
    {"i-nuki", "彼はもう食べてる。", "てる", "ている"},
    {"i-nuki", "昨日は本を読んでた。", "でた", "でいた"},
    {"i-nuki", "毎朝走ってます。", "てます", "ています"},
    {"i-nuki", "まだ理解してない。", "て", "てい"},
    {"i-nuki", "彼はもう食べている。古い物を捨てる。捨てた。", nullptr, nullptr},
    {"i-nuki", "「もう食べてる」と彼は言った。", nullptr, nullptr},
    // doubled-joshi: the same particle twice with no other particle, comma or bracket between
    {"doubled-joshi", "私は彼は正しいと思う。", "は", nullptr},
    {"doubled-joshi", "材料不足で代用品で作った。", "で", nullptr},
    {"doubled-joshi", "駅前に先月に店ができた。", "に", nullptr},
    {"doubled-joshi", "兄が弟が好きな本を買った。", "が", nullptr},
    {"doubled-joshi", "北から南から人が来た。", "から", nullptr},
    {"doubled-joshi", "これは`x`は何かを書く。", "は", nullptr},
    {"doubled-joshi", "紙とペンと定規を出して。", "と", nullptr},
    {"doubled-joshi", "本を机をどけて読む。", "を", nullptr},       // two を for one verb
    {"doubled-joshi", "値を返す関数を公開した。", nullptr, nullptr}, // a verb between takes the first を
    {"doubled-joshi", "会議室で来週の打ち合わせで決める。", "で", nullptr},
    {"doubled-joshi", "私は彼の鼻は好きだ。", nullptr, nullptr},      // は of contrast after の
    {"doubled-joshi", "本社の開発部の課長の同期に会う。", "の", nullptr},
    {"doubled-joshi", "行くか行かないか決める。", nullptr, nullptr},
    {"doubled-joshi", "公園を散歩しながら花の様子を眺めた。", nullptr, nullptr},
    {"doubled-joshi", "私は学生ではありません。", nullptr, nullptr},
    {"doubled-joshi", "東京には行ったが、大阪には行っていない。", nullptr, nullptr},
    {"doubled-joshi", "私は、彼は正しいと思う。", nullptr, nullptr},
    {"doubled-joshi", "この関数は値を返す（詳細は次の章）。", nullptr, nullptr},
    {"doubled-joshi", "走ったり跳んだりする。", nullptr, nullptr},
    {"doubled-joshi", "買うかどうか迷う。", nullptr, nullptr},
    {"doubled-joshi", "彼の友人の家。既存のコードの利用。", nullptr, nullptr},
    {"doubled-joshi", "安全のために早めに帰るために急ぐ。", nullptr, nullptr}, // ために, ように, たびに
    {"doubled-joshi", "雨が降るように祈るように頼んだ。会うたびに話すたびに笑う。", nullptr, nullptr},
    {"doubled-joshi", "これは正しいのではない。", nullptr, nullptr},
    {"doubled-joshi", "犬も猫も好きだ。", nullptr, nullptr},                    // AもBも
    {"doubled-joshi", "「私は彼は好きだ」と言った。", "は", nullptr},           // quoted speech too
    {"doubled-joshi", "「家は東京」「職場は大阪」という暮らし。", "は", nullptr}, // quotations in a row
    {"doubled-joshi", "彼は「私は行く」と言った。", nullptr, nullptr},
    // doubled-ga: the adversative が twice in one sentence
    {"doubled-ga", "彼は来たが、私は帰ったが、楽しかった。", "が", nullptr},
    {"doubled-ga", "彼は来たが、楽しくなかった。猫が鳴いたが、誰も来なかった。", nullptr, nullptr},
    {"doubled-ga", "猫が好きだが、犬も好きだ。", nullptr, nullptr}, // 猫が is the subject
    // doubled-conjunction: two sentences in a row opening with the same conjunction, comma or not
    {"doubled-conjunction", "しかし、雨だった。しかし、出かけた。", "しかし", nullptr},
    {"doubled-conjunction", "そして朝が来た。そして皆が起きた。", "そして", nullptr},
    {"doubled-conjunction", "しかし、雨だった。それでも、出かけた。しかし、寒かった。", nullptr, nullptr},
    {"doubled-conjunction", "そして朝が来た。雨だった。そして皆が起きた。", "そして", nullptr},
    {"doubled-conjunction", "そして朝が来た。\n雨だった。そして皆が起きた。", nullptr, nullptr}, // another paragraph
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
    {"redundant", "ここで確認を行います。", "を行い", "し"},
    {"redundant", "この機能の支援を行います。", "を行い", nullptr}, // a modifier ties 支援 to を
    {"redundant", "基本的な変換を行う。", "を行う", nullptr},
    {"redundant", "圧縮や展開を行います。", "を行い", nullptr},
    {"redundant", "障害に対する報告を行う。", "を行う", nullptr},
    {"redundant", "毎日調査を行う。", "を行う", nullptr},
    {"redundant", "関数の呼び出しを行う。", "を行う", nullptr}, // 呼び出し is a verb's noun
    {"redundant", "誰でも参加することが、できます。", "することが、でき", "でき"},
    {"redundant", "実験を、行えば分かる。", "を、行え", nullptr},
    {"redundant", "これは必要であると、言える。", "であると、言え", nullptr},
    {"redundant", "これは必要で有るといえる。", "で有るといえ", nullptr},
    {"redundant", "これは必要である、と考えている。", "である、と考えてい", nullptr},
    {"redundant", "これは必要であると考えてみる。", nullptr, nullptr},
    {"redundant", "> 引用では省略することができる。", nullptr, nullptr}, // someone else's words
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
    // zenkaku-alnum: letters and digits set full width become narrow, the spaces around them stay
    {"zenkaku-alnum", "２０２６年に始めた。", "２０２６", "2026"},
    {"zenkaku-alnum", "これは Ｌｉｎｕｘ で動く。", "Ｌｉｎｕｘ", "Linux"},
    {"zenkaku-alnum", "対応でｋない。2026年の Linux。", nullptr, nullptr}, // a slip is stray-alphabet's
    // cjk-radical: radicals and compatibility ideographs that look like kanji
    {"cjk-radical", "⽇本語の文章。", "⽇", "日"},
    {"cjk-radical", "\uF9DCの字。", "\uF9DC", "\u9686"},
    {"cjk-radical", "⺠の字。", "⺠", nullptr},
    {"cjk-radical", "日本語と\uFA11の字。", nullptr, nullptr}, // 﨑 is an ideograph of its own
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
    {"unmatched-bracket", "「一つ目の段落です。\n「二つ目の段落です。\n「終わりの段落です。」\n", nullptr, nullptr},
    {"unmatched-bracket", "「一つ目の段落です。\n次の段落です。\n", "「", nullptr},
    {"unmatched-bracket", "区切り文字 (:) を使う。Ctrl-] で抜ける。C-[ と ^] も同じ。", nullptr, nullptr},
    {"unmatched-bracket", "記号 (^) で表す。プロンプト (IP アドレス:) を見る。文書 » 索引", nullptr, nullptr},
    {"unmatched-bracket", "楽しい:) (注釈を見る。", "(", nullptr},
    {"unmatched-bracket", "操作を行う (これが既定の動作)\n", nullptr, nullptr},
    {"unmatched-bracket", "操作を行う (これが既定の動作\n", "(", nullptr},
    {"unmatched-bracket", "彼は「『行く』（本当）」と言った。手順1)を見る。楽しい:-)。\"本\"を読む。", nullptr, nullptr},
    // hyouki-yure: the minority spelling, fixed to the majority, on whole words only
    {"hyouki-yure", "全てを見た。すべてを聞いた。すべてを話した。", "全て", "すべて"},
    {"hyouki-yure", "出来ます。できます。できる。", "出来", "でき"},
    {"hyouki-yure", "出来事を話した。できます。", nullptr, nullptr},
    {"hyouki-yure", "全てを見た。すべてを聞いた。", "全て", "すべて"}, // the guides' form wins a tie
    {"hyouki-yure", "全てを見た。全てを聞いた。", nullptr, nullptr},                   // one spelling only
    {"hyouki-yure", "時々雨が降る。雨のときは休む。", nullptr, nullptr}, // 時々 is no 時
    {"hyouki-yure", "雨の時は休む。雨のときは休む。", "時", "とき"},
    {"hyouki-yure", "時を待つ。雨のときは休む。", nullptr, nullptr},   // 時 as time itself, not a noun of time
    {"hyouki-yure", "問題がない。問題は無い。", "無い", "ない"},
    {"hyouki-yure", "これは本ではない。良くない。無い物は無い。", nullptr, nullptr}, // 補助の「ない」is not 無い
    {"hyouki-yure", "調査を行なう。検証を行う。", "行なう", "行う"},   // 送り仮名
    {"hyouki-yure", "見て下さい。読んでください。", "下さい", "ください"},
    {"hyouki-yure", "水を下さい。読んでください。", nullptr, nullptr}, // the verb itself, not the auxiliary
    {"hyouki-yure", "色々な本。いろいろな本。", nullptr, nullptr},   // no guide form: a tie stays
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
    // homophone: the other word of the same sound, only where the context makes it certain
    {"homophone", "新しい手法を確率した。", "確率", "確立"},
    {"homophone", "成功の確立が高い。", "確立", "確率"},
    {"homophone", "以上な動作を検知した。", "以上", "異常"},
    {"homophone", "部品が10個異常ある。", "異常", "以上"},
    {"homophone", "この製品は対称外です。", "対称", "対象"},
    {"homophone", "左右対象の図形を描く。", "対象", "対称"},
    {"homophone", "品質保障の仕組みがある。", "保障", "保証"},
    {"homophone", "国の安全保証を論じる。", "保証", "保障"},
    {"homophone", "新しい環境へ以降する。", "以降", "移行"},
    {"homophone", "バージョン3移行は使えない。", "移行", "以降"},
    {"homophone", "これ移行は新しい規則に従う。", "移行", "以降"},
    {"homophone", "それ異常は待てない。", "異常", "以上"},
    {"homophone", "高い確立で成功する。", "確立", "確率"},
    {"homophone", "品質を保障する。", "保障", "保証"},
    {"homophone", "新方式へ移行する。安全を保障する。明日移行する。高い確率で成功する。", nullptr, nullptr},
    {"homophone", "温度が以上に上がった。", "以上", "異常"},
    {"homophone", "通信の以上を検知した。", "以上", "異常"},
    {"homophone", "子供を対称に調べる。", "対称", "対象"},
    {"homophone", "二人は対象的な性格だ。", "対象", "対照"},
    {"homophone", "新しい環境への以降を急ぐ。", "以降", "移行"},
    {"homophone", "予想以上に上がった。以上が結果です。y軸を対称に折る。3月以降作業する。", nullptr, nullptr},
    {"homophone", "確率が高い。手法を確立した。10件以上発生した。左右対称となる。異常を検知した。", nullptr, nullptr},
    {"homophone", "社会保障と品質保証。3月以降に移行する。政治に関心がある。", nullptr, nullptr},
    // stray-alphabet: a lower-case letter between Japanese characters
    {"stray-alphabet", "リイr−スの準備。", "r", nullptr},
    {"stray-alphabet", "対応でｋない。", "ｋ", nullptr},
    {"stray-alphabet", "リリースの準備。C言語とx軸とiモード。This is a pen.", nullptr, nullptr},
    // spacing: none between full-width characters or around full-width parentheses
    {"spacing", "日本語の 文章です。", " ", ""},
    {"spacing", "これは （注記）です。", " ", ""},
    {"spacing", "ハロー　ワールドと書く。", "　", nullptr},
    {"spacing", "本当か？　本当だ。Debian は OS です。「**強調**」", nullptr, nullptr},
    {"spacing", "これは Ｌｉｎｕｘ で動く。", nullptr, nullptr}, // full-width letters are Latin words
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

// Lines of a tab-separated fixture, comments and blank lines left out; "\n" in a field is a line break.
static std::vector<std::vector<std::string>> ReadTable(const char* name)
{
    std::vector<std::vector<std::string>> rows;
    std::string all = ReadFixture(name);
    for (size_t b = 0; b < all.size();) {
        size_t e = all.find('\n', b);
        std::string line = all.substr(b, e == std::string::npos ? std::string::npos : e - b);
        b = e == std::string::npos ? all.size() : e + 1;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        for (size_t f = 0;;) {
            size_t tab = line.find('\t', f);
            std::string field = line.substr(f, tab == std::string::npos ? std::string::npos : tab - f);
            for (size_t at; (at = field.find("\\n")) != std::string::npos;)
                field.replace(at, 2, "\n");
            fields.push_back(field);
            if (tab == std::string::npos)
                break;
            f = tab + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

// Mistakes planted one per paragraph of ordinary prose, ten kinds: each is marked by its rule where it stands.
TEST(Lint, PlantedMistakesAreCaught)
{
    ASSERT_TRUE(WordsOpen());
    std::vector<std::vector<std::string>> rows = ReadTable("lint_planted.txt");
    ASSERT_EQ(rows.size(), 60u);
    for (const std::vector<std::string>& row : rows) {
        ASSERT_EQ(row.size(), 3u);
        const std::string &rule = row[0], &flagged = row[1], &text = row[2];
        SCOPED_TRACE(rule + ": " + text);
        ASSERT_NE(text.find(flagged), std::string::npos);
        bool caught = false;
        for (const LintFinding& f : Of(LintText(text, DefaultLintSettings()), rule.c_str()))
            for (size_t at = text.find(flagged); at != std::string::npos; at = text.find(flagged, at + 1))
                caught = caught || (f.begin <= at && at + flagged.size() <= f.end) ||
                         (at <= f.begin && f.end <= at + flagged.size());
        EXPECT_TRUE(caught) << "not marked: " << flagged;
    }
}

// Valid and invalid sentences per rule in the manner of the peer linters' rule tests: every invalid one is flagged
// by its rule, no valid one is.
TEST(Lint, PeerStyleCasesKeepTheirVerdicts)
{
    ASSERT_TRUE(WordsOpen());
    for (const std::vector<std::string>& row : ReadTable("lint_peer_cases.txt")) {
        ASSERT_EQ(row.size(), 3u);
        SCOPED_TRACE(row[0] + " " + row[1] + ": " + row[2]);
        ASSERT_GE(FindLintRule(row[0]), 0);
        std::vector<LintFinding> found = Of(LintText(row[2], DefaultLintSettings()), row[0].c_str());
        if (row[1] == "valid")
            for (const LintFinding& f : found)
                ADD_FAILURE() << "flagged \"" << row[2].substr(f.begin, f.end - f.begin) << "\"";
        else
            EXPECT_FALSE(found.empty()) << "not flagged";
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
        {"![画像の説明](img.png)\n\n[リンクの説明](http://example.com)\n\n__強調だけの段落__\n", true, "period", 0},
        {"[リンク](http://example.com)の後に句点がない\n", true, "period", 1},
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
    const std::string faults = ReadFixture("lint_faults.md");
    ASSERT_FALSE(faults.empty());
    // Code blocks and directives before a paragraph: fences of both kinds, indented, doubled on one line, and
    // directives that turn rules off for a stretch or the next line.
    const std::string blocks = "括弧（です。\n```\n括弧（\n``````\n括弧（です。\n   ~~~ ```\n括弧（\n~~~\n"
                               "<!-- brevita-disable -->\n括弧（です。\n<!-- brevita-enable -->\n括弧（です。\n"
                               "<!-- brevita-disable-next-line -->\n括弧（です。\n括弧（です。\r\n括弧（";
    LintWordMemo memo;
    for (int round = 0; round < 4; ++round) {
        const std::string& text = round % 2 ? blocks : faults;
        LintSettings settings = DefaultLintSettings();
        LintTally tally;
        std::vector<LintFinding> whole = LintText(text, settings, &tally);
        if (round >= 2) // as the window keeps it: a text without fences or directives is not searched for them
            tally.mayHoldMarks = MayHoldLintMarks(text);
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
            // The words kept from the paragraph before (and from this one, checked again) change nothing.
            for (int again = 0; again < 2; again++) {
                std::vector<LintFinding> memoed = LintParagraph(text, at, settings, tally, &memo);
                ASSERT_EQ(memoed.size(), part.size()) << text.substr(b, e - b);
                for (size_t i = 0; i < part.size(); i++) {
                    EXPECT_STREQ(memoed[i].rule, part[i].rule);
                    EXPECT_EQ(memoed[i].begin, part[i].begin);
                    EXPECT_EQ(memoed[i].end, part[i].end);
                    EXPECT_EQ(memoed[i].fix, part[i].fix);
                }
            }
            matched += part.size();
            at = e + 1;
        }
        EXPECT_EQ(matched, whole.size());
    }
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

    // The team dictionary's fix wins over a built-in one on the same words, wherever it begins.
    std::vector<LintFinding> team = {
        {"zenkaku-alnum", 0, 6, "", true, "AB"}, {"dict", 3, 6, "", true, "b"}, {"hyouki-yure", 9, 12, "", true, "c"}};
    LintYieldToDictionary(&team);
    EXPECT_EQ(ApplyFixes("ABCDEFGHIJKL", team), "ABCbGHIc");
    EXPECT_FALSE(team[0].hasFix);
    EXPECT_TRUE(team[1].hasFix && team[2].hasFix);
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
// the bytes outside its span stay as they were; MeCab reads the words around it as before, with the same parts of
// speech and conjugation forms (a fix that turns 「支援を行い」 into 「支援し」 after a modifier breaks that); the rule
// has nothing more to say there, and the paragraph gets no finding of any rule that it did not have.
TEST(Lint, EveryFixOnRealProseChangesOnlyItsWords)
{
    ASSERT_TRUE(WordsOpen());
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(BREVITA_PROSE, error))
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

            // Findings before and after, keyed by rule and place in the text as it was.
            size_t end = f.begin + f.fix.size();
            long shift = long(f.fix.size()) - long(f.end - f.begin);
            auto key = [](const LintFinding& g, size_t b, size_t e) {
                return std::string(g.rule) + "@" + std::to_string(b) + "-" + std::to_string(e);
            };
            std::vector<std::string> had;
            for (const LintFinding& g : LintParagraph(text, f.begin, settings, tally))
                had.push_back(key(g, g.begin, g.end));
            for (const LintFinding& again : LintParagraph(fixed, f.begin, settings, tally)) {
                bool inside = again.begin < end && f.begin < again.end;
                if (std::string(again.rule) == f.rule && inside)
                    ADD_FAILURE() << "still flagged: \"" << fixed.substr(again.begin, again.end - again.begin) << "\"";
                if (inside || (again.begin < end && again.end > f.begin) || again.begin == again.end)
                    continue; // findings that hold the fix itself are weighed above
                // A finding that ends where the fix ends may have ended before it or after it.
                size_t b = again.begin >= end ? size_t(long(again.begin) - shift) : again.begin;
                size_t e = again.end > end ? size_t(long(again.end) - shift) : again.end;
                size_t e2 = again.end == end ? size_t(long(again.end) - shift) : e;
                if (std::find(had.begin(), had.end(), key(again, b, e)) == had.end() &&
                    std::find(had.begin(), had.end(), key(again, b, e2)) == had.end())
                    ADD_FAILURE() << "new finding [" << again.rule << "] \""
                                  << fixed.substr(again.begin, again.end - again.begin) << "\"";
            }

            // MeCab reads the words around the fix as before: same surface, place, class and conjugation.
            size_t pb, pe;
            LintParagraphRange(text, f.begin, &pb, &pe);
            std::vector<LintWord> before = SplitLintWords(std::string_view(text).substr(pb, pe - pb));
            std::vector<LintWord> after = SplitLintWords(
                std::string_view(fixed).substr(pb, pe - pb + f.fix.size() - (f.end - f.begin)));
            // The three words on either side (farther off, MeCab may guess an unknown word's class anew).
            auto outside = [&](const std::vector<LintWord>& words, size_t b, size_t e, const std::string& in) {
                std::vector<std::string> kept;
                size_t first = 0;
                while (first < words.size() && pb + words[first].end <= b)
                    first++;
                size_t last = first;
                while (last < words.size() && pb + words[last].begin < e)
                    last++;
                for (size_t k = first >= 3 ? first - 3 : 0; k < words.size() && k < last + 3; k++)
                    if (const LintWord& w = words[k]; pb + w.end <= b || pb + w.begin >= e)
                        kept.push_back(std::to_string(pb + w.begin < b ? pb + w.begin : pb + w.begin - e) + ":" +
                                       in.substr(pb + w.begin, w.end - w.begin) + "/" +
                                       (w.base == "*" ? "unknown" : w.pos + "," + w.pos1 + "," + w.conjType + "," +
                                                                        w.conjForm)); // a word MeCab guesses at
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
