// Socket helpers against quotesim, a blocked port and a small HTTP server.
#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

#include "tools/quotesim/QuoteSim.h"
#include "wirelink/SocketHelpers.h"
#include "wirelink/WireFraming.h"
#include "wirelink/tests/TestPeers.h"

namespace {

CString Host(const char* h) { return CString(h); }

// A framed echo request and its reply over a connected, blocking-helper socket.
std::string RoundTrip(SOCKET s, const std::string& body)
{
    // Each failure returns its own text, so the comparison in the calling test shows which step
    // went wrong.
    auto frame =
        BuildRequestFrame(0x7001, 0, reinterpret_cast<const BYTE*>(body.data()), static_cast<int>(body.size()));
    if (!SendBuffer(s, reinterpret_cast<char*>(frame->m_data.get()), static_cast<LONG>(frame->m_length)))
        return "send failed";
    char header[17];
    if (!ReceiveBuffer(s, header, 17))
        return "no header";
    // The first four header bytes are the body length. They are copied out because a char array
    // need not be aligned for a LONG.
    LONG length;
    std::memcpy(&length, header, 4);
    std::string reply(static_cast<size_t>(length), '\0');
    if (length > 0 && !ReceiveBuffer(s, reply.data(), length))
        return "no body";
    return reply;
}

// Polls about once a millisecond and returns 1 for connected, -1 for failed, or 0 if the attempt
// is still pending when the time is up.
int WaitConnected(SOCKET s, int ms = 2000)
{
    for (int i = 0; i < ms; ++i) {
        int rc = CheckConnectStatus(s);
        if (rc != 0)
            return rc;
        usleep(1000);
    }
    return 0;
}

} // namespace

TEST(SocketHelpers, ConnectGoesTheDottedOrTheNameWay)
{
    quotesim::QuoteSim sim;
    ASSERT_TRUE(sim.Start());
    // The helpers take the port as a signed short. Ports above 32767 turn negative but keep their
    // 16 bits: 40000 becomes -25536.
    short port = static_cast<short>(sim.Port());
    struct Case
    {
        const char* host;
        int result;
    } cases[] = {{"127.0.0.1", 1}, {"localhost", 1}, {"no-such-host.invalid", 0}, {"", 0}};
    for (const Case& c : cases) {
        // An arbitrary start value, so the check for INVALID_SOCKET below proves that a failed
        // Connect writes the socket variable.
        SOCKET s = 12345;
        CString host = Host(c.host);
        // A result of 1 only means that the attempt has begun. WaitConnected has to confirm it
        // before data is sent.
        EXPECT_EQ(c.result, Connect(s, host, port)) << c.host;
        if (c.result) {
            EXPECT_EQ(1, WaitConnected(s)) << c.host;
            EXPECT_EQ("ping", RoundTrip(s, "ping"));
            Disconnect(s);
        } else {
            EXPECT_EQ(INVALID_SOCKET, s);
        }
    }
    EXPECT_TRUE(IsDottedAddress(u"10.1.2.3"));
    EXPECT_FALSE(IsDottedAddress(u"quotes.example.com"));
    SOCKET s;
    EXPECT_EQ(0, ConnectUseIP(s, u"localhost", port)); // the dotted way needs a dotted text
}

TEST(SocketHelpers, ConnectStatusPendingRefusedAndConnected)
{
    BlackholePort hole;
    SOCKET s;
    ASSERT_EQ(1, Connect(s, u"127.0.0.1", static_cast<short>(hole.Port())));
    usleep(50000);
    EXPECT_EQ(0, CheckConnectStatus(s)); // still pending
    Disconnect(s);

    // Nothing listens on this port. Connect still returns 1, and the refusal appears only when the
    // status is polled.
    uint16_t closed = FreePort();
    ASSERT_EQ(1, Connect(s, u"127.0.0.1", static_cast<short>(closed)));
    EXPECT_EQ(-1, WaitConnected(s));
    Disconnect(s);

    // The blocking variant waits for the result itself, so the same refusal comes back directly as
    // 0 with no socket left to close.
    EXPECT_EQ(0, BlockConnect(s, u"127.0.0.1", static_cast<short>(closed)));
    EXPECT_EQ(INVALID_SOCKET, s);
    quotesim::QuoteSim sim;
    ASSERT_TRUE(sim.Start());
    ASSERT_NE(0, BlockConnect(s, u"localhost", static_cast<short>(sim.Port())));
    EXPECT_EQ("blocking", RoundTrip(s, "blocking"));
    Disconnect(s);
}

TEST(SocketHelpers, ListeningSocketAcceptsConnections)
{
    uint16_t port = FreePort();
    SOCKET listener;
    ASSERT_EQ(1, InitSocket(listener, static_cast<short>(port)));
    SOCKET s;
    // Connecting before accept works on one thread because the system completes the connection
    // from the listen queue.
    ASSERT_NE(0, BlockConnect(s, u"127.0.0.1", static_cast<short>(port)));
    int accepted = accept(static_cast<int>(listener), nullptr, nullptr);
    EXPECT_GE(accepted, 0);
    close(accepted);
    Disconnect(s);
    SOCKET second;
    // The first listener is still open at this point, which is what makes the port unavailable.
    EXPECT_EQ(0, InitSocket(second, static_cast<short>(port))); // port taken
    Disconnect(listener);
}

namespace {
// Serves one HTTP request with the body given and records the request.
class OneShotHttpServer
{
public:
    explicit OneShotHttpServer(std::string body) : m_body(std::move(body))
    {
        m_port = FreePort();
        // Listening starts before the thread does, so a client can connect as soon as the
        // constructor returns.
        InitSocket(m_listen, static_cast<short>(m_port));
        m_thread = std::thread([this] {
            int fd = accept(static_cast<int>(m_listen), nullptr, nullptr);
            if (fd < 0)
                return;
            ReadUntil(fd, m_request, "\r\n\r\n");
            WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n" + m_body);
            // The response carries no content length, so closing the connection is what marks the
            // end of the body.
            close(fd);
        });
    }
    ~OneShotHttpServer()
    {
        // The thread uses the listening socket and the members, so it must have ended before the
        // socket is closed and they are destroyed.
        if (m_thread.joinable())
            m_thread.join();
        Disconnect(m_listen);
    }
    uint16_t Port() const { return m_port; }
    std::string Request()
    {
        // Waiting for the thread makes the recorded request complete and lets it be read without a
        // lock.
        if (m_thread.joinable())
            m_thread.join();
        return m_request;
    }

private:
    std::string m_body, m_request;
    SOCKET m_listen = INVALID_SOCKET;
    uint16_t m_port = 0;
    std::thread m_thread;
};
}

TEST(SocketHelpers, HttpPlainTextFetchesAtMost100KiB)
{
    // A 'y' at every thousandth byte makes a lost or shifted piece show up in the comparison,
    // which plain 'x' would hide.
    std::string big(150000, 'x');
    for (size_t i = 0; i < big.size(); i += 1000)
        big[i] = 'y';
    OneShotHttpServer server(big);
    CString url;
    url.Format(u"http://127.0.0.1:%d/stockd/App/page.txt?params=a", static_cast<int>(server.Port()));
    // Neither start value is a plausible result, so both outputs must really have been written.
    char* text = reinterpret_cast<char*>(1);
    LONG length = -5;
    ASSERT_EQ(1, GetHttpPlainText(url, text, length, 0));
    ASSERT_NE(nullptr, text);
    // 100 * 1024 = 102400; the remaining 47600 bytes are cut off and the call still succeeds.
    EXPECT_EQ(102400, length);
    EXPECT_EQ(big.substr(0, 102400), std::string(text, static_cast<size_t>(length)));
    // The terminator lies one past the reported length, and the caller releases the text with
    // delete[].
    EXPECT_EQ('\0', text[length]);
    delete[] text;
    // Path and query must arrive unchanged. The comparison stops before the port number, which
    // differs from run to run.
    std::string expectStart = "GET /stockd/App/page.txt?params=a HTTP/1.1\r\nHost: 127.0.0.1:";
    EXPECT_EQ(expectStart, server.Request().substr(0, expectStart.size()));
}

TEST(SocketHelpers, HttpPlainTextFailures)
{
    char* text = nullptr;
    LONG length = 0;
    EXPECT_EQ(-1, GetHttpPlainText(CString(u"no scheme/at/all"), text, length, 0));
    EXPECT_EQ(-1, GetHttpPlainText(CString(u"http://hostonly"), text, length, 0));
    // A proper response with an empty body also counts as a failure and leaves no text to release.
    OneShotHttpServer empty("");
    CString url;
    url.Format(u"http://127.0.0.1:%d/", static_cast<int>(empty.Port()));
    EXPECT_EQ(-1, GetHttpPlainText(url, text, length, 0));
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(0, length);
}
