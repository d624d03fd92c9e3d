// Range statistics: the figures of a range of bars (one bar, rounding of trade prices, two sells
// against one buy, the open position at the newest bar, an index's average, no volume, no close,
// sums beyond 32 bits) and the dialog that shows them, whose arrows move the range through the
// unit; its trade list sorts prices and returns as numbers by a click on their header, keeps each
// row's trade through the sort and colours the return by its sign. A PNG of the dialog.
#include <cmath>
#include <string>
#include <vector>

#include "quotaris/analysis/RangeStatDlg.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/tests/AppFixture.h"
#include "platform/Conversions.h"
#include "testing/ShownPixels.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/CommonFun.h"

namespace {

struct Record : CRangeSum
{
    void ShowSum() override {}
    void Invalidate() override {}
};

std::vector<UNIKDATA> Bars(std::vector<int> closes, int volume = 1000, int amount = 5000)
{
    std::vector<UNIKDATA> b;
    for (size_t i = 0; i < closes.size(); ++i)
        b.push_back(UNIKDATA {20100104 + (int)i, 0, closes[i], closes[i], closes[i], closes[i], volume, amount});
    return b;
}

_SIG_TABLE Sig(int bar, int kind, int price)
{
    _SIG_TABLE r = {};
    r.nIndex = r.nBar = bar;
    r.nKind = kind;
    r.nPrice = price;
    r.nDate = 20100104 + bar;
    return r;
}

const uint16_t SH = 0x4853;

} // namespace

TEST(RangeSum, TheFiguresOfARange)
{
    CArray<_SIG_TABLE> none;
    {
        // One bar: count 1, no change, no amplitude, highest = lowest = its close.
        Record r;
        auto b = Bars({100000, 110000, 120000});
        ASSERT_TRUE(ComputeRangeSum(r, b.data(), 3, 1, 1, none, SH, u"600000"));
        EXPECT_EQ(1, r.m_nBarCount);
        EXPECT_EQ(0.0, r.m_dChange);
        EXPECT_EQ(0.0, r.m_dAmplitude);
        EXPECT_DOUBLE_EQ(11.0, r.m_dHighClose);
        EXPECT_DOUBLE_EQ(11.0, r.m_dLowClose);
        EXPECT_DOUBLE_EQ(5000.0 * 100 / 1000, r.m_dAvgPrice);
        // Ends without bars fill nothing; ends given the other way round are ordered.
        Record bad;
        EXPECT_FALSE(ComputeRangeSum(bad, b.data(), 3, -1, 2, none, SH, u"600000"));
        EXPECT_FALSE(ComputeRangeSum(bad, b.data(), 3, 0, 3, none, SH, u"600000"));
        EXPECT_EQ(0, bad.m_nBarCount);
        ASSERT_TRUE(ComputeRangeSum(r, b.data(), 3, 2, 0, none, SH, u"600000"));
        EXPECT_EQ(0, r.m_nFirstBar);
        EXPECT_DOUBLE_EQ(20.0, r.m_dChange);
        EXPECT_DOUBLE_EQ(20.0, r.m_dAmplitude);
    }
    {
        // Buy at 10.004, sell at 10.996: entry 10.00, exit 11.00, 10 %; a second sell counts too.
        Record r;
        auto b = Bars({100000, 100000, 100000, 100000, 100000});
        CArray<_SIG_TABLE> sig;
        sig.Add(Sig(0, 0, 100040));
        sig.Add(Sig(2, 1, 109960));
        sig.Add(Sig(3, 1, 120000));
        ASSERT_TRUE(ComputeRangeSum(r, b.data(), 5, 0, 3, sig, SH, u"600000"));
        EXPECT_EQ(2, r.m_nTradeCount);
        EXPECT_NEAR((1.1 * 1.2 - 1) * 100, r.m_dCompound, 1e-9);
        EXPECT_EQ(3, (int)r.m_arrTrades.GetSize());
    }
    {
        // An open purchase and a range to the newest bar: the position at the newest close.
        Record r;
        auto b = Bars({100000, 100000, 100000, 130000});
        CArray<_SIG_TABLE> sig;
        sig.Add(Sig(1, 0, 100000));
        ASSERT_TRUE(ComputeRangeSum(r, b.data(), 4, 0, 3, sig, SH, u"600000"));
        ASSERT_EQ(2, (int)r.m_arrTrades.GetSize());
        EXPECT_EQ(2, r.m_arrTrades[1].nKind);
        EXPECT_EQ(130000, r.m_arrTrades[1].nPrice);
        EXPECT_NEAR(30.0, r.m_dCompound, 1e-9);
        ASSERT_TRUE(ComputeRangeSum(r, b.data(), 4, 0, 2, sig, SH, u"600000"));
        EXPECT_EQ(1, (int)r.m_arrTrades.GetSize());
    }
    {
        // An index: the average of the closes. No volume: no average. No close: no change.
        Record r;
        auto b = Bars({100000, 300000});
        ASSERT_TRUE(ComputeRangeSum(r, b.data(), 2, 0, 1, none, SH, u"000001"));
        EXPECT_DOUBLE_EQ(20.0, r.m_dAvgPrice);
        auto quiet = Bars({0, 100000}, 0, 0);
        ASSERT_TRUE(ComputeRangeSum(r, quiet.data(), 2, 0, 1, none, SH, u"600000"));
        EXPECT_TRUE(r.m_bNoAverage);
        EXPECT_EQ(0.0, r.m_dChange);
        EXPECT_EQ(0.0, r.m_dAmplitude);
    }
    {
        // Volumes and amounts with the top bit set, summed without wrapping.
        Record r;
        auto b = Bars({100000, 100000, 100000}, (int)0xF0000000u, (int)0xF0000000u);
        ASSERT_TRUE(ComputeRangeSum(r, b.data(), 3, 0, 2, none, SH, u"600000"));
        EXPECT_DOUBLE_EQ(3.0 * 0xF0000000u, r.m_dVolume);
        EXPECT_DOUBLE_EQ(100.0, r.m_dAvgPrice);
    }
    EXPECT_EQ(CString(u"1.23万手"), CTechRangeSum::VolumeText(12345));
    EXPECT_EQ(CString(u"9999手"), CTechRangeSum::VolumeText(9999.7));
    EXPECT_EQ(CString(u"9999.0万"), CTechRangeSum::AmountText(9999));
    EXPECT_EQ(CString(u"1.50亿"), CTechRangeSum::AmountText(15000));
}

namespace {

// The unit's side of the arrows: moves an end over its bars and computes again.
struct FakeUnit : CRangeSumHost
{
    std::vector<UNIKDATA> bars;
    CArray<_SIG_TABLE> sig;
    int moves = 0;
    void MoveRangeEnd(CRangeSum* r, int end, int direction, int step) override
    {
        ++moves;
        int s = r->m_nFirstBar, e = r->m_nLastBar;
        int& v = end == 0 ? s : e;
        v = std::max(0, std::min((int)bars.size() - 1, v + direction * step));
        ComputeRangeSum(*r, bars.data(), (int)bars.size(), s, e, sig, 0x4853, u"600000");
        r->ShowSum();
        r->Invalidate();
    }
};

} // namespace

class RangeStatDlgTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
    }
};

TEST_F(RangeStatDlgTest, TheDialogShowsTheRangeAndItsArrowsMoveIt)
{
    FakeUnit unit;
    for (int i = 0; i < 30; ++i) {
        const int c = 100000 + (int)(20000 * std::sin(i / 4.0));
        const int lots = 12000 + 37 * i;
        const int date = i < 25 ? 20100104 + i : 20100201 + (i - 25);
        unit.bars.push_back(UNIKDATA {date, 0, c, c + 1000, c - 1000, c, lots, (int)((long long)lots * c / 1000000)});
    }
    unit.sig.Add(Sig(3, 0, 100040));
    unit.sig.Add(Sig(9, 1, 109960));
    unit.sig.Add(Sig(15, 0, 95000));
    unit.sig.Add(Sig(22, 1, 99000));
    unit.sig.Add(Sig(26, 0, 90000));
    CTechRangeSum dlg;
    dlg.m_pUnit = &unit;
    ASSERT_TRUE(ComputeRangeSum(dlg, unit.bars.data(), 30, 2, 29, unit.sig, 0x4853, u"600000"));
    ASSERT_TRUE(dlg.Create(IDD_RANGESUM));
    dlg.ShowWindow(SW_SHOW);
    qvtest::PumpMessages();
    CString text;
    dlg.GetDlgItemText(1035, text);
    EXPECT_EQ(CString(u"28"), text);
    dlg.GetDlgItemText(1031, text);
    EXPECT_EQ(CString(u"2010/01/06"), text);
    // Three closed trades and the open one valued at the newest close.
    EXPECT_EQ(6, dlg.m_wndList.GetItemCount());
    EXPECT_EQ(CString(u"买入"), dlg.m_wndList.GetItemText(0, 1));
    EXPECT_EQ(CString(u"10.00"), dlg.m_wndList.GetItemText(1, 3));
    EXPECT_EQ(CString(u"目前股价"), dlg.m_wndList.GetItemText(5, 1));
    dlg.GetDlgItemText(1046, text);
    EXPECT_EQ(0, text.Find(u"总共交易 3 笔"));
    qvtest::SaveWindowPng(dlg.m_hWnd, "range_statistics_dialog");

    // ">" of the start moves it one bar later; the dialog shows the new range.
    dlg.SendDlgItemMessage(1047, BM_CLICK);
    qvtest::PumpMessages();
    EXPECT_EQ(1, unit.moves);
    dlg.GetDlgItemText(1035, text);
    EXPECT_EQ(CString(u"27"), text);
    // Without a unit the arrows do nothing.
    dlg.m_pUnit = nullptr;
    dlg.SendDlgItemMessage(1049, BM_CLICK);
    EXPECT_EQ(1, unit.moves);
    dlg.DestroyWindow();
}

TEST_F(RangeStatDlgTest, TheTradeListSortsByTypeKeepsItsTradesAndColoursTheReturnBySign)
{
    // The watermark's fonts are the shared drawing fonts the program makes at start-up.
    CCommonFun::InitCommonFun();
    FakeUnit unit;
    for (int i = 0; i < 30; ++i) {
        const int c = 100000 + (int)(20000 * std::sin(i / 4.0));
        unit.bars.push_back(UNIKDATA {20100104 + i, 0, c, c + 1000, c - 1000, c, 12000, 1500});
    }
    // Returns 10.00, -5.26 and the open position at the newest close.
    unit.sig.Add(Sig(3, 0, 100040));
    unit.sig.Add(Sig(9, 1, 109960));
    unit.sig.Add(Sig(15, 0, 95000));
    unit.sig.Add(Sig(22, 1, 90000));
    unit.sig.Add(Sig(26, 0, 90000));
    CTechRangeSum dlg;
    dlg.m_pUnit = &unit;
    ASSERT_TRUE(ComputeRangeSum(dlg, unit.bars.data(), 30, 2, 29, unit.sig, SH, u"600000"));
    ASSERT_TRUE(dlg.Create(IDD_RANGESUM));
    dlg.ShowWindow(SW_SHOW);
    qvtest::PumpMessages();
    CSearchListCtrl& list = dlg.m_wndList;
    ASSERT_EQ(6, list.GetItemCount());
    EXPECT_TRUE(list.IsMultipleSort());
    auto column = [&](int c) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetItemCount(); ++i)
            out.push_back(QvToUtf8(list.GetItemText(i, c)));
        return out;
    };
    // Each row's trade, by the index array: its date is the row's date.
    auto rowsKeepTheirTrades = [&] {
        ASSERT_EQ(list.GetItemCount(), (int)dlg.m_arrRowTrades.GetSize());
        for (int i = 0; i < list.GetItemCount(); ++i) {
            const int t = dlg.m_arrRowTrades[i];
            ASSERT_TRUE(t >= 0 && t < dlg.m_arrTrades.GetSize());
            const int d = dlg.m_arrTrades[t].nDate;
            CString date;
            date.Format(u"%d-%02d-%02d", d / 10000, d / 100 % 100, d % 100);
            EXPECT_EQ(date, list.GetItemText(i, 0)) << "row " << i;
        }
    };
    const std::vector<std::string> returns = column(3);
    ASSERT_EQ((std::vector<std::string> {"", "10.00", "", "-5.26", "", returns[5]}), returns);
    rowsKeepTheirTrades();

    // Two clicks on "本次收益率(%)": highest first by number (as text "-5.26" would come before
    // the empty cells of the purchases).
    CRect head;
    ASSERT_TRUE(list.GetHeaderCtrl().GetItemRect(3, &head));
    for (int i = 0; i < 2; ++i)
        qvtest::Click(list.GetSafeHwnd(), head.CenterPoint().x, head.CenterPoint().y);
    qvtest::PumpMessages();
    const std::vector<std::string> sorted = column(3);
    EXPECT_EQ("10.00", sorted[1]);
    EXPECT_EQ("-5.26", sorted[5]);
    rowsKeepTheirTrades();
    // "提示价格" by its whole part: the three prices of 9 before 10.00 (as text 10.00 would lead).
    ASSERT_TRUE(list.GetHeaderCtrl().GetItemRect(2, &head));
    qvtest::Click(list.GetSafeHwnd(), head.CenterPoint().x, head.CenterPoint().y);
    qvtest::PumpMessages();
    const std::vector<std::string> prices = column(2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ('9', prices[i][0]) << prices[i];
    EXPECT_EQ("10.00", prices[3]);
    rowsKeepTheirTrades();

    // A click picks the first row, Down the second, which is drawn highlighted.
    CRect first;
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    qvtest::Click(list.GetSafeHwnd(), first.left + 20, first.CenterPoint().y);
    EXPECT_EQ(LVIS_SELECTED, (int)list.GetItemState(0, LVIS_SELECTED));
    qvtest::Key(list.GetSafeHwnd(), VK_DOWN);
    qvtest::PumpMessages();
    const qvtest::ShownImage img = qvtest::ShownPixels(dlg.GetSafeHwnd());
    qvtest::SaveWindowPng(dlg.GetSafeHwnd(), "range_statistics_sorted_trades");
    CRect listRect;
    list.GetWindowRect(&listRect);
    dlg.ScreenToClient(&listRect);
    auto count = [&](int row, int col, COLORREF colour) {
        CRect r;
        list.GetItemRect(row, &r, LVIR_BOUNDS);
        int x0 = r.left;
        for (int c = 0; c < col; ++c)
            x0 += list.GetColumnWidth(c);
        // Within a few steps of the colour: the toolkit's list paints the selection a shade off.
        auto near = [](int a, int b) { return a - b <= 8 && b - a <= 8; };
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = x0; x < x0 + list.GetColumnWidth(col); ++x) {
                const uint32_t p = img.At(listRect.left + x, listRect.top + y);
                n += near((int)(p >> 16 & 0xFF), GetRValue(colour)) && near((int)(p >> 8 & 0xFF), GetGValue(colour)) &&
                     near((int)(p & 0xFF), GetBValue(colour));
            }
        return n;
    };
    int neg = -1, pos = -1;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        if (list.GetItemText(i, 3) == u"-5.26")
            neg = i;
        if (list.GetItemText(i, 3) == u"10.00")
            pos = i;
    }
    ASSERT_GE(neg, 0);
    ASSERT_GE(pos, 0);
    EXPECT_GT(count(neg, 3, RGB(0, 192, 0)), 5) << "a loss is green";
    EXPECT_GT(count(pos, 3, RGB(255, 0, 0)), 5) << "a gain is red";
    EXPECT_EQ(0, count(pos, 3, RGB(0, 192, 0)));
    EXPECT_EQ(LVIS_SELECTED, (int)list.GetItemState(1, LVIS_SELECTED));
    EXPECT_GT(count(1, 0, GetSysColor(COLOR_HIGHLIGHT)), 50) << "the chosen row is drawn highlighted";
    EXPECT_EQ(0, count(0, 0, GetSysColor(COLOR_HIGHLIGHT)));
    dlg.DestroyWindow();
}
