/*
 * Encrypts secrets with the Windows data protection API and reads them back, as raw bytes or as
 * hexadecimal text. Both readers try UnprotectSecret first and differ in their fallback: a setting
 * is returned as stored, a password goes through CCommonFun::DeEncrypt.
 */
#include "quotaris/shell/SavedSecret.h"

#include <cstring>

#include "platform/DataProtection.h"
#include "tickvault/CommonFun.h"

namespace {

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

std::vector<BYTE> ProtectSecret(const CString& plain)
{
    // Two bytes per character and no terminator: "ab" becomes 4 bytes.
    std::vector<BYTE> bytes((size_t)plain.GetLength() * 2);
    if (!bytes.empty())
        std::memcpy(bytes.data(), (const WCHAR*)plain, bytes.size());
    DATA_BLOB in {(DWORD)bytes.size(), bytes.data()};
    DATA_BLOB out {0, nullptr};
    std::vector<BYTE> blob;
    if (CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        // The system allocates the output, so it is copied and then released with LocalFree; if
        // encryption fails the result stays empty.
        blob.assign(out.pbData, out.pbData + out.cbData);
        LocalFree(out.pbData);
    }
    std::fill(bytes.begin(), bytes.end(), 0);
    return blob;
}

bool UnprotectSecret(const BYTE* data, size_t length, CString& plain)
{
    if (data == nullptr || length == 0)
        return false;
    std::vector<BYTE> copy(data, data + length);
    DATA_BLOB in {(DWORD)copy.size(), copy.data()};
    DATA_BLOB out {0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    // An odd byte count cannot be UTF-16 text and counts as failure; plain is then left untouched,
    // but the buffer is still freed.
    const bool whole = out.cbData % 2 == 0;
    if (whole)
        plain = CString(reinterpret_cast<const WCHAR*>(out.pbData), (int)(out.cbData / 2));
    std::memset(out.pbData, 0, out.cbData);
    LocalFree(out.pbData);
    return whole;
}

CString ProtectSecretHex(const CString& plain)
{
    if (plain.IsEmpty())
        return CString();
    static const char16_t digits[] = u"0123456789ABCDEF";
    CString hex;
    for (BYTE b : ProtectSecret(plain)) {
        // High half first: byte 0xA7 becomes "A7", the order ReadSecretSetting expects.
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

CString ReadSecretSetting(const CString& stored)
{
    std::vector<BYTE> bytes;
    bool hex = stored.GetLength() % 2 == 0 && !stored.IsEmpty();
    for (int i = 0; hex && i < stored.GetLength(); i += 2) {
        const int hi = HexDigit(stored[i]);
        const int lo = HexDigit(stored[i + 1]);
        if (hi < 0 || lo < 0)
            hex = false;
        else
            bytes.push_back(BYTE(hi * 16 + lo));
    }
    CString plain;
    // Hex-looking plain text survives: "1234" parses to two bytes, fails to decrypt and is
    // returned unchanged.
    if (hex && UnprotectSecret(bytes.data(), bytes.size(), plain))
        return plain;
    return stored;
}

CString ReadSavedPassword(const BYTE* data, size_t length)
{
    CString plain;
    if (UnprotectSecret(data, length, plain))
        return plain;
    // The fallback takes whole 8-byte blocks only: 24 bytes are decoded, 20 give an empty string.
    if (data == nullptr || length == 0 || length % 8 != 0)
        return CString();
    return CCommonFun::DeEncrypt(reinterpret_cast<const char*>(data), (int)length);
}
