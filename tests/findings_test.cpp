// One model of findings: anchors that follow the text, states read from it, applying as one guarded replacement.
#include "text/finding_list.h"
#include "text/findings.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

static std::vector<Finding> Suggested(const std::string& text, const std::vector<Suggestion>& suggestions)
{
    return SuggestionFindings(text, suggestions, LocateSuggestions(text, suggestions));
}

// Applies what PlanApply allows, as the window and the command line do: one undo step.
static ApplyPlan Apply(Document& doc, const std::vector<Finding>& findings, const std::vector<size_t>& which)
{
    ApplyPlan plan = PlanApply(findings, which, doc.text);
    EXPECT_TRUE(ReplaceRanges(doc, plan.edits));
    return plan;
}

static std::vector<FindingState> States(const std::vector<Finding>& findings, const std::string& text)
{
    std::vector<FindingState> states;
    for (const Finding& f : findings)
        states.push_back(StateOf(f, text));
    return states;
}

TEST(Findings, ApplyReplacesEveryLocatableSpanWhateverTheOrder)
{
    struct Edit {
        const char* original;
        const char* replacement;
    };
    struct Case {
        const char* name;
        std::string manuscript;
        std::vector<Edit> edits;
        std::string result;
        std::vector<size_t> applied; // in text order
    } cases[] = {
        {"one", "以外と簡単です。\r\n", {{"以外と", "意外と"}}, "意外と簡単です。\r\n", {0}},
        {"out of order, bytes elsewhere untouched", "\xEF\xBB\xBF" "A\r\nB\tC\r\nD",
         {{"D", "d"}, {"C", "c"}, {"A", "a"}}, "\xEF\xBB\xBF" "a\r\nB\tc\r\nd", {2, 1, 0}},
        {"deletion and adjacent spans", "とてもとても良い", {{"とても", ""}, {"とても良い", "良い"}}, "良い",
         {0, 1}},
        {"overlap: the one that begins later is left", "abcdef", {{"cde", "Y"}, {"bcd", "X"}, {"f", "F"}}, "aXeF",
         {1, 2}},
        {"the same span twice: the first", "xABx", {{"AB", "1"}, {"AB", "2"}}, "x1x", {0}},
        {"not found: left", "abc", {{"zz", "Y"}, {"b", "B"}}, "aBc", {1}},
        {"a paragraph break the original lacks is never joined", "行きました。\n\n　次の段落",
         {{"行きました。次の段落", "行った。次の段落"}}, "行きました。\n\n　次の段落", {}},
        {"a space only the manuscript has goes with the replacement", "今日は　晴れです。", {{"今日は晴れ", "今日は曇り"}},
         "今日は曇りです。", {0}},
        {"no stray space left after a bracket", "（日本にあるミラー） の部分は", {{"ミラー）の部分", "ミラー）の箇所"}},
         "（日本にあるミラー）の箇所は", {0}},
        {"white space the original names goes with it", "今日は　晴れです。", {{"今日は 晴れ", "今日は晴れ"}},
         "今日は晴れです。", {0}},
        {"a line break the original names, CR LF in the manuscript", "簡単\r\nです。", {{"簡単\nです", "簡単"}},
         "簡単。", {0}},
        {"a control character in the replacement is refused", "了解です", {{"了解", "了\x1B[31m解"}}, "了解です",
         {}},
    };
    for (const Case& c : cases) {
        std::vector<Suggestion> suggestions;
        for (const Edit& e : c.edits)
            suggestions.push_back({"表現", e.original, e.replacement, "", true});
        std::vector<Finding> findings = Suggested(c.manuscript, suggestions);
        Document doc;
        ResetDocument(doc, c.manuscript);
        ApplyPlan plan = Apply(doc, findings, AllFindings(findings));
        EXPECT_EQ(doc.text, c.result) << c.name;
        EXPECT_EQ(plan.applied, c.applied) << c.name;
        EXPECT_EQ(plan.applied.size() + plan.skipped.size(), c.edits.size()) << c.name; // each one accounted for
    }
}

TEST(Findings, FixedTextChangesOnlyWhatTheReplacementChanges)
{
    struct Case {
        const char* span;
        const char* original;
        const char* replacement;
        const char* fixed;
    } cases[] = {
        {"以外と", "以外と", "意外と", "意外と"},
        // Spaces and tabs only the manuscript has: the replacement's own spacing holds.
        {"今日は　晴れ", "今日は晴れ", "今日は曇り", "今日は曇り"},
        {"ミラー） の部分", "ミラー）の部分", "（日本にあるミラー）の部分", "（日本にあるミラー）の部分"},
        {"A　B", "AB", "A、B", "A、B"},
        {"今日は\t晴れ", "今日は晴れ", "晴れ", "晴れ"},
        {"a b c", "abc", "abd", "abd"},
        {"今日は　晴れ", "今日は 晴れ", "今日は晴れ", "今日は晴れ"}, // named white space goes
        {"今日は　晴れ", "今日は 晴れ", "明日は 晴れ", "明日は　晴れ"}, // named and kept: the manuscript's own
        // A line break only the manuscript has is the writer's: it stays where it was.
        {"簡単\nです", "簡単です", "簡単でした", "簡単\nでした"},
        {"今日は\r\n晴れ", "今日は晴れ", "明日は晴れ", "明日は\r\n晴れ"},
        {"A \nB", "AB", "A、B", "A、 \nB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixedText(c.span, c.original, c.replacement), c.fixed) << c.span << " / " << c.original;
    }
}

// An out-of-order reply applied all at once, undone and redone: the text byte for byte and every state with it.
TEST(Findings, UndoAndRedoOfApplyAllBringTheListBack)
{
    const std::string manuscript = "𠮷野家で食べれる。\r\n以外と簡単で、とてもとても良い。";
    std::vector<Finding> findings = Suggested(manuscript, {{"冗長", "とてもとても", "とても", "", true},
                                                          {"誤字脱字", "以外と", "意外と", "", true},
                                                          {"文法", "食べれる", "食べられる", "", true},
                                                          {"表現", "どこにもない", "x", "", true}});
    Document doc;
    ResetDocument(doc, manuscript);
    unsigned version = doc.version;
    ApplyPlan plan = Apply(doc, findings, AllFindings(findings));
    EXPECT_EQ(plan.applied, (std::vector<size_t>{2, 1, 0}));
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_STREQ(plan.skipped[0].second, kFindingNotFoundText);
    const std::string fixed = "𠮷野家で食べられる。\r\n意外と簡単で、とても良い。";
    using S = FindingState;
    const std::vector<S> applied = {S::Applied, S::Applied, S::Applied, S::NotFound};
    const std::vector<S> open = {S::Open, S::Open, S::Open, S::NotFound};
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(FollowDocument(findings, version, doc));
        EXPECT_EQ(doc.text, fixed);
        EXPECT_EQ(States(findings, doc.text), applied);
        ASSERT_TRUE(Undo(doc)); // one step
        ASSERT_TRUE(FollowDocument(findings, version, doc));
        EXPECT_EQ(doc.text, manuscript);
        EXPECT_EQ(States(findings, doc.text), open);
        EXPECT_EQ(doc.text.substr(findings[1].begin, findings[1].end - findings[1].begin), "以外と");
        ASSERT_TRUE(Redo(doc));
    }
}

// A deletion applied, undone and applied again deletes once: the undo puts the text back at the empty anchor, which
// stays there and covers it again.
TEST(Findings, ADeletionUndoneIsOpenAgainAndDeletesOnce)
{
    const std::string manuscript = "これはとても非常に大事です。";
    std::vector<Finding> findings = Suggested(manuscript, {{"冗長", "とても", "", "", true}});
    Document doc;
    ResetDocument(doc, manuscript);
    unsigned version = doc.version;
    for (int round = 0; round < 2; ++round) {
        Apply(doc, findings, {0});
        ASSERT_TRUE(FollowDocument(findings, version, doc));
        EXPECT_EQ(doc.text, "これは非常に大事です。");
        EXPECT_EQ(StateOf(findings[0], doc.text), FindingState::Applied);
        ASSERT_TRUE(Undo(doc));
        ASSERT_TRUE(FollowDocument(findings, version, doc));
        EXPECT_EQ(doc.text, manuscript);
        EXPECT_EQ(StateOf(findings[0], doc.text), FindingState::Open) << round;
        ASSERT_TRUE(Redo(doc));
        ASSERT_TRUE(FollowDocument(findings, version, doc));
        EXPECT_EQ(StateOf(findings[0], doc.text), FindingState::Applied);
        ASSERT_TRUE(Undo(doc));
        ASSERT_TRUE(FollowDocument(findings, version, doc));
    }
    // Typed inside the text a deletion names: that text is gone, the deletion is not applied.
    SelectRange(doc, 12, 12);
    InsertText(doc, "　");
    ASSERT_TRUE(FollowDocument(findings, version, doc));
    EXPECT_EQ(StateOf(findings[0], doc.text), FindingState::Stale);
    ASSERT_TRUE(Undo(doc));
    ASSERT_TRUE(FollowDocument(findings, version, doc));
    EXPECT_EQ(StateOf(findings[0], doc.text), FindingState::Open);
    // Text typed where a deletion was applied is not its own: the deletion stays applied, at its place.
    Apply(doc, findings, {0});
    ASSERT_TRUE(FollowDocument(findings, version, doc));
    SelectRange(doc, 9, 9);
    InsertText(doc, "x");
    ASSERT_TRUE(FollowDocument(findings, version, doc));
    EXPECT_EQ(doc.text, "これはx非常に大事です。");
    EXPECT_EQ(StateOf(findings[0], doc.text), FindingState::Applied);
    EXPECT_EQ(findings[0].begin, 9u);
    // Text deleted right before it and put back by undo: it stays after that text, where its own goes back.
    ASSERT_TRUE(Undo(doc));
    SelectRange(doc, 3, 9);
    DeleteBackward(doc); // これ|は|
    ASSERT_TRUE(FollowDocument(findings, version, doc));
    ASSERT_TRUE(Undo(doc));
    ASSERT_TRUE(FollowDocument(findings, version, doc));
    EXPECT_EQ(findings[0].begin, 9u);
    ASSERT_TRUE(Undo(doc)); // the apply
    ASSERT_TRUE(FollowDocument(findings, version, doc));
    EXPECT_EQ(doc.text, manuscript);
    EXPECT_EQ(StateOf(findings[0], doc.text), FindingState::Open);
}

// Edits in one step right beside and across an applied deletion's place, undone, then the apply undone: it finds its
// place again each time (what the fuzz target found: a restore taken for another edit's undo).
TEST(Findings, ADeletionsPlaceSurvivesEditsAroundItAndTheirUndo)
{
    const std::string manuscript = "ああとても前後";
    struct Case {
        const char* what;
        std::vector<TextEdit> edits; // in the text after the deletion: ああ|前後
    } cases[] = {
        {"deleted before, replaced across", {{0, 3, ""}, {3, 9, "X"}}},
        {"deleted on both sides", {{3, 6, ""}, {6, 9, ""}}},
        {"replaced before, deleted after", {{0, 6, "Y"}, {6, 9, ""}}},
        {"deleted across", {{3, 9, ""}}},
    };
    for (const Case& c : cases) {
        std::vector<Finding> findings = Suggested(manuscript, {{"冗長", "とても", "", "", true}});
        Document doc;
        ResetDocument(doc, manuscript);
        unsigned version = doc.version;
        Apply(doc, findings, {0});
        ASSERT_TRUE(FollowDocument(findings, version, doc));
        ASSERT_TRUE(ReplaceRanges(doc, c.edits));
        ASSERT_TRUE(FollowDocument(findings, version, doc));
        ASSERT_TRUE(Undo(doc));
        ASSERT_TRUE(FollowDocument(findings, version, doc));
        EXPECT_EQ(doc.text, "ああ前後");
        EXPECT_EQ(StateOf(findings[0], doc.text), FindingState::Applied) << c.what;
        EXPECT_EQ(findings[0].begin, 6u) << c.what;
        ASSERT_TRUE(Undo(doc));
        ASSERT_TRUE(FollowDocument(findings, version, doc));
        EXPECT_EQ(StateOf(findings[0], doc.text), FindingState::Open) << c.what;
    }
}

// Ten suggestions (more than one pass of single edits takes), after typing at the start: apply all, undo, apply all
// again gives all ten, and every item reads applied each time.
TEST(Findings, ManyEditsInOneStepKeepTheListInStep)
{
    std::string manuscript;
    std::vector<Suggestion> suggestions;
    for (int k = 0; k < 10; ++k) {
        manuscript += "文" + std::to_string(k) + "以外と、";
        suggestions.push_back({"誤字脱字", "文" + std::to_string(k) + "以外と", "文" + std::to_string(k) + "意外と", "",
                               true});
    }
    std::vector<Finding> findings = Suggested(manuscript, suggestions);
    Document doc;
    ResetDocument(doc, manuscript);
    unsigned version = doc.version;
    InsertText(doc, "はじめに");
    ASSERT_TRUE(FollowDocument(findings, version, doc));
    using S = FindingState;
    for (int round = 0; round < 2; ++round) {
        ApplyPlan plan = Apply(doc, findings, AllFindings(findings));
        EXPECT_EQ(plan.applied.size(), 10u) << round;
        ASSERT_TRUE(FollowDocument(findings, version, doc));
        EXPECT_EQ(States(findings, doc.text), std::vector<S>(10, S::Applied)) << round;
        ASSERT_TRUE(Undo(doc));
        ASSERT_TRUE(FollowDocument(findings, version, doc));
        EXPECT_EQ(States(findings, doc.text), std::vector<S>(10, S::Open)) << round;
        ASSERT_TRUE(Redo(doc));
        ASSERT_TRUE(FollowDocument(findings, version, doc));
        EXPECT_EQ(States(findings, doc.text), std::vector<S>(10, S::Applied)) << round;
        ASSERT_TRUE(Undo(doc));
        ASSERT_TRUE(FollowDocument(findings, version, doc));
    }
}

// A local finding whose text changed (an edit inside it, or an anchor that went wrong) is never applied: no
// deletion of what stands there instead. An edit elsewhere only moves it.
TEST(Findings, AFixLandsOnlyOnTheTextItExpects)
{
    const std::string text = "一段落目です。\n最初はｱﾗｰﾄの対象に";
    size_t kana = text.find("ｱﾗｰﾄ");
    std::vector<Finding> findings = {
        MakeLocalFinding(text, "hankaku-kana", kana, kana + std::string("ｱﾗｰﾄ").size(), "半角カナ", true, "アラート")};
    Document doc;
    ResetDocument(doc, text);
    unsigned version = doc.version;
    InsertText(doc, "あ"); // one character typed at the start, another paragraph
    ASSERT_TRUE(FollowDocument(findings, version, doc));
    Finding wrong = findings[0]; // an anchor left behind by a list that did not follow the edit
    wrong.begin -= 3;
    wrong.end -= 3;
    EXPECT_EQ(StateOf(wrong, doc.text), FindingState::Stale);
    EXPECT_TRUE(PlanApply({wrong}, {0}, doc.text).edits.empty());

    Apply(doc, findings, {0});
    EXPECT_EQ(doc.text, "あ一段落目です。\n最初はアラートの対象に");
    Undo(doc);
    SelectRange(doc, doc.text.find("ﾗ"), doc.text.find("ﾗ"));
    InsertText(doc, "x"); // inside it
    ASSERT_TRUE(FollowDocument(findings, version, doc));
    EXPECT_EQ(StateOf(findings[0], doc.text), FindingState::Stale);
    ApplyPlan plan = Apply(doc, findings, {0});
    EXPECT_EQ(doc.text, "あ一段落目です。\n最初はｱxﾗｰﾄの対象に");
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_STREQ(plan.skipped[0].second, kFindingStaleText);
}

// A text that no deletion can make out of others, nor typing or pasting make at all: its digit (which nothing
// typed holds) at both ends. A fix differs in length.
static std::string Marker(int k, bool fixed)
{
    std::string d = std::to_string(k);
    return fixed ? d + "〘" + std::string(k, '-') + "〙" + d : d + "〔" + d + "〕" + d;
}

// Random editing against a plain model of the text (a string, and whole copies for undo), interleaved with
// applying one, applying all and ignoring. Each finding expects a marker that occurs once at most, so the plain
// model knows its place by looking: the text is always the plain model's, and every open or applied finding's
// anchor is where the plain model sees its text.
TEST(Findings, RandomEditsKeepEveryAnchorOnItsText)
{
    const char* typed[] = {"あ", "い", "a", "b", " ", "　", "\n", "漢", "\r\n"};
    std::mt19937 random(19);
    long unsure = 0, checked = 0;
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int run = 0; run < 300; ++run) {
        std::string text;
        for (int k = 0; k < 6; ++k) {
            for (size_t n = pick(6); n > 0; --n)
                text += typed[pick(9)];
            text += Marker(k, false);
        }
        std::vector<Finding> findings;
        for (int k = 0; k < 6; ++k) {
            std::string marker = Marker(k, false), fix = Marker(k, true);
            size_t at = text.find(marker);
            if (k % 2)
                findings.push_back(MakeLocalFinding(text, "rule", at, at + marker.size(), "", true, fix));
            else {
                findings.push_back(MakeSuggestionFinding("表現", marker, fix, "", true));
                PlaceFinding(findings.back(), text, at, at + marker.size());
            }
        }
        Document doc;
        ResetDocument(doc, text);
        unsigned version = doc.version;
        std::string plain = text;
        std::vector<std::string> undo, redo;
        std::set<size_t> ignored;
        IgnoreRegistry registry; // the model's: what 無視 set aside, following the same edits
        unsigned registryVersion = doc.version;
        auto edit = [&](const std::string& after) {
            undo.push_back(plain);
            redo.clear();
            plain = after;
        };
        // Open to the plain model and to the model (which may be unsure, never elsewhere: checked below).
        auto plainOpen = [&](size_t i) {
            return plain.find(findings[i].expected) != std::string::npos && !ignored.count(i) &&
                   StateIn(findings[i], doc.text, registry) == FindingState::Open;
        };
        auto notIgnored = [&](const std::vector<size_t>& which) {
            std::vector<size_t> open;
            for (size_t i : which)
                if (!IsIgnored(registry, findings[i]))
                    open.push_back(i);
            return open;
        };
        auto applyPlain = [&](const std::vector<size_t>& which) {
            std::string after = plain;
            for (size_t i : which)
                if (plainOpen(i))
                    after.replace(after.find(findings[i].expected), findings[i].expected.size(), findings[i].fixed);
            if (after != plain)
                edit(after);
        };
        for (int step = 0; step < 60; ++step) {
            size_t a = ClampToCodePoint(doc.text, pick(doc.text.size() + 1));
            size_t b = ClampToCodePoint(doc.text, a + pick(12));
            std::string what;
            switch (pick(8)) {
            case 0: // typing
                what = typed[pick(9)];
                SelectRange(doc, a, a);
                InsertText(doc, what);
                edit(std::string(plain).insert(a, what));
                break;
            case 1: // deleting a selection
                if (a == b)
                    break;
                SelectRange(doc, a, b);
                DeleteBackward(doc);
                edit(std::string(plain).erase(a, b - a));
                break;
            case 2: // pasting over a selection
                what = std::string(typed[pick(9)]) + typed[pick(9)];
                SelectRange(doc, a, b);
                InsertText(doc, what);
                edit(std::string(plain).replace(a, b - a, what));
                break;
            case 3:
                ASSERT_EQ(Undo(doc), !undo.empty());
                if (!undo.empty()) {
                    redo.push_back(plain);
                    plain = undo.back();
                    undo.pop_back();
                }
                break;
            case 4:
                ASSERT_EQ(Redo(doc), !redo.empty());
                if (!redo.empty()) {
                    undo.push_back(plain);
                    plain = redo.back();
                    redo.pop_back();
                }
                break;
            case 5: { // 適用 or 修正 of one (never of one set aside, as the screen does)
                size_t i = pick(findings.size());
                applyPlain({i});
                Apply(doc, findings, notIgnored({i}));
                break;
            }
            case 6: // すべて適用 / すべて修正
                applyPlain(AllFindings(findings));
                Apply(doc, findings, notIgnored(AllFindings(findings)));
                break;
            case 7: { // 無視
                size_t i = pick(findings.size());
                if (plainOpen(i)) {
                    ignored.insert(i);
                    Ignore(registry, findings[i]);
                }
                break;
            }
            }
            ASSERT_TRUE(FollowDocument(findings, version, doc));
            for (size_t k = doc.record.size() - (doc.version - registryVersion); k < doc.record.size(); ++k)
                FollowIgnored(registry, doc.record[k]);
            registryVersion = doc.version;
            ASSERT_EQ(doc.text, plain) << "run " << run << ", step " << step;
            for (size_t i = 0; i < findings.size(); ++i) {
                const Finding& f = findings[i];
                size_t expected = plain.find(f.expected), fixed = plain.find(f.fixed);
                if (expected == std::string::npos || !IsIgnored(registry, f))
                    ignored.erase(i); // the text there changed, or an edit went through it: set aside no longer
                // What the plain model sees there. The model may be less sure (stale) after an edit went
                // through an anchor, never wrong about the place.
                FindingState plainState = expected != std::string::npos
                                              ? (ignored.count(i) ? FindingState::Ignored : FindingState::Open)
                                          : fixed != std::string::npos ? FindingState::Applied
                                                                       : FindingState::Stale;
                FindingState state = StateIn(f, doc.text, registry);
                std::string where = "run " + std::to_string(run) + ", step " + std::to_string(step) + ", #" +
                                    std::to_string(i) + " in " + doc.text;
                EXPECT_TRUE(state == plainState || state == FindingState::Stale) << where;
                if (state != FindingState::Stale) {
                    EXPECT_EQ(f.begin, state == FindingState::Applied ? fixed : expected) << where;
                }
                unsure += state != plainState;
                checked++;
            }
            if (HasFailure())
                return;
        }
    }
    EXPECT_LT(unsure * 100, checked) << unsure << " of " << checked; // rarely
}

// What 無視 set aside: kept beside the findings (a new check's finding of the same span and rule is set aside too),
// moving with edits elsewhere and ending with an edit at its place.
TEST(IgnoreRegistry, FollowsEditsAndEndsWhereTheTextChanges)
{
    const std::string text = "ここで見れる。あそこで見れる。";
    auto finding = [&](FindingSource source, const char* rule, size_t begin, size_t end) {
        Finding f;
        f.source = source;
        f.rule = rule;
        PlaceFinding(f, text, begin, end);
        return f;
    };
    const Finding here = finding(FindingSource::Local, "ra-nuki", 9, 18);  // 見れる, the first
    const Finding there = finding(FindingSource::Local, "ra-nuki", 33, 42); // 見れる, the second
    struct Case {
        const char* what;
        TextChange change; // text[begin, oldEnd) becomes text[begin, newEnd)
        bool hereIgnored;
        size_t hereBegin;
    } cases[] = {
        {"typed before it: it moves", {0, 0, 3}, true, 12},
        {"typed after it: it stays", {30, 30, 33}, true, 9},
        {"typed at its very end: it stays", {18, 18, 21}, true, 9},
        {"typed inside it: it ends", {12, 12, 15}, false, 0},
        {"deleted with its text: it ends", {6, 21, 6}, false, 0},
    };
    for (const Case& c : cases) {
        IgnoreRegistry registry;
        Ignore(registry, here);
        Ignore(registry, here); // once
        ASSERT_EQ(registry.ignored.size(), 1u);
        unsigned before = registry.generation;
        FollowIgnored(registry, c.change);
        EXPECT_NE(registry.generation, before) << c.what;
        EXPECT_EQ(registry.ignored.size(), c.hereIgnored ? 1u : 0u) << c.what;
        if (c.hereIgnored) {
            EXPECT_EQ(registry.ignored[0].begin, c.hereBegin) << c.what;
        }
    }

    IgnoreRegistry registry;
    Ignore(registry, here);
    EXPECT_EQ(StateIn(here, text, registry), FindingState::Ignored);
    EXPECT_EQ(StateIn(there, text, registry), FindingState::Open); // the same words elsewhere stay open
    Finding suggestion = finding(FindingSource::Suggestion, "ra-nuki", 9, 18);
    EXPECT_EQ(StateIn(suggestion, text, registry), FindingState::Open); // another kind at the same span
    Finding again = finding(FindingSource::Local, "ra-nuki", 9, 18); // a new check's finding there
    EXPECT_EQ(StateIn(again, text, registry), FindingState::Ignored);
    Unignore(registry, again);
    EXPECT_EQ(StateIn(here, text, registry), FindingState::Open);

    // A draft's entries are taken over only where the text is still what was set aside.
    IgnoreRegistry restored;
    EXPECT_TRUE(RestoreIgnored(restored, text, FindingSource::Local, "ra-nuki", 33, 42, "見れる"));
    EXPECT_FALSE(RestoreIgnored(restored, text, FindingSource::Local, "ra-nuki", 30, 39, "見れる"));
    EXPECT_FALSE(RestoreIgnored(restored, text, FindingSource::Local, "ra-nuki", 40, 99, "見れる"));
    EXPECT_EQ(StateIn(there, text, restored), FindingState::Ignored);
    ClearIgnored(restored);
    EXPECT_TRUE(restored.ignored.empty());
}

// The local list's items: one per span (another rule there joins it, the one with a fix leads), spans a suggestion
// holds set apart; the list follows an edit; F8's target; the chips' counts; what is listed.
TEST(FindingList, ItemsPerSpanFollowingF8AndCounts)
{
    const std::string text = "ここは見れる場所です。来れる人は来て。";
    auto finding = [&](const char* rule, const char* word, bool fix) {
        Finding f;
        f.source = FindingSource::Local;
        f.rule = rule;
        size_t at = text.find(word);
        PlaceFinding(f, text, at, at + std::string(word).size());
        f.hasFix = fix;
        return f;
    };
    std::vector<Finding> open, shared;
    std::vector<std::vector<Finding>> also;
    const std::vector<std::pair<size_t, size_t>> spans = {{text.find("来れる"), text.find("来れる") + 9}};
    for (const Finding& f : {finding("a", "見れる", false), finding("b", "見れる", true), finding("c", "見れ", false),
                             finding("a", "来れる", true), finding("d", "場所", false)})
        AddFindingItem(f, spans, open, also, shared);
    ASSERT_EQ(open.size(), 3u); // 見れる (a and b), 見れ, 場所; 来れる goes with its suggestion
    EXPECT_EQ(open[0].rule, "b"); // the one with a fix leads its span
    ASSERT_EQ(also[0].size(), 1u);
    EXPECT_EQ(also[0][0].rule, "a");
    EXPECT_EQ(open[1].rule, "c");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].rule, "a");

    std::vector<int> counts(3, 0); // a, b, the rest
    CountItemRules(counts, open, also, 0, open.size(), 1,
                   [](const std::string& rule) { return rule == "a" ? 0 : rule == "b" ? 1 : -1; });
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2}));

    EXPECT_TRUE(IsListed(open[2], text, IgnoreRegistry(), true));
    EXPECT_FALSE(IsListed(open[2], text, IgnoreRegistry(), false)); // its rule switched off
    IgnoreRegistry registry;
    Ignore(registry, open[2]);
    EXPECT_FALSE(IsListed(open[2], text, registry, true));

    // An edit inside 見れる: the findings it touched go, the later ones move, unless kept for the caller to replace.
    std::vector<Finding> list = {finding("a", "見れる", false), finding("d", "場所", false), finding("a", "来れる", true)};
    const size_t at = text.find("見れる") + 3;
    TextChange change{at, at + 3, at};
    std::vector<Finding> followed = list;
    FollowFindingList(followed, change);
    ASSERT_EQ(followed.size(), 2u);
    EXPECT_EQ(followed[0].begin, list[1].begin - 3);
    FollowFindingList(list, change, list[0].begin);
    EXPECT_EQ(list.size(), 3u);

    // F8 forwards from a caret or a selection, backwards, and round again past either end.
    const std::vector<size_t> begins = {5, 10, 10, 20};
    struct Case {
        size_t from;
        bool selected, backwards;
        size_t target;
    } cases[] = {{0, false, false, 0}, {5, false, false, 0}, {5, true, false, 1}, {10, true, false, 3},
                 {21, false, false, 0}, {10, false, true, 0}, {5, false, true, 3}, {25, true, true, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(NextFindingTarget(begins, c.from, c.selected, c.backwards), c.target)
            << c.from << (c.selected ? " selected" : "") << (c.backwards ? " backwards" : "");
}

// The reply → list step as the list streams in: a finding for each new suggestion; one whose text is gone takes
// the place found now; one still on its text stays where it is.
TEST(FindingList, TheStreamedListGrowsAndLostFindingsArePlacedAgain)
{
    std::string text = "見れる人と来れる人。見れる所。";
    std::vector<Suggestion> suggestions = {{"文法", "見れる", "見られる", "ら抜き", true}};
    std::vector<Finding> findings;
    FollowSuggestionList(findings, text, suggestions, LocateSuggestions(text, suggestions));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].begin, 0u);

    suggestions.push_back({"文法", "来れる", "来られる", "ら抜き", true});
    text.replace(0, 9, "見える"); // the first 見れる is gone: the finding is stale
    FollowSuggestionList(findings, text, suggestions, LocateSuggestions(text, suggestions));
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].begin, text.find("見れる")); // placed again where its original is now
    EXPECT_EQ(findings[1].begin, text.find("来れる"));
    EXPECT_EQ(StateOf(findings[0], text), FindingState::Open);

    const size_t kept = findings[1].begin;
    std::vector<Located> elsewhere = {{true, 0, 9}, {true, 0, 9}}; // a finding on its text is not moved
    FollowSuggestionList(findings, text, suggestions, elsewhere);
    EXPECT_EQ(findings[1].begin, kept);
}
