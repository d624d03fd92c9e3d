#pragma once
// CStockPMJKWnd: the market-watch alerts of the day, one row each: time, the security's name and
// the kind of event in the kind's colour, with a tip. It shows the application's alert table and
// empties it when the quote date moves on. Its host hands it a skinned scroll bar and says when it
// is shown; a double click opens the alert's security.
#include "platform/Collections.h"
#include "platform/Gdi.h"
#include "platform/Wnd.h"
#include "quotaris/services/NewTipWnd.h"

class CVerticalScrollbar2;
struct ALERTITEM;

#define WM_LAYERSCROLLBAR (WM_USER + 145)

class CStockPMJKWnd : public CWnd
{
    DECLARE_DYNCREATE(CStockPMJKWnd)
public:
    CStockPMJKWnd();
    ~CStockPMJKWnd() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    void SetShown(bool shown) { m_bShown = shown; }

    void SelectNext();
    void SelectPrev();
    void ScrollToRow(int row);
    void CheckNewDay();
    void UpdateScrollBar();
    // The kind of an alert: the lowest set bit among 0 to 25, -1 for none.
    static int KindOf(const ALERTITEM& alert);
    // The alert slot under a point of the client area.
    int SlotAt(CPoint pt) const;

    int GetTop() const { return m_nTop; }
    int GetSelected() const { return m_nSel; }
    int GetRowsPerColumn() const { return m_nRows; }
    bool IsDataShown() const { return m_bDataShown != 0; }
    const CString& GetKindName(int kind) const { return m_arKinds[kind]; }
    CNewTipWnd& GetTip() { return m_tip; }

protected:
    int Alerts() const;
    const ALERTITEM* Alert(int i) const;
    void ViewToEnd();
    void SetThumb();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnLayerScrollBar(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTabActivate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUnitCommand(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnScrollBar2(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    BYTE m_bDataShown = 0;
    BYTE m_bShown = 0;
    BYTE m_bFocus = 0;
    BYTE m_bSelVisible = 0;
    int m_nLastQuoteDate = 0;
    int m_nColumns = 1;
    int m_nColWidth = 0;
    int m_nRows = 0;
    int m_nTop = 0;
    int m_nSel = 0;
    CStringArray m_arKinds;
    CArray<COLORREF> m_arColours;
    CNewTipWnd m_tip;
    CVerticalScrollbar2* m_pScroll = nullptr;
};
