#pragma once
// Internal to the platform: the per-thread message queue and the one lock under which queues,
// kernel objects and waits change state. Every thread that touches windows, messages or waits
// gets a queue on first use; threads started by CreateThread/AfxBeginThread get it at creation.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Messages.h"

namespace qv {

using Clock = std::chrono::steady_clock;

class ThreadQueue;

// The lock of every queue, kernel object and wait. Window procedures and thread functions are
// never called with it held.
PLATFORM_API std::mutex& SyncMutex();

struct SentMessage
{
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    // The sender may go on (handled, replied, or cancelled). Written under the lock; atomic so
    // the sender can look for it while it spins briefly before it sleeps.
    std::atomic<bool> done {false};
    std::shared_ptr<ThreadQueue> sender;
};

struct TimerEntry
{
    HWND hwnd;
    UINT_PTR id;
    UINT interval;
    TIMERPROC proc;
    Clock::time_point due;
};

// How the message now being handled on this thread arrived.
enum class Delivery
{
    None,
    Direct,
    CrossThreadSend,
    Posted
};

class PLATFORM_API ThreadQueue
{
public:
    DWORD threadId = 0;
    bool isGui = false;

    // All below under SyncMutex().
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<TimerEntry> timers;
    bool quit = false;
    int quitCode = 0;
    bool ending = false;                                // the thread is leaving: sends and posts to it fail from now on
    int wakeRequests = 0;                               // WakeThreadLoop calls not yet seen by the loop
    std::vector<std::shared_ptr<SentMessage>> handling; // cross-thread sends being handled
    UINT_PTR nextThreadTimerId = 0x7FF0;
    DWORD lastMessageTime = 0;
};

// The calling thread's queue (created on first use).
PLATFORM_API std::shared_ptr<ThreadQueue> CurrentQueue();
// A thread started here takes the queue made for it before it ran, and ends it itself before
// its handle is signalled.
void AdoptQueue(const std::shared_ptr<ThreadQueue>& q);
void ReleaseAdoptedQueue();
// The queue of a thread, or null. Lock held.
std::shared_ptr<ThreadQueue> FindQueueLocked(DWORD threadId);
// Makes `q` known under its thread id. Lock held.
void RegisterQueueLocked(const std::shared_ptr<ThreadQueue>& q);

// Lets the thread of `q` look at its queue (cv, and the GUI loop). Lock held.
void WakeQueueLocked(ThreadQueue& q);
// Wakes every thread blocked in a wait on kernel objects so it checks them again. Lock held.
PLATFORM_API void WakeObjectWaitersLocked();

// Serves one message sent to this thread from another, if one waits. Lock held on entry and
// exit, released while the window procedure runs. True when one was served.
bool ServeOneSentLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q);
void ServeAllSentLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q);

// Blocks until `ready()` holds or the deadline passes, serving sent messages meanwhile. Lock held.
// For kernel-object waits `objectWait` puts the thread among those WakeObjectWaitersLocked wakes.
template <class Ready>
bool WaitServingLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q, bool hasDeadline, Clock::time_point deadline,
                       bool objectWait, Ready ready);
// The part of a wait that blocks (cv, with registration). Lock held.
void BlockLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q, bool hasDeadline, Clock::time_point deadline,
                 bool objectWait);

// The thread is ending: fail pending sends, forget the queue, drop its windows. Takes the lock.
void EndQueue(const std::shared_ptr<ThreadQueue>& q);

// The GUI thread's event loop, filled in by the toolkit part at start-up.
struct GuiLoopHooks
{
    // Any thread, lock may be held: make the GUI thread look at its queue soon.
    void (*wake)();
    // GUI thread, lock not held: process toolkit events, blocking until one arrives or the
    // deadline passes (block = false: only what is pending).
    void (*processEvents)(bool block, bool hasDeadline, Clock::time_point deadline);
    // GUI thread: the set of timers changed.
    void (*timersChanged)();
};
PLATFORM_API void SetGuiLoopHooks(const GuiLoopHooks* hooks);
const GuiLoopHooks* GuiHooksLocked();
// Marks the calling thread as the GUI thread (queue flag only; RecordGuiThread does it all).
void SetGuiThread();
// Start-up: the calling thread is the GUI thread from now on.
PLATFORM_API void RecordGuiThread();

// Thrown by ExitThread/AfxEndThread and caught where the thread started. Not derived from
// std::exception, and let through where the platform catches exceptions of window procedures.
struct ThreadExit
{
    DWORD code;
    bool deleteObject;
};

// Current delivery kind of this thread (for InSendMessage and the test recorder).
PLATFORM_API Delivery CurrentDelivery();
// Whether a delivery of the thread's loop is under way (see InLoopDelivery).
bool InLoopDeliveryNow();
struct DeliveryScope
{
    explicit DeliveryScope(Delivery d);
    ~DeliveryScope();
    Delivery saved;
};

// Milliseconds on the monotonic clock, 32-bit (message times).
DWORD TickNow();

// Implemented by the window layer: calls the procedure for a message another thread sent.
LRESULT DeliverSentMessage(const SentMessage& m);
// Implemented by the window layer: drops the windows of a thread that ended without destroying
// them (no messages are sent: the thread's objects are gone).
void DropWindowsOfThread(DWORD threadId);
// Implemented by the sync layer: mutexes owned by an ending thread become abandoned. Lock held.
void AbandonMutexesLocked(DWORD threadId);

template <class Ready>
bool WaitServingLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q, bool hasDeadline, Clock::time_point deadline,
                       bool objectWait, Ready ready)
{
    for (;;) {
        if (ready())
            return true;
        if (!q.sent.empty()) {
            ServeOneSentLocked(lock, q);
            continue;
        }
        if (hasDeadline && Clock::now() >= deadline)
            return false;
        BlockLocked(lock, q, hasDeadline, deadline, objectWait);
    }
}

} // namespace qv
