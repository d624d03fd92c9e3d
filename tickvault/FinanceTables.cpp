/*
 * Keeps two tables in memory and on disk: finance records in one malloc block, searched by code
 * and market, and ex-rights records in an array, scanned from end to end. Loading empties a table
 * first and fills it only from a file that passes its parser, so a missing or malformed file
 * leaves it empty. Changes to the ex-rights table stay in memory until SaveCqcxData. Both tables
 * share m_tableLock, which must be recursive because SetCqcxData calls RemoveCqcxData while
 * holding it.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Conversions.h"
#include "platform/Log.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/FileStore.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/StoreParsers.h"
#include "tickvault/TickvaultContext.h"

namespace {

CString FinPath(const WCHAR* name)
{
    CString path;
    path.Format(u"%s\\%s\\%s", (LPCWSTR)CQuoteMng::GetWorkPath(), u"Data\\FinData", name);
    return path;
}

// Ordinal comparison of a wide code with an ANSI code field of `width` bytes.
int CompareField(const WCHAR* code, const char* field, size_t width)
{
    for (size_t i = 0; i < width; ++i) {
        const int a = code[i];
        // Unsigned, so that bytes from 0x80 up sort after ASCII instead of turning negative.
        const int b = (unsigned char)field[i];
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
    // A field filled to its full width has no terminating zero, so the code must end here to be
    // equal; a longer code sorts after it.
    return code[width] == 0 ? 0 : 1;
}

} // namespace

namespace tv {

// finlist.dat: i32 count, then count records of 100 bytes. Exposed for the fuzz target.
bool ParseFinList(const BYTE* data, size_t size, KEYFINANCEDATA*& records, int& count)
{
    records = nullptr;
    count = 0;
    if (size < 4)
        return false;
    int32_t n;
    memcpy(&n, data, 4);
    // The product is taken in 64 bits so a huge count cannot wrap past the check. With 100-byte
    // records a count of 3 needs at least 304 bytes; extra bytes at the end are accepted.
    if (n <= 0 || (uint64_t)n * sizeof(KEYFINANCEDATA) > size - 4)
        return false;
    KEYFINANCEDATA* block = (KEYFINANCEDATA*)malloc((size_t)n * sizeof(KEYFINANCEDATA));
    if (block == nullptr)
        return false;
    memcpy(block, data + 4, (size_t)n * sizeof(KEYFINANCEDATA));
    // The caller owns the block and must release it with free, as LoadFinData does on its next
    // run.
    records = block;
    count = n;
    return true;
}

// cqcx.dat: a positive multiple of 48 bytes. Exposed for the fuzz target.
bool ParseCqcx(const BYTE* data, size_t size, std::vector<CQCXDATA>& out)
{
    out.clear();
    // 96 bytes give two records; 100 bytes leave a remainder of 4 and are refused.
    if (size == 0 || size % sizeof(CQCXDATA) != 0)
        return false;
    out.resize(size / sizeof(CQCXDATA));
    memcpy(out.data(), data, size);
    return true;
}

} // namespace tv

void CQuoteMng::LoadFinData()
{
    std::lock_guard<std::recursive_mutex> hold(m_tableLock);
    free(m_pFinData);
    m_pFinData = nullptr;
    m_nFinCount = 0;
    const CString path = FinPath(u"finlist.dat");
    std::vector<BYTE> bytes;
    if (!tv::ReadFileBytes(path, bytes, 256u << 20))
        return;
    KEYFINANCEDATA* records;
    int count;
    if (!tv::ParseFinList(bytes.data(), bytes.size(), records, count)) {
        QvLog("finance table: %s does not hold the records its count says; ignored", QvToUtf8(path).c_str());
        return;
    }
    m_pFinData = records;
    m_nFinCount = count;
}

void CQuoteMng::SaveFinData()
{
    std::lock_guard<std::recursive_mutex> hold(m_tableLock);
    // An empty table is not written, so a finlist.dat already on disk stays.
    if (m_nFinCount <= 0)
        return;
    const int32_t n = m_nFinCount;
    tv::ReplaceFile(FinPath(u"finlist.dat"),
                    {tv::Piece {&n, 4}, tv::Piece {m_pFinData, (size_t)n * sizeof(KEYFINANCEDATA)}});
}

// Binary search, which relies on the records being in ascending CompareField order; loading keeps
// the order of the file. The result points into the table itself and dangles once LoadFinData
// frees the block.
KEYFINANCEDATA* CQuoteMng::GetFinRecord(const WCHAR* code, int market)
{
    if (code == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(m_tableLock);
    int lo = 0, hi = m_nFinCount - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = CompareField(code, m_pFinData[mid].code, sizeof(m_pFinData[mid].code));
        if (c == 0 && m_pFinData[mid].market == market)
            return &m_pFinData[mid];
        if (c >= 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

void CQuoteMng::LoadCqcxData()
{
    std::lock_guard<std::recursive_mutex> hold(m_tableLock);
    m_arCqcx.RemoveAll();
    const CString path = FinPath(u"cqcx.dat");
    std::vector<BYTE> bytes;
    if (!tv::ReadFileBytes(path, bytes, 256u << 20))
        return;
    std::vector<CQCXDATA> records;
    if (!tv::ParseCqcx(bytes.data(), bytes.size(), records)) {
        QvLog("ex-rights table: %s is not a whole number of records; ignored", QvToUtf8(path).c_str());
        return;
    }
    m_arCqcx.SetSize((int)records.size());
    for (size_t i = 0; i < records.size(); ++i)
        m_arCqcx[(int)i] = records[i];
}

void CQuoteMng::SaveCqcxData()
{
    std::lock_guard<std::recursive_mutex> hold(m_tableLock);
    tv::ReplaceFile(FinPath(u"cqcx.dat"), m_arCqcx.GetData(), (size_t)m_arCqcx.GetSize() * sizeof(CQCXDATA));
}

// Copies the matching records to out, which may be null, and tells whether at least one of them
// was stored on the current quote date. A null code or one that IsZhiShu accepts gives true with
// no records.
bool CQuoteMng::GetCqcxData(const WCHAR* code, int market, CArray<CQCXDATA>* out)
{
    if (out != nullptr)
        out->RemoveAll();
    if (code == nullptr || CCommonFun::IsZhiShu((unsigned short)market, code))
        return true;
    const int today = CTickvaultContext::GetQuoteDate();
    bool storedToday = false;
    std::lock_guard<std::recursive_mutex> hold(m_tableLock);
    for (int i = 0; i < m_arCqcx.GetSize(); ++i) {
        const CQCXDATA& r = m_arCqcx[i];
        if (r.market != market || CompareField(code, r.code, sizeof(r.code)) != 0)
            continue;
        if (out != nullptr)
            out->Add(r);
        if (r.storedDate == today)
            storedToday = true;
    }
    return storedToday;
}

void CQuoteMng::RemoveCqcxData(const WCHAR* code, int market)
{
    if (code == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_tableLock);
    int kept = 0;
    const int n = m_arCqcx.GetSize();
    for (int i = 0; i < n; ++i) {
        // A copy, since the array is compacted in place. kept never passes i, so no unread record
        // is overwritten: if records 1 and 3 of five match, 0, 2 and 4 end up in slots 0 to 2.
        const CQCXDATA r = m_arCqcx[i];
        if (r.market == market && CompareField(code, r.code, sizeof(r.code)) == 0)
            continue;
        m_arCqcx[kept++] = r;
    }
    m_arCqcx.SetSize(kept);
}

void CQuoteMng::SetCqcxData(tagRCV_POWER_STRUCTEx* recs, int count, tagStockID stock)
{
    if (recs == nullptr || count <= 0)
        return;
    // An unknown stock returns before the removal below, so the records already stored survive, as
    // they do for an empty input.
    const QUOTEREC* quote = FindRecord(stock.market, stock.index);
    if (quote == nullptr)
        return;
    char code[11] = {};
    memcpy(code, quote->code, sizeof(quote->code));
    const CString wide(code);
    std::lock_guard<std::recursive_mutex> hold(m_tableLock);
    // The new set replaces the stock's old records rather than being merged with them.
    RemoveCqcxData(wide, stock.market);
    const int today = CTickvaultContext::GetQuoteDate();
    for (int i = 0; i < count; ++i) {
        bool repeated = false;
        // The first record of a given time wins: times 5, 7, 5 keep the first two. Times are
        // compared, not dates, so two different times on one day both stay.
        for (int j = 0; j < i && !repeated; ++j)
            repeated = recs[j].time == recs[i].time;
        if (repeated)
            continue;
        CQCXDATA r;
        // SaveCqcxData writes the records as raw memory, so bytes not set below reach the disk as
        // zeros.
        memset(&r, 0, sizeof(r));
        int date = 0, time = 0;
        if (!tv::LocalDateTime(recs[i].time, date, time))
            continue;
        r.date = date;
        memcpy(r.code, code, sizeof(r.code));
        r.market = stock.market;
        r.bonusRatio = recs[i].bonusRatio;
        r.rightsRatio = recs[i].rightsRatio;
        r.rightsPrice = recs[i].rightsPrice;
        r.dividend = recs[i].dividend;
        // GetCqcxData compares this stamp with the quote date to tell whether the stock was stored
        // today.
        r.storedDate = today;
        m_arCqcx.Add(r);
    }
}
