#pragma once
// One logon over the quote connection, as the logon dialog runs it: the request, the server's
// reply read into the session state of the application (flags, user key, token, server time,
// connect arguments, saved values, server list), the status text the user sees, and on success
// the market table that ends it. The dialog shows what this reports; start-up without a display
// runs it directly for the guest account.
#include "platform/AfxString.h"
#include "platform/WinTypes.h"

class CLogonSession
{
public:
    enum State
    {
        IDLE,    // nothing sent, or a reply ended the attempt
        BUSY,    // a request is out
        WAITING, // logged on; the market table is on its way
        DONE,    // the market table arrived
    };

    CLogonSession();
    ~CLogonSession();
    CLogonSession(const CLogonSession&) = delete;
    CLogonSession& operator=(const CLogonSession&) = delete;

    // Sends the logon; false (with the status text or the message box of the case) when nothing
    // was sent.
    bool Start(const CString& user, const CString& password, bool rememberPassword);
    bool StartGuest();
    // The user cancels a running attempt: the engine disconnects, the session is idle again.
    void Cancel();

    State GetState() const { return m_state; }
    const CString& GetStatus() const { return m_strStatus; }
    HWND GetWindow() const { return m_hReply; }
    // Replies go to this window instead of the session's own (the logon dialog's), which hands
    // them to OnServerReply and OnEngineData. The application's logon reply window names it only
    // while a request of this session waits for its reply.
    void SetReplyWindow(HWND window);

    // The handlers of the session's window (the logon dialog forwards its messages here).
    void OnServerReply(char* copy, int length);
    void OnEngineData(WPARAM type, LPARAM body);

    static CString GuestUser();
    static CString GuestPassword();

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Fail(const CString& status);
    void SaveLogon();
    void ReleaseReplies();

    HWND m_hWnd = 0;
    HWND m_hReply = 0;
    State m_state = IDLE;
    bool m_bAwaitingReply = false;
    CString m_strUser;
    CString m_strPassword;
    bool m_bRemember = false;
    CString m_strStatus;
};
