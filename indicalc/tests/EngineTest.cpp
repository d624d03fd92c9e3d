// The output buffer and the calling convention shared by the generators.
#include <gtest/gtest.h>

#include "indicalc/tests/Bars.h"

TEST(Engine, SecondCallZeroesTheWholeBlockAndReusesIt)
{
    CTechAnalysis ta;
    auto bars = Walk(40);
    FENXIDATA* rows = nullptr;
    ta.GenerateMA5(bars.data(), rows, 40, 5, 10, 20, 60, 120, nullptr, 0);
    FENXIDATA* first = rows;
    ASSERT_NE(first, nullptr);
    auto prop = FreshProperty();
    ta.GenerateVOL1(bars.data(), rows, 10, &prop);
    EXPECT_EQ(rows, first); // the block only grows
    for (int i = 0; i < 40; ++i)
        for (int k = 0; k < 21; ++k) {
            const double want = (i < 10 && k == 0) ? (double)(uint32_t)bars[i].volume : 0.0;
            ASSERT_EQ(L(rows, i, k), want) << "row " << i << " line " << k;
        }
}

// A block has room past the bars it was made for: a series a bar longer (a live chart's new bar)
// is computed in the same block, and a shorter series after it leaves every row past its own
// zero, those the longer one wrote among them.
TEST(Engine, ABarMoreGoesIntoTheSameBlockAndAShorterSeriesZeroesWhatTheLongerWrote)
{
    CTechAnalysis ta;
    auto bars = Walk(41);
    auto prop = FreshProperty();
    FENXIDATA* rows = nullptr;
    ta.GenerateVOL1(bars.data(), rows, 40, &prop);
    FENXIDATA* first = rows;
    ASSERT_NE(first, nullptr);
    ta.GenerateMACD(bars.data(), rows, 41, 12, 26, 9, &prop);
    EXPECT_EQ(rows, first);
    ASSERT_NE(L(rows, 40, 5), 0.0);
    ta.GenerateVOL1(bars.data(), rows, 10, &prop);
    EXPECT_EQ(rows, first);
    for (int i = 0; i < 41; ++i)
        for (int k = 0; k < 21; ++k) {
            const double want = (i < 10 && k == 0) ? (double)(uint32_t)bars[i].volume : 0.0;
            ASSERT_EQ(L(rows, i, k), want) << "row " << i << " line " << k;
        }
}

TEST(Engine, NoBarsNoCountOrMissingRequiredPropertyTouchNothing)
{
    CTechAnalysis ta;
    auto bars = Walk(5);
    FENXIDATA* sentinel = reinterpret_cast<FENXIDATA*>(0x1000);
    FENXIDATA* rows = sentinel;
    ta.GenerateMA1(nullptr, rows, 5, 3, nullptr, 0);
    ta.GenerateMA1(bars.data(), rows, 0, 3, nullptr, 0);
    ta.GenerateRSI(bars.data(), rows, -1, 6, 12, nullptr);
    ta.GenerateWR(bars.data(), rows, 5, 3, 0, 0, nullptr); // property required
    ta.GenerateSMA(bars.data(), rows, 5, 1, 2, 3, 4, 5, nullptr, 0);
    ta.GenerateMA1(bars.data(), rows, 5, 0, nullptr, 0); // period outside the domain
    ta.GenerateMA1(bars.data(), rows, 5, -4, nullptr, 0);
    EXPECT_EQ(rows, sentinel);
}

TEST(Engine, EmptyOperationsLeavePointerAndPropertyAsTheyWere)
{
    CTechAnalysis ta;
    auto bars = Walk(5);
    FENXIDATA* sentinel = reinterpret_cast<FENXIDATA*>(0x1000);
    FENXIDATA* rows = sentinel;
    auto prop = FreshProperty();
    prop.nBegin[3] = 77;
    auto before = prop;
    ta.GenerateMAE(bars.data(), rows, 5, 20, 1, 1, &prop);
    ta.GenerateTSF(bars.data(), rows, 5, 9, 7, &prop);
    ta.GeneratePC(bars.data(), rows, 5, 20, &prop);
    ta.GenerateChg(bars.data(), rows, 5, 14, &prop);
    ta.GenerateCMFB(bars.data(), rows, 5, &prop);
    ta.GenerateCWKZ(0x4853, CString(u"600000"), bars.data(), bars.data(), nullptr, 5, 5);
    ta.ClearTechData();
    EXPECT_EQ(rows, sentinel);
    EXPECT_EQ(std::memcmp(&prop, &before, sizeof(prop)), 0);
}

TEST(Engine, GeneratorWritesOnlyTheFieldsOfItsTable)
{
    CTechAnalysis ta;
    auto bars = Walk(12);
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    std::memset(&prop, 0x5A, sizeof(prop));
    auto want = prop;
    ta.GenerateMA1(bars.data(), rows, 12, 4, &prop, 0);
    want.nBegin[1] = 3;
    want.nEnd[1] = 12;
    want.byStyle[1] = 3;
    want.nScale = 10000;
    EXPECT_EQ(std::memcmp(&prop, &want, sizeof(prop)), 0);

    // a null description computes the rows all the same
    FENXIDATA* again = nullptr;
    ta.GenerateMA1(bars.data(), again, 12, 4, nullptr, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(L(again, 11, 1), (bars[8].close + bars[9].close + bars[10].close + bars[11].close) / 4.0);
}

TEST(Engine, OneBarGivesEverySmoothingItsSource)
{
    CTechAnalysis ta;
    auto bars = Closes({123400});
    FENXIDATA* rows = nullptr;
    auto prop = FreshProperty();
    ta.GenerateMA5(bars.data(), rows, 1, 5, 10, 20, 60, 120, nullptr, 0);
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(L(rows, 0, k), 123400);
    ta.GenerateMACD(bars.data(), rows, 1, 12, 26, 9, &prop);
    EXPECT_EQ(L(rows, 0, 2), 123400);
    EXPECT_EQ(L(rows, 0, 3), 123400);
    EXPECT_EQ(L(rows, 0, 5), 0);
    ta.GenerateRSI(bars.data(), rows, 1, 6, 12, &prop);
    EXPECT_EQ(L(rows, 0, 7), 0); // RSI starts at row 1
}
