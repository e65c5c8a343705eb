// The manuscript against its base: changes by lines and characters, each one undoable alone, and the unified diff.
#include "text/diff.h"

#include "support/diff_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

// Each change as "base piece>text piece@textLine".
static std::vector<std::string> Pieces(const std::string& base, const std::string& text)
{
    // Each piece is cut by byte offsets: the base range from base, the text range from text. The
    // line number counts from 1 in text, so a pure deletion reports the line where the missing
    // part would stand. Taking "b\n" out before "c" in "x\na\nc\ny\nd\n" gives "b\n>@3".
    std::vector<std::string> out;
    for (const DiffChange& c : DiffTexts(base, text))
        out.push_back(base.substr(c.baseBegin, c.baseEnd - c.baseBegin) + ">" +
                      text.substr(c.textBegin, c.textEnd - c.textBegin) + "@" + std::to_string(c.textLine));
    return out;
}

TEST(Diff, ChangesAsAReaderSeesThem)
{
    // Two lines of 5000 bytes that differ in one byte each. The last case expects just "a>b" on
    // both lines, not the whole lines replaced.
    std::string longA(5000, 'a'), longB = longA;
    longB[2000] = 'b';
    // The case with invalid UTF-8 passes explicit lengths because its strings hold a NUL byte,
    // where construction from a plain literal would stop. Its expected piece is 6 bytes: two from
    // the base, ">", the NUL, "@" and "1".
    struct Case {
        const char* what;
        std::string base, text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"equal texts", "同じ文。\n", "同じ文。\n", {}},
        {"both empty", "", "", {}},
        {"a character added", "見れる。\n", "見られる。\n", {">ら@1"}},
        {"a character taken away", "行なう。\n", "行う。\n", {"な>@1"}},
        {"a word replaced", "について述べる。", "に関して述べる。", {"つい>関し@1"}},
        {"one kept character between two edits is one change", "AXB。", "CXD。", {"AXB>CXD@1"}},
        {"edits further apart stay two", "食べれる、見れる", "食べられる、見られる", {">ら@1", ">ら@1"}},
        {"nor across a line break", "A\r\nB", "C\r\nD", {"A>C@1", "B>D@2"}},
        {"edits on two lines", "一行目です。\n二行目。\n三行目です。\n", "一行目でした。\n二行目。\n三行目でした。\n",
         {"す>した@1", "す>した@3"}},
        {"a line inserted", "一\n三\n", "一\n二\n三\n", {">二\n@2"}},
        {"a line taken away", "一\n二\n三\n", "一\n三\n", {"二\n>@2"}},
        {"lines only one text has around shared ones", "a\nb\nc\nd\n", "x\na\nc\ny\nd\n",
         {">x\n@1", "b\n>@3", ">y\n@4"}},
        {"a line moved", "a\nb\nc\n", "c\na\nb\n", {">c\n@1", "c\n>@4"}},
        {"from nothing", "", "新しい文。\n", {">新しい文。\n@1"}},
        {"to nothing", "古い文。\n", "", {"古い文。\n>@1"}},
        {"a line break added at the end", "終わり", "終わり\n", {">\n@1"}},
        {"a combining voiced mark stays with its kana", "か\u3099き", "かき", {"か\u3099>か@1"}},
        {"an emoji's skin tone stays with it", "👍🏽です", "👍です", {"👍🏽>👍@1"}},
        {"a ZWJ sequence is one character", "👩‍💻が", "👩‍🔬が", {"👩‍💻>👩‍🔬@1"}},
        {"CR LF is one character", "a\r\nb\r\n", "a\nb\r\n", {"\r\n>\n@1"}},
        {"bytes that are not UTF-8 compare as bytes", std::string("x\xC0\x80y"), std::string("x\0y", 3),
         {std::string("\xC0\x80>\0@1", 6)}},
        {"long lines edited in place", longA + "\n" + longA + "\n", longB + "\n" + longB + "\n",
         {"a>b@1", "a>b@2"}},
    };
    for (const Case& c : cases) {
        // The pieces pin the exact grouping a reader should see. CheckDiff then looks at the same
        // change list by itself and answers with an empty string when it has nothing to report.
        EXPECT_EQ(Pieces(c.base, c.text), c.pieces) << c.what;
        EXPECT_EQ(CheckDiff(c.base, c.text, DiffTexts(c.base, c.text)), "") << c.what;
    }
}

TEST(Diff, UndoingOneChangeGivesBackExactlyItsStretch)
{
    // The two edits lie on different lines, so they stay separate changes: です to だ on the first,
    // でしょ to だろ on the second, whose final う is shared.
    const std::string base = "今日は晴れです。\n明日は雨が降るでしょう。\n", text = "今日は晴れだ。\n明日は雨が降るだろう。\n";
    std::vector<DiffChange> changes = DiffTexts(base, text);
    // An assertion rather than an expectation, since changes[1] is read below.
    ASSERT_EQ(changes.size(), 2u);
    Document doc;
    // The document must hold exactly the text that was diffed, because the revert edit is applied
    // at that text's offsets.
    ResetDocument(doc, text);
    ASSERT_TRUE(ReplaceRanges(doc, {RevertEdit(changes[1], base)}));
    EXPECT_EQ(doc.text, "今日は晴れだ。\n明日は雨が降るでしょう。\n");
    // Comparing again finds only the first line's change, so the revert neither touched it nor
    // left a remainder.
    EXPECT_EQ(DiffTexts(base, doc.text).size(), 1u);
    ASSERT_TRUE(Undo(doc));
    EXPECT_EQ(doc.text, text);
}

TEST(Diff, UnifiedDiffReadsAsDiffWritesIt)
{
    struct Case {
        const char* what;
        std::string base, text, diff;
    } cases[] = {
        {"equal", "a\n", "a\n", ""},
        {"context of three lines, hunks apart",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", "1\nX\n3\n4\n5\n6\n7\n8\n9\n10\nY\n",
         "--- a\n+++ b\n@@ -1,5 +1,5 @@\n 1\n-2\n+X\n 3\n 4\n 5\n@@ -8,4 +8,4 @@\n 8\n 9\n 10\n-11\n+Y\n"},
        {"hunks whose context meets are one", "1\n2\n3\n4\n5\n", "X\n2\n3\n4\nY\n",
         "--- a\n+++ b\n@@ -1,5 +1,5 @@\n-1\n+X\n 2\n 3\n 4\n-5\n+Y\n"},
        {"a last line without a line break", "a\nb", "a\nc",
         "--- a\n+++ b\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n"},
        {"into an empty file", "", "a\n", "--- a\n+++ b\n@@ -0,0 +1,1 @@\n+a\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnifiedDiff(c.base, c.text, "a", "b"), c.diff) << c.what;
}

// The real patch(1) takes it, CR LF lines and a missing last line break included.
TEST(Diff, PatchAppliesTheUnifiedDiff)
{
    // The shell returns a non-zero status when the command cannot be found, so the test is skipped
    // there instead of failing.
    if (std::system("patch --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "patch is not installed";
    // File names are appended to this directly, so it has to end in a path separator.
    const std::string dir = testing::TempDir();
    struct Case {
        std::string base, text;
    } cases[] = {
        {"一行目\n二行目\n三行目\n", "一行目\n二行目です\n三行目\n追加\n"},
        {"a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n"},
        {"終わりに改行なし", "終わりに改行なし。\n次の行"},
        {"", "空から\n"},
    };
    for (const Case& c : cases) {
        // The stream is a temporary, closed at the end of the statement, so the bytes are on file
        // before patch starts. Binary mode keeps CR LF and the missing last line break as given.
        std::ofstream(dir + "diff_base.txt", std::ios::binary) << c.base;
        std::ofstream(dir + "diff.patch", std::ios::binary) << UnifiedDiff(c.base, c.text, "diff_base.txt",
                                                                           "diff_base.txt");
        // patch rewrites the named file in place and reads the diff from standard input. The
        // quotes let the folder's name contain spaces.
        std::string command = "patch -s '" + dir + "diff_base.txt' < '" + dir + "diff.patch'";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.text;
        std::ifstream in(dir + "diff_base.txt", std::ios::binary);
        // Stream buffer iterators read every byte, white space and line breaks included, which a
        // formatted read would skip.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
    }
}
