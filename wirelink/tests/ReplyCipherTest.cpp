// The table-driven reply cipher against the literal bit-by-bit description (quotesim's BitDes).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tools/quotesim/BitDes.h"
#include "wirelink/ReplyCipher.h"

namespace {

// Copies the sixteen entries of each key set one by one, so the library cipher and the reference
// run on identical keys.
ReplyCipher ToSetting(const quotesim::CipherKeys& k)
{
    ReplyCipher c;
    c.mode = k.mode;
    for (int i = 0; i < 16; ++i) {
        c.key1[i] = k.key1[i];
        c.key2[i] = k.key2[i];
    }
    return c;
}

} // namespace

TEST(ReplyCipher, BlocksMatchTheBitByBitDescription)
{
    // The fixed seed makes a run repeatable: a failure reported for a mode and round comes back
    // with the same keys and input.
    std::mt19937_64 rng(7);
    for (int mode : {1, 2}) {
        for (int round = 0; round < 40; ++round) {
            quotesim::CipherKeys keys = quotesim::MakeCipherKeys(rng(), mode);
            CReplyCipher cipher(ToSetting(keys));
            BYTE in[32], fast[32], slow[32];
            for (auto& b : in)
                b = static_cast<BYTE>(rng());
            // Four blocks of eight bytes fill the 32-byte arrays exactly.
            cipher.DecryptBlocks(in, fast, 4);
            quotesim::BitDesDecrypt(keys, in, slow, 4);
            ASSERT_EQ(0, std::memcmp(fast, slow, sizeof(fast))) << "mode " << mode << " round " << round;

            BYTE enc[8], encRef[8];
            // Encryption takes one key set and no cipher object, so only key1 and the first eight
            // bytes of the input count here, whichever mode is running.
            CReplyCipher::EncryptBlock(in, enc, keys.key1);
            quotesim::BitDesEncryptBlock(in, encRef, keys.key1);
            ASSERT_EQ(0, std::memcmp(enc, encRef, 8));
        }
    }
}

TEST(ReplyCipher, EdgeBitPatternsMatchTheDescription)
{
    // All-zero and all-one blocks and keys, and single set bits, where a swapped bit convention
    // (most significant bit first, S-box values written high bit first) would show.
    quotesim::CipherKeys keys;
    keys.mode = 1;
    // The patterns cover 48 bits: none set, all set, the lowest alone and the highest (bit 47)
    // alone.
    for (ULONGLONG pattern : {0x0ull, 0xFFFFFFFFFFFFull, 0x1ull, 0x800000000000ull}) {
        for (auto& k : keys.key1)
            k = pattern;
        CReplyCipher cipher(ToSetting(keys));
        // Round -1 keeps the block all zero. Otherwise one bit is set, counted from the low end of
        // each byte: bit 10 gives in[1] = 0x04.
        for (int bit = -1; bit < 64; ++bit) {
            BYTE in[8] = {};
            if (bit >= 0)
                in[bit / 8] = static_cast<BYTE>(1u << (bit % 8));
            BYTE fast[8], slow[8];
            cipher.DecryptBlocks(in, fast, 1);
            quotesim::BitDesDecryptBlock(in, slow, keys.key1);
            ASSERT_EQ(0, std::memcmp(fast, slow, 8)) << "bit " << bit;
        }
    }
}

TEST(ReplyCipher, DecryptionInvertsEncryptionInPlace)
{
    quotesim::CipherKeys keys = quotesim::MakeCipherKeys(99, 2);
    std::vector<BYTE> plain(64 * 8);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<BYTE>(i * 31 + 7);
    std::vector<BYTE> buf(plain.size());
    quotesim::BitDesEncrypt(keys, plain.data(), buf.data(), 64);
    EXPECT_NE(buf, plain);
    // Source and destination are the same memory, so a block must be read completely before its
    // result is written over it.
    CReplyCipher(ToSetting(keys)).DecryptBlocks(buf.data(), buf.data(), 64);
    EXPECT_EQ(buf, plain);
}
