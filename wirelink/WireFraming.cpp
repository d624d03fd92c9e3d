/*
 * Allocates and grows the byte buffers behind requests and replies, and lays a request's header
 * and body into one block ready to send. Allocation uses nothrow new, so running out of memory
 * shows as null or false instead of an exception.
 */
#include "wirelink/WireFraming.h"

#include <cstring>
#include <new>

std::unique_ptr<CWireBuffer> CWireBuffer::Create(DWORD capacity)
{
    std::unique_ptr<CWireBuffer> b(new (std::nothrow) CWireBuffer);
    if (!b)
        return nullptr;
    // Capacity 0 still allocates one byte, while m_capacity stays 0.
    b->m_data.reset(new (std::nothrow) BYTE[capacity ? capacity : 1]());
    if (!b->m_data)
        return nullptr;
    b->m_capacity = capacity;
    return b;
}

std::unique_ptr<CWireBuffer> CWireBuffer::CreateForOverwrite(DWORD capacity)
{
    std::unique_ptr<CWireBuffer> b(new (std::nothrow) CWireBuffer);
    if (!b)
        return nullptr;
    b->m_data.reset(new (std::nothrow) BYTE[capacity ? capacity : 1]);
    if (!b->m_data)
        return nullptr;
    b->m_capacity = capacity;
    return b;
}

bool CWireBuffer::Grow(DWORD capacity)
{
    if (capacity <= m_capacity)
        return true;
    std::unique_ptr<BYTE[]> bigger(new (std::nothrow) BYTE[capacity]());
    if (!bigger)
        return false;
    if (m_data && m_capacity)
        std::memcpy(bigger.get(), m_data.get(), m_capacity);
    // The old block is freed only now, so a failed growth leaves the buffer intact. Pointers taken
    // earlier from Reply() or m_data are invalid afterwards.
    m_data = std::move(bigger);
    m_capacity = capacity;
    return true;
}

std::unique_ptr<CWireBuffer> BuildRequestFrame(WORD type, DWORD token, const BYTE* body, int length)
{
    if (length < 0 || (length > 0 && !body))
        return nullptr;
    // A 10-byte body gives a total of 24, while the header's length field carries 10.
    DWORD total = static_cast<DWORD>(length) + REQUEST_HEADER_SIZE;
    auto b = CWireBuffer::Create(total);
    if (!b)
        return nullptr;
    RequestHeader h {length, type, token, 0};
    std::memcpy(b->m_data.get(), &h, sizeof(h));
    if (length > 0)
        std::memcpy(b->m_data.get() + REQUEST_HEADER_SIZE, body, static_cast<size_t>(length));
    b->m_length = total;
    b->m_count = 0;
    return b;
}
