#pragma once
// The C runtime's text helpers as the system's code calls them: wide ones over WCHAR (UTF-16, so
// they overload the C library's wchar_t functions rather than replace them), the _t names for
// TCHAR (= WCHAR), and the Microsoft-only narrow ones. The printf family uses Format's rules.
// Parsing is locale-independent: a '.' is always the decimal point.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "platform/AfxString.h"
#include "platform/WinTypes.h"

typedef int errno_t;
#ifndef _TRUNCATE
#define _TRUNCATE ((size_t)-1)
#endif
#ifndef STRUNCATE
#define STRUNCATE 80
#endif

// Numbers from text: leading white space, a sign, digits up to the first non-digit; 0 when none.
// Out-of-range values clamp to the type's limits.
PLATFORM_API int _wtoi(const WCHAR* s);
PLATFORM_API LONG _wtol(const WCHAR* s);
PLATFORM_API __int64 _wtoi64(const WCHAR* s);
PLATFORM_API double _wtof(const WCHAR* s);
PLATFORM_API __int64 _atoi64(const char* s);
PLATFORM_API double QvAtof(const char* s); // atof without the process locale
PLATFORM_API LONG wcstol(const WCHAR* s, WCHAR** end, int base);
PLATFORM_API ULONG wcstoul(const WCHAR* s, WCHAR** end, int base);
PLATFORM_API __int64 _wcstoi64(const WCHAR* s, WCHAR** end, int base);
PLATFORM_API ULONGLONG _wcstoui64(const WCHAR* s, WCHAR** end, int base);
PLATFORM_API double wcstod(const WCHAR* s, WCHAR** end);
PLATFORM_API __int64 _strtoi64(const char* s, char** end, int base);

inline int _ttoi(const TCHAR* s) { return _wtoi(s); }
inline LONG _ttol(const TCHAR* s) { return _wtol(s); }
inline __int64 _ttoi64(const TCHAR* s) { return _wtoi64(s); }
inline __int64 _tstoi64(const TCHAR* s) { return _wtoi64(s); }
inline int _tstoi(const TCHAR* s) { return _wtoi(s); }
inline double _tstof(const TCHAR* s) { return _wtof(s); }
inline double _ttof(const TCHAR* s) { return _wtof(s); }
inline LONG _tcstol(const TCHAR* s, TCHAR** end, int base) { return wcstol(s, end, base); }
inline ULONG _tcstoul(const TCHAR* s, TCHAR** end, int base) { return wcstoul(s, end, base); }
inline __int64 _tcstoi64(const TCHAR* s, TCHAR** end, int base) { return _wcstoi64(s, end, base); }
inline double _tcstod(const TCHAR* s, TCHAR** end) { return wcstod(s, end); }

// Numbers to text (radix 2 to 36; a negative value has a '-' only in radix 10). Return the buffer.
PLATFORM_API WCHAR* _itow(int value, WCHAR* buf, int radix);
PLATFORM_API WCHAR* _ltow(LONG value, WCHAR* buf, int radix);
PLATFORM_API WCHAR* _ultow(ULONG value, WCHAR* buf, int radix);
PLATFORM_API WCHAR* _i64tow(__int64 value, WCHAR* buf, int radix);
PLATFORM_API WCHAR* _ui64tow(ULONGLONG value, WCHAR* buf, int radix);
PLATFORM_API char* _itoa(int value, char* buf, int radix);
PLATFORM_API char* _ltoa(LONG value, char* buf, int radix);
PLATFORM_API char* _i64toa(__int64 value, char* buf, int radix);
inline WCHAR* _itot(int value, WCHAR* buf, int radix) { return _itow(value, buf, radix); }
inline WCHAR* _ltot(LONG value, WCHAR* buf, int radix) { return _ltow(value, buf, radix); }
inline WCHAR* _i64tot(__int64 value, WCHAR* buf, int radix) { return _i64tow(value, buf, radix); }

// Wide string functions.
PLATFORM_API size_t wcslen(const WCHAR* s);
PLATFORM_API size_t wcsnlen(const WCHAR* s, size_t max);
PLATFORM_API WCHAR* wcscpy(WCHAR* dst, const WCHAR* src);
PLATFORM_API WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t count);
PLATFORM_API WCHAR* wcscat(WCHAR* dst, const WCHAR* src);
PLATFORM_API int wcscmp(const WCHAR* a, const WCHAR* b);
PLATFORM_API int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count);
PLATFORM_API int _wcsicmp(const WCHAR* a, const WCHAR* b);
PLATFORM_API int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count);
PLATFORM_API const WCHAR* wcschr(const WCHAR* s, WCHAR c);
PLATFORM_API const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
PLATFORM_API const WCHAR* wcsstr(const WCHAR* s, const WCHAR* sub);
inline WCHAR* wcschr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcschr(const_cast<const WCHAR*>(s), c)); }
inline WCHAR* wcsrchr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcsrchr(const_cast<const WCHAR*>(s), c)); }
inline WCHAR* wcsstr(WCHAR* s, const WCHAR* sub)
{
    return const_cast<WCHAR*>(wcsstr(const_cast<const WCHAR*>(s), sub));
}
PLATFORM_API WCHAR* _wcsupr(WCHAR* s);
PLATFORM_API WCHAR* _wcslwr(WCHAR* s);

// The bounded forms: on a text that does not fit, dst becomes empty and ERANGE is returned
// (count _TRUNCATE: dst takes what fits and STRUNCATE is returned); never a write past size.
PLATFORM_API errno_t wcscpy_s(WCHAR* dst, size_t size, const WCHAR* src);
PLATFORM_API errno_t wcsncpy_s(WCHAR* dst, size_t size, const WCHAR* src, size_t count);
PLATFORM_API errno_t wcscat_s(WCHAR* dst, size_t size, const WCHAR* src);
PLATFORM_API errno_t strcpy_s(char* dst, size_t size, const char* src);
PLATFORM_API errno_t strncpy_s(char* dst, size_t size, const char* src, size_t count);
PLATFORM_API errno_t strcat_s(char* dst, size_t size, const char* src);
template <size_t N> errno_t wcscpy_s(WCHAR (&dst)[N], const WCHAR* src) { return wcscpy_s(dst, N, src); }
template <size_t N> errno_t wcsncpy_s(WCHAR (&dst)[N], const WCHAR* src, size_t count)
{
    return wcsncpy_s(dst, N, src, count);
}
template <size_t N> errno_t wcscat_s(WCHAR (&dst)[N], const WCHAR* src) { return wcscat_s(dst, N, src); }
template <size_t N> errno_t strcpy_s(char (&dst)[N], const char* src) { return strcpy_s(dst, N, src); }
template <size_t N> errno_t strncpy_s(char (&dst)[N], const char* src, size_t count)
{
    return strncpy_s(dst, N, src, count);
}
template <size_t N> errno_t strcat_s(char (&dst)[N], const char* src) { return strcat_s(dst, N, src); }

PLATFORM_API int _stricmp(const char* a, const char* b);
PLATFORM_API int _strnicmp(const char* a, const char* b, size_t count);
PLATFORM_API char* _strupr(char* s);
PLATFORM_API char* _strlwr(char* s);

// Windows' string calls. lstrcpyn copies at most count - 1 characters and always terminates.
PLATFORM_API int lstrlenW(const WCHAR* s);
PLATFORM_API WCHAR* lstrcpyW(WCHAR* dst, const WCHAR* src);
PLATFORM_API WCHAR* lstrcpynW(WCHAR* dst, const WCHAR* src, int count);
PLATFORM_API WCHAR* lstrcatW(WCHAR* dst, const WCHAR* src);
PLATFORM_API int lstrcmpW(const WCHAR* a, const WCHAR* b);
PLATFORM_API int lstrcmpiW(const WCHAR* a, const WCHAR* b);
PLATFORM_API int lstrlenA(const char* s);
inline int lstrlen(const WCHAR* s) { return lstrlenW(s); }
inline WCHAR* lstrcpy(WCHAR* dst, const WCHAR* src) { return lstrcpyW(dst, src); }
inline WCHAR* lstrcpyn(WCHAR* dst, const WCHAR* src, int count) { return lstrcpynW(dst, src, count); }
inline WCHAR* lstrcat(WCHAR* dst, const WCHAR* src) { return lstrcatW(dst, src); }
inline int lstrcmp(const WCHAR* a, const WCHAR* b) { return lstrcmpW(a, b); }
inline int lstrcmpi(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b); }

// The _t names.
inline size_t _tcslen(const TCHAR* s) { return wcslen(s); }
inline TCHAR* _tcscpy(TCHAR* dst, const TCHAR* src) { return wcscpy(dst, src); }
inline TCHAR* _tcsncpy(TCHAR* dst, const TCHAR* src, size_t n) { return wcsncpy(dst, src, n); }
inline TCHAR* _tcscat(TCHAR* dst, const TCHAR* src) { return wcscat(dst, src); }
inline int _tcscmp(const TCHAR* a, const TCHAR* b) { return wcscmp(a, b); }
inline int _tcsncmp(const TCHAR* a, const TCHAR* b, size_t n) { return wcsncmp(a, b, n); }
inline int _tcsicmp(const TCHAR* a, const TCHAR* b) { return _wcsicmp(a, b); }
inline int _tcsnicmp(const TCHAR* a, const TCHAR* b, size_t n) { return _wcsnicmp(a, b, n); }
inline const TCHAR* _tcschr(const TCHAR* s, TCHAR c) { return wcschr(s, c); }
inline TCHAR* _tcschr(TCHAR* s, TCHAR c) { return wcschr(s, c); }
inline const TCHAR* _tcsrchr(const TCHAR* s, TCHAR c) { return wcsrchr(s, c); }
inline TCHAR* _tcsrchr(TCHAR* s, TCHAR c) { return wcsrchr(s, c); }
inline const TCHAR* _tcsstr(const TCHAR* s, const TCHAR* sub) { return wcsstr(s, sub); }
inline TCHAR* _tcsstr(TCHAR* s, const TCHAR* sub) { return wcsstr(s, sub); }
inline TCHAR* _tcsupr(TCHAR* s) { return _wcsupr(s); }
inline TCHAR* _tcslwr(TCHAR* s) { return _wcslwr(s); }
inline errno_t _tcscpy_s(TCHAR* dst, size_t size, const TCHAR* src) { return wcscpy_s(dst, size, src); }
inline errno_t _tcsncpy_s(TCHAR* dst, size_t size, const TCHAR* src, size_t n) { return wcsncpy_s(dst, size, src, n); }
inline errno_t _tcscat_s(TCHAR* dst, size_t size, const TCHAR* src) { return wcscat_s(dst, size, src); }
template <size_t N> errno_t _tcscpy_s(TCHAR (&dst)[N], const TCHAR* src) { return wcscpy_s(dst, N, src); }
template <size_t N> errno_t _tcsncpy_s(TCHAR (&dst)[N], const TCHAR* src, size_t n)
{
    return wcsncpy_s(dst, N, src, n);
}
template <size_t N> errno_t _tcscat_s(TCHAR (&dst)[N], const TCHAR* src) { return wcscat_s(dst, N, src); }

// Character classes of the wide runtime (ASCII digits; Unicode letters and spaces).
PLATFORM_API int iswspace(WCHAR c);
PLATFORM_API int iswalpha(WCHAR c);
inline int iswdigit(WCHAR c) { return c >= u'0' && c <= u'9'; }
inline int iswxdigit(WCHAR c) { return iswdigit(c) || ((c | 0x20) >= u'a' && (c | 0x20) <= u'f'); }
PLATFORM_API WCHAR towupper(WCHAR c);
PLATFORM_API WCHAR towlower(WCHAR c);
inline int _istdigit(TCHAR c) { return iswdigit(c); }
inline int _istxdigit(TCHAR c) { return iswxdigit(c); }
inline int _istspace(TCHAR c) { return iswspace(c); }
inline int _istalpha(TCHAR c) { return iswalpha(c); }
inline TCHAR _totupper(TCHAR c) { return towupper(c); }
inline TCHAR _totlower(TCHAR c) { return towlower(c); }

// The printf family, with Format's rules and typed arguments (a CString may be passed to %s).
namespace qvfmt {
// Formats into dst of size units. Returns the length of the whole result (which may exceed
// size - 1); writes at most size units and terminates when there is room for the terminator.
template <typename Ch> PLATFORM_API int FormatTo(Ch* dst, size_t size, const Ch* fmt, const Arg* args, int count);
} // namespace qvfmt

#define QV_FMT_ARGS const qvfmt::Arg args[] = {qvfmt::Arg(a)..., qvfmt::Arg()}

// Does not fit: dst empty, -1 (the runtime would also stop the program).
template <typename... A> int swprintf_s(WCHAR* dst, size_t size, const WCHAR* fmt, const A&... a)
{
    QV_FMT_ARGS;
    if (!dst || size == 0)
        return -1;
    int n = qvfmt::FormatTo(dst, size, fmt, args, int(sizeof...(A)));
    if (size_t(n) >= size) {
        dst[0] = 0;
        return -1;
    }
    return n;
}
template <size_t N, typename... A> int swprintf_s(WCHAR (&dst)[N], const WCHAR* fmt, const A&... a)
{
    return swprintf_s(&dst[0], N, fmt, a...);
}
// The C form with a size: -1 when cut short (the output is cut and terminated).
template <typename... A> int swprintf(WCHAR* dst, size_t size, const WCHAR* fmt, const A&... a)
{
    QV_FMT_ARGS;
    if (!dst || size == 0)
        return -1;
    int n = qvfmt::FormatTo(dst, size, fmt, args, int(sizeof...(A)));
    if (size_t(n) >= size) {
        dst[size - 1] = 0;
        return -1;
    }
    return n;
}
// Writes at most count units, terminating only when there is room: -1 when cut short.
template <typename... A> int _snwprintf(WCHAR* dst, size_t count, const WCHAR* fmt, const A&... a)
{
    QV_FMT_ARGS;
    int n = qvfmt::FormatTo(dst, count, fmt, args, int(sizeof...(A)));
    return size_t(n) > count ? -1 : n;
}
// count _TRUNCATE: whatever fits, terminated, -1 when cut short.
template <typename... A> int _snwprintf_s(WCHAR* dst, size_t size, size_t count, const WCHAR* fmt, const A&... a)
{
    QV_FMT_ARGS;
    if (!dst || size == 0)
        return -1;
    size_t limit = count == _TRUNCATE || count >= size ? size : count + 1;
    int n = qvfmt::FormatTo(dst, limit, fmt, args, int(sizeof...(A)));
    if (size_t(n) >= limit) {
        if (count == _TRUNCATE) {
            dst[limit - 1] = 0;
            return -1;
        }
        dst[0] = 0;
        return -1;
    }
    return n;
}
template <size_t N, typename... A> int _snwprintf_s(WCHAR (&dst)[N], size_t count, const WCHAR* fmt, const A&... a)
{
    return _snwprintf_s(&dst[0], N, count, fmt, a...);
}
// The unbounded form of old code: bounded here whenever the buffer is an array.
template <size_t N, typename... A> int _stprintf(WCHAR (&dst)[N], const WCHAR* fmt, const A&... a)
{
    return swprintf(&dst[0], N, fmt, a...);
}
template <typename P, typename... A>
requires std::is_same_v<P, WCHAR*>
int _stprintf(const P& dst, const WCHAR* fmt, const A&... a)
{
    QV_FMT_ARGS;
    return qvfmt::FormatTo(dst, size_t(INT32_MAX), fmt, args, int(sizeof...(A)));
}
template <typename... A> int _stprintf_s(WCHAR* dst, size_t size, const WCHAR* fmt, const A&... a)
{
    return swprintf_s(dst, size, fmt, a...);
}
template <size_t N, typename... A> int _stprintf_s(WCHAR (&dst)[N], const WCHAR* fmt, const A&... a)
{
    return swprintf_s(&dst[0], N, fmt, a...);
}
template <typename... A> int _sntprintf(WCHAR* dst, size_t count, const WCHAR* fmt, const A&... a)
{
    return _snwprintf(dst, count, fmt, a...);
}
// wsprintf: at most 1024 characters, as the system call.
template <typename... A> int wsprintfW(WCHAR* dst, const WCHAR* fmt, const A&... a)
{
    QV_FMT_ARGS;
    int n = qvfmt::FormatTo(dst, 1025, fmt, args, int(sizeof...(A)));
    return n > 1024 ? 1024 : n;
}
template <typename... A> int wsprintf(WCHAR* dst, const WCHAR* fmt, const A&... a) { return wsprintfW(dst, fmt, a...); }

// Narrow forms (bytes of CP936), same rules.
template <typename... A> int sprintf_s(char* dst, size_t size, const char* fmt, const A&... a)
{
    QV_FMT_ARGS;
    if (!dst || size == 0)
        return -1;
    int n = qvfmt::FormatTo(dst, size, fmt, args, int(sizeof...(A)));
    if (size_t(n) >= size) {
        dst[0] = 0;
        return -1;
    }
    return n;
}
template <size_t N, typename... A> int sprintf_s(char (&dst)[N], const char* fmt, const A&... a)
{
    return sprintf_s(&dst[0], N, fmt, a...);
}
template <typename... A> int _snprintf(char* dst, size_t count, const char* fmt, const A&... a)
{
    QV_FMT_ARGS;
    int n = qvfmt::FormatTo(dst, count, fmt, args, int(sizeof...(A)));
    return size_t(n) > count ? -1 : n;
}
template <typename... A> int _snprintf_s(char* dst, size_t size, size_t count, const char* fmt, const A&... a)
{
    QV_FMT_ARGS;
    if (!dst || size == 0)
        return -1;
    size_t limit = count == _TRUNCATE || count >= size ? size : count + 1;
    int n = qvfmt::FormatTo(dst, limit, fmt, args, int(sizeof...(A)));
    if (size_t(n) >= limit) {
        if (count == _TRUNCATE) {
            dst[limit - 1] = 0;
            return -1;
        }
        dst[0] = 0;
        return -1;
    }
    return n;
}
template <size_t N, typename... A> int _snprintf_s(char (&dst)[N], size_t count, const char* fmt, const A&... a)
{
    return _snprintf_s(&dst[0], N, count, fmt, a...);
}
#undef QV_FMT_ARGS
