#pragma once
// Resources by numeric id: bitmaps (PNG embedded at build time), string tables, menus, dialog
// templates (C++ tables), icons and cursors. Each deliverable registers its own module; lookups
// search the program first, then the libraries in the order they registered.
#include <cstddef>

#include "platform/AfxString.h"
#include "platform/WinTypes.h"

#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)(WORD)(i))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

// System cursors and icons (module 0).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000
#define LR_LOADFROMFILE 0x0010
#define LR_DEFAULTSIZE 0x0040
#define LR_SHARED 0x8000

// One item of a menu table: a popup's items follow it; MF_END (0x80) marks the last item of
// each level.
struct QvMenuItem
{
    UINT flags;
    UINT id;
    const char16_t* text;
};

// ---- registration (called from each deliverable's res/ at load time) ----

// The module handle of a deliverable; the program's module is searched first.
PLATFORM_API HINSTANCE QvRegisterResourceModule(const char* name, bool program);
PLATFORM_API void QvAddBitmapResource(HINSTANCE module, UINT id, const unsigned char* png, size_t size);
PLATFORM_API void QvAddIconResource(HINSTANCE module, UINT id, const unsigned char* png, size_t size);
PLATFORM_API void QvAddCursorResource(HINSTANCE module, UINT id, const unsigned char* png, size_t size, int hotX,
                                      int hotY);
PLATFORM_API void QvAddStringResource(HINSTANCE module, UINT id, const char16_t* text);
PLATFORM_API void QvAddMenuResource(HINSTANCE module, UINT id, const QvMenuItem* items, size_t count);
// Any other table (dialog templates): the data stays owned by the caller and must outlive use.
PLATFORM_API void QvAddResource(HINSTANCE module, LPCWSTR type, UINT id, const void* data, size_t size);
// Finds a resource of a type by id: module first when given, then the search order. Returns the
// data (null when absent) and, through found, the module that holds it.
PLATFORM_API const void* QvFindResource(HINSTANCE module, LPCWSTR type, UINT id, size_t* size, HINSTANCE* found);

// ---- the system's calls ----

PLATFORM_API HINSTANCE AfxGetResourceHandle();
PLATFORM_API void AfxSetResourceHandle(HINSTANCE module);
PLATFORM_API HINSTANCE AfxGetInstanceHandle();
PLATFORM_API HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type);
PLATFORM_API HINSTANCE GetModuleHandleW(LPCWSTR name);

PLATFORM_API HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);
inline HBITMAP LoadBitmap(HINSTANCE module, LPCWSTR name) { return LoadBitmapW(module, name); }
PLATFORM_API int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);
inline int LoadString(HINSTANCE module, UINT id, LPWSTR buffer, int size)
{
    return LoadStringW(module, id, buffer, size);
}
PLATFORM_API HMENU LoadMenuW(HINSTANCE module, LPCWSTR name);
inline HMENU LoadMenu(HINSTANCE module, LPCWSTR name) { return LoadMenuW(module, name); }
PLATFORM_API HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);
inline HCURSOR LoadCursor(HINSTANCE module, LPCWSTR name) { return LoadCursorW(module, name); }
PLATFORM_API HICON LoadIconW(HINSTANCE module, LPCWSTR name);
inline HICON LoadIcon(HINSTANCE module, LPCWSTR name) { return LoadIconW(module, name); }
PLATFORM_API HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
inline HANDLE LoadImage(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    return LoadImageW(module, name, type, cx, cy, flags);
}
PLATFORM_API BOOL DestroyIcon(HICON icon);
PLATFORM_API BOOL DestroyCursor(HCURSOR cursor);
PLATFORM_API BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
PLATFORM_API BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);
#define DI_NORMAL 0x0003
