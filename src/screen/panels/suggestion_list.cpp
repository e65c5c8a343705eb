#include "suggestion_list.h"

#include "screen/actions/local_findings.h"
#include "screen/actions/manuscript_files.h"
#include "screen/actions/suggestion_findings.h"
#include "screen/leaves/item_card.h"
#include "screen/leaves/style.h"
#include "screen/leaves/texts.h"
#include "screen/state/screen_state.h"

#include "text/finding_context.h"
#include "text/finding_order.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

static SuggestionPane& Pane()
{
    return CurrentScreen().suggestions;
}

static const std::string& Text()
{
    return ManuscriptView().doc.text;
}

namespace {

// For this manuscript, kept with its draft; the local findings at its span go with it.
void IgnoreSuggestion(size_t i)
{
    const Finding& f = Pane().findings[i];
    Pane().markedVersion = ~0u;
    IgnoreFinding(f);
    IgnoreLocalFindingsAt(f.begin, f.end);
}

// 「original」 → 「replacement」, the reason, and the item's buttons. True when the item itself was clicked.
bool DrawItem(size_t i, bool onCard)
{
    const Finding& f = Pane().findings[i];
    FindingState state = SuggestionState(i);
    bool open = state == FindingState::Open || state == FindingState::Stale || state == FindingState::NotFound;
    ImGui::PushID(static_cast<int>(i));
    ImGui::BeginDisabled(!open);
    ImGui::BeginGroup();
    DrawItemTag(f.rule.c_str(), SuggestionColour(f.rule));
    if (state == FindingState::Open) // its sentence in the manuscript, the span marked
        DrawFindingInText(f, Text(), f.original);
    else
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
    if (!onCard && static_cast<int>(i) == Pane().highlight) {
        HighlightItem(Pane().scrollToHighlight);
        Pane().scrollToHighlight = false;
    }
    bool clicked = !onCard && state == FindingState::Open && ItemClicked();
    ImGui::EndDisabled();
    // Labels that differ per item (what follows ## is not shown), so each button can be found by its label.
    std::string suffix = (onCard ? "##card" : "##") + std::to_string(i);
    if (open) {
        ImGui::BeginDisabled(WhyNotApplicable(f, Text()) != nullptr || state == FindingState::Ignored);
        if (ImGui::SmallButton((kApplyButton + suffix).c_str()))
            ApplySuggestions({i});
        ImGui::EndDisabled();
        if (state == FindingState::Open && (ImGui::SameLine(), ImGui::SmallButton((kIgnoreButton + suffix).c_str())))
            IgnoreSuggestion(i);
    } else {
        ImGui::TextDisabled("%s", state == FindingState::Applied ? kAppliedText : kIgnoredText);
        ImGui::SameLine();
        if (ImGui::SmallButton((kRestoreButton + suffix).c_str()))
            RestoreSuggestion(i);
    }
    ImGui::PopID();
    return clicked;
}

void DrawSummary()
{
    if (Pane().stream.summary.empty())
        return;
    if (Pane().summarySource != Pane().stream.summary) {
        Pane().summarySource = Pane().stream.summary;
        Pane().summary = RenderAdviceMarkdown(Pane().summarySource);
        Pane().summaryView.wholeCopy = Pane().summarySource;
        TextViewSetIndents(Pane().summaryView, Pane().summary.indents);
        TextViewSetScaled(Pane().summaryView, Pane().summary.scaled);
    }
    float rows = static_cast<float>(std::max(1, Pane().summaryView.layout.rowCount));
    // Rows as the view last drew them (at the panes' text size), before that the usual line.
    float row = Pane().summaryView.lineHeight > 0.0f ? Pane().summaryView.lineHeight : ImGui::GetTextLineHeight();
    float height = rows * row + ImGui::GetStyle().FramePadding.y * 2.0f + 4.0f;
    TextView("##summary", Pane().summaryView, Pane().summary.text, ImVec2(-FLT_MIN, height), Pane().summary.marks,
             TextViewFlags_ReadOnly);
}

// The findings in the order listed (the text's, or the reply's as the writer chose), made again when the marks
// were (the text, a place or the list changed: a new check's too) or the choice changed.
void MakeOrder()
{
    SuggestionPane& pane = Pane();
    bool byReply = CurrentScreen().prefs.replyOrder;
    unsigned version = CurrentScreen().marksGeneration;
    if (pane.orderVersion == version && pane.orderCount == pane.findings.size() && pane.orderByReply == byReply)
        return;
    pane.orderVersion = version;
    pane.orderCount = pane.findings.size();
    pane.orderByReply = byReply;
    pane.order = TextOrder(pane.findings);
    if (byReply)
        for (size_t i = 0; i < pane.order.size(); ++i)
            pane.order[i] = i;
}

// The order's switch, a chip per category with the suggestions of it left to work through (a click lists only
// those, again all), and with one chosen, its 「すべて適用」 and 「すべて無視」.
void DrawCategoryChips()
{
    SuggestionPane& pane = Pane();
    if (pane.findings.empty())
        return;
    if (pane.scrollToHighlight && pane.highlight >= 0 && static_cast<size_t>(pane.highlight) < pane.findings.size() &&
        pane.findings[pane.highlight].rule != pane.category)
        pane.category.clear(); // F8 went to a suggestion the chip left out: all are listed again
    if (ImGui::SmallButton(CurrentScreen().prefs.replyOrder ? kReplyOrderButton : kTextOrderButton)) {
        CurrentScreen().prefs.replyOrder = !CurrentScreen().prefs.replyOrder;
        ImGui::MarkIniSettingsDirty();
    }
    std::vector<std::string> categories; // in the order they first come in the reply
    std::vector<int> left;
    std::vector<size_t> chosen, open;
    for (size_t i = 0; i < pane.findings.size(); ++i) {
        const std::string& category = pane.findings[i].rule;
        size_t c = std::find(categories.begin(), categories.end(), category) - categories.begin();
        if (c == categories.size()) {
            categories.push_back(category);
            left.push_back(0);
        }
        FindingState state = SuggestionState(i);
        left[c] += state != FindingState::Applied && state != FindingState::Ignored;
        if (category == pane.category) {
            chosen.push_back(i);
            if (state == FindingState::Open)
                open.push_back(i);
        }
    }
    if (std::find(categories.begin(), categories.end(), pane.category) == categories.end())
        pane.category.clear(); // a new list without it
    for (size_t c = 0; c < categories.size(); ++c)
        if (DrawFilterChip(categories[c], left[c], categories[c], SuggestionColour(categories[c]),
                           !pane.category.empty() && pane.category != categories[c]))
            pane.category = pane.category == categories[c] ? std::string() : categories[c];
    if (pane.category.empty())
        return;
    bool applicable = false;
    for (size_t i : chosen)
        applicable = applicable || (WhyNotApplicable(pane.findings[i], Text()) == nullptr &&
                                    SuggestionState(i) != FindingState::Ignored);
    ImGui::BeginDisabled(!applicable);
    if (ImGui::SmallButton(kApplyCategoryButton))
        ApplySuggestions(chosen); // one undo step, as すべて適用
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(open.empty());
    if (ImGui::SmallButton(kIgnoreCategoryButton))
        for (size_t i : open)
            IgnoreSuggestion(i);
    ImGui::EndDisabled();
}

} // namespace

void DrawSuggestionList(ImVec2 size, void (*drawBelow)())
{
    RelocateSuggestions();
    ImGui::PushFont(nullptr, PaneTextSize()); // the list reads at the panes' text size, its buttons too
    size_t applicable = 0;
    for (size_t i = 0; i < Pane().findings.size(); ++i)
        applicable += WhyNotApplicable(Pane().findings[i], Text()) == nullptr &&
                      SuggestionState(i) != FindingState::Ignored;
    ImGui::AlignTextToFramePadding();
    int total = static_cast<int>(Pane().stream.suggestions.size()), left = 0;
    for (size_t i = 0; i < Pane().findings.size(); ++i) {
        FindingState state = SuggestionState(i);
        left += state != FindingState::Applied && state != FindingState::Ignored;
    }
    if (left < total) // some applied or ignored: what is left to work through
        ImGui::TextDisabled(kSuggestionsLeftFormat, left, total);
    else
        ImGui::TextDisabled(kSuggestionCountFormat, total);
    ImGui::SameLine();
    ImGui::BeginDisabled(applicable == 0);
    if (ImGui::SmallButton(kApplyAllButton))
        ApplySuggestions(AllFindings(Pane().findings));
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(Pane().findings.empty()); // kept outside the program, as a table
    if (ImGui::SmallButton(kExportFindingsButton))
        ChooseFile(Manuscript::Purpose::ExportFindings);
    ImGui::EndDisabled();
    if (ManuscriptView().doc.version != Pane().applyNoteVersion)
        Pane().applyNote.clear();
    if (!Pane().applyNote.empty())
        ImGui::TextWrapped("%s", Pane().applyNote.c_str());

    // The suggestions above, the local checks below, and between them a bar the writer drags.
    float height = size.y > 0.0f ? size.y : ImGui::GetContentRegionAvail().y + size.y;
    float bar = ImGui::GetStyle().ItemSpacing.y * 2.0f;
    float least = ImGui::GetFrameHeightWithSpacing() * 2.0f;
    float top = std::clamp(height * CurrentScreen().prefs.listSplit, std::min(least, height * 0.5f), std::max(height - least, height * 0.5f));
    ImGui::BeginChild("##suggestions", ImVec2(size.x, top - bar * 0.5f), ImGuiChildFlags_Borders);
    if (!Pane().haveList)
        ImGui::TextWrapped("%s", kSuggestionsWelcomeText);
    DrawSummary();
    DrawCategoryChips();
    MakeOrder();
    // Items out of view take their height from the last time they were drawn, and a run of them is one gap; one
    // never drawn is drawn (so each is measured, and submitted, at least once).
    std::vector<float>& heights = Pane().itemHeights;
    heights.resize(Pane().findings.size(), 0.0f);
    ItemRun run = BeginItemRun();
    // In the text's order each line is named once, at its first item: only the lines of the items drawn (and of
    // the one listed before each) are counted, in one pass as far as the last drawn.
    LineCounter lines;
    const Finding* before = nullptr; // the item listed last
    for (size_t i : Pane().order) {
        const Finding& f = Pane().findings[i];
        if (!Pane().category.empty() && f.rule != Pane().category)
            continue;
        const Finding* previous = before;
        before = &f;
        bool jumpedTo = Pane().scrollToHighlight && static_cast<int>(i) == Pane().highlight;
        if (heights[i] > 0.0f && SkipItem(run, heights[i], jumpedTo)) // one never drawn is drawn to measure it
            continue;
        PlaceSkipped(run);
        float top = ImGui::GetCursorPosY();
        ImGui::Separator();
        if (!Pane().orderByReply && f.placed) {
            int was = previous && previous->placed ? LineAt(lines, Text(), previous->begin) : 0;
            int line = LineAt(lines, Text(), f.begin);
            if (line != was)
                DrawLineHeading(line);
        }
        if (DrawItem(i, false)) // to the place in the manuscript, selected
            TextViewSelect(ManuscriptView(), Pane().findings[i].begin, Pane().findings[i].end);
        heights[i] = ItemDrawn(run, top);
    }
    PlaceSkipped(run);
    if (!Pane().notes.empty()) {
        ImGui::Separator();
        ImGui::TextWrapped("%s", Pane().notes.c_str());
    }
    ImGui::EndChild();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
    ImGui::InvisibleButton("##listsplit", ImVec2(ImGui::GetContentRegionAvail().x, bar));
    if (ImGui::IsItemHovered() || ImGui::IsItemActive())
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    if (ImGui::IsItemActive() && ImGui::GetIO().MouseDelta.y != 0.0f && height > 0.0f) {
        CurrentScreen().prefs.listSplit = std::clamp(CurrentScreen().prefs.listSplit + ImGui::GetIO().MouseDelta.y / height, 0.05f, 0.95f);
        ImGui::MarkIniSettingsDirty();
    }
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    float y = (a.y + b.y) * 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, y), ImVec2(b.x, y), ImGui::GetColorU32(ImGuiCol_Separator), 2.0f);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
    ImGui::BeginChild("##localchecks", ImVec2(size.x, size.y > 0.0f ? height - top - bar * 0.5f : size.y),
                      ImGuiChildFlags_Borders);
    drawBelow(); // the local checks: found without the check button
    ImGui::EndChild();
    ImGui::PopFont();
}

void DrawSuggestionCard(const TextViewResult& editor)
{
    if (CurrentScreen().prefs.mode != CheckMode::Suggestions)
        return;
    if (editor.hoveredMark >= 0 && static_cast<size_t>(editor.hoveredMark) < Pane().stream.suggestions.size() &&
        editor.hoveredMark != Pane().card) {
        Pane().card = editor.hoveredMark;
        Pane().cardPos = editor.hoveredMarkPos;
    }
    if (Pane().card < 0 || static_cast<size_t>(Pane().card) >= Pane().findings.size())
        return;
    BeginItemCard("##suggestion_card", Pane().cardPos);
    DrawItem(static_cast<size_t>(Pane().card), true);
    bool keep = EndItemCard() || editor.hoveredMark == Pane().card;
    if (!keep || SuggestionState(static_cast<size_t>(Pane().card)) != FindingState::Open)
        Pane().card = -1;
}
