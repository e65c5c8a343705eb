#include "local_list.h"

#include "screen/actions/local_findings.h"
#include "screen/leaves/item_card.h"
#include "screen/leaves/style.h"
#include "screen/leaves/texts.h"
#include "screen/state/screen_state.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>

static LocalCheckPane& Local()
{
    return CurrentScreen().local;
}

namespace {

// The rule, the flagged text and its fix, the message, and 修正 / 無視. Changes are only asked for (in `fix` and
// `ignore`), since they change the list being drawn. True when the item itself was clicked.
bool DrawItem(size_t i, bool onCard, int* fix, int* ignore)
{
    const Finding& f = Local().open[i];
    ImGui::PushID(static_cast<int>(i));
    ImGui::BeginGroup();
    for (const Finding& other : Local().also[i]) {
        DrawItemTag(LintRuleName(other.rule.c_str()), kLintColour);
        ImGui::SameLine();
    }
    DrawItemTag(LintRuleName(f.rule.c_str()), kLintColour);
    DrawFindingInText(f, ManuscriptView().doc.text, FindingExcerpt(f));
    ImGui::TextWrapped("%s", f.message.c_str());
    DrawOtherFindings(f, Local().also[i]);
    ImGui::EndGroup();
    if (!onCard && static_cast<int>(i) == Local().highlight) {
        HighlightItem(Local().scrollToHighlight);
        Local().scrollToHighlight = false;
    }
    bool clicked = !onCard && ItemClicked();
    // Labels that differ per item, so each button can be found by its label.
    std::string suffix = (onCard ? "##lintcard" : "##lint") + std::to_string(i);
    if (f.hasFix && ImGui::SmallButton((kLintFixButton + suffix).c_str()))
        *fix = static_cast<int>(i);
    if (f.hasFix)
        ImGui::SameLine();
    if (ImGui::SmallButton((kIgnoreButton + suffix).c_str()))
        *ignore = static_cast<int>(i);
    ImGui::PopID();
    return clicked;
}

bool Hidden(const std::string& rule)
{
    return std::find(Local().hiddenRules.begin(), Local().hiddenRules.end(), rule) != Local().hiddenRules.end();
}

// An item is left out of the list while every rule naming it is filtered out.
bool ItemHidden(size_t i)
{
    if (Local().hiddenRules.empty() || !Hidden(Local().open[i].rule))
        return false;
    for (const Finding& f : Local().also[i])
        if (!Hidden(f.rule))
            return false;
    return true;
}

// One chip per rule with open findings, 「name count」, in the rules' order: a click hides or shows its items.
void DrawRuleChips()
{
    const std::vector<int>& counts = Local().ruleCounts; // the last: rules not in the table
    for (size_t r = 0; r + 1 < counts.size(); ++r) {
        if (counts[r] == 0)
            continue;
        const LintRuleInfo& rule = LintRules()[r];
        bool hidden = Hidden(rule.id);
        if (DrawFilterChip(rule.name, counts[r], rule.id, kLintColour, hidden)) {
            if (hidden)
                Local().hiddenRules.erase(std::find(Local().hiddenRules.begin(), Local().hiddenRules.end(), rule.id));
            else
                Local().hiddenRules.push_back(rule.id);
        }
    }
}

void DrawItems(bool withHeading)
{
    MakeLocalList();
    ImGui::PushFont(nullptr, PaneTextSize()); // the list reads at the panes' text size, its buttons too
    bool fixable = false;
    for (const Finding& f : Local().open)
        fixable = fixable || f.hasFix;
    ImGui::AlignTextToFramePadding();
    if (withHeading) {
        ImGui::Text(kLocalChecksHeadingFormat, static_cast<int>(Local().open.size()));
        ImGui::SameLine();
    }
    ImGui::BeginDisabled(!fixable);
    if (ImGui::SmallButton(kLintFixAllButton))
        FixLocalFindings(AllFindings(Local().open));
    ImGui::EndDisabled();
    DrawRuleChips();
    if (ManuscriptView().doc.version != Local().fixNoteVersion)
        Local().fixNote.clear();
    if (!Local().fixNote.empty())
        ImGui::TextWrapped("%s", Local().fixNote.c_str());
    const std::string& notice = Local().wordsNotice;
    if (!notice.empty())
        ImGui::TextDisabled("%s", notice.c_str());
    for (const DictionaryStatus& file : Local().dictionaryStatus)
        if (!file.error.empty())
            DrawErrorLine(kDictionaryBrokenPrefix + file.error);
    int fix = -1, ignore = -1;
    int paragraph = 0; // the line of the item listed last
    // Thousands of findings: those out of view take their height from the last time they were drawn (those never
    // drawn count as four lines), and a run of them is one gap.
    const float fourLines = ImGui::GetTextLineHeightWithSpacing() * 4.0f;
    ItemRun run = BeginItemRun();
    LocalCheckPane& local = Local();
    const bool anyHidden = !local.hiddenRules.empty();
    const size_t count = local.open.size();
    // Past the view with no jump to come: the rest is only their heights added up.
    const size_t jumpTo = local.scrollToHighlight && local.highlight >= 0 ? static_cast<size_t>(local.highlight) : 0;
    for (size_t i = 0; i < count; ++i) {
        if (anyHidden && ItemHidden(i))
            continue;
        if (!anyHidden && i >= jumpTo && run.cursor + run.gap > run.clipBottom) {
            for (; i < count; ++i)
                run.gap += (local.itemHeights[i] > 0.0f ? local.itemHeights[i] : fourLines) + run.spacing;
            break;
        }
        bool heading = local.paragraphs[i] != paragraph;
        paragraph = local.paragraphs[i];
        float height = local.itemHeights[i] > 0.0f ? local.itemHeights[i] : fourLines;
        bool jumpedTo = local.scrollToHighlight && static_cast<int>(i) == local.highlight;
        if (SkipItem(run, height, jumpedTo)) // only arithmetic for the thousands out of view
            continue;
        PlaceSkipped(run);
        float top = ImGui::GetCursorPosY();
        ImGui::Separator();
        if (heading)
            DrawLineHeading(paragraph);
        if (DrawItem(i, false, &fix, &ignore)) // to the place in the manuscript, selected
            TextViewSelect(ManuscriptView(), Local().open[i].begin, Local().open[i].end);
        Local().itemHeights[i] = ItemDrawn(run, top);
    }
    PlaceSkipped(run);
    ImGui::PopFont();
    FixOrIgnoreLocal(fix, ignore);
}
} // namespace

void DrawLocalCheckItems()
{
    DrawItems(true);
}

float LocalCheckSectionHeight(float height)
{
    return Local().sectionOpen ? std::max(height * 0.35f, ImGui::GetFrameHeightWithSpacing() * 3.0f)
                         : ImGui::GetFrameHeightWithSpacing();
}

void DrawLocalCheckSection(float height)
{
    MakeLocalList();
    char label[96];
    snprintf(label, sizeof label, kLocalChecksHeadingFormat, static_cast<int>(Local().open.size()));
    std::string id = std::string(label) + "###localchecks";
    // Closed at first: the advice keeps the pane; the heading shows the count, the editor the marks.
    Local().sectionOpen = ImGui::CollapsingHeader(id.c_str());
    if (!Local().sectionOpen)
        return;
    // What is left of `height` after the spacing above the header, the header and the spacing under it.
    float list = height - ImGui::GetFrameHeightWithSpacing() - ImGui::GetStyle().ItemSpacing.y;
    ImGui::BeginChild("##localchecks", ImVec2(-FLT_MIN, list), ImGuiChildFlags_Borders);
    DrawItems(false);
    ImGui::EndChild();
}

void DrawLocalCheckCard(const TextViewResult& editor)
{
    MakeLocalList();
    int hovered = editor.hoveredMark - kLintMarkBase;
    if (editor.hoveredMark >= kLintMarkBase && static_cast<size_t>(hovered) < Local().open.size() && hovered != Local().card) {
        Local().card = hovered;
        Local().cardPos = editor.hoveredMarkPos;
    }
    if (Local().card < 0 || static_cast<size_t>(Local().card) >= Local().open.size())
        return;
    int fix = -1, ignore = -1;
    BeginItemCard("##lint_card", Local().cardPos);
    DrawItem(static_cast<size_t>(Local().card), true, &fix, &ignore);
    bool keep = EndItemCard() || hovered == Local().card;
    if (!keep)
        Local().card = -1;
    FixOrIgnoreLocal(fix, ignore);
}
