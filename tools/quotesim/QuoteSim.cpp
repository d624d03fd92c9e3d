/*
 * Simulates a quote server speaking length-prefixed binary frames over TCP. One thread in Loop
 * owns the connections: it reads requests, passes them to a handler by type, and sends queued
 * frames when they fall due. Other threads leave pushes, drop requests, faults, handlers and
 * settings for it under m_lock, and wake it through a pipe where it must act at once. Frame
 * numbers and encodes each outgoing message, spoiling it where a scripted fault says so. Stop
 * joins the thread before it frees the connections.
 */
#include "tools/quotesim/QuoteSim.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

namespace quotesim {
namespace {

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PutU16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}

const char kHttpReplyHeader[] = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";

} // namespace

std::string LogonReplyBody(const std::string& text)
{
    std::string b;
    PutU16(b, 0x2000);
    b.push_back(0); // status
    PutU32(b, 0);   // ask index
    b += text;
    b.push_back('\0');
    return b;
}

// Builds a 17-byte header and the body: length at 0, type at 4, token at 6, flagByte at 10, cipher
// flag at 11, zlib flag at 12, sequence at 13, numbers low byte first. The length counts the
// encoded body without the header. Ciphering comes before packing, so a receiver unpacks first and
// then decrypts.
std::string QuoteSim::EncodeReply(uint16_t type, uint32_t token, uint32_t sequence, const std::string& body,
                                  int encoding, const CipherKeys& keys, int flagByte)
{
    std::string b = body;
    const bool encrypt = (encoding & ENCODE_CIPHER) != 0;
    const bool zip = (encoding & ENCODE_ZLIB) != 0;
    if (encrypt) {
        // An empty body still travels as one block: a cipher length of 0 is refused.
        uint32_t blocks = static_cast<uint32_t>((b.size() + 7) / 8);
        if (blocks == 0)
            blocks = 1;
        std::string plain = b;
        // Zero padding fills the last block, and the true length goes in front so that the padding
        // can be cut off again. A 10-byte body becomes 2 blocks, and with its two length words 24
        // bytes.
        plain.resize(blocks * 8, '\0');
        std::string cipher(blocks * 8, '\0');
        BitDesEncrypt(keys, reinterpret_cast<const uint8_t*>(plain.data()), reinterpret_cast<uint8_t*>(cipher.data()),
                      static_cast<int>(blocks));
        std::string layout;
        PutU32(layout, static_cast<uint32_t>(b.size()));
        PutU32(layout, blocks * 8);
        layout += cipher;
        b = std::move(layout);
    }
    if (zip) {
        uLongf packedLen = compressBound(static_cast<uLong>(b.size()));
        std::string packed(packedLen, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLen, reinterpret_cast<const Bytef*>(b.data()),
                  static_cast<uLong>(b.size()), Z_DEFAULT_COMPRESSION);
        packed.resize(packedLen);
        std::string layout;
        PutU32(layout, static_cast<uint32_t>(b.size()));
        PutU32(layout, static_cast<uint32_t>(packedLen));
        layout += packed;
        b = std::move(layout);
    }
    std::string f;
    PutU32(f, static_cast<uint32_t>(b.size()));
    PutU16(f, type);
    PutU32(f, token);
    f.push_back(static_cast<char>(flagByte));
    f.push_back(encrypt ? 1 : 0);
    f.push_back(zip ? 1 : 0);
    PutU32(f, sequence);
    f += b;
    return f;
}

QuoteSim::QuoteSim(const Options& options) : m_opt(options)
{
    m_keys = MakeCipherKeys(options.seed, options.cipherMode);
    m_handlers[0x2000] = [](const Request&) { return LogonReplyBody("success"); };
}

QuoteSim::~QuoteSim() { Stop(); }

bool QuoteSim::Start(bool anyAddress)
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen < 0)
        return false;
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
    a.sin_port = htons(m_opt.port);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(m_listen, 64) != 0) {
        close(m_listen);
        m_listen = -1;
        return false;
    }
    socklen_t len = sizeof(a);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(m_listen);
        m_listen = -1;
        return false;
    }
    m_stop = false;
    m_thread = std::thread([this] { Loop(); });
    return true;
}

void QuoteSim::Stop()
{
    // The loop uses m_conns without a lock, so it must have ended before the list is touched here.
    // Repeated calls do nothing more, because the descriptors are reset to -1.
    if (m_thread.joinable()) {
        m_stop = true;
        Wake();
        m_thread.join();
    }
    for (auto& c : m_conns)
        if (c->fd >= 0)
            close(c->fd);
    m_conns.clear();
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_open.clear();
    }
    if (m_listen >= 0)
        close(m_listen);
    m_listen = -1;
    for (int& fd : m_wake) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void QuoteSim::Wake()
{
    if (m_wake[1] >= 0) {
        char c = 1;
        // The result can be ignored: if the pipe is full, it already holds a byte that will wake
        // the loop.
        ssize_t n = write(m_wake[1], &c, 1);
        (void)n;
    }
}

void QuoteSim::SetEncoding(int encoding)
{
    std::lock_guard<std::mutex> l(m_lock);
    m_opt.encoding = encoding;
}

void QuoteSim::SetHttpReplyHeader(bool on)
{
    std::lock_guard<std::mutex> l(m_lock);
    m_opt.httpReplyHeader = on;
}

// The handler runs on the loop thread with m_lock free, so it may call Push or the setters, but
// while it runs no connection is served. It must not call Stop, which would join its own thread.
void QuoteSim::SetHandler(uint16_t type, Handler handler)
{
    std::lock_guard<std::mutex> l(m_lock);
    m_handlers[type] = std::move(handler);
}

// Faults are used up in order, one per request, by whichever connection's request comes next.
void QuoteSim::ScriptFault(const Fault& fault)
{
    std::lock_guard<std::mutex> l(m_lock);
    m_faults.push_back(fault);
}

// Reaches the connections open when the loop next takes the list; later ones do not get it.
void QuoteSim::Push(uint16_t type, const std::string& body)
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_pushes.emplace_back(type, body);
    }
    Wake();
}

// sending runs on the loop thread just before the first byte goes out. If no connection has that
// number, the push is dropped and sending is not called.
void QuoteSim::PushTo(int connection, uint16_t type, const std::string& body, std::function<void()> sending)
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_targetedPushes.push_back(TargetedPush {connection, type, body, std::move(sending)});
    }
    Wake();
}

void QuoteSim::DropConnections()
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_dropAll = true;
    }
    Wake();
}

std::vector<Request> QuoteSim::Requests() const
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_requests;
}

// Counts connections accepted so far, closed ones included.
int QuoteSim::Connections() const
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_connCount;
}

std::set<int> QuoteSim::OpenConnections() const
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_open;
}

// n counts from the start of the log, not from this call. A request is logged before its reply is
// queued, so true does not mean that the reply has been sent.
bool QuoteSim::WaitForRequests(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> l(m_lock);
    return m_cond.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= n; });
}

void QuoteSim::Queue(Conn& c, std::string bytes, int delayMs, bool closeAfter)
{
    Outgoing o;
    o.bytes = std::move(bytes);
    o.dueMs = NowMs() + delayMs;
    o.closeAfter = closeAfter;
    c.out.push_back(std::move(o));
}

std::string QuoteSim::Frame(Conn& c, uint16_t type, const std::string& body, const Fault* fault, bool& closeAfter)
{
    closeAfter = false;
    int encoding, flag = 0;
    bool http;
    {
        std::lock_guard<std::mutex> l(m_lock);
        encoding = m_opt.encoding;
        http = m_opt.httpReplyHeader;
    }
    // The gap stays in c.sequence: from 5, a gap of 3 makes this frame 9 and the next one 10.
    if (fault && fault->sequenceGap)
        c.sequence += fault->sequenceGap;
    std::string f = EncodeReply(type, 0, ++c.sequence, body, encoding, m_keys, flag);
    if (fault) {
        // Bytes 10 to 12 are the header's flags, which EncodeReply has just set to 0 or 1, so 2 is
        // out of their range.
        if (fault->badFlagByte >= 10 && fault->badFlagByte <= 12)
            f[static_cast<size_t>(fault->badFlagByte)] = 2;
        if (fault->overLength) {
            // Header and announced body together come to one byte over largestPacket; the body
            // itself is left out.
            uint32_t len = m_opt.largestPacket - 17 + 1;
            for (int i = 0; i < 4; ++i)
                f[static_cast<size_t>(i)] = static_cast<char>((len >> (8 * i)) & 0xFF);
            f.resize(17);
        }
        if (fault->closeInHeader >= 0) {
            f.resize(static_cast<size_t>(std::min(fault->closeInHeader, 16)));
            closeAfter = true;
        } else if (fault->closeInBody >= 0) {
            size_t keep = 17 + static_cast<size_t>(fault->closeInBody);
            // At least one byte is cut off. With an empty body that byte comes from the header,
            // leaving 16.
            if (keep >= f.size())
                keep = f.size() - 1;
            f.resize(keep);
            closeAfter = true;
        }
    }
    // Added after the faults so that their offsets count from the frame's own first byte.
    if (http)
        f.insert(0, kHttpReplyHeader);
    return f;
}

void QuoteSim::HandleRequest(Conn& c, Request&& r)
{
    r.connection = c.number;
    Fault fault;
    bool haveFault = false;
    Handler h;
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_requests.push_back(r);
        if (!m_faults.empty()) {
            fault = m_faults.front();
            m_faults.pop_front();
            haveFault = true;
        }
        auto it = m_handlers.find(r.type);
        if (it != m_handlers.end())
            h = it->second;
    }
    m_cond.notify_all();
    if (haveFault && fault.silence)
        return;
    // Without a handler the request body comes back as the reply body.
    std::string body = h ? h(r) : r.body;
    if (haveFault && fault.pushTypeFirst) {
        if (fault.pushGapFirst)
            ++c.sequence;
        bool ignored;
        Queue(c, Frame(c, static_cast<uint16_t>(fault.pushTypeFirst), "push", nullptr, ignored), fault.delayMs, false);
    }
    bool closeAfter = false;
    std::string f = Frame(c, r.type, body, haveFault ? &fault : nullptr, closeAfter);
    Queue(c, std::move(f), (haveFault ? fault.delayMs : 0) + m_opt.replyDelayMs, closeAfter);
}

void QuoteSim::OnReadable(Conn& c)
{
    char buf[65536];
    for (;;) {
        ssize_t n = recv(c.fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n > 0) {
            c.in.append(buf, static_cast<size_t>(n));
            continue;
        }
        // An orderly close or a real error marks the connection, but requests already received are
        // still parsed and logged below.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            c.closing = true;
        break;
    }
    if (!c.preambleChecked) {
        // Behind an HTTP proxy the first request comes wrapped in a POST; its header is skipped.
        const std::string post = "POST ";
        // Too few bytes to tell: "PO" may grow into "POST ", so the decision waits. An empty
        // buffer also matches.
        if (c.in.size() < post.size() && post.compare(0, c.in.size(), c.in) == 0)
            return;
        if (c.in.compare(0, post.size(), post) == 0) {
            size_t end = c.in.find("\r\n\r\n");
            if (end == std::string::npos)
                return;
            c.in.erase(0, end + 4);
        }
        c.preambleChecked = true;
    }
    // Handles each complete request and leaves a partial one for the next read. A request has a
    // 14-byte header, so a length of 6 needs 20 bytes; a length of 0 is valid.
    while (c.in.size() >= 14) {
        int32_t len = static_cast<int32_t>(GetU32(c.in, 0));
        if (len < 0 || static_cast<uint32_t>(len) > m_opt.largestPacket) {
            c.closing = true;
            return;
        }
        if (c.in.size() < 14 + static_cast<size_t>(len))
            break;
        Request r;
        r.type = static_cast<uint16_t>(static_cast<uint8_t>(c.in[4]) | (static_cast<uint8_t>(c.in[5]) << 8));
        r.token = GetU32(c.in, 6);
        r.reserved = static_cast<int32_t>(GetU32(c.in, 10));
        r.body = c.in.substr(14, static_cast<size_t>(len));
        c.in.erase(0, 14 + static_cast<size_t>(len));
        HandleRequest(c, std::move(r));
    }
}

// Returns false when the connection should be closed. Only the front entry's due time is looked
// at, so order is kept: a push due now waits behind a reply due in 500 ms.
bool QuoteSim::Flush(Conn& c, int64_t now)
{
    while (!c.out.empty() && c.out.front().dueMs <= now) {
        Outgoing& o = c.out.front();
        if (o.sending) {
            o.sending();
            // Cleared so that a send resumed after a partial write does not call it again.
            o.sending = nullptr;
        }
        while (o.sent < o.bytes.size()) {
            ssize_t n = send(c.fd, o.bytes.data() + o.sent, o.bytes.size() - o.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                o.sent += static_cast<size_t>(n);
                continue;
            }
            // Not an error: o.sent keeps the place, and Loop asks poll for POLLOUT.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return true;
            return false;
        }
        bool closeAfter = o.closeAfter;
        c.out.pop_front();
        if (closeAfter)
            return false;
    }
    return true;
}

void QuoteSim::Loop()
{
    while (!m_stop) {
        int64_t now = NowMs();
        std::vector<std::pair<uint16_t, std::string>> pushes;
        std::vector<TargetedPush> targeted;
        bool drop;
        {
            // Swapped out so that frames are built unlocked; Frame takes m_lock itself, and
            // holding it there would deadlock.
            std::lock_guard<std::mutex> l(m_lock);
            pushes.swap(m_pushes);
            targeted.swap(m_targetedPushes);
            drop = m_dropAll;
            m_dropAll = false;
        }
        for (auto& c : m_conns) {
            if (drop)
                c->closing = true;
            for (auto& p : pushes) {
                bool ignored;
                Queue(*c, Frame(*c, p.first, p.second, nullptr, ignored), 0, false);
            }
            for (auto& p : targeted) {
                if (p.connection != c->number)
                    continue;
                bool ignored;
                Queue(*c, Frame(*c, p.type, p.body, nullptr, ignored), 0, false);
                c->out.back().sending = std::move(p.sending);
            }
            // A push taken in the same turn as a drop is queued but not sent.
            if (!c->closing && !Flush(*c, now))
                c->closing = true;
        }
        for (auto it = m_conns.begin(); it != m_conns.end();) {
            if ((*it)->closing) {
                close((*it)->fd);
                {
                    std::lock_guard<std::mutex> l(m_lock);
                    m_open.erase((*it)->number);
                }
                it = m_conns.erase(it);
            } else {
                ++it;
            }
        }

        std::vector<pollfd> fds;
        fds.push_back(pollfd {m_listen, POLLIN, 0});
        fds.push_back(pollfd {m_wake[0], POLLIN, 0});
        int timeout = 200;
        for (auto& c : m_conns) {
            short ev = POLLIN;
            if (!c->out.empty()) {
                int64_t wait = c->out.front().dueMs - now;
                // POLLOUT is asked for only when something is due; otherwise a writable socket
                // would make poll return at once, over and over. A frame due in 50 ms shortens the
                // timeout to 50 instead.
                if (wait <= 0)
                    ev |= POLLOUT;
                else if (wait < timeout)
                    timeout = static_cast<int>(wait);
            }
            fds.push_back(pollfd {c->fd, ev, 0});
        }
        int rc = poll(fds.data(), fds.size(), timeout);
        if (rc < 0)
            continue;
        if (fds[1].revents & POLLIN) {
            char drain[64];
            // Empties the pipe, or poll would keep reporting it.
            while (read(m_wake[0], drain, sizeof(drain)) > 0) {}
        }
        now = NowMs();
        // fds[i] belongs to m_conns[i - 2], so the list must not change between building fds and
        // the end of this loop. Closed connections are removed at the top of the next turn, and
        // new ones are added below.
        for (size_t i = 2; i < fds.size(); ++i) {
            Conn& c = *m_conns[i - 2];
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                OnReadable(c);
            if (!c.closing && !Flush(c, now))
                c.closing = true;
        }
        if (fds[0].revents & POLLIN) {
            for (;;) {
                int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0)
                    break;
                int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                auto c = std::make_unique<Conn>();
                c->fd = fd;
                {
                    std::lock_guard<std::mutex> l(m_lock);
                    c->number = ++m_connCount;
                    m_open.insert(c->number);
                }
                m_conns.push_back(std::move(c));
            }
        }
    }
}

} // namespace quotesim
