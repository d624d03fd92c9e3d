// The session under faults, in-process against quotesim on loopback: the server stopped under the
// running program and started again on its port (one listed host, or two with switching), after a
// guest start, a start through the logon dialog with a typed name and password, and a log-off and
// logon again through the menu; and the logon dialog run again from the frame after the user
// logged off.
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
#include "quotaris/services/CommandIds.h"
#include "quotaris/shell/LogonDlg.h"
#include "quotaris/quotes/StockListWnd.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/ShownPixels.h"
#include "testing/UiInput.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/QuoteSim.h"
#include "tools/quotesim/market/MarketServer.h"
#include "wirelink/WirelinkTimings.h"

namespace {

// Runs `action` with the logon dialog once it is on the screen (start-up runs other loops first).
void InLogonDialog(std::function<void(HWND)> action)
{
    qvtest::InNextModalLoop([action] {
        HWND dialog = FindWindowW(nullptr, u"用户登录");
        if (dialog != 0 && IsWindowVisible(dialog))
            action(dialog);
        else
            InLogonDialog(action);
    });
}

// Typed on the keyboard: each key goes where the focus is.
void Type(const char16_t* text)
{
    for (const char16_t* c = text; *c != 0; ++c) {
        const char16_t one[2] = {*c, 0};
        const UINT vk = *c >= u'a' && *c <= u'z' ? (UINT)(*c - u'a' + 'A') : (UINT)*c;
        qvtest::Key(GetFocus(), vk, one);
    }
}

void ClickCentre(HWND h)
{
    RECT rc {};
    GetClientRect(h, &rc);
    qvtest::Click(h, rc.right / 2, rc.bottom / 2);
}

// The user's logon in the dialog: a click into the name (whatever it shows is deleted), the name
// typed, a click into the password, the password typed, a click on "VIP登录".
void LogOnInDialog(HWND dialog, const char16_t* user, const char16_t* password)
{
    ClickCentre(GetDlgItem(dialog, 1000));
    qvtest::Key(GetFocus(), VK_END);
    for (int i = 0; i < 16; ++i)
        qvtest::Key(GetFocus(), VK_BACK);
    Type(user);
    ClickCentre(GetDlgItem(dialog, 1001));
    Type(password);
    ClickCentre(GetDlgItem(dialog, IDOK));
}

} // namespace

class SessionProgramTest : public AppTest, protected QuoteSimHost
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        qvtest::CopyShippedFiles(PathOf(""));
        std::filesystem::create_directories(PathOf("Data"));
        ASSERT_TRUE(StartServer(0, 60));
        qvtest::ReadyForStart(WinPathU16());
        // A program of an earlier test that ended leaves its quit behind, which would end the
        // logon dialog's modal loop at once.
        MSG quit;
        while (PeekMessageW(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        // Short pauses between the attempts to log on again.
        WirelinkTimings t;
        t.relogonFirstMs = 100;
        t.relogonLongestMs = 400;
        WirelinkSetTimingsForTests(t);
    }
    void TearDown() override
    {
        qvtest::EndProgram();
        qv::SetModuleFileNameForTests(u"");
        delete theApp.m_pLogonDlg;
        theApp.m_pLogonDlg = nullptr;
        StopServer();
        WirelinkSetTimingsForTests(WirelinkTimings());
        theApp.m_nAutoWX = 0;
        AppTest::TearDown();
    }

    // A guest start, or one through the logon dialog, which the test fills in meanwhile.
    CMainFrame* Start(const std::string& list, const std::string& ip, bool guest = true)
    {
        WriteSys("ServerList=" + list + "\r\nServerIp=" + ip + "\r\nPort=" + std::to_string(sim->Port()) +
                 "\r\nLastUpdate=" + std::to_string(theApp.GetServerDate()) + "\r\n");
        const char* argv[] = {"Quotaris", "--guest"};
        theApp.SetCommandLine(guest ? 2 : 1, const_cast<char**>(argv));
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
        return qvtest::PumpUntil(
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
        ASSERT_TRUE(qvtest::PumpUntil([&] { return status.m_nConnectState == 3; }, 3000));
        const std::set<uint16_t> before = RequestTypes();

        const uint16_t port = sim->Port();
        StopServer();
        ASSERT_TRUE(qvtest::PumpUntil([] { return theApp.m_bLoggedOn == 0 && theApp.m_bConnected == 0; }, 5000));
        ASSERT_TRUE(qvtest::PumpUntil([&] { return status.m_nConnectState == 0; }, 3000)); // grey: offline
        // Some attempts go by with nobody there.
        qvtest::PumpUntil([] { return false; }, 1200);

        ASSERT_TRUE(StartServer(port, 61));
        ASSERT_TRUE(qvtest::PumpUntil([] { return theApp.m_bLoggedOn == 1 && theApp.m_bConnected == 1; }, 10000));
        EXPECT_EQ(0x2000, sim->Requests().at(0).type);
        ASSERT_TRUE(QuotesFlow(frame, 61));
        EXPECT_TRUE(qvtest::PumpUntil([&] { return status.m_nConnectState == 3; }, 3000));
        // The standing requests of the start page are asked again: the order book of its stock
        // (its new trades are pushed) and the intraday minutes.
        for (uint16_t type : {0x2301, 0x2302}) {
            EXPECT_TRUE(before.count(type)) << std::hex << type;
            EXPECT_TRUE(qvtest::PumpUntil([&] { return RequestTypes().count(type) != 0; }, 5000)) << std::hex << type;
        }
    }

    // A list from the menu, once quotesim has its subscription.
    CStockListWnd* OpenList(CMainFrame* frame, UINT command)
    {
        const size_t subscriptions = server->ListSubscriptionCount();
        frame->SendMessage(WM_COMMAND, command, 0);
        qvtest::PumpMessages();
        CStockListWnd* unit = FindList(frame->MDIGetActive());
        if (unit == nullptr ||
            !qvtest::PumpUntil([&] { return server->ListSubscriptionCount() > subscriptions; }, 5000))
            return nullptr;
        return unit;
    }
    static CStockListWnd* FindList(CWnd* parent)
    {
        if (parent == nullptr)
            return nullptr;
        for (CWnd* c = parent->GetWindow(GW_CHILD); c != nullptr; c = c->GetWindow(GW_HWNDNEXT)) {
            if (auto* list = DYNAMIC_DOWNCAST(CStockListWnd, CWnd::FromHandlePermanent(c->GetSafeHwnd()));
                list != nullptr && list->IsWindowVisible())
                return list;
            if (CStockListWnd* inner = FindList(c))
                return inner;
        }
        return nullptr;
    }

    // The connection icon's pixels as the status bar shows them.
    static std::vector<uint32_t> IconShown(CStatusWnd& status)
    {
        const qvtest::ShownImage shown = qvtest::ShownPixels(status.GetSafeHwnd());
        std::vector<uint32_t> icon;
        const CRect& r = status.m_rcConnect;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                icon.push_back(shown.At(x, y));
        return icon;
    }

    // The user's session (however it was logged on) with 上证A股 shown: the server goes away, the
    // icon turns grey, and once the server is back on its port the program logs on again by itself
    // and everything shown is asked for again.
    void ServerGoesAndComesBack(CMainFrame* frame)
    {
        ASSERT_EQ(1, theApp.m_bLoggedOn);
        CStatusWnd& status = frame->GetStatusBar();
        ASSERT_TRUE(qvtest::PumpUntil([&] { return status.m_nConnectState == 3; }, 3000));
        CStockListWnd* unit = OpenList(frame, ID_QUOTES_SH_A);
        ASSERT_NE(nullptr, unit);
        CStockListBodyItem* row = unit->GetList().GetRows()->GetHashItem(u"18515.600010");
        ASSERT_NE(nullptr, row);
        ASSERT_TRUE(QuotesFlow(frame, 60));
        const std::vector<uint32_t> online = IconShown(status);

        const uint16_t port = sim->Port();
        StopServer();
        ASSERT_TRUE(qvtest::PumpUntil([] { return theApp.m_bLoggedOn == 0 && theApp.m_bConnected == 0; }, 5000));
        EXPECT_TRUE(qvtest::PumpUntil([&] { return IconShown(status) != online; }, 5000))
            << "the icon on the screen turns grey";
        qvtest::PumpUntil([] { return false; }, 1200);

        ASSERT_TRUE(StartServer(port, 61));
        ASSERT_TRUE(qvtest::PumpUntil([] { return theApp.m_bLoggedOn == 1 && theApp.m_bConnected == 1; }, 10000));
        EXPECT_TRUE(qvtest::PumpUntil([&] { return IconShown(status) == online; }, 5000)) << "the icon turns online";
        // The list on the screen subscribes again and shows the pushes of the new minute; the
        // order book of the start page's stock is asked again.
        EXPECT_TRUE(qvtest::PumpUntil([&] { return server->ListSubscriptionCount() > 0; }, 5000))
            << "the list subscribes";
        EXPECT_TRUE(qvtest::PumpUntil([&] { return RequestTypes().count(0x2301) != 0; }, 5000)) << "the order book";
        const quotesim::SimStock* s = server->Market().FindCode(quotesim::SIM_SH, "600010");
        ASSERT_NE(nullptr, s);
        const float later = server->Market().PriceAt(*s, 61);
        ASSERT_NE(later, server->Market().PriceAt(*s, 60));
        EXPECT_TRUE(qvtest::PumpUntil(
            [&] {
                server->PushRound();
                return (float)row->m_pSubItems->m_cells[3]->GetValue() == later;
            },
            10000))
            << "the list follows the pushes";
        // A list opened afterwards subscribes.
        EXPECT_NE(nullptr, OpenList(frame, ID_QUOTES_SZ_A)) << "深证A股 subscribes";
    }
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

TEST_F(SessionProgramTest, AStartThroughTheLogonDialogComesBackWithTheServer)
{
    InLogonDialog([](HWND dialog) { LogOnInDialog(dialog, u"demo", u"demo"); });
    CMainFrame* frame = Start("quotesim;127.0.0.1;", "127.0.0.1", false);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(CString(u"demo"), theApp.m_strUserName);
    ServerGoesAndComesBack(frame);
}

TEST_F(SessionProgramTest, ALogonAgainThroughTheMenuAfterALogOffComesBackWithTheServer)
{
    CMainFrame* frame = Start("quotesim;127.0.0.1;", "127.0.0.1");
    ASSERT_NE(nullptr, frame);
    frame->SendMessage(WM_COMMAND, ID_USER_LOGOUT, 0); // 用户登出服务器
    ASSERT_TRUE(qvtest::PumpUntil([] { return theApp.m_bLoggedOn == 0 && theApp.m_bConnected == 0; }, 5000));
    InLogonDialog([](HWND dialog) { LogOnInDialog(dialog, u"demo", u"demo"); });
    frame->SendMessage(WM_COMMAND, ID_USER_LOGON, 0); // 用户登录服务器
    ASSERT_EQ(1, theApp.m_bLoggedOn);
    EXPECT_EQ(CString(u"demo"), theApp.m_strUserName);
    ServerGoesAndComesBack(frame);
}

TEST_F(SessionProgramTest, AfterLoggingOffTheLogonCommandAndTheCalculationsRunTheLogonDialog)
{
    CMainFrame* frame = Start("quotesim;127.0.0.1;", "127.0.0.1");
    ASSERT_NE(nullptr, frame);
    frame->SendMessage(WM_COMMAND, ID_USER_LOGOUT, 0); // 用户登出服务器
    ASSERT_TRUE(qvtest::PumpUntil([] { return theApp.m_bLoggedOn == 0 && theApp.m_bConnected == 0; }, 5000));

    // A calculation asks for the logon first and leads to the dialog; left with "脱机使用".
    {
        qvtest::MessageBoxAnswers boxes({IDOK});
        HWND seen = 0;
        qvtest::InNextModalLoop([&] {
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
    qvtest::InNextModalLoop([&] {
        seen = FindWindowW(nullptr, u"用户登录");
        if (seen != 0)
            PostMessageW(seen, WM_COMMAND, MAKEWPARAM(IDC_LOGON_GUEST, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, ID_USER_LOGON, 0);
    EXPECT_NE((HWND)0, seen);
    EXPECT_EQ(1, theApp.m_bLoggedOn);
    EXPECT_EQ(1, theApp.m_bConnected);
    EXPECT_TRUE(QuotesFlow(frame, 60));
}
