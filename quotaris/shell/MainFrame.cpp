#include "quotaris/shell/MainFrame.h"

#include <cstring>

#include "panehost/PanehostChildWnd.h"
#include "panehost/PanehostView.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Sync.h"
#include "quotaris/analysis/DetailWnd.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/quotes/KeyBoardWnd.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/BuiltInSettings.h"
#include "quotaris/shell/SysParamDlg.h"
#include "quotaris/shell/WelcomeDlg.h"
#include "quotaris/shell/ComDllModule.h"
#include "quotaris/shell/QuotarisApp.h"
#include "tickvault/RecvDataEngine.h"

IMPLEMENT_DYNCREATE(CMainFrame, CPanehostWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CPanehostWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_KEYDOWN()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_ACTIVATE()
    ON_MESSAGE(WM_DATA_NOTIFY, &CMainFrame::OnDataNotify)
    ON_MESSAGE(WM_SERVERREPLY, &CMainFrame::OnServerReply)
    ON_MESSAGE(WM_COM_STATUS, &CMainFrame::OnComStatus)
    ON_COMMAND(ID_APP_EXIT_TOOLBAR, &CMainFrame::OnExitCommand)
    ON_COMMAND(ID_APP_EXIT_MENU, &CMainFrame::OnExitCommand)
    ON_COMMAND(ID_USER_LOGOUT, &CMainFrame::OnLogoutCommand)
    ON_COMMAND(ID_SHOW_ENGINE, &CMainFrame::OnShowEngine)
    ON_COMMAND(ID_APP_ABOUT, &CMainFrame::OnAppAbout)
END_MESSAGE_MAP()

namespace {

const int kLogoffReplyLimit = 1024;

CRecvDataEngine* Engine()
{
    return CRecvDataEngine::Instance(nullptr, nullptr);
}

}  // namespace

CMainFrame::CMainFrame() : m_pKeyBoard(new CKeyBoardWnd)
{
    if (CRecvDataEngine* engine = Engine())
        engine->SetQuoteMng(this);
}

CMainFrame::~CMainFrame()
{
    delete m_pDetailWnd;
    delete m_pKeyBoard;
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

    EnableDocking(CBRS_ALIGN_ANY);
    if (!m_wndMenuBar.Create(this))
        return -1;
    m_wndMenuBar.EnableDocking(CBRS_ALIGN_TOP);
    DockControlBar(&m_wndMenuBar);
    MarkMenuBarButtons();

    // The loading window loads the quote cache and the favourite folders while it shows.
    {
        CWelcomeDlg welcome(this, this);
        welcome.DoModal();
    }

    SetTimer(TIMER_AFTERHOURS, 5000, nullptr);
    SetTimer(TIMER_MARKETTABLE, 5000, nullptr);
    if (theApp.m_bQuitRequested)
    {
        CreateBars();
        return 0;
    }
    LoadFinData();
    LoadCqcxData();
    LoadBanKuaiList(theApp.m_bLoggedOn != 0);
    if (CRecvDataEngine* engine = Engine())
    {
        OnMarketTable(engine->_GetMarket(MARKET_SH));
        OnMarketTable(engine->_GetMarket(MARKET_SZ));
    }
    theApp.m_nMarketPending = 1;
    if (!CreateBars())
        return -1;
    return 0;
}

BOOL CMainFrame::CreateBars()
{
    // The keyboard wizard's popup in the client area's bottom right, hidden until keys come.
    if (m_pKeyBoard->GetSafeHwnd() == 0 && !m_pKeyBoard->Create(this))
        QvLog("main frame: the keyboard wizard's window could not be created");
    // The status bar comes with its own part of the program.
    if (m_pDetailWnd == nullptr)
    {
        m_pDetailWnd = new CDetailWnd;
        if (m_pDetailWnd->Create(this))
            CDetailWnd::SetProgramPopup(m_pDetailWnd);
        else
            QvLog("main frame: the value popup could not be created");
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

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    Default();
    info->ptMinTrackSize.x = 650;
    int height = ::GetSystemMetrics(SM_CYSCREEN);
    // A visible taskbar whose bottom lies on the screen keeps a caption button's height.
    if (HWND tray = ::FindWindowW(u"Shell_TrayWnd", nullptr); tray != 0 && ::IsWindowVisible(tray))
    {
        RECT r;
        if (::GetWindowRect(tray, &r) && r.bottom <= height)
            height -= ::GetSystemMetrics(SM_CYSIZE);
    }
    info->ptMaxSize.y = height;
}

void CMainFrame::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    // The value popup taking or giving the activation changes nothing for the frame.
    if (other != nullptr && m_pDetailWnd != nullptr && other->GetSafeHwnd() == m_pDetailWnd->GetSafeHwnd())
        return;
    CPanehostWnd::OnActivate(state, other, minimized);
}

void CMainFrame::OnMarketTableApplied()
{
    m_pKeyBoard->m_wndSmart.BuildIndex();
}

void CMainFrame::MarkMenuBarButtons()
{
    // The brand buttons carry the kit's image flag and image 222 (shown once the kit's shared
    // images hold that many).
    static const char16_t* const kBrand[] = {u"Kavor数据", u"Kavor监测", u"在线交付"};
    for (int i = 0; i < m_wndMenuBar.GetCount(); ++i)
    {
        CBCGPToolbarButton* button = m_wndMenuBar.GetButton(i);
        if (button == nullptr)
            continue;
        for (const char16_t* text : kBrand)
            if (button->m_strText == text)
            {
                button->m_bImage = 1;
                button->SetImage(222);
            }
    }
}

void CMainFrame::InsertFavoriteMenuBar(CBCGPMenuBar* bar)
{
    // "我的自选股": one item per favourite folder, ids from 3001.
    HMENU favorites = ::CreatePopupMenu();
    GetFavoriteMenu(favorites, 3001);
    if (bar == nullptr)
    {
        ::DestroyMenu(favorites);
        return;
    }
    HMENU boards = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_BOARDMENU));
    HMENU first = boards != 0 ? ::GetSubMenu(boards, 0) : 0;
    if (first == 0)
    {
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

void CMainFrame::OpenNamedPage(LPCWSTR name)
{
    OnPanehostOpen(name);
}

void CMainFrame::FocusActiveChild()
{
    if (CMDIChildWnd* child = MDIGetActive())
        child->SetFocus();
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

void CMainFrame::RunCommand(UINT id)
{
    SendMessage(WM_COMMAND, id, 0);
}

void CMainFrame::ForwardKeyToWizard(UINT key, LPARAM lParam)
{
    CInputEdit& input = m_pKeyBoard->m_wndInput;
    if (input.GetSafeHwnd() == 0)
        return;
    input.SetFocus();
    input.SendMessage(WM_KEYDOWN, key, lParam);
}

bool CMainFrame::HasActiveChild()
{
    return MDIGetActive() != nullptr;
}

CString CMainFrame::GetPrevPage()
{
    return theApp.GetPrevPage();
}

bool CMainFrame::ActivatePage(const CString& name)
{
    CMDIChildWnd* active = MDIGetActive();
    for (CWnd* w = active != nullptr ? active->GetWindow(GW_HWNDNEXT) : nullptr; w != nullptr;
         w = w->GetWindow(GW_HWNDNEXT))
    {
        auto* child = DYNAMIC_DOWNCAST(CPanehostChildWnd, w);
        CPanehostDoc* doc = child != nullptr ? child->GetPanehostDoc() : nullptr;
        if (doc == nullptr || !doc->FindCaption(name))
            continue;
        doc->SetRoot();
        doc->ChangeStyle(doc->GetCurrentStyle(), true);
        child->ActivateFrame();
        if (auto* now = DYNAMIC_DOWNCAST(CPanehostChildWnd, MDIGetActive()))
        {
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

LRESULT CMainFrame::OnDataNotify(WPARAM wParam, LPARAM lParam)
{
    CRecvDataEngine* engine = Engine();
    const long long length = engine != nullptr ? engine->GetNotifyLength() : -1;
    return CMainFrameQuotes::OnEngineData(wParam, reinterpret_cast<const BYTE*>(lParam), length);
}

LRESULT CMainFrame::OnComStatus(WPARAM wParam, LPARAM)
{
    if (wParam == 0)
        SetTimer(TIMER_STATUSTEXT, 3000, nullptr);
    // The status bar that shows it comes with its own part of the program.
    return 0;
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    switch (id)
    {
    case TIMER_AFTERHOURS:
        // The after-hours download comes with its own part of the program.
        break;
    case TIMER_MARKETTABLE:
        if (MarketTableDue(theApp.m_bConnected != 0))
            if (CRecvDataEngine* engine = Engine())
                engine->m_LoadDll.WXMarket(m_hWnd);
        break;
    case TIMER_STATUSTEXT:
        KillTimer(TIMER_STATUSTEXT);
        break;
    case TIMER_LOGOFF:
        KillTimer(TIMER_LOGOFF);
        if (m_bCloseAfterLogoff)
            CPanehostWnd::OnClose();
        break;
    case TIMER_CONNECT:
        KillTimer(TIMER_CONNECT);
        break;
    default:
        Default();
        break;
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

void CMainFrame::OnLogoutCommand()
{
    OnLogout();
}

void CMainFrame::OnShowEngine()
{
    if (CRecvDataEngine* engine = Engine())
        engine->ShowEngineWnd();
}

void CMainFrame::OnExitCommand()
{
    PostMessage(WM_CLOSE);
}

LRESULT CMainFrame::OnServerReply(WPARAM wParam, LPARAM lParam)
{
    // The reply is the engine's buffer: it is read as a bounded copy, never terminated in place.
    const long long length = (long long)lParam;
    if (wParam != 0 && length > 0)
    {
        const size_t n = (size_t)(length < kLogoffReplyLimit ? length : kLogoffReplyLimit);
        const CStringA reply(reinterpret_cast<const char*>(wParam), (int)strnlen(reinterpret_cast<const char*>(wParam), n));
        if (reply == "nologin" || reply == "success")
        {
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
        return;  // the logoff reply or timer 4 closes the frame
    if (!theApp.m_bQuitRequested)
    {
        CString question;
        question.Format(u"您确定要退出%s吗？", builtin::kProductTitle);
        if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        // The offer of today's day data before leaving comes with the after-hours download.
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
    if (CRecvDataEngine* engine = Engine())
        engine->Disconnect();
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
