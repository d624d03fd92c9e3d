// The chart pane's data: stored bars through the data library, the engine's requests, the
// replies that arrive, the binding of bars to the indicator figures and the live newest bar.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "grafmint/BaseFigure.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Saturate.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineEnv.h"
#include "quotaris/analysis/KLineWnd.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/QuoteReplies.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/WindowReplies.h"

namespace {

constexpr int kReqTimeOut = 60;

// Splits a Unix time into local calendar parts. The date is one decimal number (year * 10000 +
// month * 100 + day) and the time likewise, so 9:35:20 gives 93520, with hour 9 and minute 35.
// Both sort as plain integers, and UpdateLiveBar and AppendTodayMinutes put the date into bars
// unchanged. The zone is that of the machine, not of the market.
void LocalParts(time_t t, int& date, int& hhmmss, int& hour, int& minute)
{
    struct tm tm
    {};
    localtime_r(&t, &tm);
    date = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
    hour = tm.tm_hour;
    minute = tm.tm_min;
    hhmmss = tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec;
}

// Rounded half up; NaN is 0 and the ends of int hold.
int RoundInt(double v) { return qv::SaturateCast<int>(std::floor(v + 0.5)); }

// Codes that may become a file name: the market-data library's rule.
bool IsPathCode(const CString& code)
{
    // An empty code would give a file name made of the extension alone, so it fails here like an
    // overlong one.
    if (code.IsEmpty() || code.GetLength() > 20)
        return false;
    for (int i = 0; i < code.GetLength(); ++i) {
        const WCHAR c = code[i];
        // Only ASCII letters and digits pass. A dot, a slash, a backslash or a percent sign fails,
        // so the code stays a single part of the path that RemoveCachedFile builds.
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return true;
}

// Copies a code into a fixed field and always ends it with a zero. The room counts that zero and
// must be at least 1: a room of 20 keeps 19 characters, and a longer code is cut without notice.
void FillCode(WCHAR* dst, int room, const CString& code)
{
    const int n = std::min(code.GetLength(), room - 1);
    for (int i = 0; i < n; ++i)
        dst[i] = code[i];
    dst[n] = 0;
}

} // namespace

// Makes room for the given number of bars and returns true only if the array moved, which tells
// the caller that figures bound to the old one must be bound again. The bars held so far are
// copied, the count is left to the caller. With keepOld the old array is retired instead of freed,
// for figures that still read it. Other panes keep the old pointer until ShareBars runs.
bool CATTLineView::GrowBars(int need, bool keepOld)
{
    if (need <= m_nBarCapacity && m_pBars)
        return false;
    // At least 100 places are added at a time, so a live chart does not move its array at each new
    // bar: with a capacity of 500 and a need of 501 the new capacity is 600, and the next 99 bars
    // fit without a move.
    const int capacity = std::max(need, m_nBarCapacity + 100);
    UNIKDATA* bars = new UNIKDATA[size_t(capacity)]();
    if (m_pBars && m_nBarCount > 0)
        memcpy(bars, m_pBars, sizeof(UNIKDATA) * size_t(m_nBarCount));
    if (keepOld && m_pBars)
        m_arrRetiredBars.push_back(m_pBars);
    else
        delete[] m_pBars;
    m_pBars = bars;
    m_nBarCapacity = capacity;
    return true;
}

// Frees the arrays that GrowBars set aside. It may run only when no figure is bound to them any
// more, that is after the figures were given the current array.
void CATTLineView::FreeRetiredBars()
{
    for (UNIKDATA* bars : m_arrRetiredBars)
        delete[] bars;
    m_arrRetiredBars.clear();
}

// Takes ownership of the array in every case: with a count of zero or less it is freed here and
// the pane is left empty. The old array goes first, so the caller must not pass the one the pane
// already holds. The capacity equals the count, which makes the next added bar move the array.
void CATTLineView::SetBars(UNIKDATA* bars, int count)
{
    delete[] m_pBars;
    if (count <= 0 || !bars) {
        delete[] bars;
        m_pBars = nullptr;
        m_nBarCount = m_nBarCapacity = 0;
        m_nLastDate = m_nLastTime = 0;
    } else {
        m_pBars = bars;
        m_nBarCount = m_nBarCapacity = count;
        m_nLastDate = bars[count - 1].date;
        m_nLastTime = bars[count - 1].time;
    }
    AxisParam().nBarCount = m_nBarCount;
    // The axis is rebuilt only when it has fewer places than there are bars; a longer one already
    // has a place for each index.
    if (CKLineWnd* unit = Unit(); unit && unit->m_arrTimeAxis.GetSize() < m_nBarCount)
        unit->RebuildTimeAxis();
    m_nDataState = m_nBarCount > 0 ? 2 : 1;
}

// Reads the stored bars and makes them the pane's own. In a unit only the main pane does this, as
// the panes share one array. A null or empty block empties the pane. With setState the data state
// becomes 2 (bars) or 1 (none); Reload passes false while connected, because RequestEngine sets
// the state then.
void CATTLineView::RequestData(int setState, int withToday)
{
    if (Unit() && !IsMainPane())
        return;
    DM_RET_UNIKDATA* block = StoredBars(withToday);
    UNIKDATA* old = m_pBars;
    const int oldCount = m_nBarCount;
    // The same bars again (a reply repeating what the store held when the pane loaded): the
    // pane keeps its array, which its figures were computed over.
    const bool same = HoldsBars(block);
    // OnEngineData reads this after the call to tell whether the figures have to be computed
    // again.
    m_bBarsKept = same;
    // HoldsBars is false for a null block, so the block can be used here without a test. Its copy
    // of the bars is freed and old is cleared, which keeps the delete at the end away from the
    // array still in use.
    if (same) {
        delete[] block->data;
        block->data = nullptr;
        old = nullptr;
    } else if (block && block->count > 0 && block->data) {
        // The bars move from the block to the pane without a copy; from here the pane frees them,
        // and only the block itself is deleted below.
        m_pBars = block->data;
        m_nBarCount = m_nBarCapacity = block->count;
        m_nLastDate = m_pBars[m_nBarCount - 1].date;
        m_nLastTime = m_pBars[m_nBarCount - 1].time;
    } else {
        if (block)
            delete[] block->data;
        m_pBars = nullptr;
        m_nBarCount = m_nBarCapacity = 0;
        m_nLastDate = m_nLastTime = 0;
    }
    // Other panes still point at the old array until the unit shares the new one.
    if (CKLineWnd* unit = Unit(); unit && !same) {
        // Panes are matched by the old pointer, so one holding an array of its own is left alone.
        // When the old pointer is null, the panes without bars get the new ones too.
        for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i)
            if (CATTLineView* p = unit->m_arrPanes[i]; p != this && p->m_pBars == old) {
                p->m_pBars = m_pBars;
                p->m_nBarCount = m_nBarCount;
                p->m_nBarCapacity = m_nBarCapacity;
            }
        unit->RebuildTimeAxis();
    }
    AXISPARAM& a = AxisParam();
    a.nBarCount = m_nBarCount;
    if (m_bFitAll) {
        // All bars plus two spare places share the width. A pitch above 1 is cut to whole pixels:
        // 1000 pixels and 398 bars give 2.5, so 2. Below 1 the fraction stays, as rounding down
        // would give 0. An area without width gives no positive pitch and the old one is kept.
        double pitch = double(m_nAreaRight - m_nAreaLeft) / (m_nBarCount + 2.0);
        if (pitch > 1)
            pitch = std::floor(pitch);
        if (pitch > 0)
            a.dPitch = pitch;
    }
    if (a.nBlankBars == 3)
        a.nLastVisible = a.nBarCount;
    // The first bars of a security show their newest end.
    if (oldCount == 0 && m_nBarCount > 0 && a.nBlankBars != 3)
        a.nLastVisible = m_nBarCount - 1;
    // Freed only now, after the other panes were moved off the old array; earlier they would point
    // at freed memory. It is null when the same bars were kept.
    delete[] old;
    delete block;
    if (setState)
        m_nDataState = m_nBarCount > 0 ? 2 : 1;
}

// Loads the security afresh. While connected the panes are emptied first, then filled from the
// store unless keepCache is set, and the engine is asked if request is set; its reply comes back
// through OnEngineData. Without a connection both flags are ignored and the store is all there is.
// A pane that is not the main one of its unit does nothing.
void CATTLineView::Reload(bool keepCache, bool request)
{
    if (Unit() && !IsMainPane())
        return;
    CKLineWnd* unit = Unit();
    if (kline::Connected()) {
        if (unit)
            for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i)
                if (CATTLineView* p = unit->m_arrPanes[i]; p != this) {
                    // The panes share one array, so the others let go of it before FreeBars; a
                    // pointer left in them would dangle. They get bars again from ShareBars below.
                    p->m_pBars = nullptr;
                    p->m_nBarCount = p->m_nBarCapacity = 0;
                }
        FreeBars();
        AxisParam().nBarCount = 0;
        if (unit)
            unit->m_arrTimeAxis.RemoveAll();
        if (!keepCache)
            RequestData(false, true);
        // The request has to follow the load: RequestEngine takes the date to start from out of
        // the bars just read, and without them it asks for everything.
        if (request)
            RequestEngine();
        if (unit) {
            unit->ShareBars();
            unit->RefreshAllPanes();
        } else {
            SetFiguresData();
        }
        return;
    }
    RequestData(true, true);
    if (unit) {
        unit->ShareBars();
        unit->RefreshAllPanes();
        for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i)
            if (unit->m_arrPanes[i] != this)
                unit->m_arrPanes[i]->MoveToEnd();
    } else {
        SetFiguresData();
    }
    AXISPARAM& a = AxisParam();
    // A scale in mode 2 with neither limit set would be laid out between the two marker values, so
    // it gets 0 to 100. If either limit is set, both stay as they are.
    if (a.nMode == 2 && a.nUpper == kUnsetMax && a.nLower == kUnsetMin) {
        a.nUpper = 100;
        a.nLower = 0;
        Relayout();
    }
}

// Sends the engine the requests for this security: ex-rights records, the standing request for
// quote changes and the history of bars. The data state goes to 0 while connected, which makes
// BuildTitle show the waiting text until a reply sets it to 2 or 1. A caller whose panes already
// show valid bars has to put the state back, as ShowSecurityAgain does.
void CATTLineView::RequestEngine(bool)
{
    if (Unit() && !IsMainPane())
        return;
    const bool connected = kline::Connected();
    m_nDataState = connected ? 0 : 1;
    QUOTEREC rec {};
    CQuoteMng* quotes = kline::Quotes();
    const bool known = quotes && quotes->GetRecord(WORD(m_nMarket), m_strCode, rec, false);
    const int16_t index = known ? rec.index : 0;
    // The part that the requests have in common. Without a quote record the security index is 0
    // and the engine has only the market and what else the message carries to go by.
    auto base = [&](int type, int kind) {
        _ReqDataMsg m;
        m.nType = type;
        m.nKind = kind;
        m.hWnd = GetSafeHwnd();
        m.stock.market = uint16_t(m_nMarket);
        m.stock.index = index;
        m.nTimeOut = kReqTimeOut;
        m.SetInt(32, kline::TradeDate());
        return m;
    };
    // Ex-rights records are asked for unless they were refreshed today.
    if (!quotes || !quotes->GetCqcxData(m_strCode, m_nMarket, nullptr)) {
        _ReqDataMsg m = base(REQTYPE_EXRIGHTS, REQKIND_ONCE);
        kline::Request(&m);
    }
    // One standing request at most is kept per pane. The old one is withdrawn before the new one
    // is made, or quotes of the previous security would go on arriving. The withdrawal passes the
    // number of the old request in the window field; -1 means that there is none.
    if (m_nPushAsk != -1) {
        _ReqDataMsg m = base(REQTYPE_QUOTE_CHANGES, REQKIND_DELETE);
        m.hWnd = HWND(m_nPushAsk);
        kline::Request(&m);
        m_nPushAsk = -1;
    }
    {
        _ReqDataMsg m = base(REQTYPE_QUOTE_CHANGES, REQKIND_STANDING);
        m_nPushAsk = kline::Request(&m);
    }
    if (!connected || m_nDataKind == 11)
        return;
    _ReqDataMsg m = base(REQTYPE_KLINE, REQKIND_ONCE);
    if (m_nDataKind == 8) {
        m.SetByte(24, 1);
        // Minute bars are asked for from the day of the newest bar held, so that day comes again
        // in full; without bars the date is 0.
        m.SetInt(28, m_nBarCount > 0 && m_pBars ? m_pBars[m_nBarCount - 1].date : 0);
    } else {
        // The last days again, to catch up with the store; a store shorter than a trading year
        // may hold only what another window asked for (the status bar keeps a month of an
        // index): then the whole history.
        constexpr int kStoredHistory = 250;
        m.SetByte(24, 0);
        // The start is the sixth bar from the end: with 1000 bars held that is index 994, so the
        // last six days are sent again and overwrite what the store has. The limit of 250 above
        // also keeps this index from going below zero.
        m.SetInt(28, m_nBarCount >= kStoredHistory && m_pBars ? m_pBars[m_nBarCount - 6].date : 0);
    }
    kline::Request(&m);
}

void CATTLineView::SetSecurity(const WCHAR* code, WORD market)
{
    m_strCode = code;
    m_nMarket = short(market);
    if (GetSafeHwnd())
        SetFocus();
    Reload(false, true);
    // After the reload: fed before it, the popup showed the previous security's bar.
    FeedDetailWnd();
    // The selected bar of the other panes is an index into the old security's bars and would mark
    // an unrelated bar of the new one.
    ForgetOtherPanesCursor();
    Relayout();
}

// The unit's other panes leave their selected bar and cursor for the security now shown.
void CATTLineView::ForgetOtherPanesCursor()
{
    if (CKLineWnd* unit = Unit())
        for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i)
            if (CATTLineView* p = unit->m_arrPanes[i]; p != this) {
                p->m_nSelectedBar = -1;
                p->m_nCursorX = 0;
            }
}

// Tells whether the panes already show this security with exactly the bars the store holds now. It
// reads the whole block from the store to compare, so it costs as much as a load. The cheap tests
// come first, and a pane still waiting for data (state other than 2) counts as not showing it.
bool CATTLineView::ShowsStoredBars(const CString& code, WORD market)
{
    if (Unit() && !IsMainPane())
        return false;
    if (code != m_strCode || short(market) != m_nMarket || !m_pBars || m_nBarCount <= 0 || m_nDataState != 2)
        return false;
    DM_RET_UNIKDATA* block = StoredBars(1);
    const bool same = HoldsBars(block);
    // The block was read for the comparison alone, so both its bars and the block are freed here.
    if (block)
        delete[] block->data;
    delete block;
    return same;
}

// Reads the bars of the pane's range, period and ex-rights mode from the store. Null comes back
// without a store or a code. The caller owns the block and its bars, and has to free each of them
// separately unless it keeps the bars.
DM_RET_UNIKDATA* CATTLineView::StoredBars(int withToday)
{
    CDataMng* store = kline::Store();
    if (!store || m_strCode.IsEmpty())
        return nullptr;
    _DM_REQ_DATA req;
    FillRangeRequest(req, m_nMarket, m_strCode, m_nPeriod, Unit() ? uint32_t(Unit()->m_nExRights) : 0,
                     withToday ? 1 : 0);
    return static_cast<DM_RET_UNIKDATA*>(
        store->GetData(m_nDataKind == 8 ? DM_HISMINDATA : DM_DAYDATA, GetSafeHwnd(), &req));
}

// True only if count and contents are equal byte for byte. One changed price, or a live quote
// merged into the newest bar since the load, makes it false. Empty sets never count as equal, so a
// pane without bars always goes through the full load.
bool CATTLineView::HoldsBars(const DM_RET_UNIKDATA* block) const
{
    return block && block->data && m_pBars && m_nBarCount > 0 && block->count == m_nBarCount &&
           std::memcmp(block->data, m_pBars, sizeof(UNIKDATA) * size_t(m_nBarCount)) == 0;
}

// The light counterpart of SetSecurity for a security whose bars are already on show: the engine
// is asked again, but the bars, the figures and the scroll position stay.
void CATTLineView::ShowSecurityAgain()
{
    if (GetSafeHwnd())
        SetFocus();
    RequestEngine();
    // What the panes show is this security's bars: no "waiting for data" while the request is out.
    if (m_nBarCount > 0)
        m_nDataState = 2;
    FeedDetailWnd();
    ForgetOtherPanesCursor();
    Relayout();
}

// Changes the period and reloads; the same type and length again do nothing, unlike in
// SetPeriodAndSpan.
void CATTLineView::SetPeriod(int type, int length)
{
    if (type == m_nDataKind && length == m_nPeriod)
        return;
    if (type != m_nDataKind) {
        for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
            if (m_arrFigures[i]->GetATT() == 32)
                m_arrFigures[i]->m_nParamExtra[0] = 0;
    }
    // Type 11 is drawn in style 1 only, and leaving it goes back to style 0. Between other types
    // the chosen style stays. The test needs the old type, so it stands before m_nDataKind is
    // overwritten.
    if (type == 11)
        m_nMainStyle = 1;
    else if (m_nDataKind == 11)
        m_nMainStyle = 0;
    m_nDataKind = type;
    m_nPeriod = length;
    Reload(false, true);
    SignalsFollowPeriod();
}

// Changes the period together with the range of data that belongs to it. It reloads even when the
// period is the same, since the range may have been another one.
void CATTLineView::SetPeriodAndSpan(int type, int length)
{
    if (type != m_nDataKind)
        for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
            if (m_arrFigures[i]->GetATT() == 32)
                m_arrFigures[i]->m_nParamExtra[0] = 0;
    if (type == 9) {
        // Range mode 2 makes FillRangeRequest send m_nSpan as the count. Longer periods need a
        // longer span for a useful number of bars: length 3 gets 20, length 2 gets 10, the others
        // 5.
        m_nRangeMode = 2;
        m_nSpanUnit = 4;
        m_nSpan = length == 3 ? 20 : length == 2 ? 10 : 5;
    } else if (type == 11) {
        m_nRangeMode = 2;
        m_nSpanUnit = 1;
        m_nSpan = 2;
    } else if (type == 8) {
        m_nRangeMode = 2;
        m_nSpanUnit = 1;
        // The span grows with the length of the bar: 5-minute bars get 10, 15- and 30-minute bars
        // 15, 60-minute bars 30 and those of 120 or more 90.
        m_nSpan = length >= 120 ? 90 : length >= 60 ? 30 : length < 10 ? 10 : 15;
    }
    if (type == 11)
        m_nMainStyle = 1;
    else if (m_nDataKind == 11)
        m_nMainStyle = 0;
    m_nDataKind = type;
    m_nPeriod = length;
    // Has to stand between the new period, from which it takes the number of days, and the reload,
    // whose request carries the begin date it computes.
    if (type == 8)
        SetMinuteWindow();
    Reload(false, true);
    SignalsFollowPeriod();
    BroadcastSelectedDate();
}

// The signal table, its marks and the next-day hint belong to the old period's bars: cleared,
// and run again while shown.
void CATTLineView::SignalsFollowPeriod()
{
    if (CKLineWnd* unit = Unit(); unit && IsMainPane())
        unit->OnBarsChanged();
}

// Sets the first day of the range by counting calendar days back from its end, or from now if no
// end is set. Longer periods reach further back, up to 90 days.
void CATTLineView::SetMinuteWindow()
{
    const int days = m_nPeriod >= 120 ? 90 : m_nPeriod > 60 ? 30 : m_nPeriod > 10 ? 15 : 10;
    time_t end;
    if (m_nRangeEnd > 0) {
        struct tm tm
        {};
        tm.tm_year = m_nRangeEnd / 10000 - 1900;
        tm.tm_mon = m_nRangeEnd / 100 % 100 - 1;
        tm.tm_mday = m_nRangeEnd % 100;
        // With -1 mktime finds out itself whether summer time applies on that day; a fixed 0 could
        // shift the result by an hour and, near midnight, to another day.
        tm.tm_isdst = -1;
        end = mktime(&tm);
    } else {
        end = time(nullptr);
    }
    if (end == time_t(-1))
        end = time(nullptr);
    struct tm tm
    {};
    localtime_r(&end, &tm);
    // The day may drop to zero or below here; mktime brings it back into range. Day 5 less 10 is
    // day -5, which becomes a day late in the month before, across a year end as well.
    tm.tm_mday -= days;
    tm.tm_isdst = -1;
    const time_t begin = mktime(&tm);
    struct tm b
    {};
    localtime_r(&begin, &b);
    m_nRangeBegin = (b.tm_year + 1900) * 10000 + (b.tm_mon + 1) * 100 + b.tm_mday;
}

// Drops what is kept on disk for the security shown, so that the next load starts clean: the
// ex-rights records first, for any code, then the data file of the current kind of bars. Only this
// one file goes; those of the other kinds stay.
void CATTLineView::RemoveCachedFile()
{
    if (Unit() && !IsMainPane())
        return;
    if (CQuoteMng* quotes = kline::Quotes())
        quotes->RemoveCqcxData(m_strCode, m_nMarket);
    if (!IsPathCode(m_strCode)) {
        QvLog("kline: no cached file removed for a code that is not a file name");
        return;
    }
    const WCHAR* folder = m_nDataKind == 8    ? CDataMng::m_szHisMinDataPath
                          : m_nDataKind == 11 ? CDataMng::m_szTickDataPath
                                              : CDataMng::m_szDayDataPath;
    CString path;
    // Minute files carry the ending _his before the extension, the others only the code.
    path.Format(m_nDataKind == 8 ? u"%s\\%s\\%s\\%s_his.dat" : u"%s\\%s\\%s\\%s.dat", (LPCWSTR)CQuoteMng::GetWorkPath(),
                folder, CCommonFun::GetMarketTag(m_nMarket), (LPCWSTR)m_strCode);
    DeleteFileW(path);
}

// Writes the name to show, at most 19 characters and a zero, so dst needs room for 20. The code
// itself stands in when the market is 5, when there are no quotes or when no record is found; the
// result is therefore always true.
bool CATTLineView::GetSecurityName(WCHAR* dst, const CString& code, WORD market)
{
    CString name = code;
    QUOTEREC rec {};
    if (market != 5)
        if (CQuoteMng* quotes = kline::Quotes(); quotes && quotes->GetRecord(market, code, rec, false))
            name = kline::NarrowField(rec.name, sizeof rec.name);
    FillCode(dst, 20, name);
    return true;
}

// Turns the price bars of a figure to the given style. Of its 21 lines only those now drawn as 2,
// 7 or 8 change, since these are the three forms of price bars: with style 1 the values 2, 1, 8
// become 7, 1, 7. Lines of other styles keep theirs. A style outside 0 to 2 is ignored.
void CATTLineView::ApplyMainStyle(CATTFigure* figure, int style)
{
    if (!figure || style < 0 || style > 2)
        return;
    static const BYTE kStyles[3] = {2, 7, 8};
    for (int i = 0; i < 21; ++i) {
        BYTE& s = figure->m_property.byStyle[i];
        if (s == 2 || s == 7 || s == 8)
            s = kStyles[style];
    }
}

void CATTLineView::SetMainStyle(int style)
{
    // While a comparison figure is selected the choice goes to it alone and the main style stays.
    // The value is kept in the figure, and SetFiguresData applies it from there.
    if (m_nSelFigure >= 0 && m_nSelFigure < m_arrFigures.GetSize() && m_arrFigures[m_nSelFigure]->GetATT() == 43) {
        m_arrFigures[m_nSelFigure]->m_cmp.nValue = style;
        SetFiguresData();
        return;
    }
    m_nMainStyle = m_nDataKind == 11 ? 1 : style;
    if (CKLineWnd* unit = Unit())
        unit->RefreshAllPanes();
    else
        SetFiguresData();
}

// Gives each figure its data again and lays the pane out. Figures of type 10 and the indicators
// read the pane's bars, a comparison (43) gets its own from the store on each call. In relative
// mode the shared bars are rewritten for the length of the loop, so nothing else may read them
// meanwhile.
void CATTLineView::SetFiguresData()
{
    UNIKDATA* saved = nullptr;
    if (m_bRelative && m_arrFigures.GetSize() > 0 && m_nBarCount > 0 && m_pBars) {
        saved = new UNIKDATA[size_t(m_nBarCount)];
        memcpy(saved, m_pBars, sizeof(UNIKDATA) * size_t(m_nBarCount));
        double base = 1;
        if (m_nRelativeBase == 0)
            base = m_pBars[0].close;
        else if (m_nRelativeBase == 1)
            base = m_pBars[m_nBarCount - 1].close;
        else if (m_nRelativeBar >= 0 && m_nRelativeBar < m_nBarCount)
            base = m_pBars[m_nRelativeBar].close;
        // A base close of 0 leaves the bars as they are.
        if (base != 0)
            for (int i = 0; i < m_nBarCount; ++i) {
                UNIKDATA& b = m_pBars[i];
                // The distance from the base in millionths of it: from a base of 100000 a price of
                // 110000 becomes 100000, a tenth. As bar prices are held times 10000, this reads
                // as 10.0000, that is a percentage. The sum runs in double and the cast holds at
                // the ends of int, so a tiny base cannot overflow.
                b.open = qv::SaturateCast<int>((b.open - base) * 1000000.0 / base);
                b.high = qv::SaturateCast<int>((b.high - base) * 1000000.0 / base);
                b.low = qv::SaturateCast<int>((b.low - base) * 1000000.0 / base);
                b.close = qv::SaturateCast<int>((b.close - base) * 1000000.0 / base);
            }
    }
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i) {
        CATTFigure* f = m_arrFigures[i];
        const DWORD att = f->GetATT();
        if (att == 10) {
            ATP_KLINE k {};
            WCHAR name[20] = {};
            GetSecurityName(name, m_strCode, WORD(m_nMarket));
            const CStringA narrowName(name), narrowCode(m_strCode.Left(19));
            // The record starts zeroed and the copy leaves out its last byte, so a long name is
            // cut but still ends with a zero.
            strncpy(k.szName, narrowName, sizeof k.szName - 1);
            strncpy(k.szCode, narrowCode, 19);
            k.wMarket = m_nMarket;
            k.nDataKind = m_nDataKind;
            k.nPeriod = m_nPeriod;
            k.nValue = m_nMainStyle;
            if (f->GetParam())
                k.nReserved[0] = f->GetParam()->nReserved[0];
            f->SetData(m_pBars, m_nBarCount, 10, &k);
            ApplyMainStyle(f, m_nMainStyle);
        } else if (att == 43) {
            _DM_REQ_DATA req {};
            FillComparisonRequest(f, req);
            CDataMng* store = kline::Store();
            auto* block =
                store && req.code[0]
                    ? static_cast<DM_RET_UNIKDATA*>(store->GetData(ComparisonDataKind(f), GetSafeHwnd(), &req))
                    : nullptr;
            if (block && block->count > 0 && block->data) {
                // The figure takes over these bars, so only the block is deleted below. In the
                // other branch nobody takes them and they are freed here.
                f->SetData(block->data, block->count, 43, &f->m_cmp);
                ApplyMainStyle(f, f->m_cmp.nValue);
            } else {
                f->SetData(nullptr, 0, 43, &f->m_cmp);
                if (block)
                    delete[] block->data;
            }
            delete block;
        } else {
            // The figure gets a copy of its own parameters, so SetData is not handed a pointer
            // into the object it is changing.
            LINE_PARAM p = f->m_param;
            f->SetData(m_pBars, m_nBarCount, att, &p, m_nMarket, m_strCode, m_nDataKind, m_nPeriod);
        }
    }
    if (saved) {
        // The true prices come back before anything else uses the array; the live bar and the
        // detail popup read it as plain prices.
        memcpy(m_pBars, saved, sizeof(UNIKDATA) * size_t(m_nBarCount));
        delete[] saved;
    }
    if (!(m_byMouseMode[0] || m_byMouseMode[1] || m_byMouseMode[2]))
        for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize(); ++i)
            m_arrDrawFigures[i]->DateTimeToIndex();
    Relayout();
}

// The window message carries only the type and a pointer. The length of the body is asked from the
// engine, and without one the body cannot be checked, so the message is dropped.
LRESULT CATTLineView::OnEngineDataMessage(WPARAM wParam, LPARAM lParam)
{
    CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr);
    const long long length = engine ? engine->GetNotifyLength() : -1;
    if (length < 0) {
        QvLog("kline: engine data of type %d without a known length dropped", int(wParam));
        return 0;
    }
    return OnEngineData(wParam, reinterpret_cast<const BYTE*>(lParam), length);
}

// Handles one reply of the engine. History goes into the store first and is then read back, so the
// pane shows the merged bars with the range, period and ex-rights mode applied, never the raw
// reply. Bodies too short for their type, or with a count that does not fit, change nothing.
LRESULT CATTLineView::OnEngineData(WPARAM type, const BYTE* body, long long length)
{
    CKLineWnd* unit = Unit();
    auto everyPane = [&](auto fn) {
        if (unit) {
            for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i)
                fn(unit->m_arrPanes[i]);
        } else {
            fn(this);
        }
    };
    switch (type) {
    case REQTYPE_PANKOU:
        if (m_nDataKind == 8 && body && length >= 27)
            AppendTodayMinutes(body, length);
        return 0;
    case REQTYPE_KLINE: {
        if (!body || length < BODY_HEAD_SIZE)
            return 0;
        if (tv::ReplyHead {body}.Status() != REQSTATUS_DATA) {
            // A refusal or a timeout ends the waiting: the title goes to the bars already there or
            // to the no-data text.
            m_nDataState = m_nBarCount > 0 ? 2 : 1;
            everyPane([](CATTLineView* p) { p->SetFiguresData(); });
            return -1;
        }
        tv::BarReply reply;
        const tv::ReplyFit fit = tv::ReadBarReply(body, length, reply);
        if (fit == tv::ReplyFit::Short)
            return 0;
        if (fit == tv::ReplyFit::Lying) {
            QvLog("kline: history reply of %d records does not fit its body", reply.count);
            return 0;
        }
        const int sub = reply.kind;
        const int count = reply.count;
        CDataMng* store = kline::Store();
        if (store && sub == 0)
            store->UpdateEngineDayData(reply.bars.data(), count, reply.stock);
        else if (store && sub == 1)
            store->UpdateEngineMinData(reply.bars.data(), count, reply.stock);
        if (sub != 0 && sub != 1)
            return 0;
        const int stateBefore = m_nDataState;
        // Reads back what the store made of the reply and sets m_bBarsKept, which decides below
        // whether the figures are computed again.
        RequestData(true, true);
        if (unit && m_bBarsKept) {
            // The bars the unit loaded the security with: its figures and signals stand. Shown
            // already, titles and all, there is nothing to draw again; else the titles leave
            // "waiting for data".
            unit->ShareBars();
            if (stateBefore != 2)
                for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i)
                    unit->m_arrPanes[i]->Relayout();
            for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i) {
                unit->m_arrPanes[i]->CopyViewSettings(this);
                unit->m_arrPanes[i]->CopyAxis(this);
            }
        } else if (unit) {
            unit->ShareBars();
            unit->RefreshAllPanes();
            unit->OnBarsChanged();
            for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i) {
                unit->m_arrPanes[i]->CopyViewSettings(this);
                unit->m_arrPanes[i]->CopyAxis(this);
            }
        } else {
            SetFiguresData();
        }
        if (sub == 0) {
            // Every pane, this one first, goes to the newest end: the unit scrolled this pane
            // there when it asked for the bars, before they came, and the panes share one axis.
            ScrollUnitToEnd();
            if (m_nExchDate != -1)
                PlaceExchangeMark(m_nExchDate, CString(), CString(), CString(), false);
            FeedDetailWnd();
        } else {
            int n = count;
            if (m_nDataKind == 8 && m_nPeriod >= 5)
                n = count / (m_nPeriod / 5);
            if (!m_bNeedMore) {
                ScrollUnitToEnd();
            } else {
                // After a request for more bars the view is placed at bar n instead of at the
                // newest end, so it does not jump away from where more was asked for.
                everyPane([n](CATTLineView* p) { p->SetFirstVisibleBar(n); });
                BroadcastSelectedDate();
                if (unit)
                    unit->m_nMoreBars += n;
            }
            m_bNeedMore = 0;
        }
        AXISPARAM& a = AxisParam();
        if (a.nMode == 2 && a.nUpper == kUnsetMax && a.nLower == kUnsetMin) {
            a.nUpper = 100;
            a.nLower = 0;
            Relayout();
        }
        return 0;
    }
    case REQTYPE_EXRIGHTS: {
        tv::ExRightsReply reply;
        const tv::ReplyFit fit = tv::ReadExRightsReply(body, length, reply);
        // The test for Short comes first, because the status may be read only from a body that has
        // a head.
        if (fit == tv::ReplyFit::Short || tv::ReplyHead {body}.Status() != REQSTATUS_DATA)
            return 0;
        if (fit == tv::ReplyFit::Lying) {
            QvLog("kline: ex-rights reply of %d records does not fit its body", reply.count);
            return 0;
        }
        if (CQuoteMng* quotes = kline::Quotes())
            quotes->SetCqcxData(reply.records.data(), reply.count, reply.stock);
        if (unit)
            unit->PlaceSplitMarks();
        return 0;
    }
    case REQTYPE_QUOTE_CHANGES:
        UpdateLiveBar();
        // The state may still be 0 from RequestEngine although bars are there. The first quote
        // ends the waiting text, and the figures are set once more for their titles.
        if (m_nDataState != 2 && m_nBarCount > 0) {
            m_nDataState = 2;
            everyPane([](CATTLineView* p) { p->SetFiguresData(); });
        }
        return 0;
    default: return 0;
    }
}

// Today's minute records as 5-minute slots of the period: a slot without trades carries the
// previous slot's close and cumulative figures, so differencing never gives a zero-price bar or
// a negative volume.
void CATTLineView::AppendTodayMinutes(const BYTE* body, long long length)
{
    if (tv::ReplyHead {body}.Status() == REQSTATUS_TIMEOUT)
        return;
    tv::SnapshotReplyData reply;
    if (tv::ReadSnapshotReply(body, length, reply) != tv::ReplyFit::Whole || reply.count <= 0)
        return;
    const int count = reply.count;
    const int per = std::max(1, m_nPeriod / 5);
    int first = 0;
    // Records before the first trade have price 0; if no record has a price there is nothing to
    // add.
    while (first < count && reply.snapshots[size_t(first)].price == 0)
        ++first;
    if (first >= count)
        return;
    constexpr int kSlots = 48;
    UNIKDATA slots[kSlots] = {};
    bool filled[kSlots] = {};
    const int today = kline::TradeDate();
    // Date and time are set for all the slots in advance, so a slot without trades still gets a
    // valid place on the time axis.
    for (int i = 0; i < kSlots; ++i) {
        slots[i].date = today;
        slots[i].time = CCommonFun::IndexToHismin(m_nMarket, i, m_nPeriod);
    }
    double cumVol[kSlots] = {}, cumAmt[kSlots] = {};
    int last = -1;
    for (int r = first; r < count; ++r) {
        const tv::MinuteSnapshot& rec = reply.snapshots[size_t(r)];
        const float price = rec.price;
        if (!(price > 0))
            continue;
        int date = 0, hhmmss = 0, hour = 0, minute = 0;
        LocalParts(time_t(rec.time), date, hhmmss, hour, minute);
        // The 5-minute index of the record divided by the 5-minute steps in a bar: at 15 minutes
        // per is 3, so index 7 falls into slot 2.
        const int slot = CCommonFun::TimeToHisminIndex(m_nMarket, hour, minute) / per;
        // A record that falls back to an earlier slot is dropped. The volumes are running totals
        // of the day, and an older one would spoil the differences taken below.
        if (slot < 0 || slot >= kSlots || slot < last)
            continue;
        const int p = qv::SaturateCast<int>(double(price) * 10000);
        UNIKDATA& s = slots[slot];
        if (!filled[slot]) {
            s.open = s.high = s.low = s.close = p;
            filled[slot] = true;
        } else {
            s.high = std::max(s.high, p);
            s.low = std::min(s.low, p);
            s.close = p;
        }
        // Each record overwrites the last, so a slot ends up with the running total at its close.
        // Rounding first keeps float noise out of the differences.
        cumVol[slot] = std::floor(double(rec.volumeLots) + 0.5);
        cumAmt[slot] = std::floor(double(rec.amount) + 0.5);
        last = slot;
    }
    if (last < 0)
        return;
    // Slots without trades before the last one carry the previous close and cumulative figures.
    const int prevClose = qv::SaturateCast<int>(double(reply.prevClose) * 10000);
    for (int i = 0; i <= last; ++i)
        if (!filled[i]) {
            // Before the first trade there is no earlier slot, so the previous day's close stands
            // in and the totals are 0. Filling runs forward, so a row of empty slots passes the
            // same close along.
            const int c = i > 0 ? slots[i - 1].close : prevClose;
            slots[i].open = slots[i].high = slots[i].low = slots[i].close = c;
            cumVol[i] = i > 0 ? cumVol[i - 1] : 0;
            cumAmt[i] = i > 0 ? cumAmt[i - 1] : 0;
        }
    for (int i = last; i >= 0; --i) {
        // Running totals become the share of each slot: totals of 500, 500 and 800 give 500, 0 and
        // 300. A total that falls gives 0, not a negative volume.
        const double v = i > 0 ? std::max(0.0, cumVol[i] - cumVol[i - 1]) : cumVol[0];
        const double a = i > 0 ? std::max(0.0, cumAmt[i] - cumAmt[i - 1]) : cumAmt[0];
        slots[i].volume = RoundInt(v * 100);
        slots[i].amount = RoundInt(a);
    }
    // The bars already in the array are in the unit's ex-rights mode, so the new ones are
    // converted before they join them.
    if (CDataMng* store = kline::Store())
        store->ReSplit(uint16_t(m_nMarket), m_strCode, Unit() ? Unit()->m_nExRights : 0, slots, last + 1);
    CKLineWnd* owner = Unit();
    const bool shown = !owner || owner->PanesShown();
    // Room for last + 1 more bars. Where the unit does not show, the old array is kept for figures
    // that will be bound again only later.
    const bool moved = GrowBars(m_nBarCount + last + 1, !shown);
    memcpy(m_pBars + m_nBarCount, slots, sizeof(UNIKDATA) * size_t(last + 1));
    m_nBarCount += last + 1;
    m_nLastDate = m_pBars[m_nBarCount - 1].date;
    m_nLastTime = m_pBars[m_nBarCount - 1].time;
    AxisParam().nBarCount = m_nBarCount;
    KeepBlankPlacesAfterNewest();
    if (CKLineWnd* unit = Unit()) {
        unit->RebuildTimeAxis();
        unit->ShareBars();
        // Bars that moved are bound again at once where the unit shows; a unit that does not
        // show computes its figures when it does, over the bars before (kept where they moved).
        if (moved && shown)
            unit->RefreshAllPanes();
        else
            unit->RefreshShownPanes();
    } else {
        SetFiguresData();
    }
    // The index of the bar that was newest before: with 100 bars and last at 5 there are now 106,
    // and 106 - 5 - 2 is 99.
    RefeedDetailAtNewest(m_nBarCount - last - 2);
    kline::Shared().bHisminMerged = true;
}

// The newest bar follows the quote record of the security.
void CATTLineView::UpdateLiveBar()
{
    CKLineWnd* unit = Unit();
    if (unit && !IsMainPane())
        return;
    CQuoteMng* quotes = kline::Quotes();
    QUOTEREC q {};
    if (!quotes || !quotes->GetRecord(WORD(m_nMarket), m_strCode, q, false))
        return;
    // Room for a new bar is made when one is added: a quote merged into the newest bar keeps
    // the array the figures were computed over.
    bool moved = false;
    const bool shown = !unit || unit->PanesShown();
    auto grow = [&] { moved = GrowBars(m_nBarCount + 1, !shown) || moved; };
    const bool hadBars = m_nBarCount > 0 && m_pBars != nullptr;
    const UNIKDATA newestBefore = hadBars ? m_pBars[m_nBarCount - 1] : UNIKDATA {};
    const int countBefore = m_nBarCount;
    int D = 0, hhmmss = 0, hour = 0, minute = 0;
    LocalParts(time_t(q.time), D, hhmmss, hour, minute);
    bool merged = false, appended = false;
    const int mode = unit ? unit->m_nExRights : 0;
    CDataMng* store = kline::Store();
    const bool index = CCommonFun::IsZhiShu(WORD(m_nMarket), m_strCode);
    // Without an opening, low and latest price, as before the first trade of the day, the quote
    // would draw a bar at zero, so the bars stay as they are.
    if (q.open >= 0.01f && q.latest >= 0.01f && q.low >= 0.01f && q.time > 0) {
        if (m_nDataKind == 9) {
            UNIKDATA t {};
            t.date = D;
            t.open = qv::SaturateCast<int>(q.open * 10000.0 + 0.5);
            t.high = qv::SaturateCast<int>(q.high * 10000.0 + 0.5);
            t.low = qv::SaturateCast<int>(q.low * 10000.0 + 0.5);
            t.close = qv::SaturateCast<int>(q.latest * 10000.0 + 0.5);
            t.volume = qv::SaturateCast<int>(index ? q.volume / 100000.0 : q.volume / 100.0);
            t.amount = qv::SaturateCast<int>(index ? q.amount / 100000000.0 : q.amount / 10000.0);
            const int Q = m_nBarCount > 0 ? m_pBars[m_nBarCount - 1].date : 0;
            // Whether the quote opens a new bar: always in an empty pane, else when its day, week
            // or month differs from that of the newest bar.
            bool fresh = m_nBarCount == 0;
            switch (m_nPeriod) {
            case 1: fresh = fresh || Q != D; break;
            case 2: fresh = fresh || (D > 0 && Q > 0 && !CCommonFun::IsSameWeek(D, Q)); break;
            case 3: fresh = fresh || (D > 0 && Q > 0 && !CDataMng::IsSameMonth(D, Q)); break;
            default: break; // quarter and year bars never gain a bar from quotes
            }
            // Before the comparison below, as the stored high and low are in the ex-rights mode
            // already and the raw quote may not be.
            if (store)
                store->ReSplit(uint16_t(m_nMarket), m_strCode, mode, &t, 1);
            if (fresh) {
                grow();
                m_pBars[m_nBarCount++] = t;
                appended = true;
                if (unit)
                    unit->AddTimePoint(t.date, t.time);
            } else {
                UNIKDATA& b = m_pBars[m_nBarCount - 1];
                // A week or month bar takes the date of its latest day, so the next quote is
                // compared with that day.
                b.date = D;
                b.time = 0;
                b.high = std::max(b.high, t.high);
                b.low = std::min(b.low, t.low);
                b.close = t.close;
                // The volume and amount of a quote are those of the day. A week or month bar holds
                // the sum of several days and would lose the earlier ones.
                if (m_nPeriod == 1) {
                    b.volume = t.volume;
                    b.amount = t.amount;
                }
            }
            merged = true;
        } else if (m_nDataKind == 8 && m_nBarCount > 0) {
            const int L = std::max(5, m_nPeriod);
            const int S = CCommonFun::TimeToHisminIndex(m_nMarket, hour, minute);
            // Bars carry the time at which they end, while a quote lies inside its slot, so the
            // end goes back five minutes to the start: 103500 becomes 10:30, and 100000 becomes
            // 9:55 by way of the hour.
            auto slotOfEnd = [&](int T) {
                int h = T / 10000, m = T / 100 % 100;
                if (m == 0) {
                    h -= 1;
                    m = 55;
                } else {
                    m -= 5;
                }
                return CCommonFun::TimeToHisminIndex(m_nMarket, h, m);
            };
            const int B = slotOfEnd(m_pBars[m_nBarCount - 1].time);
            const int want = L / 5;
            std::vector<UNIKDATA> loaded(size_t(std::max(1, want)));
            int got = 0;
            // The last 5-minute records that can make up one bar, six for a period of 30. A failed
            // load counts as none, and the quote alone then makes the bar.
            if (!store || !store->LoadLastHismin(loaded.data(), want, got, uint16_t(m_nMarket), m_strCode))
                got = 0;
            loaded.resize(size_t(std::max(0, got)));
            const int cur = RoundInt(q.latest * 10000.0);
            UNIKDATA R {};
            R.date = D;
            // The newest stored record lies in the slot of the quote: it is widened by the latest
            // price. Otherwise a new slot begins, with this price as open, high, low and close.
            if (!loaded.empty() && slotOfEnd(loaded.back().time) == S) {
                R = loaded.back();
                R.date = D;
                R.high = std::max(R.high, cur);
                R.low = std::min(R.low, cur);
                R.close = cur;
            } else {
                LONG h = 0, m = 0;
                CCommonFun::GetMinDayTimeForword(m_nMarket, 5, hhmmss, h, m);
                R.time = int(h * 10000 + m * 100);
                R.open = R.high = R.low = R.close = qv::SaturateCast<int>(q.latest * 10000.0 + 0.5);
            }
            // Quote figures; a failed load leaves R with them.
            R.amount = qv::SaturateCast<int>(q.amount);
            R.volume = qv::SaturateCast<int>(double(q.volume));
            if (mode == 1 && store) {
                store->ReSplit(uint16_t(m_nMarket), m_strCode, 1, &R, 1);
                if (!loaded.empty())
                    store->ReSplit(uint16_t(m_nMarket), m_strCode, 1, loaded.data(), LONG(loaded.size()));
            }
            // Volume and amount of the day in the first upto bars; bars of other days do not
            // count. The volume is read as unsigned, so a value with the top bit set counts as a
            // large number and not as a negative one.
            auto sums = [&](int upto, double& V, double& A) {
                V = A = 0;
                for (int i = 0; i < upto; ++i)
                    if (m_pBars[i].date == D) {
                        V += unsigned(m_pBars[i].volume);
                        A += m_pBars[i].amount;
                    }
            };
            // The quote's figures in the scale of the bars, which differs for an index. The sums
            // are subtracted from these, so both sides need the same scale.
            const double qa = index ? q.amount / 10000.0 : q.amount;
            const double qv = index ? q.volume / 10.0 : q.volume / 100.0;
            // Both slots are turned into the number of their bar. At 30 minutes slots 4 and 5 give
            // 20 / 30 and 25 / 30, both 0 and so one bar; slot 6 gives 1 and starts a new one.
            if (B * 5 / L == S * 5 / L) {
                UNIKDATA& b = m_pBars[m_nBarCount - 1];
                // Date and time as one number that can be compared across days. An eight-digit
                // date times a million does not fit an int, hence long long.
                const long long prevKey =
                    m_nBarCount > 1 ? (long long)m_pBars[m_nBarCount - 2].date * 1000000 + m_pBars[m_nBarCount - 2].time
                                    : 0;
                b.date = D;
                b.high = std::max(b.high, cur);
                b.low = std::min(b.low, cur);
                // Stored records later than the bar before belong to this one, and may hold a high
                // or low reached between two quotes.
                for (const UNIKDATA& r : loaded)
                    if ((long long)r.date * 1000000 + r.time > prevKey) {
                        b.high = std::max(b.high, r.high);
                        b.low = std::min(b.low, r.low);
                    }
                b.close = cur;
                double V, A;
                sums(m_nBarCount - 1, V, A);
                // The newest bar gets what the day's total leaves over the other bars of today:
                // 10000 less 9400 is 600. If they already sum to more, it is 0.
                b.amount = RoundInt(std::max(0.0, qa - A));
                b.volume = RoundInt(std::max(0.0, qv - V));
            } else {
                // A copy and not a reference: grow below may move the array.
                const UNIKDATA prev = m_pBars[m_nBarCount - 1];
                const long long lastKey = (long long)prev.date * 1000000 + prev.time;
                UNIKDATA n {};
                n.date = D;
                LONG h = 0, m = 0;
                CCommonFun::GetMinDayTimeForword(m_nMarket, L, hhmmss, h, m);
                n.time = int(h * 10000 + m * 100);
                n.open = R.open;
                n.high = R.high;
                n.low = R.low;
                for (const UNIKDATA& r : loaded)
                    if ((long long)r.date * 1000000 + r.time > lastKey) {
                        n.high = std::max(r.high, cur);
                        n.low = std::min(r.low, cur);
                    }
                n.close = cur;
                double V, A;
                // Here the former newest bar is complete and counts among the others, so the sum
                // takes in all bars.
                sums(m_nBarCount, V, A);
                n.amount = RoundInt(std::max(0.0, qa - A));
                n.volume = RoundInt(std::max(0.0, qv - V));
                grow();
                m_pBars[m_nBarCount++] = n;
                appended = true;
                if (unit)
                    unit->AddTimePoint(n.date, n.time);
            }
            merged = true;
        }
    }
    // No branch applied: a quote without prices, a kind of data without live bars, or minute bars
    // with none loaded yet.
    if (!merged && !moved)
        return;
    // The quote the bars were loaded with (or last merged) again: the figures, the titles and
    // the pixels stay as they are.
    if (!moved && !appended && hadBars && m_nBarCount == countBefore &&
        std::memcmp(&newestBefore, &m_pBars[m_nBarCount - 1], sizeof(UNIKDATA)) == 0)
        return;
    // The panes as painted: a quote merged into the newest bar has changed nothing else yet.
    const std::vector<std::string> looks =
        unit && shown && !moved && !appended ? unit->PaneLooks() : std::vector<std::string>();
    if (m_nBarCount > 0) {
        m_nLastDate = m_pBars[m_nBarCount - 1].date;
        m_nLastTime = m_pBars[m_nBarCount - 1].time;
    }
    AxisParam().nBarCount = m_nBarCount;
    if (appended)
        KeepBlankPlacesAfterNewest();
    if (unit) {
        if (appended)
            unit->RebuildTimeAxis();
        unit->ShareBars();
        // The indicators (the life line among them) follow the bars when they are seen; bars
        // that moved rebind them at once where the unit shows (else the old array is kept for
        // them until then).
        if (moved && shown)
            unit->RefreshAllPanes();
        else if (!moved && !appended)
            unit->RefreshPanesAtMergedQuote(looks);
        else
            unit->RefreshShownPanes();
    } else {
        SetFiguresData();
    }
    RefeedDetailAtNewest(m_nBarCount - 1);
}

// Passes the selected bar to the detail popup. In a unit only the current pane does so, or several
// panes would write over one another. With nothing selected (-1) the popup is left alone.
void CATTLineView::FeedDetailWnd()
{
    if (CKLineWnd* unit = Unit(); unit && !unit->IsCurView(this))
        return;
    // A bar past the end (a security with fewer bars) shows the newest one.
    const int bar = std::min(m_nSelectedBar, m_nBarCount - 1);
    if (bar >= 0 && m_pBars)
        kline::FeedDetail(this, bar);
}

// A pane without a unit is not moved at all.
void CATTLineView::ScrollUnitToEnd()
{
    CKLineWnd* unit = Unit();
    if (!unit)
        return;
    MoveToEnd();
    for (INT_PTR i = 0; i < unit->m_arrPanes.GetSize(); ++i)
        if (unit->m_arrPanes[i] != this)
            unit->m_arrPanes[i]->MoveToEnd();
}

// With nBlankBars at 3 the last visible place lies one past the newest bar, whose index is
// nBarCount - 1, so it has to move along whenever bars are added.
void CATTLineView::KeepBlankPlacesAfterNewest()
{
    AXISPARAM& a = AxisParam();
    if (a.nBlankBars == 3)
        a.nLastVisible = a.nBarCount;
}

// Feeds the popup only if the selected bar is the newest one now or was the newest before the
// change, as the values of older bars have not changed. Call it after m_nBarCount is updated.
void CATTLineView::RefeedDetailAtNewest(int lastBefore)
{
    // The cursor on the newest bar while the unit tracks it: the popup follows the new values.
    CKLineWnd* unit = Unit();
    if (!unit || unit->m_nCursorMode != 1 || m_nSelectedBar < 0 || m_nBarCount <= 0)
        return;
    if (m_nSelectedBar == m_nBarCount - 1 || m_nSelectedBar == lastBefore)
        FeedDetailWnd();
}

void CATTLineView::BuildTitle()
{
    ClearTitleItems();
    // In state 0 an answer is still awaited, in any other state but 2 there is no data. The
    // figures add no titles in either case, as they would speak of bars that are not there.
    if (m_nDataState != 2) {
        CAV_TITLE_ITEM item;
        item.strText = m_nDataState == 0 ? u"等待数据···" : u"没有数据···";
        item.crColor = m_crTitle;
        AddTitleItem(item);
        return;
    }
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
        m_arrFigures[i]->AddCAVTitle(this);
}

// Registers the pane's window with the store for the security shown, in a unit only for the
// current pane. The return tells whether it was registered. The entry holds the code of this
// moment, so a change of security does not reach it.
bool CATTLineView::AddToRefreshList()
{
    CKLineWnd* unit = Unit();
    CDataMng* store = kline::Store();
    if (!store || (unit && !unit->IsCurView(this)))
        return false;
    _DM_REFRESH_PARAM param {};
    param.kind = m_nDataKind;
    param.market = uint16_t(m_nMarket);
    const CStringA code(m_strCode);
    std::strncpy(param.code, code.GetString(), sizeof(param.code) - 1);
    param.text = m_strCode;
    store->AddRefreshItem(param, GetSafeHwnd());
    return true;
}

void CATTLineView::RemoveFromRefreshList()
{
    CKLineWnd* unit = Unit();
    if (CDataMng* store = kline::Store(); store && (!unit || unit->IsCurView(this)))
        store->RemoveRefreshItem(GetSafeHwnd());
}

// The pitch is set first, so the reload in SetPeriodAndSpan already lays out with it; with
// m_bFitAll set, RequestData may replace it.
void CATTLineView::DayChartAtPitch8()
{
    AxisParam().dPitch = 8.0;
    SetPeriodAndSpan(9, 1);
}

CATTFigure* CATTLineView::FindComparison()
{
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
        if (m_arrFigures[i]->GetATT() == 43)
            return m_arrFigures[i];
    return nullptr;
}

// Matches code and market together, as the same code can stand for different securities in two
// markets. Both markets are compared as 16 bits, so a sign extension on either side does not
// matter.
CATTFigure* CATTLineView::FindComparison(const CString& code, int market)
{
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
        if (CATTFigure* f = m_arrFigures[i];
            f->GetATT() == 43 && ComparisonCode(f) == code && WORD(f->m_cmp.wMarket) == WORD(market))
            return f;
    return nullptr;
}

// Without a connection the comparison bars are read from the store again, which SetFiguresData
// does for each such figure.
void CATTLineView::RefreshComparison()
{
    if (!FindComparison())
        return;
    if (!kline::Connected())
        SetFiguresData();
    else if (m_nDataKind == 8)
        m_bNeedMore = 0;
}

// Fills the request from the pane's range, for its own bars and for comparisons alike, so that
// both cover the same span. The request is cleared first. A code longer than 20 characters is cut.
void CATTLineView::FillRangeRequest(_DM_REQ_DATA& req, int market, const CString& code, int period, uint32_t exRights,
                                    uint8_t today) const
{
    req = _DM_REQ_DATA {};
    req.market = uint16_t(market);
    FillCode(req.code, 21, code);
    req.date = m_nRangeBegin;
    req.beginTime = 200000;
    req.endDate = m_nRangeEnd;
    req.endTime = 195959;
    req.tickMode = m_nRangeMode;
    req.spanKind = uint32_t(m_nSpanUnit);
    // The count depends on the range mode: the limit of bars in mode 1, the span in mode 2. In
    // other modes it is 0 and the dates alone set the range.
    req.count = m_nRangeMode == 1 ? m_nMaxBars : m_nRangeMode == 2 ? m_nSpan : 0;
    req.period = period;
    req.exRights = exRights;
    req.includeToday = today;
}

void CATTLineView::FillComparisonRequest(const CATTFigure* f, _DM_REQ_DATA& req) const
{
    // Ex-rights mode 0 and today's bar included, whatever the unit has set for the main security.
    FillRangeRequest(req, f->m_cmp.wMarket, ComparisonCode(f), f->m_cmp.nPeriod, 0, 1);
}

CString CATTLineView::ComparisonCode(const CATTFigure* f)
{
    // One byte longer than the field and zeroed, because a code that fills the whole field has no
    // zero at its end.
    char code[sizeof f->m_cmp.szCode + 1] = {};
    memcpy(code, f->m_cmp.szCode, sizeof f->m_cmp.szCode);
    return CString(code);
}

DWORD CATTLineView::ComparisonDataKind(const CATTFigure* f)
{
    // The figure keeps a period type (8 minutes, else day-based), as the price chart's record does.
    return f->m_cmp.nDataKind == 8 ? DM_HISMINDATA : DM_DAYDATA;
}

// Loads the bars of one comparison figure without touching the others. False means that the figure
// is of another type or that the store had no bars; in the latter case the figure is emptied, so
// it does not keep the bars of an earlier security.
bool CATTLineView::LoadComparison(CATTFigure* f)
{
    if (!f || f->GetATT() != 43)
        return false;
    _DM_REQ_DATA req {};
    FillComparisonRequest(f, req);
    CDataMng* store = kline::Store();
    auto* block = store && req.code[0]
                      ? static_cast<DM_RET_UNIKDATA*>(store->GetData(ComparisonDataKind(f), GetSafeHwnd(), &req))
                      : nullptr;
    const bool loaded = block && block->count > 0 && block->data;
    // The figure takes over the bars; the block itself is ours.
    if (loaded) {
        f->SetData(block->data, block->count, 43, &f->m_cmp);
    } else {
        f->SetData(nullptr, 0, 43, &f->m_cmp);
        if (block)
            delete[] block->data;
    }
    delete block;
    ApplyMainStyle(f, m_nMainStyle);
    if (CKLineWnd* unit = Unit()) {
        unit->RebuildTimeAxis();
        // The compared security can have days that the main one lacks, so after the rebuild the
        // axis may be longer than the bars, and its length is what counts for scrolling.
        AxisParam().nBarCount = int(unit->m_arrTimeAxis.GetSize());
    }
    return loaded;
}
