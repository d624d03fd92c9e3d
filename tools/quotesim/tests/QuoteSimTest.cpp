// quotesim speaks the framing: sequences per connection, the HTTP preamble, encodings, faults.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include "tools/quotesim/QuoteSim.h"

namespace {

// A blocking loopback client that owns its socket for its lifetime. Requests leave with a 14-byte
// header, while frames come back with a 17-byte one, the sequence taking bytes 13 to 16. Bodies
// are handed over as received, so a test undoes any encoding itself.
class Client
{
public:
    explicit Client(uint16_t port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        // Without this limit a test of a silent server would hang in recv; with it, Read gives up
        // after two seconds without data and returns what it has.
        timeval tv {2, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    }
    ~Client() { close(m_fd); }
    void Send(const std::string& bytes)
    {
        // A fatal assertion leaves only this function, so after a failed send the calling test
        // still runs on.
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), send(m_fd, bytes.data(), bytes.size(), 0));
    }
    // The length counts the body alone, and the fields are copied in host byte order. Bytes 10 to
    // 13 of the header stay zero.
    void Request(uint16_t type, const std::string& body, uint32_t token = 0)
    {
        std::string f(14, '\0');
        int32_t len = static_cast<int32_t>(body.size());
        std::memcpy(&f[0], &len, 4);
        std::memcpy(&f[4], &type, 2);
        std::memcpy(&f[6], &token, 4);
        Send(f + body);
    }
    // Everything up to n bytes, fewer when the server closes or goes silent.
    std::string Read(size_t n)
    {
        std::string out;
        while (out.size() < n) {
            char buf[4096];
            // Never takes more than was asked for: the client keeps no buffer between calls, so
            // bytes of the next frame must stay in the socket.
            ssize_t r = recv(m_fd, buf, std::min(sizeof(buf), n - out.size()), 0);
            if (r <= 0)
                break;
            out.append(buf, static_cast<size_t>(r));
        }
        return out;
    }
    // One whole frame: header fields and body as sent.
    struct Frame
    {
        // Stays -1 when no whole header arrived, which tells that case from a frame with an empty
        // body (0).
        int32_t length = -1;
        uint16_t type = 0;
        uint32_t token = 0, sequence = 0;
        uint8_t flag = 0, encrypted = 0, compressed = 0;
        std::string body;
    };
    Frame ReadFrame()
    {
        Frame f;
        std::string h = Read(17);
        if (h.size() < 17)
            return f;
        std::memcpy(&f.length, &h[0], 4);
        std::memcpy(&f.type, &h[4], 2);
        std::memcpy(&f.token, &h[6], 4);
        f.flag = static_cast<uint8_t>(h[10]);
        f.encrypted = static_cast<uint8_t>(h[11]);
        f.compressed = static_cast<uint8_t>(h[12]);
        std::memcpy(&f.sequence, &h[13], 4);
        f.body = Read(static_cast<size_t>(f.length));
        return f;
    }

private:
    int m_fd = -1;
};

} // namespace

TEST(QuoteSim, RepliesOncePerRequestWithSequencesFromOnePerConnection)
{
    quotesim::QuoteSim sim;
    ASSERT_TRUE(sim.Start());
    for (int conn = 0; conn < 2; ++conn) {
        Client c(sim.Port());
        c.Request(0x2000, "logon text", 0x1234);
        Client::Frame logon = c.ReadFrame();
        EXPECT_EQ(0x2000, logon.type);
        EXPECT_EQ(0u, logon.token);
        EXPECT_EQ(1u, logon.sequence);
        EXPECT_EQ(quotesim::LogonReplyBody("success"), logon.body);
        c.Request(0x2201, "echo me");
        Client::Frame echo = c.ReadFrame();
        EXPECT_EQ(0x2201, echo.type);
        EXPECT_EQ(2u, echo.sequence);
        EXPECT_EQ("echo me", echo.body);
    }
    // Two connections with two requests each make four. Index 0 is the first logon, whose token is
    // recorded although its reply carries 0; index 3 is the second connection's echo, connections
    // being numbered from 1.
    ASSERT_TRUE(sim.WaitForRequests(4, 1000));
    EXPECT_EQ(0x1234u, sim.Requests()[0].token);
    EXPECT_EQ(2, sim.Requests()[3].connection);
}

// A push can tell when it starts leaving (quotesim times its rounds from there): once, before the
// client has its bytes, and only for the frame that asked.
TEST(QuoteSim, APushTellsWhenItStartsLeaving)
{
    quotesim::QuoteSim sim;
    ASSERT_TRUE(sim.Start());
    Client c(sim.Port());
    c.Request(0x2000, "logon text");
    // Waiting for the logon reply makes sure the server has taken connection 1 before anything is
    // pushed to it.
    ASSERT_EQ(0x2000, c.ReadFrame().type);
    // Atomic because the callback may run on a thread of the simulator while this one reads.
    std::atomic<int> calls {0};
    sim.PushTo(1, 0x2202, "batch", [&] { ++calls; });
    sim.PushTo(1, 0x2303, "list");
    Client::Frame batch = c.ReadFrame();
    EXPECT_EQ(0x2202, batch.type);
    EXPECT_EQ(1, calls.load());
    EXPECT_EQ("list", c.ReadFrame().body);
    EXPECT_EQ(1, calls.load());
}

TEST(QuoteSim, SkipsTheHttpPreambleAndCanAnswerWithAResponseHeader)
{
    quotesim::QuoteSim sim;
    ASSERT_TRUE(sim.Start());
    sim.SetHttpReplyHeader(true);
    Client c(sim.Port());
    // The announced 18 bytes are the request that follows: a 14-byte header and the 4 bytes of
    // "abcd". One header line ends in a bare newline, so the preamble mixes line endings.
    c.Send("POST HTTP://127.0.0.1:1818/1 HTTP/1.1\r\nConnection: Keep-Alive\nPragma: no-cache\r\nContent-Length: "
           "18\r\n\r\n");
    c.Request(0x2201, "abcd");
    // The status line is 17 bytes; the two read beyond it are taken off the next read, which must
    // end exactly where the frame begins.
    std::string head = c.Read(19);
    EXPECT_EQ("HTTP/1.1 200 OK\r\n", head.substr(0, 17));
    c.Read(std::string("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n").size() - 19);
    EXPECT_EQ("abcd", c.ReadFrame().body);
}

TEST(QuoteSim, EncodesCompressedAndEncryptedBodies)
{
    quotesim::QuoteSim sim;
    ASSERT_TRUE(sim.Start());
    sim.SetEncoding(quotesim::ENCODE_BOTH);
    Client c(sim.Port());
    std::string body(1000, 'q');
    c.Request(0x2201, body);
    Client::Frame f = c.ReadFrame();
    EXPECT_EQ(1, f.encrypted);
    EXPECT_EQ(1, f.compressed);
    // Compressed layout around the encrypted one.
    int32_t plain, packed;
    std::memcpy(&plain, &f.body[0], 4);
    std::memcpy(&packed, &f.body[4], 4);
    EXPECT_EQ(static_cast<int32_t>(f.body.size() - 8), packed);
    std::string inner(static_cast<size_t>(plain), '\0');
    // In and out for uncompress: the room in the buffer first, then the bytes written. The room
    // must hold the inner 8-byte header plus the 1,000 cipher bytes.
    uLongf n = static_cast<uLongf>(plain);
    ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(inner.data()), &n,
                               reinterpret_cast<const Bytef*>(f.body.data() + 8), static_cast<uLong>(packed)));
    int32_t plainLen, cipherLen;
    std::memcpy(&plainLen, &inner[0], 4);
    std::memcpy(&cipherLen, &inner[4], 4);
    EXPECT_EQ(1000, plainLen);
    EXPECT_EQ(1000, cipherLen);
    std::string out(1000, '\0');
    // The last argument counts 8-byte blocks: 1000 / 8 = 125. The body fills them exactly, hence
    // equal plain and cipher lengths.
    quotesim::BitDesDecrypt(sim.Keys(), reinterpret_cast<const uint8_t*>(inner.data() + 8),
                            reinterpret_cast<uint8_t*>(out.data()), 125);
    EXPECT_EQ(body, out);
}

// Scripted faults are used up one per request, in the order given, so each block sends as many
// requests as it scripts and leaves none for the next.
TEST(QuoteSim, ScriptedFaults)
{
    quotesim::QuoteSim sim;
    ASSERT_TRUE(sim.Start());
    {
        Client c(sim.Port());
        quotesim::Fault gapAndPush;
        gapAndPush.pushTypeFirst = 0x2303;
        gapAndPush.pushGapFirst = true;
        sim.ScriptFault(gapAndPush);
        quotesim::Fault badFlag;
        // The value is an offset in the reply header: byte 11 is the encrypted flag, which comes
        // back as 2 instead of 0 or 1.
        badFlag.badFlagByte = 11;
        sim.ScriptFault(badFlag);
        c.Request(0x2201, "a");
        Client::Frame push = c.ReadFrame();
        EXPECT_EQ(0x2303, push.type);
        EXPECT_EQ(2u, push.sequence); // one number skipped
        Client::Frame reply = c.ReadFrame();
        EXPECT_EQ(0x2201, reply.type);
        EXPECT_EQ(3u, reply.sequence);
        c.Request(0x2201, "b");
        EXPECT_EQ(2, c.ReadFrame().encrypted);
    }
    {
        Client c(sim.Port());
        quotesim::Fault silence;
        silence.silence = true;
        quotesim::Fault overLength;
        overLength.overLength = true;
        sim.ScriptFault(silence);
        sim.ScriptFault(overLength);
        c.Request(0x2201, "unanswered");
        c.Request(0x2201, "too long");
        // Only the header is read, since ReadFrame would go on to wait for the huge body it
        // announces.
        std::string h = c.Read(17);
        ASSERT_EQ(17u, h.size());
        int32_t length;
        uint32_t sequence;
        std::memcpy(&length, &h[0], 4);
        std::memcpy(&sequence, &h[13], 4);
        // With its 17-byte header the announced frame is 0x100000 + 1 bytes, one past 1 MiB. The
        // sequence is still 1: the unanswered request used no number.
        EXPECT_EQ(0x100000 - 17 + 1, length);
        EXPECT_EQ(1u, sequence);
    }
    {
        Client c(sim.Port());
        quotesim::Fault cut;
        cut.closeInBody = 3;
        sim.ScriptFault(cut);
        c.Request(0x2201, "0123456789");
        // A whole reply would be 17 + 10 = 27 bytes; asking for 100 would show any byte sent past
        // the cut.
        EXPECT_EQ(17u + 3u, c.Read(100).size()); // then the server closed
    }
}
