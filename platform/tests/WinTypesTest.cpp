/*
 * Checks how coordinates and colours pack into integers.
 */
#include <gtest/gtest.h>

#include "platform/WinTypes.h"

TEST(WinTypes, WordAndColourMacros)
{
    LPARAM lp = MAKELPARAM(-5, 300);
    // The low word 0xFFFB is sign-extended to -5.
    EXPECT_EQ(GET_X_LPARAM(lp), -5);
    EXPECT_EQ(HIWORD(lp), 300);
    EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}
