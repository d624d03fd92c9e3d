// The dialog manager: templates, the dialog window class, keyboard navigation (IsDialogMessage),
// default buttons and the dialog-item calls.
#include "platform/ui/dialogs/DialogManager.h"

#include <cwctype>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Shell.h"
#include "platform/ui/controls/ControlHost.h"

namespace qv::ui {
namespace {

// Implements the window side of dialogs: the class procedure, template lookup, layout in dialog
// units, keyboard navigation and calls that address a control by id. A DialogState in the window's
// extra bytes carries the font, base units, default button and last focus; DialogOf makes it on
// first use and WM_NCDESTROY frees it. Creation runs from RegisterDialogClass through TemplateFont
// and DialogWindowRect to BuildDialogControls, which needs the font and base units already stored.
// IsDialogMessageW turns keys into focus moves or WM_COMMAND and dispatches what it does not use.
bool IsDialogWindow(HWND hwnd)
{
    WCHAR name[32];
    int n = GetClassNameW(hwnd, name, 32);
    return n > 0 && std::u16string(name, size_t(n)) == WC_DIALOGW;
}

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Reads the slot directly, since DialogOf would allocate a state for a window that has none.
    // The font is deleted only if the state owns it; a stock font is left alone.
    case WM_NCDESTROY: {
        auto* d = reinterpret_cast<DialogState*>(GetWindowLongPtrW(hwnd, 0));
        SetWindowLongPtrW(hwnd, 0, 0);
        if (d && d->ownFont)
            DeleteObject(d->font);
        delete d;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_CLOSE:
        // The close box is the Cancel button, as the system's dialogs have it.
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, IDCANCEL));
        // DefWindowProcW is not called, because it would destroy the window at once and OnCancel
        // would have no say.
        return 0;
    // The id is reported only while a control with it exists; otherwise 0 tells IsDialogMessageW
    // to fall back to IDOK.
    case DM_GETDEFID: {
        DialogState* d = DialogOf(hwnd);
        if (d && d->defId && GetDlgItem(hwnd, (int)d->defId))
            return MAKELRESULT(d->defId, DC_HASDEFID);
        return 0;
    }
    // Moves the default look from the old button to the new one. The WM_GETDLGCODE tests keep
    // BM_SETSTYLE away from controls that are not push buttons, whose type it would change. The id
    // is stored even if no such control exists.
    case DM_SETDEFID: {
        DialogState* d = DialogOf(hwnd);
        if (!d)
            return FALSE;
        if (HWND old = GetDlgItem(hwnd, (int)d->defId);
            old && (SendMessageW(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        d->defId = (UINT)wParam;
        if (HWND now = GetDlgItem(hwnd, (int)wParam);
            now && (SendMessageW(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
            SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        // With lParam set, wParam is the window to focus; otherwise it is a direction from the
        // focused control, nonzero meaning backwards.
        HWND target = lParam ? (HWND)wParam : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
        if (target && IsWindow(target)) {
            SetFocus(target);
            if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                SendMessageW(target, EM_SETSEL, 0, -1);
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Focus outside the dialog is not recorded, so an earlier remembered control stays
            // valid.
            if (DialogState* d = DialogOf(hwnd)) {
                HWND f = GetFocus();
                if (f && IsChild(hwnd, f))
                    d->lastFocus = f;
            }
            return 0;
        }
        [[fallthrough]];
    case WM_SETFOCUS: {
        // Focus returns to the control that had it, else to the first tab stop.
        DialogState* d = DialogOf(hwnd);
        // The remembered handle may be stale by now, so it must still be a window and still lie
        // inside this dialog.
        HWND f = d && d->lastFocus && IsWindow(d->lastFocus) && IsChild(hwnd, d->lastFocus)
                     ? d->lastFocus
                     : GetNextDlgTabItem(hwnd, 0, FALSE);
        if (f)
            SetFocus(f);
        // Returns without DefWindowProcW, which on activation would move the focus to the dialog
        // window itself.
        return 0;
    }
    case WM_GETFONT: {
        DialogState* d = DialogOf(hwnd);
        return d ? (LRESULT)d->font : 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Windows that keyboard navigation visits, in order: the dialog's children, entering child
// dialogs (property pages) instead of stopping at them.
void Navigable(HWND parent, std::vector<HWND>& out)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG style = GetWindowLongW(c, GWL_STYLE);
        // A hidden window is left out together with its children, so the controls of a page not on
        // show are not visited.
        if (!(style & WS_VISIBLE))
            continue;
        // A container is replaced by its contents in place, so tabbing runs through a page between
        // the controls before and after it. A disabled container drops its contents too.
        if (GetWindowLongW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            if (!(style & WS_DISABLED))
                Navigable(c, out);
            continue;
        }
        out.push_back(c);
    }
}

bool TabStop(HWND h)
{
    LONG style = GetWindowLongW(h, GWL_STYLE);
    return (style & WS_TABSTOP) && !(style & WS_DISABLED) && (style & WS_VISIBLE);
}

HWND ButtonOf(HWND dialog, int id)
{
    // Property pages hold their own buttons; the dialog's own come first.
    if (HWND h = GetDlgItem(dialog, id))
        return h;
    return 0;
}

HFONT MakeFont(const char16_t* face, int points)
{
    LOGFONTW lf {};
    // Converts points to pixels at 96 per inch, adding 36 to round to nearest: 8 points give 804 /
    // 72 = 11. The negative sign asks for character height instead of cell height.
    lf.lfHeight = -(points * 96 + 36) / 72;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    size_t n = 0;
    // lfFaceName holds 32 characters, so at most 31 are copied and one is left for the terminator.
    // A null face gives an empty name.
    for (; face && face[n] && n < 31; ++n)
        lf.lfFaceName[n] = face[n];
    lf.lfFaceName[n] = 0;
    return CreateFontIndirectW(&lf);
}

} // namespace

// The state belongs to the window; callers must not delete it or keep the pointer past
// WM_NCDESTROY. A null handle or a window of another class gives nullptr, which keeps the extra
// bytes of foreign windows untouched.
DialogState* DialogOf(HWND hwnd)
{
    if (!hwnd || !IsDialogWindow(hwnd))
        return nullptr;
    auto* d = reinterpret_cast<DialogState*>(GetWindowLongPtrW(hwnd, 0));
    if (!d) {
        d = new DialogState;
        d->font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
        SetWindowLongPtrW(hwnd, 0, (LONG_PTR)d);
    }
    return d;
}

// Has to run before a dialog window is created; call_once makes repeated calls, also from several
// threads, register once.
void RegisterDialogClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSW wc {};
        wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = &DefDlgProc;
        // Room for the DialogState pointer that DialogOf and WM_NCDESTROY access at offset 0.
        wc.cbWndExtra = sizeof(void*);
        wc.hCursor = LoadCursorW(0, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = WC_DIALOGW;
        RegisterClassW(&wc);
    });
}

// When own comes back true the caller must delete the font or hand it to a DialogState; otherwise
// it is a stock font. A point size of 0 is taken as 9.
void TemplateFont(const QvDialogTemplate& t, HFONT& font, bool& own, int& baseX, int& baseY)
{
    own = t.fontFace && (t.style & DS_SETFONT);
    font = own ? MakeFont(t.fontFace, t.pointSize ? t.pointSize : 9) : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    // The base units: the average width of the Latin letters and the font's height.
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, font);
    static const char16_t letters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE sz {};
    GetTextExtentPoint32W(dc, letters, 52, &sz);
    TEXTMETRICW tm {};
    GetTextMetricsW(dc, &tm);
    // The font must leave the context before the context goes, so that its owner can delete it
    // later.
    SelectObject(dc, old);
    DeleteDC(dc);
    // Averages 52 letters with rounding: a total width of 312 gives 312 / 26 = 12, then 13 / 2 =
    // 6. The fallbacks 6 and 13 cover a failed measurement.
    baseX = sz.cx > 0 ? (sz.cx / 26 + 1) / 2 : 6;
    baseY = tm.tmHeight > 0 ? tm.tmHeight : 13;
}

RECT DialogWindowRect(const QvDialogTemplate& t, DWORD style, DWORD exStyle, int baseX, int baseY, HWND owner,
                      bool child)
{
    // Template sizes are in dialog units, a quarter of the base width and an eighth of the base
    // height. With a base of 6 by 13, 200 by 100 units become 300 by 163 pixels. That is the
    // client area; AdjustWindowRectEx adds the frame.
    RECT rc {0, 0, MulDiv(t.cx, baseX, 4), MulDiv(t.cy, baseY, 8)};
    AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int x = MulDiv(t.x, baseX, 4), y = MulDiv(t.y, baseY, 8);
    // A child keeps its position relative to its parent. A top-level dialog is placed against the
    // owner's top window, or against the work area if that window is hidden or minimised and so
    // has no useful rectangle.
    if (!child) {
        RECT area {};
        HWND top = owner ? GetAncestor(owner, GA_ROOT) : 0;
        if (top && IsWindowVisible(top) && !IsIconic(top))
            GetWindowRect(top, &area);
        else
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        // A template position of 0, 0 is treated as no position and centres the dialog just as
        // DS_CENTER does.
        if ((t.style & DS_CENTER) || (t.x == 0 && t.y == 0)) {
            x = area.left + (area.right - area.left - w) / 2;
            y = area.top + (area.bottom - area.top - h) / 2;
        } else {
            x += area.left;
            y += area.top;
        }
    }
    return RECT {x, y, x + w, y + h};
}

bool BuildDialogControls(HWND dialog, UINT templateId, const QvDialogTemplate& t)
{
    RegisterControlClasses();
    DialogState* d = DialogOf(dialog);
    if (!d)
        return false;
    std::vector<HWND> groups;
    for (UINT i = 0; i < t.count; ++i) {
        const QvDialogItem& it = t.items[i];
        int x = MulDiv(it.x, d->baseX, 4), y = MulDiv(it.y, d->baseY, 8);
        int cx = MulDiv(it.cx, d->baseX, 4), cy = MulDiv(it.cy, d->baseY, 8);
        HWND h = CreateWindowExW(it.exStyle, it.className, it.text ? it.text : u"", it.style | WS_CHILD, x, y, cx, cy,
                                 dialog, (HMENU)(UINT_PTR)it.id, 0, nullptr);
        // One control that cannot be made fails the whole dialog. Those already made are left to
        // the caller, which destroys the dialog window.
        if (!h) {
            QvLog("dialog %u: control %u of class \"%s\" cannot be made; the dialog fails", templateId, it.id,
                  QString::fromUtf16(it.className ? it.className : u"").toUtf8().constData());
            return false;
        }
        SendMessageW(h, WM_SETFONT, (WPARAM)d->font, FALSE);
        if (it.items) {
            bool combo = std::u16string(it.className) == WC_COMBOBOXW;
            std::u16string all(it.items);
            size_t start = 0;
            // Entries are separated by newlines, and the <= keeps an empty last one: "A\nB" adds
            // two entries, "A\n" adds A and an empty string, and an empty list text adds one empty
            // entry.
            while (start <= all.size()) {
                size_t end = all.find(u'\n', start);
                if (end == std::u16string::npos)
                    end = all.size();
                std::u16string one = all.substr(start, end - start);
                SendMessageW(h, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, (LPARAM)one.c_str());
                start = end + 1;
            }
        }
        // The control itself says what it is. If several answer as default push button, the last
        // one in the template becomes the default.
        UINT code = (UINT)SendMessageW(h, WM_GETDLGCODE, 0, 0);
        if ((code & DLGC_DEFPUSHBUTTON))
            d->defId = it.id;
        // The class is checked as well because a static control's style can hold the same low bits
        // with another meaning.
        if ((code & DLGC_STATIC) && (it.style & BS_TYPEMASK) == BS_GROUPBOX &&
            std::u16string(it.className) == WC_BUTTONW)
            groups.push_back(h);
    }
    // A group box frames the controls after it; it goes under them so they stay on top of it.
    for (HWND g : groups)
        SetWindowPos(g, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

} // namespace qv::ui

using namespace qv::ui;

// The size registered here is what QvFindDialogTemplate compares, so both must use the same
// QvDialogTemplate.
void QvAddDialogTemplate(HINSTANCE module, UINT id, const QvDialogTemplate* dialog)
{
    if (!dialog) {
        QvLog("QvAddDialogTemplate: template %u without a table", id);
        return;
    }
    QvAddResource(module, RT_DIALOG, id, dialog, sizeof(QvDialogTemplate));
}

const QvDialogTemplate* QvFindDialogTemplate(UINT id)
{
    size_t size = 0;
    const void* data = QvFindResource(0, RT_DIALOG, id, &size, nullptr);
    // A resource of another size under this id is not a template table and counts as not found.
    if (!data || size != sizeof(QvDialogTemplate))
        return nullptr;
    return static_cast<const QvDialogTemplate*>(data);
}

// Searches from the control in the given direction and wraps round. Without a control, or with one
// not in the list, it starts at the first or last window. A result of 0 means there is no usable
// tab stop.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> all;
    Navigable(dialog, all);
    if (all.empty())
        return 0;
    int n = int(all.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (all[size_t(i)] == control)
            at = i;
    for (int k = 1; k <= n; ++k) {
        // Adding n before the last % keeps a backward step positive: with n = 5 and at = 0,
        // previous gives (-1 + 5) % 5 = 4. At k = n the control itself is tried, so a sole tab
        // stop returns itself.
        int i = at < 0 ? (previous ? n - k : k - 1) : ((at + (previous ? -k : k)) % n + n) % n;
        if (TabStop(all[size_t(i)]))
            return all[size_t(i)];
    }
    return 0;
}

// Moves among siblings and wraps within the group, skipping hidden and disabled windows. If no
// other window qualifies the control itself comes back, which callers must tell apart from a move.
HWND GetNextDlgGroupItem(HWND, HWND control, BOOL previous)
{
    if (!control)
        return 0;
    // The group: from the nearest WS_GROUP at or before the control to the window before the next.
    HWND first = control;
    // Without any WS_GROUP before the control, the group begins at the first sibling.
    while (!(GetWindowLongW(first, GWL_STYLE) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev)
            break;
        first = prev;
    }
    std::vector<HWND> group;
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (GetWindowLongW(h, GWL_STYLE) & WS_GROUP))
            break;
        group.push_back(h);
    }
    int n = int(group.size()), at = 0;
    for (int i = 0; i < n; ++i)
        if (group[size_t(i)] == control)
            at = i;
    for (int k = 1; k < n; ++k) {
        HWND h = group[size_t(((at + (previous ? -k : k)) % n + n) % n)];
        LONG style = GetWindowLongW(h, GWL_STYLE);
        if ((style & WS_VISIBLE) && !(style & WS_DISABLED))
            return h;
    }
    return control;
}

// TRUE means the message was handled or dispatched here, so the caller must not dispatch it again.
// FALSE means it does not concern this dialog and is still to be processed.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg)
{
    if (!dialog || !msg || !IsWindow(dialog))
        return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // The focused control says which keys it wants for itself; those fall through to normal
        // dispatch at the end.
        UINT code = (UINT)SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, (LPARAM)msg);
        bool ctrlOrAlt = (GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000);
        switch (msg->wParam) {
        case VK_TAB:
            // Tab with Ctrl or Alt held is not used for moving and goes on to the control.
            if (!(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) && !ctrlOrAlt) {
                SendMessageW(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
                return TRUE;
            }
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (!(code & DLGC_WANTARROWS)) {
                HWND next = GetNextDlgGroupItem(dialog, msg->hwnd, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
                // Moving onto a radio button also clicks it, so the choice follows the arrow keys.
                // The key is used up even if the group has nowhere else to go.
                if (next && next != msg->hwnd) {
                    SetFocus(next);
                    if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                        SendMessageW(next, BM_CLICK, 0, 0);
                }
                return TRUE;
            }
            break;
        case VK_RETURN:
            if (!(code & DLGC_WANTALLKEYS)) {
                int id;
                HWND button;
                // A focused push button is pressed itself; from other controls Enter presses the
                // default button, or IDOK if none is reported.
                if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                    button = msg->hwnd;
                    id = GetDlgCtrlID(button);
                } else {
                    LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
                    id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                    button = ButtonOf(dialog, id);
                }
                // A disabled button must not fire from the keyboard. If no button has the id, the
                // command is still sent with a null handle, so a dialog without an OK button can
                // handle IDOK.
                if (button && !IsWindowEnabled(button)) {
                    MessageBeep(0);
                    return TRUE;
                }
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
                return TRUE;
            }
            break;
        case VK_ESCAPE:
            if (!(code & DLGC_WANTALLKEYS)) {
                HWND cancel = ButtonOf(dialog, IDCANCEL);
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
                return TRUE;
            }
            break;
        default: break;
        }
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

// Only hides the window and records the result; destroying it is left to the code that runs the
// loop, as its handlers may still be on the stack.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* d = DialogOf(dialog);
    if (!d)
        return FALSE;
    d->ended = true;
    d->result = result;
    ShowWindow(dialog, SW_HIDE);
    // The loop may be waiting for a message; waking it makes it test its condition again and
    // leave.
    qv::WakeThreadLoop(GetWindowThreadProcessId(dialog, nullptr));
    return TRUE;
}

// Converts in place, left and right by the base width, top and bottom by the base height. With a
// base of 6 by 13, a right edge of 50 becomes 75 and a bottom of 14 becomes 23.
BOOL MapDialogRect(HWND dialog, LPRECT rc)
{
    DialogState* d = DialogOf(dialog);
    if (!d || !rc)
        return FALSE;
    rc->left = MulDiv(rc->left, d->baseX, 4);
    rc->right = MulDiv(rc->right, d->baseX, 4);
    rc->top = MulDiv(rc->top, d->baseY, 8);
    rc->bottom = MulDiv(rc->bottom, d->baseY, 8);
    return TRUE;
}

// The empty template has no font face, so the stock font is measured and there is nothing to
// delete. The width is in the low word, the height in the high word.
LONG GetDialogBaseUnits()
{
    QvDialogTemplate t {};
    HFONT font = 0;
    bool own = false;
    int x = 0, y = 0;
    TemplateFont(t, font, own, x, y);
    return MAKELONG(x, y);
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int max)
{
    // Done before the lookup, so a missing control leaves an empty string in the buffer.
    if (buffer && max > 0)
        buffer[0] = 0;
    HWND h = GetDlgItem(dialog, id);
    return h ? (UINT)GetWindowTextW(h, buffer, max) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND h = GetDlgItem(dialog, id);
    return h ? SetWindowTextW(h, text ? text : u"") : FALSE;
}

// Failure returns 0, the same as a control that holds 0; translated tells the two apart and is set
// to TRUE only at the very end.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = FALSE;
    WCHAR buffer[64];
    if (!GetDlgItem(dialog, id))
        return 0;
    GetDlgItemTextW(dialog, id, buffer, 64);
    std::u16string s(buffer);
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    bool negative = false;
    // A sign is read only for signed calls; in an unsigned one "-5" stops at the minus and is
    // refused.
    if (isSigned && i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    size_t digits = i;
    long long v = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        v = v * 10 + (s[i++] - u'0');
        // Keeps v from overflowing on long digit strings and is also the upper limit for unsigned
        // calls.
        if (v > 0xFFFFFFFFLL)
            return 0;
    }
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    if (i == digits || i != s.size())
        return 0; // no digits, or something after them
    if (negative)
        v = -v;
    if (isSigned ? (v < INT32_MIN || v > INT32_MAX) : v < 0)
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative number travels in the unsigned result: -1 comes back as 0xFFFFFFFF, and a signed
    // caller casts it to int.
    return (UINT)(int64_t)v;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The same bits print differently: 0xFFFFFFFF is "-1" when signed and "4294967295" when not.
    std::string s = isSigned ? std::to_string((int)value) : std::to_string(value);
    std::u16string w(s.begin(), s.end());
    return SetDlgItemTextW(dialog, id, w.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND h = GetDlgItem(dialog, id);
    if (!h)
        return FALSE;
    SendMessageW(h, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND h = GetDlgItem(dialog, id);
    return h ? (UINT)SendMessageW(h, BM_GETCHECK, 0, 0) : 0;
}

// Checks one button and clears the others in the inclusive id range. Ids without a control are
// passed over, and a check id outside the range clears them all.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    for (int id = first; id <= last; ++id)
        if (HWND h = GetDlgItem(dialog, id))
            SendMessageW(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

// A missing control gives 0, which cannot be told from a control that answered 0.
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND h = GetDlgItem(dialog, id);
    return h ? SendMessageW(h, message, wParam, lParam) : 0;
}

// Multiplies in 64 bits, so the product of two ints cannot overflow, and rounds halves away from
// zero: 5 * 3 / 2 gives 8. A zero divisor or a result beyond int gives -1, which can also be a
// true result.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    long long p = (long long)a * b;
    long long q = p / c, rem = p % c;
    if (2 * (rem < 0 ? -rem : rem) >= (c < 0 ? -(long long)c : c))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return (int)q;
}
