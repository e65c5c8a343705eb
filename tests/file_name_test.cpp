// The name 「保存」 proposes for an unnamed manuscript.
#include "text/file_name.h"

#include <gtest/gtest.h>

#include <string>

// Runs a table of manuscripts through ProposedFileName and compares the whole proposed name,
// extension included, so each row pins both the title picked and the .md or .txt choice.
TEST(ProposedFileName, FromTheFirstHeadingAsAFileSystemTakesIt)
{
    // The long title shows the cut: 𠮷 plus 180 x comes back as 𠮷 plus 39 x, 40 characters before
    // the extension. Literals split after \x01 and \xFF stop the hex escape from swallowing the
    // following b or c.
    struct Case {
        const char* what;
        std::string manuscript, name;
    } cases[] = {
        {"an ATX heading, Markdown", "# 猫と暮らす\n\n本文です。\n", "猫と暮らす.md"},
        {"the heading's own marks go", "前書き。\n\n## **第1章** `init` の話\n", "第1章 init の話.md"},
        {"a setext heading", "旅の記録\n=====\n\n本文。", "旅の記録.md"},
        {"plain text: its first sentence", "\n\n　今日は晴れ。明日は雨。\n二行目", "今日は晴れ.txt"},
        {"a list without heading is Markdown", "- 一つ目\n- 二つ目\n", "一つ目.md"},
        {"characters Windows refuses", "# Q&A: a/b\\c*d?\"e\"<f>|g\n", "Q&A_ a_b_c_d__e__f__g.md"},
        {"no dot or space at the ends", "# ..隠し. \n", "隠し.md"},
        {"device names are not file names", "# con\n", "_con.md"},
        {"a long title is cut on a character",
         "# 𠮷" + std::string(60 * 3, 'x') + "\n", "𠮷" + std::string(39, 'x') + ".md"},
        {"a reserved character joined to a letter", "# a\u200d*b\n", "_b.md"},
        {"control characters and stray bytes", std::string("# a\x01" "b\xFF" "c\n"), "a_b_c.md"},
        {"nothing to go by", "", "無題.txt"},
        {"only blank lines", "\n　\n", "無題.txt"},
        {"only code", "```\nint a;\n```\n", "無題.md"},
    };
    // EXPECT_EQ lets later rows run after a mismatch, and `what` tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(ProposedFileName(c.manuscript), c.name) << c.what;
}
