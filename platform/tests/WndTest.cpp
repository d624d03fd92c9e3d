// Visible windows: message sequences, geometry, painting into retained images, parenting,
// the class library's message maps, and input through the toolkit's event path.
#include <gtest/gtest.h>
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "platform/Wnd.h"
#include "platform/PaintWhileHidden.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

// Messages of one window, only those of the kinds in `keep`.
std::vector<RecordedMsg> Only(const std::vector<RecordedMsg>& all, std::initializer_list<UINT> keep)
{
    std::vector<RecordedMsg> out;
    for (const auto& m : all)
        for (UINT k : keep)
            if (m.message == k)
                out.push_back(m);
    return out;
}

} // namespace

TEST(WndMessages, CreateShowPaintSequence)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(top);
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_TRUE(rec.Matches(top, {{WM_NCCREATE, sent},
                                  {WM_NCCALCSIZE, sent | wparam, FALSE},
                                  {WM_CREATE, sent},
                                  {WM_SIZE, sent | wparam | lparam, SIZE_RESTORED, MAKELPARAM(100, 100)},
                                  {WM_MOVE, sent | lparam, 0, MAKELPARAM(0, 0)},
                                  {WM_SHOWWINDOW, sent | wparam | lparam, TRUE, 0},
                                  {WM_WINDOWPOSCHANGING, sent},
                                  {WM_NCACTIVATE, sent | wparam, TRUE},
                                  {WM_ACTIVATE, sent | wparam, WA_ACTIVE},
                                  {WM_SETFOCUS, sent},
                                  {WM_WINDOWPOSCHANGED, sent}}));
    rec.Clear();
    PumpMessages();
    EXPECT_TRUE(rec.Matches(top, {{WM_PAINT, posted}, {WM_ERASEBKGND, sent}}));

    // A child created visible: no WM_SHOWWINDOW, and its parent hears of it.
    rec.Clear();
    HWND child = rec.Create(top, WS_CHILD | WS_VISIBLE, nullptr, (HMENU)7);
    EXPECT_TRUE(rec.Matches(child, {{WM_NCCREATE, sent},
                                    {WM_NCCALCSIZE, sent},
                                    {WM_CREATE, sent},
                                    {WM_SIZE, sent},
                                    {WM_MOVE, sent},
                                    {WM_WINDOWPOSCHANGING, sent},
                                    {WM_WINDOWPOSCHANGED, sent}}));
    EXPECT_TRUE(rec.Matches(top, {{WM_PARENTNOTIFY, sent | wparam | lparam, MAKEWPARAM(WM_CREATE, 7), (LPARAM)child}}));
    EXPECT_EQ(GetDlgItem(top, 7), child);
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(GetParent(child), top);

    // Hiding, then showing again.
    rec.Clear();
    ShowWindow(child, SW_HIDE);
    EXPECT_TRUE(rec.Matches(
        child, {{WM_SHOWWINDOW, sent | wparam, FALSE}, {WM_WINDOWPOSCHANGING, sent}, {WM_WINDOWPOSCHANGED, sent}}));
    EXPECT_FALSE(IsWindowVisible(child));
    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(child));
}

TEST(WndMessages, SizeMoveAndInvalidation)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    HWND child = rec.Create(top, WS_CHILD | WS_VISIBLE | WS_BORDER, nullptr, (HMENU)1);
    PumpMessages();
    rec.Clear();
    MoveWindow(child, 10, 20, 50, 40, TRUE);
    EXPECT_TRUE(rec.Matches(child, {{WM_WINDOWPOSCHANGING, sent},
                                    {WM_WINDOWPOSCHANGED, sent},
                                    {WM_MOVE, sent | lparam, 0, MAKELPARAM(11, 21)},
                                    {WM_SIZE, sent | wparam | lparam, SIZE_RESTORED, MAKELPARAM(48, 38)}}));
    RECT rc;
    GetClientRect(child, &rc);
    EXPECT_EQ(rc.right, 48);
    EXPECT_EQ(rc.bottom, 38);
    GetWindowRect(child, &rc);
    RECT tr;
    GetWindowRect(top, &tr);
    EXPECT_EQ(rc.left - tr.left, 10);
    EXPECT_EQ(rc.right - rc.left, 50);
    POINT p {0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, tr.left + 11);
    MapWindowPoints(child, top, &p, 1);
    ScreenToClient(top, &p);

    // Invalidation: one WM_PAINT for any number of invalidations; UpdateWindow paints now.
    PumpMessages();
    rec.Clear();
    RECT a {0, 0, 5, 5}, b {10, 10, 20, 20};
    InvalidateRect(child, &a, FALSE);
    InvalidateRect(child, &b, FALSE);
    EXPECT_TRUE(GetUpdateRect(child, &rc, FALSE));
    EXPECT_EQ(rc.right, 20);
    UpdateWindow(child);
    EXPECT_FALSE(GetUpdateRect(child, &rc, FALSE));
    PumpMessages();
    EXPECT_TRUE(rec.Matches(child, {{WM_PAINT, sent}})); // no erase asked, and no second paint
    rec.Clear();
    InvalidateRect(child, nullptr, TRUE);
    ValidateRect(child, nullptr);
    PumpMessages();
    EXPECT_TRUE(rec.Matches(child, {}));

    // WM_ERASEBKGND's result decides fErase.
    rec.SetHandler([](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m == WM_ERASEBKGND) {
            r = 1;
            return true;
        }
        return false;
    });
    InvalidateRect(child, nullptr, TRUE);
    PAINTSTRUCT ps;
    BeginPaint(child, &ps);
    EXPECT_FALSE(ps.fErase);
    EXPECT_EQ(ps.rcPaint.right, 48);
    EndPaint(child, &ps);
    DestroyWindow(top);
}

TEST(WndMessages, FocusAndActivation)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    HWND a = rec.Create(top, WS_CHILD | WS_VISIBLE, nullptr, (HMENU)1);
    HWND b = rec.Create(top, WS_CHILD | WS_VISIBLE, nullptr, (HMENU)2);
    EXPECT_EQ(GetActiveWindow(), top);
    SetFocus(a);
    rec.Clear();
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_TRUE(rec.Matches({{WM_KILLFOCUS, sent | wparam, (WPARAM)b}, {WM_SETFOCUS, sent | wparam, (WPARAM)a}}));
    EXPECT_EQ(rec.MessagesOf(a).at(0).message, (UINT)WM_KILLFOCUS);
    // Hiding the focus window gives the focus to its parent.
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(GetFocus(), top);
    // A disabled window takes no focus.
    EnableWindow(a, FALSE);
    EXPECT_FALSE(IsWindowEnabled(a));
    SetFocus(a);
    EXPECT_EQ(GetFocus(), top);
    DestroyWindow(top);
    EXPECT_EQ(GetFocus(), (HWND)0);
}

TEST(WndMessages, CaptureWithoutButtonTakesEveryMouseMessage)
{
    MessageRecorder rec;
    HWND a = rec.Create(0, WS_POPUP | WS_VISIBLE);
    HWND b = rec.Create(0, WS_POPUP | WS_VISIBLE);
    MoveWindow(b, 200, 0, 100, 100, TRUE);
    PumpMessages();
    SetCapture(a);
    EXPECT_EQ(GetCapture(), a);
    rec.Clear();
    MouseMove(b, 5, 6);
    Click(b, 7, 8);
    Click(b, 9, 10, 2);
    Wheel(b, 1, 1, -120);
    const UINT mouse[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                          WM_RBUTTONUP, WM_MOUSEWHEEL,  WM_SETCURSOR};
    EXPECT_TRUE(
        Only(rec.MessagesOf(b), {mouse[0], mouse[1], mouse[2], mouse[3], mouse[4], mouse[5], mouse[6]}).empty());
    EXPECT_TRUE(rec.Matches(a, {{WM_MOUSEMOVE, posted | wparam | lparam, 0, MAKELPARAM(205, 6)},
                                {WM_LBUTTONDOWN, posted | wparam | lparam, MK_LBUTTON, MAKELPARAM(207, 8)},
                                {WM_LBUTTONUP, posted | lparam, 0, MAKELPARAM(207, 8)},
                                {WM_RBUTTONDOWN, posted | lparam, 0, MAKELPARAM(209, 10)},
                                {WM_RBUTTONUP, posted | lparam, 0, MAKELPARAM(209, 10)},
                                {WM_CONTEXTMENU, sent | optional},
                                {WM_MOUSEWHEEL, posted | wparam, MAKEWPARAM(0, (WORD)(short)-120)}}));
    rec.Clear();
    ReleaseCapture();
    EXPECT_TRUE(rec.Matches(a, {{WM_CAPTURECHANGED, sent | lparam, 0, 0}}));
    rec.Clear();
    Click(b, 7, 8);
    EXPECT_EQ(Only(rec.MessagesOf(b), {WM_LBUTTONDOWN}).size(), 1u);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(WndPaint, XorTwiceOutsidePaintRestoresPixels)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    PumpMessages();
    HDC dc = GetDC(top);
    for (int i = 0; i < 100; i += 7) {
        HBRUSH br = CreateSolidBrush(RGB(i * 2, 255 - i, (i * 37) & 255));
        RECT r {i, 0, i + 7, 100};
        FillRect(dc, &r, br);
        DeleteObject(br);
    }
    ReleaseDC(top, dc);
    auto before = ClientPixels(top);
    for (int pass = 0; pass < 2; ++pass) {
        CClientDC cdc(CWnd::FromHandle(top));
        cdc.SetROP2(R2_XORPEN);
        CPen pen(PS_DOT, 1, RGB(0x5A, 0xC3, 0x3C));
        CPen* old = cdc.SelectObject(&pen);
        cdc.SelectStockObject(NULL_BRUSH);
        cdc.Rectangle(10, 10, 80, 70);
        cdc.MoveTo(0, 0);
        cdc.LineTo(99, 73);
        cdc.Ellipse(20, 20, 60, 90);
        cdc.SelectObject(old);
        if (pass == 0) {
            EXPECT_NE(ClientPixels(top), before);
        }
    }
    EXPECT_EQ(ClientPixels(top), before);
    SaveWindowPng(top, "WndPaint_Xor");
    DestroyWindow(top);
}

// ScrollDC moves what the DC shows, also across a child that splits it into several rectangles,
// and answers what no pixel moved into (the column and rows that came in, and what came from
// under the child).
TEST(WndPaint, ScrollDcMovesTheShownPixelsAndAnswersWhatItUncovered)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    HWND child = rec.Create(top, WS_CHILD | WS_VISIBLE);
    SetWindowPos(child, 0, 40, 40, 20, 20, SWP_NOZORDER);
    PumpMessages();
    auto pattern = [](int x, int y) { return uint32_t((x * 2) << 16 | (y * 2) << 8 | 7); };
    HDC dc = GetDC(top);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            SetPixel(dc, x, y, RGB(x * 2, y * 2, 7));
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    RECT box {};
    ASSERT_TRUE(ScrollDC(dc, 3, 5, nullptr, nullptr, uncovered, &box));
    ReleaseDC(top, dc);
    auto px = ClientPixels(top);
    auto under = [](int x, int y) { return x >= 40 && x < 60 && y >= 40 && y < 60; };
    int checked = 0;
    for (int y = 5; y < 100; ++y)
        for (int x = 3; x < 100; ++x)
            if (!under(x, y) && !under(x - 3, y - 5)) {
                ASSERT_EQ(px[size_t(y * 100 + x)] & 0xFFFFFF, pattern(x - 3, y - 5)) << x << "," << y;
                ++checked;
            }
    EXPECT_GT(checked, 8000);
    EXPECT_TRUE(PtInRegion(uncovered, 1, 50)) << "the columns that came in";
    EXPECT_TRUE(PtInRegion(uncovered, 50, 2)) << "the rows that came in";
    EXPECT_TRUE(PtInRegion(uncovered, 61, 62)) << "from under the child";
    EXPECT_FALSE(PtInRegion(uncovered, 80, 80));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    DeleteObject(uncovered);
    DestroyWindow(top);
}

// A DC kept across a resize of its window draws its next text into the window's new image (the
// painter its texts were drawn with painted on the image let go): the pixels of a DC taken anew.
TEST(WndPaint, TextAfterAResizeOfAKeptDcLandsInTheNewImage)
{
    auto draw = [](bool kept) {
        MessageRecorder rec;
        HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
        PumpMessages();
        HDC dc = GetDC(top);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 0));
        RECT all {0, 0, 100, 100};
        FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
        TextOutW(dc, 4, 4, u"12.34", 5);
        if (!kept) {
            ReleaseDC(top, dc);
        }
        SetWindowPos(top, 0, 0, 0, 160, 120, SWP_NOMOVE | SWP_NOZORDER);
        if (!kept)
            dc = GetDC(top);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 0));
        RECT wide {0, 0, 160, 120};
        FillRect(dc, &wide, HBRUSH(GetStockObject(BLACK_BRUSH)));
        TextOutW(dc, 110, 90, u"-5.67", 5);
        ReleaseDC(top, dc);
        auto px = ClientPixels(top);
        DestroyWindow(top);
        return px;
    };
    const auto kept = draw(true), anew = draw(false);
    ASSERT_EQ(kept.size(), size_t(160 * 120));
    EXPECT_TRUE(kept == anew);
    size_t text = 0;
    for (size_t i = 0; i < kept.size(); ++i)
        if ((kept[i] & 0xFFFFFF) == 0xFFFF00) {
            EXPECT_GE(int(i % 160), 105) << "only the text drawn after the resize";
            ++text;
        }
    EXPECT_GT(text, 10u);
}

namespace {

double ResidentMb()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

uint32_t At(HWND hwnd, int x, int y)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    return ClientPixels(hwnd)[size_t(y * rc.right + x)] & 0xFFFFFF;
}

uint32_t Rgb(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

// The given windows paint what they are asked to in `colour` (read at each paint) and are noted
// in `painted`, in order.
void FillOnPaint(MessageRecorder& rec, std::vector<HWND> windows, const COLORREF& colour, std::vector<HWND>& painted)
{
    rec.SetHandler([windows, &colour, &painted](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_PAINT || std::find(windows.begin(), windows.end(), h) == windows.end())
            return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        painted.push_back(h);
        HBRUSH br = CreateSolidBrush(colour);
        FillRect(dc, &ps.rcPaint, br);
        DeleteObject(br);
        EndPaint(h, &ps);
        r = 0;
        return true;
    });
}

} // namespace

// A window's pixels take memory only once it shows them, and only where no child covers them:
// hidden pages of a program and frames filled by their views cost nothing.
TEST(WndImage, MemoryOnlyForPixelsShown)
{
    MessageRecorder rec;
    PumpMessages();
    double before = ResidentMb();
    std::vector<HWND> hidden;
    for (int i = 0; i < 40; ++i) { // 40 x 1600 x 1000 pixels: 256 MB if each had its image
        HWND h = rec.Create(0, WS_POPUP);
        MoveWindow(h, 0, 0, 1600, 1000, TRUE);
        hidden.push_back(h);
    }
    PumpMessages();
    EXPECT_LT(ResidentMb() - before, 40.0);
    for (HWND h : hidden)
        DestroyWindow(h);

    // Three windows stacked, each filling its parent's client area: only the innermost one's
    // pixels (and the toolkit's own copy of the screen) are kept, 2 x 6.4 MB, not 4 x 6.4 MB.
    before = ResidentMb();
    HWND top = rec.Create(0, WS_POPUP);
    MoveWindow(top, 0, 0, 1600, 1000, TRUE);
    HWND middle = rec.Create(top, WS_CHILD | WS_VISIBLE);
    MoveWindow(middle, 0, 0, 1600, 1000, TRUE);
    HWND inner = rec.Create(middle, WS_CHILD | WS_VISIBLE);
    MoveWindow(inner, 0, 0, 1600, 1000, TRUE);
    ShowWindow(top, SW_SHOW);
    PumpMessages();
    HDC dc = GetDC(inner);
    RECT all {0, 0, 1600, 1000};
    HBRUSH br = CreateSolidBrush(RGB(10, 200, 30));
    FillRect(dc, &all, br);
    DeleteObject(br);
    ReleaseDC(inner, dc);
    PumpMessages();
    double shown = ResidentMb();
    EXPECT_LT(shown - before, 19.0);

    // Hidden, the pixels are kept a moment for an image shown in their place: shown again at
    // once, every window inside is painted whole on them, no fresh memory taken.
    ShowWindow(top, SW_HIDE);
    PumpMessages();
    rec.Clear();
    ShowWindow(top, SW_SHOW);
    PumpMessages();
    EXPECT_TRUE(rec.Matches(inner, {{WM_PAINT, posted}, {WM_ERASEBKGND, sent}}));
    EXPECT_LT(ResidentMb() - shown, 3.0);
    // Hidden for good, they go within two seconds.
    ShowWindow(top, SW_HIDE);
    PumpFor(2500);
    EXPECT_GT(shown - ResidentMb(), 5.0);
    DestroyWindow(top);
}

namespace {

HWND CreateAt(MessageRecorder& rec, HWND parent, DWORD style, int x, int y, int width, int height)
{
    HWND h = rec.Create(parent, style);
    MoveWindow(h, x, y, width, height, TRUE);
    return h;
}

long MinorFaults()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

} // namespace

// A page swapping two units: one a frame around a frame of panes (the frames write their borders
// and little else), the other drawn whole. Back on the first unit, every window takes its own
// pixels again: no page of them is fresh (a frame given the inner frame's pixels wrote its border
// over pages never touched, one fault for each of ~1,200).
TEST(WndImage, APageSwappedBackTakesNoFreshPages)
{
    MessageRecorder rec;
    HWND top = CreateAt(rec, 0, WS_POPUP | WS_VISIBLE, 0, 0, 1500, 1000);
    HWND unit = CreateAt(rec, top, WS_CHILD | WS_VISIBLE, 0, 0, 1404, 880);
    HWND frame = CreateAt(rec, unit, WS_CHILD | WS_VISIBLE, 1, 1, 1402, 878);
    HWND upper = CreateAt(rec, frame, WS_CHILD | WS_VISIBLE, 0, 0, 1402, 490);
    HWND lower = CreateAt(rec, frame, WS_CHILD | WS_VISIBLE, 0, 490, 1402, 386); // two rows of the frame show
    HWND other = CreateAt(rec, top, WS_CHILD, 0, 0, 1404, 880);
    const COLORREF colour = RGB(30, 90, 150);
    std::vector<HWND> painted;
    FillOnPaint(rec, {upper, lower, other}, colour, painted);
    PumpMessages();
    ASSERT_EQ(At(lower, 100, 100), 0x1E5A96u);
    auto swap = [&](HWND hide, HWND show) {
        ShowWindow(hide, SW_HIDE);
        ShowWindow(show, SW_SHOW);
        PumpMessages();
    };
    swap(unit, other);
    ASSERT_EQ(At(other, 700, 400), 0x1E5A96u);
    painted.clear();
    const long before = MinorFaults();
    swap(other, unit);
    const long faults = MinorFaults() - before;
    EXPECT_EQ(At(upper, 700, 300), 0x1E5A96u);
    EXPECT_EQ(At(lower, 700, 300), 0x1E5A96u);
    EXPECT_EQ(painted.size(), 2u); // both panes painted whole again
    EXPECT_LT(faults, 300);
    DestroyWindow(top);
}

// The system's rule for uncovered parts: a child hidden or moved away leaves its parent's area
// to be erased and painted again, not whatever was under it.
TEST(WndImage, UncoveredParentAreaIsPaintedAgain)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    HWND child = rec.Create(top, WS_CHILD | WS_VISIBLE);
    MoveWindow(child, 10, 20, 30, 40, TRUE);
    PumpMessages();
    std::vector<RECT> painted;
    rec.SetHandler([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (h != top || m != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        painted.push_back(ps.rcPaint);
        HBRUSH br = CreateSolidBrush(RGB(200, 0, 0));
        FillRect(dc, &ps.rcPaint, br);
        DeleteObject(br);
        EndPaint(h, &ps);
        r = 0;
        return true;
    });
    ShowWindow(child, SW_HIDE);
    PumpMessages();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].left, 10);
    EXPECT_EQ(painted[0].top, 20);
    EXPECT_EQ(painted[0].right, 40);
    EXPECT_EQ(painted[0].bottom, 60);
    EXPECT_EQ(At(top, 25, 40), 0xC80000u);

    // Moved: the part left behind is painted, the part now covered is not.
    ShowWindow(child, SW_SHOW);
    PumpMessages();
    painted.clear();
    MoveWindow(child, 20, 20, 30, 40, TRUE);
    PumpMessages();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].left, 10);
    EXPECT_EQ(painted[0].right, 20);
    DestroyWindow(top);
}

// A page swapping its units hides one child and shows another in its place in one turn of the
// loop: the one shown has none of the hidden one's pixels (where it paints nothing it has its
// background), and a child hidden with nothing in its place leaves the parent's background, even
// where the parent's paint draws nothing.
TEST(WndImage, AWindowShownInAHiddenOnesPlaceHasNoneOfItsPixels)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    MoveWindow(top, 0, 0, 400, 300, TRUE);
    HWND a = rec.Create(top, WS_CHILD | WS_VISIBLE);
    MoveWindow(a, 200, 0, 200, 300, TRUE);
    HWND b = 0;
    // Each paints the left half of what it is asked to paint, in its colour.
    rec.SetHandler([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_PAINT || (h != a && h != b && h != top))
            return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        rc.right = h == a ? rc.right : rc.right / 2;
        HBRUSH br = CreateSolidBrush(h == a ? RGB(200, 0, 0) : h == b ? RGB(0, 160, 0) : RGB(0, 0, 180));
        FillRect(dc, &rc, br);
        DeleteObject(br);
        EndPaint(h, &ps);
        r = 0;
        return true;
    });
    PumpMessages();
    ASSERT_EQ(At(a, 150, 100), 0xC80000u);
    ASSERT_EQ(At(top, 100, 100), 0x0000B4u);

    ShowWindow(a, SW_HIDE);
    b = rec.Create(top, WS_CHILD);
    MoveWindow(b, 200, 0, 200, 300, TRUE);
    ShowWindow(b, SW_SHOW);
    PumpMessages();
    EXPECT_EQ(At(b, 50, 100), 0x00A000u);
    EXPECT_EQ(At(b, 150, 100), 0xFFFFFFu); // the class has no brush: white, as a fresh image

    ShowWindow(b, SW_HIDE);
    PumpMessages();
    EXPECT_EQ(At(top, 100, 100), 0x0000B4u);
    EXPECT_EQ(At(top, 300, 200), 0xFFFFFFu);
    DestroyWindow(top);
}

namespace {

// Counts the toolkit's paints of a widget: each one composes the window's pixels anew into the
// top-level window's store, to be sent to the screen.
struct PaintCount : QObject
{
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        n += e->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// A layout putting side-by-side panes on top in turn, and the frame erasing what the panes leave
// of it, change no pane's pixels: no pane is composed again (a page switch sent the whole window
// to the screen for it). Panes that overlap show the new order at once.
TEST(WndImage, RestackingAndErasingAroundPanesComposeNoPaneUnlessTheyOverlap)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    MoveWindow(top, 0, 0, 300, 100, TRUE);
    std::vector<HWND> panes;
    for (int i = 0; i < 3; ++i) {
        panes.push_back(rec.Create(top, WS_CHILD | WS_VISIBLE));
        MoveWindow(panes.back(), 10 + 100 * i, 10, 80, 80, TRUE);
    }
    const COLORREF frameColour = RGB(0, 0, 180), paneColours[3] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(200, 200, 0)};
    rec.SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT& r) {
        if (m != WM_ERASEBKGND)
            return false;
        auto pane = std::find(panes.begin(), panes.end(), h);
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH br = CreateSolidBrush(pane == panes.end() ? frameColour : paneColours[pane - panes.begin()]);
        FillRect((HDC)wp, &rc, br);
        DeleteObject(br);
        r = 1;
        return true;
    });
    InvalidateRect(top, nullptr, TRUE);
    for (HWND p : panes)
        InvalidateRect(p, nullptr, TRUE);
    PumpMessages();
    PaintCount counts[3];
    for (int i = 0; i < 3; ++i)
        static_cast<QWidget*>(QvWindowWidget(panes[i]))->installEventFilter(&counts[i]);
    auto shown = [&](int x, int y) {
        QImage all = static_cast<QWidget*>(QvWindowWidget(top))->grab().toImage();
        return all.pixel(x, y) & 0xFFFFFFu;
    };

    for (int pass = 0; pass < 2; ++pass)
        for (HWND p : panes)
            SetWindowPos(p, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    InvalidateRect(top, nullptr, TRUE);
    PumpMessages();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(counts[i].n, 0) << "pane " << i;
    EXPECT_EQ(GetWindow(top, GW_CHILD), panes[2]) << "the last put on top is first";
    EXPECT_EQ(shown(5, 5), Rgb(frameColour));
    EXPECT_EQ(shown(150, 50), Rgb(paneColours[1]));

    // A paint of the frame drawing many pieces around the panes (dots along its edges): every
    // piece shows, still no pane is composed.
    const COLORREF dot = RGB(250, 250, 250);
    rec.SetHandler([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_PAINT || h != top)
            return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        for (int x = 0; x < 300; x += 10) {
            SetPixel(dc, x, 2, dot);
            SetPixel(dc, x + 5, 95, dot);
        }
        EndPaint(h, &ps);
        r = 0;
        return true;
    });
    for (PaintCount& c : counts)
        c.n = 0; // grabbing the window above painted them
    InvalidateRect(top, nullptr, FALSE);
    PumpMessages();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(counts[i].n, 0) << "pane " << i;
    EXPECT_EQ(shown(0, 2), Rgb(dot));
    EXPECT_EQ(shown(290, 2), Rgb(dot));
    EXPECT_EQ(shown(295, 95), Rgb(dot));
    EXPECT_EQ(shown(3, 2), Rgb(frameColour));

    // Pane 1 over pane 0, then pane 0 put on top: the overlap shows pane 0.
    MoveWindow(panes[1], 50, 10, 80, 80, TRUE);
    PumpMessages();
    EXPECT_EQ(shown(70, 50), Rgb(paneColours[1]));
    SetWindowPos(panes[0], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    PumpMessages();
    EXPECT_EQ(shown(70, 50), Rgb(paneColours[0]));
    EXPECT_EQ(shown(120, 50), Rgb(paneColours[1]));
    DestroyWindow(top);
}

// A window covered whole by siblings above it (or inside a window covered so) shows nothing: it
// takes no paint when invalidated, and is painted with what it holds now once a hide, move or
// restack uncovers it.
TEST(WndImage, CoveredWindowPaintsOnlyWhenUncovered)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    MoveWindow(top, 0, 0, 200, 100, TRUE);
    HWND below = rec.Create(top, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    MoveWindow(below, 0, 0, 200, 100, TRUE);
    HWND pane = rec.Create(below, WS_CHILD | WS_VISIBLE);
    MoveWindow(pane, 10, 10, 50, 50, TRUE);
    HWND cover = rec.Create(top, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    MoveWindow(cover, 0, 0, 200, 100, TRUE);
    PumpMessages();
    COLORREF colour = RGB(200, 0, 0);
    std::vector<HWND> painted;
    FillOnPaint(rec, {below, pane}, colour, painted);
    struct Case
    {
        const char* how;
        std::function<void()> cover, uncover;
    };
    std::vector<Case> cases {
        {"raised", [&] { SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         [&] { SetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
        {"hidden", [&] { SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW); },
         [&] { ShowWindow(cover, SW_HIDE); }},
        {"moved", [&] { SetWindowPos(cover, HWND_TOP, 0, 0, 200, 100, SWP_SHOWWINDOW); },
         [&] { MoveWindow(cover, 100, 0, 100, 100, TRUE); }},
    };
    int round = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.cover();
        PumpMessages();
        painted.clear();
        colour = RGB(0, 40 * ++round, 200);
        InvalidateRect(below, nullptr, TRUE);
        InvalidateRect(pane, nullptr, TRUE);
        UpdateWindow(pane);
        PumpMessages();
        EXPECT_TRUE(painted.empty());

        c.uncover();
        PumpMessages();
        EXPECT_EQ(std::count(painted.begin(), painted.end(), pane), 1);
        EXPECT_EQ(std::count(painted.begin(), painted.end(), below), 1);
        EXPECT_EQ(At(pane, 5, 5), Rgb(colour));
        EXPECT_EQ(At(below, 5, 5), Rgb(colour));
    }

    // Covered in part, a window paints as before.
    MoveWindow(cover, 100, 0, 100, 100, TRUE);
    SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    PumpMessages();
    painted.clear();
    InvalidateRect(pane, nullptr, TRUE);
    PumpMessages();
    EXPECT_EQ(painted, std::vector<HWND> {pane});
    DestroyWindow(top);
}

// A window hidden after it was invalidated (a page swapping its units hides one just after the
// stock changed) takes no paint while hidden, nor do its children; its show paints it once.
TEST(WndImage, HiddenWindowTakesNoPaintAskedBeforeItsHide)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    MoveWindow(top, 0, 0, 200, 100, TRUE);
    HWND unit = rec.Create(top, WS_CHILD | WS_VISIBLE);
    MoveWindow(unit, 0, 0, 200, 100, TRUE);
    HWND pane = rec.Create(unit, WS_CHILD | WS_VISIBLE);
    MoveWindow(pane, 10, 10, 50, 50, TRUE);
    PumpMessages();
    COLORREF colour = RGB(0, 120, 200);
    std::vector<HWND> painted;
    FillOnPaint(rec, {unit, pane}, colour, painted);

    InvalidateRect(unit, nullptr, TRUE);
    InvalidateRect(pane, nullptr, TRUE);
    ShowWindow(unit, SW_HIDE);
    PumpMessages();
    EXPECT_TRUE(painted.empty());

    colour = RGB(200, 60, 0);
    ShowWindow(unit, SW_SHOW);
    PumpMessages();
    EXPECT_EQ(std::count(painted.begin(), painted.end(), unit), 1);
    EXPECT_EQ(std::count(painted.begin(), painted.end(), pane), 1);
    EXPECT_EQ(At(unit, 100, 80), Rgb(colour));
    EXPECT_EQ(At(pane, 5, 5), Rgb(colour));
    DestroyWindow(top);
}

// A hidden top-level window painted while hidden: its windows take their paints into their images
// (again when invalidated meanwhile), its show needs no paint of them and shows the pixels of the
// last paint; once shown, hiding it stops its paints as for any hidden window.
TEST(WndImage, PaintedWhileHiddenShowsWithoutAPaint)
{
    MessageRecorder rec;
    HWND top = rec.Create(0, WS_POPUP);
    MoveWindow(top, 0, 0, 200, 100, FALSE);
    HWND pane = rec.Create(top, WS_CHILD | WS_VISIBLE);
    MoveWindow(pane, 10, 10, 50, 50, FALSE);
    HWND hiddenPane = rec.Create(top, WS_CHILD);
    MoveWindow(hiddenPane, 100, 10, 50, 50, FALSE);
    COLORREF colour = RGB(200, 0, 0);
    std::vector<HWND> painted;
    FillOnPaint(rec, {pane, hiddenPane}, colour, painted);
    PumpMessages();
    EXPECT_TRUE(painted.empty()) << "hidden, nothing paints";
    EXPECT_FALSE(QvPaintWhileHidden(pane)) << "a child";

    ASSERT_TRUE(QvPaintWhileHidden(top));
    PumpMessages();
    EXPECT_EQ(painted, std::vector<HWND> {pane}) << "a hidden child of it paints not";
    EXPECT_EQ(At(pane, 5, 5), Rgb(colour));

    // New data while hidden: painted again, still hidden.
    painted.clear();
    colour = RGB(0, 120, 200);
    InvalidateRect(pane, nullptr, TRUE);
    PumpMessages();
    EXPECT_EQ(painted, std::vector<HWND> {pane});
    EXPECT_FALSE(IsWindowVisible(pane));

    painted.clear();
    ShowWindow(top, SW_SHOWNA);
    PumpMessages();
    EXPECT_TRUE(painted.empty()) << "the show paints nothing again";
    QImage shown = static_cast<QWidget*>(QvWindowWidget(top))->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(15, 15) & 0xFFFFFFu, Rgb(colour)) << "the screen shows the last paint";
    EXPECT_FALSE(QvPaintWhileHidden(top)) << "shown";

    ShowWindow(top, SW_HIDE);
    PumpMessages();
    InvalidateRect(pane, nullptr, TRUE);
    PumpMessages();
    EXPECT_TRUE(painted.empty()) << "shown once, it paints while hidden no more";
    DestroyWindow(top);
}

// Sizing keeps the pixels that stay, whether the window grows past what it had or comes back
// within it, and what is new starts as the background, never as pixels shown before.
TEST(WndImage, SizingKeepsPixelsThatStay)
{
    MessageRecorder rec;
    rec.SetHandler([](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_PAINT && m != WM_ERASEBKGND)
            return false;
        r = 0; // paints nothing: what shows is what the window layer kept
        if (m == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            EndPaint(h, &ps);
        }
        return true;
    });
    HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE);
    PumpMessages();
    HDC dc = GetDC(top);
    RECT r {0, 0, 100, 100};
    HBRUSH br = CreateSolidBrush(RGB(0, 0, 250));
    FillRect(dc, &r, br);
    DeleteObject(br);
    ReleaseDC(top, dc);
    int step = 0;
    for (SIZE s : {SIZE {300, 200}, SIZE {60, 50}, SIZE {250, 150}, SIZE {2000, 1200}}) {
        MoveWindow(top, 0, 0, s.cx, s.cy, TRUE);
        PumpMessages();
        EXPECT_EQ(At(top, 0, 0), 0x0000FAu) << s.cx;
        EXPECT_EQ(At(top, 59, 49), 0x0000FAu) << s.cx;
        if (s.cx > 100) {
            EXPECT_EQ(At(top, s.cx - 1, s.cy - 1), 0xFFFFFFu) << s.cx; // the background
        }
        if (step++ >= 2) { // cut off by the 60 x 50 size: gone, not back from before
            EXPECT_EQ(At(top, 80, 20), 0xFFFFFFu) << s.cx;
        } else if (step == 1) {
            EXPECT_EQ(At(top, 80, 20), 0x0000FAu) << s.cx;
        }
    }
    DestroyWindow(top);
}

namespace {

// How many pixels of the top-level window's backing store differ from what the painter draws of
// its windows (-1 without a store).
int PixelsNotDrawn(QWidget* w)
{
    auto* store = w->backingStore() ? dynamic_cast<QImage*>(w->backingStore()->paintDevice()) : nullptr;
    if (!store)
        return -1;
    const QImage shown = store->copy(w->rect()).convertToFormat(QImage::Format_RGB32);
    const QImage drawn = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != drawn.size())
        return -1;
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            wrong += shown.pixel(x, y) != drawn.pixel(x, y);
    return wrong;
}

} // namespace

// The toolkit's paint copies each window's image into the top-level window's backing store:
// what lands there, a frame's border around its panes included (a region of several
// rectangles), is what the painter draws of the same windows elsewhere.
TEST(WndImage, BackingStoreHoldsWhatThePainterDraws)
{
    MessageRecorder rec;
    rec.SetHandler([](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_PAINT)
            return false;
        // A pattern that shows any pixel put in another place, per window.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        const int salt = int(uintptr_t(h) % 97);
        for (int y = ps.rcPaint.top; y < ps.rcPaint.bottom; ++y)
            for (int x = ps.rcPaint.left; x < ps.rcPaint.right; x += 3)
                SetPixel(dc, x, y, RGB((x * 7 + salt) & 255, (y * 5) & 255, (x + y + salt * 3) & 255));
        EndPaint(h, &ps);
        r = 0;
        return true;
    });
    HWND top = CreateAt(rec, 0, WS_POPUP | WS_VISIBLE, 0, 0, 160, 120);
    CreateAt(rec, top, WS_CHILD | WS_VISIBLE, 3, 2, 70, 100);
    HWND right = CreateAt(rec, top, WS_CHILD | WS_VISIBLE, 76, 2, 82, 60);
    CreateAt(rec, right, WS_CHILD | WS_VISIBLE, 10, 12, 30, 20);
    PumpMessages();

    auto* w = static_cast<QWidget*>(QvWindowWidget(top));
    ASSERT_NE(w, nullptr);
    w->repaint(); // the whole window, in the store
    EXPECT_EQ(PixelsNotDrawn(w), 0);
    auto* store = w->backingStore() ? dynamic_cast<QImage*>(w->backingStore()->paintDevice()) : nullptr;
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->pixel(160 - 1, 119) & 0xFFFFFFu, At(top, 159, 119)); // the border, from the top's image
    DestroyWindow(top);
}

// Between the windows' own writes into the store (each compared with what the store holds), the
// toolkit writes there too: its paint of the whole window, a widget of its own shown over a window
// and hidden again, a child moved with its pixels, a window's pixels scrolled. After each, what
// the windows draw anew shows whole: the store holds what the painter draws of them.
TEST(WndImage, TheStoreHoldsTheWindowsAfterTheToolkitWroteThere)
{
    MessageRecorder rec;
    int shade = 0;
    std::map<HWND, COLORREF> solid; // windows painted in one colour
    rec.SetHandler([&shade, &solid](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        const int salt = int(uintptr_t(h) % 97) + shade;
        if (auto it = solid.find(h); it != solid.end()) {
            HBRUSH br = CreateSolidBrush(it->second);
            FillRect(dc, &ps.rcPaint, br);
            DeleteObject(br);
        } else {
            for (int y = ps.rcPaint.top; y < ps.rcPaint.bottom; ++y)
                for (int x = ps.rcPaint.left; x < ps.rcPaint.right; ++x)
                    SetPixel(dc, x, y, RGB((x * 7 + salt) & 255, (y * 5) & 255, (x + y + salt * 3) & 255));
        }
        EndPaint(h, &ps);
        r = 0;
        return true;
    });
    HWND top = CreateAt(rec, 0, WS_POPUP | WS_VISIBLE, 0, 0, 160, 120);
    HWND left = CreateAt(rec, top, WS_CHILD | WS_VISIBLE, 3, 2, 70, 100);
    HWND right = CreateAt(rec, top, WS_CHILD | WS_VISIBLE, 76, 2, 60, 50);
    PumpMessages();
    auto* w = static_cast<QWidget*>(QvWindowWidget(top));
    ASSERT_NE(w, nullptr);
    auto redraw = [](HWND h) {
        InvalidateRect(h, nullptr, FALSE);
        UpdateWindow(h);
        PumpMessages();
    };
    auto storeHoldsTheWindows = [&](const char* step) { EXPECT_EQ(PixelsNotDrawn(w), 0) << step; };
    w->repaint();
    redraw(left);
    redraw(right);
    storeHoldsTheWindows("drawn");

    {
        QLabel over(w);
        over.setAutoFillBackground(true);
        over.setStyleSheet("background: #ff00ff");
        over.setGeometry(10, 10, 40, 30);
        over.show();
        PumpMessages();
        over.hide();
        PumpMessages();
    }
    redraw(left);
    storeHoldsTheWindows("a widget of the toolkit's shown over a window and hidden");

    // The child, red, moved onto the blue top window: in the store its red pixels were moved
    // there, where the top's blue ones were written before. Blue itself now, it shows blue.
    solid[top] = RGB(0, 0, 255);
    solid[right] = RGB(255, 0, 0);
    redraw(top);
    redraw(right);
    SetWindowPos(right, 0, 90, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    storeHoldsTheWindows("a child moved");
    solid[right] = RGB(0, 0, 255);
    redraw(right);
    storeHoldsTheWindows("a child moved, then drawn anew");
    solid.clear();

    shade = 40;
    w->repaint();
    redraw(left);
    redraw(right);
    storeHoldsTheWindows("the toolkit's paint of the whole window, then drawn anew");

    ScrollWindow(left, 0, -10, nullptr, nullptr);
    UpdateWindow(left);
    PumpMessages();
    storeHoldsTheWindows("a window's pixels scrolled");
    redraw(left);
    storeHoldsTheWindows("a window's pixels scrolled, then drawn anew");
    DestroyWindow(top);
}

namespace {

class CTrackWnd : public CWnd
{
public:
    bool* postNcDestroyed = nullptr;
    std::vector<CString> log;
    int created = 0;
    CPoint lastDown;
    UINT lastKey = 0;
    UINT lastChar = 0;
    int wheel = 0;
    int commands = 0;
    UINT rangeId = 0;
    UINT notifyCode = 0;
    bool eatReturn = false;

    void PostNcDestroy() override
    {
        if (postNcDestroyed)
            *postNcDestroyed = true;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (eatReturn && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
            return TRUE;
        return CWnd::PreTranslateMessage(msg);
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        ++created;
        return CWnd::OnCreate(cs);
    }
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        dc.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
    }
    afx_msg void OnLButtonDown(UINT, CPoint pt) { lastDown = pt; }
    afx_msg void OnLButtonDblClk(UINT, CPoint pt) { lastDown = CPoint(-pt.x, -pt.y); }
    afx_msg void OnKeyDown(UINT ch, UINT, UINT) { lastKey = ch; }
    afx_msg void OnChar(UINT ch, UINT, UINT) { lastChar = ch; }
    afx_msg BOOL OnMouseWheel(UINT, short delta, CPoint)
    {
        wheel += delta;
        return TRUE;
    }
    afx_msg LRESULT OnUser(WPARAM w, LPARAM l) { return LRESULT(w + l); }
    afx_msg LRESULT OnRegistered(WPARAM w, LPARAM) { return LRESULT(w * 2); }
    afx_msg void OnCmd() { ++commands; }
    afx_msg void OnRange(UINT id) { rangeId = id; }
    afx_msg void OnUpdateCmd(CCmdUI* ui) { ui->Enable(FALSE); }
    afx_msg void OnClickNotify(NMHDR* nm, LRESULT* r)
    {
        notifyCode = nm->code;
        *r = 42;
    }
    DECLARE_MESSAGE_MAP()
};

UINT g_registered = RegisterWindowMessageW(u"QvWndTestRegistered");

BEGIN_MESSAGE_MAP(CTrackWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_USER + 5, &CTrackWnd::OnUser)
ON_REGISTERED_MESSAGE(g_registered, &CTrackWnd::OnRegistered)
ON_COMMAND(100, &CTrackWnd::OnCmd)
ON_COMMAND_RANGE(200, 210, &CTrackWnd::OnRange)
ON_UPDATE_COMMAND_UI(100, &CTrackWnd::OnUpdateCmd)
ON_NOTIFY(NM_CLICK, 5, &CTrackWnd::OnClickNotify)
END_MESSAGE_MAP()

class CPlainUi : public CCmdUI
{
public:
    bool enabled = true;
    void Enable(BOOL on) override
    {
        enabled = on;
        m_bEnableChanged = TRUE;
    }
};

} // namespace

TEST(WndClass, MessageMapDispatch)
{
    CTrackWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), u"track", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, 0, 0));
    EXPECT_EQ(w.created, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    EXPECT_EQ(CWnd::FromHandle(w.m_hWnd), &w);
    EXPECT_EQ(w.SendMessage(WM_USER + 5, 3, 4), 7);
    EXPECT_EQ(w.SendMessage(g_registered, 21), 42);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), 0);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(205, 0), 0);
    EXPECT_EQ(w.commands, 1);
    EXPECT_EQ(w.rangeId, 205u);
    EXPECT_FALSE(w.SendMessage(WM_COMMAND, MAKEWPARAM(300, 0), 0));
    NMHDR nm {w.m_hWnd, 5, NM_CLICK};
    EXPECT_EQ(w.SendMessage(WM_NOTIFY, 5, (LPARAM)&nm), 42);
    EXPECT_EQ(w.notifyCode, NM_CLICK);
    nm.code = NM_DBLCLK;
    EXPECT_EQ(w.SendMessage(WM_NOTIFY, 5, (LPARAM)&nm), 0);

    CPlainUi ui;
    ui.m_nID = 100;
    EXPECT_TRUE(ui.DoUpdate(&w, TRUE));
    EXPECT_FALSE(ui.enabled);
    CPlainUi none;
    none.m_nID = 999;
    EXPECT_FALSE(none.DoUpdate(&w, TRUE));
    EXPECT_FALSE(none.enabled); // no handler at all: disabled
    CPlainUi cmdOnly;
    cmdOnly.m_nID = 205;
    cmdOnly.DoUpdate(&w, TRUE);
    EXPECT_TRUE(cmdOnly.enabled); // a command handler keeps it enabled

    // Input through the toolkit: click, double click (the class has CS_DBLCLKS), keys, wheel.
    PumpMessages();
    Click(w.m_hWnd, 30, 40);
    EXPECT_EQ(w.lastDown, CPoint(30, 40));
    DoubleClick(w.m_hWnd, 5, 6);
    EXPECT_EQ(w.lastDown, CPoint(-5, -6));
    w.SetFocus();
    Key(w.m_hWnd, 'A', u"a");
    EXPECT_EQ(w.lastKey, (UINT)'A');
    EXPECT_EQ(w.lastChar, (UINT)'a');
    Key(w.m_hWnd, VK_F5);
    EXPECT_EQ(w.lastKey, (UINT)VK_F5);
    Key(w.m_hWnd, VK_NUMPAD3, u"3");
    EXPECT_EQ(w.lastKey, (UINT)VK_NUMPAD3);
    // A key eaten by PreTranslateMessage makes no character.
    w.eatReturn = true;
    w.lastChar = 0;
    w.lastKey = 0;
    Key(w.m_hWnd, VK_RETURN, u"\r");
    EXPECT_EQ(w.lastKey, 0u);
    EXPECT_EQ(w.lastChar, 0u);
    Wheel(w.m_hWnd, 10, 10, 240);
    EXPECT_EQ(w.wheel, 240);

    // Painting through the map: OnPaint draws into the retained image.
    w.Invalidate();
    w.UpdateWindow();
    CClientDC dc(&w);
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
    w.DestroyWindow();
    EXPECT_EQ(w.m_hWnd, (HWND)0);
}

TEST(WndClass, DoubleClicksOnlyWithClassStyle)
{
    struct Case
    {
        UINT classStyle;
        UINT second;
    } cases[] = {{CS_DBLCLKS, WM_LBUTTONDBLCLK}, {0, WM_LBUTTONDOWN}};
    for (const auto& c : cases) {
        MessageRecorder rec;
        HWND plain = rec.Create(0, WS_POPUP | WS_VISIBLE);
        SetClassLongPtrW(plain, GCL_STYLE, c.classStyle);
        PumpMessages();
        rec.Clear();
        DoubleClick(plain, 3, 3);
        auto downs = Only(rec.MessagesOf(plain), {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
        ASSERT_EQ(downs.size(), 2u);
        EXPECT_EQ(downs[0].message, (UINT)WM_LBUTTONDOWN);
        EXPECT_EQ(downs[1].message, c.second);
        DestroyWindow(plain);
        SetClassLongPtrW(rec.Create(), GCL_STYLE, 0);
    }
}

TEST(WndClass, SetParentSurvivesOldParent)
{
    bool childGone = false, p1Gone = false;
    CTrackWnd p1, p2, child;
    p1.postNcDestroyed = &p1Gone;
    child.postNcDestroyed = &childGone;
    ASSERT_TRUE(p1.CreateEx(0, nullptr, u"p1", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0));
    ASSERT_TRUE(p2.CreateEx(0, nullptr, u"p2", WS_POPUP | WS_VISIBLE, 150, 0, 100, 100, 0, 0));
    ASSERT_TRUE(child.Create(nullptr, u"unit", WS_CHILD | WS_VISIBLE, CRect(5, 5, 50, 50), &p1, 9));
    HWND ch = child.m_hWnd;
    EXPECT_EQ(child.SetParent(&p2), &p1);
    EXPECT_EQ(child.GetParent(), &p2);
    EXPECT_EQ(p2.GetDlgItem(9), &child);
    p1.DestroyWindow();
    EXPECT_TRUE(p1Gone);
    EXPECT_FALSE(childGone);
    EXPECT_TRUE(IsWindow(ch));
    EXPECT_EQ(child.m_hWnd, ch);
    EXPECT_TRUE(child.IsWindowVisible());
    RECT rc;
    child.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 155);
    SaveWindowPng(p2.m_hWnd, "WndClass_SetParent");
    p2.DestroyWindow();
    EXPECT_TRUE(childGone);
    EXPECT_EQ(child.m_hWnd, (HWND)0); // the object is intact and detached
}

TEST(WndFamily, PropsEnumAndFind)
{
    MessageRecorder rec;
    HWND top = CreateWindowExW(0, MessageRecorder::ClassName(), u"QvFindMe", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    HWND kid = rec.Create(top, WS_CHILD, nullptr, (HMENU)3);
    EXPECT_TRUE(SetPropW(top, u"key", (HANDLE)77));
    EXPECT_EQ(GetPropW(top, u"key"), (HANDLE)77);
    EXPECT_EQ(RemovePropW(top, u"key"), (HANDLE)77);
    EXPECT_EQ(GetPropW(top, u"key"), (HANDLE)0);
    EXPECT_EQ(FindWindowW(nullptr, u"QvFindMe"), top);
    EXPECT_EQ(FindWindowW(MessageRecorder::ClassName(), u"QvFindMe"), top);
    EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), (HWND)0);
    std::vector<HWND> seen;
    EnumWindows(
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        (LPARAM)&seen);
    EXPECT_NE(std::find(seen.begin(), seen.end(), top), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), kid), seen.end());
    EXPECT_EQ(GetWindow(top, GW_CHILD), kid);
    EXPECT_FALSE(IsWindowVisible(top));
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT desk;
    GetWindowRect(GetDesktopWindow(), &desk);
    EXPECT_GT(desk.right, 0);
    EXPECT_LE(work.right, desk.right);
    DestroyWindow(top);
    EXPECT_EQ(FindWindowW(nullptr, u"QvFindMe"), (HWND)0);
}
