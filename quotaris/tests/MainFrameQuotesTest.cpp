// What the main window does with the engine's whole-market data: quote batches (standard, short,
// full) into the quote cache with the derived figures, the up/flat/down counters, pushed minutes,
// the ranking tables by their block map, and the sorted insertion. Every body is byte-built here
// and read only as far as its stated length; a body that does not fit is dropped.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/Bytes.h"
#include "tickvault/BodyBytes.h"
#include "tickvault/CalendarMath.h"

namespace {

const uint16_t SH = 0x4853;
const uint16_t SZ = 0x5A53;
const int kDay = 20260105;

using qvtest::Bytes;

int32_t At(int hhmmss) { return (int32_t)tv::LocalSeconds(kDay, hhmmss); }

Bytes Head(int code, int count)
{
    Bytes b;
    b.u16(code).u8(1).i32(0).u16(count);
    return b;
}

// Standard record: market, index, time, prev close, open, high, low, latest, volume (lots),
// amount, outer, inner, average minute volume, bid 1, ask 1.
void Standard(Bytes& b, uint16_t market, int index, int32_t time, float prev, float open, float latest, float lots,
              int avg = 0)
{
    b.u16(market).u16(index).i32(time).f32(prev).f32(open).f32(latest + 1).f32(latest - 1).f32(latest);
    b.f32(lots).f32(lots * latest * 100).i32(30).i32(20).i32(avg).f32(latest - 0.01f).f32(latest + 0.01f);
}

void Short(Bytes& b, uint16_t market, int index, int32_t time, float latest, float lots, int direction)
{
    b.u16(market).u16(index).i32(time).f32(latest).f32(lots).f32(lots * latest * 100).u16(7).u8(direction).u8(5);
    b.f32(latest - 0.01f).f32(latest + 0.01f);
}

std::vector<BYTE> MarketTable(uint16_t market, const std::vector<const char*>& codes)
{
    std::vector<BYTE> block(sizeof(tagMarket) + codes.size() * sizeof(tagMarketStock), 0);
    tagMarket* t = reinterpret_cast<tagMarket*>(block.data());
    t->market = market;
    t->count = (uint16_t)codes.size();
    for (size_t i = 0; i < codes.size(); ++i)
        strncpy(t->Stocks()[i].code, codes[i], 10);
    return block;
}

} // namespace

class FrameQuotesTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        theApp.m_nQuoteDate = 0;
        theApp.m_nQuoteTime = 0;
        theApp.m_nMarketPending = 1;
        frame = std::make_unique<CMainFrameQuotes>();
        auto sh = MarketTable(SH, {"000001", "600000", "600001", "600002"});
        auto sz = MarketTable(SZ, {"000001", "399001"});
        frame->HandleStockList(reinterpret_cast<tagMarket*>(sh.data()));
        frame->HandleStockList(reinterpret_cast<tagMarket*>(sz.data()));
    }
    void TearDown() override
    {
        frame.reset();
        AppTest::TearDown();
    }
    void Send(WPARAM type, const Bytes& b, long long length = -2)
    {
        frame->OnEngineData(type, b.data(), length == -2 ? b.size() : length);
    }
    QUOTEREC& Rec(uint16_t market, int index) { return *frame->FindRecord(market, index); }
    int Counter(const BYTE* block, int at) { return tv::GetU16(block + at); }

    std::unique_ptr<CMainFrameQuotes> frame;
};

TEST_F(FrameQuotesTest, StandardBatchesFillTheRecordsAndTheCounters)
{
    Bytes b = Head(0x2203, 5);
    Standard(b, SH, 1, At(100000), 10.0f, 10.1f, 11.0f, 1234.5f, 100); // up, minute 30
    Standard(b, SH, 2, At(100000), 10.0f, 10.1f, 10.0f, 10);           // flat
    Standard(b, SH, 3, At(100000), 10.0f, 0.0f, 9.0f, 10);             // not traded: latest 0
    Standard(b, SH, 0, -5, 10.0f, 10.0f, 12.0f, 10);                   // negative time: skipped
    Standard(b, SH, 9, At(100000), 10.0f, 10.0f, 12.0f, 10);           // unknown stock
    Send(102, b);

    const QUOTEREC& a = Rec(SH, 1);
    EXPECT_FLOAT_EQ(11.0f, a.latest);
    EXPECT_FLOAT_EQ(10.0f, a.prevClose);
    EXPECT_EQ(123450u, a.volume);
    EXPECT_EQ(0, a.curVolume); // a record's first figures are the day so far, not a trade
    EXPECT_FLOAT_EQ(1.0f, a.change);
    EXPECT_FLOAT_EQ(0.1f, a.changeRatio);
    EXPECT_FLOAT_EQ(0.2f, a.amplitude);
    EXPECT_EQ(30, a.outerVolume);
    EXPECT_EQ(20, a.innerVolume);
    EXPECT_NEAR(1234.5 * 100 / (31.0 * 100), a.volumeRatio, 1e-3);
    EXPECT_EQ(0, a.direction);

    const QUOTEREC& n = Rec(SH, 3);
    EXPECT_EQ(0.0f, n.latest);
    EXPECT_EQ(0.0f, n.change);
    EXPECT_EQ(0.0f, n.changeRatio);
    EXPECT_EQ(0, Rec(SH, 0).time);

    EXPECT_EQ(1, Counter(frame->m_UpDownSH, 56));
    EXPECT_EQ(1, Counter(frame->m_UpDownSH, 58));
    EXPECT_EQ(1, Counter(frame->m_UpDownSH, 60));
    EXPECT_EQ(kDay, theApp.m_nQuoteDate);
    EXPECT_EQ(100000, theApp.m_nQuoteTime);

    // The next batch counts afresh; the current hand is what came since.
    Bytes again = Head(0x2203, 1);
    Standard(again, SH, 1, At(100100), 10.0f, 10.1f, 11.0f, 1300);
    Send(102, again);
    EXPECT_EQ(130000 - 123450, Rec(SH, 1).curVolume);
    EXPECT_EQ(1, Counter(frame->m_UpDownSH, 56));
    EXPECT_EQ(0, Counter(frame->m_UpDownSH, 60));
}

TEST_F(FrameQuotesTest, ShortBatchesKeepRunningFiguresAndSplitUndirectedHands)
{
    // The first figures of a record that knew neither its close nor a volume are the day so far:
    // no trade of the whole volume, and no side for it (half each).
    Bytes first = Head(0x2202, 1);
    Short(first, SH, 1, At(93100), 10.0f, 10, 1);
    Send(103, first);
    QUOTEREC& r = Rec(SH, 1);
    EXPECT_FLOAT_EQ(10.0f, r.open);
    EXPECT_FLOAT_EQ(10.0f, r.high);
    EXPECT_FLOAT_EQ(10.0f, r.low);
    EXPECT_EQ(1000u, r.volume);
    EXPECT_EQ(0, r.curVolume);
    EXPECT_EQ(500, r.outerVolume);
    EXPECT_EQ(500, r.innerVolume);
    EXPECT_EQ(1, r.direction);
    EXPECT_EQ(5, r.mainForceState);
    EXPECT_EQ(7, r.dealCount);

    // Direction 0 splits an odd hand of 7: 3 outer, 4 inner.
    Bytes second = Head(0x2202, 1);
    Short(second, SH, 1, At(93200), 9.5f, 10.0f + 9.0f / 128, 0); // 1007.03 shares
    Send(103, second);
    EXPECT_EQ(7, r.curVolume);
    EXPECT_EQ(503, r.outerVolume);
    EXPECT_EQ(504, r.innerVolume);
    EXPECT_FLOAT_EQ(10.0f, r.high);
    EXPECT_FLOAT_EQ(9.5f, r.low);
    // A short record carries no previous close: with none, ratio and amplitude stay 0.
    EXPECT_EQ(0.0f, r.prevClose);
    EXPECT_EQ(0.0f, r.changeRatio);
    EXPECT_EQ(0.0f, r.amplitude);
}

// A short record claiming 3e9 lots on a record that already has outer and inner: the hand is held
// at the int32 maximum and so are the sums it is added to, each direction alike.
TEST_F(FrameQuotesTest, HugeShortVolumesHoldTheSidesAtTheirMaximum)
{
    for (int direction : {1, 2, 0}) {
        SCOPED_TRACE(direction);
        Bytes first = Head(0x2203, 1);
        Standard(first, SH, 1, At(93100), 10.0f, 10.0f, 10.0f, 1); // outer 30, inner 20
        Send(102, first);
        Bytes huge = Head(0x2202, 1);
        Short(huge, SH, 1, At(93200), 10.0f, 3e9f, direction);
        Send(103, huge);
        const QUOTEREC& r = Rec(SH, 1);
        EXPECT_EQ(0xFFFFFFFFu, r.volume);
        EXPECT_EQ(INT32_MAX, r.curVolume);
        EXPECT_GE(r.outerVolume, 0);
        EXPECT_GE(r.innerVolume, 0);
        EXPECT_EQ(INT32_MAX, std::max(r.outerVolume, r.innerVolume));
    }
}

TEST_F(FrameQuotesTest, FullBatchesCopyTheBookAndVolumesSaturate)
{
    Bytes b = Head(0x2201, 1);
    b.u16(SZ).u16(1).i32(At(140000)).f32(3000).f32(3001).f32(3100).f32(2900).f32(3050);
    b.f32(1e12f).f32(5e8f).u16(9).u16(0);
    for (int i = 0; i < 5; ++i)
        b.f32(3049.0f - i);
    for (int i = 0; i < 5; ++i)
        b.f32(10.0f + i);
    for (int i = 0; i < 5; ++i)
        b.f32(3051.0f + i);
    for (int i = 0; i < 5; ++i)
        b.f32(20.0f + i);
    Send(101, b);
    const QUOTEREC& r = Rec(SZ, 1);
    EXPECT_EQ(0xFFFFFFFFu, r.volume);
    EXPECT_FLOAT_EQ(3049.0f, r.bid[0].price);
    EXPECT_EQ(1400, r.bid[4].volume);
    EXPECT_FLOAT_EQ(3055.0f, r.ask[4].price);
    EXPECT_EQ(9, r.dealCount);
    // Full batches leave the counters alone.
    EXPECT_EQ(0, Counter(frame->m_UpDownSZ, 56));
}

// The best levels come with every batch, the deeper ones only with the full batch: after a newer
// best price the book keeps only the levels beyond it, in order, and a side without a best price
// is empty (a suspended share shows no 买一 of its own).
// The logon's first round can come ahead of a market's table (Shenzhen's is pushed, Shanghai's is
// the reply): a batch naming a market whose table is not here waits for it and is applied when it
// comes, its other market's records at once and only once.
TEST_F(FrameQuotesTest, ABatchAheadOfItsMarketsTableWaitsForIt)
{
    // Neither table yet: the batch waits for each.
    frame = std::make_unique<CMainFrameQuotes>();
    Bytes both = Head(0x2203, 2);
    Standard(both, SH, 1, At(92900), 10.0f, 10.1f, 10.2f, 50, 80);
    Standard(both, SZ, 0, At(92900), 20.0f, 20.1f, 20.2f, 60, 90);
    Send(102, both);
    {
        auto sz = MarketTable(SZ, {"000001", "399001"});
        frame->OnMarketTable(reinterpret_cast<tagMarket*>(sz.data()));
        auto sh = MarketTable(SH, {"000001", "600000"});
        frame->OnMarketTable(reinterpret_cast<tagMarket*>(sh.data()));
        EXPECT_FLOAT_EQ(10.0f, Rec(SH, 1).prevClose);
        EXPECT_FLOAT_EQ(20.0f, Rec(SZ, 0).prevClose);
    }

    frame = std::make_unique<CMainFrameQuotes>();
    auto sz = MarketTable(SZ, {"000001", "399001"});
    frame->OnMarketTable(reinterpret_cast<tagMarket*>(sz.data()));
    Bytes init = Head(0x2203, 2);
    Standard(init, SH, 0, At(93000), 3000.0f, 3010.0f, 3020.0f, 500, 80);
    Standard(init, SZ, 1, At(93000), 9000.0f, 9010.0f, 8990.0f, 700, 90);
    Send(102, init);
    EXPECT_FLOAT_EQ(9000.0f, Rec(SZ, 1).prevClose);
    // A later short record of the Shenzhen index: the replay must not take it back.
    Bytes later = Head(0x2202, 1);
    Short(later, SZ, 1, At(93100), 8980.0f, 800, 2);
    Send(103, later);
    ASSERT_EQ(8000u, Rec(SZ, 1).volume);

    auto sh = MarketTable(SH, {"000001", "600000"});
    frame->OnMarketTable(reinterpret_cast<tagMarket*>(sh.data()));
    const QUOTEREC& x = Rec(SH, 0);
    EXPECT_FLOAT_EQ(3000.0f, x.prevClose);
    EXPECT_FLOAT_EQ(3020.0f, x.latest);
    EXPECT_FLOAT_EQ(20.0f, x.change);
    EXPECT_EQ(5000u, x.volume);
    EXPECT_EQ(0, x.curVolume);
    EXPECT_FLOAT_EQ(8980.0f, Rec(SZ, 1).latest);
    EXPECT_EQ(8000u, Rec(SZ, 1).volume);
    // Applied once: the table coming again replays nothing.
    Rec(SH, 0).latest = 3030.0f;
    frame->OnMarketTable(reinterpret_cast<tagMarket*>(sh.data()));
    EXPECT_FLOAT_EQ(3030.0f, Rec(SH, 0).latest);
}

TEST_F(FrameQuotesTest, ANewerBestPriceNeverLeavesTheBookCrossed)
{
    struct Case
    {
        const char* what;
        float bid1, ask1;
        std::vector<long> bids, asks; // the prices left in cents, best first
    } cases[] = {
        {"unchanged", 10.00f, 10.01f, {1000, 999, 998, 997, 996}, {1001, 1002, 1003, 1004, 1005}},
        {"risen two ticks", 10.02f, 10.03f, {1002, 999, 998, 997, 996}, {1003, 1004, 1005}},
        {"fallen three ticks", 9.97f, 9.98f, {997, 996}, {998, 1002, 1003, 1004, 1005}},
        {"no bids", 0.0f, 10.01f, {}, {1001, 1002, 1003, 1004, 1005}},
        {"nothing (suspended)", 0.0f, 0.0f, {}, {}},
    };
    for (const Case& c : cases) {
        Bytes full = Head(0x2201, 1);
        full.u16(SH).u16(2).i32(At(100000)).f32(10.0f).f32(10.0f).f32(10.1f).f32(9.9f).f32(10.0f);
        full.f32(100).f32(100000).u16(9).u16(0);
        for (int i = 0; i < 5; ++i)
            full.f32(10.00f - 0.01f * i);
        for (int i = 0; i < 5; ++i)
            full.f32(10.0f + i);
        for (int i = 0; i < 5; ++i)
            full.f32(10.01f + 0.01f * i);
        for (int i = 0; i < 5; ++i)
            full.f32(20.0f + i);
        Send(101, full);
        Bytes brief = Head(0x2202, 1);
        brief.u16(SH).u16(2).i32(At(100003)).f32(10.0f).f32(101).f32(101000).u16(10).u8(1).u8(0);
        brief.f32(c.bid1).f32(c.ask1);
        Send(103, brief);
        const QUOTEREC& r = Rec(SH, 2);
        std::vector<long> bids, asks;
        for (int i = 0; i < 5; ++i) {
            if (r.bid[i].price > 0)
                bids.push_back(std::lround(r.bid[i].price * 100));
            else
                EXPECT_EQ(0, r.bid[i].volume) << c.what << " bid " << i;
            if (r.ask[i].price > 0)
                asks.push_back(std::lround(r.ask[i].price * 100));
            else
                EXPECT_EQ(0, r.ask[i].volume) << c.what << " ask " << i;
        }
        EXPECT_EQ(c.bids, bids) << c.what;
        EXPECT_EQ(c.asks, asks) << c.what;
    }
}

TEST_F(FrameQuotesTest, ThePriceWindowFillsThenSlides)
{
    struct Step
    {
        int hhmmss;
        float latest;
        int windowIndex;
        float window[5];
    } steps[] = {
        {93000, 10, 0, {10, 0, 0, 0, 0}},   {93100, 11, 1, {10, 11, 0, 0, 0}},  {93400, 14, 4, {10, 11, 0, 0, 14}},
        {93500, 15, 5, {11, 0, 0, 14, 15}}, {93530, 16, 5, {11, 0, 0, 14, 16}}, {93600, 17, 6, {0, 0, 14, 16, 17}},
    };
    for (const Step& s : steps) {
        Bytes b = Head(0x2203, 1);
        Standard(b, SH, 2, At(s.hhmmss), 10.0f, 10.0f, s.latest, 1);
        Send(102, b);
        QUOTEREC& r = Rec(SH, 2);
        EXPECT_EQ(s.windowIndex, CMainFrameQuotes::WindowIndex(r)) << s.hhmmss;
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(s.window[i], CMainFrameQuotes::PriceWindow(r)[i]) << s.hhmmss << " slot " << i;
    }
    EXPECT_NEAR((16.0f - 11.0f) / 11.0f * 100, CMainFrameQuotes::Speed(Rec(SH, 2)), 1e-3);
}

TEST_F(FrameQuotesTest, FinanceFiguresAndTheirZeroGuards)
{
    KEYFINANCEDATA* fin = (KEYFINANCEDATA*)calloc(3, sizeof(KEYFINANCEDATA));
    const char* codes[3] = {"600000", "600001", "600002"};
    const float shares[3] = {1000.0f, 0.000001f, 1000.0f};
    const float eps[3] = {0.5f, 0.5f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        fin[i].market = SH;
        strncpy(fin[i].code, codes[i], 10);
        fin[i].reportDate = 20250630;
        fin[i].floatShares = shares[i];
        fin[i].eps = eps[i];
        fin[i].navps = 4.0f;
    }
    frame->m_pFinData = fin;
    frame->m_nFinCount = 3;
    Bytes b = Head(0x2203, 3);
    for (int i = 1; i <= 3; ++i)
        Standard(b, SH, i, At(100000), 10.0f, 10.0f, 10.0f, 100);
    Send(102, b);
    EXPECT_FLOAT_EQ(10000.0f * 100 / 1000 / 1000, Rec(SH, 1).turnover);
    EXPECT_FLOAT_EQ(10.0f, Rec(SH, 1).peRatio); // 0.5 × 4 ÷ 2 = 1 a year
    EXPECT_FLOAT_EQ(2.5f, Rec(SH, 1).pbRatio);
    EXPECT_EQ(0.0f, Rec(SH, 2).turnover);
    EXPECT_EQ(0.0f, Rec(SH, 3).peRatio);
}

TEST_F(FrameQuotesTest, BodiesThatDoNotFitAreDropped)
{
    Bytes b = Head(0x2203, 2);
    Standard(b, SH, 1, At(100000), 10.0f, 10.0f, 11.0f, 10);
    Standard(b, SH, 2, At(100000), 10.0f, 10.0f, 11.0f, 10);
    struct Case
    {
        const char* name;
        long long length;
        int count;
    } cases[] = {
        {"one byte short", b.size() - 1, 2},
        {"unknown length", -1, 2},
        {"a negative count", b.size(), -3},
        {"a count beyond the body", b.size(), 3},
    };
    for (const Case& c : cases) {
        Bytes bad = b;
        tv::PutU16(&bad.s[7], (uint16_t)c.count);
        Send(102, bad, c.length);
        EXPECT_EQ(0, Rec(SH, 1).time) << c.name;
    }
    Bytes minutes;
    minutes.u16(0x2301).u8(1).i32(0).u16(SH).u16(1).zeros(4).f32(10).f32(10).i32(2).zeros(28);
    Send(1, minutes);
    EXPECT_EQ(0.0f, Rec(SH, 1).prevClose);
    Bytes ranking;
    ranking.u16(0x2304).u8(1).i32(0).zeros(8 + 6000 - 1);
    frame->m_RankTables[0][0].volume = 7;
    Send(17, ranking);
    EXPECT_EQ(7, frame->m_RankTables[0][0].volume);
}

TEST_F(FrameQuotesTest, PushedMinutesRebuildTheWindowNewestFirst)
{
    Bytes b;
    b.u16(0x2301).u8(1).i32(0).u16(SH).u16(1).zeros(4).f32(9.0f).f32(9.5f).i32(7);
    const int times[7] = {93000, 93100, 93130, 93200, 93300, 93400, 93500};
    for (int i = 0; i < 7; ++i)
        b.i32(At(times[i])).zeros(8).f32(10.0f + i).zeros(12);
    // The record's change was of an older price: it follows the pushed latest price.
    Rec(SH, 1).prevClose = 9.0f;
    Rec(SH, 1).latest = 8.0f;
    Rec(SH, 1).change = -1.0f;
    Rec(SH, 1).changeRatio = -1.0f / 9.0f;
    Send(1, b);
    QUOTEREC& r = Rec(SH, 1);
    EXPECT_FLOAT_EQ(9.0f, r.prevClose);
    EXPECT_FLOAT_EQ(9.5f, r.open);
    EXPECT_FLOAT_EQ(16.0f, r.latest);
    EXPECT_FLOAT_EQ(7.0f, r.change);
    EXPECT_FLOAT_EQ(7.0f / 9.0f, r.changeRatio);
    // Newest first, one record a minute: minute 5 takes the top slot, then minutes 4 to 1 their
    // own slots (4 over 5's), the later record of minute 1 first.
    const float expect[5] = {0, 12, 13, 14, 15};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(expect[i], CMainFrameQuotes::PriceWindow(r)[i]) << i;
    EXPECT_EQ(kDay, theApp.m_nQuoteDate);
}

TEST_F(FrameQuotesTest, RankingBlocksFillTablesOneToNineByTheirMap)
{
    Bytes b;
    b.u16(0x2304).u8(1).i32(0).zeros(8);
    for (int block = 0; block < 10; ++block)
        for (int row = 0; row < 10; ++row)
            b.u16(SH).zeros(10 + 32).f32(0).f32(0).i32(block * 100 + row).f32(0);
    frame->m_RankTables[9][0].volume = 4242;
    Send(17, b);
    const int blockOf[9] = {0, 1, 2, 3, 4, 6, 9, 7, 8};
    for (int table = 0; table < 9; ++table)
        for (int row = 0; row < 10; ++row)
            EXPECT_EQ(blockOf[table] * 100 + row, frame->m_RankTables[table][row].volume) << table;
    EXPECT_EQ(4242, frame->m_RankTables[9][0].volume);
}

TEST_F(FrameQuotesTest, SortedInsertionAndTheMarketTableDate)
{
    // 600000, 600001, 600002 at cache places 1, 2, 3.
    for (int i = 1; i <= 3; ++i) {
        Rec(SH, i).latest = 10.0f;
        Rec(SH, i).gainRatio = (float)i;
    }
    auto def = [&](int i) {
        stockDefine s = {};
        s.index = -1;
        s.market = SH;
        std::snprintf(s.code, sizeof(s.code), "%06d", (600000 + i - 1) % 1000000);
        return s;
    };
    CArray<stockDefine> list;
    EXPECT_TRUE(frame->InsertSortedStock(def(3), &list, 7, 0, -1));
    EXPECT_TRUE(frame->InsertSortedStock(def(1), &list, 7, 0, 0));
    EXPECT_TRUE(frame->InsertSortedStock(def(2), &list, 7, 0, 1));
    ASSERT_EQ(3, (int)list.GetSize());
    EXPECT_STREQ("600000", list[0].code);
    EXPECT_STREQ("600001", list[1].code);
    EXPECT_STREQ("600002", list[2].code);
    // An equal stock goes where the element found is.
    EXPECT_TRUE(frame->InsertSortedStock(def(2), &list, 7, 0, 2));
    EXPECT_EQ(4, (int)list.GetSize());
    EXPECT_STREQ("600001", list[1].code);
    EXPECT_STREQ("600001", list[2].code);
    Rec(SH, 2).latest = 0.0f;
    EXPECT_FALSE(frame->InsertSortedStock(def(2), &list, 7, 0, 3));

    // Timer 2: date 1 takes the first known trade date, then a newer trade date asks once.
    theApp.m_nMarketPending = 1;
    theApp.m_nQuoteDate = 0;
    EXPECT_FALSE(frame->MarketTableDue(true));
    theApp.m_nQuoteDate = kDay;
    EXPECT_FALSE(frame->MarketTableDue(true));
    EXPECT_EQ(kDay, theApp.m_nMarketPending);
    theApp.m_nQuoteDate = kDay + 1;
    EXPECT_FALSE(frame->MarketTableDue(false));
    EXPECT_TRUE(frame->MarketTableDue(true));
    EXPECT_EQ(0, theApp.m_nMarketPending);
    EXPECT_FALSE(frame->MarketTableDue(true));
    auto table = MarketTable(SH, {"600000"});
    frame->OnMarketTable(reinterpret_cast<tagMarket*>(table.data()));
    EXPECT_EQ(kDay + 1, theApp.m_nMarketPending);
}
