/*
 * Saves tick records through the trace functions, loads them again and looks at the bytes on disk.
 * A file holds 32 bytes with two counters, a directory of 28-byte entries, and from 228736 on
 * blocks of 14336 bytes, each with room for 512 records. A CDataMng must exist while the trace
 * functions are used and must be destroyed before a test reads or changes the file, since that
 * closes it. Several tests edit the closed file and open it again with a new object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tickvault/CalendarMath.h"
#include "tickvault/DataMng.h"
#include "tickvault/TraceStore.h"
#include "tickvault/tests/TickvaultFixture.h"

namespace {

// Builds records of one day, step seconds apart. Price and deal count depend on the position, so a
// moved record is noticed.
std::vector<tagWXPankou> Records(int date, int firstTime, int count, int step = 3)
{
    std::vector<tagWXPankou> out(count);
    const int64_t base = tv::LocalSeconds(date, firstTime);
    for (int i = 0; i < count; ++i) {
        // Clears padding too, because the tests compare records byte by byte with memcmp.
        memset(&out[i], 0, sizeof(tagWXPankou));
        out[i].time = (int32_t)(base + (int64_t)i * step);
        out[i].price = 10.0f + i * 0.01f;
        out[i].dealCount = (uint16_t)i;
    }
    return out;
}

int32_t I32(const std::string& bytes, size_t at)
{
    int32_t v;
    // Copying works at any offset, aligned or not.
    memcpy(&v, bytes.data() + at, 4);
    return v;
}

uint16_t U16(const std::string& bytes, size_t at)
{
    uint16_t v;
    memcpy(&v, bytes.data() + at, 2);
    return v;
}

} // namespace

class TraceStore : public TickvaultTest
{
protected:
    void SetUp() override
    {
        TickvaultTest::SetUp();
        store = std::make_unique<CDataMng>();
    }
    void TearDown() override
    {
        // The store keeps its files open, so it goes before the base class removes the folder.
        store.reset();
        TickvaultTest::TearDown();
    }
    std::string File(const char* market = "Sh")
    {
        return ReadBytes(PathOf(std::string("Data/Trace/") + market + "/TraceData0.dat"));
    }
    std::vector<tagWXPankou> Load(const char* code)
    {
        // Ten places more than the limit, so that a load returning too many records would be seen
        // and not cut by the buffer.
        std::vector<tagWXPankou> out(TRACE_MAX_RECORDS + 10);
        out.resize((size_t)LoadTraceData(MARKET_SH, code, out.data(), (int)out.size()));
        return out;
    }
    std::unique_ptr<CDataMng> store;
};

TEST_F(TraceStore, FirstSaveLayout)
{
    const auto recs = Records(20240304, 93000, 5);
    ASSERT_EQ(SaveTraceData(MARKET_SH, "600000", recs.data(), 5), 1);
    store.reset(); // closes the files
    const std::string bytes = File();
    // 228736 is 32 + 8168 * 28, the header and the full directory. The block has its full size
    // from the start, although 5 records fill 140 bytes of it.
    ASSERT_EQ(bytes.size(), 228736u + 14336u);
    EXPECT_EQ(I32(bytes, 0), 1); // one directory entry
    EXPECT_EQ(I32(bytes, 4), 1); // one block
    // An entry is 8 bytes of code padded with zeros, a count of 4 bytes and eight block numbers of
    // 2 bytes.
    EXPECT_EQ(std::string(bytes.data() + 32, 8), std::string("600000\0\0", 8));
    EXPECT_EQ(I32(bytes, 40), 5);
    EXPECT_EQ(U16(bytes, 44), 0);
    // 0xFFFF marks a block number not in use.
    EXPECT_EQ(U16(bytes, 46), 0xFFFF);
    EXPECT_EQ((unsigned char)bytes[32 + 28], 0xFF); // the next entry is unwritten
    EXPECT_EQ(memcmp(bytes.data() + 228736, recs.data(), 5 * 28), 0);
    // Places without a record are filled with 0xFF.
    EXPECT_EQ((unsigned char)bytes[228736 + 5 * 28], 0xFF);
    EXPECT_EQ(std::string(bytes.data() + 8, 24), std::string(24, '\0'));
    // Shenzhen's file was opened but never written.
    EXPECT_TRUE(Exists(PathOf("Data/Trace/Sz/TraceData5.dat")));
}

TEST_F(TraceStore, BlocksMergeAndDays)
{
    // 600 records need two blocks, 512 and 88. The second stock then gets the third block.
    const auto first = Records(20240304, 93000, 600);
    ASSERT_EQ(SaveTraceData(MARKET_SH, "600000", first.data(), 600), 1);
    const auto other = Records(20240304, 93000, 10);
    ASSERT_EQ(SaveTraceData(MARKET_SH, "000001", other.data(), 10), 1);
    EXPECT_EQ(GetTraceCount("600000", MARKET_SH), 600);
    EXPECT_EQ(GetTraceCount("000001", MARKET_SH), 10);
    EXPECT_EQ(GetTraceCount("600000", MARKET_BK), 0);
    auto loaded = Load("600000");
    ASSERT_EQ(loaded.size(), 600u);
    EXPECT_EQ(memcmp(loaded.data(), first.data(), 600 * 28), 0);

    // Overlap: stored records from the first new time up to the last new time are replaced.
    auto fresh = Records(20240304, 93500, 5, 3); // the times of stored records 100 to 104
    for (auto& r : fresh)
        r.price = 99.0f;
    ASSERT_EQ(SaveTraceData(MARKET_SH, "600000", fresh.data(), 5), 1);
    loaded = Load("600000");
    ASSERT_EQ(loaded.size(), 600u);
    EXPECT_EQ(loaded[99].price, first[99].price);
    EXPECT_EQ(loaded[100].price, 99.0f);
    EXPECT_EQ(loaded[104].price, 99.0f);
    EXPECT_EQ(loaded[105].price, first[105].price);

    // Appending past the end, then a later day replaces the earlier day's records.
    const auto more = Records(20240304, 110000, 20);
    SaveTraceData(MARKET_SH, "600000", more.data(), 20);
    EXPECT_EQ(GetTraceCount("600000", MARKET_SH), 620);
    const auto next = Records(20240305, 93000, 3);
    SaveTraceData(MARKET_SH, "600000", next.data(), 3);
    loaded = Load("600000");
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].time, next[0].time);

    store.reset();
    const std::string bytes = File();
    EXPECT_EQ(I32(bytes, 0), 2);
    EXPECT_EQ(I32(bytes, 4), 3); // 600000 took two blocks, 000001 one
    EXPECT_EQ(U16(bytes, 44), 0);
    // The entry keeps its second block although the new day's 3 records fit in one.
    EXPECT_EQ(U16(bytes, 46), 1);
    EXPECT_EQ(U16(bytes, 48), 0xFFFF);
    EXPECT_EQ(U16(bytes, 32 + 28 + 12), 2);
}

TEST_F(TraceStore, LimitsOfAStock)
{
    const auto many = Records(20240304, 93000, 4000, 1);
    ASSERT_EQ(SaveTraceData(MARKET_SH, "600000", many.data(), 4000), 1);
    // 4000 records one second apart end at 10:36:39, so nothing is replaced and the total would be
    // 4200.
    const auto later = Records(20240304, 120000, 200, 1);
    ASSERT_EQ(SaveTraceData(MARKET_SH, "600000", later.data(), 200), 1);
    auto loaded = Load("600000");
    ASSERT_EQ(loaded.size(), 200u); // more than 4096 together: only the new ones are kept
    EXPECT_EQ(loaded[0].time, later[0].time);

    const auto huge = Records(20240305, 93000, 5000, 1);
    ASSERT_EQ(SaveTraceData(MARKET_SH, "600000", huge.data(), 5000), 1);
    loaded = Load("600000");
    ASSERT_EQ(loaded.size(), (size_t)TRACE_MAX_RECORDS); // a single save is capped at 4096, the latest kept
    EXPECT_EQ(loaded.back().time, huge.back().time);
    std::vector<tagWXPankou> few(3);
    // The load stops at the size of the buffer it is given.
    EXPECT_EQ(LoadTraceData(MARKET_SH, "600000", few.data(), 3), 3);
}

TEST_F(TraceStore, DamagedFilesAreNotTrusted)
{
    const auto recs = Records(20240304, 93000, 5);
    ASSERT_EQ(SaveTraceData(MARKET_SH, "600000", recs.data(), 5), 1);
    store.reset();
    std::string bytes = File();
    const int32_t badCount = 1 << 30;
    // Offset 40 is the count of the first directory entry, and 46 below is its second block
    // number, unused until now.
    memcpy(bytes.data() + 40, &badCount, 4); // a record count far past the blocks
    const uint16_t badBlock = 40000;
    memcpy(bytes.data() + 46, &badBlock, 2); // a block number never allocated
    WriteBytes(PathOf("Data/Trace/Sh/TraceData0.dat"), bytes);
    store = std::make_unique<CDataMng>();
    // The count read from the file is limited to the maximum; how many records are really there
    // shows only on loading.
    EXPECT_EQ(GetTraceCount("600000", MARKET_SH), TRACE_MAX_RECORDS);
    // Only the records its one block holds; never the unwritten slots behind them.
    const auto held = Load("600000");
    ASSERT_EQ(held.size(), 5u);
    EXPECT_EQ(memcmp(held.data(), recs.data(), 5 * 28), 0);
    // With the 5 held records this makes 605, which needs a second block. It has to be a newly
    // allocated one in place of the false number 40000.
    const auto more = Records(20240304, 100000, 600);
    ASSERT_EQ(SaveTraceData(MARKET_SH, "600000", more.data(), 600), 1);
    store.reset();
    // Block 40000 would start more than 573 million bytes into the file, so a write there would
    // show in the size.
    EXPECT_LT(File().size(), 228736u + 4 * 14336u); // block 40000 was never written

    // A directory count beyond the directory is capped: no entry can be added past it.
    bytes = File();
    // The directory has room for 8168 entries. With 9000 claimed, a new code is refused with 0,
    // while the existing entry can still be read.
    const int32_t full = 9000;
    memcpy(bytes.data(), &full, 4);
    WriteBytes(PathOf("Data/Trace/Sh/TraceData0.dat"), bytes);
    store = std::make_unique<CDataMng>();
    EXPECT_EQ(SaveTraceData(MARKET_SH, "600999", recs.data(), 5), 0);
    EXPECT_EQ(GetTraceCount("600000", MARKET_SH), 605); // the five held records and the 600 after them
}

TEST_F(TraceStore, ABlockCounterBelowTheFileHandsOutNoOwnedBlock)
{
    // 512 records fill exactly one block, so the two stocks own blocks 0 and 1 and the true
    // counter is 2.
    const auto a = Records(20240304, 93000, 512, 1);
    const auto b = Records(20240304, 100000, 10);
    ASSERT_EQ(SaveTraceData(MARKET_SH, "600000", a.data(), 512), 1);
    ASSERT_EQ(SaveTraceData(MARKET_SH, "600001", b.data(), 10), 1);
    store.reset();
    // Both values are too low. If trusted, 0 would hand out the first stock's block and 1 the
    // second's.
    for (int32_t counter : {0, 1}) {
        SCOPED_TRACE(counter);
        std::string bytes = File();
        memcpy(bytes.data() + 4, &counter, 4);
        WriteBytes(PathOf("Data/Trace/Sh/TraceData0.dat"), bytes);
        store = std::make_unique<CDataMng>();
        // A code not yet in the file is needed in each pass, since a known one could reuse its own
        // block.
        const std::string code = counter == 0 ? "600002" : "600003";
        ASSERT_EQ(SaveTraceData(MARKET_SH, code.c_str(), b.data(), 10), 1);
        auto loaded = Load("600000");
        ASSERT_EQ(loaded.size(), 512u);
        EXPECT_EQ(memcmp(loaded.data(), a.data(), 512 * 28), 0);
        loaded = Load("600001");
        ASSERT_EQ(loaded.size(), 10u);
        EXPECT_EQ(memcmp(loaded.data(), b.data(), 10 * 28), 0);
        EXPECT_EQ(Load(code.c_str()).size(), 10u);
        store.reset();
        bytes = File();
        // The first pass adds block 2 and leaves the counter at 3. The second starts from that
        // file and adds block 3, giving 4.
        EXPECT_EQ(I32(bytes, 4), 3 + (counter == 1)); // the new stock's block came after the others
        EXPECT_EQ(bytes.size(), 228736u + (3u + (counter == 1)) * 14336u);
    }
}

// A file that was never opened behaves as empty: its length is 0, reads return 0 bytes, and
// closing it does no harm.
TEST(TechMemFile, ReadsStopAtTheEnd)
{
    CTechMemFile file;
    EXPECT_EQ(file.GetLength(), 0u);
    char buf[4];
    EXPECT_EQ(file.Read(buf, 4), 0u);
    file.Write("abcd", 4); // not open: nothing happens
    EXPECT_NO_THROW(file.Close());
}
