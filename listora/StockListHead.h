#pragma once
// The stock list's owner-drawn header strip: titles in the list's column geometry, the sort mark,
// sorting by a click on a title, resizing a column by dragging a title border, and the two-level
// titles of sub-type columns with their six sort keys.
#include "listora/ListoraApi.h"
#include "platform/Wnd.h"

class CStockListBody;

class LISTORA_API CStockListHead : public CWnd
{
public:
    CStockListHead();
    ~CStockListHead() override;

    BOOL Create(CStockListBody* list);
    int GetItemCount() const;
    int GetHeight() const { return m_nHeight; }
    void SetHeight(int h) { m_nHeight = h; }
    BOOL GetItemRect(int visibleIndex, RECT* rc) const;
    BOOL ScrollRight();
    BOOL ScrollLeft();
    BOOL ScrollTo(int column);

    virtual void OnDrawItem(CDC* dc, int visibleIndex, CRect rect, int, int);
    virtual void OnFillBackground(CDC* dc);

    int m_nLeftColumn = 0;
    CStockListBody* m_pList = nullptr;
    COLORREF m_crBack = RGB(48, 48, 48);
    COLORREF m_crTitle = RGB(0, 225, 225);
    COLORREF m_crSortTitle = RGB(255, 0, 0);
    HCURSOR m_hMenuCursor = 0;
    int m_nHeight = 24;
    CFont* m_pFont = nullptr;
    int m_nResizeBorder = -1;
    int m_nGuideX = 0, m_nGuideShown = 0; // list x of the guide line, and whether it is drawn
    bool m_bDragging = false;
    int m_nHotSubArea = -1;
    CRect m_rcSubArea[30];
    bool m_bSubAreaDir[30];

protected:
    int HitTest(CPoint pt, int* where) const;
    afx_msg LRESULT OnHdmLayout(WPARAM, LPARAM);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint pt);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    void DrawGuide(int x);
    void UpdateCursor(CPoint pt);
    CBitmap m_bmDown, m_bmUp, m_bmKey;
};
