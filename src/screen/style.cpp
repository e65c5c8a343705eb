/*
 * Fills the current ImGui style with fixed unscaled sizes and colours, then multiplies the sizes
 * by the display's scale. SetUiScale runs SetupImGuiStyle itself, so a size added there is scaled
 * as well.
 */
#include "style.h"

#include <imgui.h>

float g_uiScale = 1.0f;

void SetupImGuiStyle()
{
    ImGuiStyle& style = ImGui::GetStyle();
    ImGui::StyleColorsDark();
    g_uiScale = 1.0f; // the unscaled look

    style.WindowRounding = 8.0f;
    style.ChildRounding = 6.0f;
    style.FrameRounding = 6.0f;
    style.PopupRounding = 6.0f;
    style.ScrollbarRounding = 9.0f;
    style.GrabRounding = 6.0f;
    style.TabRounding = 6.0f;

    ImVec4* colors = style.Colors;
    colors[ImGuiCol_WindowBg] = ImVec4(0.10f, 0.10f, 0.13f, 1.00f);
    colors[ImGuiCol_Header] = ImVec4(0.20f, 0.25f, 0.30f, 1.00f);
    colors[ImGuiCol_HeaderHovered] = ImVec4(0.26f, 0.59f, 0.98f, 0.80f);
    colors[ImGuiCol_HeaderActive] = ImVec4(0.26f, 0.59f, 0.98f, 1.00f);
    colors[ImGuiCol_Button] = ImVec4(0.20f, 0.25f, 0.30f, 1.00f);
    colors[ImGuiCol_ButtonHovered] = ImVec4(0.26f, 0.59f, 0.98f, 1.00f);
    colors[ImGuiCol_ButtonActive] = ImVec4(0.06f, 0.53f, 0.98f, 1.00f);
    colors[ImGuiCol_FrameBg] = ImVec4(0.16f, 0.16f, 0.20f, 1.00f);
    colors[ImGuiCol_TitleBgActive] = ImVec4(0.16f, 0.16f, 0.20f, 1.00f);

    style.WindowPadding = ImVec2(15.0f, 15.0f);
    style.FramePadding = ImVec2(10.0f, 6.0f);
    style.ItemSpacing = ImVec2(10.0f, 8.0f);
}


void SetUiScale(float scale)
{
    ImGuiStyle& style = ImGui::GetStyle();
    // ScaleAllSizes multiplies what it finds: without this reset, sizes that SetupImGuiStyle does
    // not set would compound, a scale of 1.5 followed by 2 giving about 3 times.
    style = ImGuiStyle(); // scaling starts from the unscaled sizes, also when the scale changes
    SetupImGuiStyle();
    style.ScaleAllSizes(scale);
    style.FontScaleDpi = scale;
    // Comes after SetupImGuiStyle, which puts it back to 1.
    g_uiScale = scale;
}
