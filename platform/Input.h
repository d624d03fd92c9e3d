#pragma once
// Mouse, keyboard and IME input as the system delivers it to windows.
//
// Input is posted to the window's thread like any other message, so loops see it through
// GetMessage and PreTranslateMessage. Mouse messages go to the window under the pointer, or to
// the capturing window (SetCapture) whatever the pointer and buttons do. Keyboard messages go to
// the focus window; WM_CHAR comes from TranslateMessage of a WM_KEYDOWN, so a key a loop handles
// in PreTranslateMessage makes no character. Double clicks arrive as WM_xBUTTONDBLCLK only for
// classes with CS_DBLCLKS. IME text arrives as IMM32 gives it: WM_KEYDOWN with VK_PROCESSKEY,
// WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION (GCS_COMPSTR while composing, GCS_RESULTSTR with
// the result), WM_IME_ENDCOMPOSITION; DefWindowProc turns a result into WM_IME_CHAR/WM_CHAR.
#include "platform/Geometry.h"
#include "platform/WinTypes.h"

// Virtual keys
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA      // ;:
#define VK_OEM_PLUS 0xBB   // =+
#define VK_OEM_COMMA 0xBC  // ,<
#define VK_OEM_MINUS 0xBD  // -_
#define VK_OEM_PERIOD 0xBE // .>
#define VK_OEM_2 0xBF      // /?
#define VK_OEM_3 0xC0      // `~
#define VK_OEM_4 0xDB      // [{
#define VK_OEM_5 0xDC      // \|
#define VK_OEM_6 0xDD      // ]}
#define VK_OEM_7 0xDE      // '"
#define VK_PROCESSKEY 0xE5

// The flags word of a key message (lParam's high word): Alt was held.
#define KF_ALTDOWN 0x2000

// Mouse message wParam flags
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define WHEEL_DELTA 120

#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))

// TrackMouseEvent
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_NONCLIENT 0x00000010
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF

struct TRACKMOUSEEVENT
{
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
typedef TRACKMOUSEEVENT* LPTRACKMOUSEEVENT;

PLATFORM_API HWND SetCapture(HWND hwnd);
PLATFORM_API BOOL ReleaseCapture();
PLATFORM_API HWND GetCapture();
PLATFORM_API BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme);
PLATFORM_API BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT tme);
PLATFORM_API BOOL GetCursorPos(LPPOINT pt);
PLATFORM_API BOOL SetCursorPos(int x, int y);
// The cursor shown over the pointer's window until the next WM_SETCURSOR; returns the previous.
PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);
PLATFORM_API HCURSOR GetCursor();
PLATFORM_API int ShowCursor(BOOL show);
PLATFORM_API BOOL ClipCursor(const RECT* rc);
PLATFORM_API UINT GetDoubleClickTime();

// Key state as of the message being handled (high bit: down; low bit: toggled).
PLATFORM_API SHORT GetKeyState(int vk);
// Key state now.
PLATFORM_API SHORT GetAsyncKeyState(int vk);
PLATFORM_API BOOL GetKeyboardState(BYTE* keys);

// IMM32
#define GCS_COMPREADSTR 0x0001
#define GCS_COMPSTR 0x0008
#define GCS_CURSORPOS 0x0080
#define GCS_RESULTREADSTR 0x0200
#define GCS_RESULTSTR 0x0800
#define CS_INSERTCHAR 0x2000
#define CS_NOMOVECARET 0x4000
#define CFS_DEFAULT 0x0000
#define CFS_RECT 0x0001
#define CFS_POINT 0x0002
#define CFS_FORCE_POSITION 0x0020

struct COMPOSITIONFORM
{
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};
typedef COMPOSITIONFORM* LPCOMPOSITIONFORM;

PLATFORM_API HIMC ImmGetContext(HWND hwnd);
PLATFORM_API BOOL ImmReleaseContext(HWND hwnd, HIMC imc);
// Bytes copied (or needed when size is 0); the text is UTF-16. GCS_CURSORPOS answers the caret.
PLATFORM_API LONG ImmGetCompositionStringW(HIMC imc, DWORD index, LPVOID buffer, DWORD size);
#define ImmGetCompositionString ImmGetCompositionStringW
PLATFORM_API BOOL ImmSetCompositionWindow(HIMC imc, LPCOMPOSITIONFORM form);
PLATFORM_API BOOL ImmGetOpenStatus(HIMC imc);
PLATFORM_API BOOL ImmSetOpenStatus(HIMC imc, BOOL open);
PLATFORM_API HIMC ImmAssociateContext(HWND hwnd, HIMC imc);
// The key behind the last VK_PROCESSKEY to the window: the letter or digit the input method
// took into its composition (upper-case letters, as virtual keys are); VK_PROCESSKEY when the
// composition changed otherwise.
PLATFORM_API UINT ImmGetVirtualKey(HWND hwnd);
