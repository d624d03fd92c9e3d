// The menu bar: a menu shown as a row of buttons whose popups drop down below them, and, in
// maximise mode, the minimise, restore and close buttons of a window at its right end.
#include <algorithm>

#include "platform/KitBars.h"
#include "platform/Log.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/kit/KitInternal.h"

namespace {

constexpr int kTextPad = 14; // around a button's text
constexpr int kSysWidth = 16;
constexpr int kSysHeight = 14;
constexpr int kSysGap = 2;
// Also fixes the bar's thickness, which is this plus 4.
constexpr int kRowHeight = 20;

CString MenuText(HMENU menu, int position)
{
    CString text;
    // The first call, without a buffer, only returns the length; the second needs one more
    // character for the terminator. An item without text, or a bad position, gives an empty
    // string.
    int n = ::GetMenuStringW(menu, UINT(position), nullptr, 0, MF_BYPOSITION);
    if (n > 0) {
        std::u16string buffer(size_t(n) + 1, u'\0');
        ::GetMenuStringW(menu, UINT(position), buffer.data(), n + 1, MF_BYPOSITION);
        text = buffer.c_str();
    }
    return text;
}

void DrawGlyph(CDC* dc, UINT cmd, const CRect& r, COLORREF color)
{
    // The glyph keeps 3 pixels clear on each side: a 16 by 14 button leaves 10 by 8 for drawing.
    // Commands not listed draw nothing.
    int l = r.left + 3, t = r.top + 3, w = r.Width() - 6, h = r.Height() - 6;
    switch (cmd) {
    case SC_MINIMIZE: dc->FillSolidRect(l + 1, t + h - 2, w - 2, 2, color); break;
    case SC_MAXIMIZE:
        dc->Draw3dRect(l, t, w, h, color, color);
        dc->FillSolidRect(l, t + 1, w, 1, color);
        break;
    case SC_RESTORE:
        dc->Draw3dRect(l + 3, t, w - 3, h - 3, color, color);
        dc->FillSolidRect(l + 3, t + 1, w - 3, 1, color);
        // The front window is filled after the back one is drawn, to cover the part of the outline
        // behind it. In a 10 by 8 area both are 7 by 5, offset by 3 pixels each way.
        dc->FillSolidRect(l, t + 3, w - 3, h - 3, RGB(255, 255, 255));
        dc->Draw3dRect(l, t + 3, w - 3, h - 3, color, color);
        dc->FillSolidRect(l, t + 4, w - 3, 1, color);
        break;
    case SC_CLOSE: {
        HPEN pen = ::CreatePen(PS_SOLID, 1, color);
        HGDIOBJ old = ::SelectObject(dc->m_hDC, pen);
        for (int k = 0; k < 2; ++k) {
            ::MoveToEx(dc->m_hDC, l + 1 + k, t, nullptr);
            ::LineTo(dc->m_hDC, l + w - 1 + k, t + h);
            ::MoveToEx(dc->m_hDC, l + w - 2 + k, t, nullptr);
            ::LineTo(dc->m_hDC, l + k, t + h);
        }
        ::SelectObject(dc->m_hDC, old);
        ::DeleteObject(pen);
        break;
    }
    default: break;
    }
}

} // namespace

IMPLEMENT_DYNAMIC(CBCGPMenuBar, CBCGPToolBar)

BEGIN_MESSAGE_MAP(CBCGPMenuBar, CBCGPToolBar)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
END_MESSAGE_MAP()

CBCGPMenuBar::CBCGPMenuBar() { m_sizeButton = CSize(0, kRowHeight); }

CBCGPMenuBar::~CBCGPMenuBar()
{
    // The bar owns this copy of the menu, and destroying it destroys its submenus too.
    if (m_hDefaultMenu)
        ::DestroyMenu(m_hDefaultMenu);
}

BOOL CBCGPMenuBar::Create(CWnd* parent, DWORD style, UINT id)
{
    if (!CBCGPToolBar::Create(parent, style, id))
        return FALSE;
    // Without a default menu at the site, the bar stays empty until CreateFromMenu is called.
    if (CBarDockSite* site = GetDockSite(); site && site->GetDefaultMenu())
        CreateFromMenu(site->GetDefaultMenu(), TRUE);
    return TRUE;
}

void CBCGPMenuBar::CreateFromMenu(HMENU menu, BOOL, BOOL)
{
    if (!::IsMenu(menu)) {
        QvLog("menu bar: no menu to show");
        return;
    }
    // Copied before the old copy is destroyed, so the bar's own default menu may be passed in as
    // well. From here on the caller's menu is not needed, and the caller keeps it.
    HMENU copy = qv::kit::DuplicateMenu(menu, false);
    if (m_hDefaultMenu)
        ::DestroyMenu(m_hDefaultMenu);
    m_hDefaultMenu = copy;
    RemoveAllButtons();
    int count = ::GetMenuItemCount(copy);
    for (int i = 0; i < count; ++i) {
        // A popup's state carries its item count in the high byte, which may look like a
        // separator's flag.
        UINT state = ::GetMenuState(copy, UINT(i), MF_BYPOSITION);
        // The flag alone would mislead: a popup with 8 items has 8 in the high byte, 0x0800, which
        // equals MF_SEPARATOR. Hence the check for a submenu first.
        if (!::GetSubMenu(copy, i) && (state & MF_SEPARATOR))
            continue;
        CString text = MenuText(copy, i);
        // The popup handle belongs to the copy, so it lasts as long as m_hDefaultMenu does.
        if (HMENU sub = ::GetSubMenu(copy, i)) {
            CBCGPToolbarMenuButton button(UINT(-1), sub, -1, text);
            button.m_bImage = FALSE;
            InsertButton(button);
        } else {
            // A plain item keeps its command id and acts like a text button on a toolbar.
            CBCGPToolbarButton button(::GetMenuItemID(copy, i), -1, text);
            button.m_bText = TRUE;
            button.m_bImage = FALSE;
            InsertButton(button);
        }
    }
    AdjustLayout();
}

// Builds a new menu from the buttons as they are now, not from the stored copy, so added or
// removed buttons count. The result is not kept here; the caller has to destroy it.
HMENU CBCGPMenuBar::GetMenu() const
{
    HMENU menu = ::CreateMenu();
    for (int i = 0; i < GetCount(); ++i) {
        CBCGPToolbarButton* b = GetButton(i);
        if (b->IsSeparator())
            continue;
        auto* mb = dynamic_cast<CBCGPToolbarMenuButton*>(b);
        if (mb && mb->GetPopupMenu())
            ::AppendMenuW(menu, MF_POPUP, UINT_PTR(mb->CreateMenu()), b->m_strText);
        else
            ::AppendMenuW(menu, MF_STRING, b->m_nID, b->m_strText);
    }
    return menu;
}

void CBCGPMenuBar::SetMaximizeMode(BOOL max, CWnd* wnd, BOOL redraw)
{
    // Asking for the mode without a live window object turns it off.
    m_bMaximizeMode = max && wnd && wnd->GetSafeHwnd();
    m_hMaxWnd = m_bMaximizeMode ? wnd->GetSafeHwnd() : 0;
    m_sysButtons.clear();
    // The pressed index refers to the list just cleared, so it must not survive.
    m_sysPressed = -1;
    if (m_bMaximizeMode) {
        // The window's style bits decide which buttons appear, pushed in order from left to right.
        // The rectangles stay empty until RecalcButtonRects fills them.
        DWORD style = ::GetWindowLongW(m_hMaxWnd, GWL_STYLE);
        if (style & WS_MINIMIZEBOX)
            m_sysButtons.push_back({SC_MINIMIZE, CRect()});
        if (style & WS_MAXIMIZEBOX)
            m_sysButtons.push_back({::IsZoomed(m_hMaxWnd) ? UINT(SC_RESTORE) : UINT(SC_MAXIMIZE), CRect()});
        if (style & WS_SYSMENU)
            m_sysButtons.push_back({SC_CLOSE, CRect()});
    }
    RecalcButtonRects();
    if (redraw && m_hWnd)
        Invalidate(FALSE);
}

CRect CBCGPMenuBar::GetSysButtonRect(UINT sysCommand) const
{
    // The result is in screen coordinates; a command without a button gives an empty rectangle.
    for (const SysButton& b : m_sysButtons)
        if (b.cmd == sysCommand) {
            CRect r = b.rect;
            ClientToScreen(&r);
            return r;
        }
    return CRect();
}

void CBCGPMenuBar::RecalcButtonRects()
{
    if (!m_hWnd)
        return;
    CRect area = ButtonArea();
    int right = area.right;
    int top = area.top + (area.Height() - kSysHeight) / 2;
    // Placed from the right end, hence the reverse order. With the area ending at 400, close takes
    // 384 to 400, restore 366 to 382 and minimise 348 to 364.
    for (auto it = m_sysButtons.rbegin(); it != m_sysButtons.rend(); ++it) {
        it->rect = CRect(right - kSysWidth, top, right, top + kSysHeight);
        right -= kSysWidth + kSysGap;
    }
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    int x = area.left;
    for (auto& b : m_buttons) {
        int width = 8;
        if (!b->IsSeparator()) {
            CString text = b->m_strText;
            // The ampersand marks the access key and is not part of the visible width. A text 22
            // pixels wide gives a button of 36.
            text.Remove(u'&');
            SIZE size {0, 0};
            ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
            width = int(size.cx) + kTextPad;
            // Room for an image is added only if its index exists in the image list.
            if (b->m_bImage && b->GetImage() >= 0 && b->GetImage() < GetImagesCount())
                width += int(GetImageSize().cx) + 3;
        }
        b->m_rect = CRect(x, area.top, x + width, area.top + std::min<int>(area.Height(), kRowHeight));
        x += width;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
}

CSize CBCGPMenuBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    // The short side is 24 whichever way the bar lies. The long side is not measured from the
    // buttons: it is 400, or 32767 when stretched.
    int thickness = kRowHeight + 4;
    if (horz)
        return CSize(stretch ? 32767 : 400, thickness);
    return CSize(thickness, stretch ? 32767 : 400);
}

void CBCGPMenuBar::DrawButton(CDC* dc, CBCGPToolbarButton* button, int index)
{
    if (index == m_dropped) {
        // The open menu's button looks pressed while its popup is shown.
        int pressed = m_pressed, hot = m_hot;
        // The base class draws from these two members, so they are lent to it for one call and
        // then put back, leaving the real mouse state as it was.
        m_pressed = m_hot = index;
        CBCGPToolBar::DrawButton(dc, button, index);
        m_pressed = pressed;
        m_hot = hot;
    } else {
        CBCGPToolBar::DrawButton(dc, button, index);
    }
}

void CBCGPMenuBar::DrawBar(CDC* dc)
{
    // The window buttons come last, so they lie over whatever the toolbar has drawn at the right
    // end.
    CBCGPToolBar::DrawBar(dc);
    DrawSysButtons(dc);
}

void CBCGPMenuBar::DrawSysButtons(CDC* dc)
{
    CBCGPVisualManager* vm = CBCGPVisualManager::GetInstance();
    for (size_t i = 0; i < m_sysButtons.size(); ++i) {
        const SysButton& b = m_sysButtons[i];
        vm->OnFillButtonInterior(dc, b.rect, int(i) == m_sysPressed ? 2 : 0, FALSE);
        DrawGlyph(dc, b.cmd, b.rect, RGB(0, 0, 0));
    }
}

// Takes client coordinates and returns an index into m_sysButtons, or -1. Buttons not yet placed
// have empty rectangles and cannot be hit.
int CBCGPMenuBar::SysButtonAt(CPoint pt) const
{
    for (size_t i = 0; i < m_sysButtons.size(); ++i)
        if (m_sysButtons[i].rect.PtInRect(pt))
            return int(i);
    return -1;
}

namespace {

// While a popup of the bar is open: the pointer on another menu button, or Left and Right at the
// popup's edge, switch to that button's popup, as on the system's menu bar.
struct DropState
{
    CBCGPMenuBar* bar;
    int current;
    // Stays -1 if the popup closes without a switch, which ends the loop in DropDown.
    int next = -1;
};

bool HasPopup(CBCGPToolbarButton* b)
{
    // A null button is fine: the cast gives null and the answer is false.
    auto* mb = dynamic_cast<CBCGPToolbarMenuButton*>(b);
    return mb && mb->GetPopupMenu();
}

// Returns true just when it has put another button in next; DropDown reads that once the open
// popup has returned.
bool SwitchHook(void* context, const MSG& msg, bool edge)
{
    auto* s = static_cast<DropState*>(context);
    int count = s->bar->GetCount();
    if (edge) {
        int step = msg.wParam == VK_RIGHT ? 1 : -1;
        for (int k = 1; k < count; ++k) {
            // Wraps round at both ends: with 5 buttons, Left from 0 gives ((0 - 1) % 5 + 5) % 5 =
            // 4. The loop stops short of the current button, so a lone popup has nothing to switch
            // to.
            int i = ((s->current + step * k) % count + count) % count;
            if (HasPopup(s->bar->GetButton(i))) {
                s->next = i;
                return true;
            }
        }
        return false;
    }
    // The position in lParam is relative to the message's window, so it can be hit-tested only if
    // that window is the bar.
    if (msg.hwnd != s->bar->GetSafeHwnd())
        return false;
    int i = s->bar->HitTest(CPoint(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)));
    if (i < 0 || i == s->current || !HasPopup(s->bar->GetButton(i)))
        return false;
    s->next = i;
    return true;
}

} // namespace

// Opens the button's popup and goes on to others for as long as SwitchHook picks one. Returns
// FALSE only if the button has no popup; closing it without a choice still gives TRUE.
BOOL CBCGPMenuBar::DropDown(int index)
{
    if (!HasPopup(GetButton(index)))
        return FALSE;
    CWnd* frame = GetParentFrameWnd();
    HWND owner = frame ? frame->GetSafeHwnd() : m_hWnd;
    // Kept in a local because the bar may be destroyed while a popup is open; members may be read
    // afterwards only if this window still exists.
    HWND self = m_hWnd;
    while (index >= 0 && ::IsWindow(self)) {
        // A static cast is enough, since HasPopup has passed this index either on entry or at the
        // end of the previous round.
        auto* b = static_cast<CBCGPToolbarMenuButton*>(GetButton(index));
        CPoint pt(b->m_rect.left, b->m_rect.bottom);
        ClientToScreen(&pt);
        m_dropped = index;
        Invalidate(FALSE);
        // Painted at once, so the button looks pressed before TrackPopupMenu blocks.
        UpdateWindow();
        DropState state {this, index};
        qv::ui::SetMenuBarHook(&SwitchHook, &state);
        // The frame gets the popup's notifications and its command, as from its own menu.
        ::TrackPopupMenu(b->GetPopupMenu(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, pt.x, pt.y, 0, owner,
                         nullptr);
        // The hook points at state, which lives only for this round, so it has to be removed
        // before the round ends.
        qv::ui::SetMenuBarHook(nullptr, nullptr);
        index = ::IsWindow(self) && HasPopup(GetButton(state.next)) ? state.next : -1;
    }
    if (::IsWindow(self)) {
        m_dropped = -1;
        // The pointer may have gone elsewhere while the menu was open, so the old highlight is
        // dropped.
        m_hot = -1;
        Invalidate(FALSE);
    }
    return TRUE;
}

void CBCGPMenuBar::OnClickButton(int index)
{
    // Only buttons without a popup reach the toolbar's own click handling.
    if (!DropDown(index))
        CBCGPToolBar::OnClickButton(index);
}

void CBCGPMenuBar::OnLButtonDown(UINT flags, CPoint pt)
{
    // The window buttons are tested before the menu buttons. The press only marks one; its command
    // waits for the release, and the capture brings that release here even from outside the bar.
    int sys = SysButtonAt(pt);
    if (sys >= 0) {
        m_sysPressed = sys;
        SetCapture();
        Invalidate(FALSE);
        return;
    }
    int index = HitTest(pt);
    auto* b = dynamic_cast<CBCGPToolbarMenuButton*>(GetButton(index));
    if (b && b->GetPopupMenu()) {
        // Menus open on the press, as the system's menu bar does.
        DropDown(index);
        return;
    }
    CBCGPToolBar::OnLButtonDown(flags, pt);
}

void CBCGPMenuBar::OnLButtonUp(UINT flags, CPoint pt)
{
    if (m_sysPressed >= 0) {
        int pressed = m_sysPressed;
        m_sysPressed = -1;
        if (GetCapture() == this)
            ::ReleaseCapture();
        Invalidate(FALSE);
        // Releasing elsewhere cancels. A match also proves that the index is still within the
        // list. The command is posted, so this handler finishes before the window acts on it.
        if (SysButtonAt(pt) == pressed && ::IsWindow(m_hMaxWnd))
            ::PostMessageW(m_hMaxWnd, WM_SYSCOMMAND, m_sysButtons[size_t(pressed)].cmd, 0);
        return;
    }
    CBCGPToolBar::OnLButtonUp(flags, pt);
}

void CBCGPMenuBar::OnTimer(UINT_PTR id)
{
    CBCGPToolBar::OnTimer(id);
    if (id != kUpdateTimer || !m_bMaximizeMode)
        return;
    // The window may have been maximised or restored meanwhile: restore or maximise follows it.
    if (!::IsWindow(m_hMaxWnd)) {
        // The window is gone, so its buttons go too.
        SetMaximizeMode(FALSE, nullptr, TRUE);
        return;
    }
    UINT want = ::IsZoomed(m_hMaxWnd) ? UINT(SC_RESTORE) : UINT(SC_MAXIMIZE);
    for (SysButton& b : m_sysButtons)
        if ((b.cmd == SC_RESTORE || b.cmd == SC_MAXIMIZE) && b.cmd != want) {
            // Only the command and glyph change; all buttons have the same size, so the rectangles
            // stay valid.
            b.cmd = want;
            Invalidate(FALSE);
        }
}
