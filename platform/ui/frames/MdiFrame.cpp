// CMDIFrameWnd, CMDIChildWnd and the MDI client window between them.
//
// The client keeps which child is active and whether children are shown maximised. A maximised
// child's client area covers the MDI client: the child's border and caption lie outside it.
#include "platform/App.h"
#include "platform/DocView.h"
#include "platform/Log.h"

namespace {

// Stands in for the system's MDI client: it answers the WM_MDI messages itself and holds the
// activation state. Frames and children mostly reach it by message; ChildGone is called directly
// by a child that is ending.
class CMDIClientWnd : public CWnd
{
public:
    // A handle rather than an object pointer, so it can be tested with IsWindow; 0 while no child
    // is active.
    HWND m_active = 0;
    // Applies to the children as a group: Activate maximises each one that comes up while this is
    // set.
    bool m_maximized = false;
    bool m_closing = false; // the client goes with its frame: no child is activated any more

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        // To the client this message is a request naming the child in wParam. Sent on to a child,
        // the same message is a notice with the old child in wParam and the new one in lParam.
        case WM_MDIACTIVATE: Activate((HWND)wParam); return 0;
        case WM_MDIGETACTIVE:
            // The caller may pass no BOOL. Without an active child the answer is FALSE even if
            // m_maximized is set.
            if (lParam)
                *reinterpret_cast<BOOL*>(lParam) = m_active && m_maximized;
            return (LRESULT)m_active;
        case WM_MDIMAXIMIZE:
            m_maximized = true;
            Maximize((HWND)wParam);
            return 0;
        case WM_MDIDESTROY: ::DestroyWindow((HWND)wParam); return 0;
        // Windows destroys the children after their parent gets WM_DESTROY, so the flag is up
        // before the first ChildGone arrives. The break lets the base class handle the message
        // too.
        case WM_DESTROY: m_closing = true; break;
        case WM_MDINEXT: Next(); return 0;
        case WM_SIZE:
            // Children carrying WS_MAXIMIZE follow the client's new size; the others keep theirs.
            if (m_maximized)
                for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
                    if (::GetWindowLongW(c, GWL_STYLE) & WS_MAXIMIZE)
                        Place(c);
            break;
        case WM_ERASEBKGND: {
            // The application workspace colour behind the children.
            RECT rc;
            ::GetClientRect(m_hWnd, &rc);
            HBRUSH b = ::CreateSolidBrush(RGB(128, 128, 128));
            ::FillRect((HDC)wParam, &rc, b);
            ::DeleteObject(b);
            return 1;
        }
        default: break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    // Sizes the child so that its client area equals that of the MDI client. With an 800x600
    // client, 4-pixel borders and a 20-pixel caption, the window runs from (-4,-24) to (804,604),
    // leaving border and caption outside.
    void Place(HWND child)
    {
        RECT rc;
        ::GetClientRect(m_hWnd, &rc);
        ::AdjustWindowRectEx(&rc, (DWORD)::GetWindowLongW(child, GWL_STYLE), FALSE,
                             (DWORD)::GetWindowLongW(child, GWL_EXSTYLE));
        ::SetWindowPos(child, 0, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }

    // The style bit goes on before Place because WM_SIZE uses it later to find the children it
    // must refit. A handle that is no window is ignored.
    void Maximize(HWND child)
    {
        if (!::IsWindow(child))
            return;
        m_maximized = true;
        ::SetWindowLongW(child, GWL_STYLE, ::GetWindowLongW(child, GWL_STYLE) | WS_MAXIMIZE);
        Place(child);
    }

    // Makes a direct child of this client the active one. Null, dead or foreign handles and the
    // child already active are ignored, so repeated requests send no further notices.
    void Activate(HWND child)
    {
        if (!child || !::IsWindow(child) || ::GetParent(child) != m_hWnd || child == m_active)
            return;
        HWND old = m_active;
        // Set before any message goes out: a handler that asks for the active child gets the new
        // one, and a handler that activates yet another child can be detected below.
        m_active = child;
        // The old child sees a handle other than its own in lParam and so knows it is being
        // deactivated.
        if (old && ::IsWindow(old))
            ::SendMessageW(old, WM_MDIACTIVATE, (WPARAM)old, (LPARAM)child);
        ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Maximised before its activation notice, so the child's handlers already find it at its
        // final size.
        if (m_maximized && !(::GetWindowLongW(child, GWL_STYLE) & WS_MAXIMIZE))
            Maximize(child);
        // SetWindowPos and Maximize run the children's handlers, which may have activated another
        // child; the one overtaken gets no notice.
        if (m_active == child)
            ::SendMessageW(child, WM_MDIACTIVATE, (WPARAM)old, (LPARAM)child);
        // Checked again because the notice itself can change the active child, and the focus must
        // not go back to the one overtaken.
        if (m_active == child)
            ::SetFocus(child);
    }

    void Next()
    {
        if (!m_active)
            return;
        // The bottom child comes up; the active one goes to the bottom.
        HWND last = ::GetWindow(m_active, GW_HWNDLAST);
        if (last && last != m_active) {
            HWND old = m_active;
            Activate(last);
            ::SetWindowPos(old, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }

    // A child is going: the next one in z-order becomes active.
    void ChildGone(HWND child)
    {
        // The end of an inactive child changes nothing about the activation.
        if (child != m_active)
            return;
        // Cleared before the closing test, so the handle of a dying window is never kept.
        m_active = 0;
        if (m_closing)
            return;
        // GW_CHILD is the topmost child and GW_HWNDNEXT goes down from there, so the uppermost
        // visible one left is chosen. If there is none, m_active stays 0.
        for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            if (c != child && ::IsWindowVisible(c)) {
                m_active = c;
                ::SendMessageW(c, WM_MDIACTIVATE, (WPARAM)child, (LPARAM)c);
                if (m_active == c)
                    ::SetFocus(c);
                break;
            }
        }
    }

    void PostNcDestroy() override { delete this; }
};

// FromHandlePermanent finds only windows that already have an object. CMDIClientWnd declares no
// runtime class, hence dynamic_cast; null means the window is not such a client.
CMDIClientWnd* ClientOf(HWND client) { return dynamic_cast<CMDIClientWnd*>(CWnd::FromHandlePermanent(client)); }

} // namespace

// ---- CMDIFrameWnd ----

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

CMDIFrameWnd::CMDIFrameWnd() = default;
CMDIFrameWnd::~CMDIFrameWnd() = default;

// An MDI frame's pane is the client window, so a view class in the context is not used here.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT cs, CCreateContext*) { return CreateClient(cs, nullptr); }

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu*)
{
    auto* client = new CMDIClientWnd;
    RECT rc {0, 0, 0, 0};
    // The pane id makes the inherited layout and background code treat the client as the frame's
    // pane. It starts empty and gets its size from RecalcLayout.
    if (!client->CreateEx(0, nullptr, u"MDICLIENT", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rc, this,
                          AFX_IDW_PANE_FIRST)) {
        delete client;
        return FALSE;
    }
    m_hWndMDIClient = client->m_hWnd;
    return TRUE;
}

// Clears the flag first, so a frame without a client also leaves a defined value. The flag comes
// from the client: it can be TRUE with a null result if the active window is not a CMDIChildWnd.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const
{
    if (maximized)
        *maximized = FALSE;
    if (!m_hWndMDIClient)
        return nullptr;
    HWND h = (HWND)::SendMessageW(m_hWndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)maximized);
    return DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(h));
}

void CMDIFrameWnd::MDIActivate(CWnd* child)
{
    if (m_hWndMDIClient && child)
        ::SendMessageW(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)child->m_hWnd, 0);
}

void CMDIFrameWnd::MDIMaximize(CWnd* child)
{
    if (m_hWndMDIClient && child)
        ::SendMessageW(m_hWndMDIClient, WM_MDIMAXIMIZE, (WPARAM)child->m_hWnd, 0);
}

void CMDIFrameWnd::MDINext()
{
    if (m_hWndMDIClient)
        ::SendMessageW(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    // With no child active the frame counts as its own active frame.
    return child ? static_cast<CFrameWnd*>(child) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    if (CMDIChildWnd* child = MDIGetActive())
        return child->GetActiveDocument();
    return CFrameWnd::GetActiveDocument();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // The active child (and through it its view and document) sees commands first.
    if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

// ---- CMDIChildWnd ----

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;
CMDIChildWnd::~CMDIChildWnd() = default;

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_CHILD | WS_CLIPSIBLINGS;
    cs.dwExStyle |= WS_EX_MDICHILD;
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIChildWnd::Create(LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                          CCreateContext* context)
{
    // Without a parent the application's main window is tried, provided it is an MDI frame.
    if (!parent)
        parent = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
    if (!parent || !parent->m_hWndMDIClient) {
        QvLog("CMDIChildWnd::Create: no MDI frame to hold the child");
        return FALSE;
    }
    m_strTitle = title ? title : u"";
    RECT rc = rect;
    // Shown by ActivateFrame, once the view is in place.
    DWORD ws = (style | WS_CHILD) & ~(DWORD)(WS_VISIBLE | FWS_ADDTOTITLE | FWS_PREFIXTITLE);
    // A default rectangle makes the child fill the client area instead of taking a position chosen
    // by Windows.
    if (rc.left == CW_USEDEFAULT) {
        ::GetClientRect(parent->m_hWndMDIClient, &rc);
        // Children open maximised while the others are: made at that size, not resized to it.
        if (auto* client = ClientOf(parent->m_hWndMDIClient); client && client->m_maximized) {
            ::AdjustWindowRectEx(&rc, ws | WS_CLIPSIBLINGS, FALSE, WS_EX_MDICHILD);
            // With the bit already set, Activate does not maximise the child a second time, and
            // the client's WM_SIZE keeps it fitted.
            ws |= WS_MAXIMIZE;
        }
    }
    // The window's parent is the MDI client, not the frame; GetMDIFrame depends on these two
    // levels.
    return CreateEx(0, className, title, ws, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                    parent->m_hWndMDIClient, 0, context);
}

BOOL CMDIChildWnd::LoadFrame(UINT idResource, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = idResource;
    CString title;
    if (idResource)
        title.LoadString(idResource);
    // A parent that is no MDI frame becomes null here, and Create then falls back to the main
    // window.
    return Create(nullptr, title, style, rectDefault, DYNAMIC_DOWNCAST(CMDIFrameWnd, parent), context);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    HWND client = ::GetParent(m_hWnd);
    return DYNAMIC_DOWNCAST(CMDIFrameWnd, CWnd::FromHandlePermanent(::GetParent(client)));
}

void CMDIChildWnd::MDIActivate()
{
    if (HWND client = ::GetParent(m_hWnd))
        ::SendMessageW(client, WM_MDIACTIVATE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIMaximize()
{
    if (HWND client = ::GetParent(m_hWnd))
        ::SendMessageW(client, WM_MDIMAXIMIZE, (WPARAM)m_hWnd, 0);
}

// Destruction runs before SendMessageW returns and ends in PostNcDestroy, which deletes this
// object; the caller must not use it afterwards.
void CMDIChildWnd::MDIDestroy()
{
    if (HWND client = ::GetParent(m_hWnd))
        ::SendMessageW(client, WM_MDIDESTROY, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::ActivateFrame(int cmdShow)
{
    // Maximising needs no ShowWindow, as the client's Place also shows the window. Activation
    // follows in either case, so the child is visible by the time it gets the focus.
    if (cmdShow == SW_MAXIMIZE || cmdShow == SW_SHOWMAXIMIZED)
        MDIMaximize();
    else if (!IsWindowVisible())
        ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
    MDIActivate();
}

LRESULT CMDIChildWnd::QvOnMDIActivateMsg(WPARAM wParam, LPARAM lParam)
{
    // Both children involved receive the same pair of handles; comparing lParam with its own tells
    // each whether it is coming or going.
    OnMDIActivate((HWND)lParam == m_hWnd, CWnd::FromHandle((HWND)lParam), CWnd::FromHandle((HWND)wParam));
    return 0;
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd*, CWnd*)
{
    // The view stays stored while the child is inactive, so the same view gets the focus when the
    // child returns. It is passed as the activated or the deactivated view, whichever applies.
    if (m_pViewActive)
        m_pViewActive->OnActivateView(activate, activate ? m_pViewActive : nullptr, activate ? nullptr : m_pViewActive);
}

LRESULT CMDIChildWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The client learns of a child's end whatever the child's own handlers do with WM_DESTROY.
    if (message == WM_NCDESTROY)
        if (CMDIClientWnd* client = ClientOf(::GetParent(m_hWnd)))
            client->ChildGone(m_hWnd);
    // Follows the notice to the client because this call can end in PostNcDestroy, after which the
    // object is gone.
    return CFrameWnd::WindowProc(message, wParam, lParam);
}
