// Geometry of the visible windows: rectangles, moving and sizing (SetWindowPos), point mapping
// and the window under a point.
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/LastError.h"
#include "platform/Threads.h"
#include "platform/threads/ErrorCodes.h"
#include "platform/ui/WindowLayer.h"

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
        *rc = RECT {0, 0, d.width(), d.height()};
        return TRUE;
    }
    // A window that has a record but no VisibleWindow succeeds with an empty rectangle; a handle
    // that is no window gets the same rectangle, but with an error and FALSE.
    if (!v) {
        *rc = RECT {0, 0, 0, 0};
        if (!IsWindow(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        return TRUE;
    }
    *rc = ToRECT(v->ClientRect());
    return TRUE;
}

// The stored rect of a child is relative to its parent's client area, that of a top-level window
// to the screen. So a child at (10, 20) in a parent whose client begins at (100, 150) on the
// screen is reported at (110, 170).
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
        *rc = RECT {0, 0, 0, 0};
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

// Turns a wanted client rectangle into the window rectangle around it. With margins of 3 on each
// side, 0, 0, 100, 50 becomes -3, -3, 103, 53. The menu argument has no name because it adds no
// height.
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

BOOL AdjustWindowRect(LPRECT rc, DWORD style, BOOL menu) { return AdjustWindowRectEx(rc, style, menu, 0); }

// The 0 given as insertAfter has no effect, since SWP_NOZORDER skips the restacking.
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint)
{
    return SetWindowPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Applies the change in a fixed order: ask the window, set frame and rectangle, place the widget,
// restack, show or hide, activate, notify, then schedule paints. The messages sent on the way can
// destroy the window, so v is looked up again after them and must not be kept across them.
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
    WINDOWPOS wp {hwnd, insertAfter, x, y, cx, cy, flags};
    // The current values stand in for what the caller left out, so the handler below sees real
    // numbers, and moved and sized stay false unless it changes them.
    if (flags & SWP_NOMOVE) {
        wp.x = v->rect.left();
        wp.y = v->rect.top();
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = v->rect.width();
        wp.cy = v->rect.height();
    }
    // Showing a visible window or hiding a hidden one is no change; without the flag the blocks
    // below, with their activation and repaint, are skipped.
    if ((flags & SWP_SHOWWINDOW) && wasVisible)
        wp.flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !wasVisible)
        wp.flags &= ~SWP_HIDEWINDOW;
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
    // The handler may have changed wp, which is read back from here on, or destroyed the window,
    // which leaves the old pointer dangling.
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
    // Where the client lies inside the window, taken before the margins and the rectangle change:
    // FitImage needs it to find the old pixels, and the tests for clientMoved and clientSized
    // compare against it.
    QRect oldClientWin = v->ClientRect().translated(v->nc.left(), v->nc.top());
    bool frameChanged = false;
    if (flags & SWP_FRAMECHANGED) {
        DWORD st, ex;
        {
            std::lock_guard<std::mutex> lock(SyncMutex());
            st = w->style;
            ex = w->exStyle;
        }
        QMargins n = NonClientOf(st, ex);
        // frameDirty asks for a redraw even where the margins come out the same.
        frameChanged = n != v->nc || v->frameDirty;
        v->frameDirty = false;
        v->nc = n;
        if (frameChanged)
            LayoutChanged();
    }
    if (sized) {
        QRect oldClient = v->ClientRect();
        v->rect = newRect;
        // Must come before FitImage, which asks ChildCover for the area outside the children and
        // would otherwise get the cover cached for the old layout.
        LayoutChanged();
        // The client keeps its pixels; the old frame is no part of the new client.
        FitImage(*v, oldClientWin, QPoint(v->nc.left(), v->nc.top()));
        QRect client = v->ClientRect();
        UINT cs = ClassStyleOf(hwnd);
        // A window with a frame is repainted whole. A frameless one without the class styles that
        // grows from 100x50 to 120x50 gets only the strip of 20x50 at x = 100, plus what was due
        // before.
        bool all = ((cs & CS_HREDRAW) && client.width() != oldClient.width()) ||
                   ((cs & CS_VREDRAW) && client.height() != oldClient.height()) || !v->nc.isNull();
        if (!(flags & SWP_NOREDRAW)) {
            // Without CS_HREDRAW/CS_VREDRAW only the newly uncovered strips need painting.
            v->update = all ? QRegion(client) : (v->update & QRegion(client)) | (QRegion(client) - QRegion(oldClient));
            v->erase = true;
        }
    } else {
        // The image is kept in window coordinates, so a move alone leaves its pixels valid and
        // only a changed frame needs drawing.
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
    // A frame that gets wider shifts the client even where the window itself stays put.
    bool clientMoved = moved || newClient.topLeft() != oldClientWin.topLeft();
    bool clientSized = newClient.size() != oldClientWin.size() || frameChanged;
    if (moved || sized)
        PlaceWidget(*v, parent);
    if (!(flags & SWP_NOZORDER) && v->widget) {
        ApplyZOrder(*w, *v, insertAfter, parent);
        LayoutChanged(); // what covers what
    }
    if (wp.flags & SWP_SHOWWINDOW) {
        {
            std::lock_guard<std::mutex> lock(SyncMutex());
            w->style |= WS_VISIBLE;
        }
        if (v->widget)
            v->widget->show();
        // DropImages let the pixels go at the hide, so a show paints the whole client again,
        // background included.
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
        // Comes after the style bit is cleared: DropImages removes a queued WM_PAINT only when the
        // window no longer takes paints.
        DropImages(hwnd);
        // The focus must not stay inside a hidden window. For a top-level window parent is 0, so
        // no window has it then.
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
    // Focus and activation changes can run handlers that destroy the window. The change itself was
    // made by then, so this is still a success.
    if (!GetVisible(hwnd))
        return TRUE;
    v = GetVisible(hwnd);
    if (moved || sized || (wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) {
        // ExposeParent subtracts the children's cover, so the cached cover must be dropped first
        // or the place just left would still count as covered. A 100x50 child moved 30 to the
        // right exposes a strip of 30x50.
        LayoutChanged();
        // What the child covered and covers no more is the parent's to paint again.
        bool nowVisible = StyleOf(hwnd) & WS_VISIBLE;
        if (parent && wasVisible && v->widget && (!nowVisible || moved || sized))
            ExposeParent(parent, QRegion(oldRect) - (nowVisible ? QRegion(newRect) : QRegion()));
    }
    if (!clientMoved)
        wp.flags |= kNoClientMove;
    if (!clientSized)
        wp.flags |= kNoClientSize;
    wp.x = newRect.left();
    wp.y = newRect.top();
    wp.cx = newRect.width();
    wp.cy = newRect.height();
    SendPosChanged(hwnd, wp);
    // After a show the visible children need painting too, as the hide dropped their images and
    // marked them for update; any other change concerns this window alone.
    if (wp.flags & SWP_SHOWWINDOW)
        SchedulePaintTree(hwnd);
    else if ((v = GetVisible(hwnd)))
        SchedulePaint(*v);
    // Windows whose paint was held because siblings covered them whole get another try, now that
    // the layout may have uncovered them.
    PaintUncovered();
    return TRUE;
}

// Changes the point in place; on failure it is left as it was.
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

// A handle of 0 stands for the screen. With client origins (100, 150) and (40, 50) the shift is
// (60, 100), so the point (5, 5) becomes (65, 105).
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count)
{
    QPoint a = from ? ClientOrigin(from) : QPoint();
    QPoint b = to ? ClientOrigin(to) : QPoint();
    QPoint d = a - b;
    for (UINT i = 0; i < count; ++i) {
        pts[i].x += d.x();
        pts[i].y += d.y();
    }
    // The shift is packed with x in the low word and y in the high one, each as 16 bits with its
    // sign: -10 becomes 0xFFF6.
    return MAKELONG((WORD)(short)d.x(), (WORD)(short)d.y());
}

HWND GetDesktopWindow()
{
    // The desktop has no record; 0 stands for it wherever a parent is expected.
    return 0;
}

// Takes the point in the parent's client coordinates and looks at direct children only. The list
// runs from the topmost child down, so the first hit is the one seen. A point on no child gives
// the parent, one outside its client area gives 0.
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
        // The rectangle of a top-level window is in screen coordinates, so the point is compared
        // unconverted.
        if (!v || !(StyleOf(h) & WS_VISIBLE) || !v->rect.contains(pt.x, pt.y))
            continue;
        HWND cur = h;
        for (;;) {
            // Each level converts the original screen point afresh, since ScreenToClient
            // overwrites what it is given.
            POINT p = pt;
            ScreenToClient(cur, &p);
            HWND c = ChildWindowFromPoint(cur, p);
            // 0 means the point lies on the frame of cur, cur itself that no child is hit; the
            // descent ends with cur either way.
            if (!c || c == cur)
                return cur;
            cur = c;
        }
    }
    return 0;
}
