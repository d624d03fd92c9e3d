// The K-line chart in the real program against quotesim on loopback: the page "个股分析" shows
// the unit; a security opened by keyboard fills it with quotesim's day bars and its standing
// quote; a pushed round moves the newest bar; the 5-minute command brings minute bars without a
// negative volume; the layout is saved at the close and restored by the next unit.
#include <algorithm>
#include <chrono>
#include <cstring>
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

namespace {

// What the shown rows' figures computed: per figure its bar count, its valid-row ranges, its rows
// and the bars it keeps of its own (the price chart's), byte for byte.
std::vector<std::string> FigureBytes(CKLineWnd* unit)
{
    std::vector<std::string> out;
    for (int r = 0; r < unit->GetShownRowCount(); ++r) {
        CATTLineView* pane = unit->Pane(r);
        for (INT_PTR k = 0; k < pane->m_arrFigures.GetSize(); ++k) {
            const CATTFigure* f = pane->m_arrFigures[k];
            const size_t n = size_t(std::max(0, f->m_nBarCount));
            std::string s(reinterpret_cast<const char*>(&f->m_nBarCount), sizeof f->m_nBarCount);
            s.append(reinterpret_cast<const char*>(f->m_property.nBegin), sizeof f->m_property.nBegin);
            s.append(reinterpret_cast<const char*>(f->m_property.nEnd), sizeof f->m_property.nEnd);
            if (f->m_pRows)
                s.append(reinterpret_cast<const char*>(f->m_pRows), n * sizeof(FENXIDATA));
            if (f->m_pBars && f->m_pBars != pane->m_pBars)
                s.append(reinterpret_cast<const char*>(f->m_pBars), n * sizeof(UNIKDATA));
            out.push_back(std::move(s));
        }
    }
    return out;
}

std::vector<std::vector<uint32_t>> PanePixels(CKLineWnd* unit)
{
    std::vector<std::vector<uint32_t>> out;
    for (int r = 0; r < unit->GetShownRowCount(); ++r)
        out.push_back(qvtest::ClientPixels(unit->Pane(r)->GetSafeHwnd()));
    return out;
}

// The start page's chart unit once its security's bars are in (more than 30 of them), or nullptr.
CKLineWnd* LoadedStartChart(CMainFrame* frame)
{
    CKLineWnd* unit = frame != nullptr ? FindKLineUnit(frame) : nullptr;
    if (unit == nullptr)
        return nullptr;
    CATTLineView* pane = unit->GetCurView();
    return qvtest::PumpUntil([&] { return pane->m_nDataState == 2 && pane->m_nBarCount > 30; }, 10000) ? unit : nullptr;
}

} // namespace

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

// The list page over the start page: a push that moves the chart's newest bar computes no
// indicator while the chart is covered; back on top (Esc), the chart's figures and pixels are
// those a fresh refresh gives.
TEST_F(KLineProgramTest, ACoveredChartComputesNoIndicatorAtAPushAndComesBackAsAFreshRefreshDrawsIt)
{
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);
    CKLineWnd* unit = LoadedStartChart(frame);
    ASSERT_NE(nullptr, unit);
    CATTLineView* pane = unit->GetCurView();
    auto newest = [&] { return pane->m_pBars[pane->m_nBarCount - 1]; };
    // Rounds at minutes of their own until the security's newest bar moves.
    int minute = 100;
    auto pushUntilMoved = [&] {
        const UNIKDATA before = newest();
        for (int i = 0; i < 5; ++i) {
            server->FixMinute(++minute);
            server->PushRound();
            if (qvtest::PumpUntil(
                    [&] { return std::memcmp(&before, &pane->m_pBars[pane->m_nBarCount - 1], sizeof before) != 0; },
                    3000)) {
                qvtest::PumpMessages();
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(pushUntilMoved());
    EXPECT_FALSE(unit->m_bPanesStale) << "shown, the chart follows at once";

    CMDIChildWnd* startPage = frame->MDIGetActive();
    frame->SendMessage(WM_COMMAND, ID_QUOTES_SH_A, 0);
    qvtest::PumpMessages();
    ASSERT_NE(startPage, frame->MDIGetActive());
    ASSERT_TRUE(unit->IsWindowVisible()) << "covered by the list page, not hidden";
    const std::vector<std::string> before = FigureBytes(unit);
    const auto coveredPixels = PanePixels(unit);
    ASSERT_TRUE(pushUntilMoved());
    EXPECT_TRUE(unit->m_bPanesStale);
    EXPECT_TRUE(before == FigureBytes(unit)) << "no indicator computed under the list page";

    frame->ReturnToPrevPage();
    qvtest::PumpMessages();
    ASSERT_EQ(startPage, frame->MDIGetActive());
    EXPECT_FALSE(unit->m_bPanesStale);
    const std::vector<std::string> back = FigureBytes(unit);
    const auto backPixels = PanePixels(unit);
    EXPECT_TRUE(coveredPixels != backPixels) << "the chart paints the bar that moved";
    unit->RefreshAllPanes();
    for (int r = 0; r < unit->GetShownRowCount(); ++r)
        unit->Pane(r)->UpdateWindow();
    EXPECT_TRUE(FigureBytes(unit) == back) << "the figures of a fresh refresh";
    EXPECT_TRUE(PanePixels(unit) == backPixels) << "the pixels of a fresh refresh";
}

// The start page's chart from a fresh start, and today's bar added by quotesim's first minute
// while the chart shows (false) or lies under the list page (true): every row keeps the main
// row's time axis, first bar, last bar, blank places and pitch, the newest bar in sight.
class KLineTodayBarTest : public ProgramFixture, public ::testing::WithParamInterface<bool>
{};

TEST_P(KLineTodayBarTest, EveryRowShowsTheBarsOfTheMainRowAtTheSameX)
{
    const bool covered = GetParam();
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);
    CKLineWnd* unit = LoadedStartChart(frame);
    ASSERT_NE(nullptr, unit);
    CATTLineView* pane = unit->GetCurView();
    qvtest::PumpMessages();
    ASSERT_EQ(pane, unit->Pane(0));
    auto inStep = [&](const char* when) {
        const AXISPARAM& m = pane->AxisParam();
        const int newest = int(unit->m_arrTimeAxis.GetSize()) - 1;
        EXPECT_EQ(pane->m_nBarCount - 1, newest) << when;
        EXPECT_LE(m.nFirstVisible, newest) << when;
        EXPECT_GE(m.nLastVisible, newest) << when << ": the newest bar in sight";
        for (int r = 1; r < unit->GetShownRowCount(); ++r) {
            CATTLineView* p = unit->Pane(r);
            const AXISPARAM& a = p->AxisParam();
            EXPECT_EQ(m.nBarCount, a.nBarCount) << when << ", row " << r;
            EXPECT_EQ(m.nFirstVisible, a.nFirstVisible) << when << ", row " << r;
            EXPECT_EQ(m.nLastVisible, a.nLastVisible) << when << ", row " << r;
            EXPECT_EQ(m.nBlankBars, a.nBlankBars) << when << ", row " << r;
            EXPECT_EQ(m.dPitch, a.dPitch) << when << ", row " << r;
            EXPECT_EQ(pane->BarToX(newest), p->BarToX(newest)) << when << ", row " << r;
        }
    };
    inStep("fresh start");

    const int before = pane->m_nBarCount;
    CMDIChildWnd* startPage = frame->MDIGetActive();
    if (covered) {
        frame->SendMessage(WM_COMMAND, ID_QUOTES_SH_A, 0);
        qvtest::PumpMessages();
        ASSERT_NE(startPage, frame->MDIGetActive());
    }
    int minute = 60;
    for (int i = 0; i < 5 && pane->m_nBarCount == before; ++i) {
        server->FixMinute(++minute);
        server->PushRound();
        qvtest::PumpUntil([&] { return pane->m_nBarCount != before; }, 3000);
    }
    ASSERT_EQ(before + 1, pane->m_nBarCount) << "today's bar";
    qvtest::PumpMessages();
    if (covered) {
        frame->ReturnToPrevPage();
        qvtest::PumpMessages();
        ASSERT_EQ(startPage, frame->MDIGetActive());
    }
    inStep("today's bar added");
}

INSTANTIATE_TEST_SUITE_P(ShownOrCovered, KLineTodayBarTest, ::testing::Bool());
