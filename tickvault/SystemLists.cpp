/*
 * Sorts the cached quote records of the Shanghai, Shenzhen and Hong Kong markets into numbered
 * category lists. A constant table pairs each list number with the caches to scan and one test,
 * and the rebuild runs that test on every record of those caches. Most tests ask CCommonFun about
 * the market and code, some look at the name, and the Hong Kong one accepts its whole cache. A
 * record can land in several lists, and each rebuild replaces all of them.
 */
#include <cstring>

#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"

namespace {

enum Criterion
{
    C_INDEX,
    C_A,
    C_B,
    C_FUND,
    C_WARRANT,
    C_BOND,
    C_CONVERTIBLE,
    C_REPURCHASE,
    C_N,
    C_ST,
    C_S,
    C_ALL,
    C_SMALL,
    C_HK,
    C_FUND2,
    C_GROWTH,
};

enum Source
{
    SH,
    SZ,
    BOTH,
    HK
};

struct Category
{
    int id;
    Source source;
    Criterion criterion;
};

// List numbers count from 1 and land in built[id - 1], so 41 goes to slot 40 and SYS_LIST_COUNT
// must be at least 41. Number 19 has no row, so its list stays empty.
const Category kCategories[] = {
    {1, SH, C_INDEX},
    {2, SH, C_A},
    {3, SH, C_B},
    {4, SH, C_FUND},
    {5, SH, C_WARRANT},
    {6, SH, C_BOND},
    {7, SH, C_CONVERTIBLE},
    {8, SH, C_REPURCHASE},
    {9, SH, C_N},
    {10, SH, C_ST},
    {11, SH, C_S},
    {12, SZ, C_INDEX},
    {13, SZ, C_A},
    {14, SZ, C_B},
    {15, SZ, C_FUND},
    {16, SZ, C_WARRANT},
    {17, SZ, C_BOND},
    {18, SZ, C_CONVERTIBLE},
    {20, SZ, C_REPURCHASE},
    {21, SZ, C_N},
    {22, SZ, C_ST},
    {23, SZ, C_S},
    {24, BOTH, C_INDEX},
    {25, BOTH, C_A},
    {26, BOTH, C_B},
    {27, BOTH, C_FUND},
    {28, BOTH, C_WARRANT},
    {29, BOTH, C_BOND},
    {30, BOTH, C_CONVERTIBLE},
    {31, BOTH, C_REPURCHASE},
    {32, BOTH, C_N},
    {33, BOTH, C_ST},
    {34, BOTH, C_S},
    {35, SZ, C_ALL},
    {36, SH, C_ALL},
    {37, BOTH, C_ALL},
    {38, SZ, C_SMALL},
    {39, HK, C_HK},
    {40, BOTH, C_FUND2},
    {41, SZ, C_GROWTH},
};

bool Meets(Criterion c, const QUOTEREC& r, const WCHAR* code)
{
    const unsigned short m = r.market;
    const size_t nameLen = strnlen(r.name, sizeof(r.name));
    switch (c) {
    case C_INDEX: {
        if (m == MARKET_BK)
            return true;
        const char t = CCommonFun::GetStockType(m, code);
        return t == STOCKTYPE_SH_INDEX || t == STOCKTYPE_SZ_INDEX;
    }
    case C_A: return CCommonFun::IsAGu(m, code);
    case C_B: return CCommonFun::IsBGu(m, code);
    case C_FUND: return CCommonFun::IsJiJin(m, code);
    case C_WARRANT: return CCommonFun::IsQuanZheng(m, code);
    case C_BOND: return CCommonFun::IsZhaiQuan(m, code);
    case C_CONVERTIBLE: return CCommonFun::IsZhuanZhai(m, code);
    case C_REPURCHASE: return CCommonFun::IsHuiGouType(m, code);
    case C_N: return memchr(r.name, 'N', nameLen) != nullptr;
    case C_ST: return memmem(r.name, nameLen, "ST", 2) != nullptr;
    // A name starting "S*ST" meets both this test and C_ST, while one starting "ST" is left to
    // C_ST.
    case C_S: return nameLen >= 1 && r.name[0] == 'S' && r.name[1] != 'T';
    case C_ALL:
        // Bonds, convertibles and repurchases have no test of their own here; they come in only
        // when one of these five accepts them.
        return Meets(C_INDEX, r, code) || Meets(C_WARRANT, r, code) || Meets(C_FUND, r, code) || Meets(C_A, r, code) ||
               Meets(C_B, r, code);
    case C_SMALL: return CCommonFun::IsZZSmallStock(m, code);
    case C_HK: return true;
    case C_FUND2: return CCommonFun::IsJiJinMiMa(m, code);
    case C_GROWTH: return CCommonFun::IsCYStock(m, code);
    }
    return false;
}

} // namespace

void CQuoteMng::RebuildSysLists()
{
    // Built aside under the caches' locks, then swapped in under the lists' lock, so a reader
    // or a second rebuilder never meets a half-filled list.
    CArray<stockDefine> built[SYS_LIST_COUNT];
    CQuoteCache* caches[3] = {&m_cacheSH, &m_cacheSZ, &m_cacheHK};
    // All three locks are held through the whole scan, so lists that join two markets come from
    // one state. Code that takes several of these locks must keep this order to avoid a deadlock.
    for (CQuoteCache* cache : caches)
        cache->Lock();
    for (const Category& cat : kCategories) {
        CArray<stockDefine>& list = built[cat.id - 1];
        CQuoteCache* from[2] = {nullptr, nullptr};
        switch (cat.source) {
        case SH: from[0] = &m_cacheSH; break;
        case SZ: from[0] = &m_cacheSZ; break;
        case BOTH:
            from[0] = &m_cacheSH;
            from[1] = &m_cacheSZ;
            break;
        case HK: from[0] = &m_cacheHK; break;
        }
        for (CQuoteCache* cache : from) {
            if (cache == nullptr)
                continue;
            for (int i = 0; i < cache->m_nCount; ++i) {
                const QUOTEREC& r = cache->m_pRecords[i];
                // The code as wide text: the first 7 characters of the ANSI code.
                WCHAR code[8] = {};
                // The unsigned cast keeps bytes above 0x7F from being sign-extended; code[7] stays
                // zero and ends the text.
                for (int k = 0; k < 7 && r.code[k] != 0; ++k)
                    code[k] = (unsigned char)r.code[k];
                if (!Meets(cat.criterion, r, code))
                    continue;
                stockDefine s;
                // The position is within the record's own cache, so in a list over both markets
                // two entries can share an index and the market is needed to find the record.
                s.index = (int16_t)i;
                s.market = r.market;
                memcpy(s.code, r.code, sizeof(s.code));
                s.code[sizeof(s.code) - 1] = 0;
                list.Add(s);
            }
        }
    }
    for (CQuoteCache* cache : caches)
        cache->Unlock();
    std::lock_guard<std::recursive_mutex> hold(m_listLock);
    for (int i = 0; i < SYS_LIST_COUNT; ++i)
        m_sysLists[i].Copy(built[i]);
}
