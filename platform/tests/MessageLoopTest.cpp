// Sends, timers and quits against the loops a window's owner can be in.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/threads/ErrorCodes.h"
#include "testing/MessageRecorder.h"

namespace {

using namespace std::chrono_literals;
using namespace qvtest;

constexpr UINT kAsk = WM_USER + 100;

// Answers kAsk with wParam + 1.
bool Answer(HWND, UINT m, WPARAM wp, LPARAM, LRESULT& r)
{
    if (m != kAsk)
        return false;
    r = (LRESULT)wp + 1;
    return true;
}

struct Flag
{
    std::atomic<bool> done {false};
    static bool KeepRunning(void* p) { return !static_cast<Flag*>(p)->done; }
};

// The owner of the window blocks in each of the ways a thread can wait while a second thread
// sends to it; every send must be served by the owner and no wait may deadlock.
TEST(CrossThreadSend, ServedInEveryKindOfWait)
{
    enum class Wait
    {
        ModalLoop,
        JoinSender,
        EventWait,
        WaitMany,
        Sleep,
        NestedGetMessage
    };
    for (Wait kind :
         {Wait::ModalLoop, Wait::JoinSender, Wait::EventWait, Wait::WaitMany, Wait::Sleep, Wait::NestedGetMessage}) {
        SCOPED_TRACE((int)kind);
        std::promise<LRESULT> answer;
        auto got = answer.get_future();
        std::thread owner([&] {
            MessageRecorder rec;
            rec.SetHandler(&Answer);
            HWND w = rec.Create();
            rec.Clear();
            HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            struct Args
            {
                HWND w;
                HANDLE done;
                std::promise<LRESULT>* answer;
            } args {w, done, &answer};
            HANDLE sender = CreateThread(
                nullptr, 0,
                [](LPVOID p) -> DWORD {
                    auto* a = static_cast<Args*>(p);
                    a->answer->set_value(SendMessageW(a->w, kAsk, 41, 0));
                    SetEvent(a->done);
                    return 0;
                },
                &args, 0, nullptr);
            switch (kind) {
            case Wait::ModalLoop: {
                // Ended by the handler of the sent message, as a dialog ends itself.
                Flag flag;
                rec.SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT& r) {
                    flag.done = flag.done || m == kAsk;
                    return Answer(h, m, wp, lp, r);
                });
                qv::RunModalLoop(&Flag::KeepRunning, &flag);
                rec.SetHandler(&Answer);
                break;
            }
            case Wait::JoinSender: EXPECT_EQ(WaitForSingleObject(sender, 5000), (DWORD)WAIT_OBJECT_0); break;
            case Wait::EventWait: EXPECT_EQ(WaitForSingleObject(done, 5000), (DWORD)WAIT_OBJECT_0); break;
            case Wait::WaitMany: {
                HANDLE other = CreateEventW(nullptr, TRUE, FALSE, nullptr);
                HANDLE both[2] = {other, done};
                EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), (DWORD)(WAIT_OBJECT_0 + 1));
                CloseHandle(other);
                break;
            }
            case Wait::Sleep:
                for (int i = 0; i < 100 && WaitForSingleObject(done, 0) != WAIT_OBJECT_0; ++i)
                    Sleep(50);
                break;
            case Wait::NestedGetMessage: {
                MSG msg;
                // Nothing is posted: only the sent message can come, served inside GetMessage;
                // a timer ends the wait.
                SetTimer(w, 1, 300, nullptr);
                while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0 && GetMessageW(&msg, 0, 0, 0))
                    DispatchMessageW(&msg);
                KillTimer(w, 1);
                break;
            }
            }
            WaitForSingleObject(sender, 5000);
            CloseHandle(sender);
            CloseHandle(done);
            EXPECT_TRUE(rec.Matches(w, {{kAsk, sent | wparam, 41}, {WM_TIMER, posted | optional}}));
            auto msgs = rec.MessagesOf(w);
            EXPECT_TRUE(!msgs.empty() && msgs[0].crossThread);
            DestroyWindow(w);
        });
        ASSERT_EQ(got.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(got.get(), 42);
        owner.join();
    }
}

TEST(CrossThreadSend, TwoThreadsSendingToEachOtherDoNotDeadlock)
{
    MessageRecorder recA, recB;
    std::atomic<HWND> a {0}, b {0};
    std::atomic<int> replies {0};
    auto body = [&](MessageRecorder& rec, std::atomic<HWND>& mine, std::atomic<HWND>& theirs) {
        rec.SetHandler([&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT& r) {
            if (m != kAsk)
                return false;
            // While handling the peer's send, send back to the peer (which is itself blocked
            // in its own send to us).
            r = wp == 0 ? SendMessageW(theirs, kAsk, 1, 0) + 10 : 5;
            return true;
        });
        mine = rec.Create();
        while (!theirs)
            std::this_thread::yield();
        if (SendMessageW(theirs, kAsk, 0, 0) == 15)
            ++replies;
        Sleep(100); // keeps serving the peer's send
        DestroyWindow(mine);
    };
    std::thread ta([&] { body(recA, a, b); });
    std::thread tb([&] { body(recB, b, a); });
    ta.join();
    tb.join();
    EXPECT_EQ(replies.load(), 2);
}

TEST(CrossThreadSend, GoneTargetsReleaseTheSenderWithZero)
{
    // A window destroyed while a send to it waits: the sender goes on with 0 (a served send
    // would answer 99).
    std::promise<HWND> made;
    auto madeF = made.get_future();
    std::atomic<bool> sending {false};
    std::thread owner([&] {
        MessageRecorder rec;
        rec.SetHandler([](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
            r = 99;
            return m == kAsk;
        });
        HWND w = rec.Create();
        made.set_value(w);
        while (!sending)
            std::this_thread::yield();
        std::this_thread::sleep_for(50ms); // busy: the send waits in the queue
        DestroyWindow(w);
        Sleep(10);
    });
    HWND w = madeF.get();
    std::future<LRESULT> sent = std::async(std::launch::async, [&] {
        sending = true;
        return SendMessageW(w, kAsk, 1, 0);
    });
    ASSERT_EQ(sent.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(sent.get(), 0);
    owner.join();

    // A window whose thread has ended: 0 at once.
    HWND orphan = 0;
    std::thread ended([&] {
        static MessageRecorder rec;
        orphan = rec.Create();
    });
    ended.join();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessageW(orphan, kAsk, 1, 0), 0);
    EXPECT_FALSE(PostMessageW(orphan, kAsk, 1, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(CrossThreadSend, TimeoutAndReply)
{
    MessageRecorder rec;
    rec.SetHandler([&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m == kAsk) {
            EXPECT_TRUE(ReplyMessage(7)); // the sender goes on now
            EXPECT_FALSE(ReplyMessage(8));
            r = 9;
            return true;
        }
        return false;
    });
    std::promise<HWND> made;
    auto madeF = made.get_future();
    std::thread owner([&] {
        HWND w = rec.Create();
        made.set_value(w);
        qv::RunMessageLoop();
        DestroyWindow(w);
    });
    HWND w = madeF.get();
    EXPECT_EQ(SendMessageW(w, kAsk, 0, 0), 7);
    DWORD_PTR result = 1;
    // A busy owner: the send gives up after its time-out.
    std::atomic<bool> busy {false};
    rec.SetHandler([&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        // Busy without any wait of ours (a wait would serve the send).
        if (m == WM_USER + 1) {
            busy = true;
            std::this_thread::sleep_for(300ms);
        }
        return false;
    });
    PostMessageW(w, WM_USER + 1, 0, 0);
    while (!busy)
        std::this_thread::yield();
    EXPECT_EQ(SendMessageTimeoutW(w, kAsk, 0, 0, SMTO_NORMAL, 50, &result), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
    PostMessageW(w, WM_QUIT, 0, 0);
    owner.join();
}

TEST(Timers, FireInAModalLoopAndReplaceById)
{
    MessageRecorder rec;
    HWND w = rec.Create();
    std::atomic<int> ticks {0};
    Flag flag;
    rec.SetHandler([&](HWND h, UINT m, WPARAM id, LPARAM, LRESULT&) {
        if (m == WM_TIMER && id == 5 && ++ticks == 3) {
            KillTimer(h, 5);
            flag.done = true;
        }
        return false;
    });
    EXPECT_EQ(SetTimer(w, 5, 1000, nullptr), 5u);
    EXPECT_EQ(SetTimer(w, 5, 10, nullptr), 5u); // same window and id: replaced, not added
    EXPECT_TRUE(qv::RunModalLoop(&Flag::KeepRunning, &flag));
    EXPECT_EQ(ticks.load(), 3);
    for (auto& m : rec.Messages())
        if (m.message == WM_TIMER) {
            EXPECT_TRUE(m.posted);
        }
    EXPECT_FALSE(KillTimer(w, 5)); // already gone
    DestroyWindow(w);
}

std::atomic<int> g_callbacks {0};
void CALLBACK TimerCallback(HWND, UINT m, UINT_PTR, DWORD)
{
    if (m == WM_TIMER)
        ++g_callbacks;
}

TEST(Timers, ThreadTimerWithCallbackOnAWorker)
{
    g_callbacks = 0;
    std::thread worker([] {
        UINT_PTR id = SetTimer(0, 0, 10, &TimerCallback);
        EXPECT_NE(id, 0u);
        MSG msg;
        while (g_callbacks < 2 && GetMessageW(&msg, 0, 0, 0))
            DispatchMessageW(&msg);
        EXPECT_TRUE(KillTimer(0, id));
        // A forged WM_TIMER naming code that is no timer's callback is not called.
        MSG forged {0, WM_TIMER, id, (LPARAM)&TimerCallback, 0, {0, 0}};
        DispatchMessageW(&forged);
    });
    worker.join();
    EXPECT_EQ(g_callbacks.load(), 2);
}

TEST(ModalLoop, QuitEndsTheLoopAndIsPostedAgain)
{
    MessageRecorder rec;
    HWND w = rec.Create();
    rec.Clear();
    Flag flag;
    PostMessageW(w, WM_USER + 1, 0, 0);
    PostQuitMessage(4);
    EXPECT_FALSE(qv::RunModalLoop(&Flag::KeepRunning, &flag));
    EXPECT_TRUE(rec.Matches(w, {{WM_USER + 1, posted}}));
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)); // the enclosing loop sees it too
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, 4u);
    DestroyWindow(w);
}

TEST(ModalLoop, WokenFromAnotherThreadAsksAgain)
{
    Flag flag;
    DWORD me = GetCurrentThreadId();
    std::thread t([&] {
        std::this_thread::sleep_for(30ms);
        flag.done = true;
        qv::WakeThreadLoop(me);
    });
    EXPECT_TRUE(qv::RunModalLoop(&Flag::KeepRunning, &flag));
    t.join();
}

// The GUI thread (the test's main thread) inside the toolkit's own event loop: posts, sends and
// timers reach its windows; WM_QUIT is left for the thread's message loop.
TEST(GuiLoop, ToolkitLoopCarriesPostsSendsTimersAndQuit)
{
    MessageRecorder rec;
    HWND w = rec.Create();
    rec.SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT& r) {
        if (m == kAsk) {
            r = (LRESULT)wp + 1;
            return true;
        }
        if (m == WM_TIMER) {
            KillTimer(h, 9);
            PostQuitMessage(6);
        }
        return false;
    });
    std::future<LRESULT> sent = std::async(std::launch::async, [w] {
        PostMessageW(w, WM_USER + 1, 1, 0);
        return SendMessageW(w, kAsk, 41, 0);
    });
    PostMessageW(w, WM_USER + 2, 2, 0);
    SetTimer(w, 9, 30, nullptr);
    QEventLoop loop;
    QTimer::singleShot(300, &loop, [&] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7); // not ended by WM_QUIT
    MSG msg;
    EXPECT_FALSE(GetMessageW(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 6u);
    ASSERT_EQ(sent.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(sent.get(), 42);
    auto msgs = rec.MessagesOf(w);
    int posts = 0, sends = 0, timers = 0;
    for (auto& m : msgs) {
        posts += m.message == WM_USER + 1 || m.message == WM_USER + 2;
        sends += m.message == kAsk && m.crossThread;
        timers += m.message == WM_TIMER && m.posted;
    }
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(timers, 1);
    DestroyWindow(w);
}

TEST(GuiLoop, GetMessageOnTheGuiThreadKeepsToolkitEventsFlowing)
{
    MessageRecorder rec;
    HWND w = rec.Create();
    bool toolkitTimer = false;
    QTimer::singleShot(20, [&] {
        toolkitTimer = true;
        PostMessageW(w, WM_USER + 3, 0, 0);
    });
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, w, 0, 0));
    EXPECT_TRUE(toolkitTimer);
    EXPECT_EQ(msg.message, (UINT)WM_USER + 3);
    DestroyWindow(w);
}

// A toolkit loop entered from a handler that GetMessage dispatched (a dialog, a menu) gets the
// timers already running: nothing else arms the toolkit's timer while it waits.
TEST(GuiLoop, AToolkitLoopEnteredFromAHandlerServesRunningTimers)
{
    MessageRecorder rec;
    HWND w = rec.Create();
    int inner = 0;
    QEventLoop* nested = nullptr;
    rec.SetHandler([&](HWND h, UINT m, WPARAM id, LPARAM, LRESULT&) {
        if (m == WM_TIMER && id == 5 && !nested) {
            QEventLoop loop;
            nested = &loop;
            QTimer::singleShot(1000, &loop, [&] { loop.exit(1); });
            EXPECT_EQ(loop.exec(), 0) << inner << " ticks inside the loop";
            KillTimer(h, 5);
            PostQuitMessage(0);
        } else if (m == WM_TIMER && id == 5 && ++inner == 5) {
            nested->exit(0);
        }
        return false;
    });
    SetTimer(w, 5, 10, nullptr);
    MSG msg;
    while (GetMessageW(&msg, 0, 0, 0))
        DispatchMessageW(&msg);
    EXPECT_EQ(inner, 5);
    DestroyWindow(w);
}

// A window timer on the GUI thread is waited for: the thread wakes about once per tick, rather
// than arming the toolkit's timer short of the due time and polling out the rest of it.
TEST(GuiLoop, ATimerIsWaitedForNotPolled)
{
    MessageRecorder rec;
    HWND w = rec.Create();
    int ticks = 0;
    rec.SetHandler([&](HWND h, UINT m, WPARAM id, LPARAM, LRESULT&) {
        if (m == WM_TIMER && id == 3 && ++ticks == 20) {
            KillTimer(h, 3);
            PostQuitMessage(0);
        }
        return false;
    });
    int wakes = 0;
    auto counter =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakes; });
    SetTimer(w, 3, 7, nullptr);
    MSG msg;
    while (GetMessageW(&msg, 0, 0, 0))
        DispatchMessageW(&msg);
    QObject::disconnect(counter);
    EXPECT_EQ(ticks, 20);
    EXPECT_LE(wakes, 3 * ticks) << "wake-ups for " << ticks << " ticks";
    DestroyWindow(w);
}

// A handler that leaves the rest of its work to a message it posts itself, time and again (a long
// paint in pieces): the toolkit's events (input, the display's exposes) come through between the
// pieces, in the thread's GetMessage loop and in the toolkit's own loop alike, with timers of the
// window running but not due.
TEST(GuiLoop, MessagesThatPostTheirNextLetToolkitEventsThrough)
{
    for (bool toolkitLoop : {false, true}) {
        MessageRecorder rec;
        HWND w = rec.Create();
        constexpr int kPieces = 12;
        int piece = -1, toolkitAfter = -1;
        QEventLoop loop;
        rec.SetHandler([&](HWND h, UINT m, WPARAM i, LPARAM, LRESULT&) {
            if (m != WM_USER + 5)
                return false;
            piece = (int)i;
            const auto until = std::chrono::steady_clock::now() + 2ms; // a piece's work
            while (std::chrono::steady_clock::now() < until) {}
            if (i == 0)
                QMetaObject::invokeMethod(
                    qApp, [&] { toolkitAfter = piece; }, Qt::QueuedConnection);
            if ((int)i + 1 < kPieces)
                PostMessageW(h, WM_USER + 5, i + 1, 0);
            else if (toolkitLoop)
                loop.exit(0);
            else
                PostQuitMessage(0);
            return false;
        });
        for (UINT_PTR id = 1; id <= 5; ++id)
            SetTimer(w, id, 60000, nullptr);
        PostMessageW(w, WM_USER + 5, 0, 0);
        if (toolkitLoop) {
            QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
            EXPECT_EQ(loop.exec(), 0);
        } else {
            MSG msg;
            while (GetMessageW(&msg, 0, 0, 0))
                DispatchMessageW(&msg);
        }
        EXPECT_EQ(piece, kPieces - 1);
        EXPECT_EQ(toolkitAfter, 0) << (toolkitLoop ? "the toolkit's loop" : "GetMessage")
                                   << ": the toolkit's event waited for the pieces after the first";
        DestroyWindow(w);
    }
}

// Messages other threads send in a burst (replies of connections), 2 ms of work each: the
// toolkit's events come through between them in the thread's GetMessage loop, as between posts.
TEST(GuiLoop, SendsInABurstLetToolkitEventsThrough)
{
    MessageRecorder rec;
    HWND w = rec.Create();
    constexpr int kSenders = 4, kEach = 3;
    std::atomic<int> handled {0};
    int toolkitAfter = -1;
    rec.SetHandler([&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != kAsk)
            return false;
        const auto until = std::chrono::steady_clock::now() + 2ms;
        while (std::chrono::steady_clock::now() < until) {}
        if (handled++ == 0)
            QMetaObject::invokeMethod(
                qApp, [&] { toolkitAfter = handled; }, Qt::QueuedConnection);
        r = 1;
        return true;
    });
    std::atomic<int> ready {0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kSenders; ++t)
        senders.emplace_back([&] {
            ++ready;
            while (ready < kSenders) {}
            for (int i = 0; i < kEach; ++i)
                SendMessageW(w, kAsk, 0, 0);
        });
    while (ready < kSenders) {}
    std::this_thread::sleep_for(5ms); // the first sends queued before the loop looks
    std::thread ender([&] {
        for (auto& t : senders)
            t.join();
        PostMessageW(w, WM_QUIT, 0, 0);
    });
    MSG msg;
    while (GetMessageW(&msg, 0, 0, 0))
        DispatchMessageW(&msg);
    ender.join();
    EXPECT_EQ(kSenders * kEach, handled.load());
    EXPECT_GE(toolkitAfter, 1);
    EXPECT_LE(toolkitAfter, 2) << "the toolkit's event waited for the sends queued with the first";
    DestroyWindow(w);
}

} // namespace
