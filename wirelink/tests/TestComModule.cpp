/*
 * Supplies what the tests of the communication module need around it: a module with adjustable
 * settings, a hidden window that records what is posted to it, and a message pump with a time
 * limit. The module hands its settings over through GetParam and logs host changes. The window
 * procedure stores replies and status messages under a lock, and the accessors return copies, so
 * other threads may look at them. Messages arrive only while the thread that created the sink
 * pumps, which is what PumpUntil is for.
 */
#include "wirelink/tests/TestComModule.h"

#include <chrono>
#include <cstring>

#include "platform/Handles.h"
#include "platform/Threads.h"

// A manual-reset event, not signalled at first: once set it stays set for all who wait on it.
TestComModule::TestComModule() { m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr); }

TestComModule::~TestComModule()
{
    // The event is closed last, after the module has been stopped and shut down.
    Stop();
    UninitCom();
    CloseHandle(m_stop);
}

void TestComModule::GetParam(CComHandlerSetting* s)
{
    ++m_getParams;
    // The base class fills in the setting first; the lines below then overwrite single fields, and
    // the others keep their base values.
    CWirelink::GetParam(s);
    s->m_nProxyType = m_proxyType;
    s->m_nProxyPort = m_proxyPort;
    s->m_strProxyHost = m_proxyHost;
    s->m_strProxyPassword = m_proxyPassword;
    s->m_strProxyUser = m_proxyUser;
    s->m_bSwitchOnFailure = m_switch ? 1 : 0;
    // Both lists are emptied and refilled together, so a host and its name always share an index.
    s->m_arrServerHosts.RemoveAll();
    s->m_arrServerNames.RemoveAll();
    for (auto& h : m_serverHosts) {
        s->m_arrServerHosts.Add(h);
        s->m_arrServerNames.Add(CString(u"server ") + h);
    }
    s->m_strAlternateHost = m_alternateHost;
    s->m_nLargestPacket = 0x100000;
    s->m_nStatusMsg = 1127;
}

CString TestComModule::GetServerHost()
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_host;
}

int TestComModule::GetServerPort()
{
    // Port 0 means not set; the default is stored, so later calls return the same value.
    if (m_port == 0)
        m_port = 1818;
    return m_port;
}

void TestComModule::HostChange(CString host)
{
    std::lock_guard<std::mutex> l(m_lock);
    m_host = host;
    m_hostChanges.push_back(host);
}

// Sets the host without logging it, so HostChanges lists only what came through HostChange.
void TestComModule::SetHost(const CString& host)
{
    std::lock_guard<std::mutex> l(m_lock);
    m_host = host;
}

std::vector<CString> TestComModule::HostChanges()
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_hostChanges;
}

namespace {
const char16_t kSinkClass[] = u"WirelinkTestReplySink";
}

ReplySink::ReplySink()
{
    // The window class is registered once per process, on the first sink; registering the same
    // name again would fail.
    static bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = &ReplySink::Proc;
        wc.lpszClassName = kSinkClass;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    m_message = RegisterWindowMessageW(u"Quotaris Reply Message");
    m_hwnd = CreateWindowExW(0, kSinkClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, nullptr);
    // Messages sent during creation arrive before this pointer is set, and Proc passes them to the
    // default handling.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ReplySink::~ReplySink()
{
    // Cleared first, so messages sent during destruction no longer reach this object.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
}

LRESULT CALLBACK ReplySink::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<ReplySink*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == self->m_message) {
        // The body is valid only during this call, and may be shorter or longer than wParam; the
        // decoded length is not passed, so the test copies what the wire length says (the library
        // keeps that much readable).
        Reply r {wParam, std::string(reinterpret_cast<const char*>(lParam), wParam)};
        {
            std::lock_guard<std::mutex> l(self->m_lock);
            self->m_replies.push_back(r);
        }
        // Runs after the lock is released, so the callback may call Replies() or Clear() without
        // locking itself out.
        if (self->m_onReply)
            self->m_onReply(r);
        qv::WakeThreadLoop(GetCurrentThreadId());
        return 0;
    }
    if (msg == 1127) {
        Status s {wParam, lParam, {}};
        // Only codes up to 5 with a non-zero lParam are read as text, which is copied at once; for
        // others lParam is kept as a number.
        if (lParam != 0 && wParam != 7 && wParam <= 5)
            s.text = reinterpret_cast<const char16_t*>(lParam);
        std::lock_guard<std::mutex> l(self->m_lock);
        self->m_statuses.push_back(s);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::vector<ReplySink::Reply> ReplySink::Replies()
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_replies;
}

std::vector<ReplySink::Status> ReplySink::Statuses()
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_statuses;
}

bool ReplySink::HasStatusText(WPARAM code, const std::u16string& text)
{
    std::lock_guard<std::mutex> l(m_lock);
    for (auto& s : m_statuses)
        if (s.code == code && s.text == text)
            return true;
    return false;
}

void ReplySink::Clear()
{
    std::lock_guard<std::mutex> l(m_lock);
    m_replies.clear();
    m_statuses.clear();
}

namespace {
struct PumpState
{
    const std::function<bool()>* done;
    std::chrono::steady_clock::time_point end;
    bool result = false;
};
bool KeepPumping(void* context)
{
    auto* s = static_cast<PumpState*>(context);
    // The condition is tested before the clock, so it still counts when it comes true right at the
    // limit.
    if ((*s->done)()) {
        s->result = true;
        return false;
    }
    return std::chrono::steady_clock::now() < s->end;
}
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    // The thread's own loop, woken by each message handled (the sink wakes it after a reply or a
    // status post) and by a short timer for the time limit.
    PumpState s {&done, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)};
    UINT_PTR timer = SetTimer(0, 0, 5, nullptr);
    qv::RunModalLoop(&KeepPumping, &s);
    KillTimer(0, timer);
    // The last test catches a condition that came true after the loop's final check.
    return s.result || done();
}

std::string LogonText(const std::string& user)
{
    std::string t = "user=" + user + ";pwd=secret;ver=1";
    // The closing zero byte is part of the string, so size() includes it: user "a" gives 23
    // characters plus one, 24.
    t.push_back('\0');
    return t;
}
