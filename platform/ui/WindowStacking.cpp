// Z-order, ownership and modality, activation and keyboard focus of the visible windows.
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/Threads.h"
#include "platform/process/InstanceChannel.h"
#include "platform/ui/WindowLayer.h"

namespace qv::ui {

thread_local HWND t_focus = 0;
thread_local HWND t_active = 0;

std::mutex g_zMutex;
std::vector<HWND>& TopLevels()
{
    static auto* v = new std::vector<HWND>;
    return *v;
}

namespace {

HWND OwnerOf(HWND hwnd)
{
    auto w = GetWindowRecord(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(SyncMutex());
    return w->parent ? 0 : w->ownerWindow;
}

bool OwnedBy(HWND hwnd, HWND owner)
{
    for (int depth = 0; hwnd && depth < 64; ++depth) {
        hwnd = OwnerOf(hwnd);
        if (hwnd == owner)
            return true;
    }
    return false;
}

// Puts a top-level window first in the process's order and its widget on top of the screen's.
void RaiseTopLevel(HWND hwnd)
{
    {
        std::lock_guard<std::mutex> lock(g_zMutex);
        auto& v = TopLevels();
        v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
        v.insert(v.begin(), hwnd);
    }
    if (VisibleWindow* vw = GetVisible(hwnd); vw && vw->widget && !Offscreen())
        vw->widget->raise();
}

// Whether a child widget overlaps none of its shown siblings: restacked, it shows exactly the
// pixels it showed. The toolkit takes every restack for a change of the widget's whole area (a
// layout that puts each pane on top in turn, at every page switch, had the whole window
// composed and sent to the X server again).
bool OverlapsNoSibling(QWidget* w)
{
    QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow() || !w->isVisible())
        return false;
    const QRect g = w->geometry();
    for (QObject* o : parent->children()) {
        if (o == w || !o->isWidgetType())
            continue;
        auto* s = static_cast<QWidget*>(o);
        if (!s->isWindow() && s->isVisible() && s->geometry().intersects(g))
            return false;
    }
    return true;
}

// Runs a restack of `w` without the toolkit's repaint of what it covers (`quiet` widget: the
// one whose area the toolkit marks, w for a raise, its parent otherwise). Updates are held
// through the attribute alone: setUpdatesEnabled(true) would repaint the widget whole.
template <class Restack> void RestackQuietly(QWidget* w, QWidget* quiet, Restack restack)
{
    if (!quiet || quiet->testAttribute(Qt::WA_UpdatesDisabled) || !OverlapsNoSibling(w)) {
        restack();
        return;
    }
    quiet->setAttribute(Qt::WA_UpdatesDisabled, true);
    restack();
    quiet->setAttribute(Qt::WA_UpdatesDisabled, false);
}

} // namespace

void RaiseOwnedWindows(HWND owner)
{
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> lock(g_zMutex);
        for (HWND h : TopLevels())
            if (h != owner)
                owned.push_back(h);
    }
    owned.erase(std::remove_if(owned.begin(), owned.end(),
                               [&](HWND h) { return OwnerOf(h) != owner || !(StyleOf(h) & WS_VISIBLE); }),
                owned.end());
    // The lowest first, so that they keep their order among themselves above the owner.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        RaiseTopLevel(*it);
        RaiseOwnedWindows(*it);
    }
}

HWND EnabledPopupOf(HWND owner)
{
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lock(g_zMutex);
        tops = TopLevels();
    }
    for (HWND h : tops)
        if (h != owner && (StyleOf(h) & WS_VISIBLE) && !(StyleOf(h) & WS_DISABLED) && OwnedBy(h, owner))
            return h;
    return 0;
}

// Places the window in the z-order of its siblings, widgets and the GetWindow order alike.
void ApplyZOrder(WindowRecord& record, VisibleWindow& visible, HWND insertAfter, HWND parent)
{
    WindowRecord* w = &record;
    VisibleWindow* v = &visible;
    HWND hwnd = w->hwnd;
    QWidget* widget = v->widget;
    if (insertAfter == HWND_BOTTOM) {
        RestackQuietly(widget, widget->parentWidget(), [&] { widget->lower(); });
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
        if (!widget->isWindow())
            RestackQuietly(widget, widget, [&] { widget->raise(); });
        else if (!Offscreen())
            widget->raise();
    } else if (VisibleWindow* after = GetVisible(insertAfter); after && after->widget) {
        RestackQuietly(widget, widget->parentWidget(), [&] { widget->stackUnder(after->widget); });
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
        {
            std::lock_guard<std::mutex> lock(g_zMutex);
            restack(TopLevels());
        }
        if (insertAfter != HWND_BOTTOM)
            RaiseOwnedWindows(hwnd);
    }
}

void ActivateWindow(HWND hwnd, UINT how)
{
    HWND old = t_active;
    if (old == hwnd)
        return;
    t_active = hwnd;
    // Activation leaving the capture's window ends the capture, as WM_CANCELMODE does on the
    // system: a modal loop started from a click must get the mouse (on X the capture is a pointer
    // grab that would keep every click away from the new window).
    if (HWND capture = GetCapture(); capture && hwnd && TopLevelOf(capture) != hwnd)
        ReleaseCapture();
    if (old && IsWindow(old)) {
        SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, (LPARAM)hwnd);
    }
    if (hwnd && t_active == hwnd) {
        RaiseTopLevel(hwnd);
        RaiseOwnedWindows(hwnd);
        if (VisibleWindow* vw = GetVisible(hwnd); vw && vw->widget && !Offscreen())
            vw->widget->activateWindow();
        SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
        SendMessageW(hwnd, WM_ACTIVATE, how, (LPARAM)old);
    }
}

} // namespace qv::ui

using namespace qv;
using namespace qv::ui;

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
                    if (auto* ww = dynamic_cast<WndWidget*>(o);
                        ww && ww->isWindow() && !(StyleOf(ww->hwnd) & WS_DISABLED))
                        ww->setEnabled(true);
        }
        SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) { return IsWindow(hwnd) && !(StyleOf(hwnd) & WS_DISABLED); }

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

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
