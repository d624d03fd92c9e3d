// The loading window: it loads, animates its line and closes by itself; the advert download's
// end unpacks ad.dat.gz, keeping the old ad.dat when the download is no archive.
#include <chrono>

#include "quotaris/res/QuotarisResources.h"
#include <filesystem>

#include "platform/Conversions.h"
#include "quotaris/shell/WelcomeDlg.h"
#include "tools/quotesim/HttpSide.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/WindowSnapshot.h"

namespace {

// Takes a picture at the first dot tick, and optionally posts the downloader's end at once.
class WatchedWelcome : public CWelcomeDlg
{
public:
    WatchedWelcome(CQuoteMng* quotes, bool downloadEnds) : CWelcomeDlg(nullptr, quotes), m_downloadEnds(downloadEnds) {}
    BOOL OnInitDialog() override
    {
        CWelcomeDlg::OnInitDialog();
        if (m_downloadEnds)
            PostMessage(WM_DOWNLOAD_DONE);
        return TRUE;
    }
    bool m_downloadEnds;
    std::string m_png;
    CRect m_window;

protected:
    afx_msg void OnTimer(UINT_PTR id)
    {
        CWelcomeDlg::OnTimer(id);
        if (m_png.empty() && m_nDots >= 2) {
            UpdateWindow();
            GetWindowRect(&m_window);
            m_png = qvtest::SaveWindowPng(m_hWnd, "welcome_loading");
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WatchedWelcome, CWelcomeDlg)
ON_WM_TIMER()
END_MESSAGE_MAP()

class WelcomeTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
    }
    CQuoteMng m_quotes;
};

TEST_F(WelcomeTest, ShowsThePictureAndClosesAboutASecondAfterTheLoads)
{
    theApp.m_nLastUpdate = theApp.GetServerDate(); // the day's download ran already
    WatchedWelcome dlg(&m_quotes, false);
    // The pause's work runs once, on the window's thread, while the window shows; a slow one
    // makes the window no shorter.
    int runs = 0;
    bool shown = false;
    dlg.m_fnDuringPause = [&] {
        ++runs;
        shown = dlg.IsWindowVisible() != FALSE;
        Sleep(300);
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(1, runs);
    EXPECT_TRUE(shown);
    // The one-second pause after the loads; the dot timer (500 ms) ticked on the way.
    EXPECT_GE(took, std::chrono::milliseconds(950));
    ASSERT_FALSE(dlg.m_png.empty()) << "the window closed before the dots grew";
    EXPECT_EQ(dlg.m_window.Width(), 400);
    EXPECT_EQ(dlg.m_window.Height(), 240 + 22);
    EXPECT_EQ(dlg.m_rcText, CRect(0, 240, 400, 262));
}

TEST_F(WelcomeTest, TheDownloadsEndUnpacksTheAdvertFileOrKeepsTheOldOne)
{
    // A good archive replaces ad.dat.
    WriteBytes(PathOf("ad.dat"), "NEW ADVERTS");
    ASSERT_TRUE(CCommonFun::ZipFile(WinPath() + u"\\ad.dat"));
    WriteBytes(PathOf("ad.dat"), "OLD ADVERTS");
    {
        WatchedWelcome dlg(&m_quotes, true);
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_EQ(ReadBytes(PathOf("ad.dat")), "NEW ADVERTS");

    // A corrupt one (an error page, a cut transfer) leaves the old file.
    WriteBytes(PathOf("ad.dat.gz"), "<html>404</html>");
    {
        WatchedWelcome dlg(&m_quotes, true);
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_EQ(ReadBytes(PathOf("ad.dat")), "NEW ADVERTS");
}

TEST_F(WelcomeTest, TheDaysFirstStartDownloadsTheAdvertFromTheWebHost)
{
    std::filesystem::create_directories(PathOf("www/stockd/App/Quotaris"));
    WriteBytes(PathOf("ad.dat"), "SERVED ADVERTS");
    ASSERT_TRUE(CCommonFun::ZipFile(WinPath() + u"\\ad.dat"));
    std::filesystem::rename(PathOf("ad.dat.gz"), PathOf("www/stockd/App/Quotaris/ad.dat.gz"));
    WriteBytes(PathOf("ad.dat"), "OLD ADVERTS");
    quotesim::HttpSide http(PathOf("www"));
    ASSERT_TRUE(http.Start());
    theApp.m_strHttpHost = QvFromUtf8(http.HostPort());
    theApp.m_strSessionParams = u"TOKEN";
    theApp.m_nLastUpdate = 0;
    // A failed download keeps the old file.
    http.SetFault("/stockd/App/Quotaris/ad.dat.gz", quotesim::HttpFault::Truncated);
    {
        WatchedWelcome dlg(&m_quotes, false);
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_EQ(ReadBytes(PathOf("ad.dat")), "OLD ADVERTS");
    http.ClearFaults();
    {
        // The day's first start has no pause to work in: what waits for the advert waits.
        WatchedWelcome dlg(&m_quotes, false);
        bool worked = false;
        dlg.m_fnDuringPause = [&] { worked = true; };
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_FALSE(worked);
    }
    EXPECT_EQ(ReadBytes(PathOf("ad.dat")), "SERVED ADVERTS");
    ASSERT_FALSE(http.Requests().empty());
    EXPECT_EQ(http.Requests().back(), "GET /stockd/App/Quotaris/ad.dat.gz?params=TOKEN");
    theApp.m_strHttpHost.Empty();
}

} // namespace
