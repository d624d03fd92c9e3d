// The bottom bar and the small units: a ticker step over 300 favourite quotes and 20 adverts
// beside a plain copy of the strip (goal under 500 µs), the status bar's repaint after an index
// push (goal under 2 ms), and volume by price for a day of 5,000 trades: the rebuild (goal
// under 2 ms) and a full paint at 1920x1080 (goal under 8 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/Wnd.h"
#include "quotaris/quotes/StockFenJiaWnd.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/StatusWnd.h"
#include "quotaris/shell/StockInfoNode.h"
#include "tickvault/CommonFun.h"
#include "tickvault/TickvaultContext.h"

namespace {

constexpr int kStocks = 300;

// A Shanghai market of 300 stocks with quotes, its first three the status bar's indices' codes.
struct Market
{
    // Builds the stock table in a zeroed buffer, loads it, fills the quotes by hand and then makes
    // this market the current quote manager.
    Market()
    {
        QuotarisRegisterResources();
        // The table is one block, the header with its stock entries behind it, so the buffer is
        // sized for both. Zero filling leaves each field not written below at 0.
        std::vector<BYTE> table(sizeof(tagMarket) + (size_t)kStocks * sizeof(tagMarketStock), 0);
        auto* t = reinterpret_cast<tagMarket*>(table.data());
        t->market = MARKET_SH;
        t->count = (uint16_t)kStocks;
        for (int i = 0; i < kStocks; ++i) {
            const std::string code = std::to_string(600000 + i);
            std::memcpy(t->Stocks()[i].code, code.data(), code.size());
        }
        quotes.HandleStockList(t);
        // The records are looked up only after the stock list has been handled; a row without a
        // record is skipped.
        for (int i = 0; i < kStocks; ++i)
            if (QUOTEREC* r = quotes.FindRecord(MARKET_SH, i)) {
                std::memcpy(r->name, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 8);
                r->prevClose = 10.0f;
                // Prices cycle through 40 steps from 10.00 to 10.39. Stock 45 gets 45 % 40 = 5, so
                // 10.05 and a change ratio of 0.005.
                r->latest = 10.0f + 0.01f * (float)(i % 40);
                r->changeRatio = (r->latest - r->prevClose) / r->prevClose;
                r->volume = 100000 + (uint32_t)i;
            }
        old = CTickvaultContext::GetQuoteMng();
        CTickvaultContext::SetQuoteMng(&quotes);
    }
    // Puts the previous manager back while quotes still exists, so the context is not left
    // pointing at a destroyed object when a benchmark ends.
    ~Market() { CTickvaultContext::SetQuoteMng(old); }
    CMainFrameQuotes quotes;
    CQuoteMng* old = nullptr;
};

// Times ScrollStep alone; the market, windows and nodes are built before the loop. The list is
// shared through theApp, so the global pointers are cleared before it is deleted.
void BM_TickerScrollStep(benchmark::State& state)
{
    Market market;
    CStockInfoNodeList* list = new CStockInfoNodeList(1);
    theApp.m_pInfoNodeList = list;
    theApp.m_pCurInfoNode = nullptr;
    CWnd owner;
    owner.CreateEx(0, AfxRegisterWndClass(0), u"bar", WS_POPUP | WS_VISIBLE, 0, 0, 1600, 20, 0, 0);
    auto* ticker = new CStockInfoNodeWnd;
    ticker->Create(AfxRegisterWndClass(0), u"消息通知栏", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1600, 19), &owner, 2);
    {
        // The nodes are added with the ticker's own fonts, so the window has to exist first. The
        // block releases the DC before timing starts.
        CClientDC dc(ticker);
        for (int i = 0; i < kStocks; ++i)
            list->AddStockNode(&dc, ticker->m_pNameFont, ticker->m_pDigitFont, ticker->m_pDigitFont,
                               ticker->m_pSmallFont, 19, MARKET_SH, CString(std::to_string(600000 + i).c_str()));
        for (int i = 0; i < 20; ++i)
            list->AddTextNode(&dc, ticker->m_pNameFont, 19, 2, 1, RGB(255, 255, 255), u"Velmar证券分析决策系统广告一条",
                              u"", i * 15);
    }
    for (auto _ : state)
        ticker->ScrollStep();
    ticker->DestroyWindow();
    delete ticker;
    owner.DestroyWindow();
    theApp.m_pInfoNodeList = nullptr;
    theApp.m_pCurInfoNode = nullptr;
    delete list;
}
BENCHMARK(BM_TickerScrollStep)->Unit(benchmark::kMicrosecond);

// The baseline for the ticker step: one copy of a 1600x19 bitmap, the size of the ticker's window.
// Nothing is drawn into the bitmap, as only the cost of the copy counts.
void BM_PlainStripCopy(benchmark::State& state)
{
    CWnd owner;
    owner.CreateEx(0, AfxRegisterWndClass(0), u"bar", WS_POPUP | WS_VISIBLE, 0, 0, 1600, 19, 0, 0);
    CClientDC dc(&owner);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 1600, 19);
    CBitmap* old = mem.SelectObject(&bitmap);
    for (auto _ : state)
        dc.BitBlt(0, 0, 1600, 19, &mem, 0, 0, SRCCOPY);
    // A bitmap must not be deleted while selected into a DC, and bitmap is destroyed before mem,
    // so the old one goes back first.
    mem.SelectObject(old);
    owner.DestroyWindow();
}
BENCHMARK(BM_PlainStripCopy)->Unit(benchmark::kMicrosecond);

void BM_StatusBarRepaintAfterIndexPush(benchmark::State& state)
{
    Market market;
    // The indices' records stand in the first three rows.
    CWnd frame;
    frame.CreateEx(0, AfxRegisterWndClass(0), u"frame", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 200, 0, 0);
    CStatusWnd bar;
    bar.CreateBar(&frame);
    bar.MoveWindow(0, 160, 1920, 40);
    for (int i = 0; i < 3; ++i)
        bar.m_groups[i].pRecord = market.quotes.FindRecord(MARKET_SH, i);
    bar.m_bAllFound = 1;
    // Flushes the first paint, so that the loop times only the invalidated cells.
    bar.UpdateWindow();
    for (auto _ : state) {
        // What a type-15 notice of the first index does: its cells, at once.
        CRect cells(bar.m_rcCells[0][0].left, bar.m_rcCells[0][0].top, bar.m_rcCells[0][4].right,
                    bar.m_rcCells[0][4].bottom);
        // The rectangle runs from the first to the last of the first group's five cells.
        // UpdateWindow then paints at once instead of waiting for a message loop.
        bar.InvalidateRect(&cells, FALSE);
        bar.UpdateWindow();
    }
    bar.DestroyWindow();
    frame.DestroyWindow();
}
BENCHMARK(BM_StatusBarRepaintAfterIndexPush)->Unit(benchmark::kMicrosecond);

// Makes a repeatable day without random numbers. Since 37 and 120 share no factor, the prices
// visit all 120 steps from 10000 to 11190: trade 1 gets 10370, trade 2 gets 10740. Volumes run
// from 100 to 5000 and directions cycle through 0, 1 and 2.
std::vector<FJTRADE> DayOfTrades()
{
    std::vector<FJTRADE> trades(5000);
    for (int i = 0; i < 5000; ++i) {
        FJTRADE& t = trades[(size_t)i];
        t.hour = (BYTE)(9 + i / 1200);
        t.minute = (BYTE)(i % 60);
        t.price = 10000 + ((i * 37) % 120) * 10;
        t.volume = 100 * (1 + i % 50);
        t.direction = (BYTE)(i % 3);
    }
    return trades;
}

void BM_VolumeByPriceRebuild(benchmark::State& state)
{
    const std::vector<FJTRADE> trades = DayOfTrades();
    // Declared outside the loop, so its storage can be reused between rebuilds and its size can be
    // reported afterwards.
    std::vector<FJLEVEL> levels;
    for (auto _ : state) {
        BuildPriceLevels(trades.data(), (int)trades.size(), levels);
        // Keeps the compiler from dropping a result that the loop does not read.
        benchmark::DoNotOptimize(levels.data());
    }
    state.counters["levels"] = (double)levels.size();
}
BENCHMARK(BM_VolumeByPriceRebuild)->Unit(benchmark::kMicrosecond);

struct ShownFenJia : CStockFenJiaWnd
{
    ShownFenJia() { m_bShowInFrame = true; }
};

// Feeds the unit one block of raw trades, then times full synchronous repaints; building and
// parsing the block stay outside the loop.
void BM_VolumeByPricePaint1920(benchmark::State& state)
{
    Market market;
    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, 0, 0);
    ShownFenJia unit;
    unit.CWnd::Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1920, 1080), &host, 1);
    unit.SetStock(MARKET_SH, u"600000");
    // A day's block of 5,000 trades, as the engine delivers it.
    std::string block(27, '\0');
    block[2] = 1;
    const int32_t n = 5000;
    // The count fills bytes 23 to 26 and so ends the 27-byte header. With 5,000 records of 28
    // bytes the block is 140,027 bytes long.
    std::memcpy(&block[23], &n, 4);
    float cumulative = 0;
    for (int i = 0; i < n; ++i) {
        std::string r(28, '\0');
        const int32_t when = 1767576600 + i * 3;
        std::memcpy(&r[0], &when, 4);
        const float price = 10.0f + 0.01f * (float)((i * 37) % 120);
        // The record carries the running total, not the trade's own volume: the first three trades
        // of 1, 2 and 3 store 1, 3 and 6. The last total, 127,500, is still exact in a float.
        cumulative += (float)(1 + i % 50);
        std::memcpy(&r[12], &price, 4);
        std::memcpy(&r[16], &cumulative, 4);
        r[26] = (char)(i % 3);
        block += r;
    }
    unit.OnTrades(reinterpret_cast<const BYTE*>(block.data()), (long long)block.size());
    for (auto _ : state)
        unit.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    unit.DestroyWindow();
    host.DestroyWindow();
}
BENCHMARK(BM_VolumeByPricePaint1920)->Unit(benchmark::kMillisecond);

} // namespace
