/*
 * Keeps a message queue for each thread that needs one, lists the queues in a registry of weak
 * pointers keyed by kernel thread id, and serves messages sent between threads. A thread-local
 * holder owns the calling thread's queue, which is made on first use or adopted; ending it
 * completes the waiting sends with result 0 and wakes their senders. Functions with Locked in
 * their name expect SyncMutex to be held. Blocking and serving release it for a while, so queue
 * state read before them must be read again afterwards.
 */
#include "platform/threads/ThreadQueue.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

#include "platform/Log.h"

namespace qv {

namespace {

struct Registry
{
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
    std::vector<ThreadQueue*> objectWaiters;
    const GuiLoopHooks* guiHooks = nullptr;
};

Registry& Reg()
{
    static Registry* r = new Registry; // outlives every thread's clean-up at exit
    return *r;
}

// Ends the queue when a thread that was not started here leaves.
struct QueueHolder
{
    std::shared_ptr<ThreadQueue> q;
    ~QueueHolder()
    {
        if (q)
            EndQueue(q);
    }
};

thread_local QueueHolder t_holder;
thread_local Delivery t_delivery = Delivery::None;
// Deliveries of this thread's loop under way (posted and dispatched, or sent by another thread),
// the ones they led to counted with them.
thread_local int t_loopDeliveries = 0;

bool FromLoop(Delivery d) { return d == Delivery::Posted || d == Delivery::CrossThreadSend; }

} // namespace

std::mutex& SyncMutex()
{
    // Not freed, like the registry, because threads may still end their queues during process
    // exit.
    static std::mutex* m = new std::mutex;
    return *m;
}

DWORD TickNow()
{
    // The cut to 32 bits wraps after about 49.7 days, so differences must be taken with unsigned
    // subtraction.
    return (DWORD)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

std::shared_ptr<ThreadQueue> CurrentQueue()
{
    if (t_holder.q)
        return t_holder.q;
    auto q = std::make_shared<ThreadQueue>();
    q->threadId = (DWORD)syscall(SYS_gettid);
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        RegisterQueueLocked(q);
    }
    // The registry holds only a weak pointer; this reference keeps the queue alive until the
    // thread leaves.
    t_holder.q = q;
    return q;
}

// Threads started here create their queue before they run, and adopt it here.
void AdoptQueue(const std::shared_ptr<ThreadQueue>& q) { t_holder.q = q; }

// Threads started here end their queue themselves, before their handle is signalled.
void ReleaseAdoptedQueue()
{
    // The move empties the holder, so its destructor finds nothing to end a second time.
    auto q = std::move(t_holder.q);
    if (q)
        EndQueue(q);
}

std::shared_ptr<ThreadQueue> FindQueueLocked(DWORD threadId)
{
    auto& reg = Reg();
    auto it = reg.queues.find(threadId);
    if (it == reg.queues.end())
        return nullptr;
    auto q = it->second.lock();
    // A queue that is ending counts as absent even while others still hold it, so a lookup under
    // the lock cannot add a send after EndQueue has cleared the list.
    if (!q || q->ending)
        return nullptr;
    return q;
}

void RegisterQueueLocked(const std::shared_ptr<ThreadQueue>& q) { Reg().queues[q->threadId] = q; }

void SetGuiLoopHooks(const GuiLoopHooks* hooks)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    Reg().guiHooks = hooks;
}

const GuiLoopHooks* GuiHooksLocked() { return Reg().guiHooks; }

void SetGuiThread()
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(SyncMutex());
    q->isGui = true;
}

void WakeQueueLocked(ThreadQueue& q)
{
    q.cv.notify_all();
    // The GUI thread may be blocked in the toolkit's event loop instead of on cv, so notifying cv
    // alone might not reach it.
    if (q.isGui && Reg().guiHooks)
        Reg().guiHooks->wake();
}

void WakeObjectWaitersLocked()
{
    for (ThreadQueue* q : Reg().objectWaiters)
        q->cv.notify_all();
}

void BlockLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q, bool hasDeadline, Clock::time_point deadline,
                 bool objectWait)
{
    auto& waiters = Reg().objectWaiters;
    // Registered before the wait releases the lock, so no state change can slip in between
    // unnoticed.
    if (objectWait)
        waiters.push_back(&q);
    if (hasDeadline)
        q.cv.wait_until(lock, deadline);
    else
        q.cv.wait(lock);
    // The lock is held again here. The list stores raw pointers, so the entry must not outlast
    // this wait.
    if (objectWait)
        waiters.erase(std::find(waiters.begin(), waiters.end(), &q));
}

bool ServeOneSentLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q)
{
    if (q.sent.empty())
        return false;
    auto m = q.sent.front();
    // Taken off before unlocking, so a nested wait inside the window procedure cannot deliver the
    // same message again.
    q.sent.pop_front();
    q.handling.push_back(m);
    lock.unlock();
    LRESULT r = 0;
    {
        DeliveryScope scope(Delivery::CrossThreadSend);
        r = DeliverSentMessage(*m);
    }
    lock.lock();
    q.handling.pop_back();
    // An early reply or a cancelled send has already set done; the result it left must not be
    // overwritten.
    if (!m->done) {
        m->result = r;
        m->done = true;
        if (m->sender)
            WakeQueueLocked(*m->sender);
    }
    return true;
}

void ServeAllSentLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q)
{
    while (ServeOneSentLocked(lock, q)) {}
}

void EndQueue(const std::shared_ptr<ThreadQueue>& q)
{
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        if (q->ending)
            return;
        q->ending = true;
        for (auto& m : q->sent) {
            m->done = true;
            m->result = 0;
            if (m->sender)
                WakeQueueLocked(*m->sender);
        }
        q->sent.clear();
        q->posted.clear();
        q->timers.clear();
        auto& reg = Reg();
        auto it = reg.queues.find(q->threadId);
        // The id may by now stand for a newer queue, so the entry goes only if it still points to
        // this one.
        if (it != reg.queues.end() && it->second.lock() == q)
            reg.queues.erase(it);
        AbandonMutexesLocked(q->threadId);
    }
    DropWindowsOfThread(q->threadId);
}

Delivery CurrentDelivery() { return t_delivery; }

bool InLoopDeliveryNow() { return t_loopDeliveries > 0; }

DeliveryScope::DeliveryScope(Delivery d) : saved(t_delivery)
{
    t_delivery = d;
    // Direct leaves the count alone: a direct call made while a posted message is handled still
    // sees 1 and counts as inside the loop.
    t_loopDeliveries += FromLoop(d) ? 1 : 0;
}

DeliveryScope::~DeliveryScope()
{
    // Must run before the restore. Inner scopes have put t_delivery back to this scope's kind, so
    // this takes off exactly what the constructor added.
    t_loopDeliveries -= FromLoop(t_delivery) ? 1 : 0;
    t_delivery = saved;
}

} // namespace qv
