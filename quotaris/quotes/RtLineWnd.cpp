/*
 * Keeps one security's trading day as minute slots for an intraday chart and turns engine replies
 * into those slots. Init and the set-stock command lead to SetStock, which empties the day, reads
 * the quote and the cached minutes, then renews the standing request through ProcessActivate2.
 * Replies come back to OnEngineData, which matches them by request handle and passes them to
 * ApplyQuoteChange, ApplyServerMinutes or ApplyOverlay. The slots, running volume, average and
 * m_nCount are shared state and have to change together. In a settled day a slot's volume is that
 * of its own minute in lots, while m_cumVolume holds the day's total up to it.
 */
#include "quotaris/quotes/RtLineWnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/Crt.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "quotaris/quotes/ChartMath.h"
#include "quotaris/services/UnitServices.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/QuoteReplies.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/WindowReplies.h"

IMPLEMENT_DYNCREATE(CRtLineWnd, CBaseUnitWnd)

namespace {

// {E6E7F97F-7979-4265-ACDD-4DAFE67190A8}
const GUID kRtLineGuid = {0xE6E7F97F, 0x7979, 0x4265, {0xAC, 0xDD, 0x4D, 0xAF, 0xE6, 0x71, 0x90, 0xA8}};

// Callers check the result for null before using it, and treat a missing engine as having no data.
CRecvDataEngine* Engine() { return CRecvDataEngine::Instance(nullptr, nullptr); }

// The text of a PARAM key up to the next ";" behind it; false when the key or its ";" is missing.
bool KeyValue(const CString& param, LPCWSTR key, CString& value)
{
    const int at = param.Find(key);
    if (at < 0)
        return false;
    // The value starts right behind the key, so the key passed in has to include its "=". With
    // "LOCKCODE=1;" and the key "LOCKCODE=" the value is "1".
    const int from = at + (int)std::char_traits<WCHAR>::length(key);
    const int end = param.Find(u';', from);
    if (end < 0)
        return false;
    value = param.Mid(from, end - from);
    return true;
}

// Splits a Unix time into the process's local calendar parts. A time of zero or less counts as not
// set and fails, and the outputs are then left untouched, so callers use them only after true. A
// local time of 9:31:05 gives hour 9, minute 31 and hhmmss 93105.
bool LocalMinute(int32_t time, int& date, int& hhmmss, int& hour, int& minute)
{
    if (time <= 0)
        return false;
    const time_t t = (time_t)time;
    struct tm tm;
    if (localtime_r(&t, &tm) == nullptr)
        return false;
    hour = tm.tm_hour;
    minute = tm.tm_min;
    date = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
    hhmmss = tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec;
    return true;
}

CString CodeOf(const QUOTEREC& q)
{
    // The record's code field may fill all its bytes without a terminator. The extra zeroed byte
    // ends the string in that case too.
    char code[sizeof(q.code) + 1] = {};
    std::memcpy(code, q.code, sizeof(q.code));
    return CString(code);
}

} // namespace

CRtLineWnd::CRtLineWnd()
{
    m_penGrid.CreatePen(PS_SOLID, 1, RGB(100, 100, 100));
    // GDI draws a dotted pen only at width 1; a wider one would come out solid.
    m_penDotRed.CreatePen(PS_DOT, 1, RGB(132, 0, 0));
    m_penRed132.CreatePen(PS_SOLID, 1, RGB(132, 0, 0));
    m_penYellow.CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    m_penMagenta.CreatePen(PS_SOLID, 1, RGB(255, 0, 255));
    m_penRise.CreatePen(PS_SOLID, 1, RGB(255, 63, 64));
    m_penFall.CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    m_penWhite.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    m_penVolume.CreatePen(PS_SOLID, 1, RGB(200, 200, 0));
    m_penSilver.CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
    m_penCross.CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    m_penClose.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
}

CRtLineWnd::~CRtLineWnd() { DeleteFonts(); }

GUID CRtLineWnd::GetGUID() { return kRtLineGuid; }

CPen* CRtLineWnd::GetBorderPen() { return CBaseUnitWnd::GetBorderPen(); }

// Returns null while there is no engine. Those who read quotes here test for that and go on as if
// no record was found.
CQuoteMng* CRtLineWnd::QuoteSource()
{
    CRecvDataEngine* engine = Engine();
    return engine != nullptr ? engine->GetQuoteMng() : nullptr;
}

BOOL CRtLineWnd::Init(LPCWSTR param)
{
    CString text(param != nullptr ? param : u"");
    // The keys below are searched in capitals, so a parameter written in lower case matches as
    // well. The values are raised with them.
    text.MakeUpper();
    m_strParam = text;
    CBaseUnitWnd::Init(text);

    CString value;
    // The keys are found anywhere: "CODE=" also matches inside "LOCKCODE=" and "ACPTCODE=";
    // the layout puts "CODE=" first.
    if (KeyValue(text, u"CODE=", value)) {
        // The number parse stops at the dot, so "1.600000" gives market 1 and, from behind the
        // dot, code 600000. The word CURCODE in place of a code sets no security here.
        const int market = _wtoi(value);
        const int dot = value.Find(u'.');
        const CString code = dot >= 0 ? value.Mid(dot + 1) : value;
        if (code != u"CURCODE")
            SetStock(code, market, m_nMode, true);
    }
    // Read after CODE=, because SetStock is called with the lock honoured: on a new unit a lock
    // set earlier would refuse the very security the unit is to be locked to. Any first character
    // other than 0 locks.
    if (KeyValue(text, u"LOCKCODE=", value))
        m_bLocked = !value.IsEmpty() && value[0] != u'0';
    if (KeyValue(text, u"ADL=", value) && !value.IsEmpty() && value[0] != u'0') {
        m_nMode = RTLINE_MODE_ADL;
        RecalcLayout();
        if (m_hWnd != 0)
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    if (KeyValue(text, u"ACPTCODE=", value))
        m_bAcceptCode = _wtoi(value) > 0;
    if (KeyValue(text, u"TITLE=", value))
        SetTitleFlag(_wtoi(value) > 0);
    if (KeyValue(text, u"UPDOWN=", value))
        m_bUpDown = _wtoi(value) > 0;
    if (KeyValue(text, u"PUSH=", value))
        m_bPush = _wtoi(value) > 0;
    return TRUE;
}

// The flag also goes into the next standing request and decides whether a quote push refreshes the
// detail popup. A changed flag moves the layout, but no request is renewed here.
void CRtLineWnd::SetTitleFlag(bool on)
{
    if (m_bTitle == on)
        return;
    m_bTitle = on;
    RecalcLayout();
}

// Returns the mode itself when the current security admits it, otherwise PLAIN. It reads m_nMarket
// and m_strStock, so both must already hold the new security. RATIO asked for an index gives
// PLAIN; FORCE is kept for a stock and for the two composite codes, but not for other indexes.
int CRtLineWnd::ValidateMode(int mode) const
{
    const bool index = CCommonFun::IsZhiShu((unsigned short)m_nMarket, m_strStock);
    if (index) {
        const bool composite = m_strStock == u"000001" || m_strStock == u"399001";
        return composite && (mode == RTLINE_MODE_FORCE || mode == RTLINE_MODE_ADL) ? mode : RTLINE_MODE_PLAIN;
    }
    return mode == RTLINE_MODE_FORCE || mode == RTLINE_MODE_RATIO ? mode : RTLINE_MODE_PLAIN;
}

// Empties the day and its advance/decline rows. The quote, the overlay and the request handles
// stay, which lets OnRefreshData clear the chart while its answers are still under way.
void CRtLineWnd::ClearSeries()
{
    m_nDate = 0;
    m_nTime = 0;
    m_nCount = 0;
    m_bHasData = false;
    m_nUpDownCount = 0;
    std::memset(m_upDown, 0, sizeof(m_upDown));
    std::memset(m_series, 0, sizeof(m_series));
    std::memset(m_ext, 0, sizeof(m_ext));
    std::memset(m_cumVolume, 0, sizeof(m_cumVolume));
    std::memset(m_average, 0, sizeof(m_average));
}

// Reads the security's record into m_quote. When none is found the record is zeroed, so no price
// of the former security remains behind m_bHasQuote being false.
void CRtLineWnd::FetchQuote(bool live)
{
    CQuoteMng* mng = QuoteSource();
    QUOTEREC q {};
    // A security without a live quote yet still has its previous close to draw against.
    m_bHasQuote = mng != nullptr && !m_strStock.IsEmpty() &&
                  (mng->GetRecord((unsigned short)m_nMarket, m_strStock, q, live) ||
                   (live && mng->GetRecord((unsigned short)m_nMarket, m_strStock, q, false)));
    if (m_bHasQuote)
        m_quote = q;
    else
        std::memset(&m_quote, 0, sizeof(m_quote));
}

// Finds the index that belongs to the current security and reads its record, live first and then
// not. A zeroed record, seen by its empty code, means there is no index to request or draw.
void CRtLineWnd::FetchOverlayQuote()
{
    CQuoteMng* mng = QuoteSource();
    const CString code = CCommonFun::GetStockIndexCode((unsigned short)m_nMarket, m_strStock);
    QUOTEREC q {};
    if (mng != nullptr && !code.IsEmpty() &&
        (mng->GetRecord((unsigned short)m_nMarket, code, q, true) ||
         mng->GetRecord((unsigned short)m_nMarket, code, q, false)))
        m_indexQuote = q;
    else
        std::memset(&m_indexQuote, 0, sizeof(m_indexQuote));
}

// Switches the unit to another security and reloads everything that hangs on it. Where the lock
// applies, a different security is refused but the same one is loaded again; otherwise the same
// security returns at once. A mode of 0 keeps the present mode as far as the new security admits
// it.
void CRtLineWnd::SetStock(LPCWSTR codeText, int market, int mode, bool honourLock)
{
    const CString code(codeText != nullptr ? codeText : u"");
    market &= 0xFFFF;
    const bool same = market == m_nMarket && code == m_strStock;
    if (honourLock && m_bLocked) {
        if (!same)
            return;
    } else if (same)
        return;

    // Cleared before the new security is loaded, since the cache may hold nothing for it and the
    // former security's minutes would otherwise stay on the chart.
    ClearSeries();
    const int oldMarket = m_nMarket;
    m_nMarket = market;
    m_strStock = code.Left(9);

    // The mode is checked again even when it is kept. A unit in RATIO that moves to an index falls
    // to PLAIN, and it stays there when it returns to a stock, because only the admitted mode is
    // stored.
    const int wanted = mode == 0 ? m_nMode : mode;
    const int admitted = ValidateMode(wanted);
    if (admitted != m_nMode) {
        m_nMode = admitted;
        RecalcLayout();
    }
    // The overlay minutes belong to the old market, so they are dropped. The index record is read
    // anew here because ProcessActivate2 below builds the overlay request from it.
    if (m_bOverlay && oldMarket != market) {
        m_bHasOverlay = false;
        m_nOverlayCount = 0;
        std::memset(m_overlay, 0, sizeof(m_overlay));
        FetchOverlayQuote();
    }

    const unsigned short word = (unsigned short)m_nMarket;
    m_bWarrant = CCommonFun::IsQuanZheng(word, m_strStock);
    m_bRepurchase = CCommonFun::IsHuiGouType(word, m_strStock);
    const int type = CCommonFun::GetStockType(word, m_strStock);
    m_bIndex = type == STOCKTYPE_SH_INDEX || type == STOCKTYPE_SZ_INDEX || m_nMarket == MARKET_BK;
    m_bType36 = type == STOCKTYPE_SH_B || type == STOCKTYPE_SZ_B;
    m_bType47 = type == STOCKTYPE_SH_BOND || type == STOCKTYPE_SZ_BOND;

    // The quote comes before the request, since RequestMinutes takes the security's index from
    // m_quote and sends nothing without a record.
    FetchQuote(true);
    LoadCachedMinutes();
    if (CCommonFun::IsZhiShu(word, m_strStock) && (m_strStock == u"000001" || m_strStock == u"399001"))
        LoadUpDown(m_nMarket, UnitServices().QuoteDate());
    // Drops the subscription of the former security and opens one for this security, provided the
    // unit is active.
    ProcessActivate2(true);
    if (m_bHasData && m_hWnd != 0)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// Fills the day from the minute cache so that the chart can be drawn before the server answers.
// Without an engine, a security or a cached block it leaves the day as SetStock cleared it.
void CRtLineWnd::LoadCachedMinutes()
{
    CRecvDataEngine* engine = Engine();
    CDataMng* data = engine != nullptr ? engine->GetDataMng() : nullptr;
    if (data == nullptr || m_strStock.IsEmpty())
        return;
    _DM_REQ_DATA request;
    std::memset(&request, 0, sizeof(request));
    request.market = (uint16_t)m_nMarket;
    const int n = std::min(m_strStock.GetLength(), 20);
    // The request was zeroed and SetStock keeps at most 9 characters of the code, so the copied
    // text is still followed by zeros.
    std::memcpy(request.code, (LPCWSTR)m_strStock, (size_t)n * sizeof(WCHAR));
    request.date = UnitServices().QuoteDate();
    auto* block = static_cast<DM_RET_RTMINDATA*>(data->GetData(DM_MINDATA, m_hWnd, &request));
    if (block == nullptr)
        return;
    if (block->count > 0 && block->data != nullptr) {
        const int count = std::min(block->count, (int)RTLINE_SLOTS);
        std::memcpy(m_series, block->data, sizeof(RTMINDATA) * (size_t)count);
        if (block->ext != nullptr)
            std::memcpy(m_ext, block->ext, sizeof(RTMINDATA_EXT) * (size_t)count);
        m_nCount = count;
        m_nDate = block->date;
        // The cursor starts on the last cached minute.
        m_nCursorMinute = count - 1;
        double cum = 0, weighted = 0;
        for (int i = 0; i < count; ++i) {
            const double v = std::max(0, m_series[i].volume);
            cum += v;
            weighted += (double)m_series[i].price * v;
            m_cumVolume[i] = cum;
            // The average is weighted by volume: 100 lots at 10.0 and then 300 lots at 10.2 give
            // (1000 + 3060) / 400 = 10.15. Until something is traded the divisor is zero, so the
            // previous average is carried, or 0 in the first slot.
            m_average[i] = cum < 0.1 ? (i > 0 ? m_average[i - 1] : 0.0f) : qv::SaturateCast<float>(weighted / cum);
        }
        m_bHasData = true;
    }
    // The block and both its arrays belong to the caller, so they are freed here even when the
    // block held no minutes.
    delete[] block->data;
    delete[] block->ext;
    delete block;
}

// Reads the advance/decline rows of one market. The file is taken only if its tag matches and its
// stored date equals the date asked for, so rows of another day are not shown. On failure the
// count stays 0.
bool CRtLineWnd::LoadUpDown(int market, int date)
{
    m_nUpDownCount = 0;
    std::memset(m_upDown, 0, sizeof(m_upDown));
    CString path;
    path.Format(u"%s\\%s\\%s.updown.dat", (LPCWSTR)CQuoteMng::GetWorkPath(), u"Data\\DpInfo",
                CCommonFun::GetMarketTag(market));
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    if (!CCommonFun::CheckTag(file, u"VURudedOdoz", 1))
        return false;
    // The second number is read only to move the file position on to the first row.
    int32_t stored = 0, skipped = 0;
    if (file.Read(&stored, 4) != 4 || file.Read(&skipped, 4) != 4 || stored != date)
        return false;
    const UINT got = file.Read(m_upDown, sizeof(m_upDown));
    // The read is limited to the 242 rows that fit, and the division leaves a cut-off last row
    // uncounted: 20 bytes make 3 rows of 6.
    m_nUpDownCount = (int)(got / sizeof(UPDOWNREC));
    return m_nUpDownCount > 0;
}

// ---------------------------------------------------------------------------------------------
// Requests

int CRtLineWnd::RequestMinutes(int kind, bool security, BYTE push, BYTE flag25)
{
    CRecvDataEngine* engine = Engine();
    const QUOTEREC& q = security ? m_quote : m_indexQuote;
    if (engine == nullptr || m_hWnd == 0 || (security ? !m_bHasQuote : q.code[0] == 0))
        return -1;
    _ReqDataMsg msg;
    msg.nType = REQTYPE_RLINE;
    msg.nKind = kind;
    msg.hWnd = m_hWnd;
    msg.nAskIndex = 0;
    msg.stock.market = (uint16_t)m_nMarket;
    msg.stock.index = q.index;
    // Only the security's standing request carries a time-out; the others send 0.
    msg.nTimeOut = security && kind == REQKIND_STANDING ? 60 : 0;
    msg.SetByte(24, push);
    msg.SetByte(25, flag25);
    int ask = 0;
    if (engine->Request(&msg, &ask, true) < 0)
        return -1;
    return ask;
}

// The handle is reset to -1, the value for no request, so an answer that still arrives for it
// matches nothing in OnEngineData.
void CRtLineWnd::CancelRequest(int& handle, bool tellServer)
{
    if (handle == -1)
        return;
    if (CRecvDataEngine* engine = Engine())
        engine->DelReq(handle, tellServer);
    handle = -1;
}

void CRtLineWnd::ProcessActivate2(bool activate)
{
    // The old handles are given up before new ones are stored over them, as a lost handle could no
    // longer be cancelled. The server is told when the unit goes inactive, or for the overlay when
    // it is switched off; a renewal passes false.
    CancelRequest(m_nReqStanding, !activate);
    CancelRequest(m_nReqOverlay, !activate || !m_bOverlay);
    // A unit out of its frame keeps no subscription.
    if (!activate || !m_bActive)
        return;
    m_nReqStanding = RequestMinutes(REQKIND_STANDING, true, m_bPush ? 1 : 0, m_bTitle ? 1 : 0);
    if (m_bOverlay)
        m_nReqOverlay = RequestMinutes(REQKIND_STANDING, false, 0, 1);
}

// Asks the server for the whole day again, next to the standing request, which is left running.
// The chart is empty until an answer refills it.
void CRtLineWnd::OnRefreshData()
{
    CancelRequest(m_nReqRefresh, false);
    CancelRequest(m_nReqOverlayRefresh, false);
    m_nReqRefresh = RequestMinutes(REQKIND_SERVER, true, 0, 1);
    if (m_bOverlay)
        m_nReqOverlayRefresh = RequestMinutes(REQKIND_SERVER, false, 0, 1);
    ClearSeries();
    if (m_hWnd != 0)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Switches the index line on or off. Switching on reads the index record first, since both the
// request and the cache lookup take the index's code or number from it.
void CRtLineWnd::OnOverlayIndex()
{
    const bool was = m_bOverlay;
    m_bOverlay = !m_bOverlay;
    CancelRequest(m_nReqOverlay, was);
    if (m_bOverlay) {
        m_bHasOverlay = false;
        FetchOverlayQuote();
        if (m_bActive)
            m_nReqOverlay = RequestMinutes(REQKIND_STANDING, false, 0, 1);
        CRecvDataEngine* engine = Engine();
        CDataMng* data = engine != nullptr ? engine->GetDataMng() : nullptr;
        if (data != nullptr && m_indexQuote.code[0] != 0) {
            _DM_REQ_DATA request;
            std::memset(&request, 0, sizeof(request));
            request.market = (uint16_t)m_nMarket;
            const CString code = CodeOf(m_indexQuote);
            std::memcpy(request.code, (LPCWSTR)code, (size_t)std::min(code.GetLength(), 20) * sizeof(WCHAR));
            request.date = UnitServices().QuoteDate();
            if (auto* block = static_cast<DM_RET_RTMINDATA*>(data->GetData(DM_MINDATA, m_hWnd, &request))) {
                // A block without data counts as zero minutes. The overlay is a single line, so
                // only the prices are kept.
                const int count = block->data != nullptr ? std::clamp(block->count, 0, (int)RTLINE_SLOTS) : 0;
                std::memset(m_overlay, 0, sizeof(m_overlay));
                for (int i = 0; i < count; ++i)
                    m_overlay[i].price = block->data[i].price;
                m_nOverlayCount = count;
                m_bHasOverlay = true;
                // As in LoadCachedMinutes, the block is the caller's to free.
                delete[] block->data;
                delete[] block->ext;
                delete block;
            }
        }
    }
    if (m_hWnd != 0)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CRtLineWnd::OnShowVolumeRatio()
{
    if (m_nMode == RTLINE_MODE_RATIO)
        return;
    m_nMode = RTLINE_MODE_RATIO;
    RecalcLayout();
    if (m_hWnd != 0)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CRtLineWnd::OnShowBuySellForce()
{
    if (m_nMode == RTLINE_MODE_FORCE)
        return;
    m_nMode = RTLINE_MODE_FORCE;
    RecalcLayout();
    if (m_hWnd != 0)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// ---------------------------------------------------------------------------------------------
// Engine data

// Data from the engine is painted by the window's next WM_PAINT, before the toolkit shows the
// window's pixels: the replies to a page switch's requests come one after another, and each
// painted at once would paint the whole chart again.
LRESULT CRtLineWnd::OnEngineData(UINT type, LPARAM data)
{
    if (type != REQTYPE_RLINE || data == 0)
        return 0;
    const BYTE* block = reinterpret_cast<const BYTE*>(data);
    CRecvDataEngine* engine = Engine();
    const long long length = engine != nullptr ? engine->GetNotifyLength() : -1;
    // A body shorter than the reply head is dropped before status and handle are read from it. A
    // negative length means the size is not known and passes on.
    if (length >= 0 && length < BODY_HEAD_SIZE)
        return 0;
    const BYTE status = tv::ReplyHead {block}.Status();
    const int32_t ask = tv::ReplyHead {block}.AskIndex();
    // Only the refresh handles end on a time-out. The standing handles are kept, so their later
    // answers are still accepted.
    if (status == REQSTATUS_TIMEOUT) {
        if (m_nReqRefresh != -1 && m_nReqRefresh == ask)
            m_nReqRefresh = -1;
        if (m_nReqOverlayRefresh != -1 && m_nReqOverlayRefresh == ask)
            m_nReqOverlayRefresh = -1;
        return 0;
    }
    const bool standing = m_nReqStanding != -1 && ask == m_nReqStanding;
    const bool refresh = m_nReqRefresh != -1 && ask == m_nReqRefresh;
    if (standing || refresh) {
        // A refresh is answered once, so its handle is given up before the answer is applied. A
        // standing handle goes on matching each later push.
        if (refresh)
            m_nReqRefresh = -1;
        // This status brings no minutes to unpack: the change is read from the quote record the
        // engine keeps.
        if (status == REQSTATUS_CACHED)
            return ApplyQuoteChange();
        if (status == REQSTATUS_DATA || status == REQSTATUS_SINCE)
            return ApplyServerMinutes(block, length, status == REQSTATUS_SINCE);
        return 0;
    }
    const bool overlayStanding = m_bOverlay && m_nReqOverlay != -1 && ask == m_nReqOverlay;
    const bool overlayRefresh = m_nReqOverlayRefresh != -1 && ask == m_nReqOverlayRefresh;
    if (overlayStanding || overlayRefresh) {
        if (overlayRefresh)
            m_nReqOverlayRefresh = -1;
        return ApplyOverlay(block, length, status);
    }
    return 0;
}

// Writes the current quote record into the slot of its own minute. The record holds day totals, so
// the minute's volume is what exceeds the running total of the slot before. Returns -1 when no
// slot was written, even where the chart is marked for painting because nothing has been traded in
// the record's current volume.
LRESULT CRtLineWnd::ApplyQuoteChange()
{
    FetchQuote(false);
    const auto done = [this] {
        m_bHasData = true;
        if (m_hWnd != 0)
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
        if (!m_bTitle)
            UpdateDetailPopup();
    };
    if (!m_bHasQuote)
        return -1;
    if (m_quote.curVolume == 0) {
        done();
        return -1;
    }
    int date = 0, hhmmss = 0, hour = 0, minute = 0;
    if (!LocalMinute(m_quote.time, date, hhmmss, hour, minute))
        return -1;
    // Minutes that map to no slot of the day are refused here, before the index is used on the
    // arrays.
    const int i = CCommonFun::TimeToRtMinIndex(m_nMarket, hour, minute);
    if (i < 0 || i >= RTLINE_SLOTS)
        return -1;
    // The minutes up to this one take the last filled minute first, so the minute's own volume
    // is measured against the day so far (not against an empty gap).
    if (m_nCount > 0) {
        const int last = m_nCount - 1;
        for (int k = m_nCount; k < i; ++k) {
            m_series[k] = RTMINDATA {};
            m_series[k].price = m_series[last].price;
            m_series[k].amount = m_series[last].amount;
            m_cumVolume[k] = m_cumVolume[last];
            m_average[k] = m_average[last];
        }
    }
    // The minutes count lots, an index its own unit; the record keeps shares, an index's unit x 10.
    const bool index = CCommonFun::IsZhiShu((unsigned short)m_nMarket, m_strStock);
    const uint32_t perLot = index ? 10u : 100u;
    const double lots = (double)(m_quote.volume / perLot);
    // With 125,000 shares in the record there are 1,250 lots. If the slot before stands at 1,200,
    // this minute gets 50; a total below the earlier one gives 0, not a negative bar.
    RTMINDATA& slot = m_series[i];
    slot.price = m_quote.latest;
    slot.amount = m_quote.amount;
    const double before = i > 0 ? m_cumVolume[i - 1] : 0;
    slot.volume = std::max(0, qv::SaturateCast<int32_t>(lots - before));
    // The five levels are added in 64 bits so that large books cannot overflow the sum before it
    // is turned into lots.
    int64_t bid = 0, ask = 0;
    for (int k = 0; k < 5; ++k) {
        bid += m_quote.bid[k].volume;
        ask += m_quote.ask[k].volume;
    }
    // The record's order book counts shares; the server's minutes count lots.
    slot.bidVolume = qv::SaturateCast<int32_t>((double)(bid / 100));
    slot.askVolume = qv::SaturateCast<int32_t>((double)(ask / 100));
    m_cumVolume[i] = lots;
    // An older push never shrinks the day.
    m_nCount = std::max(m_nCount, i + 1);
    m_nDate = date;
    m_nTime = hhmmss;
    // A live average without volume keeps the last one.
    if (m_quote.volume > 0)
        m_average[i] = qv::SaturateCast<float>(m_quote.amount / ((double)m_quote.volume * 100 / perLot));
    else if (i > 0)
        m_average[i] = m_average[i - 1];
    done();
    return 0;
}

// What a paint draws of the day: a reply that leaves it as it was paints nothing again.
struct CRtLineWnd::ShownDay
{
    QUOTEREC quote;
    bool hasQuote, hasData;
    int date, count;
    RTMINDATA series[RTLINE_SLOTS];
    double cumVolume[RTLINE_SLOTS];
    float average[RTLINE_SLOTS];
};

void CRtLineWnd::KeepShownDay(ShownDay& day)
{
    // Copied byte by byte because SameDay compares the raw memory, padding included.
    std::memcpy(&day.quote, &m_quote, sizeof(m_quote));
    day.hasQuote = m_bHasQuote;
    day.hasData = m_bHasData;
    day.date = m_nDate;
    // A paint extends the day to the clock first: the minutes it draws are those, while the
    // unit's own stay as they are until it paints.
    const int count = m_nCount;
    auto kept = std::make_unique<ShownDay>();
    std::memcpy(kept->series, m_series, sizeof(m_series));
    std::memcpy(kept->cumVolume, m_cumVolume, sizeof(m_cumVolume));
    std::memcpy(kept->average, m_average, sizeof(m_average));
    // ExtendToClock works on the members, so they are saved before and put back after. It changes
    // m_nCount, m_series, m_cumVolume and m_average; if it ever changes another member, that one
    // must be kept and restored here too.
    if (UnitServices().Connected())
        ExtendToClock();
    day.count = m_nCount;
    std::memcpy(day.series, m_series, sizeof(m_series));
    std::memcpy(day.cumVolume, m_cumVolume, sizeof(m_cumVolume));
    std::memcpy(day.average, m_average, sizeof(m_average));
    m_nCount = count;
    std::memcpy(m_series, kept->series, sizeof(m_series));
    std::memcpy(m_cumVolume, kept->cumVolume, sizeof(m_cumVolume));
    std::memcpy(m_average, kept->average, sizeof(m_average));
}

// The arrays are compared over all 242 slots, not just the counted ones. A difference behind the
// count therefore costs one more paint but never hides a change.
bool CRtLineWnd::SameDay(const ShownDay& a, const ShownDay& b)
{
    return std::memcmp(&a.quote, &b.quote, sizeof(a.quote)) == 0 && a.hasQuote == b.hasQuote &&
           a.hasData == b.hasData && a.date == b.date && a.count == b.count &&
           std::memcmp(a.series, b.series, sizeof(a.series)) == 0 &&
           std::memcmp(a.cumVolume, b.cumVolume, sizeof(a.cumVolume)) == 0 &&
           std::memcmp(a.average, b.average, sizeof(a.average)) == 0;
}

// Turns the server's snapshots, which carry day totals, into minutes. Each total is first stored
// in its slot, then running volume and average are taken from the totals, and only then are
// neighbours subtracted. An increment rebuilds the day from its first usable record on and relies
// on the slots before it.
LRESULT CRtLineWnd::ApplyServerMinutes(const BYTE* block, long long length, bool increment)
{
    // The engine measured the body; a block it built is bounded by what it says it sent.
    tv::SnapshotReplyData reply;
    if (tv::ReadSnapshotsThatFit(block, length, reply) == tv::ReplyFit::Short || reply.snapshots.empty())
        return 0;
    const int count = (int)reply.snapshots.size();
    auto before = std::make_unique<ShownDay>();
    // Kept before FetchQuote, because a changed quote alone is also a reason to paint.
    KeepShownDay(*before);
    FetchQuote(false);
    int first = 0;
    // Leading records without a price are passed over. If there are no others, the day stays as it
    // was.
    while (first < count && reply.snapshots[(size_t)first].price == 0.0f)
        ++first;
    if (first == count)
        return 0;

    int start = 0, prev = 0, highest = -1;
    int lastTime = -1, lastDate = 0, lastHms = 0;
    bool converted = false;
    for (int r = first; r < count; ++r) {
        const tv::MinuteSnapshot& rec = reply.snapshots[(size_t)r];
        int date = 0, hhmmss = 0, hour = 0, minute = 0;
        const int32_t time = rec.time;
        if (!LocalMinute(time, date, hhmmss, hour, minute))
            continue;
        const int i = CCommonFun::TimeToRtMinIndex(m_nMarket, hour, minute);
        if (i < 0 || i >= RTLINE_SLOTS)
            continue;
        // The first record that maps to a slot fixes where an increment begins. Setting prev to
        // the slot before it means nothing is filled in ahead of that record.
        if (!converted && increment) {
            start = i;
            prev = i - 1;
        }
        converted = true;
        RTMINDATA& slot = m_series[i];
        slot.price = rec.price;
        slot.volume = qv::SaturateCast<int32_t>(rec.volumeLots);
        slot.amount = rec.amount;
        slot.bidVolume = qv::SaturateCast<int32_t>(rec.bidLots);
        slot.askVolume = qv::SaturateCast<int32_t>(rec.askLots);
        // Skipped minutes repeat the last total, so the subtraction below leaves them without
        // volume. With 500 lots at slot 10 and 560 at slot 13, slots 11 and 12 end at 0 and slot
        // 13 at 60.
        for (int k = std::max(prev, 0) + 1; prev >= 0 && k < i; ++k)
            m_series[k] = m_series[prev];
        prev = std::max(prev, i);
        highest = std::max(highest, i);
        // Date and time come from the newest record, which need not be the last in the reply.
        if (time >= lastTime) {
            lastTime = time;
            lastDate = date;
            lastHms = hhmmss;
        }
    }
    if (!converted)
        return 0;
    // Records out of order never shrink the day.
    m_nCount = highest + 1;
    m_nDate = lastDate;
    m_nTime = lastHms;
    // When the day is rebuilt from its first slot, values behind the new count must not survive
    // from the minutes held before.
    if (start == 0) {
        std::memset(m_cumVolume, 0, sizeof(m_cumVolume));
        std::memset(m_average, 0, sizeof(m_average));
    }
    // Must run while the slots still hold totals. The average is amount per share, hence the
    // division by lots and then by 100.
    for (int k = start; k < m_nCount; ++k) {
        m_cumVolume[k] = std::max(0, m_series[k].volume);
        m_average[k] = m_series[k].volume > 0 ? qv::SaturateCast<float>(m_series[k].amount / m_series[k].volume / 100.0)
                                              : (k > 0 ? m_average[k - 1] : 0.0f);
    }
    // Runs from the end backwards so that each slot's left neighbour is still a total when it is
    // subtracted. Totals of 10, 25 and 40 become 10, 15 and 15; a forward pass would subtract
    // values already reduced.
    for (int k = m_nCount - 1; k > start; --k) {
        m_series[k].volume = std::max(0, m_series[k].volume - m_series[k - 1].volume);
        m_series[k].amount = std::max(0.0, m_series[k].amount - m_series[k - 1].amount);
    }
    // The first slot of an increment is reduced last, since the loop above needed its total. Its
    // left neighbour already holds a single minute, so the earlier total comes from m_cumVolume:
    // 1,250 less 1,200 leaves 50. The earlier amount is rebuilt as average times lots times 100:
    // 10.0 x 1,200 x 100 = 1,200,000.
    if (start > 0) {
        const double cum = m_cumVolume[start - 1];
        m_series[start].amount = std::max(0.0, m_series[start].amount - (double)m_average[start - 1] * cum * 100.0);
        m_series[start].volume = std::max(0, qv::SaturateCast<int32_t>(m_series[start].volume - cum));
    }
    // Stored only after the subtraction, because LoadCachedMinutes adds the cached volumes up as
    // single minutes.
    if (CRecvDataEngine* engine = Engine())
        if (CDataMng* data = engine->GetDataMng())
            data->UpdateMinData(m_series, m_nCount, m_nDate, (uint16_t)m_nMarket, m_strStock, nullptr);
    m_bHasData = true;
    // A reply repeating the minutes held for the stock (those the page switch painted from)
    // changes no pixel: the chart is not painted again for it.
    auto after = std::make_unique<ShownDay>();
    KeepShownDay(*after);
    if (m_hWnd != 0 && !SameDay(*before, *after))
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    return 0;
}

// Applies an answer for the index line: one slot from the index record when the status is
// REQSTATUS_CACHED, otherwise the prices of the snapshots received. It works on m_overlay alone
// and leaves the security's own day untouched.
LRESULT CRtLineWnd::ApplyOverlay(const BYTE* block, long long length, BYTE status)
{
    const CString code = CodeOf(m_indexQuote);
    if (CQuoteMng* mng = QuoteSource(); mng != nullptr && !code.IsEmpty()) {
        QUOTEREC q {};
        // When no record is found the one already held is kept, since its code is needed for later
        // answers.
        if (mng->GetRecord((unsigned short)m_nMarket, code, q, false))
            m_indexQuote = q;
    }
    if (status == REQSTATUS_CACHED) {
        int date = 0, hhmmss = 0, hour = 0, minute = 0;
        if (m_indexQuote.curVolume == 0 || !LocalMinute(m_indexQuote.time, date, hhmmss, hour, minute))
            return -1;
        const int i = CCommonFun::TimeToRtMinIndex(m_nMarket, hour, minute);
        if (i < 0 || i >= RTLINE_SLOTS)
            return -1;
        m_overlay[i].price = m_indexQuote.latest;
        m_nOverlayCount = std::max(m_nOverlayCount, i + 1);
        m_bHasOverlay = true;
        if (m_hWnd != 0)
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE);
        return 0;
    }
    tv::SnapshotReplyData reply;
    if (tv::ReadSnapshotsThatFit(block, length, reply) == tv::ReplyFit::Short || reply.snapshots.empty())
        return 0;
    int highest = -1;
    bool leading = true;
    for (const tv::MinuteSnapshot& rec : reply.snapshots) {
        const float price = rec.price;
        // Only the run of zero prices at the start is left out.
        if (leading && price == 0.0f)
            continue;
        leading = false;
        int date = 0, hhmmss = 0, hour = 0, minute = 0;
        if (!LocalMinute(rec.time, date, hhmmss, hour, minute))
            continue;
        const int i = CCommonFun::TimeToRtMinIndex(m_nMarket, hour, minute);
        if (i < 0 || i >= RTLINE_SLOTS)
            continue;
        m_overlay[i].price = price;
        highest = std::max(highest, i);
    }
    // If no record fell into a slot, the line shown so far stays.
    if (highest < 0)
        return 0;
    m_nOverlayCount = highest + 1;
    m_bHasOverlay = true;
    if (m_hWnd != 0)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    return 0;
}

// Carries the day on to the market clock so that the lines reach the present minute even when
// nothing was traded. It never shortens the day. Without a quote or a quote date there is nothing
// to carry.
void CRtLineWnd::ExtendToClock()
{
    if (!m_bHasQuote || UnitServices().QuoteDate() == 0)
        return;
    // g is used as a number of slots, so the last one filled is g - 1 and the upper limit of 242
    // stays inside the arrays.
    const int g = std::clamp(CCommonFun::TimeToIndex(m_nMarket, UnitServices().QuoteTime()), 0, (int)RTLINE_SLOTS);
    if (m_quote.open < 0.001f) {
        // Not traded today: flat at the previous close up to the clock.
        for (int i = 0; i < g; ++i) {
            m_series[i] = RTMINDATA {};
            m_series[i].price = m_quote.prevClose;
            m_cumVolume[i] = 0;
            m_average[i] = 0;
        }
        m_nCount = std::max(m_nCount, g);
        return;
    }
    if (m_nCount >= g)
        return;
    // With 30 minutes held and g at 33, slots 30 to 32 take the price, running volume and average
    // of slot 29 and no volume of their own. With no minute held, the previous close stands in for
    // the price.
    const int last = m_nCount - 1;
    for (int k = m_nCount; k < g; ++k) {
        m_series[k] = RTMINDATA {};
        m_series[k].price = last >= 0 ? m_series[last].price : m_quote.prevClose;
        m_series[k].amount = last >= 0 ? m_series[last].amount : 0;
        m_cumVolume[k] = last >= 0 ? m_cumVolume[last] : 0;
        m_average[k] = last >= 0 ? m_average[last] : 0;
    }
    m_nCount = g;
}

// ---------------------------------------------------------------------------------------------
// Commands

LRESULT CRtLineWnd::ProcessCommand(UINT id, LPARAM param)
{
    switch (id) {
    case UCMD_SETSTOCK: {
        const auto* record = reinterpret_cast<const UNIT_SETSTOCK*>(param);
        if (record == nullptr)
            return 1;
        // Mode 0 keeps the chart's indicator where the new security admits it, and a locked unit
        // stays with its own security.
        SetStock(record->strCode, record->nMarket, 0, true);
        UpdateDetailPopup();
        // Painted with the page's other windows before any of it is shown: a page switch sends
        // the stock to its units more than once (the unit shown takes it, then every unit).
        if (m_hWnd != 0)
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE);
        return 1;
    }
    case UCMD_QUOTEUPDATE: {
        const auto* record = reinterpret_cast<const UNIT_QUOTEUPDATE*>(param);
        // Updates sent by this very window are ignored, as are those for another security. The
        // record is not read again here; the chart is only painted anew.
        if (record != nullptr && record->hWnd != m_hWnd && record->nMarket == m_nMarket &&
            record->strCode == m_strStock && m_hWnd != 0)
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return 1;
    }
    case UCMD_CLEARSELECT:
        // param is the unit that sent the command, and that unit keeps its own tracking. The
        // pointers are compared as the base type because the sender may be another kind of unit.
        if (reinterpret_cast<const CBaseUnitWnd*>(param) != static_cast<const CBaseUnitWnd*>(this) && m_bTracking) {
            m_bTracking = false;
            if (m_hWnd != 0)
                RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            return 1;
        }
        return 0;
    case UCMD_QUERYSTATE: return 1;
    case UCMD_ACTIVATE:
        if (param == 0)
            LeaveCursorMode();
        return 1;
    case UCMD_SETFOCUS:
        if (!m_bLocked && m_hWnd != 0)
            SetFocus();
        return 1;
    case UCMD_REACTIVATE: return m_bShowInFrame ? 1 : 0;
    case UCMD_RESETSTOCK:
        if (m_bLocked)
            return 0;
        // The security and the request handles stay, so later answers are still matched to this
        // unit.
        m_nDate = m_nTime = m_nCount = 0;
        m_bHasData = false;
        std::memset(m_series, 0, sizeof(m_series));
        std::memset(m_upDown, 0, sizeof(m_upDown));
        m_nUpDownCount = 0;
        if (m_hWnd != 0)
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return 1;
    default: return 0;
    }
}

bool CRtLineWnd::IsKeyFilted(UINT key)
{
    // F5 is claimed only while the unit is unlocked; when locked, the base class decides.
    if (key == VK_F5 && !m_bLocked)
        return true;
    return CBaseUnitWnd::IsKeyFilted(key);
}

void CRtLineWnd::OnMDIActivate(BOOL activate, CWnd*, CWnd*)
{
    if (!activate)
        LeaveCursorMode();
}
