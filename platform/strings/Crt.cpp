/*
 * Supplies wide and narrow C runtime calls under their Windows names, with wide text in 16-bit
 * units. Templates over the character type hold the shared logic, and many of the named functions
 * only bind them to a type, a range or a mask. Text to integer runs in two steps: ParseInteger
 * reads sign and magnitude in 64 bits, then SignedResult or UnsignedResult clamps to the wanted
 * type. The bounded copies share one size check, and the comparisons share one loop with optional
 * case folding. FormatTo at the end copies out what FormatArgs built.
 */
#include "platform/Crt.h"

#include <QChar>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "platform/strings/TextChars.h"

namespace {

template <typename Ch> bool IsParseSpace(Ch c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// 99 lies above any permitted base, so a non-digit, the terminator included, ends the digit loop
// without a test of its own.
int DigitValue(unsigned c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'z')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z')
        return int(c - 'A' + 10);
    return 99;
}

// strtol's grammar: white space, sign, optional 0x / 0 by base, digits. Returns the magnitude
// (saturated), the sign and where parsing stopped (the start when no digit was read).
template <typename Ch> struct Parsed
{
    uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;
    const Ch* end;
};

// Null text or an impossible base gives magnitude 0 with end at s, which the callers turn into 0.
// end also stays at s when blanks or a sign were read but no digit.
template <typename Ch> Parsed<Ch> ParseInteger(const Ch* s, int base)
{
    Parsed<Ch> r;
    r.end = s;
    if (!s || base < 0 || base == 1 || base > 36)
        return r;
    const Ch* p = s;
    while (IsParseSpace(*p))
        ++p;
    if (*p == '-' || *p == '+') {
        r.negative = *p == '-';
        ++p;
    }
    // The prefix counts only with a hex digit behind it: 0xg reads as 0 and stops at x. The tests
    // run left to right, so p[2] is not read when the text ends sooner.
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(unsigned(p[2])) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }
    const Ch* digits = p;
    for (;; ++p) {
        int d = DigitValue(unsigned(*p));
        if (d >= base)
            break;
        // Asks beforehand whether magnitude * base + d would pass UINT64_MAX. After an overflow
        // the remaining digits are still consumed, so end lands behind the whole number.
        if (r.magnitude > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) {
            r.overflow = true;
            r.magnitude = UINT64_MAX;
        } else if (!r.overflow) {
            r.magnitude = r.magnitude * uint64_t(base) + uint64_t(d);
        }
    }
    if (p != digits)
        r.end = p;
    return r;
}

template <typename T, typename Ch> T SignedResult(const Parsed<Ch>& r, T lo, T hi)
{
    if (r.negative) {
        if (r.overflow || r.magnitude > uint64_t(hi) + 1)
            return lo;
        // Taking 1 off before the cast and again after it keeps the lowest value in range:
        // magnitude 9223372036854775808 becomes -9223372036854775807 - 1. A magnitude of 0, from
        // -0, wraps to -1 and comes out as 0.
        return T(0 - int64_t(r.magnitude - 1) - 1);
    }
    if (r.overflow || r.magnitude > uint64_t(hi))
        return hi;
    return T(r.magnitude);
}

// The range check is on the magnitude, and a minus then wraps: -1 gives 4294967295 for a 32-bit
// ULONG.
template <typename T, typename Ch> T UnsignedResult(const Parsed<Ch>& r, T hi)
{
    if (r.overflow || r.magnitude > uint64_t(hi))
        return hi;
    return r.negative ? T(0 - r.magnitude) : T(r.magnitude);
}

// strtod's grammar over ASCII, without the process locale.
template <typename Ch> double ParseDouble(const Ch* s, const Ch** end)
{
    // Set first so that the early returns report that nothing was read.
    if (end)
        *end = s;
    if (!s)
        return 0.0;
    const Ch* p = s;
    while (IsParseSpace(*p))
        ++p;
    bool neg = false;
    if (*p == '-' || *p == '+') {
        neg = *p == '-';
        ++p;
    }
    // from_chars reads char only and takes neither leading blanks nor a plus sign, so those are
    // skipped above and candidate characters are copied here. The letters let inf, infinity and
    // nan through. The copy may take too much: for 1.5abc it holds 1.5a, and from_chars decides
    // where the number ends.
    char buf[128];
    int n = 0;
    const Ch* q = p;
    while (n < int(sizeof buf) - 1 && *q > 0 && *q < 0x80 &&
           ((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E' || *q == '+' || *q == '-' ||
            (*q | 0x20) == 'i' || (*q | 0x20) == 'n' || (*q | 0x20) == 'f' || (*q | 0x20) == 't' ||
            (*q | 0x20) == 'y' || (*q | 0x20) == 'a')) {
        buf[n++] = char(*q++);
    }
    double v = 0.0;
    auto r = std::from_chars(buf, buf + n, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument || r.ptr == buf)
        return 0.0;
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves v alone: huge values become infinity, tiny ones zero, as strtod.
        bool tiny = false;
        for (const char* c = buf; c < r.ptr; ++c)
            if (*c == 'e' || *c == 'E')
                tiny = c[1] == '-';
        v = tiny ? 0.0 : HUGE_VAL;
    }
    // Each buffer char came from one unit, so an offset in buf holds from p too: 3 for 1.5abc.
    if (end)
        *end = p + (r.ptr - buf);
    return neg ? -v : v;
}

// Digits come out lowest first and are reversed into buf. The caller must provide the room: a
// 64-bit value in radix 2 can need 65 units with the terminator. A bad radix gives an empty text.
template <typename Ch> Ch* ToText(uint64_t magnitude, bool negative, Ch* buf, int radix)
{
    if (!buf)
        return buf;
    if (radix < 2 || radix > 36) {
        buf[0] = 0;
        return buf;
    }
    char tmp[72];
    int n = 0;
    do {
        tmp[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % unsigned(radix)];
        magnitude /= unsigned(radix);
    } while (magnitude);
    int o = 0;
    if (negative)
        buf[o++] = '-';
    while (n)
        buf[o++] = Ch(tmp[--n]);
    buf[o] = 0;
    return buf;
}

// Only radix 10 shows a minus; others show the bit pattern, and the mask cuts the sign extension
// back to the type's width: _itow(-1, buf, 16) gives ffffffff, not sixteen f. Negating as unsigned
// also holds for INT64_MIN.
template <typename Ch> Ch* SignedToText(int64_t v, Ch* buf, int radix, uint64_t unsignedMask)
{
    if (radix == 10 && v < 0)
        return ToText(uint64_t(0) - uint64_t(v), true, buf, radix);
    return ToText(uint64_t(v) & unsignedMask, false, buf, radix);
}

template <typename Ch> size_t Length(const Ch* s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// Copies whole or not at all, except under _TRUNCATE. With size 4 and abcd, a plain copy empties
// dst and returns ERANGE, while _TRUNCATE leaves abc and returns STRUNCATE.
template <typename Ch> errno_t CopyBounded(Ch* dst, size_t size, const Ch* src, size_t count)
{
    if (!dst || size == 0)
        return EINVAL;
    if (!src) {
        dst[0] = 0;
        return EINVAL;
    }
    size_t n = 0;
    size_t max = count == _TRUNCATE ? size - 1 : count;
    while (n < max && src[n])
        ++n;
    if (n >= size) {
        dst[0] = 0;
        return ERANGE;
    }
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[i];
    dst[n] = 0;
    if (count == _TRUNCATE && src[n] != 0)
        return STRUNCATE;
    return 0;
}

// dst must hold a terminator within size. CopyBounded empties only the tail when it fails, so
// dst[0] is cleared as well: adding def to abc in 6 units leaves three for the four needed, and
// dst ends up empty.
template <typename Ch> errno_t AppendBounded(Ch* dst, size_t size, const Ch* src)
{
    if (!dst || size == 0)
        return EINVAL;
    size_t have = 0;
    while (have < size && dst[have])
        ++have;
    if (have == size || !src) {
        dst[0] = 0;
        return EINVAL;
    }
    errno_t e = CopyBounded(dst + have, size - have, src, Length(src));
    if (e)
        dst[0] = 0;
    return e;
}

// Equal units that are null end the comparison, so SIZE_MAX serves as no limit. Going through the
// unsigned type makes bytes from 0x80 up sort after ASCII even where char is signed.
template <typename Ch> int CompareUnits(const Ch* a, const Ch* b, size_t count, bool fold)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t x = fold ? qvtext::FoldCase(a[i]) : uint32_t(std::make_unsigned_t<Ch>(a[i]));
        uint32_t y = fold ? qvtext::FoldCase(b[i]) : uint32_t(std::make_unsigned_t<Ch>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        if (!a[i])
            return 0;
    }
    return 0;
}

} // namespace

int _wtoi(const WCHAR* s) { return SignedResult<int>(ParseInteger(s, 10), INT_MIN, INT_MAX); }
LONG _wtol(const WCHAR* s) { return SignedResult<LONG>(ParseInteger(s, 10), INT32_MIN, INT32_MAX); }
__int64 _wtoi64(const WCHAR* s) { return SignedResult<__int64>(ParseInteger(s, 10), INT64_MIN, INT64_MAX); }
double _wtof(const WCHAR* s) { return ParseDouble<WCHAR>(s, nullptr); }
__int64 _atoi64(const char* s) { return SignedResult<__int64>(ParseInteger(s, 10), INT64_MIN, INT64_MAX); }
double QvAtof(const char* s) { return ParseDouble<char>(s, nullptr); }

LONG wcstol(const WCHAR* s, WCHAR** end, int base)
{
    auto r = ParseInteger(s, base);
    if (end)
        *end = const_cast<WCHAR*>(r.end);
    return SignedResult<LONG>(r, INT32_MIN, INT32_MAX);
}

ULONG wcstoul(const WCHAR* s, WCHAR** end, int base)
{
    auto r = ParseInteger(s, base);
    if (end)
        *end = const_cast<WCHAR*>(r.end);
    return UnsignedResult<ULONG>(r, UINT32_MAX);
}

__int64 _wcstoi64(const WCHAR* s, WCHAR** end, int base)
{
    auto r = ParseInteger(s, base);
    if (end)
        *end = const_cast<WCHAR*>(r.end);
    return SignedResult<__int64>(r, INT64_MIN, INT64_MAX);
}

ULONGLONG _wcstoui64(const WCHAR* s, WCHAR** end, int base)
{
    auto r = ParseInteger(s, base);
    if (end)
        *end = const_cast<WCHAR*>(r.end);
    return UnsignedResult<ULONGLONG>(r, UINT64_MAX);
}

__int64 _strtoi64(const char* s, char** end, int base)
{
    auto r = ParseInteger(s, base);
    if (end)
        *end = const_cast<char*>(r.end);
    return SignedResult<__int64>(r, INT64_MIN, INT64_MAX);
}

double wcstod(const WCHAR* s, WCHAR** end)
{
    const WCHAR* e = s;
    double v = ParseDouble<WCHAR>(s, &e);
    if (end)
        *end = const_cast<WCHAR*>(e);
    return v;
}

WCHAR* _itow(int value, WCHAR* buf, int radix) { return SignedToText<WCHAR>(value, buf, radix, UINT32_MAX); }
WCHAR* _ltow(LONG value, WCHAR* buf, int radix) { return SignedToText<WCHAR>(value, buf, radix, UINT32_MAX); }
WCHAR* _ultow(ULONG value, WCHAR* buf, int radix) { return ToText<WCHAR>(value, false, buf, radix); }
WCHAR* _i64tow(__int64 value, WCHAR* buf, int radix) { return SignedToText<WCHAR>(value, buf, radix, UINT64_MAX); }
WCHAR* _ui64tow(ULONGLONG value, WCHAR* buf, int radix) { return ToText<WCHAR>(value, false, buf, radix); }
char* _itoa(int value, char* buf, int radix) { return SignedToText<char>(value, buf, radix, UINT32_MAX); }
char* _ltoa(LONG value, char* buf, int radix) { return SignedToText<char>(value, buf, radix, UINT32_MAX); }
char* _i64toa(__int64 value, char* buf, int radix) { return SignedToText<char>(value, buf, radix, UINT64_MAX); }

size_t wcslen(const WCHAR* s) { return Length(s); }
size_t wcsnlen(const WCHAR* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n])
        ++n;
    return n;
}
WCHAR* wcscpy(WCHAR* dst, const WCHAR* src)
{
    size_t i = 0;
    for (; src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return dst;
}
// Fills the rest of count with nulls, and writes no terminator when src has count units or more.
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t count)
{
    size_t i = 0;
    for (; i < count && src[i]; ++i)
        dst[i] = src[i];
    for (; i < count; ++i)
        dst[i] = 0;
    return dst;
}
WCHAR* wcscat(WCHAR* dst, const WCHAR* src)
{
    wcscpy(dst + Length(dst), src);
    return dst;
}
int wcscmp(const WCHAR* a, const WCHAR* b) { return CompareUnits(a, b, SIZE_MAX, false); }
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) { return CompareUnits(a, b, count, false); }
int _wcsicmp(const WCHAR* a, const WCHAR* b) { return CompareUnits(a, b, SIZE_MAX, true); }
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count) { return CompareUnits(a, b, count, true); }
// The match is tested before the terminator, so looking for 0 finds the end of the text.
const WCHAR* wcschr(const WCHAR* s, WCHAR c)
{
    for (;; ++s) {
        if (*s == c)
            return s;
        if (!*s)
            return nullptr;
    }
}
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c)
{
    const WCHAR* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (!*s)
            return found;
    }
}
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* sub)
{
    size_t n = Length(sub);
    if (n == 0)
        return s;
    for (; *s; ++s) {
        size_t i = 0;
        // The end of s needs no check of its own: its null differs from each sub[i] below n.
        while (i < n && s[i] == sub[i])
            ++i;
        if (i == n)
            return s;
    }
    return nullptr;
}
WCHAR* _wcsupr(WCHAR* s)
{
    qvtext::ToUpper(s, int(Length(s)));
    return s;
}
WCHAR* _wcslwr(WCHAR* s)
{
    qvtext::ToLower(s, int(Length(s)));
    return s;
}

// A null src skips Length, and CopyBounded then answers EINVAL.
errno_t wcscpy_s(WCHAR* dst, size_t size, const WCHAR* src)
{
    return CopyBounded(dst, size, src, src ? Length(src) : 0);
}
errno_t wcsncpy_s(WCHAR* dst, size_t size, const WCHAR* src, size_t count)
{
    return CopyBounded(dst, size, src, count);
}
errno_t wcscat_s(WCHAR* dst, size_t size, const WCHAR* src) { return AppendBounded(dst, size, src); }
errno_t strcpy_s(char* dst, size_t size, const char* src) { return CopyBounded(dst, size, src, src ? Length(src) : 0); }
errno_t strncpy_s(char* dst, size_t size, const char* src, size_t count) { return CopyBounded(dst, size, src, count); }
errno_t strcat_s(char* dst, size_t size, const char* src) { return AppendBounded(dst, size, src); }

int _stricmp(const char* a, const char* b) { return CompareUnits(a, b, SIZE_MAX, true); }
int _strnicmp(const char* a, const char* b, size_t count) { return CompareUnits(a, b, count, true); }
char* _strupr(char* s)
{
    qvtext::ToUpper(s, int(Length(s)));
    return s;
}
char* _strlwr(char* s)
{
    qvtext::ToLower(s, int(Length(s)));
    return s;
}

int lstrlenW(const WCHAR* s) { return s ? int(Length(s)) : 0; }
int lstrlenA(const char* s) { return s ? int(Length(s)) : 0; }
WCHAR* lstrcpyW(WCHAR* dst, const WCHAR* src)
{
    if (!dst || !src)
        return nullptr;
    return wcscpy(dst, src);
}
// count includes the terminator: 3 with abcd gives ab. A count of 0 writes nothing and returns
// dst.
WCHAR* lstrcpynW(WCHAR* dst, const WCHAR* src, int count)
{
    if (!dst || !src || count <= 0)
        return count == 0 ? dst : nullptr;
    int i = 0;
    for (; i < count - 1 && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return dst;
}
WCHAR* lstrcatW(WCHAR* dst, const WCHAR* src)
{
    if (!dst || !src)
        return nullptr;
    return wcscat(dst, src);
}
int lstrcmpW(const WCHAR* a, const WCHAR* b)
{
    // Null arguments compare as empty text, so null equals an empty string.
    static const WCHAR kEmpty = 0;
    return CompareUnits(a ? a : &kEmpty, b ? b : &kEmpty, SIZE_MAX, false);
}
int lstrcmpiW(const WCHAR* a, const WCHAR* b)
{
    static const WCHAR kEmpty = 0;
    return CompareUnits(a ? a : &kEmpty, b ? b : &kEmpty, SIZE_MAX, true);
}

int iswspace(WCHAR c) { return qvtext::IsSpace(c) ? 1 : 0; }
// Tested one unit at a time, so half of a surrogate pair is not a letter.
int iswalpha(WCHAR c) { return QChar::isLetter(char32_t(c)) ? 1 : 0; }
WCHAR towupper(WCHAR c)
{
    qvtext::ToUpper(&c, 1);
    return c;
}
WCHAR towlower(WCHAR c)
{
    qvtext::ToLower(&c, 1);
    return c;
}

namespace qvfmt {

// Returns the full length, not what was copied, so a caller can measure with a null dst and detect
// truncation. Five characters in size 5 are copied without a terminator; size 6 adds it.
template <typename Ch> int FormatTo(Ch* dst, size_t size, const Ch* fmt, const Arg* args, int count)
{
    Buffer<Ch> b;
    FormatArgs(b, fmt, args, count);
    if (dst && size > 0) {
        size_t n = size_t(b.len) < size ? size_t(b.len) : size;
        std::memcpy(dst, b.data, sizeof(Ch) * n);
        if (n < size)
            dst[n] = 0;
    }
    return b.len;
}

// Instantiated here so that other files can link to the body above for these two unit types.
template PLATFORM_API int FormatTo<char>(char*, size_t, const char*, const Arg*, int);
template PLATFORM_API int FormatTo<char16_t>(char16_t*, size_t, const char16_t*, const Arg*, int);

} // namespace qvfmt
