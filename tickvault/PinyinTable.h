#pragma once
// The pinyin-initial table: GB 2312 characters and the initial letter of each reading.
#include <cstdint>

#include "tickvault/TickvaultApi.h"

struct JianPinEntry
{
    uint16_t key; // the character's two GBK bytes, lead byte in the low half
    char letter;  // 'a' to 'z'
};

// Sorted ascending by key; the readings of one character are adjacent.
extern TICKVAULT_API const JianPinEntry g_jianPinTable[];
extern TICKVAULT_API const int g_jianPinCount;
