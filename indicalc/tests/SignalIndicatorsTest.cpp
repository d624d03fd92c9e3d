// Volume-price break-out, fund-flow and chip indicators, exchange arrows.
#include <gtest/gtest.h>

#include "indicalc/tests/Bars.h"

namespace {
// Four quiet bars of volume 1000 at close 100000, then the bar under test.
std::vector<UNIKDATA> BreakOutBars(int close, int open, uint32_t volume)
{
    auto v = Closes({100000, 100000, 100000, 100000, close}, 1000);
    v[4].open = open;
    v[4].volume = (int32_t)volume;
    return v;
}

bool Marked(int close, int open, uint32_t volume)
{
    CTechAnalysis ta;
    auto bars = BreakOutBars(close, open, volume);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    EXPECT_EQ(ta.VolumePrice(bars.data(), rows, 5, 5, 1, &prop), 0);
    return L(rows, 4, 1) == 100;
}
} // namespace

TEST(BreakOut, VolumeAndGainBounds)
{
    // the average includes the bar: with volume v it is (4000 + v) / 5
    EXPECT_TRUE(Marked(102000, 100000, 2667)); // 2 x (6667 / 5) = 2666.8 <= 2667
    EXPECT_FALSE(Marked(102000, 100000, 2666));
    EXPECT_TRUE(Marked(102000, 100000, 6000)); // exactly three times: 3 x 2000
    EXPECT_FALSE(Marked(102000, 100000, 6100));
    EXPECT_TRUE(Marked(101000, 100000, 3000));  // exactly 1 %
    EXPECT_TRUE(Marked(103000, 100000, 3000));  // exactly 3 %
    EXPECT_FALSE(Marked(103500, 100000, 3000)); // 3.5 % is not a break-out
    EXPECT_FALSE(Marked(100900, 100000, 3000));
    EXPECT_FALSE(Marked(102000, 102000, 3000)); // closes at its open
}

TEST(BreakOut, PreviousCloseOfZeroCountsAsOneAndBarZeroIsNeverMarked)
{
    CTechAnalysis ta;
    auto bars = MakeBars({{0, 0, 0, 0, 1000}, {1, 2, 1, 2, 2500}});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.VolumePrice(bars.data(), rows, 2, 2, 1, &prop);
    EXPECT_EQ(L(rows, 0, 1), 0);
    EXPECT_EQ(L(rows, 1, 1), 0); // gain of 2 over 1: 200 %
    EXPECT_EQ(prop.byStyle[1], 12);
    EXPECT_STREQ(prop.szFormat, "%.0f");
    FENXIDATA* sentinel = reinterpret_cast<FENXIDATA*>(0x1000);
    FENXIDATA* r2 = sentinel;
    ta.VolumePrice(bars.data(), r2, 2, 2, 1, nullptr);
    EXPECT_EQ(r2, sentinel);
}

TEST(Chips, FundFlowFromOnBalanceVolume)
{
    CTechAnalysis ta;
    auto bars = Walk(64);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateZJLDXFX(bars.data(), rows, 64, 65, &prop);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(L(rows, i, 3), 0);
    EXPECT_EQ(prop.nBegin[3], 65);
    EXPECT_EQ(prop.nEnd[0], 0);
    EXPECT_EQ(prop.byStyle[4], 4);
    EXPECT_EQ(prop.nScale, 100);

    auto flat = Closes({100, 100, 100, 100}, 20000);
    ta.GenerateZJLDXFX(flat.data(), rows, 4, 2, &prop);
    EXPECT_EQ(L(rows, 3, 0), 6); // unchanged closes add
    EXPECT_EQ(L(rows, 3, 3), (6 - (4 + 6) / 2.0) * 100);

    ta.GenerateSHLDXFX(bars.data(), rows, 64, &prop);
    EXPECT_EQ(L(rows, 0, 8), 0);
    EXPECT_EQ(L(rows, 0, 9), L(rows, 0, 7));
    EXPECT_EQ(prop.nBegin[8], 37);
    EXPECT_EQ(L(rows, 5, 8), (L(rows, 5, 9) - L(rows, 5, 7)) * 1000 * 100);
}

TEST(Chips, RadarsFromDirectionalMovement)
{
    CTechAnalysis ta, dmi;
    auto bars = Walk(30);
    FENXIDATA* rows = nullptr;
    FENXIDATA* base = nullptr;
    auto prop = FreshProperty();
    dmi.GenerateDMI(bars.data(), base, 30, 5, 5, nullptr);

    ta.GenerateDHCMX(bars.data(), rows, 30, 5, &prop);
    for (int i = 5; i < 30; ++i)
        EXPECT_EQ(L(rows, i, 6), (L(base, i, 8) + L(base, i, 6)) * 0.25); // never a running sum
    EXPECT_EQ(L(rows, 4, 7), 0.0);
    EXPECT_EQ(prop.byStyle[6], 12);
    EXPECT_EQ(prop.nEnd[10], 0);

    ta.GenerateJGCMX(bars.data(), rows, 30, 5, &prop);
    EXPECT_EQ(L(rows, 4, 7), 3.0);
    double prev = L(base, 4, 6);
    std::vector<double> kept(30, 0.0);
    for (int i = 5; i < 30; ++i) {
        kept[i] = L(base, i, 6);
        const double v = (kept[i] - kept[i - 3]) / 3 + prev;
        EXPECT_EQ(L(rows, i, 6), v);
        EXPECT_EQ(L(rows, i, 7), v - prev);
        prev = v;
    }

    // no more bars than the period: the DMI rows stay, with the seed on the last bar and the
    // radar's own settings, so the chart never shows the four DMI lines
    const struct
    {
        void (CTechAnalysis::*generate)(UNIKDATA*, FENXIDATA*&, int, int, FENXIDATA_PROPERTY*);
        double seed;
    } radars[] = {{&CTechAnalysis::GenerateJGCMX, 3.0},
                  {&CTechAnalysis::GenerateSHCMX, 2.0},
                  {&CTechAnalysis::GenerateDHCMX, 0.0}};
    auto p2 = FreshProperty();
    for (const auto& radar : radars)
        for (int n : {1, 4, 5}) {
            SCOPED_TRACE(testing::Message() << "seed " << radar.seed << ", " << n << " bars");
            FENXIDATA* r2 = nullptr;
            p2 = FreshProperty();
            p2.nBegin[7] = 77; // the radars describe no line 7; it keeps what the caller left
            (ta.*radar.generate)(bars.data(), r2, n, 5, &p2);
            dmi.GenerateDMI(bars.data(), base, n, 5, 5, nullptr);
            ASSERT_NE(r2, nullptr);
            EXPECT_EQ(L(r2, n - 1, 7), radar.seed);
            for (int i = 0; i < n; ++i)
                for (int k : {6, 8, 10, 11})
                    EXPECT_EQ(L(r2, i, k), L(base, i, k)) << i << " line " << k;
            EXPECT_EQ(p2.byStyle[6], 12);
            EXPECT_EQ(p2.nBegin[6], 5);
            EXPECT_EQ(p2.nEnd[6], n);
            for (int k : {8, 10, 11, 12})
                EXPECT_EQ(p2.nEnd[k], 0) << k;
            EXPECT_EQ(p2.nScale, 1);
            EXPECT_EQ(p2.nBegin[7], 77);
        }
    FENXIDATA* sentinel = reinterpret_cast<FENXIDATA*>(0x1000);
    FENXIDATA* r3 = sentinel;
    ta.GenerateSHCMX(nullptr, r3, 0, 5, &p2);
    EXPECT_EQ(r3, sentinel);
}

TEST(Exchange, ArrowPairsAndLevelRules)
{
    CTechAnalysis ta;
    auto bars = Walk(60);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateMACDExchange(bars.data(), rows, 60, 12, 26, 9, &prop);
    int buys = 0, sells = 0;
    for (int i = 1; i < 60; ++i) {
        const double prev = L(rows, i - 1, 4), now = L(rows, i, 4);
        const double a = L(rows, i, 18), b = L(rows, i, 19);
        if (prev <= 0 && now >= 0) {
            EXPECT_EQ(a, bars[i].low - 1);
            EXPECT_EQ(b, bars[i].low - 2);
            ++buys;
        } else if (prev >= 0 && now <= 0) {
            EXPECT_EQ(a, bars[i].high);
            EXPECT_EQ(b, bars[i].high + 1);
            ++sells;
        } else {
            EXPECT_EQ(a, bars[i].open);
            EXPECT_EQ(b, bars[i].open);
        }
    }
    EXPECT_GT(buys + sells, 0);
    EXPECT_EQ(L(rows, 0, 18), 0);
    EXPECT_EQ(prop.byStyle[18], 16);
    EXPECT_EQ(prop.nBegin[19], 1);
    EXPECT_EQ(prop.nEnd[19], 60);
    EXPECT_EQ(prop.byStyle[4], 0); // the base line is not described

    // a count of 1 writes no pair but fills the description; no bars writes nothing
    auto p1 = FreshProperty();
    ta.GenerateVRExchange(bars.data(), rows, 1, 26, 70, 250, &p1);
    EXPECT_EQ(p1.byStyle[18], 16);
    auto p0 = FreshProperty();
    FENXIDATA* sentinel = reinterpret_cast<FENXIDATA*>(0x1000);
    FENXIDATA* r0 = sentinel;
    ta.GenerateMAExchange(nullptr, r0, 5, 5, 15, &p0);
    ta.GenerateKDJExchange(nullptr, r0, 5, 9, 3, 3, 0, 100, &p0);
    EXPECT_EQ(r0, sentinel);
    EXPECT_EQ(p0.byStyle[18], 0);
}

TEST(Exchange, TouchingALevelIsStrictForKDJButNotForRSI)
{
    CTechAnalysis ta;
    // hand rows are not possible through the API, so compare each member with its rule
    auto bars = Walk(80, 11);
    FENXIDATA* rows = nullptr;
    ta.GenerateKDJExchange(bars.data(), rows, 80, 9, 3, 3, 20, 80, nullptr);
    for (int i = 1; i < 80; ++i) {
        const double p = L(rows, i - 1, 5), n = L(rows, i, 5);
        const bool buy = p < 20 && 20 < n, sell = !buy && p > 80 && 80 > n;
        ASSERT_EQ(L(rows, i, 18), buy ? bars[i].low - 1 : sell ? bars[i].high : bars[i].open) << i;
    }
    ta.GenerateRSIExchange(bars.data(), rows, 80, 6, 30, 70, nullptr);
    for (int i = 1; i < 80; ++i) {
        const double p = L(rows, i - 1, 7), n = L(rows, i, 7);
        const bool buy = p <= 30 && n >= 30, sell = !buy && p >= 70 && n <= 70;
        ASSERT_EQ(L(rows, i, 18), buy ? bars[i].low - 1 : sell ? bars[i].high : bars[i].open) << i;
    }
    // BOLL: the close against the bands of its own bar
    ta.GenerateBOLLExchange(bars.data(), rows, 80, 20, nullptr);
    for (int i = 1; i < 80; ++i) {
        const double lo = L(rows, i, 8), up = L(rows, i, 7);
        const bool buy = bars[i - 1].close <= lo && bars[i].close >= lo;
        const bool sell = !buy && bars[i - 1].close <= up && bars[i].close >= up;
        ASSERT_EQ(L(rows, i, 19), buy ? bars[i].low - 2 : sell ? bars[i].high + 1 : bars[i].open) << i;
    }
}

TEST(Exchange, MACDHistogramAtZeroOnTwoBarsMarksABuy)
{
    CTechAnalysis ta;
    // 2 x 35100 divides by 13 and by 27, so both averages stay at the close and DIF - DEA at 0
    auto bars = Closes({35100, 35100, 35100});
    FENXIDATA* rows = nullptr;
    ta.GenerateMACDExchange(bars.data(), rows, 3, 12, 26, 9, nullptr);
    EXPECT_EQ(L(rows, 1, 4), 0);
    EXPECT_EQ(L(rows, 2, 4), 0);
    EXPECT_EQ(L(rows, 2, 18), 35100 - 1);
    EXPECT_EQ(L(rows, 2, 19), 35100 - 2);
}
