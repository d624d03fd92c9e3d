// The K-line unit's cursor mode on a real display, with the pointer moved through the X server:
// held just beside the unit, within its height, the cursor scrolls every row one bar per tick
// towards its side (right: newer bars, left: older) until it comes back over the chart or Escape
// ends the mode. No window of the unit hears of the pointer's moves there (nor any of the
// program's beyond its windows), so only a real display shows whether the unit follows it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "quotaris/tests/KLineFixture.h"
#include "quotaris/xvfb/XvfbAppTest.h"

using qvtest::g_xDisplay;
using qvtest::Settle;

namespace {

void XMove(int x, int y) { qvtest::RunX(g_xDisplay, {"xdotool", "mousemove", std::to_string(x), std::to_string(y)}); }

class KLineCursorModeTest : public klinetest::KLineTest
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(g_xDisplay.empty()) << "the test main starts the X server";
        KLineTest::SetUp();
    }

    // A point of the price chart in screen coordinates where no indicator line is hit (a double
    // click on a line opens its settings instead).
    CPoint FreeChartPoint(int bar)
    {
        CATTLineView* p = Main();
        const int x = p->BarToX(bar);
        RECT chart {p->m_nAreaLeft, p->m_nAreaTop, p->m_nAreaRight, p->m_nAreaBottom};
        int y = p->m_nAreaTop + 2;
        for (int yy = p->m_nAreaTop + 2; yy < p->m_nAreaBottom - 2; yy += 2) {
            bool hit = false;
            for (INT_PTR i = 0; i < p->m_arrFigures.GetSize() && !hit; ++i)
                hit = p->m_arrFigures[i]->HitTest(CPoint(x, yy), &chart, &p->AxisParam()) >= 0;
            if (!hit) {
                y = yy;
                break;
            }
        }
        CPoint pt(x, y);
        p->ClientToScreen(&pt);
        return pt;
    }
};

} // namespace

TEST_F(KLineCursorModeTest, ThePointerHeldBesideTheUnitScrollsEveryRowUntilItReturnsOrEscapeEndsTheMode)
{
    WriteDays(u"600000", 600);
    MakeUnit();
    // Left of the unit the host window, right of it no window of the program (the pointer there
    // is the server's alone); older bars shown so that there are newer ones to scroll to.
    host->MoveWindow(0, 0, 1300, 900);
    unit->MoveWindow(100, 60, 1200, 700);
    unit->SetStock(u"600000", MARKET_SH);
    unit->SetSubRowCount(2);
    unit->MoveAllLeft(200);
    Settle();
    const AXISPARAM& a = Main()->AxisParam();
    const AXISPARAM& b = unit->Pane(1)->AxisParam();
    CRect rc;
    unit->GetWindowRect(&rc);
    const int midY = (rc.top + rc.bottom) / 2;

    // The mouse: a double click on the chart starts the cursor mode; the pointer goes on to just
    // right of the unit and stays there.
    const CPoint in = FreeChartPoint(a.nFirstVisible + 30);
    XMove(in.x, in.y);
    qvtest::RunX(g_xDisplay, {"xdotool", "click", "--repeat", "2", "--delay", "60", "1"});
    Settle();
    ASSERT_EQ(1, unit->m_nCursorMode) << "the double click starts the cursor mode";
    XMove(in.x + 5, in.y);
    Settle();
    int first = a.nFirstVisible;
    XMove(rc.right + 4, midY);
    EXPECT_TRUE(qvtest::PumpUntil([&] { return a.nFirstVisible > first + 3; }, 5000))
        << "newer bars come in from the right";
    EXPECT_EQ(a.nFirstVisible, b.nFirstVisible) << "every row scrolls";

    // Back over the chart: the scrolling stops and the unit stops watching.
    XMove(in.x, in.y);
    EXPECT_TRUE(qvtest::PumpUntil([&] { return !unit->m_bWatchBeside && unit->m_nAutoScroll == 0; }, 5000));
    first = a.nFirstVisible;
    for (int i = 0; i < 10; ++i) {
        qvtest::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(first, a.nFirstVisible);

    // Just left of the unit: older bars.
    XMove(rc.left - 4, midY);
    EXPECT_TRUE(qvtest::PumpUntil([&] { return a.nFirstVisible < first - 3; }, 5000))
        << "older bars come in from the left";

    // Above the unit, beside its height: nothing scrolls.
    XMove(rc.right + 4, rc.top - 20);
    EXPECT_TRUE(qvtest::PumpUntil([&] { return unit->m_nAutoScroll == 0; }, 5000));

    // The keyboard: Escape ends the cursor mode, and with it the scrolling beside the unit.
    XMove(in.x, in.y);
    Settle();
    XMove(rc.right + 4, midY);
    first = a.nFirstVisible;
    EXPECT_TRUE(qvtest::PumpUntil([&] { return a.nFirstVisible > first + 3; }, 5000));
    qvtest::XKey(g_xDisplay, "Escape");
    EXPECT_TRUE(qvtest::PumpUntil(
        [&] { return unit->m_nCursorMode == 0 && !unit->m_bWatchBeside && unit->m_nAutoScroll == 0; }, 5000));
    first = a.nFirstVisible;
    for (int i = 0; i < 10; ++i) {
        qvtest::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(first, a.nFirstVisible) << "out of cursor mode the pointer beside the unit scrolls nothing";

    // Left arrow over the chart starts the cursor mode by keys; beside the unit it scrolls again.
    XMove(in.x, in.y);
    Settle();
    qvtest::XKey(g_xDisplay, "Left");
    EXPECT_TRUE(qvtest::PumpUntil([&] { return unit->m_nCursorMode == 1; }, 5000));
    XMove(in.x + 7, in.y + 3);
    Settle();
    first = a.nFirstVisible;
    XMove(rc.right + 4, midY);
    EXPECT_TRUE(qvtest::PumpUntil([&] { return a.nFirstVisible > first + 3; }, 5000));
    qvtest::XKey(g_xDisplay, "Escape");
    EXPECT_TRUE(qvtest::PumpUntil([&] { return unit->m_nCursorMode == 0 && unit->m_nAutoScroll == 0; }, 5000));
}
