// The simulated market: one generated market that every command agrees with, deterministic from
// the seed, and the logon user table over a real connection.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/time.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "tools/quotesim/market/MarketServer.h"

using namespace quotesim;

namespace {

const int kDate = 20260106; // a Tuesday

int Connect(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One request and its reply on a connection (a fresh one, closed after, unless one is given).
std::string Exchange(uint16_t port, uint16_t type, const std::string& body, int keep = -1)
{
    const int fd = keep >= 0 ? keep : Connect(port);
    if (fd < 0)
        return std::string();
    std::string frame(14, '\0');
    const uint32_t length = (uint32_t)body.size();
    std::memcpy(&frame[0], &length, 4);
    std::memcpy(&frame[4], &type, 2);
    frame += body;
    send(fd, frame.data(), frame.size(), 0);
    std::string in;
    char buffer[65536];
    for (;;) {
        if (in.size() >= 17) {
            uint32_t n;
            std::memcpy(&n, in.data(), 4);
            if (in.size() >= 17 + n)
                break;
        }
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        in.append(buffer, (size_t)got);
    }
    if (keep < 0)
        close(fd);
    return in.size() >= 17 ? in.substr(17) : std::string();
}

float F32(const std::string& b, size_t at)
{
    float f;
    std::memcpy(&f, b.data() + at, 4);
    return f;
}

int32_t I32(const std::string& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

} // namespace

TEST(SimMarket, TablesHoldAboutTwoThousandSecuritiesEachInCodeOrder)
{
    SimMarket market(3, kDate);
    for (uint16_t m : {SIM_SH, SIM_SZ}) {
        const auto& stocks = market.Stocks(m);
        EXPECT_GT(stocks.size(), 1900u);
        EXPECT_LT(stocks.size(), 2200u);
        int kinds[5] = {};
        for (size_t i = 0; i < stocks.size(); ++i) {
            ASSERT_EQ((int)i, stocks[i].index);
            ASSERT_FALSE(stocks[i].name.empty());
            EXPECT_LT(stocks[i].name.size(), 32u);
            if (i > 0) {
                ASSERT_LT(stocks[i - 1].code, stocks[i].code);
            }
            ++kinds[stocks[i].kind];
        }
        for (int k = 0; k < 5; ++k)
            EXPECT_GT(kinds[k], 0) << k;
    }
    // GBK: "上证指数".
    EXPECT_EQ(std::string("\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD"), market.FindCode(SIM_SH, "000001")->name);
}

TEST(SimMarket, BarsMinutesTradesAndQuoteOfAStockAgree)
{
    SimMarket market(3, kDate);
    for (const char* code : {"600000", "000001", "510010"}) {
        SCOPED_TRACE(code);
        const SimStock* s = market.FindCode(SIM_SH, code);
        ASSERT_NE(nullptr, s);
        const auto& days = market.DayBars(*s);
        ASSERT_EQ(2500u, days.size());
        EXPECT_EQ(market.PrevClose(*s), days.back().close);
        EXPECT_EQ(SimMarket::AddTradingDays(kDate, -1), days.back().date);
        for (size_t i = 0; i < days.size(); ++i) {
            ASSERT_GE(days[i].high, std::max(days[i].open, days[i].close));
            ASSERT_LE(days[i].low, std::min(days[i].open, days[i].close));
            if (i > 0) {
                ASSERT_LT(days[i - 1].date, days[i].date);
            }
        }
        const int minute = 100;
        const auto trades = market.Trades(*s, minute);
        ASSERT_EQ(101u, trades.size());
        EXPECT_EQ(market.PriceAt(*s, minute), trades.back().price);
        EXPECT_EQ(market.Open(*s), trades.front().price);
        const auto bars = market.MinuteBars(*s, minute);
        // The last 20 days in five-minute bars, then today's so far.
        ASSERT_EQ(20u * 48 + 21, bars.size());
        EXPECT_EQ(days.back().close, bars[20 * 48 - 1].close);
        EXPECT_EQ(trades.back().price, bars.back().close);
        EXPECT_EQ(trades.back().volume, [&] {
            float v = 0;
            for (size_t i = 20 * 48; i < bars.size(); ++i)
                v += bars[i].volume;
            return v;
        }());
    }
}

// The trades kept from one ask serve the next: asked minute after minute, later minutes first or
// once, a security's trades (an index's too) are the same figures, and each is the price the
// minute's own working gives.
TEST(SimMarket, TradesAreTheSameWhateverTheOrderTheyAreAskedIn)
{
    SimMarket rising(5, kDate), falling(5, kDate), once(5, kDate);
    auto same = [](const std::vector<SimTrade>& a, const std::vector<SimTrade>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].time != b[i].time || a[i].price != b[i].price || a[i].volume != b[i].volume ||
                a[i].amount != b[i].amount || a[i].bidVolume != b[i].bidVolume || a[i].askVolume != b[i].askVolume ||
                a[i].deals != b[i].deals || a[i].direction != b[i].direction)
                return false;
        return true;
    };
    for (uint16_t m : {SIM_SH, SIM_SZ}) {
        const auto& stocks = rising.Stocks(m);
        for (size_t k = 0; k < stocks.size(); k += 97) {
            const SimStock& s = stocks[k];
            SCOPED_TRACE(s.code);
            for (int minute : {0, 1, 30, 31, 120, 241, 300})
                rising.Trades(s, minute);
            for (int minute : {241, 120, 31, 1, 0}) {
                ASSERT_TRUE(same(falling.Trades(*falling.FindCode(m, s.code), minute), rising.Trades(s, minute)))
                    << minute;
            }
            const auto day = once.Trades(*once.FindCode(m, s.code), 241);
            ASSERT_TRUE(same(day, rising.Trades(s, 241)));
            if (!day.empty()) {
                EXPECT_EQ(rising.PriceAt(s, 77), rising.Trades(s, 77).back().price);
            }
        }
    }
}

// An index trades what its market trades: its volume is the lots of the market's other
// securities (to the index's step), today and in its day bars, and every figure made of it stays
// exact in the wire's floats (the outer and inner volumes add up to the volume, the snapshots and
// five-minute bars to the trades).
TEST(SimMarket, AnIndexTradesItsMarketsVolume)
{
    SimMarket market(3, kDate);
    for (uint16_t m : {SIM_SH, SIM_SZ}) {
        const SimStock* index = market.FindCode(m, m == SIM_SH ? "000001" : "399001");
        ASSERT_NE(nullptr, index);
        SCOPED_TRACE(index->code);
        for (int minute : {0, 60, 241}) {
            double lots = 0, amount = 0;
            for (const SimStock& s : market.Stocks(m))
                if (s.kind != 0) {
                    const auto trades = market.Trades(s, minute);
                    if (!trades.empty()) {
                        lots += trades.back().volume;
                        amount += trades.back().amount;
                    }
                }
            const auto trades = market.Trades(*index, minute);
            ASSERT_EQ((size_t)minute + 1, trades.size());
            const double volume = trades.back().volume;
            EXPECT_EQ(4 * std::floor(lots / 4), volume) << minute;
            EXPECT_NEAR(amount, trades.back().amount, amount * 1e-6) << minute;
            // Both markets trade more than 60,000 lots a minute.
            EXPECT_GT(volume, 60000.0 * (minute + 1)) << minute;
            int32_t outer = 0, inner = 0;
            SimMarket::OuterInner(trades, *index, outer, inner);
            EXPECT_EQ((int64_t)volume * 10, (int64_t)outer + inner) << minute;
        }
        // A whole day's figures, past the float's 2^24 whole lots.
        const auto trades = market.Trades(*index, 241);
        ASSERT_GT(trades.back().volume, 16777216.0f);
        const auto snaps = market.Snapshots(*index, 241);
        for (size_t i = 0; i < snaps.size(); ++i) {
            ASSERT_EQ(0.0, std::fmod((double)snaps[i].volume, 4.0)) << i;
            if (i > 0) {
                ASSERT_LE(snaps[i - 1].volume, snaps[i].volume) << i;
            }
        }
        EXPECT_EQ(trades.back().volume, snaps.back().volume);
        const auto bars = market.MinuteBars(*index, 241);
        double today = 0;
        for (size_t i = 20 * 48; i < bars.size(); ++i)
            today += bars[i].volume;
        EXPECT_EQ((double)trades.back().volume, today);
        // The day bars: the market's lots of each day, the five days' average minute from them.
        const auto& days = market.DayBars(*index);
        double five = 0;
        for (int i : {0, 1000, 2495, 2496, 2497, 2498, 2499}) {
            double lots = 0;
            for (const SimStock& s : market.Stocks(m))
                if (s.kind != 0)
                    lots += market.DayVolume(s, i);
            EXPECT_EQ(4 * std::floor(lots / 4), days[(size_t)i].volume) << i;
            if (i >= 2495)
                five += days[(size_t)i].volume;
        }
        EXPECT_EQ((int32_t)(five * 100 / 1210), market.AvgMinuteVolume(*index));
        const SimStock* share = market.FindCode(m, m == SIM_SH ? "600000" : "000002");
        EXPECT_EQ(market.DayVolume(*share, 2499), market.DayBars(*share).back().volume);
    }
}

TEST(SimMarket, TheSeedDecides)
{
    SimMarket a(5, kDate), b(5, kDate), c(6, kDate);
    const SimStock* sa = a.FindCode(SIM_SZ, "000002");
    EXPECT_EQ(a.PriceAt(*sa, 200), b.PriceAt(*b.FindCode(SIM_SZ, "000002"), 200));
    EXPECT_EQ(sa->name, b.FindCode(SIM_SZ, "000002")->name);
    EXPECT_NE(a.PriceAt(*sa, 200), c.PriceAt(*c.FindCode(SIM_SZ, "000002"), 200));
}

TEST(MarketServer, TheUserTableAnswersEachLogon)
{
    QuoteSim sim;
    MarketOptions options;
    options.date = kDate;
    options.serverList = "Sim;127.0.0.1;";
    MarketServer server(sim, options);
    ASSERT_TRUE(sim.Start());
    const std::string key = options.cipherKey;
    const struct
    {
        const char* user;
        const char* password;
        const char* result;
    } cases[] = {
        {"demo", "demo", "success&demo&"},    {"first", "first", "success_first&first&"},
        {"old", "old", "expired&old"},        {"busy", "busy", "relogin&busy"},
        {"demo", "wrong", "errpwd&demo"},     {"nobody", "x", "nouser&nobody"},
        {"guest", "guest", "success&guest&"}, {"guest", "x", "errpwd&guest"},
        {"echo", "echo", "success&someone&"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        std::string request = MarketServer::LogonRequest(c.user, c.password, key);
        request.push_back('\0');
        const std::string reply = Exchange(sim.Port(), 0x2000, request);
        ASSERT_GT(reply.size(), 2u);
        const std::string hex(reply.c_str() + 2);
        const std::string plain = MarketServer::Decipher(hex, key);
        EXPECT_EQ(0u, plain.find(c.result)) << plain;
        EXPECT_EQ("Sim;127.0.0.1;", std::string(reply.c_str() + 2 + hex.size() + 1));
    }
    EXPECT_EQ(4, server.LogonCount());

    // The faults: a bare word, a reply too long to be read, a list behind a failure, a full
    // guest account.
    auto ask = [&](const char* user, const char* password) {
        std::string request = MarketServer::LogonRequest(user, password, key);
        request.push_back('\0');
        return Exchange(sim.Port(), 0x2000, request);
    };
    std::string reply = ask("bare", "bare");
    EXPECT_EQ("success", MarketServer::Decipher(std::string(reply.c_str() + 2), key));
    reply = ask("longhex", "longhex");
    EXPECT_EQ(264u, std::string(reply.c_str() + 2).size());
    reply = ask("longkey", "longkey");
    EXPECT_GT(std::string(reply.c_str() + 2).size(), 259u);
    reply = ask("badlist", "badlist");
    const std::string hex(reply.c_str() + 2);
    EXPECT_EQ(0u, MarketServer::Decipher(hex, key).find("errpwd&badlist"));
    EXPECT_EQ("bad;10.255.255.1;", std::string(reply.c_str() + 2 + hex.size() + 1));
    server.SetGuestFull(true);
    reply = ask("guest", "guest");
    EXPECT_EQ(0u, MarketServer::Decipher(std::string(reply.c_str() + 2), key).find("nouser&guest"));
    sim.Stop();
}

// The pushes go to the clients connected now, and the round's timing line is written as its
// first batch leaves for one of them, whoever logged on first and went.
TEST(MarketServer, PushesAndTheirTimingLinesFollowTheConnectedClients)
{
    QuoteSim sim;
    MarketOptions options;
    options.date = kDate;
    options.logPushes = true;
    MarketServer server(sim, options);
    server.FixMinute(30);
    ASSERT_TRUE(sim.Start());
    auto logon = [&](int keep) {
        std::string request = MarketServer::LogonRequest("demo", "demo", options.cipherKey);
        request.push_back('\0');
        return Exchange(sim.Port(), 0x2000, request, keep);
    };
    ASSERT_GT(logon(-1).size(), 2u); // the first client logs on and goes
    const int second = Connect(sim.Port());
    ASSERT_GE(second, 0);
    ASSERT_GT(logon(second).size(), 2u);
    for (int i = 0; i < 200 && server.LoggedOnConnections().size() > 1; ++i)
        usleep(10000);
    EXPECT_EQ(std::set<int> {2}, server.LoggedOnConnections());

    testing::internal::CaptureStdout();
    server.PushRound();
    char buffer[4096];
    timeval wait {5, 0};
    setsockopt(second, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const ssize_t got = recv(second, buffer, sizeof buffer, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GT(got, 0);
    EXPECT_NE(std::string::npos, out.find("quotesim push ")) << out;
    close(second);
    sim.Stop();
}

TEST(MarketServer, ALargeMarketHoldsFiveThousandSecurities)
{
    EXPECT_EQ(3920, SimMarket(1, kDate).Count());
    const SimMarket large(1, kDate, true);
    EXPECT_EQ(5000, large.Count());
    // The client's look-ups search the tables by code: the extra shares take their places.
    for (uint16_t m : {SIM_SH, SIM_SZ}) {
        const auto& stocks = large.Stocks(m);
        for (size_t i = 1; i < stocks.size(); ++i) {
            ASSERT_LT(stocks[i - 1].code, stocks[i].code) << m;
            ASSERT_EQ((int)i, stocks[i].index);
        }
    }
}

TEST(MarketServer, RepliesComeFromTheSameMarket)
{
    QuoteSim sim;
    MarketOptions options;
    options.date = kDate;
    MarketServer server(sim, options);
    server.FixMinute(60);
    ASSERT_TRUE(sim.Start());
    const SimStock* s = server.Market().FindCode(SIM_SH, "600005");
    ASSERT_NE(nullptr, s);
    std::string stock(4, '\0');
    std::memcpy(&stock[0], &s->market, 2);
    std::memcpy(&stock[2], &s->index, 2);
    const std::string head = std::string("\x01\x09\x00\x00\x00", 5);

    // Order book: trades of the session up to the minute, the last at the quote's price.
    const std::string book =
        Exchange(sim.Port(), 0x2301, std::string("\x01\x23", 2) + head + stock + std::string(8, '\0'));
    ASSERT_GE(book.size(), 27u);
    EXPECT_EQ(9, I32(book, 3));
    ASSERT_EQ(61 * 20, I32(book, 23));
    ASSERT_EQ(27u + 61 * 20 * 28, book.size());
    EXPECT_EQ(server.Market().PrevClose(*s), F32(book, 15));
    EXPECT_EQ(server.Market().PriceAt(*s, 60), F32(book, 27 + (61 * 20 - 1) * 28 + 12));

    // Day bars of the whole history, ending the day before.
    const std::string bars =
        Exchange(sim.Port(), 0x2501, std::string("\x01\x25", 2) + head + stock + std::string(10, '\0'));
    ASSERT_EQ(2500, I32(bars, 13));
    ASSERT_EQ(17u + 2500 * 28, bars.size());
    EXPECT_EQ(server.Market().PrevClose(*s), F32(bars, 17 + 2499 * 28 + 16));

    // Full quote batch: the latest price is the last trade's.
    const std::string batch = server.FullBatch(SIM_SH, 60, s->index, 1);
    EXPECT_EQ(server.Market().PriceAt(*s, 60), F32(batch, 9 + 24));
    sim.Stop();
}
