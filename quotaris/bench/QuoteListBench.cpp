// The quote list's pushed batch: a 5,000-row list sorted by 涨幅, 2,000 of its securities
// changed in the quote cache, the list push reaching the unit (every row looked up through the
// hash, the changed cells rewritten, the rows re-sorted) and the page repainted (goal: under
// 10 ms); beside it the list control alone doing the same (2,000 rows' cells through the hash, the
// re-sort, the repaint); and a notice that changed none of the list's records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quotaris/quotes/StockListWnd.h"
#include "tickvault/EngineKinds.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

constexpr int kRows = 5000;
constexpr int kChanged = 2000;

struct ListFixture
{
    CQuoteMng mng;
    CWnd parent;
    std::unique_ptr<CStockListWnd> unit;
    CQuoteMng* old = nullptr;
    int round = 0;

    ListFixture()
    {
        old = CTickvaultContext::GetQuoteMng();
        CTickvaultContext::SetQuoteMng(&mng);
        std::vector<QUOTEREC> records((size_t)kRows);
        for (int i = 0; i < kRows; ++i) {
            QUOTEREC& r = records[(size_t)i];
            r.market = MARKET_SH;
            r.index = (int16_t)i;
            r.time = 1700000000;
            std::snprintf(r.code, sizeof(r.code), "%06d", (600000 + i) % 1000000);
            std::snprintf(r.name, sizeof(r.name), "S%04d", i);
            r.prevClose = 10;
            r.latest = 10 + 0.01f * (float)(i % 200 - 100);
            r.changeRatio = (r.latest - r.prevClose) / r.prevClose;
            r.volume = 1000000;
            stockDefine d {};
            d.market = MARKET_SH;
            d.index = (int16_t)i;
            std::memcpy(d.code, r.code, sizeof(d.code));
            mng.m_sysLists[1].Add(d);
        }
        mng.m_cacheSH.Assign(kRows, records.data());
        parent.CreateEx(0, AfxRegisterWndClass(0), u"bench", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, 0, 0);
        unit = std::make_unique<CStockListWnd>();
        unit->Create(&parent, nullptr);
        unit->MoveWindow(0, 0, 1920, 1080);
        unit->ShowWindow(SW_SHOW);
        unit->Init(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
        unit->GetList().SortItems(4, true, 0);
        unit->GetList().UpdateWindow();
    }
    ~ListFixture()
    {
        unit->DestroyWindow();
        unit.reset();
        parent.DestroyWindow();
        CTickvaultContext::SetQuoteMng(old);
    }
    // 2,000 records of the cache change, spread over the list.
    void Change()
    {
        ++round;
        QUOTEREC* data = mng.m_cacheSH.GetData();
        for (int k = 0; k < kChanged; ++k) {
            QUOTEREC& r = data[(k * 5 / 2 + round) % kRows];
            r.latest = 10 + 0.01f * (float)((k * 7 + round * 13) % 200 - 100);
            r.changeRatio = (r.latest - r.prevClose) / r.prevClose;
            r.volume += 100;
        }
    }
};

void BM_ListPushToRepaintedPage(benchmark::State& state)
{
    ListFixture f;
    for (auto _ : state) {
        state.PauseTiming();
        f.Change();
        state.ResumeTiming();
        f.unit->OnEngineData(REQTYPE_LISTPUSH, 0);
        f.unit->GetList().UpdateWindow();
    }
    state.counters["rows"] = f.unit->GetList().GetItemCount();
}
BENCHMARK(BM_ListPushToRepaintedPage)->Unit(benchmark::kMillisecond);

// The same push without the repaint: what the unit's own work costs.
void BM_ListPushWithoutRepaint(benchmark::State& state)
{
    ListFixture f;
    for (auto _ : state) {
        state.PauseTiming();
        f.Change();
        f.unit->GetList().UpdateWindow();
        state.ResumeTiming();
        f.unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    }
}
BENCHMARK(BM_ListPushWithoutRepaint)->Unit(benchmark::kMillisecond);

// The repaint alone of the page after such a push (the drawing floor of both).
void BM_RepaintAfterPush(benchmark::State& state)
{
    ListFixture f;
    for (auto _ : state) {
        state.PauseTiming();
        f.Change();
        f.unit->OnEngineData(REQTYPE_LISTPUSH, 0);
        state.ResumeTiming();
        f.unit->GetList().UpdateWindow();
    }
}
BENCHMARK(BM_RepaintAfterPush)->Unit(benchmark::kMillisecond);

// A new minute's push: every record changes (the current hand back to 0, the volume on), a tenth
// of them in price too, so that most rows keep their place in the order by 涨幅.
void BM_ListPushNewMinute(benchmark::State& state)
{
    ListFixture f;
    for (auto _ : state) {
        state.PauseTiming();
        ++f.round;
        QUOTEREC* data = f.mng.m_cacheSH.GetData();
        for (int i = 0; i < kRows; ++i) {
            QUOTEREC& r = data[i];
            r.volume += 100;
            r.curVolume = 0;
            if ((i + f.round) % 10 == 0) {
                r.latest = 10 + 0.01f * (float)((i * 7 + f.round * 13) % 200 - 100);
                r.changeRatio = (r.latest - r.prevClose) / r.prevClose;
            }
        }
        f.unit->GetList().UpdateWindow();
        state.ResumeTiming();
        f.unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    }
}
BENCHMARK(BM_ListPushNewMinute)->Unit(benchmark::kMillisecond);

// A notice that changed none of the list's records (the other market's batch reaching a list of
// one market): what the unit does before any repaint.
void BM_ListNoticeNothingChanged(benchmark::State& state)
{
    ListFixture f;
    f.Change();
    f.unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    f.unit->GetList().UpdateWindow();
    for (auto _ : state)
        f.unit->OnEngineData(REQTYPE_LISTPUSH, 0);
}
BENCHMARK(BM_ListNoticeNothingChanged)->Unit(benchmark::kMillisecond);

void BM_ListControlAloneSameBatch(benchmark::State& state)
{
    ListFixture f;
    CStockListBody& list = f.unit->GetList();
    std::vector<CString> keys;
    for (int k = 0; k < kChanged; ++k) {
        CString key;
        key.Format(u"%d.%06d", (int)MARKET_SH, 600000 + (k * 5 / 2) % kRows);
        keys.push_back(key);
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.Change();
        state.ResumeTiming();
        const QUOTEREC* data = f.mng.m_cacheSH.GetData();
        for (int k = 0; k < kChanged; ++k) {
            CStockListBodyItem* row = list.GetRows()->GetHashItem(keys[(size_t)k]);
            const QUOTEREC& r = data[(k * 5 / 2 + f.round) % kRows];
            if (row == nullptr)
                continue;
            row->m_pSubItems->m_cells[3]->SetValue(r.latest, 0xFF);
            row->m_pSubItems->m_cells[4]->SetValue(r.changeRatio * 100, 0xFF);
            row->m_pSubItems->m_cells[13]->SetValue(r.volume / 100, 0xE0E0);
        }
        list.SortItems();
        list.UpdateWindow();
    }
}
BENCHMARK(BM_ListControlAloneSameBatch)->Unit(benchmark::kMillisecond);

} // namespace
