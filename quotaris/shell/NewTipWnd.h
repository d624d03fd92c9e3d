#pragma once
// CNewTipWnd: the tooltip popup of an owner window. The owner names the item under the cursor
// and its text; a mouse move relayed with "show" shows the tip after 500 ms (a new item
// restarts the wait); any other relayed message hides it. Shown without taking the activation.
#include "platform/Gdi.h"
#include "platform/Wnd.h"

class CNewTipWnd : public CWnd
{
public:
    CNewTipWnd();
    ~CNewTipWnd() override;

    BOOL Create(CWnd* owner);
    void SetTipID(int id);
    void SetTipText(const CString& text);
    void SetTextColor(COLORREF colour);
    void RelayEvent(UINT message, bool show);

    int GetTipID() const { return m_nTipID; }
    const CString& GetTipText() const { return m_strText; }
    // A show is waiting for its 500 ms, or the tip is up.
    bool IsPending() const { return m_bPending; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

    void Hide();

    CWnd* m_pOwner = nullptr;
    CFont m_font;
    CString m_strText;
    COLORREF m_colour = RGB(255, 255, 255);
    int m_nTipID = -1;
    int m_nShownID = -1;
    bool m_bPending = false;
};
