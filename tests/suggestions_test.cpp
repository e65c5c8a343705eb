/*
 * Feeds model replies to a SuggestionStream and checks what has been read so far and how the reply
 * is judged at the end. FeedSuggestionText takes the whole text received up to now, not just the
 * new piece, and updates the summary and the finished suggestions in the stream.
 * FinishSuggestionText is called last, with a flag telling whether the caller saw the reply cut
 * off, and returns a state and a note. Most tests share kReply and the expected values kept beside
 * it.
 */
#include "text/suggestions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// A reply as the model writes it: raw characters, escapes of every kind, surrogate pairs, an extra field, an unknown
// category, and a line break between items.
static const std::string kSummaryPart =
    R"J({"summary":"全体に読みやすい文章です。\n\n- 「以外と」は\u300C意外と\u300Dの誤り\n- 𠮷は\uD842\uDFB7とも \"引用\" \\ \/",)J";
// The "confidence" member holds nested braces and a "}" inside a string; none of them may end the
// item early.
static const std::vector<std::string> kItems = {
    R"J({"category":"誤字脱字","original":"以外と簡単","replacement":"意外と簡単","reason":"「意外」が正しい表記です。"})J",
    R"J({"category":"表記ゆれ","original":"𠮷野家\uD83C\uDF63","replacement":"吉野家🍣","reason":"\u3042\u3044 \"x\"","confidence":{"v":[1,"}"]}})J",
    R"J({"category":"敬語","original":"です。\r\nます。","replacement":"","reason":"tab\there"})J",
};
static const std::string kReply =
    kSummaryPart + "\"suggestions\":[" + kItems[0] + "," + kItems[1] + ",\n  " + kItems[2] + "]}\n";

// What the escapes above must decode to. For the pair D842 DFB7: 0x10000 + (0x42 << 10) + 0x3B7 =
// 0x20BB7, which is 𠮷; an escaped slash becomes a plain one.
static const char kSummary[] = "全体に読みやすい文章です。\n\n- 「以外と」は「意外と」の誤り\n- 𠮷は𠮷とも \"引用\" \\ /";
// 敬語 is the unknown category, so the third item becomes その他. Its empty replacement is still
// applicable, since it amounts to deleting the original.
static const std::vector<Suggestion> kExpected = {
    {"誤字脱字", "以外と簡単", "意外と簡単", "「意外」が正しい表記です。", true},
    {"表記ゆれ", "𠮷野家🍣", "吉野家🍣", "あい \"x\"", true},
    {"その他", "です。\r\nます。", "", "tab\there", true},
};

// Lives in the same namespace as Suggestion, so argument-dependent lookup finds it from inside
// std::vector's comparison and gtest's macros.
static bool operator==(const Suggestion& a, const Suggestion& b)
{
    return a.category == b.category && a.original == b.original && a.replacement == b.replacement &&
           a.reason == b.reason && a.applicable == b.applicable;
}

// gtest finds this by the same lookup and uses it for failure messages, which would otherwise show
// the struct as raw bytes.
static void PrintTo(const Suggestion& s, std::ostream* os)
{
    *os << "{" << s.category << ", " << s.original << ", " << s.replacement << ", " << s.reason << ", "
        << s.applicable << "}";
}

// Relies on dump throwing type_error on malformed UTF-8, which is its default behaviour.
static bool IsValidUtf8(const std::string& text)
{
    try {
        nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

TEST(SuggestionStream, ReadsAWholeReply)
{
    SuggestionStream stream;
    FeedSuggestionText(stream, kReply);
    EXPECT_EQ(stream.summary, kSummary);
    EXPECT_TRUE(stream.summaryComplete);
    EXPECT_EQ(stream.suggestions, kExpected);
    SuggestionOutcome outcome = FinishSuggestionText(stream, false);
    EXPECT_EQ(outcome.state, SuggestionReplyState::Complete);
    EXPECT_EQ(outcome.note, "");
}

// Fed one byte at a time, which splits every character, escape and surrogate pair: the summary grows by whole
// characters only, and each suggestion appears exactly when its closing brace arrives.
TEST(SuggestionStream, ShowsEachPartAsSoonAsItIsComplete)
{
    // kSummaryPart ends with a quote and a comma, so size - 2 is the index of the closing quote. A
    // prefix of k bytes contains that quote only when k is greater than this index.
    size_t summaryQuote = kSummaryPart.size() - 2;
    // Offsets one past each item's closing brace: a prefix of k bytes holds the whole item once k
    // reaches the offset.
    std::vector<size_t> itemEnds;
    for (const std::string& item : kItems)
        itemEnds.push_back(kReply.find(item) + item.size());

    SuggestionStream stream;
    for (size_t k = 0; k <= kReply.size(); ++k) {
        std::string soFar = kReply.substr(0, k);
        FeedSuggestionText(stream, soFar);
        // The prefix check below compares bytes, so half a character would pass it: with one of
        // the three bytes of 全 the summary would still match. This check is the one that catches
        // that.
        ASSERT_TRUE(IsValidUtf8(stream.summary)) << k;
        ASSERT_EQ(std::string(kSummary).compare(0, stream.summary.size(), stream.summary), 0) << k;
        ASSERT_EQ(stream.summaryComplete, k > summaryQuote) << k;
        if (k == summaryQuote) {
            ASSERT_EQ(stream.summary, kSummary) << "everything before the closing quote is shown";
        }
        size_t complete = 0;
        while (complete < itemEnds.size() && itemEnds[complete] <= k)
            ++complete;
        ASSERT_EQ(stream.suggestions.size(), complete) << k;
        for (size_t j = 0; j < complete; ++j)
            ASSERT_EQ(stream.suggestions[j], kExpected[j]) << k;
    }
    EXPECT_EQ(FinishSuggestionText(stream, false).state, SuggestionReplyState::Complete);
}

// Two pieces, split at every byte: the result never depends on where the pieces meet.
TEST(SuggestionStream, AnySplitGivesTheSameResult)
{
    for (size_t k = 0; k <= kReply.size(); ++k) {
        SuggestionStream stream;
        FeedSuggestionText(stream, kReply.substr(0, k));
        FeedSuggestionText(stream, kReply);
        ASSERT_EQ(stream.summary, kSummary) << k;
        ASSERT_EQ(stream.suggestions, kExpected) << k;
        ASSERT_EQ(FinishSuggestionText(stream, false).state, SuggestionReplyState::Complete) << k;
    }
}

TEST(SuggestionStream, ATextThatStartsOverStartsANewReply)
{
    SuggestionStream stream;
    FeedSuggestionText(stream, kReply);
    // Shares its opening bytes with kReply but is shorter and has other content, so it cannot be a
    // continuation. Nothing of the first reply may remain.
    FeedSuggestionText(stream, R"({"summary":"二度目)");
    EXPECT_EQ(stream.summary, "二度目");
    EXPECT_FALSE(stream.summaryComplete);
    EXPECT_TRUE(stream.suggestions.empty());
}

TEST(SuggestionStream, CutAndMisshapenRepliesKeepEveryCompleteItem)
{
    const std::string a = R"({"category":"文法","original":"A","replacement":"B","reason":"R"})";
    const Suggestion sa = {"文法", "A", "B", "R", true};
    struct Case {
        std::string text;
        // What the caller reports, which does not settle the state alone: a reply whose object is
        // closed is Complete even with true, and one that stops after an item is Cut even with
        // false.
        bool cut;
        // NotFollowingForm covers a missing or mistyped member, a stray item, or text after the
        // object. A code fence, extra members and either order of the two parts are accepted.
        SuggestionReplyState state;
        std::string summary;
        // An item is applicable when its original is a non-empty string and its replacement is a
        // string. A null category does not prevent that; the item falls back to その他.
        std::vector<Suggestion> suggestions;
    } cases[] = {
        // cut by the service or the connection
        {"", true, SuggestionReplyState::Cut, "", {}},
        {R"({"summary":"途中まで\u30)", true, SuggestionReplyState::Cut, "途中まで", {}},
        {R"({"summary":"要約","suggestions":[)" + a + R"(,{"category":"表現","original":"途)", true,
         SuggestionReplyState::Cut, "要約", {sa}},
        {R"({"summary":"要約","suggestions":[)" + a, false, SuggestionReplyState::Cut, "要約", {sa}},
        // complete although the caller heard of a cut: nothing is missing
        {R"({"summary":"要約","suggestions":[)" + a + "]}", true, SuggestionReplyState::Complete, "要約", {sa}},
        // wrapped in a code fence, extra members anywhere, suggestions before the summary
        {"```json\n{\"summary\":\"要約\",\"suggestions\":[" + a + "]}\n```", false, SuggestionReplyState::Complete,
         "要約", {sa}},
        {R"({"model":{"x":[1,2]},"suggestions":[)" + a + R"(],"summary":"後","n":-1.5e3})", false,
         SuggestionReplyState::Complete, "後", {sa}},
        {R"({"summary":"要約","suggestions":[]})", false, SuggestionReplyState::Complete, "要約", {}},
        {"{\n  \"summary\" : \"要約\",\r\n  \"suggestions\" : [\n    " + a + "\n  ]\n}\n", false,
         SuggestionReplyState::Complete, "要約", {sa}},
        // not the expected form
        {"申し訳ありませんが、お手伝いできません。", false, SuggestionReplyState::NotFollowingForm, "", {}},
        {R"({"summary":"要約"})", false, SuggestionReplyState::NotFollowingForm, "要約", {}},
        {R"({"suggestions":[)" + a + "]}", false, SuggestionReplyState::NotFollowingForm, "", {sa}},
        {R"({"summary":3,"suggestions":[)" + a + "]}", false, SuggestionReplyState::NotFollowingForm, "", {sa}},
        {R"({"summary":"要約","suggestions":{"a":)" + a + "}}", false, SuggestionReplyState::NotFollowingForm,
         "要約", {}},
        {R"({"summary":"要約","suggestions":["以外",)" + a + ",null]}", false,
         SuggestionReplyState::NotFollowingForm, "要約", {sa}},
        {R"({"summary":"要約","suggestions":[)" + a + "]} 以上です。", false, SuggestionReplyState::NotFollowingForm,
         "要約", {sa}},
        {R"({"summary":"要約","suggestions":[)" + a + R"(}],"x":1})", false, SuggestionReplyState::NotFollowingForm,
         "要約", {sa}},
        // a raw line break inside a string is not JSON: that item is lost, the others are kept
        {R"({"summary":"要約","suggestions":[{"category":"文法","original":"A
B","replacement":"","reason":""},)" + a + "]}",
         false, SuggestionReplyState::NotFollowingForm, "要約", {sa}},
        // items that cannot be applied are still shown
        {R"({"summary":"","suggestions":[{"category":"構成","replacement":"B","reason":"R"}]})", false,
         SuggestionReplyState::NotFollowingForm, "", {{"構成", "", "B", "R", false}}},
        {R"({"summary":"","suggestions":[{"category":"構成","original":7,"replacement":"B","reason":"R"}]})", false,
         SuggestionReplyState::NotFollowingForm, "", {{"構成", "", "B", "R", false}}},
        {R"({"summary":"","suggestions":[{"category":"冗長","original":"A","reason":"R"}]})", false,
         SuggestionReplyState::NotFollowingForm, "", {{"冗長", "A", "", "R", false}}},
        {R"({"summary":"","suggestions":[{"category":"構成","original":"","replacement":"B","reason":"R"}]})", false,
         SuggestionReplyState::Complete, "", {{"構成", "", "B", "R", false}}},
        {R"({"summary":"","suggestions":[{"original":"A","replacement":"B","reason":"R","category":null}]})", false,
         SuggestionReplyState::NotFollowingForm, "", {{"その他", "A", "B", "R", true}}},
    };
    for (const Case& c : cases) {
        SuggestionStream stream;
        FeedSuggestionText(stream, c.text);
        SuggestionOutcome outcome = FinishSuggestionText(stream, c.cut);
        EXPECT_EQ(outcome.state, c.state) << c.text;
        // The note follows the state alone, so a complete reply has an empty note even when c.cut
        // is true.
        EXPECT_EQ(outcome.note, c.state == SuggestionReplyState::Cut                ? kSuggestionsCutNote
                                : c.state == SuggestionReplyState::NotFollowingForm ? kSuggestionsFormNote
                                                                                    : "")
            << c.text;
        EXPECT_EQ(stream.summary, c.summary) << c.text;
        EXPECT_EQ(stream.suggestions, c.suggestions) << c.text;
    }
}
