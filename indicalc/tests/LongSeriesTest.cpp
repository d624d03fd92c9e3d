// Series longer than the blocks of rows the generators work in: every row must come out as the
// direct window formula gives it, across the block seams.
#include <gtest/gtest.h>

#include <algorithm>

#include "indicalc/tests/Bars.h"

namespace {
const int kLong = 9001; // a little over two blocks of 4096 rows

// Direct mean of the close over the window ending at i (shorter at the start).
double WindowMean(const std::vector<UNIKDATA>& b, int i, int p)
{
    int64_t s = 0;
    const int first = std::max(0, i - p + 1);
    for (int j = first; j <= i; ++j)
        s += b[(size_t)j].close;
    return (double)s / (i - first + 1);
}
} // namespace

TEST(LongSeries, WindowsMatchTheDirectFormulaAcrossBlocks)
{
    auto bars = Walk(kLong, 31);
    CTechAnalysis ta;
    auto prop = FreshProperty();
    FENXIDATA* rows = nullptr;

    // a period longer than a block as well as short ones
    ta.GenerateMA3(bars.data(), rows, kLong, 5, 60, 4100, &prop, 0);
    ASSERT_NE(rows, nullptr);
    for (int i = 0; i < kLong; ++i) {
        ASSERT_EQ(L(rows, i, 1), WindowMean(bars, i, 5)) << i;
        ASSERT_EQ(L(rows, i, 2), WindowMean(bars, i, 60)) << i;
        ASSERT_EQ(L(rows, i, 3), WindowMean(bars, i, 4100)) << i;
    }

    const int p = 30;
    ta.GenerateMike(bars.data(), rows, kLong, p, &prop);
    for (int i = 0; i < kLong; ++i) {
        int hi = 0, lo = bars[(size_t)i].low;
        for (int j = std::max(0, i - p + 1); j <= i; ++j) {
            hi = std::max(hi, bars[(size_t)j].high);
            lo = std::min(lo, bars[(size_t)j].low);
        }
        ASSERT_EQ(L(rows, i, 9), hi) << i;
        ASSERT_EQ(L(rows, i, 10), lo) << i;
    }

    // the volume sums are taken term by term, oldest first
    ta.GenerateMAW(bars.data(), rows, kLong, 9, &prop);
    for (int i = 0; i < kLong; ++i) {
        double s = 0;
        for (int j = std::max(0, i - 8); j <= i; ++j)
            s += (double)(uint32_t)bars[(size_t)j].volume / 1000;
        ASSERT_EQ(L(rows, i, 2), s) << i;
    }
}

TEST(LongSeries, LifeLineStateFollowsItsOwnRuleAcrossBlocks)
{
    auto bars = Walk(kLong, 47);
    CTechAnalysis ta;
    auto prop = FreshProperty();
    FENXIDATA* rows = nullptr;
    ta.GenerateLifeLineQS(bars.data(), rows, kLong, &prop, 0);
    ASSERT_NE(rows, nullptr);
    int state = 1, changes = 0;
    for (int i = 1; i < kLong; ++i) {
        ASSERT_EQ(L(rows, i, 3), (L(rows, i, 1) - L(rows, i - 1, 1)) * 10000 / L(rows, i - 1, 1)) << i;
        if (i < 2)
            continue;
        const int next = ta.GetLifeLineQSState(rows, i - 2, i, state);
        changes += next != state;
        state = next;
        ASSERT_EQ(L(rows, i, 6), state) << i;
    }
    EXPECT_GT(changes, 10); // the walk does change trend
}

TEST(LongSeries, TradeAdviceTrendEqualsTheStrengthOfItsAverages)
{
    // a stretch without closes makes the averages 0, where the strength looks two bars back
    auto bars = Walk(6000, 5);
    for (int i = 3000; i < 3100; ++i)
        bars[(size_t)i].close = 0;
    CTechAnalysis ta;
    CArray<_SIG_TABLE> sig;
    ASSERT_TRUE(ta.MountVLMAdvSys(sig, true, "600000", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6000, bars.data(), false, false,
                                  false, false, false));
    // the long-term run: middle and short average 25 bars, long 75
    auto prop = FreshProperty();
    FENXIDATA* rows = nullptr;
    ta.GenerateMA3(bars.data(), rows, 6000, 25, 25, 75, &prop, 0);
    const CArray<_SIG_TABLE>& h = *ta.GetLastSysSig();
    ASSERT_EQ(h.GetSize(), 6000 - 3);
    int checked = 0;
    for (int i = 3; i < 6000; ++i) {
        const _SIG_TABLE& r = h.GetAt(i - 3);
        if (bars[(size_t)i].close <= 0)
            continue;
        ASSERT_EQ(r.nQS, ta.GetQS(rows, 3, 2, i)) << i;
        ASSERT_EQ(r.byQS[0], (BYTE)ta.GetQS(rows, 3, i)) << i;
        ++checked;
    }
    EXPECT_EQ(checked, 6000 - 3 - 100);
}
