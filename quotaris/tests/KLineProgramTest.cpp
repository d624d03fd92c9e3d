// The K-line chart in the real program against quotesim on loopback: the page "个股分析" shows
// the unit; a security opened by keyboard fills it with quotesim's day bars and its standing
// quote; a pushed round moves the newest bar; the 5-minute command brings minute bars without a
// negative volume; the layout is saved at the close and restored by the next unit.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "platform/Handles.h"
#include "platform/Sync.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineEnv.h"
#include "quotaris/analysis/KLineTipWnd.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/market/MarketServer.h"

namespace {} // namespace

class KLineProgramTest : public ProgramFixture
{};

TEST_F(KLineProgramTest, OpensFillsFollowsPushesAndKeepsTheLayout)
{
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);
    CKLineWnd* unit = FindKLineUnit(frame);
    ASSERT_NE(nullptr, unit) << "the page 个股分析 holds the K-line unit";
    EXPECT_EQ(3, unit->GetShownRowCount()) << "TECHLIST=11|12|";
    unit->SetExRightsMode(0);

    // A security by keyboard: the unit asks the engine and quotesim's day bars fill it.
    const quotesim::SimStock* s = server->Market().FindCode(quotesim::SIM_SH, "600010");
    ASSERT_NE(nullptr, s);
    const auto& days = server->Market().DayBars(*s);
    frame->ExecuteKeyboardCommand(2, MARKET_SH, u"600010", nullptr);
    CATTLineView* pane = unit->GetCurView();
    ASSERT_TRUE(
        qvtest::PumpUntil([&] { return pane->m_strCode == u"600010" && pane->m_nBarCount >= int(days.size()); }, 10000))
        << pane->m_nBarCount << " of " << days.size();
    CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr);
    const _ReqDataMsg* standing = engine->GetSlot(pane->m_nPushAsk);
    ASSERT_NE(nullptr, standing);
    const int standingType = standing->nType;
    EXPECT_EQ(15, standingType);
    EXPECT_EQ(days.back().date, pane->m_pBars[days.size() - 1].date);
    EXPECT_EQ(int(days.back().close * 10000 + 0.5f), pane->m_pBars[days.size() - 1].close);
    EXPECT_EQ(pane->m_nBarCount, unit->Pane(1)->m_nBarCount) << "the rows share the bars";

    // A pushed round reaches the newest bar.
    server->PushRound();
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] {
            const QUOTEREC* r = frame->Find(u"600010", MARKET_SH);
            return r && r->time != 0 && pane->m_nBarCount > 0 &&
                   pane->m_pBars[pane->m_nBarCount - 1].close == int(r->latest * 10000 + 0.5f);
        },
        10000));
    qvtest::PumpMessages();
    for (int i = 0; i < pane->m_nBarCount; ++i)
        ASSERT_GT(pane->m_pBars[i].low, 0) << "day bar " << i << " of quotesim has a price";
    EXPECT_GE(pane->AxisParam().nLastVisible, pane->m_nBarCount - 2) << "the newest bars are shown";
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "KLineProgram_DayBars_1920x1080");

    // The 5-minute command: minute bars of the last days and today, none with a negative volume.
    pane->SendMessage(WM_COMMAND, ID_PERIOD_MIN5, 0);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return pane->m_nDataKind == 8 && pane->m_nBarCount > 48; }, 10000));
    for (int i = 0; i < pane->m_nBarCount; ++i) {
        ASSERT_GE(pane->m_pBars[i].volume, 0) << i;
        ASSERT_GT(pane->m_pBars[i].close, 0) << i;
    }
    // F8 from five minutes goes on to 15 minutes.
    qvtest::Key(pane->GetSafeHwnd(), VK_F8);
    EXPECT_EQ(15, pane->m_nPeriod);
    pane->SendMessage(WM_COMMAND, ID_PERIOD_DAY, 0);

    // The drawing-tool commands and the value-popup flag live on the main frame.
    unit->SendMessage(WM_COMMAND, ID_TOOL_TREND_LINE, 0);
    EXPECT_EQ(ID_TOOL_TREND_LINE, frame->m_nCurTool);
    EXPECT_EQ(1, frame->m_bToolDrawing);
    unit->SendMessage(WM_COMMAND, ID_TOOL_POINTER, 0);
    EXPECT_EQ(ID_TOOL_POINTER, frame->m_nCurTool);
    EXPECT_EQ(0, frame->m_bToolDrawing);
    kline::Shared().nToolId = ID_TOOL_HORIZONTAL_LINE; // the panes' view of the same member
    EXPECT_EQ(ID_TOOL_HORIZONTAL_LINE, frame->m_nCurTool);
    frame->m_nCurTool = ID_TOOL_POINTER;
    EXPECT_EQ(UINT(ID_TOOL_POINTER), kline::Shared().nToolId);
    unit->m_bSelectMode = false;
    const CPoint press(pane->BarToX(pane->AxisParam().nFirstVisible + 5), 100);
    qvtest::Click(pane->GetSafeHwnd(), press.x, press.y);
    EXPECT_EQ(1, frame->m_bDetailShown) << "a press outside selection mode shows the popup";
    qvtest::Key(pane->GetSafeHwnd(), VK_ESCAPE);
    EXPECT_EQ(0, frame->m_bDetailShown);

    // A tip goes when the main window loses the activation.
    KLINE_TIP tip;
    tip.x = press.x;
    tip.y = press.y;
    tip.strText = u"区间\n";
    unit->m_pTips[0]->ShowTip(tip);
    ASSERT_TRUE(unit->m_pTips[0]->m_bShown);
    frame->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(unit->m_pTips[0]->m_bShown);
    EXPECT_FALSE(unit->m_pTips[0]->IsWindowVisible());

    // The close saves the layout; a new unit restores it.
    unit->SetSubRowCount(4);
    theApp.m_bQuitRequested = 1;
    frame->PostMessage(WM_CLOSE);
    ASSERT_TRUE(qvtest::PumpUntil([] { return WaitForSingleObject(theApp.m_hExitEvent, 0) == WAIT_OBJECT_0; }, 10000));
    theApp.m_pMainWnd = nullptr;
    ASSERT_TRUE(std::filesystem::exists(PathOf("TechData.dat")));
    EXPECT_EQ(180256u, std::filesystem::file_size(PathOf("TechData.dat")));
    CWnd host;
    host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0);
    CKLineWnd again;
    ASSERT_TRUE(again.Create(&host, nullptr));
    theApp.m_bLoggedOn = 1;
    again.Init(u"");
    theApp.m_bLoggedOn = 0;
    EXPECT_EQ(4, again.GetShownRowCount());
    EXPECT_EQ(CString(u"600010"), again.GetCurView()->m_strCode);
    again.DestroyWindow();
    host.DestroyWindow();
}
