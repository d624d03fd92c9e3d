/*
 * Keeps one market's quote records in a malloc'ed array and moves them to and from a list file on
 * disk. A file is read and checked in full before the lock is taken, then its block is swapped in;
 * a whole table can also be copied in, and single records are later overwritten in place. Look-up
 * is a binary search and nothing here sorts, so whoever fills the array must supply ascending
 * codes. The lock is recursive, which lets a caller hold it across several calls that lock again.
 */
#include "tickvault/QuoteCache.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Conversions.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "tickvault/CommonFun.h"
#include "tickvault/FileStore.h"
#include "tickvault/StoreParsers.h"

namespace {

const WCHAR kListTag[] = u"QVListData";
const LONG kListVersion = 1;
// A list file holds real data only when it has at least this many records.
const int kMinListRecords = 1000;

size_t WideLen(const WCHAR* s)
{
    size_t n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

// Ordinal comparison of a wide code with a record's ANSI code (codes are ASCII).
int CompareCode(const WCHAR* code, const char* recCode)
{
    // A code may fill all ten bytes of its field with no terminator, so the loop stops at ten and
    // the wide code must then end there too. Both sides compare as unsigned values, the order the
    // records must be sorted in.
    for (size_t i = 0; i < 10; ++i) {
        const int a = code[i];
        const int b = (unsigned char)recCode[i];
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
    return code[10] == 0 ? 0 : 1;
}

// Layout: a 4-byte length that counts the terminator, the text with its terminator, then a 4-byte
// version. For kListTag that is 4 + 2 * 11 + 4 = 30 bytes, the size MatchTag returns.
void AppendTag(std::vector<BYTE>& out, const WCHAR* tag, LONG version)
{
    const int32_t n = (int32_t)WideLen(tag) + 1;
    const BYTE* pn = (const BYTE*)&n;
    out.insert(out.end(), pn, pn + 4);
    const BYTE* pt = (const BYTE*)tag;
    out.insert(out.end(), pt, pt + 2 * n);
    const int32_t v = version;
    const BYTE* pv = (const BYTE*)&v;
    out.insert(out.end(), pv, pv + 4);
}

// Size of the matching tag record at the start of the data, 0 when it does not match.
size_t MatchTag(const BYTE* data, size_t size, const WCHAR* tag, LONG version)
{
    const size_t n = WideLen(tag) + 1;
    if (size < 4)
        return 0;
    int32_t stored;
    memcpy(&stored, data, 4);
    // The size test comes before the text compare and the version read, so neither reaches past
    // the data.
    if (stored > 128 || stored != (int32_t)n || size < 4 + 2 * n + 4)
        return 0;
    if (memcmp(data + 4, tag, 2 * n) != 0)
        return 0;
    int32_t v;
    memcpy(&v, data + 4 + 2 * n, 4);
    return v == version ? 4 + 2 * n + 4 : 0;
}

} // namespace

bool CCommonFun::WriteTag(CFile& file, const WCHAR* tag, LONG version)
{
    // The limit of 128 counts the terminator and equals the bound in CheckTag, which would refuse
    // a longer tag when reading it back.
    if (tag == nullptr || WideLen(tag) + 1 > 128)
        return false;
    std::vector<BYTE> bytes;
    AppendTag(bytes, tag, version);
    try {
        file.Write(bytes.data(), (UINT)bytes.size());
    } catch (CException* e) {
        // The exception arrives by pointer and belongs to the catcher, so it must be deleted
        // before the failure is turned into a plain false.
        e->Delete();
        return false;
    }
    return true;
}

// Reads the fields in the order WriteTag put them and stops at the first mismatch. On success the
// file position is just behind the tag, where the data starts; after a failure it may lie anywhere
// inside it.
bool CCommonFun::CheckTag(CFile& file, const WCHAR* tag, LONG version)
{
    if (tag == nullptr)
        return false;
    const size_t n = WideLen(tag) + 1;
    try {
        int32_t stored = 0;
        if (file.Read(&stored, 4) != 4 || stored > 128 || stored != (int32_t)n)
            return false;
        std::vector<BYTE> text(2 * n);
        if (file.Read(text.data(), (UINT)text.size()) != text.size() || memcmp(text.data(), tag, 2 * n) != 0)
            return false;
        int32_t v = 0;
        if (file.Read(&v, 4) != 4)
            return false;
        return v == version;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

namespace tv {

// Hands out a malloc'ed block that the caller must free, or null and 0 on failure. The count
// follows the tag and the records follow the count: after 30 tag bytes the count is at offset 30
// and the first record at 34.
bool ParseListFile(const BYTE* data, size_t size, QUOTEREC*& records, int& count)
{
    records = nullptr;
    count = 0;
    const size_t head = MatchTag(data, size, kListTag, kListVersion);
    if (head == 0 || size - head < 4)
        return false;
    int32_t n;
    memcpy(&n, data + head, 4);
    // This also turns away negative counts, which the unsigned cast below would make huge, and
    // guarantees that the record probed further down exists.
    if (n < kMinListRecords)
        return false;
    // The count must fit the bytes really there before it drives the allocation.
    if ((uint64_t)(size - head - 4) < (uint64_t)n * sizeof(QUOTEREC))
        return false;
    const QUOTEREC* src = (const QUOTEREC*)(data + head + 4);
    uint16_t probe;
    memcpy(&probe, (const BYTE*)&src[kMinListRecords - 1] + offsetof(QUOTEREC, market), 2);
    if (probe != MARKET_SH && probe != MARKET_SZ)
        return false;
    QUOTEREC* block = (QUOTEREC*)malloc((size_t)n * sizeof(QUOTEREC));
    if (block == nullptr)
        return false;
    memcpy(block, src, (size_t)n * sizeof(QUOTEREC));
    for (int i = 0; i < n; ++i) {
        // Stored texts are outside input: keep them terminated inside their fields.
        block[i].code[sizeof(block[i].code) - 1] = 0;
        block[i].name[sizeof(block[i].name) - 1] = 0;
    }
    records = block;
    count = n;
    return true;
}

} // namespace tv

CQuoteCache::CQuoteCache() = default;

CQuoteCache::~CQuoteCache() { Clear(); }

void CQuoteCache::Clear()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    free(m_pRecords);
    m_pRecords = nullptr;
    m_nCount = 0;
    m_nCapacity = 0;
}

// The stored list stands in for the market only until the server's table has come: records already
// here are newer (the logon's table and its first quote round may arrive while the loading window
// still loads), so they are kept, and an unusable file leaves the cache as it was.
bool CQuoteCache::Load(const CString& path)
{
    std::vector<BYTE> bytes;
    // Far more than two markets' worth of records; anything larger is not a list file.
    if (!tv::ReadFileBytes(path, bytes, 64u << 20))
        return false;
    QUOTEREC* records = nullptr;
    int count = 0;
    if (!tv::ParseListFile(bytes.data(), bytes.size(), records, count)) {
        QvLog("quote cache: %s is not a usable list file", QvToUtf8(path).c_str());
        return false;
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_nCount > 0) {
        // The parsed block was not taken over, so it is freed here. True still says that the file
        // itself was usable, which LoadQuoteCache needs to know before it makes a backup.
        free(records);
        return true;
    }
    // No records does not mean no block: Assign with a count of 0 keeps the old one allocated.
    free(m_pRecords);
    m_pRecords = records;
    m_nCount = count;
    m_nCapacity = count;
    return true;
}

// The lock stays held while the file is written, because the last piece points straight into the
// record array. An empty cache writes nothing, so an earlier file stays as it is.
bool CQuoteCache::Save(const CString& path)
{
    std::vector<BYTE> head;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_nCount < 1)
        return false;
    AppendTag(head, kListTag, kListVersion);
    const int32_t n = m_nCount;
    return tv::ReplaceFile(path, {tv::Piece {head.data(), head.size()}, tv::Piece {&n, 4},
                                  tv::Piece {m_pRecords, (size_t)n * sizeof(QUOTEREC)}});
}

bool CQuoteCache::Assign(int count, const QUOTEREC* records)
{
    if (count < 0 || (count > 0 && records == nullptr))
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // A block that is large enough is reused. Otherwise the new one is obtained before the old one
    // is freed, so a failed allocation leaves the previous records in place.
    if (m_nCapacity < count) {
        QUOTEREC* block = (QUOTEREC*)malloc((size_t)count * sizeof(QUOTEREC));
        if (block == nullptr)
            return false;
        free(m_pRecords);
        m_pRecords = block;
        m_nCapacity = count;
    }
    if (count > 0)
        memcpy(m_pRecords, records, (size_t)count * sizeof(QUOTEREC));
    for (int i = 0; i < count; ++i) {
        if (m_pRecords[i].open <= 0) {
            m_pRecords[i].high = 0;
            m_pRecords[i].low = 0;
        }
    }
    m_nCount = count;
    return true;
}

bool CQuoteCache::Append(const QUOTEREC& record)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_nCount >= m_nCapacity) {
        // Capacity goes 32, 64, 128 and so on. Growing frees the old block, so a pointer from Find
        // does not outlive an Append that grows the array.
        const int capacity = m_pRecords == nullptr ? 32 : m_nCount * 2;
        QUOTEREC* block = (QUOTEREC*)malloc((size_t)capacity * sizeof(QUOTEREC));
        if (block == nullptr)
            return false;
        if (m_nCount > 0)
            memcpy(block, m_pRecords, (size_t)m_nCount * sizeof(QUOTEREC));
        free(m_pRecords);
        m_pRecords = block;
        m_nCapacity = capacity;
    }
    m_pRecords[m_nCount++] = record;
    return true;
}

// The result points into the array, so the caller holds the lock from before the search until it
// is done with the record. An empty cache starts with hi = -1 and returns null at once.
QUOTEREC* CQuoteCache::Find(const WCHAR* code, unsigned short market)
{
    if (code == nullptr)
        return nullptr;
    int lo = 0, hi = m_nCount - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = CompareCode(code, m_pRecords[mid].code);
        if (c == 0 && m_pRecords[mid].market == market)
            return &m_pRecords[mid];
        if (c > 0 || c == 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

bool CQuoteCache::Get(const WCHAR* code, unsigned short market, QUOTEREC& out)
{
    // A code of ten or more characters is refused before the lock is taken; the copy in `out`
    // stays usable after the lock is released.
    if (code == nullptr || WideLen(code) >= 10)
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const QUOTEREC* rec = Find(code, market);
    if (rec == nullptr)
        return false;
    out = *rec;
    return true;
}

bool CQuoteCache::Update(const QUOTEREC& record)
{
    // The extra byte guarantees a terminator even when the record's code fills its whole field.
    char code[11] = {};
    memcpy(code, record.code, 10);
    WCHAR wide[11] = {};
    for (int i = 0; i < 10 && code[i] != 0; ++i)
        wide[i] = (unsigned char)code[i];
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    QUOTEREC* rec = Find(wide, record.market);
    if (rec == nullptr)
        return false;
    const int16_t index = rec->index;
    *rec = record;
    rec->index = index; // a record's index is its position, whatever the caller's copy says
    return true;
}

bool CQuoteCache::GetStockList(STOCKREC*& out, int& count)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_nCount < 1)
        return false;
    STOCKREC* list = (STOCKREC*)malloc((size_t)m_nCount * sizeof(STOCKREC));
    if (list == nullptr)
        return false;
    for (int i = 0; i < m_nCount; ++i) {
        list[i].market = m_pRecords[i].market;
        memcpy(list[i].code, m_pRecords[i].code, sizeof(list[i].code));
        memcpy(list[i].name, m_pRecords[i].name, sizeof(list[i].name));
    }
    out = list;
    count = m_nCount;
    return true;
}
