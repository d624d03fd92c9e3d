// The WinINet subset against a real HTTP server on loopback: status and Content-Length as the
// download code queries them, the body streamed in blocks, a resumed read from a byte (Range,
// and a server that ignores ranges), a silent server ending in ERROR_INTERNET_TIMEOUT, the
// system proxy of the environment, and the URL parser the callers split addresses with.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Conversions.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Sync.h"
#include "platform/WinInet.h"

namespace {

// Makes a body whose bytes show their position. Bytes 0, 1 and 2 are 0, 7 and 14; the i / 251 term
// shifts each further block of 251, so byte 251 is 1 and not 0 again. Data read from a wrong
// offset therefore fails the comparison. A shorter pattern equals the start of a longer one, which
// the 3000-byte checks rely on.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + i / 251) % 251);
    return s;
}

// A small HTTP/1.1 server: one thread per connection, one request per connection.
class HttpServer
{
public:
    // The port is left at 0, so the system picks a free one and getsockname tells which. The
    // socket listens before the thread starts, so a client may connect as soon as the constructor
    // returns.
    HttpServer()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, (sockaddr*)&a, sizeof a);
        listen(m_listen, 16);
        socklen_t len = sizeof a;
        getsockname(m_listen, (sockaddr*)&a, &len);
        m_port = ntohs(a.sin_port);
        m_accept = std::thread([this] { AcceptLoop(); });
    }
    ~HttpServer()
    {
        // Set before the sockets are shut down, so that a thread woken by the shutdown sees it and
        // leaves its loop.
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
        // Joined before m_workers is touched: after this no new connection or worker can appear.
        m_accept.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Ends the recv a worker may be blocked in, for example on a "/silent" path; otherwise
            // the joins below could wait for ever.
            for (int fd : m_open)
                shutdown(fd, SHUT_RDWR);
            workers.swap(m_workers);
        }
        for (auto& t : workers) // each takes the lock to leave, so it is not held here
            t.join();
    }
    INTERNET_PORT Port() const { return m_port; }
    // Counts connections, not requests; a kept connection carries several requests but counts
    // once.
    int Accepted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_accepted;
    }
    // Returns a copy taken under the lock, so the caller can search it while workers go on adding.
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void AcceptLoop()
    {
        while (!m_stop) {
            int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                break;
            // Held over both additions, so the destructor and the workers see the socket and its
            // thread together.
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_accepted;
            m_open.push_back(fd);
            m_workers.emplace_back([this, fd] { Serve(fd); });
        }
    }
    void Serve(int fd)
    {
        char buf[2048];
        // "/keep/" answers with the connection kept open and waits for the next request.
        while (ServeOne(fd)) {}
        // Closing only the sending side marks the end of the body for the client. The server then
        // reads until the client closes too, because closing with unread input could reset the
        // connection and lose data still on its way.
        shutdown(fd, SHUT_WR);
        while (recv(fd, buf, sizeof buf, 0) > 0) {}
        std::lock_guard<std::mutex> lock(m_mutex);
        // Removed and closed under one lock, so the destructor cannot shut down a descriptor
        // number that has already been given to another socket.
        std::erase(m_open, fd);
        close(fd);
    }
    // Answers one request and returns true if the connection stays open for another. The path
    // alone selects the behaviour, and tests pick a server fault by the path they ask for.
    bool ServeOne(int fd)
    {
        std::string req;
        char buf[2048];
        // A request may arrive in pieces, so reading goes on to the blank line that ends the
        // headers. A body is not waited for.
        while (req.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            req.append(buf, size_t(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before the answer is sent, so a client that has its answer also finds its
            // request in the list. A connection that closes without sending anything adds an empty
            // entry.
            m_requests.push_back(req);
        }
        std::string line = req.substr(0, req.find("\r\n"));
        // The path is what stands between the first two spaces: "GET /data/x HTTP/1.1" gives
        // "/data/x".
        std::string path = line.substr(line.find(' ') + 1);
        path = path.substr(0, path.find(' '));
        if (path.rfind("http://", 0) == 0) // a proxy's request line
            path = path.substr(path.find('/', 7));
        size_t from = 0;
        size_t r = req.find("Range: bytes=");
        // The header text is 13 characters long, and strtoul stops at the dash: "bytes=1024-"
        // gives 1024.
        if (r != std::string::npos)
            from = strtoul(req.c_str() + r + 13, nullptr, 10);
        std::string out;
        const std::string data = Pattern(5000);
        bool keep = false;
        if (req.empty())
            return false;
        if (path.rfind("/silent", 0) == 0) {
            // Sends nothing and discards input until the client closes or the destructor shuts the
            // socket down.
            while (!m_stop && recv(fd, buf, sizeof buf, 0) > 0) {}
        } else if (path.rfind("/stall", 0) == 0) {
            // Promises 5000 bytes, sends 1000 and then holds the connection open, so the client
            // waits for the rest.
            out = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + data.substr(0, 1000);
            send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            out.clear();
            while (!m_stop && recv(fd, buf, sizeof buf, 0) > 0) {}
        } else if (path == "/short") {
            // Unlike the stalled case, the connection closes after 3000 of the promised 5000
            // bytes, so the client can tell that the body is cut off.
            out = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + data.substr(0, 3000);
        } else if (path.rfind("/keep/", 0) == 0) {
            keep = true;
            out = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + data;
        } else if (path.rfind("/data/", 0) == 0 && r != std::string::npos) {
            // From byte 1024 the length is 5000 - 1024 = 3976 and the range reads
            // "1024-4999/5000".
            out = "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(data.size() - from) +
                  "\r\nContent-Range: bytes " + std::to_string(from) + "-4999/5000\r\nConnection: close\r\n\r\n" +
                  data.substr(from);
        } else if (path.rfind("/data/", 0) == 0 || path.rfind("/norange/", 0) == 0) {
            out = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + data;
        } else if (path == "/nolength") {
            // Without a length, only the close of the connection ends the body.
            out = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + data.substr(0, 3000);
        } else if (path == "/moved") {
            out = "HTTP/1.1 302 Found\r\nLocation: /data/x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            out = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
        }
        size_t sent = 0;
        while (sent < out.size()) {
            // send may take only part of the data, so the loop goes on from what was taken.
            // MSG_NOSIGNAL turns a client that has gone away into an error return instead of a
            // signal that would end the test program.
            ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        return keep;
    }

    int m_listen = -1;
    INTERNET_PORT m_port = 0;
    // Atomic because the server's threads read it without holding the mutex.
    std::atomic<bool> m_stop {false};
    std::thread m_accept;
    // Guards the workers, open sockets, recorded requests and connection count, which the server's
    // threads and the test's thread share.
    std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    // Sockets still being served. The destructor needs them to wake workers blocked in recv.
    std::vector<int> m_open;
    std::vector<std::string> m_requests;
    int m_accepted = 0;
};

// The handles a download opens, as the program's downloaders open them.
struct Download
{
    HINTERNET session = 0, connect = 0, request = 0;
    // Opens session, connection and request, each from the handle before it. Nothing is checked
    // here; tests assert on the request handle or on the send. The send is left to the test so
    // that it can set options first.
    Download(INTERNET_PORT port, const char16_t* path, DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG,
             const char16_t* verb = u"GET")
    {
        session = InternetOpenW(u"vlm_http_data_req", accessType, nullptr, nullptr, 0);
        connect = InternetConnectW(session, u"127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        // The list of accepted types ends with a null pointer.
        LPCWSTR accept[] = {u"*/*", nullptr};
        request = HttpOpenRequestW(connect, verb, path, nullptr, nullptr, accept, 0x84400000u, 0);
    }
    // Closes in the reverse order of opening. A test that has closed the request itself must set
    // the member to 0.
    ~Download()
    {
        InternetCloseHandle(request);
        InternetCloseHandle(connect);
        InternetCloseHandle(session);
    }
    CString Query(DWORD level)
    {
        WCHAR buf[16] = {};
        // The length is in bytes: 32 here, room for 15 characters and the zero.
        DWORD len = sizeof buf;
        if (!HttpQueryInfoW(request, level, buf, &len, nullptr))
            return u"<none>";
        return CString(buf);
    }
    // A failed read and the end of the body both stop the loop, so the caller learns of a failure
    // only from the size or content. Tests that must tell the two apart run their own loop.
    std::string ReadAll()
    {
        std::string out;
        char buf[1024];
        DWORD n = 0;
        while (InternetReadFile(request, buf, sizeof buf, &n) && n > 0)
            out.append(buf, n);
        return out;
    }
};

} // namespace

TEST(WinInet, StatusLengthAndBodyOfA200)
{
    HttpServer server;
    Download d(server.Port(), u"/data/finlist.dat.gz?params=AB12");
    ASSERT_TRUE(d.request);
    ASSERT_TRUE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(d.Query(HTTP_QUERY_STATUS_CODE), CString(u"200"));
    EXPECT_EQ(d.Query(HTTP_QUERY_CONTENT_LENGTH), CString(u"5000"));
    DWORD number = 0, len = sizeof number;
    // With the number flag the header arrives as a DWORD instead of text, so the buffer is the
    // number itself.
    ASSERT_TRUE(HttpQueryInfoW(d.request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &number, &len, nullptr));
    EXPECT_EQ(number, 5000u);
    EXPECT_EQ(d.ReadAll(), Pattern(5000));

    std::string req = server.Requests().at(0);
    // The query string must reach the server unchanged as part of the path.
    EXPECT_EQ(req.rfind("GET /data/finlist.dat.gz?params=AB12 HTTP/1.1\r\n", 0), 0u) << req;
    EXPECT_NE(req.find("User-Agent: vlm_http_data_req\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("Accept: */*\r\n"), std::string::npos) << req;
}

TEST(WinInet, NotFoundMissingLengthRedirectAndPost)
{
    HttpServer server;
    {
        Download d(server.Port(), u"/nothing-here");
        // An error status is still a completed exchange: the send succeeds and the 404 shows only
        // in the query.
        ASSERT_TRUE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
        EXPECT_EQ(d.Query(HTTP_QUERY_STATUS_CODE), CString(u"404"));
    }
    {
        Download d(server.Port(), u"/nolength");
        ASSERT_TRUE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
        WCHAR buf[16];
        DWORD len = sizeof buf;
        EXPECT_FALSE(HttpQueryInfoW(d.request, HTTP_QUERY_CONTENT_LENGTH, buf, &len, nullptr));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_HTTP_HEADER_NOT_FOUND);
        // The missing header does not harm the body, which is read until the server closes.
        EXPECT_EQ(d.ReadAll(), Pattern(3000));
    }
    {
        Download d(server.Port(), u"/moved");
        ASSERT_TRUE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
        // The redirect is followed within the send, so the caller sees the status and body of
        // "/data/x" and not the 302.
        EXPECT_EQ(d.Query(HTTP_QUERY_STATUS_CODE), CString(u"200"));
        EXPECT_EQ(d.ReadAll().size(), 5000u);
    }
    {
        // The updater's downloads are POSTs without a body.
        Download d(server.Port(), u"/data/Patchwell.ini", INTERNET_OPEN_TYPE_PRECONFIG, u"POST");
        ASSERT_TRUE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
        EXPECT_EQ(d.Query(HTTP_QUERY_STATUS_CODE), CString(u"200"));
        // The server is shared by these blocks, so the latest request is the last in the list.
        EXPECT_EQ(server.Requests().back().rfind("POST /data/Patchwell.ini HTTP/1.1\r\n", 0), 0u);
    }
}

TEST(WinInet, QueryBufferTooSmallTellsTheBytesNeeded)
{
    HttpServer server;
    Download d(server.Port(), u"/data/a");
    ASSERT_TRUE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
    // Two characters are 4 bytes, too few for the header's text.
    WCHAR buf[2];
    DWORD len = sizeof buf;
    EXPECT_FALSE(HttpQueryInfoW(d.request, HTTP_QUERY_CONTENT_LENGTH, buf, &len, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(len, 10u); // "5000" and the zero, in bytes
}

TEST(WinInet, ResumedReadFromAByte)
{
    // A partial local file of 1024 bytes continues from byte 1024, whether the server honours
    // the range or sends the whole body again.
    for (const char16_t* path : {u"/data/cqcx.dat.gz", u"/norange/cqcx.dat.gz"}) {
        SCOPED_TRACE(QvToUtf8(path));
        // A server for each path, so that the request numbers start again at 0.
        HttpServer server;
        Download d(server.Port(), path);
        ASSERT_TRUE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
        // On "/norange/" the answer starts again at byte 0, so the first 1024 bytes have to be
        // dropped before the caller reads.
        EXPECT_EQ(InternetSetFilePointer(d.request, 1024, nullptr, FILE_BEGIN, 0), 1024u);
        EXPECT_EQ(d.ReadAll(), Pattern(5000).substr(1024));
        // Going back to the start after the whole body was read must deliver it all again.
        EXPECT_EQ(InternetSetFilePointer(d.request, 0, nullptr, FILE_BEGIN, 0), 0u);
        EXPECT_EQ(d.ReadAll(), Pattern(5000));
        // True only for the "/data/" path. Request 0 is the plain send, and request 1 is the one
        // made for the seek.
        if (path[1] == u'd') {
            EXPECT_NE(server.Requests().at(1).find("Range: bytes=1024-\r\n"), std::string::npos);
        }
    }
    HttpServer server;
    Download d(server.Port(), u"/data/x");
    ASSERT_TRUE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(InternetSetFilePointer(d.request, 0, nullptr, FILE_BEGIN, 0), 0u); // nothing read yet
    // From position 0, five bytes back would be -5, which is refused.
    EXPECT_EQ(InternetSetFilePointer(d.request, -5, nullptr, FILE_CURRENT, 0), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
}

TEST(WinInet, SilentServerTimesOutAndClosedPortCannotConnect)
{
    HttpServer server;
    Download d(server.Port(), u"/silent");
    // Set on the request before the send and kept short, since the test waits this long for the
    // failure.
    DWORD ms = 300;
    ASSERT_TRUE(InternetSetOptionW(d.request, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms));
    ASSERT_TRUE(InternetSetOptionW(d.request, INTERNET_OPTION_SEND_TIMEOUT, &ms, sizeof ms));
    EXPECT_FALSE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_TIMEOUT);
    // A value other than 0, to show that a failed read resets the count.
    DWORD read = 7;
    char buf[8];
    EXPECT_FALSE(InternetReadFile(d.request, buf, sizeof buf, &read));
    EXPECT_EQ(read, 0u);

    // A port nobody listens on: the listening socket is closed before the request.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding with port 0 yields a port that was free a moment ago. The socket never listens, and
    // after the close a connection to that port is refused.
    bind(fd, (sockaddr*)&a, sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, (sockaddr*)&a, &len);
    close(fd);
    Download closed(ntohs(a.sin_port), u"/data/x");
    EXPECT_FALSE(HttpSendRequestW(closed.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_CANNOT_CONNECT);
}

TEST(WinInet, TimeOutsPassFromSessionToRequests)
{
    HINTERNET s = InternetOpenW(u"a", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    DWORD ms = 120000;
    // Set before the connection and request are opened, since those take the session's value when
    // they are created.
    ASSERT_TRUE(InternetSetOptionW(s, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms));
    HINTERNET c = InternetConnectW(s, u"127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET r = HttpOpenRequestW(c, nullptr, u"/", nullptr, nullptr, nullptr, 0, 0);
    DWORD got = 0, len = sizeof got;
    ASSERT_TRUE(InternetQueryOptionW(r, INTERNET_OPTION_CONNECT_TIMEOUT, &got, &len));
    EXPECT_EQ(got, 120000u);
    // An unknown option number is refused and not silently accepted.
    EXPECT_FALSE(InternetSetOptionW(r, 9999, &ms, sizeof ms));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INVALID_OPTION);
    // Reading before sending is out of order; a stale handle and CloseHandle are refused.
    DWORD n;
    char b;
    EXPECT_FALSE(InternetReadFile(r, &b, 1, &n));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // The refusal leaves the request open, which is why the InternetCloseHandle after it succeeds.
    // The second such call then finds a stale handle.
    EXPECT_FALSE(CloseHandle(r));
    EXPECT_TRUE(InternetCloseHandle(r));
    EXPECT_FALSE(InternetCloseHandle(r));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(HttpSendRequestW(r, nullptr, 0, nullptr, 0));
    // A connection handle stands where a session is required. The next two calls do pass the
    // session, but with a host name containing "/" and "?", and with the FTP service; both give 0.
    EXPECT_EQ(InternetConnectW(c, u"x", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    EXPECT_EQ(InternetConnectW(s, u"evil.example/x?", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), 0u);
    EXPECT_EQ(InternetConnectW(s, u"ftp.example", 21, nullptr, nullptr, INTERNET_SERVICE_FTP, 0, 0), 0u);
    InternetCloseHandle(c);
    InternetCloseHandle(s);
}

TEST(WinInet, PreconfiguredAccessTakesTheSystemProxyAndDirectDoesNot)
{
    HttpServer proxy;
    std::string url = "http://127.0.0.1:" + std::to_string(proxy.Port());
    const char* old = getenv("http_proxy");
    // Copied because the setenv below may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    setenv("http_proxy", url.c_str(), 1);
    // An exception list that covers loopback addresses would bypass the proxy, so both spellings
    // are removed.
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    {
        // The target port is closed; only the proxy can answer.
        Download d(9, u"/data/x");
        ASSERT_TRUE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
        EXPECT_EQ(d.Query(HTTP_QUERY_STATUS_CODE), CString(u"200"));
        // A proxy is sent the full address in the request line, which shows that the request was
        // meant for port 9.
        EXPECT_EQ(proxy.Requests().at(0).rfind("GET http://127.0.0.1:9/data/x HTTP/1.1\r\n", 0), 0u);
    }
    {
        Download d(9, u"/data/x", INTERNET_OPEN_TYPE_DIRECT);
        EXPECT_FALSE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
        // Still the one request from the block above, so the direct attempt did not go through the
        // proxy.
        EXPECT_EQ(proxy.Requests().size(), 1u);
    }
    if (old)
        setenv("http_proxy", saved.c_str(), 1);
    else
        unsetenv("http_proxy");
}

TEST(WinInet, ParseUrl)
{
    struct Case
    {
        const char16_t* url;
        BOOL ok;
        DWORD service;
        const char16_t* server;
        const char16_t* object;
        INTERNET_PORT port;
    } cases[] = {
        {u"http://www.example.cn", TRUE, AFX_INET_SERVICE_HTTP, u"www.example.cn", u"/", 80},
        {u"http://h:8080/stockd/App/Quotaris/BKData.dat.gz?params=AB", TRUE, AFX_INET_SERVICE_HTTP, u"h",
         u"/stockd/App/Quotaris/BKData.dat.gz?params=AB", 8080},
        {u"HTTPS://user:pw@h/x", TRUE, AFX_INET_SERVICE_HTTPS, u"h", u"/x", 443},
        {u"http://h?q=1", TRUE, AFX_INET_SERVICE_HTTP, u"h", u"/?q=1", 80},
        {u"http://[::1]:81/a", TRUE, AFX_INET_SERVICE_HTTP, u"[::1]", u"/a", 81},
        {u"http://h:99999/", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0},
        {u"http:///a", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0},
        {u"www.example.cn/a", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0},
        {u"gopherx://h/", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0},
    };
    for (const Case& c : cases) {
        // The outputs start with values no case expects, so a failed parse must be seen to reset
        // each of them.
        DWORD service = 77;
        CString server = u"old", object = u"old";
        INTERNET_PORT port = 1;
        EXPECT_EQ(AfxParseURL(c.url, service, server, object, port), c.ok) << QvToUtf8(c.url);
        EXPECT_EQ(service, c.service);
        EXPECT_EQ(server, CString(c.server));
        EXPECT_EQ(object, CString(c.object));
        EXPECT_EQ(port, c.port);
    }
}

// A body that ends before its Content-Length is a failed read, never a short success.
TEST(WinInet, ABodyShorterThanItsLengthFailsTheRead)
{
    HttpServer server;
    Download d(server.Port(), u"/short");
    ASSERT_TRUE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
    char buf[1024];
    DWORD n = 0, total = 0;
    BOOL ok;
    // The result is kept apart from the count, because a false return and a true return with 0
    // bytes mean different things here.
    while ((ok = InternetReadFile(d.request, buf, sizeof buf, &n)) && n > 0)
        total += n;
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_CONNECTION_ABORTED));
    // The bytes that did arrive are delivered before the failure is reported.
    EXPECT_EQ(total, 3000u);
}

// POST without a body, as the updater sends its queries.
TEST(WinInet, PostWithoutBody)
{
    HttpServer server;
    Download d(server.Port(), u"/data/Patchwell.ini", INTERNET_OPEN_TYPE_PRECONFIG, u"POST");
    ASSERT_TRUE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(d.Query(HTTP_QUERY_STATUS_CODE), CString(u"200"));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("POST /data/Patchwell.ini HTTP/1.1", 0), 0u);
    // The empty body is announced, so the server knows that nothing follows the headers.
    EXPECT_NE(requests[0].find("Content-Length: 0"), std::string::npos);
}

// Requests of one connection handle with the keep-alive flag reuse the server's socket.
TEST(WinInet, KeepConnectionReusesTheSocketOfTheConnectHandle)
{
    HttpServer server;
    HINTERNET session = InternetOpenW(u"t", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET connect =
        InternetConnectW(session, u"127.0.0.1", server.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    LPCWSTR accept[] = {u"*/*", nullptr};
    for (int i = 0; i < 3; ++i) {
        // Without a verb the request is a GET.
        HINTERNET r = HttpOpenRequestW(connect, nullptr, u"/keep/a", nullptr, nullptr, accept, 0x84400000u, 0);
        ASSERT_TRUE(HttpSendRequestW(r, nullptr, 0, nullptr, 0));
        char buf[1024];
        DWORD n = 0, total = 0;
        // Read to the end each time: a socket with body bytes left over could not carry the next
        // answer.
        while (InternetReadFile(r, buf, sizeof buf, &n) && n > 0)
            total += n;
        EXPECT_EQ(total, 5000u);
        InternetCloseHandle(r);
    }
    EXPECT_EQ(server.Accepted(), 1);
    // Counted while the connection is still open, since its close would add an empty entry to the
    // server's list.
    EXPECT_EQ(server.Requests().size(), 3u);
    InternetCloseHandle(connect);
    InternetCloseHandle(session);
}

// A read waiting on a stalled server ends soon when another thread closes the request, or when
// the event tied to the request is set.
TEST(WinInet, AWaitingReadEndsOnCloseFromAnotherThreadOrOnItsCancelEvent)
{
    HttpServer server;
    for (bool byEvent : {false, true}) {
        Download d(server.Port(), u"/stall");
        // A minute is far beyond the one-second limit checked below, so a timeout cannot be what
        // ends the read.
        DWORD timeout = 60000;
        InternetSetOptionW(d.request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
        // Manual reset and initially unset, so once set it stays set for whichever read looks at
        // it.
        HANDLE cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_TRUE(QvInternetSetCancelEvent(d.request, cancel));
        ASSERT_TRUE(HttpSendRequestW(d.request, nullptr, 0, nullptr, 0));
        std::string first;
        char buf[1024];
        DWORD n = 0;
        ASSERT_TRUE(InternetReadFile(d.request, buf, sizeof buf, &n));
        // A copy, since d.request is set to 0 later and both threads need the same handle value.
        HINTERNET request = d.request;
        auto started = std::chrono::steady_clock::now();
        std::thread other([&] {
            // Gives the main thread time to use up the 1000 bytes sent and block in a read.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (byEvent)
                SetEvent(cancel);
            else
                InternetCloseHandle(request);
        });
        BOOL ok = TRUE;
        // Takes what is left of the 1000 bytes, then waits until the other thread acts.
        while ((ok = InternetReadFile(request, buf, sizeof buf, &n)) && n > 0) {}
        auto took = std::chrono::steady_clock::now() - started;
        other.join();
        EXPECT_FALSE(ok) << byEvent;
        // The same error is expected for both ways of ending the read.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_OPERATION_CANCELLED)) << byEvent;
        EXPECT_LT(took, std::chrono::milliseconds(1000)) << byEvent;
        // The other thread has already closed this handle, so the destructor must not close it
        // again.
        if (!byEvent)
            d.request = 0;
        CloseHandle(cancel);
    }
}

TEST(WinInet, CrackUrlPartsPointersAndCopies)
{
    const char16_t* url = u"http://user:pw@web.example:8080/stock/profile/myprofile.do?params=AB#x";
    URL_COMPONENTSW c {};
    c.dwStructSize = sizeof c;
    // A null pointer with a length other than 0 asks for a pointer into the URL itself, and the
    // call replaces the length with that of the part.
    c.dwSchemeLength = c.dwHostNameLength = c.dwUserNameLength = c.dwPasswordLength = c.dwUrlPathLength =
        c.dwExtraInfoLength = 1;
    ASSERT_TRUE(InternetCrackUrlW(url, 0, 0, &c));
    // These parts lie inside the URL and have no zero of their own, so the length must bound them.
    auto part = [](LPWSTR p, DWORD n) { return std::u16string(p, n); };
    EXPECT_EQ(c.nScheme, INTERNET_SCHEME_HTTP);
    EXPECT_EQ(c.nPort, 8080);
    EXPECT_EQ(part(c.lpszScheme, c.dwSchemeLength), u"http");
    EXPECT_EQ(part(c.lpszHostName, c.dwHostNameLength), u"web.example");
    EXPECT_EQ(part(c.lpszUserName, c.dwUserNameLength), u"user");
    EXPECT_EQ(part(c.lpszPassword, c.dwPasswordLength), u"pw");
    EXPECT_EQ(part(c.lpszUrlPath, c.dwUrlPathLength), u"/stock/profile/myprofile.do");
    // The extra part runs from the "?" to the end and includes the fragment.
    EXPECT_EQ(part(c.lpszExtraInfo, c.dwExtraInfoLength), u"?params=AB#x");

    // Copies into the caller's buffers; a buffer too small says what it needs.
    WCHAR host[32], path[4];
    URL_COMPONENTSW b {};
    b.dwStructSize = sizeof b;
    b.lpszHostName = host;
    // With a buffer given, the length is its capacity in characters on entry.
    b.dwHostNameLength = 32;
    ASSERT_TRUE(InternetCrackUrlW(u"https://127.0.0.1/Patchwell/Patchwell.ini", 0, 0, &b));
    EXPECT_EQ(std::u16string(host), u"127.0.0.1");
    EXPECT_EQ(b.nPort, 443);
    EXPECT_EQ(b.nScheme, INTERNET_SCHEME_HTTPS);
    // The first call replaced the capacity with the length of the host name, so it has to be set
    // again.
    b.dwHostNameLength = 32;
    b.lpszUrlPath = path;
    b.dwUrlPathLength = 4;
    EXPECT_FALSE(InternetCrackUrlW(u"https://127.0.0.1/Patchwell/Patchwell.ini", 0, 0, &b));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // "/Patchwell/Patchwell.ini" has 24 characters, and the zero makes 25.
    EXPECT_EQ(b.dwUrlPathLength, 25u); // with its zero

    struct Bad
    {
        const char16_t* url;
        DWORD error;
    };
    // An absent or unknown scheme has its own error. With a known scheme, a port above 65535, an
    // empty host and a colon without a port all count as an invalid URL.
    for (Bad bad :
         {Bad {u"no scheme", ERROR_INTERNET_UNRECOGNIZED_SCHEME}, Bad {u"zz://h/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
          Bad {u"http://h:99999/", ERROR_INTERNET_INVALID_URL}, Bad {u"http:///x", ERROR_INTERNET_INVALID_URL},
          Bad {u"http://h:/x", ERROR_INTERNET_INVALID_URL}}) {
        URL_COMPONENTSW z {};
        z.dwStructSize = sizeof z;
        z.dwHostNameLength = 1;
        EXPECT_FALSE(InternetCrackUrlW(bad.url, 0, 0, &z)) << QvToUtf8(bad.url);
        EXPECT_EQ(GetLastError(), bad.error) << QvToUtf8(bad.url);
    }
}
