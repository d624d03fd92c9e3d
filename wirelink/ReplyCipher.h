#pragma once
// The reply cipher: the DES variant in which the servers encrypt reply bodies (flag byte 11 of the
// reply header). Its bit conventions are part of the format: bytes are read least significant
// bit first and each S-box value is written least significant bit first; the halves are not
// exchanged before the final permutation. The round keys are configured as they are used, no
// key schedule: round key bit m (m = 0..47, bit m of the 64-bit value) is XORed with bit m of
// the expansion.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/WinTypes.h"
#include "wirelink/WirelinkApi.h"

enum ReplyCipherMode : int
{
    REPLY_CIPHER_NONE = 0,   // no keys configured: an encrypted reply cannot be read
    REPLY_CIPHER_SINGLE = 1, // DES with the first key
    REPLY_CIPHER_TRIPLE = 2, // decrypt with the first, encrypt with the second, decrypt with the first
};

// The library's reply-cipher setting.
struct ReplyCipher
{
    int mode = REPLY_CIPHER_NONE;
    ULONGLONG key1[16] = {};
    ULONGLONG key2[16] = {};
};

// Sets the reply cipher that every later decoding uses (the servers fix the values).
WIRELINK_API void WirelinkSetReplyCipher(const ReplyCipher& cipher);
WIRELINK_API ReplyCipher WirelinkGetReplyCipher();

// Table-driven block decryption with exactly the results of the bit-by-bit description.
class WIRELINK_API CReplyCipher
{
public:
    explicit CReplyCipher(const ReplyCipher& setting);
    int Mode() const { return m_mode; }
    // Decrypts whole 8-byte blocks, electronic code book; in and out may be the same.
    void DecryptBlocks(const BYTE* in, BYTE* out, size_t blocks) const;
    static void EncryptBlock(const BYTE in[8], BYTE out[8], const ULONGLONG keys[16]);

private:
    int m_mode;
    BYTE m_chunks1[16][8];
    BYTE m_chunks2[16][8];
};
