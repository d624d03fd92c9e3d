/*
 * Maps the Windows type names onto standard fixed-width types, so that code written for that
 * system keeps its record layouts on other hosts. Pointers and the _PTR family, with WPARAM,
 * LPARAM and LRESULT, still follow the host's pointer size. Calling-convention and annotation
 * words expand to nothing, and small macros pack and unpack message parameters, colours and result
 * codes.
 */
#pragma once
// The fixed-width types, handles and small macros the system's code is written in.
// Widths never depend on the host: records built from these types are stored and sent.
#include <cstddef>
#include <cstdint>

#include "platform/PlatformApi.h"

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
// Stays 32 bits where the C++ long has 64, so the two are not interchangeable in records or
// through pointers.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
// An integer, not bool: a true result may be any non-zero value, so test against FALSE rather than
// TRUE.
typedef int32_t BOOL;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
// A type distinct from wchar_t, so L"" literals do not convert; use u"" or _T().
typedef char16_t WCHAR;
typedef WCHAR TCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int64_t __int64;
typedef uint64_t DWORD64;
typedef uint64_t QWORD;
typedef float FLOAT;
typedef double DOUBLE;
typedef uint16_t ATOM;
typedef DWORD COLORREF;
typedef DWORD LCID;
typedef LONG HRESULT;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef size_t SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef WORD* LPWORD;
typedef BOOL* LPBOOL;
typedef int* LPINT;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef TCHAR* LPTSTR;
typedef const TCHAR* LPCTSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* PCWSTR;

// Handles are 32-bit numbers issued from the platform's handle tables; 0 is none. They fit a
// 32-bit record field and a stale or forged value simply finds nothing.
#define QV_DECLARE_HANDLE(name) typedef uint32_t name
// These are all the same uint32_t, so the compiler neither catches an HDC passed as an HWND nor
// lets overloads differ by handle type.
QV_DECLARE_HANDLE(HANDLE);
QV_DECLARE_HANDLE(HWND);
QV_DECLARE_HANDLE(HMENU);
QV_DECLARE_HANDLE(HDC);
QV_DECLARE_HANDLE(HGDIOBJ);
QV_DECLARE_HANDLE(HFONT);
QV_DECLARE_HANDLE(HPEN);
QV_DECLARE_HANDLE(HBRUSH);
QV_DECLARE_HANDLE(HBITMAP);
QV_DECLARE_HANDLE(HRGN);
QV_DECLARE_HANDLE(HPALETTE);
QV_DECLARE_HANDLE(HICON);
QV_DECLARE_HANDLE(HCURSOR);
QV_DECLARE_HANDLE(HINSTANCE);
QV_DECLARE_HANDLE(HMODULE);
QV_DECLARE_HANDLE(HGLOBAL);
QV_DECLARE_HANDLE(HKEY);
QV_DECLARE_HANDLE(HIMAGELIST);
QV_DECLARE_HANDLE(HACCEL);
QV_DECLARE_HANDLE(HRSRC);
QV_DECLARE_HANDLE(HIMC);
typedef HANDLE* LPHANDLE;

// Non-zero, so a plain truth test does not detect it.
#define INVALID_HANDLE_VALUE ((HANDLE)0xFFFFFFFFu)

// 100-nanosecond intervals since 1601-01-01 UTC, as file times are kept.
typedef struct _FILETIME
{
    // Widen the high half before shifting it by 32 to join the two into one 64-bit count.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

// Callers always pass null for security attributes; the record itself is never read.
struct _SECURITY_ATTRIBUTES;
typedef struct _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL nullptr
#endif

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu

#define CALLBACK
#define WINAPI
#define APIENTRY
#define AFXAPI
#define AFX_CDECL
#define PASCAL
#define FAR
#define NEAR
#define IN
#define OUT
#define OPTIONAL
#define __stdcall
#define __cdecl

// Pastes the prefix before macro expansion, so the argument must be a literal: _T("a") gives u"a",
// but _T(NAME) gives uNAME.
#define _T(x) u##x
#define _TEXT(x) u##x
#define TEXT(x) u##x
#define L_(x) u##x

#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a)&0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b)&0xff))) << 8))
// The low half comes first: MAKELONG(0x5678, 0x1234) is 0x12345678.
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
// The DWORD step stops sign extension on 64-bit hosts: MAKELPARAM(0, 0x8000) is 0x80000000, not
// 0xFFFFFFFF80000000.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// Goes through short because coordinates can be negative: a low word of 0xFFF6 gives -10, where
// LOWORD alone gives 65526.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))

// Red sits in the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211. Each part is cut to 8 bits, so
// 256 becomes 0.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005L)
// Tests the sign only, so S_FALSE counts as success as well as S_OK.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define WM_USER 0x0400
#define WM_APP 0x8000

// Drops its argument unevaluated, as TRACE does; a call with side effects belongs in VERIFY, which
// still runs it.
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)
#define TRACE(...) ((void)0)
#define UNUSED_ALWAYS(x) ((void)(x))
#define UNREFERENCED_PARAMETER(x) ((void)(x))

// Binds to arrays only, so a pointer fails to compile; the result counts elements, not bytes.
template <typename T, size_t N> constexpr size_t qv_countof(T (&)[N]) { return N; }
#define _countof(a) qv_countof(a)

static_assert(sizeof(WCHAR) == 2, "WCHAR is UTF-16");
static_assert(sizeof(HWND) == 4, "handles are 32-bit");
static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(BOOL) == 4, "fixed widths");
