/*
 * Implements the HTTP part of the WinINet calls over libcurl, plus AfxParseURL, which only splits
 * text and shares no state with the rest. Handles form a chain of session, connection and request,
 * and a child holds its parent by shared pointer. Sending a request builds a Transfer in Start,
 * then Pump runs it on the calling thread until the final headers are in. Reading and seeking call
 * Pump again for body bytes, so nothing moves on the network between calls. Queries, reads and
 * seeks therefore need a successful HttpSendRequestW first. Errors travel through the thread's
 * last error, as callers of this interface expect.
 */
#include "platform/WinInet.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Conversions.h"
#include "platform/LastError.h"
#include "platform/Log.h"
#include "platform/Sync.h"
#include "platform/core/HandleTable.h"

namespace {

using Clock = std::chrono::steady_clock;

// Time-outs in ms; 0 means none.
struct TimeOuts
{
    DWORD connect = 60000;
    DWORD send = 30000;
    DWORD receive = 30000;
};

// Common base of the three handle kinds, which lets the option and close calls accept any of them
// and lets Lookup tell a wrong kind of handle from an unknown one.
struct InetObject : qv::HandleObject
{
    // Copied from parent to child when the child is created. A later change on a session reaches
    // neither its existing connections nor their requests.
    TimeOuts timeOuts;
    bool ClosableByCloseHandle() const override { return false; }
};

struct Session : InetObject
{
    std::string agent;
    DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
    std::string proxy, bypass;
};

// Requests of one connection handle that ask to keep the connection reuse the server's socket:
// their transfers share one connection cache.
struct Connection : InetObject
{
    // Keeps the session's agent and proxy settings alive for Start, even after the session handle
    // has been closed.
    std::shared_ptr<Session> session;
    std::string server, user, password;
    INTERNET_PORT port = 0;
    CURLSH* share = nullptr;
    std::mutex shareMutex;

    // The body runs before the members are destroyed, so shareMutex still exists while
    // curl_share_cleanup runs and may call the lock functions.
    ~Connection()
    {
        if (share)
            curl_share_cleanup(share);
    }
    // Creates the share at the first request that wants it and returns the same one afterwards. It
    // is null if libcurl could not create it; Start then goes on without sharing.
    CURLSH* Share()
    {
        if (!share && (share = curl_share_init())) {
            curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Connection::LockShare);
            curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Connection::UnlockShare);
            curl_share_setopt(share, CURLSHOPT_USERDATA, this);
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        }
        return share;
    }
    // libcurl calls this around its use of the shared connection cache. `self` is the pointer set
    // as CURLSHOPT_USERDATA, so the Connection must stay at one address while the share exists.
    static void LockShare(CURL*, curl_lock_data, curl_lock_access, void* self)
    {
        static_cast<Connection*>(self)->shareMutex.lock();
    }
    static void UnlockShare(CURL*, curl_lock_data, void* self) { static_cast<Connection*>(self)->shareMutex.unlock(); }
};

// One HTTP exchange on a multi handle, driven by the caller's waits, so the body streams in
// bounded memory and every wait is bounded by the receive time-out.
struct Transfer
{
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // Lives here because libcurl keeps only a pointer to the POST data; it must stay unchanged
    // until the easy handle is gone.
    std::string postBody;
    bool followRedirects = true;

    // Status of the latest response, so an interim 100 or a followed 302 shows here until the next
    // status line replaces it.
    long status = 0;
    std::map<std::string, std::string> headers; // of the latest response, names in lower case
    // Set only for the response the caller is to see, not for interim answers or redirects that
    // are being followed.
    bool headersComplete = false;
    std::string body;      // received, not yet read
    size_t bodyOffset = 0; // read so far from `body`
    // Set by OnBody when it refuses data, cleared by Pump just before it resumes the transfer.
    bool paused = false;
    bool done = false;
    // Meaningful only once `done` is set.
    CURLcode result = CURLE_OK;
    // Time of the last header line or body block, moved up to the present at each entry to Pump.
    Clock::time_point lastActivity = Clock::now();
    // Counts the Pump calls that found their data already buffered and room for more. Every
    // sixteenth one lets the network run once, so small reads do not each pay for a perform.
    unsigned readsSincePerform = 0;

    // The order matters: the easy handle leaves the multi handle before either is cleaned up, and
    // the header list goes last because the easy handle refers to it without owning it. Null
    // members are allowed, so a Transfer half built by Start can simply be dropped.
    ~Transfer()
    {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headerList);
    }
    // Bytes received but not yet handed out. With 1000 bytes in `body` and bodyOffset at 300 this
    // is 700.
    size_t Buffered() const { return body.size() - bodyOffset; }
};

struct Request : InetObject
{
    // Declared before `transfer`, hence destroyed after it: the easy handle may use the
    // connection's share and has to be cleaned up before that share is.
    std::shared_ptr<Connection> connection;
    std::string verb, object, referrer, accept;
    DWORD flags = 0;
    // What was sent, kept to ask again from another byte.
    std::string extraHeaders, optional;
    // Held by pointer because the libcurl callbacks keep the Transfer's address. A seek replaces
    // the pointer, not the object's contents.
    std::unique_ptr<Transfer> transfer;
    // Also the offset of the next byte to be read, and the base for relative seeks.
    uint64_t position = 0; // body bytes handed to the caller
    // Status and headers of the answer to HttpSendRequestW, kept apart from the transfer's own.
    // After a seek to byte 400 of a 1000-byte body the new response may be a 206 with a length of
    // 600, while queries still report 200 and 1000.
    long firstStatus = 0;
    std::map<std::string, std::string> firstHeaders;
    bool sent = false;
    // Set by InternetCloseHandle from any thread, or the event tied to the request: a waiting
    // call gives up with ERROR_INTERNET_OPERATION_CANCELLED.
    std::atomic<bool> closed {false};
    std::atomic<HANDLE> cancelEvent {0};

    // Tests the event with a zero wait, so it does not block. Pump asks this on each round, which
    // is how another thread can end a waiting call.
    bool Cancelled() const
    {
        HANDLE e = cancelEvent.load();
        return closed.load() || (e && WaitForSingleObject(e, 0) == WAIT_OBJECT_0);
    }
};

// Beyond this much unread body the transfer pauses until the caller reads.
constexpr size_t kBufferLimit = 1 << 20;

// curl_global_init has to come before the first handle is made. call_once makes threads that send
// their first requests together wait until it has finished.
void EnsureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Utf8(LPCWSTR s) { return s ? QvToUtf8(s) : std::string(); }

// Changes ASCII letters only and ignores the locale, so header names give the same map keys
// everywhere.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Strips both ends and leaves inner blanks alone. Text of nothing but blanks gives an empty
// string, which OnHeader relies on to recognise the line that ends a header block.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Lets a BOOL function set the error and return in one statement.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Translates the result of a finished transfer for the last error. Codes not listed become
// ERROR_INTERNET_INTERNAL_ERROR; time-outs and cancellations that Pump detects itself do not pass
// through here.
DWORD ErrorOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_PEER_FAILED_VERIFICATION: return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SECURE_FAILURE;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// Called by libcurl with one header line at a time, not null-terminated, hence the copy by length.
// It must return the full size, as any other number makes libcurl abort the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string line(data, n);
    t->lastActivity = Clock::now();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after 100 Continue or a redirect): its headers replace the last ones.
        t->headers.clear();
        t->headersComplete = false;
        // The number after the first blank is the status: for "HTTP/1.1 404 Not Found" strtol
        // starts at "404" and stops at the next blank. A line without a blank gives 0.
        size_t sp = line.find(' ');
        t->status = sp == std::string::npos ? 0 : strtol(line.c_str() + sp + 1, nullptr, 10);
        return n;
    }
    std::string trimmed = Trim(line);
    if (trimmed.empty()) {
        // A blank line ends a header block, but the wait goes on if another response will follow.
        // A 302 with a Location header is passed over while redirects are followed; with
        // INTERNET_FLAG_NO_AUTO_REDIRECT the same 302 completes the headers and reaches the
        // caller.
        bool interim = t->status >= 100 && t->status < 200;
        bool redirect =
            t->followRedirects && t->headers.count("location") &&
            (t->status == 301 || t->status == 302 || t->status == 303 || t->status == 307 || t->status == 308);
        if (!interim && !redirect)
            t->headersComplete = true;
        return n;
    }
    // Splits at the first colon, so values may contain colons themselves. A repeated header keeps
    // its last value, and a line without a colon is ignored.
    size_t colon = trimmed.find(':');
    if (colon != std::string::npos)
        t->headers[Lower(Trim(trimmed.substr(0, colon)))] = Trim(trimmed.substr(colon + 1));
    return n;
}

// Takes a block of the body or refuses it whole. The limit is checked before appending, so the
// unread part can pass kBufferLimit by up to one block.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->Buffered() >= kBufferLimit) {
        // Nothing is lost by refusing: libcurl keeps the block and delivers it again once the
        // transfer is resumed.
        t->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Reuses the buffer once all of it has been read. The skip loop in InternetSetFilePointer only
    // advances bodyOffset and depends on this to drop what it passed over.
    if (t->bodyOffset > 0 && t->bodyOffset == t->body.size()) {
        t->body.clear();
        t->bodyOffset = 0;
    }
    t->body.append(data, n);
    t->lastActivity = Clock::now();
    return n;
}

// Drives the transfer until `ready` holds, it ends, or the server is silent longer than the
// receive time-out. False with the last error set on a failure.
// Lets the transfer take what has arrived, without waiting. False on a multi-interface failure.
bool PerformOnce(Transfer& t)
{
    int running = 0;
    if (curl_multi_perform(t.multi, &running) != CURLM_OK)
        return false;
    int left = 0;
    // libcurl reports the end of a transfer and its result code as a message, so the queue is
    // emptied after each perform.
    while (CURLMsg* m = curl_multi_info_read(t.multi, &left)) {
        if (m->msg == CURLMSG_DONE && m->easy_handle == t.easy) {
            t.done = true;
            t.result = m->data.result;
        }
    }
    return true;
}

template <class Ready> bool Pump(const struct Request& r, Transfer& t, DWORD receiveTimeout, Ready ready)
{
    // Restarts the silence clock, so time the caller spent between two calls is not held against
    // the server.
    t.lastActivity = Clock::now();
    // While the caller reads what is buffered, the transfer keeps receiving: otherwise the
    // network would wait each time until the buffer has been read empty.
    if (!t.done && !t.paused && t.headersComplete && t.Buffered() < kBufferLimit / 2 && ready() &&
        (++t.readsSincePerform & 15) == 0)
        PerformOnce(t);
    // The order of the checks is the contract: cancellation wins over everything, and data already
    // buffered is delivered before an error of the transfer is reported. True can also mean that
    // the transfer ended well without `ready` ever holding, so callers must test their condition
    // again.
    for (;;) {
        if (r.Cancelled()) {
            SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
            return false;
        }
        if (ready())
            return true;
        if (t.done) {
            if (t.result != CURLE_OK) {
                SetLastError(ErrorOf(t.result));
                return false;
            }
            return true;
        }
        // Resumed only once half the buffer is read: resuming after every small read would
        // pause and resume the transfer for each block.
        if (t.paused && t.Buffered() < kBufferLimit / 2) {
            // Cleared before the call because curl_easy_pause may deliver the held block at once,
            // and OnBody may then set the flag again.
            t.paused = false;
            curl_easy_pause(t.easy, CURLPAUSE_CONT);
        }
        int running = 0;
        if (curl_multi_perform(t.multi, &running) != CURLM_OK) {
            SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
            return false;
        }
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(t.multi, &left)) {
            if (m->msg == CURLMSG_DONE && m->easy_handle == t.easy) {
                t.done = true;
                t.result = m->data.result;
            }
        }
        // Goes back to the top without waiting, where cancellation, data and end are judged in the
        // usual order.
        if (ready() || t.done)
            continue;
        // Measures silence, not total time: a long download goes on as long as some bytes arrive
        // within each interval. Both 0 and 0xFFFFFFFF switch the limit off.
        if (receiveTimeout && receiveTimeout != 0xFFFFFFFFu &&
            Clock::now() - t.lastActivity > std::chrono::milliseconds(receiveTimeout)) {
            SetLastError(ERROR_INTERNET_TIMEOUT);
            return false;
        }
        // Returns early when a socket becomes active. The 20 ms cap bounds how long a cancellation
        // or an expired time-out can go unnoticed during this wait.
        curl_multi_poll(t.multi, nullptr, 0, 20, nullptr);
    }
}

// The returned pointer keeps the object alive for the whole call, even if another thread closes
// the handle meanwhile. On null the last error is already set: a session handle given where a
// request is needed yields the wrong-type error, an unknown one ERROR_INVALID_HANDLE.
template <class T> std::shared_ptr<T> Lookup(HINTERNET h)
{
    auto o = qv::HandleTable::Instance().GetAs<T>(h);
    if (!o) {
        if (qv::HandleTable::Instance().GetAs<InetObject>(h))
            SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        else
            SetLastError(ERROR_INVALID_HANDLE);
    }
    return o;
}

// Starts the request's exchange, from byte `from` of the body when it is not 0.
std::unique_ptr<Transfer> Start(Request& r, uint64_t from)
{
    // This only sets up the exchange and adds it to its multi handle; Pump does the driving. Null
    // means the setup failed, and the last error is then left to the caller.
    EnsureCurl();
    auto t = std::make_unique<Transfer>();
    Connection& c = *r.connection;
    const Session& s = *c.session;
    t->followRedirects = !(r.flags & INTERNET_FLAG_NO_AUTO_REDIRECT);
    t->multi = curl_multi_init();
    t->easy = curl_easy_init();
    if (!t->multi || !t->easy)
        return nullptr;
    bool secure = r.flags & INTERNET_FLAG_SECURE;
    std::string host = c.server;
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    std::string object = r.object.empty() ? "/" : r.object;
    if (object.front() != '/')
        object = "/" + object;
    // Without a port of its own the connection follows the request's secure flag, so one
    // connection handle can serve both schemes at their default ports.
    INTERNET_PORT port = c.port != INTERNET_INVALID_PORT_NUMBER
                             ? c.port
                             : (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    std::string url = std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) + object;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, so a server cannot send the transfer on to a
    // different protocol.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t->followRedirects ? 1L : 0L);
    // An eleventh redirect ends the transfer, which ErrorOf reports as ERROR_HTTP_REDIRECT_FAILED.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    if (!s.agent.empty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, s.agent.c_str());
    // PRECONFIG leaves libcurl to the environment's proxy settings, the system's here.
    if (s.accessType == INTERNET_OPEN_TYPE_DIRECT) {
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    } else if (s.accessType == INTERNET_OPEN_TYPE_PROXY) {
        curl_easy_setopt(e, CURLOPT_PROXY, s.proxy.c_str());
        if (!s.bypass.empty())
            curl_easy_setopt(e, CURLOPT_NOPROXY, s.bypass.c_str());
    }
    // For 0 and 0xFFFFFFFF nothing is set, which leaves libcurl's own connect limit in force.
    if (r.timeOuts.connect && r.timeOuts.connect != 0xFFFFFFFFu)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(r.timeOuts.connect));
    // Each transfer has a multi handle of its own, whose connection cache ends with it. The share
    // is what carries an open socket over to the next request.
    if (r.flags & INTERNET_FLAG_KEEP_CONNECTION) {
        if (CURLSH* share = r.connection->Share())
            curl_easy_setopt(e, CURLOPT_SHARE, share);
    }
    if (!c.user.empty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, c.user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, c.password.c_str());
    }
    std::string verb = r.verb.empty() ? "GET" : r.verb;
    if (verb == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The copy separates the running transfer from the request, whose `optional` a later send
        // overwrites. The size is given explicitly because the data may contain zero bytes.
        t->postBody = r.optional;
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postBody.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, long(t->postBody.size()));
    } else if (verb == "HEAD") {
        // Tells libcurl to expect no body. Sent as a mere custom verb, HEAD would leave it waiting
        // for the announced length.
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (verb != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.c_str());
    }
    if (!r.referrer.empty())
        curl_easy_setopt(e, CURLOPT_REFERER, r.referrer.c_str());
    // Nothing is cached on this side; the reload flags ask the proxies in between likewise.
    if (r.flags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE))
        t->headerList = curl_slist_append(t->headerList, "Cache-Control: no-cache");
    t->headerList =
        curl_slist_append(t->headerList, ("Accept: " + (r.accept.empty() ? std::string("*/*") : r.accept)).c_str());
    if (!(r.flags & INTERNET_FLAG_KEEP_CONNECTION))
        t->headerList = curl_slist_append(t->headerList, "Connection: close");
    // Splits the caller's header block at CRLF. "A: 1\r\nB: 2\r\n" gives "A: 1" from 0 to 4, then
    // "B: 2" from 6 to 10, and stops at 12, the end. Empty lines are dropped, and a last line
    // without CRLF still counts.
    size_t start = 0;
    while (start < r.extraHeaders.size()) {
        size_t end = r.extraHeaders.find("\r\n", start);
        std::string line =
            Trim(r.extraHeaders.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!line.empty())
            t->headerList = curl_slist_append(t->headerList, line.c_str());
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    // An open range asks for everything from that byte on, for example "Range: bytes=400-".
    if (from > 0)
        t->headerList = curl_slist_append(t->headerList, ("Range: bytes=" + std::to_string(from) + "-").c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
    if (curl_multi_add_handle(t->multi, e) != CURLM_OK)
        return nullptr;
    return t;
}

bool WaitForHeaders(Request& r, Transfer& t)
{
    if (!Pump(r, t, r.timeOuts.receive, [&] { return t.headersComplete; }))
        return false;
    // Pump also succeeds when the transfer ends without an error, so an end without complete
    // headers has to be caught here.
    if (!t.headersComplete) {
        SetLastError(ERROR_HTTP_INVALID_SERVER_RESPONSE);
        return false;
    }
    return true;
}

// Accepts plain decimal digits only, with no sign or blanks, and writes `out` only on success.
// Nineteen digits are the most that fit into 64 bits whatever they are; twenty could overflow.
bool ParseLength(const std::string& text, uint64_t& out)
{
    if (text.empty() || text.size() > 19)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    out = v;
    return true;
}

} // namespace

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD)
{
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
        accessType != INTERNET_OPEN_TYPE_PROXY) {
        QvLog("InternetOpen: access type %u is not offered", accessType);
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A named proxy is required with this type; the other two types do not use the name.
    if (accessType == INTERNET_OPEN_TYPE_PROXY && (!proxy || !*proxy)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The transfer library is opened by the first transfer (Start), not by the session: a
    // program opens its session at start and transfers later.
    auto s = std::make_shared<Session>();
    s->agent = Utf8(agent);
    s->accessType = accessType;
    s->proxy = Utf8(proxy);
    s->bypass = Utf8(proxyBypass);
    return qv::HandleTable::Instance().Add(s);
}

HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName, INTERNET_PORT serverPort, LPCWSTR userName,
                           LPCWSTR password, DWORD service, DWORD, DWORD_PTR)
{
    auto s = Lookup<Session>(session);
    if (!s)
        return 0;
    if (service != INTERNET_SERVICE_HTTP) {
        QvLog("InternetConnect: service %u is not offered, only HTTP", service);
        SetLastError(ERROR_INTERNET_INVALID_OPERATION);
        return 0;
    }
    // Nothing is contacted here. The name is only stored, and a host that does not resolve shows
    // up when a request is sent.
    std::string server = Utf8(serverName);
    // A host name or address only: anything that would change the request's target is refused.
    if (server.empty() || server.find_first_of("/?#@ \t\r\n\\") != std::string::npos) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return 0;
    }
    auto c = std::make_shared<Connection>();
    c->session = s;
    c->timeOuts = s->timeOuts;
    c->server = server;
    c->port = serverPort;
    c->user = Utf8(userName);
    c->password = Utf8(password);
    return qv::HandleTable::Instance().Add(c);
}

HINTERNET HttpOpenRequestW(HINTERNET connect, LPCWSTR verb, LPCWSTR objectName, LPCWSTR, LPCWSTR referrer,
                           LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR)
{
    auto c = Lookup<Connection>(connect);
    if (!c)
        return 0;
    auto r = std::make_shared<Request>();
    r->connection = c;
    r->timeOuts = c->timeOuts;
    // A missing or empty verb means GET. Other verbs are kept as written, and Start compares them
    // with their case.
    r->verb = verb && *verb ? Utf8(verb) : "GET";
    r->object = Utf8(objectName);
    // A blank or line break would end the target early in the request line, so such names are
    // refused rather than escaped.
    if (r->object.find_first_of(" \t\r\n") != std::string::npos) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return 0;
    }
    r->referrer = Utf8(referrer);
    if (acceptTypes)
        for (LPCWSTR* a = acceptTypes; *a; ++a)
            r->accept += (r->accept.empty() ? "" : ", ") + Utf8(*a);
    r->flags = flags;
    return qv::HandleTable::Instance().Add(r);
}

BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength)
{
    auto r = Lookup<Request>(request);
    if (!r)
        return FALSE;
    // A request may be sent again: headers and body are replaced, and assigning the new transfer
    // destroys the one before.
    r->extraHeaders.clear();
    if (headers) {
        // A length of -1 marks a null-terminated string; otherwise it counts characters.
        int n = headersLength == DWORD(-1) ? -1 : int(headersLength);
        r->extraHeaders = QvToUtf8(headers, n);
    }
    r->optional.assign(static_cast<const char*>(optional), optional ? optionalLength : 0);
    r->transfer = Start(*r, 0);
    r->position = 0;
    // Stays false until the headers are in, so queries, reads and seeks after a failed send are
    // refused.
    r->sent = false;
    if (!r->transfer)
        return Fail(ERROR_INTERNET_INTERNAL_ERROR);
    if (!WaitForHeaders(*r, *r->transfer)) {
        // Saved first, because tearing down the transfer may change the last error.
        DWORD err = GetLastError();
        r->transfer.reset();
        return Fail(err);
    }
    r->firstStatus = r->transfer->status;
    r->firstHeaders = r->transfer->headers;
    r->sent = true;
    return TRUE;
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD)
{
    auto r = Lookup<Request>(request);
    if (!r)
        return FALSE;
    if (!bufferLength)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!r->sent)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // The flag selects a binary DWORD; otherwise the value is written as UTF-16 text. The low 16
    // bits of the level name the item.
    bool number = infoLevel & HTTP_QUERY_FLAG_NUMBER;
    std::string value;
    switch (infoLevel & 0xFFFF) {
    case HTTP_QUERY_STATUS_CODE: value = std::to_string(r->firstStatus); break;
    case HTTP_QUERY_CONTENT_LENGTH: {
        auto it = r->firstHeaders.find("content-length");
        if (it == r->firstHeaders.end())
            return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
        value = it->second;
        break;
    }
    default:
        QvLog("HttpQueryInfo: info level %u is not offered", infoLevel & 0xFFFF);
        return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST);
    }
    if (number) {
        if (*bufferLength < sizeof(DWORD)) {
            *bufferLength = sizeof(DWORD);
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        // Both kinds of value go through the same parser. A length of 5000000000 is a valid number
        // but does not fit a DWORD, so it fails here while the text form still delivers it.
        uint64_t v = 0;
        if (!ParseLength(value, v) || v > 0xFFFFFFFFu)
            return Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
        DWORD d = DWORD(v);
        memcpy(buffer, &d, sizeof d);
        *bufferLength = sizeof d;
        return TRUE;
    }
    std::u16string text(value.begin(), value.end()); // header values here are ASCII digits
    // The needed size includes the terminator, the size reported on success does not: "200" needs
    // 8 bytes and reports 6.
    DWORD need = DWORD((text.size() + 1) * sizeof(char16_t));
    if (!buffer || *bufferLength < need) {
        *bufferLength = need;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    memcpy(buffer, text.c_str(), need);
    *bufferLength = DWORD(text.size() * sizeof(char16_t));
    return TRUE;
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead)
{
    // Cleared before any check, so a failed read also leaves a count of 0.
    if (numberOfBytesRead)
        *numberOfBytesRead = 0;
    auto r = Lookup<Request>(file);
    if (!r)
        return FALSE;
    if (!numberOfBytesRead || (!buffer && numberOfBytesToRead))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!r->sent || !r->transfer)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    Transfer& t = *r->transfer;
    if (numberOfBytesToRead == 0)
        return TRUE;
    // May return true with nothing buffered, when the body has ended. The read then succeeds with
    // 0 bytes, which is the caller's sign of the end.
    if (!Pump(*r, t, r->timeOuts.receive, [&] { return t.Buffered() > 0; }))
        return FALSE;
    // Hands out what is there rather than waiting to fill the buffer. Callers have to go on
    // reading until they get 0 bytes.
    size_t n = std::min<size_t>(numberOfBytesToRead, t.Buffered());
    memcpy(buffer, t.body.data() + t.bodyOffset, n);
    t.bodyOffset += n;
    if (t.bodyOffset == t.body.size()) {
        t.body.clear();
        t.bodyOffset = 0;
    }
    r->position += n;
    *numberOfBytesRead = DWORD(n);
    return TRUE;
}

DWORD InternetSetFilePointer(HINTERNET file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod, DWORD_PTR)
{
    auto r = Lookup<Request>(file);
    if (!r)
        return INVALID_SET_FILE_POINTER;
    if (!r->sent || !r->transfer) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high part the two halves form one 64-bit number, and the low half goes through
    // uint32_t so that its top bit is not spread over the high one: high 1 and low 0 give
    // 4294967296. Without it the low part is signed, and -100 moves back.
    int64_t distance =
        distanceToMoveHigh ? (int64_t(*distanceToMoveHigh) << 32) | uint32_t(distanceToMove) : int64_t(distanceToMove);
    int64_t target;
    if (moveMethod == FILE_BEGIN)
        target = distance;
    else if (moveMethod == FILE_CURRENT)
        target = int64_t(r->position) + distance;
    else {
        // The end is not known for certain before the body has arrived.
        QvLog("InternetSetFilePointer: only from the start or the current position");
        SetLastError(ERROR_INTERNET_INVALID_OPERATION);
        return INVALID_SET_FILE_POINTER;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    uint64_t to = uint64_t(target);
    // Moving to the current position costs no request, which makes a relative move by 0 a cheap
    // way to ask for the position.
    if (to != r->position) {
        // Ask again for the rest from that byte; a server that ignores the range sends it all,
        // and the bytes before it are skipped here.
        auto t = Start(*r, to);
        if (!t) {
            SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
            return INVALID_SET_FILE_POINTER;
        }
        // The new exchange stays in `t` until it has proved usable. Failures up to that point
        // leave the request's present transfer and position untouched, so reading can go on from
        // there.
        if (!WaitForHeaders(*r, *t))
            return INVALID_SET_FILE_POINTER;
        uint64_t skip = 0;
        if (t->status == HTTP_STATUS_PARTIAL_CONTENT) {
            // Content-Range must start where asked; anything else would splice the wrong bytes.
            auto it = t->headers.find("content-range");
            std::string expect = "bytes " + std::to_string(to) + "-";
            if (it == t->headers.end() || it->second.rfind(expect, 0) != 0) {
                QvLog("InternetSetFilePointer: the server resumed elsewhere than asked");
                SetLastError(ERROR_INTERNET_INVALID_OPERATION);
                return INVALID_SET_FILE_POINTER;
            }
        } else if (t->status == r->firstStatus && t->status == HTTP_STATUS_OK) {
            // The whole body is coming again, so for a target of 400 the first 400 bytes are read
            // and dropped. This is accepted only if the first answer was also a 200.
            skip = to;
        } else {
            // Other answers cannot be continued from, such as a 416 for a start beyond the end.
            SetLastError(ERROR_INTERNET_INVALID_OPERATION);
            return INVALID_SET_FILE_POINTER;
        }
        while (skip > 0) {
            Transfer& tr = *t;
            if (!Pump(*r, tr, r->timeOuts.receive, [&] { return tr.Buffered() > 0; }))
                return INVALID_SET_FILE_POINTER;
            if (tr.Buffered() == 0) { // the body ended before the position
                SetLastError(ERROR_INTERNET_INVALID_OPERATION);
                return INVALID_SET_FILE_POINTER;
            }
            // Drops at most what is buffered and at most what is left to skip, so the first byte
            // wanted stays in the buffer for the next read.
            size_t n = size_t(std::min<uint64_t>(skip, tr.Buffered()));
            tr.bodyOffset += n;
            skip -= n;
        }
        r->transfer = std::move(t);
        r->position = to;
    }
    if (distanceToMoveHigh)
        *distanceToMoveHigh = LONG(r->position >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER, as at byte 4294967295.
    // A caller tells the two apart by the last error, so success has to clear it.
    SetLastError(ERROR_SUCCESS);
    return DWORD(r->position & 0xFFFFFFFFu);
}

BOOL InternetSetOptionW(HINTERNET internet, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    auto o = Lookup<InetObject>(internet);
    if (!o)
        return FALSE;
    // The option is judged before the buffer, so an unknown one is reported as such whatever the
    // buffer holds.
    DWORD* slot = nullptr;
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: slot = &o->timeOuts.connect; break;
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT: slot = &o->timeOuts.send; break;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: slot = &o->timeOuts.receive; break;
    default: QvLog("InternetSetOption: option %u is not offered", option); return Fail(ERROR_INTERNET_INVALID_OPTION);
    }
    if (!buffer || bufferLength < sizeof(DWORD))
        return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
    // Takes effect on this object alone. The receive limit is picked up by the next call that
    // waits, the connect limit by the next exchange that Start sets up.
    memcpy(slot, buffer, sizeof(DWORD));
    return TRUE;
}

BOOL InternetQueryOptionW(HINTERNET internet, DWORD option, LPVOID buffer, LPDWORD bufferLength)
{
    auto o = Lookup<InetObject>(internet);
    if (!o)
        return FALSE;
    DWORD value;
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: value = o->timeOuts.connect; break;
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT: value = o->timeOuts.send; break;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: value = o->timeOuts.receive; break;
    default: QvLog("InternetQueryOption: option %u is not offered", option); return Fail(ERROR_INTERNET_INVALID_OPTION);
    }
    if (!bufferLength)
        return Fail(ERROR_INVALID_PARAMETER);
    // A null or short buffer is answered with the needed size, so callers can ask for it first.
    if (!buffer || *bufferLength < sizeof(DWORD)) {
        *bufferLength = sizeof(DWORD);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    memcpy(buffer, &value, sizeof value);
    *bufferLength = sizeof value;
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET internet)
{
    // Any of the three kinds may be closed. A child still open keeps its parent object alive, so
    // closing a session does not break its connections.
    if (!qv::HandleTable::Instance().GetAs<InetObject>(internet))
        return Fail(ERROR_INVALID_HANDLE);
    // A call of another thread still working on the request ends at its next look.
    if (auto r = qv::HandleTable::Instance().GetAs<Request>(internet))
        r->closed = true;
    // Comes after `closed` is set, because the request is found through this handle. A call still
    // running holds its own pointer, and the object lasts until that call returns.
    qv::HandleTable::Instance().Remove(internet);
    return TRUE;
}

BOOL QvInternetSetCancelEvent(HINTERNET request, HANDLE event)
{
    auto r = Lookup<Request>(request);
    if (!r)
        return FALSE;
    // Only the handle is stored, so the event must stay valid while it is set here. A null event
    // removes the tie.
    r->cancelEvent = event;
    return TRUE;
}

// ---- AfxParseURL ----

BOOL AfxParseURL(LPCWSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port)
{
    // Cleared first and filled only at the very end, so on failure the caller sees an unknown
    // service, empty strings and port 0.
    serviceType = AFX_INET_SERVICE_UNK;
    server.Empty();
    object.Empty();
    port = 0;
    if (!url)
        return FALSE;
    std::u16string s(url);
    size_t b = s.find_first_not_of(u" \t");
    size_t e = s.find_last_not_of(u" \t\r\n");
    if (b == std::u16string::npos)
        return FALSE;
    s = s.substr(b, e - b + 1);
    size_t colon = s.find(u':');
    if (colon == std::u16string::npos || colon == 0)
        return FALSE;
    // The scheme is lowered while its characters are checked, so "HTTP" finds the entry "http".
    std::u16string scheme;
    for (char16_t c : s.substr(0, colon)) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
              c == u'-' || c == u'.'))
            return FALSE;
        scheme += (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
    }
    struct Known
    {
        const char16_t* name;
        DWORD service;
        INTERNET_PORT port;
    };
    static const Known known[] = {
        {u"http", AFX_INET_SERVICE_HTTP, 80},     {u"https", AFX_INET_SERVICE_HTTPS, 443},
        {u"ftp", AFX_INET_SERVICE_FTP, 21},       {u"gopher", AFX_INET_SERVICE_GOPHER, 70},
        {u"file", AFX_INET_SERVICE_FILE, 0},      {u"mailto", AFX_INET_SERVICE_MAILTO, 0},
        {u"news", AFX_INET_SERVICE_NEWS, 0},      {u"nntp", AFX_INET_SERVICE_NNTP, 119},
        {u"telnet", AFX_INET_SERVICE_TELNET, 23}, {u"wais", AFX_INET_SERVICE_WAIS, 210},
    };
    const Known* k = nullptr;
    for (const Known& x : known)
        if (scheme == x.name)
            k = &x;
    if (!k)
        return FALSE;
    std::u16string rest = s.substr(colon + 1);
    if (rest.rfind(u"//", 0) != 0)
        return FALSE;
    rest = rest.substr(2);
    size_t slash = rest.find_first_of(u"/?#");
    std::u16string authority = rest.substr(0, slash);
    std::u16string path = slash == std::u16string::npos ? std::u16string(u"/") : rest.substr(slash);
    if (path.front() != u'/')
        path = u"/" + path;
    // Drops a user name and password. The last @ counts, so one inside the password does not cut
    // the host short.
    size_t at = authority.rfind(u'@');
    if (at != std::u16string::npos)
        authority = authority.substr(at + 1);
    std::u16string host = authority;
    INTERNET_PORT p = k->port;
    size_t portColon = authority.rfind(u':');
    size_t bracket = authority.rfind(u']');
    // A colon counts as the port separator only behind a closing bracket, if there is one.
    // "[::1]:8080" splits into "[::1]" and 8080, while in "[::1]" the last colon lies inside the
    // address and the default port stays.
    if (portColon != std::u16string::npos && (bracket == std::u16string::npos || portColon > bracket)) {
        host = authority.substr(0, portColon);
        std::u16string digits = authority.substr(portColon + 1);
        // "host:" with nothing after the colon keeps the scheme's default port.
        if (!digits.empty()) {
            uint32_t v = 0;
            for (char16_t c : digits) {
                // Testing `v` before the next digit keeps it far from overflow, however long the
                // text is. "70000" passes the loop and is refused by the range check after it.
                if (c < u'0' || c > u'9' || v > 65535)
                    return FALSE;
                v = v * 10 + uint32_t(c - u'0');
            }
            if (v == 0 || v > 65535)
                return FALSE;
            p = INTERNET_PORT(v);
        }
    }
    if (host.empty() && k->service != AFX_INET_SERVICE_FILE)
        return FALSE;
    serviceType = k->service;
    server = CString(host.c_str());
    object = CString(path.c_str());
    port = p;
    return TRUE;
}
