// Rules on phrases within a sentence: its length, double negatives, weak and redundant phrasing, exclamation and
// question marks, and common misuses. A phrase counts only where a word begins (MeCab's words), so a pattern inside
// a longer word is never flagged or fixed.
#include "text/lint/internal.h"

#include <cstring>

void CheckSentenceLength(Checker& c, const Unit& u)
{
    if (!c.On(R_SentenceLength) || u.kind == U_Quote || u.kind == U_Table)
        return;
    // Code, link targets and URLs do not count.
    size_t length = 0;
    for (size_t i = u.begin; i < u.end; i++)
        length += (static_cast<unsigned char>(c.text[i]) & 0xC0) != 0x80 && !c.line->markup[i - c.line->base];
    if (length > size_t(c.Number(R_SentenceLength)))
        c.Add(R_SentenceLength, u.begin, u.end, "一文が長すぎます（" + std::to_string(length) + "文字、上限" +
                                                    std::to_string(c.Number(R_SentenceLength)) + "文字）");
}

struct Phrase
{
    const char* text;
    const char* fix; // nullptr: no fix
};

// Calls f(begin) for each place in the unit where `phrase` begins a word.
template <typename F>
static void EachPhrase(const Checker& c, const Unit& u, std::string_view phrase, bool wordStart, F f)
{
    std::string_view s = c.P(u);
    for (size_t at = s.find(phrase); at != std::string_view::npos; at = s.find(phrase, at + 1))
        if (!wordStart || c.WordStart(u.begin + at))
            f(u.begin + at);
}

static const char* const kDoubleNegative[] = {
    "ないことはない", "ないこともない", "ない事はない", "ない事もない", "ないことはありません", "ないこともありません",
    "なくはない", "なくもない", "なくは無い", "なくもありません", "なくはありません", "ないではない", "ないでもない",
    "ないでもありません", "ないものでもない", "ないものではない", "ないわけではない", "ないわけでもない",
    "ない訳ではない", "ないわけではありません", "ないとは言えない", "ないとはいえない", "ないとは限らない",
    "とは言い切れない", "とはいいきれない", "とも限らない", "ともかぎらない"};

static const char* const kWeak[] = {"かもしれない", "かもしれません", "かも知れない", "かも知れません", "と思う",
                                    "と思います", "と思われる", "と思われます", "ような気がする", "ような気がします",
                                    "可能性を示唆", "と考えられなくもない"};

// Each fix must read right whatever follows the phrase.
static const Phrase kRedundant[] = {
    {"まず最初に", "最初に"}, {"一番最初", "最初"}, {"必ず必要", "必要"}, {"頭痛が痛い", nullptr},
    {"後で後悔", "後悔"}, {"馬から落馬", "落馬"}, {"違和感を感じ", "違和感を覚え"}, {"過半数を超え", "過半数を占め"},
    {"であると言え", nullptr}, {"であるといえ", nullptr}, {"であると考えてい", nullptr}, {"であると考えてお", nullptr},
};

// Misuses that read wrong wherever they stand; a fix only where the right form conjugates the same way.
static const Phrase kMisuse[] = {
    {"シュミレーション", "シミュレーション"}, {"コミニュケーション", "コミュニケーション"}, {"アボガド", "アボカド"},
    {"目に止ま", "目に留ま"}, {"目に止め", "目に留め"}, {"的を得", "的を射"}, {"汚名挽回", "汚名返上"},
    {"絶対絶命", "絶体絶命"}, {"危機一発", "危機一髪"}, {"五里夢中", "五里霧中"}, {"短刀直入", "単刀直入"},
    {"一同に会", "一堂に会"}, {"念頭に入れ", nullptr}, {"雪辱を晴ら", "雪辱を果た"}, {"明るみになっ", nullptr},
    {"足元をすくわ", "足をすくわ"}, {"押しも押されぬ", "押しも押されもせぬ"}, {"首実験", "首実検"},
    {"完壁", "完璧"}, {"専問", "専門"}, {"意味慎重", "意味深長"}, {"熱にうなされ", "熱に浮かされ"},
    {"口を濁", "言葉を濁"}, {"寸暇を惜しまず", "寸暇を惜しんで"}, {"公算が強", "公算が大き"},
    {"例外を補足", "例外を捕捉"}, {"設定を適応", "設定を適用"}, {"値を返却", nullptr}, {"可変する", nullptr},
    {"愛嬌を振りま", "愛想を振りま"}, {"上へ下への", "上を下への"}, {"取り付く暇", "取り付く島"},
    {"取りつく暇", "取りつく島"}, {"采配を振るう", "采配を振る"},
};

static bool IsSahenNoun(const LintWord& w)
{
    return w.pos == "名詞" && w.pos1 == "サ変接続";
}

// Katakana words, Latin words and 処理 are left alone before を行う / を実行: they read naturally there.
static bool AllowedBeforeDo(std::string_view s)
{
    if (s == "処理")
        return true;
    bool katakana = true, latin = true;
    for (size_t i = 0; i < s.size();) {
        uint32_t ch = Next(s, &i);
        katakana = katakana && IsKatakana(ch);
        latin = latin && ch < 0x80;
    }
    return katakana || latin;
}

// する in the form 行う had: 調査を行った → 調査した. Nothing for forms where する conjugates otherwise.
static const char* SuruFor(const std::string& conjForm)
{
    if (conjForm == "基本形" || conjForm == "体言接続")
        return "する";
    if (conjForm == "連用形" || conjForm == "連用タ接続")
        return "し";
    if (conjForm == "仮定形")
        return "すれ";
    return nullptr;
}

static void CheckRedundantWords(Checker& c)
{
    const std::vector<LintWord>& w = c.words;
    for (size_t k = 0; k + 2 < w.size(); k++) {
        auto s = [&](size_t i) { return c.Surface(w[i]); };
        // すること[が/は/も]できる, すること[が/は/も](不)可能: only a する of its own (勉強する), not 愛する.
        if (k + 3 < w.size() && s(k) == "する" && w[k].base == "する" && (s(k + 1) == "こと" || s(k + 1) == "事") &&
            w[k + 2].pos == "助詞") {
            bool can = w[k + 3].base == "できる" || w[k + 3].base == "出来る";
            bool possible = StartsWith(s(k + 3), "可能") || StartsWith(s(k + 3), "不可能");
            bool sure = can && s(k + 2) == "が" && k > 0 && IsSahenNoun(w[k - 1]) && w[k - 1].end == w[k].begin;
            if (can && sure)
                c.AddFix(R_Redundant, w[k].begin, w[k + 3].end, "冗長な表現です（「することができる」は「できる」で足ります）",
                         std::string(s(k + 3)));
            else if (can || possible)
                c.Add(R_Redundant, w[k].begin, w[k + 3].end, "冗長な表現です（「すること」を省けます）");
        }
        // [サ変名詞]を行う / を実行する → [サ変名詞]する
        if (!IsSahenNoun(w[k]) || s(k + 1) != "を" || AllowedBeforeDo(s(k)))
            continue;
        if (w[k + 2].pos == "動詞" && w[k + 2].base == "行う") {
            const char* suru = SuruFor(w[k + 2].conjForm);
            std::string message = "冗長な表現です（「" + std::string(s(k)) + "する」で足ります）";
            if (suru)
                c.AddFix(R_Redundant, w[k + 1].begin, w[k + 2].end, message, suru);
            else
                c.Add(R_Redundant, w[k + 1].begin, w[k + 2].end, message);
        } else if (s(k + 2) == "実行") {
            std::string message = "冗長な表現です（「" + std::string(s(k)) + "する」で足ります）";
            if (k + 3 < w.size() && w[k + 3].base == "する" && w[k + 3].begin == w[k + 2].end)
                c.AddFix(R_Redundant, w[k + 1].begin, w[k + 3].end, message, std::string(s(k + 3)));
            else
                c.Add(R_Redundant, w[k + 1].begin, w[k + 2].end, message);
        }
    }
}

// 以外と used as the adverb 意外と: at the start of a clause and before a description (以外と簡単だ), not after a
// noun (それ以外と比べる).
static void CheckIgaiTo(Checker& c)
{
    const std::vector<LintWord>& w = c.words;
    for (size_t k = 0; k + 2 < w.size(); k++) {
        if (c.Surface(w[k]) != "以外" || c.Surface(w[k + 1]) != "と")
            continue;
        bool clauseStart = k == 0 || w[k - 1].pos == "記号" || w[k - 1].pos == "助詞" || w[k - 1].pos == "接続詞";
        const LintWord& next = w[k + 2];
        bool description = next.pos == "形容詞" || next.pos == "副詞" || next.pos1 == "形容動詞語幹";
        if (clauseStart && description)
            c.AddFix(R_Misuse, w[k].begin, w[k].end, "誤用です（副詞の「いがいと」は「意外と」）", "意外");
    }
}

// 行こうと思う states an intention, not a guess.
static bool Volitional(const Checker& c, size_t at)
{
    for (size_t k = 0; k + 1 < c.words.size(); k++)
        if (c.words[k + 1].begin == at)
            return c.words[k].pos == "助動詞" && (c.words[k].base == "う" || c.words[k].base == "よう");
    return false;
}

// Whether `at` lies inside 「」 or 『』 of the unit: quoted speech is the speaker's, not the writer's.
static bool Quoted(std::string_view s, size_t at)
{
    std::string_view before = s.substr(0, at);
    return Count(before, "「") + Count(before, "『") > Count(before, "」") + Count(before, "』");
}

void CheckPhrases(Checker& c, const Unit& u)
{
    if (c.On(R_DoubleNegative))
        for (const char* p : kDoubleNegative)
            EachPhrase(c, u, p, false, [&](size_t b) {
                c.Add(R_DoubleNegative, b, b + std::strlen(p), "二重否定は読み手を迷わせます（肯定の形にしましょう）");
            });
    if (c.On(R_WeakPhrase))
        for (const char* p : kWeak)
            EachPhrase(c, u, p, true, [&](size_t b) {
                if (!Volitional(c, b))
                    c.Add(R_WeakPhrase, b, b + std::strlen(p), "弱い表現です（言い切れるなら言い切りましょう）");
            });
    if (c.On(R_Redundant)) {
        for (const Phrase& p : kRedundant)
            EachPhrase(c, u, p.text, true, [&](size_t b) {
                size_t e = b + std::strlen(p.text);
                if (p.fix)
                    c.AddFix(R_Redundant, b, e, std::string("冗長な表現です（「") + p.fix + "」で足ります）", p.fix);
                else
                    c.Add(R_Redundant, b, e, "冗長な表現です");
            });
        CheckRedundantWords(c);
    }
    if (c.On(R_Misuse)) {
        for (const Phrase& p : kMisuse)
            EachPhrase(c, u, p.text, true, [&](size_t b) {
                size_t e = b + std::strlen(p.text);
                std::string message = "よくある誤用です";
                if (p.fix) {
                    c.AddFix(R_Misuse, b, e, message + "（「" + p.fix + "」）", p.fix);
                } else {
                    c.Add(R_Misuse, b, e, message);
                }
            });
        CheckIgaiTo(c);
    }
    if (c.On(R_Exclamation)) {
        // Every run of ! ? ！ ？: technical prose states; "Yahoo!" is a name.
        std::string_view s = c.P(u);
        for (size_t i = 0; i < s.size();) {
            size_t at = i;
            uint32_t ch = Next(s, &i);
            if (ch != '!' && ch != '?' && ch != u'！' && ch != u'？')
                continue;
            size_t e = i;
            for (size_t k = i; k < s.size();) {
                uint32_t d = Next(s, &k);
                if (d != '!' && d != '?' && d != u'！' && d != u'？')
                    break;
                e = k;
            }
            i = e;
            if ((ch == '!' && EndsWith(s.substr(0, at), "Yahoo")) || Quoted(s, at))
                continue;
            c.Add(R_Exclamation, u.begin + at, u.begin + e, "感嘆符・疑問符は使わずに書きましょう");
        }
    }
}
