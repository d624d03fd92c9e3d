// Proxy handshakes against microsocks, danted and fakes that check the exact bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include "testing/TempFolder.h"
#include "tools/quotesim/QuoteSim.h"
#include "wirelink/ProxyHandshake.h"
#include "wirelink/SocketHelpers.h"
#include "wirelink/tests/TestPeers.h"

namespace {

// Built with the length, so zero bytes inside the text survive.
std::string Str(const CStringA& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

SOCKET ConnectTo(uint16_t port)
{
    SOCKET s = INVALID_SOCKET;
    if (!BlockConnect(s, u"127.0.0.1", static_cast<short>(port)))
        return INVALID_SOCKET;
    return s;
}

// Sends one frame through the finished tunnel and returns the body that comes back. A failure
// comes back as a text naming the step, which then shows up in the failed comparison.
std::string Echo(SOCKET s, const std::string& body)
{
    auto frame =
        BuildRequestFrame(0x7002, 0, reinterpret_cast<const BYTE*>(body.data()), static_cast<int>(body.size()));
    if (!SendBuffer(s, reinterpret_cast<char*>(frame->m_data.get()), static_cast<LONG>(frame->m_length)))
        return "send failed";
    // The reply header is 17 bytes long, and its first four hold the length of the body that
    // follows.
    char header[17];
    if (!ReceiveBuffer(s, header, 17))
        return "no header";
    LONG length;
    std::memcpy(&length, header, 4);
    std::string reply(static_cast<size_t>(length), '\0');
    if (length > 0 && !ReceiveBuffer(s, reply.data(), length))
        return "no body";
    return reply;
}

class ProxyTest : public TempWorkFolder
{
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its server.
        ASSERT_TRUE(m_sim.Start());
    }
    quotesim::QuoteSim m_sim;
};

} // namespace

TEST(ProxyHandshakeText, Base64WrapsAndEnds)
{
    // Nine bytes are three full groups and need no padding; the next two cases leave one and two
    // bytes over and end in two and one equals signs.
    EXPECT_EQ("dXNlcjpwYXNz\r\n", Str(CProxyHandshake::Base64("user:pass")));
    EXPECT_EQ("YQ==\r\n", Str(CProxyHandshake::Base64("a")));
    EXPECT_EQ("YWI=\r\n", Str(CProxyHandshake::Base64("ab")));
    std::string long111(111, 'z'); // 148 characters: two full lines, one closing break
    std::string out = Str(CProxyHandshake::Base64(CStringA(long111.c_str())));
    // 111 bytes make 37 groups of 3, so 148 characters in two lines of 74, each followed by a
    // two-byte break.
    EXPECT_EQ(148u + 4u, out.size());
    EXPECT_EQ("\r\n", out.substr(74, 2));
    // A length that fills its last line exactly must not get a second break: inside an HTTP
    // header, an empty line would end the header too early.
    EXPECT_EQ(std::string::npos, out.find("\r\n\r\n"));
    EXPECT_EQ("\r\n", out.substr(out.size() - 2));
}

// Compares the whole text byte for byte, including the bare line feed after Keep-Alive. Port 80
// drops both the port and the path 1, and the last argument, 33, comes out as Content-Length.
TEST(ProxyHandshakeText, HttpPostNamesTheServerAndCarriesOneAuthorizationLine)
{
    struct Case
    {
        const char* name;
        UINT port;
        const char16_t* user;
        std::string expect;
    } cases[] = {
        {"port 1818, no user", 1818, u"",
         "POST HTTP://quotes.example.com:1818/1 HTTP/1.1\r\nConnection: Keep-Alive\nPragma: no-cache\r\n"
         "Content-Length: 33\r\n\r\n"},
        {"port 80, user", 80, u"user",
         "POST HTTP://quotes.example.com/ HTTP/1.1\r\nConnection: Keep-Alive\nPragma: no-cache\r\n"
         "Proxy-Authorization: Basic dXNlcjpwYXNz\r\nContent-Length: 33\r\n\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expect, Str(CProxyHandshake::HttpRequestText(u"quotes.example.com", c.port, c.user, u"pass", 33)))
            << c.name;

    // A user name in Chinese goes out in the ANSI code page (GBK).
    std::string gbk = Str(CProxyHandshake::HttpRequestText(u"h", 80, u"\u7528\u6237", u"p", 1));
    // The two characters are four bytes in GBK; in UTF-8 they would be six and give a different
    // Base64 text.
    EXPECT_NE(std::string::npos, gbk.find("Basic " + Str(CProxyHandshake::Base64("\xD3\xC3\xBB\xA7:p"))));
}

TEST_F(ProxyTest, Socks5WithUserAndPasswordThroughMicrosocks)
{
    Socks5Proxy proxy;
    ASSERT_TRUE(proxy.Start("quser", "qpass"));
    SOCKET s = ConnectTo(proxy.Port());
    ASSERT_NE(INVALID_SOCKET, s);
    ASSERT_TRUE(CProxyHandshake::Socks5(s, u"127.0.0.1", m_sim.Port(), u"quser", u"qpass"));
    EXPECT_EQ("through socks5", Echo(s, "through socks5"));
    Disconnect(s);

    // A handshake uses up its connection, so the wrong password is tried on a new one.
    s = ConnectTo(proxy.Port());
    EXPECT_FALSE(CProxyHandshake::Socks5(s, u"127.0.0.1", m_sim.Port(), u"quser", u"wrong"));
    Disconnect(s);

    // A name that resolves here goes as an address.
    s = ConnectTo(proxy.Port());
    ASSERT_TRUE(CProxyHandshake::Socks5(s, u"localhost", m_sim.Port(), u"quser", u"qpass"));
    EXPECT_EQ("by name", Echo(s, "by name"));
    Disconnect(s);
}

TEST_F(ProxyTest, Socks4ThroughDante)
{
    DanteProxy proxy;
    ASSERT_TRUE(proxy.Start(Path()));
    SOCKET s = ConnectTo(proxy.Port());
    ASSERT_NE(INVALID_SOCKET, s);
    ASSERT_TRUE(CProxyHandshake::Socks4(s, u"127.0.0.1", m_sim.Port(), u"someone"));
    EXPECT_EQ("through socks4", Echo(s, "through socks4"));
    Disconnect(s);
}

TEST_F(ProxyTest, Socks4aSendsTheNameBehindTheUserId)
{
    FakeProxy fake(m_sim.Port(), [](int fd, std::string& seen, std::string&) {
        // Reads the 8 fixed bytes, then up to the zero that ends the user id, then up to the zero
        // that ends the name.
        if (!ReadExactly(fd, seen, 8) || !ReadUntil(fd, seen, std::string(1, '\0')) ||
            !ReadUntil(fd, seen, std::string(1, '\0')))
            return false;
        // 5A in the second byte is the SOCKS4 code for a granted request.
        return WriteAll(fd, std::string("\0\x5A\0\0\0\0\0\0", 8));
    });
    SOCKET s = ConnectTo(fake.Port());
    // Names under .invalid are reserved and never resolve, so the client has to leave the lookup
    // to the proxy.
    ASSERT_TRUE(CProxyHandshake::Socks4(s, u"quotes.invalid", 1818, u"uid"));
    Disconnect(s);
    // What the fake has seen may appear only after the client is done, so this polls for it, with
    // up to 200 sleeps of 1 ms.
    for (int i = 0; i < 200 && fake.Seen().empty(); ++i)
        usleep(1000);
    ASSERT_EQ(1u, fake.Seen().size());
    EXPECT_EQ(std::string("\x04\x01\x07\x1A\0\0\0\x01uid\0quotes.invalid\0", 27), fake.Seen()[0]);
}

TEST_F(ProxyTest, Socks5MethodChoices)
{
    struct Case
    {
        const char* name;
        std::string method;
        bool ok;
        std::string expectSeen;
    } cases[] = {
        // Method 0: no sub-negotiation, straight to the connect request.
        {"no authentication", std::string("\x05\x00", 2), true,
         std::string("\x05\x01\x02"
                     "\x05\x01\x00\x03\x0Equotes.invalid\x07\x1A",
                     3 + 21)},
        {"no acceptable method", std::string("\x05\xFF", 2), false, std::string("\x05\x01\x02", 3)},
    };
    for (const Case& c : cases) {
        FakeProxy fake(m_sim.Port(), [&c](int fd, std::string& seen, std::string&) {
            // The greeting is 3 bytes: version 5, one method offered, method 2 for user and
            // password. The refused case stops after the answer to it.
            if (!ReadExactly(fd, seen, 3) || !WriteAll(fd, c.method) || !c.ok)
                return false;
            // Five more bytes bring the name's length to index 7, as 3 + 4 = 7. For 14 characters,
            // 14 + 2 bytes of name and port remain, which makes 21 for the whole request.
            if (!ReadExactly(fd, seen, 5) || !ReadExactly(fd, seen, static_cast<unsigned char>(seen[7]) + 2))
                return false;
            return WriteAll(fd, std::string("\x05\x00\x00\x01\x7F\x00\x00\x01\x07\x1A", 10));
        });
        SOCKET s = ConnectTo(fake.Port());
        EXPECT_EQ(c.ok, CProxyHandshake::Socks5(s, u"quotes.invalid", 1818, u"u", u"p")) << c.name;
        Disconnect(s);
        for (int i = 0; i < 200 && fake.Seen().empty(); ++i)
            usleep(1000);
        ASSERT_EQ(1u, fake.Seen().size()) << c.name;
        // After a refusal just the greeting may have been seen, which shows that the client sent
        // no user name or password.
        EXPECT_EQ(c.expectSeen, fake.Seen()[0]) << c.name;
    }
}

TEST_F(ProxyTest, Socks5RefusesTextsOver255Bytes)
{
    FakeProxy fake(m_sim.Port(), [](int fd, std::string& seen, std::string&) {
        std::string any;
        // Waits for a single byte; it fails if the client closes the connection without having
        // sent anything.
        bool got = ReadExactly(fd, any, 1);
        seen = got ? "spoke" : "silent";
        return false;
    });
    // SOCKS5 gives the user name's length in one byte, so 256 is the first length that does not
    // fit.
    CString longUser(u'u', 256);
    SOCKET s = ConnectTo(fake.Port());
    EXPECT_FALSE(CProxyHandshake::Socks5(s, u"127.0.0.1", 1818, longUser, u"p"));
    // Closing the socket ends the fake's pending read, which lets it record its finding.
    Disconnect(s);
    for (int i = 0; i < 200 && fake.Seen().empty(); ++i)
        usleep(1000);
    ASSERT_EQ(1u, fake.Seen().size());
    EXPECT_EQ("silent", fake.Seen()[0]);
}
