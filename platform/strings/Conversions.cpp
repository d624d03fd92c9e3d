/*
 * Converts text between GBK, UTF-8 and UTF-16 for the Windows-style calls, the Qv helpers and the
 * CW2A and CA2W classes. The four qvcp converters work in one pass: they count the units the whole
 * input needs while writing no more than fit, so one routine serves for measuring and for
 * converting. GBK goes through two tables built when non-ASCII text first needs them and then only
 * read. The callers add their own policy on top: which page, which flags, how invalid input is
 * reported, and buffers sized from the most output one input unit can give.
 */
#include "platform/Conversions.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/Log.h"
#include "platform/strings/CodePages.h"

namespace qvcp {
namespace {

// GBK as two tables, read once from glibc's CP936 converter: the decode table by lead and trail
// byte and the encode table by UTF-16 unit. Tables make every conversion thread-safe and cheap; an
// iconv descriptor could not be shared between threads.
struct GbkTables
{
    // The sizes follow from the byte ranges: 0xFE - 0x81 + 1 = 126 leads and 0xFE - 0x40 + 1 = 191
    // trails. The pair B0 A1 sits at [0x2F][0x61].
    uint16_t dec[126][191]; // [lead - 0x81][trail - 0x40]; 0: no character
    // One-byte and two-byte codes share the field without clashing, since a two-byte code is at
    // least 0x8140.
    uint16_t enc[65536];    // GBK code (lead << 8 | trail, or a single byte >= 0x80); 0: unmappable
    bool ok = false;
};

// Fills both tables by asking iconv for one character at a time. When a converter cannot be opened
// the zeroed tables are returned, so lookups find nothing and text takes the unmappable path.
GbkTables* BuildTables()
{
    auto* t = new GbkTables();
    std::memset(t->dec, 0, sizeof t->dec);
    std::memset(t->enc, 0, sizeof t->enc);
    iconv_t in = iconv_open("UTF-16LE", "CP936");
    iconv_t out = iconv_open("CP936", "UTF-16LE");
    if (in == (iconv_t)-1 || out == (iconv_t)-1) {
        QvLog("Conversions: iconv has no CP936 converter; non-ASCII text becomes '?'");
        if (in != (iconv_t)-1)
            iconv_close(in);
        if (out != (iconv_t)-1)
            iconv_close(out);
        return t;
    }
    // Answers 0 unless the bytes give exactly one UTF-16 unit. UTF-16LE names its byte order, so
    // iconv adds no byte order mark and ol falls from 4 to 2 on success. The state is reset first
    // so that a refused pair cannot affect the next.
    auto decode = [&](const unsigned char* src, size_t n) -> int {
        char16_t u[2] = {0, 0};
        char* ip = reinterpret_cast<char*>(const_cast<unsigned char*>(src));
        char* op = reinterpret_cast<char*>(u);
        size_t il = n, ol = sizeof u;
        iconv(in, nullptr, nullptr, nullptr, nullptr);
        if (iconv(in, &ip, &il, &op, &ol) == (size_t)-1 || il != 0 || ol != 2)
            return 0;
        return u[0];
    };
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            unsigned char pair[2] = {(unsigned char)lead, (unsigned char)trail};
            int u = decode(pair, 2);
            if (u != 0)
                t->dec[lead - 0x81][trail - 0x40] = uint16_t(u);
        }
    }
    unsigned char euro = 0x80;
    int euroUnit = decode(&euro, 1);
    // The encoder's own choice decides where one character has two GBK codes.
    auto encode = [&](char16_t u) -> uint16_t {
        unsigned char b[4] = {0, 0, 0, 0};
        char* ip = reinterpret_cast<char*>(&u);
        char* op = reinterpret_cast<char*>(b);
        size_t il = 2, ol = sizeof b;
        iconv(out, nullptr, nullptr, nullptr, nullptr);
        if (iconv(out, &ip, &il, &op, &ol) == (size_t)-1)
            return 0;
        size_t n = sizeof b - ol;
        if (n == 1 && b[0] >= 0x80)
            return b[0];
        if (n == 2)
            return uint16_t(b[0] << 8 | b[1]);
        return 0;
    };
    // Only characters the decode table holds are asked for; a second code for the same character
    // finds enc already set.
    for (int lead = 0; lead < 126; ++lead)
        for (int trail = 0; trail < 191; ++trail)
            if (uint16_t u = t->dec[lead][trail]; u >= 0x80 && t->enc[u] == 0)
                t->enc[u] = encode(u);
    if (euroUnit >= 0x80)
        t->enc[euroUnit] = encode(char16_t(euroUnit));
    iconv_close(in);
    iconv_close(out);
    t->ok = true;
    return t;
}

// The static is initialised once even when threads race to it, and the tables are never freed, so
// they stay usable while other statics are destroyed.
const GbkTables& Tables()
{
    static const GbkTables* t = BuildTables();
    return *t;
}

} // namespace

// Each unit uses up at least one byte, so n units of room are enough; CA2W relies on that. bad is
// set but not cleared here, so the caller clears it first.
int GbkToUtf16(const char* s, int n, char16_t* out, int outCap, bool* bad)
{
    int o = 0;
    int i = 0;
    // ASCII runs need no table.
    while (i < n && (unsigned char)s[i] < 0x80) {
        if (o < outCap)
            out[o] = char16_t((unsigned char)s[i]);
        ++o;
        ++i;
    }
    if (i == n)
        return o;
    const GbkTables& t = Tables();
    while (i < n) {
        unsigned char b = (unsigned char)s[i];
        char16_t u;
        if (b < 0x80) {
            u = b;
            ++i;
        } else if (b == 0x80) {
            u = 0x20AC;
            ++i;
        } else if (IsGbkLead(b) && i + 1 < n && (unsigned char)s[i + 1] >= 0x40 && (unsigned char)s[i + 1] <= 0xFE &&
                   t.dec[b - 0x81][(unsigned char)s[i + 1] - 0x40] != 0) {
            u = t.dec[b - 0x81][(unsigned char)s[i + 1] - 0x40];
            i += 2;
        } else {
            // Consumes one byte only, so the byte after a bad lead is looked at afresh: 81 20
            // gives ? and a space. A lead at the end of the input also gives ?.
            u = u'?';
            if (bad)
                *bad = true;
            ++i;
        }
        if (o < outCap)
            out[o] = u;
        ++o;
    }
    return o;
}

// Fetches the tables only when a unit beyond ASCII turns up. A two-byte code can be cut in half at
// outCap; a result above outCap tells the caller so.
int Utf16ToGbk(const char16_t* s, int n, char* out, int outCap, const char* defaultChar, int defaultLen, bool* bad)
{
    int o = 0;
    auto put = [&](unsigned char c) {
        if (o < outCap)
            out[o] = char(c);
        ++o;
    };
    const GbkTables* t = nullptr;
    for (int i = 0; i < n; ++i) {
        char16_t u = s[i];
        if (u < 0x80) {
            put((unsigned char)u);
            continue;
        }
        if (!t)
            t = &Tables();
        uint16_t g = t->enc[u];
        if (g == 0) {
            if (bad)
                *bad = true;
            // A surrogate pair stands for one character and gets one default character.
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
                ++i;
            for (int k = 0; k < defaultLen; ++k)
                put((unsigned char)defaultChar[k]);
        } else if (g < 0x100) {
            put((unsigned char)g);
        } else {
            put((unsigned char)(g >> 8));
            put((unsigned char)(g & 0xFF));
        }
    }
    return o;
}

// Checks each sequence while decoding it: E2 82 AC gathers 2, then 0x82, then 0x20AC. No input
// yields more units than it has bytes, as four bytes make two units and a bad byte makes one;
// callers size their buffers by this.
int Utf8ToUtf16(const char* s, int n, char16_t* out, int outCap, bool* bad)
{
    int o = 0;
    auto put = [&](char16_t u) {
        if (o < outCap)
            out[o] = u;
        ++o;
    };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    int i = 0;
    while (i < n) {
        unsigned char b = p[i];
        if (b < 0x80) {
            put(b);
            ++i;
            continue;
        }
        int need;
        uint32_t cp;
        unsigned char lo = 0x80, hi = 0xBF; // bounds of the second byte (no overlongs, no surrogates)
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            if (bad)
                *bad = true;
            put(0xFFFD);
            ++i;
            continue;
        }
        int j = i + 1;
        bool okSeq = true;
        for (int k = 0; k < need; ++k, ++j) {
            unsigned char c = j < n ? p[j] : 0;
            unsigned char l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
            if (j >= n || c < l || c > h) {
                okSeq = false;
                break;
            }
            cp = cp << 6 | (c & 0x3F);
        }
        if (!okSeq) {
            // The maximal valid prefix is replaced by one U+FFFD.
            if (bad)
                *bad = true;
            put(0xFFFD);
            // j is at the byte that broke the sequence, which is then tried as a start of its own:
            // E2 82 41 gives U+FFFD and A.
            i = j;
            continue;
        }
        i = j;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give
            // DE00.
            cp -= 0x10000;
            put(char16_t(0xD800 | (cp >> 10)));
            put(char16_t(0xDC00 | (cp & 0x3FF)));
        } else {
            put(char16_t(cp));
        }
    }
    return o;
}

// A unit costs at most three bytes, since a pair takes four for its two units; QvToUtf8 sizes its
// buffer by this. A lone surrogate is written as U+FFFD, also three bytes.
int Utf16ToUtf8(const char16_t* s, int n, char* out, int outCap, bool* bad)
{
    int o = 0;
    auto put = [&](uint32_t c) {
        if (o < outCap)
            out[o] = char(c);
        ++o;
    };
    for (int i = 0; i < n; ++i) {
        uint32_t cp = s[i];
        if (cp < 0x80) {
            put(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
            } else {
                if (bad)
                    *bad = true;
                cp = 0xFFFD;
            }
        }
        if (cp < 0x800) {
            put(0xC0 | (cp >> 6));
            put(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            put(0xE0 | (cp >> 12));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        } else {
            put(0xF0 | (cp >> 18));
            put(0x80 | ((cp >> 12) & 0x3F));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        }
    }
    return o;
}

} // namespace qvcp

namespace {

enum class Page
{
    Gbk,
    Utf8,
    Unknown
};

// The system pages all mean GBK, in step with GetACP and GetOEMCP. Unknown is refused by the two
// Windows-style calls, while CW2A and CA2W treat it as GBK.
Page PageOf(UINT cp)
{
    switch (cp) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_MACCP:
    case CP_THREAD_ACP:
    case 936: return Page::Gbk;
    case CP_UTF8: return Page::Utf8;
    default: return Page::Unknown;
    }
}

} // namespace

// A cbSrc of -1 includes the terminator: ab gives 3, whereas a cbSrc of 2 gives 2 and writes no
// terminator. A cchDst of 0 asks for the size. Invalid input is judged before the size, so a size
// query with MB_ERR_INVALID_CHARS can fail too. When the buffer is too small, dst has already been
// filled to its end.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, LPWSTR dst, int cchDst)
{
    Page page = PageOf(codePage);
    if (page == Page::Unknown || !src || cbSrc == 0 || cbSrc < -1 || cchDst < 0 || (cchDst > 0 && !dst) ||
        (dst && static_cast<const void*>(dst) == static_cast<const void*>(src))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags & ~DWORD(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    int n = cbSrc == -1 ? int(std::strlen(src)) + 1 : cbSrc;
    bool bad = false;
    int cap = cchDst;
    int need = page == Page::Gbk ? qvcp::GbkToUtf16(src, n, dst, cap, &bad) : qvcp::Utf8ToUtf16(src, n, dst, cap, &bad);
    if (bad && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (cchDst == 0)
        return need;
    if (need > cchDst) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return need;
}

// WC_ERR_INVALID_CHARS acts for UTF-8 only; for GBK the caller learns of replaced characters
// through usedDefaultChar, which is set even when the buffer proves too small.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchSrc, LPSTR dst, int cbDst, LPCSTR defaultChar,
                        LPBOOL usedDefaultChar)
{
    Page page = PageOf(codePage);
    if (page == Page::Unknown || !src || cchSrc == 0 || cchSrc < -1 || cbDst < 0 || (cbDst > 0 && !dst) ||
        (dst && static_cast<const void*>(dst) == static_cast<const void*>(src))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // UTF-8 takes neither a default character nor the flag that reports it.
    if (page == Page::Utf8 && (defaultChar || usedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags & ~DWORD(WC_NO_BEST_FIT_CHARS | WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    int n = cchSrc;
    if (n == -1) {
        n = 0;
        while (src[n])
            ++n;
        ++n;
    }
    bool bad = false;
    int need;
    if (page == Page::Gbk) {
        char def[2] = {'?', 0};
        int defLen = 1;
        if (defaultChar && defaultChar[0]) {
            def[0] = defaultChar[0];
            // The second byte counts only after a lead byte; otherwise one byte is used.
            if (qvcp::IsGbkLead((unsigned char)def[0]) && defaultChar[1]) {
                def[1] = defaultChar[1];
                defLen = 2;
            }
        }
        need = qvcp::Utf16ToGbk(src, n, dst, cbDst, def, defLen, &bad);
        if (usedDefaultChar)
            *usedDefaultChar = bad ? TRUE : FALSE;
    } else {
        need = qvcp::Utf16ToUtf8(src, n, dst, cbDst, &bad);
        if (bad && (flags & WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    }
    if (cbDst == 0)
        return need;
    if (need > cbDst) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return need;
}

UINT GetACP() { return 936; }
UINT GetOEMCP() { return 936; }
BOOL IsDBCSLeadByte(BYTE b) { return qvcp::IsGbkLead(b) ? TRUE : FALSE; }

// A negative length means the text ends at its null; a given length keeps nulls inside the text.
// Three bytes a unit are reserved and the string is then cut to what was written.
std::string QvToUtf8(const char16_t* s, int length)
{
    if (!s)
        return std::string();
    if (length < 0) {
        length = 0;
        while (s[length])
            ++length;
    }
    std::string r;
    r.resize(size_t(length) * 3);
    int n = qvcp::Utf16ToUtf8(s, length, r.data(), int(r.size()), nullptr);
    r.resize(size_t(n));
    return r;
}

std::string QvToUtf8(const CString& s) { return QvToUtf8(s.GetString(), s.GetLength()); }

// One unit per byte is enough room. The length goes to ReleaseBuffer because the converter adds no
// terminator.
CString QvFromUtf8(std::string_view s)
{
    CString r;
    int n = int(s.size());
    char16_t* p = r.GetBuffer(n);
    int len = qvcp::Utf8ToUtf16(s.data(), n, p, n, nullptr);
    r.ReleaseBuffer(len);
    return r;
}

std::u16string QvUtf8ToU16(std::string_view s)
{
    std::u16string r(s.size(), u'\0');
    int len = qvcp::Utf8ToUtf16(s.data(), int(s.size()), r.data(), int(r.size()), nullptr);
    r.resize(size_t(len));
    return r;
}

// m_null tells a null source from an empty one, as both leave m_s empty. Four bytes per unit cover
// both pages: GBK needs at most two, UTF-8 three.
CW2A::CW2A(LPCWSTR s, UINT codePage) : m_null(s == nullptr)
{
    if (!s)
        return;
    int n = 0;
    while (s[n])
        ++n;
    if (n == 0)
        return;
    char* p = m_s.GetBuffer(n * 4);
    int len = PageOf(codePage) == Page::Utf8 ? qvcp::Utf16ToUtf8(s, n, p, n * 4, nullptr)
                                             : qvcp::Utf16ToGbk(s, n, p, n * 4, "?", 1, nullptr);
    m_s.ReleaseBuffer(len);
}

// Bad bytes are replaced without a report, since no bad flag is passed.
CA2W::CA2W(LPCSTR s, UINT codePage) : m_null(s == nullptr)
{
    if (!s)
        return;
    int n = int(std::strlen(s));
    if (n == 0)
        return;
    char16_t* p = m_s.GetBuffer(n);
    int len =
        PageOf(codePage) == Page::Utf8 ? qvcp::Utf8ToUtf16(s, n, p, n, nullptr) : qvcp::GbkToUtf16(s, n, p, n, nullptr);
    m_s.ReleaseBuffer(len);
}
