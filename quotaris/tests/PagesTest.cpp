// The main frame over the real layout description with recording units in the places of the
// quote panel and the quote list: the frame's keys and the dispatcher reach the units of the page
// they open, and a child frame that becomes active gives its units the current stock, or the
// current index on "大盘分析".
#include <string>
#include <vector>

#include "panehost/BaseUnitWnd.h"
#include "panehost/PanehostDoc.h"
#include "platform/Conversions.h"
#include "platform/Input.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisDoc.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/AppFixture.h"
#include "tickvault/FileScrambler.h"
#include "testing/UiInput.h"

namespace {

std::vector<std::string>& Seen()
{
    static std::vector<std::string> seen;
    return seen;
}

// A unit that shows a security and writes down every one it is given.
template <unsigned long D1, unsigned short D2, unsigned short D3, unsigned long long D4>
class Recording : public CBaseUnitWnd
{
public:
    GUID GetGUID() override
    {
        GUID g = {D1, D2, D3, {}};
        for (int i = 0; i < 8; ++i)
            g.Data4[i] = (unsigned char)(D4 >> (8 * (7 - i)));
        return g;
    }
    LRESULT ProcessCommand(UINT id, LPARAM param) override
    {
        if (id == UCMD_QUERYSTATE)
            reinterpret_cast<UNIT_QUERYSTATE*>(param)->bShowsStock = 1;
        else if (id == UCMD_SETSTOCK) {
            auto* r = reinterpret_cast<UNIT_SETSTOCK*>(param);
            Seen().push_back(QvToUtf8(GetBaseUnitInfo() != nullptr ? GetBaseUnitInfo()->m_strName : CString()) + " " +
                             QvToUtf8(r->strCode));
        }
        return 0;
    }
};

// In the places of CStockQuoteWnd and CStockListWnd.
using QuotePanel = Recording<0xFC9F61FE, 0xC391, 0x44C9, 0x99CED02F4D7891B2ull>;
using QuoteList = Recording<0xB15381BB, 0xF0D3, 0x4D61, 0xA9CE96F52EF0D889ull>;

class QuotePanelUnit : public QuotePanel
{
    DECLARE_DYNCREATE(QuotePanelUnit)
};
IMPLEMENT_DYNCREATE(QuotePanelUnit, CBaseUnitWnd)

class QuoteListUnit : public QuoteList
{
    DECLARE_DYNCREATE(QuoteListUnit)
};
IMPLEMENT_DYNCREATE(QuoteListUnit, CBaseUnitWnd)

std::string ActivePage(CMainFrame* frame)
{
    WCHAR name[260] = {};
    frame->GetCurrentPanehostName(name, 260);
    return QvToUtf8(CString(name));
}

} // namespace

class PagesTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        // Registered for each test: the fixture drops what a test registered.
        {
            auto* a = new QuotePanelUnit;
            CPanehostDoc::RegisterBaseWnd(a);
            delete a;
            auto* b = new QuoteListUnit;
            CPanehostDoc::RegisterBaseWnd(b);
            delete b;
        }
        Seen().clear();
        theApp.m_arrPageHistory.RemoveAll();
        tpl = new CMultiDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CQuotarisDoc), RUNTIME_CLASS(CChildFrame),
                                    RUNTIME_CLASS(CQuotarisView));
        theApp.AddDocTemplate(tpl);
        // A frame of pages only: no update check on its creation.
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

TEST_F(PagesTest, KeysAndResultsReachTheUnitsOfThePagesTheyOpen)
{
    frame->OpenPageTab(u"个股分析", u"技术分析");
    EXPECT_EQ("个股分析", ActivePage(frame));
    Seen().clear();

    frame->SendMessage(WM_KEYDOWN, VK_F10, 1);
    EXPECT_EQ(std::vector<std::string> {"报价 600000"}, Seen());
    Seen().clear();

    // An index opens "大盘分析": its panel shows the index.
    frame->ExecuteKeyboardCommand(0, MARKET_SH, u"000001", nullptr);
    EXPECT_EQ("大盘分析", ActivePage(frame));
    ASSERT_FALSE(Seen().empty());
    EXPECT_EQ("报价 000001", Seen().back());

    // Another frame: the list of "分类报价"; Esc comes back to the analysis page, whose child
    // frame gives its panel the index again on activation.
    frame->ExecuteKeyboardCommand(32, 0, u"1", nullptr);
    EXPECT_EQ("分类报价", ActivePage(frame));
    Seen().clear();
    frame->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ("大盘分析", ActivePage(frame));
    ASSERT_FALSE(Seen().empty());
    EXPECT_EQ("报价 000001", Seen().back());

    // F1 on the index page keeps the index; a stock then opens "个股分析" with the stock.
    Seen().clear();
    frame->SendMessage(WM_KEYDOWN, VK_F1, 1);
    EXPECT_EQ("报价 000001", Seen().back());
    frame->ExecuteKeyboardCommand(2, MARKET_SH, u"600036", nullptr);
    EXPECT_EQ("个股分析", ActivePage(frame));
    EXPECT_EQ("报价 600036", Seen().back());
    EXPECT_EQ(CString(u"600000"), frame->m_strPrevCode);
}
