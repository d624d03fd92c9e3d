#pragma once
// The browser control: a child window showing web pages, over the toolkit's web engine (kept out
// of this header), with the events and the document host handler the program's pages rely on.
//
// Addresses: http and https pages; the program's built-in pages "res://<module>/<name>" (the
// module part is the program's own, as ResourceUrl forms it; names registered with
// QvAddHtmlResource); local files given as system paths or file: URLs, but only under the
// program folder's Data\html; and "about:blank". Web content is outside input: a mailto: link is
// handed to the desktop's mail handler, and any other address (another scheme, a file elsewhere)
// is refused with a log line. Nothing is cached: every page is fetched anew.
//
// Before each navigation (the program's own and the page's links, frames included) the event
// sink's OnBeforeNavigate2 sees the address as text and may cancel it; brackets and "!" that the
// engine percent-encoded in it are given back as written, so "!COMMAND[5006]" links read as such.
// Then come OnNavigateComplete2 and OnDocumentComplete once the page has loaded, and OnVisible
// when the control is shown or hidden.
//
// Keys typed into a page go through the thread's PreTranslateMessage first, as a WM_KEYDOWN (or
// WM_KEYUP, WM_SYSKEYDOWN) of the control's window: the control's parents see them before the
// page and keep them from it by returning TRUE.
//
// A page asking for a new window (a link with target=_blank, window.open after a click or key)
// comes to the sink's OnNewWindow3 with the address and the address of the page asking: the
// control opens no second browser window, so the sink takes the address elsewhere and cancels;
// an uncancelled request is refused with a log line. The page stays where it is either way.
//
// The document's key-down handler (SetDocumentKeyDownHandler, the document's onkeydown) is called
// through IDispatch::Invoke (DISPID_VALUE, DISPATCH_METHOD, no arguments) for each key-down that
// reaches the page, after the program's pre-translation let it through. It belongs to the
// document shown: the next page that loads starts without one.
//
// The document host handler decides on context menus (S_OK from ShowContextMenu: none is shown)
// and on scroll bars (DOCHOSTUIFLAG_SCROLL_NO from GetHostInfo). Without a handler, pages show
// neither. Its GetHostInfo is asked before each navigation.
//
// The engine runs Chromium; its sandbox stays on, except when the process runs as root (as in a
// container for the tests), where Chromium cannot start with it.
#include "platform/Guid.h"
#include "platform/Wnd.h"
#include "platform/webview/WebViewApi.h"

#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#endif
#ifndef E_NOTIMPL
#define E_NOTIMPL ((HRESULT)0x80004001L)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005L)
#endif

// Navigation flags of Navigate.
#define navOpenInNewWindow 0x1
#define navNoHistory 0x2
#define navNoReadFromCache 0x4
#define navNoWriteToCache 0x8

// The event numbers of the browser's events, as event sink maps name them.
#define DISPID_BEFORENAVIGATE2 250
#define DISPID_NAVIGATECOMPLETE2 252
#define DISPID_ONVISIBLE 254
#define DISPID_DOCUMENTCOMPLETE 259
#define DISPID_NEWWINDOW3 273

#define DOCHOSTUIFLAG_DIALOG 0x1
#define DOCHOSTUIFLAG_DISABLE_HELP_MENU 0x2
#define DOCHOSTUIFLAG_NO3DBORDER 0x4
#define DOCHOSTUIFLAG_SCROLL_NO 0x8
#define DOCHOSTUIFLAG_FLAT_SCROLLBAR 0x80
#define DOCHOSTUIDBLCLK_DEFAULT 0
#define CONTEXT_MENU_DEFAULT 0

struct DOCHOSTUIINFO
{
    ULONG cbSize;
    DWORD dwFlags;
    DWORD dwDoubleClick;
    OLECHAR* pchHostCss;
    OLECHAR* pchHostNS;
};

// Interfaces the handler's slots name; the browser never hands any of them over (null).
struct IOleCommandTarget;
struct IOleInPlaceActiveObject;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct IDropTarget;
struct IDataObject;
struct ITypeInfo;
struct VARIANT;
struct EXCEPINFO;

// Reference counting as the handler objects do it: the browser holds one reference while the
// handler is set.
struct IUnknown
{
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

typedef LONG DISPID;
#define DISPID_VALUE 0
#define DISPATCH_METHOD 0x1

// Arguments of Invoke; the browser passes none.
struct DISPPARAMS
{
    VARIANT* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// A script-callable object, as the document's event handlers are.
struct IDispatch : IUnknown
{
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDocHostUIHandler = {
    0xBD3F23C0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};

// The program's document host handler. The browser asks ShowContextMenu and GetHostInfo; the
// other slots are there for the handler's shape and are never called here.
struct IDocHostUIHandler : IUnknown
{
    // S_OK: the host has handled it and no menu is shown; anything else: the engine's menu.
    virtual HRESULT ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object) = 0;
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO* info) = 0;
    virtual HRESULT ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject, IOleCommandTarget* commandTarget,
                           IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) = 0;
    virtual HRESULT HideUI() = 0;
    virtual HRESULT UpdateUI() = 0;
    virtual HRESULT EnableModeless(BOOL enable) = 0;
    virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
    virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
    virtual HRESULT ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) = 0;
    virtual HRESULT TranslateAccelerator(LPMSG msg, const GUID* group, DWORD commandId) = 0;
    virtual HRESULT GetOptionKeyPath(LPOLESTR* key, DWORD reserved) = 0;
    virtual HRESULT GetDropTarget(IDropTarget* dropTarget, IDropTarget** replacement) = 0;
    virtual HRESULT GetExternal(IDispatch** dispatch) = 0;
    virtual HRESULT TranslateUrl(DWORD translate, LPWSTR urlIn, LPWSTR* urlOut) = 0;
    virtual HRESULT FilterDataObject(IDataObject* in, IDataObject** out) = 0;

protected:
    ~IDocHostUIHandler() = default;
};

// What the control tells its owner, in the order the browser's events come.
class WEBVIEW_API CWebBrowserEvents
{
public:
    virtual ~CWebBrowserEvents();
    // *cancel = TRUE keeps the browser where it is.
    virtual void OnBeforeNavigate2(LPCWSTR url, BOOL* cancel);
    // The same with the address of the document that holds the link (empty for the program's
    // own navigations before any page); the browser calls this one, which calls the other.
    virtual void OnBeforeNavigate2From(LPCWSTR url, LPCWSTR documentUrl, BOOL* cancel);
    virtual void OnNavigateComplete2(LPCWSTR url);
    virtual void OnDocumentComplete(LPCWSTR url);
    virtual void OnVisible(BOOL visible);
    // A page asks for a new window at url; *cancel = TRUE: the sink has dealt with it.
    virtual void OnNewWindow3(LPCWSTR url, LPCWSTR documentUrl, BOOL* cancel);
};

class WEBVIEW_API CWebBrowser2 : public CWnd
{
    DECLARE_DYNAMIC(CWebBrowser2)
public:
    CWebBrowser2();
    ~CWebBrowser2() override;

    // A child window (WS_CHILD in style) of parent; FALSE when it or its engine cannot be made.
    BOOL Create(LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetEventSink(CWebBrowserEvents* sink) { m_pSink = sink; }
    // The document host handler (ICustomDoc::SetUIHandler); null removes it.
    void SetUIHandler(IDocHostUIHandler* handler);
    // The shown document's key-down handler (IHTMLDocument2::put_onkeydown); null removes it.
    // FALSE when no document is shown.
    BOOL SetDocumentKeyDownHandler(IDispatch* handler);

    // Starts loading the address (flags navNoReadFromCache and navNoWriteToCache are what the
    // browser always does here). FALSE, without an event, for an address it will not open.
    BOOL Navigate(LPCWSTR url, DWORD flags = 0);
    // The address of the page shown (what was navigated to, as the event gave it).
    CString GetLocationURL() const;
    BOOL GetBusy() const;
    void Stop();
    void Refresh();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    struct Engine;

protected:
    void PostNcDestroy() override;

private:
    Engine* m_engine = nullptr;
    CWebBrowserEvents* m_pSink = nullptr;
    IDocHostUIHandler* m_pHandler = nullptr;
    IDispatch* m_pKeyDownHandler = nullptr;
    friend struct Engine;
};

// The program's built-in pages for "res://": name (matched without regard to case) and bytes,
// served with the MIME type given (UTF-8 HTML when null). The bytes must outlive their use.
WEBVIEW_API void QvAddHtmlResource(LPCWSTR name, const void* data, size_t size, const char* mimeType = nullptr);
