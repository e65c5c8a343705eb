// The display scale: reading it, and the whole screen growing with it on a real Dear ImGui context.
#include "screen/leaves/style.h"
#include "shell/display_scale.h"
#include "support/screen_driver.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DisplayScale, OverrideTakesOnlyAUsableNumber)
{
    struct Case {
        const char* value;
        float scale;
    };
    const Case cases[] = {
        {nullptr, 0.0f}, {"", 0.0f},     {"2", 2.0f},     {"1.5", 1.5f},  {" 1.25", 1.25f}, {"2 ", 2.0f},
        {"0.5", 0.5f},   {"4", 4.0f},    {"0.4", 0.0f},   {"4.5", 0.0f},  {"0", 0.0f},      {"-2", 0.0f},
        {"2x", 0.0f},    {"abc", 0.0f},  {"nan", 0.0f},   {"inf", 0.0f},  {"1e9", 0.0f},    {"1,5", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleOverride(c.value), c.scale) << (c.value ? c.value : "(unset)");
}

TEST(DisplayScale, DpiRoundsToQuarterStepsFromOneToFour)
{
    struct Case {
        float dpi;
        float scale;
    };
    const Case cases[] = {
        {0.0f, 1.0f},   {-96.0f, 1.0f}, {NAN, 1.0f},    {72.0f, 1.0f},  {96.0f, 1.0f},   {101.0f, 1.0f},
        {120.0f, 1.25f}, {144.0f, 1.5f}, {168.0f, 1.75f}, {192.0f, 2.0f}, {157.0f, 1.75f}, {288.0f, 3.0f},
        {1000.0f, 4.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleForDpi(c.dpi), c.scale) << c.dpi;
}

// The screen at a scale, in a display of the unscaled 1280×800 window's size times the scale.
class ScaledScreen : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override
    {
        scale = GetParam();
        SetUiScale(scale);
        display = ImVec2(1280.0f * scale, 800.0f * scale);
        ImGui::GetIO().DisplaySize = display;
        screen.Frame();
        screen.Frame();
    }

    // Wholly inside the display: nothing of it cut off at an edge.
    void ExpectInside(const std::string& label)
    {
        ImRect rect = screen.ItemRect(label);
        EXPECT_TRUE(ImRect(ImVec2(0.0f, 0.0f), display).Contains(rect))
            << label << " at (" << rect.Min.x << ", " << rect.Min.y << ")-(" << rect.Max.x << ", " << rect.Max.y
            << ") in a display of " << display.x << "×" << display.y;
    }

    ScopedWorkDir dir;
    ScreenDriver screen;
    float scale = 1.0f;
    ImVec2 display;
};

TEST_P(ScaledScreen, SizesGrowWithTheScale)
{
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FontSizeBase * ImGui::GetStyle().FontScaleDpi, 13.0f * scale);
    EXPECT_NEAR(ImGui::GetStyle().WindowPadding.x, 15.0f * scale, 1.0f); // the library rounds to whole pixels
    EXPECT_NEAR(ImGui::GetStyle().FramePadding.y, 6.0f * scale, 1.0f);
    EXPECT_FLOAT_EQ(screen.ItemRect("校正を実行する (Check)").GetWidth(), 200.0f * scale);
    EXPECT_FLOAT_EQ(screen.ItemRect("校正を実行する (Check)").GetHeight(), 30.0f * scale);
    EXPECT_FLOAT_EQ(screen.ItemRect("⚙ 設定").Min.x, display.x - 100.0f * scale);
    // The editor leaves the check button its room below, at any scale.
    EXPECT_LE(screen.ItemRect("##source").Max.y, screen.ItemRect("校正を実行する (Check)").Min.y);
}

TEST_P(ScaledScreen, EverythingStaysInsideTheWindow)
{
    for (const char* label : {"⚙ 設定", "##source", "校正を実行する (Check)", "##feedback"})
        ExpectInside(label);
    ImGuiWindow* main = ImGui::FindWindowByName("MainWIndow");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->ScrollMax.x, 0.0f); // nothing reaches past the window's edge
    EXPECT_EQ(main->ScrollMax.y, 0.0f);

    screen.Click("⚙ 設定");
    ASSERT_TRUE(screen.HasItem("##apikey"));
    for (const char* label : {"##apikey", "保存して閉じる", "キャンセル"})
        ExpectInside(label);
    EXPECT_FLOAT_EQ(screen.ItemRect("保存して閉じる").GetWidth(), 120.0f * scale);
}

// A pane too narrow for the advice heading's row: 「コピー」 goes below rather than over 「アドバイス文」.
TEST_P(ScaledScreen, CopyNeverCoversTheModeButtons)
{
    for (float width : {1280.0f, 520.0f}) {
        ImGui::GetIO().DisplaySize = ImVec2(width * scale, display.y);
        screen.Frame();
        screen.Frame();
        ImRect copy = screen.ItemRect("コピー"), mode = screen.ItemRect("アドバイス文");
        EXPECT_FALSE(copy.Overlaps(mode)) << width << " at scale " << scale;
        EXPECT_LE(copy.Max.x, ImGui::GetIO().DisplaySize.x);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledScreen, ::testing::Values(1.0f, 1.5f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return "x" + std::to_string(static_cast<int>(info.param * 100));
                         });
