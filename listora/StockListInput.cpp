// What the stock list does with keys, the mouse and the wheel: it moves its highlight and its
// view, and tells its parent; the parent decides what a click or a key means.
#include <algorithm>

#include "listora/StockListBody.h"

// Turns keys, clicks and the wheel into changes of the selected row and the view, then passes the
// event to the parent window. Navigation keys act here first; the parent then gets the key as
// WM_KEYDOWN, even when it came as WM_SYSKEYDOWN, and returning TRUE ends the message. Clicks are
// resolved by HitTest, set m_nSelected and reach the parent as WM_NOTIFY. Mouse moves drive the
// tip over the sub-type columns; showing it takes the mouse capture, HideTip gives it back, and
// moves are forwarded to the parent only while the list does not hold the capture.
BOOL CStockListBody::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return CWnd::PreTranslateMessage(msg);
    switch (msg->wParam) {
    case VK_PRIOR: PageUp(); break;
    case VK_NEXT: PageDown(); break;
    case VK_LEFT: ScrollLeft(); break;
    case VK_RIGHT: ScrollRight(); break;
    case VK_UP: ArrowKey(true); break;
    case VK_DOWN: ArrowKey(false); break;
    default: break;
    }
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_KEYDOWN, msg->wParam, msg->lParam);
    return TRUE;
}

void CStockListBody::ArrowKey(bool up)
{
    int count = GetItemCount();
    if (count == 0)
        return;
    // The selection wraps at both ends: with 100 rows and 20 per page, up from row 0 selects row
    // 99 with row 80 on top. The max keeps the top row at 0 when all rows fit on one page.
    if (up && m_nSelected == 0) {
        m_nSelected = count - 1;
        m_nTopRow = std::max(count - m_nPageRows, 0);
        Invalidate(FALSE);
        UpdateVThumb();
        return;
    }
    if (!up && m_nSelected == count - 1) {
        m_nSelected = m_nTopRow = 0;
        Invalidate(FALSE);
        UpdateVThumb();
        return;
    }
    m_nSelected = up ? std::max(m_nSelected - 1, 0) : std::min(m_nSelected + 1, count - 1);
    // The view scrolls when the new row is just outside the page; otherwise the selection is drawn
    // straight to a client DC, without a repaint of the list.
    if (up && m_nSelected == m_nTopRow - 1) {
        ScrollUp();
    } else if (!up && m_nSelected == m_nTopRow + m_nPageRows) {
        ScrollDown();
    } else {
        CClientDC dc(this);
        DrawSelRect(dc.GetSafeHdc(), m_nSelected, true);
    }
}

void CStockListBody::Notify(UINT code, int row)
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    NMLISTVIEW nm {};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = 0;
    nm.hdr.code = code;
    nm.iItem = row;
    nm.iSubItem = 0;
    // SendMessage returns after the parent has handled the notification, so the structure can live
    // on the stack.
    parent->SendMessage(WM_NOTIFY, 0, (LPARAM)&nm);
}

void CStockListBody::OnLButtonDown(UINT flags, CPoint pt)
{
    SetFocus();
    int row = HitTest(pt);
    if (row >= 0 && GetItemCount() > 0) {
        m_nSelected = row;
        Invalidate(TRUE);
    }
    Notify(NM_CLICK, row);
    CWnd::OnLButtonDown(flags, pt);
}

// Leaves the selection alone, because the button-down of the first click has already set it.
void CStockListBody::OnLButtonDblClk(UINT, CPoint pt) { Notify(NM_DBLCLK, HitTest(pt)); }

void CStockListBody::OnRButtonUp(UINT, CPoint pt)
{
    int row = HitTest(pt);
    if (row >= 0 && GetItemCount() > 0) {
        m_nSelected = row;
        Invalidate(TRUE);
    }
    Notify(NM_RCLICK, row);
}

BOOL CStockListBody::OnMouseWheel(UINT flags, short delta, CPoint pt)
{
    if (delta < 0)
        ScrollDown();
    else
        ScrollUp();
    UpdateVThumb();
    return CWnd::OnMouseWheel(flags, delta, pt);
}

void CStockListBody::HideTip()
{
    if (GetCapture() == this)
        ReleaseCapture();
    if (m_pTip)
        m_pTip->Hide();
}

void CStockListBody::OnMouseMove(UINT flags, CPoint pt)
{
    if (m_bNeedTip) {
        int row = HitTest(pt);
        CRect client;
        GetClientRect(&client);
        if (row < 0 || !m_pTip || !m_pTip->m_hWnd || GetItemCount() == 0 || row >= GetItemCount() ||
            !client.PtInRect(pt)) {
            HideTip();
        } else {
            RECT rc;
            GetItemRect(row, &rc, 0);
            int left = rc.left, width = 0;
            for (int v = 0; v < m_nFirstSubTypeColumn && v < (int)m_widths.size(); ++v)
                left += m_widths[(size_t)v];
            for (int v = m_nFirstSubTypeColumn;
                 v < m_nFirstSubTypeColumn + m_nSubTypeColumnCount && v < (int)m_widths.size(); ++v)
                width += m_widths[(size_t)v];
            int n = 3 * m_nSubTypeColumnCount;
            // A column group of zero width ends here too, which keeps the division by width below
            // from dividing by zero.
            if (pt.x < left || pt.x >= left + width || n <= 0) {
                HideTip();
            } else {
                // Each column has three parts. Two columns of total width 120 give n = 6, so 50
                // pixels in gives k = 2: the third period of the first column, starting at pixel
                // 40.
                int k = (pt.x - left) * n / width;
                int partLeft = left + width * k / n;
                if (k < n && pt.x < partLeft + width / n) {
                    static const WCHAR* const kPeriods[3] = {u" 1", u" 5", u"20"};
                    CStockListBodyColumnHeader* col = m_pColumns->GetVAt(m_nFirstSubTypeColumn + k / 3);
                    CStockListBodyItem* item = m_pRows->GetVItem(row);
                    if (col && col->m_nIndex < item->m_pSubItems->GetCount()) {
                        const double* x = item->m_pSubItems->m_cells[(size_t)col->m_nIndex]->m_dExtra;
                        CString line1, line2;
                        line1.Format(u"当前筹码系数：%.2f%%", x[3] / 100);
                        line2.Format(u"    %s日变化：%.2f%%", kPeriods[k % 3], x[k % 3] / 100);
                        CPoint screen = pt;
                        ClientToScreen(&screen);
                        // With the capture held, moves outside the list still arrive here, so the
                        // tip can be hidden.
                        SetCapture();
                        m_pTip->Show(screen.x, screen.y, line1, line2, 500);
                        m_pTip->Invalidate(FALSE);
                    }
                }
            }
        }
    }
    if (GetCapture() != this) {
        if (CWnd* parent = GetParent()) {
            CPoint p = pt;
            MapWindowPoints(parent, &p, 1);
            parent->PostMessage(WM_MOUSEMOVE, flags, MAKELPARAM(p.x, p.y));
        }
    }
}
