// Control bars: windows that a frame docks along one of its sides or floats in a mini frame.
#include <algorithm>

#include "platform/KitBars.h"
#include "platform/Log.h"
#include "platform/ui/kit/KitInternal.h"

// Ties a bar's window to the dock site of its frame and, while it floats, to a popup window that
// carries it. Creating the window enters the bar in the site's list and destroying it takes the
// bar out; showing goes through the site when one is found, so the other bars can be laid out
// again. Floating makes a mini frame, which becomes the bar's parent and draws its own caption,
// close box and dragging. Bar and mini frame point at each other, so whichever goes first must
// clear the other's pointer.
IMPLEMENT_DYNAMIC(CBCGPControlBar, CWnd)
IMPLEMENT_DYNAMIC(CBCGPMiniFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CBCGPReBar, CBCGPControlBar)

BEGIN_MESSAGE_MAP(CBCGPControlBar, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBCGPControlBar::CBCGPControlBar() = default;

CBCGPControlBar::~CBCGPControlBar()
{
    // The pointer is cleared before the mini frame is destroyed, so nothing that runs during the
    // destruction can reach the dying window through this bar.
    if (m_pMiniFrame) {
        CBCGPMiniFrameWnd* mini = m_pMiniFrame;
        m_pMiniFrame = nullptr;
        mini->DestroyWindow();
    }
    // OnDestroy does the same removal; this one covers a bar whose window is already gone or was
    // never made. Removing a bar that is not listed does nothing.
    if (CBarDockSite* site = CBarDockSite::FromFrame(m_hFrame))
        site->RemoveBar(this);
}

BOOL CBCGPControlBar::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                             UINT id, void* context)
{
    // The bar keeps its CBRS_ bits; one of them would be a dialog frame in the window style.
    m_dwStyle = style & CBRS_ALL;
    // Must be set before CWnd::Create, because OnCreate runs inside that call and looks up the
    // dock site by this handle.
    m_hFrame = parent ? parent->GetSafeHwnd() : 0;
    return CWnd::Create(className, windowName, style & ~DWORD(CBRS_ALL), rect, parent, id, context);
}

int CBCGPControlBar::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // With no frame given to Create, the window's actual parent serves as the starting point for
    // the site lookup.
    if (!m_hFrame)
        m_hFrame = ::GetParent(m_hWnd);
    if (CBarDockSite* site = CBarDockSite::FromFrame(m_hFrame))
        site->AddBar(this);
    return 0;
}

void CBCGPControlBar::OnDestroy()
{
    if (CBarDockSite* site = CBarDockSite::FromFrame(m_hFrame))
        site->RemoveBar(this);
    // A destroyed bar no longer counts as docked, so a window created later for the same object
    // starts without a side.
    m_dwDockSide = 0;
    CWnd::OnDestroy();
}

void CBCGPControlBar::SetBarStyle(DWORD style)
{
    m_dwStyle = style & CBRS_ALL;
    if (m_hWnd)
        Invalidate();
}

BOOL CBCGPControlBar::IsHorizontal() const
{
    // The docked side outranks the style. Undocked, a floating bar is horizontal, and a resting
    // one is vertical only if its style has vertical bits and no horizontal ones; with neither it
    // is horizontal.
    if (m_dwDockSide)
        return qv::kit::IsHorizontalSide(m_dwDockSide);
    return IsFloating() || (m_dwStyle & CBRS_ORIENT_HORZ) || !(m_dwStyle & CBRS_ORIENT_VERT);
}

BOOL CBCGPControlBar::IsVisible() const
{
    if (!m_hWnd)
        return FALSE;
    // A floating bar is as visible as its mini frame, whatever its own style bit says. Both tests
    // read the window's own WS_VISIBLE bit, so a hidden frame above does not make the answer
    // FALSE.
    if (m_pMiniFrame)
        return (m_pMiniFrame->GetStyle() & WS_VISIBLE) != 0;
    return (GetStyle() & WS_VISIBLE) != 0;
}

CWnd* CBCGPControlBar::GetParentFrameWnd() const { return m_hFrame ? CWnd::FromHandle(m_hFrame) : nullptr; }

CBarDockSite* CBCGPControlBar::GetDockSite() const { return CBarDockSite::FromFrame(m_hFrame); }

void CBCGPControlBar::ShowControlBar(BOOL show, BOOL delay, BOOL activate)
{
    // The site also lays the frame out again after showing or hiding a docked bar; the lines below
    // serve a bar that has no site.
    if (CBarDockSite* site = GetDockSite()) {
        site->ShowControlBar(this, show, delay, activate);
        return;
    }
    if (m_pMiniFrame)
        m_pMiniFrame->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    ShowWindow(show ? SW_SHOWNA : SW_HIDE);
}

BOOL CBCGPControlBar::FloatControlBar(CRect rectFloat, int, bool show)
{
    if (!m_hWnd)
        return FALSE;
    if (!m_pMiniFrame) {
        auto* mini = new CBCGPMiniFrameWnd;
        if (!mini->CreateFor(this, rectFloat)) {
            delete mini;
            QvLog("control bar %d: its floating window could not be made", GetDlgCtrlID());
            return FALSE;
        }
    } else {
        // A bar that floats already is only moved: the width and height of rectFloat are ignored
        // here.
        m_pMiniFrame->SetWindowPos(nullptr, rectFloat.left, rectFloat.top, 0, 0,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The side is cleared before RecalcFrame, so the layout gives this bar no strip and its old
    // space goes to the others.
    m_dwDockSide = 0;
    // The bar itself is shown even when show is false; the mini frame's visibility then decides
    // whether it can be seen.
    ShowWindow(SW_SHOWNA);
    m_pMiniFrame->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    if (CBarDockSite* site = GetDockSite())
        site->RecalcFrame();
    return TRUE;
}

CSize CBCGPControlBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    CRect r;
    if (m_hWnd)
        GetWindowRect(&r);
    // 32767 stands for "as long as there is room"; only the thickness is a real measure then. A
    // 300 by 26 window gives (32767, 26) when stretched horizontally and (300, 26) when not.
    // Without a window the measured sizes are 0.
    if (horz)
        return CSize(stretch ? 32767 : r.Width(), r.Height());
    return CSize(r.Width(), stretch ? 32767 : r.Height());
}

void CBCGPControlBar::AdjustLayout()
{
    if (CBarDockSite* site = GetDockSite(); site && IsDocked())
        site->RecalcFrame();
}

void CBCGPControlBar::OnUpdateCmdUI(CWnd*, BOOL) {}

// ---- the floating window ----

BEGIN_MESSAGE_MAP(CBCGPMiniFrameWnd, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BOOL CBCGPMiniFrameWnd::CreateFor(CBCGPControlBar* bar, const CRect& screenRect)
{
    CSize size = bar->CalcFixedLayout(FALSE, TRUE);
    // The 2 extra pixels make room for the one-pixel border on both sides. A bar of 200 by 26
    // floated at a rectangle 150 wide gets a window 202 wide and 28 plus the caption height tall.
    int width = std::max<int>(int(size.cx), screenRect.Width()) + 2;
    int height = int(size.cy) + kCaptionHeight + 2;
    LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(0, IDC_ARROW));
    CString title;
    bar->GetWindowText(title);
    // As owner, the frame keeps the mini frame above itself and takes it along when it is
    // destroyed.
    HWND owner = bar->GetParentFrameWnd() ? bar->GetParentFrameWnd()->GetSafeHwnd() : 0;
    if (!CreateEx(WS_EX_TOOLWINDOW, cls, title, WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, screenRect.left, screenRect.top,
                  width, height, owner, 0))
        return FALSE;
    m_pBar = bar;
    bar->SetMiniFrame(this);
    bar->SetParent(this);
    // The style has no WS_CAPTION, so the caption is part of the client area and the bar starts
    // below it.
    bar->SetWindowPos(nullptr, 0, kCaptionHeight, int(size.cx), int(size.cy), SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Gives the bar back to its frame and ends this window. PostNcDestroy deletes the object, so
// callers must not use the pointer afterwards.
void CBCGPMiniFrameWnd::Release()
{
    CBCGPControlBar* bar = m_pBar;
    // Cleared first, so that PostNcDestroy leaves the bar alone.
    m_pBar = nullptr;
    if (bar) {
        bar->SetMiniFrame(nullptr);
        // The bar has to leave before DestroyWindow, which destroys child windows along with their
        // parent.
        if (CWnd* frame = bar->GetParentFrameWnd())
            bar->SetParent(frame);
    }
    DestroyWindow();
}

void CBCGPMiniFrameWnd::PostNcDestroy()
{
    if (m_pBar)
        m_pBar->SetMiniFrame(nullptr);
    // The window owns itself once created, so it must come from new; only a failed CreateFor
    // leaves the deletion to the caller.
    delete this;
}

CRect CBCGPMiniFrameWnd::GetCloseRect() const
{
    CRect rc;
    GetClientRect(&rc);
    // A square with sides of kCaptionHeight - 4, 2 pixels in from the top and right edges. It is
    // returned in screen coordinates, so painting has to convert it back.
    CRect box(rc.right - kCaptionHeight + 2, 2, rc.right - 2, kCaptionHeight - 2);
    ClientToScreen(&box);
    return box;
}

void CBCGPMiniFrameWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The bar's own text: the program may name the bar after it floats.
    CString title;
    if (m_pBar && m_pBar->GetSafeHwnd())
        m_pBar->GetWindowText(title);
    else
        GetWindowText(title);
    CRect caption(0, 0, rc.right, kCaptionHeight);
    CBCGPVisualManager::GetInstance()->OnDrawCaptionBar(&dc, caption, title);
    CRect box = GetCloseRect();
    ScreenToClient(&box);
    // The close box: a cross in the caption's text colour.
    HPEN pen = ::CreatePen(PS_SOLID, 1, dc.GetTextColor());
    HGDIOBJ old = ::SelectObject(dc.m_hDC, pen);
    // Two passes one pixel apart make each stroke of the cross two pixels wide.
    for (int k = 0; k < 2; ++k) {
        ::MoveToEx(dc.m_hDC, box.left + 2 + k, box.top + 2, nullptr);
        ::LineTo(dc.m_hDC, box.right - 2 + k, box.bottom - 1);
        ::MoveToEx(dc.m_hDC, box.right - 3 + k, box.top + 2, nullptr);
        ::LineTo(dc.m_hDC, box.left + 1 + k, box.bottom - 1);
    }
    ::SelectObject(dc.m_hDC, old);
    ::DeleteObject(pen);
}

void CBCGPMiniFrameWnd::OnSize(UINT, int cx, int cy)
{
    // A window lower than its caption leaves the bar a height of 0, not a negative one.
    if (m_pBar && m_pBar->GetSafeHwnd())
        m_pBar->SetWindowPos(nullptr, 0, kCaptionHeight, cx, std::max(0, cy - kCaptionHeight),
                             SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBCGPMiniFrameWnd::OnLButtonDown(UINT, CPoint pt)
{
    CPoint screen = pt;
    ClientToScreen(&screen);
    if (GetCloseRect().PtInRect(screen)) {
        // Closing only hides: bar and mini frame stay joined, and showing the bar again brings
        // both back in place.
        if (m_pBar)
            m_pBar->ShowControlBar(FALSE, FALSE, FALSE);
        else
            ShowWindow(SW_HIDE);
        return;
    }
    if (pt.y < kCaptionHeight) {
        m_dragging = true;
        // Screen coordinates are kept because client ones shift as the window moves under the
        // pointer.
        m_dragFrom = screen;
        GetWindowRect(&m_dragRect);
        SetCapture();
    }
}

void CBCGPMiniFrameWnd::OnMouseMove(UINT, CPoint pt)
{
    if (!m_dragging)
        return;
    CPoint screen = pt;
    ClientToScreen(&screen);
    // Each move is reckoned from the start of the drag, so rounding or lost messages cannot add
    // up. With the window at left 100 and the press at 120, a pointer at 150 puts it at 130.
    SetWindowPos(nullptr, m_dragRect.left + screen.x - m_dragFrom.x, m_dragRect.top + screen.y - m_dragFrom.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBCGPMiniFrameWnd::OnLButtonUp(UINT, CPoint)
{
    if (m_dragging) {
        m_dragging = false;
        ::ReleaseCapture();
    }
}
