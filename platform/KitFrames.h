#pragma once
// The user-interface kit's MDI frame and child bases. The program's main frame and child frames
// derive from these; the kit's bars (menu bar, toolbars, docking, status bar) are added on top of
// them through RecalcLayout, OnCreate and PreCreateWindow.
#include "platform/Frame.h"

class PLATFORM_API CBCGPMDIFrameWnd : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CBCGPMDIFrameWnd)
public:
    CBCGPMDIFrameWnd();
    ~CBCGPMDIFrameWnd() override;
};

class PLATFORM_API CBCGPMDIChildWnd : public CMDIChildWnd {
    DECLARE_DYNCREATE(CBCGPMDIChildWnd)
public:
    CBCGPMDIChildWnd();
    ~CBCGPMDIChildWnd() override;
};
