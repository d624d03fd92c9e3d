#pragma once
// The program's side of the facade as the tests play it: a CComDllModule test double with its
// settings in members, and a hidden window that records replies and status posts.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/Sync.h"
#include "wirelink/Wirelink.h"

class TestComModule : public CWirelink
{
public:
    TestComModule();
    ~TestComModule() override;

    void GetParam(CComHandlerSetting* s) override;
    CString GetServerHost() override;
    int GetServerPort() override;
    HANDLE GetStopEvent() override { return m_stop; }
    WORD GetLogonType() override { return 0x2000; }
    void HostChange(CString host) override;
    void Logoff() override { ++m_logoffs; }
    void Offline() override { ++m_offlines; }

    void SetHost(const CString& host);
    std::vector<CString> HostChanges();
    void Stop() { SetEvent(m_stop); }

    // Settings the program would take from its options.
    int m_port = 0;
    UINT m_proxyType = 0;
    CString m_proxyHost = u"127.0.0.1";
    UINT m_proxyPort = 0;
    CString m_proxyUser, m_proxyPassword;
    bool m_switch = false;
    std::vector<CString> m_serverHosts;
    CString m_alternateHost = u"127.0.0.1";

    std::atomic<int> m_logoffs {0}, m_offlines {0}, m_getParams {0};

private:
    HANDLE m_stop = 0;
    std::mutex m_lock;
    CString m_host = u"127.0.0.1";
    std::vector<CString> m_hostChanges;
};

// Replies and status posts as the GUI thread receives them.
class ReplySink
{
public:
    struct Reply
    {
        WPARAM wParam;
        std::string body;
    };
    struct Status
    {
        WPARAM code;
        LPARAM value;
        std::u16string text; // when the post carries one
    };

    ReplySink();
    ~ReplySink();
    HWND Window() const { return m_hwnd; }
    UINT Message() const { return m_message; }
    // Runs on the GUI thread inside each delivery (the engine's part).
    std::function<void(const Reply&)> m_onReply;

    std::vector<Reply> Replies();
    std::vector<Status> Statuses();
    bool HasStatusText(WPARAM code, const std::u16string& text);
    void Clear();

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND m_hwnd = 0;
    UINT m_message = 0;
    std::mutex m_lock;
    std::vector<Reply> m_replies;
    std::vector<Status> m_statuses;
};

// Serves the GUI thread's messages until the predicate holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
// A logon text with its terminating NUL, as the program builds it.
std::string LogonText(const std::string& user = "user");
