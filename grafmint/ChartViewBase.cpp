/*
 * Maps pixels and bar times to positions on the shared time axis, and builds the indicator figures
 * whose scales the pane reads. IndexFromPoint takes its scale from AxisParam, which picks the
 * main-axis figure or the pane's own m_axis, so the figure order and m_nMainAxis decide what a
 * pixel means. BindLateBindFigure uses FindXAxisIdxByTime to re-index drawing tools. A new figure
 * gets the day-line pointer the pane holds at that moment.
 */
#include "grafmint/ChartViewBase.h"

#include <cstring>

#include "grafmint/ATTFigure.h"
#include "grafmint/BaseFigure.h"
#include "grafmint/DayLineBase.h"
#include "grafmint/FigureMath.h"

using namespace grafmint;

IMPLEMENT_DYNAMIC(CChartViewBase, CWnd)

CChartViewBase::CChartViewBase()
    : m_nMarket(0),
      m_nMainAxis(0),
      m_nSecondAxis(0),
      m_nAreaTop(0),
      m_nAreaLeft(0),
      m_nAreaRight(0),
      m_nAreaBottom(0),
      m_crBack(0),
      m_crTitle(0xFFFFFF),
      m_nDataKind(9),
      m_nPeriod(1),
      m_nCursorIndex(-1),
      m_pDayLine(nullptr),
      m_pBars(nullptr),
      m_nBarCount(0),
      m_nBarCapacity(0),
      m_crTitleBack(0),
      m_crAxisLabelBack(0),
      m_crAxisLabel(0xFFFFFF),
      m_crAxis(0x84),
      m_crScale(0x84),
      m_crCandleBack(0),
      m_nSkipDrawFigure(-1),
      m_nPlotTop(0),
      m_nCursorX(-1),
      m_nCursorMode(0)
{
    memset(m_byMouseMode, 0, sizeof m_byMouseMode);
    const COLORREF draw[5] = {0x30, 0x404040, 0x403FFF, 0xFF00, 0xFFFFFF};
    memcpy(m_crDraw, draw, sizeof draw);
    m_nCursorExtra[0] = m_nCursorExtra[1] = 0;
}

// The figures and tools belong to the derived pane, which deletes them; only the lists go here.
CChartViewBase::~CChartViewBase() = default;

// Returns a reference to the live scale, so a caller that writes through it changes the figure
// itself. An out-of-range m_nMainAxis falls back to figure 0.
AXISPARAM& CChartViewBase::AxisParam()
{
    const INT_PTR count = m_arrFigures.GetSize();
    if (count == 0) {
        // A zero count makes IndexFromPoint answer -1 on an empty pane, whatever was left in
        // m_axis.
        m_axis.nBarCount = 0;
        return m_axis;
    }
    INT_PTR i = (m_nMainAxis >= 0 && m_nMainAxis < count) ? m_nMainAxis : 0;
    return m_arrFigures[i]->m_axis;
}

int CChartViewBase::IndexFromPoint(CPoint pt)
{
    const AXISPARAM& a = AxisParam();
    if (a.nBarCount <= 0)
        return -1;
    const double pitch = a.dPitch > 0 ? a.dPitch : 1.0;
    // With m_nAreaLeft 10, pitch 4, step 1 and first visible bar 100, x = 50 gives k = 10 and bar
    // 110. The sum is made in long long so that a huge k cannot overflow it.
    long long k = qv::SaturateCast<int>(double(pt.x - m_nAreaLeft) / pitch * a.nStep);
    long long i = k + a.nFirstVisible;
    if (i >= a.nBarCount)
        return a.nBarCount - 1;
    if (i < 0)
        return 0;
    return int(i);
}

// Binary search, so the axis must ascend by date and then time. With bars at 93000 and 93200 of
// one day, 93100 ends with lo = 1, the place before the later bar. A time after the last bar gives
// the axis size, which is not a valid bar index.
int CChartViewBase::FindXAxisIdxByTime(int date, int time)
{
    if (!m_pDayLine)
        return 0;
    const CArray<_TIME_AXIS_PNT_, _TIME_AXIS_PNT_>& axis = m_pDayLine->m_arrTimeAxis;
    int lo = 0, hi = int(axis.GetSize()) - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        const _TIME_AXIS_PNT_& p = axis[mid];
        if (p.date < date || (p.date == date && p.time < time))
            lo = mid + 1;
        else if (p.date == date && p.time == time)
            return mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void CChartViewBase::BindLateBindFigure()
{
    for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize(); ++i) {
        CBaseFigure* f = m_arrDrawFigures[i];
        if (!f || f->m_arrPoints.GetSize() < 1)
            continue;
        // Only the first point is re-indexed, from the figure's m_nDate and m_nTime and not from
        // the date and time inside the point.
        _VALUE_INDEX_CTRL_POINT& p = f->m_arrPoints[0];
        if (p.flag == 1)
            p.index = FindXAxisIdxByTime(f->m_nDate, f->m_nTime);
    }
}

CATTFigure* CChartViewBase::GetKLine()
{
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
        if (m_arrFigures[i]->GetATT() == 10)
            return m_arrFigures[i];
    return nullptr;
}

void CChartViewBase::AddAnalysisTechnique(DWORD att) { AddAnalysisTechnique((LINE_PARAM*)nullptr, att); }

void CChartViewBase::AddAnalysisTechnique(LINE_PARAM* param, DWORD att)
{
    CATTFigure* f = new CATTFigure(att, m_pDayLine);
    if (att == 10 || att == 43)
        f->m_property.crColor[3] = m_crBack;
    if (param)
        f->m_param = *param;
    m_arrFigures.Add(f);
}

void CChartViewBase::AddAnalysisTechnique(CTechGroup::TECH_ITEM item)
{
    const DWORD att = item.param.dwATT;
    CATTFigure* f = new CATTFigure(att, m_pDayLine);
    if (att == 10 || att == 43) {
        f->m_property.crColor[3] = m_crBack;
    } else {
        // The length comes from the figure's array, so item.dwColor must hold at least as many
        // entries; its entry 20 goes to a separate member.
        memcpy(f->m_property.crColor, item.dwColor, sizeof f->m_property.crColor);
        f->m_property.dwColorExtra = item.dwColor[20];
    }
    f->m_param = item.param;
    m_arrFigures.Add(f);
}

bool CChartViewBase::FindAnalysisTechnique(DWORD att)
{
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
        if (m_arrFigures[i]->GetATT() == att)
            return true;
    return false;
}

// The range test is made on reading because SetMainAxis stores any index: 2 set with one figure
// reads as 0 until a third is added. An empty pane also gives 0.
int CChartViewBase::GetMainAxis(int first)
{
    int v = first ? m_nMainAxis : m_nSecondAxis;
    return (v >= 0 && v < int(m_arrFigures.GetSize())) ? v : 0;
}

void CChartViewBase::SetMainAxis(int index, int first) { (first ? m_nMainAxis : m_nSecondAxis) = index; }
