/*
 * Serves scripted HTTP answers to a client under test. Start binds a loopback port and runs
 * AcceptLoop on its own thread, which hands each connection to a Serve thread; Serve cuts requests
 * out of the byte stream and Answer replies to them. The maps of faults, redirects, pages and
 * files, the request log and the lists of clients and workers are shared under m_mutex, so they
 * can be changed while connections are open. Stop ends the acceptor first, then the workers, and
 * Start can be called again afterwards.
 */
#include "tools/quotesim/HttpSide.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace quotesim {

namespace {

// A send may take only part of the data, so this loops until all is handed over. MSG_NOSIGNAL
// turns a departed client into a false return instead of a SIGPIPE that would end the process.
bool SendAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

bool SendAll(int fd, const std::string& s) { return SendAll(fd, s.data(), s.size()); }

// Only plain names under the folder: a path with "..", an empty part or a backslash is not served.
bool SafeRequestPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    // The raw request text is split, with no percent-decoding: "/a/../b" fails at its second part
    // and "//a" at its first.
    std::stringstream parts(path.substr(1));
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos)
            return false;
    return true;
}

} // namespace

HttpSide::HttpSide(std::string folder) : m_folder(std::move(folder)) {}

HttpSide::~HttpSide() { Stop(); }

bool HttpSide::Start()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return false;
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the system picks a free one, which getsockname reads back below.
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 64) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_stop = false;
    m_acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

void HttpSide::Stop()
{
    // A second call, such as the destructor's after an explicit Stop, finds m_listen at -1 and
    // returns.
    if (m_listen < 0)
        return;
    m_stop = true;
    ::shutdown(m_listen, SHUT_RDWR);
    // Joined before the clients are touched, so no connection can be added after the list has been
    // walked.
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Shutdown wakes workers blocked in recv or send; closing the descriptors is left to
        // Serve.
        for (int fd : m_clients)
            ::shutdown(fd, SHUT_RDWR);
        // Moved out so the joins below run without the lock, which each worker needs on its way
        // out.
        workers.swap(m_workers);
    }
    for (auto& t : workers)
        t.join();
    ::close(m_listen);
    m_listen = -1;
}

void HttpSide::SetFault(const std::string& path, HttpFault fault, int slowDelayMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fault == HttpFault::None)
        m_faults.erase(path);
    else
        m_faults[path] = {fault, slowDelayMs};
}

void HttpSide::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

void HttpSide::SetRedirect(const std::string& path, const std::string& target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_redirects[path] = target;
    // The redirect works through the fault entry, so a later SetFault for the path, or
    // ClearFaults, turns it off while the target stays stored.
    m_faults[path] = {HttpFault::Redirect, 0};
}

void HttpSide::SetPage(const std::string& path, PageHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pages[path] = handler;
}

void HttpSide::SetFile(const std::string& path, std::string bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[path] = std::move(bytes);
}

std::vector<std::string> HttpSide::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void HttpSide::AcceptLoop()
{
    while (!m_stop) {
        pollfd p {m_listen, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clients.push_back(fd);
        m_workers.emplace_back([this, fd] { Serve(fd); });
    }
}

void HttpSide::Serve(int fd)
{
    std::string buffer;
    char chunk[4096];
    while (!m_stop) {
        // Bytes left from the previous turn are examined first, so requests sent back to back are
        // answered in order without waiting for new data.
        size_t end = buffer.find("\r\n\r\n");
        if (end == std::string::npos) {
            pollfd p {fd, POLLIN, 0};
            if (::poll(&p, 1, 100) == 0)
                continue;
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            buffer.append(chunk, size_t(n));
            if (buffer.size() > 65536)
                break;
            continue;
        }
        std::string head = buffer.substr(0, end);
        std::istringstream lines(head);
        std::string method, path, version;
        lines >> method >> path >> version;
        // A body the client sends (POST) is read and dropped.
        size_t bodyLength = 0;
        std::string line;
        while (std::getline(lines, line)) {
            if (line.size() > 15 && strncasecmp(line.c_str(), "content-length:", 15) == 0)
                bodyLength = std::stoul(line.substr(15));
        }
        // Only the head and its blank line go; what follows may already hold part of the body.
        buffer.erase(0, end + 4);
        while (buffer.size() < bodyLength) {
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            buffer.append(chunk, size_t(n));
        }
        buffer.erase(0, std::min(bodyLength, buffer.size()));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Logged before the query is split off, so the entry keeps it, as in "GET /a?x=1".
            m_requests.push_back(method + " " + path);
        }
        size_t q = path.find('?');
        std::string query;
        if (q != std::string::npos) {
            query = path.substr(q + 1);
            path.resize(q);
        }
        Answer(fd, method, path, query);
        if (fd < 0)
            break;
    }
    // Removal and close share one lock, so Stop never shuts down a number that has already been
    // closed and perhaps reused.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        if (*it == fd) {
            m_clients.erase(it);
            break;
        }
    ::close(fd);
}

void HttpSide::Answer(int fd, const std::string& method, const std::string& path, const std::string& query)
{
    HttpFault fault = HttpFault::None;
    int delayMs = 0;
    std::string redirect;
    PageHandler page = nullptr;
    std::string body;
    bool found = false;
    {
        // All settings for the path are copied in one locked step. The waits, the page handler and
        // the sends then run unlocked, so a slow answer holds up no other connection.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_faults.find(path);
        if (it != m_faults.end()) {
            fault = it->second.first;
            delayMs = it->second.second;
        }
        auto r = m_redirects.find(path);
        if (r != m_redirects.end())
            redirect = r->second;
        auto pg = m_pages.find(path);
        if (pg != m_pages.end())
            page = pg->second;
        auto file = m_files.find(path);
        if (file != m_files.end() && (method == "GET" || method == "POST") && fault != HttpFault::NotFound) {
            body = file->second;
            found = true;
        }
    }
    if (fault == HttpFault::Delay) {
        // Sleeps in 10 ms steps so that Stop is noticed; a delay of 25 takes three steps, about 30
        // ms. The path is then answered as if it had no fault.
        for (int waited = 0; waited < delayMs && !m_stop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fault = HttpFault::None;
    }
    // A Redirect fault with no stored target falls through and the path is served normally.
    if (fault == HttpFault::Redirect && !redirect.empty()) {
        SendAll(fd, "HTTP/1.1 302 Found\r\nLocation: " + redirect + "\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // Pages come before stored files and the folder. Of the faults, Delay, Redirect and NotFound
    // act on them; the others have no effect.
    if (page != nullptr && fault != HttpFault::NotFound) {
        auto [status, text] = page(query);
        SendAll(fd, "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Forbidden") +
                        "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(text.size()) +
                        "\r\n\r\n" + text);
        return;
    }
    if (!found && (method == "GET" || method == "POST") && SafeRequestPath(path) && fault != HttpFault::NotFound) {
        std::ifstream in(m_folder + path, std::ios::binary);
        if (in) {
            std::ostringstream all;
            all << in.rdbuf();
            body = all.str();
            found = true;
        }
    }
    if (!found) {
        SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nContent-Type: text/plain\r\n\r\nnot found");
        return;
    }
    // Pages are shown by the program's browser; everything else is a file to store.
    const bool html = path.size() > 5 &&
                      (path.compare(path.size() - 5, 5, ".html") == 0 || path.compare(path.size() - 4, 4, ".htm") == 0);
    std::string head = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") +
                       (html ? "text/html; charset=utf-8" : "application/octet-stream") + "\r\n";
    if (fault != HttpFault::NoLength)
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    else
        head += "Connection: close\r\n";
    head += "\r\n";
    if (!SendAll(fd, head))
        return;
    size_t half = body.size() / 2;
    switch (fault) {
    case HttpFault::None:
    case HttpFault::NotFound:
    case HttpFault::Delay:
    case HttpFault::Redirect: SendAll(fd, body); return;
    // With no length given, the end of the stream is what marks the end of the body, so the
    // shutdown is part of the answer.
    case HttpFault::NoLength:
        SendAll(fd, body);
        ::shutdown(fd, SHUT_RDWR);
        return;
    case HttpFault::Truncated:
        SendAll(fd, body.data(), half);
        ::shutdown(fd, SHUT_RDWR);
        return;
    case HttpFault::CloseMidBody: {
        SendAll(fd, body.data(), half);
        linger l {1, 0}; // a reset, not an orderly end
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::shutdown(fd, SHUT_RDWR);
        return;
    }
    case HttpFault::Slow:
        // A 10000-byte body goes as 4096, 4096 and 1808 bytes, with a pause after the last piece
        // too.
        for (size_t at = 0; at < body.size() && !m_stop; at += 4096) {
            if (!SendAll(fd, body.data() + at, std::min<size_t>(4096, body.size() - at)))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        }
        return;
    case HttpFault::Stalled:
        SendAll(fd, body.data(), half);
        // Incoming bytes are read and dropped, so that a closed connection shows up as recv
        // returning 0; the 50 ms poll lets Stop end the wait.
        while (!m_stop) {
            pollfd p {fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char c;
                if (::recv(fd, &c, 1, 0) <= 0)
                    break;
            }
        }
        ::shutdown(fd, SHUT_RDWR);
        return;
    }
}

} // namespace quotesim
