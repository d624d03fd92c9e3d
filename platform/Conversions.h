#pragma once
// Conversions between UTF-16 and the code pages the system speaks: the ANSI code page, which is
// always 936 (GBK) whatever the user's locale, and UTF-8. Win32 semantics for the two API calls.
//
// Invalid input, as Windows does it without MB_ERR_INVALID_CHARS: in GBK a byte that does not
// start a valid character (0xFF, a lead byte with a bad trail byte, a lead byte at the end) becomes
// '?' (U+003F) and only that byte is consumed, so an ASCII byte after a bad lead byte survives;
// in UTF-8 each maximal invalid subsequence becomes U+FFFD. Towards GBK an unmappable character
// or a lone surrogate becomes the default character ('?' unless given), and the used-default flag
// is set; towards UTF-8 a lone surrogate becomes U+FFFD.
#include <string>
#include <string_view>

#include "platform/AfxString.h"
#include "platform/LastError.h"
#include "platform/WinTypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004L
#endif
#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

// cbSrc / cchSrc -1: NUL-terminated, the terminator converted and counted. Output size 0: returns
// the size needed. Too small an output: 0 with ERROR_INSUFFICIENT_BUFFER (what fits is written).
PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, LPWSTR dst, int cchDst);
PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchSrc, LPSTR dst, int cbDst,
                                     LPCSTR defaultChar, LPBOOL usedDefaultChar);
PLATFORM_API UINT GetACP();
PLATFORM_API UINT GetOEMCP();
// TRUE when b is a lead byte of a double-byte character of the ANSI code page.
PLATFORM_API BOOL IsDBCSLeadByte(BYTE b);

// The platform's own bridges to UTF-8 (file names, logs, Qt).
PLATFORM_API std::string QvToUtf8(const char16_t* s, int length = -1);
PLATFORM_API std::string QvToUtf8(const CString& s);
PLATFORM_API CString QvFromUtf8(std::string_view s);
PLATFORM_API std::u16string QvUtf8ToU16(std::string_view s);

// Scoped conversions of the class library's style: CW2A(w) is a narrow copy of w (ANSI unless a
// code page is given), CA2W(a) a wide one. TCHAR is wide, so the T forms are the W forms.
class PLATFORM_API CW2A
{
public:
    explicit CW2A(LPCWSTR s, UINT codePage = CP_ACP);
    operator LPSTR() const { return m_null ? nullptr : const_cast<LPSTR>(m_s.GetString()); }

private:
    CStringA m_s;
    bool m_null;
};

class PLATFORM_API CA2W
{
public:
    explicit CA2W(LPCSTR s, UINT codePage = CP_ACP);
    operator LPWSTR() const { return m_null ? nullptr : const_cast<LPWSTR>(m_s.GetString()); }

private:
    CString m_s;
    bool m_null;
};

class CW2W
{
public:
    explicit CW2W(LPCWSTR s, UINT = CP_ACP) : m_p(s) {}
    operator LPWSTR() const { return const_cast<LPWSTR>(m_p); }

private:
    LPCWSTR m_p;
};

typedef CW2A CT2A;
typedef CW2A CW2CA;
typedef CW2A CT2CA;
typedef CA2W CA2T;
typedef CA2W CA2CT;
typedef CA2W CA2CW;
typedef CW2W CT2W;
typedef CW2W CW2T;
typedef CW2W CT2CW;
typedef CW2W CW2CT;
