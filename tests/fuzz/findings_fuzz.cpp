// The findings model driven by a byte string read as a sequence of edits: typing, deleting, pasting, applying one
// or all (with deletions and long replacements), many edits in one step (1 to 40), undo and redo. After every step
// the text is a plain model's (a string and whole copies for undo), every finding the model is sure of sits where
// the plain model sees its text, and an apply, its undo and its redo bring exactly the applied items along.
#include "text/findings.h"
#include "text/utf8.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static const char* const kPieces[] = {"あ", "a", " ", "　", "\n", "\r\n", "漢", "𠮷", "ab", "かな\n", "）"};
static const size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];
static const int kFindings = 6;

// A text no edit here can make out of others: its digit at both ends, and no piece typed holds a digit.
static std::string Marker(int k)
{
    std::string d = std::to_string(k);
    return d + "〔" + d + "〕" + d;
}

// What finding k puts there: a plain fix, a deletion, a long replacement (k % 3).
static std::string Fix(int k)
{
    std::string d = std::to_string(k);
    switch (k % 3) {
    case 0: return d + "〘" + d + "〙" + d;
    case 1: return "";
    default: return d + "〘" + std::string(300, '-') + "〙" + d;
    }
}

static void Fail(const char* what, int k, const std::string& text)
{
    std::fprintf(stderr, "findings fuzz: %s (finding %d) in:\n%s\n", what, k, text.c_str());
    std::abort();
}

struct PlainStep {
    std::string before;
    std::vector<size_t> applied; // the findings an apply step applied
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    std::string text;
    for (int k = 0; k < kFindings; ++k) {
        for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
            text += kPieces[in.ConsumeIntegralInRange<size_t>(0, kPieceCount - 1)];
        text += Marker(k);
    }
    std::vector<Finding> findings;
    for (int k = 0; k < kFindings; ++k) {
        size_t at = text.find(Marker(k));
        if (k % 2)
            findings.push_back(MakeLocalFinding(text, "rule", at, at + Marker(k).size(), "", true, Fix(k)));
        else {
            findings.push_back(MakeSuggestionFinding("表現", Marker(k), Fix(k), "", true));
            PlaceFinding(findings.back(), text, at, at + Marker(k).size());
        }
    }
    Document doc;
    ResetDocument(doc, text);
    unsigned version = doc.version;
    std::string plain = text;
    std::vector<PlainStep> undo, redo;
    auto edit = [&](const std::string& after, std::vector<size_t> applied = {}) {
        undo.push_back({plain, std::move(applied)});
        redo.clear();
        plain = after;
    };
    auto position = [&] { return ClampToCodePoint(doc.text, in.ConsumeIntegralInRange<size_t>(0, doc.text.size())); };
    auto piece = [&] { return std::string(kPieces[in.ConsumeIntegralInRange<size_t>(0, kPieceCount - 1)]); };
    auto apply = [&](const std::vector<size_t>& which) {
        ApplyPlan plan = PlanApply(findings, which, doc.text);
        std::string after = doc.text;
        for (auto it = plan.edits.rbegin(); it != plan.edits.rend(); ++it)
            after.replace(it->begin, it->end - it->begin, it->replacement);
        if (!ReplaceRanges(doc, plan.edits))
            Fail("an apply plan was refused", -1, doc.text);
        if (!plan.edits.empty())
            edit(after, plan.applied);
        return plan.applied;
    };

    for (int step = 0; step < 300 && in.remaining_bytes() > 0; ++step) {
        std::vector<size_t> mustBe; // findings whose state this step decides: those the model was sure of before
        FindingState mustState = FindingState::Open;
        std::vector<bool> sure(findings.size());
        for (size_t i = 0; i < findings.size(); ++i)
            sure[i] = !findings[i].damaged && StateOf(findings[i], doc.text) != FindingState::Stale;
        int op = in.ConsumeIntegralInRange(0, 7);
        if (std::getenv("FINDINGS_FUZZ_TRACE")) // to read a finding's steps: typing, deleting, pasting, undo, ...
            std::fprintf(stderr, "step %d: op %d\n", step, op);
        switch (op) {
        case 0: { // typing
            size_t a = position();
            std::string what = piece();
            SelectRange(doc, a, a);
            InsertText(doc, what);
            edit(std::string(plain).insert(a, what));
            break;
        }
        case 1: { // deleting a selection
            size_t a = position(), b = ClampToCodePoint(doc.text, a + in.ConsumeIntegralInRange(1, 30));
            if (a == b)
                break;
            SelectRange(doc, a, b);
            DeleteBackward(doc);
            edit(std::string(plain).erase(a, b - a));
            break;
        }
        case 2: { // pasting over a selection
            size_t a = position(), b = ClampToCodePoint(doc.text, a + in.ConsumeIntegralInRange(0, 30));
            std::string what = piece() + piece();
            SelectRange(doc, a, b);
            InsertText(doc, what);
            edit(std::string(plain).replace(a, b - a, what));
            break;
        }
        case 3:
            if (Undo(doc) != !undo.empty())
                Fail("undo disagrees", -1, doc.text);
            if (!undo.empty()) {
                mustBe = undo.back().applied;
                mustState = FindingState::Open;
                redo.push_back({plain, undo.back().applied});
                plain = undo.back().before;
                undo.pop_back();
            }
            break;
        case 4:
            if (Redo(doc) != !redo.empty())
                Fail("redo disagrees", -1, doc.text);
            if (!redo.empty()) {
                mustBe = redo.back().applied;
                mustState = FindingState::Applied;
                undo.push_back({plain, redo.back().applied});
                plain = redo.back().before;
                redo.pop_back();
            }
            break;
        case 5: // 適用 of one
            mustBe = apply({in.ConsumeIntegralInRange<size_t>(0, findings.size() - 1)});
            mustState = FindingState::Applied;
            break;
        case 6: // すべて適用
            mustBe = apply(AllFindings(findings));
            mustState = FindingState::Applied;
            break;
        case 7: { // many edits in one step (a replace-all): strictly in order, never two at one place
            std::vector<TextEdit> edits;
            size_t at = 0;
            for (int n = in.ConsumeIntegralInRange(1, 40); n > 0 && at <= doc.text.size(); --n) {
                size_t begin = ClampToCodePoint(doc.text, at + in.ConsumeIntegralInRange(0, 12));
                if (begin < at || (!edits.empty() && begin == edits.back().begin))
                    break;
                size_t end = ClampToCodePoint(doc.text, begin + in.ConsumeIntegralInRange(0, 6));
                std::string what = in.ConsumeBool() ? std::string() : piece();
                edits.push_back({begin, end, what});
                at = std::max(end, begin + 1);
            }
            std::string after = plain;
            for (auto it = edits.rbegin(); it != edits.rend(); ++it)
                after.replace(it->begin, it->end - it->begin, it->replacement);
            if (std::getenv("FINDINGS_FUZZ_TRACE"))
                for (const TextEdit& e : edits)
                    std::fprintf(stderr, "  edit [%zu, %zu) -> \"%s\"\n", e.begin, e.end, e.replacement.c_str());
            if (!ReplaceRanges(doc, edits))
                Fail("ordered edits were refused", -1, doc.text);
            if (!edits.empty())
                edit(after);
            break;
        }
        }
        if (!FollowDocument(findings, version, doc))
            Fail("the change record lost its place", -1, doc.text);
        if (doc.text != plain)
            Fail("the text is not the plain model's", -1, doc.text);
        if (std::getenv("FINDINGS_FUZZ_TRACE")) {
            std::fprintf(stderr, "  %s\n ", doc.text.c_str());
            for (const Finding& f : findings)
                std::fprintf(stderr, " [%zu, %zu)%s", f.begin, f.end, f.damaged ? "*" : "");
            std::fprintf(stderr, "\n");
        }
        for (size_t i = 0; i < findings.size(); ++i) {
            const Finding& f = findings[i];
            size_t expected = plain.find(f.expected), fixed = f.fixed.empty() ? std::string::npos : plain.find(f.fixed);
            FindingState plainState = expected != std::string::npos ? FindingState::Open
                                      : fixed != std::string::npos || f.fixed.empty() ? FindingState::Applied
                                                                                      : FindingState::Stale;
            FindingState state = StateOf(f, doc.text);
            // The model may be less sure (stale) after an edit went through an anchor, never wrong.
            if (state != plainState && state != FindingState::Stale) {
                std::fprintf(stderr, "state %d, the plain model's %d, anchor %zu-%zu\n", int(state), int(plainState),
                             f.begin, f.end);
                Fail("a state the text does not show", int(i), doc.text);
            }
            if (state == FindingState::Open && f.begin != expected)
                Fail("an open finding away from its text", int(i), doc.text);
            if (state == FindingState::Applied && !f.fixed.empty() && f.begin != fixed)
                Fail("an applied finding away from its fix", int(i), doc.text);
        }
        for (size_t i : mustBe)
            if (sure[i] && StateOf(findings[i], doc.text) != mustState)
                Fail(mustState == FindingState::Open ? "undone, yet not open" : "applied, yet not applied", int(i),
                     doc.text);
    }
    return 0;
}
