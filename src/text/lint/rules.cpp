// The one table of rules, and their settings as imgui.ini and --rule spell them.
#include "text/lint/internal.h"

#include <iterator>

static const char* const kStyleChoices[] = {"auto", "desumasu", "dearu", nullptr};
// ReportSpelling honours a pair's guide form only while the stored number is 0, so "guide" has to
// stay first.
static const char* const kSpellingChoices[] = {"guide", "majority", nullptr};

// Defaults follow the limits Japanese technical writers lint with. The order is RuleIndex's.
static const LintRuleInfo kRules[] = {
    {"sentence-length", "一文の長さ（文字数）", true, 100, false},
    {"max-ten", "一文の読点の数", true, 3, true},
    {"kanji-run", "漢字の連続（文字数）", true, 5, false},
    {"style-mix", "です・ます調とだ・である調の混在", true, 0, false, kStyleChoices,
     "自動（多い方）\0です・ます\0だ・である\0"},
    {"period", "文末の句点", true, 0, false},
    {"double-negative", "二重否定", true, 0, false},
    {"ra-nuki", "ら抜き言葉", true, 0, true},
    {"i-nuki", "い抜き言葉（〜てる）", true, 0, true},
    {"doubled-joshi", "同じ助詞の連続", true, 0, true},
    {"doubled-ga", "逆接の「が」の重複", true, 0, true},
    {"doubled-conjunction", "同じ接続詞で始まる文の連続", true, 0, true},
    {"repeated-word", "同じ語の繰り返し", true, 0, true},
    {"redundant", "冗長な表現", true, 0, true},
    {"weak-phrase", "弱い表現", true, 0, false},
    {"hankaku-kana", "半角カナ", true, 0, false},
    {"zenkaku-alnum", "全角の英数字", true, 0, false},
    {"cjk-radical", "漢字に似た部首・互換漢字", true, 0, false},
    {"nfd", "分解された濁点・半濁点", true, 0, false},
    {"control-char", "制御文字", true, 0, false},
    {"zero-width-space", "ゼロ幅スペース", true, 0, false},
    {"exclamation", "感嘆符・疑問符", true, 0, false},
    {"unmatched-bracket", "対応しない括弧", true, 0, false},
    {"hyouki-yure", "表記ゆれ（長音の有無、送り仮名も）", true, 0, true, kSpellingChoices,
     "表記の目安に従う\0原稿で多い方\0"},
    {"misuse", "よくある誤用", true, 0, true},
    {"homophone", "同音異義語の取り違え", true, 0, true},
    {"stray-alphabet", "日本語の中の不自然なアルファベット", true, 0, false},
    {"spacing", "全角文字のまわりの空白", true, 0, false},
    {"dict", "チームの辞書（prh）", true, 0, false},
};
// Only the count is checked: two swapped rows would still compile and give one rule another's id
// and defaults.
static_assert(sizeof(kRules) / sizeof(kRules[0]) == R_Count, "one row per RuleIndex");

const std::vector<LintRuleInfo>& LintRules()
{
    static const std::vector<LintRuleInfo> rules(std::begin(kRules), std::end(kRules));
    return rules;
}

// Exact match by linear search. The result indexes the table and both vectors of LintSettings; -1
// means no such id.
int FindLintRule(std::string_view id)
{
    const std::vector<LintRuleInfo>& rules = LintRules();
    for (size_t i = 0; i < rules.size(); i++)
        if (id == rules[i].id)
            return int(i);
    return -1;
}

// Pushes one entry per row into both vectors, so a rule without a number still holds a 0 and one
// index serves for all.
LintSettings DefaultLintSettings()
{
    LintSettings s;
    for (const LintRuleInfo& r : LintRules()) {
        s.on.push_back(r.onByDefault);
        s.number.push_back(r.defaultNumber);
    }
    return s;
}

// Takes "Rule.max-ten=5" as well as "max-ten=5". Settings change only on success, and the error is
// written only on failure.
bool ParseLintRuleSetting(std::string_view text, LintSettings* settings, std::string* error)
{
    if (text.substr(0, 5) == "Rule.")
        text.remove_prefix(5);
    // Without '=' the whole text is the id and the value is empty, which ends in the "takes"
    // message below if the rule exists.
    size_t eq = text.find('=');
    std::string_view id = text.substr(0, eq), value = eq == std::string_view::npos ? "" : text.substr(eq + 1);
    int index = FindLintRule(id);
    if (index < 0) {
        *error = "unknown rule '" + std::string(id) + "'";
        return false;
    }
    const LintRuleInfo& rule = LintRules()[index];
    // The stored number stays, so "off" followed by "on" brings back the earlier limit.
    if (value == "off" || value == "on") {
        settings->on[index] = value == "on";
        return true;
    }
    for (int k = 0; rule.choices && rule.choices[k]; k++)
        if (value == rule.choices[k]) {
            settings->on[index] = true;
            settings->number[index] = k;
            return true;
        }
    int number = 0;
    // Six digits at most keep the sum within 999999, so it cannot overflow an int.
    bool digits = !value.empty() && value.size() <= 6 && !rule.choices;
    for (char c : value)
        digits = digits && c >= '0' && c <= '9';
    if (digits)
        for (char c : value)
            number = number * 10 + (c - '0');
    // A default of 0 marks a rule that takes no number: "period=3" is refused, and so is
    // "max-ten=0".
    if (!digits || number <= 0 || rule.defaultNumber == 0) {
        std::vector<std::string> takes = {"off", "on"};
        if (rule.defaultNumber)
            takes.push_back("a positive number");
        for (int k = 0; rule.choices && rule.choices[k]; k++)
            takes.push_back(rule.choices[k]);
        std::string list;
        // For max-ten this gives "off, on or a positive number".
        for (size_t k = 0; k < takes.size(); k++)
            list += (k == 0 ? "" : k + 1 == takes.size() ? " or " : ", ") + takes[k];
        *error = "rule '" + std::string(id) + "' takes " + list + ", not '" + std::string(value) + "'";
        return false;
    }
    settings->on[index] = true;
    settings->number[index] = number;
    return true;
}

// Writes the value part that ParseLintRuleSetting reads back. A disabled rule gives just "off", so
// its number is not kept in the text.
std::string FormatLintRuleSetting(const LintSettings& settings, int index)
{
    const LintRuleInfo& rule = LintRules()[index];
    if (!settings.on[index])
        return "off";
    // Comes before the number test because the rules with choices have a default of 0 and would
    // otherwise be written as "on".
    if (rule.choices)
        return rule.choices[settings.number[index]];
    return rule.defaultNumber ? std::to_string(settings.number[index]) : "on";
}
