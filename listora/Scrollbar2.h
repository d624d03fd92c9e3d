#pragma once
// The bitmap-skinned scroll bar, vertical or horizontal. It scrolls nothing itself: arrows, a
// track and a thumb turn clicks, held buttons and thumb drags into messages to its target, and
// the thumb moves when the target tells the bar its new place. The owner creates it as a
// notify-style static and names the target.
//
// A vertical bar sends WM_VSCROLLBAR2 with wParam 4 (up) or 5 (down), lParam 1 for a row and 2
// for a page, or wParam 6 with the row under a dragged thumb. A horizontal bar sends
// WM_HSCROLLBAR2 with wParam 1 (left) or 2 (right), lParam 1 from an arrow and 2 from a held
// page zone, or wParam 3 with the column under the thumb, dragged or put where the track was
// clicked.
#include "listora/ListoraApi.h"
#include "listora/ListoraMessages.h"
#include "platform/Static.h"

class LISTORA_API CScrollbar2 : public CStatic
{
public:
    // SB_VERT or SB_HORZ.
    explicit CScrollbar2(int bar);
    ~CScrollbar2() override;

    void SetTarget(CWnd* target) { m_pTarget = target; }
    // The size the owner gives the bar; the window itself is placed by the owner.
    void SetWidth(int w) { m_nWidth = w; }
    int GetWidth() const { return m_nWidth; }
    void SetHeight(int h) { m_nHeight = h; }
    int GetHeight() const { return m_nHeight; }
    // The places the target scrolls through (rows of a vertical bar, columns of a horizontal one)
    // and, for a vertical bar, how many of them one page shows.
    void SetCount(int places) { m_nCount = places; }
    int GetCount() const { return m_nCount; }
    void SetPageSize(int places) { m_nPageSize = places; }
    void SetThumbLength(int pixels);
    int GetThumbLength() const { return m_nThumbLength; }
    // The thumb's top (vertical) or left (horizontal) edge in the bar.
    int GetThumbStart() const { return m_nThumbStart; }
    // The arrows are squares of this size at both ends; track and thumb are as thick.
    static constexpr int kArrowSize = 12;
    // Puts the thumb at the target's place (unless the user is dragging it).
    void UpdateThumbPosition(int place);

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    // The parts a press can hold.
    enum Zone
    {
        kNone,
        kBackArrow,
        kForwardArrow,
        kPageBack,
        kPageForward
    };

    int Span() const;
    int Along(CPoint pt) const { return m_bVertical ? pt.y : pt.x; }
    CRect Part(int from, int to) const;
    CRect ZoneRect(Zone zone) const;
    int PlaceAtThumb() const;
    void LimitThumbPosition();
    void InvalidateIfMoved();
    void Send(WPARAM code, LPARAM value);
    void Step(Zone zone);
    void Blit(CDC* dc, CDC* mem, CBitmap& bitmap, int at, int length, int across, int thickness, bool stretch,
              int sourceLength, int sourceThickness);
    void Draw(CDC* dc);

    const bool m_bVertical;
    CWnd* m_pTarget = nullptr;
    int m_nWidth, m_nHeight;
    int m_nCount = 0;
    int m_nPageSize = 0;
    int m_nPosition = 0;
    int m_nThumbStart = kArrowSize;
    int m_nThumbLength;
    // A held arrow or page zone: where it was pressed, and whether the pointer (or, for a page
    // zone, the moving thumb) has left it, which pauses the repeat.
    Zone m_held = kNone;
    bool m_bOffHeld = false;
    CPoint m_ptHeld;
    bool m_bThumbGrabbed = false, m_bDragging = false;
    CPoint m_ptDrag;
    // The thumb the bar was last invalidated for: an unchanged thumb is not painted again.
    int m_nShownStart = -1, m_nShownLength = -1, m_nShownSpan = -1;
    CBitmap m_bmBack, m_bmForward, m_bmTrack, m_bmThumbCap, m_bmThumbBody;
};

// The vertical bar under the name the program's units know it by.
class LISTORA_API CVerticalScrollbar2 : public CScrollbar2
{
public:
    CVerticalScrollbar2() : CScrollbar2(SB_VERT) {}
};
