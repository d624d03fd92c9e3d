// Titles, hover tips and hit tests of the figures, and the chart pane's lookups from pixels and
// times to bars.
#include <gtest/gtest.h>

#include "ChartFixtures.h"

namespace {

// Checks what chart figures write into pane titles and hover tips, which line a hit test reports,
// and how the pane turns pixels and times into bar indexes. SetUp links one day-line unit and one
// pane to each other and gives the unit an axis of 100 bars. Add then puts a figure on the pane
// and feeds it those bars or a test's own. Title tests set the pane's cursor index before
// AddCAVTitle and read the items from m_title, clearing them between titles.
class TitleTipHitTest : public ChartWorkFolder
{
protected:
    void SetUp() override
    {
        ChartWorkFolder::SetUp();
        m_bars = MakeChartBars(100);
        m_unit.SetAxis(m_bars);
        m_pane.m_pDayLine = &m_unit;
        m_unit.m_pCurView = &m_pane;
    }
    // The new figure is the last in the pane's array. Code 10 is fed through an ATP_KLINE, the
    // other codes through a LINE_PARAM.
    CATTFigure* Add(DWORD code, std::vector<UNIKDATA>* bars = nullptr)
    {
        std::vector<UNIKDATA>& b = bars ? *bars : m_bars;
        m_pane.AddAnalysisTechnique(code);
        CATTFigure* f = m_pane.m_arrFigures[m_pane.m_arrFigures.GetSize() - 1];
        if (code == 10) {
            ATP_KLINE k {};
            strcpy(k.szName, "TEST");
            strcpy(k.szCode, "600000");
            k.wMarket = 0x4853;
            k.nDataKind = 9;
            k.nPeriod = 2;
            f->SetData(b.data(), int(b.size()), 10, &k);
        } else {
            // A copy of the figure's own parameters goes back in, so it calculates with the
            // periods it already holds, such as the 12, 26, 9 in the MACD title.
            LINE_PARAM p = f->m_param;
            f->SetData(b.data(), int(b.size()), code, &p, 0x4853, u"600000", 9, 1);
        }
        return f;
    }
    std::vector<CString> TitleTexts()
    {
        std::vector<CString> t;
        for (auto& i : m_pane.m_title)
            t.push_back(i.strText);
        return t;
    }
    TestDayLine m_unit;
    TestPane m_pane;
    std::vector<UNIKDATA> m_bars;
};

TEST_F(TitleTipHitTest, TitleOutsideTheBarsShowsTheNewestBarComparedWithItself)
{
    CATTFigure* k = Add(10);
    m_pane.m_nCursorIndex = -1;
    k->AddCAVTitle(&m_pane);
    // Item 0 is the name, item 7 the label of the close and item 8 its value.
    ASSERT_EQ(m_pane.m_title.size(), 9u);
    EXPECT_EQ(m_pane.m_title[0].strText, CString(u"TEST(周线) "));
    CString close;
    // Prices are integers in units of 1/10000, so 123456 shows as 12.35.
    close.Format(u"%.02f ", m_bars.back().close / 10000.0);
    EXPECT_EQ(m_pane.m_title[8].strText, close);
    EXPECT_EQ(m_pane.m_title[8].crColor, RGB(225, 225, 225)); // no change
    EXPECT_EQ(m_pane.m_title[7].crColor, m_pane.m_crTitle);   // "收:" is plain

    // On a bar: compared with the close before it.
    m_pane.ClearTitleItems();
    m_pane.m_nCursorIndex = 50;
    k->AddCAVTitle(&m_pane);
    const double change = m_bars[50].close - m_bars[49].close;
    EXPECT_EQ(m_pane.m_title[8].crColor, change > 0   ? RGB(255, 0, 0)
                                         : change < 0 ? RGB(0, 192, 0)
                                                      : RGB(225, 225, 225));
}

TEST_F(TitleTipHitTest, NoTitleForAGapOrAHiddenFigure)
{
    std::vector<UNIKDATA> gappy = m_bars;
    // The axis keeps all 100 bars while this figure gets 99. Cursor 40 therefore points at a time
    // the figure lacks, and axis bar 41 is the figure's row 40. A lookup by plain row number would
    // wrongly find a bar at 40.
    gappy.erase(gappy.begin() + 40);
    CATTFigure* v = Add(11, &gappy);
    m_pane.m_nCursorIndex = 40;
    v->AddCAVTitle(&m_pane);
    EXPECT_TRUE(m_pane.m_title.empty());
    m_pane.m_nCursorIndex = 41;
    v->AddCAVTitle(&m_pane);
    EXPECT_EQ(m_pane.m_title.size(), 4u);

    m_pane.ClearTitleItems();
    CATTFigure* hidden = Add(47);
    // Fed again under 000300 in place of Add's 600000. The hidden state is asserted first, so that
    // a failure there is not mistaken for a title that should be empty.
    hidden->SetData(m_bars.data(), 100, 47, &hidden->m_param, 0x4853, u"000300", 9, 1);
    ASSERT_TRUE(hidden->m_property.bHidden);
    hidden->AddCAVTitle(&m_pane);
    EXPECT_TRUE(m_pane.m_title.empty());
}

TEST_F(TitleTipHitTest, TitlesOfMacdAndTheTradeSignals)
{
    // Bar 60 lies past the start-up stretch of the averages, 26 + 9 = 35 bars.
    m_pane.m_nCursorIndex = 60;
    Add(12)->AddCAVTitle(&m_pane);
    std::vector<CString> t = TitleTexts();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], CString(u"MACD (12, 26, 9)  "));
    EXPECT_EQ(t[1].Left(5), CString(u"MACD "));
    // The colour has red in its lowest byte, so this is yellow.
    EXPECT_EQ(m_pane.m_title[1].crColor, 0x00FFFFu); // colour 6
    m_pane.ClearTitleItems();
    Add(85)->AddCAVTitle(&m_pane);
    ASSERT_EQ(m_pane.m_title.size(), 1u);
    EXPECT_EQ(m_pane.m_title[0].strText, CString(u" PSY交易\n"));
    EXPECT_EQ(m_pane.m_title[0].crColor, 0x00FFFFu);
}

TEST_F(TitleTipHitTest, TipsOfTheCodes)
{
    CATTFigure* macd = Add(12);
    CString tip = u"unchanged";
    // Index 200 is past the 100 bars, and the caller's string must stay as it was.
    macd->GetTipMsg(200, tip); // no bar there
    EXPECT_EQ(tip, CString(u"unchanged"));
    macd->GetTipMsg(60, tip);
    EXPECT_NE(tip.Find(u" 零线: 0.0000\n"), -1);

    // Line 4 under "B线", as the title has it.
    CATTFigure* bull = Add(71);
    // Rows hold values multiplied by nScale. A scale of 0 counts as 1, which keeps the division
    // defined.
    const double scale = bull->m_property.nScale ? bull->m_property.nScale : 1;
    bull->GetTipMsg(80, tip);
    CString want;
    want.Format(u" 牛熊分析 \n A线: %.4f\n B线: %.4f\n 多空: %.4f\n", bull->m_pRows[80].dLine[3] / scale,
                bull->m_pRows[80].dLine[4] / scale, bull->m_pRows[80].dLine[5] / scale);
    EXPECT_EQ(tip, want);

    CATTFigure* breakout = Add(73);
    breakout->GetTipMsg(80, tip);
    EXPECT_EQ(tip.Right(1), CString(u"\n"));
    EXPECT_EQ(tip.Find(u"/n"), -1);

    CATTFigure* obv = Add(29);
    obv->GetTipMsg(80, tip);
    EXPECT_EQ(tip.Left(6), CString(u" OVB: "));

    CString dates;
    macd->GetFirst2LineTip(0, dates);
    CString d;
    // Dates are yyyymmdd integers: 20240102 splits into 20240102 / 10000 = 2024, 202401 % 100 = 1
    // and 20240102 % 100 = 2.
    d.Format(u" 日期: %.4d年%.2d月%.2d日 \n 时间: 0:00:00\n", m_bars[0].date / 10000, m_bars[0].date / 100 % 100,
             m_bars[0].date % 100);
    EXPECT_EQ(dates, d);
}

TEST_F(TitleTipHitTest, PriceTipWithAZeroOpenHasNoRatio)
{
    std::vector<UNIKDATA> bars = m_bars;
    bars[10].open = 0;
    bars[10].close = -12345; // a negative price shows its sign
    CATTFigure* k = Add(10, &bars);
    CString tip;
    k->GetTipMsg(10, tip);
    EXPECT_NE(tip.Find(u" 开盘: 0.00\n"), -1);
    EXPECT_NE(tip.Find(u" 收盘: -1.23\n"), -1);
    EXPECT_NE(tip.Find(u" 涨跌幅: 0.0000%\n"), -1);
}

TEST_F(TitleTipHitTest, HitTestsLeftOfTheFirstBarBetweenBarsAndOnLines)
{
    CATTFigure* k = Add(10);
    CATTFigure* ma = Add(0);
    RECT area {0, 0, 400, 300};
    m_pane.m_nAreaLeft = 0;
    m_pane.m_nAreaRight = 400;
    m_pane.m_nAreaBottom = 300;
    // Bars 50 to 99 at 8 pixels each fill the width of 400.
    ScaleFigures(m_pane, area, 50, 99, 8.0);
    AXISPARAM& axis = k->m_axis;
    // A hit returns the number of the line, 0 for the candles here, and a miss returns -1.
    EXPECT_EQ(k->HitTest(CPoint(-20, 150), &area, &axis), -1); // left of the first visible bar

    // On the candle of bar 60: its box reaches 10 pixels beyond high and low.
    const int x = k->XFromValueX(60, &area);
    const int yh = k->YFromValueY(m_bars[60].high, &area), yl = k->YFromValueY(m_bars[60].low, &area);
    EXPECT_EQ(k->HitTest(CPoint(x, (yh + yl) / 2), &area, &axis), 0);
    // Pixel y grows downward, so yh - 10 is the last row of the box above the high and yh - 11 is
    // just outside.
    EXPECT_EQ(k->HitTest(CPoint(x, yh - 10), &area, &axis), 0);
    EXPECT_EQ(k->HitTest(CPoint(x, yh - 11), &area, &axis), -1);
    // Between bars 60 and 61 the average is hit on the segment joining them.
    const int x2 = k->XFromValueX(61, &area);
    const double v1 = ma->m_pRows[60].dLine[1], v2 = ma->m_pRows[61].dLine[1];
    const int xm = (x + x2) / 2;
    // Both the cast and the halving drop fractions, so the point may lie slightly off the segment
    // and still has to hit.
    const int ym = (k->YFromValueY(LONG(v1), &area) + k->YFromValueY(LONG(v2), &area)) / 2;
    EXPECT_EQ(ma->HitTest(CPoint(xm, ym), &area, &axis), 1);
    EXPECT_EQ(ma->HitTest(CPoint(xm, ym + 40), &area, &axis), -1);
}

TEST_F(TitleTipHitTest, PaneLooksUpBarsFromPixelsAndTimes)
{
    TestPane empty;
    EXPECT_EQ(empty.IndexFromPoint(CPoint(50, 5)), -1); // no figure: its own bar count is 0
    EXPECT_EQ(empty.FindXAxisIdxByTime(20240102, 0), 0);

    CATTFigure* k = Add(10);
    k->m_axis.nFirstVisible = 20;
    k->m_axis.dPitch = 5;
    k->m_axis.nBarCount = 100;
    m_pane.m_nAreaLeft = 60;
    // The index is 20 + floor((x - 60) / 5), held within 0 to 99. So 64 stays on bar 20, 0 gives
    // 20 - 12 = 8, -200 gives -32 and becomes 0, and 10000 becomes 99.
    struct Case
    {
        int x, want;
    } cases[] = {{60, 20}, {64, 20}, {65, 21}, {0, 8}, {-200, 0}, {10000, 99}};
    for (const Case& c : cases)
        EXPECT_EQ(m_pane.IndexFromPoint(CPoint(c.x, 0)), c.want) << c.x;

    EXPECT_EQ(m_pane.FindXAxisIdxByTime(m_bars[37].date, 0), 37);
    EXPECT_EQ(m_pane.FindXAxisIdxByTime(20000101, 0), 0);
    // A time after the last bar gives 100, one past the end, so the result needs a range check
    // before it indexes a bar.
    EXPECT_EQ(m_pane.FindXAxisIdxByTime(m_bars.back().date + 1, 0), 100);
    EXPECT_EQ(m_pane.FindXAxisIdxByTime(m_bars[37].date, 1), 38); // between points: the later one

    // A stored main axis outside the figures falls back to figure 0.
    Add(11);
    Add(12);
    m_pane.SetMainAxis(5, 1);
    EXPECT_EQ(m_pane.GetMainAxis(1), 0);
    EXPECT_EQ(&m_pane.AxisParam(), &k->m_axis);
    // Three figures are on the pane, so index 2 is the last valid one and is kept.
    m_pane.SetMainAxis(2, 0);
    EXPECT_EQ(m_pane.GetMainAxis(0), 2);
    EXPECT_TRUE(m_pane.FindAnalysisTechnique(11));
    EXPECT_FALSE(m_pane.FindAnalysisTechnique(13));
    EXPECT_EQ(m_pane.GetKLine(), k);
}

TEST_F(TitleTipHitTest, GroupItemsGiveTheirColoursExceptToThePriceChart)
{
    // A stored colour file for the price chart: its colours stay, only colour 3 follows the pane.
    {
        // This figure is gone before the pane creates its own, so the colour can arrive only
        // through the saved settings.
        CATTFigure k(10, nullptr);
        k.m_bDefaultColor = false;
        k.m_property.crColor[0] = 0x112233;
        k.SaveSettings();
    }
    m_pane.m_crBack = 0x202020;
    CTechGroup::TECH_ITEM item {};
    // Entries 0 to 20 share one value, so the checks show that group colours arrive, not which
    // entry feeds which colour.
    for (int i = 0; i < 21; ++i)
        item.dwColor[i] = 0xABCDEF;
    item.param.dwATT = 10;
    m_pane.AddAnalysisTechnique(item);
    CATTFigure* k = m_pane.m_arrFigures[0];
    EXPECT_EQ(k->m_property.crColor[0], 0x112233u);
    EXPECT_EQ(k->m_property.crColor[3], 0x202020u);

    item.param.dwATT = 12;
    // 8 differs from the 12 a MACD figure starts with, which shows that the group's parameter
    // replaces it.
    item.param.lParam[0] = 8;
    m_pane.AddAnalysisTechnique(item);
    CATTFigure* m = m_pane.m_arrFigures[1];
    EXPECT_EQ(m->m_property.crColor[5], 0xABCDEFu);
    EXPECT_EQ(m->m_property.dwColorExtra, 0xABCDEFu);
    EXPECT_EQ(m->m_param.lParam[0], 8);
}

} // namespace
