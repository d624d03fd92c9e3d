// The browser control offscreen: a local page under Data\html loads and is painted; a page's
// "!COMMAND[5006]" link (brackets percent-encoded by the engine or not) reaches the program's
// before-navigate hook as written and is cancelled; "#close" links are seen; a built-in res://
// page loads; addresses outside what a page may reach are refused; keys reach the program's
// pre-translation before the page, which only gets what the program lets through; new windows a
// page asks for go to the host, and the document's key-down handler sees the keys the page gets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QWebEngineView>

#include <functional>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/webview/UrlPolicy.h"
#include "platform/webview/WebBrowser.h"
#include "testing/TempFolder.h"
#include "testing/WindowSnapshot.h"

#include "platform/webview/EngineSanitizerOptions.h" // once for the test program

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The unit that hosts the browser: it records the events and cancels command links the way the
// program's browser units do, and takes F5 for itself before the page sees it.
class CHostWnd : public CWnd, public CWebBrowserEvents
{
public:
    std::vector<std::string> before, completed;
    std::vector<int> commands;
    std::vector<UINT> keys;
    std::vector<BOOL> visible;
    bool closeSeen = false;
    std::vector<std::string> newWindows, newWindowsFrom;

    void OnBeforeNavigate2(LPCWSTR url, BOOL* cancel) override
    {
        std::u16string u(url);
        before.push_back(QvToUtf8(url));
        if (u.find(u"#close") != std::u16string::npos) {
            closeSeen = true;
            *cancel = TRUE;
        }
        size_t at = u.find(u"!COMMAND[");
        if (at != std::u16string::npos) {
            commands.push_back(atoi(QvToUtf8(u.substr(at + 9).c_str()).c_str()));
            *cancel = TRUE;
        }
    }
    void OnDocumentComplete(LPCWSTR url) override { completed.push_back(QvToUtf8(url)); }
    // Addresses with "desk" are taken elsewhere; the others are left to the control.
    void OnNewWindow3(LPCWSTR url, LPCWSTR from, BOOL* cancel) override
    {
        newWindows.push_back(QvToUtf8(url));
        newWindowsFrom.push_back(QvToUtf8(from));
        *cancel = std::u16string(url).find(u"desk") != std::u16string::npos;
    }
    void OnVisible(BOOL v) override { visible.push_back(v); }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN) {
            keys.push_back(UINT(msg->wParam));
            return msg->wParam == VK_F5;
        }
        return FALSE;
    }
};

// The handler as the program writes it: no context menu; scroll bars as its flag says.
class CUiHandler : public IDocHostUIHandler
{
public:
    int refs = 1;
    int menus = 0;
    int scroll = 0;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override
    {
        ++menus;
        return S_OK;
    }
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override
    {
        if (scroll == 1)
            info->dwFlags &= ~DWORD(DOCHOSTUIFLAG_SCROLL_NO);
        else
            info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
        return S_OK;
    }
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
};

// A document key-down handler that counts its calls.
class CKeyHandler : public IDispatch
{
public:
    int refs = 1;
    int calls = 0;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    HRESULT GetTypeInfoCount(UINT*) override { return S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return S_OK; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override
    {
        *ids = 1;
        return S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        calls += id == DISPID_VALUE && flags == DISPATCH_METHOD && params && params->cArgs == 0;
        return S_OK;
    }
};

const char kPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body { background: #102040; color: #f0e080; font: 20px sans-serif; margin: 12px; }
a { color: #80e0ff; } .tall { height: 2000px; }
</style></head><body>
<h2>资讯 Quotaris</h2><p><a id="cmd" href="!COMMAND[5006]">主力监测</a> &middot; <a href="x.html#close">关闭</a>
<a id="blank" target="_blank" href="https://example.cn/other">另开</a></p>
<div class="tall">A long page.</div>
<script>
// The page's own links, followed on a key as a reader's click would: M the command link, C the
// close link, E a file outside the program's pages, L a mail address, W a new window by script,
// B a link to a new window; any other key reports itself as a command.
document.addEventListener('keydown', function (e) {
  if (e.keyCode == 77) location.href = '!COMMAND[5006]';
  else if (e.keyCode == 67) location.href = 'x.html#close';
  else if (e.keyCode == 69) location.href = 'file:///etc/passwd';
  else if (e.keyCode == 76) location.href = 'mailto:service@example.cn';
  else if (e.keyCode == 87) window.open('https://example.cn/desk?a=1');
  else if (e.keyCode == 66) document.getElementById('blank').click();
  else location.href = '!COMMAND[' + (1000 + e.keyCode) + ']';
});
</script></body></html>)";

class WebBrowser : public TempWorkFolder
{
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        qv::SetModuleFileNameForTests(WinPathU16() + u"\\Quotaris.exe");
        CreateDirectoryW(u"Data", nullptr);
        CreateDirectoryW(u"Data\\html", nullptr);
        WriteBytes(PathOf("Data/html/news.html"), kPage);
        WriteBytes(PathOf("secret.html"), "<html><body>secret</body></html>");
        ASSERT_TRUE(m_host.CreateEx(0, AfxRegisterWndClass(0), u"unit", WS_POPUP | WS_VISIBLE, 0, 0, 480, 300, 0, 0));
        m_browser.SetEventSink(&m_host);
        m_browser.SetUIHandler(&m_handler);
        ASSERT_TRUE(m_browser.Create(u"MSG_HTML", WS_CHILD | WS_VISIBLE, CRect(0, 0, 480, 300), &m_host, 0));
    }
    void TearDown() override
    {
        m_browser.DestroyWindow();
        m_host.DestroyWindow();
        WaitFor([] { return false; }, 100); // let the engine's deferred clean-up run
        qv::SetModuleFileNameForTests(u"");
        TempWorkFolder::TearDown();
    }
    std::u16string Local(const char16_t* name) { return WinPathU16() + u"\\Data\\html\\" + name; }
    bool Load(const std::u16string& address)
    {
        size_t n = m_host.completed.size();
        return m_browser.Navigate(address.c_str()) && WaitFor([&] { return m_host.completed.size() > n; });
    }
    // The engine paints a little after the load: wait until the page shows as a person would
    // see it, its background at a corner and its heading's text in the top rows.
    bool WaitForPaint(QRgb background)
    {
        return WaitFor(
            [&] {
                auto* host = static_cast<QWidget*>(QvWindowWidget(m_host.m_hWnd));
                QImage img = host ? host->grab().toImage() : QImage();
                if (img.isNull() ||
                    (img.pixel(img.width() - 5, img.height() - 5) & 0xFFFFFF) != (background & 0xFFFFFF))
                    return false;
                int ink = 0;
                for (int y = 0; y < 60 && y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        ink += (img.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
                return ink > 200;
            },
            10000);
    }
    QWidget* PageWidget()
    {
        auto* host = static_cast<QWidget*>(QvWindowWidget(m_browser.m_hWnd));
        auto* view = host ? host->findChild<QWebEngineView*>() : nullptr;
        return view ? view->focusProxy() : nullptr;
    }
    void Key(int key, const QString& text = {})
    {
        QWidget* w = PageWidget();
        ASSERT_TRUE(w);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        press.setTimestamp(++m_time);
        release.setTimestamp(++m_time);
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &release);
    }

    CHostWnd m_host;
    CUiHandler m_handler;
    quint64 m_time = 1000;
    CWebBrowser2 m_browser;
};

} // namespace

TEST(WebBrowserPolicy, WhatThePageAndTheProgramMayOpen)
{
    struct Case
    {
        const char16_t* address;
        qv::web::Target target;
    } cases[] = {
        {u"http://www.example.cn/Quotaris/a.html", qv::web::Target::Web},
        {u"https://example.cn/", qv::web::Target::Web},
        {u"HTTP://example.cn/x?params=AB", qv::web::Target::Web},
        {u"res://\\opt\\q\\Quotaris/home.htm", qv::web::Target::BuiltIn},
        {u"about:blank", qv::web::Target::Blank},
        {u"mailto:service@example.cn", qv::web::Target::Mail},
        {u"file:///etc/passwd", qv::web::Target::Refused},
        {u"\\etc\\passwd", qv::web::Target::Refused},
        {u"javascript:alert(1)", qv::web::Target::Refused},
        {u"ftp://example.cn/a", qv::web::Target::Refused},
        {u"data:text/html,<b>x</b>", qv::web::Target::Refused},
        {u"about:config", qv::web::Target::Refused},
        {u"http:///nohost", qv::web::Target::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(qv::web::ForProgram(c.address, "/opt/q").target), int(c.target)) << QvToUtf8(c.address);
    EXPECT_EQ(qv::web::ForProgram(u"res://\\opt\\q\\Quotaris/home.htm", "/opt/q").engineUrl, "res://app/home.htm");

    struct Event
    {
        const char* engine;
        const char16_t* shown;
    } events[] = {
        {"file:///q/Data/html/!COMMAND%5B5006%5D", u"file:///q/Data/html/!COMMAND[5006]"},
        {"res://app/%21COMMAND%5b102%5d", u"res://app/!COMMAND[102]"},
        {"http://h/a%20b#close", u"http://h/a%20b#close"},
    };
    for (const Event& e : events)
        EXPECT_EQ(qv::web::EventUrl(e.engine), std::u16string(e.shown));
}

TEST_F(WebBrowser, LocalPageLoadsAndCommandLinksAreCancelled)
{
    ASSERT_TRUE(Load(Local(u"news.html")));
    EXPECT_NE(m_host.completed.back().find("Data/html/news.html"), std::string::npos);
    EXPECT_EQ(m_host.before.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return !m_host.visible.empty(); }));
    EXPECT_TRUE(m_host.visible.back());
    m_browser.ShowWindow(SW_HIDE);
    ASSERT_TRUE(WaitFor([&] { return !m_host.visible.back(); }));
    m_browser.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitFor([&] { return m_host.visible.back(); }));
    ASSERT_TRUE(WaitForPaint(qRgb(0x10, 0x20, 0x40)));
    std::string png = qvtest::SaveWindowPng(m_host.m_hWnd, "webbrowser-local-page");
    EXPECT_FALSE(png.empty());

    // The page's own links: the command link is cancelled and reported as its number, the
    // close link is seen and cancelled, a file outside Data\html is refused after the hook saw
    // it; the page stays where it was.
    ::SetFocus(m_browser.m_hWnd);
    Key(Qt::Key_M, "m");
    ASSERT_TRUE(WaitFor([&] { return !m_host.commands.empty(); }));
    EXPECT_EQ(m_host.commands, std::vector<int> {5006});
    EXPECT_NE(m_host.before.back().find("!COMMAND[5006]"), std::string::npos) << m_host.before.back();
    Key(Qt::Key_C, "c");
    ASSERT_TRUE(WaitFor([&] { return m_host.closeSeen; }));
    size_t seen = m_host.before.size();
    Key(Qt::Key_E, "e");
    ASSERT_TRUE(WaitFor([&] { return m_host.before.size() > seen; }));
    EXPECT_EQ(m_host.before.back(), "file:///etc/passwd");

    // A mail link leaves the program for the desktop's mail handler; the page stays.
    std::vector<std::string> launched;
    QvSetUrlLauncherForTests(
        [](const char* url, void* list) {
            static_cast<std::vector<std::string>*>(list)->push_back(url);
            return true;
        },
        &launched);
    Key(Qt::Key_L, "l");
    bool mailed = WaitFor([&] { return !launched.empty(); });
    QvSetUrlLauncherForTests(nullptr, nullptr);
    ASSERT_TRUE(mailed);
    EXPECT_EQ(launched, std::vector<std::string> {"mailto:service@example.cn"});
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(m_host.completed.size(), 1u);
    EXPECT_NE(QvToUtf8(m_browser.GetLocationURL()).find("news.html"), std::string::npos);
}

TEST_F(WebBrowser, KeysReachTheProgramBeforeThePage)
{
    ASSERT_TRUE(Load(Local(u"news.html")));
    ::SetFocus(m_browser.m_hWnd);
    WaitFor([] { return false; }, 200);
    // F5 is the program's: the page never sees it. 'A' passes on to the page, whose key handler
    // answers with a command link the hook reports.
    Key(Qt::Key_F5);
    Key(Qt::Key_A, "a");
    ASSERT_TRUE(WaitFor([&] { return !m_host.commands.empty(); }));
    EXPECT_EQ(m_host.commands, std::vector<int> {1000 + 65});
    EXPECT_EQ(m_host.keys, (std::vector<UINT> {VK_F5, 'A'}));
    // Its location stayed on the page.
    EXPECT_NE(QvToUtf8(m_browser.GetLocationURL()).find("news.html"), std::string::npos);
}

TEST_F(WebBrowser, BuiltInPagesAndRefusedAddresses)
{
    static const char home[] = "<html><body style='background:#fff8e0;font:24px sans-serif'>"
                               "<p>首页 built-in page</p><a href='!COMMAND[7]'>go</a></body></html>";
    QvAddHtmlResource(u"Home.htm", home, sizeof home - 1);
    ASSERT_TRUE(Load(u"res://\\opt\\q\\Quotaris/home.htm"));
    EXPECT_EQ(m_host.completed.back(), "res://app/home.htm");
    ASSERT_TRUE(WaitForPaint(qRgb(0xff, 0xf8, 0xe0)));
    qvtest::SaveWindowPng(m_host.m_hWnd, "webbrowser-builtin-page");

    ASSERT_TRUE(Load(u"about:blank"));
    EXPECT_EQ(m_host.completed.back(), "about:blank");

    size_t events = m_host.before.size();
    EXPECT_FALSE(m_browser.Navigate(u"file:///etc/passwd"));
    EXPECT_FALSE(m_browser.Navigate((WinPathU16() + u"\\secret.html").c_str()));
    EXPECT_FALSE(m_browser.Navigate(u"javascript:alert(1)"));
    EXPECT_EQ(m_host.before.size(), events); // refused before any event
}

TEST_F(WebBrowser, ScrollBarsAndContextMenuAsTheHostSays)
{
    // The page is taller than the window. With the unit's scroll flag at 0 no bar shows; at 1
    // the page's scroll bar takes the right edge.
    auto edge = [&] {
        auto* host = static_cast<QWidget*>(QvWindowWidget(m_host.m_hWnd));
        QImage img = host->grab().toImage();
        return img.pixel(img.width() - 4, 150) & 0xFFFFFF;
    };
    ASSERT_TRUE(Load(Local(u"news.html")));
    ASSERT_TRUE(WaitForPaint(qRgb(0x10, 0x20, 0x40)));
    EXPECT_EQ(edge(), 0x102040u);
    m_handler.scroll = 1;
    ASSERT_TRUE(Load(Local(u"news.html")));
    ASSERT_TRUE(WaitFor([&] { return edge() != 0x102040u; }, 10000));
    qvtest::SaveWindowPng(m_host.m_hWnd, "webbrowser-scroll-bar");

    // A right click asks the handler, which keeps the menu away.
    QWidget* w = PageWidget();
    ASSERT_TRUE(w);
    QPointF at(100, 100);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(100, 100), w->mapToGlobal(QPoint(100, 100)));
    QCoreApplication::sendEvent(w, &menu);
    ASSERT_TRUE(WaitFor([&] { return m_handler.menus > 0; }, 5000));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->inherits("QMenu") && top->isVisible());
}

TEST_F(WebBrowser, NewWindowsGoToTheHostAndTheDocumentKeyHandlerSeesThePagesKeys)
{
    ASSERT_TRUE(Load(Local(u"news.html")));
    ::SetFocus(m_browser.m_hWnd);
    WaitFor([] { return false; }, 200);
    CKeyHandler handler;
    ASSERT_TRUE(m_browser.SetDocumentKeyDownHandler(&handler));
    EXPECT_EQ(handler.refs, 2);

    // A script's window and a target=_blank link: both come to the host with the page asking;
    // none opens, whether the host took it (desk) or not, and the page stays.
    Key(Qt::Key_W, "w");
    ASSERT_TRUE(WaitFor([&] { return m_host.newWindows.size() == 1; }));
    EXPECT_EQ(m_host.newWindows[0], "https://example.cn/desk?a=1");
    EXPECT_NE(m_host.newWindowsFrom[0].find("Data/html/news.html"), std::string::npos) << m_host.newWindowsFrom[0];
    Key(Qt::Key_B, "b");
    ASSERT_TRUE(WaitFor([&] { return m_host.newWindows.size() == 2; }));
    EXPECT_EQ(m_host.newWindows[1], "https://example.cn/other");
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(m_host.completed.size(), 1u);
    EXPECT_NE(QvToUtf8(m_browser.GetLocationURL()).find("news.html"), std::string::npos);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->findChild<QWebEngineView*>() && top != QvWindowWidget(m_host.m_hWnd));

    // The document's handler saw the two keys the page got, not the program's F5.
    Key(Qt::Key_F5);
    EXPECT_EQ(handler.calls, 2);

    // The next document starts without it, and the control let it go.
    ASSERT_TRUE(Load(Local(u"news.html")));
    EXPECT_EQ(handler.refs, 1);
    ::SetFocus(m_browser.m_hWnd);
    Key(Qt::Key_B, "b");
    ASSERT_TRUE(WaitFor([&] { return m_host.newWindows.size() == 3; }));
    EXPECT_EQ(handler.calls, 2);
}
