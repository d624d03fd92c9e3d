// Dragging a split line: the inverted indicator on the screen and the placement on release.
#include "panehost/SplitLine.h"

#include "panehost/BaseUnitWnd.h"

namespace {
// Shows where a dragged split line would land and moves the units when it is dropped. While the
// mouse moves, DrawSplitLineByPos erases the last indicator and draws the next; ModifyWindow then
// erases the last one, limits the drop point and places both children. The last drawn position is
// kept in m_nLastX and m_nLastY, where -1 in both, the value of kNone, means that nothing is on
// the screen.
const CPoint kNone(-1, -1);
}

void CSplitLine::DrawSplitLineByPos(CPoint p)
{
    if (IsLeaf() || GetBaseUnitWnd())
        return;
    if (p != kNone) {
        CRect a = m_pFirst ? m_pFirst->GetViewRect() : CRect(0, 0, 0, 0);
        CRect b = m_pSecond ? m_pSecond->GetViewRect() : CRect(0, 0, 0, 0);
        int minA, minB;
        if (m_nNodeType == NODE_VLINE) {
            minA = m_pFirst ? m_pFirst->GetMinWidth(m_nNodeType) : 0;
            minB = m_pSecond ? m_pSecond->GetMinWidth(m_nNodeType) : 0;
            if (p.x - a.left < minA || b.right - p.x < minB)
                return; // too close to an edge: the old indicator stays
        } else {
            minA = m_pFirst ? m_pFirst->GetMinHeight(m_nNodeType) : 0;
            minB = m_pSecond ? m_pSecond->GetMinHeight(m_nNodeType) : 0;
            if (p.y - a.top < minA || b.bottom - p.y < minB)
                return;
        }
    }
    // The line's extent comes from the second child's present rectangle, so the windows must not
    // move between drawing an indicator and erasing it.
    CPoint from, to;
    GetSplitLinePos(from, to);
    auto draw = [&](int x, int y) {
        if (m_nNodeType == NODE_VLINE)
            DrawIndicator(CPoint(x, from.y), CPoint(x, to.y));
        else
            DrawIndicator(CPoint(from.x, y), CPoint(to.x, y));
    };
    if (m_nLastX != -1 || m_nLastY != -1)
        draw(m_nLastX, m_nLastY); // XOR again: erased
    m_nLastX = p.x;
    m_nLastY = p.y;
    if (p != kNone)
        draw(p.x, p.y);
}

void CSplitLine::DrawIndicator(CPoint from, CPoint to)
{
    // Points arrive in the owner's client coordinates, while the device context below covers the
    // whole screen.
    if (m_pOwner && m_pOwner->m_hWnd) {
        m_pOwner->ClientToScreen(&from);
        m_pOwner->ClientToScreen(&to);
    }
    HDC dc = ::GetDC(0);
    if (!dc)
        return;
    HPEN pen = ::CreatePen(PS_SOLID, 3, RGB(92, 92, 92));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    // XOR drawing restores the pixels when the same line is drawn twice, so erasing needs exactly
    // the same end points and pen.
    int oldRop = ::SetROP2(dc, R2_XORPEN);
    ::MoveToEx(dc, from.x, from.y, nullptr);
    ::LineTo(dc, to.x, to.y);
    ::SetROP2(dc, oldRop);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    ::ReleaseDC(0, dc);
}

void CSplitLine::ModifyWindow(CPoint p)
{
    // The indicator has to go before any window moves, since its end points are computed from the
    // windows.
    DrawSplitLineByPos(kNone);
    if (IsLeaf() || GetBaseUnitWnd())
        return;
    CRect a = m_pFirst ? m_pFirst->GetViewRect() : CRect(0, 0, 0, 0);
    CRect b = m_pSecond ? m_pSecond->GetViewRect() : CRect(0, 0, 0, 0);
    CRect v = GetViewRect();
    if (m_nNodeType == NODE_VLINE) {
        int minA = m_pFirst ? m_pFirst->GetMinWidth() : 0;
        int minB = m_pSecond ? m_pSecond->GetMinWidth() : 0;
        // The second child's minimum is applied last and wins when both do not fit. In a width of
        // 300 with minimums 200 and 150, a drop at 50 first becomes 200, then 150. m_dRate is not
        // changed here; ReCalRate derives it from the new rectangles.
        if (p.x - a.left < minA)
            p.x = a.left + minA;
        if (b.right - p.x < minB)
            p.x = b.right - minB;
        if (m_pFirst)
            m_pFirst->ModifyWindow2(CRect(v.left, v.top, p.x, v.bottom), m_nNodeType);
        if (m_pSecond)
            m_pSecond->ModifyWindow2(CRect(p.x, v.top, v.right, v.bottom), m_nNodeType);
    } else {
        int minA = m_pFirst ? m_pFirst->GetMinHeight() : 0;
        int minB = m_pSecond ? m_pSecond->GetMinHeight() : 0;
        if (p.y - a.top < minA)
            p.y = a.top + minA;
        if (b.bottom - p.y < minB)
            p.y = b.bottom - minB;
        if (m_pFirst)
            m_pFirst->ModifyWindow2(CRect(v.left, v.top, v.right, p.y), m_nNodeType);
        if (m_pSecond)
            m_pSecond->ModifyWindow2(CRect(v.left, p.y, v.right, v.bottom), m_nNodeType);
    }
}
