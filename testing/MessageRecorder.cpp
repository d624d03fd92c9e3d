/*
 * Records the messages that reach windows of one shared class and compares them with a table. The
 * class has a single static procedure, which finds its recorder through a process-wide map from
 * window to recorder, stores the message, then lets the handler or DefWindowProcW answer. One
 * mutex guards the map and each recorder has its own for its messages and handler; neither is held
 * while a handler or a default procedure runs, so these may send further messages.
 */
#include "testing/MessageRecorder.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "platform/messages/WindowRecord.h"

namespace qvtest {
namespace {

std::mutex g_bindMutex;
std::map<HWND, MessageRecorder*> g_byWindow;
// Set only while Create runs on this thread, to bind a window whose handle is not known yet.
thread_local MessageRecorder* t_creating = nullptr;

MessageRecorder* RecorderOf(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(g_bindMutex);
    auto it = g_byWindow.find(hwnd);
    if (it != g_byWindow.end())
        return it->second;
    if (t_creating) // the first messages arrive before CreateWindowExW returns the handle
        g_byWindow[hwnd] = t_creating;
    return t_creating;
}

void EnsureClass(WNDPROC proc)
{
    // Registered once per process, however many recorders are made.
    static std::once_flag once;
    std::call_once(once, [proc] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = MessageRecorder::ClassName();
        wc.cbWndExtra = 16;
        RegisterClassW(&wc);
    });
}

} // namespace

const char16_t* MessageRecorder::ClassName() { return u"QvTestRecorder"; }

MessageRecorder::MessageRecorder() { EnsureClass(&Proc); }

MessageRecorder::~MessageRecorder()
{
    std::lock_guard<std::mutex> lock(g_bindMutex);
    // Windows of this thread are destroyed; those of other threads only lose their entry, because
    // DestroyWindow works just on the thread that made the window.
    for (auto it = g_byWindow.begin(); it != g_byWindow.end();) {
        if (it->second == this) {
            if (IsWindow(it->first) && GetWindowThreadProcessId(it->first, nullptr) == GetCurrentThreadId()) {
                HWND h = it->first;
                // Erased before the window goes, so the messages of its destruction find no
                // recorder and take the default procedure.
                g_byWindow.erase(it);
                // DestroyWindow calls Proc, which locks this same mutex through RecorderOf;
                // holding it here would deadlock.
                g_bindMutex.unlock();
                DestroyWindow(h);
                g_bindMutex.lock();
                // The map may have changed while unlocked, so the walk starts afresh.
                it = g_byWindow.begin();
                continue;
            }
            it = g_byWindow.erase(it);
        } else {
            ++it;
        }
    }
}

HWND MessageRecorder::Create(HWND parent, DWORD style, LPVOID createParam, HMENU id)
{
    t_creating = this;
    HWND h = CreateWindowExW(0, ClassName(), u"recorder", style, 0, 0, 100, 100, parent, id, 0, createParam);
    t_creating = nullptr;
    if (h) {
        std::lock_guard<std::mutex> lock(g_bindMutex);
        // RecorderOf has usually made this entry during creation; setting it here covers a window
        // that received no message by then.
        g_byWindow[h] = this;
    }
    return h;
}

LRESULT MessageRecorder::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageRecorder* self = RecorderOf(hwnd);
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        // Asked for each message as it arrives; any delivery other than these two, such as a
        // direct call, leaves both flags false.
        auto delivery = qv::CurrentDelivery();
        self->m_messages.push_back(RecordedMsg {hwnd, message, delivery == qv::Delivery::Posted,
                                                delivery == qv::Delivery::CrossThreadSend, wParam, lParam,
                                                GetCurrentThreadId()});
        // Copied under the lock and called after it, so a handler may call Messages, Clear or
        // SetHandler on this recorder.
        handler = self->m_handler;
    }
    LRESULT result = 0;
    if (handler && handler(hwnd, message, wParam, lParam, result))
        return result;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void MessageRecorder::SetHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(handler);
}

std::vector<RecordedMsg> MessageRecorder::Messages() const
{
    // Returns a copy, so the caller can walk it while more messages are recorded.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

std::vector<RecordedMsg> MessageRecorder::MessagesOf(HWND hwnd) const
{
    std::vector<RecordedMsg> out;
    for (const auto& m : Messages())
        if (m.hwnd == hwnd)
            out.push_back(m);
    return out;
}

void MessageRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
}

::testing::AssertionResult MessageRecorder::Matches(const std::vector<MsgEntry>& expected) const
{
    return Compare(Messages(), expected);
}

::testing::AssertionResult MessageRecorder::Matches(HWND hwnd, const std::vector<MsgEntry>& expected) const
{
    return Compare(MessagesOf(hwnd), expected);
}

// Names for the failure text. Compare prints a message without one in hex, so WM_USER + 1 appears
// as 0x0401.
const char* MessageRecorder::MessageName(UINT m)
{
    switch (m) {
    case WM_NULL: return "WM_NULL";
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_MOVE: return "WM_MOVE";
    case WM_SIZE: return "WM_SIZE";
    case WM_SETTEXT: return "WM_SETTEXT";
    case WM_GETTEXT: return "WM_GETTEXT";
    case WM_PAINT: return "WM_PAINT";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_QUIT: return "WM_QUIT";
    case WM_NCCREATE: return "WM_NCCREATE";
    case WM_NCDESTROY: return "WM_NCDESTROY";
    case WM_NCCALCSIZE: return "WM_NCCALCSIZE";
    case WM_COMMAND: return "WM_COMMAND";
    case WM_TIMER: return "WM_TIMER";
    case WM_NOTIFY: return "WM_NOTIFY";
    case WM_PARENTNOTIFY: return "WM_PARENTNOTIFY";
    default: return nullptr;
    }
}

::testing::AssertionResult MessageRecorder::Compare(const std::vector<RecordedMsg>& actual,
                                                    const std::vector<MsgEntry>& expected)
{
    auto name = [](UINT m) {
        char buf[32];
        const char* n = MessageName(m);
        if (n)
            return std::string(n);
        snprintf(buf, sizeof buf, "0x%04x", m);
        return std::string(buf);
    };
    std::ostringstream why;
    // Two positions move through the lists, a in the recording and e in the table. With WM_CREATE,
    // optional WM_SIZE, WM_TIMER expected and WM_CREATE, WM_TIMER recorded, entry 1 is passed over
    // while a stays at 1, then entry 2 fits.
    size_t a = 0, e = 0;
    bool ok = true;
    while (e < expected.size() && ok) {
        const MsgEntry& x = expected[e];
        // An entry with neither sent nor posted accepts both kinds of delivery.
        bool fits = a < actual.size() && actual[a].message == x.message && (!(x.flags & sent) || !actual[a].posted) &&
                    (!(x.flags & posted) || actual[a].posted) &&
                    (!(x.flags & wparam) || actual[a].wParam == x.wParam) &&
                    (!(x.flags & lparam) || actual[a].lParam == x.lParam);
        // A fitting optional entry uses up the message and is not reconsidered, so an optional
        // entry followed by a required one for the same message needs two recorded.
        if (fits) {
            ++a;
            ++e;
        } else if (x.flags & optional) {
            ++e;
        } else {
            why << "entry " << e << ": expected " << name(x.message) << ((x.flags & posted) ? " posted" : "")
                << ((x.flags & sent) ? " sent" : "");
            if (x.flags & wparam)
                why << " wParam " << x.wParam;
            if (x.flags & lparam)
                why << " lParam " << x.lParam;
            if (a < actual.size())
                why << ", got " << name(actual[a].message) << (actual[a].posted ? " posted" : " sent") << " wParam "
                    << actual[a].wParam << " lParam " << actual[a].lParam;
            else
                why << ", got nothing more";
            ok = false;
        }
    }
    // Messages left after the last entry fail as well; an empty table matches only an empty
    // recording.
    if (ok && a < actual.size()) {
        why << "unexpected " << name(actual[a].message) << " at " << a;
        ok = false;
    }
    if (ok)
        return ::testing::AssertionSuccess();
    why << "\n  recorded:";
    for (const auto& m : actual)
        why << " " << name(m.message) << (m.posted ? "(p)" : "(s)");
    return ::testing::AssertionFailure() << why.str();
}

} // namespace qvtest
