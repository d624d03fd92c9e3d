// Visible windows: their records and widgets, creation and destruction, the default procedure's
// share, showing, the window tree, texts and properties. Geometry is in WindowGeometry.cpp, the
// retained image and its way to the screen in WindowImage.cpp, z-order, activation, focus and
// enabling in WindowStacking.cpp, input in InputLayer.cpp.
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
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

// The offscreen platform of the tests has no stacking or grabs to ask for.
bool Offscreen()
{
    // The platform is read once, at the first call, and kept for the rest of the process, so that
    // call has to come after the application object has chosen its platform.
    static const bool off = QGuiApplication::platformName() == QLatin1String("offscreen");
    return off;
}

QRect DesktopRect(bool workArea)
{
    if (auto* s = QGuiApplication::primaryScreen())
        return workArea ? s->availableGeometry() : s->geometry();
    // Without a primary screen the callers still get a rectangle with an area, so sizes derived
    // from it stay usable: the default width of three quarters comes to 768 of 1024.
    return QRect(0, 0, 1024, 768);
}

// Sets the widget to the window's rectangle.
void PlaceWidget(VisibleWindow& v, HWND parent)
{
    if (!v.widget)
        return;
    // A child's rect counts from its parent's client area, while the parent's widget covers the
    // whole window with its border and scroll bars. The parent's left and top margins make up the
    // difference: a child at (10, 5) in a parent with a border of 3 has its widget at (13, 8).
    QRect r = v.rect;
    if (parent)
        if (VisibleWindow* p = GetVisible(parent))
            r.translate(p->nc.left(), p->nc.top());
    // setGeometry can call resizeEvent and moveEvent before it returns. The flag tells them that
    // the change comes from the window layer, so they do not hand it back to SetWindowPos.
    v.widget->settingGeometry = true;
    v.widget->setGeometry(r);
    v.widget->settingGeometry = false;
    FitOverlay(v.widget);
}

Qt::WindowFlags TopFlags(DWORD style, DWORD exStyle)
{
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so it has to be compared with
    // the whole mask. A plain "style & WS_CAPTION" would take a window with a mere border for one
    // with a title bar.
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

bool Contains(HWND ancestor, HWND hwnd) { return ancestor && hwnd && IsSelfOrDescendant(ancestor, hwnd); }

// A RECT's right and bottom lie just past the last pixel, while QRect::right() is the last pixel
// itself. They are therefore built from width and height: a QRect at 10 with width 100 has right()
// 109, and the RECT needs 110.
RECT ToRECT(const QRect& r) { return RECT {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

QRect FromRECT(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The message carries a pointer to the caller's structure, so it has to be sent and not posted: wp
// needs to live only until the call returns.
void SendPosChanged(HWND hwnd, WINDOWPOS& wp) { SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp); }

namespace {

std::shared_ptr<WindowRecord> Rec(HWND hwnd) { return GetWindowRecord(hwnd); }

QMargins NonClient(DWORD style, DWORD exStyle) { return NonClientOf(style, exStyle); }

// Makes the toolkit's side of a window. It may leave v.widget null (no application object, another
// thread, a parent without a widget). The window's record works on without it, which is why the
// code tests the widget before using it.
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
        // An owned top-level window gets its owner's top-level widget as toolkit parent, which
        // keeps it above the owner. The flags from TopFlags still make it a window of its own. A
        // child window keeps empty flags and is embedded in its parent's widget.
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

// Gives a new window its visible part: rectangle, margins, surfaces and widget. Message-only
// windows and their children leave without one, so GetVisible answers null for them, and the other
// hooks use that to skip them.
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
        // The default in x decides for y as well, and the one in cx for cy: whatever the caller
        // gave for the second value is then ignored. A work area of 1920 by 1040 at (0, 0) gives a
        // window of 1440 by 780 at (40, 40).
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
    // Negative sizes are cut to zero, so the rectangle never starts out with a negative width or
    // height.
    v->rect = QRect(x, y, std::max(0, cx), std::max(0, cy));
    v->nc = NonClient(w.style, w.exStyle);
    v->clientSurface = MakeWindowSurface(w.hwnd, false);
    v->windowSurface = MakeWindowSurface(w.hwnd, true);
    for (auto& s : v->scroll) {
        s.cbSize = sizeof s;
        s.nMax = 100;
    }
    // The record owns the visible part from the next line on, and GetVisible finds it only through
    // the record. Moving the pointer leaves the object where it is, so raw stays good for
    // MakeWidget.
    VisibleWindow* raw = v.get();
    w.extension = std::move(v);
    // The visible bit is set by showing, after WM_CREATE.
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        // The creator's wish to see the window survives in cs.style, where Hook_created looks for
        // it. The style is changed under SyncMutex because StyleOf and its like read it under that
        // lock.
        w.style &= ~(DWORD)WS_VISIBLE;
    }
    MakeWidget(*raw, w);
    if (!(w.style & WS_CHILD)) {
        std::lock_guard<std::mutex> lock(g_zMutex);
        // The front of the list is the top of the z-order, as GetTopWindow reads it, so a new
        // top-level window starts above the others.
        TopLevels().insert(TopLevels().begin(), w.hwnd);
    }
}

void Hook_ncCreated(WindowRecord& w, CREATESTRUCTW&)
{
    VisibleWindow* v = GetVisible(w.hwnd);
    if (!v)
        return;
    v->TextChanged(w); // the creation text, stored by WM_NCCREATE
    RECT r {v->rect.left(), v->rect.top(), v->rect.left() + v->rect.width(), v->rect.top() + v->rect.height()};
    // With FALSE in wParam the message carries a plain RECT. What the window procedure leaves in
    // it is not read back: the margins stay those NonClient works out from the styles.
    SendMessageW(w.hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&r);
}

// Tells the finished window its size and place, then its parent, and shows it last if the creator
// asked for that. Each message may run code that destroys the window, and v with it, so GetVisible
// is asked again before v or the window is used further.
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
    // The low word names the event and the high word the child's identifier, so that the parent
    // can tell its children apart without asking back.
    if ((w.style & WS_CHILD) && !(w.exStyle & WS_EX_NOPARENTNOTIFY) && w.parent)
        SendMessageW(w.parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, (WORD)w.id), (LPARAM)hwnd);
    // Here cs.style has to be read and not w.style, from which Hook_attach has taken the visible
    // bit.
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
    // The window is hidden while its record and visible part are still there, so that hiding goes
    // through the usual SetWindowPos path.
    if (GetVisible(hwnd) && (w.style & WS_VISIBLE))
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InputWindowGone(hwnd);
    ScrollWindowGone(hwnd);
    // The focus may sit on a child deep inside the window, so the whole subtree is tested. The
    // activation is compared with this window alone, and passes to the owner only if that one
    // still exists and can be seen.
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
    // Sizing applies only to a top-level window in its normal state: a maximised or minimised one,
    // or a child, has no edge to drag here.
    if (!(style & WS_THICKFRAME) || (style & (WS_CHILD | WS_MAXIMIZE | WS_MINIMIZE)))
        return HTBORDER;
    constexpr int kCorner = 12;
    QSize size = v.rect.size();
    // The point counts from the window's outer top left corner. An edge is at least one pixel
    // thick even where the margin is zero, or such a window could not be caught at all.
    bool left = p.x() < std::max(v.nc.left(), 1), right = p.x() >= size.width() - std::max(v.nc.right(), 1);
    bool top = p.y() < std::max(v.nc.top(), 1), bottom = p.y() >= size.height() - std::max(v.nc.bottom(), 1);
    bool nearLeft = p.x() < kCorner, nearRight = p.x() >= size.width() - kCorner;
    bool nearTop = p.y() < kCorner, nearBottom = p.y() >= size.height() - kCorner;
    // Corners come before edges, and reach kCorner pixels along both sides. In a window of 200 by
    // 100 with borders of 3, the point (8, 1) is on the top edge and near the left, so it gives
    // HTTOPLEFT, while (50, 1) passes all four corner tests and gives HTTOP.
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
    // A corner sets two of the edges below, a side one. The native handle may be missing, and the
    // platform may refuse the request; both end in the log line, and the window keeps its size.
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
    // The braces leave the minimum tracking sizes at zero, so a window that does not answer has no
    // lower limit. The message is sent, so the procedure can fill in this local structure before
    // it is returned.
    MINMAXINFO mmi {};
    mmi.ptMaxSize = POINT {work.width(), work.height()};
    mmi.ptMaxPosition = POINT {work.left(), work.top()};
    mmi.ptMaxTrackSize = POINT {32767, 32767};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    return mmi;
}

// Returns true when the message has been dealt with, with the answer in result. Messages without a
// case here go to InputDefProc, whose verdict is passed on. Several cases send further messages,
// which is why they look up the visible part afresh instead of keeping a pointer across a send.
bool Hook_defProc(WindowRecord& w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HWND hwnd = w.hwnd;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Beginning and ending the paint is needed even with nothing to draw: it marks the window
        // as painted. Without it the window would stay due and WM_PAINT would keep coming.
        if (BeginPaint(hwnd, &ps))
            EndPaint(hwnd, &ps);
        result = 0;
        return true;
    }
    case WM_ERASEBKGND: {
        HBRUSH br = w.cls->info.hbrBackground;
        // A class without a brush answers 0, which tells the sender that the background has not
        // been erased and is left to the window's own painting.
        if (!br) {
            result = 0;
            return true;
        }
        // A small value is no brush handle but a system colour's index plus one, the usual way to
        // name a colour in a window class: 6 stands for index 5, COLOR_WINDOW. The plus one keeps
        // index 0 apart from "no brush".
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
        // WM_MOVE and WM_SIZE come from here, so a window procedure that keeps WM_WINDOWPOSCHANGED
        // to itself receives neither from this change. The visible part is looked up again before
        // WM_SIZE because the WM_MOVE handler may have destroyed the window.
        if (!(wp->flags & kNoClientMove))
            SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(v->rect.left() + v->nc.left(), v->rect.top() + v->nc.top()));
        if (!(wp->flags & kNoClientSize) && (v = GetVisible(hwnd))) {
            QRect c = v->ClientRect();
            WPARAM kind = (StyleOf(hwnd) & WS_MAXIMIZE)   ? SIZE_MAXIMIZED
                          : (StyleOf(hwnd) & WS_MINIMIZE) ? SIZE_MINIMIZED
                                                          : SIZE_RESTORED;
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
        // lParam holds a screen point. The client origin less the left and top margins is the
        // window's outer corner, so p counts from there. For a window at (100, 100) with a border
        // of 3, the screen point (101, 150) gives p (1, 50) and client point (-2, 47): outside the
        // client area, so the scroll bars and then the border are asked.
        QPoint p = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) -
                   (ClientOrigin(hwnd) - QPoint(v->nc.left(), v->nc.top()));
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
        // The second press of a double click also starts scroll tracking, so quick clicks on a
        // scroll bar all count. Sizing begins with a plain press only. The hit codes from HTLEFT
        // to HTBOTTOMRIGHT are consecutive, so the range test covers the four sides and four
        // corners.
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            ScrollStartTrack(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                             QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        else if (message == WM_NCLBUTTONDOWN && wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT)
            StartSizing(hwnd, UINT(wParam));
        result = 0;
        return true;
    case WM_NCACTIVATE: result = TRUE; return true;
    case WM_ACTIVATE:
        // On activation the window itself takes the focus, unless it is minimised. Code that wants
        // the focus on one of its controls has to handle the message before it gets here.
        if (LOWORD(wParam) != WA_INACTIVE && !(w.style & WS_MINIMIZE))
            SetFocus(hwnd);
        result = 0;
        return true;
    case WM_MOUSEACTIVATE:
        // The parent is asked first and any answer but 0 is final. A parent that leaves the
        // message to this default asks its own parent in turn, so the question climbs to the
        // top-level window.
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
    // Nothing is filled in here: the defaults are already in the structure when QueryMinMaxInfo
    // sends it.
    case WM_GETMINMAXINFO: result = 0; return true;
    case WM_WINDOWPOSCHANGING: {
        // Sizable top-level windows keep within the tracking sizes their owner code answers.
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        result = 0;
        // Only a real change of size is limited. Maximised and minimised windows are left out, as
        // their size does not come from dragging the border.
        if (wp && !(wp->flags & SWP_NOSIZE) && (w.style & WS_THICKFRAME) && !(w.style & WS_CHILD) &&
            !(w.style & (WS_MAXIMIZE | WS_MINIMIZE))) {
            MINMAXINFO mmi = QueryMinMaxInfo(hwnd);
            // std::clamp needs an upper bound that is not below the lower one, and the window may
            // answer such a pair. With a minimum of 300 and a maximum of 200 the bound becomes
            // 300, so the minimum wins.
            wp->cx =
                std::clamp<int>(wp->cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
            wp->cy =
                std::clamp<int>(wp->cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
            // The toolkit learns the minimum too, so that sizing done by the window manager stops
            // at the same limit.
            if (VisibleWindow* v = GetVisible(hwnd); v && v->widget)
                v->widget->setMinimumSize(mmi.ptMinTrackSize.x, mmi.ptMinTrackSize.y);
        }
        return true;
    }
    case WM_SYSCOMMAND:
        result = 0;
        // The low four bits of the command belong to the system and may be set: 0xF032 still means
        // SC_MAXIMIZE, which is 0xF030.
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
        // The text background set in the DC and the brush returned have to be the same colour, or
        // a control's text would stand in boxes of another shade than the area around it.
        SetBkColor((HDC)wParam, GetSysColor(COLOR_BTNFACE));
        SetTextColor((HDC)wParam, GetSysColor(COLOR_WINDOWTEXT));
        result = (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
        return true;
    default: return InputDefProc(w, message, wParam, lParam, result);
    }
}

BOOL Hook_translate(const MSG* msg) { return TranslateKey(msg); }

// The constructor of the one static object below connects this layer before main starts.
// GetWindowHooks and SetScreenSurfaceFactory are thus called during static initialisation, when no
// application object exists yet, and nothing here may rely on one.
struct Installer
{
    Installer()
    {
        auto& h = GetWindowHooks();
        h.attach = &Hook_attach;
        h.ncCreated = &Hook_ncCreated;
        h.created = &Hook_created;
        h.destroying = &Hook_destroying;
        h.defProc = &Hook_defProc;
        h.translate = &Hook_translate;
        h.keyRetrieved = &KeyRetrieved;
        gdi::SetScreenSurfaceFactory(&MakeScreenSurface);
    }
} g_installer;

} // namespace

// ---- VisibleWindow and widget ----

QMargins BorderOf(DWORD style, DWORD exStyle)
{
    int b = 0;
    // Top-level windows with a caption get their frame from the window manager.
    if ((style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD))
        return {};
    // WS_BORDER and WS_DLGFRAME exclude each other here, and the other styles add to them: a thin
    // border with a sizing frame and a sunken client edge makes 1 + 3 + 2 = 6 on every side.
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
    // The scroll bars lie inside the border and count as non-client area. With a border of 1 and a
    // bar 16 wide, the right margin is 17. The margins follow from the styles alone, so
    // LongChanged works them out again whenever a style changes.
    QMargins m = BorderOf(style, exStyle);
    if (style & WS_VSCROLL)
        m.setRight(m.right() + GetSystemMetrics(SM_CXVSCROLL));
    if (style & WS_HSCROLL)
        m.setBottom(m.bottom() + GetSystemMetrics(SM_CYHSCROLL));
    return m;
}

// Takes the window out of the layer's shared lists and then parts with its widget. Erasing from
// the top-level list does no harm for a child window, which is not found there.
void VisibleWindow::WindowDestroyed(WindowRecord& w)
{
    LayoutChanged();
    {
        std::lock_guard<std::mutex> lock(g_zMutex);
        auto& v = TopLevels();
        v.erase(std::remove(v.begin(), v.end(), w.hwnd), v.end());
    }
    if (ownDc) {
        gdi::ReleaseSurfaceDc(ownDc);
        ownDc = 0;
    }
    if (widget && !QCoreApplication::instance())
        widget = nullptr; // the toolkit is gone (a handle dropped at exit): its widgets cannot be touched
    if (widget) {
        // The link is cut from both sides before hiding: hide() delivers events, and the widget's
        // handlers take a zero hwnd as the sign that there is no window to report to.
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

// A top-level window's text is its caption on the desktop (the window manager's title bar, the
// task list), as the system shows it; an empty one leaves the toolkit's default, the program's name.
void VisibleWindow::TextChanged(WindowRecord& w)
{
    if (!widget || !widget->isWindow())
        return;
    std::u16string text;
    {
        // The text is copied under the lock and the title set after it is released, so that no
        // toolkit call runs while SyncMutex is held.
        std::lock_guard<std::mutex> lock(SyncMutex());
        text = w.text;
    }
    widget->setWindowTitle(QString::fromStdU16String(text));
}

void VisibleWindow::LongChanged(WindowRecord& w, int index, LONG_PTR oldValue)
{
    if (index == GWL_STYLE) {
        DWORD old = (DWORD)oldValue;
        // The record already holds the new style, so the exclusive or of old and new leaves just
        // the bits that changed. Writing the same style again does nothing here.
        if ((old ^ w.style) & WS_VISIBLE) {
            // Setting the bit directly shows or hides the window, without messages.
            if (widget)
                widget->setVisible(w.style & WS_VISIBLE);
            LayoutChanged();
            if (!(w.style & WS_VISIBLE)) {
                DropImages(w.hwnd);
                // The child's rect is already in its parent's client coordinates, so it serves
                // directly as the region of the parent that comes into view.
                if (w.parent && widget)
                    ExposeParent(w.parent, QRegion(rect));
                PaintUncovered();
            }
            if (w.style & WS_VISIBLE) {
                // A window that appears has no valid contents: all of it is marked due, background
                // included, before painting is scheduled for it and its children.
                InvalidateRect(w.hwnd, nullptr, TRUE);
                SchedulePaintTree(w.hwnd);
            }
        }
        if ((old ^ w.style) & WS_DISABLED)
            if (widget)
                widget->setEnabled(!(w.style & WS_DISABLED));
    }
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        QMargins n = NonClient(w.style, w.exStyle);
        // Only styles that alter the margins get this far. Adding WS_VSCROLL widens the right
        // margin and has the frame drawn again; toggling WS_VISIBLE leaves the margins equal and
        // costs nothing more.
        if (n != nc) {
            nc = n;
            frameDirty = true;
            LayoutChanged();
            DrawBorder(*this, w.style, w.exStyle);
            if (widget)
                widget->update();
        }
    }
}

VisibleWindow* GetVisible(HWND hwnd)
{
    // Drawing asks for its window several times a call, thousands of calls a page, and each
    // look-up by handle takes two locks: the last answer holds until a window goes. (The visible
    // part is its owner thread's, as are its window's destruction and these calls.)
    thread_local HWND lastHwnd = 0;
    thread_local uint64_t lastGone = 0;
    thread_local VisibleWindow* last = nullptr;
    // The counter is read before the look-up. Should a window go in between, the stored count is
    // already out of date, and the next call looks the handle up again instead of trusting the
    // kept pointer.
    const uint64_t gone = WindowsGone();
    if (hwnd != 0 && hwnd == lastHwnd && gone == lastGone)
        return last;
    auto w = Rec(hwnd);
    if (!w)
        return nullptr;
    auto* v = dynamic_cast<VisibleWindow*>(w->extension.get());
    // Only a found window is remembered. A null answer may change, as a record can be asked for
    // before Hook_attach has given it its visible part.
    if (v != nullptr) {
        lastHwnd = hwnd;
        lastGone = gone;
        last = v;
    }
    return v;
}

DWORD StyleOf(HWND hwnd)
{
    auto w = Rec(hwnd);
    // An unknown handle reads as a style with no bits set, so callers can test a flag without
    // checking the window first; IsIconic and IsZoomed rely on it.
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
    // Adds up rectangle corners and margins on the way to the top. A top-level window at (100,
    // 100) with a border of 3 and a child at (10, 20) with a border of 1 give (103, 103) + (11,
    // 21) = (114, 124). The depth limit ends the walk even if the parents formed a ring.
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
    // Follows parents and not owners, so an owned dialog is its own top-level window. A handle
    // without a record on the way gives 0.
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

WndWidget::WndWidget(HWND h, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), hwnd(h)
{
    // These two attributes stop the toolkit from clearing the widget before a paint. The window's
    // own drawing has to supply every pixel; in return nothing flickers through the background
    // colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    // Focus is kept by the window layer, so the toolkit must not move its own between widgets on a
    // click or the Tab key.
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
}

bool WndWidget::event(QEvent* e)
{
    // Counts the event() calls of this widget now on the stack; the destructor counts down at
    // whichever return is taken. WindowDestroyed reads the count to choose between delete and
    // deleteLater. The guard refers to a member, so the widget has to outlive the call.
    struct Depth
    {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(eventDepth);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // Input is taken here even when the window has gone and hwnd is zero; it then ends here
        // instead of reaching QWidget's own handlers.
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
    case QEvent::UpdateRequest: {
        // The toolkit paints what is due and composes the window: the pixels sent past it go too.
        // Marked now, they are painted by the paint this request makes: the request their marks
        // posted would only make another, and so on at every step of a window drawing steadily.
        if (TakeComposeDue())
            QCoreApplication::removePostedEvents(this, QEvent::UpdateRequest);
        const bool handled = QWidget::event(e);
        // The parts marked by TakeComposeDue count for this one paint only and are cleared as soon
        // as it is over.
        EndCompose();
        return handled;
    }
    case QEvent::WinIdChange:
        // The toolkit makes a new native window for a top-level window when a child needs
        // another kind of surface (the web engine's GL surface): the old one takes the window
        // system's input focus with it. The active window asks for it again, or no key would
        // reach the program until another window was activated.
        if (hwnd && isWindow() && internalWinId() != 0 && hwnd == GetActiveWindow() && !Offscreen())
            activateWindow();
        return QWidget::event(e);
    default: return QWidget::event(e);
    }
}

// Called on the top-level widget with a region in its own coordinates. Regions add up until
// TakeComposeDue fetches them, while each source is listed only once however often it draws.
void WndWidget::ComposeWith(WndWidget* source, const QRegion& region)
{
    m_composeDue |= region & rect();
    if (std::find(m_composeSources.begin(), m_composeSources.end(), source) == m_composeSources.end())
        m_composeSources.push_back(source);
    // An expose composes the window without a paint of its own (nothing else due): the pixels
    // sent past the toolkit are made due first.
    QWindow* window = windowHandle();
    // The native window may be replaced during the widget's life, so the handle is compared with
    // the one last watched and the filter put on the new one when they differ.
    if (window && window != m_composeWatched) {
        window->installEventFilter(this);
        m_composeWatched = window;
    }
}

bool WndWidget::TakeComposeDue()
{
    if (m_composeDue.isEmpty())
        return false;
    // Both members are emptied before any widget is told to update. Marks that arrive during the
    // loop therefore collect for the next round instead of changing the list being walked.
    QRegion due;
    due.swap(m_composeDue);
    std::vector<QPointer<WndWidget>> sources;
    sources.swap(m_composeSources);
    // The toolkit composes what it paints: each window whose pixels they are takes a paint there
    // (a child would be left out of its parent's), which leaves the store as it is (it holds
    // them, as the screen does).
    for (const QPointer<WndWidget>& w : sources) {
        // A source may have been deleted, hidden or moved to another top-level window since it was
        // noted; the QPointer turns null in the first case.
        if (!w || !w->isVisible() || w->window() != this)
            continue;
        // Turns the region from this window's coordinates into the source's. For a source placed
        // at (30, 40), a due square at (35, 45) becomes one at (5, 5), cut to the source's own
        // area.
        const QRegion part = due.translated(-w->mapTo(this, QPoint())) & w->rect();
        if (part.isEmpty())
            continue;
        w->composePart |= part;
        m_composing.push_back(w);
        w->update(part);
    }
    return true;
}

void WndWidget::EndCompose()
{
    for (const QPointer<WndWidget>& w : m_composing)
        if (w)
            w->composePart = QRegion();
    m_composing.clear();
}

bool WndWidget::eventFilter(QObject* watched, QEvent* e)
{
    // The toolkit paints and composes the window as it takes the expose, right after this.
    if (watched == m_composeWatched && e->type() == QEvent::Expose && TakeComposeDue())
        QMetaObject::invokeMethod(
            this, [this] { EndCompose(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, e);
}

void WndWidget::closeEvent(QCloseEvent* e)
{
    e->ignore(); // the window decides, as with the system's close box
    // The message is posted, so the window procedure, which may well destroy the window and this
    // widget, runs after the toolkit has finished with the close event.
    if (hwnd)
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

void WndWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Only a size given from outside, by the user or the window manager, is passed on. The flag
    // leaves out changes made by PlaceWidget, and child widgets are sized by the window layer
    // alone.
    if (!hwnd || settingGeometry || !isWindow())
        return;
    VisibleWindow* v = GetVisible(hwnd);
    // The comparison ends the round trip: once the record has the widget's size, a further event
    // with the same size changes nothing.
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
    // Says yes for every window, so that the input method stays available and its events can reach
    // InputSink::Ime.
    if (query == Qt::ImEnabled)
        return true;
    return QWidget::inputMethodQuery(query);
}

} // namespace qv::ui

using namespace qv;
using namespace qv::ui;

// ---- state ----

BOOL ShowWindow(HWND hwnd, int cmd)
{
    // A window of another instance has no record here, so the call is handed on before any
    // look-up.
    if (qv::IsRemoteWindow(hwnd))
        return qv::RemoteShowWindow(hwnd, cmd);
    auto w = GetWindowRecord(hwnd);
    VisibleWindow* v = GetVisible(hwnd);
    if (!w || !v)
        return FALSE;
    // The style as it was on entry steers the whole call, although the record's copy changes
    // below. The return value tells whether the window was visible before, not whether the call
    // succeeded.
    DWORD style = StyleOf(hwnd);
    bool wasVisible = style & WS_VISIBLE;
    bool child = style & WS_CHILD;
    if (cmd == SW_HIDE) {
        // Hiding a hidden window sends no message at all.
        if (!wasVisible)
            return FALSE;
        SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    UINT flags = SWP_SHOWWINDOW;
    bool activate =
        !child && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE && cmd != SW_MINIMIZE;
    if (!activate)
        flags |= SWP_NOACTIVATE;
    QRect target = v->rect;
    bool changeSize = false;
    if (cmd == SW_SHOWMAXIMIZED && !(style & WS_MAXIMIZE)) {
        // The rectangle is saved only on the way into the maximised state. Saving it for a window
        // already maximised would replace the place to return to with the maximised one.
        v->restoreRect = v->rect;
        target = child ? ([&] {
            RECT pr {};
            GetClientRect(w->parent, &pr);
            return FromRECT(pr);
        })()
                       : ([&] {
                             // The window's own code may answer another maximised size and place.
                             MINMAXINFO mmi = QueryMinMaxInfo(hwnd);
                             return QRect(mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y);
                         })();
        // The lock is taken only after target is known, because working that out sends
        // WM_GETMINMAXINFO and calls functions that lock SyncMutex themselves; the mutex cannot be
        // taken twice by one thread.
        std::lock_guard<std::mutex> lock(SyncMutex());
        w->style = (w->style | WS_MAXIMIZE) & ~(DWORD)WS_MINIMIZE;
        changeSize = true;
    } else if ((cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE)) {
        std::lock_guard<std::mutex> lock(SyncMutex());
        w->style = (w->style | WS_MINIMIZE) & ~(DWORD)WS_MAXIMIZE;
    } else if ((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && (style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        // A window without a saved rectangle keeps the one it has. Minimising sets only the style
        // bits above and leaves v->rect as it is, so coming back from it needs no rectangle
        // either.
        if ((style & WS_MAXIMIZE) && v->restoreRect.isValid()) {
            target = v->restoreRect;
            changeSize = true;
        }
        std::lock_guard<std::mutex> lock(SyncMutex());
        w->style &= ~(DWORD)(WS_MAXIMIZE | WS_MINIMIZE);
    }
    // Sent only when the visibility really changes, and before the window appears, so the
    // procedure can still prepare it.
    if (!wasVisible)
        SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!changeSize)
        flags |= SWP_NOSIZE | SWP_NOMOVE;
    // A window already visible and keeping its size needs no positioning, only activation where
    // the command asks for it.
    if (!wasVisible || changeSize)
        SetWindowPos(hwnd, HWND_TOP, target.left(), target.top(), target.width(), target.height(),
                     flags | (child ? SWP_NOZORDER : 0));
    else if (activate)
        ActivateWindow(hwnd, WA_ACTIVE);
    // The messages sent above may have destroyed the window, so the old v must not be used any
    // more.
    if ((v = GetVisible(hwnd)) && v->widget && !child) {
        if (StyleOf(hwnd) & WS_MINIMIZE)
            v->widget->showMinimized();
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd)
{
    // One hidden ancestor is enough: a child with its own visible bit set still counts as
    // invisible while its parent is hidden.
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

BOOL IsIconic(HWND hwnd) { return (StyleOf(hwnd) & WS_MINIMIZE) != 0; }

BOOL IsZoomed(HWND hwnd) { return (StyleOf(hwnd) & WS_MAXIMIZE) != 0; }

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v || !wp)
        return FALSE;
    DWORD style = StyleOf(hwnd);
    wp->flags = 0;
    wp->showCmd = (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    wp->ptMinPosition = wp->ptMaxPosition = POINT {-1, -1};
    // While maximised, the normal position is the rectangle to return to, not the current one; a
    // maximised window without a saved one reports the rectangle it has.
    wp->rcNormalPosition = ToRECT((style & WS_MAXIMIZE) && v->restoreRect.isValid() ? v->restoreRect : v->rect);
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v || !wp)
        return FALSE;
    // A maximised window only keeps the rectangle it restores to; any other takes it now.
    QRect normal = FromRECT(wp->rcNormalPosition);
    if (StyleOf(hwnd) & WS_MAXIMIZE)
        v->restoreRect = normal;
    else
        SetWindowPos(hwnd, 0, normal.left(), normal.top(), normal.width(), normal.height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    // Showing comes after the rectangle is stored, since ShowWindow works from it: restoring goes
    // back to the new rectangle, and maximising a normal window saves it for later.
    ShowWindow(hwnd, int(wp->showCmd));
    return TRUE;
}

// ---- family ----

HWND GetParent(HWND hwnd)
{
    auto w = GetWindowRecord(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(SyncMutex());
    // A child answers with its parent and a popup with its owner. Any other window answers 0 even
    // if it has an owner, which GetWindow with GW_OWNER still tells.
    if (w->style & WS_CHILD)
        return w->parent;
    return (w->style & WS_POPUP) ? w->ownerWindow : 0;
}

HWND SetParent(HWND hwnd, HWND newParent)
{
    auto w = GetWindowRecord(hwnd);
    // A window cannot move into itself or one of its own descendants: that would make a ring of
    // parents, cut off from the top.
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
    // A visible window is hidden under its old parent and shown again under the new one, so that
    // both places are brought up to date by the ordinary showing and hiding.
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
        // Giving a widget a new parent hides it and resets its position, so it has to be placed
        // again; the SetWindowPos below makes it visible.
        PlaceWidget(*v, newParent);
        if (!v->widget->isWindow() || !Offscreen())
            v->widget->raise();
    }
    if (visible)
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A former top-level window answers with the desktop, so that 0 is left to mean failure.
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
        // Climbs from owner to owner, going to the top-level window each time, as an owner may be
        // given as a child. The inner block releases SyncMutex before TopLevelOf locks it again.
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
        // With SyncMutex held, other records are fetched straight from the handle table and not
        // through GetWindowRecord; GetDlgItem does the same.
        if (parent)
            if (auto p = HandleTable::Instance().GetAs<WindowRecord>(parent))
                siblings = p->children;
    }
    if (!parent) {
        // The two mutexes are taken one after the other and never nested here, which leaves no
        // lock order to get wrong. The work then goes on with a copy of the list.
        std::lock_guard<std::mutex> lock(g_zMutex);
        siblings = TopLevels();
    }
    if (siblings.empty())
        return 0;
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    // The front of the list is the top, so "next" is the window below and "previous" the one
    // above. At either end the answer is 0.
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

BOOL IsChild(HWND parent, HWND hwnd) { return parent && hwnd && parent != hwnd && IsSelfOrDescendant(parent, hwnd); }

HWND GetDlgItem(HWND parent, int id)
{
    auto w = GetWindowRecord(parent);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(SyncMutex());
    // Looks at direct children only and returns the first match in their order. Where several
    // children share an identifier, as static texts often do, the topmost one is found.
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
        // The callback gets windows from a copy, with no lock held, so it may create, destroy or
        // enumerate windows itself. Those destroyed meanwhile are passed over by IsWindow.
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
        // Each child is reported before its own children. If the callback has just destroyed it,
        // the call finds no record and returns true, and its siblings still get their turn. False
        // means that the callback wanted to stop, and it ends every level.
        if (!EnumChildrenOf(c, proc, lParam))
            return false;
    }
    return true;
}

bool SameText(LPCWSTR a, const std::u16string& b) { return std::u16string(a) == b; }

bool ClassMatches(HWND h, LPCWSTR className)
{
    if (!className)
        return true;
    auto w = GetWindowRecord(h);
    if (!w)
        return false;
    // The class may be given by its atom, carried in the pointer's low word. It has to be tested
    // before the pointer is read as a string.
    if (IS_INTRESOURCE(className))
        return w->cls->atom == (ATOM)(ULONG_PTR)className;
    const std::u16string& n = w->cls->name;
    std::u16string c(className);
    if (c.size() != n.size())
        return false;
    for (size_t i = 0; i < c.size(); ++i) {
        char16_t x = c[i], y = n[i];
        // Class names are compared without regard to case, but only for the letters a to z: "Edit"
        // finds "EDIT", while accented letters have to match exactly.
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
    // Compares the stored text, case included. No WM_GETTEXT is sent, so a search does not run the
    // window procedures of the windows it passes.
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
        // The search goes on behind the given window, so passing the last find back in walks
        // through all matches. If that window is no longer in the list, the iterator is at the end
        // and the answer is 0.
        it = std::find(list.begin(), list.end(), after);
        if (it != list.end())
            ++it;
    }
    for (; it != list.end(); ++it)
        if (IsWindow(*it) && ClassMatches(*it, className) && TitleMatches(*it, windowName))
            return *it;
    return 0;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) { return FindWindowExW(0, 0, className, windowName); }

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    if (!IsWindow(hwnd))
        return FALSE;
    return (BOOL)SendMessageW(hwnd, WM_SETTEXT, 0, (LPARAM)text);
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max)
{
    if (!buffer || max <= 0)
        return 0;
    // The buffer holds an empty string before the window procedure is asked, so the caller can
    // read it even if nothing is written.
    buffer[0] = 0;
    return (int)SendMessageW(hwnd, WM_GETTEXT, (WPARAM)max, (LPARAM)buffer);
}

int GetWindowTextLengthW(HWND hwnd) { return (int)SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0); }

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF, BYTE alpha, DWORD flags)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v || !(ExStyleOf(hwnd) & WS_EX_LAYERED))
        return FALSE;
    if (flags & LWA_ALPHA) {
        // The value is kept for every layered window, but only a top-level widget can pass it to
        // the desktop. The toolkit wants 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2.
        v->alpha = alpha;
        if (v->widget && v->widget->isWindow())
            v->widget->setWindowOpacity(alpha / 255.0);
    }
    return TRUE;
}

// ---- properties ----

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data)
{
    auto w = GetWindowRecord(hwnd);
    if (!w || !name)
        return FALSE;
    // A name may also be an atom; its key is then "#" followed by one character with the atom's
    // value. GetPropW and RemovePropW have to build the key in exactly this way to find the entry.
    std::u16string key =
        IS_INTRESOURCE(name) ? u"#" + std::u16string(1, (char16_t)(ULONG_PTR)name) : std::u16string(name);
    std::lock_guard<std::mutex> lock(SyncMutex());
    // An existing entry of that name is overwritten, and its old handle is neither returned nor
    // released.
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
    std::u16string key =
        IS_INTRESOURCE(name) ? u"#" + std::u16string(1, (char16_t)(ULONG_PTR)name) : std::u16string(name);
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto it = w->props.find(key);
    return it == w->props.end() ? 0 : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name)
{
    auto w = GetWindowRecord(hwnd);
    if (!w || !name)
        return 0;
    std::u16string key =
        IS_INTRESOURCE(name) ? u"#" + std::u16string(1, (char16_t)(ULONG_PTR)name) : std::u16string(name);
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto it = w->props.find(key);
    if (it == w->props.end())
        return 0;
    // The handle goes back to the caller, and only the entry is dropped: whatever the handle
    // stands for is not freed here.
    HANDLE h = it->second;
    w->props.erase(it);
    return h;
}

// ---- test support ----

void* QvWindowWidget(HWND hwnd)
{
    VisibleWindow* v = GetVisible(hwnd);
    // The conversion to QWidget* comes before the one to void*, so the caller can cast the result
    // back to QWidget* without knowing the derived type.
    return v ? static_cast<QWidget*>(v->widget) : nullptr;
}
