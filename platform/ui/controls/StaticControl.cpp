// The static control: a window class registered when the platform loads, so dialog templates and
// CreateWindowExW find "Static" as they find it on the system. Everything is drawn with GDI into
// the control's retained image; the control keeps its font and image in its window extra bytes.
#include "platform/Static.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Resources.h"

namespace {

// A plain window procedure does all the work here, with one StaticState per window, allocated at
// WM_NCCREATE and freed at WM_NCDESTROY. Messages that set the font, image or text store the new
// value and invalidate the window; Paint later combines that state with the style bits and the
// window text. The font, bitmap and icon are borrowed handles that are never deleted here, so
// their owner must keep them alive while the control uses them. The CStatic methods hold no state
// and reach the control through messages.
struct StaticState
{
    HFONT font = 0;
    HBITMAP bitmap = 0;
    HICON icon = 0;
};

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it, so callers
// test the result.
StaticState* StateOf(HWND hwnd) { return reinterpret_cast<StaticState*>(GetWindowLongPtrW(hwnd, 0)); }

DWORD StyleOf(HWND hwnd) { return (DWORD)GetWindowLongW(hwnd, GWL_STYLE); }

// The parent gets the code in the high word and the control id in the low word. SendMessageW
// returns only after the parent has handled it, so the parent's handler runs in the middle of the
// message being processed here.
void Notify(HWND hwnd, WORD code)
{
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), (LPARAM)hwnd);
}

// A null handle, or one GetObjectW cannot describe, gives 0 by 0, which FitToImage takes as no
// image.
SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP bm {};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm))
        return SIZE {0, 0};
    return SIZE {bm.bmWidth, bm.bmHeight};
}

// An image control takes the size of its image unless told to keep its own.
void FitToImage(HWND hwnd, SIZE size)
{
    DWORD style = StyleOf(hwnd);
    // Clearing the image gives a zero size, and the window then keeps its present size instead of
    // collapsing.
    if ((style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) || size.cx <= 0 || size.cy <= 0)
        return;
    SetWindowPos(hwnd, 0, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// LineTo leaves out the end point, so callers pass one past the last pixel they want. The pen has
// to be out of the DC before it is deleted, hence the old one is selected back first.
void Line(HDC dc, COLORREF colour, int x0, int y0, int x1, int y1)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Frame(HDC dc, const RECT& rc, COLORREF colour)
{
    HBRUSH b = CreateSolidBrush(colour);
    FrameRect(dc, &rc, b);
    DeleteObject(b);
}

void Fill(HDC dc, const RECT& rc, COLORREF colour)
{
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &rc, b);
    DeleteObject(b);
}

void DrawTextType(HWND hwnd, HDC dc, RECT rc, DWORD style, const StaticState& st)
{
    int len = GetWindowTextLengthW(hwnd);
    // One extra place for the terminator GetWindowTextW writes; the resize below drops it again
    // and trusts the length actually copied, not the one asked for earlier.
    std::u16string text((size_t)len + 1, u'\0');
    len = GetWindowTextW(hwnd, text.data(), len + 1);
    text.resize((size_t)std::max(len, 0));
    UINT type = style & SS_TYPEMASK;
    UINT format = DT_EXPANDTABS;
    if (type == SS_CENTER)
        format |= DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT)
        format |= DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_LEFT)
        format |= DT_LEFT | DT_WORDBREAK;
    else
        format |= DT_LEFT | DT_SINGLELINE; // SS_SIMPLE, SS_LEFTNOWORDWRAP
    // DT_VCENTER works only together with DT_SINGLELINE, so word wrapping is taken out when the
    // text is centred vertically.
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // The ellipsis styles are values of one two-bit field, not separate flags: the word form has
    // both bits set, so the whole field is compared.
    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS | DT_SINGLELINE; break;
    case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS | DT_SINGLELINE; break;
    case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS | DT_SINGLELINE; break;
    default: break;
    }
    HGDIOBJ oldFont = SelectObject(dc, st.font ? (HGDIOBJ)st.font : GetStockObject(DEFAULT_GUI_FONT));
    // Comes after the parent has had its say over the colours in WM_CTLCOLORSTATIC, so a disabled
    // control is grey whatever the parent chose.
    if (!IsWindowEnabled(hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), (int)text.size(), &rc, format);
    SelectObject(dc, oldFont);
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    // Stands in when the window has no state, so the drawing below needs no null checks on it.
    StaticState empty;
    const StaticState& st = StateOf(hwnd) ? *StateOf(hwnd) : empty;
    DWORD style = StyleOf(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    UINT type = style & SS_TYPEMASK;
    // The parent picks colours and the background brush, as for every static on the system.
    HBRUSH back = 0;
    // Asked before anything is drawn, because the parent may also set the text colour on this DC,
    // and DrawTextType relies on it.
    if (HWND parent = GetParent(hwnd))
        back = (HBRUSH)SendMessageW(parent, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)hwnd);
    // Reached when there is no parent or it returned no brush; the default handler then supplies
    // one.
    if (!back)
        back = (HBRUSH)DefWindowProcW(hwnd, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)hwnd);
    bool rectType = type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT;
    // The filled rectangles cover the whole client area themselves, and the etched lines touch
    // only two rows or columns of pixels, leaving the rest as it was.
    if (!rectType && type != SS_ETCHEDHORZ && type != SS_ETCHEDVERT)
        FillRect(dc, &rc, back);
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    switch (type) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        // Otherwise the text would lay the DC's background colour over the brush just painted.
        SetBkMode(dc, TRANSPARENT);
        DrawTextType(hwnd, dc, rc, style, st);
        break;
    case SS_BITMAP:
        if (st.bitmap) {
            SIZE s = BitmapSize(st.bitmap);
            int x = 0, y = 0;
            if (style & SS_CENTERIMAGE) {
                // An image larger than the control gets a negative offset and is cropped evenly:
                // 32 pixels in a width of 20 start at -6.
                x = (rc.right - s.cx) / 2;
                y = (rc.bottom - s.cy) / 2;
            }
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, st.bitmap);
            BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
            // A bitmap can be selected into only one DC at a time, so it is released before the
            // memory DC goes.
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        break;
    case SS_ICON:
        if (st.icon)
            DrawIcon(dc, 0, 0, st.icon);
        break;
    case SS_BLACKRECT: Fill(dc, rc, GetSysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: Fill(dc, rc, shadow); break;
    case SS_WHITERECT: Fill(dc, rc, light); break;
    case SS_BLACKFRAME: Frame(dc, rc, GetSysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: Frame(dc, rc, shadow); break;
    case SS_WHITEFRAME: Frame(dc, rc, light); break;
    case SS_ETCHEDHORZ:
        Line(dc, shadow, rc.left, rc.top, rc.right, rc.top);
        Line(dc, light, rc.left, rc.top + 1, rc.right, rc.top + 1);
        break;
    case SS_ETCHEDVERT:
        Line(dc, shadow, rc.left, rc.top, rc.left, rc.bottom);
        Line(dc, light, rc.left + 1, rc.top, rc.left + 1, rc.bottom);
        break;
    // Two frames one pixel apart give the groove. In a 10 by 10 area the light one covers pixels 1
    // to 9 and the shadow 0 to 8; the shadow is drawn last and wins where they cross.
    case SS_ETCHEDFRAME: {
        RECT inner {rc.left + 1, rc.top + 1, rc.right, rc.bottom};
        Frame(dc, inner, light);
        RECT outer {rc.left, rc.top, rc.right - 1, rc.bottom - 1};
        Frame(dc, outer, shadow);
        break;
    }
    // Such a control shows only its background, and the log gets a line at each paint.
    default: QvLog("Static: style type %u is not drawn", type); break;
    }
    if (style & SS_SUNKEN) {
        Line(dc, shadow, rc.left, rc.bottom - 1, rc.left, rc.top);
        LineTo(dc, rc.right, rc.top);
        Line(dc, light, rc.right - 1, rc.top, rc.right - 1, rc.bottom - 1);
        // Run to rc.right so that it fills the bottom right corner pixel, which the line down the
        // right edge leaves out.
        Line(dc, light, rc.left, rc.bottom - 1, rc.right, rc.bottom - 1);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        // WM_NCCREATE comes ahead of WM_CREATE and the messages that set font or image, so those
        // find the state in place.
        SetWindowLongPtrW(hwnd, 0, (LONG_PTR) new StaticState);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_NCDESTROY: {
        delete StateOf(hwnd);
        // Cleared so that a message arriving later sees null instead of the freed state.
        SetWindowLongPtrW(hwnd, 0, 0);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: return 1; // WM_PAINT fills with the parent's brush
    case WM_SETTEXT: {
        // The default handler stores the text; the repaint is asked for afterwards, so that it
        // reads the new text.
        LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        if (StaticState* st = StateOf(hwnd)) {
            st->font = (HFONT)wParam;
            // The low word of lParam is the sender's redraw flag; without it the new font shows at
            // the next paint.
            if (LOWORD(lParam))
                InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_GETFONT: return StateOf(hwnd) ? (LRESULT)StateOf(hwnd)->font : 0;
    case STM_SETIMAGE:
    case STM_SETICON: {
        StaticState* st = StateOf(hwnd);
        if (!st)
            return 0;
        // Any image type other than IMAGE_BITMAP goes into the icon slot. STM_SETICON carries its
        // handle in wParam, so it is moved to lParam and both messages share the code below.
        bool icon = message == STM_SETICON || wParam != IMAGE_BITMAP;
        if (message == STM_SETICON)
            lParam = (LPARAM)wParam;
        LRESULT old;
        if (icon) {
            old = (LRESULT)st->icon;
            st->icon = (HICON)lParam;
        } else {
            old = (LRESULT)st->bitmap;
            st->bitmap = (HBITMAP)lParam;
            // Only a bitmap resizes the control; an icon leaves the size alone.
            FitToImage(hwnd, BitmapSize(st->bitmap));
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        // The previous handle goes back undeleted, and disposing of it is up to the sender.
        return old;
    }
    case STM_GETIMAGE:
        if (StaticState* st = StateOf(hwnd))
            return wParam == IMAGE_BITMAP ? (LRESULT)st->bitmap : (LRESULT)st->icon;
        return 0;
    case STM_GETICON: return StateOf(hwnd) ? (LRESULT)StateOf(hwnd)->icon : 0;
    case WM_NCHITTEST:
        // Without SS_NOTIFY the control lets the mouse through to what lies beneath.
        if (!(StyleOf(hwnd) & SS_NOTIFY))
            return HTTRANSPARENT;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        if (StyleOf(hwnd) & SS_NOTIFY)
            Notify(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (StyleOf(hwnd) & SS_NOTIFY)
            Notify(hwnd, STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        if (StyleOf(hwnd) & SS_NOTIFY)
            Notify(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        // Needed with or without SS_NOTIFY, as disabled text is drawn in another colour.
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The one global object registers the class in its constructor, during static initialisation. A
// failure is only logged, and creating a static window would then fail.
struct RegisterStatic
{
    RegisterStatic()
    {
        WNDCLASSW wc {};
        // Without CS_DBLCLKS the window would never receive WM_LBUTTONDBLCLK, and so never send
        // STN_DBLCLK.
        wc.style = CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS;
        wc.lpfnWndProc = &StaticProc;
        wc.cbWndExtra = sizeof(StaticState*);
        wc.lpszClassName = WC_STATICW;
        if (!RegisterClassW(&wc))
            QvLog("Static: the window class could not be registered");
    }
} g_registerStatic;

} // namespace

IMPLEMENT_DYNAMIC(CStatic, CWnd)

CStatic::~CStatic() = default;

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_STATICW, text, style, rect, parent, id);
}

// Returns the bitmap shown before, or null. Passing null removes the image, and a new bitmap may
// resize the window.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) { return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap); }

HBITMAP CStatic::GetBitmap() const { return (HBITMAP)SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0); }

// Returns the previous icon, which the control no longer refers to.
HICON CStatic::SetIcon(HICON icon) { return (HICON)SendMessage(STM_SETICON, (WPARAM)icon, 0); }

HICON CStatic::GetIcon() const { return (HICON)SendMessage(STM_GETICON, 0, 0); }
