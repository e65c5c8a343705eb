// The lint rules. A manuscript is read line by line (a line is a paragraph); a line is cut into sentences at
// 。．！？ outside brackets. Headings, list items, quotes and tables are units of their own but not body text, and
// fenced code blocks are left alone except for invisible characters.
#include "text/lint.h"
#include "text/lint_words.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// --- the rule table -------------------------------------------------------------------------------------------

enum RuleIndex
{
    // These values index LintRules() as well as the `on` and `number` vectors of the settings, so
    // their order must be that of the table below. The table's last entry, "dict", has no value of
    // its own here; its index equals R_Count.
    R_SentenceLength, R_MaxTen, R_KanjiRun, R_StyleMix, R_Period, R_DoubleNegative, R_RaNuki, R_DoubledJoshi,
    R_DoubledGa, R_DoubledConjunction, R_RepeatedWord, R_Redundant, R_WeakPhrase, R_HankakuKana, R_Nfd,
    R_ControlChar, R_ZeroWidthSpace, R_Exclamation, R_UnmatchedBracket, R_HyoukiYure, R_Count
};

const std::vector<LintRuleInfo>& LintRules()
{
    // A default number of 0 marks a rule that takes no number: ParseLintRuleSetting then accepts
    // just on and off. The last column marks the rules that need the sentence split into words,
    // which AnyWordRuleOn looks for.
    static const std::vector<LintRuleInfo> rules = {
        {"sentence-length", "一文の長さ（文字数）", true, 100, false},
        {"max-ten", "一文の読点の数", true, 3, false},
        {"kanji-run", "漢字の連続（文字数）", true, 6, false},
        {"style-mix", "です・ます調とだ・である調の混在", true, 0, false},
        {"period", "文末の句点", true, 0, false},
        {"double-negative", "二重否定", true, 0, false},
        {"ra-nuki", "ら抜き言葉", true, 0, true},
        {"doubled-joshi", "同じ助詞の重複", true, 0, true},
        {"doubled-ga", "逆接の「が」の重複", true, 0, true},
        {"doubled-conjunction", "同じ接続詞で始まる文の連続", true, 0, false},
        {"repeated-word", "同じ語の繰り返し", true, 0, true},
        {"redundant", "冗長な表現", true, 0, false},
        {"weak-phrase", "弱い表現", false, 0, false},
        {"hankaku-kana", "半角カナ", true, 0, false},
        {"nfd", "分解された濁点・半濁点", true, 0, false},
        {"control-char", "制御文字", true, 0, false},
        {"zero-width-space", "ゼロ幅スペース", true, 0, false},
        {"exclamation", "感嘆符・疑問符の連続", true, 0, false},
        {"unmatched-bracket", "閉じていない括弧", true, 0, false},
        {"hyouki-yure", "表記ゆれ", true, 0, false},
        {"dict", "チームの辞書（prh）", true, 0, false},
    };
    return rules;
}

int FindLintRule(std::string_view id)
{
    const std::vector<LintRuleInfo>& rules = LintRules();
    for (size_t i = 0; i < rules.size(); i++)
        if (id == rules[i].id)
            return int(i);
    return -1;
}

LintSettings DefaultLintSettings()
{
    LintSettings s;
    // One entry per table row in table order, so a rule's index works for both vectors.
    for (const LintRuleInfo& r : LintRules()) {
        s.on.push_back(r.onByDefault);
        s.number.push_back(r.defaultNumber);
    }
    return s;
}

// Reads one setting such as "Rule.max-ten=5" or "kanji-run=off"; the prefix is optional. On
// failure the settings stay as they were and *error says what was expected.
bool ParseLintRuleSetting(std::string_view text, LintSettings* settings, std::string* error)
{
    if (text.substr(0, 5) == "Rule.")
        text.remove_prefix(5);
    size_t eq = text.find('=');
    // Without a '=' the whole text is the id and the value is empty, which fails below with the
    // message about accepted values.
    std::string_view id = text.substr(0, eq), value = eq == std::string_view::npos ? "" : text.substr(eq + 1);
    int index = FindLintRule(id);
    if (index < 0) {
        *error = "unknown rule '" + std::string(id) + "'";
        return false;
    }
    // Switching a rule off leaves its number alone, so a later "on" brings back the limit that was
    // set before.
    if (value == "off" || value == "on") {
        settings->on[index] = value == "on";
        return true;
    }
    int number = 0;
    // At most six digits keep the number below 1,000,000, so the sum below cannot overflow an int.
    bool digits = !value.empty() && value.size() <= 6;
    for (char c : value)
        digits = digits && c >= '0' && c <= '9';
    if (digits)
        for (char c : value)
            number = number * 10 + (c - '0');
    if (!digits || number <= 0 || LintRules()[index].defaultNumber == 0) {
        *error = "rule '" + std::string(id) + "' takes " +
                 (LintRules()[index].defaultNumber ? "off, on or a positive number" : "off or on") + ", not '" +
                 std::string(value) + "'";
        return false;
    }
    // Giving a number also switches the rule on: "weak-phrase" can only be turned on by word,
    // "max-ten=5" does both at once.
    settings->on[index] = true;
    settings->number[index] = number;
    return true;
}

// The value part that ParseLintRuleSetting reads back. For a rule with a number, the number alone
// stands for "on"; "off" does not carry the number along.
std::string FormatLintRuleSetting(const LintSettings& settings, int index)
{
    if (!settings.on[index])
        return "off";
    return LintRules()[index].defaultNumber ? std::to_string(settings.number[index]) : "on";
}

// --- UTF-8 ----------------------------------------------------------------------------------------------------

// Decodes the code point at *i and steps past it; a broken sequence is one U+FFFD per byte.
static uint32_t Next(std::string_view s, size_t* i)
{
    unsigned char c = s[*i];
    // The number of continuation bytes, from the leading bits: 0xE3 >> 4 is 14, so two follow. A
    // byte that cannot lead a sequence gives -1.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Also catches a sequence cut off by the end of the text. The caller must pass *i inside the
    // string, since the first byte is read unchecked.
    if (n == 0 || n < 0 || *i + n >= s.size()) {
        (*i)++;
        return n == 0 ? c : 0xFFFD;
    }
    // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. E3 81 82 gives 3, then 0xC1, then 0x3042 (あ).
    uint32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; k++) {
        unsigned char t = s[*i + k];
        // Only one byte is skipped, not the whole announced length, so a valid character right
        // after a broken lead byte is still read.
        if ((t & 0xC0) != 0x80) {
            (*i)++;
            return 0xFFFD;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    *i += n + 1;
    return cp;
}

static void Append(std::string* out, uint32_t cp)
{
    if (cp < 0x80) {
        *out += char(cp);
    } else if (cp < 0x800) {
        *out += char(0xC0 | (cp >> 6));
        *out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += char(0xE0 | (cp >> 12));
        *out += char(0x80 | ((cp >> 6) & 0x3F));
        *out += char(0x80 | (cp & 0x3F));
    } else {
        *out += char(0xF0 | (cp >> 18));
        *out += char(0x80 | ((cp >> 12) & 0x3F));
        *out += char(0x80 | ((cp >> 6) & 0x3F));
        *out += char(0x80 | (cp & 0x3F));
    }
}

static size_t CodePoints(std::string_view s)
{
    size_t n = 0;
    // Counts the bytes that are not continuation bytes, which needs no decoding.
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

static bool IsKanji(uint32_t c)
{
    // 々 (0x3005) lies outside the ideograph blocks but counts as kanji, so 人々 is a run of two.
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x2FFFF) || c == 0x3005;
}

static bool IsJapanese(uint32_t c)
{
    return IsKanji(c) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0xFF61 && c <= 0xFF9F);
}

static bool IsSpace(uint32_t c)
{
    return c == ' ' || c == '\t' || c == 0x3000;
}

static bool StartsWith(std::string_view s, std::string_view p)
{
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

static bool EndsWith(std::string_view s, std::string_view p)
{
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// The last code point of a non-empty string and where it begins.
static uint32_t Last(std::string_view s, size_t* begin)
{
    // On an empty string size() - 1 would wrap around, hence the precondition. Walking back over
    // continuation bytes finds the lead byte; at most the whole string is walked.
    size_t b = s.size() - 1;
    while (b > 0 && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80)
        b--;
    size_t i = b;
    if (begin)
        *begin = b;
    return Next(s, &i);
}

// --- half-width kana and combining marks ----------------------------------------------------------------------

// U+FF61..U+FF9F in order, as full-width characters.
static const char* const kFullWidth[] = {
    "。", "「", "」", "、", "・", "ヲ", "ァ", "ィ", "ゥ", "ェ", "ォ", "ャ", "ュ", "ョ", "ッ", "ー", "ア", "イ", "ウ",
    "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス", "セ", "ソ", "タ", "チ", "ツ", "テ", "ト", "ナ", "ニ",
    "ヌ", "ネ", "ノ", "ハ", "ヒ", "フ", "ヘ", "ホ", "マ", "ミ", "ム", "メ", "モ", "ヤ", "ユ", "ヨ", "ラ", "リ", "ル",
    "レ", "ロ", "ワ", "ン", "゛", "゜"};

// The kana with a voiced (mark 0x3099) or semi-voiced (0x309A) form, composed; 0 when there is none.
static uint32_t Compose(uint32_t base, uint32_t mark)
{
    // Unicode places the voiced form right after its plain kana, and for the は row the semi-voiced
    // one after that: は 0x306F, ば 0x3070, ぱ 0x3071. So +1 and +2 are enough for the kana listed;
    // ones that break this pattern are handled separately.
    static const char16_t kVoiced[] = u"かきくけこさしすせそたちつてとはひふへほカキクケコサシスセソタチツテトハヒフヘホ";
    if (mark == 0x3099) {
        if (base == u'う') return u'ゔ';
        if (base == u'ウ') return u'ヴ';
        if (base == u'ゝ' || base == u'ヽ') return base + 1;
        if (base >= 0x30EF && base <= 0x30F2) // ワヰヱヲ
            return base + 8;
        for (const char16_t* k = kVoiced; *k; k++)
            if (*k == base)
                return base + 1;
    } else if (mark == 0x309A) {
        static const char16_t kSemi[] = u"はひふへほハヒフヘホ";
        for (const char16_t* k = kSemi; *k; k++)
            if (*k == base)
                return base + 2;
    }
    return 0;
}

// Full-width text for a run of half-width kana, joining a sound mark to the kana before it where Unicode has one.
static std::string FullWidth(std::string_view run)
{
    // ｶﾞ is read as カ, which is held back, and the mark then turns it into ガ. For ｱﾞ there is no
    // composed form, so ア is written and the mark follows as a full-width ゛.
    std::string out;
    uint32_t held = 0; // the previous kana, full-width, not yet written
    auto flush = [&]() { if (held) Append(&out, held); held = 0; };
    size_t i = 0;
    while (i < run.size()) {
        uint32_t c = Next(run, &i);
        // No range check here: the run must consist of U+FF61..U+FF9F, which is how CheckRuns
        // collects it.
        std::string_view full = kFullWidth[c - 0xFF61];
        if ((c == 0xFF9E || c == 0xFF9F) && held) {
            uint32_t composed = Compose(held, c == 0xFF9E ? 0x3099 : 0x309A);
            if (composed) {
                held = composed;
                // Written at once, so a second mark finds nothing held and cannot be joined to the
                // same kana.
                flush();
                continue;
            }
        }
        flush();
        size_t k = 0;
        held = Next(full, &k);
    }
    flush();
    return out;
}

// --- built-in phrase lists ------------------------------------------------------------------------------------

struct Phrase
{
    const char* text;
    const char* fix; // nullptr: no fix
};

// Each fix must read right whatever follows the phrase, so a phrase ends where its conjugation does not matter.
static const Phrase kRedundant[] = {
    {"することができます", "できます"}, {"することができる", "できる"}, {"することができない", "できない"},
    {"することができず", "できず"}, {"することができた", "できた"}, {"することができ", "でき"},
    {"することが出来", "出来"}, {"することが可能です", "できます"}, {"することが可能である", "できる"},
    {"を行います", "をします"}, {"を行う", "をする"}, {"を行った", "をした"}, {"を行って", "をして"},
    {"を行い", "をし"}, {"まず最初に", "最初に"}, {"一番最初", "最初"}, {"必ず必要", "必要"}, {"頭痛が痛い", "頭痛がする"},
    {"後で後悔", "後悔"}, {"馬から落馬", "落馬"}, {"違和感を感じ", "違和感を覚え"}, {"過半数を超え", "過半数を占め"},
};

static const char* const kWeak[] = {"かもしれない", "かもしれません", "と思われる", "と思われます", "ような気がする",
                                    "ような気がします"};

static const char* const kDoubleNegative[] = {
    "ないことはない", "ないこともない", "ないことはありません", "ないこともありません", "なくはない", "なくもない",
    "なくはありません", "なくもありません", "ないわけではない", "ないわけでもない", "ないわけではありません",
    "ないではない", "ないとは言えない", "ないとはいえない", "ないとは限らない"};

// These count only at the start of a sentence and with a 読点 right behind them, see CheckSentence.
// Without that, また would also match the start of またがる.
static const char* const kConjunctions[] = {
    "しかし", "しかも", "そして", "また", "さらに", "ただし", "なお", "つまり", "だから", "それで", "ところが",
    "けれども", "でも", "そのため", "一方", "例えば", "たとえば", "次に", "まず", "すると", "それから", "ところで",
    "したがって", "ですから", "なぜなら"};

// Two spellings of one word: each form in `a` has its counterpart at the same place in `b`.
struct Spelling
{
    // Unused places are null and skipped. Both sides must fill the same places, because
    // CheckSpellings takes the fix for a form from the same place on the other side.
    const char* a[5];
    const char* b[5];
};

static const Spelling kSpellings[] = {
    {{"出来る", "出来ます", "出来ない", "出来た", "出来ません"}, {"できる", "できます", "できない", "できた", "できません"}},
    {{"下さい"}, {"ください"}},
    {{"全て"}, {"すべて"}},
    {{"予め"}, {"あらかじめ"}},
    {{"殆ど"}, {"ほとんど"}},
    {{"既に"}, {"すでに"}},
    {{"更に"}, {"さらに"}},
    {{"又は"}, {"または"}},
    {{"及び"}, {"および"}},
    {{"色々"}, {"いろいろ"}},
    {{"沢山"}, {"たくさん"}},
    {{"一緒に"}, {"いっしょに"}},
    {{"分かる", "分かります", "分からない", "分かった"}, {"わかる", "わかります", "わからない", "わかった"}},
    {{"頂く", "頂きます", "頂いて", "頂け"}, {"いただく", "いただきます", "いただいて", "いただけ"}},
    {{"様々"}, {"さまざま"}},
};

// Spelling forms are numbered group by group: a[0..4] then b[0..4].
static int SpellingSlot(int group, int side, int form)
{
    // Group 2, side b, form 0 is slot 2 * 10 + 5 + 0 = 25. The size of the tally's vector, ten per
    // group, depends on this layout.
    return group * 10 + side * 5 + form;
}

// --- units: a line cut into sentences -------------------------------------------------------------------------

struct Unit
{
    size_t begin, end; // bytes of the manuscript, trimmed of spaces
    bool body;         // a sentence of running text (not a heading, list item, quote or table)
    bool terminated;   // ends with 。．！？
};

struct Line
{
    size_t begin, end; // without the line break
    bool fence;        // inside (or on) a fenced code block
};

static bool IsFenceLine(std::string_view line)
{
    // Up to three leading spaces are allowed; a line indented by four is not a fence. The two
    // markers are not told apart, so either one opens or closes a block in ForEachLine.
    size_t i = 0;
    while (i < line.size() && i < 3 && line[i] == ' ')
        i++;
    return StartsWith(line.substr(i), "```") || StartsWith(line.substr(i), "~~~");
}

// Where a line's text begins after a Markdown block marker, and whether it is body text.
static size_t ContentStart(std::string_view line, bool* body)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        i++;
    std::string_view s = line.substr(i);
    *body = false;
    size_t hashes = 0;
    while (hashes < s.size() && s[hashes] == '#')
        hashes++;
    // One to six # count, and only before a space or at the end of the line, so "#tag" stays body
    // text.
    if (hashes >= 1 && hashes <= 6 && (hashes == s.size() || s[hashes] == ' '))
        return i + hashes;
    if (s.size() >= 2 && (s[0] == '-' || s[0] == '*' || s[0] == '+') && s[1] == ' ')
        return i + 2;
    size_t digits = 0;
    while (digits < s.size() && digits < 9 && s[digits] >= '0' && s[digits] <= '9')
        digits++;
    // For "12. text" digits is 2 and the result is i + 4, right behind the space. A number without
    // that space, as in "3.5", is running text.
    if (digits > 0 && digits + 1 < s.size() && (s[digits] == '.' || s[digits] == ')') && s[digits + 1] == ' ')
        return i + digits + 2;
    if (!s.empty() && (s[0] == '>' || s[0] == '|'))
        return i + 1;
    *body = true;
    // Body text starts at 0 rather than at i; TrimmedUnit takes off the leading spaces.
    return 0;
}

static bool IsOpener(uint32_t c)
{
    // Must list the same characters as CloserOf. LoneBrackets stores the closer as `missing`, and
    // a 0 there would make an opener look like a lone closer.
    return c == u'「' || c == u'『' || c == u'（' || c == '(' || c == u'【' || c == u'〔' || c == u'［' ||
           c == u'｛' || c == u'〈' || c == u'《';
}

static uint32_t CloserOf(uint32_t c)
{
    switch (c) {
    case u'「': return u'」';
    case u'『': return u'』';
    case u'（': return u'）';
    case '(': return ')';
    case u'【': return u'】';
    case u'〔': return u'〕';
    case u'［': return u'］';
    case u'｛': return u'｝';
    case u'〈': return u'〉';
    case u'《': return u'》';
    }
    return 0;
}

static bool IsCloser(uint32_t c)
{
    return c == u'」' || c == u'』' || c == u'）' || c == ')' || c == u'】' || c == u'〕' || c == u'］' ||
           c == u'｝' || c == u'〉' || c == u'》';
}

static bool IsTerminator(uint32_t c)
{
    return c == u'。' || c == u'．' || c == u'！' || c == u'？';
}

static void TrimmedUnit(std::string_view text, size_t b, size_t e, bool body, bool terminated,
                        std::vector<Unit>* units)
{
    // Trims whole code points, because the ideographic space U+3000 takes three bytes. A stretch
    // of nothing but spaces adds no unit, so a blank line ends up with none.
    while (b < e) {
        size_t i = b;
        if (!IsSpace(Next(text, &i)))
            break;
        b = i;
    }
    while (e > b) {
        size_t last;
        if (!IsSpace(Last(text.substr(b, e - b), &last)))
            break;
        e = b + last;
    }
    if (b < e)
        units->push_back({b, e, body, terminated});
}

// Brackets of [b, e) that have no partner: where they begin and end, and the closer an opener lacks (0 for a
// closer).
struct LoneBracket
{
    size_t begin, end;
    // The stack in LoneBrackets uses the same field for the closer it waits for.
    uint32_t missing;
};

// Matches brackets with a stack. A closer that does not fit the innermost opener is recorded as
// lone and leaves the stack untouched: in 「（」 the 」 meets a waiting ）, so all three end up in the
// result.
static std::vector<LoneBracket> LoneBrackets(std::string_view text, size_t b, size_t e)
{
    std::vector<LoneBracket> stack, lone;
    size_t i = b;
    while (i < e) {
        size_t at = i;
        uint32_t ch = Next(text, &i);
        if (IsOpener(ch)) {
            stack.push_back({at, i, CloserOf(ch)});
        } else if (IsCloser(ch)) {
            if (!stack.empty() && stack.back().missing == ch)
                stack.pop_back();
            else if (!(ch == ')' && stack.empty() && at > b && text[at - 1] >= '0' && text[at - 1] <= '9'))
                lone.push_back({at, i, 0}); // not "1)" numbering in running text
        }
    }
    lone.insert(lone.end(), stack.begin(), stack.end());
    // Leftover openers were appended after the closers, but SplitSentences walks the list with a
    // cursor and needs it in text order.
    std::sort(lone.begin(), lone.end(), [](const LoneBracket& x, const LoneBracket& y) { return x.begin < y.begin; });
    return lone;
}

// Cuts at a terminator only outside brackets: 「行く。」と言った。次。 gives two units, as the first 。 is at
// depth 1. What is left after the last terminator becomes an unterminated unit.
static void SplitSentences(std::string_view text, size_t lineBegin, size_t lineEnd, std::vector<Unit>* units)
{
    bool body;
    size_t i = lineBegin + ContentStart(text.substr(lineBegin, lineEnd - lineBegin), &body);
    size_t start = i;
    int depth = 0;
    // An opener that never closes does not hold the rest of the line in one sentence.
    std::vector<LoneBracket> lone = LoneBrackets(text, i, lineEnd);
    size_t nextLone = 0;
    while (i < lineEnd) {
        size_t at = i;
        uint32_t c = Next(text, &i);
        while (nextLone < lone.size() && lone[nextLone].begin < at)
            nextLone++;
        // A bracket without a partner does not change the depth, so in 「行く。次。 both 。 still end a
        // sentence.
        if (nextLone < lone.size() && lone[nextLone].begin == at)
            continue;
        if (IsOpener(c))
            depth++;
        else if (IsCloser(c))
            depth = std::max(0, depth - 1);
        else if (depth == 0 && IsTerminator(c)) {
            // Takes in the whole run of closing marks, so ！？ or 。。 does not leave units made of
            // punctuation alone. Half-width ! and ? are swallowed here but do not end a sentence
            // by themselves.
            size_t j = i;
            while (j < lineEnd) {
                size_t k = j;
                uint32_t d = Next(text, &k);
                if (!IsTerminator(d) && d != '!' && d != '?')
                    break;
                j = k;
            }
            i = j;
            TrimmedUnit(text, start, i, body, true, units);
            start = i;
        }
    }
    TrimmedUnit(text, start, lineEnd, body, false, units);
}

// Calls f(line) for each line, marking fenced code.
template <typename F>
static void ForEachLine(std::string_view text, F f)
{
    bool fence = false;
    size_t b = 0;
    // `<=` makes an empty text one empty line and gives a text that ends in '\n' an empty last
    // line.
    while (b <= text.size()) {
        size_t nl = text.find('\n', b);
        size_t e = nl == std::string_view::npos ? text.size() : nl;
        size_t visible = e > b && text[e - 1] == '\r' ? e - 1 : e;
        bool fenceLine = IsFenceLine(text.substr(b, visible - b));
        // The opening and the closing fence line are both reported as fenced; the state flips only
        // after the call.
        f(Line{b, visible, fence || fenceLine});
        if (fenceLine)
            fence = !fence;
        if (nl == std::string_view::npos)
            break;
        b = nl + 1;
    }
}

// --- style and spelling tallies -------------------------------------------------------------------------------

enum Style { S_None, S_Desumasu, S_Dearu };

// そうですよね。 loses 。 and then よね, which leaves そうです, the polite style. Sentences that end in neither
// list, such as those closing with a noun or a plain verb, give S_None and take no part in the
// majority.
static Style StyleOf(std::string_view s)
{
    // Strip the closing punctuation, then sentence-final particles.
    for (bool again = true; again && !s.empty();) {
        size_t b;
        uint32_t c = Last(s, &b);
        again = IsTerminator(c) || c == '!' || c == '?' || c == u'…' || c == u'‥' || c == u'～';
        if (again)
            s = s.substr(0, b);
    }
    // At most one is removed, so よね must stand before its parts: taking ね first would leave よ at
    // the end and hide the です.
    for (const char* p : {"よね", "か", "ね", "よ", "な"})
        if (EndsWith(s, p)) {
            s.remove_suffix(std::strlen(p));
            break;
        }
    for (const char* p : {"です", "ます", "でした", "ました", "ません", "ましょう", "でしょう"})
        if (EndsWith(s, p))
            return S_Desumasu;
    for (const char* p : {"である", "であった", "であろう", "ではない", "ではなかった", "だった", "だろう"})
        if (EndsWith(s, p))
            return S_Dearu;
    // だ alone: not the past of 読む or 泳ぐ (読んだ, 泳いだ).
    if (EndsWith(s, "だ") && !EndsWith(s, "んだ") && !EndsWith(s, "いだ") && s.size() > 3)
        return S_Dearu;
    return S_None;
}

// A sentence that is all quotation (a line of dialogue) has no style of the body's own.
static bool IsQuotation(std::string_view s)
{
    // Judged by the opening bracket alone, so 「はい」と答えました。 counts as quotation too.
    return StartsWith(s, "「") || StartsWith(s, "『");
}

static void TallyUnit(std::string_view text, const Unit& u, LintTally* t)
{
    if (!u.body)
        return;
    std::string_view s = text.substr(u.begin, u.end - u.begin);
    if (!IsQuotation(s)) {
        Style style = StyleOf(s);
        t->desumasu += style == S_Desumasu;
        t->dearu += style == S_Dearu;
    }
    // Looks at the very last character only: a sentence closing with 。！ counts for neither full
    // stop.
    if (u.terminated) {
        uint32_t last = Last(s, nullptr);
        t->maru += last == u'。';
        t->dot += last == u'．';
    }
}

static void TallySpellings(std::string_view line, LintTally* t)
{
    for (int g = 0; g < int(sizeof(kSpellings) / sizeof(kSpellings[0])); g++)
        for (int side = 0; side < 2; side++)
            for (int f = 0; f < 5; f++) {
                const char* form = side ? kSpellings[g].b[f] : kSpellings[g].a[f];
                if (!form)
                    continue;
                // Plain substring search over the line, headings and list items included, unlike
                // the style counts above, which take body sentences alone.
                for (size_t at = line.find(form); at != std::string_view::npos; at = line.find(form, at + 1))
                    t->spellings[SpellingSlot(g, side, f)]++;
            }
}

static int SpellingSide(const LintTally& t, int g, int side)
{
    int n = 0;
    for (int f = 0; f < 5; f++)
        n += t.spellings[SpellingSlot(g, side, f)];
    return n;
}

// Collects what the majority rules compare against: the two styles, the two full stops and the
// spellings. Fenced code is left out so that it cannot sway a majority.
LintTally LintTallyOf(std::string_view text)
{
    LintTally t;
    // Sized up front, because SpellingSlot indexes the vector without a check.
    t.spellings.assign(sizeof(kSpellings) / sizeof(kSpellings[0]) * 10, 0);
    std::vector<Unit> units;
    ForEachLine(text, [&](const Line& line) {
        if (line.fence)
            return;
        units.clear();
        SplitSentences(text, line.begin, line.end, &units);
        for (const Unit& u : units)
            TallyUnit(text, u, &t);
        TallySpellings(text.substr(line.begin, line.end - line.begin), &t);
    });
    return t;
}

// --- the rules on one line ------------------------------------------------------------------------------------

struct Checker
{
    std::string_view text;
    const LintSettings& settings;
    const LintTally& tally;
    std::vector<LintFinding>* out;

    bool On(int rule) const { return settings.on[rule]; }
    void Add(int rule, size_t b, size_t e, std::string message)
    {
        out->push_back({LintRules()[rule].id, b, e, std::move(message), false, {}});
    }
    // An empty `fix` is a real fix: it deletes the span. That is why a flag, not the string, tells
    // whether there is one.
    void AddFix(int rule, size_t b, size_t e, std::string message, std::string fix)
    {
        out->push_back({LintRules()[rule].id, b, e, std::move(message), true, std::move(fix)});
    }
};

// Invisible and decomposed characters: checked everywhere, code blocks too.
static void CheckCharacters(Checker& c, const Line& line)
{
    // One walk over the line, with at most one finding per character: a character reported as a
    // control or zero-width one is not tried as the base of a sound mark.
    std::string_view text = c.text;
    size_t i = line.begin;
    while (i < line.end) {
        size_t b = i;
        uint32_t ch = Next(text, &i);
        // The trailing '\r' of a line was cut off before, so a '\r' seen here stands in the middle
        // of the line and is reported. C1 controls are compared as decoded code points; a stray
        // byte 0x80..0x9F decodes to U+FFFD and does not match.
        if (((ch < 0x20 && ch != '\t') || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) && c.On(R_ControlChar))
            c.AddFix(R_ControlChar, b, i, "制御文字が含まれています", "");
        else if ((ch == 0x200B || (ch == 0xFEFF && b != 0)) && c.On(R_ZeroWidthSpace))
            c.AddFix(R_ZeroWidthSpace, b, i, "ゼロ幅スペースが含まれています", "");
        else if (i < line.end && c.On(R_Nfd)) {
            // か followed by U+3099 is reported as one span with the fix が. The mark is read
            // through a copy of the position, so when nothing composes it is examined as a
            // character of its own.
            size_t j = i;
            uint32_t mark = Next(text, &j);
            uint32_t composed = (mark == 0x3099 || mark == 0x309A) ? Compose(ch, mark) : 0;
            if (composed) {
                std::string fix;
                Append(&fix, composed);
                c.AddFix(R_Nfd, b, j, "濁点・半濁点が分解されています（NFC にしましょう）", fix);
                i = j;
            }
        }
    }
}

static void CheckUnmatchedBrackets(Checker& c, size_t b, size_t e)
{
    for (const LoneBracket& l : LoneBrackets(c.text, b, e)) {
        // `missing` is 0 only for a closer.
        if (!l.missing) {
            c.Add(R_UnmatchedBracket, l.begin, l.end, "対応する開き括弧がありません");
            continue;
        }
        std::string closer;
        Append(&closer, l.missing);
        c.Add(R_UnmatchedBracket, l.begin, l.end, "括弧が閉じられていません（「" + closer + "」がありません）");
    }
}

static void CheckRuns(Checker& c, const Line& line, size_t contentBegin)
{
    std::string_view text = c.text;
    size_t i = contentBegin;
    size_t kanjiBegin = 0, kanji = 0, kanaBegin = 0;
    bool inKana = false;
    while (true) {
        size_t at = i;
        // The 0 at the end of the line is neither kanji nor kana, so it closes a run that reaches
        // the end. The loop stops after that extra step.
        uint32_t ch = i < line.end ? Next(text, &i) : 0;
        if (IsKanji(ch)) {
            if (kanji++ == 0)
                kanjiBegin = at;
        } else {
            // The limit itself is allowed: with 6, a run of seven is the first one reported.
            if (kanji > size_t(c.settings.number[R_KanjiRun]) && c.On(R_KanjiRun))
                c.Add(R_KanjiRun, kanjiBegin, at, "漢字が" + std::to_string(kanji) + "文字続いています（上限" +
                                                      std::to_string(c.settings.number[R_KanjiRun]) + "文字）");
            kanji = 0;
        }
        // Exactly the range that kFullWidth covers, which FullWidth depends on. The whole run
        // becomes one finding, so a kana and its sound mark are always converted together.
        bool kana = ch >= 0xFF61 && ch <= 0xFF9F;
        if (kana && !inKana)
            kanaBegin = at;
        if (!kana && inKana && c.On(R_HankakuKana))
            c.AddFix(R_HankakuKana, kanaBegin, at, "半角カナが使われています",
                     FullWidth(text.substr(kanaBegin, at - kanaBegin)));
        inKana = kana;
        if (at >= line.end)
            break;
    }
}

static void FindPhrases(Checker& c, int rule, const Unit& u, const char* const* list, size_t n, const char* message)
{
    // Offsets are found within the unit and shifted by u.begin, as findings carry positions in the
    // manuscript.
    std::string_view s = c.text.substr(u.begin, u.end - u.begin);
    for (size_t k = 0; k < n; k++)
        for (size_t at = s.find(list[k]); at != std::string_view::npos; at = s.find(list[k], at + 1))
            c.Add(rule, u.begin + at, u.begin + at + std::strlen(list[k]), message);
}

static void CheckSentence(Checker& c, const Unit& u, const char** previousConjunction)
{
    std::string_view text = c.text;
    std::string_view s = text.substr(u.begin, u.end - u.begin);

    // Code points, punctuation included. With a limit of 100, a sentence of 101 is reported.
    size_t length = CodePoints(s);
    if (c.On(R_SentenceLength) && length > size_t(c.settings.number[R_SentenceLength]))
        c.Add(R_SentenceLength, u.begin, u.end, "一文が長すぎます（" + std::to_string(length) + "文字、上限" +
                                                    std::to_string(c.settings.number[R_SentenceLength]) + "文字）");

    if (c.On(R_MaxTen)) {
        int ten = 0;
        // Jumps to bytes 0xE3 and 0xEF, the lead bytes of 、 and ，, and compares only there. Both
        // lie above the continuation range 0x80..0xBF, so a hit is never inside a character of
        // well-formed text.
        for (size_t at = 0; (at = s.find_first_of("\xe3\xef", at)) != std::string_view::npos; at++)
            ten += StartsWith(s.substr(at), "、") || StartsWith(s.substr(at), "，");
        if (ten > c.settings.number[R_MaxTen])
            c.Add(R_MaxTen, u.begin, u.end, "一文に読点が" + std::to_string(ten) + "個あります（上限" +
                                                std::to_string(c.settings.number[R_MaxTen]) + "個）");
    }

    // One Japanese character is enough. Lines without any, such as a line of English, are not held
    // to Japanese style or asked for a 。.
    bool japanese = false;
    for (size_t i = 0; i < s.size() && !japanese;)
        japanese = IsJapanese(Next(s, &i));

    // On a tie there is no majority, and nothing is reported. With 5 polite and 2 plain sentences
    // in the manuscript, the 2 plain ones are.
    if (u.body && japanese && c.On(R_StyleMix) && !IsQuotation(s) && c.tally.desumasu != c.tally.dearu) {
        Style style = StyleOf(s);
        Style majority = c.tally.desumasu > c.tally.dearu ? S_Desumasu : S_Dearu;
        if (style != S_None && style != majority)
            c.Add(R_StyleMix, u.begin, u.end,
                  majority == S_Desumasu ? "「だ・である」調の文が混ざっています（本文は「です・ます」調）"
                                         : "「です・ます」調の文が混ざっています（本文は「だ・である」調）");
    }

    if (u.body && japanese && c.On(R_Period)) {
        size_t lastBegin;
        uint32_t last = Last(s, &lastBegin);
        // A closing bracket, a colon, half-width ! and ?, an ellipsis or a 読点 may end a line
        // without 。. This is reported without a fix.
        if (!u.terminated && !IsCloser(last) && last != u'：' && last != ':' && last != '!' && last != '?' &&
            last != u'…' && last != u'、')
            c.Add(R_Period, u.begin, u.end, "文末に「。」がありません");
        // The full stop used less often in the whole manuscript is replaced by the other: with 。
        // nine times and ． once, the fix turns the ． into 。. Equal counts leave both alone.
        if (u.terminated && c.tally.maru != c.tally.dot) {
            const char* minority = c.tally.maru > c.tally.dot ? "．" : "。";
            const char* majority = c.tally.maru > c.tally.dot ? "。" : "．";
            if (last == (c.tally.maru > c.tally.dot ? u'．' : u'。'))
                c.AddFix(R_Period, u.begin + lastBegin, u.end,
                         std::string("句点「") + minority + "」と「" + majority + "」が混在しています", majority);
        }
    }

    if (c.On(R_DoubleNegative))
        FindPhrases(c, R_DoubleNegative, u, kDoubleNegative, sizeof(kDoubleNegative) / sizeof(kDoubleNegative[0]),
                    "二重否定は読み手を迷わせます（肯定の形にしましょう）");
    if (c.On(R_WeakPhrase))
        FindPhrases(c, R_WeakPhrase, u, kWeak, sizeof(kWeak) / sizeof(kWeak[0]), "弱い表現です（言い切れるなら言い切りましょう）");
    if (c.On(R_Redundant)) {
        // Counts the findings this block has added, which are the last ones in c.out; the overlap
        // test looks at just those. Nothing else may be appended to c.out inside the loop. In
        // することができます the later, shorter することができ hits the same place and is skipped.
        size_t covered = 0; // the list holds longer phrases first: one finding per place
        for (const Phrase& p : kRedundant)
            for (size_t at = s.find(p.text); at != std::string_view::npos; at = s.find(p.text, at + 1)) {
                size_t b = u.begin + at, e = b + std::strlen(p.text);
                bool overlaps = false;
                for (size_t k = c.out->size() - covered; k < c.out->size(); k++)
                    overlaps = overlaps || ((*c.out)[k].begin < e && b < (*c.out)[k].end);
                if (overlaps)
                    continue;
                c.AddFix(R_Redundant, b, e, std::string("冗長な表現です（「") + p.fix + "」で足ります）", p.fix);
                covered++;
            }
    }

    if (c.On(R_Exclamation)) {
        for (const char* run : {"！！", "？？", "!!", "??"}) {
            // A single search, so each kind of run is reported once per sentence, at its first
            // place. Mixed marks such as ！？ match none of them.
            size_t at = s.find(run);
            if (at != std::string_view::npos)
                c.Add(R_Exclamation, u.begin + at, u.begin + at + std::strlen(run),
                      "感嘆符・疑問符を重ねるのは避けましょう");
        }
    }

    const char* conjunction = nullptr;
    for (const char* k : kConjunctions)
        if (StartsWith(s, k) && (StartsWith(s.substr(std::strlen(k)), "、") || StartsWith(s.substr(std::strlen(k)), "，")))
            conjunction = k;
    // The previous value is null when the sentence before began with no conjunction, so only
    // direct neighbours are compared. It is kept up to date below even with the rule off, and
    // CheckLine starts each line with null.
    if (conjunction && *previousConjunction && !std::strcmp(conjunction, *previousConjunction) &&
        c.On(R_DoubledConjunction))
        c.Add(R_DoubledConjunction, u.begin, u.begin + std::strlen(conjunction),
              std::string("同じ接続詞「") + conjunction + "」で始まる文が続いています");
    *previousConjunction = conjunction;
}

static void CheckSpellings(Checker& c, const Line& line)
{
    std::string_view s = c.text.substr(line.begin, line.end - line.begin);
    for (int g = 0; g < int(sizeof(kSpellings) / sizeof(kSpellings[0])); g++) {
        int a = SpellingSide(c.tally, g, 0), b = SpellingSide(c.tally, g, 1);
        // A spelling used alone is consistent, and equal counts give no side to prefer.
        if (a == b || a == 0 || b == 0)
            continue;
        // The counts come from the whole manuscript, not from this line: with 出来る once and できる
        // four times, the 出来る is reported here with できる as its fix.
        int minority = a < b ? 0 : 1;
        for (int f = 0; f < 5; f++) {
            const char* form = minority ? kSpellings[g].b[f] : kSpellings[g].a[f];
            const char* fix = minority ? kSpellings[g].a[f] : kSpellings[g].b[f];
            if (!form)
                continue;
            for (size_t at = s.find(form); at != std::string_view::npos; at = s.find(form, at + 1))
                c.AddFix(R_HyoukiYure, line.begin + at, line.begin + at + std::strlen(form),
                         std::string("表記ゆれです（この原稿では「") + fix + "」が多く使われています）", fix);
        }
    }
}

// Counts of a code point's UTF-8 text in s.
static int Count(std::string_view s, std::string_view what)
{
    // Steps over each match, so matches do not overlap; `what` must not be empty, or the search
    // would not advance.
    int n = 0;
    for (size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + what.size()))
        n++;
    return n;
}

// Whether a sentence can hold a fault of a word-class rule at all. Splitting words is by far the dearest step, so
// only sentences that pass this cheap test are split.
static bool MayNeedWords(std::string_view s)
{
    // ら抜き: れ after a stem that ends in an い/え-row kana or one of the one-kanji 一段 and カ変 stems.
    static const char* const kStems[] = {"い", "き", "ぎ", "し", "じ", "ち", "に", "ひ", "び", "み", "り", "え", "け",
                                         "げ", "せ", "ぜ", "て", "で", "ね", "べ", "め", "れ", "見", "来", "着", "寝",
                                         "出", "居", "似", "煮", "得", "経", "こ"};
    // れ is three bytes long, hence the step. In 見れる it is preceded by 見, a listed stem, so the
    // sentence is split; in 見られる it is preceded by ら, which is not listed.
    for (size_t at = s.find("れ"); at != std::string_view::npos; at = s.find("れ", at + 3))
        for (const char* stem : kStems)
            if (at >= std::strlen(stem) && s.compare(at - std::strlen(stem), std::strlen(stem), stem) == 0)
                return true;
    if (Count(s, "が") >= 2 && (Count(s, "が、") + Count(s, "が，")) >= 1)
        return true;
    // The same は or を twice between 読点.
    for (size_t b = 0; b < s.size();) {
        // Clauses are cut at 、 alone, while CheckWords also cuts at ，, brackets, verbs and
        // adjectives. The pieces here are thus larger and the test errs towards splitting.
        size_t e = s.find("、", b);
        e = e == std::string_view::npos ? s.size() : e;
        std::string_view clause = s.substr(b, e - b);
        if (Count(clause, "は") >= 2 || Count(clause, "を") >= 2)
            return true;
        // Skips the three bytes of 、. After the last clause b lands beyond the end and the loop
        // stops.
        b = e + 3;
    }
    // A word twice in a row: some stretch of one to six characters repeated at once.
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size();) {
        // Where each character begins, and below also the end of the text, so that a stretch of k
        // characters is starts[i]..starts[i + k].
        starts.push_back(i);
        Next(s, &i);
    }
    starts.push_back(s.size());
    for (size_t i = 0; i + 2 < starts.size(); i++)
        for (size_t k = 1; k <= 6 && i + 2 * k < starts.size(); k++) {
            // For まだまだ the starts are 0, 3, 6, 9, 12: with i 0 and k 2 both halves are 6 bytes
            // long and equal. Unequal lengths are ruled out before any bytes are compared.
            size_t len = starts[i + k] - starts[i];
            if (starts[i + 2 * k] - starts[i + k] == len && s.compare(starts[i], len, s.substr(starts[i + k], len)) == 0)
                return true;
        }
    return false;
}

// Bytes rather than characters: about 1365 kana or kanji of three bytes each.
const size_t kMaxWordsSentence = 4096; // bytes

// The rules that read word classes, on one sentence's words.
static void CheckWords(Checker& c, const Unit& u)
{
    std::string_view sentence = c.text.substr(u.begin, u.end - u.begin);
    // A "sentence" of thousands of characters is pasted data or one without any 。: its length is the finding, and
    // splitting it would cost seconds and hundreds of megabytes.
    if (sentence.size() > kMaxWordsSentence || !MayNeedWords(sentence))
        return;
    std::vector<LintWord> words = SplitLintWords(sentence);
    // The words come with offsets into the sentence. They are moved to manuscript offsets once
    // here, so `surface` and the findings below can use them directly.
    for (LintWord& w : words) {
        w.begin += u.begin;
        w.end += u.begin;
    }
    auto surface = [&](const LintWord& w) { return c.text.substr(w.begin, w.end - w.begin); };

    for (size_t i = 0; i < words.size() && c.On(R_RaNuki); i++) {
        const LintWord& w = words[i];
        if (w.pos != "動詞")
            continue;
        // The verbs whose potential form takes られる. For 食べれる the stem 食べ is followed by the suffix
        // れる, and the fix puts ら between them: 食べられる.
        bool ichidan = w.conjType == "一段" || StartsWith(w.conjType, "カ変");
        if (ichidan && w.conjForm == "未然形" && i + 1 < words.size() && words[i + 1].pos == "動詞" &&
            words[i + 1].pos1 == "接尾" && words[i + 1].base == "れる") {
            std::string fix = std::string(surface(w)) + "ら" + std::string(surface(words[i + 1]));
            c.AddFix(R_RaNuki, w.begin, words[i + 1].end, "ら抜き言葉です（「" + fix + "」）", fix);
        } else if (w.base == "見れる" || w.base == "来れる" || w.base == "これる" || w.base == "着れる" ||
                   w.base == "寝れる" || w.base == "出れる") {
            // The dictionary knows a few ら抜き forms as words of their own.
            std::string s(surface(w));
            // The word may be conjugated, so ら goes in front of the first れ of the text as
            // written: 見れ becomes 見られ. A form without れ has no place for it and is passed over.
            size_t re = s.find("れ");
            if (re == std::string::npos)
                continue;
            std::string fix = s.substr(0, re) + "ら" + s.substr(re);
            c.AddFix(R_RaNuki, w.begin, w.end, "ら抜き言葉です（「" + fix + "」）", fix);
        }
    }

    for (size_t i = 0; i + 1 < words.size() && c.On(R_RepeatedWord); i++) {
        const LintWord& a = words[i];
        const LintWord& b = words[i + 1];
        // Symbols, numbers and auxiliaries repeat in normal writing. The position test leaves out
        // words with something between them, such as a space.
        if (a.pos == "記号" || a.pos1 == "数" || a.pos == "助動詞" || a.end != b.begin)
            continue;
        if (surface(a) == surface(b) && a.pos == b.pos)
            c.AddFix(R_RepeatedWord, a.begin, b.end, "同じ語「" + std::string(surface(a)) + "」が続いています",
                     std::string(surface(a)));
    }

    // Counts over the whole sentence, while `seen` is emptied at each clause. The second が that
    // joins clauses is reported, and so is each one after it.
    int ga = 0;
    std::vector<std::string> seen; // particle + class, within one clause
    for (size_t k = 0; k < words.size(); k++) {
        const LintWord& word = words[k];
        std::string_view s = surface(word);
        // A clause ends at a 読点 or a bracket; a verb or adjective between two を (公園を歩き、花を見る) makes
        // them objects of different predicates.
        if ((word.pos == "記号" && (s == "、" || s == "，" || s == "「" || s == "」")) || word.pos == "動詞" ||
            word.pos == "形容詞")
            seen.clear();
        if (word.pos != "助詞")
            continue;
        if (word.pos1 == "接続助詞" && s == "が" && ++ga >= 2 && c.On(R_DoubledGa))
            c.Add(R_DoubledGa, word.begin, word.end, "逆接の「が」が一文に複数あります");
        // Only は and を: a second が, に or で in one clause is everyday Japanese (彼が書いた本が売れた).
        bool counted = (word.pos1 == "格助詞" && s == "を") || (word.pos1 == "係助詞" && s == "は");
        // には・では・とは: は after another particle marks contrast, not a second topic.
        if (s == "は" && k > 0 && words[k - 1].pos == "助詞")
            counted = false;
        if (!counted)
            continue;
        // The particle's first use in a clause is only remembered; a repeat is reported at its own
        // place, not at the first one.
        std::string key = std::string(s) + word.pos1;
        if (std::find(seen.begin(), seen.end(), key) != seen.end() && c.On(R_DoubledJoshi))
            c.Add(R_DoubledJoshi, word.begin, word.end, "一文に同じ助詞「" + std::string(s) + "」が続けて使われています");
        seen.push_back(key);
    }
}

static bool AnyWordRuleOn(const LintSettings& settings)
{
    // Lets CheckLine skip the costly splitting when none of the rules that use it is on.
    for (size_t i = 0; i < LintRules().size(); i++)
        if (LintRules()[i].needsWords && settings.on[i])
            return true;
    return false;
}

static void CheckLine(Checker& c, const Line& line)
{
    // Comes before the fence test, as this is the one check that code blocks get.
    CheckCharacters(c, line);
    if (line.fence)
        return;
    bool body;
    size_t content = line.begin + ContentStart(c.text.substr(line.begin, line.end - line.begin), &body);
    std::vector<Unit> units;
    SplitSentences(c.text, line.begin, line.end, &units);
    // No units means a blank line or a bare marker such as "- ", with nothing left to check.
    if (units.empty())
        return;
    CheckRuns(c, line, content);
    // Starts behind the block marker, so the ")" of a "1) " list item is not taken for a closer
    // without an opener.
    if (c.On(R_UnmatchedBracket))
        CheckUnmatchedBrackets(c, content, line.end);
    const char* previousConjunction = nullptr;
    for (const Unit& u : units)
        CheckSentence(c, u, &previousConjunction);
    if (c.On(R_HyoukiYure))
        CheckSpellings(c, line);
    // While the word splitter is not ready, these rules are left out and the other findings still
    // come back.
    if (LintWordsReady() && AnyWordRuleOn(c.settings))
        for (const Unit& u : units)
            CheckWords(c, u);
}

static void SortFindings(std::vector<LintFinding>* findings)
{
    // By start, then by end. For identical spans the stable sort keeps the order in which
    // CheckLine ran the rules, so the result does not vary between runs.
    std::stable_sort(findings->begin(), findings->end(), [](const LintFinding& a, const LintFinding& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
}

std::vector<LintFinding> LintText(std::string_view text, const LintSettings& settings, LintTally* tallyOut)
{
    // The manuscript is read twice: a majority is known only after the last line, so the tally has
    // to be complete before the first line is checked.
    LintTally tally = LintTallyOf(text);
    std::vector<LintFinding> findings;
    Checker c{text, settings, tally, &findings};
    ForEachLine(text, [&](const Line& line) { CheckLine(c, line); });
    SortFindings(&findings);
    // Moved out only now, because the Checker holds a reference to it during the pass. The caller
    // can hand it to LintParagraph later.
    if (tallyOut)
        *tallyOut = std::move(tally);
    return findings;
}

void LintParagraphRange(std::string_view text, size_t at, size_t* begin, size_t* end)
{
    at = std::min(at, text.size());
    // Searching from at - 1 makes a position on a '\n' belong to the line it ends: in "ab\ncd", 2
    // gives [0, 2) and 3 gives [3, 5). At 0 there is nothing before, and at - 1 would wrap around.
    size_t b = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    *begin = b == std::string_view::npos ? 0 : b + 1;
    size_t e = text.find('\n', at);
    *end = e == std::string_view::npos ? text.size() : e;
}

// Checks the one line around `at` again without a pass over the manuscript for the counts. The
// majorities come from the tally given, so they are as current as that tally.
std::vector<LintFinding> LintParagraph(std::string_view text, size_t at, const LintSettings& settings,
                                       const LintTally& tally)
{
    Line line{0, 0, false};
    LintParagraphRange(text, at, &line.begin, &line.end);
    if (line.end > line.begin && text[line.end - 1] == '\r')
        line.end--;
    // Inside a code block when an odd number of fence lines come before.
    bool fence = IsFenceLine(text.substr(line.begin, line.end - line.begin));
    // Only the line starts are looked at, from the top of the text. Before line.begin a '\n'
    // always follows, so nl is never npos here. A line that is itself a fence needs no count.
    for (size_t b = 0; !fence && b < line.begin;) {
        size_t nl = text.find('\n', b);
        if (IsFenceLine(text.substr(b, nl - b)))
            line.fence = !line.fence;
        b = nl + 1;
    }
    line.fence = line.fence || fence;
    std::vector<LintFinding> findings;
    // A copy, because an empty tally may be passed while SpellingSide indexes without a check. The
    // zeros added give no side a majority, so no spelling is reported on their account.
    LintTally sized = tally;
    sized.spellings.resize(sizeof(kSpellings) / sizeof(kSpellings[0]) * 10, 0);
    Checker c{text, settings, sized, &findings};
    CheckLine(c, line);
    SortFindings(&findings);
    return findings;
}

std::string ApplyLintFixes(std::string_view text, const std::vector<LintFinding>& findings)
{
    // Findings without a fix, or with a range that does not fit this text, are left out, so the
    // substr calls below stay in range.
    std::vector<const LintFinding*> fixes;
    for (const LintFinding& f : findings)
        if (f.hasFix && f.begin <= f.end && f.end <= text.size())
            fixes.push_back(&f);
    // The findings may come in any order. Of several that begin at one place, the one listed first
    // is tried first.
    std::stable_sort(fixes.begin(), fixes.end(), [](const LintFinding* a, const LintFinding* b) {
        return a->begin < b->begin;
    });
    std::string out;
    size_t done = 0;
    for (const LintFinding* f : fixes) {
        // Overlapping fixes cannot both be applied: after one for [3, 9), one for [6, 12) is
        // dropped, while one that begins at 9 still goes in.
        if (f->begin < done)
            continue;
        out.append(text.substr(done, f->begin - done));
        out += f->fix;
        done = f->end;
    }
    // The rest after the last fix, or the whole text when there was none.
    out.append(text.substr(done));
    return out;
}
