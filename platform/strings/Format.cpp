// The printf engine of Format, AppendFormat and the wide CRT printf family, with the Windows
// rules: in a wide format %s is wide and %S narrow, in a narrow one the other way round (h and l/w
// force narrow and wide); %d, %ld and %x are 32-bit, %I64d and %lld 64-bit, %Id pointer-sized;
// "(null)" for a null string; a '0' flag pads strings with zeros; %p is 16 upper-case digits.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/AfxString.h"
#include "platform/strings/CodePages.h"

namespace qvfmt {
namespace {

// Turns a printf-style format and its arguments into text appended to a growing Buffer, narrow or
// 16-bit from the same templates. Run walks the format, copies literal stretches, parses each
// conversion into a Spec and asks a source for the argument, naming through Want the type to read.
// Typed lists and va_lists differ only in that source. The integer, float, string and char
// formatters then write one field each, and EmitNumber or PadPiece brings it to the width.
// Arguments are consumed strictly left to right: a star width, then a star precision, then the
// value.
enum class Want
{
    Int32,
    Int64,
    IntPtr,
    Double,
    LongDouble,
    Str,
    Ptr
};

// One parsed conversion; each % starts again from these defaults. A precision of -1 means none was
// given, which differs from 0: %d of 0 prints one zero, %.0d of 0 prints nothing.
struct Spec
{
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;
    int bits = 32;    // integer size named by the format
    int strWidth = 0; // -1 narrow (h), +1 wide (l, w), 0 by the conversion letter
    bool longDouble = false;
    char conv = 0;
};

// Arguments of a typed list: the next one, whatever the format asked for.
struct TypedSource
{
    const Arg* args;
    int count;
    int next = 0;
    // Past the end a default Arg comes back instead of a read beyond the array, so a format with
    // too many conversions still runs to its end.
    Arg Next(Want) { return next < count ? args[next++] : Arg(); }
};

// Arguments of a va_list: read as the format says, as the C library must.
struct VaSource
{
    va_list ap;
    Arg Next(Want w)
    {
        // A va_list carries no types, so each va_arg must name what the caller passed after
        // promotion. Chars and shorts arrive as int, which is why there is no smaller case; a
        // wrong size would also put later arguments out of step.
        switch (w) {
        case Want::Int32: return Arg(va_arg(ap, int));
        case Want::Int64: return Arg((long long)va_arg(ap, long long));
        case Want::IntPtr: return Arg((long long)va_arg(ap, intptr_t));
        case Want::Double: return Arg(va_arg(ap, double));
        case Want::LongDouble: return Arg(va_arg(ap, long double));
        case Want::Str:
        case Want::Ptr: {
            Arg a;
            // Tagged as a plain pointer, since nothing here tells narrow text from wide.
            // FormatString takes the width from the conversion and measures the length itself.
            a.kind = Arg::Ptr;
            a.p = va_arg(ap, const void*);
            return a;
        }
        }
        return Arg();
    }
};

template <typename Ch> inline void Append(Buffer<Ch>& out, const Ch* s, int n)
{
    if (n <= 0)
        return;
    if (out.cap - out.len < n)
        out.Grow(n);
    std::memcpy(out.data + out.len, s, sizeof(Ch) * size_t(n));
    out.len += n;
}

template <typename Ch> inline void AppendAscii(Buffer<Ch>& out, const char* s, int n)
{
    if (n <= 0)
        return;
    if (out.cap - out.len < n)
        out.Grow(n);
    Ch* d = out.data + out.len;
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended when Ch is
    // 16 bits wide.
    for (int i = 0; i < n; ++i)
        d[i] = Ch((unsigned char)s[i]);
    out.len += n;
}

template <typename Ch> inline void Fill(Buffer<Ch>& out, Ch c, int n)
{
    if (n <= 0)
        return;
    if (out.cap - out.len < n)
        out.Grow(n);
    for (int i = 0; i < n; ++i)
        out.data[out.len + i] = c;
    out.len += n;
}

// Lets a typed argument of another kind serve an integer conversion: a double is cut toward zero
// (3.9 gives 3), NaN and a missing argument give 0, and a string gives its address.
int64_t AsInt(const Arg& a)
{
    switch (a.kind) {
    case Arg::Int:
    case Arg::Int64: return a.i;
    case Arg::UInt:
    case Arg::UInt64: return int64_t(a.u);
    case Arg::Double:
        if (std::isnan(a.d))
            return 0;
        // Casting a double outside the int64_t range is undefined behaviour, so values near or
        // beyond the limits are clamped before the cast.
        if (a.d >= 9.2e18)
            return INT64_MAX;
        if (a.d <= -9.2e18)
            return INT64_MIN;
        return int64_t(a.d);
    case Arg::StrA:
    case Arg::StrW:
    case Arg::Ptr: return int64_t(reinterpret_cast<intptr_t>(a.p));
    case Arg::None: break;
    }
    return 0;
}

// Integers are converted by value; strings, pointers and missing arguments print as 0.
double AsDouble(const Arg& a)
{
    switch (a.kind) {
    case Arg::Double: return a.d;
    case Arg::UInt:
    case Arg::UInt64: return double(a.u);
    case Arg::Int:
    case Arg::Int64: return double(a.i);
    default: return 0.0;
    }
}

// Lays out sign/prefix, zero padding and digits within the width.
template <typename Ch>
void EmitNumber(Buffer<Ch>& out, const Spec& sp, const char* prefix, int prefixLen, const char* digits, int digitLen,
                int minDigits, bool zeroPadAllowed)
{
    // Worked case: -42 with %8.5d has a one-character prefix and two digits, so zeros is 3, body
    // is 6 and pad is 2, giving two spaces and then -00042.
    int zeros = minDigits > digitLen ? minDigits - digitLen : 0;
    int body = prefixLen + zeros + digitLen;
    int pad = sp.width > body ? sp.width - body : 0;
    // Space padding goes before the sign but zero padding after it: -42 with %08d must come out as
    // -0000042. Left alignment overrides the zero flag.
    if (!sp.left && !(sp.zero && zeroPadAllowed))
        Fill(out, Ch(' '), pad);
    AppendAscii(out, prefix, prefixLen);
    if (!sp.left && sp.zero && zeroPadAllowed)
        Fill(out, Ch('0'), pad);
    Fill(out, Ch('0'), zeros);
    AppendAscii(out, digits, digitLen);
    if (sp.left)
        Fill(out, Ch(' '), pad);
}

template <typename Ch> void FormatInteger(Buffer<Ch>& out, const Spec& sp, const Arg& a)
{
    int64_t raw = AsInt(a);
    bool isSigned = sp.conv == 'd' || sp.conv == 'i';
    uint64_t mag;
    bool neg = false;
    // Cuts the value to the named size and extends it again by signedness: 200 with %hhd becomes
    // -56, and -1 with %x becomes ffffffff rather than sixteen digits.
    switch (sp.bits) {
    case 8: raw = isSigned ? int64_t(int8_t(raw)) : int64_t(uint8_t(raw)); break;
    case 16: raw = isSigned ? int64_t(int16_t(raw)) : int64_t(uint16_t(raw)); break;
    case 32: raw = isSigned ? int64_t(int32_t(raw)) : int64_t(uint32_t(raw)); break;
    default: break;
    }
    if (isSigned && raw < 0) {
        neg = true;
        // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude does not fit
        // in int64_t.
        mag = uint64_t(0) - uint64_t(raw);
    } else {
        mag = uint64_t(raw);
    }
    // Digits are written backwards from the end of the block; constant divisors keep it cheap.
    char block[24];
    char* end = block + sizeof block;
    char* d = end;
    unsigned base = (sp.conv == 'x' || sp.conv == 'X') ? 16 : sp.conv == 'o' ? 8 : 10;
    if (base == 10) {
        static const char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
        uint64_t v = mag;
        // Takes two digits per division. For 12345 it writes 45, then 23, and leaves v at 1 for
        // the single-digit branch below. A value of 0 writes no digits at all; minDigits supplies
        // the zero later.
        while (v >= 100) {
            unsigned r = unsigned(v % 100);
            v /= 100;
            *--d = kPairs[2 * r + 1];
            *--d = kPairs[2 * r];
        }
        if (v >= 10) {
            *--d = kPairs[2 * v + 1];
            *--d = kPairs[2 * v];
        } else if (v > 0) {
            *--d = char('0' + v);
        }
    } else {
        const char* hex = sp.conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        unsigned shift = base == 16 ? 4 : 3;
        // Both bases are powers of two, so masking and shifting replace division. The longest
        // case, a 64-bit value in octal, takes 22 digits and fits the block.
        for (uint64_t v = mag; v; v >>= shift)
            *--d = hex[v & (base - 1)];
    }
    const char* digits = d;
    int n = int(end - d);
    int minDigits = sp.precision >= 0 ? sp.precision : 1;
    char prefix[3];
    int pl = 0;
    if (isSigned) {
        if (neg)
            prefix[pl++] = '-';
        else if (sp.plus)
            prefix[pl++] = '+';
        else if (sp.space)
            prefix[pl++] = ' ';
    } else if (sp.alt && mag != 0) {
        if (base == 16) {
            prefix[pl++] = '0';
            prefix[pl++] = sp.conv;
        } else if (base == 8 && minDigits <= n) {
            // The alternate octal form needs a leading zero, obtained by asking for one digit
            // more: 8 has the digits 10, so minDigits becomes 3 and the result is 010. A precision
            // that already adds zeros needs nothing extra.
            minDigits = n + 1;
        }
    }
    // An explicit precision switches off the zero flag for integers, as C requires; the field is
    // then padded with spaces.
    EmitNumber(out, sp, prefix, pl, digits, n, minDigits, sp.precision < 0);
}

template <typename Ch> void FormatFloat(Buffer<Ch>& out, const Spec& sp, double v)
{
    char conv = sp.conv;
    char lower = char(conv | 0x20);
    int precision = sp.precision < 0 ? 6 : sp.precision;
    if (lower == 'a' || sp.alt || precision > 100) {
        // Rare forms: the C library lays them out whole.
        char f[32];
        int k = 0;
        f[k++] = '%';
        if (sp.left)
            f[k++] = '-';
        if (sp.plus)
            f[k++] = '+';
        if (sp.space)
            f[k++] = ' ';
        if (sp.alt)
            f[k++] = '#';
        if (sp.zero)
            f[k++] = '0';
        // Width and precision are passed as star arguments, so f stays short whatever their
        // values. A negative precision counts as omitted for the C library, which then applies its
        // own default.
        f[k++] = '*';
        f[k++] = '.';
        f[k++] = '*';
        f[k++] = conv;
        f[k] = 0;
        // The first call only measures; the second writes into a string with one extra place for
        // the terminator, which is not appended.
        int need = std::snprintf(nullptr, 0, f, sp.width, sp.precision, v);
        if (need <= 0)
            return;
        std::string s(size_t(need) + 1, '\0');
        std::snprintf(s.data(), s.size(), f, sp.width, sp.precision, v);
        AppendAscii(out, s.data(), need);
        return;
    }
    // The longest fixed result is a sign, 309 integer digits, a point and 100 decimals, 411
    // characters in all. This is why larger precisions take the branch above.
    char buf[420];
    std::chars_format cf = lower == 'f'   ? std::chars_format::fixed
                           : lower == 'e' ? std::chars_format::scientific
                                          : std::chars_format::general;
    // to_chars ignores the C locale, so the decimal separator here is a point.
    auto r = std::to_chars(buf, buf + sizeof buf, v, cf, precision);
    const char* digits = buf;
    int n = r.ec == std::errc() ? int(r.ptr - buf) : 0;
    // The sign is split off so that zeros can go between it and the digits: -3.14159 with %08.2f
    // gives -0003.14.
    bool neg = n > 0 && buf[0] == '-';
    if (neg) {
        ++digits;
        --n;
    }
    // to_chars writes lower case only; E, G and F need the exponent letter, INF and NAN in
    // capitals.
    if (conv != lower)
        for (int i = 0; i < n; ++i)
            if (buf[i + neg] >= 'a' && buf[i + neg] <= 'z')
                buf[i + neg] = char(buf[i + neg] - 32);
    char prefix[1];
    int pl = 0;
    if (neg)
        prefix[pl++] = '-';
    else if (sp.plus)
        prefix[pl++] = '+';
    else if (sp.space)
        prefix[pl++] = ' ';
    // Infinity and NaN are padded with spaces even under the zero flag, since zeros in front of a
    // word would make no number.
    EmitNumber(out, sp, prefix, pl, digits, n, 0, std::isfinite(v));
}

// Pads a piece already appended at [start, out.len) to the width.
template <typename Ch> void PadPiece(Buffer<Ch>& out, const Spec& sp, int start)
{
    int n = out.len - start;
    if (sp.width <= n)
        return;
    int pad = sp.width - n;
    Ch fill = (sp.zero && !sp.left) ? Ch('0') : Ch(' ');
    if (sp.left) {
        Fill(out, Ch(' '), pad);
        return;
    }
    // This first fill makes room and moves len on; the text is then shifted right and the gap
    // overwritten. For ab with %5s, pad is 3, the text moves to offset 3 and offsets 0 to 2 get
    // the fill.
    Fill(out, fill, pad);
    std::memmove(out.data + start + pad, out.data + start, sizeof(Ch) * size_t(n));
    for (int i = 0; i < pad; ++i)
        out.data[start + i] = fill;
}

template <typename Ch> void AppendNarrow(Buffer<Ch>& out, const char* s, int n)
{
    if constexpr (std::is_same_v<Ch, char>) {
        Append(out, s, n);
    } else {
        if (out.cap - out.len < n)
            out.Grow(n);
        out.len += qvcp::GbkToUtf16(s, n, out.data + out.len, n, nullptr);
    }
}

template <typename Ch> void AppendWide(Buffer<Ch>& out, const char16_t* s, int n)
{
    if constexpr (std::is_same_v<Ch, char16_t>) {
        Append(out, s, n);
    } else {
        // A UTF-16 unit needs at most two GBK bytes, so room for 2 * n is enough; len then
        // advances by what was really written.
        if (out.cap - out.len < 2 * n)
            out.Grow(2 * n);
        out.len += qvcp::Utf16ToGbk(s, n, out.data + out.len, 2 * n, "?", 1, nullptr);
    }
}

// Cuts text appended from start to at most max units, never inside a GBK double-byte character.
template <typename Ch> void Clip(Buffer<Ch>& out, int start, int max)
{
    if (max < 0 || out.len - start <= max)
        return;
    int keep = max;
    if constexpr (std::is_same_v<Ch, char>) {
        int i = 0;
        // Characters must be stepped from the start, because a GBK trail byte can look like a lead
        // byte. With two double-byte characters and max 3, i goes 2, 4 and overshoots, so keep
        // becomes 2.
        while (i < max)
            i += (qvcp::IsGbkLead((unsigned char)out.data[start + i]) && i + 1 < out.len - start) ? 2 : 1;
        if (i > max)
            keep = i - 2;
    }
    out.len = start + keep;
}

template <typename Ch> void FormatString(Buffer<Ch>& out, const Spec& sp, const Arg& a, bool wideByFormat)
{
    int start = out.len;
    bool wide;
    const void* p;
    int len = a.len;
    if (a.kind == Arg::StrA || a.kind == Arg::StrW) {
        wide = a.kind == Arg::StrW; // a typed argument says what it is
        p = a.p;
    } else {
        wide = wideByFormat;
        // An argument that is neither string nor pointer, such as a number given to %s, is treated
        // as null and prints as (null) instead of being used as an address.
        p = a.kind == Arg::Ptr ? a.p : nullptr;
        len = -1;
    }
    if (!p) {
        AppendAscii(out, "(null)", 6);
    } else if (wide) {
        const char16_t* s = static_cast<const char16_t*>(p);
        if (len < 0) {
            len = 0;
            // With a precision, read no further than needed: the text need not be terminated.
            while ((sp.precision < 0 || len < sp.precision) && s[len])
                ++len;
        }
        // Precision counts output units. For narrow output the units cannot be cut here, as each
        // may become one or two bytes, so Clip does it after conversion.
        if (sp.precision >= 0 && len > sp.precision && std::is_same_v<Ch, char16_t>)
            len = sp.precision;
        AppendWide(out, s, len);
    } else {
        const char* s = static_cast<const char*>(p);
        if (len < 0) {
            len = 0;
            while ((sp.precision < 0 || len < sp.precision) && s[len])
                ++len;
        }
        if (sp.precision >= 0) {
            // For narrow text the precision counts source bytes, also when the output is wide:
            // %.3S over two double-byte characters keeps two bytes, that is one character.
            if (len > sp.precision)
                len = sp.precision;
            int i = 0; // do not split a double-byte character
            while (i < len)
                i += qvcp::IsGbkLead((unsigned char)s[i]) ? 2 : 1;
            if (i > len)
                len = i - 2;
        }
        AppendNarrow(out, s, len);
    }
    // Clipping comes before padding so that the width applies to the shortened text. It also cuts
    // the null text: %.3s gives (nu.
    Clip(out, start, sp.precision);
    PadPiece(out, sp, start);
}

template <typename Ch> void FormatChar(Buffer<Ch>& out, const Spec& sp, const Arg& a, bool wideByFormat)
{
    int start = out.len;
    int64_t v = AsInt(a);
    if (wideByFormat) {
        char16_t c = char16_t(v);
        AppendWide(out, &c, 1);
    } else {
        char c = char(v);
        AppendNarrow(out, &c, 1);
    }
    PadPiece(out, sp, start);
}

template <typename Ch, typename Source> void Run(Buffer<Ch>& out, const Ch* fmt, Source& src)
{
    if (!fmt)
        return;
    constexpr bool wideFormat = std::is_same_v<Ch, char16_t>;
    const Ch* p = fmt;
    while (*p) {
        if (*p != '%') {
            const Ch* q = p;
            while (*q && *q != '%')
                ++q;
            Append(out, p, int(q - p));
            p = q;
            continue;
        }
        const Ch* begin = p++;
        if (*p == '%') {
            out.Put(Ch('%'));
            ++p;
            continue;
        }
        Spec sp;
        // Flags may come in any order and repeat. A leading 0 is taken here, so %05d is the zero
        // flag with width 5.
        for (;; ++p) {
            if (*p == '-')
                sp.left = true;
            else if (*p == '+')
                sp.plus = true;
            else if (*p == ' ')
                sp.space = true;
            else if (*p == '#')
                sp.alt = true;
            else if (*p == '0')
                sp.zero = true;
            else
                break;
        }
        if (*p == '*') {
            int w = int(AsInt(src.Next(Want::Int32)));
            if (w < 0) {
                sp.left = true;
                // Negating INT32_MIN would overflow, so it becomes the largest int instead.
                w = w == INT32_MIN ? INT32_MAX : -w;
            }
            sp.width = w;
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') {
                // Further digits are skipped once the value reaches 100000, which keeps the
                // multiplication from overflowing; the parsed width stays below one million.
                if (sp.width < 100000)
                    sp.width = sp.width * 10 + (*p - '0');
                ++p;
            }
        }
        if (*p == '.') {
            ++p;
            sp.precision = 0;
            if (*p == '*') {
                int pr = int(AsInt(src.Next(Want::Int32)));
                sp.precision = pr < 0 ? -1 : pr;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') {
                    if (sp.precision < 100000)
                        sp.precision = sp.precision * 10 + (*p - '0');
                    ++p;
                }
            }
        }
        // Size prefixes.
        for (bool more = true; more;) {
            switch (*p) {
            case 'h':
                if (p[1] == 'h') {
                    sp.bits = 8;
                    ++p;
                } else {
                    sp.bits = 16;
                }
                sp.strWidth = -1;
                ++p;
                break;
            case 'l':
                if (p[1] == 'l') {
                    sp.bits = 64;
                    ++p;
                } else {
                    sp.bits = 32; // long is 32-bit on Windows
                }
                sp.strWidth = 1;
                ++p;
                break;
            case 'w':
                sp.strWidth = 1;
                ++p;
                break;
            case 'L':
                sp.longDouble = true;
                sp.bits = 64;
                ++p;
                break;
            case 'I':
                if (p[1] == '6' && p[2] == '4') {
                    sp.bits = 64;
                    p += 3;
                } else if (p[1] == '3' && p[2] == '2') {
                    sp.bits = 32;
                    p += 3;
                } else {
                    sp.bits = 64; // pointer-sized
                    ++p;
                }
                break;
            case 'z':
            case 'j':
            case 't':
                sp.bits = 64;
                ++p;
                break;
            default: more = false;
            }
        }
        Ch c = *p;
        // The format ended inside a conversion: the unfinished piece is dropped and nothing more
        // is written.
        if (c == 0)
            break;
        ++p;
        sp.conv = char(c);
        Want intWant = sp.bits == 64 ? Want::Int64 : Want::Int32;
        switch (c) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o': FormatInteger(out, sp, src.Next(intWant)); break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': FormatFloat(out, sp, AsDouble(src.Next(sp.longDouble ? Want::LongDouble : Want::Double))); break;
        case 's':
        case 'S': {
            // Without a prefix the lower-case letter follows the format's own width and the
            // capital takes the other one: in a wide format %s is wide, %S narrow and %hs narrow.
            bool wide = sp.strWidth ? sp.strWidth > 0 : ((c == 's') == wideFormat);
            FormatString(out, sp, src.Next(Want::Str), wide);
            break;
        }
        case 'c':
        case 'C': {
            bool wide = sp.strWidth ? sp.strWidth > 0 : ((c == 'c') == wideFormat);
            FormatChar(out, sp, src.Next(Want::Int32), wide);
            break;
        }
        case 'p': {
            Spec ps = sp;
            ps.conv = 'X';
            ps.bits = 64;
            ps.precision = 16;
            ps.alt = false;
            FormatInteger(out, ps, src.Next(Want::Ptr));
            break;
        }
        case 'n':
            // The argument is still consumed, so that the conversions after it read their own
            // values.
            src.Next(Want::Ptr); // writing through %n is refused, as the C runtime does by default
            break;
        default:
            Append(out, begin, int(p - begin)); // not a conversion: shown as written
            break;
        }
    }
}

} // namespace

template <typename Ch> void FormatArgs(Buffer<Ch>& out, const Ch* fmt, const Arg* args, int count)
{
    TypedSource src {args, count};
    Run(out, fmt, src);
}

template <typename Ch> void FormatVa(Buffer<Ch>& out, const Ch* fmt, va_list ap)
{
    // Works on a copy of the list, so the caller's ap is not advanced and must still be ended by
    // the caller.
    VaSource src;
    va_copy(src.ap, ap);
    Run(out, fmt, src);
    va_end(src.ap);
}

// The template bodies are visible only in this source file, so both character types are
// instantiated here for other code to link against.
template PLATFORM_API void FormatArgs<char>(Buffer<char>&, const char*, const Arg*, int);
template PLATFORM_API void FormatArgs<char16_t>(Buffer<char16_t>&, const char16_t*, const Arg*, int);
template PLATFORM_API void FormatVa<char>(Buffer<char>&, const char*, va_list);
template PLATFORM_API void FormatVa<char16_t>(Buffer<char16_t>&, const char16_t*, va_list);

} // namespace qvfmt
