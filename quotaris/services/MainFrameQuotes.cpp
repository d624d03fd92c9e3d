/*
 * Routes engine notifications into the quote cache, decides when a fresh market table is due, and
 * keeps screening lists sorted. OnEngineData checks a market table for completeness before
 * OnMarketTable applies it; the other bodies go on with their length to the matching Apply method.
 * OnMarketTable also stores the date that MarketTableDue later compares with the trade date.
 * InsertSortedStock relies on CompareQuotes, which looks both stocks up in the cache.
 */
#include "quotaris/services/MainFrameQuotes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Log.h"
#include "platform/Saturate.h"
#include "quotaris/services/UnitServices.h"
#include "tickvault/WindowReplies.h"

namespace {

// The application's trade date and time, which the batches move on.
QuoteClock AppClock() { return UnitServices().Clock(); }

} // namespace

LRESULT CMainFrameQuotes::OnEngineData(WPARAM type, const BYTE* body, long long length)
{
    if (body == nullptr)
        return 0;
    switch (type) {
    case NOTIFY_MARKET: {
        tv::MarketTableReply reply;
        if (tv::ReadMarketTableReply(body, length, reply) != tv::ReplyFit::Whole) {
            QvLog("main frame: a market table does not fit its body; dropped");
            return 0;
        }
        OnMarketTable(reply.table);
        OnMarketTableApplied();
        break;
    }
    case NOTIFY_NOWDATA:
    case NOTIFY_LISTDATA:
    case NOTIFY_NOWDATA_SHORT: ApplyBatch(type, body, length, AppClock()); break;
    case NOTIFY_PANKOU: ApplyMinutes(body, length, AppClock()); break;
    case NOTIFY_RANKDATA: ApplyRanking(body, length); break;
    default: break;
    }
    return 0;
}

void CMainFrameQuotes::OnMarketTable(tagMarket* table)
{
    if (table == nullptr)
        return;
    // The stock list must be in place before the replay, because the held batches arrived ahead of
    // this very table.
    HandleStockList(table);
    ReplayHeldBatches(table->market, AppClock());
    // The wizard's index follows the table once the wizard is part of the frame.
    CUnitServices& app = UnitServices();
    app.MarketPending() = app.QuoteDate() > 0 ? app.QuoteDate() : 1;
}

// Answers true once per outdated table. With 7 stored and a trade date of 8, a connected call
// stores 0 and returns true; further calls return false until OnMarketTable stores a date again.
// While disconnected the stored date stays, so the request remains due.
bool CMainFrameQuotes::MarketTableDue(bool connected)
{
    int& date = UnitServices().MarketPending();
    const int trade = UnitServices().QuoteDate();
    if (date == 1 && trade > 1) {
        date = trade;
        return false;
    }
    if (!connected || !(date > 0 && date < trade))
        return false;
    date = 0;
    return true;
}

int CMainFrameQuotes::CompareQuotes(const stockDefine& a, const stockDefine& b, int key)
{
    // strnlen bounds the read because a code may fill its array without a closing zero.
    QUOTEREC* x = Find(CString(CStringA(a.code, (int)strnlen(a.code, sizeof(a.code)))), a.market);
    QUOTEREC* y = Find(CString(CStringA(b.code, (int)strnlen(b.code, sizeof(b.code)))), b.market);
    // A stock without a quote record counts as equal to any other.
    if (x == nullptr || y == nullptr)
        return 0;
    double d = 0;
    switch (key) {
    // Scaling keeps fractional differences alive in the integer result: a difference of 0.25
    // becomes 25000.
    case 1: d = ((double)x->changeRatio - y->changeRatio) * 100000; break;
    case 2: d = ((double)Speed(*x) - Speed(*y)) * 100000; break;
    case 3: d = ((double)x->amplitude - y->amplitude) * 100000; break;
    case 4: d = ((double)x->volumeRatio - y->volumeRatio) * 10000; break;
    case 5: d = ((double)OrderImbalance(*x) - OrderImbalance(*y)) * 100000; break;
    case 6: d = x->amount - y->amount; break;
    case 7: d = ((double)x->gainRatio - y->gainRatio) * 100000; break;
    case 8: d = ((double)x->highRatio - y->highRatio) * 100000; break;
    default: return 0;
    }
    return qv::SaturateCast<int32_t>(d);
}

// Inserts in ascending order of the key by binary search, so the target must already be sorted by
// that key. Stocks without a record or a latest price are refused with false. An equal entry met
// during the search ends it, and the new stock goes in front of that entry.
bool CMainFrameQuotes::InsertSortedStock(stockDefine stock, CArray<stockDefine>* target, int key, int lo, int hi)
{
    if (target == nullptr)
        return false;
    QUOTEREC* r = Find(CString(CStringA(stock.code, (int)strnlen(stock.code, sizeof(stock.code)))), stock.market);
    if (r == nullptr || r->latest == 0.0f)
        return false;
    const int count = (int)target->GetSize();
    if (count == 0) {
        target->Add(stock);
        return true;
    }
    if (lo < 0)
        lo = 0;
    if (hi > count - 1)
        hi = count - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareQuotes(stock, target->GetAt(mid), key);
        if (c == 0) {
            target->InsertAt(mid, stock);
            return true;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // With keys 10, 20, 30, 40 and a new 25, the search ends at lo = 2; 25 is below 30, so it is
    // inserted at 2. Appending here happens only when the caller's lo lies past the end.
    if (lo >= count)
        target->Add(stock);
    else
        target->InsertAt(CompareQuotes(stock, target->GetAt(lo), key) > 0 ? lo + 1 : lo, stock);
    return true;
}
