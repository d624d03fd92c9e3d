// Range statistics of the unit's selection, the arrow buttons' moves of its ends, and what the
// indicator group dialogs read of the unit's rows.
#include <algorithm>
#include <cstring>

#include "platform/Log.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/services/Broadcast.h"
#include "tickvault/CommonFun.h"

// Turns the selection rectangle, held in pixels in m_rcSelect, into bar indices and has the
// statistics computed over the bars between them. OnRangeStatistics computes before it opens the
// dialog and drops the selection once the dialog has ended; StatVisibleRange first makes the whole
// chart area the selection. MoveRangeEnd shifts one side by whole bars, recomputes the same record
// and announces the new dates. The pane accessors at the end count shown rows only, so their pane
// index is not a row number. The pointer here, when set, runs in place of the dialog's own modal
// loop.
INT_PTR (*CKLineWnd::s_pfnRunRangeSum)(CTechRangeSum& dlg) = nullptr;

namespace {

// The dates the arrow buttons last announced (broadcast 35), later and earlier.
int g_nMovedLater = 0, g_nMovedEarlier = 0;

// The shown rows' panes, top to bottom.
CATTLineView* ShownPane(const CKLineWnd* unit, int index)
{
    for (int row = 0; row < KLINE_ROWS; ++row) {
        // Row 0 counts as shown whatever its flag says. With row 1 hidden, index 1 passes over it
        // and yields the pane of row 2.
        if (row > 0 && unit->m_byHidden[row])
            continue;
        if (index-- == 0)
            return unit->Pane(row);
    }
    return nullptr;
}

} // namespace

void CKLineWnd::OnRangeStatistics()
{
    CTechRangeSum dlg;
    dlg.m_pUnit = this;
    ComputeRangeSum(&dlg);
    if (s_pfnRunRangeSum)
        s_pfnRunRangeSum(dlg);
    else
        dlg.DoModal();
    // ComputeRangeSum and MoveRangeEnd do nothing without this flag, so it must stay set until the
    // dialog has ended.
    m_bRangeSelect = false;
    if (m_pRangePane)
        m_pRangePane->Invalidate(FALSE);
    m_pRangePane = nullptr;
    memset(m_rcSelect, 0, sizeof m_rcSelect);
    Invalidate(FALSE);
    RedrawCursorAll();
}

void CKLineWnd::StatVisibleRange()
{
    CATTLineView* cur = GetCurView();
    if (!cur)
        return;
    m_rcSelect[0] = cur->m_nAreaLeft;
    m_rcSelect[1] = cur->m_nAreaTop;
    m_rcSelect[2] = cur->m_nAreaRight;
    m_rcSelect[3] = cur->m_nAreaBottom;
    m_pRangePane = cur;
    m_bRangeSelect = true;
    cur->Invalidate(FALSE);
    Invalidate(FALSE);
    OnRangeStatistics();
}

bool CKLineWnd::ComputeRangeSum(CRangeSum* record)
{
    CATTLineView* cur = GetCurView();
    if (!record || !cur || !m_bRangeSelect)
        return false;
    // The rectangle is measured in the pane it was drawn in, so the indices come from that pane,
    // while the bars, market and code come from the current one.
    CATTLineView* sel = m_pRangePane ? m_pRangePane : cur;
    // A drag from right to left leaves the larger x in the first corner, hence the sorting.
    const int x1 = std::min(m_rcSelect[0], m_rcSelect[2]), x2 = std::max(m_rcSelect[0], m_rcSelect[2]);
    const int s = sel->IndexFromPoint(CPoint(x1, m_rcSelect[1]));
    const int e = sel->IndexFromPoint(CPoint(x2, m_rcSelect[3]));
    if (s < 0 || e < 0)
        return false;
    CArray<_SIG_TABLE> rows;
    rows.SetSize(m_arrSignals.GetSize());
    for (INT_PTR i = 0; i < m_arrSignals.GetSize(); ++i)
        rows[i] = m_arrSignals[i];
    return ::ComputeRangeSum(*record, cur->m_pBars, cur->m_nBarCount, s, e, rows, uint16_t(cur->m_nMarket),
                             cur->m_strCode);
}

// End 0 is the earlier side of the selection, any other value the later one; a negative direction
// moves towards older bars.
void CKLineWnd::MoveRangeEnd(CRangeSum* record, int end, int direction, int step)
{
    CATTLineView* cur = GetCurView();
    CATTLineView* sel = m_pRangePane ? m_pRangePane : cur;
    if (!record || !sel || !m_bRangeSelect || sel->m_nBarCount <= 0)
        return;
    // The corner with the smaller x is the start.
    const bool firstIsStart = m_rcSelect[0] <= m_rcSelect[2];
    // x is a reference into m_rcSelect, so writing it moves the selection. With corners at x 300
    // and 100 the first is not the start, and end 0 picks the second, 100.
    int& x = (end == 0) == firstIsStart ? m_rcSelect[0] : m_rcSelect[2];
    const int y = &x == &m_rcSelect[0] ? m_rcSelect[1] : m_rcSelect[3];
    // Copied before x is written, because the old frame has to be drawn once more to erase it.
    const int old[4] = {m_rcSelect[0], m_rcSelect[1], m_rcSelect[2], m_rcSelect[3]};
    int bar = sel->IndexFromPoint(CPoint(x, y));
    if (bar < 0)
        return;
    // The end stops at the first or last bar: with 200 bars, bar 198 moved by 5 stays at 199.
    bar = std::clamp(bar + (direction < 0 ? -step : step), 0, sel->m_nBarCount - 1);
    x = sel->BarToX(bar);
    if (sel->GetSafeHwnd()) {
        CClientDC dc(sel);
        // XOR drawing of the same frame twice restores the pixels, so the old frame goes first and
        // the new one follows.
        sel->DrawXorRect(&dc, old[0], old[1], old[2], old[3]);
        sel->DrawXorRect(&dc, m_rcSelect[0], m_rcSelect[1], m_rcSelect[2], m_rcSelect[3]);
    }
    ComputeRangeSum(record);
    record->ShowSum();
    record->Invalidate();

    // By now the selection and the sums are updated; this return skips only the announcement.
    if (CCommonFun::GetStockType(WORD(sel->m_nMarket), sel->m_strCode) == 1 || !sel->m_pBars)
        return;
    // The moved end may have passed the other one, so the order is worked out again.
    const int a = sel->IndexFromPoint(CPoint(std::min(m_rcSelect[0], m_rcSelect[2]), 0));
    const int b = sel->IndexFromPoint(CPoint(std::max(m_rcSelect[0], m_rcSelect[2]), 0));
    if (a < 0 || b < 0 || a >= sel->m_nBarCount || b >= sel->m_nBarCount)
        return;
    UNIT_SELECTDATE rec;
    rec.bRightToLeft = end == 0 ? 1 : 0;
    const CStringA code(sel->m_strCode.Left(8));
    rec.SetCode(code.GetString(), code.GetLength());
    rec.nMarket = sel->m_nMarket;
    const UNIKDATA& later = sel->m_pBars[b];
    const UNIKDATA& earlier = sel->m_pBars[a];
    // Date 20240315 with time 143000 splits into 2024, 3, 15, 14 and 30; the seconds are dropped.
    const int32_t l[5] = {later.date / 10000, later.date / 100 % 100, later.date % 100, later.time / 10000,
                          later.time / 100 % 100};
    const int32_t f[5] = {earlier.date / 10000, earlier.date / 100 % 100, earlier.date % 100, earlier.time / 10000,
                          earlier.time / 100 % 100};
    rec.SetEnds(l, f);
    rec.nPeriodType = sel->m_nDataKind;
    rec.nPeriod = sel->m_nPeriod;
    // Only the dates are compared, so moves that stay within the same days are not announced
    // again.
    if (later.date != g_nMovedLater || earlier.date != g_nMovedEarlier) {
        g_nMovedLater = later.date;
        g_nMovedEarlier = earlier.date;
        BroadcastUnitCommand(UCMD_SELECTDATE, LPARAM(&rec));
    }
}

int CKLineWnd::GetPaneCount() const
{
    int n = 0;
    // The count ends at the first index without a pane, which makes 0 to the count less one the
    // valid pane indices for the two getters below.
    while (ShownPane(this, n))
        ++n;
    return n;
}

int CKLineWnd::GetFigureCount(int pane) const
{
    CATTLineView* p = ShownPane(this, pane);
    return p ? int(p->m_arrFigures.GetSize()) : 0;
}

CATTFigure* CKLineWnd::GetFigure(int pane, int index) const
{
    CATTLineView* p = ShownPane(this, pane);
    // The figure stays in the pane's list and belongs to it; a bad pane or index gives null.
    return p && index >= 0 && index < p->m_arrFigures.GetSize() ? p->m_arrFigures[index] : nullptr;
}
