// Rules on characters: invisible and control characters, decomposed sound marks, half-width kana, runs of kanji,
// brackets without a partner, and a stray Latin letter left by an input method.
#include "text/lint/internal.h"
#include "text/lint/ideograph_table.h"

#include <algorithm>

// U+FF61..U+FF9F in order, as full-width characters.
static const char* const kFullWidth[] = {
    "。", "「", "」", "、", "・", "ヲ", "ァ", "ィ", "ゥ", "ェ", "ォ", "ャ", "ュ", "ョ", "ッ", "ー", "ア", "イ", "ウ",
    "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス", "セ", "ソ", "タ", "チ", "ツ", "テ", "ト", "ナ", "ニ",
    "ヌ", "ネ", "ノ", "ハ", "ヒ", "フ", "ヘ", "ホ", "マ", "ミ", "ム", "メ", "モ", "ヤ", "ユ", "ヨ", "ラ", "リ", "ル",
    "レ", "ロ", "ワ", "ン", "゛", "゜"};

// The kana with a voiced (mark U+3099 or U+309B) or semi-voiced (U+309A or U+309C) form, composed; 0 when none.
static uint32_t Compose(uint32_t base, uint32_t mark)
{
    static const char16_t kVoiced[] = u"かきくけこさしすせそたちつてとはひふへほカキクケコサシスセソタチツテトハヒフヘホ";
    static const char16_t kSemi[] = u"はひふへほハヒフヘホ";
    if (mark == 0x3099 || mark == 0x309B) {
        if (base == u'う') return u'ゔ';
        if (base == u'ウ') return u'ヴ';
        if (base == u'ゝ' || base == u'ヽ') return base + 1;
        if (base >= 0x30EF && base <= 0x30F2) // ワヰヱヲ
            return base + 8;
        for (const char16_t* k = kVoiced; *k; k++)
            if (*k == base)
                return base + 1;
    } else if (mark == 0x309A || mark == 0x309C) {
        for (const char16_t* k = kSemi; *k; k++)
            if (*k == base)
                return base + 2;
    }
    return 0;
}

// Full-width text for a run of half-width kana: a sound mark joins the kana before it where Unicode has the
// composed letter, and is a combining mark on it where it has none (ｱﾞ → ア゙).
static std::string FullWidth(std::string_view run)
{
    std::string out;
    uint32_t held = 0; // the previous kana, full-width, not yet written
    size_t i = 0;
    while (i < run.size()) {
        uint32_t c = Next(run, &i);
        bool mark = c == 0xFF9E || c == 0xFF9F;
        if (mark && held) {
            uint32_t composed = Compose(held, c == 0xFF9E ? 0x3099 : 0x309A);
            Append(&out, composed ? composed : held);
            if (!composed)
                Append(&out, c == 0xFF9E ? 0x3099 : 0x309A);
            held = 0;
            continue;
        }
        if (held)
            Append(&out, held);
        size_t k = 0;
        std::string_view full = kFullWidth[c - 0xFF61];
        held = Next(full, &k);
    }
    if (held)
        Append(&out, held);
    return out;
}

static bool IsEmoji(uint32_t c)
{
    return c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF);
}

// Invisible and decomposed characters: checked everywhere, code blocks too.
void CheckCharacters(Checker& c, const Line& line)
{
    std::string_view text = c.text;
    uint32_t previous = 0;
    for (size_t i = line.begin; i < line.end;) {
        size_t b = i;
        uint32_t ch = Next(text, &i);
        if (IsControl(ch) && c.On(R_ControlChar)) {
            c.AddFix(R_ControlChar, b, i, "制御文字が含まれています", "");
        } else if ((ch == 0x200B || ch == 0x200C || (ch == 0xFEFF && b != 0) ||
                    (ch == 0x200D && !IsEmoji(previous))) && c.On(R_ZeroWidthSpace)) {
            c.AddFix(R_ZeroWidthSpace, b, i, "ゼロ幅スペースが含まれています", "");
        } else if (i < line.end && c.On(R_Nfd)) {
            size_t j = i;
            uint32_t mark = Next(text, &j);
            uint32_t composed = mark >= 0x3099 && mark <= 0x309C ? Compose(ch, mark) : 0;
            if (composed) {
                std::string fix;
                Append(&fix, composed);
                c.AddFix(R_Nfd, b, j, "濁点・半濁点が分かれています（一文字にしましょう）", fix);
                i = j;
            }
        }
        previous = ch;
    }
}

// Runs of kanji and of half-width kana, in the prose after the block marker.
void CheckRuns(Checker& c)
{
    std::string_view s = c.line->text;
    size_t base = c.line->base;
    size_t kanjiBegin = 0, kanji = 0, kanaBegin = 0;
    bool inKana = false;
    for (size_t i = c.line->content - base;;) {
        size_t at = i;
        uint32_t ch = i < s.size() ? Next(s, &i) : 0;
        if (IsKanji(ch)) {
            if (kanji++ == 0)
                kanjiBegin = at;
        } else {
            if (kanji > size_t(c.Number(R_KanjiRun)) && c.On(R_KanjiRun))
                c.Add(R_KanjiRun, base + kanjiBegin, base + at,
                      "漢字が" + std::to_string(kanji) + "文字続いています（上限" +
                          std::to_string(c.Number(R_KanjiRun)) + "文字）");
            kanji = 0;
        }
        bool kana = ch >= 0xFF61 && ch <= 0xFF9F;
        if (kana && !inKana)
            kanaBegin = at;
        if (!kana && inKana && c.On(R_HankakuKana))
            c.AddFix(R_HankakuKana, base + kanaBegin, base + at, "半角カナが使われています",
                     FullWidth(s.substr(kanaBegin, at - kanaBegin)));
        inKana = kana;
        if (at >= s.size())
            break;
    }
}

// The next paragraph with text after the line that ends at `end` (blank lines skipped).
static std::string_view NextParagraph(std::string_view text, size_t end)
{
    for (size_t b = text.find('\n', end); b != std::string_view::npos;) {
        size_t e = text.find('\n', ++b);
        std::string_view line = text.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
        size_t i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\r' || line[i] == '\t'))
            i++;
        if (i < line.size() && !StartsWith(line.substr(i), "\u3000"))
            return line.substr(i);
        if (i < line.size()) { // a paragraph indented with an ideographic space
            while (StartsWith(line.substr(i), "\u3000"))
                i += 3;
            return line.substr(i);
        }
        b = e;
    }
    return {};
}

void CheckBrackets(Checker& c)
{
    if (!c.On(R_UnmatchedBracket))
        return;
    std::string_view prose = c.line->text;
    size_t first = c.line->content - c.line->base;
    while (StartsWith(prose.substr(first), "\u3000"))
        first += 3;
    for (const Bracket& b : c.line->brackets) {
        if (b.paired)
            continue;
        // A quotation over several paragraphs opens each with 「 and closes only in the last: an opener that begins
        // its paragraph while the next paragraph begins with the same one is such a quotation.
        if (b.opener && b.begin == c.line->base + first && (b.ch == u'「' || b.ch == u'『')) {
            std::string open;
            Append(&open, b.ch);
            if (StartsWith(NextParagraph(c.text, c.line->base + prose.size()), open))
                continue;
        }
        std::string due;
        Append(&due, b.expected);
        if (!b.expected)
            c.Add(R_UnmatchedBracket, b.begin, b.end, "対応する開き括弧がありません");
        else if (b.opener)
            c.Add(R_UnmatchedBracket, b.begin, b.end, "括弧が閉じられていません（「" + due + "」がありません）");
        else
            c.Add(R_UnmatchedBracket, b.begin, b.end, "括弧の組み合わせが違います（「" + due + "」のはずです）");
    }
}

static bool IsLatinLower(uint32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 0xFF41 && c <= 0xFF5A);
}

static bool IsLatin(uint32_t c)
{
    return IsLatinLower(c) || (c >= 'A' && c <= 'Z') || (c >= 0xFF21 && c <= 0xFF3A);
}

// A single lower-case letter between Japanese characters is an input method's slip (リイr−ス, 対応でｋない).
// Vowels and n are what a slip never leaves (they become kana), capitals are abbreviations, and a variable before
// a kanji (x軸, k番目) is meant.
void CheckStrayAlphabet(Checker& c, const Unit& u)
{
    if (!c.On(R_StrayAlphabet))
        return;
    std::string_view s = c.P(u);
    uint32_t before = 0, letter = 0;
    size_t letterBegin = 0, letterEnd = 0;
    auto japanese = [](uint32_t ch) { return IsJapanese(ch) || ch == 0x2212 || ch == u'ー'; };
    for (size_t i = 0; i <= s.size();) {
        size_t at = i;
        uint32_t ch = i < s.size() ? Next(s, &i) : 0;
        if (letter && japanese(before) && japanese(ch)) {
            uint32_t ascii = letter >= 0xFF41 ? letter - 0xFF41 + 'a' : letter;
            bool variable = IsKanji(ch) && std::string_view("xyzkmpqt").find(char(ascii)) != std::string_view::npos;
            if (std::string_view("aiueon").find(char(ascii)) == std::string_view::npos && !variable)
                c.Add(R_StrayAlphabet, u.begin + letterBegin, u.begin + letterEnd,
                      "日本語の中に不自然なアルファベットがあります（入力の誤り？）");
        }
        if (IsLatinLower(ch) && !IsLatin(before) && letter == 0) {
            letter = ch;
            letterBegin = at;
            letterEnd = i;
            continue; // `before` stays the character in front of the letter
        }
        letter = 0;
        before = ch;
        if (at >= s.size())
            break;
    }
}

// Full-width characters: kana, kanji, Japanese punctuation and full-width forms. Full-width letters and digits are
// words of the Latin script set wide (their own rule makes them narrow): the spaces around them stay.
static bool IsWide(uint32_t c)
{
    return (IsJapanese(c) || (c > 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60)) && !IsFullWidthAlnum(c);
}

// Spaces where Japanese text has none: between two full-width characters and inside or around full-width
// parentheses. A full-width space after ！ or ？ that ends a sentence mid-paragraph is the custom, and between
// katakana words a 中黒 or a half-width space is.
void CheckSpacing(Checker& c)
{
    if (!c.On(R_Spacing))
        return;
    std::string_view s = c.line->text;
    size_t base = c.line->base;
    uint32_t before = 0;
    for (size_t i = c.line->content - base; i < s.size();) {
        size_t sb = i;
        uint32_t ch = Next(s, &i);
        if (ch != ' ' && ch != 0x3000) {
            before = ch;
            continue;
        }
        bool wide = ch == 0x3000, ascii = ch == ' ';
        size_t se = i;
        uint32_t after = 0;
        while (se < s.size()) {
            size_t k = se;
            after = Next(s, &k);
            if (after != ' ' && after != 0x3000)
                break;
            wide = wide || after == 0x3000;
            ascii = ascii || after == ' ';
            se = k;
            after = 0;
        }
        i = se;
        if (!before || !after || c.Markup(base + sb, base + se))
            continue;
        bool paren = before == u'（' || after == u'）' || (after == u'（' && IsWide(before)) ||
                     (before == u'）' && IsWide(after));
        if (paren) {
            c.AddFix(R_Spacing, base + sb, base + se, "全角の括弧の内側や外側に空白があります", "");
        } else if (IsWide(before) && IsWide(after)) {
            if ((before == u'！' || before == u'？') && wide && !ascii && se - sb == 3)
                continue;
            if (IsKatakana(before) && IsKatakana(after))
                c.Add(R_Spacing, base + sb, base + se, "カタカナ語の間は中黒「・」か半角スペースで区切ります");
            else if (!c.ReadsTheSame(base + sb, base + se, ""))
                c.Add(R_Spacing, base + sb, base + se, "全角文字の間に空白があります（詰めると語の区切りが変わります）");
            else
                c.AddFix(R_Spacing, base + sb, base + se, "全角文字の間に空白があります", "");
        }
    }
}

bool IsFullWidthAlnum(uint32_t c)
{
    return (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
}

static uint32_t LookalikeOf(uint32_t c, bool* known)
{
    const IdeographLookalike* end = std::end(kIdeographLookalikes);
    const IdeographLookalike* it = std::lower_bound(std::begin(kIdeographLookalikes), end, c,
                                                    [](const IdeographLookalike& l, uint32_t v) { return l.from < v; });
    *known = it != end && it->from == c;
    return *known ? it->to : 0;
}

// Letters and digits set full width (２０２６年, Ｌｉｎｕｘ) become narrow, the spaces around them left as they are; a
// single full-width lower-case letter between kana is an input method's slip, which stray-alphabet reports. A CJK
// radical or compatibility ideograph that looks like a kanji (⽇, 﨟) becomes the kanji where Unicode names one.
void CheckLookalikes(Checker& c)
{
    std::string_view s = c.line->text;
    size_t base = c.line->base;
    uint32_t before = 0;
    for (size_t i = c.line->content - base; i < s.size();) {
        size_t at = i;
        uint32_t ch = Next(s, &i);
        bool known = false;
        if (IsFullWidthAlnum(ch) && c.On(R_ZenkakuAlnum)) {
            std::string fix;
            size_t e = at;
            uint32_t after = 0;
            for (size_t k = at; k < s.size();) {
                uint32_t d = Next(s, &k);
                if (!IsFullWidthAlnum(d)) {
                    after = d;
                    break;
                }
                fix += char(d - 0xFF00 + 0x20);
                e = k;
            }
            i = e;
            bool slip = fix.size() == 1 && fix[0] >= 'a' && fix[0] <= 'z' && IsJapanese(before) && IsJapanese(after);
            std::string message = "全角の英数字です（半角で「" + fix + "」）";
            if (!slip && c.ReadsTheSame(base + at, base + e, fix))
                c.AddFix(R_ZenkakuAlnum, base + at, base + e, message, fix);
            else if (!slip)
                c.Add(R_ZenkakuAlnum, base + at, base + e, message);
            before = after;
            continue;
        }
        uint32_t to = (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0x2F800 && ch <= 0x2FA1F)
                          ? LookalikeOf(ch, &known)
                          : 0;
        if (known && c.On(R_Radical)) {
            if (to) {
                std::string fix;
                Append(&fix, to);
                c.AddFix(R_Radical, base + at, base + i, "漢字に似た別の文字です（「" + fix + "」）", fix);
            } else {
                c.Add(R_Radical, base + at, base + i, "漢字に似た部首の文字です");
            }
        }
        before = ch;
    }
}
