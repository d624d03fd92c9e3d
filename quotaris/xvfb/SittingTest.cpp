// A user's whole sitting on the X server, one window after another, input through the server:
// the logon dialog filled in by typing, the start page, 首页, a code typed into the keyboard
// wizard, F1, F10, Esc and F5, 板块报价 > 上证A股, the quote server gone and back on its port (the
// list moves again after the program's own logon and a list opened afterwards subscribes),
// 大盘分析's technical analysis, a trend line drawn on the stock chart, the close, and the next
// start showing the line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/drawtools/FigureCommon.h"
#include "quotaris/quotes/KeyBoardWnd.h"
#include "quotaris/quotes/StockF10Wnd.h"
#include "quotaris/quotes/StockListWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/shell/HtmlBaseUnitWnd.h"
#include "quotaris/xvfb/ProgramOnXvfb.h"
#include "testing/ShownPixels.h"

using qvtest::g_xDisplay;
using qvtest::PumpUntil;

namespace {

// Steps run from a timer inside whatever modal loop runs then (the logon dialog's).
std::vector<std::function<void()>>* g_steps = nullptr;
size_t g_next = 0;

void CALLBACK RunStep(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(0, id);
    if (g_steps == nullptr || g_next >= g_steps->size())
        return;
    (*g_steps)[g_next++]();
    if (g_next < g_steps->size())
        SetTimer(0, 0, 200, &RunStep);
}

// The pixels of a screen rectangle, to see whether the screen changed there.
std::vector<uint32_t> Pixels(const qvtest::ShownImage& shot, const CRect& r)
{
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            out.push_back(shot.At(x, y));
    return out;
}

// The trend lines the user drew on a chart pane (its B/S marks are drawn figures too).
int TrendLines(CATTLineView* pane)
{
    int n = 0;
    for (INT_PTR i = 0; i < pane->m_arrDrawFigures.GetSize(); ++i)
        n += pane->m_arrDrawFigures[i]->m_nKind == FIGURE_SINGLELINE;
    return n;
}

class SittingTest : public ProgramOnXvfb
{
protected:
    // The program's start with the logon dialog: name and password typed, then Enter.
    CMainFrame* StartWithTheLogonDialog(const char* name, const char* password)
    {
        WriteSettings();
        const char* argv[] = {"Quotaris"};
        theApp.SetCommandLine(1, const_cast<char**>(argv));
        HWND dialog = 0;
        std::vector<std::function<void()>> steps = {
            [&] { dialog = ::FindWindowW(nullptr, u"用户登录"); },
            [&] { qvtest::XClickAt(::GetDlgItem(dialog, 1000), 20, 8); },
            [&] { qvtest::XType(g_xDisplay, name); },
            [&] { qvtest::XClickAt(::GetDlgItem(dialog, 1001), 20, 8); },
            [&] { qvtest::XType(g_xDisplay, password); },
            [&] { qvtest::XKey(g_xDisplay, "Return"); },
        };
        g_steps = &steps;
        g_next = 0;
        SetTimer(0, 0, 500, &RunStep);
        CMainFrame* frame = Started(theApp.InitInstance());
        g_steps = nullptr;
        EXPECT_NE(HWND(0), dialog) << "the logon dialog showed";
        return frame;
    }

    static CKLineWnd* StockChart(CMainFrame* frame)
    {
        CKLineWnd* unit = FindKLineUnit(frame);
        return unit != nullptr && unit->m_strTechFile == u"TechData.dat" ? unit : nullptr;
    }
    static CStockListWnd* ShownList(CMainFrame* frame)
    {
        return qvtest::FindUnit<CStockListWnd>(frame->MDIGetActive());
    }
    bool OpenList(CMainFrame* frame, UINT command)
    {
        const size_t before = server->ListSubscriptionCount();
        frame->SendMessage(WM_COMMAND, command, 0);
        return PumpUntil([&] { return ShownList(frame) != nullptr && server->ListSubscriptionCount() > before; }, 8000);
    }
};

} // namespace

TEST_F(SittingTest, AUsersSittingAcrossWindowsWithTheServerGoneAndBackAndTheNextStart)
{
    CMainFrame* frame = StartWithTheLogonDialog("demo", "demo");
    ASSERT_NE(nullptr, frame);
    ASSERT_EQ(1, theApp.m_bLoggedOn);
    EXPECT_EQ(CString(u"demo"), theApp.m_strUserName);
    // The start page: the stock chart with its first data.
    ASSERT_TRUE(PumpUntil([&] { return StockChart(frame) != nullptr; }, 5000));
    qvtest::Settle();
    qvtest::SaveShot(qvtest::ScreenShot(g_xDisplay), "xvfb_sitting_start");

    // 基本分析 > 首页: the web page fills its page.
    frame->SendMessage(WM_COMMAND, ID_HOME_PAGE, 0);
    ASSERT_TRUE(PumpUntil([&] { return qvtest::FindUnit<CHtmlBaseUnitWnd>(frame->MDIGetActive()) != nullptr; }, 10000));
    PumpUntil([] { return false; }, 1500); // the engine starts and shows its first frame
    qvtest::Settle();
    ASSERT_EQ("首页", qvtest::PageName(frame));

    // A code typed into the wizard, Enter: the stock's page.
    ASSERT_TRUE(Type("600036", [&] { return frame->GetKeyBoardWnd()->m_wndInput.GetText() == u"600036"; }));
    ASSERT_TRUE(Keys("Return", [&] {
        return frame->m_strCurCode == u"600036" && qvtest::PageName(frame) == "个股分析";
    })) << "the wizard's code opens its page after 首页";
    // F1: the ticks; F10: the company information; Esc: back; F5: a chart again.
    EXPECT_TRUE(Keys("F1", [&] { return frame->m_strCurTab == u"逐笔明细"; }));
    EXPECT_TRUE(Keys("F10", [&] { return qvtest::FindUnit<CStockF10Wnd>(frame->MDIGetActive()) != nullptr; }));
    const std::string beforeEsc = qvtest::PageName(frame);
    EXPECT_TRUE(Keys("Escape", [&] { return qvtest::PageName(frame) != beforeEsc; })) << "Esc: the page before";
    EXPECT_TRUE(Keys("F5", [&] { return frame->m_strCurTab == u"分时走势" || frame->m_strCurTab == u"技术分析"; }));

    // 板块报价 > 上证A股: the list subscribes.
    ASSERT_TRUE(OpenList(frame, ID_QUOTES_SH_A)) << "上证A股 subscribes its list";
    qvtest::Settle();
    CStockListWnd* list = ShownList(frame);
    ASSERT_NE(nullptr, list);
    const CRect listRect = qvtest::ScreenRectOf(list->GetList().m_hWnd);

    // The server goes away and comes back on its port with the session a minute on.
    const uint16_t port = sim->Port();
    StopServer();
    ASSERT_TRUE(PumpUntil([] { return theApp.m_bLoggedOn == 0; }, 8000));
    PumpUntil([] { return false; }, 1000);
    m_minute = 61;
    ASSERT_TRUE(StartServer(port, m_minute));
    ASSERT_TRUE(PumpUntil([&] { return server->LogonCount() > 0; }, 15000)) << "the program logs on again by itself";
    EXPECT_TRUE(PumpUntil([&] { return theApp.m_bLoggedOn == 1; }, 5000)) << "and knows it is logged on";
    qvtest::Settle();
    // The list on the screen is what its window holds: none of the frame's pixels of before (the
    // frame is composed by the toolkit since 首页's browser showed in it).
    const HWND body = list->GetList().m_hWnd;
    const CRect bodyRect = qvtest::ScreenRectOf(body);
    int differing = -1;
    EXPECT_TRUE(PumpUntil(
        [&] {
            qvtest::Settle();
            const qvtest::ShownImage held = qvtest::ShownPixels(body);
            const qvtest::ShownImage screen = qvtest::ScreenShot(g_xDisplay);
            differing = held.width == bodyRect.Width() ? 0 : -1;
            for (int y = 0; y < held.height && differing >= 0; ++y)
                for (int x = 0; x < held.width; ++x)
                    differing += screen.At(bodyRect.left + x, bodyRect.top + y) != held.At(x, y);
            return differing == 0;
        },
        5000))
        << "the list on the screen is its window's: " << differing << " pixels differ";
    const std::vector<uint32_t> before = Pixels(qvtest::ScreenShot(g_xDisplay), listRect);
    EXPECT_TRUE(PumpUntil(
        [&] {
            server->PushRound();
            qvtest::PumpUntil([] { return false; }, 100);
            qvtest::Settle();
            return Pixels(qvtest::ScreenShot(g_xDisplay), listRect) != before;
        },
        10000))
        << "the list on the screen follows the pushes after the logon of its own";
    qvtest::SaveShot(qvtest::ScreenShot(g_xDisplay), "xvfb_sitting_list_after_relogon");
    EXPECT_TRUE(OpenList(frame, ID_QUOTES_SZ_A)) << "深证A股, opened after the logon of its own, subscribes its list";

    // Down and Enter on 深证A股: the row's stock on its page; Page Down there pages on to the next
    // row as the list showed it at Enter.
    if (CStockListWnd* shenzhen = ShownList(frame)) {
        CStockListBody& rows = shenzhen->GetList();
        rows.SetFocus();
        const int was = rows.GetFirstSelectedItem();
        ASSERT_TRUE(Keys("Down", [&] { return rows.GetFirstSelectedItem() != was; }));
        const int row = rows.GetFirstSelectedItem();
        const CString key = rows.GetRows()->GetVItem(row)->GetHashCode();
        const CString code = key.Mid(key.Find(u'.') + 1);
        ASSERT_TRUE(Keys("Return", [&] {
            return frame->m_strCurCode == code && qvtest::PageName(frame) == "个股分析";
        })) << "Enter opens the row's stock";
        ASSERT_GT((int)frame->m_defineList.GetSize(), row + 1);
        EXPECT_STREQ(QvToUtf8(code).c_str(), frame->m_defineList[row].code);
        const CString next(frame->m_defineList[row + 1].code);
        EXPECT_TRUE(Keys("Next", [&] { return frame->m_strCurCode == next; })) << "Page Down: the list's next row";
    } else {
        ADD_FAILURE() << "深证A股 is not shown";
    }

    // 大盘分析 > 上证走势 > 技术分析: the index chart.
    frame->SendMessage(WM_COMMAND, ID_INDEX_SH_COMPOSITE, 0);
    ASSERT_TRUE(PumpUntil([&] { return qvtest::PageName(frame) == "大盘分析"; }, 5000));
    frame->OpenPageTab(u"大盘分析", u"技术分析");
    ASSERT_TRUE(PumpUntil(
        [&] {
            CKLineWnd* index = FindKLineUnit(frame);
            return index != nullptr && index->m_strTechFile == u"TechDataDP.dat";
        },
        5000));

    // A trend line drawn by the mouse on the stock chart of 600000.
    ASSERT_TRUE(Type("600000", [&] { return frame->GetKeyBoardWnd()->m_wndInput.GetText() == u"600000"; }));
    ASSERT_TRUE(
        Keys("Return", [&] { return frame->m_strCurCode == u"600000" && qvtest::PageName(frame) == "个股分析"; }));
    frame->OpenPageTab(u"个股分析", u"技术分析");
    CKLineWnd* chart = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (chart = StockChart(frame)) != nullptr && chart->Pane(0) != nullptr; }, 5000));
    qvtest::Settle();
    CATTLineView* pane = chart->Pane(0);
    const int lines = TrendLines(pane);
    chart->SendMessage(WM_COMMAND, ID_TOOL_TREND_LINE, 0); // the trend line tool
    const CRect shown = qvtest::ScreenRectOf(pane->m_hWnd);
    const int x1 = shown.left + shown.Width() / 4, x2 = shown.left + shown.Width() / 2;
    const int y1 = shown.top + pane->m_nAreaBottom - 40, y2 = shown.top + pane->m_nAreaTop + 40;
    qvtest::RunX(g_xDisplay, {"xdotool", "mousemove", std::to_string(x1), std::to_string(y1), "mousedown", "1",
                              "mousemove", std::to_string((x1 + x2) / 2), std::to_string((y1 + y2) / 2), "mousemove",
                              std::to_string(x2), std::to_string(y2), "mouseup", "1"});
    ASSERT_TRUE(PumpUntil([&] { return TrendLines(pane) == lines + 1; }, 5000)) << "the line is drawn";
    qvtest::Settle();
    qvtest::SaveShot(qvtest::ScreenShot(g_xDisplay), "xvfb_sitting_line_drawn");

    // 系统服务 > 退出, and the next start: the line is on the stock chart.
    ASSERT_TRUE(Exit(frame));
    frame = StartAsGuest();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(PumpUntil([&] { return (chart = StockChart(frame)) != nullptr && chart->Pane(0) != nullptr; }, 5000));
    EXPECT_EQ(lines + 1, TrendLines(chart->Pane(0))) << "the line drawn before the close";
    qvtest::Settle();
    qvtest::SaveShot(qvtest::ScreenShot(g_xDisplay), "xvfb_sitting_next_start");
}
