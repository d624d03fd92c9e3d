/*
 * Turns the data engine's reports into application state, window messages and unit broadcasts. A
 * logon reply goes to the logon dialog while one is open; otherwise it counts as an automatic
 * re-logon and must pass AcceptRelogon before the connection flags are set and the units are told
 * to renew themselves. NotifyWindow delivers engine messages either to a window, synchronously, or
 * to the signal thread with a bounded wait. A buffer from the engine is used during the call, and
 * the logon dialog, which reads later, gets a copy.
 */
#include "quotaris/shell/DataDllModule.h"
#include "quotaris/quotes/StockF10Wnd.h"

#include <cstring>

#include "platform/Conversions.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Sync.h"
#include "platform/Wnd.h"
#include "quotaris/analysis/BSGenThread.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/shell/LogonReply.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/StockInfoNode.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/WindowReplies.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"

DWORD CDataDllModule::s_nSignalWaitMs = 10000;

namespace {

// The terminating zero comes on top, so a copy takes at most 1024 bytes.
const int kReplyCopyLimit = 1023;

// Gives 0 while there is no main window; the slots for logoff, kick-out and disconnect then do
// nothing.
HWND MainWindow()
{
    CWnd* main = theApp.m_pMainWnd;
    return main != nullptr ? main->GetSafeHwnd() : 0;
}

} // namespace

// Nothing in theApp changes until all checks have passed, so the user key and the session token
// are replaced together or not at all.
bool CDataDllModule::AcceptRelogon(const char* data, int length)
{
    CLogonReply reply;
    if (!reply.Read(data, length) || !reply.IsSuccess())
        return false;
    // A re-logon is the same user's: another name echoed is not ours.
    if (reply.HasEcho() && reply.m_strEcho != theApp.m_strUserName) {
        QvLog("logon: an automatic re-logon answered for another user; ignored");
        return false;
    }
    CString token;
    // The token is built into a local, from the reply's key if it has an echo and from the current
    // key if not. If building fails, the old token stays valid together with the old key.
    if (!BuildSessionToken(theApp.m_strUserName, reply.HasEcho() ? reply.m_strUserKey : theApp.m_strUserKey, token)) {
        QvLog("logon: the re-logon reply's key makes the session token too long; ignored");
        return false;
    }
    if (reply.HasEcho())
        theApp.m_strUserKey = reply.m_strUserKey;
    theApp.m_strSessionParams = token;
    return true;
}

void CDataDllModule::OnLogonReply(const char* data, int length)
{
    // A negative length counts as empty, which keeps the allocation size below at one byte or
    // more.
    if (length < 0)
        length = 0;
    if (theApp.m_hLogonWnd != 0 && IsWindow(theApp.m_hLogonWnd)) {
        // The dialog reads the reply when it handles the post: it gets a copy of its own, which
        // it frees (as does a post that fails).
        const int n = data == nullptr ? 0 : (length < kReplyCopyLimit ? length : kReplyCopyLimit);
        // The extra byte holds the closing zero, so the copy can be read as a string. A reply of
        // 2000 bytes is cut to 1023, and null data gives an empty text with length 0.
        char* copy = new char[(size_t)n + 1];
        if (n > 0)
            std::memcpy(copy, data, (size_t)n);
        copy[n] = 0;
        if (!PostMessageW(theApp.m_hLogonWnd, WM_SERVERREPLY, (WPARAM)copy, (LPARAM)n))
            delete[] copy;
        return;
    }
    // A refused reply ends here and leaves both flags as they were.
    if (data == nullptr || !AcceptRelogon(data, length))
        return;
    if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
        engine->SetLogonSucc();
    // The flags are set before the broadcast, so a unit that looks at them while renewing itself
    // finds them set.
    theApp.m_bConnected = 1;
    theApp.m_bLoggedOn = 1;
    BroadcastUnitCommand(UCMD_REACTIVATE_ID, 0);
    // The ticker's favourites are no unit: their pushes are renewed here, not at the next minute.
    if (auto* frame = DYNAMIC_DOWNCAST(CMainFrame, theApp.m_pMainWnd))
        if (CStockInfoNodeWnd* ticker = frame->GetStatusBar().GetTicker();
            ticker != nullptr && ticker->GetSafeHwnd() != 0)
            ticker->RegisterFavorites();
}

void CDataDllModule::OnLogoffReply(const char* data, int length)
{
    const HWND main = MainWindow();
    // Sent, not posted: the call returns only after the main window has handled the reply, so the
    // data needs no copy.
    if (main != 0)
        SendMessageW(main, WM_SERVERREPLY, (WPARAM)data, (LPARAM)length);
}

void CDataDllModule::OnKickOut()
{
    if (MainWindow() == 0)
        return;
    // The engine is disconnected before the message box, which holds this method until the user
    // closes it.
    if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
        engine->Disconnect();
    AfxMessageBox(u"系统发现该帐号在另一台计算机上登录，本机将退出使用！");
}

void CDataDllModule::OnServerDisconnect()
{
    if (MainWindow() == 0)
        return;
    if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
        engine->Disconnect();
}

void CDataDllModule::OnInfoContent(const char* body)
{
    CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr);
    if (body == nullptr || engine == nullptr)
        return;
    tv::F10TextReply reply;
    // The slot receives only a pointer, so the length comes from the engine. A text that does not
    // fit that length as a whole is dropped, not cut.
    if (tv::ReadF10TextReply(reinterpret_cast<const BYTE*>(body), engine->GetNotifyLength(), reply) !=
        tv::ReplyFit::Whole) {
        QvLog("company information: a pushed text does not fit its body; dropped");
        return;
    }
    CQuoteMng* mng = engine->GetQuoteMng();
    // The reply names the security by market and index. Without a quote record for them there is
    // nothing to file the text under.
    const QUOTEREC* record = mng != nullptr ? mng->FindRecord(reply.stock.market, reply.stock.index) : nullptr;
    if (record == nullptr)
        return;
    // Cut by the F10 unit's category table of the security, with the stamp sent.
    CStockF10Wnd::StoreText(reply.text.data(), reply.text.size(), *record, reply.stamp, false);
}

void CDataDllModule::OnHistoryStored(uint16_t market, CString code, bool day)
{
    // Zeroed first, so the characters behind a short code are zero.
    HISTORYUPDATED record = {};
    record.nMarket = market;
    // At most 7 characters are copied: a code of 9 loses its last two.
    const int n = code.GetLength() < 7 ? code.GetLength() : 7;
    std::memcpy(record.szCode, (const WCHAR*)code, (size_t)n * sizeof(WCHAR));
    record.nKind = day ? 9 : 8;
    // The record lives on this stack, so a receiver may use the pointer only while it handles the
    // command.
    BroadcastUnitCommand(UCMD_HISTORYUPDATED, (LPARAM)&record);
}

void CDataDllModule::OnQuoteBlock(int kind, const void* block)
{
    // The cast gives null for a missing main window or one of another class, and the block is then
    // ignored.
    if (auto* frame = DYNAMIC_DOWNCAST(CMainFrame, theApp.m_pMainWnd))
        frame->OnQuoteBlock(kind, block);
}

void CDataDllModule::OnServerTime(time_t, time_t)
{
    // As for the quote blocks: the frame's handler does nothing.
}

CString CDataDllModule::GetWorkPath() { return theApp.m_strAppDir; }

int CDataDllModule::GetQuoteDate() { return theApp.m_nQuoteDate; }

int CDataDllModule::GetQuoteTime() { return theApp.m_nQuoteTime; }

void CDataDllModule::SetQuoteDate(int date) { theApp.m_nQuoteDate = date; }

void CDataDllModule::SetQuoteTime(int time) { theApp.m_nQuoteTime = time; }

int CDataDllModule::NotifyWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == NOTIFY_SIGNAL_THREAD) {
        CWinThread* thread = theApp.m_pSignalThread;
        if (thread == nullptr || thread->m_hThread == 0)
            return 0;
        // The signal thread takes a copy of its own, so the engine's buffer is not read later.
        if (thread->IsKindOf(RUNTIME_CLASS(CBSGenThread))) {
            CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr);
            // Without an engine the length is passed as -1, which cannot be mistaken for an empty
            // buffer.
            const int length = engine != nullptr ? engine->GetNotifyLength() : -1;
            return static_cast<CBSGenThread*>(thread)->Deliver(message, wParam, lParam, length, s_nSignalWaitMs);
        }
        // Reset before the post: a late answer to an earlier message may have left the event set,
        // and the wait below would then end at once.
        ResetEvent(theApp.m_hSignalReplyEvent);
        if (!thread->PostThreadMessage(message, wParam, lParam))
            return 0;
        // The thread answers every message; a thread that ended or the program's exit must not
        // hold the GUI thread, nor one that hangs.
        const HANDLE waits[3] = {theApp.m_hSignalReplyEvent, theApp.m_hExitEvent, thread->m_hThread};
        // The result is the position of the handle that ended the wait: 0 for the answer, 1 for
        // the program's exit, 2 for the end of the thread. After a timeout it is WAIT_TIMEOUT.
        const DWORD result = WaitForMultipleObjects(3, waits, FALSE, s_nSignalWaitMs);
        if (result == WAIT_TIMEOUT)
            QvLog("signal thread: no answer to message %u within %u ms", message, (unsigned)s_nSignalWaitMs);
        return (int)result;
    }
    // A window of 0 stands for the main window. SendMessageW returns after the handler, so
    // pointers in the parameters need to last no longer than this call.
    if (window == 0)
        window = MainWindow();
    return (int)SendMessageW(window, message, wParam, lParam);
}
