/*
 * Gives the K-line chart one way to the data stores, the main frame's drawing and popup flags and
 * the value popup. The frame is looked up afresh on each call, and its members are read and
 * written through the pointers in UnitFrame; where a pointer is null, g_standIn holds the value
 * instead. A request or detail sink, once set, takes the call in place of the engine or the popup.
 * FeedDetail turns one raw bar into the popup's display record.
 */
#include "quotaris/analysis/KLineEnv.h"

#include <cstring>
#include <ctime>

#include "platform/Log.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/DetailWnd.h"
#include "platform/Time.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/UnitServices.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteRecords.h"
#include "tickvault/DataMng.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultContext.h"

namespace kline {

namespace {
RequestSink g_requestSink;
DetailSink g_detailSink;
SharedState g_shared;
} // namespace

CDataMng* Store()
{
    // The engine's own store comes first; the context's store serves when there is no engine or
    // the engine has none.
    if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
        if (CDataMng* store = engine->GetDataMng())
            return store;
    return CTickvaultContext::GetDataMng();
}

CQuoteMng* Quotes() { return CTickvaultContext::GetQuoteMng(); }

UnitFrame Frame() { return UnitServices().FrameOf(UnitServices().MainWnd()); }

CKeyboardDispatch* MainFrame() { return Frame().keys; }

bool Connected() { return UnitServices().Connected() != 0; }
bool LoggedOn() { return UnitServices().LoggedOn() != 0; }

int TradeDate()
{
    if (int d = CTickvaultContext::GetQuoteDate(); d > 0)
        return d;
    if (UnitServices().QuoteDate() > 0)
        return UnitServices().QuoteDate();
    const CTime now = CTime::GetCurrentTime();
    // For example 5 March 2024 gives 20240000 + 300 + 5 = 20240305.
    return now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
}

int Request(_ReqDataMsg* msg)
{
    // A sink sees the message in place of the engine, and its result is handed back as the ask
    // index.
    if (g_requestSink)
        return g_requestSink(*msg);
    CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr);
    return engine ? engine->Request(msg, nullptr, true) : -1;
}

void SetRequestSink(RequestSink sink) { g_requestSink = std::move(sink); }

SharedState& Shared() { return g_shared; }

namespace {
// The frame's members when there is no frame.
struct FrameStandIn
{
    UINT nTool = ID_TOOL_POINTER;
    int nDrawing = 0;
    int nDetail = 0;
} g_standIn;
} // namespace

UINT CurrentTool()
{
    const UnitFrame frame = Frame();
    return frame.curTool ? UINT(*frame.curTool) : g_standIn.nTool;
}

int DrawingMode()
{
    const UnitFrame frame = Frame();
    return frame.toolDrawing ? *frame.toolDrawing : g_standIn.nDrawing;
}

void SetCurrentTool(UINT id, int drawing)
{
    // curTool vouches for toolDrawing as well, so a frame has to supply both pointers or neither.
    if (const UnitFrame frame = Frame(); frame.curTool) {
        *frame.curTool = int(id);
        *frame.toolDrawing = BYTE(drawing);
        return;
    }
    g_standIn.nTool = id;
    g_standIn.nDrawing = drawing;
}

int DetailShown()
{
    const UnitFrame frame = Frame();
    return frame.detailShown ? *frame.detailShown : g_standIn.nDetail;
}

void SetDetailShown(int shown)
{
    if (const UnitFrame frame = Frame(); frame.detailShown)
        *frame.detailShown = shown;
    else
        g_standIn.nDetail = shown;
}

void SetDetailSink(DetailSink sink) { g_detailSink = std::move(sink); }

void ShowDetail(bool show)
{
    if (g_detailSink.show) {
        g_detailSink.show(show);
        return;
    }
    CDetailWnd* popup = CDetailWnd::GetProgramPopup();
    if (!popup || !popup->GetSafeHwnd())
        return;
    popup->m_bShown = show;
    // Shown without activation, so the chart keeps the keyboard while the popup appears.
    if (show)
        popup->SetWindowPos(nullptr, 0, 0, 0, 0,
                            SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    else
        popup->ShowWindow(SW_HIDE);
}

void FeedDetail(CATTLineView* pane, int bar)
{
    if (g_detailSink.feed) {
        g_detailSink.feed(pane, bar);
        return;
    }
    CDetailWnd* popup = CDetailWnd::GetProgramPopup();
    // On a missing popup, bar or quote record nothing is sent, and the popup keeps what it was
    // last given.
    if (!popup || !popup->GetSafeHwnd() || !pane || !pane->m_pBars || bar < 0 || bar >= pane->m_nBarCount)
        return;
    const UNIKDATA& b = pane->m_pBars[bar];
    CQuoteMng* q = Quotes();
    QUOTEREC rec {};
    if (!q || !q->GetRecord(WORD(pane->m_nMarket), pane->m_strCode, rec, false))
        return;
    DETAIL_DATA d;
    // Fields not set below stay zero or empty, such as the turnover of an index, the previous
    // close of the first bar and a unit that is not needed.
    memset(&d, 0, sizeof d);
    const CStringA code(pane->m_strCode);
    CopyDetailField(d.szCode, 6, code, size_t(code.GetLength()));
    CopyDetailField(d.szName, 8, rec.name, sizeof rec.name);
    const char type = CCommonFun::GetStockType(WORD(pane->m_nMarket), pane->m_strCode);
    const bool index = type == STOCKTYPE_SH_INDEX || type == STOCKTYPE_SZ_INDEX;
    const bool minute = pane->m_nDataKind == 8;
    d.nMarket = pane->m_nMarket;
    // Date and time are packed decimals: 20240305 gives 2024, 3 and 5, and a time of 93500 gives 9
    // and 35.
    d.nYear = b.date / 10000;
    d.nMonth = b.date / 100 % 100;
    d.nDay = b.date % 100;
    d.nHour = b.time / 10000;
    d.nMinute = b.time / 100 % 100;
    d.bMinuteBar = minute ? 1 : 0;
    d.nDecimals = index ? 2 : CCommonFun::GetDecimal(WORD(pane->m_nMarket), pane->m_strCode);
    // Prices are integers in ten-thousandths: 123400 becomes 12.34.
    d.dOpen = b.open / 10000.0;
    d.dHigh = b.high / 10000.0;
    d.dLow = b.low / 10000.0;
    d.dClose = b.close / 10000.0;
    // Bars keep their volume in lots and their amount in the period's unit: yuan in minute bars,
    // 10,000 yuan in day bars (an index's bars one step further: 10,000 and 100 million).
    d.dVolume = unsigned(b.volume);
    d.dAmount = unsigned(b.amount);
    if (!index) {
        const KEYFINANCEDATA* fin = q->GetFinRecord(pane->m_strCode, pane->m_nMarket);
        // One 100 turns lots into shares and the other makes a percentage: 5,000 lots with
        // floatShares at 100,000 give 50,000,000 / 100,000,000 = 0.5. The test keeps a missing
        // record or a zero float out of the division.
        d.dTurnover = fin && fin->floatShares > 0.01f ? d.dVolume * 100 * 100 / (fin->floatShares * 1000.0) : 0;
    }
    if (bar > 0) {
        const double prev = pane->m_pBars[bar - 1].close / 10000.0;
        d.dPrevClose = prev;
        // A close of 10.50 after 10.00 gives 0.50 * 100 / 10.00 = 5 percent.
        d.dChangeRatio = prev > 0 ? (d.dClose - prev) * 100 / prev : 0;
    }
    auto unit = [](char* field, const char16_t* text) {
        const CStringA a(text);
        CopyDetailField(field, 6, a, size_t(a.GetLength()));
    };
    if (!index) {
        // A minute bar's amount is in yuan: shown in 10,000s once it is that large (a smaller one
        // stays in yuan rather than carry a unit it is not in).
        if (!minute)
            unit(d.szAmountUnit, u"万");
        else if (d.dAmount > 100000) {
            d.dAmount /= 10000;
            unit(d.szAmountUnit, u"万");
        }
    } else if (!minute) {
        unit(d.szAmountUnit, u"亿");
        // Past 100,000 the number is divided by 10,000 and the unit moves up one step to match:
        // 250,000 in 万 becomes 25 in 亿. Number and unit must change together.
        if (d.dVolume > 100000) {
            d.dVolume /= 10000;
            unit(d.szVolumeUnit, u"亿");
        } else
            unit(d.szVolumeUnit, u"万");
    } else {
        if (d.dAmount > 100000) {
            d.dAmount /= 10000;
            unit(d.szAmountUnit, u"亿");
        } else
            unit(d.szAmountUnit, u"万");
        if (d.dVolume > 100000) {
            d.dVolume /= 10000;
            unit(d.szVolumeUnit, u"万");
        }
    }
    popup->SetDetailData(index ? DETAIL_MODE_BAR_INDEX : DETAIL_MODE_BAR, &d, false);
}

bool ReadKey(const CString& param, const WCHAR* key, CString& value)
{
    const CString k(key);
    // A hit inside a longer key is skipped: in "AB=1;B=2;" the key "B=" is first found at 1, after
    // an A, then at 5 after the separator, which gives "2". The key passed in has to include its
    // own equals sign, as the value starts right behind it.
    for (int at = param.Find(k); at >= 0; at = param.Find(k, at + 1)) {
        // A whole key starts the text or follows a separator.
        if (at > 0 && param[at - 1] != u';' && param[at - 1] != u' ')
            continue;
        const int begin = at + k.GetLength();
        const int end = param.Find(u';', begin);
        if (end < 0)
            return false;
        value = param.Mid(begin, end - begin);
        return true;
    }
    return false;
}

CString NarrowField(const char* field, int size)
{
    // A field filled to its last byte has no terminator, so size bounds the scan as well.
    int n = 0;
    while (n < size && field[n])
        ++n;
    return CString(field, n);
}

} // namespace kline
