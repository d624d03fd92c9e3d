/*
 * Shows a security's text from files on disk and refreshes those files from the server. SetStock
 * is the way in: while the unit is inactive it only records the request, which ProcessActivate2
 * replays. Once active it takes the quote record, loads the current category's file, then sends a
 * request. Loading comes first because it puts the file's stamp into m_nStamp, which goes out with
 * the request. OnEngineData writes an accepted reply to the category files and, if it answers the
 * pending request, loads the file again, so the reply is not displayed directly.
 */
#include "quotaris/quotes/StockF10Wnd.h"

#include <algorithm>
#include <cstring>

#include "platform/FileMapping.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Input.h"
#include "platform/Conversions.h"
#include "platform/Log.h"
#include "quotaris/services/UnitServices.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/services/WebHelpers.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/QuoteReplies.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/WindowReplies.h"

namespace {
// {5230F7B2-3D1B-403D-82E2-F73981DFEEC5}
constexpr GUID kF10Guid = {0x5230F7B2, 0x3D1B, 0x403D, {0x82, 0xE2, 0xF7, 0x39, 0x81, 0xDF, 0xEE, 0xC5}};
} // namespace

IMPLEMENT_DYNCREATE(CStockF10Wnd, CBaseUnitWnd)

BEGIN_MESSAGE_MAP(CStockF10Wnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_TIMER()
ON_WM_MOUSEWHEEL()
ON_WM_VSCROLL()
ON_MESSAGE(WM_VSCROLLBAR2, &CStockF10Wnd::OnVScrollBar2)
END_MESSAGE_MAP()

CStockF10Wnd::CStockF10Wnd() { m_pager.rows = GetSystemMetrics(SM_CXSCREEN) >= 1280 ? 30 : 28; }

// OnDestroy nulls these pointers when it runs, so the deletes matter for an object whose window
// was not destroyed through it.
CStockF10Wnd::~CStockF10Wnd()
{
    delete m_pScroll;
    delete m_pTextFont;
    delete m_pHeaderFont;
}

GUID CStockF10Wnd::GetGUID() { return kF10Guid; }

// Expects CODE= and a closing semicolon. In CODE=1,600000; the first character gives market 1, the
// second is skipped, and the code is 600000. A value it cannot use leaves the security as it was
// and still returns TRUE.
BOOL CStockF10Wnd::Init(LPCWSTR param)
{
    CBaseUnitWnd::Init(param);
    const int key = m_strParam.Find(u"CODE=");
    if (key < 0)
        return TRUE;
    const int end = m_strParam.Find(u';', key + 5);
    if (end < 0)
        return TRUE;
    const CString value = m_strParam.Mid(key + 5, end - key - 5);
    if (value.CompareNoCase(u"CURCODE") == 0) {
        WORD market = 0;
        CString code;
        if (WebCurrentStock(market, code))
            SetStock(code, market);
        return TRUE;
    }
    if (value.GetLength() < 3 || value[0] < u'0' || value[0] > u'9')
        return TRUE;
    SetStock(value.Mid(2), WORD(value[0] - u'0'));
    return TRUE;
}

void CStockF10Wnd::ProcessActivate(bool activate) { m_bActive = activate; }

void CStockF10Wnd::ProcessActivate2(bool activate)
{
    m_bActive = activate;
    if (activate)
        SetStock(m_strReqCode, m_wReqMarket);
}

LRESULT CStockF10Wnd::ProcessCommand(UINT id, LPARAM param)
{
    switch (id) {
    case UCMD_SETSTOCK:
        if (const auto* s = reinterpret_cast<const UNIT_SETSTOCK*>(param)) {
            SetStock(s->strCode, (WORD)s->nMarket);
            if (m_hWnd)
                Invalidate(FALSE);
        }
        return 1;
    case UCMD_QUERYSTATE:
        if (param != 0)
            reinterpret_cast<UNIT_QUERYSTATE*>(param)->bShowsStock = m_bState ? 1 : 0;
        return 1;
    case UCMD_SETFOCUS:
        if (m_hWnd)
            SetFocus();
        return 0;
    default: return 0;
    }
}

void CStockF10Wnd::SetStock(CString code, WORD market)
{
    m_strReqCode = code;
    m_wReqMarket = market;
    if (!m_bActive || code.IsEmpty() || (market == m_wCurMarket && code == m_strCurCode))
        return;
    m_wCurMarket = market;
    m_strCurCode = code;
    // Zeroed first, so without a quote manager the market stays 0 and SendRequest asks for
    // nothing.
    memset(&m_quote, 0, sizeof m_quote);
    if (CQuoteMng* mng = WebQuoteMng())
        mng->GetRecord(market, code, m_quote, false);
    SelectCategory(m_nCategory, market, code);
    if (CRecvDataEngine* engine = WebEngine()) {
        // Drops the request for the previous security. With -1 stored, its index no longer matches
        // the pending one in OnEngineData.
        if (m_nAskIndex >= 0)
            engine->DelReq(m_nAskIndex, false);
        m_nAskIndex = -1;
    }
    SendRequest();
    if (m_hWnd)
        Invalidate(FALSE);
}

void CStockF10Wnd::SendRequest()
{
    CRecvDataEngine* engine = WebEngine();
    if (engine == nullptr || m_quote.market == 0)
        return;
    _ReqDataMsg msg;
    msg.nType = REQTYPE_F10;
    msg.nKind = REQKIND_ONCE;
    msg.hWnd = m_hWnd;
    msg.nAskIndex = 0;
    msg.stock.market = m_quote.market;
    msg.stock.index = m_quote.index;
    msg.nTimeOut = 60;
    // The stamp held: the server sends the text only when it has a newer one.
    msg.SetInt(28, m_nStamp);
    m_nAskIndex = engine->Request(&msg, nullptr, true);
}

// The code is only tested for being empty. The file loaded is that of m_wCurMarket and
// m_strCurCode, so those must be set first, as SetStock does.
void CStockF10Wnd::SelectCategory(int category, WORD, CString code)
{
    if (code.IsEmpty())
        return;
    m_nCategory = category;
    ShowCategory();
}

// The single waiting line stays on screen when LoadCategoryText cannot open a file. Pager and line
// cache are reset along with the lines because both work by line number.
void CStockF10Wnd::SetLoadingLine()
{
    m_lines.Clear();
    m_lines.Append(WideToGbk(u"正在读取数据..."));
    m_pager.count = m_lines.GetCount();
    m_pager.first = 0;
    m_bFromFile = false;
    ResetLineCache();
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    m_nWidest = m_rcText.Width();
}

void CStockF10Wnd::ShowCategory()
{
    SetLoadingLine();
    LoadCategoryText();
    UpdateScrollBar();
    if (m_hWnd) {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

bool CStockF10Wnd::LoadCategoryText()
{
    const CString path = CategoryPath(m_wCurMarket, m_strCurCode, m_nCategory);
    if (path.IsEmpty())
        return false;
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, 0);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(h, nullptr);
    std::string bytes(size == INVALID_FILE_SIZE ? 0 : size, '\0');
    DWORD got = 0;
    if (!bytes.empty() && (!ReadFile(h, bytes.data(), (DWORD)bytes.size(), &got, nullptr) || got != bytes.size()))
        bytes.resize(got);
    CloseHandle(h);
    m_nStamp = 0;
    size_t textStart = bytes.size();
    // A file of 10 bytes gives a stamp from the first 4 and 6 bytes of text; one shorter than 4
    // gives stamp 0 and no text.
    if (bytes.size() >= 4) {
        memcpy(&m_nStamp, bytes.data(), 4);
        textStart = 4;
    }
    // Must be set before BuildLines, which adds the closing lines only to text from a file.
    m_bFromFile = true;
    BuildLines(bytes.data() + textStart, bytes.size() - textStart);
    return bytes.size() > textStart;
}

void CStockF10Wnd::BuildLines(const char* text, size_t length)
{
    m_lines.Split(reinterpret_cast<const unsigned char*>(text), length);
    if (m_bFromFile) {
        m_lines.Append("");
        m_lines.Append(WideToGbk(u"【 完 】"));
    }
    // Counted after the two additions, so a text of 40 lines scrolls as 42 and the end mark can be
    // reached.
    m_pager.count = m_lines.GetCount();
    m_pager.first = 0;
    ResetLineCache();
    UpdateScrollBar();
}

LRESULT CStockF10Wnd::OnEngineData(UINT type, LPARAM data)
{
    if (type != REQTYPE_F10)
        return 0;
    const BYTE* body = reinterpret_cast<const BYTE*>(data);
    CRecvDataEngine* engine = WebEngine();
    const long long available = engine != nullptr ? engine->GetNotifyLength() : -1;
    tv::F10TextReply reply;
    const tv::ReplyFit fit = tv::ReadF10TextReply(body, available, reply);
    if (!reply.headRead || tv::ReplyHead {body}.Status() != 1)
        return -1;
    m_nStamp = reply.stamp;
    if (reply.sections <= 0 || fit == tv::ReplyFit::Short)
        return -1;
    // The text is read only within the body delivered.
    if (reply.textLength <= 100 || fit != tv::ReplyFit::Whole)
        return -1;
    // The reply names its security by market and index, but StoreText needs the record; if none is
    // found, nothing is written.
    CQuoteMng* mng = WebQuoteMng();
    const QUOTEREC* record = mng != nullptr ? mng->FindRecord(reply.stock.market, reply.stock.index) : nullptr;
    if (record == nullptr)
        return 0;
    StoreText(reply.text.data(), reply.text.size(), *record, m_nStamp, true);
    // A reply that does not match the pending request has still been stored, but leaves the
    // display alone.
    if (tv::ReplyHead {body}.AskIndex() == m_nAskIndex) {
        m_bFromFile = false;
        if (LoadCategoryText() && m_hWnd) {
            Invalidate(TRUE);
            UpdateWindow();
        }
        m_nAskIndex = -1;
    }
    return 0;
}
