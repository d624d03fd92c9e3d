// Speed of the stores: list files, quote look-ups, day files through the store beside plain
// reads, day-bar grouping with ex-rights adjustment, and a day of trace records.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "tickvault/DataMng.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"
#include "tickvault/TraceStore.h"

namespace {

// Path of the temporary folder in host form. It stays empty until SetUpWorkFolder has made the
// folder, which is how later calls know to return at once.
std::string g_host;

// A work folder of its own for the whole run.
void SetUpWorkFolder()
{
    if (!g_host.empty())
        return;
    // Fixes the zone for the whole process, so dates that pass through mktime and localtime_r come
    // out the same on every machine.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/tvbench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        abort();
    g_host = pattern;
    atexit([] { std::filesystem::remove_all(g_host); });
    CQuoteMng::m_strWorkPath = CString(qv::SystemPath(g_host).c_str());
    for (const char* sub : {"Data/List", "Data/Day/Sh", "Data/FinData"})
        std::filesystem::create_directories(g_host + "/" + sub);
}

// Makes n records whose index equals their position and whose codes run upward from first, padded
// to six digits: first 600000 gives "600002" at position 2, first 0 gives "000002".
std::vector<QUOTEREC> Records(int n, uint16_t market, int first)
{
    std::vector<QUOTEREC> out(n);
    for (int i = 0; i < n; ++i) {
        memset(&out[i], 0, sizeof(QUOTEREC));
        out[i].market = market;
        out[i].index = (int16_t)i;
        snprintf(out[i].code, sizeof(out[i].code), "%06d", first + i);
        out[i].latest = 10.0f + i * 0.01f;
    }
    return out;
}

// Makes n bars on successive weekdays from Monday 2010-01-04; holidays are not left out. The close
// climbs by 37 a bar from 100000 to 107363 and starts over every 200 bars, so the content is the
// same on each run.
std::vector<UNIKDATA> DayBars(int n)
{
    std::vector<UNIKDATA> bars(n);
    int date = 20100104;
    for (int i = 0; i < n; ++i) {
        const int close = 100000 + (i % 200) * 37;
        bars[i] = UNIKDATA {date, 0, close - 50, close + 300, close - 300, close, 10000 + i, 500000 + i};
        // Next weekday.
        int y = date / 10000, m = date / 100 % 100, d = date % 100;
        struct tm t = {};
        t.tm_year = y - 1900;
        t.tm_mon = m - 1;
        // The day may run past the end of the month; mktime carries it over. Friday 20100129
        // becomes Saturday the 30th, and the two days added below give 20100201.
        t.tm_mday = d + 1;
        t.tm_hour = 12;
        time_t s = mktime(&t);
        struct tm lt;
        localtime_r(&s, &lt);
        // Testing for Saturday is enough: the first bar is a Monday and each step starts from a
        // weekday, so the next day is never a Sunday.
        if (lt.tm_wday == 6)
            s += 2 * 86400;
        localtime_r(&s, &lt);
        date = (lt.tm_year + 1900) * 10000 + (lt.tm_mon + 1) * 100 + lt.tm_mday;
    }
    return bars;
}

// Writes a four-byte bar count followed by the raw bars, replacing a file of the same code. The
// folder must exist already, so SetUpWorkFolder comes first.
void WriteDayFile(const std::string& code, const std::vector<UNIKDATA>& bars)
{
    std::ofstream out(g_host + "/Data/Day/Sh/" + code + ".dat", std::ios::binary);
    const int32_t n = (int32_t)bars.size();
    out.write((const char*)&n, 4);
    out.write((const char*)bars.data(), (std::streamsize)(bars.size() * sizeof(UNIKDATA)));
}

} // namespace

static void BM_ListFilesSaveAndLoad(benchmark::State& state)
{
    SetUpWorkFolder();
    CQuoteMng mng;
    const auto sh = Records(2500, MARKET_SH, 600000);
    const auto sz = Records(2500, MARKET_SZ, 0);
    // Both caches are filled before the loop, so a round times just the writing of the two lists
    // and the reading back.
    mng.GetQuoteCache(MARKET_SH)->Assign(2500, sh.data());
    mng.GetQuoteCache(MARKET_SZ)->Assign(2500, sz.data());
    for (auto _ : state) {
        mng.SaveQuoteCache();
        mng.LoadQuoteCache();
        benchmark::DoNotOptimize(mng.GetQuoteCache(MARKET_SZ)->GetCount());
    }
}
BENCHMARK(BM_ListFilesSaveAndLoad)->Unit(benchmark::kMillisecond);

static void BM_QuoteCacheFind(benchmark::State& state)
{
    CQuoteCache cache;
    const auto recs = Records(5000, MARKET_SZ, 0);
    cache.Assign(5000, recs.data());
    // The codes are widened to UTF-16 ahead of the loop, which leaves the look-up alone in the
    // measured time.
    std::vector<std::u16string> codes;
    for (const QUOTEREC& r : recs) {
        std::u16string c;
        for (const char* p = r.code; *p != 0; ++p)
            c += (char16_t)*p;
        codes.push_back(c);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.Find(codes[i].c_str(), MARKET_SZ));
        // The step shares no factor with 5000, so all codes are visited once before one repeats,
        // in a scattered order: 0, 2919, 838 and so on. Walking the codes in sequence would favour
        // the processor's cache.
        i = (i + 7919) % codes.size();
    }
}
BENCHMARK(BM_QuoteCacheFind);

namespace {

const int kStocks = 1000;
const int kBars = 2500;

void PrepareDayFiles()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the flag keeps the 1000 files from being written again, also for the second benchmark
    // that reads them.
    static bool done = false;
    if (done)
        return;
    SetUpWorkFolder();
    const auto bars = DayBars(kBars);
    for (int i = 0; i < kStocks; ++i)
        WriteDayFile(std::to_string(600000 + i), bars);
    done = true;
}

} // namespace

static void BM_DayFilesThroughTheStore(benchmark::State& state)
{
    PrepareDayFiles();
    CDataMng store;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kStocks; ++i) {
            UNIKDATA* bars = nullptr;
            LONG n = 0;
            const CString code(std::to_string(600000 + i).c_str());
            store.LoadDayData(bars, n, MARKET_SH, code);
            // Counts the bars alone, 80000 bytes a file. The plain read also counts the leading
            // four bytes, a difference too small to matter when the two rates are compared.
            bytes += n * 32;
            benchmark::DoNotOptimize(bars);
            // LoadDayData hands over an array that the caller must free; without this each round
            // would leak all 1000 of them.
            delete[] bars;
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DayFilesThroughTheStore)->Unit(benchmark::kMillisecond);

static void BM_DayFilesPlainRead(benchmark::State& state)
{
    PrepareDayFiles();
    // Room for one whole file, 80004 bytes, allocated once so that the loop measures open, read
    // and close without any allocation.
    std::vector<char> buffer(4 + kBars * 32);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kStocks; ++i) {
            const std::string path = g_host + "/Data/Day/Sh/" + std::to_string(600000 + i) + ".dat";
            const int fd = open(path.c_str(), O_RDONLY);
            const ssize_t got = read(fd, buffer.data(), buffer.size());
            close(fd);
            bytes += got;
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DayFilesPlainRead)->Unit(benchmark::kMillisecond);

static void BM_GenerateDayDataWithExRights(benchmark::State& state)
{
    SetUpWorkFolder();
    const auto bars = DayBars(kBars);
    WriteDayFile("600000", bars);
    CQuoteMng mng;
    CTickvaultContext::SetQuoteMng(&mng);
    // Ten events, on the dates of bars 200, 400 and so on up to 2000, all inside the 2500 bars so
    // that each one has bars on both sides. Those with odd k add a bonus issue to the dividend.
    for (int k = 0; k < 10; ++k) {
        CQCXDATA r;
        memset(&r, 0, sizeof(r));
        r.date = bars[200 + k * 200].date;
        strcpy(r.code, "600000");
        r.market = MARKET_SH;
        r.dividend = 0.1f;
        r.bonusRatio = k % 2 ? 0.3f : 0;
        mng.m_arCqcx.Add(r);
    }
    CDataMng store;
    store.InitializeSystem();
    _DM_REQ_DATA req {};
    req.market = MARKET_SH;
    // Six UTF-16 characters and the terminator, two bytes each.
    memcpy(req.code, u"600000", 14);
    req.exRights = 2;
    for (auto _ : state) {
        // Weeks and months in turn; one iteration does both, so the reported time is their sum.
        for (int period : {2, 3}) {
            req.period = period;
            auto* ret = static_cast<DM_RET_UNIKDATA*>(store.GetData(DM_DAYDATA, 0, &req));
            benchmark::DoNotOptimize(ret->count);
            delete[] ret->data;
            delete ret;
        }
    }
    // The manager lives on this function's stack, so the shared pointer must be cleared before it
    // goes.
    CTickvaultContext::SetQuoteMng(nullptr);
}
BENCHMARK(BM_GenerateDayDataWithExRights)->Unit(benchmark::kMicrosecond);

static void BM_TraceDayOf100Stocks(benchmark::State& state)
{
    SetUpWorkFolder();
    std::vector<tagWXPankou> recs(TRACE_MAX_RECORDS);
    for (int i = 0; i < TRACE_MAX_RECORDS; ++i) {
        memset(&recs[i], 0, sizeof(tagWXPankou));
        recs[i].time = 1709515800 + i * 3;
        recs[i].price = 10.0f;
    }
    for (auto _ : state) {
        // Clearing the old trace files and making the store happen off the clock. Each round thus
        // starts without a trace folder, and the time covers 100 stocks of TRACE_MAX_RECORDS
        // records each.
        state.PauseTiming();
        std::filesystem::remove_all(g_host + "/Data/Trace");
        auto store = std::make_unique<CDataMng>();
        state.ResumeTiming();
        for (int s = 0; s < 100; ++s)
            SaveTraceData(MARKET_SH, std::to_string(600000 + s).c_str(), recs.data(), TRACE_MAX_RECORDS);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TraceDayOf100Stocks)->Unit(benchmark::kMillisecond);

// The program's main is in EngineBench.cpp.
