#pragma once
// CProfile: the settings store, a registry-shaped interface over three INI files under the work
// folder's config folder. A key path such as \SysParam names the INI section [\SysParam];
// value names are its keys. Results: 0 success, -1 failure unless said otherwise.
#include "platform/AfxString.h"
#include "platform/Collections.h"
#include "platform/WinTypes.h"
#include "tickvault/TickvaultApi.h"

class TICKVAULT_API CProfile
{
public:
    CProfile();
    CProfile(const CProfile& other);
    CProfile& operator=(const CProfile& other);
    virtual ~CProfile();

    // "Custom" in the key path: QuotarisUser.ini; "SelfSelect": QuotarisSelf.ini; else QuotarisSys.ini.
    void GetFileName(const WCHAR* keyPath);
    // 0 when a section of the file has a name that contains the key path; that key path becomes
    // the section of the reads and writes that follow.
    LONG Open(HKEY root, const WCHAR* keyPath);
    LONG OpenReadOnly(HKEY root, const WCHAR* keyPath);
    void Close();

    LONG Write(const WCHAR* name, int value);
    LONG Write(const WCHAR* name, DWORD value);
    LONG Write(const WCHAR* name, const WCHAR* text);
    LONG Write(const WCHAR* name, const BYTE* data, DWORD size);
    // The stored number, or the incoming value when missing; always 0.
    LONG Read(const WCHAR* name, DWORD& value);
    // The stored text, or the incoming text when missing; 0 when the result is non-empty, else 1.
    LONG Read(const WCHAR* name, CString& text);
    // A block of exactly `size` bytes with an intact checksum; -1 (buffer untouched) otherwise.
    LONG Read(const WCHAR* name, BYTE* data, DWORD& size);

    LONG GetEnumKeys(HKEY root, const WCHAR* keyPath, CStringArray& names);
    LONG GetEnumValues(HKEY root, const WCHAR* keyPath, CStringArray& names);
    LONG GetEnumValues(HKEY root, const WCHAR* keyPath, CStringArray& values, CStringArray& names);
    // Makes the section hold exactly the given pairs (empty names are skipped).
    LONG ReplaceValues(HKEY root, const WCHAR* keyPath, CStringArray& names, CStringArray& values);
    // Remove the section's values whose name equals `name`, ignoring case.
    LONG DeleteKey(HKEY root, const WCHAR* keyPath, const WCHAR* name);
    LONG DeleteValue(HKEY root, const WCHAR* keyPath, const WCHAR* name);

    CString m_strFileName;
    HKEY m_hRootKey = 0;
    CString m_strSection;

private:
    // name=value lines of a section.
    void ReadSection(const WCHAR* section, CStringArray* values, CStringArray& names);
};
