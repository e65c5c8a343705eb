// Sentence ends: です・ます and だ・である mixed (body text, headings and list items each weighed on their own), and
// the period that closes a paragraph.
#include "text/lint/internal.h"

#include <cstring>
#include <iterator>

enum Style { S_None, S_Desumasu, S_Dearu, S_Plain };

// ます that ends a verb (覚ます, 冷ます, 励ます) is not the polite ます: after a kanji MeCab tells which it is.
static bool PoliteMasu(std::string_view s)
{
    std::string_view head = s.substr(0, s.size() - std::strlen("ます"));
    if (head.empty() || !IsKanji(Last(head, nullptr)) || !LintWordsReady())
        return true;
    size_t b = s.size();
    for (int n = 0; n < 10 && b > 0; n++)
        Last(s.substr(0, b), &b);
    std::string_view tail = s.substr(b);
    std::vector<LintWord> words = SplitLintWords(tail);
    for (const LintWord& w : words)
        if (w.end == tail.size())
            return w.pos == "助動詞" && w.base == "ます";
    return true;
}

// The sentence without its closing punctuation and brackets, then without a sentence-final particle (`particle`).
static std::string_view Ending(std::string_view s, bool* particle)
{
    for (bool again = true; again && !s.empty();) {
        size_t b;
        uint32_t c = Last(s, &b);
        again = IsTerminator(c) || c == '!' || c == '?' || c == '.' || c == u'…' || c == u'‥' || c == u'～' ||
                c == ')' || c == u'）' || IsSpace(c);
        if (again)
            s = s.substr(0, b);
    }
    *particle = false;
    for (const char* p : {"よね", "か", "ね", "よ", "な"})
        if (EndsWith(s, p)) {
            s.remove_suffix(std::strlen(p));
            *particle = true;
            break;
        }
    return s;
}

static Style StyleOf(std::string_view s)
{
    bool particle;
    s = Ending(s, &particle);
    if (EndsWith(s, "ます"))
        return PoliteMasu(s) ? S_Desumasu : S_Plain;
    for (const char* p : {"です", "でした", "ました", "ません", "ましょう", "でしょう", "ください"})
        if (EndsWith(s, p))
            return S_Desumasu;
    for (const char* p : {"である", "であった", "であろう", "ではない", "ではなかった", "だった", "だろう"})
        if (EndsWith(s, p))
            return S_Dearu;
    // だ alone: not the past of 読む or 泳ぐ (読んだ, 泳いだ).
    if (EndsWith(s, "だ") && !EndsWith(s, "んだ") && !EndsWith(s, "いだ") && s.size() > 3)
        return S_Dearu;
    // A plain verb or adjective (導入された, 動作する, 難しい): the 常体 without だ or である.
    if (s.size() > 3) {
        size_t b;
        uint32_t last = Last(s, &b);
        uint32_t before = b > 0 ? Last(s.substr(0, b), nullptr) : 0;
        if (std::u32string_view(U"るたうくぐすつぬぶむ").find(last) != std::u32string_view::npos ||
            (last == u'い' && (IsKanji(before) || (before >= u'ぁ' && before <= u'ゖ'))))
            return (before >= u'ぁ' && before <= u'ゖ') || IsKanji(before) ? S_Plain : S_None;
    }
    return S_None;
}

// The other style's form of a sentence's last words where it is sure without knowing the word before: the copula
// and its negations (学生である → 学生です, 静かでした → 静かであった). Verb endings (ます, ません, 行った) and
// です after an adjective (美しいです) have none. Returns the ending's length in `s`, 0 when there is no sure form.
struct SureForm {
    const char* from;
    const char* to;
    const char* notAfter; // the kana before it that make it unsure (読んだ, 泳いだ, まだ; 楽しいです, 行ったです)
};

static size_t SureOtherForm(std::string_view s, Style to, std::string* fix)
{
    static const SureForm polite[] = {
        {"ではなかった", "ではありませんでした", ""}, {"ではない", "ではありません", ""}, {"であった", "でした", ""},
        {"であろう", "でしょう", ""}, {"である", "です", ""}, {"だった", "でした", "ん"}, {"だろう", "でしょう", ""},
        {"だ", "です", "んいまた"},
    };
    static const SureForm plain[] = {
        {"ではありませんでした", "ではなかった", ""}, {"ではありません", "ではない", ""}, {"でしょう", "だろう", ""},
        {"でした", "であった", "んいた"}, {"です", "である", "んいた"},
    };
    const SureForm* forms = to == S_Desumasu ? polite : plain;
    size_t count = to == S_Desumasu ? std::size(polite) : std::size(plain);
    for (size_t i = 0; i < count; ++i) {
        const SureForm& form = forms[i];
        if (!EndsWith(s, form.from))
            continue;
        std::string_view head = s.substr(0, s.size() - std::strlen(form.from));
        if (head.empty())
            return 0;
        std::string before;
        Append(&before, Last(head, nullptr));
        if (std::string_view(form.notAfter).find(before) != std::string_view::npos)
            return 0;
        *fix = form.to;
        return std::strlen(form.from);
    }
    return 0;
}

// A sentence that is all quotation (a line of dialogue) has no style of the body's own.
static bool IsQuotation(std::string_view s)
{
    return StartsWith(s, "「") || StartsWith(s, "『");
}

// Body, heading and list item are weighed apart; quotes and tables not at all.
static int StyleGroup(UnitKind kind)
{
    return kind == U_Body ? 0 : kind == U_Heading ? 1 : kind == U_List ? 2 : -1;
}

void TallyStyle(const Checker& c, const Unit& u, LintTally* t)
{
    int group = StyleGroup(u.kind);
    if (group < 0)
        return;
    std::string_view s = c.P(u);
    if (!IsQuotation(s) && (u.terminated || group != 0)) {
        Style style = StyleOf(s);
        t->desumasu[group] += style == S_Desumasu;
        t->dearu[group] += style == S_Dearu;
        t->plain[group] += style == S_Plain && u.terminated;
    }
    if (u.terminated && u.kind == U_Body) {
        uint32_t last = Last(s, nullptr);
        t->maru += last == u'。';
        t->dot += last == u'．';
    }
}

void CheckStyle(Checker& c, const Unit& u)
{
    int group = StyleGroup(u.kind);
    std::string_view s = c.P(u);
    // A line of the body without its 。 (AはBである, then a break) is read as going on, not as a sentence's end.
    if (group < 0 || !c.On(R_StyleMix) || IsQuotation(s) || !HasJapanese(s) || (group == 0 && !u.terminated))
        return;
    Style style = StyleOf(s);
    if (style == S_None)
        return;
    int desumasu = c.tally.desumasu[group], dearu = c.tally.dearu[group];
    if (style == S_Plain) {
        // A plain ending is flagged only in a body that is clearly です・ます (or set so); in a だ・である body, or
        // in headings and lists, it is what they write.
        int choice = c.Number(R_StyleMix);
        bool polite = choice == 1 || (choice == 0 && desumasu > dearu + c.tally.plain[0] && desumasu >= 2);
        // Narration around quoted speech (「…」と言って、店を後にした。) keeps its own voice.
        bool narration = s.find("「") != std::string_view::npos || s.find("『") != std::string_view::npos;
        if (group == 0 && u.terminated && polite && !narration)
            c.Add(R_StyleMix, u.begin, u.end, "「です・ます」調の本文に常体の文が混ざっています");
        return;
    }
    // The writer's choice holds for body text; otherwise the majority, です・ます on a tie.
    Style preferred = desumasu >= dearu ? S_Desumasu : S_Dearu;
    int choice = group == 0 ? c.Number(R_StyleMix) : 0;
    if (choice == 0 && (desumasu == 0 || dearu == 0))
        return;
    if (choice != 0)
        preferred = choice == 1 ? S_Desumasu : S_Dearu;
    if (style == preferred)
        return;
    const char* where = group == 0 ? "本文" : group == 1 ? "見出し" : "箇条書き";
    std::string message =
        std::string(preferred == S_Desumasu ? "「だ・である」調の文が混ざっています（" : "「です・ます」調の文が混ざっています（") +
        where + "は「" + (preferred == S_Desumasu ? "です・ます" : "だ・である") + "」調）";
    // With one sure form the fix is the sentence with that ending: only those words change (the finding keeps the
    // whole sentence, where its column has always been).
    bool particle;
    std::string_view ending = Ending(s, &particle);
    std::string form;
    size_t length = particle ? 0 : SureOtherForm(ending, preferred, &form);
    if (length > 0)
        c.AddFix(R_StyleMix, u.begin, u.end, message,
                 std::string(s.substr(0, ending.size() - length)) + form + std::string(s.substr(ending.size())));
    else
        c.Add(R_StyleMix, u.begin, u.end, message);
}

static bool IsEmojiEnd(uint32_t c)
{
    return c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF) || c == 0xFE0F;
}

// A Markdown paragraph that is one image, link or emphasis alone (a caption, a link list's entry) is no sentence.
static bool WholeInline(const Checker& c)
{
    if (!c.tally.markdown)
        return false;
    std::string_view raw = c.text.substr(c.line->base, c.line->text.size());
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t'))
        raw.remove_suffix(1);
    while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t'))
        raw.remove_prefix(1);
    if ((StartsWith(raw, "![") || StartsWith(raw, "[")) && (EndsWith(raw, ")") || EndsWith(raw, "]")))
        return raw.find("](") != std::string_view::npos || raw.find("][") != std::string_view::npos || EndsWith(raw, "][]");
    for (const char* mark : {"**", "__", "*", "_"})
        if (raw.size() > 2 * std::strlen(mark) && StartsWith(raw, mark) && EndsWith(raw, mark))
            return true;
    return false;
}

// A paragraph of Japanese body text ends with 。 (or ！？, or a closing bracket of a quotation).
void CheckPeriod(Checker& c)
{
    if (!c.On(R_Period) || c.line->kind != U_Body)
        return;
    const std::vector<Unit>& units = c.line->units;
    if (c.tally.maru != c.tally.dot) {
        bool maru = c.tally.maru > c.tally.dot;
        for (const Unit& u : units) {
            size_t b;
            if (u.terminated && Last(c.P(u), &b) == (maru ? u'．' : u'。') && !EndsWith(c.P(u), "．．"))
                c.AddFix(R_Period, u.begin + b, u.end,
                         std::string("句点「") + (maru ? "．" : "。") + "」と「" + (maru ? "。" : "．") + "」が混在しています",
                         maru ? "。" : "．");
        }
    }
    if (!HasJapanese(c.line->text) || c.line->continued || WholeInline(c))
        return;
    const Unit& u = units.back();
    std::string_view s = c.P(u);
    size_t lastBegin;
    uint32_t last = Last(s, &lastBegin);
    size_t lineEnd = c.line->base + c.line->text.size();
    if (EndsWith(s, "..") || EndsWith(s, "・・") || EndsWith(s, "．．")) {
        return; // an ellipsis (..., ・・・) trails off on purpose: no period is missing, and none is added
    } else if (last == '.') {
        // After 。 or ！ the stray . is to be deleted, not made a second 。: flagged only. After 」 or ) it is the end.
        std::string_view head = c.P(c.line->base, u.begin + lastBegin);
        while (!head.empty() && head.back() == ' ')
            head.remove_suffix(1);
        uint32_t before = head.empty() ? 0 : Last(head, nullptr);
        if (IsTerminator(before))
            c.Add(R_Period, u.begin + lastBegin, u.end, "文末が「.」です");
        else
            c.AddFix(R_Period, u.begin + lastBegin, u.end, "文末が「.」です（「。」にしましょう）", "。");
    } else if (IsEmojiEnd(last)) {
        c.Add(R_Period, u.begin + lastBegin, u.end, "文末が絵文字で、「。」がありません");
    } else if (!IsTerminator(last) && !IsCloser(last) && last != u'：' && last != ':' && last != '!' && last != '?' &&
               last != u'…' && last != u'‥' && last != u'、') {
        c.Add(R_Period, u.begin, u.end, "文末に「。」がありません");
    } else if (u.end < lineEnd && !c.Markup(u.end, lineEnd)) {
        c.AddFix(R_Period, u.end, lineEnd, "文末の後に余分な空白があります", "");
    }
}
