/*
 * Checks how a manuscript is cut into parts no longer than a given number of characters, and which
 * lines count as headings. Each case runs SplitManuscript, passes the result to ExpectSoundParts
 * for the rules every split must keep, then compares the number of parts and how the later ones
 * begin.
 */
#include "text/manuscript_parts.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

static size_t CodePoints(const std::string& text)
{
    size_t count = 0;
    // UTF-8 continuation bytes are 10xxxxxx, so counting the others counts characters: "あ" is
    // three bytes but adds 1.
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

static std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// What holds for every split: the parts cover the text in order, none is longer than asked, and no cut falls
// inside a character or between CR and LF.
static void ExpectSoundParts(const std::string& text, size_t maxChars, const std::vector<TextPart>& parts)
{
    // Stops this helper before front() and back() would read an empty vector; the calling test
    // still goes on.
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts.front().begin, 0u);
    EXPECT_EQ(parts.back().end, text.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        // No part may be empty, so an empty text cannot pass here.
        EXPECT_LT(parts[i].begin, parts[i].end);
        if (i > 0) {
            EXPECT_EQ(parts[i].begin, parts[i - 1].end);
        }
        EXPECT_LE(CodePoints(text.substr(parts[i].begin, parts[i].end - parts[i].begin)), maxChars);
        size_t cut = parts[i].begin;
        if (cut > 0 && cut < text.size()) {
            EXPECT_NE(static_cast<unsigned char>(text[cut]) & 0xC0, 0x80u) << cut;
            EXPECT_FALSE(text[cut - 1] == '\r' && text[cut] == '\n') << cut;
        }
    }
}

TEST(ManuscriptParts, CutWhereAReaderWould)
{
    std::string paragraph = Repeat("今日は良い天気です。", 10) + "\n\n"; // 100 characters and a blank line
    std::string lines = Repeat("一行だけの文です。\r\n", 30);                 // no blank lines, CR LF
    std::string oneLine = Repeat("句点のある長い一文です。", 40);             // no line breaks at all
    std::string noStops = Repeat("あ", 1000);                                 // nothing but characters
    // Part counts follow from filling each part up to the limit: a heading section is 7 + 3 * 102
    // = 313 characters, so two fit in 700 and six sections give 3 parts.
    struct Case {
        const char* what;
        std::string text;
        size_t maxChars;
        size_t parts;
        const char* startsWith; // what every part but the first begins with; "" for any
    } cases[] = {
        {"short enough", paragraph, 500, 1, ""},
        {"never split", Repeat(paragraph, 50), 0, 1, ""},
        {"at headings", Repeat("# 見出し\n\n" + Repeat(paragraph, 3), 6), 700, 3, "# 見出し"},
        {"at chapter lines", Repeat("第三章　旅立ち\n" + Repeat(paragraph, 3), 4), 700, 2, "第三章"},
        {"at paragraph breaks", Repeat(paragraph, 10), 250, 5, "今日は"},
        {"at line breaks", lines, 100, 4, "一行"},
        {"after a sentence", oneLine, 200, 3, "句点"},
        {"inside, as a last resort", noStops, 300, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TextPart> parts = SplitManuscript(c.text, c.maxChars ? c.maxChars : 1000000);
        if (c.maxChars == 0)
            parts = SplitManuscript(c.text, 0);
        // With limit 0 the bound is the byte count, which the character count never exceeds.
        ExpectSoundParts(c.text, c.maxChars ? c.maxChars : c.text.size(), parts);
        EXPECT_EQ(parts.size(), c.parts);
        // Starts at 1 because the first part begins wherever the text does; an empty startsWith
        // compares zero bytes and matches.
        for (size_t i = 1; i < parts.size(); ++i)
            EXPECT_EQ(c.text.compare(parts[i].begin, std::string(c.startsWith).size(), c.startsWith), 0)
                << c.text.substr(parts[i].begin, 30);
    }
}

TEST(ManuscriptParts, HeadingLines)
{
    for (const char* heading : {"# 見出し", "### 節", "#", "第1章 はじめに", "第三部"})
        EXPECT_TRUE(IsHeadingLine(heading, 0)) << heading;
    // Near misses: no space after the mark, seven marks, and 第 with a numeral but no 章 or 部.
    for (const char* text : {"#hashtag", "####### 七つ", "第一に、考えるべきは", "本文です。"})
        EXPECT_FALSE(IsHeadingLine(text, 0)) << text;
}
