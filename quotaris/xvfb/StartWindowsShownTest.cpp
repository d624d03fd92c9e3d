// What the start shows while the GUI thread works without serving messages. The loading window's
// pause makes the frame and the start page, hidden, on the GUI thread: the window system exposes
// the loading window only a moment after its first paint, so the picture must reach the screen
// before that work begins (it showed only at the window's end). The day's first start runs the
// update check in a dialog that holds each status text for the user to read; the check starts
// before the dialog has ever been painted, and the dialog must still be on the X server with its
// text while the texts are held (a bare sleep left the screen black for the whole check).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "patchwell/PatchwellDlg.h"
#include "patchwell/PatchwellHelper.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/WelcomeDlg.h"
#include "quotaris/xvfb/XvfbAppTest.h"
#include "tools/quotesim/HttpSide.h"

using qvtest::g_xDisplay;

namespace {

// Where the dialog lies on the screen, for a watcher on another thread.
class PlacedCheck : public CPatchwellDlg
{
public:
    PlacedCheck() : CPatchwellDlg(nullptr) {}
    BOOL OnInitDialog() override
    {
        const BOOL result = CPatchwellDlg::OnInitDialog();
        RECT rc {};
        GetWindowRect(&rc);
        m_left = rc.left;
        m_top = rc.top;
        m_width = rc.right - rc.left;
        m_height = rc.bottom - rc.top;
        m_placed = true;
        return result;
    }
    std::atomic<bool> m_placed {false};
    std::atomic<int> m_left {0}, m_top {0}, m_width {0}, m_height {0};
};

class StartWindowsShownTest : public XvfbAppTest
{
protected:
    void SetUp() override
    {
        XvfbAppTest::SetUp();
        setenv("QUOTARIS_HOME", Path().c_str(), 1);
        std::filesystem::create_directories(PathOf("server/Patchwell"));
        m_http = std::make_unique<quotesim::HttpSide>(PathOf("server"));
        ASSERT_TRUE(m_http->Start());
        // The update side answers at once, without a manifest: the check fails and says so.
        std::ofstream(PathOf("config/QuotarisSys.ini"), std::ios::binary)
            << "[\\SysParam]\r\nUpdateServer=" << m_http->HostPort() << "\r\n";
        g_UpdateHelper.Reset();
        // A fifth of each wait: 400 and 200 ms for the check's text, 600 for the failure's.
        CPatchwellHelper::SetWaitPercentForTests(20);
    }
    void TearDown() override
    {
        CPatchwellHelper::SetWaitPercentForTests(100);
        m_http->Stop();
        g_UpdateHelper.Reset();
        unsetenv("QUOTARIS_HOME");
        XvfbAppTest::TearDown();
    }

    std::unique_ptr<quotesim::HttpSide> m_http;
};

TEST_F(StartWindowsShownTest, TheAutomaticCheckIsOnTheScreenWithItsTextWhileItHoldsItsTexts)
{
    PlacedCheck dlg;
    dlg.m_bAutoUpdate = true;
    dlg.m_bHidden = false;
    dlg.m_bShowNoUpdate = false;
    std::atomic<bool> running {true};
    int shots = 0, mostInk = 0;
    std::thread watcher([&] {
        while (running) {
            if (dlg.m_placed) {
                qvtest::ShownImage shot = qvtest::ScreenShot(g_xDisplay);
                if (running && shot.width > 0) {
                    ++shots;
                    const int ink = qvtest::InkPixels(shot, dlg.m_left, dlg.m_top, dlg.m_width, dlg.m_height);
                    if (ink > mostInk) {
                        mostInk = ink;
                        qvtest::SaveShot(shot, "xvfb_update_check_shown");
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(IDOK, dlg.DoModal()) << "the automatic check closes itself after its failure";
    const auto took = std::chrono::steady_clock::now() - start;
    running = false;
    watcher.join();
    EXPECT_EQ(UPDATE_FAILED, dlg.m_nState) << "no manifest on the server";
    EXPECT_GE(took, std::chrono::milliseconds(1200)) << "every text is held as long as the check asks";
    ASSERT_GT(shots, 0) << "the screen was taken while the dialog ran";
    // The caption, the text, the progress bar and the buttons: far more than a blank window.
    EXPECT_GT(mostInk, 500) << "the dialog showed on the screen with its text (" << shots << " pictures)";
}

TEST_F(StartWindowsShownTest, TheLoadingWindowIsOnTheScreenWhenThePausesWorkBegins)
{
    // A later start of the day: no advert download, the pause after the loads.
    theApp.m_nLastUpdate = theApp.GetServerDate();
    CWelcomeDlg welcome(nullptr, nullptr);
    int ink = -1, width = 0;
    welcome.m_fnDuringPause = [&] {
        qvtest::ServerDone();
        RECT rc {};
        ::GetWindowRect(welcome.m_hWnd, &rc);
        width = rc.right - rc.left;
        qvtest::ShownImage shot = qvtest::ScreenShot(g_xDisplay);
        qvtest::SaveShot(shot, "xvfb_loading_window_at_pause");
        ink = qvtest::InkPixels(shot, rc.left, rc.top, width, rc.bottom - rc.top);
    };
    EXPECT_EQ(IDOK, welcome.DoModal()) << "the pause ends the window";
    ASSERT_GT(width, 0) << "the pause's work ran";
    // The picture and the loading line, not a black or blank window.
    EXPECT_GT(ink, 1000);
}

} // namespace
