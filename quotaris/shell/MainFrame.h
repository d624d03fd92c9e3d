#pragma once
// CMainFrame: the program's one main window, the layout framework's frame and at the same time
// the quote manager the data engine fills. It runs the engine's whole-market data (through
// CMainFrameQuotes), the keyboard dispatcher (CKeyboardDispatch), its timers, the logoff on
// closing and the exit event on its destruction.
#include "panehost/PanehostWnd.h"
#include "platform/KitBars.h"
#include "quotaris/shell/KeyboardDispatch.h"
#include "quotaris/shell/MainFrameQuotes.h"
#include "quotaris/shell/StatusWnd.h"

class CMainFrame : public CPanehostWnd, public CMainFrameQuotes, public CKeyboardDispatch
{
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL LoadFrame(UINT idResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;
    using CPanehostWnd::OnPanehostOpen;
    void OnPanehostOpen(LPCWSTR name) override;

    BOOL CreateBars();
    // The board-quote menu (291) with the favourite folders as its first popup, in place of the
    // menu bar's third button.
    void InsertFavoriteMenuBar(CBCGPMenuBar* bar);
    void RefreshMenuBar();
    void MarkMenuBarButtons();
    void OnLogout();
    // The daily update check: the update dialog runs, and when it could not put files in place the
    // outside update program finishes after the program closes. False when it did not run.
    bool CheckForUpdate();
    // The after-hours download (flag A, modal, flag B); the download dialog joins it here.
    int StartAfterHoursDownload(int flagA, BOOL modal, int flagB);

    // The exit steps ran; the logoff reply or timer 4 closes the frame.
    bool IsCloseAfterLogoff() const { return m_bCloseAfterLogoff; }
    CBCGPMenuBar& GetMenuBar() { return m_wndMenuBar; }
    CBCGPToolBar& GetToolsBar() { return m_wndToolsBar; }
    CStatusWnd& GetStatusBar() { return m_wndStatus; }
    CWnd* GetDetailWnd() const { return m_pDetailWnd; }

    // The current drawing tool (32774, the pointer, to 32785) and the drawing code's byte beside it.
    int m_nCurTool = 32774;
    BYTE m_bToolDrawing = 0;
    // Set by the chart code while the value popup is shown.
    int m_bDetailShown = 0;

protected:
    // CKeyboardDispatch's frame operations.
    void OpenNamedPage(LPCWSTR name) override;
    void FocusActiveChild() override;
    void SendHelperMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SendKeyToActiveView(UINT key) override;
    void RunCommand(UINT id) override;
    void ForwardKeyToWizard(UINT key, LPARAM lParam) override;
    bool ActivatePage(const CString& name) override;
    bool HasActiveChild() override;
    CString GetPrevPage() override;

    void RunExitSteps();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnAppAbout();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg LRESULT OnDataNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnServerReply(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnComStatus(WPARAM wParam, LPARAM lParam);
    afx_msg void OnExitCommand();
    afx_msg void OnLogoutCommand();
    afx_msg void OnShowEngine();
    DECLARE_MESSAGE_MAP()

    CBCGPMenuBar m_wndMenuBar;
    CBCGPToolBar m_wndToolsBar;
    CBitmap m_bmpTools;
    CStatusWnd m_wndStatus;
    CWnd* m_pDetailWnd = nullptr;
    bool m_bCloseAfterLogoff = false;
};

enum
{
    ID_APP_EXIT_TOOLBAR = 32773,
    ID_APP_EXIT_MENU = 33119,
    ID_USER_LOGOUT = 33120,
    ID_SHOW_ENGINE = 33501,
    ID_APP_ABOUT = 57664,
    ID_DRAWTOOLS_BAR = 134,
    IDR_DRAWTOOLS = 139,
    ID_FIRST_DRAWTOOL = 32774,
    ID_LAST_DRAWTOOL = 32785,
    TIMER_AFTERHOURS = 1,
    TIMER_MARKETTABLE = 2,
    TIMER_STATUSTEXT = 3,
    TIMER_LOGOFF = 4,
    TIMER_CONNECT = 5,
};
