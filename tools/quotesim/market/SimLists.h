#pragma once
// The stock lists of the simulated market: the members of the system categories by list id, of
// boards and pools by board id, and the standing list subscriptions of the connections, which
// the session answers again every round until the client cancels them.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tools/quotesim/market/SimMarket.h"

namespace quotesim {

// Members of a system category (the client's list ids: 1 Shanghai indexes, 2 Shanghai A, ...,
// 41 the growth board); none for an id the simulator does not know.
std::vector<const SimStock*> CategoryMembers(const SimMarket& market, int id);
// Members of a board (SimBoards.h), of a pool (its entries whose security exists) or of a signal
// board (Shanghai A shares picked by the id), at most `count`.
std::vector<const SimStock*> BoardMembers(const SimMarket& market, int id, int count);

// Standing subscriptions: a request frame kept per connection, matched by its type and its list
// (bytes 7 to 14 of the body: list kind and list id).
class ListSubscriptions
{
public:
    struct Entry
    {
        int connection;
        uint16_t type;
        std::string body;
    };
    // A request with status 0 cancels the matching subscription, any other adds or replaces it.
    void Note(int connection, uint16_t type, const std::string& body);
    std::vector<Entry> Snapshot() const;
    size_t Count() const;

private:
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

} // namespace quotesim
