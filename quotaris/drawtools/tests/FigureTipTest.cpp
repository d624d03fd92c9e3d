// Tip texts: the price rule by market and code, the sign of negative values, the third decimal
// cut, each kind's template, twelve fan levels, and a trend-line point past the newest bar.
#include <memory>

#include "DrawPane.h"
#include "DrawtoolsFixture.h"
#include "quotaris/drawtools/FigureArrows.h"
#include "quotaris/drawtools/FigureDrawArc.h"
#include "quotaris/drawtools/FigureGannFan.h"
#include "quotaris/drawtools/FigureSRFan.h"
#include "quotaris/drawtools/FigureSignalMarks.h"
#include "quotaris/drawtools/FigureSingleLine.h"
#include "quotaris/drawtools/FigureSupportLine.h"
#include "quotaris/drawtools/FigureTradeArrow.h"

using namespace drawtools;

namespace {

// Narrow copy of a tip, used only to print the text when an expectation fails.
std::string U8(const CString& s) { return std::string(CStringA(s).GetString()); }
// A tip shorter than the head gives a shorter Left, so the comparison fails instead of reading
// past the end.
bool StartsWith(const CString& s, const char16_t* head) { return s.Left(CString(head).GetLength()) == CString(head); }

class FigureTipTest : public DrawtoolsFolder
{
protected:
    // Expects the figure to report a tip and returns the text either way, so the caller's own
    // checks still run. Only the trend-line test passes a pixel; the other tips are asked for at
    // (0, 0).
    CString Tip(CBaseFigure& f, CPoint p = CPoint(0, 0))
    {
        CString t;
        EXPECT_TRUE(f.GetTipText(p, t));
        return t;
    }
    // Built anew for each TEST_F, so a market or code changed in one test does not reach the next.
    DrawChart chart {300, 640, 400, 120, false};
};

} // namespace

TEST(FigureTipRule, PricesByMarketAndSign)
{
    struct Case
    {
        WORD market;
        const char16_t* code;
        // Raw integer price. The wanted texts read it in 1/10000 for the two stock markets and
        // market 5, and in 1/100 for market 7: 1234567 becomes 123.4567 for EURUSD but 12345.67
        // for HSI.
        LONG value;
        const char16_t* want;
    } cases[] = {
        {0x4853, u"600000", 123450, u"12.34"}, // the third decimal is cut
        {0x5A53, u"000001", 123456, u"12.34"},
        {0x4853, u"600000", -12300, u"-1.23"}, // sign first, not "-1.-23"
        {0x4853, u"600000", -5000, u"-0.50"},
        {0x4853, u"600000", 7, u"0.00"},
        {5, u"USDJPY", 1234567, u"123.45"},
        {5, u"EURUSD", 1234567, u"123.4567"},
        {5, u"EURUSD", -1234567, u"-123.4567"},
        {7, u"HSI", 1234567, u"12345.67"},
        {0x4853, u"600000", INT32_MIN, u"-214748.36"},
    };
    // INT32_MIN is in the table because its magnitude has no 32-bit positive value, so simply
    // negating it first would overflow. -5000 checks that the sign survives when the whole part is
    // 0.
    for (const Case& c : cases) {
        DrawPane pane;
        pane.m_nMarket = short(c.market);
        pane.m_strCode = c.code;
        EXPECT_EQ(PriceText(c.value, PriceRuleOf(&pane)), CString(c.want)) << c.value;
    }
}

TEST_F(FigureTipTest, TemplatesOfEachKind)
{
    const UNIKDATA& b200 = chart.bars[200];
    auto line = std::unique_ptr<CFigureSingleLine>(
        static_cast<CFigureSingleLine*>(NewDrawingFigure(1, 100, 100, chart.pane.Host(), &chart.pane, 7)));
    // Bar 200 at raw 123450, which the tip must cut to 12.34.
    line->m_arrPoints[0] = _VALUE_INDEX_CTRL_POINT {123450, 200, 1, 0, 0};
    line->m_arrPoints[1] = _VALUE_INDEX_CTRL_POINT {-12300, 400, 1, 0, 0}; // past the newest bar
    // Only the bar matters here: PixelOf turns index 210 into a pixel, and the tip must find the
    // date of bar 210 again from that pixel, not from either end point.
    const _VALUE_INDEX_CTRL_POINT at {0, 210, 0, 0, 0};
    const CString t = Tip(*line, line->PixelOf(at));
    // The end point's index 400 has no bar, so its date is expected from the newest one while its
    // price stays its own, -1.23.
    const UNIKDATA& last = chart.bars.back();
    CString want;
    // Dates are yyyymmdd integers: 20240315 / 10000 is 2024, / 100 % 100 is 3 and % 100 is 15.
    want.Format(u" 趋势线 #7\n 日期: %d/%02d/%02d\n", chart.bars[210].date / 10000, chart.bars[210].date / 100 % 100,
                chart.bars[210].date % 100);
    EXPECT_EQ(t.Left(want.GetLength()), want) << U8(t);
    CString start, end;
    start.Format(u" 开始日期:%d/%02d/%02d\n 开始时间:0:00:00\n 开始价格:12.34\n", b200.date / 10000,
                 b200.date / 100 % 100, b200.date % 100);
    end.Format(u" 结束日期:%d/%02d/%02d\n 结束时间:0:00:00\n 结束价格:-1.23\n", last.date / 10000,
               last.date / 100 % 100, last.date % 100);
    EXPECT_GE(t.Find(start), 0) << U8(t);
    EXPECT_GE(t.Find(end), 0) << U8(t);
    EXPECT_GE(t.Find(u" 角度: "), 0);
    // The tip ends in the degree sign with no line break after it.
    EXPECT_EQ(t.Right(2), CString(u" 度").Right(2));

    std::unique_ptr<CDrawFigure> horiz(NewDrawingFigure(4, 100, 100, chart.pane.Host(), &chart.pane, 1));
    EXPECT_TRUE(StartsWith(Tip(*horiz), u" 水平线 \n 价格: ")) << U8(Tip(*horiz));

    std::unique_ptr<CDrawFigure> up(NewDrawingFigure(2, 100, 100, chart.pane.Host(), &chart.pane, 1));
    std::unique_ptr<CDrawFigure> down(NewDrawingFigure(3, 100, 100, chart.pane.Host(), &chart.pane, 1));
    EXPECT_TRUE(StartsWith(Tip(*up), u" 向上箭头 \n 日期:")) << U8(Tip(*up));
    EXPECT_TRUE(StartsWith(Tip(*down), u" 向下箭头 \n 日期: ")) << U8(Tip(*down));
    // The same figure is asked again after the pane changes, so the price rule must be taken from
    // the pane when the tip is made.
    chart.pane.m_nMarket = 5;
    chart.pane.m_strCode = u"EURUSD";
    const CString fourDigits = Tip(*down);
    // The + 4 skips the label's four characters. The point must then sit six from the end: itself,
    // four decimals and one closing character, as in "1.2345\n", where it is at 1 of 7.
    EXPECT_EQ(fourDigits.Mid(fourDigits.Find(u"价格: ") + 4).Find(u"."),
              fourDigits.Mid(fourDigits.Find(u"价格: ") + 4).GetLength() - 6)
        << U8(fourDigits);
    // Back to the stock market, because the figures below share this pane.
    chart.pane.m_nMarket = 0x4853;
    chart.pane.m_strCode = u"600000";

    // The last argument, 3, comes back as #3 in this title; the next figure also gets 3, but its
    // title shows no number.
    std::unique_ptr<CDrawFigure> fibo(NewDrawingFigure(6, 100, 100, chart.pane.Host(), &chart.pane, 3));
    EXPECT_TRUE(StartsWith(Tip(*fibo), u" 费波那契周期线 #3\n")) << U8(Tip(*fibo));

    std::unique_ptr<CDrawFigure> gann(NewDrawingFigure(8, 100, 100, chart.pane.Host(), &chart.pane, 3));
    EXPECT_TRUE(StartsWith(Tip(*gann), u" 甘氏线 \n 日期:")) << U8(Tip(*gann));
}

TEST_F(FigureTipTest, LevelTipsListEveryLevel)
{
    auto fan = std::unique_ptr<CFigureSRFan>(
        static_cast<CFigureSRFan*>(NewDrawingFigure(9, 100, 100, chart.pane.Host(), &chart.pane, 1)));
    fan->m_arrPoints[0].value = 100000;
    fan->m_arrPoints[1].value = 120000;
    // Twelve different levels, 5% to 60%, so a missing one shows in the count below.
    for (int k = 0; k < 12; ++k)
        fan->m_dLevels[k] = 0.05 * (k + 1);
    const CString t = Tip(*fan);
    EXPECT_TRUE(StartsWith(t, u" 速度/阻力线 \n 开始价格:10.00\n 结束价格:12.00\n")) << U8(t);
    EXPECT_GE(t.Find(u" 5.00% =11.90\n"), 0) << U8(t); // 12.00 + 0.05 x (10.00 - 12.00)
    // 12.00 + 0.60 x (10.00 - 12.00) = 10.80.
    EXPECT_GE(t.Find(u" 60.00% =10.80\n"), 0) << U8(t);
    // The expected count takes one percent sign per level and none elsewhere in the tip.
    int lines = 0;
    for (int i = 0; i < t.GetLength(); ++i)
        lines += t[i] == u'%';
    EXPECT_EQ(lines, 12);

    // The arc and the support lines read their prices at the stored pixels.
    auto support = std::unique_ptr<CFigureSupportLine>(
        static_cast<CFigureSupportLine*>(NewDrawingFigure(7, 200, 300, chart.pane.Host(), &chart.pane, 1)));
    support->m_arrPoints[1] = support->PointAt(CPoint(300, 100));
    // The slots hold x and y of the first point, then of the second: (200, 300) and (300, 100),
    // matching the pixels the two points were made from.
    support->m_nGeometry[0] = 200;
    support->m_nGeometry[1] = 300;
    support->m_nGeometry[2] = 300;
    support->m_nGeometry[3] = 100;
    const CString s = Tip(*support);
    EXPECT_TRUE(StartsWith(s, u" 支持/阻力线 \n")) << U8(s);
    EXPECT_GE(s.Find(u" 0.00% ="), 0); // level 0 is listed
    EXPECT_GE(s.Find(u" 100.00% ="), 0);
    EXPECT_LT(s.Find(u"-100.00%"), 0); // levels of -1 are not
    auto arc = std::unique_ptr<CFigureDrawArc>(
        static_cast<CFigureDrawArc*>(NewDrawingFigure(5, 200, 300, chart.pane.Host(), &chart.pane, 1)));
    EXPECT_GE(Tip(*arc).Find(u" 38.20% ="), 0);
}

TEST_F(FigureTipTest, TradeAndSignalMarks)
{
    // Its price, 10.00, must not appear in a trade tip: the expected 12.34 comes from the 123450
    // given to the constructor.
    const _VALUE_INDEX_CTRL_POINT p {100000, 100, 1, 20240315, 0};
    struct Case
    {
        // In the expected texts side 1 is 买入 and 2 is 卖出, while action 3 is 开仓 and 4 is 平仓.
        // Opening lists both exit prices; closing shows the profit or loss instead.
        BYTE side, action;
        // The note follows the profit directly and brings the final line break with it; with an
        // empty note the closing tip ends at the number.
        const char16_t* note;
        const char16_t* want;
    } cases[] = {
        {1, 3, u"",
         u" 5: 买入开仓\n 日期: 2024/03/15\n 时间: 9:30:00\n 价格: 12.34\n 止盈价格: 13.00\n 止损价格: 11.50\n"},
        {2, 3, u"",
         u" 5: 卖出开仓\n 日期: 2024/03/15\n 时间: 9:30:00\n 价格: 12.34\n 止盈价格: 13.00\n 止损价格: 11.50\n"},
        {2, 4, u"止损", u" 5: 卖出平仓\n 日期: 2024/03/15\n 时间: 9:30:00\n 价格: 12.34\n 盈亏: -0.12止损\n"},
        {1, 4, u"", u" 5: 买入平仓\n 日期: 2024/03/15\n 时间: 9:30:00\n 价格: 12.34\n 盈亏: -0.12"},
    };
    for (const Case& c : cases) {
        // 130000 and 115000 give 13.00 and 11.50, -1250 is cut from -0.125 to -0.12, and the time
        // 93000 reads as 9:30:00.
        CFigureTradeArrow mark(p, 0, 1, 5, 130000, 115000, -1250, c.side, c.action, 123450, 20240315, 93000,
                               chart.pane.Host(), &chart.pane, CString(c.note));
        EXPECT_EQ(Tip(mark), CString(c.want));
    }
    CFigureSplitSig split(p, chart.pane.Host(), &chart.pane, CString());
    // Tip also expects GetTipText to return true, so this kind succeeds with an empty text.
    EXPECT_EQ(Tip(split), CString());
    CMinSigFigure minute(p, 1, 0, 0, 0, 20240315, 93000, chart.pane.Host(), &chart.pane, CString(u"买"));
    // Just the mark's own text and a line break; the date and time passed in are not shown.
    EXPECT_EQ(Tip(minute), CString(u"买\n"));
}
