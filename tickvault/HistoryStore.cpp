/*
 * Keeps minute, day, tick and intraday data in one file per stock, or per stock and day, below the
 * work path, and answers data requests from those files. Requests enter through GetData, which
 * stays closed until InitializeSystem has run, and go on to a Generate method that loads, narrows
 * and wraps the data. Bar updates convert incoming records to UNIKDATA, combine them with the
 * stored bars and write the whole file again, holding m_lock from the read to the write.
 * Current-day minutes are queued instead and reach the disk at the latest through FlushFiles. The
 * same recursive lock guards the registry of windows waiting for refreshes.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Conversions.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "tickvault/BarConversion.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/FileStore.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"
#include "tickvault/TraceStore.h"

// These folders are relative: MarketFolder puts the work path in front and the market tag behind.
// InitializeSystem spells the same names out again in its own list, so a folder renamed here must
// be renamed there too.
WCHAR CDataMng::m_szMinDataPath[MAX_PATH] = u"Data\\Min";
WCHAR CDataMng::m_szHisRtDataPath[MAX_PATH] = u"Data\\Hisrt";
WCHAR CDataMng::m_szHisMinDataPath[MAX_PATH] = u"Data\\Hismin";
WCHAR CDataMng::m_szDayDataPath[MAX_PATH] = u"Data\\Day";
WCHAR CDataMng::m_szTickDataPath[MAX_PATH] = u"Data\\Tick";
WCHAR CDataMng::m_szInfoDataPath[MAX_PATH] = u"Data\\Info";
WCHAR CDataMng::m_szDapanDataPath[MAX_PATH] = u"Data\\DPInfo";
WCHAR CDataMng::m_szListDataPath[MAX_PATH] = u"Data\\List";
WCHAR CDataMng::m_szFinDataPath[MAX_PATH] = u"Data\\FinData";

namespace {

// Bar files of more than this many bars are not ours (a century of minute bars is far less).
const uint64_t kMaxBarFile = 512u << 20;

bool IndexLike(uint16_t market, const WCHAR* code) { return CCommonFun::IsZhiShu(market, code); }

// Bars of a file "i32 n, n bars" whose length must be exactly head + 32n.
bool ParseBarFile(const std::vector<BYTE>& bytes, size_t head, std::vector<UNIKDATA>& bars, int32_t* second)
{
    // The count sits in the first four bytes whatever the head size, so head must be at least 4,
    // and at least 8 when second is asked for. One bar after a 4-byte head makes 36 bytes, two
    // make 68; a file one byte longer or shorter is rejected whole rather than read in part. A
    // count below 1 also fails, so success means at least one bar.
    bars.clear();
    if (bytes.size() < head)
        return false;
    int32_t n;
    memcpy(&n, bytes.data(), 4);
    if (second != nullptr)
        memcpy(second, bytes.data() + 4, 4);
    if (n < 1 || (uint64_t)bytes.size() != head + (uint64_t)n * sizeof(UNIKDATA))
        return false;
    bars.resize((size_t)n);
    memcpy(bars.data(), bytes.data() + head, (size_t)n * sizeof(UNIKDATA));
    return true;
}

UNIKDATA* CopyOut(const UNIKDATA* src, size_t n)
{
    // The result is not null even for n == 0, where one unused element is allocated. Callers can
    // therefore pass it on without a null check, and whoever ends up with it must free it with
    // delete[].
    UNIKDATA* out = new UNIKDATA[n > 0 ? n : 1];
    if (n > 0)
        memcpy(out, src, n * sizeof(UNIKDATA));
    return out;
}

// The code of a stock's quote record, or empty when the stock is unknown.
CString CodeOfStock(tagStockID stock)
{
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    const QUOTEREC* rec = mng != nullptr ? mng->FindRecord(stock.market, stock.index) : nullptr;
    if (rec == nullptr)
        return CString();
    // The code field is copied at its full width and may lack a terminator. The zeroed buffer
    // supplies one as long as the field is no wider than ten bytes.
    char code[11] = {};
    memcpy(code, rec->code, sizeof(rec->code));
    return CString(code);
}

// Drops today's trailing bars that still lack a price (the minute is not complete yet).
void DropUnfinishedToday(std::vector<UNIKDATA>& bars)
{
    // Works from the end and stops at the first bar that is complete or belongs to another date.
    // With today's closes 10, 0, 11, 0 only the last bar goes: the earlier gap stays because a
    // finished bar follows it. Bars of past days are kept even without prices.
    const int today = CTickvaultContext::GetQuoteDate();
    while (!bars.empty()) {
        const UNIKDATA& b = bars.back();
        if (b.date != today || (b.open != 0 && b.high != 0 && b.low != 0 && b.close != 0))
            break;
        bars.pop_back();
    }
}

// Stored bars up to the fresh ones, the fresh ones, then stored bars after them.
void Splice(const std::vector<UNIKDATA>& stored, const std::vector<UNIKDATA>& fresh, bool searchFromKept,
            std::vector<UNIKDATA>& out)
{
    // With stored dates 1, 2, 3, 4, 5 and fresh dates 3, 4 the result is stored 1, 2, then fresh
    // 3, 4, then stored 5. Stored bars inside the fresh span are dropped even where the fresh data
    // has no bar for that date. Both inputs are expected in ascending date order, since the span
    // is taken from the first and last fresh bar.
    out.clear();
    if (fresh.empty()) {
        out = stored;
        return;
    }
    const int first = fresh.front().date, last = fresh.back().date;
    int kept = -1;
    // Runs over the whole list without stopping, so kept ends as the last index dated before the
    // fresh span, or -1 when there is none. Bars with a date of 0 or less cannot become the cut
    // point.
    for (int i = 0; i < (int)stored.size(); ++i)
        if (stored[i].date > 0 && stored[i].date < first)
            kept = i;
    out.assign(stored.begin(), stored.begin() + (kept + 1));
    out.insert(out.end(), fresh.begin(), fresh.end());
    // Starting behind kept prevents a bar that was already copied from being taken as the start of
    // the tail. For stored bars in date order both settings give the same result.
    for (size_t j = searchFromKept ? (size_t)(kept + 1) : 0; j < stored.size(); ++j) {
        if (stored[j].date > last) {
            out.insert(out.end(), stored.begin() + j, stored.end());
            break;
        }
    }
}

} // namespace

CDataMng::CDataMng()
{
    // The first store built becomes the shared one in the context; a later instance leaves that
    // registration alone, and the destructor mirrors this by clearing it only for the registered
    // object.
    OpenTraceFiles();
    if (CTickvaultContext::GetDataMng() == nullptr)
        CTickvaultContext::SetDataMng(this);
}

CDataMng::~CDataMng()
{
    {
        // The inner scope releases the lock before the trace files are closed and the queued
        // minute files are written. The registry owns its items, so they are deleted here before
        // the array is emptied.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        for (int i = 0; i < m_refresh.GetSize(); ++i)
            delete m_refresh[i];
        m_refresh.RemoveAll();
    }
    CloseTraceFiles();
    FlushFiles();
    if (CTickvaultContext::GetDataMng() == this)
        CTickvaultContext::SetDataMng(nullptr);
}

bool CDataMng::InitializeSystem()
{
    // Parents stand before their children, so a folder is requested only after the one that
    // contains it. Keep that order when adding entries.
    static const WCHAR* const folders[] = {
        u"Data",
        u"Data\\Min",
        u"Data\\Min\\Sh",
        u"Data\\Min\\Sz",
        u"Data\\Hisrt",
        u"Data\\Hisrt\\Sh",
        u"Data\\Hisrt\\Sz",
        u"Data\\Day",
        u"Data\\Day\\Sh",
        u"Data\\Day\\Sz",
        u"Data\\Hismin",
        u"Data\\Hismin\\Sh",
        u"Data\\Hismin\\Sz",
        u"Data\\Tick",
        u"Data\\Tick\\Sh",
        u"Data\\Tick\\Sz",
        u"Data\\Info",
        u"Data\\Info\\Sh",
        u"Data\\Info\\Sz",
        u"Data\\DPInfo",
        u"Data\\List",
        u"Data\\FinData",
        u"Profile",
        u"Profile\\Att",
    };
    const CString work = CQuoteMng::GetWorkPath();
    for (const WCHAR* folder : folders) {
        CString path;
        path.Format(u"%s\\%s", (LPCWSTR)work, folder);
        tv::MakeFolder(path);
    }
    // The flag is raised after the folder loop, so a thread that sees IsReady return true can rely
    // on the loop having finished.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_bReady = true;
    return true;
}

bool CDataMng::IsReady() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_bReady;
}

CString CDataMng::MarketFolder(const WCHAR* relative, uint16_t market) const
{
    CString folder;
    folder.Format(u"%s\\%s\\%s", (LPCWSTR)CQuoteMng::GetWorkPath(), relative, CCommonFun::GetMarketTag(market));
    return folder;
}

CString CDataMng::StockFile(const WCHAR* relative, uint16_t market, const WCHAR* code, const WCHAR* suffix) const
{
    // The code becomes part of a file name, so it is checked before any path is built from it. An
    // empty string is the refusal signal, and callers must test for it before they touch the disk.
    if (!tv::IsSafeCode(code)) {
        QvLog("history store: a stock code that cannot name a file was refused");
        return CString();
    }
    CString path;
    path.Format(u"%s\\%s%s", (LPCWSTR)MarketFolder(relative, market), code, suffix);
    return path;
}

bool CDataMng::PrepareMarketFolder(const WCHAR* relative, uint16_t market)
{
    return tv::MakeFolder(MarketFolder(relative, market));
}

bool CDataMng::WriteBars(const CString& path, const UNIKDATA* bars, int count)
{
    // Writes the layout that ParseBarFile reads with a head of 4: the count, then the bars without
    // padding. The two must change together.
    const int32_t n = count;
    return tv::StoreFile(path, {tv::Piece {&n, 4}, tv::Piece {bars, (size_t)count * sizeof(UNIKDATA)}});
}

void* CDataMng::GetData(DWORD type, HWND window, _DM_REQ_DATA* request)
{
    if (!IsReady() || request == nullptr)
        return nullptr;
    // Ends the code inside the caller's own request, because the loaders below treat it as a
    // terminated string when they build paths. The result is untyped: the caller must cast it
    // according to the type it asked for, for example DM_RET_RTMINDATA for DM_MINDATA and
    // DM_RET_UNIKDATA for DM_TICKDATA.
    request->code[20] = 0;
    switch (type) {
    case DM_MINDATA: return GenerateMinData(request, window);
    case DM_DAYDATA: return GenerateDayData(request, window);
    case DM_HISMINDATA: return GenerateHisMinData(request, window);
    case DM_TICKDATA: return GenerateTickData(request, window);
    case DM_HISRTDATA: return GenerateHisRtData(request, window);
    default: return nullptr;
    }
}

// --- Refresh registry ---

namespace {

bool SameParam(const _DM_REFRESH_PARAM& a, const _DM_REFRESH_PARAM& b)
{
    // The bounded compare lets a code fill its whole array without a terminator.
    return a.kind == b.kind && a.value == b.value && a.market == b.market &&
           strncmp(a.code, b.code, sizeof(a.code)) == 0 && a.text == b.text;
}

} // namespace

void CDataMng::AddRefreshItem(const _DM_REFRESH_PARAM& param, HWND window)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // One item exists per distinct parameter set, and a window appears in it once. Two windows
    // asking for the same data share one item with two entries, and repeating a request changes
    // nothing.
    for (int i = 0; i < m_refresh.GetSize(); ++i) {
        DM_REFRESH_ITEM* item = m_refresh[i];
        if (!SameParam(item->param, param))
            continue;
        for (int k = 0; k < item->windows.GetSize(); ++k)
            if (item->windows[k] == window)
                return;
        item->windows.Add(window);
        return;
    }
    DM_REFRESH_ITEM* item = new DM_REFRESH_ITEM;
    item->param = param;
    item->windows.Add(window);
    m_refresh.Add(item);
}

void CDataMng::RemoveRefreshItem(HWND window)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Both loops run backwards because RemoveAt shifts the later entries down; going forwards
    // would skip the entry after a removed one. An item whose last window has gone is deleted
    // while its pointer can still be read from the array, and its slot is removed afterwards.
    for (int i = m_refresh.GetSize() - 1; i >= 0; --i) {
        DM_REFRESH_ITEM* item = m_refresh[i];
        for (int k = item->windows.GetSize() - 1; k >= 0; --k)
            if (item->windows[k] == window)
                item->windows.RemoveAt(k);
        if (item->windows.GetSize() == 0) {
            delete item;
            m_refresh.RemoveAt(i);
        }
    }
}

int CDataMng::GetRefreshItemCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_refresh.GetSize();
}

DM_REFRESH_ITEM* CDataMng::GetRefreshItem(int i)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The registry keeps ownership of the returned item. The lock covers the lookup alone, so the
    // pointer holds until RemoveRefreshItem drops the item's last window, and indexes shift when
    // items are removed.
    return i >= 0 && i < m_refresh.GetSize() ? m_refresh[i] : nullptr;
}

// --- Intraday minutes ---

bool CDataMng::LoadMinData(RTMINDATA*& records, int& count, int& date, uint16_t market, const WCHAR* code,
                           RTMINDATA_EXT*& ext)
{
    // Outputs are cleared first so that every early return leaves null pointers and zero counts.
    // The file holds the date, the count n, n minute records and then up to n extension records.
    records = nullptr;
    ext = nullptr;
    count = 0;
    date = 0;
    const CString path = StockFile(m_szMinDataPath, market, code, u".dat");
    std::vector<BYTE> bytes;
    if (path.IsEmpty() || !tv::ReadFileBytes(path, bytes, 8 + MAX_RTMIN * 32))
        return false;
    if (bytes.size() < 8)
        return false;
    int32_t n;
    memcpy(&date, bytes.data(), 4);
    memcpy(&n, bytes.data() + 4, 4);
    // The date has already been set at this point, so the caller receives a valid date with null
    // arrays and a count of 0. True therefore does not promise that records is non-null.
    if (n < 0 || n > MAX_RTMIN)
        return true; // nothing to load, as for an empty day
    if (bytes.size() < 8 + (size_t)n * sizeof(RTMINDATA)) {
        QvLog("history store: %s is shorter than its count; ignored", QvToUtf8(path).c_str());
        return false;
    }
    // The array has room for MAX_RTMIN minutes whatever n is, and the slots after n are zero. The
    // same holds for ext, so both can be indexed alike. The caller frees both with delete[].
    records = new RTMINDATA[MAX_RTMIN]();
    memcpy(records, bytes.data() + 8, (size_t)n * sizeof(RTMINDATA));
    count = n;
    ext = new RTMINDATA_EXT[MAX_RTMIN]();
    // Whatever follows the minute records is taken as extensions, rounded down to whole entries
    // and capped at n. A file with 240 minutes and 100 extensions loads the 100 and leaves the
    // other entries zero; a file without extensions is valid too.
    const size_t extBytes = bytes.size() - 8 - (size_t)n * sizeof(RTMINDATA);
    const size_t extCount = std::min<size_t>(extBytes / sizeof(RTMINDATA_EXT), (size_t)n);
    memcpy(ext, bytes.data() + 8 + (size_t)n * sizeof(RTMINDATA), extCount * sizeof(RTMINDATA_EXT));
    return true;
}

void CDataMng::UpdateMinData(const RTMINDATA* records, int count, int date, uint16_t market, const WCHAR* code,
                             const RTMINDATA_EXT* ext)
{
    // A count of 0 is accepted and stores just the 8-byte head. The upper limit matches
    // LoadMinData, which loads no minutes from a file with a larger count.
    if (count < 0 || count > MAX_RTMIN || (records == nullptr && count > 0)) {
        QvLog("history store: a day of %d minutes is not stored", count);
        return;
    }
    const CString path = StockFile(m_szMinDataPath, market, code, u".dat");
    if (path.IsEmpty() || !PrepareMarketFolder(m_szMinDataPath, market))
        return;
    // The head order, date before count, is the one LoadMinData expects. A null ext adds a piece
    // of zero bytes, which the loader reads back as zeroed extensions.
    const int32_t head[2] = {date, count};
    tv::StoreFileLater(path, {tv::Piece {head, 8}, tv::Piece {records, (size_t)count * sizeof(RTMINDATA)},
                              tv::Piece {ext, ext != nullptr ? (size_t)count * sizeof(RTMINDATA_EXT) : 0}});
}

void CDataMng::FlushFiles() { tv::FlushLaterFiles(); }

DM_RET_RTMINDATA* CDataMng::GenerateMinData(_DM_REQ_DATA* request, HWND)
{
    DM_RET_RTMINDATA* ret = new DM_RET_RTMINDATA {};
    int count = 0, date = 0;
    // The result of the load is not needed: a failure leaves the date at 0 and the data null, and
    // the date comparison below decides what is handed out.
    LoadMinData(ret->data, count, date, request->market, request->code, ret->ext);
    ret->count = count;
    ret->date = date;
    // The file holds a single day, so a request for another date gets an answer object with no
    // minutes instead of minutes from the wrong day.
    if (date != request->date) {
        ret->count = 0;
        delete[] ret->data;
        ret->data = nullptr;
    }
    return ret;
}

// --- Intraday history ---

bool CDataMng::LoadHisRtData(RTMINDATA*& records, int& count, uint16_t market, const WCHAR* code, int date)
{
    records = nullptr;
    count = 0;
    if (!tv::IsSafeCode(code))
        return false;
    // The market folder must already exist here, while SaveHisRtData creates it.
    if (!tv::FolderExists(MarketFolder(m_szHisRtDataPath, market)))
        return false;
    // The stock's folder is made on first use, by readers as by writers.
    CString folder;
    folder.Format(u"%s\\%s", (LPCWSTR)MarketFolder(m_szHisRtDataPath, market), code);
    if (!tv::MakeFolder(folder))
        return false;
    CString path;
    // The date is part of the file name, so the file needs only a 4-byte count in front of its
    // minutes, unlike the 8-byte head of the current-day file.
    path.Format(u"%s\\%d.dat", (LPCWSTR)folder, date);
    std::vector<BYTE> bytes;
    if (!tv::ReadFileBytes(path, bytes, 4 + MAX_RTMIN * sizeof(RTMINDATA)) || bytes.size() < 4)
        return false;
    int32_t n;
    memcpy(&n, bytes.data(), 4);
    if (n < 0 || n > MAX_RTMIN)
        return true;
    if (bytes.size() < 4 + (size_t)n * sizeof(RTMINDATA)) {
        QvLog("history store: %s is shorter than its count; ignored", QvToUtf8(path).c_str());
        return false;
    }
    records = new RTMINDATA[MAX_RTMIN]();
    memcpy(records, bytes.data() + 4, (size_t)n * sizeof(RTMINDATA));
    count = n;
    return true;
}

DM_RET_RTMINDATA* CDataMng::GenerateHisRtData(_DM_REQ_DATA* request, HWND)
{
    DM_RET_RTMINDATA* ret = new DM_RET_RTMINDATA {};
    int count = 0;
    // An answer object is returned in every case. When the day is missing or unreadable it carries
    // null data and a count of 0, so callers test those and not the pointer itself.
    if (LoadHisRtData(ret->data, count, request->market, request->code, request->date) && ret->data != nullptr)
        ret->count = count;
    return ret;
}

bool CDataMng::SaveHisRtData(const RTMINDATA* records, int count, uint16_t market, const WCHAR* code, int date)
{
    if (!tv::IsSafeCode(code))
        return false;
    if (count < 0 || count > MAX_RTMIN || (records == nullptr && count > 0)) {
        // More minutes than a trading day has: the stored day stays as it was.
        QvLog("history store: %d intraday minutes refused; the stored day is kept", count);
        return false;
    }
    if (!PrepareMarketFolder(m_szHisRtDataPath, market))
        return false;
    CString folder;
    folder.Format(u"%s\\%s", (LPCWSTR)MarketFolder(m_szHisRtDataPath, market), code);
    if (!tv::MakeFolder(folder))
        return false;
    CString path;
    path.Format(u"%s\\%d.dat", (LPCWSTR)folder, date);
    const int32_t n = count;
    return tv::ReplaceFile(path, {tv::Piece {&n, 4}, tv::Piece {records, (size_t)count * sizeof(RTMINDATA)}});
}

// --- Five-minute history ---

bool CDataMng::LoadHisMinData(UNIKDATA*& bars, LONG& count, uint16_t market, const WCHAR* code, LONG from, LONG to)
{
    // On success the caller owns bars and frees it with delete[]. A file that parses but has no
    // bar in the range counts as failure, so true means at least one bar.
    bars = nullptr;
    count = 0;
    const CString path = StockFile(m_szHisMinDataPath, market, code, u"_his.dat");
    std::vector<BYTE> bytes;
    if (path.IsEmpty() || !tv::ReadFileBytes(path, bytes, kMaxBarFile))
        return false;
    std::vector<UNIKDATA> all;
    if (!ParseBarFile(bytes, 4, all, nullptr))
        return false;
    std::vector<UNIKDATA> picked;
    picked.reserve(all.size());
    for (const UNIKDATA& b : all) {
        if (b.date <= 0)
            continue;
        // A value of to below 1 leaves the range open at the end; otherwise both ends are
        // included. From 20240102 to 20240105 takes the bars of both those days, while from
        // 20240102 to 0 takes everything since the first.
        if (to < 1 ? b.date >= from : (b.date >= from && b.date <= to))
            picked.push_back(b);
    }
    if (picked.empty())
        return false;
    bars = CopyOut(picked.data(), picked.size());
    count = (LONG)picked.size();
    return true;
}

bool CDataMng::LoadLastHismin(UNIKDATA* buffer, int capacity, int& count, uint16_t market, const WCHAR* code)
{
    count = 0;
    if (buffer == nullptr || capacity < 1)
        return false;
    // Clearing the whole buffer up front leaves zeros behind the bars when the file has fewer than
    // capacity, and an all-zero buffer when loading fails.
    memset(buffer, 0, (size_t)capacity * sizeof(UNIKDATA));
    const CString path = StockFile(m_szHisMinDataPath, market, code, u"_his.dat");
    std::vector<BYTE> bytes;
    if (path.IsEmpty() || !tv::ReadFileBytes(path, bytes, kMaxBarFile))
        return false;
    std::vector<UNIKDATA> all;
    if (!ParseBarFile(bytes, 4, all, nullptr))
        return false;
    // Takes the newest bars but keeps their file order. With 100 stored bars and a capacity of 30,
    // indexes 70 to 99 are copied and the newest ends up at buffer[29].
    const size_t take = std::min(all.size(), (size_t)capacity);
    memcpy(buffer, all.data() + (all.size() - take), take * sizeof(UNIKDATA));
    count = (int)take;
    return true;
}

bool CDataMng::FlushLastHismin(bool append, const UNIKDATA& bar, uint16_t market, const WCHAR* code)
{
    const CString path = StockFile(m_szHisMinDataPath, market, code, u"_his.dat");
    if (path.IsEmpty() || !tv::FolderExists(MarketFolder(m_szHisMinDataPath, market)))
        return false;
    std::vector<BYTE> bytes;
    // A file that cannot be read counts as having no bars: an append then starts a new file with
    // one bar, while a replacement fails below because there is no last bar. Bytes that are
    // present but do not parse stop the write, so that content is left as it is.
    if (!tv::ReadFileBytes(path, bytes, kMaxBarFile))
        bytes.clear();
    std::vector<UNIKDATA> all;
    if (!bytes.empty() && !ParseBarFile(bytes, 4, all, nullptr)) {
        QvLog("history store: %s does not hold whole bars; the bar is not written", QvToUtf8(path).c_str());
        return false;
    }
    if (append) {
        all.push_back(bar);
    } else {
        if (all.empty())
            return false;
        all.back() = bar;
    }
    return WriteBars(path, all.data(), (int)all.size());
}

void CDataMng::MergeHisminData(const UNIKDATA* stored, int storedCount, const UNIKDATA* fresh, int freshCount,
                               UNIKDATA*& merged, int& mergedCount)
{
    merged = nullptr;
    mergedCount = 0;
    if (stored == nullptr)
        storedCount = 0;
    if (fresh == nullptr)
        freshCount = 0;
    // With nothing on either side merged stays null; otherwise the caller receives a new array to
    // free with delete[]. Null inputs were given a count of 0 above, so a missing side just
    // contributes nothing.
    if (storedCount <= 0 && freshCount <= 0)
        return;
    std::vector<UNIKDATA> out;
    out.reserve((size_t)std::max(storedCount, 0) + (size_t)std::max(freshCount, 0));
    int i = 0, j = 0;
    // A two-way merge that needs both sides in ascending date order. Only the date is compared,
    // and on a tie the fresh bar replaces one stored bar. Stored dates 1, 2, 3 with fresh 2, 4
    // give stored 1, fresh 2, stored 3, fresh 4.
    while (i < storedCount && j < freshCount) {
        if (stored[i].date < fresh[j].date) {
            out.push_back(stored[i++]);
        } else if (stored[i].date == fresh[j].date) {
            out.push_back(fresh[j++]);
            ++i;
        } else {
            out.push_back(fresh[j++]);
        }
    }
    while (i < storedCount)
        out.push_back(stored[i++]);
    while (j < freshCount)
        out.push_back(fresh[j++]);
    merged = CopyOut(out.data(), out.size());
    mergedCount = (int)out.size();
}

namespace {

void StoreMinuteBars(CDataMng& store, const CString& path, std::vector<UNIKDATA>& fresh, uint16_t market,
                     const WCHAR* code)
{
    // The callers hold m_lock around this whole function, so no other bar update can write between
    // the read and the write and have its bars lost.
    UNIKDATA* stored = nullptr;
    LONG storedCount = 0;
    std::vector<UNIKDATA> result;
    // The range covers every stored bar with a positive date up to 30000101. If nothing can be
    // loaded, result stays empty and the fresh bars alone become the file.
    if (store.LoadHisMinData(stored, storedCount, market, code, 0, 30000101) && storedCount > 0) {
        UNIKDATA* merged = nullptr;
        int mergedCount = 0;
        store.MergeHisminData(stored, storedCount, fresh.data(), (int)fresh.size(), merged, mergedCount);
        result.assign(merged, merged + mergedCount);
        delete[] merged;
    }
    delete[] stored;
    const std::vector<UNIKDATA>& out = result.empty() ? fresh : result;
    if (out.empty())
        return;
    const int32_t n = (int32_t)out.size();
    tv::StoreFile(path, {tv::Piece {&n, 4}, tv::Piece {out.data(), out.size() * sizeof(UNIKDATA)}});
}

} // namespace

void CDataMng::UpdateEngineMinData(const tagRCV_HISTORY_STRUCTEx* records, int count, tagStockID stock)
{
    if (records == nullptr || count <= 0)
        return;
    // The engine identifies a stock by market and index while files are named by code, so the
    // stock must be found in the quote data first; otherwise the batch is dropped.
    const CString code = CodeOfStock(stock);
    if (code.IsEmpty())
        return;
    const CString path = StockFile(m_szHisMinDataPath, stock.market, code, u"_his.dat");
    if (path.IsEmpty() || !PrepareMarketFolder(m_szHisMinDataPath, stock.market))
        return;
    std::vector<UNIKDATA> fresh;
    tv::HistoryToBars(records, count, true, IndexLike(stock.market, code), fresh);
    // Runs before the merge, so an incomplete bar of today does not overwrite a stored one. The
    // conversion is done outside the lock, which is held just for the file work.
    DropUnfinishedToday(fresh);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    StoreMinuteBars(*this, path, fresh, stock.market, code);
}

void CDataMng::UpdateHisMinData(const DAYDATA* records, int count, uint16_t market, const WCHAR* code)
{
    if (records == nullptr || count <= 0)
        return;
    const CString path = StockFile(m_szHisMinDataPath, market, code, u"_his.dat");
    if (path.IsEmpty() || !PrepareMarketFolder(m_szHisMinDataPath, market))
        return;
    const bool indexLike = IndexLike(market, code);
    std::vector<UNIKDATA> fresh((size_t)count);
    for (int i = 0; i < count; ++i) {
        LONG hour = 0, minute = 0;
        CCommonFun::GetMinDayTime(market, 7, i, count, records, hour, minute);
        // The time is packed as hour, minute and second digits: 9:35 becomes 9 * 10000 + 35 * 100
        // = 93500, the value the loop below looks for.
        fresh[i] = tv::DayDataToBar(records[i], indexLike, hour * 10000 + minute * 100);
    }
    // The first bar of a session may come without prices; it takes them from the next bar
    // that has a close.
    auto anyZero = [](const UNIKDATA& b) { return b.open == 0 || b.high == 0 || b.low == 0 || b.close == 0; };
    // Going from the newest bar back means a later session's first bar has already been filled
    // when an earlier one searches forward across it.
    for (int i = count - 1; i >= 0; --i) {
        UNIKDATA& b = fresh[i];
        if (b.time != 93500 || !anyZero(b))
            continue;
        // The bar has its own close, so just the open is missing and no other bar is needed.
        if (b.open == 0 && b.close > 0) {
            b.open = b.close;
            continue;
        }
        int j = i + 1;
        while (j < count && fresh[j].close <= 0)
            ++j;
        if (j >= count)
            continue;
        // The donor bar is completed first, because its open is copied next. If 93500 has no
        // prices and 94000 has open 0 and close 1050, the open of 94000 becomes 1050 and 93500
        // then takes all four prices from it. Bars between the two are filled as well; other
        // fields stay untouched.
        if (fresh[j].open == 0)
            fresh[j].open = fresh[j].close;
        for (int k = i; k < j; ++k) {
            fresh[k].open = fresh[j].open;
            fresh[k].high = fresh[j].high;
            fresh[k].low = fresh[j].low;
            fresh[k].close = fresh[j].close;
        }
    }
    DropUnfinishedToday(fresh);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    StoreMinuteBars(*this, path, fresh, market, code);
}

// --- Day bars ---

bool CDataMng::LoadDayData(UNIKDATA*& bars, LONG& count, uint16_t market, const WCHAR* code)
{
    bars = nullptr;
    count = 0;
    const CString path = StockFile(m_szDayDataPath, market, code, u".dat");
    if (path.IsEmpty())
        return false;
    int32_t head = 0, n = 0;
    if (!tv::ReadBarFile(path, 4, &head, bars, n))
        return false;
    count = n;
    return true;
}

// The record's average minute volume is in shares per trading minute, as the standard batch
// sends it, while day bars hold lots: five days of 242 session minutes.
static int32_t FiveDayMinuteShares(int64_t lots) { return (int32_t)std::min<int64_t>(lots * 100 / 1210, INT32_MAX); }

void CDataMng::UpdateEngineDayData(const tagRCV_HISTORY_STRUCTEx* records, int count, tagStockID stock)
{
    if (records == nullptr || count <= 0)
        return;
    const CString code = CodeOfStock(stock);
    if (code.IsEmpty())
        return;
    const CString path = StockFile(m_szDayDataPath, stock.market, code, u".dat");
    if (path.IsEmpty() || !PrepareMarketFolder(m_szDayDataPath, stock.market))
        return;
    std::vector<UNIKDATA> fresh;
    tv::HistoryToBars(records, count, false, IndexLike(stock.market, code), fresh);
    std::vector<UNIKDATA> result;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        UNIKDATA* stored = nullptr;
        LONG storedCount = 0;
        std::vector<UNIKDATA> old;
        if (LoadDayData(stored, storedCount, stock.market, code))
            old.assign(stored, stored + storedCount);
        delete[] stored;
        Splice(old, fresh, true, result);
        // The early return leaves the quote record's average unchanged when the file was not
        // written, so the average follows what is stored.
        if (result.empty() || !WriteBars(path, result.data(), (int)result.size()))
            return;
    }
    int64_t sum = 0;
    // Sums the last five bars, or all of them when there are fewer. The guard avoids an unsigned
    // subtraction below zero.
    for (size_t i = result.size() > 5 ? result.size() - 5 : 0; i < result.size(); ++i)
        sum += result[i].volume;
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    if (QUOTEREC* rec = mng != nullptr ? mng->FindRecord(stock.market, stock.index) : nullptr)
        rec->avgMinVolume5 = FiveDayMinuteShares(sum);
}

void CDataMng::UpdateDayData(const DAYDATA* records, int count, uint16_t market, const WCHAR* code)
{
    if (records == nullptr || count <= 0)
        return;
    const CString path = StockFile(m_szDayDataPath, market, code, u".dat");
    if (path.IsEmpty() || !PrepareMarketFolder(m_szDayDataPath, market))
        return;
    const bool indexLike = IndexLike(market, code);
    std::vector<UNIKDATA> fresh((size_t)count);
    // Day bars carry no time of day, hence the 0 where the minute update passes a packed time.
    for (int i = 0; i < count; ++i)
        fresh[i] = tv::DayDataToBar(records[i], indexLike, 0);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    UNIKDATA* stored = nullptr;
    LONG storedCount = 0;
    std::vector<UNIKDATA> old;
    if (LoadDayData(stored, storedCount, market, code))
        old.assign(stored, stored + storedCount);
    delete[] stored;
    std::vector<UNIKDATA> result;
    Splice(old, fresh, false, result);
    if (!result.empty())
        WriteBars(path, result.data(), (int)result.size());
}

LONG CDataMng::Evg5Volume(uint16_t market, const WCHAR* code)
{
    UNIKDATA* bars = nullptr;
    LONG count = 0;
    // Gives the same figure that UpdateEngineDayData puts in the quote record, but computed from
    // the stored file. A stock without a readable day file yields 0.
    if (!LoadDayData(bars, count, market, code))
        return 0;
    int64_t sum = 0;
    for (LONG i = count > 5 ? count - 5 : 0; i < count; ++i)
        sum += bars[i].volume;
    delete[] bars;
    return FiveDayMinuteShares(sum);
}

// --- Ticks ---

bool CDataMng::LoadTickData(UNIKDATA*& records, int& count, int& lastDate, uint16_t market, const WCHAR* code)
{
    records = nullptr;
    count = 0;
    lastDate = 0;
    const CString path = StockFile(m_szTickDataPath, market, code, u".dat");
    std::vector<BYTE> bytes;
    if (path.IsEmpty() || !tv::ReadFileBytes(path, bytes, kMaxBarFile))
        return false;
    std::vector<UNIKDATA> all;
    int32_t date = 0;
    // Tick files have an 8-byte head: the count, then the date of the last record. That date
    // spares callers a look at the records themselves.
    if (!ParseBarFile(bytes, 8, all, &date))
        return false;
    records = CopyOut(all.data(), all.size());
    count = (int)all.size();
    lastDate = date;
    return true;
}

void CDataMng::UpdateTickData(const UNIKDATA* records, int count, uint16_t market, const WCHAR* code)
{
    if (records == nullptr || count < 1)
        return;
    const CString path = StockFile(m_szTickDataPath, market, code, u".dat");
    if (path.IsEmpty() || !PrepareMarketFolder(m_szTickDataPath, market))
        return;
    // The head date is taken from the last record, so the records must be in time order. They
    // replace the whole file, with no merge, and must therefore be the complete set.
    const int32_t head[2] = {count, records[count - 1].date};
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    tv::ReplaceFile(path, {tv::Piece {head, 8}, tv::Piece {records, (size_t)count * sizeof(UNIKDATA)}});
}

void CDataMng::FilterErrorRecord(UNIKDATA*& records, int& count)
{
    std::vector<UNIKDATA> kept;
    int lastDate = 0, lastTime = 0;
    for (int i = 0; records != nullptr && i < count; ++i) {
        const UNIKDATA& r = records[i];
        // A record survives only if it is strictly later than the last one kept, which removes
        // duplicates and steps back in time. Times 93001, 93003, 93002, 93003, 93005 become 93001,
        // 93003, 93005.
        if (r.date > lastDate || (r.date == lastDate && r.time > lastTime)) {
            kept.push_back(r);
            lastDate = r.date;
            lastTime = r.time;
        }
    }
    // The input array is freed and the pointer replaced, so it must come from new[] and no other
    // copy of it may be used afterwards.
    delete[] records;
    records = CopyOut(kept.data(), kept.size());
    count = (int)kept.size();
}

DM_RET_UNIKDATA* CDataMng::GenerateTickData(_DM_REQ_DATA* request, HWND)
{
    DM_RET_UNIKDATA* ret = new DM_RET_UNIKDATA {};
    UNIKDATA* records = nullptr;
    int count = 0, lastDate = 0;
    if (!LoadTickData(records, count, lastDate, request->market, request->code))
        return ret;
    // The range search below depends on this: once times strictly rise, everything between the two
    // positions it finds lies inside the range.
    FilterErrorRecord(records, count);
    int first = 0, last = -1;
    auto after = [](const UNIKDATA& r, int date, int time) {
        return r.date > date || (r.date == date && r.time > time);
    };
    auto before = [](const UNIKDATA& r, int date, int time) {
        return r.date < date || (r.date == date && r.time < time);
    };
    bool range = false;
    switch (request->tickMode) {
    case 1: {
        // Clamps the request to what exists. Of 100 records a request for 30 gives indexes 70 to
        // 99, a request for 500 gives 0 to 99, and zero or a negative number gives an empty range.
        const int n = std::max(0, std::min(count, request->count));
        first = count - n;
        last = count - 1;
        if (n == 0)
            last = first - 1;
        break;
    }
    case 2: {
        // The span is counted back from the last stored date, not from today. Both dates are
        // written into the caller's request, while its begin and end times still apply to them.
        request->endDate = lastDate;
        int begin = 0;
        if (!GetBeginDateForLatestType(lastDate, (int)request->spanKind, request->count, begin)) {
            delete[] records;
            return ret;
        }
        request->date = begin;
        range = true;
        break;
    }
    case 3: range = true; break;
    default: last = first - 1; break;
    }
    if (range) {
        first = 0;
        for (int i = 0; i < count; ++i) {
            if (after(records[i], request->date, request->beginTime)) {
                first = i;
                break;
            }
        }
        last = -1;
        for (int i = count - 1; i >= 0; --i) {
            // Both ends are exclusive: with an end time of 150000 a record stamped exactly 150000
            // is left out. If no record lies before the end, last stays -1 and the answer is
            // empty.
            if (before(records[i], request->endDate, request->endTime)) {
                last = i;
                break;
            }
        }
    }
    if (first <= last) {
        ret->count = last - first + 1;
        ret->data = CopyOut(records + first, (size_t)ret->count);
    }
    delete[] records;
    return ret;
}

bool CDataMng::WriteTag(CFile& file, const WCHAR* tag, LONG version)
{
    return CCommonFun::WriteTag(file, tag, version);
}
