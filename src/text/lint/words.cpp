// Rules that read word classes (MeCab): ら抜き, particles and conjunctions used twice, a word typed twice, and the
// commas max-ten counts (those between two nouns of a list are not clauses).
#include "text/lint/internal.h"

#include <algorithm>
#include <cstring>
#include <iterator>

static void CheckRaNuki(Checker& c)
{
    const std::vector<LintWord>& words = c.words;
    for (size_t i = 0; i < words.size(); i++) {
        const LintWord& w = words[i];
        if (w.pos != "動詞")
            continue;
        bool ichidan = w.conjType == "一段" || StartsWith(w.conjType, "カ変");
        if (ichidan && w.conjForm == "未然形" && i + 1 < words.size() && words[i + 1].pos == "動詞" &&
            words[i + 1].pos1 == "接尾" && words[i + 1].base == "れる") {
            std::string fix = std::string(c.Surface(w)) + "ら" + std::string(c.Surface(words[i + 1]));
            c.AddFix(R_RaNuki, w.begin, words[i + 1].end, "ら抜き言葉です（「" + fix + "」）", fix);
        } else if (w.base == "見れる" || w.base == "来れる" || w.base == "これる" || w.base == "着れる" ||
                   w.base == "寝れる" || w.base == "出れる") {
            // The dictionary knows a few ら抜き forms as words of their own.
            std::string s(c.Surface(w));
            size_t re = s.find("れ");
            if (re == std::string::npos)
                continue;
            std::string fix = s.substr(0, re) + "ら" + s.substr(re);
            c.AddFix(R_RaNuki, w.begin, w.end, "ら抜き言葉です（「" + fix + "」）", fix);
        }
    }
}

// い抜き: 〜てる, 〜てた, 〜てます for 〜ている, 〜ていた, 〜ています (speech, not the written style). MeCab reads
// the contracted いる as the verb てる/でる after a verb's て-form, and 見てます as て right before ます. Quoted speech
// is the speaker's own and is left alone.
static void CheckINuki(Checker& c)
{
    const std::vector<LintWord>& w = c.words;
    int quote = 0;
    for (size_t k = 0; k < w.size(); k++) {
        std::string_view s = c.Surface(w[k]);
        if (s == "「" || s == "『")
            quote++;
        else if ((s == "」" || s == "』") && quote > 0)
            quote--;
        if (!StartsWith(s, "て") && !StartsWith(s, "で"))
            continue;
        bool afterVerb = k > 0 && w[k - 1].pos == "動詞" && w[k - 1].end == w[k].begin;
        if (quote > 0 || !afterVerb)
            continue;
        if (w[k].pos == "動詞" && w[k].pos1 == "非自立" && (w[k].base == "てる" || w[k].base == "でる") &&
            (StartsWith(s, "て") || StartsWith(s, "で"))) {
            std::string fix = std::string(s.substr(0, 3)) + "い" + std::string(s.substr(3));
            c.AddFix(R_INuki, w[k].begin, w[k].end, "い抜き言葉です（「" + fix + "」）", fix);
        } else if (w[k].pos == "助詞" && (s == "て" || s == "で") && k + 1 < w.size() &&
                   (w[k + 1].base == "ます" || w[k + 1].base == "た") && w[k + 1].pos == "助動詞" &&
                   w[k + 1].begin == w[k].end) {
            std::string fix = std::string(s) + "い" + std::string(c.Surface(w[k + 1]));
            c.AddFix(R_INuki, w[k].begin, w[k + 1].end, "い抜き言葉です（「" + fix + "」）", fix);
        }
    }
}

static bool AllKatakana(std::string_view s)
{
    for (size_t i = 0; i < s.size();)
        if (!IsKatakana(Next(s, &i)))
            return false;
    return true;
}

// The same word twice in a row is a slip, unless it is one word said twice (カクカク, 時々). Doubled symbols
// (……, ！！) are flagged too, as technical writing wants, but never fixed.
static void CheckRepeatedWord(Checker& c)
{
    const std::vector<LintWord>& words = c.words;
    for (size_t i = 0; i + 1 < words.size(); i++) {
        const LintWord& a = words[i];
        const LintWord& b = words[i + 1];
        std::string_view s = c.Surface(a);
        if (a.end != b.begin || s != c.Surface(b) || a.pos != b.pos || a.pos1 == "数" || AllKatakana(s) ||
            a.pos == "感動詞" || a.pos == "副詞" || s == "々")
            continue;
        size_t last = i + 1; // a run of three or more is one finding
        while (last + 1 < words.size() && words[last + 1].begin == words[last].end &&
               c.Surface(words[last + 1]) == s)
            last++;
        std::string message = "同じ語「" + std::string(s) + "」が続いています";
        if (a.pos == "記号" || !c.ReadsTheSame(a.begin, words[last].end, s)) // 。。。 may be a pause
            c.Add(R_RepeatedWord, a.begin, words[last].end, message);
        else
            c.AddFix(R_RepeatedWord, a.begin, words[last].end, message, std::string(s));
        i = last;
    }
}

// A particle that belongs to a compound with the formal noun before it (ために, ように, たびに, とおりに).
static bool AfterFormalNoun(const Checker& c, size_t k)
{
    if (k == 0 || c.words[k - 1].pos != "名詞" || c.words[k - 1].pos1 != "非自立")
        return false;
    std::string_view s = c.Surface(c.words[k - 1]);
    for (const char* noun : {"ため", "為", "よう", "様", "たび", "度", "とおり", "通り", "まま", "うち", "ほど", "際"})
        if (s == noun)
            return true;
    return false;
}

// Two of the same particle with no other particle, comma or bracket between them (材料不足で代替素材で作った).
// Particles next to each other read as one (には, では), and the usual exceptions are kept: て, たり, か in
// 〜かどうか and AかBか, compounds with a formal noun (ために), は of 〜ではない, and parallels (AもBも).
// Between two case particles a の does not count (会議室で来週の会議で); between two は it does (私は彼の鼻は, a
// contrast). を twice is a fault only for one predicate (本を机をどけて), not across a verb (値を返す関数を).
// The の of a noun phrase may join two nouns, not four (会社の部署の上司の友人).
static void CheckDoubledJoshi(Checker& c)
{
    const std::vector<LintWord>& words = c.words;
    std::string previous; // the last particle with its class ("" after a comma or bracket)
    size_t previousAt = 0;
    int noChain = 0;      // の joining nouns, in a row
    for (size_t k = 0; k < words.size(); k++) {
        const LintWord& w = words[k];
        std::string_view s = c.Surface(w);
        if (w.pos == "記号") {
            // Quotations in a row (「サイトはA」「スライドはB」) are read as one stretch.
            bool quotes = (s == "「" || s == "『") && k > 0 && words[k - 1].end == w.begin &&
                          (c.Surface(words[k - 1]) == "」" || c.Surface(words[k - 1]) == "』");
            bool closing = (s == "」" || s == "』") && k + 1 < words.size() && words[k + 1].begin == w.end &&
                           (c.Surface(words[k + 1]) == "「" || c.Surface(words[k + 1]) == "『");
            if (!quotes && !closing && (s == "、" || s == "，" || s == "," || w.pos1.find("括弧") != std::string::npos))
                previous.clear(), noChain = 0;
            continue;
        }
        if (w.pos != "助詞") {
            if (w.pos != "名詞" && w.pos != "接頭詞")
                noChain = 0;
            if ((w.pos == "動詞" || w.pos == "形容詞") && StartsWith(previous, "を/"))
                previous.clear(); // a predicate took the を
            continue;
        }
        size_t end = k;
        while (end + 1 < words.size() && words[end + 1].pos == "助詞" && words[end + 1].begin == words[end].end)
            end++;
        std::string particle(c.P(w.begin, words[end].end));
        std::string key = particle + "/" + w.pos1;
        if (AfterFormalNoun(c, k) || (s == "は" && k > 0 && words[k - 1].pos == "助動詞" && c.Surface(words[k - 1]) == "で")) {
            k = end; // part of ために / ではない: no particle of its own
            continue;
        }
        bool onlyNo = true; // の, or の typed twice (のの: one link, repeated-word's to fix)
        for (size_t i = k; i <= end; i++)
            onlyNo = onlyNo && c.Surface(words[i]) == "の" && words[i].pos1 == "連体化";
        if (onlyNo) {
            bool nounBefore = k > 0 && words[k - 1].pos == "名詞";
            noChain = nounBefore ? noChain + 1 : 0;
            k = end;
            if (noChain == 3)
                c.Add(R_DoubledJoshi, w.begin, w.end, "「の」が続きすぎています（名詞を四つ以上つないでいます）");
            if (EndsWith(previous, "/格助詞"))
                continue; // 会議室で来週の会議で: the の belongs to the noun phrase between
            previous = key;
            previousAt = end;
            continue;
        }
        if (!(w.pos1 == "格助詞" || w.pos1 == "連体化"))
            noChain = 0;
        bool exempt = end == k && ((s == "て" && w.pos1 == "接続助詞") || s == "たり" || s == "だり" ||
                                   (s == "か" && k > 0 && c.Surface(words[k - 1]) == "どう"));
        bool parallel = false;
        if (key == previous && (particle == "も" || particle == "や" || particle == "か" || particle == "やら" ||
                                particle == "だの" || particle == "なり")) {
            parallel = true; // AもBも: only nouns between the two; AかBか (行くか行かないか) whatever they are
            for (size_t i = previousAt + 1; i < k && parallel && particle != "か"; i++)
                parallel = words[i].pos == "名詞" || words[i].pos == "接頭詞" || c.Surface(words[i]) == "・";
        }
        if (!exempt && !parallel && key == previous)
            c.Add(R_DoubledJoshi, w.begin, words[end].end, "一文に同じ助詞「" + particle + "」が続けて使われています");
        previous = key;
        previousAt = end;
        k = end;
    }
}

static void CheckDoubledGa(Checker& c)
{
    int ga = 0;
    for (const LintWord& w : c.words)
        if (w.pos == "助詞" && w.pos1 == "接続助詞" && c.Surface(w) == "が" && ++ga >= 2)
            c.Add(R_DoubledGa, w.begin, w.end, "逆接の「が」が一文に複数あります");
}

static bool IsConjunctionWord(std::string_view s);

// Two sentences of a paragraph, one right after the other or with one between that opens with none, that open
// with the same conjunction (しかし〜。しかし、〜。 / そして〜。〜。そして〜。). `previous` holds the last two openers, '\n' apart.
static void CheckDoubledConjunction(Checker& c, std::string* previous)
{
    std::string conjunction;
    size_t b = 0, e = 0;
    for (const LintWord& w : c.words) {
        if (w.pos == "記号")
            continue;
        bool comma = &w + 1 < c.words.data() + c.words.size() && c.Surface(*(&w + 1)) == "、";
        if (w.pos == "接続詞" || (w.pos == "副詞" && comma && IsConjunctionWord(c.Surface(w)))) {
            conjunction = c.Surface(w);
            b = w.begin;
            e = w.end;
        }
        break;
    }
    size_t cut = previous->find('\n');
    std::string last = previous->substr(0, cut), earlier = cut == std::string::npos ? "" : previous->substr(cut + 1);
    // A sentence between that opens with another conjunction breaks the run (しかし〜。それでも〜。しかし〜。).
    if (!conjunction.empty() && (conjunction == last || (last.empty() && conjunction == earlier)))
        c.Add(R_DoubledConjunction, b, e, "同じ接続詞「" + conjunction + "」で始まる文が続いています");
    *previous = conjunction + "\n" + last;
}

void CheckWordRules(Checker& c, const Unit&, std::string* conjunction)
{
    if (c.words.empty()) {
        // a unit left unsplit opens with no conjunction
        *conjunction = "\n" + conjunction->substr(0, conjunction->find('\n'));
        return;
    }
    if (c.On(R_RaNuki))
        CheckRaNuki(c);
    if (c.On(R_INuki))
        CheckINuki(c);
    if (c.On(R_Homophone))
        CheckHomophones(c);
    if (c.On(R_RepeatedWord))
        CheckRepeatedWord(c);
    if (c.On(R_DoubledJoshi))
        CheckDoubledJoshi(c);
    if (c.On(R_DoubledGa))
        CheckDoubledGa(c);
    if (c.On(R_DoubledConjunction))
        CheckDoubledConjunction(c, conjunction);
}

// Commas of a sentence, except those between two nouns (作成、移植、保守の三つ): a list is not a clause.
void CheckMaxTen(Checker& c, const Unit& u)
{
    if (!c.On(R_MaxTen))
        return;
    std::string_view s = c.P(u);
    int ten = Count(s, "、") + Count(s, "，");
    if (ten <= c.Number(R_MaxTen))
        return;
    const std::vector<LintWord>& w = c.words;
    for (size_t k = 1; k + 1 < w.size(); k++) {
        std::string_view t = c.Surface(w[k]);
        if (t != "、" && t != "，")
            continue;
        size_t before = k - 1;
        if (w[before].pos == "記号" && w[before].pos1.find("括弧閉") != std::string::npos && before > 0) {
            // 名詞(注)、 : the bracket explains the noun before it
            size_t open = before;
            while (open > 0 && w[open].pos1.find("括弧開") == std::string::npos)
                open--;
            before = open > 0 ? open - 1 : before;
        }
        if (w[before].pos == "名詞" && w[k + 1].pos == "名詞")
            ten--;
    }
    if (ten > c.Number(R_MaxTen))
        c.Add(R_MaxTen, u.begin, u.end, "一文に読点が" + std::to_string(ten) + "個あります（上限" +
                                            std::to_string(c.Number(R_MaxTen)) + "個）");
}

// --- which units need MeCab at all ---
// Splitting words is by far the dearest step of a check, so a unit is split only when some word rule could find
// something in it; each test below is a cheap superset of what its rule looks for.

// ら抜き: れ after an い/え-row kana or one of the one-kanji 一段 and カ変 stems.
static bool MayHoldRaNuki(std::string_view s)
{
    static const std::u32string_view kStems = U"いきぎしじちにひびみりえけげせぜてでねべめれ見来着寝出居似煮得経こ";
    for (size_t at = s.find("れ"); at != std::string_view::npos; at = s.find("れ", at + 3))
        if (at > 0 && kStems.find(Last(s.substr(0, at), nullptr)) != std::u32string_view::npos)
            return true;
    return false;
}

// Some stretch of one to six characters twice in a row.
static bool MayHoldRepeat(std::string_view s)
{
    std::vector<size_t> starts; // not thread_local: MinGW runs its destructor on freed storage at thread exit
    starts.reserve(s.size() / 3 + 2);     // a Japanese sentence: three bytes a character
    for (size_t i = 0; i < s.size();) {
        starts.push_back(i);
        Next(s, &i);
    }
    starts.push_back(s.size());
    for (size_t i = 0; i + 2 < starts.size(); i++)
        for (size_t k = 1; k <= 6 && i + 2 * k < starts.size(); k++) {
            size_t len = starts[i + k] - starts[i];
            if (starts[i + 2 * k] - starts[i + k] == len && s.compare(starts[i], len, s.substr(starts[i + k], len)) == 0)
                return true;
        }
    return false;
}

// い抜き: て, or で after ん/い (読んで, 泳いで), before what may be the rest of a contracted いる.
static bool MayHoldINuki(std::string_view s)
{
    static const PhraseIndex index({"てる", "てた", "てま", "てな", "てれ", "てろ", "んでる", "んでた", "んでま", "んでな",
                                    "いでる", "いでた", "いでま", "いでな"});
    bool found = false;
    index.Find(s, [&](size_t, size_t) { found = true; });
    return found;
}

// A particle twice within one stretch between commas and brackets.
static bool MayHoldDoubledParticle(std::string_view s)
{
    static const std::vector<std::string_view> kCuts = {"、", "，", "「", "」", "（", "）", "(", ")"};
    static const PhraseIndex index({"、", "，", "「", "」", "（", "）", "(", ")", "は", "が", "に", "で", "と", "も", "や",
                                    "か", "へ", "から", "より", "まで", "ほど", "だけ", "しか", "さえ", "こそ", "ば", "し",
                                    "な", "ね", "よ", "ぞ", "わ", "など", "なり", "やら", "だの", "って", "けど", "のに",
                                    "ので", "ながら", "つつ", "を", "の"});
    std::vector<int> seen(index.phrases.size());
    bool twice = false;
    index.Find(s, [&](size_t at, size_t k) {
        bool quotes = s.compare(at, 6, "」「") == 0 || (at >= 3 && s.compare(at - 3, 6, "」「") == 0);
        if (k < kCuts.size()) {
            if (!quotes) // 「AはB」「CはD」 read as one stretch
                std::fill(seen.begin(), seen.end(), 0);
        } else
            twice = twice || ++seen[k] >= (k + 1 == index.phrases.size() ? 3 : 2); // の: a chain of three
    });
    return twice;
}

static const char* const kConjunctions[] = {
    "しかし", "しかも", "そして", "また", "さらに", "更に", "ただし", "但し", "なお", "つまり", "だから", "それで",
    "ところが", "けれども", "けれど", "でも", "だが", "一方", "および", "及び", "または", "又は", "もしくは",
    "あるいは", "或いは", "すると", "それから", "ところで", "したがって", "従って", "ですから", "なぜなら",
    "それでも", "そこで", "すなわち", "ゆえに", "故に", "ならびに", "並びに", "かつ", "且つ", "次に", "それに",
    "だって", "ただ", "では", "じゃあ", "さて", "まず", "例えば", "たとえば", "むしろ", "とはいえ", "要するに"};

// An adverb that opens a sentence the way a conjunction does (さらに、), as MeCab reads it.
static bool IsConjunctionWord(std::string_view s)
{
    for (const char* k : kConjunctions)
        if (s == k)
            return true;
    return false;
}

bool UnitNeedsWords(const Checker& c, const Unit& u)
{
    std::string_view s = c.P(u);
    if ((c.On(R_RaNuki) && MayHoldRaNuki(s)) || (c.On(R_RepeatedWord) && MayHoldRepeat(s)) ||
        (c.On(R_DoubledJoshi) && MayHoldDoubledParticle(s)) || (c.On(R_DoubledGa) && Count(s, "が、") >= 1 &&
                                                                 Count(s, "が") >= 2) ||
        (c.On(R_MaxTen) && Count(s, "、") + Count(s, "，") > c.Number(R_MaxTen)) ||
        (c.On(R_HyoukiYure) && MayHoldSpelling(c, s)) || (c.On(R_INuki) && MayHoldINuki(s)) ||
        (c.On(R_Homophone) && MayHoldHomophone(s)))
        return true;
    if (c.On(R_DoubledConjunction) && !s.empty()) {
        static const PhraseIndex opening(std::vector<std::string_view>(std::begin(kConjunctions), std::end(kConjunctions)));
        size_t i = 0;
        uint32_t first = Next(s, &i);
        if (first >= 0x10000 || opening.firstBmp[first])
            for (const char* k : kConjunctions)
                if (StartsWith(s, k))
                    return true;
    }
    return MayHoldPhrase(c, s);
}

