// The quote records' writer with a trade date and time of the caller's own: a batch's newest
// record moves them on (never back), a batch held for its market's table moves them when it is
// replayed, and pushed minutes set them only while the date is unknown. Bodies are laid out from
// the batch and snapshot reply tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tickvault/CalendarMath.h"
#include "tickvault/EngineKinds.h"
#include "tickvault/QuoteApplier.h"
#include "tickvault/tests/EngineFixture.h"

namespace {

const int kDay = 20260105;

int32_t At(int day, int hhmmss) { return (int32_t)tv::LocalSeconds(day, hhmmss); }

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

// A standard batch (count at 7, 56-byte records from 9) of one record per time given.
std::string StandardBatch(uint16_t market, const std::vector<int32_t>& times)
{
    Bytes b = Bytes().head(WX_INITDATA, 1, 0).u16((int)times.size());
    for (size_t i = 0; i < times.size(); ++i)
        b.u16(market)
            .u16((int)i + 1)
            .i32(times[i])
            .f32(10)
            .f32(10.1f)
            .f32(10.5f)
            .f32(9.9f)
            .f32(10.2f)
            .f32(100)
            .f32(102000)
            .i32(6000)
            .i32(4000)
            .i32(0)
            .f32(10.19f)
            .f32(10.21f);
    return b.s;
}

// A stock's snapshots: stock at 7, since, previous close, open, count at 23, 28-byte records.
std::string Minutes(int16_t index, int32_t time)
{
    return Bytes()
        .head(WX_PANKOU, 1, 0)
        .u16(MARKET_SH)
        .u16(index)
        .i32(time)
        .f32(10)
        .f32(10.1f)
        .i32(1)
        .i32(time)
        .f32(5)
        .f32(6)
        .f32(10.3f)
        .f32(100)
        .f32(1e5f)
        .u16(3)
        .u8(1)
        .u8(0)
        .s;
}

const BYTE* B(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

} // namespace

TEST(QuoteApplier, TheCallersClockMovesWithTheNewestRecordAndNeverBack)
{
    CQuoteApplier quotes;
    auto sh = MarketTable(MARKET_SH, {"000001", "600000", "600001"});
    quotes.HandleStockList(reinterpret_cast<tagMarket*>(sh.data()));
    int date = 0, time = 0;

    const std::string batch = StandardBatch(MARKET_SH, {At(kDay, 100000), At(kDay, 100230)});
    quotes.ApplyBatch(NOTIFY_LISTDATA, B(batch), (long long)batch.size(), QuoteClock {date, time});
    EXPECT_EQ(kDay, date);
    EXPECT_EQ(100230, time);
    EXPECT_FLOAT_EQ(10.2f, quotes.FindRecord(MARKET_SH, 2)->latest);

    const std::string older = StandardBatch(MARKET_SH, {At(kDay, 93000)});
    quotes.ApplyBatch(NOTIFY_LISTDATA, B(older), (long long)older.size(), QuoteClock {date, time});
    EXPECT_EQ(100230, time);

    // Minutes move the clock only while its date is unknown.
    const std::string minutes = Minutes(1, At(kDay + 1, 93100));
    quotes.ApplyMinutes(B(minutes), (long long)minutes.size(), QuoteClock {date, time});
    EXPECT_EQ(kDay, date);
    EXPECT_FLOAT_EQ(10.3f, quotes.FindRecord(MARKET_SH, 1)->latest);
    int unknownDate = 0, unknownTime = 0;
    quotes.ApplyMinutes(B(minutes), (long long)minutes.size(), QuoteClock {unknownDate, unknownTime});
    EXPECT_EQ(kDay + 1, unknownDate);
    EXPECT_EQ(93100, unknownTime);
}

TEST(QuoteApplier, ABatchHeldForItsMarketsTableMovesTheClockWhenReplayed)
{
    CQuoteApplier quotes;
    int date = 0, time = 0;
    // No Shenzhen table yet: the batch waits, and the clock with it.
    const std::string batch = StandardBatch(MARKET_SZ, {At(kDay, 140000)});
    quotes.ApplyBatch(NOTIFY_LISTDATA, B(batch), (long long)batch.size(), QuoteClock {date, time});
    EXPECT_EQ(0, date);

    auto sz = MarketTable(MARKET_SZ, {"000002", "399001"});
    quotes.HandleStockList(reinterpret_cast<tagMarket*>(sz.data()));
    quotes.ReplayHeldBatches(MARKET_SZ, QuoteClock {date, time});
    EXPECT_EQ(kDay, date);
    EXPECT_EQ(140000, time);
    EXPECT_FLOAT_EQ(10.2f, quotes.FindRecord(MARKET_SZ, 1)->latest);
    // Replayed once only.
    date = time = 0;
    quotes.ReplayHeldBatches(MARKET_SZ, QuoteClock {date, time});
    EXPECT_EQ(0, date);
}
