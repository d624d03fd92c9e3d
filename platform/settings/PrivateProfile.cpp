/*
 * Implements the private-profile calls on top of the IniDocument that ReadProfile and
 * ChangeProfile lend to a callback. Readers copy what they need inside the callback and only
 * afterwards unquote, convert or cut it for the caller. Writers edit the document in the callback
 * and return whether there is anything to save; returning false leaves the file alone and still
 * counts as success. The struct calls store bytes as hex text with a checksum, through the same
 * string writer.
 */
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Profile.h"
#include "platform/settings/ProfileStore.h"

using qv::settings::IniDocument;

namespace {

// Null and empty both become an empty string, so code that must tell them apart has to test the
// pointer itself.
std::u16string Str(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// One string into the caller's buffer, cut to size - 1.
DWORD AnswerString(const std::u16string& s, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    // One unit is held back for the zero: "abcdef" into a size of 4 gives "abc" and answers 3.
    size_t n = std::min<size_t>(s.size(), size - 1);
    std::copy(s.begin(), s.begin() + long(n), buffer);
    buffer[n] = 0;
    return DWORD(n);
}

// A zero-separated list ended by a second zero; cut lists answer size - 2.
DWORD AnswerList(const std::vector<std::u16string>& items, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    size_t at = 0;
    for (const auto& item : items) {
        // The last unit is reserved for the second zero. With size 6 and items "ab" and "cd", the
        // first leaves at = 3; the second needs 3 + 2 + 1 = 6, more than 5, so room is 4 - 3 = 1.
        // The buffer then holds "ab", zero, "c", zero, zero, and the answer is 4.
        if (at + item.size() + 1 > size - 1) {
            // Cut: as much of this item as fits, then the two zeros.
            size_t room = at < size - 2 ? size - 2 - at : 0;
            std::copy(item.begin(), item.begin() + long(room), buffer + at);
            buffer[size - 2] = 0;
            buffer[size - 1] = 0;
            return size - 2;
        }
        std::copy(item.begin(), item.end(), buffer + at);
        at += item.size();
        buffer[at++] = 0;
    }
    buffer[at] = 0;
    // With no items there is no item zero before the closing one, so both are written here; size
    // is at least 2 by now.
    if (at == 0)
        buffer[1] = 0;
    return DWORD(at);
}

// Strips one matching pair, so blanks inside the quotes survive. A lone quote or a mixed pair
// stays as it is.
std::u16string Unquote(std::u16string v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::u16string TrimTrailingBlanks(std::u16string s)
{
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.pop_back();
    return s;
}

// A value occupies one line of the file; text after a break would be read back as a line of its
// own.
std::u16string OneLine(LPCWSTR value)
{
    std::u16string v = Str(value);
    size_t cut = v.find_first_of(u"\r\n");
    if (cut != std::u16string::npos) {
        QvLog("settings: a value with a line break was cut before it");
        v.resize(cut);
    }
    return v;
}

// Sets the last error itself. Callers that test other arguments first with || skip this call, and
// so the error, when one of those is null.
bool NoFile(LPCWSTR fileName)
{
    if (fileName && *fileName)
        return false;
    SetLastError(ERROR_INVALID_PARAMETER);
    return true;
}

} // namespace

// Given a file name, a null section lists the section names and a null key lists that section's
// keys; the default plays no part in either.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName)
{
    if (NoFile(fileName))
        return AnswerString(TrimTrailingBlanks(Str(defaultValue)), buffer, size);
    if (!section) {
        std::vector<std::u16string> names;
        qv::settings::ReadProfile(fileName, [&](const IniDocument& doc, bool) { names = doc.SectionNames(); });
        return AnswerList(names, buffer, size);
    }
    if (!key) {
        std::vector<std::u16string> names;
        qv::settings::ReadProfile(fileName, [&](const IniDocument& doc, bool) { names = doc.KeyNames(section); });
        return AnswerList(names, buffer, size);
    }
    std::optional<std::u16string> value;
    bool exists = false;
    qv::settings::ReadProfile(fileName, [&](const IniDocument& doc, bool e) {
        exists = e;
        value = doc.Value(section, key);
    });
    // A key that is present with an empty value answers the empty string, not the default.
    DWORD n = AnswerString(value ? Unquote(*value) : TrimTrailingBlanks(Str(defaultValue)), buffer, size);
    // Set after the read, so it replaces any error left by it. A missing key in an existing file
    // still reports ERROR_SUCCESS.
    SetLastError(value ? ERROR_SUCCESS : exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return n;
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName)
{
    if (!section || !key || NoFile(fileName))
        return UINT(defaultValue);
    std::optional<std::u16string> value;
    qv::settings::ReadProfile(fileName, [&](const IniDocument& doc, bool) { value = doc.Value(section, key); });
    if (!value)
        return UINT(defaultValue);
    std::u16string v = Unquote(*value);
    // Here an empty value does give the default, unlike in the string call. Text without leading
    // digits does not: "abc" gives 0 and "12abc" gives 12.
    if (v.empty())
        return UINT(defaultValue);
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+'))
        negative = v[i++] == u'-';
    // Unsigned arithmetic wraps modulo 2^32: "4294967297" gives 1, and "-5" gives 4294967291, the
    // same bits as -5.
    uint32_t result = 0;
    while (i < v.size() && v[i] >= u'0' && v[i] <= u'9')
        result = result * 10 + uint32_t(v[i++] - u'0');
    return negative ? UINT(0u - result) : UINT(result);
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName)
{
    // The empty list still puts its closing zeros into the buffer.
    if (!section || NoFile(fileName))
        return AnswerList({}, buffer, size);
    std::vector<std::u16string> lines;
    qv::settings::ReadProfile(fileName, [&](const IniDocument& doc, bool) { lines = doc.SectionLines(section); });
    return AnswerList(lines, buffer, size);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName)
{
    return GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, size, fileName);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName)
{
    // Tested before the file name, so this form succeeds without one.
    if (!section && !key && !value)
        return TRUE; // the system's "flush the cache": every write is on disk already
    if (!section || NoFile(fileName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string s = section, k = Str(key), v = OneLine(value);
    bool ok = qv::settings::ChangeProfile(fileName, [&](IniDocument& doc) {
        if (!key) {
            // Nothing to delete: returning false avoids a rewrite, and the caller still gets TRUE.
            if (!doc.HasSection(s))
                return false;
            doc.DeleteSection(s);
        } else if (!value) {
            if (!doc.Value(s, k))
                return false;
            doc.DeleteKey(s, k);
        } else {
            doc.SetValue(s, k, v);
        }
        return true;
    });
    return ok ? TRUE : FALSE;
}

BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName)
{
    if (!section || NoFile(fileName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::u16string> list;
    // Each item ends with a zero and an empty item ends the list: "a=1", zero, "b=2", zero, zero
    // gives two. The step uses the length before OneLine may shorten the item, so p lands on the
    // next one.
    for (const char16_t* p = lines; p && *p;) {
        std::u16string item(p);
        p += item.size() + 1;
        list.push_back(OneLine(item.c_str()));
    }
    std::u16string s = section;
    bool ok = qv::settings::ChangeProfile(fileName, [&](IniDocument& doc) {
        // Null deletes the section with its header; an empty list keeps the header, or creates it,
        // with no key lines below.
        if (!lines) {
            if (!doc.HasSection(s))
                return false;
            doc.DeleteSection(s);
        } else {
            doc.ReplaceSection(s, list);
        }
        return true;
    });
    return ok ? TRUE : FALSE;
}

BOOL WritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPCVOID data, UINT size, LPCWSTR fileName)
{
    // Null data deletes the key, as a null value does in the string call.
    if (!data)
        return WritePrivateProfileStringW(section, key, nullptr, fileName);
    static const char16_t hex[] = u"0123456789ABCDEF";
    std::u16string text;
    text.reserve(size_t(size) * 2 + 2);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The sum is kept modulo 256 and appended as one more pair of digits: bytes 01 FF add up to
    // 0x100, so the text is "01FF00".
    uint8_t sum = 0;
    for (UINT i = 0; i < size; ++i) {
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 15];
        sum = uint8_t(sum + bytes[i]);
    }
    text += hex[sum >> 4];
    text += hex[sum & 15];
    return WritePrivateProfileStringW(section, key, text.c_str(), fileName);
}

BOOL GetPrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data, UINT size, LPCWSTR fileName)
{
    if (!section || !key || !data || NoFile(fileName))
        return FALSE;
    std::optional<std::u16string> value;
    qv::settings::ReadProfile(fileName, [&](const IniDocument& doc, bool) { value = doc.Value(section, key); });
    if (!value) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const std::u16string& v = *value;
    // Two digits for each byte plus two for the sum, so the size asked for must match the stored
    // one exactly: 2 bytes need 6 digits.
    if (v.size() != size_t(size) * 2 + 2) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        return -1;
    };
    // The one extra byte receives the stored sum.
    std::vector<uint8_t> bytes(size_t(size) + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int hi = digit(v[2 * i]), lo = digit(v[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        bytes[i] = uint8_t(hi << 4 | lo);
    }
    uint8_t sum = 0;
    for (UINT i = 0; i < size; ++i)
        sum = uint8_t(sum + bytes[i]);
    if (sum != bytes[size]) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // The caller's memory is touched only after length, digits and sum have all passed, so a
    // failed call leaves it unchanged.
    std::copy(bytes.begin(), bytes.begin() + size, static_cast<uint8_t*>(data));
    return TRUE;
}
