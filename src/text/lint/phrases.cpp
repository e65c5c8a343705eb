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
    int rule;
    const char* text;
    const char* fix; // nullptr: no fix
};

// Each fix must read right whatever follows the phrase; misuses get a fix only where the right form conjugates the
// same way.
static const Phrase kPhrases[] = {
    {R_WeakPhrase, "かもしれない", nullptr}, {R_WeakPhrase, "かもしれません", nullptr},
    {R_WeakPhrase, "かも知れない", nullptr}, {R_WeakPhrase, "かも知れません", nullptr}, {R_WeakPhrase, "と思う", nullptr},
    {R_WeakPhrase, "と思います", nullptr}, {R_WeakPhrase, "と思われる", nullptr}, {R_WeakPhrase, "と思われます", nullptr},
    {R_WeakPhrase, "ような気がする", nullptr}, {R_WeakPhrase, "ような気がします", nullptr},
    {R_WeakPhrase, "可能性を示唆", nullptr},

    {R_Redundant, "まず最初に", "最初に"}, {R_Redundant, "一番最初", "最初"}, {R_Redundant, "必ず必要", "必要"},
    {R_Redundant, "頭痛が痛い", nullptr}, {R_Redundant, "後で後悔", "後悔"}, {R_Redundant, "馬から落馬", "落馬"},
    {R_Redundant, "違和感を感じ", "違和感を覚え"}, {R_Redundant, "過半数を超え", "過半数を占め"},
    

    {R_Misuse, "シュミレーション", "シミュレーション"}, {R_Misuse, "コミニュケーション", "コミュニケーション"},
    {R_Misuse, "アボガド", "アボカド"}, {R_Misuse, "目に止ま", "目に留ま"}, {R_Misuse, "目に止め", "目に留め"},
    {R_Misuse, "的を得", "的を射"}, {R_Misuse, "汚名挽回", "汚名返上"}, {R_Misuse, "絶対絶命", "絶体絶命"},
    {R_Misuse, "危機一発", "危機一髪"}, {R_Misuse, "五里夢中", "五里霧中"}, {R_Misuse, "短刀直入", "単刀直入"},
    {R_Misuse, "一同に会", "一堂に会"}, {R_Misuse, "念頭に入れ", nullptr}, {R_Misuse, "雪辱を晴ら", "雪辱を果た"},
    {R_Misuse, "明るみになっ", nullptr}, {R_Misuse, "足元をすくわ", "足をすくわ"},
    {R_Misuse, "押しも押されぬ", "押しも押されもせぬ"}, {R_Misuse, "首実験", "首実検"}, {R_Misuse, "完壁", "完璧"},
    {R_Misuse, "専問", "専門"}, {R_Misuse, "意味慎重", "意味深長"}, {R_Misuse, "熱にうなされ", "熱に浮かされ"},
    {R_Misuse, "口を濁", "言葉を濁"}, {R_Misuse, "寸暇を惜しまず", "寸暇を惜しんで"}, {R_Misuse, "公算が強", "公算が大き"},
    {R_Misuse, "例外を補足", "例外を捕捉"}, {R_Misuse, "を適応", "を適用"}, {R_Misuse, "値を返却", nullptr},
    {R_Misuse, "可変する", nullptr}, {R_Misuse, "愛嬌を振りま", "愛想を振りま"}, {R_Misuse, "上へ下への", "上を下への"},
    {R_Misuse, "取り付く暇", "取り付く島"}, {R_Misuse, "取りつく暇", "取りつく島"}, {R_Misuse, "采配を振るう", "采配を振る"},
    {R_Misuse, "体調を壊", "体調を崩"}, {R_Misuse, "眉をしかめ", "眉をひそめ"}, {R_Misuse, "二の舞を踏", nullptr},
    {R_Misuse, "舌の先の乾かぬ", "舌の根の乾かぬ"}, {R_Misuse, "怒り心頭に達", "怒り心頭に発"},
    {R_Misuse, "喧々諤々", "侃々諤々"}, {R_Misuse, "こんにちわ", "こんにちは"}, {R_Misuse, "こんばんわ", "こんばんは"},
    {R_Misuse, "ご教授くださ", "ご教示くださ"},
};
const size_t kPhraseCount = sizeof(kPhrases) / sizeof(kPhrases[0]);

// What the word-based checks below look for, as text: a unit without any of it needs no words for them.
static const Phrase kWordPatterns[] = {
    {R_Redundant, "すること", nullptr}, {R_Redundant, "する事", nullptr}, {R_Redundant, "を行", nullptr},
    {R_Redundant, "を実行", nullptr}, {R_Misuse, "以外と", nullptr}, {R_Redundant, "を、行", nullptr},
    {R_Redundant, "を,行", nullptr}, {R_Redundant, "を，行", nullptr}, {R_Redundant, "ことが,", nullptr},
};

static const PhraseIndex& Phrases()
{
    static const PhraseIndex index = [] {
        std::vector<std::string_view> list;
        for (const Phrase& p : kPhrases)
            list.push_back(p.text);
        for (const Phrase& p : kWordPatterns)
            list.push_back(p.text);
        return PhraseIndex(list);
    }();
    return index;
}

static const Phrase& PhraseAt(size_t k)
{
    return k < kPhraseCount ? kPhrases[k] : kWordPatterns[k - kPhraseCount];
}

// --- patterns of steps: double negatives (なくもない, ない訳でもない, 無くも無い) and であると言える ---
// Each step takes one of its spellings, kana or kanji; a step marked optional may be missing.
struct PatternStep
{
    std::vector<std::string_view> forms;
    bool optional = false;
};

static const std::vector<std::string_view> kNot = {"ない", "無い"};
static const std::vector<std::string_view> kNotEnd = {"ない", "無い", "なかっ", "無かっ", "なく", "無く", "ありません",
                                                      "ありませ", "あるまい", "ねえ"};
static const std::vector<std::vector<PatternStep>> kDoubleNegatives = {
    {{{"なく", "無く"}}, {{"は", "も"}}, {{"、"}, true}, {kNotEnd}},                                  // なくもない
    {{kNot}, {{"こと", "事", "もの", "物", "わけ", "訳"}, true}, {{"で"}, true}, {{"は", "も"}},        // ないことはない
     {{"、"}, true}, {kNotEnd}},
    {{kNot}, {{"とは", "とも"}}, {{"言え", "いえ", "限ら", "かぎら", "言い切れ", "いいきれ", "言い切れ"}}, {kNotEnd}},
    {{{"とは"}}, {{"言い切れ", "いいきれ"}}, {kNotEnd}},                                              // とは言い切れない
    {{{"とも"}}, {{"限ら", "かぎら"}}, {kNotEnd}},                                                    // とも限らない
};

// The end of a double negative that begins at `at`, or npos. "ないは…" alone (no こと, no で) is no pattern.
static size_t DoubleNegativeAt(std::string_view s, size_t at)
{
    for (const std::vector<PatternStep>& steps : kDoubleNegatives) {
        size_t i = at;
        bool ok = true, bareNot = false;
        for (size_t n = 0; ok && n < steps.size(); n++) {
            size_t matched = std::string_view::npos;
            for (std::string_view f : steps[n].forms)
                if (s.compare(i, f.size(), f) == 0 && (matched == std::string_view::npos || f.size() > matched))
                    matched = f.size();
            if (matched == std::string_view::npos) {
                ok = steps[n].optional;
                if (n == 1 && &steps == &kDoubleNegatives[1])
                    bareNot = true;
                continue;
            }
            if (n == 2 && &steps == &kDoubleNegatives[1] && bareNot)
                bareNot = false; // ないで…: the で alone makes ないではない
            i += matched;
        }
        if (ok && !bareNot)
            return i;
    }
    return std::string_view::npos;
}

// Two negations, or one after とは言い切れ / とも限ら: a cheap superset of what DoubleNegativeAt finds, in one pass.
// であると言える, で有るといえる, である、と考えている: the である or the 〜と言える says it twice. Flagged, not fixed.
static const std::vector<PatternStep> kDearuTo = {
    {{"で"}}, {{"あ", "有"}}, {{"る"}}, {{"、", ",", "，"}, true}, {{"と"}}, {{"、", ",", "，"}, true},
    {{"言え", "いえ", "考えて"}}, {{"、", ",", "，"}, true}};

static size_t DearuToAt(std::string_view s, size_t at)
{
    size_t i = at;
    for (size_t n = 0; n < kDearuTo.size(); n++) {
        size_t matched = std::string_view::npos;
        for (std::string_view f : kDearuTo[n].forms)
            if (s.compare(i, f.size(), f) == 0)
                matched = f.size();
        if (matched == std::string_view::npos) {
            if (!kDearuTo[n].optional)
                return std::string_view::npos;
            continue;
        }
        i += matched;
        if (n == 6 && s.compare(i - 9, 9, "考えて") == 0) {
            // 考えて needs いる / おる after it (考えてみる is another thing)
            size_t k = i;
            if (s.compare(k, 1, ",") == 0)
                k += 1;
            else if (s.compare(k, 3, "、") == 0 || s.compare(k, 3, "，") == 0)
                k += 3;
            if (s.compare(k, 3, "い") != 0 && s.compare(k, 3, "お") != 0)
                return std::string_view::npos;
            return k + 3;
        }
    }
    // the last optional comma is not part of the finding
    while (i > at && (s[i - 1] == ',' || EndsWith(s.substr(0, i), "、") || EndsWith(s.substr(0, i), "，")))
        i -= s[i - 1] == ',' ? 1 : 3;
    return i;
}

static bool MayHoldDoubleNegative(std::string_view s)
{
    static const PhraseIndex index({"ない", "無い", "なく", "無く", "なかっ", "無かっ", "ありませ", "あるまい", "とは言い切れ",
                                    "とはいいきれ", "とも限ら", "ともかぎら"});
    int negations = 0;
    index.Find(s, [&](size_t, size_t k) { negations += k >= 8 ? 2 : 1; });
    return negations >= 2;
}

// A negation begins a word of its own (行けない, 少なくもない is 少なく + もない and no double negative).
static void CheckDoubleNegatives(Checker& c, const Unit& u)
{
    std::string_view s = c.P(u);
    if (!MayHoldDoubleNegative(s))
        return;
    size_t done = 0;
    for (size_t i = 0; i < s.size();) {
        size_t at = i;
        Next(s, &i);
        if (at < done)
            continue;
        size_t e = DoubleNegativeAt(s, at);
        if (e == std::string_view::npos || !c.WordStart(u.begin + at))
            continue;
        c.Add(R_DoubleNegative, u.begin + at, u.begin + e, "二重否定は読み手を迷わせます（肯定の形にしましょう）");
        done = e;
    }
}

bool MayHoldPhrase(const Checker& c, std::string_view s)
{
    if (c.On(R_DoubleNegative) && MayHoldDoubleNegative(s))
        return true;
    bool found = false;
    Phrases().Find(s, [&](size_t, size_t k) { found = found || c.On(PhraseAt(k).rule); });
    return found;
}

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

// A サ変 noun that stands alone before を: all kanji (呼び出し is a verb's noun, not a サ変 stem), and nothing in
// front of it that ties to it and would need を after 〜する (この機能の支援, 基本的な変換, 圧縮や展開, 毎日調査).
// Only what opens a clause may come before: the sentence start, a comma or bracket, a case or binding particle
// other than の, と and や, an adverb or a conjunction.
static bool BareSahenNoun(const Checker& c, size_t k)
{
    const std::vector<LintWord>& w = c.words;
    std::string_view s = c.Surface(w[k]);
    if (CodePoints(s) < 2)
        return false;
    for (size_t i = 0; i < s.size();)
        if (!IsKanji(Next(s, &i)))
            return false;
    if (k == 0)
        return true;
    const LintWord& p = w[k - 1];
    std::string_view ps = c.Surface(p);
    if (p.end != w[k].begin)
        return p.pos == "記号" || p.pos == "助詞"; // a space or markup between: a clause of its own
    if (p.pos == "記号")
        return ps == "、" || ps == "，" || p.pos1 == "括弧開" || p.pos1 == "句点" || p.pos1 == "空白";
    if (p.pos == "助詞")
        return (p.pos1 == "格助詞" || p.pos1 == "係助詞" || p.pos1 == "接続助詞" || p.pos1 == "副助詞") &&
               ps != "の" && ps != "と" && ps != "や" && ps != "か" && !EndsWith(ps, "の") &&
               !EndsWith(ps, "る"); // に対する, における, についての modify the noun
    return p.pos == "副詞" || p.pos == "接続詞";
}

static void CheckRedundantWords(Checker& c)
{
    const std::vector<LintWord>& w = c.words;
    for (size_t k = 0; k + 2 < w.size(); k++) {
        auto s = [&](size_t i) { return c.Surface(w[i]); };
        // すること[が/は/も][、]できる, すること[が/は/も](不)可能: only a する of its own (勉強する), not 愛する.
        if (k + 3 < w.size() && s(k) == "する" && w[k].base == "する" && (s(k + 1) == "こと" || s(k + 1) == "事") &&
            w[k + 2].pos == "助詞") {
            size_t v = k + 3;
            if ((s(v) == "、" || s(v) == "，" || s(v) == ",") && v + 1 < w.size())
                v++;
            bool can = w[v].base == "できる" || w[v].base == "出来る";
            std::string_view rest = c.P(w[v].begin, w.back().end);
            bool possible = StartsWith(rest, "可能") || StartsWith(rest, "不可能");
            bool sure = can && s(k + 2) == "が" && k > 0 && IsSahenNoun(w[k - 1]) && w[k - 1].end == w[k].begin;
            if (can && sure)
                c.AddFix(R_Redundant, w[k].begin, w[v].end, "冗長な表現です（「することができる」は「できる」で足ります）",
                         std::string(s(v)));
            else if (can || possible)
                c.Add(R_Redundant, w[k].begin, w[v].end, "冗長な表現です（「すること」を省けます）");
        }
        // [サ変名詞]を行う / を実行する → [サ変名詞]する
        if (!IsSahenNoun(w[k]) || s(k + 1) != "を" || AllowedBeforeDo(s(k)))
            continue;
        bool bare = BareSahenNoun(c, k);
        if (k + 3 < w.size() && (s(k + 2) == "、" || s(k + 2) == "，" || s(k + 2) == ",") && w[k + 3].base == "行う") {
            // 実験を、行えば: the same, with a comma that a fix would have to drop
            c.Add(R_Redundant, w[k + 1].begin, w[k + 3].end, "冗長な表現です（「" + std::string(s(k)) + "する」で足ります）");
            continue;
        }
        if (w[k + 2].pos == "動詞" && w[k + 2].base == "行う") {
            // 〜を行うことができる would only become another redundant phrase: no fix there.
            bool koto = k + 3 < w.size() && (s(k + 3) == "こと" || s(k + 3) == "事");
            const char* suru = koto || !bare ? nullptr : SuruFor(w[k + 2].conjForm);
            std::string message = "冗長な表現です（「" + std::string(s(k)) + "する」で足ります）";
            if (suru)
                c.AddFix(R_Redundant, w[k + 1].begin, w[k + 2].end, message, suru);
            else
                c.Add(R_Redundant, w[k + 1].begin, w[k + 2].end, message);
        } else if (s(k + 2) == "実行") {
            std::string message = "冗長な表現です（「" + std::string(s(k)) + "する」で足ります）";
            if (bare && k + 3 < w.size() && w[k + 3].base == "する" && w[k + 3].begin == w[k + 2].end)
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
    Phrases().Find(c.P(u), [&](size_t at, size_t k) {
        const Phrase& p = PhraseAt(k);
        size_t b = u.begin + at, e = b + std::strlen(p.text);
        if (k >= kPhraseCount || !c.On(p.rule) || !c.WordStart(b))
            return;
        if (p.rule == R_WeakPhrase && !Volitional(c, b))
            c.Add(p.rule, b, e, "弱い表現です（言い切れるなら言い切りましょう）");
        else if (p.rule == R_Redundant && p.fix)
            c.AddFix(p.rule, b, e, std::string("冗長な表現です（「") + p.fix + "」で足ります）", p.fix);
        else if (p.rule == R_Redundant)
            c.Add(p.rule, b, e, "冗長な表現です");
        else if (p.rule == R_Misuse && p.fix)
            c.AddFix(p.rule, b, e, std::string("よくある誤用です（「") + p.fix + "」）", p.fix);
        else if (p.rule == R_Misuse)
            c.Add(p.rule, b, e, "よくある誤用です");
    });
    if (c.On(R_DoubleNegative))
        CheckDoubleNegatives(c, u);
    // A quoted block (> ...) holds someone else's words: their phrasing is not the writer's to tighten.
    bool quoted = u.kind == U_Quote && c.text.substr(c.line->base, c.line->content - c.line->base).find('>') !=
                                           std::string_view::npos;
    if (c.On(R_Redundant) && !quoted) {
        std::string_view s = c.P(u);
        // Read from the text alone: no words needed.
        for (size_t at = s.find("で"); at != std::string_view::npos; at = s.find("で", at + 3)) {
            size_t e = DearuToAt(s, at);
            if (e != std::string_view::npos)
                c.Add(R_Redundant, u.begin + at, u.begin + e, "冗長な表現です（「である」か「と言える」のどちらかで足ります）");
        }
        CheckRedundantWords(c);
    }
    if (c.On(R_Misuse))
        CheckIgaiTo(c);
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
