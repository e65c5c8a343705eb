// The editing model: positions on code-point boundaries, undo steps, words, changes from outside.
#include "text/document.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <random>

// Caret and anchor are equal, so nothing is selected, and the undo history starts empty. The
// fields are set directly and the character count is left alone, so tests that compare the count
// start from ResetDocument instead.
static Document Make(const std::string& text, size_t caret)
{
    Document doc;
    doc.text = text;
    doc.caret = doc.anchor = caret;
    return doc;
}

// Steps go by caret stops rather than bytes, so a CR LF pair or a joined emoji arrives as one
// insertion, as one key press would deliver it.
static void Type(Document& doc, const std::string& utf8)
{
    // One character at a time, as keys arrive.
    for (size_t i = 0; i < utf8.size(); i = NextCaretStop(utf8, i))
        InsertText(doc, utf8.substr(i, NextCaretStop(utf8, i) - i), EditKind::Typing);
}

TEST(Document, CaretStopsKeepClustersWhole)
{
    // Stops are byte offsets. The heart takes 3 bytes and its variation selector 3, so the next
    // stop is 6; the ZWJ emoji is 4 + 3 + 4 = 11 bytes.
    struct Case {
        const char* what;
        std::string text;
        std::vector<size_t> stops; // from the start forwards
    } cases[] = {
        {"ASCII", "ab", {0, 1, 2}},
        {"kana are three bytes", "あい", {0, 3, 6}},
        {"a non-BMP character is one stop", "𠮷a", {0, 4, 5}},
        {"a variation selector goes with its base", "❤️x", {0, 6, 7}},
        {"a combining mark goes with its base", "e\u0301x", {0, 3, 4}},
        {"an emoji joined by ZWJ is one stop", "👩‍💻x", {0, 11, 12}},
        {"CRLF is one stop", "a\r\nb", {0, 1, 3, 4}},
    };
    for (const Case& c : cases) {
        // Both walks are gathered in ascending order, the backward one by inserting at the front,
        // so one list checks both directions. The loops end only because each call moves the
        // position.
        std::vector<size_t> forward{0}, backward{c.text.size()};
        for (size_t p = 0; p < c.text.size();)
            forward.push_back(p = NextCaretStop(c.text, p));
        for (size_t p = c.text.size(); p > 0;)
            backward.insert(backward.begin(), p = PrevCaretStop(c.text, p));
        EXPECT_EQ(forward, c.stops) << c.what;
        EXPECT_EQ(backward, c.stops) << c.what;
    }
}

TEST(Document, BackspaceAndDeleteRemoveWholeClusters)
{
    // Carets are byte offsets: 5 in "a𠮷b" is just after the four-byte character, and 7 in "x❤️" is
    // after the heart and its selector. An empty text, or a forward delete at the end, leaves
    // everything as it was.
    struct Case {
        std::string text;
        size_t caret;
        bool backward;
        std::string after;
    } cases[] = {
        {"a𠮷b", 5, true, "ab"},    {"a𠮷b", 1, false, "ab"},       {"x❤️", 7, true, "x"},
        {"a\r\nb", 3, true, "ab"}, {"a\r\nb", 1, false, "ab"},     {"", 0, true, ""},
        {"ab", 2, false, "ab"},    {"e\u0301", 3, true, ""},
    };
    for (const Case& c : cases) {
        Document doc = Make(c.text, c.caret);
        c.backward ? DeleteBackward(doc) : DeleteForward(doc);
        EXPECT_EQ(doc.text, c.after) << c.text;
        // Clamping leaves an offset alone only when it is already on a boundary, so equality
        // proves the caret is on one.
        EXPECT_EQ(ClampToCodePoint(doc.text, doc.caret), doc.caret);
    }
}

TEST(Document, CaretLandsOnCodePointBoundaries)
{
    // The text is 3 + 4 = 7 bytes with boundaries at 0, 3 and 7. The loop tries every offset
    // inside both characters and one past the end.
    Document doc = Make("あ𠮷", 0);
    for (size_t pos = 0; pos <= 8; ++pos) {
        SetCaret(doc, pos, false);
        EXPECT_EQ(ClampToCodePoint(doc.text, doc.caret), doc.caret) << pos;
        // A caret may move back to a boundary but never beyond the position asked for: 5 cannot
        // become 7.
        EXPECT_LE(doc.caret, pos);
    }
    SetCaret(doc, 100, false);
    EXPECT_EQ(doc.caret, doc.text.size());
}

TEST(Document, TypingIsUndoneAWordAtATime)
{
    // The undone lists run newest step first. For "ab\ncd" the first undo removes "cd", the second
    // the line break and the third "ab", so the break is a step of its own.
    struct Case {
        const char* what;
        std::vector<std::string> typed; // pieces typed one after another
        std::vector<std::string> undone; // the text after each undo
    } cases[] = {
        {"words and the spaces after them", {"hello world"}, {"hello ", ""}},
        {"a line break ends a step", {"ab\ncd"}, {"ab\n", "ab", ""}},
        {"each committed conversion is a step", {"日本語", "の", "文章"}, {"日本語の", "日本語", ""}},
    };
    for (const Case& c : cases) {
        Document doc;
        for (const std::string& piece : c.typed) {
            // A single character, or a piece with a space or line break, goes in key by key.
            // Anything else, such as 日本語, is inserted whole in one call, which is what makes it a
            // step of its own.
            if (NextCaretStop(piece, 0) == piece.size() || piece.find(' ') != std::string::npos ||
                piece.find('\n') != std::string::npos)
                Type(doc, piece);
            else
                InsertText(doc, piece, EditKind::Typing); // an input method commits its conversion whole
        }
        for (const std::string& expected : c.undone) {
            ASSERT_TRUE(Undo(doc)) << c.what;
            EXPECT_EQ(doc.text, expected) << c.what;
        }
        // One more undo must fail; otherwise the typing was split into more steps than the case
        // lists.
        EXPECT_FALSE(Undo(doc)) << c.what;
    }
}

TEST(Document, ACaretMoveEndsTheTypingStep)
{
    Document doc;
    Type(doc, "abc");
    // The move separates the two runs of typing: one undo takes back only "x" and puts the caret
    // back at 1, where that run began.
    SetCaret(doc, 1, false);
    Type(doc, "x");
    EXPECT_EQ(doc.text, "axbc");
    Undo(doc);
    EXPECT_EQ(doc.text, "abc");
    EXPECT_EQ(doc.caret, 1u);
}

TEST(Document, BackspacesJoinOneStepAndRedoRestoresThem)
{
    Document doc;
    Type(doc, "abcd");
    // Two deletions in a row form one step, so a single undo brings back both "c" and "d" and the
    // caret to 4.
    DeleteBackward(doc);
    DeleteBackward(doc);
    EXPECT_EQ(doc.text, "ab");
    Undo(doc);
    EXPECT_EQ(doc.text, "abcd");
    EXPECT_EQ(doc.caret, 4u);
    Redo(doc);
    EXPECT_EQ(doc.text, "ab");
    Type(doc, "z"); // a new edit drops what could be redone
    EXPECT_FALSE(Redo(doc));
}

TEST(Document, SeveralReplacementsAreOneStep)
{
    Document doc = Make("今日わ良い天気です。明日わ雨です。", 0);
    // Offsets count bytes of the text before the call: 今日 is 6 bytes, so the first わ is 6 to 9,
    // and twelve three-byte characters precede the second, at 36.
    ASSERT_TRUE(ReplaceRanges(doc, {{6, 9, "は"}, {36, 39, "は"}}));
    EXPECT_EQ(doc.text, "今日は良い天気です。明日は雨です。");
    ASSERT_TRUE(Undo(doc));
    EXPECT_EQ(doc.text, "今日わ良い天気です。明日わ雨です。");
    ASSERT_TRUE(Redo(doc));
    EXPECT_EQ(doc.text, "今日は良い天気です。明日は雨です。");
    // Same-size and size-changing edits mixed, given in any order.
    Document other = Make("aaa bbb ccc", 0);
    // The later range comes first and its offsets still mean the original text: "ccc" is 8 to 11
    // although "AAAA" makes the front one byte longer.
    ASSERT_TRUE(ReplaceRanges(other, {{8, 11, "C"}, {0, 3, "AAAA"}}));
    EXPECT_EQ(other.text, "AAAA bbb C");
    Undo(other);
    EXPECT_EQ(other.text, "aaa bbb ccc");
}

TEST(Document, StaleReplacementsAreRefusedWhole)
{
    // The text is four characters of 3 bytes, 12 in all. In the overlapping case each range would
    // be valid alone, but they share bytes 3 to 6, so neither may be applied.
    struct Case {
        const char* what;
        std::vector<TextEdit> edits;
    } cases[] = {
        {"past the end", {{0, 1, "x"}, {5, 99, "y"}}},
        {"inside a code point", {{1, 3, "x"}}},
        {"overlapping", {{0, 6, "x"}, {3, 9, "y"}}},
        {"reversed", {{6, 3, "x"}}},
    };
    for (const Case& c : cases) {
        Document doc = Make("あいうえ", 0);
        EXPECT_FALSE(ReplaceRanges(doc, c.edits)) << c.what;
        EXPECT_EQ(doc.text, "あいうえ") << c.what;
        // A refused call leaves no undo step either, so a later undo cannot act on an edit that
        // never happened.
        EXPECT_TRUE(doc.undo.empty()) << c.what;
    }
}

TEST(Document, AnOutsideChangeIsOneUndoStepAndTheCaretStaysWithItsText)
{
    // A caret after the changed stretch shifts with the text: 6 becomes 9 when three bytes appear
    // before it. A caret inside goes to the stretch's new end: "cd" becomes "XYZ", and 3 becomes
    // 5. い and う differ only in their last byte, so a plain byte comparison would start the change
    // in the middle of a character.
    struct Case {
        const char* what;
        std::string before;
        size_t caret;
        std::string after;
        size_t caretAfter;
    } cases[] = {
        {"text added before the caret", "あいう", 6, "ああいう", 9},
        {"text added after the caret", "あいう", 3, "あいうえ", 3},
        {"the caret's stretch replaced", "abcdef", 3, "abXYZef", 5},
        {"a shorter text", "あいうえお", 15, "あ", 3},
        {"a change inside a shared lead byte", "あい", 6, "あう", 6},
        {"CRLF kept byte-exact", "a\nb", 0, "a\r\nb\r\n", 0},
    };
    for (const Case& c : cases) {
        Document doc = Make(c.before, c.caret);
        TakeOutsideText(doc, c.after);
        EXPECT_EQ(doc.text, c.after) << c.what;
        EXPECT_EQ(doc.caret, c.caretAfter) << c.what;
        ASSERT_TRUE(Undo(doc)) << c.what;
        EXPECT_EQ(doc.text, c.before) << c.what;
    }
}

TEST(Document, WordsForDoubleClick)
{
    // Positions are byte offsets, and the word may begin before them: 4 in 𠮷野家です is the start of
    // 野, yet the word includes 𠮷. A change of script ends a word, as between 東京 and タワー. At a line
    // break the word before it is taken, and an empty text gives an empty range.
    struct Case {
        std::string text;
        size_t pos;
        std::string word;
    } cases[] = {
        {"今日は良い天気", 0, "今日"},         {"今日は良い天気", 6, "は"},
        {"東京タワーへ行く", 6, "タワー"},     {"東京タワーへ行く", 15, "へ"},
        {"see Brevita2 now", 6, "Brevita2"}, {"see Brevita2 now", 3, " "},
        {"漢字、かな", 6, "、"},               {"𠮷野家です", 4, "𠮷野家"},
        {"word\nnext", 4, "word"},            {"", 0, ""},
    };
    for (const Case& c : cases) {
        auto [begin, end] = WordAt(c.text, c.pos);
        EXPECT_EQ(c.text.substr(begin, end - begin), c.word) << c.text << " @" << c.pos;
    }
}

TEST(Document, KeepsCountOfCharactersWithoutLineBreaksThroughEdits)
{
    Document doc;
    // Counted are あ, い, う, 𠮷 and a. The CR LF and the final line break add nothing.
    ResetDocument(doc, "あい\r\nう𠮷a\n");
    EXPECT_EQ(doc.characters, 5u);
    SetCaret(doc, doc.text.size(), false);
    // The edits go through typing, deletion, replacement, outside text, undo and redo, since each
    // has to keep the count up to date. The two undos take back the outside text and the
    // replacement, and the redo puts only the replacement back.
    InsertText(doc, "xy\r\nz", EditKind::Typing);
    DeleteBackward(doc);
    ReplaceRanges(doc, {{0, 6, "\n"}});
    TakeOutsideText(doc, doc.text + "𠮷\n");
    Undo(doc);
    Undo(doc);
    Redo(doc);
    // The running count is held against a fresh count of the text, and the fixed 5 below keeps the
    // two from agreeing on a wrong number.
    EXPECT_EQ(doc.characters, CountCharacters(doc.text)) << doc.text;
    EXPECT_EQ(CountCharacters(doc.text), 5u); // う𠮷axy
}

// What the merged change says: the text before and after differ only within it.
static std::string Rebuilt(const std::string& before, const std::string& after, const TextChange& change)
{
    // The begin offset is shared by both texts, while oldEnd belongs to the text before and newEnd
    // to the text after. The middle comes from the text after and the rest from the text before,
    // so a difference outside the stretch shows up in the result.
    return before.substr(0, change.begin) + after.substr(change.begin, change.newEnd - change.begin) +
           before.substr(change.oldEnd);
}

TEST(Document, ChangesMergeIntoOneStretchOfTheTextBefore)
{
    // Values are begin, oldEnd and newEnd, and the second change is given in the text the first
    // one left. In the first case 2 to 4 became 2 to 5, one byte longer, so the second change's
    // end at 9 was 8 in the original, and the merged change is {2, 8, 9}.
    struct Case {
        const char* what;
        TextChange first, next, merged;
    } cases[] = {
        {"the second after the first", {2, 4, 5}, {8, 9, 9}, {2, 8, 9}},
        {"the second before the first", {6, 6, 9}, {1, 3, 1}, {1, 6, 7}},
        {"the second inside what the first put in", {2, 3, 10}, {4, 6, 5}, {2, 3, 9}},
        {"the second over both ends of the first", {4, 5, 7}, {3, 9, 3}, {3, 7, 3}},
    };
    for (const Case& c : cases) {
        TextChange merged = c.first;
        MergeTextChange(merged, c.next);
        EXPECT_EQ(merged.begin, c.merged.begin) << c.what;
        EXPECT_EQ(merged.oldEnd, c.merged.oldEnd) << c.what;
        EXPECT_EQ(merged.newEnd, c.merged.newEnd) << c.what;
    }

    // Runs of edits of every kind: their changes merged cover every difference between the texts before and after.
    std::mt19937 random(2024);
    for (int run = 0; run < 300; ++run) {
        Document doc;
        // The text and everything inserted are ASCII, so any random offset is a character
        // boundary.
        ResetDocument(doc, "0123456789\nabcdefghij\nklmnopqrst");
        // Typed before the starting version is taken, so an undo in the run can also take back an
        // edit older than that version.
        Type(doc, "uvw");
        const unsigned since = doc.version;
        std::string before = doc.text;
        for (int i = 0, edits = 1 + random() % 6; i < edits; ++i) {
            // The + 1 lets an offset fall at the very end of the text.
            size_t a = random() % (doc.text.size() + 1), b = random() % (doc.text.size() + 1);
            std::string insert(random() % 4, static_cast<char>('A' + random() % 26));
            switch (random() % 6) {
            case 0: SelectRange(doc, a, b); InsertText(doc, insert); break;
            case 1: SetCaret(doc, a, false); DeleteBackward(doc); break;
            case 2: SetCaret(doc, a, false); DeleteForward(doc); break;
            // The insertion at 0 is listed after the later range, so the step covers two places
            // given out of order.
            case 3: ReplaceRanges(doc, {{std::min(a, b), std::max(a, b), insert}, {0, 0, "@"}}); break;
            case 4: Undo(doc); break;
            // The new text puts the insertion in front and leaves out a to b when b is greater, so
            // it can differ in two distant places at once.
            default: TakeOutsideText(doc, insert + doc.text.substr(0, a) + doc.text.substr(b > a ? b : a)); break;
            }
        }
        TextChange merged;
        bool lost = false;
        // False with lost unset means that nothing has changed since that version, as when the
        // random edits had no effect, so there is nothing to merge.
        if (!ChangesSince(doc, since, merged, lost)) {
            ASSERT_FALSE(lost);
            continue;
        }
        // The bounds come before Rebuilt, whose substr calls throw when a start lies past the end
        // of the string.
        ASSERT_LE(merged.begin, merged.oldEnd);
        ASSERT_LE(merged.oldEnd, before.size());
        ASSERT_LE(merged.begin, merged.newEnd);
        ASSERT_LE(merged.newEnd, doc.text.size());
        EXPECT_EQ(Rebuilt(before, doc.text, merged), doc.text) << before << " -> " << doc.text;
    }
}

// Many replacements at once (a replace-all), their undo and redo: the same text, count and changes as one edit at a
// time would give.
TEST(Document, ManyReplacementsAtOnceUndoAndRedoExactly)
{
    std::mt19937 random(7);
    const char* pieces[] = {"", "x", "サーバー", "\n", "𠮷", "ab"};
    for (int round = 0; round < 50; ++round) {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += i % 7 == 0 ? "サーバ" : i % 11 == 0 ? "\r\n" : "あa";
        std::vector<TextEdit> edits;
        for (size_t at = 0; at < text.size();) {
            // The previous position is already a boundary, so rounding down cannot fall behind it
            // and the ranges never overlap.
            size_t begin = ClampToCodePoint(text, at + random() % 40);
            size_t end = ClampToCodePoint(text, std::min(text.size(), begin + random() % 6));
            if (begin >= text.size())
                break;
            edits.push_back({begin, end, pieces[random() % 6]});
            // An edit may be an insertion with begin equal to end. Moving on by at least one caret
            // stop keeps the loop advancing.
            at = std::max(end, NextCaretStop(text, begin));
        }
        ASSERT_GT(edits.size(), 8u);
        std::string expected = text;
        // Applied from last to first, so the offsets of the edits still to come are not shifted.
        for (auto it = edits.rbegin(); it != edits.rend(); ++it)
            expected.replace(it->begin, it->end - it->begin, it->replacement);
        Document doc;
        ResetDocument(doc, text);
        ASSERT_TRUE(ReplaceRanges(doc, edits));
        EXPECT_EQ(doc.text, expected);
        EXPECT_EQ(doc.characters, CountCharacters(expected));
        // The version counts single edits, not steps: one call with many edits raises it by their
        // number.
        EXPECT_EQ(doc.version, edits.size());
        TextChange merged;
        bool lost = false;
        ASSERT_TRUE(ChangesSince(doc, 0, merged, lost));
        EXPECT_EQ(Rebuilt(text, doc.text, merged), doc.text);
        // The change record, which the findings follow, holds every edit of the step and of its undo and redo.
        auto recorded = [&doc](const std::string& before, unsigned since) {
            // With one record entry per version, record[since] is the first change made after that
            // version. That holds only while nothing has been trimmed from the front.
            ASSERT_EQ(doc.record.size(), doc.version);
            TextChange merged = doc.record[since];
            for (size_t i = since + 1; i < doc.record.size(); ++i)
                MergeTextChange(merged, doc.record[i]);
            EXPECT_EQ(Rebuilt(before, doc.text, merged), doc.text);
        };
        recorded(text, 0);
        ASSERT_TRUE(Undo(doc));
        EXPECT_EQ(doc.text, text);
        EXPECT_EQ(doc.characters, CountCharacters(text));
        // The undo's entries start at the version the replacement ended on, where the text was the
        // expected one. The redo's start after both, at twice the number of edits.
        recorded(expected, static_cast<unsigned>(edits.size()));
        ASSERT_TRUE(Redo(doc));
        EXPECT_EQ(doc.text, expected);
        recorded(text, static_cast<unsigned>(2 * edits.size()));
    }
}

// The record is trimmed between steps, never within one: a reader that looked just before a replace-all of
// thousands finds it whole, while one far behind is told it was lost rather than given part of the history.
TEST(Document, TheRecordKeepsTheLastStepWholeAndTellsALateReaderSo)
{
    Document doc;
    ResetDocument(doc, std::string(6000, 'a'));
    for (int i = 0; i < 4000; ++i) // as many steps as the record holds, nearly
        ReplaceRanges(doc, {{0, 1, "b"}});
    const std::string before = doc.text;
    const unsigned justBefore = doc.version;
    std::vector<TextEdit> all;
    // 6000 edits in a single step, each turning one byte into two. All offsets refer to the text
    // before the step.
    for (size_t at = 0; at < 6000; ++at)
        all.push_back({at, at + 1, "cc"});
    ASSERT_TRUE(ReplaceRanges(doc, all));
    TextChange change;
    bool lost = false;
    ASSERT_TRUE(ChangesSince(doc, justBefore, change, lost));
    EXPECT_EQ(Rebuilt(before, doc.text, change), doc.text);
    // Asking from the current version gives false without loss: the reader is up to date, which is
    // a different answer from having missed changes.
    EXPECT_FALSE(ChangesSince(doc, doc.version, change, lost));
    EXPECT_FALSE(lost);
    ReplaceRanges(doc, {{0, 1, "d"}}); // the next step trims the record
    // Version 10 lies thousands of edits back, before what the trimmed record still holds.
    EXPECT_FALSE(ChangesSince(doc, 10, change, lost));
    EXPECT_TRUE(lost);
    EXPECT_FALSE(ChangesSince(doc, doc.version + 1, change, lost)); // a version from a text started over
    EXPECT_TRUE(lost);
}
