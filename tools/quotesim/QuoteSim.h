#pragma once
// quotesim: a quote server that speaks the framing of the quote-server protocol, for tests and
// for running the program without the real servers. Plain POSIX sockets, one thread with a poll
// loop; every public call is safe from any thread.
//
// Requests are answered through a table of command handlers keyed by message type; each request
// frame gets exactly one reply of its own type, unless a scripted fault says otherwise. Faults are
// scripted per reply, in the order replies go out.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/quotesim/BitDes.h"

namespace quotesim {

enum Encoding : int
{
    ENCODE_PLAIN = 0,
    ENCODE_ZLIB = 1,
    ENCODE_CIPHER = 2,
    ENCODE_BOTH = 3, // encrypted first, then compressed
};

// One request frame as the server read it.
struct Request
{
    uint16_t type = 0;
    uint32_t token = 0;
    int32_t reserved = 0;
    std::string body;
    int connection = 0; // number of the connection, from 1
};

// A scripted fault for the next reply that goes out (any field may be combined).
struct Fault
{
    int delayMs = 0;           // wait before the reply
    bool silence = false;      // no reply at all
    int closeInHeader = -1;    // send this many header bytes (0..16), then close
    int closeInBody = -1;      // send the header and this many body bytes, then close
    int badFlagByte = 0;       // 10, 11 or 12: that header byte is 2
    bool overLength = false;   // header length one over the largest packet; nothing follows
    uint32_t sequenceGap = 0;  // numbers skipped before this reply
    int pushTypeFirst = 0;     // a frame of this type goes out first (its body: "push")
    bool pushGapFirst = false; // the pushed frame skips a sequence number instead of the reply
};

struct Options
{
    uint16_t port = 0; // 0: an ephemeral port
    uint64_t seed = 1;
    int encoding = ENCODE_PLAIN;
    int cipherMode = 1;           // 1 single, 2 triple
    bool httpReplyHeader = false; // put an HTTP response header before each reply
    uint32_t largestPacket = 0x100000;
    int replyDelayMs = 0; // every reply waits this long
};

// A handler answers one request with the body of its reply.
using Handler = std::function<std::string(const Request&)>;

class QuoteSim
{
public:
    explicit QuoteSim(const Options& options = Options());
    ~QuoteSim();
    QuoteSim(const QuoteSim&) = delete;
    QuoteSim& operator=(const QuoteSim&) = delete;

    // Listens on 127.0.0.1 (or any address when told) and starts the loop; false when the port
    // cannot be bound.
    bool Start(bool anyAddress = false);
    void Stop();
    uint16_t Port() const { return m_port; }

    const CipherKeys& Keys() const { return m_keys; }
    void SetEncoding(int encoding);
    void SetHttpReplyHeader(bool on);
    void SetHandler(uint16_t type, Handler handler);
    void ScriptFault(const Fault& fault);
    // Sends a frame of the given type to every open connection now.
    void Push(uint16_t type, const std::string& body);
    // Sends a frame to one connection (its number, from 1) only; `sending` (if any) is called on
    // the sending thread as it starts writing the frame to the socket.
    void PushTo(int connection, uint16_t type, const std::string& body, std::function<void()> sending = {});
    // Closes every open connection.
    void DropConnections();

    std::vector<Request> Requests() const;
    int Connections() const;
    // The numbers of the connections open now.
    std::set<int> OpenConnections() const;
    // Waits until at least n requests arrived; false on time-out.
    bool WaitForRequests(size_t n, int timeoutMs) const;

    // Builds one reply frame as the server sends it; used by tests to build frames of their own.
    static std::string EncodeReply(uint16_t type, uint32_t token, uint32_t sequence, const std::string& body,
                                   int encoding, const CipherKeys& keys, int flagByte = 0);

private:
    struct Outgoing
    {
        std::string bytes;
        size_t sent = 0;
        int64_t dueMs = 0;
        bool closeAfter = false;
        std::function<void()> sending;
    };
    struct Conn
    {
        int fd = -1;
        int number = 0;
        std::string in;
        bool preambleChecked = false;
        std::deque<Outgoing> out;
        uint32_t sequence = 0;
        bool closing = false;
    };

    void Loop();
    void Wake();
    void OnReadable(Conn& c);
    void HandleRequest(Conn& c, Request&& r);
    void Queue(Conn& c, std::string bytes, int delayMs, bool closeAfter);
    bool Flush(Conn& c, int64_t now);
    std::string Frame(Conn& c, uint16_t type, const std::string& body, const Fault* fault, bool& closeAfter);

    Options m_opt;
    CipherKeys m_keys;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};

    mutable std::mutex m_lock;
    mutable std::condition_variable m_cond;
    std::map<uint16_t, Handler> m_handlers;
    std::deque<Fault> m_faults;
    std::vector<Request> m_requests;
    std::vector<std::pair<uint16_t, std::string>> m_pushes;
    struct TargetedPush
    {
        int connection;
        uint16_t type;
        std::string body;
        std::function<void()> sending;
    };
    std::vector<TargetedPush> m_targetedPushes;
    bool m_dropAll = false;
    std::vector<std::unique_ptr<Conn>> m_conns;
    int m_connCount = 0;
    std::set<int> m_open;
};

// The logon reply body of the simulator: the body head of WX_LOGON and a text.
std::string LogonReplyBody(const std::string& text);

} // namespace quotesim
