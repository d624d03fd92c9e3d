/*
 * Exercises the quote manager through its caches, its stock lists and its trade clock. Tests put
 * records in a market's cache with FillCache or send a market table through HandleStockList, which
 * also rebuilds the system lists that navigation and GetSysStockList read. The trade clock is the
 * helper's quoteDate and quoteTime: UpdateRecord moves it forward, and GetRecord measures a
 * record's age against it. Find looks a record up by code and FindRecord by its position in the
 * market table. The last test runs loads, rebuilds and reads on three threads, where a pointer
 * into a list may be used only while LockLists is held.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/tests/TickvaultFixture.h"

namespace {

// A market table of the given codes and names.
std::vector<BYTE> MarketTable(uint16_t market, const std::vector<std::pair<const char*, const char*>>& stocks)
{
    // Header and stocks form one block, zeroed so that fields not set here are 0. HandleStockList
    // is given a pointer into this vector, so the vector must outlive the call.
    std::vector<BYTE> block(sizeof(tagMarket) + stocks.size() * sizeof(tagMarketStock), 0);
    tagMarket* t = reinterpret_cast<tagMarket*>(block.data());
    t->market = market;
    t->count = (uint16_t)stocks.size();
    for (size_t i = 0; i < stocks.size(); ++i) {
        // strncpy pads a shorter code with zeros but writes no terminator after one of 10
        // characters, such as 1234567890.
        strncpy(t->Stocks()[i].code, stocks[i].first, 10);
        strncpy(t->Stocks()[i].name, stocks[i].second, 32);
    }
    return block;
}

// Takes a yyyymmdd date and an hhmmss time in local time, so At(20240305, 0) is that day's local
// midnight.
int32_t At(int date, int time) { return (int32_t)tv::LocalSeconds(date, time); }

} // namespace

class QuoteManager : public TickvaultTest
{};

// A quote from before the quote day is cleared when it is read, not when the day changes. Name,
// code and index stay, and the old latest price moves to prevClose: 9.5 becomes the previous close
// and latest becomes 0.
TEST_F(QuoteManager, GetRecordClearsAnEarlierDaysQuote)
{
    QUOTEREC a = Quote(MARKET_SH, "600000", "PFYH", 9.5f);
    a.time = At(20240304, 150000);
    QUOTEREC b = Quote(MARKET_SH, "600001", "B", 8.0f);
    FillCache(MARKET_SH, {a, b});
    helper.quoteDate = 20240305;

    QUOTEREC out;
    ASSERT_TRUE(mng->GetRecord(MARKET_SH, u"600000", out, false));
    EXPECT_EQ(out.latest, 0.0f);
    EXPECT_EQ(out.time, 0);
    EXPECT_STREQ(out.name, "PFYH");
    EXPECT_STREQ(out.code, "600000");
    EXPECT_EQ(out.index, 0);
    EXPECT_EQ(mng->Find(u"600000", MARKET_SH)->latest, 0.0f); // the cache holds the cleared record
    // The earlier day's last price stays as today's previous close (short batches bring none).
    EXPECT_EQ(out.prevClose, 9.5f);
    EXPECT_EQ(mng->Find(u"600000", MARKET_SH)->prevClose, 9.5f);
    // With the last argument true, a record that has no quote for the day is refused, though the
    // same call with false returns it.
    EXPECT_FALSE(mng->GetRecord(MARKET_SH, u"600000", out, true));
    EXPECT_FALSE(mng->GetRecord(MARKET_SH, u"600002", out, false));
    EXPECT_FALSE(mng->GetRecord(7, u"600000", out, false));

    // With the quote day equal to the record's own day nothing is cleared. The cache is filled
    // again because the reads above changed the stored record.
    helper.quoteDate = 20240304;
    QUOTEREC live = a;
    FillCache(MARKET_SH, {live, b});
    ASSERT_TRUE(mng->GetRecord(MARKET_SH, u"600000", out, true));
    EXPECT_EQ(out.latest, 9.5f);
}

TEST_F(QuoteManager, AnEarlierDayEndsAtTheQuoteDaysLocalMidnightAndFollowsTheQuoteDay)
{
    QUOTEREC late = Quote(MARKET_SH, "600000", "A", 9.5f);
    // One second separates this record from the next: 23:59:59 belongs to the earlier day and is
    // cleared, 00:00:00 belongs to the quote day and is kept.
    late.time = At(20240304, 235959);
    QUOTEREC midnight = Quote(MARKET_SH, "600001", "B", 8.0f);
    midnight.time = At(20240305, 0);
    QUOTEREC day = Quote(MARKET_SH, "600002", "C", 7.0f);
    day.time = At(20240305, 145959);
    FillCache(MARKET_SH, {late, midnight, day});
    helper.quoteDate = 20240305;

    QUOTEREC out;
    ASSERT_TRUE(mng->GetRecord(MARKET_SH, u"600000", out, false));
    EXPECT_EQ(out.time, 0) << "the last second of the day before";
    ASSERT_TRUE(mng->GetRecord(MARKET_SH, u"600001", out, false));
    EXPECT_EQ(out.time, midnight.time) << "the quote day's first second";
    ASSERT_TRUE(mng->GetRecord(MARKET_SH, u"600002", out, false));
    EXPECT_EQ(out.latest, 7.0f);

    // The next trading day: yesterday's quotes are cleared as they are read.
    helper.quoteDate = 20240306;
    ASSERT_TRUE(mng->GetRecord(MARKET_SH, u"600002", out, false));
    EXPECT_EQ(out.time, 0);
    // Clearing carries the last price over again, so 7.0 serves as the previous close of 6 March.
    EXPECT_EQ(out.prevClose, 7.0f);
    ASSERT_TRUE(mng->GetRecord(MARKET_SH, u"600001", out, false));
    EXPECT_EQ(out.time, 0);
}

TEST_F(QuoteManager, UpdateRecordMovesTheQuoteClockAndFillsRatios)
{
    FillCache(MARKET_SZ, {Quote(MARKET_SZ, "000001", "PAYH")});
    helper.quoteDate = 20240304;
    helper.quoteTime = 100000;
    QUOTEREC r = Quote(MARKET_SZ, "000001", "PAYH", 12.0f);
    // The time of day is earlier than the clock's 10:00:00 but the date is later, so the date has
    // to be compared first for the clock to move.
    r.time = At(20240305, 93100);
    r.open = 0;
    r.high = 13;
    ASSERT_TRUE(mng->UpdateRecord(&r));
    EXPECT_EQ(helper.quoteDate, 20240305);
    EXPECT_EQ(helper.quoteTime, 93100);
    // The record came with an open of 0, so its high of 13 is stored as 0.
    EXPECT_EQ(mng->Find(u"000001", MARKET_SZ)->high, 0.0f);
    r.time = At(20240305, 93000);
    mng->UpdateRecord(&r);
    EXPECT_EQ(helper.quoteTime, 93100); // an earlier time of the same day does not move it back
    // A code missing from the cache and an unknown market both make UpdateRecord return false; it
    // does not add records.
    QUOTEREC unknown = Quote(MARKET_SZ, "000002");
    EXPECT_FALSE(mng->UpdateRecord(&unknown));
    QUOTEREC other = Quote(77, "000001");
    EXPECT_FALSE(mng->UpdateRecord(&other));
}

// A new market table sets order, index and name, while quotes follow their codes. Code 600010
// moves from position 0 to 1 with its price of 3.5 and takes the table's new name.
TEST_F(QuoteManager, HandleStockListKeepsQuotesOfKnownCodes)
{
    QUOTEREC old = Quote(MARKET_SH, "600010", "OLD", 3.5f);
    FillCache(MARKET_SH, {old});
    auto table = MarketTable(MARKET_SH, {{"600000", "NEW A"}, {"600010", "RENAMED"}, {"1234567890", "BAD CODE"}});
    mng->HandleStockList(reinterpret_cast<tagMarket*>(table.data()));
    CQuoteCache* cache = mng->GetQuoteCache(MARKET_SH);
    ASSERT_EQ(cache->GetCount(), 3);
    const QUOTEREC* moved = mng->Find(u"600010", MARKET_SH);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->index, 1);
    EXPECT_EQ(moved->latest, 3.5f);
    EXPECT_STREQ(moved->name, "RENAMED");
    EXPECT_STREQ(mng->FindRecord(MARKET_SH, 0)->name, "NEW A");
    // The refused stock still occupies its position with an empty code, so later stocks keep the
    // index the table gave them. It is left out of the system list, which has 2 entries against
    // the cache's 3.
    EXPECT_STREQ(mng->FindRecord(MARKET_SH, 2)->code, ""); // a code of 10 characters is not taken
    EXPECT_EQ(mng->FindRecord(MARKET_SH, 3), nullptr);
    EXPECT_EQ(mng->FindRecord(MARKET_SH, -1), nullptr);
    ASSERT_NE(mng->GetSysStockList(2), nullptr);
    EXPECT_EQ(mng->GetSysStockList(2)->GetSize(), 2);

    // A table for MARKET_BK must not disturb the Shanghai cache.
    auto other = MarketTable(MARKET_BK, {{"bk0001", "X"}});
    mng->HandleStockList(reinterpret_cast<tagMarket*>(other.data()));
    EXPECT_EQ(cache->GetCount(), 3);
}

// Next and previous wrap at the ends of the 12 stocks, and a code that is not in the list starts
// again at the first. With an empty list the output arguments are left as they were.
TEST_F(QuoteManager, NavigationWrapsAround)
{
    std::vector<QUOTEREC> sh;
    for (int i = 0; i < 12; ++i) {
        char code[8];
        snprintf(code, sizeof code, "6000%02d", i % 100);
        sh.push_back(Quote(MARKET_SH, code, "A"));
    }
    // The lists are built through a market table of these stocks.
    std::vector<std::pair<const char*, const char*>> stocks;
    for (const QUOTEREC& r : sh)
        stocks.emplace_back(r.code, "A");
    auto full = MarketTable(MARKET_SH, stocks);
    mng->HandleStockList(reinterpret_cast<tagMarket*>(full.data()));

    CString code;
    int market = 0;
    mng->GetNextCode(0, u"600011", MARKET_SH, code, market, 0, 2);
    EXPECT_EQ(code, u"600000");
    mng->GetPrevCode(u"600000", MARKET_SH, code, market, 0, 2);
    EXPECT_EQ(code, u"600011");
    mng->GetNextCode(0, u"601999", MARKET_SH, code, market, 0, 2);
    EXPECT_EQ(code, u"600000");
    code = u"unchanged";
    mng->GetNextCode(0, u"600000", MARKET_SH, code, market, 0, 3); // no B shares: empty list
    EXPECT_EQ(code, u"unchanged");

    CArray<stockDefine> out;
    // The result is the position of the window's last entry: 10 + 3 - 1 = 12 wraps to 0, and the
    // window holds 10, 11 and 0.
    EXPECT_EQ(mng->GetStockListByType(0, 2, 10, 3, out), 0);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_STREQ(out[0].code, "600010");
    EXPECT_STREQ(out[2].code, "600000");
    // A negative count steps back: 10 - (3 - 1) = 8 is the last entry, and the window is still
    // filled in ascending order, 6, 7, 8.
    EXPECT_EQ(mng->GetStockListByType(0, 2, 10, -3, out), 8);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_STREQ(out[0].code, "600006");
    EXPECT_STREQ(out[2].code, "600008");
    // -1000 is 84 * 12 below 8, so a position many rounds outside the list still lands in range.
    EXPECT_EQ(mng->GetStockListByType(0, 2, -1000, 1, out), 8); // far outside: still wraps
    // A count of 0 and an empty list both give -1, so a result must be checked before it is used
    // as a position.
    EXPECT_EQ(mng->GetStockListByType(0, 2, 0, 0, out), -1);
    EXPECT_EQ(mng->GetStockListByType(0, 3, 0, 5, out), -1);
    EXPECT_EQ(mng->GetStockListByType(7, 4242, 0, 5, out), 0);
}

TEST_F(QuoteManager, BoardNavigationByType)
{
    for (int id : {5, 6, 7}) {
        BANKUAIDATA* bk = new BANKUAIDATA;
        bk->id = id;
        // Board 6 gets another type than its neighbours, so navigation among boards of type 2 has
        // to go from 5 straight to 7.
        bk->type = id == 6 ? 1 : 2;
        ASSERT_TRUE(mng->InsertBkRecord(bk));
    }
    CString code;
    int market = 0;
    mng->GetPrevCode(u"bk0005", MARKET_BK, code, market, 6, 2);
    EXPECT_EQ(code, u"bk0007");
    EXPECT_EQ(market, MARKET_BK);
    // GetNextCode receives the board type in its first argument here, while GetPrevCode above
    // receives it in its last.
    mng->GetNextCode(2, u"bk0005", MARKET_BK, code, market, 6, 0);
    EXPECT_EQ(code, u"bk0007");
    CArray<stockDefine> out;
    EXPECT_EQ(mng->GetStockListByType(6, 2, 0, 2, out), 1);
    EXPECT_STREQ(out[1].code, "bk0007");
    // Boards have no position in a market table, so their index is -1.
    EXPECT_EQ(out[1].index, -1);
}

TEST_F(QuoteManager, IndexSummaries)
{
    const int16_t id = 24, values[3] = {100, 20, 300};
    const double amount = 1.5e10;
    // One summary takes 16 bytes: the id at 32, three 16-bit values at 34 and the amount at 40.
    // memcpy avoids any demand on alignment.
    memcpy(mng->m_indexSummary + 32, &id, 2);
    memcpy(mng->m_indexSummary + 34, values, 6);
    memcpy(mng->m_indexSummary + 40, &amount, 8);
    Index_Info info {};
    EXPECT_FALSE(mng->GetSysStockInfo(24, nullptr));
    ASSERT_TRUE(mng->GetSysStockInfo(24, &info));
    EXPECT_EQ(info.values[2], 300);
    EXPECT_EQ(info.amount, amount);
    Index_Info untouched {};
    // An id without a summary still returns true and leaves the caller's struct as it was, so true
    // does not mean that data was found. Callers should clear the struct first.
    EXPECT_TRUE(mng->GetSysStockInfo(99, &untouched));
    EXPECT_EQ(untouched.amount, 0);
}

TEST_F(QuoteManager, WeiBi)
{
    QUOTEREC r = Quote(MARKET_SH, "600000");
    for (int k = 0; k < 5; ++k) {
        r.bid[k].volume = 300;
        r.ask[k].volume = 100;
    }
    FillCache(MARKET_SH, {r, Quote(MARKET_SH, "600001")});
    // The result goes into avgMinVolume5 as ten-thousandths: bids total 1500 and asks 500, so
    // (1500 - 500) / (1500 + 500) = 0.5 is stored as 5000.
    mng->ComputeWeiBi(mng->GetQuoteCache(MARKET_SH));
    EXPECT_EQ(mng->FindRecord(MARKET_SH, 0)->avgMinVolume5, 5000);
    EXPECT_EQ(mng->FindRecord(MARKET_SH, 1)->avgMinVolume5, 0);
}

// Membership depends on market, code and name together. STABC is in list 10 and not in 11, SABC
// the other way round, so the longer prefix must win over the plain S.
TEST_F(QuoteManager, SystemLists)
{
    FillCache(MARKET_SH, {Quote(MARKET_SH, "000001", "SZZS"), Quote(MARKET_SH, "110001", "ZZ"),
                          Quote(MARKET_SH, "120001", "ZQ"), Quote(MARKET_SH, "600000", "STABC"),
                          Quote(MARKET_SH, "600001", "SABC"), Quote(MARKET_SH, "600002", "XD N")});
    FillCache(MARKET_SZ, {Quote(MARKET_SZ, "002001", "X"), Quote(MARKET_SZ, "300001", "Y")});
    std::vector<std::pair<const char*, const char*>> sh, sz;
    // The tables repeat the cached codes and names in order, because FillCache alone does not
    // build the lists.
    for (int i = 0; i < mng->GetQuoteCache(MARKET_SH)->GetCount(); ++i)
        sh.emplace_back(mng->FindRecord(MARKET_SH, i)->code, mng->FindRecord(MARKET_SH, i)->name);
    for (int i = 0; i < mng->GetQuoteCache(MARKET_SZ)->GetCount(); ++i)
        sz.emplace_back(mng->FindRecord(MARKET_SZ, i)->code, mng->FindRecord(MARKET_SZ, i)->name);
    auto tsh = MarketTable(MARKET_SH, sh), tsz = MarketTable(MARKET_SZ, sz);
    mng->HandleStockList(reinterpret_cast<tagMarket*>(tsh.data()));
    mng->HandleStockList(reinterpret_cast<tagMarket*>(tsz.data()));

    // Compares codes only and ignores the market, which works because no code here occurs in both
    // markets.
    auto has = [&](int category, const char* code) {
        const CArray<stockDefine>* list = mng->GetSysStockList(category);
        for (int i = 0; list != nullptr && i < list->GetSize(); ++i)
            if (strcmp(list->GetAt(i).code, code) == 0)
                return true;
        return false;
    };
    // A case names some lists the stock must be in and some it must not be in; lists named in
    // neither are not checked.
    struct Case
    {
        const char* code;
        std::vector<int> in, out;
    } cases[] = {
        {"002001", {13, 25, 35, 37, 38}, {5, 12, 41}},
        {"300001", {13, 25, 35, 37, 41}, {38}},
        {"600000", {2, 10, 33}, {11, 34}},
        {"600001", {11, 34}, {10}},
        {"600002", {9, 32}, {}},
        {"000001", {1, 24, 36, 37}, {2}},
        {"110001", {7, 30}, {6}},
        {"120001", {6, 7, 29}, {}},
    };
    for (const Case& c : cases) {
        for (int cat : c.in)
            EXPECT_TRUE(has(cat, c.code)) << c.code << " in " << cat;
        for (int cat : c.out)
            EXPECT_FALSE(has(cat, c.code)) << c.code << " not in " << cat;
    }
    // A category without a list gives null, even between used numbers as with 19, whereas 39 has a
    // list that is merely empty. Callers need to handle both.
    EXPECT_EQ(mng->GetSysStockList(19), nullptr);
    EXPECT_EQ(mng->GetSysStockList(42), nullptr);
    EXPECT_EQ(mng->GetSysStockList(0), nullptr);
    EXPECT_EQ(mng->GetSysStockList(39)->GetSize(), 0);
    // Both markets, Shanghai first.
    const CArray<stockDefine>* all = mng->GetSysStockList(37);
    EXPECT_EQ(all->GetAt(0).market, MARKET_SH);
    EXPECT_EQ(all->GetAt(all->GetSize() - 1).market, MARKET_SZ);
}

// The loading window's worker loads the list files and the folders while the engine's market
// table arrives on the GUI thread and a third thread reads the lists: the rebuilds never meet
// each other or a reader, and the lists end as one quiet rebuild makes them.
TEST_F(QuoteManager, ListLoadsAndMarketTablesRunAtOnce)
{
    // Both vectors are filled completely before any c_str() is taken below; growing them later
    // could move the strings and leave the tables' pointers dangling.
    std::vector<std::string> codes, names;
    for (int i = 0; i < 300; ++i) {
        codes.push_back(std::to_string(600000 + i));
        names.push_back("N" + std::to_string(i));
    }
    std::vector<std::pair<const char*, const char*>> rows, fewer;
    for (size_t i = 0; i < codes.size(); ++i) {
        rows.emplace_back(codes[i].c_str(), names[i].c_str());
        // Leaving out each third code gives 200 stocks instead of 300 and shifts the positions of
        // the rest, so switching tables really rebuilds the lists. The favourite 600001 is in both
        // tables.
        if (i % 3 != 0)
            fewer.emplace_back(codes[i].c_str(), names[i].c_str());
    }
    auto full = MarketTable(MARKET_SH, rows), part = MarketTable(MARKET_SH, fewer);
    std::filesystem::create_directories(PathOf("Data/List"));
    std::filesystem::create_directories(PathOf("config"));
    // The table, the saved lists and one favourite are set up before a thread starts, so list 25
    // already exists when the reader first uses it.
    mng->HandleStockList(reinterpret_cast<tagMarket*>(full.data()));
    mng->SaveQuoteCache();
    ASSERT_TRUE(mng->LoadZiDingList());
    ASSERT_TRUE(mng->AddSelfDefine(0, MARKET_SH, u"600001"));
    mng->SaveZiDingList();

    std::atomic<bool> done {false};
    std::thread worker([&] {
        for (int i = 0; i < 60; ++i) {
            mng->LoadQuoteCache();
            mng->LoadZiDingList();
        }
    });
    std::thread reader([&] {
        CArray<stockDefine> out;
        CString code;
        int market = 0;
        // The flag is the reader's only normal way out, so it must be set before the reader is
        // joined.
        while (!done) {
            mng->GetStockListByType(LISTKIND_SYSTEM, 25, 0, 50, out);
            mng->GetNextCode(0, u"600001", MARKET_SH, code, market, LISTKIND_SYSTEM, 25);
            // GetSysStockList returns a pointer to the manager's own list, so the lock is held for
            // the whole walk; otherwise a rebuild could change the list under the loop. The two
            // calls above fill the caller's own variables and take no lock here.
            auto hold = mng->LockLists();
            const CArray<stockDefine>* list = mng->GetSysStockList(25);
            // Only Shanghai has a table in this test, so an entry of another market would mean
            // that a list was read while being rebuilt.
            for (INT_PTR i = 0; i < list->GetSize(); ++i)
                ASSERT_EQ(MARKET_SH, list->GetAt(i).market);
        }
    });
    for (int i = 0; i < 60; ++i)
        mng->HandleStockList(reinterpret_cast<tagMarket*>((i % 2 ? part : full).data()));
    // The worker is joined before the flag is set, so the reader runs until both writers have
    // finished.
    worker.join();
    done = true;
    reader.join();

    // The loop ends with i = 59, the shorter table, and the worker's last load may fall anywhere.
    // One more full table with no other thread running makes the final count of 300 certain.
    mng->HandleStockList(reinterpret_cast<tagMarket*>(full.data()));
    ASSERT_NE(nullptr, mng->GetSysStockList(25));
    EXPECT_EQ(300, mng->GetSysStockList(25)->GetSize());
    ASSERT_NE(nullptr, mng->GetFavoriteList(0));
    // After 60 loads of the same folder there is still one favourite, so loading replaces the
    // entries and does not append to them.
    EXPECT_EQ(1, mng->GetFavoriteList(0)->GetSize());
}
