// The tab strip: adding tabs, selection, clicks, hot tracking, its messages and its two layouts.
#include "listora/StockListTab.h"

#include <algorithm>

#include "platform/Exceptions.h"

// Keeps a row or column of tabs, lays them out and switches between the page windows behind them.
// The Add family builds a tab item, and PlaceNewPage sizes its page, appends it and runs Layout,
// which stores a rectangle in the tabs for hit testing and repainting. A click runs from
// OnLButtonDown through HitTab to SetSelectedTab, which changes state, tells the listeners and
// notifies the pages. With m_nMode 1 the tabs act as buttons and no pages are switched.
// m_nSelected and m_nHot are indices into m_tabs, -1 for none, and must follow changes to it.
// Layout does nothing until the window exists.
BEGIN_MESSAGE_MAP(CStockListTab, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_TABRENAME, &CStockListTab::OnTabRename)
ON_MESSAGE(WM_TABSHOWHIDE, &CStockListTab::OnTabShowHide)
ON_MESSAGE(WM_TABSWAPWND, &CStockListTab::OnTabSwapWnd)
END_MESSAGE_MAP()

namespace {

// Loads the bitmap just long enough to read its size. A non-positive id or a failed load returns
// false and leaves w and h as they were.
bool BitmapSizeOf(int id, int& w, int& h)
{
    CBitmap bm;
    BITMAP info {};
    if (id <= 0 || !bm.LoadBitmap((UINT)id) || !bm.GetBitmap(&info))
        return false;
    w = info.bmWidth;
    h = info.bmHeight;
    return true;
}

} // namespace

CStockListTab::CStockListTab()
{
    m_penBorder.CreatePen(PS_SOLID, 1, RGB(128, 0, 0));
    m_font1.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"宋体");
    m_font2.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"宋体");
}

// The strip owns its tab items and the menus handed to them, so both must come from new; page
// windows are not deleted here. The window is destroyed first, while the tabs that its messages
// may use still exist.
CStockListTab::~CStockListTab()
{
    if (m_hWnd)
        DestroyWindow();
    for (auto* t : m_tabs) {
        delete t->m_pMenu;
        delete t;
    }
}

// ---- adding tabs ----

int CStockListTab::PlaceNewPage(CStockListTabItem* tab, CWnd* sizeSource)
{
    if (m_nMode != 1 && tab->m_pWnd && tab->m_pWnd->m_hWnd) {
        CRect rc;
        if (sizeSource == this)
            GetClientRectEx(&rc);
        else if (sizeSource)
            sizeSource->GetClientRect(&rc);
        tab->m_pWnd->MoveWindow(&rc);
        // The first page tab is shown at once and later ones start hidden. This test must run
        // before m_nSelected is set below, or the first page would be hidden as well.
        if (m_nSelected < 0 && !tab->m_nToggle) {
            tab->m_pWnd->ShowWindow(SW_SHOW);
            tab->m_pWnd->SetFocus();
        } else {
            tab->m_pWnd->ShowWindow(SW_HIDE);
        }
    }
    // Taken before push_back, so the size is the new tab's index: 0 in an empty strip.
    if (m_nMode != 1 && m_nSelected < 0 && !tab->m_nToggle)
        m_nSelected = (int)m_tabs.size();
    m_tabs.push_back(tab);
    Layout();
    Invalidate(TRUE);
    return (int)m_tabs.size() - 1;
}

// The size source is also stored in the tab, because OriginalSize measures the page by it and
// skips tabs that have none.
int CStockListTab::Add(LPCWSTR name, CWnd* window, CWnd* sizeSource, CMenu* menu, DWORD colour)
{
    auto* tab = new CStockListTabItem;
    tab->m_strName = name ? name : u"";
    tab->m_strCaption = tab->m_strName;
    tab->m_pWnd = window;
    tab->m_pSizeWnd = sizeSource;
    tab->m_pMenu = menu;
    tab->m_crText = colour;
    return PlaceNewPage(tab, sizeSource);
}

int CStockListTab::Add(LPCWSTR name, CWnd* window, CMenu* menu, DWORD colour)
{
    return Add(name, window, this, menu, colour);
}

// Returns null before anything is allocated when either picture cannot be loaded; the menu then
// still belongs to the caller. The picture sizes are kept in the tab, so BitmapSize can lay out
// without loading bitmaps.
CStockListTabItem* CStockListTab::MakeSkinned(LPCWSTR name, CWnd* window, CMenu* menu, DWORD colour, int toggle,
                                              int normalId, int pressedId, int appData)
{
    int nw = 0, nh = 0, pw = 0, ph = 0;
    if (!BitmapSizeOf(normalId, nw, nh) || !BitmapSizeOf(pressedId, pw, ph))
        return nullptr;
    auto* tab = new CStockListTabItem;
    tab->m_strName = name ? name : u"";
    tab->m_strCaption = tab->m_strName;
    tab->m_pWnd = window;
    tab->m_pMenu = menu;
    tab->m_crText = colour;
    tab->m_nToggle = toggle;
    tab->m_nNormalID = normalId;
    tab->m_nPressedID = pressedId;
    tab->m_nNormalWidth = nw;
    tab->m_nNormalHeight = nh;
    tab->m_nPressedWidth = pw;
    tab->m_nPressedHeight = ph;
    tab->m_nAppData = appData;
    return tab;
}

int CStockListTab::Add(LPCWSTR name, CWnd* window, CMenu* menu, DWORD colour, int toggle, int normalId, int pressedId,
                       int appData)
{
    CStockListTabItem* tab = MakeSkinned(name, window, menu, colour, toggle, normalId, pressedId, appData);
    if (!tab)
        return -1;
    return PlaceNewPage(tab, this);
}

// Builds a tab without adding it to the strip, so it belongs to the caller, who can pass it to
// WM_TABSWAPWND. Its page is sized but hidden, since the swap shows it only if it takes the
// selected place.
CStockListTabItem* CStockListTab::GetAddItem(LPCWSTR name, CWnd* window, CMenu* menu, DWORD colour, int toggle,
                                             int normalId, int pressedId, int appData)
{
    CStockListTabItem* tab = MakeSkinned(name, window, menu, colour, toggle, normalId, pressedId, appData);
    if (tab && window && window->m_hWnd) {
        CRect rc;
        GetClientRectEx(&rc);
        window->MoveWindow(&rc);
        window->ShowWindow(SW_HIDE);
    }
    return tab;
}

int CStockListTab::Add(LPCWSTR name, LPCWSTR caption, CWnd* window, CMenu* menu, DWORD colour, int toggle, int normalId,
                       int pressedId, int appData)
{
    int index = Add(name, window, menu, colour, toggle, normalId, pressedId, appData);
    if (index >= 0)
        m_tabs[(size_t)index]->m_strCaption = caption ? caption : m_tabs[(size_t)index]->m_strName.GetString();
    return index;
}

// The menu is given by resource id and loaded again for each click, so the tab holds no CMenu.
int CStockListTab::Add2(LPCWSTR name, LPCWSTR caption, CWnd* window, int menuId, DWORD colour, int toggle, int normalId,
                        int pressedId, int appData)
{
    int index = Add(name, caption, window, nullptr, colour, toggle, normalId, pressedId, appData);
    if (index >= 0)
        m_tabs[(size_t)index]->m_nMenuID = menuId;
    return index;
}

// Both Add2 forms take nine arguments and differ in the fourth and fifth: int then DWORD above,
// DWORD then int here. A call with two plain ints there is ambiguous, so the colour has to be
// passed as a DWORD.
int CStockListTab::Add2(LPCWSTR name, LPCWSTR caption, CWnd* window, DWORD colour, int toggle, int normalId,
                        int pressedId, int hotId, int appData)
{
    int index = Add(name, caption, window, nullptr, colour, toggle, normalId, pressedId, appData);
    if (index >= 0)
        m_tabs[(size_t)index]->m_nHotID = hotId;
    return index;
}

int CStockListTab::Add3(LPCWSTR name, LPCWSTR caption, CWnd* window, int menuId, DWORD colour, int endAligned,
                        int normalId, int pressedId, int appData)
{
    int index = Add2(name, caption, window, menuId, colour, 1, normalId, pressedId, appData);
    if (index >= 0) {
        m_tabs[(size_t)index]->m_nEndAligned = endAligned;
        // The tab was already placed as an ordinary one, so it is laid out again with its end
        // alignment.
        Layout();
    }
    return index;
}

// ---- other operations ----

void CStockListTab::SetStyle(int look, int alignment, int side, int mode)
{
    m_nLook = look;
    m_nAlign = alignment;
    m_nSide = side;
    m_nMode = mode;
    Layout();
}

CWnd* CStockListTab::GetSelelctedTabWnd() const
{
    if (m_nSelected < 0 || m_nSelected >= (int)m_tabs.size())
        return nullptr;
    return m_tabs[(size_t)m_nSelected]->m_pWnd;
}

CStockListTabItem* CStockListTab::GetItem(int index) const
{
    if (index < 0 || index >= (int)m_tabs.size())
        AfxThrowInvalidArgException();
    return m_tabs[(size_t)index];
}

BOOL CStockListTab::DelItem(int index)
{
    if (index < 0 || index >= (int)m_tabs.size())
        return FALSE;
    m_tabs.erase(m_tabs.begin() + index);
    // The selection must keep pointing at the same tab: with 3 selected, deleting 1 makes it 2.
    // Deleting the selected tab leaves none selected.
    if (m_nSelected == index)
        m_nSelected = -1;
    else if (m_nSelected > index)
        --m_nSelected;
    if (m_nHot >= (int)m_tabs.size())
        m_nHot = -1;
    Layout();
    Invalidate(TRUE);
    return TRUE;
}

// Asks the first listener, passing a null tab, and takes a nonzero answer as hidden. Listeners
// must therefore accept a null tab.
BOOL CStockListTab::IsHide()
{
    if (m_listeners.empty())
        AfxThrowInvalidArgException();
    return m_listeners[0](m_listenerWnds.empty() ? nullptr : m_listenerWnds[0], nullptr) != 0;
}

void CStockListTab::BtnStateCommand(CStockListTabItem*) {}

// The windows run parallel to the listeners by index; a listener without a matching window gets
// null.
void CStockListTab::TellListeners(CStockListTabItem* tab)
{
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i])
            m_listeners[i](i < m_listenerWnds.size() ? m_listenerWnds[i] : nullptr, tab);
}

// Accepts -1, so callers can pass the previous m_nHot without testing it.
void CStockListTab::InvalidateTab(int index, BOOL erase)
{
    if (index >= 0 && index < (int)m_tabs.size() && m_hWnd) {
        const CStockListTabItem* t = m_tabs[(size_t)index];
        CRect rc = t->GetRect();
        // The layout uses the normal picture's size, and a larger pressed picture reaches beyond
        // it. With normal 60 x 20 and pressed 64 x 22 on a top strip, the area grows by 4 to the
        // right and 2 upwards.
        if (m_nLook != 0)
            rc.UnionRect(&rc, PictureRect(t, t->m_nPressedWidth, t->m_nPressedHeight));
        InvalidateRect(&rc, erase);
    }
}

CRect CStockListTab::PictureRect(const CStockListTabItem* t, int width, int height) const
{
    // Tabs sit on the band's bottom on the top and bottom sides and against its right edge on the
    // left and right sides (BitmapSize).
    if (m_nSide == 1 || m_nSide == 2)
        return CRect(t->m_nRight - width, t->m_nTop, t->m_nRight, t->m_nTop + height);
    return CRect(t->m_nLeft, t->m_nBottom - height, t->m_nLeft + width, t->m_nBottom);
}

// Has three cases: in mode 1 the tab flips its state and the listeners are told whatever notify
// says; a toggle tab only flips its state; a page tab becomes the selected one. An index out of
// range is ignored.
void CStockListTab::SetSelectedTab(int index, bool notify)
{
    if (index < 0 || index >= (int)m_tabs.size())
        return;
    CStockListTabItem* tab = m_tabs[(size_t)index];
    if (m_nMode == 1) {
        tab->m_nToggled = !tab->m_nToggled;
        // The capture brings later moves outside the strip to OnMouseMove, which then clears the
        // hot tab and releases it.
        SetCapture();
        int old = m_nHot;
        m_nHot = index;
        InvalidateTab(old, TRUE);
        InvalidateTab(index, TRUE);
        TellListeners(tab);
    } else if (tab->m_nToggle) {
        tab->m_nToggled = !tab->m_nToggled;
    } else {
        if (m_nSelected != index) {
            // The old page is looked up through m_nSelected, so it has to be hidden before the
            // index changes.
            if (CWnd* old = GetSelelctedTabWnd(); old && old->m_hWnd)
                old->ShowWindow(SW_HIDE);
            m_nSelected = index;
            if (tab->m_pWnd && tab->m_pWnd->m_hWnd) {
                tab->m_pWnd->ShowWindow(SW_SHOW);
                tab->m_pWnd->SetFocus();
            }
        }
        // Sent even when the tab was already selected. Choosing tab 2 of four sends the pages 0,
        // 0, 1, 0 in tab order, after the listeners have run.
        if (notify) {
            TellListeners(tab);
            for (size_t i = 0; i < m_tabs.size(); ++i)
                if (CWnd* w = m_tabs[i]->m_pWnd; w && w->m_hWnd)
                    w->SendMessage(WM_TABACTIVATE, (int)i == index ? 1 : 0, 0);
        }
    }
    if (m_hWnd) {
        CRect band;
        GetTabAreaRect(&band);
        InvalidateRect(&band, FALSE);
    }
}

// ---- geometry ----

void CStockListTab::GetTabAreaRect(RECT* rc) const
{
    GetClientRect(rc);
    if (m_nLook == 0) {
        // The max keeps the band inside a window less than 20 pixels high.
        rc->top = std::max<int>(rc->top, rc->bottom - 20);
        return;
    }
    switch (m_nSide) {
    case 1: rc->right = rc->left + m_nThickness; break;
    case 2: rc->left = rc->right - m_nThickness; break;
    case 3: rc->top = rc->bottom - m_nThickness; break;
    default: rc->bottom = rc->top + m_nThickness; break;
    }
}

// The counterpart of GetTabAreaRect: together they split the client area, so a change to one needs
// the same change in the other. With side 3, thickness 24 and height 300, the page gets 0 to 276
// and the band 276 to 300.
void CStockListTab::GetClientRectEx(RECT* rc) const
{
    GetClientRect(rc);
    if (m_nLook == 0) {
        rc->bottom = std::max<int>(rc->top, rc->bottom - 20);
        return;
    }
    switch (m_nSide) {
    case 1: rc->left += m_nThickness; break;
    case 2: rc->right -= m_nThickness; break;
    case 3: rc->bottom -= m_nThickness; break;
    default: rc->top += m_nThickness; break;
    }
}

BOOL CStockListTab::GetItemRect(int index, RECT* rc) const
{
    if (index < 0 || index >= (int)m_tabs.size())
        return FALSE;
    *rc = m_tabs[(size_t)index]->GetRect();
    return TRUE;
}

void CStockListTab::Layout()
{
    if (!m_hWnd)
        return;
    if (m_nLook == 0)
        OriginalSize();
    else
        BitmapSize();
}

void CStockListTab::OriginalSize()
{
    CRect client;
    GetClientRect(&client);
    int x = 0;
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        CStockListTabItem* t = m_tabs[i];
        if (!t->m_pSizeWnd)
            continue;
        // Six pixels per byte of the name in the ANSI code page: a Chinese character counts twice.
        int units = 0;
        for (int c = 0; c < t->m_strName.GetLength(); ++c)
            units += t->m_strName.GetString()[c] > 0x7F ? 2 : 1;
        // A name of two Chinese characters and one Latin letter is 5 units: 12 + 30 = 42 pixels,
        // or 54 with a menu.
        int w = 12 + 6 * units + ((t->m_pMenu || t->m_nMenuID) ? 12 : 0);
        t->m_nLeft = x;
        t->m_nRight = x + w;
        t->m_nTop = client.bottom - 20;
        t->m_nBottom = client.bottom - 3;
        x += w;
        if (m_nMode != 1 && t->m_pWnd && t->m_pWnd->m_hWnd) {
            CRect rc;
            if (t->m_pSizeWnd == this)
                GetClientRect(&rc);
            else
                t->m_pSizeWnd->GetClientRect(&rc);
            // The bottom 20 pixels stay free for the strip, whichever window gives the size.
            rc.bottom -= 20;
            t->m_pWnd->MoveWindow(&rc);
            t->m_pWnd->ShowWindow((int)i == m_nSelected ? SW_SHOW : SW_HIDE);
        }
    }
}

void CStockListTab::BitmapSize()
{
    bool sideways = m_nSide == 1 || m_nSide == 2;
    // The thickness is settled before the band is read, because GetTabAreaRect uses it. Pressed
    // pictures count too, so that they fit in the band.
    for (auto* t : m_tabs)
        m_nThickness = std::max(m_nThickness, sideways ? std::max(t->m_nNormalWidth, t->m_nPressedWidth)
                                                       : std::max(t->m_nNormalHeight, t->m_nPressedHeight));
    CRect band;
    GetTabAreaRect(&band);
    if (sideways) {
        int y = band.top;
        for (auto* t : m_tabs) {
            int w = std::min(t->m_nNormalWidth, band.Width());
            int h = t->m_nNormalHeight;
            t->m_nRight = band.right;
            t->m_nLeft = band.right - w;
            if (t->m_nEndAligned) {
                t->m_nBottom = band.bottom;
                t->m_nTop = band.bottom - h;
            } else {
                t->m_nTop = y;
                t->m_nBottom = y + h;
                y += h;
            }
        }
    } else {
        int total = 0;
        for (auto* t : m_tabs)
            total += t->m_nNormalWidth;
        // Alignment 1 is right, 0 centred, anything else left. Tabs of 60 and 80 in a band of 300
        // start at 160, 80 or 0.
        int x = m_nAlign == 1 ? band.Width() - total : m_nAlign == 0 ? (band.Width() - total) / 2 : 0;
        int endX = band.right - 2;
        for (auto* t : m_tabs) {
            int h = std::min(t->m_nNormalHeight, band.Height());
            t->m_nBottom = band.bottom;
            t->m_nTop = band.bottom - h;
            // End-aligned tabs are placed from the right edge inwards, so the first in the list is
            // the outermost. With band.right at 300, a 60-wide tab takes 238 to 298 and the next
            // ends at 238.
            if (m_nAlign == 2 && t->m_nEndAligned) {
                t->m_nRight = endX;
                t->m_nLeft = endX - t->m_nNormalWidth;
                endX = t->m_nLeft;
            } else {
                t->m_nLeft = band.left + x;
                t->m_nRight = t->m_nLeft + t->m_nNormalWidth;
                x += t->m_nNormalWidth;
            }
        }
    }
    if (m_nMode != 1) {
        CRect rc;
        GetClientRectEx(&rc);
        for (size_t i = 0; i < m_tabs.size(); ++i) {
            CWnd* w = m_tabs[i]->m_pWnd;
            // Pages share one rectangle and only the selected one is shown; windows of toggle tabs
            // are left alone.
            if (w && w->m_hWnd && !m_tabs[i]->m_nToggle) {
                w->MoveWindow(&rc);
                w->ShowWindow((int)i == m_nSelected ? SW_SHOW : SW_HIDE);
            }
        }
    }
}

void CStockListTab::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Layout();
    // The strip's edge, its background and end-aligned tabs follow the width: drawn again whole,
    // not only where it grew.
    Invalidate(FALSE);
}

// PtInRect leaves out the right and bottom edges, so a point on the border of two adjoining tabs
// belongs to the second.
int CStockListTab::HitTab(CPoint pt) const
{
    for (size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i]->GetRect().PtInRect(pt))
            return (int)i;
    return -1;
}

// ---- input ----

void CStockListTab::DropMenu(int index, HMENU menu)
{
    CStockListTabItem* t = m_tabs[(size_t)index];
    // TrackPopupMenu needs a popup, while a menu loaded from a resource is a menu bar, so its
    // first submenu is used.
    HMENU popup = GetSubMenu(menu, 0);
    if (!popup)
        return;
    CPoint at(m_nMode == 1 ? t->m_nLeft : t->m_nRight, t->m_nBottom);
    ClientToScreen(&at);
    // The menu's commands go to the tab's page, or to the main window when the tab has none.
    CWnd* owner = t->m_pWnd && t->m_pWnd->m_hWnd ? t->m_pWnd : AfxGetMainWnd();
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner ? owner->m_hWnd : m_hWnd, nullptr);
}

void CStockListTab::OnLButtonDown(UINT flags, CPoint pt)
{
    CWnd::OnLButtonDown(flags, pt);
    int index = HitTab(pt);
    if (index < 0) {
        if (m_nMode == 1) {
            int old = m_nHot;
            m_nHot = -1;
            InvalidateTab(old, TRUE);
            if (GetCapture() == this)
                ReleaseCapture();
        }
        return;
    }
    CStockListTabItem* t = m_tabs[(size_t)index];
    if (t->m_pMenu && t->m_pMenu->m_hMenu) {
        SetSelectedTab(index, true);
        DropMenu(index, t->m_pMenu->m_hMenu);
        InvalidateTab(index, FALSE);
    } else if (t->m_nMenuID >= 2) {
        SetSelectedTab(index, true);
        // A local object is enough, because TrackPopupMenu returns only after the menu has closed.
        CMenu menu;
        if (menu.LoadMenu((UINT)t->m_nMenuID))
            DropMenu(index, menu.m_hMenu);
        InvalidateTab(index, FALSE);
    } else {
        SetSelectedTab(index, true);
        InvalidateTab(index, TRUE);
    }
}

void CStockListTab::OnMouseMove(UINT flags, CPoint pt)
{
    if (m_nMode == 1) {
        int index = HitTab(pt);
        if (index >= 0 && !m_tabs[(size_t)index]->m_nToggle) {
            if (index != m_nHot) {
                int old = m_nHot;
                m_nHot = index;
                InvalidateTab(old, TRUE);
                InvalidateTab(index, TRUE);
            }
            // Without the capture no move would arrive once the pointer left the strip, and the
            // tab would stay hot.
            if (GetCapture() != this)
                SetCapture();
        } else {
            if (GetCapture() == this)
                ReleaseCapture();
            if (m_nHot >= 0) {
                int old = m_nHot;
                m_nHot = -1;
                InvalidateTab(old, TRUE);
            }
        }
    }
    // Tested after the hot tracking, so the move that releases the capture is already forwarded to
    // the parent.
    if (GetCapture() != this) {
        if (CWnd* parent = GetParent()) {
            CPoint p = pt;
            MapWindowPoints(parent, &p, 1);
            parent->PostMessage(WM_MOUSEMOVE, flags, MAKELPARAM(p.x, p.y));
        }
    }
    CWnd::OnMouseMove(flags, pt);
}

BOOL CStockListTab::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_MOUSELEAVE && !m_tabs.empty()) {
        CStockListTabItem* last = m_tabs.back();
        if (last->m_nToggle && last->m_strName.IsEmpty()) {
            m_bHover[0] = m_bHover[1] = m_bHover[2] = false;
            // Repaints the last 16 pixels of the tab; the max keeps the area inside a tab narrower
            // than that.
            CRect rc(std::max(last->m_nRight - 16, last->m_nLeft), last->m_nTop, last->m_nRight, last->m_nBottom);
            InvalidateRect(&rc, TRUE);
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

// ---- messages ----

LRESULT CStockListTab::OnTabRename(WPARAM wParam, LPARAM lParam)
{
    // A negative lParam means the selected tab.
    int index = (int)lParam < 0 ? m_nSelected : (int)lParam;
    if (index < 0 || index >= (int)m_tabs.size())
        return -1;
    auto* text = reinterpret_cast<LPCWSTR>(wParam);
    // A null or empty text keeps the old name, and the message still returns 0.
    if (text && *text)
        m_tabs[(size_t)index]->m_strName = text;
    // Only this layout takes its widths from the name; picture tabs keep their size.
    if (m_nLook == 0)
        OriginalSize();
    Invalidate(TRUE);
    return 0;
}

LRESULT CStockListTab::OnTabShowHide(WPARAM, LPARAM)
{
    TellListeners(m_tabs.empty() ? nullptr : m_tabs.back());
    return 0;
}

// Puts another tab in the place at lParam and returns the old one, which then belongs to the
// sender, while the strip will delete the new one. A null tab or a bad index returns 0 and the new
// tab stays with the sender. m_nSelected needs no change, because the place is the same.
LRESULT CStockListTab::OnTabSwapWnd(WPARAM wParam, LPARAM lParam)
{
    auto* fresh = reinterpret_cast<CStockListTabItem*>(wParam);
    int index = (int)lParam;
    if (!fresh || index < 0 || index >= (int)m_tabs.size())
        return 0;
    CStockListTabItem* old = m_tabs[(size_t)index];
    if (index == m_nSelected) {
        if (old->m_pWnd && old->m_pWnd->m_hWnd)
            old->m_pWnd->ShowWindow(SW_HIDE);
        if (fresh->m_pWnd && fresh->m_pWnd->m_hWnd) {
            fresh->m_pWnd->ShowWindow(SW_SHOW);
            fresh->m_pWnd->SetFocus();
            fresh->m_pWnd->SendMessage(WM_TABACTIVATE, 1, 0);
        }
        if (old->m_pWnd && old->m_pWnd->m_hWnd)
            old->m_pWnd->SendMessage(WM_TABACTIVATE, 0, 0);
    }
    // The old rectangle is copied because OriginalSize sets none for a tab without a size window.
    fresh->m_nLeft = old->m_nLeft;
    fresh->m_nTop = old->m_nTop;
    fresh->m_nRight = old->m_nRight;
    fresh->m_nBottom = old->m_nBottom;
    m_tabs[(size_t)index] = fresh;
    Layout();
    Invalidate(TRUE);
    return (LRESULT)old;
}
