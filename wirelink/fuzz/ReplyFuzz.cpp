// Fuzz target: arbitrary bytes as a reply on the socket, through every reading and decoding
// step (HTTP response header, reply header, check, body, decompress, decrypt, token patch).
// The first byte picks the mode: bit 0 behind an HTTP proxy, bit 1 a small largest packet.
#include <cstdint>
#include <cstring>
#include <string>

#include "tools/quotesim/BitDes.h"
#include "wirelink/tests/ReplyDriver.h"

namespace {
const CReplyCipher& FuzzCipher()
{
    static const CReplyCipher c([] {
        // The corpus is built with quotesim's keys of seed 1234, triple mode.
        quotesim::CipherKeys k = quotesim::MakeCipherKeys(1234, 2);
        ReplyCipher s;
        s.mode = k.mode;
        std::memcpy(s.key1, k.key1, sizeof(s.key1));
        std::memcpy(s.key2, k.key2, sizeof(s.key2));
        return s;
    }());
    return c;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool http = (data[0] & 1) != 0;
    const DWORD largest = (data[0] & 2) ? 4096 : WIRE_LARGEST_PACKET;
    std::string wire(reinterpret_cast<const char*>(data + 1), size - 1);
    DecodedReply r = DriveReply(wire, http, FuzzCipher(), largest);
    if (r.outcome == DecodedReply::Delivered) {
        // Everything the receiver may read must be there: the decoded body and the wire length.
        volatile BYTE sink = 0;
        const BYTE* body = CReplyDecoder::Body(*r.buffer);
        int n = CReplyDecoder::BodyLength(*r.buffer);
        LONG wireLen = r.buffer->Reply()->length;
        int readable = wireLen > n ? wireLen : n;
        for (int i = 0; i < readable; ++i)
            sink = sink ^ body[i];
        (void)sink;
    }
    return 0;
}
