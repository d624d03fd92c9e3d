// The session under faults, in-process against quotesim on loopback: the server stopped under the
// running program and started again on its port (one listed host, or two with switching), and
// the logon dialog run again from the frame after the user logged off.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "quotaris/shell/LogonDlg.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/QuoteSim.h"
#include "tools/quotesim/market/MarketServer.h"
#include "wirelink/WirelinkTimings.h"

namespace {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::function<void()> g_action;

void CALLBACK RunAction(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(0, id);
    auto action = std::move(g_action);
    g_action = nullptr;
    if (action)
        action();
}

// Runs `action` from inside the next modal loop.
void During(std::function<void()> action)
{
    g_action = std::move(action);
    SetTimer(0, 0, 1, &RunAction);
}

}  // namespace

class SessionProgramTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        for (const char* f : {"StockBase.dat", "ad.dat"})
            std::filesystem::copy_file(std::string(QUOTARIS_HOME_TEMPLATE) + "/" + f, PathOf(f));
        std::filesystem::create_directories(PathOf("Data"));
        ASSERT_TRUE(StartServer(0, 60));
        qv::SetModuleFileNameForTests(std::u16string(WinPathU16()) + u"\\Quotaris");
        ResetEvent(theApp.m_hExitEvent);
        theApp.m_bQuitRequested = 0;
        theApp.m_nQuoteDate = 0;
        theApp.m_nQuoteTime = 0;
        // Short pauses between the attempts to log on again.
        WirelinkTimings t;
        t.relogonFirstMs = 100;
        t.relogonLongestMs = 400;
        WirelinkSetTimingsForTests(t);
    }
    void TearDown() override
    {
        if (::IsWindow(theApp.m_pMainWnd != nullptr ? theApp.m_pMainWnd->GetSafeHwnd() : 0))
            theApp.m_pMainWnd->DestroyWindow();
        theApp.m_pMainWnd = nullptr;
        SetEvent(theApp.m_hExitEvent);
        CRecvDataEngine::UnInstance();
        ResetEvent(theApp.m_hExitEvent);
        if (theApp.m_hSingleInstance != 0)
        {
            CloseHandle(theApp.m_hSingleInstance);
            theApp.m_hSingleInstance = 0;
        }
        if (theApp.m_hUpdateMutex != 0)
        {
            CloseHandle(theApp.m_hUpdateMutex);
            theApp.m_hUpdateMutex = 0;
        }
        qv::SetModuleFileNameForTests(u"");
        delete theApp.m_pLogonDlg;
        theApp.m_pLogonDlg = nullptr;
        StopServer();
        WirelinkSetTimingsForTests(WirelinkTimings());
        theApp.m_nAutoWX = 0;
        AppTest::TearDown();
    }

    bool StartServer(uint16_t port, int minute)
    {
        quotesim::Options o;
        o.port = port;
        sim = std::make_unique<quotesim::QuoteSim>(o);
        quotesim::MarketOptions options;
        options.seed = 5;
        options.batchSlice = 5000;
        server = std::make_unique<quotesim::MarketServer>(*sim, options);
        server->FixMinute(minute);
        return sim->Start();
    }
    void StopServer()
    {
        if (sim)
            sim->Stop();
        server.reset();
        sim.reset();
    }
    CMainFrame* Start(const std::string& list, const std::string& ip)
    {
        WriteSys("ServerList=" + list + "\r\nServerIp=" + ip + "\r\nPort=" + std::to_string(sim->Port()) +
                 "\r\nLastUpdate=" + std::to_string(theApp.GetServerDate()) + "\r\n");
        const char* argv[] = {"Quotaris", "--guest"};
        theApp.SetCommandLine(2, const_cast<char**>(argv));
        if (!theApp.InitInstance())
            return nullptr;
        return DYNAMIC_DOWNCAST(CMainFrame, theApp.m_pMainWnd);
    }
    // Pushes until the stock's record carries the server's last trade of its minute.
    bool QuotesFlow(CMainFrame* frame, int minute)
    {
        const quotesim::SimStock* s = server->Market().FindCode(quotesim::SIM_SH, "600010");
        if (s == nullptr)
            return false;
        const auto last = server->Market().Trades(*s, minute).back();
        return PumpUntil(
            [&] {
                server->PushRound();
                const QUOTEREC* r = frame->Find(u"600010", MARKET_SH);
                return r != nullptr && r->time == last.time && r->latest == last.price;
            },
            10000);
    }
    std::set<uint16_t> RequestTypes()
    {
        std::set<uint16_t> types;
        for (const quotesim::Request& r : sim->Requests())
            types.insert(r.type);
        return types;
    }

    // The server goes away under the running program and comes back on its port after a while.
    void KillAndRestart(const std::string& list, const std::string& ip)
    {
        CMainFrame* frame = Start(list, ip);
        ASSERT_NE(nullptr, frame);
        ASSERT_EQ(1, theApp.m_bLoggedOn);
        ASSERT_TRUE(QuotesFlow(frame, 60));
        CStatusWnd& status = frame->GetStatusBar();
        ASSERT_TRUE(PumpUntil([&] { return status.m_nConnectState == 3; }, 3000));
        const std::set<uint16_t> before = RequestTypes();

        const uint16_t port = sim->Port();
        StopServer();
        ASSERT_TRUE(PumpUntil([] { return theApp.m_bLoggedOn == 0 && theApp.m_bConnected == 0; }, 5000));
        ASSERT_TRUE(PumpUntil([&] { return status.m_nConnectState == 0; }, 3000));  // grey: offline
        // Some attempts go by with nobody there.
        PumpUntil([] { return false; }, 1200);

        ASSERT_TRUE(StartServer(port, 61));
        ASSERT_TRUE(PumpUntil([] { return theApp.m_bLoggedOn == 1 && theApp.m_bConnected == 1; }, 10000));
        EXPECT_EQ(0x2000, sim->Requests().at(0).type);
        ASSERT_TRUE(QuotesFlow(frame, 61));
        EXPECT_TRUE(PumpUntil([&] { return status.m_nConnectState == 3; }, 3000));
        // The standing requests of the start page are asked again: the order book of its stock
        // (its new trades are pushed) and the intraday minutes.
        for (uint16_t type : {0x2301, 0x2302})
        {
            EXPECT_TRUE(before.count(type)) << std::hex << type;
            EXPECT_TRUE(PumpUntil([&] { return RequestTypes().count(type) != 0; }, 5000)) << std::hex << type;
        }
    }

    std::unique_ptr<quotesim::QuoteSim> sim;
    std::unique_ptr<quotesim::MarketServer> server;
};

TEST_F(SessionProgramTest, QuotesFlowAgainAfterTheOneListedServerIsStoppedAndStartedAgain)
{
    KillAndRestart("quotesim;127.0.0.1;", "127.0.0.1");
}

TEST_F(SessionProgramTest, WithTwoListedServersTheAttemptsWalkBothUntilOneAnswers)
{
    // 127.0.0.2 answers nothing on quotesim's port (quotesim listens on 127.0.0.1 only).
    theApp.m_nAutoWX = 1;
    KillAndRestart("down;127.0.0.2;quotesim;127.0.0.1;", "127.0.0.1");
    EXPECT_EQ(CString(u"127.0.0.1"), theApp.GetServerIp());
}

TEST_F(SessionProgramTest, AfterLoggingOffTheLogonCommandAndTheCalculationsRunTheLogonDialog)
{
    CMainFrame* frame = Start("quotesim;127.0.0.1;", "127.0.0.1");
    ASSERT_NE(nullptr, frame);
    frame->SendMessage(WM_COMMAND, 33120, 0);  // 用户登出服务器
    ASSERT_TRUE(PumpUntil([] { return theApp.m_bLoggedOn == 0 && theApp.m_bConnected == 0; }, 5000));

    // A calculation asks for the logon first and leads to the dialog; left with "脱机使用".
    {
        qvtest::MessageBoxAnswers boxes({IDOK});
        HWND seen = 0;
        During([&] {
            seen = FindWindowW(nullptr, u"用户登录");
            if (seen != 0)
                PostMessageW(seen, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_FALSE(frame->CheckCalcPrecondition());
        EXPECT_NE((HWND)0, seen);
        ASSERT_EQ(1u, boxes.Texts().size());
        EXPECT_EQ(u"请先登录服务器，再使用本功能！", boxes.Texts()[0]);
        EXPECT_EQ(0, theApp.m_bLoggedOn);
    }

    // 用户登录服务器 from the menu: the dialog again; its guest button logs on, and quotes flow.
    HWND seen = 0;
    During([&] {
        seen = FindWindowW(nullptr, u"用户登录");
        if (seen != 0)
            PostMessageW(seen, WM_COMMAND, MAKEWPARAM(4, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, 32772, 0);
    EXPECT_NE((HWND)0, seen);
    EXPECT_EQ(1, theApp.m_bLoggedOn);
    EXPECT_EQ(1, theApp.m_bConnected);
    EXPECT_TRUE(QuotesFlow(frame, 60));
}
