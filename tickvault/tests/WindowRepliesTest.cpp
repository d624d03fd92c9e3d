// The windows' reply readers over bodies written field by field from the protocol's reply layouts:
// each reads its fields where the layout puts them, keeps every record of a whole body, and gives
// up on a body cut one byte short or a count that runs past it (reading nothing beyond: the tests
// hand over exact-size copies, so a stray read shows under the address sanitizer).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tickvault/WindowReplies.h"
#include "tickvault/tests/EngineFixture.h"

namespace {

using tv::ReplyFit;

const uint8_t* At(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The first n bytes in a block of exactly that size.
std::vector<uint8_t> Cut(const std::string& s, size_t n)
{
    return std::vector<uint8_t>(s.begin(), s.begin() + (std::ptrdiff_t)n);
}

// A reply of every kind the readers know, whole, with the reader to run over a copy of a prefix.
struct Case
{
    const char* name;
    std::string body;
    std::function<ReplyFit(const uint8_t*, long long)> read;
    size_t head; // how many bytes the reader needs before it can tell the count
};

ReplyFit Bars(const uint8_t* b, long long n)
{
    tv::BarReply r;
    return tv::ReadBarReply(b, n, r);
}
ReplyFit ExRights(const uint8_t* b, long long n)
{
    tv::ExRightsReply r;
    return tv::ReadExRightsReply(b, n, r);
}
ReplyFit Snapshots(const uint8_t* b, long long n)
{
    tv::SnapshotReplyData r;
    return tv::ReadSnapshotReply(b, n, r);
}
ReplyFit F10(const uint8_t* b, long long n)
{
    tv::F10TextReply r;
    return tv::ReadF10TextReply(b, n, r);
}
ReplyFit Titles(const uint8_t* b, long long n)
{
    tv::MessageTitleList r;
    return tv::ReadMessageTitles(b, n, r);
}
ReplyFit Text(const uint8_t* b, long long n)
{
    tv::MessageTextReply r;
    return tv::ReadMessageText(b, n, r);
}
ReplyFit Ticker(const uint8_t* b, long long n)
{
    tv::TickerQuoteList r;
    return tv::ReadTickerQuotes(b, n, r);
}
ReplyFit Market(const uint8_t* b, long long n)
{
    tv::MarketTableReply r;
    return tv::ReadMarketTableReply(b, n, r);
}

Bytes Stock(Bytes b, int16_t index = 3) { return b.u16(MARKET_SH).u16(index); }

// Bars: stock at 7, kind at 11, count at 13, 28-byte bars {time, open, high, low, close, volume, amount}.
std::string BarBody(int32_t count, int bars)
{
    Bytes b = Stock(Bytes().head(WX_KLINE, 1, 42)).u16(1).i32(count);
    for (int i = 0; i < bars; ++i)
        b.i32(1767596400 + 60 * i)
            .f32(10.0f + i)
            .f32(10.5f + i)
            .f32(9.5f + i)
            .f32(10.2f + i)
            .f32(100.0f * (i + 1))
            .f32(1e6f);
    return b.s;
}

// Snapshots: stock at 7, since at 11, previous close at 15, open at 19, count at 23, then
// {time, bid lots, ask lots, price, volume, amount, deals (16 bits), direction, one byte}.
std::string SnapshotBody(int32_t count, int records)
{
    Bytes b = Stock(Bytes().head(WX_PANKOU, 1, 0)).i32(1767576000).f32(9.8f).f32(9.9f).i32(count);
    for (int i = 0; i < records; ++i)
        b.i32(1767576000 + 3 * i)
            .f32(50.0f)
            .f32(60.0f)
            .f32(10.0f + 0.01f * i)
            .f32(1000.0f + i)
            .f32(1e6f + i)
            .u16(7 + i)
            .u8(2)
            .u8(0);
    return b.s;
}

// Company information: sub-kind and content kind, stock at 9, stamp at 13, count at 17, a 128-byte
// title, the text's length at 147 and the text from 151.
std::string F10Body(const std::string& text, uint32_t length, int16_t sections = 1)
{
    return Bytes()
        .head(WX_IMCONTENT, 1, 5)
        .u8(3)
        .u8(0)
        .u16(MARKET_SH)
        .u16(12)
        .i32(777)
        .u16(sections)
        .zeros(128)
        .i32(length)
        .raw(text)
        .s;
}

// Message titles: content kind at 8, count at 13, 128-byte titles from 15.
std::string TitleBody(int16_t count, int titles)
{
    Bytes b = Bytes().head(WX_IMTITLE, 1, 9).u8(0).u8(4).u16(MARKET_SH).u16(1).u16(count);
    for (int i = 0; i < titles; ++i)
        b.text("id", 8).i32(20260105).i32(93000 + i).zeros(17).text("tag", 17).text("title", 78);
    return b.s;
}

// A message text: texts at 17, from 19 a record of a 128-byte header, the length and the text.
std::string TextBody(uint16_t texts, const std::string& text, uint32_t length)
{
    return Bytes()
        .head(WX_IMCONTENT, 1, 9)
        .u8(0)
        .u8(0)
        .u16(MARKET_SH)
        .u16(1)
        .zeros(4)
        .u16(texts)
        .zeros(128)
        .i32(length)
        .raw(text)
        .s;
}

// A market table: its 56-byte head from 7 (count at 61), then 44-byte entries {code, name, value}.
std::string MarketBody(uint16_t count, int entries)
{
    Bytes b = Bytes().head(WX_MARKET, 1, 0).u16(MARKET_SH).u8(0).zeros(21).i32(0).i32(20260105).zeros(22).u16(count);
    for (int i = 0; i < entries; ++i)
        b.text("600000", 10).text("name", 32).u16(1);
    return b.s;
}

std::vector<Case> Cases()
{
    return {
        {"bars", BarBody(2, 2), Bars, 17},
        {"ex-rights", Stock(Bytes().head(WX_CQ, 1, 0)).u16(1).i32(1767596400).f32(0.1f).f32(0).f32(0).f32(0.2f).s,
         ExRights, 13},
        {"snapshots", SnapshotBody(3, 3), Snapshots, 27},
        {"F10 text", F10Body(std::string(120, 'x'), 120), F10, 151},
        {"titles", TitleBody(2, 2), Titles, 15},
        {"message text", TextBody(1, "news", 4), Text, 19},
        {"market table", MarketBody(2, 2), Market, 63},
        // Ticker quotes: a count at 7, then {market, index, time, latest, change ratio, volume}.
        {"ticker quotes",
         Bytes()
             .head(WX_DATA_REPLY, 1, 0)
             .u16(2)
             .u16(MARKET_SH)
             .u16(1)
             .i32(1767576000)
             .f32(10)
             .f32(0.01f)
             .f32(5)
             .u16(MARKET_SZ)
             .u16(2)
             .i32(1767576003)
             .f32(20)
             .f32(-0.02f)
             .f32(7)
             .s,
         Ticker, 9},
    };
}

} // namespace

TEST(WindowReplies, AWholeBodyReadsWholeAndEveryShorterOneDoesNot)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> whole = Cut(c.body, c.body.size());
        EXPECT_EQ(ReplyFit::Whole, c.read(whole.data(), (long long)whole.size()));
        // Every cut from the last byte down to the head: the count now runs past the body.
        for (size_t n = c.body.size() - 1; n >= c.head; --n) {
            const std::vector<uint8_t> cut = Cut(c.body, n);
            ASSERT_EQ(ReplyFit::Lying, c.read(cut.data(), (long long)cut.size())) << n << " bytes";
        }
        const std::vector<uint8_t> head = Cut(c.body, c.head - 1);
        EXPECT_EQ(ReplyFit::Short, c.read(head.data(), (long long)head.size()));
        EXPECT_EQ(ReplyFit::Short, c.read(nullptr, 1000));
    }
}

TEST(WindowReplies, BarsAndSnapshotsKeepTheirFieldsFromTheLayout)
{
    const std::string bars = BarBody(2, 2);
    tv::BarReply b;
    ASSERT_EQ(ReplyFit::Whole, tv::ReadBarReply(At(bars), (long long)bars.size(), b));
    EXPECT_EQ(MARKET_SH, b.stock.market);
    EXPECT_EQ(3, b.stock.index);
    EXPECT_EQ(1, b.kind);
    ASSERT_EQ(2u, b.bars.size());
    EXPECT_EQ(1767596460, b.bars[1].time);
    EXPECT_FLOAT_EQ(11.0f, b.bars[1].open);
    EXPECT_FLOAT_EQ(11.2f, b.bars[1].close);
    EXPECT_FLOAT_EQ(200.0f, b.bars[1].volume);
    EXPECT_FLOAT_EQ(1e6f, b.bars[1].amount);

    const std::string snaps = SnapshotBody(3, 3);
    tv::SnapshotReplyData s;
    ASSERT_EQ(ReplyFit::Whole, tv::ReadSnapshotReply(At(snaps), (long long)snaps.size(), s));
    EXPECT_EQ(3, s.stock.index);
    EXPECT_EQ(1767576000, s.since);
    EXPECT_FLOAT_EQ(9.8f, s.prevClose);
    EXPECT_FLOAT_EQ(9.9f, s.open);
    ASSERT_EQ(3u, s.snapshots.size());
    const tv::MinuteSnapshot& last = s.snapshots[2];
    EXPECT_EQ(1767576006, last.time);
    EXPECT_FLOAT_EQ(50.0f, last.bidLots);
    EXPECT_FLOAT_EQ(60.0f, last.askLots);
    EXPECT_FLOAT_EQ(10.02f, last.price);
    EXPECT_FLOAT_EQ(1002.0f, last.volumeLots);
    EXPECT_FLOAT_EQ(1e6f + 2, last.amount);
    EXPECT_EQ(9, last.deals);
    EXPECT_EQ(2, last.direction);
}

TEST(WindowReplies, CountsThatLieOrAreNegativeDropTheRecordsButKeepTheHead)
{
    // A negative count and one far past the body: the head still names the stock and the kind,
    // which the after-hours download needs to ask for the next one.
    for (const int32_t count : {-1, 0x7FFFFFFF}) {
        const std::string body = BarBody(count, 1);
        tv::BarReply b;
        EXPECT_EQ(ReplyFit::Lying, tv::ReadBarReply(At(body), (long long)body.size(), b));
        EXPECT_EQ(1, b.kind);
        EXPECT_EQ(count, b.count);
        EXPECT_TRUE(b.bars.empty());
    }
    const std::string snaps = SnapshotBody(-5, 0);
    tv::SnapshotReplyData s;
    EXPECT_EQ(ReplyFit::Lying, tv::ReadSnapshotReply(At(snaps), (long long)snaps.size(), s));
    // The intraday chart takes the snapshots a body holds when its count says more, and a block
    // the engine built (no length) as its count says.
    const std::string cut = SnapshotBody(5, 3);
    EXPECT_EQ(ReplyFit::Lying, tv::ReadSnapshotsThatFit(At(cut), (long long)cut.size() - 1, s));
    EXPECT_EQ(2u, s.snapshots.size());
    EXPECT_EQ(5, s.count);
    EXPECT_EQ(ReplyFit::Lying, tv::ReadSnapshotsThatFit(At(cut), (long long)cut.size(), s));
    ASSERT_EQ(3u, s.snapshots.size());
    EXPECT_FLOAT_EQ(10.02f, s.snapshots[2].price);
    const std::string whole = SnapshotBody(3, 3);
    EXPECT_EQ(ReplyFit::Whole, tv::ReadSnapshotsThatFit(At(whole), -1, s));
    EXPECT_EQ(3u, s.snapshots.size());
    EXPECT_EQ(ReplyFit::Short, tv::ReadSnapshotsThatFit(At(whole), 26, s));
    EXPECT_EQ(ReplyFit::Lying, tv::ReadSnapshotsThatFit(At(snaps), (long long)snaps.size(), s));
    EXPECT_TRUE(s.snapshots.empty());
    // A 16-bit count read signed: 0xFFFF is -1.
    const std::string rights = Stock(Bytes().head(WX_CQ, 1, 0)).u16(0xFFFF).s;
    tv::ExRightsReply e;
    EXPECT_EQ(ReplyFit::Lying, tv::ReadExRightsReply(At(rights), (long long)rights.size(), e));
    EXPECT_EQ(-1, e.count);
    // A market table says 2 stocks and brings one.
    const std::string market = MarketBody(2, 1);
    tv::MarketTableReply m;
    EXPECT_EQ(ReplyFit::Lying, tv::ReadMarketTableReply(At(market), (long long)market.size(), m));
    EXPECT_EQ(2, m.count);
    EXPECT_EQ(nullptr, m.table);
}

TEST(WindowReplies, TextsAreReadWithinTheirLengthAndTheirHeadsAsFarAsTheBodyGoes)
{
    // The text's length says 3 of the 5 bytes there.
    const std::string f10 = F10Body("abcde", 3);
    tv::F10TextReply t;
    ASSERT_EQ(ReplyFit::Whole, tv::ReadF10TextReply(At(f10), (long long)f10.size(), t));
    EXPECT_EQ(MARKET_SH, t.stock.market);
    EXPECT_EQ(12, t.stock.index);
    EXPECT_EQ(777, t.stamp);
    EXPECT_EQ(1, t.sections);
    EXPECT_EQ("abc", t.text);
    // Between 19 and 151 bytes: the stamp and the count of sections, not the text.
    const std::string cut = f10.substr(0, 100);
    EXPECT_EQ(ReplyFit::Short, tv::ReadF10TextReply(At(cut), (long long)cut.size(), t));
    EXPECT_TRUE(t.headRead);
    EXPECT_EQ(777, t.stamp);
    EXPECT_TRUE(t.text.empty());
    const std::string tiny = f10.substr(0, 18);
    EXPECT_EQ(ReplyFit::Short, tv::ReadF10TextReply(At(tiny), (long long)tiny.size(), t));
    EXPECT_FALSE(t.headRead);
    // A length beyond 32-bit signed range is no negative length.
    const std::string huge = F10Body("x", 0xFFFFFFFFu);
    EXPECT_EQ(ReplyFit::Lying, tv::ReadF10TextReply(At(huge), (long long)huge.size(), t));

    const std::string text = TextBody(1, "news!", 4);
    tv::MessageTextReply m;
    ASSERT_EQ(ReplyFit::Whole, tv::ReadMessageText(At(text), (long long)text.size(), m));
    EXPECT_EQ(At(text) + 19, m.record);
    EXPECT_EQ(4u, m.textLength);
    // No text: nothing more is read, however short the rest.
    const std::string none = TextBody(0, "", 0).substr(0, 19);
    EXPECT_EQ(ReplyFit::Whole, tv::ReadMessageText(At(none), (long long)none.size(), m));
    EXPECT_EQ(0, m.texts);
    EXPECT_EQ(nullptr, m.record);

    const std::string titles = TitleBody(2, 2);
    tv::MessageTitleList l;
    ASSERT_EQ(ReplyFit::Whole, tv::ReadMessageTitles(At(titles), (long long)titles.size(), l));
    EXPECT_EQ(4, l.contentKind);
    ASSERT_EQ(2u, l.titles.size());
    EXPECT_EQ(93001, l.titles[1].nTime);
    EXPECT_STREQ("title", l.titles[1].szTitle);
    // None or fewer: whole, with no titles.
    const std::string empty = TitleBody(-3, 0);
    EXPECT_EQ(ReplyFit::Whole, tv::ReadMessageTitles(At(empty), (long long)empty.size(), l));
    EXPECT_EQ(-3, l.count);
    EXPECT_TRUE(l.titles.empty());

    const std::string market = MarketBody(2, 2);
    tv::MarketTableReply t2;
    ASSERT_EQ(ReplyFit::Whole, tv::ReadMarketTableReply(At(market), (long long)market.size(), t2));
    ASSERT_NE(nullptr, t2.table);
    // The table lies unaligned in the body: its fields are read by value.
    const uint16_t marketWord = t2.table->market;
    const uint32_t date = t2.table->date;
    EXPECT_EQ(MARKET_SH, marketWord);
    EXPECT_EQ(20260105u, date);
    EXPECT_STREQ("600000", t2.table->Stocks()[1].code);

    tagStockID stock {};
    EXPECT_FALSE(tv::ReadReplyStock(At(market), 10, stock));
    const std::string bars = BarBody(0, 0);
    ASSERT_TRUE(tv::ReadReplyStock(At(bars), 11, stock));
    EXPECT_EQ(3, stock.index);
}
