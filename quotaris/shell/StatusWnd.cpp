/*
 * Draws and feeds the bar along the bottom of the main frame: three index groups in the upper
 * half, and logo, ticker, connection icon, date and clock in the lower. CalcLayout sets the
 * rectangles that painting and mouse hits share, and OnSize rebuilds the off-screen bitmap OnPaint
 * draws through. SubscribeIndexQuotes places the standing requests and finds the quote records; a
 * push then only invalidates cells, since PaintBuffer reads the records itself. The one-second
 * timer keeps the clock and the connection state current.
 */
#include "quotaris/shell/StatusWnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "platform/Time.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/BuiltInSettings.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/StockInfoNode.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/QuoteReplies.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/WindowReplies.h"

namespace {

const COLORREF kBack = RGB(39, 36, 47);
const COLORREF kSeparator = RGB(76, 76, 76);
const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kLink = RGB(128, 128, 255);
const COLORREF kLinkHover = RGB(255, 128, 0);
constexpr UINT_PTR kClockTimer = 1;
constexpr int kBarHeight = 40;

// Indexed by ComputeConnectState: 0 neither, 1 logged on without a quote connection, 2 connected
// without a logon, 3 both.
const WCHAR* const kTips[4] = {u"脱机", u"行情服务器未连接", u"用户未登陆", u"联机"};

// Turns font smoothing on for the length of a paint when the user has it off, and off again at the
// end of the scope. The setting belongs to the whole desktop, so an instance should live no longer
// than the drawing.
class SmoothFonts
{
public:
    SmoothFonts()
    {
        ::SystemParametersInfo(SPI_GETFONTSMOOTHING, 0, &m_old, 0);
        if (!m_old)
            ::SystemParametersInfo(SPI_SETFONTSMOOTHING, TRUE, nullptr, 0);
    }
    ~SmoothFonts()
    {
        if (!m_old)
            ::SystemParametersInfo(SPI_SETFONTSMOOTHING, FALSE, nullptr, 0);
    }

private:
    // Starts as TRUE so that a failed query leaves the user's setting alone.
    BOOL m_old = TRUE;
};

// Takes the pointer by reference and nulls it, so freeing twice does nothing; MakeFonts and
// OnDestroy both rely on that.
void FreeFont(CFont*& font)
{
    if (font != nullptr) {
        font->DeleteObject();
        delete font;
        font = nullptr;
    }
}

CQuoteMng* Quotes() { return GetTickerQuotes(); }

CRecvDataEngine* Engine() { return CRecvDataEngine::Instance(nullptr, nullptr); }

} // namespace

// m_nSpeedIndex picks both the speed here and the image in m_ilSpeed, so the two must keep the
// same order.
const int CStatusWnd::kSpeeds[6] = {-20, -50, -100, 20, 50, 100};

BEGIN_MESSAGE_MAP(CStatusWnd, CBCGPControlBar)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_ERASEBKGND()
ON_WM_RBUTTONDBLCLK()
ON_MESSAGE(WM_DATA_NOTIFY, &CStatusWnd::OnEngineData)
ON_MESSAGE(WM_COM_STATUS_FORWARD, &CStatusWnd::OnConnectState)
END_MESSAGE_MAP()

CStatusWnd::CStatusWnd()
{
    const struct
    {
        const WCHAR* name;
        uint16_t market;
        const char* code;
    } kIndices[3] = {{u"上证", MARKET_SH, "000001"}, {u"深证", MARKET_SZ, "399001"}, {u"中小", MARKET_SZ, "399005"}};
    for (int i = 0; i < 3; ++i) {
        m_groups[i].strName = kIndices[i].name;
        // Below zero means not yet found; SetIndex is asked for the real one later, from market
        // and code.
        m_groups[i].stock.index = -1;
        m_groups[i].stock.market = kIndices[i].market;
        std::strncpy(m_groups[i].stock.code, kIndices[i].code, sizeof(m_groups[i].stock.code) - 1);
    }
}

// Destroying the window runs OnDestroy, which deletes the ticker and nulls the pointer, so the
// delete below then does nothing.
CStatusWnd::~CStatusWnd()
{
    if (m_hWnd != 0)
        DestroyWindow();
    delete m_pTicker;
}

BOOL CStatusWnd::CreateBar(CWnd* frame)
{
    CRect rc;
    frame->GetClientRect(&rc);
    rc.top = rc.bottom - kBarHeight;
    LPCWSTR cls = AfxRegisterWndClass(0x30AB, ::LoadCursorW(0, IDC_ARROW));
    if (!Create(cls, nullptr, 0x56008200, rc, frame, ID_STATUSBAR))
        return FALSE;
    EnableDocking(CBRS_ALIGN_BOTTOM);
    return TRUE;
}

CSize CStatusWnd::CalcFixedLayout(BOOL, BOOL)
{
    CRect rc;
    if (CWnd* parent = GetParent())
        parent->GetClientRect(&rc);
    return CSize(rc.Width(), kBarHeight);
}

void CStatusWnd::AdjustLayout() { CBCGPControlBar::AdjustLayout(); }

// Logged on counts 1 and connected counts 2, so the result stays within 0 to 3, the range of kTips
// and of the connection icons.
int CStatusWnd::ComputeConnectState() { return (theApp.m_bLoggedOn ? 1 : 0) + (theApp.m_bConnected ? 2 : 0); }

int CStatusWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CBCGPControlBar::OnCreate(cs) == -1)
        return -1;

    // The ticker: double clicks and the hand cursor.
    LPCWSTR tickerClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(136)));
    m_pTicker = new CStockInfoNodeWnd;
    // Must come before the ticker is created, which takes its place from m_rcTicker.
    CalcLayout();
    if (!m_pTicker->Create(tickerClass, u"消息通知栏", WS_CHILD | WS_VISIBLE, m_rcTicker, this, 2))
        return -1;
    m_pTicker->SetSpeed(50);

    // The fonts must exist before SeedTicker hands them to the ticker's nodes.
    MakeFonts();
    SetTimer(kClockTimer, 1000, nullptr);

    m_ilSpeed.Create(279, 16, 1, RGB(255, 255, 255));
    m_bmpLogo.LoadBitmap(327);
    m_ilConnect.Create(131, 16, 1, RGB(0, 0, 0));
    m_tip.Create(this);
    // Tool 1 covers the connection icon. OnSize moves its rectangle and ApplyConnectState changes
    // its text, both by this number.
    m_tip.AddTool(this, u"脱机", &m_rcConnect, 1);
    m_strTip = u"脱机";
    m_tip.Activate(TRUE);

    if (theApp.m_pInfoNodeList != nullptr) {
        // Without its data file the bar refuses to be created: returning -1 here makes the
        // window's creation fail.
        if (!SeedTicker()) {
            CString text = u"缺少必要数据文件，请升级程序或重新下载最新程序后运行！\n下载地址：";
            text += CQuotarisApp::GetSetting(u"DownloadSite", builtin::kDownloadSite);
            AfxMessageBox(text, MB_ICONSTOP);
            return -1;
        }
        if (CRecvDataEngine* engine = Engine()) {
            // A single request for the ticker's quotes; the answer comes back to this window and
            // is read in the data-reply branch of OnEngineData.
            _ReqDataMsg msg;
            msg.nType = REQTYPE_DATA_REPLY;
            msg.nKind = REQKIND_ONCE;
            msg.hWnd = m_hWnd;
            msg.nTimeOut = 60;
            msg.SetInt(24, 5);
            msg.SetInt(28, 0);
            engine->Request(&msg, nullptr, true);
        }
    }
    // The nodes were measured at the bar's height; the ticker's own is lower.
    m_pTicker->Remeasure();
    m_pTicker->Enable();
    // Gives the groups their records early where the index is already known; SubscribeIndexQuotes
    // looks them up again.
    if (CQuoteMng* quotes = Quotes())
        for (IndexGroup& g : m_groups) {
            CCommonFun::SetIndex(g.stock);
            g.pRecord = g.stock.index >= 0 ? quotes->FindRecord(g.stock.market, g.stock.index) : nullptr;
        }
    return 0;
}

// Fills the list in display order: two greetings, the stocks of favourite list 0, then the
// advertisement file. Missing quotes or favourites are no failure; the result is that of the file
// alone.
bool CStatusWnd::SeedTicker()
{
    CStockInfoNodeList* list = theApp.m_pInfoNodeList;
    CClientDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    const int h = rc.Height();
    const CString site = CQuotarisApp::GetSetting(u"ProductSite", builtin::kProductSite);
    list->AddTextNode(&dc, m_pNameFont, h, 5, 1, RGB(255, 255, 255), u"欢迎使用KavorVelmar决策系统！", site, -1);
    list->AddTextNode(&dc, m_pNameFont, h, 2, 1, RGB(255, 63, 64), u"用心服务 成就财富！", site, -1);
    if (CQuoteMng* quotes = Quotes())
        if (CArray<stockDefine>* folder = quotes->GetFavoriteList(0))
            for (int i = 0; i < folder->GetSize(); ++i) {
                const stockDefine& s = folder->GetAt(i);
                // The length is bounded by the array, since a code that fills it has no closing
                // zero.
                CString code(CStringA(s.code, (int)strnlen(s.code, sizeof(s.code))));
                list->AddStockNode(&dc, m_pNameFont, m_pDigitFont, m_pNumberFont, m_pSmallFont, h, s.market, code);
            }
    return list->LoadAdFile(&dc, m_pNameFont, h);
}

void CStatusWnd::OnDestroy()
{
    FreeFonts();
    KillTimer(kClockTimer);
    if (m_pTicker != nullptr) {
        m_pTicker->DestroyWindow();
        delete m_pTicker;
        m_pTicker = nullptr;
    }
    if (m_dcBuffer.GetSafeHdc() != 0) {
        // The bitmap must be out of the device context before it is deleted, because GDI does not
        // delete a selected one.
        m_dcBuffer.SelectObject(m_pOldBitmap);
        m_dcBuffer.DeleteDC();
    }
    m_bmpBuffer.DeleteObject();
    CBCGPControlBar::OnDestroy();
}

void CStatusWnd::FreeFonts()
{
    FreeFont(m_pLinkFont);
    FreeFont(m_pClockFont);
    FreeFont(m_pNameFont);
    FreeFont(m_pDigitFont);
    FreeFont(m_pNumberFont);
    FreeFont(m_pSmallFont);
}

// Can be called again, as the old fonts are freed first. No caller may keep a font pointer across
// the call.
void CStatusWnd::MakeFonts()
{
    FreeFonts();
    CClientDC dc(this);
    CRect link(0, 0, 50, 20), clock(0, 0, 200, 16), name(0, 0, 200, 16), digits(0, 0, 200, 16), number(0, 0, 200, 20);
    CCommonFun::CreateMatchFont(&dc, &m_pLinkFont, link, u"宋体", u"好友分享", true, false);
    CCommonFun::CreateMatchFont(&dc, &m_pClockFont, clock, u"Arial Bold", u" 88:88:88 ", false, false);
    CCommonFun::CreateMatchFont(&dc, &m_pNameFont, name, u"宋体", u"上证", false, false);
    CCommonFun::CreateMatchFont(&dc, &m_pDigitFont, digits, u"System", u"888888", false, true);
    CCommonFun::CreateMatchFont(&dc, &m_pNumberFont, number, u"Arial", u"88888888", false, false);
    // The small font is sized from the number font's ascent, so it has to be made after it. An
    // ascent of 15 gives a height of 16 and a box 1056 wide.
    if (m_pNumberFont != nullptr) {
        CFont* old = dc.SelectObject(m_pNumberFont);
        TEXTMETRICW tm {};
        dc.GetTextMetrics(&tm);
        dc.SelectObject(old);
        const int h = tm.tmAscent + 1;
        CRect small(0, 0, 66 * h, h);
        CCommonFun::CreateMatchFont(&dc, &m_pSmallFont, small, u"Arial", u"88", true, false);
    }
}

// All positions follow from the client size. In a bar of 1280 by 40 the halves meet at M = 20 and
// X is 121 + 1004 = 1125, so the ticker runs from 121 to 1125 and the connection icon from 1126 to
// 1146. In a narrow window the ticker keeps at least two pixels.
void CStatusWnd::CalcLayout()
{
    CRect rc;
    GetClientRect(&rc);
    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    const int W = R - L;
    const int M = T + (B - T) / 2;
    const int X = L + 121 + std::max(W - 276, 2);
    m_nMiddle = M;
    for (int i = 0; i < 3; ++i) {
        // Each group starts at its own third of the full width, so the cut-off fractions of the
        // cell widths do not add up from group to group.
        int x = L + 1 + (i * W) / 3;
        // Shares of the whole bar in 3000ths. A width of 1500 gives 50, 110, 100, 100 and 50,
        // which is 410 of the group's 500 pixels; the rest is the gap before the next group.
        const int widths[5] = {(int)(W * 100.0 / 3000), (int)(W * 220.0 / 3000), (int)(W * 200.0 / 3000),
                               (int)(W * 200.0 / 3000), (int)(W * 100.0 / 3000)};
        for (int c = 0; c < 5; ++c) {
            m_rcCells[i][c] = CRect(x, T + 1, x + widths[c], M - 1);
            x += widths[c];
        }
    }
    m_rcLogo = CRect(L, M + 1, L + 100, B);
    m_rcShare = CRect(L + 50, M, L + 100, B);
    // Lies over the right half of the logo, so the link text has to be drawn after the picture.
    m_rcSpeed = CRect(L + 100, M + 1, L + 120, B);
    m_rcTicker = CRect(L + 121, M + 1, X, B);
    m_rcConnect = CRect(X + 1, M + 1, X + 21, B);
    m_rcDate = CRect(X + 24, M + 1, X + 96, B);
    m_rcClock = CRect(X + 96, M + 1, X + 160, B);
}

void CStatusWnd::OnSize(UINT type, int cx, int cy)
{
    CBCGPControlBar::OnSize(type, cx, cy);
    CalcLayout();
    if (m_dcBuffer.GetSafeHdc() != 0) {
        m_dcBuffer.SelectObject(m_pOldBitmap);
        m_dcBuffer.DeleteDC();
    }
    m_bmpBuffer.DeleteObject();
    // With no area there is no bitmap, and OnPaint draws nothing until a later size brings one.
    if (cx > 0 && cy > 0) {
        CClientDC dc(this);
        m_dcBuffer.CreateCompatibleDC(&dc);
        m_bmpBuffer.CreateCompatibleBitmap(&dc, cx, cy);
        m_pOldBitmap = m_dcBuffer.SelectObject(&m_bmpBuffer);
    }
    // Sizes can arrive while the bar is still being created, before the ticker and the tip exist.
    if (m_pTicker != nullptr && m_pTicker->m_hWnd != 0)
        m_pTicker->MoveWindow(&m_rcTicker);
    if (m_tip.m_hWnd != 0)
        m_tip.SetToolRect(this, 1, &m_rcConnect);
}

// Each paint covers the whole client area from the bitmap, so erasing first would only flicker.
BOOL CStatusWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// Left empty so that the base class does not act on this double click.
void CStatusWnd::OnRButtonDblClk(UINT, CPoint) {}

// Can be called again: the former request of each group is dropped before a new one is placed, so
// a group has one standing request at a time.
void CStatusWnd::SubscribeIndexQuotes()
{
    CRecvDataEngine* engine = Engine();
    CQuoteMng* quotes = Quotes();
    bool all = true;
    for (int i = 0; i < 3; ++i) {
        IndexGroup& g = m_groups[i];
        if (engine != nullptr && g.nAskIndex >= 0)
            engine->DelReq(g.nAskIndex, true);
        CCommonFun::SetIndex(g.stock);
        if (engine != nullptr) {
            _ReqDataMsg msg;
            msg.nType = REQTYPE_QUOTE_CHANGES;
            msg.nKind = REQKIND_STANDING;
            msg.hWnd = m_hWnd;
            msg.stock.market = g.stock.market;
            msg.stock.index = g.stock.index;
            msg.nTimeOut = 60;
            engine->Request(&msg, &g.nAskIndex, true);
        }
        g.pRecord =
            quotes != nullptr && g.stock.index >= 0 ? quotes->FindRecord(g.stock.market, g.stock.index) : nullptr;
        // One missing record is enough to keep m_bAllFound at 0, and PaintBuffer then draws none
        // of the three groups.
        if (g.pRecord == nullptr) {
            all = false;
            continue;
        }
        if (!g.bBarsRequested && engine != nullptr) {
            // The day comes from the record's own time when it has one, else from the server's
            // clock, and not from this computer's.
            const __time64_t when = g.pRecord->time != 0 ? (__time64_t)g.pRecord->time : theApp.GetServerTime();
            const CTime now(when);
            // The date as one number: 5 March 2024 becomes 20240305.
            const int today = now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
            _ReqDataMsg bars;
            bars.nType = REQTYPE_KLINE;
            bars.nKind = REQKIND_ONCE;
            bars.hWnd = (HWND)(intptr_t)(i + 1); // a number, not a window
            bars.stock.market = g.stock.market;
            bars.stock.index = g.stock.index;
            bars.nTimeOut = 60;
            bars.SetWord(24, 0);
            bars.SetInt(28, CCommonFun::GetAppointDate(today, -30, now));
            bars.SetInt(32, today);
            // Marked only when the engine took the request, so a refused one is tried again at the
            // next call.
            if (engine->Request(&bars, nullptr, true) >= 0)
                g.bBarsRequested = true;
        }
    }
    m_bAllFound = all ? 1 : 0;
    Invalidate();
}

bool CStatusWnd::IndexChange(const QUOTEREC& q, double& change, double& percent)
{
    // Until a previous close came (short records and ticker quotes carry none) the change is
    // unknown and left blank: against a zero close it would read as the whole price.
    change = percent = 0;
    // Written as a negated comparison so that a NaN is refused too; a test for "not above zero"
    // with <= would let it pass.
    if (!(q.prevClose > 0.0f) || !(q.latest > 0.0f))
        return false;
    // A previous close of 3000 and a latest price of 3030 give a change of 30 and 1 percent.
    change = (double)q.latest - (double)q.prevClose;
    percent = change / q.prevClose * 100.0;
    return true;
}

// Writes an amount in units of a hundred million, giving up decimals until it fits: 123456789012
// is tried as 1234.57, then 1234.6, then 1235. The last form is returned even if it is still too
// wide. The text is measured with the font selected in dc, so the caller must select the drawing
// font first.
CString CStatusWnd::AmountText(CDC* dc, double amount, int width)
{
    CString text;
    for (int decimals = 2; decimals >= 0; --decimals) {
        text.Format(u"%.*f", decimals, amount / 100000000.0);
        if (dc->GetTextExtent(text).cx <= width)
            break;
    }
    return text;
}

// Redraws the whole bar into the off-screen bitmap; nothing reaches the screen until OnPaint
// copies it.
void CStatusWnd::PaintBuffer()
{
    CDC* dc = &m_dcBuffer;
    CRect rc;
    GetClientRect(&rc);
    const int L = rc.left, R = rc.right, B = rc.bottom, T = rc.top;
    const int M = m_nMiddle;
    dc->FillSolidRect(&rc, kBack);
    dc->SetBkMode(TRANSPARENT);
    CPen pen(PS_SOLID, 1, kSeparator);
    CPen* oldPen = dc->SelectObject(&pen);

    if (m_bAllFound) {
        TEXTMETRICW tm {};
        if (m_pNumberFont != nullptr) {
            CFont* old = dc->SelectObject(m_pNumberFont);
            dc->GetTextMetrics(&tm);
            dc->SelectObject(old);
        }
        for (int i = 0; i < 3; ++i) {
            const QUOTEREC* q = m_groups[i].pRecord;
            if (q == nullptr)
                continue;
            double change = 0, percent = 0;
            // When the change is unknown both figures stay 0, so the price is drawn in the colour
            // of an unchanged one and the two change cells stay blank.
            const bool known = IndexChange(*q, change, percent);
            const COLORREF colour = CCommonFun::GetColor(change);
            CFont* old = dc->SelectObject(m_pNameFont);
            dc->SetTextColor(kYellow);
            CRect cell = m_rcCells[i][0];
            dc->DrawText(m_groups[i].strName, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            dc->SelectObject(old);
            dc->SetTextColor(colour);
            cell = m_rcCells[i][1];
            CCommonFun::DrawNumber(dc, m_pNumberFont, m_pSmallFont, cell, tm.tmHeight, tm.tmDescent, false, q->latest,
                                   2, false, false, false, false, nullptr);
            if (known) {
                cell = m_rcCells[i][2];
                CCommonFun::DrawNumber(dc, m_pNumberFont, m_pSmallFont, cell, tm.tmHeight, tm.tmDescent, true, change,
                                       2, false, false, true, false, nullptr);
                cell = m_rcCells[i][3];
                CCommonFun::DrawNumber(dc, m_pNumberFont, m_pSmallFont, cell, tm.tmHeight, tm.tmDescent, true, percent,
                                       2, true, true, false, true, nullptr);
            }
            cell = m_rcCells[i][4];
            old = dc->SelectObject(m_pNameFont);
            dc->SetTextColor(kYellow);
            dc->DrawText(u"亿", &cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
            // Measured while the name font is still selected, because the unit was drawn in it.
            // The amount then ends just left of the unit.
            const int unit = dc->GetTextExtent(u"亿").cx;
            dc->SelectObject(m_pNumberFont);
            cell.right -= unit;
            const CString amount = AmountText(dc, q->amount, cell.Width());
            dc->DrawText(amount, &cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
            dc->SelectObject(old);
            if (i > 0) {
                dc->MoveTo(m_rcCells[i][0].left, T + 1);
                dc->LineTo(m_rcCells[i][0].left, M - 1);
            }
        }
    }

    const int X = m_rcTicker.right;
    dc->MoveTo(L + 100, M);
    dc->LineTo(L + 100, B);
    dc->MoveTo(X, M + 1);
    dc->LineTo(X, B);
    dc->MoveTo(L, M);
    dc->LineTo(R, M);
    // The pen is a local object and must be out of the device context before it goes out of scope.
    dc->SelectObject(oldPen);

    if (m_bmpLogo.GetSafeHandle() != 0) {
        CDC mem;
        mem.CreateCompatibleDC(dc);
        CBitmap* old = mem.SelectObject(&m_bmpLogo);
        dc->StretchBlt(L, M + 1, 100, B - M, &mem, 0, 0, 48, 18, SRCCOPY);
        mem.SelectObject(old);
    }
    CFont* old = dc->SelectObject(m_pLinkFont);
    dc->SetTextColor(m_bShareHover ? kLinkHover : kLink);
    CRect share = m_rcShare;
    dc->DrawText(u"好友分享", &share, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);

    if (m_ilSpeed.GetSafeHandle() != 0)
        m_ilSpeed.Draw(
            dc, m_nSpeedIndex,
            CPoint(m_rcSpeed.left + (m_rcSpeed.Width() - 16) / 2, m_rcSpeed.top + (m_rcSpeed.Height() - 16) / 2),
            ILD_TRANSPARENT);
    // A state outside 0 to 3 is shown with the first image.
    if (m_ilConnect.GetSafeHandle() != 0)
        m_ilConnect.Draw(dc, m_nConnectState >= 0 && m_nConnectState <= 3 ? m_nConnectState : 0, CPoint(X + 2, M + 2),
                         ILD_TRANSPARENT);
    DrawClock(dc);
}

// Draws into the bitmap for a full paint and straight onto the window for the timer, so it fills
// its own background and relies on nothing drawn before.
void CStatusWnd::DrawClock(CDC* dc)
{
    const CTime now = CTime::GetCurrentTime();
    const int date = now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
    // The minute as one number, 202403051407 for 14:07 on 5 March 2024, too large for 32 bits.
    // OnTimer builds the same form to compare with; the date in it makes midnight count as a
    // change.
    m_nClockShown = (long long)date * 10000 + now.GetHour() * 100 + now.GetMinute();
    CString text;
    text.Format(u"%02d/%02d %s", now.GetMonth(), now.GetDay(), (LPCWSTR)CCommonFun::GetChsWeekName(date));
    CFont* old = dc->SelectObject(m_pClockFont);
    dc->SetBkMode(OPAQUE);
    dc->SetBkColor(kBack);
    dc->FillSolidRect(&m_rcDate, kBack);
    dc->SetTextColor(RGB(255, 255, 255));
    CRect rc = m_rcDate;
    dc->DrawText(text, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    text.Format(u"%02d:%02d", now.GetHour(), now.GetMinute());
    dc->FillSolidRect(&m_rcClock, kBack);
    dc->SetTextColor(kYellow);
    rc = m_rcClock;
    dc->DrawText(text, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
    dc->SetBkMode(TRANSPARENT);
}

void CStatusWnd::OnPaint()
{
    // Made before the early return because it also validates the window; without it the paint
    // message would keep coming.
    CPaintDC paint(this);
    if (m_dcBuffer.GetSafeHdc() == 0)
        return;
    SmoothFonts smooth;
    PaintBuffer();
    CRect rc;
    GetClientRect(&rc);
    paint.BitBlt(0, 0, rc.Width(), rc.Height(), &m_dcBuffer, 0, 0, SRCCOPY);
}

void CStatusWnd::OnTimer(UINT_PTR id)
{
    if (id != kClockTimer)
        return;
    // The clock shows the minute: a tick within the minute shown draws nothing.
    const CTime now = CTime::GetCurrentTime();
    const long long minute = ((long long)now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay()) * 10000 +
                             now.GetHour() * 100 + now.GetMinute();
    if (minute != m_nClockShown) {
        CClientDC dc(this);
        SmoothFonts smooth;
        DrawClock(&dc);
    }
    // Asking the flags each second also catches a change that no message announced.
    const int state = ComputeConnectState();
    if (state != m_nConnectState) {
        ApplyConnectState(state);
        Invalidate();
    }
}

// Stores the state and updates the bitmap and the tip, but not the screen: the caller must
// invalidate the icon.
void CStatusWnd::ApplyConnectState(int state)
{
    m_nConnectState = state;
    if (m_dcBuffer.GetSafeHdc() != 0 && m_ilConnect.GetSafeHandle() != 0)
        m_ilConnect.Draw(&m_dcBuffer, state >= 0 && state <= 3 ? state : 0, CPoint(m_rcTicker.right + 2, m_nMiddle + 2),
                         ILD_TRANSPARENT);
    if (state >= 0 && state <= 3) {
        m_strTip = kTips[state];
        if (m_tip.m_hWnd != 0)
            m_tip.UpdateTipText(m_strTip, this, 1);
    }
}

LRESULT CStatusWnd::OnConnectState(WPARAM, LPARAM)
{
    // The frame forwards the worker's status posts, whose codes are no connection states: the
    // state is taken again from the application's flags, as the clock's tick does. A change shows
    // at once: the tick compares with the stored state and would not repaint the icon after this.
    const int state = ComputeConnectState();
    const bool changed = state != m_nConnectState;
    ApplyConnectState(state);
    if (changed)
        InvalidateRect(&m_rcConnect, FALSE);
    return 0;
}

// Takes the engine's notices: wParam is the request type and lParam points at the reply's bytes.
// The length comes from the engine, so without one it is -1 and nothing is read.
LRESULT CStatusWnd::OnEngineData(WPARAM wParam, LPARAM lParam)
{
    const BYTE* body = reinterpret_cast<const BYTE*>(lParam);
    CRecvDataEngine* engine = Engine();
    const int64_t length = engine != nullptr ? engine->GetNotifyLength() : -1;
    // The length is tested before the status is read; the order of the conditions keeps that read
    // inside the reply.
    if (body == nullptr || length < 3 || tv::ReplyHead {body}.Status() == REQSTATUS_TIMEOUT)
        return 0;
    if (wParam == REQTYPE_QUOTE_CHANGES) {
        // The ask index is a 32-bit value, so it is read only from replies of at least seven
        // bytes.
        if (length < 7)
            return 0;
        // The group's cells paint in their turn: the three indices a push changes paint once,
        // after the push's notices, not each inside its own.
        const int32_t ask = tv::ReplyHead {body}.AskIndex();
        for (int i = 0; i < 3; ++i)
            if (m_groups[i].nAskIndex == ask) {
                // One rectangle from the first cell of the group to its last, so the other two
                // groups are not copied again.
                CRect cells(m_rcCells[i][0].left, m_rcCells[i][0].top, m_rcCells[i][4].right, m_rcCells[i][4].bottom);
                InvalidateRect(&cells, FALSE);
            }
    } else if (wParam == REQTYPE_DATA_REPLY) {
        tv::TickerQuoteList list;
        const tv::ReplyFit fit = tv::ReadTickerQuotes(body, length, list);
        if (fit == tv::ReplyFit::Short)
            return 0;
        // A count larger than the bytes that came is logged and the whole push dropped; a reply
        // that is merely short is passed over quietly.
        if (fit == tv::ReplyFit::Lying) {
            QvLog("status bar: a ticker push of %u quotes carries room for %lld; dropped", list.count, list.room);
            return 0;
        }
        if (auto* frame = dynamic_cast<CMainFrameQuotes*>(AfxGetMainWnd()))
            frame->UpdateTickerQuotes(list.count, list.quotes.data());
        if (m_pTicker != nullptr && m_pTicker->m_hWnd != 0)
            m_pTicker->Invalidate();
    }
    return 0;
}

void CStatusWnd::OnMouseMove(UINT flags, CPoint point)
{
    CBCGPControlBar::OnMouseMove(flags, point);
    const bool hover = m_rcShare.PtInRect(point) != FALSE;
    ::SetCursor(::LoadCursorW(0, hover ? IDC_HAND : IDC_ARROW));
    // Repaints only when the pointer enters or leaves the link, not at each move.
    if (hover != m_bShareHover) {
        m_bShareHover = hover;
        InvalidateRect(&m_rcShare, FALSE);
    }
}

void CStatusWnd::OnLButtonDown(UINT flags, CPoint point)
{
    CBCGPControlBar::OnLButtonDown(flags, point);
    if (m_rcSpeed.PtInRect(point)) {
        // Steps through the six speeds and from the last back to the first.
        m_nSpeedIndex = (m_nSpeedIndex + 1) % 6;
        if (m_pTicker != nullptr)
            m_pTicker->SetSpeed(kSpeeds[m_nSpeedIndex]);
        InvalidateRect(&m_rcSpeed, FALSE);
    } else if (m_rcShare.PtInRect(point)) {
        CopyShareLink();
    }
}

void CStatusWnd::CopyShareLink()
{
    if (!::OpenClipboard(m_hWnd))
        return;
    ::EmptyClipboard();
    CString text = u"软件下载链接：";
    text += CQuotarisApp::GetSetting(u"DownloadSite", builtin::kDownloadSite);
    // The block is sized from the GBK text (the Part's 64 bytes would cut a longer address).
    const CStringA gbk(text);
    // One byte more than the text, for the closing zero copied with it.
    HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)gbk.GetLength() + 1);
    if (mem != 0) {
        char* p = static_cast<char*>(::GlobalLock(mem));
        std::memcpy(p, gbk.GetString(), (size_t)gbk.GetLength() + 1);
        ::GlobalUnlock(mem);
        // Once this succeeds the clipboard owns the block and it must not be freed here; only a
        // refused block is still ours.
        if (::SetClipboardData(CF_TEXT, mem) == 0)
            ::GlobalFree(mem);
    }
    ::CloseClipboard();
    // The message comes after the clipboard is closed, as other programs could not open it while
    // the box waits for an answer.
    MSGBOXPARAMSW box {};
    box.cbSize = sizeof(box);
    box.hwndOwner = 0;
    box.hInstance = AfxGetResourceHandle();
    box.lpszText = u"软件下载链接已复制成功，请粘贴到MSN/微博/QQ等推荐给您的好友！";
    box.lpszCaption = u"Velmar证券分析决策系统";
    box.dwStyle = MB_OK | MB_USERICON;
    box.lpszIcon = MAKEINTRESOURCEW(334);
    ::MessageBoxIndirectW(&box);
}

void CStatusWnd::OnLButtonDblClk(UINT flags, CPoint point)
{
    CBCGPControlBar::OnLButtonDblClk(flags, point);
    if (!m_rcConnect.PtInRect(point))
        return;
    // The command follows the state shown: logged on and connected offers the logout, not logged
    // on offers the logon whether connected or not, and logged on without a connection opens the
    // engine window.
    UINT command = ID_USER_LOGOUT;
    if (!theApp.m_bLoggedOn)
        command = ID_USER_LOGON;
    else if (!theApp.m_bConnected)
        command = ID_SHOW_ENGINE;
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, command, 0);
}

BOOL CStatusWnd::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN) {
        // Keys belong to the keyboard wizard, which the main frame feeds.
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_KEYDOWN, msg->wParam, msg->lParam);
        // The key is used up even without a main window, so neither the bar nor its children
        // handle it.
        return TRUE;
    }
    // The tip follows the mouse only; the ticker's 50 steps a second pass here too.
    if (m_tip.m_hWnd != 0 && msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST)
        m_tip.RelayEvent(msg);
    return CBCGPControlBar::PreTranslateMessage(msg);
}
