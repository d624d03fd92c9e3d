// Speed a user feels: start-up to the first page on a market of 5,000 securities (goal: under
// 2 s), a pushed batch of 2,000 full records through the main frame beside the engine's own
// dispatch of it (goal: under 2 ms), and Esc between two open pages, repainted (goal: under
// 50 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/Startup.h"
#include "platform/Sync.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisApp.h"
#include "tickvault/BodyBytes.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/market/MarketServer.h"

namespace {

// Times the whole program and its batch path inside one process. Start-up and Esc run theApp
// against a quote simulator started here, with PrepareFolder writing the settings that lead to it
// and EndProgram undoing the start. The two batch benchmarks need no server: they send the same
// MakeBatch bytes once through the engine and once straight to the frame's quotes, so the
// difference is the cost of the engine's dispatch. theApp and the engine are shared by the
// benchmarks, so what one sets up must be undone before the next.
std::string g_folder;

// A program folder with the build's defaults and a settings file naming the quote server.
void PrepareFolder(uint16_t port)
{
    namespace fs = std::filesystem;
    // The folder is made once and reused by later calls; main removes it at the end.
    if (g_folder.empty()) {
        char pattern[] = "/tmp/quotaris-bench-XXXXXX";
        g_folder = mkdtemp(pattern);
    }
    fs::create_directories(g_folder + "/config");
    fs::create_directories(g_folder + "/Data");
    for (const char* f : {"StockBase.dat", "ad.dat"})
        fs::copy_file(std::string(QUOTARIS_HOME_TEMPLATE) + "/" + f, g_folder + "/" + f,
                      fs::copy_options::overwrite_existing);
    // Rewritten on each call because the port may have changed. The stream closes when this
    // function returns, so the settings are complete on disk before the caller runs InitInstance.
    std::ofstream ini(g_folder + "/config/QuotarisSys.ini", std::ios::binary | std::ios::trunc);
    ini << "[\\SysParam]\r\nServerList=quotesim;127.0.0.1;\r\nServerIp=127.0.0.1\r\nPort=" << port << "\r\n";
    // Today's update check has run: start-up is measured without the update server's round trip.
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    // Stored as one number, yyyymmdd; tm_year counts from 1900 and tm_mon from 0, hence the two
    // additions.
    ini << "LastUpdate=" << (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday << "\r\n";
    const std::u16string home = qv::SystemPath(g_folder);
    qv::SetModuleFileNameForTests(home + u"\\Quotaris");
    SetCurrentDirectoryW(home.c_str());
    theApp.m_strAppDir = CString(home.c_str());
    CQuoteMng::m_strWorkPath = theApp.m_strAppDir;
}

// Handles what is queued and returns as soon as the queue is empty, without waiting. It does not
// stop at WM_QUIT, so a quit message left by a closed main window is used up here.
void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// Brings theApp back to a state from which InitInstance can run again. The window is destroyed
// while the engine still exists, and the exit event is set only around the engine's release, then
// reset so that the next start does not find it signalled. The checks for null and closed handles
// let main call this again after a benchmark has already done so.
void EndProgram()
{
    theApp.StopSignalThread();
    if (theApp.m_pMainWnd != nullptr && ::IsWindow(theApp.m_pMainWnd->GetSafeHwnd()))
        theApp.m_pMainWnd->DestroyWindow();
    theApp.m_pMainWnd = nullptr;
    SetEvent(theApp.m_hExitEvent);
    CRecvDataEngine::UnInstance();
    ResetEvent(theApp.m_hExitEvent);
    if (theApp.m_hSingleInstance != 0) {
        CloseHandle(theApp.m_hSingleInstance);
        theApp.m_hSingleInstance = 0;
    }
    theApp.m_bLoggedOn = 0;
    theApp.m_bConnected = 0;
    theApp.m_strSessionParams.Empty();
    Pump();
}

void BM_StartupToFirstPage(benchmark::State& state)
{
    quotesim::QuoteSim sim;
    quotesim::MarketOptions options;
    options.large = true;
    quotesim::MarketServer server(sim, options);
    server.FixMinute(120);
    if (!sim.Start()) {
        state.SkipWithError("quotesim did not start");
        return;
    }
    // Called after Start because the port goes into the settings file.
    PrepareFolder(sim.Port());
    const char* argv[] = {"Quotaris", "--guest"};
    theApp.SetCommandLine(2, const_cast<char**>(argv));
    for (auto _ : state) {
        const bool started = theApp.InitInstance();
        Pump();
        if (theApp.m_pMainWnd != nullptr)
            theApp.m_pMainWnd->UpdateWindow();
        // Teardown is off the clock but must finish before the next iteration, which starts the
        // same theApp again.
        state.PauseTiming();
        if (!started || !theApp.m_bLoggedOn)
            state.SkipWithError("the program did not start logged on");
        EndProgram();
        state.ResumeTiming();
    }
    state.counters["securities"] = server.Market().Count();
    sim.Stop();
}
// Wall time is used because the start also waits for the server, which CPU time would miss. The
// count is fixed at three because a single start is long.
BENCHMARK(BM_StartupToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A market table of n Shanghai stocks and a full batch of all of them.
std::vector<BYTE> g_table;
std::vector<BYTE> g_batch;

// Fills both buffers for n stocks; n is stored in 16 bits, so it must not exceed 65,535. They are
// globals, so the pointers handed to the engine and the frame stay valid after this returns. For n
// = 2000 the batch has 9 + 240,000 bytes.
void MakeBatch(int n)
{
    g_table.assign(sizeof(tagMarket) + (size_t)n * sizeof(tagMarketStock), 0);
    auto* t = reinterpret_cast<tagMarket*>(g_table.data());
    t->market = MARKET_SH;
    t->count = (uint16_t)n;
    for (int i = 0; i < n; ++i)
        std::snprintf(t->Stocks()[i].code, 10, "%06d", (600000 + i) % 1000000);
    g_batch.assign(9 + (size_t)n * 120, 0);
    tv::PutU16(g_batch.data(), 0x2201);
    g_batch[2] = 1;
    tv::PutU16(g_batch.data() + 7, (uint16_t)n);
    const int32_t now = (int32_t)_time64(nullptr);
    for (int i = 0; i < n; ++i) {
        BYTE* r = g_batch.data() + 9 + (size_t)i * 120;
        tv::PutU16(r, MARKET_SH);
        tv::PutU16(r + 2, (uint16_t)i);
        tv::PutI32(r + 4, now);
        const float prices[5] = {10.0f, 10.1f, 10.5f, 9.8f, 10.2f};
        std::memcpy(r + 8, prices, sizeof(prices));
        const float volume = 12345.0f + (float)i, amount = 1.2e7f;
        std::memcpy(r + 28, &volume, 4);
        std::memcpy(r + 32, &amount, 4);
        // Five levels in four runs of floats, at 40, 60, 80 and 100. At k = 4 the last write
        // covers bytes 116 to 119, the end of the record, with bid 10.15, ask 10.25 and 104 lots.
        for (int k = 0; k < 5; ++k) {
            const float bid = 10.19f - 0.01f * (float)k, ask = 10.21f + 0.01f * (float)k, lots = 100.0f + (float)k;
            std::memcpy(r + 40 + 4 * k, &bid, 4);
            std::memcpy(r + 60 + 4 * k, &lots, 4);
            std::memcpy(r + 80 + 4 * k, &ask, 4);
            std::memcpy(r + 100 + 4 * k, &lots, 4);
        }
    }
}

void BM_EngineDispatchFullBatch(benchmark::State& state)
{
    MakeBatch((int)state.range(0));
    CRecvDataEngine* engine = CRecvDataEngine::Instance(&theApp.m_comModule, &theApp.m_dataModule);
    CMainFrameQuotes frame;
    engine->SetQuoteMng(&frame);
    // The batch refers to stocks by index, so the table must be in place before the first
    // dispatch.
    frame.HandleStockList(reinterpret_cast<tagMarket*>(g_table.data()));
    for (auto _ : state)
        engine->OnReply((unsigned)g_batch.size(), (long)(intptr_t)g_batch.data());
    // The engine outlives this function while frame is a local, so the pointer is cleared before
    // frame is destroyed.
    engine->SetQuoteMng(nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EngineDispatchFullBatch)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_FrameFullBatch(benchmark::State& state)
{
    MakeBatch((int)state.range(0));
    CRecvDataEngine* engine = CRecvDataEngine::Instance(&theApp.m_comModule, &theApp.m_dataModule);
    CMainFrameQuotes frame;
    engine->SetQuoteMng(&frame);
    frame.HandleStockList(reinterpret_cast<tagMarket*>(g_table.data()));
    // Same bytes and same table as the engine benchmark, but handed to the frame without OnReply.
    for (auto _ : state)
        frame.OnEngineData(NOTIFY_NOWDATA, g_batch.data(), (long long)g_batch.size());
    engine->SetQuoteMng(nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameFullBatch)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_EscBetweenTwoPages(benchmark::State& state)
{
    quotesim::QuoteSim sim;
    quotesim::MarketOptions options;
    quotesim::MarketServer server(sim, options);
    if (!sim.Start()) {
        state.SkipWithError("quotesim did not start");
        return;
    }
    PrepareFolder(sim.Port());
    const char* argv[] = {"Quotaris", "--guest"};
    theApp.SetCommandLine(2, const_cast<char**>(argv));
    if (!theApp.InitInstance()) {
        state.SkipWithError("the program did not start");
        return;
    }
    auto* frame = DYNAMIC_DOWNCAST(CMainFrame, theApp.m_pMainWnd);
    frame->SetWindowPos(nullptr, 0, 0, 1920, 1080, SWP_NOZORDER);
    // Both pages are opened and their posted messages handled before the loop, so opening them is
    // not measured.
    frame->ExecuteKeyboardCommand(32, 0, u"1", nullptr);
    frame->ExecuteKeyboardCommand(0, MARKET_SH, u"600000", nullptr);
    Pump();
    for (auto _ : state) {
        // SendMessage returns once the key is handled; painting and any messages posted by the
        // switch follow inside the measured time.
        frame->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
        frame->UpdateWindow();
        Pump();
    }
    // The program closes before the simulator stops, so it does not lose its server while running.
    EndProgram();
    sim.Stop();
}
BENCHMARK(BM_EscBetweenTwoPages)->Unit(benchmark::kMillisecond);

} // namespace

// Without a display the windows live offscreen, as in the tests; the platform is shut down here,
// before the libraries unload.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    AfxPlatformStartup(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The batch benchmarks create the engine without calling EndProgram, so it is released here,
    // while the platform is still up.
    EndProgram();
    AfxPlatformShutdown();
    // Empty when a filter left out both benchmarks that call PrepareFolder.
    if (!g_folder.empty())
        std::filesystem::remove_all(g_folder);
    return 0;
}
