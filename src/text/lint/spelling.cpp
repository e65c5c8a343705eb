// 表記ゆれ: one word spelt two ways in one manuscript, kanji or kana (全て / すべて) and katakana with or without the
// long vowel (サーバ / サーバー). The spelling the manuscript uses more often is the fix for the other. Pairs are
// found by MeCab's words, so 更に inside 変更に is neither counted nor fixed.
#include "text/lint/internal.h"

#include <unordered_map>

struct Spelling
{
    const char* kanji;
    const char* kana;
    const char* pos1; // nullptr: any; otherwise the word class the pair needs (formal nouns are 非自立)
};

static const Spelling kSpellings[] = {
    {"出来る", "できる", "自立"}, {"分かる", "わかる", nullptr}, {"頂く", "いただく", nullptr},
    {"下さる", "くださる", nullptr}, {"全て", "すべて", nullptr}, {"予め", "あらかじめ", nullptr},
    {"殆ど", "ほとんど", nullptr}, {"既に", "すでに", nullptr}, {"更に", "さらに", nullptr}, {"又は", "または", nullptr},
    {"及び", "および", nullptr}, {"色々", "いろいろ", nullptr}, {"沢山", "たくさん", nullptr},
    {"一緒", "いっしょ", nullptr}, {"様々", "さまざま", nullptr}, {"並びに", "ならびに", nullptr},
    {"若しくは", "もしくは", nullptr}, {"但し", "ただし", nullptr}, {"例えば", "たとえば", nullptr},
    {"是非", "ぜひ", nullptr}, {"敢えて", "あえて", nullptr}, {"改めて", "あらためて", nullptr},
    {"恐らく", "おそらく", nullptr}, {"概ね", "おおむね", nullptr}, {"極めて", "きわめて", nullptr},
    {"暫く", "しばらく", nullptr}, {"直ぐ", "すぐ", nullptr}, {"即ち", "すなわち", nullptr},
    {"折角", "せっかく", nullptr}, {"大抵", "たいてい", nullptr}, {"度々", "たびたび", nullptr},
    {"遂に", "ついに", nullptr}, {"何故", "なぜ", nullptr}, {"漸く", "ようやく", nullptr},
    {"宜しく", "よろしく", nullptr}, {"僅か", "わずか", nullptr}, {"因みに", "ちなみに", nullptr},
    {"勿論", "もちろん", nullptr}, {"流石", "さすが", nullptr}, {"丁度", "ちょうど", nullptr},
    {"一旦", "いったん", nullptr}, {"貰う", "もらう", "自立"}, {"事", "こと", "非自立"}, {"時", "とき", "非自立"},
    {"物", "もの", "非自立"}, {"所", "ところ", "非自立"}, {"為", "ため", "非自立"}, {"訳", "わけ", "非自立"},
    {"筈", "はず", "非自立"}, {"居る", "いる", "自立"}, {"無い", "ない", "自立"}, {"良い", "よい", "自立"},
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

// Calls f(group, side, begin, end, other) for each spelling-pair word of the unit, `other` being the other
// spelling of [begin, end) (empty when the form cannot be told).
template <typename F>
static void EachSpelling(const Checker& c, F f)
{
    const auto& byBase = ByBase();
    for (const LintWord& w : c.words) {
        auto it = byBase.find(w.base);
        if (it == byBase.end() || !c.spellingsInPlay[it->second.group])
            continue;
        const Spelling& sp = kSpellings[it->second.group];
        if (sp.pos1 && w.pos1 != sp.pos1)
            continue;
        std::string_view mine = it->second.side ? sp.kana : sp.kanji, other = it->second.side ? sp.kanji : sp.kana;
        size_t tail = CommonTail(mine, other);
        std::string_view stem = mine.substr(0, mine.size() - tail);
        std::string_view surface = c.Surface(w);
        if (!StartsWith(surface, stem))
            continue;
        std::string fix = std::string(other.substr(0, other.size() - tail)) + std::string(surface.substr(stem.size()));
        f(it->second.group, it->second.side, w.begin, w.end, fix);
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
                list.push_back(CodePoints(stem) >= 2 ? stem : side ? kSpellings[g].kana : kSpellings[g].kanji);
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
    EachSpelling(c, [&](int g, int side, size_t, size_t, const std::string&) { t->spellings[g * 2 + side]++; });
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
    EachSpelling(c, [&](int g, int side, size_t b, size_t e, const std::string& fix) {
        if (c.hits) { // the whole check: decided once every word is counted
            c.hits->push_back({g, side, b, e, fix});
            return;
        }
        ReportSpelling(c, {g, side, b, e, fix});
    });
}

void ReportSpelling(Checker& c, const SpellingHit& h)
{
    int mine = c.tally.spellings[h.group * 2 + h.side], theirs = c.tally.spellings[h.group * 2 + 1 - h.side];
    if (mine >= theirs || h.fix.empty())
        return;
    c.AddFix(R_HyoukiYure, h.begin, h.end, "表記ゆれです（この原稿では「" + h.fix + "」の書き方が多く使われています）",
             h.fix);
}
