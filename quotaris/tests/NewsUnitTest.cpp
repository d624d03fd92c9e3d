// The news unit and its message list without a server: the list mode from its parameter text,
// paging 30 titles in a window of 10 rows, the row layout by width, a title without text, and the
// same channel or security not reloading.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Input.h"
#include "quotaris/shell/NewsUnitWnd.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/WebUnitFixture.h"

namespace {

std::vector<MSGTITLEREC> Titles(int n)
{
    std::vector<MSGTITLEREC> out((size_t)n);
    for (int i = 0; i < n; ++i) {
        MSGTITLEREC& r = out[(size_t)i];
        memset(&r, 0, sizeof r);
        r.nDate = 20261214;
        r.nTime = 150000;
        if (i != 3)
            snprintf(r.szTitle, sizeof r.szTitle, "title %d", i + 1);
    }
    return out;
}

} // namespace

TEST_F(WebUnitTest, NewsModeFromTheParameterText)
{
    CNewsUnitWnd a, b;
    a.Init(u"msgtype=3;");
    b.Init(u"OTHER=1;");
    EXPECT_EQ(a.GetMode(), 3);
    EXPECT_EQ(b.GetMode(), 2);
    // The same security again is not handled.
    UNIT_SETSTOCK s;
    s.strCode = u"600000";
    s.nMarket = MARKET_WORD_SH;
    EXPECT_EQ(a.ProcessCommand(UCMD_SETSTOCK, (LPARAM)&s), 1);
    EXPECT_EQ(a.ProcessCommand(UCMD_SETSTOCK, (LPARAM)&s), 0);
    EXPECT_EQ(a.ProcessCommand(99, 0), 0);
}

TEST_F(WebUnitTest, NewsPagesThirtyTitlesInTenRows)
{
    CNewsUnitWnd unit;
    unit.Init(u"");
    Place(unit, 900, 10 * MSG_ROW_HEIGHT);
    CMessageWnd& list = unit.GetList();
    ASSERT_EQ(list.GetPage(), 10);
    const std::vector<MSGTITLEREC> titles = Titles(30);
    list.GetFrame()->SetMessages(titles.data(), 30);
    ASSERT_EQ(list.GetFrame()->GetCount(), 30);
    list.SendMessage(WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ(list.GetStart(), 20); // items 21 to 30
    list.GoToRow(15);
    list.SendMessage(WM_KEYDOWN, VK_NEXT, 1);
    EXPECT_EQ(list.GetStart(), 20);
    list.SendMessage(WM_VSCROLLBAR2, 4, 1);
    EXPECT_EQ(list.GetStart(), 19);
    list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(list.GetStart(), 18);
    list.SendMessage(WM_KEYDOWN, VK_HOME, 1);
    EXPECT_EQ(list.GetStart(), 0);
    // A channel the list shows already: nothing reloads.
    int channel = 6001;
    unit.ProcessCommand(UCMD_NEWSCHANNEL, (LPARAM)&channel);
    list.GetFrame()->SetMessages(titles.data(), 30);
    unit.ProcessCommand(UCMD_NEWSCHANNEL, (LPARAM)&channel);
    EXPECT_EQ(list.GetFrame()->GetCount(), 30);
    // An empty title shows as "交易所公告"; a point between titles hits none.
    list.RedrawWindow();
    qvtest::PumpMessages();
    CMessage item;
    item.SetRecord(titles[3], &list);
    EXPECT_EQ(item.GetTitle(), CString(u"交易所公告"));
    EXPECT_EQ(list.GetFrame()->HitTest(CPoint(20, 5)), nullptr);
    EXPECT_NE(list.GetFrame()->HitTest(CPoint(100 + 151 + 20, 2 + 10)), nullptr);
}

TEST(NewsRows, EndByWindowWidth)
{
    EXPECT_EQ(CNewsMsgFrame::RowRight(CRect(0, 0, 900, 100)), 850);
    EXPECT_EQ(CNewsMsgFrame::RowRight(CRect(0, 0, 1200, 100)), 1100); // the date then ends at 950
    EXPECT_EQ(CNewsMsgFrame::RowRight(CRect(50, 0, 1000, 100)), 900);
}
