// The order book's snapshots (several a minute, a whole day within the clients' 4,800, the last
// of each minute its trade) and the edge securities: names read two ways, one name in both
// markets, a first listing without a previous close, a suspended stock.
#include <gtest/gtest.h>

#include "platform/Conversions.h"
#include "tools/quotesim/market/SimMarket.h"

using namespace quotesim;

namespace {

std::string Name(const SimStock* s) { return QvToUtf8(CString(CStringA(s->name.c_str()))); }

} // namespace

TEST(SimSnapshots, SeveralAMinuteADayWithinTheLimitEachMinuteEndingOnItsTrade)
{
    SimMarket market(3, 20260105);
    const SimStock* s = market.FindCode(SIM_SH, "600000");
    ASSERT_NE(nullptr, s);
    const auto day = market.Snapshots(*s, 241);
    EXPECT_EQ(239 * 20 + 3, (int)day.size());
    EXPECT_LE((int)day.size(), 4800);
    const auto trades = market.Trades(*s, 241);
    for (int m : {0, 7, 120, 238}) {
        const SimTrade& last = day[(size_t)m * 20 + 19];
        EXPECT_EQ(trades[(size_t)m].price, last.price) << m;
        EXPECT_EQ(trades[(size_t)m].volume, last.volume) << m;
        EXPECT_EQ(SimMarket::MinuteTime(20260105, m) + 57, last.time) << m;
    }
    for (size_t i = 1; i < day.size(); ++i) {
        ASSERT_LT(day[i - 1].time, day[i].time) << i;
        ASSERT_LE(day[i - 1].volume, day[i].volume) << i;
    }
}

TEST(SimSnapshots, TheEdgeSecurities)
{
    SimMarket market(3, 20260105);
    EXPECT_EQ("招商银行", Name(market.FindCode(SIM_SH, "600036")));
    EXPECT_EQ("长城电脑", Name(market.FindCode(SIM_SZ, "000066")));
    EXPECT_EQ(Name(market.FindCode(SIM_SH, "600100")), Name(market.FindCode(SIM_SZ, "000100")));
    const SimStock* listing = market.FindCode(SIM_SH, "601499");
    EXPECT_EQ(0.0f, market.PrevClose(*listing));
    EXPECT_GT(market.Open(*listing), 0.0f);
    EXPECT_EQ(61 * 20, (int)market.Snapshots(*listing, 60).size());
    const SimStock* suspended = market.FindCode(SIM_SH, "600099");
    EXPECT_EQ(0.0f, market.Open(*suspended));
    EXPECT_GT(market.PrevClose(*suspended), 0.0f);
    EXPECT_TRUE(market.Trades(*suspended, 60).empty());
    EXPECT_TRUE(market.Snapshots(*suspended, 60).empty());
}
