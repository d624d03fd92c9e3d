#pragma once
// CQuotarisApp: the application object. It owns the program options of [\SysParam], the
// quote-server list, the two interface objects the communication and market-data libraries call
// back, the session state of the logon and the exit event that ends every worker thread.
//
// The communication worker reads the server host, the server list and the last tested position
// (through CComDllModule) while the GUI thread may change them: those sit behind m_csServers.
// The connected and logged-on flags are set on both threads and are atomic.
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/App.h"
#include "platform/Collections.h"
#include "platform/Gdi.h"
#include "platform/KitBars.h"
#include "platform/Sync.h"
#include "platform/Time.h"
#include "quotaris/shell/ComDllModule.h"
#include "quotaris/shell/DataDllModule.h"
#include "quotaris/services/MarketAlerts.h"
#include "quotaris/services/UnitServices.h"
#include "quotaris/shell/ServerInfo.h"

class CStockInfoNodeList;
struct STOCKINFONODE;

class CLogonDlg;

class CQuotarisApp : public CWinApp, public CBCGPWorkspace, public CUnitServices
{
public:
    CQuotarisApp();
    ~CQuotarisApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    bool InitAppResources();
    bool LoadSysParam();
    void ParseServerList();
    void SaveServerList();
    __time64_t GetServerTime() override;
    int GetServerDate() override;
    int AddFavorite(int market, CString code, int folder, bool checkLimit) override;
    bool RemoveFavorite(int market, CString code, int folder) override;
    void AddPageHistory(CString name);
    CString GetPrevPage();
    // The daily signal thread: started last at start-up, joined at the exit (exit event set).
    void StartSignalThread();
    void StopSignalThread();
    // The start page on the frame not yet shown (start-up steps 18 and 20 to 22); the window it
    // gave the focus to.
    HWND MakeStartPage(class CMainFrame* frame, class CMultiDocTemplate* tpl);

    // Start-up step 1: the update folder's "Update.exe" replaces the program folder's copy only
    // when a signed manifest vouches for it; the replacement is one rename (the old file stays
    // when it fails). True when it moved.
    static bool MoveStagedUpdateProgram(const CString& appDir);

    // The built-in values that are settings of [\SysParam] (the build's value when unset).
    static CString GetSetting(const WCHAR* name, const WCHAR* builtIn);
    CString GetDefaultServerList();

    // The command line (without the program); --guest logs on as guest without the dialog,
    // --snapshot FILE saves the main window once the start page is painted and ends.
    void SetCommandLine(int argc, char** argv);
    bool HasOption(LPCWSTR option) const;
    CString OptionValue(LPCWSTR option) const;
    CStringArray m_arrArgs;
    CString m_strLayout;
    HANDLE m_hSingleInstance = 0;

    // Thread-safe reads and writes of the server slots the communication worker uses.
    CString GetServerIp();
    void SetServerIp(const CString& host);

    BYTE m_bQVMMDefault = 0;
    CArray<STOCK_SERVER_INFO> m_arrServers;
    int m_nSpeedTest = 0;
    int m_nLastTestPos = 0;
    CString m_strServerList;
    CStringArray m_arrServerNames;
    CStringArray m_arrServerHosts;
    int m_nPageHistoryPos = 0;
    CStringArray m_arrPageHistory;
    BYTE m_bAlarm = 0;
    int m_nProxyType = 0;
    CString m_strServerIp;
    int m_nPort = 0;
    int m_nPHXZLastDate = 0;
    __time64_t m_nServerTimeBase = 0;
    DWORD m_dwLogonTick = 0;
    int m_nAutoWX = 1;
    CString m_strConnectArg1;
    CString m_strConnectArg2;
    CString m_strUserName;
    CString m_strUserKey;
    int m_nLogonResult = 0;
    CString m_strSessionParams;
    BYTE m_bNoUpdateCheck = 0;
    int m_nLastUpdate = 0;
    CString m_strTradeProgram;
    CString m_strProxyServer;
    int m_nProxyPort = 0;
    int m_nProxyAcctUsed = 0;
    CString m_strProxyAcctName;
    CString m_strProxyAcctPwd; // in the clear in memory only
    CString m_strAppDir;
    CString m_strHttpHost;
    CString m_strAppSite;
    std::atomic<BYTE> m_bConnected {0};
    std::atomic<BYTE> m_bLoggedOn {0};
    BYTE m_bNextDayHint = 1;
    int m_nPHXZMins = 30;
    BYTE m_bPHXZAuto = 1;
    BYTE m_bMinToTray = 1;
    HANDLE m_hExitEvent = 0;
    CWinThread* m_pSignalThread = nullptr;
    // The signal thread sets it after each message that NotifyWindow(-3) posted to it.
    HANDLE m_hSignalReplyEvent = 0;
    BYTE m_bQuitRequested = 0;
    BYTE m_bUpdateHandOver = 1;
    BYTE m_bBSAlert = 1;
    CLogonDlg* m_pLogonDlg = nullptr;
    // The logon dialog's window while it runs: the reply of a logon goes there.
    HWND m_hLogonWnd = 0;
    int m_nQuoteDate = 0;
    int m_nQuoteTime = 0;
    // The trade date of the market tables held: 1 after start-up (held, day unknown), 0 while a
    // new table is asked for.
    int m_nMarketPending = 1;
    CPen m_penFrame;
    // The ticker's ring (made at start-up, channel 1), the node at its left edge and its bullets.
    CStockInfoNodeList* m_pInfoNodeList = nullptr;
    STOCKINFONODE* m_pCurInfoNode = nullptr;
    CImageList m_ilInfoBullets;
    // The market-watch alert table: records, their count, and the newest record's sequence value.
    std::unique_ptr<ALERTITEM[]> m_pMarketAlerts;
    int m_nMarketAlerts = 0;
    int m_nLastAlertSeq = 0;
    void AppendMarketAlerts(const ALERTITEM* records, int count);
    void ClearMarketAlerts() override;
    // The news unit's icons (bitmap 130, 12 pixels wide, magenta mask).
    CImageList m_imgSmall;
    // The tick-detail unit's tick cache: a heap block of 24-byte records, their count and one
    // value of the last record; freed at exit.
    BYTE* m_pTickCache = nullptr;
    int m_nTickCacheCount = 0;
    DWORD m_dwTickCacheLast = 0;
    // The daily update check's mutex, held until the program ends (Update.exe waits for it).
    HANDLE m_hUpdateMutex = 0;
    bool m_bMessageLockMade = false;
    // Guards the message lists of the news and information units.
    CCriticalSection* m_pNewsLock = nullptr;
    int m_nNewsLockCount = 0;

    CComDllModule m_comModule;
    CDataDllModule m_dataModule;

    // Guards m_strServerIp, m_arrServerNames, m_arrServerHosts, m_arrServers, m_nLastTestPos.
    std::recursive_mutex m_csServers;

    // The units' view of the application (AppUnitServices.cpp).
    int QuoteDate() const override;
    int QuoteTime() const override;
    void SetQuoteTime(int date, int time) override;
    QuoteClock Clock() override;
    int& MarketPending() override;
    bool Connected() const override;
    bool LoggedOn() const override;
    BYTE Alarm() const override;
    BYTE BSAlert() const override;
    BYTE SignalVariant() const override;
    void SetSignalVariant(BYTE variant) override;
    HANDLE ExitEvent() const override;
    CString Setting(const WCHAR* name, const WCHAR* builtIn) override;
    const CString& AppDir() const override;
    const CString& UserName() const override;
    CPen& FramePen() override;
    CWnd* MainWnd() const override;
    UnitFrame FrameOf(CWnd* wnd) override;
    bool ShowIndicatorNote(CWnd* frame, const CString& name) override;
    const ALERTITEM* MarketAlerts(int& count) const override;
};

extern CQuotarisApp theApp;

// The program-wide lock of the message lists, made at start-up and deleted at exit.
extern CRITICAL_SECTION g_csMessageList;

// "res://<program module>/": the built-in pages' address base; empty when the module path
// cannot be read.
CString ResourceUrl();

// The number of hexadecimal text bytes a logon or token text may encipher to: the cipher's limit.
enum
{
    LOGON_TEXT_LIMIT = 256
};
