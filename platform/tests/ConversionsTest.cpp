/*
 * Checks Win32-style conversion between UTF-16 and the code pages 936 (GBK), CP_ACP and UTF-8. Two
 * helpers make the usual pair of calls, a size query and then the conversion, and fail the running
 * test when the counts differ. The helpers size the buffer exactly, so the tests of short buffers,
 * terminators and bad arguments call the API directly. Plain Chinese text in narrow literals
 * stands for UTF-8 bytes, whereas GBK is spelled out in escapes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Conversions.h"

namespace {

std::u16string ToWide(const std::string& bytes, UINT cp = 936)
{
    int n = MultiByteToWideChar(cp, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::u16string w(size_t(n), u'\0');
    // A buffer size of 0 would ask for the length again, so empty or refused input skips the
    // second call and comes back as an empty string.
    if (n) {
        EXPECT_EQ(MultiByteToWideChar(cp, 0, bytes.data(), int(bytes.size()), w.data(), n), n);
    }
    return w;
}

std::string ToNarrow(const std::u16string& w, UINT cp = 936, BOOL* used = nullptr)
{
    int n = WideCharToMultiByte(cp, 0, w.data(), int(w.size()), nullptr, 0, nullptr, used);
    std::string s(size_t(n), '\0');
    if (n) {
        EXPECT_EQ(WideCharToMultiByte(cp, 0, w.data(), int(w.size()), s.data(), n, nullptr, used), n);
    }
    return s;
}

TEST(Conversions, GbkRoundTripsOfStockNames)
{
    struct Case
    {
        std::u16string wide;
        std::string gbk;
    };
    // Full-width letters take two bytes like the Chinese characters, while ASCII and the euro sign
    // take one: "G 天  威" is four ASCII bytes plus two pairs, eight in all.
    const Case cases[] = {
        {u"浦发银行", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0"},
        {u"深发展Ａ", "\xC9\xEE\xB7\xA2\xD5\xB9\xA3\xC1"},
        {u"ＳＴ中华", "\xA3\xD3\xA3\xD4\xD6\xD0\xBB\xAA"},
        {u"G 天  威", "G \xCC\xEC  \xCD\xFE"},
        {u"€", "\x80"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToNarrow(c.wide), c.gbk);
        EXPECT_EQ(ToWide(c.gbk), c.wide);
        EXPECT_EQ(ToWide(c.gbk, CP_ACP), c.wide);
    }
}

TEST(Conversions, InvalidGbkBytes)
{
    struct Case
    {
        std::string gbk;
        std::u16string wide;
    };
    // The literals are split because a hex escape would swallow a following digit or letter such
    // as 1 or a.
    const Case cases[] = {
        {"AB\xC6", u"AB?"}, // lone lead byte at the end
        {"\xC6"
         "1\xD6\xD0",
         u"?1中"}, // bad trail byte: only the lead byte is lost
        {"\xFF"
         "a",
         u"?a"}, // never a GBK byte
        {"\xC6\xD6\xB7", u"浦?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToWide(c.gbk), c.wide) << c.gbk;
    // With this flag the lone lead byte fails the whole call instead of becoming a question mark.
    int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, "AB\xC6", 3, nullptr, 0);
    EXPECT_EQ(n, 0);
}

TEST(Conversions, UnmappableToGbkUsesTheDefaultChar)
{
    BOOL used = FALSE;
    EXPECT_EQ(ToNarrow(u"a\u20A9b", 936, &used), "a?b"); // ₩ has no GBK code
    EXPECT_TRUE(used);
    EXPECT_EQ(ToNarrow(u"a\U0001F600b", 936, &used), "a?b"); // one default char for a surrogate pair
    // The flag is still TRUE from the calls above, so this also shows that a conversion without
    // replacements writes FALSE.
    EXPECT_EQ(ToNarrow(u"浦", 936, &used), "\xC6\xD6");
    EXPECT_FALSE(used);
    char out[8] = {};
    EXPECT_EQ(WideCharToMultiByte(936, 0, u"x\u20A9", 2, out, sizeof out, "#", &used), 2);
    EXPECT_EQ(std::string(out, 2), "x#");
}

TEST(Conversions, SizesBuffersAndTerminators)
{
    // -1 counts and converts the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0,
                                  "\xC6\xD6"
                                  "ab",
                                  -1, nullptr, 0),
              4);
    // Exactly enough for 浦, a, b and the terminator.
    WCHAR w[4];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0,
                                  "\xC6\xD6"
                                  "ab",
                                  -1, w, 4),
              4);
    EXPECT_EQ(w[3], 0);
    // Too small: 0 and ERROR_INSUFFICIENT_BUFFER, the size query still answers.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0,
                                  "\xC6\xD6"
                                  "ab",
                                  -1, w, 3),
              0);
    // 浦 takes two bytes, a one and the terminator one, so the three-byte buffer below is one
    // short.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"浦a", -1, nullptr, 0, nullptr, nullptr), 4);
    char n[3];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"浦a", -1, n, 3, nullptr, nullptr), 0);
    // Bad parameters.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a", 0, w, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, 1, w, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(1234, 0, "a", 1, w, 4), 0);
    BOOL used;
    // UTF-8 has no use for a default character, so asking whether one was used is an error.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, n, 3, nullptr, &used), 0);
}

TEST(Conversions, Utf8)
{
    EXPECT_EQ(ToNarrow(u"浦发 €\U0001F600", CP_UTF8), "浦发 €\xF0\x9F\x98\x80");
    EXPECT_EQ(ToWide("浦发 €\xF0\x9F\x98\x80", CP_UTF8), u"浦发 €\U0001F600");
    // Invalid sequences become U+FFFD; a lone surrogate too on the way out.
    EXPECT_EQ(ToWide("a\xE6\xB5"
                     "b\xC0\xAF",
                     CP_UTF8),
              u"a\uFFFDb\uFFFD\uFFFD");
    EXPECT_EQ(ToNarrow(std::u16string(u"a") + char16_t(0xD800) + u"b", CP_UTF8), "a\xEF\xBF\xBD"
                                                                                 "b");
    EXPECT_EQ(QvToUtf8(CString(u"行情")), "行情");
    EXPECT_EQ(QvFromUtf8("行情"), u"行情");
}

TEST(Conversions, ScopedHelpers)
{
    EXPECT_EQ(std::string(CW2A(u"浦发")), "\xC6\xD6\xB7\xA2");
    EXPECT_EQ(std::string(CW2A(u"浦发", CP_UTF8)), "浦发");
    EXPECT_EQ(std::u16string(CA2W("\xC6\xD6\xB7\xA2")), u"浦发");
    EXPECT_EQ(std::u16string(CA2W("浦发", CP_UTF8)), u"浦发");
    // Null stays null, whereas an empty string yields a real, terminated one.
    EXPECT_EQ(static_cast<LPSTR>(CW2A(nullptr)), nullptr);
    EXPECT_EQ(std::string(CT2A(u"")), "");
}

} // namespace
