// Comment directives: which findings they turn off, for the next line or a stretch, by rule or all.
#include "text/lint.h"
#include "text/lint/dictionary.h"

#include <gtest/gtest.h>

// Findings of `rule` at the start of every line that holds "X"; the directives then filter them.
static std::vector<std::string> Left(const std::string& text, const char* rule = "ra-nuki")
{
    // The findings are made by hand and no lint rule runs, so the result depends on the filter
    // alone. A capital X inside a directive would produce a finding too, so the cases keep it out
    // of them.
    std::vector<LintFinding> findings;
    for (size_t at = text.find('X'); at != std::string::npos; at = text.find('X', at + 1))
        findings.push_back({rule, at, at + 1, "m", false, {}});
    FilterDisabledFindings(text, &findings);
    std::vector<std::string> lines;
    for (const LintFinding& f : findings) {
        // The search goes back from the X to the line break before it. On the first line there is
        // none, and the line starts at 0.
        size_t b = text.rfind('\n', f.begin);
        b = b == std::string::npos ? 0 : b + 1;
        // On a last line without a break find gives npos, and substr cuts the oversized length at
        // the end of the text. Only "\n" ends a line here, so a CR LF line keeps its "\r", as in
        // the expected "X2\r".
        lines.push_back(text.substr(b, text.find('\n', f.begin) - b));
    }
    return lines;
}

TEST(Directives, TurnOffWhatTheyName)
{
    // In the case with two directives in a row, the first reaches past the second to X1, the next
    // line that is not a directive, and stops there: X2 stays.
    struct Case {
        const char* text;
        std::vector<std::string> left;
    } cases[] = {
        {"<!-- brevita-disable-next-line ra-nuki -->\nX1\nX2\n", {"X2"}},
        {"<!-- brevita-disable-next-line -->\nX1\nX2", {"X2"}},                          // every rule
        {"<!-- brevita-disable-next-line max-ten, ra-nuki -->\r\nX1\r\nX2\r\n", {"X2\r"}},
        {"<!-- brevita-disable-next-line max-ten -->\nX1\n", {"X1"}},                     // another rule
        {"<!-- brevita-disable-next-line ra-nuki -->\n<!-- brevita-disable-next-line a -->\nX1\nX2", {"X2"}},
        {"X0\n<!-- brevita-disable ra-nuki -->\nX1\nX2\n<!-- brevita-enable ra-nuki -->\nX3", {"X0", "X3"}},
        {"<!-- brevita-disable ra-nuki -->\nX1\n<!-- brevita-enable -->\nX2", {"X2"}},   // a bare enable
        {"<!-- brevita-disable -->\nX1\n<!-- brevita-enable max-ten -->\nX2", {}},       // not its enable
        {"<!-- brevita-disable ra-nuki -->\nX1\nX2", {}},                                // to the end
        {"<!-- brevita-disabled ra-nuki -->\nX1", {"X1"}},                               // not a directive
        {"<!-- brevita-disable-next-line ra-nuki\n-->\nX1", {"X1"}},                     // one line only
        {"<!-- brevita-disable-next-line ra-nuki -->", {}},                              // nothing after it
    };
    for (const Case& c : cases)
        EXPECT_EQ(Left(c.text), c.left) << c.text;
}

TEST(Directives, HoldForTheWholeCheckAParagraphAndTheDictionary)
{
    // One directive names both a lint rule and the dictionary check. The same sentence follows
    // twice, so the first is silenced and the second shows that the findings exist.
    const std::string text = "<!-- brevita-disable-next-line ra-nuki dict -->\n朝早く起きれる。\n朝早く起きれる。\n";
    LintSettings settings = DefaultLintSettings();
    settings.markdown = true;
    auto count = [](const std::vector<LintFinding>& findings, const char* rule) {
        size_t n = 0;
        // The rule names are compared by content, and each match adds 1.
        for (const LintFinding& f : findings)
            n += std::string(f.rule) == rule;
        return n;
    };
    // A probe without directives: unless the sentence alone gives one finding, the counts below
    // would mean nothing. The dictionary part further down runs either way.
    if (count(LintText("朝早く起きれる。\n", settings), "ra-nuki") == 1) { // needs the word-class dictionary
        EXPECT_EQ(count(LintText(text, settings), "ra-nuki"), 1u);
        // The paragraph starts after the directive's line, yet the directive still holds, because
        // the whole text is passed along with the offset.
        EXPECT_EQ(count(LintParagraph(text, text.find("朝"), settings, LintTally()), "ra-nuki"), 0u);
    }
    Dictionary dictionary;
    ASSERT_TRUE(LoadDictionary("version: 1\nrules:\n  - expected: 起きられる\n    pattern: 起きれる\n", "d.yml",
                               nullptr, &dictionary, nullptr));
    // Both sentences contain the pattern, and the name "dict" removes the first match only.
    EXPECT_EQ(CheckDictionary(dictionary, text).size(), 1u);
    size_t line = text.find("朝");
    // The range covers the first sentence without its line break. The directive lies outside that
    // range and must still be seen.
    EXPECT_EQ(CheckDictionaryParagraph(dictionary, text, line, text.find('\n', line)).size(), 0u);
}
