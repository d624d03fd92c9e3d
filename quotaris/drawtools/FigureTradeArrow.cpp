/*
 * Marks a trade beside its bar with a small image and the letter B or S, and lists the trade in a
 * tip. The constructor takes the whole trade and locks the mark, and HitTest refuses it while
 * m_bLocked is set. ComputeBoxes derives the image and letter boxes from the control point; Paint
 * calls it again before drawing, and HitTest and EraseFigure use the boxes it left.
 */
#include "quotaris/drawtools/FigureTradeArrow.h"

#include "grafmint/ChartViewBase.h"
#include "platform/Archive.h"
#include "tickvault/CommonFun.h"
#include "quotaris/drawtools/DrawtoolsResources.h"
#include "quotaris/drawtools/FigureArrows.h"

using namespace drawtools;

CFigureTradeArrow::CFigureTradeArrow(_VALUE_INDEX_CTRL_POINT point, int imageIndex, BYTE below, int number,
                                     int takeProfit, int stopLoss, int profitLoss, BYTE side, BYTE action, int price,
                                     int tradeDate, int tradeTime, CATTFigure* host, CChartViewBase* pane,
                                     const CString& note)
{
    // Comes before the image list is created, which loads its bitmap from the resources.
    DrawtoolsAddResources();
    m_nKind = FIGURE_TRADEARROW;
    m_bLocked = true;
    m_nImage = imageIndex;
    m_bBelow = below;
    m_nNumber = number;
    m_nTakeProfit = takeProfit;
    m_nStopLoss = stopLoss;
    m_nProfitLoss = profitLoss;
    m_bySide = side;
    m_byAction = action;
    m_nPrice = price;
    m_nDate = tradeDate;
    m_nTime = tradeTime;
    m_pScaleFigure = host;
    m_pView = pane;
    // The point, the pane and m_bBelow have to be set before ComputeBoxes, which returns with the
    // boxes unset if there is no point.
    m_arrPoints.Add(point);
    ComputeBoxes();
    m_strNote = note;
    // Cuts the bitmap into images 9 pixels wide, the width of m_rcImage, with magenta as the
    // transparent colour.
    m_images.Create(IDB_FIGURE_TRADE, 9, 0, 0xFF00FF);
}

void CFigureTradeArrow::ComputeBoxes()
{
    if (m_arrPoints.GetSize() < 1)
        return;
    const CPoint c = PixelOf(m_arrPoints[0]);
    const int x = c.x, y = c.y;
    // The letter lies on the far side of the image from the point. For a point at (100, 200),
    // below gives the image 205..211 and the letter 212..224; above gives 189..195 and 176..188.
    // Both span x 96..105.
    if (m_bBelow) {
        m_rcImage = RECT {x - 4, y + 5, x + 5, y + 11};
        m_rcLetter = RECT {x - 4, y + 12, x + 5, y + 24};
    } else {
        m_rcImage = RECT {x - 4, y - 11, x + 5, y - 5};
        m_rcLetter = RECT {x - 4, y - 24, x + 5, y - 12};
    }
}

void CFigureTradeArrow::Paint(CDC* dc, RECT* clip, LONG mode)
{
    if (!dc || m_arrPoints.GetSize() < 1)
        return;
    // Scrolling or scaling moves the pixel of the point, so boxes from an earlier paint cannot be
    // relied on. This must come before the visibility test, which uses them.
    ComputeBoxes();
    // A chart holds a mark for every signal of its bars, most of them scrolled out of sight or
    // outside the part being painted again: those draw nothing.
    RECT shown {};
    if (dc->GetClipBox(&shown) == NULLREGION)
        return;
    auto meets = [&](const RECT& r) {
        // An overlap test with the box grown by 2 pixels on each side, so a mark at the very edge
        // of the clip is still drawn.
        return r.left - 2 < shown.right && shown.left < r.right + 2 && r.top - 2 < shown.bottom &&
               shown.top < r.bottom + 2;
    };
    if (!meets(m_rcImage) && !meets(m_rcLetter))
        return;
    PaintFrame frame(dc, clip, 0, this, false);
    // Mode 0 takes the image after m_nImage and mode 1 takes m_nImage itself; other modes draw the
    // letter without an image.
    if (mode == 0 || mode == 1)
        m_images.Draw(dc, m_nImage + (mode == 0 ? 1 : 0), CPoint(m_rcImage.left, m_rcImage.top), ILD_TRANSPARENT);
    const bool closing = m_byAction != 3;
    const bool buy = m_bySide == 1;
    dc->SetBkMode(TRANSPARENT);
    // Only an opening buy is a red B; an opening sell and a close of either side are a cyan S.
    // COLORREF holds red in its low byte.
    dc->SetTextColor(!closing && buy ? 0x403FFF : 0xFFFF00);
    if (CCommonFun::m_fnHeight12.GetSafeHandle())
        dc->SelectObject(&CCommonFun::m_fnHeight12);
    RECT letter = m_rcLetter;
    dc->DrawText(!closing && buy ? u"B" : u"S", -1, &letter, DT_CENTER | DT_SINGLELINE);
    if (m_bSelected) {
        dc->SetROP2(R2_XORPEN);
        CPen white(PS_SOLID, 1, 0xFFFFFF);
        dc->SelectObject(&white);
        dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(&m_rcImage);
        // Frees the local pen from the device context before it goes out of scope.
        dc->SelectStockObject(BLACK_PEN);
    }
}

void CFigureTradeArrow::TrackNewPoint(CPoint, CPoint current) { TrackLastPoint(current); }

bool CFigureTradeArrow::HitTest(CPoint p)
{
    if (m_bLocked)
        return false;
    if (!(p.x >= m_rcImage.left && p.x < m_rcImage.right && p.y >= m_rcImage.top && p.y < m_rcImage.bottom))
        return false;
    SetDragAnchor(p);
    return true;
}

bool CFigureTradeArrow::GetTipText(CPoint, CString& text)
{
    // Prices are whole numbers in units of 1/10000, shown with two decimals by a fixed rule
    // instead of the one from Rule().
    const PriceRule rule {10000, 2};
    const bool buy = m_bySide == 1, open = m_byAction == 3;
    // Date and time are packed decimal digits: time 93005 splits into 9, 30 and 5 and shows as
    // 9:30:05. The date splits the same way, with the year in front.
    const int d = m_nDate, t = m_nTime;
    CString pattern;
    // An opening trade shows its take-profit and stop-loss prices, a closing one its result. The
    // arguments must follow the order of the pattern, since Format does not check them.
    if (open) {
        pattern.Format(buy ? u" %%d: 买入开仓\n 日期: %%d/%%02d/%%02d\n 时间: %%d:%%02d:%%02d\n 价格: %%d.%%02d\n "
                             u"止盈价格: %%d.%%02d\n 止损价格: %%d.%%02d\n"
                           : u" %%d: 卖出开仓\n 日期: %%d/%%02d/%%02d\n 时间: %%d:%%02d:%%02d\n 价格: %%d.%%02d\n "
                             u"止盈价格: %%d.%%02d\n 止损价格: %%d.%%02d\n");
        text.Format(TipTemplate(pattern), m_nNumber, d / 10000, d / 100 % 100, d % 100, t / 10000, t / 100 % 100,
                    t % 100, PriceText(m_nPrice, rule), PriceText(m_nTakeProfit, rule), PriceText(m_nStopLoss, rule));
    } else {
        pattern.Format(
            buy ? u" %%d: 买入平仓\n 日期: %%d/%%02d/%%02d\n 时间: %%d:%%02d:%%02d\n 价格: %%d.%%02d\n 盈亏: %%.2f"
                : u" %%d: 卖出平仓\n 日期: %%d/%%02d/%%02d\n 时间: %%d:%%02d:%%02d\n 价格: %%d.%%02d\n 盈亏: %%.2f");
        // The result is scaled down by 10000 as well, but as a double for %.2f: 125000 shows as
        // 12.50.
        text.Format(TipTemplate(pattern), m_nNumber, d / 10000, d / 100 % 100, d % 100, t / 10000, t / 100 % 100,
                    t % 100, PriceText(m_nPrice, rule), m_nProfitLoss / 10000.0);
    }
    if (!m_strNote.IsEmpty())
        text += m_strNote + u"\n";
    return true;
}

void CFigureTradeArrow::EraseFigure()
{
    // The letter goes with the image.
    RECT box {std::min(m_rcImage.left, m_rcLetter.left), std::min(m_rcImage.top, m_rcLetter.top),
              std::max(m_rcImage.right, m_rcLetter.right), std::max(m_rcImage.bottom, m_rcLetter.bottom)};
    EraseByRepaint(this, box);
}

void CFigureTradeArrow::Serialize(CArchive& ar)
{
    SerializeBasePart(ar);
    if (ar.IsStoring()) {
        // The note and the two boxes are not stored. After loading, the boxes are stale until
        // Paint computes them from the loaded point and m_bBelow.
        ar << DWORD(m_crColor) << m_nImage << m_bBelow << m_nNumber << m_nTakeProfit << m_nStopLoss << m_nProfitLoss
           << m_bySide << m_byAction << m_nPrice << m_nDate << m_nTime;
        return;
    }
    DWORD colour = 0;
    // Reads in exactly the order written above; a field added to one branch has to go into the
    // other at the same place.
    ar >> colour >> m_nImage >> m_bBelow >> m_nNumber >> m_nTakeProfit >> m_nStopLoss >> m_nProfitLoss >> m_bySide >>
        m_byAction >> m_nPrice >> m_nDate >> m_nTime;
    m_crColor = colour;
}
