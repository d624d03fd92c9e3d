#include "platform/Blowfish.h"

#include <nettle/blowfish.h>

struct CBlowfish::State
{
    blowfish_ctx ctx;
};

CBlowfish::CBlowfish() : m_state(new State {}) {}

CBlowfish::~CBlowfish() { delete m_state; }

bool CBlowfish::SetKey(const uint8_t* key, size_t length)
{
    m_hasKey = false;
    if (key == nullptr || length < MinKeySize || length > MaxKeySize)
        return false;
    // nettle reports weak keys through the result, but enciphers with them all the same;
    // the published cipher has no notion of refusing them, so neither do we.
    blowfish_set_key(&m_state->ctx, length, key);
    m_hasKey = true;
    return true;
}

bool CBlowfish::Encrypt(uint8_t* data, size_t length) const
{
    if (!m_hasKey || length % BlockSize != 0)
        return false;
    if (length > 0)
        blowfish_encrypt(&m_state->ctx, length, data, data);
    return true;
}

bool CBlowfish::Decrypt(uint8_t* data, size_t length) const
{
    if (!m_hasKey || length % BlockSize != 0)
        return false;
    if (length > 0)
        blowfish_decrypt(&m_state->ctx, length, data, data);
    return true;
}
