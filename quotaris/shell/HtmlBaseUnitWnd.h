#pragma once
// CHtmlBaseUnitWnd: the unit that shows a web page inside a layout (the maker's information and
// service pages). Pages talk back through two kinds of link: "!COMMAND[n" runs page command n of
// the main frame, "#close" hides the window that holds the unit. Page links are outside input:
// both act only for a page of the web host, of Data\html or of the built-in page scheme, and only
// the program's page numbers are run. CMyUIHandler keeps context menus off and decides on scroll
// bars; MyCommandHandler is the first page's key-down handler, which lets every key through. New
// windows a page asks for open in the desktop's browser.
#include <atomic>

#include "panehost/BaseUnitWnd.h"
#include "platform/webview/WebBrowser.h"

class CMyUIHandler : public IDocHostUIHandler
{
public:
    explicit CMyUIHandler(int* scrollFlag) : m_pScroll(scrollFlag) {}
    virtual ~CMyUIHandler() = default;
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                   IOleInPlaceUIWindow*) override
    {
        return E_NOTIMPL;
    }
    HRESULT HideUI() override { return E_NOTIMPL; }
    HRESULT UpdateUI() override { return E_NOTIMPL; }
    HRESULT EnableModeless(BOOL) override { return S_OK; }
    HRESULT OnDocWindowActivate(BOOL) override { return E_NOTIMPL; }
    HRESULT OnFrameWindowActivate(BOOL) override { return E_NOTIMPL; }
    HRESULT ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return E_NOTIMPL; }
    HRESULT TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return E_NOTIMPL; }
    HRESULT GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
    HRESULT GetDropTarget(IDropTarget*, IDropTarget**) override { return S_OK; }
    HRESULT GetExternal(IDispatch**) override { return E_NOTIMPL; }
    HRESULT TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT FilterDataObject(IDataObject*, IDataObject**) override { return E_NOTIMPL; }

private:
    std::atomic<ULONG> m_nRef {1};
    int* m_pScroll;
};

// The document's key-down handler: a dispatch object that does nothing. It lives inside its unit,
// so the count only counts.
class MyCommandHandler : public IDispatch
{
public:
    virtual ~MyCommandHandler() = default;
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++m_nRef; }
    ULONG Release() override { return --m_nRef; }
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return S_OK; }
    ULONG GetRefCount() const { return m_nRef; }

private:
    std::atomic<ULONG> m_nRef {1};
};

class CHtmlBaseUnitWnd : public CBaseUnitWnd, public CWebBrowserEvents
{
    DECLARE_DYNCREATE(CHtmlBaseUnitWnd)
public:
    CHtmlBaseUnitWnd();
    ~CHtmlBaseUnitWnd() override;

    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    GUID GetGUID() override;
    BOOL Create(CWnd* parent, CBaseUnitInfo* info) override;
    BOOL Init(LPCWSTR param) override;
    BOOL ShowWindowEx(int) override { return TRUE; }
    CString GetURL() const { return m_strURL; }
    BOOL PreTranslateMessage(MSG* msg) override;

    void OnBeforeNavigate2From(LPCWSTR url, LPCWSTR documentUrl, BOOL* cancel) override;
    void OnNavigateComplete2(LPCWSTR url) override;
    void OnDocumentComplete(LPCWSTR url) override;
    void OnVisible(BOOL visible) override;
    void OnNewWindow3(LPCWSTR url, LPCWSTR documentUrl, BOOL* cancel) override;

    // Whether a page at that address may run commands and close its window.
    static bool IsTrustedPage(const CString& documentUrl);
    // The page numbers a page may ask for (5006 starts the trade program and is refused).
    static bool IsAcceptedPageNumber(int number);
    CWebBrowser2& GetBrowser() { return m_browser; }
    // Hands a page number to the main frame's page dispatcher.
    virtual void RunPageCommand(int number);
    int GetDocumentCount() const { return m_nDocuments; }
    const MyCommandHandler& GetCommandHandler() const { return m_commandHandler; }

protected:
    void CustomDraw(CPaintDC*) override {}
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    CString m_strURL = u"about:blank";
    CMyUIHandler* m_pUIHandler = nullptr;
    int m_nScroll = 0;
    // Before the browser: the browser lets go of it when it goes.
    MyCommandHandler m_commandHandler;
    BYTE m_bKeyFlag = 1;
    CWebBrowser2 m_browser;
    int m_nDocuments = 0;
};
