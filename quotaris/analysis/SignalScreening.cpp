/*
 * Screens a list of stocks on a worker thread. XgRun fetches the day bars of each stock, has one
 * CTechAnalysis compute the signal rows and the per-bar table, adds life-line and SAR rows only if
 * the conditions need them, and passes all of it to XgScreenStock. That picks the test by the
 * run's kind and appends matches to the lists in the run record. The dialog is reached only by
 * posted messages, the last of which carries the record itself, and a stop event polled between
 * stocks ends a run early.
 */
#include "quotaris/analysis/SignalScreening.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "indicalc/TechAnalysis.h"
#include "platform/AfxString.h"
#include "platform/Log.h"
#include "platform/Sync.h"
#include "platform/Wnd.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

struct KindRow
{
    int kind;
    int board;
    const WCHAR* name; // stored as GBK bytes
    const WCHAR* label;
};

// Kinds 7 and 8 have no row, and XgRun refuses the same numbers with its own check, so a new kind
// needs both places. The board can't be computed from the kind: 2 is board 203 while 6 is board
// 202.
const KindRow kKinds[] = {
    {0, 200, u"Kavor主力股票池", u"计算Kavor主力股票池"},
    {1, 201, u"Kavor短线股票池", u"计算Kavor短线股票池"},
    {2, 203, u"今日出现波段密码B点", u"计算今日出现B点"},
    {3, 204, u"今日出现波段密码S点", u"计算今日出现S点"},
    {4, 205, u"昨日出现B点", u"计算昨日出现B点"},
    {5, 206, u"昨日出现S点", u"计算昨日出现S点"},
    {6, 202, u" B/S选股结果", u"B/S选股"},
    {9, 211, u"红区股票", u"红区股票"},
};

// The stored byte is read as signed, so 255 means -1. Compared unsigned, a negative trend value
// would pass nearly every lower limit.
int8_t MainQS(const _SIG_TABLE& r) { return (int8_t)r.byQS[0]; }

int8_t SubQS(const _SIG_TABLE& r) { return (int8_t)r.byQS[1]; }

// The life-line state over bars [first, end), held to the rows there are.
int LifeLineState(CTechAnalysis& ta, const FENXIDATA* rows, int count, int first, int end)
{
    // Missing rows and an empty range both give 0, the same value as a sideways life line. With
    // 100 rows a range of 95 to 120 is cut to 95 to 100.
    if (rows == nullptr)
        return 0;
    first = std::clamp(first, 0, count);
    end = std::clamp(end, 0, count);
    if (first >= end)
        return 0;
    FENXIDATA* p = const_cast<FENXIDATA*>(rows);
    return ta.GetLifeLineQSState(p, first, end, 1);
}

// Posting doesn't wait for the GUI thread, so a busy dialog can't hold up the worker. Texts sent
// this way must outlive the call, which string literals do.
void Post(const XG_THREAD_PARAM& p, UINT message, WPARAM w, LPARAM l)
{
    if (p.hDlg != 0)
        PostMessageW(p.hDlg, message, w, l);
}

} // namespace

// The outputs are left untouched when the kind has no row; on success the two strings point into
// the static table.
bool XgBoardOfKind(int kind, int& boardId, const WCHAR*& name, const WCHAR*& label)
{
    for (const KindRow& r : kKinds) {
        if (r.kind == kind) {
            boardId = r.board;
            name = r.name;
            label = r.label;
            return true;
        }
    }
    return false;
}

// True means the pair breaks the required order, so the caller rejects on true. Main 5 and sub 5
// pass mode 0 but break mode 1; main 5 and sub 3 break both. Other modes reject nothing.
bool CompareQS(int mode, int mainQS, int subQS)
{
    if (mode == 0)
        return subQS < mainQS;
    if (mode == 1)
        return mainQS >= subQS;
    return false;
}

// Requires the latest signal to be a B and the trend values to hold from some start bar through to
// the last bar. The thresholds belong to the conditions, and entryBar is written only on success.
bool XgPoolTest(CTechAnalysis& ta, const XG_STOCK_DATA& d, const POOL_CONDITION& c, int& entryBar)
{
    const CArray<_SIG_TABLE>& R = *d.perBar;
    const CArray<_SIG_TABLE>& S = *d.signals;
    const int n = d.count;
    if (R.GetSize() == 0 || S.GetSize() == 0)
        return false;
    const _SIG_TABLE& L = S[S.GetSize() - 1];
    if (L.nKind != 0)
        return false;
    // nIndex counts bars while R counts rows, so b0 converts between them. A bar without a row
    // fails the window.
    const int b0 = R[0].nIndex;
    const int D = c.nDays;
    auto window = [&](int start) {
        int m = c.nMainQS, s = c.nSubQS;
        for (int j = start; j < n; ++j) {
            const INT_PTR at = (INT_PTR)j - b0;
            if (at < 0 || at >= R.GetSize())
                return false;
            const _SIG_TABLE& r = R[at];
            const int mq = MainQS(r), sq = SubQS(r);
            if (mq < m || sq < s || CompareQS(c.nCompare, mq, sq))
                return false;
            if (c.nQSRange && (r.nQS < c.nRangeLow || r.nQS > c.nRangeHigh))
                return false;
            // Unless the fixed limit is chosen, each bar's value becomes the next bar's minimum,
            // so the trend must not fall. From a limit of 2, the values 2, 4, 3 fail at 3, but
            // pass with bMainUseRange set. A limit of -100 is never raised, which keeps that check
            // off.
            if (m != -100 && !c.bMainUseRange)
                m = mq;
            if (s != -100 && !c.bSubUseRange)
                s = sq;
        }
        return true;
    };
    int t = L.nIndex;
    int start = std::max(L.nBar - D, b0);
    int k = 0;
    // Each failed window moves both its start and the entry one bar later. With nIndex and nBar
    // both 50 and nDays 3, the tries are start 47 with entry 50, then 48 with 51, until the entry
    // would pass the last bar.
    while (!window(start)) {
        if (c.bFirstWindowOnly)
            return false;
        ++k;
        ++t;
        start = std::max(L.nIndex - D + k, b0);
        if (t >= n)
            return false;
    }
    // Still needed after the loop: when the first window passes, t comes straight from the signal
    // row and has not been checked against the bars.
    if (t < 0 || t >= n)
        return false;
    if (c.bLifeLineUp && LifeLineState(ta, d.lifeLine, n, start, n) != 1)
        return false;
    // The SAR of the bar before t; t = 0 has none, so the check fails there.
    if (c.bSARCheck && (d.sar == nullptr || t < 1 || (double)d.bars[t].close < d.sar[t - 1].dLine[4]))
        return false;
    entryBar = t;
    return true;
}

bool IsRedZone(const UNIKDATA* bars, int count, const CArray<_SIG_TABLE>& sig, float& x, float& y)
{
    const int N = (int)sig.GetSize();
    if (N < 7 || bars == nullptr)
        return false;
    // The lengths in bars of three segments between neighbouring signals, taken from the last
    // seven rows without the newest one. At least one must reach 25 bars.
    const int s1 = sig[N - 6].nIndex - sig[N - 7].nIndex;
    const int s2 = sig[N - 4].nIndex - sig[N - 5].nIndex;
    const int s3 = sig[N - 2].nIndex - sig[N - 3].nIndex;
    if (s1 < 25 && s2 < 25 && s3 < 25)
        return false;
    // Chooses the longest segment, the later one on a tie: lengths 30, 30, 20 give k = 2. With
    // seven rows, k = 1 means rows 0 and 1, and k = 3 means rows 4 and 5.
    int k;
    if (s1 > s2)
        k = s1 <= s3 ? 3 : 1;
    else
        k = s2 <= s3 ? 3 : 2;
    const int f = N + 2 * k - 9, e = N + 2 * k - 8;
    const double pf = sig[f].nPrice, pe = sig[e].nPrice;
    // A segment that starts at no price has no gain ratio.
    if (pf <= 0)
        return false;
    const double gain = (pe - pf) / pf;
    if (gain < 0)
        return false;
    // The highest high from the segment's start up to, but not including, its end bar. Prices 10
    // to 12 with a high of 13 give x = 0.2 and y = 3 / 2 = 1.5, so y can exceed 1.
    double H = 0;
    const int from = std::max(0, sig[f].nIndex), to = std::min(count, sig[e].nIndex);
    for (int i = from; i < to; ++i)
        H = std::max(H, (double)bars[i].high);
    x = (float)gain;
    // A flat segment has no place for its high: it sorts after every other.
    y = pe == pf ? std::numeric_limits<float>::infinity() : (float)((H - pf) / (pe - pf));
    return true;
}

bool MatchBSCondition(const CArray<_SIG_TABLE>& signals, const CArray<_SIG_TABLE>& perBar, const BS_CONDITION& c)
{
    const int n = (int)perBar.GetSize();
    if (n == 0)
        return false;
    int from = c.nFrom, to = c.nTo;
    if (c.nRecent) {
        // Holds the day count between 1 and the rows there are, so perBar[n - m] stays inside the
        // table.
        const int m = std::max(1, std::min(c.nDays, n));
        from = perBar[n - m].nDate;
        to = perBar[n - 1].nDate;
    }
    std::vector<const _SIG_TABLE*> in; // oldest first
    bool beforeInB = false;
    // Walks from the newest signal back. Rows after the range are skipped, rows inside it are put
    // in front to keep them oldest first, and the first older row tells which state the range
    // began in. Without an older row, beforeInB stays false and counts as S.
    for (INT_PTR i = signals.GetSize() - 1; i >= 0; --i) {
        const _SIG_TABLE& r = signals[i];
        if (r.nDate > to)
            continue;
        if (r.nDate >= from) {
            in.insert(in.begin(), &r);
            continue;
        }
        beforeInB = r.nKind == 0;
        if (perBar[n - 1].nDate <= from)
            return false;
        break;
    }
    // Evaluates one condition for B or for S. With no signal in the range the state before it
    // decides: if that was B, then 4 holds for B and 5 holds for S. Any signal inside the range
    // makes 4 fail and 5 hold, whichever kind it is.
    auto step = [&](int cond, bool isB) {
        auto is = [isB](const _SIG_TABLE* r) { return isB ? r->nKind == 0 : r->nKind != 0; };
        const bool before = isB ? beforeInB : !beforeInB;
        if (in.empty()) {
            switch (cond) {
            case -1:
            case 1:
            case 3: return true;
            case 4: return before;
            case 5: return !before;
            default: return false;
            }
        }
        // Conditions 0 and 1 look only at the first signal of the range, and it must fall exactly
        // on the range's first date.
        const bool firstOnFrom = is(in.front()) && in.front()->nDate == from;
        const bool any = std::any_of(in.begin(), in.end(), is);
        switch (cond) {
        case -1: return true;
        case 0: return firstOnFrom;
        case 1: return !firstOnFrom;
        case 2: return any;
        case 3: return !any;
        case 4: return false;
        case 5: return true;
        default: return false;
        }
    };
    if (!step(c.nB, true) || !step(c.nS, false))
        return false;
    if (c.nOrder == -1)
        return true;
    // The order is decided by the first signal in the range, so an empty range can't satisfy
    // either order.
    if (in.empty())
        return false;
    if (c.nOrder == 0)
        return in.front()->nKind == 0;
    if (c.nOrder == 1)
        return in.front()->nKind != 0;
    return false;
}

void GetBSRangeBars(const CArray<_SIG_TABLE>& perBar, const BS_CONDITION& c, int& first, int& last)
{
    const int n = (int)perBar.GetSize();
    first = last = 0;
    if (n == 0)
        return;
    if (c.nRecent) {
        const int m = std::max(1, std::min(c.nDays, n));
        first = perBar[n - m].nIndex;
        last = perBar[n - 1].nIndex;
        return;
    }
    // Row positions of the table, made bar indexes by its first bar.
    const int b0 = perBar[0].nIndex;
    // Both ends are inclusive. For rows dated 3, 4, 7, 8 and a range of 5 to 7, the last row not
    // after 7 is row 2, and the row following the last one before 5 is also row 2. A search that
    // finds nothing leaves row 0.
    int lastRow = 0, firstRow = 0;
    for (int i = n - 1; i >= 0; --i) {
        if (perBar[i].nDate <= c.nTo) {
            lastRow = i;
            break;
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        if (perBar[i].nDate < c.nFrom) {
            firstRow = i + 1;
            break;
        }
    }
    first = firstRow + b0;
    last = lastRow + b0;
}

bool MatchLifeLine(CTechAnalysis& ta, const XG_STOCK_DATA& d, const BS_CONDITION& c)
{
    if (c.nLifeLine == -1)
        return true;
    int first = 0, last = 0;
    GetBSRangeBars(*d.perBar, c, first, last);
    // The condition counts 0, 1, 2 where the state is -1, 0, 1, hence the minus one. The plus one
    // turns the inclusive last bar into the exclusive end LifeLineState expects.
    return LifeLineState(ta, d.lifeLine, d.count, first, last + 1) == c.nLifeLine - 1;
}

void XgScreenStock(XG_THREAD_PARAM& p, CTechAnalysis& ta, const stockDefine& stock, const XG_STOCK_DATA& d)
{
    if (d.signals == nullptr || d.perBar == nullptr || d.signals->GetSize() == 0 || d.perBar->GetSize() == 0 ||
        d.count < 1)
        return;
    const CArray<_SIG_TABLE>& S = *d.signals;
    const _SIG_TABLE& L = S[S.GetSize() - 1];
    const int n = d.count;
    bool pass = false;
    switch (p.nKind) {
    case 2: pass = L.nDate == p.nQuoteDate && L.nKind == 0; break;
    case 3: pass = L.nDate == p.nQuoteDate && L.nKind != 0; break;
    // Yesterday means the bar before the last one, provided the last bar is of the quote date.
    // With 100 bars the signal must be on bar 98 and bar 99 must carry that date.
    case 4: pass = L.nBar == n - 2 && d.bars[n - 1].date == p.nQuoteDate && L.nKind == 0; break;
    case 5: pass = L.nBar == n - 2 && d.bars[n - 1].date == p.nQuoteDate && L.nKind != 0; break;
    case 6:
        if (p.nCondition) {
            BS_CONDITION c;
            std::memcpy(&c, p.byCondition, sizeof(c));
            pass = MatchBSCondition(S, *d.perBar, c) && MatchLifeLine(ta, d, c);
        }
        break;
    case 0:
    case 1: {
        POOL_CONDITION c;
        // The condition travels as raw bytes, so it is copied into a record rather than read
        // through a cast pointer. Both record types are asserted to be 40 bytes, the size of
        // byCondition.
        std::memcpy(&c, p.byCondition, sizeof(c));
        int t = 0;
        if (p.nCondition && XgPoolTest(ta, d, c, t)) {
            p.results.Add(stock);
            p.poolEntries.Add(StockPoolInfo {stock, d.bars[t].date, d.bars[t].close});
        }
        // Leaves directly because the stock has already been added together with its pool entry;
        // going on to the common end is only for kinds that set pass.
        return;
    }
    case 9: {
        float x = 0, y = 0;
        if (L.nDate < 20110519 && L.nKind == 0 && L.nBar >= 0 && L.nBar < n && IsRedZone(d.bars, n, S, x, y)) {
            p.results.Add(stock);
            p.poolEntries.Add(StockPoolInfo {stock, d.bars[L.nBar].date, d.bars[L.nBar].close});
            p.redZone.Add(XG_REDZONE {stock, x, y});
        }
        return;
    }
    default: break;
    }
    if (pass)
        p.results.Add(stock);
}

void XgRun(XG_THREAD_PARAM& p)
{
    Post(p, p.nProgressMsg, (WPARAM)u"中止", 0);
    p.results.RemoveAll();
    p.poolEntries.RemoveAll();
    p.redZone.RemoveAll();
    // An unknown kind still posts its result, with empty lists, so the receiver learns that the
    // run is over.
    const bool known = (p.nKind >= 0 && p.nKind <= 6) || p.nKind == 9;
    if (!known) {
        Post(p, p.nProgressMsg, 0, 0);
        Post(p, p.nResultMsg, (WPARAM)&p, 0);
        return;
    }
    CDataMng* dm = CTickvaultContext::GetDataMng();
    const INT_PTR count = p.stocks.GetSize();
    POOL_CONDITION pool = {};
    // The same 40 bytes are copied into both record types. Only the one that fits the kind may be
    // used, which is why each use below also tests nKind and nCondition.
    std::memcpy(&pool, p.byCondition, sizeof(pool));
    const bool sar = (p.nKind == 0 || p.nKind == 1) && p.nCondition && pool.bSARCheck;
    // The life line is read only by the pools' life-line check and the B/S life-line step.
    BS_CONDITION bs = {};
    std::memcpy(&bs, p.byCondition, sizeof(bs));
    const bool needLifeLine =
        p.nCondition && (((p.nKind == 0 || p.nKind == 1) && pool.bLifeLineUp) || (p.nKind == 6 && bs.nLifeLine != -1));
    CTechAnalysis ta;
    std::vector<FENXIDATA> life;
    for (INT_PTR i = 0; i < count; ++i) {
        // Stop and progress are handled at every 23rd stock, so a stop request takes effect after
        // at most 23 more stocks. Stock 46 of 200 reports 23 percent; on a stop the index is sent
        // instead, along with a text.
        if (i % 23 == 0) {
            if (p.hStop != 0 && WaitForSingleObject(p.hStop, 1) == WAIT_OBJECT_0) {
                Post(p, p.nProgressMsg, (WPARAM)u"选股过程被中断！", (LPARAM)i);
                p.bInterrupted = true;
                break;
            }
            Post(p, p.nProgressMsg, 0, (LPARAM)(i * 100 / count));
        }
        if (p.pfnStockHook != nullptr)
            p.pfnStockHook(i, p.pHookContext);
        const stockDefine& stock = p.stocks[i];
        if (dm == nullptr)
            continue;
        // The code field may fill its array without a terminating zero, so its length is bounded
        // by the array's size.
        const CString code(CStringA(stock.code, (int)strnlen(stock.code, sizeof(stock.code))));
        _DM_REQ_DATA query = {};
        query.market = stock.market;
        std::memcpy(query.code, (const WCHAR*)code, (size_t)std::min(code.GetLength(), 20) * sizeof(WCHAR));
        query.tickMode = 2;
        query.spanKind = 1;
        query.period = 1;
        query.exRights = 2;
        query.includeToday = 1;
        auto* block = static_cast<DM_RET_UNIKDATA*>(dm->GetData(DM_DAYDATA, 0, &query));
        if (block == nullptr)
            continue;
        if (block->count >= 1 && block->data != nullptr) {
            const int n = block->count;
            CArray<_SIG_TABLE> signals;
            // The two pool kinds take the calculation variant from their condition record, the
            // other kinds from the value stored when the run started.
            const bool variant = (p.nKind == 0 || p.nKind == 1) ? (p.nCondition && pool.bShortTerm) : p.bVariant != 0;
            ta.MountVLMAdvSys(signals, true, CStringA(code), stock.market, 0, 2, 0, 0, 0, 0, 0, 0, 0, n, block->data,
                              false, CCommonFun::IsST(stock.market, code), CCommonFun::IsZhiShu(stock.market, code),
                              true, variant);
            // The per-bar table stays the calculator's until its next MountVLMAdvSys.
            const CArray<_SIG_TABLE>& perBar = *ta.GetLastSysSig();
            // Emptied for each stock, so that rows of the previous one can't be taken for this
            // one's. If no rows come back, d.lifeLine becomes null.
            life.clear();
            if (needLifeLine) {
                FENXIDATA* rows = nullptr;
                FENXIDATA_PROPERTY prop = {};
                ta.GenerateLifeLineQS(block->data, rows, n, &prop, stock.market);
                life.assign(rows, rows != nullptr ? rows + n : rows);
            }
            FENXIDATA* sarRows = nullptr;
            if (sar) {
                FENXIDATA_PROPERTY sp = {};
                ta.GenerateSAR(block->data, sarRows, n, 4, &sp);
            }
            XG_STOCK_DATA d;
            d.bars = block->data;
            d.count = n;
            d.signals = &signals;
            d.perBar = &perBar;
            d.lifeLine = life.empty() ? nullptr : life.data();
            d.sar = sarRows;
            XgScreenStock(p, ta, stock, d);
        }
        // This loop owns the returned block and its bars. They may be freed only after
        // XgScreenStock, whose input points into them.
        delete[] block->data;
        delete block;
    }
    if (!p.bInterrupted)
        Post(p, p.nProgressMsg, 0, 0);
    // Nothing may touch p after this post, as the receiver can free the record as soon as it gets
    // it. It is also sent after a stop, with the matches found so far.
    Post(p, p.nResultMsg, (WPARAM)&p, 0);
}

// The exit code is 0 in every case; the outcome travels in the record.
UINT XgThreadProc(LPVOID param)
{
    if (param != nullptr)
        XgRun(*static_cast<XG_THREAD_PARAM*>(param));
    return 0;
}
