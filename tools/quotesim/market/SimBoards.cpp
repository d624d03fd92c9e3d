/*
 * Derives boards, board quotes, the board file's text and pool entries from fixed tables and the
 * generated market. The board list is built once, but membership is worked out from each share's
 * name or hash on every call. Quote block and file text both take their members from BoardStocks,
 * so they agree as long as InBoard is the single test. Pools have a hash test of their own and do
 * not depend on boards.
 */
#include "tools/quotesim/market/SimBoards.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Conversions.h"

namespace quotesim {
namespace {

// The last byte of the buffer is kept back and stays zero; a conversion that returns 0 gives an
// empty string.
std::string Gbk(const char16_t* text)
{
    char buffer[64] = {};
    const int n = WideCharToMultiByte(936, 0, text, -1, buffer, sizeof(buffer) - 1, nullptr, nullptr);
    return n > 0 ? std::string(buffer) : std::string();
}

const char16_t* const kRegions[] = {u"上海板块", u"北京板块", u"广东板块", u"浙江板块", u"江苏板块", u"山东板块",
                                    u"四川板块", u"湖北板块", u"福建板块", u"安徽板块", u"河南板块", u"湖南板块"};
const int kRegionCount = sizeof(kRegions) / sizeof(kRegions[0]);

// An industry takes the shares whose name ends in its trade word.
struct Industry
{
    const char16_t* suffix;
    const char16_t* name;
};
const Industry kIndustries[] = {
    {u"科技", u"计算机"},   {u"银行", u"银行"},     {u"股份", u"综合行业"}, {u"电子", u"电子元件"},
    {u"医药", u"医药制造"}, {u"能源", u"煤炭采选"}, {u"实业", u"纺织服装"}, {u"控股", u"多元金融"},
    {u"地产", u"房地产"},   {u"钢铁", u"钢铁行业"}, {u"化工", u"化工行业"}, {u"证券", u"券商信托"},
    {u"汽车", u"汽车行业"}, {u"食品", u"食品饮料"}, {u"电力", u"电力行业"}, {u"传媒", u"文化传媒"},
};

const char16_t* const kConcepts[] = {u"新能源汽车", u"稀土永磁", u"人工智能", u"芯片概念", u"一带一路",
                                     u"锂电池",     u"5G概念",   u"光伏概念", u"军工",     u"大数据"};

// The bases give regions the ids 1 to 12, industries 21 to 36 and concepts 51 to 60. A longer
// table must not run into the next range, as FindBoard returns the first match and InBoard
// subtracts the base to get back to the table position.
const int kRegionBase = 1, kIndustryBase = 21, kConceptBase = 51;
const int kPoolIds[] = {200, 201, 210, 211, 212, 215, 142};

std::vector<SimBoard> MakeBoards()
{
    std::vector<SimBoard> out;
    for (int i = 0; i < kRegionCount; ++i)
        out.push_back({kRegionBase + i, SIM_BOARD_REGION, Gbk(kRegions[i])});
    for (size_t i = 0; i < sizeof(kIndustries) / sizeof(kIndustries[0]); ++i)
        out.push_back({kIndustryBase + (int)i, SIM_BOARD_INDUSTRY, Gbk(kIndustries[i].name)});
    for (size_t i = 0; i < sizeof(kConcepts) / sizeof(kConcepts[0]); ++i)
        out.push_back({kConceptBase + (int)i, SIM_BOARD_CONCEPT, Gbk(kConcepts[i])});
    return out;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Only kind 1 shares are members. A region needs the remainder of 16 to equal its position; there
// are twelve regions, so remainders 12 to 15 leave a share without one. A concept needs four zero
// bits, in a window that moves up one bit per concept: a share with bits 28 to 32 all zero is in
// both 51 and 52.
bool InBoard(const SimStock& s, const SimBoard& b, const std::string& suffix)
{
    if (s.kind != 1)
        return false;
    switch (b.type) {
    case SIM_BOARD_REGION: return (int)((s.hash >> 40) % 16) == b.id - kRegionBase;
    case SIM_BOARD_INDUSTRY: return EndsWith(s.name, suffix);
    default: return ((s.hash >> (28 + (b.id - kConceptBase))) & 15) == 0;
    }
}

// Indexes the industry table by id, so the table order must stay that of MakeBoards. Other types
// get an empty string, which InBoard does not read for them.
std::string IndustrySuffix(const SimBoard& b)
{
    return b.type == SIM_BOARD_INDUSTRY ? Gbk(kIndustries[b.id - kIndustryBase].suffix) : std::string();
}

struct Bytes
{
    std::string s;
    // Copies the value in the host's byte order, so the block's little-endian layout relies on a
    // little-endian host.
    void put(const void* p, size_t n) { s.append(static_cast<const char*>(p), n); }
    void i32(int32_t v) { put(&v, 4); }
    void u16(uint16_t v) { put(&v, 2); }
    void f32(double v)
    {
        const float f = (float)v;
        put(&f, 4);
    }
    void f64(double v) { put(&v, 8); }
    // Text is cut to width - 1 and padded, so a field always ends in a zero byte and the fields
    // behind it keep their offsets.
    void text(const std::string& t, size_t width)
    {
        std::string f = t.substr(0, width - 1);
        f.resize(width, '\0');
        s += f;
    }
};

// Hours, minutes and seconds (China Standard Time) of a session minute.
int32_t ClockOf(int date, int minute)
{
    const int64_t t = (int64_t)SimMarket::MinuteTime(date, minute) + 8 * 3600;
    // The second modulo keeps the seconds of the day from going negative for times before 1970.
    const int64_t s = ((t % 86400) + 86400) % 86400;
    // 34200 seconds give 9 * 10000 + 30 * 100 + 0 = 93000, that is 09:30:00.
    return (int32_t)(s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60);
}

} // namespace

const std::vector<SimBoard>& Boards()
{
    // Built on the first call and not changed afterwards, so the pointers FindBoard hands out stay
    // valid.
    static const std::vector<SimBoard> boards = MakeBoards();
    return boards;
}

const SimBoard* FindBoard(int id)
{
    for (const SimBoard& b : Boards())
        if (b.id == id)
            return &b;
    return nullptr;
}

// The result points into the market's own stock lists and must not outlive them.
std::vector<const SimStock*> BoardStocks(const SimMarket& market, const SimBoard& board)
{
    const std::string suffix = IndustrySuffix(board);
    std::vector<const SimStock*> out;
    for (uint16_t m : {SIM_SH, SIM_SZ})
        for (const SimStock& s : market.Stocks(m))
            if (InBoard(s, board, suffix))
                out.push_back(&s);
    return out;
}

std::string BoardQuoteBlock(const SimMarket& market, const SimBoard& board, int minute)
{
    // The minute sizes and indexes the sums below, so it has to be in range first.
    minute = std::clamp(minute, 0, 241);
    const std::vector<const SimStock*> members = BoardStocks(market, board);

    // The board's index: the members' summed prices against their summed previous closes; a
    // first listing (previous close 0) and a suspended share (no price) count at their close.
    double prevSum = 0, openSum = 0, volume = 0, amount = 0;
    // One sum per minute, so that high and low are values the board's index really had, not a mix
    // of members' highs from different minutes.
    std::vector<double> sums((size_t)minute + 1, 0.0);
    int rising = 0, falling = 0;
    struct Gain
    {
        double ratio;
        const SimStock* s;
    };
    std::vector<Gain> gains;
    for (const SimStock* s : members) {
        const double prev = market.PrevClose(*s);
        // A previous close of 0 would be a divisor in the gain ratio. Such a share adds no price,
        // volume or gain, yet still counts in members.size() and so in the divisor of the rising
        // share.
        if (prev <= 0)
            continue;
        prevSum += prev;
        const double open = market.Open(*s);
        openSum += open > 0 ? open : prev;
        for (int m = 0; m <= minute; ++m) {
            const double p = market.PriceAt(*s, m);
            sums[(size_t)m] += p > 0 ? p : prev;
        }
        const double latest = market.PriceAt(*s, minute) > 0 ? market.PriceAt(*s, minute) : prev;
        const std::vector<SimTrade> trades = market.Trades(*s, minute);
        if (!trades.empty()) {
            // Only the last trade is read, which relies on its volume and amount being running
            // totals.
            volume += trades.back().volume;
            amount += trades.back().amount;
        }
        // The tolerance keeps rounding noise from counting as a move; an unchanged or suspended
        // share is neither rising nor falling.
        if (latest > prev + 1e-6)
            ++rising;
        else if (latest < prev - 1e-6)
            ++falling;
        gains.push_back({(latest - prev) / prev, s});
    }
    // Previous closes of 10 and 30 with prices of 11 and 30 give 1000 * 41 / 40 = 1025. Without a
    // usable previous close the index is 0.
    auto index = [&](double sum) { return prevSum > 0 ? 1000.0 * sum / prevSum : 0.0; };
    const double latest = index(sums[(size_t)minute]);
    double high = latest, low = latest;
    for (double s : sums) {
        high = std::max(high, index(s));
        low = std::min(low, index(s));
    }
    const double prevClose = prevSum > 0 ? 1000.0 : 0.0;
    const double change = latest - prevClose;
    // In the first five minutes the comparison falls back to minute 0.
    const double five = index(sums[(size_t)std::max(0, minute - 5)]);
    // A stable sort leaves equal gains in market order, so the leading slots do not vary between
    // calls.
    std::stable_sort(gains.begin(), gains.end(), [](const Gain& a, const Gain& b) { return a.ratio > b.ratio; });

    Bytes b;
    b.i32(board.id);
    b.text(board.name, 32);
    b.i32(board.type);
    b.i32(market.Date());
    b.i32(ClockOf(market.Date(), minute));
    b.f32(latest);
    b.f32(index(openSum));
    b.f32(high);
    b.f32(low);
    b.f32(prevClose);
    b.f64(volume);
    b.f64(amount);
    // 84: total value, price-earnings, float value, price-book, average price, volume ratio,
    // change of the index.
    const double value = prevSum * 1.0e8 / 10000;
    // Each member counts as 100 million shares: previous closes summing to 40 give 400,000 in
    // units of 10,000 yuan.
    b.f32(value);
    b.f32(18.5 + (double)(board.id % 7));
    b.f32(value * 0.6);
    b.f32(1.8 + (double)(board.id % 5) / 10);
    // Volume is in lots of 100 shares: 300,000 yuan over 200 lots is 15 yuan a share.
    b.f32(volume > 0 ? amount / (volume * 100) : 0.0);
    b.f32(1.0 + (double)(minute % 10) / 20);
    b.f32(change);
    // 112: turnover and amplitude as fractions, 120 the share of rising members.
    b.f32(value > 0 ? amount / (value * 0.6 * 10000) : 0.0);
    b.f32(prevClose > 0 ? (high - low) / prevClose : 0.0);
    b.f32(members.empty() ? 0.0 : (double)rising / (double)members.size());
    b.i32((int32_t)members.size());
    b.i32(rising);
    b.i32(falling);
    // 136: the leading gainers.
    for (size_t k = 0; k < 4; ++k) {
        if (k < gains.size()) {
            b.u16((uint16_t)gains[k].s->index);
            b.u16(gains[k].s->market);
            b.text(gains[k].s->code, 10);
        } else {
            b.u16(0xFFFF);
            b.u16(0);
            b.text("", 10);
        }
    }
    // These last two are in per cent, unlike the fractions at 112: an index of 1025 gives 2.5.
    b.f32(prevClose > 0 ? change * 100 / prevClose : 0.0);
    b.f32(five > 0 ? (latest - five) * 100 / five : 0.0);
    return b.s;
}

// A board without members still gets its line, with nothing between the last two semicolons.
std::string BoardFileText(const SimMarket& market)
{
    std::string out;
    for (const SimBoard& board : Boards()) {
        out += std::to_string(board.id) + ";" + std::to_string(board.type) + ";0;" + board.name + ";";
        for (const SimStock* s : BoardStocks(market, board))
            out += std::to_string(s->market) + "." + s->code + ":";
        out += ";\r\n";
    }
    return out;
}

bool IsPool(int id) { return std::find(std::begin(kPoolIds), std::end(kPoolIds), id) != std::end(kPoolIds); }

// Takes at most five ordinary A shares per market, the first in market order that pass a hash test
// shifted by the pool id. For pool 200, 1400 leaves 41 modulo 151, so a share passes when its hash
// part leaves 110.
std::vector<SimPoolEntry> PoolEntries(const SimMarket& market, int id)
{
    std::vector<SimPoolEntry> out;
    if (!IsPool(id))
        return out;
    for (uint16_t m : {SIM_SH, SIM_SZ}) {
        int taken = 0;
        for (const SimStock& s : market.Stocks(m)) {
            if (s.kind != 1 || s.special != SIM_SPECIAL_NONE || ((s.hash >> 44) + (uint64_t)id * 7) % 151 != 0)
                continue;
            SimPoolEntry e;
            e.market = s.market;
            e.index = s.index;
            e.code = s.code;
            // Counts the entries of both markets so far, which spreads the dates over 1 to 15
            // trading days back: in pool 200 the first entry lies 6 days back, the second 9.
            const int k = (int)out.size();
            e.date = SimMarket::AddTradingDays(market.Date(), -(1 + (k * 3 + id) % 15));
            // The previous close stands in when no day bar has the entry date.
            float close = market.PrevClose(s);
            for (const SimBar& bar : market.DayBars(s))
                if (bar.date == e.date)
                    close = bar.close;
            // Rounded, as a float such as 12.34 may come out just below 123400 and truncation
            // would lose a unit.
            e.price = (int32_t)std::lround((double)close * 10000);
            out.push_back(e);
            if (++taken == 5)
                break;
        }
    }
    if (id == 200 && out.size() >= 2) {
        // The server's odd entries: one without an entry price, and one whose security the
        // market table does not hold (its index lies past the table).
        out[1].price = 0;
        SimPoolEntry gone;
        gone.market = SIM_SH;
        gone.index = (int16_t)market.Stocks(SIM_SH).size();
        gone.code = "609999";
        gone.date = SimMarket::AddTradingDays(market.Date(), -2);
        gone.price = 123400;
        out.push_back(gone);
    }
    return out;
}

} // namespace quotesim
