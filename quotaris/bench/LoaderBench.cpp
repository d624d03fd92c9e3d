// The loading window's loads: the quote cache of a 5,000-security market and 20 favourite folders
// of 300 stocks each, read back from a program folder (goal: under 50 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "tickvault/BodyBytes.h"
#include "tickvault/BoardRecords.h"
#include "tickvault/EngineKinds.h"
#include "tickvault/QuoteMng.h"

namespace {

// Writes a program folder through one quote manager, then times how long a fresh manager takes to
// read it back. FillMarket feeds the writer a stock table and a price batch as raw bytes,
// PrepareFolder adds the favourite folders and saves both, and BM_LoaderLoads runs the timed
// loads. The constants size the writing side; the loads are given no counts and report what they
// got.
constexpr int kSecurities = 5000;
constexpr int kFolders = 20;
constexpr int kPerFolder = 300;

// A market table of the Shanghai stocks and a full quote batch of all of them.
void FillMarket(CMainFrameQuotes& quotes)
{
    // The zero fill ends the codes, since the six digits are copied without a terminator.
    std::vector<BYTE> table(sizeof(tagMarket) + (size_t)kSecurities * sizeof(tagMarketStock), 0);
    auto* t = reinterpret_cast<tagMarket*>(table.data());
    t->market = MARKET_SH;
    t->count = (uint16_t)kSecurities;
    for (int i = 0; i < kSecurities; ++i) {
        const std::string code = std::to_string(600000 + i);
        std::memcpy(t->Stocks()[i].code, code.data(), code.size());
    }
    quotes.HandleStockList(t);

    // A head of 9 bytes with the count at offset 7, then 120 bytes a record, 600,009 bytes in all.
    // A record names its stock by place in the table and carries no code, so the table is handled
    // first.
    std::vector<BYTE> batch(9 + (size_t)kSecurities * 120, 0);
    tv::PutU16(batch.data(), 0x2201);
    batch[2] = 1;
    tv::PutU16(batch.data() + 7, (uint16_t)kSecurities);
    for (int i = 0; i < kSecurities; ++i) {
        BYTE* r = batch.data() + 9 + (size_t)i * 120;
        tv::PutU16(r, MARKET_SH);
        tv::PutU16(r + 2, (uint16_t)i);
        const float prices[5] = {10.0f, 10.1f, 10.5f, 9.8f, 10.2f + 0.01f * (float)(i % 50)};
        std::memcpy(r + 8, prices, sizeof(prices));
    }
    quotes.OnEngineData(NOTIFY_NOWDATA, batch.data(), (long long)batch.size());
}

std::string PrepareFolder()
{
    char pattern[] = "/tmp/quotaris-loader-XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::filesystem::create_directories(folder + "/config");
    std::filesystem::create_directories(folder + "/Data/List");
    const std::u16string home = qv::SystemPath(folder);
    qv::SetModuleFileNameForTests(home + u"\\Quotaris");
    SetCurrentDirectoryW(home.c_str());
    CQuoteMng::m_strWorkPath = CString(home.c_str());

    CMainFrameQuotes quotes;
    FillMarket(quotes);
    quotes.SaveQuoteCache();
    for (int f = 0; f < kFolders; ++f) {
        auto* folderList = new _ZIDING_STOCK_LIST_;
        folderList->id = f + 1;
        const CString name = CString(u"自选") + CString(std::to_string(f + 1).c_str());
        for (int c = 0; c < name.GetLength() && c < 31; ++c)
            folderList->name[c] = name[c];
        quotes.m_arZiDing.Add(folderList);
        for (int k = 0; k < kPerFolder; ++k) {
            // Steps of 7 stay below 2,100 within a folder, so its 300 codes differ, and the
            // remainder keeps them inside the table: f = 19 with k = 299 gives 4009 + 2093 = 6102,
            // hence 601102.
            const CString code(std::to_string(600000 + (f * 211 + k * 7) % kSecurities).c_str());
            quotes.AddSelfDefine(f + 1, MARKET_SH, code);
        }
    }
    quotes.m_bZiDingLoaded = true;
    quotes.SaveZiDingList();
    quotes.FreeZiDingList();
    return folder;
}

void BM_LoaderLoads(benchmark::State& state)
{
    const std::string folder = PrepareFolder();
    int records = 0, folders = 0;
    for (auto _ : state) {
        // Making and destroying the manager stay off the clock, and a new one per iteration keeps
        // a load from finding data left in memory by the last.
        state.PauseTiming();
        auto quotes = std::make_unique<CMainFrameQuotes>();
        state.ResumeTiming();
        quotes->LoadQuoteCache();
        quotes->LoadZiDingList();
        state.PauseTiming();
        records = quotes->m_cacheSH.GetCount();
        folders = (int)quotes->m_arZiDing.GetSize();
        quotes.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = records;
    state.counters["folders"] = folders;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    qv::SetModuleFileNameForTests(u"");
}
BENCHMARK(BM_LoaderLoads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
