// The advice's tables as grids, on a real Dear ImGui context: where the cells' glyphs land in the frame's draw lists,
// and what copying gives. (The driver's font is Dear ImGui's own: ASCII, one advance for all.)
#define IMGUI_DEFINE_MATH_OPERATORS
#include "screen/leaves/advice_markdown.h"
#include "screen/leaves/style.h"
#include "screen/panels/advice_pane.h"
#include "support/screen_driver.h"

#include <gtest/gtest.h>

#include <set>

class AdviceGridScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAdviceRenderer(RenderAdviceMarkdown);
        g_feedbackBuffer = kAdvice;
        screen.Frame();
        screen.Frame(); // placed for the width the view was laid out at
    }
    void TearDown() override { SetAdviceRenderer(nullptr); }

    // The top left of every quad drawn with `c`'s glyph in the advice view (bold text draws it twice).
    std::vector<ImVec2> Glyphs(char c)
    {
        ImRect view = screen.ItemRect("##feedback");
        ImFontBaked* baked = ImGui::GetIO().Fonts->Fonts[0]->GetFontBaked(PaneTextSize());
        const ImFontGlyph* glyph = baked->FindGlyph(static_cast<ImWchar>(c));
        std::vector<ImVec2> at;
        ImDrawData* data = ImGui::GetDrawData();
        for (ImDrawList* list : data->CmdLists)
            for (const ImDrawVert& v : list->VtxBuffer)
                if (v.uv.x == glyph->U0 && v.uv.y == glyph->V0 && view.Contains(v.pos))
                    at.push_back(v.pos);
        return at;
    }
    float MinX(char c)
    {
        float x = 1e9f;
        for (ImVec2 p : Glyphs(c))
            x = std::min(x, p.x);
        return x;
    }

    static constexpr const char* kAdvice = "before\n\n"
                                           "| QQ | XX | ZZ |\n"
                                           "|:---|:--:|---:|\n"
                                           "| j | w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w"
                                           " w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w"
                                           " w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w"
                                           " w w w w w w w w w w w w w w w w w w w w w w w w w w w w | k |\n\n"
                                           "after";
    ScreenDriver screen;
};

TEST_F(AdviceGridScreen, CellsStandInColumnsAndALongCellWrapsInItsOwn)
{
    float q = MinX('Q'), x = MinX('X'), z = MinX('Z'), j = MinX('j'), k = MinX('k');
    ASSERT_LT(q, 1e9f);
    ASSERT_LT(x, 1e9f);
    ASSERT_LT(z, 1e9f);
    EXPECT_LT(q, x);
    EXPECT_LT(x, z);
    EXPECT_NEAR(j, q, 1.0f); // left-aligned under its header
    EXPECT_GT(k, z);         // right-aligned: the one letter ends where "ZZ" ends
    std::set<float> rows;
    for (ImVec2 p : Glyphs('w')) {
        EXPECT_GT(p.x, q) << "a wrapped row left its column";
        EXPECT_LT(p.x, z) << "a wrapped row ran into the next column";
        rows.insert(p.y);
    }
    EXPECT_GE(rows.size(), 3u) << "the long cell did not wrap";
    // The header row is bold (drawn twice) and the grid takes the rows the long cell needs: "after" is below them.
    EXPECT_EQ(Glyphs('Q').size(), 4u);
    float lastW = *rows.rbegin();
    float below = 0.0f; // "before" and "after" both have an f
    for (ImVec2 p : Glyphs('f'))
        below = std::max(below, p.y);
    EXPECT_GT(below, lastW);

    // Borders between the cells: the view's draw list holds lines at the columns' edges.
    const AdvicePane& pane = screen.State().advice;
    ASSERT_EQ(pane.display.grids.size(), 1u);
    EXPECT_EQ(pane.display.grids[0].columnX.size(), 4u);
    EXPECT_EQ(pane.display.grids[0].rowLine.back(), static_cast<int>(rows.size()) + 1);
}

TEST_F(AdviceGridScreen, CopyingAcrossATableGivesItsMarkdown)
{
    screen.Click("##feedback");
    screen.Press(ImGuiKey_Home, ImGuiMod_Ctrl);
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiMod_Shift, true);
    for (int i = 0; i < 3; ++i)
        screen.Press(ImGuiKey_DownArrow);
    io.AddKeyEvent(ImGuiMod_Shift, false);
    screen.Press(ImGuiKey_C, ImGuiMod_Ctrl);
    std::string advice = kAdvice;
    std::string table = advice.substr(8, advice.find("\n\nafter") - 8);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), "before\n\n" + table);

    screen.Press(ImGuiKey_End, ImGuiMod_Ctrl); // past the grid: its text is the shown one again
    io.AddKeyEvent(ImGuiMod_Shift, true);
    for (int i = 0; i < 5; ++i)
        screen.Press(ImGuiKey_LeftArrow);
    io.AddKeyEvent(ImGuiMod_Shift, false);
    screen.Press(ImGuiKey_C, ImGuiMod_Ctrl);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), "after");
    screen.Press(ImGuiKey_A, ImGuiMod_Ctrl);
    screen.Press(ImGuiKey_C, ImGuiMod_Ctrl);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), advice);
}
