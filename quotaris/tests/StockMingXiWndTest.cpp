// Tick details: a day's block starts at the first trade with a price (that one compares with a
// price of 0 and is level), volumes are differences of the cumulative lots; pushed trades append,
// keep the newest in view at the end and leave a scrolled-back view alone; scrolling by keys, the
// skinned bar's message 1167 and WM_VSCROLL; Esc and F5 go to the main frame. A PNG of the
// four blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "listora/Scrollbar2.h"
#include "quotaris/quotes/StockMingXiWnd.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/PanelFixture.h"

using namespace panel;

namespace {

using Unit = Shown<CStockMingXiWnd>;

std::string ActivePage(CMainFrame* frame)
{
    WCHAR name[260] = {};
    frame->GetCurrentPanehostName(name, 260);
    return QvToUtf8(CString(name));
}

// n trades from 9:30:00 on, one every 7 seconds, prices wandering around 10.
std::vector<Trade> Day(int n)
{
    std::vector<Trade> t;
    float cumulative = 0;
    for (int i = 0; i < n; ++i) {
        const int total = 9 * 3600 + 30 * 60 + 7 * i;
        const int hhmmss = total / 3600 * 10000 + total / 60 % 60 * 100 + total % 60;
        cumulative += 5 + i % 7;
        t.push_back({hhmmss, 10.0f + 0.01f * ((i * 37) % 23 - 11), cumulative, i % 9 + 1});
    }
    return t;
}

} // namespace

class TickDetailsTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        host = std::make_unique<PanelHost>(900, 500);
        unit.Create(host.get(), nullptr);
        unit.MoveWindow(0, 0, 900, 500);
        unit.ShowWindow(SW_SHOW);
        unit.MarkShown();
        FillShare(Rec(SH, u"600000"));
        unit.Init(u"code=0.600000;");
    }
    void TearDown() override
    {
        unit.DestroyWindow();
        host.reset();
        PanelTest::TearDown();
    }
    void Push(float latest, int volume, int hhmmss)
    {
        QUOTEREC& r = Rec(SH, u"600000");
        r.latest = latest;
        r.curVolume = volume;
        r.time = At(hhmmss);
        const Bytes b = Notice(3);
        unit.OnTickData(b.data(), b.size());
    }

    std::unique_ptr<PanelHost> host;
    Unit unit;
};

TEST_F(TickDetailsTest, ADayStartsAtTheFirstPricedTrade)
{
    const Bytes b = TradeBlock({{92500, 0, 0, 0},
                                {92600, 0, 0, 0},
                                {93000, 10.05f, 12.5f, 3},
                                {93003, 10.02f, 20, 1},
                                {93009, 10.02f, 26, 2},
                                {-5, 10.1f, 30, 1},
                                {93015, 10.1f, 31, 1}},
                               10.0f);
    unit.OnTickData(b.data(), b.size());
    ASSERT_EQ(4, unit.GetCount());
    struct Case
    {
        int hms;
        int price;
        int volume;
        int direction;
    } cases[] = {
        {93000, 10050, 1250, 3}, // compares with the record before it, whose price is 0
        {93003, 10020, 750, 1},
        {93009, 10020, 600, 3},
        {93015, 10100, 100, 3}, // a record without a time is left out; this one compares with its price
    };
    for (int i = 0; i < 4; ++i) {
        const TICKITEM& t = unit.GetTick(i);
        EXPECT_EQ(cases[i].hms, t.hour * 10000 + t.minute * 100 + t.second) << i;
        EXPECT_EQ(cases[i].price, (int)t.price) << i;
        EXPECT_EQ(cases[i].volume, (int)t.volume) << i;
        EXPECT_EQ(cases[i].direction, (int)t.direction) << i;
    }
    EXPECT_EQ(1, (int)unit.GetTick(3).deals);

    // A time-out changes nothing; a block whose count overruns its bytes is dropped.
    Bytes timeout = Notice(4);
    unit.OnTickData(timeout.data(), timeout.size());
    Bytes cut = TradeBlock(Day(10), 10.0f);
    unit.OnTickData(cut.data(), cut.size() - 1);
    EXPECT_EQ(4, unit.GetCount());
}

TEST_F(TickDetailsTest, PushesAppendAndFollowOnlyAtTheEnd)
{
    const Bytes b = TradeBlock(Day(300), 10.0f);
    unit.OnTickData(b.data(), b.size());
    const int shown = 4 * unit.GetRowsPerBlock();
    ASSERT_GT(300, shown);
    ASSERT_EQ(300, unit.GetCount());

    // No current volume: nothing.
    Push(10.2f, 0, 100000);
    EXPECT_EQ(300, unit.GetCount());

    // At the end of the day the newest trade stays in view: the view moves on by a block once the
    // last block is full.
    unit.SendMessage(WM_VSCROLLBAR2, 6, 300 - shown);
    Push(10.25f, 800, 100001);
    ASSERT_EQ(301, unit.GetCount());
    EXPECT_EQ(300 - shown + unit.GetRowsPerBlock(), unit.GetTop());
    const TICKITEM& t = unit.GetTick(300);
    EXPECT_EQ(10250, (int)t.price);
    EXPECT_EQ(800, (int)t.volume);
    EXPECT_EQ(100001, t.hour * 10000 + t.minute * 100 + t.second);
    const int top = unit.GetTop();
    Push(10.2f, 100, 100001);
    EXPECT_EQ(top, unit.GetTop()) << "room in the last block: no move";

    // Scrolled back: the view stays put.
    unit.SendMessage(WM_KEYDOWN, VK_HOME, 1);
    Push(10.3f, 100, 100002);
    EXPECT_EQ(303, unit.GetCount());
    EXPECT_EQ(0, unit.GetTop());
    EXPECT_EQ(1, (int)unit.GetTick(301).direction);
    EXPECT_EQ(2, (int)unit.GetTick(302).direction);
}

TEST_F(TickDetailsTest, ScrollingByKeysTheSkinnedBarAndTheStandardMessage)
{
    const Bytes b = TradeBlock(Day(500), 10.0f);
    unit.OnTickData(b.data(), b.size());
    const int m = unit.GetRowsPerBlock();
    struct Case
    {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int from, to;
    } cases[] = {
        {"Down", WM_KEYDOWN, VK_DOWN, 1, 10, 11},
        {"Up", WM_KEYDOWN, VK_UP, 1, 10, 9},
        {"Up at 0", WM_KEYDOWN, VK_UP, 1, 0, 0},
        {"Page Down", WM_KEYDOWN, VK_NEXT, 1, 10, 10 + m},
        {"Page Down stops at the last", WM_KEYDOWN, VK_NEXT, 1, 495, 499},
        {"Page Up", WM_KEYDOWN, VK_PRIOR, 1, 10, 0},
        {"End", WM_KEYDOWN, VK_END, 1, 10, 499},
        {"Home", WM_KEYDOWN, VK_HOME, 1, 10, 0},
        {"bar line down", WM_VSCROLLBAR2, 5, 1, 10, 11},
        {"bar page down", WM_VSCROLLBAR2, 5, 2, 10, 10 + m},
        {"bar line up", WM_VSCROLLBAR2, 4, 1, 10, 9},
        {"bar page up", WM_VSCROLLBAR2, 4, 2, 100, 100 - m},
        {"bar thumb", WM_VSCROLLBAR2, 6, 250, 10, 250},
        {"bar thumb past the end", WM_VSCROLLBAR2, 6, 500, 10, 10},
        {"line down", WM_VSCROLL, SB_LINEDOWN, 0, 10, 11},
        {"page up", WM_VSCROLL, SB_PAGEUP, 0, 100, 100 - m},
        {"bottom", WM_VSCROLL, SB_BOTTOM, 0, 10, 499},
        {"thumb track", WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0, 10, 39},
        {"thumb track at 0", WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0, 10, 10},
        {"thumb track at the top plus 1", WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 11), 0, 10, 10},
    };
    for (const Case& c : cases) {
        unit.SendMessage(WM_VSCROLLBAR2, 6, c.from);
        ASSERT_EQ(c.from, unit.GetTop()) << c.what;
        unit.SendMessage(c.message, c.wParam, c.lParam);
        EXPECT_EQ(c.to, unit.GetTop()) << c.what;
    }
    // The wheel moves one trade.
    unit.SendMessage(WM_VSCROLLBAR2, 6, 10);
    unit.ProcessMouseWheel(-120, CPoint());
    EXPECT_EQ(11, unit.GetTop());
    unit.ProcessMouseWheel(120, CPoint());
    EXPECT_EQ(10, unit.GetTop());
}

TEST_F(TickDetailsTest, EscAndF5GoToTheMainFrame)
{
    frame->ExecuteKeyboardCommand(40, 0, u"83", nullptr);
    frame->ExecuteKeyboardCommand(32, 0, u"1", nullptr);
    ASSERT_EQ("分类报价", ActivePage(frame));
    unit.SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ("综合排名", ActivePage(frame));

    // F5: the unit's security on its intraday tab, and nothing after it (the main window's own F5
    // would switch the tab straight back).
    unit.SetStock(u"600036", SH);
    unit.SendMessage(WM_KEYDOWN, VK_F5, 1);
    EXPECT_EQ(CString(u"600036"), frame->m_strCurCode);
    EXPECT_EQ(CString(u"分时走势"), frame->m_strCurTab);
    // F10, a system key as the keyboard sends it: the current security's analysis page (its
    // information tab), as from the chart.
    frame->ExecuteKeyboardCommand(32, 0, u"1", nullptr);
    ASSERT_EQ("分类报价", ActivePage(frame));
    // A click on the list gives it the keyboard, as on the page.
    frame->SetFocus();
    unit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 200));
    unit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
    ASSERT_EQ(unit.GetSafeHwnd(), ::GetFocus());
    qvtest::Key(::GetFocus(), VK_F10);
    qvtest::PumpMessages();
    EXPECT_EQ("个股分析", ActivePage(frame));
    EXPECT_EQ(CString(u"600036"), frame->m_strCurCode);
    // F6 runs the short code "06" (the favourites tab, whose drop-down menu would hold the test).
}

TEST_F(TickDetailsTest, UnitStateAndTheParameterText)
{
    unit.Init(u"ACPTCODE=1;CODE=1.000002;");
    EXPECT_EQ(SZ, unit.GetMarket());
    EXPECT_EQ(CString(u"000002"), unit.GetCode());
    BYTE state[32] = {};
    EXPECT_EQ(1, unit.ProcessCommand(UCMD_QUERYSTATE, (LPARAM)state));
    EXPECT_EQ(1, state[0]);
    UNIT_SETSTOCK set {u"600036", SH};
    EXPECT_EQ(1, unit.ProcessCommand(UCMD_SETSTOCK, (LPARAM)&set));
    EXPECT_EQ(CString(u"600036"), unit.GetCode());
    EXPECT_EQ(0, unit.ProcessCommand(UCMD_RANKUPDATE, 0));
    // Switching drops the trades held; with none the thumb fills the bar.
    EXPECT_EQ(0, unit.GetCount());
    EXPECT_EQ(0, unit.GetScrollBar()->GetCount());
}

// Trades at the previous close (a float whose thousandths are not exact) are level: their price
// is the close's in thousandths, their change 0 ("0.00", no arrow), and nothing of the rows is
// drawn in the rise or fall colours.
TEST_F(TickDetailsTest, ATradeAtThePreviousCloseIsLevel)
{
    for (const float close : {64.81f, 10.02f, 3.33f, 17.29f}) {
        FillShare(Rec(SH, u"600000"), close);
        unit.SetStock(u"600000", SH);
        const Bytes b = TradeBlock({{93000, close, 10, 1}, {93003, close, 20, 1}, {93006, close, 35, 2}}, close);
        unit.OnTickData(b.data(), b.size());
        ASSERT_EQ(3, unit.GetCount()) << close;
        const int32_t thousandths = (int32_t)std::lround(close * 1000.0);
        for (int i = 0; i < 3; ++i) {
            const int32_t price = unit.GetTick(i).price; // a packed field: copied out
            EXPECT_EQ(thousandths, price) << close;
            EXPECT_EQ(0.0, CStockMingXiWnd::TickChange(price, close)) << close;
        }
        EXPECT_DOUBLE_EQ(0.01, CStockMingXiWnd::TickChange(thousandths + 10, close)) << close;
        EXPECT_DOUBLE_EQ(-0.01, CStockMingXiWnd::TickChange(thousandths - 10, close)) << close;
        unit.Invalidate(FALSE);
        unit.UpdateWindow();
        int rise = 0, fall = 0;
        for (const uint32_t p : qvtest::ClientPixels(unit.GetSafeHwnd())) {
            const int r = (int)(p >> 16 & 0xFF), g = (int)(p >> 8 & 0xFF), bl = (int)(p & 0xFF);
            rise += r > 200 && g < 120 && bl < 120;
            fall += g > 200 && r < 120 && bl < 120;
        }
        EXPECT_EQ(0, rise) << close;
        EXPECT_EQ(0, fall) << close;
    }
}

TEST_F(TickDetailsTest, PictureOfFourBlocks)
{
    std::strcpy(Rec(SH, u"600000").name, CStringA(CString(u"浦发银行")));
    unit.SetStock(u"600000", SH);
    const Bytes b = TradeBlock(Day(80), 10.0f);
    unit.OnTickData(b.data(), b.size());
    unit.Invalidate(FALSE);
    unit.UpdateWindow();
    EXPECT_FALSE(qvtest::SaveWindowPng(host->GetSafeHwnd(), "TickDetails_four_blocks").empty());
}
