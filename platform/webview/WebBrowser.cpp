#include "platform/webview/WebBrowser.h"

#include <QApplication>
#include <QThread>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/Threads.h"
#include "platform/ui/HostedWidgetKeys.h"
#include "platform/webview/UrlPolicy.h"

namespace {

QString Q(LPCWSTR s)
{
    return s ? QString::fromUtf16(s) : QString();
}

CString C(const std::u16string& s)
{
    return CString(s.c_str());
}

// Before the application exists: the engine shares GL contexts with the toolkit, Chromium's
// sandbox stays on unless we run as root (it cannot start as root with it), and the built-in
// pages' scheme is known to the engine.
struct EngineSetUp {
    EngineSetUp()
    {
        if (!QCoreApplication::instance())
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        if (geteuid() == 0 && !getenv("QTWEBENGINE_DISABLE_SANDBOX"))
            setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        // Root means a container here, whose shared-memory folder is often too small for the
        // engine's renderers.
        if (geteuid() == 0 && !getenv("QTWEBENGINE_CHROMIUM_FLAGS"))
            setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-dev-shm-usage", 1);
        QWebEngineUrlScheme scheme(qv::web::kBuiltInScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
} g_engineSetUp;

struct HtmlResource {
    const void* data;
    size_t size;
    QByteArray mime;
};

std::mutex g_resourceMutex;
std::map<QString, HtmlResource>& Resources()
{
    static std::map<QString, HtmlResource> r;
    return r;
}

std::string ProgramFolder()
{
    WCHAR module[4096];
    DWORD n = GetModuleFileNameW(0, module, 4096);
    std::u16string s(module, n < 4096 ? n : 0);
    size_t cut = s.rfind(u'\\');
    return qv::HostPath(cut == std::u16string::npos ? std::u16string(u"\\") : s.substr(0, cut));
}

class BuiltInPages : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        std::u16string name = qv::web::BuiltInName(job->requestUrl().toString(QUrl::FullyEncoded).toStdString());
        QString key = QString::fromUtf16(name.data(), qsizetype(name.size())).toLower();
        std::lock_guard<std::mutex> lock(g_resourceMutex);
        auto it = Resources().find(key);
        if (it == Resources().end()) {
            QvLog("browser: no built-in page \"%s\"", key.toUtf8().constData());
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(static_cast<const char*>(it->second.data), qsizetype(it->second.size));
        job->reply(it->second.mime, buffer);
    }
};

// Every request a page makes (sub-resources too) stays within what a page may reach: a local
// page cannot read files outside Data\html, whatever it links to.
class RequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        std::string url = info.requestUrl().toString(QUrl::FullyEncoded).toStdString();
        std::string scheme = info.requestUrl().scheme().toLower().toStdString();
        if (scheme == "data" || scheme == "blob")
            return;
        qv::web::Target t = qv::web::ForEngine(url, ProgramFolder());
        if (t == qv::web::Target::Refused || t == qv::web::Target::Mail) {
            QvLog("browser: a page's request for %s is refused", info.requestUrl().scheme().toUtf8().constData());
            info.block(true);
        }
    }
};

// One profile for the process: nothing on disk, nothing cached.
QWebEngineProfile* Profile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(qApp); // no storage name: off the record
        profile->setHttpCacheType(QWebEngineProfile::NoCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->installUrlSchemeHandler(qv::web::kBuiltInScheme, new BuiltInPages(profile));
        profile->setUrlRequestInterceptor(new RequestGuard(profile));
    }
    return profile;
}

class KeyRouter;

} // namespace

struct CWebBrowser2::Engine : QObject {
    class Page : public QWebEnginePage {
    public:
        Page(Engine* e, QWebEngineProfile* p) : QWebEnginePage(p, e->view), engine(e) {}
        Engine* engine;

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
        {
            return engine->BeforeNavigate(url, type, isMainFrame);
        }
        // New windows are offered to the sink on newWindowRequested; none is ever made here.
        QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
        void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    };

    CWebBrowser2* owner;
    QPointer<QWebEngineView> view;
    Page* page = nullptr;
    std::string programFolder = ProgramFolder();
    CString location;
    bool busy = false;
    QUrl refused; // the last navigation turned down

    Engine(CWebBrowser2* o, QWidget* host) : owner(o)
    {
        view = new QWebEngineView(host);
        view->setProperty("qvBrowserWindow", QVariant::fromValue<uint>(o->m_hWnd));
        page = new Page(this, Profile());
        view->setPage(page);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        view->setFocusPolicy(Qt::StrongFocus);
        QObject::connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { ContextMenu(p); });
        QObject::connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                busy = true;
                // The key-down handler was the old document's.
                if (owner)
                    owner->SetDocumentKeyDownHandler(nullptr);
            }
            else if (info.url() != refused) // an attempt this side turned down is no page
                Loaded();
        });
        QObject::connect(page, &QWebEnginePage::newWindowRequested, this,
                         [this](QWebEngineNewWindowRequest& request) { NewWindow(request.requestedUrl()); });
        view->installEventFilter(this);
        view->setGeometry(host->contentsRect());
        view->show();
    }
    ~Engine() override
    {
        // The page is the view's child and goes with it (before the profile, as the engine needs).
        delete view.data();
    }

    IDocHostUIHandler* Handler() const { return owner ? owner->m_pHandler : nullptr; }

    // The window is going: no more events, and the engine goes once the toolkit is done with it.
    void Detach()
    {
        owner = nullptr;
        if (view) {
            view->removeEventFilter(this);
            view->setProperty("qvBrowserWindow", QVariant());
            view->hide();
        }
        deleteLater();
    }

    void ApplyHostInfo()
    {
        DOCHOSTUIINFO info{};
        info.cbSize = sizeof info;
        info.dwFlags = DOCHOSTUIFLAG_SCROLL_NO; // pages show no scroll bars unless the host asks
        if (IDocHostUIHandler* h = Handler()) {
            info.dwFlags = 0;
            if (h->GetHostInfo(&info) != S_OK)
                info.dwFlags = 0;
        }
        page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, !(info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO));
    }

    bool BeforeNavigate(const QUrl& url, QWebEnginePage::NavigationType type, bool)
    {
        std::string text = url.toString(QUrl::FullyEncoded).toStdString();
        if (!owner)
            return false;
        if (type != QWebEnginePage::NavigationTypeRedirect && owner->m_pSink) {
            BOOL cancel = FALSE;
            std::u16string event = qv::web::EventUrl(text);
            std::u16string from = qv::web::EventUrl(page->url().toString(QUrl::FullyEncoded).toStdString());
            owner->m_pSink->OnBeforeNavigate2From(event.c_str(), from.c_str(), &cancel);
            if (cancel) {
                refused = url;
                return false;
            }
        }
        switch (qv::web::ForEngine(text, programFolder)) {
        case qv::web::Target::Mail: {
            refused = url;
            std::u16string u = qv::web::EventUrl(text);
            if (owner)
                ShellExecuteW(owner->m_hWnd, u"open", u.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            return false;
        }
        case qv::web::Target::Refused:
            refused = url;
            if (!owner)
                return false;
            QvLog("browser: navigation to a %s address is refused", url.scheme().toUtf8().constData());
            return false;
        default:
            ApplyHostInfo();
            return true;
        }
    }

    void NewWindow(const QUrl& url)
    {
        BOOL cancel = FALSE;
        if (owner && owner->m_pSink) {
            std::u16string event = qv::web::EventUrl(url.toString(QUrl::FullyEncoded).toStdString());
            std::u16string from = qv::web::EventUrl(page->url().toString(QUrl::FullyEncoded).toStdString());
            owner->m_pSink->OnNewWindow3(event.c_str(), from.c_str(), &cancel);
        }
        if (!cancel)
            QvLog("browser: a page's request for a new window is refused");
    }

    // A key-down the program let through to the page of that control window.
    static void DocumentKeyDown(HWND hwnd)
    {
        auto* browser = dynamic_cast<CWebBrowser2*>(CWnd::FromHandlePermanent(hwnd));
        IDispatch* handler = browser ? browser->m_pKeyDownHandler : nullptr;
        if (!handler)
            return;
        // The handler may remove itself while it runs.
        handler->AddRef();
        static const IID none{};
        DISPPARAMS none_args{nullptr, nullptr, 0, 0};
        handler->Invoke(DISPID_VALUE, none, 0, DISPATCH_METHOD, &none_args, nullptr, nullptr, nullptr);
        handler->Release();
    }

    void Loaded()
    {
        busy = false;
        std::u16string u = qv::web::EventUrl(page->url().toString(QUrl::FullyEncoded).toStdString());
        location = C(u);
        // An event may destroy the control (the owner is then forgotten); look again after each.
        if (owner && owner->m_pSink)
            owner->m_pSink->OnNavigateComplete2(u.c_str());
        if (owner && owner->m_pSink)
            owner->m_pSink->OnDocumentComplete(u.c_str());
    }

    void ContextMenu(const QPoint& p)
    {
        IDocHostUIHandler* h = Handler();
        POINT pt{view->mapToGlobal(p).x(), view->mapToGlobal(p).y()};
        if (!h || h->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pt, nullptr, nullptr) == S_OK)
            return;
        QMenu* menu = view->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(view->mapToGlobal(p));
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == view && (e->type() == QEvent::Show || e->type() == QEvent::Hide)) {
            BOOL visible = e->type() == QEvent::Show;
            QTimer::singleShot(0, this, [this, visible] {
                if (owner && owner->m_pSink)
                    owner->m_pSink->OnVisible(visible);
            });
        }
        return false;
    }
};

namespace {

// Keys typed into a page pass the program's pre-translation first, as the system's hosted
// browser hands them through the message loop.
class KeyRouter : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        QWidget* w = qobject_cast<QWidget*>(o);
        if (!w)
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        bool handledBefore = false;
        bool same = Seen(e, ke, handledBefore);
        QWebEngineView* view = nullptr;
        for (QWidget* p = w; p && !view; p = p->parentWidget())
            view = qobject_cast<QWebEngineView*>(p);
        if (!view) {
            // A key the page left unhandled, handed back by the engine to the window that hosts
            // it: the program has had it already.
            if (same)
                for (QWebEngineView* v : w->findChildren<QWebEngineView*>(Qt::FindDirectChildrenOnly))
                    if (v->property("qvBrowserWindow").isValid())
                        return true;
            return false;
        }
        QVariant hwnd = view->property("qvBrowserWindow");
        if (!hwnd.isValid() || !IsWindow(hwnd.toUInt()))
            return false;
        // The view and its inner widgets may all see the same event; route it once.
        if (same)
            return handledBefore;
        MSG msg;
        if (!qv::ui::KeyMessageOf(hwnd.toUInt(), ke, msg))
            return false;
        Routed& r = m_routed[m_next++ % std::size(m_routed)];
        r = Routed{e, ke->timestamp(), ke->key(), e->type(), false};
        CWinThread* t = AfxGetThread();
        BOOL handled = t ? t->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(0, &msg);
        r.handled = handled;
        if (!handled && e->type() == QEvent::KeyPress && IsWindow(hwnd.toUInt()))
            CWebBrowser2::Engine::DocumentKeyDown(hwnd.toUInt());
        return handled;
    }

private:
    struct Routed {
        QEvent* event = nullptr;
        quint64 time = 0;
        int key = 0;
        QEvent::Type type = QEvent::None;
        bool handled = false;
    };
    // The same key event, or the engine's copy of it (same time, key and kind).
    bool Seen(QEvent* e, QKeyEvent* ke, bool& handled) const
    {
        for (const Routed& r : m_routed)
            if (r.event && r.key == ke->key() && r.type == e->type() &&
                (ke->timestamp() != 0 ? r.time == ke->timestamp() : r.event == e)) {
                handled = r.handled;
                return true;
            }
        return false;
    }
    Routed m_routed[8];
    size_t m_next = 0;
};

void InstallKeyRouter()
{
    static KeyRouter* router = nullptr;
    if (!router) {
        router = new KeyRouter;
        router->setParent(qApp);
        qApp->installEventFilter(router);
    }
}

} // namespace

// ---- CWebBrowserEvents ----

CWebBrowserEvents::~CWebBrowserEvents() = default;
void CWebBrowserEvents::OnBeforeNavigate2(LPCWSTR, BOOL*) {}
void CWebBrowserEvents::OnBeforeNavigate2From(LPCWSTR url, LPCWSTR, BOOL* cancel)
{
    OnBeforeNavigate2(url, cancel);
}
void CWebBrowserEvents::OnNavigateComplete2(LPCWSTR) {}
void CWebBrowserEvents::OnDocumentComplete(LPCWSTR) {}
void CWebBrowserEvents::OnVisible(BOOL) {}
void CWebBrowserEvents::OnNewWindow3(LPCWSTR, LPCWSTR, BOOL*) {}

// ---- CWebBrowser2 ----

IMPLEMENT_DYNAMIC(CWebBrowser2, CWnd)

CWebBrowser2::CWebBrowser2() = default;

CWebBrowser2::~CWebBrowser2()
{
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
    WNDCLASSW wc{};
    if (!GetClassInfoW(0, className, &wc)) {
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.lpszClassName = className;
        wc.hCursor = LoadCursorW(0, IDC_ARROW);
        if (!AfxRegisterClass(&wc))
            return FALSE;
    }
    if (!CWnd::Create(className, windowName, style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    auto* host = static_cast<QWidget*>(QvWindowWidget(m_hWnd));
    if (!host) {
        QvLog("browser: the window has no widget to show pages in");
        DestroyWindow();
        return FALSE;
    }
    InstallKeyRouter();
    m_engine = new Engine(this, host);
    return TRUE;
}

void CWebBrowser2::SetUIHandler(IDocHostUIHandler* handler)
{
    if (handler)
        handler->AddRef();
    if (m_pHandler)
        m_pHandler->Release();
    m_pHandler = handler;
}

BOOL CWebBrowser2::SetDocumentKeyDownHandler(IDispatch* handler)
{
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
        ShellExecuteW(m_hWnd, u"open", url, nullptr, nullptr, SW_SHOWNORMAL);
        return TRUE;
    }
    m_engine->ApplyHostInfo();
    m_engine->page->load(QUrl(QString::fromStdString(d.engineUrl), QUrl::StrictMode));
    return TRUE;
}

CString CWebBrowser2::GetLocationURL() const
{
    return m_engine ? m_engine->location : CString();
}

BOOL CWebBrowser2::GetBusy() const
{
    return m_engine && m_engine->busy;
}

void CWebBrowser2::Stop()
{
    if (m_engine)
        m_engine->page->triggerAction(QWebEnginePage::Stop);
}

void CWebBrowser2::Refresh()
{
    if (m_engine)
        m_engine->page->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

LRESULT CWebBrowser2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (m_engine && m_engine->view)
            m_engine->view->setGeometry(0, 0, LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_SETFOCUS:
        if (m_engine && m_engine->view)
            m_engine->view->setFocus(Qt::OtherFocusReason);
        break;
    case WM_DESTROY:
        if (m_engine)
            m_engine->Detach();
        m_engine = nullptr;
        SetDocumentKeyDownHandler(nullptr);
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CWebBrowser2::PostNcDestroy()
{
    CWnd::PostNcDestroy();
}

void QvAddHtmlResource(LPCWSTR name, const void* data, size_t size, const char* mimeType)
{
    if (!name || !data)
        return;
    std::lock_guard<std::mutex> lock(g_resourceMutex);
    Resources()[Q(name).toLower()] = HtmlResource{data, size, QByteArray(mimeType ? mimeType : "text/html;charset=utf-8")};
}
