// What a window draws outside WM_PAINT (through a client DC) reaches the X server when the DC is
// released, without a paint cycle of the toolkit: a window under a sibling above it keeps that
// sibling's pixels, and the ticker's steps (most of them a scroll and one new column) show on the
// screen exactly what the ticker's window holds. A paint reaches it at its end in the same way, and
// sends only the pixels that changed.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QSurface>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>

#include "platform/Gdi.h"
#include "platform/PaintWhileHidden.h"
#include "platform/ShowWithNextPaint.h"
#include "platform/Wnd.h"
#include "platform/webview/WebBrowser.h"
#include "quotaris/shell/StockInfoNode.h"
#include "testing/MessageRecorder.h"
#include "testing/ShownPixels.h"
#include "quotaris/xvfb/XvfbAppTest.h"

using qvtest::g_xDisplay;
using qvtest::ServerDone;
using qvtest::Settle;

namespace {

uint32_t Rgb(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

class ScreenPathTest : public XvfbAppTest
{};

// A window erases its client area with the colour colourOf gives it at that moment (none: the
// default erase).
void FillOnErase(qvtest::MessageRecorder& rec, std::function<std::optional<COLORREF>(HWND)> colourOf)
{
    rec.SetHandler([colourOf](HWND h, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
        if (msg != WM_ERASEBKGND)
            return false;
        const std::optional<COLORREF> colour = colourOf(h);
        if (!colour)
            return false;
        RECT rc;
        ::GetClientRect(h, &rc);
        HBRUSH br = CreateSolidBrush(*colour);
        FillRect((HDC)wp, &rc, br);
        DeleteObject(br);
        r = 1;
        return true;
    });
}

// `window` paints with `draw` (between BeginPaint and EndPaint) and leaves its erase to it.
void PaintWith(qvtest::MessageRecorder& rec, const HWND& window, std::function<void(HWND, HDC)> draw)
{
    rec.SetHandler([&window, draw](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (h != window || (m != WM_PAINT && m != WM_ERASEBKGND))
            return false;
        r = 1;
        if (m == WM_ERASEBKGND)
            return true;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        draw(h, dc);
        EndPaint(h, &ps);
        r = 0;
        return true;
    });
}

} // namespace

TEST_F(ScreenPathTest, AClientDcsDrawingShowsAtItsReleaseWithoutAPaintAndLeavesASiblingAboveIt)
{
    const COLORREF blue = RGB(0, 0, 200), green = RGB(0, 160, 0), red = RGB(200, 0, 0);
    HBRUSH blueBrush = CreateSolidBrush(blue), greenBrush = CreateSolidBrush(green);
    qvtest::MessageRecorder rec;
    HWND frame = 0, above = 0;
    rec.SetHandler([&](HWND h, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
        if (msg != WM_ERASEBKGND)
            return false;
        RECT rc;
        ::GetClientRect(h, &rc);
        FillRect((HDC)wp, &rc, h == above ? greenBrush : blueBrush);
        r = 1;
        return true;
    });
    frame = rec.Create(0, WS_POPUP | WS_VISIBLE);
    ::SetWindowPos(frame, 0, 100, 100, 600, 400, SWP_NOZORDER);
    HWND below = rec.Create(frame, WS_CHILD | WS_VISIBLE);
    ::SetWindowPos(below, 0, 50, 50, 300, 200, SWP_NOZORDER);
    above = rec.Create(frame, WS_CHILD | WS_VISIBLE);
    ::SetWindowPos(above, HWND_TOP, 250, 150, 200, 150, 0);
    Settle();
    qvtest::ShownImage before = qvtest::ScreenShot(g_xDisplay);
    ASSERT_GT(before.width, 0) << "the server gives the screen";
    ASSERT_EQ(before.At(100 + 100, 100 + 100), Rgb(blue)) << "the window under is painted";
    ASSERT_EQ(before.At(100 + 300, 100 + 200), Rgb(green)) << "the sibling above it is painted";

    HDC dc = ::GetDC(below);
    RECT all {0, 0, 300, 200};
    HBRUSH redBrush = CreateSolidBrush(red);
    FillRect(dc, &all, redBrush);
    ::ReleaseDC(below, dc);
    ServerDone();

    qvtest::ShownImage after = qvtest::ScreenShot(g_xDisplay);
    qvtest::SaveShot(after, "xvfb_client_dc_release");
    EXPECT_EQ(after.At(100 + 60, 100 + 60), Rgb(red)) << "shown at the release, no message handled";
    EXPECT_EQ(after.At(100 + 240, 100 + 140), Rgb(red));
    EXPECT_EQ(after.At(100 + 260, 100 + 160), Rgb(green)) << "the sibling above keeps its pixels";
    EXPECT_EQ(after.At(100 + 340, 100 + 240), Rgb(green));
    EXPECT_EQ(after.At(100 + 20, 100 + 20), Rgb(blue)) << "the frame around is untouched";

    // A dialog over the window, closed: what it covered is the window's pixels again.
    HWND dialog = rec.Create(frame, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    ::SetWindowPos(dialog, 0, 150, 150, 200, 150, SWP_NOZORDER);
    Settle();
    ::DestroyWindow(dialog);
    Settle();
    qvtest::ShownImage uncovered = qvtest::ScreenShot(g_xDisplay);
    EXPECT_EQ(uncovered.At(100 + 60, 100 + 60), Rgb(red));
    EXPECT_EQ(uncovered.At(100 + 300, 100 + 200), Rgb(green));
    EXPECT_EQ(uncovered.At(100 + 20, 100 + 20), Rgb(blue));

    ::DestroyWindow(frame);
    DeleteObject(redBrush);
    DeleteObject(blueBrush);
    DeleteObject(greenBrush);
}

TEST_F(ScreenPathTest, TheTickersStepsShowOnTheScreenWhatItsWindowHolds)
{
    CStockInfoNodeList list(1);
    theApp.m_pInfoNodeList = &list;
    theApp.m_pCurInfoNode = nullptr;
    if (theApp.m_ilInfoBullets.GetSafeHandle() == 0)
        theApp.m_ilInfoBullets.Create(130, 12, 1, RGB(255, 0, 255));
    CWnd owner;
    CStockInfoNodeWnd ticker;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"bar", WS_POPUP | WS_VISIBLE, 100, 700, 400, 20, 0, 0));
    ASSERT_TRUE(ticker.Create(AfxRegisterWndClass(CS_DBLCLKS), u"消息通知栏", WS_CHILD | WS_VISIBLE,
                              CRect(0, 0, 400, 20), &owner, 2));
    {
        CClientDC dc(&ticker);
        list.AddTextNode(&dc, ticker.m_pNameFont, 20, 5, 1, RGB(255, 255, 255), u"欢迎使用KavorVelmar决策系统！", u"",
                         -1);
        list.AddTextNode(&dc, ticker.m_pNameFont, 20, 2, 1, RGB(255, 63, 64), u"用心服务 成就财富！", u"", -1);
    }
    Settle();
    for (int direction : {50, -50}) {
        ticker.SetSpeed(direction);
        for (int i = 0; i < 150; ++i)
            ticker.ScrollStep(); // the timer's step, no message handled between them
        ServerDone();
        qvtest::ShownImage screen = qvtest::ScreenShot(g_xDisplay);
        qvtest::ShownImage held = qvtest::ShownPixels(ticker.m_hWnd);
        ASSERT_EQ(held.width, 400);
        int differ = 0, ink = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 400; ++x) {
                differ += screen.At(100 + x, 700 + y) != held.At(x, y);
                ink += held.At(x, y) != held.At(0, 0);
            }
        EXPECT_EQ(differ, 0) << "direction " << direction;
        EXPECT_GT(ink, 50) << "the strip shows text";
        if (differ != 0)
            qvtest::SaveShot(screen, "xvfb_ticker_steps");
    }
    ticker.DestroyWindow();
    owner.DestroyWindow();
    theApp.m_pInfoNodeList = nullptr;
    theApp.m_pCurInfoNode = nullptr;
}

// A window covered whole by a sibling above takes no paint; hidden, the sibling leaves on the
// screen what the window holds now, painted when it was uncovered.
TEST_F(ScreenPathTest, AWindowCoveredWholeIsPaintedWhenUncoveredAndShowsItsDataOfThen)
{
    const COLORREF green = RGB(0, 160, 0);
    COLORREF now = RGB(0, 0, 200);
    int belowErased = 0;
    qvtest::MessageRecorder rec;
    HWND above = 0, below = 0;
    FillOnErase(rec, [&](HWND h) -> std::optional<COLORREF> {
        if (h != above && h != below)
            return std::nullopt;
        belowErased += h == below;
        return h == above ? green : now;
    });
    HWND frame = rec.Create(0, WS_POPUP | WS_VISIBLE);
    ::SetWindowPos(frame, 0, 100, 100, 600, 400, SWP_NOZORDER);
    below = rec.Create(frame, WS_CHILD | WS_VISIBLE);
    ::SetWindowPos(below, 0, 0, 0, 600, 400, SWP_NOZORDER);
    above = rec.Create(frame, WS_CHILD | WS_VISIBLE);
    ::SetWindowPos(above, HWND_TOP, 0, 0, 600, 400, 0);
    Settle();
    ASSERT_EQ(qvtest::ScreenShot(g_xDisplay).At(100 + 300, 100 + 200), Rgb(green));

    belowErased = 0;
    now = RGB(200, 0, 0);
    ::InvalidateRect(below, nullptr, TRUE);
    Settle();
    EXPECT_EQ(belowErased, 0) << "covered whole, it takes no paint";
    EXPECT_EQ(qvtest::ScreenShot(g_xDisplay).At(100 + 300, 100 + 200), Rgb(green));

    ::ShowWindow(above, SW_HIDE);
    Settle();
    EXPECT_EQ(belowErased, 1);
    qvtest::ShownImage shown = qvtest::ScreenShot(g_xDisplay);
    EXPECT_EQ(shown.At(100 + 300, 100 + 200), Rgb(now));
    EXPECT_EQ(shown.At(100 + 5, 100 + 395), Rgb(now));
    ::DestroyWindow(frame);
}

// A window painted while hidden, its pixels written and sent to the X server's side ahead of its
// show, then painted again with new data before the show: the screen shows the last paint, whole.
TEST_F(ScreenPathTest, AWindowPaintedWhileHiddenShowsItsLastPaintAtItsShow)
{
    COLORREF now = RGB(0, 0, 200);
    const COLORREF back = RGB(0, 160, 0);
    qvtest::MessageRecorder rec;
    HWND frame = 0, pane = 0;
    FillOnErase(rec, [&](HWND h) -> std::optional<COLORREF> {
        if (h != frame && h != pane)
            return std::nullopt;
        return h == pane ? now : back;
    });
    frame = rec.Create(0, WS_POPUP);
    ::SetWindowPos(frame, 0, 100, 100, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    pane = rec.Create(frame, WS_CHILD | WS_VISIBLE);
    ::SetWindowPos(pane, 0, 100, 100, 300, 200, SWP_NOZORDER);
    ASSERT_TRUE(QvPaintWhileHidden(frame));
    Settle();
    now = RGB(200, 0, 0);
    ::InvalidateRect(pane, nullptr, TRUE);
    Settle();

    ::ShowWindow(frame, SW_SHOWNA);
    Settle();
    qvtest::ShownImage shown = qvtest::ScreenShot(g_xDisplay);
    qvtest::SaveShot(shown, "xvfb_painted_while_hidden");
    for (auto [x, y] : {std::pair {101, 101}, {250, 200}, {399, 299}})
        EXPECT_EQ(shown.At(100 + x, 100 + y), Rgb(now)) << x << "," << y;
    for (auto [x, y] : {std::pair {0, 0}, {50, 50}, {599, 399}, {450, 350}})
        EXPECT_EQ(shown.At(100 + x, 100 + y), Rgb(back)) << x << "," << y;
    ::DestroyWindow(frame);
}

// A paint left in pieces (each piece draws a band and leaves the rest invalid for a paint of its
// own, the toolkit's events served between) reaches the X server with its last piece: the bands
// show together. Pixels held for a paint that is not due any more (the rest validated) show at
// the loop's next turn.
TEST_F(ScreenPathTest, APaintInPiecesShowsOnTheScreenWithItsLastPiece)
{
    constexpr int kBands = 3, kBand = 100;
    COLORREF colour = RGB(0, 0, 200);
    bool pieces = false;
    int next = 0; // the band the next piece draws
    BOOL held = FALSE;
    qvtest::MessageRecorder rec;
    HWND pane = 0;
    PaintWith(rec, pane, [&](HWND h, HDC dc) {
        HBRUSH brush = CreateSolidBrush(colour);
        const int from = pieces ? next : 0, to = pieces ? next + 1 : kBands;
        RECT band {0, from * kBand, 600, to * kBand};
        FillRect(dc, &band, brush);
        DeleteObject(brush);
        if (pieces && ++next < kBands) {
            RECT rest {0, next * kBand, 600, kBands * kBand};
            ::InvalidateRect(h, &rest, FALSE);
            held = QvShowWithNextPaint(h);
        }
    });
    HWND frame = rec.Create(0, WS_POPUP | WS_VISIBLE);
    ::SetWindowPos(frame, 0, 100, 100, 600, kBands * kBand, SWP_NOZORDER);
    pane = rec.Create(frame, WS_CHILD | WS_VISIBLE);
    ::SetWindowPos(pane, 0, 0, 0, 600, kBands * kBand, SWP_NOZORDER);
    Settle();
    auto bands = [&] {
        qvtest::ShownImage shot = qvtest::ScreenShot(g_xDisplay);
        std::vector<uint32_t> out;
        for (int b = 0; b < kBands; ++b)
            out.push_back(shot.At(100 + 300, 100 + b * kBand + kBand / 2));
        return out;
    };
    const uint32_t blue = Rgb(RGB(0, 0, 200)), red = Rgb(RGB(200, 0, 0)), green = Rgb(RGB(0, 160, 0));
    ASSERT_EQ(bands(), (std::vector<uint32_t> {blue, blue, blue}));
    EXPECT_FALSE(QvShowWithNextPaint(pane)) << "outside a paint";

    // Red in three pieces, the toolkit's paints done after each. The screen is looked at after the
    // first piece only: a look takes longer than the 50 ms a paint is held at most.
    colour = RGB(200, 0, 0);
    pieces = true;
    next = 0;
    ::InvalidateRect(pane, nullptr, FALSE);
    for (int piece = 0; piece < kBands; ++piece) {
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, pane, WM_PAINT, WM_PAINT, PM_REMOVE)) << piece;
        DispatchMessageW(&msg);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        if (piece < kBands - 1) {
            EXPECT_TRUE(held) << piece;
        }
        if (piece == 0) {
            ServerDone();
            EXPECT_EQ(bands(), (std::vector<uint32_t> {blue, blue, blue})) << "after the first piece";
        }
    }
    ServerDone();
    EXPECT_EQ(bands(), (std::vector<uint32_t> {red, red, red})) << "after the last piece";

    // Green: the first piece, then the rest validated: its band shows at the loop's next turn.
    colour = RGB(0, 160, 0);
    next = 0;
    ::InvalidateRect(pane, nullptr, FALSE);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, pane, WM_PAINT, WM_PAINT, PM_REMOVE));
    DispatchMessageW(&msg);
    ::ValidateRect(pane, nullptr);
    Settle();
    EXPECT_EQ(bands(), (std::vector<uint32_t> {green, red, red}));
    ::DestroyWindow(frame);
}

TEST_F(ScreenPathTest, APaintShowsAtItsEndAndSendsTheScreenOnlyThePixelsItChanged)
{
    COLORREF spot = RGB(0, 0, 200);
    qvtest::MessageRecorder rec;
    HWND pane = 0;
    PaintWith(rec, pane, [&](HWND, HDC dc) {
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200)), square = CreateSolidBrush(spot);
        RECT all {0, 0, 600, 300}, inside {50, 50, 90, 90};
        FillRect(dc, &all, blue);
        FillRect(dc, &inside, square);
        DeleteObject(blue);
        DeleteObject(square);
    });
    HWND frame = rec.Create(0, WS_POPUP | WS_VISIBLE);
    ::SetWindowPos(frame, 0, 100, 100, 600, 300, SWP_NOZORDER);
    pane = rec.Create(frame, WS_CHILD | WS_VISIBLE);
    ::SetWindowPos(pane, 0, 0, 0, 600, 300, SWP_NOZORDER);
    Settle();

    // A mark on the server's side alone: written into the backing store and flushed, then the
    // store given back its own pixels without a flush. Pixels of the window sent again would
    // cover it.
    auto* widget = static_cast<QWidget*>(QvWindowWidget(frame));
    ASSERT_TRUE(widget);
    QWidget* top = widget->window();
    QBackingStore* store = top->backingStore();
    ASSERT_TRUE(store && store->paintDevice() && store->paintDevice()->devType() == QInternal::Image);
    auto* pixels = static_cast<QImage*>(store->paintDevice());
    const QRect mark(400, 200, 10, 10);
    const QImage kept = pixels->copy(mark);
    for (int y = mark.top(); y <= mark.bottom(); ++y)
        for (int x = mark.left(); x <= mark.right(); ++x)
            pixels->setPixel(x, y, 0xFFFF00FFu);
    store->flush(QRegion(mark), top->windowHandle());
    ServerDone();
    const uint32_t magenta = 0xFF00FF, blue = Rgb(RGB(0, 0, 200)), red = Rgb(RGB(200, 0, 0));
    ASSERT_EQ(qvtest::ScreenShot(g_xDisplay).At(100 + 405, 100 + 205), magenta);
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            pixels->setPixel(mark.left() + x, mark.top() + y, kept.pixel(x, y));

    // The whole pane painted again, its square red: the paint's end shows it, no toolkit paint
    // run, and sends nothing of what stayed as it was.
    spot = RGB(200, 0, 0);
    ::InvalidateRect(pane, nullptr, FALSE);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, pane, WM_PAINT, WM_PAINT, PM_REMOVE));
    DispatchMessageW(&msg);
    ServerDone();
    qvtest::ShownImage shot = qvtest::ScreenShot(g_xDisplay);
    EXPECT_EQ(shot.At(100 + 70, 100 + 70), red) << "the square, shown at the paint's end";
    EXPECT_EQ(shot.At(100 + 300, 100 + 150), blue);
    EXPECT_EQ(shot.At(100 + 405, 100 + 205), magenta) << "pixels that did not change are not sent again";
    ::DestroyWindow(frame);
}

TEST_F(ScreenPathTest, AWindowShownWithItsPaintDueShowsNothingOfItsImageBeforeThePaint)
{
    const COLORREF blue = RGB(0, 0, 200), red = RGB(200, 0, 0), green = RGB(0, 160, 0);
    qvtest::MessageRecorder rec;
    HWND frame = 0, pane = 0;
    COLORREF paneColour = red;
    rec.SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT& r) {
        if ((h != frame && h != pane) || (m != WM_PAINT && m != WM_ERASEBKGND))
            return false;
        RECT rc;
        ::GetClientRect(h, &rc);
        if (m == WM_ERASEBKGND) {
            // The pane's erase is its image before its paint.
            HBRUSH brush = CreateSolidBrush(h == frame ? blue : green);
            FillRect((HDC)wp, &rc, brush);
            DeleteObject(brush);
            r = 1;
            return true;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (h == pane) {
            HBRUSH brush = CreateSolidBrush(paneColour);
            FillRect(dc, &rc, brush);
            DeleteObject(brush);
        }
        EndPaint(h, &ps);
        r = 0;
        return true;
    });
    frame = rec.Create(0, WS_POPUP | WS_VISIBLE);
    ::SetWindowPos(frame, 0, 100, 100, 600, 300, SWP_NOZORDER);
    pane = rec.Create(frame, WS_CHILD);
    ::SetWindowPos(pane, 0, 100, 50, 200, 100, SWP_NOZORDER);
    Settle();
    auto at = [](int x, int y) { return qvtest::ScreenShot(g_xDisplay).At(100 + x, 100 + y); };
    ASSERT_EQ(at(200, 100), Rgb(blue));

    // Shown, and the toolkit's paint of its widget before the pane's WM_PAINT: the screen stays
    // as it was there; the paint then shows the pane.
    auto* widget = static_cast<QWidget*>(QvWindowWidget(pane));
    ASSERT_TRUE(widget);
    ::ShowWindow(pane, SW_SHOW);
    widget->repaint();
    ServerDone();
    EXPECT_EQ(at(200, 100), Rgb(blue)) << "the pane's image before its paint reached the screen";
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, pane, WM_PAINT, WM_PAINT, PM_REMOVE));
    DispatchMessageW(&msg);
    ServerDone();
    EXPECT_EQ(at(200, 100), Rgb(red));

    // Hidden and shown again, its paint then validated: no paint comes, and the screen ends with
    // what the pane's image holds.
    ::ShowWindow(pane, SW_HIDE);
    Settle();
    ASSERT_EQ(at(200, 100), Rgb(blue));
    ::ShowWindow(pane, SW_SHOW);
    widget->repaint();
    ::ValidateRect(pane, nullptr);
    Settle();
    EXPECT_EQ(at(200, 100), qvtest::ShownPixels(pane).At(100, 50)) << "the screen shows what the pane holds";
    ::DestroyWindow(frame);
}

// A frame that has shown a browser is shown as the toolkit composes it (the browser draws through
// the graphics library), from the toolkit's own copy of the frame's pixels: what its windows drew
// and sent straight to the server stays on the screen through the toolkit's next composition of
// the frame, made at an expose (a dialog over it closed) or at a paint of the toolkit's own.
TEST_F(ScreenPathTest, WhatAWindowDrewStaysOnTheScreenThroughTheCompositionOfAFrameThatShowedABrowser)
{
    const COLORREF blue = RGB(0, 0, 200), red = RGB(200, 0, 0), green = RGB(0, 160, 0);
    qvtest::MessageRecorder rec;
    HWND pane = 0, other = 0;
    FillOnErase(rec, [&](HWND h) -> std::optional<COLORREF> {
        if (h == other)
            return green;
        return h == pane ? std::optional<COLORREF>(blue) : std::nullopt;
    });
    HWND frame = rec.Create(0, WS_POPUP | WS_VISIBLE);
    ::SetWindowPos(frame, 0, 100, 100, 600, 400, SWP_NOZORDER);
    pane = rec.Create(frame, WS_CHILD | WS_VISIBLE);
    ::SetWindowPos(pane, 0, 10, 10, 300, 380, SWP_NOZORDER);
    other = rec.Create(frame, WS_CHILD | WS_VISIBLE);
    ::SetWindowPos(other, 0, 320, 10, 270, 100, SWP_NOZORDER);
    CWebBrowser2 browser;
    ASSERT_TRUE(browser.Create(u"", WS_CHILD | WS_VISIBLE, CRect(320, 120, 590, 390), CWnd::FromHandle(frame), 1));
    ASSERT_TRUE(browser.Navigate(u"about:blank"));
    auto* top = static_cast<QWidget*>(QvWindowWidget(frame));
    ASSERT_TRUE(top);
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] { return top->windowHandle() && top->windowHandle()->surfaceType() != QSurface::RasterSurface; }, 15000))
        << "the browser has the toolkit compose the frame";
    qvtest::PumpUntil([] { return false; }, 500);
    Settle();
    auto at = [](int x, int y) { return qvtest::ScreenShot(g_xDisplay).At(100 + x, 100 + y); };
    ASSERT_EQ(at(100, 300), Rgb(blue));

    HDC dc = ::GetDC(pane);
    RECT all {0, 0, 300, 380};
    HBRUSH redBrush = CreateSolidBrush(red);
    FillRect(dc, &all, redBrush);
    DeleteObject(redBrush);
    ::ReleaseDC(pane, dc);
    ServerDone();
    ASSERT_EQ(at(100, 300), Rgb(red)) << "shown at the release";

    HWND dialog = rec.Create(frame, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    ::SetWindowPos(dialog, 0, 100 + 50, 100 + 20, 150, 100, SWP_NOZORDER);
    Settle();
    ::DestroyWindow(dialog);
    Settle();
    qvtest::ShownImage exposed = qvtest::ScreenShot(g_xDisplay);
    EXPECT_EQ(exposed.At(100 + 100, 100 + 60), Rgb(red)) << "where the dialog was";
    EXPECT_EQ(exposed.At(100 + 100, 100 + 300), Rgb(red)) << "where it was not";
    EXPECT_EQ(exposed.At(100 + 400, 100 + 50), Rgb(green));

    static_cast<QWidget*>(QvWindowWidget(other))->repaint();
    Settle();
    qvtest::ShownImage painted = qvtest::ScreenShot(g_xDisplay);
    EXPECT_EQ(painted.At(100 + 100, 100 + 300), Rgb(red)) << "after a paint of the toolkit's elsewhere";
    EXPECT_EQ(painted.At(100 + 400, 100 + 50), Rgb(green));
    if (painted.At(100 + 100, 100 + 300) != Rgb(red) || exposed.At(100 + 100, 100 + 300) != Rgb(red))
        qvtest::SaveShot(painted, "xvfb_composed_frame");
    browser.DestroyWindow();
    ::DestroyWindow(frame);
}
