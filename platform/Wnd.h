#pragma once
// Visible windows and the class library's window object.
//
// A window that is not message-only is backed by a toolkit widget and keeps a retained image of
// the whole window (non-client border included). Every DC of a window draws into that image, in
// or outside WM_PAINT; the screen shows the image. WM_PAINT is posted when a visible window's
// update region becomes non-empty and delivered by whatever loop runs; BeginPaint sends
// WM_ERASEBKGND when an erase is pending (DefWindowProc fills with the class brush).
//
// Destroying a window destroys its handle and its children's handles, never a C++ object that
// the code owns: a CWnd deletes itself only if its PostNcDestroy says so.
//
// CWnd subclasses handle messages through message maps:
//
//     class CMyWnd : public CWnd {
//     protected:
//         afx_msg void OnPaint();
//         afx_msg void OnLButtonDown(UINT flags, CPoint pt);
//         afx_msg LRESULT OnMyMessage(WPARAM, LPARAM);
//         DECLARE_MESSAGE_MAP()
//     };
//     BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//         ON_WM_PAINT()
//         ON_WM_LBUTTONDOWN()
//         ON_MESSAGE(WM_USER + 1, &CMyWnd::OnMyMessage)
//     END_MESSAGE_MAP()
#include "platform/Gdi.h"
#include "platform/Input.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/Object.h"

// ---- ShowWindow, SetWindowPos, RedrawWindow, GetWindow ----
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)0xFFFFFFFFu)
#define HWND_NOTOPMOST ((HWND)0xFFFFFFFEu)

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// WM_SIZE wParam
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// WM_ACTIVATE wParam
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// WM_MOUSEACTIVATE results
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_NCHITTEST results
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18

#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002

// Scroll bars
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

struct SCROLLINFO
{
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
typedef SCROLLINFO* LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

struct WINDOWPOS
{
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;
typedef WINDOWPOS* PWINDOWPOS;

struct MINMAXINFO
{
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// WM_NOTIFY
struct NMHDR
{
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef NMHDR* LPNMHDR;
#define NM_FIRST 0u
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// The list-view and header records that the owner-drawn lists speak: their click notifications
// carry the leading members of NMLISTVIEW, their columns are described by LVCOLUMN, and their
// header answers HDM_LAYOUT.
struct NMLISTVIEW
{
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
struct LVCOLUMNW
{
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
};
typedef LVCOLUMNW LVCOLUMN;
typedef LVCOLUMNW* LPLVCOLUMN;

#define HDM_FIRST 0x1200
#define HDM_LAYOUT (HDM_FIRST + 5)
struct HDLAYOUT
{
    RECT* prc;
    WINDOWPOS* pwpos;
};
typedef HDLAYOUT* LPHDLAYOUT;

// WM_MEASUREITEM
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
struct MEASUREITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;

// WM_COMMAND notification codes of menus and accelerators
#define BN_CLICKED 0

typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);

// ---- window functions ----
PLATFORM_API BOOL ShowWindow(HWND hwnd, int cmd);
PLATFORM_API BOOL IsWindowVisible(HWND hwnd);
PLATFORM_API BOOL EnableWindow(HWND hwnd, BOOL enable);
PLATFORM_API BOOL IsWindowEnabled(HWND hwnd);
PLATFORM_API BOOL IsIconic(HWND hwnd);
PLATFORM_API BOOL IsZoomed(HWND hwnd);
// The window's show state and its restored (normal) rectangle, kept while it is maximised.
typedef struct tagWINDOWPLACEMENT
{
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
} WINDOWPLACEMENT, *LPWINDOWPLACEMENT;
PLATFORM_API BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp);
PLATFORM_API BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp);
// Client rectangle: origin 0,0, the window less its border.
PLATFORM_API BOOL GetClientRect(HWND hwnd, LPRECT rc);
// Screen coordinates.
PLATFORM_API BOOL GetWindowRect(HWND hwnd, LPRECT rc);
// x, y relative to the parent's client area for child windows, the screen otherwise.
PLATFORM_API BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
PLATFORM_API BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
PLATFORM_API BOOL ScreenToClient(HWND hwnd, LPPOINT pt);
PLATFORM_API BOOL ClientToScreen(HWND hwnd, LPPOINT pt);
PLATFORM_API int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count);
PLATFORM_API HWND GetDesktopWindow();
PLATFORM_API HWND WindowFromPoint(POINT pt);
PLATFORM_API HWND ChildWindowFromPoint(HWND parent, POINT pt);

// Child windows: the parent; top-level windows: the owner.
PLATFORM_API HWND GetParent(HWND hwnd);
// Moves a window under another parent (0: the desktop). The window and its C++ object live on.
PLATFORM_API HWND SetParent(HWND hwnd, HWND newParent);
PLATFORM_API HWND GetAncestor(HWND hwnd, UINT flags);
PLATFORM_API HWND GetWindow(HWND hwnd, UINT cmd);
PLATFORM_API HWND GetTopWindow(HWND hwnd);
PLATFORM_API BOOL IsChild(HWND parent, HWND hwnd);
PLATFORM_API HWND GetDlgItem(HWND parent, int id);
PLATFORM_API int GetDlgCtrlID(HWND hwnd);
PLATFORM_API BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
PLATFORM_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
// Top-level windows of this process by class and/or title (null: any).
PLATFORM_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
PLATFORM_API HWND FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR windowName);
PLATFORM_API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
PLATFORM_API int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max);
PLATFORM_API int GetWindowTextLengthW(HWND hwnd);
PLATFORM_API BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
// The window rectangle that has this client rectangle for the styles (the menu flag is taken as
// given: menus here are bars inside the client area).
PLATFORM_API BOOL AdjustWindowRectEx(LPRECT rc, DWORD style, BOOL menu, DWORD exStyle);
PLATFORM_API BOOL AdjustWindowRect(LPRECT rc, DWORD style, BOOL menu);

// Focus and activation (per thread, as on the system).
PLATFORM_API HWND SetFocus(HWND hwnd);
PLATFORM_API HWND GetFocus();
PLATFORM_API HWND SetActiveWindow(HWND hwnd);
PLATFORM_API HWND GetActiveWindow();
PLATFORM_API BOOL SetForegroundWindow(HWND hwnd);
PLATFORM_API HWND GetForegroundWindow();
PLATFORM_API BOOL BringWindowToTop(HWND hwnd);

// Painting.
PLATFORM_API BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase);
PLATFORM_API BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
PLATFORM_API BOOL ValidateRect(HWND hwnd, const RECT* rc);
PLATFORM_API BOOL ValidateRgn(HWND hwnd, HRGN rgn);
// Sends WM_PAINT now when the update region is not empty.
PLATFORM_API BOOL UpdateWindow(HWND hwnd);
PLATFORM_API BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags);
PLATFORM_API BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL erase);
PLATFORM_API int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase);
PLATFORM_API HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
PLATFORM_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// Client-area DC (GetDC(0): the screen overlay); window DC covers the border too.
PLATFORM_API HDC GetDC(HWND hwnd);
PLATFORM_API HDC GetWindowDC(HWND hwnd);
PLATFORM_API HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
PLATFORM_API int ReleaseDC(HWND hwnd, HDC hdc);
PLATFORM_API HWND WindowFromDC(HDC hdc);
PLATFORM_API BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rc, const RECT* clip);
// Moves the DC's pixels in `scroll` (within `clip`; logical coordinates) by (dx, dy); what no
// pixel moved into is answered in `update` and `updateRect`.
PLATFORM_API BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                           LPRECT updateRect);

// Properties.
PLATFORM_API BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data);
PLATFORM_API HANDLE GetPropW(HWND hwnd, LPCWSTR name);
PLATFORM_API HANDLE RemovePropW(HWND hwnd, LPCWSTR name);

// Standard scroll bars (state only; the window draws and moves its content).
PLATFORM_API int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO si, BOOL redraw);
PLATFORM_API BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si);
PLATFORM_API int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
PLATFORM_API int GetScrollPos(HWND hwnd, int bar);
PLATFORM_API BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
PLATFORM_API BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos);
PLATFORM_API BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);

#define SetProp SetPropW
#define GetProp GetPropW
#define RemoveProp RemovePropW
#define FindWindow FindWindowW
#define FindWindowEx FindWindowExW
#define SetWindowText SetWindowTextW
#define GetWindowText GetWindowTextW
#define GetWindowTextLength GetWindowTextLengthW

// Test support: renders a window with its visible children, as the screen shows them, to a PNG.
PLATFORM_API BOOL QvSaveWindowPng(HWND hwnd, const char* path);
// Test support: the toolkit widget (a QWidget*) that shows a window, for sending it input.
PLATFORM_API void* QvWindowWidget(HWND hwnd);
// The toolkit's key code (a Qt::Key) of a virtual key, 0 for none: for handing keys to widgets.
PLATFORM_API int QvQtKeyOfVirtualKey(UINT vk);

// ---- the class library ----

class CWnd;
class CCmdTarget;
class CCmdUI;
class CFrameWnd;

#define afx_msg

typedef void (CCmdTarget::*AFX_PMSG)();

// How a message-map entry calls its handler.
enum AfxSig : UINT
{
    AfxSig_end = 0,
    AfxSig_lwl,  // LRESULT (WPARAM, LPARAM)
    AfxSig_vv,   // void ()
    AfxSig_bv,   // BOOL ()
    AfxSig_vw,   // void (UINT)           wParam
    AfxSig_vwp,  // void (UINT, CPoint)   wParam, point from lParam
    AfxSig_vwii, // void (UINT, int, int) wParam, LOWORD/HIWORD lParam
    AfxSig_is,   // int (LPCREATESTRUCT)
    AfxSig_bD,   // BOOL (CDC*)
    AfxSig_vwww, // void (UINT, UINT, UINT) wParam, LOWORD lParam, HIWORD lParam (keys)
    AfxSig_vWww, // void (CWnd*, UINT, UINT) (WM_ACTIVATE: state, other window, minimized)
    AfxSig_bWww, // BOOL (CWnd*, UINT, UINT) (WM_SETCURSOR)
    AfxSig_vW,   // void (CWnd*)          (WM_SETFOCUS, WM_KILLFOCUS)
    AfxSig_bwsp, // BOOL (UINT, short, CPoint) (WM_MOUSEWHEEL)
    AfxSig_vwwW, // void (UINT, UINT, CScrollBar*) (WM_HSCROLL/WM_VSCROLL)
    AfxSig_vWp,  // void (CWnd*, CPoint)  (WM_CONTEXTMENU)
    AfxSig_vb,   // void (BOOL)           (WM_ENABLE)
    AfxSig_vbw,  // void (BOOL, UINT)     (WM_SHOWWINDOW)
    AfxSig_vPOS, // void (WINDOWPOS*)
    AfxSig_vwl,  // void (UINT_PTR)      (WM_TIMER)
    AfxSig_vMMI, // void (MINMAXINFO*)
    AfxSig_uu,   // UINT (void) ; WM_GETDLGCODE
    AfxSig_vWl,  // void (CWnd*) from lParam (WM_CAPTURECHANGED)
    AfxSig_vii,  // void (int, int)       (WM_MOVE)
    AfxSig_lwwM, // (WM_MENUCHAR etc. unused)
    AfxSig_iwWw, // int (CWnd*, UINT, UINT) (WM_MOUSEACTIVATE)
    AfxSig_hDWw, // HBRUSH (CDC*, CWnd*, UINT) (WM_CTLCOLOR*)
    AfxSig_vMwb, // void (CMenu*, UINT, BOOL) (WM_INITMENUPOPUP)
    AfxSig_bHELPINFO,
    AfxSig_vwNMHDRpl,  // void (NMHDR*, LRESULT*) (ON_NOTIFY), the entry carries the code
    AfxSig_vwwNMHDRpl, // void (UINT id, NMHDR*, LRESULT*) (ON_NOTIFY_RANGE)
    AfxSig_cmd,        // void () command
    AfxSig_cmdrange,   // void (UINT) command range
    AfxSig_cmdui,      // void (CCmdUI*)
    AfxSig_cmduirange, // void (CCmdUI*) over a range
    AfxSig_vs,         // void (LPCWSTR)
    AfxSig_vwSIZE,     // unused
    AfxSig_vPOSb,
    AfxSig_lp,     // LRESULT (CPoint)      (WM_NCHITTEST)
    AfxSig_vOWNER, // void (int, LPMEASUREITEMSTRUCT) (WM_MEASUREITEM)
};

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage; // message, or WM_COMMAND / WM_NOTIFY for command entries
    UINT nCode;    // notification code (commands: 0; CN_UPDATE_COMMAND_UI for update entries)
    UINT nID;      // control id, or 0 for window messages
    UINT nLastID;  // last id of a range
    UINT_PTR nSig; // AfxSig_*, or the address of a registered message number
    AFX_PMSG pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
#define AfxSig_registered ((UINT_PTR)1 << 31) // nSig of ON_REGISTERED_MESSAGE

#define DECLARE_MESSAGE_MAP()                            \
protected:                                               \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap()                            \
    {                                                                                 \
        typedef theClass ThisClass;                                                   \
        typedef baseClass TheBaseClass;                                               \
        (void)sizeof(ThisClass);                                                      \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                         \
    {                                                                                             \
        0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0                                                       \
    }                                                                                             \
    }                                                                                             \
    ;                                                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

// Handlers are cast to the generic pointer through a typed temporary, so a handler with the
// wrong signature does not compile.
#define QV_MSG_ENTRY(msg, sig, Type, memberFn) {msg, 0, 0, 0, sig, (AFX_PMSG)(static_cast<Type>(memberFn))},
#define QV_THIS_FN(ret, name, args) static_cast<ret(ThisClass::*) args>(&ThisClass::name)

#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, AfxSig_is, (AFX_PMSG)QV_THIS_FN(int, OnCreate, (LPCREATESTRUCT))},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSig_vv, (AFX_PMSG)QV_THIS_FN(void, OnDestroy, ())},
#define ON_WM_NCDESTROY() {WM_NCDESTROY, 0, 0, 0, AfxSig_vv, (AFX_PMSG)QV_THIS_FN(void, OnNcDestroy, ())},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AfxSig_vv, (AFX_PMSG)QV_THIS_FN(void, OnClose, ())},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxSig_vv, (AFX_PMSG)QV_THIS_FN(void, OnPaint, ())},
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, AfxSig_bD, (AFX_PMSG)QV_THIS_FN(BOOL, OnEraseBkgnd, (CDC*))},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, AfxSig_vwii, (AFX_PMSG)QV_THIS_FN(void, OnSize, (UINT, int, int))},
#define ON_WM_MOVE() {WM_MOVE, 0, 0, 0, AfxSig_vii, (AFX_PMSG)QV_THIS_FN(void, OnMove, (int, int))},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AfxSig_vwl, (AFX_PMSG)QV_THIS_FN(void, OnTimer, (UINT_PTR))},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, AfxSig_vW, (AFX_PMSG)QV_THIS_FN(void, OnSetFocus, (CWnd*))},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, AfxSig_vW, (AFX_PMSG)QV_THIS_FN(void, OnKillFocus, (CWnd*))},
#define ON_WM_CAPTURECHANGED() \
    {WM_CAPTURECHANGED, 0, 0, 0, AfxSig_vWl, (AFX_PMSG)QV_THIS_FN(void, OnCaptureChanged, (CWnd*))},
#define ON_WM_ACTIVATE() \
    {WM_ACTIVATE, 0, 0, 0, AfxSig_vWww, (AFX_PMSG)QV_THIS_FN(void, OnActivate, (UINT, CWnd*, BOOL))},
#define ON_WM_MOUSEACTIVATE() \
    {WM_MOUSEACTIVATE, 0, 0, 0, AfxSig_iwWw, (AFX_PMSG)QV_THIS_FN(int, OnMouseActivate, (CWnd*, UINT, UINT))},
#define ON_WM_SETCURSOR() \
    {WM_SETCURSOR, 0, 0, 0, AfxSig_bWww, (AFX_PMSG)QV_THIS_FN(BOOL, OnSetCursor, (CWnd*, UINT, UINT))},
#define ON_WM_MOUSEMOVE() {WM_MOUSEMOVE, 0, 0, 0, AfxSig_vwp, (AFX_PMSG)QV_THIS_FN(void, OnMouseMove, (UINT, CPoint))},
#define ON_WM_LBUTTONDOWN() \
    {WM_LBUTTONDOWN, 0, 0, 0, AfxSig_vwp, (AFX_PMSG)QV_THIS_FN(void, OnLButtonDown, (UINT, CPoint))},
#define ON_WM_LBUTTONUP() {WM_LBUTTONUP, 0, 0, 0, AfxSig_vwp, (AFX_PMSG)QV_THIS_FN(void, OnLButtonUp, (UINT, CPoint))},
#define ON_WM_LBUTTONDBLCLK() \
    {WM_LBUTTONDBLCLK, 0, 0, 0, AfxSig_vwp, (AFX_PMSG)QV_THIS_FN(void, OnLButtonDblClk, (UINT, CPoint))},
#define ON_WM_RBUTTONDOWN() \
    {WM_RBUTTONDOWN, 0, 0, 0, AfxSig_vwp, (AFX_PMSG)QV_THIS_FN(void, OnRButtonDown, (UINT, CPoint))},
#define ON_WM_RBUTTONUP() {WM_RBUTTONUP, 0, 0, 0, AfxSig_vwp, (AFX_PMSG)QV_THIS_FN(void, OnRButtonUp, (UINT, CPoint))},
#define ON_WM_RBUTTONDBLCLK() \
    {WM_RBUTTONDBLCLK, 0, 0, 0, AfxSig_vwp, (AFX_PMSG)QV_THIS_FN(void, OnRButtonDblClk, (UINT, CPoint))},
#define ON_WM_MBUTTONDOWN() \
    {WM_MBUTTONDOWN, 0, 0, 0, AfxSig_vwp, (AFX_PMSG)QV_THIS_FN(void, OnMButtonDown, (UINT, CPoint))},
#define ON_WM_MBUTTONUP() {WM_MBUTTONUP, 0, 0, 0, AfxSig_vwp, (AFX_PMSG)QV_THIS_FN(void, OnMButtonUp, (UINT, CPoint))},
#define ON_WM_MOUSEWHEEL() \
    {WM_MOUSEWHEEL, 0, 0, 0, AfxSig_bwsp, (AFX_PMSG)QV_THIS_FN(BOOL, OnMouseWheel, (UINT, short, CPoint))},
#define ON_WM_MOUSELEAVE() {WM_MOUSELEAVE, 0, 0, 0, AfxSig_vv, (AFX_PMSG)QV_THIS_FN(void, OnMouseLeave, ())},
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, 0, 0, AfxSig_vwww, (AFX_PMSG)QV_THIS_FN(void, OnKeyDown, (UINT, UINT, UINT))},
#define ON_WM_KEYUP() {WM_KEYUP, 0, 0, 0, AfxSig_vwww, (AFX_PMSG)QV_THIS_FN(void, OnKeyUp, (UINT, UINT, UINT))},
#define ON_WM_SYSKEYDOWN() \
    {WM_SYSKEYDOWN, 0, 0, 0, AfxSig_vwww, (AFX_PMSG)QV_THIS_FN(void, OnSysKeyDown, (UINT, UINT, UINT))},
#define ON_WM_SYSKEYUP() \
    {WM_SYSKEYUP, 0, 0, 0, AfxSig_vwww, (AFX_PMSG)QV_THIS_FN(void, OnSysKeyUp, (UINT, UINT, UINT))},
#define ON_WM_CHAR() {WM_CHAR, 0, 0, 0, AfxSig_vwww, (AFX_PMSG)QV_THIS_FN(void, OnChar, (UINT, UINT, UINT))},
#define ON_WM_SYSCHAR() {WM_SYSCHAR, 0, 0, 0, AfxSig_vwww, (AFX_PMSG)QV_THIS_FN(void, OnSysChar, (UINT, UINT, UINT))},
#define ON_WM_NCHITTEST() {WM_NCHITTEST, 0, 0, 0, AfxSig_lp, (AFX_PMSG)QV_THIS_FN(LRESULT, OnNcHitTest, (CPoint))},
#define ON_WM_NCLBUTTONDOWN() \
    {WM_NCLBUTTONDOWN, 0, 0, 0, AfxSig_vwp, (AFX_PMSG)QV_THIS_FN(void, OnNcLButtonDown, (UINT, CPoint))},
#define ON_WM_NCLBUTTONUP() \
    {WM_NCLBUTTONUP, 0, 0, 0, AfxSig_vwp, (AFX_PMSG)QV_THIS_FN(void, OnNcLButtonUp, (UINT, CPoint))},
#define ON_WM_HSCROLL() \
    {WM_HSCROLL, 0, 0, 0, AfxSig_vwwW, (AFX_PMSG)QV_THIS_FN(void, OnHScroll, (UINT, UINT, CScrollBar*))},
#define ON_WM_VSCROLL() \
    {WM_VSCROLL, 0, 0, 0, AfxSig_vwwW, (AFX_PMSG)QV_THIS_FN(void, OnVScroll, (UINT, UINT, CScrollBar*))},
#define ON_WM_CONTEXTMENU() \
    {WM_CONTEXTMENU, 0, 0, 0, AfxSig_vWp, (AFX_PMSG)QV_THIS_FN(void, OnContextMenu, (CWnd*, CPoint))},
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, AfxSig_vbw, (AFX_PMSG)QV_THIS_FN(void, OnShowWindow, (BOOL, UINT))},
#define ON_WM_ENABLE() {WM_ENABLE, 0, 0, 0, AfxSig_vb, (AFX_PMSG)QV_THIS_FN(void, OnEnable, (BOOL))},
#define ON_WM_WINDOWPOSCHANGING() \
    {WM_WINDOWPOSCHANGING, 0, 0, 0, AfxSig_vPOS, (AFX_PMSG)QV_THIS_FN(void, OnWindowPosChanging, (WINDOWPOS*))},
#define ON_WM_WINDOWPOSCHANGED() \
    {WM_WINDOWPOSCHANGED, 0, 0, 0, AfxSig_vPOS, (AFX_PMSG)QV_THIS_FN(void, OnWindowPosChanged, (WINDOWPOS*))},
#define ON_WM_GETMINMAXINFO() \
    {WM_GETMINMAXINFO, 0, 0, 0, AfxSig_vMMI, (AFX_PMSG)QV_THIS_FN(void, OnGetMinMaxInfo, (MINMAXINFO*))},
#define ON_WM_GETDLGCODE() {WM_GETDLGCODE, 0, 0, 0, AfxSig_uu, (AFX_PMSG)QV_THIS_FN(UINT, OnGetDlgCode, ())},
#define ON_WM_CTLCOLOR() \
    {WM_CTLCOLORSTATIC, 0, 0, 0, AfxSig_hDWw, (AFX_PMSG)QV_THIS_FN(HBRUSH, OnCtlColor, (CDC*, CWnd*, UINT))},
#define ON_WM_MEASUREITEM() \
    {WM_MEASUREITEM, 0, 0, 0, AfxSig_vOWNER, (AFX_PMSG)QV_THIS_FN(void, OnMeasureItem, (int, LPMEASUREITEMSTRUCT))},
#define ON_WM_INITMENUPOPUP() \
    {WM_INITMENUPOPUP, 0, 0, 0, AfxSig_vMwb, (AFX_PMSG)QV_THIS_FN(void, OnInitMenuPopup, (CMenu*, UINT, BOOL))},

#define ON_MESSAGE(message, memberFxn) \
    {(UINT)(message), 0, 0, 0, AfxSig_lwl, (AFX_PMSG)(static_cast<LRESULT (ThisClass::*)(WPARAM, LPARAM)>(memberFxn))},
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
    {0xC000,                                               \
     0,                                                    \
     0,                                                    \
     0,                                                    \
     (UINT_PTR) & (nMessageVariable),                      \
     (AFX_PMSG)(static_cast<LRESULT (ThisClass::*)(WPARAM, LPARAM)>(memberFxn))},
#define ON_COMMAND(id, memberFxn)        \
    {WM_COMMAND, CN_COMMAND, (UINT)(id), \
     (UINT)(id), AfxSig_cmd, (AFX_PMSG)(static_cast<void (ThisClass::*)()>(memberFxn))},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)   \
    {WM_COMMAND,     CN_COMMAND,      (UINT)(id), \
     (UINT)(idLast), AfxSig_cmdrange, (AFX_PMSG)(static_cast<void (ThisClass::*)(UINT)>(memberFxn))},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)        \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), \
     (UINT)(id), AfxSig_cmdui,         (AFX_PMSG)(static_cast<void (ThisClass::*)(CCmdUI*)>(memberFxn))},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND,     CN_UPDATE_COMMAND_UI, (UINT)(id),    \
     (UINT)(idLast), AfxSig_cmdui,         (AFX_PMSG)(static_cast<void (ThisClass::*)(CCmdUI*)>(memberFxn))},
#define ON_CONTROL(code, id, memberFxn)    \
    {WM_COMMAND, (UINT)(code), (UINT)(id), \
     (UINT)(id), AfxSig_cmd,   (AFX_PMSG)(static_cast<void (ThisClass::*)()>(memberFxn))},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_NOTIFY(code, id, memberFxn)         \
    {WM_NOTIFY,  (UINT)(code),     (UINT)(id), \
     (UINT)(id), AfxSig_vwNMHDRpl, (AFX_PMSG)(static_cast<void (ThisClass::*)(NMHDR*, LRESULT*)>(memberFxn))},
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn) \
    {WM_NOTIFY,         (UINT)(code),                \
     (UINT)(id),        (UINT)(idLast),              \
     AfxSig_vwwNMHDRpl, (AFX_PMSG)(static_cast<void (ThisClass::*)(UINT, NMHDR*, LRESULT*)>(memberFxn))},

// Command-routing target: the message map and OnCmdMsg.
class PLATFORM_API CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override;
    // Commands (nCode CN_COMMAND or a control code) and command-UI updates (CN_UPDATE_COMMAND_UI,
    // extra = CCmdUI*) through this object's map; TRUE when handled.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);

    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The state of a command's user interface (menu item, toolbar button) for ON_UPDATE_COMMAND_UI.
class PLATFORM_API CCmdUI
{
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    UINT m_nIndexMax = 0;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(LPCWSTR text);
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    // Routes the update through target; TRUE when a handler took it.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

class CScrollBar;

class PLATFORM_API CWnd : public CCmdTarget
{
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd = 0;
    // Callers check for a null object themselves: a call through null is not defined in C++.
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL operator==(const CWnd& other) const { return m_hWnd == other.m_hWnd; }

    // The object attached to a window, or a temporary wrapper for windows without one.
    static CWnd* PASCAL FromHandle(HWND hwnd);
    // The object attached to a window, or null.
    static CWnd* PASCAL FromHandlePermanent(HWND hwnd);
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Lets this object receive the messages of a window made elsewhere (replaces its procedure).
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        void* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx,
                          int cy, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PreSubclassWindow();
    // After WM_NCDESTROY; the object is detached by then. Override to delete heap objects.
    virtual void PostNcDestroy();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Walks from the window of msg up to (and including) `stop`, giving each object's
    // PreTranslateMessage a look; TRUE when one handled it.
    static BOOL PASCAL WalkPreTranslateTree(HWND stop, MSG* msg);
    // The frame, if any, that this window belongs to (a frame class answers itself).
    virtual BOOL IsFrameWnd() const { return FALSE; }

    // Messages
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE,
                                  BOOL onlyPerm = FALSE);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void (*timerProc)(HWND, UINT, UINT_PTR, DWORD) = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // State and geometry
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void GetClientRect(LPRECT rc) const;
    void GetWindowRect(LPRECT rc) const;
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rc, BOOL repaint = TRUE);
    // Centres the window over `alternate` (null: its owner or parent, else the desktop), same size.
    void CenterWindow(CWnd* alternate = nullptr);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    // The insert-after positions of SetWindowPos, as the class library names them.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;
    enum AdjustType
    {
        adjustBorder = 0,
        adjustOutside = 1
    };
    // Grows a client rectangle to this window's rectangle: adjustBorder leaves out the client
    // edge, adjustOutside counts it and the scroll bars too.
    virtual void CalcWindowRect(LPRECT clientRect, UINT adjustType = adjustBorder);
    BOOL SetLayeredWindowAttributes(COLORREF key, BYTE alpha, DWORD flags);
    void ScreenToClient(LPPOINT pt) const;
    void ScreenToClient(LPRECT rc) const;
    void ClientToScreen(LPPOINT pt) const;
    void ClientToScreen(LPRECT rc) const;
    void MapWindowPoints(CWnd* to, LPPOINT pts, UINT count) const;
    void MapWindowPoints(CWnd* to, LPRECT rc) const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* newParent);
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner);
    CWnd* GetTopLevelParent() const;
    CFrameWnd* GetParentFrame() const;
    CWnd* GetWindow(UINT cmd) const;
    CWnd* GetTopWindow() const;
    CWnd* GetNextWindow(UINT cmd = GW_HWNDNEXT) const;
    BOOL IsChild(const CWnd* wnd) const;
    void SetWindowText(LPCWSTR text);
    int GetWindowText(LPWSTR buffer, int max) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    CMenu* GetMenu() const;

    // Focus, capture, activation
    CWnd* SetFocus();
    static CWnd* PASCAL GetFocus();
    CWnd* SetCapture();
    static CWnd* PASCAL GetCapture();
    CWnd* SetActiveWindow();
    static CWnd* PASCAL GetActiveWindow();
    BOOL SetForegroundWindow();
    static CWnd* PASCAL GetForegroundWindow();
    void BringWindowToTop();
    static CWnd* PASCAL GetDesktopWindow();
    static CWnd* PASCAL WindowFromPoint(POINT pt);
    static CWnd* PASCAL FindWindow(LPCWSTR className, LPCWSTR windowName);

    // Painting
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);
    CDC* BeginPaint(LPPAINTSTRUCT ps);
    void EndPaint(LPPAINTSTRUCT ps);
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rc, BOOL erase = TRUE);
    void InvalidateRgn(CRgn* rgn, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rc);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rc = nullptr, CRgn* rgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    BOOL GetUpdateRect(LPRECT rc, BOOL erase = FALSE);
    void SetRedraw(BOOL redraw = TRUE);

    // Properties and scroll bars
    BOOL SetProp(LPCWSTR name, HANDLE data);
    HANDLE GetProp(LPCWSTR name) const;
    HANDLE RemoveProp(LPCWSTR name);
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const;
    BOOL SetScrollInfo(int bar, LPSCROLLINFO si, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, LPSCROLLINFO si, UINT mask = SIF_ALL);
    void ShowScrollBar(UINT bar, BOOL show = TRUE);
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

    // Message handlers (the defaults call Default()).
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
    afx_msg void OnRButtonDown(UINT flags, CPoint pt);
    afx_msg void OnRButtonUp(UINT flags, CPoint pt);
    afx_msg void OnRButtonDblClk(UINT flags, CPoint pt);
    afx_msg void OnMButtonDown(UINT flags, CPoint pt);
    afx_msg void OnMButtonUp(UINT flags, CPoint pt);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    afx_msg void OnMouseLeave();
    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSysKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSysChar(UINT ch, UINT repeat, UINT flags);
    afx_msg LRESULT OnNcHitTest(CPoint screenPt);
    afx_msg void OnNcLButtonDown(UINT hitTest, CPoint screenPt);
    afx_msg void OnNcLButtonUp(UINT hitTest, CPoint screenPt);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint pt);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
    afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg UINT OnGetDlgCode();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis);

    // The current message (the one WindowProc is handling on this thread).
    static const MSG* PASCAL GetCurrentMessage();

protected:
    // Passes the current message to DefWindowProc.
    LRESULT Default();
    WNDPROC m_pfnSuper = nullptr; // the procedure replaced by SubclassWindow

    DECLARE_MESSAGE_MAP()

private:
    // The special positions: no window behind them, nothing to set up.
    struct SpecialPosition
    {};
    CWnd(SpecialPosition, HWND position) noexcept;
    friend LRESULT QvCWndProc(HWND, UINT, WPARAM, LPARAM);
    friend struct QvWndAccess;
    bool m_temporary = false;
};

// The procedure of every window a CWnd creates: finds the object and calls WindowProc.
PLATFORM_API LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers (once) a class with these attributes and returns its generated name.
PLATFORM_API LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = 0, HBRUSH background = 0, HICON icon = 0);
PLATFORM_API BOOL AfxRegisterClass(WNDCLASSW* wc);
PLATFORM_API CWnd* AfxGetMainWnd();

// CClientDC and CWindowDC (Gdi.h) work on a CWnd; these are the same for an HWND.
