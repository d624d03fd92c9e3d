/*
 * Checks CBlowfish against known ciphertexts, one 8-byte block at a time and in place. The tests
 * cover 8-byte keys in both directions, keys of 1 to 6 bytes, and the lengths that SetKey and
 * Encrypt must refuse. Hex and Unhex convert between bytes and the upper-case digits of the
 * tables, so results are compared as text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Blowfish.h"

namespace {

std::string Hex(const uint8_t* p, size_t n)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Needs an even number of digits and room in out for half as many bytes; neither is checked. The
// 48 digits of fullKey fill key[24] exactly.
void Unhex(const char* hex, uint8_t* out)
{
    for (size_t i = 0; hex[2 * i]; ++i) {
        unsigned v = 0;
        sscanf(hex + 2 * i, "%2x", &v);
        out[i] = (uint8_t)v;
    }
}

} // namespace

// Eric Young's published Blowfish ECB vectors (key, plain, cipher).
TEST(Blowfish, PublishedEcbVectors)
{
    struct Case
    {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    };
    for (const Case& c : cases) {
        uint8_t key[8], block[8];
        Unhex(c.key, key);
        Unhex(c.plain, block);
        CBlowfish bf;
        ASSERT_TRUE(bf.SetKey(key, 8));
        ASSERT_TRUE(bf.Encrypt(block, 8));
        EXPECT_EQ(Hex(block, 8), c.cipher) << c.key;
        // Works on the block Encrypt has just overwritten, so the plaintext can only come back
        // from the ciphertext.
        ASSERT_TRUE(bf.Decrypt(block, 8));
        EXPECT_EQ(Hex(block, 8), c.plain) << c.key;
    }
}

// Variable key length vectors: the key schedule takes the key bytes cyclically.
TEST(Blowfish, VariableKeyLength)
{
    const char* fullKey = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
    const char* expected[] = {"F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3",
                              "BE1E639408640F05", "B39E44481BDB1E6E", "9457AA83B1928C0D"};
    uint8_t key[24];
    Unhex(fullKey, key);
    for (size_t len = 1; len <= 6; ++len) {
        uint8_t block[8];
        Unhex("FEDCBA9876543210", block);
        CBlowfish bf;
        // Each round uses a longer prefix of the same key: F0, then F0 E1, and so on, matched with
        // expected[len - 1].
        ASSERT_TRUE(bf.SetKey(key, len));
        bf.Encrypt(block, 8);
        EXPECT_EQ(Hex(block, 8), expected[len - 1]) << len;
    }
}

TEST(Blowfish, RefusesBadLengths)
{
    CBlowfish bf;
    // One byte more than the longest accepted key of 56, so the refused call still names a real
    // buffer.
    uint8_t key[57] = {};
    EXPECT_FALSE(bf.SetKey(key, 0));
    EXPECT_FALSE(bf.SetKey(key, 57));
    uint8_t data[12] = {};
    EXPECT_FALSE(bf.Encrypt(data, 8)); // no key yet
    ASSERT_TRUE(bf.SetKey(key, 56));
    // A key is set by now, so the refusal comes from the length: 12 is not a multiple of the
    // 8-byte block.
    EXPECT_FALSE(bf.Encrypt(data, 12));
    EXPECT_TRUE(bf.Encrypt(data, 8));
}
