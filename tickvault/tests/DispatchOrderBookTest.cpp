// Order-book replies, the order-book cache and the pushes to standing requests.
#include "tickvault/tests/EngineFixture.h"

#include "tickvault/CalendarMath.h"
#include "tickvault/TraceStore.h"

namespace {
const HWND kWindow = 0x2222;
}

TEST_F(EngineTest, OrderBookRepliesMergeIntoTheCache)
{
    struct Case
    {
        const char* name;
        int cached;     // records at times 1000, 1001, ...
        int replyFirst; // time of the reply's first record
        int replyCount;
        int expectCount;
        int expectFirst; // time of the entry's first record afterwards
    };
    const Case cases[] = {
        {"after the 60th record", 80, 1060, 100, 160, 1000},       {"before the first record", 80, 999, 100, 100, 999},
        {"at the first record", 80, 1000, 30, 30, 1000},           {"after the last", 80, 2000, 10, 90, 1000},
        {"beyond 4800 together", 4000, 4500, 2000, 2000, 4500},    {"up to 4800 together", 4000, 5000, 800, 4800, 1000},
        {"a reply of more than 4800", 10, 5000, 5000, 4800, 5200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        LoadMarkets();
        Reply(PankouBody(1, 0, 0, c.cached, 1000));
        Reply(PankouBody(1, 0, 0, c.replyCount, c.replyFirst));
        const BYTE* body = engine->GetPankouBody({MARKET_SH, 1});
        ASSERT_NE(nullptr, body);
        EXPECT_EQ(c.expectCount, tv::GetI32(body + 23));
        EXPECT_EQ(c.expectFirst, tv::GetI32(body + 27));
        const int n = tv::GetI32(body + 23);
        for (int i = 1; i < n; ++i)
            ASSERT_LT(tv::GetI32(body + 27 + 28 * (i - 1)), tv::GetI32(body + 27 + 28 * i)) << i;
    }
}

TEST_F(EngineTest, OrderBookReplyGoesToTheMainWindowTheCacheAndTheRequester)
{
    LoadMarkets();
    _ReqDataMsg once = Req(4, 1, kWindow, MARKET_SH, 1);
    const int ask = engine->Request(&once, nullptr, true);
    _ReqDataMsg standing = Req(5, 2, kWindow + 1, MARKET_SH, 1);
    const int standingAsk = engine->Request(&standing, nullptr, true);
    EXPECT_EQ(2, engine->GetSlotsInUse());
    data.notices.clear();

    Reply(PankouBody(1, ask, 0, 3, 1000));
    ASSERT_GE(data.notices.size(), 3u);
    EXPECT_EQ(0u, data.notices[0].window);
    EXPECT_EQ(1u, data.notices[0].wParam);
    // The standing request is pushed the cache entry under its own ask index.
    const auto pushed = data.To(kWindow + 1);
    ASSERT_EQ(1u, pushed.size());
    EXPECT_EQ(5u, pushed[0].wParam);
    EXPECT_EQ(standingAsk, pushed[0].AskIndex());
    EXPECT_EQ(3, tv::GetI32(pushed[0].bytes.data() + 23));
    const auto answered = data.To(kWindow);
    ASSERT_EQ(1u, answered.size());
    EXPECT_EQ(4u, answered[0].wParam);
    EXPECT_EQ(ask, answered[0].AskIndex());
    EXPECT_EQ(1, engine->GetSlotsInUse());

    // A later request finds the cache: answered at once, and asks the server only for what is new.
    sent.clear();
    data.notices.clear();
    _ReqDataMsg again = Req(1, 1, kWindow + 2, MARKET_SH, 1);
    const int againAsk = engine->Request(&again, nullptr, true);
    ASSERT_EQ(1u, data.notices.size());
    EXPECT_EQ(againAsk, data.notices[0].AskIndex());
    EXPECT_EQ(3, tv::GetI32(data.notices[0].bytes.data() + 23));
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0, tv::GetI32(sent[0].body.data() + 11));
    EXPECT_EQ(0u, sent[0].window);
}

// A restored session asks again for the order books windows stand on; the answer is pushed to
// them and answers no other request (the first request of the run, ask 0, still waiting for its
// own answer, keeps waiting).
TEST_F(EngineTest, AnOrderBookAskedAgainForARestoredSessionAnswersNoOtherRequest)
{
    LoadMarkets();
    Reply(PankouBody(1, 0, 0, 5, 1000));
    _ReqDataMsg waiting = Req(4, 1, kWindow, MARKET_SH, 2);
    ASSERT_EQ(0, engine->Request(&waiting, nullptr, true));
    _ReqDataMsg standing = Req(5, 2, kWindow + 1, MARKET_SH, 1);
    engine->Request(&standing, nullptr, true);
    data.notices.clear();
    sent.clear();

    engine->SetLogonSucc();
    const std::vector<SentCommand> asked = Sent(WX_PANKOU);
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(1, tv::GetU16(reinterpret_cast<const BYTE*>(asked[0].body.data()) + 9));
    // The server answers with the ask index it was sent.
    Reply(PankouBody(1, tv::GetI32(reinterpret_cast<const BYTE*>(asked[0].body.data()) + 3), 0, 3, 1005));
    EXPECT_TRUE(data.To(kWindow).empty());
    EXPECT_EQ(2, engine->GetSlotsInUse());
    EXPECT_FALSE(data.To(kWindow + 1).empty());
}

TEST_F(EngineTest, OrderBookReplyWithoutOpenIsNotCached)
{
    LoadMarkets();
    Reply(PankouBody(1, 0, 0, 3, 1000, 1, 0.0f));
    EXPECT_EQ(nullptr, engine->GetPankouBody({MARKET_SH, 1}));
    EXPECT_EQ(1u, data.To(0).size());
    // Unknown market: dropped without a word.
    std::string hk = PankouBody(1, 0, 0, 3, 1000);
    hk[7] = 3;
    hk[8] = 0;
    data.notices.clear();
    Reply(hk);
    EXPECT_TRUE(data.notices.empty());
}

TEST_F(EngineTest, IntradayRequestForRecordsSinceATimeSeesStatus5)
{
    LoadMarkets();
    _ReqDataMsg m = Req(7, 1, kWindow, MARKET_SH, 2);
    m.SetByte(25, 1);
    const int ask = engine->Request(&m, nullptr, true);
    Reply(PankouBody(2, ask, 1500, 2, 1500));
    const auto answered = data.To(kWindow);
    ASSERT_EQ(1u, answered.size());
    EXPECT_EQ(5, answered[0].Status());
    EXPECT_EQ(7u, answered[0].wParam);
    // Answered as it came; the cache is not touched.
    EXPECT_EQ(0, tv::GetI32(engine->GetPankouBody({MARKET_SH, 2}) + 23));
}

TEST_F(EngineTest, StandingOrderBookRequestsCountTheirEntryAndPushes)
{
    LoadMarkets();
    Reply(PankouBody(1, 0, 0, 5, 1000));
    _ReqDataMsg a = Req(5, 2, kWindow, MARKET_SH, 1);
    int askA = engine->Request(&a, nullptr, true);
    _ReqDataMsg b = Req(6, 2, kWindow + 1, MARKET_SH, 1);
    int askB = engine->Request(&b, nullptr, true);
    EXPECT_EQ(2, engine->GetPankouRefCount({MARKET_SH, 1}));
    _ReqDataMsg panel = Req(18, 2, kWindow + 2, MARKET_SH, 1);
    engine->Request(&panel, nullptr, true);
    data.notices.clear();

    // One new deal: appended, and every standing request of the stock hears of it.
    tagWXPankou deal {};
    deal.time = 2000;
    engine->SavePkData({MARKET_SH, 1}, deal);
    EXPECT_EQ(6, tv::GetI32(engine->GetPankouBody({MARKET_SH, 1}) + 23));
    ASSERT_EQ(3u, data.notices.size());
    for (const Notice& n : data.notices) {
        EXPECT_EQ(3, n.Status());
        EXPECT_EQ(7u, n.bytes.size());
    }

    EXPECT_TRUE(engine->DelReq(askA, false));
    EXPECT_EQ(1, engine->GetPankouRefCount({MARKET_SH, 1}));
    EXPECT_TRUE(engine->DelReq(askB, false));
    EXPECT_EQ(nullptr, engine->GetPankouBody({MARKET_SH, 1}));
}

TEST_F(EngineTest, TracePushesBecomeOrderBookBodiesAndStayInTheTraceStore)
{
    LoadMarkets();
    Bytes push;
    push.head(WX_TRACEDATA, 1, 0).u16(MARKET_SH).u16(1).i32(2);
    const int32_t now = (int32_t)time(nullptr);
    for (int i = 0; i < 2; ++i)
        push.i32(now + i).f32(1).f32(2).f32(10).f32(100).f32(1000).u16(1).u8(1).u8(0);
    Reply(push.s);
    const auto books = data.Of(1);
    ASSERT_EQ(1u, books.size());
    EXPECT_EQ(WX_PANKOU, books[0].Code());
    EXPECT_EQ(2, tv::GetI32(books[0].bytes.data() + 23));
    EXPECT_EQ(2, GetTraceCount("600000", MARKET_SH));

    // A trace push over the cap of an entry is refused.
    Bytes big;
    big.head(WX_TRACEDATA, 1, 0).u16(MARKET_SH).u16(1).i32(4801).zeros(4801 * 28);
    data.notices.clear();
    Reply(big.s);
    EXPECT_TRUE(data.notices.empty());
}

TEST_F(EngineTest, EveryNoticeTellsTheLengthOfTheBodyItCarries)
{
    LoadMarkets();
    _ReqDataMsg standing = Req(5, 2, kWindow, MARKET_SH, 1);
    engine->Request(&standing, nullptr, true);
    data.notices.clear();

    // A wire reply: its delivered length. The cache entry built from it: head and records.
    const std::string wire = PankouBody(1, 0, 0, 3, 1000);
    Reply(wire);
    ASSERT_GE(data.notices.size(), 2u);
    EXPECT_EQ(0u, data.notices[0].window);
    EXPECT_EQ((int)wire.size(), data.notices[0].notifyLength);
    const auto toUnit = data.To(kWindow);
    ASSERT_FALSE(toUnit.empty());
    EXPECT_EQ(PANKOU_HEAD_SIZE + 3 * 28, toUnit.back().notifyLength);

    // A trace push becomes a book of its own size.
    Bytes push;
    push.head(WX_TRACEDATA, 1, 0).u16(MARKET_SH).u16(1).i32(2);
    for (int i = 0; i < 2; ++i)
        push.i32(2000 + i).f32(1).f32(2).f32(10).f32(100).f32(1000).u16(1).u8(1).u8(0);
    data.notices.clear();
    Reply(push.s);
    const auto books = data.Of(1);
    ASSERT_EQ(1u, books.size());
    EXPECT_EQ(PANKOU_HEAD_SIZE + 2 * 28, books[0].notifyLength);

    // A status block: its 7-byte head. Outside every send: -1.
    data.notices.clear();
    engine->SendPushMsg();
    _ReqDataMsg list = Req(14, 2, kWindow + 1, MARKET_SH, 1);
    engine->Request(&list, nullptr, true);
    engine->SendPushMsg();
    const auto statuses = data.To(kWindow + 1);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(BODY_HEAD_SIZE, statuses.back().notifyLength);
    EXPECT_EQ(-1, engine->GetNotifyLength());
}

// An intraday chart with a title takes its whole-day reply for itself: the cache entry its request
// opened gets no more than the live snapshots that follow. A later order-book request still asks
// the server for the whole day, and only a stock whose day came keeps snapshots in the trace store.
// The day's open for the test's snapshots: an hour ago, or, in the first hour of the day, just
// now; its snapshots (up to 3,700 s after it) all fall on one day.
static int32_t OpenOfOneDay()
{
    const int32_t now = (int32_t)time(nullptr);
    int day = 0, later = 0, t = 0;
    if (tv::LocalDateTime(now - 3600, day, t) && tv::LocalDateTime(now + 100, later, t) && day != later)
        return now + 100;
    return now - 3600;
}

TEST_F(EngineTest, AnEntryWithoutTheDayAsksTheServerForTheWholeDay)
{
    LoadMarkets();
    const int32_t open = OpenOfOneDay();
    _ReqDataMsg chart = Req(7, 2, kWindow, MARKET_SH, 1);
    chart.SetByte(25, 1);
    const int chartAsk = engine->Request(&chart, nullptr, true);
    Reply(PankouBody(1, chartAsk, 0, 60, open, 60));
    ASSERT_NE(nullptr, engine->GetPankouBody({MARKET_SH, 1}));
    EXPECT_EQ(0, tv::GetI32(engine->GetPankouBody({MARKET_SH, 1}) + 23));

    for (int i = 0; i < 6; ++i) {
        tagWXPankou snap {};
        snap.time = open + 3600 + i;
        snap.price = 11.0f;
        snap.volume = 500.0f + i;
        engine->SavePkData({MARKET_SH, 1}, snap);
    }
    EXPECT_EQ(6, tv::GetI32(engine->GetPankouBody({MARKET_SH, 1}) + 23));
    EXPECT_EQ(0, GetTraceCount("600000", MARKET_SH));

    sent.clear();
    _ReqDataMsg volume = Req(5, 2, kWindow + 1, MARKET_SH, 1);
    const int ask = engine->Request(&volume, nullptr, true);
    const auto asked = Sent(WX_PANKOU);
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(0, tv::GetI32(asked[0].body.data() + 11)) << "since";

    data.notices.clear();
    Reply(PankouBody(1, ask, 0, 61, open, 60));
    const auto pushed = data.To(kWindow + 1);
    ASSERT_FALSE(pushed.empty());
    EXPECT_EQ(61, tv::GetI32(pushed.back().bytes.data() + 23));
    EXPECT_EQ(open, tv::GetI32(pushed.back().bytes.data() + 27));
    tagWXPankou snap {};
    snap.time = open + 3700;
    engine->SavePkData({MARKET_SH, 1}, snap);
    EXPECT_EQ(62, GetTraceCount("600000", MARKET_SH));
}

TEST_F(EngineTest, TracePushesReachTheStandingRequestsThroughTheHeldDay)
{
    LoadMarkets();
    const int32_t open = (int32_t)time(nullptr) - 3600;
    _ReqDataMsg volume = Req(5, 2, kWindow, MARKET_SH, 1);
    const int ask = engine->Request(&volume, nullptr, true);
    Reply(PankouBody(1, ask, 0, 10, open, 60));
    data.notices.clear();

    Bytes push;
    push.head(WX_TRACEDATA, 1, 0).u16(MARKET_SH).u16(1).i32(2);
    for (int i = 0; i < 2; ++i)
        push.i32(open + 600 + i).f32(1).f32(2).f32(10.5f).f32(200 + i).f32(1000).u16(1).u8(1).u8(0);
    Reply(push.s);
    const auto pushed = data.To(kWindow);
    ASSERT_EQ(1u, pushed.size());
    ASSERT_EQ(12, tv::GetI32(pushed[0].bytes.data() + 23));
    EXPECT_EQ(open, tv::GetI32(pushed[0].bytes.data() + 27));
    EXPECT_EQ(open + 601, tv::GetI32(pushed[0].bytes.data() + 27 + 28 * 11));
}

TEST_F(EngineTest, APushReachesEachStandingRequestOfItsStockOnceAlsoWhenANoticeEndsOne)
{
    LoadMarkets();
    // One-time and standing requests of the stock and of another, side by side in the slots.
    _ReqDataMsg once = Req(15, REQKIND_ONCE, kWindow + 9, MARKET_SH, 1);
    engine->Request(&once, nullptr, true);
    _ReqDataMsg a = Req(18, REQKIND_STANDING, kWindow, MARKET_SH, 1);
    int askA = engine->Request(&a, nullptr, true);
    _ReqDataMsg other = Req(18, REQKIND_STANDING, kWindow + 1, MARKET_SH, 0);
    engine->Request(&other, nullptr, true);
    _ReqDataMsg b = Req(15, REQKIND_STANDING, kWindow + 2, MARKET_SH, 1);
    engine->Request(&b, nullptr, true);
    _ReqDataMsg c = Req(18, REQKIND_STANDING, kWindow + 3, MARKET_SH, 1);
    int askC = engine->Request(&c, nullptr, true);
    auto windows = [&] {
        std::vector<HWND> out;
        for (const Notice& n : data.notices)
            out.push_back(n.window);
        data.notices.clear();
        return out;
    };
    windows();
    EXPECT_TRUE(engine->SendPushMsg({MARKET_SH, 1}, false));
    EXPECT_EQ((std::vector<HWND> {kWindow, kWindow + 2, kWindow + 3}), windows());

    // The first subscriber's notice ends the last request: that one hears nothing.
    data.onNotice = [&](const Notice& n) {
        if (n.window == kWindow && askC >= 0)
            engine->DelReq(askC, false);
    };
    EXPECT_TRUE(engine->SendPushMsg({MARKET_SH, 1}, false));
    data.onNotice = nullptr;
    EXPECT_EQ((std::vector<HWND> {kWindow, kWindow + 2}), windows());

    EXPECT_TRUE(engine->DelReq(askA, false));
    EXPECT_TRUE(engine->SendPushMsg({MARKET_SH, 1}, false));
    EXPECT_EQ((std::vector<HWND> {kWindow + 2}), windows());

    // A cleared request buffer holds no subscriber; a request made after it does.
    engine->ClearReqBuffer();
    EXPECT_FALSE(engine->SendPushMsg({MARKET_SH, 1}, false));
    EXPECT_TRUE(windows().empty());
    _ReqDataMsg again = Req(18, REQKIND_STANDING, kWindow + 4, MARKET_SH, 1);
    engine->Request(&again, nullptr, true);
    windows();
    EXPECT_TRUE(engine->SendPushMsg({MARKET_SH, 1}, false));
    EXPECT_EQ((std::vector<HWND> {kWindow + 4}), windows());
}
