#pragma once
// CMainFrame: the program's one main window, the layout framework's frame and at the same time
// the quote manager the data engine fills. It runs the engine's whole-market data (through
// CMainFrameQuotes), the keyboard dispatcher (CKeyboardDispatch), its timers, the logoff on
// closing and the exit event on its destruction.
#include <functional>
#include <optional>

#include "panehost/PanehostWnd.h"
#include "platform/KitBars.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/shell/MenuCommands.h"
#include "quotaris/shell/StatusWnd.h"

class CDetailWnd;
class CKeyBoardWnd;
// The signal thread's alert (wParam a heap CString the frame frees) and the alert prompt's text.
#ifndef WM_SIGNALALERT
#define WM_SIGNALALERT (WM_USER + 141)
#endif
#define WM_ALERTPROMPT (WM_USER + 153)
#define WM_TRAYNOTIFY (WM_USER + 140)

class CMainFrame : public CPanehostWnd, public CMainFrameQuotes, public CMenuCommands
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
    // Set by the start-up before LoadFrame: the start page it makes, hidden, during the loading
    // window's pause, after the frame's own creation has ended there.
    std::function<void()> m_fnStartPage;
    // The frame not yet shown takes the place and size it will have maximised, so that what is
    // made in it before it shows is laid out once, at its final size.
    void TakeMaximizedPlace();
    // Shows the frame maximised; restored, it takes the place it had before TakeMaximizedPlace.
    void ShowMaximized();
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
    virtual int StartAfterHoursDownload(int flagA, BOOL modal, int flagB);

    // Connection, logon, settings, tools and help commands (MainFrameTools.cpp).
    void OnConnect();
    void RunTradeProgram();
    void SetTradeProgram();
    // 0 the file explorer, 1 the calculator, 2 the text editor.
    void StartSystemTool(int tool);
    // Chart-view, signal and page commands (MainFrameViews.cpp).
    // The page dispatcher: a page number (1001-6004) opens its page; others do nothing.
    void OpenPageByNumber(int number);
    // Before screening and signal calculations: logged on, connected, after the close, today's
    // day bars downloaded (or the download run now).
    bool CheckCalcPrecondition();
    void ShowLifeLine();
    void ShowChipRadar(int mode);
    // The one alert prompt the frame keeps (1177, 33582); null until first used.
    CWnd* GetAlertPrompt() const { return m_alertPrompt.p; }

    // Where these commands reach dialogs and units of other parts of the program; tests put
    // doubles in their place.
    // The information dialog showing an address under a title at a size.
    // A local file that cannot be read shows a page of the program's own saying so.
    void ShowLocalPage(const CString& path, const CString& title, int tag, int cx, int cy) override;
    virtual void ShowInfoPage(const CString& address, const CString& title, int cx, int cy);
    // A new alert prompt (dialog 210) centred on the desktop, shown; the caller keeps it or not.
    virtual CWnd* CreateAlertPrompt(const CString& text, const CString& notice);
    // Hands a new text to a shown alert prompt.
    virtual void SetAlertPromptText(CWnd* prompt, const CString& text);
    virtual void RunLogonDialog();
    // The file-open dialog choosing the trade program; false on Cancel.
    virtual bool ChooseTradeProgram(CString& path);
    // The board picker (8.132) with nothing preselected: the picked list kind and id.
    virtual bool RunBoardPicker(int& kind, int& id);
    // The favourites editor (8.131) in mode 4; true on OK.
    virtual bool RunFavoritesEditor();
    // The system-parameter dialog; true on OK with both after-hours settings taken back.
    virtual bool RunSysParamDialog(int& afterHours, int& minutes);
    // The K-line unit's views (the unit's own implementation; tests put doubles in its place).
    virtual class CKLineViews* KLineViews();
    // The information dialog (web pages of the maker's site); made with the frame.
    class CStockInfoDlg* m_pInfoDlg = nullptr;

    // The exit steps ran; the logoff reply or timer 4 closes the frame.
    bool IsCloseAfterLogoff() const { return m_bCloseAfterLogoff; }
    CBCGPMenuBar& GetMenuBar() { return m_wndMenuBar; }
    CBCGPToolBar& GetToolsBar() { return m_wndToolsBar; }
    CStatusWnd& GetStatusBar() { return m_wndStatus; }
    // The keyboard wizard's popup and the value popup (windows made by CreateBars).
    CKeyBoardWnd* GetKeyBoardWnd() const { return m_pKeyBoard; }
    CDetailWnd* GetDetailWnd() const { return m_pDetailWnd; }

    // The current drawing tool (ID_TOOL_POINTER to ID_TOOL_DELETEALL) and the drawing code's byte beside it.
    int m_nCurTool = ID_TOOL_POINTER;
    BYTE m_bToolDrawing = 0;
    // Set by the chart code while the value popup is shown.
    int m_bDetailShown = 0;
    void OnMarketTableApplied() override;

    // The drawing-tools bar, the menus' check marks, the notification area and the note dialog
    // (MainFrameCommands.cpp).
    bool ToggleDrawingTools() override;
    bool DrawingToolsShown() const override;
    // Minimises into the notification area: the icon, then the window hidden. False (and nothing
    // hidden) where the desktop has no notification area.
    bool HideToTray();
    void RemoveTrayIcon();
    bool InTray() const { return m_bInTray; }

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
    // The menus' page commands and command ranges (CMenuCommands) before the message map.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnAppAbout();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg LRESULT OnDataNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnServerReply(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnComStatus(WPARAM wParam, LPARAM lParam);
    afx_msg void OnExitCommand();
    afx_msg void OnLogoutCommand();
    afx_msg void OnShowEngine();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLogonCommand();
    afx_msg void OnConnectCommand();
    afx_msg void OnSysParam();
    afx_msg void OnAfterHoursCommand();
    afx_msg void OnUserInfo();
    afx_msg void OnDistribution();
    afx_msg void OnUpdateDistribution(CCmdUI* ui);
    afx_msg void OnSetTradeProgram();
    afx_msg void OnRunTradeProgram();
    afx_msg void OnSystemTool(UINT id);
    afx_msg void OnHelpBook();
    afx_msg void OnKeyList();
    afx_msg void OnWebSite();
    afx_msg void OnHotline();
    afx_msg LRESULT OnSignalAlert(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAlertPrompt(WPARAM wParam, LPARAM lParam);
    afx_msg void OnOverlay(UINT id);
    afx_msg void OnUpdateOverlay(CCmdUI* ui);
    afx_msg void OnLifeLine();
    afx_msg void OnUpdateLifeLine(CCmdUI* ui);
    afx_msg void OnOverlayFlag();
    afx_msg void OnUpdateOverlayFlag(CCmdUI* ui);
    afx_msg void OnKLineView(UINT id);
    afx_msg void OnUpdateKLineView(CCmdUI* ui);
    afx_msg void OnBreakout();
    afx_msg void OnFundAlert();
    afx_msg void OnHomePage();
    afx_msg void OnEditFavorites();
    afx_msg void OnFavoriteFolder(UINT id);
    afx_msg void OnBondList(UINT id);
    afx_msg void OnMoreBoards();
    afx_msg void OnMinToTray();
    afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
    afx_msg LRESULT OnSysCommandMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
    afx_msg void OnAutoExchangeNote();
    DECLARE_MESSAGE_MAP()

    // The frame's creation after the loading window: the tables, the information dialog, the
    // market tables and the bars; 0 not run yet, 1 done, -1 failed (the frame is not made).
    int FinishCreate();
    bool MakeMenuBar();
    void MakeDuringPause();
    int m_nCreateEnd = 0;
    std::optional<RECT> m_rcNormal; // the place before TakeMaximizedPlace

    CBCGPMenuBar m_wndMenuBar;
    CBCGPToolBar m_wndToolsBar;
    CBitmap m_bmpTools;
    CStatusWnd m_wndStatus;
    bool m_bCloseAfterLogoff = false;
    CKeyBoardWnd* m_pKeyBoard = nullptr;
    CDetailWnd* m_pDetailWnd = nullptr;
    // The kept alert prompt, destroyed and deleted with the frame.
    struct CAlertPromptHolder
    {
        CWnd* p = nullptr;
        ~CAlertPromptHolder();
    } m_alertPrompt;
    // The program flag the overlays use (ID_NEXTDAY_HINT).
    bool m_bOverlayFlag = false;
    // The notification-area icon is there (from HideToTray until a click on it).
    bool m_bInTray = false;
};

enum
{
    ID_DRAWTOOLS_BAR = 134,
    IDR_DRAWTOOLS = 139,
    TIMER_AFTERHOURS = 1,
    TIMER_MARKETTABLE = 2,
    TIMER_STATUSTEXT = 3,
    TIMER_LOGOFF = 4,
    TIMER_CONNECT = 5,
};

// The program's own page shown in place of a local page that cannot be read (the page's title and
// file name in one line), and the built-in address it is registered under.
CString MissingPageHtml(const CString& title, const CString& file);
CString MissingPageAddress(const CString& title, const CString& path);
