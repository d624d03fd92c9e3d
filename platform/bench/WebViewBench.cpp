// First paint of a local page in the web view: from Navigate until the page shows as a person
// sees it (its background and its text on screen), for a control that has shown pages before
// (warm) and for a new control in a process whose engine already runs (cold control).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <cstdio>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Wnd.h"
#include "platform/webview/EngineSanitizerOptions.h" // once for the bench program
#include "platform/webview/WebBrowser.h"

namespace {

// A quote table of 60 rows, the size of an announcement page.
std::string Page()
{
    std::string html = "<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
                       "body{background:#102040;color:#f0e080;font:14px sans-serif;margin:8px}"
                       "td{padding:2px 8px} tr:nth-child(odd){background:#182850}</style></head><body>"
                       "<h2>沪深行情 Quotaris</h2><table>";
    for (int i = 0; i < 60; ++i)
        html += "<tr><td>60" + std::to_string(1000 + i) + "</td><td>浦发银行</td><td>10." + std::to_string(i) +
                "</td><td>+1.2%</td></tr>";
    return html + "</table></body></html>";
}

struct Fixture
{
    std::string folder;
    std::u16string page;
    HWND host = 0;
    Fixture()
    {
        char tmpl[] = "/tmp/qvbench-web-XXXXXX";
        folder = mkdtemp(tmpl);
        QDir().mkpath(QString::fromStdString(folder + "/Data/html"));
        FILE* f = fopen((folder + "/Data/html/quotes.html").c_str(), "w");
        std::string p = Page();
        fwrite(p.data(), 1, p.size(), f);
        fclose(f);
        qv::SetModuleFileNameForTests(qv::SystemPath(folder) + u"\\Quotaris.exe");
        page = qv::SystemPath(folder) + u"\\Data\\html\\quotes.html";
        host = CreateWindowExW(0, AfxRegisterWndClass(0), u"bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0,
                               nullptr);
    }
    ~Fixture()
    {
        DestroyWindow(host);
        QDir(QString::fromStdString(folder)).removeRecursively();
        qv::SetModuleFileNameForTests(u"");
    }
};

// Whether the window shows the page: its background at a corner and text in the top rows.
bool Painted(HWND hwnd)
{
    auto* w = static_cast<QWidget*>(QvWindowWidget(hwnd));
    QImage img = w ? w->grab().toImage() : QImage();
    if (img.isNull() || (img.pixel(img.width() - 4, img.height() - 4) & 0xFFFFFF) != 0x102040)
        return false;
    int ink = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < img.width(); ++x)
            ink += (img.pixel(x, y) & 0xFFFFFF) != 0x102040;
    return ink > 200;
}

bool NavigateAndPaint(CWebBrowser2& browser, const std::u16string& address, HWND host)
{
    if (!browser.Navigate(address.c_str()))
        return false;
    QElapsedTimer t;
    t.start();
    while (!Painted(host)) {
        if (t.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_WebViewFirstPaintLocalPage(benchmark::State& state)
{
    Fixture f;
    CWebBrowser2 browser;
    browser.Create(u"bench", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), CWnd::FromHandle(f.host), 0);
    NavigateAndPaint(browser, f.page, f.host); // the engine's start-up is not the page's
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        browser.Navigate(u"about:blank");
        QElapsedTimer t;
        t.start();
        while (Painted(f.host) && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::u16string address = f.page + u"?n=" + std::u16string(1, char16_t(u'0' + (n++ % 10)));
        state.ResumeTiming();
        if (!NavigateAndPaint(browser, address, f.host)) {
            state.SkipWithError("the page was not painted");
            break;
        }
    }
}
BENCHMARK(BM_WebViewFirstPaintLocalPage)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_WebViewNewControlFirstPaint(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        CWebBrowser2 browser;
        browser.Create(u"bench", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), CWnd::FromHandle(f.host), 0);
        if (!NavigateAndPaint(browser, f.page, f.host)) {
            state.SkipWithError("the page was not painted");
            break;
        }
        state.PauseTiming();
        browser.DestroyWindow();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WebViewNewControlFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
