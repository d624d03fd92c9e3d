// CFrameWnd: a top-level (or MDI child) window that holds one pane and routes to its active view.
#include "platform/App.h"
#include "platform/DocView.h"
#include "platform/Log.h"

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_CLOSE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::Create(LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCWSTR,
                       DWORD exStyle, CCreateContext* context)
{
    m_strTitle = title ? title : u"";
    int x = rect.left, y = rect.top, cx = rect.right - rect.left, cy = rect.bottom - rect.top;
    // A left edge of CW_USEDEFAULT, as in rectDefault, leaves placement to Windows. The width and
    // height computed above mean nothing then, so all four values are replaced.
    if (rect.left == CW_USEDEFAULT) {
        x = CW_USEDEFAULT;
        cx = CW_USEDEFAULT;
        y = 0;
        cy = 0;
    }
    // The FWS_ bits are the framework's own flags within the style word and are cleared before the
    // window is made.
    return CreateEx(exStyle, className, title, style & ~(DWORD)(FWS_ADDTOTITLE | FWS_PREFIXTITLE), x, y, cx, cy,
                    parent ? parent->m_hWnd : 0, 0, context);
}

BOOL CFrameWnd::LoadFrame(UINT idResource, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = idResource;
    CString title;
    // With id 0 the title stays empty, and OnUpdateFrameTitle then leaves the window text alone
    // unless a document supplies one.
    if (idResource)
        title.LoadString(idResource);
    return Create(nullptr, title, style, rectDefault, parent, nullptr, 0, context);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(0, IDC_ARROW), 0, 0);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs)
{
    auto* context = static_cast<CCreateContext*>(cs ? cs->lpCreateParams : nullptr);
    // The client area comes first because RecalcLayout looks for the finished pane. Returning -1
    // makes the creation of the whole frame fail.
    if (!OnCreateClient(cs, context)) {
        QvLog("CFrameWnd: the client area of the frame could not be made");
        return -1;
    }
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    // A missing context or view class is no error: the frame is simply created without a pane.
    if (context && context->m_pNewViewClass)
        return CreateView(context) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    CRuntimeClass* cls = context ? context->m_pNewViewClass : nullptr;
    // The static_cast below is valid only for classes derived from CWnd, so others are turned away
    // before an object is made.
    if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CWnd))) {
        QvLog("CFrameWnd::CreateView: %s is no window class", cls ? cls->m_lpszClassName : "(none)");
        return nullptr;
    }
    auto* view = static_cast<CWnd*>(cls->CreateObject());
    if (!view)
        return nullptr;
    RECT rc {0, 0, 0, 0};
    // The view starts with an empty rectangle; when it is the frame's pane, the RecalcLayout at
    // the end of OnCreate gives it its size.
    if (!view->CreateEx(0, nullptr, nullptr, AFX_WS_DEFAULT_VIEW, rc, this, id, context)) {
        // A view that failed to create deletes itself in PostNcDestroy only when it had a window.
        if (!view->IsKindOf(RUNTIME_CLASS(CView)))
            delete view;
        return nullptr;
    }
    return view;
}

CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

// Swaps the active view and tells the old one before the new one. With notify FALSE only the
// pointer changes, which is how CView::WindowProc withdraws a view that is being destroyed.
void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    if (old == view)
        return;
    // Stored before the notifications, so a handler that asks the frame for its active view
    // already gets the new one.
    m_pViewActive = view;
    if (notify && old)
        old->OnActivateView(FALSE, view, old);
    if (notify && view) {
        view->OnActivateView(TRUE, view, old);
    }
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd)
        return;
    CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
    if (!pane)
        return;
    CRect rc;
    GetClientRect(&rc);
    // The pane sees its rectangle first: a view lays out its content there.
    pane->CalcWindowRect(&rc);
    pane->SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    // -1 means no particular show state: a visible frame keeps its state through SW_SHOW, a hidden
    // one appears with SW_SHOWNORMAL.
    if (cmdShow == -1)
        cmdShow = IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL;
    ShowWindow(cmdShow);
    if (!(GetStyle() & WS_CHILD))
        BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible)
{
    CView* view = m_pViewActive;
    // Before the first activation the pane stands in for the active view; the downcast yields null
    // if the pane is not a CView.
    if (!view)
        view = DYNAMIC_DOWNCAST(CView, GetDlgItem(AFX_IDW_PANE_FIRST));
    if (view) {
        // Sent, not posted, so the view has finished its initial update before it is activated and
        // takes the focus.
        view->SendMessage(WM_INITIALUPDATE);
        SetActiveView(view, TRUE);
    }
    // The title comes from the active view's document, so this has to follow SetActiveView.
    OnUpdateFrameTitle(TRUE);
    if (makeVisible)
        ActivateFrame(-1);
    (void)doc;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CDocument* doc = GetActiveDocument();
    if (addToTitle && doc && !doc->GetTitle().IsEmpty())
        SetWindowText(doc->GetTitle());
    else if (!m_strTitle.IsEmpty())
        SetWindowText(m_strTitle);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // Commands try the active view, then the frame, then the document; the first to return TRUE
    // ends the search.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (CDocument* doc = GetActiveDocument(); doc && doc->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return FALSE;
}

void CFrameWnd::OnSize(UINT type, int, int)
{
    // A minimised frame has no useful client area, and laying out in it would shrink the pane to
    // nothing.
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd*)
{
    if (m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
}

void CFrameWnd::OnClose()
{
    CDocument* doc = GetActiveDocument();
    // The document can refuse, and the frame then stays open. A frame without an active document
    // closes at once.
    if (doc && !doc->CanCloseFrame(this))
        return;
    DestroyWindow();
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* dc)
{
    // The pane covers the client area; nothing of the frame's own background shows.
    if (GetDlgItem(AFX_IDW_PANE_FIRST))
        return TRUE;
    return CWnd::OnEraseBkgnd(dc);
}

void CFrameWnd::PostNcDestroy()
{
    // The main window takes the application's loop with it.
    if (CWinThread* t = AfxGetThread(); t && t->m_pMainWnd == this) {
        // Cleared before the delete below, so the thread is not left with a pointer to a freed
        // frame.
        t->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    delete this;
}
