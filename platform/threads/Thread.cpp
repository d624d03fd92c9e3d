// Threads: the thread objects behind thread handles, CreateThread, CWinThread, AfxBeginThread.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <thread>

#include "platform/Handles.h"
#include "platform/Log.h"
#include "platform/messages/WindowRecord.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/threads/ErrorCodes.h"
#include "platform/threads/Waitable.h"

namespace qv {
namespace {

// Runs threads behind waitable handles and builds CWinThread on top of them. CreateThread passes a
// StartBlock to ThreadEntry, which registers its id and queue, waits at a gate while suspended,
// runs the routine, then stores the exit code and wakes the waiters. ExitThread and AfxEndThread
// leave by throwing ThreadExit, which CWinThreadStarter::Run or ThreadEntry catches. The start and
// exit state of a thread is shared under SyncMutex().
const HANDLE kCurrentThreadPseudo = 0xFFFFFFFEu;

// Once set, `exited` is not cleared, so waits made after the end of the thread pass too. The
// priority is atomic because it is read and written without SyncMutex().
class ThreadObject : public Waitable
{
public:
    DWORD threadId = 0;
    bool idKnown = false;
    // Counts only holds at the start: ThreadEntry looks at it once, before the routine runs.
    int suspendCount = 0;
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;
    std::atomic<int> priority {THREAD_PRIORITY_NORMAL};
    std::shared_ptr<ThreadQueue> queue;
    // Both the creator and the new thread may wait on this, each for its own condition, hence
    // notify_all.
    std::condition_variable gate; // start hand-shake and resume

    bool IsSignalledLocked(DWORD) override { return exited; }
};

// Allocated by CreateThread and owned by ThreadEntry once the thread has started.
struct StartBlock
{
    std::shared_ptr<ThreadObject> object;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

// Null on threads not started by CreateThread, which is how ExitThread and AfxEndThread recognise
// them. The plain pointer stays valid because ThreadEntry holds a reference while it is set.
thread_local ThreadObject* t_threadObject = nullptr;
thread_local CWinThread* t_winThread = nullptr;
std::atomic<DWORD> g_guiThreadId {0};

void* ThreadEntry(void* raw)
{
    std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(raw));
    // The thread's own reference: the object outlives its handles if they are all closed while the
    // thread runs.
    auto object = start->object;
    t_threadObject = object.get();
    {
        std::unique_lock<std::mutex> lock(SyncMutex());
        object->threadId = (DWORD)syscall(SYS_gettid);
        object->queue->threadId = object->threadId;
        // The queue is registered before idKnown is set, so CreateThread cannot return an id that
        // has no queue yet.
        RegisterQueueLocked(object->queue);
        object->idKnown = true;
        object->gate.notify_all();
        // A suspended thread stops here, after the hand-shake; waiting earlier would leave
        // CreateThread blocked for good.
        object->gate.wait(lock, [&] { return object->suspendCount == 0; });
    }
    AdoptQueue(object->queue);
    DWORD code = 0;
    try {
        code = start->routine(start->parameter);
    } catch (const ThreadExit& e) {
        // ThreadExit is a normal end with its own code; other exceptions are logged and give an
        // exit code of -1.
        code = e.code;
    } catch (const std::exception& e) {
        QvLog("thread %u ended by an exception: %s", object->threadId, e.what());
        code = (DWORD)-1;
    } catch (...) {
        QvLog("thread %u ended by an unknown exception", object->threadId);
        code = (DWORD)-1;
    }
    // Windows and queue first, so a send to them fails once the handle is signalled.
    ReleaseAdoptedQueue();
    std::lock_guard<std::mutex> lock(SyncMutex());
    // Code and flag change in one hold of the lock, so whoever sees the thread as ended also reads
    // its final code.
    object->exitCode = code;
    object->exited = true;
    WakeObjectWaitersLocked();
    t_threadObject = nullptr;
    return nullptr;
}

std::shared_ptr<ThreadObject> FindThread(HANDLE h)
{
    auto t = HandleTable::Instance().GetAs<ThreadObject>(h);
    if (!t)
        SetLastError(ERROR_INVALID_HANDLE);
    return t;
}

} // namespace

// False on every thread until RecordGuiThread has run, because the stored id is then still 0.
bool IsGuiThread() { return g_guiThreadId.load() != 0 && g_guiThreadId.load() == GetCurrentThreadId(); }

// Sets what AfxGetThread returns on the calling thread, for threads that do not start through
// CWinThreadStarter.
void SetCurrentThreadObject(CWinThread* thread) { t_winThread = thread; }

void RecordGuiThread()
{
    g_guiThreadId = GetCurrentThreadId();
    SetGuiThread();
}

} // namespace qv

using namespace qv;

HANDLE GetCurrentThread() { return kCurrentThreadPseudo; }

DWORD GetCurrentThreadId()
{
    // Asked of the system once per thread. ThreadEntry stores the same number, so ids from thread
    // handles and mutex owners compare equal.
    static thread_local DWORD id = (DWORD)syscall(SYS_gettid);
    return id;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto object = std::make_shared<ThreadObject>();
    object->queue = std::make_shared<ThreadQueue>();
    object->suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
    auto* block = new StartBlock {object, start, parameter};

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Detached because nobody joins it: the end of the thread is reported through the
    // ThreadObject.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Sizes below the usual are raised: the system's 1 MB default is what its code was written for.
    if (stackSize > (SIZE_T)8 << 20)
        pthread_attr_setstacksize(&attr, stackSize);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, ThreadEntry, block);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // ThreadEntry never ran, so the block is still ours to free.
        delete block;
        QvLog("CreateThread: the thread could not be started (error %d)", rc);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    {
        // The id (and the queue under it) exists before the caller can post to the thread.
        std::unique_lock<std::mutex> lock(SyncMutex());
        // Also returns for a suspended thread, which sets idKnown before it stops at the gate.
        object->gate.wait(lock, [&] { return object->idKnown; });
    }
    if (threadId)
        *threadId = object->threadId;
    return IssueWaitableHandle(object);
}

DWORD ResumeThread(HANDLE h)
{
    auto t = FindThread(h);
    if (!t)
        return (DWORD)-1;
    std::lock_guard<std::mutex> lock(SyncMutex());
    int previous = t->suspendCount;
    // Returns the count before the call. From 2, the first call returns 2 and the thread stays
    // held; the second returns 1 and opens the gate. At 0 nothing changes.
    if (t->suspendCount > 0 && --t->suspendCount == 0)
        t->gate.notify_all();
    return (DWORD)previous;
}

DWORD SuspendThread(HANDLE h)
{
    auto t = FindThread(h);
    if (!t)
        return (DWORD)-1;
    std::lock_guard<std::mutex> lock(SyncMutex());
    if (t->suspendCount > 0) // still held at its start: it can be held once more
        return (DWORD)t->suspendCount++;
    QvLog("SuspendThread: a running thread cannot be suspended on this platform");
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return (DWORD)-1;
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD exitCode)
{
    auto t = FindThread(h);
    if (!t || !exitCode)
        return FALSE;
    std::lock_guard<std::mutex> lock(SyncMutex());
    *exitCode = t->exited ? t->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL TerminateThread(HANDLE, DWORD)
{
    QvLog("TerminateThread: threads cannot be killed safely; the call is refused");
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

void ExitThread(DWORD exitCode)
{
    if (!t_threadObject) {
        // Nobody up the stack catches our unwinding here: let the C library end the thread.
        QvLog("ExitThread on a thread not started by CreateThread");
        pthread_exit(nullptr);
    }
    // Unwinding runs the destructors on the thread's stack. A catch (...) in thread code must
    // rethrow this, or the thread carries on.
    throw ThreadExit {exitCode, true};
}

BOOL SetThreadPriority(HANDLE h, int priority)
{
    // The pseudo handle is not looked up in the handle table, so it is dealt with first and means
    // the calling thread.
    if (h == kCurrentThreadPseudo) {
        if (t_threadObject)
            t_threadObject->priority = priority;
        return TRUE;
    }
    auto t = FindThread(h);
    if (!t)
        return FALSE;
    t->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE h)
{
    if (h == kCurrentThreadPseudo)
        return t_threadObject ? t_threadObject->priority.load() : THREAD_PRIORITY_NORMAL;
    auto t = FindThread(h);
    return t ? t->priority.load() : 0x7FFFFFFF; // THREAD_PRIORITY_ERROR_RETURN
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lock(SyncMutex());
    bool hasDeadline = milliseconds != INFINITE;
    // The condition is never true, so only the deadline ends the wait, and INFINITE has none.
    WaitServingLocked(lock, *q, hasDeadline, Clock::now() + std::chrono::milliseconds(hasDeadline ? milliseconds : 0),
                      false, [] { return false; });
}

// ---- CWinThread ----

struct CWinThreadStarter
{
    static DWORD Run(LPVOID p)
    {
        auto* thread = static_cast<CWinThread*>(p);
        t_winThread = thread;
        DWORD code = 0;
        bool deleteObject = true;
        try {
            // A thread procedure replaces the InitInstance and Run path. Without one, a false
            // InitInstance goes straight to ExitInstance, whose result becomes the exit code.
            if (thread->m_pfnThreadProc) {
                code = thread->m_pfnThreadProc(thread->m_pThreadParams);
            } else if (thread->InitInstance()) {
                code = (DWORD)thread->Run();
            } else {
                code = (DWORD)thread->ExitInstance();
            }
        } catch (const ThreadExit& e) {
            // Caught here so that the object can still be deleted; ThreadEntry then sees an
            // ordinary return of this code.
            code = e.code;
            deleteObject = e.deleteObject;
        }
        // Cleared first, so AfxGetThread cannot return an object that is being deleted. The code
        // is kept in a local because `thread` may be gone afterwards.
        t_winThread = nullptr;
        if (deleteObject && thread->m_bAutoDelete)
            thread->Delete();
        return code;
    }
};

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID parameter) : m_pfnThreadProc(proc), m_pThreadParams(parameter) {}

// With auto-delete this runs on the thread itself, before it has ended. Code that waits on
// m_hThread must therefore turn m_bAutoDelete off before the thread runs.
CWinThread::~CWinThread()
{
    if (m_hThread)
        CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD creationFlags, UINT stackSize, LPSECURITY_ATTRIBUTES security)
{
    if (m_hThread) {
        QvLog("CWinThread::CreateThread: the thread was already created");
        return FALSE;
    }
    DWORD id = 0;
    // Held at its start until the object knows its handle and id.
    HANDLE h =
        ::CreateThread(security, stackSize, &CWinThreadStarter::Run, this, creationFlags | CREATE_SUSPENDED, &id);
    if (!h)
        return FALSE;
    m_hThread = h;
    m_nThreadID = id;
    // Must be the last use of the object: once resumed, the thread may finish and delete it.
    if (!(creationFlags & CREATE_SUSPENDED))
        ::ResumeThread(h);
    return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

DWORD CWinThread::SuspendThread() { return ::SuspendThread(m_hThread); }

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
}

// By default there is nothing to run, so a derived class must return TRUE to reach Run().
BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run()
{
    for (;;) {
        // PumpMessage returns FALSE when GetMessageW takes WM_QUIT, which ends the loop.
        if (!PumpMessage())
            break;
    }
    return ExitInstance();
}

int CWinThread::ExitInstance() { return 0; }

BOOL CWinThread::PreTranslateMessage(MSG* msg)
{
    // Messages without a window go to the thread's own handlers first; the rest go to the hook, if
    // one is set. TRUE means handled, and PumpMessage then skips the dispatch.
    if (msg && msg->hwnd == 0 && DispatchThreadMessageEx(msg))
        return TRUE;
    auto walk = qv::GetWindowHooks().preTranslate;
    return walk && msg ? walk(msg) : FALSE;
}

BOOL CWinThread::PumpMessage()
{
    MSG msg;
    if (!GetMessageW(&msg, 0, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return TRUE;
}

BOOL CWinThread::OnIdle(LONG) { return FALSE; }

// An object with m_bAutoDelete set must come from new, and its pointer must not be used after this
// call.
void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

IMPLEMENT_DYNAMIC(CWinThread, CObject)

namespace {

CWinThread* BeginThread(CWinThread* thread, int priority, UINT stackSize, DWORD creationFlags,
                        LPSECURITY_ATTRIBUTES security)
{
    // Always created suspended, so the priority is set before any of the thread's code runs. If
    // creation fails, the object is freed here when it is auto-deleted.
    if (!thread->CreateThread(creationFlags | CREATE_SUSPENDED, stackSize, security)) {
        thread->Delete();
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    if (!(creationFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    // A thread that was resumed may already have deleted its object. A caller that uses the result
    // should start it suspended or have auto-delete off.
    return thread;
}

} // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority, UINT stackSize, DWORD creationFlags,
                           LPSECURITY_ATTRIBUTES security)
{
    return BeginThread(new CWinThread(proc, parameter), priority, stackSize, creationFlags, security);
}

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD creationFlags,
                           LPSECURITY_ATTRIBUTES security)
{
    // This check makes the cast to CWinThread below valid.
    if (!threadClass || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) {
        QvLog("AfxBeginThread: %s is not a thread class", threadClass ? threadClass->m_lpszClassName : "(none)");
        return nullptr;
    }
    CObject* object = threadClass->CreateObject();
    if (!object)
        return nullptr;
    return BeginThread(static_cast<CWinThread*>(object), priority, stackSize, creationFlags, security);
}

void AfxEndThread(UINT exitCode, BOOL deleteObject)
{
    if (!t_threadObject) {
        QvLog("AfxEndThread on a thread not started here: ignored");
        return;
    }
    // With deleteObject FALSE the CWinThread object survives the thread, even if auto-delete is
    // set, and its owner must free it.
    throw ThreadExit {exitCode, deleteObject != FALSE};
}

CWinThread* AfxGetThread() { return t_winThread; }
