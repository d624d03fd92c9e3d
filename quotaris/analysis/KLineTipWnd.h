#pragma once
// CKLineTipWnd: the borderless tip over the K-line unit. The layered one draws its first line in
// yellow and the rest in white on dark grey; the plain one is a tool tip.
#include "platform/Gdi.h"
#include "platform/Wnd.h"

struct KLINE_TIP
{
    int x = 0; // in the owner's client coordinates
    int y = 0;
    CString strText; // lines ended by "\n"
    int nDelay = 0;  // ms; 0 shows at once
};

class CKLineTipWnd : public CWnd
{
    DECLARE_DYNAMIC(CKLineTipWnd)

public:
    CKLineTipWnd();
    ~CKLineTipWnd() override;

    virtual BOOL Create(CWnd* owner, bool layered);
    void ShowTip(const KLINE_TIP& tip);
    void HideTip();
    // The tip's rectangle for a text at (x, y) of the owner, in screen coordinates.
    CRect MeasureTip(int x, int y, const CString& text);

    CWnd* m_pOwner;
    RECT m_rcTip;
    BYTE m_bLayered;
    CFont m_font;
    CString m_strText;
    BYTE m_bShown, m_bPending;

protected:
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

    void Place();
};
