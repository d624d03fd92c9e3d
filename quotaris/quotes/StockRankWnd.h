#pragma once
// CStockRankWnd: one short ranking (the top ten of a market class by one criterion) as rows of
// name, latest price and ranking value. The units of a page form a grid: the main-role unit asks
// for the rankings, the main frame keeps them, every unit copies its own table, the arrow keys
// hand the selection across the grid and Enter opens the selected security. The last rankings
// are kept in cache files under Data\DpInfo, so a page shows something before data arrive.
#include "panehost/BaseUnitWnd.h"
#include "platform/Gdi.h"
#include "quotaris/services/MainFrameQuotes.h"

enum
{
    RANK_CACHE_BYTES = 12 + RANK_TABLES * RANK_BLOCK_BYTES, // 6,012
    RANK_EXTRA_BYTES = 8 + 4 * RANK_BLOCK_BYTES,            // 2,408
};

class CStockRankWnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CStockRankWnd)
public:
    CStockRankWnd();
    ~CStockRankWnd() override;

    void ProcessActivate2(bool active) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    GUID GetGUID() override;
    BOOL Init(LPCWSTR text) override;
    LRESULT OnEngineData(UINT type, LPARAM data) override;

    void RequestRanking(int stockType, int kind);
    void CopyFromMainFrame();
    bool LoadCache();
    void ShowCache();
    bool SaveRankCache();
    bool HitTest(CPoint pt, int& row, bool& title);
    void NotifySelection();
    void OpenSelected();
    void RecalcLayout();

    // The table of kind k (1 to 10) in the main frame's tables and the cache: k - 1; -1 for none.
    static int TableOfKind(int kind);
    // The value cell of an item: its text and colour.
    static CString ValueText(int kind, float value, COLORREF& colour);
    CString CachePath() const;
    CString ExtraCachePath() const;

    int GetSelectedRow() const { return m_nSelRow; }
    int GetRowCount() const { return m_nRowCount; }
    const RANKITEM& GetItem(int i) const { return m_items[i]; }
    int GetKind() const { return m_nKind; }
    int GetStockType() const { return m_nStockType; }
    int GetMainRole() const { return m_nMainRole; }
    int GetGridRow() const { return m_nGridRow; }
    int GetGridCol() const { return m_nGridCol; }
    bool IsTitleMode() const { return m_bTitle != 0; }
    const CRect& GetRowRect(int i) const { return m_rcRows[i]; }

protected:
    void CustomDraw(CPaintDC* dc) override;
    int FirstItemRow() const { return m_bTitle ? 1 : 0; }
    const RANKITEM* ItemOfRow(int row) const;
    const RANKITEM* SourceTable(const BYTE* cache, const BYTE* extra, bool fromFrame);
    void Move(int row);
    void HandOver(int gridRow, int gridCol, int row);
    void InvalidateRow(int row);
    bool GridReady() const { return m_nGridRows > 0 && m_nGridCols > 0; }

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    DECLARE_MESSAGE_MAP()

    CRect m_rcClient;
    CRect m_rcRows[10];
    int m_nSelRow = -1;
    BYTE m_cache[RANK_CACHE_BYTES] = {};
    BYTE m_extra[RANK_EXTRA_BYTES] = {};
    int m_nRowHeight = 22;
    int m_nRowCount = 0;
    CFont* m_pNameFont = nullptr;
    CFont* m_pValueFont = nullptr;
    CFont* m_pAsciiFont = nullptr;
    int m_nMainRole = 0;
    BYTE m_bDragging = 0;
    int m_nGridRow = -1, m_nGridCol = -1;
    int m_nGridCols = -1, m_nGridRows = -1;
    BYTE m_bTitle = 1;
    BYTE m_nKind = 0;
    BYTE m_nStockType = 2;
    RANKITEM m_items[RANK_ROWS] = {};
    // m_cache is what this unit last wrote to its cache file.
    bool m_bCacheSaved = false;
    // m_items were copied from the frame's tables and drawn, for this ranking.
    bool m_bCopiedShown = false;
    BYTE m_nCopiedType = 0;
    BYTE m_nCopiedKind = 0;
};
