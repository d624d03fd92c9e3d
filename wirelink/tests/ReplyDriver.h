/*
 * Plays one reply through the decoder on a single thread, acting as both the sending peer and the
 * receiving worker. Each pass first tops up the sending end of a socket pair, then runs the
 * current read step, and moves on when that step reports completion. Once the body is in,
 * decompression, decryption and token patching follow in one go. The first step to fail decides
 * the outcome, and the buffer is handed back with it.
 */
#pragma once
// Drives the reading and decoding steps over the bytes of one reply, as the worker does for a
// request: the bytes go through a real socket pair, the steps run pass by pass.
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "wirelink/ReplyDecoder.h"

struct DecodedReply
{
    enum Outcome
    {
        Delivered,
        ReadFailed,
        CheckFailed,
        DecompressFailed,
        DecryptFailed,
        Incomplete
    };
    Outcome outcome = Incomplete;
    std::unique_ptr<CWireBuffer> buffer;
    // Dereferences the buffer and reads the decoded length, so it is meant for a reply whose
    // outcome is Delivered.
    std::string Body() const
    {
        return std::string(reinterpret_cast<const char*>(CReplyDecoder::Body(*buffer)),
                           static_cast<size_t>(CReplyDecoder::BodyLength(*buffer)));
    }
};

inline DecodedReply DriveReply(const std::string& wire, bool httpProxy, const CReplyCipher& cipher,
                               DWORD largest = WIRE_LARGEST_PACKET, bool closeAfter = true)
{
    DecodedReply r;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
        return r;
    // Writes what fits, then feeds the rest between passes.
    size_t sent = 0;
    // Must not block: the reader is this same thread, so waiting on a full socket would never end.
    // The rest goes out on later passes.
    auto feed = [&] {
        while (sent < wire.size()) {
            ssize_t n = send(sv[1], wire.data() + sent, wire.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        // Only the sending direction is closed, and only after the last byte, so the reader gets
        // all data before it sees the end of the stream.
        if (sent == wire.size() && closeAfter && sv[1] >= 0) {
            shutdown(sv[1], SHUT_WR);
        }
    };
    r.buffer = CWireBuffer::Create(REPLY_BUFFER_START);
    SOCKET s = static_cast<SOCKET>(sv[0]);
    // Steps are 0 for the HTTP header, 1 for the reply header, 2 for the body; reaching 3 starts
    // decoding.
    int step = httpProxy ? 0 : 1;
    int bytes = 0;
    bool failed = false;
    for (int pass = 0; pass < 100000 && r.outcome == DecodedReply::Incomplete; ++pass) {
        feed();
        bool done = false;
        if (step == 0)
            done = CReplyDecoder::SkipHttpHeader(s, *r.buffer, bytes, failed);
        else if (step == 1)
            done = CReplyDecoder::ReadHeader(s, *r.buffer, largest, bytes, failed);
        else if (step == 2)
            done = CReplyDecoder::ReadBody(s, *r.buffer, bytes, failed);
        if (failed) {
            r.outcome = DecodedReply::ReadFailed;
            break;
        }
        if (!done) {
            // With the stream left open this is how a truncated reply ends, keeping the outcome
            // Incomplete.
            if (bytes == 0 && sent == wire.size())
                break; // nothing more will come
            continue;
        }
        // The header is checked before the body step starts, because that step works from its
        // length.
        if (step == 1 && !CReplyDecoder::CheckHeader(*r.buffer, largest)) {
            r.outcome = DecodedReply::CheckFailed;
            break;
        }
        if (++step == 3) {
            if (!CReplyDecoder::Decompress(r.buffer, largest))
                r.outcome = DecodedReply::DecompressFailed;
            else if (!CReplyDecoder::Decrypt(r.buffer, largest, cipher))
                r.outcome = DecodedReply::DecryptFailed;
            else {
                CReplyDecoder::PatchToken(*r.buffer);
                r.outcome = DecodedReply::Delivered;
            }
        }
    }
    close(sv[0]);
    close(sv[1]);
    return r;
}
