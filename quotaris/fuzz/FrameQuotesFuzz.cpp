// Fuzz target: arbitrary bytes as a run of the engine's whole-market messages to the main frame
// (standard, short and full quote batches, pushed minutes, ranking tables, ticker quotes) over a
// small market, so each update meets what earlier ones left in the records. Each message is
// a kind byte, a 16-bit length and that many bytes (cut at the input's end); the frame reads each
// through the typed reply readers only as far as its length. Built with UBSan: a sum of server
// values that wraps is a finding.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/shell/QuotarisApp.h"

namespace {
std::vector<BYTE> MarketTable(uint16_t market, const std::vector<const char*>& codes)
{
    std::vector<BYTE> block(sizeof(tagMarket) + codes.size() * sizeof(tagMarketStock), 0);
    auto* t = reinterpret_cast<tagMarket*>(block.data());
    t->market = market;
    t->count = (uint16_t)codes.size();
    for (size_t i = 0; i < codes.size(); ++i)
        std::strncpy(t->Stocks()[i].code, codes[i], 10);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    theApp.m_nQuoteDate = 0;
    theApp.m_nQuoteTime = 0;
    theApp.m_nMarketPending = 1;
    auto frame = std::make_unique<CMainFrameQuotes>();
    // Shanghai's first is its index, Shenzhen's 399001 too.
    auto sh = MarketTable(0x4853, {"000001", "600000", "600001", "600002"});
    auto sz = MarketTable(0x5A53, {"000001", "399001"});
    frame->HandleStockList(reinterpret_cast<tagMarket*>(sh.data()));
    frame->HandleStockList(reinterpret_cast<tagMarket*>(sz.data()));

    static const WPARAM kKinds[] = {101, 102, 103, 1, 17};
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t kind = data[at] % 6;
        size_t length = data[at + 1] | (size_t)data[at + 2] << 8;
        at += 3;
        if (length > size - at)
            length = size - at;
        // A copy of exactly the message: a read past its length is a heap overflow.
        std::vector<BYTE> body(data + at, data + at + length);
        at += length;
        if (kind < 5) {
            frame->OnEngineData(kKinds[kind], body.data(), (long long)body.size());
        } else {
            std::vector<TICKERQUOTE> quotes(body.size() / sizeof(TICKERQUOTE));
            if (!quotes.empty())
                std::memcpy(quotes.data(), body.data(), quotes.size() * sizeof(TICKERQUOTE));
            frame->UpdateTickerQuotes((int)quotes.size(), quotes.data());
        }
    }
    return 0;
}
