#pragma once
// CStatusWnd: the 40-pixel bar docked along the bottom of the main window. The frame makes it in
// CreateBars and forwards the connection status to it; the index quotes, ticker, connection icon
// and clock it shows are drawn into this place.
#include "platform/KitBars.h"

class CStatusWnd : public CBCGPControlBar
{
    DECLARE_DYNAMIC(CStatusWnd)
public:
    static constexpr int kHeight = 40;

    // Class style 0x30AB with the arrow cursor, style 0x56008200, the parent's bottom 40 pixels,
    // id 15.
    BOOL CreateIn(CWnd* frame);
    // Always the parent's client width by 40 pixels.
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnComStatus(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
