/*
 * Keeps a Windows-style registry in one INI file: a key is a section named by its full path, and a
 * value is an entry whose text carries type and data. A typical call turns a handle and optional
 * subkey into a path with Resolve, works on the document inside a callback given to Read or
 * Change, and builds its error code from what the callback left in local variables. Encode and
 * Decode are the two ends of the value format and must change together. A handle holds only a
 * path, so its key can vanish while it is open.
 */
#include "platform/Registry.h"

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/core/HandleTable.h"
#include "platform/settings/ProfileStore.h"

using qv::settings::Fold;
using qv::settings::IniDocument;

namespace {

const std::u16string kFile = u"config\\Registry.ini";

// What a key handle refers to: the resolved path, not whether the key still exists. Having its own
// type lets GetAs refuse handles of other kinds.
struct RegKey : qv::HandleObject
{
    std::u16string path;
    bool ClosableByCloseHandle() const override { return false; }
};

const char16_t* RootName(HKEY key)
{
    switch (key) {
    case HKEY_CLASSES_ROOT: return u"HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return u"HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return u"HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return u"HKEY_USERS";
    default: return nullptr;
    }
}

// Works because Resolve puts a backslash only before a non-empty part, so a path without one is a
// bare root name.
bool IsRoot(const std::u16string& path) { return path.find(u'\\') == std::u16string::npos; }

// The full path of key + subKey; false for a handle that names no key.
bool Resolve(HKEY key, LPCWSTR subKey, std::u16string& path)
{
    if (const char16_t* root = RootName(key)) {
        path = root;
    } else {
        auto k = qv::HandleTable::Instance().GetAs<RegKey>(key);
        if (!k)
            return false;
        path = k->path;
    }
    if (subKey) {
        std::u16string part;
        for (const char16_t* p = subKey;; ++p) {
            if (*p == u'\\' || *p == 0) {
                if (!part.empty())
                    path += u"\\" + part;
                part.clear();
                if (*p == 0)
                    break;
            } else {
                part += *p;
            }
        }
    }
    return true;
}

bool KeyExists(const IniDocument& doc, const std::u16string& path) { return IsRoot(path) || doc.HasSection(path); }

// Lists the direct subkeys of path in section order, once each whatever the letter case, in the
// spelling first met. Deeper names count too: for HKEY_USERS\A the section HKEY_USERS\A\B\C yields
// B even with no section for HKEY_USERS\A\B.
std::vector<std::u16string> Children(const IniDocument& doc, const std::u16string& path)
{
    std::u16string prefix = Fold(path + u"\\");
    std::vector<std::u16string> out, folded;
    for (const auto& name : doc.SectionNames()) {
        std::u16string f = Fold(name);
        if (f.compare(0, prefix.size(), prefix) != 0 || f.size() == prefix.size())
            continue;
        // A position measured on the folded prefix is used on the unfolded name, which relies on
        // Fold keeping the length of a text.
        size_t cut = name.find(u'\\', prefix.size());
        std::u16string child =
            name.substr(prefix.size(), cut == std::u16string::npos ? std::u16string::npos : cut - prefix.size());
        std::u16string fc = Fold(child);
        bool seen = false;
        for (const auto& s : folded)
            seen = seen || s == fc;
        if (!seen) {
            folded.push_back(fc);
            out.push_back(child);
        }
    }
    return out;
}

// Null and empty names both mean the default value, stored under @; RegEnumValueW turns it back
// into an empty name.
std::u16string ValueName(LPCWSTR name) { return (!name || !*name) ? std::u16string(u"@") : std::u16string(name); }

// Writes a value as text that names its own type: 31 as REG_DWORD becomes dword:0000001f, ab as
// REG_SZ becomes sz:ab, and the REG_BINARY bytes 0A FF become hex(3):0a,ff. A REG_DWORD not four
// bytes long, or a string with an odd byte count, falls through to hex, so its size survives.
std::u16string Encode(DWORD type, const BYTE* data, DWORD size)
{
    static const char16_t hex[] = u"0123456789abcdef";
    if (type == REG_DWORD && size == 4) {
        DWORD v;
        memcpy(&v, data, 4);
        std::u16string s = u"dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            s += hex[(v >> shift) & 15];
        return s;
    }
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && size % 2 == 0) {
        std::u16string text(reinterpret_cast<const char16_t*>(data), size / 2);
        // Cuts at the first null, so the terminator, which callers may or may not count in size,
        // stays out of the file; Decode puts one back.
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
        // Texts the INI form would change (line breaks, blanks at either end) go as bytes.
        bool plain = text.find_first_of(u"\r\n") == std::u16string::npos &&
                     (text.empty() || (text.back() != u' ' && text.back() != u'\t'));
        // REG_EXPAND_SZ goes on to hex, where the type number is kept. A leading blank needs no
        // test above because sz: stands in front of it.
        if (plain && type == REG_SZ)
            return u"sz:" + text;
    }
    std::u16string s = u"hex(";
    for (char c : std::to_string(type))
        s += char16_t(c);
    s += u"):";
    for (DWORD i = 0; i < size; ++i) {
        if (i)
            s += u',';
        s += hex[data[i] >> 4];
        s += hex[data[i] & 15];
    }
    return s;
}

bool Decode(const std::u16string& text, DWORD& type, std::vector<BYTE>& bytes)
{
    bytes.clear();
    if (text.rfind(u"dword:", 0) == 0) {
        DWORD v = 0;
        for (size_t i = 6; i < text.size(); ++i) {
            char16_t c = text[i];
            int d = c >= u'0' && c <= u'9'   ? c - u'0'
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                             : -1;
            if (d < 0)
                return false;
            v = v << 4 | DWORD(d);
        }
        type = REG_DWORD;
        bytes.resize(4);
        memcpy(bytes.data(), &v, 4);
        return true;
    }
    if (text.rfind(u"sz:", 0) == 0) {
        type = REG_SZ;
        std::u16string s = text.substr(3);
        s += u'\0';
        bytes.resize(s.size() * 2);
        memcpy(bytes.data(), s.data(), bytes.size());
        return true;
    }
    if (text.rfind(u"hex(", 0) == 0) {
        size_t close = text.find(u"):");
        if (close == std::u16string::npos)
            return false;
        type = 0;
        for (size_t i = 4; i < close; ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return false;
            type = type * 10 + DWORD(text[i] - u'0');
        }
        // Holds the first digit of a pair, or -1 between pairs. A digit left over at the end makes
        // the text invalid: 0a,f is refused.
        int hi = -1;
        for (size_t i = close + 2; i < text.size(); ++i) {
            char16_t c = text[i];
            if (c == u',')
                continue;
            int d = c >= u'0' && c <= u'9'   ? c - u'0'
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                             : -1;
            if (d < 0)
                return false;
            if (hi < 0) {
                hi = d;
            } else {
                bytes.push_back(BYTE(hi << 4 | d));
                hi = -1;
            }
        }
        return hi < 0;
    }
    return false;
}

// Runs one read-modify-write of the file. A callback that returns false leaves the file alone
// without this counting as a failed write, so callers carry their own code out in rc.
bool Change(const std::function<bool(IniDocument&)>& change)
{
    CreateDirectoryW(u"config", nullptr);
    return qv::settings::ChangeProfile(kFile, change);
}

// The outcome of ReadProfile is not passed on, so callers preset their locals to the not-found
// answer.
void Read(const std::function<void(const IniDocument&)>& read)
{
    qv::settings::ReadProfile(kFile, [&](const IniDocument& doc, bool) { read(doc); });
}

HKEY NewHandle(const std::u16string& path)
{
    auto k = std::make_shared<RegKey>();
    k->path = path;
    return qv::HandleTable::Instance().Add(k);
}

// Puts the full length in *size even when the data does not fit: six stored bytes with room for
// four give ERROR_MORE_DATA and 6, so the caller can allocate and ask again. A null data is a pure
// size query.
LONG AnswerBytes(const std::vector<BYTE>& bytes, LPBYTE data, LPDWORD size)
{
    if (!size)
        return data ? LONG(ERROR_INVALID_PARAMETER) : LONG(ERROR_SUCCESS);
    DWORD room = *size;
    *size = DWORD(bytes.size());
    if (!data)
        return ERROR_SUCCESS;
    if (room < bytes.size())
        return ERROR_MORE_DATA;
    memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    std::u16string path;
    if (!Resolve(key, subKey, path))
        return ERROR_INVALID_HANDLE;
    bool exists = false;
    Read([&](const IniDocument& doc) { exists = KeyExists(doc, path); });
    if (!exists)
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

// Opens the key, or creates it with its missing parents. The existence test runs inside the
// change, so it and the creation see the same document. A bare root skips the file and counts as
// opened.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                     LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    std::u16string path;
    if (!Resolve(key, subKey, path))
        return ERROR_INVALID_HANDLE;
    bool created = false;
    if (!IsRoot(path)) {
        bool ok = Change([&](IniDocument& doc) {
            if (doc.HasSection(path))
                return false;
            // Every level becomes a key of its own, so enumerating the parents finds it.
            for (size_t cut = path.find(u'\\'); cut != std::u16string::npos; cut = path.find(u'\\', cut + 1))
                if (cut + 1 < path.size() && !doc.HasSection(path.substr(0, cut)) && !IsRoot(path.substr(0, cut)))
                    doc.ReplaceSection(path.substr(0, cut), {});
            doc.ReplaceSection(path, {});
            created = true;
            return true;
        });
        if (!ok)
            return LONG(GetLastError());
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

// Closing a root succeeds and does nothing. The type check comes before Remove so that a handle of
// another kind is not closed.
LONG RegCloseKey(HKEY key)
{
    if (RootName(key))
        return ERROR_SUCCESS;
    auto& table = qv::HandleTable::Instance();
    if (!table.GetAs<RegKey>(key) || !table.Remove(key))
        return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key)
{
    std::u16string path;
    // Every change is on disk when its call returns.
    return Resolve(key, nullptr, path) ? LONG(ERROR_SUCCESS) : LONG(ERROR_INVALID_HANDLE);
}

// The section is checked inside the change, because setting a value through a handle whose key was
// deleted meanwhile must not bring the key back.
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    std::u16string path;
    if (!Resolve(key, nullptr, path))
        return ERROR_INVALID_HANDLE;
    if (IsRoot(path))
        return ERROR_ACCESS_DENIED;
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    std::u16string encoded = Encode(type, data, size);
    LONG rc = ERROR_SUCCESS;
    bool ok = Change([&](IniDocument& doc) {
        if (!doc.HasSection(path)) {
            rc = ERROR_KEY_DELETED;
            return false;
        }
        doc.SetValue(path, ValueName(name), encoded);
        return true;
    });
    return ok ? rc : LONG(GetLastError());
}

// A missing key, a missing value and text that Decode refuses all answer ERROR_FILE_NOT_FOUND. The
// type is filled in before the size check, so it arrives with ERROR_MORE_DATA too.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    std::u16string path;
    if (!Resolve(key, nullptr, path))
        return ERROR_INVALID_HANDLE;
    std::optional<std::u16string> text;
    Read([&](const IniDocument& doc) { text = doc.Value(path, ValueName(name)); });
    DWORD t;
    std::vector<BYTE> bytes;
    if (!text || !Decode(*text, t, bytes))
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = t;
    return AnswerBytes(bytes, data, size);
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name)
{
    std::u16string path;
    if (!Resolve(key, nullptr, path))
        return ERROR_INVALID_HANDLE;
    LONG rc = ERROR_SUCCESS;
    bool ok = Change([&](IniDocument& doc) {
        if (!doc.Value(path, ValueName(name))) {
            rc = ERROR_FILE_NOT_FOUND;
            return false;
        }
        doc.DeleteKey(path, ValueName(name));
        return true;
    });
    return ok ? rc : LONG(GetLastError());
}

namespace {

// Refuses a key with subkeys unless withSubkeys is set. A key counts as found if it has a section
// or if only deeper sections imply it.
LONG DeleteKey(HKEY key, LPCWSTR subKey, bool withSubkeys)
{
    std::u16string path;
    if (!Resolve(key, subKey, path))
        return ERROR_INVALID_HANDLE;
    if (IsRoot(path) || !subKey || !*subKey)
        return ERROR_ACCESS_DENIED;
    LONG rc = ERROR_SUCCESS;
    bool ok = Change([&](IniDocument& doc) {
        auto children = Children(doc, path);
        if (!doc.HasSection(path) && children.empty()) {
            rc = ERROR_FILE_NOT_FOUND;
            return false;
        }
        if (!children.empty() && !withSubkeys) {
            rc = ERROR_ACCESS_DENIED;
            return false;
        }
        // Subkeys at any depth share this prefix, while a sibling such as App2 does not begin with
        // App\. The key's own section lacks the trailing backslash and is deleted separately.
        std::u16string prefix = Fold(path + u"\\");
        for (const auto& name : doc.SectionNames())
            if (Fold(name).compare(0, prefix.size(), prefix) == 0)
                doc.DeleteSection(name);
        doc.DeleteSection(path);
        return true;
    });
    return ok ? rc : LONG(GetLastError());
}

} // namespace

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) { return DeleteKey(key, subKey, false); }

LONG SHDeleteKeyW(HKEY key, LPCWSTR subKey) { return DeleteKey(key, subKey, true); }

// The subkey list is rebuilt for each call, so an index holds only while no subkey is added or
// deleted. On input *nameSize counts the terminator, on output it does not: child ab needs 3 and
// returns 2.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR keyClass, LPDWORD classSize,
                   LPFILETIME lastWrite)
{
    std::u16string path;
    if (!Resolve(key, nullptr, path))
        return ERROR_INVALID_HANDLE;
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> children;
    Read([&](const IniDocument& doc) { children = Children(doc, path); });
    if (index >= children.size())
        return ERROR_NO_MORE_ITEMS;
    const auto& child = children[index];
    if (*nameSize < child.size() + 1)
        return ERROR_MORE_DATA;
    std::copy(child.begin(), child.end(), name);
    name[child.size()] = 0;
    *nameSize = DWORD(child.size());
    if (keyClass && classSize && *classSize)
        keyClass[0] = 0;
    if (classSize)
        *classSize = 0;
    if (lastWrite)
        *lastWrite = FILETIME {0, 0};
    return ERROR_SUCCESS;
}

// The name is delivered, and *nameSize set to its length, before the data is checked. A caller
// that retries after ERROR_MORE_DATA for the data must therefore set *nameSize again.
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize)
{
    std::u16string path;
    if (!Resolve(key, nullptr, path))
        return ERROR_INVALID_HANDLE;
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> names;
    std::optional<std::u16string> text;
    Read([&](const IniDocument& doc) {
        names = doc.KeyNames(path);
        if (index < names.size())
            text = doc.Value(path, names[index]);
    });
    if (index >= names.size())
        return ERROR_NO_MORE_ITEMS;
    std::u16string n = names[index] == u"@" ? std::u16string() : names[index];
    if (*nameSize < n.size() + 1)
        return ERROR_MORE_DATA;
    std::copy(n.begin(), n.end(), name);
    name[n.size()] = 0;
    *nameSize = DWORD(n.size());
    DWORD t = REG_NONE;
    std::vector<BYTE> bytes;
    if (text)
        Decode(*text, t, bytes);
    if (type)
        *type = t;
    return AnswerBytes(bytes, data, dataSize);
}
