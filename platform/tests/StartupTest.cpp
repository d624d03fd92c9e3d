#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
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
