// The main of the test programs on a real X server: an Xvfb of their own (a free display number,
// ended with the program), the toolkit on it through xcb whatever the caller's environment says
// (CI runs the other tests offscreen), then the platform and GoogleTest.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Startup.h"
#include "testing/XDisplay.h"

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
    AfxPlatformStartup(argc, argv);
    int rc = RUN_ALL_TESTS();
    AfxPlatformShutdown();
    server.Stop();
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
    return rc;
}
