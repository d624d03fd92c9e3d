// Every reply body the simulator sends, read at the places where the protocol's tables put each
// field: the count where the table says and of the width it says, the records behind it filling
// the body exactly, and a few fields of each record checked against the market. The offsets are
// written here from the tables, never taken from the simulator, so a layout that the simulator
// and the client both misread cannot pass.
#include <gtest/gtest.h>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "tools/quotesim/market/MarketServer.h"

using namespace quotesim;

namespace {

const int kDate = 20260106; // a Tuesday

uint16_t U16(const std::string& b, size_t at)
{
    uint16_t v = 0;
    if (at + 2 <= b.size())
        std::memcpy(&v, b.data() + at, 2);
    return v;
}

int32_t I32(const std::string& b, size_t at)
{
    int32_t v = 0;
    if (at + 4 <= b.size())
        std::memcpy(&v, b.data() + at, 4);
    return v;
}

float F32(const std::string& b, size_t at)
{
    float v = 0;
    if (at + 4 <= b.size())
        std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A NUL-terminated text inside a field of the given width.
std::string Text(const std::string& b, size_t at, size_t width)
{
    if (at + width > b.size())
        return "<outside>";
    const std::string field = b.substr(at, width);
    const size_t end = field.find('\0');
    return end == std::string::npos ? "<unterminated>" : field.substr(0, end);
}

std::string Le(std::initializer_list<std::pair<int, int64_t>> fields)
{
    std::string s;
    for (const auto& [width, value] : fields)
        for (int i = 0; i < width; ++i)
            s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return s;
}

// One logged-on connection to the simulator that reads whole reply frames.
struct Link
{
    int fd = -1;
    std::string in;
    uint16_t lastType = 0; // the frame type of the last body Next() returned

    explicit Link(uint16_t port)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~Link()
    {
        if (fd >= 0)
            close(fd);
    }
    void Send(uint16_t type, const std::string& body)
    {
        std::string frame = Le({{4, (int64_t)body.size()}, {2, type}, {4, 0}, {4, 0}}) + body;
        ASSERT_EQ((ssize_t)frame.size(), send(fd, frame.data(), frame.size(), 0));
    }
    // The body of the next frame, or "" after two seconds without one.
    std::string Next()
    {
        for (;;) {
            if (in.size() >= 17) {
                const uint32_t n = static_cast<uint32_t>(I32(in, 0));
                if (in.size() >= 17 + n) {
                    lastType = U16(in, 4);
                    std::string body = in.substr(17, n);
                    in.erase(0, 17 + n);
                    return body;
                }
            }
            pollfd p {fd, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) {
                lastType = 0;
                return std::string();
            }
            char buffer[65536];
            const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0) {
                lastType = 0;
                return std::string();
            }
            in.append(buffer, static_cast<size_t>(got));
        }
    }
    // The next frame of a reply code, skipping pushes of other codes.
    std::string NextOf(uint16_t code)
    {
        for (int i = 0; i < 20; ++i) {
            std::string body = Next();
            if (body.empty() || U16(body, 0) == code)
                return body;
        }
        return std::string();
    }
    std::string Ask(uint16_t code, const std::string& afterHead, int32_t ask = 77)
    {
        Send(code, Le({{2, code}, {1, 1}, {4, ask}}) + afterHead);
        return NextOf(code);
    }
};

// Where a reply's count lies, how wide it is (signed), and the records it counts.
struct Counted
{
    size_t countAt;
    int width;
    size_t recordsAt;
    size_t recordSize;
};

// The count of a body laid out as the table says; the records must fill the body exactly (else
// the result is 0, so no record is read outside the body).
int CheckCounted(const std::string& body, uint16_t code, const Counted& c)
{
    EXPECT_EQ(code, U16(body, 0));
    EXPECT_EQ(1, static_cast<uint8_t>(body.size() > 2 ? body[2] : 0)) << "status";
    if (body.size() < c.recordsAt) {
        ADD_FAILURE() << "body of " << body.size() << " bytes ends before its records at " << c.recordsAt;
        return 0;
    }
    const int count = c.width == 2 ? static_cast<int16_t>(U16(body, c.countAt)) : I32(body, c.countAt);
    EXPECT_GT(count, 0);
    const bool fills = count >= 0 && c.recordsAt + static_cast<size_t>(count) * c.recordSize == body.size();
    EXPECT_TRUE(fills) << "count " << count << " of " << c.recordSize << "-byte records from " << c.recordsAt << " in "
                       << body.size() << " bytes";
    return fills ? count : 0;
}

class ReplyLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        options.date = kDate;
        server = std::make_unique<MarketServer>(sim, options);
        server->FixMinute(60);
        ASSERT_TRUE(sim.Start());
        link = std::make_unique<Link>(sim.Port());
        ASSERT_GE(link->fd, 0);
        std::string logon = MarketServer::LogonRequest("demo", "demo", options.cipherKey);
        logon.push_back('\0');
        link->Send(0x2000, logon);
        ASSERT_EQ(0x2000, U16(link->NextOf(0x2000), 0));
        // A stock with ex-rights events, so every reply about it has records.
        for (const SimStock& s : server->Market().Stocks(SIM_SH))
            if (s.kind == 1 && !server->Market().Events(s).empty()) {
                stock = &s;
                break;
            }
        ASSERT_NE(nullptr, stock);
        id = Le({{2, stock->market}, {2, stock->index}});
    }
    void TearDown() override
    {
        link.reset();
        sim.Stop();
    }

    QuoteSim sim;
    MarketOptions options;
    std::unique_ptr<MarketServer> server;
    std::unique_ptr<Link> link;
    const SimStock* stock = nullptr;
    std::string id; // market word and stock index
};

} // namespace

TEST_F(ReplyLayout, MarketTablesAndQuoteBatches)
{
    // Market table at 7: market word, ..., trading date at 28, stock count at 54, 44-byte entries.
    link->Send(0x2001, Le({{2, 0x2001}, {1, 0}, {4, 0}, {4, 0}, {4, 0x1234}, {4, 0}}));
    const std::string tables[] = {link->Next(), link->Next()}; // the reply and the other market's push
    for (const std::string& body : tables) {
        const uint16_t code = U16(body, 0);
        SCOPED_TRACE(code);
        EXPECT_TRUE(code == 0x2001 || code == 0x2131);
        EXPECT_EQ(0x1234, I32(body, 3)); // the window comes back in the ask-index field
        const int n = CheckCounted(body, code, {61, 2, 63, 44});
        EXPECT_EQ(kDate, I32(body, 7 + 28));
        const uint16_t market = U16(body, 7);
        ASSERT_TRUE(market == SIM_SH || market == SIM_SZ);
        EXPECT_EQ((int)server->Market().Stocks(market).size(), n);
        EXPECT_EQ(server->Market().Stocks(market)[1].code, Text(body, 63 + 44, 10));
        EXPECT_EQ(server->Market().Stocks(market)[1].name, Text(body, 63 + 44 + 10, 32));
    }

    // Quote batches: i16 count at 7, records from 9 (full 120, short 32, standard 56 bytes).
    const float latest = server->Market().PriceAt(*stock, 60);
    const float prev = server->Market().PrevClose(*stock);
    const std::string full = server->FullBatch(SIM_SH, 60, stock->index, 2);
    ASSERT_EQ(2, CheckCounted(full, 0x2201, {7, 2, 9, 120}));
    EXPECT_EQ(stock->index, (int16_t)U16(full, 9 + 2));
    EXPECT_EQ(prev, F32(full, 9 + 8));
    EXPECT_EQ(latest, F32(full, 9 + 24));
    EXPECT_LT(F32(full, 9 + 40), latest); // bid price 1
    EXPECT_GT(F32(full, 9 + 80), latest); // ask price 1
    EXPECT_GT(F32(full, 9 + 60), 0.0f);   // bid volume 1
    const std::string shortBatch = server->ShortBatch(SIM_SH, 60, stock->index, 2);
    ASSERT_EQ(2, CheckCounted(shortBatch, 0x2202, {7, 2, 9, 32}));
    EXPECT_EQ(latest, F32(shortBatch, 9 + 8));
    EXPECT_LT(F32(shortBatch, 9 + 24), latest);
    EXPECT_GT(F32(shortBatch, 9 + 28), latest);
    const std::string standard = server->StandardBatch(0x2203, {stock}, 60);
    ASSERT_EQ(1, CheckCounted(standard, 0x2203, {7, 2, 9, 56}));
    EXPECT_EQ(prev, F32(standard, 9 + 8));
    EXPECT_EQ(latest, F32(standard, 9 + 24));
    EXPECT_GT(I32(standard, 9 + 44), 0); // average volume per minute (its figure: TheMarketAddsUp)
    EXPECT_GT(F32(standard, 9 + 52), latest);

    // A quote-list subscription of listed stocks answers with a standard batch.
    const std::string list = link->Ask(0x2303, Le({{4, 10}, {4, 1}}) + id);
    ASSERT_EQ(1, CheckCounted(list, 0x2303, {7, 2, 9, 56}));
    EXPECT_EQ(latest, F32(list, 9 + 24));
    // Ticker quotes of listed stocks: i16 count at 7, 20-byte records from 9.
    const std::string ticker = link->Ask(0x2305, Le({{4, 5}, {4, 1}}) + id);
    ASSERT_EQ(1, CheckCounted(ticker, 0x2305, {7, 2, 9, 20}));
    EXPECT_EQ(stock->index, (int16_t)U16(ticker, 9 + 2));
    EXPECT_EQ(latest, F32(ticker, 9 + 8));
    EXPECT_FLOAT_EQ((latest - prev) / prev, F32(ticker, 9 + 12));
}

TEST_F(ReplyLayout, OrderBookQuotePanelAndRankings)
{
    const auto trades = server->Market().Trades(*stock, 60);
    const auto snapshots = server->Market().Snapshots(*stock, 60);
    // Order book: stock, since at 11, previous close at 15, open at 19, i32 count at 23, 28-byte
    // trace records from 27 with the price at 12: twenty snapshots a minute.
    const std::string book = link->Ask(0x2301, id + Le({{4, 0}, {1, 0}, {3, 0}}));
    ASSERT_EQ(61 * 20, (int)snapshots.size());
    ASSERT_EQ((int)snapshots.size(), CheckCounted(book, 0x2301, {23, 4, 27, 28}));
    EXPECT_EQ(77, I32(book, 3));
    EXPECT_EQ(id, book.substr(7, 4));
    EXPECT_EQ(server->Market().PrevClose(*stock), F32(book, 15));
    EXPECT_EQ(server->Market().Open(*stock), F32(book, 19));
    // Asked since a time: exactly the snapshots at or after it.
    const std::string since = link->Ask(0x2301, id + Le({{4, snapshots[100].time}, {1, 0}, {3, 0}}));
    EXPECT_EQ((int)snapshots.size() - 100, CheckCounted(since, 0x2301, {23, 4, 27, 28}));
    EXPECT_EQ(snapshots[100].time, I32(since, 27));
    // The last snapshot of a minute is its trade.
    const int k = 5 * 20 + 19;
    EXPECT_EQ(snapshots[k].time, I32(book, 27 + k * 28));
    EXPECT_EQ(trades[5].price, F32(book, 27 + k * 28 + 12));
    EXPECT_EQ(trades[5].volume, F32(book, 27 + k * 28 + 16));

    // Quote panel: 351 bytes; behind the stock its day so far (previous close, open, high, low,
    // latest, lots), the server's times at 227 and 347.
    const std::string panel = link->Ask(0x2302, id + std::string(8, '\0'));
    ASSERT_EQ(351u, panel.size());
    EXPECT_EQ(id, panel.substr(7, 4));
    float high = trades.front().price, low = high;
    for (const SimTrade& t : trades) {
        high = std::max(high, t.price);
        low = std::min(low, t.price);
    }
    EXPECT_EQ(server->Market().PrevClose(*stock), F32(panel, 11));
    EXPECT_LT(0.0f, F32(panel, 11));
    EXPECT_EQ(server->Market().Open(*stock), F32(panel, 15));
    EXPECT_EQ(high, F32(panel, 19));
    EXPECT_EQ(low, F32(panel, 23));
    EXPECT_EQ(trades.back().price, F32(panel, 27));
    EXPECT_EQ(trades.back().volume, F32(panel, 31));
    EXPECT_EQ(trades.back().time, I32(panel, 227));
    EXPECT_EQ(trades.back().time, I32(panel, 347));

    // Rankings: ten blocks of ten 60-byte items from 15: market word, code, name, previous
    // close, latest, i32 volume, ranking value.
    const std::string ranks = link->Ask(0x2304, Le({{4, 0}, {4, 0}}));
    ASSERT_EQ(15u + 6000, ranks.size());
    for (size_t item : {15u, 15u + 600 + 60}) {
        const SimStock* s = server->Market().FindCode(U16(ranks, item), Text(ranks, item + 2, 10));
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(s->name, Text(ranks, item + 12, 32));
        const float p = server->Market().PrevClose(*s), l = server->Market().PriceAt(*s, 60);
        EXPECT_EQ(p, F32(ranks, item + 44));
        EXPECT_EQ(l, F32(ranks, item + 48));
        EXPECT_GE(I32(ranks, item + 52), 0);
        EXPECT_FLOAT_EQ((l - p) / p, F32(ranks, item + 56));
    }
    // Each block is in its order: 0 highest change first, 1 lowest, ... 8 lowest imbalance,
    // 9 highest amount.
    const bool highest[10] = {true, false, true, false, true, true, true, true, false, true};
    for (int block = 0; block < 10; ++block)
        for (int row = 1; row < 10; ++row) {
            const float before = F32(ranks, 15 + block * 600 + (row - 1) * 60 + 56);
            const float now = F32(ranks, 15 + block * 600 + row * 60 + 56);
            if (highest[block])
                EXPECT_GE(before, now) << block << " " << row;
            else
                EXPECT_LE(before, now) << block << " " << row;
        }
}

TEST_F(ReplyLayout, InformationTitlesAndTexts)
{
    // Titles: sub-kind at 7, content kind at 8, stock, i16 count at 13, 128-byte titles from 15
    // (identity 8, date, time, 17 unread, tag 17, title 78).
    const std::string titles = link->Ask(0x2402, Le({{1, 1}, {2, stock->market}, {2, stock->index}, {4, 0}, {4, 0}}));
    const int n = CheckCounted(titles, 0x2402, {13, 2, 15, 128});
    EXPECT_EQ(1, titles[8]);
    for (int i = 0; i < n; ++i) {
        const size_t r = 15 + 128 * static_cast<size_t>(i);
        EXPECT_EQ(SimMarket::AddTradingDays(kDate, -(i / 3)), I32(titles, r + 8));
        // A clock time HHMMSS of the session day.
        const int hhmmss = I32(titles, r + 12);
        EXPECT_TRUE(hhmmss / 10000 < 24 && hhmmss / 100 % 100 < 60 && hhmmss % 100 < 60) << hhmmss;
        EXPECT_EQ(stock->code, Text(titles, r + 33, 17));
        EXPECT_EQ(0u, Text(titles, r + 50, 78).find(stock->name));
    }

    // Text: market word at 9, index at 11, stamp at 13, i16 count at 17, length at 147, GBK text
    // from 151, and nothing after it.
    const std::string content =
        link->Ask(0x2403, Le({{1, 3}, {2, stock->market}, {2, stock->index}, {2, 1}, {4, 4321}, {4, 0}, {4, 0}}));
    const std::string pushed = [&] {
        server->PushInfoContent(stock->market, stock->index);
        return link->NextOf(0x2403);
    }();
    for (const std::string* body : {&content, &pushed}) {
        ASSERT_GE(body->size(), 151u);
        EXPECT_EQ(id, body->substr(9, 4));
        EXPECT_GT((int16_t)U16(*body, 17), 0);
        EXPECT_EQ(151u + static_cast<uint32_t>(I32(*body, 147)), body->size());
        EXPECT_NE(std::string::npos, body->find(stock->name, 151));
    }
    // The server's stamp; asked again with it, no text comes.
    const int32_t stamp = I32(content, 13);
    const std::string again =
        link->Ask(0x2403, Le({{1, 3}, {2, stock->market}, {2, stock->index}, {2, 1}, {4, stamp}, {4, 0}, {4, 0}}));
    EXPECT_EQ(0, (int16_t)U16(again, 17));
}

// Every section of the client's category table for the security's kind is in its text: the
// numbered headings "N、========`title`========" or the starred marks.
TEST_F(ReplyLayout, InformationTextsHoldEverySectionOfTheirTable)
{
    auto gbk = [](const char16_t* text) {
        char buffer[128] = {};
        const int n = WideCharToMultiByte(936, 0, text, -1, buffer, sizeof(buffer) - 1, nullptr, nullptr);
        return n > 0 ? std::string(buffer) : std::string();
    };
    auto numbered = [&](const char16_t* numeral, const char16_t* title) {
        return gbk(numeral) + gbk(u"、========`") + gbk(title) + gbk(u"`========");
    };
    const struct
    {
        uint16_t market;
        const char* code;
        std::vector<std::string> headings; // first, a middle one and the last row of the table
    } cases[] = {
        {SIM_SH,
         "600007",
         {numbered(u"一", u"最新提示"), numbered(u"八", u"行业分析"), numbered(u"十六", u"关联个股")}},
        {SIM_SZ,
         "300001",
         {numbered(u"一", u"最新提示"), numbered(u"八", u"经营分析"), numbered(u"十六", u"业内财经")}},
        {SIM_SH, "510010", {numbered(u"一", u"最新简况"), numbered(u"七", u"基金系"), numbered(u"十六", u"持股明细")}},
        {SIM_SH, "010001", {numbered(u"一", u"国债概况"), numbered(u"七", u"债券估值")}},
        {SIM_SH, "000001", {gbk(u"☆今日提示☆"), gbk(u"☆风云榜☆"), gbk(u"☆外汇牌价☆")}},
        {SIM_SH, "000002", {gbk(u"☆指数概况☆"), gbk(u"☆指数报道☆")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const SimStock* s = server->Market().FindCode(c.market, c.code);
        ASSERT_NE(nullptr, s);
        const std::string body =
            link->Ask(0x2403, Le({{1, 3}, {2, s->market}, {2, s->index}, {2, 1}, {4, 0}, {4, 0}, {4, 0}}));
        ASSERT_GE(body.size(), 151u);
        for (const std::string& heading : c.headings)
            EXPECT_NE(std::string::npos, body.find(heading, 151));
    }
}

TEST_F(ReplyLayout, BarsExRightsPoolsAndBoards)
{
    const auto& days = server->Market().DayBars(*stock);
    // Bars for a window and fund flow: sub-kind at 11, i32 count at 13, 28-byte history records
    // from 17 (time, open, high, low, close, volume, amount).
    for (uint16_t code : {0x2501, 0x2502}) {
        SCOPED_TRACE(code);
        const std::string bars = link->Ask(code, id + Le({{2, 0}, {4, 0}, {4, 0}}));
        ASSERT_EQ((int)days.size(), CheckCounted(bars, code, {13, 4, 17, 28}));
        EXPECT_EQ(0, U16(bars, 11));
        const size_t last = 17 + 28 * (days.size() - 1);
        EXPECT_EQ(days.back().time, I32(bars, last));
        EXPECT_EQ(days.back().open, F32(bars, last + 4));
        EXPECT_EQ(days.back().close, F32(bars, last + 16));
        EXPECT_EQ(days.back().amount, F32(bars, last + 24));
    }

    // Ex-rights of a request: i16 count at 11, 20-byte records from 13 (time, bonus, rights,
    // rights price, dividend).
    const auto events = server->Market().Events(*stock);
    const std::string cq = link->Ask(0x2601, id);
    ASSERT_EQ((int)events.size(), CheckCounted(cq, 0x2601, {11, 2, 13, 20}));
    EXPECT_EQ(id, cq.substr(7, 4));
    EXPECT_EQ(events[0].time, I32(cq, 13));
    EXPECT_EQ(events[0].bonus, F32(cq, 13 + 4));
    EXPECT_EQ(events[0].dividend, F32(cq, 13 + 16));

    // Pools and boards: id at 7, date at 11, i32 count at 15; from 19 22-byte pool members
    // (i16 index, market word, code of 10, entry date, entry price × 10000) or 4-byte board
    // members (market word, i16 index).
    const std::string pool = link->Ask(0x2602, Le({{4, 200}, {4, kDate}}));
    const int members = CheckCounted(pool, 0x2602, {15, 4, 19, 22});
    ASSERT_GE(members, 4);
    EXPECT_EQ(200, U16(pool, 7));
    EXPECT_EQ(kDate, I32(pool, 11));
    std::set<uint16_t> poolMarkets;
    int priceless = 0;
    for (int i = 0; i < members; ++i) {
        SCOPED_TRACE(i);
        const size_t m = 19 + 22 * static_cast<size_t>(i);
        const int32_t entered = I32(pool, m + 14);
        EXPECT_GT(entered, 20251201);
        EXPECT_LT(entered, kDate);
        if (I32(pool, m + 18) == 0)
            ++priceless;
        const SimStock* s = server->Market().Find(U16(pool, m + 2), (int16_t)U16(pool, m));
        if (i == members - 1) {
            // The last entry names a security the market table does not hold.
            EXPECT_EQ(nullptr, s);
            EXPECT_EQ("609999", Text(pool, m + 4, 10));
            EXPECT_EQ(nullptr, server->Market().FindCode(SIM_SH, "609999"));
            continue;
        }
        ASSERT_NE(nullptr, s);
        poolMarkets.insert(s->market);
        EXPECT_EQ(s->code, Text(pool, m + 4, 10));
        // The entry price is the close of the entry day (one entry has none).
        const float price = I32(pool, m + 18) / 10000.0f;
        bool closeOfDay = false;
        for (const SimBar& bar : server->Market().DayBars(*s))
            closeOfDay |= bar.date == entered && std::fabs(bar.close - price) < 0.00015f;
        EXPECT_TRUE(closeOfDay || I32(pool, m + 18) == 0) << price;
    }
    EXPECT_EQ(1, priceless);
    EXPECT_EQ(2u, poolMarkets.size());
    // Pool 142 is served too; an id that is no pool or board answers with count 0.
    EXPECT_GT(CheckCounted(link->Ask(0x2602, Le({{4, 142}, {4, 0}})), 0x2602, {15, 4, 19, 22}), 0);
    const std::string unknown = link->Ask(0x2603, Le({{4, 999}, {4, 0}}));
    EXPECT_EQ(19u, unknown.size());
    EXPECT_EQ(0, I32(unknown, 15));

    // Board 22 (an industry, 银行): its members, of both markets, are the A shares whose names
    // end in 银行, 招商银行 (600036) among them.
    const std::string board = link->Ask(0x2603, Le({{4, 22}, {4, kDate}}));
    const int boardMembers = CheckCounted(board, 0x2603, {15, 4, 19, 4});
    ASSERT_GT(boardMembers, 20);
    EXPECT_EQ(22, U16(board, 7));
    const std::string bank = "\xD2\xF8\xD0\xD0"; // 银行 in GBK
    std::set<uint16_t> boardMarkets;
    bool zsyh = false;
    for (int i = 0; i < boardMembers; ++i) {
        const SimStock* s = server->Market().Find(U16(board, 19 + 4 * i), (int16_t)U16(board, 21 + 4 * i));
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(1, s->kind);
        EXPECT_EQ(bank, s->name.substr(s->name.size() - 4)) << s->code;
        boardMarkets.insert(s->market);
        zsyh |= s->code == "600036";
    }
    EXPECT_TRUE(zsyh);
    EXPECT_EQ(2u, boardMarkets.size());
    // A signal board the server computes (今日出现波段密码B点) has members too.
    EXPECT_GT(CheckCounted(link->Ask(0x2603, Le({{4, 203}, {4, kDate}})), 0x2603, {15, 4, 19, 4}), 0);
}

TEST_F(ReplyLayout, Pushes)
{
    // Day and minute bars, ex-rights events and trades of one stock: stock at 7, i32 count at 11,
    // records from 15.
    const struct
    {
        uint16_t code;
        std::function<void()> push;
        size_t recordSize;
    } cases[] = {
        {0x2701, [&] { server->PushDayData(stock->market, stock->index); }, 28},
        {0x2705, [&] { server->PushMinData(stock->market, stock->index); }, 28},
        {0x2702, [&] { server->PushCqData(stock->market, stock->index); }, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        c.push();
        const std::string body = link->NextOf(c.code);
        CheckCounted(body, c.code, {11, 4, 15, c.recordSize});
        EXPECT_EQ(id, body.substr(7, 4));
    }
    EXPECT_EQ(server->Market().Events(*stock)[0].time, [&] {
        server->PushCqData(stock->market, stock->index);
        return I32(link->NextOf(0x2702), 15);
    }());

    // New trades of a stock whose order book was asked for.
    ASSERT_FALSE(link->Ask(0x2301, id + std::string(8, '\0')).empty());
    server->FixMinute(63);
    server->PushRound();
    const std::string trace = link->NextOf(0x2704);
    ASSERT_EQ(3 * 20, CheckCounted(trace, 0x2704, {11, 4, 15, 28}));
    EXPECT_EQ(id, trace.substr(7, 4));
    EXPECT_EQ(server->Market().PriceAt(*stock, 63), F32(trace, 15 + 59 * 28 + 12));

    // A kick-out and a disconnect are a body head alone.
    server->KickOut();
    EXPECT_EQ(7u, link->NextOf(0x2003).size());
    server->ServerDisconnect();
    EXPECT_EQ(7u, link->NextOf(0x2004).size());
}

// The market adds up: every figure a reply carries is read at the protocol's offsets and held to
// the identities a real market keeps, in the units the client's quote record keeps (shares; an
// index in tens).
TEST_F(ReplyLayout, TheMarketAddsUp)
{
    const SimMarket& market = server->Market();
    for (int minute : {0, 60, 241}) {
        for (uint16_t m : {SIM_SH, SIM_SZ}) {
            std::vector<const SimStock*> all;
            for (const SimStock& s : market.Stocks(m))
                all.push_back(&s);
            const std::string standard = server->StandardBatch(0x2203, all, minute);
            ASSERT_EQ((int)all.size(), CheckCounted(standard, 0x2203, {7, 2, 9, 56}));
            double marketLots = 0, marketAmount = 0;
            std::vector<std::pair<double, double>> indexes;
            for (size_t i = 0; i < all.size(); ++i) {
                const SimStock& s = *all[i];
                SCOPED_TRACE(s.code + " at minute " + std::to_string(minute));
                const size_t at = 9 + 56 * i;
                const double lots = F32(standard, at + 28);
                const double amount = F32(standard, at + 32);
                const double high = F32(standard, at + 16), low = F32(standard, at + 20);
                const int unit = s.kind == 0 ? 10 : 100;
                // Outer + inner = volume, in the record's unit.
                EXPECT_NEAR(lots * unit, (double)I32(standard, at + 36) + I32(standard, at + 40), 1.0);
                // The amount lies between the low and the high times the shares; an index's
                // figures are its market's (checked below).
                if (s.kind == 0)
                    indexes.push_back({lots, amount});
                else {
                    EXPECT_GE(amount, low * lots * 100 * 0.999);
                    EXPECT_LE(amount, high * lots * 100 * 1.001);
                    marketLots += lots;
                    marketAmount += amount;
                }
                // The day's trades sum to the day's volume.
                double sum = 0, last = 0;
                for (const SimTrade& t : market.Trades(s, minute)) {
                    sum += t.volume - last;
                    last = t.volume;
                }
                EXPECT_DOUBLE_EQ(lots, sum);
                // The average volume per minute of the five days before, in shares (a sample: the
                // whole history of every security is slow to build).
                if (i % 97 != 0)
                    continue;
                const auto& days = market.DayBars(s);
                double five = 0;
                for (size_t d = days.size() - 5; d < days.size(); ++d)
                    five += days[d].volume;
                EXPECT_EQ((int64_t)five * 100 / 1210, I32(standard, at + 44));
            }
            // Every index of the market trades the market's lots (to 4) and amount.
            ASSERT_FALSE(indexes.empty());
            for (const auto& [lots, amount] : indexes) {
                EXPECT_EQ(4 * std::floor(marketLots / 4), lots) << minute;
                EXPECT_NEAR(marketAmount, amount, marketAmount * 1e-6) << minute;
            }
        }
    }

    // The order book's snapshots end on the day's volume; the quote panel of a share carries its
    // inner and outer volume in shares at 127 and 131, which add up to the volume.
    server->FixMinute(60);
    const std::string book = link->Ask(0x2301, id + std::string(8, '\0'));
    const int n = CheckCounted(book, 0x2301, {23, 4, 27, 28});
    ASSERT_GT(n, 0);
    const double volume = market.Trades(*stock, 60).back().volume;
    EXPECT_EQ(volume, F32(book, 27 + (n - 1) * 28 + 16));
    const std::string panel = link->Ask(0x2302, id + std::string(8, '\0'));
    ASSERT_EQ(351u, panel.size());
    EXPECT_NEAR(volume * 100, (double)I32(panel, 127) + I32(panel, 131), 1.0);
    EXPECT_GT(I32(panel, 131), 0);
    // Its cancel (status 0, ask index 0, sent with no window) is answered by an empty frame of its
    // own type: the client's link waits for each request's reply before it sends the next one.
    link->Send(0x2302, Le({{2, 0x2302}, {1, 0}, {4, 0}}) + id + std::string(8, '\0'));
    EXPECT_TRUE(link->NextOf(0x2302).empty());
    EXPECT_EQ(0x2302, link->lastType);
}

// One book per security and minute, cut into every batch: the full batch's five levels a side
// are a book a market can have (bids below asks, each side a tick apart away from the best, inside
// the price limits, lots adding up to the trade's bid and ask sums), and the short and standard
// batches carry its best levels. Without a trade (a suspended share) and for an index the book is
// empty, never a price below zero. The main-force flows of a share's panel add up to its outer
// and inner volume and to its amount.
TEST_F(ReplyLayout, EveryBatchCarriesTheOneBookAndTheFlowsAddUp)
{
    const SimMarket& market = server->Market();
    for (int minute : {0, 60, 241})
        for (uint16_t m : {SIM_SH, SIM_SZ}) {
            const auto& stocks = market.Stocks(m);
            std::vector<const SimStock*> all;
            for (const SimStock& s : stocks)
                all.push_back(&s);
            const std::string full = server->FullBatch(m, minute);
            const std::string brief = server->ShortBatch(m, minute);
            const std::string standard = server->StandardBatch(0x2203, all, minute);
            for (size_t i = 0; i < stocks.size(); ++i) {
                const SimStock& s = stocks[i];
                SCOPED_TRACE(s.code + " at minute " + std::to_string(minute));
                const size_t at = 9 + 120 * i;
                const std::vector<SimTrade> trades = market.Trades(s, minute);
                float bid[5], bidLots[5], ask[5], askLots[5];
                for (int k = 0; k < 5; ++k) {
                    bid[k] = F32(full, at + 40 + 4 * k);
                    bidLots[k] = F32(full, at + 60 + 4 * k);
                    ask[k] = F32(full, at + 80 + 4 * k);
                    askLots[k] = F32(full, at + 100 + 4 * k);
                }
                EXPECT_EQ(bid[0], F32(brief, 9 + 32 * i + 24));
                EXPECT_EQ(ask[0], F32(brief, 9 + 32 * i + 28));
                EXPECT_EQ(bid[0], F32(standard, 9 + 56 * i + 48));
                EXPECT_EQ(ask[0], F32(standard, 9 + 56 * i + 52));
                if (s.kind == 0 || trades.empty()) {
                    for (int k = 0; k < 5; ++k)
                        EXPECT_TRUE(bid[k] == 0 && ask[k] == 0 && bidLots[k] == 0 && askLots[k] == 0) << k;
                    continue;
                }
                const float tick = SimMarket::TickSize(s), price = trades.back().price;
                const float prev = market.PrevClose(s) > 0 ? market.PrevClose(s) : price;
                EXPECT_TRUE(bid[0] == 0 || ask[0] == 0 || bid[0] < ask[0]);
                double bids = 0, asks = 0;
                for (int k = 0; k < 5; ++k) {
                    bids += bidLots[k];
                    asks += askLots[k];
                    EXPECT_GE(bid[k], 0.0f);
                    EXPECT_EQ(bid[k] == 0, bidLots[k] == 0) << k;
                    EXPECT_EQ(ask[k] == 0, askLots[k] == 0) << k;
                    if (k > 0 && bid[k] != 0) {
                        EXPECT_NEAR(bid[k - 1] - tick, bid[k], tick / 10) << k;
                    }
                    if (k > 0 && ask[k] != 0) {
                        EXPECT_NEAR(ask[k - 1] + tick, ask[k], tick / 10) << k;
                    }
                    if (ask[k] != 0) {
                        EXPECT_LE(ask[k], prev * 1.1f + tick) << k;
                    }
                }
                EXPECT_EQ(trades.back().bidVolume > 0 && bid[0] != 0 ? trades.back().bidVolume : bids, bids);
                EXPECT_EQ(trades.back().askVolume > 0 && ask[0] != 0 ? trades.back().askVolume : asks, asks);
            }
        }

    // The suspended share of the edge securities: both sides empty.
    const SimStock* suspended = nullptr;
    for (const SimStock& s : market.Stocks(SIM_SH))
        if (s.special == SIM_SPECIAL_SUSPENDED)
            suspended = &s;
    ASSERT_NE(nullptr, suspended);
    const std::string one = server->ShortBatch(SIM_SH, 60, suspended->index, 1);
    EXPECT_EQ(0.0f, F32(one, 9 + 24));
    EXPECT_EQ(0.0f, F32(one, 9 + 28));

    // The flows: {amount in 10,000 yuan, shares} of institutions, private funds and retail, in
    // then out, after the inner and outer volume.
    const SimStock* share = market.FindCode(SIM_SH, "600010");
    ASSERT_NE(nullptr, share);
    server->FixMinute(60);
    const std::string panel = link->Ask(0x2302, Le({{2, share->market}, {2, share->index}}) + std::string(8, '\0'));
    ASSERT_EQ(351u, panel.size());
    const std::vector<SimTrade> trades = market.Trades(*share, 60);
    double inShares = 0, outShares = 0, amount = 0;
    for (int c = 0; c < 6; ++c) {
        (c < 3 ? inShares : outShares) += I32(panel, 135 + 8 * c + 4);
        amount += I32(panel, 135 + 8 * c);
    }
    EXPECT_EQ(I32(panel, 131), inShares);  // outer
    EXPECT_EQ(I32(panel, 127), outShares); // inner
    EXPECT_NEAR(trades.back().amount / 10000.0, amount, 3.0);
}

TEST_F(ReplyLayout, AnIndexPanelCarriesTheMarketSummaries)
{
    const SimMarket& market = server->Market();
    const SimStock* index = market.FindCode(SIM_SH, "000001");
    ASSERT_NE(nullptr, index);
    const std::string panel = link->Ask(0x2302, Le({{2, index->market}, {2, index->index}}) + std::string(8, '\0'));
    ASSERT_EQ(351u, panel.size());
    // Six 16-byte slots from 127: i16 list type, rising, flat, falling; f64 amount in yuan. The
    // list types and what each covers, worked out here from the market: 上证全部, 深证全部, then the
    // 沪深 lists of A shares, B shares, bonds and funds (0: both markets). A security without a
    // previous close (a first listing) has no change: flat.
    const struct
    {
        int type;
        uint16_t market;
        int kind; // -1: every security but the indexes
    } slots[6] = {{36, SIM_SH, -1}, {35, SIM_SZ, -1}, {25, 0, 1}, {26, 0, 2}, {29, 0, 4}, {27, 0, 3}};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(slots[k].type);
        int rising = 0, flat = 0, falling = 0;
        double amount = 0;
        for (const uint16_t m : {SIM_SH, SIM_SZ})
            for (const SimStock& s : market.Stocks(m)) {
                if (s.kind == 0 || (slots[k].market != 0 && m != slots[k].market) ||
                    (slots[k].kind >= 0 && s.kind != slots[k].kind))
                    continue;
                const std::vector<SimTrade> trades = market.Trades(s, 60);
                const float prev = market.PrevClose(s);
                const float latest = trades.empty() ? prev : trades.back().price;
                (prev > 0 && latest > prev ? rising : prev > 0 && latest < prev ? falling : flat) += 1;
                amount += trades.empty() ? 0 : trades.back().amount;
            }
        const size_t at = 127 + 16 * (size_t)k;
        EXPECT_EQ(slots[k].type, (int16_t)U16(panel, at));
        EXPECT_EQ(rising, (int16_t)U16(panel, at + 2));
        EXPECT_EQ(flat, (int16_t)U16(panel, at + 4));
        EXPECT_EQ(falling, (int16_t)U16(panel, at + 6));
        EXPECT_GT(rising + falling, 0);
        double got = 0;
        std::memcpy(&got, panel.data() + at + 8, 8);
        EXPECT_NEAR(amount, got, amount * 1e-9 + 1);
    }
}
