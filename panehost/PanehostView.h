#pragma once
// CPanehostView: the view of a layout child frame and the parent window of its units. It lays the
// units out whenever the frame computes its layout, drives the dragging of split lines, and passes
// keys, right clicks and double clicks to the units and the frame's helper.
#include "panehost/PanehostDoc.h"

class PANEHOST_API CPanehostView : public CView
{
    DECLARE_DYNCREATE(CPanehostView)
public:
    CPanehostView();
    ~CPanehostView() override;

    CPanehostDoc* GetDocument() const;
    void OnInitialUpdate() override;
    void CalcWindowRect(LPRECT rect, UINT adjustType = adjustBorder) override;
    void OnDraw(CDC* dc) override;
    // The notify callback of every unit: window is the unit's parent (this view).
    static void OnBaseUnitNotify(void* window, UINT code, LPARAM param);
    // The split tree went: no line may stay remembered or dragged.
    void ForgetSplitLine();
    bool IsDragging() const { return m_bDragging; }

protected:
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    int m_nReserved = 0;
    bool m_bReserved = false;
    CSplitLine* m_pSplit = nullptr; // the line under the mouse
    bool m_bDragging = false;
};
