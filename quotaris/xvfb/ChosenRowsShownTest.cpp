// Rows a user chooses, seen as the X server shows them and chosen by input through the server: a
// ranking unit draws the row under a click, and the rows Down and Up move to, in its selection
// colour; the range statistics' trade list sorts by a click on a header (returns as numbers),
// colours the returns by sign and shows the row a click and Down chose.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "quotaris/analysis/RangeStatDlg.h"
#include "quotaris/quotes/StockRankWnd.h"
#include "quotaris/xvfb/XvfbAppTest.h"
#include "tickvault/CommonFun.h"

using qvtest::g_xDisplay;
using qvtest::Settle;

namespace {

CRect ScreenRect(HWND hwnd)
{
    CRect r;
    ::GetWindowRect(hwnd, &r);
    return r;
}

// Pixels of the screen rectangle within a few steps of the colour.
int PixelsOf(const qvtest::ShownImage& screen, const CRect& r, COLORREF colour)
{
    auto near = [](int a, int b) { return a - b <= 8 && b - a <= 8; };
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p = screen.At(x, y);
            n += near((int)(p >> 16 & 0xFF), GetRValue(colour)) && near((int)(p >> 8 & 0xFF), GetGValue(colour)) &&
                 near((int)(p & 0xFF), GetBValue(colour));
        }
    return n;
}

// A ranking unit painted outside the framework, which would set its shown flag.
class ShownRank : public CStockRankWnd
{
public:
    void MarkShown() { m_bShowInFrame = true; }
};

_SIG_TABLE Sig(int bar, int kind, int price)
{
    _SIG_TABLE r = {};
    r.nIndex = r.nBar = bar;
    r.nKind = kind;
    r.nPrice = price;
    r.nDate = 20100104 + bar;
    return r;
}

class ChosenRowsShownTest : public XvfbAppTest
{
protected:
    void SetUp() override
    {
        XvfbAppTest::SetUp();
        CCommonFun::InitCommonFun();
    }
};

} // namespace

TEST_F(ChosenRowsShownTest, ARankingUnitShowsTheRowAClickAndTheArrowKeysChose)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"ranking", WS_POPUP | WS_VISIBLE, 200, 150, 424, 242, 0, 0));
    ShownRank unit;
    ASSERT_TRUE(unit.Create(&host, nullptr));
    unit.MarkShown();
    unit.Init(u"STOCKTYPE=2;COLUMN=1;TITLE=1;");
    unit.MoveWindow(0, 0, 424, 242);
    unit.ShowWindow(SW_SHOW);
    Settle();
    ASSERT_GE(unit.GetRowCount(), 6);

    const CRect at = ScreenRect(unit.GetSafeHwnd());
    // A row on the screen, inside its edges (neighbouring rows share a line).
    auto onScreen = [&](int row) {
        CRect r = unit.GetRowRect(row);
        r.OffsetRect(at.TopLeft());
        r.DeflateRect(0, 1);
        return r;
    };
    auto selected = [&](int row) {
        Settle();
        return PixelsOf(qvtest::ScreenShot(g_xDisplay), onScreen(row), RGB(0, 0, 128));
    };
    const CRect third = onScreen(3);
    const int most = third.Width() * third.Height() / 2;
    qvtest::XClick(g_xDisplay, third.left + 20, third.CenterPoint().y);
    Settle();
    ASSERT_EQ(3, unit.GetSelectedRow());
    EXPECT_GT(selected(3), most) << "the clicked row";
    qvtest::SaveShot(qvtest::ScreenShot(g_xDisplay), "xvfb_ranking_clicked_row");
    qvtest::XKey(g_xDisplay, "Down");
    Settle();
    ASSERT_EQ(4, unit.GetSelectedRow());
    EXPECT_GT(selected(4), most) << "the row Down moved to";
    EXPECT_EQ(0, selected(3)) << "the row left";
    qvtest::XKey(g_xDisplay, "Up");
    qvtest::XKey(g_xDisplay, "Up");
    Settle();
    ASSERT_EQ(2, unit.GetSelectedRow());
    EXPECT_GT(selected(2), most) << "the row Up moved to";
    EXPECT_EQ(0, selected(4));
    unit.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(ChosenRowsShownTest, TheRangeStatisticsTradesSortByAHeaderClickAndShowTheirSignsAndTheChosenRow)
{
    std::vector<UNIKDATA> bars;
    for (int i = 0; i < 30; ++i) {
        const int c = 100000 + (int)(20000 * std::sin(i / 4.0));
        bars.push_back(UNIKDATA {20100104 + i, 0, c, c + 1000, c - 1000, c, 12000, 1500});
    }
    // Returns 10.00 and -5.26, then the open position at the newest close.
    CArray<_SIG_TABLE> sig;
    sig.Add(Sig(3, 0, 100040));
    sig.Add(Sig(9, 1, 109960));
    sig.Add(Sig(15, 0, 95000));
    sig.Add(Sig(22, 1, 90000));
    sig.Add(Sig(26, 0, 90000));
    CTechRangeSum dlg;
    ASSERT_TRUE(ComputeRangeSum(dlg, bars.data(), 30, 2, 29, sig, 0x4853, u"600000"));
    ASSERT_TRUE(dlg.Create(IDD_RANGESUM));
    dlg.ShowWindow(SW_SHOW);
    Settle();
    CSearchListCtrl& list = dlg.m_wndList;
    ASSERT_EQ(6, list.GetItemCount());
    CRect client;
    list.GetClientRect(&client);
    list.ClientToScreen(&client);

    // Two clicks on "本次收益率(%)": highest first, as numbers.
    CRect head;
    ASSERT_TRUE(list.GetHeaderCtrl().GetItemRect(3, &head));
    head.OffsetRect(client.TopLeft());
    for (int i = 0; i < 2; ++i) {
        qvtest::XClick(g_xDisplay, head.CenterPoint().x, head.CenterPoint().y);
        Settle();
    }
    ASSERT_EQ(CString(u"10.00"), list.GetItemText(1, 3));
    ASSERT_EQ(CString(u"-5.26"), list.GetItemText(5, 3));

    // A click on the first row, then Down: the second row shows selected.
    auto rowOnScreen = [&](int row, int column) {
        CRect r;
        list.GetItemRect(row, &r, LVIR_BOUNDS);
        int x0 = r.left;
        for (int c = 0; c < column; ++c)
            x0 += list.GetColumnWidth(c);
        return CRect(client.left + x0, client.top + r.top, client.left + x0 + list.GetColumnWidth(column),
                     client.top + r.bottom);
    };
    const CRect first = rowOnScreen(0, 0);
    qvtest::XClick(g_xDisplay, first.left + 20, first.CenterPoint().y);
    qvtest::XKey(g_xDisplay, "Down");
    Settle();
    EXPECT_EQ(LVIS_SELECTED, (int)list.GetItemState(1, LVIS_SELECTED));
    const qvtest::ShownImage screen = qvtest::ScreenShot(g_xDisplay);
    qvtest::SaveShot(screen, "xvfb_range_statistics_trades");
    EXPECT_GT(PixelsOf(screen, rowOnScreen(1, 0), GetSysColor(COLOR_HIGHLIGHT)), 100) << "the chosen row";
    EXPECT_EQ(0, PixelsOf(screen, rowOnScreen(0, 0), GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_GT(PixelsOf(screen, rowOnScreen(5, 3), RGB(0, 192, 0)), 5) << "a loss is green";
    EXPECT_GT(PixelsOf(screen, rowOnScreen(0, 3), RGB(255, 0, 0)), 5) << "a gain is red";
    dlg.DestroyWindow();
}
