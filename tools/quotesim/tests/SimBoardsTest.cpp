// The simulator's boards: three types with GBK names, members of both markets, the board file's
// lines, and the 200-byte quote block read at the byte positions the client reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "tools/quotesim/market/SimBoards.h"

using namespace quotesim;

namespace {

// Copies the bytes out with memcpy because a field may start at an offset that isn't aligned for
// T. A read that would run past the end of the block returns zero instead of touching memory
// outside it.
template <typename T> T At(const std::string& b, size_t at)
{
    T v {};
    if (at + sizeof(T) <= b.size())
        std::memcpy(&v, b.data() + at, sizeof(T));
    return v;
}

// Cuts a fixed-width field at its first NUL. A field that fills its whole width has none, so find
// gives npos and all the bytes are kept.
std::string Text(const std::string& b, size_t at, size_t width)
{
    const std::string f = b.substr(at, width);
    return f.substr(0, f.find('\0'));
}

} // namespace

TEST(SimBoards, ThreeTypesWithGbkNamesAndMembersOfBothMarkets)
{
    const SimMarket market(1, 20261214);
    std::set<int> types, ids;
    for (const SimBoard& b : Boards()) {
        SCOPED_TRACE(b.id);
        types.insert(b.type);
        // insert reports false in second when the id is already in the set, so two boards sharing
        // an id fail here.
        EXPECT_TRUE(ids.insert(b.id).second);
        EXPECT_FALSE(IsPool(b.id));
        EXPECT_LT(b.id, 1000); // inside the board menus' id range
        ASSERT_FALSE(b.name.empty());
        EXPECT_LT(b.name.size(), 32u);
        // The cast matters where char is signed: a byte such as 0xC9 would otherwise compare as a
        // negative number and never reach 0x81.
        EXPECT_TRUE(std::any_of(b.name.begin(), b.name.end(), [](char c) { return (unsigned char)c >= 0x81; }))
            << b.name; // Chinese in GBK
        const auto members = BoardStocks(market, b);
        EXPECT_GT(members.size(), 5u);
        std::set<uint16_t> markets;
        for (const SimStock* s : members)
            markets.insert(s->market);
        EXPECT_EQ(2u, markets.size());
    }
    EXPECT_EQ((std::set<int> {1, 2, 3}), types);
    // ASSERT rather than EXPECT, since the next check dereferences the result.
    ASSERT_NE(nullptr, FindBoard(1));
    EXPECT_EQ("\xC9\xCF\xBA\xA3\xB0\xE5\xBF\xE9", FindBoard(1)->name); // 上海板块
    EXPECT_EQ(nullptr, FindBoard(200));
}

TEST(SimBoards, BoardFileHasOneLinePerBoardWithItsMembers)
{
    const SimMarket market(1, 20261214);
    const std::string text = BoardFileText(market);
    const std::string first = text.substr(0, text.find("\r\n"));
    const SimBoard& b = Boards().front();
    const std::string head = std::to_string(b.id) + ";1;0;" + b.name + ";";
    ASSERT_EQ(head, first.substr(0, head.size()));
    const SimStock* m = BoardStocks(market, b).front();
    // The 13 characters are one market digit, a dot, a ten-character code and the colon; a code of
    // another length fails the comparison.
    EXPECT_EQ(std::to_string(m->market) + "." + m->code + ":", first.substr(head.size(), 13));
    EXPECT_EQ(';', first.back());
    size_t lines = 0;
    // Counts line ends, stepping over the two bytes of each, so the last board's line must be
    // terminated too.
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
        ++lines;
    EXPECT_EQ(Boards().size(), lines);
}

TEST(SimBoards, QuoteBlockFieldsAtTheClientsPositions)
{
    const SimMarket market(1, 20261214);
    const SimBoard& board = *FindBoard(22);
    const std::string q = BoardQuoteBlock(market, board, 100);
    // Stops the test on a wrong size, because the reads below go up to byte 196.
    ASSERT_EQ(200u, q.size());
    EXPECT_EQ(22, At<int32_t>(q, 0));
    EXPECT_EQ(board.name, Text(q, 4, 32));
    EXPECT_EQ(2, At<int32_t>(q, 36));
    EXPECT_EQ(20261214, At<int32_t>(q, 40));
    EXPECT_EQ(111000, At<int32_t>(q, 44)); // minute 100: 11:10
    const float latest = At<float>(q, 48), high = At<float>(q, 56), low = At<float>(q, 60), prev = At<float>(q, 64);
    EXPECT_FLOAT_EQ(1000.0f, prev);
    EXPECT_GE(high, latest);
    EXPECT_LE(low, latest);
    EXPECT_GT(At<double>(q, 68), 0.0); // volume
    EXPECT_GT(At<double>(q, 76), 0.0); // amount
    EXPECT_NEAR(latest - prev, At<float>(q, 108), 0.01);
    EXPECT_NEAR((latest - prev) * 100 / prev, At<float>(q, 192), 0.001);
    // This field is a plain ratio, unlike the percentage at 192: a high of 1010 and a low of 990
    // on 1000 give 0.02, not 2.
    EXPECT_NEAR((high - low) / prev, At<float>(q, 116), 1e-5);
    const int members = At<int32_t>(q, 124), rising = At<int32_t>(q, 128), falling = At<int32_t>(q, 132);
    EXPECT_EQ((int)BoardStocks(market, board).size(), members);
    // Unchanged members count in neither number, so the sum may fall short of the total.
    EXPECT_LE(rising + falling, members);
    EXPECT_GT(rising + falling, 0);
    // The four leading gainers as 14-byte texts at 140, 154, 168 and 182, highest first.
    double last = 1e9;
    // Each 14-byte record is an int16 index at 136 + 14k, a uint16 market at 138 + 14k and the
    // code at 140 + 14k. The fourth ends at 192, just where the percentage begins.
    for (size_t k = 0; k < 4; ++k) {
        const std::string code = Text(q, 140 + 14 * k, 10);
        const SimStock* s = market.FindCode(At<uint16_t>(q, 138 + 14 * k), code);
        ASSERT_NE(nullptr, s) << k;
        EXPECT_EQ(s->index, At<int16_t>(q, 136 + 14 * k));
        const double gain = market.PriceAt(*s, 100) / market.PrevClose(*s);
        // Equal gains pass, so ties may come in either order.
        EXPECT_LE(gain, last);
        last = gain;
    }
}

TEST(SimBoards, PoolsHoldEntriesAndTheServersOddOnes)
{
    const SimMarket market(1, 20261214);
    for (int id : {200, 201, 210, 211, 212, 215, 142}) {
        SCOPED_TRACE(id);
        const auto entries = PoolEntries(market, id);
        ASSERT_GE(entries.size(), 4u);
        int priceless = 0, missing = 0;
        for (const SimPoolEntry& e : entries) {
            // The comparison adds 1 when true, which makes both sums counts of odd entries.
            priceless += e.price == 0;
            missing += market.Find(e.market, e.index) == nullptr;
        }
        // Only pool 200 holds an entry without price and one whose security is gone.
        EXPECT_EQ(id == 200 ? 1 : 0, priceless);
        EXPECT_EQ(id == 200 ? 1 : 0, missing);
    }
    // 22 is an ordinary board's id, not a pool's, and yields an empty list.
    EXPECT_TRUE(PoolEntries(market, 22).empty());
}
