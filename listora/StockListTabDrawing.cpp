// The tab strip's two looks, both drawn into a memory context.
#include <algorithm>

#include "listora/MemDC.h"
#include "listora/StockListTab.h"

namespace {

// Serves both as the flood fill of the selected tab and as the background behind its name, which
// is drawn opaque, so the two must stay the same colour.
const COLORREF kSelectedFill = RGB(165, 0, 0);
const COLORREF kEdge = RGB(132, 0, 0);

// A bitmap resource drawn with one colour keyed out.
void DrawKeyed(CDC* dc, int id, int x, int y, COLORREF key)
{
    // The resource is loaded afresh on each call and freed when bm goes out of scope. An id of 0
    // or less, or one that fails to load, draws nothing.
    CBitmap bm;
    BITMAP info {};
    if (id <= 0 || !bm.LoadBitmap((UINT)id) || !bm.GetBitmap(&info))
        return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&bm);
    dc->TransparentBlt(x, y, info.bmWidth, info.bmHeight, &mem, 0, 0, info.bmWidth, info.bmHeight, key);
    mem.SelectObject(old);
}

// Loads the bitmap only to measure it. A failure gives 0 by 0, and DrawKeyed then draws nothing
// for the same id.
CSize BitmapSizeOf(int id)
{
    CBitmap bm;
    BITMAP info {};
    if (id <= 0 || !bm.LoadBitmap((UINT)id) || !bm.GetBitmap(&info))
        return CSize(0, 0);
    return CSize(info.bmWidth, info.bmHeight);
}

} // namespace

// A pressed or hot picture, of its own size, on the tab's base: one taller than the tab would
// reach past the band into the page area, where no repaint of the band takes it away again.
void CStockListTab::DrawTabPicture(CDC* dc, const CStockListTabItem* t, int id, COLORREF key)
{
    const CSize size = BitmapSizeOf(id);
    const CRect at = PictureRect(t, size.cx, size.cy);
    DrawKeyed(dc, id, at.left, at.top, key);
}

// Claims the erase without painting, because OnPaint covers the whole client area from memory; a
// separate erase would flicker.
BOOL CStockListTab::OnEraseBkgnd(CDC*) { return 1; }

void CStockListTab::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    // mem is declared after paint, so it is destroyed first, while the paint context it was built
    // on still exists.
    CMemDC mem(&paint, rc);
    mem.FillSolidRect(&rc, RGB(0, 0, 0));
    OnDraw(&mem);
}

void CStockListTab::OnDraw(CDC* dc)
{
    // Only look 0 is the plain one; any other value takes the skinned path.
    if (m_nLook == 0)
        OriginalDraw(dc);
    else
        BitmapDraw(dc);
}

// Works in a fixed order: outlines, then the flood fill they contain, then the names. Filling
// after the names would let their pixels disturb the fill. Tabs without m_pSizeWnd are skipped in
// every pass.
void CStockListTab::OriginalDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    CRect strip(client.left, client.bottom - 20, client.right, client.bottom);
    dc->FillSolidRect(&strip, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&m_penBorder);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    // Rectangle leaves out its bottom edge, so with a client 100 high the strip covers rows 80 to
    // 99, the frame rows 80 to 96, and three rows below stay black.
    dc->Rectangle(strip.left, strip.top, strip.right, client.bottom - 3);
    int last = -1;
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        CStockListTabItem* t = m_tabs[i];
        if (!t->m_pSizeWnd)
            continue;
        int l = t->m_nLeft, top = t->m_nTop, b = t->m_nBottom;
        bool selected = (int)i == m_nSelected;
        // Each tab draws the slant on its left, which it shares with the tab before it. The two
        // slants cross near (l + 3, top + 8), and the one in front is drawn whole while the other
        // stops at the crossing. With l = 50 and top = 80, a selected tab keeps its full slant
        // from (50, 80) and cuts its neighbour's at (53, 88); an unselected one does the reverse.
        if (last < 0) {
            dc->MoveTo(l, top);
            dc->LineTo(l + 6, b);
        } else if (selected) {
            dc->MoveTo(l, top);
            dc->LineTo(l + 6, b);
            dc->MoveTo(l, b);
            dc->LineTo(l + 3, top + 8);
        } else {
            dc->MoveTo(l + 3, top + 8);
            dc->LineTo(l + 6, b);
            dc->MoveTo(l, b);
            dc->LineTo(l + 6, top);
        }
        last = (int)i;
    }
    // The last drawn tab has no successor to draw its right slant, so it is closed here.
    if (last >= 0) {
        CStockListTabItem* t = m_tabs[(size_t)last];
        dc->MoveTo(t->m_nRight, t->m_nBottom);
        dc->LineTo(t->m_nRight + 6, t->m_nTop);
    }
    // The selected tab is filled once the outline to its right is drawn.
    if (m_nSelected >= 0 && m_nSelected < (int)m_tabs.size() && m_tabs[(size_t)m_nSelected]->m_pSizeWnd) {
        CStockListTabItem* t = m_tabs[(size_t)m_nSelected];
        CBrush fill(kSelectedFill);
        CBrush* prev = dc->SelectObject(&fill);
        // The fill starts just inside the top left corner and spreads until it meets exactly
        // RGB(128, 0, 0), so m_penBorder has to draw in that colour for the outline to hold it.
        dc->FloodFill(t->m_nLeft + 1, t->m_nTop + 1, RGB(128, 0, 0));
        // The brush must leave the context before fill is destroyed, since GDI does not delete an
        // object that is still selected.
        dc->SelectObject(prev);
    }
    dc->SelectObject(oldPen);
    if (oldBrush)
        dc->SelectObject(oldBrush);
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        CStockListTabItem* t = m_tabs[i];
        if (!t->m_pSizeWnd)
            continue;
        bool selected = (int)i == m_nSelected;
        // A text colour of -1 means the default: white when selected, light grey otherwise.
        COLORREF colour = t->m_crText == (DWORD)-1 ? (selected ? RGB(255, 255, 255) : RGB(225, 225, 225)) : t->m_crText;
        CRect text(t->m_nLeft + 6, t->m_nTop + (selected ? 0 : 1), t->m_nRight, t->m_nBottom + (selected ? 0 : 1));
        CFont* old = dc->SelectObject(selected ? &m_font2 : &m_font1);
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(selected ? kSelectedFill : RGB(0, 0, 0));
        dc->SetTextColor(colour);
        dc->DrawText(t->m_strName, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (t->m_pMenu || t->m_nMenuID) {
            // Finds the right end of the centred name: with text.left 56, width 60 and a name 30
            // wide, end is 56 + 45 = 101. The menu triangle then spans 109 to 115 and points up.
            int end = text.left + (text.Width() + dc->GetTextExtent(t->m_strName).cx) / 2;
            POINT tri[3] = {{end + 11, t->m_nBottom - 11}, {end + 8, t->m_nBottom - 5}, {end + 14, t->m_nBottom - 5}};
            CPen outline(PS_SOLID, 1, selected ? RGB(255, 255, 255) : RGB(225, 225, 225));
            CBrush body(colour);
            CPen* op = dc->SelectObject(&outline);
            CBrush* ob = dc->SelectObject(&body);
            dc->Polygon(tri, 3);
            dc->SelectObject(op);
            dc->SelectObject(ob);
        }
        dc->SelectObject(old);
    }
}

// Later layers cover earlier ones: normal pictures, then pressed or hot ones, then names and menu
// arrows, and last the background beside the tabs and the edge lines.
void CStockListTab::BitmapDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    for (auto* t : m_tabs)
        DrawKeyed(dc, t->m_nNormalID, t->m_nLeft, t->m_nTop, white);
    if (m_nMode != 1) {
        for (auto* t : m_tabs) {
            if (!t->m_nToggle)
                continue;
            // Runs during painting, just before m_nToggled is read, so an override can set the
            // state this paint shows. An override that invalidated the strip here would keep it
            // repainting.
            BtnStateCommand(t);
            if (t->m_nToggled)
                DrawTabPicture(dc, t, t->m_nPressedID, white);
        }
        if (m_nSelected >= 0 && m_nSelected < (int)m_tabs.size())
            DrawTabPicture(dc, m_tabs[(size_t)m_nSelected], m_tabs[(size_t)m_nSelected]->m_nPressedID, white);
    } else {
        for (auto* t : m_tabs) {
            if (t->m_nToggle)
                BtnStateCommand(t);
            // Tabs with a menu id never show a toggled picture here; of the others, toggling tabs
            // use the pressed picture and plain ones the hot picture.
            if (!t->m_nMenuID && t->m_nToggled)
                DrawTabPicture(dc, t, t->m_nToggle ? t->m_nPressedID : t->m_nHotID, white);
        }
        if (m_nHot >= 0 && m_nHot < (int)m_tabs.size())
            DrawTabPicture(dc, m_tabs[(size_t)m_nHot], m_tabs[(size_t)m_nHot]->m_nPressedID, white);
    }
    CFont* old = dc->SelectObject(&m_font1);
    dc->SetBkMode(TRANSPARENT);
    bool sideways = m_nSide == 1 || m_nSide == 2;
    for (auto* t : m_tabs) {
        CRect rc = t->GetRect();
        dc->SetTextColor(t->m_crText);
        dc->DrawText(t->m_strName, &rc,
                     sideways ? DT_CENTER | DT_VCENTER | DT_WORDBREAK : DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (t->m_pMenu || t->m_nMenuID) {
            // The offset must match the arrow's width: in mode 1 a tab ending at 100 gets its
            // arrow at 100 - 1 - 9 = 90.
            int w = m_nMode == 1 ? 9 : 5;
            DrawKeyed(dc, m_nMode == 1 ? 7054 : 7020, rc.right - 1 - w, rc.top + (rc.Height() - 9) / 2, black);
        }
    }
    dc->SelectObject(old);
    if (m_nBkBmpID > 0) {
        CBitmap bm;
        BITMAP info {};
        if (bm.LoadBitmap((UINT)m_nBkBmpID) && bm.GetBitmap(&info) && info.bmWidth > 2) {
            int x = client.left, end = client.right;
            // End-aligned tabs sit at the far end; the background stops short of them.
            for (auto* t : m_tabs) {
                // With a client 400 wide, two tabs of 60 and an end-aligned one starting at 340, x
                // becomes 120 and end 340. Column 0 of the bitmap goes to 120 and the rest is
                // stretched over the 219 pixels from 121.
                if (t->m_nEndAligned && m_nAlign == 2)
                    end = std::min<int>(end, t->m_nLeft);
                else
                    x += t->m_nNormalWidth;
            }
            CDC mem;
            mem.CreateCompatibleDC(dc);
            CBitmap* o = mem.SelectObject(&bm);
            dc->StretchBlt(x, client.top, 1, client.Height(), &mem, 0, 0, 1, info.bmHeight, SRCCOPY);
            // When the tabs leave no room the width is held at 0, as StretchBlt would mirror the
            // picture for a negative one.
            dc->StretchBlt(x + 1, client.top, std::max<int>(end - x - 1, 0), client.Height(), &mem, 1, 0,
                           info.bmWidth - 2, info.bmHeight, SRCCOPY);
            mem.SelectObject(o);
        }
    }
    CPen edge(PS_SOLID, 1, kEdge);
    CPen* op = dc->SelectObject(&edge);
    // Draws the left, top and right edges only; the bottom stays open.
    dc->MoveTo(client.left, client.bottom);
    dc->LineTo(client.left, client.top);
    dc->LineTo(client.right - 1, client.top);
    dc->LineTo(client.right - 1, client.bottom);
    dc->SelectObject(op);
}
