// The list's header strip. The resize guide line is drawn with XOR into the list's own image, so
// drawing it twice leaves no trace.
#include "listora/StockListHead.h"

#include <algorithm>

#include "listora/MemDC.h"
#include "listora/StockListBody.h"

namespace {
// Shared by the strip's top and bottom lines, the column separators and the grid inside sub-type
// columns, so they stay one colour.
const COLORREF kLine = RGB(132, 0, 0);
const UINT kSortDown = 7052, kSortUp = 7053, kPeriodKey = 7040;
} // namespace

BEGIN_MESSAGE_MAP(CStockListHead, CWnd)
ON_MESSAGE(HDM_LAYOUT, &CStockListHead::OnHdmLayout)
ON_WM_CONTEXTMENU()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CStockListHead::CStockListHead()
{
    // Each sub-type column owns six consecutive areas, so 30 entries serve five such columns.
    // Areas start as true except the sixth of each group (5, 11, 17, 23, 29).
    for (int i = 0; i < 30; ++i)
        m_bSubAreaDir[i] = i % 6 != 5;
    m_bmDown.LoadBitmap(kSortDown);
    m_bmUp.LoadBitmap(kSortUp);
    m_bmKey.LoadBitmap(kPeriodKey);
}

CStockListHead::~CStockListHead() = default;

BOOL CStockListHead::Create(CStockListBody* list)
{
    // Stored before the window exists, because the handlers reach the list through this pointer.
    m_pList = list;
    LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(0, IDC_ARROW), (HBRUSH)GetStockObject(BLACK_BRUSH), 0);
    CRect rc;
    list->GetHeaderRect(&rc);
    return CWnd::Create(cls, u"headerctrl", WS_CHILD | WS_VISIBLE, rc, list, 1);
}

int CStockListHead::GetItemCount() const { return m_pList ? m_pList->GetColumnCount() : 0; }

// Works in header client coordinates: the left edge of the list's row 0 plus the widths of the
// preceding columns, over the strip's full height. With a row left of -40 and widths 100, 80, 60,
// index 2 gives 140 to 200. An index past the end gives a zero-width rectangle at the right end.
// Fixed columns are not adjusted here; callers shift them by -m_nOffset.
BOOL CStockListHead::GetItemRect(int visibleIndex, RECT* rc) const
{
    GetClientRect(rc);
    RECT row;
    m_pList->GetItemRect(0, &row, 0);
    int left = row.left;
    for (int v = 0; v < visibleIndex && v < (int)m_pList->m_widths.size(); ++v)
        left += m_pList->m_widths[(size_t)v];
    rc->left = left;
    rc->right = left + (visibleIndex < (int)m_pList->m_widths.size() ? m_pList->m_widths[(size_t)visibleIndex] : 0);
    return 1;
}

BOOL CStockListHead::ScrollRight()
{
    m_nLeftColumn = std::min(m_nLeftColumn + 1, std::max(GetItemCount() - 1, 0));
    Invalidate();
    return 1;
}

BOOL CStockListHead::ScrollLeft()
{
    m_nLeftColumn = std::max(m_nLeftColumn - 1, 0);
    Invalidate();
    return 1;
}

BOOL CStockListHead::ScrollTo(int column)
{
    // The inner max keeps the upper bound at 0 for an empty list; std::clamp requires that the
    // bounds are not reversed.
    m_nLeftColumn = std::clamp(column, 0, std::max(GetItemCount() - 1, 0));
    Invalidate();
    return 1;
}

// Returns the visible index under pt, or -1, in which case *where is left untouched. Lower indices
// are tested first, so a fixed column wins over a scrolled one lying beneath it, matching the
// paint order in OnPaint.
int CStockListHead::HitTest(CPoint pt, int* where) const
{
    int count = (int)m_pList->m_widths.size();
    for (int v = 0; v < count; ++v) {
        CRect rc;
        GetItemRect(v, &rc);
        if (v < m_pList->m_nFixedColumns)
            rc.OffsetRect(-m_pList->m_nOffset, 0);
        if (!rc.PtInRect(pt))
            continue;
        // 64 marks the left border zone, 32 the right one and 14 the interior. For a column from
        // 100 to 180, x 100 to 103 gives 64, 177 to 179 gives 32. The left test comes first, so a
        // very narrow column reports 64.
        if (where)
            *where = pt.x <= rc.left + 3 ? 64 : pt.x >= rc.right - 3 ? 32 : 14;
        return v;
    }
    return -1;
}

// Places the strip at the top of the offered rectangle, then moves that rectangle's top down by
// m_nHeight so what remains is left for the list. Returns 0 and changes nothing when the layout
// data is absent.
LRESULT CStockListHead::OnHdmLayout(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
    if (!layout || !layout->prc)
        return 0;
    RECT* rc = layout->prc;
    SetWindowPos(nullptr, rc->left, rc->top, rc->right - rc->left, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (layout->pwpos) {
        *layout->pwpos =
            WINDOWPOS {m_hWnd, 0, rc->left, rc->top, rc->right - rc->left, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE};
    }
    rc->top += m_nHeight;
    return 1;
}

// The library never sets the menu cursor, so the menu is offered whenever the list has one.
void CStockListHead::OnContextMenu(CWnd*, CPoint pt)
{
    CMenu* menu = m_pList ? m_pList->GetHeaderContextMenu() : nullptr;
    if (!menu || GetCursor() != m_hMenuCursor || !m_hMenuCursor)
        return; // unreachable: nothing in the library sets the menu cursor
    CPoint client = pt;
    ScreenToClient(&client);
    if (HitTest(client, nullptr) >= 0)
        menu->TrackPopupMenu(TPM_RIGHTBUTTON, pt.x, pt.y, m_pList->GetParent());
}

// Reports the background as handled, since OnPaint fills the whole client area itself; a separate
// erase would only add flicker.
BOOL CStockListHead::OnEraseBkgnd(CDC*) { return 1; }

void CStockListHead::OnFillBackground(CDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, m_crBack);
}

void CStockListHead::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CRect clip;
    paint.GetClipBox(&clip);
    if (!m_pList || !CRect().IntersectRect(&clip, &client))
        return;
    CMemDC dc(&paint, client);
    OnFillBackground(&dc);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc.SetBkMode(TRANSPARENT);
    int count = (int)m_pList->m_widths.size();
    // Scrolled columns go first so that the fixed columns, drawn next, cover any that have slid
    // under them.
    for (int v = m_pList->m_nFixedColumns; v < count; ++v) {
        CRect rc;
        GetItemRect(v, &rc);
        OnDrawItem(&dc, v, rc, 0, 0);
    }
    for (int v = 0; v < m_pList->m_nFixedColumns && v < count; ++v) {
        CRect rc;
        GetItemRect(v, &rc);
        rc.OffsetRect(-m_pList->m_nOffset, 0);
        OnDrawItem(&dc, v, rc, 0, 0);
    }
    // Drawn after the columns because OnDrawItem fills the full height of each one and would paint
    // over these lines.
    CPen pen(PS_SOLID, 1, kLine);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.MoveTo(client.left, client.top);
    dc.LineTo(client.right, client.top);
    dc.MoveTo(client.left, client.bottom - 1);
    dc.LineTo(client.right, client.bottom - 1);
    dc.SelectObject(oldPen);
    if (old)
        dc.SelectObject(old);
}

// Draws one column in the rectangle given, which must already include any fixed-column shift. For
// sub-type columns it also records the clickable areas that OnLButtonDown tests. A missing column
// or an empty title gets only the background and the right separator.
void CStockListHead::OnDrawItem(CDC* dc, int v, CRect rect, int, int)
{
    rect.left += 1;
    dc->FillSolidRect(&rect, m_crBack);
    CStockListBodyColumnHeader* col = m_pList->m_pColumns->GetVAt(v);
    CPen pen(PS_SOLID, 1, kLine);
    CPen* oldPen = dc->SelectObject(&pen);
    // The header's own window font, when set, takes precedence over the font OnPaint selected.
    CFont* windowFont = GetFont();
    CFont* oldFont = windowFont && windowFont->GetSafeHandle() ? dc->SelectObject(windowFont) : nullptr;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    // Skips bitmaps that failed to load. The previous bitmap is selected back because a bitmap can
    // be held by only one DC at a time.
    auto blit = [&](CBitmap& bm, int x, int y) {
        BITMAP info {};
        if (!bm.GetSafeHandle() || !bm.GetBitmap(&info))
            return;
        CBitmap* o = mem.SelectObject(&bm);
        dc->BitBlt(x, y, info.bmWidth, info.bmHeight, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(o);
    };
    if (col && !col->m_strTitle.IsEmpty()) {
        CRect text = rect;
        if (col->m_nType == CStockListBodyColumnType::SubTypeData) {
            int W = rect.Width();
            int mid = rect.top + rect.Height() / 2;
            dc->MoveTo(rect.left, rect.top);
            dc->LineTo(rect.left, rect.bottom);
            if (v == (int)m_pList->m_widths.size() - 1) {
                dc->MoveTo(rect.right - 1, rect.top);
                dc->LineTo(rect.right - 1, rect.bottom);
            }
            dc->MoveTo(rect.left, mid);
            dc->LineTo(rect.right, mid);
            text.bottom = mid;
            static const WCHAR* const kLabels[3] = {u"1", u"5", u"20"};
            // Index of this column's first area: two columns after the first sub-type column gives
            // 12, so it uses areas 12 to 17.
            int base = (v - m_pList->m_nFirstSubTypeColumn) * 6;
            for (int p = 0; p < 3; ++p) {
                // Each third holds a label and a key of equal width. With left 200 and W 120, the
                // second third starts at 240, its label spans 240 to 260 and its key 260 to 280.
                int x = rect.left + p * W / 3;
                CRect label(x, mid, x + W / 6, rect.bottom);
                COLORREF oldColour = dc->SetTextColor(RGB(255, 255, 255));
                dc->DrawText(kLabels[p], -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                dc->SetTextColor(oldColour);
                CRect key(label.right, mid, label.right + W / 6, rect.bottom);
                int area0 = base + p * 2, area1 = area0 + 1;
                // Columns whose areas fall outside the 30 slots are still drawn but store no
                // rectangles, which keeps the array writes in range.
                if (area0 >= 0 && area1 < 30) {
                    // The shared edge moves one pixel left, so 240 to 260 and 260 to 280 are
                    // stored as 240 to 259 and 259 to 280. PtInRect excludes the right edge, so
                    // the two never both match.
                    m_rcSubArea[area0] = CRect(label.left, label.top, label.right - 1, label.bottom);
                    m_rcSubArea[area1] = CRect(key.left - 1, key.top, key.right, key.bottom);
                    if (m_nHotSubArea == area0)
                        blit(m_bSubAreaDir[area0] ? m_bmDown : m_bmUp, label.right - 6, mid + 3);
                }
                blit(m_bmKey, key.left + (key.Width() - 16) / 2, mid + 2);
                if (area1 < 30 && area1 >= 0 && m_nHotSubArea == area1)
                    blit(m_bSubAreaDir[area1] ? m_bmDown : m_bmUp, key.right - 6, mid + 2);
                if (p < 2) {
                    dc->MoveTo(x + W / 3, mid);
                    dc->LineTo(x + W / 3, rect.bottom);
                }
            }
        } else {
            text.DeflateRect(5, 0);
        }
        dc->SetBkColor(m_crBack);
        // Compares the column's own m_nIndex, not its visible position v.
        if (m_pList->m_nSortColumn == col->m_nIndex) {
            dc->SetTextColor(m_crSortTitle);
            blit(m_pList->m_bSortDescending ? m_bmDown : m_bmUp, text.right - 6, text.top + 3);
        } else {
            dc->SetTextColor(m_crTitle);
        }
        dc->DrawText(col->m_strTitle, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    dc->MoveTo(rect.right - 1, rect.top);
    dc->LineTo(rect.right - 1, rect.bottom);
    if (oldFont)
        dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
}

// Either sorts or starts a resize, depending on m_nResizeBorder, which the last UpdateCursor call
// left behind. Sorting needs it negative, so a press on a border zone never sorts.
void CStockListHead::OnLButtonDown(UINT flags, CPoint pt)
{
    CRect client;
    GetClientRect(&client);
    // Ignores presses in the part of the strip above the list's vertical scroll bar.
    if (pt.x >= client.right - m_pList->GetVScrollBar().GetWidth() && m_pList->GetVScrollBar().GetWidth() > 0)
        return;
    int where = 0;
    int v = HitTest(pt, &where);
    if (v >= 0 && m_nResizeBorder < 0) {
        CStockListBodyColumnHeader* col = m_pList->m_pColumns->GetVAt(v);
        if (col && col->m_bSortable) {
            // Clears the sub-area arrow, as the sort now belongs to the whole column.
            m_nHotSubArea = -1;
            m_pList->SortVItems(v, col->m_bNextDescending, 0);
            // Flipped after sorting, so the next click on this column sorts the other way.
            col->m_bNextDescending = !col->m_bNextDescending;
            m_pList->Invalidate(FALSE);
            Invalidate(FALSE);
        } else if (col && col->m_nType == CStockListBodyColumnType::SubTypeData) {
            int base = (v - m_pList->m_nFirstSubTypeColumn) * 6;
            for (int i = std::max(base, 0); i < base + 6 && i < 30; ++i) {
                if (!m_rcSubArea[i].PtInRect(pt))
                    continue;
                // i - base is the area within the column, 0 to 5: even values are labels, odd ones
                // keys. With base 6, a click in area 9 passes 3.
                m_pList->SortVItems(v, m_bSubAreaDir[i], i - base);
                m_bSubAreaDir[i] = !m_bSubAreaDir[i];
                m_nHotSubArea = i;
                m_pList->Invalidate(FALSE);
                Invalidate(FALSE);
                break;
            }
        }
    }
    // Border n separates columns n - 1 and n, so border 0 has no column to resize. The mouse
    // capture was already taken in UpdateCursor.
    if (m_nResizeBorder > 0 && m_nResizeBorder < GetItemCount())
        m_bDragging = true;
    CWnd::OnLButtonDown(flags, pt);
}

// x is in the list's client coordinates, not the header's. Callers track the last position in
// m_nGuideX and m_nGuideShown so that each line can be erased by a second call at the same x.
void CStockListHead::DrawGuide(int x)
{
    CClientDC dc(m_pList);
    CRect rc;
    m_pList->GetClientRect(&rc);
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* old = dc.SelectObject(&pen);
    int oldRop = dc.SetROP2(R2_XORPEN);
    dc.MoveTo(x, rc.top);
    dc.LineTo(x, rc.bottom);
    dc.SetROP2(oldRop);
    dc.SelectObject(old);
}

void CStockListHead::UpdateCursor(CPoint pt)
{
    int where = 0;
    int v = HitTest(pt, &where);
    // Both sides of a border yield the same number: the right zone of column 2 and the left zone
    // of column 3 both give 3.
    m_nResizeBorder = v < 0 ? -1 : where == 64 ? v : where == 32 ? v + 1 : -1;
    if (m_nResizeBorder > 0 && m_nResizeBorder < GetItemCount()) {
        // Capture is taken while merely hovering, so a move off the strip still arrives here and
        // can restore the arrow and release it.
        if (GetCapture() != this)
            SetCapture();
        SetCursor(LoadCursorW(0, IDC_SIZEWE));
    } else {
        if (GetCapture() == this && !m_bDragging)
            ReleaseCapture();
        SetCursor(LoadCursorW(0, IDC_ARROW));
    }
}

void CStockListHead::OnMouseMove(UINT flags, CPoint pt)
{
    if (m_bDragging) {
        CPoint at = pt;
        MapWindowPoints(m_pList, &at, 1);
        // The old line must be erased at its old position before m_nGuideX is overwritten.
        if (m_nGuideShown)
            DrawGuide(m_nGuideX);
        m_nGuideX = at.x;
        m_nGuideShown = 1;
        DrawGuide(m_nGuideX);
        return;
    }
    UpdateCursor(pt);
    CWnd::OnMouseMove(flags, pt);
    // Without capture the move is passed on to the list, converted to its coordinates.
    if (GetCapture() != this) {
        CPoint at = pt;
        MapWindowPoints(m_pList, &at, 1);
        m_pList->PostMessage(WM_MOUSEMOVE, flags, MAKELPARAM(at.x, at.y));
    }
}

void CStockListHead::OnLButtonUp(UINT flags, CPoint pt)
{
    if (m_bDragging) {
        m_bDragging = false;
        // The column to the left of the border is the one resized.
        int column = m_nResizeBorder - 1;
        CRect rc;
        GetItemRect(column, &rc);
        if (column < m_pList->m_nFixedColumns)
            rc.OffsetRect(-m_pList->m_nOffset, 0);
        // Width never drops below 3: with a left edge of 100, releasing at 180 gives 80 and
        // releasing at 90 gives 3.
        m_pList->SetColumnWidth(column, std::max<int>(pt.x, rc.left + 3) - rc.left);
        // Has to precede the repaint below; once the list is redrawn, another XOR would draw a
        // line rather than remove it.
        if (m_nGuideShown)
            DrawGuide(m_nGuideX);
        m_nGuideShown = 0;
        if (GetCapture() == this)
            ReleaseCapture();
        // Column edges have moved, so the border under the mouse, the cursor and the capture are
        // worked out afresh.
        UpdateCursor(pt);
        Invalidate(FALSE);
        m_pList->Invalidate(FALSE);
        m_pList->UpdateWindow();
    }
    CWnd::OnLButtonUp(flags, pt);
}
