// The test main: the offscreen GUI application and the platform, then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Startup.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    AfxPlatformStartup(argc, argv);
    int rc = RUN_ALL_TESTS();
    AfxPlatformShutdown();
    return rc;
}
