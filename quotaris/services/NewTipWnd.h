#pragma once
// CNewTipWnd: a small top-most tip beside the mouse pointer. Its owner relays the mouse messages
// it sees, saying whether the pointer is over an item; after half a second of rest over an item
// the tip shows that item's text.
#include "platform/Gdi.h"
#include "platform/Wnd.h"

class CNewTipWnd : public CWnd
{
public:
    CNewTipWnd();
    ~CNewTipWnd() override;

    BOOL Create(CWnd* owner);
    void SetTipID(int id) { m_nCurItem = id; }
    void SetTipText(const CString& text) { m_strText = text; }
    void SetTextColor(COLORREF colour) { m_crText = colour; }
    // A message the owner saw; mouse moves carry their client point in lParam.
    void RelayEvent(const MSG* msg, bool overItem);

    int GetTipID() const { return m_nCurItem; }
    const CString& GetTipText() const { return m_strText; }
    // The rest timer runs or the tip is up.
    bool IsPending() const { return m_bTimer || (m_hWnd != 0 && IsWindowVisible()); }
    // What the tests read.
    const CRect& GetTipRect() const { return m_rcTip; }
    bool IsShownFlag() const { return m_bShown; }
    int GetShownItem() const { return m_nShownItem; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void HideTip();
    void ShowTip();

    CWnd* m_pOwner = nullptr;
    CPoint m_ptLast {-1, -1};
    CRect m_rcTip;
    bool m_bShown = false;
    bool m_bTimer = false;
    int m_nCurItem = -1;
    int m_nShownItem = -1;
    COLORREF m_crText = RGB(255, 255, 255);
    CString m_strText;
    CFont m_font;
};
