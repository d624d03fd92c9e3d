#pragma once
// CBoardWnd: a thin strip placed beside another unit; a click collapses or expands the neighbour
// on its side 3, and two chevrons show which way the next click goes.
#include "panehost/BaseUnitWnd.h"
#include "platform/Gdi.h"

class CBoardWnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CBoardWnd)
public:
    GUID GetGUID() override;

protected:
    void CustomDraw(CPaintDC* dc) override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

    CPen m_pen;
};
