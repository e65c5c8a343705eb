#include "style.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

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
    style = ImGuiStyle(); // scaling starts from the unscaled sizes, also when the scale changes
    SetupImGuiStyle();
    style.ScaleAllSizes(scale);
    style.FontScaleDpi = scale;
    g_uiScale = scale;
}

// Pixels at each step: finer below the usual size, wider above it.
static const float kTextSizes[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 24, 26, 28, 32, 36, 40};
static const int kUsualTextSize = 8;
static int g_textSize = kUsualTextSize;

float PaneTextSize()
{
    // As a share of the usual size, so the font's own size (and a test's) stays the size at step 0. The frame's own
    // size is the first on the font stack: one pushed since (a list at the panes' size, say) is not multiplied again.
    ImGuiContext* g = ImGui::GetCurrentContext();
    float base = g && g->FontStack.Size > 0 ? g->FontStack[0].FontSizeBeforeScaling : ImGui::GetStyle().FontSizeBase;
    return base * kTextSizes[g_textSize] / kTextSizes[kUsualTextSize];
}

bool StepTextSize(int step)
{
    int size = step == 0 ? kUsualTextSize : std::clamp(g_textSize + step, 0, int(IM_ARRAYSIZE(kTextSizes)) - 1);
    if (size == g_textSize)
        return false;
    g_textSize = size;
    ImGui::MarkIniSettingsDirty();
    return true;
}

void HandleTextSizeKeys()
{
    ImGuiIO& io = ImGui::GetIO();
    if (!io.KeyCtrl || io.KeyAlt)
        return;
    // No key repeat: a frame late after a long wait must not count one press twice.
    auto pressed = [](ImGuiKey key) { return ImGui::IsKeyPressed(key, false); };
    if (pressed(ImGuiKey_Equal) || pressed(ImGuiKey_KeypadAdd) || pressed(ImGuiKey_Semicolon))
        StepTextSize(+1);
    else if (pressed(ImGuiKey_Minus) || pressed(ImGuiKey_KeypadSubtract))
        StepTextSize(-1);
    else if (pressed(ImGuiKey_0) || pressed(ImGuiKey_Keypad0))
        StepTextSize(0);
    else if (io.MouseWheel != 0.0f && ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow))
        StepTextSize(io.MouseWheel > 0.0f ? +1 : -1); // Dear ImGui does not scroll while Ctrl is down
}

bool ReadTextSizeSetting(const char* line)
{
    if (std::strncmp(line, "FontSize=", 9) != 0)
        return false;
    // The nearest step to the size written, so a hand-edited or older value still means something.
    char* end = nullptr;
    float written = std::strtof(line + 9, &end);
    g_textSize = kUsualTextSize;
    if (end == line + 9 || !(written > 0.0f))
        return true;
    for (int i = 0; i < int(IM_ARRAYSIZE(kTextSizes)); ++i)
        if (std::fabs(kTextSizes[i] - written) < std::fabs(kTextSizes[g_textSize] - written))
            g_textSize = i;
    return true;
}

std::string TextSizeSetting()
{
    return "FontSize=" + std::to_string(static_cast<int>(kTextSizes[g_textSize]));
}
