// The main frame's side of the menus' page commands: a command id the menus carry runs through
// CMenuCommands before the frame's message map sees it. Also the drawing-tools bar, the menus'
// check marks, minimising into the notification area and the automatic-trading note.
#include "quotaris/shell/MainFrame.h"

#include "platform/Log.h"
#include "platform/Menu.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/SysParamDlg.h"

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only menu and accelerator commands (no control notification code).
    if (HIWORD(wParam) <= 1 && RunMenuCommand(LOWORD(wParam)))
        return TRUE;
    return CPanehostWnd::OnCommand(wParam, lParam);
}

// ---- the drawing-tools bar ----

bool CMainFrame::ToggleDrawingTools()
{
    if (m_wndToolsBar.GetSafeHwnd() == 0)
        return false;
    const bool show = !DrawingToolsShown();
    m_wndToolsBar.ShowControlBar(show ? TRUE : FALSE, FALSE, FALSE);
    return show;
}

bool CMainFrame::DrawingToolsShown() const { return m_wndToolsBar.GetSafeHwnd() != 0 && m_wndToolsBar.IsVisible(); }

// ---- check marks ----

void CMainFrame::OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu)
{
    CPanehostWnd::OnInitMenuPopup(menu, index, sysMenu);
    if (menu == nullptr || sysMenu)
        return;
    // Each item takes its state from the menus' toggles, else from the update handlers of the
    // active page (its view relays them to the units) and of the frame.
    const int count = menu->GetMenuItemCount();
    for (int i = 0; i < count; ++i) {
        const UINT id = menu->GetMenuItemID(i);
        if (id == 0 || id == UINT(-1))
            continue;
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_pMenu = menu;
        ui.m_nIndex = UINT(i);
        ui.m_nIndexMax = UINT(count);
        const int state = MenuCheckState(id);
        if (state >= 0)
            ui.SetCheck(state);
        else
            ui.DoUpdate(this, FALSE);
    }
}

// ---- the notification area ----

LRESULT CMainFrame::OnSysCommandMsg(WPARAM wParam, LPARAM)
{
    if ((wParam & 0xFFF0) == SC_MINIMIZE && theApp.m_bMinToTray && HideToTray())
        return 0;
    return Default();
}

bool CMainFrame::HideToTray()
{
    NOTIFYICONDATA data = {};
    data.cbSize = sizeof data;
    data.hWnd = m_hWnd;
    data.uID = IDR_MAINFRAME;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAYNOTIFY;
    data.hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
    const CString tip = u"KavorVelmar 专注于专业、平价、实用的证券决策系统！";
    const int n = tip.GetLength() < 63 ? tip.GetLength() : 63;
    for (int i = 0; i < n; ++i)
        data.szTip[i] = tip[i];
    if (!Shell_NotifyIcon(NIM_ADD, &data)) {
        QvLog("main frame: the desktop has no notification area; the window is minimised normally");
        return false;
    }
    m_bInTray = true;
    ShowWindow(SW_HIDE);
    return true;
}

void CMainFrame::RemoveTrayIcon()
{
    if (!m_bInTray)
        return;
    NOTIFYICONDATA data = {};
    data.cbSize = sizeof data;
    data.hWnd = m_hWnd;
    data.uID = IDR_MAINFRAME;
    Shell_NotifyIcon(NIM_DELETE, &data);
    m_bInTray = false;
}

LRESULT CMainFrame::OnTrayNotify(WPARAM, LPARAM lParam)
{
    if (lParam != WM_LBUTTONDOWN && lParam != WM_RBUTTONDOWN)
        return 0;
    RemoveTrayIcon();
    ActivateFrame(SW_SHOWMAXIMIZED);
    return 0;
}

void CMainFrame::OnWindowPosChanged(WINDOWPOS* pos)
{
    CPanehostWnd::OnWindowPosChanged(pos);
    if (m_wndMenuBar.GetSafeHwnd() != 0)
        m_wndMenuBar.SetMaximizeMode(TRUE, this, TRUE);
}

// ---- the automatic-trading note ----

void CMainFrame::OnAutoExchangeNote()
{
    CAutoExchangeNoteDlg dlg(this);
    dlg.DoModal();
}
