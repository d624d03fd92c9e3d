// The kit's MDI bases: for now exactly the class library's MDI frames.
#include "platform/KitFrames.h"

IMPLEMENT_DYNCREATE(CBCGPMDIFrameWnd, CMDIFrameWnd)
IMPLEMENT_DYNCREATE(CBCGPMDIChildWnd, CMDIChildWnd)

CBCGPMDIFrameWnd::CBCGPMDIFrameWnd() = default;
CBCGPMDIFrameWnd::~CBCGPMDIFrameWnd() = default;
CBCGPMDIChildWnd::CBCGPMDIChildWnd() = default;
CBCGPMDIChildWnd::~CBCGPMDIChildWnd() = default;
