/*
 * Checks how CDataMng turns received and downloaded records into scaled integer bars, keeps them
 * in files per market and stock, and hands them back. The fixture starts a store over a small
 * quote cache; the tests push records in, then read the files' bytes or ask through GetData and
 * the Load calls. Intraday minutes are written by another thread, so FlushFiles has to come before
 * a look at their file. Arrays that a Load call or a reply allocates belong to the caller. The
 * last test covers the list of refresh requests and their windows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tickvault/BarConversion.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/DataMng.h"
#include "tickvault/tests/TickvaultFixture.h"

namespace {

// Prices are integers, 10000 to one: the default close 100000 is 10.0, with high and low 0.1 away.
// Tests pass tiny closes such as 1 or 2 as marks, to see later which bar survived.
UNIKDATA Bar(int date, int time = 0, int close = 100000, int volume = 10)
{
    return UNIKDATA {date, time, close, close + 1000, close - 1000, close, volume, volume * 10};
}

// Day and five-minute files share this layout: a four-byte count, then the bars.
std::string BarFile(const std::vector<UNIKDATA>& bars)
{
    std::string bytes(4, '\0');
    const int32_t n = (int32_t)bars.size();
    memcpy(bytes.data(), &n, 4);
    bytes.append((const char*)bars.data(), bars.size() * sizeof(UNIKDATA));
    return bytes;
}

// The number of bars comes from the length of the bytes, not from the stored count, so it shows
// what is really on disk. The bytes must be at least head long, as the unsigned difference would
// wrap.
std::vector<UNIKDATA> ParseBars(const std::string& bytes, size_t head = 4)
{
    std::vector<UNIKDATA> bars((bytes.size() - head) / sizeof(UNIKDATA));
    memcpy(bars.data(), bytes.data() + head, bars.size() * sizeof(UNIKDATA));
    return bars;
}

tagRCV_HISTORY_STRUCTEx Received(int date, int time, float close)
{
    return tagRCV_HISTORY_STRUCTEx {
        (int32_t)tv::LocalSeconds(date, time), close, close + 0.1f, close - 0.1f, close, 1000.0f, 123456.0f};
}

// The braces zero the request, so a code shorter than 20 characters ends in a zero and the fields
// a test leaves alone are 0.
_DM_REQ_DATA Request(uint16_t market, const char16_t* code)
{
    _DM_REQ_DATA r {};
    r.market = market;
    for (int i = 0; code[i] != 0 && i < 20; ++i)
        r.code[i] = code[i];
    return r;
}

} // namespace

class HistoryStore : public TickvaultTest
{
protected:
    void SetUp() override
    {
        TickvaultTest::SetUp();
        store = std::make_unique<CDataMng>();
        store->InitializeSystem();
        // The order matters: tagStockID {MARKET_SH, 1} in the tests means the second record here,
        // 600000. The cache also holds an index and a stock for each market, because the two are
        // scaled differently.
        FillCache(MARKET_SH, {Quote(MARKET_SH, "000001", "Index"), Quote(MARKET_SH, "600000", "Stock")});
        FillCache(MARKET_SZ, {Quote(MARKET_SZ, "000002", "Stock"), Quote(MARKET_SZ, "399001", "Index")});
    }
    void TearDown() override
    {
        // The reverse of SetUp: the store goes first, so that it does not outlive what the base
        // fixture made.
        store.reset();
        TickvaultTest::TearDown();
    }
    // For replies made of bars: the deleter frees the array and then the reply, and a null reply
    // stays a null pointer. The request is taken by value, so callers can change and reuse theirs.
    // Minute replies have another type with a second array, and their tests free them by hand.
    std::unique_ptr<DM_RET_UNIKDATA, void (*)(DM_RET_UNIKDATA*)> Get(DWORD type, _DM_REQ_DATA req)
    {
        return {static_cast<DM_RET_UNIKDATA*>(store->GetData(type, 0, &req)), [](DM_RET_UNIKDATA* r) {
                    if (r != nullptr)
                        delete[] r->data;
                    delete r;
                }};
    }
    std::unique_ptr<CDataMng> store;
};

TEST(BarConversion, PricesAndScaling)
{
    // The float nearest 9.87 lies just below it and scales to about 98699.999, so the price has to
    // be rounded, not cut off.
    EXPECT_EQ(tv::PriceToInt(9.87f), 98700);
    EXPECT_EQ(tv::PriceToInt(0.01f), 100);
    EXPECT_EQ(tv::PriceToInt(1e30), 0); // does not fit: from outside, taken as no price
    EXPECT_EQ(tv::PriceToInt(std::nan("")), 0);
    // DAYDATA puts the close before high and low: 10.5 is the close here and 11.0 the high.
    const DAYDATA rec {20240304, 10.0f, 10.5f, 11.0f, 9.5f, 12345u, 98765.9};
    const UNIKDATA stock = tv::DayDataToBar(rec, false, 0);
    // A stock's volume is divided by 100 and its amount only loses the fraction. An index has its
    // volume divided by 10 and its amount by 10000, so 98765.9 becomes 9.
    EXPECT_EQ(stock.volume, 123);
    EXPECT_EQ(stock.close, 105000);
    EXPECT_EQ(stock.high, 110000);
    EXPECT_EQ(stock.low, 95000);
    EXPECT_EQ(stock.amount, 98765);
    const UNIKDATA index = tv::DayDataToBar(rec, true, 0);
    EXPECT_EQ(index.volume, 1234);
    EXPECT_EQ(index.amount, 9);

    const tagRCV_HISTORY_STRUCTEx recs[4] = {Received(20240304, 93100, 9.87f),
                                             Received(20240304, 93100, 9.9f),
                                             {0, 1, 1, 1, 1, 1, 1},
                                             Received(20240304, 93245, 9.9f)};
    std::vector<UNIKDATA> bars;
    // Of four records two remain: the second repeats the minute of the first, which wins with
    // 9.87, and the third has no time.
    tv::HistoryToBars(recs, 4, true, false, bars);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].close, 98700);
    EXPECT_EQ(bars[0].time, 93100);
    EXPECT_EQ(bars[1].time, 93200); // seconds dropped
    EXPECT_EQ(bars[0].amount, 123456);
    // As daily bars of an index: no time of day, and 123456 / 10000 gives 12. The earlier bars in
    // the vector are replaced.
    tv::HistoryToBars(recs, 1, false, true, bars);
    EXPECT_EQ(bars[0].time, 0);
    EXPECT_EQ(bars[0].amount, 12);
}

TEST_F(HistoryStore, RequestsBeforeInitialisationAndUnknownTypes)
{
    CDataMng fresh;
    _DM_REQ_DATA req = Request(MARKET_SH, u"600000");
    EXPECT_EQ(fresh.GetData(DM_DAYDATA, 0, &req), nullptr);
    EXPECT_EQ(store->GetData(6, 0, &req), nullptr);
    EXPECT_TRUE(Exists(PathOf("Data/Tick/Sh")));
    EXPECT_TRUE(Exists(PathOf("Profile/Att")));
}

TEST_F(HistoryStore, CodesThatCannotNameAFileAreRefused)
{
    const DAYDATA rec {20240304, 10, 10, 10, 10, 100, 100};
    // Path parts, a separator, nothing at all, ten digits and a blank: the code becomes a file
    // name, so these must be stopped before a path is built from them.
    for (const char16_t* code : {u"../../x", u"a\\b", u"", u"1234567890", u"60 00"}) {
        store->UpdateDayData(&rec, 1, MARKET_SH, code);
        UNIKDATA* bars = nullptr;
        LONG n = 0;
        EXPECT_FALSE(store->LoadDayData(bars, n, MARKET_SH, code));
    }
    // Counts the entries of the folder: the refused codes left nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("Data/Day/Sh")),
                            std::filesystem::directory_iterator()),
              0);
}

TEST_F(HistoryStore, MinuteFiles)
{
    std::vector<RTMINDATA> mins(3);
    for (int i = 0; i < 3; ++i)
        mins[i] = RTMINDATA {10.0f + i, 100 * i, 1000.0 * i, 5, 6};
    std::vector<RTMINDATA_EXT> ext(3);
    ext[2].data[7] = 9;
    store->UpdateMinData(mins.data(), 3, 20240304, MARKET_SZ, u"000002", ext.data());
    CDataMng::FlushFiles();
    // Eight bytes of date and count, three minutes of 24 bytes and three extensions of 8: 104 in
    // all.
    EXPECT_EQ(ReadBytes(PathOf("Data/Min/Sz/000002.dat")).size(), 8u + 3 * 24 + 3 * 8);

    _DM_REQ_DATA req = Request(MARKET_SZ, u"000002");
    req.date = 20240304;
    auto* today = static_cast<DM_RET_RTMINDATA*>(store->GetData(DM_MINDATA, 0, &req));
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->count, 3);
    EXPECT_EQ(today->data[2].price, 12.0f);
    EXPECT_EQ(today->ext[2].data[7], 9);
    delete[] today->data;
    delete[] today->ext;
    delete today;

    req.date = 20240305; // the file holds yesterday
    // The reply is not null but carries the day of the file instead of the day asked for, with no
    // minutes, so the caller can tell the two apart.
    auto* other = static_cast<DM_RET_RTMINDATA*>(store->GetData(DM_MINDATA, 0, &req));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->date, 20240304);
    EXPECT_EQ(other->count, 0);
    EXPECT_EQ(other->data, nullptr);
    delete[] other->ext;
    delete other;

    // More minutes than a day has are refused; a day file over 242 keeps the old one.
    std::vector<RTMINDATA> tooMany(243);
    EXPECT_TRUE(store->SaveHisRtData(mins.data(), 3, MARKET_SZ, u"000002", 20240304));
    EXPECT_FALSE(store->SaveHisRtData(tooMany.data(), 243, MARKET_SZ, u"000002", 20240304));
    RTMINDATA* back = nullptr;
    int count = 0;
    // The refused save must not have touched the three minutes stored before it.
    ASSERT_TRUE(store->LoadHisRtData(back, count, MARKET_SZ, u"000002", 20240304));
    EXPECT_EQ(count, 3);
    delete[] back;
    // Reading a stock with no intraday history yet makes its folder, once the market's exists.
    EXPECT_FALSE(store->LoadHisRtData(back, count, MARKET_SZ, u"000009", 20240304));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("Data/Hisrt/Sz/000009")));
    auto* his = static_cast<DM_RET_RTMINDATA*>(store->GetData(DM_HISRTDATA, 0, &req));
    EXPECT_EQ(his->count, 0); // 20240305 was never stored
    delete[] his->data;
    delete his;

    // A file shorter than its count is ignored.
    std::string bytes = ReadBytes(PathOf("Data/Min/Sz/000002.dat"));
    // 40 bytes are the head and one and a third minutes, while the count still says three.
    WriteBytes(PathOf("Data/Min/Sz/000002.dat"), bytes.substr(0, 40));
    RTMINDATA* recs = nullptr;
    RTMINDATA_EXT* recExt = nullptr;
    int date = 0;
    EXPECT_FALSE(store->LoadMinData(recs, count, date, MARKET_SZ, u"000002", recExt));
    EXPECT_EQ(recs, nullptr);
}

// The day's minutes go to disk on the writer thread: a read sees each day given at once, the
// disk ends with the last, and no temporary file is left beside it.
TEST_F(HistoryStore, MinutesWrittenLaterAreReadAtOnce)
{
    std::vector<RTMINDATA> mins(240);
    for (int round = 1; round <= 50; ++round) {
        // Counts run from 5 to 201. The price changes with the round in every minute written, so a
        // read that returned an older round would show in both count and price.
        const int count = 1 + round * 4;
        for (int i = 0; i < count; ++i)
            mins[(size_t)i] = RTMINDATA {10.0f + (float)round, 100 * i, 1000.0 * i, 5, 6};
        store->UpdateMinData(mins.data(), count, 20240304, MARKET_SH, u"600000", nullptr);
        RTMINDATA* read = nullptr;
        RTMINDATA_EXT* ext = nullptr;
        int n = 0, date = 0;
        // No flush before this read: it has to find the minutes even if they are not on disk yet.
        ASSERT_TRUE(store->LoadMinData(read, n, date, MARKET_SH, u"600000", ext)) << round;
        EXPECT_EQ(n, count) << round;
        EXPECT_EQ(read[n - 1].price, 10.0f + (float)round) << round;
        delete[] read;
        delete[] ext;
    }
    CDataMng::FlushFiles();
    const std::string bytes = ReadBytes(PathOf("Data/Min/Sh/600000.dat"));
    ASSERT_EQ(bytes.size(), 8u + 201 * sizeof(RTMINDATA));
    float last = 0;
    // The last of the 201 minutes starts after the head and 200 others, and the price is its first
    // field: 10 + 50.
    memcpy(&last, bytes.data() + 8 + 200 * sizeof(RTMINDATA), sizeof(last));
    EXPECT_EQ(last, 60.0f);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("Data/Min/Sh")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(HistoryStore, DayFilesAreSplicedAndMustFitTheirCount)
{
    // The stored closes 1, 2 and 3 mark the old bars. The reply covers 0304 to 0306, so it
    // replaces the first two, adds 0306 and leaves 0301 and 0307 around it.
    WriteBytes(PathOf("Data/Day/Sh/600000.dat"),
               BarFile({Bar(20240301), Bar(20240304, 0, 1), Bar(20240305, 0, 2), Bar(20240307, 0, 3)}));
    const tagRCV_HISTORY_STRUCTEx recs[3] = {Received(20240304, 0, 10), Received(20240305, 0, 11),
                                             Received(20240306, 0, 12)};
    store->UpdateEngineDayData(recs, 3, tagStockID {MARKET_SH, 1});
    const auto bars = ParseBars(ReadBytes(PathOf("Data/Day/Sh/600000.dat")));
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_EQ(bars[0].close, 100000);
    EXPECT_EQ(bars[1].close, 100000); // the received bar, not the stored one
    EXPECT_EQ(bars[3].date, 20240306);
    EXPECT_EQ(bars[4].date, 20240307);
    // Shares per trading minute, as the standard batch sends it (the bars hold lots).
    EXPECT_EQ(mng->FindRecord(MARKET_SH, 1)->avgMinVolume5, (10 + 3 * 1000 + 10) * 100 / 1210);
    EXPECT_EQ(store->Evg5Volume(MARKET_SH, u"600000"), (10 + 3 * 1000 + 10) * 100 / 1210);

    std::string bytes = ReadBytes(PathOf("Data/Day/Sh/600000.dat"));
    // One stray byte and the length no longer fits the count, so the file gives neither bars nor
    // an average.
    WriteBytes(PathOf("Data/Day/Sh/600000.dat"), bytes + "x");
    EXPECT_EQ(Get(DM_DAYDATA, Request(MARKET_SH, u"600000")).get(), nullptr);
    EXPECT_EQ(store->Evg5Volume(MARKET_SH, u"600000"), 0);
    // Received bars never destroy a file they cannot read: it is replaced by what came.
    store->UpdateEngineDayData(recs, 3, tagStockID {MARKET_SH, 1});
    EXPECT_EQ(ParseBars(ReadBytes(PathOf("Data/Day/Sh/600000.dat"))).size(), 3u);
    // An unknown stock stores nothing.
    store->UpdateEngineDayData(recs, 3, tagStockID {MARKET_SH, 9});
    EXPECT_FALSE(Exists(PathOf("Data/Day/Sh/.dat")));
}

// A chart's reply mostly repeats what the store holds: the same records leave the file (and
// the disk flush of replacing it) alone, new ones replace it.
TEST_F(HistoryStore, RecordsAlreadyHeldLeaveTheirFileAsItIs)
{
    // Replacing a file by renaming a new one over it changes the inode, as both exist for a
    // moment; a file left alone keeps its number. 0 stands for a missing file.
    auto inode = [this](const char* rel) {
        struct stat st
        {};
        return ::stat(PathOf(rel).c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    std::vector<RTMINDATA> mins(3);
    for (int i = 0; i < 3; ++i)
        mins[i] = RTMINDATA {10.0f + i, 100 * i, 1000.0 * i, 5, 6};
    store->UpdateMinData(mins.data(), 3, 20240304, MARKET_SZ, u"000002", nullptr);
    CDataMng::FlushFiles();
    const ino_t minutes = inode("Data/Min/Sz/000002.dat");
    ASSERT_NE(minutes, ino_t(0));
    store->UpdateMinData(mins.data(), 3, 20240304, MARKET_SZ, u"000002", nullptr);
    CDataMng::FlushFiles();
    EXPECT_EQ(inode("Data/Min/Sz/000002.dat"), minutes);
    // A changed minute, one minute less (the held file begins with the same bytes) and another
    // day each replace it.
    const struct
    {
        int count, date;
        float price;
    } changes[] = {{3, 20240304, 13.5f}, {2, 20240304, 13.5f}, {2, 20240305, 13.5f}};
    // The cases build on each other: each differs from what the file then holds in one respect,
    // first the price, then the count, then the date.
    for (const auto& c : changes) {
        mins[1].price = c.price;
        const ino_t before = inode("Data/Min/Sz/000002.dat");
        store->UpdateMinData(mins.data(), c.count, c.date, MARKET_SZ, u"000002", nullptr);
        CDataMng::FlushFiles();
        EXPECT_NE(inode("Data/Min/Sz/000002.dat"), before) << c.count << " " << c.date;
        const std::string bytes = ReadBytes(PathOf("Data/Min/Sz/000002.dat"));
        ASSERT_EQ(bytes.size(), 8u + size_t(c.count) * sizeof(RTMINDATA));
        int32_t date = 0;
        memcpy(&date, bytes.data(), 4);
        EXPECT_EQ(date, c.date);
    }

    // Day bars spliced from a reply that brings nothing new.
    const tagRCV_HISTORY_STRUCTEx recs[2] = {Received(20240304, 0, 10), Received(20240305, 0, 11)};
    // Day files need no flush here: the bars are on disk when the call returns.
    store->UpdateEngineDayData(recs, 2, tagStockID {MARKET_SH, 1});
    const ino_t days = inode("Data/Day/Sh/600000.dat");
    store->UpdateEngineDayData(recs, 2, tagStockID {MARKET_SH, 1});
    EXPECT_EQ(inode("Data/Day/Sh/600000.dat"), days);
    const tagRCV_HISTORY_STRUCTEx next[1] = {Received(20240306, 0, 12)};
    store->UpdateEngineDayData(next, 1, tagStockID {MARKET_SH, 1});
    EXPECT_NE(inode("Data/Day/Sh/600000.dat"), days);
    EXPECT_EQ(ParseBars(ReadBytes(PathOf("Data/Day/Sh/600000.dat"))).size(), 3u);
}

TEST_F(HistoryStore, DownloadedDaysAndIndexScaling)
{
    const DAYDATA recs[2] = {{20240304, 3000, 3010, 3020, 2990, 12345, 1.5e10},
                             {20240305, 3010, 3020, 3030, 3000, 100, 2e9}};
    store->UpdateDayData(recs, 2, MARKET_SZ, u"399001");
    const auto bars = ParseBars(ReadBytes(PathOf("Data/Day/Sz/399001.dat")));
    ASSERT_EQ(bars.size(), 2u);
    // Index scaling again: 12345 / 10 and 1.5e10 / 10000. The stock below keeps its amount of 2e9
    // unscaled.
    EXPECT_EQ(bars[0].volume, 1234);
    EXPECT_EQ(bars[0].amount, 1500000);
    store->UpdateDayData(recs, 2, MARKET_SZ, u"000002");
    EXPECT_EQ(ParseBars(ReadBytes(PathOf("Data/Day/Sz/000002.dat")))[1].amount, 2000000000);
}

TEST_F(HistoryStore, FiveMinuteHistoryMerge)
{
    helper.quoteDate = 20240305;
    std::vector<UNIKDATA> old;
    for (int i = 0; i < 5; ++i)
        old.push_back(Bar(20240304, 93500 + i * 500));
    // Twenty bars already held for the current quote date, marked by a close of 1. The five of the
    // day before must survive the merge.
    for (int i = 0; i < 20; ++i)
        old.push_back(Bar(20240305, 93500 + i * 500, 1));
    WriteBytes(PathOf("Data/Hismin/Sh/600000_his.dat"), BarFile(old));
    std::vector<tagRCV_HISTORY_STRUCTEx> recs;
    for (int i = 0; i < 30; ++i)
        recs.push_back(Received(20240305, 93500 + (i / 12) * 10000 + (i % 12) * 500, 8.0f));
    recs.push_back(Received(20240305, 140000, 0)); // today's bar still without a price
    store->UpdateEngineMinData(recs.data(), (int)recs.size(), tagStockID {MARKET_SH, 1});
    const auto bars = ParseBars(ReadBytes(PathOf("Data/Hismin/Sh/600000_his.dat")));
    // 5 old bars and 30 received ones: the twenty marked bars are gone, and the bar at 14:00 with
    // price 0 was left out.
    ASSERT_EQ(bars.size(), 35u);
    EXPECT_EQ(bars[4].date, 20240304);
    EXPECT_EQ(bars[5].close, 80000);
    EXPECT_EQ(bars.back().close, 80000);

    UNIKDATA last[4];
    int n = 0;
    ASSERT_TRUE(store->LoadLastHismin(last, 4, n, MARKET_SH, u"600000"));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(last[3].time, bars.back().time);
    // True appends a bar, making 36; false then overwrites the last one, so the count stays and
    // the close goes from 7 to 6.
    ASSERT_TRUE(store->FlushLastHismin(true, Bar(20240305, 150000, 7), MARKET_SH, u"600000"));
    ASSERT_TRUE(store->FlushLastHismin(false, Bar(20240305, 150000, 6), MARKET_SH, u"600000"));
    const auto flushed = ParseBars(ReadBytes(PathOf("Data/Hismin/Sh/600000_his.dat")));
    ASSERT_EQ(flushed.size(), 36u);
    EXPECT_EQ(flushed.back().close, 6);

    UNIKDATA* range = nullptr;
    LONG count = 0;
    ASSERT_TRUE(store->LoadHisMinData(range, count, MARKET_SH, u"600000", 20240304, 20240304));
    EXPECT_EQ(count, 5);
    delete[] range;
    // A range that begins after the last stored bar fails instead of giving an empty array.
    EXPECT_FALSE(store->LoadHisMinData(range, count, MARKET_SH, u"600000", 20250101, 0));
}

TEST_F(HistoryStore, DownloadedFiveMinuteBarsGetTimesAndOpeningRepair)
{
    std::vector<DAYDATA> recs(3);
    recs[0] = {20240304, 0, 0, 0, 0, 100, 1000};             // 09:35 without prices
    recs[1] = {20240304, 0, 10.5f, 10.6f, 10.4f, 100, 1000}; // 09:40, close but no open
    recs[2] = {20240304, 10.5f, 10.6f, 10.7f, 10.5f, 100, 1000};
    // These records carry a date but no time, so the times follow from their position: 09:35,
    // 09:40 and so on. The missing open of the second bar comes out equal to its close, 10.5. The
    // first bar, without prices, takes those of the second: its high is 10.6, not the 10.7 of the
    // third.
    store->UpdateHisMinData(recs.data(), 3, MARKET_SH, u"600000");
    const auto bars = ParseBars(ReadBytes(PathOf("Data/Hismin/Sh/600000_his.dat")));
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].time, 93500);
    EXPECT_EQ(bars[1].time, 94000);
    EXPECT_EQ(bars[1].open, 105000);
    EXPECT_EQ(bars[0].open, 105000);
    EXPECT_EQ(bars[0].close, 105000);
    EXPECT_EQ(bars[0].high, 106000);
}

TEST_F(HistoryStore, Ticks)
{
    std::vector<UNIKDATA> ticks = {Bar(20240304, 93001, 1), Bar(20240304, 93002, 2), Bar(20240304, 93002, 3),
                                   Bar(20240305, 93001, 4), Bar(20240305, 100000, 5)};
    store->UpdateTickData(ticks.data(), (int)ticks.size(), MARKET_SH, u"600000");
    UNIKDATA* back = nullptr;
    int count = 0, last = 0;
    ASSERT_TRUE(store->LoadTickData(back, count, last, MARKET_SH, u"600000"));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(last, 20240305);
    delete[] back;

    _DM_REQ_DATA req = Request(MARKET_SH, u"600000");
    // Mode 1 gives the latest records, oldest first: two of them are the closes 4 and 5.
    req.tickMode = 1;
    req.count = 2;
    auto latest = Get(DM_TICKDATA, req);
    ASSERT_EQ(latest->count, 2);
    EXPECT_EQ(latest->data[0].close, 4);
    req.count = 100;
    EXPECT_EQ(Get(DM_TICKDATA, req)->count, 4); // the repeated time is filtered out

    req.tickMode = 3;
    req.date = 20240304;
    req.beginTime = 93001;
    req.endDate = 20240305;
    req.endTime = 100000;
    // Mode 3 leaves out both ends: the ticks 1 and 5 lie exactly on them. Of the two at 09:30:02
    // the first stays, so 2 and 4 remain.
    auto range = Get(DM_TICKDATA, req);
    ASSERT_EQ(range->count, 2);
    EXPECT_EQ(range->data[0].close, 2);
    EXPECT_EQ(range->data[1].close, 4);

    req.tickMode = 2;
    req.spanKind = 1;
    req.count = 1;
    req.beginTime = 0;
    req.endTime = 235959;
    auto span = Get(DM_TICKDATA, req);
    EXPECT_EQ(span->count, 4); // one day back from the last record's day
    // An unknown span kind, like the unknown mode below, still gives a reply, with no ticks in it.
    req.spanKind = 9;
    EXPECT_EQ(Get(DM_TICKDATA, req)->count, 0);
    req.tickMode = 7;
    EXPECT_EQ(Get(DM_TICKDATA, req)->count, 0);
}

TEST_F(HistoryStore, RefreshRegistry)
{
    _DM_REFRESH_PARAM a {1, 2, MARKET_SH, "600000", CString(u"x")};
    _DM_REFRESH_PARAM b {1, 2, MARKET_SH, "600001", CString(u"x")};
    store->AddRefreshItem(a, 7);
    store->AddRefreshItem(a, 7);
    store->AddRefreshItem(a, 8);
    store->AddRefreshItem(b, 7);
    // The same request from another window shares one item, and the same window is not added
    // twice: a has windows 7 and 8, b has 7.
    ASSERT_EQ(store->GetRefreshItemCount(), 2);
    EXPECT_EQ(store->GetRefreshItem(0)->windows.GetSize(), 2);
    // Window 7 leaves both items. b has no window left and goes with it, while a stays for window
    // 8.
    store->RemoveRefreshItem(7);
    ASSERT_EQ(store->GetRefreshItemCount(), 1);
    EXPECT_EQ(store->GetRefreshItem(0)->windows[0], 8u);
    store->RemoveRefreshItem(8);
    EXPECT_EQ(store->GetRefreshItemCount(), 0);
}
