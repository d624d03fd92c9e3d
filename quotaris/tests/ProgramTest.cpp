// The program's real start-up in-process, offscreen, in a temporary program folder, against
// quotesim on loopback: the guest logon ends on the market table, the caption-less main frame
// shows its menu bar and the start page; pushed batches reach the quote cache with quotesim's
// figures; F10, F1, Esc, Esc walk the pages; closing while logged on sends the logoff and closes
// on its reply, which sets the exit event. A PNG of the main window at 1920x1080. The day's first
// start checks quotesim's update side; a host that is down makes the communication worker switch
// and write ServerIp; rankings asked of quotesim fill the frame's tables by their map.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "panehost/PanehostChildWnd.h"
#include "platform/Conversions.h"
#include "platform/ExecutablePath.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/messages/WindowRecord.h"
#include "platform/Sync.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/DetailWnd.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/StockInfoNode.h"
#include "quotaris/shell/WelcomeDlg.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/market/MarketServer.h"
#include "patchwell/PatchwellHelper.h"
#include "patchwell/tests/UpdateFixture.h"
#include "platform/MessageBox.h"
#include "tickvault/FileScrambler.h"

namespace {

std::string ActivePage(CMainFrame* frame)
{
    WCHAR name[260] = {};
    frame->GetCurrentPanehostName(name, 260);
    return QvToUtf8(CString(name));
}

} // namespace

class ProgramTest : public AppTest, protected QuoteSimHost
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        std::filesystem::copy_file(std::string(QUOTARIS_HOME_TEMPLATE) + "/ad.dat", PathOf("ad.dat"));
        std::filesystem::create_directories(PathOf("Data"));
        // The update side: a signed manifest equal to the installed one (up to date).
        std::filesystem::create_directories(PathOf("server/Patchwell"));
        std::filesystem::create_directories(PathOf("Update"));
        const std::string manifest = pwtest::ManifestText({{"a.dll", 1, "", "", "a"}});
        const std::string signature = pwtest::Sign(manifest, pwtest::KeyFile("update.key"));
        for (const char* dir : {"", "server/Patchwell/"}) {
            WriteBytes(PathOf(std::string(dir) + "Patchwell.ini"), manifest);
            WriteBytes(PathOf(std::string(dir) + "Patchwell.ini.sig"), signature);
        }
        WriteBytes(PathOf("a.dll"), "a");
        http = std::make_unique<quotesim::HttpSide>(PathOf("server"));
        ASSERT_TRUE(http->Start());
        WriteLayoutWithAppSite(http->HostPort());
        CPatchwellHelper::SetWaitPercentForTests(0);
        ASSERT_TRUE(StartServer(0, 60));
        WriteServers("quotesim;127.0.0.1;", "127.0.0.1");
        qvtest::ReadyForStart(WinPathU16());
        g_UpdateHelper.Reset();
        theApp.m_nLastUpdate = 0;
        theApp.m_bNoUpdateCheck = 0;
    }
    void TearDown() override
    {
        theApp.StopSignalThread();
        qvtest::EndProgram();
        http->Stop();
        CPatchwellHelper::SetWaitPercentForTests(100);
        qv::SetModuleFileNameForTests(u"");
        g_UpdateHelper.Reset();
        StopServer();
        AppTest::TearDown();
    }

    // The settings: the servers, quotesim's port, the update key (the committed test key).
    void WriteServers(const std::string& list, const std::string& ip, const std::string& extra = "")
    {
        WriteSys("ServerList=" + list + "\r\nServerIp=" + ip + "\r\nPort=" + std::to_string(sim->Port()) +
                 "\r\nUpdatePublicKey=" + pwtest::Trimmed(pwtest::KeyFile("update.pub")) + "\r\n" + extra);
    }
    // The authored layout with its AppSite (the update and download host) on quotesim's HTTP side.
    void WriteLayoutWithAppSite(const std::string& site)
    {
        std::string bytes = ReadBytes(std::string(QUOTARIS_HOME_TEMPLATE) + "/StockBase.dat");
        CFileScrambler plain;
        plain.Apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
        const std::string from = "<AppSite>127.0.0.1</AppSite>";
        const size_t at = bytes.find(from);
        ASSERT_NE(std::string::npos, at);
        bytes.replace(at, from.size(), "<AppSite>" + site + "</AppSite>");
        CFileScrambler scrambled;
        scrambled.Apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
        WriteBytes(PathOf("StockBase.dat"), bytes);
    }
    // An update the dialog cannot put in place, and a stub for the outside update program.
    void PrepareHandOver()
    {
        // The server has a newer a.dll; the installed one cannot be replaced (a folder stands there).
        const std::string manifest = pwtest::ManifestText({{"a.dll", 2, "", "", "new a"}});
        WriteBytes(PathOf("server/Patchwell/Patchwell.ini"), manifest);
        WriteBytes(PathOf("server/Patchwell/Patchwell.ini.sig"), pwtest::Sign(manifest, pwtest::KeyFile("update.key")));
        WriteBytes(PathOf("server/Patchwell/a.dll"), "new a");
        WriteBytes(PathOf("server/Patchwell/Patchwell.log"), "升级说明\r\n");
        std::filesystem::remove(PathOf("a.dll"));
        std::filesystem::create_directories(PathOf("a.dll/busy"));
        // The outside update program: a stub that records how it was started.
        WriteBytes(PathOf("Update.exe"), "#!/bin/sh\necho \"$QUOTARIS_LOGON_TOKEN\" > \"" + PathOf("update-env.txt") +
                                             "\"\nprintf '%s\\n' \"Update.exe $*\" >> \"" + PathOf("update-args.txt") +
                                             "\"\n");
        std::filesystem::permissions(PathOf("Update.exe"), std::filesystem::perms::owner_all);
    }
    CMainFrame* Start() { return qvtest::StartAsGuest(); }

    std::unique_ptr<quotesim::HttpSide> http;
};

TEST_F(ProgramTest, StartsLogsOnShowsTheStartPageAndClosesOnTheLogoffReply)
{
    CMainFrame* frame = Start();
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
    for (int i = 0; i < frame->GetMenuBar().GetCount(); ++i) {
        CBCGPToolbarButton* b = frame->GetMenuBar().GetButton(i);
        const bool brand = b->m_strText == u"Kavor数据" || b->m_strText == u"Kavor监测";
        EXPECT_EQ(brand ? 222 : -1, b->GetImage()) << QvToUtf8(b->m_strText);
        marked += b->GetImage() == 222 && b->m_bImage == 1;
    }
    EXPECT_EQ(2, marked);
    // The day's first start asked the update side for its manifest; up to date, the dialog closed
    // by itself and the day is kept.
    const std::vector<std::string> asked = http->Requests();
    EXPECT_NE(asked.end(), std::find(asked.begin(), asked.end(), "POST /Patchwell/Patchwell.ini"));
    EXPECT_EQ(theApp.GetServerDate(), theApp.m_nLastUpdate);
    EXPECT_NE(std::string::npos, Sys().find("LastUpdate=" + std::to_string(theApp.m_nLastUpdate)));
    EXPECT_EQ((HWND)0, FindWindowW(nullptr, u"Velmar证券分析决策系统--在线升级"));

    // The bars: the drawing tools float hidden, the status bar is docked along the bottom, the
    // cursor-detail popup waits hidden.
    CBCGPToolBar& tools = frame->GetToolsBar();
    EXPECT_TRUE(tools.IsFloating());
    EXPECT_FALSE(tools.IsVisible());
    ASSERT_EQ(12, tools.GetCount());
    EXPECT_EQ(32774u, tools.GetButton(0)->m_nID);
    EXPECT_EQ(32785u, tools.GetButton(11)->m_nID);
    CString caption;
    tools.GetWindowText(caption);
    EXPECT_EQ(CString(u"绘图工具"), caption);
    CStatusWnd& status = frame->GetStatusBar();
    EXPECT_EQ((DWORD)CBRS_ALIGN_BOTTOM, status.GetCurrentAlignment());
    EXPECT_EQ(15, status.GetDlgCtrlID());
    MINMAXINFO limits = {};
    frame->SendMessage(WM_GETMINMAXINFO, 0, (LPARAM)&limits);
    EXPECT_EQ(650, limits.ptMinTrackSize.x);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), limits.ptMaxSize.y); // no task bar here
    CWnd* detail = frame->GetDetailWnd();
    ASSERT_NE(nullptr, detail);
    EXPECT_FALSE(detail->IsWindowVisible());
    CString detailText;
    detail->GetWindowText(detailText);
    EXPECT_EQ(CString(u"DetailWnd"), detailText);

    // The market table came with the logon.
    EXPECT_NE(nullptr, frame->Find(u"600000", MARKET_SH));

    // Pushed batches: the quote records carry quotesim's figures.
    server->PushRound();
    const quotesim::SimStock* s = server->Market().FindCode(quotesim::SIM_SH, "600010");
    ASSERT_NE(nullptr, s);
    const auto trades = server->Market().Trades(*s, 60);
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] {
            QUOTEREC* r = frame->Find(u"600010", MARKET_SH);
            return r && r->time != 0;
        },
        10000));
    const QUOTEREC* r = frame->Find(u"600010", MARKET_SH);
    EXPECT_FLOAT_EQ(trades.back().price, r->latest);
    EXPECT_FLOAT_EQ(server->Market().PrevClose(*s), r->prevClose);
    EXPECT_EQ((uint32_t)(trades.back().volume * 100), r->volume);
    EXPECT_EQ(trades.back().time, r->time);
    EXPECT_GT(theApp.m_nQuoteDate, 0);

    // The status bar found its three indices in the quote cache; after a push the Shanghai index's
    // cells show quotesim's figure, and the ticker holds the two notices and the adverts.
    EXPECT_EQ(1, status.m_bAllFound);
    const quotesim::SimStock* index = server->Market().FindCode(quotesim::SIM_SH, "000001");
    ASSERT_NE(nullptr, index);
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] {
            QUOTEREC* q = frame->Find(u"000001", MARKET_SH);
            return q && q->time != 0;
        },
        10000));
    ASSERT_NE(nullptr, status.m_groups[0].pRecord);
    EXPECT_FLOAT_EQ(server->Market().Trades(*index, 60).back().price, status.m_groups[0].pRecord->latest);
    ASSERT_NE(nullptr, theApp.m_pInfoNodeList);
    EXPECT_GE(theApp.m_pInfoNodeList->GetCount(), 2);
    status.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    qvtest::SaveWindowPng(status.m_hWnd, "program_status_bar");

    // Keys on the frame: F10 and F1 open the stock page's tabs, Esc walks back, a digit goes to
    // the wizard (logged until its window exists).
    frame->SetWindowPos(nullptr, 0, 0, 1920, 1080, SWP_NOZORDER);
    frame->RecalcLayout();
    CRect client, bar;
    frame->GetClientRect(&client);
    status.GetWindowRect(&bar);
    frame->ScreenToClient(&bar);
    EXPECT_EQ(CRect(0, client.bottom - 40, client.right, client.bottom), bar);
    frame->SendMessage(WM_KEYDOWN, VK_F10, 1);
    EXPECT_EQ(CString(u"基本资料"), frame->m_strCurTab);
    frame->ExecuteKeyboardCommand(32, 0, u"1", nullptr);
    EXPECT_EQ("分类报价", ActivePage(frame));
    frame->SendMessage(WM_KEYDOWN, VK_F1, 1);
    EXPECT_EQ("个股分析", ActivePage(frame));
    EXPECT_EQ(CString(u"逐笔明细"), frame->m_strCurTab);
    frame->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ("分类报价", ActivePage(frame));
    qvtest::PumpUntil([] { return false; }, 100);
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "ProgramTest_MainWindow_1920x1080");

    // Closing while logged on: the logoff goes out and its reply closes the frame.
    theApp.m_bQuitRequested = 1;
    frame->PostMessage(WM_CLOSE);
    ASSERT_TRUE(qvtest::PumpUntil([] { return WaitForSingleObject(theApp.m_hExitEvent, 0) == WAIT_OBJECT_0; }, 10000));
    EXPECT_EQ(0, theApp.m_bLoggedOn);
    EXPECT_EQ(0, theApp.m_bConnected);
    theApp.m_pMainWnd = nullptr;
}

// What a thread timer sees of the start while the loading window shows (its modal loop serves
// the thread's timers): the frame, the start page's child frame and its chart panes.
struct StartWatch
{
    bool loading = false, frameShown = false, page = false;
    int panes = 0;
    int panesPainted = 0; // chart panes with nothing left to paint, the frame hidden
} g_startWatch;

void WatchTheStart(bool loading);

void CALLBACK WatchTheLoadingWindow(HWND, UINT, UINT_PTR, DWORD)
{
    bool loading = false;
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            if (dynamic_cast<CWelcomeDlg*>(CWnd::FromHandlePermanent(h)) != nullptr && ::IsWindowVisible(h))
                *reinterpret_cast<bool*>(p) = true;
            return TRUE;
        },
        (LPARAM)&loading);
    WatchTheStart(loading);
}

// The loading window's end is watched too: the paints of the pause come before the timer's ticks.
void (*g_destroying)(qv::WindowRecord&) = nullptr;
void WatchTheLoadingWindowsEnd(qv::WindowRecord& window)
{
    if (dynamic_cast<CWelcomeDlg*>(CWnd::FromHandlePermanent(window.hwnd)) != nullptr)
        WatchTheStart(true);
    if (g_destroying)
        g_destroying(window);
}

void WatchTheStart(bool loading)
{
    auto* frame = dynamic_cast<CMainFrame*>(theApp.m_pMainWnd);
    if (!loading || frame == nullptr || !::IsWindow(frame->GetSafeHwnd()))
        return;
    g_startWatch.loading = true;
    g_startWatch.frameShown |= frame->IsWindowVisible() != FALSE;
    g_startWatch.page |= frame->MDIGetActive() != nullptr;
    int panes = 0;
    EnumChildWindows(
        frame->GetSafeHwnd(),
        [](HWND h, LPARAM p) -> BOOL {
            if (dynamic_cast<CATTLineView*>(CWnd::FromHandlePermanent(h)) != nullptr &&
                (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE))
                ++*reinterpret_cast<int*>(p);
            return TRUE;
        },
        (LPARAM)&panes);
    g_startWatch.panes = std::max(g_startWatch.panes, panes);
    int painted = 0;
    if (!frame->IsWindowVisible())
        EnumChildWindows(
            frame->GetSafeHwnd(),
            [](HWND h, LPARAM p) -> BOOL {
                if (dynamic_cast<CATTLineView*>(CWnd::FromHandlePermanent(h)) != nullptr &&
                    (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) && !::GetUpdateRect(h, nullptr, FALSE))
                    ++*reinterpret_cast<int*>(p);
                return TRUE;
            },
            (LPARAM)&painted);
    g_startWatch.panesPainted = std::max(g_startWatch.panesPainted, painted);
}

// The places of every window in the frame, by handle.
std::map<HWND, CRect> WindowPlaces(CWnd* frame)
{
    std::map<HWND, CRect> places;
    EnumChildWindows(
        frame->GetSafeHwnd(),
        [](HWND h, LPARAM p) -> BOOL {
            CRect r;
            ::GetWindowRect(h, &r);
            (*reinterpret_cast<std::map<HWND, CRect>*>(p))[h] = r;
            return TRUE;
        },
        (LPARAM)&places);
    return places;
}

TEST_F(ProgramTest, ALaterStartMakesTheStartPageDuringTheLoadingWindowsPauseAndShowsItLaidOutAsShown)
{
    // The day's update check ran already: the loading window only pauses after its loads.
    WriteServers("quotesim;127.0.0.1;", "127.0.0.1", "LastUpdate=" + std::to_string(theApp.GetServerDate()) + "\r\n");
    g_startWatch = StartWatch();
    const UINT_PTR timer = SetTimer(0, 0, 10, WatchTheLoadingWindow);
    g_destroying = qv::GetWindowHooks().destroying;
    qv::GetWindowHooks().destroying = WatchTheLoadingWindowsEnd;
    CMainFrame* frame = Start();
    qv::GetWindowHooks().destroying = g_destroying;
    KillTimer(0, timer);
    ASSERT_NE(nullptr, frame);
    // While the loading window showed, the frame stayed hidden and its start page was made.
    EXPECT_TRUE(g_startWatch.loading);
    EXPECT_FALSE(g_startWatch.frameShown);
    EXPECT_TRUE(g_startWatch.page);
    EXPECT_GT(g_startWatch.panes, 0);
    // and painted, so that the show only puts the page on the screen. (On a loaded machine the
    // pause may end before the last pane's paint, and a reply may invalidate a pane after its
    // paint: that pane paints after the show, as any window with news.)
    EXPECT_GT(g_startWatch.panesPainted, 0);
    // Shown, its chart panes painted during the pause have nothing to paint.
    int toPaint = 0;
    EnumChildWindows(
        frame->GetSafeHwnd(),
        [](HWND h, LPARAM p) -> BOOL {
            MSG msg;
            if (dynamic_cast<CATTLineView*>(CWnd::FromHandlePermanent(h)) != nullptr && ::IsWindowVisible(h) &&
                (::GetUpdateRect(h, nullptr, FALSE) || ::PeekMessageW(&msg, h, WM_PAINT, WM_PAINT, PM_NOREMOVE)))
                ++*reinterpret_cast<int*>(p);
            return TRUE;
        },
        (LPARAM)&toPaint);
    EXPECT_LT(toPaint, g_startWatch.panes);
    // Shown, it is the start page the frame's first start shows, maximised.
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_TRUE(frame->IsZoomed());
    EXPECT_EQ("个股分析", ActivePage(frame));
    EXPECT_EQ(CString(u"技术分析"), frame->m_strCurTab);
    EXPECT_EQ(13, frame->GetMenuBar().GetCount());
    // The keys go to the chart, where the start page put the focus.
    EXPECT_NE(nullptr, dynamic_cast<CATTLineView*>(CWnd::FromHandlePermanent(::GetFocus())));
    // Laid out while hidden, the page has the places a layout on the shown frame gives it.
    CMDIChildWnd* child = frame->MDIGetActive();
    ASSERT_NE(nullptr, child);
    const std::map<HWND, CRect> before = WindowPlaces(frame);
    frame->RecalcLayout();
    child->RecalcLayout();
    EXPECT_EQ(before, WindowPlaces(frame));
    // Restored, it takes the place a new frame has (not the maximised place it was made at).
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const CRect normal(work.left + 40, work.top + 40, work.left + 40 + (work.right - work.left) * 3 / 4,
                       work.top + 40 + (work.bottom - work.top) * 3 / 4);
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    ASSERT_TRUE(::GetWindowPlacement(frame->GetSafeHwnd(), &wp));
    EXPECT_EQ(UINT(SW_SHOWMAXIMIZED), wp.showCmd);
    EXPECT_EQ(normal, CRect(wp.rcNormalPosition));
    frame->ShowWindow(SW_RESTORE);
    CRect restored;
    frame->GetWindowRect(&restored);
    // (no smaller than the frame's own least size)
    MINMAXINFO mmi = {};
    frame->SendMessage(WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    EXPECT_EQ(normal.TopLeft(), restored.TopLeft());
    EXPECT_EQ(std::max<LONG>(normal.Width(), mmi.ptMinTrackSize.x), restored.Width());
    EXPECT_EQ(std::max<LONG>(normal.Height(), mmi.ptMinTrackSize.y), restored.Height());
    frame->ShowWindow(SW_MAXIMIZE);
    // The chart panes get their first answer.
    EXPECT_TRUE(qvtest::PumpUntil(
        [frame] {
            int waiting = 0;
            EnumChildWindows(
                frame->GetSafeHwnd(),
                [](HWND h, LPARAM p) -> BOOL {
                    auto* view = dynamic_cast<CATTLineView*>(CWnd::FromHandlePermanent(h));
                    if (view != nullptr && ::IsWindowVisible(h) && view->m_nDataState == 0)
                        ++*reinterpret_cast<int*>(p);
                    return TRUE;
                },
                (LPARAM)&waiting);
            return waiting == 0;
        },
        10000));
}

TEST_F(ProgramTest, AHostThatIsDownIsLeftForTheNextAndServerIpNamesIt)
{
    // 127.0.0.2 answers nothing on quotesim's port (quotesim listens on 127.0.0.1 only).
    WriteServers("down;127.0.0.2;quotesim;127.0.0.1;", "127.0.0.2",
                 "LastUpdate=" + std::to_string(theApp.GetServerDate()) + "\r\n");
    CMainFrame* frame = Start();
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(1, theApp.m_bLoggedOn);
    EXPECT_EQ(CString(u"127.0.0.1"), theApp.GetServerIp());
    EXPECT_NE(std::string::npos, Sys().find("ServerIp=127.0.0.1"));
    // The day was checked already: no update request.
    EXPECT_TRUE(http->Requests().empty());
}

TEST_F(ProgramTest, RankingsAskedOfTheServerFillTablesOneToNineByTheirMap)
{
    WriteServers("quotesim;127.0.0.1;", "127.0.0.1", "LastUpdate=" + std::to_string(theApp.GetServerDate()) + "\r\n");
    CMainFrame* frame = Start();
    ASSERT_NE(nullptr, frame);
    std::memset(frame->m_RankTables, 0, sizeof frame->m_RankTables);
    _ReqDataMsg ask;
    ask.nType = REQTYPE_RANKDATA;
    ask.nKind = REQKIND_ONCE;
    ask.hWnd = frame->GetSafeHwnd();
    ask.SetInt(24, 0);
    ask.SetInt(28, 0);
    int index = -1;
    CRecvDataEngine::Instance(nullptr, nullptr)->Request(&ask, &index, true);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return frame->m_RankTables[8][9].code[0] != 0; }, 10000));

    // quotesim's figures for its A shares at the fixed minute: change ratio and order imbalance
    // are known exactly; the other tables are sorted by their own figure.
    struct Figure
    {
        std::string code;
        float change;
        float imbalance;
    };
    std::vector<Figure> all;
    for (uint16_t market : {quotesim::SIM_SH, quotesim::SIM_SZ})
        for (const quotesim::SimStock& st : server->Market().Stocks(market))
            if (st.kind == 1) {
                const float prev = server->Market().PrevClose(st);
                const float latest = server->Market().PriceAt(st, 60);
                // The change ratio comes as a fraction: the ranking units show it times 100.
                all.push_back(
                    {st.code, prev > 0 ? (latest - prev) / prev : 0, (float)((int)(st.hash % 2001) - 1000) / 10.0f});
            }
    auto expectTop = [&](int table, auto figure, bool highest) {
        std::vector<Figure> sorted = all;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const Figure& x, const Figure& y) {
            if (figure(x) != figure(y))
                return highest ? figure(x) > figure(y) : figure(x) < figure(y);
            return x.code < y.code;
        });
        for (int row = 0; row < 10; ++row) {
            EXPECT_EQ(sorted[row].code, std::string(frame->m_RankTables[table][row].code)) << table << "/" << row;
            EXPECT_FLOAT_EQ(figure(sorted[row]), frame->m_RankTables[table][row].value) << table << "/" << row;
        }
    };
    expectTop(
        0, [](const Figure& f) { return f.change; }, true);
    expectTop(
        1, [](const Figure& f) { return f.change; }, false);
    expectTop(
        7, [](const Figure& f) { return f.imbalance; }, true);
    expectTop(
        8, [](const Figure& f) { return f.imbalance; }, false);
    // Speed up and down, amplitude, volume ratio, amount: each table in its own order.
    const bool highest[9] = {true, false, true, false, true, true, true, true, false};
    for (int table = 2; table <= 6; ++table)
        for (int row = 1; row < 10; ++row) {
            const float a = frame->m_RankTables[table][row - 1].value, b = frame->m_RankTables[table][row].value;
            EXPECT_TRUE(highest[table] ? a >= b : a <= b) << table << "/" << row;
        }
    // Table 5 is the volume ratio (block 6), not the turnover before it: the day's lots x 100 over
    // the 61 minutes so far times the stock's average minute of the days before (shares).
    for (int row = 0; row < 10; ++row) {
        const RANKITEM& r = frame->m_RankTables[5][row];
        const quotesim::SimStock* st = server->Market().FindCode(r.market, std::string(r.code, strnlen(r.code, 10)));
        ASSERT_NE(nullptr, st) << row;
        const float average = (float)server->Market().AvgMinuteVolume(*st);
        EXPECT_NEAR(r.volume * 100.0f / (61 * average), r.value, 0.01f + r.value * 1e-4f) << row;
    }
    EXPECT_EQ(0, frame->m_RankTables[9][0].code[0]);
}

TEST_F(ProgramTest, AnUpdateThatCannotBePutInPlaceHandsOverToTheUpdateProgramAndCloses)
{
    PrepareHandOver();
    CMainFrame* frame = Start();
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(1, theApp.m_bQuitRequested);
    // The token stays off the command line: "-copy" and the program's own path, to start it again
    // wherever it lives.
    ASSERT_TRUE(
        qvtest::PumpUntil([&] { return ReadBytes(PathOf("update-args.txt")).find('\n') != std::string::npos; }, 10000));
    EXPECT_EQ("Update.exe -copy " + QvToUtf8(CString(qv::ExecutablePath().c_str())) + "\n",
              ReadBytes(PathOf("update-args.txt")));
    // The logon token reaches it in its environment only.
    ASSERT_FALSE(theApp.m_strSessionParams.IsEmpty());
    EXPECT_EQ(QvToUtf8(theApp.m_strSessionParams) + "\n", ReadBytes(PathOf("update-env.txt")));
    EXPECT_TRUE(std::filesystem::exists(PathOf("patchwellflag")));
    // The frame closes by itself: logoff sent, closed on its reply.
    ASSERT_TRUE(qvtest::PumpUntil([] { return WaitForSingleObject(theApp.m_hExitEvent, 0) == WAIT_OBJECT_0; }, 10000));
    EXPECT_EQ(0, theApp.m_bLoggedOn);
    theApp.m_pMainWnd = nullptr;
}

TEST_F(ProgramTest, ASnapshotRunThatHandsOverToTheUpdateProgramStillEnds)
{
    PrepareHandOver();
    const std::string shot = PathOf("shot.png");
    const char* argv[] = {"Quotaris", "--guest", "--snapshot", shot.c_str()};
    theApp.SetCommandLine(4, const_cast<char**>(argv));
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(1, theApp.m_bQuitRequested);
    // The program's loop gets its end: the frame closes and the quit stays in the queue for it.
    bool quit = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!quit && std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (!quit && PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                quit = true;
            else
                DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(quit);
    EXPECT_EQ(nullptr, theApp.m_pMainWnd);
}

TEST_F(ProgramTest, ACheckRunningElsewhereSkipsTodaysCheckWithItsMessage)
{
    HANDLE other = CreateMutexW(nullptr, FALSE, u"zembra_Quotaris_all");
    ASSERT_NE((HANDLE)0, other);
    qv::BeginMessageBoxTest();
    CMainFrame* frame = Start();
    const std::vector<qv::MessageBoxRecord> boxes = qv::MessageBoxRecords();
    qv::EndMessageBoxTest();
    CloseHandle(other);
    ASSERT_NE(nullptr, frame);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(u"您已经运行了Velmar证券分析决策系统，升级检查未能执行！", boxes[0].text);
    // The loading window may fetch its advert file; the update's manifest is never asked for.
    for (const auto& request : http->Requests())
        EXPECT_EQ(std::string::npos, request.find("Patchwell")) << request;
    EXPECT_EQ(0, theApp.m_nLastUpdate);
    EXPECT_EQ(std::string::npos, Sys().find("LastUpdate="));
    EXPECT_EQ((HANDLE)0, theApp.m_hUpdateMutex);
}
