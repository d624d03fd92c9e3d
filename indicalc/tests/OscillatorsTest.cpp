// Oscillators and momentum indicators.
#include <gtest/gtest.h>

#include <cmath>

#include "indicalc/tests/Bars.h"

TEST(Oscillators, MACDTruncatesTheCloseTermOfItsAverages)
{
    CTechAnalysis ta;
    // 2 x 100007 = 200014 is not a multiple of 13
    auto bars = Closes({100000, 100007, 100020});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateMACD(bars.data(), rows, 3, 12, 26, 9, &prop);
    // The integer literals matter: 200014 / 13 must give 15385, as in the generator. Row 1 is then
    // about 100000.38, where an untruncated term would give 100001.08; the EXPECT_NE below guards
    // that difference.
    const double e1 = 200014 / 13 + 100000.0 * 11 / 13;
    EXPECT_EQ(L(rows, 1, 2), e1);
    EXPECT_NE(L(rows, 1, 2), (2 * 100007.0) / 13 + 100000.0 * 11 / 13);
    const double e2 = 200014 / 27 + 100000.0 * 25 / 27;
    EXPECT_EQ(L(rows, 1, 5), e1 - e2);
    // The signal line uses period 9, hence 2/10 and 8/10, and starts from 0 at row 0. DIF is about
    // 0.79 here, so the signal is about 0.16.
    const double sig = 2 * (e1 - e2) / 10 + 8 * 0.0 / 10;
    EXPECT_EQ(L(rows, 1, 6), sig);
    EXPECT_EQ(L(rows, 1, 4), (e1 - e2) - sig);
    EXPECT_EQ(prop.byStyle[4], 6);
    EXPECT_EQ(prop.byStyle[0], 4);
    EXPECT_EQ(L(rows, 0, 0), 0);
}

TEST(Oscillators, RSIZeroPeriodAndFlatCloses)
{
    CTechAnalysis ta;
    auto bars = Closes({1000, 1000, 1100, 1050, 1200});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateRSI(bars.data(), rows, 5, 3, 0, &prop);
    EXPECT_EQ(L(rows, 1, 7), 0); // 0 / 0 on flat closes
    double up = 0, ch = 0;
    // Changes between neighbouring closes; entry 0 is a placeholder since bar 0 has no previous
    // close.
    const int d[5] = {0, 0, 100, -50, 150};
    for (int i = 1; i < 5; ++i) {
        // Gains and absolute changes are smoothed alike, and their ratio is the RSI. Row 2 has had
        // gains only and gives 100; at row 3 the sums are 22.22 and 38.89, which gives 57.14.
        up = std::max(d[i], 0) / 3.0 + up * 2 / 3;
        ch = std::abs(d[i]) / 3.0 + ch * 2 / 3;
        EXPECT_EQ(L(rows, i, 5), up);
        EXPECT_EQ(L(rows, i, 6), ch);
        if (ch != 0) {
            EXPECT_EQ(L(rows, i, 7), up / ch * 100);
        }
        // The second period is 0, so its line stays 0 instead of dividing by it.
        EXPECT_EQ(L(rows, i, 8), 0);
    }
    EXPECT_EQ(L(rows, 0, 0), 20);
    EXPECT_EQ(L(rows, 0, 1), 50);
    EXPECT_EQ(L(rows, 0, 2), 80);
    FENXIDATA* again = nullptr;
    ta.GenerateRSI(bars.data(), again, 5, 3, 0, nullptr);
    EXPECT_EQ(L(again, 0, 1), 0); // levels only with a description
}

// The first two bars have no range, so RSV is 0 and K and D start from 0, not from a middle value
// such as 50. Row 2 has high 130, low 90 and close 120: RSV 75, K 25, D 8.33 and J 58.33.
TEST(Oscillators, StochasticsOnAFlatFirstWindowStartAtZero)
{
    CTechAnalysis ta;
    auto bars =
        MakeBars({{100, 100, 100, 100, 1}, {100, 100, 100, 100, 1}, {100, 130, 90, 120, 1}, {120, 125, 110, 111, 1}});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateKDJ(bars.data(), rows, 4, 3, 3, 3, &prop);
    for (int i = 0; i < 2; ++i)
        for (int k = 2; k <= 5; ++k)
            EXPECT_EQ(L(rows, i, k), 0);
    const double rsv2 = (120.0 - 90) * 100 / (130 - 90);
    EXPECT_EQ(L(rows, 2, 2), rsv2);
    const double k2 = 2 * 0.0 / 3 + rsv2 / 3;
    EXPECT_EQ(L(rows, 2, 3), k2);
    const double d2 = 2 * 0.0 / 3 + k2 / 3;
    EXPECT_EQ(L(rows, 2, 5), 3 * k2 - 2 * d2);
    EXPECT_EQ(L(rows, 0, 0), 20);
    EXPECT_EQ(L(rows, 0, 1), 80);
    ta.GenerateKD(bars.data(), rows, 4, 3, 3, 3, nullptr);
    EXPECT_EQ(L(rows, 0, 1), 80); // always
    EXPECT_EQ(L(rows, 3, 5), 0);  // no J
}

TEST(Oscillators, WilliamsRRunsFromHighToLowAndIsZeroWithoutRange)
{
    CTechAnalysis ta;
    // The last close of 80 lies below its own bar's low of 90 on purpose: the window of two bars
    // takes its low of 80 from bar 1, so (150 - 80) / 70 gives 100.
    auto bars = MakeBars({{100, 100, 100, 100, 1}, {100, 150, 80, 150, 1}, {100, 140, 90, 80, 1}});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateWR(bars.data(), rows, 3, 2, 0, 0, &prop);
    EXPECT_EQ(L(rows, 0, 3), 0);
    EXPECT_EQ(L(rows, 1, 3), 0);   // close at the high
    EXPECT_EQ(L(rows, 2, 3), 100); // close at the low
}

TEST(Oscillators, BIASSkipsZeroPeriods)
{
    CTechAnalysis ta;
    auto bars = Walk(30);
    FENXIDATA* rows = nullptr;
    ta.GenerateBIAS(bars.data(), rows, 30, 6, 0, 24, nullptr);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(L(rows, i, 1), 0);
    EXPECT_NE(L(rows, 20, 0), 0);
    // Row 20 has 21 bars, fewer than the period of 24, and still gets a value from the shorter
    // window.
    EXPECT_NE(L(rows, 20, 2), 0);
}

TEST(Oscillators, ROCAndMTMWindowsAndFirstValidRows)
{
    CTechAnalysis ta;
    auto ten = Walk(10);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateROC(ten.data(), rows, 10, 12, 6, &prop);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(L(rows, i, 1), 0);
        EXPECT_EQ(L(rows, i, 2), 0);
    }
    // The first valid row of the second line is 12 + 6 - 1 = 17, filled in although there are just
    // 10 bars. MTM below begins one row later for the same periods: 12 against 11.
    EXPECT_EQ(prop.nBegin[2], 17);
    auto p2 = FreshProperty();
    ta.GenerateROC(ten.data(), rows, 10, 6, 6, &p2);
    EXPECT_EQ(p2.nBegin[2], 11);
    auto p3 = FreshProperty();
    ta.GenerateMTM(ten.data(), rows, 10, 6, 6, &p3);
    EXPECT_EQ(p3.nBegin[2], 12);
    EXPECT_EQ(L(rows, 8, 1), ten[8].close - ten[2].close);
    EXPECT_EQ(p3.nScale, 10000);
}

TEST(Oscillators, PSYWithPeriodAtLeastTheBarsWritesNothing)
{
    CTechAnalysis ta;
    auto bars = Closes({10, 11, 12, 11, 13});
    FENXIDATA* rows = nullptr;
    // Each change needs a previous close, so a period of 5 would take six bars. The rows are still
    // provided, all 0 in this line.
    ta.GeneratePSY(bars.data(), rows, 5, 5, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(L(rows, i, 3), 0);
    ta.GeneratePSY(bars.data(), rows, 5, 2, nullptr);
    EXPECT_EQ(L(rows, 1, 3), 0);
    EXPECT_EQ(L(rows, 2, 3), 100); // 11, 12 both rose
    EXPECT_EQ(L(rows, 3, 3), 1.0 / 2 * 100);
    EXPECT_EQ(L(rows, 4, 3), 1.0 / 2 * 100);
}

// These checks rebuild a line from others in the same rows, so they prove the relation between
// lines, not the inputs they read. Each generator reuses the rows, so its checks have to come
// before the next call.
TEST(Oscillators, CCIAndTRIXAndCSIFollowTheirRecurrences)
{
    CTechAnalysis ta;
    auto bars = Walk(12);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateCCI(bars.data(), rows, 12, 4, &prop);
    EXPECT_EQ(L(rows, 0, 5), 0);
    EXPECT_EQ(L(rows, 0, 0), 100);
    EXPECT_EQ(L(rows, 0, 1), -100);
    for (int i = 1; i < 12; ++i) {
        if (L(rows, i, 4) != 0) {
            EXPECT_EQ(L(rows, i, 5), (L(rows, i, 2) - L(rows, i, 3)) / (L(rows, i, 4) * 0.015));
        }
        EXPECT_EQ(L(rows, i, 2), (double)(bars[i].high + bars[i].low + bars[i].close) / 3);
    }

    ta.GenerateTRIX(bars.data(), rows, 12, 3, 2, &prop);
    double t1 = bars[0].close, t2 = bars[0].close;
    for (int i = 1; i < 12; ++i) {
        t1 = 2 * t1 / 3 + L(rows, i, 0) / 3;
        t2 = 2 * t2 / 3 + t1 / 3;
        EXPECT_EQ(L(rows, i, 2), t2);
    }
    EXPECT_EQ(prop.nScale, 100);

    ta.GenerateCSI(bars.data(), rows, 12, 3, 4, &prop);
    EXPECT_EQ(L(rows, 0, 1), 0);
    EXPECT_EQ(L(rows, 0, 4), bars[0].close);
    EXPECT_EQ(L(rows, 0, 5), bars[0].close);
}
