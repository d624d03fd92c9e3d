// Speed of the data engine: a pushed batch of full quote records into the quote cache, a market
// table of 5,000 securities into the quote manager, and a window's request to its notification
// over loopback against quotesim's market (latency and requests per second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "platform/Startup.h"
#include "tickvault/BodyBytes.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultContext.h"
#include "tickvault/TickvaultHelper.h"
#include "tickvault/WxCommands.h"
#include "tickvault/tests/ComDllModule.h"
#include "tools/quotesim/market/MarketServer.h"

namespace {

// The program's side as far as the benchmarks need it: the main window writes quote batches into
// the quote manager; requesting windows only count their notifications.
class BenchHelper : public CTickvaultHelper
{
public:
    // Only a non-empty reply counts as a logon; LoopbackEngine waits for this flag before it asks
    // for the market tables.
    void OnLogonReply(const char* data, int length) override
    {
        if (data != nullptr && length > 0)
            loggedOn = true;
    }
    void OnLogoffReply(const char*, int) override {}
    void OnKickOut() override {}
    void OnServerDisconnect() override {}
    void OnInfoContent(const char*) override {}
    void OnHistoryStored(uint16_t, CString, bool) override {}
    void OnQuoteBlock(int, const void*) override {}
    void OnServerTime(time_t, time_t) override {}
    CString GetWorkPath() override { return workPath; }
    int GetQuoteDate() override { return 0; }
    int GetQuoteTime() override { return 0; }
    void SetQuoteDate(int) override {}
    void SetQuoteTime(int) override {}
    // Window 0 is the main window, whose quote batches go into the manager. Any other handle is a
    // requesting window, and its notification only raises the counter that the request benchmarks
    // wait on.
    int NotifyWindow(HWND window, UINT, WPARAM wParam, LPARAM lParam) override
    {
        if (window != 0) {
            ++answers;
            return 0;
        }
        if (wParam == NOTIFY_NOWDATA && mng != nullptr)
            Apply(reinterpret_cast<const BYTE*>(lParam));
        return 0;
    }

    // Expects a 9-byte head with a signed count at byte 7, then 120-byte records. Nothing here
    // checks the length, so the body must hold every record it counts. Records with a negative
    // time, or for a stock the manager doesn't know, are skipped.
    void Apply(const BYTE* body)
    {
        const int count = (int16_t)tv::GetU16(body + 7);
        for (int i = 0; i < count; ++i) {
            const BYTE* r = body + 9 + 120 * (size_t)i;
            if (tv::GetI32(r + 4) < 0)
                continue;
            QUOTEREC* rec = mng->FindRecord(tv::GetU16(r), (int16_t)tv::GetU16(r + 2));
            if (rec == nullptr)
                continue;
            rec->time = tv::GetI32(r + 4);
            // Copies five consecutive 4-byte prices in one go, which relies on the record keeping
            // prevClose and the four fields after it adjacent and in wire order.
            std::memcpy(&rec->prevClose, r + 8, 20);
            rec->volume = (uint32_t)(tv::GetF32(r + 28) * 100);
            rec->amount = tv::GetF32(r + 32);
            // The wire holds the book as four runs of five floats, while the record groups price
            // and volume by level. For k = 2 the bid price comes from byte 48, its volume from 68,
            // the ask price from 88 and its volume from 108.
            for (int k = 0; k < 5; ++k) {
                rec->bid[k].price = tv::GetF32(r + 40 + 4 * k);
                rec->bid[k].volume = (int32_t)(tv::GetF32(r + 60 + 4 * k) * 100);
                rec->ask[k].price = tv::GetF32(r + 80 + 4 * k);
                rec->ask[k].volume = (int32_t)(tv::GetF32(r + 100 + 4 * k) * 100);
            }
        }
    }

    CString workPath;
    CQuoteMng* mng = nullptr;
    int answers = 0;
    bool loggedOn = false;
};

std::string g_folder;

// The platform itself is started by main.
void StartPlatform()
{
    // A static's initialiser runs once, so every benchmark can call this and share one folder. The
    // process id in the name keeps simultaneous runs apart.
    static bool started = [] {
        g_folder = (std::filesystem::temp_directory_path() / ("engine_bench_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(g_folder + "/Data");
        return true;
    }();
    (void)started;
}

CString WinFolder()
{
    std::string w = g_folder;
    for (char& c : w)
        if (c == '/')
            c = '\\';
    return CString(w.c_str());
}

// Builds a market table reply: a 63-byte head with the stock count at byte 61, then 44-byte
// entries with the code in the first 10 bytes and the name in the next 32. Entry 5 gets the code
// 600005. The count is stored in 16 bits, so it must not exceed 65535.
std::string MarketTable(uint16_t market, int count)
{
    std::string b(63 + 44 * (size_t)count, '\0');
    tv::PutU16(&b[0], WX_MARKET);
    tv::PutU16(&b[7], market);
    tv::PutU32(&b[7 + 28], 20260105);
    tv::PutU16(&b[61], (uint16_t)count);
    for (int i = 0; i < count; ++i) {
        std::snprintf(&b[63 + 44 * (size_t)i], 10, "%06d", (600000 + i) % 1000000);
        std::snprintf(&b[63 + 44 * (size_t)i + 10], 32, "name%d", i);
    }
    return b;
}

// An engine with its worker started but never logged on, over a quote manager.
struct LocalEngine
{
    CComDllModule com;
    BenchHelper helper;
    CQuoteMng mng;
    CRecvDataEngine* engine = nullptr;

    LocalEngine()
    {
        StartPlatform();
        // The helper is filled in before Instance receives it, so the engine doesn't start with an
        // empty work path or a null manager behind it.
        helper.workPath = WinFolder();
        helper.mng = &mng;
        engine = CRecvDataEngine::Instance(&com, &helper);
        engine->SetQuoteMng(&mng);
    }
    ~LocalEngine()
    {
        // The module is stopped before the engine goes, and the context's pointer is cleared last
        // because mng is destroyed with this object.
        com.Stop();
        CRecvDataEngine::UnInstance();
        CTickvaultContext::SetQuoteMng(nullptr);
    }
    // Hands the engine a body as if it had just arrived. The address travels in a long, so long
    // must be as wide as a pointer. The length is put back to -1 so that a later reply isn't
    // measured by this body's size.
    void Deliver(std::string& body)
    {
        engine->SetDeliveredLength((int)body.size());
        engine->OnReply((unsigned)body.size(), (long)(intptr_t)body.data());
        engine->SetDeliveredLength(-1);
    }
};

void BM_DispatchFullQuoteBatch(benchmark::State& state)
{
    const int stocks = (int)state.range(0);
    LocalEngine local;
    std::string table = MarketTable(MARKET_SH, stocks);
    local.Deliver(table);
    // Without the stock list FindRecord would find nothing, Apply would skip each record, and the
    // loop would time almost no work.
    local.mng.HandleStockList(local.engine->_GetMarket(MARKET_SH));
    std::string batch(9 + 120 * (size_t)stocks, '\0');
    tv::PutU16(&batch[0], WX_NOWDATA);
    batch[2] = 1;
    tv::PutU16(&batch[7], (uint16_t)stocks);
    for (int i = 0; i < stocks; ++i) {
        BYTE* r = reinterpret_cast<BYTE*>(&batch[9 + 120 * (size_t)i]);
        tv::PutU16(r, MARKET_SH);
        tv::PutU16(r + 2, (uint16_t)i);
        tv::PutI32(r + 4, 1767600000 + i);
        // Seven floats fill bytes 8 to 35: five prices, then the volume at 28 and the amount at
        // 32. The volume of 1000 is stored as 100000 after Apply's factor of 100; the book levels
        // stay zero.
        const float prices[] = {10, 10.1f, 10.5f, 9.9f, 10.2f, 1000, 1e6f};
        std::memcpy(r + 8, prices, sizeof(prices));
    }
    for (auto _ : state)
        local.Deliver(batch);
    // Counts records, not batches, so the reported rate is quotes per second.
    state.SetItemsProcessed(state.iterations() * stocks);
}
BENCHMARK(BM_DispatchFullQuoteBatch)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_HandleStockList(benchmark::State& state)
{
    StartPlatform();
    const int stocks = (int)state.range(0);
    std::string body = MarketTable(MARKET_SZ, stocks);
    // Points into body at the table head, so body must live as long as the loop. No engine is
    // involved, which leaves only the manager's own work in the timing.
    tagMarket* market = reinterpret_cast<tagMarket*>(&body[7]);
    CQuoteMng mng;
    for (auto _ : state)
        mng.HandleStockList(market);
    state.SetItemsProcessed(state.iterations() * stocks);
}
BENCHMARK(BM_HandleStockList)->Arg(5000)->Unit(benchmark::kMillisecond);

// The engine logged on to quotesim's market on loopback.
struct LoopbackEngine
{
    quotesim::QuoteSim sim;
    std::unique_ptr<quotesim::MarketServer> server;
    std::unique_ptr<LocalEngine> local;

    LoopbackEngine()
    {
        StartPlatform();
        quotesim::MarketOptions options;
        options.msPerMinute = 100;
        server = std::make_unique<quotesim::MarketServer>(sim, options);
        sim.Start();
        local = std::make_unique<LocalEngine>();
        // The port is known only once the simulator has started, and com exists only once
        // LocalEngine is built, so it can't be set earlier.
        local->com.port = sim.Port();
        // The worker took its settings at the engine's start; the logon refreshes them.
        std::string text = quotesim::MarketServer::LogonRequest("demo", "demo", "qnwtkebj4173");
        local->engine->m_LoadDll.WXLogon(text.data(), (int)text.size() + 1, 0);
        // The logon is answered through messages on this thread, so the constructor has to pump
        // them; the same holds for the market tables requested next.
        Pump([&] { return local->helper.loggedOn; });
        local->engine->SetLogonSucc();
        local->engine->m_LoadDll.WXMarket(0);
        Pump([&] { return local->engine->_GetMarket(MARKET_SZ) != nullptr; });
        local->mng.HandleStockList(local->engine->_GetMarket(MARKET_SH));
        local->mng.HandleStockList(local->engine->_GetMarket(MARKET_SZ));
    }
    // Takes things down from the client side: the engine first, then the simulator, and last the
    // server object built on it.
    ~LoopbackEngine()
    {
        local.reset();
        sim.Stop();
        server.reset();
    }
    // Dispatches this thread's messages until the condition holds, and gives up after ten seconds.
    // A plain sleep would not do, since the notifications waited for come through the message
    // queue.
    static bool Pump(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            MSG msg;
            if (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            else
                std::this_thread::yield();
        }
        return true;
    }
    int Ask(int window, int stock)
    {
        _ReqDataMsg m;
        m.nType = REQTYPE_EXRIGHTS;
        m.nKind = REQKIND_ONCE;
        // The offset keeps the handle from being 0, which NotifyWindow takes for the main window
        // and doesn't count.
        m.hWnd = (HWND)(0x100000 + window);
        m.stock.market = MARKET_SH;
        // Stock indexes cycle through 20 to 1019, so request 1000 asks for index 20 again; the
        // table sent by the simulator has to reach that far.
        m.stock.index = (int16_t)(20 + stock % 1000);
        return local->engine->Request(&m, nullptr, true);
    }
};

void BM_RequestToNotification(benchmark::State& state)
{
    LoopbackEngine loop;
    int i = 0;
    for (auto _ : state) {
        // Taken before the request, so an answer that arrives while asking is still seen as new.
        const int before = loop.local->helper.answers;
        loop.Ask(0, i++);
        if (!LoopbackEngine::Pump([&] { return loop.local->helper.answers > before; })) {
            state.SkipWithError("no answer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall time is used because much of a round trip is spent outside this thread's own CPU time.
BENCHMARK(BM_RequestToNotification)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Many windows asking at once: what the link carries per second.
void BM_RequestsPerSecond(benchmark::State& state)
{
    const int burst = (int)state.range(0);
    LoopbackEngine loop;
    int i = 0;
    for (auto _ : state) {
        const int before = loop.local->helper.answers;
        for (int w = 0; w < burst; ++w)
            loop.Ask(w, i++);
        // Waits for the whole burst, so one iteration is the time until the last window has its
        // answer; with a burst of 100 it counts as 100 items.
        if (!LoopbackEngine::Pump([&] { return loop.local->helper.answers >= before + burst; })) {
            state.SkipWithError("answers missing");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_RequestsPerSecond)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The main of both files of this folder. Without a display the engine's windows live offscreen,
// as in the tests; the platform is shut down here, before the libraries unload, never by them.
int main(int argc, char** argv)
{
    // Must come before AfxPlatformStartup, because Qt picks its platform plugin when the
    // application object is created. A value already set by the user is kept.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    AfxPlatformStartup(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxPlatformShutdown();
    // The name stays empty when no selected benchmark called StartPlatform, and then there is no
    // folder to remove. The removal waits until the platform is shut down.
    if (!g_folder.empty())
        std::filesystem::remove_all(g_folder);
    return 0;
}
