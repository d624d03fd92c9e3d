// Signals: the screening of 5,000 securities with 2,500 stored day bars each (kind 0, the default
// pool conditions) on its worker, end to end (goal: under 1 s, within 1.5x of the two below
// together), beside the indicator library's MountVLMAdvSys over the same bars held in memory and
// a read of the same day files through the store; and the daily pass of the signal thread over
// 300 favourite stocks against quotesim at 14:26, with the longest time the GUI thread spent in
// one delivery to it (goal: under 1 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "indicalc/TechAnalysis.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "quotaris/analysis/BSGenThread.h"
#include "quotaris/analysis/ScreeningDialogs.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/shell/QuotarisApp.h"
#include "tickvault/DataMng.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultContext.h"
#include "tools/quotesim/market/MarketServer.h"

namespace {

constexpr int kStocks = 5000;
constexpr int kBars = 2500;

struct Market
{
    std::string folder;
    std::unique_ptr<CMainFrameQuotes> quotes;
    std::unique_ptr<CDataMng> store;
    CArray<stockDefine> stocks;
};

// Turns a bar number into a yyyymmdd date by counting days from Monday 2000-01-03 and skipping
// weekends, with no holidays. For i = 5, week 1 and day 0 give n = 7 and d = 10, so 20000110; the
// last bar, i = 2499, falls on 20090731.
int DateOf(int i)
{
    // Trading days from 2000 on: five a week.
    const int week = i / 5, day = i % 5;
    const int n = week * 7 + day;
    int y = 2000, m = 1, d = 3 + n;
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (;;) {
        // The table holds common years, so February gets its 29th day here. Testing y % 4 alone is
        // enough for the years 2000 to 2009 that kBars reaches.
        const int l = len[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0);
        if (d <= l)
            break;
        d -= l;
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    return y * 10000 + m * 100 + d;
}

// The program folder with the day files of the whole market, made once.
Market& TheMarket()
{
    // Built on the first call and kept until the process ends. Later calls return before the work
    // path and the two managers are set, so a benchmark that replaces those globals, as the daily
    // pass does, leaves them replaced for whatever runs after it.
    static Market* m = nullptr;
    if (m != nullptr)
        return *m;
    m = new Market;
    char pattern[] = "/tmp/quotaris-signals-XXXXXX";
    m->folder = mkdtemp(pattern);
    // 400 MB of day files: gone when the program ends.
    static std::string s_folder = m->folder;
    // The handler captures nothing, so it needs the static copy of the path. That string is
    // constructed before atexit is called, and so is destroyed only after the handler has run.
    std::atexit([] { std::filesystem::remove_all(s_folder); });
    CQuoteMng::m_strWorkPath = CString(qv::SystemPath(m->folder).c_str());
    m->quotes = std::make_unique<CMainFrameQuotes>();
    m->store = std::make_unique<CDataMng>();
    m->store->InitializeSystem();
    CTickvaultContext::SetQuoteMng(m->quotes.get());
    CTickvaultContext::SetDataMng(m->store.get());
    std::vector<DAYDATA> days(kBars);
    for (int k = 0; k < kStocks; ++k) {
        char code[10] = {};
        std::snprintf(code, sizeof(code), "%06d", (600000 + k) % 1000000);
        double c = 10 + (k % 17);
        // The seed depends on k alone, so a security gets the same bars in each run and results
        // stay comparable. The unsigned arithmetic wraps modulo 2^32 by design of the language.
        uint32_t seed = 1234567u + (uint32_t)k * 7919u;
        for (int i = 0; i < kBars; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits of the seed become a fraction from 0 to just under 1, so step lies
            // between -3% and +3%. The sine adds a slow drift of up to 1% either way, with a cycle
            // of about 188 bars, and max keeps the price from falling below 1.
            const double step = ((double)(seed >> 8) / (double)(1u << 24) - 0.5) * 0.06;
            c = std::max(1.0, c * (1 + step + 0.01 * std::sin(i / 30.0)));
            days[i] = DAYDATA {DateOf(i), (float)c, (float)c, (float)(c * 1.02), (float)(c * 0.98), 1000000, c * 1e6};
        }
        m->store->UpdateDayData(days.data(), kBars, MARKET_SH, CString(code));
        // kStocks has to stay within int16_t for this index; 5,000 fits below the limit of 32,767.
        stockDefine s = {(int16_t)k, MARKET_SH, {}};
        std::memcpy(s.code, code, 6);
        m->stocks.Add(s);
    }
    return *m;
}

_DM_REQ_DATA Query(const stockDefine& s)
{
    _DM_REQ_DATA q = {};
    q.market = s.market;
    // strnlen stops at the end of the array, so a code that fills it without a terminating zero is
    // still read correctly.
    const CString code(CStringA(s.code, (int)strnlen(s.code, sizeof(s.code))));
    // Only the characters are copied, without a terminator; the zeros after them come from the
    // initialiser of q.
    std::memcpy(q.code, (const WCHAR*)code, (size_t)code.GetLength() * sizeof(WCHAR));
    q.tickMode = 2;
    q.spanKind = 1;
    q.period = 1;
    q.exRights = 2;
    q.includeToday = 1;
    return q;
}

void BM_ScreeningPoolKindOnWorker(benchmark::State& state)
{
    Market& m = TheMarket();
    const POOL_CONDITION c = CPoolSetDlg::DefaultCondition();
    int found = 0;
    for (auto _ : state) {
        // The parameter block belongs to this function: the worker fills results, which may be
        // read only after the wait, and the block is deleted afterwards. Its allocation and the
        // copy of the 5,000 securities are part of the measured time.
        auto* p = new XG_THREAD_PARAM;
        p->nKind = 0;
        p->nCondition = 1;
        std::memcpy(p->byCondition, &c, sizeof(c));
        p->stocks.Copy(m.stocks);
        // Created suspended so that m_bAutoDelete can be cleared before the thread runs. Otherwise
        // a quick worker could delete its CWinThread, and with it the handle, before the wait
        // below uses them; clearing it makes the delete after the wait necessary.
        CWinThread* worker = AfxBeginThread(&XgThreadProc, p, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        worker->m_bAutoDelete = FALSE;
        worker->ResumeThread();
        WaitForSingleObject(worker->m_hThread, INFINITE);
        delete worker;
        found = (int)p->results.GetSize();
        delete p;
    }
    state.counters["found"] = found;
    state.counters["securities"] = kStocks;
}
// The work happens on another thread while this one waits, so wall time is the measure; the CPU
// time of the calling thread would show almost nothing.
BENCHMARK(BM_ScreeningPoolKindOnWorker)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MountVLMAdvSysFullMarket(benchmark::State& state)
{
    Market& m = TheMarket();
    // All bars are loaded before the timed loop, so that the loop measures calculation without any
    // store access.
    std::vector<std::vector<UNIKDATA>> all;
    for (INT_PTR i = 0; i < m.stocks.GetSize(); ++i) {
        _DM_REQ_DATA q = Query(m.stocks[i]);
        auto* b = static_cast<DM_RET_UNIKDATA*>(m.store->GetData(DM_DAYDATA, 0, &q));
        all.emplace_back(b->data, b->data + b->count);
        // The caller owns both the block that GetData returns and the array inside it, and frees
        // them separately, the array first because its pointer lives in the block.
        delete[] b->data;
        delete b;
    }
    CTechAnalysis ta;
    for (auto _ : state) {
        for (INT_PTR i = 0; i < m.stocks.GetSize(); ++i) {
            CArray<_SIG_TABLE> rows;
            ta.MountVLMAdvSys(rows, true, m.stocks[i].code, MARKET_SH, 0, 2, 0, 0, 0, 0, 0, 0, 0, (int)all[i].size(),
                              all[i].data(), false, false, false, true, false);
            benchmark::DoNotOptimize(rows.GetSize());
        }
    }
}
BENCHMARK(BM_MountVLMAdvSysFullMarket)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Reads with the same queries that fill the memory for the indicator benchmark, but inside the
// timed loop and with the release of each result included.
void BM_StoreReadFullMarket(benchmark::State& state)
{
    Market& m = TheMarket();
    for (auto _ : state) {
        for (INT_PTR i = 0; i < m.stocks.GetSize(); ++i) {
            _DM_REQ_DATA q = Query(m.stocks[i]);
            auto* b = static_cast<DM_RET_UNIKDATA*>(m.store->GetData(DM_DAYDATA, 0, &q));
            benchmark::DoNotOptimize(b->count);
            delete[] b->data;
            delete b;
        }
    }
}
BENCHMARK(BM_StoreReadFullMarket)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Empties the queue without blocking. A WM_SIGNALALERT carries a heap CString in wParam that the
// receiver must free, so it is deleted here and never dispatched to a window.
void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_SIGNALALERT)
            delete reinterpret_cast<CString*>(msg.wParam);
        else
            DispatchMessageW(&msg);
    }
}

// The daily pass over 300 favourite stocks: the program against quotesim at 14:26.
void BM_DailyPassOver300Favourites(benchmark::State& state)
{
    namespace fs = std::filesystem;
    quotesim::QuoteSim sim;
    quotesim::MarketOptions options;
    options.large = true;
    options.startTime = 1426;
    options.msPerMinute = 600000;
    options.batchSlice = 5000;
    quotesim::MarketServer server(sim, options);
    if (!sim.Start()) {
        state.SkipWithError("quotesim did not start");
        return;
    }
    char pattern[] = "/tmp/quotaris-pass-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    fs::create_directories(folder + "/config");
    fs::create_directories(folder + "/Data");
    for (const char* f : {"StockBase.dat", "ad.dat"})
        fs::copy_file(std::string(QUOTARIS_HOME_TEMPLATE) + "/" + f, folder + "/" + f,
                      fs::copy_options::overwrite_existing);
    {
        // The enclosing block closes the stream, so the settings are completely written before
        // InitInstance runs. The port is known only because the simulator was started above.
        std::ofstream ini(folder + "/config/QuotarisSys.ini", std::ios::binary | std::ios::trunc);
        ini << "[\\SysParam]\r\nServerList=quotesim;127.0.0.1;\r\nServerIp=127.0.0.1\r\nPort=" << sim.Port() << "\r\n";
    }
    const std::u16string home = qv::SystemPath(folder);
    qv::SetModuleFileNameForTests(home + u"\\Quotaris");
    SetCurrentDirectoryW(home.c_str());
    theApp.m_strAppDir = CString(home.c_str());
    CQuoteMng::m_strWorkPath = theApp.m_strAppDir;
    // Takes the managers that TheMarket may have installed out of the context before the program
    // starts.
    CTickvaultContext::SetQuoteMng(nullptr);
    CTickvaultContext::SetDataMng(nullptr);
    // The alert switch stays off during the start and is turned on in the timed loop, once the
    // favourites are filled.
    theApp.m_bBSAlert = 0;
    theApp.m_bNoUpdateCheck = 1;
    const char* argv[] = {"Quotaris", "--guest"};
    theApp.SetCommandLine(2, const_cast<char**>(argv));
    if (!theApp.InitInstance() || theApp.m_pSignalThread == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    auto* frame = DYNAMIC_DOWNCAST(CMainFrame, theApp.m_pMainWnd);
    server.PushRound();
    // Waits for a quote time after 14:25:00, pumping so that the program's messages are handled
    // meanwhile. The 5,000 rounds of 2 ms bound the wait at roughly ten seconds or a little more,
    // after which the run goes on regardless.
    for (int i = 0; i < 5000 && theApp.m_nQuoteTime <= 142500; ++i) {
        Pump();
        Sleep(2);
    }
    CArray<stockDefine>* list = frame->GetFavoriteList(0);
    CArray<stockDefine>* all = frame->GetSysStockList(25);
    if (list == nullptr || all == nullptr) {
        state.SkipWithError("no favourite folder");
        return;
    }
    list->RemoveAll();
    // Takes the first 300 securities, or fewer if the system list is shorter; the favourites
    // counter reports the number really used.
    for (INT_PTR i = 0; i < all->GetSize() && list->GetSize() < 300; ++i)
        list->Add((*all)[i]);
    auto* thread = static_cast<CBSGenThread*>(theApp.m_pSignalThread);
    for (auto _ : state) {
        theApp.m_bBSAlert = 1;
        // The GUI thread has to keep pumping while the pass runs, so it polls instead of blocking.
        // Nothing in the loop clears m_bCheckDone, which is why the benchmark is registered with a
        // single iteration.
        while (!thread->m_bCheckDone) {
            Pump();
            Sleep(1);
        }
    }
    state.counters["favourites"] = (double)list->GetSize();
    state.counters["longest_delivery_us"] = (double)thread->m_nLongestDeliveryUs;
    // The longest is the tail of two thread wake-ups on a loaded machine; the median and the 90th
    // percentile show the usual delivery beside it.
    std::vector<int> times = thread->m_arrDeliveryUs;
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_delivery_us"] = times[times.size() / 2];
        // The index stays below the size for any non-empty list: 300 times give 270, and 10 give
        // 9.
        state.counters["p90_delivery_us"] = times[times.size() * 9 / 10];
    }
    // The counters above are read first, because the thread pointer is not to be used once the
    // signal thread is stopped.
    theApp.StopSignalThread();
    theApp.m_pMainWnd->DestroyWindow();
    theApp.m_pMainWnd = nullptr;
    SetEvent(theApp.m_hExitEvent);
    CRecvDataEngine::UnInstance();
    // Reset again, so that the exit event is not left signalled for anything that runs later in
    // this process.
    ResetEvent(theApp.m_hExitEvent);
    if (theApp.m_hSingleInstance != 0) {
        CloseHandle(theApp.m_hSingleInstance);
        theApp.m_hSingleInstance = 0;
    }
    theApp.m_bLoggedOn = 0;
    theApp.m_bConnected = 0;
    theApp.m_strSessionParams.Empty();
    theApp.m_bBSAlert = 1;
    // Frees the alert strings still queued after the frame is gone.
    Pump();
    sim.Stop();
    fs::remove_all(folder);
}
BENCHMARK(BM_DailyPassOver300Favourites)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
