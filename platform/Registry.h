#pragma once
// The few registry calls the system makes (the class library's registry key and the UI kit's
// workspace state), over one INI file: "config\Registry.ini" under the current folder, which is
// the program's folder. Each key is a section named by its full path
// ("HKEY_CURRENT_USER\Software\..."); each value a line "name=type:data" (dword:0000000a, sz:text, hex(N):0a,0b for the
// rest); the default value is named "@". Names are compared without case, as on the system.
#include "platform/LastError.h"
#include "platform/WinTypes.h"

#define HKEY_CLASSES_ROOT ((HKEY)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)0x80000002u)
#define HKEY_USERS ((HKEY)0x80000003u)

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

typedef DWORD REGSAM;
typedef HKEY* PHKEY;

PLATFORM_API LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM sam, PHKEY result);
PLATFORM_API LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM sam,
                                  LPSECURITY_ATTRIBUTES sa, PHKEY result, LPDWORD disposition);
PLATFORM_API LONG RegCloseKey(HKEY key);
PLATFORM_API LONG RegFlushKey(HKEY key);
PLATFORM_API LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// ERROR_MORE_DATA with the size needed when the buffer is too small; data null asks the size.
PLATFORM_API LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
PLATFORM_API LONG RegDeleteValueW(HKEY key, LPCWSTR name);
// Fails with ERROR_ACCESS_DENIED while the key has subkeys, as on the system.
PLATFORM_API LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes the key with all its subkeys.
PLATFORM_API LONG SHDeleteKeyW(HKEY key, LPCWSTR subKey);
PLATFORM_API LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPWSTR keyClass,
                                LPDWORD classSize, LPFILETIME lastWrite);
PLATFORM_API LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD dataSize);

inline LONG RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD options, REGSAM sam, PHKEY result)
{
    return RegOpenKeyExW(key, subKey, options, sam, result);
}
inline LONG RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM sam,
                           LPSECURITY_ATTRIBUTES sa, PHKEY result, LPDWORD disposition)
{
    return RegCreateKeyExW(key, subKey, reserved, keyClass, options, sam, sa, result, disposition);
}
inline LONG RegSetValueEx(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    return RegSetValueExW(key, name, reserved, type, data, size);
}
inline LONG RegQueryValueEx(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    return RegQueryValueExW(key, name, reserved, type, data, size);
}
inline LONG RegDeleteValue(HKEY key, LPCWSTR name) { return RegDeleteValueW(key, name); }
inline LONG RegDeleteKey(HKEY key, LPCWSTR subKey) { return RegDeleteKeyW(key, subKey); }
inline LONG SHDeleteKey(HKEY key, LPCWSTR subKey) { return SHDeleteKeyW(key, subKey); }
inline LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPWSTR keyClass,
                         LPDWORD classSize, LPFILETIME lastWrite)
{
    return RegEnumKeyExW(key, index, name, nameSize, reserved, keyClass, classSize, lastWrite);
}
inline LONG RegEnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                         LPBYTE data, LPDWORD dataSize)
{
    return RegEnumValueW(key, index, name, nameSize, reserved, type, data, dataSize);
}
