#pragma once
// One market-watch alert as the application's alert table keeps it.
#include "platform/WinTypes.h"

#pragma pack(push, 1)
struct ALERTITEM
{
    int32_t volume; // lots
    uint32_t kinds; // the lowest set bit among 0 to 25 is the kind
    int8_t market;  // the server's market number (CCommonFun::GetMarket)
    char code[7];   // ANSI, closing zero
    int32_t time;   // HHMMSS
    int32_t seq;    // sequence value, not shown
};
#pragma pack(pop)
static_assert(sizeof(ALERTITEM) == 24, "ALERTITEM is 24 bytes");
