// The visible message box, drawn with GDI in our own windows.
#include "platform/ui/MessageBoxUi.h"

#include <QApplication>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Threads.h"
#include "platform/Wnd.h"

namespace {

// Windows uses this class name for its own dialogs, so a search by class finds the box as well.
const char16_t kBoxClass[] = u"#32770";
const char16_t kButtonClass[] = u"QvMessageBoxButton";
constexpr int kMargin = 12;
constexpr int kIcon = 32;
constexpr int kButtonW = 75, kButtonH = 23, kButtonGap = 6;
constexpr int kTextMaxWidth = 420;
constexpr int kCaptionH = 20; // drawn by us, so the box looks the same under any window manager

struct ButtonDef
{
    int id;
    const char16_t* text;
};

// The order here is the order on screen from left to right, and Box::focus indexes it. An & marks
// the next character as the mnemonic that Mnemonic looks for.
std::vector<ButtonDef> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"确定"}, {IDCANCEL, u"取消"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"中止(&A)"}, {IDRETRY, u"重试(&R)"}, {IDIGNORE, u"忽略(&I)"}};
    case MB_YESNOCANCEL: return {{IDYES, u"是(&Y)"}, {IDNO, u"否(&N)"}, {IDCANCEL, u"取消"}};
    case MB_YESNO: return {{IDYES, u"是(&Y)"}, {IDNO, u"否(&N)"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"重试(&R)"}, {IDCANCEL, u"取消"}};
    // MB_OK and any unlisted type get a single OK button.
    default: return {{IDOK, u"确定"}};
    }
}

// The state of one open box. It lives on the stack of QvMessageBoxWindow, and the window
// procedures reach it through the box window's GWLP_USERDATA. defs and buttons run in parallel:
// the same index means the same button.
struct Box
{
    UINT type = 0;
    std::u16string text, caption;
    HICON icon = 0;
    // The last mouse position of a drag, in screen coordinates.
    POINT dragFrom {};
    bool dragging = false;
    HFONT font = 0, captionFont = 0;
    RECT textRect {};
    std::vector<ButtonDef> defs;
    std::vector<HWND> buttons;
    int focus = 0; // index of the focused (default) button
    HWND hwnd = 0;
    int answer = 0;
    bool done = false;
};

Box* BoxOf(HWND hwnd)
{
    while (hwnd) {
        if (auto* b = reinterpret_cast<Box*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            return b;
        // Only child windows lead on to their parent. For a popup GetParent can return the owner,
        // whose user data is not a Box.
        hwnd = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : 0;
    }
    return nullptr;
}

// The first answer wins. This only records it: KeepRunning then ends the modal loop, and
// QvMessageBoxWindow destroys the window.
void Finish(Box& b, int answer)
{
    if (b.done)
        return;
    b.done = true;
    b.answer = answer;
}

// Esc and the close box: Cancel when there is one; a lone OK; otherwise nothing.
int CancelAnswer(const Box& b)
{
    for (const ButtonDef& d : b.defs)
        if (d.id == IDCANCEL)
            return IDCANCEL;
    return b.defs.size() == 1 ? b.defs[0].id : 0;
}

void FocusButton(Box& b, int index)
{
    int n = int(b.buttons.size());
    if (n == 0)
        return;
    // Wraps in both directions. With three buttons, index -1 gives (-1 + 3) % 3 = 2 and index 3
    // gives 0. The added n is needed because % keeps the sign of a negative index.
    b.focus = (index % n + n) % n;
    SetFocus(b.buttons[size_t(b.focus)]);
    // Each button draws its focus frame by comparing itself with b.focus, so both the old and the
    // new one must repaint.
    for (HWND h : b.buttons)
        InvalidateRect(h, nullptr, FALSE);
}

// Shared by the box and its buttons, since either may hold the keyboard focus. True means the key
// is used up, which includes Esc on a box that cannot be cancelled.
bool Key(Box& b, UINT vk)
{
    switch (vk) {
    case VK_RETURN:
    case VK_SPACE:
        if (!b.buttons.empty())
            Finish(b, b.defs[size_t(b.focus)].id);
        return true;
    case VK_ESCAPE:
        if (int c = CancelAnswer(b))
            Finish(b, c);
        return true;
    case VK_LEFT:
    case VK_UP: FocusButton(b, b.focus - 1); return true;
    case VK_RIGHT:
    case VK_DOWN: FocusButton(b, b.focus + 1); return true;
    case VK_TAB: FocusButton(b, b.focus + ((GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1)); return true;
    default: return false;
    }
}

// A typed character chooses the button whose mnemonic it is.
void Mnemonic(Box& b, char16_t c)
{
    QChar want = QChar(c).toLower();
    for (const ButtonDef& d : b.defs) {
        QString s = QString::fromUtf16(d.text);
        int amp = s.indexOf(QLatin1Char('&'));
        // For "是(&Y)" the character after & is Y, so y and Y both choose it. Labels without &
        // cannot be chosen this way.
        if (amp >= 0 && amp + 1 < s.size() && s[amp + 1].toLower() == want) {
            Finish(b, d.id);
            return;
        }
    }
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Box* b = BoxOf(GetParent(hwnd));
    if (!b)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // A button that is still being created is not in the list yet. The search then gives the
    // list's size, which is the index the button is about to get.
    int index = int(std::find(b->buttons.begin(), b->buttons.end(), hwnd) - b->buttons.begin());
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        CDC cdc;
        cdc.Attach(dc);
        cdc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
        bool focused = index == b->focus;
        RECT face = rc;
        // The focused button gets a black outer frame, and its bevel moves in by one pixel to make
        // room.
        if (focused) {
            cdc.Draw3dRect(&face, RGB(0, 0, 0), RGB(0, 0, 0));
            face = RECT {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
        }
        cdc.Draw3dRect(&face, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DDKSHADOW));
        RECT in {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
        cdc.Draw3dRect(&in, GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DSHADOW));
        HGDIOBJ old = SelectObject(dc, b->font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        if (size_t(index) < b->defs.size())
            DrawTextW(dc, b->defs[size_t(index)].text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        if (focused) {
            RECT fr {rc.left + 4, rc.top + 4, rc.right - 4, rc.bottom - 4};
            cdc.DrawFocusRect(&fr);
        }
        // The CDC only borrows the paint DC. It must let go before EndPaint, or its destructor
        // would delete a DC it does not own.
        cdc.Detach();
        EndPaint(hwnd, &ps);
        return 0;
    }
    // WM_PAINT fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
        // Pressing only moves the focus and takes the mouse. The choice is made on release, so
        // dragging off the button cancels the click.
        FocusButton(*b, index);
        SetCapture(hwnd);
        return 0;
    case WM_LBUTTONUP: {
        // Must be read before ReleaseCapture, which clears it. A release whose press began
        // elsewhere is thereby ignored.
        bool captured = GetCapture() == hwnd;
        ReleaseCapture();
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT p {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (captured && PtInRect(&rc, p) && size_t(index) < b->defs.size())
            Finish(*b, b->defs[size_t(index)].id);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (Key(*b, UINT(wParam)))
            return 0;
        break;
    case WM_CHAR:
    case WM_SYSCHAR: Mnemonic(*b, char16_t(wParam)); return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Lies inside the two-pixel border. For a client width of 200 it is left 2, top 2, right 198,
// bottom 20.
RECT CaptionRect(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    return RECT {rc.left + 2, rc.top + 2, rc.right - 2, rc.top + 2 + kCaptionH - 2};
}

// A 16 by 14 box at the right end of the caption. With the caption at 2, 2, 198, 20 it is left
// 180, top 4, right 196, bottom 18. Painting and hit testing both use it, so they stay in step.
RECT CloseRect(HWND hwnd)
{
    RECT cap = CaptionRect(hwnd);
    return RECT {cap.right - 2 - 16, cap.top + 2, cap.right - 2, cap.bottom - 2};
}

LRESULT BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer is set after the window is created and cleared before it is destroyed, so
    // messages outside that span get default handling.
    Box* b = reinterpret_cast<Box*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!b)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        CDC cdc;
        cdc.Attach(dc);
        cdc.FillSolidRect(&rc, GetSysColor(COLOR_3DFACE));
        cdc.Draw3dRect(&rc, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        RECT inner {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
        cdc.Draw3dRect(&inner, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
        RECT cap = CaptionRect(hwnd);
        cdc.FillSolidRect(&cap, GetSysColor(COLOR_ACTIVECAPTION));
        RECT close = CloseRect(hwnd);
        cdc.FillSolidRect(&close, GetSysColor(COLOR_BTNFACE));
        cdc.Draw3dRect(&close, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DDKSHADOW));
        {
            // The close box's cross, gray when the box cannot be closed (Yes/No).
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(CancelAnswer(*b) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            // Each diagonal is drawn twice, one pixel apart, to make it two pixels wide. LineTo
            // leaves out its end point, so the ends lie one pixel beyond the last one drawn.
            for (int k = 0; k < 2; ++k) {
                MoveToEx(dc, close.left + 4 + k, close.top + 4, nullptr);
                LineTo(dc, close.right - 4 + k, close.bottom - 3);
                MoveToEx(dc, close.right - 5 + k, close.top + 4, nullptr);
                LineTo(dc, close.left + 3 + k, close.bottom - 3);
            }
            // A pen must be out of the DC before it can be deleted.
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        HGDIOBJ oldCapFont = SelectObject(dc, b->captionFont);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        // Stops short of the close box, so a long caption ends in an ellipsis instead of running
        // under it.
        RECT capText {cap.left + 4, cap.top, close.left - 2, cap.bottom};
        DrawTextW(dc, b->caption.c_str(), int(b->caption.size()), &capText,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, oldCapFont);
        if (b->icon)
            DrawIconEx(dc, kMargin, kCaptionH + kMargin, b->icon, kIcon, kIcon, 0, 0, DI_NORMAL);
        HGDIOBJ old = SelectObject(dc, b->font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT tr = b->textRect;
        // The wrapping flags must match those used for measuring in QvMessageBoxWindow, or the
        // lines would break differently and miss textRect. DT_NOPREFIX shows an & in the message
        // as it is.
        DrawTextW(dc, b->text.c_str(), int(b->text.size()), &tr, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(dc, old);
        cdc.Detach();
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
        POINT p {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT close = CloseRect(hwnd), cap = CaptionRect(hwnd);
        // The close box lies inside the caption, so it has to be tested first.
        if (PtInRect(&close, p)) {
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
        } else if (PtInRect(&cap, p)) {
            // The window moves under the mouse during a drag, which shifts client coordinates, so
            // distances are measured on the screen.
            ClientToScreen(hwnd, &p);
            b->dragFrom = p;
            b->dragging = true;
            SetCapture(hwnd);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (b->dragging) {
            POINT p {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(hwnd, &p);
            RECT wr;
            GetWindowRect(hwnd, &wr);
            // Moves the window by the distance since the last message: with its left edge at 100
            // and the mouse going from 300 to 310, it lands at 110.
            SetWindowPos(hwnd, 0, wr.left + p.x - b->dragFrom.x, wr.top + p.y - b->dragFrom.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            b->dragFrom = p;
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (b->dragging) {
            // Cleared before ReleaseCapture, because that sends WM_CAPTURECHANGED back here and
            // the nested call must find nothing to do. Losing the capture by other means ends the
            // drag too.
            b->dragging = false;
            if (message == WM_LBUTTONUP)
                ReleaseCapture();
        }
        return 0;
    case WM_CLOSE:
        // The close request is not passed on, since the default handling would destroy the window
        // at once. Without a cancel answer it is ignored.
        if (int c = CancelAnswer(*b))
            Finish(*b, c);
        return 0;
    // The box itself does not keep the focus; it hands it to the current button, for instance on
    // reactivation.
    case WM_SETFOCUS: FocusButton(*b, b->focus); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (Key(*b, UINT(wParam)))
            return 0;
        break;
    case WM_CHAR: Mnemonic(*b, char16_t(wParam)); return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterClasses()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSW wc {};
    wc.lpfnWndProc = &BoxProc;
    wc.lpszClassName = kBoxClass;
    wc.hCursor = LoadCursorW(0, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
    RegisterClassW(&wc);
    wc.lpfnWndProc = &ButtonProc;
    wc.lpszClassName = kButtonClass;
    // If this registration fails, done stays false and the next box tries again.
    done = RegisterClassW(&wc) != 0;
}

HICON IconOf(UINT type, HICON userIcon)
{
    // The caller's own icon takes precedence over the standard icon bits. A result of 0 means no
    // icon, and the layout then reserves no space for one.
    if (type & MB_USERICON)
        return userIcon;
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return LoadIconW(0, IDI_HAND);
    case MB_ICONQUESTION: return LoadIconW(0, IDI_QUESTION);
    case MB_ICONEXCLAMATION: return LoadIconW(0, IDI_EXCLAMATION);
    case MB_ICONASTERISK: return LoadIconW(0, IDI_ASTERISK);
    default: return 0;
    }
}

// The modal loop's condition, where false ends the loop. If the window has gone without an answer,
// the cancel answer is used, or the default button when there is none, so the loop cannot wait for
// a box that no longer exists.
bool KeepRunning(void* context)
{
    auto* b = static_cast<Box*>(context);
    if (!b->done && !IsWindow(b->hwnd))
        Finish(*b, CancelAnswer(*b) ? CancelAnswer(*b) : qv::MessageBoxDefaultAnswer(b->type));
    return !b->done;
}

bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

// Installed at load: a box needs the GUI thread and a screen to answer it.
int AutoHook(HWND owner, const char16_t* text, const char16_t* caption, UINT type, HICON userIcon)
{
    // Nobody could answer a box here, so waiting would not end. The default answer is given at
    // once and both texts go to the log.
    if (!QApplication::instance() || !qv::IsGuiThread() || Offscreen()) {
        int answer = qv::MessageBoxDefaultAnswer(type);
        QvLog("message box \"%s\": \"%s\" (answered %d: no screen on this thread)",
              QString::fromUtf16(caption).toUtf8().constData(), QString::fromUtf16(text).toUtf8().constData(), answer);
        return answer;
    }
    return QvMessageBoxWindow(owner, text, caption, type, userIcon);
}

struct Install
{
    Install() { qv::SetMessageBoxHook(&AutoHook); }
} g_install;

} // namespace

int QvMessageBoxWindow(HWND owner, const char16_t* text, const char16_t* caption, UINT type, HICON userIcon)
{
    // Checked here as well as in AutoHook, because this function can be called directly.
    if (!QApplication::instance() || !qv::IsGuiThread()) {
        QvLog("message box: not on the GUI thread; answered with the default button");
        return qv::MessageBoxDefaultAnswer(type);
    }
    RegisterClasses();
    Box b;
    b.type = type;
    b.text = text ? text : u"";
    b.caption = caption ? caption : u"";
    b.icon = IconOf(type, userIcon);
    b.font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    // The caption font is a bold copy of the GUI font. It is created for this box and so deleted
    // at the end, unlike the stock font it is copied from.
    LOGFONTW lf {};
    GetObjectW(b.font, sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    b.captionFont = CreateFontIndirectW(&lf);
    b.defs = ButtonsOf(type);
    int def = qv::MessageBoxDefaultAnswer(type);
    // Puts the initial focus on the default button, so Enter gives the default answer.
    for (size_t i = 0; i < b.defs.size(); ++i)
        if (b.defs[i].id == def)
            b.focus = int(i);

    // Measure the text, then lay out icon, text and the row of buttons.
    RECT tr {0, 0, kTextMaxWidth, 0};
    {
        // There is no window yet, so a memory DC does the measuring.
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, b.font);
        // Empty text is measured as one space to keep the height of a line. DT_CALCRECT draws
        // nothing and writes the size needed into tr.
        DrawTextW(dc, b.text.empty() ? u" " : b.text.c_str(), b.text.empty() ? 1 : int(b.text.size()), &tr,
                  DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_CALCRECT);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    int textW = tr.right - tr.left, textH = tr.bottom - tr.top;
    // With an icon, text of 100 by 16 and two buttons: textX is 12 + 32 + 12 = 56, contentH 32,
    // textY 20 + 12 + 8 = 40 and buttonsW 156. clientW is the largest of 168, 180 and 160, so 180;
    // buttonsY is 80 and clientH 115.
    int textX = kMargin + (b.icon ? kIcon + kMargin : 0);
    int contentH = std::max(b.icon ? kIcon : 0, textH);
    int textY = kCaptionH + kMargin + (contentH - textH) / 2;
    b.textRect = RECT {textX, textY, textX + textW, textY + textH};
    int buttonsW = int(b.defs.size()) * kButtonW + (int(b.defs.size()) - 1) * kButtonGap;
    int clientW = std::max({textX + textW + kMargin, buttonsW + 2 * kMargin, 160});
    int buttonsY = kCaptionH + kMargin + contentH + 16;
    int clientH = buttonsY + kButtonH + kMargin;

    // The owner may be a child control. Centering and disabling apply to its top-level window.
    HWND top = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : 0;
    RECT area;
    if (top && IsWindowVisible(top))
        GetWindowRect(top, &area);
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    int x = area.left + (area.right - area.left - clientW) / 2;
    int y = area.top + (area.bottom - area.top - clientH) / 2;
    b.hwnd = CreateWindowExW(((type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0), kBoxClass,
                             caption ? caption : u"", WS_POPUP, x, y, clientW, clientH, top, 0, 0, nullptr);
    if (!b.hwnd) {
        QvLog("message box: the window could not be created; answered with the default button");
        return def;
    }
    // Has to be set before the buttons are created and the box is shown, because both window
    // procedures find the Box through it.
    SetWindowLongPtrW(b.hwnd, GWLP_USERDATA, (LONG_PTR)&b);
    int bx = (clientW - buttonsW) / 2;
    for (size_t i = 0; i < b.defs.size(); ++i) {
        // In the 180-pixel example bx is 12, so the two buttons start at 12 and 12 + 81 = 93.
        HWND h = CreateWindowExW(0, kButtonClass, b.defs[i].text, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                 bx + int(i) * (kButtonW + kButtonGap), buttonsY, kButtonW, kButtonH, b.hwnd,
                                 (HMENU)(UINT_PTR)b.defs[i].id, 0, nullptr);
        b.buttons.push_back(h);
    }
    // Remembers whether this call disabled the owner. One that was already disabled, say by an
    // outer modal window, must stay so afterwards.
    bool disabled = top && IsWindowEnabled(top);
    if (disabled)
        EnableWindow(top, FALSE);
    ShowWindow(b.hwnd, SW_SHOW);
    FocusButton(b, b.focus);
    UpdateWindow(b.hwnd);
    // If the loop stops early, an answer is still recorded. Finish ignores it when the user has
    // already chosen.
    if (!qv::RunModalLoop(&KeepRunning, &b))
        Finish(b, CancelAnswer(b) ? CancelAnswer(b) : def);
    // The owner comes back before the box goes, so activation returns to it.
    if (disabled && IsWindow(top))
        EnableWindow(top, TRUE);
    if (IsWindow(b.hwnd)) {
        // Clearing the pointer first makes the messages sent during destruction bypass the Box.
        SetWindowLongPtrW(b.hwnd, GWLP_USERDATA, 0);
        DestroyWindow(b.hwnd);
    }
    DeleteObject(b.captionFont);
    return b.answer;
}
