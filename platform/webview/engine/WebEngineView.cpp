// The web engine module: the browser control's engine side over the toolkit's web engine, loaded
// by the web view library when the first control is created.
#include "platform/webview/WebEngineLink.h"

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

CString C(const std::u16string& s) { return CString(s.c_str()); }

// Before the application exists: the engine shares GL contexts with the toolkit, Chromium's
// sandbox stays on unless we run as root (it cannot start as root with it), and the built-in
// pages' scheme is known to the engine.
struct EngineSetUp
{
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

class BuiltInPages : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        std::u16string name = qv::web::BuiltInName(job->requestUrl().toString(QUrl::FullyEncoded).toStdString());
        const void* data = nullptr;
        size_t size = 0;
        std::string mime;
        if (!qv::web::FindHtmlResource(name, data, size, mime)) {
            QvLog("browser: no built-in page \"%s\"",
                  QString::fromUtf16(name.data(), qsizetype(name.size())).toLower().toUtf8().constData());
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(static_cast<const char*>(data), qsizetype(size));
        job->reply(QByteArray::fromStdString(mime), buffer);
    }
};

// Every request a page makes (sub-resources too) stays within what a page may reach: a local
// page cannot read files outside Data\html, whatever it links to.
class RequestGuard : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        std::string url = info.requestUrl().toString(QUrl::FullyEncoded).toStdString();
        std::string scheme = info.requestUrl().scheme().toLower().toStdString();
        if (scheme == "data" || scheme == "blob")
            return;
        qv::web::Target t = qv::web::ForEngine(url, qv::web::ProgramFolder());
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

} // namespace

class QtWebEngine : public QObject, public CWebBrowser2::Engine
{
public:
    class Page : public QWebEnginePage
    {
    public:
        Page(QtWebEngine* e, QWebEngineProfile* p) : QWebEnginePage(p, e->view), engine(e) {}
        QtWebEngine* engine;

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
    QUrl refused; // the last navigation turned down

    QtWebEngine(CWebBrowser2* o, QWidget* host) : owner(o)
    {
        programFolder = qv::web::ProgramFolder();
        view = new QWebEngineView(host);
        view->setProperty("qvBrowserWindow", QVariant::fromValue<uint>(Window(o)));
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
            } else if (info.url() != refused) // an attempt this side turned down is no page
                Loaded();
        });
        QObject::connect(page, &QWebEnginePage::newWindowRequested, this,
                         [this](QWebEngineNewWindowRequest& request) { NewWindow(request.requestedUrl()); });
        view->installEventFilter(this);
        view->setGeometry(host->contentsRect());
        view->show();
    }
    ~QtWebEngine() override
    {
        // The page is the view's child and goes with it (before the profile, as the engine needs).
        delete view.data();
    }

    IDocHostUIHandler* Handler() const { return CWebBrowser2::Engine::Handler(owner); }

    void Detach() override
    {
        owner = nullptr;
        if (view) {
            view->removeEventFilter(this);
            view->setProperty("qvBrowserWindow", QVariant());
            view->hide();
        }
        deleteLater();
    }

    void Load(const std::string& engineUrl) override
    {
        ApplyHostInfo();
        page->load(QUrl(QString::fromStdString(engineUrl), QUrl::StrictMode));
    }
    void Stop() override { page->triggerAction(QWebEnginePage::Stop); }
    void Reload() override { page->triggerAction(QWebEnginePage::ReloadAndBypassCache); }
    void Resize(int cx, int cy) override
    {
        if (view)
            view->setGeometry(0, 0, cx, cy);
    }
    void Focus() override
    {
        if (view)
            view->setFocus(Qt::OtherFocusReason);
    }
    void Blur() override
    {
        if (view && view->window() && view->isAncestorOf(QApplication::focusWidget()))
            QApplication::focusWidget()->clearFocus();
    }

    void ApplyHostInfo()
    {
        DOCHOSTUIINFO info {};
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
        if (type != QWebEnginePage::NavigationTypeRedirect && Sink(owner)) {
            BOOL cancel = FALSE;
            std::u16string event = qv::web::EventUrl(text);
            std::u16string from = qv::web::EventUrl(page->url().toString(QUrl::FullyEncoded).toStdString());
            Sink(owner)->OnBeforeNavigate2From(event.c_str(), from.c_str(), &cancel);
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
                ShellExecuteW(Window(owner), u"open", u.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            return false;
        }
        case qv::web::Target::Refused:
            refused = url;
            if (!owner)
                return false;
            QvLog("browser: navigation to a %s address is refused", url.scheme().toUtf8().constData());
            return false;
        default: ApplyHostInfo(); return true;
        }
    }

    void NewWindow(const QUrl& url)
    {
        BOOL cancel = FALSE;
        if (owner && Sink(owner)) {
            std::u16string event = qv::web::EventUrl(url.toString(QUrl::FullyEncoded).toStdString());
            std::u16string from = qv::web::EventUrl(page->url().toString(QUrl::FullyEncoded).toStdString());
            Sink(owner)->OnNewWindow3(event.c_str(), from.c_str(), &cancel);
        }
        if (!cancel)
            QvLog("browser: a page's request for a new window is refused");
    }

    // A key-down the program let through to the page of that control window.
    static void DocumentKeyDown(HWND hwnd)
    {
        auto* browser = dynamic_cast<CWebBrowser2*>(CWnd::FromHandlePermanent(hwnd));
        IDispatch* handler = KeyDownHandler(browser);
        if (!handler)
            return;
        // The handler may remove itself while it runs.
        handler->AddRef();
        static const IID none {};
        DISPPARAMS none_args {nullptr, nullptr, 0, 0};
        handler->Invoke(DISPID_VALUE, none, 0, DISPATCH_METHOD, &none_args, nullptr, nullptr, nullptr);
        handler->Release();
    }

    void Loaded()
    {
        busy = false;
        std::u16string u = qv::web::EventUrl(page->url().toString(QUrl::FullyEncoded).toStdString());
        location = C(u);
        // An event may destroy the control (the owner is then forgotten); look again after each.
        if (owner && Sink(owner))
            Sink(owner)->OnNavigateComplete2(u.c_str());
        if (owner && Sink(owner))
            Sink(owner)->OnDocumentComplete(u.c_str());
    }

    void ContextMenu(const QPoint& p)
    {
        IDocHostUIHandler* h = Handler();
        POINT pt {view->mapToGlobal(p).x(), view->mapToGlobal(p).y()};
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
                if (owner && Sink(owner))
                    Sink(owner)->OnVisible(visible);
            });
        }
        return false;
    }
};

namespace {

// Keys typed into a page pass the program's pre-translation first, as the system's hosted
// browser hands them through the message loop.
class KeyRouter : public QObject
{
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        // Found among the live widgets by address, never through the object itself: the engine
        // sends keys to a page's window while it destroys it (its renderer replaced when the next
        // page is of another site), and that object must not be touched.
        QWidget* w = nullptr;
        for (QWidget* live : QApplication::allWidgets())
            if (static_cast<QObject*>(live) == o) {
                w = live;
                break;
            }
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
        // The toolkit's keyboard focus stayed in a page the program's focus has left (the engine
        // takes it as it starts and loads): the key is the focus window's, as the system's hosted
        // browser has keys only while it has the focus.
        if (GetFocus() != (HWND)hwnd.toUInt()) {
            if (QWidget* top = view->window(); top && top != view) {
                Routed& r = m_routed[m_next++ % std::size(m_routed)];
                r = Routed {e, ke->timestamp(), ke->key(), e->type(), true};
                QCoreApplication::sendEvent(top, e);
                Blur(view);
            }
            return true;
        }
        MSG msg;
        if (!qv::ui::KeyMessageOf(hwnd.toUInt(), ke, msg))
            return false;
        Routed& r = m_routed[m_next++ % std::size(m_routed)];
        r = Routed {e, ke->timestamp(), ke->key(), e->type(), false};
        CWinThread* t = AfxGetThread();
        BOOL handled = t ? t->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(0, &msg);
        r.handled = handled;
        if (!handled && e->type() == QEvent::KeyPress && IsWindow(hwnd.toUInt()))
            QtWebEngine::DocumentKeyDown(hwnd.toUInt());
        return handled;
    }

private:
    static QWebEngineView* ViewOf(QWidget* w)
    {
        for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* view = qobject_cast<QWebEngineView*>(p))
                return view->property("qvBrowserWindow").isValid() ? view : nullptr;
        return nullptr;
    }
    static void Blur(QWebEngineView* view)
    {
        QTimer::singleShot(0, view, [v = QPointer<QWebEngineView>(view)] {
            if (v && v->isAncestorOf(QApplication::focusWidget())) {
                HWND hwnd = v->property("qvBrowserWindow").toUInt();
                if (GetFocus() != hwnd)
                    QApplication::focusWidget()->clearFocus();
            }
        });
    }

public:
    // A click into a page gives its control the program's focus, as on the system; the engine's
    // own focus changes (at its start, at a page's load) do not take the keys away from the
    // program's focus window.
    static void FocusChanged(QWidget* now)
    {
        QWebEngineView* view = now ? ViewOf(now) : nullptr;
        if (!view)
            return;
        HWND hwnd = view->property("qvBrowserWindow").toUInt();
        if (!IsWindow(hwnd) || GetFocus() == hwnd)
            return;
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            SetFocus(hwnd);
        else
            Blur(view);
    }

private:
    struct Routed
    {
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
        QObject::connect(qApp, &QApplication::focusChanged, router,
                         [](QWidget*, QWidget* now) { KeyRouter::FocusChanged(now); });
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) CWebBrowser2::Engine* QvCreateWebEngine(CWebBrowser2* owner,
                                                                                          void* hostWidget)
{
    InstallKeyRouter();
    return new QtWebEngine(owner, static_cast<QWidget*>(hostWidget));
}
