// Speed of the quote windows: a pushed quote notice to the repainted quote panel (goal: under
// 10 ms), a ranking reply to all nine units of a page repainted (goal: under 16 ms), a whole day
// of 5,000 trades loaded into the tick details and painted at 1920x1080 (goal: under 16 ms) and
// one pushed trade appended and repainted (goal: under 1 ms), beside the stock-list control's page
// of a 5,000-row list at the same size in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "listora/StockListBody.h"
#include "platform/Wnd.h"
#include "quotaris/quotes/StockMingXiWnd.h"
#include "quotaris/quotes/StockQuoteWnd.h"
#include "quotaris/quotes/StockRankWnd.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/EngineKinds.h"
#include "tickvault/TickvaultContext.h"

namespace {

// Times quote windows from incoming data to finished painting. The quote-window benchmarks first
// make a Market, which installs a small quote manager for the process, then a Host as parent
// window, then their units, which are marked as shown by hand because no frame does it. The timed
// loops feed engine notices or raw bodies straight to the handlers, so no network or message queue
// is involved. The stock-list benchmark needs no Market and fills its control directly.
template <class U> class Painted : public U
{
public:
    // The flag belongs to a base that depends on U, so the name is found only through this->.
    void MarkShown() { this->m_bShowInFrame = true; }
};

class Host : public CWnd
{
public:
    Host() { CreateEx(0, AfxRegisterWndClass(0), u"bench", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, 0, 0); }
    ~Host() override { DestroyWindow(); }
};

// A quote manager with a small market, made the process's own while a benchmark runs.
struct Market
{
    CMainFrameQuotes quotes;
    // Read before the constructor body installs the new manager. The destructor body puts it back
    // before the member quotes is destroyed, so the process is not left pointing at a dead
    // manager.
    CQuoteMng* previous = CTickvaultContext::GetQuoteMng();
    Market()
    {
        CCommonFun::InitCommonFun();
        std::vector<BYTE> block(sizeof(tagMarket) + 2 * sizeof(tagMarketStock), 0);
        auto* t = reinterpret_cast<tagMarket*>(block.data());
        t->market = MARKET_SH;
        t->count = 2;
        std::strcpy(t->Stocks()[0].code, "000001");
        std::strcpy(t->Stocks()[1].code, "600000");
        quotes.HandleStockList(t);
        // Find is used without a null check: it relies on the table just handled, which lists this
        // code.
        QUOTEREC* r = quotes.Find(u"600000", MARKET_SH);
        r->time = (int32_t)tv::LocalSeconds(20260105, 103000);
        r->prevClose = 10;
        r->open = 10.1f;
        r->high = 10.5f;
        r->low = 9.8f;
        r->latest = 10.3f;
        r->volume = 1234567;
        r->amount = 1.2e8;
        // Bids fall from 10.29 to 10.25 and asks rise from 10.30 to 10.34, so the two sides never
        // cross.
        for (int i = 0; i < 5; ++i) {
            r->bid[i] = {10.29f - 0.01f * i, 1000 * (i + 1)};
            r->ask[i] = {10.30f + 0.01f * i, 900 * (i + 1)};
        }
        r->curVolume = 300;
        CTickvaultContext::SetQuoteMng(&quotes);
    }
    ~Market() { CTickvaultContext::SetQuoteMng(previous); }
};

// Builds the raw body that OnTickData reads: a 27-byte head with the trade count in its last four
// bytes, then 28 bytes a trade, so 5,000 trades make 140,027 bytes. Literals are appended with
// explicit lengths because some contain zero bytes.
std::string TradeDay(int n)
{
    std::string b;
    auto i32 = [&](int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto f32 = [&](float v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    b.append("\x01\x23\x01", 3);
    i32(0);
    b.append("\x53\x48\x01\x00", 4);
    i32(0);
    f32(10.0f);
    f32(10.0f);
    i32(n);
    for (int i = 0; i < n; ++i) {
        // Trades are 4 seconds apart and wrap after two hours: i = 1799 gives 41396 seconds,
        // written as 112956, and i = 1800 starts again at 093000.
        const int s = 9 * 3600 + 30 * 60 + (i * 4) % (2 * 3600);
        i32((int32_t)tv::LocalSeconds(20260105, s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60));
        f32(0);
        f32(0);
        f32(10.0f + 0.01f * (i % 37 - 18));
        f32(5.0f * (i + 1));
        f32(0);
        b.append("\x03\x00\x00\x00", 4);
    }
    return b;
}

} // namespace

static void BM_QuotePanelPush(benchmark::State& state)
{
    Market market;
    Host host;
    Painted<CStockQuoteWnd> panel;
    panel.Create(&host, nullptr);
    panel.MoveWindow(1500, 0, 420, 1080);
    panel.ShowWindow(SW_SHOW);
    panel.MarkShown();
    panel.SetStock(u"600000", MARKET_SH);
    panel.UpdateWindow();
    QUOTEREC* r = market.quotes.Find(u"600000", MARKET_SH);
    int i = 0;
    for (auto _ : state) {
        // The price differs from the one before on each push, running from 10.31 to 10.39 and then
        // back to 10.30.
        r->latest = 10.3f + 0.01f * (++i % 10);
        panel.OnEngineData(REQTYPE_QUOTE_PANEL, 0);
        // Paints at once whatever the notice invalidated, which brings the painting into the
        // measured time.
        panel.UpdateWindow();
    }
    panel.DestroyWindow();
}
BENCHMARK(BM_QuotePanelPush)->Unit(benchmark::kMicrosecond);

static void BM_RankingReplyNineUnits(benchmark::State& state)
{
    Market market;
    Host host;
    Painted<CStockRankWnd> units[9];
    for (int i = 0; i < 9; ++i) {
        units[i].Create(&host, nullptr);
        // Three by three tiles of 640x360 fill the host exactly; unit 5 lies at (1280, 360) and is
        // given ROW=1 and COL=2.
        units[i].MoveWindow(640 * (i % 3), 360 * (i / 3), 640, 360);
        units[i].ShowWindow(SW_SHOW);
        units[i].MarkShown();
        CString param;
        param.Format(u"STOCKTYPE=2;MAINROLE=%d;COLUMN=%d;ROW=%d;COL=%d;COLNUM=3;ROWNUM=3;", i == 0 ? 1 : 0, i + 1,
                     i / 3, i % 3);
        units[i].Init(param);
    }
    // 15 leading bytes, then 100 items at a stride of 60. The copy below uses sizeof r, so
    // RANKITEM must not be larger than 60 bytes.
    std::string body(15 + 6000, '\0');
    for (int item = 0; item < 100; ++item) {
        RANKITEM r = {};
        r.market = MARKET_SH;
        std::snprintf(r.code, sizeof r.code, "%06d", (600000 + item) % 1000000);
        std::strcpy(r.name, "ABC");
        r.prevClose = 10;
        r.latest = 10.5f;
        r.value = 0.05f;
        std::memcpy(&body[15 + 60 * item], &r, sizeof r);
    }
    for (auto _ : state) {
        market.quotes.OnEngineData(NOTIFY_RANKDATA, reinterpret_cast<const BYTE*>(body.data()), (long long)body.size());
        // The requester saves the cache; every unit copies its table and repaints.
        units[0].SaveRankCache();
        for (auto& u : units)
            u.CopyFromMainFrame();
    }
    for (auto& u : units)
        u.DestroyWindow();
}
BENCHMARK(BM_RankingReplyNineUnits)->Unit(benchmark::kMillisecond);

static void BM_TickDetailsDayOf5000(benchmark::State& state)
{
    Market market;
    Host host;
    Painted<CStockMingXiWnd> unit;
    unit.Create(&host, nullptr);
    unit.MoveWindow(0, 0, 1920, 1080);
    unit.ShowWindow(SW_SHOW);
    unit.MarkShown();
    unit.SetStock(u"600000", MARKET_SH);
    const std::string day = TradeDay(5000);
    for (auto _ : state) {
        unit.OnTickData(reinterpret_cast<const BYTE*>(day.data()), (long long)day.size());
        unit.UpdateWindow();
    }
    unit.DestroyWindow();
}
BENCHMARK(BM_TickDetailsDayOf5000)->Unit(benchmark::kMillisecond);

static void BM_TickDetailsPushedTrade(benchmark::State& state)
{
    Market market;
    Host host;
    Painted<CStockMingXiWnd> unit;
    unit.Create(&host, nullptr);
    unit.MoveWindow(0, 0, 1920, 1080);
    unit.ShowWindow(SW_SHOW);
    unit.MarkShown();
    unit.SetStock(u"600000", MARKET_SH);
    const std::string day = TradeDay(5000);
    unit.OnTickData(reinterpret_cast<const BYTE*>(day.data()), (long long)day.size());
    unit.SendMessage(WM_KEYDOWN, VK_END, 1);
    unit.UpdateWindow();
    // Goes through the same OnTickData as the full day but is shorter than that body's head, so no
    // trade fields travel in it.
    const BYTE notice[7] = {0, 0, 3, 0, 0, 0, 0};
    for (auto _ : state) {
        unit.OnTickData(notice, sizeof notice);
        unit.UpdateWindow();
    }
    unit.DestroyWindow();
}
BENCHMARK(BM_TickDetailsPushedTrade)->Unit(benchmark::kMicrosecond);

// The floor beside them: a page of the stock-list control with 5,000 rows at 1920x1080.
static void BM_StockListPageOf5000(benchmark::State& state)
{
    Host host;
    CStockListBody list;
    CFont font;
    font.CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 1920, 1080), &host, 1);
    for (int t = 0; t < 4; ++t)
        list.SetFontEx(t, &font);
    // The 16 columns take 80 + 100 + 14 * 110 = 1720 pixels, so all fit in the 1920-pixel page and
    // are painted.
    auto* cols = list.GetColumns();
    cols->Add(u"代码", 80, 1, 4);
    cols->Add(u"名称", 100, 1, 4);
    for (int i = 0; i < 14; ++i)
        cols->Add(u"最新", 110, 2, 2);
    for (int i = 0; i < 5000; ++i) {
        // Cells are added in column order, 16 a row to match the columns.
        auto* row = new CStockListBodyItem(u"");
        CString code;
        code.Format(u"%06d", 600000 + i);
        row->m_pSubItems->Add(code, 0, RGB(255, 255, 0));
        row->m_pSubItems->Add(u"股票", 0, RGB(255, 255, 0));
        for (int k = 0; k < 14; ++k)
            row->m_pSubItems->Add(u"", 10.0 + k + i % 13, RGB(255, 63, 64));
        list.GetRows()->Add(row);
    }
    list.MoveWindow(0, 0, 1920, 1080);
    list.UpdateWindow();
    for (auto _ : state) {
        // UpdateWindow paints only an invalid area, so without this call the later iterations
        // would measure nothing.
        list.Invalidate(FALSE);
        list.UpdateWindow();
    }
    // The font was declared after the list and is destroyed before it, so the window that uses it
    // goes first.
    list.DestroyWindow();
}
BENCHMARK(BM_StockListPageOf5000)->Unit(benchmark::kMillisecond);
