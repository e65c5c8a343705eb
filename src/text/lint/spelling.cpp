// 表記ゆれ: one word spelt two ways in one manuscript, kanji or kana (全て / すべて), 送り仮名 (行なう / 行う) and
// katakana with or without the long vowel (サーバ / サーバー). By default the form the common Japanese style guides
// write wins where they name one (`guide`); otherwise, or with hyouki-yure=majority, the spelling the manuscript
// uses more often is the fix for the other. Pairs are found by MeCab's words, so 更に inside 変更に is neither
// counted nor fixed, and a word is respelled whole or not at all.
#include "text/lint/internal.h"

#include <unordered_map>

enum Guide { G_None, G_Kana, G_KanaAuxiliary };

struct Spelling
{
    const char* kanji; // the other form: kanji, or the 送り仮名 the guides do not use
    const char* kana;  // the guides' form where `guide` says so
    const char* pos1;  // nullptr: any; otherwise the word class the pair needs (formal nouns are 非自立)
    Guide guide = G_None; // G_KanaAuxiliary: the kana form wins only as an auxiliary verb (〜て下さい)
};

static const Spelling kSpellings[] = {
    {"出来る", "できる", "自立"}, {"分かる", "わかる", nullptr}, {"頂く", "いただく", nullptr, G_KanaAuxiliary},
    {"下さる", "くださる", nullptr, G_KanaAuxiliary}, {"全て", "すべて", nullptr, G_Kana}, {"予め", "あらかじめ", nullptr},
    {"殆ど", "ほとんど", nullptr}, {"既に", "すでに", nullptr}, {"更に", "さらに", nullptr}, {"又は", "または", nullptr, G_Kana},
    {"及び", "および", nullptr}, {"色々", "いろいろ", nullptr}, {"沢山", "たくさん", nullptr},
    {"一緒", "いっしょ", nullptr}, {"様々", "さまざま", nullptr}, {"並びに", "ならびに", nullptr},
    {"若しくは", "もしくは", nullptr}, {"但し", "ただし", nullptr}, {"例えば", "たとえば", nullptr},
    {"是非", "ぜひ", nullptr}, {"敢えて", "あえて", nullptr}, {"改めて", "あらためて", nullptr},
    {"恐らく", "おそらく", nullptr}, {"概ね", "おおむね", nullptr}, {"極めて", "きわめて", nullptr},
    {"暫く", "しばらく", nullptr}, {"直ぐ", "すぐ", nullptr}, {"即ち", "すなわち", nullptr},
    {"折角", "せっかく", nullptr}, {"大抵", "たいてい", nullptr}, {"度々", "たびたび", nullptr},
    {"遂に", "ついに", nullptr}, {"何故", "なぜ", nullptr, G_Kana}, {"漸く", "ようやく", nullptr},
    {"宜しく", "よろしく", nullptr}, {"僅か", "わずか", nullptr}, {"因みに", "ちなみに", nullptr},
    {"勿論", "もちろん", nullptr}, {"流石", "さすが", nullptr}, {"丁度", "ちょうど", nullptr},
    {"一旦", "いったん", nullptr}, {"貰う", "もらう", "自立"}, {"事", "こと", "非自立"},
    {"時", "とき", "非自立", G_Kana}, {"物", "もの", "非自立"}, {"所", "ところ", "非自立"}, {"為", "ため", "非自立"},
    {"訳", "わけ", "非自立"}, {"筈", "はず", "非自立"}, {"居る", "いる", "自立"}, {"無い", "ない", "自立", G_Kana},
    {"良い", "よい", "自立", G_Kana},
    // 送り仮名: the first form is the older or looser one, the second what the rules of today write.
    {"行なう", "行う", nullptr, G_Kana}, {"表わす", "表す", nullptr, G_Kana}, {"現われる", "現れる", nullptr, G_Kana},
    {"終る", "終わる", nullptr, G_Kana}, {"変る", "変わる", nullptr, G_Kana}, {"少い", "少ない", nullptr, G_Kana},
    {"申込む", "申し込む", nullptr, G_Kana}, {"取扱う", "取り扱う", nullptr, G_Kana}, {"押える", "押さえる", nullptr, G_Kana},
    {"捕える", "捕らえる", nullptr, G_Kana}, {"起る", "起こる", nullptr, G_Kana}, {"著るしい", "著しい", nullptr, G_Kana},
};
const int kGroups = int(sizeof(kSpellings) / sizeof(kSpellings[0]));

size_t SpellingSlots()
{
    return size_t(kGroups) * 2;
}

// The part of each spelling that differs (出来 / でき): what a conjugated form starts with.
static size_t CommonTail(std::string_view a, std::string_view b)
{
    size_t n = 0;
    while (n < a.size() && n < b.size()) {
        size_t ab, bb;
        uint32_t ca = Last(a.substr(0, a.size() - n), &ab), cb = Last(b.substr(0, b.size() - n), &bb);
        if (ca != cb || a.size() - n - ab != b.size() - n - bb)
            break;
        n = a.size() - ab;
    }
    return n;
}

struct Side
{
    int group, side; // side 0: kanji, 1: kana
};

static const std::unordered_map<std::string, Side>& ByBase()
{
    static const std::unordered_map<std::string, Side> map = [] {
        std::unordered_map<std::string, Side> m;
        for (int g = 0; g < kGroups; g++) {
            m[kSpellings[g].kanji] = {g, 0};
            m[kSpellings[g].kana] = {g, 1};
        }
        return m;
    }();
    return map;
}

// Whether the word at k may be respelled at all: とき only as a noun of time after what modifies it (読む時, その時),
// never half of 時々; the kana ない not where it is the auxiliary of a negation (ではない, よくない, 高くはない), which
// is never written 無い.
static bool Respellable(const Checker& c, size_t k, int group, int side)
{
    const std::vector<LintWord>& w = c.words;
    if (k + 1 < w.size() && w[k + 1].begin == w[k].end && StartsWith(c.Surface(w[k + 1]), "々"))
        return false;
    std::string_view kanji = kSpellings[group].kanji;
    const LintWord* before = k > 0 && w[k - 1].end == w[k].begin ? &w[k - 1] : nullptr;
    if (kanji == std::string_view("時"))
        return before && (before->pos == "動詞" || before->pos == "形容詞" || before->pos == "助動詞" ||
                          before->pos == "連体詞" || (before->pos == "助詞" && c.Surface(*before) == "の"));
    if (kanji == std::string_view("無い") && side == 1 && before) {
        std::string_view b = c.Surface(*before);
        bool negation = before->pos == "形容詞" || before->pos == "助動詞" || before->pos == "動詞";
        if (!negation && before->pos == "助詞" && (b == "は" || b == "も") && k >= 2) {
            const LintWord& p = w[k - 2];
            std::string_view ps = c.Surface(p);
            negation = ps == "で" || p.pos == "形容詞" || (p.pos == "助動詞" && EndsWith(ps, "く"));
        }
        if (negation || b == "で")
            return false;
    }
    return true;
}

// Calls f(group, side, begin, end, other, auxiliary) for each spelling-pair word of the unit, `other` being the other
// spelling of [begin, end) (empty when the form cannot be told), `auxiliary` whether it is used as an auxiliary verb.
template <typename F>
static void EachSpelling(const Checker& c, F f)
{
    const auto& byBase = ByBase();
    for (size_t k = 0; k < c.words.size(); k++) {
        const LintWord& w = c.words[k];
        auto it = byBase.find(w.base);
        if (it == byBase.end() || !c.spellingsInPlay[it->second.group])
            continue;
        const Spelling& sp = kSpellings[it->second.group];
        if (sp.pos1 && w.pos1 != sp.pos1)
            continue;
        if (!Respellable(c, k, it->second.group, it->second.side))
            continue;
        std::string_view mine = it->second.side ? sp.kana : sp.kanji, other = it->second.side ? sp.kanji : sp.kana;
        size_t tail = CommonTail(mine, other);
        std::string_view stem = mine.substr(0, mine.size() - tail);
        std::string_view surface = c.Surface(w);
        if (!StartsWith(surface, stem))
            continue;
        std::string fix = std::string(other.substr(0, other.size() - tail)) + std::string(surface.substr(stem.size()));
        // 〜て下さい, ご覧下さい help another verb; 水を下さい, 許可を頂く are the verbs themselves.
        bool object = k > 0 && c.words[k - 1].pos == "助詞" &&
                      (c.words[k - 1].pos1 == "格助詞" || c.words[k - 1].pos1 == "係助詞");
        f(it->second.group, it->second.side, w.begin, w.end, fix, k > 0 && !object);
    }
}

static std::string_view Stem(int g, int side)
{
    std::string_view kanji = kSpellings[g].kanji, kana = kSpellings[g].kana;
    size_t tail = CommonTail(kanji, kana);
    return side ? kana.substr(0, kana.size() - tail) : kanji.substr(0, kanji.size() - tail);
}

// What a unit must hold to be worth splitting for a pair, kanji side at 2g and kana side at 2g + 1: the stem, or
// the whole dictionary form where the stem is one character (な of ない is everywhere).
static const PhraseIndex& Stems()
{
    static const PhraseIndex index = [] {
        std::vector<std::string_view> list;
        for (int g = 0; g < kGroups; g++)
            for (int side = 0; side < 2; side++) {
                std::string_view stem = Stem(g, side);
                size_t i = 0;
                bool kanji = !stem.empty() && IsKanji(Next(stem, &i));
                list.push_back(CodePoints(stem) >= 2 || kanji ? stem : side ? kSpellings[g].kana : kSpellings[g].kanji);
            }
        return PhraseIndex(list);
    }();
    return index;
}

// A one-kanji form (事, 時) counts only standing alone: inside 事故 or 時間 it is another word.
static bool Alone(std::string_view s, size_t at, size_t k)
{
    std::string_view key = Stems().phrases[k];
    size_t i = 0;
    if (!IsKanji(Next(key, &i)) || i != key.size())
        return true;
    size_t after = at + key.size();
    bool kanjiBefore = at > 0 && IsKanji(Last(s.substr(0, at), nullptr));
    bool kanjiAfter = after < s.size() && IsKanji(Next(s, &after));
    return !kanjiBefore && !kanjiAfter;
}

std::vector<bool> SpellingsInPlay(std::string_view text, const LintTally* tally)
{
    std::vector<bool> on(kGroups), seen(kGroups * 2);
    if (!tally)
        Stems().Find(text, [&](size_t at, size_t k) { seen[k] = seen[k] || Alone(text, at, k); });
    for (int g = 0; g < kGroups; g++)
        on[g] = tally ? tally->spellings[g * 2] > 0 && tally->spellings[g * 2 + 1] > 0 : seen[g * 2] && seen[g * 2 + 1];
    return on;
}

bool MayHoldSpelling(const Checker& c, std::string_view s)
{
    bool found = false;
    Stems().Find(s, [&](size_t at, size_t k) { found = found || (c.spellingsInPlay[k / 2] && Alone(s, at, k)); });
    return found;
}

void TallySpellings(Checker& c, const Unit& u, LintTally* t)
{
    if (!MayHoldSpelling(c, c.P(u)))
        return;
    SplitUnit(c, u);
    EachSpelling(c, [&](int g, int side, size_t, size_t, const std::string&, bool) { t->spellings[g * 2 + side]++; });
    c.words.clear();
}

// f(begin, end) for each run of katakana (ー included) in s.
template <typename F>
static void EachKatakanaRun(std::string_view s, F f)
{
    for (size_t i = 0; i < s.size();) {
        size_t b = i;
        while (i < s.size()) {
            size_t k = i;
            if (!IsKatakana(Next(s, &k)))
                break;
            i = k;
        }
        if (i > b)
            f(b, i);
        else
            Next(s, &i);
    }
}

void CountKatakana(const Checker& c, const Unit& u, LintTally* t)
{
    std::string_view s = c.P(u);
    EachKatakanaRun(s, [&](size_t b, size_t e) {
        if (e - b >= 6) // two characters or more
            t->katakana[std::string(s.substr(b, e - b))]++;
    });
}

static void CheckLongVowels(Checker& c, const Unit& u)
{
    std::string_view s = c.P(u);
    EachKatakanaRun(s, [&](size_t b, size_t e) {
        std::string run(s.substr(b, e - b));
        std::string other = EndsWith(run, "ー") ? run.substr(0, run.size() - 3) : run + "ー";
        if (CodePoints(other) < 2 || CodePoints(run) < 2)
            return;
        auto mine = c.tally.katakana.find(run), theirs = c.tally.katakana.find(other);
        if (mine == c.tally.katakana.end() || theirs == c.tally.katakana.end())
            return;
        bool shortForm = other.size() > run.size();
        std::string message = "表記ゆれです（長音「ー」の有無。この原稿では「" + other + "」";
        if (mine->second < theirs->second)
            c.AddFix(R_HyoukiYure, u.begin + b, u.begin + e, message + "が多く使われています）", other);
        else if (mine->second == theirs->second && shortForm)
            c.Add(R_HyoukiYure, u.begin + b, u.begin + e, message + "も使われています）");
    });
}

void CheckSpellings(Checker& c, const Unit& u)
{
    if (!c.On(R_HyoukiYure))
        return;
    CheckLongVowels(c, u);
    EachSpelling(c, [&](int g, int side, size_t b, size_t e, const std::string& fix, bool auxiliary) {
        if (c.hits) { // the whole check: decided once every word is counted
            c.hits->push_back({g, side, b, e, fix, auxiliary});
            return;
        }
        ReportSpelling(c, {g, side, b, e, fix, auxiliary});
    });
}

// With `guide` (the default) a pair the style guides settle is fixed to their form whatever the counts say; the
// others, and every pair with `majority`, follow the manuscript's more frequent spelling.
void ReportSpelling(Checker& c, const SpellingHit& h)
{
    int mine = c.tally.spellings[h.group * 2 + h.side], theirs = c.tally.spellings[h.group * 2 + 1 - h.side];
    if (h.fix.empty() || theirs == 0)
        return;
    Guide guide = c.Number(R_HyoukiYure) == 0 ? kSpellings[h.group].guide : G_None;
    if (guide == G_KanaAuxiliary && !h.auxiliary)
        guide = G_None;
    std::string message;
    if (guide != G_None && h.side == 0)
        message = "表記ゆれです（「" + h.fix + "」と書くのが一般的です）";
    else if (guide == G_None && mine < theirs)
        message = "表記ゆれです（この原稿では「" + h.fix + "」の書き方が多く使われています）";
    else
        return;
    // 良いなら → よいなら may read as other words: then the finding stays without a fix.
    if (c.ReadsTheSame(h.begin, h.end, h.fix))
        c.AddFix(R_HyoukiYure, h.begin, h.end, message, h.fix);
    else
        c.Add(R_HyoukiYure, h.begin, h.end, message);
}
