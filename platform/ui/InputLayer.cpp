// Input from the toolkit made into the system's input messages: mouse (capture, double clicks by
// class style, wheel, leave tracking, cursors), keyboard (virtual keys, lParam flags, key state,
// characters through TranslateMessage) and IME composition.
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <deque>
#include <map>
#include <mutex>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/HostedWidgetKeys.h"
#include "platform/ui/IconCursor.h"
#include "platform/ui/WindowLayer.h"

namespace qv::ui {
namespace {

HWND g_capture = 0;
HWND g_tracked = 0;      // TrackMouseEvent(TME_LEAVE)
HWND g_leftCaptured = 0; // the tracked window the pointer left while the capture was held
HWND g_lastMouse = 0;    // window of the last mouse message
HCURSOR g_cursor = 0;
int g_cursorShow = 0;
QPoint g_cursorPos;
BYTE g_keys[256] = {};      // as of the message being handled: the queue's view
BYTE g_asyncKeys[256] = {}; // now

// The key state each posted keyboard message was made with, until it leaves the queue: input
// comes in faster than it is handled (Shift goes up before its Shift+Tab is handled), and a
// handler asks GetKeyState about the keys as they were at its message.
struct KeyStateAt
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    BYTE shift, control, menu, key;
};
std::deque<KeyStateAt> g_keyStates;

// Characters waiting for TranslateMessage of their WM_KEYDOWN.
struct PendingChar
{
    HWND hwnd;
    UINT vk;
    std::u16string text;
    bool sys;
};
std::deque<PendingChar> g_chars;

// IME composition of the focus window.
std::u16string g_compStr, g_resultStr;
int g_compCursor = 0;
UINT g_imeVirtualKey = 0; // the key behind the last VK_PROCESSKEY
bool g_imeOpen = true;

UINT MouseKeys(Qt::MouseButtons b, Qt::KeyboardModifiers m)
{
    UINT k = 0;
    if (b & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (b & Qt::RightButton)
        k |= MK_RBUTTON;
    if (b & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (m & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (m & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}

void SetKey(int vk, bool down)
{
    if (vk <= 0 || vk > 255)
        return;
    if (down) {
        if (!(g_asyncKeys[vk] & 0x80))
            g_asyncKeys[vk] ^= 1; // toggle on each press
        g_asyncKeys[vk] |= 0x80;
    } else {
        g_asyncKeys[vk] &= ~0x80;
    }
    g_keys[vk] = g_asyncKeys[vk];
}

void SyncModifiers(Qt::KeyboardModifiers m)
{
    auto set = [](int vk, bool down) {
        if (bool(g_asyncKeys[vk] & 0x80) != down)
            SetKey(vk, down);
    };
    set(VK_SHIFT, m & Qt::ShiftModifier);
    set(VK_CONTROL, m & Qt::ControlModifier);
    set(VK_MENU, m & Qt::AltModifier);
}

LPARAM PointParam(QPoint p) { return MAKELPARAM((WORD)(short)p.x(), (WORD)(short)p.y()); }

// The window a mouse message at a point of widget `w` goes to, and the point in its client area.
HWND MouseTarget(WndWidget* w, QPoint widgetPos, QPoint& client)
{
    VisibleWindow* v = GetVisible(w->hwnd);
    QPoint screen = v ? ClientOrigin(w->hwnd) - QPoint(v->nc.left(), v->nc.top()) + widgetPos : widgetPos;
    g_cursorPos = screen;
    HWND target = g_capture;
    if (!target || !IsWindow(target)) {
        // The toolkit keeps sending to the pressed widget; the system sends to the window under
        // the pointer.
        target = WindowFromPoint(POINT {screen.x(), screen.y()});
        if (!target)
            target = w->hwnd;
    }
    client = screen - ClientOrigin(target);
    return target;
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { PostMessageW(hwnd, message, wParam, lParam); }

UINT VirtualKey(int key, Qt::KeyboardModifiers m, quint32 nativeVk)
{
    if (nativeVk && nativeVk < 256)
        return nativeVk;
    bool keypad = m & Qt::KeypadModifier;
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return VK_NUMPAD0 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Period: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        case Qt::Key_Enter: return VK_RETURN;
        default: break;
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
    }
}

// Scan codes of the PC keyboard for the lParam (bits 16-23) and the extended-key flag.
UINT ScanCode(UINT vk, bool& extended)
{
    extended = false;
    static const std::map<UINT, UINT> scans = {
        {VK_ESCAPE, 0x01},    {'1', 0x02},           {'2', 0x03},         {'3', 0x04},         {'4', 0x05},
        {'5', 0x06},          {'6', 0x07},           {'7', 0x08},         {'8', 0x09},         {'9', 0x0A},
        {'0', 0x0B},          {VK_OEM_MINUS, 0x0C},  {VK_OEM_PLUS, 0x0D}, {VK_BACK, 0x0E},     {VK_TAB, 0x0F},
        {'Q', 0x10},          {'W', 0x11},           {'E', 0x12},         {'R', 0x13},         {'T', 0x14},
        {'Y', 0x15},          {'U', 0x16},           {'I', 0x17},         {'O', 0x18},         {'P', 0x19},
        {VK_OEM_4, 0x1A},     {VK_OEM_6, 0x1B},      {VK_RETURN, 0x1C},   {VK_CONTROL, 0x1D},  {'A', 0x1E},
        {'S', 0x1F},          {'D', 0x20},           {'F', 0x21},         {'G', 0x22},         {'H', 0x23},
        {'J', 0x24},          {'K', 0x25},           {'L', 0x26},         {VK_OEM_1, 0x27},    {VK_OEM_7, 0x28},
        {VK_OEM_3, 0x29},     {VK_SHIFT, 0x2A},      {VK_OEM_5, 0x2B},    {'Z', 0x2C},         {'X', 0x2D},
        {'C', 0x2E},          {'V', 0x2F},           {'B', 0x30},         {'N', 0x31},         {'M', 0x32},
        {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35},    {VK_MULTIPLY, 0x37}, {VK_MENU, 0x38},
        {VK_SPACE, 0x39},     {VK_CAPITAL, 0x3A},    {VK_F1, 0x3B},       {VK_F2, 0x3C},       {VK_F3, 0x3D},
        {VK_F4, 0x3E},        {VK_F5, 0x3F},         {VK_F6, 0x40},       {VK_F7, 0x41},       {VK_F8, 0x42},
        {VK_F9, 0x43},        {VK_F10, 0x44},        {VK_NUMLOCK, 0x45},  {VK_SCROLL, 0x46},   {VK_NUMPAD7, 0x47},
        {VK_NUMPAD8, 0x48},   {VK_NUMPAD9, 0x49},    {VK_SUBTRACT, 0x4A}, {VK_NUMPAD4, 0x4B},  {VK_NUMPAD5, 0x4C},
        {VK_NUMPAD6, 0x4D},   {VK_ADD, 0x4E},        {VK_NUMPAD1, 0x4F},  {VK_NUMPAD2, 0x50},  {VK_NUMPAD3, 0x51},
        {VK_NUMPAD0, 0x52},   {VK_DECIMAL, 0x53},    {VK_F11, 0x57},      {VK_F12, 0x58},
    };
    static const std::map<UINT, UINT> ext = {
        {VK_HOME, 0x47}, {VK_UP, 0x48},   {VK_PRIOR, 0x49},  {VK_LEFT, 0x4B},   {VK_RIGHT, 0x4D},  {VK_END, 0x4F},
        {VK_DOWN, 0x50}, {VK_NEXT, 0x51}, {VK_INSERT, 0x52}, {VK_DELETE, 0x53}, {VK_DIVIDE, 0x35}, {VK_APPS, 0x5D},
    };
    if (auto it = ext.find(vk); it != ext.end()) {
        extended = true;
        return it->second;
    }
    auto it = scans.find(vk);
    return it == scans.end() ? 0 : it->second;
}

HWND KeyTarget(WndWidget* w)
{
    HWND f = GetFocus();
    if (f)
        return f;
    // No focus: keys go to the active window as system keys would.
    HWND a = GetActiveWindow();
    return a ? a : w->hwnd;
}

void SendSetCursor(HWND target, UINT message, WORD hit = HTCLIENT)
{
    if (g_capture)
        return; // the capturing window gets no WM_SETCURSOR
    SendMessageW(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM(hit, message));
}

// A press activates the target's top-level window as its WM_MOUSEACTIVATE answers; true when
// the answer eats the press.
bool ActivateForPress(HWND target, WORD hit, UINT message)
{
    HWND top = TopLevelOf(target);
    LRESULT ma = SendMessageW(target, WM_MOUSEACTIVATE, (WPARAM)top, MAKELPARAM(hit, message));
    if (top && top != GetActiveWindow() && (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) &&
        !(ExStyleOf(top) & WS_EX_NOACTIVATE))
        SetActiveWindow(top);
    SendSetCursor(target, message, hit);
    return ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT;
}

// Mouse input over a window's frame or scroll bars: the window's hit test decides, and the
// non-client messages carry the hit code and the screen point. Points inside the client area are
// not hit-tested (no window of the system answers them otherwise). Returns false for the client.
bool NonClientMouse(HWND target, QPoint client, QEvent::Type type, UINT button, bool down)
{
    VisibleWindow* v = GetVisible(target);
    if (!v || v->ClientRect().contains(client))
        return false;
    LPARAM screen = PointParam(g_cursorPos);
    LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, screen);
    if (hit == HTCLIENT || !IsWindow(target))
        return false;
    if (g_tracked == target) {
        // Client tracking ends where the frame begins.
        Post(g_tracked, WM_MOUSELEAVE, 0, 0);
        g_tracked = 0;
    }
    g_lastMouse = target;
    WPARAM code = (WPARAM)(hit & 0xFFFF);
    if (type == QEvent::MouseMove) {
        SendSetCursor(target, WM_MOUSEMOVE, (WORD)code);
        Post(target, WM_NCMOUSEMOVE, code, screen);
        return true;
    }
    bool dbl = type == QEvent::MouseButtonDblClick;
    UINT msg = 0;
    switch (button) {
    case Qt::LeftButton: msg = down ? (dbl ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN) : WM_NCLBUTTONUP; break;
    case Qt::RightButton: msg = down ? (dbl ? WM_NCRBUTTONDBLCLK : WM_NCRBUTTONDOWN) : WM_NCRBUTTONUP; break;
    case Qt::MiddleButton: msg = down ? (dbl ? WM_NCMBUTTONDBLCLK : WM_NCMBUTTONDOWN) : WM_NCMBUTTONUP; break;
    default: return true;
    }
    if (down && ActivateForPress(target, (WORD)code, msg))
        return true;
    Post(target, msg, code, screen);
    return true;
}

// A window whose top-level window is disabled (the owner of a modal dialog) takes no mouse input;
// a press brings the dialog that disabled it forward instead, as the system does. True when the
// input is dropped.
bool DisabledTopLevel(HWND target, bool press)
{
    HWND top = TopLevelOf(target);
    if (!top || !(StyleOf(top) & WS_DISABLED))
        return false;
    if (press)
        if (HWND popup = EnabledPopupOf(top)) {
            SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            SetActiveWindow(popup);
        }
    return true;
}

bool ResultQueued(HWND target)
{
    auto w = GetWindowRecord(target);
    if (!w || !w->queue)
        return false;
    std::lock_guard<std::mutex> lock(SyncMutex());
    for (const MSG& m : w->queue->posted)
        if (m.hwnd == target && m.message == WM_IME_COMPOSITION && (m.lParam & GCS_RESULTSTR))
            return true;
    return false;
}

} // namespace

bool KeyMessageOf(HWND hwnd, const QKeyEvent* e, MSG& msg)
{
    UINT vk = VirtualKey(e->key(), e->modifiers(), 0);
    if (!vk)
        return false;
    bool down = e->type() == QEvent::KeyPress;
    bool alt = e->modifiers() & Qt::AltModifier;
    bool extended = false;
    UINT scan = ScanCode(vk, extended);
    LPARAM lp = 1 | (LPARAM(scan) << 16) | (extended ? (1 << 24) : 0) | (alt ? (1 << 29) : 0);
    if (!down)
        lp |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    else if (e->isAutoRepeat())
        lp |= LPARAM(1) << 30;
    bool sys = alt && !(e->modifiers() & Qt::ControlModifier);
    msg = MSG {};
    msg.hwnd = hwnd;
    msg.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    msg.wParam = vk;
    msg.lParam = lp;
    msg.time = GetTickCount();
    return true;
}

void InputSink::Mouse(WndWidget* w, QEvent* e)
{
    auto* me = static_cast<QMouseEvent*>(e);
    QPoint client;
    HWND target = MouseTarget(w, me->position().toPoint(), client);
    Qt::MouseButtons buttons = me->buttons();
    SyncModifiers(me->modifiers());
    UINT button = me->button();
    bool down = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    if (button == Qt::LeftButton)
        SetKey(VK_LBUTTON, down);
    else if (button == Qt::RightButton)
        SetKey(VK_RBUTTON, down);
    else if (button == Qt::MiddleButton)
        SetKey(VK_MBUTTON, down);
    // A held scroll bar takes every mouse event until the button comes up.
    if (ScrollTrackMouse(e->type(), g_cursorPos, buttons & Qt::LeftButton))
        return;
    if (!g_capture && DisabledTopLevel(target, down))
        return;
    WPARAM keys = MouseKeys(buttons, me->modifiers());
    LPARAM pt = PointParam(client);
    if (!g_capture && NonClientMouse(target, client, e->type(), button, down))
        return;
    if (g_lastMouse != target && g_tracked && g_tracked == g_lastMouse) {
        Post(g_tracked, WM_MOUSELEAVE, 0, 0);
        g_tracked = 0;
    }
    g_lastMouse = target;
    if (e->type() == QEvent::MouseMove) {
        SendSetCursor(target, WM_MOUSEMOVE);
        Post(target, WM_MOUSEMOVE, keys, pt);
        return;
    }
    UINT msg = 0;
    bool dbl = e->type() == QEvent::MouseButtonDblClick && (ClassStyleOf(target) & CS_DBLCLKS);
    switch (button) {
    case Qt::LeftButton: msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
    case Qt::RightButton: msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
    case Qt::MiddleButton: msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
    default: return;
    }
    if (down && !g_capture && ActivateForPress(target, HTCLIENT, msg))
        return;
    Post(target, msg, keys, pt); // WM_CONTEXTMENU comes from DefWindowProc of WM_RBUTTONUP
}

void InputSink::Wheel(WndWidget* w, QEvent* e)
{
    auto* we = static_cast<QWheelEvent*>(e);
    QPoint client;
    HWND under = MouseTarget(w, we->position().toPoint(), client);
    int delta = we->angleDelta().y();
    if (delta == 0 || (!g_capture && DisabledTopLevel(under, false)))
        return;
    // As the system does by default now: the window under the pointer takes the wheel (a log or a
    // tree the user points at scrolls without a click first); DefWindowProc hands it to the
    // parents of a child that does not use it.
    HWND target = g_capture ? g_capture : under;
    if (!target)
        target = GetFocus();
    WPARAM wp = MAKEWPARAM(MouseKeys(we->buttons(), we->modifiers()), (WORD)(short)delta);
    Post(target, WM_MOUSEWHEEL, wp, PointParam(g_cursorPos)); // screen coordinates
}

void InputSink::Leave(WndWidget* w)
{
    if (!g_tracked || g_tracked != w->hwnd)
        return;
    if (g_capture) {
        // A drag that ends outside: the toolkit reports the leave before the window has handled
        // the button release and let the capture go. The leave is due when it does.
        g_leftCaptured = w->hwnd;
        return;
    }
    Post(g_tracked, WM_MOUSELEAVE, 0, 0);
    g_tracked = 0;
    g_lastMouse = 0;
}

void InputSink::Enter(WndWidget* w)
{
    if (g_leftCaptured == w->hwnd)
        g_leftCaptured = 0;
}

void InputSink::Key(WndWidget* w, QEvent* e)
{
    auto* ke = static_cast<QKeyEvent*>(e);
    bool down = e->type() == QEvent::KeyPress;
    UINT vk = VirtualKey(ke->key(), ke->modifiers(), 0);
    if (!vk)
        return;
    SyncModifiers(ke->modifiers());
    bool wasDown = g_asyncKeys[vk] & 0x80;
    if (ke->isAutoRepeat())
        wasDown = true;
    SetKey(vk, down);
    bool alt = ke->modifiers() & Qt::AltModifier;
    bool extended = false;
    UINT scan = ScanCode(vk, extended);
    LPARAM lp = 1 | (LPARAM(scan) << 16) | (extended ? (1 << 24) : 0) | (alt ? (1 << 29) : 0);
    if (down) {
        if (wasDown)
            lp |= LPARAM(1) << 30;
    } else {
        lp |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    }
    bool sys = alt || vk == VK_F10 || (vk == VK_MENU);
    if (ke->modifiers() & Qt::ControlModifier)
        sys = sys && alt; // Ctrl+Alt is not a system key on its own
    HWND target = KeyTarget(w);
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    if (down) {
        std::u16string text;
        QString t = ke->text();
        if (vk == VK_RETURN)
            text = u"\r";
        else if (vk == VK_ESCAPE)
            text = u"\x1b";
        else if (vk == VK_BACK)
            text = u"\b";
        else if (vk == VK_TAB)
            text = u"\t";
        else if (!t.isEmpty() && !(ke->modifiers() & Qt::ControlModifier) && t.at(0).unicode() >= 0x20 &&
                 t.at(0).unicode() != 0x7F)
            text.assign(reinterpret_cast<const char16_t*>(t.utf16()), size_t(t.size()));
        else if ((ke->modifiers() & Qt::ControlModifier) && vk >= 'A' && vk <= 'Z')
            text = std::u16string(1, char16_t(vk - 'A' + 1)); // control characters, as the system makes them
        if (!text.empty()) {
            if (g_chars.size() > 32)
                g_chars.pop_front();
            g_chars.push_back({target, vk, text, sys});
        }
    }
    if (g_keyStates.size() > 64)
        g_keyStates.pop_front(); // a queue that is never read keeps no history
    g_keyStates.push_back({target, msg, vk, lp, g_keys[VK_SHIFT], g_keys[VK_CONTROL], g_keys[VK_MENU], g_keys[vk]});
    Post(target, msg, vk, lp);
}

void KeyRetrieved(const MSG& msg)
{
    for (auto it = g_keyStates.begin(); it != g_keyStates.end(); ++it) {
        if (it->hwnd != msg.hwnd || it->message != msg.message || it->wParam != msg.wParam || it->lParam != msg.lParam)
            continue;
        g_keys[VK_SHIFT] = it->shift;
        g_keys[VK_CONTROL] = it->control;
        g_keys[VK_MENU] = it->menu;
        g_keys[msg.wParam & 0xFF] = it->key;
        g_keyStates.erase(g_keyStates.begin(), it + 1);
        return;
    }
}

void InputSink::Ime(WndWidget* w, QEvent* e)
{
    auto* ie = static_cast<QInputMethodEvent*>(e);
    HWND target = KeyTarget(w);
    QString pre = ie->preeditString();
    QString commit = ie->commitString();
    bool wasComposing = !g_compStr.empty();
    auto u16 = [](const QString& s) {
        return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
    };
    // The toolkit sends empty events when it resets the input method; no key was pressed.
    if (!wasComposing && pre.isEmpty() && commit.isEmpty())
        return;
    // The system announces IME keys with VK_PROCESSKEY before the composition messages; the
    // key behind it is the letter or digit the composition grew by.
    {
        const std::u16string now = u16(pre.isEmpty() ? commit : pre);
        const std::u16string& before = g_compStr;
        char16_t added = 0;
        if (now.size() == before.size() + 1 && now.compare(0, before.size(), before) == 0)
            added = now.back();
        if (added >= u'a' && added <= u'z')
            added = char16_t(added - 32);
        g_imeVirtualKey =
            (added >= u'A' && added <= u'Z') || (added >= u'0' && added <= u'9') ? UINT(added) : VK_PROCESSKEY;
    }
    Post(target, WM_KEYDOWN, VK_PROCESSKEY, 1);
    if (!wasComposing && (!pre.isEmpty() || !commit.isEmpty()))
        Post(target, WM_IME_STARTCOMPOSITION, 0, 0);
    g_compCursor = pre.size();
    for (const auto& a : ie->attributes())
        if (a.type == QInputMethodEvent::Cursor)
            g_compCursor = a.start;
    if (!commit.isEmpty()) {
        g_compStr.clear();
        // The window reads the result when it handles the message; while an earlier result waits
        // in its queue, that one message carries both, or the earlier text would be lost.
        if (ResultQueued(target)) {
            g_resultStr += u16(commit);
        } else {
            g_resultStr = u16(commit);
            Post(target, WM_IME_COMPOSITION, commit.at(0).unicode(), GCS_RESULTSTR);
        }
    }
    if (!pre.isEmpty()) {
        g_compStr = u16(pre);
        Post(target, WM_IME_COMPOSITION, pre.at(0).unicode(), GCS_COMPSTR | GCS_CURSORPOS);
    } else {
        g_compStr.clear();
    }
    if ((wasComposing || !commit.isEmpty()) && pre.isEmpty())
        Post(target, WM_IME_ENDCOMPOSITION, 0, 0);
}

bool InputDefProc(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HWND hwnd = window.hwnd;
    switch (message) {
    case WM_SETCURSOR: {
        HWND parent;
        {
            std::lock_guard<std::mutex> lock(SyncMutex());
            parent = (window.style & WS_CHILD) ? window.parent : 0;
        }
        if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) {
            result = TRUE;
            return true;
        }
        if (LOWORD(lParam) == HTCLIENT) {
            HCURSOR c = window.cls->info.hCursor;
            if (c)
                SetCursor(c);
        } else if (LOWORD(lParam) >= HTLEFT && LOWORD(lParam) <= HTBOTTOMRIGHT) {
            // The sizing border: the arrows of the edge or corner.
            static const LPCWSTR kSizing[] = {IDC_SIZEWE,   IDC_SIZEWE, IDC_SIZENS,   IDC_SIZENWSE,
                                              IDC_SIZENESW, IDC_SIZENS, IDC_SIZENESW, IDC_SIZENWSE};
            SetCursor(LoadCursorW(0, kSizing[LOWORD(lParam) - HTLEFT]));
        } else {
            SetCursor(LoadCursorW(0, IDC_ARROW));
        }
        result = FALSE;
        return true;
    }
    case WM_MOUSEWHEEL: {
        HWND parent;
        {
            std::lock_guard<std::mutex> lock(SyncMutex());
            parent = (window.style & WS_CHILD) ? window.parent : 0;
        }
        result = parent ? SendMessageW(parent, message, wParam, lParam) : 0;
        return true;
    }
    case WM_RBUTTONUP: {
        POINT p {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        SendMessageW(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, MAKELPARAM((WORD)(short)p.x, (WORD)(short)p.y));
        result = 0;
        return true;
    }
    case WM_CONTEXTMENU: {
        HWND parent;
        {
            std::lock_guard<std::mutex> lock(SyncMutex());
            parent = (window.style & WS_CHILD) ? window.parent : 0;
        }
        if (parent)
            SendMessageW(parent, message, wParam, lParam);
        result = 0;
        return true;
    }
    case WM_IME_COMPOSITION:
        if (lParam & GCS_RESULTSTR)
            for (char16_t c : g_resultStr)
                PostMessageW(hwnd, WM_IME_CHAR, c, 1);
        result = 0;
        return true;
    case WM_IME_CHAR:
        PostMessageW(hwnd, WM_CHAR, wParam, lParam);
        result = 0;
        return true;
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION: result = 0; return true;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            HWND top = TopLevelOf(hwnd);
            PostMessageW(top, WM_CLOSE, 0, 0);
        }
        result = 0;
        return true;
    default: return false;
    }
}

BOOL TranslateKey(const MSG* msg)
{
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return FALSE;
    while (!g_chars.empty()) {
        PendingChar c = g_chars.front();
        g_chars.pop_front();
        if (c.vk != msg->wParam || c.hwnd != msg->hwnd)
            continue; // a key a loop handled itself made no character
        auto q = CurrentQueue();
        UINT charMsg = c.sys ? WM_SYSCHAR : WM_CHAR;
        // The character is the next message the loop sees, before later input.
        std::lock_guard<std::mutex> lock(SyncMutex());
        size_t at = 0;
        for (char16_t ch : c.text) {
            MSG m {msg->hwnd, charMsg, (WPARAM)ch, msg->lParam, msg->time, msg->pt};
            q->posted.insert(q->posted.begin() + (long)at++, m);
        }
        WakeQueueLocked(*q);
        return TRUE;
    }
    return FALSE;
}

void InputWindowGone(HWND hwnd)
{
    if (g_capture && IsSelfOrDescendant(hwnd, g_capture)) {
        HWND old = g_capture;
        g_capture = 0;
        if (old == hwnd)
            SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    }
    if (g_tracked == hwnd)
        g_tracked = 0;
    if (g_leftCaptured == hwnd)
        g_leftCaptured = 0;
    if (g_lastMouse == hwnd)
        g_lastMouse = 0;
    for (auto& c : g_chars)
        if (c.hwnd == hwnd)
            c.hwnd = 0;
}

} // namespace qv::ui

using namespace qv;
using namespace qv::ui;

HWND SetCapture(HWND hwnd)
{
    HWND old = g_capture;
    if (hwnd && !IsWindow(hwnd))
        return old;
    if (old == hwnd)
        return old;
    g_capture = hwnd;
    if (old && IsWindow(old))
        SendMessageW(old, WM_CAPTURECHANGED, 0, (LPARAM)hwnd);
    if (VisibleWindow* v = GetVisible(hwnd);
        v && v->widget && v->widget->isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen"))
        v->widget->grabMouse();
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = g_capture;
    if (!old)
        return TRUE;
    g_capture = 0;
    if (VisibleWindow* v = GetVisible(old); v && v->widget && QWidget::mouseGrabber() == v->widget)
        v->widget->releaseMouse();
    if (IsWindow(old))
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    if (g_leftCaptured && g_leftCaptured == g_tracked && !g_capture) {
        PostMessageW(g_tracked, WM_MOUSELEAVE, 0, 0);
        g_tracked = 0;
        g_lastMouse = 0;
    }
    g_leftCaptured = 0;
    return TRUE;
}

HWND GetCapture()
{
    if (g_capture && !IsWindow(g_capture))
        g_capture = 0;
    return g_capture;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme)
{
    if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT))
        return FALSE;
    if (tme->dwFlags & TME_QUERY) {
        tme->dwFlags = g_tracked ? TME_LEAVE : 0;
        tme->hwndTrack = g_tracked;
        return TRUE;
    }
    if (!IsWindow(tme->hwndTrack))
        return FALSE;
    if (tme->dwFlags & TME_CANCEL) {
        if (g_tracked == tme->hwndTrack)
            g_tracked = 0;
        return TRUE;
    }
    if (tme->dwFlags & TME_LEAVE) {
        // The pointer is not over the window any more: the leave comes at once.
        if (g_lastMouse && g_lastMouse != tme->hwndTrack) {
            PostMessageW(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
            return TRUE;
        }
        g_tracked = tme->hwndTrack;
    }
    return TRUE;
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT tme) { return TrackMouseEvent(tme); }

BOOL GetCursorPos(LPPOINT pt)
{
    if (!pt)
        return FALSE;
    // On a display the pointer is where the server has it, also beside or outside the program's
    // windows, where none of them hears of its moves; offscreen there is no pointer but the one
    // the input brought.
    const bool display = qGuiApp && QGuiApplication::platformName() != QLatin1String("offscreen");
    const QPoint p = display ? QCursor::pos() : g_cursorPos;
    *pt = POINT {p.x(), p.y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    g_cursorPos = QPoint(x, y);
    QCursor::setPos(x, y);
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    if (old == cursor)
        return old;
    HWND over = g_capture ? g_capture : g_lastMouse;
    VisibleWindow* v = GetVisible(over);
    if (v && v->widget) {
        auto icon = GetIcon(cursor);
        if (!cursor)
            v->widget->setCursor(Qt::BlankCursor);
        else if (icon && icon->shape >= 0)
            v->widget->setCursor(QCursor(Qt::CursorShape(icon->shape)));
        else if (icon)
            v->widget->setCursor(QCursor(QPixmap::fromImage(icon->image), icon->hotSpot.x(), icon->hotSpot.y()));
    }
    return old;
}

HCURSOR GetCursor() { return g_cursor; }

int ShowCursor(BOOL show)
{
    g_cursorShow += show ? 1 : -1;
    return g_cursorShow;
}

BOOL ClipCursor(const RECT*)
{
    return TRUE; // the window system keeps the pointer free
}

UINT GetDoubleClickTime() { return (UINT)QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

SHORT GetKeyState(int vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    BYTE k = g_keys[vk];
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        k = g_keys[VK_SHIFT];
    if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        k = g_keys[VK_CONTROL];
    if (vk == VK_LMENU || vk == VK_RMENU)
        k = g_keys[VK_MENU];
    return (SHORT)(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    return (g_asyncKeys[vk] & 0x80) ? (SHORT)0x8000 : 0;
}

BOOL GetKeyboardState(BYTE* keys)
{
    if (!keys)
        return FALSE;
    std::memcpy(keys, g_keys, 256);
    return TRUE;
}

// ---- IMM32: one input context, the focus window's ----

HIMC ImmGetContext(HWND hwnd) { return IsWindow(hwnd) ? (HIMC)1 : 0; }

BOOL ImmReleaseContext(HWND, HIMC) { return TRUE; }

LONG ImmGetCompositionStringW(HIMC imc, DWORD index, LPVOID buffer, DWORD size)
{
    if (!imc)
        return -1; // IMM_ERROR_GENERAL
    if (index == GCS_CURSORPOS)
        return g_compCursor;
    const std::u16string* s = nullptr;
    if (index == GCS_COMPSTR || index == GCS_COMPREADSTR)
        s = &g_compStr;
    else if (index == GCS_RESULTSTR || index == GCS_RESULTREADSTR)
        s = &g_resultStr;
    if (!s)
        return 0;
    LONG bytes = (LONG)(s->size() * sizeof(char16_t));
    if (size == 0 || !buffer)
        return bytes;
    LONG n = std::min<LONG>(bytes, (LONG)size) & ~1;
    std::memcpy(buffer, s->data(), (size_t)n);
    return n;
}

BOOL ImmSetCompositionWindow(HIMC imc, LPCOMPOSITIONFORM form)
{
    if (!imc || !form)
        return FALSE;
    if (QGuiApplication::inputMethod())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    return TRUE;
}

BOOL ImmGetOpenStatus(HIMC imc) { return imc && g_imeOpen; }

BOOL ImmSetOpenStatus(HIMC imc, BOOL open)
{
    if (!imc)
        return FALSE;
    g_imeOpen = open;
    return TRUE;
}

HIMC ImmAssociateContext(HWND, HIMC imc) { return imc ? imc : (HIMC)1; }

UINT ImmGetVirtualKey(HWND hwnd) { return IsWindow(hwnd) ? g_imeVirtualKey : 0; }

// The reverse of the key map above, for code that hands a window's keys on to a widget.
int QvQtKeyOfVirtualKey(UINT vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + int(vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + int(vk - '0');
    if (vk >= VK_F1 && vk <= VK_F12)
        return Qt::Key_F1 + int(vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return Qt::Key_0 + int(vk - VK_NUMPAD0);
    switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_OEM_PERIOD: return Qt::Key_Period;
    case VK_OEM_COMMA: return Qt::Key_Comma;
    case VK_OEM_MINUS: return Qt::Key_Minus;
    case VK_OEM_PLUS: return Qt::Key_Equal;
    case VK_OEM_2: return Qt::Key_Slash;
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_DECIMAL: return Qt::Key_Period;
    case VK_DIVIDE: return Qt::Key_Slash;
    default: return 0;
    }
}
