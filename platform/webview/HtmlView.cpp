/*
 * Runs a browser control as the whole content of a view. WM_CREATE makes the control and connects
 * it both ways: its events come back through the view's event members, its host questions through
 * the nested handler. The public navigation calls pass straight on to the control and do nothing
 * while there is none. Later size and focus messages are forwarded, so the control fills the view
 * and takes its keyboard focus.
 */
#include "platform/webview/HtmlView.h"

#include "platform/Log.h"

// The view answers the browser's host questions through its own members.
struct CHtmlView::Host final : IDocHostUIHandler
{
    // A plain back pointer: the view creates the handler in its constructor and deletes it in its
    // destructor.
    CHtmlView* view;
    explicit Host(CHtmlView* v) : view(v) {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_NOINTERFACE;
        *object = (riid == IID_IUnknown || riid == IID_IDocHostUIHandler) ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // Owned by the view, which outlives the browser inside it.
    ULONG AddRef() override { return 1; }
    // The count is constant, so no release by the browser can delete the handler.
    ULONG Release() override { return 1; }
    HRESULT ShowContextMenu(DWORD id, POINT* point, IUnknown* target, IDispatch* object) override
    {
        return view->OnShowContextMenu(id, point, target, object);
    }
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override { return view->OnGetHostInfo(info); }
    HRESULT ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                   IOleInPlaceUIWindow*) override
    {
        // S_FALSE says that the host puts up no interface of its own and the browser carries on
        // with its own. The accelerator and URL translations below use it in the same way, to
        // leave things unchanged.
        return S_FALSE;
    }
    HRESULT HideUI() override { return S_OK; }
    HRESULT UpdateUI() override { return S_OK; }
    HRESULT EnableModeless(BOOL) override { return S_OK; }
    HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
    HRESULT GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
    HRESULT GetDropTarget(IDropTarget*, IDropTarget**) override { return E_NOTIMPL; }
    HRESULT GetExternal(IDispatch**) override { return E_NOTIMPL; }
    HRESULT TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return S_FALSE; }
    HRESULT FilterDataObject(IDataObject*, IDataObject**) override { return S_FALSE; }
};

IMPLEMENT_DYNCREATE(CHtmlView, CView)

CHtmlView::CHtmlView() : m_pHost(new Host(this)) {}

CHtmlView::~CHtmlView()
{
    // The browser goes first because it was given the handler as its UI handler and may still call
    // it while closing.
    delete m_pBrowser;
    delete m_pHost;
}

void CHtmlView::Navigate(LPCWSTR url, DWORD flags, LPCWSTR targetFrameName, LPCWSTR headers, LPVOID postData,
                         DWORD postDataLength)
{
    // Null and empty strings count as not given, and so does posted data of length 0; only a real
    // value is logged.
    if ((targetFrameName && *targetFrameName) || (headers && *headers) || (postData && postDataLength))
        QvLog(
            "CHtmlView::Navigate: target frames, headers and posted data are not offered; the page is opened plainly");
    if (m_pBrowser)
        m_pBrowser->Navigate(url, flags);
}

void CHtmlView::Navigate2(LPCWSTR url, DWORD flags, LPCWSTR targetFrameName, LPCWSTR headers, LPVOID postData,
                          DWORD postDataLength)
{
    Navigate(url, flags, targetFrameName, headers, postData, postDataLength);
}

CString CHtmlView::GetLocationURL() const { return m_pBrowser ? m_pBrowser->GetLocationURL() : CString(); }

BOOL CHtmlView::GetBusy() const { return m_pBrowser && m_pBrowser->GetBusy(); }

void CHtmlView::Stop()
{
    if (m_pBrowser)
        m_pBrowser->Stop();
}

void CHtmlView::Refresh()
{
    if (m_pBrowser)
        m_pBrowser->Refresh();
}

void CHtmlView::OnBeforeNavigate2(LPCWSTR url, BOOL* cancel)
{
    // The browser's short event is widened to the class library's longer form, which derived views
    // override. Flags, frame, data and headers are passed as empty, while the cancel pointer goes
    // through as it is, so a derived view's answer reaches the browser.
    CByteArray posted;
    OnBeforeNavigate2(url, 0, u"", posted, u"", cancel);
}

void CHtmlView::OnBeforeNavigate2(LPCWSTR, DWORD, LPCWSTR, CByteArray&, LPCWSTR, BOOL*) {}
void CHtmlView::OnNavigateComplete2(LPCWSTR) {}
void CHtmlView::OnDocumentComplete(LPCWSTR) {}
void CHtmlView::OnVisible(BOOL) {}

HRESULT CHtmlView::OnShowContextMenu(DWORD, LPPOINT, IUnknown*, IDispatch*) { return S_OK; }

HRESULT CHtmlView::OnGetHostInfo(DOCHOSTUIINFO* info)
{
    // Added with OR, so flags the caller has already set are kept.
    info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
    return S_OK;
}

// Nothing to draw: the control paints the client area itself.
void CHtmlView::OnDraw(CDC*) {}

LRESULT CHtmlView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // The base class goes first; if it refuses with -1, no control is made for a window that
        // is about to go.
        LRESULT r = CView::WindowProc(message, wParam, lParam);
        if (r == -1)
            return r;
        CRect rc;
        GetClientRect(&rc);
        m_pBrowser = new CWebBrowser2;
        // The sink and the handler are connected before Create, so events and host questions
        // raised during creation already reach the view.
        m_pBrowser->SetEventSink(this);
        m_pBrowser->SetUIHandler(m_pHost);
        if (!m_pBrowser->Create(u"", WS_CHILD | WS_VISIBLE, rc, this, AFX_IDW_PANE_FIRST)) {
            QvLog("CHtmlView: the browser control could not be created");
            delete m_pBrowser;
            // Back to null, so the members above go on doing nothing instead of using a deleted
            // control; the -1 then makes the window's own creation fail.
            m_pBrowser = nullptr;
            return -1;
        }
        return r;
    }
    case WM_SIZE:
        // Sizes can arrive before the control or its window exists; WM_CREATE starts it at the
        // current client size anyway.
        if (m_pBrowser && m_pBrowser->m_hWnd)
            m_pBrowser->MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_SETFOCUS:
        if (m_pBrowser && m_pBrowser->m_hWnd) {
            // Keyboard input belongs to the page, so the focus moves on to the control and the
            // base class does not see the message.
            m_pBrowser->SetFocus();
            return 0;
        }
        break;
    case WM_ERASEBKGND: return 1; // the page covers the whole view
    default: break;
    }
    return CView::WindowProc(message, wParam, lParam);
}
