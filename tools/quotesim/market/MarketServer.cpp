/*
 * Answers the quote protocol's requests from a simulated market and pushes updates to the clients
 * that have logged on. The constructor registers a handler for each request type with the
 * QuoteSim; a handler reads fields at fixed offsets, works out the figures for the current
 * simulated minute and returns the reply body. A session thread calls PushRound at an interval,
 * which sends slices of the market and whatever earlier requests subscribed to. m_lock guards the
 * state that handlers and rounds share, such as the logged-on connections and the order-book
 * marks, and is not held while frames are pushed. m_sessionLock guards only the starting and
 * stopping of the thread.
 */
#include "tools/quotesim/market/MarketServer.h"
#include "tools/quotesim/market/InfoTexts.h"
#include "tools/quotesim/market/RankFilter.h"
#include "tools/quotesim/market/SimBoards.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/Blowfish.h"
#include "platform/Conversions.h"

namespace quotesim {
namespace {

// "quotesim WHAT MS" on standard output, the monotonic clock in milliseconds.
void LogMoment(const char* what)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("quotesim %s %.3f\n", what, now.tv_sec * 1000.0 + now.tv_nsec / 1e6);
    // Without the flush a reader on a pipe would get the line late, though the time printed in it
    // would still be right.
    std::fflush(stdout);
}

// The values are sixteen bits wide because each serves both as the frame type given to the sim and
// as the first two bytes of the body.
enum : uint16_t
{
    CMD_LOGON = 0x2000,
    CMD_INIT = 0x2001,
    CMD_LOGOFF = 0x2002,
    CMD_KICKOUT = 0x2003,
    CMD_DISCONNECT = 0x2004,
    CMD_MARKET = 0x2131,
    CMD_NOWDATA = 0x2201,
    CMD_NOWDATA_SHORT = 0x2202,
    CMD_INITDATA = 0x2203,
    CMD_PANKOU = 0x2301,
    CMD_RLINE = 0x2302,
    CMD_LISTPUSH = 0x2303,
    CMD_RANKDATA = 0x2304,
    CMD_DATA_REPLY = 0x2305,
    CMD_IMTITLE = 0x2402,
    CMD_IMCONTENT = 0x2403,
    CMD_KLINE = 0x2501,
    CMD_ZJL = 0x2502,
    CMD_CQ = 0x2601,
    CMD_POOLLIST = 0x2602,
    CMD_BKLIST = 0x2603,
    CMD_DAYDATA = 0x2701,
    CMD_CQDATA = 0x2702,
    CMD_TRACEDATA = 0x2704,
    CMD_MINDATA = 0x2705,
};

// The steady clock is used so that setting the system time does not move the simulated minute.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Little-endian body building.
struct Out
{
    std::string s;
    // Keeps the low eight bits. Like the other writers it returns the object, so a record can be
    // written as one chain in the order of its bytes.
    Out& u8(int v)
    {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    // Low byte first: 0x2305 goes out as 05 23. Only the low sixteen bits are kept, so negative
    // and larger values are cut to them.
    Out& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // Takes 64 bits so that unsigned values and sizes can be passed without a cast; the low 32
    // bits are written, lowest byte first.
    Out& i32(int64_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<int>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Out& f32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return i32(v);
    }
    // A longer text is cut at width and a shorter one filled with zeros, so the field always has
    // its full size. A text that fills the width has no terminator.
    Out& text(const std::string& t, size_t width)
    {
        std::string f = t.substr(0, width);
        f.resize(width, '\0');
        s += f;
        return *this;
    }
    Out& zeros(size_t n)
    {
        s.append(n, '\0');
        return *this;
    }
    // The seven bytes most replies begin with: code at 0, status at 2, ask index at 3. The
    // requests are read with the same layout, which is why handlers take the ask index at 3 and
    // their own fields from 7 on.
    Out& head(int code, int status, int32_t ask) { return u16(code).u8(status).i32(ask); }
    Out& stock(const SimStock& st) { return u16(st.market).u16(static_cast<uint16_t>(st.index)); }
};

// A field that is not wholly inside the body reads as 0, here and in I32. Handlers can therefore
// read a short request without checking its length first.
uint16_t U16(const std::string& b, size_t at)
{
    if (b.size() < at + 2)
        return 0;
    // The bytes go through uint8_t because char may be signed; 0xFF would otherwise spread its
    // sign over the upper byte.
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

int32_t I32(const std::string& b, size_t at)
{
    if (b.size() < at + 4)
        return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

// The session minute of a clock time HHMM: 0 at 09:30, 120 at 11:30 and 13:00, 241 at 15:00.
int64_t SessionMinuteOf(int hhmm)
{
    // No start time means the session begins at minute 0, as does any time up to 09:30.
    if (hhmm <= 0)
        return 0;
    // HHMM to minutes of the day: 1030 is 10 * 60 + 30 = 630, which is 60 minutes after 09:30.
    const int m = hhmm / 100 * 60 + hhmm % 100;
    if (m <= 9 * 60 + 30)
        return 0;
    if (m <= 11 * 60 + 30)
        return m - (9 * 60 + 30);
    if (m <= 13 * 60)
        return 120;
    // The lunch break is left out by counting on from 120: 1400 is 840 minutes and gives 120 + 840
    // - 780 = 180. Later times stop at 241.
    return std::min(241, 120 + m - 13 * 60);
}

int TodayInChina()
{
    // China's time is UTC plus eight hours all year, so shifting the time and reading it as UTC
    // gives its date whatever the machine's own time zone is.
    const time_t now = time(nullptr) + 8 * 3600;
    tm t {};
    gmtime_r(&now, &t);
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// The session day: the date given, or the latest weekday up to today in China.
int SessionDate(int date)
{
    if (date != 0)
        return date;
    const int today = TodayInChina();
    // One trading day forward and one back lands on a trading day: a Saturday goes to Monday and
    // then to Friday, while a Wednesday comes back to itself.
    return SimMarket::AddTradingDays(SimMarket::AddTradingDays(today, 1), -1);
}

// Accepts two forms of date. Numbers up to 99991231 are taken as YYYYMMDD and returned unchanged.
// Larger ones are packed, with the year from bit 20, the month in four bits from 16 and the day in
// five bits from 11: 2122545152 gives 20240315. The comparison is unsigned because packed years
// from 2048 on set the sign bit.
int UnpackDate(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    if (u <= 99991231u)
        return v;
    return static_cast<int>((u >> 20) * 10000 + ((u >> 16) & 0xF) * 100 + ((u >> 11) & 0x1F));
}

struct Aggregate
{
    float high = 0, low = 0, latest = 0, volume = 0, amount = 0;
    int32_t time = 0;
    uint16_t deals = 0;
    uint8_t direction = 0;
};

// High and low are taken over all the trades, but volume, amount and deals come from the last one
// alone. The trades must therefore be in time order and carry running totals. Without trades each
// field stays 0, which callers read as "nothing traded yet".
Aggregate Summarise(const std::vector<SimTrade>& trades)
{
    Aggregate a;
    for (const SimTrade& t : trades) {
        // A high or low of 0 means not set yet, so the first price is taken as it is and the low
        // does not stick at 0.
        a.high = a.high == 0 ? t.price : std::max(a.high, t.price);
        a.low = a.low == 0 ? t.price : std::min(a.low, t.price);
    }
    if (!trades.empty()) {
        const SimTrade& t = trades.back();
        a.latest = t.price;
        a.volume = t.volume;
        a.amount = t.amount;
        a.time = t.time;
        a.deals = t.deals;
        a.direction = t.direction;
    }
    return a;
}

} // namespace

// The session's start is moved back by the minutes already gone: a start time of 1000 with 60000
// ms a minute sets it 30 * 60000 ms before now, so Minute() begins at 30. The session date is
// settled once here and stays the same if the run passes midnight.
MarketServer::MarketServer(QuoteSim& sim, const MarketOptions& options)
    : m_sim(sim),
      m_opt(options),
      m_market(options.seed, SessionDate(options.date), options.large),
      m_startMs(NowMs() - SessionMinuteOf(options.startTime) * (int64_t)std::max(1, options.msPerMinute)),
      m_guestFull(options.guestFull)
{
    // The registered lambda holds this object's address and a member function pointer. The sim
    // must therefore stop calling handlers before this object is destroyed.
    auto bind = [this](uint16_t type, std::string (MarketServer::*fn)(const Request&)) {
        m_sim.SetHandler(type, [this, fn](const Request& r) { return (this->*fn)(r); });
    };
    bind(CMD_LOGON, &MarketServer::OnLogon);
    bind(CMD_INIT, &MarketServer::OnMarket);
    bind(CMD_MARKET, &MarketServer::OnMarket);
    // This reply has no status or ask index: only the code and "success" with its terminator. The
    // connection stays in the logged-on set until it closes.
    m_sim.SetHandler(CMD_LOGOFF, [](const Request&) {
        Out b;
        b.u16(CMD_LOGOFF).text("success", 8);
        return b.s;
    });
    bind(CMD_PANKOU, &MarketServer::OnPankou);
    bind(CMD_RLINE, &MarketServer::OnRLine);
    bind(CMD_LISTPUSH, &MarketServer::OnListPush);
    bind(CMD_RANKDATA, &MarketServer::OnRankData);
    bind(CMD_DATA_REPLY, &MarketServer::OnDataReply);
    bind(CMD_IMTITLE, &MarketServer::OnTitles);
    bind(CMD_IMCONTENT, &MarketServer::OnContent);
    bind(CMD_KLINE, &MarketServer::OnBars);
    bind(CMD_ZJL, &MarketServer::OnBars);
    bind(CMD_CQ, &MarketServer::OnExRights);
    bind(CMD_POOLLIST, &MarketServer::OnPoolOrBoard);
    bind(CMD_BKLIST, &MarketServer::OnPoolOrBoard);
    m_market.Prepare();
}

// The session thread uses the members, and a std::thread destroyed while still joinable ends the
// program, so it is joined first.
MarketServer::~MarketServer() { StopSession(); }

// The simulated minute, from 0 to 241. A fixed minute of 0 or more takes the place of the clock;
// otherwise real time is divided by the length of a minute, so 90500 ms at 1000 ms a minute is
// minute 90. The division is guarded against a length of 0.
int MarketServer::Minute() const
{
    const int fixed = m_fixedMinute;
    if (fixed >= 0)
        return std::min(fixed, 241);
    const int64_t elapsed = NowMs() - m_startMs;
    return static_cast<int>(std::min<int64_t>(241, elapsed / std::max(1, m_opt.msPerMinute)));
}

std::set<int> MarketServer::LoggedOnConnections()
{
    // A connection that closed is forgotten: its number never comes back.
    const std::set<int> open = m_sim.OpenConnections();
    // Taken only after the call into the sim, so this lock is not held while the sim is asked. The
    // set is returned as a copy, which lets callers push to each connection without the lock.
    std::lock_guard<std::mutex> l(m_lock);
    std::erase_if(m_loggedOn, [&](int c) { return !open.count(c); });
    return m_loggedOn;
}

// ---------------------------------------------------------------------------------------------
// Logon

std::string MarketServer::Encipher(const std::string& plain, const std::string& key)
{
    CBlowfish bf;
    // A key the cipher refuses gives an empty string in place of the text.
    if (!bf.SetKey(reinterpret_cast<const uint8_t*>(key.data()), key.size()))
        return std::string();
    std::string data = plain;
    // The cipher works on blocks of eight bytes, so the text is filled with zeros to the next
    // multiple: 13 bytes become 16, and 16 stay 16.
    data.resize((data.size() + 7) / 8 * 8, '\0');
    bf.Encrypt(reinterpret_cast<uint8_t*>(data.data()), data.size());
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    // The bytes must be unsigned here, or the shift would give a negative index for values from
    // 0x80 on. Each byte gives two digits, so the result is a multiple of 16 digits long.
    for (unsigned char c : data) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

// Undoes Encipher. Text that is not whole blocks of hex digits, or a failing key, gives an empty
// string, which OnLogon then treats as a request naming no user.
std::string MarketServer::Decipher(const std::string& hex, const std::string& key)
{
    // One block of eight bytes is sixteen digits, so any other length cannot have come from
    // Encipher.
    if (hex.empty() || hex.size() % 16 != 0)
        return std::string();
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string data;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::string();
        data.push_back(static_cast<char>(hi << 4 | lo));
    }
    CBlowfish bf;
    if (!bf.SetKey(reinterpret_cast<const uint8_t*>(key.data()), key.size()) ||
        !bf.Decrypt(reinterpret_cast<uint8_t*>(data.data()), data.size()))
        return std::string();
    // Copying up to the first zero byte drops the padding Encipher added.
    return std::string(data.c_str());
}

// Builds the text that OnLogon takes apart. The fields are joined with "&", so neither the user
// nor the password may contain one: OnLogon would cut the field there.
std::string MarketServer::LogonRequest(const std::string& user, const std::string& password, const std::string& key)
{
    const std::string plain = user + "&" + password + "&" + std::to_string(static_cast<int32_t>(time(nullptr)));
    return "newstocklogin.do?params=" + Encipher(plain, key);
}

std::string MarketServer::OnLogon(const Request& r)
{
    // The body is read up to its first zero byte, and all that follows "params=" must be hex
    // digits, so no further parameter may come after it.
    const std::string text(r.body.c_str());
    const size_t at = text.find("params=");
    const std::string plain = at == std::string::npos ? std::string() : Decipher(text.substr(at + 7), m_opt.cipherKey);
    std::string user, password;
    // For "demo&demo&17" the marks are at 4 and 9, so the password is the 4 characters from
    // position 5. Without a second mark the password is the rest of the text.
    const size_t a = plain.find('&');
    if (a != std::string::npos) {
        user = plain.substr(0, a);
        const size_t b = plain.find('&', a + 1);
        password = plain.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    }
    // Each user has a password and the result word a correct logon gets. Some names also change
    // the form of the reply further down, so a client can be tried against unusual replies by its
    // user name alone.
    static const std::map<std::string, std::pair<std::string, std::string>> users = {
        {"demo", {"demo", "success"}},       {"first", {"first", "success_first"}}, {"old", {"old", "expired"}},
        {"busy", {"busy", "relogin"}},       {"echo", {"echo", "success"}},         {"bare", {"bare", "success"}},
        {"longhex", {"longhex", "success"}}, {"longkey", {"longkey", "success"}},   {"badlist", {"badlist", "errpwd"}},
    };
    std::string result;
    auto it = users.find(user);
    // The guest is tested before the table, so a guest name that also stands there follows the
    // guest's rules. A wrong password is reported even when the guests are full.
    if (user == m_opt.guestUser)
        result = password != m_opt.guestPassword ? "errpwd" : m_guestFull ? "nouser" : "success";
    else if (it == users.end())
        result = "nouser";
    else if (it->second.first != password)
        result = "errpwd";
    else
        result = it->second.second;

    const bool success = result == "success" || result == "success_first";
    // This key is the third field of a successful reply. It is the same at each logon of a user
    // under one seed, except for "longkey", which gets 140 characters.
    std::string key = "key" + std::to_string(m_opt.seed) + user;
    if (success && user == "longkey")
        key = std::string(140, 'k');
    // "echo" gets another user's name back, and "bare" gets the result word with none of the
    // fields after it.
    std::string reply = result + "&" + (success && user == "echo" ? std::string("someone") : user);
    if (success && user == "bare")
        reply = "success";
    else if (success) {
        // The stamp is China's time, by the same eight-hour shift as in TodayInChina. With a start
        // time set it follows the simulated minute, so the client's clock agrees with the times in
        // the quotes.
        time_t now = time(nullptr) + 8 * 3600;
        if (m_opt.startTime > 0)
            now = SimMarket::MinuteTime(m_market.Date(), Minute()) + 8 * 3600;
        tm t {};
        gmtime_r(&now, &t);
        char stamp[64];
        std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
        reply += "&" + key + "&0&0&" + stamp + "&0&arg1&arg2&more";
    }
    // Only a successful logon makes the connection a receiver of pushes. Clearing m_sentInit makes
    // the next round send the index records again, which the new client has not had; the others
    // receive them once more too.
    if (success) {
        std::lock_guard<std::mutex> l(m_lock);
        m_loggedOn.insert(r.connection);
        m_sentInit = false;
        ++m_logons;
    }
    std::string hex = Encipher(reply, m_opt.cipherKey);
    // 264 digits is not a multiple of the 16 a block takes, so this reply cannot be deciphered as
    // whole blocks.
    if (user == "longhex")
        hex = std::string(264, 'A');
    // The reply is the enciphered text, a NUL and, when there is one, the server list and a NUL.
    Out b;
    b.u16(CMD_LOGON);
    b.s += hex;
    b.u8(0);
    // The server list follows the enciphered text whatever the result was; "badlist" gets its own
    // list together with a refusal.
    const std::string list = user == "badlist" ? std::string("bad;10.255.255.1;") : m_opt.serverList;
    if (!list.empty()) {
        b.s += list;
        b.u8(0);
    }
    return b.s;
}

// ---------------------------------------------------------------------------------------------
// Market tables

std::string MarketServer::MarketTableBody(uint16_t code, uint16_t market, uint32_t window, bool empty) const
{
    // Head, market details and date come first, then the number of securities and 44 bytes for
    // each: code 10, name 32, kind 2. An entry's position in this list is not written out.
    const auto& stocks = m_market.Stocks(market);
    Out b;
    b.head(code, 1, static_cast<int32_t>(window));
    b.u16(market).u8(0).text(market == SIM_SH ? "SSE" : "SZSE", 16).text("SIM", 5).i32(0);
    b.i32(m_market.Date()).u16(930);
    for (int i = 0; i < 10; ++i)
        b.u16(0);
    // With empty set the count is 0 and no entries follow, but the date still goes out.
    b.u16(empty ? 0 : static_cast<int>(stocks.size()));
    if (!empty)
        for (const SimStock& s : stocks)
            b.text(s.code, 10).text(s.name, 32).u16(s.kind);
    return b.s;
}

std::string MarketServer::OnMarket(const Request& r)
{
    // {code, status, ask index, SH date at 7, window at 11, SZ date at 15}: a table the client
    // holds already comes back empty. The window goes back in the ask-index field.
    const uint32_t window = static_cast<uint32_t>(I32(r.body, 11));
    const bool shCurrent = I32(r.body, 7) == m_market.Date();
    const bool szCurrent = I32(r.body, 15) == m_market.Date();
    // One request brings both tables: Shenzhen goes as a pushed frame of its own, always with the
    // CMD_MARKET code, and Shanghai is the reply. The reply keeps the request's type, since
    // CMD_INIT is served here as well.
    m_sim.PushTo(r.connection, CMD_MARKET, MarketTableBody(CMD_MARKET, SIM_SZ, window, szCurrent));
    {
        // The indexes' standard records go out again once the client holds the tables: sent
        // before, they name stocks the client cannot find yet, and only they carry the indexes'
        // previous close.
        std::lock_guard<std::mutex> l(m_lock);
        m_sentInit = false;
    }
    return MarketTableBody(r.type, SIM_SH, window, shCurrent);
}

// ---------------------------------------------------------------------------------------------
// Quotes

std::string MarketServer::FullBatch(uint16_t market, int minute, int first, int count) const
{
    const auto& stocks = m_market.Stocks(market);
    const int n = static_cast<int>(stocks.size());
    // A negative count asks for the whole market. The cap at n keeps a security from appearing
    // twice when the indexes wrap, and with an empty market it keeps the loop from running at all.
    count = count < 0 ? n : std::min(count, n);
    Out b;
    b.head(CMD_NOWDATA, 1, 0).u16(count);
    for (int i = 0; i < count; ++i) {
        // The slice wraps at the end of the list: with n = 100, first = 95 and count = 10 it takes
        // 95 to 99 and then 0 to 4.
        const SimStock& s = stocks[static_cast<size_t>((first + i) % n)];
        const std::vector<SimTrade> trades = m_market.Trades(s, minute);
        const Aggregate a = Summarise(trades);
        const SimBook book = m_market.Book(s, trades);
        // A record is 120 bytes: 40 of quote figures, then the book as four groups of five, bid
        // prices, bid lots, ask prices, ask lots. The groups are not interleaved by level.
        b.stock(s).i32(a.time).f32(m_market.PrevClose(s)).f32(m_market.Open(s)).f32(a.high).f32(a.low).f32(a.latest);
        b.f32(a.volume).f32(a.amount).u16(a.deals).u8(a.direction).u8(0);
        for (int k = 0; k < 5; ++k)
            b.f32(book.bid[k]);
        for (int k = 0; k < 5; ++k)
            b.f32(book.bidLots[k]);
        for (int k = 0; k < 5; ++k)
            b.f32(book.ask[k]);
        for (int k = 0; k < 5; ++k)
            b.f32(book.askLots[k]);
    }
    return b.s;
}

// Selects securities exactly as FullBatch does, but writes 32 bytes for each. Previous close,
// open, high and low are left out, as is the book below its first level.
std::string MarketServer::ShortBatch(uint16_t market, int minute, int first, int count) const
{
    const auto& stocks = m_market.Stocks(market);
    const int n = static_cast<int>(stocks.size());
    count = count < 0 ? n : std::min(count, n);
    Out b;
    b.head(CMD_NOWDATA_SHORT, 1, 0).u16(count);
    for (int i = 0; i < count; ++i) {
        const SimStock& s = stocks[static_cast<size_t>((first + i) % n)];
        const std::vector<SimTrade> trades = m_market.Trades(s, minute);
        const Aggregate a = Summarise(trades);
        const SimBook book = m_market.Book(s, trades);
        b.stock(s).i32(a.time).f32(a.latest).f32(a.volume).f32(a.amount).u16(a.deals).u8(a.direction).u8(0);
        b.f32(book.bid[0]).f32(book.ask[0]);
    }
    return b.s;
}

// Shared by the index records and the list pushes; the code passed in is the difference. Each
// record is 56 bytes. An empty list is valid and gives the head with a count of 0.
std::string MarketServer::StandardBatch(uint16_t code, const std::vector<const SimStock*>& stocks, int minute) const
{
    Out b;
    b.head(code, 1, 0).u16(static_cast<int>(stocks.size()));
    for (const SimStock* s : stocks) {
        const std::vector<SimTrade> trades = m_market.Trades(*s, minute);
        const Aggregate a = Summarise(trades);
        int32_t outer = 0, inner = 0;
        SimMarket::OuterInner(trades, *s, outer, inner);
        b.stock(*s).i32(a.time).f32(m_market.PrevClose(*s)).f32(m_market.Open(*s)).f32(a.high).f32(a.low);
        b.f32(a.latest).f32(a.volume).f32(a.amount).i32(outer).i32(inner).i32(m_market.AvgMinuteVolume(*s));
        const SimBook book = m_market.Book(*s, trades);
        b.f32(book.bid[0]).f32(book.ask[0]);
    }
    return b.s;
}

std::vector<const SimStock*> MarketServer::ListedStocks(const std::string& body, size_t countAt, size_t entriesAt) const
{
    std::vector<const SimStock*> out;
    // The count comes from the request, so it is limited to 0 to 300 before use, and the loop also
    // stops at the first entry not wholly inside the body. With entries from 15, a body of 21
    // bytes yields one entry, whatever the count says.
    const int n = std::clamp(I32(body, countAt), 0, 300);
    for (int i = 0; i < n && entriesAt + 4 * static_cast<size_t>(i) + 4 <= body.size(); ++i) {
        const size_t at = entriesAt + 4 * static_cast<size_t>(i);
        // Securities the market does not know are left out, so a reply can hold fewer records than
        // were asked for. Callers must count the result, not the request.
        if (const SimStock* s = m_market.Find(U16(body, at), static_cast<int16_t>(U16(body, at + 2))))
            out.push_back(s);
    }
    return out;
}

std::string MarketServer::OnListPush(const Request& r)
{
    // Noted before the status is looked at, so that a cancel reaches the subscription list too.
    // PushRound later passes the noted body back through this method.
    m_lists.Note(r.connection, CMD_LISTPUSH, r.body);
    // A cancel (status 0) is answered with an empty batch.
    if (r.body.size() < 3 || r.body[2] == 0)
        return StandardBatch(CMD_LISTPUSH, {}, Minute());
    // The kind decides what follows at 11: for 4, 9 and 10 a count and the securities themselves,
    // for 0 a category, and otherwise a board, of which up to 300 members are sent.
    const int kind = I32(r.body, 7);
    std::vector<const SimStock*> stocks;
    if (kind == 4 || kind == 9 || kind == 10)
        stocks = ListedStocks(r.body, 11, 15);
    else if (kind == 0)
        stocks = CategoryMembers(m_market, I32(r.body, 11));
    else if (kind != 6) // a list of boards has no securities to push
        stocks = BoardMembers(m_market, I32(r.body, 11), 300);
    return StandardBatch(CMD_LISTPUSH, stocks, Minute());
}

std::string MarketServer::OnDataReply(const Request& r)
{
    // Favourite pushes (kind 5) stand until cancelled.
    if (r.body.size() >= 11 && I32(r.body, 7) == 5)
        m_lists.Note(r.connection, CMD_DATA_REPLY, r.body);
    // The list is read in the same way for each kind; only the noting above depends on kind 5. The
    // reply's 20-byte records carry the change as a fraction, or 0 when there is no previous close
    // to divide by.
    const std::vector<const SimStock*> stocks = ListedStocks(r.body, 11, 15);
    Out b;
    b.head(CMD_DATA_REPLY, 1, I32(r.body, 3)).u16(static_cast<int>(stocks.size()));
    for (const SimStock* s : stocks) {
        const Aggregate a = Summarise(m_market.Trades(*s, Minute()));
        const float prev = m_market.PrevClose(*s);
        b.stock(*s).i32(a.time).f32(a.latest).f32(prev > 0 ? (a.latest - prev) / prev : 0).f32(a.volume);
    }
    return b.s;
}

std::string MarketServer::OnRankData(const Request& r)
{
    // Ten blocks of ten: 0 and 1 change ratio (highest, lowest), 2 and 3 five-minute speed, 4
    // amplitude, 5 turnover, 6 volume ratio, 7 and 8 order imbalance, 9 amount in 10,000s.
    enum
    {
        CHANGE,
        SPEED,
        AMPLITUDE,
        TURNOVER,
        VOLRATIO,
        IMBALANCE,
        AMOUNT,
        FIGURES
    };
    struct Row
    {
        const SimStock* s;
        float prev, latest, volume;
        float figure[FIGURES];
    };
    std::vector<Row> rows;
    const int minute = Minute();
    for (uint16_t market : {SIM_SH, SIM_SZ})
        for (const SimStock& s : m_market.Stocks(market)) {
            // Only securities of kind 1 are ranked, and of these only the ones that fit the rank
            // type asked for at 11.
            if (s.kind != 1 || !RankTypeMatches(s.market, s.code, I32(r.body, 11)))
                continue;
            const Aggregate a = Summarise(m_market.Trades(s, minute));
            const float prev = m_market.PrevClose(s);
            const float latest = m_market.PriceAt(s, minute);
            // In the first five minutes the earlier price is that of minute 0, so the speed then
            // covers a shorter time.
            const float before = m_market.PriceAt(s, std::max(0, minute - 5));
            Row row {&s, prev, latest, a.volume, {}};
            // The change ratio is a fraction, as the quote records keep it; the others are percents.
            row.figure[CHANGE] = prev > 0 ? (latest - prev) / prev : 0;
            row.figure[SPEED] = before > 0 ? (latest - before) / before * 100 : 0;
            row.figure[AMPLITUDE] = prev > 0 ? (a.high - a.low) / prev * 100 : 0;
            // Scaled from the volume alone, so turnover ranks in the same order as volume.
            row.figure[TURNOVER] = a.volume / 1000.0f;
            // As the client works it out: lots x 100 over the minutes so far times the average minute.
            const int32_t average = m_market.AvgMinuteVolume(s);
            // Minute 0 counts as one minute, which keeps the divisor above 0. At minute 119 with
            // 2400 lots and an average of 1000 the ratio is 240000 / 120000 = 2.
            row.figure[VOLRATIO] = average > 0 ? a.volume * 100.0f / (static_cast<float>(minute + 1) * average) : 0;
            // Taken from the hash, so it does not change during the day. It lies between -100.0
            // and 100.0: a remainder of 1250 gives 25.0.
            row.figure[IMBALANCE] = static_cast<float>(static_cast<int>(s.hash % 2001) - 1000) / 10.0f;
            row.figure[AMOUNT] = a.amount / 10000.0f;
            rows.push_back(row);
        }
    struct Block
    {
        int figure;
        bool highest;
    };
    const Block blocks[10] = {{CHANGE, true},     {CHANGE, false},  {SPEED, true},    {SPEED, false},
                              {AMPLITUDE, true},  {TURNOVER, true}, {VOLRATIO, true}, {IMBALANCE, true},
                              {IMBALANCE, false}, {AMOUNT, true}};
    Out b;
    b.head(CMD_RANKDATA, 1, I32(r.body, 3)).i32(I32(r.body, 7)).i32(I32(r.body, 11));
    for (const Block& block : blocks) {
        // Each block sorts its own copy, since sorting by one figure would disturb the rows for
        // the next.
        std::vector<Row> sorted = rows;
        const int f = block.figure;
        const bool up = block.highest;
        // Only the first ten places are put in order; the limit guards against a list with fewer
        // rows. Equal figures are ordered by code, which keeps the result the same from one
        // request to the next.
        std::partial_sort(sorted.begin(), sorted.begin() + std::min<size_t>(10, sorted.size()), sorted.end(),
                          [f, up](const Row& x, const Row& y) {
                              if (x.figure[f] != y.figure[f])
                                  return up ? x.figure[f] > y.figure[f] : x.figure[f] < y.figure[f];
                              return x.s->code < y.s->code;
                          });
        for (int i = 0; i < 10; ++i) {
            // A block always has ten rows. Missing ones are 60 zero bytes, the size of a real row:
            // 2 + 10 + 32 and four numbers of 4.
            if (static_cast<size_t>(i) >= sorted.size()) {
                b.zeros(60);
                continue;
            }
            const Row& row = sorted[static_cast<size_t>(i)];
            b.u16(row.s->market).text(row.s->code, 10).text(row.s->name, 32).f32(row.prev).f32(row.latest);
            b.i32(static_cast<int64_t>(row.volume)).f32(row.figure[f]);
        }
    }
    return b.s;
}

std::string MarketServer::OnRLine(const Request& r)
{
    // The security stands at 7 and 9, so a body under 11 bytes names none and is answered with an
    // empty body.
    if (r.body.size() < 11)
        return std::string();
    // A subscription is pushed each round until its cancel, which is answered with nothing.
    const std::pair<uint16_t, int> key(U16(r.body, 7), static_cast<int16_t>(U16(r.body, 9)));
    {
        std::lock_guard<std::mutex> l(m_lock);
        if (r.body[2] == 0) {
            // The client's link waits for every request's own reply before it sends the next one:
            // a cancel is answered too, with an empty body.
            m_rline.erase(key);
            return std::string();
        }
        // The set holds securities, not connections: asking twice adds nothing, and PushRound
        // sends each panel to every logged-on connection.
        m_rline.insert(key);
    }
    return RLineBody(key.first, key.second, I32(r.body, 3));
}

// Builds the panel both for the reply to a request and for the pushes, which pass an ask index of
// 0. The body is always 351 bytes, with parts copied to fixed offsets, so a change in one part
// must not move the others.
std::string MarketServer::RLineBody(uint16_t market, int index, int32_t ask)
{
    const SimStock* s = m_market.Find(market, index);
    Out b;
    b.head(CMD_RLINE, 1, ask).u16(market).u16(static_cast<uint16_t>(index));
    // The zeros stand for all fields not written below. For an unknown security the body goes out
    // like this, with only the head and the identity filled.
    b.s.resize(351, '\0');
    if (s == nullptr)
        return b.s;
    const std::vector<SimTrade> trades = m_market.Trades(*s, Minute());
    const Aggregate a = Summarise(trades);
    Out tail;
    tail.f32(m_market.PrevClose(*s)).f32(m_market.Open(*s)).f32(a.high).f32(a.low).f32(a.latest).f32(a.volume);
    std::memcpy(&b.s[11], tail.s.data(), tail.s.size());
    Out block;
    if (s->kind == 0) {
        // An index carries the six market summaries the client's index panel reads.
        block.s = IndexSummaries(*s);
    } else {
        // The two totals are written inner first, but the flows after them start with the outer
        // side.
        int32_t outer = 0, inner = 0;
        SimMarket::OuterInner(trades, *s, outer, inner);
        block.i32(inner).i32(outer);
        // The main-force flows: the outer volume (shares) flows in and the inner out, shared by
        // institutions, private funds and retail; amounts in 10,000 yuan at the day's average price.
        const double price = a.volume > 0 ? a.amount / (a.volume * 100.0) : 0.0;
        // The first two shares are rounded and the third takes what is left, so the three always
        // add up to the side's volume: 1000 splits into 300, 200 and 500.
        const double weights[3] = {0.3, 0.2, 0.5};
        for (const int32_t side : {outer, inner}) {
            int32_t left = side;
            for (int c = 0; c < 3; ++c) {
                const int32_t shares = c < 2 ? static_cast<int32_t>(std::lround(side * weights[c])) : left;
                left -= shares;
                block.i32(static_cast<int32_t>(std::lround(shares * price / 10000.0))).i32(shares);
            }
        }
    }
    // This part has room for 100 bytes before the time at 227; the index summaries use 96 of them
    // and a stock's figures 56.
    std::memcpy(&b.s[127], block.s.data(), block.s.size());
    // Before the first trade the time of minute 0 is sent, so the time fields are never 0.
    const int32_t now = a.time != 0 ? a.time : SimMarket::MinuteTime(m_market.Date(), 0);
    Out times;
    times.i32(now);
    std::memcpy(&b.s[227], times.s.data(), 4);
    std::memcpy(&b.s[347], times.s.data(), 4);
    return b.s;
}

std::string MarketServer::IndexSummaries(const SimStock&) const
{
    // Six slots of 16 bytes {i16 list type, i16 rising, i16 flat, i16 falling, f64 amount in
    // yuan}: the whole Shanghai and Shenzhen markets, then the A shares, B shares, bonds and funds
    // of both (the list types 25, 26, 29 and 27 are 沪深 lists). A security without a previous
    // close has no change: it is flat.
    struct Slot
    {
        int type;
        uint16_t market;
        int kind; // -1: every security but the indexes
        int rising = 0, flat = 0, falling = 0;
        double amount = 0;
    };
    // A market of 0 takes both markets. The slots overlap on purpose: a Shanghai security of kind
    // 1 counts in the first and the third.
    Slot slots[6] = {{36, SIM_SH, -1}, {35, SIM_SZ, -1}, {25, 0, 1}, {26, 0, 2}, {29, 0, 4}, {27, 0, 3}};
    const int minute = Minute();
    for (uint16_t market : {SIM_SH, SIM_SZ})
        for (const SimStock& s : m_market.Stocks(market)) {
            if (s.kind == 0)
                continue;
            const Aggregate a = Summarise(m_market.Trades(s, minute));
            const float prev = m_market.PrevClose(s);
            // A security that has not traded has a latest price of 0 and would count as falling;
            // using its previous close makes it flat.
            const float latest = a.latest != 0 ? a.latest : prev;
            for (Slot& slot : slots) {
                if ((slot.market != 0 && slot.market != s.market) || (slot.kind >= 0 && slot.kind != s.kind))
                    continue;
                (prev <= 0 ? slot.flat : latest > prev ? slot.rising : latest < prev ? slot.falling : slot.flat) += 1;
                slot.amount += a.amount;
            }
        }
    Out b;
    for (const Slot& slot : slots) {
        b.u16(slot.type).u16(slot.rising).u16(slot.flat).u16(slot.falling);
        // The double goes out as its 64 bits in two halves, the low one first, which is its
        // little-endian form.
        uint64_t bits;
        std::memcpy(&bits, &slot.amount, 8);
        b.i32(static_cast<int64_t>(bits & 0xFFFFFFFFu)).i32(static_cast<int64_t>(bits >> 32));
    }
    return b.s;
}

std::string MarketServer::OnPankou(const Request& r)
{
    const uint16_t market = U16(r.body, 7);
    const int16_t index = static_cast<int16_t>(U16(r.body, 9));
    const int32_t since = I32(r.body, 11);
    const SimStock* s = m_market.Find(market, index);
    const int minute = Minute();
    Out b;
    b.head(CMD_PANKOU, 1, I32(r.body, 3)).u16(market).u16(static_cast<uint16_t>(index)).i32(since);
    // An unknown security gets zero prices and a count of 0. The return also comes before m_traced
    // is set, so no trades are pushed for it.
    if (s == nullptr) {
        b.f32(0).f32(0).i32(0);
        return b.s;
    }
    // The snapshots at or after the since-time.
    std::vector<SimTrade> trades = m_market.Snapshots(*s, minute);
    // A since-time of 0 asks for the whole day. Otherwise earlier snapshots are dropped, while one
    // at exactly that time stays.
    if (since != 0)
        trades.erase(
            std::remove_if(trades.begin(), trades.end(), [since](const SimTrade& t) { return t.time < since; }),
            trades.end());
    b.f32(m_market.PrevClose(*s)).f32(m_market.Open(*s)).i32(static_cast<int>(trades.size()));
    for (const SimTrade& t : trades)
        b.i32(t.time)
            .f32(t.bidVolume)
            .f32(t.askVolume)
            .f32(t.price)
            .f32(t.volume)
            .f32(t.amount)
            .u16(t.deals)
            .u8(t.direction)
            .u8(0);
    std::lock_guard<std::mutex> l(m_lock);
    // Marks the minute this reply covers. PushRound then sends only what comes after it, and
    // asking again moves the mark.
    m_traced[{market, index}] = minute;
    return b.s;
}

// ---------------------------------------------------------------------------------------------
// Information

std::string MarketServer::OnTitles(const Request& r)
{
    // The content kind takes byte 7 in this request, so the security stands one byte later than in
    // most others, at 8 and 10.
    const uint16_t market = U16(r.body, 8);
    const int16_t index = static_cast<int16_t>(U16(r.body, 10));
    const SimStock* s = m_market.Find(market, index);
    const int kind = r.body.size() > 7 ? static_cast<uint8_t>(r.body[7]) : 0;
    // Sub-kind, the content kind that text requests send back, the stock, then 128-byte titles.
    Out b;
    b.head(CMD_IMTITLE, 1, I32(r.body, 3)).u8(kind).u8(kind).u16(market).u16(static_cast<uint16_t>(index));
    int count = 0;
    // count is filled by this call, so it can be written only afterwards. For kind 1 an unknown
    // security gives no records.
    const std::string records = TitleRecords(kind, s, m_market.Date(), count);
    b.u16(count);
    b.s += records;
    return b.s;
}

std::string MarketServer::OnContent(const Request& r)
{
    const uint16_t market = U16(r.body, 8);
    const int16_t index = static_cast<int16_t>(U16(r.body, 10));
    const SimStock* s = m_market.Find(market, index);
    Out b;
    b.head(CMD_IMCONTENT, 1, I32(r.body, 3)).u8(r.body.size() > 7 ? r.body[7] : 0).u8(0);
    b.u16(market).u16(static_cast<uint16_t>(index)).i32(I32(r.body, 14));
    const int contentKind = r.body.size() > 7 ? static_cast<uint8_t>(r.body[7]) : 0;
    // Kind 3 asks for a security's F10 text; any other kind is a message, found by its item number
    // at 18 and sub-kind at 22 without looking at the security.
    if (contentKind != 3) {
        // A message's text, by the identity its title record carried.
        std::string heading;
        const std::string text =
            MessageText(static_cast<uint32_t>(I32(r.body, 18)), static_cast<uint32_t>(I32(r.body, 22)), heading);
        b.u16(1).text(heading, 128).i32(static_cast<int64_t>(text.size()));
        b.s += text;
        return b.s;
    }
    // A count of 0 tells the client that no text follows, here and when its stamp is already the
    // newest.
    if (s == nullptr) {
        b.u16(0);
        return b.s;
    }
    int32_t stamp = 0;
    const std::string text = F10Text(*s, stamp);
    // A client that holds the newest stamp gets no text again.
    b.s.replace(13, 4, std::string(reinterpret_cast<const char*>(&stamp), 4));
    // The reply carries the current stamp at 13 even when no text is sent. The client's own stamp
    // is at 14 in the request, because the two layouts differ by a byte.
    if (I32(r.body, 14) == stamp) {
        b.u16(0);
        return b.s;
    }
    b.u16(1).text(s->name, 128).i32(static_cast<int64_t>(text.size()));
    b.s += text;
    return b.s;
}

// Makes up a request and runs it through OnContent, so a pushed text has the same layout as an
// answered one. The zero at 14 is the client's stamp; F10 stamps start at 20260000, so it never
// matches and the text of a known security is always included.
void MarketServer::PushInfoContent(uint16_t market, int index)
{
    Out request;
    request.head(CMD_IMCONTENT, 1, -1).u8(3).u16(market).u16(index).u16(1).i32(0).i32(0).i32(0);
    Request r;
    r.type = CMD_IMCONTENT;
    r.body = request.s;
    PushToLoggedOn(CMD_IMCONTENT, OnContent(r));
}

// ---------------------------------------------------------------------------------------------
// Bars and ex-rights

namespace {

void PutBars(Out& b, const std::vector<SimBar>& bars)
{
    for (const SimBar& bar : bars)
        b.i32(bar.time).f32(bar.open).f32(bar.high).f32(bar.low).f32(bar.close).f32(bar.volume).f32(bar.amount);
}

// Both ends are included, and a bound of 0 leaves that end open. Minute bars are compared by their
// day as well, not by their time.
std::vector<SimBar> InRange(const std::vector<SimBar>& bars, int from, int to)
{
    std::vector<SimBar> out;
    for (const SimBar& bar : bars)
        if ((from == 0 || bar.date >= from) && (to == 0 || bar.date <= to))
            out.push_back(bar);
    return out;
}

} // namespace

std::string MarketServer::OnBars(const Request& r)
{
    const SimStock* s = m_market.Find(U16(r.body, 7), static_cast<int16_t>(U16(r.body, 9)));
    // Kind 1 gives minute bars up to the current minute, any other kind day bars. An unknown
    // security gets its identity back with no bars.
    const int kind = U16(r.body, 11);
    const int from = UnpackDate(I32(r.body, 13));
    const int to = UnpackDate(I32(r.body, 17));
    std::vector<SimBar> bars;
    if (s != nullptr)
        bars = InRange(kind == 1 ? m_market.MinuteBars(*s, Minute()) : m_market.DayBars(*s), from, to);
    Out b;
    b.head(r.type, 1, I32(r.body, 3)).u16(U16(r.body, 7)).u16(U16(r.body, 9)).u16(kind);
    b.i32(static_cast<int>(bars.size()));
    PutBars(b, bars);
    return b.s;
}

std::string MarketServer::OnExRights(const Request& r)
{
    const SimStock* s = m_market.Find(U16(r.body, 7), static_cast<int16_t>(U16(r.body, 9)));
    const std::vector<SimMarket::Event> events = s != nullptr ? m_market.Events(*s) : std::vector<SimMarket::Event>();
    Out b;
    // The answer to a request counts its events in 16 bits; the push (WX_CQDATA) in 32.
    b.head(CMD_CQ, 1, I32(r.body, 3)).u16(U16(r.body, 7)).u16(U16(r.body, 9)).u16(static_cast<int>(events.size()));
    for (const auto& e : events)
        b.i32(e.time).f32(e.bonus).f32(e.rights).f32(e.rightsPrice).f32(e.dividend);
    return b.s;
}

void MarketServer::PushDayData(uint16_t market, int index)
{
    const SimStock* s = m_market.Find(market, index);
    if (s == nullptr)
        return;
    const std::vector<SimBar>& all = m_market.DayBars(*s);
    // Sends the last five day bars; the subtraction needs a history of at least five.
    const std::vector<SimBar> last(all.end() - 5, all.end());
    Out b;
    b.head(CMD_DAYDATA, 1, 0).stock(*s).i32(static_cast<int>(last.size()));
    PutBars(b, last);
    PushToLoggedOn(CMD_DAYDATA, b.s);
}

void MarketServer::PushMinData(uint16_t market, int index)
{
    const SimStock* s = m_market.Find(market, index);
    if (s == nullptr)
        return;
    const std::vector<SimBar> all = m_market.MinuteBars(*s, Minute());
    // Up to 48 of the latest minute bars. Early in the session there may be fewer, so the number
    // is limited to what exists.
    const std::vector<SimBar> last(all.end() - std::min<size_t>(48, all.size()), all.end());
    Out b;
    b.head(CMD_MINDATA, 1, 0).stock(*s).i32(static_cast<int>(last.size()));
    PutBars(b, last);
    PushToLoggedOn(CMD_MINDATA, b.s);
}

void MarketServer::PushCqData(uint16_t market, int index)
{
    const SimStock* s = m_market.Find(market, index);
    if (s == nullptr)
        return;
    const auto events = m_market.Events(*s);
    Out b;
    b.head(CMD_CQDATA, 1, 0).stock(*s).i32(static_cast<int>(events.size()));
    for (const auto& e : events)
        b.i32(e.time).f32(e.bonus).f32(e.rights).f32(e.rightsPrice).f32(e.dividend);
    PushToLoggedOn(CMD_CQDATA, b.s);
}

// ---------------------------------------------------------------------------------------------
// Pools and boards

std::string MarketServer::OnPoolOrBoard(const Request& r)
{
    const int id = I32(r.body, 7);
    Out b;
    b.head(r.type, 1, I32(r.body, 3)).u16(id).u16(0).i32(m_market.Date());
    // Only a pool request can name a pool. A pool request with any other id is answered with up to
    // ten board members in the pool's record form, and a board request with up to 1000 plain
    // securities.
    if (r.type == CMD_POOLLIST && IsPool(id)) {
        const std::vector<SimPoolEntry> entries = PoolEntries(m_market, id);
        b.i32(static_cast<int>(entries.size()));
        // In these records the index comes before the market, the reverse of Out::stock, so that
        // helper cannot be used here.
        for (const SimPoolEntry& e : entries)
            b.u16(static_cast<uint16_t>(e.index)).u16(e.market).text(e.code, 10).i32(e.date).i32(e.price);
        return b.s;
    }
    const std::vector<const SimStock*> members = BoardMembers(m_market, id, r.type == CMD_POOLLIST ? 10 : 1000);
    b.i32(static_cast<int>(members.size()));
    for (const SimStock* s : members) {
        // The previous close stands in as the entry's price, as a whole number of ten-thousandths:
        // 12.34 becomes 123400.
        if (r.type == CMD_POOLLIST)
            b.u16(static_cast<uint16_t>(s->index))
                .u16(s->market)
                .text(s->code, 10)
                .i32(m_market.Date())
                .i32(std::lround(m_market.PrevClose(*s) * 10000));
        else
            b.stock(*s);
    }
    return b.s;
}

// ---------------------------------------------------------------------------------------------
// Session

void MarketServer::PushToLoggedOn(uint16_t type, const std::string& body, std::function<void()> sending)
{
    for (int c : LoggedOnConnections()) {
        // The callback goes with the first connection's frame only. It is cleared explicitly,
        // since a moved-from std::function has no defined content. With no one logged on it is
        // never called.
        m_sim.PushTo(c, type, body, std::move(sending));
        sending = nullptr;
    }
}

// Sends the notice alone. The connection is left open and stays in the logged-on set, so ending it
// is up to the client.
void MarketServer::KickOut()
{
    Out b;
    b.head(CMD_KICKOUT, 1, 0);
    PushToLoggedOn(CMD_KICKOUT, b.s);
}

void MarketServer::ServerDisconnect()
{
    Out b;
    b.head(CMD_DISCONNECT, 1, 0);
    PushToLoggedOn(CMD_DISCONNECT, b.s);
}

// One round of pushes, run on the session thread. Index records go first if they are due, then a
// slice of each market, new trades, the panels and the standing lists. Without a logged-on client
// nothing happens, and neither the round number nor the pending index records are used up.
void MarketServer::PushRound()
{
    if (LoggedOnConnections().empty())
        return;
    const int minute = Minute();
    bool init;
    int round;
    std::map<std::pair<uint16_t, int>, int> traced;
    {
        // The shared state is copied and the lock released at once. PushToLoggedOn takes the same
        // lock, so holding it through the round would deadlock.
        std::lock_guard<std::mutex> l(m_lock);
        init = !m_sentInit;
        m_sentInit = true;
        round = m_round++;
        traced = m_traced;
    }
    // The round's first batch, made, leaving for the client: where a client's timing starts.
    std::function<void()> first;
    if (m_opt.logPushes)
        first = [] { LogMoment("push"); };
    if (init) {
        std::vector<const SimStock*> indexes;
        for (uint16_t market : {SIM_SH, SIM_SZ})
            for (const SimStock& s : m_market.Stocks(market))
                if (s.kind == 0)
                    indexes.push_back(&s);
        PushToLoggedOn(CMD_INITDATA, StandardBatch(CMD_INITDATA, indexes, minute), std::move(first));
        // Cleared once used, so the moment is logged for one batch a round: the index records if
        // they went out, otherwise the first market slice.
        first = nullptr;
    }
    // A slice of each market per round, as a server pushes what changed: the client's link reads
    // with a small receive buffer, so whole markets every round would only queue up.
    for (uint16_t market : {SIM_SH, SIM_SZ}) {
        const int n = static_cast<int>(m_market.Stocks(market).size());
        const int slice = std::max(1, std::min(m_opt.batchSlice, n));
        // Successive rounds walk through the market and start over: with n = 50 and a slice of 20
        // they begin at 0, 20, 40 and then 10. The product is taken in 64 bits because the round
        // number keeps growing.
        const int from = static_cast<int>((static_cast<int64_t>(round) * slice) % n);
        // Every fifth round sends full records and the others short ones, so figures missing from
        // the short form are renewed less often.
        PushToLoggedOn(round % 5 == 0 ? CMD_NOWDATA : CMD_NOWDATA_SHORT,
                       round % 5 == 0 ? FullBatch(market, minute, from, slice)
                                      : ShortBatch(market, minute, from, slice),
                       std::move(first));
        first = nullptr;
    }
    // New trades of the stocks whose order book was asked for.
    for (auto& [key, last] : traced) {
        // The minute has not moved on since the last push, as happens when rounds come faster than
        // simulated minutes.
        if (last >= minute)
            continue;
        const SimStock* s = m_market.Find(key.first, key.second);
        if (s == nullptr)
            continue;
        // The snapshots of the minutes since the last push (none for a suspended stock).
        const int32_t from = SimMarket::MinuteTime(m_market.Date(), last + 1);
        std::vector<SimTrade> fresh;
        for (const SimTrade& t : m_market.Snapshots(*s, minute))
            if (t.time >= from)
                fresh.push_back(t);
        Out b;
        b.head(CMD_TRACEDATA, 1, 0).stock(*s).i32(static_cast<int>(fresh.size()));
        for (const SimTrade& t : fresh)
            b.i32(t.time)
                .f32(t.bidVolume)
                .f32(t.askVolume)
                .f32(t.price)
                .f32(t.volume)
                .f32(t.amount)
                .u16(t.deals)
                .u8(t.direction)
                .u8(0);
        PushToLoggedOn(CMD_TRACEDATA, b.s);
        // Locked again only after the push. Moving the mark to this minute keeps the next round
        // from sending the same trades twice.
        std::lock_guard<std::mutex> l(m_lock);
        m_traced[key] = minute;
    }
    // The quote panels subscribed with WX_RLINE.
    std::set<std::pair<uint16_t, int>> panels;
    {
        std::lock_guard<std::mutex> l(m_lock);
        panels = m_rline;
    }
    for (const auto& [market, index] : panels)
        PushToLoggedOn(CMD_RLINE, RLineBody(market, index, 0));
    // The standing lists again, to the connection that asked for each.
    for (const ListSubscriptions::Entry& e : m_lists.Snapshot()) {
        // The noted request is built again and answered by its own handler, so a pushed list has
        // the same form as the first reply and current figures. It goes only to the connection
        // that asked.
        Request r;
        r.type = e.type;
        r.connection = e.connection;
        r.body = e.body;
        m_sim.PushTo(e.connection, e.type, e.type == CMD_LISTPUSH ? OnListPush(r) : OnDataReply(r));
    }
}

void MarketServer::StartSession()
{
    std::lock_guard<std::mutex> l(m_sessionLock);
    // The stop flag also means "not running", so a second call while the thread runs does nothing.
    if (!m_sessionStop)
        return;
    m_sessionStop = false;
    m_session = std::thread(&MarketServer::SessionLoop, this);
}

void MarketServer::StopSession()
{
    {
        // The lock is released before the join, because the session thread needs it to wake up and
        // see the flag. A call when nothing runs returns at once, so stopping by hand and then
        // destroying the object works.
        std::lock_guard<std::mutex> l(m_sessionLock);
        if (m_sessionStop)
            return;
        m_sessionStop = true;
    }
    m_sessionCond.notify_all();
    if (m_session.joinable())
        m_session.join();
}

void MarketServer::SessionLoop()
{
    std::unique_lock<std::mutex> l(m_sessionLock);
    while (!m_sessionStop) {
        // Waits before the first round, so pushes begin one interval after the start; an interval
        // under 10 ms is raised to 10. A stop wakes the wait early, and the flag is read again
        // before any round is made.
        m_sessionCond.wait_for(l, std::chrono::milliseconds(std::max(10, m_opt.pushIntervalMs)));
        if (m_sessionStop)
            break;
        // Released for the length of the round, so StopSession can set the flag meanwhile. Its
        // join then waits until this round is finished.
        l.unlock();
        if (m_opt.logPushes)
            LogMoment("round");
        PushRound();
        l.lock();
    }
}

} // namespace quotesim
