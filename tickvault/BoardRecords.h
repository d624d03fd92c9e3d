#pragma once
// Boards (sectors), server-defined pools, favourite folders, finance and ex-rights records.
// KEYFINANCEDATA and CQCXDATA are also the record layouts of finlist.dat and cqcx.dat.
#include <cstddef>

#include "platform/Collections.h"
#include "platform/WinTypes.h"
#include "tickvault/QuoteRecords.h"
#include "tickvault/TickvaultApi.h"

#pragma pack(push, 1)

// A board's own quote, kept with the board record.
struct BANKUAIQUOTE
{
    int32_t id;             // 0: copies of the board's fields, set when the file is read
    char name[32];          // 4
    int32_t type;           // 36
    int32_t date;           // 40: YYYYMMDD
    int32_t time;           // 44: HHMMSS
    float latest;           // 48
    float open;             // 52
    float high;             // 56
    float low;              // 60
    float prevClose;        // 64
    double volume;          // 68
    double amount;          // 76
    float values84[10];     // 84: read by the main program's quote list
    int32_t values124[3];   // 124
    stockDefine leaders[4]; // 136: initialised here, filled by the main program
    float values192[2];     // 192
};
static_assert(sizeof(BANKUAIQUOTE) == 200, "the board quote block is 200 bytes");
static_assert(offsetof(BANKUAIQUOTE, volume) == 68 && offsetof(BANKUAIQUOTE, leaders) == 136, "board quote layout");

// One member of a pool: entry k belongs to member k of the pool's board record.
struct StockPoolInfo
{
    stockDefine stock;
    int32_t value1; // entry date YYYYMMDD as the server sends it
    int32_t value2; // entry price x 10000
};
static_assert(sizeof(StockPoolInfo) == 22, "StockPoolInfo is 22 bytes");

// Key finance figures of a stock; the record layout of finlist.dat.
struct KEYFINANCEDATA
{
    uint16_t market;    // 0
    char code[10];      // 2
    int32_t reportDate; // 12: YYYYMMDD
    BYTE figures16[36]; // 16: carried unchanged
    float totalShares;  // 52: thousands of shares
    float floatShares;  // 56: thousands of shares
    BYTE figures60[8];  // 60: carried unchanged
    float eps;          // 68: earnings per share
    float navps;        // 72: net assets per share
    float cashFlowPs;   // 76
    float mainRevenue;  // 80
    float netProfit;    // 84
    float netAssets;    // 88
    float totalAssets;  // 92
    float debtRatio;    // 96: percent
};
static_assert(sizeof(KEYFINANCEDATA) == 100, "KEYFINANCEDATA is 100 bytes");
static_assert(offsetof(KEYFINANCEDATA, floatShares) == 56 && offsetof(KEYFINANCEDATA, eps) == 68,
              "KEYFINANCEDATA layout");

// One ex-rights event; the record layout of cqcx.dat.
struct CQCXDATA
{
    int32_t date;       // 0: ex-rights date YYYYMMDD
    char code[10];      // 4
    uint16_t market;    // 14
    BYTE reserved16[4]; // 16
    float rightsRatio;  // 20: new shares offered per share held
    float rightsPrice;  // 24: price per offered share
    BYTE reserved28[8]; // 28
    float dividend;     // 36: cash per share
    float bonusRatio;   // 40: shares given per share held
    int32_t storedDate; // 44: the latest quote date when the record was stored
};
static_assert(sizeof(CQCXDATA) == 48, "CQCXDATA is 48 bytes");
static_assert(offsetof(CQCXDATA, rightsRatio) == 20 && offsetof(CQCXDATA, dividend) == 36 &&
                  offsetof(CQCXDATA, storedDate) == 44,
              "CQCXDATA layout");

// Ex-rights payload of the server.
struct tagRCV_POWER_STRUCTEx
{
    int32_t time; // seconds since 1970
    float bonusRatio;
    float rightsRatio;
    float rightsPrice;
    float dividend;
};
static_assert(sizeof(tagRCV_POWER_STRUCTEx) == 20, "tagRCV_POWER_STRUCTEx is 20 bytes");

#pragma pack(pop)

// Board types.
enum
{
    BKTYPE_REGION = 1,
    BKTYPE_INDUSTRY = 2,
    BKTYPE_CONCEPT = 3,
    BKTYPE_POOL = 7,
};

// One board or pool. Held by pointer in the quote manager's board list, which owns it.
struct TICKVAULT_API BANKUAIDATA
{
    int32_t id;    // pools are 200, 201, 210, 211, 212, 215; ids from 10000 up are not saved
    char name[32]; // ANSI, at most 31 characters
    int32_t type;  // BKTYPE_*
    int32_t extra; // third field of the board file: the last valid date of boards 202 to 206,
                   // the value that comes with a pool reply
    int32_t flag;  // kept by the main program (cleared when it saves screening results)
    CArray<stockDefine, const stockDefine&> members;
    BANKUAIQUOTE quote;

    BANKUAIDATA();
};

// One favourite folder.
struct TICKVAULT_API _ZIDING_STOCK_LIST_
{
    int32_t id;
    WCHAR name[32];
    CArray<stockDefine, const stockDefine&> members;

    _ZIDING_STOCK_LIST_();
};

// Index summary copied into the caller's record by GetSysStockInfo.
struct Index_Info
{
    int32_t unused;
    int16_t values[3]; // rising, flat and falling counts
    double amount;
};
