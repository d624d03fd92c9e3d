/*
 * Stores the trace records of stocks in block files and merges new batches into what is already
 * there. The global functions take one shared lock, pick the market's file and call CFileIOTrace.
 * There FindEntry turns the code into a directory entry, whose block numbers lead to the records.
 * The steps share one file position, so the lock must be held over a whole call. OpenTraceFiles
 * has to run first; before it, and after CloseTraceFiles, the store operations give 0.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/DataMng.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TraceStore.h"

// The functions below use only its m_lock, as one lock over all of g_traceFiles.
CFileIOTrace CDataMng::s_memfileTrace;

namespace {

const int kTraceFiles = 12;
// Slots 0 to 5 are opened for Shanghai and 6 to 11 for Shenzhen; FileOf hands out only slots 0 and
// 6.
CFileIOTrace* g_traceFiles[kTraceFiles] = {};

// Blocks beyond this would take the file past the size a trace file may have.
const int kMaxBlocks = (300000000 - TRACE_DIR_END) / TRACE_BLOCK_SIZE;

CFileIOTrace* FileOf(uint16_t market)
{
    CFileIOTrace* f = nullptr;
    if (market == MARKET_SH)
        f = g_traceFiles[0];
    else if (market == MARKET_SZ)
        f = g_traceFiles[6];
    return f != nullptr && f->IsOpen() ? f : nullptr;
}

// The directory key of a code: codes of other lengths than 5 or 6 keep their first 6 characters.
CString KeyOf(const char* code)
{
    // strncpy adds no NUL when it copies 6 characters; the seventh, zeroed byte ends the key.
    char key[7] = {};
    strncpy(key, code != nullptr ? code : "", 6);
    return CString(key);
}

// A block is filled with 0xFF when it is allocated.
bool NeverWritten(const tagWXPankou& record)
{
    const BYTE* b = reinterpret_cast<const BYTE*>(&record);
    return std::all_of(b, b + sizeof(record), [](BYTE x) { return x == 0xFF; });
}

int DayOf(int32_t time)
{
    int date = 0, t = 0;
    return tv::LocalDateTime(time, date, t) ? date : -1;
}

} // namespace

CFileIOTrace::CFileIOTrace() = default;

CFileIOTrace::~CFileIOTrace() { m_pIndex.reset(); }

bool CFileIOTrace::ReadEntry(int number, Entry& entry)
{
    SeekTo(TRACE_HEAD_SIZE + (uint64_t)TRACE_ENTRY_SIZE * number);
    return Read(&entry, sizeof(entry)) == sizeof(entry);
}

void CFileIOTrace::WriteEntry(int number, const Entry& entry)
{
    SeekTo(TRACE_HEAD_SIZE + (uint64_t)TRACE_ENTRY_SIZE * number);
    Write(&entry, sizeof(entry));
}

int32_t CFileIOTrace::BlockCount()
{
    SeekTo(4);
    int32_t counter = 0;
    if (Read(&counter, 4) != 4 || counter < 0)
        counter = 0;
    // A counter below the blocks the file holds (a damaged or foreign file) would hand out
    // blocks that stocks own.
    const uint64_t length = GetLength();
    // A file of 271744 bytes holds (271744 - 228736) / 14336 = 3 blocks, so a counter of 1 is
    // taken as 3.
    if (length > TRACE_DIR_END)
        counter = (int32_t)std::max<uint64_t>((uint64_t)counter, (length - TRACE_DIR_END) / TRACE_BLOCK_SIZE);
    return counter;
}

int CFileIOTrace::AllocateBlocks(int count)
{
    const int32_t counter = BlockCount();
    // kMaxBlocks works out at 20910. The last limit keeps block numbers within 16 bits and below
    // 0xFFFF, which marks an empty slot.
    if (count < 1 || counter + count > kMaxBlocks || counter + count > 0xFFFF) {
        QvLog("trace store: no block left in the trace file");
        return -1;
    }
    const int32_t next = counter + count;
    SeekTo(4);
    Write(&next, 4);
    // The new blocks lie one after another at the end: filled in one write, the file grows once.
    std::vector<BYTE> empty((size_t)TRACE_BLOCK_SIZE * count, 0xFF);
    SeekTo(TRACE_DIR_END + (uint64_t)TRACE_BLOCK_SIZE * counter);
    Write(empty.data(), (UINT)empty.size());
    return counter;
}

// The index is built from the directory on first use. A code it does not know is appended as a new
// entry, so even GetCount and Load add an unknown stock.
int CFileIOTrace::FindEntry(const char* code)
{
    const CString key = KeyOf(code);
    if (!m_pIndex) {
        m_pIndex = std::make_unique<CMapStringToPtr>();
        const int n = std::min<int>(ReadCount(), TRACE_DIR_ENTRIES);
        for (int i = 0; i < n; ++i) {
            Entry e;
            if (!ReadEntry(i, e))
                break;
            char text[9] = {};
            memcpy(text, e.code, 8);
            m_pIndex->SetAt(CString(text), (void*)(intptr_t)(i + 1));
        }
    }
    void* found = nullptr;
    if (m_pIndex->Lookup(key, found))
        return (int)(intptr_t)found - 1;
    const int n = ReadCount();
    if (n >= TRACE_DIR_ENTRIES) {
        QvLog("trace store: the directory holds %d stocks; no more can be added", TRACE_DIR_ENTRIES);
        return -1;
    }
    // The first stock also fills the whole directory, which makes the file reach TRACE_DIR_END,
    // where block 0 begins.
    if (n == 0) {
        std::vector<BYTE> empty(TRACE_DIR_END - TRACE_HEAD_SIZE, 0xFF);
        SeekTo(TRACE_HEAD_SIZE);
        Write(empty.data(), (UINT)empty.size());
    }
    Entry e;
    // The 0xFF bytes set all eight block numbers to 0xFFFF, meaning no block yet.
    memset(&e, 0xFF, sizeof(e));
    memset(e.code, 0, sizeof(e.code));
    const CStringA ansi(key);
    memcpy(e.code, (const char*)ansi, std::min<size_t>((size_t)ansi.GetLength(), 7));
    e.count = 0;
    WriteEntry(n, e);
    // Read back before the index and the count change, so an entry that did not reach the file is
    // not listed.
    Entry check;
    if (!ReadEntry(n, check))
        return -1; // the file could not grow
    m_pIndex->SetAt(key, (void*)(intptr_t)(n + 1));
    WriteCount(n + 1);
    return n;
}

int CFileIOTrace::GetCount(const char* code)
{
    const int number = FindEntry(code);
    Entry e;
    if (number < 0 || !ReadEntry(number, e))
        return 0;
    return std::clamp<int32_t>(e.count, 0, TRACE_MAX_RECORDS);
}

int CFileIOTrace::Load(const char* code, tagWXPankou* dest, int count)
{
    const int number = FindEntry(code);
    Entry e;
    if (dest == nullptr || number < 0 || !ReadEntry(number, e))
        return 0;
    // A load never goes past what is stored, however many records the caller asks for.
    const int k = std::min({count, std::clamp<int32_t>(e.count, 0, TRACE_MAX_RECORDS)});
    const int32_t blocks = BlockCount();
    int copied = 0;
    for (int i = 0; i < k; ++i) {
        // Record 600 lies in the stock's second block (600 / 512 = 1), 88 records in.
        const uint16_t block = e.blocks[i / TRACE_BLOCK_RECORDS];
        if (block == 0xFFFF || block >= blocks)
            break;
        SeekTo(TRACE_DIR_END + (uint64_t)TRACE_BLOCK_SIZE * block + 28ull * (i % TRACE_BLOCK_RECORDS));
        // The record is already in dest when it is tested, so the slot after the last counted one
        // may hold 0xFF bytes.
        if (Read(&dest[i], 28) != 28 || NeverWritten(dest[i]))
            break; // a count beyond what the stock's blocks hold
        ++copied;
    }
    return copied;
}

// Records must come in ascending time, as the merge picks its case from the first and last of each
// side.
int CFileIOTrace::Save(const char* code, const tagWXPankou* records, int count)
{
    if (records == nullptr || count < 1)
        return 0;
    const int number = FindEntry(code);
    Entry e;
    if (number < 0 || !ReadEntry(number, e))
        return 0;
    std::vector<tagWXPankou> stored(std::clamp<int32_t>(e.count, 0, TRACE_MAX_RECORDS));
    // Cut to what Load really copied, since the entry's count can promise more.
    stored.resize((size_t)Load(code, stored.data(), (int)stored.size()));
    if (!stored.empty()) {
        const int32_t first = stored.front().time, last = stored.back().time;
        if (first <= 0 || last < first || DayOf(first) != DayOf(records[0].time))
            stored.clear(); // another day's trace, or not a trace at all
    }
    // A single save of more than a stock can hold keeps its latest records.
    const int fresh = std::min(count, (int)TRACE_MAX_RECORDS);
    // A batch of 5000 skips its 904 oldest records.
    const tagWXPankou* newRecs = records + (count - fresh);
    std::vector<tagWXPankou> merged;
    merged.reserve(stored.size() + (size_t)fresh);
    if (stored.empty()) {
        merged.assign(newRecs, newRecs + fresh);
    } else if (stored.back().time < newRecs[0].time) {
        merged = stored;
        merged.insert(merged.end(), newRecs, newRecs + fresh);
    } else if (newRecs[fresh - 1].time < stored.front().time) {
        merged.assign(newRecs, newRecs + fresh);
        merged.insert(merged.end(), stored.begin(), stored.end());
    } else {
        // The batch replaces stored records in the time span it covers: stored 10, 20, 30, 40 with
        // new 20, 35 gives 10, 20, 35, 40. Saving a batch twice therefore adds no duplicates, but
        // a batch must hold every record of the seconds it spans.
        for (const tagWXPankou& r : stored)
            if (r.time < newRecs[0].time)
                merged.push_back(r);
        merged.insert(merged.end(), newRecs, newRecs + fresh);
        for (const tagWXPankou& r : stored)
            if (r.time > newRecs[fresh - 1].time)
                merged.push_back(r);
    }
    // When the two together exceed 4096, the stored part is dropped whole: 4000 stored and 200
    // later ones leave 200.
    if (merged.size() > TRACE_MAX_RECORDS)
        merged.assign(newRecs, newRecs + fresh);
    const int32_t blocks = BlockCount();
    // Rounded up: 600 records need (600 + 511) / 512 = 2 blocks. The cap of 4096 keeps this within
    // the entry's 8 slots.
    const size_t chunks = (merged.size() + TRACE_BLOCK_RECORDS - 1) / TRACE_BLOCK_RECORDS;
    // A block number the file never allocated is outside input: it gets a block of its own.
    int missing = 0;
    for (size_t k = 0; k < chunks; ++k)
        if (e.blocks[k] == 0xFFFF || e.blocks[k] >= blocks)
            ++missing;
    if (missing > 0) {
        int block = AllocateBlocks(missing);
        if (block < 0)
            return 0;
        // The test must use the count from before the allocation. With 3 blocks then and 2 added,
        // a bad slot number 4 would pass as valid against the new count of 5.
        for (size_t k = 0; k < chunks; ++k)
            if (e.blocks[k] == 0xFFFF || e.blocks[k] >= blocks)
                e.blocks[k] = (uint16_t)block++;
    }
    for (size_t k = 0; k < chunks; ++k) {
        const uint16_t slot = e.blocks[k];
        // Of 600 records the second block gets 88; the rest of that block is left as it was and
        // lies past the count.
        const size_t n = std::min<size_t>(TRACE_BLOCK_RECORDS, merged.size() - k * TRACE_BLOCK_RECORDS);
        SeekTo(TRACE_DIR_END + (uint64_t)TRACE_BLOCK_SIZE * slot);
        Write(&merged[k * TRACE_BLOCK_RECORDS], (UINT)(n * sizeof(tagWXPankou)));
    }
    // The entry goes last, so its count covers records already written. Slots past `chunks` keep
    // their blocks for a longer trace later.
    e.count = (int32_t)merged.size();
    WriteEntry(number, e);
    return 1;
}

int GetTraceCount(const char* code, uint16_t market)
{
    std::lock_guard<std::recursive_mutex> hold(CDataMng::s_memfileTrace.m_lock);
    CFileIOTrace* f = FileOf(market);
    return f != nullptr && code != nullptr ? f->GetCount(code) : 0;
}

int SaveTraceData(uint16_t market, const char* code, const tagWXPankou* records, int count)
{
    std::lock_guard<std::recursive_mutex> hold(CDataMng::s_memfileTrace.m_lock);
    CFileIOTrace* f = FileOf(market);
    return f != nullptr && code != nullptr ? f->Save(code, records, count) : 0;
}

int LoadTraceData(uint16_t market, const char* code, tagWXPankou* dest, int count)
{
    std::lock_guard<std::recursive_mutex> hold(CDataMng::s_memfileTrace.m_lock);
    CFileIOTrace* f = FileOf(market);
    return f != nullptr && code != nullptr ? f->Load(code, dest, count) : 0;
}

void OpenTraceFiles()
{
    std::lock_guard<std::recursive_mutex> hold(CDataMng::s_memfileTrace.m_lock);
    // Files from an earlier call are closed before they are opened again.
    for (CFileIOTrace*& f : g_traceFiles) {
        delete f;
        f = nullptr;
    }
    for (int i = 0; i < kTraceFiles; ++i) {
        CString path;
        path.Format(u"%s\\Data\\Trace\\%s\\TraceData%d.dat", (LPCWSTR)CQuoteMng::GetWorkPath(), i < 6 ? u"Sh" : u"Sz",
                    i % 6);
        // Opening creates a missing file but not its folder, so the folder is made first.
        const int cut = path.ReverseFind(u'\\');
        SHCreateDirectoryExW(0, path.Left(cut), nullptr);
        CFileIOTrace* f = new CFileIOTrace;
        if (f->Open(path, 0, 0, nullptr)) {
            g_traceFiles[i] = f;
        } else {
            QvLog("trace store: %s could not be opened; its market keeps no traces", QvToUtf8(path).c_str());
            delete f;
        }
    }
}

void CloseTraceFiles()
{
    std::lock_guard<std::recursive_mutex> hold(CDataMng::s_memfileTrace.m_lock);
    for (CFileIOTrace*& f : g_traceFiles) {
        delete f;
        f = nullptr;
    }
}
