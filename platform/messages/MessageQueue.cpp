// Sending, posting and retrieving messages; timers; the message and modal loops.
#include <cxxabi.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/messages/GuiDrain.h"
#include "platform/messages/WindowRecord.h"
#include "platform/threads/ErrorCodes.h"

namespace qv {

namespace {

// Past this many posts waiting in one queue, PostMessageW fails (as the system's quota does)
// instead of letting a runaway producer eat the memory.
constexpr size_t kPostQuota = 10000;

bool (*g_guiPreTranslate)(MSG*) = nullptr;

// The GUI thread's last turn of the toolkit's own events (input, the display's exposes, the
// widgets' paints), and how long a run of queued messages may keep them waiting. The toolkit waits
// that long and the message then running: with a millisecond, two pieces of a list's refresh (up
// to a millisecond each) ran back to back past it and kept an expose waiting close to 3 ms.
Clock::time_point g_toolkitTurn;
constexpr auto kToolkitEvery = std::chrono::microseconds(500);

bool InRange(UINT message, UINT filterMin, UINT filterMax)
{
    if (filterMin == 0 && filterMax == 0)
        return true;
    if (filterMin <= filterMax)
        return message >= filterMin && message <= filterMax;
    return message >= filterMin || message <= filterMax;
}

bool MatchesWindow(HWND msgHwnd, HWND filter)
{
    if (filter == 0)
        return true;
    if (filter == (HWND)-1)
        return msgHwnd == 0;
    return msgHwnd != 0 && IsSelfOrDescendantLocked(filter, msgHwnd);
}

// Posted messages first, then WM_QUIT, then due timers. Lock held.
bool FetchLocked(ThreadQueue& q, HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG& out)
{
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (InRange(it->message, filterMin, filterMax) && MatchesWindow(it->hwnd, filter)) {
            out = *it;
            if (remove) {
                q.posted.erase(it);
                if (out.message >= WM_KEYFIRST && out.message <= WM_KEYLAST)
                    if (auto hook = GetWindowHooks().keyRetrieved)
                        hook(out);
            }
            q.lastMessageTime = out.time;
            return true;
        }
    }
    if (q.quit) {
        out = MSG {0, WM_QUIT, (WPARAM)q.quitCode, 0, TickNow(), {0, 0}};
        if (remove)
            q.quit = false;
        return true;
    }
    if (!InRange(WM_TIMER, filterMin, filterMax))
        return false;
    auto now = Clock::now();
    TimerEntry* due = nullptr;
    for (auto& t : q.timers) {
        if (t.due <= now && MatchesWindow(t.hwnd, filter) && (!due || t.due < due->due))
            due = &t;
    }
    if (!due)
        return false;
    out = MSG {due->hwnd, WM_TIMER, due->id, (LPARAM)due->proc, TickNow(), {0, 0}};
    if (remove)
        due->due = now + std::chrono::milliseconds(due->interval);
    q.lastMessageTime = out.time;
    return true;
}

bool NextTimerLocked(const ThreadQueue& q, HWND filter, Clock::time_point& when)
{
    bool any = false;
    for (const auto& t : q.timers) {
        if (MatchesWindow(t.hwnd, filter) && (!any || t.due < when)) {
            when = t.due;
            any = true;
        }
    }
    return any;
}

bool UsesGuiLoop(const ThreadQueue& q) { return q.isGui && GuiHooksLocked(); }

enum class Got
{
    Message,
    Quit,
    Woken
};

// The GUI thread serves messages other threads sent (a connection's replies come in bursts)
// until half a millisecond has gone since the toolkit's last turn: the rest wait for the turn after
// it. True when one was served.
bool ServeSentWhileDueLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q)
{
    bool served = false;
    while (!q.sent.empty() && (!served || Clock::now() - g_toolkitTurn < kToolkitEvery))
        served = ServeOneSentLocked(lock, q) || served;
    return served;
}

// The blocking retrieval shared by GetMessageW, WaitMessage and the modal loop.
Got Retrieve(MSG& msg, HWND filter, UINT filterMin, UINT filterMax, bool wakeable)
{
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lock(SyncMutex());
    for (;;) {
        bool served = false;
        if (UsesGuiLoop(*q))
            served = ServeSentWhileDueLocked(lock, *q);
        else
            while (ServeOneSentLocked(lock, *q))
                served = true;
        // Messages queued one after another (a long paint left in pieces, a burst of replies)
        // do not keep the toolkit's events waiting past half a millisecond: they get a turn first, as
        // the system serves input before a window's paint.
        if (UsesGuiLoop(*q) && (!q->posted.empty() || !q->sent.empty()) &&
            Clock::now() - g_toolkitTurn >= kToolkitEvery) {
            auto* hooks = GuiHooksLocked();
            lock.unlock();
            hooks->processEvents(false, false, Clock::time_point());
            g_toolkitTurn = Clock::now();
            lock.lock();
            continue;
        }
        if (FetchLocked(*q, filter, filterMin, filterMax, true, msg))
            return msg.message == WM_QUIT ? Got::Quit : Got::Message;
        // A modal loop asks again after a sent message too: its handler may have ended it.
        if (wakeable && (served || q->wakeRequests > 0)) {
            q->wakeRequests = 0;
            return Got::Woken;
        }
        Clock::time_point when;
        bool hasDeadline = NextTimerLocked(*q, filter, when);
        if (UsesGuiLoop(*q)) {
            auto* hooks = GuiHooksLocked();
            lock.unlock();
            hooks->processEvents(true, hasDeadline, when);
            g_toolkitTurn = Clock::now();
            lock.lock();
        } else {
            BlockLocked(lock, *q, hasDeadline, when, false);
        }
    }
}

void TimersChanged(const std::shared_ptr<ThreadQueue>& q)
{
    const GuiLoopHooks* hooks;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        hooks = UsesGuiLoop(*q) ? GuiHooksLocked() : nullptr;
        if (!hooks)
            q->cv.notify_all();
    }
    if (hooks && hooks->timersChanged)
        hooks->timersChanged();
}

bool KnownTimerProc(const MSG& msg)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(SyncMutex());
    for (const auto& t : q->timers)
        if (t.hwnd == msg.hwnd && t.id == msg.wParam && (LPARAM)t.proc == msg.lParam)
            return true;
    return false;
}

} // namespace

LRESULT DeliverSentMessage(const SentMessage& m)
{
    auto w = GetWindowRecord(m.hwnd);
    if (!w)
        return 0;
    return CallWindowProcedure(*w, m.message, m.wParam, m.lParam);
}

void SetGuiPreTranslate(bool (*hook)(MSG*)) { g_guiPreTranslate = hook; }

GuiDrainResult DrainGuiQueue()
{
    GuiDrainResult result;
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lock(SyncMutex());
    ServeAllSentLocked(lock, *q);
    // Only what is there now: the messages posted before this turn (the first ones, the queue
    // keeps their order), then the timers due. What a handler posts waits for the next turn, after
    // the toolkit's own events: one that leaves the rest of its work to a message of its own does
    // not starve the toolkit, nor does a timer not yet due stretch the turn.
    size_t posts = q->posted.size();
    size_t timers = 0;
    const auto now = Clock::now();
    for (const auto& t : q->timers)
        timers += t.due <= now ? 1 : 0;
    MSG msg;
    for (;;) {
        const UINT only = posts > 0 ? 0 : WM_TIMER; // 0: any message
        if ((posts == 0 && timers == 0) || !FetchLocked(*q, 0, only, only, false, msg) || msg.message == WM_QUIT)
            break;
        (posts > 0 ? posts : timers)--;
        FetchLocked(*q, 0, only, only, true, msg);
        lock.unlock();
        // The application's own pre-translation, as its message loop would apply it.
        bool handled = false;
        if (g_guiPreTranslate)
            handled = g_guiPreTranslate(&msg);
        else if (CWinThread* app = AfxGetThread())
            handled = app->PreTranslateMessage(&msg);
        if (!handled) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        lock.lock();
        ServeAllSentLocked(lock, *q);
    }
    result.more = !q->posted.empty();
    Clock::time_point when;
    result.hasTimer = NextTimerLocked(*q, 0, when);
    result.nextTimer = when;
    return result;
}

bool ServeGuiSends()
{
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lock(SyncMutex());
    ServeSentWhileDueLocked(lock, *q);
    return !q->sent.empty();
}

bool NextGuiTimer(Clock::time_point& when)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(SyncMutex());
    return NextTimerLocked(*q, 0, when);
}

bool RunModalLoop(bool (*keepRunning)(void*), void* context, bool (*preTranslate)(MSG*, void*))
{
    for (;;) {
        if (!keepRunning(context))
            return true;
        MSG msg;
        switch (Retrieve(msg, 0, 0, 0, true)) {
        case Got::Quit: PostQuitMessage((int)msg.wParam); return false;
        case Got::Woken: break;
        case Got::Message:
            if (!(preTranslate && preTranslate(&msg, context))) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            break;
        }
    }
}

void WakeThreadLoop(DWORD threadId)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    if (auto q = FindQueueLocked(threadId)) {
        ++q->wakeRequests;
        WakeQueueLocked(*q);
    }
}

int RunMessageLoop()
{
    MSG msg;
    while (GetMessageW(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return (int)msg.wParam;
}

} // namespace qv

using namespace qv;

namespace {

void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
    return (LRESULT)result;
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
                            PDWORD_PTR result)
{
    if (result)
        *result = 0;
    auto w = GetWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto q = CurrentQueue();
    if (w->queue == q) {
        DeliveryScope scope(Delivery::Direct);
        LRESULT r = CallWindowProcedure(*w, message, wParam, lParam);
        if (result)
            *result = (DWORD_PTR)r;
        return 1;
    }
    auto m = std::make_shared<SentMessage>();
    m->hwnd = hwnd;
    m->message = message;
    m->wParam = wParam;
    m->lParam = lParam;
    m->sender = q;
    std::unique_lock<std::mutex> lock(SyncMutex());
    if (w->state == WindowRecord::State::Gone || w->queue->ending) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    w->queue->sent.push_back(m);
    WakeQueueLocked(*w->queue);
    // Most replies come within microseconds: a short spin spares the sender a sleep and a
    // wake-up, which would double the round trip. The spin keeps the processor: a yield hands it
    // to whatever else is runnable, and on a loaded machine the sender has it back only at the
    // scheduler's next tick (4 ms here, at every reply the link hands over).
    lock.unlock();
    const auto spinUntil = Clock::now() + std::chrono::microseconds(50);
    while (!m->done.load(std::memory_order_acquire) && Clock::now() < spinUntil)
        SpinPause();
    lock.lock();
    bool hasDeadline = timeout != INFINITE;
    auto deadline = Clock::now() + std::chrono::milliseconds(hasDeadline ? timeout : 0);
    if (!WaitServingLocked(lock, *q, hasDeadline, deadline, false, [&] { return m->done.load(); })) {
        m->sender = nullptr; // handled later, nobody waits for it
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (result)
        *result = (DWORD_PTR)m->result;
    return 1;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == 0)
        return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        QvLog("PostMessage to all top-level windows is not offered; message 0x%04x dropped", message);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto w = GetWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(SyncMutex());
    if (w->state == WindowRecord::State::Gone || w->queue->ending) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->queue->posted.size() >= kPostQuota) {
        QvLog("PostMessage: the queue of thread %u is full; message 0x%04x dropped", w->threadId, message);
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    w->queue->posted.push_back(MSG {hwnd, message, wParam, lParam, TickNow(), {0, 0}});
    WakeQueueLocked(*w->queue);
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (threadId == GetCurrentThreadId())
        CurrentQueue(); // a thread posting to itself has a queue
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto q = FindQueueLocked(threadId);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    if (q->posted.size() >= kPostQuota) {
        QvLog("PostThreadMessage: the queue of thread %u is full; message 0x%04x dropped", threadId, message);
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    q->posted.push_back(MSG {0, message, wParam, lParam, TickNow(), {0, 0}});
    WakeQueueLocked(*q);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(SyncMutex());
    q->quit = true;
    q->quitCode = exitCode;
    WakeQueueLocked(*q);
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hwnd && hwnd != (HWND)-1 && !GetWindowRecord(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    return Retrieve(*msg, hwnd, filterMin, filterMax, false) == Got::Quit ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto q = CurrentQueue();
    bool remove = (removeFlags & PM_REMOVE) != 0;
    std::unique_lock<std::mutex> lock(SyncMutex());
    ServeAllSentLocked(lock, *q);
    if (FetchLocked(*q, hwnd, filterMin, filterMax, remove, *msg))
        return TRUE;
    if (!UsesGuiLoop(*q))
        return FALSE;
    // The GUI thread lets the toolkit deliver what is pending (input, paints) before answering.
    auto* hooks = GuiHooksLocked();
    lock.unlock();
    hooks->processEvents(false, false, Clock::time_point());
    lock.lock();
    ServeAllSentLocked(lock, *q);
    return FetchLocked(*q, hwnd, filterMin, filterMax, remove, *msg) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg)
{
    auto hook = GetWindowHooks().translate;
    return hook && msg ? hook(msg) : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a callback that a live timer of this thread names is called: lParam of a forged
        // WM_TIMER is not trusted as code.
        if (!KnownTimerProc(*msg)) {
            QvLog("DispatchMessage: WM_TIMER names no timer callback of this thread; dropped");
            return 0;
        }
        DeliveryScope scope(Delivery::Posted);
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        try {
            proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        } catch (const ThreadExit&) {
            throw;
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (const std::exception& e) {
            QvLog("timer callback: exception: %s", e.what());
        } catch (...) {
            QvLog("timer callback: exception");
        }
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    auto w = GetWindowRecord(msg->hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (w->queue != CurrentQueue()) {
        QvLog("DispatchMessage: window %u belongs to another thread", msg->hwnd);
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return 0;
    }
    DeliveryScope scope(Delivery::Posted);
    return CallWindowProcedure(*w, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage()
{
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lock(SyncMutex());
    for (;;) {
        ServeAllSentLocked(lock, *q);
        MSG msg;
        if (FetchLocked(*q, 0, 0, 0, false, msg))
            return TRUE;
        Clock::time_point when;
        bool hasDeadline = NextTimerLocked(*q, 0, when);
        if (UsesGuiLoop(*q)) {
            auto* hooks = GuiHooksLocked();
            lock.unlock();
            hooks->processEvents(true, hasDeadline, when);
            lock.lock();
            if (!FetchLocked(*q, 0, 0, 0, false, msg))
                return TRUE; // toolkit events were handled: the caller looks again
        } else {
            BlockLocked(lock, *q, hasDeadline, when, false);
        }
    }
}

BOOL InSendMessage() { return CurrentDelivery() == Delivery::CrossThreadSend ? TRUE : FALSE; }

BOOL InQueuedMessage() { return CurrentDelivery() == Delivery::Posted ? TRUE : FALSE; }

BOOL InLoopDelivery() { return InLoopDeliveryNow() ? TRUE : FALSE; }

BOOL ReplyMessage(LRESULT result)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(SyncMutex());
    if (q->handling.empty() || CurrentDelivery() != Delivery::CrossThreadSend)
        return FALSE;
    auto& m = q->handling.back();
    if (m->done)
        return FALSE;
    m->result = result;
    m->done = true;
    if (m->sender)
        WakeQueueLocked(*m->sender);
    return TRUE;
}

DWORD GetMessageTime()
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(SyncMutex());
    return q->lastMessageTime;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC timerProc)
{
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        auto w = GetWindowRecord(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (w->queue != CurrentQueue()) {
            QvLog("SetTimer: window %u belongs to another thread", hwnd);
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        q = w->queue;
    } else {
        q = CurrentQueue();
    }
    UINT_PTR result;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        auto due = Clock::now() + std::chrono::milliseconds(elapse);
        auto it = std::find_if(q->timers.begin(), q->timers.end(),
                               [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; });
        if (hwnd == 0 && it == q->timers.end()) {
            // A thread timer gets an id of its own unless it replaces one.
            do {
                id = ++q->nextThreadTimerId;
            } while (id == 0 || std::any_of(q->timers.begin(), q->timers.end(),
                                            [&](const TimerEntry& t) { return t.hwnd == 0 && t.id == id; }));
        }
        if (it != q->timers.end()) {
            it->interval = elapse;
            it->proc = timerProc;
            it->due = due;
        } else {
            q->timers.push_back(TimerEntry {hwnd, id, elapse, timerProc, due});
        }
        result = id ? id : 1;
    }
    TimersChanged(q);
    return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        auto w = GetWindowRecord(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        q = w->queue;
        if (q != CurrentQueue()) {
            QvLog("KillTimer: window %u belongs to another thread", hwnd);
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    } else {
        q = CurrentQueue();
    }
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        auto it = std::find_if(q->timers.begin(), q->timers.end(),
                               [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; });
        if (it == q->timers.end())
            return FALSE;
        q->timers.erase(it);
    }
    TimersChanged(q);
    return TRUE;
}
