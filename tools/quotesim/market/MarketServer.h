#pragma once
// The simulated market as a quote server: command handlers for every request of the client,
// answered from one generated market (SimMarket), and a session whose clock runs as fast as a
// test wants, pushing quote batches and trades to the connections that logged on. Pushes of
// history, ex-rights, a kick-out or a disconnect are sent on demand.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "tools/quotesim/QuoteSim.h"
#include "tools/quotesim/market/SimLists.h"
#include "tools/quotesim/market/SimMarket.h"

namespace quotesim {

struct MarketOptions
{
    uint64_t seed = 1;
    int date = 0;                           // the session's trading day YYYYMMDD; 0: today's in China
    int msPerMinute = 60000;                // real milliseconds per session minute
    int pushIntervalMs = 3000;              // quote batches of a running session
    int batchSlice = 250;                   // stocks of each market per batch
    std::string cipherKey = "qnwtkebj4173"; // the text cipher's key, shared with the client
    std::string serverList;                 // "name;host;" pairs sent behind the logon reply when not empty
    // The program's guest account (its settings GuestUser and GuestPassword by default).
    std::string guestUser = "guest";
    std::string guestPassword = "guest";
    bool guestFull = false; // the guest account is refused ("nouser") while set
    bool large = false;     // a market of 5,000 securities
    int startTime = 0;      // HHMM of the session clock at start (0: 09:30); the logon's
                            // server time follows the same clock
    bool logPushes = false; // lines on standard output at each push round (the monotonic
                            // clock in ms), for timing the client from outside: "round" as
                            // the round begins, "push" as its first batch, made, is sent
};

// The logon results of the user table: user "demo" (password "demo") logs on, "first" logs on
// for the first time, "old" has expired, "busy" is logged on elsewhere; another password gives
// "errpwd", another user "nouser". The guest account logs on unless the guest switch says it is
// full. Faults, each with its name as password: "echo" answers for another user, "bare" answers
// a bare "success", "longhex" a reply of 264 hexadecimal characters, "longkey" a success whose
// key makes the reply too long to read, "badlist" a wrong password with a server list behind it.
class MarketServer
{
public:
    // Registers its handlers in the server's table; the server must be stopped before this
    // object goes, as the handlers point to it.
    MarketServer(QuoteSim& sim, const MarketOptions& options);
    ~MarketServer();
    MarketServer(const MarketServer&) = delete;
    MarketServer& operator=(const MarketServer&) = delete;

    const SimMarket& Market() const { return m_market; }
    // The session minute now (0 at 09:30, 241 at 15:00), or the one fixed by the test.
    int Minute() const;
    void FixMinute(int minute) { m_fixedMinute = minute; }

    // Starts and stops the pushes of the running session.
    void StartSession();
    void StopSession();
    // One round of the session's pushes now.
    void PushRound();

    // Pushes on demand, to every connection that logged on.
    void KickOut();
    void ServerDisconnect();
    void PushDayData(uint16_t market, int index);
    void PushMinData(uint16_t market, int index);
    void PushCqData(uint16_t market, int index);
    void PushInfoContent(uint16_t market, int index);

    int LogonCount() const { return m_logons; }
    // Standing list subscriptions (list pushes, favourite pushes) answered every round.
    size_t ListSubscriptionCount() const { return m_lists.Count(); }
    void SetGuestFull(bool full) { m_guestFull = full; }
    // The connections that logged on and are still open.
    std::set<int> LoggedOnConnections();

    // The logon request text of a user, as the client builds it.
    static std::string LogonRequest(const std::string& user, const std::string& password, const std::string& key);
    // Enciphers or deciphers a text with the text cipher (hex form).
    static std::string Encipher(const std::string& plain, const std::string& key);
    static std::string Decipher(const std::string& hex, const std::string& key);

    // Bodies, also for tests of the client's handling.
    std::string MarketTableBody(uint16_t code, uint16_t market, uint32_t window, bool empty) const;
    // Quote records of `count` stocks of a market from the `first` on (wrapping); -1: all.
    std::string FullBatch(uint16_t market, int minute, int first = 0, int count = -1) const;
    std::string ShortBatch(uint16_t market, int minute, int first = 0, int count = -1) const;
    std::string StandardBatch(uint16_t code, const std::vector<const SimStock*>& stocks, int minute) const;

private:
    std::string OnLogon(const Request& r);
    std::string OnMarket(const Request& r);
    std::string OnPankou(const Request& r);
    std::string OnRLine(const Request& r);
    std::string RLineBody(uint16_t market, int index, int32_t ask);

public:
    // The 96-byte block of market summaries a quote-panel reply about an index carries.
    std::string IndexSummaries(const SimStock& index) const;

private:
    std::string OnListPush(const Request& r);
    std::string OnRankData(const Request& r);
    std::string OnDataReply(const Request& r);
    std::string OnTitles(const Request& r);
    std::string OnContent(const Request& r);
    std::string OnBars(const Request& r);
    std::string OnExRights(const Request& r);
    std::string OnPoolOrBoard(const Request& r);
    void PushToLoggedOn(uint16_t type, const std::string& body, std::function<void()> sending = {});
    void SessionLoop();
    std::vector<const SimStock*> ListedStocks(const std::string& body, size_t countAt, size_t entriesAt) const;

    QuoteSim& m_sim;
    MarketOptions m_opt;
    SimMarket m_market;
    int64_t m_startMs;
    std::atomic<int> m_fixedMinute {-1};
    std::atomic<int> m_logons {0};
    std::atomic<bool> m_guestFull {false};

    mutable std::mutex m_lock;
    std::set<int> m_loggedOn;
    std::map<std::pair<uint16_t, int>, int> m_traced; // subscribed stock -> last minute pushed
    std::set<std::pair<uint16_t, int>> m_rline;       // quote panels pushed each round
    bool m_sentInit = false;
    int m_round = 0;

    ListSubscriptions m_lists;

    std::thread m_session;
    std::mutex m_sessionLock;
    std::condition_variable m_sessionCond;
    bool m_sessionStop = true;
};

} // namespace quotesim
