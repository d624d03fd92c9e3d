/*
 * Paints a static control in a text and a background colour of its own. The setters store a colour
 * and request a repaint, and OnPaint then draws everything from the stored values.
 */
#include "quotaris/shell/ColorStaticST.h"

#include "platform/Gdi.h"

BEGIN_MESSAGE_MAP(CColorStaticST, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CColorStaticST::SetTextColor(COLORREF colour)
{
    m_crText = colour;
    // Colours may be set before the window exists; the first paint picks them up.
    if (m_hWnd != 0)
        Invalidate();
}

void CColorStaticST::SetBkColor(COLORREF colour)
{
    m_crBack = colour;
    if (m_hWnd != 0)
        Invalidate();
}

// Reports the background as erased, since OnPaint fills the whole client area; this avoids
// flicker.
BOOL CColorStaticST::OnEraseBkgnd(CDC*) { return TRUE; }

void CColorStaticST::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, m_crBack);
    CString text;
    GetWindowText(text);
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    dc.SetTextColor(m_crText);
    dc.SetBkMode(TRANSPARENT);
    const DWORD style = GetStyle();
    // DT_NOPREFIX shows an "&" as it is.
    UINT format = DT_WORDBREAK | DT_NOPREFIX;
    if ((style & SS_TYPEMASK) == SS_CENTER)
        format |= DT_CENTER;
    else if ((style & SS_TYPEMASK) == SS_RIGHT)
        format |= DT_RIGHT;
    dc.DrawText(text, &rc, format);
    if (old != nullptr)
        dc.SelectObject(old);
}
