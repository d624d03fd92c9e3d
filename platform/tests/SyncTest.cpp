/*
 * Checks the platform's wait functions, lock classes and Interlocked calls by driving them through
 * small scripted state changes. A wait with a zero timeout serves as a state query here, although
 * on auto-reset events, semaphores and mutexes a successful query also takes the object. Cases
 * that need a second waiter or owner start threads and join them before the final checks. The
 * named-mutex case goes one step further: RunChild starts this same test binary again, filtered to
 * one probe test, and the probe's exit code carries the answer back. Named objects are closed at
 * the end of their tests because a name lives as long as a handle to it is open.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring> // before Process.h, whose string header leans on it
#include <string>
#include <thread>

#include "platform/Handles.h"
#include "platform/Process.h"
#include "platform/Sync.h"
#include "platform/threads/ErrorCodes.h"

// POSIX leaves this declaration to the program. RunChild copies the list so that the child keeps
// the parent's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// Each row holds the two creation flags and the expected results of two back-to-back polls. The
// second poll is what tells the two kinds apart, because the first one consumes an auto-reset
// signal. Every row then goes through the same set, poll, poll, reset, poll sequence.
TEST(Events, AutoAndManualResetTable)
{
    struct Case
    {
        BOOL manual;
        BOOL initial;
        DWORD firstWait;
        DWORD secondWait;
    } cases[] = {
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT}, // auto-reset: one wait takes the signal
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0}, // manual: stays signalled
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const auto& c : cases) {
        HANDLE e = CreateEventW(nullptr, c.manual, c.initial, nullptr);
        ASSERT_NE(e, 0u);
        EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)c.firstWait) << c.manual << c.initial;
        EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)c.secondWait) << c.manual << c.initial;
        EXPECT_TRUE(SetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(e, 0), c.manual ? (DWORD)WAIT_OBJECT_0 : (DWORD)WAIT_TIMEOUT);
        // For the auto-reset rows the second poll has already found the event unsignalled, so this
        // also requires a reset without effect to report success.
        EXPECT_TRUE(ResetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(e));
    }
}

// Two threads block on one auto-reset event, and each SetEvent may let exactly one of them
// through, so the counter has to go 0, 1, 2.
TEST(Events, AutoResetReleasesOneWaiterPerSet)
{
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> woken {0};
    std::thread a([&] {
        // The limit keeps a lost wake-up from hanging the join. A waiter that times out leaves the
        // counter alone, so the final check for 2 exposes it.
        if (WaitForSingleObject(e, 2000) == WAIT_OBJECT_0)
            ++woken;
    });
    std::thread b([&] {
        if (WaitForSingleObject(e, 2000) == WAIT_OBJECT_0)
            ++woken;
    });
    // Lets both threads block first. A late one does no harm, since the signal stays until a wait
    // takes it.
    std::this_thread::sleep_for(50ms);
    SetEvent(e);
    // Polls for up to 400 * 5 ms = 2 s, leaving as soon as the first waiter has counted itself.
    for (int i = 0; i < 400 && woken == 0; ++i)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(50ms); // room for a wrong second wake-up
    EXPECT_EQ(woken.load(), 1);
    SetEvent(e);
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    CloseHandle(e);
}

// Three handles reach one event through its name. It is manual-reset so that a signal given
// through b can be seen through both a and c; an auto-reset event would be used up by the first
// wait.
TEST(Events, NamedEventIsSharedAndReportsExisting)
{
    HANDLE a = CreateEventW(nullptr, TRUE, FALSE, u"QvTestCancelEvent");
    ASSERT_NE(a, 0u);
    // A successful first creation must leave the last error at 0, because that value is how a
    // caller tells a new object from an existing one.
    EXPECT_EQ(GetLastError(), 0u);
    HANDLE b = CreateEventW(nullptr, TRUE, FALSE, u"QvTestCancelEvent");
    ASSERT_NE(b, 0u);
    // The call succeeds and returns a usable handle, yet still sets this error.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_NE(a, b);
    HANDLE c = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"QvTestCancelEvent");
    ASSERT_NE(c, 0u);
    SetEvent(b);
    EXPECT_EQ(WaitForSingleObject(a, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(c, 0), (DWORD)WAIT_OBJECT_0);
    // A name used by another kind of object cannot be taken.
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"QvTestCancelEvent"), 0u);
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(c);
    // All handles closed: the name is free again.
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"QvTestCancelEvent"), 0u);
}

TEST(Waits, MultipleObjectsAnyAllAndTimeout)
{
    HANDLE e[3];
    for (auto& h : e)
        h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Nothing is signalled yet, so even a wait for any one object runs out its 20 ms.
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 20), (DWORD)WAIT_TIMEOUT);
    SetEvent(e[2]);
    SetEvent(e[1]);
    // e[2] was set first, but the answer names e[1]: position in the array decides, not the order
    // of signalling.
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), (DWORD)(WAIT_OBJECT_0 + 1)); // lowest index
    // e[0] is still unset, which is enough to hold back a wait for all three.
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 20), (DWORD)WAIT_TIMEOUT);
    std::thread setter([&] {
        std::this_thread::sleep_for(30ms);
        SetEvent(e[0]);
    });
    // Blocks until the setter thread completes the set. The events are manual-reset, so the
    // earlier waits left e[1] and e[2] signalled.
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 5000), (DWORD)WAIT_OBJECT_0);
    setter.join();
    for (auto h : e)
        CloseHandle(h);
}

// A wait for all must be atomic: while the event is unset, the semaphore's single count may not be
// taken on the way.
TEST(Waits, WaitAllTakesNothingUntilAllAreReady)
{
    HANDLE sem = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[2] = {sem, ev};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), (DWORD)WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(sem, 0), (DWORD)WAIT_OBJECT_0); // the count was left alone
    // Puts back the count that the check above took, so that both objects are ready for the next
    // wait.
    ReleaseSemaphore(sem, 1, nullptr);
    SetEvent(ev);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), (DWORD)WAIT_OBJECT_0);
    // The successful wait consumed both objects: the count went from 1 to 0 and the auto-reset
    // event was cleared.
    EXPECT_EQ(WaitForSingleObject(sem, 0), (DWORD)WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(ev, 0), (DWORD)WAIT_TIMEOUT);
    CloseHandle(sem);
    CloseHandle(ev);
}

TEST(Waits, BadHandlesFail)
{
    HANDLE e = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE stale = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(stale);
    // The values are a null handle, a closed one, a number not obtained from a create call here,
    // and the invalid-handle constant. This test creates nothing after closing stale, so it cannot
    // itself cause that value to be reused.
    for (HANDLE bad : {(HANDLE)0, stale, (HANDLE)0x7FFFFF01u, INVALID_HANDLE_VALUE}) {
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        // e is signalled and comes first, so it alone could satisfy a wait for any object. The
        // call must fail all the same because of its second handle.
        HANDLE pair[2] = {e, bad};
        EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_FAILED);
        EXPECT_FALSE(SetEvent(bad));
        EXPECT_FALSE(ReleaseMutex(bad));
    }
    // A count of zero is refused even though the array pointer is valid.
    EXPECT_EQ(WaitForMultipleObjects(0, &e, FALSE, 0), WAIT_FAILED);
    EXPECT_FALSE(ReleaseSemaphore(e, 1, nullptr)); // an event is not a semaphore
    CloseHandle(e);
}

TEST(Semaphores, CountsAndMaximum)
{
    HANDLE s = CreateSemaphoreW(nullptr, 0, 2, nullptr);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(WaitForSingleObject(s, 0), (DWORD)WAIT_TIMEOUT);
    LONG previous = -1;
    // previous receives the count from before the release, here 0, while the count itself becomes
    // 2.
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    // A release is all or nothing. This one leaves the count at 2, so the wait below brings it to
    // 1 and the next release reports 1 as the previous value.
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous)); // above the maximum
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(WaitForSingleObject(s, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(previous, 1);
    // An initial count above the maximum makes the creation fail.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), 0u);
    CloseHandle(s);
}

TEST(Mutexes, RecursiveOwnershipAndAbandonment)
{
    // Created already owned by this thread, so ownership starts at count 1.
    HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(m, 0u);
    EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0); // owner again: count 2
    std::atomic<DWORD> other {0};
    // The poll runs on another thread because the owner's own wait would succeed by recursion.
    std::thread t([&] { other = WaitForSingleObject(m, 0); });
    t.join();
    EXPECT_EQ(other.load(), (DWORD)WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    // The two releases above matched the creation and the recursive wait, so nothing is left to
    // release.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);

    std::thread owner([&] { EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0); }); // ends owning it
    owner.join();
    // Abandonment is reported in place of WAIT_OBJECT_0, but the waiter still becomes the owner;
    // the release below depends on that.
    EXPECT_EQ(WaitForSingleObject(m, 1000), (DWORD)WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

// Checks that leaving must balance entering, then uses the section to guard a plain counter. The
// tries are made on other threads because the owning thread would simply re-enter.
TEST(CriticalSections, RecursiveAndExclusive)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    std::atomic<BOOL> got {TRUE};
    std::thread t([&] { got = TryEnterCriticalSection(&cs); });
    t.join();
    EXPECT_FALSE(got.load());
    LeaveCriticalSection(&cs);
    std::thread t2([&] { got = TryEnterCriticalSection(&cs); });
    t2.join();
    EXPECT_FALSE(got.load()); // still held once
    LeaveCriticalSection(&cs);

    // Deliberately not atomic: the section alone protects it. Four threads adding 10000 each must
    // give 40000, and a lost update would leave less.
    long counter = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            for (int k = 0; k < 10000; ++k) {
                // Entered twice so that the contended path also exercises the recursion count; the
                // section becomes free at the second leave.
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&cs);
}

TEST(SyncClasses, SingleLockOverSectionEventAndSemaphore)
{
    CCriticalSection section;
    {
        CSingleLock lock(&section, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        CSingleLock again(&section, TRUE); // re-entrant
        EXPECT_TRUE(again.IsLocked());
    }
    EXPECT_TRUE(TryEnterCriticalSection(section));
    LeaveCriticalSection(section);

    // The arguments are the initial state, then manual reset, the reverse of CreateEventW. Manual
    // reset matters because the event must still be signalled for the CMultiLock after waiter has
    // locked it.
    CEvent event(FALSE, TRUE);
    CSingleLock waiter(&event);
    EXPECT_FALSE(waiter.Lock(0));
    event.SetEvent();
    EXPECT_TRUE(waiter.Lock(0));

    CSemaphore sem(1, 1);
    CSyncObject* objects[] = {&sem, &event};
    CMultiLock multi(objects, 2);
    // Waits for both objects; the semaphore's count drops from 1 to 0 until Unlock.
    EXPECT_EQ(multi.Lock(0, TRUE), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(multi.IsLocked(0));
    multi.Unlock(); // gives the semaphore back
    EXPECT_EQ(WaitForSingleObject(sem, 0), (DWORD)WAIT_OBJECT_0);
}

// Increment and decrement return the new value, while the exchange calls return the old one. v
// runs 5, 6, 5, 9, 12, stays 12 on the failed compare, then becomes 1.
TEST(Interlocked, Family)
{
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    // The new value comes before the value to compare with: 7 is not 12, so 1 is not stored.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12); // no match: unchanged
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
}

// ---- a named mutex seen from a second process ----

// The child: run by NamedMutexAcrossProcesses through the test binary itself.
// Exit code 10: the name existed; 11: it was new; 12: creation failed; 20/21: ownership
// taken / refused.
TEST(NamedMutexChild, Probe)
{
    // The variable is the switch between an ordinary run, where the test skips itself, and a run
    // started by RunChild.
    const char* name = getenv("QV_MUTEX_CHILD_NAME");
    if (!name)
        GTEST_SKIP() << "runs only as the child of NamedMutexAcrossProcesses";
    std::u16string n;
    // Widening byte by byte is enough for the ASCII names that the parent passes.
    for (const char* p = name; *p; ++p)
        n += (char16_t)*p;
    HANDLE m = CreateMutexW(nullptr, FALSE, n.c_str());
    // _exit leaves at once, so the test runner cannot replace the answer with its own exit code.
    if (!m)
        _exit(12);
    // Read straight after the creation, before the wait below can change the last error.
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (getenv("QV_MUTEX_CHILD_OWN"))
        _exit(WaitForSingleObject(m, 50) == WAIT_OBJECT_0 ? 20 : 21);
    _exit(existed ? 10 : 11);
}

// Runs the probe in a new process and waits for it. The result is the child's exit code, -1 when
// it could not be started, or -2 when it did not exit normally.
int RunChild(const std::string& name, bool own)
{
    std::string exe = "/proc/self/exe";
    std::vector<std::string> args = {exe, "--gtest_filter=NamedMutexChild.Probe"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which therefore must stay alive and unchanged
    // until the spawn.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("QV_MUTEX_CHILD_NAME=" + name);
    if (own)
        env.push_back("QV_MUTEX_CHILD_OWN=1");
    // Collected only after the last push_back into env, since growth of that vector could move the
    // strings and leave these pointers dangling.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(NamedMutex, SeenFromASecondProcess)
{
    // The process id keeps test runs going on at the same time from sharing a name.
    std::string name = "QvSingle" + std::to_string(getpid());
    std::u16string wname(name.begin(), name.end());
    EXPECT_EQ(RunChild(name, false), 11); // nobody holds it yet

    HANDLE m = CreateMutexW(nullptr, TRUE, wname.c_str());
    ASSERT_NE(m, 0u);
    EXPECT_NE(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    // The child only probes the name here. Its own handle goes away with it, so the mutex lives on
    // through m alone.
    EXPECT_EQ(RunChild(name, false), 10);
    EXPECT_EQ(RunChild(name, true), 21); // owned here: the child cannot take it
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(RunChild(name, true), 20);

    // Opened again in this process: the same object, reported as existing.
    HANDLE again = CreateMutexW(nullptr, TRUE, wname.c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    CloseHandle(again);
    CloseHandle(m);
    EXPECT_EQ(RunChild(name, false), 11); // every handle closed: the name is gone
}

} // namespace

namespace {

// A process handle becomes signalled when the process ends. ev is never set, so index 1 can only
// come from the child, which sleeps for about 100 ms; the first poll expects it to be still
// running.
TEST(Waits, ProcessHandleJoinsAWait)
{
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CStringArray args;
    args.Add(u"0.1");
    PROCESS_INFORMATION pi {};
    ASSERT_TRUE(QvCreateProcess(u"sleep", args, nullptr, 0, &pi));
    HANDLE both[2] = {ev, pi.hProcess};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), (DWORD)WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), (DWORD)(WAIT_OBJECT_0 + 1));
    CloseHandle(pi.hProcess);
    CloseHandle(ev);
}

} // namespace
