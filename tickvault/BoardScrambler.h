#pragma once
// The scrambler of the board and pool files (BKData.dat, Data\FinData\PoolData.dat): byte i is
// XORed with key byte i mod 4, then that key byte grows by step byte i mod 4. Unscrambling is the
// same operation. The key is a setting ([\SysParam] BoardScrambleKey, 16 hexadecimal digits: the
// four start bytes, then the four step bytes); the defaults below are what the quote server
// tools/quotesim scrambles its files with. Header-only so that the server needs no library.
#include <cstddef>
#include <cstdint>

struct BoardScrambleKey
{
    uint8_t start[4];
    uint8_t step[4];
};

inline constexpr BoardScrambleKey kDefaultBoardScrambleKey = {{0x6B, 0x31, 0xC4, 0x5E}, {0x13, 0x57, 0x9B, 0x2F}};

inline void ScrambleBoardBytes(uint8_t* data, size_t size, const BoardScrambleKey& key)
{
    uint8_t k[4] = {key.start[0], key.start[1], key.start[2], key.start[3]};
    for (size_t i = 0; i < size; ++i) {
        data[i] ^= k[i & 3];
        k[i & 3] = uint8_t(k[i & 3] + key.step[i & 3]);
    }
}
