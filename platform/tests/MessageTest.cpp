/*
 * Exercises window creation, destruction, classes, window longs, message queues and cross-thread
 * sends, and checks the order in which messages and hooks run. Typically a MessageRecorder makes a
 * window, its handler answers or notes what arrives, and the recorded sequence is compared with an
 * expected one once Clear has dropped the creation messages. LoopThread adds a second thread with
 * its own window and message loop for sends that must cross threads. The hook case collects its
 * steps in the shared g_events and changes process-wide hooks, which it has to put back before it
 * ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Handles.h"
#include "platform/Log.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/messages/WindowRecord.h"
#include "platform/threads/ErrorCodes.h"
#include "testing/MessageRecorder.h"

namespace {

using namespace std::chrono_literals;
using namespace qvtest;

// A thread that owns one recorder window and runs its message loop until told to stop.
class LoopThread
{
public:
    // The window is created inside the new thread because a window belongs to the thread that
    // creates it. Waiting on the future keeps the constructor from returning before hwnd is set,
    // and it also keeps the promise, which the thread uses by reference, in scope until the value
    // arrives.
    explicit LoopThread(MessageRecorder& rec)
    {
        std::promise<HWND> made;
        auto f = made.get_future();
        m_thread = std::thread([&rec, &made, this] {
            // Stored before the window is handed over, so Stop has a valid thread id as soon as
            // the constructor has returned.
            m_id = GetCurrentThreadId();
            HWND h = rec.Create();
            made.set_value(h);
            qv::RunMessageLoop();
            if (IsWindow(h))
                DestroyWindow(h);
        });
        hwnd = f.get();
    }
    ~LoopThread() { Stop(); }
    // WM_QUIT ends the message loop, the thread then destroys its window if it still exists, and
    // join waits for that. After a join the thread is no longer joinable, so the destructor may
    // call this again after an explicit Stop without effect.
    void Stop()
    {
        if (m_thread.joinable()) {
            PostThreadMessageW(m_id, WM_QUIT, 0, 0);
            m_thread.join();
        }
    }
    HWND hwnd = 0;

private:
    std::thread m_thread;
    std::atomic<DWORD> m_id {0};
};

TEST(Windows, CreationSendsNcCreateAndCreateWithParams)
{
    MessageRecorder rec;
    LPVOID seen = nullptr;
    // The handler only looks at the message and returns false, so creation goes on as if no
    // handler were set. For WM_CREATE, lParam points to the CREATESTRUCTW, which carries the
    // caller's last creation argument.
    rec.SetHandler([&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT&) {
        if (m == WM_CREATE)
            seen = reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams;
        return false;
    });
    int marker = 0;
    HWND w = rec.Create(HWND_MESSAGE, 0, &marker);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(rec.Matches({{WM_NCCREATE, sent}, {WM_CREATE, sent}}));
    EXPECT_EQ(seen, &marker);
    EXPECT_EQ(GetWindowThreadProcessId(w, nullptr), GetCurrentThreadId());
    // Drops the two creation messages so that the next comparison sees destruction alone.
    rec.Clear();
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_TRUE(rec.Matches({{WM_DESTROY, sent}, {WM_NCDESTROY, sent}}));
    EXPECT_FALSE(IsWindow(w));
}

TEST(Windows, FailedCreationTable)
{
    // The two stages of creation refuse with different answers: FALSE for WM_NCCREATE, -1 for
    // WM_CREATE. A window refused at WM_NCCREATE gets only WM_NCDESTROY, while one refused at
    // WM_CREATE goes through WM_DESTROY as well.
    struct Case
    {
        UINT refuse;
        LRESULT answer;
        std::vector<MsgEntry> expected;
    } cases[] = {
        {WM_NCCREATE, FALSE, {{WM_NCCREATE, sent}, {WM_NCDESTROY, sent}}},
        {WM_CREATE, -1, {{WM_NCCREATE, sent}, {WM_CREATE, sent}, {WM_DESTROY, sent}, {WM_NCDESTROY, sent}}},
    };
    for (auto& c : cases) {
        // A new recorder for each case starts with an empty record, so messages of the first
        // refusal can't leak into the second comparison.
        MessageRecorder rec;
        rec.SetHandler([&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
            if (m != c.refuse)
                return false;
            // Returning true makes r the answer to the message; for other messages the handler
            // returns false and r is left as it was.
            r = c.answer;
            return true;
        });
        EXPECT_EQ(rec.Create(), 0u);
        EXPECT_TRUE(rec.Matches(c.expected));
    }
}

TEST(Windows, DestroyGoesTopDownThenBottomUp)
{
    MessageRecorder rec;
    HWND parent = rec.Create(0, WS_OVERLAPPED);
    // For a child window the menu argument carries the control id, which is why GWLP_ID reads back
    // 7 below.
    HWND child = rec.Create(parent, WS_CHILD, nullptr, (HMENU)7);
    HWND grandchild = rec.Create(child, WS_CHILD);
    ASSERT_TRUE(parent && child && grandchild);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 7);
    rec.Clear();
    EXPECT_TRUE(DestroyWindow(parent));
    auto msgs = rec.Messages();
    std::vector<std::pair<HWND, UINT>> got;
    for (auto& m : msgs)
        got.emplace_back(m.hwnd, m.message);
    // WM_DESTROY runs from parent to grandchild while the whole tree still exists; WM_NCDESTROY
    // then runs back from grandchild to parent, so a window gets its last message after its
    // children have had theirs.
    std::vector<std::pair<HWND, UINT>> want = {{parent, WM_DESTROY},     {child, WM_DESTROY},
                                               {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
                                               {child, WM_NCDESTROY},    {parent, WM_NCDESTROY}};
    EXPECT_EQ(got, want);
    for (HWND h : {parent, child, grandchild})
        EXPECT_FALSE(IsWindow(h));
}

// Answers WM_USER + 1 with twice wParam, so 21 gives 42 and shows that the call really reached
// this procedure. WM_USER + 2 throws, for the case that checks what happens to an exception
// leaving a window procedure. The rest goes to the default procedure.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER + 1)
        return (LRESULT)w * 2;
    if (m == WM_USER + 2)
        throw std::runtime_error("handler failed");
    return DefWindowProcW(h, m, w, l);
}

TEST(Windows, ClassesAreCaseInsensitiveAndKeptWhileUsed)
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = &PlainProc;
    wc.lpszClassName = u"QvTestPlain";
    wc.hbrBackground = 42;
    // Room for one 8-byte value per window, reached below at offset 0.
    wc.cbWndExtra = 8;
    ATOM atom = RegisterClassW(&wc);
    ASSERT_NE(atom, 0);
    // Atoms for string names lie in the range from 0xC000 up, which keeps them apart from integer
    // atoms.
    EXPECT_GE(atom, 0xC000);
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);
    WNDCLASSW info {};
    EXPECT_TRUE(GetClassInfoW(0, u"qvtestPLAIN", &info));
    EXPECT_EQ(info.hbrBackground, 42u);
    // The class is named by its atom here, not by its string; both have to lead to the same
    // registration.
    HWND w = CreateWindowExW(0, MAKEINTATOM(atom), u"t", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, nullptr);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(SendMessageW(w, WM_USER + 1, 21, 0), 42);
    // The call returns the previous value, and extra window bytes start out as zero.
    EXPECT_EQ(SetWindowLongPtrW(w, 0, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, 0), 1234);
    // A class can't be removed while a window of it exists. The same call succeeds once that
    // window has been destroyed, and the name is then unknown to CreateWindowExW.
    EXPECT_FALSE(UnregisterClassW(u"QVTESTPLAIN", 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassW(u"QVTESTPLAIN", 0));
    EXPECT_EQ(CreateWindowExW(0, u"QvTestPlain", u"t", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_DOES_NOT_EXIST);
}

TEST(Windows, ExceptionInAProcedureIsCaughtAndLogged)
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = &PlainProc;
    wc.lpszClassName = u"QvTestThrowing";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"QvTestThrowing", u"t", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, nullptr);
    // The count is taken just before the send, so a rise can be put down to the exception and not
    // to earlier log lines.
    unsigned long before = QvLogCount();
    EXPECT_EQ(SendMessageW(w, WM_USER + 2, 0, 0), 0);
    EXPECT_GT(QvLogCount(), before);
    // The exception costs only the one message, which answers 0; the window lives on.
    EXPECT_TRUE(IsWindow(w));
    DestroyWindow(w);
}

TEST(Windows, WindowLongsAndSubclassing)
{
    MessageRecorder rec;
    HWND w = rec.Create();
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 99), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 99);
    SetWindowLongPtrW(w, GWL_STYLE, WS_CHILD | WS_BORDER);
    EXPECT_EQ((DWORD)GetWindowLongW(w, GWL_STYLE), (DWORD)(WS_CHILD | WS_BORDER));
    // The replacement procedure has to be a lambda without captures to convert to a plain function
    // pointer, so the old procedure is kept in a static that it can reach.
    static WNDPROC s_old = nullptr;
    s_old = (WNDPROC)SetWindowLongPtrW(
        w, GWLP_WNDPROC, (LONG_PTR) + [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_USER + 9)
                return 77;
            return CallWindowProcW(s_old, h, m, wp, lp);
        });
    // The new procedure answers this message itself, so it does not reach the recorder.
    EXPECT_EQ(SendMessageW(w, WM_USER + 9, 0, 0), 77);
    rec.Clear();
    SendMessageW(w, WM_USER + 10, 5, 6);
    // WM_USER + 10 passes through CallWindowProcW to the recorder's own procedure. The wparam and
    // lparam flags ask for both numbers to be compared, here 5 and 6.
    EXPECT_TRUE(rec.Matches({{WM_USER + 10, sent | wparam | lparam, 5, 6}}));
    DestroyWindow(w);
}

TEST(Windows, StaleAndForgedHandlesFailQuietly)
{
    MessageRecorder rec;
    HWND stale = rec.Create();
    DestroyWindow(stale);
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr); // a handle, but not a window
    // Four kinds of bad handle: a window already destroyed, a made-up number, a live handle of
    // another kind, and all bits set. Each has to fail in the call itself, with zero or FALSE, and
    // without a crash.
    for (HWND bad : {stale, (HWND)0x7FFFFFF1u, (HWND)ev, (HWND)0xFFFFFFFFu}) {
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_EQ(SendMessageW(bad, WM_USER, 1, 2), 0);
        EXPECT_FALSE(PostMessageW(bad, WM_USER, 1, 2));
        // Checked right after the failed post, since the calls that follow may set the error
        // again.
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_EQ(SetTimer(bad, 1, 10, nullptr), 0u);
        EXPECT_FALSE(KillTimer(bad, 1));
        EXPECT_EQ(GetWindowLongPtrW(bad, GWLP_USERDATA), 0);
        EXPECT_EQ(SetWindowLongPtrW(bad, GWLP_USERDATA, 5), 0);
        EXPECT_EQ(GetWindowThreadProcessId(bad, nullptr), 0u);
        MSG msg {bad, WM_USER, 0, 0, 0, {0, 0}};
        EXPECT_EQ(DispatchMessageW(&msg), 0);
    }
    EXPECT_FALSE(CloseHandle(rec.Create())); // windows are not closed by CloseHandle
    CloseHandle(ev);
}

TEST(Messages, RegisteredMessagesShareNumbersByName)
{
    UINT a = RegisterWindowMessageW(u"Quotaris Reply Message");
    UINT b = RegisterWindowMessageW(u"QUOTARIS reply message");
    UINT c = RegisterWindowMessageW(u"Another Message");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
    EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
}

TEST(Messages, PostOrderFiltersAndQuit)
{
    MessageRecorder rec;
    HWND w = rec.Create();
    HWND other = rec.Create();
    rec.Clear();
    // Posts 0, 1, 3 and 4 go to w and post 2 goes to the other window, so both window and message
    // filters have something to skip.
    for (UINT i = 0; i < 5; ++i)
        EXPECT_TRUE(PostMessageW(i == 2 ? other : w, WM_USER + i, i, 0));
    EXPECT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0));
    PostQuitMessage(5);
    MSG msg;
    // PM_NOREMOVE leaves post 2 in the queue, so the loop below still delivers it in its place.
    EXPECT_TRUE(PeekMessageW(&msg, other, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_USER + 2);
    EXPECT_TRUE(PeekMessageW(&msg, (HWND)-1, 0, 0, PM_REMOVE)); // thread messages only
    EXPECT_EQ(msg.message, (UINT)WM_APP);
    // The range includes both ends. Posts 3 and 4 fit it, the earlier one is taken, and because it
    // is removed but not dispatched it is missing from the recorded list.
    EXPECT_TRUE(PeekMessageW(&msg, 0, WM_USER + 3, WM_USER + 4, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_USER + 3);
    // GetMessageW returns 0 for WM_QUIT, which ends the loop with the exit code left in
    // msg.wParam.
    while (GetMessageW(&msg, 0, 0, 0))
        DispatchMessageW(&msg);
    EXPECT_EQ(msg.wParam, 5u); // WM_QUIT came after every post
    EXPECT_TRUE(rec.Matches({{WM_USER + 0, posted | wparam, 0},
                             {WM_USER + 1, posted | wparam, 1},
                             {WM_USER + 2, posted | wparam, 2},
                             {WM_USER + 4, posted | wparam, 4}}));
    // Neither the filtered reads nor the loop may leave anything behind, including the quit
    // request.
    EXPECT_FALSE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
}

TEST(Messages, CrossThreadSendIsHandledOnTheOwnerThread)
{
    MessageRecorder rec;
    // Written on the owner's thread and read on this one, hence atomic.
    std::atomic<DWORD> handledOn {0};
    rec.SetHandler([&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT& r) {
        if (m != WM_USER + 1)
            return false;
        handledOn = GetCurrentThreadId();
        EXPECT_TRUE(InSendMessage());
        r = (LRESULT)wp + 1;
        return true;
    });
    // Declared after the recorder and the handler's variables, so its destructor joins the thread
    // before they go away, also when a check ends the test early.
    LoopThread owner(rec);
    // The handler adds one to wParam, so 41 comes back as 42 through the cross-thread reply.
    EXPECT_EQ(SendMessageW(owner.hwnd, WM_USER + 1, 41, 0), 42);
    EXPECT_EQ(handledOn.load(), GetWindowThreadProcessId(owner.hwnd, nullptr));
    EXPECT_NE(handledOn.load(), GetCurrentThreadId());
    owner.Stop();
    // The owner's thread has ended: its window is gone and a send returns at once.
    EXPECT_FALSE(IsWindow(owner.hwnd));
    EXPECT_EQ(SendMessageW(owner.hwnd, WM_USER + 1, 1, 0), 0);
}

// What the loop delivered, and the sends it makes, are told from the program's own calls: the
// first may leave work to a message of its own, the caller of the second waits for it.
TEST(Messages, WhatTheLoopDeliveredIsKnownDownToTheSendsItMakes)
{
    MessageRecorder rec;
    HWND hwnd = rec.Create();
    std::vector<std::string> seen;
    rec.SetHandler([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m != WM_USER + 1 && m != WM_USER + 2)
            return false;
        // Builds one label per delivery, such as "outer loop queued": which message, whether the
        // loop or the program's own call brought it, and whether it came from the queue.
        seen.push_back(std::string(m == WM_USER + 1 ? "outer" : "inner") + (InLoopDelivery() ? " loop" : " own") +
                       (InQueuedMessage() ? " queued" : ""));
        // The nested send shows what is inherited: it counts as loop work when the outer message
        // does, but it is not itself a queued message.
        if (m == WM_USER + 1)
            SendMessageW(h, WM_USER + 2, 0, 0);
        return true;
    });
    SendMessageW(hwnd, WM_USER + 1, 0, 0);
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    MSG msg;
    // Both ends of the filter are WM_USER + 1, so nothing but the posted message can be taken
    // here.
    ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    DispatchMessageW(&msg);
    std::atomic<bool> done {false};
    // A send to a window of the main thread blocks its caller until that thread handles it, so it
    // has to come from another thread while the main one keeps peeking.
    std::thread sender([&] {
        SendMessageW(hwnd, WM_USER + 1, 0, 0);
        done = true;
    });
    // Peeking lets pending sends from other threads run, even though nothing is taken from the
    // queue. The handler therefore sees "outer loop" without "queued". A plain join here would
    // deadlock, as the sender waits for this thread.
    while (!done)
        PeekMessageW(&msg, 0, 0, 0, PM_NOREMOVE);
    sender.join();
    EXPECT_EQ(seen, (std::vector<std::string> {"outer own", "inner own", "outer loop queued", "inner loop",
                                               "outer loop", "inner loop"}));
    EXPECT_FALSE(InLoopDelivery());
    DestroyWindow(hwnd);
}

} // namespace

namespace {

// The visible-window layer's extension points, in the order it relies on.
std::vector<std::string> g_events;

// Notes in g_events when a window has ended and when its style changes. Other window longs are
// ignored.
struct ProbeExtension : qv::WindowExtension
{
    void WindowDestroyed(qv::WindowRecord& w) override
    {
        // IsWindow tells whether the handle still counts as a window at this point; the expected
        // list wants it gone already.
        g_events.push_back(IsWindow(w.hwnd) ? "destroyed(alive)" : "destroyed(gone)");
    }
    void LongChanged(qv::WindowRecord&, int index, LONG_PTR) override
    {
        if (index == GWL_STYLE)
            g_events.push_back("style");
    }
};

TEST(Windows, ExtensionPointsForTheVisibleLayer)
{
    g_events.clear();
    auto& hooks = qv::GetWindowHooks();
    // The hooks are shared by the whole process, so a copy is kept and put back below; otherwise
    // later tests would run with these lambdas.
    qv::WindowHooks saved = hooks;
    hooks.attach = [](qv::WindowRecord& w, CREATESTRUCTW&) {
        g_events.push_back(w.messageOnly ? "attach(message-only)" : "attach");
        // The extension has to be in place from attach on, as the later style change and the end
        // of the window are reported through it.
        w.extension = std::make_unique<ProbeExtension>();
    };
    hooks.ncCreated = [](qv::WindowRecord&, CREATESTRUCTW&) { g_events.push_back("ncCreated"); };
    hooks.created = [](qv::WindowRecord&, CREATESTRUCTW&) { g_events.push_back("created"); };
    hooks.destroying = [](qv::WindowRecord&) { g_events.push_back("destroying"); };
    hooks.defProc = [](qv::WindowRecord&, UINT m, WPARAM, LPARAM, LRESULT& r) {
        // Only WM_PAINT is claimed. Returning true makes r the answer; false leaves the message to
        // the normal default handling.
        if (m != WM_PAINT)
            return false;
        g_events.push_back("defProc(paint)");
        r = 0;
        return true;
    };
    MessageRecorder rec;
    rec.SetHandler([](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_NCCREATE || m == WM_CREATE || m == WM_DESTROY || m == WM_NCDESTROY)
            g_events.push_back(MessageRecorder::MessageName(m));
        return false;
    });
    HWND w = rec.Create(0, WS_OVERLAPPEDWINDOW);
    SetWindowLongPtrW(w, GWL_STYLE, WS_POPUP);
    SendMessageW(w, WM_PAINT, 0, 0);
    DestroyWindow(w);
    hooks = saved;
    // Attach comes before the first message, each created hook follows its message, and the
    // destroying hook comes before WM_DESTROY. The extension hears of the end last, after
    // WM_NCDESTROY.
    std::vector<std::string> want = {"attach",     "WM_NCCREATE",  "ncCreated",      "WM_CREATE",
                                     "created",    "style",        "defProc(paint)", "destroying",
                                     "WM_DESTROY", "WM_NCDESTROY", "destroyed(gone)"};
    EXPECT_EQ(g_events, want);
}

} // namespace
