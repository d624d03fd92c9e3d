/*
 * Checks the ex-rights and finance tables that the quote manager keeps from files under
 * Data/FinData. The builders make zeroed records; the tests write them as raw file bytes or add
 * them to the table, then load, look up, update and save through mng and compare the result with
 * the disk. helper.quoteDate plays the current trading day and decides whether stored ex-rights
 * data still counts as up to date. The finance records in turn feed the turnover and P/E of
 * incoming quotes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tickvault/CalendarMath.h"
#include "tickvault/tests/TickvaultFixture.h"

class FinanceTables : public TickvaultTest
{
protected:
    void SetUp() override
    {
        TickvaultTest::SetUp();
        std::filesystem::create_directories(PathOf("Data/FinData"));
    }
    // Zeroing the whole record first gives the fields not set here a known value, so a saved file
    // can be compared byte for byte.
    static CQCXDATA Event(int date, const char* code, uint16_t market, float dividend, int stored = 0)
    {
        CQCXDATA r;
        memset(&r, 0, sizeof(r));
        r.date = date;
        strncpy(r.code, code, sizeof(r.code));
        r.market = market;
        r.dividend = dividend;
        r.storedDate = stored;
        return r;
    }
    static KEYFINANCEDATA Fin(const char* code, uint16_t market, float floatShares, float eps, int reportDate)
    {
        KEYFINANCEDATA r;
        memset(&r, 0, sizeof(r));
        r.market = market;
        strncpy(r.code, code, sizeof(r.code));
        r.floatShares = floatShares;
        r.eps = eps;
        r.reportDate = reportDate;
        return r;
    }
};

TEST_F(FinanceTables, ExRightsFileMustBeWholeRecords)
{
    const std::vector<CQCXDATA> two = {Event(20240101, "600000", MARKET_SH, 0.5f),
                                       Event(20240201, "000001", MARKET_SZ, 0.3f)};
    // 96 bytes are two records of 48.
    const std::string bytes((const char*)two.data(), 96);
    WriteBytes(PathOf("Data/FinData/cqcx.dat"), bytes);
    mng->LoadCqcxData();
    EXPECT_EQ(mng->m_arCqcx.GetSize(), 2);
    WriteBytes(PathOf("Data/FinData/cqcx.dat"), bytes + "1234");
    mng->LoadCqcxData();
    // Four bytes more make 100, no multiple of 48: the two records loaded before go as well.
    EXPECT_EQ(mng->m_arCqcx.GetSize(), 0);
    WriteBytes(PathOf("Data/FinData/cqcx.dat"), bytes);
    mng->LoadCqcxData();
    mng->SaveCqcxData();
    EXPECT_EQ(ReadBytes(PathOf("Data/FinData/cqcx.dat")), bytes);
}

TEST_F(FinanceTables, ExRightsOfOneStock)
{
    helper.quoteDate = 20240305;
    mng->m_arCqcx.Add(Event(20230601, "600000", MARKET_SH, 0.1f, 20230601));
    mng->m_arCqcx.Add(Event(20230601, "600000", MARKET_SZ, 0.2f, 20240305));
    mng->m_arCqcx.Add(Event(20240101, "600000", MARKET_SH, 0.3f, 20240101));
    CArray<CQCXDATA> out;
    // The result tells whether the records were stored on the current quote date: the SH ones date
    // from 20230601 and 20240101, so it is false, yet both are copied out. The SZ one was stored
    // on 20240305 and gives true, even with no array to fill.
    EXPECT_FALSE(mng->GetCqcxData(u"600000", MARKET_SH, &out));
    EXPECT_EQ(out.GetSize(), 2);
    EXPECT_TRUE(mng->GetCqcxData(u"600000", MARKET_SZ, nullptr));
    EXPECT_TRUE(mng->GetCqcxData(u"000001", MARKET_SH, &out)); // an index has none
    EXPECT_EQ(out.GetSize(), 0);

    FillCache(MARKET_SH, {Quote(MARKET_SH, "600000")});
    tagRCV_POWER_STRUCTEx recs[3] = {};
    recs[0].time = (int32_t)tv::LocalSeconds(20240301, 0);
    recs[0].dividend = 0.5f;
    recs[1] = recs[0];
    recs[1].dividend = 0.9f; // the same time again: not stored
    recs[2].time = (int32_t)tv::LocalSeconds(20240304, 0);
    recs[2].bonusRatio = 0.3f;
    // Index 0 is the 600000 just put in the cache. The two events replace both old SH ones and
    // take the quote date as their storedDate.
    mng->SetCqcxData(recs, 3, tagStockID {MARKET_SH, 0});
    ASSERT_TRUE(mng->GetCqcxData(u"600000", MARKET_SH, &out));
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[0].date, 20240301);
    EXPECT_EQ(out[0].dividend, 0.5f);
    EXPECT_EQ(out[1].bonusRatio, 0.3f);
    EXPECT_EQ(out[1].storedDate, 20240305);
    helper.quoteDate = 20240306;
    EXPECT_FALSE(mng->GetCqcxData(u"600000", MARKET_SH, &out));
    mng->RemoveCqcxData(u"600000", MARKET_SH);
    // What is left is the SZ record of the same code.
    EXPECT_EQ(mng->m_arCqcx.GetSize(), 1);
    mng->SetCqcxData(recs, 3, tagStockID {MARKET_SH, 5}); // no quote record: nothing
    EXPECT_EQ(mng->m_arCqcx.GetSize(), 1);
}

TEST_F(FinanceTables, FinanceFileAndRatios)
{
    std::vector<KEYFINANCEDATA> recs = {
        Fin("000001", MARKET_SZ, 1000, 0.5f, 20231231), Fin("600000", MARKET_SH, 2000, 1.0f, 20240331),
        Fin("600000", MARKET_SZ, 0, 0, 20240331), Fin("600001", MARKET_SH, 0, 0, 20240331)};
    std::swap(recs[1], recs[2]); // codes ascending; equal codes in any market order
    std::string bytes(4, '\0');
    const int32_t n = (int32_t)recs.size();
    memcpy(bytes.data(), &n, 4);
    bytes.append((const char*)recs.data(), recs.size() * sizeof(KEYFINANCEDATA));
    WriteBytes(PathOf("Data/FinData/finlist.dat"), bytes);
    mng->LoadFinData();
    ASSERT_EQ(mng->m_nFinCount, 4);
    // The SH record is the second of two with code 600000; stopping at the first match would find
    // the SZ one with zero shares.
    ASSERT_NE(mng->GetFinRecord(u"600000", MARKET_SH), nullptr);
    EXPECT_EQ(mng->GetFinRecord(u"600000", MARKET_SH)->floatShares, 2000.0f);
    EXPECT_EQ(mng->GetFinRecord(u"600002", MARKET_SH), nullptr);
    mng->SaveFinData();
    EXPECT_EQ(ReadBytes(PathOf("Data/FinData/finlist.dat")), bytes);

    FillCache(MARKET_SH, {Quote(MARKET_SH, "600000"), Quote(MARKET_SH, "600001")});
    QUOTEREC q = Quote(MARKET_SH, "600000", "", 20.0f);
    q.volume = 100000;
    q.open = 19;
    mng->UpdateRecord(&q);
    const QUOTEREC* stored = mng->Find(u"600000", MARKET_SH);
    // 100000 * 100 / 2000 / 1000 gives a turnover of 5, and 20 / 1.0 * 0.25 a P/E of 5.
    EXPECT_FLOAT_EQ(stored->turnover, 100000.0f * 100 / 2000 / 1000);
    EXPECT_FLOAT_EQ(stored->peRatio, 1 * 20.0f / 1.0f * 0.25f);
    QUOTEREC z = Quote(MARKET_SH, "600001", "", 5.0f);
    z.volume = 100;
    mng->UpdateRecord(&z); // no float shares, no earnings: no division by zero
    EXPECT_EQ(mng->Find(u"600001", MARKET_SH)->turnover, 0.0f);
    EXPECT_EQ(mng->Find(u"600001", MARKET_SH)->peRatio, 0.0f);

    // A count larger than the file is ignored as a whole.
    const int32_t big = 5;
    memcpy(bytes.data(), &big, 4);
    WriteBytes(PathOf("Data/FinData/finlist.dat"), bytes);
    mng->LoadFinData();
    // The bytes still hold four records. The four loaded earlier are dropped too, so the count
    // falls from 4 to 0.
    EXPECT_EQ(mng->m_nFinCount, 0);
}
