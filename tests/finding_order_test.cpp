// The AI suggestions listed in the text's order: by place, the reply's order at one place, those not found last.
#include "text/finding_order.h"

#include <gtest/gtest.h>

TEST(TextOrder, ByPlaceWithTheUnfoundLast)
{
    auto at = [](bool placed, size_t begin) {
        Finding f;
        f.placed = placed;
        f.begin = begin;
        return f;
    };
    const std::vector<Finding> findings = {at(true, 30), at(false, 0), at(true, 5), at(true, 30), at(false, 99),
                                           at(true, 0)};
    EXPECT_EQ(TextOrder(findings), (std::vector<size_t>{5, 2, 0, 3, 1, 4}));
    EXPECT_TRUE(TextOrder({}).empty());
}
