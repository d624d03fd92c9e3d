// The indicators with a textbook counterpart against values from an independent implementation
// (tools/indicalc-golden), compared exactly in the stored price scale.
#include <gtest/gtest.h>

#include "indicalc/tests/Bars.h"
#include "indicalc/tests/GoldenData.h"

namespace {

std::vector<UNIKDATA> GoldenBars()
{
    std::vector<UNIKDATA> v((size_t)kGoldenCount);
    for (int i = 0; i < kGoldenCount; ++i) {
        UNIKDATA& u = v[(size_t)i];
        u.date = 20000101 + i;
        u.open = (int)kGoldenBars[i][0];
        u.high = (int)kGoldenBars[i][1];
        u.low = (int)kGoldenBars[i][2];
        u.close = (int)kGoldenBars[i][3];
        u.volume = (int)kGoldenBars[i][4];
    }
    return v;
}

// Rows that have a golden value must match it bit for bit; returns how many were compared.
int Compare(const FENXIDATA* rows, int line, const double* golden, double sign = 1)
{
    int compared = 0;
    for (int i = 0; i < kGoldenCount; ++i) {
        if (std::isnan(golden[i]))
            continue;
        EXPECT_EQ(rows[i].dLine[line], sign * golden[i]) << "row " << i << " line " << line;
        ++compared;
    }
    return compared;
}

} // namespace

TEST(Golden, TextbookIndicatorsMatchExactly)
{
    CTechAnalysis ta;
    auto bars = GoldenBars();
    const int n = kGoldenCount;
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();

    ta.GenerateMA2(bars.data(), rows, n, 5, 20, nullptr, 0);
    EXPECT_EQ(Compare(rows, 1, kGoldenSMA5), n - 4);
    EXPECT_EQ(Compare(rows, 2, kGoldenSMA20), n - 19);

    ta.GenerateEMA(bars.data(), rows, n, 12, &prop, 0);
    EXPECT_EQ(Compare(rows, 1, kGoldenEMA12), n);

    ta.GenerateROC(bars.data(), rows, n, 12, 6, nullptr);
    EXPECT_EQ(Compare(rows, 1, kGoldenROC12), n - 12);

    ta.GenerateMTM(bars.data(), rows, n, 6, 6, nullptr);
    EXPECT_EQ(Compare(rows, 1, kGoldenMTM6), n - 6);

    // the calculator's %R runs from 0 at the high to 100 at the low: the textbook value negated
    ta.GenerateWR(bars.data(), rows, n, 10, 0, 0, &prop);
    EXPECT_GT(Compare(rows, 3, kGoldenWR10, -1), n - 20);

    ta.GenerateKD(bars.data(), rows, n, 9, 3, 3, nullptr);
    EXPECT_GT(Compare(rows, 2, kGoldenFastK9), n - 20);

    ta.GenerateSLOPE(bars.data(), rows, n, 5, &prop, 0);
    EXPECT_EQ(Compare(rows, 4, kGoldenSlope5), n - 5);
}
