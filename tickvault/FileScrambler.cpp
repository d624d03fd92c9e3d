/*
 * Applies a four-byte running XOR key to bytes and turns a stored file into text. A constructor
 * settles the key: the default one takes the profile setting if ParseKey accepts it, else the
 * built-in values. Apply then works through the bytes and moves the key on as it goes.
 * ReadScrambledText makes a fresh object for its file, so the key starts at position zero.
 */
#include "tickvault/FileScrambler.h"

#include <cstring>
#include <vector>

#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "tickvault/Profile.h"

namespace {

// The shipped files are a few hundred kilobytes; anything far larger is not one of them.
const ULONGLONG kLargestFile = 64u << 20;

int HexDigit(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

void CFileScrambler::GetDefault(uint8_t key[4], uint8_t step[4])
{
    // Built in place rather than kept as one readable constant.
    key[0] = 0x6B;
    key[1] = uint8_t(key[0] ^ 0x44);
    key[2] = 0xD3;
    key[3] = uint8_t(key[2] - 0x7B);
    step[0] = 0x17;
    step[1] = 0x3B;
    step[2] = 0x61;
    step[3] = 0x0D;
}

bool CFileScrambler::ParseKey(const CString& text, uint8_t key[4], uint8_t step[4])
{
    CString t = text;
    t.Trim();
    if (t.GetLength() != 16)
        return false;
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) {
        const int hi = HexDigit(t[2 * i]);
        const int lo = HexDigit(t[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = uint8_t(hi * 16 + lo);
    }
    // Both outputs are written only once all 16 digits have passed, so a refused text leaves them
    // as they were.
    std::memcpy(key, bytes, 4);
    std::memcpy(step, bytes + 4, 4);
    return true;
}

CFileScrambler::CFileScrambler()
{
    // Set before the profile is opened, so a failed open or an empty setting still leaves a usable
    // key.
    GetDefault(m_key, m_step);
    CProfile profile;
    if (profile.OpenReadOnly(0, u"\\SysParam") != 0)
        return;
    CString stored;
    profile.Read(u"FileScrambleKey", stored);
    profile.Close();
    if (!stored.IsEmpty() && !ParseKey(stored, m_key, m_step)) {
        QvLog("file scrambler: the setting FileScrambleKey is not 16 hexadecimal digits; the default is used");
        GetDefault(m_key, m_step);
    }
}

CFileScrambler::CFileScrambler(const uint8_t key[4], const uint8_t step[4])
{
    std::memcpy(m_key, key, 4);
    std::memcpy(m_step, step, 4);
}

void CFileScrambler::Apply(uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i, ++m_pos) {
        const size_t j = m_pos % 4;
        data[i] ^= m_key[j];
        // Each key byte moves on after its own use and wraps at 256: key byte 0x10 with step 0x05
        // masks positions 0, 4 and 8 with 0x10, 0x15 and 0x1A.
        m_key[j] = uint8_t(m_key[j] + m_step[j]);
    }
}

bool ReadScrambledText(LPCWSTR path, CString& text)
{
    std::vector<uint8_t> buffer;
    size_t length = 0;
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
            return false;
        const ULONGLONG size = file.GetLength();
        if (size > kLargestFile) {
            QvLog("file scrambler: %s has %llu bytes, more than any shipped file; not read",
                  QvToUtf8(CString(path)).c_str(), (unsigned long long)size);
            return false;
        }
        length = (size_t)size;
        // The spare zero bytes end the ANSI text, which is read as a C string below.
        buffer.assign(length + 2, 0);
        if (length > 0 && file.Read(buffer.data(), (UINT)length) != (UINT)length)
            return false;
        file.Close();
    } catch (CException* e) {
        e->Delete();
        return false;
    }

    CFileScrambler().Apply(buffer.data(), length);
    CString result;
    if (length >= 2 && buffer[0] == 0xFF && buffer[1] == 0xFE) {
        const size_t units = (length - 2) / 2;
        std::u16string wide(units, u'\0');
        std::memcpy(wide.data(), buffer.data() + 2, units * 2);
        result = CString(wide.c_str());
    } else
        result = CString(CStringA((const char*)buffer.data()));
    // The caller's text is replaced even when the check below fails. For 100 bytes, at least 30
    // characters must come out.
    text = result;
    // A rough check that the whole file became text: a wrong key gives zero bytes early on.
    return (long long)text.GetLength() >= (long long)(length / 2) - 20;
}
