/*
 * Checks the stored quote lists both as bytes on disk and as records in memory. ListFile builds by
 * hand the layout that CQuoteCache loads and saves, so a change on either side shows up as a
 * failed compare. The fixture's tests put such files in Data/List and load them through a single
 * cache or through the manager, which also keeps a backup next to the list. The last test needs no
 * files and covers the cache's lookups, growth and copying.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "tickvault/CommonFun.h"
#include "tickvault/tests/TickvaultFixture.h"

namespace {

// The bytes of a list file: tag "QVListData" version 1, count, records.
std::string ListFile(const std::vector<QUOTEREC>& records, int32_t count, int32_t version = 1)
{
    std::string bytes;
    // The tag's length is stored in 16-bit units with the terminator: 10 characters + 1 = 11, or
    // 22 bytes. With version and count the header takes 4 + 22 + 4 + 4 = 34 bytes.
    const int32_t n = 11;
    bytes.append((const char*)&n, 4);
    const char16_t tag[] = u"QVListData";
    bytes.append((const char*)tag, sizeof(tag));
    bytes.append((const char*)&version, 4);
    // The count is the caller's and need not match the records given, so a test can claim more
    // records than the file holds.
    bytes.append((const char*)&count, 4);
    bytes.append((const char*)records.data(), records.size() * sizeof(QUOTEREC));
    return bytes;
}

std::vector<QUOTEREC> Records(int n, uint16_t market)
{
    std::vector<QUOTEREC> out(n);
    for (int i = 0; i < n; ++i) {
        // Zeroing the whole record also clears any padding and the tail of its texts; the tests
        // compare saved records as raw bytes, so stray values would break them.
        memset(&out[i], 0, sizeof(QUOTEREC));
        out[i].market = market;
        out[i].index = (int16_t)i;
        snprintf(out[i].code, sizeof(out[i].code), "%06d", (600000 + i) % 1000000);
        out[i].latest = 10.0f + i;
        out[i].time = 1709510400;
    }
    return out;
}

} // namespace

class QuoteCacheFiles : public TickvaultTest
{
protected:
    void SetUp() override
    {
        TickvaultTest::SetUp();
        std::filesystem::create_directories(PathOf("Data/List"));
    }
    CString ListPath(const char* name) { return CQuoteMng::GetWorkPath() + u"\\Data\\List\\" + CString(name); }
};

// The cases stand on both sides of each limit. 1000 records load and 999 do not; a last record of
// SZ is accepted in the SH file and one of HK is not. A count of 0x7FFFFFFF times 308 bytes does
// not fit in 32 bits, so the size check must not wrap round.
TEST_F(QuoteCacheFiles, AcceptsOnlyRealListFiles)
{
    auto sz999 = Records(1000, MARKET_SH);
    sz999[999].market = MARKET_SZ;
    auto hk999 = Records(1000, MARKET_SH);
    hk999[999].market = MARKET_HK;
    struct Case
    {
        const char* what;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"1000 records", ListFile(Records(1000, MARKET_SH), 1000), true},
        {"999 records", ListFile(Records(999, MARKET_SH), 999), false},
        {"record 999 of SZ in the SH file", ListFile(sz999, 1000), true},
        {"record 999 of market 3", ListFile(hk999, 1000), false},
        {"shorter than its count", ListFile(Records(1000, MARKET_SH), 1001), false},
        {"a count that would overflow", ListFile(Records(1000, MARKET_SH), 0x7FFFFFFF), false},
        {"another version", ListFile(Records(1000, MARKET_SH), 1000, 2), false},
        {"empty", std::string(), false},
    };
    for (const auto& c : cases) {
        WriteBytes(PathOf("Data/List/sh.dat"), c.bytes);
        // Each case needs a new cache: one that already holds records keeps them when a load
        // fails, and its count would not drop to 0.
        CQuoteCache cache;
        EXPECT_EQ(cache.Load(ListPath("sh.dat")), c.ok) << c.what;
        EXPECT_EQ(cache.GetCount(), c.ok ? 1000 : 0) << c.what;
    }
}

// The loading window loads the stored lists while the logon's market table and first quote round
// may already be in the cache: what the server gave stays, whatever the file holds or lacks.
TEST_F(QuoteCacheFiles, LoadKeepsRecordsTheServerAlreadyGave)
{
    WriteBytes(PathOf("Data/List/sh.dat"), ListFile(Records(1000, MARKET_SH), 1000));
    auto live = Records(1200, MARKET_SH);
    live[10].latest = 77.5f;
    live[10].prevClose = 76.0f;
    CQuoteCache cache;
    // The cache gets 1200 records against the file's 1000, so the count tells which list it holds.
    // Record 10 is code 600010, whose latest price would be 20 in the file, not 77.5.
    ASSERT_TRUE(cache.Assign(1200, live.data()));
    for (const char* name : {"sh.dat", "absent.dat"}) {
        cache.Load(ListPath(name));
        ASSERT_EQ(cache.GetCount(), 1200) << name;
        EXPECT_EQ(cache.Find(u"600010", MARKET_SH)->latest, 77.5f) << name;
        EXPECT_EQ(cache.Find(u"600010", MARKET_SH)->prevClose, 76.0f) << name;
    }
    // An empty cache still takes the stored list.
    CQuoteCache fresh;
    EXPECT_TRUE(fresh.Load(ListPath("sh.dat")));
    EXPECT_EQ(fresh.GetCount(), 1000);
}

TEST_F(QuoteCacheFiles, SaveWritesTheListFileLayout)
{
    CQuoteCache cache;
    const auto recs = Records(1000, MARKET_SH);
    ASSERT_TRUE(cache.Assign(1000, recs.data()));
    ASSERT_TRUE(cache.Save(ListPath("sh.dat")));
    const std::string bytes = ReadBytes(PathOf("Data/List/sh.dat"));
    // Open, high and low are all zero in these records, so the clearing that Assign does for an
    // open of zero changes no byte.
    EXPECT_EQ(bytes, ListFile(recs, 1000));
    EXPECT_EQ(bytes.size(), 34u + 1000 * 308);
    CQuoteCache empty;
    EXPECT_FALSE(empty.Save(ListPath("sz.dat")));
    EXPECT_FALSE(Exists(PathOf("Data/List/sz.dat")));
}

TEST_F(QuoteCacheFiles, LoadQuoteCacheRestoresTheBackup)
{
    const std::string good = ListFile(Records(1000, MARKET_SH), 1000);
    // A good file is copied over the backup.
    WriteBytes(PathOf("Data/List/sh.dat"), good);
    mng->LoadQuoteCache();
    EXPECT_EQ(mng->GetQuoteCache(MARKET_SH)->GetCount(), 1000);
    EXPECT_EQ(ReadBytes(PathOf("Data/List/sh.datbk")), good);
    // A broken file is replaced by the backup and loaded from it.
    WriteBytes(PathOf("Data/List/sh.dat"), good.substr(0, 5000));
    // 5000 bytes hold the header and only 16 whole records of the 1000 counted. The cache had 1000
    // records before this load too, so the byte compare below is what proves the restore.
    mng->LoadQuoteCache();
    EXPECT_EQ(mng->GetQuoteCache(MARKET_SH)->GetCount(), 1000);
    EXPECT_EQ(ReadBytes(PathOf("Data/List/sh.dat")), good);
    // Without a backup the broken file stays and the cache is empty.
    WriteBytes(PathOf("Data/List/sz.dat"), "junk");
    mng->LoadQuoteCache();
    EXPECT_EQ(mng->GetQuoteCache(MARKET_SZ)->GetCount(), 0);
    EXPECT_EQ(ReadBytes(PathOf("Data/List/sz.dat")), "junk");
}

TEST_F(QuoteCacheFiles, TagRecords)
{
    const CString path = CQuoteMng::GetWorkPath() + u"\\tag.bin";
    // With its terminator the first tag has 128 units, the longest that is taken; one more
    // character is refused.
    std::u16string tag127(127, u'x'), tag128(128, u'y');
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        EXPECT_TRUE(CCommonFun::WriteTag(file, tag127.c_str(), 7));
        EXPECT_FALSE(CCommonFun::WriteTag(file, tag128.c_str(), 7));
    }
    // The file holds the accepted tag alone: a 4-byte length, 128 units of 2 bytes and the 4-byte
    // version. The refused tag left nothing behind.
    EXPECT_EQ(ReadBytes(PathOf("tag.bin")).size(), 4u + 256 + 4);
    CFile file(path, CFile::modeRead);
    EXPECT_TRUE(CCommonFun::CheckTag(file, tag127.c_str(), 7));
    // CheckTag reads from the file's current position, so the file is rewound before each further
    // check.
    file.SeekToBegin();
    EXPECT_FALSE(CCommonFun::CheckTag(file, tag127.c_str(), 8));
    file.SeekToBegin();
    EXPECT_FALSE(CCommonFun::CheckTag(file, u"QVListData", 7));
}

TEST(QuoteCache, FindGetAppendAssign)
{
    CQuoteCache cache;
    QUOTEREC r;
    memset(&r, 0, sizeof(r));
    for (int i = 0; i < 33; ++i) {
        r.market = MARKET_SZ;
        r.index = (int16_t)i;
        // Codes are multiples of three, so 000009 exists and 000010 does not.
        snprintf(r.code, sizeof(r.code), "%06d", i * 3);
        ASSERT_TRUE(cache.Append(r));
        // Records 1 to 32 fit the first block; the 33rd raises the capacity to 64.
        EXPECT_EQ(cache.m_nCapacity, i < 32 ? 32 : 64);
    }
    EXPECT_NE(cache.Find(u"000009", MARKET_SZ), nullptr);
    EXPECT_EQ(cache.Find(u"000009", MARKET_SH), nullptr);
    EXPECT_EQ(cache.Find(u"000010", MARKET_SZ), nullptr);
    QUOTEREC out;
    // 000096 is the 33rd record, the one that made the cache grow, so this also shows that growing
    // lost nothing.
    EXPECT_TRUE(cache.Get(u"000096", MARKET_SZ, out));
    EXPECT_EQ(out.index, 32);
    EXPECT_FALSE(cache.Get(u"0000960000", MARKET_SZ, out)); // 10 characters: not searched

    std::vector<QUOTEREC> recs(2);
    memset(recs.data(), 0, sizeof(QUOTEREC) * 2);
    strcpy(recs[0].code, "000001");
    // An open of zero makes Assign clear the record's high and low; the second record has an open
    // and keeps its high.
    recs[0].open = 0;
    recs[0].high = 11;
    recs[0].low = 9;
    strcpy(recs[1].code, "000002");
    recs[1].open = 10;
    recs[1].high = 11;
    ASSERT_TRUE(cache.Assign(2, recs.data()));
    // Assigning a shorter list replaces the records but keeps the room already allocated.
    EXPECT_EQ(cache.m_nCapacity, 64);
    EXPECT_EQ(cache.m_pRecords[0].high, 0);
    EXPECT_EQ(cache.m_pRecords[0].low, 0);
    EXPECT_EQ(cache.m_pRecords[1].high, 11);

    STOCKREC* list = nullptr;
    int count = 0;
    ASSERT_TRUE(cache.GetStockList(list, count));
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(list[1].code, "000002");
    // GetStockList allocates the list and leaves it to the caller, who releases it with free.
    free(list);
}
