/*
 * Stacks panes whose rows can be hidden and shown again without destroying them. A row's number at
 * creation is its identity, while its position is its place among the shown rows; the shown and
 * hidden lists translate between the two. HideRow and ShowRow change the lists and the row count,
 * renumber the pane ids so that the shown positions have no gap, and then shift the size records,
 * an order the helpers rely on. A drag is caught by HitTest and carried out by StopTracking
 * through TrackRowSize and a new layout.
 */
#include "grafmint/ExtSplitter.h"

#include <cstring>
#include <new>

#include "grafmint/ChartViewBase.h"
#include "platform/Archive.h"
#include "platform/Gdi.h"

IMPLEMENT_DYNAMIC(CExtSplitter, CSplitterWnd)

BEGIN_MESSAGE_MAP(CExtSplitter, CSplitterWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

C2DArray::~C2DArray() { delete[] m_pData; }

// The old pointers are dropped, not carried over, and the windows behind them are left alone. The
// new slots start as null, which marks a pane that has not been created.
void C2DArray::SetSize(int rows, int cols)
{
    delete[] m_pData;
    m_nRows = rows;
    m_nCols = cols;
    m_pData = new CWnd*[size_t(rows) * size_t(cols)]();
}

// With borders and shares at zero, the bar positions that HitTest and OnPaint add up separately
// come out the same.
CExtSplitter::CExtSplitter()
{
    m_cxSplitter = m_cySplitter = 1;
    m_cxBorderShare = m_cyBorderShare = 0;
    m_cxSplitterGap = m_cySplitterGap = 1;
    m_cxBorder = m_cyBorder = 0;
    for (float& r : m_fRowRates)
        r = 0;
}

CExtSplitter::~CExtSplitter() = default;

BOOL CExtSplitter::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id)
{
    if (!CSplitterWnd::CreateStatic(parent, rows, cols, style, id))
        return FALSE;
    // Init sizes its tables by the created row and column counts, which the base call sets, so it
    // has to come second.
    Init();
    return TRUE;
}

void CExtSplitter::Init()
{
    m_panes.SetSize(m_nMaxRows, m_nMaxCols);
    m_shownRows.RemoveAll();
    m_hiddenRows.RemoveAll();
    m_shownCols.RemoveAll();
    m_hiddenCols.RemoveAll();
    for (int i = 0; i < m_nMaxRows; ++i)
        m_shownRows.Add(i);
    for (int i = 0; i < m_nMaxCols; ++i)
        m_shownCols.Add(i);
    m_savedColInfo.SetSize(m_nMaxCols);
    m_savedRowInfo.SetSize(m_nMaxRows);
    for (INT_PTR i = 0; i < m_savedColInfo.GetSize(); ++i)
        m_savedColInfo[i] = CRowColInfo {0, 0, 0};
    for (INT_PTR i = 0; i < m_savedRowInfo.GetSize(); ++i)
        m_savedRowInfo[i] = CRowColInfo {0, 0, 0};
}

BOOL CExtSplitter::CreateView(int row, int col, CRuntimeClass* viewClass, SIZE sizeInit, CCreateContext* context)
{
    if (!CSplitterWnd::CreateView(row, col, viewClass, sizeInit, context))
        return FALSE;
    // The pointer is kept because the pane's id changes as rows are hidden and shown, so the id
    // can't lead back to the created row.
    m_panes.At(row, col) = GetPane(row, col);
    return TRUE;
}

BOOL CExtSplitter::IsRowShown(int row) const
{
    for (INT_PTR i = 0; i < m_shownRows.GetSize(); ++i)
        if (m_shownRows[i] == row)
            return TRUE;
    return FALSE;
}

// Counts the entries up to n. For a row that is not in the list this is where it must go in to
// keep the list ascending: row 1 with 0, 2 and 3 shown gives position 1.
int CExtSplitter::AbsToRelPosition(const CArray<int, int>& list, int n)
{
    int pos = 0;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (list[i] <= n)
            ++pos;
    return pos;
}

// Positions run through the shown numbers first and then the hidden ones. With 0, 2, 3 shown and 1
// hidden, position 1 gives 2, position 3 gives 1 and position 4 gives -1.
int CExtSplitter::RelToAbsPosition(const CArray<int, int>& shown, const CArray<int, int>& hidden, int pos)
{
    if (pos < shown.GetSize())
        return shown[pos];
    pos -= int(shown.GetSize());
    return pos < hidden.GetSize() ? hidden[pos] : -1;
}

CPoint CExtSplitter::RelToAbsPosition(int row, int col) const
{
    return CPoint(RelToAbsPosition(m_shownCols, m_hiddenCols, col), RelToAbsPosition(m_shownRows, m_hiddenRows, row));
}

BOOL CExtSplitter::IsPaneVisible(int row, int col) const
{
    bool r = false, c = false;
    for (INT_PTR i = 0; i < m_shownRows.GetSize(); ++i)
        r = r || m_shownRows[i] == row;
    for (INT_PTR i = 0; i < m_shownCols.GetSize(); ++i)
        c = c || m_shownCols[i] == col;
    return r && c;
}

void CExtSplitter::RenumeratePanes()
{
    for (int i = 0; i < m_nMaxRows; ++i) {
        for (int j = 0; j < m_nMaxCols; ++j) {
            const CPoint abs = RelToAbsPosition(i, j);
            if (abs.x < 0 || abs.y < 0)
                continue;
            // The pane comes from m_panes and not from its id, since ids are changing during this
            // loop. Shown panes take the ids of the leading positions, where GetPane looks for
            // them, and hidden panes take the ids after those.
            CWnd* pane = m_panes.At(abs.y, abs.x);
            if (!pane || !pane->GetSafeHwnd())
                continue;
            pane->SetDlgCtrlID(IdFromRowCol(i, j));
            pane->ShowWindow(IsPaneVisible(abs.y, abs.x) ? SW_SHOW : SW_HIDE);
        }
    }
}

// Expects m_nRows to be lowered already, so that slot m_nRows still holds the last of the old
// rows. Hiding position 1 of 4 saves slot 1 and then moves slots 2 and 3 to 1 and 2.
void CExtSplitter::RemoveRowInfo(int pos, int row)
{
    m_savedRowInfo[row] = m_pRowInfo[pos];
    for (int i = pos; i < m_nRows; ++i)
        m_pRowInfo[i] = m_pRowInfo[i + 1];
}

// Expects m_nRows to be raised already. It works from the end down, so that a slot is copied
// before it is overwritten, and the row gets back the sizes it had when it was hidden.
void CExtSplitter::RestoreRowInfo(int pos, int row)
{
    for (int i = m_nRows - 1; i > pos; --i)
        m_pRowInfo[i] = m_pRowInfo[i - 1];
    m_pRowInfo[pos] = m_savedRowInfo[row];
}

// Needs m_nCols lowered beforehand, for the same reason as with rows.
void CExtSplitter::RemoveColInfo(int pos, int col)
{
    m_savedColInfo[col] = m_pColInfo[pos];
    for (int i = pos; i < m_nCols; ++i)
        m_pColInfo[i] = m_pColInfo[i + 1];
}

void CExtSplitter::RestoreColInfo(int pos, int col)
{
    for (int i = m_nCols - 1; i > pos; --i)
        m_pColInfo[i] = m_pColInfo[i - 1];
    m_pColInfo[pos] = m_savedColInfo[col];
}

void CExtSplitter::HideRow(int row)
{
    int pos = -1;
    for (INT_PTR i = 0; i < m_shownRows.GetSize(); ++i)
        if (m_shownRows[i] == row)
            pos = int(i);
    // The last shown row stays: a splitter without rows has nothing to lay out.
    if (pos < 0 || m_nRows <= 1)
        return;
    // The active pane has to move while ids and positions still belong to the old arrangement. The
    // next row takes over, or the first one if the last row is hidden.
    int activeRow = -1, activeCol = 0;
    if (GetActivePane(&activeRow, &activeCol) && activeRow == pos)
        SetActivePane(pos + 1 < m_nRows ? pos + 1 : 0, activeCol);
    m_shownRows.RemoveAt(pos);
    m_hiddenRows.Add(row);
    --m_nRows;
    RenumeratePanes();
    RemoveRowInfo(pos, row);
    RecalcLayout();
}

void CExtSplitter::ShowRow(int row)
{
    if (row < 0 || row >= m_nMaxRows || IsRowShown(row))
        return;
    // The position is found before the row joins the list. The new arrangement reaches the screen
    // with the next RecalcLayout, which is not called here.
    const int pos = AbsToRelPosition(m_shownRows, row);
    ++m_nRows;
    m_shownRows.InsertAt(pos, row);
    for (INT_PTR i = 0; i < m_hiddenRows.GetSize(); ++i)
        if (m_hiddenRows[i] == row) {
            m_hiddenRows.RemoveAt(i);
            break;
        }
    RenumeratePanes();
    RestoreRowInfo(pos, row);
}

void CExtSplitter::RecalcLayout()
{
    CSplitterWnd::RecalcLayout();
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nCols; ++c) {
            CWnd* pane = GetPane(r, c);
            if (!pane)
                continue;
            CRect rc;
            pane->GetClientRect(&rc);
            pane->CalcWindowRect(&rc);
            // Each pane is painted at once instead of waiting for its next paint message.
            pane->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
    }
}

int CExtSplitter::HitTest(CPoint pt) const
{
    CRect inside;
    GetInsideRect(inside);
    if (!inside.PtInRect(pt))
        return noHit;
    int row = -1, col = -1;
    int x = inside.left;
    for (int c = 0; c < m_nCols - 1; ++c) {
        x += m_pColInfo[c].nCurSize;
        if (pt.x >= x && pt.x < x + m_cxSplitterGap) {
            col = c;
            break;
        }
        x += m_cxSplitterGap;
    }
    // A row bar reaches 6 pixels into the next row: one pixel is too thin to catch.
    int y = inside.top;
    for (int r = 0; r < m_nRows - 1; ++r) {
        y += m_pRowInfo[r].nCurSize;
        if (pt.y >= y && pt.y < y + m_cySplitterGap + 6) {
            row = r;
            break;
        }
        y += m_cySplitterGap;
    }
    // Row 2 and column 3 give the offset 33, which StopTracking takes apart again as 33 / 15 and
    // 33 % 15.
    if (row >= 0 && col >= 0)
        return splitterIntersection1 + 15 * row + col;
    if (row >= 0)
        return vSplitterBar1 + row;
    if (col >= 0)
        return hSplitterBar1 + col;
    return noHit;
}

void CExtSplitter::TrackRowSize(int y, int row)
{
    if (row < 0 || row + 1 >= m_nRows)
        return;
    CPoint pt(0, y);
    ClientToScreen(&pt);
    if (CWnd* pane = GetPane(row, 0))
        pane->ScreenToClient(&pt);
    // Measured from the top of the row's pane, y is the height the upper row would get. Rows of
    // 100 and 200 with y at 130 become 130 and 170, so their sum stays 300 and the rows below keep
    // their places. If either row would fall below its minimum, both stay as they are.
    y = pt.y;
    CRowColInfo& a = m_pRowInfo[row];
    CRowColInfo& b = m_pRowInfo[row + 1];
    if (y < a.nMinSize || a.nCurSize + b.nCurSize < y + b.nMinSize)
        return;
    b.nIdealSize = b.nCurSize + a.nCurSize - y;
    a.nIdealSize = y;
}

void CExtSplitter::StopTracking(BOOL accept)
{
    if (!m_bTracking)
        return;
    m_bTracking = FALSE;
    ReleaseCapture();
    // Inverting the tracker a second time takes it off the screen, which must happen before the
    // layout moves what lies under it.
    OnInvertTracker(m_rectTracker);
    if (m_bTracking2)
        OnInvertTracker(m_rectTracker2);
    int activeRow = -1, activeCol = -1;
    CWnd* active = GetActivePane(&activeRow, &activeCol);
    m_rectTracker.OffsetRect(-1, -1);
    m_rectTracker2.OffsetRect(-1, -1);
    if (accept) {
        const int ht = m_htTrack;
        if (ht >= vSplitterBar1 && ht <= vSplitterBar15) {
            TrackRowSize(m_rectTracker.top, ht - vSplitterBar1);
            RecalcLayout();
            CRect client;
            GetClientRect(&client);
            // Read after the layout, so these are the sizes it settled on: a row of 150 in a
            // client height of 600 gives 0.25.
            for (int r = 0; r < m_nRows && r < 16; ++r)
                m_fRowRates[r] = client.Height() > 0 ? float(m_pRowInfo[r].nCurSize) / float(client.Height()) : 0.0f;
        } else if (ht >= hSplitterBar1 && ht <= hSplitterBar15) {
            TrackColumnSize(m_rectTracker.left, ht - hSplitterBar1);
            RecalcLayout();
        } else if (ht >= splitterIntersection1 && ht <= splitterIntersection225) {
            TrackRowSize(m_rectTracker.top, (ht - splitterIntersection1) / 15);
            TrackColumnSize(m_rectTracker2.left, (ht - splitterIntersection1) % 15);
            RecalcLayout();
        }
    }
    if (active && active == GetActivePane())
        SetActivePane(activeRow, activeCol, active);
}

void CExtSplitter::OnDrawSplitter(CDC* dc, ESplitType, const CRect& rect)
{
    if (dc)
        dc->FillSolidRect(&rect, RGB(132, 0, 0));
}

// Reports the background as erased without painting it, so no blank flash comes before the bars
// and panes.
BOOL CExtSplitter::OnEraseBkgnd(CDC*) { return TRUE; }

void CExtSplitter::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    int y = client.top + m_cyBorder;
    for (int r = 0; r < m_nRows - 1; ++r) {
        y += m_cyBorderShare + m_pRowInfo[r].nCurSize;
        OnDrawSplitter(&dc, splitBar, CRect(client.left, y, client.right, y + m_cySplitter));
        y += m_cySplitterGap;
    }
}

void CExtSplitter::GetATTLineViewInfo(ATTLineViewInfo*** out)
{
    if (!out || !*out)
        return;
    for (int i = 0; i < m_nMaxRows; ++i) {
        // Record i belongs to the pane whose id now stands for position i, that is the shown rows
        // from the top and then the hidden ones. It stays all zero if that pane is not a chart
        // pane.
        void* record = ::operator new(ATTLINEVIEWINFO_SIZE);
        memset(record, 0, ATTLINEVIEWINFO_SIZE);
        (*out)[i] = static_cast<ATTLineViewInfo*>(record);
        if (auto* pane = DYNAMIC_DOWNCAST(CChartViewBase, GetDlgItem(IdFromRowCol(i, 0))))
            pane->GetATTLineViewInfo((*out)[i]);
    }
}

void CExtSplitter::PutATTLineViewInfo(ATTLineViewInfo** in)
{
    if (!in)
        return;
    for (int i = 0; i < m_nMaxRows; ++i)
        if (auto* pane = DYNAMIC_DOWNCAST(CChartViewBase, GetDlgItem(IdFromRowCol(i, 0))))
            pane->PutATTLineViewInfo(in[i]);
}

void CExtSplitter::Serialize(CArchive& ar)
{
    // The panes follow one another with no row mark between them, so loading needs the same kinds
    // of panes in the same id order as saving had.
    for (int i = 0; i < m_nMaxRows; ++i)
        if (CWnd* pane = GetDlgItem(IdFromRowCol(i, 0)))
            pane->Serialize(ar);
}
