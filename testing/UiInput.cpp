/*
 * Plays the user for tests: client coordinates and virtual keys become Qt events, sent straight to
 * the widget behind a window. The handlers run during sendEvent; PumpMessages then delivers what
 * they posted, as the application's own loop would. Helpers for a window without a widget send
 * nothing. PumpUntil and PumpFor repeat the pumping against a steady clock, and InNextModalLoop
 * plants an action for a loop that would otherwise block the test.
 */
#include "testing/UiInput.h"

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "platform/Threads.h"

namespace qvtest {
namespace {

QWidget* WidgetOf(HWND hwnd) { return static_cast<QWidget*>(QvWindowWidget(hwnd)); }

// Position inside the widget (which covers the whole window) of a client point.
QPointF WidgetPos(HWND hwnd, int x, int y)
{
    // Goes through screen coordinates to add the frame: with the window at (100,100) and its
    // client area at (108,130), client point (5,5) is (113,135) on screen and (13,35) in the
    // widget.
    POINT p {x, y};
    ClientToScreen(hwnd, &p);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    return QPointF(p.x - wr.left, p.y - wr.top);
}

// 2 is right, 3 is middle, and every other number is left.
Qt::MouseButton Button(int b) { return b == 2 ? Qt::RightButton : b == 3 ? Qt::MiddleButton : Qt::LeftButton; }

void SendMouse(HWND hwnd, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    QPointF local = WidgetPos(hwnd, x, y);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

void PumpMessages()
{
    // Several rounds, because Qt events can post messages and handling those can cause new Qt
    // events.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents();
        MSG msg;
        int n = 0;
        // The count ends a round even when handlers keep posting new messages.
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE) && n++ < 10000) {
            if (msg.message == WM_QUIT) {
                // PM_REMOVE has taken the quit message, so it is posted again for the loop outside
                // to see.
                PostQuitMessage((int)msg.wParam);
                return;
            }
            // As the application's loop does: the window tree sees the message first.
            CWinThread* t = AfxGetThread();
            // True means the message was used up before dispatch. Without a thread object the
            // window tree is walked directly.
            if (t ? t->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(0, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0. The clock is read only between pumps, so a slow handler can overrun the limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void PumpFor(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

namespace {
// A single slot: a second InNextModalLoop before the first action has run replaces it.
std::function<void()> g_duringAction;

void CALLBACK RunDuringAction(HWND, UINT, UINT_PTR id, DWORD)
{
    // Timers repeat, so this one is stopped before the action, which may itself pump messages.
    KillTimer(0, id);
    // Emptied before the call, so that the action can plant the next one for a nested loop.
    auto action = std::move(g_duringAction);
    g_duringAction = nullptr;
    if (action)
        action();
}
} // namespace

void InNextModalLoop(std::function<void()> action)
{
    g_duringAction = std::move(action);
    // A timer without a window fires in whichever loop of this thread dispatches next,
    // PumpMessages included, so open the modal loop without pumping in between.
    SetTimer(0, 0, 1, &RunDuringAction);
}

void MouseDown(HWND hwnd, int x, int y, int button)
{
    SendMouse(hwnd, QEvent::MouseButtonPress, x, y, Button(button), Button(button));
    PumpMessages();
}

void MouseUp(HWND hwnd, int x, int y, int button)
{
    SendMouse(hwnd, QEvent::MouseButtonRelease, x, y, Button(button), Qt::NoButton);
    PumpMessages();
}

void Click(HWND hwnd, int x, int y, int button)
{
    // Press and release both go out before any pumping, unlike MouseDown followed by MouseUp.
    SendMouse(hwnd, QEvent::MouseButtonPress, x, y, Button(button), Button(button));
    SendMouse(hwnd, QEvent::MouseButtonRelease, x, y, Button(button), Qt::NoButton);
    PumpMessages();
}

void DoubleClick(HWND hwnd, int x, int y)
{
    // The order Qt itself uses: the second press arrives as the double-click event, not as another
    // press.
    SendMouse(hwnd, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
    SendMouse(hwnd, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
    SendMouse(hwnd, QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton);
    SendMouse(hwnd, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
    PumpMessages();
}

void MouseMove(HWND hwnd, int x, int y, bool leftDown)
{
    // A move names no button of its own; a held one shows only in the button state.
    SendMouse(hwnd, QEvent::MouseMove, x, y, Qt::NoButton, leftDown ? Qt::LeftButton : Qt::NoButton);
    PumpMessages();
}

void Drag(HWND hwnd, int x0, int y0, int x1, int y1)
{
    SendMouse(hwnd, QEvent::MouseButtonPress, x0, y0, Qt::LeftButton, Qt::LeftButton);
    const int steps = 4;
    // Multiplying before dividing keeps short drags moving: over 3 pixels the steps are 0, 1, 2,
    // 3, and the last always lands on the end point.
    for (int i = 1; i <= steps; ++i)
        SendMouse(hwnd, QEvent::MouseMove, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, Qt::NoButton,
                  Qt::LeftButton);
    SendMouse(hwnd, QEvent::MouseButtonRelease, x1, y1, Qt::LeftButton, Qt::NoButton);
    PumpMessages();
}

void Wheel(HWND hwnd, int x, int y, int delta)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    QPointF local = WidgetPos(hwnd, x, y);
    // The delta is Qt's angle delta, in eighths of a degree: 120 is one notch of a common wheel,
    // positive away from the user.
    QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
    PumpMessages();
}

void Key(HWND hwnd, UINT vk, const char16_t* text, bool shift, bool ctrl, bool alt)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    Qt::KeyboardModifiers mods;
    if (shift)
        mods |= Qt::ShiftModifier;
    if (ctrl)
        mods |= Qt::ControlModifier;
    if (alt)
        mods |= Qt::AltModifier;
    // Qt gives keypad digits the same key codes as the top row; this modifier tells them apart.
    if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)
        mods |= Qt::KeypadModifier;
    QString t = text ? QString::fromUtf16(text) : QString();
    QKeyEvent down(QEvent::KeyPress, QvQtKeyOfVirtualKey(vk), mods, t);
    QKeyEvent up(QEvent::KeyRelease, QvQtKeyOfVirtualKey(vk), mods, t);
    QCoreApplication::sendEvent(w, &down);
    QCoreApplication::sendEvent(w, &up);
    PumpMessages();
}

void KeyDown(HWND hwnd, UINT vk, bool autoRepeat)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    // Carries no text and no modifiers, and sends no release; autoRepeat marks the repeats of a
    // key held down.
    QKeyEvent down(QEvent::KeyPress, QvQtKeyOfVirtualKey(vk), Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(w, &down);
    PumpMessages();
}

void KeyUp(HWND hwnd, UINT vk)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    QKeyEvent up(QEvent::KeyRelease, QvQtKeyOfVirtualKey(vk), Qt::NoModifier, QString());
    QCoreApplication::sendEvent(w, &up);
    PumpMessages();
}

void ImeCompose(HWND hwnd, const char16_t* preedit, const char16_t* commit, bool pump)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    QString pre = preedit ? QString::fromUtf16(preedit) : QString();
    QList<QInputMethodEvent::Attribute> attrs;
    // Puts a visible cursor at the end of the composed text. A null preedit gives an empty text,
    // which clears the composition.
    attrs.append(QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(pre.size()), 1));
    QInputMethodEvent e(pre, attrs);
    if (commit)
        e.setCommitString(QString::fromUtf16(commit));
    QCoreApplication::sendEvent(w, &e);
    // Without pumping, messages posted by the event stay queued for the caller to examine.
    if (pump)
        PumpMessages();
}

void MouseLeave(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
    PumpMessages();
}

void MouseEnter(HWND hwnd, int x, int y)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    QPointF local = WidgetPos(hwnd, x, y);
    // The local point serves as the window position too, as the widget covers the whole window.
    QEnterEvent e(local, local, w->mapToGlobal(local));
    QCoreApplication::sendEvent(w, &e);
    PumpMessages();
}

} // namespace qvtest
