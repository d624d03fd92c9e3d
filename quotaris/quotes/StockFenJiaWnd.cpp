/*
 * Turns the trades of one security into volume per price and paints the result as side-by-side
 * panels of rows. SetStock drops the old data, reads the quote record and renews a standing engine
 * request. The replies arrive through OnEngineData at OnTrades, which either replaces m_trades
 * with a day's block or appends one trade taken from the quote record. Each accepted reply then
 * rebuilds m_levels, which CustomDraw reads from m_nTop on. Keys, wheel and scroll bar move that
 * index through SetTop, and Layout supplies the rectangles, row count and fonts the painting
 * needs.
 */
#include "quotaris/quotes/StockFenJiaWnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "listora/Scrollbar2.h"
#include "platform/Log.h"
#include "platform/Messages.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/services/UnitParams.h"
#include "platform/Saturate.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/QuoteReplies.h"
#include "tickvault/TickvaultContext.h"
#include "tickvault/WindowReplies.h"

IMPLEMENT_DYNCREATE(CStockFenJiaWnd, CBaseUnitWnd)

BEGIN_MESSAGE_MAP(CStockFenJiaWnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_WM_VSCROLL()
ON_MESSAGE(WM_VSCROLLBAR2, &CStockFenJiaWnd::OnScrollBar2)
END_MESSAGE_MAP()

namespace {

const int kTitleHeight = 33;
const int kRowHeight = 20;
// Fractions of a panel's width, in the order of kHeaders; they add up to 1, so the last column
// ends at the panel's edge.
const double kColumns[6] = {0.1, 0.15, 0.15, 0.15, 0.18, 0.27};
const char16_t* const kHeaders[6] = {u"序号", u"价格", u"外盘", u"内盘", u"成交手数", u"成交量图"};

// Splits the local time, packed as HHMMSS, into bytes: 93015 gives 9, 30 and 15. A time of zero or
// less, or one that cannot be converted, returns false and leaves the outputs untouched.
bool SplitTime(int32_t seconds, BYTE& h, BYTE& m, BYTE& s)
{
    int date = 0, time = 0;
    if (seconds <= 0 || !tv::LocalDateTime(seconds, date, time))
        return false;
    h = (BYTE)(time / 10000);
    m = (BYTE)(time / 100 % 100);
    s = (BYTE)(time % 100);
    return true;
}

// Callers check the result for null before they use it.
CRecvDataEngine* Engine() { return CRecvDataEngine::Instance(nullptr, nullptr); }

// Takes the pointer by reference and resets it, so a second call does nothing and the painting can
// test for a missing font.
void FreeFont(CFont*& font)
{
    if (font != nullptr) {
        font->DeleteObject();
        delete font;
        font = nullptr;
    }
}

} // namespace

// Keeps one running sum per distinct price in a vector that stays sorted while trades are added,
// so no sort is needed at the end. The sums are 64 bits wide and are narrowed only when the levels
// are written. A count of 0 leaves the levels empty.
void BuildPriceLevels(const FJTRADE* trades, int count, std::vector<FJLEVEL>& levels)
{
    struct Sum
    {
        float price;
        long long buy, sell, total;
    };
    std::vector<Sum> sums;
    for (int i = 0; i < count; ++i) {
        const FJTRADE& t = trades[i];
        const float price = (float)t.price;
        // Highest first; a new price goes in at its place.
        auto at = std::lower_bound(sums.begin(), sums.end(), price, [](const Sum& s, float p) { return s.price > p; });
        // Exact comparison of floats works here because both sides were converted from integers in
        // the same way: equal integer prices give equal floats.
        if (at == sums.end() || at->price != price)
            at = sums.insert(at, Sum {price, 0, 0, 0});
        const long long v = t.volume;
        at->total += v;
        if (t.direction == 1)
            at->buy += v;
        else if (t.direction == 2)
            at->sell += v;
        else {
            // Without a direction: half, rounded down, to the buyers.
            at->buy += v / 2;
            // The sellers take the odd share, so that buys and sells still add up to the total:
            // 101 shares give 50 and 51.
            at->sell += v - v / 2;
        }
    }
    levels.clear();
    levels.reserve(sums.size());
    // With buys of 100 and sells of 250, the odd 50 move over: buys become 150, sells 200, and the
    // total stays 350.
    for (Sum& s : sums) {
        // The odd shares below whole lots of the sells go to the buys.
        const long long odd = s.sell % 100;
        s.sell -= odd;
        s.buy += odd;
        levels.push_back(FJLEVEL {s.price, qv::SaturateCast<int32_t>(s.buy), qv::SaturateCast<int32_t>(s.sell),
                                  qv::SaturateCast<int32_t>(s.total)});
    }
}

CStockFenJiaWnd::CStockFenJiaWnd() = default;

// The engine request goes first, since it was made for this window. The old bitmap must be
// selected back before the DC is deleted: members are destroyed in reverse order, so m_bmpBack
// goes before m_dcBack and must not be selected in it by then.
CStockFenJiaWnd::~CStockFenJiaWnd()
{
    if (CRecvDataEngine* engine = Engine(); engine != nullptr && m_nReqIndex >= 0)
        engine->DelReq(m_nReqIndex, true);
    delete m_pScroll;
    FreeFonts();
    if (m_dcBack.GetSafeHdc() != 0) {
        m_dcBack.SelectObject(m_pOldBack);
        m_dcBack.DeleteDC();
    }
}

GUID CStockFenJiaWnd::GetGUID()
{
    return {0xFC759BC0, 0x7BD5, 0x4528, {0x98, 0x56, 0x02, 0xE2, 0x45, 0xA5, 0xF9, 0x05}};
}

// The security comes either from the parameter itself or from the main frame's current one; with
// any other parse result the window starts without a security. m_bAcceptCode keeps its default of
// false unless ACPTCODE= can be read as a number above 0.
BOOL CStockFenJiaWnd::Init(LPCWSTR param)
{
    CBaseUnitWnd::Init(param);
    int market = 0;
    CString code;
    switch (ParseUnitCode(m_strParam, market, code)) {
    case UNIT_CODE_FIXED: SetStock(market, code); break;
    case UNIT_CODE_CURRENT:
        if (auto* d = dynamic_cast<CKeyboardDispatch*>(AfxGetMainWnd()))
            SetStock(d->m_nCurMarket, d->m_strCurCode);
        break;
    default: break;
    }
    int accept = 0;
    if (ReadUnitNumber(m_strParam, u"ACPTCODE=", accept))
        m_bAcceptCode = accept > 0;
    return 1;
}

// Switches the window to another security. The quote record has to be read before
// ProcessActivate2, because the new request carries m_quote.index. Trades and levels are emptied
// at once, so the old security's rows are not shown under the new name while the reply is awaited.
void CStockFenJiaWnd::SetStock(int market, const CString& code)
{
    m_nMarket = market;
    m_strStockCode = code;
    m_strCode = code;
    m_wMarket = (WORD)market;
    m_nDecimals = CCommonFun::GetDecimal((unsigned short)market, code);
    m_bBShare = CCommonFun::IsBGu((unsigned short)market, code);
    m_trades.clear();
    m_levels.clear();
    m_nTop = 0;
    m_nSelected = 0;
    // Cleared first, so that without a quote manager nothing of the previous security's record
    // remains.
    std::memset(&m_quote, 0, sizeof(m_quote));
    if (CQuoteMng* quotes = CTickvaultContext::GetQuoteMng())
        quotes->GetRecord((unsigned short)market, code, m_quote, false);
    UpdateScrollBar();
    ProcessActivate2(true);
    if (m_hWnd != 0)
        Invalidate();
}

// Handles the commands broadcast to units. A quote update only repaints, and only for this
// security; the levels change when a trade block arrives. A state query is answered by writing
// into the caller's structure.
LRESULT CStockFenJiaWnd::ProcessCommand(UINT id, LPARAM param)
{
    switch (id) {
    case UCMD_SETSTOCK:
        if (param != 0) {
            const UNIT_SETSTOCK* s = reinterpret_cast<const UNIT_SETSTOCK*>(param);
            SetStock(s->nMarket, s->strCode);
        }
        return 1;
    case UCMD_QUOTEUPDATE:
        if (param != 0) {
            const UNIT_QUOTEUPDATE* s = reinterpret_cast<const UNIT_QUOTEUPDATE*>(param);
            if (s->nMarket == m_nMarket && s->strCode == m_strStockCode && m_hWnd != 0)
                Invalidate(FALSE);
        }
        return 0;
    case UCMD_QUERYSTATE:
        if (param != 0)
            reinterpret_cast<UNIT_QUERYSTATE*>(param)->bShowsStock = m_bAcceptCode ? 1 : 0;
        return 1;
    default: return 0;
    }
}

// Drops the request that is open and, when activating, makes a new one for the current security.
// SetStock calls it with true for just this replacement. It does nothing while m_bActive is false.
void CStockFenJiaWnd::ProcessActivate2(bool active)
{
    if (!m_bActive)
        return;
    CRecvDataEngine* engine = Engine();
    if (engine != nullptr && m_nReqIndex >= 0)
        engine->DelReq(m_nReqIndex, true);
    // -1 means that no request is open; the destructor and the next call test for it before
    // deleting.
    m_nReqIndex = -1;
    if (!active || engine == nullptr || m_hWnd == 0)
        return;
    _ReqDataMsg req;
    req.nType = REQTYPE_PRICE_VOLUME;
    req.nKind = REQKIND_STANDING;
    req.hWnd = m_hWnd;
    req.stock.market = (uint16_t)m_nMarket;
    req.stock.index = m_quote.index;
    req.nTimeOut = 60;
    req.SetByte(24, 0);
    req.SetByte(25, 0);
    m_nReqIndex = engine->Request(&req, nullptr, true);
}

// The data pointer carries no size, so the length is asked from the engine while the notice is
// being handled. Without a known length the block cannot be checked against its bounds and is
// dropped.
LRESULT CStockFenJiaWnd::OnEngineData(UINT type, LPARAM data)
{
    if (type != REQTYPE_PRICE_VOLUME || data == 0)
        return 0;
    CRecvDataEngine* engine = Engine();
    const long long length = engine != nullptr ? engine->GetNotifyLength() : -1;
    if (length < 0) {
        QvLog("volume by price: a trade block of unknown length; dropped");
        return 0;
    }
    return OnTrades(reinterpret_cast<const BYTE*>(data), length);
}

// Takes two kinds of reply. A cached status says only that the quote record changed, and one trade
// is built from that record; any other status but a timeout is read as a day's block and replaces
// all trades. The length test comes first because the status is read from the head of the body.
// Returns made before Rebuild leave trades and levels as they were.
LRESULT CStockFenJiaWnd::OnTrades(const BYTE* body, long long length)
{
    if (body == nullptr || length < 3 || tv::ReplyHead {body}.Status() == REQSTATUS_TIMEOUT)
        return 0;
    // The day's share of each level is taken against the record's volume: both the day's block and
    // a single trade bring the record up to date first.
    if (CQuoteMng* quotes = CTickvaultContext::GetQuoteMng())
        quotes->GetRecord((unsigned short)m_nMarket, m_strStockCode, m_quote, false);
    if (tv::ReplyHead {body}.Status() == REQSTATUS_CACHED) {
        // A record without current volume or without a direction yields no trade to add.
        if (m_quote.curVolume == 0 || m_quote.direction == 0)
            return -1;
        FJTRADE t {};
        if (!SplitTime(m_quote.time, t.hour, t.minute, t.second))
            return -1;
        t.direction = m_quote.direction;
        // Prices are kept as integers in thousandths. Rounding, not truncation, absorbs the
        // float's error: 12.34 becomes 12340.
        t.price = qv::SaturateCast<int32_t>(std::round((double)m_quote.latest * 1000.0));
        t.volume = m_quote.curVolume;
        t.value = (uint16_t)m_quote.dealCount;
        try {
            // When full, room is made for 56 more trades at a time.
            if (m_trades.size() == m_trades.capacity())
                m_trades.reserve(m_trades.size() + 56);
            m_trades.push_back(t);
        } catch (const std::bad_alloc&) {
            return -1;
        }
    } else {
        tv::SnapshotReplyData reply;
        const tv::ReplyFit fit = tv::ReadSnapshotReply(body, length, reply);
        if (fit == tv::ReplyFit::Short)
            return 0;
        const int32_t n = reply.count;
        // The record count does not match the bytes received, so none of the records is used.
        if (fit == tv::ReplyFit::Lying) {
            QvLog("volume by price: a trade block of %d records does not fit its %lld bytes; dropped", n, length);
            return -1;
        }
        const std::vector<tv::MinuteSnapshot>& records = reply.snapshots;
        // Records at the start without a price are not trades, but they stay in the block as
        // predecessors for the volume difference below.
        int first = 0;
        while (first < n && records[(size_t)first].price == 0.0f)
            ++first;
        // The new list is built aside and swapped in at the end, so a failed allocation keeps the
        // trades shown so far.
        std::vector<FJTRADE> trades;
        try {
            trades.reserve((size_t)(n - first));
        } catch (const std::bad_alloc&) {
            return -1;
        }
        for (int j = first; j < n; ++j) {
            const tv::MinuteSnapshot& r = records[(size_t)j];
            FJTRADE t {};
            if (!SplitTime(r.time, t.hour, t.minute, t.second))
                continue;
            t.direction = r.direction;
            t.value = r.deals;
            t.price = qv::SaturateCast<int32_t>(std::round((double)r.price * 1000.0));
            // The feed gives the volume so far in lots, and a trade is the difference to the
            // record before it: 120 followed by 150 gives 30 lots, or 3000 shares. The first
            // record of the block counts in full.
            const double cumulative = r.volumeLots;
            const double before = j > 0 ? records[(size_t)j - 1].volumeLots : 0.0;
            // A falling cumulative volume counts nothing.
            t.volume = qv::SaturateCast<int32_t>(std::max(0.0, cumulative - before) * 100.0);
            trades.push_back(t);
        }
        m_trades.swap(trades);
    }
    // The order matters: the scroll bar takes its count from the rebuilt levels.
    Rebuild();
    UpdateScrollBar();
    if (m_hWnd != 0)
        Invalidate(FALSE);
    return 0;
}

// Aggregates all trades again from the start. The inner max keeps the upper bound at 0 for an
// empty list, since std::clamp needs bounds that are in order.
void CStockFenJiaWnd::Rebuild()
{
    BuildPriceLevels(m_trades.data(), (int)m_trades.size(), m_levels);
    m_nSelected = std::clamp(m_nSelected, 0, std::max(0, (int)m_levels.size() - 1));
}

void CStockFenJiaWnd::FreeFonts()
{
    FreeFont(m_pTitleFont);
    FreeFont(m_pHeaderFont);
    FreeFont(m_pNumberFont);
    FreeFont(m_pNumberBold);
}

// The scroll bar is created before Layout runs, because Layout takes the bar's width off the list
// and positions it.
int CStockFenJiaWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CBaseUnitWnd::OnCreate(cs) == -1)
        return -1;
    m_pScroll = new CVerticalScrollbar2;
    m_pScroll->Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 0, 0), this, 0xFFFF);
    m_pScroll->SetTarget(this);
    Layout();
    return 0;
}

void CStockFenJiaWnd::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    Layout();
}

// Splits the client area into title, list and scroll bar, then makes fonts to fit. It can run
// before the scroll bar exists, hence the null checks. The fonts are freed before the early
// return, so an empty client area leaves null font pointers.
void CStockFenJiaWnd::Layout()
{
    CRect rc;
    GetClientRect(&rc);
    m_rcTitle = CRect(rc.left, rc.top, rc.right, std::min(rc.bottom, rc.top + kTitleHeight));
    const int bar = m_pScroll != nullptr ? m_pScroll->GetWidth() : 0;
    m_rcList = CRect(rc.left, m_rcTitle.bottom, std::max(rc.left, rc.right - bar), rc.bottom);
    if (m_pScroll != nullptr && m_pScroll->m_hWnd != 0) {
        m_pScroll->MoveWindow(m_rcList.right, m_rcList.top, bar, m_rcList.Height());
        m_pScroll->SetHeight(m_rcList.Height());
    }
    // Whole rows only, header included: a client height of 433 leaves 400 for the list, which is
    // 20 rows.
    m_nRows = std::max(0, m_rcList.Height() / kRowHeight);
    FreeFonts();
    if (rc.Width() <= 0 || rc.Height() <= 0)
        return;
    CClientDC dc(this);
    CRect title = m_rcTitle;
    CCommonFun::CreateMatchFont(&dc, &m_pTitleFont, title, u"楷体_GB2312", u"成交明细", false, false);
    // Dividing by one row more avoids a zero divisor and leaves some slack. The height is then
    // stepped down to a text size: 400 / 21 gives 19, which becomes 16.
    int text = m_rcList.Height() / (m_nRows + 1);
    if (text >= 19 && text <= 23)
        text = 16;
    else if (text >= 16 && text < 19)
        text = 14;
    else if (text >= 13 && text <= 15)
        text = 12;
    else
        text = text * 9 / 10;
    // At least one pixel high, as a very flat list can bring the text height down to 0.
    CRect row(0, 0, 60, std::max(1, text));
    CCommonFun::CreateMatchFont(&dc, &m_pHeaderFont, row, u"宋体", u"委比", false, false);
    CCommonFun::CreateMatchFont(&dc, &m_pNumberFont, row, u"Arial", u"8888", false, false);
    CCommonFun::CreateMatchFont(&dc, &m_pNumberBold, row, u"Arial", u"8888", false, true);
    UpdateScrollBar();
}

// Brings the bar in line with the levels, the page size and m_nTop. It is called after each change
// to one of these and does nothing until the bar has a window.
void CStockFenJiaWnd::UpdateScrollBar()
{
    if (m_pScroll == nullptr || m_pScroll->m_hWnd == 0)
        return;
    const int levels = (int)m_levels.size();
    // The thumb's track is the bar's height less two lengths equal to its width.
    const int track = m_rcList.Height() - 2 * m_pScroll->GetWidth();
    m_pScroll->SetCount(levels);
    m_pScroll->SetPageSize(m_nRows);
    // The thumb takes the page's share of the track, but at least 10 pixels: a track of 360 with
    // 20 rows and 80 levels gives 90. If all levels fit in the row count, it fills the track.
    if (levels > m_nRows && levels > 0)
        m_pScroll->SetThumbLength(std::max(10, (int)((long long)track * m_nRows / levels)));
    else
        m_pScroll->SetThumbLength(track);
    m_pScroll->UpdateThumbPosition(m_nTop);
}

// The one place that moves the view once levels exist. The index is clamped to the last level, so
// callers may pass values out of range, and an unchanged index costs no repaint.
void CStockFenJiaWnd::SetTop(int top)
{
    const int last = std::max(0, (int)m_levels.size() - 1);
    top = std::clamp(top, 0, last);
    if (top == m_nTop)
        return;
    m_nTop = top;
    UpdateScrollBar();
    if (m_hWnd != 0)
        Invalidate(FALSE);
}

// Navigation keys compute a new top row and clamp it here as well, to find out whether the key
// would move anything.
void CStockFenJiaWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    const int last = std::max(0, (int)m_levels.size() - 1);
    int top = m_nTop;
    switch (key) {
    case VK_UP: top -= 1; break;
    case VK_DOWN: top += 1; break;
    case VK_PRIOR: top -= m_nRows; break;
    case VK_NEXT: top += m_nRows; break;
    case VK_HOME: top = 0; break;
    case VK_END: top = last; break;
    case VK_ESCAPE:
        if (auto* d = dynamic_cast<CKeyboardDispatch*>(AfxGetMainWnd()))
            d->ReturnToPrevPage();
        return;
    case VK_F5:
        if (auto* d = dynamic_cast<CKeyboardDispatch*>(AfxGetMainWnd()))
            d->ExecuteKeyboardCommand(17, m_nMarket, m_strStockCode, nullptr);
        CBaseUnitWnd::OnKeyDown(key, repeat, flags);
        return;
    default: CBaseUnitWnd::OnKeyDown(key, repeat, flags); return;
    }
    const int clamped = std::clamp(top, 0, last);
    if (clamped == m_nTop &&
        (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END)) {
        // At a limit the key goes on.
        CBaseUnitWnd::OnKeyDown(key, repeat, flags);
        return;
    }
    SetTop(clamped);
}

// Page steps use m_nRows, the same size the bar is given; SetTop limits a thumb position that lies
// beyond the list.
void CStockFenJiaWnd::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    switch (code) {
    case SB_LINEUP: SetTop(m_nTop - 1); break;
    case SB_LINEDOWN: SetTop(m_nTop + 1); break;
    case SB_PAGEUP: SetTop(m_nTop - m_nRows); break;
    case SB_PAGEDOWN: SetTop(m_nTop + m_nRows); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetTop((int)pos); break;
    default: break;
    }
}

// Code 5 scrolls down and 4 up, by one row when lParam is 1 and by a page otherwise. The matching
// key then goes to the base class directly; through this class's OnKeyDown the list would scroll
// twice.
LRESULT CStockFenJiaWnd::OnScrollBar2(WPARAM wParam, LPARAM lParam)
{
    const bool line = lParam == 1;
    if (wParam == 5) {
        SetTop(m_nTop + (line ? 1 : m_nRows));
        CBaseUnitWnd::OnKeyDown(line ? VK_DOWN : VK_NEXT, 1, 0);
    } else if (wParam == 4) {
        SetTop(m_nTop - (line ? 1 : m_nRows));
        CBaseUnitWnd::OnKeyDown(line ? VK_UP : VK_PRIOR, 1, 0);
    }
    return 0;
}

// One row per call, whatever the size of delta; a positive delta scrolls up.
BOOL CStockFenJiaWnd::ProcessMouseWheel(short delta, CPoint)
{
    SetTop(m_nTop + (delta > 0 ? -1 : 1));
    return TRUE;
}

// Draws everything into the back buffer and copies it to the screen at the end, which avoids
// flicker.
void CStockFenJiaWnd::CustomDraw(CPaintDC* paint)
{
    CRect rc;
    GetClientRect(&rc);
    if (rc.Width() <= 0 || rc.Height() <= 0)
        return;
    if (m_dcBack.GetSafeHdc() == 0 || m_szBack != rc.Size()) {
        if (m_dcBack.GetSafeHdc() != 0) {
            // A bitmap cannot be deleted while it is selected into a DC, so the original one goes
            // back in before both are replaced.
            m_dcBack.SelectObject(m_pOldBack);
            m_dcBack.DeleteDC();
        }
        m_bmpBack.DeleteObject();
        m_dcBack.CreateCompatibleDC(paint);
        m_bmpBack.CreateCompatibleBitmap(paint, rc.Width(), rc.Height());
        m_pOldBack = m_dcBack.SelectObject(&m_bmpBack);
        m_szBack = rc.Size();
    }
    CDC& mem = m_dcBack;
    mem.SetBkMode(TRANSPARENT);

    // Title.
    mem.FillSolidRect(&m_rcTitle, RGB(0, 0, 0));
    // The name is a fixed-size field that may be filled to the end without a terminator, so its
    // length is bounded by the field.
    CString name(CStringA(m_quote.name, (int)strnlen(m_quote.name, sizeof(m_quote.name))));
    CString title;
    title.Format(u"%s分价成交", (LPCWSTR)name);
    CFont* oldFont = m_pTitleFont != nullptr ? mem.SelectObject(m_pTitleFont) : nullptr;
    mem.SetTextColor(RGB(255, 255, 0));
    CRect titleRect = m_rcTitle;
    mem.DrawText(title, &titleRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

    mem.FillSolidRect(&m_rcList, RGB(48, 48, 48));
    const int panelWidth = m_rcList.Width() / std::max(1, m_nPanels);
    // Bars are scaled to the largest level, so the longest fills its cell; the percentage beside
    // it is taken from the day's volume instead.
    long long largest = 0;
    for (const FJLEVEL& l : m_levels)
        largest = std::max<long long>(largest, l.total);
    const int digits = m_bBShare ? 3 : 2;
    const int visibleRows = std::max(0, m_nRows - 1); // the first row of a panel is its header
    for (int p = 0; p < m_nPanels; ++p) {
        const int x0 = m_rcList.left + p * panelWidth;
        int columns[7];
        columns[0] = x0;
        double acc = 0;
        for (int c = 0; c < 6; ++c) {
            // Each edge comes from the summed fraction, so rounding errors do not add up across
            // the columns.
            acc += kColumns[c];
            columns[c + 1] = x0 + (int)(panelWidth * acc);
        }
        if (m_pHeaderFont != nullptr)
            mem.SelectObject(m_pHeaderFont);
        mem.SetTextColor(RGB(0, 255, 255));
        for (int c = 0; c < 6; ++c) {
            CRect cell(columns[c], m_rcList.top, columns[c + 1] - 2, m_rcList.top + kRowHeight);
            mem.DrawText(kHeaders[c], &cell, (c == 0 ? DT_CENTER : DT_RIGHT) | DT_VCENTER | DT_SINGLELINE);
        }
        if (m_pNumberFont != nullptr)
            mem.SelectObject(m_pNumberFont);
        for (int r = 0; r < visibleRows; ++r) {
            // The panels continue one another: with 19 visible rows and the top at 0, the second
            // panel begins at index 19.
            const int index = m_nTop + p * visibleRows + r;
            if (index >= (int)m_levels.size())
                break;
            const FJLEVEL& l = m_levels[(size_t)index];
            const int y = m_rcList.top + (r + 1) * kRowHeight;
            auto cell = [&](int c) { return CRect(columns[c], y, columns[c + 1] - 2, y + kRowHeight); };
            CString text;
            text.Format(u"%d", index + 1);
            mem.SetTextColor(RGB(192, 192, 192));
            CRect c0 = cell(0);
            mem.DrawText(text, &c0, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            const double price = l.price / 1000.0;
            const double prev = m_quote.prevClose;
            // A price within 1e-6 of the previous close counts as unchanged and is drawn white.
            mem.SetTextColor(price > prev + 1e-6   ? RGB(255, 63, 64)
                             : price < prev - 1e-6 ? RGB(0, 255, 0)
                                                   : RGB(255, 255, 255));
            text.Format(u"%.*f", digits, price);
            CRect c1 = cell(1);
            mem.DrawText(text, &c1, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
            mem.SetTextColor(RGB(255, 255, 0));
            const int32_t values[3] = {l.buy, l.sell, l.total};
            for (int v = 0; v < 3; ++v) {
                // Shares become lots by integer division, which drops the rest: 350 shares show as
                // 3.
                text.Format(u"%d", values[v] / 100);
                CRect cv = cell(2 + v);
                mem.DrawText(text, &cv, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
            }
            CRect bar = cell(5);
            bar.DeflateRect(2, 5);
            if (largest > 0 && l.total > 0) {
                // The product is formed in 64 bits, as width times shares can exceed an int. A
                // width of 100 with 5000 of 20000 shares gives 25 pixels; a tiny level still gets
                // one.
                const int length = (int)((long long)bar.Width() * l.total / largest);
                mem.FillSolidRect(bar.left, bar.top, std::max(1, length), bar.Height(), RGB(0, 255, 255));
            }
            text.Format(u"%.02f%%", LevelShare(l));
            mem.SetTextColor(RGB(255, 0, 255));
            CRect pct = cell(5);
            mem.DrawText(text, &pct, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
    }
    if (oldFont != nullptr)
        mem.SelectObject(oldFont);
    CRect clip;
    paint->GetClipBox(&clip);
    clip.IntersectRect(&clip, &rc);
    // Only the area that needs painting is copied. Source and target use the same coordinates
    // because the buffer is as large as the client area.
    paint->BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), &mem, clip.left, clip.top, SRCCOPY);
}
