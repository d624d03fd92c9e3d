/*
 * Classifies securities by market and code prefix, translates between numbering schemes, reduces
 * names to plain keys and pinyin initials, and ties codes to quote records. The classifying and
 * translating methods depend on their arguments alone, and their groups may overlap, so one code
 * can pass several tests. The name methods turn the text into bytes and walk them as GBK, one or
 * two bytes at a time. The record methods go through the manager from CTickvaultContext and return
 * null or false, or leave the stock unchanged, while there is none. GetQuoteRec relies on SetIndex
 * to resolve a stock whose index is still -1.
 */
#include <cstring>
#include <vector>

#include "platform/Conversions.h"
#include "tickvault/CommonFun.h"
#include "tickvault/PinyinTable.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

size_t CodeLen(const WCHAR* code)
{
    size_t n = 0;
    if (code != nullptr)
        while (code[n] != 0)
            ++n;
    return n;
}

// A code shorter than the prefix fails at its terminator, so nothing beyond it is read.
bool Begins(const WCHAR* code, const char* prefix)
{
    if (code == nullptr)
        return false;
    for (size_t i = 0; prefix[i] != 0; ++i)
        if (code[i] != (WCHAR)(unsigned char)prefix[i])
            return false;
    return true;
}

// Tests the length alone, not that the characters are digits; null counts as length 0 and fails.
bool Six(const WCHAR* code) { return CodeLen(code) == 6; }

// Compares a six-character code with an ASCII code character by character.
int CompareCode(const WCHAR* code, const char* other)
{
    for (size_t i = 0;; ++i) {
        const int a = code[i], b = (unsigned char)other[i];
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
}

} // namespace

// The market decides what a prefix means: 000001 is STOCKTYPE_SH_INDEX in MARKET_SH but
// STOCKTYPE_SZ_A in MARKET_SZ. The two bond types are what remains when no prefix matches, so they
// do not prove a bond: 580001 in MARKET_SH ends there although IsQuanZheng accepts it.
char CCommonFun::GetStockType(unsigned short market, const WCHAR* code)
{
    if (!Six(code))
        return market == MARKET_HK ? STOCKTYPE_HK : STOCKTYPE_OTHER;
    if (market == MARKET_SH) {
        if (Begins(code, "500") || Begins(code, "510") || Begins(code, "519"))
            return STOCKTYPE_SH_FUND;
        if (Begins(code, "6"))
            return STOCKTYPE_SH_A;
        if (Begins(code, "900"))
            return STOCKTYPE_SH_B;
        // Both sides have six characters here, so for digits text order equals numeric order and
        // two comparisons test the range.
        if (CompareCode(code, "000001") >= 0 && CompareCode(code, "000999") <= 0)
            return STOCKTYPE_SH_INDEX;
        return STOCKTYPE_SH_BOND;
    }
    if (market == MARKET_SZ) {
        if (Begins(code, "00"))
            return STOCKTYPE_SZ_A;
        if (Begins(code, "17") || Begins(code, "18") || Begins(code, "1599"))
            return STOCKTYPE_SZ_FUND;
        if (Begins(code, "20"))
            return STOCKTYPE_SZ_B;
        if (Begins(code, "39"))
            return STOCKTYPE_SZ_INDEX;
        if (Begins(code, "30"))
            return STOCKTYPE_SZ_GROWTH;
        return STOCKTYPE_SZ_BOND;
    }
    return STOCKTYPE_OTHER;
}

// Returns static GBK bytes, not WCHAR text, and an empty string outside 0 to 10. Names ending in a
// letter are split into two literals because \xA6A would be read as a single hex escape.
const char* CCommonFun::GetStockTypeName(int type)
{
    // GBK bytes of 沪指 深指 沪A 沪B 沪债 深A 深B 深债 沪基金 深基金 中小板.
    static const char* const names[11] = {
        "\xBB\xA6\xD6\xB8",
        "\xC9\xEE\xD6\xB8",
        "\xBB\xA6"
        "A",
        "\xBB\xA6"
        "B",
        "\xBB\xA6\xD5\xAE",
        "\xC9\xEE"
        "A",
        "\xC9\xEE"
        "B",
        "\xC9\xEE\xD5\xAE",
        "\xBB\xA6\xBB\xF9\xBD\xF0",
        "\xC9\xEE\xBB\xF9\xBD\xF0",
        "\xD6\xD0\xD0\xA1\xB0\xE5",
    };
    if (type < 0 || type > 10)
        return "";
    return names[type];
}

// In MARKET_BK every code counts as an index and the code is not read; elsewhere GetStockType
// decides.
bool CCommonFun::IsZhiShu(unsigned short market, const WCHAR* code)
{
    if (market == MARKET_BK)
        return true;
    const char type = GetStockType(market, code);
    return type == STOCKTYPE_SH_INDEX || type == STOCKTYPE_SZ_INDEX;
}

bool CCommonFun::IsAH(unsigned short market, const WCHAR*) { return market == MARKET_HK; }

// The result must be used with the same market: in MARKET_SZ, GetStockType would take 000001 for
// an A share. Other markets get an empty string.
CString CCommonFun::GetStockIndexCode(unsigned short market, const WCHAR*)
{
    if (market == MARKET_SH)
        return CString(u"000001");
    if (market == MARKET_SZ)
        return CString(u"399001");
    return CString();
}

// Wider than STOCKTYPE_SZ_A: codes starting with 30, which GetStockType reports as
// STOCKTYPE_SZ_GROWTH, count here too.
bool CCommonFun::IsAGu(unsigned short market, const WCHAR* code)
{
    if (!Six(code))
        return false;
    if (market == MARKET_SH)
        return Begins(code, "6");
    if (market == MARKET_SZ)
        return Begins(code, "00") || Begins(code, "30");
    return false;
}

bool CCommonFun::IsBGu(unsigned short market, const WCHAR* code)
{
    if (!Six(code))
        return false;
    if (market == MARKET_SH)
        return Begins(code, "900");
    if (market == MARKET_SZ)
        return Begins(code, "20");
    return false;
}

// The prefixes are those of the fund types in GetStockType; change both together.
bool CCommonFun::IsJiJin(unsigned short market, const WCHAR* code)
{
    if (!Six(code))
        return false;
    if (market == MARKET_SH)
        return Begins(code, "500") || Begins(code, "519") || Begins(code, "510");
    if (market == MARKET_SZ)
        return Begins(code, "17") || Begins(code, "18") || Begins(code, "1599");
    return false;
}

// Differs from IsJiJin only in MARKET_SZ, where it takes 16 in place of 17: 160105 passes here and
// fails there.
bool CCommonFun::IsJiJinMiMa(unsigned short market, const WCHAR* code)
{
    if (!Six(code))
        return false;
    if (market == MARKET_SH)
        return Begins(code, "500") || Begins(code, "519") || Begins(code, "510");
    if (market == MARKET_SZ)
        return Begins(code, "18") || Begins(code, "1599") || Begins(code, "16");
    return false;
}

// MARKET_SZ codes starting with 10 also pass IsZhuanZhai, so for them the order of a caller's
// tests decides.
bool CCommonFun::IsGuoZhai(unsigned short market, const WCHAR* code)
{
    if (!Six(code))
        return false;
    if (market == MARKET_SH)
        return Begins(code, "13") || Begins(code, "01");
    if (market == MARKET_SZ)
        return Begins(code, "10");
    return false;
}

bool CCommonFun::IsZhaiQuan(unsigned short market, const WCHAR* code)
{
    if (!Six(code))
        return false;
    if (market == MARKET_SH)
        return IsGuoZhai(market, code) || Begins(code, "12") || Begins(code, "01");
    if (market == MARKET_SZ)
        return IsGuoZhai(market, code) || Begins(code, "13");
    return false;
}

bool CCommonFun::IsZhuanZhai(unsigned short market, const WCHAR* code)
{
    if (!Six(code))
        return false;
    if (market == MARKET_SH)
        return Begins(code, "12") || Begins(code, "11");
    if (market == MARKET_SZ)
        return Begins(code, "10") || Begins(code, "11");
    return false;
}

bool CCommonFun::IsQuanZheng(unsigned short market, const WCHAR* code)
{
    if (!Six(code))
        return false;
    if (market == MARKET_SH)
        return Begins(code, "580");
    if (market == MARKET_SZ)
        return Begins(code, "038") || Begins(code, "0310") || Begins(code, "0300");
    return false;
}

bool CCommonFun::IsZZSmallStock(unsigned short market, const WCHAR* code)
{
    return Six(code) && market == MARKET_SZ && Begins(code, "002");
}

bool CCommonFun::IsCYStock(unsigned short market, const WCHAR* code)
{
    return Six(code) && market == MARKET_SZ && Begins(code, "30");
}

// There is no length test, unlike in the neighbouring methods: the prefix is enough, and Begins
// turns null into false.
bool CCommonFun::IsHuiGouType(unsigned short market, const WCHAR* code)
{
    if (market == MARKET_SH)
        return Begins(code, "201");
    if (market == MARKET_SZ)
        return Begins(code, "1318");
    return false;
}

// Gives 3 or 2. In MARKET_SH the single leading digit is enough, so 510050 gets 3 through its 5,
// while 600000 falls through to 2. Codes that are not six characters long, null included, get 2.
char CCommonFun::GetDecimal(unsigned short market, const WCHAR* code)
{
    if (!Six(code))
        return 2;
    if (IsQuanZheng(market, code))
        return 3;
    if (market == MARKET_SH && (Begins(code, "5") || Begins(code, "9")))
        return 3;
    if (market == MARKET_SZ && (Begins(code, "15") || Begins(code, "16") || Begins(code, "17") || Begins(code, "18")))
        return 3;
    return 2;
}

const WCHAR* CCommonFun::GetMarketTag(int market)
{
    switch (market) {
    case MARKET_SH: return u"Sh";
    case MARKET_SZ: return u"Sz";
    case MARKET_BK: return u"Bk";
    case MARKET_HK: return u"Hk";
    default: return u"na";
    }
}

// Several server numbers fold into one market, so the mapping cannot be reversed. Note that 11 is
// MARKET_HK although 10 and 12 are MARKET_SZ.
int CCommonFun::GetMarket(char serverMarket)
{
    switch ((signed char)serverMarket) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 8: return MARKET_SH;
    case 1:
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
    case 12: return MARKET_SZ;
    case 11: return MARKET_HK;
    default: return MARKET_OTHER;
    }
}

int CCommonFun::TranslateFenLeiType(int category)
{
    switch (category) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 3;
    case 4: return 8;
    case 5:
    case 6:
    case 7: return 4;
    case 12: return 1;
    case 13: return 5;
    case 14: return 6;
    case 15: return 9;
    case 16:
    case 17:
    case 18: return 7;
    case 21:
    case 22: return 5;
    case 35: return 5;
    case 38: return 10;
    case 39: return 11;
    case 40: return 14;
    case 41: return 12;
    default: return 2; // 8 to 11, 19, 20, 23 to 34, 36, 37 and unknown numbers
    }
}

// Picks one category per type so that TranslateFenLeiType leads back to the same type for each
// case listed: 4 gives 6, chosen among 5, 6 and 7, and 6 gives 4 again. Change the two tables
// together.
int CCommonFun::TranslateStockType(int type)
{
    switch (type) {
    case 0: return 1;
    case 1: return 12;
    case 3: return 3;
    case 4: return 6;
    case 5: return 13;
    case 6: return 14;
    case 7: return 17;
    case 8: return 4;
    case 9: return 15;
    case 10: return 38;
    case 12: return 41;
    default: return 2;
    }
}

namespace {

// A byte that starts a two-byte GBK character. The whole GBK lead range is taken, so that the
// trail byte of a character outside GB 2312 is never read as a letter of its own.
bool IsLead(unsigned char c) { return c >= 0x81 && c != 0xFF; }

} // namespace

// Lowers letters, turns full-width digits and letters into ASCII, keeps other two-byte characters
// and drops spaces and other one-byte signs, so "*ST ABC" becomes "stabc". out needs room for
// STANDARD_NAME_LEN characters with the terminator; a null name leaves it empty.
void CCommonFun::StandardizeName(const WCHAR* name, WCHAR* out)
{
    if (out == nullptr)
        return;
    out[0] = 0;
    if (name == nullptr)
        return;
    const CStringA ansi = CStringA(name);
    const unsigned char* p = (const unsigned char*)(const char*)ansi;
    const size_t n = (size_t)ansi.GetLength();
    char key[STANDARD_NAME_LEN];
    size_t k = 0;
    const size_t limit = STANDARD_NAME_LEN - 1;
    for (size_t i = 0; i < n && k < limit;) {
        const unsigned char c = p[i];
        if (IsLead(c)) {
            if (i + 1 >= n)
                break;
            const unsigned char t = p[i + 1];
            i += 2;
            if (c == 0xA1 && t == 0xA1)
                continue;
            // Row 0xA3 holds the full-width forms in ASCII order: A3 B5 gives '0' + 5 = '5', while
            // A3 C1 and A3 E1 both give 'a'.
            if (c == 0xA3 && t >= 0xB0 && t <= 0xB9) {
                key[k++] = char('0' + (t - 0xB0));
            } else if (c == 0xA3 && t >= 0xC1 && t <= 0xDA) {
                key[k++] = char('a' + (t - 0xC1));
            } else if (c == 0xA3 && t >= 0xE1 && t <= 0xFA) {
                key[k++] = char('a' + (t - 0xE1));
            } else {
                // A key longer than 31 bytes is cut before a character it cannot hold whole.
                if (k + 2 > limit)
                    break;
                key[k++] = (char)c;
                key[k++] = (char)t;
            }
            continue;
        }
        ++i;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            key[k++] = (char)c;
        else if (c >= 'A' && c <= 'Z')
            key[k++] = char(c - 'A' + 'a');
    }
    key[k] = 0;
    const CString wide = CString(key);
    const int len = wide.GetLength();
    for (int i = 0; i < len; ++i)
        out[i] = wide[i];
    out[len] = 0;
}

namespace {

// Initial letters of one character, in the order of the table walk (the entry found, those
// after it with the same key, then those before it), at most 4.
int LookUpInitials(uint16_t key, char letters[4])
{
    // The binary search needs g_jianPinTable sorted by key. It may stop anywhere in a run of equal
    // keys, hence the two walks below: a run at 10 to 12 that is hit at 11 is read as 11, 12, 10.
    int lo = 0, hi = g_jianPinCount - 1, found = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (g_jianPinTable[mid].key == key) {
            found = mid;
            break;
        }
        if (g_jianPinTable[mid].key < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (found < 0)
        return 0;
    int n = 0;
    for (int i = found; i < g_jianPinCount && g_jianPinTable[i].key == key && n < 4; ++i)
        letters[n++] = g_jianPinTable[i].letter;
    for (int i = found - 1; i >= 0 && g_jianPinTable[i].key == key && n < 4; --i)
        letters[n++] = g_jianPinTable[i].letter;
    return n;
}

} // namespace

// Hands the caller one new[] block, to be released with delete[], that holds count strings of
// equal width back to back. Two-byte characters absent from the table are skipped; if that leaves
// nothing, the result is one empty string. An empty or null name gives a null block and count 0.
void CCommonFun::GenerateAllJianPin(const WCHAR* name, char** out, int& count)
{
    count = 0;
    if (out == nullptr)
        return;
    *out = nullptr;
    const CStringA ansi = CStringA(name == nullptr ? u"" : name);
    const unsigned char* p = (const unsigned char*)(const char*)ansi;
    const size_t n = (size_t)ansi.GetLength();
    if (n == 0)
        return;

    struct Slot
    {
        char options[4];
        int count;
    };
    std::vector<Slot> slots;
    slots.reserve(n);
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (IsLead(c)) {
            if (i + 1 >= n)
                break;
            Slot s {};
            // Lead byte low, trail byte high: the pair D6 D0 is looked up as 0xD0D6, so the table
            // must be keyed and sorted that way.
            s.count = LookUpInitials(uint16_t(c | (p[i + 1] << 8)), s.options);
            i += 2;
            if (s.count > 0)
                slots.push_back(s);
            continue;
        }
        Slot s {};
        s.options[0] = (char)c;
        s.count = 1;
        slots.push_back(s);
        ++i;
    }

    // The product of the option counts, capped so that a name of many polyphones cannot
    // overflow the count or the allocation; the first MAX_JIANPIN spellings are kept.
    long long total = 1;
    for (const Slot& s : slots) {
        total *= s.count;
        if (total > MAX_JIANPIN) {
            total = MAX_JIANPIN;
            break;
        }
    }
    const size_t width = slots.size() + 1;
    char* block = new char[(size_t)total * width];
    std::vector<int> odometer(slots.size(), 0);
    for (long long k = 0; k < total; ++k) {
        char* dst = block + k * width;
        for (size_t j = 0; j < slots.size(); ++j)
            dst[j] = slots[j].options[odometer[j]];
        dst[slots.size()] = 0;
        // Advances like a counter whose first digit turns fastest: options ab and cd give ac, bc,
        // ad, bd. A capped list therefore varies the leading characters first.
        for (size_t j = 0; j < slots.size(); ++j) {
            if (++odometer[j] < slots[j].count)
                break;
            odometer[j] = 0;
        }
    }
    *out = block;
    count = (int)total;
}

// Fills in the missing half of a stock: an empty code is taken from the index, otherwise the index
// is looked up by the code. If no record is found, s stays as it was.
void CCommonFun::SetIndex(stockDefine& s)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    if (mng == nullptr)
        return;
    if (s.code[0] == 0) {
        const QUOTEREC* rec = mng->FindRecord(s.market, s.index);
        if (rec != nullptr) {
            memcpy(s.code, rec->code, sizeof(s.code));
            s.code[sizeof(s.code) - 1] = 0;
        }
        return;
    }
    char code[sizeof(s.code) + 1] = {};
    memcpy(code, s.code, sizeof(s.code));
    // Only the record's position is wanted: a plain code is looked up in its market's cache in
    // place (a list's thousands of rows are resolved at each Enter), not copied out.
    if (CQuoteCache* cache = mng->GetQuoteCache(s.market)) {
        WCHAR wide[sizeof(code)] = {};
        bool plain = true;
        // Stops at the first non-ASCII byte; such a code cannot be widened byte by byte and goes
        // through GetRecord below.
        for (size_t i = 0; plain && code[i] != 0; ++i) {
            plain = (unsigned char)code[i] < 0x80;
            wide[i] = (unsigned char)code[i];
        }
        if (plain) {
            if (strlen(code) >= 10)
                return;
            // The record pointer is used only between Lock and Unlock; its index is copied out
            // before the lock is released.
            cache->Lock();
            if (const QUOTEREC* rec = cache->Find(wide, s.market))
                s.index = rec->index;
            cache->Unlock();
            return;
        }
    }
    QUOTEREC rec;
    if (mng->GetRecord(s.market, CString(code), rec, false))
        s.index = rec.index;
}

// An index of -1 means not yet resolved. What SetIndex finds stays in s, so later calls with the
// same stock skip the search.
QUOTEREC* CCommonFun::GetQuoteRec(stockDefine& s)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    if (mng == nullptr)
        return nullptr;
    if (s.index == -1)
        SetIndex(s);
    return mng->FindRecord(s.market, s.index);
}

// Returns the record's own code field, so the caller must not free it, and it lasts no longer than
// the record.
char* CCommonFun::GetCode(tagStockID id)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    if (mng == nullptr)
        return nullptr;
    QUOTEREC* rec = mng->FindRecord(id.market, id.index);
    return rec != nullptr ? rec->code : nullptr;
}

bool CCommonFun::IsST(int market, const WCHAR* code)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    if (mng == nullptr || code == nullptr)
        return false;
    const QUOTEREC* rec = mng->Find(code, (unsigned short)market);
    if (rec == nullptr)
        return false;
    // strnlen bounds the search, so a name that fills its field without a terminator is not
    // overrun. Upper-case ST counts anywhere in the name, so *ST passes too.
    return strnlen(rec->name, sizeof(rec->name)) >= 2 &&
           memmem(rec->name, strnlen(rec->name, sizeof(rec->name)), "ST", 2) != nullptr;
}
