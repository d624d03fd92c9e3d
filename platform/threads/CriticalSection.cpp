/*
 * Implements critical sections on a heap-allocated std::recursive_mutex whose pointer sits in
 * cs->impl. Entering fetches it through Impl, locks it, then records the holder's thread id and
 * nesting depth. Leaving checks that record before it unlocks.
 */
#include <atomic>
#include <mutex>

#include "platform/Log.h"
#include "platform/Sync.h"

namespace {

std::recursive_mutex* Impl(LPCRITICAL_SECTION cs)
{
    auto* slot = reinterpret_cast<std::atomic<std::recursive_mutex*>*>(&cs->impl);
    std::recursive_mutex* m = slot->load(std::memory_order_acquire);
    if (m)
        return m;
    // Entered without being initialised (a zeroed static): made here once rather than crash.
    auto* fresh = new std::recursive_mutex;
    // When two threads race here, the loser's exchange fails and loads the winner's pointer into
    // m; it deletes its own mutex and both lock the same one.
    if (slot->compare_exchange_strong(m, fresh, std::memory_order_acq_rel)) {
        QvLog("EnterCriticalSection: section used before InitializeCriticalSection");
        return fresh;
    }
    delete fresh;
    return m;
}

} // namespace

static_assert(sizeof(std::atomic<std::recursive_mutex*>) == sizeof(void*), "atomic pointer in place");

void InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    cs->impl = new std::recursive_mutex;
    cs->owner = 0;
    cs->recursion = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD)
{
    InitializeCriticalSection(cs);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    Impl(cs)->lock();
    cs->owner = GetCurrentThreadId();
    ++cs->recursion;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    if (!Impl(cs)->try_lock())
        return FALSE;
    cs->owner = GetCurrentThreadId();
    ++cs->recursion;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    if (!cs->impl || cs->owner != GetCurrentThreadId() || cs->recursion <= 0) {
        // Leaving a section the thread does not hold would corrupt it; refuse and say so.
        QvLog("LeaveCriticalSection: the calling thread does not hold the section");
        return;
    }
    // Two enters need two leaves: recursion goes 2, 1, 0 and owner is cleared at 0. Both fields
    // change before the unlock, as another thread may write them right after it.
    if (--cs->recursion == 0)
        cs->owner = 0;
    static_cast<std::recursive_mutex*>(cs->impl)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    delete static_cast<std::recursive_mutex*>(cs->impl);
    // With impl null, a later enter goes through Impl and gets a new mutex.
    cs->impl = nullptr;
    cs->owner = 0;
    cs->recursion = 0;
}
