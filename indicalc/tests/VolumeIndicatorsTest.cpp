// Volume, breadth and directional indicators.
#include <gtest/gtest.h>

#include <cmath>

#include "indicalc/tests/Bars.h"

TEST(Volume, VolumeAveragesGrowThenSlide)
{
    CTechAnalysis ta;
    // The last volume would be negative as a signed 32-bit number, which would spoil both the line
    // and its averages.
    auto bars = MakeBars({{1, 1, 1, 1, 100}, {1, 1, 1, 1, 200}, {1, 1, 1, 1, 600}, {1, 1, 1, 1, 0xFFFFFFF0u}});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateVOL(bars.data(), rows, 4, 2, 5, &prop);
    EXPECT_EQ(L(rows, 0, 2), 100);
    EXPECT_EQ(L(rows, 1, 2), 150);
    EXPECT_EQ(L(rows, 2, 2), 400);
    EXPECT_EQ(L(rows, 3, 0), 4294967280.0); // volume read unsigned
    // The five-bar window is not full at row 3, so the sum is divided by the four bars present.
    EXPECT_EQ(L(rows, 3, 3), (100.0 + 200 + 600 + 4294967280.0) / 4);
    EXPECT_EQ(prop.byStyle[0], 11);
}

TEST(Volume, OBVCountsAnUnchangedCloseAsARise)
{
    CTechAnalysis ta;
    auto bars = MakeBars({{1, 1, 1, 10, 50000}, {1, 1, 1, 10, 30000}, {1, 1, 1, 9, 10000}});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateOBV(bars.data(), rows, 3, 2, &prop);
    // The first bar has no earlier close to compare with, so its volume is left out. After that
    // volumes count in ten-thousands: 30000 adds 3 and 10000 takes away 1.
    EXPECT_EQ(L(rows, 0, 0), 0);
    EXPECT_EQ(L(rows, 1, 0), 3);
    EXPECT_EQ(L(rows, 2, 0), 2);
    EXPECT_EQ(L(rows, 2, 1), 2.5);
    EXPECT_EQ(prop.nBegin[0], 1);
}

TEST(Volume, VRBeforeItsPeriodAndWithoutFallsIsZero)
{
    CTechAnalysis ta;
    auto bars =
        MakeBars({{1, 1, 1, 10, 100}, {1, 1, 1, 11, 200}, {1, 1, 1, 12, 300}, {1, 1, 1, 12, 400}, {1, 1, 1, 11, 500}});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateVR(bars.data(), rows, 5, 2, &prop);
    EXPECT_EQ(L(rows, 0, 0), 0);
    EXPECT_EQ(L(rows, 1, 0), 0);
    // The window holds two rises, no falls and no unchanged bars, so the divisor is zero and the
    // row gets 0.
    EXPECT_EQ(L(rows, 2, 0), 0); // rises only: nothing below the line
    EXPECT_EQ(L(rows, 3, 1), 300);
    EXPECT_EQ(L(rows, 3, 3), 400);
    // An unchanged close gives half its volume to each side. Bars 2 and 3 yield 500 / 200 * 100 =
    // 250.
    EXPECT_EQ(L(rows, 3, 0), (300 + 400 * 0.5) / (0 + 400 * 0.5) * 100);
    EXPECT_EQ(L(rows, 4, 0), (0 + 400 * 0.5) / (500 + 400 * 0.5) * 100);
    EXPECT_EQ(prop.nBegin[0], 2);
}

TEST(Volume, EMV2BarWithoutVolumeHasNoRatioAndNoMovement)
{
    CTechAnalysis ta;
    auto bars = MakeBars({{10, 12, 8, 10, 100}, {10, 14, 9, 12, 0}, {12, 15, 11, 14, 300}});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateEMV2(bars.data(), rows, 3, 2, 2, &prop);
    EXPECT_EQ(L(rows, 1, 1), 0);
    EXPECT_EQ(L(rows, 1, 3), 0);
    // bar 2: volume average over rows 1, 2 of line 0 (row 1 holds 0)
    const double v = (0.0 + 300) / 2 / 300;
    EXPECT_EQ(L(rows, 2, 1), v);
    const double mid = (15.0 + 11 - 14 - 9) * 100 / (15 + 11);
    // The ranges of bars 1 and 2 are averaged, so the bar without volume still counts here.
    const double avgRange = (5.0 + 4) / 2;
    EXPECT_EQ(L(rows, 2, 3), 100 * mid * v * 4 / avgRange);
}

TEST(Volume, ADXEqualMovementsCountNeitherWay)
{
    CTechAnalysis ta;
    auto bars = MakeBars({{100, 110, 90, 100, 1}, {100, 120, 80, 100, 1}, {100, 125, 85, 110, 1}});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateADX(bars.data(), rows, 3, 2, 2, &prop);
    // The high rises by 10 and the low falls by 10, so neither direction wins and both movements
    // are 0.
    EXPECT_EQ(L(rows, 1, 1), 0);
    EXPECT_EQ(L(rows, 1, 2), 0);
    EXPECT_EQ(L(rows, 1, 0), 40);
    // The high gains 5 while the low rises, so only the upward movement counts. The two true
    // ranges of 40 add up to 80, giving 5 * 100 / 80 = 6.25. With nothing on the other side the
    // balance is 100.
    EXPECT_EQ(L(rows, 2, 1), 5);
    EXPECT_EQ(L(rows, 2, 2), 0);
    EXPECT_EQ(L(rows, 2, 3), 80);
    EXPECT_EQ(L(rows, 2, 6), 5.0 * 100 / 80);
    EXPECT_EQ(L(rows, 2, 9), 100);
    EXPECT_EQ(prop.nBegin[10], 4);
}

TEST(Volume, DMIAverageOfADXStartsAtItsSecondPeriod)
{
    CTechAnalysis ta;
    auto bars = Walk(20);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateDMI(bars.data(), rows, 20, 14, 6, &prop);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(L(rows, i, 11), 0);
    // The second average is the mean of two single rows, six apart, and not of all rows between
    // them.
    EXPECT_EQ(L(rows, 6, 11), (L(rows, 0, 10) + L(rows, 6, 10)) * 0.5);
    EXPECT_EQ(prop.nBegin[11], 21);
}

TEST(Volume, ChaikinWithTheTableDefaults)
{
    CTechAnalysis ta;
    auto bars = Walk(30);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateChaikin(bars.data(), rows, 30, 3, 10, 14, &prop);
    EXPECT_EQ(prop.nBegin[1], 10);
    // The second line needs the long period and the averaging period together, 10 + 14.
    EXPECT_EQ(prop.nBegin[2], 24);
    EXPECT_EQ(prop.byStyle[0], 4);
    const UNIKDATA& b = bars[0];
    // The divisor is high plus low, not the range, so a bar whose high equals its low still gives
    // a finite value.
    EXPECT_EQ(L(rows, 0, 4), (double)(uint32_t)b.volume * (2.0 * b.close - b.high - b.low) / ((double)b.high + b.low));
}

TEST(Volume, DivisionsByZeroGiveZero)
{
    CTechAnalysis ta;
    // flat bars without volume: no range, no change, no volume
    auto bars = Closes({100, 100, 100, 100, 100}, 0);
    auto prop = FreshProperty();
    FENXIDATA* rows = nullptr;
    // True when all values of the given lines are finite. This catches the infinity of x / 0 as
    // well as the NaN of 0 / 0.
    auto none = [&](int lines) {
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < lines; ++k)
                if (!std::isfinite(L(rows, i, k)))
                    return false;
        return true;
    };
    ta.GenerateWVAD(bars.data(), rows, 5, 3, &prop);
    EXPECT_TRUE(none(21));
    ta.GenerateASI(bars.data(), rows, 5, 3, &prop);
    EXPECT_TRUE(none(21));
    ta.GenerateEMV(bars.data(), rows, 5, 2, 2, &prop);
    EXPECT_TRUE(none(21));
    ta.GenerateMASS(bars.data(), rows, 5, 2, 2, &prop);
    EXPECT_TRUE(none(21));
    ta.GenerateBRAR(bars.data(), rows, 5, 3, &prop);
    EXPECT_TRUE(none(21));
    ta.GenerateCR(bars.data(), rows, 5, 3, 1, 2, 3, 4, &prop);
    EXPECT_TRUE(none(21));
    ta.GenerateVR(bars.data(), rows, 5, 2, &prop);
    EXPECT_TRUE(none(21));
    // Prices of zero also make earlier closes and price averages zero, which are the divisors of
    // the indicators below.
    auto zero = Closes({0, 0, 0, 0, 0}, 0);
    ta.GenerateLifeLineQS(zero.data(), rows, 5, &prop, 0);
    EXPECT_TRUE(none(21));
    ta.GenerateBIAS(zero.data(), rows, 5, 2, 3, 4, &prop);
    EXPECT_TRUE(none(21));
    ta.GenerateROC(zero.data(), rows, 5, 2, 3, &prop);
    EXPECT_TRUE(none(21));
    ta.GenerateChaikin(zero.data(), rows, 5, 2, 3, 4, &prop);
    EXPECT_TRUE(none(21));
}

TEST(Volume, ASumWindowLongerThanTheSeriesTakesEveryBarSoFar)
{
    CTechAnalysis ta;
    auto bars = MakeBars({{100, 120, 90, 110, 500},
                          {110, 130, 100, 105, 700},
                          {105, 111, 99, 108, 300},
                          {108, 125, 104, 121, 900},
                          {121, 122, 110, 112, 400}});
    auto prop = FreshProperty();
    FENXIDATA* rows = nullptr;
    // Mass index: line 0 sums line 4 over a window of 9 rows, longer than the 5 bars.
    ta.GenerateMASS(bars.data(), rows, 5, 9, 2, &prop);
    // The expected value is added up from the oldest row in the same order, because the comparison
    // is exact.
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) {
        sum += L(rows, i, 4);
        EXPECT_EQ(L(rows, i, 0), sum) << "MASS row " << i;
    }
    // Ease of movement: line 4 sums (change of the mid-price x range) / volume, likewise.
    ta.GenerateEMV(bars.data(), rows, 5, 9, 2, &prop);
    sum = 0.0;
    for (int i = 0; i < 5; ++i) {
        const UNIKDATA& b = bars[(size_t)i];
        const double range = (double)(b.high - b.low), mid = (b.high + b.low) * 0.5;
        // The first bar has no earlier mid-price, so its whole mid-price counts as the change: 30
        // * 105 / 500 = 6.3.
        const double prevMid = i ? (bars[(size_t)i - 1].high + bars[(size_t)i - 1].low) * 0.5 : 0.0;
        sum += (i ? (mid - prevMid) * range : range * mid) / (double)b.volume;
        EXPECT_EQ(L(rows, i, 4), sum) << "EMV row " << i;
    }
}

TEST(Volume, BRARFirstRowTakesItsOwnOpenAsThePreviousClose)
{
    CTechAnalysis ta;
    auto bars = MakeBars({{100, 120, 90, 110, 1}, {110, 130, 100, 105, 1}});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateBRAR(bars.data(), rows, 2, 5, &prop);
    EXPECT_EQ(L(rows, 0, 8), 20.0 / 10 * 100);
    EXPECT_EQ(L(rows, 0, 9), 20.0 / 10 * 100);
    // The second open equals the first close, so both ratios agree here too: 40 / 20 * 100 = 200.
    EXPECT_EQ(L(rows, 1, 8), (20.0 + 20) / (10 + 10) * 100);
    EXPECT_EQ(L(rows, 1, 9), (20.0 + 20) / (10 + 10) * 100);
}

TEST(Volume, CRWindowSumsMatchTheDirectSumBitForBit)
{
    CTechAnalysis ta;
    auto bars = Walk(200, 3);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateCR(bars.data(), rows, 200, 26, 10, 20, 40, 62, &prop);
    // Element 0 stays zero because bar 0 has no earlier bar to take a middle price from.
    std::vector<double> t1(200, 0.0), t2(200, 0.0);
    for (int i = 1; i < 200; ++i) {
        // The division by 3 leaves values that doubles cannot hold exactly, so the order of
        // summing shows in the last bits.
        const double m = (double)(bars[i - 1].high + bars[i - 1].low + bars[i - 1].close) / 3;
        // Negative differences are kept, not cut to zero.
        t1[i] = bars[i].high - m;
        t2[i] = m - bars[i].low;
    }
    for (int i = 1; i < 200; ++i) {
        double a = 0, b = 0;
        // Each window is summed afresh from its oldest bar. A sum that adds the new bar and
        // subtracts the old one could keep rounding errors and fail the exact comparison.
        for (int j = std::max(0, i - 25); j <= i; ++j)
            a += t1[j], b += t2[j];
        ASSERT_EQ(L(rows, i, 3), a);
        ASSERT_EQ(L(rows, i, 4), b);
        ASSERT_EQ(L(rows, i, 5), a / b * 100);
    }
    // The last average starts after the 26-bar window plus its own 62 bars.
    EXPECT_EQ(prop.nBegin[9], 88);
}
