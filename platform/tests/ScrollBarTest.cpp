// Standard window scroll bars: when they show, hide or disable, what they take from the client
// area, and what a user's clicks and drags on them send to the window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <vector>

#include "platform/Wnd.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

constexpr int kBar = 17; // SM_CXVSCROLL and SM_CYHSCROLL

struct Scroll
{
    UINT message;
    int code;
    int pos;
};

std::vector<Scroll> ScrollsOf(const MessageRecorder& rec, HWND hwnd)
{
    std::vector<Scroll> out;
    for (const auto& m : rec.MessagesOf(hwnd))
        if (m.message == WM_VSCROLL || m.message == WM_HSCROLL)
            out.push_back({m.message, LOWORD(m.wParam), (short)HIWORD(m.wParam)});
    return out;
}

std::vector<int> Codes(const std::vector<Scroll>& s)
{
    std::vector<int> c;
    for (const auto& x : s)
        c.push_back(x.code);
    return c;
}

// A 200x200 popup with the given scroll styles, range 0..100 and a page of 10 on each of its bars.
HWND MakeScrolled(MessageRecorder& rec, DWORD bars)
{
    HWND w = rec.Create(0, WS_POPUP | WS_VISIBLE | bars);
    SetWindowPos(w, 0, 0, 0, 200, 200, SWP_NOZORDER | SWP_NOMOVE);
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (!(bars & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)))
            continue; // setting a range would show the bar
        SCROLLINFO si {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
        SetScrollInfo(w, bar, &si, TRUE);
    }
    PumpMessages();
    return w;
}

RECT Client(HWND w)
{
    RECT rc;
    GetClientRect(w, &rc);
    return rc;
}

} // namespace

TEST(ScrollBars, RangeAndPageShowHideOrDisableTheBar)
{
    MessageRecorder rec;
    HWND w = MakeScrolled(rec, WS_VSCROLL);
    EXPECT_EQ(Client(w).right, 200 - kBar);

    struct Case
    {
        const char* what;
        UINT mask;
        int min, max;
        UINT page;
        int pos;
        bool shown;
        int wantPos;
    } cases[] = {
        // The system's search list: range 1..N, page R, shown only when N exceeds R.
        {"N equals R hides", SIF_RANGE | SIF_PAGE | SIF_POS, 1, 12, 12, 1, false, 1},
        {"N above R shows", SIF_RANGE | SIF_PAGE | SIF_POS, 1, 13, 12, 1, true, 1},
        {"position clamps to the last page", SIF_POS, 0, 0, 0, 50, true, 2},
        {"page alone never shows", SIF_PAGE, 0, 0, 20, 0, false, 1},
        {"range again shows", SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, true, 1},
        {"too little to scroll, kept but disabled", SIF_RANGE | SIF_DISABLENOSCROLL, 0, 5, 0, 0, true, 0},
        {"reversed range counts as none", SIF_RANGE, 9, 3, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCROLLINFO si {sizeof si, c.mask, c.min, c.max, c.page, c.pos, 0};
        int pos = SetScrollInfo(w, SB_VERT, &si, TRUE);
        bool shown = GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL;
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(pos, c.wantPos) << c.what;
        EXPECT_EQ(Client(w).right, c.shown ? 200 - kBar : 200) << c.what;
    }
    SCROLLINFO got {sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(w, SB_VERT, &got);
    EXPECT_EQ(got.nMin, 0);
    EXPECT_EQ(got.nMax, 0);
    DestroyWindow(w);
}

TEST(ScrollBars, ShowingABarResizesTheClientAndTellsTheWindow)
{
    MessageRecorder rec;
    HWND w = MakeScrolled(rec, 0);
    EXPECT_EQ(Client(w).right, 200);
    rec.Clear();
    ShowScrollBar(w, SB_BOTH, TRUE);
    EXPECT_TRUE(rec.Matches(w, {{WM_WINDOWPOSCHANGING, sent},
                                {WM_WINDOWPOSCHANGED, sent},
                                {WM_SIZE, sent | lparam, 0, MAKELPARAM(200 - kBar, 200 - kBar)}}));
    rec.Clear();
    ShowScrollBar(w, SB_BOTH, TRUE); // already shown: nothing happens
    EXPECT_TRUE(rec.MessagesOf(w).empty());
    ShowScrollBar(w, SB_HORZ, FALSE);
    RECT rc = Client(w);
    EXPECT_EQ(rc.right, 200 - kBar);
    EXPECT_EQ(rc.bottom, 200);
    // Setting a scrollable range shows a hidden bar.
    SCROLLINFO si {sizeof si, SIF_RANGE, 0, 10, 0, 0, 0};
    SetScrollInfo(w, SB_HORZ, &si, TRUE);
    EXPECT_EQ(Client(w).bottom, 200 - kBar);
    // A bordered child keeps its border outside the bar.
    HWND child = rec.Create(w, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL);
    EXPECT_EQ(Client(child).right, 100 - 2 - kBar);
    DestroyWindow(w);
}

TEST(ScrollBars, HitTestFindsTheBars)
{
    MessageRecorder rec;
    HWND w = MakeScrolled(rec, WS_VSCROLL | WS_HSCROLL);
    POINT origin {0, 0};
    ClientToScreen(w, &origin);
    struct
    {
        int x, y;
        LRESULT hit;
    } cases[] = {{10, 10, HTCLIENT},   {190, 10, HTVSCROLL}, {10, 190, HTHSCROLL},
                 {190, 190, HTBORDER}, {182, 182, HTCLIENT}, {250, 10, HTNOWHERE}};
    for (const auto& c : cases)
        EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(origin.x + c.x, origin.y + c.y)), c.hit)
            << c.x << "," << c.y;
    DestroyWindow(w);
}

TEST(ScrollBars, ClicksOnArrowsAndTrackSendScrollCodes)
{
    MessageRecorder rec;
    HWND w = MakeScrolled(rec, WS_VSCROLL | WS_HSCROLL);
    // Vertical bar: x 183..199, arrows 0..16 and 166..182 (the bar stops above the horizontal one),
    // thumb of 16 pixels at the top of the track.
    struct
    {
        int x, y;
        UINT message;
        int code;
    } cases[] = {
        {190, 180, WM_VSCROLL, SB_LINEDOWN},  {190, 5, WM_VSCROLL, SB_LINEUP},   {190, 120, WM_VSCROLL, SB_PAGEDOWN},
        {180, 190, WM_HSCROLL, SB_LINERIGHT}, {5, 190, WM_HSCROLL, SB_LINELEFT}, {120, 190, WM_HSCROLL, SB_PAGERIGHT},
    };
    for (const auto& c : cases) {
        rec.Clear();
        Click(w, c.x, c.y);
        auto s = ScrollsOf(rec, w);
        ASSERT_EQ(s.size(), 2u) << c.x << "," << c.y;
        EXPECT_EQ(s[0].message, c.message);
        EXPECT_EQ(s[0].code, c.code);
        EXPECT_EQ(s[1].code, SB_ENDSCROLL);
        // The window sees the non-client press, not a client one.
        auto all = rec.MessagesOf(w);
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const RecordedMsg& m) {
            return m.message == WM_NCLBUTTONDOWN && m.wParam == WPARAM(c.message == WM_VSCROLL ? HTVSCROLL : HTHSCROLL);
        }));
        EXPECT_FALSE(
            std::any_of(all.begin(), all.end(), [](const RecordedMsg& m) { return m.message == WM_LBUTTONDOWN; }));
    }
    // The window moves the thumb itself: page up now has room above it.
    SetScrollPos(w, SB_VERT, 50, TRUE);
    rec.Clear();
    Click(w, 190, 20);
    EXPECT_EQ(Codes(ScrollsOf(rec, w)), (std::vector<int> {SB_PAGEUP, SB_ENDSCROLL}));

    // A disabled bar sends nothing.
    SCROLLINFO si {sizeof si, SIF_RANGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    rec.Clear();
    Click(w, 190, 180);
    EXPECT_TRUE(ScrollsOf(rec, w).empty());
    DestroyWindow(w);
}

TEST(ScrollBars, DraggingTheThumbTracksThenSetsThePosition)
{
    MessageRecorder rec;
    HWND w = MakeScrolled(rec, WS_VSCROLL);
    // Track 17..182, thumb 16 pixels at 17..32.
    rec.Clear();
    MouseDown(w, 190, 24);
    SCROLLINFO si {sizeof si, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
    for (int y = 44; y <= 104; y += 20)
        MouseMove(w, 190, y, true);
    GetScrollInfo(w, SB_VERT, &si);
    EXPECT_GT(si.nTrackPos, 0);
    EXPECT_EQ(si.nPos, 0); // the window has not moved it
    MouseUp(w, 190, 104);
    auto s = ScrollsOf(rec, w);
    ASSERT_GE(s.size(), 3u);
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        EXPECT_EQ(s[i].code, SB_THUMBTRACK);
        if (i) {
            EXPECT_GT(s[i].pos, s[i - 1].pos);
        }
    }
    EXPECT_EQ(s[s.size() - 2].code, SB_THUMBPOSITION);
    EXPECT_EQ(s[s.size() - 2].pos, si.nTrackPos);
    EXPECT_EQ(s.back().code, SB_ENDSCROLL);
    // 80 pixels of 150 in the track: about half of the 91 positions.
    EXPECT_NEAR(si.nTrackPos, 80 * 91 / 150, 1);

    // Dragged to the end, the thumb stops at the last page.
    rec.Clear();
    MouseDown(w, 190, 24);
    MouseMove(w, 190, 400, true);
    MouseUp(w, 190, 400);
    s = ScrollsOf(rec, w);
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[s.size() - 2].pos, 91);
    DestroyWindow(w);
}

TEST(ScrollBars, AHeldArrowRepeatsUntilReleased)
{
    MessageRecorder rec;
    HWND w = MakeScrolled(rec, WS_VSCROLL);
    rec.Clear();
    MouseDown(w, 190, 195);
    QElapsedTimer t;
    t.start();
    while (ScrollsOf(rec, w).size() < 3 && t.elapsed() < 5000)
        PumpMessages();
    // Leaving the arrow pauses the repeat.
    MouseMove(w, 100, 100, true);
    size_t paused = ScrollsOf(rec, w).size();
    for (int i = 0; i < 5; ++i)
        PumpMessages();
    MouseUp(w, 100, 100);
    auto s = ScrollsOf(rec, w);
    ASSERT_GE(s.size(), 4u);
    for (size_t i = 0; i + 1 < s.size(); ++i)
        EXPECT_EQ(s[i].code, SB_LINEDOWN);
    EXPECT_EQ(s.back().code, SB_ENDSCROLL);
    EXPECT_EQ(s.size(), paused + 1);
    DestroyWindow(w);
}

TEST(ScrollBars, DrawnInTheFrame)
{
    MessageRecorder rec;
    HWND w = MakeScrolled(rec, WS_VSCROLL | WS_HSCROLL);
    auto thumbTop = [&] {
        std::string path = SaveWindowPng(w, "scrollbars");
        QImage img(QString::fromStdString(path));
        // The thumb is a raised face (button face colour) on the checkered track.
        for (int y = 17; y < 166; ++y)
            if (img.pixel(191, y) == img.pixel(191, y + 1) && img.pixel(190, y) == img.pixel(191, y) &&
                img.pixel(191, y + 2) == img.pixel(191, y))
                return y;
        return -1;
    };
    int top0 = thumbTop();
    EXPECT_GE(top0, 17);
    EXPECT_LE(top0, 19);
    SetScrollPos(w, SB_VERT, 91, TRUE);
    int top1 = thumbTop();
    EXPECT_GE(top1, 166 - 16 - 1);
    // The arrows carry their glyphs.
    QImage img(QString::fromStdString(SaveWindowPng(w, "scrollbars")));
    EXPECT_EQ(img.pixel(191, 7) & 0xFFFFFF, 0u);
    DestroyWindow(w);
}
