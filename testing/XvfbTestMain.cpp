// The main of the test programs on a real X server: an Xvfb of their own (a free display number,
// ended with the program), the toolkit on it through xcb whatever the caller's environment says
// (CI runs the other tests offscreen), then the platform and GoogleTest.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Startup.h"
#include "testing/XDisplay.h"

namespace {

// A test that hangs (a modal loop nobody answers, a wait that never ends) would be killed by
// ctest's limit without a word. Past 100 s the watchdog prints what the screen holds and where
// every thread of the program stands, then ends the program, so the failure can be read.
class Watchdog : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        m_name = std::string(info.test_suite_name()) + "." + info.name();
        m_started.store(Now());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_started.store(0); }
    // The program's end after its tests is watched too, with 20 s of the 100 left to it.
    void Ending()
    {
        m_name = "the end of the test program";
        m_started.store(Now() - 80);
    }

    void Watch(qvtest::XvfbServer* server)
    {
        std::thread([this, server] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                const long long started = m_started.load();
                if (started != 0 && Now() - started > 100) {
                    Report();
                    server->Stop();
                    std::_Exit(1);
                }
            }
        }).detach();
    }

private:
    static long long Now()
    {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Report() const
    {
        std::fprintf(stderr, "\n%s has run past its limit; the windows on the screen:\n", m_name.c_str());
        std::fflush(stderr);
        (void)std::system("xwininfo -root -tree 2>&1 | grep -v '(has no name)' | head -60 >&2");
        const std::string gdb = "command -v gdb >/dev/null && gdb -p " + std::to_string(getpid()) +
                                " -batch -nx -ex 'thread apply all bt 25' 2>/dev/null | grep -E '^(Thread|#)' >&2";
        (void)std::system(gdb.c_str());
    }

    std::string m_name;
    std::atomic<long long> m_started {0};
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS(); // listing needs no display
    qvtest::XvfbServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "no X server for the tests: %s\n", server.Error().c_str());
        return 1;
    }
    qvtest::g_xDisplay = server.Display();
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Named objects live in a runtime folder of the program's own, as in the offscreen tests.
    std::string runtime = (std::filesystem::temp_directory_path() / "qvxtest-runtime-XXXXXX").string();
    if (mkdtemp(runtime.data()) != nullptr)
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The toolkit's accessibility bridge asks for the session bus. Without an address the bus
    // library forks a launcher out of this many-threaded program, and a child forked under the
    // sanitizers can hang before its exec (the bridge waits for it for good). The tests have no
    // bus: an address that leads nowhere says so at once.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime + "/no-session-bus").c_str(), 1);
    AfxPlatformStartup(argc, argv);
    // The watchdog's debugger may attach to this program.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    auto* watchdog = new Watchdog;
    ::testing::UnitTest::GetInstance()->listeners().Append(watchdog);
    watchdog->Watch(&server);
    int rc = RUN_ALL_TESTS();
    watchdog->Ending();
    AfxPlatformShutdown();
    server.Stop();
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
    return rc;
}
