#pragma once
// COleDropTarget: a window's registration as a drop target. Only registration exists: no drop
// is offered to the program's windows, so a registered window accepts none.
#include "platform/PlatformApi.h"
#include "platform/WinTypes.h"

class CWnd;

class PLATFORM_API COleDropTarget
{
public:
    COleDropTarget() = default;
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // FALSE for a window without a handle or one already registered elsewhere.
    BOOL Register(CWnd* wnd);
    void Revoke();
    HWND GetRegisteredWindow() const { return m_hWnd; }

private:
    HWND m_hWnd = 0;
};
