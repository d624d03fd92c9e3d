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
protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnChangeStyle(WPARAM wParam, LPARAM lParam);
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
