// The tab bars in the main frame over a small layout of their own, with recording units in the
// places of the charts and lists and recording frame actions: real clicks on the strips, the
// UCMD_SELECTTAB records, the units they put into splits, the lists they ask for.
#include <map>
#include <string>
#include <vector>

#include "panehost/PanehostDoc.h"
#include "panehost/PanehostHelper.h"
#include "platform/Conversions.h"
#include "platform/Input.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisDoc.h"
#include "quotaris/shell/TabUnits.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/shell/UnitRegistry.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "tickvault/FileScrambler.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

namespace {

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

std::map<std::string, CBaseUnitWnd*>& Units()
{
    static std::map<std::string, CBaseUnitWnd*> units;
    return units;
}

std::string NameOf(CBaseUnitWnd* unit)
{
    return unit && unit->GetBaseUnitInfo() ? QvToUtf8(unit->GetBaseUnitInfo()->m_strName) : "";
}

// A chart, list or page unit: it only says which unit it is and what it was shown.
class StubUnit : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(StubUnit)
public:
    GUID GetGUID() override { return {0x7AB5A001, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}}; }
    BOOL Init(LPCWSTR param) override
    {
        Units()[NameOf(this)] = this;
        return CBaseUnitWnd::Init(param);
    }
    LRESULT ProcessCommand(UINT id, LPARAM param) override
    {
        if (id == UCMD_SETSTOCK)
            Log().push_back(NameOf(this) + " stock " + QvToUtf8(reinterpret_cast<UNIT_SETSTOCK*>(param)->strCode));
        return 0;
    }
};
IMPLEMENT_DYNCREATE(StubUnit, CBaseUnitWnd)

// In the places of the intraday and K-line charts of the authored layout.
class IntradayStub : public StubUnit
{
    DECLARE_DYNCREATE(IntradayStub)
public:
    GUID GetGUID() override { return {0xE6E7F97F, 0x7979, 0x4265, {0xAC, 0xDD, 0x4D, 0xAF, 0xE6, 0x71, 0x90, 0xA8}}; }
};
IMPLEMENT_DYNCREATE(IntradayStub, StubUnit)

class KLineStub : public StubUnit
{
    DECLARE_DYNCREATE(KLineStub)
public:
    GUID GetGUID() override { return {0xE5AA6055, 0xDD65, 0x4953, {0xB8, 0x7D, 0xDD, 0xDF, 0x8C, 0xE1, 0xEB, 0x41}}; }
};
IMPLEMENT_DYNCREATE(KLineStub, StubUnit)

class QuotePanelStub : public StubUnit
{
    DECLARE_DYNCREATE(QuotePanelStub)
public:
    GUID GetGUID() override { return {0xFC9F61FE, 0xC391, 0x44C9, {0x99, 0xCE, 0xD0, 0x2F, 0x4D, 0x78, 0x91, 0xB2}}; }
};
IMPLEMENT_DYNCREATE(QuotePanelStub, StubUnit)

class InfoStub : public StubUnit
{
    DECLARE_DYNCREATE(InfoStub)
public:
    GUID GetGUID() override { return {0x5230F7B2, 0x3D1B, 0x403D, {0x82, 0xE2, 0xF7, 0x39, 0x81, 0xDF, 0xEE, 0xC5}}; }
};
IMPLEMENT_DYNCREATE(InfoStub, StubUnit)

// The tab units record themselves so that the test can reach their strips.
template <class T> T* Bar(const char* name)
{
    auto it = Units().find(name);
    return it == Units().end() ? nullptr : dynamic_cast<T*>(it->second);
}

class Actions : public CTabFrameActions
{
public:
    void RunCommand(UINT id) override { Log().push_back("command " + std::to_string(id)); }
    void OpenPageTab(LPCWSTR page, LPCWSTR tab) override
    {
        Log().push_back("page " + QvToUtf8(page) + "/" + QvToUtf8(tab));
    }
    void OpenPageByNumber(int n) override { Log().push_back("number " + std::to_string(n)); }
    void ShowChipRadar(int mode) override { Log().push_back("chips " + std::to_string(mode)); }
    bool CheckCalcPrecondition() override { return calcOk; }
    void DeactivateMain() override { Log().push_back("deactivate"); }
    void PopupMenu(CMenu* popup, CPoint, CWnd*) override
    {
        Log().push_back(popup && popup->m_hMenu ? "popup" : "no popup");
    }
    void RequestPool(int type, int board, int date, HWND) override
    {
        Log().push_back("request " + std::to_string(type) + "," + std::to_string(board) + "," + std::to_string(date));
    }
    bool PickBoard(int preKind, int preId, LPCWSTR, int& kind, int& id) override
    {
        Log().push_back("pick " + std::to_string(preKind) + "," + std::to_string(preId));
        kind = pickKind;
        id = pickId;
        return pickOk;
    }
    bool RunScreening(int mode, const CArray<stockDefine>* stocks) override
    {
        Log().push_back("screen " + std::to_string(mode) + "," + std::to_string(stocks ? stocks->GetSize() : -1));
        return true;
    }
    void ChartFunction(CBaseUnitWnd* unit, const CString& key) override
    {
        Log().push_back("chart " + NameOf(unit) + " " + QvToUtf8(key));
    }
    void MarkScreeningList(CBaseUnitWnd* list) override { Log().push_back("mark " + NameOf(list)); }

    bool calcOk = true;
    bool pickOk = true;
    int pickKind = 0;
    int pickId = 0;
};

// Every broadcast is written down and then delivered.
void Record(UINT id, LPARAM param)
{
    if (id == UCMD_SHOWLIST) {
        auto* r = reinterpret_cast<UNIT_SHOWLIST*>(param);
        Log().push_back("list " + std::to_string(r->nKind) + "," + std::to_string(r->nListId) + "," +
                        std::to_string(r->nSortField) + "," + std::to_string(r->bOrder));
    } else if (id == UCMD_SELECTTAB) {
        auto* r = reinterpret_cast<UNIT_SELECTTAB*>(param);
        Log().push_back("tab " + std::to_string(r->nMode) + "," + std::to_string(r->nPageId) + "," +
                        QvToUtf8(r->szName) + "," + std::to_string(r->bSelect));
    } else if (id == UCMD_NEXTDAYHINT) {
        Log().push_back("hint");
    } else if (id == UCMD_SHOWINDICATOR) {
        Log().push_back("indicator " + std::to_string(reinterpret_cast<UNIT_SHOWINDICATOR*>(param)->nIndicator));
    }
    CBaseUnitWnd::BroadcastCommand(id, param);
}

std::string Unit(const char* name, const char* guid)
{
    return std::string("<BaseUnit><NAME>") + name + "</NAME><GUID>" + guid +
           "</GUID><LOCATION X=\"0\" Y=\"0\"/><SIZE CX=\"100\" CY=\"100\"/><BORDERSTYLE>0</BORDERSTYLE></BaseUnit>";
}

const char* kStub = "7AB5A001-1111-2222-0102-030405060708";
const char* kDetail = "C71E65B2-D55D-42F8-A1B9-F4D47604F9C2";
const char* kDetailK = "27B766CD-3E34-40B8-A94B-0ADC95247355";
const char* kGGFX = "1E508887-E92D-45DD-8E05-97E460FE33EC";
const char* kFunction = "FD128671-BCF0-4488-8411-D226191C4453";
const char* kBottom = "B45EAFA0-C461-4FFB-B210-C3CB83D731FD";
const char* kCore = "FD57C003-07BB-456D-B88D-387BCBBDE8A0";
const char* kHelper = "8B7ABE7C-D4E1-43B5-BC2E-A70713BCCAA9";

// "个股分析": the page tabs at the left, the chart (S6) over its function bar, the detail
// units (S5) over the detail tabs, the main function bar at the bottom; the units the tabs swap in
// belong to the page without a place. "分类报价": the list over
// the bottom bar. "监测": pools, without charts. "选股": the screening buttons over the list.
std::string Layout()
{
    std::string x =
        "<PANEHOSTS><Panehost><NAME>股市分析</NAME><HELPER><GUID>" + std::string(kHelper) + "</GUID></HELPER>";
    for (const char* stub : {"RTLINE", "DAYLINE", "F10", "FenJia", "MingXi", "FENSHI", "FLCJ", "INDEX"})
        x += Unit(stub, kStub);
    x += Unit("GGFX", kGGFX) + Unit("RT_TAB_BAR", kFunction) + Unit("K_TAB_BAR", kFunction) + Unit("DETAIL", kDetail) +
         Unit("DETAILK", kDetailK) + Unit("CORE", kCore);
    x += R"(<STYLE><NAME>个股分析</NAME>
<BaseUnit NAME="GGFX" PARAM="TYPE=3;"/><BaseUnit NAME="RTLINE" PARAM=""/><BaseUnit NAME="RT_TAB_BAR" PARAM="TYPE=1;"/>
<BaseUnit NAME="FENSHI" PARAM=""/><BaseUnit NAME="DETAIL" PARAM=""/><BaseUnit NAME="CORE" PARAM=""/>
<BaseUnit NAME="FLCJ" PARAM=""/><BaseUnit NAME="INDEX" PARAM=""/><BaseUnit NAME="DAYLINE" PARAM=""/>
<BaseUnit NAME="F10" PARAM=""/><BaseUnit NAME="FenJia" PARAM=""/><BaseUnit NAME="MingXi" PARAM=""/>
<BaseUnit NAME="K_TAB_BAR" PARAM="TYPE=2;"/>
<SPLIT NAME="S0" TYPE="H_LINE" MOBILE="0" LEFT="S1" RIGHT="CORE" LRATE="0.95"/>
<SPLIT NAME="S1" TYPE="V_LINE" MOBILE="0" LEFT="GGFX" RIGHT="S2" LRATE="0.05"/>
<SPLIT NAME="S2" TYPE="V_LINE" MOBILE="1" LEFT="S6" RIGHT="S5" LRATE="0.7"/>
<SPLIT NAME="S6" TYPE="H_LINE" MOBILE="1" LEFT="RTLINE" RIGHT="RT_TAB_BAR" LRATE="0.9"/>
<SPLIT NAME="S5" TYPE="H_LINE" MOBILE="1" LEFT="FENSHI" RIGHT="DETAIL" LRATE="0.9"/>
</STYLE></Panehost>)";
    x += "<Panehost><NAME>分类报价</NAME><HELPER><GUID>" + std::string(kHelper) + "</GUID></HELPER>" +
         Unit("StockList", kStub) + Unit("BAR", kBottom) + R"(<STYLE><NAME>分类报价</NAME>
<BaseUnit NAME="StockList" PARAM=""/><BaseUnit NAME="BAR" PARAM=""/>
<SPLIT NAME="S1" TYPE="H_LINE" MOBILE="1" LEFT="StockList" RIGHT="BAR" LRATE="0.9"/></STYLE></Panehost>)";
    x += "<Panehost><NAME>监测</NAME><HELPER><GUID>" + std::string(kHelper) + "</GUID></HELPER>" +
         Unit("POOLS", kFunction) + Unit("FUNCS", kFunction) + Unit("DETAILS", kDetailK) + R"(<STYLE><NAME>监测</NAME>
<BaseUnit NAME="POOLS" PARAM="TYPE=7;"/><BaseUnit NAME="FUNCS" PARAM="type=12;"/><BaseUnit NAME="DETAILS" PARAM=""/>
<SPLIT NAME="S1" TYPE="H_LINE" MOBILE="1" LEFT="POOLS" RIGHT="S2" LRATE="0.3"/>
<SPLIT NAME="S2" TYPE="H_LINE" MOBILE="1" LEFT="FUNCS" RIGHT="DETAILS" LRATE="0.5"/></STYLE></Panehost>)";
    x += "<Panehost><NAME>选股</NAME><HELPER><GUID>" + std::string(kHelper) + "</GUID></HELPER>" +
         Unit("StockList", kStub) + Unit("PICK", kFunction) + R"(<STYLE><NAME>选股</NAME>
<BaseUnit NAME="StockList" PARAM=""/><BaseUnit NAME="PICK" PARAM="TYPE=8;"/>
<SPLIT NAME="S1" TYPE="H_LINE" MOBILE="1" LEFT="StockList" RIGHT="PICK" LRATE="0.9"/></STYLE></Panehost>)";
    return x + "</PANEHOSTS>";
}

// The units that recorded themselves: the tab units through their strip's listener.
void NoteTabUnits(CWnd* root)
{
    for (CWnd* child = root->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (auto* unit = dynamic_cast<CTotalTabWndUnit*>(child))
            Units()[NameOf(unit)] = unit;
        NoteTabUnits(child);
    }
}

BANKUAIDATA* Board(int id, const char* gbkName, int type, int date = 0)
{
    auto* b = new BANKUAIDATA;
    b->id = id;
    strncpy(b->name, gbkName, 31);
    b->type = type;
    b->extra = date;
    return b;
}

} // namespace

class TabUnitsTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        // Registered for each test: the fixture drops what a test registered.
        {
            for (int slot = kSlotTotalTabWndUnit; slot <= kSlotStockCoreTab; ++slot) {
                CBaseUnitWnd* prototype = NewTabUnit(slot);
                CPanehostDoc::RegisterBaseWnd(prototype);
                delete prototype;
            }
            auto* helper = new CPanehostHelper;
            CPanehostDoc::RegisterBaseHelper(helper);
            delete helper;
            CBaseUnitWnd* stubs[] = {new StubUnit, new IntradayStub, new KLineStub, new QuotePanelStub, new InfoStub};
            for (CBaseUnitWnd* stub : stubs) {
                CPanehostDoc::RegisterBaseWnd(stub);
                delete stub;
            }
        }
        Log().clear();
        Units().clear();
        SetTabFrameActions(&actions);
        SetBroadcastSink(&Record);
        tpl = new CMultiDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CQuotarisDoc), RUNTIME_CLASS(CChildFrame),
                                    RUNTIME_CLASS(CQuotarisView));
        theApp.AddDocTemplate(tpl);
        theApp.m_bNoUpdateCheck = 1;
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        theApp.m_pMainWnd = frame;
        frame->SetWindowPos(nullptr, 0, 0, 1280, 800, SWP_NOZORDER);
        frame->ShowWindow(SW_SHOW);
        CString layout(QvFromUtf8(Layout()));
        if (UseAuthoredLayout()) {
            ASSERT_TRUE(
                ReadScrambledText(CString(QvFromUtf8(std::string(QUOTARIS_HOME_TEMPLATE) + "/StockBase.dat")), layout));
        }
        frame->InitializeByDoc(tpl, layout);
        frame->m_strCurCode = u"600036";
        frame->m_nCurMarket = MARKET_WORD_SH;
        qvtest::PumpMessages();
    }
    void TearDown() override
    {
        SetBroadcastSink(nullptr);
        SetTabFrameActions(nullptr);
        theApp.m_pMainWnd = nullptr;
        if (frame != nullptr && ::IsWindow(frame->GetSafeHwnd()))
            frame->DestroyWindow();
        qvtest::PumpMessages();
        Units().clear();
        AppTest::TearDown();
    }

    virtual bool UseAuthoredLayout() { return false; }
    void Open(const char16_t* page)
    {
        frame->OnPanehostOpen(page);
        qvtest::PumpMessages();
        NoteTabUnits(frame);
        Log().clear();
    }
    // A real click in the middle of the tab with that key.
    void ClickTab(CTotalTabWndUnit* unit, const char16_t* key)
    {
        ASSERT_NE(unit, nullptr);
        CStockListTab& strip = unit->GetTab();
        for (int i = 0; i < strip.GetItemCount(); ++i) {
            if (strip.GetItem(i)->m_strCaption == key) {
                CPoint c = strip.GetItem(i)->GetRect().CenterPoint();
                qvtest::Click(strip.m_hWnd, c.x, c.y);
                return;
            }
        }
        ADD_FAILURE() << "no tab " << QvToUtf8(key);
    }
    LRESULT SelectTab(CTotalTabWndUnit* unit, int mode, int page, const char16_t* name, bool select)
    {
        UNIT_SELECTTAB rec;
        rec.nMode = mode;
        rec.nPageId = page;
        for (int i = 0; i < 31 && name[i]; ++i)
            rec.szName[i] = name[i];
        rec.bSelect = select;
        return unit->OnProcessCommand(UCMD_SELECTTAB, (LPARAM)&rec);
    }
    std::string TitleOf(CTotalTabWndUnit* unit, int index)
    {
        return QvToUtf8(unit->GetTab().GetItem(index)->m_strName);
    }
    std::string Selected(CTotalTabWndUnit* unit)
    {
        int sel = unit->GetTab().GetSelectedTabIndex();
        return sel < 0 ? "" : QvToUtf8(unit->GetTab().GetItem(sel)->m_strCaption);
    }
    // The unit that is the first child of a split of the active page.
    std::string FirstOf(const char16_t* split, const char* from = "GGFX")
    {
        CTotalTabWndUnit* any = Bar<CTotalTabWndUnit>(from);
        return any ? NameOf(any->FindBaseUnitWnd(CString(split), true)) : "";
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(Log());
        return out;
    }

    Actions actions;
    CMultiDocTemplate* tpl = nullptr;
    CMainFrame* frame = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(TabUnitsTest, TypeIsOneDigitAfterTypeAndNeedsASemicolon)
{
    struct Case
    {
        const char16_t* param;
        int type;
    } cases[] = {{u"", 6}, {u"TYPE=5;", 5}, {u"type=12;", 1}, {u"TYPE=7", 6}, {u"X=1;TYPE=8;", 8}, {u"TYPE=;", 6}};
    for (const Case& c : cases) {
        CTotalTabWndUnit unit;
        unit.Init(c.param);
        EXPECT_EQ(c.type, unit.GetType()) << QvToUtf8(c.param);
    }
}

TEST_F(TabUnitsTest, DetailTabsPutTheirUnitIntoS5AndTheIndexTabFollowsTheStock)
{
    Open(u"个股分析");
    auto* detail = Bar<CTotalTabWndUnit>("DETAIL");
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(3, detail->GetTab().GetItemCount());
    EXPECT_EQ("FENSHI", FirstOf(u"S5"));

    ClickTab(detail, u"FLCJ");
    EXPECT_EQ("FLCJ", FirstOf(u"S5"));
    // "指数": the INDEX unit is declared by the page but not placed; it shows the market's index.
    ClickTab(detail, u"ZS");
    EXPECT_EQ("INDEX", FirstOf(u"S5"));
    EXPECT_EQ(Lines {"INDEX stock 000001"}, Take());
    // A new stock: the index tab shows the index of the current stock's market again; renamed
    // "走势" it shows the stock itself.
    UNIT_SETSTOCK rec {u"000002", MARKET_WORD_SZ, 0};
    frame->m_strCurCode = u"000002";
    frame->m_nCurMarket = MARKET_WORD_SZ;
    EXPECT_EQ(1, detail->OnProcessCommand(UCMD_SETSTOCK, (LPARAM)&rec));
    EXPECT_EQ(Lines {"INDEX stock 399001"}, Take());
    EXPECT_EQ(0, SelectTab(detail, 1, 101, u"走势", false));
    EXPECT_EQ("走势", TitleOf(detail, 1));
    EXPECT_EQ(Lines {"INDEX stock 000002"}, Take()); // the selected tab runs again
    detail->OnProcessCommand(UCMD_SETSTOCK, (LPARAM)&rec);
    EXPECT_EQ(Lines {"INDEX stock 000002"}, Take());
}

TEST_F(TabUnitsTest, PageTabsSwapChartAndBarsAndTellTheDetailTabs)
{
    Open(u"个股分析");
    auto* ggfx = Bar<CGGFXTab>("GGFX");
    auto* detail = Bar<CTotalTabWndUnit>("DETAIL");
    ASSERT_NE(ggfx, nullptr);
    ASSERT_EQ(5, ggfx->GetTab().GetItemCount());
    EXPECT_EQ(1, ggfx->GetTab().m_nSide);
    qvtest::SaveWindowPng(ggfx->m_hWnd, "TabUnits_page_tabs");
    qvtest::SaveWindowPng(detail->m_hWnd, "TabUnits_detail_tabs");

    ClickTab(ggfx, u"技术分析");
    EXPECT_EQ("DAYLINE", FirstOf(u"S6"));
    EXPECT_NE(nullptr, ggfx->FindBaseUnitWnd(u"K_TAB_BAR"));
    EXPECT_EQ(Lines {"tab 1,101,走势,0"}, Take());
    EXPECT_EQ("走势", TitleOf(detail, 1));

    ClickTab(ggfx, u"基本资料");
    EXPECT_EQ("F10", FirstOf(u"S6"));
    EXPECT_EQ((Lines {"tab 1,101,走势,0", "deactivate"}), Take());

    ClickTab(ggfx, u"分时走势");
    EXPECT_EQ("RTLINE", FirstOf(u"S6"));
    EXPECT_EQ(Lines {"tab 1,101,指数,0"}, Take());
    EXPECT_EQ("指数", TitleOf(detail, 1));

    // The "05" toggle: an empty name by key flips between the first two tabs.
    SelectTab(ggfx, 1, -1, u"", false);
    EXPECT_EQ("技术分析", Selected(ggfx));
    EXPECT_EQ("DAYLINE", FirstOf(u"S6"));
    SelectTab(ggfx, 1, -1, u"", false);
    EXPECT_EQ("分时走势", Selected(ggfx));
}

TEST_F(TabUnitsTest, BottomBarClicksAndSelectTabRecords)
{
    Open(u"分类报价");
    auto* bar = Bar<CStockBarTab>("BAR");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(13, bar->GetTab().GetItemCount());
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(bar->m_hWnd, "TabUnits_bottom_bar");

    ClickTab(bar, u"CYB");
    EXPECT_EQ(Lines {"list 0,41,7,0"}, Take());
    EXPECT_EQ(CString(u"CYB"), bar->m_strActiveTab);

    // By page id and name: renamed and run; with select 0 only renamed (it is not selected).
    EXPECT_EQ(0, SelectTab(bar, 1, 2, u"上证A 股", true));
    EXPECT_EQ("上证A 股", TitleOf(bar, 1));
    EXPECT_EQ(Lines {"list 0,2,7,0"}, Take());
    EXPECT_EQ(0, SelectTab(bar, 1, 3, u"深证基金", false));
    EXPECT_EQ("深证基金", TitleOf(bar, 2));
    EXPECT_EQ(Lines {}, Take());
    EXPECT_EQ(CString(u"SZ"), bar->m_strActiveTab);
    // A title outside the table: the page opens, no list is asked for.
    SelectTab(bar, 1, 3, u"深证其他", true);
    EXPECT_EQ(Lines {}, Take());

    // By key, case-blind: select 1 only shows the tab, select 0 runs it; an unknown key nothing.
    EXPECT_EQ(1, SelectTab(bar, 1, -1, u"hsag", true));
    EXPECT_EQ("HSAG", Selected(bar));
    EXPECT_EQ(Lines {}, Take());
    EXPECT_EQ(1, SelectTab(bar, 1, -1, u"HSBG", false));
    EXPECT_EQ(Lines {"list 0,26,7,0"}, Take());
    EXPECT_EQ(0, SelectTab(bar, 1, -1, u"NOPE", false));
    EXPECT_EQ(0, SelectTab(bar, 1, 77, u"x", true));
    // Mode 0: the tab of that page id runs, then the selected tab takes the name.
    EXPECT_EQ(1, SelectTab(bar, 0, 2, u"上证基金", true));
    EXPECT_EQ("上证基金", TitleOf(bar, 1));
    EXPECT_EQ(Lines {"list 0,2,7,0"}, Take());
    EXPECT_EQ(0, SelectTab(bar, 7, 2, u"x", true));

    // Back on the page, the bar shows the last tab again without running it.
    bar->HandleStyle(u"分类报价");
    EXPECT_EQ(Lines {"tab 1,-1,SH,1"}, Take());
    bar->HandleStyle(u"综合排名");
    EXPECT_EQ(Lines {"tab 1,-1,ZHPM,1"}, Take());
    bar->HandleStyle(u"首页");
    EXPECT_EQ(Lines {}, Take());
}

TEST_F(TabUnitsTest, BoardTabShowsOnlyBoardsOfTheThreeTypes)
{
    Open(u"分类报价");
    auto* bar = Bar<CStockBarTab>("BAR");
    ASSERT_NE(bar, nullptr);
    // No board named "板块": the board menu pops up, then nothing.
    ClickTab(bar, u"BK");
    EXPECT_EQ(Lines {"popup"}, Take());
    frame->InsertBkRecord(Board(1001, "\xD2\xF8\xD0\xD0", 2)); // 银行
    frame->InsertBkRecord(Board(1002, "\xB3\xD8\xD7\xD3", 7)); // a pool named 池子
    SelectTab(bar, 1, 11, u"银行", true);
    EXPECT_EQ((Lines {"popup", "list 2,1001,7,0"}), Take());
    SelectTab(bar, 1, 11, u"池子", true);
    EXPECT_EQ(Lines {"popup"}, Take());
    // The favourites tab: its popup, then folder 0's list.
    ClickTab(bar, u"ZXG");
    Lines log = Take();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ("list 9,0,0,1", log[1]);
}

TEST_F(TabUnitsTest, PushButtonsRerunAndMissingChartsDoNothing)
{
    Open(u"个股分析");
    auto* rt = Bar<CKLineFunctionTab>("RT_TAB_BAR");
    ASSERT_NE(rt, nullptr);
    ASSERT_EQ(6, rt->GetTab().GetItemCount());
    EXPECT_EQ(1, rt->GetTab().m_nMode);
    ClickTab(rt, u"DJDP");
    ClickTab(rt, u"DJDP");
    ClickTab(rt, u"REFRESH_RT");
    EXPECT_EQ((Lines {"chart RTLINE DJDP", "chart RTLINE DJDP", "chart RTLINE REFRESH_RT"}), Take());
    // The arrow button hides and shows the neighbour at the right (the detail column), and its
    // pressed state means "shown" when the strip draws it.
    ASSERT_NE(nullptr, rt->GetSplitLine(DV_RIGHT));
    CStockListTabItem* btn = rt->GetTab().GetItem(5);
    rt->GetTab().BtnStateCommand(btn);
    EXPECT_EQ(1, btn->m_nToggled);
    ClickTab(rt, u"BTN");
    EXPECT_TRUE(rt->GetHideShowState(DV_RIGHT));
    rt->GetTab().BtnStateCommand(btn);
    EXPECT_EQ(0, btn->m_nToggled);
    ClickTab(rt, u"BTN");
    EXPECT_FALSE(rt->GetHideShowState(DV_RIGHT));
    rt->GetTab().BtnStateCommand(btn);
    EXPECT_EQ(1, btn->m_nToggled);

    // "监测": type 12 counts as 1, and the page has no RTLINE: its buttons do nothing.
    Open(u"监测");
    auto* funcs = Bar<CKLineFunctionTab>("FUNCS");
    ASSERT_NE(funcs, nullptr);
    EXPECT_EQ(1, funcs->GetType());
    ClickTab(funcs, u"DJDP");
    ClickTab(funcs, u"LBZB");
    EXPECT_EQ(Lines {}, Take());
    // The K-line detail tabs: "走势" puts RTLINE, which this page does not declare: nothing.
    auto* details = Bar<CTotalTabWndUnitKLine>("DETAILS");
    ASSERT_NE(details, nullptr);
    EXPECT_EQ("RTLINE", QvToUtf8(details->GetTab().GetItem(1)->m_strCaption));
    ClickTab(details, u"RTLINE");
    EXPECT_EQ(Lines {}, Take());
}

TEST_F(TabUnitsTest, MonitorTabsRefreshStalePoolsAndShowThem)
{
    theApp.m_nQuoteDate = 20261214;
    Open(u"监测");
    auto* pools = Bar<CKLineFunctionTab>("POOLS");
    ASSERT_NE(pools, nullptr);
    ASSERT_EQ(8, pools->GetTab().GetItemCount());
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(pools->m_hWnd, "TabUnits_monitor_tabs");

    // Pool 200 unknown: asked for; 201 of today: only shown; 210 of yesterday: asked for.
    frame->InsertBkRecord(Board(201, "b", 7, 20261214));
    frame->InsertBkRecord(Board(210, "c", 7, 20261211));
    ClickTab(pools, u"主力股票池");
    ClickTab(pools, u"短线股票池");
    ClickTab(pools, u"短线强势股");
    EXPECT_EQ(
        (Lines {"request 19,200,0", "list 7,200,0,1", "list 7,201,0,1", "request 19,210,20261211", "list 7,210,0,1"}),
        Take());
    EXPECT_EQ(7, frame->m_nListKind);
    EXPECT_EQ(210, frame->m_nListParam);
    // Today's points: pools 203/204, or 208/209 with the other signal set, type 20.
    ClickTab(pools, u"今日S点");
    theApp.m_bQVMMDefault = 1;
    ClickTab(pools, u"今日B点");
    EXPECT_EQ((Lines {"request 20,204,0", "list 7,204,0,1", "request 20,208,0", "list 7,208,0,1"}), Take());

    // The pool reply: the board's list is shown; an unknown board nothing.
    pools->SendMessage(WM_ENGINEDATA, 19, 210);
    pools->SendMessage(WM_ENGINEDATA, 20, 999);
    pools->SendMessage(WM_ENGINEDATA, 5, 210);
    EXPECT_EQ(Lines {"list 7,210,0,1"}, Take());

    // "全景监测": Cancel shows the Shanghai and Shenzhen A shares; a picked category is shown.
    actions.pickOk = false;
    ClickTab(pools, u"全景监测");
    EXPECT_EQ((Lines {"pick -1,-1", "list 0,25,7,0"}), Take());
    actions.pickOk = true;
    actions.pickKind = 9;
    actions.pickId = 3;
    ClickTab(pools, u"全景监测");
    EXPECT_EQ((Lines {"pick -1,-1", "list 9,3,0,1"}), Take());
    actions.pickKind = 2;
    actions.pickId = 4242;
    ClickTab(pools, u"全景监测");
    EXPECT_EQ((Lines {"pick -1,-1"}), Take());
}

TEST_F(TabUnitsTest, ScreeningButtons)
{
    Open(u"选股");
    auto* pick = Bar<CKLineFunctionTab>("PICK");
    ASSERT_NE(pick, nullptr);
    ASSERT_EQ(3, pick->GetTab().GetItemCount());
    frame->InsertBkRecord(Board(1001, "x", 2));
    frame->FindBkRecord(1001)->members.Add(stockDefine {});
    actions.pickKind = 2;
    actions.pickId = 1001;
    ClickTab(pick, u"开始选股");
    EXPECT_EQ((Lines {"pick 0,37", "screen 6,1", "list 7,202,0,1"}), Take());
    // An unknown board: the message, no screening.
    qvtest::MessageBoxAnswers answers({IDOK});
    actions.pickId = 4242;
    ClickTab(pick, u"开始选股");
    EXPECT_EQ(Lines {"pick 0,37"}, Take());
    ASSERT_EQ(1u, answers.Texts().size());
    EXPECT_EQ(u"所选板块无效！", answers.Texts()[0]);
    // Not allowed to compute: nothing at all; the push button runs again each time.
    actions.calcOk = false;
    ClickTab(pick, u"开始选股");
    ClickTab(pick, u"开始选股");
    EXPECT_EQ(Lines {}, Take());
    ClickTab(pick, u"设置自选股");
    ClickTab(pick, u"设置自选股");
    EXPECT_EQ((Lines {"command 33249", "command 33249"}), Take());
}

TEST_F(TabUnitsTest, MainFunctionBar)
{
    Open(u"个股分析");
    auto* core = Bar<CStockCoreTab>("CORE");
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(15, core->GetTab().GetItemCount());
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(core->m_hWnd, "TabUnits_function_bar");
    struct Case
    {
        const char16_t* key;
        Lines expected;
    } cases[] = {
        {u"趋势线", {"command 33123"}},
        {u"机构能量", {"command 33584"}},
        {u"资金流", {"command 33419"}},
        {u"BS选股", {"command 33519"}},
        {u"强势股", {"command 33608"}},
        {u"筹码", {"chips 1"}},
        {u"明日提示", {"page 个股分析/技术分析", "hint"}},
        {u"突破信号", {"page 个股分析/技术分析", "indicator 73"}},
        {u"自选股", {"number 5001"}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        ClickTab(core, c.key);
        EXPECT_EQ(c.expected, Take()) << QvToUtf8(c.key);
    }
    // The monitor toggle tells the state it leaves (the frame's command did not run here).
    qvtest::MessageBoxAnswers answers({IDOK});
    theApp.m_bBSAlert = 0;
    ClickTab(core, u"自选股监测");
    EXPECT_EQ(Lines {"command 33297"}, Take());
    ASSERT_EQ(1u, answers.Texts().size());
    EXPECT_EQ(u"自选股B/S监测已关闭，再次点该快捷按钮可开启！", answers.Texts()[0]);
    // It answers no command.
    EXPECT_EQ(0, SelectTab(core, 1, -1, u"筹码", false));
    EXPECT_EQ(Lines {}, Take());
}

// The authored layout: the pages place the tab bars where the tables expect their units.
class AuthoredTabsTest : public TabUnitsTest
{
protected:
    bool UseAuthoredLayout() override { return true; }
};

TEST_F(AuthoredTabsTest, TheSingleStockPageSwapsChartsAndTheMarketBarShowsLists)
{
    Open(u"个股分析");
    auto* pages = Bar<CGGFXTab>("页签");
    auto* details = Bar<CTotalTabWndUnit>("详情");
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(3, pages->GetType());
    EXPECT_EQ("RTLINE", FirstOf(u"S6", "页签"));
    ClickTab(pages, u"技术分析");
    EXPECT_EQ("DAYLINE", FirstOf(u"S6", "页签"));
    EXPECT_EQ("K_TAB_BAR", FirstOf(u"S8", "页签"));
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(frame->m_hWnd, "TabUnits_single_stock_page");
    EXPECT_EQ("走势", TitleOf(details, 1));
    // The K-line page hides the details under the quote panel and keeps the function bar.
    CBaseUnitWnd* panel = Units()["报价"];
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->GetHideShowState(DV_BOTTOM));
    EXPECT_FALSE(Units()["DAYLINE"]->GetHideShowState(DV_TOP));
    // The information page hides the function bar too.
    ClickTab(pages, u"基本资料");
    EXPECT_EQ("F10", FirstOf(u"S6", "页签"));
    EXPECT_TRUE(Units()["F10"]->GetHideShowState(DV_TOP));
    EXPECT_TRUE(panel->GetHideShowState(DV_BOTTOM));
    ClickTab(pages, u"分时走势");
    EXPECT_EQ("RTLINE", FirstOf(u"S6", "页签"));
    EXPECT_FALSE(Units()["RTLINE"]->GetHideShowState(DV_TOP));
    EXPECT_FALSE(panel->GetHideShowState(DV_BOTTOM));
    Take();
    // The trade list has not landed, so S5 has nothing to swap; the index is still told.
    ClickTab(details, u"ZS");
    EXPECT_EQ(Lines {"INDEX stock 000001"}, Take());

    Open(u"分类报价");
    auto* bar = Bar<CStockBarTab>("标签");
    ASSERT_NE(bar, nullptr);
    ClickTab(bar, u"HSAG");
    EXPECT_EQ(Lines {"list 0,25,7,0"}, Take());
}
