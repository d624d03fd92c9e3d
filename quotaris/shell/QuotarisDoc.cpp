/*
 * Connects a page's units with the main frame: commands go down to the units, system commands go
 * up to the frame. The view looks its units up through the document on each call, so a page whose
 * units change needs no registration here. The child frame takes its main-frame pointer once, at
 * creation, and relies on it for system commands and activation. On activation it first queries
 * the page's state and then sets a stock, because the answer decides which stock is sent.
 */
#include "quotaris/shell/QuotarisDoc.h"

#include "panehost/BaseUnitWnd.h"
#include "panehost/PanehostHelper.h"
#include "platform/Print.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/quotes/StockListWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/UnitCommands.h"

IMPLEMENT_DYNCREATE(CQuotarisDoc, CPanehostDoc)
IMPLEMENT_DYNCREATE(CQuotarisView, CPanehostView)
IMPLEMENT_DYNCREATE(CChildFrame, CPanehostChildWnd)

BOOL CQuotarisDoc::OnNewDocument() { return CPanehostDoc::OnNewDocument(); }

BEGIN_MESSAGE_MAP(CQuotarisView, CPanehostView)
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_CHANGESTYLE, &CQuotarisView::OnChangeStyle)
ON_COMMAND_RANGE(ID_FIRST_DRAWTOOL, ID_LAST_DRAWTOOL, &CQuotarisView::OnDrawTool)
ON_UPDATE_COMMAND_UI_RANGE(ID_FIRST_DRAWTOOL, ID_LAST_DRAWTOOL, &CQuotarisView::OnUpdateDrawTool)
ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
END_MESSAGE_MAP()

BOOL CQuotarisView::OnEraseBkgnd(CDC*)
{
    // The units paint the whole area.
    return TRUE;
}

LRESULT CQuotarisView::OnChangeStyle(WPARAM wParam, LPARAM lParam)
{
    // The result is 1 even when there is no document or helper, so the sender cannot tell whether
    // the style message was processed.
    CPanehostDoc* doc = GetDocument();
    if (doc != nullptr && doc->GetHelper() != nullptr)
        doc->GetHelper()->ProcessMessage(WM_CHANGESTYLE, wParam, lParam);
    return 1;
}

BOOL CQuotarisView::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    const bool chartCommand = (id >= ID_PERIOD_MIN5 && id <= ID_PERIOD_YEAR) || id == ID_PERIOD_MIN120 ||
                              (id >= ID_EXRIGHTS_NONE && id <= ID_EXRIGHTS_DOWN) || id == ID_EXRIGHTS_UP;
    if (chartCommand)
        if (CPanehostDoc* doc = GetDocument())
            for (int i = 0; i < doc->GetBaseUnitWndCount(); ++i)
                if (auto* kline = dynamic_cast<CKLineWnd*>(doc->GetBaseUnitWnd(i));
                    kline != nullptr && kline->GetSafeHwnd() != 0) {
                    // The first K-line unit with a window ends the search, and its pane's answer
                    // is final: a false result, or no current pane, does not fall back to the base
                    // view. The code is not tested, so menu-state updates take the same path as
                    // the commands.
                    CATTLineView* pane = kline->GetCurView();
                    return pane != nullptr && pane->OnCmdMsg(id, code, extra, handlerInfo);
                }
    // The stock bar's drop-downs send the quote list's fixed lists to the main window: the list of
    // the page takes them.
    const bool fixedList =
        (id >= ID_LIST_SZ_INDEXES && id <= ID_LIST_SZ_SME) || id == ID_LIST_SH_WARRANTS || id == ID_LIST_SZ_WARRANTS;
    if (fixedList && code == CN_COMMAND)
        if (CPanehostDoc* doc = GetDocument())
            for (int i = 0; i < doc->GetBaseUnitWndCount(); ++i)
                if (auto* list = dynamic_cast<CStockListWnd*>(doc->GetBaseUnitWnd(i));
                    list != nullptr && list->GetSafeHwnd() != 0) {
                    // In MFC routing a non-null handlerInfo only asks whether a handler exists, so
                    // the command is then claimed without being carried out.
                    if (handlerInfo == nullptr)
                        list->SendMessage(WM_COMMAND, id, 0);
                    return TRUE;
                }
    return CPanehostView::OnCmdMsg(id, code, extra, handlerInfo);
}

void CQuotarisView::OnDrawTool(UINT id)
{
    CPanehostDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    // Unlike the state update below, this does not stop at the first taker: each unit with a live
    // window gets the command, one after the other.
    for (int i = 0; i < doc->GetBaseUnitWndCount(); ++i)
        if (CBaseUnitWnd* unit = doc->GetBaseUnitWnd(i); unit != nullptr && ::IsWindow(unit->GetSafeHwnd()))
            unit->SendMessage(WM_COMMAND, id, 0);
}

void CQuotarisView::OnUpdateDrawTool(CCmdUI* ui)
{
    CPanehostDoc* doc = GetDocument();
    // The null test sits in the loop condition so that a page without a document still reaches
    // ContinueRouting.
    for (int i = 0; doc != nullptr && i < doc->GetBaseUnitWndCount(); ++i)
        if (CBaseUnitWnd* unit = doc->GetBaseUnitWnd(i); unit != nullptr && ::IsWindow(unit->GetSafeHwnd()))
            if (unit->OnCmdMsg(ui->m_nID, (int)CN_UPDATE_COMMAND_UI, ui, nullptr))
                return;
    // No unit of the page draws: the routing goes on to the frame.
    ui->ContinueRouting();
}

BEGIN_MESSAGE_MAP(CChildFrame, CPanehostChildWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_SYSCOMMAND, &CChildFrame::OnSysCommandMsg)
END_MESSAGE_MAP()

int CChildFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CPanehostChildWnd::OnCreate(cs) == -1)
        return -1;
    // The cast gives null when the main window is not a CMainFrame, so the other methods test the
    // pointer before use.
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
    // Zeroed first, so that a query nobody answers reads as a page without a stock and ends below
    // without a set command.
    UNIT_QUERYSTATE state = {};
    ProcessCommand(UCMD_QUERYSTATE, (LPARAM)&state);
    if (!activate || m_pMainFrame == nullptr)
        return;
    bool indexPage = false;
    if (state.bShowsStock)
        if (CPanehostDoc* doc = GetPanehostDoc())
            indexPage = CString(doc->GetCurrentStyleName()).CompareNoCase(u"大盘分析") == 0;
    UNIT_SETSTOCK record;
    // A page's own stock wins over the frame's: with bOwnStock set, code "600000" and market 1,
    // exactly that pair is sent back. An own stock with an empty code falls through to the frame's
    // pair if bShowsStock is set. The strnlen bound covers a code that fills szCode without a
    // terminator.
    if (state.bOwnStock && state.szCode[0] != 0) {
        record.strCode = CString(CStringA(state.szCode, (int)strnlen(state.szCode, sizeof(state.szCode))));
        record.nMarket = state.nMarket;
    } else if (state.bShowsStock) {
        record.strCode = indexPage ? m_pMainFrame->m_strIndexCode : m_pMainFrame->m_strCurCode;
        record.nMarket = indexPage ? m_pMainFrame->m_nIndexMarket : m_pMainFrame->m_nCurMarket;
    } else
        return;
    // The record is a local, so its address is good only until this call returns.
    ProcessCommand(UCMD_SETSTOCK, (LPARAM)&record);
}
