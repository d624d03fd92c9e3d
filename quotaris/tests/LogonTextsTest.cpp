// The logon exchange's texts (request, reply, session token) within the cipher's limit, the
// data module's hand-over of a reply to the logon dialog, the automatic re-logon, and the
// signal thread's notifications.
#include <cstring>

#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "quotaris/shell/LogonReply.h"
#include "quotaris/tests/AppFixture.h"
#include "tickvault/EngineKinds.h"

namespace {

// Builds a reply in the form the reader receives: the enciphered text, a NUL, then optionally a
// plain server list with its own NUL. The terminators are part of the string, so size() is the
// length to hand on.
std::string Reply(const char* plain, const char* list = nullptr)
{
    std::string r = std::string(CStringA(CCommonFun::Encrypt(plain)));
    r.push_back('\0');
    if (list != nullptr) {
        r += list;
        r.push_back('\0');
    }
    return r;
}

LRESULT CALLBACK QuietProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

TEST_F(AppTest, LogonTextsStayWithinTheCiphersLimit)
{
    CStringA request;
    ASSERT_TRUE(BuildLogonRequest(u"demo", u"demo", 12345, request));
    // The prefix is 24 characters long, which is why the hex text is cut out with Mid(24).
    EXPECT_EQ(0, request.Find("newstocklogin.do?params="));
    const CString hex(request.Mid(24));
    EXPECT_EQ(CString(u"demo&demo&12345"), CCommonFun::DeEncrypt(CStringA(hex), hex.GetLength()));

    // 256 bytes go, 257 do not; a Chinese character is two bytes of the code page.
    const CString name(std::u16string(240, u'a').c_str());
    EXPECT_TRUE(BuildLogonRequest(name, u"pw", 123456, request));       // 240+1+2+1+6 = 250
    EXPECT_TRUE(BuildLogonRequest(name, u"pwpwpwpw", 123456, request)); // 256
    EXPECT_FALSE(BuildLogonRequest(name, u"pwpwpwpwp", 123456, request));
    // Five characters make ten bytes: 240+1+10+1+6 = 258. Counting characters instead would give
    // 253 and wrongly let it pass.
    EXPECT_FALSE(BuildLogonRequest(name, u"密码密码密", 123456, request));

    CString token;
    EXPECT_TRUE(BuildSessionToken(u"demo", u"key", token));
    EXPECT_EQ(CString(u"demo&key"), CCommonFun::DeEncrypt(CStringA(token), token.GetLength()));
    // "demo&" takes 5 bytes, so a key of 252 gives 257, one over the limit.
    EXPECT_FALSE(BuildSessionToken(u"demo", CString(std::u16string(252, u'k').c_str()), token));
}

TEST_F(AppTest, LogonRepliesAreReadFieldByField)
{
    // The first text has ten pieces but counts nine fields, because the ninth keeps the rest,
    // separators included. The result word is matched by case, so "Success" is unknown although
    // its echo is still read.
    struct Case
    {
        const char* plain;
        int result;
        const char16_t* echo;
        const char16_t* arg2;
        int fields;
    } cases[] = {
        {"success&demo&k&0&0&20260105093000&0&a1&a2&more", LOGON_SUCCESS, u"demo", u"a2&more", 9},
        {"success_first&first&k", LOGON_FIRST, u"first", u"", 3},
        {"success", LOGON_SUCCESS, u"", u"", 1},
        {"errpwd&demo", LOGON_ERRPWD, u"demo", u"", 2},
        {"Success&demo", LOGON_UNKNOWN, u"demo", u"", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const std::string r = Reply(c.plain);
        CLogonReply reply;
        // Read succeeds for refusals and unknown words too; only Result tells whether the logon
        // was accepted.
        ASSERT_TRUE(reply.Read(r.data(), (int)r.size()));
        EXPECT_EQ(c.result, reply.Result());
        EXPECT_EQ(CString(c.echo), reply.m_strEcho);
        EXPECT_EQ(CString(c.arg2), reply.m_strConnectArg2);
        EXPECT_EQ(c.fields, reply.m_nFields);
        EXPECT_FALSE(reply.m_bHasServerList);
    }
    const std::string withList = Reply("success&demo", CStringA(CString(u"甲;1.1.1.1;")));
    CLogonReply reply;
    ASSERT_TRUE(reply.Read(withList.data(), (int)withList.size()));
    EXPECT_TRUE(reply.m_bHasServerList);
    EXPECT_EQ(CString(u"甲;1.1.1.1;"), reply.m_strServerList);
    __time64_t when = 0;
    // This reply has only two fields, so there is no server time to give.
    EXPECT_FALSE(reply.GetServerTime(when));

    // Unreadable: 264 hex characters, a length not a multiple of 8, no hex at all.
    const std::string tooLong = std::string(264, 'A') + std::string(1, '\0');
    // 264 is a multiple of 8, so this one is refused for its length alone.
    EXPECT_FALSE(reply.Read(tooLong.data(), (int)tooLong.size()));
    // The length of 8 counts the NUL, leaving seven hex characters.
    EXPECT_FALSE(reply.Read("ABCDEF0", 8));
    EXPECT_FALSE(reply.Read("", 1));
    EXPECT_FALSE(reply.Read(nullptr, 0));
}

TEST_F(AppTest, AReplyGoesToTheLogonDialogAsABoundedCopyOfItsOwn)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = QuietProc;
    wc.lpszClassName = u"LogonReplyProbe";
    RegisterClassW(&wc);
    const HWND probe = CreateWindowExW(0, u"LogonReplyProbe", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, nullptr);
    ASSERT_NE(0u, probe);
    theApp.m_hLogonWnd = probe;

    std::string big(2000, 'x');
    theApp.m_dataModule.OnLogonReply(big.data(), (int)big.size());
    MSG msg = {};
    // The filter takes only this message, and peeking fails at once instead of hanging when
    // nothing was posted.
    ASSERT_TRUE(PeekMessageW(&msg, probe, WM_SERVERREPLY, WM_SERVERREPLY, PM_REMOVE));
    // The message carries ownership: whoever takes it must release the copy with delete[].
    char* copy = reinterpret_cast<char*>(msg.wParam);
    // 2000 bytes are cut to 1023, with a terminator after them.
    EXPECT_EQ(1023, (int)msg.lParam);
    EXPECT_EQ(1023u, strlen(copy));
    EXPECT_NE((void*)big.data(), (void*)copy);
    delete[] copy;

    // A post that cannot go frees its copy (ASan would see a leak otherwise, and the flags stay).
    DestroyWindow(probe);
    // m_hLogonWnd still holds the destroyed window's handle, so the post fails.
    theApp.m_dataModule.OnLogonReply("abc", 3);
    EXPECT_EQ(0, theApp.m_bLoggedOn);
}

TEST_F(AppTest, AutomaticRelogonsCheckTheWordAndTheName)
{
    theApp.m_strUserName = u"demo";
    theApp.m_strUserKey = u"old";
    theApp.m_strSessionParams = u"TOKEN";
    // The whole first word must match, so "successful" is refused. A name must equal the user's,
    // but a bare "success" without one is accepted.
    struct Case
    {
        const char* plain;
        bool accepted;
    } cases[] = {
        {"success&demo&newkey", true},   {"success_first&demo&newkey", true}, {"success", true},
        {"success&other&newkey", false}, {"successful&demo&newkey", false},   {"errpwd&demo", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        // An accepted reply replaces the token, so it is reset here; otherwise a refused case
        // would seem to have changed it.
        theApp.m_strSessionParams = u"TOKEN";
        const std::string r = Reply(c.plain);
        EXPECT_EQ(c.accepted, CDataDllModule::AcceptRelogon(r.data(), (int)r.size()));
        EXPECT_EQ(c.accepted, theApp.m_strSessionParams != u"TOKEN");
    }
    // A key that makes the token too long is an unreadable reply.
    const std::string longKey = std::string("success&demo&") + std::string(250, 'k');
    EXPECT_FALSE(CDataDllModule::AcceptRelogon(Reply(longKey.c_str()).data(), 600));
    // Without "success" nothing changes.
    theApp.m_dataModule.OnLogonReply(Reply("errpwd&demo").data(), 40);
    EXPECT_EQ(0, theApp.m_bLoggedOn);
}

TEST_F(AppTest, SignalThreadNotificationsNeverBlockWithoutAThread)
{
    theApp.m_pSignalThread = nullptr;
    EXPECT_EQ(0, theApp.m_dataModule.NotifyWindow(NOTIFY_SIGNAL_THREAD, WM_DATA_NOTIFY, 1, 0));

    // A thread that does not answer is waited for at most the bound.
    CWinThread* thread = AfxBeginThread(
        [](LPVOID) -> UINT {
            // The thread has no message loop and so cannot answer. 400 ms outlasts the 50 ms bound
            // but ends well within the 5000 ms one, so one thread serves both checks.
            Sleep(400);
            return 0;
        },
        nullptr);
    ASSERT_NE(nullptr, thread);
    // Keeps MFC from deleting the object when the thread ends; its handle is still waited on and
    // the object deleted below.
    thread->m_bAutoDelete = FALSE;
    theApp.m_pSignalThread = thread;
    // The bound is static and shared with other tests, so it is saved here and put back
    // afterwards.
    const DWORD old = CDataDllModule::s_nSignalWaitMs;
    CDataDllModule::s_nSignalWaitMs = 50;
    EXPECT_EQ((int)WAIT_TIMEOUT, theApp.m_dataModule.NotifyWindow(NOTIFY_SIGNAL_THREAD, WM_USER + 1, 0, 0));
    // Its end releases the wait.
    CDataDllModule::s_nSignalWaitMs = 5000;
    // This result comes from the thread's end, not from an answer, and long before the 5000 ms are
    // over.
    EXPECT_EQ((int)WAIT_OBJECT_0 + 2, theApp.m_dataModule.NotifyWindow(NOTIFY_SIGNAL_THREAD, WM_USER + 1, 0, 0));
    CDataDllModule::s_nSignalWaitMs = old;
    // Cleared before the delete so that the application keeps no pointer to a dead object.
    theApp.m_pSignalThread = nullptr;
    WaitForSingleObject(thread->m_hThread, INFINITE);
    delete thread;
}
