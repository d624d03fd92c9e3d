#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/shell/SettingsFiles.h"
#include "quotaris/shell/HTTPDataMng.h"
#include "quotaris/shell/MessageWnd.h"

#include <cstdlib>

#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "platform/Log.h"
#include "platform/LogFile.h"
#include "platform/MessageBox.h"
#include "platform/Sync.h"
#include "panehost/Markup.h"
#include "panehost/PanehostHelper.h"
#include "platform/Conversions.h"
#include "platform/Wnd.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/BSGenThread.h"
#include "quotaris/res/AuthoredLayout.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/ArchiveUnpack.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/services/BuiltInSettings.h"
#include "quotaris/shell/LogonDlg.h"
#include "quotaris/shell/LogonSession.h"
#include "quotaris/shell/SpeedTestDlg.h"
#include "quotaris/shell/StockInfoNode.h"
#include "quotaris/quotes/KeyBoardWnd.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisDoc.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/FileScrambler.h"
#include "tickvault/RecvDataEngine.h"
#include "quotaris/shell/SavedSecret.h"
#include "quotaris/shell/UnitRegistry.h"
#include "tickvault/Profile.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"
#include "patchwell/UpdateVerify.h"

CQuotarisApp theApp;
CRITICAL_SECTION g_csMessageList;

namespace {

// Whether every chart pane shown in the frame has had its first answer (data, or none).
bool StartPageHasData(HWND frame)
{
    struct Walk
    {
        int panes = 0, waiting = 0;
    } walk;
    EnumChildWindows(
        frame,
        [](HWND h, LPARAM p) -> BOOL {
            auto* view = dynamic_cast<CATTLineView*>(CWnd::FromHandlePermanent(h));
            if (view != nullptr && ::IsWindowVisible(h)) {
                auto* w = reinterpret_cast<Walk*>(p);
                ++w->panes;
                if (view->m_nDataState == 0)
                    ++w->waiting;
            }
            return TRUE;
        },
        (LPARAM)&walk);
    return walk.panes > 0 && walk.waiting == 0;
}

// Ports are 16-bit fields: the low 16 bits, unsigned.
int Low16(DWORD value) { return (int)(uint16_t)value; }

} // namespace

CQuotarisApp::CQuotarisApp() : CWinApp(builtin::kProductTitle), CBCGPWorkspace(TRUE)
{
    // The units reach the application through its services from the first moment.
    SetUnitServices(this);
    m_hExitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hSignalReplyEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    WCHAR module[1024] = {};
    const DWORD n = GetModuleFileNameW(0, module, 1023);
    const CString path(module, (int)n);
    const int cut = path.ReverseFind(u'\\');
    if (cut >= 0)
        m_strAppDir = path.Left(cut);
}

CQuotarisApp::~CQuotarisApp()
{
    if (m_hSignalReplyEvent != 0)
        CloseHandle(m_hSignalReplyEvent);
    if (m_hExitEvent != 0)
        CloseHandle(m_hExitEvent);
}

CString CQuotarisApp::GetSetting(const WCHAR* name, const WCHAR* builtIn)
{
    CProfile profile;
    CString value;
    if (profile.OpenReadOnly(0, u"\\SysParam") == 0) {
        profile.Read(name, value);
        profile.Close();
    }
    value.Trim();
    return value.IsEmpty() ? CString(builtIn) : value;
}

CString CQuotarisApp::GetDefaultServerList()
{
    CString list;
    list.Format(u"%s;%s;", u"备用服务器", (LPCWSTR)GetSetting(u"DefaultServerHost", builtin::kDefaultServerHost));
    return list;
}

CString CQuotarisApp::GetServerIp()
{
    std::lock_guard<std::recursive_mutex> hold(m_csServers);
    return m_strServerIp;
}

void CQuotarisApp::SetServerIp(const CString& host)
{
    std::lock_guard<std::recursive_mutex> hold(m_csServers);
    m_strServerIp = host;
}

bool CQuotarisApp::InitAppResources()
{
    if (!LoadSysParam())
        return false;
    if (m_imgSmall.GetSafeHandle() == 0 && !m_imgSmall.Create(130, 12, 1, RGB(255, 0, 255)))
        QvLog("start-up: bitmap 130 (the news icons) is missing");
    if (m_penFrame.GetSafeHandle() == 0)
        m_penFrame.CreatePen(PS_SOLID, 1, RGB(132, 0, 0));
    if (m_pNewsLock == nullptr)
        m_pNewsLock = new CCriticalSection;
    m_nNewsLockCount = 0;
    srand((unsigned)_time64(nullptr));
    return true;
}

bool CQuotarisApp::LoadSysParam()
{
    CProfile profile;
    if (profile.OpenReadOnly(0, u"\\SysParam") != 0)
        return true;
    DWORD value = 0;
    profile.Read(u"QVMMDefault", value = 1);
    m_bQVMMDefault = value == 1;
    profile.Read(u"PHXZAuto", value = 0);
    m_bPHXZAuto = value == 1;
    profile.Read(u"PHXZMins", value = 30);
    m_nPHXZMins = (int)value;
    profile.Read(u"MinToTray", value = 0);
    m_bMinToTray = value == 1;
    profile.Read(u"Alarm", value = 0);
    m_bAlarm = value == 1;
    CString text;
    profile.Read(u"ProxyServer", text = CString());
    m_strProxyServer = text;

    {
        std::lock_guard<std::recursive_mutex> hold(m_csServers);
        const CString builtIn = GetDefaultServerList();
        profile.Read(u"ServerList", text = builtIn);
        m_strServerList = text;
        ParseServerList();
        if (m_arrServerHosts.GetSize() == 0) {
            m_strServerList = builtIn;
            ParseServerList();
        }
        const CString first = m_arrServerHosts.GetSize() > 0 ? m_arrServerHosts[0] : CString();
        profile.Read(u"ServerIp", text = first);
        // An empty stored host counts as none: the list's first, not the built-in host.
        m_strServerIp = text.IsEmpty() ? first : text;
    }

    profile.Read(u"Port", value = builtin::kDefaultPort);
    m_nPort = Low16(value);
    {
        std::lock_guard<std::recursive_mutex> hold(m_csServers);
        for (INT_PTR i = 0; i < m_arrServers.GetSize(); ++i)
            m_arrServers[i].nPort = m_nPort > 0 ? m_nPort : builtin::kDefaultPort;
    }
    profile.Read(u"ProxyPort", value = 0);
    m_nProxyPort = Low16(value);
    profile.Read(u"UseProxyType", value = (DWORD)m_nProxyType);
    m_nProxyType = (int)value;
    profile.Read(u"ProxyAcctUsed", value = (DWORD)m_nProxyAcctUsed);
    m_nProxyAcctUsed = (int)value;
    profile.Read(u"ProxyAcctName", text = CString());
    m_strProxyAcctName = text;
    profile.Read(u"ProxyAcctPwd", text = CString());
    m_strProxyAcctPwd = ReadSecretSetting(text);
    profile.Read(u"TradeProgram", text = CString());
    m_strTradeProgram = text;
    profile.Read(u"PHXZLastDate", value = (DWORD)m_nPHXZLastDate);
    m_nPHXZLastDate = (int)value;
    profile.Read(u"SpeedTest", value = (DWORD)m_nSpeedTest);
    m_nSpeedTest = (int)value;
    profile.Close();
    return true;
}

void CQuotarisApp::ParseServerList()
{
    std::lock_guard<std::recursive_mutex> hold(m_csServers);
    m_arrServerNames.RemoveAll();
    m_arrServerHosts.RemoveAll();
    int start = 0;
    bool name = true;
    for (int semi = m_strServerList.Find(u';'); semi >= 0; semi = m_strServerList.Find(u';', start)) {
        const CString piece = m_strServerList.Mid(start, semi - start);
        if (name)
            m_arrServerNames.Add(piece);
        else
            m_arrServerHosts.Add(piece);
        name = !name;
        start = semi + 1;
    }
    m_arrServers.RemoveAll();
    for (int i = 0; i < (int)m_arrServerNames.GetSize() && i < (int)m_arrServerHosts.GetSize(); ++i) {
        STOCK_SERVER_INFO info;
        info.nNumber = i;
        info.strName = m_arrServerNames[i];
        info.strHost = m_arrServerHosts[i];
        // The connect test tries the port the program will use.
        info.nPort = m_nPort > 0 ? m_nPort : builtin::kDefaultPort;
        m_arrServers.Add(info);
    }
}

void CQuotarisApp::SaveServerList()
{
    CProfile profile;
    if (profile.Open(0, u"\\SysParam") != 0)
        return;
    profile.Write(u"ServerList", m_strServerList);
    profile.Close();
}

__time64_t CQuotarisApp::GetServerTime()
{
    if (m_bLoggedOn)
        return m_nServerTimeBase + (DWORD)(GetTickCount() - m_dwLogonTick) / 1000;
    return _time64(nullptr);
}

int CQuotarisApp::GetServerDate()
{
    const __time64_t now = GetServerTime();
    struct tm t = {};
    if (_localtime64_s(&t, &now) != 0)
        return 0;
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

int CQuotarisApp::AddFavorite(int market, CString code, int folder, bool checkLimit)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    CArray<stockDefine>* list = mng != nullptr ? mng->GetFavoriteList(folder) : nullptr;
    if (list == nullptr)
        return 3;
    const int length = code.GetLength();
    const bool valid = market == 3 ? length == 5 : (market == 0x4853 || market == 0x5A53) && length == 6;
    if (!valid)
        return 3;
    const int limit = 300;
    if (checkLimit && list->GetSize() >= limit) {
        CString text;
        text.Format(u"每个自选股文件夹最多可容纳%d个股票，请放到另一个自选股文件夹！", limit);
        AfxMessageBox(text);
        return 2;
    }
    const CStringA narrow(code);
    for (int i = 0; i < (int)list->GetSize(); ++i) {
        const stockDefine& s = list->GetAt(i);
        if (s.market == (uint16_t)market && narrow == CStringA(s.code, (int)strnlen(s.code, sizeof(s.code))))
            return 1;
    }
    stockDefine added = {};
    added.index = -1;
    added.market = (uint16_t)market;
    strncpy(added.code, narrow, sizeof(added.code) - 1);
    // Requests name a member by its place in the quote cache: resolved now, not at the next start.
    QUOTEREC rec;
    if (mng->GetRecord((unsigned short)market, code, rec, false))
        added.index = rec.index;
    list->Add(added);
    mng->SaveZiDingList();
    return 0;
}

bool CQuotarisApp::RemoveFavorite(int market, CString code, int folder)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    CArray<stockDefine>* list = mng != nullptr ? mng->GetFavoriteList(folder) : nullptr;
    if (list == nullptr || list->GetSize() == 0)
        return false;
    const CStringA narrow(code);
    for (int i = 0; i < (int)list->GetSize(); ++i) {
        const stockDefine& s = list->GetAt(i);
        if (s.market == (uint16_t)market && narrow == CStringA(s.code, (int)strnlen(s.code, sizeof(s.code)))) {
            list->RemoveAt(i);
            mng->SaveZiDingList();
            return true;
        }
    }
    return false;
}

void CQuotarisApp::AddPageHistory(CString name)
{
    if (name.Find(u"股同列") >= 0)
        name = u"多股同列";
    for (int i = 0; i < (int)m_arrPageHistory.GetSize(); ++i)
        if (m_arrPageHistory[i] == name) {
            m_arrPageHistory.RemoveAt(i);
            break;
        }
    m_arrPageHistory.Add(name);
    m_nPageHistoryPos = (int)m_arrPageHistory.GetSize() - 1;
}

CString CQuotarisApp::GetPrevPage()
{
    const int n = (int)m_arrPageHistory.GetSize();
    if (n < 2)
        return CString();
    --m_nPageHistoryPos;
    if (m_nPageHistoryPos < 0 || m_nPageHistoryPos >= n)
        m_nPageHistoryPos = n - 1;
    return m_arrPageHistory[m_nPageHistoryPos];
}

namespace {

BOOL CALLBACK FindAppWindow(HWND hwnd, LPARAM out)
{
    if (GetPropW(hwnd, builtin::kProductTitle) == (HANDLE)1) {
        *reinterpret_cast<HWND*>(out) = hwnd;
        return FALSE;
    }
    return TRUE;
}

bool FileThere(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// A layout description the frame can start from: well-formed, naming at least one page.
bool IsUsableLayout(const CString& text)
{
    CMarkup xml;
    return !text.IsEmpty() && xml.SetDoc(text) && xml.FindChildElem(u"Panehost");
}

} // namespace

CString ResourceUrl()
{
    WCHAR module[260] = {};
    const DWORD n = GetModuleFileNameW(0, module, 260);
    if (n == 0 || n >= 260)
        return CString();
    CString url;
    url.Format(u"res://%s/", module);
    return url;
}

bool CQuotarisApp::MoveStagedUpdateProgram(const CString& appDir)
{
    const CString staged = appDir + u"\\Update\\Update.exe";
    if (!FileThere(staged))
        return false;
    if (!PatchwellVouchesForStagedUpdater(appDir))
        return false; // logged by the check; the old program stays
    // One rename: either the new file is in place or the old one is untouched.
    if (!MoveFileExW(staged, appDir + u"\\Update.exe", MOVEFILE_REPLACE_EXISTING)) {
        QvLog("start-up: Update\\Update.exe could not replace the program folder's copy (error %u); the old one stays",
              (unsigned)GetLastError());
        return false;
    }
    QvLog("start-up: the update program was renewed from the update folder");
    return true;
}

void CQuotarisApp::SetCommandLine(int argc, char** argv)
{
    m_arrArgs.RemoveAll();
    for (int i = 1; i < argc; ++i)
        m_arrArgs.Add(QvFromUtf8(argv[i]));
}

bool CQuotarisApp::HasOption(LPCWSTR option) const
{
    for (int i = 0; i < (int)m_arrArgs.GetSize(); ++i)
        if (m_arrArgs[i] == option)
            return true;
    return false;
}

CString CQuotarisApp::OptionValue(LPCWSTR option) const
{
    for (int i = 0; i + 1 < (int)m_arrArgs.GetSize(); ++i)
        if (m_arrArgs[i] == option)
            return m_arrArgs[i + 1];
    return CString();
}

// Start-up steps 18, 20, 21 and 22 on the frame not yet shown: the keyboard wizard's index, the
// unit classes, the layout's frames and the start page with its first requests. Answers the
// window the start page gave the focus to.
HWND CQuotarisApp::MakeStartPage(CMainFrame* frame, CMultiDocTemplate* tpl)
{
    frame->TakeMaximizedPlace();
    frame->GetMenuBar().CreateFromMenu(frame->GetDefaultMenu(), TRUE);

    // 18. The keyboard wizard's index.
    if (CKeyBoardWnd* wizard = frame->GetKeyBoardWnd())
        wizard->m_wndSmart.BuildIndex();

    // 20. The unit classes and frame helpers that have landed, in the layout's order.
    RegisterQuotarisUnits();

    // 21. The frames of the layout description.
    frame->InitializeByDoc(tpl, m_strLayout);

    // 22. The start page.
    frame->OpenPageTab(u"个股分析", u"技术分析");
    UNIT_SETSTOCK stock;
    stock.strCode = frame->m_strCurCode;
    stock.nMarket = frame->m_nCurMarket;
    BroadcastUnitCommand(UCMD_SETSTOCK, (LPARAM)&stock);
    UNIT_SELECTTAB tab;
    tab.nMode = 1;
    tab.nPageId = 102;
    std::char_traits<WCHAR>::copy(tab.szName, u"主力", 2);
    tab.bSelect = true;
    BroadcastUnitCommand(UCMD_SELECTTAB, (LPARAM)&tab);
    // The charts start with the short-term signal set and the life line.
    frame->SendMessage(WM_COMMAND, ID_SHORT_SIGNALS, 0);
    frame->ShowLifeLine();
    frame->RefreshMenuBar();
    return ::GetFocus();
}

BOOL CQuotarisApp::InitInstance()
{
    // 1. An update's new Update.exe replaces the old one only through the updater's check.
    MoveStagedUpdateProgram(m_strAppDir);

    CWinApp::InitInstance();
    QuotarisRegisterResources();
    // The application object was made before the program's resources were registered.
    m_hInstance = AfxGetInstanceHandle();

    // 3. Single instance: the first copy's window is raised and this one ends.
    m_hSingleInstance = CreateMutexW(nullptr, TRUE, builtin::kProductTitle);
    const DWORD created = GetLastError();
    if (m_hSingleInstance != 0)
        ReleaseMutex(m_hSingleInstance);
    if (created == ERROR_ALREADY_EXISTS) {
        HWND other = 0;
        EnumWindows(FindAppWindow, (LPARAM)&other);
        if (other != 0) {
            ShowWindow(other, SW_MAXIMIZE);
            SetForegroundWindow(other);
        }
        return FALSE;
    }

    // The log goes to the program folder too, where a user finds what was dropped and why.
    CreateDirectoryW(m_strAppDir + u"\\Log", nullptr);
    if (!QvSetRotatingLogFile(qv::HostPath(m_strAppDir + u"\\Log\\quotaris.log").c_str(), 1ul << 20))
        QvLog("start-up: Log\\quotaris.log cannot be opened; the log goes to standard error only");
    // Damaged settings are kept aside before anything reads them or saves over them.
    CheckSettingsFiles(m_strAppDir);

    // 4. The built-in pages.
    if (FileThere(m_strAppDir + u"\\html.zip"))
        MoveFileExW(m_strAppDir + u"\\html.zip", m_strAppDir + u"\\Data\\html.zip", MOVEFILE_REPLACE_EXISTING);
    UnpackArchive(m_strAppDir + u"\\Data", u"html.zip");

    // 5. The layout description.
    m_strLayout.Empty();
    if (!ReadScrambledText(m_strAppDir + u"\\StockBase.dat", m_strLayout) || !IsUsableLayout(m_strLayout)) {
        // A damaged description would start an empty window: the user is told once, and the
        // program starts with the layout it ships with (the file itself is left as it is).
        QvLog("start-up: StockBase.dat is damaged; dropped whole, the built-in authored layout is used");
        AfxMessageBox(u"布局描述文件 StockBase.dat 已损坏，程序将使用自带的默认布局启动。", MB_ICONWARNING);
        m_strLayout = QvFromUtf8(AuthoredLayoutText());
    }
    m_strAppSite = CPanehostWnd::GetAppSite(m_strLayout);
    // The HTTP download manager (and its worker thread) is made by its first request, with this
    // host: nothing asks it for one during the start.
    m_strHttpHost = m_strAppSite;

    // 6. A restart after an update skips the update check.
    if (m_arrArgs.GetSize() >= 1) {
        CString first = m_arrArgs[0];
        if (!first.IsEmpty() && (first[0] == u'-' || first[0] == u'/'))
            first = first.Mid(1);
        if (first.CompareNoCase(u"restart") == 0)
            m_bNoUpdateCheck = 1;
    }

    // 9. Options and shared resources.
    if (!InitAppResources()) {
        AfxMessageBox(u"应用程序初始化失败");
        return FALSE;
    }

    // 10. The kit's saved workspace state is dropped: every start shows the layout description's.
    SetApplicationKey(u"Software\\Quotaris Applications Register\\Quotaris");
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, GetApplicationKey(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        SHDeleteKeyW(key, u"Settings");
        SHDeleteKeyW(key, u"BCGPanehost");
        RegFlushKey(key);
        RegCloseKey(key);
    }

    // 11. The data engine.
    if (CRecvDataEngine::Instance(&m_comModule, &m_dataModule) == nullptr) {
        AfxMessageBox(u"初始化数据模块时失败!");
        return FALSE;
    }

    // 12. The speed test before the logon, when asked for; the server it chooses is the one the
    // logon connects to (the communication library reads the settings with each logon).
    if (m_nSpeedTest) {
        CSpeedTestDlg test(1, nullptr);
        test.DoModal();
    }

    // 13. The logon dialog; a start without a display (--guest) runs the guest logon directly.
    if (m_strSessionParams.IsEmpty()) {
        bool online = false;
        if (!HasOption(u"--guest")) {
            if (m_pLogonDlg == nullptr)
                m_pLogonDlg = new CLogonDlg(nullptr);
            online = m_pLogonDlg->DoModal() == IDOK;
        } else {
            // What the dialog would read: the day of the last update check.
            CProfile profile;
            if (profile.OpenReadOnly(0, u"\\SysParam") == 0) {
                DWORD last = (DWORD)m_nLastUpdate;
                profile.Read(u"LastUpdate", last);
                m_nLastUpdate = (int)last;
                profile.Close();
            }
            CLogonSession session;
            if (session.StartGuest()) {
                const DWORD start = GetTickCount();
                MSG msg;
                while (session.GetState() == CLogonSession::BUSY || session.GetState() == CLogonSession::WAITING) {
                    if (GetTickCount() - start > 15000)
                        break;
                    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE))
                        DispatchMessageW(&msg);
                    // The last reply ends the wait at once, not after a nap with nothing to come.
                    if (session.GetState() != CLogonSession::BUSY && session.GetState() != CLogonSession::WAITING)
                        break;
                    // The replies come as messages: woken by the next one posted. The market
                    // table comes sent, served inside the wait without ending it: the wait is short.
                    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
                }
                online = session.GetState() == CLogonSession::DONE;
                QvLog("start-up: %s", QvToUtf8(session.GetStatus()).c_str());
            }
        }
        if (!online) {
            // As when the logon is cancelled: offline, no update check.
            if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
                engine->Disconnect();
            m_bNoUpdateCheck = 1;
        }
    }

    // 14. The message lists' program-wide lock.
    if (!m_bMessageLockMade) {
        InitializeCriticalSection(&g_csMessageList);
        m_bMessageLockMade = true;
    }

    // The ticker's ring, which the status bar fills when the frame makes it.
    if (m_pInfoNodeList == nullptr)
        m_pInfoNodeList = new CStockInfoNodeList(INFONODE_CHANNEL);
    if (m_ilInfoBullets.GetSafeHandle() == 0)
        m_ilInfoBullets.Create(130, 12, 1, RGB(255, 0, 255));

    // 15, 16. The pages' template and the main frame.
    auto* tpl = new CMultiDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CQuotarisDoc), RUNTIME_CLASS(CChildFrame),
                                      RUNTIME_CLASS(CQuotarisView));
    AddDocTemplate(tpl);
    auto* frame = new CMainFrame;
    // The frame's creation makes the start page during the loading window's pause, hidden; a
    // start without that pause (the day's first, with its update check) makes it after.
    bool pageMade = false;
    HWND pageFocus = 0;
    frame->m_fnStartPage = [this, frame, tpl, &pageMade, &pageFocus] {
        pageFocus = MakeStartPage(frame, tpl);
        pageMade = true;
    };
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        // A frame whose creation failed has already deleted itself (PostNcDestroy), and with
        // itself the application's pointer to it.
        m_pMainWnd = nullptr;
        return FALSE;
    }
    frame->m_fnStartPage = nullptr;
    m_pMainWnd = frame;

    // 17. The shell command is "nothing": the program opens no document files; a file named on the
    // command line is left alone.
    for (int i = 0; i < (int)m_arrArgs.GetSize(); ++i) {
        const CString& a = m_arrArgs[i];
        if (a.IsEmpty() || a[0] == u'-' || a[0] == u'/' || a.CompareNoCase(u"restart") == 0) {
            if (a == u"--snapshot")
                ++i; // its value
            continue;
        }
        QvLog("start-up: the command-line argument \"%s\" names no document; ignored", QvToUtf8(a).c_str());
    }
    if (!pageMade)
        pageFocus = MakeStartPage(frame, tpl);

    // 19. Shown maximised, the start page whole. The activation hands the focus to every unit in
    // turn; it goes back where the start page put it, as when the page was made on the shown frame.
    frame->ShowMaximized();
    if (::IsWindow(pageFocus) && ::IsChild(frame->GetSafeHwnd(), pageFocus))
        ::SetFocus(pageFocus);
    frame->UpdateWindow();

    // 23. Offline without automatic connection: the engine's connection window.
    if (!m_bConnected && m_nAutoWX == 0)
        frame->PostMessage(WM_COMMAND, ID_SHOW_ENGINE, 0);

    // 24. The daily buy/sell signal thread, kept joinable: the exit joins it before the engine goes.
    StartSignalThread();

    // The picture of a start without a display, then the end.
    const CString snapshot = OptionValue(u"--snapshot");
    if (!snapshot.IsEmpty()) {
        // An update's hand-over closes the frame by itself, maybe while the queue is served here:
        // its end (the loop's quit) stays for the loop, and there is no picture to take.
        const HWND main = frame->GetSafeHwnd();
        bool quit = !::IsWindow(main);
        if (!quit) {
            frame->SetWindowPos(nullptr, 0, 0, 1920, 1080, SWP_NOZORDER);
            frame->RecalcLayout();
        }
        // The picture is taken once the start page's charts have their first data (or have
        // heard there is none), at most ten seconds on.
        const DWORD start = GetTickCount();
        while (!quit) {
            MSG msg;
            while (!quit && PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    PostQuitMessage((int)msg.wParam);
                    quit = true;
                } else {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            if (quit || !::IsWindow(main) || StartPageHasData(main) || GetTickCount() - start >= 10000)
                break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        if (quit || !::IsWindow(main))
            QvLog("start-up: the main window closed before its snapshot was taken");
        else {
            frame->UpdateWindow();
            if (!QvSaveWindowPng(main, QvToUtf8(snapshot).c_str()))
                QvLog("start-up: the snapshot could not be written");
            m_bQuitRequested = 1;
            frame->PostMessage(WM_CLOSE);
        }
    }
    return TRUE;
}

int CQuotarisApp::ExitInstance()
{
    // The HTTP download manager is released here once it lands.
    CHTTPDataMng::Release();
    BCGCBProCleanUp();
    delete m_pInfoNodeList;
    m_pInfoNodeList = nullptr;
    m_pCurInfoNode = nullptr;
    delete m_pLogonDlg;
    m_pLogonDlg = nullptr;
    SetEvent(m_hExitEvent);
    StopSignalThread();
    m_imgSmall.DeleteImageList();
    delete[] m_pTickCache;
    m_pTickCache = nullptr;
    m_nTickCacheCount = 0;
    m_dwTickCacheLast = 0;
    if (m_bMessageLockMade) {
        DeleteCriticalSection(&g_csMessageList);
        m_bMessageLockMade = false;
    }
    if (m_hUpdateMutex != 0) {
        CloseHandle(m_hUpdateMutex);
        m_hUpdateMutex = 0;
    }
    delete m_pNewsLock;
    m_pNewsLock = nullptr;
    ReleaseMessageChannel();
    CRecvDataEngine::UnInstance();
    if (m_hSingleInstance != 0) {
        CloseHandle(m_hSingleInstance);
        m_hSingleInstance = 0;
    }
    return CWinApp::ExitInstance();
}

void CQuotarisApp::StartSignalThread()
{
    if (m_pSignalThread != nullptr)
        return;
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CBSGenThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (thread == nullptr) {
        QvLog("start-up: the signal thread could not be started");
        return;
    }
    thread->m_bAutoDelete = FALSE;
    m_pSignalThread = thread;
    static_cast<CBSGenThread*>(thread)->PrepareStart();
    thread->ResumeThread();
}

void CQuotarisApp::StopSignalThread()
{
    CWinThread* thread = m_pSignalThread;
    if (thread == nullptr)
        return;
    SetEvent(m_hExitEvent);
    // A pass ends within one stock once the exit event is set; deliveries meanwhile are freed.
    WaitForSingleObject(thread->m_hThread, INFINITE);
    m_pSignalThread = nullptr;
    delete thread;
}
