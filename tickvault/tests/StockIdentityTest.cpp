/*
 * Checks how a market and code decide a stock's type, decimals and market tag, how names are
 * normalised and turned into pinyin initials, and how indexes and codes are looked up in a quote
 * cache. The tests up to the pinyin table call static functions of CCommonFun on plain arguments.
 * The last one needs the work folder fixture, because its lookups read a market's cache that must
 * be filled first. Spellings turns the raw block from GenerateAllJianPin into strings and frees
 * it, so the pinyin tests own no memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tickvault/CommonFun.h"
#include "tickvault/PinyinTable.h"
#include "tickvault/tests/TickvaultFixture.h"

// The market counts as much as the digits: 000001 in Shanghai is type 0, while 000002 in Shenzhen
// is type 5. Type 35 is the answer when nothing fits, such as a code of the wrong length: 00700 in
// Hong Kong is 11, but 007000 is 35.
TEST(StockIdentity, StockTypeByMarketAndCode)
{
    struct Case
    {
        uint16_t market;
        const char16_t* code;
        int type;
    } cases[] = {
        {MARKET_SH, u"000001", 0}, {MARKET_SH, u"000999", 0}, {MARKET_SH, u"001000", 4},  {MARKET_SH, u"600000", 2},
        {MARKET_SH, u"510050", 8}, {MARKET_SH, u"500001", 8}, {MARKET_SH, u"519001", 8},  {MARKET_SH, u"900901", 3},
        {MARKET_SH, u"010107", 4}, {MARKET_SZ, u"000002", 5}, {MARKET_SZ, u"002001", 5},  {MARKET_SZ, u"300001", 12},
        {MARKET_SZ, u"399001", 1}, {MARKET_SZ, u"159901", 9}, {MARKET_SZ, u"150001", 7},  {MARKET_SZ, u"184688", 9},
        {MARKET_SZ, u"200002", 6}, {MARKET_HK, u"00700", 11}, {MARKET_HK, u"007000", 35}, {MARKET_BK, u"bk0012", 35},
        {MARKET_SH, u"60000", 35}, {MARKET_SZ, u"", 35},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCommonFun::GetStockType(c.market, c.code), c.type) << (const char*)CStringA(c.code);
    // A Bk code counts as an index here, although GetStockType gives 35 for it.
    EXPECT_TRUE(CCommonFun::IsZhiShu(MARKET_BK, u"bk0012"));
    EXPECT_TRUE(CCommonFun::IsZhiShu(MARKET_SZ, u"399001"));
    EXPECT_FALSE(CCommonFun::IsZhiShu(MARKET_SZ, u"000001"));
}

TEST(StockIdentity, MembershipTestsAndDecimals)
{
    EXPECT_TRUE(CCommonFun::IsHuiGouType(MARKET_SH, u"201")); // no length test
    EXPECT_TRUE(CCommonFun::IsHuiGouType(MARKET_SZ, u"131800"));
    EXPECT_FALSE(CCommonFun::IsHuiGouType(MARKET_HK, u"201000"));
    EXPECT_TRUE(CCommonFun::IsAGu(MARKET_SZ, u"300001"));
    // Unlike the test for 201 above, this one does look at the length: five digits are refused.
    EXPECT_FALSE(CCommonFun::IsAGu(MARKET_SH, u"60000"));
    EXPECT_TRUE(CCommonFun::IsQuanZheng(MARKET_SZ, u"031001"));
    EXPECT_TRUE(CCommonFun::IsZhaiQuan(MARKET_SZ, u"131001"));
    EXPECT_TRUE(CCommonFun::IsZhuanZhai(MARKET_SH, u"110001"));
    // For Hong Kong the market alone decides, so a null code is accepted.
    EXPECT_TRUE(CCommonFun::IsAH(MARKET_HK, nullptr));

    struct Case
    {
        uint16_t market;
        const char16_t* code;
        // Three decimals or two. The four-character code 5000 gets 2.
        int decimals;
    } cases[] = {
        {MARKET_SH, u"580001", 3}, {MARKET_SZ, u"031001", 3}, {MARKET_SZ, u"150001", 3}, {MARKET_SH, u"600000", 2},
        {MARKET_SH, u"5000", 2},   {MARKET_SH, u"900901", 3}, {MARKET_SZ, u"000001", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCommonFun::GetDecimal(c.market, c.code), c.decimals) << (const char*)CStringA(c.code);
}

TEST(StockIdentity, MarketsTagsAndTranslations)
{
    EXPECT_EQ(CCommonFun::GetMarket(12), MARKET_SZ);
    EXPECT_EQ(CCommonFun::GetMarket(8), MARKET_SH);
    EXPECT_EQ(CCommonFun::GetMarket(11), MARKET_HK);
    // A type without a market, negative ones included, gives MARKET_OTHER instead of failing.
    EXPECT_EQ(CCommonFun::GetMarket(13), MARKET_OTHER);
    EXPECT_EQ(CCommonFun::GetMarket((char)-1), MARKET_OTHER);
    EXPECT_EQ(CString(CCommonFun::GetMarketTag(MARKET_SZ)), u"Sz");
    EXPECT_EQ(CString(CCommonFun::GetMarketTag(MARKET_BK)), u"Bk");
    EXPECT_EQ(CString(CCommonFun::GetMarketTag(7)), u"na");
    EXPECT_EQ(CCommonFun::GetStockIndexCode(MARKET_SZ, u"000001"), u"399001");
    EXPECT_TRUE(CCommonFun::GetStockIndexCode(MARKET_HK, u"00700").IsEmpty());
    EXPECT_EQ(CString(CCommonFun::GetStockTypeName(9)), u"深基金");
    EXPECT_EQ(CString(CCommonFun::GetStockTypeName(10)), u"中小板");
    // Type 12 is a valid type but has an empty name, so callers must cope with an empty text.
    EXPECT_STREQ(CCommonFun::GetStockTypeName(12), "");
    // Every stock type maps to a category that maps back to it (type 2 stands for the rest).
    for (int type : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 12})
        EXPECT_EQ(CCommonFun::TranslateFenLeiType(CCommonFun::TranslateStockType(type)), type) << type;
    EXPECT_EQ(CCommonFun::TranslateFenLeiType(40), 14);
    EXPECT_EQ(CCommonFun::TranslateFenLeiType(36), 2);
    // Type 11 is absent from the round trip above because it shares category 2 and cannot be told
    // apart on the way back.
    EXPECT_EQ(CCommonFun::TranslateStockType(11), 2);
}

TEST(StockIdentity, StandardizeName)
{
    WCHAR out[CCommonFun::STANDARD_NAME_LEN];
    // Full-width letters become plain ones, capitals become small, and the blank and hyphen are
    // dropped. The next name shows the same for digits and the wide blank.
    CCommonFun::StandardizeName(u"Ａ股 ST-Abc", out);
    EXPECT_EQ(CString(out), u"a股stabc");
    CCommonFun::StandardizeName(u"１２３ａＢ　c", out);
    EXPECT_EQ(CString(out), u"123abc");
    // A long name is cut at 31 bytes, never inside a two-byte character.
    CCommonFun::StandardizeName(u"中华人民共和国中华人民共和国中华人民共和国", out);
    // Fifteen characters take 30 bytes; the sixteenth would need bytes 31 and 32 and is left out
    // whole.
    EXPECT_EQ(CString(out), u"中华人民共和国中华人民共和国中"); // 30 of the 31 bytes
}

namespace {

std::vector<std::string> Spellings(const char16_t* name)
{
    char* block = nullptr;
    // Starts at -1 so that a count that was never written does not pass for an empty result.
    int count = -1;
    CCommonFun::GenerateAllJianPin(name, &block, count);
    std::vector<std::string> out;
    // The spellings lie in one block at equal distances, so the length of the first plus its end
    // mark gives the step. This relies on all spellings of a name having the same length.
    const size_t width = block != nullptr && count > 0 ? strlen(block) + 1 : 0;
    for (int i = 0; i < count; ++i)
        out.emplace_back(block + i * width);
    // The caller owns the block. For an empty name it is null, which delete[] accepts.
    delete[] block;
    return out;
}

} // namespace

// The order of a character's readings comes from the generated table, so polyphones are
// compared as sets; the odometer order (first character fastest) is checked on its structure.
std::multiset<std::string> AsSet(const std::vector<std::string>& v)
{
    // A multiset keeps repeats, so a spelling produced twice makes a comparison fail.
    return std::multiset<std::string>(v.begin(), v.end());
}

TEST(StockIdentity, PinyinSpellings)
{
    const auto bank = Spellings(u"浦发银行");
    ASSERT_GE(bank.size(), 2u);
    EXPECT_TRUE(AsSet(bank).count("pfyx") && AsSet(bank).count("pfyh"));
    EXPECT_EQ(AsSet(Spellings(u"长江3号")), (std::multiset<std::string> {"cj3h", "zj3h"}));
    const auto two = Spellings(u"重长");
    // Two characters with two readings each give 2 * 2 = 4 spellings.
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(AsSet(two), (std::multiset<std::string> {"zc", "cc", "zz", "cz"}));
    EXPECT_NE(two[0][0], two[1][0]); // the first character turns fastest
    EXPECT_EQ(two[0][1], two[1][1]);
    // Latin letters are copied with their case unchanged.
    EXPECT_EQ(Spellings(u"ST中"), (std::vector<std::string> {"STz"}));
    // Symbols outside the table make no slot: one empty spelling.
    EXPECT_EQ(Spellings(u"☆★"), (std::vector<std::string> {""}));
    EXPECT_TRUE(Spellings(u"").empty());
    // A pointer that is neither null nor usable, just to see that an empty name resets both
    // outputs. It is never read through.
    char* block = reinterpret_cast<char*>(1);
    int count = 5;
    CCommonFun::GenerateAllJianPin(u"", &block, count);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(StockIdentity, PinyinSpellingsAreCapped)
{
    // Two readings per character would already give 2 to the power of 12 = 4096 spellings, so the
    // growth must be cut off.
    std::u16string name;
    for (int i = 0; i < 12; ++i)
        name += u"行"; // several readings each
    const auto all = Spellings(name.c_str());
    EXPECT_EQ((int)all.size(), CCommonFun::MAX_JIANPIN);
    EXPECT_EQ(all[0].size(), 12u);
    EXPECT_EQ(all[0].substr(1), all[1].substr(1)); // the cap keeps the odometer's first ones
}

TEST(StockIdentity, PinyinTableIsSortedAndCoversGb2312)
{
    ASSERT_GT(g_jianPinCount, 6763);
    std::set<uint16_t> keys;
    for (int i = 0; i < g_jianPinCount; ++i) {
        if (i > 0) {
            // Equal neighbours are allowed: a character with several readings has one row for
            // each, side by side. That is why the table has more than 6763 rows but exactly 6763
            // different keys.
            ASSERT_LE(g_jianPinTable[i - 1].key, g_jianPinTable[i].key);
        }
        ASSERT_TRUE(g_jianPinTable[i].letter >= 'a' && g_jianPinTable[i].letter <= 'z');
        keys.insert(g_jianPinTable[i].key);
    }
    EXPECT_EQ(keys.size(), 6763u);
}

class StockIdentityStore : public TickvaultTest
{};

TEST_F(StockIdentityStore, SetIndexAndQuoteRecords)
{
    std::vector<QUOTEREC> sh;
    for (int i = 0; i < 8; ++i) {
        char code[8];
        // The last digit of the code equals the record's index, which the lookups below rely on.
        snprintf(code, sizeof code, "60000%d", i % 10);
        sh.push_back(Quote(MARKET_SH, code, i == 3 ? "*ST abc" : "name"));
    }
    FillCache(MARKET_SH, sh);

    // The index is known and the code is empty, so SetIndex fills in the code.
    stockDefine s {5, MARKET_SH, {}};
    CCommonFun::SetIndex(s);
    EXPECT_STREQ(s.code, "600005");

    stockDefine unknown {-1, MARKET_SH, "688999"};
    CCommonFun::SetIndex(unknown);
    EXPECT_EQ(unknown.index, -1);

    stockDefine known {-1, MARKET_SH, "600006"};
    // The lookup goes by code because the index is -1, and it writes the index it found back into
    // the argument.
    const QUOTEREC* rec = CCommonFun::GetQuoteRec(known);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(known.index, 6);
    EXPECT_STREQ(CCommonFun::GetCode(tagStockID {MARKET_SH, 2}), "600002");
    // Eight records have indexes 0 to 7, so 8 is the first one out of range.
    EXPECT_EQ(CCommonFun::GetCode(tagStockID {MARKET_SH, 8}), nullptr);
    // The answer comes from the cached name, not from the code: record 3 was given a name starting
    // with *ST.
    EXPECT_TRUE(CCommonFun::IsST(MARKET_SH, u"600003"));
    EXPECT_FALSE(CCommonFun::IsST(MARKET_SH, u"600004"));
}
