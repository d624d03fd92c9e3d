// Reading and decoding replies through a socket pair: the layouts, the checks and the bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "testing/Bytes.h"
#include "tools/quotesim/QuoteSim.h"
#include "wirelink/tests/ReplyDriver.h"

namespace {

// Encode and Setting both use these keys, so what the simulator encrypts is readable by Cipher().
const quotesim::CipherKeys kKeys = quotesim::MakeCipherKeys(1234, 2);

ReplyCipher Setting()
{
    ReplyCipher c;
    c.mode = kKeys.mode;
    std::memcpy(c.key1, kKeys.key1, sizeof(c.key1));
    std::memcpy(c.key2, kKeys.key2, sizeof(c.key2));
    return c;
}

// Built on the first call and then shared by the tests. That first call comes from a running test,
// when kKeys has already been initialised.
const CReplyCipher& Cipher()
{
    static CReplyCipher c(Setting());
    return c;
}

// Returns a whole frame as it travels: the 17-byte reply header, then the body in the chosen
// encoding.
std::string Encode(const std::string& body, int encoding, uint32_t token = 0, uint32_t seq = 1)
{
    return quotesim::QuoteSim::EncodeReply(0x2201, token, seq, body, encoding, kKeys);
}

// Four bytes in wire order. Passing through the signed writer keeps the bit pattern, so 0xFFFFFFFF
// reads back as -1 where the length is signed.
std::string U32(uint32_t v) { return qvtest::Bytes().i32(v).s; }

// A raw reply header with any field values.
std::string Header(int32_t length, uint8_t flag = 0, uint8_t enc = 0, uint8_t zip = 0, uint32_t token = 0)
{
    // The fields add up to 17 bytes: length 4, type 2, token 4, three flag bytes at offsets 10, 11
    // and 12, and the sequence number 4. The length counts only what follows the header.
    return qvtest::Bytes().i32(length).u16(0x2201).i32(token).u8(flag).u8(enc).u8(zip).i32(9).s;
}

std::string Body(size_t n)
{
    std::string b(n, '\0');
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<char>('a' + i % 26);
    return b;
}

} // namespace

TEST(ReplyDecoder, DeliversEveryEncodingWithTheWireLengthInTheHeader)
{
    struct Case
    {
        const char* name;
        int encoding;
        size_t size;
    } cases[] = {
        {"empty plain", quotesim::ENCODE_PLAIN, 0}, {"plain", quotesim::ENCODE_PLAIN, 300},
        {"zlib", quotesim::ENCODE_ZLIB, 5000},      {"cipher, not a whole block", quotesim::ENCODE_CIPHER, 77},
        {"both", quotesim::ENCODE_BOTH, 20000},     {"both, empty", quotesim::ENCODE_BOTH, 0},
    };
    // The 77-byte case needs ten cipher blocks, or 80 bytes, so the body matches only if the three
    // filler bytes are cut off again by the plain length.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = Body(c.size);
        std::string wire = Encode(body, c.encoding);
        DecodedReply r = DriveReply(wire, false, Cipher());
        ASSERT_EQ(DecodedReply::Delivered, r.outcome);
        EXPECT_EQ(body, r.Body());
        const ReplyHeader* h = r.buffer->Reply();
        EXPECT_EQ(static_cast<LONG>(wire.size() - 17), h->length);               // never updated by decoding
        EXPECT_EQ((c.encoding & quotesim::ENCODE_CIPHER) ? 1 : 0, h->encrypted); // stays set
        EXPECT_EQ(0, h->compressed);                                             // cleared
        // Whatever the wire length says can be read behind the body pointer.
        EXPECT_GE(r.buffer->m_capacity, static_cast<DWORD>(17 + h->length));
    }
}

TEST(ReplyDecoder, PooledBuffersAreReusedAndZeroedBehindTheDecodedBytesUpToTheWireLength)
{
    // Replies decoded one after another through one pool: the later ones land in the memory of
    // the earlier ones, and whatever an earlier reply left there never shows behind the body.
    auto received = [](const std::string& wire) {
        // Stands in for the socket reads: length and count both equal the wire size, which
        // presents the reply as fully arrived.
        auto b = CWireBuffer::Create(static_cast<DWORD>(wire.size()));
        std::memcpy(b->m_data.get(), wire.data(), wire.size());
        b->m_length = b->m_count = static_cast<DWORD>(wire.size());
        return b;
    };
    CReplyBufferPool pool;
    // Collects the address of the final buffer of each reply. A repeated address adds nothing, so
    // the size of the set shows how much memory was really in use.
    std::set<const BYTE*> seen;
    struct Case
    {
        const char* name;
        int encoding;
        size_t size;
    } cases[] = {
        {"both, large", quotesim::ENCODE_BOTH, 60000},
        {"both, large again", quotesim::ENCODE_BOTH, 60000},
        {"cipher, shorter than its wire length", quotesim::ENCODE_CIPHER, 77},
        {"zlib", quotesim::ENCODE_ZLIB, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bodies are filled with 0xEE, not zero, so bytes left over from an earlier reply cannot
        // pass for the zeros expected behind a later one.
        std::string body(c.size, '\xEE');
        std::string wire = Encode(body, c.encoding);
        auto b = received(wire);
        // Compression is the outer layer when both are used, so it has to come off before the
        // cipher blocks can be reached. Either step may exchange the buffer behind b, which is why
        // it is looked at again only afterwards.
        ASSERT_TRUE(CReplyDecoder::Decompress(b, WIRE_LARGEST_PACKET, &pool));
        ASSERT_TRUE(CReplyDecoder::Decrypt(b, WIRE_LARGEST_PACKET, Cipher(), &pool));
        ASSERT_EQ(body, std::string(reinterpret_cast<const char*>(CReplyDecoder::Body(*b)),
                                    static_cast<size_t>(CReplyDecoder::BodyLength(*b))));
        DWORD wireLength = static_cast<DWORD>(b->Reply()->length);
        // The header keeps the wire length even where the body came out shorter, and a receiver
        // may read that far, so the capacity must cover it together with the 17 header bytes.
        ASSERT_GE(b->m_capacity, 17 + wireLength);
        // Behind the body (and a cipher's last block) up to the wire length: zeros.
        size_t decoded = (c.encoding & quotesim::ENCODE_CIPHER) ? (c.size + 7) / 8 * 8 : c.size;
        // When the body is longer than its wire length, as with well-compressed data, the loop has
        // nothing to check.
        for (size_t i = decoded; i < wireLength; ++i)
            ASSERT_EQ(0, CReplyDecoder::Body(*b)[i]) << "byte " << i;
        seen.insert(b->m_data.get());
        // Dirty the memory, as a receiver may, before it goes back to the pool.
        std::memset(b->m_data.get(), 0xEE, b->m_capacity);
        // Ownership goes back to the pool here, so b must not be used after this line.
        pool.Give(std::move(b));
    }
    EXPECT_LE(seen.size(), 2u); // the first reply's two buffers serve all
}

TEST(ReplyDecoder, HeaderFlagsAndLengthsAreChecked)
{
    std::string body = Body(10);
    EXPECT_EQ(DecodedReply::Delivered, DriveReply(Header(10, 1) + body, false, Cipher()).outcome);
    // Offsets 10 to 12 are the three flag bytes. Each is set to 2 in turn in an otherwise good
    // frame, so a failure points at that one byte.
    for (int byte = 10; byte <= 12; ++byte) {
        std::string wire = Header(10) + body;
        wire[static_cast<size_t>(byte)] = 2;
        EXPECT_EQ(DecodedReply::CheckFailed, DriveReply(wire, false, Cipher()).outcome) << byte;
    }
    EXPECT_EQ(DecodedReply::CheckFailed, DriveReply(Header(-1) + body, false, Cipher()).outcome);

    // The limit includes the header: 17 + 4079 = 4096 is still delivered, while 17 + 4080 = 4097
    // is refused. The refusal already comes from the read step, hence ReadFailed and not
    // CheckFailed.
    const DWORD largest = 4096;
    std::string fits = Header(largest - 17) + Body(largest - 17);
    EXPECT_EQ(DecodedReply::Delivered, DriveReply(fits, false, Cipher(), largest).outcome);
    std::string over = Header(largest - 16) + Body(largest - 16);
    EXPECT_EQ(DecodedReply::ReadFailed, DriveReply(over, false, Cipher(), largest).outcome);
}

TEST(ReplyDecoder, EndOfStreamInHeaderOrBodyFailsTheRead)
{
    std::string wire = Encode(Body(100), quotesim::ENCODE_PLAIN);
    // Nine bytes end inside the 17-byte header. Sixty bytes hold the header and 43 of the 100 body
    // bytes.
    EXPECT_EQ(DecodedReply::ReadFailed, DriveReply(wire.substr(0, 9), false, Cipher()).outcome);
    EXPECT_EQ(DecodedReply::ReadFailed, DriveReply(wire.substr(0, 60), false, Cipher()).outcome);
    // Without the close the read just waits for more.
    EXPECT_EQ(DecodedReply::Incomplete,
              DriveReply(wire.substr(0, 60), false, Cipher(), WIRE_LARGEST_PACKET, false).outcome);
}

TEST(ReplyDecoder, CompressedLayoutLengthsAreBounded)
{
    std::string good = Encode(Body(1000), quotesim::ENCODE_ZLIB);
    // What follows the header is the plain length (4 bytes), the packed length (4 bytes) and then
    // the compressed stream. The cases below replace one of these parts and keep the others.
    std::string inner = good.substr(17);
    // Writes a fresh header whose length fits the altered body, so the read and the header check
    // succeed and the failure can only come from decompression.
    auto withInner = [&](const std::string& in) { return Header(static_cast<int32_t>(in.size()), 0, 0, 1) + in; };
    // The packed length case uses inner.size(), which counts the two length fields as well and so
    // claims eight bytes more than the stream has.
    struct Case
    {
        const char* name;
        std::string wire;
    } cases[] = {
        {"plain length over the largest packet", withInner(U32(0x100001) + inner.substr(4))},
        {"negative plain length", withInner(U32(0xFFFFFFFF) + inner.substr(4))},
        {"plain length too small for the data", withInner(U32(10) + inner.substr(4))},
        {"packed length beyond the bytes received",
         withInner(inner.substr(0, 4) + U32(static_cast<uint32_t>(inner.size())) + inner.substr(8))},
        {"negative packed length", withInner(inner.substr(0, 4) + U32(0x80000000u) + inner.substr(8))},
        {"body shorter than the layout", withInner(inner.substr(0, 6))},
        {"corrupt stream", withInner(inner.substr(0, 8) + std::string(inner.size() - 8, 'x'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodedReply::DecompressFailed, DriveReply(c.wire, false, Cipher()).outcome) << c.name;
}

TEST(ReplyDecoder, EncryptedLayoutLengthsAreBounded)
{
    std::string good = Encode(Body(40), quotesim::ENCODE_CIPHER);
    std::string inner = good.substr(17); // plain 40, cipher 40, 40 bytes
    // Only the encrypted flag is set, so the decompression step lets the body through and the bad
    // lengths reach the decryption.
    auto withInner = [&](const std::string& in) { return Header(static_cast<int32_t>(in.size()), 0, 1, 0) + in; };
    // The good layout has 40 plain and 40 cipher bytes, so 41 and 48 lie just past what is there,
    // 48 being the next whole block. 0xFFFFFFF8 is -8, still a multiple of eight, so it is the
    // sign that has to be noticed.
    struct Case
    {
        const char* name;
        std::string wire;
    } cases[] = {
        {"cipher length 0", withInner(U32(0) + U32(0))},
        {"negative cipher length", withInner(U32(8) + U32(0xFFFFFFF8u) + inner.substr(8))},
        {"cipher length beyond the bytes received", withInner(U32(40) + U32(48) + inner.substr(8))},
        {"cipher length over the largest packet", withInner(U32(40) + U32(0x100008) + inner.substr(8))},
        {"plain length beyond the decrypted blocks", withInner(U32(41) + inner.substr(4))},
        {"negative plain length", withInner(U32(0x80000000u) + inner.substr(4))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodedReply::DecryptFailed, DriveReply(c.wire, false, Cipher()).outcome) << c.name;

    // Without configured keys an encrypted reply cannot be read.
    EXPECT_EQ(DecodedReply::DecryptFailed, DriveReply(good, false, CReplyCipher(ReplyCipher())).outcome);
    // The same bytes are delivered once the keys are there, which shows that the failure above
    // came from the missing keys and not from the frame.
    EXPECT_EQ(DecodedReply::Delivered, DriveReply(good, false, Cipher()).outcome);
}

TEST(ReplyDecoder, TokenPatchReplacesTheAskIndexOfLongEnoughBodies)
{
    // The length is given explicitly because the third byte is zero and would otherwise end the
    // text. The field to be patched is bytes 3 to 6, here AA BB CC DD.
    const std::string body("\x01\x22\x00\xAA\xBB\xCC\xDD\x11\x22", 9);
    // A token of zero means there is nothing to patch, and the body stays as sent.
    DecodedReply none = DriveReply(Header(9) + body, false, Cipher());
    EXPECT_EQ(body, none.Body());
    // The token is stored low byte first: 0x04030201 becomes 01 02 03 04 at offset 3, and the two
    // bytes behind it stay.
    DecodedReply patched = DriveReply(Header(9, 0, 0, 0, 0x04030201) + body, false, Cipher());
    EXPECT_EQ(std::string("\x01\x22\x00\x01\x02\x03\x04\x11\x22", 9), patched.Body());
    // Seven bytes are the least that hold the field; six are left alone.
    DecodedReply seven = DriveReply(Header(7, 0, 0, 0, 0x04030201) + body.substr(0, 7), false, Cipher());
    EXPECT_EQ(std::string("\x01\x22\x00\x01\x02\x03\x04", 7), seven.Body());
    DecodedReply six = DriveReply(Header(6, 0, 0, 0, 0x04030201) + body.substr(0, 6), false, Cipher());
    EXPECT_EQ(body.substr(0, 6), six.Body());
}

TEST(ReplyDecoder, HttpResponseHeaderIsDroppedAndRawFramesPass)
{
    std::string frame = Encode(Body(50), quotesim::ENCODE_ZLIB);
    std::string next = Encode("next", quotesim::ENCODE_PLAIN, 0, 2);
    // The HTTP step is switched on but the stream starts directly with a frame. The step must
    // recognise this without losing the bytes it looked at.
    EXPECT_EQ(Body(50), DriveReply(frame, true, Cipher()).Body());
    // The second frame follows at once, so a header step that reads too far or stops too early
    // would spoil the first body.
    DecodedReply r = DriveReply("HTTP/1.1 200 OK\r\nServer: x\r\n\r\n" + frame + next, true, Cipher());
    ASSERT_EQ(DecodedReply::Delivered, r.outcome);
    EXPECT_EQ(Body(50), r.Body());

    // A response header of more than 600 bytes goes beyond what the step accepts and ends as a
    // failed read, although a good frame follows it.
    std::string huge = "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(600, 'p') + "\r\n\r\n";
    EXPECT_EQ(DecodedReply::ReadFailed, DriveReply(huge + frame, true, Cipher()).outcome);
}

TEST(ReplyDecoder, HttpHeaderReadLeavesTheFollowingFrameInTheSocket)
{
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    std::string frame = Encode(Body(30), quotesim::ENCODE_PLAIN);
    std::string wire = "HTTP/1.0 200 OK\r\n\r\n" + frame + "TAIL";
    // Everything is queued before the first read, so each of the three steps below can finish in a
    // single call.
    ASSERT_EQ(static_cast<ssize_t>(wire.size()), send(sv[1], wire.data(), wire.size(), 0));
    auto b = CWireBuffer::Create(REPLY_BUFFER_START);
    int bytes = 0;
    bool failed = false;
    // The steps share the buffer and must run in this order: the body read depends on the length
    // that the header read put there.
    ASSERT_TRUE(CReplyDecoder::SkipHttpHeader(static_cast<SOCKET>(sv[0]), *b, bytes, failed));
    ASSERT_TRUE(CReplyDecoder::ReadHeader(static_cast<SOCKET>(sv[0]), *b, WIRE_LARGEST_PACKET, bytes, failed));
    ASSERT_TRUE(CReplyDecoder::ReadBody(static_cast<SOCKET>(sv[0]), *b, bytes, failed));
    EXPECT_EQ(Body(30), std::string(reinterpret_cast<char*>(b->m_data.get()) + 17, 30));
    char tail[8] = {};
    // Exactly the four bytes behind the frame must be left. The call does not wait, so a step that
    // took too much shows as a failure and not as a hanging test.
    EXPECT_EQ(4, recv(sv[0], tail, sizeof(tail), MSG_DONTWAIT));
    EXPECT_STREQ("TAIL", tail);
    close(sv[0]);
    close(sv[1]);
}

TEST(SequenceRule, GapsAreNotedOnlyBetweenKnownNumbers)
{
    // A last number of 0 stands for not known yet, so 0 then 8 is no gap. A repeated number is
    // none either; 5 then 8 is one, since 6 and 7 are missing.
    struct Case
    {
        DWORD last, next;
        BYTE gap;
    } cases[] = {{5, 6, 0}, {5, 8, 1}, {0, 8, 0}, {5, 5, 0}, {0xFFFFFFFE, 0xFFFFFFFF, 0}};
    for (const Case& c : cases) {
        CSequenceRule s;
        s.m_last = c.last;
        // Starts out set, so the cases expecting 0 also prove that a reply in order clears an
        // earlier mark.
        s.m_gap = 1;
        s.OnReply(c.next);
        EXPECT_EQ(c.gap, s.m_gap) << c.last << " then " << c.next;
        EXPECT_EQ(c.next, s.m_last);
    }
    CSequenceRule idle;
    idle.m_last = 5;
    // An idle reply takes over the number without noting a gap, even though 5 to 9 skips three.
    idle.OnIdleReply(9);
    EXPECT_EQ(0, idle.m_gap);
    EXPECT_EQ(9u, idle.m_last);
}

TEST(WireFraming, RequestFrameCarriesHeaderAndBody)
{
    const BYTE body[] = {1, 2, 3, 4, 5};
    // The request header has 14 bytes against 17 for a reply: length 4, type 2, token 4 and four
    // zero bytes. With five body bytes the frame is 19 long.
    auto f = BuildRequestFrame(0x2201, 0x01020304, body, 5);
    ASSERT_TRUE(f);
    EXPECT_EQ(19u, f->m_length);
    // The count is the progress through the frame, and nothing has been sent yet.
    EXPECT_EQ(0u, f->m_count);
    const BYTE expect[] = {5, 0, 0, 0, 0x01, 0x22, 4, 3, 2, 1, 0, 0, 0, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(0, std::memcmp(expect, f->m_data.get(), sizeof(expect)));
    // A negative body length yields no frame, whereas a null body of length 0 is valid and gives
    // the bare header.
    EXPECT_FALSE(BuildRequestFrame(1, 0, body, -1));
    auto empty = BuildRequestFrame(0x2000, 0, nullptr, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(14u, empty->m_length);
}
