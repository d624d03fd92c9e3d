#include "quotaris/analysis/KLineEnv.h"

#include <cstring>
#include <ctime>

#include "platform/Log.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/DetailWnd.h"
#include "platform/Time.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisApp.h"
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
    if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
        if (CDataMng* store = engine->GetDataMng())
            return store;
    return CTickvaultContext::GetDataMng();
}

CQuoteMng* Quotes() { return CTickvaultContext::GetQuoteMng(); }

CMainFrame* MainFrame()
{
    return theApp.m_pMainWnd ? DYNAMIC_DOWNCAST(CMainFrame, theApp.m_pMainWnd) : nullptr;
}

bool Connected() { return theApp.m_bConnected != 0; }
bool LoggedOn() { return theApp.m_bLoggedOn != 0; }

int TradeDate()
{
    if (int d = CTickvaultContext::GetQuoteDate(); d > 0)
        return d;
    if (theApp.m_nQuoteDate > 0)
        return theApp.m_nQuoteDate;
    const CTime now = CTime::GetCurrentTime();
    return now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
}

int Request(_ReqDataMsg* msg)
{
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
    UINT nTool = 32774;
    int nDrawing = 0;
    int nDetail = 0;
} g_standIn;
} // namespace

UINT CurrentTool()
{
    CMainFrame* frame = MainFrame();
    return frame ? UINT(frame->m_nCurTool) : g_standIn.nTool;
}

int DrawingMode()
{
    CMainFrame* frame = MainFrame();
    return frame ? frame->m_bToolDrawing : g_standIn.nDrawing;
}

void SetCurrentTool(UINT id, int drawing)
{
    if (CMainFrame* frame = MainFrame()) {
        frame->m_nCurTool = int(id);
        frame->m_bToolDrawing = BYTE(drawing);
        return;
    }
    g_standIn.nTool = id;
    g_standIn.nDrawing = drawing;
}

int DetailShown()
{
    CMainFrame* frame = MainFrame();
    return frame ? frame->m_bDetailShown : g_standIn.nDetail;
}

void SetDetailShown(int shown)
{
    if (CMainFrame* frame = MainFrame())
        frame->m_bDetailShown = shown;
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
    if (show)
        popup->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE);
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
    if (!popup || !popup->GetSafeHwnd() || !pane || !pane->m_pBars || bar < 0 || bar >= pane->m_nBarCount)
        return;
    const UNIKDATA& b = pane->m_pBars[bar];
    DETAIL_DATA d;
    memset(&d, 0, sizeof d);
    QUOTEREC rec{};
    const CStringA code(pane->m_strCode);
    CopyDetailField(d.szCode, 6, code, size_t(code.GetLength()));
    if (CQuoteMng* q = Quotes(); q && q->GetRecord(WORD(pane->m_nMarket), pane->m_strCode, rec, false))
        CopyDetailField(d.szName, 8, rec.name, sizeof rec.name);
    else
        CopyDetailField(d.szName, 8, code, size_t(code.GetLength()));
    d.nMarket = pane->m_nMarket;
    d.nYear = b.date / 10000;
    d.nMonth = b.date / 100 % 100;
    d.nDay = b.date % 100;
    d.nHour = b.time / 10000;
    d.nMinute = b.time / 100 % 100;
    d.bMinuteBar = pane->m_nDataKind == 8 ? 1 : 0;
    const bool index = CCommonFun::IsZhiShu(WORD(pane->m_nMarket), pane->m_strCode);
    d.nDecimals = index ? 2 : CCommonFun::GetDecimal(WORD(pane->m_nMarket), pane->m_strCode);
    d.dOpen = b.open / 10000.0;
    d.dHigh = b.high / 10000.0;
    d.dLow = b.low / 10000.0;
    d.dClose = b.close / 10000.0;
    const double prev = bar > 0 ? pane->m_pBars[bar - 1].close / 10000.0 : d.dOpen;
    d.dPrevClose = prev;
    d.dChangeRatio = prev > 0 ? (d.dClose - prev) * 100 / prev : 0;
    d.dVolume = unsigned(b.volume);
    d.dAmount = b.amount * 10000.0;  // bars keep the amount in units of 10000
    popup->SetDetailData(index ? DETAIL_MODE_BAR_INDEX : DETAIL_MODE_BAR, &d, false);
}

bool ReadKey(const CString& param, const WCHAR* key, CString& value)
{
    const CString k(key);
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
    int n = 0;
    while (n < size && field[n])
        ++n;
    return CString(field, n);
}

} // namespace kline
