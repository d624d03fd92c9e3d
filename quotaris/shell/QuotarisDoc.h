#pragma once
// The document, view and child frame of every named page: the layout framework's, with the
// program's few additions.
#include "panehost/PanehostChildWnd.h"
#include "panehost/PanehostView.h"

class CMainFrame;

class CQuotarisDoc : public CPanehostDoc
{
    DECLARE_DYNCREATE(CQuotarisDoc)
public:
    BOOL OnNewDocument() override;
};

class CQuotarisView : public CPanehostView
{
    DECLARE_DYNCREATE(CQuotarisView)
public:
    // The K-line unit's period and ex-rights commands (the frame's menus carry them too) go to
    // the page's K-line chart, before the view's own map.
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnChangeStyle(WPARAM wParam, LPARAM lParam);
    // The drawing tools (ID_FIRST_DRAWTOOL to ID_LAST_DRAWTOOL) go to the page's units, which act on them.
    afx_msg void OnDrawTool(UINT id);
    afx_msg void OnUpdateDrawTool(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()
};

class CChildFrame : public CPanehostChildWnd
{
    DECLARE_DYNCREATE(CChildFrame)
public:
    void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg LRESULT OnSysCommandMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CMainFrame* m_pMainFrame = nullptr;
};

#define WM_CHANGESTYLE (WM_USER + 130)
