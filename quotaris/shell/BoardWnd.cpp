/*
 * Draws a narrow strip and turns a click on it into a HideShow call for side 3. The collapsed
 * state is not kept here: CustomDraw asks GetHideShowState for it at each paint, so a click has to
 * invalidate the strip for the chevrons to turn.
 */
#include "quotaris/shell/BoardWnd.h"

#include "platform/Input.h"

IMPLEMENT_DYNCREATE(CBoardWnd, CBaseUnitWnd)

BEGIN_MESSAGE_MAP(CBoardWnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {

const COLORREF kRed = RGB(132, 0, 0);

} // namespace

GUID CBoardWnd::GetGUID() { return {0x261E099A, 0xE1B4, 0x4E49, {0xBF, 0x09, 0xE0, 0x0E, 0x63, 0x12, 0xFB, 0x5A}}; }

int CBoardWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CBaseUnitWnd::OnCreate(cs) == -1)
        return -1;
    m_pen.CreatePen(PS_SOLID, 1, kRed);
    return 0;
}

void CBoardWnd::OnLButtonDown(UINT, CPoint)
{
    HideShow(DIRECT_VALUE(3));
    Invalidate();
}

void CBoardWnd::OnMouseMove(UINT flags, CPoint point) { CBaseUnitWnd::OnMouseMove(flags, point); }

BOOL CBoardWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(136)));
    // TRUE ends the cursor handling, so the default processing does not put the class cursor back.
    return TRUE;
}

void CBoardWnd::CustomDraw(CPaintDC* dc)
{
    // Font smoothing is a system-wide setting, not one of this device context. It is saved here
    // and restored on the last line, so an early return in between would leave it switched off.
    BOOL smoothing = FALSE;
    ::SystemParametersInfo(SPI_GETFONTSMOOTHING, 0, &smoothing, 0);
    ::SystemParametersInfo(SPI_SETFONTSMOOTHING, FALSE, nullptr, 0);

    CRect rc;
    GetClientRect(&rc);
    const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    // Half the width and half the height. A strip of 100 by 12 gives c = 50, d = 6 and m = 6, so
    // the dotted line runs from 0 to 44 and from 56 on, leaving the middle to the chevrons.
    const int c = (r - l) / 2;
    const int d = (b - t) / 2;
    dc->FillSolidRect(&rc, 0x303030);
    CPen* oldPen = dc->SelectObject(&m_pen);
    // With the null brush, Rectangle draws only the border and keeps the fill made above.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&rc);
    dc->SelectObject(oldBrush);

    const int m = t + d;
    for (int x = l; x < c - d; x += 3)
        dc->SetPixel(x, m, kRed);
    for (int x = c + d; x < r; x += 3)
        dc->SetPixel(x, m, kRed);

    CPen chevron(PS_SOLID, 1, kRed);
    dc->SelectObject(&chevron);
    // The top edge mirrored at the middle line, 12 in the example.
    const int m2 = 2 * m - t;
    auto line3 = [&](int x0, int y0, int x1, int y1, int x2, int y2) {
        dc->MoveTo(x0, y0);
        dc->LineTo(x1, y1);
        dc->LineTo(x2, y2);
    };
    // While the state is not set, both tips point up, the first running (44,6), (50,0), (56,6);
    // otherwise they point down.
    if (!GetHideShowState(DIRECT_VALUE(3))) {
        line3(c - d, m, c, t, c + d, m);
        line3(c - d, m2, c, m, c + d, m2);
    } else {
        line3(c - d, t, c, m, c + d, t);
        line3(c - d, m, c, m2, c + d, m);
    }
    // Takes the local chevron pen out of the context before it is destroyed.
    dc->SelectObject(oldPen);
    ::SystemParametersInfo(SPI_SETFONTSMOOTHING, smoothing, nullptr, 0);
}
