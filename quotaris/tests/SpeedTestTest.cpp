// The server speed test: the echo rounds over a scripted echo source, and the dialog over
// quotesim on loopback.
#include <atomic>
#include <iostream>
#include <chrono>
#include <cstring>
#include <thread>

#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/SpeedTestDlg.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tools/quotesim/QuoteSim.h"

namespace {

// Answers each round after its scripted delay (-1: no answer), after first sending a stranger's
// datagram that must be ignored. Its clock moves only by those delays.
class ScriptedEchoes : public CPingSocket
{
public:
    // The script holds one delay in milliseconds for each round. With socketOpens false, Open
    // returns INVALID_SOCKET, which is how the tests stand in for a machine that allows no ICMP
    // socket.
    explicit ScriptedEchoes(std::vector<int> delays, bool socketOpens = true)
        : m_delays(std::move(delays)), m_opens(socketOpens)
    {}
    SOCKET Open(bool& datagram) override
    {
        datagram = true;
        return m_opens ? 7 : INVALID_SOCKET;
    }
    // Keeps up to 44 bytes of the request, from which Receive builds its replies, and arms the
    // stranger's datagram, so that each request is followed by a foreign reply before its own.
    int SendTo(SOCKET, const char* data, int length, const sockaddr_in&) override
    {
        memcpy(m_request, data, std::min(length, 44));
        m_stranger = true;
        return length;
    }
    // A pending stranger makes the socket readable at once, with no time passing. After it, a
    // scripted delay of 0 or more moves the clock by that delay and reports data. Otherwise the
    // whole timeout passes, the round counts as over and 0 tells the caller that nothing came.
    int Wait(SOCKET, DWORD ms) override
    {
        const int round = m_round;
        if (m_stranger)
            return 1;
        if (round < (int)m_delays.size() && m_delays[round] >= 0 && !m_answered) {
            m_now += m_delays[round];
            return 1;
        }
        m_now += ms;
        ++m_round;
        m_answered = false;
        return 0;
    }
    // Both replies are the kept request with its first byte set to 0. The stranger's also has byte
    // 6 altered, so it does not match what was sent, and it leaves m_round alone; the real echo is
    // what moves the script on to the next delay.
    int Receive(SOCKET, char* buffer, int) override
    {
        memcpy(buffer, m_request, 44);
        if (m_stranger) {
            m_stranger = false;
            buffer[6] ^= 0x7F; // another sequence
            buffer[0] = 0;
            return 44;
        }
        buffer[0] = 0; // echo reply
        m_answered = false;
        ++m_round;
        return 44;
    }
    void Close(SOCKET) override {}
    double NowMs() override { return m_now; }
    void Pause(DWORD ms) override { m_now += ms; }

private:
    std::vector<int> m_delays;
    bool m_opens;
    char m_request[44] = {};
    bool m_stranger = false;
    bool m_answered = false;
    int m_round = 0;
    // A delay is a difference of two readings of this clock: 1000 before and 1030 after a scripted
    // 30 give 30 ms, however long the test really takes.
    double m_now = 1000;
};

class SpeedTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        ASSERT_TRUE(m_sim.Start());
    }
    void TearDown() override
    {
        m_sim.Stop();
        AppTest::TearDown();
    }
    STOCK_SERVER_INFO Server(const char16_t* host, int port)
    {
        STOCK_SERVER_INFO s;
        s.strName = u"主站";
        s.strHost = host;
        s.nPort = port;
        return s;
    }
    quotesim::QuoteSim m_sim;
};

TEST_F(SpeedTest, RowsOverScriptedEchoes)
{
    const int open = m_sim.Port();
    struct Case
    {
        const char* name;
        std::vector<int> delays;
        bool icmp;
        const char16_t* host;
        const char16_t* speed;
        const char16_t* lost;
        const char16_t* state;
        int delay;
    };
    // Lost rounds stay out of the average: 30, 60 and 90 ms with one loss give 180 / 3 = 60. When
    // no echo returns, the delay is 99999, yet the state stays normal because the port still
    // accepts a connection. Without an ICMP socket the connect time takes the place of the echoes
    // and the lost column shows a dash.
    const Case cases[] = {
        {"four 30 ms echoes", {30, 30, 30, 30}, true, u"127.0.0.1", u"快(30ms)", u"0", u"正常", 30},
        {"one lost", {30, -1, 60, 90}, true, u"127.0.0.1", u"快(60ms)", u"1", u"正常", 60},
        {"slow", {450, 450, 450, 450}, true, u"127.0.0.1", u"慢(450ms)", u"0", u"正常", 450},
        {"none back", {-1, -1, -1, -1}, true, u"127.0.0.1", u"通讯超时", u"4", u"正常", 99999},
        {"no ICMP socket", {}, false, u"127.0.0.1", u"快(TCP 0ms)", u"-", u"正常", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEchoes echoes(c.delays, c.icmp);
        const SpeedTestRow row = MeasureServer(Server(c.host, open), &echoes);
        EXPECT_EQ(row.speed, CString(c.speed));
        EXPECT_EQ(row.lost, CString(c.lost));
        EXPECT_EQ(row.state, CString(c.state));
        EXPECT_EQ(row.delay, c.delay);
    }
    // A closed port.
    ScriptedEchoes echoes({30, 30, 30, 30});
    // The echoes would answer in 30 ms here, but a port that refuses the connection still gives
    // the row the delay 99999, so good echoes alone do not make a server eligible.
    const SpeedTestRow row = MeasureServer(Server(u"127.0.0.2", open), &echoes);
    CString want;
    want.Format(u"无法连接(端口%d)", open);
    EXPECT_EQ(row.state, want);
    EXPECT_EQ(row.delay, 99999);
    // An unknown host.
    int average = 0, lost = 0;
    EXPECT_EQ(PingServer(u"no-such-host.invalid", average, lost, &echoes), -2);
}

TEST_F(SpeedTest, TheDialogChoosesTheReachableServerAndSaves)
{
    WriteSys("Port=1818\r\n");
    theApp.m_arrServers.RemoveAll();
    STOCK_SERVER_INFO closed = Server(u"127.0.0.2", m_sim.Port());
    closed.strName = u"关闭的站";
    STOCK_SERVER_INFO good = Server(u"127.0.0.1", m_sim.Port());
    good.strName = u"本机站";
    good.nNumber = 1;
    theApp.m_arrServers.Add(closed);
    theApp.m_arrServers.Add(good);
    // Starts from the server that cannot be reached, so that the address expected below can only
    // come from the dialog's choice.
    theApp.m_strServerIp = u"127.0.0.2";
    // Without an ICMP socket the rows measure the connect, so this runs without privileges.
    ScriptedEchoes echoes({}, false);
    // The pointer is static and echoes is a local, so it is set back to null once the dialog has
    // finished with it.
    CSpeedTestDlg::s_pPingCalls = &echoes;
    CSpeedTestDlg dlg(1); // closes by itself
    EXPECT_EQ(dlg.DoModal(), IDOK);
    CSpeedTestDlg::s_pPingCalls = nullptr;
    EXPECT_EQ(theApp.m_strServerIp, CString(u"127.0.0.1"));
    EXPECT_EQ(theApp.m_nLastTestPos, 1);
    const std::string ini = Sys();
    for (const char* line : {"LastTestPos=1", "ServerIp=127.0.0.1", "SpeedTest=0"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;

    // Mode 0 stays open with the rows filled and the choice named.
    CSpeedTestDlg::s_pPingCalls = &echoes;
    CSpeedTestDlg shown(0);
    ASSERT_TRUE(shown.Create(IDD_SPEEDTEST));
    shown.ShowWindow(SW_SHOW);
    CString result;
    // Waits up to 500 times 20 ms, about ten seconds, for the result line. The messages have to be
    // pumped here because a dialog made with Create has no modal loop of its own.
    for (int i = 0; i < 500 && result.IsEmpty(); ++i) {
        qvtest::PumpMessages();
        shown.GetDlgItemText(1151, result);
        if (result.IsEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CSpeedTestDlg::s_pPingCalls = nullptr;
    EXPECT_EQ(result, CString(u"系统为您选取的最佳服务器是：本机站"));
    CString want;
    want.Format(u"无法连接(端口%d)", m_sim.Port());
    EXPECT_EQ(shown.m_list.GetItemText(0, 4), want);
    EXPECT_EQ(shown.m_list.GetItemText(1, 2), CString(u"快(TCP 0ms)"));
    EXPECT_EQ(shown.m_list.GetItemText(1, 3), CString(u"-"));
    EXPECT_EQ(shown.m_list.GetItemText(1, 4), CString(u"正常"));
    qvtest::SaveWindowPng(shown.m_hWnd, "speedtest_after_run");
    shown.DestroyWindow();
}

// Echoes that take real time, so that a cancel lands while the worker measures.
class SlowEchoes : public ScriptedEchoes
{
public:
    SlowEchoes() : ScriptedEchoes({30, 30, 30, 30}) {}
    // Only real time is added; the scripted clock moves as before. An answered round waits twice,
    // once for the stranger and once for the echo, so it lasts at least 60 ms.
    int Wait(SOCKET s, DWORD ms) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return ScriptedEchoes::Wait(s, ms);
    }
};

TEST_F(SpeedTest, CancelKeepsTheServerAndCloseSavesNothing)
{
    WriteSys("Port=1818\r\n");
    theApp.m_arrServers.RemoveAll();
    theApp.m_arrServers.Add(Server(u"127.0.0.1", m_sim.Port()));
    theApp.m_arrServers.Add(Server(u"127.0.0.1", m_sim.Port()));
    // This address is not in the list, so a choice written by mistake would show.
    theApp.m_strServerIp = u"10.9.9.9";
    SlowEchoes echoes;
    CSpeedTestDlg::s_pPingCalls = &echoes;
    CSpeedTestDlg dlg(0);
    ASSERT_TRUE(dlg.Create(IDD_SPEEDTEST));
    // Sent straight after Create, while the first server is still being measured. In mode 0 this
    // ends the choosing but leaves the window open, so the rows can be read afterwards.
    dlg.SendMessage(WM_COMMAND, IDCANCEL); // "取消自动选站"
    CString result;
    for (int i = 0; i < 500 && result.IsEmpty(); ++i) {
        qvtest::PumpMessages();
        dlg.GetDlgItemText(1151, result);
        if (result.IsEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CSpeedTestDlg::s_pPingCalls = nullptr;
    EXPECT_EQ(result, CString(u"系统自动选取被取消！"));
    EXPECT_EQ(dlg.m_list.GetItemText(1, 2), CString(u"开始测试")) << "the second server is not measured";
    dlg.SendMessage(WM_COMMAND, IDC_SPEEDTEST_CLOSE);
    EXPECT_EQ(theApp.m_strServerIp, CString(u"10.9.9.9"));
    EXPECT_EQ(Sys().find("LastTestPos"), std::string::npos);
    dlg.DestroyWindow();
}

TEST_F(SpeedTest, ClosingDuringATestAndAnEmptyList)
{
    theApp.m_arrServers.RemoveAll();
    // Any choice would replace this 3, since an empty list has no such position.
    theApp.m_nLastTestPos = 3;
    {
        CSpeedTestDlg dlg(1);
        EXPECT_EQ(dlg.DoModal(), IDOK) << "an empty list ends at once";
    }
    EXPECT_EQ(theApp.m_nLastTestPos, 3) << "no choice is made";

    // Real echoes to a silent address take a second a round; the window goes meanwhile.
    theApp.m_arrServers.Add(Server(u"127.0.0.1", m_sim.Port()));
    theApp.m_strServerIp = u"kept";
    {
        // The window is destroyed right after the cancel, without waiting for the worker to end.
        CSpeedTestDlg dlg(0);
        ASSERT_TRUE(dlg.Create(IDD_SPEEDTEST));
        dlg.SendMessage(WM_COMMAND, IDCANCEL);
        qvtest::PumpMessages();
        dlg.DestroyWindow();
    }
    // Gives the worker time to finish and then delivers whatever it posted, so that a late result
    // would still be caught by the check that follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    qvtest::PumpMessages();
    EXPECT_EQ(theApp.m_strServerIp, CString(u"kept"));
}

} // namespace

namespace {

TEST(SpeedTestEcho, RealEchoesFromLoopback)
{
    CPingSocket probe;
    bool datagram = false;
    const SOCKET s = probe.Open(datagram);
    if (s == INVALID_SOCKET)
        GTEST_SKIP() << "no ICMP socket here (neither ping_group_range nor privileges): the TCP rows stand in";
    probe.Close(s);
    std::cout << "echoes over a " << (datagram ? "datagram" : "raw") << " ICMP socket\n";
    // Starting lost at -1 shows that PingServer really wrote the 0 expected below.
    int average = 0, lost = -1;
    ASSERT_EQ(PingServer(u"127.0.0.1", average, lost), 0);
    EXPECT_EQ(lost, 0);
    EXPECT_LT(average, 1000);
    EXPECT_GE(average, 0);
}

} // namespace
