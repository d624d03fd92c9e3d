#pragma once
// The class library's frame windows: CFrameWnd, and the MDI pair CMDIFrameWnd / CMDIChildWnd.
//
// A frame holds one "pane" child (id AFX_IDW_PANE_FIRST): a view for a plain frame or an MDI
// child, the MDI client for an MDI frame. RecalcLayout is the hook that places it; frames that add
// bars override it and hand the pane what is left. The MDI client keeps the active child on top
// of its children's z-order, so walking from MDIGetActive with GetWindow(GW_HWNDNEXT) visits the
// other children; activation sends WM_MDIACTIVATE (wParam the child losing, lParam the child
// gaining) to the old child first, then to the new one, as the system does.
//
// Frames and views live on the heap and delete themselves when their window is gone.
#include "platform/Wnd.h"

class CDocument;
class CView;
class CDocTemplate;
class CFrameWnd;
class CMDIFrameWnd;
class CMDIChildWnd;

#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_PANE_LAST 0xE9FF
// The class library's private message: a view's first update after its frame was built.
#define WM_INITIALUPDATE 0x0364
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE)

// What a frame's creation needs to build its view and hook it to a document.
struct CCreateContext
{
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class PLATFORM_API CFrameWnd : public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const RECT rectDefault;

    BOOL IsFrameWnd() const override { return TRUE; }
    virtual BOOL Create(LPCWSTR className, LPCWSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCWSTR menuName = nullptr,
                        DWORD exStyle = 0, CCreateContext* context = nullptr);
    // Creates the frame with the title of string resource `idResource` (when there is one).
    virtual BOOL LoadFrame(UINT idResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);

    // The frame whose view has the user's attention: the active MDI child for an MDI frame,
    // otherwise this frame.
    virtual CFrameWnd* GetActiveFrame();
    // The active view's document.
    virtual CDocument* GetActiveDocument();
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, BOOL notify = TRUE);

    // Places the pane in the client area (the pane's CalcWindowRect sees the rectangle first).
    virtual void RecalcLayout(BOOL notify = TRUE);
    // Shows the frame (cmdShow -1: as it is, or normally when hidden) and brings it forward.
    virtual void ActivateFrame(int cmdShow = -1);
    // Sends the view its first update, makes it active, and shows the frame when asked.
    virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    void SetTitle(LPCWSTR title) { m_strTitle = title; }
    CString GetTitle() const { return m_strTitle; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

protected:
    // Builds the client area: the view of the creation context.
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnClose();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

    CView* m_pViewActive = nullptr;
    CString m_strTitle;
    UINT m_nIDHelp = 0;
};

class PLATFORM_API CMDIFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    HWND m_hWndMDIClient = 0;

    // The active MDI child, or null; *maximized tells whether it is maximised.
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDIMaximize(CWnd* child);
    void MDINext();
    // Makes the MDI client (a child with id AFX_IDW_PANE_FIRST that fills the client area).
    virtual BOOL CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu);

    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
};

class PLATFORM_API CMDIChildWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // Creates the child inside the MDI client of `parent` (the application's main MDI frame when
    // null).
    BOOL Create(LPCWSTR className, LPCWSTR title, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CMDIFrameWnd* parent = nullptr, CCreateContext* context = nullptr);
    BOOL LoadFrame(UINT idResource, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;

    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIMaximize();
    void MDIDestroy();
    // SW_MAXIMIZE or SW_SHOWMAXIMIZED maximise the child inside the client; every form activates it.
    void ActivateFrame(int cmdShow = -1) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // Called for WM_MDIACTIVATE: activate tells whether this child gains the activation.
    virtual afx_msg void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd);
    LRESULT QvOnMDIActivateMsg(WPARAM wParam, LPARAM lParam);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    DECLARE_MESSAGE_MAP()
};

// CMDIChildWnd's map already routes WM_MDIACTIVATE to the virtual OnMDIActivate; a subclass may
// name it in its own map as well.
#define ON_WM_MDIACTIVATE() \
    {WM_MDIACTIVATE,        \
     0,                     \
     0,                     \
     0,                     \
     AfxSig_lwl,            \
     (AFX_PMSG)(static_cast<LRESULT (ThisClass::*)(WPARAM, LPARAM)>(&ThisClass::QvOnMDIActivateMsg))},
