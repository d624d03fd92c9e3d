// CPanehostChildWnd: the child frame of one opened frame of the layout.
#include "panehost/PanehostChildWnd.h"

#include "panehost/PanehostHelper.h"
#include "panehost/PanehostView.h"
#include "panehost/PanehostWnd.h"

// Connects an MDI child window to its CPanehostDoc. Activation, closing, focus and commands arrive
// here and are passed to the document's units, its helper or the main window. The document is
// fetched anew in each handler and may be missing, so the handlers check it before use. The helper
// is asked before the base class on closing and destruction, and a nonzero answer keeps the base
// handler from running.
IMPLEMENT_DYNCREATE(CPanehostChildWnd, CBCGPMDIChildWnd)

BEGIN_MESSAGE_MAP(CPanehostChildWnd, CBCGPMDIChildWnd)
ON_WM_ERASEBKGND()
ON_WM_CLOSE()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPanehostChildWnd::CPanehostChildWnd() = default;
CPanehostChildWnd::~CPanehostChildWnd() = default;

CPanehostDoc* CPanehostChildWnd::GetPanehostDoc() { return DYNAMIC_DOWNCAST(CPanehostDoc, GetActiveDocument()); }

LRESULT CPanehostChildWnd::ProcessHelperMessage(DWORD id, WPARAM wParam, LPARAM lParam)
{
    CPanehostDoc* doc = GetPanehostDoc();
    if (!doc || !doc->GetHelper())
        return 0;
    return doc->GetHelper()->ProcessMessage(id, wParam, lParam);
}

// The result is 0 or 1, taken from the last unit's answer and the main window's. The main window
// gets the command even when a unit has answered it.
LRESULT CPanehostChildWnd::ProcessCommand(UINT id, LPARAM param)
{
    CPanehostDoc* doc = GetPanehostDoc();
    if (!doc)
        return 0;
    LRESULT last = 0;
    // By index: a unit's handler may change the list under the loop.
    for (int i = 0; i < doc->GetBaseUnitWndCount(); ++i)
        last = doc->GetBaseUnitWnd(i)->OnProcessCommand(id, param);
    LRESULT handled = last != 0;
    if (auto* main = DYNAMIC_DOWNCAST(CPanehostWnd, AfxGetMainWnd()); main && main->ProcessCommand(id, param))
        handled = 1;
    return handled;
}

BOOL CPanehostChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // The style must change before the base class call, which passes it on to window creation.
    cs.style &= ~(LONG)WS_SYSMENU;
    return CBCGPMDIChildWnd::PreCreateWindow(cs);
}

void CPanehostChildWnd::ActivateFrame(int)
{
    // The requested show command is ignored.
    CBCGPMDIChildWnd::ActivateFrame(SW_MAXIMIZE);
    if (CPanehostDoc* doc = GetPanehostDoc())
        doc->SetTitle();
}

void CPanehostChildWnd::OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd)
{
    CBCGPMDIChildWnd::OnMDIActivate(activate, activateWnd, deactivateWnd);
    CPanehostDoc* doc = GetPanehostDoc();
    if (!doc)
        return;
    // The document's state is set first, then ReActivate wakes what UnActive put to sleep, and
    // only then do the units hear of the change.
    doc->SetActive(activate != 0);
    // Back in front after another frame was opened over it (Esc, a page already open).
    if (activate)
        doc->ReActivate();
    for (int i = 0; i < doc->GetBaseUnitWndCount(); ++i)
        doc->GetBaseUnitWnd(i)->MDIActivate(activate, activateWnd, deactivateWnd);
    if (activate)
        if (CView* view = GetActiveView()) {
            CRect rc;
            GetClientRect(&rc);
            view->CalcWindowRect(&rc);
        }
}

// TRUE tells Windows that the background is done, so it is not filled before painting, which would
// flicker.
BOOL CPanehostChildWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CPanehostChildWnd::OnClose()
{
    CPanehostDoc* doc = GetPanehostDoc();
    if (doc && doc->GetHelper() && doc->GetHelper()->ProcessMessage(WM_CLOSE, 0, 0) != 0)
        return; // the helper keeps the frame open
    CBCGPMDIChildWnd::OnClose();
}

void CPanehostChildWnd::OnSetFocus(CWnd*)
{
    CPanehostDoc* doc = GetPanehostDoc();
    // GetBaseUnitWnd throws for an index out of range, so a frame without units has to be ruled
    // out first.
    if (doc && doc->GetBaseUnitWndCount() > 0)
        doc->GetBaseUnitWnd(0)->OnProcessCommand(UCMD_SETFOCUS, 0);
}

void CPanehostChildWnd::OnDestroy()
{
    CPanehostDoc* doc = GetPanehostDoc();
    if (!doc || !doc->GetHelper() || doc->GetHelper()->ProcessMessage(WM_DESTROY, 0, 0) == 0)
        CBCGPMDIChildWnd::OnDestroy();
    if (doc)
        for (int i = 0; i < doc->GetBaseUnitWndCount(); ++i)
            doc->GetBaseUnitWnd(i)->SendMessage(WM_DESTROY);
}
