/*
 * Turns text into Blowfish-encrypted hex digits and back, and cuts a token out of '&'-separated
 * text. Encrypt and DeEncrypt fetch the key through GetCipherKey on each call, so a changed key
 * takes effect at once and both directions must run under the same one. Bad input or a cipher
 * failure gives an empty string, not an error.
 */
#include <mutex>
#include <vector>

#include "platform/Blowfish.h"
#include "platform/Conversions.h"
#include "platform/Log.h"
#include "tickvault/CommonFun.h"
#include "tickvault/Profile.h"

namespace {

const char kDefaultCipherKey[] = "qnwtkebj4173";

std::mutex g_keyLock;
CStringA g_keyOverride;

bool MakeCipher(CBlowfish& bf)
{
    const CStringA key = CCommonFun::GetCipherKey();
    return bf.SetKey((const uint8_t*)(const char*)key, (size_t)key.GetLength());
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void CCommonFun::SetCipherKey(const char* key)
{
    std::lock_guard<std::mutex> hold(g_keyLock);
    g_keyOverride = key != nullptr ? key : "";
}

// The override wins over the stored key, and the default comes last. An override is returned
// without the length test that the stored key gets.
CStringA CCommonFun::GetCipherKey()
{
    {
        std::lock_guard<std::mutex> hold(g_keyLock);
        if (!g_keyOverride.IsEmpty())
            return g_keyOverride;
    }
    CProfile profile;
    if (profile.OpenReadOnly(0, u"\\SysParam") == 0) {
        CString stored;
        profile.Read(u"TextCipherKey", stored);
        profile.Close();
        const CStringA key = CStringA(stored);
        if (key.GetLength() >= CBlowfish::MinKeySize && key.GetLength() <= CBlowfish::MaxKeySize)
            return key;
        if (!stored.IsEmpty())
            QvLog("text cipher: the stored key has an unusable length; the default key is used");
    }
    return CStringA(kDefaultCipherKey);
}

CString CCommonFun::Encrypt(const char* text)
{
    if (text == nullptr)
        return CString();
    const size_t len = strlen(text);
    // Rounded up to whole 8-byte blocks with zeros: 5 characters become 8 bytes and then 16 hex
    // digits.
    std::vector<uint8_t> data((len + 7) / 8 * 8, 0);
    if (len == 0)
        return CString();
    memcpy(data.data(), text, len);
    CBlowfish bf;
    if (!MakeCipher(bf) || !bf.Encrypt(data.data(), data.size()))
        return CString();
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string hex;
    hex.reserve(data.size() * 2);
    for (uint8_t b : data) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return CString(hex.c_str());
}

CString CCommonFun::DeEncrypt(const char* hex, int length)
{
    if (hex == nullptr || length <= 0 || length % 8 != 0)
        return CString();
    std::vector<uint8_t> data(((size_t)length / 2 + 7) / 8 * 8, 0);
    for (int i = 0; i < length; i += 2) {
        const int hi = HexValue(hex[i]);
        // The second digit is read only after a valid first one, so text that ends before `length`
        // stops at its NUL.
        const int lo = hi < 0 ? -1 : HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return CString(); // not cipher text
        data[i / 2] = uint8_t(hi * 16 + lo);
    }
    CBlowfish bf;
    if (!MakeCipher(bf) || !bf.Decrypt(data.data(), data.size()))
        return CString();
    // Cuts off the zero padding. A text of exactly 8 characters has none, so the search is bounded
    // by the buffer size.
    const size_t end = strnlen((const char*)data.data(), data.size());
    return CString(CStringA((const char*)data.data(), (int)end));
}

// Gives the second and third fields: "a&b&c&d" becomes "b&c". A field counts only when an '&'
// closes it, so "a&b&c" gives "b&" and "a&b" gives "&".
CString CCommonFun::GetToken(CString text)
{
    const int first = text.Find(u'&');
    if (first < 0)
        return CString();
    const int second = text.Find(u'&', first + 1);
    CString a, b;
    if (second >= 0) {
        a = text.Mid(first + 1, second - first - 1);
        const int third = text.Find(u'&', second + 1);
        if (third >= 0)
            b = text.Mid(second + 1, third - second - 1);
    }
    CString token;
    token.Format(u"%s&%s", (const WCHAR*)a, (const WCHAR*)b);
    return token;
}
