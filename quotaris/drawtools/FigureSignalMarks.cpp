/*
 * Places small images at a bar of the chart and answers hits and tips for them. CSignalMark holds
 * the shared state: one point, an image list, the tip text and the box the image covers. Each
 * derived mark supplies BoxAt, which turns the bar's pixel into that box. Painting refreshes the
 * box, and hit testing and erasing then work from it alone.
 */
#include "quotaris/drawtools/FigureSignalMarks.h"

#include <algorithm>

#include "grafmint/ChartViewBase.h"
#include "platform/Archive.h"
#include "quotaris/drawtools/DrawtoolsResources.h"
#include "quotaris/drawtools/FigureArrows.h"

using namespace drawtools;

CSignalMark::CSignalMark(int kind, _VALUE_INDEX_CTRL_POINT point, CATTFigure* host, CChartViewBase* pane,
                         const CString& text)
{
    DrawtoolsAddResources();
    m_nKind = kind;
    m_bLocked = true;
    m_pScaleFigure = host;
    m_pView = pane;
    m_strText = text;
    // The box starts empty, so nothing hits it. The derived constructors fill it in, because BoxAt
    // is still pure virtual while this one runs.
    m_rcBox = RECT {0, 0, 0, 0};
    m_arrPoints.Add(point);
}

void CSignalMark::TrackNewPoint(CPoint, CPoint current) { TrackLastPoint(current); }

bool CSignalMark::HitTest(CPoint p)
{
    // Right and bottom are exclusive: a box from 97 to 104 hits at 97 to 103.
    if (!(p.x >= m_rcBox.left && p.x < m_rcBox.right && p.y >= m_rcBox.top && p.y < m_rcBox.bottom))
        return false;
    SetDragAnchor(p);
    return true;
}

bool CSignalMark::GetTipText(CPoint, CString& text)
{
    text = m_strText;
    return true;
}

void CSignalMark::EraseFigure() { EraseByRepaint(this, m_rcBox); }

void CSignalMark::PaintAtBar(CDC* dc, RECT* clip)
{
    if (!dc || m_arrPoints.GetSize() < 1 || !m_pView)
        return;
    PaintFrame frame(dc, clip, 0, this, false);
    const CPoint c = PixelOf(m_arrPoints[0]);
    if (m_arrPoints[0].index == 0 || !(m_pView->m_nAreaLeft < c.x && c.x < m_pView->m_nAreaRight))
        return;
    // Stored before drawing because HitTest and EraseFigure read it; the image's top left corner
    // goes to the box's.
    m_rcBox = BoxAt(c);
    m_images.Draw(dc, 0, CPoint(m_rcBox.left, m_rcBox.top), ILD_TRANSPARENT);
}

// ---- ex-rights mark ----

CFigureSplitSig::CFigureSplitSig(_VALUE_INDEX_CTRL_POINT point, CATTFigure* host, CChartViewBase* pane,
                                 const CString& text)
    : CSignalMark(FIGURE_SPLITSIG, point, host, pane, text)
{
    // Images are 6 pixels wide, and pixels of the mask colour, magenta, are left transparent.
    m_images.Create(IDB_FIGURE_SPLITSIG, 6, 0, 0xFF00FF);
    if (point.index > 0 && pane) {
        // Before the first paint the pane's window gives the bottom.
        RECT client {0, 0, 0, 0};
        if (pane->GetSafeHwnd())
            pane->GetClientRect(&client);
        const CPoint c = PixelOf(point);
        m_rcBox = RECT {c.x - 3, client.bottom - 13, c.x + 4, client.bottom - 1};
    }
}

// Sits at the foot of the area whatever the price: with the bottom at 400 the box runs from 387 to
// 399. It uses m_pView unchecked, which holds because PaintAtBar returns first when there is no
// pane.
RECT CFigureSplitSig::BoxAt(CPoint c) const
{
    const int bottom = m_pView->m_nAreaBottom;
    return RECT {c.x - 3, bottom - 13, c.x + 4, bottom - 1};
}

// ---- exchange-signal mark ----

CFigureExchSig::CFigureExchSig(_VALUE_INDEX_CTRL_POINT point, CATTFigure* host, CChartViewBase* pane,
                               const CString& text)
    : CSignalMark(FIGURE_EXCHSIG, point, host, pane, text)
{
    m_images.Create(IDB_FIGURE_EXCHSIG, 6, 0, 0xFF00FF);
    if (point.index > 0 && pane)
        m_rcBox = BoxAt(PixelOf(point));
}

RECT CFigureExchSig::BoxAt(CPoint c) const
{
    // The box normally ends just above the point: for y = 100 it spans 87 to 99. Near the top it
    // is held at the plot's edge, so with a plot top of 95 it spans 95 to 107 and covers the
    // point.
    const int t = std::max(c.y - 13, m_pView ? m_pView->m_nPlotTop : 0);
    return RECT {c.x - 2, t, c.x + 5, t + 12};
}

// ---- minute-chart signal mark ----

CMinSigFigure::CMinSigFigure(_VALUE_INDEX_CTRL_POINT point, int imageIndex, BYTE below, int value1, int value2,
                             int date, int time, CATTFigure* host, CChartViewBase* pane, const CString& text)
    : CSignalMark(FIGURE_MINSIG, point, host, pane, text),
      m_nImage(imageIndex),
      m_nValue1(value1),
      m_nValue2(value2),
      m_bBelow(below)
{
    // Date and time are inherited members, so they cannot stand in the initialiser list.
    m_nDate = date;
    m_nTime = time;
    m_images.Create(IDB_FIGURE_MINSIG, 5, 0, 0x000000);
    // BoxAt reads m_bBelow, which the initialiser list has already set.
    if (pane)
        m_rcBox = BoxAt(PixelOf(point));
}

RECT CMinSigFigure::BoxAt(CPoint c) const
{
    // The box touches the point from below or above: for y = 50 it spans 50 to 55 or 45 to 50.
    return m_bBelow ? RECT {c.x - 2, c.y, c.x + 2, c.y + 5} : RECT {c.x - 2, c.y - 5, c.x + 2, c.y};
}

void CMinSigFigure::Paint(CDC* dc, RECT* clip, LONG mode)
{
    if (!dc || m_arrPoints.GetSize() < 1)
        return;
    PaintFrame frame(dc, clip, 0, this, false);
    if (mode != 0 && mode != 1)
        return;
    m_rcBox = BoxAt(PixelOf(m_arrPoints[0]));
    m_images.Draw(dc, m_nImage, CPoint(m_rcBox.left, m_rcBox.top), ILD_TRANSPARENT);
    if (m_bSelected) {
        // The frame lies on the box, which the erase repaints.
        dc->SetROP2(R2_XORPEN);
        CPen white(PS_SOLID, 1, 0xFFFFFF);
        dc->SelectObject(&white);
        dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(&m_rcBox);
        // Takes the local pen out of the device context before it is destroyed at the end of this
        // block; a pen still selected cannot be deleted properly.
        dc->SelectStockObject(BLACK_PEN);
    }
}

bool CMinSigFigure::GetTipText(CPoint, CString& text)
{
    // With no text of its own the mark leaves the caller's string untouched, yet still answers
    // true.
    if (!m_strText.IsEmpty())
        text = m_strText + u"\n";
    return true;
}

void CMinSigFigure::EraseFigure()
{
    // The images are 5 pixels wide, one more than the box: the repaint takes the whole image.
    RECT r = m_rcBox;
    r.right += 1;
    EraseByRepaint(this, r);
}
