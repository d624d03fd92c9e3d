#pragma once
// Identities and quote records of securities. QUOTEREC is also the record layout of the list
// files Data\List\sh.dat and sz.dat, so every offset is a file format.
#include <cstddef>

#include "platform/WinTypes.h"

// Market words: two ASCII letters, 'S' first in memory.
enum : uint16_t
{
    MARKET_SH = 0x4853, // "SH"
    MARKET_SZ = 0x5A53, // "SZ"
    MARKET_BK = 90,     // boards and server-defined pools, codes BK + four digits
    MARKET_HK = 3,      // Hong Kong
    MARKET_OTHER = 99,  // any other market number of the server
};

#pragma pack(push, 1)

// A stock's identity in lists.
struct stockDefine
{
    int16_t index;   // position in its market's quote cache; -1 until resolved
    uint16_t market; // market word
    char code[10];   // ANSI, NUL-terminated
};
static_assert(sizeof(stockDefine) == 14, "stockDefine is 14 bytes");

// How requests, replies and pushes name a stock: market word in the low 16 bits, index above.
struct tagStockID
{
    uint16_t market;
    int16_t index;
};
static_assert(sizeof(tagStockID) == 4, "tagStockID is one 32-bit value");

struct QUOTEPRICE
{
    float price;
    int32_t volume;
};

// One stock's real-time quote.
struct QUOTEREC
{
    uint16_t market;       // 0
    int16_t index;         // 2: position in its cache
    int32_t time;          // 4: update time, seconds since 1970; 0 = no live data
    char code[10];         // 8
    char name[32];         // 18
    BYTE reserved50;       // 50
    BYTE direction;        // 51: direction of the latest trade, kept by the main program
    float prevClose;       // 52
    float open;            // 56
    float high;            // 60
    float low;             // 64
    float latest;          // 68
    double amount;         // 72
    uint32_t volume;       // 80
    QUOTEPRICE bid[5];     // 84
    QUOTEPRICE ask[5];     // 124
    int32_t dealCount;     // 164: kept by the main program
    float change;          // 168
    float changeRatio;     // 172
    float amplitude;       // 176
    float turnover;        // 180: percent
    float peRatio;         // 184
    float pbRatio;         // 188
    float volumeRatio;     // 192
    int32_t avgMinVolume5; // 196: five-day average volume per minute (history store)
    int32_t curVolume;     // 200: kept by the main program
    int32_t innerVolume;   // 204
    int32_t outerVolume;   // 208
    BYTE reserved212[32];  // 212: kept by the main program
    float gainRatio;       // 244: written by the main program's screening
    float highRatio;       // 248
    BYTE reserved252[4];   // 252
    int8_t mainForceState; // 256
    BYTE reserved257[3];   // 257
    BYTE panelBlock[48];   // 260: copied from quote-panel replies, read by the main program
};
static_assert(sizeof(QUOTEREC) == 308, "QUOTEREC is 308 bytes");
static_assert(offsetof(QUOTEREC, amount) == 72 && offsetof(QUOTEREC, bid) == 84 && offsetof(QUOTEREC, ask) == 124 &&
                  offsetof(QUOTEREC, avgMinVolume5) == 196 && offsetof(QUOTEREC, panelBlock) == 260,
              "QUOTEREC layout");

// Element of the stock list handed out by GetStockList.
struct STOCKREC
{
    uint16_t market;
    char code[10];
    char name[32];
};
static_assert(sizeof(STOCKREC) == 44, "STOCKREC is 44 bytes");

// One stock of a market table as the server sends it.
struct tagMarketStock
{
    char code[10]; // ANSI, zero-padded
    char name[32]; // ANSI
    uint16_t value;
};
static_assert(sizeof(tagMarketStock) == 44, "tagMarketStock is 44 bytes");

// A market table: this 56-byte head, then `count` stock entries.
struct tagMarket
{
    uint16_t market;
    BYTE flag;
    char chars3[16];
    char chars19[5];
    int32_t value24;
    uint32_t date; // trading date YYYYMMDD
    uint16_t value32;
    uint16_t values34[5];
    uint16_t values44[5];
    uint16_t count;

    tagMarketStock* Stocks() { return reinterpret_cast<tagMarketStock*>(this + 1); }
    const tagMarketStock* Stocks() const { return reinterpret_cast<const tagMarketStock*>(this + 1); }
};
static_assert(sizeof(tagMarket) == 56, "tagMarket head is 56 bytes");

#pragma pack(pop)
