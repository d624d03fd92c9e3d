/*
 * Divides a window into a grid of panes separated by bars that the user can drag. CreateStatic
 * sets up the grid and CreateView fills its cells; RecalcLayout then turns the ideal row and
 * column sizes into current ones and places the panes. Painting, hit testing and dragging all work
 * from those current sizes. A drag moves only an inverted tracker on the screen; when it is
 * accepted, StopTracking writes new ideal sizes and lays out again. CreateStatic has to come
 * first, since it makes both the window and the size arrays.
 */
#include "platform/SplitterWnd.h"

#include <algorithm>

#include "platform/DocView.h"
#include "platform/Gdi.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Resources.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CAPTURECHANGED()
ON_WM_KEYDOWN()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd()
{
    delete[] m_pRowInfo;
    delete[] m_pColInfo;
}

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id)
{
    // The limit of 16 follows from the pane ids, which hold row and column as two base-16 digits.
    // An existing row array means the splitter is already set up.
    if (rows < 1 || cols < 1 || rows > 16 || cols > 16 || m_pRowInfo)
        return FALSE;
    // The maximum counts bound the indexes for panes and sizes; the plain counts drive layout,
    // bars and painting.
    m_nRows = m_nMaxRows = rows;
    m_nCols = m_nMaxCols = cols;
    m_pRowInfo = new CRowColInfo[rows];
    m_pColInfo = new CRowColInfo[cols];
    for (int i = 0; i < rows; ++i)
        m_pRowInfo[i] = CRowColInfo {0, 0, 0};
    for (int i = 0; i < cols; ++i)
        m_pColInfo[i] = CRowColInfo {0, 0, 0};
    CRect rc(0, 0, 0, 0);
    if (parent)
        parent->GetClientRect(&rc);
    // The panes are drawn by themselves; the bars need the splitter's own paint beneath them.
    return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(0, IDC_ARROW), 0), u"", style | WS_CLIPCHILDREN, rc,
                    parent, id);
}

// Makes the pane for one cell and records its wanted size. It does not lay out by itself: the pane
// keeps its provisional rectangle until the next RecalcLayout.
BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* viewClass, SIZE sizeInit, CCreateContext* context)
{
    if (row < 0 || row >= m_nMaxRows || col < 0 || col >= m_nMaxCols || !GetSafeHwnd())
        return FALSE;
    if (GetDlgItem(IdFromRowCol(row, col))) {
        QvLog("CSplitterWnd::CreateView: pane %d,%d exists already", row, col);
        return FALSE;
    }
    if (!viewClass || !viewClass->IsDerivedFrom(RUNTIME_CLASS(CWnd))) {
        QvLog("CSplitterWnd::CreateView: %s is no window class", viewClass ? viewClass->m_lpszClassName : "(none)");
        return FALSE;
    }
    // Sizes belong to whole rows and columns, so the pane created last decides: heights of 100 and
    // then 150 in the same row leave 150.
    m_pRowInfo[row].nIdealSize = sizeInit.cy;
    m_pColInfo[col].nIdealSize = sizeInit.cx;
    auto* pane = static_cast<CWnd*>(viewClass->CreateObject());
    if (!pane)
        return FALSE;
    CRect rc(0, 0, sizeInit.cx, sizeInit.cy);
    if (!pane->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, rc, this, IdFromRowCol(row, col), context)) {
        if (!pane->IsKindOf(RUNTIME_CLASS(CView)))
            delete pane;
        return FALSE;
    }
    return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    // For a bad index the outputs are not written, so callers should initialise them.
    if (row < 0 || row >= m_nMaxRows)
        return;
    cyCur = m_pRowInfo[row].nCurSize;
    cyMin = m_pRowInfo[row].nMinSize;
}

// Only stores the wishes; the row changes at the next RecalcLayout.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (row < 0 || row >= m_nMaxRows)
        return;
    m_pRowInfo[row].nIdealSize = cyIdeal;
    m_pRowInfo[row].nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    if (col < 0 || col >= m_nMaxCols)
        return;
    cxCur = m_pColInfo[col].nCurSize;
    cxMin = m_pColInfo[col].nMinSize;
}

// Like SetRowInfo, this has no visible effect until the next RecalcLayout.
void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    if (col < 0 || col >= m_nMaxCols)
        return;
    m_pColInfo[col].nIdealSize = cxIdeal;
    m_pColInfo[col].nMinSize = cxMin;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const { return GetDlgItem(IdFromRowCol(row, col)); }

BOOL CSplitterWnd::IsChildPane(CWnd* wnd, int* row, int* col)
{
    // Only direct children count; a control inside a pane is refused.
    if (!wnd || !wnd->GetSafeHwnd() || wnd->GetParent() != this)
        return FALSE;
    // The offset from the first pane id holds the row in the upper digit and the column in the
    // lower: 0x12, or 18, gives row 18 / 16 = 1 and column 18 % 16 = 2.
    const int id = wnd->GetDlgCtrlID() - AFX_IDW_PANE_FIRST;
    if (id < 0 || id > 0xFF)
        return FALSE;
    if (row)
        *row = id / 16;
    if (col)
        *col = id % 16;
    return TRUE;
}

CWnd* CSplitterWnd::GetActivePane(int* row, int* col)
{
    // The pane holding the focus, else the one made active last.
    for (CWnd* w = CWnd::GetFocus(); w; w = w->GetParent()) {
        // The focus may be deep inside a pane, so the walk climbs until it meets a window whose
        // parent is the splitter.
        if (w->GetParent() == this && IsChildPane(w, row, col))
            return w;
        // Reached when the splitter itself has the focus, as it does during a drag; the remembered
        // pane then answers.
        if (w == this)
            break;
    }
    CWnd* remembered = m_hActivePane ? CWnd::FromHandle(m_hActivePane) : nullptr;
    // Checked again, because the remembered window may no longer be a pane of this splitter.
    if (remembered && IsChildPane(remembered, row, col))
        return remembered;
    return nullptr;
}

// A window passed in takes precedence over row and column. It is remembered by handle, so
// GetActivePane can still name it once the focus has gone elsewhere.
void CSplitterWnd::SetActivePane(int row, int col, CWnd* wnd)
{
    CWnd* pane = wnd ? wnd : GetPane(row, col);
    if (!pane)
        return;
    m_hActivePane = pane->GetSafeHwnd();
    pane->SetFocus();
}

void CSplitterWnd::GetInsideRect(CRect& rect) const
{
    GetClientRect(&rect);
    // Layout, hit testing, painting and dragging all start from this rectangle, so a change of
    // border moves them together.
    rect.DeflateRect(m_cxBorder, m_cyBorder);
}

// Hands out the space from the first entry on; the last takes the rest. For size 300, gap 5 and
// ideals 100, 80 and 50 the results are 100, 80 and 110. For size 90 the first gets 90 and the
// others 0, as nothing is left. Minimum sizes are not considered here, only when a drag is
// accepted.
void CSplitterWnd::LayoutRowCol(CRowColInfo* info, int count, int size, int gap)
{
    int left = size;
    for (int i = 0; i < count; ++i) {
        int cur;
        if (left <= 0)
            cur = 0;
        else if (i == count - 1)
            cur = left;
        else
            cur = std::max(0, std::min(info[i].nIdealSize, left));
        info[i].nCurSize = cur;
        left -= cur + gap;
    }
}

void CSplitterWnd::RecalcLayout()
{
    if (!GetSafeHwnd() || !m_pRowInfo)
        return;
    CRect inside;
    GetInsideRect(inside);
    LayoutRowCol(m_pRowInfo, m_nRows, inside.Height(), m_cySplitterGap);
    LayoutRowCol(m_pColInfo, m_nCols, inside.Width(), m_cxSplitterGap);
    int y = inside.top;
    for (int r = 0; r < m_nRows; ++r) {
        int x = inside.left;
        for (int c = 0; c < m_nCols; ++c) {
            // A cell without a pane still takes up its row and column space, so its neighbours do
            // not shift.
            if (CWnd* pane = GetPane(r, c))
                pane->SetWindowPos(nullptr, x, y, m_pColInfo[c].nCurSize, m_pRowInfo[r].nCurSize,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
            x += m_pColInfo[c].nCurSize + m_cxSplitterGap;
        }
        y += m_pRowInfo[r].nCurSize + m_cySplitterGap;
    }
    // The bars are the splitter's own painting and have moved along with the panes.
    Invalidate();
}

void CSplitterWnd::OnDrawSplitter(CDC* dc, ESplitType, const CRect& rect)
{
    if (dc)
        dc->FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
}

void CSplitterWnd::OnInvertTracker(const CRect& rect)
{
    if (rect.IsRectEmpty())
        return;
    // The tracker crosses the panes, so it goes to the screen overlay, inverted through a
    // halftone (checkered) pattern: drawing it twice takes it off again.
    CRect screen = rect;
    ClientToScreen(&screen);
    HDC dc = ::GetDC(0);
    if (!dc)
        return;
    static const WORD kHalftone[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    HBITMAP bits = ::CreateBitmap(8, 8, 1, 1, kHalftone);
    HBRUSH brush = ::CreatePatternBrush(bits);
    HGDIOBJ old = ::SelectObject(dc, brush);
    ::PatBlt(dc, screen.left, screen.top, screen.Width(), screen.Height(), PATINVERT);
    ::SelectObject(dc, old);
    ::DeleteObject(brush);
    ::DeleteObject(bits);
    ::ReleaseDC(0, dc);
}

// Walks along the inner bars of both directions. With a first column of 100 from x = 0 and a gap
// of 5, bar 0 covers x 100 to 104, and 105 already belongs to the next column. The last row and
// column have no bar after them.
int CSplitterWnd::HitTest(CPoint pt) const
{
    CRect inside;
    GetInsideRect(inside);
    if (!inside.PtInRect(pt))
        return noHit;
    int col = -1, row = -1;
    int x = inside.left;
    for (int c = 0; c < m_nCols - 1; ++c) {
        x += m_pColInfo[c].nCurSize;
        if (pt.x >= x && pt.x < x + m_cxSplitterGap) {
            col = c;
            break;
        }
        x += m_cxSplitterGap;
    }
    int y = inside.top;
    for (int r = 0; r < m_nRows - 1; ++r) {
        y += m_pRowInfo[r].nCurSize;
        if (pt.y >= y && pt.y < y + m_cySplitterGap) {
            row = r;
            break;
        }
        y += m_cySplitterGap;
    }
    // At most 16 rows and columns means at most 15 bars each way, hence the factor 15. Row bar 1
    // with column bar 2 gives offset 17, decoded elsewhere as 17 / 15 = 1 and 17 % 15 = 2.
    if (row >= 0 && col >= 0)
        return splitterIntersection1 + row * 15 + col;
    // The v codes stand for the bars between rows, which move up and down; the h codes for those
    // between columns.
    if (row >= 0)
        return vSplitterBar1 + row;
    if (col >= 0)
        return hSplitterBar1 + col;
    return noHit;
}

// Gives the rectangle of a single bar; other codes, intersections included, yield an empty one, so
// callers split an intersection into its two bars first.
void CSplitterWnd::GetHitRect(int ht, CRect& rect)
{
    CRect inside;
    GetInsideRect(inside);
    rect.SetRectEmpty();
    if (ht >= vSplitterBar1 && ht <= vSplitterBar15) {
        int y = inside.top;
        // Adds the rows up to the bar and the gaps before it, but not the bar's own gap. With rows
        // of 100 and 80 and a gap of 5, bar 1 starts at 100 + 5 + 80 = 185 below the inside top.
        for (int r = 0; r <= ht - vSplitterBar1 && r < m_nRows; ++r)
            y += m_pRowInfo[r].nCurSize + (r < ht - vSplitterBar1 ? m_cySplitterGap : 0);
        rect.SetRect(inside.left, y, inside.right, y + m_cySplitterGap);
    } else if (ht >= hSplitterBar1 && ht <= hSplitterBar15) {
        int x = inside.left;
        for (int c = 0; c <= ht - hSplitterBar1 && c < m_nCols; ++c)
            x += m_pColInfo[c].nCurSize + (c < ht - hSplitterBar1 ? m_cxSplitterGap : 0);
        rect.SetRect(x, inside.top, x + m_cxSplitterGap, inside.bottom);
    }
}

void CSplitterWnd::StartTracking(int ht)
{
    if (ht == noHit || m_bTracking)
        return;
    m_htTrack = ht;
    CRect inside;
    GetInsideRect(inside);
    // An intersection keeps the whole inside area as its limit; single bars are narrowed to their
    // two neighbours below.
    m_rectLimit = inside;
    m_bTracking2 = FALSE;
    if (ht >= splitterIntersection1 && ht <= splitterIntersection225) {
        // For an intersection m_rectTracker is the row bar and m_rectTracker2 the column bar;
        // StopTracking reads them back in these roles.
        GetHitRect(vSplitterBar1 + (ht - splitterIntersection1) / 15, m_rectTracker);
        GetHitRect(hSplitterBar1 + (ht - splitterIntersection1) % 15, m_rectTracker2);
        m_bTracking2 = TRUE;
    } else {
        GetHitRect(ht, m_rectTracker);
    }
    // A row bar moves between the top of its row and the bottom of the next.
    if (ht >= vSplitterBar1 && ht <= vSplitterBar15) {
        const int row = ht - vSplitterBar1;
        int top = inside.top;
        for (int r = 0; r < row; ++r)
            top += m_pRowInfo[r].nCurSize + m_cySplitterGap;
        m_rectLimit.top = top;
        // For rows of 100, 80 and 50 with gaps of 5, bar 0 lies at 100 to 105 and may move within
        // 0 to 185. Index row + 1 exists because HitTest reports no bar after the last row.
        m_rectLimit.bottom = std::min<LONG>(inside.bottom, m_rectTracker.bottom + m_pRowInfo[row + 1].nCurSize);
    } else if (ht >= hSplitterBar1 && ht <= hSplitterBar15) {
        const int col = ht - hSplitterBar1;
        int left = inside.left;
        for (int c = 0; c < col; ++c)
            left += m_pColInfo[c].nCurSize + m_cxSplitterGap;
        m_rectLimit.left = left;
        m_rectLimit.right = std::min<LONG>(inside.right, m_rectTracker.right + m_pColInfo[col + 1].nCurSize);
    }
    // Capture keeps the mouse messages coming when the pointer crosses the panes, and focus brings
    // Escape and Return to OnKeyDown.
    SetCapture();
    SetFocus();
    m_bTracking = TRUE;
    // First drawing of the tracker. From here on each inversion needs a matching one at the same
    // rectangle, or traces stay on the screen.
    OnInvertTracker(m_rectTracker);
    if (m_bTracking2)
        OnInvertTracker(m_rectTracker2);
}

void CSplitterWnd::MoveTracker(CPoint pt)
{
    // Removing the point where the bar was grabbed gives the bar's new top or left edge, so a
    // single bar does not jump to the pointer.
    CPoint p = pt - m_ptTrackOffset;
    if (m_htTrack >= vSplitterBar1 && m_htTrack <= vSplitterBar15) {
        // The bar's thickness is taken off the upper limit, so with limits 0 to 185 and a 5-pixel
        // bar the top stays within 0 to 180. The inner max keeps the upper bound from falling
        // below the lower, which std::clamp requires.
        int y = std::clamp<int>(p.y, m_rectLimit.top,
                                std::max<int>(m_rectLimit.top, m_rectLimit.bottom - m_rectTracker.Height()));
        // Without a change the tracker is not inverted again, which would only make it flicker.
        if (y == m_rectTracker.top)
            return;
        // Taken off at the old place before the rectangle moves, then drawn at the new one.
        OnInvertTracker(m_rectTracker);
        m_rectTracker.OffsetRect(0, y - m_rectTracker.top);
        OnInvertTracker(m_rectTracker);
    } else if (m_htTrack >= hSplitterBar1 && m_htTrack <= hSplitterBar15) {
        int x = std::clamp<int>(p.x, m_rectLimit.left,
                                std::max<int>(m_rectLimit.left, m_rectLimit.right - m_rectTracker.Width()));
        if (x == m_rectTracker.left)
            return;
        OnInvertTracker(m_rectTracker);
        m_rectTracker.OffsetRect(x - m_rectTracker.left, 0);
        OnInvertTracker(m_rectTracker);
    } else if (m_bTracking2) {
        OnInvertTracker(m_rectTracker);
        OnInvertTracker(m_rectTracker2);
        m_rectTracker.OffsetRect(0, std::clamp<int>(p.y, m_rectLimit.top, m_rectLimit.bottom) - m_rectTracker.top);
        m_rectTracker2.OffsetRect(std::clamp<int>(p.x, m_rectLimit.left, m_rectLimit.right) - m_rectTracker2.left, 0);
        OnInvertTracker(m_rectTracker);
        OnInvertTracker(m_rectTracker2);
    }
}

void CSplitterWnd::TrackRowSize(int y, int row)
{
    CPoint pt(0, y);
    ClientToScreen(&pt);
    if (CWnd* pane = GetPane(row, 0))
        pane->ScreenToClient(&pt);
    // The bar's top, measured from the top of the pane, is the row's new height. Below the minimum
    // the row collapses: with a minimum of 30, a drop at 20 gives 0 and one at 30 gives 30.
    m_pRowInfo[row].nIdealSize = pt.y < m_pRowInfo[row].nMinSize ? 0 : pt.y;
}

void CSplitterWnd::TrackColumnSize(int x, int col)
{
    CPoint pt(x, 0);
    ClientToScreen(&pt);
    if (CWnd* pane = GetPane(0, col))
        pane->ScreenToClient(&pt);
    // As for rows: a column dragged below its minimum width closes completely.
    m_pColInfo[col].nIdealSize = pt.x < m_pColInfo[col].nMinSize ? 0 : pt.x;
}

void CSplitterWnd::StopTracking(BOOL accept)
{
    if (!m_bTracking)
        return;
    m_bTracking = FALSE; // before the capture goes: its loss must not stop twice
    ReleaseCapture();
    // Taken off on both outcomes, and before any new layout changes the pixels beneath it, since a
    // second inversion restores only an unchanged picture.
    OnInvertTracker(m_rectTracker);
    if (m_bTracking2)
        OnInvertTracker(m_rectTracker2);
    // Cancelling needs no undo, because the drag has moved only the tracker rectangles and not the
    // stored sizes.
    if (!accept)
        return;
    if (m_htTrack >= vSplitterBar1 && m_htTrack <= vSplitterBar15) {
        TrackRowSize(m_rectTracker.top, m_htTrack - vSplitterBar1);
        RecalcLayout();
    } else if (m_htTrack >= hSplitterBar1 && m_htTrack <= hSplitterBar15) {
        TrackColumnSize(m_rectTracker.left, m_htTrack - hSplitterBar1);
        RecalcLayout();
    } else if (m_htTrack >= splitterIntersection1 && m_htTrack <= splitterIntersection225) {
        // Both sizes are stored before the single new layout.
        TrackRowSize(m_rectTracker.top, (m_htTrack - splitterIntersection1) / 15);
        TrackColumnSize(m_rectTracker2.left, (m_htTrack - splitterIntersection1) % 15);
        RecalcLayout();
    }
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect inside;
    GetInsideRect(inside);
    int y = inside.top;
    // Steps through rows and gaps just as HitTest does, so the painted bars and the areas that can
    // be grabbed coincide.
    for (int r = 0; r < m_nRows - 1; ++r) {
        y += m_pRowInfo[r].nCurSize;
        OnDrawSplitter(&dc, splitBar, CRect(inside.left, y, inside.right, y + m_cySplitterGap));
        y += m_cySplitterGap;
    }
    int x = inside.left;
    for (int c = 0; c < m_nCols - 1; ++c) {
        x += m_pColInfo[c].nCurSize;
        OnDrawSplitter(&dc, splitBar, CRect(x, inside.top, x + m_cxSplitterGap, inside.bottom));
        x += m_cxSplitterGap;
    }
}

void CSplitterWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint pt)
{
    if (m_bTracking)
        return;
    const int ht = HitTest(pt);
    if (ht < vSplitterBar1)
        return;
    CRect bar;
    GetHitRect(ht >= splitterIntersection1 ? vSplitterBar1 + (ht - splitterIntersection1) / 15 : ht, bar);
    m_ptTrackOffset = pt - bar.TopLeft();
    if (ht >= hSplitterBar1 && ht <= hSplitterBar15)
        m_ptTrackOffset = CPoint(pt.x - bar.left, 0);
    StartTracking(ht);
}

void CSplitterWnd::OnMouseMove(UINT, CPoint pt)
{
    if (m_bTracking)
        MoveTracker(pt);
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint) { StopTracking(TRUE); }

void CSplitterWnd::OnCaptureChanged(CWnd* wnd)
{
    // Another window has taken the capture, for instance when a dialog appears, so the drag is
    // cancelled.
    if (wnd != this)
        StopTracking(FALSE);
}

void CSplitterWnd::OnKeyDown(UINT ch, UINT repeat, UINT flags)
{
    // Either key ends the drag with the button still down; the later button release then finds no
    // tracking and does nothing.
    if (ch == VK_ESCAPE && m_bTracking) {
        StopTracking(FALSE);
        return;
    }
    if (ch == VK_RETURN && m_bTracking) {
        StopTracking(TRUE);
        return;
    }
    CWnd::OnKeyDown(ch, repeat, flags);
}

BOOL CSplitterWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // Over a pane wnd is that pane, and the base class decides about the cursor.
    if (wnd == this && hitTest == HTCLIENT) {
        CPoint pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        // During a drag the shape follows the bar being dragged, even if the pointer has run ahead
        // of it or left its limits.
        const int ht = m_bTracking ? m_htTrack : HitTest(pt);
        if (ht >= vSplitterBar1 && ht <= vSplitterBar15) {
            ::SetCursor(LoadCursorW(0, IDC_SIZENS));
            return TRUE;
        }
        if (ht >= hSplitterBar1 && ht <= hSplitterBar15) {
            ::SetCursor(LoadCursorW(0, IDC_SIZEWE));
            return TRUE;
        }
        if (ht >= splitterIntersection1) {
            ::SetCursor(LoadCursorW(0, IDC_SIZEALL));
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}
