#pragma once
// The two-line pop-up the stock list shows beside the pointer over sub-type cells: a top-most,
// non-activating tool window, the first line yellow, the second red, or green when it holds "-".
#include "listora/ListoraApi.h"
#include "platform/Wnd.h"

class LISTORA_API CListTipWnd : public CWnd
{
public:
    CListTipWnd();
    ~CListTipWnd() override;

    virtual BOOL Create(CWnd* parent, bool layered);
    // x, y in screen coordinates; the tip appears after `delay` ms, at once when already placed.
    void Show(int x, int y, const CString& line1, const CString& line2, int delay);
    void Hide();
    bool IsShown() const { return m_bShown; }
    bool IsPlaced() const { return m_bPlaced; }

    CRect m_rcWindow;
    bool m_bLayered = false;
    CFont m_font;
    bool m_bShown = false;
    bool m_bPlaced = false;
    bool m_bReserved = false;
    CString m_strLine1, m_strLine2;
    CRect m_rcLine1 {0, 0, 200, 35};
    CRect m_rcLine2 {0, 35, 200, 64};

protected:
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void Place();
};
