// The skinned vertical bar. A press captures the mouse; held arrows and page zones wait 250 ms,
// then step every 50 ms while the pointer stays on them; a click steps once on release.
#include <algorithm>

#include "listora/MemDC.h"
#include "listora/Scrollbar2.h"

namespace {
// OnLButtonUp stops these timers by looping over ids 1 to 5, so a new id must be covered by that
// loop too.
enum { kRepeatDown = 1, kRepeatUp = 2, kRepeatPageUp = 3, kRepeatPageDown = 4, kStartDelay = 5 };
} // namespace

BEGIN_MESSAGE_MAP(CVerticalScrollbar2, CStatic)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CVerticalScrollbar2::CVerticalScrollbar2()
{
    m_bmUp.LoadBitmap(7025);
    m_bmDown.LoadBitmap(7021);
    m_bmAltDown.LoadBitmap(7051);
    m_bmTrack.LoadBitmap(7028);
    m_bmThumbTop.LoadBitmap(7031);
    m_bmThumbBody.LoadBitmap(7033);
}

CVerticalScrollbar2::~CVerticalScrollbar2()
{
    // Destroying the window here, while this class's members still exist, lets messages sent
    // during destruction find them intact.
    if (m_hWnd)
        DestroyWindow();
}

int CVerticalScrollbar2::ClientHeight() const
{
    CRect rc;
    GetClientRect(&rc);
    return rc.Height();
}

// Code 4 steps up and 5 down, with value 1 for a line and 2 for a page; code 6 carries a row.
// SendMessage returns only after the target has handled it, so the target may call back into the
// bar meanwhile.
void CVerticalScrollbar2::Send(WPARAM code, LPARAM value)
{
    if (m_pTarget && m_pTarget->m_hWnd)
        m_pTarget->SendMessage(WM_VSCROLLBAR2, code, value);
}

// Only the length changes here; the thumb's top is fitted to it at the next UpdateThumbPosition.
void CVerticalScrollbar2::SetThumbLength(int pixels)
{
    m_nThumbLength = pixels;
    if (m_hWnd)
        InvalidateIfMoved();
}

// The list tells the bar its rows and position at every load (each quote push): the bar is
// painted again only when its thumb moved or changed length.
void CVerticalScrollbar2::InvalidateIfMoved()
{
    // The height counts as well, because the track and the down arrow depend on it even when the
    // thumb stays put.
    int height = ClientHeight();
    if (m_nThumbTop == m_nShownTop && m_nThumbLength == m_nShownLength && height == m_nShownHeight)
        return;
    m_nShownTop = m_nThumbTop;
    m_nShownLength = m_nThumbLength;
    m_nShownHeight = height;
    Invalidate(TRUE);
}

void CVerticalScrollbar2::LimitThumbPosition()
{
    int H = ClientHeight();
    m_nThumbTop = std::min(m_nThumbTop, H - m_nArrowHeight - m_nThumbLength);
    // The upper bound is applied last so that it wins on a short bar: with height 40, arrows of 17
    // and a thumb of 20, the first limit gives 3 and this one brings it back to 17.
    m_nThumbTop = std::max(m_nThumbTop, m_nArrowHeight);
}

void CVerticalScrollbar2::UpdateThumbPosition(int row)
{
    // Stored even without a window, so that OnSize can place the thumb from it later.
    m_nPosition = row;
    if (!m_hWnd)
        return;
    int H = ClientHeight(), a = m_nArrowHeight, L = m_nThumbLength;
    // During a drag the thumb follows the pointer, and a position reported back by the target must
    // not pull it away.
    if (!m_bDragging) {
        // No rows: the thumb stays just below the up arrow.
        m_nThumbTop = m_nRows > 0 ? a + (int)((double)(H - 2 * a - L) / m_nRows * row) : a;
        // The proportional place falls short of the end on the last page, so the thumb is snapped
        // down. With H = 200, a = 15, L = 30, 70 rows and a page of 10, row 60 gives 15 + 120 =
        // 135 but is shown at 155. Row 0 is exempt, so a list that fits on one page keeps its
        // thumb at the top.
        if (row != 0 && row >= m_nRows - m_nPageSize)
            m_nThumbTop = H - L - a;
    }
    CRect pageUp(0, a, m_nArrowWidth, m_nThumbTop), pageDown(0, m_nThumbTop + L, m_nArrowWidth, H - a);
    // While paging, the thumb moves under a still pointer. Once it reaches the pressed point the
    // repeat is paused here, since no mouse move would do it.
    if (m_bPageUpHeld && !pageUp.PtInRect(m_ptPageUp))
        m_bLeftPageUp = true;
    if (m_bPageDownHeld && !pageDown.PtInRect(m_ptPageDown))
        m_bLeftPageDown = true;
    LimitThumbPosition();
    InvalidateIfMoved();
}

void CVerticalScrollbar2::OnSize(UINT type, int cx, int cy)
{
    CStatic::OnSize(type, cx, cy);
    UpdateThumbPosition(m_nPosition);
}

BOOL CVerticalScrollbar2::OnEraseBkgnd(CDC* dc)
{
    return CStatic::OnEraseBkgnd(dc);
}

void CVerticalScrollbar2::Draw(CDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, RGB(0, 0, 0));
    int H = rc.Height(), a = m_nArrowHeight, w = m_nArrowWidth;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&m_bmTrack);
    dc->StretchBlt(0, a, w, std::max(H - 2 * a, 0), &mem, 0, 0, 12, 1, SRCCOPY);
    mem.SelectObject(&m_bmUp);
    dc->BitBlt(0, 0, w, a, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(m_bAltDownArrow ? &m_bmAltDown : &m_bmDown);
    dc->BitBlt(0, H - a, w, a, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(&m_bmThumbTop);
    dc->BitBlt(2, m_nThumbTop, 8, 8, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(&m_bmThumbBody);
    // The first 8 pixels of the thumb are its fixed top and the body is stretched over the rest: a
    // length of 30 leaves 22, and one under 8 leaves none.
    dc->StretchBlt(2, m_nThumbTop + 8, 8, std::max(m_nThumbLength - 8, 0), &mem, 0, 0, 8, 10, SRCCOPY);
    mem.SelectObject(old);
}

void CVerticalScrollbar2::OnPaint()
{
    // Created before the early return because it validates the window; otherwise WM_PAINT would
    // keep coming while there is no target.
    CPaintDC paint(this);
    if (!m_pTarget)
        return;
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&paint, rc);
    Draw(&mem);
}

void CVerticalScrollbar2::OnLButtonDblClk(UINT flags, CPoint pt)
{
    // Windows sends a double click in place of the second press, so quick clicks on an arrow would
    // lose every other step without this.
    OnLButtonDown(flags, pt);
}

void CVerticalScrollbar2::OnLButtonDown(UINT, CPoint pt)
{
    // Capture brings the release here even when the pointer has left the bar, so the held flags
    // and timers are always cleared by it.
    SetCapture();
    int H = ClientHeight(), a = m_nArrowHeight, t = m_nThumbTop, L = m_nThumbLength;
    if (pt.y >= t && pt.y < t + L) {
        m_ptDrag = pt;
        // Dragging proper starts with the first mouse move, so a mere click on the thumb sends
        // nothing.
        m_bThumbGrabbed = true;
        return;
    }
    if (pt.y < a) {
        m_bUpHeld = true;
        m_bLeftUp = false;
    } else if (pt.y >= H - a) {
        m_bDownHeld = true;
        m_bLeftDown = false;
    } else if (pt.y < t) {
        m_bPageUpHeld = true;
        m_bLeftPageUp = false;
        m_ptPageUp = pt;
    } else {
        m_bPageDownHeld = true;
        m_bLeftPageDown = false;
        m_ptPageDown = pt;
    }
    SetTimer(kStartDelay, 250);
}

void CVerticalScrollbar2::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kStartDelay:
        // Timers repeat until killed, so the start delay is ended by hand before the repeat for
        // the held zone begins.
        KillTimer(kStartDelay);
        if (m_bDownHeld)
            SetTimer(kRepeatDown, 50);
        else if (m_bUpHeld)
            SetTimer(kRepeatUp, 50);
        else if (m_bPageUpHeld)
            SetTimer(kRepeatPageUp, 50);
        else if (m_bPageDownHeld)
            SetTimer(kRepeatPageDown, 50);
        break;
    case kRepeatDown:
        // The timer keeps running while the pointer is off the arrow and only the sending pauses,
        // so stepping resumes when the pointer returns.
        if (!m_bLeftDown)
            Send(5, 1);
        break;
    case kRepeatUp:
        if (!m_bLeftUp)
            Send(4, 1);
        break;
    case kRepeatPageUp:
        if (!m_bLeftPageUp)
            Send(4, 2);
        break;
    case kRepeatPageDown:
        if (!m_bLeftPageDown)
            Send(5, 2);
        break;
    default:
        CStatic::OnTimer(id);
        break;
    }
}

void CVerticalScrollbar2::UpdateLeftFlags(CPoint pt)
{
    int H = ClientHeight(), a = m_nArrowHeight, w = m_nArrowWidth;
    if (m_bUpHeld)
        m_bLeftUp = !CRect(0, 0, w, a).PtInRect(pt);
    if (m_bDownHeld)
        m_bLeftDown = !CRect(0, H - a, w, H).PtInRect(pt);
    if (m_bPageUpHeld)
        m_bLeftPageUp = !CRect(0, a, w, m_nThumbTop).PtInRect(pt);
    if (m_bPageDownHeld)
        m_bLeftPageDown = !CRect(0, m_nThumbTop + m_nThumbLength, w, H - a).PtInRect(pt);
}

void CVerticalScrollbar2::OnMouseMove(UINT flags, CPoint pt)
{
    if (GetCapture() != this) {
        if (CWnd* parent = GetParent()) {
            CPoint p = pt;
            // The parent reads the message in its own client coordinates, so the point is
            // converted first.
            MapWindowPoints(parent, &p, 1);
            parent->PostMessage(WM_MOUSEMOVE, flags, MAKELPARAM(p.x, p.y));
        }
        return;
    }
    UpdateLeftFlags(pt);
    if (m_bThumbGrabbed)
        m_bDragging = true;
    if (!m_bDragging)
        return;
    int H = ClientHeight(), a = m_nArrowHeight, L = m_nThumbLength;
    m_nThumbTop += pt.y - m_ptDrag.y;
    m_ptDrag = pt;
    LimitThumbPosition();
    int span = H - 2 * a - L;
    // Maps the thumb's travel onto rows 0 to m_nRows - 1. With H = 200, a = 15, L = 30, 71 rows
    // and the thumb at 85, the span is 140 and the row is 70 * 70 / 140 = 35. No travel gives row
    // 0, and the limits below also yield 0 for an empty list.
    int row = span > 0 ? (int)((double)(m_nThumbTop - a) * (m_nRows - 1) / span) : 0;
    if (row < 1)
        row = 0;
    row = std::min(row, std::max(m_nRows - 1, 0));
    Send(6, row);
    Invalidate(TRUE);
}

void CVerticalScrollbar2::OnLButtonUp(UINT, CPoint pt)
{
    for (UINT_PTR id = 1; id <= 5; ++id)
        KillTimer(id);
    if (GetCapture() == this)
        ReleaseCapture();
    int H = ClientHeight(), a = m_nArrowHeight, w = m_nArrowWidth;
    // The step is sent only if the release falls in the zone that was pressed, and it also comes
    // at the end of a long hold.
    if (m_bUpHeld && CRect(0, 0, w, a).PtInRect(pt))
        Send(4, 1);
    else if (m_bDownHeld && CRect(0, H - a, w, H).PtInRect(pt))
        Send(5, 1);
    // Page zones are measured from the thumb's present place, so no further page is sent once the
    // thumb has reached the pointer.
    if (m_bPageDownHeld && CRect(0, m_nThumbTop + m_nThumbLength, w, H - a).PtInRect(pt))
        Send(5, 2);
    else if (m_bPageUpHeld && CRect(0, a, w, m_nThumbTop).PtInRect(pt))
        Send(4, 2);
    m_bUpHeld = m_bDownHeld = m_bPageUpHeld = m_bPageDownHeld = false;
    m_bThumbGrabbed = m_bDragging = false;
}
