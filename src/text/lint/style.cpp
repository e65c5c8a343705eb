// Sentence ends: です・ます and だ・である mixed (body text, headings and list items each weighed on their own), and
// the period that closes a paragraph.
#include "text/lint/internal.h"

#include <cstring>

enum Style { S_None, S_Desumasu, S_Dearu };

static Style StyleOf(std::string_view s)
{
    // Strip the closing punctuation and brackets, then sentence-final particles.
    for (bool again = true; again && !s.empty();) {
        size_t b;
        uint32_t c = Last(s, &b);
        again = IsTerminator(c) || c == '!' || c == '?' || c == '.' || c == u'…' || c == u'‥' || c == u'～' ||
                c == ')' || c == u'）' || IsSpace(c);
        if (again)
            s = s.substr(0, b);
    }
    for (const char* p : {"よね", "か", "ね", "よ", "な"})
        if (EndsWith(s, p)) {
            s.remove_suffix(std::strlen(p));
            break;
        }
    for (const char* p : {"です", "ます", "でした", "ました", "ません", "ましょう", "でしょう", "ください"})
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
    if (!IsQuotation(s)) {
        Style style = StyleOf(s);
        t->desumasu[group] += style == S_Desumasu;
        t->dearu[group] += style == S_Dearu;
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
    if (group < 0 || !c.On(R_StyleMix) || IsQuotation(s) || !HasJapanese(s))
        return;
    Style style = StyleOf(s);
    if (style == S_None)
        return;
    int desumasu = c.tally.desumasu[group], dearu = c.tally.dearu[group];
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
    c.Add(R_StyleMix, u.begin, u.end,
          std::string(preferred == S_Desumasu ? "「だ・である」調の文が混ざっています（" : "「です・ます」調の文が混ざっています（") +
              where + "は「" + (preferred == S_Desumasu ? "です・ます" : "だ・である") + "」調）");
}

static bool IsEmojiEnd(uint32_t c)
{
    return c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF) || c == 0xFE0F;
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
            if (u.terminated && Last(c.P(u), &b) == (maru ? u'．' : u'。'))
                c.AddFix(R_Period, u.begin + b, u.end,
                         std::string("句点「") + (maru ? "．" : "。") + "」と「" + (maru ? "。" : "．") + "」が混在しています",
                         maru ? "。" : "．");
        }
    }
    if (!HasJapanese(c.line->text) || c.line->continued)
        return;
    const Unit& u = units.back();
    std::string_view s = c.P(u);
    size_t lastBegin;
    uint32_t last = Last(s, &lastBegin);
    size_t lineEnd = c.line->base + c.line->text.size();
    if (last == '.') {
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
