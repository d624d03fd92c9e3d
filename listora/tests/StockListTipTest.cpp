// Tips over sub-type cells: shown after their delay over a period part, moved at once to the
// next part, gone when the pointer leaves the band; with tips off every move reaches the parent.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "listora/tests/ListFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace listtest;
using namespace qvtest;

namespace {

class StockListTips : public ListFixture
{
protected:
    void BuildWithChips(CStockListBody& list)
    {
        Build(list, 0, 760, 300);
        list.GetColumns()->Add(u"筹码", 150, HorizontalAlignment::Center, CStockListBodyColumnType::SubTypeData);
        for (int i = 0; i < 8; ++i) {
            auto* row = new CStockListBodyItem(u"");
            for (int c = 1; c < 6; ++c)
                row->m_pSubItems->Add(c == 1 ? Code(i) : CString(u""), 10.0 + i);
            auto* chips = row->m_pSubItems->Add(u"");
            chips->m_dExtra[0] = 150;
            chips->m_dExtra[1] = -230;
            chips->m_dExtra[2] = 410 + i;
            chips->m_dExtra[3] = 6000;
            list.GetRows()->Add(row);
            list.SetTextColor(i, 6, RGB(200, 200, 0));
        }
        list.m_nFirstSubTypeColumn = 6;
        list.m_nSubTypeColumnCount = 1;
        list.MoveWindow(0, 0, 760, 300);
        PumpMessages();
        left = 40 + 70 + 80 + 90 + 90 + 100;
    }
    int left = 0;
};

} // namespace

TEST_F(StockListTips, ShownAfterTheDelayMovedAtOnceGoneOutsideTheBand)
{
    CStockListBody list;
    BuildWithChips(list);
    list.NeedTip(true);
    CListTipWnd* tip = list.GetTipWnd();
    int y = list.GetHeaderHeight() + 20 + 5; // row 1
    MouseMove(list, left + 150 * 2 / 3 + 5, y);
    EXPECT_TRUE(tip->IsShown());
    EXPECT_FALSE(tip->IsWindowVisible()) << "not before its delay";
    qvtest::PumpFor(700);
    EXPECT_TRUE(tip->IsPlaced());
    EXPECT_TRUE(tip->IsWindowVisible());
    EXPECT_EQ(tip->m_strLine1, CString(u"当前筹码系数：60.00%"));
    EXPECT_EQ(tip->m_strLine2, CString(u"    20日变化：4.11%"));
    SaveWindowPng(*tip, "StockList_tip");
    // The next part: moved and redrawn at once.
    MouseMove(list, left + 10, y);
    EXPECT_TRUE(tip->IsWindowVisible());
    EXPECT_EQ(tip->m_strLine2, CString(u"     1日变化：1.50%"));
    MouseMove(list, left + 150 / 3 + 5, y);
    EXPECT_EQ(tip->m_strLine2, CString(u"     5日变化：-2.30%"));
    // Outside the band the tip goes and the capture is released.
    MouseMove(list, 100, y);
    EXPECT_FALSE(tip->IsWindowVisible());
    EXPECT_FALSE(tip->IsShown());
    EXPECT_NE(CWnd::GetCapture(), &list);
    SaveWindowPng(parent, "StockList_chips");
}

TEST_F(StockListTips, WithTipsOffEveryMoveReachesTheParent)
{
    CStockListBody list;
    BuildWithChips(list);
    rec.Clear();
    MouseMove(list, left + 20, 50);
    MouseMove(list, left + 120, 50);
    qvtest::PumpFor(600);
    EXPECT_FALSE(list.GetTipWnd()->IsWindowVisible());
    int moves = 0;
    for (auto& m : rec.MessagesOf(parent))
        moves += m.message == WM_MOUSEMOVE && GET_X_LPARAM(m.lParam) >= left;
    EXPECT_EQ(moves, 2);
}
