// Which Japanese family the interface draws in: sans over serif, the families made for screens first.
#include "shell/font_choice.h"

#include <gtest/gtest.h>

// Two tables pin the font choice: this one checks how a face's names and two numbers become a
// style, the next how styles and list positions decide the pick.
TEST(FontChoice, NamesThenPanoseTellSansFromSerif)
{
    // The numbers count only when the names give no hint: 2, 2 makes "Some Face" Serif, yet "Noto
    // Sans CJK JP" stays Sans with the same pair. "Microsoft Sans Serif" holds both words and must
    // come out Sans.
    struct Case {
        const char* names;
        int kind, serif;
        FontStyleGuess style;
    } cases[] = {
        {"Meiryo|メイリオ", 0, 0, FontStyleGuess::Sans},
        {"MS Mincho|ＭＳ 明朝", 2, 11, FontStyleGuess::Serif}, // the name wins over numbers that disagree
        {"Yu Mincho", 0, 0, FontStyleGuess::Serif},
        {"Noto Serif CJK JP", 0, 0, FontStyleGuess::Serif},
        {"Noto Sans CJK JP", 2, 2, FontStyleGuess::Sans},
        {"Microsoft Sans Serif", 0, 0, FontStyleGuess::Sans},
        {"IPAexゴシック", 0, 0, FontStyleGuess::Sans},
        {"Some Face", 2, 11, FontStyleGuess::Sans},
        {"Some Face", 2, 2, FontStyleGuess::Serif},
        {"Some Face", 3, 2, FontStyleGuess::Unknown}, // not a text face's numbers
        {"Some Face", 0, 0, FontStyleGuess::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuessFontStyle(c.names, c.kind, c.serif), c.style) << c.names;
}

// Style outranks list position: a Serif at position 6 loses to an Unknown at -1, which means not
// in the list. Between two Sans faces the lower position wins, so 0 beats 8.
TEST(FontChoice, SansOverSerifWhateverTheOrder)
{
    using S = FontStyleGuess;
    // `picked` is an index into `candidates`, or -1 when there are none.
    struct Case {
        const char* what;
        std::vector<FontCandidate> candidates;
        int picked;
    } cases[] = {
        {"nothing", {}, -1},
        {"a serif face listed first", {{"Noto Serif CJK JP", S::Serif, -1}, {"Noto Sans CJK JP", S::Sans, 8}}, 1},
        {"a sans not in the list over a serif", {{"Yu Mincho", S::Serif, -1}, {"Other Gothic", S::Sans, -1}}, 1},
        {"the preferred list's order", {{"Noto Sans CJK JP", S::Sans, 8}, {"Meiryo", S::Sans, 0}}, 1},
        {"a preferred name that turned out serif (a substitute) is last",
         {{"MS Gothic|MS Mincho", S::Serif, 6}, {"Unknown face", S::Unknown, -1}}, 1},
        {"sans before unknown", {{"Unknown face", S::Unknown, -1}, {"Any Sans", S::Sans, -1}}, 1},
        {"a serif face when nothing else draws Japanese", {{"Yu Mincho", S::Serif, -1}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickJapaneseFont(c.candidates), c.picked) << c.what;
}
