// The test main: the offscreen GUI application and the platform, then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Startup.h"

namespace {

// Named objects (mutexes, the single-instance socket) live in the user's runtime folder. Test
// processes run side by side under ctest -j, so each gets a private one; the child processes a
// test starts inherit it and so still meet their parent.
std::string PrivateRuntimeFolder()
{
    if (getenv("QUOTARIS_TEST_RUNTIME_OWNED") != nullptr)
        return {};
    std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-runtime-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    setenv("QUOTARIS_TEST_RUNTIME_OWNED", "1", 1);
    return pattern;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string runtime = PrivateRuntimeFolder();
    ::testing::InitGoogleTest(&argc, argv);
    AfxPlatformStartup(argc, argv);
    int rc = RUN_ALL_TESTS();
    AfxPlatformShutdown();
    if (!runtime.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(runtime, ec);
    }
    return rc;
}
