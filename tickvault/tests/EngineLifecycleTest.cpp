// The engine's singleton, its shim over the communication library and its small operations.
#include "tickvault/tests/EngineFixture.h"

#include "platform/Gdi.h"
#include "tickvault/CommonFun.h"

// Uses no fixture, so no engine is started here. Two null arguments only look up the engine; the
// fixture's TearDown must have removed that of any earlier test.
TEST(EngineSingleton, IsNullWhileNoEngineWasStarted)
{
    EXPECT_EQ(nullptr, CRecvDataEngine::Instance(nullptr, nullptr));
}

// The second helper is ignored: the engine stays bound to the one it was created with.
TEST_F(EngineTest, InstanceWithTwoObjectsAgainReturnsTheSameEngine)
{
    CDataDllModule other;
    EXPECT_EQ(engine, CRecvDataEngine::Instance(Com(), &other));
    EXPECT_EQ(engine, CRecvDataEngine::Instance(nullptr, nullptr));
    EXPECT_EQ(&data, engine->GetHelper());
    EXPECT_NE(0u, engine->GetEngineWnd());
    EXPECT_EQ(engine->GetEngineWnd(), engine->m_LoadDll.GetWindow());
    EXPECT_EQ((int)CRecvDataEngine::GetReplyMessage(), engine->m_LoadDll.GetMessage());
}

TEST_F(EngineTest, TheShimStartsOnlyOnAnInitBlockAndAsksForMarketsWithTheirDates)
{
    CLoadDll shim(Com());
    BYTE block[19] = {};
    tv::PutU16(block, WX_MARKET);
    // A block with another command code is refused, and the message number stays at -1.
    EXPECT_EQ(0, shim.WXInit(block, sizeof(block)));
    EXPECT_EQ(-1, shim.GetMessage());

    engine->m_LoadDll.WXMarket(0x4321);
    ASSERT_EQ(1u, sent.size());
    // The window value sits between the two dates, which are 0 as long as no market table has
    // arrived.
    EXPECT_EQ(Bytes().head(WX_INIT, 0, 0).i32(0).i32(0x4321).i32(0).s, sent[0].body);
    Reply(MarketBody(MARKET_SZ, 20260105, {{"000001", "a"}}));
    Reply(MarketBody(MARKET_SH, 20260106, {{"600000", "b"}}));
    engine->m_LoadDll.WXMarket(0);
    ASSERT_EQ(2u, sent.size());
    // The "SH" date comes first although the "SZ" table arrived first. The dates differ so that a
    // swap would show.
    EXPECT_EQ(Bytes().head(WX_INIT, 0, 0).i32(20260106).i32(0).i32(20260105).s, sent[1].body);

    std::string text = "logoff";
    engine->m_LoadDll.WXLogoff(text.data(), (int)text.size() + 1);
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(WX_LOGOFF, sent[2].type);
    EXPECT_EQ(engine->GetEngineWnd(), sent[2].window);
}

// The five requests differ only in the integer at 24 and still take a slot each; with the order
// book that makes 6.
TEST_F(EngineTest, ClearReqBufferFreesEverySlot)
{
    LoadMarkets();
    for (int i = 0; i < 5; ++i) {
        _ReqDataMsg m = Req(17, 2, 0x100);
        m.SetInt(24, i);
        engine->Request(&m, nullptr, true);
    }
    _ReqDataMsg book = Req(5, 2, 0x100, MARKET_SH, 1);
    engine->Request(&book, nullptr, true);
    EXPECT_EQ(6, engine->GetSlotsInUse());
    EXPECT_TRUE(engine->ClearReqBuffer());
    EXPECT_EQ(0, engine->GetSlotsInUse());
    EXPECT_EQ(nullptr, engine->GetSlot(0));
    EXPECT_EQ(1, engine->SetEngineConnect(u"a", u"b"));
    EXPECT_EQ(1, engine->ReConnect());
}

TEST_F(EngineTest, TheEngineCreatesTheSharedDrawingFonts)
{
    // The fonts are static members of CCommonFun, so they are checked there and not through the
    // engine.
    EXPECT_NE(0u, CCommonFun::m_fnWordHeight12.GetSafeHandle());
    EXPECT_NE(0u, CCommonFun::m_fnWordHeight12WithAngle.GetSafeHandle());
    EXPECT_EQ(RGB(255, 255, 0), CCommonFun::m_colorTitleWord);
}
