// Market tables: one per market word, received from the server and kept in Data\Market.dat.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "tickvault/EngineInternals.h"
#include "tickvault/FileStore.h"
#include "tickvault/QuoteMng.h"

namespace {

enum
{
    MARKET_FILE_TABLES = 5,
    // Tables older than this are from before the server's current table layout.
    MARKET_OLDEST_DATE = 20120525,
    // The head as the file keeps it: everything but the byte at 2.
    FILE_HEAD_SIZE = sizeof(tagMarket) - 1,
};

void FreeMarket(tagMarket* market) { std::free(market); }

tagMarket* AllocMarket(int count)
{
    const size_t size = sizeof(tagMarket) + sizeof(tagMarketStock) * (size_t)count;
    auto* market = static_cast<tagMarket*>(std::calloc(1, size));
    return market;
}

CString MarketFile() { return CQuoteMng::m_strWorkPath + u"\\Data\\Market.dat"; }

// Appends by resize and copy: GCC 12 at -O3 warns falsely (-Wstringop-overflow) on inserting a
// byte range at the end of a vector that may be empty.
void PutBytes(std::vector<BYTE>& out, const void* bytes, size_t size)
{
    const size_t at = out.size();
    out.resize(at + size);
    if (size != 0)
        memcpy(out.data() + at, bytes, size);
}

void PutHead(std::vector<BYTE>& out, const tagMarket& market)
{
    const BYTE* head = reinterpret_cast<const BYTE*>(&market);
    PutBytes(out, head, 2);
    PutBytes(out, head + 3, sizeof(tagMarket) - 3);
}

// A stored table is used only when every code is 1 to 9 letters or digits, zero-padded, in
// strictly rising order: look-ups search it by halves, and a damaged entry would make them miss.
// nullptr when it passes, else what failed.
const char* MarketTableFault(const tagMarket& market)
{
    const tagMarketStock* stocks = market.Stocks();
    for (int i = 0; i < market.count; ++i) {
        const char* code = stocks[i].code;
        const size_t len = strnlen(code, sizeof(stocks[i].code));
        if (len == 0 || len > 9)
            return "a code of no length or without its end";
        for (size_t k = 0; k < len; ++k)
            if (!std::isalnum((unsigned char)code[k]))
                return "a code that is not letters and digits";
        for (size_t k = len; k < sizeof(stocks[i].code); ++k)
            if (code[k] != 0)
                return "a code with bytes after its end";
        if (i > 0 && std::strncmp(stocks[i - 1].code, code, sizeof(stocks[i].code)) >= 0)
            return "codes out of order";
    }
    return nullptr;
}

} // namespace

tagMarket* CRecvDataEngine::_GetMarket(uint16_t marketWord)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto& market : m_markets)
        if (market->market == marketWord)
            return market.get();
    return nullptr;
}

void CRecvDataEngine::GetMarketDate(unsigned long& sh, unsigned long& sz)
{
    tagMarket* market = _GetMarket(MARKET_SH);
    sh = market != nullptr ? market->date : 0;
    market = _GetMarket(MARKET_SZ);
    sz = market != nullptr ? market->date : 0;
}

void CRecvDataEngine::_AddMarket2Link(const tagMarket* received)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const int count = received->count;
    tagMarket* copy = AllocMarket(count);
    if (copy == nullptr)
        return;
    std::memcpy(copy, received, sizeof(tagMarket) + sizeof(tagMarketStock) * (size_t)count);
    std::unique_ptr<tagMarket, void (*)(tagMarket*)> block(copy, &FreeMarket);
    bool replaced = false;
    for (auto& market : m_markets) {
        if (market->market == copy->market) {
            market = std::move(block);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_markets.push_back(std::move(block));
    SaveMarket();
}

namespace {

// Whether Market.dat holds the same tables as the file's bytes `out` (of `tables` tables), in any
// order: the table count and each table's bytes, whole.
bool FileHoldsTables(const std::vector<BYTE>& out, int tables)
{
    std::vector<BYTE> held;
    if (!tv::ReadFileBytes(MarketFile(), held, out.size()) || held.size() != out.size())
        return false;
    if (held == out)
        return true;
    auto split = [tables](const std::vector<BYTE>& file) {
        std::vector<std::pair<size_t, size_t>> parts; // offset, size
        int32_t m = 0;
        std::memcpy(&m, file.data(), 4);
        if (m != tables)
            return parts;
        size_t at = 4 + 4 * (size_t)tables;
        for (int i = 0; i < tables; ++i) {
            int32_t count = 0;
            std::memcpy(&count, file.data() + 4 + 4 * (size_t)i, 4);
            const size_t size = FILE_HEAD_SIZE + (size_t)std::max(count, 0) * sizeof(tagMarketStock);
            if (count < 0 || at + size > file.size())
                return std::vector<std::pair<size_t, size_t>>();
            parts.emplace_back(at, size);
            at += size;
        }
        return parts;
    };
    const auto ours = split(out), theirs = split(held);
    if (ours.size() != (size_t)tables || theirs.size() != ours.size())
        return false;
    std::vector<bool> used(theirs.size(), false);
    for (const auto& [at, size] : ours) {
        bool found = false;
        for (size_t j = 0; j < theirs.size() && !found; ++j)
            if (!used[j] && theirs[j].second == size &&
                std::memcmp(out.data() + at, held.data() + theirs[j].first, size) == 0)
                used[j] = found = true;
        if (!found)
            return false;
    }
    return true;
}

} // namespace

void CRecvDataEngine::SaveMarket()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const int tables = std::min((int)m_markets.size(), (int)MARKET_FILE_TABLES);
    std::vector<BYTE> out;
    const int32_t m = tables;
    PutBytes(out, &m, 4);
    for (int i = 0; i < tables; ++i) {
        const int32_t count = m_markets[(size_t)i]->count;
        PutBytes(out, &count, 4);
    }
    for (int i = 0; i < tables; ++i) {
        const tagMarket& market = *m_markets[(size_t)i];
        PutHead(out, market);
        const BYTE* stocks = reinterpret_cast<const BYTE*>(market.Stocks());
        PutBytes(out, stocks, sizeof(tagMarketStock) * market.count);
    }
    // The server sends the same tables at every start of the day: a file that holds them already,
    // in whatever order (a load reverses it), is left as it is (no write, no wait for the disk).
    if (FileHoldsTables(out, tables))
        return;
    tv::MakeFolder(CQuoteMng::m_strWorkPath + u"\\Data");
    // A failed write keeps the old file whole.
    if (!tv::ReplaceFile(MarketFile(), out.data(), out.size()))
        QvLog("engine: Market.dat could not be written");
}

void CRecvDataEngine::LoadMarket()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<BYTE> data;
    const uint64_t largest = 8 + MARKET_FILE_TABLES * (4 + FILE_HEAD_SIZE + 65535ull * sizeof(tagMarketStock));
    if (!tv::ReadFileBytes(MarketFile(), data, largest))
        return;
    size_t at = 0;
    auto take = [&](void* dest, size_t size) {
        if (data.size() - at < size)
            return false;
        std::memcpy(dest, data.data() + at, size);
        at += size;
        return true;
    };
    int32_t m = 0;
    if (!take(&m, 4) || m < 0 || m > MARKET_FILE_TABLES) {
        QvLog("engine: Market.dat names %d tables; not loaded", m);
        return;
    }
    // A dropped table leaves the file too: the good tables are written back once loading ends.
    bool dropped = false;
    struct SaveDropped
    {
        CRecvDataEngine* engine;
        bool& dropped;
        ~SaveDropped()
        {
            if (dropped)
                engine->SaveMarket();
        }
    } saveDropped {this, dropped};
    int32_t counts[MARKET_FILE_TABLES] = {};
    for (int i = 0; i < m; ++i)
        if (!take(&counts[i], 4) || counts[i] < 0 || counts[i] > 65535)
            return;
    for (int i = 0; i < m; ++i) {
        std::unique_ptr<tagMarket, void (*)(tagMarket*)> market(AllocMarket(counts[i]), &FreeMarket);
        if (!market)
            return;
        BYTE* head = reinterpret_cast<BYTE*>(market.get());
        if (!take(head, 2) || !take(head + 3, FILE_HEAD_SIZE - 2))
            return;
        if (market->count != counts[i]) {
            QvLog("engine: Market.dat table %d says %d stocks, its count %d; load ends", i, market->count, counts[i]);
            return;
        }
        if (!take(market->Stocks(), sizeof(tagMarketStock) * (size_t)counts[i]))
            return;
        market->flag = 0;
        if (const char* fault = MarketTableFault(*market)) {
            // Without the table its date is unknown, so the next logon asks the server for it.
            QvLog("engine: Market.dat table %d (market %04X) holds %s; dropped, a new one is asked of the server", i,
                  market->market, fault);
            dropped = true;
            continue;
        }
        if (market->date > (uint32_t)MARKET_OLDEST_DATE)
            m_markets.insert(m_markets.begin(), std::move(market));
    }
}
