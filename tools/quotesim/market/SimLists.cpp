/*
 * Works out which securities a list id covers and keeps the standing list subscriptions of
 * connections. The member functions read the market afresh on each call and hold no state.
 * Subscriptions are shared between callers under one lock: Note replaces or removes them, and
 * Snapshot hands out a copy that can be worked through without the lock.
 */
#include "tools/quotesim/market/SimLists.h"

#include <algorithm>

#include "tools/quotesim/market/SimBoards.h"

namespace quotesim {

namespace {

bool Growth(const SimStock& s) { return s.market == SIM_SZ && s.code.compare(0, 3, "300") == 0; }

bool Small(const SimStock& s) { return s.market == SIM_SZ && s.code.compare(0, 3, "002") == 0; }

} // namespace

// Ids 38 and 41 go by code prefix, the others by the rule table; an unknown id gives an empty
// list. Id 25, for example, takes kind 1 from Shanghai, then from Shenzhen.
std::vector<const SimStock*> CategoryMembers(const SimMarket& market, int id)
{
    // (market filter, kind filter) of each list id; kind -1: every kind.
    struct Rule
    {
        int id;
        int markets; // 1 Shanghai, 2 Shenzhen, 3 both
        int kind;
    };
    static const Rule rules[] = {
        {1, 1, 0},  {2, 1, 1},  {3, 1, 2},  {4, 1, 3},  {6, 1, 4},  {12, 2, 0}, {13, 2, 1},  {14, 2, 2},  {15, 2, 3},
        {17, 2, 4}, {24, 3, 0}, {25, 3, 1}, {26, 3, 2}, {27, 3, 3}, {29, 3, 4}, {35, 2, -1}, {36, 1, -1}, {37, 3, -1},
    };
    std::vector<const SimStock*> out;
    for (uint16_t m : {SIM_SH, SIM_SZ}) {
        const int bit = m == SIM_SH ? 1 : 2;
        for (const SimStock& s : market.Stocks(m)) {
            bool in = false;
            if (id == 38)
                in = Small(s);
            else if (id == 41)
                in = Growth(s);
            else
                for (const Rule& r : rules)
                    if (r.id == id && (r.markets & bit) != 0 && (r.kind < 0 || r.kind == s.kind))
                        in = true;
            if (in)
                out.push_back(&s);
        }
    }
    return out;
}

// Boards are tried first, then pools, then computed lists. Pools must precede the range 202 to
// 214, because 210, 211 and 212 lie inside it. Id 202 takes the shares whose hash part leaves 22
// modulo 60. A negative count means no limit.
std::vector<const SimStock*> BoardMembers(const SimMarket& market, int id, int count)
{
    std::vector<const SimStock*> members;
    if (const SimBoard* board = FindBoard(id)) {
        members = BoardStocks(market, *board);
    } else if (IsPool(id)) {
        for (const SimPoolEntry& e : PoolEntries(market, id))
            if (const SimStock* s = market.Find(e.market, e.index))
                members.push_back(s);
    } else if (id >= 202 && id <= 214) {
        // The signal boards and lists the server computes: Shanghai A shares picked by the id.
        for (const SimStock& s : market.Stocks(SIM_SH))
            if (s.kind == 1 && static_cast<int>((s.hash >> 20) % 60) == id % 60)
                members.push_back(&s);
    }
    if (count >= 0 && static_cast<int>(members.size()) > count)
        members.resize(static_cast<size_t>(count));
    return members;
}

void ListSubscriptions::Note(int connection, uint16_t type, const std::string& body)
{
    // The list's identity is the 8 bytes from offset 7; the check also lets every stored body be
    // compared without a length test.
    if (body.size() < 15)
        return;
    std::lock_guard<std::mutex> l(m_lock);
    const std::string list = body.substr(7, 8);
    // The earlier subscription goes first, so repeating a request replaces it instead of doubling
    // the pushes.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) {
                                       return e.connection == connection && e.type == type &&
                                              e.body.substr(7, 8) == list;
                                   }),
                    m_entries.end());
    // A zero byte here ends the subscription: the old entry is gone and none is added.
    if (body[2] != 0)
        m_entries.push_back(Entry {connection, type, body});
}

std::vector<ListSubscriptions::Entry> ListSubscriptions::Snapshot() const
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_entries;
}

size_t ListSubscriptions::Count() const
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_entries.size();
}

} // namespace quotesim
