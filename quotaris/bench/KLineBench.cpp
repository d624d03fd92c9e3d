// The K-line unit at 1920x1080 with seven rows over 2,000 day bars (price with an average,
// volume and five more indicators): a full paint (goal under 16 ms), beside the chart library's
// own pane of 2,000 candles and three figures drawn on a memory bitmap; one scroll step and one
// zoom step to the repainted unit (goal under 8 ms); following a new security from local day
// files, SetStock to the painted unit (goal under 50 ms); the trade signals re-run with their marks
// placed and the price pane repainted (goal under 16 ms); one cursor move of the cross-hair overlay;
// a pushed quote that moves the newest bar of the start page's three rows to the repainted unit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "grafmint/ATTFigure.h"
#include "grafmint/BaseFigure.h"
#include "platform/Gdi.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/QuotarisApp.h"
#include "tickvault/DataMng.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

constexpr int kBars = 2000;

void WriteDays(CDataMng& store, const char16_t* code, unsigned seed)
{
    std::vector<DAYDATA> days;
    CTime t(2015, 1, 5, 12, 0, 0);
    float close = 10;
    while (int(days.size()) < kBars) {
        const int wd = t.GetDayOfWeek();
        if (wd != 1 && wd != 7) {
            seed = seed * 1103515245u + 12345u;
            DAYDATA d {};
            d.date = t.GetYear() * 10000 + t.GetMonth() * 100 + t.GetDay();
            d.open = close;
            close = std::max(1.0f, close + float(int((seed >> 16) % 41) - 20) / 100.0f);
            d.close = close;
            d.high = std::max(d.open, d.close) + 0.05f;
            d.low = std::min(d.open, d.close) - 0.05f;
            d.volume = 100000 + (seed >> 8) % 900000;
            d.amount = double(d.volume) * close;
            days.push_back(d);
        }
        t += CTimeSpan(1, 0, 0, 0);
    }
    store.UpdateDayData(days.data(), int(days.size()), MARKET_SH, code);
}

class Host : public CWnd
{
public:
    Host() { CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, 0, 0); }
    ~Host() override { DestroyWindow(); }
};

// One unit over a temporary program folder, made on first use.
struct Chart
{
    std::string folder;
    std::unique_ptr<CDataMng> store;
    std::unique_ptr<CQuoteMng> quotes;
    std::unique_ptr<Host> host;
    std::unique_ptr<CKLineWnd> unit;

    Chart()
    {
        QuotarisRegisterResources();
        char pattern[] = "/tmp/quotaris-kline-XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/config");
        CQuoteMng::m_strWorkPath = CString(folder.c_str());
        CQuoteMng::m_strWorkPath.Replace(u'/', u'\\');
        store = std::make_unique<CDataMng>();
        CTickvaultContext::SetDataMng(store.get());
        store->InitializeSystem();
        quotes = std::make_unique<CQuoteMng>();
        CTickvaultContext::SetQuoteMng(quotes.get());
        WriteDays(*store, u"600000", 7);
        WriteDays(*store, u"600001", 11);
        host = std::make_unique<Host>();
        unit = std::make_unique<CKLineWnd>();
        unit->Create(host.get(), nullptr);
        unit->MoveWindow(0, 0, 1920, 1080);
        unit->ShowWindow(SW_SHOW);
        unit->ProcessActivate(true);
        unit->SetStock(u"600000", MARKET_SH);
        unit->GetCurView()->AddAnalysisTechnique(2);
        unit->SetSubRowCount(7);
        Paint();
    }
    ~Chart()
    {
        unit.reset();
        host.reset();
        CTickvaultContext::SetQuoteMng(nullptr);
        CTickvaultContext::SetDataMng(nullptr);
        quotes.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }
    void Paint()
    {
        for (int i = 0; i < KLINE_ROWS; ++i)
            if (CATTLineView* p = unit->Pane(i); p && p->IsWindowVisible()) {
                p->Invalidate(FALSE);
                p->UpdateWindow();
            }
    }
};

void BM_KLineUnitSevenRowsFullPaint(benchmark::State& state)
{
    Chart c; // made before the timing, destroyed before the platform ends
    for (auto _ : state)
        c.Paint();
}
BENCHMARK(BM_KLineUnitSevenRowsFullPaint)->Unit(benchmark::kMillisecond);

void BM_KLineScrollStepRepainted(benchmark::State& state)
{
    Chart c; // made before the timing, destroyed before the platform ends
    int i = 0;
    for (auto _ : state) {
        // Each pane repaints at once after its step.
        if (++i & 1)
            c.unit->MoveAllLeft(1);
        else
            c.unit->MoveAllRight(1);
    }
}
BENCHMARK(BM_KLineScrollStepRepainted)->Unit(benchmark::kMillisecond);

void BM_KLineZoomStepRepainted(benchmark::State& state)
{
    Chart c; // made before the timing, destroyed before the platform ends
    int i = 0;
    for (auto _ : state) {
        c.unit->GetCurView()->Zoom((++i & 1) != 0);
        c.unit->SyncPanes();
        c.Paint();
    }
    c.unit->GetCurView()->AxisParam().dPitch = 4;
    c.unit->SyncPanes();
}
BENCHMARK(BM_KLineZoomStepRepainted)->Unit(benchmark::kMillisecond);

// One cursor move in cursor mode: the cross-hair moved as an XOR overlay in all seven rows and
// the axis strips of the row under the pointer painted again (no full repaint).
void BM_KLineCursorMoveOverlay(benchmark::State& state)
{
    Chart c; // made before the timing, destroyed before the platform ends
    c.unit->SetCursorMode(1);
    CATTLineView* p = c.unit->GetCurView();
    CRect rc;
    p->GetWindowRect(&rc);
    c.unit->ScreenToClient(&rc);
    int i = 0;
    for (auto _ : state) {
        const int x = rc.left + 200 + (++i % 50) * 20, y = rc.top + 100 + (i % 7) * 30;
        CPoint screen(x, y);
        c.unit->ClientToScreen(&screen);
        SetCursorPos(screen.x, screen.y); // the unit reads the pointer's screen position
        c.unit->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        for (int r = 0; r < KLINE_ROWS; ++r)
            if (CATTLineView* q = c.unit->Pane(r); q && q->IsWindowVisible())
                q->UpdateWindow();
    }
    c.unit->SetCursorMode(0);
}
BENCHMARK(BM_KLineCursorMoveOverlay)->Unit(benchmark::kMillisecond);

void BM_KLineSetStockFromDayFiles(benchmark::State& state)
{
    Chart c; // made before the timing, destroyed before the platform ends
    int i = 0;
    for (auto _ : state) {
        c.unit->SetStock((++i & 1) ? u"600001" : u"600000", MARKET_SH);
        c.Paint();
    }
}
BENCHMARK(BM_KLineSetStockFromDayFiles)->Unit(benchmark::kMillisecond);

// The start page's chart (price, volume and MACD rows) at a pushed quote that moves the newest
// bar: UpdateLiveBar to the repainted unit, what the GUI thread does at such a push.
void BM_KLinePushedQuoteToRepaintedStartPage(benchmark::State& state)
{
    Chart c; // made before the timing, destroyed before the platform ends
    c.unit->SetSubRowCount(3);
    c.Paint();
    CATTLineView* p = c.unit->GetCurView();
    const UNIKDATA last = p->m_pBars[p->m_nBarCount - 1];
    const int32_t when = int32_t(CTime(last.date / 10000, last.date / 100 % 100, last.date % 100, 10, 0, 0).GetTime());
    int tick = 0;
    for (auto _ : state) {
        QUOTEREC q {};
        q.market = MARKET_SH;
        strcpy(q.code, "600000");
        q.time = when;
        q.open = q.prevClose = float(last.open) / 10000;
        q.high = float(last.high) / 10000 + 0.5f;
        q.low = float(last.low) / 10000 - 0.5f;
        q.latest = float(last.close) / 10000 + ((++tick & 1) ? 0.1f : -0.1f);
        q.volume = 77770000;
        q.amount = 1e9;
        c.quotes->m_cacheSH.Clear();
        c.quotes->m_cacheSH.Append(q);
        p->UpdateLiveBar();
        for (int i = 0; i < KLINE_ROWS; ++i)
            if (CATTLineView* pane = c.unit->Pane(i); pane && pane->IsWindowVisible())
                pane->UpdateWindow();
    }
    state.counters["bars"] = p->m_nBarCount;
    state.counters["rows"] = c.unit->GetShownRowCount();
}
BENCHMARK(BM_KLinePushedQuoteToRepaintedStartPage)->Unit(benchmark::kMillisecond);

// The trade signals re-run over the 2,000 bars, their marks placed and the price pane repainted
// (goal under 16 ms).
void BM_KLineSignalsRerunMarkedRepainted(benchmark::State& state)
{
    Chart c; // made before the timing, destroyed before the platform ends
    CKLineWnd& u = *c.unit;
    u.m_bSignalMarks = true;
    CATTLineView* p = u.GetCurView();
    for (auto _ : state) {
        u.ClearSignalMarks();
        u.RunSignals(true);
        p->UpdateWindow();
    }
    int marks = 0;
    for (INT_PTR i = 0; i < p->m_arrDrawFigures.GetSize(); ++i)
        marks += p->m_arrDrawFigures[i]->m_nKind == 11;
    state.counters["bars"] = p->m_nBarCount;
    state.counters["marks"] = marks;
    u.m_bSignalMarks = false;
    u.ClearSignals(false);
}
BENCHMARK(BM_KLineSignalsRerunMarkedRepainted)->Unit(benchmark::kMillisecond);

// The chart library's own pane: 2,000 candles and three figures (price, volume, MACD) drawn on a
// memory bitmap at 1920x1080, without the unit's title, grid, labels and windows.
void BM_LibraryPane2000CandlesThreeFigures(benchmark::State& state)
{
    Chart c; // made before the timing, destroyed before the platform ends
    CATTLineView* p = c.unit->GetCurView();
    std::vector<std::unique_ptr<CATTFigure>> figures;
    const DWORD codes[3] = {10, 11, 12};
    const RECT areas[3] = {{60, 16, 1860, 620}, {60, 624, 1860, 840}, {60, 844, 1860, 1060}};
    ATP_KLINE k {};
    k.wMarket = MARKET_SH;
    k.nDataKind = 9;
    k.nPeriod = 1;
    for (DWORD code : codes) {
        auto f = std::make_unique<CATTFigure>(code, c.unit.get());
        if (code == 10) {
            f->SetData(p->m_pBars, p->m_nBarCount, 10, &k);
        } else {
            LINE_PARAM lp = f->m_param;
            f->SetData(p->m_pBars, p->m_nBarCount, code, &lp, MARKET_SH, u"600000", 9, 1);
        }
        figures.push_back(std::move(f));
    }
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 1920, 1080);
    CBitmap* old = dc.SelectObject(&bmp);
    const RECT all {0, 0, 1920, 1080};
    for (auto _ : state) {
        dc.FillSolidRect(&all, 0);
        for (size_t i = 0; i < figures.size(); ++i) {
            CATTFigure* f = figures[i].get();
            f->m_axis.nFirstVisible = 0;
            f->m_axis.nLastVisible = kBars - 1;
            f->m_axis.nBarCount = kBars;
            f->m_axis.dPitch = 1800.0 / kBars;
            LONG max = kUnsetMax, min = kUnsetMin;
            f->FindLimitY(max, min, kBars - 1, 0);
            f->m_axis.nMaxY = max;
            f->m_axis.nMinY = min;
            RECT area = areas[i];
            f->CalcAxisParam(&area);
            f->Draw(p, &dc, &area, &f->m_axis);
        }
        benchmark::DoNotOptimize(dc.GetPixel(100, 100));
    }
    dc.SelectObject(old);
}
BENCHMARK(BM_LibraryPane2000CandlesThreeFigures)->Unit(benchmark::kMillisecond);

} // namespace
