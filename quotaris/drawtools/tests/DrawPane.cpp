/*
 * Builds a chart with a fixed scale for the drawing tools' tests and routes the pane's paint and
 * mouse messages to its handlers. The constructor fills the bars and time axis, attaches the price
 * figure, sets its axis and copies that to the pane. Only then are the windows created, if asked
 * for, so the first paint finds a complete chart. Without windows the pane can still be painted
 * through PaintInto.
 */
#include "DrawPane.h"

#include <cstring>

#include "testing/UiInput.h"

BEGIN_MESSAGE_MAP(DrawPane, CChartViewBase)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

DrawChart::DrawChart(int count, int width, int height, int shown, bool window)
{
    bars = MakeDayBars(count);
    // RebuildTimeAxis reads the bars through this pointer, so it is set first.
    unit.m_bars = &bars;
    unit.RebuildTimeAxis();
    unit.m_pCurView = &pane;
    pane.m_pDayLine = &unit;
    pane.m_nMarket = 0x4853;
    pane.m_strCode = u"600000";
    pane.m_pBars = bars.data();
    pane.m_nBarCount = count;
    pane.m_crBack = 0;
    pane.m_nAreaLeft = 40;
    pane.m_nAreaTop = 20;
    pane.m_nAreaRight = width - 20;
    pane.m_nAreaBottom = height - 20;
    pane.m_nPlotTop = pane.m_nAreaTop;
    strcpy(block.szCode, "600000");
    block.wMarket = 0x4853;
    block.nDataKind = 9;
    block.nPeriod = 1;
    pane.AddAnalysisTechnique(10);
    CATTFigure* price = pane.Host();
    price->SetData(bars.data(), count, 10, &block);
    const int first = count - shown, last = count - 1;
    price->m_axis.nFirstVisible = first;
    price->m_axis.nLastVisible = last;
    price->m_axis.nBarCount = count;
    price->m_axis.dPitch = double(pane.m_nAreaRight - pane.m_nAreaLeft) / shown;
    LONG max = INT32_MIN, min = INT32_MAX;
    price->FindLimitY(max, min, last, first);
    // Leaves a twentieth of the range free above and below: a range of 2000 gives 100 on each
    // side.
    price->m_axis.nMaxY = max + (max - min) / 20;
    price->m_axis.nMinY = min - (max - min) / 20;
    RECT area = pane.Area();
    price->CalcAxisParam(&area);
    pane.m_axis = price->m_axis;
    if (!window)
        return;
    top.CreateEx(0, AfxRegisterWndClass(0), u"chart", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
    pane.Create(AfxRegisterWndClass(0), u"pane", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &top, 100);
    qvtest::PumpMessages();
}

DrawChart::~DrawChart()
{
    // The child goes before its parent; both handles are null for a chart without windows.
    if (pane.GetSafeHwnd())
        pane.DestroyWindow();
    if (top.GetSafeHwnd())
        top.DestroyWindow();
}

void DrawChart::Repaint()
{
    pane.Invalidate(FALSE);
    pane.UpdateWindow();
    qvtest::PumpMessages();
}
