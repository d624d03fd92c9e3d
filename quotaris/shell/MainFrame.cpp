#include "quotaris/shell/MainFrame.h"
#include "platform/ExecutablePath.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/shell/PHDownloadDlg.h"
#include "quotaris/shell/StockInfoDlg.h"

#include <cstring>

#include "panehost/PanehostChildWnd.h"
#include "panehost/PanehostView.h"
#include "platform/Log.h"
#include "platform/PaintWhileHidden.h"
#include "platform/MessageBox.h"
#include "platform/Sync.h"
#include "quotaris/analysis/DetailWnd.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/quotes/KeyBoardWnd.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/services/BuiltInSettings.h"
#include "quotaris/shell/FrameSchedule.h"
#include "patchwell/PatchwellDlg.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Process.h"
#include "tickvault/Profile.h"
#include "quotaris/shell/SysParamDlg.h"
#include "quotaris/shell/WelcomeDlg.h"
#include "quotaris/shell/ComDllModule.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/StatusWnd.h"
#include "tickvault/RecvDataEngine.h"

IMPLEMENT_DYNCREATE(CMainFrame, CPanehostWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CPanehostWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_SIZE()
ON_WM_ACTIVATE()
ON_WM_GETMINMAXINFO()
ON_MESSAGE(WM_DATA_NOTIFY, &CMainFrame::OnDataNotify)
ON_MESSAGE(WM_SERVERREPLY, &CMainFrame::OnServerReply)
ON_MESSAGE(WM_COM_STATUS, &CMainFrame::OnComStatus)
ON_COMMAND(ID_APP_EXIT_TOOLBAR, &CMainFrame::OnExitCommand)
ON_COMMAND(ID_APP_EXIT_MENU, &CMainFrame::OnExitCommand)
ON_COMMAND(ID_USER_LOGOUT, &CMainFrame::OnLogoutCommand)
ON_COMMAND(ID_SHOW_ENGINE, &CMainFrame::OnShowEngine)
ON_COMMAND(ID_APP_ABOUT, &CMainFrame::OnAppAbout)
// Connection, logon, settings, tools and help (MainFrameTools.cpp).
ON_COMMAND(ID_USER_LOGON, &CMainFrame::OnLogonCommand)
ON_COMMAND(ID_ENGINE_CONNECT, &CMainFrame::OnConnectCommand)
ON_COMMAND(ID_SYSTEM_SETTINGS, &CMainFrame::OnSysParam)
ON_COMMAND(ID_AFTERHOURS_DOWNLOAD, &CMainFrame::OnAfterHoursCommand)
ON_COMMAND(ID_USER_INFO, &CMainFrame::OnUserInfo)
ON_COMMAND(ID_DISTRIBUTION, &CMainFrame::OnDistribution)
ON_UPDATE_COMMAND_UI(ID_DISTRIBUTION, &CMainFrame::OnUpdateDistribution)
ON_COMMAND(ID_SET_TRADE_PROGRAM, &CMainFrame::OnSetTradeProgram)
ON_COMMAND(ID_RUN_TRADE_PROGRAM, &CMainFrame::OnRunTradeProgram)
ON_COMMAND_RANGE(ID_SYSTOOL_EXPLORER, ID_SYSTOOL_NOTEPAD, &CMainFrame::OnSystemTool)
ON_COMMAND(ID_HELP_BOOK, &CMainFrame::OnHelpBook)
ON_COMMAND(ID_KEY_LIST, &CMainFrame::OnKeyList)
ON_COMMAND(ID_WEB_SITE, &CMainFrame::OnWebSite)
ON_COMMAND(ID_WEB_SITE_2, &CMainFrame::OnWebSite)
ON_COMMAND(ID_WEB_SITE_3, &CMainFrame::OnWebSite)
ON_COMMAND(ID_SERVICE_HOTLINE, &CMainFrame::OnHotline)
ON_MESSAGE(WM_SIGNALALERT, &CMainFrame::OnSignalAlert)
ON_MESSAGE(WM_ALERTPROMPT, &CMainFrame::OnAlertPrompt)
// Chart views, signals and pages (MainFrameViews.cpp).
ON_COMMAND_RANGE(ID_BAND_SIGNALS, ID_SHORT_SIGNALS, &CMainFrame::OnOverlay)
ON_UPDATE_COMMAND_UI_RANGE(ID_BAND_SIGNALS, ID_SHORT_SIGNALS, &CMainFrame::OnUpdateOverlay)
ON_COMMAND(ID_LIFE_LINE, &CMainFrame::OnLifeLine)
ON_UPDATE_COMMAND_UI(ID_LIFE_LINE, &CMainFrame::OnUpdateLifeLine)
ON_COMMAND(ID_NEXTDAY_HINT, &CMainFrame::OnOverlayFlag)
ON_UPDATE_COMMAND_UI(ID_NEXTDAY_HINT, &CMainFrame::OnUpdateOverlayFlag)
ON_COMMAND_RANGE(ID_CHIP_RADAR, ID_CHIP_RADAR, &CMainFrame::OnKLineView)
ON_COMMAND_RANGE(ID_FUND_FLOW, ID_FUND_FLOW, &CMainFrame::OnKLineView)
ON_COMMAND_RANGE(ID_ENERGY, ID_ENERGY, &CMainFrame::OnKLineView)
ON_UPDATE_COMMAND_UI(ID_CHIP_RADAR, &CMainFrame::OnUpdateKLineView)
ON_UPDATE_COMMAND_UI(ID_FUND_FLOW, &CMainFrame::OnUpdateKLineView)
ON_UPDATE_COMMAND_UI(ID_ENERGY, &CMainFrame::OnUpdateKLineView)
ON_COMMAND(ID_BREAKOUT, &CMainFrame::OnBreakout)
ON_COMMAND(ID_FUND_ALERT, &CMainFrame::OnFundAlert)
ON_COMMAND(ID_HOME_PAGE, &CMainFrame::OnHomePage)
ON_COMMAND(ID_EDIT_FAVORITES, &CMainFrame::OnEditFavorites)
ON_COMMAND_RANGE(ID_FAVORITE_FIRST, ID_FAVORITE_LAST, &CMainFrame::OnFavoriteFolder)
ON_COMMAND_RANGE(ID_QUOTES_SH_BONDS, ID_QUOTES_SZ_BONDS, &CMainFrame::OnBondList)
ON_COMMAND(ID_MORE_BOARDS, &CMainFrame::OnMoreBoards)
ON_COMMAND(ID_MIN_TO_TRAY, &CMainFrame::OnMinToTray)
// Check marks, the notification area and the note dialog (MainFrameCommands.cpp).
ON_WM_INITMENUPOPUP()
ON_MESSAGE(WM_SYSCOMMAND, &CMainFrame::OnSysCommandMsg)
ON_MESSAGE(WM_TRAYNOTIFY, &CMainFrame::OnTrayNotify)
ON_WM_WINDOWPOSCHANGED()
ON_COMMAND(ID_AUTO_EXCHANGE_NOTE, &CMainFrame::OnAutoExchangeNote)
END_MESSAGE_MAP()

namespace {

const int kLogoffReplyLimit = 1024;

// The server's clock as HHMM.
int ServerHhmm()
{
    struct tm now = {};
    const __time64_t t = theApp.GetServerTime();
    if (_localtime64_s(&now, &t) != 0)
        return 0;
    return now.tm_hour * 100 + now.tm_min;
}

CRecvDataEngine* Engine() { return CRecvDataEngine::Instance(nullptr, nullptr); }

} // namespace

CMainFrame::CMainFrame() : m_pKeyBoard(new CKeyBoardWnd)
{
    if (CRecvDataEngine* engine = Engine())
        engine->SetQuoteMng(this);
}

CMainFrame::~CMainFrame()
{
    delete m_pDetailWnd;
    delete m_pKeyBoard;
    m_pDetailWnd = nullptr;
    FreeBanKuaiList();
    FreeZiDingList();
    if (CRecvDataEngine* engine = Engine(); engine != nullptr && engine->GetQuoteMng() == this)
        engine->SetQuoteMng(nullptr);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CPanehostWnd::PreCreateWindow(cs))
        return FALSE;
    // Caption-less: popup, border, system menu, sizing frame, minimise and maximise boxes.
    cs.style = (LONG)0x808F0000;
    return TRUE;
}

BOOL CMainFrame::LoadFrame(UINT idResource, DWORD style, CWnd* parent, CCreateContext* context)
{
    return CPanehostWnd::LoadFrame(idResource, style, parent, context);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CPanehostWnd::OnCreate(cs) == -1)
        return -1;
    theApp.m_pMainWnd = this;
    // A second copy of the program finds this window by the property.
    ::SetPropW(m_hWnd, builtin::kProductTitle, (HANDLE)1);
    CBCGPVisualManager::SetDefaultManager(RUNTIME_CLASS(CBCGPVisualManagerXP));
    CBCGPToolBar::EnableQuickCustomization();

    // The drawing-tools bar: floating, never docked, hidden until the chart shows it.
    if (!m_wndToolsBar.Create(this, 0x404000BC, ID_DRAWTOOLS_BAR) || !m_wndToolsBar.LoadToolBar(IDR_DRAWTOOLS))
        return -1;
    m_wndToolsBar.SetWindowText(u"绘图工具");
    m_wndToolsBar.EnableDocking(0);
    m_wndToolsBar.FloatControlBar(CRect(500, 100, 600, 120), 0, false);
    m_wndToolsBar.ShowControlBar(FALSE);

    // The loading window loads the quote cache and the favourite folders while it shows; its pause
    // (a second's wait after the loads) makes the rest of the frame, the menu bar first, and the
    // start page, hidden.
    {
        CWelcomeDlg welcome(this, this);
        welcome.m_fnDuringPause = [this] { MakeDuringPause(); };
        welcome.DoModal();
    }
    if (m_nCreateEnd == 0 && !MakeMenuBar())
        return -1;

    SetTimer(TIMER_AFTERHOURS, 5000, nullptr);
    SetTimer(TIMER_MARKETTABLE, 5000, nullptr);

    // The day's first start checks for updates (not after an update's restart or offline).
    if (!theApp.m_bNoUpdateCheck && !theApp.m_bQuitRequested) {
        const int today = theApp.GetServerDate();
        if (today != theApp.m_nLastUpdate && CheckForUpdate()) {
            theApp.m_nLastUpdate = today;
            CProfile profile;
            if (profile.Open(0, u"\\SysParam") == 0) {
                profile.Write(u"LastUpdate", (DWORD)today);
                profile.Close();
            }
        }
    }
    if (theApp.m_bQuitRequested) {
        CreateBars();
        return 0;
    }
    return m_nCreateEnd != 0 ? (m_nCreateEnd > 0 ? 0 : -1) : FinishCreate();
}

// The loading window's pause: the loads are done and nothing the rest of the creation reads
// changes before the window's end, unless the day's update check is still to run (it may replace
// files or end the program): then everything waits for the window as before.
void CMainFrame::MakeDuringPause()
{
    if (theApp.m_bQuitRequested || (!theApp.m_bNoUpdateCheck && theApp.GetServerDate() != theApp.m_nLastUpdate))
        return;
    TakeMaximizedPlace();
    m_nCreateEnd = MakeMenuBar() && FinishCreate() == 0 ? 1 : -1;
    if (m_nCreateEnd > 0 && m_fnStartPage)
        m_fnStartPage();
    // The rest of the pause paints the page, and what its first data changes, while hidden: the
    // show then only puts it on the screen.
    if (m_nCreateEnd > 0)
        ::QvPaintWhileHidden(m_hWnd);
}

// The menu bar and the bars' images: nothing before the loading window's pause reads them, so
// they are made there (or after the window, on a start without that pause), not before it.
bool CMainFrame::MakeMenuBar()
{
    if (m_wndMenuBar.GetSafeHwnd() != 0)
        return true;
    if (!m_bmpTools.LoadBitmap(285))
        QvLog("main frame: bitmap 285 could not be loaded");
    EnableDocking(CBRS_ALIGN_ANY);
    if (!m_wndMenuBar.Create(this))
        return false;
    m_wndMenuBar.EnableDocking(CBRS_ALIGN_TOP);
    DockControlBar(&m_wndMenuBar);
    MarkMenuBarButtons();
    return true;
}

void CMainFrame::TakeMaximizedPlace()
{
    if (IsWindowVisible() || m_rcNormal)
        return; // shown, or in its place already
    RECT rc = {};
    GetWindowRect(&rc);
    m_rcNormal = rc;
    // As the window layer maximises: the work area, as the frame's own limits answer it.
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    MINMAXINFO mmi = {};
    mmi.ptMaxSize = POINT {work.right - work.left, work.bottom - work.top};
    mmi.ptMaxPosition = POINT {work.left, work.top};
    mmi.ptMaxTrackSize = POINT {32767, 32767};
    SendMessage(WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    SetWindowPos(nullptr, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainFrame::ShowMaximized()
{
    ShowWindow(SW_MAXIMIZE);
    if (!m_rcNormal)
        return;
    // Already at its maximised size, the frame only learns where it restores to.
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWMAXIMIZED;
    wp.rcNormalPosition = *m_rcNormal;
    ::SetWindowPlacement(m_hWnd, &wp);
}

int CMainFrame::FinishCreate()
{
    LoadFinData();
    LoadCqcxData();
    LoadBanKuaiList(theApp.m_bLoggedOn != 0);
    m_pInfoDlg = new CStockInfoDlg(1, this);
    if (!m_pInfoDlg->Create(IDD_STOCKINFO, this)) {
        QvLog("main frame: the information dialog could not be made");
        delete m_pInfoDlg;
        m_pInfoDlg = nullptr;
    }
    if (CRecvDataEngine* engine = Engine()) {
        OnMarketTable(engine->_GetMarket(MARKET_SH));
        OnMarketTable(engine->_GetMarket(MARKET_SZ));
    }
    theApp.m_nMarketPending = 1;
    if (!CreateBars())
        return -1;
    if (m_wndStatus.GetSafeHwnd() != 0)
        m_wndStatus.SubscribeIndexQuotes();
    return 0;
}

BOOL CMainFrame::CreateBars()
{
    // The keyboard wizard's popup in the client area's bottom right, hidden until keys come.
    if (m_pKeyBoard->GetSafeHwnd() == 0 && !m_pKeyBoard->Create(this))
        QvLog("main frame: the keyboard wizard's window could not be created");

    // The status bar along the bottom.
    if (m_wndStatus.GetSafeHwnd() == 0) {
        if (!m_wndStatus.CreateBar(this))
            return FALSE;
        DockControlBar(&m_wndStatus);
    }

    // The cursor-detail popup: black, a tool window owned by the frame, hidden until the chart
    // code shows it.
    if (m_pDetailWnd == nullptr) {
        m_pDetailWnd = new CDetailWnd;
        if (m_pDetailWnd->Create(this))
            CDetailWnd::SetProgramPopup(m_pDetailWnd);
        else {
            delete m_pDetailWnd;
            m_pDetailWnd = nullptr;
            QvLog("main frame: the cursor-detail popup could not be created");
        }
    }
    RecalcLayout();
    return TRUE;
}

void CMainFrame::OnSize(UINT type, int cx, int cy)
{
    CPanehostWnd::OnSize(type, cx, cy);
    if (m_pKeyBoard->GetSafeHwnd() != 0)
        m_pKeyBoard->Reposition();
    RecalcLayout();
}

void CMainFrame::OnMarketTableApplied()
{
    m_pKeyBoard->m_wndSmart.BuildIndex();
    if (m_wndStatus.GetSafeHwnd() != 0)
        m_wndStatus.SubscribeIndexQuotes();
}

void CMainFrame::MarkMenuBarButtons()
{
    // The brand buttons carry the kit's image flag and image 222 (shown once the kit's shared
    // images hold that many).
    static const char16_t* const kBrand[] = {u"Kavor数据", u"Kavor监测", u"在线交付"};
    for (int i = 0; i < m_wndMenuBar.GetCount(); ++i) {
        CBCGPToolbarButton* button = m_wndMenuBar.GetButton(i);
        if (button == nullptr)
            continue;
        for (const char16_t* text : kBrand)
            if (button->m_strText == text) {
                button->m_bImage = 1;
                button->SetImage(222);
            }
    }
}

void CMainFrame::InsertFavoriteMenuBar(CBCGPMenuBar* bar)
{
    // "我的自选股": one item per favourite folder, ids from 3001.
    HMENU favorites = ::CreatePopupMenu();
    GetFavoriteMenu(favorites, ID_FAVORITE_FIRST);
    if (bar == nullptr) {
        ::DestroyMenu(favorites);
        return;
    }
    HMENU boards = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_BOARDMENU));
    HMENU first = boards != 0 ? ::GetSubMenu(boards, 0) : 0;
    if (first == 0) {
        QvLog("main frame: menu %d is missing; the board menu stays as it is", IDR_BOARDMENU);
        ::DestroyMenu(favorites);
        if (boards != 0)
            ::DestroyMenu(boards);
        return;
    }
    ::ModifyMenuW(first, 0, MF_BYPOSITION | MF_POPUP, (UINT_PTR)favorites, u"我的自选股");
    // The bar's third button becomes "板块报价" with that popup (the button keeps a copy).
    if (bar->GetCount() > 2)
        bar->RemoveButton(2);
    CBCGPToolbarMenuButton button(UINT(-1), first, -1, u"板块报价");
    button.m_bImage = FALSE;
    bar->InsertButton(button, 2);
    ::DestroyMenu(boards);
    bar->AdjustLayout();
}

void CMainFrame::RefreshMenuBar()
{
    InsertFavoriteMenuBar(&m_wndMenuBar);
    MarkMenuBarButtons();
    RecalcLayout();
}

void CMainFrame::OnPanehostOpen(LPCWSTR name)
{
    WCHAR current[260] = {};
    GetCurrentPanehostName(current, 260);
    const CString page(name);
    if (page == u"分类报价" || page == u"综合排名" || page != current)
        CPanehostWnd::OnPanehostOpen(name);
    theApp.AddPageHistory(page);
}

void CMainFrame::OpenNamedPage(LPCWSTR name) { OnPanehostOpen(name); }

void CMainFrame::FocusActiveChild()
{
    CMDIChildWnd* child = MDIGetActive();
    if (!child)
        return;
    // A unit of the page that has the keys already (the one a tab has just shown) keeps them: the
    // page hands its focus to its first unit, where paging keys go nowhere.
    const HWND had = ::GetFocus();
    child->SetFocus();
    if (had && ::IsChild(child->m_hWnd, had) && ::IsWindowVisible(had) && ::GetFocus() != had)
        ::SetFocus(had);
}

void CMainFrame::SendHelperMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* child = DYNAMIC_DOWNCAST(CPanehostChildWnd, MDIGetActive()))
        child->ProcessHelperMessage(message, wParam, lParam);
}

void CMainFrame::SendKeyToActiveView(UINT key)
{
    CMDIChildWnd* child = MDIGetActive();
    CView* view = child != nullptr ? child->GetActiveView() : nullptr;
    if (view != nullptr && ::IsWindow(view->GetSafeHwnd()))
        view->SendMessage(WM_KEYDOWN, key, 0);
}

void CMainFrame::RunCommand(UINT id) { SendMessage(WM_COMMAND, id, 0); }

void CMainFrame::ForwardKeyToWizard(UINT key, LPARAM lParam)
{
    CInputEdit& input = m_pKeyBoard->m_wndInput;
    if (input.GetSafeHwnd() == 0)
        return;
    input.SetFocus();
    input.SendMessage(WM_KEYDOWN, key, lParam);
}

bool CMainFrame::HasActiveChild() { return MDIGetActive() != nullptr; }

CString CMainFrame::GetPrevPage() { return theApp.GetPrevPage(); }

bool CMainFrame::ActivatePage(const CString& name)
{
    CMDIChildWnd* active = MDIGetActive();
    for (CWnd* w = active != nullptr ? active->GetWindow(GW_HWNDNEXT) : nullptr; w != nullptr;
         w = w->GetWindow(GW_HWNDNEXT)) {
        auto* child = DYNAMIC_DOWNCAST(CPanehostChildWnd, w);
        CPanehostDoc* doc = child != nullptr ? child->GetPanehostDoc() : nullptr;
        if (doc == nullptr || !doc->FindCaption(name))
            continue;
        doc->SetRoot();
        doc->ChangeStyle(doc->GetCurrentStyle(), true);
        child->ActivateFrame();
        if (auto* now = DYNAMIC_DOWNCAST(CPanehostChildWnd, MDIGetActive())) {
            now->OnMDIActivate(TRUE, now, nullptr);
            now->SetFocus();
        }
        return true;
    }
    return false;
}

void CMainFrame::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    Default();
    HandleKeyDown(key, repeat, flags);
}

// F10 is a system key: with the focus on no window (as a wizard's Enter leaves it) it comes to the
// frame as one, and it is the frame's company-information key all the same.
void CMainFrame::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_F10 && !(flags & KF_ALTDOWN))
        HandleKeyDown(key, repeat, flags);
    else
        Default();
}

LRESULT CMainFrame::OnDataNotify(WPARAM wParam, LPARAM lParam)
{
    CRecvDataEngine* engine = Engine();
    const long long length = engine != nullptr ? engine->GetNotifyLength() : -1;
    return CMainFrameQuotes::OnEngineData(wParam, reinterpret_cast<const BYTE*>(lParam), length);
}

LRESULT CMainFrame::OnComStatus(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0)
        SetTimer(TIMER_STATUSTEXT, 3000, nullptr);
    if (m_wndStatus.GetSafeHwnd() == 0)
        return 0;
    return m_wndStatus.SendMessage(WM_COM_STATUS, wParam, lParam);
}

void CMainFrame::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    // The cursor-detail popup taking or giving back the activation changes nothing.
    if (other != nullptr && m_pDetailWnd != nullptr && other->GetSafeHwnd() == m_pDetailWnd->GetSafeHwnd())
        return;
    CPanehostWnd::OnActivate(state, other, minimized);
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CPanehostWnd::OnGetMinMaxInfo(info);
    info->ptMinTrackSize.x = 650;
    // Maximised, the frame takes the screen's height, less a caption button's height while a
    // visible task bar sits within the screen.
    const int screen = ::GetSystemMetrics(SM_CYSCREEN);
    int height = screen;
    if (HWND tray = ::FindWindowW(u"Shell_TrayWnd", nullptr); tray != 0 && ::IsWindowVisible(tray)) {
        RECT r = {};
        ::GetWindowRect(tray, &r);
        if (r.bottom <= screen)
            height -= ::GetSystemMetrics(SM_CYSIZE);
    }
    info->ptMaxSize.y = height;
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TIMER_AFTERHOURS:
        // At most once a run: the timer is not set again.
        if (AfterHoursDownloadDue(theApp.m_bPHXZAuto != 0, theApp.m_bConnected != 0, theApp.m_nPHXZLastDate,
                                  theApp.m_nQuoteDate, ServerHhmm(), theApp.m_nPHXZMins)) {
            KillTimer(TIMER_AFTERHOURS);
            StartAfterHoursDownload(1, TRUE, 0);
        }
        break;
    case TIMER_MARKETTABLE:
        if (MarketTableDue(theApp.m_bConnected != 0))
            if (CRecvDataEngine* engine = Engine())
                engine->m_LoadDll.WXMarket(m_hWnd);
        break;
    case TIMER_STATUSTEXT: KillTimer(TIMER_STATUSTEXT); break;
    case TIMER_LOGOFF:
        KillTimer(TIMER_LOGOFF);
        if (m_bCloseAfterLogoff)
            CPanehostWnd::OnClose();
        break;
    case TIMER_CONNECT:
        KillTimer(TIMER_CONNECT);
        OnConnect();
        break;
    default: Default(); break;
    }
}

void CMainFrame::OnLogout()
{
    if (!theApp.m_bLoggedOn)
        return;
    CString text;
    text.Format(u"stocklogout.do?params=%s", (LPCWSTR)theApp.m_strSessionParams);
    CStringA narrow(text);
    if (CRecvDataEngine* engine = Engine())
        engine->m_LoadDll.WXLogoff(narrow.GetBuffer(), narrow.GetLength() + 1);
    narrow.ReleaseBuffer();
}

void CMainFrame::OnLogoutCommand() { OnLogout(); }

void CMainFrame::OnShowEngine()
{
    if (CRecvDataEngine* engine = Engine())
        engine->ShowEngineWnd();
}

void CMainFrame::OnExitCommand() { PostMessage(WM_CLOSE); }

LRESULT CMainFrame::OnServerReply(WPARAM wParam, LPARAM lParam)
{
    // The reply is the engine's buffer: it is read as a bounded copy, never terminated in place.
    const long long length = (long long)lParam;
    if (wParam != 0 && length > 0) {
        const size_t n = (size_t)(length < kLogoffReplyLimit ? length : kLogoffReplyLimit);
        const CStringA reply(reinterpret_cast<const char*>(wParam),
                             (int)strnlen(reinterpret_cast<const char*>(wParam), n));
        if (reply == "nologin" || reply == "success") {
            theApp.m_bLoggedOn = 0;
            theApp.m_bConnected = 0;
            if (CRecvDataEngine* engine = Engine())
                engine->Disconnect();
        }
    }
    if (m_bCloseAfterLogoff)
        CPanehostWnd::OnClose();
    return 0;
}

void CMainFrame::OnClose()
{
    if (m_bCloseAfterLogoff)
        return; // the logoff reply or timer 4 closes the frame
    if (!theApp.m_bQuitRequested) {
        CString question;
        question.Format(u"您确定要退出%s吗？", builtin::kProductTitle);
        if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        struct tm now = {};
        const __time64_t t = theApp.GetServerTime();
        _localtime64_s(&now, &t);
        if (AfterHoursOfferAtClose(theApp.m_bConnected != 0, theApp.m_nPHXZLastDate, theApp.m_nQuoteDate, ServerHhmm(),
                                   now.tm_wday + 1) &&
            AfxMessageBox(u"退出本系统前，要下载今天的日线数据吗？", MB_YESNO | MB_ICONQUESTION) == IDYES)
            StartAfterHoursDownload(1, TRUE, 0);
    }
    RunExitSteps();
}

void CMainFrame::RunExitSteps()
{
    m_bCloseAfterLogoff = true;
    const bool loggedOn = theApp.m_bLoggedOn != 0;
    OnLogout();
    SaveQuoteCache();
    SaveZiDingList();
    SaveKLineLayout(this, loggedOn);
    SaveCqcxData();
    SaveBanKuaiList();
    SavePoolList();
    if (loggedOn)
        SetTimer(TIMER_LOGOFF, 5000, nullptr);
    else
        CPanehostWnd::OnClose();
}

void CMainFrame::OnDestroy()
{
    RemoveTrayIcon();
    if (CRecvDataEngine* engine = Engine())
        engine->Disconnect();
    if (m_pInfoDlg != nullptr) {
        m_pInfoDlg->DestroyWindow();
        delete m_pInfoDlg;
        m_pInfoDlg = nullptr;
    }
    CPanehostWnd::OnDestroy();
    SetEvent(theApp.m_hExitEvent);
}

// The class library's standard about command; the application has no command routing of its own,
// so the frame answers it.
void CMainFrame::OnAppAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

bool CMainFrame::CheckForUpdate()
{
    // One check at a time on this machine; the handle stays open until the program ends.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"zembra_Quotaris_all");
    if (mutex == 0)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        CString text;
        text.Format(u"您已经运行了%s，升级检查未能执行！", builtin::kProductTitle);
        AfxMessageBox(text);
        return false;
    }
    if (theApp.m_hUpdateMutex != 0)
        CloseHandle(theApp.m_hUpdateMutex);
    theApp.m_hUpdateMutex = mutex;

    CPatchwellDlg dlg(this);
    dlg.m_bAutoUpdate = true;
    dlg.m_bHidden = false;
    dlg.m_bShowNoUpdate = false;
    dlg.DoModal();
    if (dlg.m_bNeedCopy) {
        // The outside update program finishes once this program has ended (it waits for the
        // mutex). The frame closes right after its creation; the token stays off the command line.
        theApp.m_bQuitRequested = 1;
        theApp.m_bUpdateHandOver = 1;
        PostMessage(WM_CLOSE);
        CStringArray args;
        args.Add(u"-copy");
        // Where this program really is, to be started again: not always the program folder.
        args.Add(CString(qv::ExecutablePath().c_str()));
        CStringArray env;
        env.Add(u"QUOTARIS_LOGON_TOKEN=" + theApp.m_strSessionParams);
        PROCESS_INFORMATION pi {};
        if (QvCreateProcessWithEnvironment(theApp.m_strAppDir + u"\\Update.exe", args, env, theApp.m_strAppDir, 0, &pi))
            CloseHandle(pi.hProcess);
        else
            QvLog("main frame: the update program could not be started (error %u)", (unsigned)GetLastError());
    }
    return true;
}

int CMainFrame::StartAfterHoursDownload(int flagA, BOOL modal, int flagB)
{
    if (modal) {
        CPHDownloadDlg dlg(this, flagA != 0, flagB != 0);
        dlg.DoModal();
        return 0;
    }
    // Modeless: a child of the frame, centred in its client area; it deletes itself when it closes.
    class CModelessPHDownload : public CPHDownloadDlg
    {
    public:
        using CPHDownloadDlg::CPHDownloadDlg;
        void PostNcDestroy() override { delete this; }
    };
    auto* dlg = new CModelessPHDownload(this, flagA != 0, flagB != 0);
    dlg->m_bModeless = true;
    if (!dlg->Create(IDD_PHDOWNLOAD, this)) {
        delete dlg;
        return 0;
    }
    dlg->CenterWindow(this);
    dlg->ShowWindow(SW_SHOW);
    return 0;
}
