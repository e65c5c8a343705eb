#include "suggestion_findings.h"

#include "local_findings.h"
#include "screen/leaves/item_card.h"
#include "screen/state/screen_state.h"

#include "text/finding_export.h"
#include "text/findings.h"
#include "text/locate.h"
#include "text/suggestion_format.h"
#include "text/suggestions.h"

#include <imgui.h>

#include <algorithm>

static SuggestionPane& Pane()
{
    return CurrentScreen().suggestions;
}

ImU32 SuggestionColour(const std::string& category)
{
    static constexpr struct {
        const char* name;
        ImU32 colour;
    } colours[] = {
        {"誤字脱字", IM_COL32(235, 90, 90, 255)},  {"文法", IM_COL32(240, 160, 60, 255)},
        {"表現", IM_COL32(90, 160, 250, 255)},     {"表記ゆれ", IM_COL32(190, 120, 240, 255)},
        {"冗長", IM_COL32(60, 200, 190, 255)},     {"構成", IM_COL32(120, 200, 90, 255)},
    };
    for (const auto& c : colours)
        if (category == c.name)
            return c.colour;
    return IM_COL32(160, 160, 170, 255);
}

namespace {

const std::string& Text()
{
    return ManuscriptView().doc.text;
}

// Brings the findings up to the manuscript: the anchors follow its edits; one whose text is gone (or that was
// never found) takes the place where its original is found now, if any.
} // namespace

void RelocateSuggestions()
{
    const TextViewState& view = ManuscriptView();
    const Document& doc = view.doc;
    const std::vector<Suggestion>& suggestions = Pane().stream.suggestions;
    bool grown = Pane().findings.size() != suggestions.size();
    if (doc.version == Pane().followed && doc.version == Pane().placesVersion && doc.version == Pane().markedVersion && !grown)
        return;
    TextChange change;
    bool lost = false;
    if (grown || Pane().placesVersion == ~0u) {
        Pane().places = FindSuggestionPlaces(doc.text, suggestions);
    } else if (TextViewChangesSince(view, Pane().placesVersion, change, lost)) {
        FollowSuggestionPlaces(Pane().places, doc.text, change.begin, change.oldEnd, change.newEnd);
    } else if (lost) {
        Pane().places = FindSuggestionPlaces(doc.text, suggestions);
    }
    Pane().placesVersion = doc.version;
    if (!FollowDocument(Pane().findings, Pane().followed, doc)) // (not while frames come as they do) place them anew
        for (Finding& f : Pane().findings)
            f.placed = false;
    Pane().followed = doc.version;
    FollowSuggestionList(Pane().findings, doc.text, suggestions,
                         LocateFoundSuggestions(doc.text, suggestions, Pane().places));
    Pane().markedVersion = doc.version;
    ++CurrentScreen().marksGeneration;
    Pane().marks.clear();
    for (size_t i = 0; i < Pane().findings.size(); ++i) {
        const Finding& f = Pane().findings[i];
        if (SuggestionState(i) != FindingState::Open)
            continue;
        TextMark mark;
        mark.begin = f.begin;
        mark.end = f.end;
        mark.underline = SuggestionColour(f.rule);
        mark.background = (mark.underline & 0x00FFFFFF) | 0x28000000;
        mark.id = static_cast<int>(i);
        Pane().marks.push_back(mark);
    }
}

// One guarded replacement for all of `which`, as one undo step; says what it did when it left any.

FindingState SuggestionState(size_t i)
{
    return StateIn(Pane().findings[i], Text(), CurrentScreen().local.ignores);
}

void ApplySuggestions(const std::vector<size_t>& which)
{
    RelocateSuggestions();
    std::vector<size_t> open; // what the writer set aside is not applied
    for (size_t i : which)
        if (SuggestionState(i) != FindingState::Ignored)
            open.push_back(i);
    ApplyPlan plan = PlanApply(Pane().findings, open, Text());
    if (!plan.edits.empty())
        TextViewReplace(ManuscriptView(), g_textBuffer, plan.edits);
    Pane().applyNote = which.size() > 1 || !plan.skipped.empty() ? AppliedNote(Pane().findings, plan) : std::string();
    Pane().applyNoteVersion = ManuscriptView().doc.version;
    Pane().markedVersion = ~0u;
}

// An applied one back to its original (an edit of its own, only where the fix still stands); an ignored one open.
void RestoreSuggestion(size_t i)
{
    Finding& f = Pane().findings[i];
    if (StateOf(f, Text()) == FindingState::Applied)
        TextViewReplace(ManuscriptView(), g_textBuffer, {{f.begin, f.end, f.expected}});
    UnignoreFinding(f);
    Pane().markedVersion = ~0u;
}

void ResetSuggestionList()
{
    Pane().stream = SuggestionStream();
    Pane().findings.clear();
    Pane().itemHeights.clear();
    Pane().followed = ManuscriptView().doc.version;
    Pane().marks.clear();
    ++CurrentScreen().marksGeneration;
    Pane().notes.clear();
    Pane().applyNote.clear();
    Pane().highlight = -1;
    Pane().haveList = true;
    Pane().placesVersion = Pane().markedVersion = ~0u;
    Pane().card = -1;
    Pane().model = CurrentScreen().prefs.model; // the check about to run asks this one
    ++Pane().resets;
}

void FeedSuggestionList(const std::string& textSoFar, bool replaced)
{
    if (replaced)
        ResetSuggestionList();
    FeedSuggestionText(Pane().stream, textSoFar);
}

void FinishSuggestionList(const ProofreadingResult& result)
{
    ResetSuggestionList();
    std::string modelText = result.text.substr(0, result.modelTextSize);
    if (modelText.empty() && !result.isAdvice) {
        Pane().notes = result.text; // an error text: no list at all
        return;
    }
    FeedSuggestionText(Pane().stream, modelText);
    SuggestionOutcome outcome = FinishSuggestionText(Pane().stream, !result.isAdvice);
    Pane().notes = result.text.substr(result.modelTextSize);
    if (!outcome.note.empty())
        Pane().notes += (Pane().notes.empty() ? "" : "\n") + outcome.note;
    if (!Pane().notes.empty() && Pane().notes[0] == '\n')
        Pane().notes.erase(0, 1);
}

size_t SuggestionCount()
{
    return Pane().stream.suggestions.size();
}

const std::vector<TextMark>& SuggestionMarks()
{
    std::vector<std::pair<size_t, size_t>> spans;
    if (CurrentScreen().prefs.mode == CheckMode::Suggestions) {
        RelocateSuggestions();
        for (const TextMark& m : Pane().marks)
            spans.emplace_back(m.begin, m.end);
    }
    ShareLocalSpans(std::move(spans)); // a local finding there is one item with the suggestion
    return CurrentScreen().prefs.mode == CheckMode::Suggestions ? Pane().marks : Pane().noMarks;
}

void GoToFinding(bool backwards)
{
    std::vector<TextMark> marks = SuggestionMarks(); // none unless the list is shown
    marks.insert(marks.end(), LocalCheckMarks().begin(), LocalCheckMarks().end());
    if (marks.empty())
        return;
    std::stable_sort(marks.begin(), marks.end(), [](const TextMark& a, const TextMark& b) { return a.begin < b.begin; });
    const Document& doc = ManuscriptView().doc;
    std::vector<size_t> begins;
    for (const TextMark& m : marks)
        begins.push_back(m.begin);
    const TextMark* to = &marks[NextFindingTarget(begins, SelectionBegin(doc), HasSelection(doc), backwards)];
    TextViewSelect(ManuscriptView(), to->begin, to->end);
    bool local = to->id >= kLintMarkBase;
    Pane().highlight = local ? -1 : to->id;
    Pane().scrollToHighlight = !local;
    HighlightLocalFinding(local ? to->id - kLintMarkBase : -1);
}

size_t SuggestionListKey()
{
    const SuggestionPane& pane = Pane();
    size_t key = pane.haveList ? pane.resets : 0;
    for (size_t part : {pane.stream.suggestions.size(), pane.stream.summary.size(), pane.notes.size(),
                        size_t(CurrentScreen().prefs.mode == CheckMode::Suggestions)})
        key = key * 1000003u ^ part;
    return key;
}

const KeptSuggestions& KeepSuggestionList()
{
    KeptSuggestions& kept = Pane().kept;
    if (!Pane().haveList) {
        kept = KeptSuggestions();
        return kept;
    }
    // The places as the text stands now. A list on screen is brought up to the text each frame anyway; one out of
    // sight has only its anchors followed here, not the matches of each original (thousands in a long text), which
    // catch up when the list is shown again.
    bool shown = CurrentScreen().prefs.mode == CheckMode::Suggestions;
    if (shown || Pane().findings.size() != Pane().stream.suggestions.size()) {
        RelocateSuggestions();
    } else if (!FollowDocument(Pane().findings, Pane().followed, ManuscriptView().doc)) {
        for (Finding& f : Pane().findings)
            f.placed = false; // placed anew when the list is shown; located anew in a restored draft
        Pane().followed = ManuscriptView().doc.version;
    }
    size_t key = SuggestionListKey();
    if (!kept.check || Pane().keptKey != key) {
        auto check = std::make_shared<KeptCheck>();
        check->summary = Pane().stream.summary;
        check->model = Pane().model;
        check->notes = Pane().notes;
        for (const Suggestion& s : Pane().stream.suggestions)
            check->items.push_back({s.category, s.original, s.replacement, s.reason, s.applicable});
        kept.check = std::move(check);
        Pane().keptKey = key;
    }
    kept.shown = shown;
    kept.places.resize(Pane().findings.size());
    for (size_t i = 0; i < Pane().findings.size(); ++i) {
        const Finding& f = Pane().findings[i];
        KeptPlace& place = kept.places[i];
        place.placed = f.placed;
        place.begin = f.begin;
        place.end = f.end;
        place.expected = f.expected; // into the memory it had
        place.fixed = f.fixed;
        static constexpr char kCodes[] = {'o', 'a', 'i', 's', 'n'}; // in FindingState's order
        place.state = kCodes[static_cast<int>(SuggestionState(i))];
    }
    return kept;
}

void RestoreSuggestionList(const KeptSuggestions& kept)
{
    if (!kept.check)
        return;
    ResetSuggestionList();
    const KeptCheck& check = *kept.check;
    Pane().model = check.model;
    Pane().stream.summary = check.summary;
    Pane().stream.summaryComplete = true;
    Pane().notes = check.notes;
    const std::string& text = Text();
    for (size_t i = 0; i < check.items.size(); ++i) {
        const KeptSuggestion& s = check.items[i];
        Pane().stream.suggestions.push_back({s.category, s.original, s.replacement, s.reason, s.applicable});
        Finding f = MakeSuggestionFinding(s.category, s.original, s.replacement, s.reason, s.applicable);
        const KeptPlace* place = i < kept.places.size() ? &kept.places[i] : nullptr;
        if (place && place->placed && place->begin <= place->end && place->end <= text.size()) {
            f.placed = true;
            f.begin = place->begin;
            f.end = place->end;
            f.expected = place->expected;
            f.fixed = place->fixed;
        }
        Pane().findings.push_back(std::move(f));
    }
    Pane().followed = ManuscriptView().doc.version; // the places are in the text as it is now
    CurrentScreen().advice.suggestionsCheck = true;
    g_feedbackBuffer = SuggestionListAdvice();
    if (kept.shown)
        CurrentScreen().prefs.mode = CheckMode::Suggestions;
}

std::string SuggestionListAdvice()
{
    std::string advice = SuggestionsMarkdown(Pane().stream.summary, Pane().stream.suggestions);
    if (!Pane().notes.empty())
        advice += Pane().notes + "\n";
    return advice;
}

std::string ExportedSuggestions(bool markdown)
{
    RelocateSuggestions();
    const IgnoreRegistry& ignores = CurrentScreen().local.ignores;
    return markdown ? FindingsMarkdown(Pane().findings, Text(), ignores)
                    : FindingsCsv(Pane().findings, Text(), ignores);
}
