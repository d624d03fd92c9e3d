// Requests of windows: the byte-exact command of each request type, slots, duplicates, cancels
// and time-outs.
#include "tickvault/EngineKinds.h"
#include "tickvault/tests/EngineFixture.h"

namespace {

// Writes two upper-case digits per byte, so a mismatch in a binary body prints readably even where
// it holds zero bytes.
std::string Hex(const std::string& s)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned so that bytes from 0x80 up still give a table position of 0 to
    // 15. For example, 0xA7 becomes position 10 and then 7, which reads "A7".
    for (unsigned char c : s) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// A made-up handle that is just compared, never opened. Adding 1 or 2 to it names further windows
// in the tests below.
const HWND kWindow = 0x1234;

} // namespace

// Runs every case against a rebuilt engine with the same folder. The fill function changes a blank
// request, and the one command sent must match the expected type, body and window.
TEST_F(EngineTest, EachRequestTypeSendsItsCommandByteForByte)
{
    struct Case
    {
        const char* name;
        std::function<void(_ReqDataMsg&)> fill;
        WORD type;
        // Bodies start with a head of 7 bytes: the type in two, the status in one (1 asks, 0
        // cancels) and the ask index in four.
        std::string body; // with the ask index 0 of a fresh engine
        HWND window;
    };
    const std::vector<Case> cases = {
        {"order book",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_PANKOU;
             m.stock.index = 1;
             // The byte at 25 goes out right after the four zero bytes and is padded with three
             // more zeros.
             m.SetByte(25, 1);
         },
         WX_PANKOU, Bytes().head(WX_PANKOU, 1, 0).u16(MARKET_SH).u16(1).i32(0).u8(1).zeros(3).s, kWindow},
        {"bars by date",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_KLINE;
             // With 1 at 24 the dates go out packed with a time of day: the first gets 09:30 and
             // the last 15:00. The next case has 0 there, and its two numbers pass through
             // unchanged.
             m.SetWord(24, 1);
             m.SetInt(28, 20260105);
             m.SetInt(32, 20260107);
         },
         WX_KLINE,
         Bytes()
             .head(WX_KLINE, 1, 0)
             .u16(MARKET_SH)
             .u16(0)
             .u16(1)
             .i32((2026u << 20) | (1u << 16) | (5u << 11) | (9u << 6) | 30u)
             .i32((2026u << 20) | (1u << 16) | (7u << 11) | (15u << 6) | 0u)
             .s,
         kWindow},
        {"bars as given",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_KLINE;
             m.SetWord(24, 0);
             m.SetInt(28, 20260105);
             // 7 is no date, so this shows that neither number is read as one when the word at 24
             // is 0.
             m.SetInt(32, 7);
         },
         WX_KLINE, Bytes().head(WX_KLINE, 1, 0).u16(MARKET_SH).u16(0).u16(0).i32(20260105).i32(7).s, kWindow},
        {"ex-rights",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_EXRIGHTS;
             m.stock.index = 2;
         },
         WX_CQ, Bytes().head(WX_CQ, 1, 0).u16(MARKET_SH).u16(2).s, kWindow},
        {"information content",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_F10;
             m.stock.index = 1;
             // The byte 3 after the head and the word 1 before 777 are not set here; they come
             // from the request type. The content request further down uses the same command but
             // takes its leading byte from the record.
             m.SetInt(28, 777);
         },
         WX_IMCONTENT, Bytes().head(WX_IMCONTENT, 1, 0).u8(3).u16(MARKET_SH).u16(1).u16(1).i32(777).i32(0).i32(0).s,
         kWindow},
        {"titles",
         [](_ReqDataMsg& m) {
             // The request type picks the byte after the head: 2 here and 4 in the next case. The
             // numbers at 24 and 28 follow the stock.
             m.nType = REQTYPE_INFO_TITLES_2;
             m.SetInt(24, 5);
             m.SetInt(28, 6);
         },
         WX_IMTITLE, Bytes().head(WX_IMTITLE, 1, 0).u8(2).u16(MARKET_SH).u16(0).i32(5).i32(6).s, kWindow},
        {"titles 12", [](_ReqDataMsg& m) { m.nType = REQTYPE_INFO_TITLES_4; }, WX_IMTITLE,
         Bytes().head(WX_IMTITLE, 1, 0).u8(4).u16(MARKET_SH).u16(0).i32(0).i32(0).s, kWindow},
        {"content by fields",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_INFO_CONTENT;
             // These numbers lie at odd offsets, 25, 29 and 33, behind the single byte at 24. The
             // command sends them in another order: 33, 25, 29. No byte value occurs twice among
             // them, so a swapped or shifted field shows in the hex.
             m.SetInt(33, 0x0A0B0C0D);
             m.SetInt(29, 0x01020304);
             m.SetInt(25, 0x11121314);
             m.SetByte(24, 9);
         },
         WX_IMCONTENT,
         Bytes()
             .head(WX_IMCONTENT, 1, 0)
             .u8(9)
             .u16(MARKET_SH)
             .u16(0)
             .u16(1)
             .i32(0x0A0B0C0D)
             .i32(0x11121314)
             .i32(0x01020304)
             .s,
         kWindow},
        {"list of a category",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_LISTPUSH;
             m.nKind = REQKIND_STANDING;
             m.SetInt(24, 0);
             // With 0 at 24 the number at 28 goes out as it stands, followed by four zero bytes in
             // place of stocks.
             m.SetInt(28, 2);
         },
         WX_LISTPUSH, Bytes().head(WX_LISTPUSH, 1, 0).i32(0).i32(2).zeros(4).s, kWindow},
        {"list of a folder",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_LISTPUSH;
             m.nKind = REQKIND_STANDING;
             m.SetInt(24, 9);
             // Here 28 holds a folder id, which is not sent. The command carries the number of
             // members instead, 2, and then a market and index for each of the folder's two
             // stocks.
             m.SetInt(28, 3);
         },
         WX_LISTPUSH, Bytes().head(WX_LISTPUSH, 1, 0).i32(9).i32(2).u16(MARKET_SZ).u16(1).u16(MARKET_SZ).u16(2).s,
         kWindow},
        {"list carried in the record",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_LISTPUSH;
             m.nKind = REQKIND_STANDING;
             m.SetInt(24, 10);
             m.SetInt(28, 2);
             // The record keeps markets as words from 32 and indexes as words from 64. The command
             // pairs them up, so the first stock becomes Shanghai 2 and the second Shenzhen 1.
             m.SetWord(32, MARKET_SH);
             m.SetWord(34, MARKET_SZ);
             m.SetWord(64, 2);
             m.SetWord(66, 1);
         },
         WX_LISTPUSH, Bytes().head(WX_LISTPUSH, 1, 0).i32(10).i32(2).u16(MARKET_SH).u16(2).u16(MARKET_SZ).u16(1).s,
         kWindow},
        {"fund flow",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_ZJL;
             // Unlike bars with the same 1 at 24, fund flow sends its dates as plain numbers.
             m.SetWord(24, 1);
             m.SetInt(28, 20260105);
             m.SetInt(32, 20260107);
         },
         WX_ZJL, Bytes().head(WX_ZJL, 1, 0).u16(MARKET_SH).u16(0).u16(1).i32(20260105).i32(20260107).s, kWindow},
        {"rankings",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_RANKDATA;
             m.SetInt(24, 1);
             m.SetInt(28, 2);
         },
         WX_RANKDATA, Bytes().head(WX_RANKDATA, 1, 0).i32(1).i32(2).s, kWindow},
        {"pool",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_POOLLIST;
             m.SetInt(24, 200);
             m.SetInt(28, 20260105);
         },
         WX_POOLLIST, Bytes().head(WX_POOLLIST, 1, 0).i32(200).i32(20260105).s, kWindow},
        {"board",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_BKLIST;
             // The number at 28 is left unset and still goes out, as zero.
             m.SetInt(24, 203);
         },
         WX_BKLIST, Bytes().head(WX_BKLIST, 1, 0).i32(203).i32(0).s, kWindow},
        {"data reply",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_DATA_REPLY;
             m.SetInt(24, 5);
             // The folder id 3 is replaced by its member count and stocks, as in the folder list
             // above.
             m.SetInt(28, 3);
         },
         WX_DATA_REPLY, Bytes().head(WX_DATA_REPLY, 1, 0).i32(5).i32(2).u16(MARKET_SZ).u16(1).u16(MARKET_SZ).u16(2).s,
         kWindow},
        {"quote panel",
         [](_ReqDataMsg& m) {
             m.nType = REQTYPE_QUOTE_PANEL;
             // The kind must be standing here, because a one-time panel request is answered
             // without any command. The date in the body is not part of the fill, and the command
             // is sent for window 0 although kWindow asked.
             m.nKind = REQKIND_STANDING;
             m.stock.index = 1;
         },
         WX_RLINE, Bytes().head(WX_RLINE, 1, 0).u16(MARKET_SH).u16(1).i32(20260105).zeros(4).s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt by hand so that the ask index starts at 0 again; otherwise the
        // second case would get 1 and its body would differ. The framework's own SetUp and
        // TearDown still pair up around the loop.
        TearDown();
        SetUp();
        LoadMarkets();
        mng->m_arZiDing.Add(new _ZIDING_STOCK_LIST_());
        // Id 3 is what the folder list and data reply cases put at 28.
        mng->m_arZiDing[0]->id = 3;
        for (int i = 0; i < 2; ++i) {
            stockDefine s {};
            s.market = MARKET_SZ;
            s.index = (int16_t)(i + 1);
            mng->m_arZiDing[0]->members.Add(s);
        }
        // Drops whatever the preparation sent, so the count below covers just the request under
        // test.
        sent.clear();
        // Type 0 and kind 1 are starting values; the fill runs afterwards and may replace both.
        _ReqDataMsg m = Req(0, 1, kWindow);
        c.fill(m);
        // Starts at a value the engine would not give here, so a 0 proves that the index was
        // written.
        int ask = 99;
        EXPECT_EQ(0, engine->Request(&m, &ask, true));
        EXPECT_EQ(0, ask);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(c.type, sent[0].type);
        EXPECT_EQ(Hex(c.body), Hex(sent[0].body));
        EXPECT_EQ(c.window, sent[0].window);
    }
}

// The year starts at bit 20, the month takes 4 bits from 16, the day 5 from 11, the hour 5 from 6
// and the minute the lowest 6.
TEST(PackedDates, DateAndTimeFillTheirOwnBits)
{
    const uint32_t packed = tv::PackTime(tv::PackDate(0, 20121231), 1459);
    EXPECT_EQ(2012u, packed >> 20);
    EXPECT_EQ(12u, (packed >> 16) & 0xF);
    EXPECT_EQ(31u, (packed >> 11) & 0x1F);
    EXPECT_EQ(14u, (packed >> 6) & 0x1F);
    EXPECT_EQ(59u, packed & 0x3F);
    // Starts from all ones and packs in the opposite order. The results agree only if each
    // function clears its own bits before setting them and leaves the other's bits alone.
    EXPECT_EQ(packed, tv::PackDate(tv::PackTime(0xFFFFFFFF, 1459), 20121231));
}

// LoadMarkets is deliberately not called. A refusal returns -1, sends nothing and takes no slot.
TEST_F(EngineTest, RequestsThatNeedAMarketTableAreRefusedWithoutOne)
{
    for (int type : {1, 2, 3, 16}) {
        _ReqDataMsg m = Req(type, 1, kWindow, MARKET_SZ);
        int ask = 5;
        EXPECT_EQ(-1, engine->Request(&m, &ask, true)) << type;
    }
    _ReqDataMsg panel = Req(18, 2, kWindow);
    // The pointer for the ask index may be null; the index is also the return value.
    EXPECT_EQ(-1, engine->Request(&panel, nullptr, true));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(0, engine->GetSlotsInUse());
}

// One-time requests of types 18 and 15 are answered by a notice during the call itself, so their
// slots are free again afterwards.
TEST_F(EngineTest, ImmediateAnswersSendNothing)
{
    LoadMarkets();
    _ReqDataMsg panel = Req(18, 1, kWindow);
    const int ask = engine->Request(&panel, nullptr, true);
    _ReqDataMsg reg = Req(15, 1, kWindow);
    const int ask2 = engine->Request(&reg, nullptr, true);
    EXPECT_TRUE(sent.empty());
    ASSERT_EQ(2u, data.notices.size());
    // A notice names the request type in wParam and carries the ask index, which ties it to the
    // value Request returned.
    EXPECT_EQ(18u, data.notices[0].wParam);
    EXPECT_EQ(3, data.notices[0].Status());
    EXPECT_EQ(ask, data.notices[0].AskIndex());
    EXPECT_EQ(15u, data.notices[1].wParam);
    EXPECT_EQ(ask2, data.notices[1].AskIndex());
    EXPECT_EQ(0, engine->GetSlotsInUse());

    // The same type as a standing request keeps its slot, still without a command.
    _ReqDataMsg standing = Req(15, 2, kWindow);
    engine->Request(&standing, nullptr, true);
    EXPECT_EQ(1, engine->GetSlotsInUse());
    EXPECT_TRUE(sent.empty());
}

TEST_F(EngineTest, AFolderOfMoreThan300SendsItsFirst300)
{
    LoadMarkets();
    auto* folder = new _ZIDING_STOCK_LIST_();
    folder->id = 1;
    for (int i = 0; i < 350; ++i) {
        stockDefine s {};
        s.market = MARKET_SH;
        // Index equals position, so the last stock sent tells where the list was cut.
        s.index = (int16_t)i;
        folder->members.Add(s);
    }
    mng->m_arZiDing.Add(folder);
    _ReqDataMsg m = Req(14, 2, kWindow);
    m.SetInt(24, 4);
    m.SetInt(28, 1);
    engine->Request(&m, nullptr, true);
    ASSERT_EQ(1u, sent.size());
    // 15 bytes come before the stocks: the head of 7, the number from 24 and the count, 4 each. A
    // stock takes 4 more, giving 1215 bytes.
    EXPECT_EQ(15u + 4 * 300, sent[0].body.size());
    EXPECT_EQ(300, tv::GetI32(sent[0].body.data() + 11));
    // The last entry starts at 15 + 4 * 299 = 1211; 2 more bytes skip its market.
    EXPECT_EQ(299, (int16_t)tv::GetU16(sent[0].body.data() + 15 + 4 * 299 + 2));

    // An empty or unknown folder takes a slot and sends nothing.
    sent.clear();
    _ReqDataMsg none = Req(21, 1, kWindow);
    none.SetInt(24, 5);
    none.SetInt(28, 42);
    engine->Request(&none, nullptr, true);
    _ReqDataMsg other = Req(21, 1, kWindow);
    other.SetInt(24, 4);
    engine->Request(&other, nullptr, true);
    EXPECT_TRUE(sent.empty());
    // The long list holds one slot and the two silent requests one each.
    EXPECT_EQ(3, engine->GetSlotsInUse());
}

// A repeat with equal type, kind, window and parameters reuses the slot and index. The engine
// cancels the running request before it sends the command again.
TEST_F(EngineTest, TheSameRequestIsSentAgainUnderItsOwnAskIndex)
{
    LoadMarkets();
    _ReqDataMsg m = Req(17, 2, kWindow);
    m.SetInt(24, 1);
    int first = -1;
    engine->Request(&m, &first, true);
    _ReqDataMsg again = m;
    int second = -1;
    EXPECT_EQ(first, engine->Request(&again, &second, true));
    EXPECT_EQ(first, second);
    EXPECT_EQ(1, engine->GetSlotsInUse());
    // Sent, cancelled (status 0, ask index 0) and sent again.
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(1, (BYTE)sent[0].body[2]);
    EXPECT_EQ(0, (BYTE)sent[1].body[2]);
    EXPECT_EQ(0, tv::GetI32(sent[1].body.data() + 3));
    EXPECT_EQ(sent[0].body, sent[2].body);

    // Another window or another parameter is another request.
    _ReqDataMsg otherWindow = m;
    otherWindow.hWnd = kWindow + 1;
    EXPECT_NE(first, engine->Request(&otherWindow, nullptr, true));
    _ReqDataMsg otherParam = m;
    // Byte 152 lies far behind the fields used here, so the comparison of requests must reach at
    // least that deep into the record.
    otherParam.SetByte(152, 1);
    EXPECT_NE(first, engine->Request(&otherParam, nullptr, true));
    EXPECT_EQ(3, engine->GetSlotsInUse());
}

TEST_F(EngineTest, The501stWaitingRequestGetsAnAskIndexButNoSlot)
{
    LoadMarkets();
    for (int i = 0; i < REQUEST_SLOTS; ++i) {
        _ReqDataMsg m = Req(17, 1, kWindow);
        // The number at 24 makes the requests differ. Without it each would count as a repeat of
        // the first and stay in slot 0.
        m.SetInt(24, i);
        ASSERT_EQ(i, engine->Request(&m, nullptr, true));
    }
    EXPECT_EQ(REQUEST_SLOTS, (int)sent.size());
    _ReqDataMsg m = Req(17, 1, kWindow);
    // 1000 lies outside the loop's numbers, so this is a new request and no repeat.
    m.SetInt(24, 1000);
    int ask = -1;
    // An ask index alone does not prove that a command went out: here nothing is sent and GetSlot
    // finds no entry for it.
    EXPECT_EQ(REQUEST_SLOTS, engine->Request(&m, &ask, true));
    EXPECT_EQ(REQUEST_SLOTS, ask);
    EXPECT_EQ(REQUEST_SLOTS, (int)sent.size());
    EXPECT_EQ(nullptr, engine->GetSlot(REQUEST_SLOTS));
}

// Sets up four requests: two one-time ones with a window to tell, one for the local store and one
// standing. The timer is driven by hand.
TEST_F(EngineTest, UnansweredRequestsTimeOutAfterTwelveTicksStandingOnesNever)
{
    LoadMarkets();
    _ReqDataMsg cq = Req(3, 1, kWindow);
    const int cqAsk = engine->Request(&cq, nullptr, true);
    _ReqDataMsg bars = Req(2, 1, kWindow + 1);
    bars.SetWord(24, 1);
    engine->Request(&bars, nullptr, true);
    _ReqDataMsg quiet = Req(2, 1, (HWND)2); // bars for the local store: no window to tell
    quiet.SetWord(24, 0);
    quiet.SetInt(28, 5);
    engine->Request(&quiet, nullptr, true);
    _ReqDataMsg list = Req(14, 2, kWindow + 2);
    engine->Request(&list, nullptr, true);

    for (int tick = 1; tick <= 11; ++tick)
        engine->OnTimer(1, 0);
    EXPECT_TRUE(data.notices.empty());
    EXPECT_EQ(4, engine->GetSlotsInUse());
    engine->OnTimer(1, 0);
    // Three requests expire on the twelfth tick, but the one for the local store ends without a
    // notice.
    ASSERT_EQ(2u, data.notices.size());
    EXPECT_EQ(kWindow, data.notices[0].window);
    EXPECT_EQ(3u, data.notices[0].wParam);
    EXPECT_EQ(4, data.notices[0].Status());
    EXPECT_EQ(cqAsk, data.notices[0].AskIndex());
    // Seven bytes are the size of a bare head, so the notice carries a status and index but no
    // data.
    EXPECT_EQ(7u, data.notices[0].bytes.size());
    // Bar windows know their request by the value at 24.
    EXPECT_EQ(2u, data.notices[1].wParam);
    EXPECT_EQ(1, data.notices[1].AskIndex());
    EXPECT_EQ(1, engine->GetSlotsInUse());
    for (int tick = 0; tick < 50; ++tick)
        engine->OnTimer(1, 0);
    EXPECT_EQ(1, engine->GetSlotsInUse());
}

TEST_F(EngineTest, DeletingRequests)
{
    LoadMarkets();
    _ReqDataMsg list = Req(14, 2, kWindow);
    list.SetInt(24, 0);
    list.SetInt(28, 2);
    int ask = engine->Request(&list, nullptr, true);
    _ReqDataMsg panel = Req(18, 2, kWindow);
    const int panelAsk = engine->Request(&panel, nullptr, true);
    _ReqDataMsg rank = Req(17, 2, kWindow);
    rank.SetInt(24, 3);
    rank.SetInt(28, 4);
    const int rankAsk = engine->Request(&rank, nullptr, true);
    // From here on the list holds cancel commands alone.
    sent.clear();

    // DelReq takes the ask index by reference and sets it to -1, even when it finds no such
    // request, as the unknown index below shows. The cancel repeats the request's fields with
    // status 0 and ask index 0.
    EXPECT_TRUE(engine->DelReq(ask, true));
    EXPECT_EQ(-1, ask);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(Hex(Bytes().head(WX_LISTPUSH, 0, 0).i32(0).i32(2).zeros(4).s), Hex(sent[0].body));
    int gone = 12345;
    EXPECT_FALSE(engine->DelReq(gone, true));
    EXPECT_EQ(-1, gone);

    // Kind 4 names the request to delete in the window field.
    _ReqDataMsg del = Req(0, 4, (HWND)panelAsk);
    // For kind 4 the return value is the outcome, 1 for deleted and 0 for not found, and no ask
    // index.
    EXPECT_EQ(1, engine->Request(&del, nullptr, true));
    EXPECT_EQ(0, engine->Request(&del, nullptr, true));
    ASSERT_EQ(2u, sent.size());
    // The cancel is as long as the request, but the date is zero as well: 4 bytes for it and 4 of
    // padding make the 8 zeros.
    EXPECT_EQ(Hex(Bytes().head(WX_RLINE, 0, 0).u16(MARKET_SH).u16(0).zeros(8).s), Hex(sent[1].body));

    int r = rankAsk;
    // With false the slot is freed and no cancel is sent, so the count stays at 2.
    EXPECT_TRUE(engine->DelReq(r, false));
    EXPECT_EQ(2u, sent.size());
    EXPECT_EQ(0, engine->GetSlotsInUse());
}
