// The simulator's stock lists: the members of the client's system categories, and standing list
// subscriptions kept per connection and list until a cancel (status 0) comes.
#include <gtest/gtest.h>

#include <string>

#include "testing/Bytes.h"
#include "tools/quotesim/market/SimLists.h"

using namespace quotesim;

namespace {

std::string ListRequest(uint8_t status, int kind, int id)
{
    return qvtest::Bytes().u16(0x2303).u8(status).zeros(4).i32(kind).i32(id).zeros(4).s;
}

} // namespace

TEST(SimLists, CategoriesHoldTheirMarketsAndKinds)
{
    const SimMarket market(1, 20261214);
    const struct
    {
        int id;
        size_t count;
    } cases[] = {{1, 20}, {2, 1500}, {3, 50}, {13, 1700}, {12, 20}, {25, 3200}, {38, 200}, {41, 100}, {99, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto members = CategoryMembers(market, c.id);
        EXPECT_EQ(c.count, members.size());
        for (const SimStock* s : members)
            EXPECT_TRUE(c.id != 2 || (s->market == SIM_SH && s->kind == 1));
    }
}

TEST(SimLists, SubscriptionsStandUntilCancelled)
{
    ListSubscriptions subs;
    subs.Note(1, 0x2303, ListRequest(1, 0, 2));
    subs.Note(1, 0x2303, ListRequest(1, 0, 2)); // the same list again replaces it
    subs.Note(1, 0x2303, ListRequest(1, 0, 13));
    subs.Note(2, 0x2303, ListRequest(1, 0, 2));
    EXPECT_EQ(3u, subs.Count());
    subs.Note(1, 0x2303, ListRequest(0, 0, 2));
    ASSERT_EQ(2u, subs.Count());
    for (const auto& e : subs.Snapshot())
        EXPECT_FALSE(e.connection == 1 && e.body[11] == 2);
    subs.Note(1, 0x2303, std::string(5, '\1')); // too short: ignored
    EXPECT_EQ(2u, subs.Count());
}
