/*
 * Splits a URL into scheme, user name, password, host, port, path and extra info, without decoding
 * or checking characters. The parser works on offsets into a local copy: it finds the scheme, then
 * the authority after "//", then where the path and the query or fragment begin. Once the whole
 * URL has parsed, Give hands out each part, as a pointer into the caller's text or as a copy.
 * Failures return FALSE with the reason in SetLastError.
 */
#include <string>

#include "platform/LastError.h"
#include "platform/Log.h"
#include "platform/WinInet.h"

namespace {

struct Scheme
{
    const char16_t* name;
    INTERNET_SCHEME scheme;
    INTERNET_PORT port;
};

// Names must be lower case, since the lookup lowers the URL's scheme before comparing. Port 0
// stands for a scheme with no default port.
const Scheme kSchemes[] = {
    {u"http", INTERNET_SCHEME_HTTP, 80},     {u"https", INTERNET_SCHEME_HTTPS, 443}, {u"ftp", INTERNET_SCHEME_FTP, 21},
    {u"gopher", INTERNET_SCHEME_GOPHER, 70}, {u"file", INTERNET_SCHEME_FILE, 0},     {u"news", INTERNET_SCHEME_NEWS, 0},
    {u"mailto", INTERNET_SCHEME_MAILTO, 0},
};

// One part of the answer: a pointer into the caller's text, or a copy into its buffer.
bool Give(const char16_t* whole, size_t start, size_t count, LPWSTR& out, DWORD& length)
{
    // A zero length means the caller does not want this part, so neither field is touched.
    if (length == 0)
        return true;
    // The pointer leads into the caller's URL, so the part has no terminator of its own: the
    // length alone marks its end.
    if (!out) {
        out = const_cast<LPWSTR>(whole + start);
        length = DWORD(count);
        return true;
    }
    // The size reported on failure counts the terminator, the length on success does not:
    // "example.com" asks for 12 and then reports 11.
    if (length < count + 1) {
        length = DWORD(count + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = whole[start + i];
    out[count] = 0;
    length = DWORD(count);
    return true;
}

} // namespace

BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSW c)
{
    if (!url || !c || c->dwStructSize != sizeof(URL_COMPONENTSW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (flags & (ICU_DECODE | ICU_ESCAPE)) {
        QvLog("InternetCrackUrl: decoding and escaping are not offered");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string s = urlLength ? std::u16string(url, urlLength) : std::u16string(url);
    size_t colon = s.find(u':');
    if (colon == std::u16string::npos || colon == 0) {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    std::u16string name;
    for (size_t i = 0; i < colon; ++i) {
        char16_t ch = s[i];
        name += (ch >= u'A' && ch <= u'Z') ? char16_t(ch - u'A' + u'a') : ch;
    }
    const Scheme* k = nullptr;
    for (const Scheme& x : kSchemes)
        if (name == x.name)
            k = &x;
    if (!k) {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    // Offsets rather than substrings, because Give needs positions that hold in the caller's text
    // too.
    size_t hostStart = colon + 1, hostEnd, userStart = 0, userEnd = 0, passStart = 0, passEnd = 0;
    bool hasUser = false, hasPass = false;
    INTERNET_PORT port = k->port;
    if (s.compare(colon + 1, 2, u"//") == 0) {
        size_t a = colon + 3;
        size_t e = s.find_first_of(u"/?#", a);
        if (e == std::u16string::npos)
            e = s.size();
        // The last @ before the path ends the credentials and the first colon splits them, so in
        // "u:p@q@host" the password is "p@q".
        size_t at = s.rfind(u'@', e - 1);
        if (at != std::u16string::npos && at >= a && at < e) {
            hasUser = true;
            userStart = a;
            size_t pc = s.find(u':', a);
            if (pc != std::u16string::npos && pc < at) {
                userEnd = pc;
                hasPass = true;
                passStart = pc + 1;
                passEnd = at;
            } else {
                userEnd = at;
            }
            a = at + 1;
        }
        hostStart = a;
        hostEnd = e;
        size_t bracket = s.rfind(u']', e - 1);
        size_t pc = s.rfind(u':', e - 1);
        // A colon before the closing bracket belongs to an IPv6 address: "[::1]" has no port,
        // "[::1]:8080" has one.
        if (pc != std::u16string::npos && pc >= a && (bracket == std::u16string::npos || bracket < a || pc > bracket)) {
            hostEnd = pc;
            uint32_t v = 0;
            if (pc + 1 == e) {
                SetLastError(ERROR_INTERNET_INVALID_URL);
                return FALSE;
            }
            for (size_t i = pc + 1; i < e; ++i) {
                // Testing v before each multiplication keeps it at 655359 or less, so a long run
                // of digits cannot wrap round. The test after the loop catches a last digit that
                // goes over, as in 65536.
                if (s[i] < u'0' || s[i] > u'9' || v > 65535) {
                    SetLastError(ERROR_INTERNET_INVALID_URL);
                    return FALSE;
                }
                v = v * 10 + uint32_t(s[i] - u'0');
            }
            if (v > 65535) {
                SetLastError(ERROR_INTERNET_INVALID_URL);
                return FALSE;
            }
            port = INTERNET_PORT(v);
        }
        if (hostEnd == hostStart && k->scheme != INTERNET_SCHEME_FILE) {
            SetLastError(ERROR_INTERNET_INVALID_URL);
            return FALSE;
        }
    } else {
        // mailto:, news: and the like have no authority: all of it is the path.
        hostEnd = hostStart;
    }
    size_t pathStart = hostEnd;
    if (hostEnd != hostStart || s.compare(colon + 1, 2, u"//") == 0) {
        pathStart = s.find_first_of(u"/?#", hostStart);
        if (pathStart == std::u16string::npos)
            pathStart = s.size();
    }
    size_t extra = s.find_first_of(u"?#", pathStart);
    if (extra == std::u16string::npos)
        extra = s.size();
    // Parts point into the caller's text, not into s, which is gone after the return.
    const char16_t* w = url;
    c->nScheme = k->scheme;
    c->nPort = port;
    if (!Give(w, 0, colon, c->lpszScheme, c->dwSchemeLength) ||
        !Give(w, hostStart, hostEnd - hostStart, c->lpszHostName, c->dwHostNameLength) ||
        !Give(w, userStart, hasUser ? userEnd - userStart : 0, c->lpszUserName, c->dwUserNameLength) ||
        !Give(w, passStart, hasPass ? passEnd - passStart : 0, c->lpszPassword, c->dwPasswordLength) ||
        !Give(w, pathStart, extra - pathStart, c->lpszUrlPath, c->dwUrlPathLength) ||
        !Give(w, extra, s.size() - extra, c->lpszExtraInfo, c->dwExtraInfoLength))
        return FALSE;
    return TRUE;
}
