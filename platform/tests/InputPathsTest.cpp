// Input-method composition, mouse-leave tracking, the screen overlay and window pictures, all
// through the toolkit's real event and paint paths.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/Input.h"
#include "platform/Wnd.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

// UTF-8 lets the traces be written and compared as ordinary strings, Chinese text included.
std::string Utf8(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())).toStdString(); }

// The string ImmGetCompositionStringW gives for `index`, with the byte count it reports.
std::string ImeString(HWND hwnd, DWORD index)
{
    HIMC imc = ImmGetContext(hwnd);
    // Without a buffer the call reports the size in bytes. A char16_t takes two, so 4 bytes make a
    // string of two characters; zero or a negative result makes an empty one.
    LONG bytes = ImmGetCompositionStringW(imc, index, nullptr, 0);
    std::u16string s(size_t(bytes > 0 ? bytes / 2 : 0), u'\0');
    LONG copied = ImmGetCompositionStringW(imc, index, s.data(), DWORD(bytes));
    ImmReleaseContext(hwnd, imc);
    // Gives text such as "sz/4". A trailing "!" marks a second call that copied a different number
    // of bytes than the first one announced, which makes the trace comparison fail.
    return Utf8(s) + "/" + std::to_string(bytes) + (copied == bytes ? "" : "!");
}

// Records the IME path of the focus window as text, reading the composition strings the way a
// window procedure does while it handles WM_IME_COMPOSITION. The toolkit hands input-method
// events to the top-level window; the focus may be a child of it.
struct ImeTrace
{
    MessageRecorder rec;
    HWND top = 0;
    HWND hwnd = 0; // the focus
    std::vector<std::string> seen;

    explicit ImeTrace(bool focusChild = false)
    {
        top = rec.Create(0, WS_POPUP | WS_VISIBLE);
        hwnd = focusChild ? rec.Create(top, WS_CHILD | WS_VISIBLE, nullptr, (HMENU)1) : top;
        // The handler captures this and writes to seen, so a trace must stay where it was built
        // and not be copied or moved.
        rec.SetHandler([this](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT&) {
            // With the focus in a child, messages that reach the top-level window are left out, so
            // a trace fills up only if they arrive at the focus window.
            if (h != hwnd)
                return false;
            switch (m) {
            case WM_KEYDOWN: seen.push_back(wp == VK_PROCESSKEY ? "processkey" : "key:" + std::to_string(wp)); break;
            case WM_IME_STARTCOMPOSITION: seen.push_back("start"); break;
            case WM_IME_ENDCOMPOSITION: seen.push_back("end"); break;
            case WM_IME_COMPOSITION:
                // One message can carry both flags. The result is read first because it ends the
                // old composition before the new text begins: "result:指/2" then "comp:s/2".
                if (lp & GCS_RESULTSTR)
                    seen.push_back("result:" + ImeString(h, GCS_RESULTSTR));
                if (lp & GCS_COMPSTR)
                    seen.push_back("comp:" + ImeString(h, GCS_COMPSTR));
                break;
            case WM_IME_CHAR: seen.push_back("imechar:" + Utf8(std::u16string(1, char16_t(wp)))); break;
            case WM_CHAR: seen.push_back("char:" + Utf8(std::u16string(1, char16_t(wp)))); break;
            default: break;
            }
            return false; // DefWindowProc turns results into characters
        });
        PumpMessages();
        SetFocus(hwnd);
        // Drops whatever window creation and the focus change recorded, so a trace holds the
        // test's own steps.
        seen.clear();
    }
    // The body runs before the members are destroyed, so messages sent while the window goes down
    // still find rec and seen alive.
    ~ImeTrace() { DestroyWindow(top); }
};

// One step of an input method. A null commit means that nothing is committed, and an empty preedit
// that nothing is left composing; a step with both commits text and goes on with new text.
struct ImeStep
{
    const char16_t* preedit;
    const char16_t* commit;
};

} // namespace

TEST(InputIme, CompositionReachesFocusWindowAsImm32Delivers)
{
    struct Case
    {
        const char* name;
        std::vector<ImeStep> steps;
        std::vector<std::string> expected;
    } cases[] = {
        {"compose then commit",
         {{u"sz", nullptr}, {u"shangz", nullptr}, {u"", u"上证"}},
         {"processkey", "start", "comp:sz/4", "processkey", "comp:shangz/12", "processkey", "result:上证/4", "end",
          "imechar:上", "imechar:证", "char:上", "char:证"}},
        // Punctuation of a Chinese input method commits without composing first.
        {"commit alone", {{u"", u"，"}}, {"processkey", "start", "result:，/2", "end", "imechar:，", "char:，"}},
        // A commit that starts the next composition in the same step.
        {"commit and go on",
         {{u"zhi", nullptr}, {u"s", u"指"}, {u"", u"数"}},
         {"processkey", "start", "comp:zhi/6", "processkey", "result:指/2", "comp:s/2", "imechar:指", "char:指",
          "processkey", "result:数/2", "end", "imechar:数", "char:数"}},
        {"cancelled", {{u"ab", nullptr}, {u"", nullptr}}, {"processkey", "start", "comp:ab/4", "processkey", "end"}},
        // The toolkit's reset of an idle input method is no key at all.
        {"reset while idle", {{u"", nullptr}}, {}},
    };
    // Input is given to the top-level window in both rounds. The second round moves the focus to a
    // child and expects exactly the same trace there.
    for (bool focusChild : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (focusChild ? ", focus in a child" : ""));
            ImeTrace t(focusChild);
            for (const auto& s : c.steps)
                ImeCompose(t.top, s.preedit, s.commit);
            EXPECT_EQ(t.seen, c.expected);
            EXPECT_EQ(ImeString(t.hwnd, GCS_COMPSTR), "/0"); // nothing left composing
        }
}

TEST(InputIme, CompositionStringBytesAndShortBuffers)
{
    ImeTrace t;
    // No commit, so the text stays in composition and can be queried directly.
    ImeCompose(t.hwnd, u"上海", nullptr);
    HIMC imc = ImmGetContext(t.hwnd);
    ASSERT_TRUE(imc);
    EXPECT_EQ(ImmGetCompositionStringW(imc, GCS_COMPSTR, nullptr, 0), 4); // bytes, not characters
    // The cursor position counts characters, not bytes: 2 is the end of the two-character text.
    EXPECT_EQ(ImmGetCompositionStringW(imc, GCS_CURSORPOS, nullptr, 0), 2);
    char16_t buf[4] = {u'x', u'x', u'x', u'x'};
    // Three bytes have room for one two-byte character. The odd byte is not used, so buf[1] keeps
    // its x.
    EXPECT_EQ(ImmGetCompositionStringW(imc, GCS_COMPSTR, buf, 3), 2); // whole characters only
    EXPECT_EQ(buf[0], u'上');
    EXPECT_EQ(buf[1], u'x');
    EXPECT_EQ(ImmGetCompositionStringW(0, GCS_COMPSTR, buf, sizeof buf), -1);
    ImmReleaseContext(t.hwnd, imc);
    // Ends the open composition before the window is destroyed.
    ImeCompose(t.hwnd, u"", nullptr);
}

// Several steps can reach the window before its loop runs; each result still arrives once, in order.
TEST(InputIme, StepsQueuedBeforeTheLoopKeepTheirText)
{
    ImeTrace t;
    // Both commits are made before PumpMessages runs, so the second text must not replace the
    // first while messages for the first are still waiting.
    ImeCompose(t.hwnd, u"", u"上证", false);
    ImeCompose(t.hwnd, u"", u"指数", false);
    PumpMessages();
    // Counts WM_CHAR entries alone. "imechar:" entries do not start with "char:", so the same text
    // is not collected twice; substr(5) cuts off the prefix.
    std::string chars;
    for (const auto& s : t.seen)
        if (s.rfind("char:", 0) == 0)
            chars += s.substr(5);
    EXPECT_EQ(chars, "上证指数");
}

namespace {

// Two pop-up windows side by side, and a child in the first.
struct LeaveFixture
{
    MessageRecorder rec;
    HWND a = 0, b = 0, child = 0;
    LeaveFixture()
    {
        a = rec.Create(0, WS_POPUP | WS_VISIBLE);
        b = rec.Create(0, WS_POPUP | WS_VISIBLE);
        MoveWindow(b, 200, 0, 100, 100, TRUE);
        child = rec.Create(a, WS_CHILD | WS_VISIBLE, nullptr, (HMENU)1);
        // The child covers 50 to 89 on both axes, so the points (5, 5) and (6, 6) used in the
        // tests belong to the parent.
        MoveWindow(child, 50, 50, 40, 40, TRUE);
        PumpMessages();
    }
    ~LeaveFixture()
    {
        // A case may end with the capture still held, so it is released before the windows go.
        ReleaseCapture();
        DestroyWindow(a);
        DestroyWindow(b);
    }
    static BOOL Track(HWND hwnd, DWORD flags = TME_LEAVE)
    {
        TRACKMOUSEEVENT tme {sizeof tme, flags, hwnd, 0};
        return TrackMouseEvent(&tme);
    }
    size_t Leaves(HWND hwnd) const
    {
        size_t n = 0;
        for (const auto& m : rec.MessagesOf(hwnd))
            if (m.message == WM_MOUSELEAVE) {
                // The leave has to come through the message queue, so a directly sent one fails
                // here even when the count is right.
                EXPECT_TRUE(m.posted);
                ++n;
            }
        return n;
    }
};

} // namespace

TEST(InputMouseLeave, TrackedLeaveIsPostedOnce)
{
    using F = LeaveFixture;
    struct Case
    {
        const char* name;
        std::function<void(F&)> act;
        // A pointer to member, because the windows do not exist yet when the table is built: each
        // case gets its own fixture.
        HWND F::*watched;
        size_t leaves;
    } cases[] = {
        {"pointer leaves",
         [](F& f) {
             MouseMove(f.a, 5, 5);
             F::Track(f.a);
             MouseLeave(f.a);
         },
         &F::a, 1},
        {"onto another window",
         [](F& f) {
             MouseMove(f.a, 5, 5);
             F::Track(f.a);
             MouseMove(f.b, 5, 5);
         },
         &F::a, 1},
        {"child onto its parent",
         [](F& f) {
             // The pointer stays inside the parent's area, yet going from the child to its parent
             // counts as leaving the child.
             MouseMove(f.child, 5, 5);
             F::Track(f.child);
             MouseMove(f.a, 5, 5);
         },
         &F::child, 1},
        {"not tracked",
         [](F& f) {
             MouseMove(f.a, 5, 5);
             MouseLeave(f.a);
             MouseMove(f.b, 5, 5);
         },
         &F::a, 0},
        {"cancelled",
         [](F& f) {
             MouseMove(f.a, 5, 5);
             F::Track(f.a);
             EXPECT_TRUE(F::Track(f.a, TME_LEAVE | TME_CANCEL));
             MouseLeave(f.a);
             MouseMove(f.b, 5, 5);
         },
         &F::a, 0},
        {"tracking ends with the leave",
         [](F& f) {
             // One request pays for one leave. The pointer comes back and leaves again without a
             // new request, so the count stays at 1.
             MouseMove(f.a, 5, 5);
             F::Track(f.a);
             MouseLeave(f.a);
             MouseMove(f.a, 6, 6);
             MouseLeave(f.a);
             MouseMove(f.b, 5, 5);
         },
         &F::a, 1},
        {"while captured",
         [](F& f) {
             // The capture is still held when the leaves are counted, so the leave is held back
             // and the count is 0.
             MouseMove(f.a, 5, 5);
             SetCapture(f.a);
             F::Track(f.a);
             MouseLeave(f.a);
             MouseMove(f.b, 5, 5);
         },
         &F::a, 0},
        // Asked for while the pointer is already elsewhere: the leave comes at once.
        {"pointer already elsewhere",
         [](F& f) {
             MouseMove(f.b, 5, 5);
             F::Track(f.a);
             PumpMessages();
         },
         &F::a, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        // Forgets messages from building the fixture, so the counts cover the case's own actions.
        f.rec.Clear();
        c.act(f);
        EXPECT_EQ(f.Leaves(f.*c.watched), c.leaves);
        // b is not tracked in any case, so it gets no leave even where the pointer moves onto it.
        EXPECT_EQ(f.Leaves(f.b), 0u);
    }
}

TEST(InputMouseLeave, QueryAndReleasedCapture)
{
    LeaveFixture f;
    MouseMove(f.a, 5, 5);
    LeaveFixture::Track(f.a);
    // TME_QUERY fills in the structure instead of starting anything: it reports the window and
    // flags of the request made just above.
    TRACKMOUSEEVENT q {sizeof q, TME_QUERY, 0, 0};
    ASSERT_TRUE(TrackMouseEvent(&q));
    EXPECT_EQ(q.hwndTrack, f.a);
    EXPECT_EQ(q.dwFlags, (DWORD)TME_LEAVE);
    // A structure size that is one byte short is refused, and the request for f.a stays in force
    // for the next step.
    TRACKMOUSEEVENT bad {sizeof bad - 1, TME_LEAVE, f.a, 0};
    EXPECT_FALSE(TrackMouseEvent(&bad));

    // The pointer left during a capture (a drag ending outside): the leave comes with the release.
    f.rec.Clear();
    // The request made before the query is still open. The capture holds its leave back, and the
    // release lets it through.
    SetCapture(f.a);
    MouseLeave(f.a);
    EXPECT_EQ(f.Leaves(f.a), 0u);
    ReleaseCapture();
    PumpMessages();
    EXPECT_EQ(f.Leaves(f.a), 1u);

    // Back over the window before the release: no leave.
    f.rec.Clear();
    MouseMove(f.a, 5, 5);
    LeaveFixture::Track(f.a);
    SetCapture(f.a);
    MouseLeave(f.a);
    MouseEnter(f.a, 6, 6);
    ReleaseCapture();
    PumpMessages();
    EXPECT_EQ(f.Leaves(f.a), 0u);
    // The request outlived the capture: the leave that was held back and then dropped did not use
    // it up, so this real one is delivered.
    MouseLeave(f.a);
    EXPECT_EQ(f.Leaves(f.a), 1u);
}

namespace {

// Paints the window through its widget in memory. The fixed format makes pictures comparable pixel
// by pixel; a window without a widget gives an empty image.
QImage Rendered(HWND hwnd)
{
    auto* w = static_cast<QWidget*>(QvWindowWidget(hwnd));
    return w ? w->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// Takes the longer way through a saved PNG file, so the picture checked is the one a person would
// open.
QImage RenderedPng(HWND hwnd, const std::string& name)
{
    std::string path = SaveWindowPng(hwnd, name);
    EXPECT_FALSE(path.empty());
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

// Cuts off the alpha byte. Inverting a pixel with ~ flips alpha too, so inverted colours can be
// compared only after this.
QRgb Rgb(QRgb p) { return p & 0xFFFFFFu; }

// A drag guide as the system's splitters and column headers draw it on the screen DC: an inverted
// frame and an XOR line, in screen coordinates.
void DrawGuide(HDC screen, POINT o)
{
    // R2_NOT and R2_XORPEN both undo themselves, so a second identical call removes the guide.
    // That holds where line and frame cross as well, since the order of the two does not matter.
    int oldRop = SetROP2(screen, R2_NOT);
    HGDIOBJ oldBrush = SelectObject(screen, GetStockObject(NULL_BRUSH));
    // Right and bottom are exclusive, so the frame runs over x 10 to 89 and y 10 to 69. The null
    // brush keeps the inside untouched.
    Rectangle(screen, o.x + 10, o.y + 10, o.x + 90, o.y + 70);
    SetROP2(screen, R2_XORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x5A, 0xC3, 0x3C));
    HGDIOBJ oldPen = SelectObject(screen, pen);
    MoveToEx(screen, o.x + 40, o.y, nullptr);
    // LineTo leaves out its end point, so the line covers y 0 to 99, the full height of the test
    // window.
    LineTo(screen, o.x + 40, o.y + 100);
    // The pen must be out of the DC before it is deleted below.
    SelectObject(screen, oldPen);
    SelectObject(screen, oldBrush);
    SetROP2(screen, oldRop);
    DeleteObject(pen);
}

} // namespace

TEST(InputScreenOverlay, XorGuideShowsOverWindowAndDrawsAwayExactly)
{
    using Draw = std::function<void(HDC)>;
    // A way to get a screen DC, from opening to release. The DC is gone when with returns, so the
    // guide has to outlive it, and the second draw removes it through a new DC.
    struct Way
    {
        const char* name;
        std::function<void(const Draw&)> with;
    } ways[] = {
        {"GetDC(0)",
         [](const Draw& d) {
             HDC dc = GetDC(0);
             ASSERT_TRUE(dc);
             d(dc);
             ReleaseDC(0, dc);
         }},
        {"CreateDC(DISPLAY)",
         [](const Draw& d) {
             HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
             ASSERT_TRUE(dc);
             d(dc);
             DeleteDC(dc);
         }},
        {"CWindowDC(nullptr)",
         [](const Draw& d) {
             CWindowDC dc(nullptr);
             ASSERT_TRUE(dc.GetSafeHdc());
             d(dc.GetSafeHdc());
         }},
    };
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    MoveWindow(top, 120, 80, 100, 100, TRUE);
    PumpMessages();
    HDC dc = GetDC(top);
    for (int i = 0; i < 100; i += 10) {
        // Ten stripes of different colours, so the inversion is tested against varied pixels; the
        // stripe at 10, for instance, is (20, 245, 114).
        HBRUSH br = CreateSolidBrush(RGB(i * 2, 255 - i, (i * 37) & 255));
        RECT r {i, 0, i + 10, 100};
        FillRect(dc, &r, br);
        DeleteObject(br);
    }
    ReleaseDC(top, dc);
    // A child under the guide's right edge: the guide shows over children as well.
    HWND child = rec.Create(top, WS_CHILD | WS_VISIBLE, nullptr, (HMENU)1);
    // The child covers x 60 to 89 and y 40 to 69, so the frame's right edge at x 89 crosses it
    // from y 40 down.
    MoveWindow(child, 60, 40, 30, 30, TRUE);
    PumpMessages();
    dc = GetDC(child);
    RECT cr {0, 0, 30, 30};
    HBRUSH cb = CreateSolidBrush(RGB(250, 240, 10));
    FillRect(dc, &cr, cb);
    DeleteObject(cb);
    ReleaseDC(child, dc);
    PumpMessages();
    POINT o {0, 0};
    // The guide is drawn in screen coordinates. With its origin at the window's client corner,
    // guide offsets equal pixel positions in the picture.
    ClientToScreen(top, &o);
    const QImage before = Rendered(top);
    const auto retained = ClientPixels(top);
    const auto childRetained = ClientPixels(child);
    ASSERT_EQ(before.size(), QSize(100, 100));
    // RGB(250, 240, 10), the child's colour: makes sure the child is in the picture before the
    // guide is drawn over it.
    ASSERT_EQ(Rgb(before.pixel(89, 50)), 0xFAF00Au);

    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        way.with([&](HDC screen) { DrawGuide(screen, o); });
        PumpMessages();
        QImage on = RenderedPng(top, "InputPaths_ScreenOverlay");
        ASSERT_EQ(on.size(), before.size());
        // The frame is the inverse of the window under it; the inside and outside are untouched.
        EXPECT_EQ(Rgb(on.pixel(10, 30)), Rgb(~before.pixel(10, 30)));
        // Above the child, where the same edge runs over the parent itself.
        EXPECT_EQ(Rgb(on.pixel(89, 30)), Rgb(~before.pixel(89, 30)));
        EXPECT_EQ(Rgb(on.pixel(60, 10)), Rgb(~before.pixel(60, 10)));
        EXPECT_EQ(Rgb(on.pixel(89, 50)), Rgb(~before.pixel(89, 50))); // over the child
        // Below the frame's bottom edge at y 69, so the XOR line alone has touched this pixel.
        EXPECT_EQ(Rgb(on.pixel(40, 90)), Rgb(before.pixel(40, 90) ^ 0x5AC33Cu));
        EXPECT_EQ(on.pixel(20, 30), before.pixel(20, 30));
        EXPECT_EQ(on.pixel(5, 5), before.pixel(5, 5));
        EXPECT_EQ(on.pixel(95, 95), before.pixel(95, 95));
        // The windows' own images know nothing of it.
        EXPECT_EQ(ClientPixels(top), retained);
        // The guide is kept apart from the pixels the windows hold, so painting them does not pick
        // it up.
        EXPECT_EQ(ClientPixels(child), childRetained);

        way.with([&](HDC screen) { DrawGuide(screen, o); });
        PumpMessages();
        // The whole picture must match, not just the sampled points. The next way also relies on
        // this, since it starts from the same picture.
        EXPECT_TRUE(Rendered(top) == before);
    }
    DestroyWindow(top);
}

TEST(InputWindowPicture, CaptionedWindowShowsWhatWasDrawn)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    MoveWindow(top, 40, 40, 160, 120, TRUE);
    HWND child = rec.Create(top, WS_CHILD | WS_VISIBLE, nullptr, (HMENU)1);
    MoveWindow(child, 80, 10, 50, 40, TRUE);
    PumpMessages();
    auto fill = [](HWND hwnd, COLORREF color) {
        // The client rectangle leaves out the caption and borders, so those keep what the toolkit
        // draws.
        RECT rc;
        GetClientRect(hwnd, &rc);
        HDC dc = GetDC(hwnd);
        HBRUSH br = CreateSolidBrush(color);
        FillRect(dc, &rc, br);
        DeleteObject(br);
        ReleaseDC(hwnd, dc);
    };
    // Moved and resized with its child inside: the child keeps its place.
    MoveWindow(top, 30, 50, 170, 130, TRUE);
    fill(top, RGB(200, 30, 30));
    // Filled after its parent, so the child's colour ends up on top even if the parent's fill
    // reaches into the child's area.
    fill(child, RGB(20, 160, 40));
    PumpMessages();

    QImage png = RenderedPng(top, "InputPaths_CaptionedWindow");
    RECT wr;
    GetWindowRect(top, &wr);
    // The picture covers the whole window with caption and borders, at the size after the move.
    ASSERT_EQ(png.size(), QSize(wr.right - wr.left, wr.bottom - wr.top));
    // Reads a pixel by client coordinates: the point goes to screen coordinates, then the window's
    // corner is subtracted to get its place in the picture. A child drawn in the wrong place would
    // therefore show the wrong colour.
    auto at = [&](HWND hwnd, int x, int y) {
        POINT p {x, y};
        ClientToScreen(hwnd, &p);
        return Rgb(png.pixel(p.x - wr.left, p.y - wr.top));
    };
    EXPECT_EQ(at(top, 5, 5), 0xC81E1Eu);
    // Beyond the child on both axes, towards the far corner of the client area.
    EXPECT_EQ(at(top, 150, 100), 0xC81E1Eu);
    EXPECT_EQ(at(child, 1, 1), 0x14A028u);
    // The last pixel of the 50x40 child; together with (1, 1) it checks the child's extent as well
    // as its position.
    EXPECT_EQ(at(child, 49, 39), 0x14A028u);
    EXPECT_EQ(at(top, 79, 20), 0xC81E1Eu); // just beside the child
    DestroyWindow(top);
}
