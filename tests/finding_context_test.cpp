// The sentence an item shows around its span, and the line numbers the lists head their items with.
#include "text/finding_context.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

TEST(SentenceAround, ReachesTheSentenceAndNoFurther)
{
    struct Case {
        const char* name;
        std::string text, span; // the span: the first occurrence of it in the text
        std::string shown;      // text[from, to)
        bool cutBefore, cutAfter;
    };
    const std::string longRun(60, 'a'); // sixty characters with no sentence end
    const Case cases[] = {
        {"a doubled particle in its sentence", "前の文です。東京に大阪に行った。次の文。", "に大阪に", "東京に大阪に行った。", false, false},
        {"text start and end", "東京に行った", "東京", "東京に行った", false, false},
        {"a line break ends it either side", "一行目の文\n二行目に誤字\n三行目", "誤字", "二行目に誤字", false, false},
        {"CR LF too", "一行目\r\n二行目に誤字\r\n三行目", "誤字", "二行目に誤字", false, false},
        {"closing brackets after the end go with it", "彼は「行くよ。」と言った。「はい。」", "行く", "彼は「行くよ。」", false, false},
        {"！ and ？ end it", "本当？誤字がある！次へ", "誤字", "誤字がある！", false, false},
        {"a span that ends its sentence ends it", "文末が.です。次の文。", "です。", "文末が.です。", false, false},
        {"a span of the period alone", "一文目．二文目。", "．", "一文目．", false, false},
        {"a span at the start of its line", "前の文。\n誤字です。", "誤字", "誤字です。", false, false},
        {"cut at the reach either side", longRun + "X" + longRun + "。", "X", longRun.substr(0, 40) + "X" + longRun.substr(0, 40), true, true},
        {"multi-byte characters counted as one", std::string(50, 'a') + "𠮷野家で𠮷" + std::string(3, 'b'), "野家", std::string(39, 'a') + "𠮷野家で𠮷bbb", true, false},
        {"a paragraph's indent and the space after a sentence left out", "前の文。 \n　字下げの誤字です。 次に誤字", "字下げ",
         "字下げの誤字です。", false, false},
        {"a span in the indent keeps its own", "\u3000\u3000字下げ", "\u3000字", "\u3000字下げ", false, false},
        {"an empty span", "東京に行った。次。", "", "東京に行った。", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t begin = c.text.find(c.span);
        ASSERT_NE(begin, std::string::npos);
        if (c.span.empty())
            begin = c.text.find("に");
        SpanContext context = SentenceAround(c.text, begin, begin + c.span.size());
        EXPECT_EQ(c.text.substr(context.from, context.to - context.from), c.shown);
        EXPECT_EQ(context.cutBefore, c.cutBefore);
        EXPECT_EQ(context.cutAfter, c.cutAfter);
    }
}

// Positions inside a character, past the end or in broken UTF-8 give a stretch on boundaries around the span.
TEST(SentenceAround, StaysOnCharacterBoundaries)
{
    const std::string text = "あい\xE3\x81う\xFF漢字。えお";
    for (size_t b = 0; b <= text.size() + 2; ++b)
        for (size_t e = b; e <= text.size() + 2; ++e) {
            SpanContext context = SentenceAround(text, b, e, 3);
            ASSERT_LE(context.from, context.to);
            ASSERT_LE(context.to, text.size());
            EXPECT_LE(context.from, std::min(b, text.size()));
            EXPECT_GE(context.to, ClampToCodePoint(text, e)); // the span's end clamped back to a boundary
            EXPECT_EQ(ClampToCodePoint(text, context.from), context.from);
            EXPECT_EQ(ClampToCodePoint(text, context.to), context.to);
        }
}

// Lines counted on from the last position asked for, or from the start again for one before it.
TEST(LineAt, CountsLineBreaksBeforeThePosition)
{
    const std::string text = "一\r\n二\n\n四行目\n";
    const size_t four = text.find("四");
    const std::pair<size_t, int> asked[] = {{0, 1}, {3, 1}, {text.find("二"), 2}, {four, 4}, {four + 3, 4},
                                            {text.size(), 5}, {text.size() + 9, 5}, {text.find("二"), 2}, {0, 1}};
    LineCounter counter;
    for (auto [pos, line] : asked)
        EXPECT_EQ(LineAt(counter, text, pos), line) << pos;
}
