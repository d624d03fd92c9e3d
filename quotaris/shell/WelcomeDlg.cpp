#include "quotaris/shell/WelcomeDlg.h"
#include "quotaris/shell/HTTPDownloader.h"

#include "platform/Handles.h"
#include "platform/Log.h"
#include "platform/ShownOnScreen.h"
#include "platform/Sync.h"
#include "quotaris/shell/ComDllModule.h"
#include "quotaris/shell/QuotarisApp.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"

namespace {
constexpr UINT_PTR kDotTimer = 1;
constexpr int kTextHeight = 22;
// The loader to the window: the loads are done and the pause begins.
constexpr UINT kPauseBegins = WM_APP + 1;
}

BEGIN_MESSAGE_MAP(CWelcomeDlg, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_MESSAGE(WM_SERVERREPLY, &CWelcomeDlg::OnServerReply)
ON_MESSAGE(WM_DOWNLOAD_DONE, &CWelcomeDlg::OnDownloadDone)
ON_MESSAGE(kPauseBegins, &CWelcomeDlg::OnPauseBegins)
END_MESSAGE_MAP()

CWelcomeDlg::CWelcomeDlg(CWnd* parent, CQuoteMng* quotes) : CDialog(IDD_WELCOME, parent), m_pQuotes(quotes)
{
    if (m_pQuotes == nullptr)
        m_pQuotes = dynamic_cast<CQuoteMng*>(parent);
    m_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CWelcomeDlg::~CWelcomeDlg()
{
    JoinLoader();
    delete m_pDownloader;
    if (m_hStop)
        CloseHandle(m_hStop);
}

void CWelcomeDlg::JoinLoader()
{
    if (m_loader.joinable()) {
        SetEvent(m_hStop);
        m_loader.join();
    }
}

BOOL CWelcomeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_bmp.LoadBitmap(IDB_WELCOME)) {
        BITMAP bm {};
        m_bmp.GetBitmap(&bm);
        m_szPicture = CSize(bm.bmWidth, bm.bmHeight);
    } else {
        QvLog("CWelcomeDlg: the loading picture %d is missing", IDB_WELCOME);
        m_szPicture = CSize(400, 240);
    }
    m_rcText = CRect(0, m_szPicture.cy, m_szPicture.cx, m_szPicture.cy + kTextHeight);
    const int width = m_szPicture.cx;
    const int height = m_szPicture.cy + kTextHeight;
    SetWindowPos(nullptr, (GetSystemMetrics(SM_CXFULLSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYFULLSCREEN) - height) / 2, width, height, SWP_NOZORDER);
    SetTimer(kDotTimer, 500, nullptr);
    const HWND window = m_hWnd;
    m_loader = std::thread([this, window] { Loader(window); });
    return TRUE;
}

// The worker: the two loads, then (until the advert download arrives) the way of a second start
// of the day: a second's pause and the window closes. It touches the window only by its handle.
void CWelcomeDlg::Loader(HWND window)
{
    if (m_pQuotes != nullptr) {
        m_pQuotes->LoadQuoteCache();
        m_pQuotes->LoadZiDingList();
    }
    // The advert is fetched once a day, with the day's update check; later starts only pause.
    if (theApp.GetServerDate() != theApp.m_nLastUpdate) {
        CString url;
        url.Format(u"http://%s/stockd/App/Quotaris/ad.dat.gz?params=%s", (LPCWSTR)theApp.m_strHttpHost,
                   (LPCWSTR)theApp.m_strSessionParams);
        m_pDownloader = new CHTTPDownloader(url, u"%s\\ad.dat.gz", m_hStop);
        m_pDownloader->AddNotifyWnd(window);
        if (m_pDownloader->Start())
            return;
    }
    ::PostMessageW(window, kPauseBegins, 0, 0);
    if (WaitForSingleObject(m_hStop, 1000) == WAIT_OBJECT_0)
        return;
    ::PostMessageW(window, WM_CLOSE, 0, 0);
}

void CWelcomeDlg::OnTimer(UINT_PTR id)
{
    if (id != kDotTimer) {
        CDialog::OnTimer(id);
        return;
    }
    m_nDots = (m_nDots + 1) % 32;
    InvalidateRect(&m_rcText, FALSE);
    if (m_bPauseWaiting) // a window never painted (no display) waits no longer
    {
        m_bPainted = true;
        OnPauseBegins(0, 0);
    }
}

BOOL CWelcomeDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CWelcomeDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(0, 0, 0));
    if (m_bmp.GetSafeHandle() != 0) {
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* old = memory.SelectObject(&m_bmp);
        dc.BitBlt(0, 0, m_szPicture.cx, m_szPicture.cy, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    }
    CString text = u"正在加载数据，请稍等";
    for (int i = 0; i < m_nDots; ++i)
        text += u"．";
    CFont* oldFont = dc.SelectObject(&CCommonFun::m_fnWordHeight12);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    CRect rc = m_rcText;
    dc.DrawText(text, &rc, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc.SelectObject(oldFont);
    // Posted, the waiting work runs after this picture has gone to the screen.
    m_bPainted = true;
    if (m_bPauseWaiting) {
        m_bPauseWaiting = false;
        PostMessage(kPauseBegins);
    }
}

// A logon reply while loading: the loads again (after the first ones), then close.
LRESULT CWelcomeDlg::OnServerReply(WPARAM, LPARAM)
{
    JoinLoader();
    if (m_pQuotes != nullptr) {
        m_pQuotes->LoadQuoteCache();
        m_pQuotes->LoadZiDingList();
    }
    PostMessage(WM_CLOSE);
    return 0;
}

// The pause's work runs once, in the window's loop: the dots go on when it is done, and a close
// the loader posts meanwhile waits for it.
LRESULT CWelcomeDlg::OnPauseBegins(WPARAM, LPARAM)
{
    m_bPauseWaiting = !m_bPainted;
    if (m_bPauseWaiting)
        return 0;
    if (std::function<void()> work = std::move(m_fnDuringPause)) {
        // The work holds the GUI thread for the pause: the picture goes to the screen first (the
        // window system exposes the window only a moment after its first paint).
        ::QvWaitShownOnScreen(m_hWnd, 500);
        work();
    }
    return 0;
}

// The advert download ended: unpack it beside itself (a failed unpack keeps the old ad.dat).
LRESULT CWelcomeDlg::OnDownloadDone(WPARAM result, LPARAM)
{
    CString path;
    path.Format(u"%s\\ad.dat.gz", (LPCWSTR)theApp.m_strAppDir);
    if (result != PHXZ_DONE_OK)
        QvLog("CWelcomeDlg: the advert download did not complete; the old one stays");
    else if (!CCommonFun::UnZipFile(path))
        QvLog("CWelcomeDlg: the downloaded advert file could not be unpacked; the old one stays");
    PostMessage(WM_CLOSE);
    return 0;
}

// Enter and Escape do nothing; a close ends the window, always with IDOK.
void CWelcomeDlg::OnClose() { EndDialog(IDOK); }

void CWelcomeDlg::OnDestroy()
{
    KillTimer(kDotTimer);
    SetEvent(m_hStop);
    CDialog::OnDestroy();
}
