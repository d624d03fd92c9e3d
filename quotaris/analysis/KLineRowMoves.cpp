// Moving indicators between the unit's rows, the row commands of the pane menu and the trade
// details of the range selection.
#include <algorithm>

#include "grafmint/BaseFigure.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/InsertTechDlg.h"
#include "quotaris/analysis/KLineEnv.h"
#include "quotaris/analysis/KLineWnd.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/QuoteRecords.h"
#include "tickvault/RecvDataEngine.h"

namespace {

const char16_t* const kNoMoreRows = u"当前窗口不能再插入更多分析指标, 请先删除一些指标曲线!";
// IsMainChartCode accepts this code, so the line is drawn over the price chart and needs no row.
constexpr DWORD kLifeLine = 45;

// The drawing tools hosted by `figure` go with it from one pane to another.
void MoveHostedTools(CATTLineView* from, CATTLineView* to, CATTFigure* figure)
{
    // Removal closes the gap, so k advances only past tools that stay. With tools hosted by A, B,
    // A and `figure` A, the first and third move and B is left at index 0.
    for (INT_PTR k = 0; k < from->m_arrDrawFigures.GetSize();) {
        CBaseFigure* t = from->m_arrDrawFigures[k];
        if (t->m_pScaleFigure != figure) {
            ++k;
            continue;
        }
        from->m_arrDrawFigures.RemoveAt(k);
        // Each tool points back to its pane, and the pointer must change together with the list
        // that holds it.
        t->m_pView = to;
        to->m_arrDrawFigures.Add(t);
    }
}

// `to` takes the figures and drawing tools of `from`, which is left empty.
void TakeRowContent(CATTLineView* to, CATTLineView* from)
{
    // Only pointers are copied and the old lists of `to` are overwritten, so `to` must have been
    // emptied first or its figures would be lost undeleted.
    to->m_arrFigures.Copy(from->m_arrFigures);
    to->m_arrDrawFigures.Copy(from->m_arrDrawFigures);
    for (INT_PTR k = 0; k < to->m_arrDrawFigures.GetSize(); ++k)
        to->m_arrDrawFigures[k]->m_pView = to;
    to->m_nSelFigure = from->m_nSelFigure;
    // The lists are cleared without deleting anything, since the figures now belong to `to`.
    from->m_arrFigures.RemoveAll();
    from->m_arrDrawFigures.RemoveAll();
    from->m_nSelFigure = -1;
}

// Bar time for request 16: year, month, day, hour and minute in one word.
int32_t PackBarTime(const UNIKDATA& b)
{
    // The minute takes bits 0 to 5, the hour 6 to 10, the day 11 to 15, the month 16 to 19 and the
    // year the bits from 20 up. 2024-03-15 14:30 becomes 2122546078.
    const uint32_t y = uint32_t(b.date / 10000), mo = uint32_t(b.date / 100 % 100), d = uint32_t(b.date % 100);
    const uint32_t h = uint32_t(b.time / 10000), mi = uint32_t(b.time / 100 % 100);
    return int32_t((y << 20) | ((mo & 0xF) << 16) | ((d & 0x1F) << 11) | ((h & 0x1F) << 6) | (mi & 0x3F));
}

} // namespace

// Takes one figure out of `source` and gives it a row of its own, pushing the rows from `row`
// downwards by one. It needs a free row and returns without a change when there is none.
void CKLineWnd::MoveFigureToNewRow(int row, int figure, CATTLineView* source)
{
    CATTLineView* cur = GetCurView();
    // The count is also the index of the row to open, which relies on the shown rows lying
    // together from row 0 down.
    const int inUse = GetShownRowCount();
    if (!cur || !source || figure < 0 || figure >= source->m_arrFigures.GetSize() || inUse >= KLINE_ROWS)
        return;
    CATTFigure* moved = source->m_arrFigures[figure];
    if (moved->GetATT() == 10)
        return; // the price chart stays in row 0
    // Row 0 keeps the price chart: a new row above it is row 1.
    row = std::clamp(row, 1, inUse);
    // Taken out before the rows shift; otherwise it would travel down with the rest of the
    // source's figures.
    source->m_arrFigures.RemoveAt(figure);
    if (source->m_nSelFigure >= source->m_arrFigures.GetSize())
        source->m_nSelFigure = -1;
    CATTLineView* fresh = Pane(inUse);
    ShowRow(inUse);
    EmptyPane(fresh);
    // From the bottom up, so each pane has handed its content on before it receives any. With four
    // rows in use and a new row 2, row 3 goes to 4, row 2 goes to 3, and row 2 is left empty.
    for (int pos = inUse; pos > row; --pos) {
        if (m_byHidden[pos - 1])
            continue;
        TakeRowContent(Pane(pos), Pane(pos - 1));
        Pane(pos)->m_nRow = pos;
        Pane(pos)->SetFiguresData();
    }
    CATTLineView* target = Pane(row);
    target->DeleteAllFigures();
    // Added only after the target is emptied, so the emptying cannot touch the moved figure.
    target->m_arrFigures.Add(moved);
    target->m_nSelFigure = -1;
    target->m_nRow = row;
    target->CopyViewSettings(cur);
    target->CopyAxis(cur);
    // The source's tools moved down with its figures when it shifted.
    for (int i = 0; i < KLINE_ROWS; ++i)
        if (i != row && Pane(i))
            MoveHostedTools(Pane(i), target, moved);
    RecalcPaneHeights();
    target->SetFiguresData();
}

// The place of the drop within the row under `screen` decides the outcome: above its plot area
// opens a new row over it, below opens one beneath it, and inside joins the figure to that row. A
// drop outside the shown rows changes nothing.
void CKLineWnd::DropFigure(int row, int figure, CPoint screen)
{
    CATTLineView* source = Pane(row);
    if (!source || m_byHidden[row] || figure < 0 || figure >= source->m_arrFigures.GetSize())
        return;
    CATTFigure* moved = source->m_arrFigures[figure];
    if (moved->GetATT() == 10)
        return;
    int target = -1;
    for (int i = 0; i < KLINE_ROWS && target < 0; ++i) {
        CATTLineView* p = Pane(i);
        if (m_byHidden[i] || !p || !p->GetSafeHwnd())
            continue;
        CRect rc;
        p->GetWindowRect(&rc);
        if (rc.PtInRect(screen))
            target = i;
    }
    if (target < 0)
        return;
    CATTLineView* to = Pane(target);
    CPoint pt = screen;
    to->ScreenToClient(&pt);
    const bool full = GetShownRowCount() >= KLINE_ROWS;
    bool moveDone = false;
    // Follows the remainder of the source pane, which may be pushed down a row by the insertion.
    int sourceRow = row;
    if (pt.y < to->m_nAreaTop) {
        // A row's only figure dropped just above its own plot area would end up in the same place,
        // so nothing is done.
        const bool alone = source->m_arrFigures.GetSize() == 1 && target == row;
        if (!alone && !full) {
            // A drop above row 0 opens row 1, because the price chart keeps the top. For a source
            // in row 3 dropped above row 2, the new row is 2 and the rest of the source is then in
            // row 4.
            const int at = std::max(target, 1);
            MoveFigureToNewRow(at, figure, source);
            moveDone = true;
            if (sourceRow >= at)
                ++sourceRow;
        }
    } else if (pt.y >= to->m_nAreaBottom) {
        if (!full) {
            MoveFigureToNewRow(target + 1, figure, source);
            moveDone = true;
            if (sourceRow >= target + 1)
                ++sourceRow;
        }
    } else {
        if (target == row)
            return; // dropped where it was: nothing changes
        source->m_arrFigures.RemoveAt(figure);
        if (source->m_nSelFigure >= source->m_arrFigures.GetSize())
            source->m_nSelFigure = -1;
        // The same figure object changes lists; it is not deleted or built again, and its drawing
        // tools follow it.
        to->m_arrFigures.Add(moved);
        MoveHostedTools(source, to, moved);
        to->SetFiguresData();
        moveDone = true;
    }
    if (!moveDone)
        return;
    // Done before the search below, which would otherwise have its new selection wiped.
    ClearSelections();
    CATTLineView* left = Pane(sourceRow);
    if (left && left->m_arrFigures.GetSize() > 0) {
        left->SetFiguresData();
        left->Invalidate(FALSE);
    } else {
        // The source has lost its last figure, so its row closes and the rows beneath move up; the
        // moved figure's row may have changed, hence the search by pointer.
        RemoveRow(sourceRow);
        // The moved figure becomes the selected one of the row it now lives in.
        for (int i = 0; i < KLINE_ROWS; ++i) {
            CATTLineView* p = Pane(i);
            if (!p || m_byHidden[i])
                continue;
            // Both kinds of move append the figure to its list, so the last index is its own.
            for (INT_PTR k = 0; k < p->m_arrFigures.GetSize(); ++k)
                if (p->m_arrFigures[k] == moved)
                    p->m_nSelFigure = int(p->m_arrFigures.GetSize() - 1);
        }
    }
    RecalcPaneHeights();
}

void CKLineWnd::InsertIndicators()
{
    // Checked before the dialog opens, so the user does not choose indicators with no row left.
    if (FirstHiddenRow() >= KLINE_ROWS) {
        AfxMessageBox(kNoMoreRows, MB_OK);
        return;
    }
    CInsertTechDlg dlg(1, this);
    if (dlg.DoModal() != IDOK)
        return;
    InsertCheckedIndicators(dlg.m_pCodes, dlg.m_pChecked, dlg.m_nCount);
}

// `codes` and `checked` run in parallel and must both hold `count` entries. Checked codes for the
// price chart are laid over it; each other one takes the first hidden row.
void CKLineWnd::InsertCheckedIndicators(const int* codes, const int* checked, int count)
{
    CATTLineView* cur = GetCurView();
    if (!cur || !codes || !checked)
        return;
    bool added = false;
    for (int i = 0; i < count; ++i) {
        if (!checked[i])
            continue;
        // A code outside 0 to 88 is logged and passed over, and the remaining ones are still
        // inserted.
        if (codes[i] < 0 || codes[i] > 88) {
            QvLog("kline: indicator %d not inserted", codes[i]);
            continue;
        }
        const DWORD code = DWORD(codes[i]);
        if (IsMainChartCode(code)) {
            cur->AddAnalysisTechnique(code);
            cur->SetFiguresData();
            cur->Invalidate(FALSE);
            continue;
        }
        const int row = FirstHiddenRow();
        if (row >= KLINE_ROWS)
            continue; // every row is in use: the rest go only over the price chart
        FillRow(row, code);
        added = true;
    }
    // FillRow leaves the heights alone, so one recalculation after the loop serves all the new
    // rows.
    if (added)
        RecalcPaneHeights();
}

bool CKLineWnd::IsLifeLineShown()
{
    CATTLineView* cur = GetCurView();
    // Exactly two figures are expected, the price chart and the line. With a further overlay the
    // answer is false, and the toggle then strips the overlays and adds the line.
    if (!cur || cur->m_arrFigures.GetSize() != 2)
        return false;
    return cur->m_arrFigures[0]->GetATT() == kLifeLine || cur->m_arrFigures[1]->GetATT() == kLifeLine;
}

void CKLineWnd::ToggleLifeLine()
{
    CATTLineView* cur = GetCurView();
    if (!cur)
        return;
    // Must be read before the strip, which removes the line it looks for.
    const bool shown = IsLifeLineShown();
    StripToPriceChart();
    if (shown)
        return;
    cur->AddAnalysisTechnique(kLifeLine);
    cur->SetFiguresData();
    cur->Invalidate(FALSE);
    RecalcPaneHeights();
}

// Asks the data engine for the trade details between the first and last selected bar. Without
// bars, with an end off the chart or without a quote record, no request is sent.
void CKLineWnd::RequestSelectionDetail()
{
    CATTLineView* cur = GetCurView();
    if (!cur || !cur->m_pBars)
        return;
    const int x1 = std::min(m_rcSelect[0], m_rcSelect[2]), x2 = std::max(m_rcSelect[0], m_rcSelect[2]);
    const int s = cur->IndexFromPoint(CPoint(x1, 0));
    const int e = cur->IndexFromPoint(CPoint(x2, 0));
    if (s < 0 || e < 0 || s >= cur->m_nBarCount || e >= cur->m_nBarCount)
        return;
    QUOTEREC rec {};
    CQuoteMng* quotes = kline::Quotes();
    // The request names the stock by market and index, and the index is known only from the quote
    // record.
    if (!quotes || !quotes->GetRecord(WORD(cur->m_nMarket), cur->m_strCode, rec, false)) {
        QvLog("kline: no quote record for the selection's trade details");
        return;
    }
    _ReqDataMsg m;
    m.nType = REQTYPE_ZJL;
    m.nKind = REQKIND_ONCE;
    m.hWnd = GetSafeHwnd();
    m.stock.market = uint16_t(cur->m_nMarket);
    m.stock.index = rec.index;
    m.nTimeOut = 60;
    // Kind 9 with period 1 sends the bar dates as they are, for example 20240315, and word 0 at
    // offset 24; other periods send packed bar times and word 1.
    const bool day = cur->m_nDataKind == 9 && cur->m_nPeriod == 1;
    m.SetWord(24, day ? 0 : 1);
    const UNIKDATA& a = cur->m_pBars[s];
    const UNIKDATA& b = cur->m_pBars[e];
    // The x values were sorted above, so offset 28 gets the left end of the selection and offset
    // 32 the right one.
    m.SetInt(28, day ? a.date : PackBarTime(a));
    m.SetInt(32, day ? b.date : PackBarTime(b));
    kline::Request(&m);
}
