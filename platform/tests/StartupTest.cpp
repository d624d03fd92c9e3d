#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

// The platform's start-up has run in the test main by now.
TEST(Startup, MarketClockAndDecimalPoint)
{
    time_t t = 0; // 1970-01-01 00:00 UTC is 08:00 in Shanghai
    tm local;
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_hour, 8);
    char buf[32];
    snprintf(buf, sizeof buf, "%.2f", 1.5);
    EXPECT_STREQ(buf, "1.50");
    EXPECT_DOUBLE_EQ(atof("2.25"), 2.25);
}
