#include "suggestion_list.h"

#include "advice_markdown.h"
#include "buffers.h"
#include "item_card.h"
#include "local_checks.h"
#include "manuscript_editor.h"
#include "texts.h"

#include "text/locate.h"
#include "text/suggestions.h"

#include <imgui.h>

#include <cstdio>

CheckMode g_checkMode = CheckMode::Advice;

namespace {

enum class ItemState { Open, Applied, Ignored };

struct ItemStatus {
    ItemState state = ItemState::Open;
    size_t appliedAt = 0; // where the replacement went in, for 元に戻す
};

SuggestionStream g_stream;
std::vector<ItemStatus> g_status;
std::vector<Located> g_located;
std::vector<TextMark> g_marks;
std::string g_notes;       // why the list may be incomplete, or the error that ended the check
bool g_haveList = false;   // a suggestions check ran (or runs)
SuggestionPlaces g_places;   // where each suggestion matches in the manuscript, followed through its edits
unsigned g_placesVersion = ~0u; // the editor's document version they belong to (~0u: find them anew)
size_t g_placesCount = 0;       // how many suggestions they are for
unsigned g_locatedVersion = ~0u; // the version g_located belongs to (~0u: pick again, a suggestion's state changed)
TextViewState g_summaryView;
AdviceDisplay g_summary;
std::string g_summarySource;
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

// Finds every suggestion again when the manuscript or the list changed: after an edit, only around it.
void Relocate()
{
    const TextViewState& view = ManuscriptView();
    const Document& doc = view.doc;
    const std::vector<Suggestion>& suggestions = g_stream.suggestions;
    if (doc.version == g_locatedVersion && doc.version == g_placesVersion && suggestions.size() == g_placesCount)
        return;
    TextChange change;
    bool lost = false;
    if (suggestions.size() != g_placesCount || g_placesVersion == ~0u) {
        g_places = FindSuggestionPlaces(doc.text, suggestions);
    } else if (TextViewChangesSince(view, g_placesVersion, change, lost)) {
        FollowSuggestionPlaces(g_places, doc.text, change.begin, change.oldEnd, change.newEnd);
    } else if (lost) {
        g_places = FindSuggestionPlaces(doc.text, suggestions);
    }
    g_placesVersion = g_locatedVersion = doc.version;
    g_placesCount = suggestions.size();
    g_status.resize(suggestions.size());
    g_located = LocateFoundSuggestions(doc.text, suggestions, g_places);
    g_marks.clear();
    for (size_t i = 0; i < g_located.size(); ++i) {
        if (!g_located[i].found || g_status[i].state != ItemState::Open)
            continue;
        TextMark mark;
        mark.begin = g_located[i].begin;
        mark.end = g_located[i].end;
        mark.underline = CategoryColour(g_stream.suggestions[i].category);
        mark.background = (mark.underline & 0x00FFFFFF) | 0x28000000;
        mark.id = static_cast<int>(i);
        g_marks.push_back(mark);
    }
}

bool Applicable(size_t i)
{
    return i < g_located.size() && g_located[i].found && g_stream.suggestions[i].applicable &&
           g_status[i].state == ItemState::Open;
}

void Apply(size_t i)
{
    const Located& at = g_located[i];
    const Suggestion& s = g_stream.suggestions[i];
    if (TextViewReplace(ManuscriptView(), g_textBuffer, {{at.begin, at.end, s.replacement}})) {
        g_status[i] = {ItemState::Applied, at.begin};
        g_locatedVersion = ~0u;
    }
}

void ApplyAll()
{
    // One undo step for all of them; of overlapping spans the first wins.
    std::vector<TextEdit> edits;
    std::vector<size_t> applied;
    size_t end = 0;
    for (size_t i = 0; i < g_located.size(); ++i) {
        if (!Applicable(i) || (!edits.empty() && g_located[i].begin < end))
            continue;
        edits.push_back({g_located[i].begin, g_located[i].end, g_stream.suggestions[i].replacement});
        applied.push_back(i);
        end = g_located[i].end;
    }
    if (edits.empty() || !TextViewReplace(ManuscriptView(), g_textBuffer, edits))
        return;
    long shift = 0; // where each replacement landed once the ones before it changed the lengths
    for (size_t k = 0; k < applied.size(); ++k) {
        g_status[applied[k]] = {ItemState::Applied, static_cast<size_t>(static_cast<long>(edits[k].begin) + shift)};
        shift += static_cast<long>(edits[k].replacement.size()) - static_cast<long>(edits[k].end - edits[k].begin);
    }
    g_locatedVersion = ~0u;
}

// Back to open; an applied one puts its original back where the replacement still stands.
void Restore(size_t i)
{
    ItemStatus& status = g_status[i];
    const Suggestion& s = g_stream.suggestions[i];
    if (status.state == ItemState::Applied &&
        g_textBuffer.compare(status.appliedAt, s.replacement.size(), s.replacement) == 0)
        TextViewReplace(ManuscriptView(), g_textBuffer,
                        {{status.appliedAt, status.appliedAt + s.replacement.size(), s.original}});
    status.state = ItemState::Open;
    g_locatedVersion = ~0u;
}

// 「original」 → 「replacement」, the reason, and the item's buttons. True when the item itself was clicked.
bool DrawItem(size_t i, bool onCard)
{
    const Suggestion& s = g_stream.suggestions[i];
    const ItemStatus& status = g_status[i];
    bool open = status.state == ItemState::Open;
    bool found = i < g_located.size() && g_located[i].found;
    ImGui::PushID(static_cast<int>(i));
    ImGui::BeginDisabled(!open);
    ImGui::BeginGroup();
    DrawItemTag(s.category.c_str(), CategoryColour(s.category));
    DrawItemSpan("「" + s.original + "」", IM_COL32(240, 110, 110, 255), true);
    DrawItemSpan(s.replacement.empty() ? "（削除）" : "→ 「" + s.replacement + "」", IM_COL32(110, 220, 120, 255),
                 false);
    if (!s.reason.empty())
        ImGui::TextWrapped("%s", s.reason.c_str());
    if (!found && open)
        ImGui::TextDisabled("%s", kNotFoundInManuscriptText);
    ImGui::EndGroup();
    bool clicked = !onCard && open && found && ItemClicked();
    ImGui::EndDisabled();
    // Labels that differ per item (what follows ## is not shown), so each button can be found by its label.
    std::string suffix = (onCard ? "##card" : "##") + std::to_string(i);
    if (open) {
        ImGui::BeginDisabled(!Applicable(i));
        if (ImGui::SmallButton((kApplyButton + suffix).c_str()))
            Apply(i);
        ImGui::EndDisabled();
        if (!onCard) {
            ImGui::SameLine();
            if (ImGui::SmallButton((kIgnoreButton + suffix).c_str())) {
                g_status[i].state = ItemState::Ignored;
                g_locatedVersion = ~0u;
            }
        }
    } else {
        ImGui::TextDisabled("%s", status.state == ItemState::Applied ? kAppliedText : kIgnoredText);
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
    g_status.clear();
    g_located.clear();
    g_marks.clear();
    g_notes.clear();
    g_haveList = true;
    g_placesVersion = g_locatedVersion = ~0u;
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
    if (g_checkMode != CheckMode::Suggestions)
        return none;
    Relocate();
    return g_marks;
}

void DrawSuggestionList(ImVec2 size)
{
    Relocate();
    size_t findable = 0;
    for (size_t i = 0; i < g_stream.suggestions.size(); ++i)
        findable += Applicable(i);
    ImGui::AlignTextToFramePadding();
    int total = static_cast<int>(g_stream.suggestions.size()), left = 0;
    for (const ItemStatus& status : g_status)
        left += status.state == ItemState::Open;
    if (left < total) // some applied or ignored: what is left to work through
        ImGui::TextDisabled(kSuggestionsLeftFormat, left, total);
    else
        ImGui::TextDisabled(kSuggestionCountFormat, total);
    ImGui::SameLine();
    ImGui::BeginDisabled(findable == 0);
    if (ImGui::SmallButton(kApplyAllButton))
        ApplyAll();
    ImGui::EndDisabled();

    ImGui::BeginChild("##suggestions", size, ImGuiChildFlags_Borders);
    if (!g_haveList)
        ImGui::TextWrapped("%s", kSuggestionsWelcomeText);
    DrawSummary();
    for (size_t i = 0; i < g_stream.suggestions.size(); ++i) {
        ImGui::Separator();
        if (DrawItem(i, false)) // to the place in the manuscript, selected
            TextViewSelect(ManuscriptView(), g_located[i].begin, g_located[i].end);
    }
    if (!g_notes.empty()) {
        ImGui::Separator();
        ImGui::TextWrapped("%s", g_notes.c_str());
    }
    DrawLocalCheckItems(); // found without the check button, under the list
    ImGui::EndChild();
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
    if (g_card < 0 || static_cast<size_t>(g_card) >= g_status.size())
        return;
    BeginItemCard("##suggestion_card", g_cardPos);
    DrawItem(static_cast<size_t>(g_card), true);
    bool keep = EndItemCard() || editor.hoveredMark == g_card;
    if (!keep || g_status[g_card].state != ItemState::Open)
        g_card = -1;
}
