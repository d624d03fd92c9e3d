// The list's object model and sorting: the code-to-row map through sorts, inserts and
// removals; rows built from a text and a colour; sort orders with their ties (reversed for
// sub-type columns); item data staying with positions; texts staying with their rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "listora/tests/ListFixture.h"

using namespace listtest;

namespace {

class StockListModel : public ListFixture
{};

std::vector<CString> CodesInOrder(CStockListBody& list)
{
    std::vector<CString> out;
    for (int j = 0; j < list.GetItemCount(); ++j)
        out.push_back(list.GetRows()->GetVItem(j)->m_pSubItems->GetItem(1)->GetText());
    return out;
}

} // namespace

TEST_F(StockListModel, CodesFindTheirRowsThroughSortsInsertsAndRemovals)
{
    CStockListBody list;
    Build(list, 30);
    auto* rows = list.GetRows();
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(rows->GetHashItem(Code(i)), rows->GetItem(i));
    ASSERT_TRUE(list.SortItems(3, true, 0));
    for (int i = 0; i < 30; ++i) {
        CStockListBodyItem* row = rows->GetHashItem(Code(i));
        ASSERT_EQ(row, rows->GetItem(i));
        EXPECT_EQ(rows->GetVItem(row->m_nDisplayIndex), row) << "display index follows the sort";
    }
    AddRow(list, 30);
    EXPECT_EQ(rows->GetHashItem(Code(30)), rows->GetItem(30));
    // Hashing off: a new row is found only after UpdateHash or EnableHash.
    rows->EnableHash(false);
    auto* late = new CStockListBodyItem(u"999999");
    rows->Add(late);
    EXPECT_EQ(rows->GetHashItem(u"999999"), nullptr);
    rows->EnableHash(true);
    EXPECT_EQ(rows->GetHashItem(u"999999"), late);
    // Two rows with one code: the later one wins after EnableHash.
    auto* twin = new CStockListBodyItem(u"999999");
    rows->Add(twin);
    rows->EnableHash(true);
    EXPECT_EQ(rows->GetHashItem(u"999999"), twin);
    // DeleteAllItem forgets every row and its code.
    list.DeleteAllItem();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetRows()->GetHashItem(Code(3)), nullptr);
    EXPECT_EQ(list.getRowHeight(), 20);
    EXPECT_EQ(list.GetHeaderContextMenu(), nullptr);
    EXPECT_EQ(list.SortItems(), 0);
}

TEST_F(StockListModel, RowFromTextAndColourAndUnsortableRowNumbers)
{
    CStockListBodyItem row(u"600000", RGB(1, 2, 3));
    ASSERT_EQ(row.m_pSubItems->GetCount(), 1);
    EXPECT_EQ(row.m_pSubItems->GetItem(0)->GetValue(), 0.0);
    EXPECT_EQ(row.m_pSubItems->GetItem(0)->m_crText, RGB(1, 2, 3));
    EXPECT_EQ(row.GetHashCode(), CString(u"600000"));
    CStockListBodyColumnHeaderCollection cols(nullptr);
    auto* c = new CStockListBodyColumnHeader;
    c->m_bSortable = true;
    c->m_nType = CStockListBodyColumnType::RowNumber;
    cols.Add(c);
    EXPECT_FALSE(c->m_bSortable);
    EXPECT_THROW(cols.GetAt(1), CInvalidArgException*);
}

TEST_F(StockListModel, SortOrdersWithTiesByColumnOne)
{
    CStockListBody list;
    parent = 0;
    Build(list, 0);
    // Equal prices: column 1 (the code) decides, ascending when not descending.
    const double prices[] = {5, 3, 5, 1, 5};
    for (int i = 0; i < 5; ++i)
        AddRow(list, 4 - i, prices[i]); // codes 600004 .. 600000
    ASSERT_TRUE(list.SortItems(3, false, 0));
    std::vector<CString> up = {Code(1), Code(3), Code(0), Code(2), Code(4)};
    EXPECT_EQ(CodesInOrder(list), up);
    ASSERT_TRUE(list.SortItems(3, true, 0));
    std::vector<CString> down(up.rbegin(), up.rend());
    EXPECT_EQ(CodesInOrder(list), down);
    // SortItems() repeats the last sort.
    list.SortItems(1, false, 0);
    list.SortItems(3, true, 0);
    EXPECT_TRUE(list.SortItems());
    EXPECT_EQ(CodesInOrder(list), down);
    EXPECT_TRUE(list.IsSortDescending());
    EXPECT_EQ(list.GetSortColumn(), 3);
    // Unsortable or unknown columns answer 0 and leave the order.
    EXPECT_EQ(list.SortItems(0, false, 0), 0);
    EXPECT_EQ(list.SortItems(42, false, 0), 0);
}

// Texts compare by their code units, a shorter text before a longer one it begins: texts that
// share their first eight units or more, that begin one another, of wide and narrow units.
TEST_F(StockListModel, TextsOrderByTheirCodeUnitsWhateverTheirLengths)
{
    const char16_t* texts[] = {
        u"600000",     u"60000",  u"6000000", u"ABCDEFGHIJ",         u"ABCDEFGHI", u"ABCDEFGH", u"ABCDEFGHIJK",
        u"ABCDEFGHIA", u"股票甲", u"股票",    u"股票甲乙丙丁戊己庚", u"Z",         u"",         u"ABCDEFGH\u4E00",
        u"ABCDEFGI"};
    const int n = int(std::size(texts));
    for (int column : {3, 2}) {
        SCOPED_TRACE(column == 3 ? "equal prices, cell 1 decides" : "sorted by the text column");
        CStockListBody list;
        Build(list, 0);
        for (int i = 0; i < n; ++i) {
            AddRow(list, i, 5.0);
            CStockListBodyItem* row = list.GetRows()->GetItem(i);
            row->m_pSubItems->GetItem(1)->SetText(column == 3 ? texts[i] : u"600000");
            row->m_pSubItems->GetItem(2)->SetText(texts[i]);
        }
        std::vector<std::u16string> want(texts, texts + n);
        std::sort(want.begin(), want.end());
        for (bool descending : {false, true}) {
            ASSERT_TRUE(list.SortItems(column, descending, 0));
            std::vector<std::u16string> got;
            for (int j = 0; j < n; ++j) {
                const CString& t = list.GetRows()->GetVItem(j)->m_pSubItems->GetItem(2)->GetText();
                got.emplace_back(t.GetString(), size_t(t.GetLength()));
            }
            EXPECT_EQ(descending ? std::vector<std::u16string>(want.rbegin(), want.rend()) : want, got);
        }
    }
}

TEST_F(StockListModel, SubTypeKeysAndReversedTies)
{
    CStockListBody list;
    Build(list, 0);
    list.GetColumns()
        ->Add(u"筹码", 120, HorizontalAlignment::Center, CStockListBodyColumnType::SubTypeData)
        ->m_bSortable = true;
    const double levels[][4] = {{100, 0, 0, 500}, {300, 0, 0, 500}, {100, 0, 0, 500}};
    for (int i = 0; i < 3; ++i) {
        auto* row = new CStockListBodyItem(u"");
        for (int c = 1; c < 6; ++c)
            row->m_pSubItems->Add(c == 1 ? Code(i) : CString(u""));
        auto* cell = row->m_pSubItems->Add(u"");
        std::copy(levels[i], levels[i] + 4, cell->m_dExtra);
        list.GetRows()->Add(row);
    }
    // Extra 1: the level of period 0 (x0). Equal keys: column 1 decides in reverse.
    ASSERT_TRUE(list.SortItems(6, false, 1));
    std::vector<CString> want = {Code(2), Code(0), Code(1)};
    EXPECT_EQ(CodesInOrder(list), want);
    // Extra 0: the change x3 - x0.
    ASSERT_TRUE(list.SortItems(6, false, 0));
    std::vector<CString> byChange = {Code(1), Code(2), Code(0)};
    EXPECT_EQ(CodesInOrder(list), byChange);
}

TEST_F(StockListModel, ItemDataStaysWithPositionsAndTextsWithRows)
{
    CStockListBody list;
    Build(list, 0);
    const double prices[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i)
        AddRow(list, i, prices[i]);
    for (int j = 0; j < 3; ++j)
        list.SetItemData(j, 100 + j);
    ASSERT_TRUE(list.SortItems(3, false, 0));
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(list.GetItemData(j), 100 + j);
    // A text written after the sort lands with its row, wherever the row is shown.
    CStockListBodyItem* first = list.GetRows()->GetItem(0); // price 3: shown last
    ASSERT_EQ(first->m_nDisplayIndex, 2);
    first->m_pSubItems->GetItem(2)->SetText(u"改名");
    EXPECT_EQ(list.GetItemText(2, 2), CString(u"改名"));
    EXPECT_NE(list.GetItemText(0, 2), CString(u"改名"));
    // The sort carried the row texts along.
    EXPECT_EQ(list.GetItemText(0, 1), Code(1));
    // A caller's comparison: by code, descending.
    list.SortItems(
        [](int a, int b, LPARAM p) {
            auto* l = reinterpret_cast<CStockListBody*>(p);
            CString ta = l->GetItemText(a, 1), tb = l->GetItemText(b, 1);
            return ta > tb ? 1 : ta < tb ? -1 : 0;
        },
        (LPARAM)&list);
    std::vector<CString> want = {Code(2), Code(1), Code(0)};
    EXPECT_EQ(CodesInOrder(list), want);
    EXPECT_THROW(list.GetItemData(3), CInvalidArgException*);
}

TEST_F(StockListModel, HidingAndShowingAColumnKeepsTheRowArraysInStep)
{
    CStockListBody list;
    Build(list, 4);
    CStockListBodyColumnHeader* name = list.GetColumns()->GetAt(2);
    name->SetVIndex(-1);
    EXPECT_EQ(name->m_nVIndex, -1);
    EXPECT_EQ(list.GetColumns()->GetAt(3)->m_nVIndex, 2);
    EXPECT_EQ(list.GetColumns()->GetVAt(2), list.GetColumns()->GetAt(3));
    EXPECT_THROW(list.GetItemText(0, 5), CInvalidArgException*);
    EXPECT_THROW(list.GetRows()->GetItem(0)->m_pSubItems->GetItem(2)->SetText(u"x"), CInvalidArgException*)
        << "a cell of a hidden column";
    name->SetVIndex(4);
    EXPECT_EQ(name->m_nVIndex, 4);
    EXPECT_EQ(list.GetItemText(1, 4), CString(u"股票1")) << "filled from the row's cell";
    EXPECT_EQ(list.GetColumns()->GetAt(5)->m_nVIndex, 5);
    // Column 0 never moves.
    list.GetColumns()->GetAt(0)->SetVIndex(3);
    EXPECT_EQ(list.GetColumns()->GetAt(0)->m_nVIndex, 0);
    list.Invalidate(FALSE);
    qvtest::PumpMessages();
}
