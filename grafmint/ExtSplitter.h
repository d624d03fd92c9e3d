#pragma once
// The static splitter that stacks the chart panes of a K-line unit: whole rows and columns can be
// hidden and shown again with their panes and sizes, the visible panes carry consecutive ids, the
// bars are thin and dark red, a dragged row bar moves the space between its two rows only, and
// the pane state of every row travels to and from the main program's records.
#include "grafmint/ChartRecords.h"
#include "grafmint/GrafmintApi.h"
#include "platform/Collections.h"
#include "platform/SplitterWnd.h"

class CArchive;

// The pane of every (row, column) as created.
class GRAFMINT_API C2DArray
{
public:
    C2DArray() = default;
    virtual ~C2DArray();
    C2DArray(const C2DArray&) = delete;
    C2DArray& operator=(const C2DArray&) = delete;
    void SetSize(int rows, int cols);
    CWnd*& At(int row, int col) { return m_pData[row * m_nCols + col]; }
    int m_nRows = 0;
    int m_nCols = 0;
    CWnd** m_pData = nullptr;
};

class GRAFMINT_API CExtSplitter : public CSplitterWnd
{
    DECLARE_DYNAMIC(CExtSplitter)

public:
    CExtSplitter();
    ~CExtSplitter() override;

    BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                      UINT id = AFX_IDW_PANE_FIRST) override;
    BOOL CreateView(int row, int col, CRuntimeClass* viewClass, SIZE sizeInit, CCreateContext* context) override;

    // Rows and columns by their number at creation.
    void HideRow(int row);
    void ShowRow(int row);
    int GetMaxRows() const { return m_nMaxRows; }
    BOOL IsRowShown(int row) const;

    // One zero-filled record per created row, filled by the row's pane; the caller supplies the
    // array of GetMaxRows() pointers and frees each record with operator delete.
    void GetATTLineViewInfo(ATTLineViewInfo*** out);
    void PutATTLineViewInfo(ATTLineViewInfo** in);
    void Serialize(CArchive& ar) override;

    void RecalcLayout() override;
    void OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect) override;

    float m_fRowRates[16]; // each row's share of the height after a bar drag; kept for the owner

protected:
    int HitTest(CPoint pt) const override;
    void TrackRowSize(int y, int row) override;
    void StopTracking(BOOL accept) override;

    void Init();
    static int AbsToRelPosition(const CArray<int, int>& list, int n);
    static int RelToAbsPosition(const CArray<int, int>& shown, const CArray<int, int>& hidden, int pos);
    CPoint RelToAbsPosition(int row, int col) const;
    BOOL IsPaneVisible(int row, int col) const;
    void RenumeratePanes();
    void RemoveRowInfo(int pos, int row);
    void RestoreRowInfo(int pos, int row);
    void RemoveColInfo(int pos, int col);
    void RestoreColInfo(int pos, int col);

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    CArray<int, int> m_shownCols;  // ascending
    CArray<int, int> m_hiddenCols; // in the order they were hidden
    CArray<int, int> m_shownRows;
    CArray<int, int> m_hiddenRows;
    C2DArray m_panes;
    CArray<CRowColInfo, CRowColInfo> m_savedColInfo; // by column number
    CArray<CRowColInfo, CRowColInfo> m_savedRowInfo; // by row number
};
