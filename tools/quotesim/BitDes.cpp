/*
 * Runs a 16-round block cipher on 8-byte blocks, holding each bit in its own int so that the
 * tables can be applied by plain indexing. A block is spread into bits, permuted, split into two
 * 32-bit halves, taken through the rounds and permuted back. The block functions pick the
 * direction, and the buffer functions chain one or three block passes by mode. Round keys come
 * ready made in arrays of 16, so no key schedule runs, and no state is kept between calls.
 */
#include "tools/quotesim/BitDes.h"

#include <cstring>

namespace quotesim {
namespace {

// FIPS 46-3, 1-based positions.
const int IP[64] = {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
                    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
                    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};
// Inverse of IP, and the two must stay so: IP[0] = 58 takes input bit 57 to place 0, and FP[57] =
// 1 takes place 0 back to output bit 57.
const int FP[64] = {40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
                    62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
                    51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};
const int E[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
                   16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const int P[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                   2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
const int S[8][4][16] = {{{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
                          {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
                          {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
                          {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
                         {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
                          {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
                          {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
                          {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
                         {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
                          {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
                          {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
                          {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
                         {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
                          {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
                          {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
                          {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
                         {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
                          {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
                          {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
                          {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
                         {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
                          {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
                          {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
                          {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
                         {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
                          {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
                          {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
                          {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
                         {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
                          {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
                          {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
                          {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Numbers bits from the low end of each byte, so in = {0x01, 0x80, ...} sets bits[0] and bits[15].
// FromBits packs by the same rule, and changing one alone would break the round trip.
void ToBits(const uint8_t in[8], int bits[64])
{
    for (int i = 0; i < 64; ++i)
        bits[i] = (in[i / 8] >> (i % 8)) & 1;
}

void FromBits(const int bits[64], uint8_t out[8])
{
    std::memset(out, 0, 8);
    for (int i = 0; i < 64; ++i)
        out[i / 8] |= static_cast<uint8_t>(bits[i] << (i % 8));
}

void F(const int r[32], uint64_t key, int out[32])
{
    int e[48];
    // E repeats edge bits to widen 32 to 48: e[0] comes from r[31] and e[47] from r[0].
    for (int m = 0; m < 48; ++m)
        e[m] = r[E[m] - 1] ^ static_cast<int>((key >> m) & 1);
    int s[32];
    for (int box = 0; box < 8; ++box) {
        const int* x = e + 6 * box;
        // The outer two bits choose the row and the inner four the column. With x = {1, 0, 1, 1,
        // 0, 0} in box 0 that is row 2, column 6, value 2, which the next lines store low bit
        // first as 0, 1, 0, 0.
        int v = S[box][2 * x[0] + x[5]][8 * x[1] + 4 * x[2] + 2 * x[3] + x[4]];
        s[4 * box + 0] = v & 1;
        s[4 * box + 1] = (v >> 1) & 1;
        s[4 * box + 2] = (v >> 2) & 1;
        s[4 * box + 3] = (v >> 3) & 1;
    }
    for (int j = 0; j < 32; ++j)
        out[j] = s[P[j] - 1];
}

void Crypt(const uint8_t in[8], uint8_t out[8], const uint64_t keys[16], bool decrypt)
{
    int bits[64], ip[64];
    ToBits(in, bits);
    for (int j = 0; j < 64; ++j)
        ip[j] = bits[IP[j] - 1];
    int l[32], r[32], t[32], f[32];
    std::memcpy(l, ip, sizeof(l));
    std::memcpy(r, ip + 32, sizeof(r));
    for (int n = 0; n < 16; ++n) {
        if (!decrypt) {
            std::memcpy(t, r, sizeof(t));
            F(r, keys[n], f);
            for (int j = 0; j < 32; ++j)
                r[j] = l[j] ^ f[j];
            std::memcpy(l, t, sizeof(l));
        } else {
            // Undoes one encryption round: that round left the old r in l, so F on l gives the
            // same mask again and the XOR removes it from r. Keys run from 15 down to 0 because
            // the last round has to be undone first.
            std::memcpy(t, l, sizeof(t));
            F(l, keys[15 - n], f);
            for (int j = 0; j < 32; ++j)
                l[j] = r[j] ^ f[j];
            std::memcpy(r, t, sizeof(r));
        }
    }
    int pre[64], outBits[64];
    // Joined as l then r with no swap; decryption starts from this same order once IP has
    // cancelled FP.
    std::memcpy(pre, l, sizeof(l));
    std::memcpy(pre + 32, r, sizeof(r));
    for (int j = 0; j < 64; ++j)
        outBits[j] = pre[FP[j] - 1];
    FromBits(outBits, out);
}

} // namespace

void BitDesEncryptBlock(const uint8_t in[8], uint8_t out[8], const uint64_t keys[16]) { Crypt(in, out, keys, false); }

void BitDesDecryptBlock(const uint8_t in[8], uint8_t out[8], const uint64_t keys[16]) { Crypt(in, out, keys, true); }

void BitDesEncrypt(const CipherKeys& keys, const uint8_t* in, uint8_t* out, int blocks)
{
    // Each block is ciphered on its own, so equal input blocks give equal output blocks.
    for (int i = 0; i < blocks; ++i) {
        uint8_t a[8], b[8];
        BitDesEncryptBlock(in + 8 * i, a, keys.key1);
        // Modes other than 2, 0 included, stop after the single pass; whether to encrypt at all is
        // the caller's choice.
        if (keys.mode == 2) {
            BitDesDecryptBlock(a, b, keys.key2);
            BitDesEncryptBlock(b, a, keys.key1);
        }
        std::memcpy(out + 8 * i, a, 8);
    }
}

void BitDesDecrypt(const CipherKeys& keys, const uint8_t* in, uint8_t* out, int blocks)
{
    for (int i = 0; i < blocks; ++i) {
        uint8_t a[8], b[8];
        BitDesDecryptBlock(in + 8 * i, a, keys.key1);
        // The key order key1, key2, key1 reads the same backwards, so only the directions are
        // flipped.
        if (keys.mode == 2) {
            BitDesEncryptBlock(a, b, keys.key2);
            BitDesDecryptBlock(b, a, keys.key1);
        }
        std::memcpy(out + 8 * i, a, 8);
    }
}

// Equal seeds give equal keys. Both key sets are filled whatever the mode, so key1 for a given
// seed is the same in modes 1 and 2.
CipherKeys MakeCipherKeys(uint64_t seed, int mode)
{
    CipherKeys k;
    k.mode = mode;
    uint64_t x = seed ^ 0x5DEECE66Dull;
    // x is captured by reference and moves on with each call, so the order of the draws is part of
    // the result.
    auto next = [&x]() { // splitmix64
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    for (int i = 0; i < 16; ++i)
        k.key1[i] = next() & 0xFFFFFFFFFFFFull;
    for (int i = 0; i < 16; ++i)
        k.key2[i] = next() & 0xFFFFFFFFFFFFull;
    return k;
}

} // namespace quotesim
