// The skinned scroll bar. A press captures the mouse; held arrows and page zones wait 250 ms,
// then step every 50 ms while the pointer (and, in a page zone, the thumb) leaves them be; a click
// on an arrow steps once on release. Released in the track, a vertical bar steps a page and a
// horizontal bar jumps to the column under the pointer.
#include <algorithm>

#include "listora/MemDC.h"
#include "listora/Scrollbar2.h"

namespace {
enum
{
    kRepeat = 1,
    kStartDelay = 2
};

// What each direction's bar sends, and how it is drawn.
struct Skin
{
    UINT message;
    WPARAM back, forward, place;
    UINT backArrow, forwardArrow, track, thumbCap, thumbBody;
    int capLength; // the cap bitmap's length along the bar
};
constexpr Skin kVertical {WM_VSCROLLBAR2, 4, 5, 6, 7025, 7021, 7028, 7031, 7033, 8};
constexpr Skin kHorizontal {WM_HSCROLLBAR2, 1, 2, 3, 7023, 7024, 7027, 7029, 7030, 9};

const Skin& SkinOf(bool vertical) { return vertical ? kVertical : kHorizontal; }
} // namespace

BEGIN_MESSAGE_MAP(CScrollbar2, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_SIZE()
END_MESSAGE_MAP()

CScrollbar2::CScrollbar2(int bar)
    : m_bVertical(bar == SB_VERT),
      m_nWidth(m_bVertical ? kArrowSize : 100),
      m_nHeight(m_bVertical ? 100 : kArrowSize),
      m_nThumbLength(m_bVertical ? 100 : 50)
{
    const Skin& skin = SkinOf(m_bVertical);
    m_bmBack.LoadBitmap(skin.backArrow);
    m_bmForward.LoadBitmap(skin.forwardArrow);
    m_bmTrack.LoadBitmap(skin.track);
    m_bmThumbCap.LoadBitmap(skin.thumbCap);
    m_bmThumbBody.LoadBitmap(skin.thumbBody);
}

CScrollbar2::~CScrollbar2()
{
    if (m_hWnd)
        DestroyWindow();
}

// The bar's length in pixels.
int CScrollbar2::Span() const
{
    CRect rc;
    GetClientRect(&rc);
    return m_bVertical ? rc.Height() : rc.Width();
}

// The stretch of the bar from `from` to `to` along it, an arrow's size across.
CRect CScrollbar2::Part(int from, int to) const
{
    return m_bVertical ? CRect(0, from, kArrowSize, to) : CRect(from, 0, to, kArrowSize);
}

CRect CScrollbar2::ZoneRect(Zone zone) const
{
    const int span = Span();
    switch (zone) {
    case kBackArrow: return Part(0, kArrowSize);
    case kForwardArrow: return Part(span - kArrowSize, span);
    case kPageBack: return Part(kArrowSize, m_nThumbStart);
    case kPageForward: return Part(m_nThumbStart + m_nThumbLength, span - kArrowSize);
    default: return CRect();
    }
}

void CScrollbar2::Send(WPARAM code, LPARAM value)
{
    if (m_pTarget && m_pTarget->m_hWnd)
        m_pTarget->SendMessage(SkinOf(m_bVertical).message, code, value);
}

// One step of a held or clicked zone: a row or column from an arrow, a page from the track.
void CScrollbar2::Step(Zone zone)
{
    const Skin& skin = SkinOf(m_bVertical);
    switch (zone) {
    case kBackArrow: Send(skin.back, 1); break;
    case kForwardArrow: Send(skin.forward, 1); break;
    case kPageBack: Send(skin.back, 2); break;
    case kPageForward: Send(skin.forward, 2); break;
    default: break;
    }
}

void CScrollbar2::SetThumbLength(int pixels)
{
    m_nThumbLength = pixels;
    if (m_hWnd)
        InvalidateIfMoved();
}

// The target tells the bar its place at every load (each quote push): the bar is painted again
// only when its thumb moved or changed length.
void CScrollbar2::InvalidateIfMoved()
{
    const int span = Span();
    if (m_nThumbStart == m_nShownStart && m_nThumbLength == m_nShownLength && span == m_nShownSpan)
        return;
    m_nShownStart = m_nThumbStart;
    m_nShownLength = m_nThumbLength;
    m_nShownSpan = span;
    Invalidate(TRUE);
}

void CScrollbar2::LimitThumbPosition()
{
    m_nThumbStart = std::min(m_nThumbStart, Span() - kArrowSize - m_nThumbLength);
    m_nThumbStart = std::max(m_nThumbStart, kArrowSize);
}

// The place the thumb's position stands for: the track's free length spread over the places.
int CScrollbar2::PlaceAtThumb() const
{
    const int free = Span() - 2 * kArrowSize - m_nThumbLength;
    int place = free > 0 ? (int)((double)(m_nThumbStart - kArrowSize) * (m_nCount - 1) / free) : 0;
    if (place < 1)
        place = 0;
    return std::min(place, std::max(m_nCount - 1, 0));
}

void CScrollbar2::UpdateThumbPosition(int place)
{
    m_nPosition = place;
    if (!m_hWnd)
        return;
    const int span = Span(), a = kArrowSize, L = m_nThumbLength;
    if (!m_bDragging) {
        // No places: the thumb stays just after the back arrow.
        m_nThumbStart = m_nCount > 0 ? a + (int)((double)(span - 2 * a - L) / m_nCount * place) : a;
        // A vertical bar's thumb reaches the end once the last page shows, a horizontal one's at
        // the last column.
        const bool atEnd = m_bVertical ? place != 0 && place >= m_nCount - m_nPageSize : place + 1 == m_nCount;
        if (atEnd)
            m_nThumbStart = span - a - L;
    }
    // A held page zone stops repeating once the thumb has come over the point pressed.
    if ((m_held == kPageBack || m_held == kPageForward) && !ZoneRect(m_held).PtInRect(m_ptHeld))
        m_bOffHeld = true;
    LimitThumbPosition();
    InvalidateIfMoved();
}

void CScrollbar2::OnSize(UINT type, int cx, int cy)
{
    CStatic::OnSize(type, cx, cy);
    UpdateThumbPosition(m_nPosition);
}

// Copies `bitmap` to the stretch `at` .. `at + length` along the bar, `across` .. `across +
// thickness` across it; stretched from the source's own length and thickness where asked.
void CScrollbar2::Blit(CDC* dc, CDC* mem, CBitmap& bitmap, int at, int length, int across, int thickness, bool stretch,
                       int sourceLength, int sourceThickness)
{
    mem->SelectObject(&bitmap);
    const int x = m_bVertical ? across : at, y = m_bVertical ? at : across;
    const int w = m_bVertical ? thickness : length, h = m_bVertical ? length : thickness;
    if (stretch)
        dc->StretchBlt(x, y, w, h, mem, 0, 0, m_bVertical ? sourceThickness : sourceLength,
                       m_bVertical ? sourceLength : sourceThickness, SRCCOPY);
    else
        dc->BitBlt(x, y, w, h, mem, 0, 0, SRCCOPY);
}

void CScrollbar2::Draw(CDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, RGB(0, 0, 0));
    const Skin& skin = SkinOf(m_bVertical);
    const int span = Span(), a = kArrowSize, cap = skin.capLength;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&m_bmTrack);
    Blit(dc, &mem, m_bmTrack, a, std::max(span - 2 * a, 0), 0, a, true, 1, a);
    Blit(dc, &mem, m_bmBack, 0, a, 0, a, false, 0, 0);
    Blit(dc, &mem, m_bmForward, span - a, a, 0, a, false, 0, 0);
    Blit(dc, &mem, m_bmThumbCap, m_nThumbStart, cap, 2, 8, false, 0, 0);
    Blit(dc, &mem, m_bmThumbBody, m_nThumbStart + cap, std::max(m_nThumbLength - cap, 0), 2, 8, true, 10, 8);
    mem.SelectObject(old);
}

void CScrollbar2::OnPaint()
{
    CPaintDC paint(this);
    if (!m_pTarget)
        return;
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&paint, rc);
    Draw(&mem);
}

void CScrollbar2::OnLButtonDblClk(UINT flags, CPoint pt) { OnLButtonDown(flags, pt); }

void CScrollbar2::OnLButtonDown(UINT, CPoint pt)
{
    SetCapture();
    const int at = Along(pt), span = Span(), t = m_nThumbStart;
    if (at >= t && at < t + m_nThumbLength) {
        m_ptDrag = pt;
        m_bThumbGrabbed = true;
        return;
    }
    m_held = at < kArrowSize ? kBackArrow : at >= span - kArrowSize ? kForwardArrow : at < t ? kPageBack : kPageForward;
    m_bOffHeld = false;
    m_ptHeld = pt;
    SetTimer(kStartDelay, 250);
}

void CScrollbar2::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kStartDelay:
        KillTimer(kStartDelay);
        if (m_held != kNone)
            SetTimer(kRepeat, 50);
        break;
    case kRepeat:
        if (!m_bOffHeld)
            Step(m_held);
        break;
    default: CStatic::OnTimer(id); break;
    }
}

void CScrollbar2::OnMouseMove(UINT flags, CPoint pt)
{
    if (GetCapture() != this) {
        if (CWnd* parent = GetParent()) {
            CPoint p = pt;
            MapWindowPoints(parent, &p, 1);
            parent->PostMessage(WM_MOUSEMOVE, flags, MAKELPARAM(p.x, p.y));
        }
        return;
    }
    if (m_held != kNone)
        m_bOffHeld = !ZoneRect(m_held).PtInRect(pt);
    if (m_bThumbGrabbed)
        m_bDragging = true;
    if (!m_bDragging)
        return;
    m_nThumbStart += Along(pt) - Along(m_ptDrag);
    m_ptDrag = pt;
    LimitThumbPosition();
    Send(SkinOf(m_bVertical).place, PlaceAtThumb());
    Invalidate(TRUE);
}

void CScrollbar2::OnLButtonUp(UINT, CPoint pt)
{
    KillTimer(kRepeat);
    KillTimer(kStartDelay);
    if (GetCapture() == this)
        ReleaseCapture();
    if (m_held != kNone && ZoneRect(m_held).PtInRect(pt)) {
        if (m_bVertical || m_held == kBackArrow || m_held == kForwardArrow) {
            Step(m_held);
        } else {
            m_nThumbStart = Along(pt) - m_nThumbLength / 2;
            LimitThumbPosition();
            Send(kHorizontal.place, PlaceAtThumb());
            Invalidate(TRUE);
        }
    }
    m_held = kNone;
    m_bThumbGrabbed = m_bDragging = false;
}
