#pragma once
// The pinyin-initial table: GB 2312 characters and the initial letter of each reading.
#include <cstdint>

struct JianPinEntry
{
    uint16_t key;   // the character's two GBK bytes, lead byte in the low half
    char letter;    // 'a' to 'z'
};

// Sorted ascending by key; the readings of one character are adjacent.
extern const JianPinEntry g_jianPinTable[];
extern const int g_jianPinCount;
