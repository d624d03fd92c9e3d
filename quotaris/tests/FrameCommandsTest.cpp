// The main frame's commands over a frame whose reach into other parts' dialogs and units is
// recorded: each command's texts, dialogs, pages and broadcasts in order, the page dispatcher's
// every number, the calculations' precondition, the alert prompts and the multi-stock helper.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "grafmint/ATTFigure.h"
#include "grafmint/ChartViewBase.h"
#include "panehost/BaseUnitWnd.h"
#include "panehost/PanehostDoc.h"
#include "platform/Conversions.h"
#include "platform/Crt.h"
#include "platform/Guid.h"
#include "platform/Input.h"
#include "platform/Process.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/shell/DataDllModule.h"
#include "quotaris/analysis/KLineViews.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/quotes/MultiHelper.h"
#include "quotaris/shell/QuotarisDoc.h"
#include "panehost/PanehostChildWnd.h"
#include "tickvault/FileScrambler.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "tickvault/BoardRecords.h"

namespace {

using Log = std::vector<std::string>;

// One log shared by the frame double, the broadcast recorder and the unit doubles, so a test can
// compare the order of events across all of them. Being static it outlives a test, which is why
// SetUp and the helpers that run commands clear it.
Log& Events()
{
    static Log events;
    return events;
}

void Note(const std::string& e) { Events().push_back(e); }

std::string U8(const CString& s) { return QvToUtf8(s); }

// Every broadcast as a line of its record's fields.
void RecordBroadcast(UINT id, LPARAM p)
{
    char buf[64];
    switch (id) {
    // Mode, page id, name, then 1 or 0 for the select flag. A record with mode 1, page 2, the name
    // 上证指数 and select set reads "tab 1 2 上证指数 1".
    case UCMD_SELECTTAB: {
        auto* r = reinterpret_cast<UNIT_SELECTTAB*>(p);
        snprintf(buf, sizeof buf, "tab %d %d ", r->nMode, r->nPageId);
        Note(buf + U8(CString(r->szName)) + (r->bSelect ? " 1" : " 0"));
        return;
    }
    case UCMD_SHOWLIST: {
        auto* r = reinterpret_cast<UNIT_SHOWLIST*>(p);
        snprintf(buf, sizeof buf, "list %d %d %d %d", r->nKind, r->nListId, r->nSortField, r->bOrder ? 1 : 0);
        Note(buf);
        return;
    }
    case UCMD_SETSTOCK: {
        auto* r = reinterpret_cast<UNIT_SETSTOCK*>(p);
        snprintf(buf, sizeof buf, " %d", r->nMarket);
        Note("stock " + U8(r->strCode) + buf);
        return;
    }
    case UCMD_NAVIGATE: Note("navigate " + U8(CString(reinterpret_cast<LPCWSTR>(p)))); return;
    // The param is a pointer to the channel number, not the number itself.
    case UCMD_NEWSCHANNEL: Note("news " + std::to_string(*reinterpret_cast<int*>(p))); return;
    case UCMD_SETPERIOD: {
        auto* r = reinterpret_cast<UNIT_SETPERIOD*>(p);
        snprintf(buf, sizeof buf, "period %d %d", r->nFamily, r->nLength);
        Note(buf);
        return;
    }
    case UCMD_SHOWINDICATOR:
        Note("indicator " + std::to_string(reinterpret_cast<UNIT_SHOWINDICATOR*>(p)->nIndicator));
        return;
    // The trailing " 0" marks a command sent with no record: "broadcast 25 0" had a null param,
    // while plain "broadcast 25" would mean that some record came along with it.
    default: Note("broadcast " + std::to_string(id) + (p == 0 ? " 0" : ""));
    }
}

// A unit that writes down the commands it is given.
class NoteUnit : public CBaseUnitWnd
{
public:
    explicit NoteUnit(std::string name) : m_name(std::move(name)) {}
    LRESULT ProcessCommand(UINT id, LPARAM param) override
    {
        // The name goes on a line of its own before the command. A "kline:" line therefore shows
        // that the command was given to this unit directly, while the same record without it came
        // through the broadcast sink.
        Note(m_name + ":");
        RecordBroadcast(id, param);
        return 1;
    }
    std::string m_name;
};

// A chart pane of figures only.
class FigurePane : public CChartViewBase
{
public:
    void MoveLeft(int) override {}
    void MoveRight(int) override {}
    void SetShowRange(int, int) override {}
    void MoveToEnd() override {}
    void RequestData(int, int) override {}
    void GetATTLineViewInfo(ATTLineViewInfo*) override {}
    void PutATTLineViewInfo(ATTLineViewInfo*) override {}
    void AddTitleItem(CAV_TITLE_ITEM) override {}
    void ClearTitleItems() override {}
    // Joins the figures' codes in the order the pane holds them, as in "10,3,7". An empty pane
    // gives an empty string.
    std::string Codes()
    {
        std::string s;
        for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i)
            s += (s.empty() ? "" : ",") + std::to_string(m_arrFigures[i]->GetATT());
        return s;
    }
};

// The K-line unit's views as the double's page holds them.
class FakeKLine : public CKLineViews
{
public:
    // Two ways to have no unit: absent altogether, or absent just for callers that ask by the
    // stock page rule while the index page is up. With onIndexPage set, a caller using another
    // rule still gets the unit.
    CBaseUnitWnd* FindUnit(KLinePageRule rule) override
    {
        if (!present || (rule == KLINE_STOCK_PAGE && onIndexPage))
            return nullptr;
        return &unit;
    }
    void ShowView(CBaseUnitWnd*, KLineView view) override
    {
        Note("view " + std::to_string((int)view));
        shown = view;
    }
    // Compares with the last view passed to ShowView, so one view at a time counts as shown. The
    // initial 0 stands until a first view is chosen.
    bool IsViewShown(CBaseUnitWnd*, KLineView view) override { return shown == view; }
    CChartViewBase* GetCurView(CBaseUnitWnd*) override { return &pane; }
    // Writes the pane's codes at the moment of the call, so the log line shows which figures the
    // command had left in the pane before asking for the new layout.
    void RelayoutPane(CBaseUnitWnd*, CChartViewBase*) override { Note("relayout " + pane.Codes()); }

    bool present = true;
    bool onIndexPage = false;
    int shown = 0;
    NoteUnit unit {"kline"};
    FigurePane pane;
};

// Runs the real command handlers and replaces the virtual methods through which they reach
// dialogs, pages and other units. Each replacement writes a line and gives back an answer the test
// has set beforehand, so no handler waits for a user.
class TestFrame : public CMainFrame
{
public:
    void OnPanehostOpen(LPCWSTR name) override { Note("page " + U8(CString(name))); }
    // Noted before the base class handles it, so a command's line stands ahead of whatever it
    // causes, nested commands included. A zero high word means a menu command; accelerators and
    // control notifications are passed on without a line.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (HIWORD(wParam) == 0)
            Note("command " + std::to_string(LOWORD(wParam)));
        return CMainFrame::OnCommand(wParam, lParam);
    }
    void ShowInfoPage(const CString& address, const CString& title, int cx, int cy) override
    {
        Note("info " + U8(title) + " " + U8(address) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    // Makes a real, hidden popup window, because the frame shows it later and a test asks whether
    // it is visible. Each one is also kept in prompts, both for counting and for the destructor.
    CWnd* CreateAlertPrompt(const CString& text, const CString& notice) override
    {
        Note("prompt " + U8(text) + " | " + U8(notice));
        auto* w = new CWnd;
        w->CreateEx(0, AfxRegisterWndClass(0), u"prompt", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
        prompts.push_back(w);
        return w;
    }
    void SetAlertPromptText(CWnd*, const CString& text) override { Note("prompt text " + U8(text)); }
    void RunLogonDialog() override { Note("logon dialog"); }
    int StartAfterHoursDownload(int flagA, BOOL modal, int flagB) override
    {
        Note("after-hours " + std::to_string(flagA) + " " + std::to_string(modal) + " " + std::to_string(flagB));
        return 0;
    }
    // An empty chosen path plays the part of a cancelled dialog.
    bool ChooseTradeProgram(CString& path) override
    {
        Note("choose trade program");
        path = chosen;
        return !chosen.IsEmpty();
    }
    // Kind and id are filled in even when pick is false, so a caller has to go by the return value
    // and not by the two numbers.
    bool RunBoardPicker(int& kind, int& id) override
    {
        Note("board picker");
        kind = pickKind;
        id = pickId;
        return pick;
    }
    bool RunFavoritesEditor() override
    {
        Note("favourites editor");
        return true;
    }
    // Logs the values the frame passes in, then replaces them with 0 and 45. The test can thus
    // tell the old settings, "settings 1 30", from those stored after the dialog.
    bool RunSysParamDialog(int& afterHours, int& minutes) override
    {
        Note("settings " + std::to_string(afterHours) + " " + std::to_string(minutes));
        afterHours = 0;
        minutes = 45;
        return true;
    }
    // With present off the frame gets no views object at all, which is a different case from a
    // views object whose FindUnit returns null.
    CKLineViews* KLineViews() override { return kline.present ? &kline : nullptr; }

    ~TestFrame() override
    {
        // The frame keeps one and deletes it itself.
        for (CWnd* w : prompts) {
            // The derived destructor runs before the base one, so the frame's own prompt is still
            // there to compare with. The others are plain CWnd objects, which do not delete
            // themselves when their window goes, hence both calls below.
            if (w == GetAlertPrompt())
                continue;
            w->DestroyWindow();
            delete w;
        }
    }

    std::vector<CWnd*> prompts;
    CString chosen;
    bool pick = true;
    int pickKind = 0, pickId = 0;
    FakeKLine kline;
};

} // namespace

class FrameCommandsTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        theApp.m_bNoUpdateCheck = 1;
        frame = new TestFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        theApp.m_pMainWnd = frame;
        qvtest::PumpMessages();
        // The sink goes in after the frame is loaded and its posted messages are pumped, and the
        // clear then drops lines the doubles wrote meanwhile. Each test so begins with an empty
        // log that holds nothing from start-up.
        SetBroadcastSink(RecordBroadcast);
        Events().clear();
    }
    void TearDown() override
    {
        // Taken out before the window is destroyed, so broadcasts made while closing are not
        // recorded.
        SetBroadcastSink(nullptr);
        theApp.m_pMainWnd = nullptr;
        // There is no delete for the frame: an MFC frame window deletes itself once its window is
        // destroyed, and that also runs TestFrame's destructor. The pointer must not be used after
        // this.
        if (frame != nullptr && ::IsWindow(frame->GetSafeHwnd()))
            frame->DestroyWindow();
        qvtest::PumpMessages();
        AppTest::TearDown();
    }

    // Sends the id as a menu command and returns what it caused. SendMessage comes back after the
    // handler is done, so the log is complete for everything done synchronously. Just the leading
    // line of the command itself is dropped; a further command that it runs stays visible.
    Log Run(UINT id)
    {
        Events().clear();
        frame->SendMessage(WM_COMMAND, id, 0);
        Log out = Events();
        // The command's own line comes first.
        if (!out.empty() && out[0] == "command " + std::to_string(id))
            out.erase(out.begin());
        return out;
    }

    // Calls the dispatcher directly, with no WM_COMMAND of its own. A "command" line in the result
    // therefore means that the dispatcher itself ran that menu command.
    Log Page(int number)
    {
        Events().clear();
        frame->OpenPageByNumber(number);
        return Events();
    }

    TestFrame* frame = nullptr;
};

TEST_F(FrameCommandsTest, ThePageDispatcherRunsEveryNumberOfItsTable)
{
    theApp.m_strHttpHost = u"web.test";
    theApp.m_strSessionParams = u"TOKEN";
    // Takes the K-line views away, so the chart pages have to go by page, tab and broadcast. Their
    // results then carry no "kline:" lines.
    frame->kline.present = false;
    struct Row
    {
        int number;
        Log expected;
    };
    const std::string cls = "page 分类报价";
    // Rows with several lines are compared whole and in order, so 5003 passes only if its tab is
    // selected before the page opens. Rows with a single "command" line check just the command
    // that was chosen.
    const Row rows[] = {
        {1001, {"command 33175"}},
        {1002, {"command 33180"}},
        {1003, {"command 33174"}},
        {1004, {"command 33181"}},
        {1005, {"command 33182"}},
        {1006, {"command 33190"}},
        {2001, {"page 个股分析", "tab 1 -1 分时走势 0", "stock 600000 18515"}},
        {2002, {"page 个股分析", "tab 1 -1 技术分析 0", "stock 600000 18515"}},
        // Without the K-line unit the life line goes through the dispatcher.
        {2003, {"command 33123", "page 个股分析", "tab 1 -1 技术分析 0", "stock 600000 18515", "indicator 45"}},
        {2004, {"command 33121", "page 个股分析", "tab 1 -1 技术分析 0", "stock 600000 18515", "period 9 1"}},
        {2005, {"command 33311", "page 个股分析", "tab 1 -1 技术分析 0"}},
        {2006, {"command 33419", "page 个股分析", "tab 1 -1 技术分析 0"}},
        {3001, {cls, "tab 1 2 上证指数 1", "list 0 1 7 0"}},
        {3002, {cls, "tab 1 3 深证指数 1", "list 0 12 7 0"}},
        {3003, {"command 33127"}},
        {3004, {"command 33129"}},
        {3005, {"command 33128"}},
        {3006, {"command 33130"}},
        {3007, {cls, "tab 1 2 上证基金 1", "list 0 4 7 0"}},
        {3008, {cls, "tab 1 3 深证基金 1", "list 0 15 7 0"}},
        {3009, {"command 33134", cls, "tab 1 2 上证债券 1", "list 0 6 0 1"}},
        {3010, {"command 33135", cls, "tab 1 3 深证债券 1", "list 0 17 0 1"}},
        {3011, {"command 33131"}},
        {3012, {"command 33506"}},
        {3013, {cls, "tab 1 2 上证全部股票 1", "list 0 36 7 0"}},
        {3014, {cls, "tab 1 3 深证全部股票 1", "list 0 35 7 0"}},
        {4001, {cls, "tab 1 -1 HSAG 0", "list 0 25 0 1"}},
        {4002, {cls, "tab 1 -1 HSAG 0", "list 0 25 0 0"}},
        {4003, {cls, "tab 1 -1 HSAG 0", "list 0 25 3 1"}},
        {4004, {cls, "tab 1 -1 HSAG 0", "list 0 25 4 1"}},
        {4005, {cls, "tab 1 -1 HSAG 0", "list 0 25 2 1"}},
        {4006, {cls, "tab 1 -1 HSAG 0", "list 0 25 6 1"}},
        {4007, {cls, "tab 1 -1 HSAG 0", "list 0 25 5 1"}},
        {4008, {cls, "tab 1 -1 HSAG 0", "list 0 25 8 1"}},
        {5001, {cls, "tab 1 1 自选股 1", "list 4 0 0 1"}},
        {5002, {"command 33112", "info 查看用户信息 http://web.test/stock/profile/myprofile.do?params=TOKEN 800x700"}},
        {5003, {"tab 1 -1 ZHPM 0", "page 综合排名"}},
        {5004, {"tab 1 -1 多股同列 0", "page 多股同列"}},
        {5005, {"command 33278"}},
        {5006, {"command 33147"}},
        {6001, {"page 新闻资讯", "news 6001"}},
        {6002, {"page 新闻资讯", "news 6002"}},
        {6003, {"page 新闻资讯", "news 6003"}},
        {6004, {"page 新闻资讯", "news 6004"}},
        // Numbers outside the table do nothing.
        {0, {}},
        {1000, {}},
        {1007, {}},
        {4009, {}},
        {6005, {}},
        {-1, {}},
    };
    // The trade program of 5006 is not set: its failure offers the set-up, declined.
    qvtest::MessageBoxAnswers boxes({IDCANCEL});
    for (const Row& r : rows) {
        Log actual = Page(r.number);
        // A number that runs a menu command: what the command does then is the menus' own
        // (tested with them); the dispatcher's part is the command.
        if (r.expected.size() == 1 && r.expected[0].rfind("command ", 0) == 0 && !actual.empty())
            actual.resize(1);
        EXPECT_EQ(r.expected, actual) << r.number;
    }
    // The answers object lives through the whole loop, so this also says that no other number in
    // the table brought up a message box.
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ(u"无法启动委托交易程序，可能未设置委托交易程序，您要重新设置委托交易程序吗？", boxes.Texts()[0]);
}

TEST(HomePage, EveryLinkOfTheAuthoredHomePageIsAPageNumber)
{
    std::ifstream in(std::string(QUOTARIS_RES_DIR) + "/html/home.html");
    // Were the page not readable, the text would be empty and no numbers would be found, so the
    // comparison at the end would fail and not pass by accident.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> numbers;
    // The marker is nine characters long, so atoi starts right after the bracket and stops at the
    // first character that is not a digit: "!COMMAND[3012]" gives 3012.
    for (size_t at = text.find("!COMMAND["); at != std::string::npos; at = text.find("!COMMAND[", at + 1))
        numbers.push_back(std::atoi(text.c_str() + at + 9));
    std::vector<int> table;
    // Builds 6 + 6 + 14 + 8 + 6 + 4 = 44 numbers in rising order, the same ones the dispatcher
    // test runs. Because the vectors are compared whole, a link that is left out, repeated or
    // moved on the page fails the test.
    for (int group : {1000, 2000, 3000, 4000, 5000, 6000})
        for (int i = 1; i <= 14; ++i)
            if ((group == 1000 && i <= 6) || (group == 2000 && i <= 6) || group == 3000 || (group == 4000 && i <= 8) ||
                (group == 5000 && i <= 6) || (group == 6000 && i <= 4))
                table.push_back(group + i);
    EXPECT_EQ(table, numbers);
}

TEST_F(FrameCommandsTest, AccountSettingsHelpAndSiteCommandsShowTheirTextsAndDialogs)
{
    theApp.m_strHttpHost = u"web.test";
    theApp.m_strSessionParams = u"TOKEN";
    std::vector<std::string> opened;
    // A lambda without captures can serve as a plain function pointer, so the vector reaches it
    // through the context argument. The launcher is reset further down while the vector still
    // exists.
    QvSetUrlLauncherForTests(
        [](const char* url, void* ctx) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(url);
            return true;
        },
        &opened);
    WriteSys("ProductSite=https://maker.test/\r\nHotline=010-1234\r\n");
    {
        // One answer for each box, in the order of the runs below: the download while logged off,
        // the second logon, the download without a connection, the distribution page, the two help
        // commands and the hotline. The runs depend on that order, as the logon and connection
        // flags are switched on between them.
        qvtest::MessageBoxAnswers boxes({IDOK, IDOK, IDOK, IDOK, IDOK, IDOK, IDOK});
        // Logged off: the logon dialog; after-hours download asks for the logon first.
        EXPECT_EQ(Log {"logon dialog"}, Run(ID_USER_LOGON));
        EXPECT_EQ(Log {}, Run(ID_AFTERHOURS_DOWNLOAD));
        theApp.m_bLoggedOn = 1;
        EXPECT_EQ(Log {}, Run(ID_USER_LOGON));
        EXPECT_EQ(Log {}, Run(ID_AFTERHOURS_DOWNLOAD));
        theApp.m_bConnected = 1;
        EXPECT_EQ(Log {"after-hours 0 0 0"}, Run(ID_AFTERHOURS_DOWNLOAD)); // modeless, both flags 0
        // Settings: taken back and broadcast as changed settings (no record).
        EXPECT_EQ((Log {"settings 1 30", "broadcast 25 0"}), Run(ID_SYSTEM_SETTINGS));
        EXPECT_EQ(0, theApp.m_bPHXZAuto);
        EXPECT_EQ(45, theApp.m_nPHXZMins);
        EXPECT_EQ(Log {"info 我是VIP，获取分润！ http://web.test/enterorder.do?params=TOKEN 800x700"},
                  Run(ID_DISTRIBUTION));
        // Help pages missing.
        EXPECT_EQ(Log {}, Run(ID_HELP_BOOK));
        EXPECT_EQ(Log {}, Run(ID_KEY_LIST));
        EXPECT_EQ(Log {}, Run(ID_SERVICE_HOTLINE));
        const std::vector<std::u16string> texts = boxes.Texts();
        ASSERT_EQ(7u, texts.size());
        EXPECT_EQ(u"用户尚未登陆，请先登陆！", texts[0]);
        EXPECT_EQ(u"您已经登陆了服务器！", texts[1]);
        EXPECT_EQ(u"行情数据引擎处断开状态，请确保数据引擎已连机!", texts[2]);
        EXPECT_NE(std::u16string::npos, texts[3].find(u"分润"));
        EXPECT_EQ(u"无法找到帮助说明书文件！", texts[4]);
        EXPECT_EQ(u"无法找到帮助说明书文件！", texts[5]);
        EXPECT_EQ(u"软件技术服务热线 010-1234\n工作时间: 周一至周五早9:00到晚8:00，周六周日早9:00到晚6:00 !", texts[6]);
        // None of them names a caption: each carries the application's name.
        for (const auto& box : boxes.Boxes())
            EXPECT_EQ(u"Velmar证券分析决策系统", box.caption) << QvToUtf8(box.text.c_str());
    }
    // With the pages in Data\html both help commands show them in the information dialog.
    // The authored pages, as scripts/run puts them there.
    std::filesystem::create_directories(PathOf("Data/html"));
    for (const char* page : {"help.html", "keys.html"})
        std::filesystem::copy_file(std::string(QUOTARIS_RES_DIR) + "/html/" + page,
                                   PathOf(std::string("Data/html/") + page));
    // The expected address keeps the backslashes of the application's own directory string, while
    // the copies above are made through the fixture's path helper with forward slashes.
    const std::string base = U8(theApp.m_strAppDir) + "\\Data\\html\\";
    EXPECT_EQ(Log {"info 帮助说明书 " + base + "help.html 800x700"}, Run(ID_HELP_BOOK));
    EXPECT_EQ(Log {"info 快捷键一览 " + base + "keys.html 800x700"}, Run(ID_KEY_LIST));
    // What these three log is not looked at; the addresses collected by the launcher are compared
    // below, and each command must have opened the product site once.
    for (UINT id : {32869u, 32887u, 32934u})
        Run(id);
    QvSetUrlLauncherForTests(nullptr, nullptr);
    EXPECT_EQ(std::vector<std::string>(3, "https://maker.test/"), opened);
    // 33587 stays enabled.
    CCmdUI ui;
    ui.m_nID = ID_DISTRIBUTION;
    EXPECT_TRUE(ui.DoUpdate(frame, TRUE));
}

TEST_F(FrameCommandsTest, TheTradeProgramAndTheSystemToolsStartFromTheirSettings)
{
    // The trade program: a script that writes its arguments; a path with spaces and quotes
    // reaches it as the program, nothing of it interpreted.
    const std::string marker = PathOf("ran.txt");
    WriteBytes(PathOf("my trade;\"x\".sh"), "#!/bin/sh\necho \"ran $#\" > \"" + marker + "\"\n");
    // The script needs the execute permission, or starting it would fail and bring up the set-up
    // offer again.
    std::filesystem::permissions(PathOf("my trade;\"x\".sh"), std::filesystem::perms::owner_all);
    frame->chosen = theApp.m_strAppDir + u"\\my trade;\"x\".sh";
    WriteSys("");
    {
        // Not set: the failure offers the set-up; it writes the setting and offers to start it.
        qvtest::MessageBoxAnswers boxes({IDOK, IDOK});
        frame->RunTradeProgram();
        EXPECT_EQ(Log {"choose trade program"}, Events());
        ASSERT_EQ(2u, boxes.Texts().size());
        EXPECT_EQ(u"您已经成功设置了委托交易程序，需要立即启动该委托交易程序吗？", boxes.Texts()[1]);
    }
    EXPECT_EQ(frame->chosen, theApp.m_strTradeProgram);
    EXPECT_NE(std::string::npos, Sys().find("TradeProgram="));
    // The script runs as a process of its own, so its output may come after the call has returned.
    // This looks up to 500 times with 10 ms between, about five seconds, and then returns whatever
    // the file holds.
    const std::string ran = [&] {
        for (int i = 0; i < 500 && ReadBytes(marker).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ReadBytes(marker);
    }();
    // The script prints its argument count. A count of 0 shows that the space, the semicolon and
    // the quotes in the path did not split it into a program and arguments.
    EXPECT_EQ("ran 0\n", ran);

    // The tools: settings with desktop defaults; a missing program gives the tool's text.
    WriteSys("ExplorerProgram=\\no\\such\\explorer\r\nCalculatorProgram=\\no\\such\\calc\r\n"
             "EditorProgram=\\bin\\true\r\n");
    // Four starts but two answers: the two programs with paths that do not exist each bring up a
    // box, and the other two calls must stay silent.
    qvtest::MessageBoxAnswers boxes({IDOK, IDOK});
    frame->StartSystemTool(0);
    frame->StartSystemTool(1);
    frame->StartSystemTool(2);
    frame->StartSystemTool(3);
    EXPECT_EQ((std::vector<std::u16string> {u"无法启动资源管理器!", u"无法启动计算器!"}), boxes.Texts());
}

TEST_F(FrameCommandsTest, TwoSignalAlertsOpenTwoPromptsAndTwoAlertPromptsOne)
{
    // Each message carries a new string that the test neither keeps nor deletes, so it belongs to
    // the handler from here on. Sending, not posting, makes the log follow the order of these four
    // lines.
    frame->SendMessage(WM_SIGNALALERT, (WPARAM) new CString(u"甲"), 0);
    frame->SendMessage(WM_SIGNALALERT, (WPARAM) new CString(u"乙"), 0);
    frame->SendMessage(WM_ALERTPROMPT, (WPARAM) new CString(u"丙"), 0);
    frame->SendMessage(WM_ALERTPROMPT, (WPARAM) new CString(u"丁"), 0);
    const std::string notice = " | 以上信息仅供参考，市场有风险，入市需谨慎!";
    // The kept prompt is made without a text (a one-shot would delete itself), then given each.
    EXPECT_EQ(
        (Log {"prompt 甲" + notice, "prompt 乙" + notice, "prompt " + notice, "prompt text 丙", "prompt text 丁"}),
        Events());
    // Four messages make three prompts: one for each signal alert and a single one that both alert
    // prompts share. It was created last, so it has index 2.
    EXPECT_EQ(3u, frame->prompts.size());
    EXPECT_EQ(frame->prompts[2], frame->GetAlertPrompt());
    // The fund alert shows the kept prompt again; a null text is only freed.
    Events().clear();
    // Hidden first, so that being visible afterwards can come only from the command.
    frame->GetAlertPrompt()->ShowWindow(SW_HIDE);
    Run(ID_FUND_ALERT);
    EXPECT_TRUE(frame->GetAlertPrompt()->IsWindowVisible());
    Events().clear();
    frame->SendMessage(WM_ALERTPROMPT, 0, 0);
    EXPECT_EQ(Log {}, Events());
}

TEST_F(FrameCommandsTest, CalculationsNeedLogonConnectionTheCloseAndTodaysBars)
{
    struct Row
    {
        int loggedOn, connected, time, lastDate;
        int answer; // 0: no box to answer
        bool result;
        const char16_t* text;
        Log events;
    };
    // The rows follow the order of the checks: logon, connection, time, then date of the bars.
    // Each row meets the conditions before the one it tests. The time limit is exclusive, as
    // 145900 is refused and 145901 accepted. For the date, 20261214 equals the quote date and asks
    // nothing, while 20261211 is older and asks whether to download first.
    const Row rows[] = {
        {0, 1, 150000, 20261214, 0, false, u"请先登录服务器，再使用本功能！", {"logon dialog"}},
        {1, 0, 150000, 20261214, 0, false, u"请先连接行情服务器，再使用本功能！", {}},
        {1, 1, 145900, 20261214, 0, false, u"请于每日交易收盘后，使用本功能！", {}},
        {1, 1, 145901, 20261214, 0, true, nullptr, {}},
        {1,
         1,
         150000,
         20261211,
         IDNO,
         false,
         u"您还没有下载最新日K数据，在计算前，需要下载最新日K数据，您要继续吗？",
         {}},
        {1,
         1,
         150000,
         20261211,
         IDYES,
         true,
         u"您还没有下载最新日K数据，在计算前，需要下载最新日K数据，您要继续吗？",
         {"after-hours 0 1 0"}},
    };
    for (const Row& r : rows) {
        theApp.m_bLoggedOn = (BYTE)r.loggedOn;
        theApp.m_bConnected = (BYTE)r.connected;
        theApp.m_nQuoteDate = 20261214;
        theApp.m_nQuoteTime = r.time;
        theApp.m_nPHXZLastDate = r.lastDate;
        Events().clear();
        // Made anew for each row, so the texts compared below are that row's alone.
        qvtest::MessageBoxAnswers boxes;
        if (r.text != nullptr)
            boxes.Queue(r.answer != 0 ? r.answer : IDOK);
        EXPECT_EQ(r.result, frame->CheckCalcPrecondition()) << r.time << " " << r.lastDate;
        EXPECT_EQ(r.events, Events());
        EXPECT_EQ(r.text != nullptr ? std::vector<std::u16string> {r.text} : std::vector<std::u16string> {},
                  boxes.Texts());
    }
}

TEST_F(FrameCommandsTest, ChartViewsReachTheKLineUnitOrGoThroughTheDispatcher)
{
    FigurePane& pane = frame->kline.pane;
    // 45 is the life line, the same code the dispatcher sends as "indicator 45", and 10 is the
    // K-line, which stays in both results below. The first run takes 45 out of 10,3,45,7 and
    // leaves 10,3,7; the second clears the rest and gives 10,45.
    pane.AddAnalysisTechnique((DWORD)10);
    pane.AddAnalysisTechnique((DWORD)3);
    pane.AddAnalysisTechnique((DWORD)45);
    pane.AddAnalysisTechnique((DWORD)7);
    // The life line is shown: the command switches it off; again, it replaces all but the K-line.
    EXPECT_EQ((Log {"tab 1 -1 技术分析 0", "relayout 10,3,7"}), Run(ID_LIFE_LINE));
    EXPECT_EQ((Log {"tab 1 -1 技术分析 0", "relayout 10,45"}), Run(ID_LIFE_LINE));
    // Catches the check mark that the frame's update handler sets. The initial -1 differs from
    // both checked and unchecked, so a handler that never calls SetCheck can be told apart.
    struct CheckUI : CCmdUI
    {
        int check = -1;
        void SetCheck(int c) override { check = c; }
    } check;
    check.m_nID = ID_LIFE_LINE;
    check.DoUpdate(frame, FALSE);
    EXPECT_EQ(1, check.check);
    // Start-up's life line never switches it off.
    Events().clear();
    // The second run above left 45 in the pane, so there is nothing to add and no new layout is
    // asked for.
    frame->ShowLifeLine();
    EXPECT_EQ(Log {}, Events());

    // Overlays on the unit: choosing one sets the overlays' flag, so its item is checked.
    EXPECT_EQ((Log {"tab 1 -1 技术分析 0", "view 1"}), Run(ID_BAND_SIGNALS));
    check.m_nID = ID_BAND_SIGNALS;
    check.DoUpdate(frame, FALSE);
    EXPECT_EQ(1, check.check);

    // The views: the page, the day period to the unit, then the view.
    frame->m_strCurCode = u"000001"; // an index: the chip radar takes 600000 instead
    frame->m_nCurMarket = MARKET_WORD_SH;
    EXPECT_EQ((Log {"page 个股分析", "tab 1 -1 技术分析 0", "kline:", "period 9 1", "view 3"}), Run(ID_CHIP_RADAR));
    // The replacement code is stored as the frame's current stock, not just used once, which is
    // why the later commands in this test also send 600000.
    EXPECT_EQ(CString(u"600000"), frame->m_strCurCode);
    EXPECT_EQ((Log {"page 个股分析", "tab 1 -1 技术分析 0", "kline:", "period 9 1", "view 4"}), Run(ID_FUND_FLOW));
    EXPECT_EQ((Log {"page 个股分析", "tab 1 -1 技术分析 0", "kline:", "period 9 1", "view 5"}), Run(ID_ENERGY));
    EXPECT_EQ((Log {"page 个股分析", "tab 1 -1 技术分析 0", "kline:", "indicator 73", "kline:", "stock 600000 18515"}),
              Run(ID_BREAKOUT));
    Events().clear();
    // The same steps as the menu command before, but reached through it: the line "command 33311"
    // stays here because the log is read directly and not through Run, which drops it.
    frame->ShowChipRadar(1);
    EXPECT_EQ((Log {"command 33311", "page 个股分析", "tab 1 -1 技术分析 0", "kline:", "period 9 1", "view 3"}),
              Events());

    // On "大盘分析" the life line takes the dispatcher's way.
    frame->kline.onIndexPage = true;
    EXPECT_EQ((Log {"page 个股分析", "tab 1 -1 技术分析 0", "stock 600000 18515", "indicator 45"}), Run(ID_LIFE_LINE));
}

TEST_F(FrameCommandsTest, ListsHomePageFavouritesBoardsAndTheTrayFlag)
{
    auto* folder = new _ZIDING_STOCK_LIST_;
    folder->id = 2;
    wcscpy_s(folder->name, 32, u"长线");
    frame->m_arZiDing.Add(folder);
    auto* board = new BANKUAIDATA;
    board->id = 1234;
    board->type = 2;
    strcpy(board->name, "Steel");
    ASSERT_TRUE(frame->InsertBkRecord(board));

    // A menu command id here, not page number 3003. The folder's id is the command's distance from
    // 3001, so 3003 opens folder 2, the one added above, and 3010 looks for folder 9.
    EXPECT_EQ((Log {"page 分类报价", "tab 1 1 长线 1", "list 9 2 0 1"}), Run(3003));
    EXPECT_EQ(Log {}, Run(3010)); // no folder 9
    EXPECT_EQ((Log {"page 分类报价", "tab 1 2 上证债券 1", "list 0 6 0 1"}), Run(ID_QUOTES_SH_BONDS));
    const std::string home = U8(theApp.m_strAppDir) + "\\Data\\html\\home.html";
    EXPECT_EQ((Log {"page 首页", "navigate " + home, "broadcast 16 0"}), Run(ID_HOME_PAGE));
    EXPECT_EQ(Log {"favourites editor"}, Run(ID_EDIT_FAVORITES));

    struct Pick
    {
        int kind, id;
        Log events;
    };
    // The kind decides where the tab's name comes from: 0 with id 38 gives a fixed list name, 2
    // looks up the board record with that id, and 9 the favourites folder. Where nothing matches,
    // as for board 999 or kind 7, the page opens but no tab or list is sent.
    const Pick picks[] = {
        {0, 38, {"board picker", "page 分类报价", "tab 1 11 中小企业板 0", "list 0 38 7 0"}},
        {2, 1234, {"board picker", "page 分类报价", "tab 1 11 Steel 0", "list 2 1234 7 0"}},
        {2, 999, {"board picker", "page 分类报价"}},
        {9, 2, {"board picker", "page 分类报价", "tab 1 1 长线 1", "list 9 2 0 1"}},
        {7, 200, {"board picker", "page 分类报价"}},
    };
    for (const Pick& p : picks) {
        frame->pickKind = p.kind;
        frame->pickId = p.id;
        EXPECT_EQ(p.events, Run(ID_MORE_BOARDS)) << p.kind << " " << p.id;
        // The frame keeps the picked kind and id even for the picks that found no list to show.
        EXPECT_EQ(p.kind, frame->m_nListKind);
        EXPECT_EQ(p.id, frame->m_nListParam);
    }
    frame->pick = false;
    EXPECT_EQ(Log {"board picker"}, Run(ID_MORE_BOARDS));

    // Starts from an empty settings file, so the entries found below were written by the command.
    // The flag goes from 1 to 0 and back, and each change must reach the file.
    WriteSys("");
    theApp.m_bMinToTray = 1;
    Run(ID_MIN_TO_TRAY);
    EXPECT_EQ(0, theApp.m_bMinToTray);
    EXPECT_NE(std::string::npos, Sys().find("MinToTray=0"));
    Run(ID_MIN_TO_TRAY);
    EXPECT_NE(std::string::npos, Sys().find("MinToTray=1"));
}

namespace {

// An intraday unit of the grid (or another unit): its name, its place and its GUID.
class GridUnit : public CBaseUnitWnd
{
public:
    GridUnit(std::string name, bool intraday, CRect place)
        : m_name(std::move(name)), m_intraday(intraday), m_place(place)
    {}
    // The GUID is what marks a unit as an intraday one, so the same double can stand for either
    // sort.
    GUID GetGUID() override
    {
        GUID g {};
        QvGuidFromString(
            m_intraday ? u"{E6E7F97F-7979-4265-ACDD-4DAFE67190A8}" : u"{261E099A-E1B4-4E49-BF09-E00E6312FB5A}", &g);
        return g;
    }
    LRESULT ProcessCommand(UINT id, LPARAM param) override
    {
        if (id == UCMD_SETSTOCK)
            m_stock = U8(reinterpret_cast<UNIT_SETSTOCK*>(param)->strCode);
        return 1;
    }
    BOOL Init(LPCWSTR param) override
    {
        // Appended and not replaced: a unit initialised twice would hold "TITLE=1;TITLE=1;" and
        // fail the exact comparison.
        m_init += U8(CString(param));
        return TRUE;
    }
    std::string m_name, m_stock, m_init;
    bool m_intraday;
    CRect m_place;
};

class GridDoc : public CPanehostDoc
{
public:
    int GetBaseUnitWndCount() override { return (int)units.size(); }
    CBaseUnitWnd* GetBaseUnitWnd(int index) override
    {
        return index >= 0 && index < (int)units.size() ? units[index].get() : nullptr;
    }
    CBaseUnitWnd* GetBaseUnitWnd(CPoint p) override
    {
        // PtInRect leaves out the right and bottom edges, so units placed side by side share no
        // point: x = 100 belongs to the second unit and not to the first.
        for (auto& u : units)
            if (u->m_place.PtInRect(p))
                return u.get();
        return nullptr;
    }
    bool ChangeStyle(LPCWSTR name) override
    {
        style = U8(CString(name));
        return true;
    }
    std::vector<std::unique_ptr<GridUnit>> units;
    std::string style;
};

// Makes a stock whose values all follow from its position: even numbers are in Shanghai, odd ones
// in Shenzhen, and the code is 600000 plus the position. Stock(15) is 600015 in Shenzhen. The
// remainder keeps the printed code within six digits.
stockDefine Stock(int i)
{
    stockDefine s {};
    s.index = (int16_t)i;
    s.market = i % 2 == 0 ? MARKET_WORD_SH : MARKET_WORD_SZ;
    snprintf(s.code, sizeof s.code, "%06d", (600000 + i) % 1000000);
    return s;
}

} // namespace

class MultiHelperTest : public FrameCommandsTest
{
protected:
    // A grid of n intraday units, 100 pixels square in a row, over a list of `stocks` stocks.
    void Grid(int n, int stocks)
    {
        doc.units.clear();
        for (int i = 0; i < n; ++i)
            doc.units.push_back(
                std::make_unique<GridUnit>("M" + std::to_string(i + 1), true, CRect(100 * i, 0, 100 * i + 100, 100)));
        frame->m_defineList.RemoveAll();
        for (int i = 0; i < stocks; ++i)
            frame->m_defineList.Add(Stock(i));
        // Makes the frame's own defined list, filled just above, the one that the helper pages
        // through.
        frame->m_nListKind = LISTKIND_DEFINED;
        helper.SetDocument(&doc);
    }
    // One entry for each unit in grid order: the last three digits of its code, or "-" for a unit
    // that has been given no stock. Code 600004 reads "004".
    std::string Shown()
    {
        std::string s;
        for (auto& u : doc.units)
            s += (s.empty() ? "" : " ") + (u->m_stock.empty() ? std::string("-") : u->m_stock.substr(3));
        return s;
    }
    // A result of 1 means the helper took the key itself; 0 would leave it to the default
    // handling.
    void Key(UINT key) { EXPECT_EQ(1, helper.ProcessMessage(WM_KEYDOWN, key, 0)); }

    // Declared before the helper and so destroyed after it, since the helper is given a pointer to
    // this document.
    GridDoc doc;
    CMultiHelper helper;
};

TEST_F(MultiHelperTest, FillsTheGridPagesWithoutOverlapAndWrapsAtTheListsEnds)
{
    Grid(4, 10);
    helper.OnStyleInitial();
    EXPECT_EQ("000 001 002 003", Shown());
    for (auto& u : doc.units)
        EXPECT_EQ("TITLE=1;", u->m_init);
    Key(VK_NEXT);
    EXPECT_EQ("004 005 006 007", Shown());
    // The third page starts at stock 8 and has two stocks left in the list of ten, so the last two
    // units carry on with 000 and 001.
    Key(VK_NEXT);
    EXPECT_EQ("008 009 000 001", Shown());
    Key(VK_PRIOR);
    EXPECT_EQ("004 005 006 007", Shown());
    // The first key goes from 4 back to 0. The second steps before the start and wraps to the last
    // full page, which begins at 10 - 4 = 6.
    Key(VK_PRIOR);
    Key(VK_PRIOR);
    EXPECT_EQ("006 007 008 009", Shown());

    // The wizard's "21".."29": the position restarts and Page Down shows the first page.
    EXPECT_EQ(1, helper.ProcessMessage(WM_HELPER_RESTARTPAGING, 0, 0));
    Key(VK_NEXT);
    EXPECT_EQ("000 001 002 003", Shown());

    // The standing request names the stocks shown.
    const _ReqDataMsg& r = helper.LastRequest();
    EXPECT_EQ(14, (int)r.nType);
    EXPECT_EQ(2, (int)r.nKind);
    EXPECT_EQ(60, r.Int(20));
    EXPECT_EQ(10, r.Int(24));
    EXPECT_EQ(4, r.Int(28));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Stock(i).market, r.Word(32 + 2 * i));
        EXPECT_EQ(i, r.Word(64 + 2 * i));
    }

    // An emptied list answers nothing: the page stays as it is.
    frame->m_defineList.RemoveAll();
    // The key still counts as handled, yet neither the units nor the helper's count change.
    Key(VK_NEXT);
    EXPECT_EQ("000 001 002 003", Shown());
    EXPECT_EQ(4, helper.GetCount());

    // A style name (ANSI) goes to the document.
    const CStringA style(CString(u"3x3股同列"));
    EXPECT_EQ(1, helper.ProcessMessage(1154, (WPARAM)(LPCSTR)style, 0));
    EXPECT_EQ("3x3股同列", doc.style);
    // Other messages are the base's.
    EXPECT_EQ(0, helper.ProcessMessage(WM_KEYDOWN, VK_HOME, 0));
}

TEST_F(MultiHelperTest, SeventeenUnitsKeepAndRequestSixteenStocks)
{
    Grid(17, 40);
    helper.OnStyleInitial();
    EXPECT_EQ(16, helper.GetCount());
    EXPECT_EQ(16, helper.LastRequest().Int(28));
    EXPECT_EQ("600015", doc.units[15]->m_stock);
    // The seventeenth unit is past the limit and is never given a stock. Paging goes by the
    // sixteen stocks kept and not by the number of units, so the next page begins at 600016.
    EXPECT_EQ("", doc.units[16]->m_stock);
    Key(VK_NEXT);
    EXPECT_EQ("600016", doc.units[0]->m_stock);
    EXPECT_EQ(16, helper.LastRequest().Int(28));
    // The last of the sixteen slots, number 15, on the second page: 16 + 15 = 31.
    EXPECT_EQ(31, helper.LastRequest().Word(64 + 2 * 15));
}

TEST_F(MultiHelperTest, ADoubleClickOpensTheUnitsStockOnlyOnAnIntradayUnit)
{
    Grid(2, 10);
    // Placed to the right of the two grid units, from x = 200 to 300, with the GUID that is not
    // the intraday one.
    doc.units.push_back(std::make_unique<GridUnit>("strip", false, CRect(200, 0, 300, 100)));
    helper.OnStyleInitial();
    EXPECT_EQ("", doc.units[2]->m_init); // only intraday units take the grid form
    Events().clear();
    // Outside every unit, and on the other unit: nothing.
    EXPECT_EQ(0, helper.ProcessMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(150, 500)));
    EXPECT_EQ(0, helper.ProcessMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(250, 50)));
    EXPECT_EQ(Log {}, Events());
    // The second unit: its stock's analysis page.
    EXPECT_EQ(1, helper.ProcessMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(150, 50)));
    EXPECT_EQ((Log {"page 个股分析", "stock 600001 23123"}), Events());
    EXPECT_EQ(CString(u"600001"), frame->m_strCurCode);
}

namespace {

// In the place of the intraday chart unit on the real layout's multi-stock page.
class IntradayDouble : public CBaseUnitWnd
{
    // Gives the class a run-time way to create objects, so units can be made from a registration
    // and not by the test itself.
    DECLARE_DYNCREATE(IntradayDouble)
public:
    GUID GetGUID() override
    {
        GUID g {};
        QvGuidFromString(u"{E6E7F97F-7979-4265-ACDD-4DAFE67190A8}", &g);
        return g;
    }
    LRESULT ProcessCommand(UINT id, LPARAM param) override
    {
        if (id == UCMD_SETSTOCK)
            m_stock = U8(reinterpret_cast<UNIT_SETSTOCK*>(param)->strCode);
        return 1;
    }
    std::string m_stock;
};
IMPLEMENT_DYNCREATE(IntradayDouble, CBaseUnitWnd)

} // namespace

class MultiStockPageTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        // Registered for each test: the fixture drops what a test registered.
        {
            // The object is deleted right after it is registered, so the registration must not
            // need it afterwards. The same goes for the helper below. Both have to be in place
            // before the layout is read into the frame, as that is when the pages can ask for
            // them.
            auto* unit = new IntradayDouble;
            CPanehostDoc::RegisterBaseWnd(unit);
            delete unit;
            auto* helper = new CMultiHelper;
            CPanehostDoc::RegisterBaseHelper(helper);
            delete helper;
        }
        // Not deleted by the test: once added, the template belongs to the application.
        tpl = new CMultiDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CQuotarisDoc), RUNTIME_CLASS(CChildFrame),
                                    RUNTIME_CLASS(CQuotarisView));
        theApp.AddDocTemplate(tpl);
        theApp.m_bNoUpdateCheck = 1;
        // The real frame, without the recording overrides and without a broadcast sink, so pages
        // open and stocks travel to the units as they do in the program.
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        theApp.m_pMainWnd = frame;
        // A fixed size and a visible window give the page's units room and let a view take the
        // keyboard focus.
        frame->SetWindowPos(nullptr, 0, 0, 1280, 800, SWP_NOZORDER);
        frame->ShowWindow(SW_SHOW);
        CString layout;
        // Uses the layout file of the home template itself. If it cannot be read, the set-up stops
        // here, before a frame with no pages is tested.
        ASSERT_TRUE(
            ReadScrambledText(CString(QvFromUtf8(std::string(QUOTARIS_HOME_TEMPLATE) + "/StockBase.dat")), layout));
        frame->InitializeByDoc(tpl, layout);
        qvtest::PumpMessages();
    }
    void TearDown() override
    {
        theApp.m_pMainWnd = nullptr;
        if (frame != nullptr && ::IsWindow(frame->GetSafeHwnd()))
            frame->DestroyWindow();
        qvtest::PumpMessages();
        AppTest::TearDown();
    }

    std::string Shown(CPanehostDoc* doc)
    {
        std::string s;
        for (int i = 0; i < doc->GetBaseUnitWndCount(); ++i)
            if (auto* u = dynamic_cast<IntradayDouble*>(doc->GetBaseUnitWnd(i)))
                s += (s.empty() ? "" : " ") + (u->m_stock.empty() ? std::string("-") : u->m_stock.substr(3));
        return s;
    }

    CMultiDocTemplate* tpl = nullptr;
    CMainFrame* frame = nullptr;
};

TEST_F(MultiStockPageTest, ThePageFillsItsGridAndPagesWithRealPageDownKeys)
{
    // The list has to be filled before the page is opened, as the grid takes its first stocks
    // while opening.
    for (int i = 0; i < 5; ++i)
        frame->m_defineList.Add(Stock(i));
    frame->m_nListKind = LISTKIND_DEFINED;
    frame->OpenPageByNumber(5004);
    qvtest::PumpMessages();
    auto* child = DYNAMIC_DOWNCAST(CPanehostChildWnd, frame->MDIGetActive());
    ASSERT_NE(nullptr, child);
    CPanehostDoc* doc = child->GetPanehostDoc();
    ASSERT_NE(nullptr, doc);
    // The helper was attached by the page and not by the test, unlike in the tests above, where it
    // is given its document by hand.
    ASSERT_NE(nullptr, dynamic_cast<CMultiHelper*>(doc->GetHelper()));
    ASSERT_EQ(2, doc->GetBaseUnitWndCount()); // the first style, "1x2股同列"
    EXPECT_EQ("000 001", Shown(doc));
    CView* view = child->GetActiveView();
    ASSERT_NE(nullptr, view);
    // The view gets the focus and the keys are sent to its window, so paging is checked along the
    // whole way from a key press to the helper and not by calling ProcessMessage.
    view->SetFocus();
    qvtest::PumpMessages();
    qvtest::Key(view->GetSafeHwnd(), VK_NEXT);
    EXPECT_EQ("002 003", Shown(doc));
    qvtest::Key(view->GetSafeHwnd(), VK_NEXT);
    // Five stocks over two units: the third page has 004 left and fills up with 000 from the start
    // of the list. Page Up from there goes back two places, to 002.
    EXPECT_EQ("004 000", Shown(doc));
    qvtest::Key(view->GetSafeHwnd(), VK_PRIOR);
    EXPECT_EQ("002 003", Shown(doc));
}
