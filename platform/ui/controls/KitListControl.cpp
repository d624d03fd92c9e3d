// The user-interface kit's list control over the list view: sorting by header clicks through
// OnCompareItems, sort marks, multiple-sort mode; and the class library's owner-draw hook.
#include <algorithm>

#include "platform/ListCtrl.h"
#include "platform/Log.h"

// Connects the class library's list wrappers to the list window through messages. A reflected draw
// request ends in the virtual DrawItem. A header click arrives in the kit list's OnNotify, which
// chooses column and direction and calls Sort; Sort records them, sets the mark and has the window
// compare rows through the static Compare, which calls back into OnCompareItems. The column being
// compared and the direction are members read during that call, so they must be set before the
// rows are sorted.
LRESULT CListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == OCM_DRAWITEM && lParam) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        return TRUE;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT)
{
    // The flag is shared by every list in the process, so the message is logged once and not at
    // each row painted.
    static bool told = false;
    if (!told) {
        told = true;
        QvLog("CListCtrl::DrawItem: an owner-drawn list whose class draws nothing");
    }
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT) const
{
    return (BOOL)::SendMessageW(m_hWnd, LVM_GETITEMRECT, (WPARAM)item, (LPARAM)rect);
}

int CBCGPHeaderCtrl::GetItemCount() const { return m_list ? m_list->GetColumnCount() : 0; }

BOOL CBCGPHeaderCtrl::GetItemRect(int index, LPRECT rect) const
{
    return m_list ? (BOOL)::SendMessageW(m_list->m_hWnd, LVM_GETHEADERITEMRECT_QV, (WPARAM)index, (LPARAM)rect) : FALSE;
}

IMPLEMENT_DYNAMIC(CBCGPListCtrl, CListCtrl)

CBCGPListCtrl::CBCGPListCtrl() : m_header(this) {}

CBCGPListCtrl::~CBCGPListCtrl() = default;

int CBCGPListCtrl::OnCompareItems(LPARAM, LPARAM, int) { return 0; }

// The window passes back the list pointer that Sort handed over as self. Descending order only
// flips the sign: a result of 1 becomes -1, and 0 stays 0, so equal rows remain equal.
int CBCGPListCtrl::Compare(LPARAM a, LPARAM b, LPARAM self)
{
    auto* list = reinterpret_cast<CBCGPListCtrl*>(self);
    int r = list->OnCompareItems(a, b, list->m_comparing);
    return list->m_ascending ? r : -r;
}

void CBCGPListCtrl::Sort(int column, BOOL ascending, BOOL add)
{
    if (!m_hWnd || column < 0)
        return;
    // Without multiple-sort mode the new column replaces the earlier ones.
    if (!(add && m_multipleSort))
        m_sortColumns.clear();
    // A column already listed moves to the end instead of appearing twice: adding 2 to {2, 0}
    // gives {0, 2}.
    m_sortColumns.erase(std::remove(m_sortColumns.begin(), m_sortColumns.end(), column), m_sortColumns.end());
    m_sortColumns.push_back(column);
    m_ascending = ascending;
    ::SendMessageW(m_hWnd, LVM_SETSORTMARK_QV, (WPARAM)column, ascending);
    m_comparing = column;
    SortItems(&CBCGPListCtrl::Compare, (DWORD_PTR)this);
    m_comparing = -1;
}

void CBCGPListCtrl::EnableMultipleSort(BOOL enable)
{
    m_multipleSort = enable;
    // The column sorted last is at the back, so that is the one kept.
    if (!enable && m_sortColumns.size() > 1)
        m_sortColumns.erase(m_sortColumns.begin(), m_sortColumns.end() - 1);
}

void CBCGPListCtrl::RemoveSortColumn(int column)
{
    // Only the list of columns and the mark change; the rows keep their present order.
    m_sortColumns.erase(std::remove(m_sortColumns.begin(), m_sortColumns.end(), column), m_sortColumns.end());
    if (m_hWnd)
        ::SendMessageW(m_hWnd, LVM_SETSORTMARK_QV, (WPARAM)GetSortColumn(), m_ascending);
}

BOOL CBCGPListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (nm && nm->code == HDN_ITEMCLICK && nm->hwndFrom == m_hWnd) {
        // Let a derived list see the click first; then the kit sorts.
        if (CListCtrl::OnNotify(wParam, lParam, result))
            return TRUE;
        int column = reinterpret_cast<NMHEADERW*>(lParam)->iItem;
        // A second click on the current column reverses the order; another column starts
        // ascending.
        BOOL ascending = column == GetSortColumn() ? !m_ascending : TRUE;
        BOOL add = m_multipleSort && (::GetKeyState(VK_CONTROL) & 0x8000);
        Sort(column, ascending, add);
        return TRUE;
    }
    return CListCtrl::OnNotify(wParam, lParam, result);
}
