/*
 * Builds two tables of invented securities from a seed and a date, then answers queries for
 * prices, bars, trades and books by hashing rather than by drawing random numbers in sequence. The
 * constructor fills, sorts, numbers and names the tables; after that they must not move, because
 * the caches use the addresses of their entries as keys. Day bars walk backwards from a reference
 * close and today's trades walk forwards from an open near it, so history and session join up. An
 * index takes its volume from sums over its market, which are worked out once and kept. DayBars
 * may take m_sessionLock while it holds m_lock, so nothing under m_sessionLock may call DayBars.
 */
#include "tools/quotesim/market/SimMarket.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Conversions.h"

namespace quotesim {
namespace {

// The SplitMix64 step: neighbouring inputs give unrelated outputs. It keeps no state, so a value
// can be worked out in any order and come out the same.
uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The market goes in with the seed, so code 000001 in Shanghai and 000001 in Shenzhen get
// different hashes and thus different prices.
uint64_t HashText(uint64_t seed, uint16_t market, const std::string& code)
{
    uint64_t h = Mix(seed ^ market);
    for (char c : code)
        h = Mix(h ^ (uint8_t)c);
    return h;
}

std::string Gbk(const char16_t* text)
{
    char buffer[64] = {};
    // The length of -1 converts the terminator too. A failed conversion returns 0 and gives an
    // empty name.
    const int n = WideCharToMultiByte(936, 0, text, -1, buffer, sizeof(buffer) - 1, nullptr, nullptr);
    return n > 0 ? std::string(buffer) : std::string();
}

const char16_t* const kPrefixes[] = {u"华", u"中", u"国", u"新", u"东", u"金", u"海", u"天", u"长", u"南",
                                     u"宏", u"恒", u"信", u"光", u"明", u"通", u"联", u"安", u"兴", u"大"};
const char16_t* const kMiddles[] = {u"鑫", u"泰", u"达", u"源", u"盛", u"通", u"宇", u"航", u"昌", u"丰"};
const char16_t* const kShareSuffixes[] = {u"科技", u"银行", u"股份", u"电子", u"医药", u"能源", u"实业", u"控股",
                                          u"地产", u"钢铁", u"化工", u"证券", u"汽车", u"食品", u"电力", u"传媒"};

std::string MakeName(const SimStock& s)
{
    // Each word is picked from a different part of the hash, so the parts vary independently.
    // Names are not unique; only market and code identify a security.
    const uint64_t h = s.hash;
    std::u16string name;
    switch (s.kind) {
    case 0:
        name = s.market == SIM_SH ? u"上证" : u"深证";
        name += kMiddles[h % 10];
        name += u"指数";
        break;
    case 3:
        name = kPrefixes[h % 20];
        name += kMiddles[(h >> 8) % 10];
        name += u"基金";
        break;
    case 4:
        name = u"国债";
        // A bond is named after the last four digits of its code: 010001 ends in 0001. The digits
        // are ASCII, so widening them char by char is enough.
        name += std::u16string(s.code.begin() + 2, s.code.end());
        break;
    default:
        name = kPrefixes[h % 20];
        name += kMiddles[(h >> 8) % 10];
        name += kShareSuffixes[(h >> 16) % 16];
        if (s.kind == 2)
            name += u"B股";
        break;
    }
    // The market has to be tested here, since 000001 is an ordinary A share in Shenzhen.
    if (s.code == "000001" && s.market == SIM_SH)
        name = u"上证指数";
    if (s.code == "399001")
        name = u"深证成指";
    return Gbk(name.c_str());
}

// Days since 1970-01-01 in the Gregorian calendar. Years are counted from March, which puts the
// leap day at the end of a year: 1970-01-01 becomes year 1969, day 306, and the result is 0.
int DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted first to land in the right
    // 400-year era.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, returning the date packed as YYYYMMDD.
int CivilFromDays(int z)
{
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    // Takes the leap days out of the day count before dividing by 365; without that the last days
    // of long spans would fall into the next year.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp + (mp < 10 ? 3 : -9);
    const int y = yoe + era * 400 + (m <= 2);
    return y * 10000 + m * 100 + d;
}

// Splits a packed date: 20240105 gives 2024, 1 and 5. The date is not checked.
int DayNumber(int date) { return DaysFromCivil(date / 10000, date % 10000 / 100, date % 100); }

float Round(double price, int kind)
{
    // Must agree with TickSize: three decimals for B shares and funds, two for the rest. 1.2346
    // becomes 1.235 for a fund and 1.23 for an A share.
    const double unit = kind == 0 ? 100.0 : kind == 2 || kind == 3 ? 1000.0 : 100.0;
    return (float)(std::round(price * unit) / unit);
}

// Appends the codes first to last, both ends included. Index and name stay unset, because the
// constructor can give them only after sorting.
void AddRange(std::vector<SimStock>& out, uint16_t market, int first, int last, int kind, uint64_t seed)
{
    for (int c = first; c <= last; ++c) {
        SimStock s;
        s.market = market;
        char code[8];
        std::snprintf(code, sizeof(code), "%06d", c);
        s.code = code;
        s.kind = kind;
        s.hash = HashText(seed, market, s.code);
        // The top 53 bits fill a double's precision exactly, giving a u from 0 up to but not
        // including 1.
        const double u = (double)(s.hash >> 11) / (double)(1ull << 53);
        switch (kind) {
        case 0: s.base = 1000 + 3000 * u; break;
        case 2: s.base = 0.3 + 2 * u; break;
        case 3: s.base = 0.8 + 2 * u; break;
        case 4: s.base = 95 + 10 * u; break;
        // Squaring u makes low prices more common: u = 0.5 gives 18, where a straight scale would
        // give 33.
        default: s.base = 3 + 60 * u * u; break;
        }
        out.push_back(s);
    }
}

} // namespace

SimMarket::SimMarket(uint64_t seed, int date, bool large) : m_seed(seed), m_date(date)
{
    // Shanghai: 20 indexes, 300 bonds, 100 funds, 1,500 A shares, 50 B shares.
    AddRange(m_sh, SIM_SH, 1, 20, 0, seed);
    AddRange(m_sh, SIM_SH, 10001, 10300, 4, seed);
    AddRange(m_sh, SIM_SH, 500001, 500050, 3, seed);
    AddRange(m_sh, SIM_SH, 510010, 510059, 3, seed);
    AddRange(m_sh, SIM_SH, 600000, 601499, 1, seed);
    AddRange(m_sh, SIM_SH, 900901, 900950, 2, seed);
    // Shenzhen: 1,400 A shares, 200 small-board shares, 50 B shares, 100 growth shares,
    // 100 bonds, 80 funds, 20 indexes.
    AddRange(m_sz, SIM_SZ, 1, 1400, 1, seed);
    AddRange(m_sz, SIM_SZ, 2001, 2200, 1, seed);
    AddRange(m_sz, SIM_SZ, 100000, 100099, 4, seed);
    AddRange(m_sz, SIM_SZ, 159901, 159940, 3, seed);
    AddRange(m_sz, SIM_SZ, 184688, 184727, 3, seed);
    AddRange(m_sz, SIM_SZ, 200001, 200050, 2, seed);
    AddRange(m_sz, SIM_SZ, 300001, 300100, 1, seed);
    AddRange(m_sz, SIM_SZ, 399001, 399020, 0, seed);
    if (large) {
        // 3,920 above; 540 more A shares in each market make 5,000.
        AddRange(m_sh, SIM_SH, 601500, 602039, 1, seed);
        AddRange(m_sz, SIM_SZ, 300101, 300640, 1, seed);
    }
    // A market table lists its codes in ascending order (the client's look-ups search it), so the
    // large market's extra shares take their places among the others.
    for (auto* list : {&m_sh, &m_sz})
        std::stable_sort(list->begin(), list->end(),
                         [](const SimStock& a, const SimStock& b) { return a.code < b.code; });
    // The index is the position in the sorted table, which Find relies on, so this has to follow
    // the sort.
    for (auto* list : {&m_sh, &m_sz})
        for (size_t i = 0; i < list->size(); ++i) {
            (*list)[i].index = (int16_t)i;
            (*list)[i].name = MakeName((*list)[i]);
        }
    // Comes last because it changes names, which the loop above would otherwise overwrite.
    ApplySpecials(m_sh, m_sz);
}

const std::vector<SimStock>& SimMarket::Stocks(uint16_t market) const
{
    // An unknown market gets a lasting empty list, so the returned reference stays valid.
    static const std::vector<SimStock> none;
    return market == SIM_SH ? m_sh : market == SIM_SZ ? m_sz : none;
}

// Null for a negative index or one past the end. The pointer leads into the table and lives as
// long as the market.
const SimStock* SimMarket::Find(uint16_t market, int index) const
{
    const auto& list = Stocks(market);
    return index >= 0 && (size_t)index < list.size() ? &list[(size_t)index] : nullptr;
}

// Scans the table from the start; null when the code is not listed.
const SimStock* SimMarket::FindCode(uint16_t market, const std::string& code) const
{
    for (const SimStock& s : Stocks(market))
        if (s.code == code)
            return &s;
    return nullptr;
}

// The same hash and step give the same value, from -1 up to but not including 1. MarketDays
// repeats this formula inline, so the two must change together.
double SimMarket::Noise(uint64_t hash, int64_t step) const
{
    const uint64_t x = Mix(hash ^ Mix((uint64_t)step));
    return (double)(x >> 11) / (double)(1ull << 52) - 1.0;
}

// Reads hhmm as China time and subtracts eight hours to reach UTC: 0930 on 1970-01-01 gives 34200
// - 28800 = 5400.
int32_t SimMarket::DayTime(int date, int hhmm)
{
    // China Standard Time has no daylight saving.
    return (int32_t)((int64_t)DayNumber(date) * 86400 + (hhmm / 100) * 3600 + (hhmm % 100) * 60 - 8 * 3600);
}

int32_t SimMarket::MinuteTime(int date, int minute)
{
    // Skips the midday break: minute 119 is 11:29 and minute 120 is 13:00.
    const int m = minute < 120 ? 9 * 60 + 30 + minute : 13 * 60 + (minute - 120);
    return DayTime(date, (m / 60) * 100 + m % 60);
}

// Skips weekends only; public holidays count as trading days. With days = 0 the date comes back
// unchanged, even on a weekend.
int SimMarket::AddTradingDays(int date, int days)
{
    int n = DayNumber(date);
    const int step = days < 0 ? -1 : 1;
    for (int left = days < 0 ? -days : days; left > 0;) {
        n += step;
        // A remainder of a negative day number is negative in C++; adding 10 keeps the weekday
        // within 0 to 6 before 1970 as well.
        const int weekday = ((n % 7) + 10) % 7; // 0 Monday; day 0 was a Thursday
        if (weekday < 5)
            --left;
    }
    return CivilFromDays(n);
}

const std::vector<SimBar>& SimMarket::DayBars(const SimStock& s) const
{
    // Held while the bars are built, so a second caller for the same security waits and then finds
    // them in the map.
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_days.find(&s);
    if (it != m_days.end())
        return it->second;
    // Walked backwards from yesterday's close, drifting back towards the stock's level.
    const int count = kDayBars;
    std::vector<SimBar> bars((size_t)count);
    double close = RefClose(s);
    // The newest bar belongs to the trading day before the session, and its close is RefClose, the
    // price today's limits are measured from.
    int date = AddTradingDays(m_date, -1);
    for (int i = count - 1; i >= 0; --i, date = AddTradingDays(date, -1)) {
        // Backwards in time a close above the level came from a lower one: the pull is negative.
        const double pull = -0.02 * std::log(close / s.base);
        const double before = close * std::exp(pull + 0.02 * Noise(s.hash, 4 * i + 1));
        // Each bar uses the four noise steps 4i to 4i + 3, so no two bars share a price draw. The
        // open lies within 1% of the previous day's close.
        const double open = before * (1 + 0.01 * Noise(s.hash, 4 * i));
        const double high = std::max(open, close) * (1 + 0.01 * std::fabs(Noise(s.hash, 4 * i + 2)));
        const double low = std::min(open, close) * (1 - 0.01 * std::fabs(Noise(s.hash, 4 * i + 3)));
        SimBar& b = bars[(size_t)i];
        b.date = date;
        b.hhmm = 1500;
        b.time = DayTime(date, 1500);
        b.open = Round(open, s.kind);
        b.close = Round(close, s.kind);
        // Keeps open and close inside the range after rounding. MinuteBars clamps to low and high,
        // which needs low not to exceed high.
        b.high = std::max({Round(high, s.kind), b.open, b.close});
        b.low = std::min({Round(low, s.kind), b.open, b.close});
        double amount = 0;
        b.volume = DayVolume(s, i, &amount);
        // Lots times 100 shares times the mean of open and close: 15,000 lots between 10.00 and
        // 10.20 make 15,150,000. An index level is not a share price, so an index takes its
        // market's amount.
        b.amount = s.kind == 0 ? (float)amount : (float)(b.volume * 100 * (b.open + b.close) / 2);
        // The unrounded value is carried on, so rounding errors do not build up over the walk.
        close = before;
    }
    // A std::map does not move its nodes, so the reference stays valid after the lock is released
    // and other securities are added.
    return m_days.emplace(&s, std::move(bars)).first->second;
}

// Within 20% of the base and independent of the session date, as only the hash and a fixed step go
// in.
float SimMarket::RefClose(const SimStock& s) const { return Round(s.base * (1 + 0.2 * Noise(s.hash, -7)), s.kind); }

float SimMarket::PrevClose(const SimStock& s) const
{
    // A new listing reports 0, but its prices and limits still come from RefClose.
    return s.special == SIM_SPECIAL_NEW_LISTING ? 0.0f : RefClose(s);
}

float SimMarket::Open(const SimStock& s) const
{
    if (s.special == SIM_SPECIAL_SUSPENDED)
        return 0.0f;
    // The date is mixed into the hash, so another session date gives another open, within 1% of
    // the reference close.
    return Round(RefClose(s) * (1 + 0.01 * Noise(s.hash ^ (uint64_t)m_date, -1)), s.kind);
}

float SimMarket::VolumeFactor(const SimStock& s) { return s.kind == 0 ? 10.0f : 100.0f; }

float SimMarket::DayVolume(const SimStock& s, int bar, double* amount) const
{
    // From 10,000 to 19,999 lots. On this path amount is left untouched, so the caller must set it
    // beforehand, as DayBars does.
    if (s.kind != 0)
        return (float)std::floor(10000 + 5000 * (1 + Noise(s.hash, -bar - 1)));
    // Outside the history an index has no volume, and amount is again left as it was.
    if (bar < 0 || bar >= kDayBars)
        return 0;
    const auto& day = MarketDays(s.market)[(size_t)bar];
    if (amount != nullptr)
        *amount = day.second;
    return (float)day.first;
}

const std::vector<std::pair<double, double>>& SimMarket::MarketDays(uint16_t market) const
{
    std::lock_guard<std::mutex> l(m_sessionLock);
    auto it = m_marketDays.find(market);
    if (it != m_marketDays.end())
        return it->second;
    // Every day of the history at once, each security's lots at its own price level: the step's
    // half of the noise is the same for every security of a day, worked out once.
    std::vector<uint64_t> keys((size_t)kDayBars);
    // Precomputes the inner Mix of Noise for step -bar - 1, the step DayVolume uses, so the lots
    // summed here equal those DayVolume gives for each security.
    for (int bar = 0; bar < kDayBars; ++bar)
        keys[(size_t)bar] = Mix((uint64_t)(int64_t)(-bar - 1));
    std::vector<std::pair<double, double>> days((size_t)kDayBars, {0.0, 0.0});
    for (const SimStock& other : Stocks(market))
        if (other.kind != 0)
            for (int bar = 0; bar < kDayBars; ++bar) {
                const double noise = (double)(Mix(other.hash ^ keys[(size_t)bar]) >> 11) / (double)(1ull << 52) - 1.0;
                const double lots = std::floor(10000 + 5000 * (1 + noise));
                days[(size_t)bar].first += lots;
                days[(size_t)bar].second += lots * 100.0 * other.base;
            }
    // Only the lots are cut to a multiple of 4; the amounts stay whole. A float holds multiples of
    // 4 exactly up to 67,108,864.
    for (auto& day : days)
        day.first = IndexLots(day.first);
    return m_marketDays.emplace(market, std::move(days)).first->second;
}

// The returned references are dropped; the calls are made to fill the two caches. Each takes
// m_sessionLock itself, and that mutex is not recursive, so neither may call the other while
// holding it.
void SimMarket::Prepare() const
{
    for (uint16_t market : {SIM_SH, SIM_SZ}) {
        MarketSession(market);
        MarketDays(market);
    }
}

const SimMarket::SessionSums& SimMarket::MarketSession(uint16_t market) const
{
    std::lock_guard<std::mutex> l(m_sessionLock);
    auto it = m_sessions.find(market);
    if (it != m_sessions.end())
        return it->second;
    // The whole day at once: the later minutes are only read once the session reaches them.
    SessionSums sums;
    sums.lots.assign(242, 0.0);
    sums.amount.assign(242, 0.0);
    for (const SimStock& s : Stocks(market)) {
        if (s.kind == 0)
            continue;
        // ExtendTrades does not test for suspension: the open of 0 would be clamped up to the
        // lower limit and the security would count as trading.
        if (s.special == SIM_SPECIAL_SUSPENDED)
            continue;
        // The whole day, not kept (the day's later minutes are kept as the session reaches them).
        TradeDay day;
        ExtendTrades(s, day, 241, nullptr);
        const std::vector<SimTrade>& trades = day.trades;
        for (int m = 0; m < 242; ++m)
            if (!trades.empty()) {
                const SimTrade& t = trades[(size_t)std::min(m, (int)trades.size() - 1)];
                // A trade's volume and amount already run from the start of the session, so adding
                // them per minute gives running market totals.
                sums.lots[(size_t)m] += t.volume;
                sums.amount[(size_t)m] += t.amount;
            }
    }
    return m_sessions.emplace(market, std::move(sums)).first->second;
}

int32_t SimMarket::AvgMinuteVolume(const SimStock& s) const
{
    // The last five of the day bars, without building the whole history.
    double lots = 0;
    // These are the newest bars, 2495 to 2499. Five days of 15,000 lots give 75,000 * 100 / 1210 =
    // 6198. For an index the product needs 64 bits.
    for (int i = kDayBars - 5; i < kDayBars; ++i)
        lots += DayVolume(s, i);
    // Five sessions of 242 minutes, as the client's history store works it out from the same bars.
    return (int32_t)((int64_t)lots * 100 / 1210);
}

// Needs the trades from the session's first, oldest first, since lots are differences of running
// volumes. Volumes 30, 70, 100 with directions 1, 2, 1 give 60 lots bought and 40 sold.
void SimMarket::OuterInner(const std::vector<SimTrade>& trades, const SimStock& s, int32_t& outer, int32_t& inner)
{
    double buy = 0, sell = 0;
    double last = 0;
    for (const SimTrade& t : trades) {
        const double lots = (double)t.volume - last;
        last = t.volume;
        (t.direction == 1 ? buy : sell) += lots;
    }
    outer = (int32_t)std::lround(buy * VolumeFactor(s));
    inner = (int32_t)std::lround(sell * VolumeFactor(s));
}

// Repeats the walk of ExtendTrades without its cache, so hash, step size and limits must stay the
// same in both or quote and trades disagree. Minute 0 or less gives the open, and minutes past 241
// count as 241.
float SimMarket::PriceAt(const SimStock& s, int minute) const
{
    if (s.special == SIM_SPECIAL_SUSPENDED)
        return RefClose(s);
    double p = Open(s);
    const uint64_t h = s.hash ^ Mix((uint64_t)m_date);
    for (int m = 1; m <= std::min(minute, 241); ++m)
        p *= std::exp(0.0015 * Noise(h, m));
    const double limit = RefClose(s);
    p = std::clamp(p, limit * 0.9, limit * 1.1);
    return Round(p, s.kind);
}

// Takes no lock: a caller passing a shared TradeDay must hold the one that guards it. With market
// sums, last must not exceed 241, the end of their arrays.
void SimMarket::ExtendTrades(const SimStock& s, TradeDay& day, int last, const SessionSums* market) const
{
    const uint64_t h = s.hash ^ Mix((uint64_t)m_date);
    const double limit = RefClose(s);
    if (day.trades.empty()) {
        day.p = Open(s);
        // The first trade is compared with the reference close, so its direction tells whether the
        // day opened up or down.
        day.prev = (float)limit;
    }
    day.trades.reserve((size_t)last + 1);
    // There is one trade a minute, so the number kept is also the next minute to work out, and an
    // earlier call is simply continued.
    for (int m = (int)day.trades.size(); m <= last; ++m) {
        if (m > 0)
            day.p *= std::exp(0.0015 * Noise(h, m));
        // Only the quoted price is clamped. The walk itself runs on freely, so a price stuck at a
        // limit can come back later.
        const float price = Round(std::clamp(day.p, limit * 0.9, limit * 1.1), s.kind);
        if (market != nullptr) {
            // The sums are already running totals, so they are assigned here, where the other
            // branch adds 20 to 59 lots a minute.
            day.volume = (float)IndexLots(market->lots[(size_t)m]);
            day.amount = (float)market->amount[(size_t)m];
        } else {
            const float lots = (float)std::floor(20 + 20 * (1 + Noise(h, -m - 1)));
            day.volume += lots;
            day.amount += lots * 100 * price;
        }
        SimTrade t;
        t.time = MinuteTime(m_date, m) + 30;
        // Draws on the same hash are kept apart by their steps: prices use 1 to 241, lots -1 to
        // -242, bids from 1000 and asks from 2000.
        t.bidVolume = (float)std::floor(500 + 400 * Noise(h, 1000 + m));
        t.askVolume = (float)std::floor(500 + 400 * Noise(h, 2000 + m));
        t.price = price;
        t.volume = day.volume;
        t.amount = day.amount;
        t.deals = (uint16_t)(m + 1);
        // An unchanged price counts as a buy.
        t.direction = price >= day.prev ? 1 : 2;
        day.prev = price;
        day.trades.push_back(t);
    }
}

std::vector<SimTrade> SimMarket::Trades(const SimStock& s, int minute) const
{
    const int last = std::min(minute, 241);
    // A minute before the session gives no trades, the same as a suspended security.
    if (last < 0 || s.special == SIM_SPECIAL_SUSPENDED)
        return {};
    // Taken before the trades' lock: the market's sums are worked out from its securities' days.
    const SessionSums* market = s.kind == 0 ? &MarketSession(s.market) : nullptr;
    // The minutes worked out so far are kept: a round pushes a list's every security, each with
    // its trades since the session's start.
    std::lock_guard<std::mutex> l(m_tradesLock);
    TradeDay& day = m_trades[&s];
    if ((int)day.trades.size() <= last)
        ExtendTrades(s, day, last, market);
    // Returns a copy cut at the requested minute: after a call for minute 100, one for minute 10
    // still gives 11 trades. The copy also stays usable while another thread extends the kept
    // list.
    return std::vector<SimTrade>(day.trades.begin(), day.trades.begin() + last + 1);
}

SimBook SimMarket::Book(const SimStock& s, const std::vector<SimTrade>& trades) const
{
    SimBook book;
    if (s.kind == 0 || trades.empty() || trades.back().price <= 0)
        return book;
    const SimTrade& t = trades.back();
    const double tick = TickSize(s), limit = RefClose(s);
    // The limits are rounded like the prices, so a level exactly at a limit compares as inside it.
    const float up = Round(limit * 1.1, s.kind), down = Round(limit * 0.9, s.kind);
    // Levels beyond a limit stay empty; the side's sum goes to those within.
    auto side = [&](float* prices, float* lots, double step, float sum) {
        int n = 0;
        for (int k = 0; k < 5; ++k) {
            // A trade at 10.00 with a tick of 0.01 gives bids from 9.99 down to 9.95 and asks from
            // 10.01 up to 10.05.
            const float p = Round(t.price + step * tick * (k + 1), s.kind);
            // Levels move steadily away from the trade, so the first one outside ends the side. At
            // the upper limit no ask is left; n is then 0 and the division below is not reached.
            if (p > up + 1e-6f || p < down - 1e-6f || p <= 0)
                break;
            prices[n++] = p;
        }
        // The remainder goes to the best levels, one lot each: 503 over five levels gives 101,
        // 101, 101, 100, 100.
        const int total = (int)std::max(0.0f, sum);
        for (int k = 0; k < n; ++k)
            lots[k] = (float)(total / n + (k < total % n ? 1 : 0));
    };
    side(book.bid, book.bidLots, -1, t.bidVolume);
    side(book.ask, book.askLots, 1, t.askVolume);
    return book;
}

std::vector<SimBar> SimMarket::MinuteBars(const SimStock& s, int minute) const
{
    std::vector<SimBar> out;
    const std::vector<SimBar>& days = DayBars(s);
    // The last 20 days: 48 five-minute bars each, from the day's open to its close inside its range.
    for (size_t d = days.size() - 20; d < days.size(); ++d) {
        const SimBar& day = days[d];
        // Each bar opens at the close of the one before, and the first at the day's open, so the
        // path has no gaps within a day.
        float prevClose = day.open;
        for (int k = 0; k < 48; ++k) {
            const double t = (k + 1) / 48.0;
            // A straight line from open to close, disturbed by up to 30% of the day's range.
            double c = day.open + (day.close - day.open) * t +
                       (day.high - day.low) * 0.3 * Noise(s.hash ^ (uint64_t)day.date, k);
            c = std::clamp(c, (double)day.low, (double)day.high);
            SimBar b;
            b.date = day.date;
            // Bars carry their end time: k = 0 is 09:35, 23 is 11:30, 24 is 13:05 and 47 is 15:00.
            const int end = k < 24 ? 9 * 60 + 30 + 5 * (k + 1) : 13 * 60 + 5 * (k - 23);
            b.hhmm = (end / 60) * 100 + end % 60;
            b.time = DayTime(day.date, b.hhmm);
            b.open = prevClose;
            // The noise would shift the last bar too, so it is set to the day's close to keep both
            // histories in step.
            b.close = k == 47 ? day.close : Round(c, s.kind);
            b.high = std::max(b.open, b.close);
            b.low = std::min(b.open, b.close);
            b.volume = day.volume / 48;
            b.amount = day.amount / 48;
            out.push_back(b);
            prevClose = b.close;
        }
    }
    // Today's, from the trades.
    const std::vector<SimTrade> trades = Trades(s, minute);
    float cumVolume = 0, cumAmount = 0;
    for (size_t start = 0; start < trades.size(); start += 5) {
        // The last group may hold fewer than five trades while its five minutes are still running;
        // its bar already carries the end time of the full slot.
        const size_t end = std::min(start + 5, trades.size());
        SimBar b;
        b.date = m_date;
        const int slot = (int)(start / 5);
        const int endMinute = slot < 24 ? 9 * 60 + 30 + 5 * (slot + 1) : 13 * 60 + 5 * (slot - 23);
        b.hhmm = (endMinute / 60) * 100 + endMinute % 60;
        b.time = DayTime(m_date, b.hhmm);
        b.open = trades[start].price;
        b.close = trades[end - 1].price;
        b.high = b.low = b.open;
        for (size_t i = start; i < end; ++i) {
            b.high = std::max(b.high, trades[i].price);
            b.low = std::min(b.low, trades[i].price);
        }
        // Turns running totals into the bar's own share: totals of 200 and then 430 give the
        // second bar 230.
        b.volume = trades[end - 1].volume - cumVolume;
        b.amount = trades[end - 1].amount - cumAmount;
        cumVolume = trades[end - 1].volume;
        cumAmount = trades[end - 1].amount;
        out.push_back(b);
    }
    return out;
}

std::vector<SimMarket::Event> SimMarket::Events(const SimStock& s) const
{
    std::vector<Event> out;
    // Only A shares have events, from none to three, depending on the hash.
    if (s.kind != 1)
        return out;
    const int n = (int)(s.hash % 4);
    for (int i = 0; i < n; ++i) {
        // Event i lies 200 + 500i to 399 + 500i trading days back. The spans do not overlap, so
        // the list runs from newest to oldest, and the furthest, 1399 days, is still inside the
        // 2500 day bars.
        const int date = AddTradingDays(m_date, -(int)(200 + 500 * i + (s.hash >> (8 * i)) % 200));
        Event e;
        e.time = DayTime(date, 0);
        e.bonus = (i % 2) ? 0.1f : 0.0f;
        e.rights = 0;
        e.rightsPrice = 0;
        // The dividend grows with age: 0.05, 0.10, 0.15. Only the second event also carries a
        // bonus.
        e.dividend = 0.05f * (float)(1 + i);
        out.push_back(e);
    }
    return out;
}

} // namespace quotesim
