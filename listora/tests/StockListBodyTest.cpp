// The stock list as a user meets it: real keys, clicks, double clicks and the wheel move the
// selection and the first visible row and reach the parent as notifications; pages wrap; a header
// click sorts; scrolling by a row draws one new row; the pictures for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <tuple>

#include "listora/tests/ListFixture.h"
#include "testing/WindowSnapshot.h"

using namespace listtest;
using namespace qvtest;

namespace {

class StockList : public ListFixture
{
protected:
    // A new minute's push as the list sees it: 最新, 涨幅 and 总量 written in the first `rows` rows,
    // each row its own values, and 代码 too where a prefix is given.
    static void WriteNewMinute(CStockListBody& list, int rows, double step, double perRow, COLORREF colour,
                               const char16_t* codePrefix)
    {
        for (int i = 0; i < rows; ++i) {
            CStockListBodySubItemCollection* cells = list.GetRows()->GetHashItem(Code(i))->m_pSubItems;
            for (int k : {3, 4, 5})
                cells->GetItem(k)->SetValue(step * k + i * perRow, colour);
            if (codePrefix != nullptr)
                cells->GetItem(1)->SetText(CString(codePrefix) + Code(i));
        }
    }
};

// A list that counts the numeric cells it draws, by display row.
class CountingList : public CStockListBody
{
public:
    void DrawNumericItem(HDC dc, RECT* rc, int row, int column) override
    {
        if (column == 3)
            rows.push_back(row);
        else if (column == 5)
            volumeRows.push_back(row);
        CStockListBody::DrawNumericItem(dc, rc, row, column);
    }
    void DrawStringItem(HDC dc, RECT* rc, int row, int column) override
    {
        if (column == 2)
            nameRows.push_back(row);
        CStockListBody::DrawStringItem(dc, rc, row, column);
    }
    std::vector<int> rows;       // price cells drawn
    std::vector<int> volumeRows; // volume cells drawn
    std::vector<int> nameRows;   // name cells drawn
};

int RowY(CStockListBody& list, int displayRow)
{
    return list.GetHeaderHeight() + (displayRow - list.GetTopIndex()) * list.getRowHeight() + 5;
}

} // namespace

TEST_F(StockList, EmptyListAnswersNothingAndKeepsItsPlace)
{
    CStockListBody list;
    Build(list, 0);
    EXPECT_EQ(list.HitTest(CPoint(50, 50)), -1);
    EXPECT_TRUE(list.PageDown());
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_EQ(list.SortItems(), 0);
    EXPECT_EQ(list.ScrollDown(), 0);
    Click(list, 50, 60);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].row, -1);
    EXPECT_EQ(list.GetSelectedItem(), -1);
}

TEST_F(StockList, RealInputMovesSelectionAndViewAndTellsTheParent)
{
    CStockListBody list;
    Build(list, 100);
    int page = list.GetPageRows();
    ASSERT_GT(page, 5);
    Click(list, 100, RowY(list, 2));
    EXPECT_EQ(list.GetSelectedItem(), 2);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].code, (UINT)NM_CLICK);
    EXPECT_EQ(clicks[0].row, 2);

    struct Step
    {
        const char* what;
        std::function<void()> input;
        int selected, top;
    } steps[] = {
        {"down moves the highlight", [&] { Key(list, VK_DOWN); }, 3, 0},
        {"up moves it back", [&] { Key(list, VK_UP); }, 2, 0},
        {"up, up: the first row",
         [&] {
             Key(list, VK_UP);
             Key(list, VK_UP);
         },
         0, 0},
        {"up on the first row wraps to the last", [&] { Key(list, VK_UP); }, 99, 100 - page},
        {"down on the last row wraps to the first", [&] { Key(list, VK_DOWN); }, 0, 0},
        {"wheel down scrolls one row", [&] { Wheel(list, 100, 100, -120); }, 0, 1},
        {"wheel up scrolls back", [&] { Wheel(list, 100, 100, 120); }, 0, 0},
        {"page down", [&] { Key(list, VK_NEXT); }, 2 * page - 2, page - 1},
        {"page up", [&] { Key(list, VK_PRIOR); }, 0, 0},
        {"page up on the first page wraps to the last", [&] { Key(list, VK_PRIOR); }, 100 - page + 1, 100 - page + 1},
    };
    for (const auto& s : steps) {
        s.input();
        PumpMessages();
        EXPECT_EQ(list.GetSelectedItem(), s.selected) << s.what;
        EXPECT_EQ(list.GetTopIndex(), s.top) << s.what;
    }
    // Down on the last visible row scrolls by one row.
    list.SetTopIndex(10);
    list.SetSelectedItem(10 + page - 1);
    Key(list, VK_DOWN);
    EXPECT_EQ(list.GetTopIndex(), 11);
    EXPECT_EQ(list.GetSelectedItem(), 10 + page);
    // PageDown on the last top row wraps to the first page.
    list.SetTopIndex(99);
    Key(list, VK_NEXT);
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_EQ(list.GetSelectedItem(), 0);
}

TEST_F(StockList, ClicksAndKeysReachTheParent)
{
    CStockListBody list;
    Build(list, 5);
    list.SetSelectedItem(1);
    Click(list, 100, RowY(list, 3) + 0);
    DoubleClick(list, 100, RowY(list, 4));
    Click(list, 100, RowY(list, 3), 2);
    Click(list, 100, RowY(list, 12)); // below the last row: no row, the selection stays
    std::vector<UINT> codes;
    for (auto& c : clicks)
        codes.push_back(c.code);
    ASSERT_GE(clicks.size(), 5u);
    EXPECT_EQ(clicks[0].code, (UINT)NM_CLICK);
    EXPECT_EQ(clicks[0].row, 3);
    bool dbl = false, right = false;
    for (auto& c : clicks) {
        dbl |= c.code == (UINT)NM_DBLCLK && c.row == 4;
        right |= c.code == (UINT)NM_RCLICK && c.row == 3;
    }
    EXPECT_TRUE(dbl);
    EXPECT_TRUE(right);
    EXPECT_EQ(clicks.back().code, (UINT)NM_CLICK);
    EXPECT_EQ(clicks.back().row, -1) << "empty space below the rows is no row";
    EXPECT_EQ(list.GetSelectedItem(), 3);
    EXPECT_EQ(list.HitTest(CPoint(100, RowY(list, 5))), -1);
    EXPECT_EQ(list.HitTest(CPoint(100, RowY(list, 4))), 4);
    // Below the rows area (the bottom strip the horizontal bar's height keeps) nothing is hit.
    CRect client;
    list.GetClientRect(&client);
    clicks.clear();
    list.SetSelectedItem(2);
    Click(list, 100, client.bottom - 3);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].row, -1);
    EXPECT_EQ(list.GetSelectedItem(), 2);
    // Home and End do nothing in the list but reach the parent.
    rec.Clear();
    list.SetFocus();
    Key(list, VK_HOME);
    Key(list, VK_END);
    int keys = 0;
    for (auto& m : rec.MessagesOf(parent))
        keys += m.message == WM_KEYDOWN && (m.wParam == VK_HOME || m.wParam == VK_END);
    EXPECT_EQ(keys, 2);
    EXPECT_EQ(list.GetTopIndex(), 0);
}

TEST_F(StockList, HeaderClicksSortAscendingThenDescending)
{
    CStockListBody list;
    Build(list, 20);
    CStockListHead* head = list.GetHeaderCtrl();
    CRect rc;
    head->GetItemRect(3, &rc);
    Click(*head, rc.CenterPoint().x, 8);
    EXPECT_EQ(list.GetSortColumn(), 3);
    EXPECT_FALSE(list.IsSortDescending());
    auto price = [&](int j) { return list.GetRows()->GetVItem(j)->m_pSubItems->GetItem(3)->GetValue(); };
    EXPECT_LE(price(0), price(19));
    Click(*head, rc.CenterPoint().x, 8);
    EXPECT_TRUE(list.IsSortDescending());
    EXPECT_GE(price(0), price(19));
    // The row-number column does not sort.
    head->GetItemRect(0, &rc);
    Click(*head, rc.CenterPoint().x, 8);
    EXPECT_EQ(list.GetSortColumn(), 3);
}

TEST_F(StockList, ScrollingByARowDrawsOneNewRow)
{
    CountingList list;
    Build(list, 200);
    list.rows.clear();
    list.Invalidate(FALSE);
    PumpMessages();
    int page = list.GetPageRows();
    EXPECT_EQ((int)list.rows.size(), page) << "a plain paint draws every visible row";
    list.rows.clear();
    list.ScrollDown();
    PumpMessages();
    EXPECT_EQ(list.rows, std::vector<int> {page}) << "only the row that came into view";
    list.rows.clear();
    list.ScrollUp();
    PumpMessages();
    EXPECT_EQ(list.rows, std::vector<int> {0});
    // The rows kept moved down a row in the saved image, the last one first.
    auto up = ClientPixels(list);
    list.Invalidate(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixels(list), up);
    // A wrap to the first page paints every row.
    list.SetTopIndex(199);
    PumpMessages();
    list.rows.clear();
    list.PageDown();
    PumpMessages();
    EXPECT_EQ((int)list.rows.size(), page);
    // The copied rows are the same pixels a full paint gives.
    list.ScrollDown();
    PumpMessages();
    auto scrolled = ClientPixels(list);
    list.Invalidate(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixels(list), scrolled);
}

TEST_F(StockList, SidewaysStepsFollowOneRule)
{
    CStockListBody list;
    Build(list, 10, 300);
    // Two steps right and a jump to column 2 put the list at the same place: the first two
    // non-fixed columns scrolled out, the next right after the fixed ones.
    ASSERT_TRUE(list.ScrollRight());
    ASSERT_TRUE(list.ScrollRight());
    int stepped = list.GetHorizontalOffset();
    EXPECT_EQ(stepped, -(80 + 90));
    PumpMessages();
    auto byStep = ClientPixels(list);
    ASSERT_TRUE(list.ScrollLeft());
    ASSERT_TRUE(list.ScrollLeft());
    EXPECT_EQ(list.GetHorizontalOffset(), 0);
    ASSERT_TRUE(list.ScrollColTo(2));
    EXPECT_EQ(list.GetHorizontalOffset(), stepped);
    PumpMessages();
    EXPECT_EQ(ClientPixels(list), byStep) << "the sideways copy matches a full paint";
    list.Invalidate(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixels(list), byStep);
    // The last non-fixed column never scrolls out.
    while (list.ScrollRight()) {}
    EXPECT_EQ(list.GetLeftColumn(), 6 - 2 - 1);
}

TEST_F(StockList, PictureOfAFullList)
{
    CStockListBody list;
    Build(list, 200, 640, 420);
    list.SetHeaderHeight(20);
    list.SendMessage(WM_LISTWATERMARK, 1, (LPARAM)u"Quotaris");
    CStockListHead* head = list.GetHeaderCtrl();
    CRect rc;
    head->GetItemRect(4, &rc);
    Click(*head, rc.CenterPoint().x, 8); // sort by change, ascending
    Click(list, 120, RowY(list, 3));
    list.GetRows()->GetVItem(5)->m_pSubItems->GetItem(3)->SetValue(0.0, RGB(224, 224, 224));
    list.Invalidate(FALSE);
    PumpMessages();
    EXPECT_EQ(list.GetSelectedItem(), 3);
    auto px = ClientPixels(list);
    CRect client;
    list.GetClientRect(&client);
    // The selected row's background and the dark-red left border.
    EXPECT_EQ(px[(size_t)(RowY(list, 3) * client.Width() + 35)], 0x3D3D3Du);
    EXPECT_EQ(px[(size_t)(100 * client.Width())], 0x840000u);
    SaveWindowPng(parent, "StockList_200rows");
    // The watermark shows only where no cell is: the cells look the same without it.
    int cellsRight = 40 + 70 + 80 + 90 + 90 + 100;
    list.SendMessage(WM_LISTWATERMARK, 0, 0);
    list.Invalidate(FALSE);
    PumpMessages();
    auto plain = ClientPixels(list);
    int differ = 0, outside = 0;
    for (int y = list.GetHeaderHeight(); y < list.GetHeaderHeight() + list.GetPageRows() * list.getRowHeight(); ++y)
        for (int x = 1; x < client.right; ++x) {
            bool d = px[(size_t)(y * client.Width() + x)] != plain[(size_t)(y * client.Width() + x)];
            (x < cellsRight ? differ : outside) += d;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(outside, 0) << "the watermark itself is drawn";
}

TEST_F(StockList, ColumnResizeDrawsAGuideAndLeavesNoTrace)
{
    CStockListBody list;
    Build(list, 30);
    CStockListHead* head = list.GetHeaderCtrl();
    CRect rc;
    head->GetItemRect(2, &rc);
    auto before = ClientPixels(list);
    MouseMove(*head, rc.right - 1, 8);
    MouseDown(*head, rc.right - 1, 8);
    MouseMove(*head, rc.right + 40, 8, true);
    PumpMessages();
    auto during = ClientPixels(list);
    SaveWindowPng(parent, "StockList_header_resizing");
    CRect client;
    list.GetClientRect(&client);
    int guideX = rc.right + 40;
    EXPECT_NE(during[(size_t)(200 * client.Width() + guideX)], before[(size_t)(200 * client.Width() + guideX)])
        << "the guide line crosses the rows";
    MouseUp(*head, rc.right + 40, 8);
    PumpMessages();
    EXPECT_EQ(list.GetColumnWidth(2), 80 + 40);
    SaveWindowPng(parent, "StockList_header_resized");
    // A column can be made no narrower than 3 pixels.
    head->GetItemRect(2, &rc);
    MouseMove(*head, rc.right - 1, 8);
    MouseDown(*head, rc.right - 1, 8);
    MouseMove(*head, rc.left - 30, 8, true);
    MouseUp(*head, rc.left - 30, 8);
    PumpMessages();
    EXPECT_EQ(list.GetColumnWidth(2), 3);
    // No residue: the list repainted whole equals a fresh paint.
    auto after = ClientPixels(list);
    list.Invalidate(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixels(list), after);
}

TEST_F(StockList, AQuoteWriteRepaintsOnlyItsRow)
{
    CountingList list;
    Build(list, 60);
    list.rows.clear();
    list.GetRows()->GetHashItem(Code(3))->m_pSubItems->GetItem(3)->SetValue(99.5, RGB(0, 255, 0));
    PumpMessages();
    EXPECT_EQ(list.rows, std::vector<int> {3});
    auto partial = ClientPixels(list);
    list.Invalidate(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixels(list), partial) << "the same pixels as a full paint";
    // A row below the page asks for no paint.
    list.rows.clear();
    list.GetRows()->GetHashItem(Code(55))->m_pSubItems->GetItem(3)->SetValue(1.0, RGB(0, 255, 0));
    PumpMessages();
    EXPECT_TRUE(list.rows.empty());
}

TEST_F(StockList, RowsWrittenFarApartRepaintOnlyThemselves)
{
    CountingList list;
    Build(list, 60);
    list.rows.clear();
    for (int i : {2, 12})
        list.GetRows()->GetHashItem(Code(i))->m_pSubItems->GetItem(3)->SetValue(5.0 + i, RGB(0, 255, 0));
    PumpMessages();
    EXPECT_EQ(list.rows, (std::vector<int> {2, 12}));
}

// A value written in every row (at a new minute a push moves one column of every row) repaints
// that column's cells and nothing else of the rows: only they wait for the paint (and so reach
// the screen), no other cell is drawn again, and the pixels are those of a full paint, scrolled
// sideways and across the selected row too.
TEST_F(StockList, AColumnWrittenInEveryRowRepaintsOnlyItsCells)
{
    struct Case
    {
        const char* what;
        int stepsRight, selected, volumeLeft;
    } cases[] = {
        {"at the left edge", 0, -1, 40 + 70 + 80 + 90 + 90},
        {"one column scrolled out, a row selected", 1, 4, 40 + 70 + 90 + 90},
    };
    for (const Case& c : cases) {
        CountingList list;
        Build(list, 60);
        for (int i = 0; i < c.stepsRight; ++i)
            ASSERT_TRUE(list.ScrollRight());
        if (c.selected >= 0)
            list.SetSelectedItem(c.selected);
        list.Invalidate(FALSE);
        PumpMessages();
        list.rows.clear();
        list.volumeRows.clear();
        for (int i = 0; i < 60; ++i)
            list.GetRows()->GetHashItem(Code(i))->m_pSubItems->GetItem(5)->SetValue(7.0 + i, RGB(0, 255, 0));
        CRgn update;
        update.CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(::GetUpdateRgn(list.m_hWnd, (HRGN)update.GetSafeHandle(), FALSE), NULLREGION) << c.what;
        CRect box;
        update.GetRgnBox(&box);
        const int page = list.GetPageRows();
        EXPECT_EQ(std::make_tuple(box.left, box.top, box.right, box.bottom),
                  std::make_tuple(c.volumeLeft, list.GetHeaderHeight(), c.volumeLeft + 100,
                                  list.GetHeaderHeight() + page * list.getRowHeight()))
            << c.what;
        PumpMessages();
        EXPECT_TRUE(list.rows.empty()) << c.what << ": no price cell drawn again";
        EXPECT_EQ((int)list.volumeRows.size(), page) << c.what;
        auto partial = ClientPixels(list);
        list.Invalidate(FALSE);
        PumpMessages();
        EXPECT_EQ(ClientPixels(list), partial) << c.what << ": the same pixels as a full paint";
    }
}

// At a new minute a push writes several columns side by side in every row: their cells go to the
// window together, with the pixels of a full paint (scrolled sideways and across a selected row too),
// and so does a page most of whose cells were written, whose other cells (the names) keep theirs.
TEST_F(StockList, ColumnsSideBySideWrittenInEveryRowShowThePixelsOfAFullPaint)
{
    for (int c = 0; c < 4; ++c) {
        const int stepsRight = c % 2;
        const bool codesToo = c >= 2;
        CountingList list;
        Build(list, 60);
        for (int i = 0; i < stepsRight; ++i)
            ASSERT_TRUE(list.ScrollRight());
        list.SetSelectedItem(2);
        list.Invalidate(FALSE);
        PumpMessages();
        WriteNewMinute(list, 60, 3.0, 0.37, RGB(255, 63, 64), codesToo ? u"X" : nullptr);
        list.nameRows.clear();
        list.rows.clear();
        PumpMessages();
        EXPECT_TRUE(list.nameRows.empty()) << "no name was written";
        EXPECT_EQ((int)list.rows.size(), std::min(60, list.GetPageRows())) << "each price shown, once";
        auto partial = ClientPixels(list);
        list.Invalidate(FALSE);
        PumpMessages();
        EXPECT_EQ(ClientPixels(list), partial) << stepsRight << " steps right" << (codesToo ? ", codes too" : "");
    }
}

// A list whose texts each fill their own box with the cell's colour before their glyphs.
class BoxedList : public CStockListBody
{
public:
    void DrawNumericItem(HDC dc, RECT* rc, int row, int column) override
    {
        SetBkMode(dc, OPAQUE);
        CStockListBody::DrawNumericItem(dc, rc, row, column);
    }
    void DrawPercentageItem(HDC dc, RECT* rc, int row, int column) override
    {
        SetBkMode(dc, OPAQUE);
        CStockListBody::DrawPercentageItem(dc, rc, row, column);
    }
    void DrawStringItem(HDC dc, RECT* rc, int row, int column) override
    {
        SetBkMode(dc, OPAQUE);
        CStockListBody::DrawStringItem(dc, rc, row, column);
    }
};

// Each cell's texts lie on its own background, whatever draws the page: the pixels are those of
// texts that fill their own boxes with that colour (over black rows, over a selected row's grey,
// over a cell of its own colour, under a watermark, with names and numbers cut by narrow columns,
// scrolled sideways, and after a new minute's cells).
TEST_F(StockList, CellTextsShowAsOverTheirOwnBackgroundBoxes)
{
    struct Case
    {
        const char* what;
        std::function<void(CStockListBody&)> set;
        bool whole = true; // painted whole after it, or by what it invalidated
    };
    const std::vector<Case> cases = {
        {"black rows, a selected row", [](CStockListBody& l) { l.SetSelectedItem(3); }},
        {"cells of their own colour",
         [](CStockListBody& l) {
             l.SetBkColor(1, 2, RGB(0, 0, 128));
             l.SetBkColor(2, 3, RGB(90, 30, 30));
         }},
        {"narrow columns",
         [](CStockListBody& l) {
             l.GetRows()->GetVItem(4)->m_pSubItems->GetItem(1)->SetText(u"长长长长长长长长长长长长");
             l.GetRows()->GetVItem(5)->m_pSubItems->GetItem(3)->SetValue(123456789.25, RGB(255, 63, 64));
             l.SetColumnWidth(2, 23);
             l.SetColumnWidth(3, 30);
         }},
        {"a watermark",
         [](CStockListBody& l) {
             l.SendMessage(WM_LISTWATERMARK, 1, (LPARAM)u"水印");
             l.SetSelectedItem(2);
         }},
        {"scrolled sideways", [](CStockListBody& l) { l.ScrollRight(); }},
        {"a new minute", [](CStockListBody& l) { WriteNewMinute(l, 40, 3.0, 0.37, RGB(255, 63, 64), u"X"); }, false},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pictures[2];
        for (int boxed = 0; boxed < 2; ++boxed) {
            CStockListBody plain;
            BoxedList withBoxes;
            CStockListBody& list = boxed ? withBoxes : plain;
            Build(list, 40);
            list.Invalidate(FALSE);
            PumpMessages();
            c.set(list);
            if (c.whole)
                list.Invalidate(FALSE);
            PumpMessages();
            pictures[boxed] = ClientPixels(list);
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << c.what;
    }
}

// The cells of a new minute are drawn into the window, not the list's saved page: a scroll after
// them (a row down, a page down, sideways) shows the pixels of a full paint, not the saved page's
// older cells.
TEST_F(StockList, AScrollAfterANewMinuteShowsThePixelsOfAFullPaint)
{
    const std::vector<std::pair<const char*, std::function<void(CountingList&)>>> scrolls = {
        {"a row down", [](CountingList& l) { l.ScrollDown(); }},
        {"a page down", [](CountingList& l) { Key(l, VK_NEXT); }},
        {"a column right", [](CountingList& l) { l.ScrollRight(); }},
    };
    for (const auto& [what, scroll] : scrolls) {
        CountingList list;
        Build(list, 80);
        list.SetSelectedItem(1);
        list.Invalidate(FALSE);
        PumpMessages();
        WriteNewMinute(list, 80, 4.0, 0.29, RGB(255, 63, 64), u"Z");
        list.nameRows.clear();
        PumpMessages();
        ASSERT_TRUE(list.nameRows.empty()) << what << ": the written cells alone were drawn";
        scroll(list);
        PumpMessages();
        auto scrolled = ClientPixels(list);
        list.Invalidate(FALSE);
        PumpMessages();
        EXPECT_EQ(ClientPixels(list), scrolled) << what;
    }
}

// A new minute writes most cells of every row: the rows wait for a paint, not the empty space
// under a list shorter than its page, and the paint shows what a whole repaint shows.
TEST_F(StockList, MostCellsWrittenInvalidateTheRowsAndNothingBelowThem)
{
    CountingList list;
    Build(list, 6);
    ASSERT_GT(list.GetPageRows(), 6);
    list.Invalidate(FALSE);
    PumpMessages();
    WriteNewMinute(list, 6, 2.0, 0.41, RGB(0, 255, 0), u"Y");
    RECT last {};
    ASSERT_TRUE(list.GetItemRect(5, &last, 0));
    CRect client;
    list.GetClientRect(&client);
    CRgn update;
    update.CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetUpdateRgn(list.m_hWnd, (HRGN)update.GetSafeHandle(), FALSE), NULLREGION);
    const CRect row(client.left, last.top, client.right, last.bottom);
    const CRect below(client.left, last.bottom, client.right, client.bottom);
    EXPECT_TRUE(update.RectInRegion(&row));
    EXPECT_FALSE(update.RectInRegion(&below));
    PumpMessages();
    auto partial = ClientPixels(list);
    list.Invalidate(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixels(list), partial);
}

// A list whose price cells take a while to draw: a new minute's page takes several pieces.
class SlowList : public CountingList
{
public:
    void DrawNumericItem(HDC dc, RECT* rc, int row, int column) override
    {
        if (column == 3) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
            while (std::chrono::steady_clock::now() < until) {}
        }
        CountingList::DrawNumericItem(dc, rc, row, column);
    }
};

// A new minute's paint that the loop takes from the queue goes in pieces: a piece draws the rows
// its time allows, top down, and leaves the rest of the page invalid; what comes between two
// pieces (a key, a page down, another new minute, UpdateWindow) is answered first, and the page
// ends with the pixels of a full paint. UpdateWindow's own paint (sent, not queued) draws it all.
TEST_F(StockList, ANewMinutePaintedInPiecesEndsWithThePixelsOfAFullPaint)
{
    const std::vector<std::pair<const char*, std::function<void(SlowList&)>>> between = {
        {"nothing", [](SlowList&) {}},
        {"a key down", [](SlowList& l) { Key(l, VK_DOWN); }},
        {"a page down", [](SlowList& l) { Key(l, VK_NEXT); }},
        {"another new minute", [](SlowList& l) { WriteNewMinute(l, 80, 5.0, 0.13, RGB(0, 255, 0), nullptr); }},
        {"UpdateWindow", [](SlowList& l) { l.UpdateWindow(); }},
    };
    for (const auto& [what, step] : between) {
        SlowList list;
        Build(list, 80);
        list.SetSelectedItem(1);
        list.Invalidate(FALSE);
        PumpMessages();
        const int page = std::min(80, list.GetPageRows());
        ASSERT_GT(page, 12);
        WriteNewMinute(list, 80, 4.0, 0.29, RGB(255, 63, 64), u"Z");
        list.rows.clear();
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, list.m_hWnd, WM_PAINT, WM_PAINT, PM_REMOVE)) << what;
        DispatchMessageW(&msg);
        // The first piece: the rows from the top, the rest of the rows' area invalid.
        const int drawn = (int)list.rows.size();
        ASSERT_GT(drawn, 0) << what;
        ASSERT_LT(drawn, page) << what;
        for (int i = 0; i < drawn; ++i)
            EXPECT_EQ(list.rows[(size_t)i], i) << what;
        CRect client, rest;
        list.GetClientRect(&client);
        RECT first {}, last {};
        ASSERT_TRUE(list.GetItemRect(drawn, &first, 0));
        ASSERT_TRUE(list.GetItemRect(page - 1, &last, 0));
        CRgn update, left;
        update.CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(::GetUpdateRgn(list.m_hWnd, (HRGN)update.GetSafeHandle(), FALSE), NULLREGION) << what;
        left.CreateRectRgn(client.left, first.top, client.right, last.bottom);
        EXPECT_TRUE(left.EqualRgn(&update)) << what << ": the rows left are the update region";
        step(list);
        PumpMessages();
        auto pieces = ClientPixels(list);
        list.Invalidate(FALSE);
        PumpMessages();
        EXPECT_EQ(ClientPixels(list), pieces) << what;
    }
    SlowList list;
    Build(list, 80);
    list.Invalidate(FALSE);
    PumpMessages();
    WriteNewMinute(list, 80, 4.0, 0.29, RGB(255, 63, 64), nullptr);
    list.rows.clear();
    list.UpdateWindow();
    EXPECT_EQ((int)list.rows.size(), std::min(80, list.GetPageRows())) << "UpdateWindow: every row at once";
    CRgn update;
    update.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(::GetUpdateRgn(list.m_hWnd, (HRGN)update.GetSafeHandle(), FALSE), NULLREGION);
}

// A piece of a new minute's paint also ends at about 200,000 pixels of rows, however fast they are
// drawn: each piece's pixels are compared with the screen's store after it, which on a wide list
// costs as much as their drawing.
TEST_F(StockList, ANewMinutePieceOnAWideListEndsAtItsPixels)
{
    CountingList list;
    Build(list, 80, 1600, 900);
    list.Invalidate(FALSE);
    PumpMessages();
    const int page = std::min(80, list.GetPageRows());
    CRect client;
    list.GetClientRect(&client);
    const int rowPixels = list.getRowHeight() * client.Width();
    const int most = (200000 + rowPixels - 1) / rowPixels;
    ASSERT_LT(most, page);
    WriteNewMinute(list, 80, 4.0, 0.29, RGB(255, 63, 64), u"Z");
    list.rows.clear();
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, list.m_hWnd, WM_PAINT, WM_PAINT, PM_REMOVE));
    DispatchMessageW(&msg);
    EXPECT_GT((int)list.rows.size(), 0);
    EXPECT_LE((int)list.rows.size(), most);
    PumpMessages();
    auto pieces = ClientPixels(list);
    list.Invalidate(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixels(list), pieces);
}

TEST_F(StockList, AReSortAfterAWriteRepaintsTheRowsThatMovedAndNoOthers)
{
    CountingList list;
    Build(list, 60);
    ASSERT_TRUE(list.SortItems(3, false, 0));
    PumpMessages();
    list.UpdateWindow();
    auto value = [&](int row) { return list.GetRows()->GetVItem(row)->m_pSubItems->GetItem(3)->GetValue(); };
    // The third row's price moves it between the ninth and the tenth: rows 3 to 8 move up one.
    const double between = (value(8) + value(9)) / 2;
    CStockListBodyItem* moving = list.GetRows()->GetVItem(2);
    list.rows.clear();
    moving->m_pSubItems->GetItem(3)->SetValue(between, RGB(0, 255, 0));
    ASSERT_TRUE(list.SortItems());
    PumpMessages();
    list.UpdateWindow();
    EXPECT_EQ(8, moving->m_nDisplayIndex);
    EXPECT_EQ(list.rows, (std::vector<int> {2, 3, 4, 5, 6, 7, 8}));
    auto partial = ClientPixels(list);
    list.Invalidate(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixels(list), partial) << "the same pixels as a full paint";
}

// After a sort, cells written in a few rows: the list tells whether a re-sort would move any row
// by looking at the written rows' neighbours only. Each case writes one row's sort cell and checks
// the answer against what SortItems() then does.
TEST_F(StockList, AWriteThatKeepsTheOrderNeedsNoReSort)
{
    struct Case
    {
        const char* what;
        int column;
        bool descending;
        int row;                                 // display row written
        std::function<double(double, double)> v; // from the values above and below it
        bool stays;
    };
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {"between its neighbours", 3, false, 5, [](double a, double b) { return (a + b) / 2; }, true},
        {"past the row below", 3, false, 5, [](double, double b) { return b + 0.05; }, false},
        {"before the row above", 3, false, 5, [](double a, double) { return a - 0.05; }, false},
        {"far down a descending list", 3, true, 5, [](double, double b) { return b - 5; }, false},
        {"within a descending list", 3, true, 5, [](double a, double b) { return (a + b) / 2; }, true},
        {"first row, still the least", 3, false, 0, [](double, double b) { return b - 1; }, true},
        {"first row, now past the second", 3, false, 0, [](double, double b) { return b + 0.05; }, false},
        {"last row, before the one above", 4, false, 39, [](double a, double) { return a - 1; }, false},
        {"equal to the row below (the code decides)", 5, false, 5, [](double, double b) { return b; }, true},
        {"no number", 3, false, 5, [nan](double, double) { return nan; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStockListBody list;
        Build(list, 40);
        ASSERT_TRUE(list.SortItems(c.column, c.descending, 0));
        auto value = [&](int r) { return list.GetRows()->GetVItem(r)->m_pSubItems->GetItem(c.column)->GetValue(); };
        const double above = c.row > 0 ? value(c.row - 1) : value(c.row) - 10;
        const double below = c.row + 1 < list.GetItemCount() ? value(c.row + 1) : value(c.row) + 10;
        list.GetRows()->GetVItem(c.row)->m_pSubItems->GetItem(c.column)->SetValue(c.v(above, below));
        EXPECT_EQ(list.StaysInOrder({c.row}), c.stays);
        std::vector<CStockListBodyItem*> before;
        for (int r = 0; r < list.GetItemCount(); ++r)
            before.push_back(list.GetRows()->GetVItem(r));
        ASSERT_TRUE(list.SortItems());
        bool moved = false;
        for (int r = 0; r < list.GetItemCount(); ++r)
            moved = moved || list.GetRows()->GetVItem(r) != before[(size_t)r];
        if (!std::isnan(c.v(above, below))) {
            EXPECT_EQ(!moved, c.stays) << "the answer is what the sort does";
        }
        DestroyWindow(parent);
        parent = 0;
    }
}

// Only an order the list's own sort by a column gave can be held: rows added since, an order
// of the caller's routine or a sub-area sort is sorted again.
TEST_F(StockList, AnOrderTheSortDidNotGiveIsSortedAgain)
{
    CStockListBody list;
    Build(list, 30);
    EXPECT_FALSE(list.StaysInOrder({})) << "never sorted";
    ASSERT_TRUE(list.SortItems(3, false, 0));
    EXPECT_TRUE(list.StaysInOrder({}));
    AddRow(list, 30, 1.0);
    EXPECT_FALSE(list.StaysInOrder({})) << "a row added at the end";
    ASSERT_TRUE(list.SortItems());
    EXPECT_TRUE(list.StaysInOrder({}));
    ASSERT_TRUE(list.SortItems([](int a, int b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }, 0));
    EXPECT_FALSE(list.StaysInOrder({})) << "the caller's order";
    ASSERT_TRUE(list.SortItems(3, false, 1));
    EXPECT_FALSE(list.StaysInOrder({})) << "a sort the plain re-sort would not repeat";
    list.DeleteAllItem();
    EXPECT_FALSE(list.StaysInOrder({}));
}

TEST_F(StockList, ANewColumnSetReplacesTheOldOneWhole)
{
    CStockListBody list;
    Build(list, 0, 300);
    while (list.ScrollRight()) {}
    ASSERT_EQ(list.GetLeftColumn(), 3);
    list.DeleteHeader();
    auto* cols = list.GetColumns();
    cols->Add(u"序号", 40, HorizontalAlignment::Center, CStockListBodyColumnType::RowNumber);
    cols->Add(u"代码", 70, HorizontalAlignment::Left, CStockListBodyColumnType::Text);
    cols->Add(u"名称", 80, HorizontalAlignment::Left, CStockListBodyColumnType::Text);
    cols->Add(u"最新", 90, HorizontalAlignment::Right, CStockListBodyColumnType::Numeric);
    EXPECT_EQ(list.GetColumnCount(), 4);
    EXPECT_EQ(list.GetLeftColumn(), 0);
    EXPECT_EQ(list.GetHorizontalOffset(), 0);
    EXPECT_EQ(list.GetHeaderCtrl()->m_nLeftColumn, 0);
    LVCOLUMN c {};
    ASSERT_TRUE(list.GetColumn(3, &c));
    EXPECT_EQ(c.cx, 90);
    EXPECT_EQ(CString(c.pszText), CString(u"最新"));
    EXPECT_FALSE(list.GetColumn(4, &c)) << "no title of the old set is left";
    // Rows get the new set's cells; scrolling right stops at the new set's last place.
    for (int i = 0; i < 3; ++i)
        AddRow(list, i);
    EXPECT_NO_THROW(list.GetItemText(2, 3));
    EXPECT_THROW(list.GetItemText(2, 4), CInvalidArgException*);
    int steps = 0;
    while (list.ScrollRight())
        ++steps;
    EXPECT_EQ(steps, 4 - 2 - 1);
    EXPECT_EQ(list.GetHScrollBar().GetCount(), 4 - 2);
}

// After a keyboard scroll that copies rows from the last picture, exactly the selected row is
// highlighted: the pixels equal those of a full repaint.
// A list a row high: PgDn leaves the top where it is, and the row still shows (nothing of the
// last paint moves).
TEST_F(StockList, APageOfOneRowShowsItsRowAfterPageDown)
{
    CStockListBody list;
    Build(list, 60, 600, 80);
    ASSERT_EQ(1, list.GetPageRows());
    list.SetSelectedItem(0);
    list.Invalidate(FALSE);
    PumpMessages();
    list.PageDown();
    PumpMessages();
    auto stepped = ClientPixels(list);
    list.Invalidate(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixels(list), stepped);
}

TEST_F(StockList, KeyboardScrollsLeaveOneHighlightedRow)
{
    CStockListBody list;
    Build(list, 200);
    int page = list.GetPageRows();
    ASSERT_GT(page, 5);
    struct Case
    {
        const char* what;
        int top, selected;
        UINT key;
    } cases[] = {
        {"page down with the last visible row selected", 0, page - 1, VK_NEXT},
        {"page up with the top row selected", 50, 50, VK_PRIOR},
        {"down on the last visible row", 10, 10 + page - 1, VK_DOWN},
    };
    CRect client;
    list.GetClientRect(&client);
    auto greyRows = [&](const std::vector<uint32_t>& px) {
        int n = 0;
        for (int r = 0; r < page; ++r)
            n +=
                px[(size_t)((list.GetHeaderHeight() + r * list.getRowHeight() + 3) * client.Width() + 30)] == 0x3D3D3Du;
        return n;
    };
    for (const Case& c : cases) {
        list.SetTopIndex(c.top);
        list.SetSelectedItem(c.selected);
        list.Invalidate(FALSE);
        PumpMessages();
        list.SetFocus();
        Key(list, c.key);
        PumpMessages();
        auto scrolled = ClientPixels(list);
        EXPECT_EQ(greyRows(scrolled), 1) << c.what;
        list.Invalidate(FALSE);
        PumpMessages();
        EXPECT_EQ(ClientPixels(list), scrolled) << c.what;
    }
}

// The diagonal watermark lines are counted from the scrolled origin: far down the list they still
// show (they are drawn in RGB(39,39,39), beside the columns).
TEST_F(StockList, WatermarkLinesFollowTheRowsDownTheList)
{
    CStockListBody list;
    Build(list, 400, 900, 420);
    list.SendMessage(WM_LISTWATERMARK, 1, (LPARAM)u"Quotaris");
    CRect client;
    list.GetClientRect(&client);
    int cellsRight = 40 + 70 + 80 + 90 + 90 + 100;
    auto linePixels = [&] {
        list.Invalidate(FALSE);
        PumpMessages();
        auto px = ClientPixels(list);
        int n = 0;
        for (int y = list.GetHeaderHeight(); y < client.bottom; ++y)
            for (int x = cellsRight; x < client.right; ++x)
                n += px[(size_t)(y * client.Width() + x)] == 0x272727u;
        return n;
    };
    int top = linePixels();
    ASSERT_GT(top, 0);
    for (int row : {100, 300}) {
        list.SetTopIndex(row);
        EXPECT_GT(linePixels(), top / 4) << "top row " << row;
    }
}

// The bar's track ends at the list's last sideways place (count - fixed - 1): a click near its
// right end gets there, and there the thumb sits at the end of the track.
TEST_F(StockList, HorizontalBarEndsAtTheLastPlace)
{
    CStockListBody list;
    Build(list, 10, 300);
    CScrollbar2& bar = list.GetHScrollBar();
    CRect rc;
    bar.GetClientRect(&rc);
    ASSERT_GT(rc.Width(), 60);
    Click(bar, rc.right - CScrollbar2::kArrowSize - 2, 6);
    PumpMessages();
    EXPECT_EQ(list.GetLeftColumn(), 6 - 2 - 1);
    EXPECT_EQ(bar.GetThumbStart() + bar.GetThumbLength(), rc.right - CScrollbar2::kArrowSize);
    // Stepping back and forth by the arrows ends at the same place.
    list.ScrollColTo(0);
    while (list.ScrollRight()) {}
    EXPECT_EQ(bar.GetThumbStart() + bar.GetThumbLength(), rc.right - CScrollbar2::kArrowSize);
}
