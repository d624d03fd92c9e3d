/*
 * Takes one reply off a socket piece by piece without waiting, then unpacks its body.
 * SkipHttpHeader, ReadHeader and ReadBody add what has arrived to the buffer's m_count and return
 * false while their part is incomplete, so a caller can repeat them when more data comes.
 * ReadHeader sets the m_length up to which ReadBody reads, and CheckHeader judges the header's
 * fields in between. Decompress and Decrypt put a new buffer in place of the old one, and
 * CReplyBufferPool keeps the replaced ones for reuse.
 */
#include "wirelink/ReplyDecoder.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "platform/Log.h"

namespace {

// One poll with a zero time-out, then everything the socket holds up to the count asked.
// Returns the bytes read; failed on a socket error or the end of the stream.
int ReceiveUpTo(SOCKET s, BYTE* dst, DWORD want, bool& failed, int flags = 0)
{
    failed = false;
    if (want == 0)
        return 0;
    fd_set rs;
    FD_ZERO(&rs);
    FD_SET(s, &rs);
    timeval tv {0, 0};
    int sel = select(0, &rs, nullptr, nullptr, &tv);
    if (sel == SOCKET_ERROR) {
        failed = true;
        return 0;
    }
    if (sel == 0)
        return 0;
    DWORD got = 0;
    while (got < want) {
        // MSG_DONTWAIT matters from the second turn on: the poll vouches for the first read only,
        // and a blocking socket would hang here once it is drained.
        ssize_t n = recv(static_cast<int>(s), dst + got, want - got, flags | MSG_DONTWAIT);
        if (n > 0) {
            got += static_cast<DWORD>(n);
            // Peeked bytes stay in the socket, so another turn would store the same bytes again
            // behind the first.
            if (flags & MSG_PEEK)
                break;
            continue;
        }
        // Bytes read before the end of the stream are still returned, together with failed.
        if (n == 0) {
            failed = true; // end of stream
            break;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            failed = true;
        break;
    }
    return static_cast<int>(got);
}

// Copied with memcpy because p need not be aligned for a LONG; the bytes are taken in the host's
// order.
LONG ReadLong(const BYTE* p)
{
    LONG v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

bool CReplyDecoder::SkipHttpHeader(SOCKET s, CWireBuffer& b, int& bytes, bool& failed)
{
    bytes = 0;
    failed = false;
    BYTE* d = b.m_data.get();
    // Five bytes tell whether a response header comes at all; a raw frame starts at once.
    if (b.m_count < 5) {
        // m_count lasts from call to call, while bytes counts this call only.
        int n = ReceiveUpTo(s, d + b.m_count, 5 - b.m_count, failed);
        b.m_count += static_cast<DWORD>(n);
        bytes += n;
        if (failed || b.m_count < 5)
            return false;
    }
    // The bytes already held stay in the buffer, and ReadHeader goes on behind them.
    if (std::memcmp(d, "HTTP/", 5) != 0)
        return true;
    // Take the header only up to its blank line: what follows is the frame, and a frame the server
    // pushed right behind it must stay in the socket for its own read.
    for (;;) {
        const BYTE* end = nullptr;
        // Searches from the start each time, since the four characters of the blank line may
        // arrive in different reads. The result points just behind them.
        auto findEnd = [&](DWORD held) {
            for (DWORD i = 3; i < held; ++i)
                if (d[i - 3] == '\r' && d[i - 2] == '\n' && d[i - 1] == '\r' && d[i] == '\n')
                    return d + i + 1;
            return static_cast<BYTE*>(nullptr);
        };
        if ((end = findEnd(b.m_count)) != nullptr) {
            DWORD used = static_cast<DWORD>(end - d);
            DWORD rest = b.m_count - used;
            // Whatever is held behind the blank line moves to the front as the start of the frame;
            // the areas may overlap, hence memmove.
            std::memmove(d, end, rest);
            b.m_count = rest;
            return true;
        }
        // With the buffer full the next peek would ask for 0 bytes and the header could never be
        // completed, so the connection is given up.
        if (b.m_count >= b.m_capacity - 1) {
            QvLog("wirelink: HTTP response header larger than %u bytes", b.m_capacity - 1);
            failed = true;
            return false;
        }
        bool peekFailed = false;
        // Looks first and takes afterwards. With 5 bytes held, 300 peeked and the blank line
        // ending at 120, 115 are taken and 185 stay in the socket. Without a blank line all the
        // peeked bytes are taken and the loop looks again.
        int peeked = ReceiveUpTo(s, d + b.m_count, b.m_capacity - 1 - b.m_count, peekFailed, MSG_PEEK);
        if (peeked <= 0) {
            failed = peekFailed;
            return false;
        }
        DWORD held = b.m_count + static_cast<DWORD>(peeked);
        BYTE* e = findEnd(held);
        DWORD take = e ? static_cast<DWORD>(e - d) - b.m_count : static_cast<DWORD>(peeked);
        int n = ReceiveUpTo(s, d + b.m_count, take, failed);
        b.m_count += static_cast<DWORD>(n);
        bytes += n;
        if (failed || static_cast<DWORD>(n) < take)
            return false;
    }
}

bool CReplyDecoder::ReadHeader(SOCKET s, CWireBuffer& b, DWORD largestPacket, int& bytes, bool& failed)
{
    bytes = 0;
    failed = false;
    if (b.m_count < static_cast<DWORD>(REPLY_HEADER_SIZE)) {
        // Asks for the header's missing bytes only, so the body stays in the socket until the
        // buffer is known to be large enough.
        int n = ReceiveUpTo(s, b.m_data.get() + b.m_count, REPLY_HEADER_SIZE - b.m_count, failed);
        b.m_count += static_cast<DWORD>(n);
        bytes = n;
        if (failed || b.m_count < static_cast<DWORD>(REPLY_HEADER_SIZE))
            return false;
    }
    LONG length = b.Reply()->length;
    if (length < 0) {
        // The check rejects it; nothing beyond the header is read or allocated.
        b.m_length = REPLY_HEADER_SIZE;
        return true;
    }
    // Added in 64 bits, because a length close to the top of LONG would overflow with the header's
    // size.
    long long total = static_cast<long long>(length) + REPLY_HEADER_SIZE;
    // The header counts towards the limit here, whereas CheckHeader compares the length alone.
    if (total > static_cast<long long>(largestPacket)) {
        QvLog("wirelink: reply of %lld bytes exceeds the largest packet", total);
        failed = true;
        return false;
    }
    if (b.m_capacity < total && !b.Grow(static_cast<DWORD>(total)))
        return false;
    b.m_length = static_cast<DWORD>(total);
    return true;
}

// Turns down the negative length that ReadHeader lets through, so it belongs before any use of the
// body. The three flag bytes may hold only 0 or 1.
bool CReplyDecoder::CheckHeader(const CWireBuffer& b, DWORD largestPacket)
{
    const ReplyHeader* h = b.Reply();
    if (h->length < 0 || static_cast<DWORD>(h->length) > largestPacket)
        return false;
    return h->flag <= 1 && h->encrypted <= 1 && h->compressed <= 1;
}

bool CReplyDecoder::ReadBody(SOCKET s, CWireBuffer& b, int& bytes, bool& failed)
{
    bytes = 0;
    failed = false;
    // A reply without a body is complete at once, and the socket is not touched.
    if (b.m_count >= b.m_length)
        return true;
    // Never asks beyond this reply, so the next one stays in the socket.
    int n = ReceiveUpTo(s, b.m_data.get() + b.m_count, b.m_length - b.m_count, failed);
    b.m_count += static_cast<DWORD>(n);
    bytes = n;
    return !failed && b.m_count >= b.m_length;
}

std::unique_ptr<CWireBuffer> CReplyBufferPool::Take(DWORD capacity)
{
    // The smallest kept buffer that is large enough.
    std::unique_ptr<CWireBuffer>* best = nullptr;
    // With 4 KB and 64 KB kept, a request for 3 KB gets the 4 KB buffer and the large one stays
    // for a large reply. The move leaves an empty place for Give.
    for (auto& k : m_kept)
        if (k && k->m_capacity >= capacity && (!best || k->m_capacity < (*best)->m_capacity))
            best = &k;
    std::unique_ptr<CWireBuffer> b = best ? std::move(*best) : CWireBuffer::CreateForOverwrite(capacity);
    // A reused buffer still holds old bytes; only its counters are reset.
    if (b)
        b->m_length = b->m_count = 0;
    return b;
}

void CReplyBufferPool::Give(std::unique_ptr<CWireBuffer> b)
{
    if (!b)
        return;
    // An empty place, else the smallest buffer kept.
    std::unique_ptr<CWireBuffer>* place = &m_kept[0];
    // The search stays with the first empty place it finds.
    for (auto& k : m_kept)
        if (*place && (!k || k->m_capacity < (*place)->m_capacity))
            place = &k;
    // A full pool swaps its smallest buffer for a larger one; a buffer that is no larger is freed
    // on return.
    if (!*place || (*place)->m_capacity < b->m_capacity)
        *place = std::move(b);
}

namespace {
// The wire length the delivery will pass, to size the decoded buffer at least as large.
DWORD WireLength(const CWireBuffer& b)
{
    LONG l = b.Reply()->length;
    return l > 0 ? static_cast<DWORD>(l) : 0;
}

std::unique_ptr<CWireBuffer> DecodedBuffer(DWORD capacity, CReplyBufferPool* pool)
{
    return pool ? pool->Take(capacity) : CWireBuffer::CreateForOverwrite(capacity);
}

// The decoded bytes replace the buffer; what lies behind them up to the room asked is zeroed
// (the receiver may read up to the wire length), nothing else is cleared.
void Replace(std::unique_ptr<CWireBuffer>& b, std::unique_ptr<CWireBuffer> out, DWORD written, DWORD room,
             CReplyBufferPool* pool)
{
    if (room > written)
        std::memset(out->m_data.get() + REPLY_HEADER_SIZE + written, 0, room - written);
    // The header must be copied before the old buffer goes to the pool. Its length field still
    // gives the wire length; the decoded size is in m_length.
    std::memcpy(out->m_data.get(), b->m_data.get(), REPLY_HEADER_SIZE);
    if (pool)
        pool->Give(std::move(b));
    b = std::move(out);
}
}

bool CReplyDecoder::Decompress(std::unique_ptr<CWireBuffer>& b, DWORD largestPacket, CReplyBufferPool* pool)
{
    if (b->Reply()->compressed != 1)
        return true;
    int bodyLen = BodyLength(*b);
    if (bodyLen < 8) {
        QvLog("wirelink: compressed reply body of %d bytes", bodyLen);
        return false;
    }
    const BYTE* body = Body(*b);
    // The body starts with the unpacked and the packed size, four bytes each, followed by the zlib
    // stream.
    LONG plain = ReadLong(body);
    LONG packed = ReadLong(body + 4);
    // The signs are tested before the cast to DWORD. In a body of 108 bytes packed may be at most
    // 100; bytes left over behind the stream are ignored.
    if (plain < 0 || packed < 0 || static_cast<DWORD>(plain) > largestPacket || packed > bodyLen - 8) {
        QvLog("wirelink: compressed reply with lengths %d and %d in a body of %d bytes", plain, packed, bodyLen);
        return false;
    }
    // If 108 bytes on the wire unpack to 50, the room is 108 and Replace zeroes the last 58.
    DWORD room = std::max(static_cast<DWORD>(plain), WireLength(*b));
    auto out = DecodedBuffer(room + REPLY_HEADER_SIZE, pool);
    if (!out)
        return false;
    // Goes in as the room and comes out as the bytes written. A stream that unpacks to more than
    // announced fails; one that yields less is accepted, and m_length follows it.
    uLongf produced = static_cast<uLongf>(plain);
    int rc = uncompress(out->m_data.get() + REPLY_HEADER_SIZE, &produced, body + 8, static_cast<uLong>(packed));
    if (rc != Z_OK) {
        QvLog("wirelink: reply decompression failed (%d)", rc);
        if (pool)
            pool->Give(std::move(out));
        return false;
    }
    out->m_length = REPLY_HEADER_SIZE + static_cast<DWORD>(produced);
    out->m_count = out->m_length;
    Replace(b, std::move(out), static_cast<DWORD>(produced), room, pool);
    // Cleared in the new buffer, so a second call returns at once instead of unpacking plain data.
    b->Reply()->compressed = 0;
    return true;
}

bool CReplyDecoder::Decrypt(std::unique_ptr<CWireBuffer>& b, DWORD largestPacket, const CReplyCipher& cipher,
                            CReplyBufferPool* pool)
{
    if (b->Reply()->encrypted != 1)
        return true;
    if (cipher.Mode() == REPLY_CIPHER_NONE) {
        QvLog("wirelink: encrypted reply but no reply cipher is set");
        return false;
    }
    int bodyLen = BodyLength(*b);
    if (bodyLen < 8) {
        QvLog("wirelink: encrypted reply body of %d bytes", bodyLen);
        return false;
    }
    const BYTE* body = Body(*b);
    LONG plain = ReadLong(body);
    LONG crypt = ReadLong(body + 4);
    if (plain < 0 || crypt <= 0 || static_cast<DWORD>(plain) > largestPacket ||
        static_cast<DWORD>(crypt) > largestPacket) {
        QvLog("wirelink: encrypted reply with lengths %d and %d", plain, crypt);
        return false;
    }
    // Rounded up to whole blocks: 13 encrypted bytes take 2 blocks, 16 bytes, all of which must be
    // in the body.
    DWORD blocks = (static_cast<DWORD>(crypt) + 7) / 8;
    if (static_cast<long long>(blocks) * 8 > bodyLen - 8 || static_cast<DWORD>(plain) > blocks * 8) {
        QvLog("wirelink: encrypted reply with lengths %d and %d in a body of %d bytes", plain, crypt, bodyLen);
        return false;
    }
    // Sized by whole blocks, because the last one is written in full even when plain ends inside
    // it.
    DWORD room = std::max(blocks * 8, WireLength(*b));
    auto out = DecodedBuffer(room + REPLY_HEADER_SIZE, pool);
    if (!out)
        return false;
    cipher.DecryptBlocks(body + 8, out->m_data.get() + REPLY_HEADER_SIZE, blocks);
    // Ends at the plain size, so the last block's padding lies outside the reply.
    out->m_length = REPLY_HEADER_SIZE + static_cast<DWORD>(plain);
    out->m_count = out->m_length;
    Replace(b, std::move(out), blocks * 8, room, pool);
    return true;
}

void CReplyDecoder::PatchToken(CWireBuffer& b)
{
    // A zero token leaves the body as it is. The body must be decoded before this: in a packed or
    // encrypted one, bytes 3 to 6 belong to the two leading sizes, and the copy would spoil them.
    DWORD token = b.Reply()->token;
    // The token lands on body bytes 3 to 6, the ask index of the body head; a shorter body has
    // no such field.
    if (token != 0 && BodyLength(b) >= 7)
        std::memcpy(b.m_data.get() + REPLY_HEADER_SIZE + 3, &token, 4);
}
