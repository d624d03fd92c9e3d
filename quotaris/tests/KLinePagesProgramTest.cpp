// The K-line units of the authored pages in the real program: each page's chart comes up with
// the rows the user saved for it (not the layout's first-start rows, not the other page's), and
// the close saves each page's own record.
#include <filesystem>

#include "panehost/PanehostDoc.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Menu.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/GPFXHelper.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

namespace {

std::vector<DWORD> Rows(CKLineWnd* unit)
{
    std::vector<DWORD> codes;
    for (int r = 1; r < unit->GetShownRowCount(); ++r)
        codes.push_back(unit->Pane(r)->m_arrFigures.GetSize() > 0 ? unit->Pane(r)->m_arrFigures[0]->GetATT() : 0);
    return codes;
}

} // namespace

class KLinePagesProgramTest : public ProgramFixture
{
protected:
    // A record of `codes`, one row each, written as the unit writes it at the close.
    void Save(const char* file, std::initializer_list<int> codes)
    {
        CWnd host;
        host.CreateEx(0, nullptr, u"host", WS_POPUP, 0, 0, 800, 600, 0, 0);
        CKLineWnd u;
        ASSERT_TRUE(u.Create(&host, nullptr));
        for (int c : codes)
            u.ShowIndicatorInNewRow(DWORD(c));
        ASSERT_TRUE(u.SaveTechData(WinPath() + u"\\" + CString(file)));
        u.DestroyWindow();
        host.DestroyWindow();
    }
};

TEST_F(KLinePagesProgramTest, EachChartPageComesUpWithTheRowsSavedForItAndTheCloseKeepsThemApart)
{
    Save("TechData.dat", {13, 14, 15});
    Save("TechDataDP.dat", {16});

    CMainFrame* frame = qvtest::StartAsGuest();
    ASSERT_NE(nullptr, frame);
    CKLineWnd* stock = FindKLineUnit(frame);
    ASSERT_NE(nullptr, stock);
    EXPECT_EQ((std::vector<DWORD> {13, 14, 15}), Rows(stock)) << "the saved rows win over TECHLIST=11|12|";

    // An index opens "大盘分析": its chart has its own record.
    frame->ExecuteKeyboardCommand(0, MARKET_SH, u"000001", nullptr);
    CKLineWnd* index = FindKLineUnit(frame);
    ASSERT_NE(nullptr, index);
    ASSERT_EQ(CString(u"TechDataDP.dat"), index->m_strTechFile) << "the chart of 大盘分析";
    EXPECT_EQ((std::vector<DWORD> {16}), Rows(index));
    index->SetSubRowCount(3);
    const std::vector<DWORD> indexRows = Rows(index);

    theApp.m_bQuitRequested = 1;
    frame->PostMessage(WM_CLOSE);
    for (int i = 0; i < 5000 && WaitForSingleObject(theApp.m_hExitEvent, 0) != WAIT_OBJECT_0; ++i) {
        qvtest::PumpMessages();
        Sleep(2);
    }
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(theApp.m_hExitEvent, 0));
    theApp.m_pMainWnd = nullptr;
    ASSERT_EQ(180256u, std::filesystem::file_size(PathOf("TechDataDP.dat")));
    CWnd host;
    host.CreateEx(0, nullptr, u"host", WS_POPUP, 0, 0, 800, 600, 0, 0);
    CKLineWnd again;
    ASSERT_TRUE(again.Create(&host, nullptr));
    EXPECT_EQ(1, again.LoadTechData(WinPath() + u"\\TechDataDP.dat"));
    EXPECT_EQ(indexRows, Rows(&again));
    CKLineWnd stockAgain;
    ASSERT_TRUE(stockAgain.Create(&host, nullptr));
    EXPECT_EQ(1, stockAgain.LoadTechData(WinPath() + u"\\TechData.dat"));
    EXPECT_EQ((std::vector<DWORD> {13, 14, 15}), Rows(&stockAgain))
        << "the stock chart's record is not the index chart's";
    stockAgain.DestroyWindow();
    again.DestroyWindow();
    host.DestroyWindow();
}

// The stock chart changed, then the index chart opened (大盘分析 is another style of the stock
// page's frame: the stock chart goes), then the close: both records are written, the stock
// chart's with its change (the close saved only the one chart it found).
TEST_F(KLinePagesProgramTest, TheCloseSavesTheStockChartsChangeAfterTheIndexChartWasOpened)
{
    Save("TechData.dat", {13, 14, 15});
    CMainFrame* frame = qvtest::StartAsGuest();
    ASSERT_NE(nullptr, frame);
    CKLineWnd* stock = FindKLineUnit(frame);
    ASSERT_NE(nullptr, stock);
    ASSERT_EQ((std::vector<DWORD> {13, 14, 15}), Rows(stock));
    stock->SetSubRowCount(2);
    const std::vector<DWORD> stockRows = Rows(stock);
    ASSERT_NE((std::vector<DWORD> {13, 14, 15}), stockRows) << "the user's change of rows";

    frame->ExecuteKeyboardCommand(39, MARKET_SH, u"000001", nullptr); // 大盘分析, 技术分析
    CKLineWnd* index = FindKLineUnit(frame);
    ASSERT_NE(nullptr, index);
    ASSERT_EQ(CString(u"TechDataDP.dat"), index->m_strTechFile);
    ASSERT_FALSE(Exists(PathOf("TechDataDP.dat")));

    theApp.m_bQuitRequested = 1;
    frame->PostMessage(WM_CLOSE);
    for (int i = 0; i < 5000 && WaitForSingleObject(theApp.m_hExitEvent, 0) != WAIT_OBJECT_0; ++i) {
        qvtest::PumpMessages();
        Sleep(2);
    }
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(theApp.m_hExitEvent, 0));
    theApp.m_pMainWnd = nullptr;
    EXPECT_TRUE(Exists(PathOf("TechDataDP.dat"))) << "the index chart's record";
    CWnd host;
    host.CreateEx(0, nullptr, u"host", WS_POPUP, 0, 0, 800, 600, 0, 0);
    CKLineWnd again;
    ASSERT_TRUE(again.Create(&host, nullptr));
    EXPECT_EQ(1, again.LoadTechData(WinPath() + u"\\TechData.dat"));
    EXPECT_EQ(stockRows, Rows(&again)) << "the stock chart's change was saved";
    again.DestroyWindow();
    host.DestroyWindow();
}

// Styles 4 and 5 of the analysis page in the running program: the helper places the chart beside
// the quote panel over the trade list, the panel and the list sharing their column evenly.
TEST_F(KLinePagesProgramTest, TheAnalysisPagesStylesFourAndFiveArePlacedByTheHelper)
{
    CMainFrame* frame = qvtest::StartAsGuest();
    ASSERT_NE(nullptr, frame);
    frame->SetWindowPos(nullptr, 0, 0, 1280, 800, SWP_NOZORDER);
    frame->RecalcLayout();
    CMDIChildWnd* child = frame->MDIGetActive();
    ASSERT_NE(nullptr, child);
    auto* doc = dynamic_cast<CPanehostDoc*>(child->GetActiveDocument());
    ASSERT_NE(nullptr, doc);
    ASSERT_NE(nullptr, dynamic_cast<CGPFXHelper*>(doc->GetHelper()));
    const auto frameType = CGPFXHelper::s_pfnStockType;
    CGPFXHelper::s_pfnStockType = [] { return char(STOCKTYPE_SH_A); };
    const struct
    {
        const char16_t* style;
        int index;
        const char16_t* chart;
    } styles[] = {{u"FENSHI", 4, u"RTLINE"}, {u"RIGHTQUOTE", 5, u"DAYLINE"}};
    for (const auto& st : styles) {
        SCOPED_TRACE(QvToUtf8(CString(st.style)));
        ASSERT_TRUE(doc->ChangeStyle(st.style));
        qvtest::PumpMessages();
        ASSERT_EQ(st.index, doc->GetCurrentStyle());
        CBaseUnitWnd* a = doc->GetBaseUnitWnd(st.chart);
        CBaseUnitWnd* b = doc->GetBaseUnitWnd(u"RIGHTQUOTE");
        CBaseUnitWnd* c = doc->GetBaseUnitWnd(u"FENSHI");
        ASSERT_NE(nullptr, a);
        ASSERT_NE(nullptr, b);
        ASSERT_NE(nullptr, c);
        CWnd* view = a->GetParent();
        auto placed = [view](CWnd* w) {
            CRect r;
            w->GetWindowRect(&r);
            view->ScreenToClient(&r);
            return r;
        };
        const CRect ra = placed(a), rb = placed(b), rc = placed(c);
        CRect client;
        view->GetClientRect(&client);
        EXPECT_EQ(0, ra.left);
        EXPECT_EQ(int(client.Width() * 0.78), rb.left);
        EXPECT_EQ(rb.left, ra.right);
        EXPECT_EQ(rc.bottom, ra.bottom);
        EXPECT_EQ(rb.left, rc.left);
        EXPECT_EQ(rb.right, rc.right);
        EXPECT_EQ(rb.bottom, rc.top);
        EXPECT_LE(std::abs(rb.Height() - rc.Height()), 1) << "evenly split";
        qvtest::SaveWindowPng(frame->GetSafeHwnd(), "KLinePages_Style" + std::to_string(st.index));
    }
    CGPFXHelper::s_pfnStockType = frameType;
}

// F6 on the chart is the frame's "06": the favourites on the quote-list page. The favourites tab,
// selected with its notification, opens its folder drop-down in a modal menu loop; a timer ends
// that menu as a user's Escape would, so the key's road runs to its end.
TEST_F(KLinePagesProgramTest, F6OnTheChartOpensTheFavouritesOfTheQuoteListPage)
{
    CMainFrame* frame = qvtest::StartAsGuest();
    ASSERT_NE(nullptr, frame);
    CKLineWnd* unit = FindKLineUnit(frame);
    ASSERT_NE(nullptr, unit);
    WCHAR page[260] = {};
    frame->GetCurrentPanehostName(page, 260);
    ASSERT_EQ(CString(u"个股分析"), CString(page));

    static int menus = 0;
    menus = 0;
    const UINT_PTR guard = SetTimer(0, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
        if (FindWindowW(u"#32768", nullptr)) {
            ++menus;
            EndMenu();
        }
    });
    // Every row hears the key through the unit; the main pane alone runs it, so the road is
    // taken once (one favourites menu), whichever row has the keyboard.
    qvtest::Key(unit->Pane(1)->GetSafeHwnd(), VK_F6);
    qvtest::PumpMessages();
    KillTimer(0, guard);
    frame->GetCurrentPanehostName(page, 260);
    EXPECT_EQ(CString(u"分类报价"), CString(page));
    EXPECT_EQ(1, menus);
}
