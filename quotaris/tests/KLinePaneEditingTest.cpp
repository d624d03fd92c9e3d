// The chart pane's own mouse and menu, through real input: a trend line placed by press, drag and
// release (and by a click alone), a node and a whole figure moved, a locked figure that keeps its
// place, Delete sparing the program's marks, an indicator picked up and carried with cursor 144,
// the title's waiting texts, the hover text, and the context menu's items and check marks in a
// few states. PNG for a person: a pane with a figure selected and its tip.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <map>

#include "platform/Conversions.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "platform/Resources.h"
#include "platform/Threads.h"
#include "quotaris/analysis/KLineTipWnd.h"
#include "quotaris/drawtools/FigureCommon.h"
#include "quotaris/drawtools/FigureSignalMarks.h"
#include "quotaris/drawtools/FigureText.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/tests/KLineFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/WindowSnapshot.h"

using namespace klinetest;

namespace {

RECT Chart(CATTLineView* p) { return RECT {p->m_nAreaLeft, p->m_nAreaTop, p->m_nAreaRight, p->m_nAreaBottom}; }

// A y at x where indicator `only` (-1: any) is hit, or none is when `hit` is false; -1 when none.
int ScanY(CATTLineView* p, int x, bool hit, int only = -1)
{
    RECT chart = Chart(p);
    for (int y = p->m_nAreaTop + 2; y < p->m_nAreaBottom - 2; ++y) {
        bool any = false;
        for (INT_PTR i = 0; i < p->m_arrFigures.GetSize() && !any; ++i)
            if (only < 0 || i == only)
                any = p->m_arrFigures[i]->HitTest(CPoint(x, y), &chart, &p->AxisParam()) >= 0;
        if (any == hit)
            return y;
    }
    return -1;
}

CPoint NodePixel(CBaseFigure* f, int node) { return static_cast<CDrawFigure*>(f)->PixelOf(f->m_arrPoints[node]); }

std::function<void()> g_inMenu;
void CALLBACK RunInMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(0, id);
    if (g_inMenu)
        g_inMenu();
}

struct MenuItem
{
    CString text;
    bool checked;
};

// The items of an open menu by id, submenus included.
void ReadMenu(HMENU menu, std::map<UINT, MenuItem>& out)
{
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            ReadMenu(sub, out);
            continue;
        }
        const UINT id = ::GetMenuItemID(menu, i);
        WCHAR text[128] = {};
        ::GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
        out[id] = {CString(text), (::GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_CHECKED) != 0};
    }
}

class PaneEditingTest : public KLineTest
{
protected:
    void SetUp() override
    {
        KLineTest::SetUp();
        kline::Shared().nToolId = ID_TOOL_POINTER;
        WriteDays(u"600000", 200);
        MakeUnit(1000, 700);
        unit->Init(u"TECHLIST=12|;");
        unit->SetStock(u"600000", MARKET_SH);
        qvtest::PumpMessages();
    }
    void TearDown() override
    {
        kline::Shared().nToolId = ID_TOOL_POINTER;
        KLineTest::TearDown();
    }

    HWND MainHwnd() { return Main()->GetSafeHwnd(); }
    int BarX(int fromFirst) { return Main()->BarToX(Main()->AxisParam().nFirstVisible + fromFirst); }

    // A trend line by real input from bar a to bar b of the visible bars, at a y free of lines.
    CBaseFigure* DrawTrendLine(int a, int b)
    {
        unit->SendMessage(WM_COMMAND, ID_TOOL_TREND_LINE, 0);
        const int x1 = BarX(a), x2 = BarX(b);
        const int y1 = Main()->m_nAreaBottom - 60, y2 = Main()->m_nAreaTop + 60;
        qvtest::Drag(MainHwnd(), x1, y1, x2, y2);
        return Main()->m_arrDrawFigures.GetSize() ? Main()->m_arrDrawFigures[Main()->m_arrDrawFigures.GetSize() - 1]
                                                  : nullptr;
    }

    // Runs `look` while the context menu of a right click at (x, y) of `pane` is open.
    bool RightClickMenu(CATTLineView* pane, int x, int y, std::map<UINT, MenuItem>& items)
    {
        bool shown = false;
        g_inMenu = [&] {
            if (pane->m_hContextMenu) {
                shown = true;
                ReadMenu(pane->m_hContextMenu, items);
            }
            EndMenu();
        };
        SetTimer(0, 0, 30, &RunInMenu);
        qvtest::Click(pane->GetSafeHwnd(), x, y, 2);
        g_inMenu = nullptr;
        return shown;
    }
};

} // namespace

TEST_F(PaneEditingTest, ATrendLineIsPlacedByPressDragAndReleaseAndTheToolReturnsToThePointer)
{
    CBaseFigure* f = DrawTrendLine(10, 30);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(FIGURE_SINGLELINE, f->m_nKind);
    EXPECT_EQ(1, f->m_nID);
    const AXISPARAM& a = Main()->AxisParam();
    EXPECT_EQ(a.nFirstVisible + 10, f->m_arrPoints[0].index);
    EXPECT_EQ(a.nFirstVisible + 30, f->m_arrPoints[1].index);
    // Settled: selected, not following the mouse, dated from its bars.
    EXPECT_TRUE(f->m_bSelected);
    EXPECT_FALSE(f->m_bHighlighted);
    EXPECT_EQ(0, f->m_nDrawMode);
    EXPECT_EQ(255, f->m_byActiveNode);
    EXPECT_EQ(Main()->m_pBars[f->m_arrPoints[1].index].date, f->m_arrPoints[1].date);
    EXPECT_EQ(UINT(ID_TOOL_POINTER), kline::Shared().nToolId);
    EXPECT_FALSE(Main()->m_bPlacing);
    EXPECT_EQ(0, ::GetCapture());

    // A click alone leaves a line whose two points coincide; its tag is the next free one.
    unit->SendMessage(WM_COMMAND, ID_TOOL_TREND_LINE, 0);
    const int x = BarX(50), y = ScanY(Main(), x, false);
    qvtest::Click(MainHwnd(), x, y);
    ASSERT_EQ(2, Main()->m_arrDrawFigures.GetSize());
    CBaseFigure* g = Main()->m_arrDrawFigures[1];
    EXPECT_EQ(2, g->m_nID);
    EXPECT_EQ(g->m_arrPoints[0].index, g->m_arrPoints[1].index);
    EXPECT_EQ(g->m_arrPoints[0].value, g->m_arrPoints[1].value);
    EXPECT_EQ(UINT(ID_TOOL_POINTER), kline::Shared().nToolId);
    // Tags are per kind and the smallest free one comes back.
    EXPECT_EQ(1, unit->NextFigureTag(FIGURE_HORIZLINE));
    delete Main()->m_arrDrawFigures[0];
    Main()->m_arrDrawFigures.RemoveAt(0);
    EXPECT_EQ(1, unit->NextFigureTag(FIGURE_SINGLELINE));
}

TEST_F(PaneEditingTest, NodesAndFiguresMoveButALockedFigureKeepsItsPlace)
{
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "free");
        Main()->RemoveAllFigures(true);
        CBaseFigure* f = DrawTrendLine(10, 30);
        ASSERT_NE(nullptr, f);
        f->m_bLocked = locked;
        qvtest::PumpMessages();
        const int first = f->m_arrPoints[0].index, second = f->m_arrPoints[1].index;
        const double pitch = Main()->AxisParam().dPitch;

        // The second node, five bars to the right.
        const CPoint node = NodePixel(f, 1);
        qvtest::Drag(MainHwnd(), node.x, node.y, node.x + int(5 * pitch), node.y);
        EXPECT_EQ(first, f->m_arrPoints[0].index);
        EXPECT_EQ(locked ? second : second + 5, f->m_arrPoints[1].index);
        qvtest::PumpMessages();

        // The body, from its middle, ten bars to the right: both points go.
        const int nowSecond = f->m_arrPoints[1].index;
        const CPoint a = NodePixel(f, 0), b = NodePixel(f, 1);
        const CPoint mid((a.x + b.x) / 2, (a.y + b.y) / 2);
        // One move: the tools' parallel move rounds each step to whole bars.
        qvtest::MouseDown(MainHwnd(), mid.x, mid.y);
        qvtest::MouseMove(MainHwnd(), mid.x + int(10 * pitch + 0.5), mid.y, true);
        qvtest::MouseUp(MainHwnd(), mid.x + int(10 * pitch + 0.5), mid.y);
        const int shift = f->m_arrPoints[0].index - first;
        EXPECT_EQ(shift, f->m_arrPoints[1].index - nowSecond);
        if (locked)
            EXPECT_EQ(0, shift);
        else
            EXPECT_NEAR(10, shift, 1);
        // Picked either way: a locked figure is selected, only not moved.
        EXPECT_TRUE(f->m_bSelected);
        EXPECT_FALSE(f->m_bHighlighted);
        EXPECT_FALSE(Main()->m_bFigureMove || Main()->m_bNodeMove);
        EXPECT_EQ(0, ::GetCapture());
    }
}

TEST_F(PaneEditingTest, DeleteTakesTheSelectedFigureAndWithNothingSelectedSparesTheMarks)
{
    // Marks of the program (kinds 11, 12, 14) between two drawn lines.
    CBaseFigure* line1 = DrawTrendLine(10, 20);
    ASSERT_NE(nullptr, line1);
    for (int kind : {FIGURE_TRADEARROW, FIGURE_SPLITSIG, FIGURE_EXCHSIG}) {
        CBaseFigure* mark = new TestTool;
        mark->m_nKind = kind;
        mark->m_bLocked = true;
        mark->m_bSelected = 1; // a selected mark is never taken as the selection
        Main()->m_arrDrawFigures.Add(mark);
    }
    CBaseFigure* line2 = DrawTrendLine(40, 60);
    line1->m_bSelected = 0;
    ASSERT_EQ(5, Main()->m_arrDrawFigures.GetSize());
    EXPECT_EQ(4, Main()->FirstSelectedFigure());

    Main()->SetFocus();
    qvtest::Key(MainHwnd(), VK_DELETE);
    ASSERT_EQ(4, Main()->m_arrDrawFigures.GetSize());
    EXPECT_EQ(line1, Main()->m_arrDrawFigures[0]);
    // The first remaining figure that is not a trade or ex-rights mark is selected next.
    EXPECT_TRUE(line1->m_bSelected);
    (void)line2;

    line1->m_bSelected = 0;
    qvtest::Key(MainHwnd(), VK_DELETE);
    ASSERT_EQ(3, Main()->m_arrDrawFigures.GetSize());
    const int kept[] = {FIGURE_TRADEARROW, FIGURE_SPLITSIG, FIGURE_EXCHSIG};
    for (INT_PTR i = 0; i < 3; ++i)
        EXPECT_EQ(kept[i], Main()->m_arrDrawFigures[i]->m_nKind);
}

TEST_F(PaneEditingTest, AnIndicatorLineIsCarriedWithItsCursorAndDroppedOnRelease)
{
    CATTLineView* macd = unit->Pane(1);
    ASSERT_EQ(DWORD(12), macd->m_arrFigures[0]->GetATT());
    const int x = macd->BarToX(macd->AxisParam().nFirstVisible + 40);
    const int y = ScanY(macd, x, true, 0);
    ASSERT_GE(y, 0);
    qvtest::MouseDown(macd->GetSafeHwnd(), x, y);
    EXPECT_TRUE(macd->m_bDragIndicator);
    EXPECT_EQ(0, macd->m_nSelFigure);
    EXPECT_EQ(macd->GetSafeHwnd(), ::GetCapture());
    const HCURSOR carry = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(144));
    ASSERT_NE(HCURSOR(0), carry);
    EXPECT_EQ(carry, ::GetCursor());
    // Carried over the price chart: the cursor stays.
    qvtest::MouseMove(macd->GetSafeHwnd(), x, -50, true);
    EXPECT_EQ(carry, ::GetCursor());
    qvtest::MouseUp(macd->GetSafeHwnd(), x, -50);
    EXPECT_FALSE(macd->m_bDragIndicator);
    EXPECT_EQ(0, ::GetCapture());
    EXPECT_NE(carry, ::GetCursor());
    // The unit's cursor mode did not start: the press was the pane's.
    EXPECT_EQ(0, unit->m_nCursorMode);
}

TEST_F(PaneEditingTest, TitlesSayWhenThereIsNoDataAndHoverTextsGiveTheBar)
{
    const struct
    {
        int state;
        const char16_t* title;
    } cases[] = {{0, u"等待数据···"}, {1, u"没有数据···"}};
    CATTLineView* macd = unit->Pane(1);
    for (const auto& c : cases) {
        macd->m_nDataState = c.state;
        macd->BuildTitle();
        ASSERT_EQ(1, macd->m_TitleItems.GetSize());
        EXPECT_EQ(CString(c.title), macd->m_TitleItems[0].strText);
    }
    macd->m_nDataState = 2;
    macd->BuildTitle();
    EXPECT_NE(CString(u"没有数据···"), macd->m_TitleItems[0].strText);

    CString text;
    const int x = BarX(20);
    EXPECT_TRUE(Main()->GetHoverText(x, 100, text));
    // The security's line, then the price chart's date lines and values.
    EXPECT_EQ(0, text.Find(u" 600000\n"));
    const int bar = Main()->AxisParam().nFirstVisible + 20;
    const int d = Main()->m_pBars[bar].date;
    CString date;
    date.Format(u"%d", d / 10000);
    EXPECT_GT(text.Find(date), 0) << QvToUtf8(text.GetString());
    CRect rc;
    Main()->GetClientRect(&rc);
    EXPECT_FALSE(Main()->GetHoverText(x, rc.bottom + 5, text));
    EXPECT_EQ(CString(u" "), text);
}

TEST_F(PaneEditingTest, TheContextMenuFitsTheLineUnderTheMouseAndTheUnitsState)
{
    unit->Init(u"TECHLIST=12|13|;");
    unit->SetStock(u"600000", MARKET_SH);
    qvtest::PumpMessages();
    ASSERT_EQ(3, unit->GetShownRowCount());
    CATTLineView* macd = unit->Pane(1);

    // On the candles: no parameter or delete items.
    const int x = BarX(40);
    const int yc = ScanY(Main(), x, true, 0);
    ASSERT_GE(yc, 0);
    std::map<UINT, MenuItem> items;
    ASSERT_TRUE(RightClickMenu(Main(), x, yc, items));
    EXPECT_EQ(0u, items.count(26));
    EXPECT_EQ(0u, items.count(27));
    EXPECT_TRUE(items[ID_LAYOUT_3].checked); // 3画面
    EXPECT_FALSE(items[ID_LAYOUT_2].checked);
    EXPECT_TRUE(items[ID_PERIOD_DAY].checked);   // 日线
    EXPECT_TRUE(items[ID_STYLE_CANDLE].checked); // 蜡烛线
    EXPECT_TRUE(items[ID_AXIS_NORMAL].checked);  // 普通坐标
    EXPECT_FALSE(items[ID_NEXTDAY_HINT].checked);
    EXPECT_EQ(CString(u"ARBR"), items[ID_INDICATOR_ARBR].text);

    // On the MACD line: its name in both items, and the line is selected.
    const int xm = macd->BarToX(macd->AxisParam().nFirstVisible + 40);
    const int ym = ScanY(macd, xm, true, 0);
    ASSERT_GE(ym, 0);
    items.clear();
    ASSERT_TRUE(RightClickMenu(macd, xm, ym, items));
    EXPECT_EQ(CString(u"设置\"MACD\"参数"), items[26].text);
    EXPECT_EQ(CString(u"删除\"MACD\"指标"), items[27].text);
    EXPECT_EQ(0, macd->m_nSelFigure);
    EXPECT_GE(macd->m_arrFigures[0]->GetCurSel(), 0);

    // Commands from a lower row: the scale of the current pane, the hint mode, a layout.
    macd->SendMessage(WM_COMMAND, ID_AXIS_LOG, 0);
    EXPECT_EQ(1, Main()->AxisParam().nMode);
    macd->SendMessage(WM_COMMAND, ID_NEXTDAY_HINT, 0);
    macd->SendMessage(WM_COMMAND, ID_LAYOUT_2, 0);
    EXPECT_EQ(2, unit->GetShownRowCount());
    items.clear();
    ASSERT_TRUE(RightClickMenu(Main(), x, ScanY(Main(), x, false), items));
    EXPECT_TRUE(items[ID_AXIS_LOG].checked);
    EXPECT_FALSE(items[ID_AXIS_NORMAL].checked);
    EXPECT_TRUE(items[ID_NEXTDAY_HINT].checked);
    EXPECT_TRUE(items[ID_LAYOUT_2].checked);
    macd->SendMessage(WM_COMMAND, ID_NEXTDAY_HINT, 0);
    EXPECT_FALSE(CATTLineView::NextDayHintMode());

    // Deleting the only indicator of a lower row removes the row; the price chart stays.
    macd->m_nSelFigure = 0;
    macd->SendMessage(WM_COMMAND, ID_DELETE_INDICATOR, 0);
    EXPECT_EQ(1, unit->GetShownRowCount());
    Main()->m_nSelFigure = 0;
    Main()->SendMessage(WM_COMMAND, ID_DELETE_INDICATOR, 0);
    EXPECT_EQ(DWORD(10), Main()->m_arrFigures[0]->GetATT());

    // In cursor mode the right button ends it and no menu opens.
    unit->SetCursorMode(1);
    items.clear();
    EXPECT_FALSE(RightClickMenu(Main(), x, ScanY(Main(), x, false), items));
    EXPECT_EQ(0, unit->m_nCursorMode);
}

TEST_F(PaneEditingTest, PictureOfAPaneWithASelectedFigureAndItsTip)
{
    CBaseFigure* f = DrawTrendLine(20, 120);
    ASSERT_NE(nullptr, f);
    qvtest::PumpMessages();
    // Pressing the line asks for its tip in the unit's plain tip window, after 400 ms.
    const CPoint a = NodePixel(f, 0), b = NodePixel(f, 1);
    const CPoint mid((a.x + b.x) / 2, (a.y + b.y) / 2);
    qvtest::MouseDown(MainHwnd(), mid.x, mid.y);
    EXPECT_TRUE(unit->m_pTips[1]->m_bPending);
    CString tip;
    ASSERT_TRUE(f->GetTipText(mid, tip));
    EXPECT_EQ(tip, unit->m_pTips[1]->m_strText);
    // The release hides it and leaves the line selected with its nodes.
    qvtest::MouseUp(MainHwnd(), mid.x, mid.y);
    EXPECT_FALSE(unit->m_pTips[1]->IsWindowVisible());
    EXPECT_TRUE(f->m_bSelected);
    // The tip as it shows while the line is held.
    KLINE_TIP show;
    CPoint at = mid;
    Main()->ClientToScreen(&at);
    unit->ScreenToClient(&at);
    show.x = at.x;
    show.y = at.y;
    show.strText = tip;
    unit->m_pTips[1]->ShowTip(show);
    qvtest::PumpMessages();
    EXPECT_TRUE(unit->m_pTips[1]->IsWindowVisible());
    qvtest::SaveWindowPng(unit->GetSafeHwnd(), "KLinePane_SelectedTrendLine");
    qvtest::SaveWindowPng(unit->m_pTips[1]->GetSafeHwnd(), "KLinePane_TrendLineTip");
}

TEST_F(PaneEditingTest, TheExchangeMarkSitsOnTheHighOfItsDayAndComesIntoView)
{
    CATTLineView* p = Main();
    p->SetShowRange(150, 199);
    ASSERT_GT(p->AxisParam().nFirstVisible, 20);
    const int date = p->m_pBars[20].date;
    p->PlaceExchangeMark(date, u"主力", u"1.5", u"2.5", true);
    ASSERT_EQ(1, p->m_arrDrawFigures.GetSize());
    CBaseFigure* mark = p->m_arrDrawFigures[0];
    EXPECT_EQ(FIGURE_EXCHSIG, mark->m_nKind);
    EXPECT_TRUE(mark->m_bLocked);
    EXPECT_EQ(20, mark->m_arrPoints[0].index);
    EXPECT_EQ(p->m_pBars[20].high, mark->m_arrPoints[0].value);
    CString expected;
    expected.Format(u"日期:%d/%02d/%02d\n主力\n买入:1.5万\n卖出:2.5万\n", date / 10000, date / 100 % 100, date % 100);
    EXPECT_EQ(expected, static_cast<CFigureExchSig*>(mark)->m_strText);
    const AXISPARAM& a = p->AxisParam();
    EXPECT_LE(a.nFirstVisible, 20);
    EXPECT_GE(a.nLastVisible, 20);

    // Another day moves the single mark there, with the texts remembered.
    p->PlaceExchangeMark(p->m_pBars[30].date, u"", u"", u"", false);
    ASSERT_EQ(1, p->m_arrDrawFigures.GetSize());
    EXPECT_EQ(30, p->m_arrDrawFigures[0]->m_arrPoints[0].index);
    EXPECT_NE(-1, static_cast<CFigureExchSig*>(p->m_arrDrawFigures[0])->m_strText.Find(u"买入:1.5万"));
    // A date not on the axis removes the mark and places none; so does -1.
    p->PlaceExchangeMark(19990104, u"", u"", u"", false);
    EXPECT_EQ(0, p->m_arrDrawFigures.GetSize());
    p->PlaceExchangeMark(p->m_pBars[30].date, u"", u"", u"", false);
    p->PlaceExchangeMark(-1, u"", u"", u"", false);
    EXPECT_EQ(0, p->m_arrDrawFigures.GetSize());
}

TEST_F(PaneEditingTest, TheSelectedDateIsBroadcastOncePerDateAndPeriod)
{
    std::vector<std::vector<int32_t>> sent;
    SetBroadcastSink([&](UINT id, LPARAM param) {
        if (id == 35 && param) {
            const BYTE* rec = reinterpret_cast<const BYTE*>(param);
            std::vector<int32_t> v(12);
            memcpy(v.data(), rec + 24, 40); // later and earlier ends: y, m, d, h, min each
            memcpy(&v[10], rec + 64, 8);    // period type and length
            sent.push_back(v);
        }
    });
    CATTLineView* p = Main();
    p->m_nSelectedBar = 10;
    p->BroadcastSelectedDate();
    p->BroadcastSelectedDate();
    ASSERT_EQ(1u, sent.size());
    const int later = p->m_pBars[10].date, earlier = p->m_pBars[9].date;
    EXPECT_EQ(later / 10000, sent[0][0]);
    EXPECT_EQ(later % 100, sent[0][2]);
    EXPECT_EQ(earlier % 100, sent[0][7]);
    EXPECT_EQ(9, sent[0][10]);
    // The same date in another period is told again; a new bar too.
    p->m_nPeriod = 2;
    p->BroadcastSelectedDate();
    p->m_nSelectedBar = 11;
    p->BroadcastSelectedDate();
    EXPECT_EQ(3u, sent.size());
    // The first bar has no bar before it.
    p->m_nSelectedBar = 0;
    p->BroadcastSelectedDate();
    ASSERT_EQ(4u, sent.size());
    EXPECT_EQ(0, sent[3][5]);
}

namespace {
// A mark that is hit wherever it is pressed.
class HitMark : public TestTool
{
public:
    bool HitTest(CPoint) override { return true; }
};
} // namespace

TEST_F(PaneEditingTest, DoubleClickingAMinuteSignalMarkInADayChartSwitchesToFifteenMinutes)
{
    HitMark* mark = new HitMark;
    mark->m_nKind = FIGURE_MINSIG;
    mark->m_bLocked = true;
    Main()->m_arrDrawFigures.Add(mark);
    const int x = BarX(30), y = ScanY(Main(), x, false);
    qvtest::DoubleClick(MainHwnd(), x, y);
    EXPECT_EQ(8, Main()->m_nDataKind);
    EXPECT_EQ(15, Main()->m_nPeriod);
    // Locked: picked, never moved, and nothing is left following the mouse.
    EXPECT_FALSE(Main()->m_bFigureMove || Main()->m_bNodeMove);
    EXPECT_EQ(0, ::GetCapture());
}

TEST_F(PaneEditingTest, AFigureDraggedPastTheLeftEdgeScrollsTheChartUntilTheMouseIsBack)
{
    Main()->SetShowRange(100, 199);
    CBaseFigure* f = DrawTrendLine(10, 40);
    ASSERT_NE(nullptr, f);
    qvtest::PumpMessages();
    const CPoint a = NodePixel(f, 0), b = NodePixel(f, 1);
    const CPoint mid((a.x + b.x) / 2, (a.y + b.y) / 2);
    qvtest::MouseDown(MainHwnd(), mid.x, mid.y);
    ASSERT_TRUE(Main()->m_bFigureMove);
    const int before = Main()->AxisParam().nFirstVisible;
    qvtest::MouseMove(MainHwnd(), -5, mid.y, true);
    for (int waited = 0; waited < 2000 && Main()->AxisParam().nFirstVisible >= before - 3; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        qvtest::PumpMessages();
    }
    EXPECT_LT(Main()->AxisParam().nFirstVisible, before - 3);
    // Back inside: the scrolling stops.
    qvtest::MouseMove(MainHwnd(), mid.x, mid.y, true);
    const int stopped = Main()->AxisParam().nFirstVisible;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    qvtest::PumpMessages();
    EXPECT_EQ(stopped, Main()->AxisParam().nFirstVisible);
    qvtest::MouseUp(MainHwnd(), mid.x, mid.y);
    EXPECT_FALSE(Main()->m_bFigureMove);
}

// A diagonal drag in small steps with a live quote on the way: the figure ends where the pointer
// took it, and a later rebind of the bars keeps it there.
TEST_F(PaneEditingTest, ADraggedFigureStaysUnderThePointerThroughALiveQuoteAndKeepsWhereItWasReleased)
{
    QUOTEREC q {};
    q.market = MARKET_SH;
    strcpy(q.code, "600000");
    const UNIKDATA& newest = Main()->m_pBars[Main()->m_nBarCount - 1];
    const int d = newest.date;
    q.time = int32_t(CTime(d / 10000, d / 100 % 100, d % 100, 10, 30, 0).GetTime());
    q.open = newest.open / 10000.0f;
    q.latest = newest.close / 10000.0f;
    q.high = newest.high / 10000.0f;
    q.low = newest.low / 10000.0f;
    quotes->m_cacheSH.Append(q);
    struct
    {
        HWND window;
        CString code;
        int market;
    } update {0, u"600000", MARKET_SH};

    CBaseFigure* f = DrawTrendLine(10, 40);
    ASSERT_NE(nullptr, f);
    qvtest::PumpMessages();
    const CPoint a = NodePixel(f, 0), b = NodePixel(f, 1);
    const CPoint mid((a.x + b.x) / 2, (a.y + b.y) / 2);
    const double pitch = Main()->AxisParam().dPitch;
    const int bars = 15, dy = -40;
    const int dx = int(bars * pitch);
    qvtest::MouseDown(MainHwnd(), mid.x, mid.y);
    ASSERT_TRUE(Main()->m_bFigureMove);
    for (int step = 1; step <= 10; ++step) {
        qvtest::MouseMove(MainHwnd(), mid.x + dx * step / 10, mid.y + dy * step / 10, true);
        if (step == 5)
            unit->ProcessCommand(UCMD_QUOTEUPDATE, LPARAM(&update));
    }
    qvtest::MouseUp(MainHwnd(), mid.x + dx, mid.y + dy);
    ASSERT_FALSE(Main()->m_bFigureMove);
    const CPoint a2 = NodePixel(f, 0), b2 = NodePixel(f, 1);
    EXPECT_NEAR(a.x + dx, a2.x, pitch);
    EXPECT_NEAR(b.x + dx, b2.x, pitch);
    EXPECT_NEAR(a.y + dy, a2.y, 2);
    EXPECT_NEAR(b.y + dy, b2.y, 2);
    // The dates were taken at the release: a rebind puts the line where it was released.
    unit->ProcessCommand(UCMD_QUOTEUPDATE, LPARAM(&update));
    EXPECT_EQ(a2, NodePixel(f, 0));
    EXPECT_EQ(b2, NodePixel(f, 1));
}

TEST_F(PaneEditingTest, ATextNoteIsPlacedTypedAndFinishedByTheNextClick)
{
    unit->SendMessage(WM_COMMAND, ID_TOOL_TEXT, 0);
    const int x = BarX(30), y = ScanY(Main(), x, false);
    qvtest::Click(MainHwnd(), x, y);
    ASSERT_NE(nullptr, unit->m_pNote);
    ASSERT_NE(nullptr, unit->m_pNote->pFigure);
    EXPECT_EQ(FIGURE_TEXT, unit->m_pNote->pFigure->m_nKind);
    EXPECT_EQ(Main()->AxisParam().nFirstVisible + 30, unit->m_pNote->pFigure->m_arrPoints[0].index);
    qvtest::Key(MainHwnd(), 'A', u"a");
    qvtest::Key(MainHwnd(), 'B', u"b");
    EXPECT_EQ(CString(u"AB"), unit->m_pNote->strText);
    qvtest::PumpMessages();
    // The next click with the text tool finishes the note where it was placed.
    qvtest::Click(MainHwnd(), BarX(60), y);
    EXPECT_EQ(nullptr, unit->m_pNote);
    ASSERT_EQ(1, Main()->m_arrDrawFigures.GetSize());
    auto* note = static_cast<CFigureText*>(Main()->m_arrDrawFigures[0]);
    EXPECT_EQ(CString(u"AB"), note->m_strText);
    EXPECT_EQ(Main()->m_pBars[note->m_arrPoints[0].index].date, note->m_arrPoints[0].date);
    EXPECT_EQ(UINT(ID_TOOL_POINTER), kline::Shared().nToolId);
}

TEST_F(PaneEditingTest, ALowerRowsButtonsShowTheHandAndItsCloseBoxRemovesTheRow)
{
    CATTLineView* macd = unit->Pane(1);
    qvtest::PumpMessages();
    const CRect help(macd->m_rcTitleHot[0]), close(macd->m_rcTitleHot[1]);
    ASSERT_FALSE(close.IsRectEmpty());
    qvtest::MouseMove(macd->GetSafeHwnd(), help.CenterPoint().x, help.CenterPoint().y);
    EXPECT_EQ(::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(136)), ::GetCursor());
    ASSERT_EQ(2, unit->GetShownRowCount());
    qvtest::Click(macd->GetSafeHwnd(), close.CenterPoint().x, close.CenterPoint().y);
    EXPECT_EQ(1, unit->GetShownRowCount());
}

TEST_F(PaneEditingTest, DoubleClickingAnIndicatorLineOpensItsSettingsAndOkStoresThem)
{
    std::filesystem::create_directories(PathOf("profile/att"));
    std::filesystem::create_directories(PathOf("profile/info"));
    CATTLineView* macd = unit->Pane(1);
    const int x = macd->BarToX(macd->AxisParam().nFirstVisible + 40);
    const int y = ScanY(macd, x, true, 0);
    ASSERT_GE(y, 0);
    for (const UINT answer : {UINT(IDCANCEL), UINT(IDOK)}) {
        // A press on the line already selected is not a pick: start from none.
        unit->ClearSelections();
        bool opened = false;
        g_inMenu = [&] {
            if (HWND sheet = ::FindWindowW(nullptr, u"设置技术分析曲线")) {
                opened = true;
                ::SendMessageW(sheet, WM_COMMAND, answer, 0);
            }
        };
        SetTimer(0, 0, 50, &RunInMenu);
        qvtest::DoubleClick(macd->GetSafeHwnd(), x, y);
        g_inMenu = nullptr;
        EXPECT_TRUE(opened);
        EXPECT_EQ(answer == IDOK, std::filesystem::exists(PathOf("profile/att/12.pr")));
    }
    // The price chart has no settings sheet of its own.
    bool opened = false;
    g_inMenu = [&] { opened = ::FindWindowW(nullptr, u"设置技术分析曲线") != 0; };
    SetTimer(0, 0, 50, &RunInMenu);
    Main()->m_nSelFigure = 0;
    Main()->SendMessage(WM_COMMAND, ID_EDIT_PARAMS, 0);
    qvtest::PumpMessages();
    g_inMenu = nullptr;
    EXPECT_FALSE(opened);
}

TEST_F(PaneEditingTest, MenuCommandsReachTheUnitTheCurrentPaneAndTheFavourites)
{
    CATTLineView* macd = unit->Pane(1);
    // From a lower row: the style goes to the current pane.
    macd->SendMessage(WM_COMMAND, ID_STYLE_OHLC, 0);
    EXPECT_EQ(2, Main()->m_nMainStyle);
    macd->SendMessage(WM_COMMAND, ID_STYLE_CANDLE, 0);
    EXPECT_EQ(0, Main()->m_nMainStyle);
    // An indicator command shows its code; the volume row comes and goes.
    macd->SendMessage(WM_COMMAND, ID_INDICATOR_RSI, 0); // RSI
    bool rsi = false;
    for (int r = 0; r < unit->GetShownRowCount(); ++r)
        rsi = rsi || unit->Pane(r)->FindAnalysisTechnique(13);
    EXPECT_TRUE(rsi);
    const bool volume = unit->IsVolumeShown();
    macd->SendMessage(WM_COMMAND, ID_VOLUME_ROW, 0);
    EXPECT_NE(volume, unit->IsVolumeShown());

    // A favourite folder: the second addition of the security says so and changes nothing.
    auto* folder = new _ZIDING_STOCK_LIST_;
    folder->id = 0;
    quotes->m_arZiDing.Add(folder);
    qvtest::MessageBoxAnswers boxes({IDOK});
    Main()->SendMessage(WM_COMMAND, ID_FAVORITE_FIRST, 0);
    EXPECT_EQ(1, folder->members.GetSize());
    EXPECT_TRUE(boxes.Texts().empty());
    Main()->SendMessage(WM_COMMAND, ID_FAVORITE_FIRST, 0);
    EXPECT_EQ(1, folder->members.GetSize());
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ(std::u16string(u"该自选股文件夹中已经有此股票!"), boxes.Texts()[0]);
}
