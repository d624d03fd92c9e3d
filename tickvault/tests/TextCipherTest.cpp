/*
 * Encrypts texts to hexadecimal and back through CCommonFun, and checks a known result, lengths,
 * refused input and where the key comes from. The key is shared state: one given to SetCipherKey
 * stays in force until it is cleared with null, after which the setting in the ini file or a
 * built-in key applies.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/FileSystem.h"
#include "platform/Profile.h"
#include "tickvault/CommonFun.h"
#include "tickvault/tests/TickvaultFixture.h"

class TextCipher : public TickvaultTest
{
protected:
    void TearDown() override
    {
        // Without this the next test in the process would run with the key this one left behind.
        CCommonFun::SetCipherKey(nullptr);
        TickvaultTest::TearDown();
    }
};

TEST_F(TextCipher, PublishedVectors)
{
    // Schneier's reference vector: key "abcdefghijklmnopqrstuvwxyz", plain text "BLOWFISH".
    CCommonFun::SetCipherKey("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(CCommonFun::Encrypt("BLOWFISH"), u"324ED0FEF413A203");
    // Decryption also takes small hexadecimal digits, while Encrypt writes capitals.
    EXPECT_EQ(CCommonFun::DeEncrypt("324ed0fef413a203", 16), u"BLOWFISH");
}

TEST_F(TextCipher, RoundTripAndLengths)
{
    struct Case
    {
        const char* text;
        // Text is filled up to blocks of 8 bytes, and a block gives 16 digits. 8 characters need
        // one block and no extra one, 9 need two, and 20 need three, hence 48.
        int digits;
    } cases[] = {
        {"a", 16},
        {"12345678", 16},
        {"123456789", 32},
        {"success&token&part&x", 48},
    };
    for (const Case& c : cases) {
        const CString hex = CCommonFun::Encrypt(c.text);
        EXPECT_EQ(hex.GetLength(), c.digits) << c.text;
        const CStringA ascii(hex);
        EXPECT_EQ(CCommonFun::DeEncrypt(ascii, ascii.GetLength()), CString(c.text)) << c.text;
    }
    // Texts longer than the 256 bytes of the old buffer go through whole.
    const std::string longText(700, 'x');
    const CStringA longHex(CCommonFun::Encrypt(longText.c_str()));
    // 700 bytes round up to 88 blocks, which are 704 bytes.
    EXPECT_EQ(longHex.GetLength(), 704 * 2);
    EXPECT_EQ(CStringA(CCommonFun::DeEncrypt(longHex, longHex.GetLength())), CStringA(longText.c_str()));
    // Chinese text travels as GBK.
    const CStringA gbk(u"登录成功");
    const CStringA hex(CCommonFun::Encrypt(gbk));
    EXPECT_EQ(CCommonFun::DeEncrypt(hex, hex.GetLength()), u"登录成功");

    EXPECT_TRUE(CCommonFun::DeEncrypt("", 0).IsEmpty());
    // 6 and 12 digits are no whole number of 16-digit blocks, so the result is empty.
    EXPECT_TRUE(CCommonFun::DeEncrypt("ABCDEF", 6).IsEmpty());
    EXPECT_TRUE(CCommonFun::DeEncrypt("ABCDEF123456", 12).IsEmpty());
    EXPECT_TRUE(CCommonFun::DeEncrypt("ZZZZZZZZZZZZZZZZ", 16).IsEmpty()); // not hexadecimal
    EXPECT_TRUE(CCommonFun::Encrypt("").IsEmpty());
}

TEST_F(TextCipher, KeyIsASetting)
{
    const CString plain = CCommonFun::Encrypt("hello");
    ASSERT_TRUE(CreateDirectoryW(CQuoteMng::GetWorkPath() + u"\\config", nullptr));
    const CString ini = CQuoteMng::GetWorkPath() + u"\\config\\QuotarisSys.ini";
    // The section name includes the backslash and must match what the key lookup reads.
    ASSERT_TRUE(WritePrivateProfileStringW(u"\\SysParam", u"TextCipherKey", u"another-key", ini));
    EXPECT_EQ(CCommonFun::GetCipherKey(), "another-key");
    const CString other = CCommonFun::Encrypt("hello");
    EXPECT_NE(other, plain);
    // The same key set directly gives the same text, so the setting is used unchanged.
    CCommonFun::SetCipherKey("another-key");
    EXPECT_EQ(CCommonFun::Encrypt("hello"), other);
    // The key set directly must go first, or the lookup below would not fall back to the built-in
    // one once the entry is removed.
    CCommonFun::SetCipherKey(nullptr);
    ASSERT_TRUE(WritePrivateProfileStringW(u"\\SysParam", u"TextCipherKey", nullptr, ini));
    EXPECT_EQ(CCommonFun::GetCipherKey(), "qnwtkebj4173");
    EXPECT_EQ(CCommonFun::Encrypt("hello"), plain);
}

// The token is the second and third field with the ampersand between them. A field counts only if
// another ampersand closes it: a&b&c leaves the third empty and gives "b&", and x&y leaves both
// empty and gives "&".
TEST(TextToken, FieldsBetweenAmpersands)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* token;
    } cases[] = {
        {u"a&b&c&d", u"b&c"}, {u"a&b&c&d&e", u"b&c"}, {u"a&b&c", u"b&"}, {u"x&y", u"&"}, {u"none", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCommonFun::GetToken(c.text), CString(c.token)) << (const char*)CStringA(c.text);
}
