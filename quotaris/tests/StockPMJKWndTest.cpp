// The market-watch alert list in a small host: rows in the kind's colour, a blank row for an
// alert without kind bits, tips for every kind but 2 to 5, the selection by click (below the last
// alert it selects nothing that opens), a double click opening the alert's security, and the
// timer's new-day check that empties the application's table.
#include <gtest/gtest.h>

#include <cstdio>

#include "listora/Scrollbar2.h"
#include "quotaris/quotes/StockPMJKWnd.h"
#include "quotaris/tests/PanelFixture.h"

using namespace panel;

namespace {

ALERTITEM Alert(int bit, int8_t market, const char* code, int hhmmss, int lots, int seq)
{
    ALERTITEM a = {};
    a.volume = lots;
    a.kinds = bit >= 0 ? 1u << bit : 0;
    a.market = market;
    std::snprintf(a.code, sizeof a.code, "%s", code);
    a.time = hhmmss;
    a.seq = seq;
    return a;
}

class AlertHost : public PanelHost
{
public:
    AlertHost() : PanelHost(360, 200)
    {
        bar.Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(346, 0, 360, 200), this, 0xFFFF);
        list.Create(AfxRegisterWndClass(CS_DBLCLKS), u"alerts", WS_CHILD | WS_VISIBLE, CRect(0, 0, 346, 200), this, 1);
        list.SendMessage(WM_LAYERSCROLLBAR, (WPARAM)&bar);
    }
    ~AlertHost() override
    {
        list.DestroyWindow();
        bar.DestroyWindow();
    }
    CVerticalScrollbar2 bar;
    CStockPMJKWnd list;
};

} // namespace

class AlertListTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        const ALERTITEM alerts[] = {
            Alert(0, 0, "600000", 93512, 1200, 1),  // 封涨停板, rise colour
            Alert(3, 1, "000002", 94001, 300, 2),   // 打开跌停板: no tip
            Alert(-1, 0, "600036", 94510, 50, 3),   // no kind bits: a blank row
            Alert(9, 0, "600036", 100203, 8000, 4), // 跳水, fall colour
        };
        theApp.AppendMarketAlerts(alerts, 4);
        host = std::make_unique<AlertHost>();
        host->list.SendMessage(WM_TABACTIVATE, 1);
    }
    void TearDown() override
    {
        host.reset();
        PanelTest::TearDown();
    }
    CStockPMJKWnd& List() { return host->list; }
    void Move(int x, int y)
    {
        MSG msg = {};
        msg.hwnd = List().GetSafeHwnd();
        msg.message = WM_MOUSEMOVE;
        msg.lParam = MAKELPARAM(x, y);
        List().PreTranslateMessage(&msg);
    }

    std::unique_ptr<AlertHost> host;
};

TEST_F(AlertListTest, RowsInTheKindsColoursAndABlankRow)
{
    EXPECT_EQ(4, theApp.m_nMarketAlerts);
    EXPECT_EQ(4, theApp.m_nLastAlertSeq);
    EXPECT_TRUE(List().IsDataShown());
    List().Invalidate(FALSE);
    List().UpdateWindow();
    const std::vector<uint32_t> px = qvtest::ClientPixels(List().GetSafeHwnd());
    CRect rc;
    List().GetClientRect(&rc);
    auto rowHas = [&](int row, uint32_t colour) {
        for (int y = row * 16; y < row * 16 + 16; ++y)
            for (int x = 2; x < rc.Width() - 2; ++x)
                if (px[(size_t)y * rc.Width() + x] == colour)
                    return true;
        return false;
    };
    auto rowBlank = [&](int row) {
        for (int y = row * 16; y < row * 16 + 16; ++y)
            for (int x = 2; x < rc.Width() - 2; ++x)
                if (px[(size_t)y * rc.Width() + x] != 0)
                    return false;
        return true;
    };
    EXPECT_TRUE(rowHas(0, 0xFF3F40));
    EXPECT_TRUE(rowHas(1, 0x00FF00));
    EXPECT_TRUE(rowBlank(2));
    EXPECT_TRUE(rowHas(3, 0x00FF00));
    EXPECT_TRUE(rowBlank(4));
    EXPECT_FALSE(qvtest::SaveWindowPng(host->GetSafeHwnd(), "AlertList").empty());
}

TEST_F(AlertListTest, TipsForEveryKindButTwoToFive)
{
    // Without the focus no tip is offered.
    Move(100, 8);
    EXPECT_FALSE(List().GetTip().IsPending());
    List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 8));
    Move(100, 8);
    EXPECT_TRUE(List().GetTip().IsPending());
    EXPECT_EQ(0, List().GetTip().GetTipID());
    EXPECT_EQ("浦发银行 封涨停板 1200手\n", QvToUtf8(List().GetTip().GetTipText()));
    Move(100, 16 + 8); // 打开跌停板
    EXPECT_FALSE(List().GetTip().IsPending());
    Move(100, 32 + 8); // no kind
    EXPECT_FALSE(List().GetTip().IsPending());
    Move(100, 48 + 8);
    EXPECT_TRUE(List().GetTip().IsPending());
    EXPECT_EQ("招商银行 跳水 8000手\n", QvToUtf8(List().GetTip().GetTipText()));
    // Any other message hides it.
    MSG msg = {};
    msg.message = WM_LBUTTONDOWN;
    List().PreTranslateMessage(&msg);
    EXPECT_FALSE(List().GetTip().IsPending());
}

TEST_F(AlertListTest, ClicksSelectAndDoubleClicksOpen)
{
    List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 16 + 4));
    EXPECT_EQ(1, List().GetSelected());
    List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 150));
    EXPECT_EQ(4, List().GetSelected()) << "one past the last alert";
    const CString before = frame->m_strCurCode;
    List().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 150));
    EXPECT_EQ(before, frame->m_strCurCode);
    // The alert's market is the server's number: 1 is Shenzhen.
    List().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 16 + 4));
    EXPECT_EQ(CString(u"000002"), frame->m_strCurCode);
    EXPECT_EQ(SZ, frame->m_nCurMarket);
    // Up and Down walk the alerts.
    List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 4));
    List().SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    List().SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(2, List().GetSelected());
    List().SendMessage(WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(1, List().GetSelected());
}

TEST_F(AlertListTest, ANewQuoteDateEmptiesTheTable)
{
    List().SendMessage(WM_TIMER, 1); // the first tick only remembers the date
    EXPECT_EQ(4, theApp.m_nMarketAlerts);
    List().SendMessage(WM_TIMER, 1);
    EXPECT_EQ(4, theApp.m_nMarketAlerts);
    theApp.m_nQuoteDate = kDay + 1;
    List().SendMessage(WM_TIMER, 1);
    EXPECT_EQ(0, theApp.m_nMarketAlerts);
    EXPECT_EQ(0, theApp.m_nLastAlertSeq);
    EXPECT_FALSE(List().IsDataShown());
    EXPECT_EQ(0, List().GetTop());
    // New alerts of the new day are shown again when the host says so.
    const ALERTITEM a = Alert(6, 0, "600000", 93100, 10, 9);
    theApp.AppendMarketAlerts(&a, 1);
    List().SendMessage(WM_TABACTIVATE, 1);
    EXPECT_TRUE(List().IsDataShown());
    EXPECT_EQ(9, theApp.m_nLastAlertSeq);
}
