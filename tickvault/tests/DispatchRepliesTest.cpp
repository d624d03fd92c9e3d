// Reply dispatch fed with bodies: logon texts, market tables and Market.dat, quote batches,
// bars, information, pools and boards, ex-rights, and bodies whose counts do not fit.
#include "tickvault/tests/EngineFixture.h"

#include <sys/stat.h>

#include "platform/Messages.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/MessageRecorder.h"
#include "tickvault/DataMng.h"

namespace {
const HWND kWindow = 0x3333;

// Each bar is 28 bytes, an int32 time and six floats. With 3, 1767596400 and 86400 the times are
// 1767596400, 1767682800 and 1767769200. The caller must put the same count into the field before
// the bars, because a body whose count does not fit is dropped.
std::string HistoryRecords(int count, int32_t firstTime, int32_t step)
{
    Bytes b;
    for (int i = 0; i < count; ++i)
        b.i32(firstTime + step * i).f32(10).f32(11).f32(9).f32(10.5f).f32(1000).f32(10000);
    return b.s;
}
} // namespace

TEST_F(EngineTest, LogonAndLogoffTextsAreHandedOnWithTheirDeliveredLength)
{
    // Wire length 0 is recorded as a null text, while the same two-byte body with its default
    // length below gives an empty one.
    Reply(Bytes().u16(WX_LOGON).s, 0);
    Reply(Bytes().u16(WX_LOGON).s);
    // A compressed reply: the wire length is shorter than what was delivered.
    Reply(Bytes().u16(WX_LOGON).raw(std::string("ABCDEF") + '\0' + "srv;").s, 5);
    Reply(Bytes().u16(WX_LOGOFF).raw("bye").s);
    ASSERT_EQ(3u, data.logonTexts.size());
    EXPECT_EQ("<null>", data.logonTexts[0]);
    EXPECT_EQ("", data.logonTexts[1]);
    // After the type word come 6 + 1 + 4 = 11 bytes although the wire length says 5. The text
    // behind the NUL must survive, so the length has to come from what was delivered and not from
    // strlen or the wire.
    EXPECT_EQ(std::string("ABCDEF") + '\0' + "srv;", data.logonTexts[2]);
    ASSERT_EQ(1u, data.logoffTexts.size());
    EXPECT_EQ("bye", data.logoffTexts[0]);

    Reply(Bytes().u16(WX_KICKOUT).s);
    Reply(Bytes().u16(WX_DISCONNECT).s);
    EXPECT_EQ(1, data.kickOuts);
    EXPECT_EQ(1, data.disconnects);
}

TEST_F(EngineTest, MarketTablesReplaceInPlaceAndGoToALiveWindowOnly)
{
    qvtest::MessageRecorder recorder;
    const HWND asker = recorder.Create();
    Reply(MarketBody(MARKET_SH, 20260105, {{"600000", "a"}}, asker));
    Reply(MarketBody(MARKET_SZ, 20260105, {{"000001", "b"}}, 0x7FFF0001, WX_INIT));
    Reply(MarketBody(MARKET_SH, 20260106, {{"600000", "a"}, {"600001", "c"}}));
    ASSERT_EQ(2, engine->GetMarketCount());
    EXPECT_EQ(MARKET_SH, engine->GetMarketAt(0)->market);
    EXPECT_EQ(2, engine->GetMarketAt(0)->count);
    EXPECT_EQ(20260106u, engine->GetMarketAt(0)->date);
    unsigned long sh = 0, sz = 0;
    engine->GetMarketDate(sh, sz);
    EXPECT_EQ(20260106u, sh);
    EXPECT_EQ(20260105u, sz);

    ASSERT_EQ(3u, data.notices.size());
    EXPECT_EQ(asker, data.notices[0].window);
    EXPECT_EQ(100u, data.notices[0].wParam);
    // A handle from the wire that names no window of ours goes to the main window.
    EXPECT_EQ(0u, data.notices[1].window);
    EXPECT_EQ(0u, data.notices[2].window);
    // The main window built its quote caches from them.
    EXPECT_EQ(2, mng->GetQuoteCache(MARKET_SH)->GetCount());

    // A table without stocks is not kept but still told.
    data.notices.clear();
    Reply(MarketBody(MARKET_HK, 20260105, {}));
    EXPECT_EQ(2, engine->GetMarketCount());
    EXPECT_EQ(1u, data.notices.size());
}

// Tables are written in list order and loading turns that order round, so SH, SZ comes back as SZ,
// SH. An index for GetMarketAt kept across a restart would reach the wrong market.
TEST_F(EngineTest, MarketDatRoundTripReversesTheListAndDropsOldTables)
{
    Reply(MarketBody(MARKET_SH, 20260105, {{"600000", "a"}, {"600001", "b"}}));
    Reply(MarketBody(MARKET_SZ, 20260105, {{"000001", "c"}}));
    const std::string saved = ReadBytes(PathOf("Data/Market.dat"));
    // m, the counts, then the tables without the byte at 2.
    EXPECT_EQ(4u + 8 + (55 + 2 * 44) + (55 + 44), saved.size());

    Restart();
    ASSERT_EQ(2, engine->GetMarketCount());
    EXPECT_EQ(MARKET_SZ, engine->GetMarketAt(0)->market);
    EXPECT_EQ(MARKET_SH, engine->GetMarketAt(1)->market);
    EXPECT_EQ(0, engine->GetMarketAt(1)->flag);
    EXPECT_EQ(0, std::memcmp(engine->GetMarketAt(1)->Stocks()[1].code, "600001", 7));

    // An "SH" table of 20120525 is dropped, an "SZ" table of three days later kept.
    std::string old = saved;
    const uint32_t oldDate = 20120525, newDate = 20120528;
    // The date is 27 bytes into a stored table: 12 + 27 = 39 for SH. SZ begins behind SH's 55 + 2
    // * 44 = 143 bytes, at 155, which puts its date at 182.
    const size_t shDate = 12 + 2 + 16 + 5 + 4 - 1 + 1; // after the market word, characters and value
    std::memcpy(&old[shDate], &oldDate, 4);
    std::memcpy(&old[12 + 55 + 2 * 44 + 2 + 16 + 5 + 4], &newDate, 4);
    WriteBytes(PathOf("Data/Market.dat"), old);
    Restart();
    ASSERT_EQ(1, engine->GetMarketCount());
    EXPECT_EQ(MARKET_SZ, engine->GetMarketAt(0)->market);

    // A file that ends early keeps what was read before.
    WriteBytes(PathOf("Data/Market.dat"), saved.substr(0, saved.size() - 10));
    // The cut leaves 244 of 254 bytes and falls inside the SZ stock, the last entry of the file.
    // SH was complete by then and stays; the partial SZ table is not kept.
    Restart();
    ASSERT_EQ(1, engine->GetMarketCount());
    EXPECT_EQ(MARKET_SH, engine->GetMarketAt(0)->market);
}

// The same tables again (each start of a day) leave Market.dat as it is; a changed one writes it.
TEST_F(EngineTest, MarketDatIsWrittenOnlyWhenItsTablesChange)
{
    Reply(MarketBody(MARKET_SH, 20260105, {{"600000", "a"}}));
    Reply(MarketBody(MARKET_SZ, 20260105, {{"000001", "c"}}));
    // A changed inode shows that the file was replaced, which comparing contents could not show if
    // the same tables were written again. A missing file gives 0.
    auto inode = [&] {
        struct stat st = {};
        return stat(std::string(PathOf("Data/Market.dat")).c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto first = inode();
    ASSERT_NE(0u, first);
    // After loading, the list is SZ, SH while the file has SH, SZ. The repeated tables must count
    // as unchanged in spite of that order.
    Restart();
    Reply(MarketBody(MARKET_SH, 20260105, {{"600000", "a"}}));
    Reply(MarketBody(MARKET_SZ, 20260105, {{"000001", "c"}}));
    EXPECT_EQ(first, inode());
    Reply(MarketBody(MARKET_SZ, 20260105, {{"000001", "c"}, {"000002", "d"}}));
    EXPECT_NE(first, inode());
    EXPECT_EQ(4u + 8 + (55 + 44) + (55 + 2 * 44), ReadBytes(PathOf("Data/Market.dat")).size());
}

// A stored table that fails its checks is dropped from memory and from the file, and its date with
// it, so the next logon asks the server for a new table; the other table stays.
TEST_F(EngineTest, AMarketDatTableThatFailsItsChecksIsDroppedAndAskedForAgain)
{
    Reply(MarketBody(MARKET_SH, 20260105, {{"600000", "a"}, {"600001", "b"}, {"600002", "c"}}));
    Reply(MarketBody(MARKET_SZ, 20260105, {{"000001", "c"}}));
    const std::string saved = ReadBytes(PathOf("Data/Market.dat"));
    const size_t shStocks = 4 + 8 + 55; // the SH table's first entry
    struct Case
    {
        const char* what;
        // Offset into the whole file. In the first case it is 67 + 44 + 5 = 116, the last digit of
        // 600001, which becomes 600009 and then stands before 600002.
        size_t at;
        std::string bytes;
    } cases[] = {
        {"out of order", shStocks + 44 + 5, "9"}, // 600009 before 600002
        {"a code byte damaged", shStocks + 2 * 44 + 1, "\x01"},
        {"a code without its end", shStocks, "6000006000"},
        {"bytes after a code's end", shStocks + 44 + 8, "x"},
        {"an empty code", shStocks + 2 * 44, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Start from the intact copy in each round, since the engine has rewritten the file
        // without SH in the round before.
        std::string damaged = saved;
        damaged.replace(c.at, c.bytes.size(), c.bytes);
        WriteBytes(PathOf("Data/Market.dat"), damaged);
        Restart();
        ASSERT_EQ(1, engine->GetMarketCount());
        EXPECT_EQ(MARKET_SZ, engine->GetMarketAt(0)->market);
        unsigned long sh = 1, sz = 0;
        engine->GetMarketDate(sh, sz);
        EXPECT_EQ(0u, sh);
        EXPECT_EQ(20260105u, sz);
        // The file now holds the good table alone.
        EXPECT_EQ(4u + 4 + 55 + 44, ReadBytes(PathOf("Data/Market.dat")).size());
    }
}

// Three batches leave six notices: those for the batches themselves at 0, 2 and 4, and the
// standing list's at 1, behind the batch that caused it. The list needs no new request for this.
TEST_F(EngineTest, QuoteBatchesGoToTheMainWindowAndPushTheStandingLists)
{
    LoadMarkets();
    _ReqDataMsg list = Req(14, 2, kWindow);
    const int listAsk = engine->Request(&list, nullptr, true);
    Bytes full;
    // A full record is 120 bytes: market, index and time take 8, seven floats 28 and the rest 84.
    // The fifth float, 10.5, ends up in the record's latest.
    full.head(WX_NOWDATA, 1, 0).u16(2);
    for (int i = 1; i <= 2; ++i)
        full.u16(MARKET_SH)
            .u16(i)
            .i32(1767600000)
            .f32(10)
            .f32(10.1f)
            .f32(11)
            .f32(9)
            .f32(10.5f)
            .f32(100)
            .f32(1e6f)
            .zeros(84);
    Reply(full.s);
    // The short record has 32 bytes and changes stock 1 alone: its latest goes from 10.5 to 10.6,
    // while stock 2 keeps the value of the full batch.
    Reply(Bytes().head(WX_NOWDATA_SHORT, 1, 0).u16(1).u16(MARKET_SH).u16(1).i32(1767600060).f32(10.6f).zeros(20).s);
    Reply(Bytes().head(WX_LISTPUSH, 1, 0).u16(0).s);
    ASSERT_EQ(6u, data.notices.size());
    EXPECT_EQ(101u, data.notices[0].wParam);
    EXPECT_EQ(14u, data.notices[1].wParam);
    EXPECT_EQ(listAsk, data.notices[1].AskIndex());
    EXPECT_EQ(103u, data.notices[2].wParam);
    EXPECT_EQ(102u, data.notices[4].wParam);
    EXPECT_NEAR(10.6f, mng->FindRecord(MARKET_SH, 1)->latest, 1e-5);
    EXPECT_NEAR(10.5f, mng->FindRecord(MARKET_SH, 2)->latest, 1e-5);
}

// A body is refused as a whole when its count asks for more bytes than came. The ex-rights case is
// addressed to the open request, so the slot count at the end shows that a bad reply does not end
// it.
TEST_F(EngineTest, BodiesWhoseCountsDoNotFitAreDropped)
{
    LoadMarkets();
    _ReqDataMsg cq = Req(3, 1, kWindow);
    const int ask = engine->Request(&cq, nullptr, true);
    // Several bodies are one byte short: two batch records need 240 and get 239, three order book
    // rows need 84 and get 83. The bar count 0x40000000 times 28 is 7 * 2^32, which wraps to 0 in
    // 32 bits, so the check must not multiply in that width. 0xFFFF and -1 stand for negative
    // counts, which an upper limit alone would let through. The short head ends after 3 of 7
    // bytes.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"market", MarketBody(MARKET_SH, 20260105, {{"600000", "a"}}).substr(0, 63 + 43)},
        {"batch", Bytes().head(WX_NOWDATA, 1, 0).u16(2).zeros(239).s},
        {"negative batch", Bytes().head(WX_NOWDATA_SHORT, 1, 0).u16(0xFFFF).s},
        {"order book", PankouBody(1, 0, 0, 3, 1000).substr(0, 27 + 83)},
        {"negative order book", Bytes().raw(PankouBody(1, 0, 0, 0, 1000).substr(0, 23)).i32(-1).s},
        {"quote panel", Bytes().head(WX_RLINE, 1, 0).u16(MARKET_SH).u16(1).zeros(339).s},
        {"rankings", Bytes().head(WX_RANKDATA, 1, 0).zeros(6007).s},
        {"ex-rights", Bytes().head(WX_CQ, 1, ask).u16(MARKET_SH).u16(0).u16(2).zeros(39).s},
        {"bars", Bytes().head(WX_DAYDATA, 1, 0).u16(MARKET_SH).u16(1).i32(0x40000000).zeros(28).s},
        {"pool", Bytes().head(WX_POOLLIST, 1, 0).u16(200).u16(0).i32(0).i32(1).zeros(21).s},
        {"content", Bytes().head(WX_IMCONTENT, 1, 0).zeros(10).u16(1).zeros(128).i32(100).zeros(99).s},
        {"short head", Bytes().u16(WX_CQ).u8(1).s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Reply(c.second);
        EXPECT_TRUE(data.notices.empty());
        EXPECT_TRUE(data.infoContents.empty());
        EXPECT_TRUE(data.historyStored.empty());
    }
    EXPECT_EQ(2, engine->GetMarketCount());
    EXPECT_EQ(1, engine->GetSlotsInUse());
}

// The window in the request decides where bars go. kWindow gets its reply as a notice, while the
// handles 1 and 2 stand for no window and have their bars stored. The reply finds its request by
// the ask index in the head.
TEST_F(EngineTest, BarsForAWindowAreAnsweredBarsWithoutOneAreStored)
{
    LoadMarkets();
    data.quoteDate = 20260108;
    _ReqDataMsg shown = Req(2, 1, kWindow, MARKET_SH, 1);
    const int shownAsk = engine->Request(&shown, nullptr, true);
    _ReqDataMsg day = Req(2, 1, (HWND)1, MARKET_SH, 1);
    // Word 24 selects the bar kind, 0 for days and 1 for minutes, and the replies repeat it in the
    // field before the count.
    day.SetWord(24, 0);
    const int dayAsk = engine->Request(&day, nullptr, true);
    _ReqDataMsg minute = Req(2, 1, (HWND)2, MARKET_SH, 2);
    minute.SetWord(24, 1);
    const int minuteAsk = engine->Request(&minute, nullptr, true);

    // 2026-01-05 .. 07, 15:00 local.
    const int32_t day0 = 1767596400;
    Reply(
        Bytes().head(WX_KLINE, 1, shownAsk).u16(MARKET_SH).u16(1).u16(0).i32(1).raw(HistoryRecords(1, day0, 86400)).s);
    Reply(Bytes().head(WX_KLINE, 1, dayAsk).u16(MARKET_SH).u16(1).u16(0).i32(3).raw(HistoryRecords(3, day0, 86400)).s);
    // Two bars that end at the first day's close: day0 - 300 is 14:55 and the next one 15:00.
    // Index 2 means 600001, so they do not mix with the day bars of 600000.
    Reply(Bytes()
              .head(WX_KLINE, 1, minuteAsk)
              .u16(MARKET_SH)
              .u16(2)
              .u16(1)
              .i32(2)
              .raw(HistoryRecords(2, day0 - 300, 300))
              .s);
    ASSERT_EQ(1u, data.notices.size());
    EXPECT_EQ(kWindow, data.notices[0].window);
    EXPECT_EQ(2u, data.notices[0].wParam);
    EXPECT_EQ(0, engine->GetSlotsInUse());

    UNIKDATA* bars = nullptr;
    LONG count = 0;
    ASSERT_TRUE(engine->GetDataMng()->LoadDayData(bars, count, MARKET_SH, u"600000"));
    EXPECT_EQ(3, count);
    delete[] bars;
    bars = nullptr;
    ASSERT_TRUE(engine->GetDataMng()->LoadHisMinData(bars, count, MARKET_SH, u"600001", 0, 0));
    EXPECT_EQ(2, count);
    delete[] bars;

    // Pushed day bars are stored and the program hears of it.
    Reply(
        Bytes().head(WX_DAYDATA, 1, 0).u16(MARKET_SH).u16(1).i32(1).raw(HistoryRecords(1, day0 + 3 * 86400, 86400)).s);
    ASSERT_EQ(1u, data.historyStored.size());
    EXPECT_EQ("600000", data.historyStored[0].second.first);
    EXPECT_TRUE(data.historyStored[0].second.second);
    // Its record's average minute volume is in shares, as the standard batch sends it: the four
    // stored bars of 1,000 lots over five sessions of 242 minutes.
    const QUOTEREC* rec = engine->GetQuoteMng()->FindRecord(MARKET_SH, 1);
    ASSERT_NE(nullptr, rec);
    // 400,000 shares over 5 * 242 = 1210 minutes, which integer division makes 330. The four bars
    // are the three from the request and the pushed one; the divisor stays at five sessions all
    // the same.
    EXPECT_EQ(4 * 1000 * 100 / 1210, rec->avgMinVolume5);
}

// Whether content is an answer or a push depends on the ask index: one that belongs to an open
// request gives a notice to its window, one without a request, here 999, goes to infoContents.
TEST_F(EngineTest, InformationRepliesAnswerTheirRequestOrArePushedContent)
{
    LoadMarkets();
    _ReqDataMsg titles = Req(9, 1, kWindow);
    const int titlesAsk = engine->Request(&titles, nullptr, true);
    _ReqDataMsg content = Req(8, 1, kWindow + 1);
    const int contentAsk = engine->Request(&content, nullptr, true);
    Reply(Bytes().head(WX_IMTITLE, 1, titlesAsk).zeros(20).s);
    Reply(Bytes()
              .head(WX_IMCONTENT, 1, contentAsk)
              .u16(3)
              .u16(MARKET_SH)
              .u16(0)
              .i32(1)
              .u16(1)
              .zeros(128)
              .i32(4)
              .raw("text")
              .s);
    Reply(Bytes().head(WX_IMCONTENT, 1, 999).u16(3).u16(MARKET_SH).u16(0).i32(1).u16(0).s);
    ASSERT_EQ(2u, data.notices.size());
    EXPECT_EQ(9u, data.notices[0].wParam);
    EXPECT_EQ(8u, data.notices[1].wParam);
    // The notice carries the whole body, head included: 7 + 12 + 128 + 4 + 4 = 155 bytes.
    EXPECT_EQ(155u, data.notices[1].bytes.size());
    ASSERT_EQ(1u, data.infoContents.size());
    EXPECT_EQ(0, engine->GetSlotsInUse());
}

TEST_F(EngineTest, RankingsGoToTheMainWindowAndKeepTheirRequest)
{
    LoadMarkets();
    _ReqDataMsg rank = Req(17, 2, kWindow);
    const int ask = engine->Request(&rank, nullptr, true);
    Reply(Bytes().head(WX_RANKDATA, 1, ask).zeros(8 + 6000).s);
    ASSERT_EQ(2u, data.notices.size());
    EXPECT_EQ(0u, data.notices[0].window);
    EXPECT_EQ(17u, data.notices[0].wParam);
    EXPECT_EQ(kWindow, data.notices[1].window);
    // Kind 2 is a standing request: being answered does not free its slot, whereas the kind 1
    // requests of the information test end at 0.
    EXPECT_EQ(1, engine->GetSlotsInUse());
}

TEST_F(EngineTest, QuotePanelRepliesFillTheRecordAndTheProgramsBlocks)
{
    LoadMarkets();
    // The share's and the index's quote panels, and the share's trade list.
    _ReqDataMsg sharePanel = Req(18, 2, kWindow, MARKET_SH, 1);
    _ReqDataMsg indexPanel = Req(18, 2, kWindow + 1, MARKET_SH, 0);
    _ReqDataMsg trades = Req(15, 2, kWindow + 2, MARKET_SH, 1);
    for (_ReqDataMsg* m : {&sharePanel, &indexPanel, &trades})
        engine->Request(m, nullptr, true);
    data.notices.clear();
    Bytes panel;
    // Offsets in this body: head 7, market and index 4, then 116 zeros put the 70 at 127, the 80
    // at 131 and the 48 block bytes at 135 to 182.
    panel.head(WX_RLINE, 1, 0).u16(MARKET_SH).u16(1).zeros(116).i32(70).i32(80);
    for (int i = 0; i < 48; ++i)
        panel.u8(i + 1);
    panel.zeros(223 - 183).zeros(4);
    panel.s.resize(351, '\0');
    // These bytes are 16 and 32 in little-endian order, the pair expected in serverTimes. They sit
    // at 227 and at 347, the last four of the 351 bytes.
    std::memcpy(&panel.s[227], "\x10\x00\x00\x00", 4);
    std::memcpy(&panel.s[347], "\x20\x00\x00\x00", 4);
    Reply(panel.s);
    const QUOTEREC* rec = mng->FindRecord(MARKET_SH, 1);
    EXPECT_EQ(70, rec->innerVolume);
    EXPECT_EQ(80, rec->outerVolume);
    EXPECT_EQ(1, rec->panelBlock[0]);
    EXPECT_EQ(48, rec->panelBlock[47]);
    EXPECT_EQ((std::vector<int> {1, 3}), data.quoteBlocks);
    ASSERT_EQ(1u, data.serverTimes.size());
    EXPECT_EQ(16, data.serverTimes[0].first);
    EXPECT_EQ(32, data.serverTimes[0].second);
    // The share's panel hears that its sides came (the trade list is not told: no trade came).
    std::vector<std::pair<HWND, WPARAM>> told;
    for (const auto& n : data.notices)
        if (n.window != 0)
            told.emplace_back(n.window, n.wParam);
    EXPECT_EQ((std::vector<std::pair<HWND, WPARAM>> {{kWindow, 18}}), told);

    // An index fills the index block instead, and its panel hears of it.
    data.notices.clear();
    // Offset 9 is the low byte of the index, behind the head and the market word. Changing 1 to 0
    // turns the share's panel into the index's with the same numbers.
    panel.s[9] = 0;
    Reply(panel.s);
    EXPECT_EQ(70, tv::GetI32(mng->m_indexSummary));
    told.clear();
    for (const auto& n : data.notices)
        if (n.window != 0)
            told.emplace_back(n.window, n.wParam);
    EXPECT_EQ((std::vector<std::pair<HWND, WPARAM>> {{kWindow + 1, 18}}), told);
}

TEST_F(EngineTest, PoolAndBoardListsFillBoardsAndTellTheirWindowTheId)
{
    LoadMarkets();
    qvtest::MessageBoxAnswers boxes({IDOK, IDOK, IDOK});
    _ReqDataMsg req = Req(19, 1, kWindow);
    // Offset 24 holds the list's id. The same 200 comes back as the notice's lParam, so a window
    // can tell which list has arrived.
    req.SetInt(24, 200);
    const int ask = engine->Request(&req, nullptr, true);
    Bytes pool;
    pool.head(WX_POOLLIST, 1, ask).u16(200).u16(0).i32(20260105).i32(2);
    // A pool record is 22 bytes: a number, the market, a code field of 10, a date and a value. It
    // names its stock by code, whereas the board list below gives market and index.
    pool.u16(1).u16(MARKET_SH).text("600000", 10).i32(20260101).i32(105000);
    pool.u16(2).u16(MARKET_SH).text("600001", 10).i32(20260102).i32(95000);
    Reply(pool.s);
    BANKUAIDATA* board = mng->FindBkRecord(200);
    ASSERT_NE(nullptr, board);
    EXPECT_EQ(BKTYPE_POOL, board->type);
    EXPECT_EQ(CString(u"Kavor主力股票池"), CString(board->name));
    EXPECT_EQ(2, board->members.GetSize());
    EXPECT_EQ(20260105, board->extra);
    EXPECT_EQ(2, mng->m_poolLists[0].GetSize());
    const int32_t price = mng->m_poolLists[0][0].value2;
    EXPECT_EQ(105000, price);
    const auto told = data.To(kWindow);
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(19u, told[0].wParam);
    EXPECT_EQ(200, told[0].lParam);
    EXPECT_EQ(0, engine->GetSlotsInUse());

    // A board list for a new id makes a board; a second one replaces its members.
    Reply(Bytes().head(WX_BKLIST, 1, 0).u16(208).u16(0).i32(1).i32(2).u16(MARKET_SH).u16(1).u16(MARKET_SZ).u16(0).s);
    Reply(Bytes().head(WX_BKLIST, 1, 0).u16(208).u16(0).i32(1).i32(1).u16(MARKET_SZ).u16(1).s);
    board = mng->FindBkRecord(208);
    ASSERT_NE(nullptr, board);
    EXPECT_EQ(CString(u"今日出现短线密码B点"), CString(board->name));
    ASSERT_EQ(1, board->members.GetSize());
    // The reply says SZ index 1; the member holds the code found there in the loaded market table,
    // so the tables must have come first.
    EXPECT_EQ(std::string("399001"), std::string(board->members[0].code));
    const auto texts = boxes.Texts();
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ(u"收到最新更新“Kavor主力股票池”数据", texts[0]);

    // Count 0 only ends the request.
    const int ask2 = engine->Request(&req, nullptr, true);
    Reply(Bytes().head(WX_POOLLIST, 1, ask2).u16(200).u16(0).i32(0).i32(0).s);
    // An empty reply must not clear the pool: the two members of the earlier list stay.
    EXPECT_EQ(2, mng->m_poolLists[0].GetSize());
    EXPECT_EQ(0, engine->GetSlotsInUse());
}

TEST_F(EngineTest, ExRightsRecordsReplaceTheStocksEvents)
{
    LoadMarkets();
    data.quoteDate = 20260108;
    // Two events of 20 bytes, a time and four floats, newest first: local midnight of 2026-01-05,
    // then of 2025-01-05. Ask index 0 belongs to no request, so the records are stored and no
    // window is told.
    Reply(Bytes()
              .head(WX_CQDATA, 1, 0)
              .u16(MARKET_SH)
              .u16(1)
              .i32(2)
              .i32(1767542400)
              .f32(0.1f)
              .f32(0)
              .f32(0)
              .f32(0.5f)
              .i32(1736006400)
              .f32(0)
              .f32(0.3f)
              .f32(8)
              .f32(0)
              .s);
    CArray<CQCXDATA> events;
    ASSERT_TRUE(mng->GetCqcxData(u"600000", MARKET_SH, &events));
    EXPECT_EQ(2, events.GetSize());
    EXPECT_TRUE(data.notices.empty());
}
