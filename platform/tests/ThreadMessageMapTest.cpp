// Thread message maps and MsgWaitForMultipleObjects: a thread object's ON_THREAD_MESSAGE entries
// take its posted thread messages in its own loop (base entries too, unmapped ones pass on), and
// a wait on objects ends at once for a posted message, also one already queued.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/ThreadMessageMap.h"

using namespace std::chrono_literals;

namespace {

// The handlers run on the started thread and the test reads the sums on its own, hence file-level
// atomics. The test zeroes them before the thread runs.
std::atomic<int> g_sum {0};
std::atomic<int> g_base {0};
std::atomic<int> g_unmapped {0};

// Supplies the inherited map entry. MapThread's map names this class as its base, so a message it
// has no entry for is looked up here next.
class BaseMapThread : public CWinThread
{
public:
    // TRUE lets the thread go on into its message loop; FALSE would end it straight away.
    BOOL InitInstance() override { return TRUE; }
    void OnBase(WPARAM w, LPARAM) { g_base += (int)w; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseMapThread, CWinThread)
ON_THREAD_MESSAGE(WM_USER + 2, &BaseMapThread::OnBase)
END_MESSAGE_MAP()

class MapThread : public BaseMapThread
{
    DECLARE_DYNCREATE(MapThread)

public:
    // Adds wParam to the sum. A non-zero lParam marks the last message and ends the loop.
    void OnAdd(WPARAM w, LPARAM l)
    {
        g_sum += (int)w;
        if (l)
            PostQuitMessage(0);
    }
    // The base call comes first because it is what runs the thread's message map. A TRUE answer
    // means an entry took the message, so just the unmapped WM_USER + 3 gets as far as the
    // counter.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (CWinThread::PreTranslateMessage(msg))
            return TRUE;
        if (msg->hwnd == 0 && msg->message == WM_USER + 3)
            ++g_unmapped;
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(MapThread, CWinThread)

BEGIN_MESSAGE_MAP(MapThread, BaseMapThread)
ON_THREAD_MESSAGE(WM_USER + 1, &MapThread::OnAdd)
END_MESSAGE_MAP()

} // namespace

TEST(ThreadMessageMap, EntriesOfTheClassAndItsBaseTakeThreadMessages)
{
    g_sum = 0;
    g_base = 0;
    g_unmapped = 0;
    // Started suspended so that the messages are queued before the loop runs and m_bAutoDelete can
    // still be changed.
    CWinThread* t = AfxBeginThread(RUNTIME_CLASS(MapThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    // Must come before the resume. Otherwise the object would delete itself when the thread ends,
    // and the wait on m_hThread and the delete below would use freed memory.
    t->m_bAutoDelete = FALSE;
    EXPECT_TRUE(t->PostThreadMessage(WM_USER + 1, 4, 0));
    EXPECT_TRUE(t->PostThreadMessage(WM_USER + 2, 7, 0));
    EXPECT_TRUE(t->PostThreadMessage(WM_USER + 3, 0, 0));
    // Posted last because its lParam of 1 quits the loop. The two WM_USER + 1 messages give 4 + 5
    // = 9.
    EXPECT_TRUE(t->PostThreadMessage(WM_USER + 1, 5, 1));
    t->ResumeThread();
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 5000), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(g_sum.load(), 9);
    EXPECT_EQ(g_base.load(), 7);
    EXPECT_EQ(g_unmapped.load(), 1);
    delete t;
}

TEST(ThreadMessageMap, MsgWaitEndsOnAPostedMessageOrAnObject)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result {0};
    std::atomic<long long> waitedMs {0};
    std::atomic<DWORD> tid {0};
    std::atomic<bool> second {false};
    std::thread waiter([&] {
        MSG msg;
        // Makes sure the thread has a message queue before tid is published, as the main thread
        // posts to that id.
        PeekMessageW(&msg, 0, 0, 0, PM_NOREMOVE);
        tid = GetCurrentThreadId();
        const auto start = std::chrono::steady_clock::now();
        result = MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT);
        waitedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // A message still queued ends the next wait at once; after it is taken the event counts.
        const DWORD again = MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_POSTMESSAGE);
        // With one handle, WAIT_OBJECT_0 + 1 stands for a message and WAIT_OBJECT_0 for the event.
        EXPECT_EQ(again, (DWORD)WAIT_OBJECT_0 + 1);
        EXPECT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, (UINT)WM_USER + 9);
        second = true;
        // Takes the auto-reset signal, which is why the next wait times out.
        EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_POSTMESSAGE), (DWORD)WAIT_OBJECT_0);
        EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 10, QS_POSTMESSAGE), (DWORD)WAIT_TIMEOUT);
        // Zero handles are allowed here: the call then waits for messages alone.
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE), (DWORD)WAIT_TIMEOUT);
    });
    while (tid == 0)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(PostThreadMessageW(tid, WM_USER + 9, 0, 0));
    // The event may be set only after the message has been taken; set earlier, it could end one of
    // the first two waits in place of the message.
    while (!second)
        std::this_thread::sleep_for(1ms);
    SetEvent(event);
    waiter.join();
    EXPECT_EQ(result.load(), (DWORD)WAIT_OBJECT_0 + 1);
    // Far below the 5000 ms limit, so the post ended the wait, not the timeout.
    EXPECT_LT(waitedMs.load(), 1000);
    // Asking for all objects is refused here, even with a zero timeout.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, TRUE, 0, QS_ALLINPUT), WAIT_FAILED);
    CloseHandle(event);
}
