#pragma once
// Internal to the platform: what WaitForSingleObject and WaitForMultipleObjects wait on.
// Events, mutexes, semaphores and threads are built here; process handles derive from it too:
// a process object answers IsSignalledLocked with "has ended" and, when its child ends, does
//     { std::lock_guard<std::mutex> lock(qv::SyncMutex()); m_ended = true; qv::WakeObjectWaitersLocked(); }
#include <string>

#include "platform/core/HandleTable.h"
#include "platform/threads/ThreadQueue.h"

namespace qv {

class PLATFORM_API Waitable : public HandleObject
{
public:
    // Whether a wait by `threadId` would be satisfied now. Lock held.
    virtual bool IsSignalledLocked(DWORD threadId) = 0;
    // A wait by `threadId` was satisfied: take what it takes (auto-reset, a count, ownership).
    // True when that was an abandoned mutex. Lock held.
    virtual bool AcquireLocked(DWORD threadId)
    {
        (void)threadId;
        return false;
    }
    // A wait-all that did not complete gives back what IsSignalledLocked reserved. Lock held.
    virtual void UnreserveLocked(DWORD threadId) { (void)threadId; }
    // The state can change without a wake-up (another process): waits look again every few ms.
    virtual bool NeedsPolling() const { return false; }

    // One object may have several handles (named objects opened again); CloseHandle closes one.
    void AddHandleRef();
    void Close() override;

protected:
    // The last handle was closed.
    virtual void LastHandleClosed() {}

private:
    int m_handles = 0;
};

// Issues a handle for `object` (counting it as one more open handle).
PLATFORM_API HANDLE IssueWaitableHandle(const std::shared_ptr<Waitable>& object);

} // namespace qv
