#pragma once
// quotesim's HTTP side: an HTTP/1.1 server on a second loopback port for what the program
// downloads (the update manifest and files, after-hours files, pages). GET and POST serve the
// files of one folder by their path; faults are scripted per path so tests see every way a
// transfer can go wrong. One thread accepts, one thread per connection answers.
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quotesim {

enum class HttpFault
{
    None,
    NotFound,     // 404 whatever is there
    Truncated,    // Content-Length of the whole file, half the body, then close
    NoLength,     // no Content-Length: the body ends with the connection
    Slow,         // the body in 4 KiB pieces, slowDelayMs apart
    Stalled,      // headers and half the body, then silence until the client leaves
    CloseMidBody, // headers and half the body, then the connection is reset
    Delay,        // the whole answer after slowDelayMs
    Redirect,     // 302 to the path given with SetRedirect
};

class HttpSide
{
public:
    // folder: the served folder on disk (UTF-8); a request path names a file under it.
    explicit HttpSide(std::string folder);
    ~HttpSide();
    HttpSide(const HttpSide&) = delete;
    HttpSide& operator=(const HttpSide&) = delete;

    bool Start(); // 127.0.0.1 on an ephemeral port; false when nothing can be bound
    void Stop();
    uint16_t Port() const { return m_port; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

    // A fault for every request of that path ("/Patchwell/x.dll"); None clears it.
    void SetFault(const std::string& path, HttpFault fault, int slowDelayMs = 20);
    void ClearFaults();
    // A 302 from path to target (a path of this side or a whole address).
    void SetRedirect(const std::string& path, const std::string& target);
    // Pages answered by code rather than from the folder (the maker's account pages): the
    // handler gets the query after "?" and returns the status and the body.
    using PageHandler = std::function<std::pair<int, std::string>(const std::string& query)>;
    void SetPage(const std::string& path, PageHandler handler);
    // A file served from memory at path (before the folder's), under the same faults.
    void SetFile(const std::string& path, std::string bytes);
    // "POST /Patchwell/Patchwell.ini" for each request so far.
    std::vector<std::string> Requests() const;

private:
    void AcceptLoop();
    void Serve(int fd);
    void Answer(int fd, const std::string& method, const std::string& path, const std::string& query = {});

    std::string m_folder;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop {false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::vector<int> m_clients;
    std::map<std::string, std::pair<HttpFault, int>> m_faults;
    std::map<std::string, std::string> m_redirects;
    std::map<std::string, PageHandler> m_pages;
    std::map<std::string, std::string> m_files;
    std::vector<std::string> m_requests;
};

} // namespace quotesim
