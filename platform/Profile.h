#pragma once
// The private-profile (INI file) functions with the system's semantics: GBK text with CR LF line
// ends (a file that starts with a UTF-16LE or UTF-8 mark keeps that encoding); section and key
// names without case; values trimmed and one pair of enclosing quotes removed; a missing file,
// section or key gives the default. Writes reach the disk at once, each as a whole new file
// renamed over the old one. Thread-safe.
//
// File names follow the path mapping of platform/FileSystem.h. A bare file name, which the system
// would look for in its Windows folder, is taken relative to the current folder.
#include "platform/LastError.h"
#include "platform/WinTypes.h"

// Section null: the section names; key null: the key names of the section (each ended by a zero,
// the list by a second zero). A result that does not fit is cut: size - 1 for a string, size - 2
// for a list.
PLATFORM_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                                            DWORD size, LPCWSTR fileName);
// Decimal, with a sign; a missing or empty value gives the default.
PLATFORM_API UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
// "key=value" lines of a section, each ended by a zero, the list by a second zero.
PLATFORM_API DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName);
PLATFORM_API DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName);
// Key null deletes the section, value null deletes the key. A line break in a value would
// start new lines of the file: the value is cut before it.
PLATFORM_API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
// Replaces the section's lines with the given "key=value" list (zero-separated, double-zero ended).
PLATFORM_API BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName);
// Binary blocks: two upper-case hex digits per byte, then the byte sum modulo 256 the same way.
PLATFORM_API BOOL WritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPCVOID data, UINT size, LPCWSTR fileName);
// FALSE when missing, of another size, not hex, or with a wrong checksum.
PLATFORM_API BOOL GetPrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data, UINT size, LPCWSTR fileName);

inline DWORD GetPrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                                     LPCWSTR fileName)
{
    return GetPrivateProfileStringW(section, key, defaultValue, buffer, size, fileName);
}
inline UINT GetPrivateProfileInt(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName)
{
    return GetPrivateProfileIntW(section, key, defaultValue, fileName);
}
inline DWORD GetPrivateProfileSection(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName)
{
    return GetPrivateProfileSectionW(section, buffer, size, fileName);
}
inline DWORD GetPrivateProfileSectionNames(LPWSTR buffer, DWORD size, LPCWSTR fileName)
{
    return GetPrivateProfileSectionNamesW(buffer, size, fileName);
}
inline BOOL WritePrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName)
{
    return WritePrivateProfileStringW(section, key, value, fileName);
}
inline BOOL WritePrivateProfileSection(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName)
{
    return WritePrivateProfileSectionW(section, lines, fileName);
}
inline BOOL WritePrivateProfileStruct(LPCWSTR section, LPCWSTR key, LPCVOID data, UINT size, LPCWSTR fileName)
{
    return WritePrivateProfileStructW(section, key, data, size, fileName);
}
inline BOOL GetPrivateProfileStruct(LPCWSTR section, LPCWSTR key, LPVOID data, UINT size, LPCWSTR fileName)
{
    return GetPrivateProfileStructW(section, key, data, size, fileName);
}
