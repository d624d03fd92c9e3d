// The logon against quotesim on loopback through the real engine and communication library:
// each user and fault of the server's table as the status text the user reads, the session
// flags and token, the saved values and the server list; a text too long for the cipher sends
// nothing; a cancel while busy ignores the late reply.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "platform/Conversions.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/Process.h"
#include "platform/Static.h"
#include "platform/Sync.h"
#include "quotaris/shell/LogonDlg.h"
#include "quotaris/shell/LogonSession.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/market/MarketServer.h"

namespace {} // namespace

class LogonSessionTest : public AppTest
{
protected:
    // The market server is attached before the simulator starts, and the port is read only after
    // the start. The engine's instance comes last, when address, port and a cleared exit event are
    // in place.
    void SetUp() override
    {
        AppTest::SetUp();
        WriteSys("AutoWX=1\r\n");
        quotesim::MarketOptions options;
        options.seed = 3;
        // The same text is expected in theApp.m_strServerList and in the ini after a successful
        // logon, so a change here must be made there too.
        options.serverList = "Sim;127.0.0.1;";
        server = std::make_unique<quotesim::MarketServer>(sim, options);
        ASSERT_TRUE(sim.Start());
        theApp.m_strServerIp = u"127.0.0.1";
        theApp.m_nPort = sim.Port();
        ResetEvent(theApp.m_hExitEvent);
        ASSERT_NE(nullptr, CRecvDataEngine::Instance(&theApp.m_comModule, &theApp.m_dataModule));
    }
    // The exit event is set before the engine is taken down and cleared again afterwards, so the
    // next test does not begin with it signalled. The simulator stops before the market server
    // built on it is destroyed.
    void TearDown() override
    {
        SetEvent(theApp.m_hExitEvent);
        CRecvDataEngine::UnInstance();
        ResetEvent(theApp.m_hExitEvent);
        sim.Stop();
        server.reset();
        AppTest::TearDown();
    }

    // One logon to its end: the session's state and status afterwards.
    CLogonSession::State LogOn(CLogonSession& session, const char16_t* user, const char16_t* password)
    {
        // The remember flag is fixed to false here; a test that needs it calls Start itself.
        EXPECT_TRUE(session.Start(user, password, false));
        // A failure ends in IDLE and a success in DONE. IDLE is also the state before a start, so
        // the wait means something only because Start has already left it. After 10 seconds the
        // wait gives up, and the state returned then fails the caller's checks.
        qvtest::PumpUntil(
            [&] { return session.GetState() == CLogonSession::IDLE || session.GetState() == CLogonSession::DONE; },
            10000);
        return session.GetState();
    }

    // Declared before the server, so it is destroyed after the object that was built on it.
    quotesim::QuoteSim sim;
    std::unique_ptr<quotesim::MarketServer> server;
};

// The loggedOn column drives the checks on state, flag, token and server list together, so a
// failed logon must leave no trace in any of them. theApp outlives each pass, which is why its
// fields are set again before every logon.
TEST_F(LogonSessionTest, EachUserAndFaultOfTheServer)
{
    struct Case
    {
        const char16_t* user;
        const char16_t* password;
        bool guestFull;
        const char16_t* status;
        bool loggedOn;
    } cases[] = {
        {u"demo", u"wrong", false, u"提示信息：密码不正确！", false},
        {u"nobody", u"x", false, u"提示信息：用户不存在！", false},
        {u"old", u"old", false, u"提示信息：用户帐号过期！", false},
        {u"busy", u"busy", false, u"提示信息：用户重复登陆！", false},
        {u"echo", u"echo", false, u"提示信息：无法登录，内部错误！", false},
        {u"longhex", u"longhex", false, u"提示信息：服务器忙，请稍后再试！", false},
        {u"longkey", u"longkey", false, u"提示信息：服务器忙，请稍后再试！", false},
        {u"badlist", u"badlist", false, u"提示信息：密码不正确！", false},
        {u"guest", u"guest", true, u"提示信息：免费在线用户已满，请稍后再试！", false},
        {u"guest", u"guest", false, u"提示信息：登录成功！正在获取初始数据，请稍候 ... ...", true},
        {u"demo", u"demo", false, u"提示信息：登录成功！正在获取初始数据，请稍候 ... ...", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CStringA(c.user)));
        // Set on every pass because the server is shared: guest is refused while this is true and
        // must get in on the next case.
        server->SetGuestFull(c.guestFull);
        // A list the server does not send, so that an untouched list can be told from a replaced
        // one.
        theApp.m_strServerList = u"Old;10.0.0.1;";
        theApp.m_strSessionParams.Empty();
        CLogonSession session;
        const CLogonSession::State state = LogOn(session, c.user, c.password);
        EXPECT_EQ(CString(c.status), session.GetStatus());
        EXPECT_EQ(c.loggedOn ? 1 : 0, theApp.m_bLoggedOn);
        EXPECT_EQ(c.loggedOn, state == CLogonSession::DONE);
        EXPECT_EQ(c.loggedOn, !theApp.m_strSessionParams.IsEmpty());
        // Only a success with a list changes the server list.
        EXPECT_EQ(CString(c.loggedOn ? u"Sim;127.0.0.1;" : u"Old;10.0.0.1;"), theApp.m_strServerList);
        if (c.loggedOn) {
            EXPECT_EQ(CString(c.user), theApp.m_strUserName);
            EXPECT_EQ(CString(u"arg1"), theApp.m_strConnectArg1);
            // The ampersand belongs to the value and must not cut it short, although the session
            // text also uses one as its separator.
            EXPECT_EQ(CString(u"arg2&more"), theApp.m_strConnectArg2);
            const std::string ini = Sys();
            EXPECT_NE(std::string::npos, ini.find("LastLogonName=" + std::string(CStringA(c.user))));
            EXPECT_NE(std::string::npos, ini.find("SavePwd=0"));
            EXPECT_NE(std::string::npos, ini.find("ServerList=Sim;127.0.0.1;"));
            // Without "remember" no password is kept in any form.
            EXPECT_EQ(std::string::npos, ini.find("SavedEncrpt"));
        }
        // Without this the demo logon, which follows the successful guest one, could pass its
        // check on the guest's flag.
        theApp.m_bLoggedOn = 0;
        theApp.m_bConnected = 0;
        // A failure drops the connection; the worker ends it before the user can try again.
        qvtest::PumpUntil([] { return false; }, 300);
    }
}

TEST_F(LogonSessionTest, ABareSuccessKeepsTheOldFieldsAndARememberedPasswordIsProtected)
{
    // Values the server does not send, planted so that the test can see whether the reply
    // overwrote them.
    theApp.m_strUserKey = u"oldkey";
    theApp.m_strConnectArg1 = u"old1";
    CLogonSession session;
    EXPECT_TRUE(session.Start(u"bare", u"bare", true));
    qvtest::PumpUntil(
        [&] { return session.GetState() == CLogonSession::DONE || session.GetState() == CLogonSession::IDLE; }, 10000);
    EXPECT_EQ(CLogonSession::DONE, session.GetState());
    EXPECT_EQ(CString(u"oldkey"), theApp.m_strUserKey);
    EXPECT_EQ(CString(u"old1"), theApp.m_strConnectArg1);
    // Decrypting the session text gives "bare", an ampersand and the key kept from before, so the
    // token is built from the old key when the reply brings none. The length is taken from the
    // wide string, which fits the narrow copy as long as each character converts to one byte.
    EXPECT_EQ(CString(u"bare&oldkey"),
              CCommonFun::DeEncrypt(CStringA(theApp.m_strSessionParams), theApp.m_strSessionParams.GetLength()));
    const std::string ini = Sys();
    EXPECT_NE(std::string::npos, ini.find("SavedEncrpt="));
    EXPECT_EQ(std::string::npos, ini.find("SavePwd=0"));
}

// The server's logon count is taken first, so that the last check covers both sessions together.
TEST_F(LogonSessionTest, TooLongTextsSendNothingAndACancelIgnoresTheLateReply)
{
    const int before = server->LogonCount();
    {
        // Start reports the long name in a message box; the prepared IDOK answers it so that the
        // test does not wait for a user.
        qvtest::MessageBoxAnswers boxes({IDOK});
        CLogonSession session;
        EXPECT_FALSE(session.Start(CString(std::u16string(250, u'u').c_str()), u"password", false));
        ASSERT_EQ(1u, boxes.Texts().size());
        EXPECT_EQ(u"您输入的用户名或密码太长！", boxes.Texts()[0]);
        EXPECT_EQ(CLogonSession::IDLE, session.GetState());
    }
    CLogonSession session;
    EXPECT_TRUE(session.Start(u"demo", u"demo", false));
    // The test pumps no messages between Start and Cancel, so the cancel meets a logon that is
    // still under way.
    session.Cancel();
    EXPECT_EQ(CString(u"提示信息：操作被取消！"), session.GetStatus());
    // The condition is never true, so this pumps for the full 300 ms and gives a late reply time
    // to arrive and be ignored.
    qvtest::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(CLogonSession::IDLE, session.GetState());
    EXPECT_EQ(0, theApp.m_bLoggedOn);
    // The long name may add nothing, while the cancelled logon may or may not have reached the
    // server before the cancel; hence at most one more.
    EXPECT_LE(server->LogonCount(), before + 1);
}

// The dialog over the session, driven by its buttons' clicks while it runs modally.
class ScriptedLogonDlg : public CLogonDlg
{
public:
    // Runs once the dialog is up, inside its modal loop. DoModal returns only when the dialog
    // ends, so a script must close it or start something that does.
    std::function<void(ScriptedLogonDlg&)> script;
    BOOL OnInitDialog() override
    {
        const BOOL result = CLogonDlg::OnInitDialog();
        // Posted rather than called, so the script starts from the message loop after the
        // initialisation has finished, with the focus already settled.
        PostMessage(WM_APP + 7);
        return result;
    }
    // A button's click as the dialog receives it.
    void ClickItem(int id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(m_hWnd, id)); }
    CString Text(int id)
    {
        CString t;
        GetDlgItemText(id, t);
        return t;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Without a script the message goes on to the base class like any other.
        if (message == WM_APP + 7 && script) {
            script(*this);
            return 0;
        }
        return CLogonDlg::WindowProc(message, wParam, lParam);
    }
};

TEST_F(LogonSessionTest, TheGuestButtonEndsTheDialogOnTheMarketTable)
{
    std::filesystem::copy_file(std::string(QUOTARIS_HOME_TEMPLATE) + "/ad.dat", PathOf("ad.dat"));
    qvtest::MessageBoxAnswers boxes({IDOK});
    ScriptedLogonDlg dlg;
    dlg.script = [](ScriptedLogonDlg& d) {
        // The user's own click on "免费直接进入", after a look at the dialog as it opens.
        ::RedrawWindow(d.m_hWnd, nullptr, 0, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        qvtest::PumpMessages();
        qvtest::SaveWindowPng(d.m_hWnd, "LogonDlg_open");
        HWND guest = ::GetDlgItem(d.m_hWnd, 4);
        ASSERT_TRUE(::IsWindowVisible(guest));
        RECT rc;
        ::GetClientRect(guest, &rc);
        // Click takes client coordinates, so half the client width and height is the middle of the
        // button.
        qvtest::Click(guest, rc.right / 2, rc.bottom / 2);
    };
    // The script never closes the dialog; IDOK comes from the guest logon succeeding.
    EXPECT_EQ(IDOK, dlg.DoModal());
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ(u"欢迎使用Velmar证券分析决策系统！免费用户可使用行情与分析的基本功能。", boxes.Texts()[0]);
    EXPECT_EQ(1, theApp.m_bLoggedOn);
    EXPECT_EQ(CString(u"guest"), theApp.m_strUserName);
}

// "通讯设置" opens the communication settings over the logon dialog; the logon goes on after it.
TEST_F(LogonSessionTest, TheSettingsButtonOpensTheCommunicationSettings)
{
    // Static because the timer callback must convert to a plain function pointer, and a lambda
    // that captures cannot.
    static HWND seen = 0;
    // A static keeps its value if the test is repeated in one process, so it is cleared on each
    // run.
    seen = 0;
    ScriptedLogonDlg dlg;
    dlg.script = [](ScriptedLogonDlg& d) {
        ::SetTimer(d.m_hWnd, 77, 50, [](HWND, UINT, UINT_PTR, DWORD) {
            HWND settings = ::FindWindowW(nullptr, u"通讯设置");
            if (settings != 0 && ::IsWindowVisible(settings)) {
                seen = settings;
                ::PostMessageW(settings, WM_COMMAND, IDCANCEL, 0);
            }
        });
        // The click returns only when the settings window has closed. The timer therefore has to
        // be running beforehand; its ticks arrive through the settings window's own message loop
        // and cancel it from there.
        d.ClickItem(3);
        ::KillTimer(d.m_hWnd, 77);
        d.ClickItem(IDCANCEL);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_NE((HWND)0, seen);
}

// The name of the last logon is filled in: the dialog opens with the focus in the password, so
// what the user types first is the password.
TEST_F(LogonSessionTest, WithTheLastNameFilledInTheTypedPasswordGoesIntoThePassword)
{
    WriteSys("AutoWX=1\r\nLastLogonName=demo\r\n");
    ScriptedLogonDlg dlg;
    int focus = 0;
    CString name, password;
    dlg.script = [&](ScriptedLogonDlg& d) {
        // Read before any key is sent, so it is the focus the dialog chose itself.
        focus = ::GetDlgCtrlID(::GetFocus());
        for (const char16_t* c = u"demo"; *c != 0; ++c) {
            const char16_t one[2] = {*c, 0};
            // The virtual key is the capital letter's code: for 'd', 100 - 97 + 65 = 68, which is
            // 'D'. The character travels beside it as text. Asking for the focus at each key sends
            // it where a user's typing would go.
            qvtest::Key(::GetFocus(), (UINT)(*c - u'a' + 'A'), one);
        }
        // Both fields are read while the dialog still exists. Keys that went astray would leave
        // the password empty and change the name.
        name = d.Text(1000);
        password = d.Text(1001);
        d.ClickItem(IDCANCEL);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(1001, focus);
    EXPECT_EQ(CString(u"demo"), name);
    EXPECT_EQ(CString(u"demo"), password);
}

TEST_F(LogonSessionTest, OfflineWhileALogonRunsCancelsItThenEndsTheDialog)
{
    ScriptedLogonDlg dlg;
    CString cancelled;
    dlg.script = [&](ScriptedLogonDlg& d) {
        d.SetDlgItemText(1000, u"demo");
        d.SetDlgItemText(1001, u"demo");
        d.ClickItem(IDOK);
        EXPECT_EQ(CString(u"取消"), d.Text(IDCANCEL));
        // One button has two roles: while a logon runs, it cancels and the dialog stays open; when
        // idle, it ends the dialog. The caption checked before and after follows that change.
        d.ClickItem(IDCANCEL);
        // The status text is copied now because the next click closes the dialog.
        cancelled = d.Text(1006);
        EXPECT_EQ(CString(u"脱机使用"), d.Text(IDCANCEL));
        d.ClickItem(IDCANCEL);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(CString(u"提示信息：操作被取消！"), cancelled);
    EXPECT_EQ(0, theApp.m_bLoggedOn);
}

namespace {

std::vector<std::string> g_opened;
// Takes the place of the URL launcher: it notes the address and reports success. The list is
// global because the launcher is installed as a plain function.
bool RecordOpened(const char* url, void*)
{
    g_opened.push_back(url);
    return true;
}

} // namespace

TEST_F(LogonSessionTest, TheBannerShowsItsPictureTheHandCursorAndOpensTheProductSite)
{
    WriteSys("ProductSite=http://site.example/home\r\n");
    g_opened.clear();
    QvSetUrlLauncherForTests(&RecordOpened, nullptr);
    HBITMAP shown = 0;
    HCURSOR over = 0, beside = 0;
    ScriptedLogonDlg dlg;
    dlg.script = [&](ScriptedLogonDlg& d) {
        HWND banner = ::GetDlgItem(d.m_hWnd, 1007);
        // Asks the static control for its bitmap; a null handle would mean that the banner has no
        // picture.
        shown = (HBITMAP)::SendMessageW(banner, STM_GETIMAGE, IMAGE_BITMAP, 0);
        qvtest::MouseMove(banner, 20, 20);
        over = ::GetCursor();
        // The status text serves as the place beside the banner, where the hand must not remain.
        qvtest::MouseMove(::GetDlgItem(d.m_hWnd, 1006), 5, 5);
        beside = ::GetCursor();
        qvtest::Click(banner, 20, 20);
        d.ClickItem(IDCANCEL);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    // Removed before the checks, since a failing ASSERT leaves the test at once and would keep the
    // recorder installed for later tests.
    QvSetUrlLauncherForTests(nullptr, nullptr);
    EXPECT_NE((HBITMAP)0, shown);
    // Handles can be compared because LoadCursorW gives the same shared handle each time for one
    // resource. Two null handles would match as well, so the next check rules that out.
    EXPECT_EQ(::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(136)), over);
    EXPECT_NE((HCURSOR)0, over);
    EXPECT_NE(over, beside);
    ASSERT_EQ(1u, g_opened.size());
    EXPECT_EQ("http://site.example/home", g_opened[0]);
}
