// A team's dictionary (prh's YAML): what its rules find and fix, what a broken file says, imports.
#include "support/apply_fixes.h"
#include "text/lint/dictionary.h"
#include "text/lint/dictionary_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

// Files the imports name, in memory.
static std::map<std::string, std::string> g_files;

static bool ReadFromMap(const std::string& path, std::string* text, std::string* error)
{
    auto found = g_files.find(fs::path(path).generic_string()); // Windows joins with backslashes
    if (found == g_files.end()) {
        *error = "ありません";
        return false;
    }
    *text = found->second;
    return true;
}

static std::string Load(const std::string& yaml, Dictionary* dictionary)
{
    std::string error;
    if (!LoadDictionary(yaml, "team/prh.yml", ReadFromMap, dictionary, &error))
        return error;
    return "";
}

struct CheckCase
{
    const char* yaml;
    const char* text;
    const char* fixed; // the text with every finding's fix applied
    size_t findings;
};

static const CheckCase kCheckCases[] = {
    // A plain pattern matches literally, metacharacters included.
    {"rules: [{expected: デフォルト, pattern: ディフォルト}]", "ディフォルトの値。デフォルト。", "デフォルトの値。デフォルト。", 1},
    {"rules: [{expected: a-b, pattern: a.b}]", "axb と a.b", "axb と a-b", 1},
    // Only `expected`: ASCII letters and digits in any case and width; the expected form itself is no finding.
    {"rules: [{expected: Cookie}]", "cookie、ＣＯＯＫＩＥ、Cookie", "Cookie、Cookie、Cookie", 2},
    {"rules: [{expected: Web2}]", "ｗｅｂ２ と web2", "Web2 と Web2", 2},
    {"rules: [{expected: /bin/sh}]", "/BIN/SH と /bin/sh", "/bin/sh と /bin/sh", 1},
    // Several patterns: at one place the one written first wins.
    {"rules: [{expected: ハードウェア, patterns: [ハードウエアー, ハードウェアー, ハードウエア]}]",
     "ハードウエアーとハードウエア", "ハードウェアとハードウェア", 2},
    // Regular expressions: groups in expected, flags, lookahead, regexpMustEmpty.
    {"rules: [{expected: （$1）, pattern: '/\\(([^)]+)\\)/'}]", "注(そのとおり)と(あ)", "注（そのとおり）と（あ）", 2},
    {"rules: [{expected: GitHub, pattern: /github/i}]", "GITHUB と github", "GitHub と GitHub", 2},
    {"rules: [{expected: GitHub, pattern: /github/}]", "GITHUB と github", "GITHUB と GitHub", 1},
    {"rules: [{expected: サーバー, pattern: '/サーバ(?!ー)/'}]", "サーバとサーバー", "サーバーとサーバー", 1},
    {"rules: [{expected: ソフトウェア, pattern: '/(日経)?ソフトウエア/', regexpMustEmpty: $1}]",
     "日経ソフトウエアとソフトウエア", "日経ソフトウエアとソフトウェア", 1},
    {"rules: [{expected: '$<n>$$$&', pattern: '/(?<n>x)y/'}]", "xy", "x$xy", 1},
    // JavaScript's classes: \d and \b are ASCII, \s takes the ideographic space; ^ and $ are line ends.
    {"rules: [{expected: '$1 個', pattern: '/(\\d+)個/'}]", "3個と３個", "3 個と３個", 1},
    {"rules: [{expected: js, options: {wordBoundary: true}}]", "今日もJS祭り、altJS", "今日もjs祭り、altJS", 1},
    {"rules: [{expected: '', pattern: '/\\s+$/'}]", "行末に空白　\n次の行 \n", "行末に空白\n次の行\n", 2},
    {"rules: [{expected: 始め, pattern: '/^初め/'}]", "初めに\n初めて\nまず初め", "始めに\n始めて\nまず初め", 2},
    // A match never spans lines; an empty match is nothing.
    {"rules: [{expected: あい, pattern: '/あ\\s+い/'}]", "あ\nい、あ　い", "あ\nい、あい", 1},
    {"rules: [{expected: x, pattern: /y*/}]", "abc", "abc", 0},
    // Overlapping findings of two rules: the one that starts first, then the earlier rule.
    {"rules: [{expected: AB, pattern: ab}, {expected: BC, pattern: bc}, {expected: X, pattern: abc}]", "abc", "ABc", 1},
    // A stray byte in the text: findings on both sides keep their places.
    {"rules: [{expected: デフォルト, pattern: ディフォルト}]", "ディフォルト\xff ディフォルト", "デフォルト\xff デフォルト", 2},
    // A backtracking pattern gives up at its limit instead of hanging.
    {"rules: [{expected: x, pattern: '/(a|aa)+$/'}]", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac", 0},
};

TEST(Dictionary, RulesFindAndFix)
{
    for (const CheckCase& c : kCheckCases) {
        Dictionary dictionary;
        ASSERT_EQ(Load(c.yaml, &dictionary), "") << c.yaml;
        std::vector<LintFinding> found = CheckDictionary(dictionary, c.text);
        EXPECT_EQ(ApplyFixes(c.text, found), c.fixed) << c.yaml;
        EXPECT_EQ(found.size(), c.findings) << c.yaml;
        for (const LintFinding& f : found) {
            EXPECT_STREQ(f.rule, "dict");
            EXPECT_TRUE(f.hasFix);
            EXPECT_NE(f.message.find("prh.yml"), std::string::npos) << f.message;
        }
    }
}

TEST(Dictionary, APrhDescriptionIsTheMessage)
{
    Dictionary dictionary;
    ASSERT_EQ(Load("rules:\n  - prh: 「行う」は開きます\n    expected: おこな\n    pattern: /行な?(?=[わいうえおっ])/\n", &dictionary), "");
    std::vector<LintFinding> found = CheckDictionary(dictionary, "作業を行います。");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].message, "「行う」は開きます（辞書 prh.yml）");
    EXPECT_EQ(found[0].fix, "おこな");
}

struct BrokenCase
{
    std::string yaml;
    const char* error; // the start of the message: file and line
};

static const BrokenCase kBrokenCases[] = {
    {"version: 1\nrules:\n  - expected: a\n    pattern: [b\n", "team/prh.yml:5: YAML"},
    {"version: 1\nrules:\n  - expected: a\n   pattern: b\n", "team/prh.yml:4: YAML"},
    {"version: 2\nrules: []\n", "team/prh.yml:1: version"},
    {"- a\n- b\n", "team/prh.yml:1: 辞書は"},
    {"rules:\n  - pattern: a\n", "team/prh.yml:2: ルールに expected"},
    {"rules:\n  - expected: a\n    pattern: '/(b/'\n", "team/prh.yml:3: パターン /(b/ を読めません"},
    {"rules:\n  - expected: a\n    pattern: /b/y\n", "team/prh.yml:3: 正規表現のフラグ y"},
    {"rules:\n  - expected: a\n    pattern: ''\n", "team/prh.yml:3: 空のパターン"},
    {"rules:\n  - expected: a\n    options: {wordBoundary: maybe}\n", "team/prh.yml:3: 辞書を読めません"},
    // A failing spec names its own line and what the rule made of it.
    {"rules:\n  - expected: JavaScript\n    specs:\n      - from: javascript\n        to: JavaScript\n"
     "      - from: JAVASCRIPT\n        to: JavaScprit\n",
     "team/prh.yml:6: specs を満たしません: 「JAVASCRIPT」は「JavaScprit」になるはずが「JavaScript」になります"},
    {"rules:\n  - expected: x\n    pattern: '/(a|aa)+$/'\n    specs:\n      - from: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac\n"
     "        to: x\n", "team/prh.yml:5: パターンが複雑すぎて"},
    // Nesting deep enough to exhaust a parser's stack is an error, not a crash.
    {"rules: " + std::string(20000, '['), "team/prh.yml:1: YAML"},
    // An alias names one long text many times: the checking it would take is bounded, not done.
    {"long: &l " + std::string(20000, 'a') + "\nrules:\n  - expected: x\n    pattern: y\n    specs: [" +
         [] { std::string s; for (int i = 0; i < 500; ++i) s += "{from: *l, to: *l},"; return s; }() + "]\n",
     "team/prh.yml:5: specs が多すぎます"},
    // Imports: relative to the importing file, read through the reader; cycles and missing files.
    {"imports: [missing.yml]\n", "team/prh.yml:1: imports の「missing.yml」を読めません"},
    {"imports:\n  - loop/a.yml\n", "team/loop/b.yml:1: 「../prh.yml」の imports が循環しています"},
    {"imports: [broken.yml]\n", "team/broken.yml:2: specs を満たしません"},
};

TEST(Dictionary, ABrokenFileNamesItsFileAndLine)
{
    g_files = {
        {"team/loop/a.yml", "imports: [b.yml]\n"},
        {"team/loop/b.yml", "imports: [../prh.yml]\n"},
        {"team/broken.yml", "rules:\n  - {expected: a, pattern: b, specs: [{from: b, to: b}]}\n"},
    };
    for (const BrokenCase& c : kBrokenCases) {
        Dictionary dictionary;
        std::string error = Load(c.yaml, &dictionary);
        std::replace(error.begin(), error.end(), '\\', '/'); // an import's path as Windows joins it
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.yaml << "\n  gave: " << error;
        EXPECT_TRUE(dictionary.rules.empty() && dictionary.files.empty());
    }
}

TEST(Dictionary, ImportsAreReadRelativeToTheImportingFile)
{
    g_files = {
        {"team/common/base.yml", "rules: [{expected: デフォルト, pattern: ディフォルト}, {expected: Web}]\n"
                                 "imports: [more.yml]\n"},
        {"team/common/more.yml", "rules: [{expected: サーバー, pattern: '/サーバ(?!ー)/'}]\n"},
    };
    const std::string text = "ディフォルトのwebサーバ";
    struct { const char* yaml; const char* fixed; } cases[] = {
        {"imports: [common/base.yml]\nrules: [{expected: です, pattern: だ}]\n", "デフォルトのWebサーバー"},
        {"imports: [{path: ./common/base.yml, disableImports: true}]\n", "デフォルトのWebサーバ"},
        {"imports: [{path: common/base.yml, ignoreRules: [ディフォルト, {expected: Web}]}]\n", "ディフォルトのwebサーバー"},
    };
    for (const auto& c : cases) {
        Dictionary dictionary;
        ASSERT_EQ(Load(c.yaml, &dictionary), "") << c.yaml;
        EXPECT_EQ(ApplyFixes(text, CheckDictionary(dictionary, text)), c.fixed) << c.yaml;
    }
}

TEST(Dictionary, FilesFromDiskWithTheirLimits)
{
    fs::path dir = fs::temp_directory_path() / ("brevita-dict-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir / "sub");
    auto write = [&](const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
    write(dir / "prh.yml", "version: 1\nimports: [sub/a.yml]\n");
    write(dir / "sub" / "a.yml", "rules: [{expected: jQuery}]\n");
    write(dir / "big.yml", "rules: []\n" + std::string(2u << 20, '#'));

    Dictionary dictionary;
    std::string error;
    ASSERT_TRUE(LoadDictionaryFile((dir / "prh.yml").string(), &dictionary, &error)) << error;
    EXPECT_EQ(ApplyFixes("JQUERY", CheckDictionary(dictionary, "JQUERY")), "jQuery");
    EXPECT_EQ(dictionary.files, std::vector<std::string>{(dir / "prh.yml").string()});
    for (const fs::path& bad : {dir / "big.yml", dir / "none.yml", dir / "sub"}) {
        EXPECT_FALSE(LoadDictionaryFile(bad.string(), &dictionary, &error)) << bad;
        EXPECT_EQ(error.rfind(bad.string() + ": ", 0), 0u) << error;
    }
    fs::remove_all(dir);
}
