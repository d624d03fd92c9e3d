/*
 * Runs one logon at a time, from request to market table, moving from IDLE to BUSY on Start, to
 * WAITING on a successful reply and to DONE when the table's notice arrives. Replies come to the
 * session's own message-only window or to one set by SetReplyWindow, whose owner must pass them to
 * OnServerReply and OnEngineData. theApp.m_hLogonWnd is shared with the rest of the program: the
 * session claims it in Start and gives it up once the reply arrives or the session ends.
 */
#include "quotaris/shell/LogonSession.h"

#include <cstring>
#include <vector>

#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/Time.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/services/BuiltInSettings.h"
#include "quotaris/shell/ComDllModule.h"
#include "quotaris/shell/LogonReply.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/SavedSecret.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/Profile.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/WindowReplies.h"

namespace {

const char16_t kClassName[] = u"QuotarisLogonSession";

CRecvDataEngine* Engine() { return CRecvDataEngine::Instance(nullptr, nullptr); }

// A server list counts only when it names at least one server with a host.
bool ListHasHost(const CString& list)
{
    // The host stands between the first two semicolons: "A;h;" has them at 1 and 3 and counts,
    // "A;;" at 1 and 2 does not.
    const int first = list.Find(u';');
    if (first < 0)
        return false;
    const int second = list.Find(u';', first + 1);
    return second > first + 1;
}

} // namespace

CString CLogonSession::GuestUser() { return CQuotarisApp::GetSetting(u"GuestUser", builtin::kGuestUser); }

CString CLogonSession::GuestPassword() { return CQuotarisApp::GetSetting(u"GuestPassword", builtin::kGuestPassword); }

CLogonSession::CLogonSession()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = WndProc;
        wc.lpszClassName = kClassName;
        RegisterClassW(&wc);
        registered = true;
    }
    // The this pointer travels as the creation parameter, and WndProc stores it on WM_NCCREATE.
    // Until SetReplyWindow is called, replies come to this window.
    m_hWnd = CreateWindowExW(0, kClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, this);
    m_hReply = m_hWnd;
}

// Zero returns the replies to the session's own window. An outstanding claim moves along, so
// theApp.m_hLogonWnd does not keep naming a window that is being closed.
void CLogonSession::SetReplyWindow(HWND window)
{
    m_hReply = window != 0 ? window : m_hWnd;
    if (m_bAwaitingReply)
        theApp.m_hLogonWnd = m_hReply;
}

void CLogonSession::ReleaseReplies()
{
    // From here on a logon reply is the communication library's own re-logon, which the data
    // module takes: a session that kept the application's reply window would swallow it.
    if (m_bAwaitingReply && theApp.m_hLogonWnd == m_hReply)
        theApp.m_hLogonWnd = 0;
    m_bAwaitingReply = false;
}

CLogonSession::~CLogonSession()
{
    ReleaseReplies();
    if (m_hWnd != 0) {
        // Replies posted and not yet read go with the window; their copies are freed here.
        MSG msg;
        while (PeekMessageW(&msg, m_hWnd, WM_SERVERREPLY, WM_SERVERREPLY, PM_REMOVE))
            delete[] reinterpret_cast<char*>(msg.wParam);
        DestroyWindow(m_hWnd);
    }
}

LRESULT CALLBACK CLogonSession::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)cs->lpCreateParams);
    }
    // Null for messages that arrive before WM_NCCREATE, hence the checks below.
    auto* self = reinterpret_cast<CLogonSession*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && message == WM_SERVERREPLY) {
        self->OnServerReply(reinterpret_cast<char*>(wParam), (int)lParam);
        return 0;
    }
    if (self != nullptr && message == WM_DATA_NOTIFY) {
        self->OnEngineData(wParam, lParam);
        return 0;
    }
    // Reached only without a session object; the reply's copy has no other owner then.
    if (message == WM_SERVERREPLY)
        delete[] reinterpret_cast<char*>(wParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool CLogonSession::StartGuest() { return Start(GuestUser(), GuestPassword(), false); }

bool CLogonSession::Start(const CString& user, const CString& password, bool rememberPassword)
{
    CStringA request;
    // Built before any member changes, so a text that is too long leaves the session as it was.
    if (!BuildLogonRequest(user, password, (int32_t)_time64(nullptr), request)) {
        AfxMessageBox(u"您输入的用户名或密码太长！");
        return false;
    }
    CRecvDataEngine* engine = Engine();
    if (engine == nullptr)
        return false;
    m_strUser = user;
    m_strPassword = password;
    m_bRemember = rememberPassword;
    m_state = BUSY;
    // The reply to this request is ours until it arrives (a cancelled one's late reply included).
    theApp.m_hLogonWnd = m_hReply;
    m_bAwaitingReply = true;
    // The length includes the closing zero.
    engine->m_LoadDll.WXLogon(request.GetBuffer(), request.GetLength() + 1, m_hReply);
    request.ReleaseBuffer();
    return true;
}

// Leaves the claim on the reply in place, so that a late answer still reaches OnServerReply, which
// frees it and drops it because the state is no longer BUSY.
void CLogonSession::Cancel()
{
    if (CRecvDataEngine* engine = Engine())
        engine->Disconnect();
    if (m_state == BUSY) {
        m_state = IDLE;
        m_strStatus = u"提示信息：操作被取消！";
    }
}

void CLogonSession::Fail(const CString& status)
{
    m_strStatus = status;
    m_state = IDLE;
    if (CRecvDataEngine* engine = Engine())
        engine->Disconnect();
}

void CLogonSession::SaveLogon()
{
    CProfile profile;
    if (profile.Open(0, u"\\SysParam") != 0)
        return;
    profile.Write(u"LastLogonName", (const WCHAR*)m_strUser);
    if (m_bRemember) {
        // An empty blob writes SavePwd as 0, which the dialog reads as no saved password.
        const std::vector<BYTE> blob = ProtectSecret(m_strPassword);
        profile.Write(u"SavePwd", (int)blob.size());
        if (!blob.empty())
            profile.Write(u"SavedEncrpt", blob.data(), (DWORD)blob.size());
    } else
        profile.Write(u"SavePwd", 0);
    profile.Write(u"AutoWX", theApp.m_nAutoWX);
    profile.Close();
}

// Takes ownership of copy, which must come from new char[], and frees it before any of the early
// returns. A failure ends in Fail, with its text in m_strStatus and the line disconnected; a
// success stores the session's data in theApp and asks for the market table.
void CLogonSession::OnServerReply(char* copy, int length)
{
    std::vector<char> reply;
    if (copy != nullptr && length > 0)
        reply.assign(copy, copy + length);
    delete[] copy;
    ReleaseReplies();
    if (m_state != BUSY)
        return; // cancelled meanwhile

    theApp.m_nLogonResult = LOGON_UNKNOWN;
    theApp.m_dwLogonTick = GetTickCount();
    theApp.m_bLoggedOn = 0;
    m_state = IDLE;

    // Guest only changes the wording of two failures, not the course of the logon.
    const bool guest = m_strUser == GuestUser();
    CLogonReply r;
    const bool readable = r.Read(reply.data(), (int)reply.size());
    if (readable && r.HasEcho() && r.m_strEcho != m_strUser) {
        // Another user's answer: nothing of it is kept.
        QvLog("logon: the server answered for another user");
        Fail(u"提示信息：无法登录，内部错误！");
        return;
    }
    int result = readable ? r.Result() : LOGON_UNKNOWN;
    CString token;
    // The token is built before anything is saved, so a key that does not fit turns the success
    // into LOGON_UNKNOWN while the old data is still whole. A reply without an echo falls back on
    // the key already in theApp.
    if ((result == LOGON_SUCCESS || result == LOGON_FIRST) &&
        !BuildSessionToken(m_strUser, r.HasEcho() ? r.m_strUserKey : theApp.m_strUserKey, token)) {
        QvLog("logon: the server's key makes the session token too long; the reply is not read");
        result = LOGON_UNKNOWN;
    }
    theApp.m_nLogonResult = result;

    switch (result) {
    case LOGON_SUCCESS:
    case LOGON_FIRST: break;
    case LOGON_NOUSER: Fail(guest ? u"提示信息：免费在线用户已满，请稍后再试！" : u"提示信息：用户不存在！"); return;
    case LOGON_ERRPWD: Fail(u"提示信息：密码不正确！"); return;
    case LOGON_EXPIRED: Fail(u"提示信息：用户帐号过期！"); return;
    case LOGON_RELOGIN: Fail(u"提示信息：用户重复登陆！"); return;
    default: Fail(guest ? u"提示信息：免费在线用户已满，请稍后再试！" : u"提示信息：服务器忙，请稍后再试！"); return;
    }

    // Only a success may change the server list, and only with a list that names a host.
    if (r.m_bHasServerList && ListHasHost(r.m_strServerList)) {
        // ParseServerList takes no argument, so the list has to be stored first.
        theApp.m_strServerList = r.m_strServerList;
        theApp.ParseServerList();
        theApp.SaveServerList();
    }
    // Must run before m_strPassword is emptied below, as it saves the password from there.
    SaveLogon();
    theApp.m_bLoggedOn = 1;
    theApp.m_strUserName = m_strUser;
    m_strStatus = u"提示信息：登录成功！正在获取初始数据，请稍候 ... ...";
    theApp.m_strSessionParams = token;
    if (r.HasEcho()) {
        theApp.m_strUserKey = r.m_strUserKey;
        __time64_t serverTime = 0;
        if (r.GetServerTime(serverTime))
            theApp.m_nServerTimeBase = serverTime;
        // With exactly 8 fields the second argument is empty and clears the old one; with fewer
        // both old values stay.
        if (r.m_nFields >= 8) {
            theApp.m_strConnectArg1 = r.m_strConnectArg1;
            theApp.m_strConnectArg2 = r.m_strConnectArg2;
        }
    }
    m_strPassword.Empty();
    CRecvDataEngine* engine = Engine();
    if (engine != nullptr)
        engine->SetLogonSucc();
    theApp.m_bConnected = 1;
    // Set before the request goes out, since OnEngineData ignores a market notice in any other
    // state.
    m_state = WAITING;
    if (engine != nullptr)
        engine->m_LoadDll.WXMarket(m_hReply);
}

void CLogonSession::OnEngineData(WPARAM type, LPARAM body)
{
    if (type != NOTIFY_MARKET || m_state != WAITING)
        return;
    const BYTE* block = reinterpret_cast<const BYTE*>(body);
    CRecvDataEngine* engine = Engine();
    auto* frame = DYNAMIC_DOWNCAST(CMainFrame, theApp.m_pMainWnd);
    tv::MarketTableReply table;
    // A missing, short or empty table is not handed to the frame, but the state still becomes
    // DONE.
    if (frame != nullptr && block != nullptr && engine != nullptr &&
        tv::ReadMarketTableReply(block, engine->GetNotifyLength(), table) != tv::ReplyFit::Short && table.count != 0) {
        // The qualified name calls the CMainFrameQuotes version directly, without virtual
        // dispatch. The units are told only afterwards, when the frame has had the table.
        frame->CMainFrameQuotes::OnEngineData(type, block, engine->GetNotifyLength());
        BroadcastUnitCommand(UCMD_REACTIVATE_ID, 0);
    }
    m_state = DONE;
}
