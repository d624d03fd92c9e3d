#pragma once
// The class library's static splitter window: a grid of panes (rows x columns) with splitter bars
// between them that the user drags. Panes carry the child ids AFX_IDW_PANE_FIRST + 16 x row +
// column. Each row and column has a minimum, an ideal and a current size; RecalcLayout places the
// panes from the ideal sizes, the last row and column taking what is left. While a bar is dragged
// an inverted halftone tracker follows the mouse on the screen overlay; the sizes change when the
// button is released (Escape or a lost capture cancels).
#include "platform/Frame.h"
#include "platform/Wnd.h"

class PLATFORM_API CSplitterWnd : public CWnd
{
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();
    ~CSplitterWnd() override;

    virtual BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                              UINT id = AFX_IDW_PANE_FIRST);
    // The pane object comes from the run-time class; its window gets the pane's child id.
    virtual BOOL CreateView(int row, int col, CRuntimeClass* viewClass, SIZE sizeInit, CCreateContext* context);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);

    CWnd* GetPane(int row, int col) const;
    BOOL IsChildPane(CWnd* wnd, int* row, int* col);
    int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    virtual CWnd* GetActivePane(int* row = nullptr, int* col = nullptr);
    virtual void SetActivePane(int row, int col, CWnd* wnd = nullptr);

    virtual void RecalcLayout();

    enum ESplitType
    {
        splitBox,
        splitBar,
        splitIntersection,
        splitBorder
    };
    virtual void OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect);
    virtual void OnInvertTracker(const CRect& rect);

    BOOL IsTracking() const { return m_bTracking; }

protected:
    struct CRowColInfo
    {
        int nMinSize;
        int nIdealSize;
        int nCurSize;
    };
    enum HitTestValue
    {
        noHit = 0,
        vSplitterBox = 1,
        hSplitterBox = 2,
        bothSplitterBox = 3,
        vSplitterBar1 = 101,
        vSplitterBar15 = 115,
        hSplitterBar1 = 201,
        hSplitterBar15 = 215,
        splitterIntersection1 = 301,
        splitterIntersection225 = 525,
    };

    // 0 for no bar, 101 + i for the bar below row i, 201 + j for the bar right of column j,
    // 301 + 15 x i + j where they cross.
    virtual int HitTest(CPoint pt) const;
    virtual void TrackRowSize(int y, int row);
    virtual void TrackColumnSize(int x, int col);
    virtual void StartTracking(int ht);
    virtual void StopTracking(BOOL accept);
    // The bar of a hit code, in client coordinates.
    virtual void GetHitRect(int ht, CRect& rect);
    void GetInsideRect(CRect& rect) const;

    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

    int m_nMaxRows = 0, m_nMaxCols = 0; // created
    int m_nRows = 0, m_nCols = 0;       // in use
    CRowColInfo* m_pRowInfo = nullptr;
    CRowColInfo* m_pColInfo = nullptr;
    int m_cxSplitter = 7, m_cySplitter = 7;       // the bars as drawn
    int m_cxBorderShare = 1, m_cyBorderShare = 1; // of the bar drawn inside a pane's border
    int m_cxSplitterGap = 7, m_cySplitterGap = 7; // the space between panes
    int m_cxBorder = 2, m_cyBorder = 2;           // around the panes
    BOOL m_bHasHScroll = FALSE, m_bHasVScroll = FALSE;

    BOOL m_bTracking = FALSE;
    BOOL m_bTracking2 = FALSE;
    int m_htTrack = noHit;
    CPoint m_ptTrackOffset;
    CRect m_rectLimit;
    CRect m_rectTracker;
    CRect m_rectTracker2;
    HWND m_hActivePane = 0;

private:
    static void LayoutRowCol(CRowColInfo* info, int count, int size, int gap);
    void MoveTracker(CPoint pt);
};
