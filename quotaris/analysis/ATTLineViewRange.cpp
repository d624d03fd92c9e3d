// The pane's fixed value range (axis mode 2): locking the range shown, switching it on and off,
// and stretching it with the mouse.
#include <algorithm>
#include <cmath>

#include "grafmint/FigureMath.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"

void CATTLineView::SetFixedRange(int upper, int lower)
{
    AXISPARAM& a = AxisParam();
    a.nUpper = upper;
    a.nLower = lower;
    // Every price figure keeps its own copy: all of them follow, or overlays drift off the bars.
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
        if (m_arrFigures[i]->IsPriceValue()) {
            m_arrFigures[i]->m_axis.nUpper = upper;
            m_arrFigures[i]->m_axis.nLower = lower;
        }
}

void CATTLineView::LockValueRange()
{
    LONG max, min;
    FindValueRange(max, min, 1);
    if (max == kUnsetMax || min == kUnsetMin || max < min)
        return; // nothing shown: the range stays as it was
    if (max == min) {
        const double v = max;
        max = qv::SaturateCast<int>(v + std::max(1.0, std::trunc(std::fabs(v) * 0.02)));
        min = qv::SaturateCast<int>(v - std::max(1.0, std::trunc(std::fabs(v) * 0.02)));
    }
    SetFixedRange(max, min);
}

void CATTLineView::ToggleFixedRange()
{
    if (AxisParam().nMode == 2) {
        AxisParam().nMode = 0;
    } else {
        LockValueRange();
        AxisParam().nMode = 2;
    }
    Relayout();
}

void CATTLineView::OnUpdateFixedRange(CCmdUI* ui)
{
    CKLineWnd* unit = Unit();
    CATTLineView* pane = unit && unit->GetCurView() ? unit->GetCurView() : this;
    ui->SetCheck(pane->AxisParam().nMode == 2);
}

void CATTLineView::BeginRangeDrag(int x, int y)
{
    const AXISPARAM& a = AxisParam();
    m_nPanUpper = m_nStretchMax = a.nUpper;
    m_nPanLower = m_nStretchMin = a.nLower;
    m_nPanFirst = a.nFirstVisible;
    m_nPanLast = a.nLastVisible;
    m_nPanX = x;
    m_nPanY = m_nStretchY = y;
}

void CATTLineView::StretchFixedRange(int y)
{
    const AXISPARAM& a = AxisParam();
    if (a.fYScale == 0 || !std::isfinite(a.fYScale))
        return;
    const double d = (m_nStretchY - y) / double(a.fYScale);
    const double upper = m_nStretchMax - d, lower = m_nStretchMin + d;
    if (upper - lower <= 10 || upper < 0 || lower < 0)
        return;
    SetFixedRange(qv::SaturateCast<int>(upper), qv::SaturateCast<int>(lower));
    if (!GetSafeHwnd())
        return;
    // The scale follows the new range before the chart is drawn again.
    CRect client;
    GetClientRect(&client);
    CalcWindowRect(&client);
    CRect below(client);
    below.top = std::min(int(client.bottom), m_nAreaTop);
    InvalidateRect(&below, TRUE);
    UpdateWindow();
}
