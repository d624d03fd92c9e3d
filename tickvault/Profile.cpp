/*
 * Maps registry-style calls onto INI file sections through the Windows private-profile functions.
 * A key path picks the file, and a successful Open also stores that path as the section; reads and
 * writes by name then depend on both m_strFileName and m_strSection. The enumerating calls choose
 * the file again from their own key path but leave m_strSection alone, so a caller opens its key
 * again before going back to reads by name.
 */
#include "tickvault/Profile.h"

#include <vector>

#include "platform/Profile.h"
#include "tickvault/FileStore.h"
#include "tickvault/QuoteMng.h"

CProfile::CProfile() = default;
CProfile::CProfile(const CProfile& other) = default;
CProfile& CProfile::operator=(const CProfile& other) = default;
CProfile::~CProfile() = default;

void CProfile::GetFileName(const WCHAR* keyPath)
{
    const CString key(keyPath != nullptr ? keyPath : u"");
    const WCHAR* file = u"\\config\\QuotarisSys.ini";
    // The match is case-sensitive and "Custom" is tested first, so a path holding both words goes
    // to the user file. A null path matches neither and gets the system file.
    if (key.Find(u"Custom") >= 0)
        file = u"\\config\\QuotarisUser.ini";
    else if (key.Find(u"SelfSelect") >= 0)
        file = u"\\config\\QuotarisSelf.ini";
    m_strFileName = CQuoteMng::GetWorkPath() + file;
}

namespace {

bool ContainsNoCase(const CString& haystack, const CString& needle)
{
    CString h(haystack), n(needle);
    h.MakeLower();
    n.MakeLower();
    return h.Find(n) >= 0;
}

// A zero-separated list answer of the profile functions, grown until it fits.
template <typename Fetch> std::vector<WCHAR> FetchList(Fetch fetch)
{
    std::vector<WCHAR> buffer(260);
    for (;;) {
        const DWORD got = fetch(buffer.data(), (DWORD)buffer.size());
        // The list functions return the buffer size less 2 when they had to cut the list. With 260
        // characters, an answer of 258 fails this test and the next try has 520; 257 or less is
        // complete.
        if (got + 2 < buffer.size())
            return buffer;
        if (buffer.size() > (64u << 20))
            return buffer; // a settings file this large is not ours to read whole
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

// On -1 the earlier section stays in m_strSection, though for a non-null path m_strFileName has
// already changed.
LONG CProfile::Open(HKEY root, const WCHAR* keyPath)
{
    m_hRootKey = root;
    if (keyPath == nullptr)
        return -1;
    GetFileName(keyPath);
    // The section names are read whole, however many there are: a fixed buffer would make
    // every key path of a large settings file unopenable.
    const std::vector<WCHAR> names =
        FetchList([this](WCHAR* buf, DWORD size) { return GetPrivateProfileSectionNamesW(buf, size, m_strFileName); });
    const CString key(keyPath);
    // Each name ends in a zero, which the + 1 steps over; an empty name marks the end of the list.
    for (const WCHAR* p = names.data(); *p != 0; p += CString(p).GetLength() + 1) {
        if (ContainsNoCase(CString(p), key)) {
            m_strSection = key;
            return 0;
        }
    }
    return -1;
}

LONG CProfile::OpenReadOnly(HKEY root, const WCHAR* keyPath) { return Open(root, keyPath); }

// No handle is held open, and the file and section stay set after this call.
void CProfile::Close() {}

LONG CProfile::Write(const WCHAR* name, int value)
{
    CString text;
    text.Format(u"%d", value);
    return Write(name, (const WCHAR*)text);
}

// Values above 2147483647 are stored as negative text: 4294967295 is written as -1.
LONG CProfile::Write(const WCHAR* name, DWORD value) { return Write(name, (int)value); }

LONG CProfile::Write(const WCHAR* name, const WCHAR* text)
{
    if (m_strSection.IsEmpty() || name == nullptr)
        return -1;
    // A null text is written as an empty value, because passing null on would delete the entry.
    return WritePrivateProfileStringW(m_strSection, name, text != nullptr ? text : u"", m_strFileName) ? 0 : -1;
}

LONG CProfile::Write(const WCHAR* name, const BYTE* data, DWORD size)
{
    if (m_strSection.IsEmpty() || name == nullptr || (data == nullptr && size > 0))
        return -1;
    return WritePrivateProfileStructW(m_strSection, name, data, size, m_strFileName) ? 0 : -1;
}

LONG CProfile::Read(const WCHAR* name, DWORD& value)
{
    if (name != nullptr && !m_strSection.IsEmpty())
        value = GetPrivateProfileIntW(m_strSection, name, (INT)value, m_strFileName);
    return 0;
}

LONG CProfile::Read(const WCHAR* name, CString& text)
{
    if (name != nullptr && !m_strSection.IsEmpty()) {
        std::vector<WCHAR> buffer(16383);
        const CString fallback(text);
        GetPrivateProfileStringW(m_strSection, name, fallback, buffer.data(), (DWORD)buffer.size(), m_strFileName);
        text = buffer.data();
    }
    // An entry that is present but empty replaces the incoming text and so gives 1.
    return text.IsEmpty() ? 1 : 0;
}

LONG CProfile::Read(const WCHAR* name, BYTE* data, DWORD& size)
{
    if (name == nullptr || data == nullptr || m_strSection.IsEmpty())
        return -1;
    // The block is read into scratch memory first, so a failed read leaves the caller's buffer as
    // it was. One byte is the minimum, which keeps the pointer valid for size 0.
    std::vector<BYTE> block(size > 0 ? size : 1);
    if (!GetPrivateProfileStructW(m_strSection, name, block.data(), size, m_strFileName))
        return -1;
    memcpy(data, block.data(), size);
    return 0;
}

// Appends to the arrays without clearing them. Lines without '=' are skipped for both, so entries
// added by one call stay paired. Only the first '=' splits: a=b=c gives a and b=c.
void CProfile::ReadSection(const WCHAR* section, CStringArray* values, CStringArray& names)
{
    const std::vector<WCHAR> lines =
        FetchList([&](WCHAR* buf, DWORD size) { return GetPrivateProfileSectionW(section, buf, size, m_strFileName); });
    for (const WCHAR* p = lines.data(); *p != 0;) {
        const CString line(p);
        p += line.GetLength() + 1;
        const int eq = line.Find(u'=');
        if (eq < 0)
            continue;
        names.Add(line.Left(eq));
        if (values != nullptr)
            values->Add(line.Mid(eq + 1));
    }
}

// The names come from the section already in m_strSection; keyPath only selects the file.
LONG CProfile::GetEnumKeys(HKEY, const WCHAR* keyPath, CStringArray& names)
{
    GetFileName(keyPath);
    if (!m_strSection.IsEmpty())
        ReadSection(m_strSection, nullptr, names);
    return 0;
}

LONG CProfile::GetEnumValues(HKEY, const WCHAR* keyPath, CStringArray& names)
{
    if (keyPath == nullptr)
        return 0;
    GetFileName(keyPath);
    ReadSection(keyPath, nullptr, names);
    return 0;
}

// Here values come before names, the reverse of ReplaceValues; both have the same type, so the
// compiler accepts swapped arguments.
LONG CProfile::GetEnumValues(HKEY, const WCHAR* keyPath, CStringArray& values, CStringArray& names)
{
    if (keyPath == nullptr)
        return 0;
    GetFileName(keyPath);
    ReadSection(keyPath, &values, names);
    return 0;
}

LONG CProfile::ReplaceValues(HKEY, const WCHAR* keyPath, CStringArray& names, CStringArray& values)
{
    if (keyPath == nullptr)
        return -1;
    // The section is set without a search, so it need not exist yet, and later reads and writes by
    // name use it.
    m_strSection = keyPath;
    GetFileName(keyPath);
    const int cut = m_strFileName.ReverseFind(u'\\');
    if (cut > 0)
        tv::MakeFolder(m_strFileName.Left(cut));
    // The section's new lines go to the file in one rewrite (a new file renamed over the old),
    // so the old values are never lost half-way.
    std::u16string lines;
    for (int i = 0; i < names.GetSize(); ++i) {
        if (names[i].IsEmpty())
            continue;
        CString value = i < values.GetSize() ? values[i] : CString();
        // A line break inside a value would start a new line in the file, so the value ends before
        // it.
        const int brk = value.FindOneOf(u"\r\n");
        if (brk >= 0)
            value = value.Left(brk);
        lines += (const WCHAR*)names[i];
        lines += u'=';
        lines += (const WCHAR*)value;
        lines += u'\0';
    }
    // The extra zero ends the list; with no pairs it leaves an empty list, which clears the
    // section.
    lines += u'\0';
    return WritePrivateProfileSectionW(m_strSection, lines.c_str(), m_strFileName) ? 0 : -1;
}

LONG CProfile::DeleteKey(HKEY root, const WCHAR* keyPath, const WCHAR* name)
{
    if (keyPath == nullptr || name == nullptr)
        return -1;
    GetFileName(keyPath);
    const CString wanted(name);
    CStringArray names;
    ReadSection(keyPath, nullptr, names);
    for (int i = 0; i < names.GetSize(); ++i) {
        CString n(names[i]);
        n.Trim();
        if (n.CompareNoCase(wanted) == 0)
            WritePrivateProfileStringW(keyPath, n, nullptr, m_strFileName);
    }
    // The result tells whether the key path can be opened afterwards, not whether a value was
    // removed.
    return Open(root, keyPath);
}

LONG CProfile::DeleteValue(HKEY root, const WCHAR* keyPath, const WCHAR* name)
{
    return DeleteKey(root, keyPath, name);
}
