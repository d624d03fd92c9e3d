#pragma once
// Between the browser control and the web engine. The engine (the toolkit's web engine with its
// Chromium, Quick and Qml libraries) is a module of its own, loaded when the first control is
// created: a program that shows no page yet neither maps nor initialises it at start.
//
// Internal to the web view library and its engine module.
#include <string>

#include "platform/webview/WebBrowser.h"

// One control's engine side: made by the module, driven by the control.
struct CWebBrowser2::Engine
{
    virtual ~Engine() = default;
    // The control's window is going: no more events; the engine goes once the toolkit is done.
    virtual void Detach() = 0;
    // Applies the host handler's settings, then loads the engine address.
    virtual void Load(const std::string& engineUrl) = 0;
    virtual void Stop() = 0;
    virtual void Reload() = 0;
    virtual void Resize(int cx, int cy) = 0;
    virtual void Focus() = 0;
    // The control lost the focus: the page gives the toolkit's keyboard focus back.
    virtual void Blur() = 0;

    std::string programFolder;
    CString location;
    bool busy = false;

protected:
    // The control's parts the engine reports to (the engine is the control's friend).
    static CWebBrowserEvents* Sink(const CWebBrowser2* b) { return b ? b->m_pSink : nullptr; }
    static IDocHostUIHandler* Handler(const CWebBrowser2* b) { return b ? b->m_pHandler : nullptr; }
    static IDispatch* KeyDownHandler(const CWebBrowser2* b) { return b ? b->m_pKeyDownHandler : nullptr; }
    static HWND Window(const CWebBrowser2* b) { return b ? b->m_hWnd : 0; }
};

// The module's one entry: an engine showing pages in the host widget (a QWidget) of the control.
#define QV_WEB_ENGINE_ENTRY "QvCreateWebEngine"
typedef CWebBrowser2::Engine* (*QvCreateWebEngineFn)(CWebBrowser2* owner, void* hostWidget);

namespace qv::web {
// The program folder (what GetModuleFileName answers, cut at its last backslash) as a host path.
WEBVIEW_API std::string ProgramFolder();
// A built-in page registered by name (any case); false when there is none.
WEBVIEW_API bool FindHtmlResource(const std::u16string& name, const void*& data, size_t& size, std::string& mime);
}
