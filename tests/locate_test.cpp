/*
 * Checks how suggestions are matched to byte ranges of a manuscript, and how byte offsets become
 * line, column and code point. Table cases build suggestions from bare originals, run
 * LocateSuggestions and compare its ranges with ones found by plain string search. A randomized
 * test then keeps one set of places up to date through a chain of edits and requires it to equal a
 * search from scratch after each edit. The last tests give TextPositions single offsets, then a
 * mixed batch.
 */
#include "text/locate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

// The closing true is the flag that lets a suggestion be applied; with false it is never located,
// even if its text occurs.
static std::vector<Suggestion> Originals(const std::vector<const char*>& originals)
{
    std::vector<Suggestion> suggestions;
    for (const char* original : originals)
        suggestions.push_back({"表現", original, "", "", true});
    return suggestions;
}

// The byte offset of the n-th (1-based) occurrence of `what`.
static size_t Occurrence(const std::string& text, const std::string& what, int n)
{
    size_t at = text.find(what);
    // Searching from one byte further lets overlapping occurrences count. In テストです。テストです。 the
    // first です is at byte 9 and the second at 27. With fewer than n occurrences the result is
    // npos.
    while (at != std::string::npos && --n > 0)
        at = text.find(what, at + 1);
    return at;
}

// The rows fix an order of preference: an exact match from the previous suggestion onward, then an
// exact one anywhere, then a loose one from the previous onward, then a loose one anywhere. Loose
// means that white space may differ, but a line break in the manuscript must have a counterpart in
// the original. In the repeats row the last テスト stays at occurrence 2, so a match may begin where
// the previous one begins.
TEST(Locate, FindsEachSuggestionByItsRules)
{
    struct Want {
        const char* text; // the manuscript's own text the match covers; null: not found
        int occurrence;
    };
    // Originals and wants pair up by index, and their order matters because each match influences
    // where the next search starts.
    struct Case {
        const char* name;
        std::string manuscript;
        std::vector<const char*> originals;
        std::vector<Want> wants;
    } cases[] = {
        {"exact", "これは以外と簡単です。", {"以外と簡単"}, {{"以外と簡単", 1}}},
        {"non-BMP characters before the span", "𠮷野家で🍣を以外と食べた", {"以外と", "🍣"}, {{"以外と", 1}, {"🍣", 1}}},
        {"repeats follow the previous suggestion", "テストです。テストです。テストです。",
         {"テスト", "です", "テスト", "テスト"}, {{"テスト", 1}, {"です", 1}, {"テスト", 2}, {"テスト", 2}}},
        {"a repeat with none after the previous one is the first anywhere", "AはBです。AはCです。",
         {"C", "Aは"}, {{"C", 1}, {"Aは", 1}}},
        {"an exact match before the previous one beats a loose one after it", "ABは。X。A Bは", {"X", "ABは"},
         {{"X", 1}, {"ABは", 1}}},
        {"a loose match before the previous one when there is none after", "a b。x", {"x", "ab"},
         {{"x", 1}, {"a b", 1}}},
        {"a suggestion not found leaves the previous one's place", "一二三、一二三",
         {"二", "五", "一"}, {{"二", 1}, {nullptr, 0}, {"一", 2}}},
        {"a line break the model left out: never joined", "今日は\n晴れです。", {"今日は晴れ"}, {{nullptr, 0}}},
        {"a paragraph break and indent the model left out", "行きました。\n\n　次の段落", {"行きました。次の段落"},
         {{nullptr, 0}}},
        {"a line break the model put in", "今日は晴れです。", {"今日は\n晴れ"}, {{nullptr, 0}}},
        {"a line break where the manuscript has a blank line and an indent", "行きました。\r\n\r\n　次の段落",
         {"行きました。\n次の段落"}, {{"行きました。\r\n\r\n　次の段落", 1}}},
        {"CR LF where the model wrote LF", "一行目。\r\n二行目。", {"一行目。\n二行目"}, {{"一行目。\r\n二行目", 1}}},
        {"white space the model added, and at its ends", "今日は晴れです。", {" 今日は　晴れ\n"}, {{"今日は晴れ", 1}}},
        {"ideographic and ASCII spaces mixed", "　冒頭の　字下げ  と空白", {"冒頭の字下げと"},
         {{"冒頭の　字下げ  と", 1}}},
        {"white space between the first characters", "今　日は 晴れ。a b\tc d e f g h i", {"今日は晴れ", "abcdefghi"},
         {{"今　日は 晴れ", 1}, {"a b\tc d e f g h i", 1}}},
        {"white space the original starts with, exactly", "本文。\n　次の段落\n次の", {"\n　次の"},
         {{"\n　次の", 1}}},
        {"an exact match beats an earlier loose one", "A Bと書いてABと書く", {"AB"}, {{"AB", 1}}},
        {"loose repeats follow the previous suggestion too", "a b。x。a\tb。", {"x", "ab"}, {{"x", 1}, {"a\tb", 1}}},
        {"not found at all", "本文", {"別の文", " \n　"}, {{nullptr, 0}, {nullptr, 0}}},
        {"empty manuscript", "", {"何か"}, {{nullptr, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<Located> located = LocateSuggestions(c.manuscript, Originals(c.originals));
        // Has to stop the test on a mismatch, since the loop below indexes located by the size of
        // wants.
        ASSERT_EQ(located.size(), c.wants.size()) << c.name;
        for (size_t i = 0; i < c.wants.size(); ++i) {
            const Want& want = c.wants[i];
            EXPECT_EQ(located[i].found, want.text != nullptr) << c.name << " #" << i;
            // A null text must not reach Occurrence, which would build a string from it.
            if (!want.text || !located[i].found)
                continue;
            size_t begin = Occurrence(c.manuscript, want.text, want.occurrence);
            EXPECT_EQ(located[i].begin, begin) << c.name << " #" << i;
            // The length is that of the manuscript's text, not of the original. In the CR LF row
            // the original has 22 bytes but the match covers 23.
            EXPECT_EQ(located[i].end, begin + std::string(want.text).size()) << c.name << " #" << i;
        }
    }
}

TEST(Locate, SuggestionsThatCannotBeAppliedAreNeverFound)
{
    // Two separate reasons not to be found: the first has its flag off although its text is the
    // whole manuscript, the second has an empty original.
    std::vector<Suggestion> suggestions = {{"構成", "本文", "", "", false}, {"構成", "", "x", "", true}};
    for (const Located& l : LocateSuggestions("本文", suggestions))
        EXPECT_FALSE(l.found);
}

// After an edit the same suggestions are located again: the edited one is gone, the others move with the text.
TEST(Locate, FollowsTheTextAfterAnEdit)
{
    std::vector<Suggestion> suggestions = Originals({"以外と", "簡単", "です"});
    std::string before = "以外と簡単です";
    std::string after = "意外と、とても簡単です";
    // 意 has replaced 以, so the first original no longer occurs; 簡単 now starts at byte 21 and です at
    // 27.
    std::vector<Located> located = LocateSuggestions(after, suggestions);
    EXPECT_FALSE(located[0].found);
    EXPECT_TRUE(located[1].found);
    EXPECT_EQ(located[1].begin, after.find("簡単"));
    EXPECT_EQ(located[2].begin, after.find("です"));
}

// Following the places through edits, looking again only around each, gives what looking at the whole text does.
TEST(Locate, PlacesFollowedThroughEditsAreThoseFoundAnew)
{
    // Few letters, so that originals taken from the text match it in many places, loosely and exactly.
    const char* letters[] = {"a", "b", "あ", "漢", "𠮷"};
    const char* spaces[] = {" ", "　", "\n", "\r\n"};
    // A fixed seed repeats the same texts and edits, so the run and edit numbers in a failure
    // message lead back to it.
    std::mt19937 random(7);
    auto piece = [&] { return random() % 4 ? letters[random() % 5] : spaces[random() % 4]; };
    // The limit counts pieces, not bytes, and the result may be empty.
    auto some = [&](size_t most) {
        std::string text;
        for (size_t n = random() % (most + 1); n > 0; --n)
            text += piece();
        return text;
    };
    // Moves back over UTF-8 continuation bytes (10xxxxxx) to the start of the character, and
    // clamps offsets past the end. With 𠮷 in bytes 0 to 3, offset 2 gives 0.
    auto charStart = [](const std::string& text, size_t at) {
        while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            --at;
        return std::min(at, text.size());
    };
    for (int run = 0; run < 300; ++run) {
        std::string text = some(80);
        std::vector<Suggestion> suggestions;
        for (int i = 0; i < 8; ++i) { // from the text, some with white space taken out or put in, one not applicable
            size_t at = charStart(text, random() % (text.size() + 1));
            // Rounding down can leave this empty, for instance when the end falls inside the first
            // character; some(3) then stands in below.
            std::string original = text.substr(at, charStart(text, at + 1 + random() % 24) - at);
            if (i % 3 == 1)
                original = original.substr(0, original.size() / 2) + " " + original.substr(original.size() / 2);
            // Takes out just the LF, so a CR LF in the original becomes a lone CR.
            if (i % 3 == 2)
                original.erase(std::remove(original.begin(), original.end(), '\n'), original.end());
            suggestions.push_back({"表現", original.empty() ? some(3) : original, "", "", i != 5});
        }
        // Built once per run and then carried through all 12 edits, so each update starts from the
        // result of the one before.
        SuggestionPlaces found = FindSuggestionPlaces(text, suggestions);
        for (int edit = 0; edit < 12; ++edit) {
            size_t a = charStart(text, random() % (text.size() + 1));
            // Cannot fall below a: a is already a character start or the end of the text, so
            // rounding down stops there.
            size_t b = charStart(text, a + random() % 6);
            std::string inserted = some(4);
            text.replace(a, b - a, inserted);
            // Called after the text has changed: a and b are offsets in the old text, the last
            // argument is the end of the insertion in the new one. Replacing bytes 1 to 2 with あ
            // passes 1, 2 and 4.
            FollowSuggestionPlaces(found, text, a, b, a + inserted.size());
            SuggestionPlaces anew = FindSuggestionPlaces(text, suggestions);
            ASSERT_EQ(found.places, anew.places) << "run " << run << ", edit " << edit << ": " << text;
            std::vector<Located> followed = LocateFoundSuggestions(text, suggestions, found);
            std::vector<Located> whole = LocateSuggestions(text, suggestions);
            for (size_t i = 0; i < whole.size(); ++i) {
                // Begin and end are compared for suggestions not found as well, so both routes
                // must agree on those values too.
                EXPECT_EQ(followed[i].found, whole[i].found);
                EXPECT_EQ(followed[i].begin, whole[i].begin);
                EXPECT_EQ(followed[i].end, whole[i].end);
            }
        }
    }
}

// Lines and columns count from 1, code points from 0. Columns advance by code point, not by byte:
// after the four bytes of 𠮷 the column is 2.
TEST(TextPositions, CountLinesAndCodePoints)
{
    struct Case {
        std::string text;
        std::string before; // the position is just after this prefix of the text
        size_t line, column, codePoint;
    } cases[] = {
        {"abc", "", 1, 1, 0},
        {"abc", "ab", 1, 3, 2},
        {"abc", "abc", 1, 4, 3},
        {"𠮷野家", "𠮷", 1, 2, 1},
        {"🍣🙂😀x", "🍣🙂😀", 1, 4, 3},
        {"👍🏽x", "👍🏽", 1, 3, 2}, // a modifier is a code point of its own
        {"一\n二\n三", "一\n二\n", 3, 1, 4},
        {"一\r\n二", "一\r\n", 2, 1, 3}, // CR LF: one line break, two code points
        {"𠮷\r\n🍣\r\nです", "𠮷\r\n🍣\r\nで", 3, 2, 7},
        {"a\rb", "a\r", 1, 3, 2}, // a lone CR is no line break
        {"\n\n", "\n\n", 3, 1, 2},
    };
    for (const Case& c : cases) {
        // Guards the table itself: before must really be a prefix, or its size would be a
        // meaningless offset.
        ASSERT_EQ(c.text.compare(0, c.before.size(), c.before), 0) << c.text;
        TextPosition p = TextPositions(c.text, {c.before.size()})[0];
        EXPECT_EQ(p.line, c.line) << c.text << " after " << c.before;
        EXPECT_EQ(p.column, c.column) << c.text << " after " << c.before;
        EXPECT_EQ(p.codePoint, c.codePoint) << c.text << " after " << c.before;
    }
}

TEST(TextPositions, ManyOffsetsInAnyOrder)
{
    std::string text = "𠮷\r\nab\nc";
    // 1 is inside 𠮷 (which starts before it, so counts), 99 is past the end (clamped)
    std::vector<size_t> offsets = {9, 0, 1, 6, 99, 6};
    std::vector<TextPosition> p = TextPositions(text, offsets);
    ASSERT_EQ(p.size(), offsets.size());
    struct Want {
        size_t line, column, codePoint;
    } wants[] = {{3, 1, 6}, {1, 1, 0}, {1, 2, 1}, {2, 1, 3}, {3, 2, 7}, {2, 1, 3}};
    for (size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_EQ(p[i].line, wants[i].line) << offsets[i];
        EXPECT_EQ(p[i].column, wants[i].column) << offsets[i];
        EXPECT_EQ(p[i].codePoint, wants[i].codePoint) << offsets[i];
    }
}
