// Events, mutexes and semaphores, the process's table of object names, and the waits.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "platform/Log.h"
#include "platform/Sync.h"
#include "platform/threads/ErrorCodes.h"
#include "platform/process/ProcessObject.h"
#include "platform/process/InstanceChannel.h"
#include "platform/threads/NamedLock.h"
#include "platform/threads/Waitable.h"

namespace qv {

// Implements events, mutexes and semaphores, the handle count they share, and the waits on them.
// Object state is guarded by SyncMutex(): a wait tests IsSignalledLocked and takes with
// AcquireLocked in one hold of it, and the calls that signal change the state and then wake the
// waiters. Names live in a table of weak pointers, so the table keeps no object alive. A named
// mutex also goes through a NamedLock shared with other processes; a release there wakes nobody
// here, so waits on it poll.
void Waitable::AddHandleRef()
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    ++m_handles;
}

// The count drops under the lock, but LastHandleClosed runs after it is released: the overrides
// take SyncMutex() themselves, and a std::mutex cannot be locked twice by one thread.
void Waitable::Close()
{
    bool last;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        last = --m_handles <= 0;
    }
    if (last)
        LastHandleClosed();
}

HANDLE IssueWaitableHandle(const std::shared_ptr<Waitable>& object)
{
    // Counted before the handle exists, so a Close through the new handle cannot find the count
    // still at zero.
    object->AddHandleRef();
    return HandleTable::Instance().Add(object);
}

namespace {

enum class Kind
{
    Event,
    Mutex,
    Semaphore
};

// The kind is compared before a table entry is cast to its real class, so each derived class must
// pass its own value.
class NamedObject : public Waitable
{
public:
    Kind kind;
    std::u16string name; // empty: unnamed
    explicit NamedObject(Kind k) : kind(k) {}

protected:
    void LastHandleClosed() override;
};

// Object names of this process. Kernel object names are case-sensitive.
std::map<std::u16string, std::weak_ptr<NamedObject>>& Names()
{
    // Allocated and never deleted, so handles closed while the program exits still find the table.
    static auto* names = new std::map<std::u16string, std::weak_ptr<NamedObject>>;
    return *names;
}

void NamedObject::LastHandleClosed()
{
    if (name.empty())
        return;
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto it = Names().find(name);
    if (it != Names().end()) {
        auto live = it->second.lock();
        // Only this object's entry or an expired one is removed; an entry that belongs to another
        // live object stays.
        if (!live || live.get() == this)
            Names().erase(it);
    }
}

// Gives the table key: "Local\App", "Global\App" and "App" all become "App". Only one prefix is
// removed, and the match is case-sensitive. An empty result means an unnamed object.
std::u16string ObjectName(LPCWSTR name)
{
    if (!name || !*name)
        return {};
    std::u16string n(name);
    for (const char16_t* prefix : {u"Local\\", u"Global\\"}) {
        std::u16string p(prefix);
        if (n.compare(0, p.size(), p) == 0)
            return n.substr(p.size());
    }
    return n;
}

class EventObject : public NamedObject
{
public:
    bool manual;
    bool state;
    EventObject(bool m, bool s) : NamedObject(Kind::Event), manual(m), state(s) {}
    bool IsSignalledLocked(DWORD) override { return state; }
    // The result tells whether the object was abandoned, which an event never is. An auto-reset
    // event is cleared by the waiter it lets through; a manual one stays set for the others.
    bool AcquireLocked(DWORD) override
    {
        if (!manual)
            state = false;
        return false;
    }
};

class SemaphoreObject : public NamedObject
{
public:
    LONG count;
    LONG maximum;
    SemaphoreObject(LONG c, LONG m) : NamedObject(Kind::Semaphore), count(c), maximum(m) {}
    bool IsSignalledLocked(DWORD) override { return count > 0; }
    // Does not check the count itself: the caller must have seen IsSignalledLocked return true in
    // the same hold of SyncMutex().
    bool AcquireLocked(DWORD) override
    {
        --count;
        return false;
    }
};

class MutexObject;
// Taken inside SyncMutex() when both are needed, never the other way round.
std::mutex& LiveMutexLock()
{
    static auto* m = new std::mutex;
    return *m;
}
// Plain pointers, entered by the constructor and removed by the destructor, so
// AbandonMutexesLocked can find the mutexes of an ending thread, unnamed ones included.
std::set<MutexObject*>& LiveMutexes()
{
    static auto* s = new std::set<MutexObject*>;
    return *s;
}

// Ownership has two levels: owner and recursion for the threads of this process, and for a named
// mutex the lock in `shared` against other processes. An owner of 0 means that no thread here
// holds it.
class MutexObject : public NamedObject
{
public:
    DWORD owner = 0;
    LONG recursion = 0;
    bool abandoned = false;
    bool reserved = false; // the other-process lock was taken by IsSignalledLocked
    NamedLock shared;      // only for named mutexes
    bool crossProcess = false;

    MutexObject() : NamedObject(Kind::Mutex)
    {
        std::lock_guard<std::mutex> lock(LiveMutexLock());
        LiveMutexes().insert(this);
    }
    ~MutexObject() override
    {
        std::lock_guard<std::mutex> lock(LiveMutexLock());
        LiveMutexes().erase(this);
    }
    // This test has a side effect: for a free cross-process mutex it takes the lock between
    // processes and notes that in `reserved`. Each such success must be followed by AcquireLocked
    // or UnreserveLocked, or other processes stay shut out. The owner itself passes at once, which
    // makes nested waits work.
    bool IsSignalledLocked(DWORD tid) override
    {
        if (owner == tid)
            return true;
        if (owner != 0)
            return false;
        if (crossProcess && !reserved) {
            if (!shared.TryOwn())
                return false;
            reserved = true;
        }
        return true;
    }
    bool AcquireLocked(DWORD tid) override
    {
        owner = tid;
        // A second wait by the owner makes this 2, and then two ReleaseMutex calls are needed to
        // free the mutex.
        ++recursion;
        // From here the lock between processes belongs to the owner, so UnreserveLocked must no
        // longer give it back.
        reserved = false;
        bool wasAbandoned = abandoned;
        // Cleared as it is reported, so only the first owner after the abandonment is told.
        abandoned = false;
        return wasAbandoned;
    }
    void UnreserveLocked(DWORD) override
    {
        // Gives back only a trial reservation; with an owner set, the lock between processes is in
        // real use.
        if (reserved && owner == 0) {
            shared.Disown();
            reserved = false;
        }
    }
    bool NeedsPolling() const override { return crossProcess; }
    // Drops the whole ownership whatever the recursion count, so ReleaseMutex calls it only when
    // that count reaches 0. SyncMutex() must be held.
    void ReleaseOwnershipLocked()
    {
        owner = 0;
        recursion = 0;
        if (crossProcess)
            shared.Disown();
        WakeObjectWaitersLocked();
    }

protected:
    void LastHandleClosed() override
    {
        // Must come before the lock below, because the base method takes SyncMutex() itself.
        NamedObject::LastHandleClosed();
        std::lock_guard<std::mutex> lock(SyncMutex());
        if (crossProcess) {
            shared.CloseLock();
            // Cleared in the same hold of the lock, so a wait that still keeps this object does
            // not try the closed lock.
            crossProcess = false;
        }
    }
};

// Looks up a name for a create call: the existing object (same kind) or a fresh one. Sets the
// last error to ERROR_ALREADY_EXISTS or 0; a name used by another kind fails.
template <class T, class Make>
HANDLE CreateNamed(LPCWSTR rawName, Kind kind, Make make, std::shared_ptr<T>* created = nullptr)
{
    // Works in three steps: look the name up, make a new object without the lock, then look again
    // before entering it. make() may open a file, which is why SyncMutex() is not held across it
    // and why the second look is needed.
    std::u16string name = ObjectName(rawName);
    std::shared_ptr<T> object;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        if (!name.empty()) {
            auto it = Names().find(name);
            if (it != Names().end()) {
                if (auto live = it->second.lock()) {
                    if (live->kind != kind) {
                        SetLastError(ERROR_INVALID_HANDLE);
                        return 0;
                    }
                    // The kind was compared just above, which is what makes this static cast
                    // valid.
                    object = std::static_pointer_cast<T>(live);
                }
            }
        }
    }
    if (object) {
        // Issued outside the block above because AddHandleRef takes SyncMutex(). The last error is
        // set afterwards, so issuing the handle cannot change it.
        HANDLE h = IssueWaitableHandle(object);
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    object = make();
    object->name = name;
    if (!name.empty()) {
        std::shared_ptr<NamedObject> winner;
        {
            std::lock_guard<std::mutex> lock(SyncMutex());
            auto& slot = Names()[name];
            // An expired entry gives null here and is overwritten. If another thread's object is
            // alive, it is used and the one just made is dropped on return.
            winner = slot.lock();
            if (!winner)
                slot = object;
        }
        if (winner) { // another thread won the race for the name
            if (winner->kind != kind) {
                SetLastError(ERROR_INVALID_HANDLE);
                return 0;
            }
            HANDLE h = IssueWaitableHandle(winner);
            SetLastError(ERROR_ALREADY_EXISTS);
            return h;
        }
    }
    // Filled only for a new object; CreateMutexW relies on it staying null when the name was
    // already in the table.
    if (created)
        *created = object;
    HANDLE h = IssueWaitableHandle(object);
    SetLastError(0);
    return h;
}

// Never makes an object. A missing, expired or empty name gives ERROR_FILE_NOT_FOUND; a name held
// by another kind gives ERROR_INVALID_HANDLE.
HANDLE OpenNamed(LPCWSTR rawName, Kind kind)
{
    std::u16string name = ObjectName(rawName);
    std::shared_ptr<NamedObject> object;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        auto it = Names().find(name);
        if (!name.empty() && it != Names().end())
            object = it->second.lock();
    }
    if (!object || object->kind != kind) {
        SetLastError(object ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
        return 0;
    }
    SetLastError(0);
    return IssueWaitableHandle(object);
}

// A process handle joins waits by being looked at every few ms: its end wakes nobody here.
class ProcessWait : public Waitable
{
public:
    explicit ProcessWait(std::shared_ptr<ProcessObject> p) : m_process(std::move(p)) {}
    bool IsSignalledLocked(DWORD) override { return m_process->WaitExit(0); }
    bool NeedsPolling() const override { return true; }

private:
    std::shared_ptr<ProcessObject> m_process;
};

// A process object is not a Waitable, so each wait gets its own ProcessWait around it. An
// unsuitable handle gives null and the caller sets the last error.
std::shared_ptr<Waitable> WaitableOf(HANDLE h)
{
    auto object = HandleTable::Instance().Get(h);
    if (auto w = std::dynamic_pointer_cast<Waitable>(object))
        return w;
    if (auto p = std::dynamic_pointer_cast<ProcessObject>(object))
        return std::make_shared<ProcessWait>(std::move(p));
    return nullptr;
}

// The returned pointer keeps the object alive for the rest of the call, even if another thread
// closes the handle meanwhile.
template <class T> std::shared_ptr<T> Lookup(HANDLE h)
{
    auto object = HandleTable::Instance().GetAs<T>(h);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

} // namespace

// Needs SyncMutex() held by the caller and takes LiveMutexLock() inside it, in the agreed order.
// The mark is set before the release, so the next owner's wait reports WAIT_ABANDONED_0.
void AbandonMutexesLocked(DWORD threadId)
{
    std::lock_guard<std::mutex> live(LiveMutexLock());
    for (MutexObject* m : LiveMutexes()) {
        if (m->owner == threadId) {
            m->abandoned = true;
            m->ReleaseOwnershipLocked();
        }
    }
}

} // namespace qv

using namespace qv;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    // The lambda runs only when the name is not found, so for an existing event both flags are
    // ignored.
    return CreateNamed<EventObject>(
        name, Kind::Event, [&] { return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE); });
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) { return OpenNamed(name, Kind::Event); }

BOOL SetEvent(HANDLE h)
{
    auto e = Lookup<EventObject>(h);
    if (!e)
        return FALSE;
    std::lock_guard<std::mutex> lock(SyncMutex());
    // The state stays set until a wait takes it, so a set with nobody waiting is not lost. Two
    // sets before any wait on an auto-reset event still let only one waiter through.
    e->state = true;
    WakeObjectWaitersLocked();
    return TRUE;
}

BOOL ResetEvent(HANDLE h)
{
    auto e = Lookup<EventObject>(h);
    if (!e)
        return FALSE;
    std::lock_guard<std::mutex> lock(SyncMutex());
    e->state = false;
    return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    std::shared_ptr<MutexObject> created;
    bool existedElsewhere = false;
    HANDLE h = CreateNamed<MutexObject>(
        name, Kind::Mutex,
        [&] {
            auto m = std::make_shared<MutexObject>();
            std::u16string n = ObjectName(name);
            if (!n.empty()) {
                // If the lock between processes cannot be opened, the mutex still works among the
                // threads of this process.
                if (m->shared.Open(n, existedElsewhere))
                    m->crossProcess = true;
                else
                    QvLog("CreateMutex: the name is kept to this process only");
            }
            return m;
        },
        &created);
    if (!h || !created)
        return h; // failed, or opened again in this process (ERROR_ALREADY_EXISTS set)
    if (existedElsewhere) {
        // As for an existing mutex, the initial ownership is not asked for.
        qv::NoteInstanceElsewhere(ObjectName(name));
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    // Reached only when no other process had the name open, so the first holder of the name makes
    // the offer.
    if (created->crossProcess)
        qv::OfferInstanceChannel(ObjectName(name));
    if (initialOwner) {
        std::lock_guard<std::mutex> lock(SyncMutex());
        DWORD tid = GetCurrentThreadId();
        // The object is already in the name table, so another thread may have taken it. Ownership
        // is therefore tried with the same test and take as in a wait, not simply assigned.
        if (created->IsSignalledLocked(tid))
            created->AcquireLocked(tid);
    }
    return h;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) { return OpenNamed(name, Kind::Mutex); }

BOOL ReleaseMutex(HANDLE h)
{
    auto m = Lookup<MutexObject>(h);
    if (!m)
        return FALSE;
    std::lock_guard<std::mutex> lock(SyncMutex());
    if (m->owner != GetCurrentThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Inner releases only lower the count; the last one frees the mutex and wakes the waiters.
    if (--m->recursion == 0)
        m->ReleaseOwnershipLocked();
    return TRUE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name)
{
    // An initial count of 0 is allowed; with a maximum of 5, an initial count of 6 is refused.
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return CreateNamed<SemaphoreObject>(name, Kind::Semaphore,
                                        [&] { return std::make_shared<SemaphoreObject>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LPLONG previousCount)
{
    auto s = Lookup<SemaphoreObject>(h);
    if (!s)
        return FALSE;
    std::lock_guard<std::mutex> lock(SyncMutex());
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Compares with the room left, since adding first could overflow a LONG. With a maximum of 5
    // and a count of 3 the room is 2, so releasing 3 fails and adds nothing.
    if (releaseCount > s->maximum - s->count) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount)
        *previousCount = s->count;
    s->count += releaseCount;
    WakeObjectWaitersLocked();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

namespace {

// The waits on objects; with `messages` a posted message (or WM_QUIT) in the caller's queue ends
// the wait as well, with WAIT_OBJECT_0 + count.
DWORD WaitObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, bool messages)
{
    // Zero handles are accepted only when a message can end the wait.
    if ((count == 0 && !messages) || count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<Waitable>> objects(count);
    bool polling = false;
    for (DWORD i = 0; i < count; ++i) {
        // Holding the objects keeps them alive through the wait even if their handles are closed.
        // One bad handle fails the call before anything is taken.
        objects[i] = WaitableOf(handles[i]);
        if (!objects[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // One object that needs polling makes the whole wait poll.
        polling = polling || objects[i]->NeedsPolling();
    }
    auto q = CurrentQueue();
    const DWORD tid = q->threadId;
    const bool hasDeadline = milliseconds != INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(hasDeadline ? milliseconds : 0);
    DWORD result = WAIT_TIMEOUT;
    auto ready = [&]() -> bool {
        // Checked before the objects, so a message wins over an object that is signalled at the
        // same time.
        if (messages && (!q->posted.empty() || q->quit)) {
            result = WAIT_OBJECT_0 + count;
            return true;
        }
        if (count == 0)
            return false;
        // Nothing is acquired until every object has passed. If a free named mutex passes but an
        // event is unset, the mutex's reservation is given back, so other processes can take it
        // meanwhile.
        if (waitAll) {
            bool all = true;
            for (auto& o : objects)
                all = all && o->IsSignalledLocked(tid);
            if (!all) {
                for (auto& o : objects)
                    o->UnreserveLocked(tid);
                return false;
            }
            bool abandoned = false;
            // AcquireLocked must stay on the left of ||: the other way round, one abandoned mutex
            // would stop the remaining objects from being acquired.
            for (auto& o : objects)
                abandoned = o->AcquireLocked(tid) || abandoned;
            result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            return true;
        }
        // The lowest signalled index wins and only that object is taken; the later ones are not
        // even tested, so no reservation is left behind.
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i]->IsSignalledLocked(tid)) {
                result = (objects[i]->AcquireLocked(tid) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
                return true;
            }
        }
        return false;
    };
    std::unique_lock<std::mutex> lock(SyncMutex());
    if (!polling) {
        WaitServingLocked(lock, *q, hasDeadline, deadline, true, ready);
        return result;
    }
    // An owner in another process wakes nobody here: look again every few ms.
    for (;;) {
        auto slice = Clock::now() + std::chrono::milliseconds(5);
        // The last slice ends at the deadline itself: a 12 ms timeout is looked at in slices
        // ending near 5, 10 and 12 ms. A timeout of 5 ms or less takes a single slice.
        bool last = hasDeadline && deadline <= slice;
        if (WaitServingLocked(lock, *q, true, last ? deadline : slice, true, ready))
            return result;
        if (last)
            return WAIT_TIMEOUT;
    }
}

} // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    return WaitObjects(count, handles, waitAll, milliseconds, false);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    // Only posted messages are looked at here; waiting for all objects and a message at once is
    // not offered.
    const bool messages = (wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) != 0;
    // With neither bit in the mask this works like WaitForMultipleObjects, so waiting for all is
    // accepted and a count of 0 fails.
    if (waitAll && messages) {
        QvLog("MsgWaitForMultipleObjects: waiting for all objects and a message is not offered");
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return WaitObjects(count, handles, waitAll, milliseconds, messages);
}
