// The skinned horizontal bar: the vertical bar's design turned sideways; a click in the track
// jumps to the column under the pointer on release.
#include <algorithm>

#include "listora/MemDC.h"
#include "listora/Scrollbar2.h"

namespace {
// The ids must stay within 1 to 5, because the button release stops the timers by looping over
// that range.
enum { kRepeatLeft = 1, kRepeatRight = 2, kRepeatPageLeft = 3, kRepeatPageRight = 4, kStartDelay = 5 };
} // namespace

BEGIN_MESSAGE_MAP(CHorizontalScrollbar2, CStatic)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CHorizontalScrollbar2::CHorizontalScrollbar2()
{
    m_bmLeft.LoadBitmap(7023);
    m_bmRight.LoadBitmap(7024);
    m_bmTrack.LoadBitmap(7027);
    m_bmThumbStart.LoadBitmap(7029);
    m_bmThumbBody.LoadBitmap(7030);
}

CHorizontalScrollbar2::~CHorizontalScrollbar2()
{
    // Destroyed while this class is still whole; from the base destructor its own overrides could
    // no longer be reached.
    if (m_hWnd)
        DestroyWindow();
}

int CHorizontalScrollbar2::ClientWidth() const
{
    CRect rc;
    GetClientRect(&rc);
    return rc.Width();
}

void CHorizontalScrollbar2::Send(WPARAM code, LPARAM value)
{
    // Codes 1 and 2 move left and right, with value 1 for a step and 2 for a page; code 3 carries
    // a column number. The call returns only after the target has handled the message.
    if (m_pTarget && m_pTarget->m_hWnd)
        m_pTarget->SendMessage(WM_HSCROLLBAR2, code, value);
}

void CHorizontalScrollbar2::LimitThumbPosition()
{
    int W = ClientWidth();
    m_nThumbLeft = std::min(m_nThumbLeft, W - m_nArrowWidth - m_nThumbLength);
    // The left limit is applied last and so wins when the bar is too narrow for arrows and thumb:
    // the thumb then starts right after the left arrow.
    m_nThumbLeft = std::max(m_nThumbLeft, m_nArrowWidth);
}

int CHorizontalScrollbar2::ColumnAtThumb() const
{
    // The free way of the thumb is spread over the column numbers: 100 pixels along a span of 200
    // with 11 columns gives column 5. Truncation means that the last column is reached only at the
    // far right. Without free way or columns the result is 0.
    int span = ClientWidth() - 2 * m_nArrowWidth - m_nThumbLength;
    int column = span > 0 ? (int)((double)(m_nThumbLeft - m_nArrowWidth) * (m_nColumns - 1) / span) : 0;
    if (column < 1)
        column = 0;
    return std::min(column, std::max(m_nColumns - 1, 0));
}

void CHorizontalScrollbar2::UpdateThumbPosition(int column)
{
    if (!m_hWnd)
        return;
    int W = ClientWidth(), a = m_nArrowWidth, L = m_nThumbLength;
    // During a drag the pointer owns the thumb; placing it by column here would pull it away from
    // the hand.
    if (!m_bDragging) {
        m_nThumbLeft = m_nColumns > 0 ? a + (int)((double)(W - 2 * a - L) / m_nColumns * column) : a;
        // The formula alone would leave a gap: with 200 free pixels and 10 columns, column 9 lands
        // at 180. The last column is therefore set to the right end.
        if (column + 1 == m_nColumns)
            m_nThumbLeft = W - a - L;
    }
    // Once the thumb has reached the pressed point, the point is no longer in the track beside it,
    // and the flag makes the timer stop sending pages.
    if (m_bPageLeftHeld && !CRect(a, 0, m_nThumbLeft, m_nArrowHeight).PtInRect(m_ptPageLeft))
        m_bOffPageLeft = true;
    if (m_bPageRightHeld && !CRect(m_nThumbLeft + L, 0, W - a, m_nArrowHeight).PtInRect(m_ptPageRight))
        m_bOffPageRight = true;
    LimitThumbPosition();
    InvalidateIfMoved();
}

// Told its place at every load of the list (each quote push): painted again only when the thumb
// moved or changed length.
void CHorizontalScrollbar2::InvalidateIfMoved()
{
    int width = ClientWidth();
    if (m_nThumbLeft == m_nShownLeft && m_nThumbLength == m_nShownLength && width == m_nShownWidth)
        return;
    m_nShownLeft = m_nThumbLeft;
    m_nShownLength = m_nThumbLength;
    m_nShownWidth = width;
    Invalidate(TRUE);
}

void CHorizontalScrollbar2::Draw(CDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, RGB(0, 0, 0));
    int W = rc.Width(), a = m_nArrowWidth, h = m_nArrowHeight;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&m_bmTrack);
    // A strip one pixel wide is stretched over the track; the width is kept from going negative in
    // a very narrow window.
    dc->StretchBlt(a, 0, std::max(W - 2 * a, 0), h, &mem, 0, 0, 1, 12, SRCCOPY);
    mem.SelectObject(&m_bmLeft);
    dc->BitBlt(0, 0, a, h, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(&m_bmRight);
    dc->BitBlt(W - a, 0, a, h, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(&m_bmThumbStart);
    dc->BitBlt(m_nThumbLeft, 2, 9, 8, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(&m_bmThumbBody);
    // The start piece takes the first 9 pixels, and the body is stretched over what is left of the
    // thumb.
    dc->StretchBlt(m_nThumbLeft + 9, 2, std::max(m_nThumbLength - 9, 0), 8, &mem, 0, 0, 10, 8, SRCCOPY);
    // The member bitmaps outlive this device context, so the last one has to be deselected before
    // the context goes.
    mem.SelectObject(old);
}

void CHorizontalScrollbar2::OnPaint()
{
    // Built before the early return, because it validates the window; otherwise Windows would keep
    // sending paint messages.
    CPaintDC paint(this);
    if (!m_pTarget)
        return;
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&paint, rc);
    Draw(&mem);
}

void CHorizontalScrollbar2::OnLButtonDblClk(UINT flags, CPoint pt)
{
    // Windows reports the second press of a quick pair as a double click, so without this every
    // other fast click would be lost.
    OnLButtonDown(flags, pt);
}

void CHorizontalScrollbar2::OnLButtonDown(UINT, CPoint pt)
{
    // Capture brings moves and the release here even when the pointer leaves the bar.
    SetCapture();
    int W = ClientWidth(), a = m_nArrowWidth, l = m_nThumbLeft, L = m_nThumbLength;
    if (pt.x >= l && pt.x < l + L) {
        m_ptDrag = pt;
        m_bThumbGrabbed = true;
        return;
    }
    if (pt.x < a) {
        m_bLeftHeld = true;
        m_bOffLeft = false;
    } else if (pt.x >= W - a) {
        m_bRightHeld = true;
        m_bOffRight = false;
    } else if (pt.x < l) {
        m_bPageLeftHeld = true;
        m_bOffPageLeft = false;
        // The point is kept so that UpdateThumbPosition can tell when the moving thumb has reached
        // it.
        m_ptPageLeft = pt;
    } else {
        m_bPageRightHeld = true;
        m_bOffPageRight = false;
        m_ptPageRight = pt;
    }
    // Nothing is sent on the press itself. A click shorter than 250 ms yields its single action on
    // release, and a longer one starts the repeat.
    SetTimer(kStartDelay, 250);
}

void CHorizontalScrollbar2::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kStartDelay:
        // Windows timers repeat until stopped, so the delay is ended by hand before the 50 ms
        // repeat begins.
        KillTimer(kStartDelay);
        if (m_bLeftHeld)
            SetTimer(kRepeatLeft, 50);
        else if (m_bRightHeld)
            SetTimer(kRepeatRight, 50);
        else if (m_bPageLeftHeld)
            SetTimer(kRepeatPageLeft, 50);
        else if (m_bPageRightHeld)
            SetTimer(kRepeatPageRight, 50);
        break;
    case kRepeatLeft:
        // Off the arrow the timer keeps running but sends nothing, so scrolling resumes when the
        // pointer comes back.
        if (!m_bOffLeft)
            Send(1, 1);
        break;
    case kRepeatRight:
        if (!m_bOffRight)
            Send(2, 1);
        break;
    case kRepeatPageLeft:
        if (!m_bOffPageLeft)
            Send(1, 2);
        break;
    case kRepeatPageRight:
        if (!m_bOffPageRight)
            Send(2, 2);
        break;
    default:
        CStatic::OnTimer(id);
        break;
    }
}

void CHorizontalScrollbar2::UpdateLeftFlags(CPoint pt)
{
    int W = ClientWidth(), a = m_nArrowWidth, h = m_nArrowHeight;
    if (m_bLeftHeld)
        m_bOffLeft = !CRect(0, 0, a, h).PtInRect(pt);
    if (m_bRightHeld)
        m_bOffRight = !CRect(W - a, 0, W, h).PtInRect(pt);
    // The area ends at the present thumb edge, so it shrinks as the thumb approaches the pointer.
    if (m_bPageLeftHeld)
        m_bOffPageLeft = !CRect(a, 0, m_nThumbLeft, h).PtInRect(pt);
    if (m_bPageRightHeld)
        m_bOffPageRight = !CRect(m_nThumbLeft + m_nThumbLength, 0, W - a, h).PtInRect(pt);
}

void CHorizontalScrollbar2::OnMouseMove(UINT flags, CPoint pt)
{
    // Without capture no press is in progress, and the move is passed to the parent in the
    // parent's own coordinates.
    if (GetCapture() != this) {
        if (CWnd* parent = GetParent()) {
            CPoint p = pt;
            MapWindowPoints(parent, &p, 1);
            parent->PostMessage(WM_MOUSEMOVE, flags, MAKELPARAM(p.x, p.y));
        }
        return;
    }
    UpdateLeftFlags(pt);
    // A press on the thumb becomes a drag only at the first move, so a mere click leaves the thumb
    // where it is.
    if (m_bThumbGrabbed)
        m_bDragging = true;
    if (!m_bDragging)
        return;
    // Only the distance since the last move is added, so the thumb does not jump to centre itself
    // on the pointer.
    m_nThumbLeft += pt.x - m_ptDrag.x;
    m_ptDrag = pt;
    LimitThumbPosition();
    Send(3, ColumnAtThumb());
    Invalidate(TRUE);
}

void CHorizontalScrollbar2::OnLButtonUp(UINT, CPoint pt)
{
    // The timers go first, so no repeat step can follow the final action sent below.
    for (UINT_PTR id = 1; id <= 5; ++id)
        KillTimer(id);
    if (GetCapture() == this)
        ReleaseCapture();
    int W = ClientWidth(), a = m_nArrowWidth, h = m_nArrowHeight, L = m_nThumbLength;
    if (m_bLeftHeld && CRect(0, 0, a, h).PtInRect(pt))
        Send(1, 1);
    else if (m_bRightHeld && CRect(W - a, 0, W, h).PtInRect(pt))
        Send(2, 1);
    else if ((m_bPageLeftHeld && CRect(a, 0, m_nThumbLeft, h).PtInRect(pt)) ||
             (m_bPageRightHeld && CRect(m_nThumbLeft + L, 0, W - a, h).PtInRect(pt))) {
        // The thumb is centred on the pointer: x = 150 with a length of 40 gives 130. The inner
        // max keeps the upper bound at 12 or more, since std::clamp needs its bounds in order.
        // LimitThumbPosition then allows for the thumb's own length.
        m_nThumbLeft = std::clamp(pt.x - L / 2, 12, std::max(W - a, 12));
        LimitThumbPosition();
        Send(3, ColumnAtThumb());
        Invalidate(TRUE);
    }
    // Cleared last, because the tests above need to know which part was pressed.
    m_bLeftHeld = m_bRightHeld = m_bPageLeftHeld = m_bPageRightHeld = false;
    m_bThumbGrabbed = m_bDragging = false;
}
