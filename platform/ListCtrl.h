#pragma once
// The system's list view ("SysListView32") in report view and the class library's CListCtrl.
//
// Rows carry texts per column, item data, a state (selected, focused, check box) and an image.
// The view is a real toolkit widget; selection and check-box changes, by the user or by the
// program, reach the parent as WM_NOTIFY LVN_ITEMCHANGED (a lost selection before the new one, as
// on the system); clicks as NM_CLICK, NM_DBLCLK and LVN_COLUMNCLICK. Only the report view is
// offered; the icon and list views return failure and log.
#include "platform/Collections.h"
#include "platform/Controls.h"

#include <vector>

#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_NOLABELWRAP 0x0080
#define LVS_OWNERDRAWFIXED 0x0400
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_DROPHILITED 0x0008
#define LVIS_OVERLAYMASK 0x0F00 // INDEXTOOVERLAYMASK(overlay): drawn over the row's small image
#define LVIS_STATEIMAGEMASK 0xF000
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)

#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define LVM_FIRST 0x1000
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
#define LVM_GETCOLUMNCOUNT_QV (LVM_FIRST + 200) // ours: the header's item count

#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)

#define HDN_FIRST (0U - 300U)
#define HDN_ITEMCHANGINGW (HDN_FIRST - 20)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)
#define HDN_ENDTRACKW (HDN_FIRST - 27)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGW
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDW
#define HDN_ITEMCLICK HDN_ITEMCLICKW
#define HDN_ENDTRACK HDN_ENDTRACKW

#define WC_LISTVIEWW u"SysListView32"

struct LVITEMW
{
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
typedef LVITEMW LVITEM;
typedef LVITEMW* LPLVITEM;

// Header notifications: the column and, for width changes, its new width in cxy.
#define HDI_WIDTH 0x0001
struct HDITEMW
{
    UINT mask;
    int cxy;
    LPWSTR pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
};
struct NMHEADERW
{
    NMHDR hdr;
    int iItem;
    int iButton;
    HDITEMW* pitem;
};
typedef NMHEADERW NMHEADER;
typedef NMHEADERW* LPNMHEADER;

struct NMITEMACTIVATE
{
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
typedef NMITEMACTIVATE* LPNMITEMACTIVATE;

typedef int (*PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

// Owner-drawn rows (LVS_OWNERDRAWFIXED): the parent gets WM_DRAWITEM for each row; when it does
// not draw (answers 0) the control's object draws it (CListCtrl::DrawItem), as the class library
// reflects the message to the control.
#ifndef ODT_LISTVIEW
#define ODT_LISTVIEW 102
#endif
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010
struct DRAWITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem; // the row in the control's client coordinates
    ULONG_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;
#define OCM_DRAWITEM (0x2000 + WM_DRAWITEM)
#define LVM_GETHEADERITEMRECT_QV (LVM_FIRST + 201) // ours: a column's header rectangle
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2

#define ON_LVN_ITEMCHANGED(id, memberFxn) ON_NOTIFY(LVN_ITEMCHANGED, id, memberFxn)

class PLATFORM_API CListCtrl : public CWnd
{
    DECLARE_DYNAMIC(CListCtrl)
public:
    using CWnd::Create;
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int InsertColumn(int col, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    int InsertColumn(int col, const LVCOLUMN* column);
    BOOL DeleteColumn(int col);
    int GetColumnWidth(int col) const;
    BOOL SetColumnWidth(int col, int width);
    // The header's column count (the class library reaches it through GetHeaderCtrl).
    int GetColumnCount() const;

    int InsertItem(int item, LPCWSTR text);
    int InsertItem(int item, LPCWSTR text, int image);
    int InsertItem(const LVITEM* item);
    BOOL SetItemText(int item, int subItem, LPCWSTR text);
    CString GetItemText(int item, int subItem) const;
    int GetItemText(int item, int subItem, LPWSTR buffer, int max) const;
    BOOL SetItem(const LVITEM* item);
    BOOL GetItem(LVITEM* item) const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    BOOL SetCheck(int item, BOOL check = TRUE);
    BOOL GetCheck(int item) const;
    int GetNextItem(int item, int flags) const;
    UINT GetSelectedCount() const;
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    BOOL EnsureVisible(int item, BOOL partialOK);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    DWORD SetExtendedStyle(DWORD exStyle);
    DWORD GetExtendedStyle() const;
    HIMAGELIST SetImageList(CImageList* list, int which);
    // The list set for LVSIL_NORMAL, LVSIL_SMALL or LVSIL_STATE through this object.
    CImageList* GetImageList(int which) const;
    // Sorts by compare(item data 1, item data 2, data); the rows keep their data. The rows stay
    // where they are while compare runs, so it may read them.
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
    BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
    // Draws one row of an LVS_OWNERDRAWFIXED list; the base draws nothing and logs.
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CImageList* m_imageLists[3] = {};
};

// The header of the user-interface kit's list: column rectangles and count.
class PLATFORM_API CBCGPHeaderCtrl
{
public:
    explicit CBCGPHeaderCtrl(const CListCtrl* list) : m_list(list) {}
    int GetItemCount() const;
    BOOL GetItemRect(int index, LPRECT rect) const;

private:
    const CListCtrl* m_list;
};

// The user-interface kit's list control: a click on a column header sorts by that column (again:
// the other way; with Ctrl in multiple-sort mode: as a further key), the header shows the sort
// marks, and the order comes from OnCompareItems, which derived lists fill in.
class PLATFORM_API CBCGPListCtrl : public CListCtrl
{
    DECLARE_DYNAMIC(CBCGPListCtrl)
public:
    CBCGPListCtrl();
    ~CBCGPListCtrl() override;
    // Sorts by the column: the rows' item data go to OnCompareItems; descending turns its answer.
    virtual void Sort(int column, BOOL ascending = TRUE, BOOL add = FALSE);
    // The order of two rows by their item data for a column; the kit's own answer is 0 (equal).
    virtual int OnCompareItems(LPARAM data1, LPARAM data2, int column);
    void EnableMultipleSort(BOOL enable = TRUE);
    BOOL IsMultipleSort() const { return m_multipleSort; }
    int GetSortColumn() const { return m_sortColumns.empty() ? -1 : m_sortColumns.back(); }
    BOOL IsAscending() const { return m_ascending; }
    void RemoveSortColumn(int column);
    CBCGPHeaderCtrl& GetHeaderCtrl() { return m_header; }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    static int Compare(LPARAM a, LPARAM b, LPARAM self);
    CBCGPHeaderCtrl m_header;
    std::vector<int> m_sortColumns;
    BOOL m_ascending = TRUE;
    BOOL m_multipleSort = FALSE;
    int m_comparing = -1;
};
#define LVM_SETSORTMARK_QV (LVM_FIRST + 202) // ours: the header's sort mark (wParam column or -1, lParam ascending)
