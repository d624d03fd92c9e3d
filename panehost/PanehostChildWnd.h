#pragma once
// CPanehostChildWnd: the MDI child frame that shows one opened frame of the layout. It is always
// maximised, activates and deactivates the frame's units, and passes helper messages and
// broadcast commands on.
#include "panehost/PanehostDoc.h"
#include "platform/KitFrames.h"

class PANEHOST_API CPanehostChildWnd : public CBCGPMDIChildWnd
{
    DECLARE_DYNCREATE(CPanehostChildWnd)
public:
    CPanehostChildWnd();
    ~CPanehostChildWnd() override;

    // The helper's answer, or 0 without a document.
    LRESULT ProcessHelperMessage(DWORD id, WPARAM wParam, LPARAM lParam);
    // The frame's units of the current style, then the global units.
    LRESULT ProcessCommand(UINT id, LPARAM param);
    CPanehostDoc* GetPanehostDoc();

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void ActivateFrame(int cmdShow = -1) override;
    void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd) override;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnClose();
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
