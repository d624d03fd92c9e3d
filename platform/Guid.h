#pragma once
// GUIDs: the 16-byte class identifiers of unit windows and helpers. They compare as 16 bytes.
// Text form 8-4-4-4-12 in hexadecimal, upper-case on output, any case on input.
#include <cstring>
#include <functional>

#include "platform/AfxString.h"
#include "platform/WinTypes.h"

struct GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

typedef GUID IID;
typedef GUID CLSID;
typedef GUID* LPGUID;
typedef CLSID* LPCLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
// Byte order of the in-memory record, the order the system's sorted tables use.
inline bool operator<(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
inline BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline BOOL IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline BOOL IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }
inline BOOL InlineIsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

#ifndef CO_E_CLASSSTRING
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057L)
#endif
#ifndef E_POINTER
#define E_POINTER ((HRESULT)0x80004003L)
#endif

// A new random (version 4) GUID.
PLATFORM_API HRESULT CoCreateGuid(GUID* guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": returns the characters written with the terminator
// (39), or 0 when cch is too small.
PLATFORM_API int StringFromGUID2(REFGUID guid, LPOLESTR buf, int cch);
// The braced form only, as the system call; CO_E_CLASSSTRING for anything else.
PLATFORM_API HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
PLATFORM_API HRESULT IIDFromString(LPCOLESTR text, IID* iid);

// The platform's own: 8-4-4-4-12, upper-case, braces when asked.
PLATFORM_API CString QvGuidToString(REFGUID guid, bool braces = false);
// Reads 8-4-4-4-12 with or without braces, any case; false (and guid untouched) otherwise.
PLATFORM_API bool QvGuidFromString(LPCWSTR text, GUID* guid);

namespace std {
template <> struct hash<GUID>
{
    size_t operator()(const GUID& g) const noexcept
    {
        uint64_t a, b;
        std::memcpy(&a, &g, 8);
        std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
        return size_t(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2)));
    }
};
} // namespace std
