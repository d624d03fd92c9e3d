/*
 * Exercises threads at two levels: raw handles from CreateThread, and CWinThread objects from
 * AfxBeginThread, both as workers and as message-loop threads. Many cases start the thread
 * suspended, so that the test can check or prepare it before any of its code runs. Results come
 * back through exit codes and atomics, read once the thread's handle is signalled or its
 * destructor has set a flag.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

namespace {

using namespace std::chrono_literals;

// Returns the incremented value as the exit code, so a start value of 41 must give 42.
DWORD AddOne(LPVOID p)
{
    auto* v = static_cast<std::atomic<int>*>(p);
    return (DWORD)++ * v;
}

TEST(Threads, SuspendedStartResumeAndJoin)
{
    std::atomic<int> value {41};
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, &AddOne, &value, CREATE_SUSPENDED, &id);
    ASSERT_NE(t, 0u);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    // Time for a thread that wrongly ignored CREATE_SUSPENDED to change the value.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(value.load(), 41); // held until resumed
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 0), (DWORD)WAIT_TIMEOUT);
    // The result is the suspend count from before the call, so 1 means the thread is now running.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, 5000), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(t, 0), (DWORD)WAIT_OBJECT_0); // stays signalled
    EXPECT_TRUE(CloseHandle(t));
}

TEST(Threads, RefusedOperationsFailAndLog)
{
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The thread parks on ev, which keeps it alive through the refused calls below until SetEvent
    // lets it end. The handle travels inside the pointer argument.
    HANDLE t = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { return WaitForSingleObject((HANDLE)(uintptr_t)p, 5000); },
        (LPVOID)(uintptr_t)ev, 0, nullptr);
    EXPECT_FALSE(TerminateThread(t, 1));
    EXPECT_EQ(SuspendThread(t), (DWORD)-1); // running
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(ResumeThread(ev), (DWORD)-1); // not a thread
    SetEvent(ev);
    EXPECT_EQ(WaitForSingleObject(t, 5000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(t);
    CloseHandle(ev);
}

UINT WorkerProc(LPVOID p)
{
    auto* flag = static_cast<std::atomic<int>*>(p);
    ++*flag;
    AfxEndThread(7); // unwinds from here; the line below never runs
    ++*flag;
    return 0;
}

TEST(Threads, AfxBeginThreadWorkerEndsWithAfxEndThread)
{
    std::atomic<int> flag {0};
    CWinThread* t = AfxBeginThread(&WorkerProc, &flag, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    // Keeps the object alive past the thread's end, so the test can read the handle and must
    // delete the object itself.
    t->m_bAutoDelete = FALSE;
    EXPECT_NE(t->m_nThreadID, 0u);
    t->ResumeThread();
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 5000), (DWORD)WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(*t, &code);
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(flag.load(), 1);
    delete t;
}

// A user-interface thread made from its run-time class: thread messages posted before it even
// started are kept for it.
class EchoThread : public CWinThread
{
    DECLARE_DYNCREATE(EchoThread)

public:
    static std::atomic<int> s_received;
    static std::atomic<bool> s_deleted;
    BOOL InitInstance() override { return TRUE; }
    // Takes WM_USER + 5 here, before dispatch: wParam is added up, and a non-zero lParam ends the
    // loop.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->hwnd == 0 && msg->message == WM_USER + 5) {
            s_received += (int)msg->wParam;
            if (msg->lParam)
                PostQuitMessage(3);
            return TRUE;
        }
        return FALSE;
    }
    int ExitInstance() override { return 30 + s_received; }
    // The object frees itself, so this static flag is how the test learns of it without touching
    // the dead pointer.
    ~EchoThread() override { s_deleted = true; }
};
IMPLEMENT_DYNCREATE(EchoThread, CWinThread)
std::atomic<int> EchoThread::s_received {0};
std::atomic<bool> EchoThread::s_deleted {false};

TEST(Threads, UserInterfaceThreadFromItsClassRunsItsLoopAndDeletesItself)
{
    EchoThread::s_received = 0;
    EchoThread::s_deleted = false;
    CWinThread* t = AfxBeginThread(RUNTIME_CLASS(EchoThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsKindOf(RUNTIME_CLASS(EchoThread)));
    EXPECT_TRUE(t->PostThreadMessage(WM_USER + 5, 1, 0));
    EXPECT_TRUE(t->PostThreadMessage(WM_USER + 5, 2, 1));
    // Copied before the resume, because t may be gone at any moment after it.
    HANDLE h = t->m_hThread; // closed with the object when it deletes itself
    t->ResumeThread();
    // Waits up to 1000 * 5 ms = 5 s for the destructor to run.
    for (int i = 0; i < 1000 && !EchoThread::s_deleted; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(EchoThread::s_deleted.load());
    EXPECT_EQ(EchoThread::s_received.load(), 3);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CObject)), nullptr); // not a thread class
}

TEST(Threads, PostThreadMessageToUnknownThreadFails) { EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0u, WM_USER, 0, 0)); }

} // namespace
