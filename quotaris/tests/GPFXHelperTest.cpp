// The single-stock page helper: its placement of the chart, the quote panel and the details in
// styles 4 and 5 over real unit windows, and the real layout's analysis page, which gets it.
#include <map>
#include <string>

#include "panehost/BaseUnitWnd.h"
#include "panehost/PanehostDoc.h"
#include "platform/Conversions.h"
#include "quotaris/analysis/GPFXHelper.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisDoc.h"
#include "quotaris/shell/UnitRegistry.h"
#include "quotaris/tests/AppFixture.h"
#include "tickvault/CommonFun.h"
#include "tickvault/FileScrambler.h"
#include "testing/UiInput.h"

namespace {

class PlainUnit : public CBaseUnitWnd
{
public:
    GUID GetGUID() override { return GUID {}; }
};

// A page document whose named units are the test's windows.
class NamedUnitsDoc : public CPanehostDoc
{
public:
    CBaseUnitWnd* GetBaseUnitWnd(LPCWSTR name) override
    {
        auto it = units.find(QvToUtf8(CString(name)));
        return it == units.end() ? nullptr : it->second;
    }
    using CPanehostDoc::GetBaseUnitWnd;
    std::map<std::string, CBaseUnitWnd*> units;
};

class HostWnd : public CWnd
{
public:
    HostWnd() { CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 701, 0, 0); }
    ~HostWnd() override { DestroyWindow(); }
};

char g_type = STOCKTYPE_SH_A;

CRect Placed(CWnd* w, CWnd* host)
{
    CRect r;
    w->GetWindowRect(&r);
    host->ScreenToClient(&r);
    return r;
}

} // namespace

TEST(GPFXHelperTest, StylesFourAndFivePlaceTheChartBesideAnEvenlySplitColumn)
{
    HostWnd host;
    // Chart left 70 %, panel top 40 % of the right column, details the next 30 %: the rates'
    // heights differ, so the even split shows.
    CBaseUnitInfo info[4];
    const double rates[4][4] = {{0, 0, 0.7, 0.9}, {0, 0, 0.7, 0.9}, {0.7, 0, 1, 0.4}, {0.7, 0.4, 1, 0.7}};
    PlainUnit units[4];
    const char* names[4] = {"RTLINE", "DAYLINE", "RIGHTQUOTE", "FENSHI"};
    NamedUnitsDoc doc;
    for (int i = 0; i < 4; ++i) {
        info[i].m_strName = QvFromUtf8(names[i]);
        info[i].m_dLeftRate = rates[i][0];
        info[i].m_dTopRate = rates[i][1];
        info[i].m_dRightRate = rates[i][2];
        info[i].m_dBottomRate = rates[i][3];
        ASSERT_TRUE(units[i].Create(&host, &info[i]));
        units[i].MoveWindow(1, 2, 3, 4);
        doc.units[names[i]] = &units[i];
    }
    CGPFXHelper helper;
    helper.SetDocument(&doc);
    const auto frameType = CGPFXHelper::s_pfnStockType;
    CGPFXHelper::s_pfnStockType = [] { return g_type; };
    RECT area {0, 0, 1000, 701};
    const struct
    {
        int style;
        char type;
        int chart; // the chart unit placed, -1 none
        CRect rc[4];
    } cases[] = {
        // Panel 280 and details 210 rows: each gets 245; the chart reaches the details' bottom.
        {5, STOCKTYPE_SH_A, 1, {{1, 2, 4, 6}, {0, 0, 700, 490}, {700, 0, 1000, 245}, {700, 245, 1000, 490}}},
        {4, STOCKTYPE_SH_A, 0, {{0, 0, 700, 490}, {1, 2, 4, 6}, {700, 0, 1000, 245}, {700, 245, 1000, 490}}},
        // Shenzhen A and B shares keep the rates' heights.
        {5, STOCKTYPE_SZ_A, 1, {{1, 2, 4, 6}, {0, 0, 700, 490}, {700, 0, 1000, 280}, {700, 280, 1000, 490}}},
        {5, STOCKTYPE_SZ_B, 1, {{1, 2, 4, 6}, {0, 0, 700, 490}, {700, 0, 1000, 280}, {700, 280, 1000, 490}}},
        // Other styles: the framework's placement, which for these units (not the document's by index)
        // moves nothing.
        {3, STOCKTYPE_SH_A, -1, {{1, 2, 4, 6}, {1, 2, 4, 6}, {1, 2, 4, 6}, {1, 2, 4, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " type " << int(c.type));
        for (PlainUnit& u : units)
            u.MoveWindow(1, 2, 3, 4);
        doc.SetCurrentStyleIndex(c.style);
        g_type = c.type;
        helper.OnCalcWindowRect(&area);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.rc[i], Placed(&units[i], &host)) << names[i];
    }
    // An odd total (282 + 211 rows) leaves the extra row to the details.
    RECT odd {0, 0, 1000, 705};
    doc.SetCurrentStyleIndex(5);
    g_type = STOCKTYPE_SH_A;
    helper.OnCalcWindowRect(&odd);
    EXPECT_EQ(CRect(700, 0, 1000, 246), Placed(&units[2], &host));
    EXPECT_EQ(CRect(700, 246, 1000, 493), Placed(&units[3], &host));
    // A style lacking one of its units keeps the framework's placement.
    doc.units.erase("FENSHI");
    for (PlainUnit& u : units)
        u.MoveWindow(1, 2, 3, 4);
    doc.SetCurrentStyleIndex(5);
    helper.OnCalcWindowRect(&area);
    EXPECT_EQ(CRect(1, 2, 4, 6), Placed(&units[1], &host));
    CGPFXHelper::s_pfnStockType = frameType;
    helper.SetDocument(nullptr);
}

class GPFXPageTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        // The start-up's registration of the helper, as the program makes it.
        // Registered for each test: the fixture drops what a test registered.
        {
            CPanehostHelper* prototype = NewAnalysisHelper(kHelperGPFX);
            ASSERT_NE(nullptr, prototype);
            CPanehostDoc::RegisterBaseHelper(prototype);
            delete prototype;
        }
        tpl = new CMultiDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CQuotarisDoc), RUNTIME_CLASS(CChildFrame),
                                    RUNTIME_CLASS(CQuotarisView));
        theApp.AddDocTemplate(tpl);
        theApp.m_bNoUpdateCheck = 1;
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        theApp.m_pMainWnd = frame;
        frame->SetWindowPos(nullptr, 0, 0, 1280, 800, SWP_NOZORDER);
        frame->ShowWindow(SW_SHOW);
        CString layout;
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

    CMultiDocTemplate* tpl = nullptr;
    CMainFrame* frame = nullptr;
};

TEST_F(GPFXPageTest, TheAnalysisPageGetsTheHelperAndItsStylesKeepTheFrameworksPlacement)
{
    frame->OpenPageTab(u"个股分析", u"技术分析");
    CMDIChildWnd* child = frame->MDIGetActive();
    ASSERT_NE(nullptr, child);
    auto* doc = dynamic_cast<CPanehostDoc*>(child->GetActiveDocument());
    ASSERT_NE(nullptr, doc);
    ASSERT_NE(nullptr, doc->GetHelper());
    EXPECT_NE(nullptr, dynamic_cast<CGPFXHelper*>(doc->GetHelper()));
    // The page changes style as before (the helper's placement in styles 4 and 5 over the
    // program's registered units: KLinePagesProgramTest).
    for (const char16_t* style : {u"DAYLINE", u"RIGHTQUOTE", u"个股分析"}) {
        EXPECT_TRUE(doc->ChangeStyle(style)) << QvToUtf8(CString(style));
        qvtest::PumpMessages();
    }
    EXPECT_EQ(0, doc->GetCurrentStyle());
}
