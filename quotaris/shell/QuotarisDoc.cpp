#include "quotaris/shell/QuotarisDoc.h"

#include "panehost/PanehostHelper.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/UnitCommands.h"

IMPLEMENT_DYNCREATE(CQuotarisDoc, CPanehostDoc)
IMPLEMENT_DYNCREATE(CQuotarisView, CPanehostView)
IMPLEMENT_DYNCREATE(CChildFrame, CPanehostChildWnd)

BOOL CQuotarisDoc::OnNewDocument()
{
    return CPanehostDoc::OnNewDocument();
}

BEGIN_MESSAGE_MAP(CQuotarisView, CPanehostView)
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_CHANGESTYLE, &CQuotarisView::OnChangeStyle)
END_MESSAGE_MAP()

BOOL CQuotarisView::OnEraseBkgnd(CDC*)
{
    // The units paint the whole area.
    return TRUE;
}

LRESULT CQuotarisView::OnChangeStyle(WPARAM wParam, LPARAM lParam)
{
    CPanehostDoc* doc = GetDocument();
    if (doc != nullptr && doc->GetHelper() != nullptr)
        doc->GetHelper()->ProcessMessage(WM_CHANGESTYLE, wParam, lParam);
    return 1;
}

BEGIN_MESSAGE_MAP(CChildFrame, CPanehostChildWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_SYSCOMMAND, &CChildFrame::OnSysCommandMsg)
END_MESSAGE_MAP()

int CChildFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CPanehostChildWnd::OnCreate(cs) == -1)
        return -1;
    m_pMainFrame = DYNAMIC_DOWNCAST(CMainFrame, theApp.m_pMainWnd);
    return 0;
}

LRESULT CChildFrame::OnSysCommandMsg(WPARAM wParam, LPARAM lParam)
{
    // Minimising or closing a page acts on the whole program, as the main frame decides.
    if (m_pMainFrame != nullptr && ::IsWindow(m_pMainFrame->GetSafeHwnd()))
        return m_pMainFrame->SendMessage(WM_SYSCOMMAND, wParam, lParam);
    return Default();
}

void CChildFrame::OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd)
{
    CPanehostChildWnd::OnMDIActivate(activate, activateWnd, deactivateWnd);
    UNIT_QUERYSTATE state = {};
    ProcessCommand(UCMD_QUERYSTATE, (LPARAM)&state);
    if (!activate || m_pMainFrame == nullptr)
        return;
    bool indexPage = false;
    if (state.bShowsStock)
        if (CPanehostDoc* doc = GetPanehostDoc())
            indexPage = CString(doc->GetCurrentStyleName()).CompareNoCase(u"大盘分析") == 0;
    UNIT_SETSTOCK record;
    if (state.bOwnStock && state.szCode[0] != 0)
    {
        record.strCode = CString(CStringA(state.szCode, (int)strnlen(state.szCode, sizeof(state.szCode))));
        record.nMarket = state.nMarket;
    }
    else if (state.bShowsStock)
    {
        record.strCode = indexPage ? m_pMainFrame->m_strIndexCode : m_pMainFrame->m_strCurCode;
        record.nMarket = indexPage ? m_pMainFrame->m_nIndexMarket : m_pMainFrame->m_nCurMarket;
    }
    else
        return;
    ProcessCommand(UCMD_SETSTOCK, (LPARAM)&record);
}
