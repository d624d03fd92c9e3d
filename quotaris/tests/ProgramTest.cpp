// The program's real start-up in-process, offscreen, in a temporary program folder, against
// quotesim on loopback: the guest logon ends on the market table, the caption-less main frame
// shows its menu bar and the start page; pushed batches reach the quote cache with quotesim's
// figures; F10, F1, Esc, Esc walk the pages; closing while logged on sends the logoff and closes
// on its reply, which sets the exit event. A PNG of the main window at 1920x1080.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "panehost/PanehostChildWnd.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/market/MarketServer.h"

namespace {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string ActivePage(CMainFrame* frame)
{
    WCHAR name[260] = {};
    frame->GetCurrentPanehostName(name, 260);
    return QvToUtf8(CString(name));
}

}  // namespace

class ProgramTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        for (const char* f : {"StockBase.dat", "ad.dat"})
            std::filesystem::copy_file(std::string(QUOTARIS_HOME_TEMPLATE) + "/" + f, PathOf(f));
        std::filesystem::create_directories(PathOf("Data"));
        quotesim::MarketOptions options;
        options.seed = 5;
        options.batchSlice = 5000;
        server = std::make_unique<quotesim::MarketServer>(sim, options);
        server->FixMinute(60);
        ASSERT_TRUE(sim.Start());
        WriteSys("ServerList=quotesim;127.0.0.1;\r\nServerIp=127.0.0.1\r\nPort=" + std::to_string(sim.Port()) +
                 "\r\n");
        qv::SetModuleFileNameForTests(std::u16string(WinPathU16()) + u"\\Quotaris");
        ResetEvent(theApp.m_hExitEvent);
        theApp.m_bQuitRequested = 0;
        theApp.m_nQuoteDate = 0;
        theApp.m_nQuoteTime = 0;
    }
    void TearDown() override
    {
        theApp.StopSignalThread();
        if (::IsWindow(theApp.m_pMainWnd != nullptr ? theApp.m_pMainWnd->GetSafeHwnd() : 0))
            theApp.m_pMainWnd->DestroyWindow();
        theApp.m_pMainWnd = nullptr;
        SetEvent(theApp.m_hExitEvent);
        CRecvDataEngine::UnInstance();
        ResetEvent(theApp.m_hExitEvent);
        if (theApp.m_hSingleInstance != 0)
        {
            CloseHandle(theApp.m_hSingleInstance);
            theApp.m_hSingleInstance = 0;
        }
        qv::SetModuleFileNameForTests(u"");
        sim.Stop();
        server.reset();
        AppTest::TearDown();
    }

    quotesim::QuoteSim sim;
    std::unique_ptr<quotesim::MarketServer> server;
};

TEST_F(ProgramTest, StartsLogsOnShowsTheStartPageAndClosesOnTheLogoffReply)
{
    const char* argv[] = {"Quotaris", "--guest"};
    theApp.SetCommandLine(2, const_cast<char**>(argv));
    ASSERT_TRUE(theApp.InitInstance());
    auto* frame = DYNAMIC_DOWNCAST(CMainFrame, theApp.m_pMainWnd);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(1, theApp.m_bLoggedOn);
    EXPECT_EQ(1, theApp.m_bConnected);
    EXPECT_FALSE(theApp.m_strSessionParams.IsEmpty());
    EXPECT_EQ(CString(u"guest"), theApp.m_strUserName);
    EXPECT_EQ(0, GetWindowLongW(frame->GetSafeHwnd(), GWL_STYLE) & WS_CAPTION & ~WS_BORDER);
    EXPECT_EQ("个股分析", ActivePage(frame));
    EXPECT_EQ(CString(u"技术分析"), frame->m_strCurTab);
    EXPECT_EQ(13, frame->GetMenuBar().GetCount());
    // The third button is the board-quote menu with the favourite folders first.
    auto* boards = dynamic_cast<CBCGPToolbarMenuButton*>(frame->GetMenuBar().GetButton(2));
    ASSERT_NE(nullptr, boards);
    EXPECT_EQ(CString(u"板块报价"), boards->m_strText);
    WCHAR first[64] = {};
    GetMenuStringW(boards->GetPopupMenu(), 0, first, 64, MF_BYPOSITION);
    EXPECT_EQ(CString(u"我的自选股"), CString(first));
    EXPECT_NE((HMENU)0, GetSubMenu(boards->GetPopupMenu(), 0));
    // The brand buttons carry the kit's image 222; the others keep theirs.
    int marked = 0;
    for (int i = 0; i < frame->GetMenuBar().GetCount(); ++i)
    {
        CBCGPToolbarButton* b = frame->GetMenuBar().GetButton(i);
        const bool brand = b->m_strText == u"Kavor数据" || b->m_strText == u"Kavor监测";
        EXPECT_EQ(brand ? 222 : -1, b->GetImage()) << QvToUtf8(b->m_strText);
        marked += b->GetImage() == 222 && b->m_bImage == 1;
    }
    EXPECT_EQ(2, marked);
    // The market table came with the logon.
    EXPECT_NE(nullptr, frame->Find(u"600000", MARKET_SH));

    // Pushed batches: the quote records carry quotesim's figures.
    server->PushRound();
    const quotesim::SimStock* s = server->Market().FindCode(quotesim::SIM_SH, "600010");
    ASSERT_NE(nullptr, s);
    const auto trades = server->Market().Trades(*s, 60);
    ASSERT_TRUE(PumpUntil([&] { QUOTEREC* r = frame->Find(u"600010", MARKET_SH); return r && r->time != 0; }, 10000));
    const QUOTEREC* r = frame->Find(u"600010", MARKET_SH);
    EXPECT_FLOAT_EQ(trades.back().price, r->latest);
    EXPECT_FLOAT_EQ(server->Market().PrevClose(*s), r->prevClose);
    EXPECT_EQ((uint32_t)(trades.back().volume * 100), r->volume);
    EXPECT_EQ(trades.back().time, r->time);
    EXPECT_GT(theApp.m_nQuoteDate, 0);

    // Keys on the frame: F10 and F1 open the stock page's tabs, Esc walks back, a digit goes to
    // the wizard (logged until its window exists).
    frame->SetWindowPos(nullptr, 0, 0, 1920, 1080, SWP_NOZORDER);
    frame->RecalcLayout();
    frame->SendMessage(WM_KEYDOWN, VK_F10, 1);
    EXPECT_EQ(CString(u"基本资料"), frame->m_strCurTab);
    frame->ExecuteKeyboardCommand(32, 0, u"1", nullptr);
    EXPECT_EQ("分类报价", ActivePage(frame));
    frame->SendMessage(WM_KEYDOWN, VK_F1, 1);
    EXPECT_EQ("个股分析", ActivePage(frame));
    EXPECT_EQ(CString(u"逐笔明细"), frame->m_strCurTab);
    frame->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ("分类报价", ActivePage(frame));
    PumpUntil([] { return false; }, 100);
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "ProgramTest_MainWindow_1920x1080");

    // Closing while logged on: the logoff goes out and its reply closes the frame.
    theApp.m_bQuitRequested = 1;
    frame->PostMessage(WM_CLOSE);
    ASSERT_TRUE(PumpUntil([] { return WaitForSingleObject(theApp.m_hExitEvent, 0) == WAIT_OBJECT_0; }, 10000));
    EXPECT_EQ(0, theApp.m_bLoggedOn);
    EXPECT_EQ(0, theApp.m_bConnected);
    theApp.m_pMainWnd = nullptr;
}
