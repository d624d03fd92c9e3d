#include "tools/quotesim/market/SimDownloads.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tickvault/BoardRecords.h"
#include "tickvault/BoardScrambler.h"
#include "tools/quotesim/HttpSide.h"
#include "tools/quotesim/market/SimBoards.h"
#include "tools/quotesim/market/SimMarket.h"

namespace quotesim {

const char* const kFinListPath = "/stockd/App/Quotaris/Data/FinData/finlist.dat.gz";
const char* const kCqcxPath = "/stockd/App/Quotaris/Data/FinData/cqcx.dat.gz";
const char* const kBoardListPath = "/stockd/App/Quotaris/BKData.dat.gz";

namespace {

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A number in [0, 1) drawn from the stock and a slot.
double Unit(uint64_t hash, int slot)
{
    return (double)(Mix(hash ^ Mix((uint64_t)slot + 0x51)) >> 11) / (double)(1ull << 53);
}

// The exchange's calendar date (China Standard Time) of a time in seconds since 1970.
int ChinaDate(int32_t time)
{
    int z = (int)std::floor(((int64_t)time + 8 * 3600) / 86400.0) + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp + (mp < 10 ? 3 : -9);
    return (yoe + era * 400 + (m <= 2)) * 10000 + m * 100 + d;
}

// The last quarter's end before the session's quarter: the latest report a finance table holds.
int ReportDate(int date)
{
    const int year = date / 10000, month = date / 100 % 100;
    static const int ends[4] = {1231, 331, 630, 930};
    const int quarter = (month - 1) / 3;
    return (quarter == 0 ? year - 1 : year) * 10000 + ends[quarter];
}

// Shares that carry a finance table: A and B shares of both markets, ordered by code as the
// program's lookup searches them.
std::vector<const SimStock*> Shares(const SimMarket& market)
{
    std::vector<const SimStock*> out;
    for (uint16_t m : {SIM_SH, SIM_SZ})
        for (const SimStock& s : market.Stocks(m))
            if (s.kind == 1 || s.kind == 2)
                out.push_back(&s);
    std::stable_sort(out.begin(), out.end(), [](const SimStock* a, const SimStock* b) { return a->code < b->code; });
    return out;
}

void PutCode(char* field, size_t size, const std::string& code)
{
    memset(field, 0, size);
    memcpy(field, code.data(), std::min(code.size(), size));
}

} // namespace

std::string FinListFile(const SimMarket& market)
{
    const std::vector<const SimStock*> shares = Shares(market);
    const int32_t count = (int32_t)shares.size();
    std::string out(4 + shares.size() * sizeof(KEYFINANCEDATA), '\0');
    memcpy(&out[0], &count, 4);
    const int report = ReportDate(market.Date());
    for (size_t i = 0; i < shares.size(); ++i) {
        const SimStock& s = *shares[i];
        KEYFINANCEDATA r;
        memset(&r, 0, sizeof r);
        r.market = s.market;
        PutCode(r.code, sizeof r.code, s.code);
        r.reportDate = report;
        // Figures of a plausible company about the stock's price level, in the table's units.
        r.totalShares = (float)std::round(50000 + 2000000 * Unit(s.hash, 1));
        r.floatShares = (float)std::round(r.totalShares * (0.3 + 0.7 * Unit(s.hash, 2)));
        r.eps = (float)(std::round(s.base / (10 + 30 * Unit(s.hash, 3)) * 1000) / 1000);
        r.navps = (float)(std::round(s.base / (1.5 + 3 * Unit(s.hash, 4)) * 1000) / 1000);
        r.cashFlowPs = (float)(std::round(r.eps * (0.5 + Unit(s.hash, 5)) * 1000) / 1000);
        r.netProfit = (float)std::round(r.eps * r.totalShares);
        r.mainRevenue = (float)std::round(r.netProfit * (5 + 10 * Unit(s.hash, 6)));
        r.netAssets = (float)std::round(r.navps * r.totalShares);
        r.debtRatio = (float)(std::round((20 + 60 * Unit(s.hash, 7)) * 100) / 100);
        r.totalAssets = (float)std::round(r.netAssets / (1 - r.debtRatio / 100));
        memcpy(&out[4 + i * sizeof r], &r, sizeof r);
    }
    return out;
}

std::string CqcxFile(const SimMarket& market)
{
    std::string out;
    for (const SimStock* s : Shares(market)) {
        for (const SimMarket::Event& e : market.Events(*s)) {
            CQCXDATA r;
            memset(&r, 0, sizeof r);
            r.date = ChinaDate(e.time);
            PutCode(r.code, sizeof r.code, s->code);
            r.market = s->market;
            r.bonusRatio = e.bonus;
            r.rightsRatio = e.rights;
            r.rightsPrice = e.rightsPrice;
            r.dividend = e.dividend;
            // Stored on the session day: the program need not ask the quote side again today.
            r.storedDate = market.Date();
            out.append(reinterpret_cast<const char*>(&r), sizeof r);
        }
    }
    return out;
}

std::string BoardListFile(const SimMarket& market)
{
    // The quote side's boards, with all the members its board replies answer.
    std::string text = BoardFileText(market);
    ScrambleBoardBytes(reinterpret_cast<uint8_t*>(text.data()), text.size(), kDefaultBoardScrambleKey);
    return text;
}

std::string GzipBytes(const std::string& bytes)
{
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    std::string out(deflateBound(&z, (uLong)bytes.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = (uInt)bytes.size();
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = (uInt)out.size();
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

void AddDownloads(HttpSide& http, const SimMarket& market)
{
    http.SetFile(kFinListPath, GzipBytes(FinListFile(market)));
    http.SetFile(kCqcxPath, GzipBytes(CqcxFile(market)));
    http.SetFile(kBoardListPath, GzipBytes(BoardListFile(market)));
}

} // namespace quotesim
