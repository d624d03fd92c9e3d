// Averages, price chart and bands.
#include <gtest/gtest.h>

#include <cmath>

#include "indicalc/tests/Bars.h"

namespace {
// Reference average for the exact comparisons below. Near the start the window shrinks and the
// divisor with it: for i = 1 and p = 5 it sums bars 0 and 1 and divides by 2. The closes are
// integers, so the sum in doubles is exact and only the division rounds.
double Mean(const std::vector<UNIKDATA>& b, int i, int p)
{
    int first = std::max(0, i - p + 1);
    double s = 0;
    for (int j = first; j <= i; ++j)
        s += b[j].close;
    return s / (i - first + 1);
}
} // namespace

TEST(MovingAverages, MA5GrowingWindowsAndFirstValidRows)
{
    CTechAnalysis ta;
    auto bars = Walk(30);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateMA5(bars.data(), rows, 30, 5, 10, 20, 60, 120, &prop, 0);
    const int p[5] = {5, 10, 20, 60, 120};
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k < 5; ++k)
            ASSERT_EQ(L(rows, i, k + 1), Mean(bars, i, p[k])) << i << "/" << k;
    // The first valid row is the period less one and isn't clamped to the series: 119 is expected
    // with just 30 bars. Rows before it still hold the shorter means checked above.
    const int nb[5] = {4, 9, 19, 59, 119};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(prop.nBegin[k + 1], nb[k]);
        EXPECT_EQ(prop.nEnd[k + 1], 30);
    }
    // line 0 holds the sums of the last average: here every bar so far
    EXPECT_EQ(L(rows, 29, 0), Mean(bars, 29, 120) * 30);
}

TEST(MovingAverages, PeriodOneIsTheClose)
{
    CTechAnalysis ta;
    auto bars = Walk(20);
    FENXIDATA* rows = nullptr;
    ta.GenerateMA5(bars.data(), rows, 20, 25, 25, 75, 5, 1, nullptr, 0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(L(rows, i, 5), bars[i].close);
}

// The new close is divided as an integer before it is added: 101 / 3 gives 33, not 33.67, so row 1
// is 33 + 66.67 = 99.67.
TEST(MovingAverages, SMATruncatesTheNewValueTerm)
{
    CTechAnalysis ta;
    auto bars = Closes({100, 101});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateSMA(bars.data(), rows, 2, 3, 3, 3, 3, 3, &prop, 0);
    EXPECT_EQ(L(rows, 0, 1), 100);
    EXPECT_EQ(L(rows, 1, 1), 33 + 100.0 * 2 / 3);
    EXPECT_TRUE(prop.bOverlay);
}

TEST(MovingAverages, ExponentialAveragesAreInDoubles)
{
    CTechAnalysis ta;
    auto bars = Closes({100000, 100013, 99987, 100500});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateEXPMA(bars.data(), rows, 4, 5, 0, 12, 60, &prop, 0);
    double e = 100000;
    for (int i = 1; i < 4; ++i) {
        e = (e * 11 + 2.0 * bars[i].close) / 13;
        EXPECT_EQ(L(rows, i, 2), e);
    }
    // a period of 0 still weighs: (L' x -1 + 2 x close) / 1
    EXPECT_EQ(L(rows, 1, 1), -100000.0 + 2 * 100013.0);
}

TEST(MovingAverages, KLineCopiesTheBarsOnlyWithAProperty)
{
    CTechAnalysis ta;
    auto bars = Walk(3);
    UNIKDATA* copy = nullptr;
    // Starting at -1 tells an untouched count from one set to 0.
    int count = -1;
    FENXIDATA* rows = nullptr;
    ta.GenerateKLINE(bars.data(), 3, copy, count, rows, nullptr, nullptr, "600000", 0x4853);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(rows, nullptr);
    auto prop = FreshProperty();
    ta.GenerateKLINE(bars.data(), 3, copy, count, rows, &prop, nullptr, "600000", 0x4853);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::memcmp(copy, bars.data(), 3 * sizeof(UNIKDATA)), 0);
    // The copy is a separate array that the caller has to release with delete[]; the checks after
    // this read the rows and the original bars.
    delete[] copy;
    EXPECT_EQ(L(rows, 2, 4), bars[2].date);
    EXPECT_EQ(L(rows, 1, 2), bars[1].low);
    EXPECT_EQ(prop.byStyle[0], 2);
    EXPECT_EQ(prop.byStyle[3], 1);
    EXPECT_EQ(prop.bHollowRise, 1);
    EXPECT_TRUE(prop.bPriceValue);
    EXPECT_STREQ(prop.szFormat, "%.2f");
}

// Constant closes give a deviation of 0, so all three band lines fall on the average. Row 0 has no
// previous average to take and stays 0, which is why the valid range begins at 3, the period, and
// not at 2 as for a plain average.
TEST(MovingAverages, BollingerOnConstantClosesAndItsRowZero)
{
    CTechAnalysis ta;
    auto bars = Closes({50000, 50000, 50000, 50000, 50000});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateBOLLIN(bars.data(), rows, 5, 3, 2, -2, 0, &prop, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(L(rows, i, 5), 0);
        for (int k = 6; k <= 8; ++k)
            EXPECT_EQ(L(rows, i, k), i == 0 ? 0 : 50000);
    }
    EXPECT_EQ(prop.nBegin[6], 3);
}

TEST(MovingAverages, BollingerBandsUseThePreviousAverage)
{
    CTechAnalysis ta;
    auto bars = Walk(30);
    FENXIDATA* rows = nullptr;
    ta.GenerateBOLLIN(bars.data(), rows, 30, 5, 0, 0, 0, nullptr, 0);
    // literal: mean squared deviation of each row's own distance to its own average
    std::vector<double> dev(30);
    // Each distance is taken from that bar's own average, not from one mean shared by the window.
    // Bar 0 is its own average and so contributes 0.
    for (int i = 0; i < 30; ++i) {
        double d = bars[i].close - Mean(bars, i, 5);
        dev[i] = d * d;
    }
    // Starts at row 1 because the middle line of row i is the average ending at i - 1: row 5
    // averages bars 0 to 4. The upper line lies two deviations above that.
    for (int i = 1; i < 30; ++i) {
        int first = std::max(0, i - 4);
        double s = 0;
        for (int j = first; j <= i; ++j)
            s += dev[j];
        const double sd = std::sqrt(s / (i - first + 1));
        EXPECT_NEAR(L(rows, i, 5), sd, 1e-6 * (1 + sd)); // running vs direct sum of squares
        EXPECT_EQ(L(rows, i, 6), Mean(bars, i - 1, 5));
        EXPECT_EQ(L(rows, i, 7), L(rows, i, 6) + 2 * L(rows, i, 5));
    }
}

// With no volume the total weight is 0, and the row is expected to be 0 instead of the result of 0
// / 0. The flag bZeroIsValue goes with that.
TEST(MovingAverages, MAWWithoutVolumeIsZeroAndStartsAtItsPeriod)
{
    CTechAnalysis ta;
    auto bars = Closes({10000, 10100, 10200}, 0);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateMAW(bars.data(), rows, 3, 2, &prop);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(L(rows, i, 0), 0);
    EXPECT_EQ(prop.nBegin[0], 2);
    EXPECT_TRUE(prop.bZeroIsValue);
}

TEST(MovingAverages, MAWIsTheVolumeWeightedTypicalPrice)
{
    CTechAnalysis ta;
    auto bars = MakeBars({{100000, 102000, 99000, 101000, 5000},
                          {101000, 103000, 100000, 102000, 7000},
                          {102000, 102500, 98000, 99000, 3000}});
    FENXIDATA* rows = nullptr;
    ta.GenerateMAW(bars.data(), rows, 3, 2, nullptr);
    // The price counts the close three times among six parts; 60000 is those 6 times the price
    // scale of 10000. Volume is in thousands. Bar 0 gives 604000 / 60000 = 10.07, weighted by 5.
    // The comparisons are exact, so keep the order of the operations.
    auto w = [&](int i) {
        const UNIKDATA& b = bars[i];
        return ((3.0 * b.close + b.open + b.high + b.low) / 60000) * ((double)b.volume / 1000);
    };
    auto v = [&](int i) { return (double)bars[i].volume / 1000; };
    EXPECT_EQ(L(rows, 0, 0), (0.0 + w(0)) / (0.0 + v(0)) * 10000);
    // With a period of 2, row 2 leaves bar 0 out. The sums run from 0.0, oldest bar first, and are
    // scaled back to stored prices at the end.
    EXPECT_EQ(L(rows, 2, 0), (0.0 + w(1) + w(2)) / (0.0 + v(1) + v(2)) * 10000);
}

TEST(MovingAverages, DMASmoothsWithTheFirstPeriod)
{
    CTechAnalysis ta;
    auto bars = Walk(15);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateDMA(bars.data(), rows, 15, 3, 6, &prop);
    // Both windows hold just bar 0 here, so the smoothing starts from 0.
    double ama = Mean(bars, 0, 3) - Mean(bars, 0, 6);
    for (int i = 1; i < 15; ++i) {
        const double dif = Mean(bars, i, 3) - Mean(bars, i, 6);
        EXPECT_EQ(L(rows, i, 2), dif);
        // The weights 2/3 and 1/3 come from the first period, 3. The second period, 6, enters
        // through the difference alone.
        ama = 2.0 * ama / 3 + dif / 3;
        EXPECT_EQ(L(rows, i, 3), ama);
    }
}

TEST(MovingAverages, LifeLinesAndChannel)
{
    CTechAnalysis ta;
    auto bars = Walk(50);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateLifeLine(bars.data(), rows, 50, &prop, 0);
    // The periods 64 and 128 are built into the generator. Both exceed the 50 bars, so the two
    // lines are expected to hold the same mean of all closes.
    EXPECT_EQ(L(rows, 49, 1), Mean(bars, 49, 64));
    EXPECT_EQ(L(rows, 49, 2), Mean(bars, 49, 128));
    EXPECT_EQ(prop.byStyle[3], 14);
    EXPECT_EQ(prop.byPenStyle[1], 4);
    EXPECT_EQ(prop.nEnd[3], 50);

    auto cp = FreshProperty();
    ta.GenerateMAChanel(bars.data(), rows, 50, 10, 5, &cp, 0);
    double hs = 0;
    // The last ten highs, averaged and raised by 5 %. The tolerance allows for a different order
    // of rounding.
    for (int j = 40; j < 50; ++j)
        hs += bars[j].high;
    EXPECT_NEAR(L(rows, 49, 5), hs / 10 * 1.05, 1e-6);
    EXPECT_EQ(cp.nBegin[5], 10);
    EXPECT_EQ(cp.nBegin[6], 5);
}
