#pragma once
// The boards and stock pools of the simulated market. Boards are of three types (1 region,
// 2 industry, 3 concept) with GBK names; their members are A shares of both markets: an
// industry holds the shares whose name ends in its trade, a region and a concept take shares
// picked by their hash. Each board has a quote block of 200 bytes formed from its members. The
// pools (200, 201, 210, 211, 212, 215 and 142) hold entries with entry dates and prices; pool 200
// also holds an entry whose entry price is 0 and one whose security the market does not have.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/quotesim/market/SimMarket.h"

namespace quotesim {

enum
{
    SIM_BOARD_REGION = 1,
    SIM_BOARD_INDUSTRY = 2,
    SIM_BOARD_CONCEPT = 3,
};

struct SimBoard
{
    int id = 0;       // below 1000 and none of the pool ids
    int type = 0;     // SIM_BOARD_*
    std::string name; // GBK
};

// Every board, regions first, then industries and concepts, by id.
const std::vector<SimBoard>& Boards();
const SimBoard* FindBoard(int id);
// The board's members in market order (Shanghai, then Shenzhen).
std::vector<const SimStock*> BoardStocks(const SimMarket& market, const SimBoard& board);

// The 200-byte quote block of a board at a session minute (0 to 241), little-endian:
// i32 id, char[32] name, i32 type, i32 date YYYYMMDD, i32 time HHMMSS, f32 latest, open, high,
// low, previous close (the board's index, 1000 at the previous close of its members), f64
// volume (lots) and amount (yuan) of its members; at 84 f32 total value (10,000 yuan), price-
// earnings ratio, float value (10,000 yuan), price-book ratio, average price, volume ratio, change
// of the index; at 112 turnover and amplitude as fractions; at 120 the share of rising members;
// i32 members, rising and falling members at 124, 128 and 132; at 136 the four leading gainers as
// 14-byte {i16 index, u16 market, char[10] code} slots; at 192 f32 change ratio in per cent and
// at 196 the five-minute speed in per cent.
std::string BoardQuoteBlock(const SimMarket& market, const SimBoard& board, int minute);

// The board file (BKData.dat before scrambling): one line per board, "id;type;0;name;" then its
// members as "market.code:" and ";", lines ended by CR LF; GBK.
std::string BoardFileText(const SimMarket& market);

// One pool entry as the pool replies carry it.
struct SimPoolEntry
{
    uint16_t market = 0;
    int16_t index = -1;
    std::string code;
    int32_t date = 0;  // entry date YYYYMMDD
    int32_t price = 0; // entry price x 10000
};

bool IsPool(int id);
// The entries of a pool; none for an id that is not a pool.
std::vector<SimPoolEntry> PoolEntries(const SimMarket& market, int id);

} // namespace quotesim
