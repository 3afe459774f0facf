#include <gtest/gtest.h>

#include "core/utils/money.h"

namespace varnek {
namespace {

// Halves go away from zero, on the double as it is held: 1.005 lies below its half and
// stays 1.0, while 2.675 times 100 rounds to exactly 267.5 and goes up.
TEST(RoundMoneyTest, RoundsToCentsWithHalvesAwayFromZero)
{
    const struct
    {
        double amount;
        double expected;
    } cases[] = {
        {-0.125, -0.13}, {1.005, 1.0},    {2.675, 2.68}, {0.5, 0.5},
        {-0.5, -0.5},    {0.125, 0.13},   {0.005, 0.01}, {-0.005, -0.01},
        {12.344, 12.34}, {12.345, 12.35}, {0.0, 0.0},    {1e9 + 0.004, 1e9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_DOUBLE_EQ(roundMoney(c.amount), c.expected);
    }
}

} // namespace
} // namespace varnek
