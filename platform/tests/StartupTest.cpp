#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Collections.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Startup.h"
#include "platform/Wnd.h"
#include "testing/TempFolder.h"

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

// Run in a child by the test below: asks for the heap in large pages with its own command line,
// then adds its name and the allocator's setting it runs with to a file.
TEST(StartupChild, AddsItsAllocatorSetting)
{
    const char* out = getenv("QV_LARGE_PAGES_OUT");
    if (!out)
        GTEST_SKIP() << "runs as the child of StartupLargePages.TheProgramStartsAgainOnceWithTheSettingAdded";
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> parts;
    for (std::string part; std::getline(cmdline, part, '\0');)
        parts.push_back(part);
    std::vector<char*> argv;
    for (std::string& part : parts)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    AfxPlatformUseLargePages(argv.data());
    const char* setting = getenv("GLIBC_TUNABLES");
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    std::ofstream(out, std::ios::app) << name << " " << (setting ? setting : "(none)") << "\n";
}

using StartupLargePages = TempWorkFolder;

// Where the system gives large pages on request, the program starts again in its place once,
// with the setting added after what the environment had; the second start goes on.
TEST_F(StartupLargePages, TheProgramStartsAgainOnceWithTheSettingAdded)
{
    std::ifstream modeFile("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string mode;
    std::getline(modeFile, mode);
    if (mode.find("[madvise]") == std::string::npos)
        GTEST_SKIP() << "large pages are not given on request here (" << mode << "): the program is not started again";
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string out = PathOf("setting.txt");
    CStringArray args;
    args.Add(u"--gtest_filter=StartupChild.AddsItsAllocatorSetting");
    const char* had = getenv("GLIBC_TUNABLES");
    const std::string before = had ? had : "";
    setenv("QV_LARGE_PAGES_OUT", out.c_str(), 1);
    setenv("GLIBC_TUNABLES", "glibc.malloc.perturb=0", 1);
    DWORD code = 99;
    const bool ran = QvRunProcess(qv::SystemPath(std::string(exe, size_t(n))).c_str(), args, nullptr, 60000, &code);
    unsetenv("QV_LARGE_PAGES_OUT");
    if (had)
        setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
    ASSERT_TRUE(ran);
    EXPECT_EQ(code, 0u);
    std::stringstream written;
    written << std::ifstream(out).rdbuf();
    // One line: the first start went on as the second, which did not start again, under the
    // program's own name (the system shows it by that name).
    const std::string name =
        std::string(exe, size_t(n)).substr(std::string(exe, size_t(n)).rfind('/') + 1).substr(0, 15);
    EXPECT_EQ(written.str(), name + " glibc.malloc.perturb=0:glibc.malloc.hugetlb=1\n");
}
