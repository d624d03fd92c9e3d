/*
 * Pins down the Microsoft C runtime rules for parsing and printing numbers, bounded copies,
 * wide-string searches and the printf family. Wide text is UTF-16 throughout, held in WCHAR
 * buffers. Within a test the buffers are reused, and some checks depend on what the previous call
 * left there, so their order matters. Overflow shows up in different ways: an error with the
 * buffer emptied, or a truncated text with its own return code.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Conversions.h"
#include "platform/Crt.h"

namespace {

TEST(Crt, AtoiRules)
{
    struct Case
    {
        const char16_t* text;
        int value;
    };
    // Parsing skips leading white space, takes one sign and stops at the first character that is
    // no digit, so "0x1A" gives 0. Values out of range are clamped to the nearest limit.
    const Case cases[] = {
        {u"42", 42},
        {u"  -17xyz", -17},
        {u"+8", 8},
        {u"abc", 0},
        {u"", 0},
        {u"\t\n 3 4", 3},
        {u"0x1A", 0},
        {u"99999999999", INT32_MAX},
        {u"-99999999999", INT32_MIN},
        {u"- 5", 0},
        {u"００7", 0}, // full-width digits are not digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(_wtoi(c.text), c.value) << QvToUtf8(c.text);
    EXPECT_EQ(_wtoi(CString(u"ID=3").Mid(3)), 3);
    EXPECT_EQ(_wtoi64(u"12345678901234"), 12345678901234LL);
    EXPECT_EQ(_atoi64(" -9000000000 "), -9000000000LL);
    EXPECT_EQ(_ttol(u"-2147483648"), INT32_MIN);
}

TEST(Crt, AtofAndStrtol)
{
    EXPECT_DOUBLE_EQ(_wtof(u"  0.25"), 0.25);
    EXPECT_DOUBLE_EQ(_wtof(u"-1.5e3abc"), -1500.0);
    EXPECT_DOUBLE_EQ(_wtof(u"12."), 12.0);
    EXPECT_DOUBLE_EQ(_wtof(u".5"), 0.5);
    EXPECT_DOUBLE_EQ(_wtof(u"x1"), 0.0);
    EXPECT_TRUE(std::isinf(_wtof(u"1e999")));
    EXPECT_DOUBLE_EQ(QvAtof("3.75"), 3.75);
    WCHAR* end = nullptr;
    const WCHAR* text = u"  0x1fZ";
    EXPECT_EQ(wcstol(text, &end, 16), 31);
    EXPECT_EQ(*end, u'Z');
    // Base 0 reads the base from the prefix; a leading 0 means octal, and 7*64 + 5*8 + 5 = 493.
    EXPECT_EQ(wcstol(u"0755", nullptr, 0), 493);
    const WCHAR* junk = u"junk";
    // Without digits nothing is consumed, so the end pointer goes back to the start of the text.
    EXPECT_EQ(wcstol(junk, &end, 10), 0);
    EXPECT_EQ(end, junk);
    // The minus sign wraps the value within 32 bits, the width of long on Windows.
    EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(_tcstod(u"2.5rest", &end), 2.5);
    EXPECT_EQ(*end, u'r');
}

TEST(Crt, NumbersToText)
{
    WCHAR w[70];
    EXPECT_EQ(std::u16string(_itow(-123, w, 10)), u"-123");
    // Only base 10 prints a sign; other bases show the 32-bit pattern.
    EXPECT_EQ(std::u16string(_itow(-1, w, 16)), u"ffffffff");
    EXPECT_EQ(std::u16string(_i64tow(-9000000000LL, w, 10)), u"-9000000000");
    EXPECT_EQ(std::u16string(_itot(5, w, 2)), u"101");
    char a[40];
    EXPECT_STREQ(_itoa(600000, a, 10), "600000");
}

TEST(Crt, BoundedCopies)
{
    // Room for four characters and the terminator; the array overloads deduce this size.
    WCHAR buf[5];
    EXPECT_EQ(wcscpy_s(buf, u"abcd"), 0);
    EXPECT_EQ(std::u16string(buf), u"abcd");
    EXPECT_EQ(wcscpy_s(buf, u"abcde"), ERANGE);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(wcsncpy_s(buf, u"abcdefgh", 4), 0); // at most size - 1, as the frame name copy does
    EXPECT_EQ(std::u16string(buf), u"abcd");
    EXPECT_EQ(wcsncpy_s(buf, 5, u"abcdefgh", _TRUNCATE), STRUNCATE);
    EXPECT_EQ(std::u16string(buf), u"abcd");
    // Five characters and a terminator need six places, and without _TRUNCATE that is an error
    // which empties the buffer.
    EXPECT_EQ(wcsncpy_s(buf, u"abcdefgh", 5), ERANGE);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(wcscpy_s(buf, u"ab"), 0);
    EXPECT_EQ(wcscat_s(buf, u"cd"), 0);
    EXPECT_EQ(wcscat_s(buf, u"e"), ERANGE);
    char n[4];
    EXPECT_EQ(strcpy_s(n, "abc"), 0);
    EXPECT_EQ(strncpy_s(n, "abcdef", _TRUNCATE), STRUNCATE);
    EXPECT_STREQ(n, "abc");
    WCHAR l[4] = {u'x', u'x', u'x', u'x'};
    // The count includes the terminator, so only three characters are copied.
    lstrcpynW(l, u"abcdef", 4);
    EXPECT_EQ(std::u16string(l), u"abc");
}

TEST(Crt, WideStringFunctions)
{
    EXPECT_EQ(wcslen(u"浦发"), 2u);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
    EXPECT_EQ(_wcsicmp(u"Data\\List", u"data\\LIST"), 0);
    EXPECT_EQ(_tcsnicmp(u"SHxx", u"shyy", 2), 0);
    EXPECT_NE(_tcsnicmp(u"SHxx", u"shyy", 3), 0);
    EXPECT_EQ(lstrcmpiW(u"ａ", u"Ａ"), 0);
    EXPECT_GT(_stricmp("b", "A"), 0);
    const WCHAR* s = u"a\\b\\c";
    EXPECT_EQ(_tcsrchr(s, u'\\') - s, 3);
    EXPECT_EQ(_tcschr(s, u'\\') - s, 1);
    EXPECT_EQ(_tcschr(s, u'z'), nullptr);
    EXPECT_EQ(_tcsstr(s, u"b\\") - s, 2);
    WCHAR up[] = u"abc中";
    EXPECT_EQ(std::u16string(_tcsupr(up)), u"ABC中");
}

TEST(Crt, PrintfFamily)
{
    WCHAR buf[16];
    EXPECT_EQ(swprintf_s(buf, u"%s=%d", u"ID", 3), 4);
    EXPECT_EQ(std::u16string(buf), u"ID=3");
    CString name(u"浦发银行");
    // The CString goes straight to %s; four characters and two brackets make 6.
    EXPECT_EQ(swprintf_s(buf, 16, u"[%s]", name), 6);
    EXPECT_EQ(std::u16string(buf), u"[浦发银行]");
    EXPECT_EQ(swprintf_s(buf, u"%s", u"0123456789abcdefg"), -1);
    EXPECT_EQ(buf[0], 0);
    WCHAR small[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(_snwprintf(small, 4, u"%d", 1234), 4); // fits exactly: not terminated
    // Only the last element is read, since no terminator follows it.
    EXPECT_EQ(small[3], u'4');
    EXPECT_EQ(_snwprintf(small, 4, u"%d", 12345), -1);
    EXPECT_EQ(_snwprintf_s(small, _TRUNCATE, u"%d", 12345), -1);
    EXPECT_EQ(std::u16string(small), u"123");
    EXPECT_EQ(_stprintf(buf, u"%.2f", 3.14159), 4);
    EXPECT_EQ(std::u16string(buf), u"3.14");
    char n[8];
    EXPECT_EQ(sprintf_s(n, "%I64d", int64_t(-5)), 2);
    EXPECT_STREQ(n, "-5");
    // Only the result is checked, because a cut-off _snprintf leaves the buffer without a
    // terminator.
    EXPECT_EQ(_snprintf(n, 8, "%s", "0123456789"), -1);
}

} // namespace
