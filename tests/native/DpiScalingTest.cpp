#include <gtest/gtest.h>

#include <algorithm>

#include "DpiScaling.h"

TEST(DpiPercentTable, HoldsTwelveRisingPercentagesWithout275)
{
    EXPECT_EQ(ArraySize(dpiPercentTable), 12u);
    EXPECT_EQ(dpiPercentTable[0], 100u);
    EXPECT_EQ(dpiPercentTable[6], 250u);
    EXPECT_EQ(dpiPercentTable[7], 300u);
    EXPECT_EQ(dpiPercentTable[11], 500u);
    EXPECT_EQ(std::count(std::begin(dpiPercentTable), std::end(dpiPercentTable), 275u), 0);
    EXPECT_TRUE(std::is_sorted(std::begin(dpiPercentTable), std::end(dpiPercentTable)));
}

TEST(DPIScalingInfo, DefaultsAreAllHundredAndInvalid)
{
    const DPIScalingInfo info;
    EXPECT_EQ(info.minimum, 100u);
    EXPECT_EQ(info.maximum, 100u);
    EXPECT_EQ(info.current, 100u);
    EXPECT_EQ(info.recommended, 100u);
    EXPECT_FALSE(info.valid);
}
