#include "quotaris/shell/HtmlBaseUnitWnd.h"

#include "platform/Conversions.h"
#include "platform/Log.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/services/WebHelpers.h"
#include "tickvault/CommonFun.h"

namespace {
// {81481ED4-9912-4F57-9308-BF40552D8A92}
constexpr GUID kHtmlGuid = {0x81481ED4, 0x9912, 0x4F57, {0x93, 0x08, 0xBF, 0x40, 0x55, 0x2D, 0x8A, 0x92}};

int HexValue(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

CString PercentDecoded(const CString& s)
{
    CString out;
    for (int i = 0; i < s.GetLength(); ++i) {
        if (s[i] == u'%' && i + 2 < s.GetLength() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += WCHAR(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else
            out += s[i];
    }
    return out;
}
} // namespace

// ---- the document host handler ----

HRESULT CMyUIHandler::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_FAIL;
    if (riid == IID_IUnknown || riid == IID_IDocHostUIHandler || riid == IID_IDispatch) {
        *object = this;
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CMyUIHandler::AddRef() { return ++m_nRef; }

ULONG CMyUIHandler::Release()
{
    const ULONG n = --m_nRef;
    if (n == 0)
        delete this;
    return n;
}

// ---- the document's key-down handler ----

HRESULT MyCommandHandler::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_FAIL;
    if (riid == IID_IDispatch) {
        *object = this;
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT MyCommandHandler::GetTypeInfoCount(UINT* count)
{
    if (count != nullptr)
        *count = 0;
    return S_OK;
}

HRESULT MyCommandHandler::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info != nullptr)
        *info = nullptr;
    return S_OK;
}

HRESULT MyCommandHandler::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids)
{
    for (UINT i = 0; ids != nullptr && i < count; ++i)
        ids[i] = 1;
    return S_OK;
}

HRESULT CMyUIHandler::GetHostInfo(DOCHOSTUIINFO* info)
{
    if (info == nullptr)
        return E_FAIL;
    if (m_pScroll != nullptr && *m_pScroll == 1)
        info->dwFlags &= ~DWORD(DOCHOSTUIFLAG_SCROLL_NO);
    else
        info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
    return S_OK;
}

// ---- the unit ----

IMPLEMENT_DYNCREATE(CHtmlBaseUnitWnd, CBaseUnitWnd)

BEGIN_MESSAGE_MAP(CHtmlBaseUnitWnd, CBaseUnitWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

CHtmlBaseUnitWnd::CHtmlBaseUnitWnd() = default;

CHtmlBaseUnitWnd::~CHtmlBaseUnitWnd()
{
    if (m_browser.m_hWnd)
        m_browser.SetUIHandler(nullptr);
    if (m_pUIHandler != nullptr)
        m_pUIHandler->Release();
}

GUID CHtmlBaseUnitWnd::GetGUID() { return kHtmlGuid; }

BOOL CHtmlBaseUnitWnd::Init(LPCWSTR param)
{
    // TYPE= and URL= are recognised by the layouts but change nothing: the first page is blank.
    return CBaseUnitWnd::Init(param);
}

BOOL CHtmlBaseUnitWnd::Create(CWnd* parent, CBaseUnitInfo* info)
{
    if (!CBaseUnitWnd::Create(parent, info))
        return FALSE;
    // The browser covers the unit as the framework sized it (and follows it in OnSize), not the
    // record's size: a page's layout record keeps a nominal size only.
    CRect rc;
    GetClientRect(&rc);
    m_browser.SetEventSink(this);
    if (!m_browser.Create(info != nullptr ? (LPCWSTR)info->m_strName : u"", 0x50000000, rc, this, 0) ||
        (!m_strURL.IsEmpty() && !m_browser.Navigate(m_strURL))) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CHtmlBaseUnitWnd::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    if (m_browser.m_hWnd && cx > 0 && cy > 0)
        m_browser.MoveWindow(0, 0, cx, cy);
}

LRESULT CHtmlBaseUnitWnd::ProcessCommand(UINT id, LPARAM param)
{
    if (id == UCMD_NAVIGATE) {
        if (m_hWnd)
            SetFocus();
        if (param != 0) {
            m_strURL = reinterpret_cast<LPCWSTR>(param);
            m_browser.Navigate(m_strURL, navNoReadFromCache | navNoWriteToCache);
        }
        return 0;
    }
    if (id == UCMD_SETFOCUS) {
        if (m_hWnd)
            SetFocus();
        return 0;
    }
    return -1;
}

bool CHtmlBaseUnitWnd::IsTrustedPage(const CString& documentUrl)
{
    // The program's own navigations (no page yet) and its own pages.
    if (documentUrl.IsEmpty() || documentUrl.CompareNoCase(u"about:blank") == 0)
        return true;
    CString lower = documentUrl;
    lower.MakeLower();
    // Local pages reach the browser only from under Data\html, built-in pages by their scheme.
    if (lower.Find(u"file:") == 0 || lower.Find(u"res://") == 0)
        return true;
    CString host = theApp.m_strHttpHost;
    host.MakeLower();
    if (host.IsEmpty())
        return false;
    for (const WCHAR* scheme : {u"http://", u"https://"}) {
        const CString prefix = CString(scheme) + host;
        if (lower.Find(prefix) == 0 && (lower.GetLength() == prefix.GetLength() || lower[prefix.GetLength()] == u'/' ||
                                        lower[prefix.GetLength()] == u'?' || lower[prefix.GetLength()] == u'#'))
            return true;
    }
    return false;
}

bool CHtmlBaseUnitWnd::IsAcceptedPageNumber(int n)
{
    return (n >= 1001 && n <= 1006) || (n >= 2001 && n <= 2006) || (n >= 3001 && n <= 3014) ||
           (n >= 4001 && n <= 4008) || (n >= 5001 && n <= 5005) || (n >= 6001 && n <= 6004);
}

void CHtmlBaseUnitWnd::OnBeforeNavigate2From(LPCWSTR url, LPCWSTR documentUrl, BOOL* cancel)
{
    const CString target = PercentDecoded(url != nullptr ? url : u"");
    const bool trusted = IsTrustedPage(documentUrl != nullptr ? documentUrl : u"");
    const bool close = target.Find(u"#close") >= 0;
    const int command = target.Find(u"!COMMAND[");
    if (close) {
        *cancel = TRUE;
        if (trusted) {
            if (CWnd* parent = GetParent())
                parent->ShowWindow(SW_HIDE);
        } else
            QvLog("browser unit: a page from outside asked to close its window; refused");
    }
    if (command >= 0) {
        *cancel = TRUE;
        int number = 0;
        for (int i = command + 9; i < target.GetLength() && target[i] >= u'0' && target[i] <= u'9' && number < 100000;
             ++i)
            number = number * 10 + (target[i] - u'0');
        if (!trusted)
            QvLog("browser unit: a page from outside asked for page command %d; refused", number);
        else if (!IsAcceptedPageNumber(number))
            QvLog("browser unit: page command %d is not offered to pages; refused", number);
        else
            RunPageCommand(number);
        return;
    }
    if (close)
        return;
    // Mail links go to the desktop's mail program.
    if (target.Left(7).CompareNoCase(u"mailto:") == 0) {
        *cancel = TRUE;
        CCommonFun::BrowseHome(url);
    }
}

void CHtmlBaseUnitWnd::RunPageCommand(int number)
{
    if (CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->OpenPageByNumber(number);
}

void CHtmlBaseUnitWnd::OnNavigateComplete2(LPCWSTR)
{
    if (m_pUIHandler == nullptr) {
        m_pUIHandler = new CMyUIHandler(&m_nScroll);
        m_browser.SetDocumentKeyDownHandler(&m_commandHandler);
        m_browser.SetUIHandler(m_pUIHandler);
    }
}

void CHtmlBaseUnitWnd::OnNewWindow3(LPCWSTR url, LPCWSTR, BOOL* cancel)
{
    // No second browser window: the desktop's browser gets the address (the platform hands it
    // only http, https and mail addresses).
    *cancel = TRUE;
    if (url != nullptr)
        CCommonFun::BrowseHome(url);
}

void CHtmlBaseUnitWnd::OnDocumentComplete(LPCWSTR) { ++m_nDocuments; }

void CHtmlBaseUnitWnd::OnVisible(BOOL visible)
{
    if (visible && m_hWnd)
        SetFocus();
}

BOOL CHtmlBaseUnitWnd::PreTranslateMessage(MSG* msg)
{
    // Keys go to the unit's key handling (and on to the main window) before the page sees them.
    // A key for the unit itself reaches that handling as it is dispatched: taken here as well,
    // a typed digit would reach the keyboard wizard twice.
    if (m_bKeyFlag && msg->message == WM_KEYDOWN && msg->hwnd != m_hWnd)
        CBaseUnitWnd::OnKeyDown((UINT)msg->wParam, (UINT)(msg->lParam & 0xFFFF), (UINT)((msg->lParam >> 16) & 0xFFFF));
    return CBaseUnitWnd::PreTranslateMessage(msg);
}
