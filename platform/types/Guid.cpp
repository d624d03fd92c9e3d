/*
 * Creates random GUIDs and converts GUIDs to and from text. ParseBare and WriteBare handle the 36
 * characters without braces, and the public functions add or check the braces and the terminator
 * around them. The first three fields pass through a byte array with the high byte first, as the
 * digits are written, so the text does not depend on the machine's byte order. Parsing fills a
 * local GUID, and the caller's is written only once the whole text has passed.
 */
#include "platform/Guid.h"

#include <sys/random.h>

#include <random>

namespace {

int HexValue(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads exactly 36 characters 8-4-4-4-12.
bool ParseBare(const WCHAR* t, GUID* out)
{
    static const int kGroups[5] = {8, 4, 4, 4, 12};
    BYTE bytes[16];
    int b = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0) {
            if (*t != u'-')
                return false;
            ++t;
        }
        for (int i = 0; i < kGroups[g]; i += 2) {
            int hi = HexValue(t[0]);
            // The second digit is read only if the first was valid, so a text that ends early is
            // not read past its terminator.
            int lo = hi < 0 ? -1 : HexValue(t[1]);
            if (hi < 0 || lo < 0)
                return false;
            bytes[b++] = BYTE(hi << 4 | lo);
            t += 2;
        }
    }
    // Either ending is accepted so that one parser serves both forms; the callers check which one
    // it was.
    if (*t != 0 && *t != u'}')
        return false;
    out->Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
    out->Data2 = WORD(bytes[4] << 8 | bytes[5]);
    out->Data3 = WORD(bytes[6] << 8 | bytes[7]);
    std::memcpy(out->Data4, bytes + 8, 8);
    return true;
}

void WriteBare(REFGUID g, WCHAR* o)
{
    static const char kHex[] = "0123456789ABCDEF";
    BYTE bytes[16] = {BYTE(g.Data1 >> 24), BYTE(g.Data1 >> 16), BYTE(g.Data1 >> 8), BYTE(g.Data1),
                      BYTE(g.Data2 >> 8),  BYTE(g.Data2),       BYTE(g.Data3 >> 8), BYTE(g.Data3)};
    std::memcpy(bytes + 8, g.Data4, 8);
    int k = 0;
    for (int i = 0; i < 16; ++i) {
        // Dashes before these bytes give 32 + 4 = 36 characters. No terminator is written.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            o[k++] = u'-';
        o[k++] = WCHAR(kHex[bytes[i] >> 4]);
        o[k++] = WCHAR(kHex[bytes[i] & 15]);
    }
}

} // namespace

HRESULT CoCreateGuid(GUID* guid)
{
    if (!guid)
        return E_INVALIDARG;
    BYTE r[16];
    // A failed or short read is replaced whole: all 16 bytes are drawn again.
    if (getrandom(r, sizeof r, 0) != ssize_t(sizeof r)) {
        std::random_device rd;
        for (BYTE& x : r)
            x = BYTE(rd());
    }
    // Only the high bits are forced: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
    r[6] = BYTE((r[6] & 0x0F) | 0x40); // version 4
    r[8] = BYTE((r[8] & 0x3F) | 0x80); // variant 10
    guid->Data1 = DWORD(r[0]) << 24 | DWORD(r[1]) << 16 | DWORD(r[2]) << 8 | r[3];
    guid->Data2 = WORD(r[4] << 8 | r[5]);
    guid->Data3 = WORD(r[6] << 8 | r[7]);
    std::memcpy(guid->Data4, r + 8, 8);
    return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buf, int cch)
{
    // 36 characters, two braces and the terminator make 39.
    if (!buf || cch < 39)
        return 0;
    buf[0] = u'{';
    WriteBare(guid, buf + 1);
    buf[37] = u'}';
    buf[38] = 0;
    return 39;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    GUID g;
    // The order matters: text[38] may be read only after text[37] proved to be a brace and not the
    // terminator.
    if (!text || text[0] != u'{' || !ParseBare(text + 1, &g) || text[37] != u'}' || text[38] != 0)
        return CO_E_CLASSSTRING;
    *clsid = g;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) { return CLSIDFromString(text, iid); }

CString QvGuidToString(REFGUID guid, bool braces)
{
    WCHAR buf[40];
    if (braces) {
        StringFromGUID2(guid, buf, 40);
        // The length 38 leaves out the terminator that is counted in the 39.
        return CString(buf, 38);
    }
    WriteBare(guid, buf);
    return CString(buf, 36);
}

bool QvGuidFromString(LPCWSTR text, GUID* guid)
{
    if (!text || !guid)
        return false;
    GUID g;
    if (text[0] == u'{') {
        if (!ParseBare(text + 1, &g) || text[37] != u'}' || text[38] != 0)
            return false;
    } else if (!ParseBare(text, &g) || text[36] != 0) {
        return false;
    }
    *guid = g;
    return true;
}
