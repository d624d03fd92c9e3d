// Hosting a toolkit widget in a control window, and the input round trip through the platform.
#include "platform/ui/controls/ControlHost.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPainter>
#include <QWheelEvent>

#include "platform/Log.h"
#include "platform/ui/GdiCore.h"

namespace qv::ui {
namespace {

// Set while the control's procedure hands a message to the widget: the widget then handles the
// event itself, and what it leaves unhandled does not climb back into the platform.
thread_local int t_passing = 0;

// A counter and not a flag, because deliveries nest: a click can open a modal loop that feeds
// another control before the first send returns. The count then goes 1, 2, 1, and the outer
// delivery still counts as running.
struct Passing
{
    Passing() { ++t_passing; }
    ~Passing() { --t_passing; }
};

// The kinds of event that the filter takes out of the toolkit's own delivery. Paint, resize, focus
// and the rest are not listed and reach the widget directly.
bool IsInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu: return true;
    default: return false;
    }
}

// Key messages carry no modifier flags in wParam, as mouse messages do, so DeliverKey reads them
// here. Bit 0x8000 means the key is held; the low bit is only the toggle state and must be masked
// out.
Qt::KeyboardModifiers KeyModifiers()
{
    Qt::KeyboardModifiers m;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        m |= Qt::ShiftModifier;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        m |= Qt::ControlModifier;
    if (GetKeyState(VK_MENU) & 0x8000)
        m |= Qt::AltModifier;
    return m;
}

} // namespace

// The control owns the widget. The pointer is null when MakeWidget returned nothing, or when the
// window was destroyed before WM_CREATE got that far.
Control::~Control()
{
    if (widget)
        delete widget.data();
}

DWORD Control::Style() const { return (DWORD)GetWindowLongW(hwnd, GWL_STYLE); }

int Control::Id() const { return GetDlgCtrlID(hwnd); }

HWND Control::Parent() const { return GetParent(hwnd); }

// The id goes in the low word and the code in the high word: id 5 with code 1 gives wParam
// 0x00010005. The send is synchronous, so the parent's handler has run in full on return and may
// have destroyed this control.
void Control::Command(WORD code) const
{
    if (HWND p = Parent())
        SendMessageW(p, WM_COMMAND, MAKEWPARAM((WORD)Id(), code), (LPARAM)hwnd);
}

// Fills the three common fields and hands the parent the address of hdr, so hdr may be the first
// member of a larger notification structure, and the parent may write answers into it. It has to
// stay alive until the call returns. Without a parent the answer is 0.
LRESULT Control::Notify(NMHDR& hdr, UINT code) const
{
    hdr.hwndFrom = hwnd;
    hdr.idFrom = (UINT_PTR)Id();
    hdr.code = code;
    HWND p = Parent();
    return p ? SendMessageW(p, WM_NOTIFY, (WPARAM)Id(), (LPARAM)&hdr) : 0;
}

// children() lists only direct children, hence the recursion. NoFocus stops a click from moving
// the toolkit's focus by itself: focus follows the window messages, through WM_SETFOCUS and
// WM_KILLFOCUS in ControlProc.
void Control::Watch(QWidget* w)
{
    w->installEventFilter(this);
    w->setFocusPolicy(Qt::NoFocus);
    for (QObject* o : w->children())
        if (auto* cw = qobject_cast<QWidget*>(o))
            Watch(cw);
}

// Returning true ends the event here, false lets it go on to its receiver. One filter serves both
// the host and the widget tree, and t_passing tells the two directions apart: at 0 the input comes
// from the toolkit and is turned over to InputSink, above 0 it comes from DeliverMouse or
// DeliverKey and must reach the widget.
bool Control::eventFilter(QObject* watched, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    VisibleWindow* v = GetVisible(hwnd);
    QWidget* host = v ? v->widget : nullptr;
    if (w == host) {
        // What the widget leaves unhandled while it is being fed stops at the control.
        return t_passing > 0 && IsInput(e->type());
    }
    // Tested before t_passing, since a widget may create children in the middle of handling fed
    // input. A child that was not watched would act on its input directly, outside the control's
    // procedure.
    if (e->type() == QEvent::ChildAdded) {
        if (auto* cw = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
            Watch(cw);
        return false;
    }
    // Popups of the widget (a combo box's list, and what lies inside it) are the toolkit's own: a
    // key taken from the list into the platform would reach the dialog after the list closed.
    if (t_passing > 0 || !host || w->window() != host->window() || !IsInput(e->type()))
        return false;
    // The widget must not act yet, so the cases below return true after passing a copy on. It acts
    // when the control's procedure delivers the matching message.
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        // InputSink gets positions relative to the host. For a child at (10, 5) in the host, an
        // event at (3, 4) becomes (13, 9).
        QPointF at = w->mapTo(host, me->position().toPoint());
        QMouseEvent ev(e->type(), at, me->globalPosition(), me->button(), me->buttons(), me->modifiers());
        InputSink::Mouse(static_cast<WndWidget*>(host), &ev);
        return true;
    }
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        QPointF at = w->mapTo(host, we->position().toPoint());
        QWheelEvent ev(at, we->globalPosition(), we->pixelDelta(), we->angleDelta(), we->buttons(), we->modifiers(),
                       we->phase(), we->inverted());
        InputSink::Wheel(static_cast<WndWidget*>(host), &ev);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: InputSink::Key(static_cast<WndWidget*>(host), e); return true;
    case QEvent::InputMethod: InputSink::Ime(static_cast<WndWidget*>(host), e); return true;
    // Accepting the override tells the toolkit not to run a shortcut for this key. It then sends
    // an ordinary KeyPress, which takes the case above.
    case QEvent::ShortcutOverride: e->accept(); return true;
    default: return true; // context menus come from WM_RBUTTONUP, as on the system
    }
}

// The second half of the round trip: builds a toolkit event from the window message and sends it
// to the right child of the widget. Except for the wheel, lParam holds client coordinates, which
// match the widget's own because it fills the client area.
void Control::DeliverMouse(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!widget)
        return;
    // The macros sign-extend, which matters during a drag under capture: lParam 0x0005FFFE is the
    // point (-2, 5), left of the control.
    QPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    Qt::MouseButtons buttons;
    if (wParam & MK_LBUTTON)
        buttons |= Qt::LeftButton;
    if (wParam & MK_RBUTTON)
        buttons |= Qt::RightButton;
    if (wParam & MK_MBUTTON)
        buttons |= Qt::MiddleButton;
    Qt::KeyboardModifiers mods;
    if (wParam & MK_SHIFT)
        mods |= Qt::ShiftModifier;
    if (wParam & MK_CONTROL)
        mods |= Qt::ControlModifier;
    if (message == WM_MOUSEWHEEL) {
        // A scroll area (multi-line edit, tree, list) scrolls by the wheel events of its viewport;
        // given to the area itself they are dropped.
        QWidget* target = widget;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget.data()); area && area->viewport())
            target = area->viewport();
        // A wheel message has screen coordinates in lParam, so pt is not usable here and the event
        // is placed at the target's centre. The delta is a signed high word: 0xFF88 has to become
        // -120, one notch towards the user, and not 65416.
        QPoint local = target->rect().center();
        QWheelEvent ev(local, target->mapToGlobal(local), QPoint(), QPoint(0, (short)HIWORD(wParam)), buttons, mods,
                       Qt::NoScrollPhase, false);
        Passing p;
        QCoreApplication::sendEvent(target, &ev);
        return;
    }
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    switch (message) {
    case WM_LBUTTONDOWN:
        type = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
        break;
    case WM_LBUTTONUP:
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
        break;
    case WM_LBUTTONDBLCLK:
        type = QEvent::MouseButtonDblClick;
        button = Qt::LeftButton;
        break;
    case WM_RBUTTONDOWN:
        type = QEvent::MouseButtonPress;
        button = Qt::RightButton;
        break;
    case WM_RBUTTONUP:
        type = QEvent::MouseButtonRelease;
        button = Qt::RightButton;
        break;
    case WM_RBUTTONDBLCLK:
        type = QEvent::MouseButtonDblClick;
        button = Qt::RightButton;
        break;
    case WM_MBUTTONDOWN:
        type = QEvent::MouseButtonPress;
        button = Qt::MiddleButton;
        break;
    case WM_MBUTTONUP:
        type = QEvent::MouseButtonRelease;
        button = Qt::MiddleButton;
        break;
    case WM_MOUSEMOVE: break;
    // Other mouse messages in the range, such as those of the X buttons, are not given to the
    // widget.
    default: return;
    }
    QWidget* target = nullptr;
    // A press chooses the child under the pointer, and later moves and releases go to that child
    // even when the pointer has left it, so a drag or a pressed button ends where it began. With
    // no press held, moves go to whatever lies under the pointer.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || !m_grab) {
        target = widget->childAt(pt);
        if (!target)
            target = widget;
        if (type != QEvent::MouseMove)
            m_grab = target;
    } else {
        target = m_grab;
    }
    // Both steps start from the widget's coordinates: with the target at (20, 0) in the widget, pt
    // (25, 3) becomes (5, 3).
    QPoint local = target->mapFrom(widget.data(), pt);
    QMouseEvent ev(type, local, widget->mapToGlobal(pt), button, buttons, mods);
    // A click may end the dialog, and this control with it, before the event returns.
    QPointer<Control> alive(this);
    {
        // The count belongs to the thread, not to the control, so lowering it is valid even when
        // the click has destroyed the control.
        Passing p;
        QCoreApplication::sendEvent(target, &ev);
    }
    if (!alive)
        return;
    // With left and right both held, releasing the right one leaves the left in buttons, and the
    // grab stays until that goes up too.
    if (type == QEvent::MouseButtonRelease && !buttons)
        m_grab = nullptr;
}

// Called when a popup has taken over the mouse and the matching release will not come here. The
// next move is then hit-tested afresh.
void Control::ForgetPress() { m_grab = nullptr; }

// Key and text travel apart. Typing "a" sends a key event with an empty text for WM_KEYDOWN and
// one with key 0 and the text "a" for WM_CHAR, so the character is inserted once.
void Control::DeliverKey(UINT message, WPARAM wParam, LPARAM)
{
    QWidget* target = KeyTarget();
    if (!target)
        return;
    if (message == WM_CHAR) {
        char16_t ch = (char16_t)wParam;
        if (ch < 0x20 || ch == 0x7F)
            return; // control characters did their work as keys
        QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(ch)));
        Passing p;
        QCoreApplication::sendEvent(target, &ev);
        return;
    }
    // 0 means the virtual key has no toolkit counterpart, and the message is dropped.
    int key = QvQtKeyOfVirtualKey((UINT)wParam);
    if (!key)
        return;
    bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    QKeyEvent ev(down ? QEvent::KeyPress : QEvent::KeyRelease, key, KeyModifiers(), QString());
    // No member is touched after the send, so this path needs no check that the control survived
    // it.
    Passing p;
    QCoreApplication::sendEvent(target, &ev);
}

// Asks the parent for colours as a system control does and translates the answer, a text colour
// left in the DC and a returned brush, into the widget's palette. A control whose CtlColorMessage
// is 0 does not ask.
void Control::ApplyParentColours()
{
    UINT message = CtlColorMessage();
    HWND parent = Parent();
    if (!message || !parent || !widget)
        return;
    // A scratch DC is enough, since only its text colour is read back. It is preset to the
    // system's window text colour, so a different value afterwards means the parent chose one. The
    // brush stays the parent's and is not deleted here.
    HDC dc = CreateCompatibleDC(0);
    COLORREF defaultText = GetSysColor(COLOR_WINDOWTEXT);
    SetTextColor(dc, defaultText);
    auto brush = (HBRUSH)SendMessageW(parent, message, (WPARAM)dc, (LPARAM)hwnd);
    COLORREF text = GetTextColor(dc);
    DeleteDC(dc);
    QPalette pal = widget->palette();
    auto set = [&](std::initializer_list<QPalette::ColorRole> roles, COLORREF c) {
        QColor q(GetRValue(c), GetGValue(c), GetBValue(c));
        for (QPalette::ColorRole r : roles)
            pal.setColor(QPalette::All, r, q);
    };
    bool changed = false;
    if (text != defaultText) {
        set({QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, text);
        changed = true;
    }
    // Only a solid brush has a single colour to give a palette. The system's face and window
    // colours count as no choice, which leaves the widget's own look in place.
    LOGBRUSH lb {};
    if (brush && GetObjectW(brush, sizeof lb, &lb) == sizeof lb && lb.lbStyle == BS_SOLID &&
        lb.lbColor != GetSysColor(COLOR_BTNFACE) && lb.lbColor != GetSysColor(COLOR_WINDOW)) {
        set({QPalette::Window, QPalette::Base, QPalette::Button}, lb.lbColor);
        widget->setAutoFillBackground(true);
        changed = true;
    }
    // applied remembers that a parent colour is in force. When the parent stops giving one, the
    // empty palette returns the widget to its inherited colours; when there was none before
    // either, the palette is left alone.
    if (changed || applied) {
        widget->setPalette(changed ? pal : QPalette());
        applied = changed;
    }
}

// The widget draws its own scroll bars, so the window must not have a second pair. WM_NCCREATE
// comes before the non-client area is measured, so no room is set aside for them. Control::Style()
// no longer shows these bits afterwards.
void LeaveScrollBarsToTheWidget(HWND hwnd, UINT message)
{
    if (message != WM_NCCREATE)
        return;
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    if (style & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLongW(hwnd, GWL_STYLE, style & ~LONG(WS_VSCROLL | WS_HSCROLL));
}

// The number is assigned at run time, so ControlProc compares it in an if; it cannot be a case
// label.
UINT RefreshColoursMessage()
{
    static const UINT message = RegisterWindowMessageW(u"QvRefreshControlColours");
    return message;
}

// The pointer sits in the window's extra bytes at offset 0, so the window class has to reserve
// room for it. It is null before WM_NCCREATE and from WM_NCDESTROY on, which makes it the test for
// whether a control still exists.
Control* ControlOf(HWND hwnd) { return reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, 0)); }

// The control lives from WM_NCCREATE to WM_NCDESTROY. Calls that send messages or events can
// destroy the window and free c, so c is compared with ControlOf(hwnd) again before use after
// them. Message() returning true means the control has answered and result is final.
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, Control* (*make)(HWND))
{
    Control* c = ControlOf(hwnd);
    if (message == WM_NCCREATE) {
        if (!c) {
            c = make(hwnd);
            SetWindowLongPtrW(hwnd, 0, (LONG_PTR)c);
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (!c)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    switch (message) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        VisibleWindow* v = GetVisible(hwnd);
        if (v && v->widget && cs) {
            QWidget* w = c->MakeWidget(v->widget, *cs);
            c->widget = w;
            if (w) {
                c->Watch(w);
                v->widget->installEventFilter(c);
                // The widget is a child of the host, which also covers the border, so the client
                // area is moved by nc: with left and top of 2, a client area at (0, 0) puts the
                // widget at (2, 2).
                w->setGeometry(v->ClientRect().translated(v->nc.left(), v->nc.top()));
                w->setEnabled(!(cs->style & WS_DISABLED));
                w->show();
            }
        }
        // The control sees WM_CREATE only after its widget exists, so it can fill and adjust the
        // widget here.
        if (c->Message(message, wParam, lParam, result))
            return result;
        return 0;
    }
    case WM_NCDESTROY:
        // Cleared before the delete, so a message that arrives while the widget is being torn down
        // finds no control and goes to the default procedure.
        SetWindowLongPtrW(hwnd, 0, 0);
        delete c;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SIZE:
        if (VisibleWindow* v = GetVisible(hwnd); v && c->widget)
            c->widget->setGeometry(v->ClientRect().translated(v->nc.left(), v->nc.top()));
        break;
    // setFocus works from code in spite of the NoFocus policy that Watch set.
    case WM_SETFOCUS:
        if (QWidget* k = c->KeyWidget())
            k->setFocus(Qt::OtherFocusReason);
        break;
    case WM_KILLFOCUS:
        if (QWidget* k = c->KeyWidget())
            k->clearFocus();
        break;
    case WM_ENABLE:
        if (c->widget)
            c->widget->setEnabled(wParam != 0);
        break;
    // The handle is kept for WM_GETFONT and not copied, so the caller keeps ownership. Message()
    // runs after the widget has the new font, and its return value does not matter.
    case WM_SETFONT:
        c->font = (HFONT)wParam;
        if (c->widget)
            c->widget->setFont(FontOf(c->font));
        c->Message(message, wParam, lParam, result);
        return 0;
    case WM_GETFONT: return (LRESULT)c->font;
    case WM_GETDLGCODE: return c->DlgCode(lParam);
    case WM_PAINT:
        // The widget paints itself; the parent's colour answer is asked whenever the control is.
        c->ApplyParentColours();
        break;
    default: break;
    }
    if (message == RefreshColoursMessage()) {
        c->ApplyParentColours();
        return 0;
    }
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        bool down = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
                    message == WM_MBUTTONDOWN;
        // SetFocus runs the focus messages before it returns, so the widget already has the focus
        // when the press reaches it.
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
            if (c->TakesFocus() && GetFocus() != hwnd && IsWindowEnabled(hwnd))
                SetFocus(hwnd);
        }
        if (c->Message(message, wParam, lParam, result))
            return result;
        // Message() may have declined the input and still have led to the window's end, so both
        // the handle and the control are checked.
        if (!IsWindow(hwnd) || ControlOf(hwnd) != c)
            return 0;
        // The control keeps the mouse while a button is held, as the system's controls do, and
        // lets it go with the last button before the widget acts on the release: a click may open
        // a modal dialog or a message box, whose loop runs inside this call and needs the mouse
        // (on X the capture is a pointer grab that would keep every click away from it).
        if (down && GetCapture() != hwnd)
            SetCapture(hwnd);
        // If the right button goes up while the left is held, anyDown stays true and the capture
        // is kept.
        bool anyDown = (GetKeyState(VK_LBUTTON) | GetKeyState(VK_RBUTTON) | GetKeyState(VK_MBUTTON)) & 0x8000;
        if (!down && message != WM_MOUSEMOVE && !anyDown && GetCapture() == hwnd)
            ReleaseCapture();
        c->BeginInput();
        c->DeliverMouse(message, wParam, lParam);
        if (ControlOf(hwnd) == c)
            c->EndInput();
        // A press that opened a popup of the widget (a combo box's list) gave the mouse to the
        // popup: the release and the clicks after it are the popup's, so the control lets its
        // capture go now; kept, the next click anywhere (on 确定) would come back here and open
        // the list again.
        if (down && QApplication::activePopupWidget() && IsWindow(hwnd) && ControlOf(hwnd) == c) {
            if (GetCapture() == hwnd)
                ReleaseCapture();
            c->ForgetPress();
        }
        if (message == WM_RBUTTONUP)
            return DefWindowProcW(hwnd, message, wParam, lParam); // WM_CONTEXTMENU
        return 0;
    }
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_SYSKEYDOWN) {
        if (c->Message(message, wParam, lParam, result))
            return result;
        if (ControlOf(hwnd) == c) {
            c->BeginInput();
            c->DeliverKey(message, wParam, lParam);
            if (ControlOf(hwnd) == c)
                c->EndInput();
        }
        // The default procedure still has to see Alt combinations, for instance to close the
        // window on Alt+F4.
        if (message == WM_SYSKEYDOWN)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        return 0;
    }
    // Messages that left the switch by break end here: the control may answer them, and otherwise
    // the default procedure does.
    if (c->Message(message, wParam, lParam, result))
        return result;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Tries in turn the font already resolved for the handle, a fresh resolution from its LOGFONT, and
// the application font when the handle is not a font. A null handle means the stock GUI font.
QFont FontOf(HFONT font)
{
    if (!font)
        font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    if (auto f = gdi::Get<gdi::Font>(font); f && f->info)
        return f->info->qfont;
    if (auto f = gdi::Get<gdi::Font>(font)) {
        auto info = gdi::ResolveFont(f->lf);
        return info ? info->qfont : QFont();
    }
    return QApplication::font();
}

QString ToQ(LPCWSTR text) { return text ? QString::fromUtf16(text) : QString(); }

QString ToQ(LPCWSTR text, int length) { return text ? QString::fromUtf16(text, length) : QString(); }

// Copies at most max - 1 UTF-16 units and always terminates: "hello" with max 4 gives "hel" and
// returns 3. The count leaves out the terminator.
int CopyOut(const QString& s, LPWSTR buffer, int max)
{
    if (!buffer || max <= 0)
        return 0;
    int n = std::min<int>(int(s.size()), max - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(s.utf16()), n, buffer);
    buffer[n] = 0;
    return n;
}

QPixmap BitmapPixmap(HBITMAP bitmap)
{
    auto b = gdi::Get<gdi::Bitmap>(bitmap);
    return b ? QPixmap::fromImage(b->image) : QPixmap();
}

// Cuts one image out of the list's shared strip and applies its mask. A null list, an index out of
// range or a missing strip gives a null pixmap.
QPixmap ImageListPixmap(HIMAGELIST list, int index)
{
    if (!list || index < 0 || index >= ImageList_GetImageCount(list))
        return QPixmap();
    IMAGEINFO info {};
    if (!ImageList_GetImageInfo(list, index, &info))
        return QPixmap();
    auto strip = gdi::Get<gdi::Bitmap>(info.hbmImage);
    if (!strip)
        return QPixmap();
    // QRect takes a width and height, not the far edges: a cell from left 32 to right 48 is 16
    // wide.
    QRect r(info.rcImage.left, info.rcImage.top, info.rcImage.right - info.rcImage.left,
            info.rcImage.bottom - info.rcImage.top);
    // The conversion gives each pixel an alpha channel, which the mask step needs: writing 0 makes
    // a pixel fully transparent where the mask is white.
    QImage img = strip->image.copy(r).convertToFormat(QImage::Format_ARGB32);
    if (auto mask = gdi::Get<gdi::Bitmap>(info.hbmMask)) {
        QImage m = mask->image.copy(r);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((m.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                    img.setPixel(x, y, 0);
    }
    return QPixmap::fromImage(img);
}

} // namespace qv::ui
