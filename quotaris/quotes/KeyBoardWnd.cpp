/*
 * Runs the keyboard wizard's popup: an input line that edits a short code, a result list and a
 * close box. CInputEdit::OnKeyDown is the hub: it changes m_strText and m_nCaret, shows the popup
 * and passes the text to the list's Search, while navigation keys go on to the list as WM_KEYDOWN.
 * The popup is hidden rather than destroyed, so its children and their state last from one show to
 * the next. The caret's timer runs only while the line is visible and is started again by
 * ShowPopup.
 */
#include "quotaris/quotes/KeyBoardWnd.h"

#include <algorithm>

#include "platform/Frame.h"
#include "platform/Input.h"
#include "platform/Resources.h"
#include "platform/DocView.h"

BEGIN_MESSAGE_MAP(CInputEdit, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_KILLFOCUS()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CKeyBoardWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {

const int kMaxText = 6;
const COLORREF kPopupColour = RGB(0x80, 0x80, 0xC0);

// Virtual key codes of digits and letters equal their character codes, so OnKeyDown can insert the
// key itself; letters therefore come out in upper case.
bool IsTypedKey(UINT key) { return (key >= u'0' && key <= u'9') || (key >= u'A' && key <= u'Z'); }

} // namespace

// ---------------------------------------------------------------------------------------------
// The popup

BOOL CKeyBoardWnd::Create(CWnd* owner)
{
    LPCWSTR cls = AfxRegisterWndClass(0x2B, ::LoadCursorW(0, IDC_ARROW), 0, 0);
    CRect client;
    owner->GetClientRect(&client);
    owner->ClientToScreen(&client);
    // A popup is placed in screen coordinates, hence the conversion above. For a client area of
    // 1000 by 800, w is 300 and h is 280, and the window is 295 wide because 5 pixels stay free on
    // the right. An empty client area still gives a size of 1 by 1.
    const int w = client.Width() * 300 / 1000, h = client.Height() * 350 / 1000;
    const CRect place(client.right - w, client.bottom - h, client.right - 5, client.bottom);
    return CreateEx(0, cls, u"键盘精灵", WS_POPUP, place.left, place.top, std::max(1, place.Width()),
                    std::max(1, place.Height()), owner->GetSafeHwnd(), 0);
}

int CKeyBoardWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // The sizes given to the children are only starting values; OnSize lays them out.
    if (!m_wndSmart.Create(this, CRect(0, 0, 10, 10), 2))
        return -1;
    if (!m_wndInput.Create(this, CRect(0, 0, 96, 18), 1))
        return -1;
    // Registered once both children exist, so a creation that fails above never registers the
    // list.
    CSmartKeyboardWnd::SetProgramWizard(&m_wndSmart);
    return 0;
}

void CKeyBoardWnd::Reposition()
{
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr || m_hWnd == 0)
        return;
    CRect frame;
    main->GetWindowRect(&frame);
    // With the main window's right edge at 1280 and bottom at 800, the popup spans x 1075 to 1275
    // and y 524 to 756, which leaves 5 pixels on the right and 44 below.
    SetWindowPos(nullptr, frame.right - 205, frame.bottom - 276, 200, 276 - 44, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CKeyBoardWnd::ShowPopup()
{
    if (m_hWnd == 0)
        return;
    // Placed only when hidden, so further typing doesn't move a popup that is already up.
    if (!IsWindowVisible()) {
        Reposition();
        SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    m_wndInput.StartBlink();
    // The result list shows with the popup.
    if (m_wndSmart.GetSafeHwnd() != 0 && !m_wndSmart.IsWindowVisible())
        m_wndSmart.ShowWindow(SW_SHOWNA);
}

void CKeyBoardWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    const int left = 0, top = 0, right = cx, bottom = cy;
    // For a size of 200 by 232 the input line is (2, 214)-(98, 232), the list (0, 2)-(200, 212)
    // and the close box (182, 214)-(200, 232). The max keeps the list's height from going negative
    // in a very low window.
    m_rcInput.SetRect(left + 2, bottom - 18, left + 2 + 96, bottom);
    m_rcList.SetRect(left, top + 2, right, std::max(top + 2, bottom - 20));
    m_rcClose.SetRect(right - 18, bottom - 18, right, bottom);
    if (m_wndInput.GetSafeHwnd() != 0)
        m_wndInput.MoveWindow(&m_rcInput);
    if (m_wndSmart.GetSafeHwnd() != 0)
        m_wndSmart.MoveWindow(&m_rcList);
}

void CKeyBoardWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kPopupColour);
    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* old = dc.SelectObject(&white);
    const CRect& c = m_rcClose;
    dc.MoveTo(c.left, c.top);
    dc.LineTo(c.right, c.bottom);
    // LineTo leaves out its end point, so this diagonal starts at right - 1 and aims at left - 1
    // to cover the box's last and first columns.
    dc.MoveTo(c.right - 1, c.top);
    dc.LineTo(c.left - 1, c.bottom);
    dc.MoveTo(c.left, c.top);
    dc.LineTo(c.right, c.top);
    dc.MoveTo(c.left, c.bottom - 1);
    dc.LineTo(c.right, c.bottom - 1);
    // The pen must leave the device context before its destructor runs at the end of this scope.
    dc.SelectObject(old);
}

void CKeyBoardWnd::OnLButtonDown(UINT, CPoint point)
{
    if (m_rcClose.PtInRect(point))
        ShowWindow(SW_HIDE);
}

// The default handling of WM_CLOSE would destroy the window; hiding it lets ShowPopup bring it
// back.
void CKeyBoardWnd::OnClose() { ShowWindow(SW_HIDE); }

// ---------------------------------------------------------------------------------------------
// The input line

CInputEdit::~CInputEdit() = default;

BOOL CInputEdit::Create(CKeyBoardWnd* parent, const RECT& rect, UINT id)
{
    m_pPopup = parent;
    LPCWSTR cls = AfxRegisterWndClass(12459, ::LoadCursorW(0, IDC_IBEAM), 0, 0);
    return CWnd::Create(cls, u"代码输入框", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CInputEdit::MakeFont(LPCWSTR face)
{
    CRect client;
    GetClientRect(&client);
    m_font.DeleteObject();
    m_font.CreatePointFont(std::max(10, 6 * client.Height()), face);
}

int CInputEdit::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    MakeFont(u"Arial");
    StartBlink();
    return 0;
}

void CInputEdit::StartBlink()
{
    // The flag records whether a timer really started, so repeated shows don't restart it and a
    // failed SetTimer is tried again at the next call.
    if (m_hWnd != 0 && !m_bBlinking)
        m_bBlinking = SetTimer(1, 200, nullptr) != 0;
}

void CInputEdit::OnDestroy()
{
    KillTimer(1);
    m_bBlinking = false;
    CWnd::OnDestroy();
}

void CInputEdit::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The font size follows the client height, so each resize rebuilds the font.
    MakeFont(u"Arial Bold");
    Invalidate(FALSE);
}

void CInputEdit::Clear()
{
    m_strText.Empty();
    m_nCaret = 0;
    if (m_hWnd != 0)
        Invalidate(FALSE);
}

// Inverting twice restores the pixels, which is how the caret blinks without a repaint. The
// position comes from m_nCaret at the time of the call, so a change to the text or caret needs an
// Invalidate, or the old bar would stay on screen. The 2 added to the width matches the text's
// start in Paint; at caret 0 the bar covers x 2 to 4.
void CInputEdit::InvertCaret(CDC* dc)
{
    if (!m_bCaretOn || !m_bCaretEnabled)
        return;
    CRect client;
    GetClientRect(&client);
    CFont* old = dc->SelectObject(&m_font);
    const CSize before = dc->GetTextExtent(m_strText.Left(m_nCaret));
    dc->SelectObject(old);
    const int x = before.cx + 2;
    dc->InvertRect(CRect(x, client.top + 1, x + 2, client.bottom - 1));
}

void CInputEdit::Paint(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    CFont* old = dc->SelectObject(&m_font);
    dc->TextOut(2, 0, m_strText);
    dc->SelectObject(old);
    // The background is fresh here, so a single inversion leaves the caret visible after each
    // paint.
    m_bBlink = false;
    InvertCaret(dc);
}

void CInputEdit::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    // The line is drawn in memory and copied in one step, so the filled background never flashes.
    // The old bitmap goes back in before the new one is destroyed.
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* old = mem.SelectObject(&bitmap);
    Paint(&mem);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}

// Paint fills the whole client area, so erasing first would only add flicker.
BOOL CInputEdit::OnEraseBkgnd(CDC*) { return TRUE; }

void CInputEdit::OnTimer(UINT_PTR id)
{
    if (id != 1)
        return;
    // A hidden popup's caret wakes nobody: the blink starts again with the popup's show, whose
    // paint draws the line and its caret anew.
    if (!IsWindowVisible()) {
        KillTimer(1);
        m_bBlinking = false;
        return;
    }
    if (!m_bCaretOn)
        return;
    CClientDC dc(this);
    InvertCaret(&dc);
    m_bBlink = !m_bBlink;
}

void CInputEdit::ShowPopup()
{
    if (m_pPopup != nullptr)
        m_pPopup->ShowPopup();
}

void CInputEdit::RunSearch()
{
    if (m_pPopup != nullptr)
        m_pPopup->m_wndSmart.Search(m_strText);
}

// Handles a key in stages: translate it, pass F1 to F10 to the main window, insert digits and
// letters, then edit or navigate. `length` is the text's length before the key. Backspace on "60"
// leaves "6" and returns after the switch; on "6" it empties the line, falls through and hides the
// popup.
void CInputEdit::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Initials typed under a Chinese input method arrive as the input method's key.
    if (key == VK_PROCESSKEY)
        key = ImmGetVirtualKey(m_hWnd);
    // Keypad digits have their own key codes, which IsTypedKey would refuse.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        key = u'0' + (key - VK_NUMPAD0);
    CWnd* main = AfxGetMainWnd();
    if (key >= VK_F1 && key <= VK_F10) {
        if (main != nullptr)
            main->SendMessage(WM_KEYDOWN, key, (LPARAM)((flags << 16) | repeat));
        return;
    }
    const int length = m_strText.GetLength();
    CSmartKeyboardWnd* list = m_pPopup != nullptr ? &m_pPopup->m_wndSmart : nullptr;
    auto toList = [&](UINT k) {
        if (list != nullptr && list->GetSafeHwnd() != 0)
            list->SendMessage(WM_KEYDOWN, k, (LPARAM)((flags << 16) | repeat));
    };
    if (IsTypedKey(key)) {
        // With six characters in the line a further key is dropped, but the popup still shows and
        // the search runs on the unchanged text.
        if (length < kMaxText) {
            m_strText.Insert(m_nCaret, (WCHAR)key);
            ++m_nCaret;
            Invalidate(FALSE);
        }
        ShowPopup();
        RunSearch();
        return;
    }
    if (length > 0) {
        switch (key) {
        case VK_BACK:
            if (m_nCaret > 0) {
                m_strText.Delete(m_nCaret - 1, 1);
                --m_nCaret;
            }
            RunSearch();
            break;
        case VK_DELETE:
            if (m_nCaret < m_strText.GetLength())
                m_strText.Delete(m_nCaret, 1);
            RunSearch();
            break;
        case VK_RETURN:
            // The line is already empty when the list handles Enter, so the list has to act on its
            // own selection. The popup is hidden further down.
            Clear();
            toList(VK_RETURN);
            break;
        case VK_ESCAPE: Clear(); break;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN: toList(key); break;
        case VK_END:
            m_nCaret = m_strText.GetLength();
            toList(VK_END);
            break;
        case VK_HOME:
            m_nCaret = 0;
            toList(VK_HOME);
            break;
        case VK_LEFT: m_nCaret = std::max(0, m_nCaret - 1); break;
        case VK_RIGHT: m_nCaret = std::min(m_strText.GetLength(), m_nCaret + 1); break;
        default: break;
        }
        Invalidate(FALSE);
        if (!m_strText.IsEmpty())
            return;
    }
    // The line is empty now.
    if (key == VK_BACK || key == VK_RETURN || key == VK_ESCAPE || key == VK_DELETE) {
        if (m_pPopup != nullptr)
            m_pPopup->ShowWindow(SW_HIDE);
        return;
    }
    // Reached with a length above 0 only if the text was emptied while a key was being forwarded,
    // for example by OnKillFocus; the key has then been dealt with.
    if (length > 0)
        return;
    if (m_pPopup != nullptr && m_pPopup->IsWindowVisible())
        toList(key);
    else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
        // With no text and no popup, the arrows go to the active child window's view, so it can be
        // steered while this line has the focus.
        auto* frame = dynamic_cast<CMDIFrameWnd*>(main);
        CMDIChildWnd* child = frame != nullptr ? frame->MDIGetActive() : nullptr;
        CView* view = child != nullptr ? child->GetActiveView() : nullptr;
        if (view != nullptr && view->GetSafeHwnd() != 0)
            view->SendMessage(WM_KEYDOWN, key, (LPARAM)((flags << 16) | repeat));
    }
}

void CInputEdit::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Windows delivers F10 as a system key because it opens the menu bar. Passing it on as
    // WM_KEYDOWN and skipping Default keeps the menu closed.
    if (key == VK_F10) {
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_KEYDOWN, key, (LPARAM)((flags << 16) | repeat));
        return;
    }
    Default();
}

void CInputEdit::OnLButtonDown(UINT, CPoint)
{
    SetFocus();
    ShowPopup();
    // The search runs even on an empty text, so the list matches the line when the popup appears.
    RunSearch();
    if (m_pPopup != nullptr)
        m_pPopup->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CInputEdit::OnRButtonDown(UINT, CPoint)
{
    SetFocus();
    Clear();
    if (m_pPopup != nullptr)
        m_pPopup->ShowWindow(SW_HIDE);
}

void CInputEdit::OnKillFocus(CWnd* newFocus)
{
    CWnd::OnKillFocus(newFocus);
    // The typed text is dropped even when the popup stays open.
    Clear();
    // Focus moving into the popup (its result list) keeps it.
    HWND to = newFocus != nullptr ? newFocus->GetSafeHwnd() : 0;
    if (m_pPopup != nullptr && to != 0 && (to == m_pPopup->GetSafeHwnd() || ::IsChild(m_pPopup->GetSafeHwnd(), to)))
        return;
    if (m_pPopup != nullptr && m_pPopup->GetSafeHwnd() != 0)
        m_pPopup->ShowWindow(SW_HIDE);
}

BOOL CInputEdit::OnMouseWheel(UINT, short delta, CPoint)
{
    // Each wheel message moves by one arrow key, however large its delta.
    if (m_pPopup != nullptr && m_pPopup->m_wndSmart.GetSafeHwnd() != 0)
        m_pPopup->m_wndSmart.SendMessage(WM_KEYDOWN, delta < 0 ? VK_DOWN : VK_UP, 1);
    return TRUE;
}
