// The kit's MDI bases: the class library's MDI frames with the kit's docking, menu bar and
// workspace state on top.
#include "platform/KitFrames.h"
#include "platform/Log.h"

IMPLEMENT_DYNCREATE(CBCGPMDIFrameWnd, CMDIFrameWnd)
IMPLEMENT_DYNCREATE(CBCGPMDIChildWnd, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CBCGPMDIFrameWnd, CMDIFrameWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CBCGPMDIFrameWnd::CBCGPMDIFrameWnd() = default;

CBCGPMDIFrameWnd::~CBCGPMDIFrameWnd()
{
    m_dockSite.Detach();
    // The menu loaded in LoadFrame belongs to the frame object and outlives the window.
    if (m_hMenuDefault)
        ::DestroyMenu(m_hMenuDefault);
}

BOOL CBCGPMDIFrameWnd::LoadFrame(UINT idResource, DWORD style, CWnd* parent, CCreateContext* context)
{
    // Loaded before the base call, which creates the window, so the dock site already knows the
    // default menu when the OnCreate handlers run. A repeated call keeps the first menu.
    if (!m_hMenuDefault && idResource)
        m_hMenuDefault = ::LoadMenuW(0, MAKEINTRESOURCEW(idResource));
    m_dockSite.SetDefaultMenu(m_hMenuDefault);
    if (!CMDIFrameWnd::LoadFrame(idResource, style, parent, context))
        return FALSE;
    // Restored only now because the bars made during OnCreate must exist before their saved state
    // can apply to them.
    if (CBCGPWorkspace* workspace = CBCGPWorkspace::GetInstance())
        workspace->LoadState(&m_dockSite);
    return TRUE;
}

LRESULT CBCGPMDIFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Bars made in any OnCreate of the frame's classes find the dock site already there.
    if (message == WM_CREATE) {
        // Attached ahead of the base call, since that call is what runs OnCreate. The handler lets
        // the dock site ask for a new layout of the whole frame.
        m_dockSite.Attach(this);
        m_dockSite.SetRecalcHandler([this] { RecalcLayout(); });
    }
    LRESULT result = CMDIFrameWnd::WindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY)
        m_dockSite.Detach();
    return result;
}

void CBCGPMDIFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd)
        return;
    CRect rc;
    GetClientRect(&rc);
    // The bars are placed first; the pane then gets the rectangle that rc holds after this call.
    m_dockSite.Layout(rc);
    if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST)) {
        pane->CalcWindowRect(&rc);
        pane->SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CBCGPMDIFrameWnd::OnClose()
{
    // Saved before the base class can destroy the window and its bars. The state is therefore
    // written even if the document then refuses to close.
    if (CBCGPWorkspace* workspace = CBCGPWorkspace::GetInstance())
        workspace->SaveState(&m_dockSite);
    CMDIFrameWnd::OnClose();
}

// Brings the menu bar's maximise mode into line with the MDI client: on for a maximised active
// child, off otherwise. Children call it whenever their activation or size changes.
void CBCGPMDIFrameWnd::UpdateMDIButtons()
{
    CBCGPMenuBar* bar = m_dockSite.GetMenuBar();
    if (!bar || !bar->GetSafeHwnd())
        return;
    // If the bar already serves a window that is not a child of the MDI client, its mode is left
    // untouched.
    HWND shown = bar->GetMaximizeWnd();
    if (shown && ::IsWindow(shown) && ::GetParent(shown) != m_hWndMDIClient)
        return; // the frame's own buttons stay
    BOOL maximized = FALSE;
    CMDIChildWnd* child = MDIGetActive(&maximized);
    if (child && maximized)
        bar->SetMaximizeMode(TRUE, child, TRUE);
    else if (bar->GetMaximizeMode())
        bar->SetMaximizeMode(FALSE, nullptr, TRUE);
}

BEGIN_MESSAGE_MAP(CBCGPMDIChildWnd, CMDIChildWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

CBCGPMDIChildWnd::CBCGPMDIChildWnd() = default;
CBCGPMDIChildWnd::~CBCGPMDIChildWnd() = default;

void CBCGPMDIChildWnd::OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd)
{
    CMDIChildWnd::OnMDIActivate(activate, activateWnd, deactivateWnd);
    // The cast gives null when the child sits in a plain CMDIFrameWnd, which has no such buttons
    // to update.
    if (auto* frame = dynamic_cast<CBCGPMDIFrameWnd*>(GetMDIFrame()))
        frame->UpdateMDIButtons();
}

void CBCGPMDIChildWnd::OnSize(UINT type, int cx, int cy)
{
    CMDIChildWnd::OnSize(type, cx, cy);
    // Maximising changes a child's size, so this is where the menu bar hears of it.
    if (auto* frame = dynamic_cast<CBCGPMDIFrameWnd*>(GetMDIFrame()))
        frame->UpdateMDIButtons();
}
