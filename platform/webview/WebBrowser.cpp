/*
 * Puts a web engine behind an ordinary child window. Create makes the window, then has a
 * separately loaded module build an engine on the window's widget; Navigate checks an address with
 * ForProgram before the engine gets it, and WindowProc passes size, focus and destruction on. The
 * control does not delete its engine: it calls Detach and drops the pointer, so m_engine is null
 * before Create succeeds and again after WM_DESTROY. Built-in pages sit in a process-wide table
 * under a mutex, filled by QvAddHtmlResource and read by the engine module through
 * FindHtmlResource.
 */
#include "platform/webview/WebBrowser.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QString>
#include <QThread>

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/webview/UrlPolicy.h"
#include "platform/webview/WebEngineLink.h"

// The toolkit's own hooks for the context every GL context of the process shares with, as the web
// engine reads it.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

QString Q(LPCWSTR s) { return s ? QString::fromUtf16(s) : QString(); }

struct HtmlResource
{
    // Borrowed from whoever registered the page; the table neither copies nor frees the bytes.
    const void* data;
    size_t size;
    std::string mime;
};

std::mutex g_resourceMutex;
// Built on first use, so a page can be registered from another file's static initialiser whatever
// the order of initialisation. Callers hold g_resourceMutex while they use the map.
std::map<QString, HtmlResource>& Resources()
{
    static std::map<QString, HtmlResource> r;
    return r;
}

// The engine hands its frames to the toolkit through a GL context shared process-wide. The
// application made none at start (the windows are raster, and it would map the GL driver for
// every run), so it is made here, before the engine loads and looks for it.
void ShareGlContexts()
{
    // A context that is already set is kept, and no clean-up is registered for it here.
    if (qt_gl_global_share_context() != nullptr)
        return;
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create())
        QvLog("browser: no shared GL context; pages are drawn without it");
    qt_gl_set_global_share_context(context);
    // Runs when the application object is destroyed. The shared pointer is cleared before the
    // delete so that nobody can pick up a dangling context.
    qAddPostRoutine([] {
        QOpenGLContext* shared = qt_gl_global_share_context();
        qt_gl_set_global_share_context(nullptr);
        delete shared;
    });
}

// The engine module beside this library, loaded once, on the first control.
QvCreateWebEngineFn EngineEntry()
{
    // The static keeps a failure too: after one failed load each later Create fails without trying
    // again.
    static QvCreateWebEngineFn entry = []() -> QvCreateWebEngineFn {
        Dl_info self {};
        std::string path = "libwebview_engine.so";
        // Finds the file this function was loaded from, so the module is taken from the same
        // folder: "/opt/q/lib/libwebview.so" is cut after the slash at 10 and gives
        // "/opt/q/lib/libwebview_engine.so". Without a slash the bare name is left to the loader's
        // search path.
        if (dladdr(reinterpret_cast<void*>(&EngineEntry), &self) && self.dli_fname) {
            std::string lib = self.dli_fname;
            size_t cut = lib.rfind('/');
            if (cut != std::string::npos)
                path = lib.substr(0, cut + 1) + path;
        }
        ShareGlContexts();
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            QvLog("browser: the web engine cannot be loaded (%s)", dlerror());
            return nullptr;
        }
        auto fn = reinterpret_cast<QvCreateWebEngineFn>(dlsym(module, QV_WEB_ENGINE_ENTRY));
        if (!fn)
            QvLog("browser: the web engine module has no entry");
        return fn;
    }();
    return entry;
}

} // namespace

namespace qv::web {

std::string ProgramFolder()
{
    WCHAR module[4096];
    DWORD n = GetModuleFileNameW(0, module, 4096);
    // A result of 4096 means the path was cut short, so it counts as empty and the folder becomes
    // the root "\". Normally "\opt\q\viewer" is cut at its last backslash, at 6, to "\opt\q".
    std::u16string s(module, n < 4096 ? n : 0);
    size_t cut = s.rfind(u'\\');
    return qv::HostPath(cut == std::u16string::npos ? std::u16string(u"\\") : s.substr(0, cut));
}

// The outputs stay untouched when the name is not found. The lock covers the lookup, not the later
// use of the bytes that data points to.
bool FindHtmlResource(const std::u16string& name, const void*& data, size_t& size, std::string& mime)
{
    QString key = QString::fromUtf16(name.data(), qsizetype(name.size())).toLower();
    std::lock_guard<std::mutex> lock(g_resourceMutex);
    auto it = Resources().find(key);
    if (it == Resources().end())
        return false;
    data = it->second.data;
    size = it->second.size;
    mime = it->second.mime;
    return true;
}

} // namespace qv::web

// ---- CWebBrowserEvents ----

CWebBrowserEvents::~CWebBrowserEvents() = default;
// Leaving *cancel as the caller set it lets the navigation go on.
void CWebBrowserEvents::OnBeforeNavigate2(LPCWSTR, BOOL*) {}
void CWebBrowserEvents::OnBeforeNavigate2From(LPCWSTR url, LPCWSTR, BOOL* cancel) { OnBeforeNavigate2(url, cancel); }
void CWebBrowserEvents::OnNavigateComplete2(LPCWSTR) {}
void CWebBrowserEvents::OnDocumentComplete(LPCWSTR) {}
void CWebBrowserEvents::OnVisible(BOOL) {}
void CWebBrowserEvents::OnNewWindow3(LPCWSTR, LPCWSTR, BOOL*) {}

// ---- CWebBrowser2 ----

IMPLEMENT_DYNAMIC(CWebBrowser2, CWnd)

CWebBrowser2::CWebBrowser2() = default;

CWebBrowser2::~CWebBrowser2()
{
    // Done while the object is still a CWebBrowser2, so that WM_DESTROY reaches this class's
    // WindowProc; in the base destructor the override would be out of reach.
    if (m_hWnd)
        DestroyWindow();
    if (m_engine)
        m_engine->Detach();
    m_engine = nullptr;
    SetUIHandler(nullptr);
    SetDocumentKeyDownHandler(nullptr);
}

BOOL CWebBrowser2::Create(LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        QvLog("browser: the control can only live on the GUI thread");
        return FALSE;
    }
    static const WCHAR* className = u"QvWebBrowser";
    WNDCLASSW wc {};
    if (!GetClassInfoW(0, className, &wc)) {
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.lpszClassName = className;
        wc.hCursor = LoadCursorW(0, IDC_ARROW);
        if (!AfxRegisterClass(&wc))
            return FALSE;
    }
    if (!CWnd::Create(className, windowName, style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    void* host = QvWindowWidget(m_hWnd);
    if (!host) {
        QvLog("browser: the window has no widget to show pages in");
        DestroyWindow();
        return FALSE;
    }
    // Messages that arrive before this point find m_engine null, hence the checks in WindowProc.
    // The engine takes its first size from the host widget, so an earlier WM_SIZE is not missed.
    QvCreateWebEngineFn create = EngineEntry();
    m_engine = create ? create(this, host) : nullptr;
    if (!m_engine) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CWebBrowser2::SetUIHandler(IDocHostUIHandler* handler)
{
    // AddRef comes before Release so that setting the same handler again is harmless: a count of 1
    // goes to 2 and back to 1, where the other order would reach 0 and could destroy it.
    if (handler)
        handler->AddRef();
    if (m_pHandler)
        m_pHandler->Release();
    m_pHandler = handler;
}

BOOL CWebBrowser2::SetDocumentKeyDownHandler(IDispatch* handler)
{
    // Null is accepted without an engine, because WM_DESTROY clears m_engine before it releases
    // the handler through this method.
    if (handler && !m_engine)
        return FALSE;
    if (handler)
        handler->AddRef();
    if (m_pKeyDownHandler)
        m_pKeyDownHandler->Release();
    m_pKeyDownHandler = handler;
    return TRUE;
}

BOOL CWebBrowser2::Navigate(LPCWSTR url, DWORD)
{
    if (!m_engine || !url)
        return FALSE;
    qv::web::Destination d = qv::web::ForProgram(url, m_engine->programFolder);
    if (d.target == qv::web::Target::Refused) {
        QvLog("browser: %s is not an address the browser opens", QvToUtf8(url).c_str());
        return FALSE;
    }
    if (d.target == qv::web::Target::Mail) {
        // The engine is not involved: the page shown and its location stay as they are, and TRUE
        // means the address was accepted.
        ShellExecuteW(m_hWnd, u"open", url, nullptr, nullptr, SW_SHOWNORMAL);
        return TRUE;
    }
    // TRUE means the load was requested; the event sink can still cancel it when the engine asks
    // BeforeNavigate.
    m_engine->Load(d.engineUrl);
    return TRUE;
}

// The engine updates location when a load ends, so during a navigation this still gives the
// previous page, or an empty string before the first.
CString CWebBrowser2::GetLocationURL() const { return m_engine ? m_engine->location : CString(); }

BOOL CWebBrowser2::GetBusy() const { return m_engine && m_engine->busy; }

void CWebBrowser2::Stop()
{
    if (m_engine)
        m_engine->Stop();
}

void CWebBrowser2::Refresh()
{
    if (m_engine)
        m_engine->Reload();
}

LRESULT CWebBrowser2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // The client width is in the low word and the height in the high word: 0x00C80140 is 320
        // by 200.
        if (m_engine)
            m_engine->Resize(LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_SETFOCUS:
        if (m_engine)
            m_engine->Focus();
        break;
    case WM_KILLFOCUS:
        if (m_engine)
            m_engine->Blur();
        break;
    case WM_DESTROY:
        if (m_engine)
            m_engine->Detach();
        // After Detach the engine deletes itself from the event loop, so the pointer must not be
        // used again. The key-down handler is released here too, while the host handler is held
        // until it is replaced or the control is destroyed.
        m_engine = nullptr;
        SetDocumentKeyDownHandler(nullptr);
        break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CWebBrowser2::PostNcDestroy() { CWnd::PostNcDestroy(); }

void QvAddHtmlResource(LPCWSTR name, const void* data, size_t size, const char* mimeType)
{
    if (!name || !data)
        return;
    std::lock_guard<std::mutex> lock(g_resourceMutex);
    // Lower-cased as in FindHtmlResource, or lookups would miss. Registering a name again replaces
    // the earlier entry, so "Start.htm" and "start.HTM" share one.
    Resources()[Q(name).toLower()] = HtmlResource {data, size, mimeType ? mimeType : "text/html;charset=utf-8"};
}
