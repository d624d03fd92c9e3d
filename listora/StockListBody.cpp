// The stock list window: fields, layout, per-row arrays, colours, selection, scrolling, sorting.
#include "listora/StockListBody.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numeric>

#include "platform/Exceptions.h"
#include "platform/Log.h"

// The two bars deliver their messages with SendMessage, so a scroll handler runs to its end before
// the bar's own code goes on. Within it the list calls the bar back through UpdateThumbPosition.
BEGIN_MESSAGE_MAP(CStockListBody, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
ON_WM_MOUSEWHEEL()
ON_WM_MOUSEMOVE()
ON_WM_MEASUREITEM()
ON_MESSAGE(WM_VSCROLLBAR2, &CStockListBody::OnVScrollBar2)
ON_MESSAGE(WM_HSCROLLBAR2, &CStockListBody::OnHScrollBar2)
ON_MESSAGE(WM_LISTWATERMARK, &CStockListBody::OnDrawWaterMark)
END_MESSAGE_MAP()

CStockListBody::CStockListBody()
    : m_pTip(new CListTipWnd),
      m_pColumns(new CStockListBodyColumnHeaderCollection(this)),
      m_pRows(new CStockListBodyItemCollection(this))
{
    m_penRise.CreatePen(PS_SOLID, 1, RGB(255, 63, 64));
    m_brRise.CreateSolidBrush(RGB(255, 63, 64));
    m_penFall.CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    m_brFall.CreateSolidBrush(RGB(0, 255, 0));
    m_penFlat.CreatePen(PS_SOLID, 1, RGB(224, 224, 224));
    m_brFlat.CreateSolidBrush(RGB(224, 224, 224));
    m_penFocus.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
}

CStockListBody::~CStockListBody()
{
    // The window goes first, while the members its message handlers use still exist.
    if (m_hWnd)
        DestroyWindow();
    // A bitmap cannot be deleted while a DC holds it, so the DC gets its first bitmap back before
    // the members are destroyed.
    if (m_pSavedOld)
        m_savedDC.SelectObject(m_pSavedOld);
    // The cache holds bare GDI handles with no wrapper object to free them.
    for (auto& b : m_brushCache)
        DeleteObject(b.second);
    delete m_pRows;
    delete m_pColumns;
    delete m_pTip;
}

BOOL CStockListBody::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK at all; without it a double click
    // arrives as two plain presses.
    LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_OWNDC, 0, (HBRUSH)GetStockObject(BLACK_BRUSH), 0);
    return CWnd::Create(cls, u"listctrl", style, rect, parent, id);
}

int CStockListBody::OnCreate(LPCREATESTRUCT cs)
{
    // Returning -1 from WM_CREATE makes the window's creation fail.
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_header.Create(this);
    m_header.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_crBack = 0;
    m_crTextBack = 0;
    m_crText = RGB(255, 255, 64);
    CFont* font = GetFont();
    m_pFont1 = m_pFont2 = m_pFont3 = font;
    // The bars are siblings of the list, so they stay beside it whatever it draws.
    CWnd* parent = GetParent();
    CRect empty(0, 0, 0, 0);
    m_vbar.Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, empty, parent, 0xFFFF);
    m_hbar.Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, empty, parent, 0xFFFF);
    // A bar without a target paints nothing and sends nothing, so both get theirs before they are
    // placed.
    m_vbar.SetTarget(this);
    m_hbar.SetTarget(this);
    PositionScrollBars();
    m_pTip->Create(this, true);
    return 0;
}

void CStockListBody::OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis) { CWnd::OnMeasureItem(id, mis); }

// ---- layout ----

void CStockListBody::SetFontEx(int type, CFont* font)
{
    // Only the pointer is kept and the list deletes no font, so the caller's font must outlive its
    // use here.
    switch (type) {
    case HeaderFont: m_header.m_pFont = font; break;
    case BodyFont1: m_pFont1 = font; break;
    case BodyFont2: m_pFont2 = font; break;
    case BodyFont3: m_pFont3 = font; break;
    default: break;
    }
}

void CStockListBody::SetHeaderHeight(int pixels)
{
    m_nHeaderHeight = pixels;
    m_header.SetHeight(pixels);
    if (m_header.m_hWnd) {
        CRect rc;
        GetHeaderRect(&rc);
        m_header.SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Layout();
}

void CStockListBody::GetHeaderRect(RECT* rc) const
{
    GetClientRect(rc);
    rc->bottom = rc->top + m_nHeaderHeight;
}

void CStockListBody::MoveWindow(int x, int y, int cx, int cy, BOOL repaint)
{
    CWnd::MoveWindow(x, y, cx, cy, repaint);
    // The saved picture must match the new client size. Layout may then resize the list once more
    // to make room for the bars, in which case PositionScrollBars rebuilds the picture again.
    InitDc();
    Layout();
    Invalidate(TRUE);
}

void CStockListBody::MoveWindow(LPCRECT rc, BOOL repaint)
{
    MoveWindow(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, repaint);
}

void CStockListBody::Layout()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    if (m_header.m_hWnd)
        m_header.SetWindowPos(nullptr, 0, 0, client.Width(), m_nHeaderHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // A row height of zero would divide by zero below. With a client height of 400, header 20, bar
    // 12 and rows of 20, the page is 368 / 20 = 18 rows.
    int rowHeight = std::max(m_nRowHeight, 1);
    m_nPageRows = std::max(0, (client.Height() - m_nHeaderHeight - m_hbar.GetHeight()) / rowHeight);
    PositionScrollBars();
}

void CStockListBody::PositionScrollBars()
{
    // Everything here is worked out from the parent's client area: first the bars, then the list
    // itself in what they leave. A parent that is missing or has no area leaves the layout as it
    // was.
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    if (!parent)
        return;
    CRect p;
    parent->GetClientRect(&p);
    if (p.IsRectEmpty())
        return;
    int rows = GetItemCount();
    int rowHeight = std::max(m_nRowHeight, 1);
    int h = p.Height() - m_nHeaderHeight;
    // Counts one row more than there are, in 64 bits so that a long list cannot overflow. With a
    // parent height of 400, header 20 and rows of 20, 17 rows give 380 and no bar, 18 give 400 and
    // a bar 12 wide.
    int vbarWidth = (int64_t(rows) + 1) * rowHeight + m_nHeaderHeight >= p.Height() ? 12 : 0;
    m_vbar.SetWidth(vbarWidth);
    // No whole row fits, or no rows: the shortest thumb, never a division by zero.
    int perPage = h / rowHeight;
    // The 24 is the two arrows of 12. With h = 380, rows of 20 and 100 rows, perPage is 19, and
    // the thumb is 356 / (100 / 19 + 1) = 356 / 6 = 59 pixels. It never gets shorter than 5.
    int thumb = perPage > 0 ? (h - 24) / (rows / perPage + 1) : 5;
    if (thumb <= 5)
        thumb = 5;
    m_vbar.SetCount(rows);
    m_vbar.SetPageSize(m_nPageRows);
    m_vbar.SetThumbLength(thumb);
    int hbarHeight = m_hbar.GetHeight();
    if (m_hbar.m_hWnd)
        m_hbar.SetWindowPos(nullptr, p.left, p.bottom - hbarHeight, p.Width() - vbarWidth, hbarHeight,
                            SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_vbar.m_hWnd) {
        m_vbar.SetHeight(p.Height());
        m_vbar.SetWindowPos(nullptr, p.right - vbarWidth, p.top, vbarWidth, p.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect mine(p.left, p.top, p.right - vbarWidth, p.bottom - hbarHeight);
    CRect now;
    GetWindowRect(&now);
    parent->ScreenToClient(&now);
    // This runs on every layout; comparing first spares an unchanged list the resize and the
    // rebuilding of its saved picture. A change of size also changes the page, so the row count
    // goes to the bar a second time.
    if (now != mine) {
        SetWindowPos(nullptr, mine.left, mine.top, mine.Width(), mine.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        CRect client;
        GetClientRect(&client);
        m_nPageRows = std::max(0, (client.Height() - m_nHeaderHeight - hbarHeight) / rowHeight);
        m_vbar.SetPageSize(m_nPageRows);
        if (m_header.m_hWnd)
            m_header.SetWindowPos(nullptr, 0, 0, client.Width(), m_nHeaderHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        InitDc();
    }
    UpdateVThumb();
    UpdateHThumb();
}

void CStockListBody::InitDc()
{
    if (!m_hWnd)
        return;
    // The old bitmap has to leave the DC before it can be deleted, and the null pointer records
    // that nothing is selected any more.
    if (m_pSavedOld) {
        m_savedDC.SelectObject(m_pSavedOld);
        m_pSavedOld = nullptr;
    }
    m_savedBitmap.DeleteObject();
    m_savedDC.DeleteDC();
    CRect client;
    GetClientRect(&client);
    CClientDC dc(this);
    m_savedDC.CreateCompatibleDC(&dc);
    // A zero width or height would yield a 1 by 1 monochrome bitmap, so each side is at least one
    // pixel.
    m_savedBitmap.CreateCompatibleBitmap(&dc, std::max(client.Width(), 1), std::max(client.Height(), 1));
    m_pSavedOld = m_savedDC.SelectObject(&m_savedBitmap);
    m_savedDC.FillSolidRect(0, 0, client.Width(), client.Height(), RGB(0, 0, 0));
    m_bRowsScrolled = m_bColumnsScrolled = false; // nothing saved to copy from
    // No real left column is -1, so the previous position matches none.
    m_nPrevLeftColumn = -1;
}

void CStockListBody::UpdateVThumb()
{
    if (m_vbar.m_hWnd)
        m_vbar.UpdateThumbPosition(m_nTopRow);
    // Every scroll comes here: the rows it brought onto the page are current from now on.
    RowsOnPageDue();
}

void CStockListBody::RowsOnPageDue()
{
    if (!m_rowsDue || GetItemCount() == 0)
        return;
    // The callback gets the first row and the row after the last. With 100 rows, a page of 20 and
    // top row 95 it is asked for 95 to 100. The clamp covers a top row left beyond a list that has
    // become shorter.
    const int first = std::min(m_nTopRow, GetItemCount() - 1);
    m_rowsDue(first, std::min(first + m_nPageRows, GetItemCount()));
}

// The sideways places the list can take: 0 to count - fixed - 1, the last non-fixed column never
// scrolling out. The bar is told these, not the column count, so its track ends where the list does.
int CStockListBody::ScrollPlaces() const { return std::max((int)m_titles.size() - m_nFixedColumns, 0); }

void CStockListBody::UpdateHThumb()
{
    m_hbar.SetCount(ScrollPlaces()); // the owner may change the fixed columns directly
    if (m_hbar.m_hWnd)
        m_hbar.UpdateThumbPosition(m_nLeftColumn);
}

// ---- columns ----

int CStockListBody::InsertColumn(int index, const CString& title, int, int width, int)
{
    // An index equal to the count appends. Rows already present keep the cells they have, because
    // InsertItem sizes a row by the titles of that moment; columns therefore go in before the
    // rows.
    if (index < 0 || index > (int)m_titles.size())
        AfxThrowInvalidArgException();
    if (width == -1)
        width = 64;
    m_titles.insert(m_titles.begin() + index, title);
    m_widths.insert(m_widths.begin() + index, width);
    m_nTotalWidth += width;
    m_hbar.SetCount(ScrollPlaces());
    if (m_header.m_hWnd)
        m_header.Invalidate(FALSE);
    return index;
}

BOOL CStockListBody::DeleteColumn(int visibleIndex)
{
    if (visibleIndex < 0 || visibleIndex >= (int)m_titles.size())
        AfxThrowInvalidArgException();
    // Must come before the erase below, while the width can still be read.
    m_nTotalWidth -= m_widths[(size_t)visibleIndex];
    m_titles.erase(m_titles.begin() + visibleIndex);
    m_widths.erase(m_widths.begin() + visibleIndex);
    for (size_t r = 0; r < m_rowTexts.size(); ++r) {
        // A row can have fewer cells than there are columns, having been inserted before some of
        // them. Its text and colour arrays have equal lengths, so one test covers all three.
        if (visibleIndex < (int)m_rowTexts[r].size()) {
            m_rowTexts[r].erase(m_rowTexts[r].begin() + visibleIndex);
            m_backColours[r].erase(m_backColours[r].begin() + visibleIndex);
            m_textColours[r].erase(m_textColours[r].begin() + visibleIndex);
        }
    }
    m_hbar.SetCount(ScrollPlaces());
    if (m_header.m_hWnd)
        m_header.Invalidate(FALSE);
    return 1;
}

int CStockListBody::GetColumnWidth(int visibleIndex) const
{
    if (visibleIndex < 0 || visibleIndex >= (int)m_widths.size())
        AfxThrowInvalidArgException();
    return m_widths[(size_t)visibleIndex];
}

BOOL CStockListBody::SetColumnWidth(int visibleIndex, int width)
{
    if (visibleIndex < 0 || visibleIndex >= (int)m_widths.size())
        AfxThrowInvalidArgException();
    // The width is held twice, in the column object and in m_widths, and both must change
    // together. The object may be absent.
    if (CStockListBodyColumnHeader* c = m_pColumns->GetVAt(visibleIndex))
        c->m_nWidth = width;
    // Adds only the difference, so it needs the old width still in place: going from 64 to 80 adds
    // 16.
    m_nTotalWidth += width - m_widths[(size_t)visibleIndex];
    m_widths[(size_t)visibleIndex] = width;
    // The scroll offset counts scrolled-out widths: keep it true to them.
    m_nOffset = -ScrolledWidth(m_nLeftColumn);
    return TRUE;
}

BOOL CStockListBody::GetColumn(int visibleIndex, LVCOLUMN* column) const
{
    if (!column || visibleIndex < 0 || visibleIndex >= (int)m_titles.size())
        return 0;
    column->cx = m_widths[(size_t)visibleIndex];
    column->iSubItem = visibleIndex;
    // Hands out the list's own buffer, not a copy. The caller must neither write to it nor free
    // it, and it holds only until the title changes or goes.
    column->pszText = const_cast<LPWSTR>(m_titles[(size_t)visibleIndex].GetString());
    return 1;
}

int CStockListBody::GetFixColumnWidth() const
{
    // The number of fixed columns may exceed the columns inserted so far, so the loop stops at
    // whichever ends first.
    int w = 0;
    for (int i = 0; i < m_nFixedColumns && i < (int)m_widths.size(); ++i)
        w += m_widths[(size_t)i];
    return w;
}

// A new column set replaces the old one whole: titles, widths and the sideways position go with
// the column objects, or the next set would be laid out after the old columns.
void CStockListBody::DeleteHeader()
{
    delete m_pColumns;
    m_pColumns = new CStockListBodyColumnHeaderCollection(this);
    m_titles.clear();
    m_widths.clear();
    m_nTotalWidth = 0;
    // The rows themselves stay but have no cells left, so CheckCell throws for each of them until
    // they are replaced by rows inserted under the new columns.
    for (size_t r = 0; r < m_rowTexts.size(); ++r) {
        m_rowTexts[r].clear();
        m_backColours[r].clear();
        m_textColours[r].clear();
    }
    m_nLeftColumn = 0;
    m_nOffset = m_nPrevOffset = 0;
    m_nPrevLeftColumn = -1;
    m_bColumnsScrolled = false;
    m_header.m_nLeftColumn = 0;
    if (m_header.m_hWnd)
        m_header.Invalidate(FALSE);
    UpdateHThumb();
}

// ---- rows ----

void CStockListBody::CheckRow(int row) const
{
    // Bounds come from the text arrays that InsertItem fills, not from m_pRows. The two are
    // separate stores, and sorting relies on their having the same rows in the same order.
    if (row < 0 || row >= (int)m_rowTexts.size())
        AfxThrowInvalidArgException();
}

void CStockListBody::CheckCell(int row, int visibleIndex) const
{
    CheckRow(row);
    if (visibleIndex < 0 || visibleIndex >= (int)m_rowTexts[(size_t)row].size())
        AfxThrowInvalidArgException();
}

int CStockListBody::InsertItem(UINT, int index, LPCWSTR text, UINT, UINT, int, LPARAM lParam)
{
    // At least one column is required, because the text goes into cell 0. An index equal to the
    // row count appends.
    if (m_titles.empty() || index < 0 || index > (int)m_rowTexts.size())
        AfxThrowInvalidArgException();
    size_t n = m_titles.size();
    std::vector<CString> texts(n);
    texts[0] = text ? CString(text) : CString();
    m_rowTexts.insert(m_rowTexts.begin() + index, std::move(texts));
    m_itemData.insert(m_itemData.begin() + index, lParam);
    // The default colours are copied into each cell, so changing m_crBack or m_crText later does
    // not reach existing rows.
    m_backColours.insert(m_backColours.begin() + index, std::vector<COLORREF>(n, m_crBack));
    m_textColours.insert(m_textColours.begin() + index, std::vector<COLORREF>(n, m_crText));
    return index;
}

BOOL CStockListBody::SetItemText(int row, int visibleIndex, const CString& text)
{
    CheckCell(row, visibleIndex);
    m_rowTexts[(size_t)row][(size_t)visibleIndex] = text;
    return TRUE;
}

CString CStockListBody::GetItemText(int row, int visibleIndex) const
{
    CheckCell(row, visibleIndex);
    return m_rowTexts[(size_t)row][(size_t)visibleIndex];
}

LPARAM CStockListBody::GetItemData(int row) const
{
    CheckRow(row);
    return m_itemData[(size_t)row];
}

BOOL CStockListBody::SetItemData(int row, LPARAM value)
{
    CheckRow(row);
    m_itemData[(size_t)row] = value;
    return TRUE;
}

void CStockListBody::DeleteAllItem()
{
    m_nTopRow = m_nLeftColumn = 0;
    m_nPrevLeftColumn = -1;
    m_nOffset = m_nPrevOffset = 0;
    m_nTotalWidth = 0;
    m_bRowsScrolled = m_bColumnsScrolled = false;
    m_pHeaderMenu = nullptr;
    m_nRowHeight = 20;
    // With the sort state cleared, SortItems() without arguments does nothing and StaysInOrder
    // answers false until a column is sorted again.
    m_bSorted = false;
    m_nSortedRows = -1;
    m_nSortColumn = -1;
    m_bSortDescending = false;
    m_nSelected = m_nFocusRow = m_nPrevSelected = -1;
    m_nPrevTopRow = 0;
    delete m_pRows;
    m_pRows = new CStockListBodyItemCollection(this);
    m_rowTexts.clear();
    m_itemData.clear();
    m_backColours.clear();
    m_textColours.clear();
    // The saved picture still shows the deleted rows and is blackened, over the bitmap's own size,
    // so that none of them can be copied back to the screen.
    if (m_savedDC.GetSafeHdc()) {
        BITMAP bm {};
        m_savedBitmap.GetBitmap(&bm);
        m_savedDC.FillSolidRect(0, 0, bm.bmWidth, bm.bmHeight, RGB(0, 0, 0));
    }
    if (m_header.m_hWnd)
        m_header.Invalidate(FALSE); // no sort mark over rows in their own order
    if (m_hWnd) {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

// ---- colours ----

BOOL CStockListBody::SetBkColor(int row, int visibleIndex, COLORREF c)
{
    CheckCell(row, visibleIndex);
    m_backColours[(size_t)row][(size_t)visibleIndex] = c;
    return 1;
}

BOOL CStockListBody::SetTextColor(int row, int visibleIndex, COLORREF c)
{
    CheckCell(row, visibleIndex);
    m_textColours[(size_t)row][(size_t)visibleIndex] = c;
    return 1;
}

COLORREF CStockListBody::GetBkColor(int row, int visibleIndex) const
{
    CheckCell(row, visibleIndex);
    // The selection's grey hides the stored colour without overwriting it, so the cell's own
    // colour returns when the selection moves on.
    if (row == m_nSelected)
        return RGB(61, 61, 61);
    return m_backColours[(size_t)row][(size_t)visibleIndex];
}

COLORREF CStockListBody::GetTextColor(int row, int visibleIndex) const
{
    CheckCell(row, visibleIndex);
    return m_textColours[(size_t)row][(size_t)visibleIndex];
}

COLORREF CStockListBody::GetItemTextColor(int index, int column) const
{
    // The nearest setting wins: a cell's own colour, then the row's own, then yellow. For a column
    // the row has no cell for, the list's default text colour takes the place of yellow. A null
    // cell counts as having no colour of its own.
    CStockListBodyItem* row = m_pRows->GetItem(index);
    if (column >= 0 && column < row->m_pSubItems->GetCount()) {
        CStockListBodySubItem* cell = row->m_pSubItems->m_cells[(size_t)column];
        if (cell && cell->m_bOwnColors)
            return cell->m_crText;
        return row->m_bOwnColors ? row->m_crText : RGB(255, 255, 0);
    }
    return row->m_bOwnColors ? row->m_crText : m_crText;
}

// ---- selection and scrolling ----

BOOL CStockListBody::SetTopIndex(int row)
{
    // Row 0 is accepted even in an empty list, as the upper limit never falls below 0.
    if (row < 0 || row > std::max(GetItemCount() - 1, 0))
        return 0;
    // Selects the row as well, unlike ScrollRowTo, which moves the page and leaves the selection
    // alone.
    m_nTopRow = m_nSelected = row;
    m_bRowsScrolled = true;
    Invalidate(FALSE);
    UpdateVThumb();
    return 1;
}

BOOL CStockListBody::ScrollDown()
{
    // The last row may become the top row, so scrolling ends with it alone at the top of the page.
    if (m_nTopRow >= GetItemCount() - 1)
        return 0;
    ++m_nTopRow;
    m_bRowsScrolled = true;
    Invalidate(FALSE);
    UpdateVThumb();
    return 1;
}

BOOL CStockListBody::ScrollUp()
{
    if (m_nTopRow <= 0)
        return 0;
    --m_nTopRow;
    m_bRowsScrolled = true;
    Invalidate(TRUE);
    UpdateVThumb();
    return 1;
}

BOOL CStockListBody::ScrollRowTo(int row)
{
    if (row < 0 || row >= GetItemCount())
        return 0;
    m_nTopRow = row;
    m_bRowsScrolled = true;
    Invalidate(TRUE);
    UpdateVThumb();
    return 1;
}

BOOL CStockListBody::PageUp()
{
    // From the top the list wraps to its end: 100 rows and a page of 20 give top row 81. Elsewhere
    // one row is kept in common: from 50 the page goes to 31, and the old top row becomes the last
    // one of the new page.
    if (m_nTopRow == 0) {
        m_nTopRow = std::max(GetItemCount() - m_nPageRows + 1, 0);
    } else {
        m_nTopRow = std::max(m_nTopRow - m_nPageRows + 1, 0);
        m_bRowsScrolled = true;
    }
    m_nSelected = m_nTopRow;
    Invalidate(FALSE);
    UpdateVThumb();
    return 1;
}

BOOL CStockListBody::PageDown()
{
    int last = std::max(GetItemCount() - 1, 0);
    // Only the last row as top row wraps to the start. Otherwise, with 100 rows and a page of 20,
    // top row 50 moves to 69 and the selection to 88, the new page's last row; from 90 both stop
    // at 99.
    if (m_nTopRow == last) {
        m_nTopRow = 0;
        m_nSelected = 0;
    } else {
        m_nTopRow = std::min(m_nTopRow + m_nPageRows - 1, last);
        m_nSelected = std::min(m_nTopRow + m_nPageRows - 1, last);
        m_bRowsScrolled = true;
    }
    if (GetItemCount() == 0)
        m_nSelected = -1;
    Invalidate(FALSE);
    UpdateVThumb();
    return 1;
}

// One rule for every sideways step: with L columns scrolled, the first L non-fixed columns are
// out of view and the next one starts right after the fixed columns.
int CStockListBody::ScrolledWidth(int left) const
{
    // With one fixed column and widths 80, 60 and 50, two scrolled columns give 60 + 50 = 110.
    // Places past the last column add nothing.
    int w = 0;
    for (int i = 0; i < left; ++i) {
        size_t c = (size_t)(m_nFixedColumns + i);
        if (c < m_widths.size())
            w += m_widths[c];
    }
    return w;
}

BOOL CStockListBody::ScrollRight()
{
    // With 10 columns, 2 of them fixed, the left place ends at 7, the highest of the 8 that
    // ScrollPlaces tells the bar.
    if (m_nFixedColumns + m_nLeftColumn + 1 >= (int)m_titles.size())
        return 0;
    ++m_nLeftColumn;
    m_nOffset = -ScrolledWidth(m_nLeftColumn);
    m_bColumnsScrolled = true;
    // RDW_UPDATENOW paints the rows before the call returns; the header then follows by the same
    // one step.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    m_header.ScrollRight();
    UpdateHThumb();
    return 1;
}

BOOL CStockListBody::ScrollLeft()
{
    if (m_nLeftColumn < 1)
        return 0;
    --m_nLeftColumn;
    m_nOffset = -ScrolledWidth(m_nLeftColumn);
    m_bColumnsScrolled = true;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    m_header.ScrollLeft();
    UpdateHThumb();
    return 1;
}

BOOL CStockListBody::ScrollColTo(int column)
{
    int count = (int)m_titles.size();
    // With 10 columns and 2 fixed, 9 is refused here, while 8 passes and is then cut to 7, the
    // last place. The cut can land on the current place, hence the second comparison, which spares
    // a needless repaint.
    if (column < 0 || column >= count - 1 || column == m_nLeftColumn)
        return 0;
    column = std::min(column, std::max(count - m_nFixedColumns - 1, 0));
    if (column == m_nLeftColumn)
        return 0;
    m_nLeftColumn = column;
    m_nOffset = -ScrolledWidth(column);
    m_bColumnsScrolled = true;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    m_header.ScrollTo(column);
    UpdateHThumb();
    return 1;
}

BOOL CStockListBody::GetItemRect(int row, RECT* rc, UINT) const
{
    GetClientRect(rc);
    // With top row 5, header 20 and rows of 20, row 7 starts at 60. A row off the page is not
    // refused: its rectangle simply lies above the header or below the client area.
    rc->top = (row - m_nTopRow) * m_nRowHeight + m_nHeaderHeight + rc->top;
    rc->bottom = rc->top + m_nRowHeight;
    rc->left += m_nOffset;
    rc->right += m_nOffset;
    return 1;
}

int CStockListBody::HitTest(CPoint pt, UINT*) const
{
    CRect client;
    GetClientRect(&client);
    CRect rows(client.left, client.top + m_nHeaderHeight, client.right - m_vbar.GetWidth(),
               client.bottom - m_hbar.GetHeight());
    // The header and the strips as wide as the bars count as no row. With header 20 and rows of
    // 20, y = 65 falls 45 pixels into the rows and hits the top row plus 2.
    if (!rows.PtInRect(pt) || GetItemCount() == 0)
        return -1;
    // Empty space below the last row is no row: a click there changes nothing.
    int row = m_nTopRow + (pt.y - rows.top) / std::max(m_nRowHeight, 1);
    return row < GetItemCount() ? row : -1;
}

LRESULT CStockListBody::OnVScrollBar2(WPARAM code, LPARAM value)
{
    // Value 1 is a single row; any other value with codes 4 and 5 is a page. With code 6 the value
    // is the row itself.
    if (code == 4)
        value == 1 ? ScrollUp() : PageUp();
    else if (code == 5)
        value == 1 ? ScrollDown() : PageDown();
    else if (code == 6)
        ScrollRowTo((int)value);
    Invalidate(FALSE);
    return 0;
}

LRESULT CStockListBody::OnHScrollBar2(WPARAM code, LPARAM value)
{
    // The value matters only for code 3. An arrow and a held page zone both move one column,
    // although the bar sends 1 for the one and 2 for the other.
    if (code == 1)
        ScrollLeft();
    else if (code == 2)
        ScrollRight();
    else if (code == 3)
        ScrollColTo((int)value);
    Invalidate(FALSE);
    return 0;
}

// ---- sorting ----

// order[j] is the display position whose row goes to position j. The per-row arrays move with
// their rows; the item data stays with the positions.
void CStockListBody::ApplyOrder(const std::vector<int>& order)
{
    // The order must name each position exactly once, because the texts and colours are moved out
    // of their old places and a second move would find them empty. The order {2, 0, 1} brings the
    // row at 2 to the top. The buffers are members, so the storage swapped out here serves the
    // next sort.
    size_t n = order.size();
    std::vector<std::vector<CString>>& texts = m_sortedTexts;
    std::vector<std::vector<COLORREF>>& backs = m_sortedBacks;
    std::vector<std::vector<COLORREF>>& fores = m_sortedFores;
    std::vector<CStockListBodyItem*>& rows = m_sortedRows;
    texts.resize(n);
    backs.resize(n);
    fores.resize(n);
    rows.resize(n);
    for (size_t j = 0; j < n; ++j) {
        size_t from = (size_t)order[j];
        // A row that another took the place of is drawn again; the others keep their pixels.
        if (from != j)
            InvalidateRow((int)j);
        texts[j] = std::move(m_rowTexts[from]);
        backs[j] = std::move(m_backColours[from]);
        fores[j] = std::move(m_textColours[from]);
        // The pointers are all collected before SetVItem writes any back, or a row not yet read
        // could be overwritten.
        rows[j] = m_pRows->m_vitems[from];
    }
    m_rowTexts.swap(texts);
    m_backColours.swap(backs);
    m_textColours.swap(fores);
    for (size_t j = 0; j < n; ++j)
        m_pRows->SetVItem((int)j, rows[j]);
}

namespace {

// Ordinal comparison by 16-bit code units: -1 when b's unit is the smaller, +1 otherwise, 0 equal.
int OrdinalB(const CString& a, const CString& b)
{
    // "A" against "B" gives 1, and so does a text against a longer one that begins with it: a
    // positive result puts a first.
    int n = std::min(a.GetLength(), b.GetLength());
    const WCHAR* pa = a.GetString();
    const WCHAR* pb = b.GetString();
    for (int i = 0; i < n; ++i)
        if (pa[i] != pb[i])
            return pb[i] < pa[i] ? -1 : 1;
    if (a.GetLength() == b.GetLength())
        return 0;
    return b.GetLength() < a.GetLength() ? -1 : 1;
}

const CString& CellText(CStockListBodyItem* row, int c)
{
    // A reference is returned and KeyText keeps its address, so the empty text has to outlive the
    // call.
    static const CString empty;
    return c < row->m_pSubItems->GetCount() ? row->m_pSubItems->m_cells[(size_t)c]->m_strText : empty;
}

// A text with its first eight code units packed in order: two texts' units compare as the
// packed words do, without leaving the sort's own arrays for the texts' storage.
struct KeyText
{
    uint64_t units[2];
    int length;
    const CString* text;
};

KeyText Packed(const CString& text)
{
    KeyText k {{0, 0}, text.GetLength(), &text};
    const WCHAR* p = text.GetString();
    // The first unit takes the highest 16 bits, so comparing whole words compares the earliest
    // units first. "AB" packs to 0x0041004200000000, and unused places stay zero.
    for (int i = 0; i < std::min(k.length, 8); ++i)
        k.units[i / 4] |= uint64_t(uint16_t(p[i])) << (48 - 16 * (i % 4));
    return k;
}

// OrdinalB of the two texts.
int OrdinalB(const KeyText& a, const KeyText& b)
{
    for (int w = 0; w < 2; ++w)
        if (a.units[w] != b.units[w])
            return a.units[w] < b.units[w] ? 1 : -1;
    // Equal words settle the first eight units, zero padding included, so for two short texts only
    // the lengths can still differ. If either is longer, the full texts decide.
    if (a.length <= 8 && b.length <= 8)
        return a.length == b.length ? 0 : a.length < b.length ? 1 : -1;
    return OrdinalB(*a.text, *b.text);
}

struct SortKey
{
    double key;
    // The row's place before the sort. It finds the row's texts in SortTexts during the
    // comparisons and becomes the entry in the order afterwards.
    int pos;
};

// The texts of the rows a sort compares, by the rows' places before it: cell 1's, and the
// compared column's when it sorts by text (type 4), each packed when first compared (a sort by
// distinct numbers reads none).
class SortTexts
{
public:
    SortTexts(const std::vector<CStockListBodyItem*>& rows, int column, int type)
        : m_rows(rows),
          m_column(column),
          m_text1(rows.size(), KeyText {{0, 0}, -1, nullptr}),
          m_tie(type == 4 ? m_text1 : std::vector<KeyText>())
    {}
    const KeyText& Text1(size_t i) { return At(m_text1, i, 1); }
    const KeyText& Tie(size_t i) { return At(m_tie, i, m_column); }

private:
    const KeyText& At(std::vector<KeyText>& texts, size_t i, int column)
    {
        // The vectors never grow after construction, so two references taken for one comparison
        // both stay valid while either slot is being filled. A length of -1 marks a slot not yet
        // packed.
        KeyText& k = texts[i];
        if (k.length < 0)
            k = Packed(CellText(m_rows[i], column));
        return k;
    }
    // Refers to the caller's vector, so the texts may be used only while the rows keep their
    // places, which means before ApplyOrder.
    const std::vector<CStockListBodyItem*>& m_rows;
    int m_column;
    // The second vector is initialised as a copy of the first and needs it built already, so this
    // order of declaration matters.
    std::vector<KeyText> m_text1, m_tie;
};

SortKey KeyOf(CStockListBodyItem* row, int column, int type, int extra, int pos)
{
    SortKey k;
    k.pos = pos;
    k.key = 0;
    // A row too short to have the column keeps key 0 and sorts among the zeros.
    if (column < row->m_pSubItems->GetCount()) {
        CStockListBodySubItem* cell = row->m_pSubItems->m_cells[(size_t)column];
        if (type == 5) {
            // The extra argument picks one of the four values and its parity picks how it is used:
            // 0 gives value 3 minus value 0, 3 gives value 1 itself, 4 gives value 3 minus value
            // 2. The clamp keeps other arguments within the array.
            int i = std::clamp(extra / 2, 0, 3);
            k.key = extra % 2 == 0 ? cell->m_dExtra[3] - cell->m_dExtra[i] : cell->m_dExtra[i];
        } else {
            k.key = cell->m_dValue;
        }
    }
    return k;
}

// The comparisons of the system: a before b when the result is positive.
int CompareKeys(const SortKey& a, const SortKey& b, SortTexts& texts, int type, bool descending)
{
    // Ascending, key 3 against key 5 gives d = 2 and a positive result, so the smaller goes first.
    // Descending turns every result round, the text ties included.
    const int r = descending ? -1 : 1;
    const size_t i = (size_t)a.pos, j = (size_t)b.pos;
    if (type == 4) {
        int t = OrdinalB(texts.Tie(i), texts.Tie(j));
        if (t)
            return t * r;
        return OrdinalB(texts.Text1(i), texts.Text1(j)) * r;
    }
    double d = b.key - a.key;
    if (d > 0)
        return r;
    if (d < 0)
        return -r;
    int t = OrdinalB(texts.Text1(i), texts.Text1(j));
    // For type 5, equal keys order their cell 1 texts the opposite way from the other numeric
    // types.
    return (type == 5 ? -t : t) * r;
}

} // namespace

BOOL CStockListBody::SortItems(int column, bool descending, int extra)
{
    if (column < 0 || column >= m_pColumns->GetCount())
        return 0;
    CStockListBodyColumnHeader* col = m_pColumns->GetAt(column);
    // Each refusal here comes before the callback and before any row moves, so a return of 0
    // leaves order and sort state as they were.
    if (!col->m_bSortable)
        return 0;
    int type = col->m_nType;
    if (type != 2 && type != 3 && type != 4 && type != 5)
        return 0;
    // Only the sort column is kept current in every row.
    if (m_rowsDue && (!m_bSorted || column != m_nSortColumn))
        m_rowsDue(0, GetItemCount());
    int n = GetItemCount();
    std::vector<SortKey> keys((size_t)n);
    SortTexts texts(m_pRows->m_vitems, column, type);
    for (int j = 0; j < n; ++j)
        keys[(size_t)j] = KeyOf(m_pRows->m_vitems[(size_t)j], column, type, extra, j);
    // Being stable, the sort keeps fully equal rows in their places, so repeating it moves and
    // redraws no row without need.
    std::stable_sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        return CompareKeys(a, b, texts, type, descending) > 0;
    });
    std::vector<int> order((size_t)n);
    for (int j = 0; j < n; ++j)
        order[(size_t)j] = keys[(size_t)j].pos;
    ApplyOrder(order);
    // The sort mark follows the order the rows have; a re-sort by the same column (each quote
    // push) leaves it where it is.
    bool markMoves = !m_bSorted || m_nSortColumn != column || m_bSortDescending != descending;
    m_bSorted = true;
    // The row count is recorded only for extra 0, because StaysInOrder builds its keys with extra
    // 0 and could not judge an order made with another.
    m_nSortedRows = extra == 0 ? n : -1;
    m_nSortColumn = column;
    m_bSortDescending = descending;
    if (markMoves && m_header.m_hWnd)
        m_header.Invalidate(FALSE);
    return 1;
}

bool CStockListBody::StaysInOrder(const std::vector<int>& written) const
{
    // Tells whether the last column sort still holds after the given rows were written, looking
    // only at them and their neighbours. For row 4 it compares rows 3 and 4, then 4 and 5. This is
    // enough only if the list names every row changed since that sort. False means a new sort is
    // needed.
    const int n = GetItemCount();
    if (!m_bSorted || m_nSortedRows != n || m_nSortColumn < 0 || m_nSortColumn >= m_pColumns->GetCount())
        return false;
    const CStockListBodyColumnHeader* col = m_pColumns->GetAt(m_nSortColumn);
    const int type = col->m_nType;
    if (!col->m_bSortable || (type != 2 && type != 3 && type != 4))
        return false;
    SortTexts texts(m_pRows->m_vitems, m_nSortColumn, type);
    // A pair whose key compares with nothing (NaN) has no order to hold: the sort decides.
    auto inOrder = [&](int a) {
        // Positions are passed as they stand now, since SortTexts looks the rows up by them. A
        // result of 0 counts as in order, because the stable sort would leave such a pair alone
        // too.
        const SortKey first = KeyOf(m_pRows->m_vitems[(size_t)a], m_nSortColumn, type, 0, a);
        const SortKey second = KeyOf(m_pRows->m_vitems[(size_t)a + 1], m_nSortColumn, type, 0, a + 1);
        return !std::isnan(first.key) && !std::isnan(second.key) &&
               CompareKeys(second, first, texts, type, m_bSortDescending) <= 0;
    };
    for (int j : written) {
        if (j < 0 || j >= n || (j > 0 && !inOrder(j - 1)) || (j + 1 < n && !inOrder(j)))
            return false;
    }
    return true;
}

BOOL CStockListBody::SortVItems(int visibleIndex, bool descending, int extra)
{
    // Turns the place on screen into the column's own index, which SortItems expects and stores as
    // the sort column.
    CStockListBodyColumnHeader* c = m_pColumns->GetVAt(visibleIndex);
    if (!c)
        return 0;
    return SortItems(c->m_nIndex, descending, extra);
}

BOOL CStockListBody::SortItems()
{
    if (!m_bSorted)
        return 0;
    return SortItems(m_nSortColumn, m_bSortDescending, 0);
}

BOOL CStockListBody::SortItems(PFNSTOCKLISTCOMPARE compare, LPARAM param)
{
    if (!compare)
        return 0;
    if (m_rowsDue)
        m_rowsDue(0, GetItemCount());
    int n = GetItemCount();
    // The routine sees display positions of the order before the sort; item data keeps its places.
    std::vector<LPARAM> saved = m_itemData;
    // While the routine runs, GetItemData on a position answers with that row's m_nIndex instead
    // of the caller's value.
    for (int j = 0; j < n; ++j)
        m_itemData[(size_t)j] = m_pRows->m_vitems[(size_t)j]->m_nIndex;
    std::vector<int> order((size_t)n);
    std::iota(order.begin(), order.end(), 0);
    // A merge sort stays inside its range whatever the routine answers.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b, param) > 0; });
    ApplyOrder(order);
    // Put back only after the rows have moved, so each value is again at the position it had
    // before.
    m_itemData = std::move(saved);
    // This order follows no column, so StaysInOrder must not vouch for it.
    m_nSortedRows = -1;
    return 1;
}

LRESULT CStockListBody::OnDrawWaterMark(WPARAM wParam, LPARAM lParam)
{
    // The text is copied, so the sender may free its buffer once the message returns; a null
    // pointer clears it. Nothing is invalidated here.
    m_strWaterMark = lParam ? CString(reinterpret_cast<LPCWSTR>(lParam)) : CString();
    m_bWaterMark = wParam != 0;
    return 0;
}
