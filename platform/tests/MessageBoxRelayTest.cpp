// A message box asked for on a worker thread is shown by the GUI thread (the only one that may
// show windows) while the worker waits for its answer; the GUI thread serves it even while it is
// itself waiting for that worker.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/MessageBox.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

namespace {

std::atomic<int> g_onGui {-1};

int HookOnGui(HWND, const char16_t* text, const char16_t*, UINT, HICON)
{
    g_onGui = qv::IsGuiThread() ? 1 : 0;
    return std::u16string(text) == u"InternetConnect Failed!" ? IDRETRY : IDCANCEL;
}

UINT Worker(LPVOID answer)
{
    *static_cast<int*>(answer) = MessageBoxW(0, u"InternetConnect Failed!", u"", MB_RETRYCANCEL);
    return 0;
}

} // namespace

TEST(MessageBoxRelay, AWorkersBoxIsShownByTheGuiThreadWhileTheWorkerWaits)
{
    qv::SetMessageBoxHook(&HookOnGui);
    int answer = 0;
    CWinThread* t = AfxBeginThread(&Worker, &answer, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_TRUE(t);
    t->m_bAutoDelete = FALSE;
    t->ResumeThread();
    // The GUI thread waits for the worker; the wait serves the box.
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    delete t;
    qv::SetMessageBoxHook(nullptr);
    EXPECT_EQ(g_onGui.load(), 1);
    EXPECT_EQ(answer, IDRETRY);
}
