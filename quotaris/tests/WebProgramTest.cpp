// The web part in the running program against quotesim (quote side and HTTP side, the layout's
// AppSite pointed at the latter): the F10 unit asks for the current security's text and cuts it
// into category files; the news page lists a channel's 30 titles, fetches the first text into the
// text unit (the information service's banner dropped) and a clicked title's text after it; the
// information dialog shows the maker's account page for the logged-on token, the help menu's
// local pages that start-up unpacked from the built html.zip, and a notice for one that is gone
// (not the page before under the new title); the after-hours
// download installs and reloads quotesim's finance, ex-rights and board files. PNGs of the news
// page and of the information dialog. Then the browser unit in a real web view: which page links
// may run page commands and close their window.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/Process.h"
#include "platform/Sync.h"
#include "quotaris/quotes/StockF10Wnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/shell/HTTPDataMng.h"
#include "quotaris/shell/HtmlBaseUnitWnd.h"
#include "quotaris/shell/InfoDataWnd.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/NewsUnitWnd.h"
#include "quotaris/shell/StockInfoDlg.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/ProgramFixture.h"
#include "quotaris/tests/WebUnitFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/FileScrambler.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/HttpPages.h"
#include "tools/quotesim/HttpSide.h"
#include "tools/quotesim/market/MarketServer.h"
#include "tools/quotesim/market/SimBoards.h"
#include "tools/quotesim/market/SimDownloads.h"
#include "quotaris/shell/PHDownloadDlg.h"
#include "tickvault/StoreParsers.h"

#include "platform/webview/EngineSanitizerOptions.h" // once for the test program

namespace {

template <class T> T* FindUnit(HWND root)
{
    struct Search
    {
        T* found = nullptr;
    } search;
    EnumChildWindows(
        root,
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (T* t = dynamic_cast<T*>(CWnd::FromHandlePermanent(hwnd)); t != nullptr && ::IsWindowVisible(hwnd)) {
                s->found = t;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&search);
    return search.found;
}

// The layout's AppSite pointed at another host: the layout is unscrambled, changed and
// scrambled again as the build makes it.
std::string LayoutWithSite(std::string bytes, const std::string& site)
{
    CFileScrambler().Apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    const std::string old = "<AppSite>127.0.0.1</AppSite>";
    const size_t at = bytes.find(old);
    EXPECT_NE(std::string::npos, at);
    if (at != std::string::npos)
        bytes.replace(at, old.size(), "<AppSite>" + site + "</AppSite>");
    CFileScrambler().Apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

} // namespace

class WebProgramTest : public AppTest, protected QuoteSimHost
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        std::filesystem::create_directories(PathOf("Data"));
        std::filesystem::create_directories(PathOf("www"));
        http = std::make_unique<quotesim::HttpSide>(PathOf("www"));
        ASSERT_TRUE(http->Start());
        quotesim::AddAccountPages(*http, [](const std::string& token) {
            return !theApp.m_strSessionParams.IsEmpty() && QvFromUtf8(token) == theApp.m_strSessionParams;
        });
        std::filesystem::copy_file(std::string(QUOTARIS_HOME_TEMPLATE) + "/ad.dat", PathOf("ad.dat"));
        WriteBytes(PathOf("StockBase.dat"),
                   LayoutWithSite(ReadBytes(std::string(QUOTARIS_HOME_TEMPLATE) + "/StockBase.dat"), http->HostPort()));
        ASSERT_TRUE(StartServer(0, 60));
        // The after-hours files of the same market.
        quotesim::AddDownloads(*http, server->Market());
        WriteSys("ServerList=quotesim;127.0.0.1;\r\nServerIp=127.0.0.1\r\nPort=" + std::to_string(sim->Port()) +
                 "\r\n");
        qvtest::ReadyForStart(WinPathU16());
    }
    void TearDown() override
    {
        if (::IsWindow(theApp.m_pMainWnd != nullptr ? theApp.m_pMainWnd->GetSafeHwnd() : 0))
            theApp.m_pMainWnd->DestroyWindow();
        theApp.m_pMainWnd = nullptr;
        CHTTPDataMng::Release();
        SetEvent(theApp.m_hExitEvent);
        CRecvDataEngine::UnInstance();
        ResetEvent(theApp.m_hExitEvent);
        if (theApp.m_hSingleInstance != 0) {
            CloseHandle(theApp.m_hSingleInstance);
            theApp.m_hSingleInstance = 0;
        }
        qv::SetModuleFileNameForTests(u"");
        StopServer();
        http.reset();
        AppTest::TearDown();
    }

    std::unique_ptr<quotesim::HttpSide> http;
};

TEST_F(WebProgramTest, F10TextsNewsAndTheInformationDialog)
{
    CMainFrame* frame = qvtest::StartAsGuest();
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(QvFromUtf8(http->HostPort()), theApp.m_strHttpHost);
    frame->SetWindowPos(nullptr, 0, 0, 1920, 1080, SWP_NOZORDER);
    frame->RecalcLayout();

    // F10: the current security's text arrives and is cut into its category files.
    frame->OnPanehostOpen(u"个股资料");
    const CString code = frame->m_strCurCode;
    ASSERT_FALSE(code.IsEmpty());
    // Start-up made Data\Info; data\info is the same folder.
    const std::string first =
        "Data/Info/" + QvToUtf8(CCommonFun::GetMarketTag(frame->m_nCurMarket)) + "/" + QvToUtf8(code) + ".001";
    ASSERT_TRUE(qvtest::PumpUntil([&] { return Exists(PathOf(first)); }, 10000)) << first;
    CStockF10Wnd* f10 = FindUnit<CStockF10Wnd>(frame->GetSafeHwnd());
    ASSERT_NE(nullptr, f10);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return f10->GetLineCount() > 3; }, 5000));
    EXPECT_NE(0, f10->GetStamp());

    // News: a channel's titles, its first text in the text unit, then a clicked one's.
    frame->OnPanehostOpen(u"新闻资讯");
    int channel = 6001;
    CBaseUnitWnd::BroadcastCommand(UCMD_NEWSCHANNEL, (LPARAM)&channel);
    CNewsUnitWnd* news = FindUnit<CNewsUnitWnd>(frame->GetSafeHwnd());
    CInfoDataWnd* text = FindUnit<CInfoDataWnd>(frame->GetSafeHwnd());
    ASSERT_NE(nullptr, news);
    ASSERT_NE(nullptr, text);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return news->GetList().GetFrame()->GetCount() == 30; }, 10000));
    ASSERT_TRUE(qvtest::PumpUntil([&] { return text->GetHeading() == u"公告1"; }, 10000));
    // The first text came behind the information service's banner: only what follows it shows.
    ASSERT_GT(text->GetLineCount(), 0);
    EXPECT_EQ(GbkToWide(text->GetLine(0)).Find(u"来源"), -1);
    news->GetList().RedrawWindow();
    qvtest::PumpMessages();
    CMessageWnd& list = news->GetList();
    list.SendMessage(WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ(std::max(30 - list.GetPage(), 0), list.GetStart());
    list.SendMessage(WM_KEYDOWN, VK_HOME, 1);
    list.RedrawWindow();
    qvtest::PumpMessages();
    // Click the second title.
    CMessage* second = nullptr;
    {
        CRect row;
        for (int y = 2 + MSG_ROW_HEIGHT + 10, x = 300; x < 700 && second == nullptr; x += 20)
            second = list.GetFrame()->HitTest(CPoint(x, y));
    }
    ASSERT_NE(nullptr, second);
    const CPoint at = second->m_rcHit.CenterPoint();
    qvtest::Click(list.GetSafeHwnd(), at.x, at.y);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return text->GetHeading() == u"公告2"; }, 10000));
    qvtest::PumpUntil([] { return false; }, 100);
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "WebProgramTest_NewsPage");

    // The information dialog shows the account page for the logged-on token.
    ASSERT_NE(nullptr, frame->m_pInfoDlg);
    CString url;
    url.Format(u"http://%s/stock/profile/myprofile.do?params=%s", (LPCWSTR)theApp.m_strHttpHost,
               (LPCWSTR)theApp.m_strSessionParams);
    frame->m_pInfoDlg->ShowPage(u"查看用户信息", url, 0, 800, 700);
    CHtmlBaseUnitWnd& page = frame->m_pInfoDlg->GetHtmlUnit();
    ASSERT_TRUE(qvtest::PumpUntil([&] { return page.GetDocumentCount() >= 1; }, 30000));
    qvtest::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(frame->m_pInfoDlg->IsWindowVisible());
    qvtest::SaveWindowPng(frame->m_pInfoDlg->GetSafeHwnd(), "WebProgramTest_InformationDialog");
    bool found = false;
    for (const std::string& r : http->Requests())
        found |= r.find("GET /stock/profile/myprofile.do?params=") == 0;
    EXPECT_TRUE(found);

    frame->m_pInfoDlg->SendMessage(WM_CLOSE);
    EXPECT_FALSE(frame->m_pInfoDlg->IsWindowVisible());

    // The menu's after-hours download opens its dialog; with nothing ticked a start finishes it,
    // and its first button then closes it.
    frame->SendMessage(WM_COMMAND, ID_AFTERHOURS_DOWNLOAD, 0);
    HWND phxz = ::FindWindowW(nullptr, u"盘后数据下载");
    ASSERT_NE((HWND)0, phxz);
    ::SendMessageW(phxz, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    WCHAR button[32] = {};
    ::GetDlgItemTextW(phxz, IDOK, button, 32);
    EXPECT_EQ(CString(button), CString(u"完成"));
    ::SendMessageW(phxz, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_FALSE(::IsWindow(phxz));

    // Again with the three files of the web host ticked: quotesim's tables are downloaded,
    // installed and reloaded into the running program.
    frame->SendMessage(WM_COMMAND, ID_AFTERHOURS_DOWNLOAD, 0);
    phxz = ::FindWindowW(nullptr, u"盘后数据下载");
    ASSERT_NE((HWND)0, phxz);
    auto* dlg = dynamic_cast<CPHDownloadDlg*>(CWnd::FromHandlePermanent(phxz));
    ASSERT_NE(nullptr, dlg);
    for (int id : {1032, 1033, 1035})
        ::SendDlgItemMessageW(phxz, id, BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageW(phxz, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return dlg->GetState() == 2; }, 20000));
    const CString log = dlg->GetLog();
    for (const char16_t* task : {u"财务指标", u"除权除息", u"板块列表"})
        EXPECT_GE(log.Find(CString(u"[") + task + u"]更新完成。"), 0) << QvToUtf8(log);
    const quotesim::SimMarket& market = server->Market();
    // A finance row in the program equals quotesim's.
    const std::string fin = quotesim::FinListFile(market);
    KEYFINANCEDATA* rows = nullptr;
    int rowCount = 0;
    ASSERT_TRUE(tv::ParseFinList(reinterpret_cast<const BYTE*>(fin.data()), fin.size(), rows, rowCount));
    const KEYFINANCEDATA* mine = frame->GetFinRecord(u"600010", 0x4853);
    ASSERT_NE(nullptr, mine);
    bool equal = false;
    for (int i = 0; i < rowCount; ++i)
        equal |= strncmp(rows[i].code, "600010", 10) == 0 && memcmp(&rows[i], mine, sizeof *mine) == 0;
    free(rows);
    EXPECT_TRUE(equal);
    // The ex-rights records of a share with events are quotesim's.
    const quotesim::SimStock* withEvents = nullptr;
    for (const quotesim::SimStock& s : market.Stocks(quotesim::SIM_SH))
        if (withEvents == nullptr && s.kind == 1 && market.Events(s).size() >= 2)
            withEvents = &s;
    ASSERT_NE(nullptr, withEvents);
    CArray<CQCXDATA> cqcx;
    frame->GetCqcxData(QvFromUtf8(withEvents->code), withEvents->market, &cqcx);
    ASSERT_EQ((size_t)cqcx.GetSize(), market.Events(*withEvents).size());
    EXPECT_EQ(cqcx[0].dividend, market.Events(*withEvents)[0].dividend);
    // The boards, with their GBK names and members.
    BANKUAIDATA* bank = frame->FindBkRecord(22);
    ASSERT_NE(nullptr, bank);
    EXPECT_STREQ(bank->name, "\xD2\xF8\xD0\xD0"); // 银行
    EXPECT_EQ(bank->members.GetSize(), (int)quotesim::BoardStocks(market, *quotesim::FindBoard(22)).size());
    ::SendMessageW(phxz, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_FALSE(::IsWindow(phxz));
}

TEST_F(WebProgramTest, TheHelpMenusLocalPagesComeFromTheBuiltPagesAndAMissingOneSaysSo)
{
    // The built pages beside the program, as scripts/run puts them: start-up unpacks them.
    std::filesystem::copy_file(std::string(QUOTARIS_HOME_TEMPLATE) + "/html.zip", PathOf("html.zip"));
    CMainFrame* frame = qvtest::StartAsGuest();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, frame->m_pInfoDlg);
    CHtmlBaseUnitWnd& page = frame->m_pInfoDlg->GetHtmlUnit();

    // The help menu's local pages, each under its title; one that cannot be read shows the
    // program's notice, never the page before under the new title.
    struct LocalPage
    {
        UINT id;
        const char* file;
        const char16_t* title;
    };
    const LocalPage pages[] = {
        {ID_HELP_FAQ, "cjwt.html", u"常见问题"},           {ID_PAGE_VIP_FEATURES, "hxgn.html", u"VIP功能"},
        {ID_PAGE_SELF_PURCHASE, "zzgm.html", u"自助购买"}, {ID_PAGE_PRICES, "wmjg.html", u"我们的价格"},
        {ID_PAGE_QUESTIONS, "nwwd.html", u"你问我答"},     {ID_PAGE_ONLINE_SALES, "qq.html", u"在线销售"}};
    auto open = [&](UINT id) {
        const int before = page.GetDocumentCount();
        frame->SendMessage(WM_COMMAND, id, 0);
        return qvtest::PumpUntil([&] { return page.GetDocumentCount() > before; }, 30000);
    };
    for (const LocalPage& p : pages) {
        ASSERT_TRUE(open(p.id)) << p.file;
        EXPECT_TRUE(Exists(PathOf(std::string("Data/html/") + p.file))) << p.file;
        EXPECT_NE(std::string::npos, QvToUtf8(page.GetBrowser().GetLocationURL()).find(p.file));
        CString caption;
        frame->m_pInfoDlg->GetWindowText(caption);
        EXPECT_EQ(CString(p.title), caption);
    }
    std::filesystem::remove(PathOf("Data/html/nwwd.html"));
    ASSERT_TRUE(open(ID_PAGE_QUESTIONS));
    const std::string shown = QvToUtf8(page.GetBrowser().GetLocationURL());
    EXPECT_NE(std::string::npos, shown.find("missing-nwwd.html")) << shown;
    EXPECT_EQ(std::string::npos, shown.find("qq.html")) << shown;
    CString caption;
    frame->m_pInfoDlg->GetWindowText(caption);
    EXPECT_EQ(CString(u"你问我答"), caption);
    EXPECT_GE(MissingPageHtml(u"你问我答", u"nwwd.html")
                  .Find(u"无法打开页面“你问我答”：程序文件夹的 Data\\html 中没有 nwwd.html"),
              0);
    qvtest::PumpUntil([] { return false; }, 300);
    qvtest::SaveWindowPng(frame->m_pInfoDlg->GetSafeHwnd(), "WebProgramTest_MissingLocalPage");
    frame->m_pInfoDlg->SendMessage(WM_CLOSE);
}

namespace {

// The browser unit with its page commands recorded instead of handed to a main frame.
class RecordingHtmlUnit : public CHtmlBaseUnitWnd
{
public:
    std::vector<int> commands;
    int events = 0;
    void RunPageCommand(int number) override { commands.push_back(number); }
    void OnBeforeNavigate2From(LPCWSTR url, LPCWSTR documentUrl, BOOL* cancel) override
    {
        ++events;
        CHtmlBaseUnitWnd::OnBeforeNavigate2From(url, documentUrl, cancel);
    }
};

// A page that follows its links one after another, as a user clicking them would.
const char kLinkPage[] =
    "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body style='background:#102040;color:#fff'>"
    "<p>links</p><script>"
    "var links=['x!COMMAND[102','x%21COMMAND%5B1001%5D','x!COMMAND[abc','x!COMMAND[1002]#close',"
    "'x!COMMAND[5006]','x!COMMAND[3001]','y.html#close'];"
    "var i=0;function next(){if(i<links.length){location.href=links[i++];setTimeout(next,60);}}"
    "setTimeout(next,100);</script></body></html>";

class HtmlUnitTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        qv::SetModuleFileNameForTests(std::u16string(WinPathU16()) + u"\\Quotaris");
        std::filesystem::create_directories(PathOf("Data/html"));
        std::filesystem::create_directories(PathOf("www"));
        WriteBytes(PathOf("Data/html/links.html"), kLinkPage);
        WriteBytes(PathOf("www/links.html"), kLinkPage);
        http = std::make_unique<quotesim::HttpSide>(PathOf("www"));
        ASSERT_TRUE(http->Start());
        theApp.m_strHttpHost = QvFromUtf8(http->HostPort());
    }
    void TearDown() override
    {
        http.reset();
        theApp.m_strHttpHost.Empty();
        qv::SetModuleFileNameForTests(u"");
        AppTest::TearDown();
    }
    std::unique_ptr<quotesim::HttpSide> http;
};

} // namespace

TEST(HtmlUnitPolicy, TrustedPagesAndPageNumbers)
{
    theApp.m_strHttpHost = u"127.0.0.1:8080";
    struct Row
    {
        const char16_t* page;
        bool trusted;
    };
    for (Row r : {Row {u"", true}, Row {u"about:blank", true}, Row {u"file:///q/Data/html/a.html", true},
                  Row {u"res://app/home.htm", true}, Row {u"http://127.0.0.1:8080/stock/a.do", true},
                  Row {u"HTTPS://127.0.0.1:8080", true}, Row {u"http://127.0.0.1:8080.evil.cn/", false},
                  Row {u"http://127.0.0.1:80/", false}, Row {u"http://www.example.cn/", false}})
        EXPECT_EQ(CHtmlBaseUnitWnd::IsTrustedPage(r.page), r.trusted) << QvToUtf8(r.page);
    for (int n : {1001, 1006, 2001, 3014, 4008, 5005, 6004})
        EXPECT_TRUE(CHtmlBaseUnitWnd::IsAcceptedPageNumber(n)) << n;
    for (int n : {0, 102, 1000, 1007, 3015, 5006, 6005, 9999})
        EXPECT_FALSE(CHtmlBaseUnitWnd::IsAcceptedPageNumber(n)) << n;
    theApp.m_strHttpHost.Empty();

    // The document host handler: no context menu; scroll bars only when the unit's flag is 1.
    int flag = 0;
    auto* handler = new CMyUIHandler(&flag);
    DOCHOSTUIINFO info {};
    EXPECT_EQ(handler->ShowContextMenu(0, nullptr, nullptr, nullptr), S_OK);
    handler->GetHostInfo(&info);
    EXPECT_TRUE(info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO);
    flag = 1;
    handler->GetHostInfo(&info);
    EXPECT_FALSE(info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO);
    void* same = nullptr;
    EXPECT_EQ(handler->QueryInterface(IID_IDocHostUIHandler, &same), S_OK);
    EXPECT_EQ(same, handler);
    EXPECT_EQ(handler->Release(), 1u);
    EXPECT_EQ(handler->Release(), 0u);

    // The key-down handler answers IDispatch alone, names everything 1 and does nothing.
    MyCommandHandler keys;
    EXPECT_EQ(keys.QueryInterface(IID_IUnknown, &same), E_NOINTERFACE);
    EXPECT_EQ(same, nullptr);
    EXPECT_EQ(keys.QueryInterface(IID_IDispatch, &same), S_OK);
    EXPECT_EQ(same, static_cast<IDispatch*>(&keys));
    EXPECT_EQ(keys.Release(), 1u);
    DISPID ids[2] = {7, 7};
    LPOLESTR names[2] = {};
    EXPECT_EQ(keys.GetIDsOfNames(IID_IDispatch, names, 2, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(keys.Invoke(DISPID_VALUE, IID_IDispatch, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), S_OK);
}

// The toolkit's web engine is in the process (mapped from its library).
bool WebEngineMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libQt6WebEngineCore") != std::string::npos)
            return true;
    return false;
}

TEST_F(HtmlUnitTest, NewWindowsGoToTheDesktopAndTheFirstPageHoldsTheKeyHandler)
{
    // The program does not load the web engine at start: the first browser control does. A
    // library once mapped stays, so this holds only for the first test of its process.
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (run.successful_test_count() + run.failed_test_count() == 0) {
        EXPECT_FALSE(WebEngineMapped());
    }
    WriteBytes(PathOf("Data/html/popup.html"),
               "<html><body style='background:#102040'><script>window.open('https://example.cn/desk.html');"
               "window.open('file:///etc/passwd');</script></body></html>");
    UnitHostWnd host;
    ASSERT_TRUE(host.Make(600, 300));
    CBaseUnitInfo info;
    info.m_strName = u"网页";
    info.m_nCX = 600;
    info.m_nCY = 300;
    RecordingHtmlUnit unit;
    ASSERT_TRUE(unit.Create(&host, &info));
    EXPECT_TRUE(WebEngineMapped());
    unit.ShowWindow(SW_SHOW);
    // The unit's first page (about:blank) holds its key-down handler.
    ASSERT_TRUE(qvtest::PumpUntil([&] { return unit.GetDocumentCount() == 1; }, 15000));
    EXPECT_EQ(unit.GetCommandHandler().GetRefCount(), 2u);
    std::vector<std::string> launched;
    QvSetUrlLauncherForTests(
        [](const char* url, void* list) {
            static_cast<std::vector<std::string>*>(list)->push_back(url);
            return true;
        },
        &launched);
    const std::u16string page = WinPathU16() + u"\\Data\\html\\popup.html";
    unit.ProcessCommand(UCMD_NAVIGATE, (LPARAM)page.c_str());
    const bool opened = qvtest::PumpUntil([&] { return !launched.empty() && unit.GetDocumentCount() == 2; }, 15000);
    qvtest::PumpUntil([] { return false; }, 200);
    QvSetUrlLauncherForTests(nullptr, nullptr);
    ASSERT_TRUE(opened);
    // The web address went to the desktop's browser; the file was not handed on.
    EXPECT_EQ(launched, std::vector<std::string> {"https://example.cn/desk.html"});
    EXPECT_EQ(unit.GetDocumentCount(), 2);
    // The next page does not get the handler again, and the browser let go of it.
    EXPECT_EQ(unit.GetCommandHandler().GetRefCount(), 1u);
    unit.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(HtmlUnitTest, PageLinksRunCommandsAndCloseOnlyFromTheProgramsOwnPages)
{
    struct Row
    {
        std::u16string address;
        std::vector<int> commands;
        bool hidden;
    };
    const std::vector<Row> rows = {
        {WinPathU16() + u"\\Data\\html\\links.html", {1001, 1002, 3001}, true},
        {u"http://" + std::u16string(QvFromUtf8(http->HostPort())) + u"/links.html", {1001, 1002, 3001}, true},
        // The same page from another host: nothing runs and nothing closes.
        {u"http://localhost:" + std::u16string(QvFromUtf8(std::to_string(http->Port()))) + u"/links.html", {}, false},
    };
    for (const Row& row : rows) {
        UnitHostWnd host;
        ASSERT_TRUE(host.Make(600, 300));
        CBaseUnitInfo info;
        info.m_strName = u"网页";
        info.m_nCX = 600;
        info.m_nCY = 300;
        RecordingHtmlUnit unit;
        ASSERT_TRUE(unit.Create(&host, &info));
        unit.StyleChange(true);
        unit.ShowWindow(SW_SHOW);
        unit.ProcessCommand(UCMD_NAVIGATE, (LPARAM)row.address.c_str());
        // The page itself and its seven links.
        const bool all = qvtest::PumpUntil([&] { return unit.events >= 8; }, 15000);
        ASSERT_TRUE(all) << QvToUtf8(row.address.c_str()) << " events " << unit.events << " docs "
                         << unit.GetDocumentCount() << " commands " << unit.commands.size();
        qvtest::PumpUntil([] { return false; }, 200);
        EXPECT_EQ(unit.commands, row.commands) << QvToUtf8(row.address.c_str());
        EXPECT_EQ(!host.IsWindowVisible(), row.hidden) << QvToUtf8(row.address.c_str());
        EXPECT_EQ(unit.GetDocumentCount(), 1); // every link was cancelled: the page stayed
        unit.DestroyWindow();
        host.DestroyWindow();
    }
}
