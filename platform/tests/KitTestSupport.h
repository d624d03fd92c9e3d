#pragma once
// Shared by the kit's tests: their resources (registered once per process) and a stand-in for the
// program's 40-pixel status bar.
#include "platform/KitBars.h"

constexpr UINT kMenuId = 199;
constexpr UINT kToolBarId = 139;

// The main menu 199, the board menu 291 (two columns), the drawing tools' tool-bar resource 139
// and its images.
void RegisterKitTestResources();

// The 40-pixel bar along the bottom, as the program's status bar answers its size.
class CTestStatusBar : public CBCGPControlBar
{
public:
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
