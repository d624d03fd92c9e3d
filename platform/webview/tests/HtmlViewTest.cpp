// The HTML view: a view whose client area is the browser, its events and host questions as
// overridable members. A derived view cancels the page's command link in its OnBeforeNavigate2,
// sees the document complete, fills its parent as it is resized, and by default shows neither
// context menu nor scroll bars.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/webview/HtmlView.h"
#include "testing/TempFolder.h"
#include "testing/WindowSnapshot.h"

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms = 20000)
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

class CNoticeView : public CHtmlView
{
public:
    std::vector<std::string> completed;
    std::vector<std::string> cancelled;
    void OnBeforeNavigate2(LPCWSTR url, DWORD, LPCWSTR, CByteArray&, LPCWSTR, BOOL* cancel) override
    {
        if (std::u16string(url).find(u"!COMMAND[") != std::u16string::npos) {
            cancelled.push_back(QvToUtf8(url));
            *cancel = TRUE;
        }
    }
    void OnDocumentComplete(LPCWSTR url) override { completed.push_back(QvToUtf8(url)); }
};

const char kNotice[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body { background: #fdf6e3; color: #202020; font: 18px sans-serif; margin: 10px; } .tall { height: 3000px; }
</style></head><body><h3>公告 Notice</h3><p>Market closes at 15:00.</p><div class="tall"></div>
<script>document.addEventListener('keydown', function (e) { location.href = '!COMMAND[' + e.keyCode + ']'; });</script>
</body></html>)";

} // namespace

class HtmlView : public TempWorkFolder
{};

TEST_F(HtmlView, ShowsALocalPageAndHandsItsEventsToTheView)
{
    qv::SetModuleFileNameForTests(WinPathU16() + u"\\Quotaris.exe");
    CreateDirectoryW(u"Data", nullptr);
    CreateDirectoryW(u"Data\\html", nullptr);
    WriteBytes(PathOf("Data/html/notice.html"), kNotice);

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"frame", WS_POPUP | WS_VISIBLE, 0, 0, 360, 240, 0, 0));
    auto* view = new CNoticeView; // the view deletes itself with its window
    ASSERT_TRUE(view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 360, 240), &parent, AFX_IDW_PANE_FIRST));
    ASSERT_NE(view->GetBrowser(), nullptr);
    view->Navigate2((WinPathU16() + u"\\Data\\html\\notice.html").c_str(), navNoReadFromCache | navNoWriteToCache);
    ASSERT_TRUE(WaitUntil([&] { return !view->completed.empty(); }));
    EXPECT_NE(view->completed[0].find("Data/html/notice.html"), std::string::npos);

    // The browser fills the view as it grows.
    view->MoveWindow(0, 0, 360, 200);
    CRect rc;
    view->GetBrowser()->GetWindowRect(&rc);
    EXPECT_EQ(rc.Height(), 200);
    EXPECT_EQ(rc.Width(), 360);

    auto* host = static_cast<QWidget*>(QvWindowWidget(parent.m_hWnd));
    ASSERT_TRUE(WaitUntil([&] {
        QImage img = host->grab().toImage();
        int ink = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < img.width(); ++x)
                ink += (img.pixel(x, y) & 0xFFFFFF) != 0xfdf6e3;
        return (img.pixel(img.width() - 3, 100) & 0xFFFFFF) == 0xfdf6e3 && ink > 200;
    }));
    qvtest::SaveWindowPng(parent.m_hWnd, "htmlview-notice");

    // A key in the page: its script follows a command link, which the view cancels.
    view->GetBrowser()->SetFocus();
    QWidget* page = nullptr;
    for (QWidget* w : host->findChildren<QWidget*>())
        if (QString(w->metaObject()->className()) == "QWebEngineView")
            page = w->focusProxy();
    ASSERT_TRUE(page);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    press.setTimestamp(42);
    QCoreApplication::sendEvent(page, &press);
    ASSERT_TRUE(WaitUntil([&] { return !view->cancelled.empty(); }));
    EXPECT_NE(view->cancelled[0].find("!COMMAND[66]"), std::string::npos) << view->cancelled[0];
    EXPECT_EQ(view->completed.size(), 1u);

    parent.DestroyWindow();
    WaitUntil([] { return false; }, 100);
    qv::SetModuleFileNameForTests(u"");
}
