/*
 * Checks printf-style formatting into wide and narrow strings against the exact text expected.
 * Wide results are turned into UTF-8 before comparing, narrow ones are compared byte for byte in
 * GBK. Most cases go through a small generic lambda that keeps each argument's type, while one
 * test goes through a va_list, where the format letters alone tell the types. The last test
 * formats a string from its own contents.
 */
#include <gtest/gtest.h>

#include <cstdarg>

#include "platform/AfxString.h"
#include "platform/Conversions.h"

namespace {

std::string U8(const CString& s) { return QvToUtf8(s); }

struct WideCase
{
    CString got;
    const char* want; // UTF-8
};

TEST(StringFormat, WideFormatTable)
{
    const char16_t* wname = u"浦发银行";
    const char* aname = "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0"; // 浦发银行 in GBK
    CString cname(wname);
    CStringA caname(aname);
    long lneg = -5;
    int64_t big = 12345678901234LL;
    // The arguments are taken by reference and passed on with their types, so a CString or
    // CStringA reaches Format as an object and not as a bare pointer.
    auto f = [](const char16_t* fmt, const auto&... a) {
        CString s;
        s.Format(fmt, a...);
        return s;
    };
    // All results are formatted while this table is built, before the loop checks the first. Some
    // follow from cutting to size: %hd keeps 16 bits, so 70000 gives 70000 - 65536 = 4464, and %lx
    // prints -1 as eight digits. A negative width given through * aligns left, so -4 with 9 gives
    // a 9 and three spaces.
    const WideCase cases[] = {
        {f(u"%s|%S", wname, aname), "浦发银行|浦发银行"},
        {f(u"%s|%S", cname, caname), "浦发银行|浦发银行"},
        {f(u"%ls|%hs", wname, aname), "浦发银行|浦发银行"},
        // A typed narrow argument under %s is converted, not misread.
        {f(u"[%s]", caname), "[浦发银行]"},
        {f(u"%c%C%c", u'股', 'A', 0x41), "股AA"},
        {f(u"%d %i %u", -42, 7, -1), "-42 7 4294967295"},
        {f(u"%ld %lu %lx", lneg, 3000000000u, -1), "-5 3000000000 ffffffff"},
        {f(u"%I64d %lld %I64u", big, -big, uint64_t(18446744073709551615ull)),
         "12345678901234 -12345678901234 18446744073709551615"},
        {f(u"%I64x %I64X", int64_t(0xABCDEF0123LL), int64_t(0xABCDEF0123LL)), "abcdef0123 ABCDEF0123"},
        // %d takes 32 bits of a wider value, as Windows reads it.
        {f(u"%d", int64_t(0x100000005LL)), "5"},
        {f(u"[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 42, 42), "[   42][42   ][-0042][+42][ 42]"},
        {f(u"[%.3d][%5.3d][%.0d]", 7, -7, 0), "[007][ -007][]"},
        {f(u"[%*d][%-*d][%.*f]", 6, 1, 4, 2, 1, 3.14159), "[     1][2   ][3.1]"},
        {f(u"[%*d]", -4, 9), "[9   ]"},
        {f(u"%x %X %#x %o %#o", 255, 255, 255, 8, 8), "ff FF 0xff 10 010"},
        {f(u"%%|100%%|%d%%", 5), "%|100%|5%"},
        {f(u"%.2f %.0f %f %.3f", 12.346, 2.7, 1.0, -0.0006), "12.35 3 1.000000 -0.001"},
        {f(u"%.2f%%", 3.14159), "3.14%"},
        {f(u"[%8.2f][%-8.2f][%08.2f][%+.2f]", 3.14159, 3.14159, -3.14159, 2.0),
         "[    3.14][3.14    ][-0003.14][+2.00]"},
        {f(u"%e %E %g %g %G", 12345.678, 0.00012, 0.0001, 123456789.0, 1e-10),
         "1.234568e+04 1.200000E-04 0.0001 1.23457e+08 1E-10"},
        {f(u"%.02f亿", 1.5), "1.50亿"},
        {f(u"[%-8s][%8s][%.2s][%05s]", u"600000", u"ab", u"浦发银行", u"ab"), "[600000  ][      ab][浦发][000ab]"},
        {f(u"%s", static_cast<const char16_t*>(nullptr)), "(null)"},
        {f(u"%p", reinterpret_cast<void*>(0x12ab)), "00000000000012AB"},
        {f(u"%04d-%02d-%02d %d:%02d", 2024, 3, 9, 9, 5), "2024-03-09 9:05"},
        {f(u"%hd %hu", 70000, -1), "4464 65535"},
        {f(u"no args"), "no args"},
        {f(u"trailing %"), "trailing "},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(U8(cases[i].got), cases[i].want) << "case " << i;
}

TEST(StringFormat, NarrowFormatTable)
{
    const char* aname = "\xC9\xEE\xB7\xA2\xD5\xB9\xA3\xC1"; // 深发展Ａ in GBK
    auto f = [](const char* fmt, const auto&... a) {
        CStringA s;
        s.Format(fmt, a...);
        return std::string(s.GetString(), size_t(s.GetLength()));
    };
    EXPECT_EQ(f("%s|%S", aname, u"深发展Ａ"), std::string(aname) + "|" + aname);
    EXPECT_EQ(f("%ls", u"深发展Ａ"), aname);
    EXPECT_EQ(f("%C", u'Ａ'), "\xA3\xC1");
    EXPECT_EQ(f("%-6s|%6.2f|%I64d|%ld", "sh", 9.876, int64_t(-9000000000LL), long(-1)), "sh    |  9.88|-9000000000|-1");
    EXPECT_EQ(f("%.2f", 1234.5), "1234.50");
    // Precision never splits a double-byte character.
    EXPECT_EQ(f("%.3s", aname), "\xC9\xEE");
    // The precision counts bytes of the converted text. Three bytes would hold the first character
    // and half of the second, so only the first one's two bytes remain.
    EXPECT_EQ(f("%.3S", u"深发展Ａ"), "\xC9\xEE");
}

// Nothing but the format says what the variable arguments are, so each letter must match what the
// caller passes. Text goes in as pointers, not as string objects.
CString FormatThroughV(const char16_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    CString s;
    s.FormatV(fmt, ap);
    va_end(ap);
    return s;
}

TEST(StringFormat, VaListFollowsTheFormatLetters)
{
    const char* aname = "\xC6\xD6\xB7\xA2";
    CString s = FormatThroughV(u"%s-%S-%d-%I64d-%.1f-%c-%ld", u"宝钢", aname, -3, int64_t(1) << 40, 2.26, u'x', -7);
    EXPECT_EQ(U8(s), "宝钢-浦发--3-1099511627776-2.3-x--7");
}

TEST(StringFormat, SelfAsArgumentAndAppend)
{
    CString s(u"abc");
    // The target is also the source of both arguments, so its old text must stay readable until
    // the whole result has been built.
    s.Format(u"%s-%s", s, s.GetString());
    EXPECT_EQ(U8(s), "abc-abc");
    s.AppendFormat(u"+%d", 5);
    EXPECT_EQ(U8(s), "abc-abc+5");
    CString big;
    // The number fills 300 places, 299 zeros and a 1. With the bar and the nine characters of s
    // the length is 310, and the last eleven characters are the 1, the bar and s.
    big.Format(u"%0300d|%s", 1, s);
    EXPECT_EQ(big.GetLength(), 300 + 1 + s.GetLength());
    EXPECT_EQ(big.Right(11), CString(u"1|abc-abc+5"));
}

} // namespace
