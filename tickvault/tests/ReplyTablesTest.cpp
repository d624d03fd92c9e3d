// One reply body of each code, written field by field from the protocol's tables (not from the
// simulator, which could share a misreading with the engine): each passes the engine's check
// whole and fails it one byte short. An ex-rights answer laid out so reaches its window.
#include "tickvault/tests/EngineFixture.h"

namespace {

const HWND kWindow = 0x3333;

struct Fixture
{
    const char* name;
    std::string body;
};

std::vector<Fixture> TableFixtures()
{
    auto stock = [](Bytes b) { return b.u16(MARKET_SH).u16(1); };
    const std::string title =
        Bytes().i32(9).i32(0).i32(20260105).i32(93000).zeros(17).text("tag", 17).text("title", 78).s;
    return {
        // tagMarket from 7: word, flag, 16 + 5 characters, value, date at 28, values, count at 54.
        {"market table", Bytes()
                             .head(WX_MARKET, 1, 0)
                             .u16(MARKET_SH)
                             .u8(0)
                             .zeros(21)
                             .i32(0)
                             .i32(20260105)
                             .zeros(22)
                             .u16(1)
                             .text("600000", 10)
                             .text("name", 32)
                             .u16(1)
                             .s},
        {"full quotes", Bytes().head(WX_NOWDATA, 1, 0).u16(1).raw(stock(Bytes()).s).zeros(116).s},
        {"short quotes", Bytes().head(WX_NOWDATA_SHORT, 1, 0).u16(1).raw(stock(Bytes()).s).zeros(28).s},
        {"standard quotes", Bytes().head(WX_INITDATA, 1, 0).u16(1).raw(stock(Bytes()).s).zeros(52).s},
        {"quote list", Bytes().head(WX_LISTPUSH, 1, 0).u16(1).raw(stock(Bytes()).s).zeros(52).s},
        // Since at 11, previous close at 15, open at 19, count at 23, 28-byte trades from 27.
        {"order book",
         stock(Bytes().head(WX_PANKOU, 1, 0)).i32(0).f32(10).f32(10.1f).i32(1).i32(1767576000).zeros(24).s},
        {"quote panel", stock(Bytes().head(WX_RLINE, 1, 0)).zeros(351 - 11).s},
        {"rankings", Bytes().head(WX_RANKDATA, 1, 0).i32(0).i32(0).zeros(6000).s},
        // Ticker quotes {market, index, time, latest, change ratio, volume}.
        {"ticker quotes",
         Bytes().head(WX_DATA_REPLY, 1, 0).u16(1).raw(stock(Bytes()).s).i32(1767576000).f32(10).f32(0.01f).f32(5).s},
        // Sub-kind, content kind, stock, count at 13, 128-byte titles from 15.
        {"titles", Bytes().head(WX_IMTITLE, 1, 0).u8(0).u8(0).u16(MARKET_SH).u16(1).u16(1).raw(title).s},
        // Stock at 9, stamp at 13, count at 17, a 128-byte title, text length at 147, text at 151.
        {"text", Bytes()
                     .head(WX_IMCONTENT, 1, 0)
                     .u8(3)
                     .u8(0)
                     .u16(MARKET_SH)
                     .u16(1)
                     .i32(5)
                     .u16(1)
                     .zeros(128)
                     .i32(4)
                     .raw("text")
                     .s},
        // Sub-kind at 11, count at 13, 28-byte history records from 17.
        {"bars", stock(Bytes().head(WX_KLINE, 1, 0)).u16(0).i32(1).i32(1767596400).zeros(24).s},
        {"fund flow", stock(Bytes().head(WX_ZJL, 1, 0)).u16(0).i32(1).i32(1767596400).zeros(24).s},
        // A 16-bit count at 11, 20-byte ex-rights records from 13.
        {"ex-rights", stock(Bytes().head(WX_CQ, 1, 0)).u16(1).i32(1767596400).f32(0.1f).f32(0).f32(0).f32(0.2f).s},
        // Id at 7, date at 11, count at 15, members from 19.
        {"pool", Bytes()
                     .head(WX_POOLLIST, 1, 0)
                     .u16(200)
                     .u16(0)
                     .i32(20260105)
                     .i32(1)
                     .u16(1)
                     .u16(MARKET_SH)
                     .text("600000", 10)
                     .i32(20260105)
                     .i32(100000)
                     .s},
        {"board", Bytes().head(WX_BKLIST, 1, 0).u16(203).u16(0).i32(20260105).i32(1).u16(MARKET_SH).u16(1).s},
        // Stock at 7, count at 11, records from 15.
        {"day bars", stock(Bytes().head(WX_DAYDATA, 1, 0)).i32(1).i32(1767596400).zeros(24).s},
        {"minute bars", stock(Bytes().head(WX_MINDATA, 1, 0)).i32(1).i32(1767596400).zeros(24).s},
        {"ex-rights events", stock(Bytes().head(WX_CQDATA, 1, 0)).i32(1).i32(1767596400).zeros(16).s},
        {"trades", stock(Bytes().head(WX_TRACEDATA, 1, 0)).i32(1).i32(1767576000).zeros(24).s},
        // Count at 11, kind at 15.
        {"downloads", stock(Bytes().head(WX_DOWNINFO, 1, 0)).i32(3).i32(2).s},
    };
}

} // namespace

TEST(ReplyTables, EachBodyAsTheTablesLayItOutFitsWholeAndNotOneByteShort)
{
    for (const Fixture& f : TableFixtures()) {
        SCOPED_TRACE(f.name);
        const BYTE* body = reinterpret_cast<const BYTE*>(f.body.data());
        EXPECT_TRUE(tv::ReplyFits(body, f.body.size()));
        EXPECT_FALSE(tv::ReplyFits(body, f.body.size() - 1));
    }
}

TEST_F(EngineTest, AnExRightsAnswerAsTheTablesLayItOutReachesItsWindow)
{
    LoadMarkets();
    _ReqDataMsg cq = Req(3, 1, kWindow, MARKET_SH, 1);
    const int ask = engine->Request(&cq, nullptr, true);
    Bytes reply;
    reply.head(WX_CQ, 1, ask).u16(MARKET_SH).u16(1).u16(2);
    for (int i = 0; i < 2; ++i)
        reply.i32(1767596400 + 86400 * i).f32(0.1f).f32(0).f32(0).f32(0.2f);
    Reply(reply.s);
    ASSERT_EQ(1u, data.notices.size());
    EXPECT_EQ(kWindow, data.notices[0].window);
    EXPECT_EQ(3u, data.notices[0].wParam);
    EXPECT_EQ(reply.s, data.notices[0].bytes);
    EXPECT_EQ(0, engine->GetSlotsInUse());
}
