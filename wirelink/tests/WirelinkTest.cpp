// The facade and its worker against quotesim on loopback: logon, the kept connection, failures
// scripted in the server, server switching, idle limit, proxies, disconnect and shut-down.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "platform/Log.h"
#include "testing/Bytes.h"
#include "testing/TempFolder.h"
#include "tools/quotesim/QuoteSim.h"
#include "wirelink/ReplyCipher.h"
#include "wirelink/WirelinkTimings.h"
#include "wirelink/tests/TestComModule.h"
#include "wirelink/tests/TestPeers.h"

namespace {

// Has to match what TestComModule::GetLogonType returns.
const WORD WX_LOGON = 0x2000;
const WORD WX_NOWDATA = 0x2201;

// A data request body: the body head (code, status, ask index) and some bytes.
std::string DataBody(WORD code, const std::string& rest) { return qvtest::Bytes().u16(code).zeros(5).raw(rest).s; }

// A listener on a loopback port that takes each connection and closes it at once, noting when:
// the server's port while the server is down and a logon cannot go through.
class ClosingListener
{
public:
    explicit ClosingListener(uint16_t port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        // Lets the port be bound again straight after the server on it has stopped, while old
        // connections may still linger.
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        // A constructor cannot return a failure, so it is kept for Ok(), which tests assert before
        // relying on the listener.
        m_ok = bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && listen(m_fd, 8) == 0;
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p {m_fd, POLLIN, 0};
                // The 5 ms limit bounds how long the destructor waits for the thread; a connection
                // ends the poll at once.
                if (poll(&p, 1, 5) <= 0)
                    continue;
                int c = accept(m_fd, nullptr, nullptr);
                if (c >= 0) {
                    close(c);
                    std::lock_guard<std::mutex> l(m_lock);
                    m_times.push_back(std::chrono::steady_clock::now());
                }
            }
        });
    }
    ~ClosingListener()
    {
        // The thread must have ended before its descriptor is closed. Closing it frees the port
        // for the next server.
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    bool Ok() const { return m_ok; }
    std::vector<std::chrono::steady_clock::time_point> Times()
    {
        std::lock_guard<std::mutex> l(m_lock);
        return m_times;
    }

private:
    int m_fd = -1;
    bool m_ok = false;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<std::chrono::steady_clock::time_point> m_times;
};

// Gives each test its own server, module and reply window. SetUp starts the server but not the
// module, so a test can still change settings or timings before it calls Start().
class WirelinkTest : public TempWorkFolder
{
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        // The timings are shared by the whole process. Tests that need others start from
        // WirelinkGetTimings(), which keeps these values for the fields they leave alone.
        WirelinkTimings t;
        t.connectTimeoutMs = 400;
        t.transferTimeoutMs = 3000;
        t.blockingWaitUs = 2000000;
        WirelinkSetTimingsForTests(t);
        ASSERT_TRUE(m_sim.Start());
        m_module.m_port = m_sim.Port();
        // The engine's part: a logon reply with "success" marks the connection logged on.
        m_sink.m_onReply = [this](const ReplySink::Reply& r) {
            // The code comes low byte first, so 0x2000 is 0x00 then 0x20. The mark is set inside
            // the delivery, so once the reply has been handled, data requests are let through.
            if (r.body.size() >= 2 && static_cast<uint8_t>(r.body[0]) == 0x00 &&
                static_cast<uint8_t>(r.body[1]) == 0x20 && r.body.find("success") != std::string::npos &&
                m_autoLogonSucc)
                m_module.SetLogonSucc();
        };
    }
    void TearDown() override
    {
        // The stop event is set before UninitCom ends the worker, and the timings are put back
        // only after that, so a running worker does not see them change.
        m_module.Stop();
        m_module.UninitCom();
        WirelinkSetTimingsForTests(WirelinkTimings());
        TempWorkFolder::TearDown();
    }

    bool Start()
    {
        m_module.SetStatusWindow(m_sink.Window());
        return m_module.InitCom(m_sink.Window(), static_cast<int>(m_sink.Message()));
    }
    // True means the module took the request, not that it was sent: a data request made before
    // logon success is accepted and then dropped.
    bool Request(WORD type, const std::string& body, HWND window = 0, bool keep = false)
    {
        return m_module.RequestCmd(type, const_cast<char*>(""), reinterpret_cast<BYTE*>(const_cast<char*>(body.data())),
                                   static_cast<int>(body.size()), window, keep, false, false);
    }
    bool Logon(const std::string& text = LogonText())
    {
        // Counted before the request so that a fast reply is not missed. The wait ends on a new
        // reply of whatever type, and its text is not checked.
        size_t before = m_sink.Replies().size();
        if (!Request(WX_LOGON, text, m_sink.Window()))
            return false;
        return PumpUntil([&] { return m_sink.Replies().size() > before; }, 3000);
    }
    // Compares the code low byte first: 0x2201 matches a body that starts with 0x01, 0x22. Bodies
    // shorter than two bytes are not counted.
    size_t RepliesOfType(WORD code)
    {
        size_t n = 0;
        for (auto& r : m_sink.Replies())
            if (r.body.size() >= 2 && static_cast<uint8_t>(r.body[0]) == (code & 0xFF) &&
                static_cast<uint8_t>(r.body[1]) == (code >> 8))
                ++n;
        return n;
    }
    // Counts at the server, so logons the module makes by itself are included, whether or not they
    // were answered.
    size_t LogonsReceived()
    {
        size_t n = 0;
        for (auto& r : m_sim.Requests())
            n += r.type == WX_LOGON;
        return n;
    }

    quotesim::QuoteSim m_sim;
    TestComModule m_module;
    ReplySink m_sink;
    // Cleared by a test that wants to see the time between the logon reply and SetLogonSucc().
    bool m_autoLogonSucc = true;
};

} // namespace

TEST_F(WirelinkTest, LogonKeepsTheConnectionForTheDataRequests)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon());
    auto logon = m_sink.Replies().at(0);
    EXPECT_EQ(quotesim::LogonReplyBody("success"), logon.body);
    // For a reply without encoding, wParam and the body length agree; with encoding, wParam holds
    // the length on the wire.
    EXPECT_EQ(logon.body.size(), logon.wParam);
    // The frame's token is the window given with the request.
    ASSERT_TRUE(m_sim.WaitForRequests(1, 1000));
    EXPECT_EQ(m_sink.Window(), m_sim.Requests()[0].token);
    EXPECT_EQ(LogonText(), m_sim.Requests()[0].body);

    // Bodies of different lengths: equal frames would replace each other while waiting.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, std::string(static_cast<size_t>(i + 1), 'n'))));
    ASSERT_TRUE(PumpUntil([&] { return RepliesOfType(WX_NOWDATA) == 5; }, 3000));
    // The logon and all five data requests shared one connection.
    EXPECT_EQ(1, m_sim.Connections());
    // The last reply answers the fifth request, with its five bytes, so the order was kept.
    EXPECT_EQ(DataBody(WX_NOWDATA, "nnnnn"), m_sink.Replies().back().body);

    EXPECT_TRUE(m_sink.HasStatusText(1, u"行情就绪"));
    EXPECT_TRUE(m_sink.HasStatusText(5, u"开始接收数据"));
}

TEST_F(WirelinkTest, DataRequestsBeforeLogonSuccessAreDroppedSilently)
{
    // The logon reply will arrive without marking the connection, so the second data request comes
    // after the reply but before the mark.
    m_autoLogonSucc = false;
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, "early")));
    ASSERT_TRUE(Logon());
    ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, "still early")));
    // A predicate that never holds turns PumpUntil into a fixed wait that still serves messages.
    // Here it gives a request that was wrongly sent time to reach the server.
    PumpUntil([] { return false; }, 150);
    ASSERT_EQ(1u, m_sim.Requests().size());
    EXPECT_EQ(WX_LOGON, m_sim.Requests()[0].type);
    EXPECT_EQ(0u, RepliesOfType(WX_NOWDATA));

    m_module.SetLogonSucc();
    ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, "now")));
    EXPECT_TRUE(PumpUntil([&] { return RepliesOfType(WX_NOWDATA) == 1; }, 2000));
}

TEST_F(WirelinkTest, EncodedRepliesArriveDecodedWithTheWireLength)
{
    ReplyCipher c;
    // The module must hold the server's mode and both keys to decode, so they are copied before
    // the worker starts.
    c.mode = m_sim.Keys().mode;
    std::memcpy(c.key1, m_sim.Keys().key1, sizeof(c.key1));
    std::memcpy(c.key2, m_sim.Keys().key2, sizeof(c.key2));
    WirelinkSetReplyCipher(c);
    m_sim.SetEncoding(quotesim::ENCODE_BOTH);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon());
    std::string rest(3000, 'r');
    ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, rest)));
    ASSERT_TRUE(PumpUntil([&] { return RepliesOfType(WX_NOWDATA) == 1; }, 2000));
    auto r = m_sink.Replies().back();
    std::string wire = quotesim::QuoteSim::EncodeReply(WX_NOWDATA, 0, 2, DataBody(WX_NOWDATA, rest),
                                                       quotesim::ENCODE_BOTH, m_sim.Keys());
    // The header takes 17 bytes of the frame; the rest is the encoded body, whose length need not
    // be that of the decoded one.
    EXPECT_EQ(wire.size() - 17, r.wParam); // the length on the wire
    EXPECT_EQ(DataBody(WX_NOWDATA, rest).substr(0, r.wParam), r.body);
    // The cipher is set through a free function, not on the module, so it would otherwise carry
    // over into later tests.
    WirelinkSetReplyCipher(ReplyCipher());
}

TEST_F(WirelinkTest, ServerClosingInTheBodyFailsAndLogsOnAgainFromTheSavedText)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon(LogonText("saved")));
    quotesim::Fault cut;
    cut.closeInBody = 4;
    // Scripted after the logon is answered, so the data request meets it and not the logon.
    m_sim.ScriptFault(cut);
    ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, "cut short")));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.HasStatusText(2, u"接收数据失败"); }, 3000));
    // Connection closed; the next passes queue the saved logon text on a new connection.
    ASSERT_TRUE(PumpUntil([&] { return LogonsReceived() == 2; }, 3000));
    auto reqs = m_sim.Requests();
    // The text "saved" differs from the default logon text, which shows that the repeat came from
    // the text the module kept.
    EXPECT_EQ(LogonText("saved"), reqs.back().body);
    EXPECT_EQ(0u, reqs.back().token); // the automatic logon carries no window
    EXPECT_EQ(2, reqs.back().connection);
    EXPECT_GT(m_module.m_offlines.load(), 0);
    EXPECT_GT(m_module.m_logoffs.load(), 0);
}

// A reply cut off by the connection's end and a server that accepts and never answers each leave
// one line in the log (the status bar keeps only the last words).
TEST_F(WirelinkTest, ACutReplyAndAServerThatNeverAnswersAreLogged)
{
    WirelinkTimings t = WirelinkGetTimings();
    // Down from the fixture's 3000 ms, so the silent case ends soon. It is also why that case
    // expects "0 s" in the log: 300 ms is less than one whole second.
    t.transferTimeoutMs = 300;
    WirelinkSetTimingsForTests(t);
    struct Case
    {
        const char* what;
        quotesim::Fault fault;
        const char16_t* status;
        const char* logged;
    } cases[] = {
        {"cut in the body",
         [] {
             quotesim::Fault f;
             f.closeInBody = 4;
             return f;
         }(),
         u"接收数据失败",
         "the connection ended in the middle of a reply (21 bytes of it received)"}, // 17-byte header + 4
        {"cut in the header",
         [] {
             quotesim::Fault f;
             f.closeInHeader = 6;
             return f;
         }(),
         u"接收数据失败", "the connection ended in the middle of a reply (6 bytes of it received)"},
        {"never answers",
         [] {
             quotesim::Fault f;
             f.silence = true;
             return f;
         }(),
         u"接收数据超时", "no answer from the server for 0 s (0 bytes of a reply received)"},
    };
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each fault ends the session, and without a new logon the next data request would be
        // dropped before reaching the server.
        ASSERT_TRUE(Logon());
        m_sim.ScriptFault(c.fault);
        // Opened after the logon so that the file covers the failing request, and detached again
        // before it is read.
        QvSetLogFile(PathOf("wire.log").c_str());
        ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, c.what), 0, true));
        EXPECT_TRUE(PumpUntil([&] { return m_sink.HasStatusText(2, c.status); }, 3000));
        QvSetLogFile(nullptr);
        const std::string log = ReadBytes(PathOf("wire.log"));
        EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
        std::filesystem::remove(PathOf("wire.log"));
        // The first two cases expect the same status text, so a post left from one would satisfy
        // the next one's wait at once.
        m_sink.Clear();
    }
}

TEST_F(WirelinkTest, ALostSessionIsLoggedOnAgainWithGrowingPausesUntilTheServerIsBack)
{
    WirelinkTimings t = WirelinkGetTimings();
    // Small pauses keep the test short yet far enough apart to measure: the first is 100 ms and
    // the longest 400 ms.
    t.relogonFirstMs = 100;
    t.relogonLongestMs = 400;
    WirelinkSetTimingsForTests(t);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon(LogonText("kept")));
    const uint16_t port = m_sim.Port();
    const int offlines = m_module.m_offlines;
    m_sim.Stop();
    // Waits until the worker has noticed the loss before another listener takes the port. The
    // count was read before the stop, so an earlier Offline() call does not pass for this one.
    ASSERT_TRUE(PumpUntil([&] { return m_module.m_offlines > offlines; }, 2000));
    std::vector<std::chrono::steady_clock::time_point> times;
    {
        // The server's port answers and hangs up: each logon attempt fails.
        ClosingListener down(port);
        ASSERT_TRUE(down.Ok());
        // Five connections give the four gaps checked below, gap(0) to gap(3).
        ASSERT_TRUE(PumpUntil([&] { return down.Times().size() >= 5; }, 5000));
        // Copied out because the listener ends with this block, which also frees the port for the
        // returning server.
        times = down.Times();
    }
    // Milliseconds between connection i and the next, so i + 1 must be a valid index.
    auto gap = [&](size_t i) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(times[i + 1] - times[i]).count();
    };
    // 100, 200, 400, 400 ms: doubling up to the longest pause.
    EXPECT_GE(gap(0), 90);
    // The second pause is nominally 100 ms longer than the first; asking for 50 leaves room for
    // scheduling. The first and third bounds, 90 for 100 and 350 for 400, allow for the same.
    EXPECT_GE(gap(1), gap(0) + 50);
    EXPECT_GE(gap(2), 350);
    // Without the cap the fourth pause would double again, from 400 to 800 ms, and fail here.
    EXPECT_LT(gap(3), 800);

    // The server is back on its port: the saved logon goes through, and data requests flow.
    quotesim::Options o;
    o.port = port;
    quotesim::QuoteSim back(o);
    ASSERT_TRUE(back.Start());
    ASSERT_TRUE(PumpUntil([&] { return back.Requests().size() >= 1; }, 3000));
    EXPECT_EQ(WX_LOGON, back.Requests()[0].type);
    EXPECT_EQ(LogonText("kept"), back.Requests()[0].body);
    // The sink still holds the first server's logon reply, so the second comes from the new one.
    // Its delivery marks the connection; a data request sent earlier would be dropped.
    ASSERT_TRUE(PumpUntil([&] { return RepliesOfType(WX_LOGON) == 2; }, 3000));
    ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, "again")));
    EXPECT_TRUE(PumpUntil([&] { return RepliesOfType(WX_NOWDATA) == 1; }, 3000));
    // The second server is local to this test and is gone before TearDown runs, so the worker is
    // ended first. TearDown then repeats both calls.
    m_module.Stop();
    m_module.UninitCom();
    back.Stop();
}

TEST_F(WirelinkTest, ALogonThatNeverSucceededIsNotRepeatedByTheLibrary)
{
    WirelinkTimings t = WirelinkGetTimings();
    // With pauses of 20 and then 40 ms, a repeated logon would show up several times within the
    // 300 ms wait below.
    t.relogonFirstMs = 20;
    t.relogonLongestMs = 40;
    WirelinkSetTimingsForTests(t);
    const uint16_t port = m_sim.Port();
    m_sim.Stop();
    ClosingListener down(port);
    ASSERT_TRUE(down.Ok());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Request(WX_LOGON, LogonText(), m_sink.Window()));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.HasStatusText(2, u"接收数据失败"); }, 3000));
    PumpUntil([] { return false; }, 300);
    // One connection for the one logon requested. Unlike the lost session in the test before, no
    // logon had succeeded here, so none is repeated.
    EXPECT_EQ(1u, down.Times().size());
}

TEST_F(WirelinkTest, MalformedHeadersFailTheRequest)
{
    struct Case
    {
        const char* name;
        quotesim::Fault fault;
        const char16_t* text;
    } cases[] = {
        {"flag byte 2",
         [] {
             quotesim::Fault f;
             f.badFlagByte = 12;
             return f;
         }(),
         u"接收数据包错误"},
        {"over the largest packet",
         [] {
             quotesim::Fault f;
             f.overLength = true;
             return f;
         }(),
         u"接收数据失败"},
    };
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        // Logged on anew for each case, so that the malformed reply meets a data request that
        // really is sent.
        ASSERT_TRUE(Logon());
        m_sim.ScriptFault(c.fault);
        ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, c.name), 0, true));
        EXPECT_TRUE(PumpUntil([&] { return m_sink.HasStatusText(2, c.text); }, 3000)) << c.name;
    }
    // Neither malformed reply may reach the window as data; the status text is the only sign of
    // it.
    EXPECT_EQ(0u, RepliesOfType(WX_NOWDATA));
}

TEST_F(WirelinkTest, ReplyOfAnotherTypeFirstIsDeliveredThenTheOwnReply)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon());
    quotesim::Fault push;
    // The server sends a frame of this type ahead of the reply to the request.
    push.pushTypeFirst = 0x2303;
    m_sim.ScriptFault(push);
    ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, "own")));
    ASSERT_TRUE(PumpUntil([&] { return RepliesOfType(WX_NOWDATA) == 1; }, 3000));
    auto replies = m_sink.Replies();
    // The logon reply, the pushed one and the request's own, in that order. The foreign type
    // neither ends the wait for the own reply nor gets lost.
    ASSERT_EQ(3u, replies.size());
    EXPECT_EQ("push", replies[1].body);
    EXPECT_EQ(DataBody(WX_NOWDATA, "own"), replies[2].body);
}

TEST_F(WirelinkTest, GapThenReplyOfAnotherTypeFailsTheRequest)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon());
    quotesim::Fault push;
    push.pushTypeFirst = 0x2303;
    // The only difference from the test before. It turns the outcome from two deliveries into a
    // failed request.
    push.pushGapFirst = true;
    m_sim.ScriptFault(push);
    ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, "after a gap")));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.HasStatusText(2, u"接收数据失败"); }, 3000));
    EXPECT_EQ(0u, RepliesOfType(WX_NOWDATA));
}

TEST_F(WirelinkTest, PendingConnectPostsProgressThenFails)
{
    BlackholePort hole;
    // Connects to this port neither succeed nor are refused, so the attempt lasts until the
    // fixture's 400 ms connect timeout.
    m_module.m_port = hole.Port();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Request(WX_LOGON, LogonText(), m_sink.Window()));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.HasStatusText(0, u"连接超时，正在切换服务器"); }, 3000));
    std::vector<WPARAM> positions;
    // Takes codes 1 to 100 posted with value 0 as progress positions. Code 0 is left out because
    // the timeout text is posted with it.
    for (auto& s : m_sink.Statuses())
        if (s.value == 0 && s.code > 0 && s.code <= 100)
            positions.push_back(s.code);
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_LE(positions.back(), 100u);
    // Switching is off: no "check the network" post, the request simply fails.
    EXPECT_FALSE(m_sink.HasStatusText(0, u"连接服务器失败，请检查网络"));
    // m_switch keeps its default of false, so the host must stay as it was although the timeout
    // text speaks of switching.
    EXPECT_TRUE(m_module.HostChanges().empty());
}

TEST_F(WirelinkTest, PendingConnectSwitchesToAListedHost)
{
    BlackholePort hole; // on 127.0.0.1; the same port on 127.0.0.5 refuses
    m_module.m_port = hole.Port();
    m_module.m_switch = true;
    m_module.m_serverHosts = {u"127.0.0.5"};
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Request(WX_LOGON, LogonText(), m_sink.Window()));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.HasStatusText(0, u"连接服务器失败，请检查网络"); }, 3000));
    EXPECT_TRUE(m_sink.HasStatusText(0, u"连接超时，正在切换服务器"));
    ASSERT_FALSE(m_module.HostChanges().empty());
    EXPECT_EQ(CString(u"127.0.0.5"), m_module.HostChanges()[0]);
}

TEST_F(WirelinkTest, SwitchesOverThreeListedHostsThenFails)
{
    // Nothing listens on this port, so connects to the loopback addresses are refused at once and
    // the test need not sit through connect timeouts.
    uint16_t closed = FreePort();
    m_module.m_port = closed;
    m_module.m_switch = true;
    m_module.m_serverHosts = {u"127.0.0.2", u"127.0.0.3", u"127.0.0.4"};
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Request(WX_LOGON, LogonText(), m_sink.Window()));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.HasStatusText(0, u"连接服务器失败，请检查网络"); }, 5000));
    auto changes = m_module.HostChanges();
    ASSERT_GE(changes.size(), 3u);
    // Starts from the module's default host. Each of the first three changes must name a listed
    // host other than the one before it; the order among them is left open.
    CString previous = u"127.0.0.1";
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(previous, changes[i]);
        bool listed = false;
        for (auto& h : m_module.m_serverHosts)
            listed = listed || h == changes[i];
        EXPECT_TRUE(listed);
        previous = changes[i];
    }
}

TEST_F(WirelinkTest, OneListedHostEqualToTheCurrentTakesTheAlternateHost)
{
    m_module.SetHost(u"127.0.0.2"); // quotesim listens on 127.0.0.1 only
    m_module.m_switch = true;
    m_module.m_serverHosts = {u"127.0.0.2"};
    m_module.m_alternateHost = u"127.0.0.1";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon());
    EXPECT_EQ(quotesim::LogonReplyBody("success"), m_sink.Replies().at(0).body);
    // The alternate host was used for the connection without being reported through HostChange.
    EXPECT_TRUE(m_module.HostChanges().empty());
}

TEST_F(WirelinkTest, IdleConnectionIsClosedAfterTheLimitAndReopenedByALogon)
{
    WirelinkTimings t = WirelinkGetTimings();
    t.idleLimitMs = 300;
    WirelinkSetTimingsForTests(t);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon());
    // The test asked for one logon only; the second is the module's own, made after the idle
    // connection was closed.
    ASSERT_TRUE(PumpUntil([&] { return LogonsReceived() == 2; }, 3000));
    EXPECT_EQ(2, m_sim.Requests().back().connection);
}

TEST_F(WirelinkTest, PushedRepliesAreReadWhileIdle)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon());
    PumpUntil([] { return false; }, 60); // the link goes idle
    // No request is open at this point, so the reply arrives only if the worker reads the socket
    // on its own.
    m_sim.Push(0x2303, DataBody(0x2303, "pushed while idle"));
    ASSERT_TRUE(PumpUntil([&] { return RepliesOfType(0x2303) == 1; }, 2000));
    EXPECT_EQ(DataBody(0x2303, "pushed while idle"), m_sink.Replies().back().body);
}

// The threads of this process, and how often the given ones gave up the processor to wait.
std::set<std::string> ProcessThreads()
{
    // Linux lists each thread of the process as a folder named by its thread id.
    std::set<std::string> tids;
    for (auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        tids.insert(e.path().filename().string());
    return tids;
}
long WaitsOf(const std::set<std::string>& tids)
{
    long total = 0;
    for (auto& tid : tids) {
        std::ifstream in("/proc/self/task/" + tid + "/status");
        std::string line;
        // The name must stand at the start of the line, or the "nonvoluntary_ctxt_switches:" line
        // would be counted too. A thread that has ended has no file to open and adds nothing.
        while (std::getline(in, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

TEST_F(WirelinkTest, IdleWorkerSleepsUntilAPushARequestOrItsIdleLimit)
{
    // An idle link has nothing to do between pushes: the worker waits on its socket and its queue
    // until one of them (or the idle limit) wakes it, not once per 20 ms pass.
    std::set<std::string> before = ProcessThreads();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon());
    std::set<std::string> worker;
    // What was not there before Start() counts as the worker. This takes in other threads begun
    // since then, so their waits fall under the same limit.
    for (auto& tid : ProcessThreads())
        if (!before.count(tid))
            worker.insert(tid);
    ASSERT_FALSE(worker.empty());
    // Lets the work after the logon settle, so that the count covers idle time only.
    PumpUntil([] { return false; }, 60);
    long start = WaitsOf(worker);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    long waits = WaitsOf(worker) - start;
    EXPECT_LE(waits, 6) << "600 ms idle without a push (one wait per 20 ms pass would be about 30)";
    // A queued request still ends the wait at once.
    size_t replies = m_sink.Replies().size();
    ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, "x"), m_sink.Window()));
    EXPECT_TRUE(PumpUntil([&] { return m_sink.Replies().size() > replies; }, 2000));
}

TEST_F(WirelinkTest, DisconnectForgetsTheLogonAndANewLogonIsSaved)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon(LogonText("first")));
    int offlines = m_module.m_offlines;
    m_module.Disconnect();
    // The worker carries out the disconnect, so the test waits for its Offline() call; the next
    // 100 ms would show a logon made from a text that had been kept.
    ASSERT_TRUE(PumpUntil([&] { return m_module.m_offlines > offlines; }, 2000));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(1u, LogonsReceived()); // no automatic logon from the forgotten text
    ASSERT_TRUE(Logon(LogonText("second")));
    EXPECT_EQ(LogonText("second"), m_sim.Requests().back().body);
    EXPECT_EQ(2, m_sim.Connections());
}

TEST_F(WirelinkTest, LogonRequestRefreshesTheSettings)
{
    ASSERT_TRUE(Start());
    // Read after Start(), so that settings fetched during start-up do not count. The data request
    // must add nothing and the logon exactly one.
    int before = m_module.m_getParams;
    ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, "x")));
    EXPECT_EQ(before, m_module.m_getParams.load());
    ASSERT_TRUE(Logon());
    EXPECT_EQ(before + 1, m_module.m_getParams.load());
}

TEST_F(WirelinkTest, UninitComWhileTheWorkerIsBlockedInADelivery)
{
    ASSERT_TRUE(Start());
    // Uses Request and not Logon, because Logon serves messages and would let the delivery finish.
    ASSERT_TRUE(Request(WX_LOGON, LogonText(), m_sink.Window()));
    // Without serving messages, let the worker read the reply and block in its delivery.
    ASSERT_TRUE(m_sim.WaitForRequests(1, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    m_module.Stop();
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_module.UninitCom());
    // Well below the fixture's 3000 ms transfer timeout. If UninitCom waited without handling the
    // sent message, it and the worker would wait for each other.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(1u, m_sink.Replies().size()); // handled while UninitCom waited
}

TEST_F(WirelinkTest, HttpProxyWrapsTheFirstRequest)
{
    // The proxy puts its own HTTP header in front of the first reply, and the module must skip it
    // to find the frame behind it.
    FakeProxy proxy(m_sim.Port(), GreetHttpProxy, "HTTP/1.1 200 OK\r\nVia: fake\r\n\r\n");
    m_module.m_proxyType = 1;
    m_module.m_proxyPort = proxy.Port();
    m_module.m_proxyUser = u"user";
    m_module.m_proxyPassword = u"pass";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon());
    EXPECT_EQ(quotesim::LogonReplyBody("success"), m_sink.Replies().at(0).body);
    ASSERT_EQ(1u, proxy.Seen().size());
    std::string text = LogonText();
    // The comparison is exact to the byte, including the single newline after Keep-Alive. The
    // authorization is "user:pass" in Base64, and the length is 14 bytes ahead of the logon text
    // plus the text itself.
    std::string expect = "POST HTTP://127.0.0.1:" + std::to_string(m_sim.Port()) +
                         "/1 HTTP/1.1\r\nConnection: Keep-Alive\nPragma: no-cache\r\n"
                         "Proxy-Authorization: Basic dXNlcjpwYXNz\r\nContent-Length: " +
                         std::to_string(14 + text.size()) + "\r\n\r\n";
    // Only the header is compared; the framed request follows it in the recorded bytes.
    EXPECT_EQ(expect, proxy.Seen()[0].substr(0, expect.size()));
    // Later requests go unwrapped on the kept connection.
    ASSERT_TRUE(Request(WX_NOWDATA, DataBody(WX_NOWDATA, "raw")));
    // The proxy greets once per connection and then just relays, so this request reaches the
    // server exactly as the module sent it.
    ASSERT_TRUE(PumpUntil([&] { return RepliesOfType(WX_NOWDATA) == 1; }, 2000));
}

TEST_F(WirelinkTest, Socks5ProxyWithUserAndPassword)
{
    Socks5Proxy proxy;
    ASSERT_TRUE(proxy.Start("quser", "qpass"));
    m_module.m_proxyType = 3;
    m_module.m_proxyPort = proxy.Port();
    m_module.m_proxyUser = u"quser";
    m_module.m_proxyPassword = u"qpass";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon());
    EXPECT_EQ(quotesim::LogonReplyBody("success"), m_sink.Replies().at(0).body);

    m_module.m_proxyPassword = u"wrong";
    // A kept connection would not shake hands again. After the disconnect, the logon request
    // fetches the settings anew and so picks up the wrong password.
    m_module.Disconnect();
    ASSERT_TRUE(Request(WX_LOGON, LogonText(), m_sink.Window()));
    EXPECT_TRUE(PumpUntil([&] { return m_sink.HasStatusText(0, u"和SOCKS V5代理服务器握手失败"); }, 3000));
}

TEST_F(WirelinkTest, Socks4ProxyHandshakeNamesTheQuoteServer)
{
    DanteProxy proxy;
    // The configuration and the pid file go into the test's own temporary folder.
    ASSERT_TRUE(proxy.Start(Path()));
    m_module.m_proxyType = 2;
    m_module.m_proxyPort = proxy.Port();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Logon());
    EXPECT_EQ(quotesim::LogonReplyBody("success"), m_sink.Replies().at(0).body);
    // Address and port are those of the quote server, not of the proxy the module connects to.
    std::u16string expect = u"正在和SOCKS4代理握手，地址为127.0.0.1，端口为" +
                            std::u16string(CString(std::to_string(m_sim.Port()).c_str()).GetString()) + u"。";
    EXPECT_TRUE(m_sink.HasStatusText(0, expect));
}

TEST(WirelinkFacade, WithoutAWorkerNothingIsQueued)
{
    TestComModule module;
    char body[] = "x";
    // InitCom was not called, so there is no worker to take the request; the calls after it must
    // return without one too.
    EXPECT_FALSE(module.RequestCmd(0x2201, body, reinterpret_cast<BYTE*>(body), 2, 0, false, false, false));
    module.ClearCmd();
    module.Disconnect();
    module.SetLogonSucc();
    EXPECT_TRUE(module.UninitCom());
    WCHAR buffer[16];
    // Without a name for the code, the result is its decimal text; a negative code keeps its sign.
    EXPECT_EQ(std::u16string(u"8193"), module.GetMsgTypeName(buffer, 8193));
    EXPECT_EQ(std::u16string(u"-5"), module.CWirelink::GetMsgTypeName(buffer, -5));
}

TEST(WirelinkFacade, StatusTextsStayUnchangedWhileOthersArePosted)
{
    TestComModule module;
    const WCHAR* first = module.KeepStatusText(CString(u"正在发送数据，共41字节。"));
    // A thousand different texts would expose storage that is reused or moved while an earlier
    // pointer is still held.
    for (int i = 0; i < 1000; ++i) {
        CString progress;
        progress.Format(u"正在接收数据，共%d字节，已接收%d字节。", 100000, i);
        module.KeepStatusText(progress);
    }
    EXPECT_EQ(std::u16string(u"正在发送数据，共41字节。"), first);
    // Compares the two pointers, not the characters: keeping an equal text again must return the
    // stored one. The line before checks the content.
    EXPECT_EQ(first, module.KeepStatusText(CString(u"正在发送数据，共41字节。")));
}
