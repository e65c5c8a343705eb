#include "item_card.h"

#include "texts.h"

#include "text/lint.h"

#include <imgui_internal.h>

#include <cfloat>
#include <cstdio>

void DrawItemTag(const char* label, ImU32 colour)
{
    ImVec2 size = ImGui::CalcTextSize(label);
    ImVec2 at = ImGui::GetCursorScreenPos();
    ImVec2 pad(6.0f, 1.0f);
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + size.x + pad.x * 2, at.y + size.y + pad.y * 2),
                                              (colour & 0x00FFFFFF) | 0x50000000, 4.0f);
    ImGui::SetCursorScreenPos(ImVec2(at.x + pad.x, at.y + pad.y));
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(colour), "%s", label);
}

void DrawItemSpan(const std::string& text, ImU32 colour, bool strike)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
    if (strike) {
        ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        float row = ImGui::GetTextLineHeight();
        for (float y = min.y + row * 0.55f; y < max.y; y += row)
            ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), colour, 1.5f);
    }
}

void BeginItemCard(const char* id, ImVec2 pos)
{
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(ImGui::GetFontSize() * 24.0f, FLT_MAX));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 22.0f);
}

bool EndItemCard()
{
    ImGui::PopTextWrapPos();
    bool hovered =
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem | ImGuiHoveredFlags_ChildWindows);
    ImGui::End();
    return hovered;
}

bool ItemClicked()
{
    return ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
           ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
}

void HighlightItem(bool scroll)
{
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x - 4.0f, min.y - 3.0f), ImVec2(max.x + 4.0f, max.y + 3.0f),
                                        IM_COL32(250, 210, 80, 255), 4.0f, 0, 2.0f);
    if (scroll)
        ImGui::SetScrollHereY(0.5f);
}

void DrawFindingChange(const Finding& f, const std::string& shown)
{
    DrawItemSpan("「" + shown + "」", IM_COL32(240, 110, 110, 255), f.hasFix);
    if (f.hasFix)
        DrawFindingFix(f);
}

void DrawFindingFix(const Finding& f)
{
    DrawItemSpan(f.replacement.empty() ? kDeletionText : "→ 「" + f.replacement + "」", IM_COL32(110, 220, 120, 255),
                 false);
}

std::string AppliedNote(const std::vector<Finding>& findings, const ApplyPlan& plan)
{
    char count[64];
    std::snprintf(count, sizeof count, kAppliedCountFormat, static_cast<int>(plan.applied.size()));
    std::string note = count;
    std::string left;
    for (const auto& [i, why] : plan.skipped)
        if (why != kFindingAppliedText && why != kFindingIgnoredText) // the writer's own doing: no news
            left += "\n・「" + findings[i].original + "」: " + why;
    return left.empty() ? note : note + "\n" + kNotAppliedHeading + left;
}

const char* LintRuleName(const char* id)
{
    int rule = FindLintRule(id);
    return rule >= 0 ? LintRules()[rule].name : id;
}

void DrawOtherFindings(const Finding& lead, const std::vector<Finding>& others)
{
    for (const Finding& other : others) {
        if (other.hasFix && (!lead.hasFix || other.replacement != lead.replacement))
            DrawFindingFix(other);
        ImGui::TextWrapped("%s: %s", LintRuleName(other.rule.c_str()), other.message.c_str());
    }
}

void DrawErrorLine(const std::string& text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(240, 140, 100, 255));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

ItemRun BeginItemRun()
{
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    return {ImGui::GetContentRegionAvail().x, ImGui::GetStyle().ItemSpacing.y, clip.Min.y, clip.Max.y,
            ImGui::GetCursorScreenPos().y};
}

bool SkipItem(ItemRun& run, float height, bool wanted)
{
    float y = run.cursor + run.gap;
    if (wanted || (y + height >= run.clipTop && y <= run.clipBottom))
        return false;
    run.gap += height + run.spacing;
    return true;
}

void PlaceSkipped(ItemRun& run)
{
    if (run.gap > 0.0f)
        ImGui::Dummy(ImVec2(run.width, run.gap - run.spacing));
    run.gap = 0.0f;
}

float ItemDrawn(ItemRun& run, float top)
{
    run.cursor = ImGui::GetCursorScreenPos().y;
    return ImGui::GetCursorPosY() - top - run.spacing;
}
