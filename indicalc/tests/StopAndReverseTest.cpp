// Stop-and-reverse, MIKE levels and the life-line trend state.
#include <gtest/gtest.h>

#include "indicalc/tests/Bars.h"

namespace {
// Steadily rising bars: every bar makes a new high and closes above the SAR.
std::vector<UNIKDATA> Rising(int n)
{
    // Highs climb 10000, 10100, 10200 and so on; each low is 50 below its high and each close 10
    // below. Bar 0 therefore holds the lowest low of any run starting there, 9950.
    std::vector<UNIKDATA> v;
    for (int i = 0; i < n; ++i) {
        UNIKDATA u {};
        u.date = 20240101 + i;
        u.high = 10000 + 100 * i;
        u.low = u.high - 50;
        u.open = u.close = u.high - 10;
        u.volume = 1;
        v.push_back(u);
    }
    return v;
}
} // namespace

TEST(StopAndReverse, NeedsMoreBarsThanItsPeriod)
{
    CTechAnalysis ta;
    auto bars = Rising(4);
    auto prop = FreshProperty();
    // The address is never meant to be read. A refused call must leave the pointer as it was, and
    // the successful call further down must overwrite it without using what it held.
    FENXIDATA* sentinel = reinterpret_cast<FENXIDATA*>(0x1000);
    FENXIDATA* rows = sentinel;
    EXPECT_FALSE(ta.GenerateSAR(bars.data(), rows, 4, 4, &prop));
    // Four bars are enough for a period of 3, so it is the null property that makes this call
    // fail.
    EXPECT_FALSE(ta.GenerateSAR(bars.data(), rows, 4, 3, nullptr));
    EXPECT_EQ(rows, sentinel);
    auto five = Rising(5);
    ASSERT_TRUE(ta.GenerateSAR(five.data(), rows, 5, 4, &prop));
    // Rows before the first SAR value are filled with zeros, and nBegin marks row 4 as the first
    // row to use.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(L(rows, i, 4), 0);
    EXPECT_EQ(L(rows, 4, 4), 9950); // lowest low of bars 0..3
    EXPECT_EQ(L(rows, 4, 5), 1);
    EXPECT_EQ(prop.nBegin[4], 4);
    EXPECT_EQ(prop.byStyle[4], 5);
}

TEST(StopAndReverse, AccelerationIsAFloatCappedAtPointTwo)
{
    CTechAnalysis ta;
    auto bars = Rising(20);
    auto prop = FreshProperty();
    FENXIDATA* rows = nullptr;
    ASSERT_TRUE(ta.GenerateSAR(bars.data(), rows, 20, 4, &prop));
    double sar = 9950;
    EXPECT_EQ(L(rows, 4, 4), sar);
    // The first step uses the plain double 0.02: 9950 + 0.02 * (10400 - 9950) = 9959. The float
    // factor takes part only from row 6 on.
    sar = sar + 0.02 * (bars[4].high - sar);
    EXPECT_EQ(L(rows, 5, 4), sar);
    float af = 0.02f;
    for (int j = 6; j < 20; ++j) {
        const double t = (double)af + 0.02;
        // The sum is formed in double and then narrowed to float, so rounding piles up. After nine
        // increases it sits just under 0.2 and misses the cap; the tenth, at row 15, is cut to
        // 0.2f. Exact comparison needs the same widths here.
        af = t >= 0.2 ? 0.2f : (float)t;
        if (j == 14) {
            EXPECT_EQ((double)af, 0.19999998807907104); // nine increases
        }
        if (j == 15) {
            EXPECT_EQ(af, 0.2f);
        }
        sar = sar + af * (bars[j - 1].high - sar);
        ASSERT_EQ(L(rows, j, 4), sar) << j;
        ASSERT_EQ(L(rows, j, 5), 1);
    }
}

TEST(StopAndReverse, ReversalOnTheLastBarStartsTheNewTrendThere)
{
    CTechAnalysis ta;
    auto bars = Rising(9);
    bars[7].close = 9000; // below the SAR of bar 7: the trend turns at bar 8
    // The low goes below the lowered close so that the bar stays well formed.
    bars[7].low = 8990;
    auto prop = FreshProperty();
    FENXIDATA* rows = nullptr;
    ASSERT_TRUE(ta.GenerateSAR(bars.data(), rows, 9, 4, &prop));
    EXPECT_EQ(L(rows, 8, 5), -1);
    int hh = 0;
    // The falling trend starts from the highest high of the four bars before the turn, bars 4 to
    // 7, here 10700. This mirrors the rising start, which takes the lowest low of four bars.
    for (int k = 4; k <= 7; ++k)
        hh = std::max(hh, bars[k].high);
    EXPECT_EQ(L(rows, 8, 4), hh);
}

TEST(StopAndReverse, MikeLevelsKeepTheirFixedFirstRow)
{
    CTechAnalysis ta;
    auto bars = Walk(40);
    auto prop = FreshProperty();
    FENXIDATA* rows = nullptr;
    ta.GenerateMike(bars.data(), rows, 40, 10, &prop);
    // The period passed is 10, yet the six level lines all begin at row 25.
    for (int k = 2; k <= 7; ++k) {
        EXPECT_EQ(prop.nBegin[k], 25);
        EXPECT_EQ(prop.nEnd[k], 0);
    }
    EXPECT_EQ(prop.byStyle[2], 9);
    EXPECT_EQ(prop.byStyle[7], 1);
    const double* l = rows[30].dLine;
    EXPECT_EQ(l[2], 2 * l[0] - l[1]);
    EXPECT_EQ(l[7], 2 * l[12] - l[8]);
    EXPECT_EQ(l[3], l[0] + l[11] - l[1]);
}

TEST(StopAndReverse, LifeLineStateTable)
{
    CTechAnalysis ta;
    std::vector<FENXIDATA> rows(2);
    std::memset(rows.data(), 0, sizeof(FENXIDATA) * 2);
    FENXIDATA* p = rows.data();
    auto set = [&](double c3a, double c3b, double c4a, double c4b, double m64, double m128) {
        rows[0].dLine[3] = c3a, rows[1].dLine[3] = c3b;
        rows[0].dLine[4] = c4a, rows[1].dLine[4] = c4b;
        for (auto& r : rows)
            r.dLine[1] = m64, r.dLine[2] = m128;
    };
    EXPECT_EQ(ta.GetLifeLineQSState(p, 0, 0, 1), -1); // empty range
    set(-10, 5, -10, 5, 20, 10);
    EXPECT_EQ(ta.GetLifeLineQSState(p, 0, 2, 0), 1); // tolerance 10 while neither
    EXPECT_EQ(ta.GetLifeLineQSState(p, 0, 2, 1), 0); // no tolerance once a state holds
    set(5, 5, 5, 5, 10, 20);
    EXPECT_EQ(ta.GetLifeLineQSState(p, 0, 2, 1), 0); // rising but MA64 below MA128
    set(-5, -5, -5, -1, 10, 20);
    EXPECT_EQ(ta.GetLifeLineQSState(p, 0, 2, 1), -1);
    set(-5, 3, -5, -5, 10, 20);
    EXPECT_EQ(ta.GetLifeLineQSState(p, 0, 2, 1), 0); // verdicts differ
}

TEST(StopAndReverse, LifeLineQSNeedsThreeBarsForAState)
{
    CTechAnalysis ta;
    auto bars = Walk(2);
    auto prop = FreshProperty();
    FENXIDATA* rows = nullptr;
    ta.GenerateLifeLineQS(bars.data(), rows, 2, &prop, 0x4853);
    EXPECT_EQ(L(rows, 0, 5), 0);
    EXPECT_EQ(L(rows, 1, 5), 0);
    EXPECT_EQ(prop.nEnd[1], 0);
    EXPECT_EQ(prop.byStyle[5], 12);
    EXPECT_EQ(prop.byStyle[3], 14);
    auto more = Walk(10);
    // The row pointer and property of the short run are passed in again, so a second run has to
    // replace the earlier results.
    ta.GenerateLifeLineQS(more.data(), rows, 10, &prop, 0x4853);
    EXPECT_EQ(L(rows, 1, 3), (L(rows, 1, 1) - L(rows, 0, 1)) * 10000 / L(rows, 0, 1));
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(L(rows, i, 5), L(rows, i, 6) * 1000);
}

TEST(StopAndReverse, LifeLineQSBaseLineStartsAtZero)
{
    // the base line (line 0) of rows 0 and 1 is 0 on every series, with or without a property
    CTechAnalysis ta;
    const auto bars = Walk(10);
    for (int n : {1, 2, 3, 10})
        for (bool withProp : {true, false}) {
            // Eight combinations run through the same checks, and the trace names the one that
            // failed.
            SCOPED_TRACE(testing::Message() << n << " bars, property " << withProp);
            auto prop = FreshProperty();
            FENXIDATA* rows = nullptr;
            ta.GenerateLifeLineQS(const_cast<UNIKDATA*>(bars.data()), rows, n, withProp ? &prop : nullptr, 0x4853);
            ASSERT_NE(rows, nullptr);
            for (int i = 0; i < std::min(n, 2); ++i)
                EXPECT_EQ(L(rows, i, 0), 0.0) << i;
            // Row 2 includes the closes of bars 0 and 1 although their own rows show 0, so the sum
            // cannot be built from the stored line.
            if (n > 2) { // the rows after keep the running sum of the closes
                EXPECT_EQ(L(rows, 2, 0), (double)bars[0].close + bars[1].close + bars[2].close);
            }
            if (n > 1) {
                EXPECT_EQ(L(rows, 1, 1), ((double)bars[0].close + bars[1].close) / 2);
            }
        }
}
