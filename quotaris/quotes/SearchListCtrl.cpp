/*
 * Fills, sorts and paints an owner-drawn report list. SetColumns sets the styles, the columns and
 * the types that OnCompareItems later looks up by column index. Sort numbers the rows through
 * their item data and caches the compared column's texts; the base sort then compares rows by
 * those numbers, which afterwards tell where each row came from, so that the attached index array
 * can follow. The caching, the comparison and the watermark all depend on IsMultipleSort being
 * true.
 */
#include "quotaris/quotes/SearchListCtrl.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/Gdi.h"
#include "quotaris/services/BuiltInSettings.h"
#include "quotaris/services/UnitServices.h"
#include "tickvault/CommonFun.h"

IMPLEMENT_DYNCREATE(CSearchListCtrl, CBCGPListCtrl)

BEGIN_MESSAGE_MAP(CSearchListCtrl, CBCGPListCtrl)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CSearchListCtrl::CSearchListCtrl()
{
    // The watermark's first line is the setting ListWatermark, at most 19 characters.
    m_strWatermark = UnitServices().Setting(u"ListWatermark", builtin::kListWatermark).Left(19);
}

// Types are appended to m_types while columns are inserted from index 0, so the two line up when
// the call is made once, on a list without columns. A missing width becomes 80, and a column past
// the end of types is compared as text.
void CSearchListCtrl::SetColumns(const CStringArray& names, const CArray<int>& widths, const CArray<COL_TYPE>* types)
{
    ModifyStyle(LVS_TYPEMASK, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED);
    SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (int i = 0; i < names.GetSize(); ++i) {
        // Names go through a buffer of 20 characters.
        CString name = names[i];
        if (name.GetLength() > 19)
            name = name.Left(19);
        const int width = i < widths.GetSize() ? widths[i] : 80;
        InsertColumn(i, name, i < 2 ? LVCFMT_LEFT : LVCFMT_CENTER, width);
        if (types != nullptr && i < types->GetSize())
            m_types.Add(types->GetAt(i));
    }
}

long long CSearchListCtrl::LeadingNumber(const CString& text)
{
    // Leading blanks, a sign, then digits, as strtol reads them; saturated, never overflowing.
    int i = 0;
    const int n = text.GetLength();
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r' || text[i] == u'\v' ||
                     text[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long v = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // The cap sits one above INT_MAX so that -2147483648 can still be reached, and applying it
        // after each digit keeps the next multiplication far inside 64 bits. Text 3000000000 stops
        // at 2147483648 and is clamped to 2147483647 at the end; -3000000000 gives -2147483648.
        // Text with no leading digits gives 0.
        v = v * 10 + (text[i] - u'0');
        if (v > (long long)INT_MAX + 1)
            v = (long long)INT_MAX + 1;
    }
    v = negative ? -v : v;
    return std::clamp<long long>(v, INT_MIN, INT_MAX);
}

int CSearchListCtrl::OnCompareItems(LPARAM data1, LPARAM data2, int column)
{
    if (!IsMultipleSort())
        return 0;
    // The arguments are row positions from before the sort, because rows may already have moved
    // while it runs. Outside a sort m_sortTexts is empty and the text is read from the list
    // itself.
    auto text = [&](LPARAM row) -> CString {
        if (row >= 0 && (size_t)row < m_sortTexts.size())
            return m_sortTexts[(size_t)row];
        return GetItemText((int)row, column);
    };
    const CString a = text(data1), b = text(data2);
    const int type = column < m_types.GetSize() ? (int)m_types[column] : COL_TYPE_TEXT;
    if (type == COL_TYPE_NUMBER) {
        // By sign: a subtraction of two saturated values could overflow an int.
        const long long x = LeadingNumber(a), y = LeadingNumber(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (type == COL_TYPE_TEXT || column >= m_types.GetSize()) {
        const int c = a.Compare(b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // A type that is neither text nor number compares as equal, so it gives no order.
    return 0;
}

void CSearchListCtrl::Sort(int column, BOOL ascending, BOOL add)
{
    const int n = GetItemCount();
    const bool multiple = IsMultipleSort();
    if (multiple) {
        // Every row's item data is its position before the sort; the texts are read once.
        m_sortTexts.assign((size_t)n, CString());
        for (int i = 0; i < n; ++i) {
            SetItemData(i, (DWORD_PTR)i);
            m_sortTexts[(size_t)i] = GetItemText(i, column);
        }
    }
    CBCGPListCtrl::Sort(column, ascending, add);
    // Cleared at once, since OnCompareItems would otherwise prefer these texts, which are filed
    // under positions that no longer hold.
    m_sortTexts.clear();
    if (!multiple)
        return;
    if (m_pIndexes != nullptr && m_pIndexes->GetSize() == n) {
        // A copy is needed because writing in place would overwrite entries still to be read. With
        // entries 7, 8, 9 and the old rows now standing in the order 2, 0, 1, the array becomes 9,
        // 7, 8.
        CArray<int> old;
        old.Copy(*m_pIndexes);
        for (int i = 0; i < n; ++i) {
            const LPARAM from = (LPARAM)GetItemData(i);
            if (from >= 0 && from < n)
                m_pIndexes->SetAt(i, old[(int)from]);
        }
    }
    // Item data goes back to the current positions, so a comparison made outside a sort reads the
    // right row from the list.
    for (int i = 0; i < n; ++i)
        SetItemData(i, (DWORD_PTR)i);
}

COLORREF CSearchListCtrl::SignColour(const CString& text)
{
    // The double dash must be tested first, as it also contains the single dash that gives green.
    // So -- is black, 1.25 is red and -0.30 is green; a dash counts wherever it stands in the
    // text.
    if (text.Find(u"--") >= 0)
        return RGB(0, 0, 0);
    if (text.Find(u'-') < 0)
        return RGB(255, 0, 0);
    return RGB(0, 192, 0);
}

void CSearchListCtrl::DrawItem(LPDRAWITEMSTRUCT draw)
{
    if (draw == nullptr)
        return;
    CDC* dc = CDC::FromHandle(draw->hDC);
    const int row = (int)draw->itemID;
    LVITEM item {};
    item.mask = LVIF_IMAGE | LVIF_STATE;
    item.iItem = row;
    item.stateMask = 0xFFFF;
    if (!GetItem(&item))
        return;
    const UINT state = item.state;
    const bool focus = GetFocus() == this;
    const bool highlighted = (state & LVIS_DROPHILITED) != 0 ||
                             ((state & LVIS_SELECTED) != 0 && (focus || (GetStyle() & LVS_SHOWSELALWAYS) != 0));
    dc->SetBkMode(TRANSPARENT);
    const int margin = 2 * dc->GetTextExtent(u" ", 1).cx;
    CRect rowRect(draw->rcItem);
    if (highlighted) {
        dc->FillSolidRect(&rowRect, GetSysColor(COLOR_HIGHLIGHT));
        dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    int x = rowRect.left;
    const int columns = GetHeaderCtrl().GetItemCount();
    for (int c = 0; c < columns; ++c) {
        const int width = GetColumnWidth(c);
        CRect cell(x, rowRect.top, x + width, rowRect.bottom);
        x += width;
        // The clip set for the first column is undone by RestoreDC below; without that the later
        // cells would be clipped away.
        const int saved = c == 0 ? dc->SaveDC() : 0;
        if (c == 0) {
            // The first column: state image, small image (blended when highlighted, with the row's
            // overlay), then the label, all clipped to the column.
            dc->IntersectClipRect(&cell);
            int imageX = cell.left;
            auto drawImage = [&](CImageList* images, int index, UINT style) {
                int cx = 0, cy = 0;
                if (images == nullptr || index < 0 || index >= images->GetImageCount() ||
                    !images->GetIconSize(&cx, &cy))
                    return;
                images->Draw(dc, index, CPoint(imageX, cell.top + (cell.Height() - cy) / 2), style);
                imageX += cx;
            };
            // State images count from 1 in bits 12 to 15, with 0 for none: state 0x2000 gives 2,
            // which is image 1 of the list.
            const int stateImage = (int)((state & LVIS_STATEIMAGEMASK) >> 12);
            if (stateImage > 0)
                drawImage(GetImageList(LVSIL_STATE), stateImage - 1, ILD_TRANSPARENT);
            drawImage(GetImageList(LVSIL_SMALL), item.iImage,
                      ILD_TRANSPARENT | (state & LVIS_OVERLAYMASK) | (highlighted ? ILD_BLEND50 : 0));
            cell.left = imageX;
        }
        const CString text = GetItemText(row, c);
        if (!text.IsEmpty()) {
            UINT align = DT_LEFT;
            if (c == 0)
                cell.DeflateRect(margin / 2, 0, margin / 2, 0);
            else {
                cell.DeflateRect(margin, 0);
                align = c < 2 ? DT_LEFT : DT_CENTER;
            }
            COLORREF colour = highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0);
            // The sign colour replaces the highlight text colour too, so it also shows on selected
            // rows.
            if (c == m_nSignColumn)
                colour = SignColour(text);
            dc->SetTextColor(colour);
            dc->DrawText(text, &cell, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
        if (c == 0)
            dc->RestoreDC(saved);
    }
    if ((state & LVIS_FOCUSED) != 0 && focus)
        dc->DrawFocusRect(&rowRect);
}

BOOL CSearchListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    const BOOL handled = CBCGPListCtrl::OnNotify(wParam, lParam, result);
    if (nm == nullptr || nm->hwndFrom != m_hWnd)
        return handled;
    if (nm->code == HDN_ENDTRACK)
        Invalidate(TRUE);
    else if (nm->code == HDN_ITEMCHANGING) {
        // While a width changes only that column's strip is painted again, without erasing.
        CRect strip, client;
        GetClientRect(&client);
        if (GetHeaderCtrl().GetItemRect(reinterpret_cast<const NMHEADERW*>(lParam)->iItem, &strip)) {
            strip.top = client.top;
            strip.bottom = client.bottom;
            InvalidateRect(&strip, FALSE);
        }
    }
    return handled;
}

BOOL CSearchListCtrl::OnEraseBkgnd(CDC* dc)
{
    const BOOL erased = CBCGPListCtrl::OnEraseBkgnd(dc);
    if (!IsMultipleSort() || dc == nullptr)
        return erased;
    // The watermark moves up with the rows scrolled out of view.
    CRect client;
    GetClientRect(&client);
    CRect first;
    const int rowHeight = GetItemCount() > 0 && GetItemRect(GetTopIndex(), &first, LVIR_BOUNDS) ? first.Height() : 0;
    // With row 10 at the top and rows 18 pixels high, the drawing rectangle moves up 180 pixels.
    // An empty list has row height 0 and no shift.
    client.OffsetRect(0, -GetTopIndex() * rowHeight);
    CCommonFun::DrawWaterMark2(dc, m_strWatermark, CString(builtin::kProductTitle), client);
    return TRUE;
}
