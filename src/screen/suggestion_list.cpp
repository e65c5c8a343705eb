#include "suggestion_list.h"

#include "advice_markdown.h"
#include "buffers.h"
#include "item_card.h"
#include "local_checks.h"
#include "manuscript_editor.h"
#include "texts.h"

#include "text/findings.h"
#include "text/locate.h"
#include "text/suggestions.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

CheckMode g_checkMode = CheckMode::Advice;
float g_listSplit = 0.6f;

namespace {

SuggestionStream g_stream;
std::vector<Finding> g_findings; // one per suggestion: where it is and what it expects there
unsigned g_followed = 0;         // the editor's document version the findings' anchors belong to
std::vector<TextMark> g_marks;
std::string g_notes;       // why the list may be incomplete, or the error that ended the check
std::string g_applyNote;   // what the last 適用 / すべて適用 did and left, until the text changes again
unsigned g_applyNoteVersion = 0;
bool g_haveList = false;   // a suggestions check ran (or runs)
SuggestionPlaces g_places;   // where each suggestion matches in the manuscript, followed through its edits
unsigned g_placesVersion = ~0u; // the editor's document version they belong to (~0u: find them anew)
unsigned g_markedVersion = ~0u; // the version g_marks belong to (~0u: make them again, a finding changed)
TextViewState g_summaryView;
AdviceDisplay g_summary;
std::string g_summarySource;
int g_highlight = -1;      // the suggestion F8 went to
bool g_scrollToHighlight = false;
int g_card = -1;           // the suggestion whose card is open over the manuscript
ImVec2 g_cardPos;

ImU32 CategoryColour(const std::string& category)
{
    static const struct {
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

const std::string& Text()
{
    return ManuscriptView().doc.text;
}

// Brings the findings up to the manuscript: the anchors follow its edits; one whose text is gone (or that was
// never found) takes the place where its original is found now, if any.
void Relocate()
{
    const TextViewState& view = ManuscriptView();
    const Document& doc = view.doc;
    const std::vector<Suggestion>& suggestions = g_stream.suggestions;
    bool grown = g_findings.size() != suggestions.size();
    if (doc.version == g_followed && doc.version == g_placesVersion && doc.version == g_markedVersion && !grown)
        return;
    TextChange change;
    bool lost = false;
    if (grown || g_placesVersion == ~0u) {
        g_places = FindSuggestionPlaces(doc.text, suggestions);
    } else if (TextViewChangesSince(view, g_placesVersion, change, lost)) {
        FollowSuggestionPlaces(g_places, doc.text, change.begin, change.oldEnd, change.newEnd);
    } else if (lost) {
        g_places = FindSuggestionPlaces(doc.text, suggestions);
    }
    g_placesVersion = doc.version;
    if (!FollowDocument(g_findings, g_followed, doc)) // (not while frames come as they do) place them anew
        for (Finding& f : g_findings)
            f.placed = false;
    g_followed = doc.version;
    for (size_t i = g_findings.size(); i < suggestions.size(); ++i) {
        const Suggestion& s = suggestions[i];
        g_findings.push_back(MakeSuggestionFinding(s.category, s.original, s.replacement, s.reason, s.applicable));
    }
    std::vector<Located> located = LocateFoundSuggestions(doc.text, suggestions, g_places);
    for (size_t i = 0; i < g_findings.size(); ++i) {
        FindingState state = StateOf(g_findings[i], doc.text);
        if ((state == FindingState::Stale || state == FindingState::NotFound) && located[i].found)
            PlaceFinding(g_findings[i], doc.text, located[i].begin, located[i].end);
        if (StateOf(g_findings[i], doc.text) == FindingState::Open && IsIgnored(g_findings[i]))
            g_findings[i].ignored = true; // set aside in an earlier check of this manuscript
    }
    g_markedVersion = doc.version;
    g_marks.clear();
    for (size_t i = 0; i < g_findings.size(); ++i) {
        const Finding& f = g_findings[i];
        if (StateOf(f, doc.text) != FindingState::Open)
            continue;
        TextMark mark;
        mark.begin = f.begin;
        mark.end = f.end;
        mark.underline = CategoryColour(f.rule);
        mark.background = (mark.underline & 0x00FFFFFF) | 0x28000000;
        mark.id = static_cast<int>(i);
        g_marks.push_back(mark);
    }
}

// One guarded replacement for all of `which`, as one undo step; says what it did when it left any.
void Apply(const std::vector<size_t>& which)
{
    Relocate();
    ApplyPlan plan = PlanApply(g_findings, which, Text());
    if (!plan.edits.empty())
        TextViewReplace(ManuscriptView(), g_textBuffer, plan.edits);
    g_applyNote = which.size() > 1 || !plan.skipped.empty() ? AppliedNote(g_findings, plan) : std::string();
    g_applyNoteVersion = ManuscriptView().doc.version;
    g_markedVersion = ~0u;
}

// An applied one back to its original (an edit of its own, only where the fix still stands); an ignored one open.
void Restore(size_t i)
{
    Finding& f = g_findings[i];
    if (StateOf(f, Text()) == FindingState::Applied)
        TextViewReplace(ManuscriptView(), g_textBuffer, {{f.begin, f.end, f.expected}});
    f.ignored = false;
    UnignoreFinding(f);
    g_markedVersion = ~0u;
}

// 「original」 → 「replacement」, the reason, and the item's buttons. True when the item itself was clicked.
bool DrawItem(size_t i, bool onCard)
{
    const Finding& f = g_findings[i];
    FindingState state = StateOf(f, Text());
    bool open = state == FindingState::Open || state == FindingState::Stale || state == FindingState::NotFound;
    ImGui::PushID(static_cast<int>(i));
    ImGui::BeginDisabled(!open);
    ImGui::BeginGroup();
    DrawItemTag(f.rule.c_str(), CategoryColour(f.rule));
    DrawFindingChange(f, f.original);
    if (!f.message.empty())
        ImGui::TextWrapped("%s", f.message.c_str());
    std::vector<Finding> locals; // local rules that flagged the same span: named in this item
    if (state == FindingState::Open)
        locals = LocalFindingsAt(f.begin, f.end);
    DrawOtherFindings(f, locals);
    if (state == FindingState::NotFound)
        ImGui::TextDisabled("%s", kNotFoundInManuscriptText);
    else if (state == FindingState::Stale)
        ImGui::TextDisabled("%s", kFindingStaleText);
    ImGui::EndGroup();
    if (!onCard && static_cast<int>(i) == g_highlight) {
        HighlightItem(g_scrollToHighlight);
        g_scrollToHighlight = false;
    }
    bool clicked = !onCard && state == FindingState::Open && ItemClicked();
    ImGui::EndDisabled();
    // Labels that differ per item (what follows ## is not shown), so each button can be found by its label.
    std::string suffix = (onCard ? "##card" : "##") + std::to_string(i);
    if (open) {
        ImGui::BeginDisabled(WhyNotApplicable(f, Text()) != nullptr);
        if (ImGui::SmallButton((kApplyButton + suffix).c_str()))
            Apply({i});
        ImGui::EndDisabled();
        if (state == FindingState::Open && (ImGui::SameLine(), ImGui::SmallButton((kIgnoreButton + suffix).c_str()))) {
            g_findings[i].ignored = true;
            g_markedVersion = ~0u;
            IgnoreFinding(f); // for this manuscript, kept with its draft
            IgnoreLocalFindingsAt(f.begin, f.end);
        }
    } else {
        ImGui::TextDisabled("%s", state == FindingState::Applied ? kAppliedText : kIgnoredText);
        ImGui::SameLine();
        if (ImGui::SmallButton((kRestoreButton + suffix).c_str()))
            Restore(i);
    }
    ImGui::PopID();
    return clicked;
}

void DrawSummary()
{
    if (g_stream.summary.empty())
        return;
    if (g_summarySource != g_stream.summary) {
        g_summarySource = g_stream.summary;
        g_summary = RenderAdviceMarkdown(g_summarySource);
        g_summaryView.wholeCopy = g_summarySource;
        TextViewSetIndents(g_summaryView, g_summary.indents);
        TextViewSetScaled(g_summaryView, g_summary.scaled);
    }
    float rows = static_cast<float>(std::max(1, g_summaryView.layout.rowCount));
    // Rows as the view last drew them (at the panes' text size), before that the usual line.
    float row = g_summaryView.lineHeight > 0.0f ? g_summaryView.lineHeight : ImGui::GetTextLineHeight();
    float height = rows * row + ImGui::GetStyle().FramePadding.y * 2.0f + 4.0f;
    TextView("##summary", g_summaryView, g_summary.text, ImVec2(-FLT_MIN, height), g_summary.marks,
             TextViewFlags_ReadOnly);
}

} // namespace

void ResetSuggestionList()
{
    g_stream = SuggestionStream();
    g_findings.clear();
    g_followed = ManuscriptView().doc.version;
    g_marks.clear();
    g_notes.clear();
    g_applyNote.clear();
    g_highlight = -1;
    g_haveList = true;
    g_placesVersion = g_markedVersion = ~0u;
    g_card = -1;
}

void FeedSuggestionList(const std::string& textSoFar, bool replaced)
{
    if (replaced)
        ResetSuggestionList();
    FeedSuggestionText(g_stream, textSoFar);
}

void FinishSuggestionList(const ProofreadingResult& result)
{
    ResetSuggestionList();
    std::string modelText = result.text.substr(0, result.modelTextSize);
    if (modelText.empty() && !result.isAdvice) {
        g_notes = result.text; // an error text: no list at all
        return;
    }
    FeedSuggestionText(g_stream, modelText);
    SuggestionOutcome outcome = FinishSuggestionText(g_stream, !result.isAdvice);
    g_notes = result.text.substr(result.modelTextSize);
    if (!outcome.note.empty())
        g_notes += (g_notes.empty() ? "" : "\n") + outcome.note;
    if (!g_notes.empty() && g_notes[0] == '\n')
        g_notes.erase(0, 1);
}

size_t SuggestionCount()
{
    return g_stream.suggestions.size();
}

const std::vector<TextMark>& SuggestionMarks()
{
    static const std::vector<TextMark> none;
    std::vector<std::pair<size_t, size_t>> spans;
    if (g_checkMode == CheckMode::Suggestions) {
        Relocate();
        for (const TextMark& m : g_marks)
            spans.emplace_back(m.begin, m.end);
    }
    ShareLocalSpans(std::move(spans)); // a local finding there is one item with the suggestion
    return g_checkMode == CheckMode::Suggestions ? g_marks : none;
}

void DrawSuggestionList(ImVec2 size)
{
    Relocate();
    size_t applicable = 0;
    for (const Finding& f : g_findings)
        applicable += WhyNotApplicable(f, Text()) == nullptr;
    ImGui::AlignTextToFramePadding();
    int total = static_cast<int>(g_stream.suggestions.size()), left = 0;
    for (const Finding& f : g_findings) {
        FindingState state = StateOf(f, Text());
        left += state != FindingState::Applied && state != FindingState::Ignored;
    }
    if (left < total) // some applied or ignored: what is left to work through
        ImGui::TextDisabled(kSuggestionsLeftFormat, left, total);
    else
        ImGui::TextDisabled(kSuggestionCountFormat, total);
    ImGui::SameLine();
    ImGui::BeginDisabled(applicable == 0);
    if (ImGui::SmallButton(kApplyAllButton))
        Apply(AllFindings(g_findings));
    ImGui::EndDisabled();
    if (ManuscriptView().doc.version != g_applyNoteVersion)
        g_applyNote.clear();
    if (!g_applyNote.empty())
        ImGui::TextWrapped("%s", g_applyNote.c_str());

    // The suggestions above, the local checks below, and between them a bar the writer drags.
    float height = size.y > 0.0f ? size.y : ImGui::GetContentRegionAvail().y + size.y;
    float bar = ImGui::GetStyle().ItemSpacing.y * 2.0f;
    float least = ImGui::GetFrameHeightWithSpacing() * 2.0f;
    float top = std::clamp(height * g_listSplit, std::min(least, height * 0.5f), std::max(height - least, height * 0.5f));
    ImGui::BeginChild("##suggestions", ImVec2(size.x, top - bar * 0.5f), ImGuiChildFlags_Borders);
    if (!g_haveList)
        ImGui::TextWrapped("%s", kSuggestionsWelcomeText);
    DrawSummary();
    for (size_t i = 0; i < g_findings.size(); ++i) {
        ImGui::Separator();
        if (DrawItem(i, false)) // to the place in the manuscript, selected
            TextViewSelect(ManuscriptView(), g_findings[i].begin, g_findings[i].end);
    }
    if (!g_notes.empty()) {
        ImGui::Separator();
        ImGui::TextWrapped("%s", g_notes.c_str());
    }
    ImGui::EndChild();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
    ImGui::InvisibleButton("##listsplit", ImVec2(ImGui::GetContentRegionAvail().x, bar));
    if (ImGui::IsItemHovered() || ImGui::IsItemActive())
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    if (ImGui::IsItemActive() && ImGui::GetIO().MouseDelta.y != 0.0f && height > 0.0f) {
        g_listSplit = std::clamp(g_listSplit + ImGui::GetIO().MouseDelta.y / height, 0.05f, 0.95f);
        ImGui::MarkIniSettingsDirty();
    }
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    float y = (a.y + b.y) * 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, y), ImVec2(b.x, y), ImGui::GetColorU32(ImGuiCol_Separator), 2.0f);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
    ImGui::BeginChild("##localchecks", ImVec2(size.x, size.y > 0.0f ? height - top - bar * 0.5f : size.y),
                      ImGuiChildFlags_Borders);
    DrawLocalCheckItems(); // found without the check button
    ImGui::EndChild();
}

void GoToFinding(bool backwards)
{
    std::vector<TextMark> marks = SuggestionMarks(); // none unless the list is shown
    marks.insert(marks.end(), LocalCheckMarks().begin(), LocalCheckMarks().end());
    if (marks.empty())
        return;
    std::stable_sort(marks.begin(), marks.end(), [](const TextMark& a, const TextMark& b) { return a.begin < b.begin; });
    const Document& doc = ManuscriptView().doc;
    size_t from = SelectionBegin(doc);
    const TextMark* to = backwards ? &marks.back() : &marks.front(); // past the last one: round again
    if (backwards) {
        for (auto it = marks.rbegin(); it != marks.rend(); ++it)
            if (it->begin < from) {
                to = &*it;
                break;
            }
    } else {
        for (const TextMark& m : marks)
            if (m.begin > from || (m.begin == from && !HasSelection(doc))) {
                to = &m;
                break;
            }
    }
    TextViewSelect(ManuscriptView(), to->begin, to->end);
    bool local = to->id >= kLintMarkBase;
    g_highlight = local ? -1 : to->id;
    g_scrollToHighlight = !local;
    HighlightLocalFinding(local ? to->id - kLintMarkBase : -1);
}

void DrawSuggestionCard(const TextViewResult& editor)
{
    if (g_checkMode != CheckMode::Suggestions)
        return;
    if (editor.hoveredMark >= 0 && static_cast<size_t>(editor.hoveredMark) < g_stream.suggestions.size() &&
        editor.hoveredMark != g_card) {
        g_card = editor.hoveredMark;
        g_cardPos = editor.hoveredMarkPos;
    }
    if (g_card < 0 || static_cast<size_t>(g_card) >= g_findings.size())
        return;
    BeginItemCard("##suggestion_card", g_cardPos);
    DrawItem(static_cast<size_t>(g_card), true);
    bool keep = EndItemCard() || editor.hoveredMark == g_card;
    if (!keep || StateOf(g_findings[g_card], Text()) != FindingState::Open)
        g_card = -1;
}
