// The typed sortable list control: numbers and texts sort by their column's type only in the
// kit's multiple-sort mode, the owner's index array follows the rows, the sign column's colours,
// whole numbers past the 32-bit range compared by sign; the watermark of multiple-sort mode, which
// scrolls with the rows; the first column's images, blended when highlighted, with the overlay.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "quotaris/quotes/SearchListCtrl.h"
#include "testing/ShownPixels.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/CommonFun.h"

namespace {

struct SearchListFixture : ::testing::Test
{
    CWnd parent;
    CSearchListCtrl list;

    void SetUp() override
    {
        // The watermark's fonts are the shared drawing fonts the program makes at start-up.
        CCommonFun::InitCommonFun();
        parent.CreateEx(0, AfxRegisterWndClass(0), u"search", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, 0, 0);
        // Owner-drawn through SetColumns.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), &parent, 1));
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
        for (size_t i = 0; i < rows.size(); ++i) {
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

} // namespace

TEST_F(SearchListFixture, ColumnsSortByTheirTypeOnlyInMultipleSortMode)
{
    Fill({{u"10", u"10"}, {u"9", u"9"}, {u"b", u"3000000000"}, {u"a", u"-3000000000"}});
    list.Sort(1, TRUE);
    EXPECT_EQ((std::vector<std::string> {"10", "9", "b", "a"}), Column(0)); // all rows equal

    list.EnableMultipleSort(TRUE);
    list.Sort(1, TRUE);
    EXPECT_EQ((std::vector<std::string> {"-3000000000", "9", "10", "3000000000"}), Column(1));
    list.Sort(0, TRUE);
    EXPECT_EQ((std::vector<std::string> {"10", "9", "a", "b"}), Column(0));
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
    list.Sort(1, TRUE); // rows end in the order 3, 1, 2
    EXPECT_EQ((std::vector<std::string> {"r3", "r1", "r2"}), Column(0));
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

namespace {

// The three columns' extent: the scroll bar beside them moves its thumb.
constexpr int kColumnsRight = 300;

// The list's rows area as shown (the list fills the parent's client area).
struct Shown
{
    qvtest::ShownImage img;
    int top = 0; // below the header
    int Marked() const
    {
        int n = 0;
        for (int y = top; y < img.height; ++y)
            for (int x = 0; x < kColumnsRight; ++x)
                n += img.At(x, y) != 0xFFFFFFu;
        return n;
    }
};

} // namespace

TEST_F(SearchListFixture, TheWatermarkShowsInMultipleSortModeAndScrollsWithTheRows)
{
    ASSERT_EQ(RGB(255, 255, 255), GetSysColor(COLOR_WINDOW));
    for (int i = 0; i < 40; ++i)
        list.InsertItem(i, u""); // rows that draw nothing: only the background shows
    CRect head;
    ASSERT_TRUE(list.GetHeaderCtrl().GetItemRect(0, &head));
    auto shown = [&] {
        qvtest::PumpMessages();
        return Shown {qvtest::ShownPixels(parent.GetSafeHwnd()), head.bottom};
    };
    EXPECT_EQ(0, shown().Marked()); // outside multiple-sort mode, no watermark
    qvtest::SaveWindowPng(parent.GetSafeHwnd(), "SearchListCtrl_NoWatermark");

    list.EnableMultipleSort(TRUE);
    list.Invalidate(TRUE);
    const Shown before = shown();
    EXPECT_GT(before.Marked(), 200);

    // Scrolled by some rows, the picture is the one before moved up by as many rows.
    list.EnsureVisible(list.GetCountPerPage() + 2, FALSE);
    const int topIndex = list.GetTopIndex();
    ASSERT_GT(topIndex, 0);
    CRect row;
    ASSERT_TRUE(list.GetItemRect(topIndex, &row, LVIR_BOUNDS));
    const int d = topIndex * row.Height();
    const Shown after = shown();
    qvtest::SaveWindowPng(parent.GetSafeHwnd(), "SearchListCtrl_WatermarkScrolled");
    int compared = 0, differ = 0;
    for (int y = after.top; y + d < after.img.height; ++y)
        for (int x = 0; x < kColumnsRight; ++x, ++compared)
            differ += after.img.At(x, y) != before.img.At(x, y + d);
    ASSERT_GT(compared, 1000);
    EXPECT_EQ(0, differ) << "scrolled by " << d;

    list.EnableMultipleSort(FALSE);
    list.Invalidate(TRUE);
    EXPECT_EQ(0, shown().Marked());
}

TEST_F(SearchListFixture, AHighlightedRowsImageIsBlendedWithItsOverlay)
{
    // 12x12 images: red, and a blue 4x4 corner as overlay 1 (white is transparent).
    auto image = [](COLORREF body, CRect solid) {
        auto* bmp = new CBitmap;
        CDC mem;
        mem.CreateCompatibleDC(nullptr);
        bmp->CreateBitmap(12, 12, 1, 32, nullptr);
        CBitmap* old = mem.SelectObject(bmp);
        mem.FillSolidRect(0, 0, 12, 12, RGB(255, 255, 255));
        mem.FillSolidRect(&solid, body);
        mem.SelectObject(old);
        return bmp;
    };
    CImageList images;
    ASSERT_TRUE(images.Create(12, 12, ILC_COLOR24 | ILC_MASK, 2, 1));
    std::unique_ptr<CBitmap> red(image(RGB(200, 0, 0), CRect(0, 0, 12, 12)));
    std::unique_ptr<CBitmap> corner(image(RGB(0, 0, 200), CRect(8, 8, 12, 12)));
    ASSERT_EQ(0, images.Add(red.get(), RGB(255, 255, 255)));
    ASSERT_EQ(1, images.Add(corner.get(), RGB(255, 255, 255)));
    ASSERT_TRUE(images.SetOverlayImage(1, 1));
    list.SetImageList(&images, LVSIL_SMALL);

    Fill({{u"平安银行", u"12"}, {u"万科A", u"3"}, {u"国农科技", u"-7"}});
    for (int i = 0; i < 3; ++i) {
        LVITEM item {};
        item.mask = LVIF_IMAGE;
        item.iItem = i;
        item.iImage = 0;
        list.SetItem(&item);
    }
    list.SetItemState(1, LVIS_SELECTED | INDEXTOOVERLAYMASK(1), LVIS_SELECTED | LVIS_OVERLAYMASK);
    EXPECT_EQ((UINT)INDEXTOOVERLAYMASK(1), list.GetItemState(1, LVIS_OVERLAYMASK));
    list.EnableMultipleSort(TRUE);
    list.Invalidate(TRUE);
    qvtest::PumpMessages();
    const qvtest::ShownImage img = qvtest::ShownPixels(parent.GetSafeHwnd());
    qvtest::SaveWindowPng(parent.GetSafeHwnd(), "SearchListCtrl_WatermarkAndImages");

    auto at = [&](int row, int x, int y) {
        CRect r;
        list.GetItemRect(row, &r, LVIR_BOUNDS);
        const uint32_t p = img.At(r.left + x, r.top + (r.Height() - 12) / 2 + y);
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    auto half = [](COLORREF a, COLORREF b) {
        return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
                   (GetBValue(a) + GetBValue(b)) / 2);
    };
    EXPECT_EQ(RGB(200, 0, 0), at(0, 2, 2));             // a plain row: the image as it is
    EXPECT_EQ(RGB(200, 0, 0), at(0, 10, 10));           // without overlay
    EXPECT_EQ(half(RGB(200, 0, 0), hl), at(1, 2, 2));   // highlighted: blended
    EXPECT_EQ(half(RGB(0, 0, 200), hl), at(1, 10, 10)); // with its overlay, blended too
}
