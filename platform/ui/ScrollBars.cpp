// Standard window scroll bars (WS_VSCROLL/WS_HSCROLL): their state, their place in the non-client
// area, drawing in the classic look, and tracking the mouse on them. Tracking is not a modal loop:
// while a bar is held, the input layer hands every mouse event to ScrollTrackMouse, and a timer
// repeats line and page steps as the system's would.
#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/ui/WindowLayer.h"

namespace qv::ui {
namespace {

// Keeps each bar's range, page and position in the window's VisibleWindow record and works out the
// geometry afresh for drawing, hit testing and dragging, so that what is painted and what the
// pointer hits agree. A press enters through ScrollStartTrack, which fills the shared g_track;
// mouse events and the timer then carry it on by sending WM_VSCROLL or WM_HSCROLL, and EndTrack
// closes it. The window moves its bar by answering with SetScrollInfo, which clamps the values and
// shows, hides or redraws the bar. Those messages run window code before they return, so g_track
// is updated before a send and may be empty after it.
constexpr int kMinThumb = 8;
constexpr int kFirstDelayMs = 200; // first repeat of a held arrow or page zone
constexpr int kRepeatMs = 50;

enum Part
{
    None,
    ArrowLow,
    PageLow,
    Thumb,
    PageHigh,
    ArrowHigh
};

// Geometry of one bar along its axis, in pixels from the bar's start.
struct Layout
{
    int length = 0;                 // whole bar
    int arrow = 0;                  // each arrow button
    int thumbPos = 0, thumbLen = 0; // thumbLen 0: no thumb
};

// How far the position can move above nMin. The last page must stay full, so the range 0..99 with
// a page of 10 gives 99 - 9 = 90, and positions run from 0 to 90. A page of 0 or 1 leaves the
// whole range.
int Span(const SCROLLINFO& s) { return s.nMax - s.nMin - std::max(0, int(s.nPage) - 1); }

bool Scrollable(const SCROLLINFO& s) { return Span(s) > 0; }

struct Track
{
    HWND hwnd = 0;
    int bar = SB_VERT;
    Part part = None;
    bool inside = false; // the pointer is still over the held part
    QPoint pointer;      // screen
    int grab = 0;        // pointer offset into the thumb
    // Position the dragged thumb stands for. It runs ahead of the stored nPos until the window
    // sets that itself.
    int trackPos = 0;
    QTimer* timer = nullptr;
};
// Only one bar can be held at a time, and hwnd 0 means that none is.
Track g_track;

// For a bar 200 long and 17 thick, with range 0..99, page 10 and pos 45: the track is 166, the
// thumb 166 * 10 / 100 = 16, and it starts at 17 + 150 * 45 / 90 = 92.
Layout LayoutOf(const VisibleWindow& v, int bar, int length, int thickness, int pos)
{
    Layout l;
    l.length = length;
    const SCROLLINFO& s = v.scroll[bar];
    // A bar too short for two full arrows splits its length between them: length 20 at thickness
    // 17 gives two arrows of 10 and no track.
    l.arrow = length < 2 * thickness ? length / 2 : thickness;
    int track = length - 2 * l.arrow;
    // The arrows are already set here, so a disabled bar still draws them and PartAt still reports
    // them.
    if (v.scrollDisabled[bar] || !Scrollable(s))
        return l;
    // The product is taken in 64 bits because a large page times the track would overflow an int.
    // Without a page size the thumb is as long as the bar is thick.
    int thumb = s.nPage ? int(int64_t(track) * s.nPage / (int64_t(s.nMax) - s.nMin + 1)) : thickness;
    thumb = std::max(thumb, kMinThumb);
    if (track < thumb || track < kMinThumb)
        return l;
    l.thumbLen = thumb;
    int span = Span(s);
    int at = std::clamp(pos, s.nMin, s.nMin + span) - s.nMin;
    // Only track - thumb pixels are free to move in, so the largest position puts the thumb's end
    // exactly against the high arrow.
    l.thumbPos = l.arrow + int(int64_t(track - thumb) * at / std::max(1, span));
    return l;
}

int Thickness(int bar) { return GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL); }

// While the thumb is held the bar shows the drag position, so the thumb follows the pointer even
// if the window leaves nPos alone until the drag ends.
int DisplayedPos(const VisibleWindow& v, int bar)
{
    if (g_track.hwnd == v.hwnd && g_track.bar == bar && g_track.part == Thumb)
        return g_track.trackPos;
    return v.scroll[bar].nPos;
}

Layout LayoutFor(const VisibleWindow& v, DWORD style, int bar)
{
    QRect r = ScrollBarRect(v, style, bar);
    return LayoutOf(v, bar, bar == SB_VERT ? r.height() : r.width(), Thickness(bar), DisplayedPos(v, bar));
}

// Rectangle of a span [from, to) along the bar.
QRect Along(const QRect& bar, int vertical, int from, int to)
{
    return vertical ? QRect(bar.left(), bar.top() + from, bar.width(), to - from)
                    : QRect(bar.left() + from, bar.top(), to - from, bar.height());
}

Part PartAt(const VisibleWindow& v, DWORD style, int bar, QPoint windowPt)
{
    QRect r = ScrollBarRect(v, style, bar);
    if (!r.contains(windowPt))
        return None;
    Layout l = LayoutFor(v, style, bar);
    int at = bar == SB_VERT ? windowPt.y() - r.top() : windowPt.x() - r.left();
    // The arrows are tested before thumbLen, as they exist without a thumb. Each zone starts at
    // its first pixel and ends before the next zone's first, so no pixel belongs to two.
    if (at < l.arrow)
        return ArrowLow;
    if (at >= l.length - l.arrow)
        return ArrowHigh;
    if (!l.thumbLen)
        return None; // a disabled or unscrollable track does nothing
    if (at < l.thumbPos)
        return PageLow;
    if (at < l.thumbPos + l.thumbLen)
        return Thumb;
    return PageHigh;
}

QColor Sys(int index) { return QColor::fromRgb(gdi::SysColorPixel(index)); }

// A raised (or pressed: flat, shadowed) button face as the classic scroll bar draws it.
void DrawButton(QPainter& p, QRect r, bool pressed)
{
    p.fillRect(r, Sys(COLOR_BTNFACE));
    // Draws a one-pixel ring and then shrinks r, so a second call lands just inside the first. The
    // top and left lines stop a pixel short, which leaves the top right and bottom left corners to
    // the br colour.
    auto edge = [&](QColor tl, QColor br) {
        if (r.width() < 2 || r.height() < 2)
            return;
        p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), tl);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), tl);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
        r.adjust(1, 1, -1, -1);
    };
    if (pressed) {
        edge(Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW));
    } else {
        edge(Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
        edge(Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
    }
}

// The arrow glyph: a filled triangle pointing away from the bar's middle.
void DrawGlyph(QPainter& p, QRect r, bool vertical, bool low, bool enabled, bool pressed)
{
    int size = std::min(r.width(), r.height());
    // A 17 pixel button gives (17 - 4) / 3 = 4 rows, with widths 1, 3, 5 and 7.
    int rows = std::max(1, (size - 4) / 3);
    QPoint c = r.center() + QPoint(pressed ? 1 : 0, pressed ? 1 : 0);
    auto draw = [&](QPoint off, QColor color) {
        for (int i = 0; i < rows; ++i) {
            // Row i from the tip: 2i+1 pixels wide.
            int depth = (low ? i : rows - 1 - i) - rows / 2;
            QRect row = vertical ? QRect(c.x() - i, c.y() + depth, 2 * i + 1, 1)
                                 : QRect(c.x() + depth, c.y() - i, 1, 2 * i + 1);
            p.fillRect(row.translated(off), color);
        }
    };
    if (enabled) {
        draw({}, Sys(COLOR_BTNTEXT));
    } else {
        // The highlight copy, one pixel down and right, goes first so that the grey glyph covers
        // all but its rim, which gives the engraved look of a disabled arrow.
        draw({1, 1}, Sys(COLOR_BTNHIGHLIGHT));
        draw({}, Sys(COLOR_GRAYTEXT));
    }
}

void DrawTrack(QPainter& p, const QRect& r, bool pressed)
{
    // The classic track is a checkerboard of the highlight and the face colour; a held page zone
    // shows it dark.
    QImage dither(2, 2, QImage::Format_RGB32);
    uint32_t a = pressed ? 0xFF000000u : gdi::SysColorPixel(COLOR_BTNHIGHLIGHT);
    uint32_t b = pressed ? gdi::SysColorPixel(COLOR_3DDKSHADOW) : gdi::SysColorPixel(COLOR_BTNFACE);
    dither.setPixel(0, 0, a);
    dither.setPixel(1, 1, a);
    dither.setPixel(1, 0, b);
    dither.setPixel(0, 1, b);
    // The pattern is anchored to the image and not to r, so the track pieces on both sides of the
    // thumb stay in step wherever the thumb stands.
    p.setBrushOrigin(0, 0);
    p.fillRect(r, QBrush(dither));
}

void DrawBar(VisibleWindow& v, DWORD style, int bar)
{
    QRect r = ScrollBarRect(v, style, bar);
    if (r.isEmpty() || v.image.isNull())
        return;
    bool vertical = bar == SB_VERT;
    Layout l = LayoutFor(v, style, bar);
    bool enabled = !v.scrollDisabled[bar] && Scrollable(v.scroll[bar]);
    // Needs inside as well as the held part, so an arrow or page zone loses its pressed look when
    // the pointer slides off it and regains it on return.
    bool held = g_track.hwnd == v.hwnd && g_track.bar == bar && g_track.inside;
    QPainter p(&v.image);
    QRect low = Along(r, vertical, 0, l.arrow);
    QRect high = Along(r, vertical, l.length - l.arrow, l.length);
    bool lowPressed = held && g_track.part == ArrowLow;
    bool highPressed = held && g_track.part == ArrowHigh;
    DrawButton(p, low, lowPressed);
    DrawGlyph(p, low, vertical, true, enabled, lowPressed);
    DrawButton(p, high, highPressed);
    DrawGlyph(p, high, vertical, false, enabled, highPressed);
    int trackEnd = l.length - l.arrow;
    if (!l.thumbLen) {
        DrawTrack(p, Along(r, vertical, l.arrow, trackEnd), false);
    } else {
        DrawTrack(p, Along(r, vertical, l.arrow, l.thumbPos), held && g_track.part == PageLow);
        DrawTrack(p, Along(r, vertical, l.thumbPos + l.thumbLen, trackEnd), held && g_track.part == PageHigh);
        DrawButton(p, Along(r, vertical, l.thumbPos, l.thumbPos + l.thumbLen), false);
    }
    // The painter has to let go of the image before ShowChanged passes the changed area on.
    p.end();
    ShowChanged(v, r);
}

void Send(HWND hwnd, int bar, int code, int pos)
{
    // The message has room for only 16 bits of position: 70000 arrives as 4464. A window with a
    // larger range has to ask GetScrollInfo for SIF_TRACKPOS or SIF_POS.
    SendMessageW(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, (WORD)pos), 0);
}

// The up and down codes have the same values as the left and right ones, so one table serves both
// bars. The thumb and None have no step, and callers sort them out first.
int StepCode(Part part)
{
    switch (part) {
    case ArrowLow: return SB_LINEUP;
    case ArrowHigh: return SB_LINEDOWN;
    case PageLow: return SB_PAGEUP;
    case PageHigh: return SB_PAGEDOWN;
    default: return -1;
    }
}

// The window point of a screen point.
QPoint WindowPoint(const VisibleWindow& v, QPoint screen)
{
    // The client origin less the non-client margins is the window's own corner. With the client at
    // (104, 130) and margins 4 and 30 the corner is (100, 100), so screen point (110, 140) becomes
    // (10, 40).
    return screen - (ClientOrigin(v.hwnd) - QPoint(v.nc.left(), v.nc.top()));
}

void Redraw(HWND hwnd, int bar)
{
    // Looked up anew at each call, since a message sent just before may have destroyed the window.
    if (VisibleWindow* v = GetVisible(hwnd))
        DrawBar(*v, StyleOf(hwnd), bar);
}

// Whether the held arrow or page zone is still under the pointer (a page zone shrinks as the
// thumb comes towards the pointer).
void UpdateInside()
{
    VisibleWindow* v = GetVisible(g_track.hwnd);
    bool inside = v && PartAt(*v, StyleOf(g_track.hwnd), g_track.bar, WindowPoint(*v, g_track.pointer)) == g_track.part;
    if (inside != g_track.inside) {
        g_track.inside = inside;
        Redraw(g_track.hwnd, g_track.bar);
    }
}

// Runs on each timeout. With the pointer off the held part no step is sent, but the timer keeps
// going, so stepping resumes when the pointer comes back.
void Repeat()
{
    if (!g_track.hwnd || g_track.part == Thumb)
        return;
    UpdateInside();
    if (g_track.inside)
        Send(g_track.hwnd, g_track.bar, StepCode(g_track.part), 0);
    // The timer is single-shot and restarts only after the window has handled the step, so a slow
    // handler does not pile up repeats. The handler may also have ended the track, which leaves
    // hwnd 0 and stops the chain.
    if (g_track.timer && g_track.hwnd)
        g_track.timer->start(kRepeatMs);
}

// Drops the track without telling the window anything; EndTrack is the way that sends the closing
// messages. The timer object stays for the next press.
void StopTrack()
{
    if (g_track.timer)
        g_track.timer->stop();
    g_track.hwnd = 0;
    g_track.part = None;
    g_track.inside = false;
}

void EndTrack()
{
    if (!g_track.hwnd)
        return;
    // The track is copied and cleared before anything is sent, so a handler that leads back here
    // finds nothing held and the closing messages go out once. It also makes the final Redraw use
    // nPos: a window that ignored the drag sees its thumb go back.
    Track t = g_track;
    StopTrack();
    if (IsWindow(t.hwnd)) {
        if (t.part == Thumb)
            Send(t.hwnd, t.bar, SB_THUMBPOSITION, t.trackPos);
        Send(t.hwnd, t.bar, SB_ENDSCROLL, 0);
        Redraw(t.hwnd, t.bar);
    }
}

void DragThumb()
{
    VisibleWindow* v = GetVisible(g_track.hwnd);
    if (!v)
        return;
    DWORD style = StyleOf(g_track.hwnd);
    QRect r = ScrollBarRect(*v, style, g_track.bar);
    Layout l = LayoutFor(*v, style, g_track.bar);
    const SCROLLINFO& s = v->scroll[g_track.bar];
    QPoint p = WindowPoint(*v, g_track.pointer);
    // Where the thumb's start would be, counted from the start of the track, with the grabbed
    // pixel kept under the pointer.
    int at = (g_track.bar == SB_VERT ? p.y() - r.top() : p.x() - r.left()) - g_track.grab - l.arrow;
    int room = l.length - 2 * l.arrow - l.thumbLen;
    int span = Span(s);
    // Inverse of the thumbPos sum in LayoutOf, rounded to the nearest position by adding room / 2.
    // With room 150 and span 90, pixel 75 gives (6750 + 75) / 150 = 45, and pixel 1 gives 1 where
    // plain division would give 0.
    int pos = room > 0 ? s.nMin + int((int64_t(std::clamp(at, 0, room)) * span + room / 2) / room) : s.nMin;
    // Several pixels can stand for one position, and moves among them send nothing.
    if (pos == g_track.trackPos)
        return;
    // Stored before the send, so a handler of SB_THUMBTRACK that asks for SIF_TRACKPOS gets the
    // new, full 32-bit value.
    g_track.trackPos = pos;
    Redraw(g_track.hwnd, g_track.bar);
    Send(g_track.hwnd, g_track.bar, SB_THUMBTRACK, pos);
}

} // namespace

// A bar whose style bit is missing from style gets an empty rectangle, which drawing and hit tests
// take as no bar. QRect's right() and bottom() are the last pixels inside, hence the + 1 to start
// just beyond the client area.
QRect ScrollBarRect(const VisibleWindow& v, DWORD style, int bar)
{
    QMargins b = BorderOf(style, ExStyleOf(v.hwnd));
    QRect c = v.ClientRect().translated(v.nc.left(), v.nc.top());
    if (bar == SB_VERT && (style & WS_VSCROLL))
        return QRect(c.right() + 1, b.top(), Thickness(SB_VERT), c.height());
    if (bar == SB_HORZ && (style & WS_HSCROLL))
        return QRect(b.left(), c.bottom() + 1, c.width(), Thickness(SB_HORZ));
    return {};
}

void DrawScrollBars(VisibleWindow& v, DWORD style)
{
    DrawBar(v, style, SB_VERT);
    DrawBar(v, style, SB_HORZ);
    if ((style & (WS_VSCROLL | WS_HSCROLL)) == (WS_VSCROLL | WS_HSCROLL) && !v.image.isNull()) {
        // The square where the two bars meet belongs to neither of them, so it is filled here.
        QRect corner(ScrollBarRect(v, style, SB_VERT).left(), ScrollBarRect(v, style, SB_HORZ).top(),
                     Thickness(SB_VERT), Thickness(SB_HORZ));
        QPainter p(&v.image);
        p.fillRect(corner, Sys(COLOR_BTNFACE));
        p.end();
        ShowChanged(v, corner);
    }
}

int ScrollHitTest(const VisibleWindow& v, DWORD style, QPoint windowPt)
{
    if (ScrollBarRect(v, style, SB_VERT).contains(windowPt))
        return HTVSCROLL;
    if (ScrollBarRect(v, style, SB_HORZ).contains(windowPt))
        return HTHSCROLL;
    return HTNOWHERE;
}

void ScrollStartTrack(HWND hwnd, int bar, QPoint screen)
{
    VisibleWindow* v = GetVisible(hwnd);
    // A press while another bar is still held is ignored, and the first track goes on.
    if (!v || g_track.hwnd)
        return;
    DWORD style = StyleOf(hwnd);
    QPoint p = WindowPoint(*v, screen);
    Part part = PartAt(*v, style, bar, p);
    // PartAt names the arrows even on a bar that cannot scroll, so that case has to be refused
    // here.
    if (part == None || v->scrollDisabled[bar] || !Scrollable(v->scroll[bar]))
        return;
    if (!g_track.timer) {
        g_track.timer = new QTimer;
        g_track.timer->setSingleShot(true);
        QObject::connect(g_track.timer, &QTimer::timeout, [] { Repeat(); });
    }
    g_track.hwnd = hwnd;
    g_track.bar = bar;
    g_track.part = part;
    g_track.inside = true;
    g_track.pointer = screen;
    g_track.trackPos = v->scroll[bar].nPos;
    if (part == Thumb) {
        Layout l = LayoutFor(*v, style, bar);
        QRect r = ScrollBarRect(*v, style, bar);
        // For a thumb at 92 pressed at 97 this is 5. DragThumb takes it off again, so a press
        // without movement leaves the thumb where it is.
        g_track.grab = (bar == SB_VERT ? p.y() - r.top() : p.x() - r.left()) - l.thumbPos;
    }
    Redraw(hwnd, bar);
    if (part != Thumb) {
        Send(hwnd, bar, StepCode(part), 0);
        // The first step has already run the window's handler, which may have hidden the bar or
        // destroyed the window; the repeat starts only if the track is still there.
        if (g_track.hwnd == hwnd)
            g_track.timer->start(kFirstDelayMs);
    }
    // The button may have come up before the press was dispatched (a quick click): the step taken
    // is all the click does.
    if (g_track.hwnd == hwnd && !(GetAsyncKeyState(VK_LBUTTON) & 0x8000))
        EndTrack();
}

// True means that the event belonged to the held bar and should go no further, which includes
// events that change nothing here, such as the release of another button.
bool ScrollTrackMouse(int eventType, QPoint screen, bool leftDown)
{
    if (!g_track.hwnd)
        return false;
    if (!IsWindow(g_track.hwnd)) {
        ScrollWindowGone(g_track.hwnd);
        return false;
    }
    g_track.pointer = screen;
    if (eventType == QEvent::MouseMove) {
        if (g_track.part == Thumb)
            DragThumb();
        else
            UpdateInside();
        // A move without the left button means its release never arrived here, so the track ends
        // now. EndTrack does nothing if the handler called from DragThumb has already ended it.
        if (!leftDown)
            EndTrack();
    } else if (eventType == QEvent::MouseButtonRelease && !leftDown) {
        if (g_track.part == Thumb)
            DragThumb();
        EndTrack();
    }
    return true;
}

// Answers SIF_TRACKPOS. Outside a thumb drag on this very bar it is the stored position, or 0 if
// the window has no visible record.
int ScrollTrackPos(HWND hwnd, int bar)
{
    if (g_track.hwnd == hwnd && g_track.bar == bar && g_track.part == Thumb)
        return g_track.trackPos;
    VisibleWindow* v = GetVisible(hwnd);
    return v ? v->scroll[bar].nPos : 0;
}

void ScrollWindowGone(HWND hwnd)
{
    if (g_track.hwnd == hwnd)
        StopTrack();
}

} // namespace qv::ui

using namespace qv;
using namespace qv::ui;

// Returns the position after clamping, which can differ from the one asked for, or 0 if the call
// is refused.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO si, BOOL redraw)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v || !si || (bar != SB_HORZ && bar != SB_VERT)) {
        if (bar == SB_CTL)
            QvLog("SetScrollInfo: scroll bar controls are not available");
        return 0;
    }
    SCROLLINFO& s = v->scroll[bar];
    bool changed = false; // range or page: these may show or hide the bar
    if ((si->fMask & SIF_PAGE) && s.nPage != si->nPage) {
        s.nPage = si->nPage;
        changed = true;
    }
    if (si->fMask & SIF_POS)
        s.nPos = si->nPos;
    if (si->fMask & SIF_RANGE) {
        // A reversed or overlong range counts as none.
        bool bad = si->nMin > si->nMax || int64_t(si->nMax) - si->nMin >= 0x80000000LL;
        int lo = bad ? 0 : si->nMin, hi = bad ? 0 : si->nMax;
        if (s.nMin != lo || s.nMax != hi) {
            s.nMin = lo;
            s.nMax = hi;
            changed = true;
        }
    }
    // Page first, then position, both against the range just stored and whatever the mask says. A
    // page of 50 on 0..9 becomes 10, which leaves nothing to scroll; a position of 99 on 0..99
    // with page 10 becomes 90.
    s.nPage = std::min<UINT>(s.nPage, UINT(int64_t(s.nMax) - s.nMin + 1));
    s.nPos = std::clamp(s.nPos, s.nMin, s.nMin + std::max(0, Span(s)));
    int show = 0; // 1 show, -1 hide
    // A call that sets only the position can neither show, hide, enable nor disable the bar.
    if (si->fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL)) {
        if (!Scrollable(s)) {
            // With SIF_DISABLENOSCROLL a bar that has nothing to scroll stays in place greyed out;
            // without it, it is hidden.
            if (si->fMask & SIF_DISABLENOSCROLL)
                v->scrollDisabled[bar] = true;
            else if (changed)
                show = -1;
        } else if ((si->fMask & ~SIF_DISABLENOSCROLL) != SIF_PAGE) {
            v->scrollDisabled[bar] = false;
            if (changed)
                show = 1;
        }
    }
    // Copied now because ShowScrollBar below changes the frame, and the window's handlers may set
    // the bar again before it returns.
    int pos = s.nPos;
    DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    bool shown = StyleOf(hwnd) & bit;
    // Only a real change of visibility goes through ShowScrollBar, and it does so even when redraw
    // is FALSE. This also keeps a handler that sets the same values again from looping.
    if (show && (show > 0) != shown) {
        ShowScrollBar(hwnd, bar, show > 0);
        return pos;
    }
    if (redraw && shown)
        Redraw(hwnd, bar);
    return pos;
}

// Fills in only the fields that the mask asks for and leaves the others as the caller had them.
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v || !si || (bar != SB_HORZ && bar != SB_VERT))
        return FALSE;
    const SCROLLINFO& s = v->scroll[bar];
    if (si->fMask & SIF_RANGE) {
        si->nMin = s.nMin;
        si->nMax = s.nMax;
    }
    if (si->fMask & SIF_PAGE)
        si->nPage = s.nPage;
    if (si->fMask & SIF_POS)
        si->nPos = s.nPos;
    if (si->fMask & SIF_TRACKPOS)
        si->nTrackPos = ScrollTrackPos(hwnd, bar);
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    int old = GetScrollPos(hwnd, bar);
    SCROLLINFO si {sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

// A failed lookup gives 0 too, so the result alone does not tell it from a real position of 0.
int GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO si {sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    // Checked here because the result of SetScrollInfo is a position and cannot report failure. A
    // reversed range still returns TRUE and is stored as 0..0.
    if (!GetVisible(hwnd) || (bar != SB_HORZ && bar != SB_VERT))
        return FALSE;
    SCROLLINFO si {sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos)
{
    SCROLLINFO si {sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &si))
        return FALSE;
    // Either output may be null if the caller wants just one end.
    if (minPos)
        *minPos = si.nMin;
    if (maxPos)
        *maxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    auto w = GetWindowRecord(hwnd);
    if (!w || !GetVisible(hwnd))
        return FALSE;
    DWORD bits = bar == SB_HORZ   ? WS_HSCROLL
                 : bar == SB_VERT ? WS_VSCROLL
                 : bar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL
                                  : 0;
    if (!bits) {
        QvLog("ShowScrollBar: scroll bar controls are not available");
        return FALSE;
    }
    {
        // The lock covers only the style change. SetWindowPos sends messages, and a handler that
        // needs this non-recursive mutex would deadlock if it were still held.
        std::lock_guard<std::mutex> lock(SyncMutex());
        DWORD style = show ? w->style | bits : w->style & ~bits;
        // Already in the wanted state: no frame change, so the window gets no needless messages.
        if (style == w->style)
            return TRUE;
        w->style = style;
    }
    if (!show)
        ScrollWindowGone(hwnd);
    // The client area grows or shrinks by the bar: the window hears of it as of any frame change.
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}
