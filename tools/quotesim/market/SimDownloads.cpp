#include "tools/quotesim/market/SimDownloads.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

// The files' records are written field by field at their offsets, little-endian, from the file
// format itself: the program's record structures are not used here, so a fault in their layout
// shows as a difference when the program reads these files.
const size_t kFinRecordSize = 100; // finlist.dat: i32 count, then one record per stock
const size_t kCqcxRecordSize = 48; // cqcx.dat: records only

void PutBytes(std::string& out, size_t offset, const void* value, size_t size) { memcpy(&out[offset], value, size); }

void PutU16(std::string& out, size_t offset, uint16_t value)
{
    const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    PutBytes(out, offset, b, 2);
}

void PutI32(std::string& out, size_t offset, int32_t value)
{
    const uint32_t u = (uint32_t)value;
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    PutBytes(out, offset, b, 4);
}

void PutF32(std::string& out, size_t offset, float value)
{
    uint32_t u;
    memcpy(&u, &value, 4);
    PutI32(out, offset, (int32_t)u);
}

// A code field of `size` bytes: the code's characters, the rest zero.
void PutCode(std::string& out, size_t offset, size_t size, const std::string& code)
{
    PutBytes(out, offset, code.data(), std::min(code.size(), size));
}

// The board files' scrambler: byte i is XORed with key byte i mod 4, which then grows by step
// byte i mod 4; the key starts afresh for every file. The program's BoardScrambleKey default.
void ScrambleBoardFile(std::string& bytes)
{
    uint8_t key[4] = {0x6B, 0x31, 0xC4, 0x5E};
    const uint8_t step[4] = {0x13, 0x57, 0x9B, 0x2F};
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(uint8_t(bytes[i]) ^ key[i & 3]);
        key[i & 3] = uint8_t(key[i & 3] + step[i & 3]);
    }
}

} // namespace

std::string FinListFile(const SimMarket& market)
{
    const std::vector<const SimStock*> shares = Shares(market);
    std::string out(4 + shares.size() * kFinRecordSize, '\0');
    PutI32(out, 0, (int32_t)shares.size());
    const int report = ReportDate(market.Date());
    for (size_t i = 0; i < shares.size(); ++i) {
        const SimStock& s = *shares[i];
        // Figures of a plausible company about the stock's price level, in the table's units.
        const float totalShares = (float)std::round(50000 + 2000000 * Unit(s.hash, 1));
        const float floatShares = (float)std::round(totalShares * (0.3 + 0.7 * Unit(s.hash, 2)));
        const float eps = (float)(std::round(s.base / (10 + 30 * Unit(s.hash, 3)) * 1000) / 1000);
        const float navps = (float)(std::round(s.base / (1.5 + 3 * Unit(s.hash, 4)) * 1000) / 1000);
        const float cashFlowPs = (float)(std::round(eps * (0.5 + Unit(s.hash, 5)) * 1000) / 1000);
        const float netProfit = (float)std::round(eps * totalShares);
        const float mainRevenue = (float)std::round(netProfit * (5 + 10 * Unit(s.hash, 6)));
        const float netAssets = (float)std::round(navps * totalShares);
        const float debtRatio = (float)(std::round((20 + 60 * Unit(s.hash, 7)) * 100) / 100);
        const float totalAssets = (float)std::round(netAssets / (1 - debtRatio / 100));
        const size_t r = 4 + i * kFinRecordSize;
        PutU16(out, r + 0, s.market);
        PutCode(out, r + 2, 10, s.code);
        PutI32(out, r + 12, report);
        PutF32(out, r + 52, totalShares); // thousands of shares
        PutF32(out, r + 56, floatShares);
        PutF32(out, r + 68, eps);
        PutF32(out, r + 72, navps);
        PutF32(out, r + 76, cashFlowPs);
        PutF32(out, r + 80, mainRevenue);
        PutF32(out, r + 84, netProfit);
        PutF32(out, r + 88, netAssets);
        PutF32(out, r + 92, totalAssets);
        PutF32(out, r + 96, debtRatio); // percent
    }
    return out;
}

std::string CqcxFile(const SimMarket& market)
{
    std::string out;
    for (const SimStock* s : Shares(market)) {
        for (const SimMarket::Event& e : market.Events(*s)) {
            const size_t r = out.size();
            out.resize(r + kCqcxRecordSize, '\0');
            PutI32(out, r + 0, ChinaDate(e.time));
            PutCode(out, r + 4, 10, s->code);
            PutU16(out, r + 14, s->market);
            PutF32(out, r + 20, e.rights);
            PutF32(out, r + 24, e.rightsPrice);
            PutF32(out, r + 36, e.dividend);
            PutF32(out, r + 40, e.bonus);
            // Stored on the session day: the program need not ask the quote side again today.
            PutI32(out, r + 44, market.Date());
        }
    }
    return out;
}

std::string BoardListFile(const SimMarket& market)
{
    // The quote side's boards, with all the members its board replies answer.
    std::string text = BoardFileText(market);
    ScrambleBoardFile(text);
    return text;
}

std::string GzipBytes(const std::string& bytes)
{
    z_stream z {};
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
