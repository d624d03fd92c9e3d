#pragma once
// The published Blowfish block cipher: 8-byte blocks, each read and written as two big-endian
// 32-bit halves, key schedule as published. Blocks are enciphered on their own (ECB); callers
// that need chaining build it themselves.
#include <cstddef>
#include <cstdint>

#include "platform/PlatformApi.h"

class PLATFORM_API CBlowfish
{
public:
    enum
    {
        BlockSize = 8,
        MinKeySize = 1,
        MaxKeySize = 56
    };

    CBlowfish();
    ~CBlowfish();
    CBlowfish(const CBlowfish&) = delete;
    CBlowfish& operator=(const CBlowfish&) = delete;

    // false (and no key) when the length is outside 1 to 56 bytes.
    bool SetKey(const uint8_t* key, size_t length);
    bool HasKey() const { return m_hasKey; }

    // Whole blocks only: length must be a multiple of 8; false otherwise or without a key.
    bool Encrypt(uint8_t* data, size_t length) const;
    bool Decrypt(uint8_t* data, size_t length) const;

private:
    struct State;
    State* m_state;
    bool m_hasKey = false;
};
