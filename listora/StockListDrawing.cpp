// How the stock list paints: into a memory context, rows after a vertical scroll of less than a
// page and columns after a sideways scroll copied from the saved image of the last paint, only
// what came into view drawn again.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>

#include "listora/MemDC.h"
#include "listora/StockListBody.h"
#include "platform/ShowWithNextPaint.h"

namespace {

const COLORREF kSelectedBack = RGB(61, 61, 61);
const COLORREF kBorder = RGB(132, 0, 0);
const UINT kNumberFormat = DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_SINGLELINE; // 0x2E

UINT AlignFormat(int align) { return align == 0 ? 37u : align == 2 ? 38u : 36u; }

int64_t IntegerPart(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.2e18)
        return INT64_MAX;
    if (v <= -9.2e18)
        return INT64_MIN + 1;
    return (int64_t)v;
}

int Truncate(double v)
{
    if (std::isnan(v))
        return 0;
    return (int)std::clamp(v, -1e9, 1e9);
}

int64_t Digits(double v, double scale, int64_t modulus)
{
    int64_t d = IntegerPart(v * scale) % modulus;
    return (d < 0 ? -d : d) / 10;
}

} // namespace

// Widths of the ASCII characters of the font in the DC, kept while the font stays the same:
// number texts are ASCII and most of what a page measures.
SIZE CStockListBody::MeasureText(HDC dc, const CString& text)
{
    SIZE s {};
    const WCHAR* p = text.GetString();
    int n = text.GetLength();
    HFONT font = (HFONT)GetCurrentObject(dc, OBJ_FONT);
    bool ascii = true;
    for (int i = 0; i < n && ascii; ++i)
        ascii = p[i] < 128;
    if (!ascii || !font) {
        GetTextExtentPoint32W(dc, p, n, &s);
        return s;
    }
    if (font != m_widthFont) {
        TEXTMETRICW tm {};
        if (!GetCharWidth32W(dc, 0, 127, m_asciiWidths) || !GetTextMetricsW(dc, &tm)) {
            m_widthFont = 0;
            GetTextExtentPoint32W(dc, p, n, &s);
            return s;
        }
        m_widthFont = font;
        m_widthHeight = tm.tmHeight;
    }
    for (int i = 0; i < n; ++i)
        s.cx += m_asciiWidths[p[i]];
    s.cy = m_widthHeight;
    return s;
}

// One part of a number, right-aligned and vertically centred on one line (what format 0x2E does),
// measured once and put out once: numbers are most of what a page draws.
int CStockListBody::DrawPart(HDC dc, RECT* rc, const CString& text)
{
    SIZE s = MeasureText(dc, text);
    int y = rc->top + (rc->bottom - rc->top - s.cy) / 2;
    ExtTextOutW(dc, rc->right - s.cx, y, ETO_CLIPPED, rc, text.GetString(), (UINT)text.GetLength(), nullptr);
    rc->right -= s.cx;
    return s.cx;
}

BOOL CStockListBody::OnEraseBkgnd(CDC*) { return 1; }

HBRUSH CStockListBody::BrushOf(COLORREF colour)
{
    for (auto& b : m_brushCache)
        if (b.first == colour)
            return b.second;
    if (m_brushCache.size() >= 16) {
        DeleteObject(m_brushCache.front().second);
        m_brushCache.erase(m_brushCache.begin());
    }
    m_brushCache.push_back({colour, CreateSolidBrush(colour)});
    return m_brushCache.back().second;
}

// The rows shown, from below the header to the last row's bottom (what lies below the last row
// has nothing a push changes).
CRect CStockListBody::ShownRowsArea(const CRect& client)
{
    CRect rows(client.left, client.top + m_nHeaderHeight, client.right, client.bottom);
    const int shown = std::min(m_nPageRows, GetItemCount() - m_nTopRow);
    RECT last;
    if (shown > 0 && GetItemRect(m_nTopRow + shown - 1, &last, 0))
        rows.bottom = std::clamp((int)last.bottom, (int)rows.top, (int)client.bottom);
    return rows;
}

bool CStockListBody::PageAlreadyInvalid(int cells)
{
    m_nCellsInvalidated += cells;
    if (m_bPageInvalidated)
        return true;
    // Past this many cells the next paint draws the page whole (see OnPaint): the shown rows are
    // invalidated once, and the cells written after it add nothing to the update region.
    const int shown = std::max(std::min(m_nPageRows, GetItemCount() - m_nTopRow), 1);
    if (m_nCellsInvalidated * 3 < shown * (int)m_widths.size() * 2)
        return false;
    CRect client;
    GetClientRect(&client);
    const CRect rows = ShownRowsArea(client);
    InvalidateRect(&rows, FALSE);
    m_bPageInvalidated = true;
    return true;
}

void CStockListBody::NoteWritten(int row, int column)
{
    const int columns = (int)m_widths.size();
    if (m_bWrittenLost || m_nWrittenTop != m_nTopRow || m_written.size() != (size_t)m_nPageRows * (size_t)columns) {
        m_bWrittenLost = true;
        return;
    }
    unsigned char* at = m_written.data() + (size_t)(row - m_nTopRow) * (size_t)columns;
    if (column < 0)
        std::fill(at, at + columns, 1);
    else
        at[column] = 1;
}

void CStockListBody::InvalidateRow(int row)
{
    if (!m_hWnd || row < m_nTopRow || row >= m_nTopRow + m_nPageRows)
        return;
    NoteWritten(row, -1);
    if (PageAlreadyInvalid((int)m_widths.size()))
        return;
    RECT rc;
    GetItemRect(row, &rc, 0);
    CRect client;
    GetClientRect(&client);
    rc.left = client.left;
    rc.right = client.right;
    InvalidateRect(&rc, FALSE);
}

void CStockListBody::InvalidateCell(int row, int column)
{
    if (!m_hWnd || row < m_nTopRow || row >= m_nTopRow + m_nPageRows || column < 0 || column >= (int)m_widths.size())
        return;
    NoteWritten(row, column);
    if (PageAlreadyInvalid(1))
        return;
    RECT item;
    GetItemRect(row, &item, 0);
    CRect client;
    GetClientRect(&client);
    // Where DrawItemSpan puts the cell: fixed columns from the left edge, the others at the
    // scroll offset and under the fixed ones.
    int x = column < m_nFixedColumns ? client.left : item.left;
    for (int v = 0; v < column; ++v)
        x += m_widths[(size_t)v];
    CRect cell(x, item.top, x + m_widths[(size_t)column], item.bottom);
    if (column >= m_nFixedColumns)
        cell.left = std::max(cell.left, (int)client.left + GetFixColumnWidth());
    cell.right = std::min(cell.right, client.right);
    if (cell.left < cell.right)
        InvalidateRect(&cell, FALSE);
}

void CStockListBody::OnPaint()
{
    // Before the update region is read: cells written now are drawn by this paint.
    RowsOnPageDue();
    // Whether the update covers every row: written cells alone are drawn where they are.
    CRgn update;
    update.CreateRectRgn(0, 0, 0, 0);
    const bool anyUpdate = ::GetUpdateRgn(m_hWnd, (HRGN)update.GetSafeHandle(), FALSE) > NULLREGION;
    // The paint validates what was invalid, whichever way it returns.
    const int cellsInvalidated = m_nCellsInvalidated;
    const bool pageInvalidated = m_bPageInvalidated;
    const int writtenFrom = m_nWrittenFrom;
    m_nCellsInvalidated = 0;
    m_bPageInvalidated = false;
    m_nWrittenFrom = -1;
    std::vector<unsigned char> written;
    written.swap(m_written);
    const bool writtenKnown = !m_bWrittenLost && m_nWrittenTop == m_nTopRow &&
                              written.size() == (size_t)std::max(m_nPageRows, 0) * m_widths.size();
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CRect clip;
    paint.GetClipBox(&clip);
    if (!CRect().IntersectRect(&clip, &client))
        return;
    paint.ExcludeClipRect(client.left, client.top, client.left + client.Width(), client.top + m_nHeaderHeight);
    {
        BITMAP bm {};
        if (!m_savedDC.GetSafeHdc() || !m_savedBitmap.GetBitmap(&bm) || bm.bmWidth != client.Width() ||
            bm.bmHeight != client.Height())
            InitDc();
    }
    m_widthFont = 0; // a font handle may have been freed and issued again since the last paint
    int rows = GetItemCount();
    int t = std::min(m_nTopRow, std::max(rows - 1, 0));
    int end = std::min(t + m_nPageRows, rows);
    int rowsTop = client.top + m_nHeaderHeight;
    // Most cells of the page written (a new minute's push): the rows' area is invalid whole, and
    // the cells noted as written are drawn by PaintWrittenCells, or the page whole where they are
    // not known (the same pixels for less work than cell after cell through the update region).
    const bool mostCells = cellsInvalidated * 3 >= std::max(end - t, 1) * (int)m_widths.size() * 2;
    // From here on the cells written are noted for the page this paint shows.
    m_written.assign((size_t)std::max(m_nPageRows, 0) * m_widths.size(), 0);
    m_nWrittenTop = m_nTopRow;
    m_bWrittenLost = false;
    if (!m_bRowsScrolled && !m_bColumnsScrolled && !m_bWaterMark && m_nPrevLeftColumn == m_nLeftColumn &&
        m_nPrevTopRow == t && anyUpdate) {
        CRgn rowsArea, left, shownRows, rest;
        rowsArea.CreateRectRgn(client.left, rowsTop, client.right, client.bottom);
        const CRect shownArea = ShownRowsArea(client);
        // The rest of the page a paint of written cells left, and nothing else invalid since.
        if (writtenFrom > t && writtenFrom < end && writtenKnown && t == m_nTopRow && m_nPrevSelected == m_nSelected &&
            rest.CreateRectRgn(client.left, rowsTop + (writtenFrom - t) * m_nRowHeight, client.right,
                               shownArea.bottom) &&
            rest.EqualRgn(&update)) {
            PaintWrittenCells(paint, client, t, end, written, writtenFrom, ::InQueuedMessage() != FALSE);
            return;
        }
        if (!mostCells) {
            left.CreateRectRgn(0, 0, 0, 0);
            if (left.CombineRgn(&rowsArea, &update, RGN_DIFF) != NULLREGION) {
                PaintChangedCells(paint, client, t, end);
                return;
            }
        } else if (pageInvalidated && writtenKnown && t == m_nTopRow && m_nPrevSelected == m_nSelected &&
                   shownRows.CreateRectRgnIndirect(&shownArea) && shownRows.EqualRgn(&update)) {
            // Most cells written and nothing else invalid (the shown rows were invalidated for them
            // alone): the cells written are drawn and the others keep their pixels (at a new
            // minute 代码 and 名称 and the prices of the day before stay as they are).
            PaintWrittenCells(paint, client, t, end, written, t, ::InQueuedMessage() != FALSE);
            return;
        }
    }
    {
        const int p = m_nPrevTopRow;
        const bool savedValid = m_nPrevLeftColumn >= 0 && !m_bSavedBehind;
        const bool rowsCopied = m_bRowsScrolled && savedValid && p != t && std::abs(p - t) < m_nPageRows &&
                                m_nPrevLeftColumn == m_nLeftColumn;
        const bool columnsCopied = !rowsCopied && m_bColumnsScrolled && !m_bRowsScrolled && savedValid && p == t &&
                                   std::abs(m_nOffset - m_nPrevOffset) < client.Width() - GetFixColumnWidth();
        if (!rowsCopied && !columnsCopied) {
            PaintWholePage(paint, client, t, end);
            return;
        }
        if (rowsCopied && !m_bWaterMark) {
            PaintScrolledRows(paint, client, t, end);
            return;
        }
    }
    CMemDC mem(&paint, client);
    HDC dc = mem.GetSafeHdc();
    mem.FillSolidRect(&client, RGB(0, 0, 0));
    int waterX = client.left;
    for (int c = 1; c <= m_nLeftColumn && c < (int)m_widths.size(); ++c)
        waterX -= m_widths[(size_t)c];
    if (m_bWaterMark)
        DrawWaterMark(&mem, waterX, client.top - t * m_nRowHeight, client);
    int p = m_nPrevTopRow;
    bool savedValid = m_nPrevLeftColumn >= 0 && !m_bSavedBehind;
    bool copied =
        savedValid && ((m_bRowsScrolled && std::abs(p - t) < m_nPageRows && m_nPrevLeftColumn == m_nLeftColumn) ||
                       (m_bColumnsScrolled && !m_bRowsScrolled && p == t));
    if (m_bRowsScrolled && savedValid && std::abs(p - t) < m_nPageRows && m_nPrevLeftColumn == m_nLeftColumn) {
        m_bRowsScrolled = false;
        if (p < t) {
            int band = (p + m_nPageRows - t) * m_nRowHeight;
            mem.BitBlt(0, rowsTop, client.Width(), band, &m_savedDC, 0, rowsTop + (t - p) * m_nRowHeight, SRCCOPY);
            for (int r = std::max(p + m_nPageRows, t); r < end; ++r)
                DrawItem(dc, r);
        } else {
            int band = (m_nPageRows - (p - t)) * m_nRowHeight;
            mem.BitBlt(0, rowsTop + (p - t) * m_nRowHeight, client.Width(), band, &m_savedDC, 0, rowsTop, SRCCOPY);
            for (int r = t; r < std::min(p, t + m_nPageRows) && r < end; ++r)
                DrawItem(dc, r);
        }
        m_bColumnsScrolled = false;
    } else if (m_bColumnsScrolled && !m_bRowsScrolled && savedValid && p == t) {
        m_bColumnsScrolled = false;
        int fixed = GetFixColumnWidth();
        int shift = m_nOffset - m_nPrevOffset; // negative: the columns moved left
        int width = client.Width() - fixed;
        if (std::abs(shift) < width) {
            if (shift < 0)
                mem.BitBlt(fixed, rowsTop, width + shift, client.Height() - m_nHeaderHeight, &m_savedDC, fixed - shift,
                           rowsTop, SRCCOPY);
            else
                mem.BitBlt(fixed + shift, rowsTop, width - shift, client.Height() - m_nHeaderHeight, &m_savedDC, fixed,
                           rowsTop, SRCCOPY);
            int from = shift < 0 ? client.Width() + shift : fixed;
            int to = shift < 0 ? client.Width() : fixed + shift;
            for (int r = t; r < end; ++r) {
                RECT rc;
                GetItemRect(r, &rc, 0);
                rc.right = rc.left + client.Width();
                DrawItemSpan(dc, &rc, r, from, to);
            }
        } else {
            for (int r = t; r < end; ++r)
                DrawItem(dc, r);
        }
    } else {
        m_bRowsScrolled = m_bColumnsScrolled = false;
        for (int r = t; r < end; ++r)
            DrawItem(dc, r);
    }
    // Rows copied from the saved image carry the highlight of the last paint: the rows whose
    // highlight changed since are drawn again, or two rows would show as selected.
    if (copied && m_nPrevSelected != m_nSelected) {
        for (int r : {m_nPrevSelected, m_nSelected}) {
            if (r < t || r >= end)
                continue;
            RECT rc;
            GetItemRect(r, &rc, 0);
            CRect band(client.left, rc.top, client.right, rc.bottom);
            int state = mem.SaveDC();
            mem.IntersectClipRect(&band);
            mem.FillSolidRect(&band, RGB(0, 0, 0));
            if (m_bWaterMark)
                DrawWaterMark(&mem, waterX, client.top - t * m_nRowHeight, client);
            DrawItem(dc, r);
            mem.RestoreDC(state);
        }
    }
    m_savedDC.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
    m_nPrevSelected = m_nSelected;
    if (m_nSelected >= 0 && m_nSelected >= t && m_nSelected < end)
        DrawSelRect(dc, m_nSelected, false);
    CPen border(PS_SOLID, 1, kBorder);
    CPen* old = mem.SelectObject(&border);
    mem.MoveTo(client.left, client.top);
    mem.LineTo(client.left, client.bottom);
    mem.SelectObject(old);
    m_nPrevTopRow = t;
    m_nPrevLeftColumn = m_nLeftColumn;
    m_nPrevOffset = m_nOffset;
    DefWindowProc(WM_PAINT, (WPARAM)dc, 0);
}

// Nothing of the saved image is kept (a new page, a sort, a resize): the page is drawn into the
// saved image itself and copied to the window once, with no buffer of its own to make, fill and
// copy again (a page is megabytes).
void CStockListBody::PaintWholePage(CDC& paint, const CRect& client, int t, int end)
{
    m_bRowsScrolled = m_bColumnsScrolled = false;
    m_bSavedBehind = false;
    HDC dc = m_savedDC.GetSafeHdc();
    m_savedDC.FillSolidRect(&client, RGB(0, 0, 0));
    if (m_bWaterMark) {
        int waterX = client.left;
        for (int c = 1; c <= m_nLeftColumn && c < (int)m_widths.size(); ++c)
            waterX -= m_widths[(size_t)c];
        DrawWaterMark(&m_savedDC, waterX, client.top - t * m_nRowHeight, client);
    }
    for (int r = t; r < end; ++r)
        DrawItem(dc, r);
    ShowSavedPage(paint, client, t, end);
}

// The saved image, drawn for rows t to end, goes to the window in one copy; the focus frame and the
// border are the window's alone, as on the other paths.
void CStockListBody::ShowSavedPage(CDC& paint, const CRect& client, int t, int end)
{
    paint.BitBlt(client.left, client.top, client.Width(), client.Height(), &m_savedDC, client.left, client.top,
                 SRCCOPY);
    m_nPrevSelected = m_nSelected;
    if (m_nSelected >= 0 && m_nSelected >= t && m_nSelected < end)
        DrawSelRect(paint.GetSafeHdc(), m_nSelected, false);
    CPen border(PS_SOLID, 1, kBorder);
    CPen* old = paint.SelectObject(&border);
    paint.MoveTo(client.left, client.top);
    paint.LineTo(client.left, client.bottom);
    paint.SelectObject(old);
    m_nPrevTopRow = t;
    m_nPrevLeftColumn = m_nLeftColumn;
    m_nPrevOffset = m_nOffset;
    DefWindowProc(WM_PAINT, (WPARAM)paint.GetSafeHdc(), 0);
}

// A vertical scroll of less than a page (PgDn moves by a page less one row): the rows kept move
// within the saved image, the rows that came into view are drawn there, and the page goes to the
// window in one copy.
void CStockListBody::PaintScrolledRows(CDC& paint, const CRect& client, int t, int end)
{
    const int p = m_nPrevTopRow;
    const int rowsTop = client.top + m_nHeaderHeight;
    m_bRowsScrolled = m_bColumnsScrolled = false;
    HDC dc = m_savedDC.GetSafeHdc();
    const int shift = std::abs(t - p) * m_nRowHeight;
    const int band = (m_nPageRows - std::abs(t - p)) * m_nRowHeight;
    // In steps no taller than the shift, in the order that never reads a pixel a step wrote.
    CRect kept(client.left, rowsTop, client.right, rowsTop);
    if (p < t) {
        for (int y = 0; y < band; y += shift) {
            const int h = std::min(shift, band - y);
            m_savedDC.BitBlt(0, rowsTop + y, client.Width(), h, &m_savedDC, 0, rowsTop + shift + y, SRCCOPY);
        }
        kept.bottom = rowsTop + band;
    } else if (p > t) {
        for (int y = band; y > 0; y -= shift) {
            const int h = std::min(shift, y);
            m_savedDC.BitBlt(0, rowsTop + shift + y - h, client.Width(), h, &m_savedDC, 0, rowsTop + y - h, SRCCOPY);
        }
        kept.top = rowsTop + shift;
        kept.bottom = rowsTop + shift + band;
    }
    // Everything of the rows' area but the kept rows is cleared, as a whole paint clears it.
    m_savedDC.FillSolidRect(client.left, rowsTop, client.Width(), kept.top - rowsTop, RGB(0, 0, 0));
    m_savedDC.FillSolidRect(client.left, kept.bottom, client.Width(), client.bottom - kept.bottom, RGB(0, 0, 0));
    if (p < t) {
        for (int r = std::max(p + m_nPageRows, t); r < end; ++r)
            DrawItem(dc, r);
    } else {
        for (int r = t; r < std::min(p, t + m_nPageRows) && r < end; ++r)
            DrawItem(dc, r);
    }
    // Rows kept carry the highlight of the last paint: the rows whose highlight changed since are
    // drawn again, or two rows would show as selected.
    if (m_nPrevSelected != m_nSelected) {
        for (int r : {m_nPrevSelected, m_nSelected}) {
            if (r < t || r >= end)
                continue;
            RECT rc;
            GetItemRect(r, &rc, 0);
            CRect row(client.left, rc.top, client.right, rc.bottom);
            const int state = m_savedDC.SaveDC();
            m_savedDC.IntersectClipRect(&row);
            m_savedDC.FillSolidRect(&row, RGB(0, 0, 0));
            DrawItem(dc, r);
            m_savedDC.RestoreDC(state);
        }
    }
    ShowSavedPage(paint, client, t, end);
}

// Only some cells were invalidated (written by a quote batch) or some rows (moved by a re-sort):
// the cells that meet the update are drawn into the saved image, which holds the rest of the last
// paint, and only they go to the window (the window's pixels go to the screen as they change).
// Cells side by side are cleared in one fill (at a new minute most of a row changes), then drawn
// over the black as a whole page's paint draws them (into the saved image here, into the window's
// image for a new minute's cells).
void CStockListBody::DrawCellsOverBlack(CDC& target, int row, const std::vector<std::pair<int, CRect>>& cells)
{
    for (size_t i = 0; i < cells.size();) {
        CRect run = cells[i].second;
        for (++i; i < cells.size() && cells[i].second.left == run.right; ++i)
            run.right = cells[i].second.right;
        target.FillSolidRect(&run, RGB(0, 0, 0));
    }
    m_bOverBlack = true;
    for (const auto& [v, cell] : cells) {
        CRect at = cell;
        DrawItem(target.GetSafeHdc(), &at, row, v);
    }
    m_bOverBlack = false;
}

void CStockListBody::PaintChangedCells(CDC& paint, const CRect& client, int t, int end)
{
    int rowsTop = client.top + m_nHeaderHeight;
    HDC saved = m_savedDC.GetSafeHdc();
    const int fixedWidth = GetFixColumnWidth();
    const int count = (int)m_widths.size();
    CPen border(PS_SOLID, 1, kBorder);
    std::vector<CRect> shown, runs;
    std::vector<std::pair<int, CRect>> cells;
    CRect bounds(0, 0, 0, 0);
    long long runsArea = 0;
    bool selectedDrawn = false;
    int bandsTop = INT_MAX, bandsBottom = INT_MIN;
    for (int r = t; r < end; ++r) {
        int top = rowsTop + (r - t) * m_nRowHeight;
        CRect band(client.left, top, client.right, top + m_nRowHeight);
        if (!paint.RectVisible(&band)) // the update region, not only its bounding box
            continue;
        shown.clear();
        RECT item;
        GetItemRect(r, &item, 0);
        // The scrolling columns, as DrawItemSpan places them; one that reaches under the fixed
        // columns has them drawn over it again.
        bool underFixed = false;
        cells.clear();
        int x = item.left;
        for (int v = 0; v < count; ++v) {
            const int w = m_widths[(size_t)v];
            CRect cell(x, top, x + w, band.bottom);
            x += w;
            if (v < m_nFixedColumns)
                continue;
            CRect part(std::max(cell.left, (int)client.left + fixedWidth), top, std::min(cell.right, client.right),
                       band.bottom);
            if (part.left >= part.right || !paint.RectVisible(&part))
                continue;
            underFixed = underFixed || cell.left < client.left + fixedWidth;
            cells.push_back({v, cell});
            shown.push_back(part);
        }
        DrawCellsOverBlack(m_savedDC, r, cells);
        // What lies right of the last column is black in the saved image already.
        if (x < client.right) {
            CRect rest(std::max(x, (int)client.left + fixedWidth), top, client.right, band.bottom);
            if (rest.left < rest.right && paint.RectVisible(&rest))
                shown.push_back(rest);
        }
        x = client.left;
        for (int v = 0; v < m_nFixedColumns && v < count; ++v) {
            const int w = m_widths[(size_t)v];
            CRect cell(x, top, x + w, band.bottom);
            x += w;
            const bool visible = paint.RectVisible(&cell) != FALSE;
            if (!visible && !underFixed)
                continue;
            DrawItem(saved, &cell, r, v);
            if (visible)
                shown.push_back(cell);
        }
        // Cells side by side go to the window in one copy (at a new minute most of a row changes).
        for (size_t i = 0; i < shown.size();) {
            CRect run = shown[i];
            for (++i; i < shown.size() && shown[i].left == run.right && shown[i].top == run.top &&
                      shown[i].bottom == run.bottom;
                 ++i)
                run.right = shown[i].right;
            runs.push_back(run);
            runsArea += (long long)run.Width() * run.Height();
            bounds.UnionRect(&bounds, &run);
        }
        selectedDrawn = selectedDrawn || r == m_nSelected;
        bandsTop = std::min(bandsTop, (int)band.top);
        bandsBottom = std::max(bandsBottom, (int)band.bottom);
    }
    if (runs.empty())
        return;
    // The saved image holds every drawn cell and the window's clip is the update: a copy of the
    // runs' bounds puts the same pixels as a copy of each run. It is one copy, one rectangle for
    // the screen, where the runs fill most of their bounds (a new minute moves most cells of
    // every row); scattered runs go one by one, or the screen would take their whole bounds.
    if (runsArea * 3 >= (long long)bounds.Width() * bounds.Height() * 2)
        paint.BitBlt(bounds.left, bounds.top, bounds.Width(), bounds.Height(), &m_savedDC, bounds.left, bounds.top,
                     SRCCOPY);
    else
        for (const CRect& run : runs)
            paint.BitBlt(run.left, run.top, run.Width(), run.Height(), &m_savedDC, run.left, run.top, SRCCOPY);
    // The focus frame and the border are the window's alone; drawn over fresh pixels only (the
    // clip), as on a whole paint.
    if (selectedDrawn)
        DrawSelRect(paint.GetSafeHdc(), m_nSelected, false);
    CPen* old = paint.SelectObject(&border);
    paint.MoveTo(client.left, bandsTop);
    paint.LineTo(client.left, bandsBottom);
    paint.SelectObject(old);
}

// The cells noted as written, drawn over black as a whole paint draws them, straight into the
// window's image: its other pixels are the last paint's (the update is the rows' area, which the
// list does not erase). No page-sized copy out of the saved image (at a new minute the cells are
// most of the page): the saved image lags behind in these cells until the next whole paint, and
// the paths that copy rows or columns out of it paint the page whole meanwhile. The focus frame,
// drawn inverted, is taken off first and put back after; the border is drawn again by the rows.
// In pieces (a paint the loop took from the queue), the rows left when a piece's time is up are
// the next paint's: the loop answers what came meanwhile (keys, the display's exposes) between.
void CStockListBody::PaintWrittenCells(CDC& paint, const CRect& client, int t, int end,
                                       const std::vector<unsigned char>& written, int from, bool inPieces)
{
    // A piece's time, the refresh's pieces' too: a new minute's page of 18 columns takes five or
    // six on this machine kind.
    constexpr auto kPiece = std::chrono::microseconds(1000);
    // And a piece's pixels: each goes to the screen's store after the piece, compared with what it
    // holds, at a cost of about its drawing's where the store's pages were left alone since the
    // last minute (some 200,000 pixels a millisecond).
    constexpr long long kPiecePixels = 200000;
    const auto started = std::chrono::steady_clock::now();
    const int rowsTop = client.top + m_nHeaderHeight;
    const int fixedWidth = GetFixColumnWidth();
    const int count = (int)m_widths.size();
    const bool framed = m_nSelected >= t && m_nSelected < end;
    if (framed)
        DrawSelRect(paint.GetSafeHdc(), m_nSelected, false);
    int bandsTop = INT_MAX, bandsBottom = INT_MIN;
    std::vector<std::pair<int, CRect>> cells;
    int stop = end;
    for (int r = from; r < end; ++r) {
        if (inPieces && r > from &&
            ((long long)(r - from) * m_nRowHeight * client.Width() >= kPiecePixels ||
             std::chrono::steady_clock::now() - started >= kPiece)) {
            stop = r;
            break;
        }
        const unsigned char* marks = written.data() + (size_t)(r - t) * (size_t)count;
        const int top = rowsTop + (r - t) * m_nRowHeight;
        RECT item;
        GetItemRect(r, &item, 0);
        bool underFixed = false;
        cells.clear();
        int x = item.left;
        for (int v = 0; v < count; ++v) {
            const int w = m_widths[(size_t)v];
            CRect cell(x, top, x + w, top + m_nRowHeight);
            x += w;
            if (v < m_nFixedColumns || !marks[v] ||
                std::max(cell.left, (int)client.left + fixedWidth) >= std::min(cell.right, client.right))
                continue;
            underFixed = underFixed || cell.left < client.left + fixedWidth;
            cells.push_back({v, cell});
        }
        bool drawn = !cells.empty();
        DrawCellsOverBlack(paint, r, cells);
        x = client.left;
        for (int v = 0; v < m_nFixedColumns && v < count; ++v) {
            const int w = m_widths[(size_t)v];
            CRect cell(x, top, x + w, top + m_nRowHeight);
            x += w;
            if (!marks[v] && !underFixed)
                continue;
            DrawItem(paint.GetSafeHdc(), &cell, r, v);
            drawn = true;
        }
        if (drawn) {
            bandsTop = std::min(bandsTop, top);
            bandsBottom = std::max(bandsBottom, top + m_nRowHeight);
            m_bSavedBehind = true;
        }
    }
    if (framed)
        DrawSelRect(paint.GetSafeHdc(), m_nSelected, false);
    if (stop < end) {
        // The rows left keep their marks (the paint that took them noted none for this page yet)
        // and their area is invalid again: the next paint goes on from them.
        const size_t at = (size_t)(stop - t) * (size_t)count, size = (size_t)(end - t) * (size_t)count;
        for (size_t i = at; i < size && i < m_written.size(); ++i)
            if (written[i]) {
                m_written[i] = 1;
                ++m_nCellsInvalidated;
            }
        m_nWrittenFrom = stop;
        CRect rest(client.left, rowsTop + (stop - t) * m_nRowHeight, client.right, ShownRowsArea(client).bottom);
        InvalidateRect(&rest, FALSE);
        // The rows drawn now show with the rest: the page changes on the screen at once.
        QvShowWithNextPaint(m_hWnd);
    }
    if (bandsTop >= bandsBottom)
        return;
    CPen border(PS_SOLID, 1, kBorder);
    CPen* old = paint.SelectObject(&border);
    paint.MoveTo(client.left, bandsTop);
    paint.LineTo(client.left, bandsBottom);
    paint.SelectObject(old);
}

void CStockListBody::DrawItem(HDC dc, int row)
{
    RECT rc;
    GetItemRect(row, &rc, 0);
    DrawItem(dc, &rc, row);
}

// Scrolling columns at the offset, then the fixed columns over them at their own places. Only
// columns that meet [xFrom, xTo) are drawn (the strip a sideways scroll exposed), fixed ones always.
void CStockListBody::DrawItemSpan(HDC dc, RECT* rc, int row, int xFrom, int xTo)
{
    int fixedWidth = 0;
    int x = rc->left;
    CRect client;
    GetClientRect(&client);
    int count = (int)m_widths.size();
    for (int v = 0; v < count; ++v) {
        int w = m_widths[(size_t)v];
        if (v < m_nFixedColumns) {
            fixedWidth += w;
        } else if (x + w > fixedWidth && x < client.right && x + w > xFrom && x < xTo) {
            RECT cell {x, rc->top, x + w, rc->bottom};
            // Every paint path clears the row to black first; a watermark under it must be covered.
            m_bOverBlack = !m_bWaterMark;
            DrawItem(dc, &cell, row, v);
            m_bOverBlack = false;
        }
        x += w;
    }
    // The fixed columns cover whatever scrolled under them; each cell keeps to its rectangle.
    x = client.left;
    for (int v = 0; v < m_nFixedColumns && v < count; ++v) {
        int w = m_widths[(size_t)v];
        RECT cell {x, rc->top, x + w, rc->bottom};
        DrawItem(dc, &cell, row, v);
        x += w;
    }
}

void CStockListBody::DrawItem(HDC dc, RECT* rc, int row, int column)
{
    CStockListBodyColumnHeader* col = m_pColumns->GetVAt(column);
    // A column added after its rows has no entries in their arrays: nothing to draw there.
    if (!col || column >= (int)m_backColours[(size_t)row].size())
        return;
    if (col->m_nType == CStockListBodyColumnType::OwnerDraw && col->m_pfnDraw) {
        col->m_pfnDraw(dc, rc, this, row, column);
        return;
    }
    COLORREF back = row == m_nSelected ? kSelectedBack : m_backColours[(size_t)row][(size_t)column];
    if (back != RGB(0, 0, 0) || !m_bOverBlack)
        FillRect(dc, rc, BrushOf(back));
    if (col->m_nType == CStockListBodyColumnType::SubTypeData) {
        DrawSubTypeData(dc, rc, row, column);
        return;
    }
    // The cell is its background colour all over now (filled above, or black with its row): the
    // texts, each within the cell, go without their own background box, which would fill that
    // colour again.
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    switch (col->m_nType) {
    case CStockListBodyColumnType::RowNumber: DrawRowCount(dc, rc, row, column); break;
    case CStockListBodyColumnType::Numeric: DrawNumericItem(dc, rc, row, column); break;
    case CStockListBodyColumnType::Percentage: DrawPercentageItem(dc, rc, row, column); break;
    default: DrawStringItem(dc, rc, row, column); break;
    }
    ::SetBkMode(dc, mode);
}

// The text colours and the one-pixel margins of the text painters.
void CStockListBody::PrepareCellText(HDC dc, RECT* rc, int row, int column)
{
    COLORREF back = row == m_nSelected ? kSelectedBack : m_backColours[(size_t)row][(size_t)column];
    ::SetBkColor(dc, back);
    ::SetTextColor(dc, GetItemTextColor(m_pRows->m_vitems[(size_t)row]->m_nIndex, column));
    rc->left += 1;
    rc->right -= 1;
}

void CStockListBody::DrawRowCount(HDC dc, RECT* rc, int row, int column)
{
    RECT r = *rc;
    PrepareCellText(dc, &r, row, column);
    CString s;
    s.Format(u"%d", row + 1);
    HGDIOBJ old = m_pFont1 ? SelectObject(dc, m_pFont1->GetSafeHandle()) : 0;
    DrawTextW(dc, s.GetString(), s.GetLength(), &r, AlignFormat(m_pColumns->GetVAt(column)->m_nAlign));
    if (old)
        SelectObject(dc, old);
}

void CStockListBody::DrawStringItem(HDC dc, RECT* rc, int row, int column)
{
    RECT r = *rc;
    PrepareCellText(dc, &r, row, column);
    CStockListBodyColumnHeader* col = m_pColumns->GetVAt(column);
    CStockListBodyItem* item = m_pRows->m_vitems[(size_t)row];
    const CString* text = nullptr;
    if (col->m_nIndex < item->m_pSubItems->GetCount())
        text = &item->m_pSubItems->m_cells[(size_t)col->m_nIndex]->m_strText;
    bool wide = false;
    if (text)
        for (int i = 0; i < text->GetLength() && !wide; ++i)
            wide = text->GetString()[i] > 126;
    CFont* font = wide ? m_pFont3 : m_pFont1;
    HGDIOBJ old = font ? SelectObject(dc, font->GetSafeHandle()) : 0;
    if (text)
        DrawTextW(dc, text->GetString(), text->GetLength(), &r, AlignFormat(col->m_nAlign));
    if (old)
        SelectObject(dc, old);
}

void CStockListBody::DrawNumericItem(HDC dc, RECT* rc, int row, int column)
{
    RECT r = *rc;
    PrepareCellText(dc, &r, row, column);
    CStockListBodyColumnHeader* col = m_pColumns->GetVAt(column);
    CStockListBodyItem* item = m_pRows->m_vitems[(size_t)row];
    if (col->m_nIndex >= item->m_pSubItems->GetCount())
        return;
    CStockListBodySubItem* cell = item->m_pSubItems->m_cells[(size_t)col->m_nIndex];
    int decimals = cell->m_nDecimals >= 0 ? cell->m_nDecimals : col->m_nDecimals;
    DrawNumber(dc, m_pFont1, &r, 15, 5, col->m_bShowZero, cell->m_dValue, decimals, false, true, col->m_bChangeMark,
               false);
}

void CStockListBody::DrawPercentageItem(HDC dc, RECT* rc, int row, int column)
{
    RECT r = *rc;
    PrepareCellText(dc, &r, row, column);
    CStockListBodyColumnHeader* col = m_pColumns->GetVAt(column);
    CStockListBodyItem* item = m_pRows->m_vitems[(size_t)row];
    if (col->m_nIndex >= item->m_pSubItems->GetCount())
        return;
    CStockListBodySubItem* cell = item->m_pSubItems->m_cells[(size_t)col->m_nIndex];
    DrawNumber(dc, m_pFont1, &r, 15, 5, true, cell->m_dValue, 2, true, true, col->m_bChangeMark, true);
}

int CStockListBody::DrawNumber(HDC dc, CFont* font, RECT* rc, int inset, int lift, bool showZero, double value,
                               int decimals, bool percent, bool withSign, bool triangle, bool plus)
{
    HGDIOBJ oldFont = font ? SelectObject(dc, font->GetSafeHandle()) : 0;
    int used = 0;
    value = value > 0 ? value + 0.0001 : value < 0 ? value - 0.0001 : value;
    if (!showZero && value > -0.001 && value < 0.001) {
        used = DrawPart(dc, rc, u"----");
    } else {
        int shrink = ((rc->bottom - rc->top - inset) / 2) / 2;
        rc->top += shrink;
        rc->bottom -= shrink;
        if (percent)
            used += DrawPart(dc, rc, u"%");
        if (decimals > 0) {
            CString text;
            if (decimals == 1)
                text.Format(u".%01I64d", Digits(value, 100, 100));
            else if (decimals == 3)
                text.Format(u".%03I64d", Digits(value, 10000, 10000));
            else
                text.Format(u".%02I64d", Digits(value, 1000, 1000));
            int bottom = rc->bottom;
            rc->bottom -= lift - 1;
            used += DrawPart(dc, rc, text);
            rc->bottom = bottom;
        }
        CString whole;
        int64_t n = IntegerPart(value);
        if (withSign) {
            if (value > 0)
                whole.Format(plus ? u"+%I64d" : u"%I64d", n);
            else if (value < 0)
                whole.Format(u"-%I64d", -n);
            else
                whole = u"0";
        } else {
            whole.Format(u"%I64d", n < 0 ? -n : n);
        }
        used += DrawPart(dc, rc, whole);
        if (triangle) {
            int side = rc->bottom - rc->top;
            int m = 3 * side / 10;
            RECT sq {rc->right - side, rc->top, rc->right, rc->bottom};
            CPen* pen = value > 0 ? &m_penRise : value < 0 ? &m_penFall : &m_penFlat;
            CBrush* brush = value > 0 ? &m_brRise : value < 0 ? &m_brFall : &m_brFlat;
            HGDIOBJ oldPen = SelectObject(dc, pen->GetSafeHandle());
            HGDIOBJ oldBrush = SelectObject(dc, brush->GetSafeHandle());
            if (value > 0) {
                POINT pts[3] = {
                    {sq.left + side / 2, sq.top + m}, {sq.left + m, sq.bottom - m}, {sq.right - m, sq.bottom - m}};
                Polygon(dc, pts, 3);
            } else if (value < 0) {
                POINT pts[3] = {
                    {sq.left + side / 2, sq.bottom - m}, {sq.left + m, sq.top + m}, {sq.right - m, sq.top + m}};
                Polygon(dc, pts, 3);
            } else {
                MoveToEx(dc, sq.left + m, sq.top + side / 2, nullptr);
                LineTo(dc, sq.right - m, sq.top + side / 2);
            }
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            rc->right = sq.left;
            used += side + m;
        }
    }
    if (oldFont)
        SelectObject(dc, oldFont);
    return used;
}

void CStockListBody::DrawSubTypeData(HDC dc, RECT* rc, int row, int column)
{
    COLORREF back = row == m_nSelected ? kSelectedBack : m_backColours[(size_t)row][(size_t)column];
    ::SetBkColor(dc, back);
    CStockListBodyColumnHeader* col = m_pColumns->GetVAt(column);
    CStockListBodyItem* item = m_pRows->m_vitems[(size_t)row];
    if (col->m_nIndex >= item->m_pSubItems->GetCount())
        return;
    const double* x = item->m_pSubItems->m_cells[(size_t)col->m_nIndex]->m_dExtra;
    COLORREF base = m_textColours[(size_t)row][(size_t)column];
    int W = rc->right - rc->left, H = rc->bottom - rc->top;
    int w = W / 3 - 2;
    int e = Truncate(0.6 * H);
    int bottom = rc->bottom - Truncate(0.2 * H);
    auto bar = [&](int x0, int x1, COLORREF c) {
        if (x1 <= x0)
            return;
        int n = std::max(e, 2) / 2;
        int mid = bottom - e / 2;
        int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        for (int j = 0; j < n; ++j) {
            COLORREF s = RGB(r / 5 + (n - j) * ((r - r / 5) / n), g / 5 + (n - j) * ((g - g / 5) / n),
                             b / 5 + (n - j) * ((b - b / 5) / n));
            HPEN pen = CreatePen(PS_SOLID, 1, s);
            HGDIOBJ old = SelectObject(dc, pen);
            for (int y : {mid - 1 - j, mid + j}) {
                MoveToEx(dc, x0, y, nullptr);
                LineTo(dc, x1, y);
            }
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    };
    for (int i = 0; i < 3; ++i) {
        int segX = rc->left + i * (w + 1);
        int x0 = segX + 2 + Truncate(0.1 * w);
        int d = Truncate(0.9 * w * x[3] / 10000);
        if (e < 0 || d < 0)
            continue;
        bar(x0, x0 + d, base);
        int f = Truncate(x[i] * w / 10000 * 0.9);
        if (f > 0)
            bar(x0 + d - std::min(f, d), x0 + d, RGB(255, 0, 0));
        else if (f < 0)
            bar(x0 + d, x0 + d - f, RGB(0, 255, 0));
    }
}

void CStockListBody::DrawSelRect(HDC dc, int row, bool invalidate)
{
    RECT rc;
    GetItemRect(row, &rc, 0);
    CRect client;
    GetClientRect(&client);
    rc.left = client.left;
    rc.right = client.right;
    HGDIOBJ old = SelectObject(dc, m_penFocus.GetSafeHandle());
    COLORREF oldText = ::SetTextColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &rc);
    ::SetTextColor(dc, oldText);
    SelectObject(dc, old);
    m_nFocusRow = row;
    if (invalidate)
        Invalidate(FALSE);
}

// The list's own watermark: the text tiled in faint rows and a fixed line climbing at 45 degrees,
// both moving with the scroll positions through the origin.
void CStockListBody::DrawWaterMark(CDC* dc, int ox, int oy, const CRect& client)
{
    if (!m_fontWaterA.GetSafeHandle()) {
        m_fontWaterA.CreateFont(11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"黑体");
        m_fontWaterB.CreateFont(13, 0, 450, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"黑体");
    }
    int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = dc->SelectObject(&m_fontWaterA);
    COLORREF oldColour = dc->SetTextColor(RGB(41, 41, 35));
    TEXTMETRICW tm {};
    dc->GetTextMetrics(&tm);
    int p = std::max<int>(3 * tm.tmHeight, 1);
    int c = std::max<int>((m_strWaterMark.GetLength() + 6) * tm.tmAveCharWidth, 1);
    int rows = (client.bottom - oy) / p + 1;
    int cells = (client.right - ox) / c + 1;
    // Rows and cells wholly above or left of the client area are skipped, not drawn.
    int firstRow = std::max(0, (client.top - oy) / p - 1);
    int firstCell = std::max(0, (client.left - ox) / c - 1);
    for (int r = firstRow; r < rows; ++r) {
        int y = oy + r * p - p / 3;
        for (int k = firstCell; k < cells; ++k) {
            int x = ox + k * c + (r % 2 ? -c / 4 : c / 4);
            CRect box(x, y, x + c, y + p);
            dc->DrawText(m_strWaterMark, &box, 37);
        }
    }
    dc->SelectObject(&m_fontWaterB);
    dc->SetTextColor(RGB(39, 39, 39));
    dc->GetTextMetrics(&tm);
    CString line = CString(u"Quotaris 行情") + u"        ";
    int unitWidth = std::max<int>(line.GetLength() * tm.tmAveCharWidth, 1);
    int repeat = (int)(client.Width() / std::sqrt(0.5) / unitWidth) + 1;
    CString T;
    for (int i = 0; i < repeat; ++i)
        T += line;
    int k = std::clamp((line.GetLength() - 6) / 2, 0, T.GetLength());
    CString T2 = T.Mid(k) + T.Left(k);
    int q = std::max<int>(8 * tm.tmHeight, 1);
    int l = client.Width() + q;
    // Counted from the origin, which lies above the client area once the rows are scrolled: the
    // lines run down to the client's bottom edge, those wholly above it are skipped.
    int first = std::max(0, (client.top - oy) / q - 1);
    for (int i = first; i <= (client.bottom - oy + l) / q; ++i) {
        int bottom = oy + (i + 1) * q;
        CRect box(ox, std::max(bottom - l, oy), client.right, bottom);
        if (box.bottom < client.top)
            continue;
        dc->DrawText(i % 2 == 0 ? T2 : T, &box, 40);
    }
    dc->SetTextColor(oldColour);
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
}
