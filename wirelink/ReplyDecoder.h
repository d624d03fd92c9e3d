#pragma once
// Reading and decoding a reply, one non-blocking pass at a time: the HTTP response header that a
// proxy may put in front, the reply header, its check, the body, decompression, decryption and the
// token patch; and the rule on sequence numbers.
//
// Every length from the wire is bounded by the largest packet and by the bytes really received,
// and every decoded buffer holds at least as many body bytes as the header's wire length says,
// zero-filled behind the decoded ones: the delivery passes the wire length to the receiver.
#include <memory>

#include "platform/Sockets.h"
#include "wirelink/ReplyCipher.h"
#include "wirelink/WireFraming.h"

// Decoded buffers kept for the next replies: quotes pushed every few seconds decode into the same
// memory instead of fresh pages that are zero-filled and faulted in for every reply. Used by one
// thread.
class WIRELINK_API CReplyBufferPool
{
public:
    // A buffer of at least the capacity, length and count 0, its bytes undefined; null when
    // memory runs out.
    std::unique_ptr<CWireBuffer> Take(DWORD capacity);
    // Keeps the buffer when a place is free or it is larger than the smallest one kept.
    void Give(std::unique_ptr<CWireBuffer> b);

private:
    std::unique_ptr<CWireBuffer> m_kept[2];
};

class WIRELINK_API CReplyDecoder
{
public:
    // The reading steps return true when their step is complete; bytes tells what this pass read;
    // failed is set on a socket error or the end of the stream (the record fails with state 99).
    static bool SkipHttpHeader(SOCKET s, CWireBuffer& b, int& bytes, bool& failed);
    // Also fails when header length + 17 exceeds the largest packet. A buffer that cannot grow
    // leaves the step incomplete without failing.
    static bool ReadHeader(SOCKET s, CWireBuffer& b, DWORD largestPacket, int& bytes, bool& failed);
    static bool CheckHeader(const CWireBuffer& b, DWORD largestPacket);
    static bool ReadBody(SOCKET s, CWireBuffer& b, int& bytes, bool& failed);

    // Decoding replaces the buffer; each is a no-op with result true when its flag is clear. With
    // a pool the new buffer comes from it and the replaced one goes back to it.
    static bool Decompress(std::unique_ptr<CWireBuffer>& b, DWORD largestPacket, CReplyBufferPool* pool = nullptr);
    static bool Decrypt(std::unique_ptr<CWireBuffer>& b, DWORD largestPacket, const CReplyCipher& cipher,
                        CReplyBufferPool* pool = nullptr);
    static void PatchToken(CWireBuffer& b);

    // The decoded body behind the header, and its length.
    static const BYTE* Body(const CWireBuffer& b) { return b.m_data.get() + REPLY_HEADER_SIZE; }
    static int BodyLength(const CWireBuffer& b)
    {
        return b.m_length >= static_cast<DWORD>(REPLY_HEADER_SIZE) ? static_cast<int>(b.m_length) - REPLY_HEADER_SIZE
                                                                   : 0;
    }
};

// Sequence numbers of one connection: a gap is noted when the last number is not 0 and the new one
// is more than one above it; a reply without a gap clears the mark.
class WIRELINK_API CSequenceRule
{
public:
    DWORD m_last = 0;
    BYTE m_gap = 0;
    void Reset() { m_last = 0; }
    void OnReply(DWORD sequence)
    {
        m_gap = (m_last != 0 && m_last + 1 < sequence) ? 1 : 0;
        m_last = sequence;
    }
    // Replies read while the connection idles only record the number.
    void OnIdleReply(DWORD sequence) { m_last = sequence; }
};
