// Single instance with two real processes: the first creates the named mutex and marks its main
// window with a property of the same name; a second start finds the mutex held, finds that
// window among the top-level windows by the property, maximises it and brings it forward, as the
// program's start-up does, and the first instance's window really is maximised. A first instance
// that died leaves a stale socket that does not keep the next start from being first.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/Collections.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Process.h"
#include "platform/Sync.h"
#include "platform/Wnd.h"
#include "testing/TempFolder.h"

namespace {

std::u16string Env16(const char* name)
{
    const char* v = getenv(name);
    return v ? std::u16string(QvFromUtf8(v).GetString()) : std::u16string();
}

bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        usleep(5000);
    }
    return true;
}

bool FileHas(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "r");
    if (!f)
        return false;
    char buf[256] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    return std::string(buf, n).find(text) != std::string::npos;
}

void WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "w");
    if (f) {
        fputs(text.c_str(), f);
        fclose(f);
    }
}

// The second start of the program, as its start-up is written.
struct Found
{
    std::u16string property;
    HWND window = 0;
};
BOOL FindAppWindow(HWND hwnd, LPARAM lParam)
{
    auto* f = reinterpret_cast<Found*>(lParam);
    if (GetPropW(hwnd, f->property.c_str()) == HANDLE(1)) {
        f->window = hwnd;
        return FALSE;
    }
    return TRUE;
}

bool SecondStart(const std::u16string& title)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, title.c_str());
    DWORD error = GetLastError();
    EXPECT_NE(mutex, 0u);
    if (error != ERROR_ALREADY_EXISTS)
        return false;
    Found f {title, 0};
    EnumWindows(&FindAppWindow, LPARAM(&f));
    EXPECT_NE(f.window, 0u);
    if (!f.window)
        return false;
    EXPECT_TRUE(ShowWindow(f.window, SW_MAXIMIZE));
    EXPECT_TRUE(SetForegroundWindow(f.window));
    CloseHandle(mutex);
    return true;
}

std::u16string ExePath()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return qv::SystemPath(std::string(exe, size_t(n)));
}

HANDLE StartChild(const char* test)
{
    CStringArray args;
    args.Add(CString(u"--gtest_filter=") + QvFromUtf8(test));
    PROCESS_INFORMATION pi {};
    if (!QvCreateProcess(ExePath().c_str(), args, nullptr, 0, &pi))
        return 0;
    return pi.hProcess;
}

} // namespace

// Children of the tests below (skipped when run on their own).
TEST(SingleInstanceChild, FirstInstance)
{
    std::u16string title = Env16("QV_INSTANCE_TITLE");
    const char* dir = getenv("QV_INSTANCE_DIR");
    if (title.empty() || !dir)
        GTEST_SKIP() << "runs as a child of SingleInstance tests";
    std::string d = dir;
    HANDLE mutex = CreateMutexW(nullptr, TRUE, title.c_str());
    ASSERT_NE(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    ReleaseMutex(mutex);
    HWND main = CreateWindowExW(0, AfxRegisterWndClass(0), u"main frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300,
                                200, 0, 0, 0, nullptr);
    ASSERT_NE(main, 0u);
    SetPropW(main, title.c_str(), HANDLE(1));
    HWND other = CreateWindowExW(0, AfxRegisterWndClass(0), u"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                                 0, 0, 0, nullptr);
    if (getenv("QV_INSTANCE_DIE")) {
        WriteFile(d + "/ready", "ready");
        _exit(0); // no clean-up: the socket file stays behind
    }
    EXPECT_NE(GetForegroundWindow(), main); // the later window is in front
    WriteFile(d + "/ready", "ready");
    bool raised = WaitFor([&] { return IsZoomed(main) && GetForegroundWindow() == main; }, 30000);
    WriteFile(d + "/result", raised ? "maximised and in front" : "not raised");
    EXPECT_FALSE(IsZoomed(other));
    DestroyWindow(other);
    DestroyWindow(main);
    CloseHandle(mutex);
}

TEST(SingleInstanceChild, SecondInstance)
{
    std::u16string title = Env16("QV_INSTANCE_TITLE");
    const char* dir = getenv("QV_INSTANCE_DIR");
    if (title.empty() || !dir || !getenv("QV_INSTANCE_SECOND"))
        GTEST_SKIP() << "runs as a child of SingleInstance tests";
    EXPECT_TRUE(SecondStart(title));
}

class SingleInstance : public TempWorkFolder
{
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        m_title =
            u"Velmar证券分析决策系统-" + std::u16string(QvFromUtf8(std::to_string(getpid())).GetString()) + u"-" +
            std::u16string(QvFromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).GetString());
        setenv("QV_INSTANCE_TITLE", QvToUtf8(m_title.c_str()).c_str(), 1);
        setenv("QV_INSTANCE_DIR", Path().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("QV_INSTANCE_TITLE");
        unsetenv("QV_INSTANCE_DIR");
        unsetenv("QV_INSTANCE_DIE");
        unsetenv("QV_INSTANCE_SECOND");
        TempWorkFolder::TearDown();
    }
    std::u16string m_title;
};

TEST_F(SingleInstance, SecondStartMaximisesTheFirstInstancesMainWindow)
{
    HANDLE first = StartChild("SingleInstanceChild.FirstInstance");
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(WaitFor([&] { return FileHas(PathOf("ready"), "ready"); }, 30000));
    EXPECT_TRUE(SecondStart(m_title));
    ASSERT_EQ(WaitForSingleObject(first, 30000), (DWORD)WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(first, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(FileHas(PathOf("result"), "maximised")) << ReadBytes(PathOf("result"));
    CloseHandle(first);
}

TEST_F(SingleInstance, AStaleSocketDoesNotBlockTheNextStart)
{
    setenv("QV_INSTANCE_DIE", "1", 1);
    HANDLE dead = StartChild("SingleInstanceChild.FirstInstance");
    ASSERT_NE(dead, 0u);
    ASSERT_EQ(WaitForSingleObject(dead, 30000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(dead);
    unsetenv("QV_INSTANCE_DIE");

    // This process is now the first instance, and a further start reaches it.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, m_title.c_str());
    ASSERT_NE(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    ReleaseMutex(mutex);
    HWND main = CreateWindowExW(0, AfxRegisterWndClass(0), u"main frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300,
                                200, 0, 0, 0, nullptr);
    SetPropW(main, m_title.c_str(), HANDLE(1));
    setenv("QV_INSTANCE_SECOND", "1", 1);
    HANDLE second = StartChild("SingleInstanceChild.SecondInstance");
    ASSERT_NE(second, 0u);
    // Serve the second start while waiting for it.
    ASSERT_TRUE(WaitFor([&] { return WaitForSingleObject(second, 0) == WAIT_OBJECT_0; }, 30000));
    DWORD code = 99;
    GetExitCodeProcess(second, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(IsZoomed(main));
    CloseHandle(second);
    DestroyWindow(main);
    CloseHandle(mutex);
}
