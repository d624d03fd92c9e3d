/*
 * Ties the market caches, the boards and the stock lists together. Lists are first loaded from
 * disk, then a server table replaces a market's records while carrying known quotes over, and
 * later quotes enter one record at a time. Such an update can also move the program's quote date
 * and time forward, and reads compare a record's time with that date to drop an earlier day's
 * figures. The navigation calls turn the requested list into plain entries under the list lock and
 * walk them with wrap-around.
 */
#include "tickvault/QuoteMng.h"

#include <cstring>
#include <vector>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/FileStore.h"
#include "tickvault/TickvaultContext.h"

CString CQuoteMng::m_strWorkPath;
const int CQuoteMng::s_poolIds[CQuoteMng::POOL_COUNT] = {200, 201, 210, 211, 212, 215};

namespace {

// The ANSI code of a record as wide text (codes are ASCII; at most 9 characters).
CString RecordCode(const char* code, size_t width)
{
    char buf[16] = {};
    memcpy(buf, code, width < 15 ? width : 15);
    buf[width < 15 ? width : 15] = 0;
    return CString(buf);
}

// Copies a wide code into an ANSI field of `width` bytes, keeping the terminator.
void PutCode(char* field, size_t width, const WCHAR* code)
{
    memset(field, 0, width);
    const CStringA ansi(code);
    const size_t n = (size_t)ansi.GetLength() < width - 1 ? (size_t)ansi.GetLength() : width - 1;
    memcpy(field, (const char*)ansi, n);
}

} // namespace

BANKUAIDATA::BANKUAIDATA() : id(0), type(0), extra(0), flag(0)
{
    memset(name, 0, sizeof(name));
    memset(&quote, 0, sizeof(quote));
    // Index 0 is the position of a real record, so an unset leader gets -1, for which FindRecord
    // returns null.
    for (stockDefine& s : quote.leaders)
        s.index = -1;
}

_ZIDING_STOCK_LIST_::_ZIDING_STOCK_LIST_() : id(0) { memset(name, 0, sizeof(name)); }

CQuoteMng::CQuoteMng() = default;

CQuoteMng::~CQuoteMng()
{
    FreeBanKuaiList();
    FreeZiDingList();
    free(m_pFinData);
    m_pFinData = nullptr;
    // The context is reset only when it still points at this object, so destroying one manager
    // does not unregister another.
    if (CTickvaultContext::GetQuoteMng() == this)
        CTickvaultContext::SetQuoteMng(nullptr);
}

// The folder of the running executable, worked out once and then kept. For C:\App\run.exe it is
// C:\App with no trailing backslash, so callers add their own. If no backslash is found the member
// stays empty and the next call tries again.
CString CQuoteMng::GetWorkPath()
{
    if (m_strWorkPath.IsEmpty()) {
        WCHAR module[1024] = {};
        const DWORD n = GetModuleFileNameW(0, module, 1023);
        CString path(module, (int)n);
        const int cut = path.ReverseFind(u'\\');
        if (cut >= 0)
            m_strWorkPath = path.Left(cut);
    }
    return m_strWorkPath;
}

void CQuoteMng::LoadQuoteCache()
{
    struct
    {
        CQuoteCache* cache;
        const WCHAR* name;
    } lists[2] = {{&m_cacheSH, u"sh.dat"}, {&m_cacheSZ, u"sz.dat"}};
    for (auto& l : lists) {
        CString file;
        file.Format(u"%s\\%s\\%s", (LPCWSTR)GetWorkPath(), u"Data\\List", l.name);
        CString backup;
        backup.Format(u"%sbk", (LPCWSTR)file);
        if (l.cache->Load(file)) {
            // Copying only after a good load keeps a damaged list file from overwriting the last
            // usable backup.
            CopyFileW(file, backup, FALSE);
        } else if (tv::FileExists(backup)) {
            // The list file is unusable; the backup made after the last good load replaces it.
            CopyFileW(backup, file, FALSE);
            l.cache->Load(file);
        }
    }
    // This comes after both loads, when the caches hold what the disk could supply.
    RebuildSysLists();
}

// A market whose cache is empty is skipped by Save itself, so its earlier file survives. Only the
// two markets that LoadQuoteCache reads are written.
void CQuoteMng::SaveQuoteCache()
{
    CString file;
    file.Format(u"%s\\%s\\sh.dat", (LPCWSTR)GetWorkPath(), u"Data\\List");
    m_cacheSH.Save(file);
    file.Format(u"%s\\%s\\sz.dat", (LPCWSTR)GetWorkPath(), u"Data\\List");
    m_cacheSZ.Save(file);
}

CQuoteCache* CQuoteMng::GetQuoteCache(unsigned short market)
{
    switch (market) {
    case MARKET_SH: return &m_cacheSH;
    case MARKET_SZ: return &m_cacheSZ;
    case MARKET_HK: return &m_cacheHK;
    default: return nullptr;
    }
}

// The pointer leads into the cache's array and no lock is taken here, so the caller holds that
// cache's lock while using it. An index at or beyond the count gives null.
QUOTEREC* CQuoteMng::FindRecord(unsigned short market, int index)
{
    CQuoteCache* cache = GetQuoteCache(market);
    if (cache == nullptr || index < 0 || index >= cache->m_nCount)
        return nullptr;
    return &cache->m_pRecords[index];
}

QUOTEREC* CQuoteMng::Find(const WCHAR* code, unsigned short market)
{
    CQuoteCache* cache = GetQuoteCache(market);
    return cache != nullptr ? cache->Find(code, market) : nullptr;
}

namespace {

// Whether a record's time falls on a local day before the quote day. Lists read every member's
// record at each quote notice: the quote day's local midnight is worked out once, not a local
// time per record.
bool OfEarlierDay(int32_t seconds, int quoteDate)
{
    if (quoteDate <= 0)
        return false; // no quote day yet
    // One copy per thread, so the remembered day needs no lock. The date starts at 0, which the
    // test above has already turned away, so a thread's first call works the midnight out.
    thread_local int cachedDate = 0;
    thread_local int64_t midnight = -1;
    if (quoteDate != cachedDate) {
        cachedDate = quoteDate;
        midnight = quoteDate >= 19700101 ? tv::LocalSeconds(quoteDate, 0) : -1;
    }
    if (midnight > 0)
        return seconds < midnight;
    // Reached when no usable midnight is known: the record's own time is converted and the dates
    // are compared. A time that cannot be converted does not count as earlier.
    int date = 0, time = 0;
    return tv::LocalDateTime(seconds, date, time) && date < quoteDate;
}

} // namespace

// More than a read: a record left over from an earlier day is cleared both in `out` and in the
// cache. Boards have no cache of their own here and are formed on request.
bool CQuoteMng::GetRecord(unsigned short market, const WCHAR* code, QUOTEREC& out, bool needLive)
{
    bool found = false;
    if (market == MARKET_HK || market == MARKET_SH || market == MARKET_SZ) {
        CQuoteCache* cache = GetQuoteCache(market);
        found = cache->Get(code, market, out);
        if (found && out.time > 0 && OfEarlierDay(out.time, CTickvaultContext::GetQuoteDate())) {
            // A quote of an earlier trading day: only the identity stays.
            QUOTEREC cleared;
            memset(&cleared, 0, sizeof(cleared));
            cleared.market = out.market;
            cleared.index = out.index;
            PutCode(cleared.code, sizeof(cleared.code), code);
            memcpy(cleared.name, out.name, sizeof(cleared.name));
            // That day's last price is today's previous close: short batches do not carry
            // one, so a record cleared without it would show its whole price as the change.
            cleared.prevClose = out.latest > 0 ? out.latest : out.prevClose;
            // Storing the cleared record gives it time 0 in the cache, so the next reader fails
            // the test above and does not clear it again.
            cache->Update(cleared);
            out = cleared;
        }
    } else if (market == MARKET_BK) {
        found = FormBanKuaiRec(market, code, &out);
    } else {
        return false;
    }
    // A record that was just cleared has time 0 too. With needLive set the call then returns
    // false, although `out` has been filled.
    if (found && needLive && out.time == 0)
        return false;
    return found;
}

// Normalises the caller's record in place, moves the quote clock, fills the finance ratios and
// then stores it. Boards leave early for their own update. A stock missing from the cache gives
// false, as Update overwrites and does not insert.
bool CQuoteMng::UpdateRecord(QUOTEREC* rec)
{
    if (rec == nullptr)
        return false;
    if (rec->open <= 0) {
        rec->high = 0;
        rec->low = 0;
    }
    if (rec->market == MARKET_BK)
        return UpdateBanKuai(rec);
    CQuoteCache* cache = GetQuoteCache(rec->market);
    if (cache == nullptr)
        return false;
    int date = 0, time = 0;
    if (tv::LocalDateTime(rec->time, date, time)) {
        // A newer day sets date and time together, since its first time is usually the smaller
        // number: 93000 after 150000. Within the same day the time only moves forward, so a
        // late-arriving older record cannot set it back.
        if (date > CTickvaultContext::GetQuoteDate()) {
            CTickvaultContext::SetQuoteDate(date);
            CTickvaultContext::SetQuoteTime(time);
        } else if (date == CTickvaultContext::GetQuoteDate() && CTickvaultContext::GetQuoteTime() < time) {
            CTickvaultContext::SetQuoteTime(time);
        }
    }
    const CString code = RecordCode(rec->code, sizeof(rec->code));
    // Without a finance record both ratios keep what the caller passed in. Example for turnover:
    // volume 5000 and floatShares 100 give 5000 * 100 / 100 / 1000 = 5.
    if (const KEYFINANCEDATA* fin = GetFinRecord(code, rec->market)) {
        // No float shares or earnings on file: the ratios cannot be formed, so they are 0.
        rec->turnover = fin->floatShares > 0 ? (float)((double)rec->volume * 100 / fin->floatShares / 1000) : 0.0f;
        // Tiny, zero or negative earnings would give a meaningless or infinite ratio. With a
        // season factor of 2, latest 10 and eps 0.5 the result is 2 * 10 / 0.5 * 0.25 = 10, the
        // price over earnings scaled by 4 / 2.
        if (fin->eps > 0.001f)
            rec->peRatio = (float)(CCommonFun::GetFinanceSeason(fin->reportDate) * rec->latest / fin->eps * 0.25);
        else
            rec->peRatio = 0;
    }
    return cache->Update(*rec);
}

// Builds a new array in the table's order and copies each known stock's quote into it by code, so
// a new table does not wipe the day's figures. Stocks that are no longer in the table drop out,
// and new ones start with zeros from calloc.
void CQuoteMng::HandleStockList(tagMarket* market)
{
    if (market == nullptr || market->count < 1)
        return;
    CQuoteCache* cache = GetQuoteCache(market->market);
    if (cache == nullptr)
        return;
    const int n = market->count;
    if (n > 32767) {
        QvLog("quote manager: a market table of %d stocks does not fit the 16-bit index; ignored", n);
        return;
    }
    const tagMarketStock* stocks = market->Stocks();
    QUOTEREC* records = (QUOTEREC*)calloc((size_t)n, sizeof(QUOTEREC));
    if (records == nullptr)
        return;
    bool unordered = false;
    // Held from the first look-up to Assign, so no quote can be written to the old array after it
    // was copied and then be lost. Assign locks again, which the recursive mutex permits.
    cache->Lock();
    for (int i = 0; i < n; ++i) {
        char code[11] = {};
        memcpy(code, stocks[i].code, sizeof(stocks[i].code));
        char name[33] = {};
        memcpy(name, stocks[i].name, sizeof(stocks[i].name));
        const size_t codeLen = strlen(code), nameLen = strlen(name);
        QUOTEREC& rec = records[i];
        const QUOTEREC* old = codeLen >= 1 && codeLen <= 9 ? cache->Find(CString(code), market->market) : nullptr;
        if (old != nullptr) {
            // The old record brings its quote along, but the name comes from the new table and is
            // cut to 31 bytes to keep its terminator.
            rec = *old;
            memset(rec.name, 0, sizeof(rec.name));
            memcpy(rec.name, name, nameLen < 31 ? nameLen : 31);
        } else {
            rec.market = market->market;
            if (codeLen >= 1 && codeLen <= 9)
                memcpy(rec.code, code, codeLen);
            if (nameLen >= 1 && nameLen <= 31)
                memcpy(rec.name, name, nameLen);
        }
        // The position in the new table replaces the index copied from the old record.
        rec.index = (int16_t)i;
        // The binary search depends on ascending codes. The flag limits the log to the first break
        // in the order; the table is still taken over.
        if (i > 0 && !unordered && strncmp(records[i - 1].code, rec.code, sizeof(rec.code)) > 0) {
            unordered = true;
            QvLog("quote manager: market table %04X is not in code order; look-ups will miss", market->market);
        }
    }
    cache->Assign(n, records);
    cache->Unlock();
    free(records);
    // Runs after Assign, because the records may now sit at other positions than before.
    RebuildSysLists();
    RefreshBanKuai();
}

// Compares the five bid volumes with the five ask volumes and stores the result, in hundredths of
// a percent, in avgMinVolume5. Bids of 300 against asks of 100 give 200 * 10000 / 400 = 5000, or
// 50%. The sums are 64-bit so that neither they nor the product overflow, and an empty book gives
// 0.
void CQuoteMng::ComputeWeiBi(CQuoteCache* cache)
{
    if (cache == nullptr)
        return;
    cache->Lock();
    for (int i = 0; i < cache->m_nCount; ++i) {
        QUOTEREC& r = cache->m_pRecords[i];
        int64_t b = 0, a = 0;
        for (int k = 0; k < 5; ++k) {
            b += r.bid[k].volume;
            a += r.ask[k].volume;
        }
        r.avgMinVolume5 = a + b > 0 ? (int32_t)((b - a) * 10000 / (a + b)) : 0;
    }
    cache->Unlock();
}

// On success the caller owns the array and frees it; for an unknown market `out` and `count` are
// left alone.
bool CQuoteMng::GetStockList(unsigned short market, STOCKREC*& out, int& count)
{
    CQuoteCache* cache = GetQuoteCache(market);
    return cache != nullptr && cache->GetStockList(out, count);
}

// Categories count from 1, so category 1 is slot 0 of the array. Category 19 has no list to hand
// out and gives null like a number out of range.
CArray<stockDefine>* CQuoteMng::GetSysStockList(int category)
{
    if (category < 1 || category > SYS_LIST_COUNT || category == 19)
        return nullptr;
    return &m_sysLists[category - 1];
}

CArray<stockDefine>* CQuoteMng::GetDefineList() { return &m_defineList; }

// The list of a navigation kind. For kind 6 `boards` is set and the caller walks the boards of
// `boardType` instead of a stock list.
CArray<stockDefine>* CQuoteMng::PickList(int kind, int id, bool& boards, int boardType)
{
    boards = false;
    (void)boardType;
    switch (kind) {
    case LISTKIND_SYSTEM: return GetSysStockList(id);
    case LISTKIND_FAVORITE0: return GetFavoriteList(0);
    case LISTKIND_BOARDTYPE: boards = true; return nullptr;
    case LISTKIND_DEFINED: return &m_defineList;
    // For the remaining kinds `id` is taken as a board's id; an unknown board gives null, which
    // Entries turns into an empty list.
    default: {
        BANKUAIDATA* bk = FindBkRecord(id);
        return bk != nullptr ? &bk->members : nullptr;
    }
    }
}

namespace {

struct NavEntry
{
    int market;
    CString code;
};

// The entries of a navigation list as (market, code) pairs.
void Entries(CQuoteMng& mng, CArray<stockDefine>* list, bool boards, int boardType, std::vector<NavEntry>& out)
{
    out.clear();
    if (boards) {
        for (int i = 0; i < mng.m_arBanKuai.GetSize(); ++i) {
            const BANKUAIDATA* bk = mng.m_arBanKuai[i];
            if (bk->type != boardType)
                continue;
            CString code;
            // Boards are addressed by a made-up code: id 7 becomes bk0007. GetStockListByType
            // builds the same form, so codes from either call match.
            code.Format(u"bk%04d", bk->id);
            out.push_back({MARKET_BK, code});
        }
        return;
    }
    if (list == nullptr)
        return;
    for (int i = 0; i < list->GetSize(); ++i) {
        const stockDefine& s = list->GetAt(i);
        out.push_back({s.market, RecordCode(s.code, sizeof(s.code))});
    }
}

// Moves from the given stock to its neighbour. An empty list leaves both outputs untouched, and a
// stock that is not in the list leads to the first entry in either direction. If a stock is listed
// twice, its first place counts.
void Step(std::vector<NavEntry>& entries, const WCHAR* code, int market, int step, CString& outCode, int& outMarket)
{
    if (entries.empty())
        return;
    const int n = (int)entries.size();
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (entries[i].market == market && code != nullptr && entries[i].code == code) {
            at = i;
            break;
        }
    }
    // The remainder of a negative number is negative in C++, hence the added n. Stepping back from
    // the first of five gives -1 % 5 = -1, then 4, the last entry.
    const int pick = at < 0 ? 0 : ((at + step) % n + n) % n;
    outCode = entries[pick].code;
    outMarket = entries[pick].market;
}

} // namespace

void CQuoteMng::GetNextCode(int boardType, const WCHAR* code, int market, CString& outCode, int& outMarket, int kind,
                            int id)
{
    // Held to the end because PickList returns a pointer to a live list; the entries are copied
    // from it before the step.
    std::lock_guard<std::recursive_mutex> hold(m_listLock);
    bool boards;
    CArray<stockDefine>* list = PickList(kind, id, boards, boardType);
    std::vector<NavEntry> entries;
    Entries(*this, list, boards, boardType, entries);
    Step(entries, code, market, 1, outCode, outMarket);
}

void CQuoteMng::GetPrevCode(const WCHAR* code, int market, CString& outCode, int& outMarket, int kind, int id)
{
    std::lock_guard<std::recursive_mutex> hold(m_listLock);
    bool boards;
    // There is no separate board type parameter here, so for the board kind `id` carries the type.
    CArray<stockDefine>* list = PickList(kind, id, boards, id);
    std::vector<NavEntry> entries;
    Entries(*this, list, boards, id, entries);
    Step(entries, code, market, -1, outCode, outMarket);
}

// Fills `out` with a page of the list and returns the position of the page's last entry. A zero
// count, a missing list or an empty one gives -1. An unknown board gives 0, which is also a real
// position, but then `out` is empty.
int CQuoteMng::GetStockListByType(int kind, int id, int start, int count, CArray<stockDefine>& out)
{
    std::lock_guard<std::recursive_mutex> hold(m_listLock);
    out.RemoveAll();
    if (count == 0)
        return -1;
    std::vector<stockDefine> entries;
    if (kind == LISTKIND_BOARDTYPE) {
        for (int i = 0; i < m_arBanKuai.GetSize(); ++i) {
            const BANKUAIDATA* bk = m_arBanKuai[i];
            if (bk->type != id)
                continue;
            stockDefine s {};
            s.index = -1;
            s.market = MARKET_BK;
            snprintf(s.code, sizeof(s.code), "bk%04d", bk->id);
            entries.push_back(s);
        }
    } else {
        CArray<stockDefine>* list = nullptr;
        switch (kind) {
        case LISTKIND_SYSTEM: list = GetSysStockList(id); break;
        case LISTKIND_FAVORITE0: list = GetFavoriteList(0); break;
        case LISTKIND_DEFINED: list = &m_defineList; break;
        case LISTKIND_FAVORITE: list = GetFavoriteList(id); break;
        default: {
            BANKUAIDATA* bk = FindBkRecord(id);
            if (bk == nullptr)
                return 0;
            list = &bk->members;
        }
        }
        if (list == nullptr)
            return -1;
        for (int i = 0; i < list->GetSize(); ++i)
            entries.push_back(list->GetAt(i));
    }
    const long long n = (long long)entries.size();
    if (n == 0)
        return -1;
    // Positions wrap around the list in both directions, however far `start` lies outside it.
    auto wrap = [n](long long p) { return (int)(((p % n) + n) % n); };
    int last = -1;
    if (count > 0) {
        // A page may be longer than the list and then repeats entries: three entries, start 2 and
        // count 4 give positions 2, 0, 1, 2 and return 2.
        for (long long k = 0; k < count; ++k) {
            last = wrap((long long)start + k);
            out.Add(entries[last]);
        }
    } else {
        // A negative count pages backwards, with the entries still in ascending order. Start 5 and
        // count -3 in a list of ten give m = 3 and positions 1, 2, 3. If 5 ended a page of 3, 4,
        // 5, the two pages share entry 3. Widening before the minus sign keeps the smallest int
        // from overflowing.
        const long long m = -(long long)count;
        for (long long k = 0; k < m; ++k) {
            last = wrap((long long)start - 2 * m + 2 + k);
            out.Add(entries[last]);
        }
    }
    return last;
}

bool CQuoteMng::GetSysStockInfo(int code, Index_Info* info)
{
    if (info == nullptr)
        return false;
    for (int slot = 0; slot < MARKET_SUMMARY_SLOTS; ++slot) {
        const BYTE* p = m_indexSummary + MARKET_SUMMARY_SIZE * slot;
        int16_t id;
        // The summary is a plain byte block with one fixed-size slot after another, so fields are
        // copied out rather than read through a cast pointer, which might not be aligned.
        memcpy(&id, p, 2);
        if (id != code)
            continue;
        memcpy(info->values, p + MARKET_SUMMARY_COUNTS_OFFSET, 6);
        memcpy(&info->amount, p + MARKET_SUMMARY_AMOUNT_OFFSET, 8);
    }
    return true;
}
