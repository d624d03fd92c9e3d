/*
 * Delays, places and paints a small popup beside the cursor. The owner sets the item id and text
 * first and then relays its mouse moves. The first move over an item starts a one-shot wait, and
 * the timer handler measures the text, positions the window and shows it. Hide undoes the wait and
 * the display together, so both share m_bPending.
 */
#include "quotaris/shell/NewTipWnd.h"

#include "platform/Input.h"

BEGIN_MESSAGE_MAP(CNewTipWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
enum { TIMER_SHOW = 1, kDelayMs = 500 };
}

CNewTipWnd::CNewTipWnd() = default;

CNewTipWnd::~CNewTipWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CNewTipWnd::Create(CWnd* owner)
{
    m_pOwner = owner;
    m_font.CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    LPCWSTR cls = AfxRegisterWndClass(0);
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, cls, u"", WS_POPUP | WS_BORDER, 0, 0, 10, 10,
                    owner != nullptr ? owner->GetSafeHwnd() : 0, 0);
}

void CNewTipWnd::SetTipID(int id)
{
    if (id != m_nTipID)
    {
        m_nTipID = id;
        // Another item: the wait starts again.
        if (m_bPending && m_hWnd)
        {
            Hide();
        }
    }
}

void CNewTipWnd::SetTipText(const CString& text)
{
    m_strText = text;
}

void CNewTipWnd::SetTextColor(COLORREF colour)
{
    m_colour = colour;
}

void CNewTipWnd::RelayEvent(UINT message, bool show)
{
    if (message != WM_MOUSEMOVE || !show)
    {
        Hide();
        return;
    }
    // Further moves over the same item leave the running timer alone, so the delay counts from the
    // first move and a visible tip is not started again.
    if (m_bPending && m_nShownID == m_nTipID)
        return;
    m_bPending = true;
    m_nShownID = m_nTipID;
    if (m_hWnd)
        SetTimer(TIMER_SHOW, kDelayMs, nullptr);
}

void CNewTipWnd::Hide()
{
    m_bPending = false;
    m_nShownID = -1;
    if (m_hWnd)
    {
        KillTimer(TIMER_SHOW);
        ShowWindow(SW_HIDE);
    }
}

void CNewTipWnd::OnTimer(UINT_PTR id)
{
    if (id != TIMER_SHOW)
        return;
    KillTimer(TIMER_SHOW);
    // The text is read when the timer fires, so the owner may set it during the wait. With an
    // empty text nothing appears.
    if (!m_bPending || m_strText.IsEmpty())
        return;
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    CRect text(0, 0, 0, 0);
    dc.DrawText(m_strText, &text, DT_CALCRECT | DT_NOPREFIX);
    dc.SelectObject(old);
    POINT pt = {};
    GetCursorPos(&pt);
    // The offset of 12 and 16 pixels keeps the popup clear of the cursor's hot spot.
    SetWindowPos(nullptr, pt.x + 12, pt.y + 16, text.Width() + 10, text.Height() + 6,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOWNOACTIVATE);
    Invalidate(TRUE);
}

void CNewTipWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_colour);
    CFont* old = dc.SelectObject(&m_font);
    rc.DeflateRect(5, 3);
    dc.DrawText(m_strText, &rc, DT_LEFT | DT_NOPREFIX);
    dc.SelectObject(old);
}
