/*
 * Keeps an array of trade entries for one security, paints the part in view and holds a separate
 * scroll bar in step with it. SetStock drops the old engine request, resets the state and files a
 * standing one; answers come in through OnEngineData to OnTradeData, which either rebuilds the
 * array from a block or appends one entry from the quote record. Painting and scrolling share
 * m_nTop, m_nRows and m_nCount, so a change to these needs the scroll bar updated and a repaint.
 * Two timers run the alarm, which judges silence by the time of the last arrival.
 */
#include "quotaris/quotes/TabQuoteDetail.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "listora/MemDC.h"
#include "listora/Scrollbar2.h"
#include "platform/Log.h"
#include "platform/Shell.h"
#include "platform/Time.h"
#include "quotaris/quotes/PanelCommon.h"
#include "quotaris/services/UnitServices.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/QuoteReplies.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/WindowReplies.h"

BEGIN_MESSAGE_MAP(CTabQuoteDetail, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_DATA_NOTIFY, &CTabQuoteDetail::OnEngineData)
ON_MESSAGE(WM_VSCROLLBAR2, &CTabQuoteDetail::OnScrollBar2)
ON_MESSAGE(WM_UNITCOMMAND, &CTabQuoteDetail::OnUnitCommand)
END_MESSAGE_MAP()

namespace {

enum
{
    TIMER_ALARM = 1,
    TIMER_BEEP = 2
};

// Sets only the hour, minute and second of out, so the callers pass a zeroed struct. On false they
// leave the entry out.
bool LocalTimeOf(int32_t seconds, struct tm& out)
{
    return PanelLocalTime(seconds, out.tm_hour, out.tm_min, out.tm_sec);
}

// A previous price below 0.001 counts as missing and gives 3. Differences within 0.001 also give
// 3, so tiny float differences draw no arrow: 10.00 to 10.01 gives 2, 10.01 to 10.00 gives 1. Both
// prices must be in the same unit.
BYTE Direction(double previous, double current)
{
    if (previous < 0.001)
        return 3;
    return current - previous > 0.001 ? 2 : current - previous < -0.001 ? 1 : 3;
}

// Keys that go on to the main window: typing for the keyboard wizard and the function keys.
bool PassesToMain(UINT key)
{
    // The virtual key codes of digits and letters equal their upper-case ASCII characters, so
    // these ranges hold whatever the Shift state. The paging keys of OnKeyDown lie outside them.
    return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) ||
           key == VK_TAB || (key >= VK_F1 && key <= VK_F5) || key == VK_F10;
}

} // namespace

CTabQuoteDetail::CTabQuoteDetail() = default;

CTabQuoteDetail::~CTabQuoteDetail()
{
    // The request is withdrawn before the window it names as receiver is destroyed; in the other
    // order the engine could still hold the handle of a window that is gone.
    if (CRecvDataEngine* engine = PanelEngine(); engine != nullptr && m_nReqIndex >= 0)
        engine->DelReq(m_nReqIndex, true);
    delete[] m_pItems;
    if (m_hWnd)
        DestroyWindow();
}

DWORD CTabQuoteDetail::TickNow() { return GetTickCount(); }

__time64_t CTabQuoteDetail::ServerTime() { return UnitServices().GetServerTime(); }

int CTabQuoteDetail::ServerDate() { return UnitServices().GetServerDate(); }

int CTabQuoteDetail::QuoteDate() { return UnitServices().QuoteDate(); }

bool CTabQuoteDetail::AlarmOn() { return UnitServices().Alarm() == 1; }

void CTabQuoteDetail::Beep() { MessageBeep(MB_ICONEXCLAMATION); }

// The ratios are fractions of the client width at which the price, volume and deals columns begin.
// At 400 pixels the price column runs from 100 to 200 with the deals column and from 100 to 240
// without it.
void CTabQuoteDetail::SetCountColumn(bool show)
{
    m_bCountColumnWanted = show;
    m_bCountColumn = show;
    const double with[3] = {0.25, 0.5, 0.75}, without[3] = {0.25, 0.6, 0.9};
    std::memcpy(m_dRatios, show ? with : without, sizeof(m_dRatios));
}

// The same code and market return at once, so repeated calls do not reload the day. A null code is
// taken as an empty one.
void CTabQuoteDetail::SetStock(LPCWSTR code, int market)
{
    const CString newCode(code != nullptr ? code : u"");
    if (market == m_nMarket && newCode == m_strCode)
        return;
    CRecvDataEngine* engine = PanelEngine();
    if (engine != nullptr && m_nReqIndex >= 0)
        engine->DelReq(m_nReqIndex, true);
    // Reset even if no new request follows, so that the next SetStock or the destructor does not
    // withdraw the same index twice.
    m_nReqIndex = -1;
    m_bHasData = 0;
    m_strCode = newCode;
    m_nMarket = market;
    m_nDecimals = CCommonFun::GetDecimal((unsigned short)market, newCode);
    m_bIsIndex = CCommonFun::IsZhiShu((unsigned short)market, newCode);
    m_bIsBond = CCommonFun::IsZhaiQuan((unsigned short)market, newCode);
    m_nCount = 0;
    m_nTop = 0;
    // Cleared first, so nothing of the previous security survives when there is no quote manager.
    // The lookup must precede the request below, which needs the index from the record.
    std::memset(&m_quote, 0, sizeof(m_quote));
    if (CQuoteMng* mng = PanelQuotes())
        mng->GetRecord((unsigned short)market, newCode, m_quote, false);
    m_nStockIndex = m_quote.index;
    if (engine != nullptr && m_hWnd) {
        _ReqDataMsg req;
        req.nType = REQTYPE_PANKOU;
        req.nKind = REQKIND_STANDING;
        req.hWnd = m_hWnd;
        req.stock.market = (uint16_t)market;
        req.stock.index = (int16_t)m_nStockIndex;
        m_nReqIndex = engine->Request(&req, &m_nReqIndex, true);
    }
    // An index never shows the deals column. SetCountColumn also overwrites the wanted setting, so
    // it is saved and put back here; the next security that is no index gets the column as the
    // host asked for it.
    if (m_bIsIndex) {
        const bool wanted = m_bCountColumnWanted;
        SetCountColumn(false);
        m_bCountColumnWanted = wanted;
    } else
        SetCountColumn(m_bCountColumnWanted);
    if (m_hWnd)
        Invalidate(FALSE);
}

// Makes room for size entries and keeps the first m_nCount. With an array in place, a size below 1
// means doubling; without one, at least 50 entries are made. If memory runs out, the old array
// stays and false is returned.
bool CTabQuoteDetail::Grow(int size)
{
    if (m_pItems != nullptr) {
        if (size < 1)
            size = 2 * m_nCapacity;
        if (m_nCapacity >= size)
            return true;
    } else
        size = std::max(size, 50);
    auto* grown = new (std::nothrow) DETAILITEM[(size_t)size]();
    if (grown == nullptr)
        return false;
    if (m_pItems != nullptr)
        std::memcpy(grown, m_pItems, sizeof(DETAILITEM) * (size_t)m_nCount);
    delete[] m_pItems;
    m_pItems = grown;
    m_nCapacity = size;
    return true;
}

LRESULT CTabQuoteDetail::OnEngineData(WPARAM wParam, LPARAM lParam)
{
    if (wParam != REQTYPE_PANKOU || lParam == 0)
        return 0;
    // The message carries only a type and a pointer, so the length comes separately; without it
    // the block could not be checked against its bounds.
    const long long length = PanelNotifyLength();
    if (length < 0) {
        QvLog("trade list: a trade block of unknown length; dropped");
        return 0;
    }
    OnTradeData(reinterpret_cast<const BYTE*>(lParam), length);
    return 0;
}

// The status in the head decides: a time-out is ignored, a cached status announces one new trade
// to take from the quote record, and otherwise the block's records replace the whole list.
void CTabQuoteDetail::OnTradeData(const BYTE* body, long long length)
{
    // The length test must come before the status is read from the body. A time-out leaves before
    // the arrival time is set, so it still counts as silence for the alarm.
    if (body == nullptr || length < 3 || tv::ReplyHead {body}.Status() == REQSTATUS_TIMEOUT)
        return;
    m_dwLastArrival = TickNow();
    if (tv::ReplyHead {body}.Status() == REQSTATUS_CACHED) {
        if (CQuoteMng* mng = PanelQuotes())
            mng->GetRecord((unsigned short)m_nMarket, m_strCode, m_quote, false);
        if (m_quote.curVolume <= 0)
            return;
        // Grows while one slot is still free: 55 entries in an array of 56 give 56 >= 56 and ask
        // for 111.
        if (m_nCount + 1 >= m_nCapacity && !Grow(m_nCount + 56))
            return;
        struct tm t = {};
        if (!LocalTimeOf(m_quote.time, t))
            return;
        // Must be worked out before the count rises. With 20 rows, top 80 and 100 entries the end
        // is in view, so the append moves the top to 81; with top 50 the view stays where the user
        // left it.
        const bool following = m_nTop + m_nRows >= m_nCount;
        DETAILITEM& item = m_pItems[m_nCount];
        item.hour = (BYTE)t.tm_hour;
        item.minute = (BYTE)t.tm_min;
        item.second = (BYTE)t.tm_sec;
        item.price = (int32_t)(m_quote.latest * 1000.0);
        item.deals = (uint16_t)m_quote.dealCount;
        item.volume = m_bIsIndex ? m_quote.curVolume * 10 : m_quote.curVolume;
        // The stored price is already times 1000, so the latest price is scaled to match. The
        // first entry is measured against the previous close instead, both unscaled.
        item.direction = m_nCount > 0 ? Direction(m_pItems[m_nCount - 1].price, m_quote.latest * 1000.0)
                                      : Direction(m_quote.prevClose, m_quote.latest);
        ++m_nCount;
        if (m_nRows >= m_nCount)
            m_nTop = 0;
        else if (following)
            m_nTop = m_nCount - m_nRows;
        UpdateScrollBar();
        m_bHasData = 1;
        if (m_hWnd)
            Invalidate(FALSE);
        return;
    }
    tv::SnapshotReplyData reply;
    const tv::ReplyFit fit = tv::ReadSnapshotReply(body, length, reply);
    if (fit == tv::ReplyFit::Short)
        return;
    const int32_t n = reply.count;
    if (n == 0)
        return;
    // The record count is checked against the byte length before it sizes an allocation or a loop.
    if (fit == tv::ReplyFit::Lying) {
        QvLog("trade list: a trade block of %d records does not fit its %lld bytes; dropped", n, length);
        return;
    }
    // Allocated before the old array is freed, so a failure leaves the old list in place.
    auto* items = new (std::nothrow) DETAILITEM[(size_t)n]();
    if (items == nullptr)
        return;
    m_bHasData = 1;
    delete[] m_pItems;
    m_pItems = items;
    m_nCapacity = n;
    const std::vector<tv::MinuteSnapshot>& records = reply.snapshots;
    const double prevClose = reply.prevClose;
    // Leading records without a price are not shown, but the last of them still serves as
    // predecessor: with prices 0, 0, 10.5 the first entry shown compares with 0 and gets direction
    // 3.
    int first = 0;
    while (first < n && records[(size_t)first].price == 0.0f)
        ++first;
    int count = 0;
    for (int j = first; j < n; ++j) {
        const tv::MinuteSnapshot& r = records[(size_t)j];
        struct tm t = {};
        // A record without a time is left out rather than shown as an empty entry.
        if (!LocalTimeOf(r.time, t))
            continue;
        const float price = r.price;
        DETAILITEM& item = m_pItems[count++];
        item.hour = (BYTE)t.tm_hour;
        item.minute = (BYTE)t.tm_min;
        item.second = (BYTE)t.tm_sec;
        item.price = (int32_t)(price * 1000.0);
        item.deals = r.deals;
        // The records hold running totals, so a trade's volume is the difference to the record
        // before it in the block, even if that one was left out: 1200 after 1150 gives 50 lots,
        // stored as 5000.
        item.volume = (int32_t)((j > 0 ? r.volumeLots - records[(size_t)j - 1].volumeLots : r.volumeLots) * 100.0);
        item.direction = Direction(j > 0 ? records[(size_t)j - 1].price : prevClose, price);
    }
    m_nCount = count;
    m_nTop = std::max(0, m_nCount - m_nRows);
    UpdateScrollBar();
    if (m_hWnd)
        Invalidate(TRUE);
}

// Beeps when no block has arrived between two checks. A remembered arrival of 0 means there is
// nothing to compare with yet, so the first check after the start stays silent.
void CTabQuoteDetail::CheckAlarm()
{
    if (!AlarmOn())
        return;
    if (m_dwArrivalAtTick != 0 && ServerDate() == QuoteDate() && m_dwLastArrival == m_dwArrivalAtTick) {
        const time_t now = (time_t)ServerTime();
        struct tm t = {};
        if (localtime_r(&now, &t) != nullptr) {
            // Hour and minute as one decimal number, 9:30 being 930. Both ends are included, so
            // 11:30:59 still counts as trading time.
            const int hhmm = t.tm_hour * 100 + t.tm_min;
            if ((hhmm >= 930 && hhmm <= 1130) || (hhmm >= 1300 && hhmm <= 1500)) {
                // Four beeps 500 ms apart, on a timer: the GUI thread never sleeps.
                Beep();
                m_nBeepsLeft = 3;
                if (m_hWnd)
                    SetTimer(TIMER_BEEP, 500, nullptr);
            }
        }
    }
    m_dwArrivalAtTick = m_dwLastArrival;
}

void CTabQuoteDetail::OnTimer(UINT_PTR id)
{
    if (id == TIMER_ALARM)
        CheckAlarm();
    else if (id == TIMER_BEEP) {
        // The count runs 3, 2, 1, 0 and the timer ends with the third tick, well before the next
        // alarm check.
        if (m_nBeepsLeft > 0) {
            Beep();
            --m_nBeepsLeft;
        }
        if (m_nBeepsLeft <= 0)
            KillTimer(TIMER_BEEP);
    }
}

void CTabQuoteDetail::UpdateScrollBar()
{
    if (m_pScroll == nullptr || m_pScroll->m_hWnd == 0)
        return;
    CRect rc;
    if (m_hWnd)
        GetClientRect(&rc);
    // The track is this window's height less one bar width at each end.
    const int track = rc.Height() - 2 * m_pScroll->GetWidth();
    if (!m_bHasData) {
        m_pScroll->SetThumbLength(track);
        m_pScroll->SetPageSize(0);
        m_pScroll->SetCount(0);
        return;
    }
    m_pScroll->SetCount(m_nCount);
    if (m_nCount > m_nRows) {
        // The thumb is to the track as the rows are to the entries: 300 pixels, 20 rows and 400
        // entries give 15. With 2000 entries it would be 3, so 10 is the floor. The product is
        // 64-bit to avoid overflow.
        m_pScroll->SetThumbLength(std::max(10, (int)((long long)track * m_nRows / m_nCount)));
        m_pScroll->SetPageSize(m_nRows);
    } else if (m_nCount > 0) {
        m_pScroll->SetThumbLength(track);
        m_pScroll->SetPageSize(0);
        m_pScroll->SetCount(0);
    }
    m_pScroll->UpdateThumbPosition(m_nTop);
}

// Takes top as given; PageDown, PageUp and the End key limit it before they call.
void CTabQuoteDetail::SetTop(int top)
{
    m_nTop = top;
    if (m_hWnd)
        Invalidate(FALSE);
    if (m_pScroll != nullptr && m_pScroll->m_hWnd)
        m_pScroll->UpdateThumbPosition(m_nTop);
}

void CTabQuoteDetail::PageDown()
{
    // Stops at the last full page: with 20 rows, 100 entries and top 70, the step to 90 is cut to
    // 80.
    if (m_nTop < m_nCount - m_nRows)
        SetTop(std::min(m_nTop + m_nRows, m_nCount - m_nRows));
}

void CTabQuoteDetail::PageUp()
{
    if (m_nTop > 0)
        SetTop(std::max(0, m_nTop - m_nRows));
}

int CTabQuoteDetail::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_penUp.CreatePen(PS_SOLID, 1, CCommonFun::GetColor(1));
    m_penDown.CreatePen(PS_SOLID, 1, CCommonFun::GetColor(-1));
    m_penWhite.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    // The bar is given its target only here, so SetScrollBar has to come before the window is
    // created.
    if (m_pScroll != nullptr) {
        m_pScroll->SetTarget(this);
        UpdateScrollBar();
    }
    SetTimer(TIMER_ALARM, 15000, nullptr);
    return 0;
}

void CTabQuoteDetail::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    CRect rc;
    GetClientRect(&rc);
    // Two pixels go to the frame and a row takes at least 16: a height of 330 gives 20 rows, which
    // OnPaint then stretches over the full height.
    m_nRows = std::max(0, (rc.Height() - 2) / 16);
    UpdateScrollBar();
}

void CTabQuoteDetail::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    switch (key) {
    case VK_PRIOR:
    case VK_UP: PageUp(); break;
    case VK_NEXT:
    case VK_DOWN: PageDown(); break;
    case VK_HOME: SetTop(0); break;
    case VK_END: SetTop(std::max(0, m_nCount - m_nRows)); break;
    default: break;
    }
    // The message's lParam is put together again, with the repeat count in the low word and the
    // flags in the high word.
    if (PassesToMain(key))
        if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->m_hWnd)
            main->SendMessage(WM_KEYDOWN, key, (LPARAM)((flags << 16) | (repeat & 0xFFFF)));
}

BOOL CTabQuoteDetail::OnMouseWheel(UINT, short delta, CPoint)
{
    // Only the sign counts: each wheel message moves one page, however large its delta.
    if (delta <= 0)
        PageDown();
    else
        PageUp();
    return TRUE;
}

void CTabQuoteDetail::OnLButtonDown(UINT, CPoint) { SetFocus(); }

LRESULT CTabQuoteDetail::OnScrollBar2(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 5)
        PageDown();
    else if (wParam == 4)
        PageUp();
    else if (wParam == 6 && lParam >= 0 && lParam < m_nCount)
        SetTop((int)lParam);
    return 0;
}

LRESULT CTabQuoteDetail::OnUnitCommand(WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case UCMD_SETSTOCK:
        if (const auto* r = reinterpret_cast<const UNIT_SETSTOCK*>(lParam))
            SetStock(r->strCode, r->nMarket);
        if (m_hWnd)
            Invalidate(FALSE);
        return 1;
    case UCMD_QUOTEUPDATE:
    case UCMD_REACTIVATE_ID:
    case UCMD_RESETSTOCK: return 1;
    default: return 0;
    }
}

CString CTabQuoteDetail::TimeText(int row) const
{
    const int k = m_nTop + row;
    CString s;
    if (k < 0 || k >= m_nCount)
        return s;
    const DETAILITEM& item = m_pItems[k];
    // The top row shows hour and minute in full, since nothing above it gives the minute. Trades
    // at 09:31:05 and 09:31:08 read "09:31" and ":08"; a second trade in the same second reads
    // "09:31" again.
    if (row > 0) {
        const DETAILITEM& above = m_pItems[k - 1];
        if (above.hour == item.hour && above.minute == item.minute && above.second != item.second) {
            s.Format(u":%02d", item.second);
            return s;
        }
    }
    s.Format(u"%02d:%02d", item.hour, item.minute);
    return s;
}

void CTabQuoteDetail::DrawMark(CDC* dc, int x, int y, int h, BYTE direction)
{
    // LineTo leaves out its end pixel, hence the extra one. Empty ranges, which small marks
    // produce, are skipped.
    auto column = [&](int cx, int from, int to) {
        if (to < from)
            return;
        dc->MoveTo(cx, from);
        dc->LineTo(cx, to + 1);
    };
    // An arrow of a shaft three pixels wide and a head up to three pixels out on each side. For h
    // = 6 the upward one has its tip at y - 6 and the outermost head pixels at y - 3.
    if (direction == 2 || direction == 1) {
        CPen* old = dc->SelectObject(direction == 2 ? &m_penUp : &m_penDown);
        column(x, y - h, y + h - 1);
        for (int s : {-1, 1}) {
            if (direction == 2) {
                column(x + s, y - h + 1, y + h - 1);
                column(x + 2 * s, y - h + 2, y - h + 3);
                column(x + 3 * s, y - h + 3, y - h + 3);
            } else {
                column(x + s, y - h, y + h - 2);
                column(x + 2 * s, y + h - 4, y + h - 3);
                column(x + 3 * s, y + h - 4, y + h - 4);
            }
        }
        dc->SelectObject(old);
        return;
    }
    CPen* old = dc->SelectObject(&m_penWhite);
    // A small diamond, one line for each width: width 3 runs from x - 1 up to but not including x
    // + 2.
    const int widths[5] = {1, 3, 5, 3, 1};
    for (int i = 0; i < 5; ++i) {
        dc->MoveTo(x - widths[i] / 2, y - 3 + i);
        dc->LineTo(x + widths[i] / 2 + 1, y - 3 + i);
    }
    dc->SelectObject(old);
}

void CTabQuoteDetail::OnPaint()
{
    CPaintDC paint(this);
    CRect clip, client;
    paint.GetClipBox(&clip);
    GetClientRect(&client);
    CRect hit;
    if (!hit.IntersectRect(&clip, &client))
        return;
    CMemDC mem(&paint, clip);
    CDC* dc = &mem;
    dc->FillSolidRect(&clip, RGB(0, 0, 0));
    CPen frame(PS_SOLID, 1, RGB(132, 0, 0));
    CPen* oldPen = dc->SelectObject(&frame);
    dc->MoveTo(client.left, client.top);
    dc->LineTo(client.left, client.bottom - 1);
    dc->LineTo(client.right - 1, client.bottom - 1);
    dc->LineTo(client.right - 1, client.top - 1);
    // The frame pen is a local object and must be out of the device context before it is
    // destroyed.
    dc->SelectObject(oldPen);
    if (!m_bHasData || m_nRows <= 0)
        return;
    dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = dc->SelectObject(&CCommonFun::m_fnDigitHeight12);
    const int H = client.Height(), w = client.Width(), left = client.left;
    const int markHalf = (H / m_nRows) * 3 / 4 / 2;
    for (int r = 0; r < m_nRows; ++r) {
        const int k = m_nTop + r;
        if (k >= m_nCount)
            break;
        const DETAILITEM& item = m_pItems[k];
        // Multiplying before dividing spreads the spare pixels: at height 330 with 20 rows the
        // first row is 0 to 16 and the second 16 to 33. Each bottom equals the next top, so no
        // gaps appear.
        const int top = client.top + r * H / m_nRows, bottom = client.top + (r + 1) * H / m_nRows;
        CRect time(left + 2, top, left + w / 4, bottom);
        dc->SetTextColor(CCommonFun::m_colorContent);
        dc->DrawText(TimeText(r), &time, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        CRect price(left + (int)(w * m_dRatios[0]), top, left + (int)(w * m_dRatios[1]), bottom);
        dc->SetTextColor(CCommonFun::GetColor(item.price / 1000.0 - m_quote.prevClose));
        CCommonFun::DrawNumber(dc, &CCommonFun::m_fnDigitHeight12, nullptr, price, 0, 0, false, item.price / 1000.0,
                               (short)m_nDecimals, false, false, false, false, nullptr);
        CRect volume(left + (int)(w * m_dRatios[1]), top, left + (int)(w * m_dRatios[2]), bottom);
        dc->SetTextColor(RGB(255, 255, 0));
        // A stored volume of 5000 shows as 50, or as 5 for an index or a bond.
        const int lots = (m_bIsIndex || m_bIsBond) ? item.volume / 1000 : item.volume / 100;
        CCommonFun::DrawNumber(dc, &CCommonFun::m_fnDigitHeight12, nullptr, volume, 0, 0, true, lots, 0, false, false,
                               false, false, nullptr);
        if (m_bCountColumn) {
            CRect deals(left + (int)(w * m_dRatios[2]), top, client.right - 8, bottom);
            dc->SetTextColor(CCommonFun::m_colorContent);
            CCommonFun::DrawNumber(dc, &CCommonFun::m_fnDigitHeight12, nullptr, deals, 0, 0, false, item.deals, 0,
                                   false, false, false, false, nullptr);
        }
        if (!m_bIsIndex) {
            const int markLeft = left + (int)(w * m_dRatios[1]);
            DrawMark(dc, markLeft + w / 10 / 4, (top + bottom) / 2, markHalf, item.direction);
        }
    }
    dc->SelectObject(oldFont);
}
