#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/Collections.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Wnd.h"

// The platform's start-up has run in the test main by now.
TEST(Startup, MarketClockAndDecimalPoint)
{
    time_t t = 0; // 1970-01-01 00:00 UTC is 08:00 in Shanghai
    tm local;
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_hour, 8);
    char buf[32];
    snprintf(buf, sizeof buf, "%.2f", 1.5);
    EXPECT_STREQ(buf, "1.50");
    EXPECT_DOUBLE_EQ(atof("2.25"), 2.25);
}

// Run in a child by the test below: leaves nested windows, shown and with widgets, and ends with
// exit() from inside main, without the shutdown (as a benchmark's main does).
TEST(StartupChild, ExitsWithWindowsLeft)
{
    if (!getenv("QV_EXIT_WITH_WINDOWS"))
        GTEST_SKIP() << "runs as the child of Startup.AProgramThatEndsWithWindowsLeftEndsCleanly";
    LPCWSTR cls = AfxRegisterWndClass(0);
    std::vector<HWND> level {CreateWindowExW(0, cls, u"top", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr)};
    ASSERT_TRUE(level[0]);
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<HWND> next;
        for (HWND parent : level)
            for (int i = 0; i < 4; ++i)
                next.push_back(
                    CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, i * 10, i * 10, 50, 50, parent, 0, 0, nullptr));
        level = next;
    }
    UpdateWindow(level[0]);
    std::exit(0);
}

// Windows a program leaves are dropped at exit, children before their parents, and the
// application ends before the libraries are finalized: the process ends with status 0.
TEST(Startup, AProgramThatEndsWithWindowsLeftEndsCleanly)
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    CStringArray args;
    args.Add(u"--gtest_filter=StartupChild.ExitsWithWindowsLeft");
    setenv("QV_EXIT_WITH_WINDOWS", "1", 1);
    DWORD code = 99;
    const bool ran = QvRunProcess(qv::SystemPath(std::string(exe, size_t(n))).c_str(), args, nullptr, 60000, &code);
    unsetenv("QV_EXIT_WITH_WINDOWS");
    ASSERT_TRUE(ran);
    EXPECT_EQ(code, 0u);
}

namespace {

// The calling thread's turn on the processor as the scheduler keeps it (0: its default).
uint64_t TurnNs()
{
    struct
    {
        uint32_t size, policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
        uint32_t utilMin, utilMax;
    } a {};
    return syscall(SYS_sched_getattr, 0, &a, sizeof a, 0) == 0 ? a.runtime : ~uint64_t(0);
}

// Turns of a thread's choosing came with Linux 6.12; before, the ask is taken and not kept.
bool KernelKeepsTurns()
{
    utsname u {};
    int major = 0, minor = 0;
    return uname(&u) == 0 && sscanf(u.release, "%d.%d", &major, &minor) == 2 &&
           (major > 6 || (major == 6 && minor >= 12));
}

} // namespace

// The GUI thread takes the processor from busy neighbours as soon as work wakes it: it runs in
// short turns, and so do the threads started after it (the connection's, the toolkit's).
TEST(Startup, TheGuiThreadAndThoseStartedAfterItRunInShortTurns)
{
    if (!KernelKeepsTurns())
        GTEST_SKIP() << "the kernel keeps no turn of a thread's choosing";
    EXPECT_EQ(TurnNs(), 500000u);
    uint64_t started = 0;
    std::thread([&] { started = TurnNs(); }).join();
    EXPECT_EQ(started, 500000u);
}

// Run in a child by the test below, started with a niceness of 5.
TEST(StartupChild, KeepsItsNiceness)
{
    if (!getenv("QV_NICE_CHILD"))
        GTEST_SKIP() << "runs as the child of Startup.AProgramStartedNicedStaysNiced";
    errno = 0;
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 5);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
    if (KernelKeepsTurns()) {
        EXPECT_EQ(TurnNs(), 500000u);
    }
}

// A user who starts the program niced keeps it so: the short turns change nothing else.
TEST(Startup, AProgramStartedNicedStaysNiced)
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    if (access("/usr/bin/nice", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/nice";
    CStringArray args;
    args.Add(u"-n");
    args.Add(u"5");
    std::u16string self(exe, exe + n); // nice runs it: the host's path, not the program's form
    args.Add(CString(self.c_str()));
    args.Add(u"--gtest_filter=StartupChild.KeepsItsNiceness");
    setenv("QV_NICE_CHILD", "1", 1);
    DWORD code = 99;
    const bool ran = QvRunProcess(qv::SystemPath("/usr/bin/nice").c_str(), args, nullptr, 60000, &code);
    unsetenv("QV_NICE_CHILD");
    ASSERT_TRUE(ran);
    EXPECT_EQ(code, 0u);
}
