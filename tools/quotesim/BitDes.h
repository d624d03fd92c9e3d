#pragma once
// The reply cipher written literally from its description, one bit per array element: the peer's
// encryption and the reference that the library's table-driven decryption is tested against.
// Round key bit m is bit m of the 64-bit value.
#include <cstdint>

namespace quotesim {

struct CipherKeys
{
    int mode = 0; // 0 none, 1 single, 2 triple
    uint64_t key1[16] = {};
    uint64_t key2[16] = {};
};

void BitDesEncryptBlock(const uint8_t in[8], uint8_t out[8], const uint64_t keys[16]);
void BitDesDecryptBlock(const uint8_t in[8], uint8_t out[8], const uint64_t keys[16]);

// Whole blocks in the given mode; triple encryption is the inverse of the triple decryption
// (encrypt with the first key, decrypt with the second, encrypt with the first).
void BitDesEncrypt(const CipherKeys& keys, const uint8_t* in, uint8_t* out, int blocks);
void BitDesDecrypt(const CipherKeys& keys, const uint8_t* in, uint8_t* out, int blocks);

// Round keys of the simulator's own, drawn from a seed (48 bits each).
CipherKeys MakeCipherKeys(uint64_t seed, int mode);

} // namespace quotesim
