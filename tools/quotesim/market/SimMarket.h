#pragma once
// The generated market of the simulator: the Shanghai and Shenzhen tables (indexes, A and B
// shares, funds, bonds, with GBK names), and for every security one price path from which its
// ten years of day bars, its minute bars, today's minutes, trades and quote all derive, so every
// command sees the same market. Everything follows from the seed and the session date.
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quotesim {

enum : uint16_t
{
    SIM_SH = 0x4853,
    SIM_SZ = 0x5A53,
};

struct SimStock
{
    uint16_t market = 0;
    int16_t index = 0;
    std::string code; // ASCII digits
    std::string name; // GBK
    int kind = 0;     // 0 index, 1 A share, 2 B share, 3 fund, 4 bond
    double base = 10; // price level of the stock
    uint64_t hash = 0;
    int special = 0; // SIM_SPECIAL_*
};

// Securities that test the clients' edges (tools/quotesim/market/SimEdgeStocks.cpp).
enum
{
    SIM_SPECIAL_NONE = 0,
    SIM_SPECIAL_NEW_LISTING = 1, // first day: previous close 0
    SIM_SPECIAL_SUSPENDED = 2,   // no open, no trades today
};

// One trade of today's session, as the order book and trace pushes carry it (28 bytes on the
// wire): time, bid and ask volume sums, price, cumulative volume (lots) and amount, deal count,
// direction.
struct SimTrade
{
    int32_t time;
    float bidVolume;
    float askVolume;
    float price;
    float volume;
    float amount;
    uint16_t deals;
    uint8_t direction;
};

// The order book after a trade: five levels a side, best first, prices a tick apart from one
// tick beyond the trade's price and inside the day's price limits, lots adding up to the trade's
// bid and ask sums. An empty level is all zeros; so is the whole book without a trade (a suspended
// security) and of an index. Every batch cuts its levels from this one book.
struct SimBook
{
    float bid[5] = {}, bidLots[5] = {}, ask[5] = {}, askLots[5] = {};
};

struct SimBar
{
    int32_t time; // seconds since 1970 (UTC)
    int32_t date; // YYYYMMDD
    int32_t hhmm;
    float open, high, low, close, volume, amount;
};

class SimMarket
{
public:
    // date: the session's trading day (YYYYMMDD), a weekday. large: more A shares in both
    // markets, 5,000 securities in all.
    SimMarket(uint64_t seed, int date, bool large = false);
    int Count() const { return (int)(m_sh.size() + m_sz.size()); }
    // Works out what the indexes trade (their markets' sums, today and in the history) now, so
    // that no reply waits for it; otherwise the first index figure asked for does.
    void Prepare() const;

    int Date() const { return m_date; }
    const std::vector<SimStock>& Stocks(uint16_t market) const;
    const SimStock* Find(uint16_t market, int index) const;
    const SimStock* FindCode(uint16_t market, const std::string& code) const;

    // Previous close, today's open, and the price after each of the 242 minutes of the session.
    float PrevClose(const SimStock& s) const;
    float Open(const SimStock& s) const;
    float PriceAt(const SimStock& s, int minute) const;
    // The client's volume unit of the security's quote record per lot of the wire: shares (100
    // a lot), for an index tens.
    static float VolumeFactor(const SimStock& s);
    // An index's volume is its market's: the lots of every other security of the market, summed
    // and cut down to a multiple of this step, so a day's market-sized total (tens of millions of
    // lots) and every difference of two of them stay exact in a float.
    static constexpr double kIndexLotStep = 4;
    static double IndexLots(double marketLots) { return kIndexLotStep * std::floor(marketLots / kIndexLotStep); }
    // Average volume per trading minute of the five days before the session, in the record's
    // unit (shares; the session's 242 minutes a day, whole shares).
    int32_t AvgMinuteVolume(const SimStock& s) const;
    // Active-buy (outer) and active-sell (inner) volume of the trades, in the record's unit.
    static void OuterInner(const std::vector<SimTrade>& trades, const SimStock& s, int32_t& outer, int32_t& inner);
    // Trades up to and including the minute (one per minute), oldest first. An index's trade
    // carries its market's volume and amount so far (IndexLots, the amounts summed).
    std::vector<SimTrade> Trades(const SimStock& s, int minute) const;
    // The order book's snapshots up to and including the minute: every three seconds of
    // continuous trading (20 a minute, the minute's last one its trade) and one a minute in the
    // closing call, a day of 4,783; oldest first.
    std::vector<SimTrade> Snapshots(const SimStock& s, int minute) const;
    // The book after the last of the trades (Trades(s, minute)).
    SimBook Book(const SimStock& s, const std::vector<SimTrade>& trades) const;
    // The smallest price step of the security.
    static float TickSize(const SimStock& s) { return s.kind == 2 || s.kind == 3 ? 0.001f : 0.01f; }
    // Names and states of the edge securities, applied once the markets are named.
    static void ApplySpecials(std::vector<SimStock>& sh, std::vector<SimStock>& sz);
    // Day bars of the ten years before the session day; five-minute bars of its last 20 days
    // and of today up to the minute.
    const std::vector<SimBar>& DayBars(const SimStock& s) const;
    std::vector<SimBar> MinuteBars(const SimStock& s, int minute) const;
    // Ex-rights events: {time, bonus per share, rights per share, rights price, dividend}.
    struct Event
    {
        int32_t time;
        float bonus, rights, rightsPrice, dividend;
    };
    std::vector<Event> Events(const SimStock& s) const;
    // The volume in lots of day bar i of the history (0 the oldest), without building the
    // history; an index's is its market's (IndexLots). amount: the bar's amount in yuan, where the
    // caller wants it (an index's: each security's lots at its price level).
    float DayVolume(const SimStock& s, int bar, double* amount = nullptr) const;

    // Seconds since 1970 of a session minute (0 is 09:30, 120 is 13:00, 241 is 15:00) of a day.
    static int32_t MinuteTime(int date, int minute);
    static int32_t DayTime(int date, int hhmm);
    static int AddTradingDays(int date, int days);

private:
    static constexpr int kDayBars = 2500;
    // The market's lots and amount so far after each minute of the session, indexes left out.
    struct SessionSums
    {
        std::vector<double> lots, amount;
    };
    const SessionSums& MarketSession(uint16_t market) const;
    // The close the day's prices move about (the previous close, also for a first listing).
    float RefClose(const SimStock& s) const;
    double Noise(uint64_t hash, int64_t step) const;
    // A security's trades worked out so far and where the working stands after the last.
    struct TradeDay
    {
        std::vector<SimTrade> trades;
        double p = 0;
        float volume = 0, amount = 0, prev = 0;
    };
    // Works the day's trades out on to the minute `last` (an index's from its market's sums).
    void ExtendTrades(const SimStock& s, TradeDay& day, int last, const SessionSums* market) const;

    uint64_t m_seed;
    int m_date;
    std::vector<SimStock> m_sh, m_sz;
    mutable std::mutex m_lock;
    mutable std::map<const SimStock*, std::vector<SimBar>> m_days;
    mutable std::mutex m_tradesLock;
    mutable std::map<const SimStock*, TradeDay> m_trades;
    mutable std::mutex m_sessionLock;
    mutable std::map<uint16_t, SessionSums> m_sessions;
    // The market's day bars as its indexes count them: lots (IndexLots) and amount, oldest first.
    const std::vector<std::pair<double, double>>& MarketDays(uint16_t market) const;
    mutable std::map<uint16_t, std::vector<std::pair<double, double>>> m_marketDays;
};

} // namespace quotesim
