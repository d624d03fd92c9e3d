// The kit's list control: header clicks sort through OnCompareItems (again: the other way), the
// rows can be read while they are compared, owner-drawn rows come from the class's DrawItem, and
// dragging a column divider ends with HDN_ENDTRACK at the list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/ListCtrl.h"
#include "testing/MessageRecorder.h"
#include "testing/ShownPixels.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

// A typed list in the manner of the program's: column 0 text, column 1 whole numbers; each row's
// item data is its position, so the comparison reads the cells of the rows it is given.
class TypedList : public CBCGPListCtrl
{
public:
    std::vector<int> types {0, 1};
    int endTracks = 0;
    int drawn = 0;
    COLORREF erase = CLR_NONE; // what WM_ERASEBKGND fills, CLR_NONE: left to the control
    int erased = 0;

    int OnCompareItems(LPARAM a, LPARAM b, int column) override
    {
        CString x = GetItemText((int)a, column), y = GetItemText((int)b, column);
        if (types[size_t(column)] == 1)
            return (int)(wcstol_(x) - wcstol_(y));
        return x.Compare(y);
    }
    void Sort(int column, BOOL ascending, BOOL add) override
    {
        CBCGPListCtrl::Sort(column, ascending, add);
        for (int i = 0; i < GetItemCount(); ++i)
            SetItemData(i, DWORD_PTR(i));
    }
    void DrawItem(LPDRAWITEMSTRUCT ds) override
    {
        ++drawn;
        CDC* dc = CDC::FromHandle(ds->hDC);
        CRect row(ds->rcItem);
        if (ds->itemState & ODS_SELECTED)
            dc->FillSolidRect(&row, RGB(0, 120, 215));
        dc->SetBkMode(TRANSPARENT);
        // The sign colours of the program's lists: "-" green, none red.
        CString change = GetItemText((int)ds->itemID, 1);
        dc->SetTextColor(change.Find(u'-') >= 0 ? RGB(0, 192, 0) : RGB(255, 0, 0));
        dc->TextOut(row.left + 4, row.top + 2, GetItemText((int)ds->itemID, 0));
        CRect head;
        GetHeaderCtrl().GetItemRect(1, &head);
        dc->TextOut(head.left + 4, row.top + 2, change);
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (reinterpret_cast<NMHDR*>(lParam)->code == HDN_ENDTRACK)
            ++endTracks;
        return CBCGPListCtrl::OnNotify(wParam, lParam, result);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ERASEBKGND && erase != CLR_NONE) {
            ++erased;
            CRect rc;
            GetClientRect(&rc);
            CDC::FromHandle((HDC)wParam)->FillSolidRect(&rc, erase);
            return TRUE;
        }
        return CBCGPListCtrl::WindowProc(message, wParam, lParam);
    }

private:
    static long wcstol_(const CString& s)
    {
        std::string n;
        for (int i = 0; i < s.GetLength(); ++i)
            n.push_back(s[i] < 0x80 ? (char)s[i] : ' ');
        return std::strtol(n.c_str(), nullptr, 10);
    }
};

std::vector<CString> Column(const CListCtrl& l, int col)
{
    std::vector<CString> v;
    for (int i = 0; i < l.GetItemCount(); ++i)
        v.push_back(l.GetItemText(i, col));
    return v;
}

struct Fixture
{
    MessageRecorder rec;
    HWND top;
    TypedList list;
    explicit Fixture(DWORD extra = 0)
    {
        top = rec.Create(0, WS_POPUP | WS_VISIBLE);
        MoveWindow(top, 20, 20, 320, 200, TRUE);
        list.Create(WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | extra, CRect(0, 0, 320, 200), CWnd::FromHandle(top),
                    1112);
        list.InsertColumn(0, u"名称", LVCFMT_LEFT, 100);
        list.InsertColumn(1, u"涨跌", LVCFMT_CENTER, 100);
        const char16_t* rows[][2] = {{u"b", u"10"}, {u"c", u"-9"}, {u"a", u"9"}};
        for (int i = 0; i < 3; ++i) {
            list.InsertItem(i, rows[i][0]);
            list.SetItemText(i, 1, rows[i][1]);
            list.SetItemData(i, DWORD_PTR(i));
        }
        PumpMessages();
    }
    ~Fixture()
    {
        list.DestroyWindow();
        DestroyWindow(top);
    }
};

} // namespace

TEST(KitListCtrl, HeaderClicksSortByTheColumnsTypeAndASecondClickTurnsTheOrder)
{
    Fixture f;
    CRect head;
    ASSERT_TRUE(f.list.GetHeaderCtrl().GetItemRect(1, &head));
    EXPECT_EQ(f.list.GetHeaderCtrl().GetItemCount(), 2);
    Click(f.list.m_hWnd, head.left + 20, head.top + head.Height() / 2);
    EXPECT_EQ(f.list.GetSortColumn(), 1);
    EXPECT_EQ(Column(f.list, 1), (std::vector<CString> {u"-9", u"9", u"10"})); // whole numbers: 9 before 10
    Click(f.list.m_hWnd, head.left + 20, head.top + head.Height() / 2);
    EXPECT_FALSE(f.list.IsAscending());
    EXPECT_EQ(Column(f.list, 1), (std::vector<CString> {u"10", u"9", u"-9"}));
    f.list.types[1] = 0; // as text, "10" comes before "9"
    f.list.Sort(1, TRUE, FALSE);
    EXPECT_EQ(Column(f.list, 1), (std::vector<CString> {u"-9", u"10", u"9"}));
    f.list.Sort(0, TRUE, FALSE);
    EXPECT_EQ(Column(f.list, 0), (std::vector<CString> {u"a", u"b", u"c"}));
}

TEST(KitListCtrl, OwnerDrawnRowsComeFromDrawItemAndDividerDragsEndWithHdnEndtrack)
{
    Fixture f(LVS_OWNERDRAWFIXED);
    f.list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    PumpMessages();
    std::string png = SaveWindowPng(f.top, "kitlist_owner_drawn");
    EXPECT_GE(f.list.drawn, 3);
    CRect head;
    f.list.GetHeaderCtrl().GetItemRect(0, &head);
    Drag(f.list.m_hWnd, head.right - 1, head.Height() / 2, head.right + 40, head.Height() / 2);
    EXPECT_GT(f.list.GetColumnWidth(0), 110);
    EXPECT_EQ(f.list.endTracks, 1);
}

// An owner-drawn list is erased by the program (WM_ERASEBKGND) under its rows and below them; what
// DrawItem leaves unfilled shows it, and an invalidated list is painted and erased again.
TEST(KitListCtrl, OwnerDrawnListsAreErasedByTheProgram)
{
    auto colourAt = [](const ShownImage& img, int x, int y) {
        uint32_t p = img.At(x, y);
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    {
        Fixture f(LVS_OWNERDRAWFIXED);
        CRect row;
        ASSERT_TRUE(f.list.GetItemRect(0, &row, LVIR_BOUNDS));
        EXPECT_EQ(colourAt(ShownPixels(f.top), 300, row.CenterPoint().y), GetSysColor(COLOR_WINDOW));
        f.list.erase = RGB(255, 255, 0);
        f.list.Invalidate(TRUE);
        PumpMessages();
        ShownImage img = ShownPixels(f.top);
        EXPECT_GT(f.list.erased, 0);
        EXPECT_EQ(colourAt(img, 300, row.CenterPoint().y), RGB(255, 255, 0)); // beside the text of row 0
        EXPECT_EQ(colourAt(img, 160, 190), RGB(255, 255, 0));                 // below the rows
        f.list.erase = RGB(0, 255, 255);
        f.list.InvalidateRect(&row, TRUE);
        PumpMessages();
        img = ShownPixels(f.top);
        EXPECT_EQ(colourAt(img, 300, row.CenterPoint().y), RGB(0, 255, 255));
        SaveWindowPng(f.top, "kitlist_owner_drawn_erased");
    }
}
