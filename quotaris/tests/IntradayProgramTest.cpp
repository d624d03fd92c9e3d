// The intraday chart and the keyboard wizard in the real program against quotesim: pinyin
// initials typed on the main window and Enter open the security's analysis page, whose chart
// fills from the server's minutes; Esc returns to the page before. A PNG of the main window.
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
#include "quotaris/quotes/KeyBoardWnd.h"
#include "quotaris/quotes/RtLineWnd.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/market/MarketServer.h"

namespace {

std::string ActivePage(CMainFrame* frame)
{
    WCHAR name[260] = {};
    frame->GetCurrentPanehostName(name, 260);
    return QvToUtf8(CString(name));
}

} // namespace

class IntradayProgramTest : public ProgramFixture
{};

namespace {

// The intraday units of the window tree under `top`.
void FindCharts(HWND top, std::vector<CRtLineWnd*>& out)
{
    for (HWND w = ::GetWindow(top, GW_CHILD); w != 0; w = ::GetWindow(w, GW_HWNDNEXT)) {
        if (auto* unit = dynamic_cast<CRtLineWnd*>(CWnd::FromHandlePermanent(w)))
            out.push_back(unit);
        FindCharts(w, out);
    }
}

} // namespace

TEST_F(IntradayProgramTest, InitialsAndEnterOpenTheChartOfTheSecurityAndEscGoesBack)
{
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);
    CKeyBoardWnd* wizard = frame->GetKeyBoardWnd();
    ASSERT_NE(nullptr, wizard);
    CSmartKeyboardWnd& list = wizard->m_wndSmart;
    ASSERT_GT(list.Index().GetCount(), 97);

    // A Shanghai share whose initials name it alone.
    CString code, spell;
    KEYWIZARDREC r;
    for (int i = 97; list.Index().GetAt(i, r) && code.IsEmpty(); ++i) {
        if (r.wMarket != MARKET_SH || r.nType != 2 || std::char_traits<WCHAR>::length(r.szSpell) < 3)
            continue;
        CString s(r.szSpell);
        list.Search(s);
        if (list.Results().GetCount() == 1) {
            code = r.szCode;
            spell = s;
        }
    }
    ASSERT_FALSE(code.IsEmpty());
    frame->ExecuteKeyboardCommand(32, 0, u"1", nullptr);
    ASSERT_EQ("分类报价", ActivePage(frame));

    // The first key reaches the frame, which hands it to the wizard's line; the rest go there.
    spell.MakeUpper();
    frame->SendMessage(WM_KEYDOWN, spell[0], 1);
    for (int i = 1; i < spell.GetLength(); ++i)
        qvtest::Key(wizard->m_wndInput.GetSafeHwnd(), spell[i]);
    EXPECT_TRUE(wizard->IsWindowVisible());
    EXPECT_EQ(spell, wizard->m_wndInput.GetText());
    qvtest::PumpUntil([] { return false; }, 50);
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "IntradayProgram_Wizard");
    qvtest::Key(wizard->m_wndInput.GetSafeHwnd(), VK_RETURN);
    EXPECT_FALSE(wizard->IsWindowVisible());
    EXPECT_EQ("个股分析", ActivePage(frame));
    EXPECT_EQ(code, frame->m_strCurCode);

    // The page's chart shows the security and fills from the server's minutes.
    // The start page shows the technical analysis: F5 turns the page to the intraday chart.
    auto visibleChart = [&]() -> CRtLineWnd* {
        std::vector<CRtLineWnd*> charts;
        FindCharts(frame->GetSafeHwnd(), charts);
        for (CRtLineWnd* c : charts)
            if (c->IsWindowVisible() && c->GetStockCode() == code)
                return c;
        return nullptr;
    };
    CRtLineWnd* chart = visibleChart();
    if (chart == nullptr) {
        qvtest::Key(frame->GetSafeHwnd(), VK_F5);
        qvtest::PumpUntil([&] { return visibleChart() != nullptr; }, 2000);
        chart = visibleChart();
    }
    ASSERT_NE(nullptr, chart);
    EXPECT_TRUE(qvtest::PumpUntil([&] { return chart->HasData() && chart->GetCount() > 50; }, 10000));
    const quotesim::SimStock* s = server->Market().FindCode(quotesim::SIM_SH, QvToUtf8(code));
    ASSERT_NE(nullptr, s);
    const auto trades = server->Market().Trades(*s, 60);
    EXPECT_FLOAT_EQ(trades[30].price, chart->Minute(30).price);
    qvtest::PumpUntil([] { return false; }, 100);
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "IntradayProgram_Chart");

    // Esc in the chart: back to the page before.
    chart->SetFocus();
    chart->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ("分类报价", ActivePage(frame));

    theApp.m_bQuitRequested = 1;
    frame->PostMessage(WM_CLOSE);
    ASSERT_TRUE(qvtest::PumpUntil([] { return WaitForSingleObject(theApp.m_hExitEvent, 0) == WAIT_OBJECT_0; }, 10000));
    theApp.m_pMainWnd = nullptr;
}
