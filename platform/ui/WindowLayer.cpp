// Visible windows: widgets, retained images, geometry, showing, z-order, focus, activation and
// painting.
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/LastError.h"
#include "platform/Log.h"
#include "platform/threads/ErrorCodes.h"
#include "platform/Threads.h"
#include "platform/process/InstanceChannel.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/WindowLayer.h"

namespace qv::ui {
namespace {

// Internal WINDOWPOS flags: what did not change for the client area.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

thread_local HWND t_focus = 0;
thread_local HWND t_active = 0;

// Top-level windows of the process, top of the z-order first. Under g_zMutex.
std::mutex g_zMutex;
std::vector<HWND>& TopLevels()
{
    static auto* v = new std::vector<HWND>;
    return *v;
}

std::shared_ptr<WindowRecord> Rec(HWND hwnd)
{
    return GetWindowRecord(hwnd);
}

QMargins NonClient(DWORD style, DWORD exStyle)
{
    return NonClientOf(style, exStyle);
}

uint32_t BackgroundPixel(HWND hwnd)
{
    auto w = Rec(hwnd);
    if (!w)
        return 0xFFFFFFFFu;
    HBRUSH br = w->cls->info.hbrBackground;
    if (!br)
        return 0xFFFFFFFFu;
    if (br <= 31)
        return gdi::SysColorPixel(int(br) - 1);
    if (auto b = gdi::Get<gdi::Brush>(br); b && b->style == BS_SOLID)
        return gdi::ToPixel(b->color);
    return 0xFFFFFFFFu;
}

// Draws the border of a window that has one (the frame of captioned top-level windows is the
// window manager's).
void DrawBorder(VisibleWindow& v, DWORD style, DWORD exStyle)
{
    if (v.nc.isNull() || v.image.isNull())
        return;
    QPainter p(&v.image);
    QRect r = v.image.rect();
    auto frame = [&](QColor tl, QColor br) {
        p.setPen(tl);
        p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        p.setPen(br);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    };
    QColor face = QColor::fromRgb(gdi::SysColorPixel(COLOR_BTNFACE));
    QColor shadow = QColor::fromRgb(gdi::SysColorPixel(COLOR_BTNSHADOW));
    QColor light = QColor::fromRgb(gdi::SysColorPixel(COLOR_BTNHIGHLIGHT));
    QColor dark = QColor::fromRgb(gdi::SysColorPixel(COLOR_3DDKSHADOW));
    if (style & WS_BORDER)
        frame(Qt::black, Qt::black);
    else if (style & WS_DLGFRAME)
        for (int i = 0; i < 3; ++i)
            frame(i == 1 ? light : face, i == 1 ? dark : face);
    if (style & WS_THICKFRAME)
        for (int i = 0; i < 3; ++i)
            frame(face, face);
    if (exStyle & WS_EX_CLIENTEDGE) {
        frame(shadow, light);
        frame(dark, face);
    }
    if (exStyle & WS_EX_STATICEDGE)
        frame(shadow, light);
    p.end();
    DrawScrollBars(v, style);
}

struct WindowSurface : gdi::Surface {
    HWND hwnd;
    bool whole;
    WindowSurface(HWND h, bool w) : hwnd(h), whole(w) {}
    QImage* Image() override
    {
        VisibleWindow* v = GetVisible(hwnd);
        return v ? &v->image : nullptr;
    }
    QRect Area()
    {
        VisibleWindow* v = GetVisible(hwnd);
        if (!v)
            return {};
        return whole ? QRect(QPoint(0, 0), v->rect.size()) : v->ClientRect();
    }
    QRegion DeviceClip() override { return QRegion(Area()); }
    bool DeviceClipRect(QRect& r) override
    {
        r = Area();
        return true;
    }
    QPoint ImageOffset() override
    {
        VisibleWindow* v = GetVisible(hwnd);
        return v && !whole ? QPoint(v->nc.left(), v->nc.top()) : QPoint();
    }
    void Changed(const QRect& r) override
    {
        if (VisibleWindow* v = GetVisible(hwnd))
            ShowChanged(*v, r.translated(ImageOffset()));
    }
    HWND Window() const override { return hwnd; }
};

// The screen overlay: an XOR mask over the top-level windows, in screen coordinates.
class OverlayWidget : public QWidget {
public:
    explicit OverlayWidget(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent* e) override;
};

// OverlayWidget has no meta-object of its own, so findChild<OverlayWidget*> would take any child
// widget (a child window's) for it.
OverlayWidget* OverlayOf(QWidget* w)
{
    for (QObject* c : w->children())
        if (auto* ov = dynamic_cast<OverlayWidget*>(c))
            return ov;
    return nullptr;
}

struct ScreenOverlay : gdi::Surface {
    QImage mask;
    QPoint origin; // screen position of mask (0, 0)
    ScreenOverlay()
    {
        QRect s(0, 0, 1024, 768);
        if (auto* scr = QGuiApplication::primaryScreen())
            s = scr->virtualGeometry();
        origin = s.topLeft();
        mask = QImage(s.size(), QImage::Format_RGB32);
        mask.fill(0xFF000000u);
    }
    QImage* Image() override { return &mask; }
    QRegion DeviceClip() override { return QRegion(QRect(QPoint(0, 0), mask.size())); }
    bool DeviceClipRect(QRect& r) override
    {
        r = QRect(QPoint(0, 0), mask.size());
        return true;
    }
    bool XorOverlay() const override { return true; }
    void Changed(const QRect& r) override;
};

ScreenOverlay* g_overlay = nullptr;

std::shared_ptr<gdi::Surface> MakeScreenSurface()
{
    static std::shared_ptr<ScreenOverlay> s;
    if (!IsGuiThread())
        return nullptr;
    if (!s) {
        s = std::make_shared<ScreenOverlay>();
        g_overlay = s.get();
    }
    return s;
}

void OverlayWidget::paintEvent(QPaintEvent* e)
{
    if (!g_overlay)
        return;
    QPainter p(this);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPoint screenPos = mapToGlobal(QPoint(0, 0)) - g_overlay->origin;
    QRect src = e->rect().translated(screenPos);
    p.drawImage(e->rect().topLeft(), g_overlay->mask.copy(src).convertToFormat(QImage::Format_RGB32));
}

void ScreenOverlay::Changed(const QRect& r)
{
    QRect screen = r.translated(origin);
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lock(g_zMutex);
        tops = TopLevels();
    }
    for (HWND h : tops) {
        VisibleWindow* v = GetVisible(h);
        if (!v || !v->widget)
            continue;
        QRect wr = v->rect;
        if (!wr.intersects(screen))
            continue;
        OverlayWidget* ov = OverlayOf(v->widget);
        if (!ov) {
            ov = new OverlayWidget(v->widget);
            ov->setGeometry(v->widget->rect());
            ov->show();
        }
        ov->raise();
        ov->update((screen & wr).translated(-wr.topLeft()));
    }
}

// The offscreen platform of the tests has no stacking or grabs to ask for.
bool Offscreen()
{
    static const bool off = QGuiApplication::platformName() == QLatin1String("offscreen");
    return off;
}

QRect DesktopRect(bool workArea)
{
    if (auto* s = QGuiApplication::primaryScreen())
        return workArea ? s->availableGeometry() : s->geometry();
    return QRect(0, 0, 1024, 768);
}

// Sets the widget to the window's rectangle.
void PlaceWidget(VisibleWindow& v, HWND parent)
{
    if (!v.widget)
        return;
    QRect r = v.rect;
    if (parent)
        if (VisibleWindow* p = GetVisible(parent))
            r.translate(p->nc.left(), p->nc.top());
    v.widget->settingGeometry = true;
    v.widget->setGeometry(r);
    v.widget->settingGeometry = false;
    if (OverlayWidget* ov = OverlayOf(v.widget))
        ov->setGeometry(v.widget->rect());
}

Qt::WindowFlags TopFlags(DWORD style, DWORD exStyle)
{
    Qt::WindowFlags f = ((style & WS_CAPTION) == WS_CAPTION) ? Qt::Window : (Qt::Tool | Qt::FramelessWindowHint);
    // A caption-less window that can be minimised is an application's main window: it keeps its
    // taskbar entry, so that it can come back once minimised.
    if ((style & WS_CAPTION) != WS_CAPTION && (style & WS_MINIMIZEBOX) && !(exStyle & WS_EX_TOOLWINDOW))
        f = Qt::Window | Qt::FramelessWindowHint;
    if ((style & WS_CAPTION) == WS_CAPTION && (exStyle & WS_EX_TOOLWINDOW))
        f = Qt::Tool;
    if (exStyle & WS_EX_TOPMOST)
        f |= Qt::WindowStaysOnTopHint;
    if (exStyle & WS_EX_NOACTIVATE)
        f |= Qt::WindowDoesNotAcceptFocus;
    return f;
}

void MakeWidget(VisibleWindow& v, WindowRecord& w)
{
    if (!IsGuiThread() || !QApplication::instance())
        return;
    QWidget* parentWidget = nullptr;
    Qt::WindowFlags flags;
    if (w.parent) {
        if (VisibleWindow* p = GetVisible(w.parent))
            parentWidget = p->widget;
    } else {
        if (w.ownerWindow)
            if (VisibleWindow* o = GetVisible(TopLevelOf(w.ownerWindow)))
                parentWidget = o->widget;
        flags = TopFlags(w.style, w.exStyle);
    }
    if (w.parent && !parentWidget)
        return; // a parent without a widget (another thread's window)
    v.widget = new WndWidget(w.hwnd, parentWidget, flags);
    if (w.exStyle & WS_EX_NOACTIVATE)
        v.widget->setAttribute(Qt::WA_ShowWithoutActivating);
    if (w.parent)
        v.widget->lower(); // new child windows go to the bottom of their siblings
    PlaceWidget(v, w.parent);
}

void SendPosChanged(HWND hwnd, WINDOWPOS& wp)
{
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
}

void ActivateWindow(HWND hwnd, UINT how);

bool Contains(HWND ancestor, HWND hwnd)
{
    return ancestor && hwnd && IsSelfOrDescendant(ancestor, hwnd);
}

void Hook_attach(WindowRecord& w, CREATESTRUCTW& cs)
{
    if (w.messageOnly)
        return;
    // Children of message-only windows are never shown either.
    if (w.parent && !GetVisible(w.parent))
        return;
    auto v = std::make_unique<VisibleWindow>();
    v->hwnd = w.hwnd;
    int x = cs.x, y = cs.y, cx = cs.cx, cy = cs.cy;
    if (!(w.style & WS_CHILD)) {
        QRect d = DesktopRect(true);
        if (x == CW_USEDEFAULT) {
            x = d.left() + 40;
            y = d.top() + 40;
        }
        if (cx == CW_USEDEFAULT) {
            cx = d.width() * 3 / 4;
            cy = d.height() * 3 / 4;
        }
    } else {
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (cx == CW_USEDEFAULT)
            cx = cy = 0;
    }
    v->rect = QRect(x, y, std::max(0, cx), std::max(0, cy));
    v->nc = NonClient(w.style, w.exStyle);
    v->image = QImage(std::max(1, v->rect.width()), std::max(1, v->rect.height()), QImage::Format_RGB32);
    v->clientSurface = std::make_shared<WindowSurface>(w.hwnd, false);
    v->windowSurface = std::make_shared<WindowSurface>(w.hwnd, true);
    for (auto& s : v->scroll) {
        s.cbSize = sizeof s;
        s.nMax = 100;
    }
    VisibleWindow* raw = v.get();
    w.extension = std::move(v);
    raw->image.fill(BackgroundPixel(w.hwnd));
    DrawBorder(*raw, w.style, w.exStyle);
    // The visible bit is set by showing, after WM_CREATE.
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        w.style &= ~(DWORD)WS_VISIBLE;
    }
    MakeWidget(*raw, w);
    if (!(w.style & WS_CHILD)) {
        std::lock_guard<std::mutex> lock(g_zMutex);
        TopLevels().insert(TopLevels().begin(), w.hwnd);
    }
}

void Hook_ncCreated(WindowRecord& w, CREATESTRUCTW&)
{
    VisibleWindow* v = GetVisible(w.hwnd);
    if (!v)
        return;
    RECT r{v->rect.left(), v->rect.top(), v->rect.left() + v->rect.width(), v->rect.top() + v->rect.height()};
    SendMessageW(w.hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&r);
}

void Hook_created(WindowRecord& w, CREATESTRUCTW& cs)
{
    VisibleWindow* v = GetVisible(w.hwnd);
    if (!v)
        return;
    HWND hwnd = w.hwnd;
    QRect c = v->ClientRect();
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width(), c.height()));
    if (!GetVisible(hwnd))
        return;
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(v->rect.left() + v->nc.left(), v->rect.top() + v->nc.top()));
    if (!GetVisible(hwnd))
        return;
    if ((w.style & WS_CHILD) && !(w.exStyle & WS_EX_NOPARENTNOTIFY) && w.parent)
        SendMessageW(w.parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, (WORD)w.id), (LPARAM)hwnd);
    if (!(cs.style & WS_VISIBLE) || !GetVisible(hwnd))
        return;
    if (w.style & WS_CHILD) {
        // A child created visible shows without WM_SHOWWINDOW.
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        ShowWindow(hwnd, (cs.style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    }
}

void Hook_destroying(WindowRecord& w)
{
    HWND hwnd = w.hwnd;
    if (GetVisible(hwnd) && (w.style & WS_VISIBLE))
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InputWindowGone(hwnd);
    ScrollWindowGone(hwnd);
    if (Contains(hwnd, t_focus))
        t_focus = 0;
    if (t_active == hwnd) {
        t_active = 0;
        if (w.ownerWindow && IsWindow(w.ownerWindow) && IsWindowVisible(w.ownerWindow))
            ActivateWindow(w.ownerWindow, WA_ACTIVE);
    }
}

// The edge of a sizable top-level window's border under a point of the window (frame-less
// windows have no window-manager frame: their own border sizes them); HTBORDER elsewhere.
LRESULT SizingEdge(const VisibleWindow& v, DWORD style, QPoint p)
{
    if (!(style & WS_THICKFRAME) || (style & (WS_CHILD | WS_MAXIMIZE | WS_MINIMIZE)))
        return HTBORDER;
    constexpr int kCorner = 12;
    QSize size = v.rect.size();
    bool left = p.x() < std::max(v.nc.left(), 1), right = p.x() >= size.width() - std::max(v.nc.right(), 1);
    bool top = p.y() < std::max(v.nc.top(), 1), bottom = p.y() >= size.height() - std::max(v.nc.bottom(), 1);
    bool nearLeft = p.x() < kCorner, nearRight = p.x() >= size.width() - kCorner;
    bool nearTop = p.y() < kCorner, nearBottom = p.y() >= size.height() - kCorner;
    if ((top && nearLeft) || (left && nearTop))
        return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop))
        return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom))
        return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom))
        return HTBOTTOMRIGHT;
    if (left)
        return HTLEFT;
    if (right)
        return HTRIGHT;
    if (top)
        return HTTOP;
    if (bottom)
        return HTBOTTOM;
    return HTBORDER;
}

// The window manager sizes the window from that edge; the new size arrives as any resize does.
void StartSizing(HWND hwnd, UINT edge)
{
    VisibleWindow* v = GetVisible(hwnd);
    QWindow* handle = v && v->widget ? v->widget->windowHandle() : nullptr;
    Qt::Edges edges;
    if (edge == HTLEFT || edge == HTTOPLEFT || edge == HTBOTTOMLEFT)
        edges |= Qt::LeftEdge;
    if (edge == HTRIGHT || edge == HTTOPRIGHT || edge == HTBOTTOMRIGHT)
        edges |= Qt::RightEdge;
    if (edge == HTTOP || edge == HTTOPLEFT || edge == HTTOPRIGHT)
        edges |= Qt::TopEdge;
    if (edge == HTBOTTOM || edge == HTBOTTOMLEFT || edge == HTBOTTOMRIGHT)
        edges |= Qt::BottomEdge;
    if (!handle || !handle->startSystemResize(edges))
        QvLog("window %u: the window system does not size it from its border", hwnd);
}

// The system's defaults (the work area when maximised, no tracking limits), then the window's answer.
MINMAXINFO QueryMinMaxInfo(HWND hwnd)
{
    QRect work = DesktopRect(true);
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{work.width(), work.height()};
    mmi.ptMaxPosition = POINT{work.left(), work.top()};
    mmi.ptMaxTrackSize = POINT{32767, 32767};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    return mmi;
}

bool Hook_defProc(WindowRecord& w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HWND hwnd = w.hwnd;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps))
            EndPaint(hwnd, &ps);
        result = 0;
        return true;
    }
    case WM_ERASEBKGND: {
        HBRUSH br = w.cls->info.hbrBackground;
        if (!br) {
            result = 0;
            return true;
        }
        if (br <= 31)
            br = GetSysColorBrush(int(br) - 1);
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect((HDC)wParam, &rc, br);
        result = 1;
        return true;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        VisibleWindow* v = GetVisible(hwnd);
        if (!wp || !v)
            return true;
        if (!(wp->flags & kNoClientMove))
            SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(v->rect.left() + v->nc.left(), v->rect.top() + v->nc.top()));
        if (!(wp->flags & kNoClientSize) && (v = GetVisible(hwnd))) {
            QRect c = v->ClientRect();
            WPARAM kind = (StyleOf(hwnd) & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (StyleOf(hwnd) & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
            SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(c.width(), c.height()));
        }
        result = 0;
        return true;
    }
    case WM_NCHITTEST: {
        VisibleWindow* v = GetVisible(hwnd);
        result = HTNOWHERE;
        if (!v)
            return true;
        QPoint p = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) - (ClientOrigin(hwnd) - QPoint(v->nc.left(), v->nc.top()));
        if (!QRect(QPoint(0, 0), v->rect.size()).contains(p))
            return true;
        if (v->ClientRect().contains(p - QPoint(v->nc.left(), v->nc.top())))
            result = HTCLIENT;
        else if (int hit = ScrollHitTest(*v, StyleOf(hwnd), p))
            result = hit;
        else
            result = SizingEdge(*v, StyleOf(hwnd), p);
        return true;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            ScrollStartTrack(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        else if (message == WM_NCLBUTTONDOWN && wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT)
            StartSizing(hwnd, UINT(wParam));
        result = 0;
        return true;
    case WM_NCACTIVATE:
        result = TRUE;
        return true;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !(w.style & WS_MINIMIZE))
            SetFocus(hwnd);
        result = 0;
        return true;
    case WM_MOUSEACTIVATE:
        if ((w.style & WS_CHILD) && w.parent) {
            LRESULT r = SendMessageW(w.parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) {
                result = r;
                return true;
            }
        }
        result = MA_ACTIVATE;
        return true;
    case WM_SETREDRAW:
        if (VisibleWindow* v = GetVisible(hwnd)) {
            v->redraw = wParam != 0;
            if (v->redraw && v->widget)
                v->widget->update();
        }
        result = 0;
        return true;
    case WM_GETMINMAXINFO:
        result = 0;
        return true;
    case WM_WINDOWPOSCHANGING: {
        // Sizable top-level windows keep within the tracking sizes their owner code answers.
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        result = 0;
        if (wp && !(wp->flags & SWP_NOSIZE) && (w.style & WS_THICKFRAME) && !(w.style & WS_CHILD) &&
            !(w.style & (WS_MAXIMIZE | WS_MINIMIZE))) {
            MINMAXINFO mmi = QueryMinMaxInfo(hwnd);
            wp->cx = std::clamp<int>(wp->cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
            wp->cy = std::clamp<int>(wp->cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
            if (VisibleWindow* v = GetVisible(hwnd); v && v->widget)
                v->widget->setMinimumSize(mmi.ptMinTrackSize.x, mmi.ptMinTrackSize.y);
        }
        return true;
    }
    case WM_SYSCOMMAND:
        result = 0;
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        default: break;
        }
        return true;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        SetBkColor((HDC)wParam, GetSysColor(COLOR_BTNFACE));
        SetTextColor((HDC)wParam, GetSysColor(COLOR_WINDOWTEXT));
        result = (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
        return true;
    default:
        return InputDefProc(w, message, wParam, lParam, result);
    }
}

BOOL Hook_translate(const MSG* msg)
{
    return TranslateKey(msg);
}

// Removes a queued WM_PAINT of the window (UpdateWindow painted it already).
void DropQueuedPaint(HWND hwnd)
{
    auto w = Rec(hwnd);
    if (!w)
        return;
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto& q = w->queue->posted;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == hwnd && m.message == WM_PAINT; }),
            q.end());
}

void ActivateWindow(HWND hwnd, UINT how)
{
    HWND old = t_active;
    if (old == hwnd)
        return;
    t_active = hwnd;
    if (old && IsWindow(old)) {
        SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, (LPARAM)hwnd);
    }
    if (hwnd && t_active == hwnd) {
        {
            std::lock_guard<std::mutex> lock(g_zMutex);
            auto& v = TopLevels();
            v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
            v.insert(v.begin(), hwnd);
        }
        if (VisibleWindow* vw = GetVisible(hwnd); vw && vw->widget && !Offscreen()) {
            vw->widget->raise();
            vw->widget->activateWindow();
        }
        SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
        SendMessageW(hwnd, WM_ACTIVATE, how, (LPARAM)old);
    }
}

struct Installer {
    Installer()
    {
        auto& h = GetWindowHooks();
        h.attach = &Hook_attach;
        h.ncCreated = &Hook_ncCreated;
        h.created = &Hook_created;
        h.destroying = &Hook_destroying;
        h.defProc = &Hook_defProc;
        h.translate = &Hook_translate;
        gdi::SetScreenSurfaceFactory(&MakeScreenSurface);
    }
} g_installer;

RECT ToRECT(const QRect& r)
{
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect FromRECT(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace

// ---- VisibleWindow and widget ----

QMargins BorderOf(DWORD style, DWORD exStyle)
{
    int b = 0;
    // Top-level windows with a caption get their frame from the window manager.
    if ((style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD))
        return {};
    if (style & WS_BORDER)
        b += 1;
    else if (style & WS_DLGFRAME)
        b += 3;
    if (style & WS_THICKFRAME)
        b += 3;
    if (exStyle & WS_EX_CLIENTEDGE)
        b += 2;
    if (exStyle & WS_EX_STATICEDGE)
        b += 1;
    return {b, b, b, b};
}

QMargins NonClientOf(DWORD style, DWORD exStyle)
{
    QMargins m = BorderOf(style, exStyle);
    if (style & WS_VSCROLL)
        m.setRight(m.right() + GetSystemMetrics(SM_CXVSCROLL));
    if (style & WS_HSCROLL)
        m.setBottom(m.bottom() + GetSystemMetrics(SM_CYHSCROLL));
    return m;
}

void VisibleWindow::WindowDestroyed(WindowRecord& w)
{
    {
        std::lock_guard<std::mutex> lock(g_zMutex);
        auto& v = TopLevels();
        v.erase(std::remove(v.begin(), v.end(), w.hwnd), v.end());
    }
    if (ownDc) {
        gdi::ReleaseSurfaceDc(ownDc);
        ownDc = 0;
    }
    if (widget) {
        WndWidget* wd = widget;
        widget = nullptr;
        wd->hwnd = 0;
        wd->hide();
        // Children of this widget that belong to windows still alive (moved elsewhere meanwhile)
        // are not ours to delete; by now every child window has been finalized.
        if (wd->eventDepth > 0)
            wd->deleteLater();
        else
            delete wd;
    }
}

void VisibleWindow::LongChanged(WindowRecord& w, int index, LONG_PTR oldValue)
{
    if (index == GWL_STYLE) {
        DWORD old = (DWORD)oldValue;
        if ((old ^ w.style) & WS_VISIBLE) {
            // Setting the bit directly shows or hides the window, without messages.
            if (widget)
                widget->setVisible(w.style & WS_VISIBLE);
            if (w.style & WS_VISIBLE)
                InvalidateRect(w.hwnd, nullptr, TRUE);
        }
        if ((old ^ w.style) & WS_DISABLED)
            if (widget)
                widget->setEnabled(!(w.style & WS_DISABLED));
    }
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        QMargins n = NonClient(w.style, w.exStyle);
        if (n != nc) {
            nc = n;
            frameDirty = true;
            DrawBorder(*this, w.style, w.exStyle);
            if (widget)
                widget->update();
        }
    }
}

VisibleWindow* GetVisible(HWND hwnd)
{
    auto w = Rec(hwnd);
    if (!w)
        return nullptr;
    return dynamic_cast<VisibleWindow*>(w->extension.get());
}

DWORD StyleOf(HWND hwnd)
{
    auto w = Rec(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(SyncMutex());
    return w->style;
}

DWORD ExStyleOf(HWND hwnd)
{
    auto w = Rec(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(SyncMutex());
    return w->exStyle;
}

UINT ClassStyleOf(HWND hwnd)
{
    auto w = Rec(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(SyncMutex());
    return w->cls->info.style;
}

QPoint ClientOrigin(HWND hwnd)
{
    QPoint p;
    for (int depth = 0; hwnd && depth < 256; ++depth) {
        VisibleWindow* v = GetVisible(hwnd);
        if (!v)
            break;
        p += v->rect.topLeft() + QPoint(v->nc.left(), v->nc.top());
        auto w = Rec(hwnd);
        std::lock_guard<std::mutex> lock(SyncMutex());
        hwnd = w->parent;
    }
    return p;
}

HWND TopLevelOf(HWND hwnd)
{
    for (int depth = 0; hwnd && depth < 256; ++depth) {
        auto w = Rec(hwnd);
        if (!w)
            return 0;
        std::lock_guard<std::mutex> lock(SyncMutex());
        if (!w->parent)
            return hwnd;
        hwnd = w->parent;
    }
    return hwnd;
}

void ShowChanged(VisibleWindow& v, const QRect& rect)
{
    if (v.widget && v.redraw)
        v.widget->update(rect);
}

void SchedulePaint(VisibleWindow& v)
{
    if (v.paintPosted || (v.update.isEmpty() && !v.internalPaint) || !IsWindowVisible(v.hwnd))
        return;
    v.paintPosted = true;
    PostMessageW(v.hwnd, WM_PAINT, 0, 0);
}

WndWidget::WndWidget(HWND h, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), hwnd(h)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
}

bool WndWidget::event(QEvent* e)
{
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(eventDepth);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (hwnd)
            InputSink::Mouse(this, e);
        return true;
    case QEvent::Wheel:
        if (hwnd)
            InputSink::Wheel(this, e);
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (hwnd)
            InputSink::Key(this, e);
        return true;
    case QEvent::InputMethod:
        if (hwnd)
            InputSink::Ime(this, e);
        return true;
    case QEvent::Leave:
        if (hwnd)
            InputSink::Leave(this);
        return QWidget::event(e);
    case QEvent::Enter:
        if (hwnd)
            InputSink::Enter(this);
        return QWidget::event(e);
    case QEvent::ShortcutOverride:
        e->accept(); // every key reaches the window as the system would deliver it
        return true;
    default:
        return QWidget::event(e);
    }
}

void WndWidget::paintEvent(QPaintEvent* e)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return;
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : e->region())
        p.drawImage(r.topLeft(), v->image, r);
}

void WndWidget::closeEvent(QCloseEvent* e)
{
    e->ignore(); // the window decides, as with the system's close box
    if (hwnd)
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

void WndWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (!hwnd || settingGeometry || !isWindow())
        return;
    VisibleWindow* v = GetVisible(hwnd);
    if (v && size() != v->rect.size())
        SetWindowPos(hwnd, 0, 0, 0, width(), height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WndWidget::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    if (!hwnd || settingGeometry || !isWindow())
        return;
    VisibleWindow* v = GetVisible(hwnd);
    if (v && pos() != v->rect.topLeft())
        SetWindowPos(hwnd, 0, x(), y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

QVariant WndWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnabled)
        return true;
    return QWidget::inputMethodQuery(query);
}

HWND FocusOfThread()
{
    return t_focus;
}

} // namespace qv::ui

using namespace qv;
using namespace qv::ui;

// ---- geometry ----

BOOL GetClientRect(HWND hwnd, LPRECT rc)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!rc)
        return FALSE;
    if (hwnd == 0) {
        // The desktop's client area is the whole screen (tips keep inside it).
        QRect d = DesktopRect(false);
        *rc = RECT{0, 0, d.width(), d.height()};
        return TRUE;
    }
    if (!v) {
        *rc = RECT{0, 0, 0, 0};
        if (!IsWindow(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        return TRUE;
    }
    *rc = ToRECT(v->ClientRect());
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rc)
{
    if (!rc)
        return FALSE;
    if (hwnd == 0 || hwnd == GetDesktopWindow()) {
        *rc = ToRECT(DesktopRect(false));
        return TRUE;
    }
    VisibleWindow* v = GetVisible(hwnd);
    if (!v) {
        *rc = RECT{0, 0, 0, 0};
        return IsWindow(hwnd);
    }
    QPoint origin = v->rect.topLeft();
    auto w = GetWindowRecord(hwnd);
    HWND parent;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        parent = w->parent;
    }
    if (parent)
        origin += ClientOrigin(parent);
    *rc = ToRECT(QRect(origin, v->rect.size()));
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rc, DWORD style, BOOL, DWORD exStyle)
{
    if (!rc)
        return FALSE;
    QMargins m = BorderOf(style, exStyle);
    rc->left -= m.left();
    rc->top -= m.top();
    rc->right += m.right();
    rc->bottom += m.bottom();
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rc, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rc, style, menu, 0);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint)
{
    return SetWindowPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto w = GetWindowRecord(hwnd);
    VisibleWindow* v = GetVisible(hwnd);
    if (!w || !v) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DWORD style = StyleOf(hwnd);
    bool wasVisible = style & WS_VISIBLE;
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    if (flags & SWP_NOMOVE) {
        wp.x = v->rect.left();
        wp.y = v->rect.top();
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = v->rect.width();
        wp.cy = v->rect.height();
    }
    if ((flags & SWP_SHOWWINDOW) && wasVisible)
        wp.flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !wasVisible)
        wp.flags &= ~SWP_HIDEWINDOW;
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
    if (!(v = GetVisible(hwnd)))
        return FALSE;
    wp.cx = std::max(0, wp.cx);
    wp.cy = std::max(0, wp.cy);
    QRect newRect(wp.x, wp.y, wp.cx, wp.cy);
    QRect oldRect = v->rect;
    bool moved = newRect.topLeft() != oldRect.topLeft();
    bool sized = newRect.size() != oldRect.size();
    HWND parent;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        parent = w->parent;
    }
    QRect oldClientWin = v->ClientRect().translated(v->nc.left(), v->nc.top());
    bool frameChanged = false;
    if (flags & SWP_FRAMECHANGED) {
        DWORD st, ex;
        {
            std::lock_guard<std::mutex> lock(SyncMutex());
            st = w->style;
            ex = w->exStyle;
        }
        QMargins n = NonClient(st, ex);
        frameChanged = n != v->nc || v->frameDirty;
        v->frameDirty = false;
        v->nc = n;
    }
    if (sized) {
        QImage img(std::max(1, wp.cx), std::max(1, wp.cy), QImage::Format_RGB32);
        img.fill(BackgroundPixel(hwnd));
        {
            QPainter p(&img);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            // The client keeps its pixels; the old frame is no part of the new client.
            p.drawImage(QPoint(v->nc.left(), v->nc.top()), v->image, oldClientWin);
        }
        v->image = std::move(img);
        QRect oldClient = v->ClientRect();
        v->rect = newRect;
        DrawBorder(*v, w->style, w->exStyle);
        QRect client = v->ClientRect();
        UINT cs = ClassStyleOf(hwnd);
        bool all = ((cs & CS_HREDRAW) && client.width() != oldClient.width()) ||
                   ((cs & CS_VREDRAW) && client.height() != oldClient.height()) || !v->nc.isNull();
        if (!(flags & SWP_NOREDRAW)) {
            // Without CS_HREDRAW/CS_VREDRAW only the newly uncovered strips need painting.
            v->update = all ? QRegion(client) : (v->update & QRegion(client)) | (QRegion(client) - QRegion(oldClient));
            v->erase = true;
        }
    } else {
        v->rect = newRect;
        if (frameChanged) {
            DrawBorder(*v, w->style, w->exStyle);
            if (!(flags & SWP_NOREDRAW)) {
                v->update = QRegion(v->ClientRect());
                v->erase = true;
            }
            ShowChanged(*v, QRect(QPoint(0, 0), v->rect.size()));
        }
    }
    QRect newClient = v->ClientRect().translated(v->nc.left(), v->nc.top());
    bool clientMoved = moved || newClient.topLeft() != oldClientWin.topLeft();
    bool clientSized = newClient.size() != oldClientWin.size() || frameChanged;
    if (moved || sized)
        PlaceWidget(*v, parent);
    // Z-order.
    if (!(flags & SWP_NOZORDER) && v->widget) {
        if (insertAfter == HWND_BOTTOM) {
            v->widget->lower();
        } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
                std::lock_guard<std::mutex> lock(SyncMutex());
                if (insertAfter == HWND_TOPMOST)
                    w->exStyle |= WS_EX_TOPMOST;
                else
                    w->exStyle &= ~(DWORD)WS_EX_TOPMOST;
            }
            if (insertAfter == HWND_TOPMOST && v->widget->isWindow() &&
                !(v->widget->windowFlags() & Qt::WindowStaysOnTopHint)) {
                bool vis = v->widget->isVisible();
                v->widget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
                if (vis)
                    v->widget->show();
            }
            if (!v->widget->isWindow() || !Offscreen())
                v->widget->raise();
        } else if (VisibleWindow* after = GetVisible(insertAfter); after && after->widget) {
            v->widget->stackUnder(after->widget);
        }
        // GetWindow walks the same order the widgets are stacked in.
        auto restack = [&](std::vector<HWND>& c) {
            if (insertAfter == HWND_NOTOPMOST || insertAfter == hwnd)
                return;
            auto after = std::find(c.begin(), c.end(), insertAfter);
            bool special = insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_BOTTOM;
            if (!special && after == c.end())
                return; // not a sibling: the order stays
            c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
            if (insertAfter == HWND_BOTTOM)
                c.push_back(hwnd);
            else if (special)
                c.insert(c.begin(), hwnd);
            else
                c.insert(std::find(c.begin(), c.end(), insertAfter) + 1, hwnd);
        };
        if (parent) {
            std::lock_guard<std::mutex> lock(SyncMutex());
            if (auto p = HandleTable::Instance().GetAs<WindowRecord>(parent))
                restack(p->children);
        } else {
            std::lock_guard<std::mutex> lock(g_zMutex);
            restack(TopLevels());
        }
    }
    if (wp.flags & SWP_SHOWWINDOW) {
        {
            std::lock_guard<std::mutex> lock(SyncMutex());
            w->style |= WS_VISIBLE;
        }
        if (v->widget)
            v->widget->show();
        v->erase = true;
        v->update = QRegion(v->ClientRect());
    }
    if (wp.flags & SWP_HIDEWINDOW) {
        {
            std::lock_guard<std::mutex> lock(SyncMutex());
            w->style &= ~(DWORD)WS_VISIBLE;
        }
        if (v->widget)
            v->widget->hide();
        if (Contains(hwnd, t_focus))
            SetFocus(parent);
        if (hwnd == t_active) {
            HWND owner;
            {
                std::lock_guard<std::mutex> lock(SyncMutex());
                owner = w->ownerWindow;
            }
            ActivateWindow(owner && IsWindowVisible(owner) ? owner : 0, WA_ACTIVE);
        }
    }
    if ((wp.flags & SWP_SHOWWINDOW) && !parent && !(flags & SWP_NOACTIVATE) && !(w->exStyle & WS_EX_NOACTIVATE))
        ActivateWindow(hwnd, WA_ACTIVE);
    if (!GetVisible(hwnd))
        return TRUE;
    if (!clientMoved)
        wp.flags |= kNoClientMove;
    if (!clientSized)
        wp.flags |= kNoClientSize;
    wp.x = newRect.left();
    wp.y = newRect.top();
    wp.cx = newRect.width();
    wp.cy = newRect.height();
    SendPosChanged(hwnd, wp);
    if ((v = GetVisible(hwnd)))
        SchedulePaint(*v);
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt)
{
    if (!pt || !IsWindow(hwnd))
        return FALSE;
    QPoint o = ClientOrigin(hwnd);
    pt->x -= o.x();
    pt->y -= o.y();
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt)
{
    if (!pt || !IsWindow(hwnd))
        return FALSE;
    QPoint o = ClientOrigin(hwnd);
    pt->x += o.x();
    pt->y += o.y();
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count)
{
    QPoint a = from ? ClientOrigin(from) : QPoint();
    QPoint b = to ? ClientOrigin(to) : QPoint();
    QPoint d = a - b;
    for (UINT i = 0; i < count; ++i) {
        pts[i].x += d.x();
        pts[i].y += d.y();
    }
    return MAKELONG((WORD)(short)d.x(), (WORD)(short)d.y());
}

HWND GetDesktopWindow()
{
    // The desktop has no record; 0 stands for it wherever a parent is expected.
    return 0;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt)
{
    auto w = GetWindowRecord(parent);
    if (!w)
        return 0;
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        children = w->children;
    }
    for (HWND c : children) {
        VisibleWindow* v = GetVisible(c);
        if (v && (StyleOf(c) & WS_VISIBLE) && v->rect.contains(pt.x, pt.y))
            return c;
    }
    VisibleWindow* pv = GetVisible(parent);
    return pv && pv->ClientRect().contains(pt.x, pt.y) ? parent : 0;
}

HWND WindowFromPoint(POINT pt)
{
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lock(g_zMutex);
        tops = TopLevels();
    }
    for (HWND h : tops) {
        VisibleWindow* v = GetVisible(h);
        if (!v || !(StyleOf(h) & WS_VISIBLE) || !v->rect.contains(pt.x, pt.y))
            continue;
        HWND cur = h;
        for (;;) {
            POINT p = pt;
            ScreenToClient(cur, &p);
            HWND c = ChildWindowFromPoint(cur, p);
            if (!c || c == cur)
                return cur;
            cur = c;
        }
    }
    return 0;
}

// ---- state ----

BOOL ShowWindow(HWND hwnd, int cmd)
{
    if (qv::IsRemoteWindow(hwnd))
        return qv::RemoteShowWindow(hwnd, cmd);
    auto w = GetWindowRecord(hwnd);
    VisibleWindow* v = GetVisible(hwnd);
    if (!w || !v)
        return FALSE;
    DWORD style = StyleOf(hwnd);
    bool wasVisible = style & WS_VISIBLE;
    bool child = style & WS_CHILD;
    if (cmd == SW_HIDE) {
        if (!wasVisible)
            return FALSE;
        SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    UINT flags = SWP_SHOWWINDOW;
    bool activate = !child && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
                    cmd != SW_MINIMIZE;
    if (!activate)
        flags |= SWP_NOACTIVATE;
    QRect target = v->rect;
    bool changeSize = false;
    if (cmd == SW_SHOWMAXIMIZED && !(style & WS_MAXIMIZE)) {
        v->restoreRect = v->rect;
        target = child ? ([&] {
            RECT pr{};
            GetClientRect(w->parent, &pr);
            return FromRECT(pr);
        })() : ([&] {
            // The window's own code may answer another maximised size and place.
            MINMAXINFO mmi = QueryMinMaxInfo(hwnd);
            return QRect(mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y);
        })();
        std::lock_guard<std::mutex> lock(SyncMutex());
        w->style = (w->style | WS_MAXIMIZE) & ~(DWORD)WS_MINIMIZE;
        changeSize = true;
    } else if ((cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE)) {
        std::lock_guard<std::mutex> lock(SyncMutex());
        w->style = (w->style | WS_MINIMIZE) & ~(DWORD)WS_MAXIMIZE;
    } else if ((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && (style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        if ((style & WS_MAXIMIZE) && v->restoreRect.isValid()) {
            target = v->restoreRect;
            changeSize = true;
        }
        std::lock_guard<std::mutex> lock(SyncMutex());
        w->style &= ~(DWORD)(WS_MAXIMIZE | WS_MINIMIZE);
    }
    if (!wasVisible)
        SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!changeSize)
        flags |= SWP_NOSIZE | SWP_NOMOVE;
    if (!wasVisible || changeSize)
        SetWindowPos(hwnd, HWND_TOP, target.left(), target.top(), target.width(), target.height(),
                     flags | (child ? SWP_NOZORDER : 0));
    else if (activate)
        ActivateWindow(hwnd, WA_ACTIVE);
    if ((v = GetVisible(hwnd)) && v->widget && !child) {
        if (StyleOf(hwnd) & WS_MINIMIZE)
            v->widget->showMinimized();
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd)
{
    for (int depth = 0; hwnd && depth < 256; ++depth) {
        auto w = GetWindowRecord(hwnd);
        if (!w)
            return FALSE;
        std::lock_guard<std::mutex> lock(SyncMutex());
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        hwnd = w->parent;
    }
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    auto w = GetWindowRecord(hwnd);
    if (!w)
        return FALSE;
    bool wasDisabled;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        wasDisabled = w->style & WS_DISABLED;
        if (enable)
            w->style &= ~(DWORD)WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    if (wasDisabled != !enable) {
        if (!enable) {
            if (Contains(hwnd, t_focus))
                SetFocus(0);
            if (Contains(hwnd, GetCapture()))
                ReleaseCapture();
        }
        if (VisibleWindow* v = GetVisible(hwnd); v && v->widget) {
            v->widget->setEnabled(enable);
            // Owned windows (a modal dialog over its disabled owner) stay as enabled as they are:
            // the toolkit would take them along with their parent widget.
            if (!enable)
                for (QObject* o : v->widget->children())
                    if (auto* ww = dynamic_cast<WndWidget*>(o); ww && ww->isWindow() && !(StyleOf(ww->hwnd) & WS_DISABLED))
                        ww->setEnabled(true);
        }
        SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    return IsWindow(hwnd) && !(StyleOf(hwnd) & WS_DISABLED);
}

BOOL IsIconic(HWND hwnd)
{
    return (StyleOf(hwnd) & WS_MINIMIZE) != 0;
}

BOOL IsZoomed(HWND hwnd)
{
    return (StyleOf(hwnd) & WS_MAXIMIZE) != 0;
}

// ---- family ----

HWND GetParent(HWND hwnd)
{
    auto w = GetWindowRecord(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(SyncMutex());
    if (w->style & WS_CHILD)
        return w->parent;
    return (w->style & WS_POPUP) ? w->ownerWindow : 0;
}

HWND SetParent(HWND hwnd, HWND newParent)
{
    auto w = GetWindowRecord(hwnd);
    if (!w || (newParent && !IsWindow(newParent)) || (newParent && IsSelfOrDescendant(hwnd, newParent))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    HWND old;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        old = w->parent;
    }
    VisibleWindow* v = GetVisible(hwnd);
    bool visible = StyleOf(hwnd) & WS_VISIBLE;
    if (visible && v)
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetRecordParent(*w, newParent);
    if (!newParent) {
        std::lock_guard<std::mutex> lock(g_zMutex);
        TopLevels().insert(TopLevels().begin(), hwnd);
    } else if (!old) {
        std::lock_guard<std::mutex> lock(g_zMutex);
        auto& t = TopLevels();
        t.erase(std::remove(t.begin(), t.end(), hwnd), t.end());
    }
    if ((v = GetVisible(hwnd)) && v->widget) {
        VisibleWindow* pv = newParent ? GetVisible(newParent) : nullptr;
        QWidget* pw = pv ? pv->widget : nullptr;
        if (pw)
            v->widget->setParent(pw, Qt::Widget);
        else
            v->widget->setParent(nullptr, TopFlags(StyleOf(hwnd), ExStyleOf(hwnd)));
        PlaceWidget(*v, newParent);
        if (!v->widget->isWindow() || !Offscreen())
            v->widget->raise();
    }
    if (visible)
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return old ? old : GetDesktopWindow();
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    if (!IsWindow(hwnd))
        return 0;
    if (flags == GA_PARENT) {
        auto w = GetWindowRecord(hwnd);
        std::lock_guard<std::mutex> lock(SyncMutex());
        return w->parent;
    }
    HWND root = TopLevelOf(hwnd);
    if (flags == GA_ROOTOWNER) {
        for (int depth = 0; depth < 64; ++depth) {
            auto w = GetWindowRecord(root);
            if (!w)
                break;
            HWND owner;
            {
                std::lock_guard<std::mutex> lock(SyncMutex());
                owner = w->ownerWindow;
            }
            if (!owner)
                break;
            root = TopLevelOf(owner);
        }
    }
    return root;
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    auto w = GetWindowRecord(hwnd);
    if (!w)
        return 0;
    std::vector<HWND> siblings;
    HWND parent;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        if (cmd == GW_OWNER)
            return w->ownerWindow;
        if (cmd == GW_CHILD)
            return w->children.empty() ? 0 : w->children.front();
        parent = w->parent;
        if (parent)
            if (auto p = HandleTable::Instance().GetAs<WindowRecord>(parent))
                siblings = p->children;
    }
    if (!parent) {
        std::lock_guard<std::mutex> lock(g_zMutex);
        siblings = TopLevels();
    }
    if (siblings.empty())
        return 0;
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return (it == siblings.end() || it + 1 == siblings.end()) ? 0 : *(it + 1);
    case GW_HWNDPREV: return (it == siblings.end() || it == siblings.begin()) ? 0 : *(it - 1);
    default: return 0;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    if (!hwnd) {
        std::lock_guard<std::mutex> lock(g_zMutex);
        return TopLevels().empty() ? 0 : TopLevels().front();
    }
    return GetWindow(hwnd, GW_CHILD);
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    return parent && hwnd && parent != hwnd && IsSelfOrDescendant(parent, hwnd);
}

HWND GetDlgItem(HWND parent, int id)
{
    auto w = GetWindowRecord(parent);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(SyncMutex());
    for (HWND c : w->children)
        if (auto cw = HandleTable::Instance().GetAs<WindowRecord>(c); cw && (int)cw->id == id)
            return c;
    return 0;
}

int GetDlgCtrlID(HWND hwnd)
{
    auto w = GetWindowRecord(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(SyncMutex());
    return (w->style & WS_CHILD) ? (int)w->id : 0;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lock(g_zMutex);
        tops = TopLevels();
    }
    for (HWND h : tops)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return qv::EnumRemoteWindows(proc, lParam); // another instance's windows, when one runs
}

namespace {
bool EnumChildrenOf(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    auto w = GetWindowRecord(parent);
    if (!w)
        return true;
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        children = w->children;
    }
    for (HWND c : children) {
        if (!IsWindow(c))
            continue;
        if (!proc(c, lParam))
            return false;
        if (!EnumChildrenOf(c, proc, lParam))
            return false;
    }
    return true;
}

bool SameText(LPCWSTR a, const std::u16string& b)
{
    return std::u16string(a) == b;
}

bool ClassMatches(HWND h, LPCWSTR className)
{
    if (!className)
        return true;
    auto w = GetWindowRecord(h);
    if (!w)
        return false;
    if (IS_INTRESOURCE(className))
        return w->cls->atom == (ATOM)(ULONG_PTR)className;
    const std::u16string& n = w->cls->name;
    std::u16string c(className);
    if (c.size() != n.size())
        return false;
    for (size_t i = 0; i < c.size(); ++i) {
        char16_t x = c[i], y = n[i];
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

bool TitleMatches(HWND h, LPCWSTR title)
{
    if (!title)
        return true;
    auto w = GetWindowRecord(h);
    if (!w)
        return false;
    std::lock_guard<std::mutex> lock(SyncMutex());
    return SameText(title, w->text);
}
} // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    if (!parent)
        return EnumWindows(proc, lParam);
    return EnumChildrenOf(parent, proc, lParam) ? TRUE : FALSE;
}

HWND FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR windowName)
{
    std::vector<HWND> list;
    if (parent) {
        auto w = GetWindowRecord(parent);
        if (!w)
            return 0;
        std::lock_guard<std::mutex> lock(SyncMutex());
        list = w->children;
    } else {
        std::lock_guard<std::mutex> lock(g_zMutex);
        list = TopLevels();
    }
    auto it = list.begin();
    if (after) {
        it = std::find(list.begin(), list.end(), after);
        if (it != list.end())
            ++it;
    }
    for (; it != list.end(); ++it)
        if (IsWindow(*it) && ClassMatches(*it, className) && TitleMatches(*it, windowName))
            return *it;
    return 0;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    return FindWindowExW(0, 0, className, windowName);
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    if (!IsWindow(hwnd))
        return FALSE;
    BOOL r = (BOOL)SendMessageW(hwnd, WM_SETTEXT, 0, (LPARAM)text);
    if (VisibleWindow* v = GetVisible(hwnd); v && v->widget && v->widget->isWindow())
        v->widget->setWindowTitle(text ? QString::fromUtf16(text) : QString());
    return r;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max)
{
    if (!buffer || max <= 0)
        return 0;
    buffer[0] = 0;
    return (int)SendMessageW(hwnd, WM_GETTEXT, (WPARAM)max, (LPARAM)buffer);
}

int GetWindowTextLengthW(HWND hwnd)
{
    return (int)SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF, BYTE alpha, DWORD flags)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v || !(ExStyleOf(hwnd) & WS_EX_LAYERED))
        return FALSE;
    if (flags & LWA_ALPHA) {
        v->alpha = alpha;
        if (v->widget && v->widget->isWindow())
            v->widget->setWindowOpacity(alpha / 255.0);
    }
    return TRUE;
}

// ---- focus and activation ----

HWND SetFocus(HWND hwnd)
{
    HWND old = t_focus;
    if (hwnd && !IsWindow(hwnd))
        return 0;
    if (hwnd && (StyleOf(hwnd) & WS_DISABLED))
        return 0;
    if (hwnd == old)
        return old;
    if (hwnd) {
        HWND top = TopLevelOf(hwnd);
        if (top != t_active && !(ExStyleOf(top) & WS_EX_NOACTIVATE) && IsWindowVisible(top))
            ActivateWindow(top, WA_ACTIVE);
        if (t_focus == hwnd) // activation gave it the focus already
            return old;
        old = t_focus;
    }
    t_focus = hwnd;
    if (old && IsWindow(old))
        SendMessageW(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
    if (hwnd && t_focus == hwnd && IsWindow(hwnd))
        SendMessageW(hwnd, WM_SETFOCUS, (WPARAM)old, 0);
    return old;
}

HWND GetFocus()
{
    if (t_focus && !IsWindow(t_focus))
        t_focus = 0;
    return t_focus;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = t_active;
    if (hwnd && !IsWindow(hwnd))
        return 0;
    ActivateWindow(hwnd ? TopLevelOf(hwnd) : 0, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow()
{
    if (t_active && !IsWindow(t_active))
        t_active = 0;
    return t_active;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (qv::IsRemoteWindow(hwnd))
        return qv::RemoteSetForegroundWindow(hwnd);
    if (!IsWindow(hwnd))
        return FALSE;
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND GetForegroundWindow()
{
    return GetActiveWindow();
}

BOOL BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---- painting ----

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return hwnd == 0; // the desktop: nothing of ours to paint
    QRect client = v->ClientRect();
    QRect r = rc ? FromRECT(*rc) & client : client;
    if (!r.isEmpty()) {
        v->update |= r;
        if (erase)
            v->erase = true;
    }
    SchedulePaint(*v);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return FALSE;
    QRegion r(v->ClientRect());
    if (rgn)
        if (auto g = gdi::Get<gdi::Region>(rgn))
            r &= g->rgn;
    if (!r.isEmpty()) {
        v->update |= r;
        if (erase)
            v->erase = true;
    }
    SchedulePaint(*v);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rc)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return FALSE;
    if (rc)
        v->update -= FromRECT(*rc);
    else
        v->update = QRegion();
    if (v->update.isEmpty()) {
        v->erase = false;
        v->internalPaint = false;
        if (v->paintPosted) {
            DropQueuedPaint(hwnd);
            v->paintPosted = false;
        }
    }
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return FALSE;
    if (!rgn)
        return ValidateRect(hwnd, nullptr);
    if (auto g = gdi::Get<gdi::Region>(rgn))
        v->update -= g->rgn;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return FALSE;
    if ((v->update.isEmpty() && !v->internalPaint) || !IsWindowVisible(hwnd) || v->inPaint)
        return TRUE;
    if (v->paintPosted) {
        DropQueuedPaint(hwnd);
        v->paintPosted = false;
    }
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return hwnd == 0;
    if (flags & RDW_INVALIDATE) {
        if (rgn)
            InvalidateRgn(hwnd, rgn, (flags & RDW_ERASE) != 0);
        else
            InvalidateRect(hwnd, rc, (flags & RDW_ERASE) != 0);
    }
    if (flags & RDW_INTERNALPAINT) {
        v->internalPaint = true;
        SchedulePaint(*v);
    }
    if (flags & RDW_VALIDATE) {
        if (rgn)
            ValidateRgn(hwnd, rgn);
        else
            ValidateRect(hwnd, rc);
        if (flags & RDW_NOERASE)
            v->erase = false;
    }
    if (flags & RDW_FRAME) {
        auto w = GetWindowRecord(hwnd);
        DrawBorder(*v, w->style, w->exStyle);
        ShowChanged(*v, v->image.rect());
    }
    if (flags & RDW_ALLCHILDREN) {
        std::vector<HWND> children;
        if (auto w = GetWindowRecord(hwnd)) {
            std::lock_guard<std::mutex> lock(SyncMutex());
            children = w->children;
        }
        for (HWND c : children)
            RedrawWindow(c, nullptr, 0, flags & ~(UINT)RDW_UPDATENOW & ~(UINT)RDW_ERASENOW);
    }
    if (flags & RDW_UPDATENOW) {
        UpdateWindow(hwnd);
        if (flags & RDW_ALLCHILDREN) {
            std::vector<HWND> children;
            if (auto w = GetWindowRecord(hwnd)) {
                std::lock_guard<std::mutex> lock(SyncMutex());
                children = w->children;
            }
            for (HWND c : children)
                RedrawWindow(c, nullptr, 0, RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
    } else if ((flags & RDW_ERASENOW) && (v = GetVisible(hwnd)) && v->erase) {
        HDC dc = GetDC(hwnd);
        if (auto d = gdi::GetDc(dc))
            d->paintClip = v->update;
        if (SendMessageW(hwnd, WM_ERASEBKGND, (WPARAM)dc, 0))
            if ((v = GetVisible(hwnd)))
                v->erase = false;
        ReleaseDC(hwnd, dc);
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return FALSE;
    if (rc)
        *rc = v->update.isEmpty() ? RECT{0, 0, 0, 0} : ToRECT(v->update.boundingRect());
    return !v->update.isEmpty();
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL)
{
    VisibleWindow* v = GetVisible(hwnd);
    auto g = gdi::Get<gdi::Region>(rgn);
    if (!v || !g)
        return ERROR;
    g->rgn = v->update;
    return v->update.isEmpty() ? NULLREGION : v->update.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v || !ps)
        return 0;
    std::memset(ps, 0, sizeof *ps);
    QRegion update = v->update;
    bool erase = v->erase;
    v->update = QRegion();
    v->erase = false;
    v->internalPaint = false;
    if (v->paintPosted) {
        DropQueuedPaint(hwnd);
        v->paintPosted = false;
    }
    HDC hdc;
    if (ClassStyleOf(hwnd) & CS_OWNDC) {
        if (!v->ownDc)
            v->ownDc = gdi::CreateSurfaceDc(gdi::Dc::Window, v->clientSurface, hwnd);
        hdc = v->ownDc;
    } else {
        hdc = gdi::CreateSurfaceDc(gdi::Dc::Window, v->clientSurface, hwnd);
    }
    if (auto d = gdi::GetDc(hdc))
        d->paintClip = update;
    v->inPaint = true;
    ps->hdc = hdc;
    ps->rcPaint = update.isEmpty() ? RECT{0, 0, 0, 0} : ToRECT(update.boundingRect());
    ps->fErase = TRUE;
    if (erase && !update.isEmpty())
        ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, (WPARAM)hdc, 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps)
        return FALSE;
    VisibleWindow* v = GetVisible(hwnd);
    if (v)
        v->inPaint = false;
    if (v && ps->hdc == v->ownDc) {
        if (auto d = gdi::GetDc(ps->hdc))
            d->paintClip.reset();
        return TRUE;
    }
    gdi::ReleaseSurfaceDc(ps->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd)
        return gdi::CreateSurfaceDc(gdi::Dc::Screen, gdi::ScreenSurface(), 0);
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return 0;
    if (ClassStyleOf(hwnd) & CS_OWNDC) {
        if (!v->ownDc)
            v->ownDc = gdi::CreateSurfaceDc(gdi::Dc::Window, v->clientSurface, hwnd);
        return v->ownDc;
    }
    return gdi::CreateSurfaceDc(gdi::Dc::Window, v->clientSurface, hwnd);
}

HDC GetWindowDC(HWND hwnd)
{
    if (!hwnd)
        return GetDC(0);
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return 0;
    return gdi::CreateSurfaceDc(gdi::Dc::Window, v->windowSurface, hwnd);
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags)
{
    HDC dc = (flags & 0x1) ? GetWindowDC(hwnd) : GetDC(hwnd); // DCX_WINDOW
    if (dc && clip && (flags & 0x80)) // DCX_INTERSECTRGN
        if (auto g = gdi::Get<gdi::Region>(clip))
            if (auto d = gdi::GetDc(dc))
                d->paintClip = g->rgn;
    return dc;
}

int ReleaseDC(HWND hwnd, HDC hdc)
{
    if (VisibleWindow* v = GetVisible(hwnd); v && hdc == v->ownDc && hdc)
        return 1;
    return gdi::ReleaseSurfaceDc(hdc) ? 1 : 0;
}

HWND WindowFromDC(HDC hdc)
{
    auto d = gdi::GetDc(hdc);
    return d ? d->hwnd : 0;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rc, const RECT* clip)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return FALSE;
    QRect client = v->ClientRect();
    QRect area = rc ? FromRECT(*rc) & client : client;
    if (clip)
        area &= FromRECT(*clip);
    QPoint off(v->nc.left(), v->nc.top());
    QImage copy = v->image.copy(area.translated(off));
    {
        QPainter p(&v->image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setClipRect(area.translated(off));
        p.drawImage(area.topLeft() + off + QPoint(dx, dy), copy);
    }
    QRegion exposed = QRegion(area) - QRegion(area.translated(dx, dy));
    v->update.translate(dx, dy);
    v->update |= exposed;
    v->erase = true;
    ShowChanged(*v, area.translated(off));
    SchedulePaint(*v);
    return TRUE;
}

// ---- properties ----

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data)
{
    auto w = GetWindowRecord(hwnd);
    if (!w || !name)
        return FALSE;
    std::u16string key = IS_INTRESOURCE(name) ? u"#" + std::u16string(1, (char16_t)(ULONG_PTR)name) : std::u16string(name);
    std::lock_guard<std::mutex> lock(SyncMutex());
    w->props[key] = data;
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name)
{
    if (qv::IsRemoteWindow(hwnd))
        return qv::RemoteGetProp(hwnd, name);
    auto w = GetWindowRecord(hwnd);
    if (!w || !name)
        return 0;
    std::u16string key = IS_INTRESOURCE(name) ? u"#" + std::u16string(1, (char16_t)(ULONG_PTR)name) : std::u16string(name);
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto it = w->props.find(key);
    return it == w->props.end() ? 0 : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name)
{
    auto w = GetWindowRecord(hwnd);
    if (!w || !name)
        return 0;
    std::u16string key = IS_INTRESOURCE(name) ? u"#" + std::u16string(1, (char16_t)(ULONG_PTR)name) : std::u16string(name);
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto it = w->props.find(key);
    if (it == w->props.end())
        return 0;
    HANDLE h = it->second;
    w->props.erase(it);
    return h;
}

// ---- test support ----

void* QvWindowWidget(HWND hwnd)
{
    VisibleWindow* v = GetVisible(hwnd);
    return v ? static_cast<QWidget*>(v->widget) : nullptr;
}

BOOL QvSaveWindowPng(HWND hwnd, const char* path)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v || !path)
        return FALSE;
    QImage img;
    if (v->widget) {
        // Children are composed over the window as on screen; hidden ones are left out.
        img = v->widget->grab().toImage();
    } else {
        img = v->image;
    }
    return img.save(QString::fromUtf8(path), "PNG") ? TRUE : FALSE;
}
