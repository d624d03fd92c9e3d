// The typed sortable list control: numbers and texts sort by their column's type only in the
// kit's multiple-sort mode, the owner's index array follows the rows, the sign column's colours,
// whole numbers past the 32-bit range compared by sign.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "quotaris/quotes/SearchListCtrl.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

namespace {

struct SearchListFixture : ::testing::Test
{
    CWnd parent;
    CSearchListCtrl list;

    void SetUp() override
    {
        parent.CreateEx(0, AfxRegisterWndClass(0), u"search", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, 0, 0);
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 400, 200), &parent, 1));
        CStringArray names;
        names.Add(u"名称");
        names.Add(u"数量");
        names.Add(u"盈亏");
        CArray<int> widths;
        widths.Add(100);
        widths.Add(100);
        widths.Add(100);
        CArray<COL_TYPE> types;
        types.Add(COL_TYPE_TEXT);
        types.Add(COL_TYPE_NUMBER);
        types.Add(COL_TYPE_TEXT);
        list.SetColumns(names, widths, &types);
        list.SetSignColumn(2);
        list.SetWatermarkText(u"区间统计");
    }
    void TearDown() override { parent.DestroyWindow(); }

    void Fill(const std::vector<std::pair<const char16_t*, const char16_t*>>& rows)
    {
        for (size_t i = 0; i < rows.size(); ++i)
        {
            list.InsertItem((int)i, rows[i].first);
            list.SetItemText((int)i, 1, rows[i].second);
            list.SetItemText((int)i, 2, i % 2 == 0 ? u"2.0" : u"-1.5");
            list.SetItemData((int)i, i);
        }
    }
    std::vector<std::string> Column(int c)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetItemCount(); ++i)
            out.push_back(QvToUtf8(list.GetItemText(i, c)));
        return out;
    }
};

}  // namespace

TEST_F(SearchListFixture, ColumnsSortByTheirTypeOnlyInMultipleSortMode)
{
    Fill({{u"10", u"10"}, {u"9", u"9"}, {u"b", u"3000000000"}, {u"a", u"-3000000000"}});
    list.Sort(1, TRUE);
    EXPECT_EQ((std::vector<std::string>{"10", "9", "b", "a"}), Column(0));  // all rows equal

    list.EnableMultipleSort(TRUE);
    list.Sort(1, TRUE);
    EXPECT_EQ((std::vector<std::string>{"-3000000000", "9", "10", "3000000000"}), Column(1));
    list.Sort(0, TRUE);
    EXPECT_EQ((std::vector<std::string>{"10", "9", "a", "b"}), Column(0));
    list.UpdateWindow();
    qvtest::SaveWindowPng(parent.GetSafeHwnd(), "SearchListCtrl_Sorted");
}

TEST_F(SearchListFixture, TheOwnersIndexArrayFollowsTheRows)
{
    Fill({{u"r1", u"2"}, {u"r2", u"3"}, {u"r3", u"1"}});
    CArray<int> indexes;
    indexes.Add(100);
    indexes.Add(200);
    indexes.Add(300);
    list.SetIndexArray(&indexes);
    list.EnableMultipleSort(TRUE);
    list.Sort(1, TRUE);  // rows end in the order 3, 1, 2
    EXPECT_EQ((std::vector<std::string>{"r3", "r1", "r2"}), Column(0));
    EXPECT_EQ(300, indexes[0]);
    EXPECT_EQ(100, indexes[1]);
    EXPECT_EQ(200, indexes[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((DWORD_PTR)i, list.GetItemData(i));
}

TEST(SearchListCtrl, SignColoursAndLeadingNumbers)
{
    EXPECT_EQ(RGB(0, 192, 0), CSearchListCtrl::SignColour(u"-1.5"));
    EXPECT_EQ(RGB(255, 0, 0), CSearchListCtrl::SignColour(u"2.0"));
    EXPECT_EQ(RGB(0, 0, 0), CSearchListCtrl::SignColour(u"--"));
    EXPECT_EQ(12, CSearchListCtrl::LeadingNumber(u"  12abc"));
    EXPECT_EQ(0, CSearchListCtrl::LeadingNumber(u"x12"));
    EXPECT_EQ(2147483647, CSearchListCtrl::LeadingNumber(u"99999999999999999999"));
    EXPECT_EQ(-2147483648LL, CSearchListCtrl::LeadingNumber(u"-99999999999999999999"));
}
