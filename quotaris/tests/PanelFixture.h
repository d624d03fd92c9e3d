#pragma once
// The quote panel's, rankings', tick details', trade list's and alert list's tests share this: a
// temporary program folder, the real main frame over the real layout description (its keyboard
// dispatcher and ranking tables, and the quote manager the units read), a small market in its
// quote cache, a plain host window for units outside the layout's pages, and byte-built bodies.
#include <cstring>
#include <string>
#include <vector>

#include "panehost/PanehostDoc.h"
#include "platform/Conversions.h"
#include "platform/Wnd.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisDoc.h"
#include "quotaris/shell/UnitRegistry.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/Bytes.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/FileScrambler.h"
#include "tickvault/TickvaultContext.h"

namespace panel {

const uint16_t SH = MARKET_SH;
const uint16_t SZ = MARKET_SZ;
const int kDay = 20260105;

inline int32_t At(int hhmmss) { return (int32_t)tv::LocalSeconds(kDay, hhmmss); }

using qvtest::Bytes;

struct Trade
{
    int hhmmss;
    float price;
    float cumulative; // lots
    int deals;
};

// A day's trade block: head (code, status, ask, stock, since), previous close at 15, open at 19,
// the count at 23, then 28-byte records.
inline Bytes TradeBlock(const std::vector<Trade>& trades, float prevClose, int status = 1)
{
    Bytes b;
    b.u16(0x2301).u8(status).i32(0).u16(SH).u16(1).i32(0).f32(prevClose).f32(prevClose).i32((int)trades.size());
    for (const Trade& t : trades)
        b.i32(t.hhmmss > 0 ? At(t.hhmmss) : t.hhmmss)
            .f32(0)
            .f32(0)
            .f32(t.price)
            .f32(t.cumulative)
            .f32(0)
            .u16(t.deals)
            .u8(0)
            .u8(0);
    return b;
}

inline Bytes Notice(int status)
{
    Bytes b;
    b.u16(0).u8(status).i32(0);
    return b;
}

// A unit painted outside the framework: the framework would set the shown flag.
template <class U> class Shown : public U
{
public:
    void MarkShown() { this->m_bShowInFrame = true; }
    void MarkActive() { this->m_bActive = true; }
};

// A top-level window that holds units and lists while a test runs.
class PanelHost : public CWnd
{
public:
    PanelHost(int cx, int cy)
    {
        CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, 0, 0, cx, cy, 0, 0);
    }
    ~PanelHost() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
};

} // namespace panel

class PanelTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        CCommonFun::InitCommonFun();
        QuotarisRegisterResources();
        // Registered for each test: the fixture drops what a test registered.
        RegisterQuotarisUnits();
        theApp.m_arrPageHistory.RemoveAll();
        theApp.m_nQuoteDate = panel::kDay;
        theApp.ClearMarketAlerts();
        tpl = new CMultiDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CQuotarisDoc), RUNTIME_CLASS(CChildFrame),
                                    RUNTIME_CLASS(CQuotarisView));
        theApp.AddDocTemplate(tpl);
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        theApp.m_pMainWnd = frame;
        CTickvaultContext::SetQuoteMng(frame);
        frame->SetWindowPos(nullptr, 0, 0, 1280, 800, SWP_NOZORDER);
        frame->ShowWindow(SW_SHOW);
        // In code order, as the server sends market tables.
        AddMarket(panel::SH, {{"000001", "上证指数"},
                              {"010107", "21国债⑺"},
                              {"201000", "R003"},
                              {"600000", "浦发银行"},
                              {"600036", "招商银行"},
                              {"900901", "云赛B股"}});
        AddMarket(panel::SZ, {{"000001", "平安银行"}, {"000002", "万科A"}, {"399001", "深证成指"}});
        CString layout;
        ASSERT_TRUE(
            ReadScrambledText(CString(QvFromUtf8(std::string(QUOTARIS_HOME_TEMPLATE) + "/StockBase.dat")), layout));
        frame->InitializeByDoc(tpl, layout);
        qvtest::PumpMessages();
    }
    void TearDown() override
    {
        CTickvaultContext::SetQuoteMng(nullptr);
        theApp.m_pMainWnd = nullptr;
        if (frame != nullptr && ::IsWindow(frame->GetSafeHwnd()))
            frame->DestroyWindow();
        qvtest::PumpMessages();
        theApp.ClearMarketAlerts();
        AppTest::TearDown();
    }

    void AddMarket(uint16_t market, const std::vector<std::pair<const char*, const char*>>& stocks)
    {
        std::vector<BYTE> block(sizeof(tagMarket) + stocks.size() * sizeof(tagMarketStock), 0);
        auto* t = reinterpret_cast<tagMarket*>(block.data());
        t->market = market;
        t->count = (uint16_t)stocks.size();
        for (size_t i = 0; i < stocks.size(); ++i) {
            strncpy(t->Stocks()[i].code, stocks[i].first, 10);
            const CStringA name(CString(QvFromUtf8(stocks[i].second)));
            strncpy(t->Stocks()[i].name, (const char*)name, 31);
        }
        frame->HandleStockList(t);
    }

    QUOTEREC& Rec(uint16_t market, const char16_t* code) { return *frame->Find(code, market); }

    // A share's day: prices around a previous close of 10, a five-level book.
    void FillShare(QUOTEREC& r, float prev = 10.0f)
    {
        r.time = panel::At(103000);
        r.prevClose = prev;
        r.open = prev * 1.01f;
        r.high = prev * 1.05f;
        r.low = prev * 0.98f;
        r.latest = prev * 1.03f;
        r.change = r.latest - prev;
        r.changeRatio = r.change / prev;
        r.volume = 12345600;
        r.amount = 1.27e8;
        for (int i = 0; i < 5; ++i) {
            r.bid[i] = {r.latest - 0.01f * (i + 1), 1000 * (i + 1)};
            r.ask[i] = {r.latest + 0.01f * i, 800 * (i + 1)};
        }
        r.turnover = 1.23f;
        r.peRatio = 12.5f;
        r.pbRatio = 1.8f;
        r.volumeRatio = 1.37f;
        r.outerVolume = 7000000;
        r.innerVolume = 5345600;
        r.curVolume = 500;
        r.dealCount = 3;
    }

    CMultiDocTemplate* tpl = nullptr;
    CMainFrame* frame = nullptr;
};
