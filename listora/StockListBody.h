#pragma once
// CStockListBody: the owner-drawn, sortable quote table. One row per security, one column per
// quote field, fixed columns on the left, its own header, two skinned scroll bars beside it (as
// siblings under its parent) and a tip window. The object model (StockListItems.h) and the list's
// per-row arrays, kept by display position, stay in step.
#include <climits>
#include <functional>
#include <utility>
#include <vector>

#include "listora/ListTipWnd.h"
#include "listora/ListoraApi.h"
#include "listora/ListoraMessages.h"
#include "listora/Scrollbar2.h"
#include "listora/StockListHead.h"
#include "listora/StockListItems.h"
#include "platform/Wnd.h"

// Comparison of display positions a and b: positive when a must come before b.
typedef int (*PFNSTOCKLISTCOMPARE)(int a, int b, LPARAM param);

class LISTORA_API CStockListBody : public CWnd
{
public:
    enum FontType
    {
        HeaderFont = 0,
        BodyFont1 = 1,
        BodyFont2 = 2,
        BodyFont3 = 3
    };

    CStockListBody();
    ~CStockListBody() override;

    using CWnd::Create;
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    virtual CStockListHead* GetHeaderCtrl() { return &m_header; }
    virtual void SetFullRowSelect(bool) {}
    virtual void SetCheckBoxes(bool) {}
    virtual void DrawNumericItem(HDC dc, RECT* rc, int row, int column);
    virtual void DrawPercentageItem(HDC dc, RECT* rc, int row, int column);
    virtual void DrawStringItem(HDC dc, RECT* rc, int row, int column);
    virtual void DrawSubTypeData(HDC dc, RECT* rc, int row, int column);
    BOOL PreTranslateMessage(MSG* msg) override;

    // Layout
    void SetRowHeight(int pixels) { m_nRowHeight = pixels; }
    int getRowHeight() const { return m_nRowHeight; }
    void SetFontEx(int type, CFont* font);
    void SetHeaderHeight(int pixels);
    int GetHeaderHeight() const { return m_nHeaderHeight; }
    void SetHeaderContextMenu(CMenu* menu) { m_pHeaderMenu = menu; }
    CMenu* GetHeaderContextMenu() const { return m_pHeaderMenu; }
    void GetHeaderRect(RECT* rc) const;
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rc, BOOL repaint = TRUE);
    void PositionScrollBars();
    void InitDc();
    void MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = (UINT)m_nRowHeight; }

    // Columns
    int InsertColumn(int index, const CString& title, int format = 0, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int visibleIndex);
    int GetColumnCount() const { return m_pColumns->GetCount(); }
    int GetColumnWidth(int visibleIndex) const;
    BOOL SetColumnWidth(int visibleIndex, int width);
    BOOL GetColumn(int visibleIndex, LVCOLUMN* column) const;
    int GetFixColumnWidth() const;
    void DeleteHeader();
    CStockListBodyColumnHeaderCollection* GetColumns() const { return m_pColumns; }

    // Rows
    int InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM lParam);
    int GetItemCount() const { return (int)m_rowTexts.size(); }
    BOOL SetItemText(int row, int visibleIndex, const CString& text);
    CString GetItemText(int row, int visibleIndex) const;
    LPARAM GetItemData(int row) const;
    BOOL SetItemData(int row, LPARAM value);
    CStockListBodyItemCollection* GetRows() const { return m_pRows; }
    void DeleteAllItem();

    // Colours
    BOOL SetBkColor(COLORREF c)
    {
        m_crBack = c;
        return TRUE;
    }
    COLORREF GetBkColor() const { return m_crBack; }
    BOOL SetTextColor(COLORREF c)
    {
        m_crText = c;
        return TRUE;
    }
    COLORREF GetTextColor() const { return m_crText; }
    BOOL SetTextBkColor(COLORREF c)
    {
        m_crTextBack = c;
        return TRUE;
    }
    COLORREF GetTextBkColor() const { return m_crTextBack; }
    BOOL SetBkColor(int row, int visibleIndex, COLORREF c);
    BOOL SetTextColor(int row, int visibleIndex, COLORREF c);
    COLORREF GetBkColor(int row, int visibleIndex) const;
    COLORREF GetTextColor(int row, int visibleIndex) const;
    COLORREF GetItemTextColor(int index, int column) const;

    // Selection and scrolling (display positions)
    int GetFirstSelectedItem() const { return m_nSelected; }
    int GetSelectedItem() const { return m_nSelected; }
    void SetSelectedItem(int row) { m_nSelected = row; }
    int GetTopIndex() const { return m_nTopRow; }
    int GetLeftColumn() const { return m_nLeftColumn; }
    int GetPageRows() const { return m_nPageRows; }
    int GetHorizontalOffset() const { return m_nOffset; }
    int GetScrollPos(bool vertical) const { return vertical ? m_nTopRow : m_nLeftColumn; }
    int GetScrollLimit(bool vertical) const { return vertical ? GetItemCount() - 1 : GetColumnCount() - 1; }
    BOOL SetTopIndex(int row);
    BOOL ScrollDown();
    BOOL ScrollUp();
    BOOL ScrollRowTo(int row);
    BOOL PageUp();
    BOOL PageDown();
    BOOL ScrollRight();
    BOOL ScrollLeft();
    BOOL ScrollColTo(int column);
    BOOL GetItemRect(int row, RECT* rc, UINT code) const;
    int HitTest(CPoint pt, UINT* flags = nullptr) const;

    // Sorting
    BOOL SortItems(int column, bool descending, int extra);
    BOOL SortVItems(int visibleIndex, bool descending, int extra);
    BOOL SortItems();
    BOOL SortItems(PFNSTOCKLISTCOMPARE compare, LPARAM param);
    bool IsSorted() const { return m_bSorted; }
    // Whether SortItems() would leave the rows where they are, when since the last sort by the
    // sort column only the rows at the given display positions had cells written: each is
    // compared with its neighbours, the rest were in order and are as they were.
    bool StaysInOrder(const std::vector<int>& written) const;
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsSortDescending() const { return m_bSortDescending; }

    // Called with display positions [from, to) before those rows are drawn, and with every row
    // before a sort by another column: an owner that writes the cells of rows off the page late
    // writes them here.
    void SetRowsDue(std::function<void(int from, int to)> due) { m_rowsDue = std::move(due); }

    void NeedTip(bool on) { m_bNeedTip = on; }
    CListTipWnd* GetTipWnd() const { return m_pTip; }
    CScrollbar2& GetVScrollBar() { return m_vbar; }
    CScrollbar2& GetHScrollBar() { return m_hbar; }

    // Written directly by the owner (the program sets 4 and 3).
    int m_nFirstSubTypeColumn = 0;
    int m_nSubTypeColumnCount = 0;
    int m_nFixedColumns = 2;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
    afx_msg void OnRButtonUp(UINT flags, CPoint pt);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis);
    afx_msg LRESULT OnVScrollBar2(WPARAM, LPARAM);
    afx_msg LRESULT OnHScrollBar2(WPARAM, LPARAM);
    afx_msg LRESULT OnDrawWaterMark(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    friend class CStockListHead;
    friend class CStockListBodySubItem;
    friend class CStockListBodyColumnHeader;
    friend class CStockListBodyItemCollection;
    friend class CStockListBodyItem;

    void CheckRow(int row) const;
    void CheckCell(int row, int visibleIndex) const;
    void Layout();
    void UpdateVThumb();
    // Hands the owner the rows on the page (SetRowsDue).
    void RowsOnPageDue();
    void UpdateHThumb();
    int ScrollPlaces() const;
    // Width of the non-fixed columns scrolled out when `left` columns are scrolled.
    int ScrolledWidth(int left) const;
    void ApplyOrder(const std::vector<int>& order);
    void Notify(UINT code, int row);
    void ArrowKey(bool up);
    void HideTip();

    // Painting
    void DrawItem(HDC dc, int row);
    void DrawItem(HDC dc, RECT* rc, int row) { DrawItemSpan(dc, rc, row, INT_MIN, INT_MAX); }
    void DrawItemSpan(HDC dc, RECT* rc, int row, int xFrom, int xTo);
    void DrawItem(HDC dc, RECT* rc, int row, int column);
    void DrawRowCount(HDC dc, RECT* rc, int row, int column);
    void DrawSelRect(HDC dc, int row, bool invalidate);
    int DrawNumber(HDC dc, CFont* font, RECT* rc, int inset, int lift, bool showZero, double value, int decimals,
                   bool percent, bool withSign, bool triangle, bool plus);
    void DrawWaterMark(CDC* dc, int ox, int oy, const CRect& client);
    void PrepareCellText(HDC dc, RECT* rc, int row, int column);
    HBRUSH BrushOf(COLORREF colour);
    SIZE MeasureText(HDC dc, const CString& text);
    int DrawPart(HDC dc, RECT* rc, const CString& text);
    void PaintChangedCells(CDC& paint, const CRect& client, int t, int end);
    void DrawCellsOverBlack(CDC& target, int row, const std::vector<std::pair<int, CRect>>& cells);
    // From row `from` of the page (t..end); in pieces, the rows past a piece's time are left to
    // the next paint (m_nWrittenFrom).
    void PaintWrittenCells(CDC& paint, const CRect& client, int t, int end, const std::vector<unsigned char>& written,
                           int from, bool inPieces);
    // Notes a written cell of the page (by visible column index; -1: the whole row).
    void NoteWritten(int row, int column);
    void PaintWholePage(CDC& paint, const CRect& client, int t, int end);
    void PaintScrolledRows(CDC& paint, const CRect& client, int t, int end);
    void ShowSavedPage(CDC& paint, const CRect& client, int t, int end);
    // Invalidates a visible row across the client width (a row moved into its place).
    void InvalidateRow(int row);
    // Invalidates the part of a visible cell that shows (by visible column index): a written
    // value repaints its cell, not its row.
    void InvalidateCell(int row, int column);
    // Counts cells written on the page; true once enough of them are that the page is drawn
    // whole at the next paint (its rows' area is then invalid already).
    bool PageAlreadyInvalid(int cells);
    CRect ShownRowsArea(const CRect& client);

    std::vector<CString> m_titles;
    std::vector<int> m_widths;
    std::vector<std::vector<CString>> m_rowTexts;
    std::vector<LPARAM> m_itemData;
    std::vector<std::vector<COLORREF>> m_backColours;
    std::vector<std::vector<COLORREF>> m_textColours;
    // The arrays a re-sort puts the rows' texts, colours and items in, kept from one re-sort to
    // the next (the arrays it took them from, emptied): a new minute re-sorts some 1,700 rows,
    // and arrays made anew for them each time meet fresh memory.
    std::vector<std::vector<CString>> m_sortedTexts;
    std::vector<std::vector<COLORREF>> m_sortedBacks, m_sortedFores;
    std::vector<CStockListBodyItem*> m_sortedRows;
    COLORREF m_crBack = 0;
    COLORREF m_crText = RGB(128, 128, 128);
    COLORREF m_crTextBack = 0;
    int m_nHeaderHeight = 20;
    int m_nPrevTopRow = 0;
    int m_nPrevLeftColumn = -1;
    // Cells were drawn into the window but not the saved image since its last whole paint.
    bool m_bSavedBehind = false;
    int m_nPrevOffset = 0;
    int m_nOffset = 0;
    int m_nTotalWidth = 0;
    bool m_bRowsScrolled = false;
    bool m_bColumnsScrolled = false;
    int m_nPageRows = 27;
    int m_nSelected = -1;
    int m_nPrevSelected = -1; // selected row of the last full paint, as the saved image shows it
    // Cells invalidated one by one (a row counts all its cells) since the last paint.
    int m_nCellsInvalidated = 0;
    bool m_bPageInvalidated = false;
    // The cells of the page on show written since the last paint, row by row (1: written), for
    // the page whose top row is m_nWrittenTop; m_bWrittenLost once one could not be noted.
    std::vector<unsigned char> m_written;
    int m_nWrittenTop = -1;
    bool m_bWrittenLost = true;
    // A paint of written cells left the rows from this one on (the rest of the page) to the next
    // paint, their cells still noted in m_written and their area invalid; -1: none left.
    int m_nWrittenFrom = -1;
    int m_nFocusRow = -1;
    CDC m_savedDC;
    CBitmap m_savedBitmap;
    CBitmap* m_pSavedOld = nullptr;
    CListTipWnd* m_pTip;
    CStockListBodyColumnHeaderCollection* m_pColumns;
    CStockListBodyItemCollection* m_pRows;
    CStockListHead m_header;
    CMenu* m_pHeaderMenu = nullptr;
    int m_nRowHeight = 20;
    CFont* m_pFont1 = nullptr;
    CFont* m_pFont2 = nullptr;
    CFont* m_pFont3 = nullptr;
    CPen m_penRise, m_penFall, m_penFlat, m_penFocus;
    CBrush m_brRise, m_brFall, m_brFlat;
    CScrollbar2 m_hbar {SB_HORZ};
    CScrollbar2 m_vbar {SB_VERT};
    std::function<void(int, int)> m_rowsDue;
    bool m_bSorted = false;
    int m_nSortedRows = -1; // the row count of the last sort by a column, -1 after another order
    int m_nSortColumn = -1;
    bool m_bSortDescending = false;
    int m_nTopRow = 0;
    int m_nLeftColumn = 0;
    CString m_strWaterMark;
    bool m_bWaterMark = false;
    bool m_bNeedTip = false;
    CFont m_fontWaterA, m_fontWaterB;
    std::vector<std::pair<COLORREF, HBRUSH>> m_brushCache;
    bool m_bOverBlack = false;
    HFONT m_widthFont = 0;
    int m_asciiWidths[128] = {};
    int m_widthHeight = 0;
};
