// The indicator figure: what it is made of, how it takes bars and computes, how its scale turns
// values into pixels and back in every mode, how it finds its bars on the unit's time axis, its
// value limits, and its archive.
#include <gtest/gtest.h>

#include <cstring>

#include "ChartFixtures.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "testing/MessageBoxAnswers.h"

namespace {

// Feeds made-up bars to CATTFigure and reads its public state back: the bar pointer and counts,
// the computed rows, and the axis, property and parameter blocks. A figure built with a code has
// its parameters before any bars arrive, so most tests copy m_param and hand the copy to the
// eight-argument SetData; the price and compare charts take a block instead. Tests of the time
// axis put a TestDayLine behind the figure, which must have its axis before the lookups. The
// archive tests write one figure to a file in the work folder and load it into another.
class FigureTest : public ChartWorkFolder
{
protected:
    // The block starts zeroed and strncpy stops one byte short of the field, so a name that is too
    // long is cut but still ends in a zero.
    ATP_KLINE Block(const char* name = "浦发银行", int kind = 9, int period = 1)
    {
        ATP_KLINE k {};
        strncpy(k.szName, CStringA(CString(name)).GetString(), sizeof k.szName - 1);
        strcpy(k.szCode, "600000");
        k.wMarket = 0x4853;
        k.nDataKind = kind;
        k.nPeriod = period;
        return k;
    }
};

TEST_F(FigureTest, AFigureWithoutCodeIsAnEmptyPriceChart)
{
    CATTFigure f;
    EXPECT_EQ(f.GetATT(), 10u);
    EXPECT_EQ(f.m_nLineCount, 0);
    EXPECT_EQ(f.m_nParamCount, 0);
    EXPECT_TRUE(f.m_bDefaultColor && f.m_bDefaultParam);
    EXPECT_EQ(f.m_nMarket, 0x4853);
    EXPECT_EQ(f.m_axis.dPitch, 4.0);
    EXPECT_EQ(f.m_axis.nLastVisible, 100);
    EXPECT_EQ(f.m_property.crColor[0], 0u); // no colour file read, no defaults set
    // There is no block to return until SetData has been given one; the price chart test gets a
    // pointer here after doing that.
    EXPECT_EQ(f.GetParam(), nullptr);
}

TEST_F(FigureTest, ParametersTravelOnlyWithAWholeBlockColoursAlways)
{
    CATTFigure f(12, nullptr);
    LONG out[10] = {};
    // Twenty four-byte colours fill bytes 0 to 79, so byte 80 opens the twenty-first element,
    // where the low byte of dwColorExtra travels: 0x44 out of 0x11223344.
    DWORD colours[21] = {};
    f.m_property.dwColorExtra = 0x11223344;
    f.GetParam(out, 9, colours);
    EXPECT_EQ(out[0], 0);             // fewer than ten: none copied
    EXPECT_EQ(colours[6], 0x00FFFFu); // the colours anyway
    EXPECT_EQ(reinterpret_cast<BYTE*>(colours)[80], 0x44);
    f.GetParam(out, 10, colours);
    EXPECT_EQ(out[0], 12);
    EXPECT_EQ(out[2], 9);

    LONG in[10] = {5, 6, 7};
    colours[0] = 0xABCDEF;
    reinterpret_cast<BYTE*>(colours)[80] = 0x99;
    // The count guards the parameters alone. Eleven would run past the ten in the block, so the 12
    // stays, while the colours of the same call are taken.
    f.SetParam(in, 11, colours);
    EXPECT_EQ(f.m_param.lParam[0], 12); // more than ten: none taken
    EXPECT_EQ(f.m_property.crColor[0], 0xABCDEFu);
    EXPECT_EQ(f.m_property.dwColorExtra, 0x11223399u); // only the low byte
    // A short count is allowed when setting. Two values are copied, so in[2], which is 7, is not
    // reached and the third parameter stays 9.
    f.SetParam(in, 2, colours);
    EXPECT_EQ(f.m_param.lParam[0], 5);
    EXPECT_EQ(f.m_param.lParam[1], 6);
    EXPECT_EQ(f.m_param.lParam[2], 9);
}

TEST_F(FigureTest, GeneralSetDataComputesAndZeroBarsForgetTheBarsOnly)
{
    std::vector<UNIKDATA> bars = MakeChartBars(80);
    CATTFigure f(12, nullptr);
    LINE_PARAM p = f.m_param;
    f.SetData(bars.data(), 80, 12, &p, 0x4853, u"600000", 9, 1);
    ASSERT_NE(f.m_pRows, nullptr);
    EXPECT_EQ(f.m_nBarCount, 80);
    EXPECT_EQ(f.m_nBarCount2, 80);
    // This overload keeps the caller's pointer instead of a copy, so the vector has to outlive the
    // figure's use of it; here it is declared first and destroyed last.
    EXPECT_EQ(f.m_pBars, bars.data());
    EXPECT_EQ(f.m_property.byStyle[4], 6); // MACD's bars are sticks
    FENXIDATA* rows = f.m_pRows;
    // Clearing drops the borrowed bar pointer and the count, but the computed rows stay allocated
    // at the same address, so a non-null m_pRows does not mean that there are bars.
    f.SetData(nullptr, 0, 12, &p, 0x4853, u"600000", 9, 1);
    EXPECT_EQ(f.m_pBars, nullptr);
    EXPECT_EQ(f.m_nBarCount, 0);
    EXPECT_EQ(f.m_pRows, rows);
}

TEST_F(FigureTest, AHiddenFigureIsShownAgainForAQualifyingSecurity)
{
    std::vector<UNIKDATA> bars = MakeChartBars(40);
    CATTFigure f(46, nullptr);
    LINE_PARAM p = f.m_param;
    f.SetData(bars.data(), 40, 46, &p, 0x4853, u"000001", 9, 1); // the Shanghai index
    EXPECT_TRUE(f.m_property.bHidden);
    LONG max = 0, min = 0;
    // A hidden figure must not influence the scale, so max has to keep the 0 it came in with
    // although 40 bars were handed over.
    f.FindLimitY(max, min, 39, 0);
    EXPECT_EQ(max, 0);
    // Hiding is decided anew by each of these calls: the same bars under another security code
    // bring the figure back.
    f.SetData(bars.data(), 40, 46, &p, 0x4853, u"600000", 9, 1);
    EXPECT_FALSE(f.m_property.bHidden);
}

TEST_F(FigureTest, ExpmaOffsetOutsideItsRangeIsResetBeforeTheCalculation)
{
    // One answer is prepared, and the texts are recorded, so the size check below also shows that
    // the box came up just once.
    qvtest::MessageBoxAnswers boxes({IDOK});
    std::vector<UNIKDATA> bars = MakeChartBars(40);
    CATTFigure f(7, nullptr);
    LINE_PARAM p = f.m_param;
    // 51 is the first value above the accepted range of 0 to 50. The reset is checked in the
    // figure's own parameters, not in p.
    p.lParam[1] = 51;
    f.SetData(bars.data(), 40, 7, &p, 0x4853, u"600000", 9, 1);
    EXPECT_EQ(f.m_param.lParam[1], 0);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"偏移量必须大于等于0且小于等于50！现将偏移量恢复为0！");
}

TEST_F(FigureTest, PriceChartKeepsItsOwnCopyAndAsksForATimeAxisOnlyWhenTheCountDiffers)
{
    TestDayLine unit;
    std::vector<UNIKDATA> bars = MakeChartBars(50);
    unit.SetAxis(bars);
    CATTFigure f(10, &unit);
    ATP_KLINE k = Block();
    f.SetData(bars.data(), 50, 10, &k);
    EXPECT_EQ(unit.m_nRebuilds, 0);
    ASSERT_NE(f.m_pBars, nullptr);
    // The block overload copies the bars, unlike the general one. The push_back below may move the
    // vector's storage, and the figure's bars must not depend on it.
    EXPECT_NE(f.m_pBars, bars.data());
    EXPECT_EQ(f.m_nBarCount, 50);
    ASSERT_NE(f.GetParam(), nullptr);
    EXPECT_STREQ(f.GetParam()->szCode, "600000");
    EXPECT_EQ(f.m_strCode, CString(u"600000"));

    bars.push_back(MakeChartBars(51).back());
    unit.m_bars = bars;
    // The figure now gets 51 bars after 50, so the unit is asked once to rebuild and the axis
    // count follows.
    f.SetData(bars.data(), 51, 10, &k);
    EXPECT_EQ(unit.m_nRebuilds, 1);
    EXPECT_EQ(f.m_axis.nBarCount, 51);

    f.m_axis.nBlankBars = 3;
    unit.m_bars.push_back(MakeChartBars(52).back());
    bars = unit.m_bars;
    f.SetData(bars.data(), 52, 10, &k);
    // With 52 bars the last index is 51, so with blank bars on the axis the last visible place
    // lies one beyond the last bar.
    EXPECT_EQ(f.m_axis.nLastVisible, 52);
}

TEST_F(FigureTest, CompareChartOwnsTheBarsItIsGivenAndFreesThemOnce)
{
    CATTFigure f(43, nullptr);
    for (int round = 0; round < 3; ++round) {
        // The figure takes ownership, so the array must come from new[] and is not deleted here.
        // In the second and third rounds the figure still holds the previous array and has to free
        // it when the new one arrives.
        UNIKDATA* bars = new UNIKDATA[20];
        std::vector<UNIKDATA> src = MakeChartBars(20, round + 1);
        std::copy(src.begin(), src.end(), bars);
        f.SetData(bars, 20, 43, &f.m_cmp);
        EXPECT_EQ(f.m_pBars, bars);
        EXPECT_EQ(f.m_nBarCount, 20);
        // The pointer must be compared before the old array is freed; otherwise m_pBars would be
        // left pointing at released memory.
        f.SetData(bars, 20, 43, &f.m_cmp); // the same array again is not freed
        EXPECT_EQ(f.m_pBars, bars);
    }
    // The last array goes with the figure.
}

TEST_F(FigureTest, ScaleTurnsValuesIntoPixelsAndBackInEveryMode)
{
    struct Case
    {
        const char* what;
        // Lower and upper count in mode 2 only, where min and max stay 0; the other rows leave
        // lower and upper at 0.
        int mode, min, max, lower, upper;
        bool price;
        std::vector<int> values;
    } cases[] = {
        {"linear", 0, 1000, 5000, 0, 0, true, {1000, 2500, 4999}},
        {"log", 1, 1000, 100000, 0, 0, true, {1000, 10000, 99000}},
        {"fixed", 2, 0, 0, 2000, 6000, true, {2000, 3000, 5990}},
        {"percent", 3, 10000, 20000, 0, 0, true, {10000, 15000, 19900}},
        {"not a price figure ignores the mode", 1, -500, 500, 0, 0, false, {-500, 0, 499}},
        {"log with a minimum of 0 falls back to linear", 1, 0, 4000, 0, 0, true, {0, 2000, 3990}},
        {"percent with a negative minimum falls back to linear", 3, -2000, 2000, 0, 0, true, {-2000, 0, 1990}},
    };
    // The area is 400 pixels high, from row 20 to row 419; bottom itself lies outside, hence the
    // bottom - 1 in the checks.
    RECT area {10, 20, 410, 420};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CATTFigure f;
        f.m_property.bPriceValue = c.price;
        f.m_axis.nMode = c.mode;
        f.m_axis.nMinY = c.min;
        f.m_axis.nMaxY = c.max;
        f.m_axis.nLower = c.lower;
        f.m_axis.nUpper = c.upper;
        if (c.mode == 2)
            f.m_axis.nMaxY = 1; // CalcAxisParam needs a range
        // The scale is worked out from the mode and limits set above, so this has to come after
        // them and before either conversion.
        f.CalcAxisParam(&area);
        ASSERT_GT(f.m_axis.fYScale, 0.0f);
        for (int v : c.values) {
            int y = f.YFromValueY(v, &area);
            EXPECT_GE(y, area.top);
            EXPECT_LE(y, area.bottom - 1);
            LONG back = f.ValueYFromY(y, &area);
            // One pixel is worth (range / 400) in value.
            const bool log = c.mode == 1 && c.price && c.min > 0;
            // On a linear scale a pixel is worth the same everywhere: for 1000 to 5000 it is 4000
            // / 400 = 10, and 2 percent of the range allows 80. On the log scale its worth grows
            // with the value: from 1000 to 100000 each pixel adds about 1.2 percent, so the
            // tolerance is 2 percent of the value itself.
            double tolerance = log ? v * 0.02 : 0.02 * (c.mode == 2 ? c.upper - c.lower : c.max - c.min);
            EXPECT_NEAR(back, v, tolerance + 1) << "value " << v << " y " << y;
        }
        // Far outside the range: clamped to the area, no overflow.
        EXPECT_EQ(f.YFromValueY(INT32_MAX, &area), area.top);
        // With a minimum of 1000 the distance to INT32_MIN is -2147484648, which no longer fits in
        // an int.
        EXPECT_EQ(f.YFromValueY(INT32_MIN, &area), area.bottom - 1);
    }
}

TEST_F(FigureTest, LimitsOfRsiAndBreakOutAreFixed)
{
    TestDayLine unit;
    std::vector<UNIKDATA> bars = MakeChartBars(120);
    unit.SetAxis(bars);
    for (auto [code, lo, hi] : {std::tuple {13u, 0, 100}, std::tuple {73u, 0, 150}}) {
        CATTFigure f(code, &unit);
        LINE_PARAM p = f.m_param;
        f.SetData(bars.data(), 120, code, &p, 0x4853, u"600000", 9, 1);
        // Neither start value is an expected limit, so both must have been written by the call.
        LONG max = -5, min = 5;
        f.FindLimitY(max, min, 119, 0);
        EXPECT_EQ(max, hi) << code;
        EXPECT_EQ(min, lo) << code;
    }
    // Other figures only widen the running limits.
    CATTFigure ma(0, &unit);
    LINE_PARAM p = ma.m_param;
    ma.SetData(bars.data(), 120, 0, &p, 0x4853, u"600000", 9, 1);
    LONG max = INT32_MIN, min = INT32_MAX;
    // The right end of the range comes first: 119 is the last of the 120 bars. The start values
    // are the extremes, so whatever the lines hold replaces them.
    ma.FindLimitY(max, min, 119, 100);
    EXPECT_GT(max, 80000);
    EXPECT_LT(min, 120000);
    LONG wide = 10'000'000;
    LONG low = -1;
    // Limits already wider than the lines come back unchanged, so one pair can be passed from
    // figure to figure and end up covering all of them.
    ma.FindLimitY(wide, low, 119, 100);
    EXPECT_EQ(wide, 10'000'000);
    EXPECT_EQ(low, -1);
}

TEST_F(FigureTest, BarsAreFoundOnTheTimeAxisGapsAnswerMinusOne)
{
    TestDayLine unit;
    std::vector<UNIKDATA> axis = MakeChartBars(10);
    unit.SetAxis(axis);
    // A compared security that did not trade on axis points 3 and 4.
    std::vector<UNIKDATA> bars = axis;
    // The end of the erased range is exclusive, so points 3 and 4 go and eight bars remain: data 0
    // to 2 sit on axis points 0 to 2, data 3 to 7 on points 5 to 9.
    bars.erase(bars.begin() + 3, bars.begin() + 5);
    CATTFigure f(11, &unit);
    LINE_PARAM p = f.m_param;
    f.SetData(bars.data(), int(bars.size()), 11, &p, 0x4853, u"600000", 9, 1);
    EXPECT_EQ(f.GetDataIdxOfAxisTime(2), 2);
    EXPECT_EQ(f.GetDataIdxOfAxisTime(3), -1);
    EXPECT_EQ(f.GetDataIdxOfAxisTime(5), 3);
    // Point 10 is one past the axis, and data index 8 below is one past the bars; both answer -1
    // like a gap.
    EXPECT_EQ(f.GetDataIdxOfAxisTime(10), -1);
    EXPECT_EQ(f.GetTimeAxisIdxOfData(3), 5);
    EXPECT_EQ(f.GetTimeAxisIdxOfData(8), -1);
    EXPECT_EQ(f.GetLeftEdgeDataIdx(3), 3);  // the first bar at or after point 3
    EXPECT_EQ(f.GetRightEdgeDataIdx(4), 2); // the last bar at or before point 4
    EXPECT_EQ(f.GetLeftEdgeDataIdx(-1), -1);

    // This unit never gets an axis, so even index 0 has no partner in either direction.
    TestDayLine empty;
    CATTFigure g(11, &empty);
    g.SetData(bars.data(), int(bars.size()), 11, &p, 0x4853, u"600000", 9, 1);
    EXPECT_EQ(g.GetDataIdxOfAxisTime(0), -1);
    EXPECT_EQ(g.GetTimeAxisIdxOfData(0), -1);
}

TEST_F(FigureTest, TheLastMinuteBarIsMatchedAtTheTimeOfItsPeriod)
{
    TestDayLine unit;
    TestPane pane;
    pane.m_nDataKind = 8;
    pane.m_nPeriod = 5;
    // The pane carries the same kind 8 and period 5 that SetData gets below.
    unit.m_pCurView = &pane;
    std::vector<UNIKDATA> bars = MakeChartBars(3, 7, 93500);
    // With one date for all the bars, only the time can tell them apart.
    for (auto& b : bars)
        b.date = 20240102;
    bars[0].time = 93000;
    bars[1].time = 93500;
    bars[2].time = 94300; // the unfinished bar of the period from 09:40
    std::vector<UNIKDATA> axis = bars;
    // Only the last point differs from its bar, 94000 against 94300. Comparing the times as they
    // stand would answer -1; counted at the start of its period, the bar matches in both
    // directions.
    axis[2].time = 94000;
    unit.SetAxis(axis);
    CATTFigure f(11, &unit);
    LINE_PARAM p = f.m_param;
    f.SetData(bars.data(), 3, 11, &p, 0x4853, u"600000", 8, 5);
    EXPECT_EQ(f.GetDataIdxOfAxisTime(2), 2);
    EXPECT_EQ(f.GetTimeAxisIdxOfData(2), 2);
}

TEST_F(FigureTest, ArchiveKeepsLinesParametersAndCompareBlock)
{
    CATTFigure f(13, nullptr);
    // This figure has two parameters, so entry 7 here and entry 3 of the extras lie beyond those
    // in use; the archive has to carry the whole arrays.
    f.m_param.dValue[7] = 2.5;
    f.m_nParamExtra[3] = 42;
    strcpy(f.m_cmp.szName, "name");
    strcpy(f.m_cmp.szCode, "000002");
    f.m_cmp.wMarket = 0x5A53;
    f.m_cmp.nDataKind = 8;
    strcpy(f.m_property.szFormat, "%.2f");
    f.m_property.byStyle[7] = 3;
    f.m_property.nBegin[7] = 6;
    f.m_property.dwColorExtra = 0x123456;
    {
        CFile file(u"fig.bin", CFile::modeCreate | CFile::modeWrite);
        // The archive is declared after the file and so destroyed before it, which writes out its
        // buffer while the file is still open.
        CArchive ar(&file, CArchive::store);
        f.Serialize(ar);
    }
    // Built without a code, this figure starts with no lines or parameters, so the names and
    // counts below can only come from the archive.
    CATTFigure g;
    {
        CFile file(u"fig.bin", CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        g.Serialize(ar);
    }
    EXPECT_EQ(g.m_nLineCount, 5);
    ASSERT_EQ(g.m_arrLineNames.GetSize(), 5);
    EXPECT_EQ(g.m_arrLineNames[0], CString(u"RSI1"));
    EXPECT_EQ(g.m_arrLineNames[4], CString());
    EXPECT_EQ(g.m_nLineIndex[1], 8);
    EXPECT_EQ(g.m_nParamCount, 2);
    EXPECT_EQ(g.m_arrParamNames[1], CString(u"RSI2期数"));
    EXPECT_EQ(g.m_param.lParam[1], 12);
    EXPECT_EQ(g.m_param.dValue[7], 2.5);
    EXPECT_EQ(g.m_nParamExtra[3], 42);
    EXPECT_STREQ(g.m_cmp.szCode, "000002");
    EXPECT_EQ(g.m_cmp.wMarket, 0x5A53);
    EXPECT_EQ(g.m_cmp.nDataKind, 8);
    EXPECT_STREQ(g.m_property.szFormat, "%.2f");
    EXPECT_EQ(g.m_property.byStyle[7], 3);
    EXPECT_EQ(g.m_property.nBegin[7], 6);
    EXPECT_EQ(g.m_property.dwColorExtra, 0x123456u);
    EXPECT_EQ(g.m_property.crColor[7], 0xC0C0C0u);
}

TEST_F(FigureTest, ArchiveWithCountsOutOfRangeIsRefusedAndLeavesTheFigure)
{
    // Archives written by figures whose counts were damaged in memory carry the same bytes a
    // damaged file would.
    struct Case
    {
        const char* what;
        // Each row damages one field and keeps the other two in range, so a refusal can be traced
        // to that field.
        int paramCount, lineCount, lineIndex;
    } cases[] = {
        {"eleven parameters", 11, 3, 0},
        {"negative parameter count", -1, 3, 0},
        {"twenty-two lines", 2, 22, 0},
        {"line index 21", 2, 3, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CATTFigure bad(13, nullptr);
            bad.m_nParamCount = c.paramCount;
            bad.m_nLineCount = c.lineCount;
            // Entry 5 lies beyond the three lines of the last row, so an index is checked even
            // where no line uses it.
            bad.m_nLineIndex[5] = c.lineIndex;
            CFile file(u"bad.bin", CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            bad.Serialize(ar);
        }
        CATTFigure g(11, nullptr);
        bool threw = false;
        try {
            CFile file(u"bad.bin", CFile::modeRead);
            CArchive ar(&file, CArchive::load);
            g.Serialize(ar);
        } catch (CArchiveException* e) {
            threw = true;
            // The exception arrives as a pointer, as in MFC, and whoever catches it has to release
            // it with Delete.
            e->Delete();
        }
        EXPECT_TRUE(threw);
        EXPECT_EQ(g.m_nParamCount, 2); // still the volume figure's
        EXPECT_EQ(g.m_nLineCount, 3);
        EXPECT_EQ(g.m_nLineIndex[0], 0);
    }
    // A truncated archive is refused the same way.
    {
        CATTFigure f(13, nullptr);
        CFile file(u"fig.bin", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        f.Serialize(ar);
    }
    const std::string good = ReadBytes(PathOf("fig.bin"));
    // Only the last three bytes are missing, so nearly everything can be read before the error;
    // none of it may show in the figure.
    WriteBytes(PathOf("bad.bin"), good.substr(0, good.size() - 3));
    CATTFigure g(11, nullptr);
    bool threw = false;
    try {
        CFile file(u"bad.bin", CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        g.Serialize(ar);
    } catch (CArchiveException* e) {
        threw = true;
        e->Delete();
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(g.m_nLineCount, 3);
}

} // namespace
