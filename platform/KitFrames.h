#pragma once
// The user-interface kit's MDI frame and child bases. The program's main frame and child frames
// derive from these; the kit's bars (menu bar, toolbars, docking, status bar) are added on top of
// them through RecalcLayout, OnCreate and PreCreateWindow.
#include "platform/Frame.h"
#include "platform/KitBars.h"

class PLATFORM_API CBCGPMDIFrameWnd : public CMDIFrameWnd
{
    DECLARE_DYNCREATE(CBCGPMDIFrameWnd)
public:
    CBCGPMDIFrameWnd();
    ~CBCGPMDIFrameWnd() override;

    // Loads the frame's menu (the resource of the same id), which the menu bar shows, then the
    // frame; the workspace's saved bar state is applied once the bars are made.
    BOOL LoadFrame(UINT idResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;
    // Docked bars take their strips; the MDI client gets the rest.
    void RecalcLayout(BOOL notify = TRUE) override;

    void EnableDocking(DWORD align) { m_dockSite.EnableDocking(align); }
    BOOL DockControlBar(CBCGPControlBar* bar, UINT side = 0) { return m_dockSite.DockControlBar(bar, side); }
    void ShowControlBar(CBCGPControlBar* bar, BOOL show, BOOL delay, BOOL activate)
    {
        m_dockSite.ShowControlBar(bar, show, delay, activate);
    }
    CBarDockSite* GetDockSite() { return &m_dockSite; }
    HMENU GetDefaultMenu() const { return m_hMenuDefault; }
    // The menu bar carries the window buttons of the active child while it is maximised, unless
    // the frame put another window's buttons there.
    void UpdateMDIButtons();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

    CBarDockSite m_dockSite;
    HMENU m_hMenuDefault = 0;
};

class PLATFORM_API CBCGPMDIChildWnd : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CBCGPMDIChildWnd)
public:
    CBCGPMDIChildWnd();
    ~CBCGPMDIChildWnd() override;

    void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd) override;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
