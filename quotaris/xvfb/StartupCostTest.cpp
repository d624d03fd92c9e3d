// What a start costs on a real display (xcb): the windows are raster images, so a start that shows
// no web page maps no GL driver and starts none of its renderer threads (the browser library makes
// the shared GL context when the first page is shown).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/UiInput.h"
#include "testing/XDisplay.h"

using qvtest::g_xDisplay;

namespace {

// A GL driver in the process's maps: Mesa's GLX loader, a DRI driver or the LLVM its software
// renderer runs on.
std::string GlDriverMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libGLX_mesa") != std::string::npos || line.find("_dri.so") != std::string::npos ||
            line.find("libLLVM") != std::string::npos)
            return line;
    return "";
}

class StartupCostTest : public ProgramFixture
{};

TEST_F(StartupCostTest, TheStartPageOnTheScreenMapsNoGlDriver)
{
    ASSERT_FALSE(g_xDisplay.empty()) << "the test main starts the X server";
    // A second start of the day: no update check, no advert download.
    WriteSys("ServerList=quotesim;127.0.0.1;\r\nServerIp=127.0.0.1\r\nPort=" + std::to_string(sim->Port()) +
             "\r\nLastUpdate=" + std::to_string(theApp.GetServerDate()) + "\r\n");
    CMainFrame* frame = qvtest::StartAsGuest();
    ASSERT_NE(nullptr, frame);
    qvtest::PumpMessages();
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ("", GlDriverMapped());
}

} // namespace
