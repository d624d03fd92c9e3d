#pragma once
// The two frame headers of the quote-server protocol and the growable buffers that hold a framed
// request and a reply as it arrives. All integers on the wire are little-endian.
#include <memory>

#include "platform/WinTypes.h"
#include "wirelink/WirelinkApi.h"

#pragma pack(push, 1)
struct RequestHeader
{
    LONG length;   // body length, the header not counted
    WORD type;     // message type
    DWORD token;   // the window given with the request, 0 when none
    LONG reserved; // 0
};
struct ReplyHeader
{
    LONG length; // body length as sent on the wire
    WORD type;
    DWORD token; // when not 0, written over the body's 32-bit value at body offset 3
    BYTE flag;   // 0 or 1
    BYTE encrypted;
    BYTE compressed;
    DWORD sequence;
};
#pragma pack(pop)
static_assert(sizeof(RequestHeader) == 14, "request header is 14 bytes");
static_assert(sizeof(ReplyHeader) == 17, "reply header is 17 bytes");

constexpr int REQUEST_HEADER_SIZE = 14;
constexpr int REPLY_HEADER_SIZE = 17;
constexpr DWORD WIRE_LARGEST_PACKET = 0x100000;
constexpr DWORD REPLY_BUFFER_START = 512;

// A growable byte buffer: capacity, the length to send or expected, the count sent or received,
// and zero-initialised storage.
class WIRELINK_API CWireBuffer
{
public:
    DWORD m_capacity = 0;
    DWORD m_length = 0;
    DWORD m_count = 0;
    std::unique_ptr<BYTE[]> m_data;

    // A buffer of the given capacity; null when memory runs out.
    static std::unique_ptr<CWireBuffer> Create(DWORD capacity);
    // The same, its storage left as it is: for a buffer written whole before it is read.
    static std::unique_ptr<CWireBuffer> CreateForOverwrite(DWORD capacity);
    // Grows to the capacity given, keeping what is held; false when memory runs out.
    bool Grow(DWORD capacity);

    const ReplyHeader* Reply() const { return reinterpret_cast<const ReplyHeader*>(m_data.get()); }
    ReplyHeader* Reply() { return reinterpret_cast<ReplyHeader*>(m_data.get()); }
    const RequestHeader* Request() const { return reinterpret_cast<const RequestHeader*>(m_data.get()); }
};

// The framed request: the header (length, type, token, 0) and the body copied behind it; its
// length to send is length + 14 and nothing is sent yet. Null when memory runs out or the
// length is negative.
WIRELINK_API std::unique_ptr<CWireBuffer> BuildRequestFrame(WORD type, DWORD token, const BYTE* body, int length);
