/*
 * Shows the trades of one security as a black table of time, price, change, lots and a direction
 * mark, flowing down one or more side-by-side blocks. SetStock empties the list, loads the quote
 * record and has ProcessActivate2 renew the standing tick request. Replies then come through
 * OnEngineData to OnTickData, which either rebuilds the trade array from a whole-day snapshot or
 * appends one trade taken from the quote record. Scrolling, repainting and drawing share m_nTop,
 * the index of the first trade in view, and m_nCount. Drawing also relies on the rectangles, row
 * count and fonts that RecalcLayout works out, so a layout has to come before a paint.
 */
#include "quotaris/quotes/StockMingXiWnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>

#include "listora/MemDC.h"
#include "listora/Scrollbar2.h"
#include "platform/Log.h"
#include "quotaris/quotes/PanelCommon.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/services/UnitParams.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/QuoteReplies.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/WindowReplies.h"

IMPLEMENT_DYNCREATE(CStockMingXiWnd, CBaseUnitWnd)

BEGIN_MESSAGE_MAP(CStockMingXiWnd, CBaseUnitWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_VSCROLL()
ON_MESSAGE(WM_VSCROLLBAR2, &CStockMingXiWnd::OnScrollBar2)
END_MESSAGE_MAP()

namespace {

// Fractions of one block's width, adding up to 1. The fifth column holds the direction mark and
// has no header text, hence four headers for five widths.
const double kColumnWidths[5] = {0.28, 0.20, 0.24, 0.24, 0.04};
const char16_t* const kHeaders[4] = {u"时间", u"成交价", u"涨跌", u"手数"};
// Layout, painting and the single-row repaint all place rows by this height, so they must go on
// using the same value.
const int kRowHeight = 20;

// Fills the hour, minute and second only; the other fields of `out` stay as the caller set them,
// which is why the callers zero the structure first.
bool LocalTimeOf(int32_t seconds, struct tm& out)
{
    return PanelLocalTime(seconds, out.tm_hour, out.tm_min, out.tm_sec);
}

} // namespace

CStockMingXiWnd::CStockMingXiWnd() = default;

CStockMingXiWnd::~CStockMingXiWnd()
{
    // The standing request names this window as its receiver, so it is cancelled before the
    // members go.
    if (CRecvDataEngine* engine = PanelEngine(); engine != nullptr && m_nReqIndex >= 0)
        engine->DelReq(m_nReqIndex, true);
    delete m_pScroll;
    delete[] m_pTicks;
    delete m_pTitleFont;
    delete m_pHeaderFont;
    delete m_pNumberFont;
}

GUID CStockMingXiWnd::GetGUID()
{
    return {0x5A629CBE, 0x4206, 0x44E5, {0x8A, 0x08, 0x83, 0xE8, 0xC2, 0x51, 0xD2, 0x5E}};
}

// A fixed code in the parameter text wins; the "current" form takes the security the keyboard
// dispatcher holds at this moment. With neither, no stock is set. When ACPTCODE is absent,
// m_bAcceptCode keeps the value it had.
BOOL CStockMingXiWnd::Init(LPCWSTR text)
{
    CBaseUnitWnd::Init(text);
    int market = 0;
    CString code;
    switch (ParseUnitCode(m_strParam, market, code)) {
    case UNIT_CODE_FIXED: SetStock(code, market); break;
    case UNIT_CODE_CURRENT:
        if (CKeyboardDispatch* d = PanelDispatch())
            SetStock(d->m_strCurCode, d->m_nCurMarket);
        break;
    default: break;
    }
    int accept = 0;
    if (ReadUnitNumber(m_strParam, u"ACPTCODE=", accept))
        m_bAcceptCode = accept > 0;
    return TRUE;
}

// Renews or drops the tick subscription. Nothing happens unless m_bActive is set, so a
// deactivation cancels the request only while that flag is still on. The old request is deleted
// first in both directions, which keeps at most one standing request for this window even when
// SetStock calls here repeatedly.
void CStockMingXiWnd::ProcessActivate2(bool active)
{
    if (!m_bActive)
        return;
    CRecvDataEngine* engine = PanelEngine();
    if (m_nReqIndex >= 0 && engine != nullptr)
        engine->DelReq(m_nReqIndex, true);
    m_nReqIndex = -1;
    if (!active || engine == nullptr || m_hWnd == 0)
        return;
    _ReqDataMsg req;
    req.nType = REQTYPE_TICKS;
    req.nKind = REQKIND_STANDING;
    req.hWnd = m_hWnd;
    req.stock.market = (uint16_t)m_nMarket;
    // The index comes from the quote record, so m_quote must already belong to the current stock
    // when this runs.
    req.stock.index = m_quote.index;
    m_nReqIndex = engine->Request(&req, nullptr, true);
}

LRESULT CStockMingXiWnd::ProcessCommand(UINT id, LPARAM param)
{
    switch (id) {
    case UCMD_SETSTOCK:
        if (const auto* r = reinterpret_cast<const UNIT_SETSTOCK*>(param))
            SetStock(r->strCode, r->nMarket);
        if (m_hWnd)
            Invalidate(FALSE);
        return 1;
    case UCMD_QUOTEUPDATE: {
        const auto* r = reinterpret_cast<const UNIT_QUOTEUPDATE*>(param);
        // Only a repaint for the stock on show; the trade itself is added by OnTickData when the
        // engine's own notice arrives.
        if (r != nullptr && r->nMarket == m_nMarket && r->strCode == m_strCode && m_hWnd)
            Invalidate(FALSE);
        return 1;
    }
    case UCMD_QUERYSTATE:
        if (param != 0)
            reinterpret_cast<UNIT_QUERYSTATE*>(param)->bShowsStock = m_bAcceptCode ? 1 : 0;
        return 1;
    default: return 0;
    }
}

// Switches the list to another security. The order matters: the quote record is zeroed so that a
// failed lookup leaves no values of the previous stock, then loaded, and only then is the request
// sent, because it carries m_quote.index. The count is cleared but the array is kept for reuse. It
// can run before the window exists; the scroll bar, request and repaint steps each check for that.
void CStockMingXiWnd::SetStock(LPCWSTR code, int market)
{
    m_nMarket = market;
    m_strCode = code != nullptr ? code : u"";
    m_nDecimals = CCommonFun::GetDecimal((unsigned short)market, m_strCode);
    m_bBShare = CCommonFun::IsBGu((unsigned short)market, m_strCode);
    m_nCount = 0;
    std::memset(&m_quote, 0, sizeof(m_quote));
    if (CQuoteMng* mng = PanelQuotes())
        mng->GetRecord((unsigned short)market, m_strCode, m_quote, false);
    UpdateScrollBar();
    ProcessActivate2(true);
    if (m_hWnd)
        Invalidate(FALSE);
}

// Change against the close, computed in whole thousandths: a trade stored as 10020 against a close
// of 10.01 gives (10020 - 10010) / 1000 = 0.01.
double CStockMingXiWnd::TickChange(int32_t price1000, double prevClose)
{
    // A float close beside a price in thousandths differs by its rounding: a trade at the close
    // showed as a fall of -0.00.
    return (double)((long long)price1000 - std::llround(prevClose * 1000.0)) / 1000.0;
}

// Returns 2 for a rise, 1 for a fall and 3 for no change or no usable reference; DrawBlock picks
// the mark by these values. Both arguments must be in the same unit. From 10.00 to 10.01 the
// difference is 0.01, which gives 2; a reference of 0 gives 3 whatever the price.
BYTE CStockMingXiWnd::TickDirection(double reference, double price)
{
    if (reference < 0.001)
        return 3;
    const float d = (float)(price - reference);
    return d > 0.001f ? 2 : d < -0.001f ? 1 : 3;
}

// Makes room for at least `size` trades and keeps the m_nCount already there. The old array is
// released only after the new one is allocated and filled, so on a failed allocation the list
// stays intact and the caller just skips the new trade.
bool CStockMingXiWnd::Grow(int size)
{
    if (m_nCapacity >= size)
        return true;
    auto* grown = new (std::nothrow) TICKITEM[(size_t)size]();
    if (grown == nullptr)
        return false;
    if (m_pTicks != nullptr)
        std::memcpy(grown, m_pTicks, sizeof(TICKITEM) * (size_t)m_nCount);
    delete[] m_pTicks;
    m_pTicks = grown;
    m_nCapacity = size;
    return true;
}

LRESULT CStockMingXiWnd::OnEngineData(UINT type, LPARAM data)
{
    if (type != REQTYPE_TICKS || data == 0)
        return 0;
    // The block's length does not come with the message data. Without it the record count inside
    // the block could not be checked against the bytes received, so such a block is dropped.
    const long long length = PanelNotifyLength();
    if (length < 0) {
        QvLog("tick details: a trade block of unknown length; dropped");
        return 0;
    }
    OnTickData(reinterpret_cast<const BYTE*>(data), length);
    return 0;
}

// Takes both kinds of reply, told apart by the status in the head. A cached status carries no
// trades, only word that the quote changed, and leads to an append; a timeout changes nothing;
// other statuses are read as the full snapshot, which replaces the list.
void CStockMingXiWnd::OnTickData(const BYTE* body, long long length)
{
    if (body == nullptr || length < 3)
        return;
    const BYTE status = tv::ReplyHead {body}.Status();
    if (status == REQSTATUS_TIMEOUT)
        return;
    CQuoteMng* mng = PanelQuotes();
    if (status == REQSTATUS_CACHED) {
        // A notice that the quote changed: the record's latest trade is the new one.
        if (mng != nullptr)
            mng->GetRecord((unsigned short)m_nMarket, m_strCode, m_quote, false);
        // A record without a current volume holds no trade to add.
        if (m_quote.curVolume == 0)
            return;
        // Grows in steps of 56 so that not every trade causes a reallocation and copy.
        if (m_nCount + 1 >= m_nCapacity && !Grow(m_nCount + 56))
            return;
        struct tm t = {};
        if (!LocalTimeOf(m_quote.time, t))
            return;
        // Whether the user is at the end has to be judged before the trade is added; afterwards
        // the count has moved on.
        const int shown = m_nRows * m_nBlocks;
        const bool following = m_nTop + shown >= m_nCount;
        const int oldTop = m_nTop;
        TICKITEM& tick = m_pTicks[m_nCount];
        tick.hour = (BYTE)t.tm_hour;
        tick.minute = (BYTE)t.tm_min;
        tick.second = (BYTE)t.tm_sec;
        // Prices are kept as whole thousandths, so 10.01 is stored as 10010.
        tick.price = (int32_t)std::lround(m_quote.latest * 1000.0);
        // The previous trade is stored in thousandths, so the latest price is scaled to match. The
        // first trade has no predecessor and is compared with the previous close, both unscaled.
        tick.direction = m_nCount > 0 ? TickDirection(m_pTicks[m_nCount - 1].price, m_quote.latest * 1000.0)
                                      : TickDirection(m_quote.prevClose, m_quote.latest);
        tick.volume = m_quote.curVolume;
        tick.deals = (uint16_t)m_quote.dealCount;
        ++m_nCount;
        // The newest trade stays in view while the user is at the end of the day: when the
        // last block is full the view moves on by a whole block, so most trades redraw one row.
        if (following && shown > 0)
            while (m_nCount > m_nTop + shown)
                m_nTop += m_nRows;
        UpdateScrollBar();
        if (m_hWnd)
            RepaintAfterPush(oldTop);
        return;
    }
    // The whole day.
    tv::SnapshotReplyData reply;
    // The reader checks the claimed record count against the length. A block that is too short or
    // does not fit leaves the present list untouched.
    const tv::ReplyFit fit = tv::ReadSnapshotReply(body, length, reply);
    if (fit == tv::ReplyFit::Short)
        return;
    const int32_t n = reply.count;
    if (fit == tv::ReplyFit::Lying) {
        QvLog("tick details: a trade block of %d records does not fit its %lld bytes; dropped", n, length);
        return;
    }
    if (mng != nullptr)
        mng->GetRecord((unsigned short)m_nMarket, m_strCode, m_quote, false);
    // Allocated before the old array is freed, so a failure keeps the old list. At least one
    // element is requested, so an empty day still leaves a real array with a capacity of 1.
    auto* ticks = new (std::nothrow) TICKITEM[(size_t)std::max(n, 1)]();
    if (ticks == nullptr)
        return;
    delete[] m_pTicks;
    m_pTicks = ticks;
    m_nCapacity = std::max(n, 1);
    const double prevClose = reply.prevClose;
    const std::vector<tv::MinuteSnapshot>& records = reply.snapshots;
    // Leading records with a price of zero are left out. If every record is like that, the list
    // ends up empty.
    int first = 0;
    while (first < n && records[(size_t)first].price == 0.0f)
        ++first;
    int count = 0;
    for (int j = first; j < n; ++j) {
        const tv::MinuteSnapshot& r = records[(size_t)j];
        struct tm t = {};
        // A record without a usable time gets no row, so `count` can fall behind `j`. The
        // comparisons below still use the neighbouring record of the reply, not the last row
        // written.
        if (r.time <= 0 || !LocalTimeOf(r.time, t))
            continue;
        const float price = r.price;
        const float cumulative = r.volumeLots;
        TICKITEM& tick = m_pTicks[count++];
        tick.hour = (BYTE)t.tm_hour;
        tick.minute = (BYTE)t.tm_min;
        tick.second = (BYTE)t.tm_sec;
        // Only a record at index 0 is compared with the previous close. After skipped zero-price
        // records the reference is 0, and TickDirection answers 3.
        tick.direction = TickDirection(j > 0 ? records[(size_t)j - 1].price : prevClose, price);
        tick.price = (int32_t)std::lround(price * 1000.0);
        // The reply gives a running total in lots, so a trade's volume is the difference to the
        // record before it, times 100. Totals of 120 and then 150 give 30 lots, stored as 3000,
        // and DrawBlock divides by 100 again to show 30.
        tick.volume = (int32_t)((j > 0 ? cumulative - records[(size_t)j - 1].volumeLots : cumulative) * 100.0);
        tick.deals = r.deals;
    }
    m_nCount = count;
    // Keeps the reading position across a reload, but pulls it back to the last trade if the new
    // list is shorter, or to 0 if it is empty.
    m_nTop = std::clamp(m_nTop, 0, std::max(0, m_nCount - 1));
    UpdateScrollBar();
    if (m_hWnd) {
        Invalidate(TRUE);
    }
}

// Repaints as little as possible after an append. `oldTop` is the m_nTop from before it: if the
// view has not moved, only one row of one block is stale; if it has, every row shows another
// trade.
void CStockMingXiWnd::RepaintAfterPush(int oldTop)
{
    const int m = m_nRows;
    const int blockWidth = m_rcList.Width() / m_nBlocks;
    if (m <= 0 || blockWidth <= 0) {
        Invalidate(FALSE);
        return;
    }
    if (m_nTop == oldTop) {
        // Only the new trade's row changes, when it is in view at all.
        const int at = m_nCount - 1 - m_nTop;
        if (at >= 0 && at < m * m_nBlocks) {
            // Row 0 of each block is the header, hence the + 1. With 20 rows, position 25 is block
            // 1, row 6.
            const int block = at / m, row = at % m + 1;
            CRect r(m_rcList.left + block * blockWidth, m_rcList.top + kRowHeight * row,
                    m_rcList.left + (block + 1) * blockWidth, m_rcList.top + kRowHeight * (row + 1));
            InvalidateRect(&r, FALSE);
        }
        return;
    }
    Invalidate(FALSE);
}

// Brings the scroll bar in line with m_nCount and m_nTop. It does nothing before the bar's window
// exists, so it can be called from SetStock at any time.
void CStockMingXiWnd::UpdateScrollBar()
{
    if (m_pScroll == nullptr || m_pScroll->m_hWnd == 0)
        return;
    const int track = m_rcClient.Height() - 2 * m_pScroll->GetWidth();
    if (m_nCount > 0) {
        m_pScroll->SetCount(m_nCount);
        if (m_nCount > 4) {
            // The thumb shrinks as trades come in but never below 10 pixels: a track of 400 with
            // 100 trades gives 16, with 200 trades it would be 8 and becomes 10. With four trades
            // or fewer it fills the track.
            m_pScroll->SetThumbLength(std::max(10, (int)((long long)track * 4 / m_nCount)));
            m_pScroll->SetPageSize(4);
        } else {
            m_pScroll->SetThumbLength(track);
            m_pScroll->SetPageSize(0);
        }
        m_pScroll->UpdateThumbPosition(m_nTop);
    } else {
        m_pScroll->SetThumbLength(track);
        m_pScroll->SetPageSize(0);
        m_pScroll->SetCount(0);
        m_pScroll->UpdateThumbPosition(0);
    }
}

// The way keys, wheel and scroll bar steps move the view. Callers may pass any value: it is
// clamped to the trades that exist, or to 0 for an empty list. The limit is the last trade, not
// the last full page, so the newest trade can stand alone at the top.
void CStockMingXiWnd::SetTop(int top)
{
    top = std::clamp(top, 0, std::max(0, m_nCount - 1));
    if (top == m_nTop)
        return;
    m_nTop = top;
    if (m_hWnd)
        InvalidateRect(&m_rcList, FALSE);
    UpdateScrollBar();
}

// Takes the position the scroll bar reports while it moves. Unlike SetTop it ignores an index
// outside the list instead of clamping it, and it updates only the thumb's position, not its
// length.
void CStockMingXiWnd::ScrollToTick(int tick)
{
    if (tick < 0 || tick >= m_nCount)
        return;
    m_nTop = tick;
    if (m_pScroll != nullptr && m_pScroll->m_hWnd)
        m_pScroll->UpdateThumbPosition(tick);
    if (m_hWnd)
        Invalidate(FALSE);
}

// One message moves the view by one trade, whatever the size of `delta`.
BOOL CStockMingXiWnd::ProcessMouseWheel(short delta, CPoint)
{
    if (delta <= 0 && m_nTop < m_nCount - 1)
        SetTop(m_nTop + 1);
    else if (delta > 0 && m_nTop > 0)
        SetTop(m_nTop - 1);
    return 0;
}

void CStockMingXiWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    switch (key) {
    // A page is m_nRows trades, which is one block and not the whole view: with two blocks, the
    // second block's trades move into the first. These keys then go on to the base class, unlike
    // Esc, F5 and F6 below, which return at once.
    case VK_PRIOR: SetTop(m_nTop - m_nRows); break;
    case VK_NEXT: SetTop(m_nTop + m_nRows); break;
    case VK_HOME: SetTop(0); break;
    case VK_END: SetTop(m_nCount - 1); break;
    case VK_UP: SetTop(m_nTop - 1); break;
    case VK_DOWN: SetTop(m_nTop + 1); break;
    case VK_ESCAPE:
        if (CKeyboardDispatch* d = PanelDispatch())
            d->ReturnToPrevPage();
        return;
    // F5 and F6 are run here only: passed on as well, the main window would run its own F5 and
    // F6 after them and switch the tabs straight back.
    case VK_F5:
        if (CKeyboardDispatch* d = PanelDispatch())
            d->ExecuteKeyboardCommand(17, m_nMarket, m_strCode, u"");
        return;
    case VK_F6:
        if (CKeyboardDispatch* d = PanelDispatch())
            d->ExecuteKeyboardCommand(32, 0, u"06", nullptr);
        return;
    default: break;
    }
    CBaseUnitWnd::OnKeyDown(key, repeat, flags);
}

// A click gives the list the keyboard, as the charts take it: its keys (paging, Esc, F5, F10)
// otherwise go to whichever window held the focus before.
void CStockMingXiWnd::OnLButtonDown(UINT flags, CPoint point)
{
    SetFocus();
    CBaseUnitWnd::OnLButtonDown(flags, point);
}

// F10 comes as a system key: it goes the way of the other keys, on to the main window.
void CStockMingXiWnd::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_F10) {
        OnKeyDown(key, repeat, flags);
        return;
    }
    Default();
}

LRESULT CStockMingXiWnd::OnScrollBar2(WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case 5:
        SetTop(m_nTop + (lParam == 1 ? 1 : m_nRows));
        // The base handler is called directly. This class's own OnKeyDown would move the view a
        // second time.
        CBaseUnitWnd::OnKeyDown(lParam == 1 ? VK_DOWN : VK_NEXT, 1, 0);
        break;
    case 4:
        SetTop(m_nTop - (lParam == 1 ? 1 : m_nRows));
        CBaseUnitWnd::OnKeyDown(lParam == 1 ? VK_UP : VK_PRIOR, 1, 0);
        break;
    case 6: ScrollToTick((int)lParam); break;
    default: break;
    }
    return 0;
}

void CStockMingXiWnd::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    switch (code) {
    case SB_LINEUP: SetTop(m_nTop - 1); break;
    case SB_LINEDOWN: SetTop(m_nTop + 1); break;
    case SB_PAGEUP: SetTop(m_nTop - m_nRows); break;
    case SB_PAGEDOWN: SetTop(m_nTop + m_nRows); break;
    case SB_TOP: SetTop(0); break;
    case SB_BOTTOM: SetTop(m_nCount - 1); break;
    case SB_THUMBTRACK:
        // The position counts from 1 here while m_nTop counts from 0, so position 5 shows trade 4
        // at the top. Zero is ignored.
        if (pos != 0 && (int)pos != m_nTop + 1)
            SetTop((int)pos - 1);
        break;
    default: break;
    }
}

int CStockMingXiWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CBaseUnitWnd::OnCreate(cs) == -1)
        return -1;
    m_pScroll = new CVerticalScrollbar2;
    // Created with an empty rectangle; RecalcLayout gives it its place at the first real size.
    m_pScroll->Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 0, 0), this, 0xFFFF);
    m_pScroll->SetTarget(this);
    m_penBorder.CreatePen(PS_SOLID, 1, RGB(132, 0, 0));
    m_penUp.CreatePen(PS_SOLID, 1, RGB(255, 63, 64));
    m_penDown.CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    return 0;
}

void CStockMingXiWnd::OnSize(UINT type, int cx, int cy)
{
    CBaseUnitWnd::OnSize(type, cx, cy);
    // An empty size, as when the window is minimised, keeps the last layout.
    if (cx > 0 && cy > 0)
        RecalcLayout();
}

// Works out everything the painting needs from the client size: title, scroll bar, list, the
// columns of the first block, the row count and the three fonts. The column rectangles describe
// only the header row of block 0; DrawBlock shifts them for other rows and blocks.
void CStockMingXiWnd::RecalcLayout()
{
    GetClientRect(&m_rcClient);
    m_rcTitle.SetRect(m_rcClient.left, m_rcClient.top, m_rcClient.right, m_rcClient.top + 33);
    const int barWidth = m_pScroll != nullptr ? m_pScroll->GetWidth() : 0;
    m_rcScroll.SetRect(m_rcClient.right - barWidth, m_rcTitle.bottom, m_rcClient.right, m_rcClient.bottom);
    if (m_pScroll != nullptr && m_pScroll->m_hWnd)
        m_pScroll->MoveWindow(&m_rcScroll);
    m_rcList.SetRect(m_rcClient.left, m_rcTitle.bottom, m_rcScroll.left, m_rcClient.bottom);
    const int blockWidth = m_rcList.Width() / m_nBlocks;
    double sum = 0;
    int left = m_rcList.left;
    for (int c = 0; c < 5; ++c) {
        sum += kColumnWidths[c];
        // Each right edge comes from the running sum and each left edge is the previous right, so
        // rounding neither piles up nor leaves gaps. A block of 333 pixels has its first edges at
        // 93, 159 and 239, whereas three widths cut down separately would reach only 238.
        const int right = m_rcList.left + (int)(blockWidth * sum);
        m_rcColumns[c].SetRect(left, m_rcList.top, right, m_rcList.top + kRowHeight);
        left = right;
    }
    // The list height is negative when the window is lower than the title; the row count then
    // stays 0.
    m_nRows = std::max(0, m_rcList.Height() / kRowHeight);

    CClientDC dc(this);
    CRect title(m_rcTitle.left, m_rcTitle.top, m_rcTitle.left + m_rcTitle.Width() / 2,
                m_rcTitle.top + std::max(1, m_rcTitle.Height() - 6));
    CCommonFun::CreateMatchFont(&dc, &m_pTitleFont, title, u"楷体_GB2312", u"成交明细", false, false);
    // The + 1 stands for the header row and also avoids a division by zero when no row fits. A
    // list 400 high has m_nRows = 20, so h is 19, the header text gets a height of 16 and the
    // numbers 17.
    const int h = m_rcList.Height() / (m_nRows + 1);
    const int hh = h >= 19 && h <= 23 ? 16 : h >= 16 && h <= 18 ? 14 : h >= 13 && h <= 15 ? 12 : h * 9 / 10;
    CRect header(0, 0, 66 * hh, std::max(1, hh));
    CCommonFun::CreateMatchFont(&dc, &m_pHeaderFont, header, u"宋体", u"委比", false, false);
    const int nh = h > 25 ? h : std::min(h, 20);
    CRect number(0, 0, 66 * nh, std::max(1, nh - 2));
    CCommonFun::CreateMatchFont(&dc, &m_pNumberFont, number, u"Arial", u"8888", false, false);
    UpdateScrollBar();
}

// Paints only what the clip box touches, through a memory context. DrawBlock selects fonts and
// pens of its own, so the original font, pen and brush are put back here at the end.
void CStockMingXiWnd::CustomDraw(CPaintDC* paint)
{
    CRect clip;
    paint->GetClipBox(&clip);
    CRect hit;
    if (!hit.IntersectRect(&clip, &m_rcClient))
        return;
    CMemDC mem(paint, clip);
    CDC* dc = &mem;
    dc->FillSolidRect(&m_rcClient, RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = dc->SelectObject(m_pTitleFont);
    if (hit.IntersectRect(&clip, &m_rcTitle)) {
        CString title;
        title.Format(u"%s成交明细", (LPCWSTR)PanelAnsiField(m_quote.name, sizeof(m_quote.name)));
        dc->SetTextColor(RGB(255, 255, 0));
        CRect r = m_rcTitle;
        dc->DrawText(title, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    CPen* oldPen = dc->SelectObject(&m_penBorder);
    // With no brush, Rectangle draws just the border and leaves the background it encloses.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    for (int b = 0; b < m_nBlocks; ++b)
        DrawBlock(dc, b, clip);
    if (oldBrush)
        dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
}

// Draws the header and the trades of one block, skipping what lies outside `clip`. It expects the
// border pen and the empty brush to be selected already, since its cell frames use them.
void CStockMingXiWnd::DrawBlock(CDC* dc, int block, const CRect& clip)
{
    const int dx = block * (m_rcList.Width() / m_nBlocks);
    auto cell = [&](int column, int row) {
        CRect r = m_rcColumns[column];
        r.OffsetRect(dx, row * kRowHeight);
        return r;
    };
    // Header: the volume cell's border takes in the mark column.
    dc->SelectObject(m_pHeaderFont);
    dc->SetTextColor(RGB(0, 255, 255));
    CRect hit;
    for (int c = 0; c < 5; ++c) {
        const CRect head = cell(c, 0);
        if (!hit.IntersectRect(&head, &clip))
            continue;
        CRect r = cell(c, 0);
        dc->FillSolidRect(&r, RGB(48, 48, 48));
        if (c < 4) {
            CRect border = r;
            if (c == 3)
                border.right = cell(4, 0).right;
            dc->Rectangle(&border);
            CRect t = r;
            dc->DrawText(kHeaders[c], &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    // For indexes and bonds the stored volume is shown as it is; for other securities it is
    // divided by 100 into lots.
    const bool bare = CCommonFun::IsZhiShu((unsigned short)m_nMarket, m_strCode) ||
                      CCommonFun::IsZhaiQuan((unsigned short)m_nMarket, m_strCode);
    const double prevClose = m_quote.prevClose;
    CString s;
    for (int k = 1; k <= m_nRows; ++k) {
        // Trades run down one block and go on at the top of the next. With 20 rows and m_nTop at
        // 40, row 3 of block 1 shows trade 20 + 40 + 2 = 62.
        const int t = block * m_nRows + m_nTop + k - 1;
        if (t >= m_nCount)
            break;
        // Rows outside the paint area cost nothing.
        const CRect whole(cell(0, k).left, cell(0, k).top, cell(4, k).right, cell(0, k).bottom);
        if (!hit.IntersectRect(&whole, &clip))
            continue;
        const TICKITEM& tick = m_pTicks[t];
        CRect time = cell(0, k), price = cell(1, k), change = cell(2, k), volume = cell(3, k);
        CRect volumeBorder = volume;
        volumeBorder.right = cell(4, k).right;
        dc->Rectangle(&time);
        dc->Rectangle(&price);
        dc->Rectangle(&change);
        dc->Rectangle(&volumeBorder);
        dc->SelectObject(m_pNumberFont);
        dc->SetTextColor(RGB(255, 255, 255));
        s.Format(u"%02d:%02d:%02d", tick.hour, tick.minute, tick.second);
        dc->DrawText(s, &time, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // Compared as whole thousandths, for the reason given at TickChange, so a trade at the
        // close stays white. Red is a rise and green a fall, as is usual on Chinese markets. This
        // colour is measured against the previous close, while the mark compares with the trade
        // before.
        const long long p1000 = tick.price, c1000 = std::llround(prevClose * 1000.0);
        const COLORREF colour = p1000 > c1000 ? RGB(255, 63, 64) : p1000 < c1000 ? RGB(0, 255, 0) : RGB(255, 255, 255);
        dc->SetTextColor(colour);
        const double value = tick.price / 1000.0;
        CRect pr(price.left, price.top + 2, price.right - 2, price.bottom);
        CCommonFun::DrawNumber(dc, m_pNumberFont, nullptr, pr, 0, 0, false, value, (short)m_nDecimals, false, true,
                               false, false, nullptr);
        CRect cr(change.left, change.top + 2, change.right - 2, change.bottom);
        CCommonFun::DrawNumber(dc, m_pNumberFont, nullptr, cr, 0, 0, true, TickChange(tick.price, prevClose),
                               (short)m_nDecimals, false, true, true, false, nullptr);
        dc->SelectObject(m_pNumberFont);
        dc->SetTextColor(RGB(255, 255, 0));
        s.Format(u"%d", bare ? tick.volume : tick.volume / 100);
        CRect vr(volume.left, volume.top, volume.right - 2, volume.bottom);
        dc->DrawText(s, &vr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The direction mark in the mark column.
        const CRect mark = cell(4, k);
        const int c = mark.CenterPoint().x;
        const int y = (mark.top + mark.bottom) / 2;
        const int a = kRowHeight * 3 / 4;
        CPen white(PS_SOLID, 1, RGB(255, 255, 255));
        CPen* old = nullptr;
        // The first trade of the list gets the neutral diamond whatever its stored direction.
        if (t == 0 || tick.direction == 3) {
            old = dc->SelectObject(&white);
            // Offsets of the first and last pixel on each of five lines. LineTo leaves out its end
            // point, hence the + 1 below; the lines come out 2, 4, 6, 4 and 2 pixels long.
            const int rows[5][2] = {{0, 1}, {-1, 2}, {-2, 3}, {-1, 2}, {0, 1}};
            for (int i = 0; i < 5; ++i) {
                dc->MoveTo(c + rows[i][0], y - 3 + i);
                dc->LineTo(c + rows[i][1] + 1, y - 3 + i);
            }
        } else if (tick.direction == 2 || tick.direction == 1) {
            const bool up = tick.direction == 2;
            old = dc->SelectObject(up ? &m_penUp : &m_penDown);
            const int top = y - a / 2, bottom = top + a;
            for (int x = c - 1; x <= c + 1; ++x) {
                dc->MoveTo(x, top);
                dc->LineTo(x, bottom);
            }
            const int headY = up ? top : bottom - 1;
            for (int i = 0; i < 4; ++i) {
                const int yy = up ? headY + i : headY - i;
                dc->MoveTo(c - 3 + i, yy);
                dc->LineTo(c + 4 - i, yy);
            }
        }
        // The border pen has to be back before the next row draws its frames, and the local white
        // pen must not be selected any more when it is destroyed at the end of this pass.
        if (old != nullptr)
            dc->SelectObject(old);
    }
}
