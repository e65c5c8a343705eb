#include "client/usage.h"

#include <gtest/gtest.h>

// The price that applies: a model's own family, else the nearest earlier generation of its tier; none for a model
// outside the tiers.
TEST(Usage, PricesFollowTheModelsFamily)
{
    CostSettings settings = DefaultCostSettings();
    struct Case {
        const char* model;
        const char* family; // "" for none
    } cases[] = {
        {"gemini-2.5-flash", "gemini-2.5-flash"},
        {"gemini-2.5-flash-002", "gemini-2.5-flash"},
        {"gemini-2.5-flash-lite", "gemini-2.5-flash-lite"},
        {"gemini-2.5-flash-lite-preview-09-2025", "gemini-2.5-flash-lite"},
        {"gemini-3-pro-preview", "gemini-3-pro"},
        {"gemini-3.8-flash", "gemini-3-flash"},   // a later generation: the latest priced one of its tier
        {"gemini-4-neon", ""},                    // no tier in the name
        {"gemini-flash-latest", "gemini-3-flash"}, // an alias: the latest of its tier
        {"gemma-3-27b-it", ""},
    };
    for (const Case& c : cases) {
        const Price* price = PriceFor(settings, c.model);
        EXPECT_EQ(price ? price->family : "", c.family) << c.model;
    }
    Usage usage{1000000, 100000, 100000, 200000, 1200000, true};
    // 800k fresh at 0.30, 200k cached at 0.03, 200k output and thinking at 2.50.
    EXPECT_NEAR(EstimateCostDollars(settings, "gemini-2.5-flash", usage), 0.24 + 0.006 + 0.5, 1e-9);
    EXPECT_LT(EstimateCostDollars(settings, "gemma-3-27b-it", usage), 0.0);
    EXPECT_LT(EstimateCostDollars(settings, "gemini-2.5-flash", Usage{}), 0.0);
}

TEST(Usage, CostTextsAndSettingLines)
{
    EXPECT_EQ(CostInYen(0.0027, 150), "約 ¥0.4");
    EXPECT_EQ(CostInYen(0.0001, 150), "約 ¥0.1 未満");
    EXPECT_EQ(CostInYen(1.0, 150), "約 ¥150");
    EXPECT_EQ(CostInDollars(0.003), "$0.003");
    EXPECT_EQ(CostInDollars(12.345), "$12.35");

    // Written out and read back, an edited price replaces its family's; lines of another kind are not taken.
    CostSettings edited = DefaultCostSettings();
    ASSERT_TRUE(ReadCostSettingLine(edited, "Price=gemini-2.5-flash 0.5 3 0.05"));
    ASSERT_TRUE(ReadCostSettingLine(edited, "Price=gemini-9-pro 4 20 1"));
    ASSERT_TRUE(ReadCostSettingLine(edited, "YenPerDollar=142.5"));
    for (const char* bad : {"Price=gemini-2.5-flash 0.5 3", "Price=GEMINI 1 1 1", "Price=x -1 1 1",
                            "YenPerDollar=0", "YenPerDollar=nan", "Model=gemini-2.5-flash"})
        EXPECT_FALSE(ReadCostSettingLine(edited, bad)) << bad;
    CostSettings back = DefaultCostSettings();
    for (const std::string& line : CostSettingLines(edited))
        EXPECT_TRUE(ReadCostSettingLine(back, line)) << line;
    EXPECT_EQ(CostSettingLines(back), CostSettingLines(edited));
    EXPECT_EQ(PriceFor(back, "gemini-2.5-flash")->input, 0.5);
    EXPECT_EQ(back.yenPerDollar, 142.5);

    // Today's total starts again on a new day.
    DailyCost day;
    AddToDailyCost(day, "2027-01-02", 0.01, Usage{100, 10, 5, 0, 115, true});
    AddToDailyCost(day, "2027-01-02", 0.02, Usage{200, 20, 5, 0, 225, true});
    DailyCost read;
    ASSERT_TRUE(ReadDailyCostLine(read, DailyCostLine(day)));
    EXPECT_NEAR(read.dollars, 0.03, 1e-9);
    EXPECT_EQ(read.usage.input, 300);
    AddToDailyCost(read, "2027-01-03", 0.001, Usage{1, 1, 0, 0, 2, true});
    EXPECT_NEAR(read.dollars, 0.001, 1e-9);
    EXPECT_EQ(read.usage.input, 1);
    EXPECT_FALSE(ReadDailyCostLine(read, "CostToday=yesterday"));

    EXPECT_EQ(UsageLine(Usage{1234, 567, 89, 0, 1890, true}, 0.0027, "gemini-3-flash-002", 150),
              "入力 1,234 / 出力 567 / 思考 89 トークン・約 ¥0.4 (gemini-3-flash-002)");
}
