/*
 * Opens IPv4 TCP sockets, waits on them and moves bytes through them. The Connect functions turn a
 * host text into an address and start a non-blocking connect in StartConnect, whose outcome is
 * polled with CheckConnectStatus; BlockConnect waits for the outcome itself. SendBuffer and
 * ReceiveBuffer alternate WaitFor with the socket call until the whole length has moved.
 * GetHttpPlainText builds on these for a single GET. Wait times come from one process-wide set
 * behind a mutex, copied out so that no wait holds the lock.
 */
#include "wirelink/SocketHelpers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "platform/Conversions.h"
#include "platform/Log.h"
#include "wirelink/WirelinkTimings.h"

namespace {

std::mutex g_timingLock;
WirelinkTimings g_timings;

// Ports above 32767 arrive as negative shorts and the cast restores them: 40000 is held as -25536
// and becomes 40000 again.
uint16_t PortOf(short port) { return static_cast<uint16_t>(port); }

bool ParseDotted(const WCHAR* host, in_addr& out)
{
    if (!host)
        return false;
    CStringA a(host);
    int p[4];
    if (std::sscanf(a.GetString(), "%d.%d.%d.%d", &p[0], &p[1], &p[2], &p[3]) != 4)
        return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] < 0 || p[i] > 255)
            return false;
        v = (v << 8) | static_cast<uint32_t>(p[i]);
    }
    out.s_addr = htonl(v);
    return true;
}

bool Resolve(const WCHAR* host, in_addr& out)
{
    if (!host || !*host)
        return false;
    CStringA a(host);
    hostent* h = gethostbyname(a.GetString());
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0])
        return false;
    // The resolver's addresses are already in network order, so no htonl here. The entry is copied
    // because the hostent memory belongs to the resolver and a later lookup may overwrite it.
    std::memcpy(&out, h->h_addr_list[0], sizeof(out));
    return true;
}

int StartConnect(SOCKET& sock, in_addr addr, short port)
{
    sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (sock == INVALID_SOCKET)
        return 0;
    u_long nonBlocking = 1;
    // Must come before connect, which would otherwise hold the caller until the handshake ends.
    if (ioctlsocket(sock, FIONBIO, &nonBlocking) != 0) {
        closesocket(sock);
        sock = INVALID_SOCKET;
        return 0;
    }
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr = addr;
    sa.sin_port = htons(PortOf(port));
    if (connect(static_cast<int>(sock), reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0)
        return 1;
    int e = WSAGetLastError();
    // These codes mean the handshake is under way, which counts as started; CheckConnectStatus
    // later tells how it went.
    if (e == WSAEWOULDBLOCK || e == WSAEINPROGRESS || e == WSAEALREADY)
        return 1;
    closesocket(sock);
    sock = INVALID_SOCKET;
    return 0;
}

timeval Tv(DWORD us)
{
    timeval tv;
    // select wants the microsecond part below one million: 8000888 becomes 8 s and 888 us.
    tv.tv_sec = us / 1000000;
    tv.tv_usec = us % 1000000;
    return tv;
}

// 1 ready, 0 time-out, -1 error.
int WaitFor(SOCKET s, bool write, DWORD us)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // Built anew for each call because select may modify the timeval on some platforms.
    timeval tv = Tv(us);
    int rc = write ? select(0, nullptr, &set, nullptr, &tv) : select(0, &set, nullptr, nullptr, &tv);
    return rc == SOCKET_ERROR ? -1 : (rc > 0 ? 1 : 0);
}

} // namespace

void WirelinkSetTimingsForTests(const WirelinkTimings& timings)
{
    std::lock_guard<std::mutex> l(g_timingLock);
    g_timings = timings;
}

WirelinkTimings WirelinkGetTimings()
{
    std::lock_guard<std::mutex> l(g_timingLock);
    return g_timings;
}

bool IsDottedAddress(const WCHAR* host)
{
    in_addr a;
    return ParseDotted(host, a);
}

int InitSocket(SOCKET& sock, short port)
{
    sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (sock == INVALID_SOCKET)
        return 0;
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    sa.sin_port = htons(PortOf(port));
    if (bind(static_cast<int>(sock), reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 ||
        listen(static_cast<int>(sock), 32) != 0) {
        closesocket(sock);
        sock = INVALID_SOCKET;
        return 0;
    }
    return 1;
}

int ConnectUseIP(SOCKET& sock, const WCHAR* host, short port)
{
    in_addr a;
    if (!ParseDotted(host, a)) {
        sock = INVALID_SOCKET;
        return 0;
    }
    return StartConnect(sock, a, port);
}

int ConnectUseName(SOCKET& sock, const WCHAR* host, short port)
{
    in_addr a;
    if (!Resolve(host, a)) {
        sock = INVALID_SOCKET;
        return 0;
    }
    return StartConnect(sock, a, port);
}

int Connect(SOCKET& sock, const WCHAR* host, short port)
{
    // A dotted address avoids the name lookup, which can block the calling thread even though the
    // connect itself does not.
    return IsDottedAddress(host) ? ConnectUseIP(sock, host, port) : ConnectUseName(sock, host, port);
}

int Connect(SOCKET& sock, CString& host, short port)
{
    CString first = host.Left(127);
    return Connect(sock, first.GetString(), port);
}

int BlockConnect(SOCKET& sock, const WCHAR* host, short port)
{
    in_addr a;
    if (!ParseDotted(host, a) && !Resolve(host, a)) {
        sock = INVALID_SOCKET;
        return 0;
    }
    sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (sock == INVALID_SOCKET)
        return 0;
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr = a;
    sa.sin_port = htons(PortOf(port));
    // The socket was left in blocking mode, so connect returns only once the outcome is known.
    if (connect(static_cast<int>(sock), reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        closesocket(sock);
        sock = INVALID_SOCKET;
        return 0;
    }
    return 1;
}

void Disconnect(SOCKET sock)
{
    if (sock != INVALID_SOCKET)
        closesocket(sock);
}

int SendBuffer(SOCKET sock, char* data, LONG length)
{
    const DWORD waitUs = WirelinkGetTimings().blockingWaitUs;
    long long done = 0;
    // The wait time limits each pause and not the whole transfer, so a slow peer that keeps taking
    // bytes can stretch the call. A length of 0 returns 1 without touching the socket.
    while (done < length) {
        if (WaitFor(sock, true, waitUs) != 1)
            return 0;
        // send may take only part of the data, hence the running offset. MSG_NOSIGNAL turns a
        // write to a closed connection into an error result where the system would otherwise raise
        // SIGPIPE.
        ssize_t n = send(static_cast<int>(sock), data + done, static_cast<size_t>(length - done), MSG_NOSIGNAL);
        if (n < 0) {
            if (WSAGetLastError() == WSAEWOULDBLOCK)
                continue;
            return 0;
        }
        done += n;
    }
    return 1;
}

int ReceiveBuffer(SOCKET sock, char* buffer, LONG length)
{
    const DWORD waitUs = WirelinkGetTimings().blockingWaitUs;
    long long done = 0;
    while (done < length) {
        if (WaitFor(sock, false, waitUs) != 1)
            return 0;
        ssize_t n = recv(static_cast<int>(sock), buffer + done, static_cast<size_t>(length - done), 0);
        // The peer closed before the full length came; the bytes already stored are not reported
        // to the caller.
        if (n == 0)
            return 0;
        if (n < 0) {
            if (WSAGetLastError() == WSAEWOULDBLOCK)
                continue;
            return 0;
        }
        done += n;
    }
    return 1;
}

int CheckConnectStatus(SOCKET sock)
{
    fd_set ws, es;
    FD_ZERO(&ws);
    FD_ZERO(&es);
    FD_SET(sock, &ws);
    FD_SET(sock, &es);
    // One microsecond makes this a poll rather than a wait; the caller asks again while the result
    // is 0.
    timeval tv {0, 1};
    int rc = select(0, nullptr, &ws, &es, &tv);
    if (rc == SOCKET_ERROR)
        return -1;
    // A refused connect shows in the exception set; reporting it at once spares the connect
    // time-out.
    if (FD_ISSET(sock, &es))
        return -1;
    if (rc == 0 || !FD_ISSET(sock, &ws))
        return 0;
    // The receive buffer keeps the system's size: shrunk to 1024 bytes, TCP's window and delayed
    // acknowledgements hold a reply to some kilobytes a second.
    return 1;
}

LONG GetHttpPlainText(CString url, char*& text, LONG& length, int)
{
    // Cleared first so that each failure return leaves null and 0 behind.
    text = nullptr;
    length = 0;
    int scheme = url.Find(u"://");
    if (scheme < 0)
        return -1;
    int slash = url.Find(u'/', scheme + 3);
    if (slash < 0)
        return -1;
    CString host = url.Mid(scheme + 3, slash - scheme - 3);
    CString path = url.Mid(slash);
    // An explicit port in the URL is honoured; the plain form goes to port 80.
    CString hostOnly = host;
    short port = 80;
    int colon = host.ReverseFind(u':');
    // With "srv:8080" the connect goes to srv on port 8080, while the Host header below keeps the
    // whole text. A number outside 1 to 65535 leaves port 80 and the host text uncut.
    if (colon > 0) {
        CStringA digits(host.Mid(colon + 1));
        int p = std::atoi(digits.GetString());
        if (p > 0 && p < 65536) {
            port = static_cast<short>(p);
            hostOnly = host.Left(colon);
        }
    }
    SOCKET s = INVALID_SOCKET;
    if (!Connect(s, hostOnly, port))
        return -1;
    CStringA request;
    request.Format(
        "GET %s HTTP/1.1\r\nHost: %s\r\nUser-Agent: Mozilla/4.0 (Compatible;MSIE6.0;Windows NT 5.1; SV1;)\r\n"
        "Connection: Close\r\n\r\n",
        CStringA(path).GetString(), CStringA(host).GetString());
    // The connect may still be pending here; SendBuffer's wait for writability covers the
    // handshake as well.
    if (!SendBuffer(s, const_cast<char*>(request.GetString()), request.GetLength())) {
        Disconnect(s);
        return -1;
    }
    const WirelinkTimings t = WirelinkGetTimings();
    // Reading single bytes keeps the header loop from swallowing the start of the body. False
    // stands for a time-out, an error or the end of the stream alike.
    auto readByte = [&](DWORD waitUs, char& c) {
        if (WaitFor(s, false, waitUs) != 1)
            return false;
        return recv(static_cast<int>(s), &c, 1, 0) == 1;
    };
    // A sliding window over the last four bytes finds the blank line however the header is split
    // into packets. The header is dropped unread, so the status code does not affect the result.
    char tail[4] = {};
    for (;;) {
        char c;
        if (!readByte(t.httpHeaderWaitUs, c)) {
            Disconnect(s);
            return -1;
        }
        std::memmove(tail, tail + 1, 3);
        tail[3] = c;
        if (std::memcmp(tail, "\r\n\r\n", 4) == 0)
            break;
    }
    const LONG kMaxBody = 102400;
    std::vector<char> body;
    body.reserve(4096);
    char c;
    // The request asks the server to close the connection, so the end of the stream marks the end
    // of the body. A time-out or the size limit ends the loop the same way, keeping what has
    // arrived.
    while (static_cast<LONG>(body.size()) < kMaxBody && readByte(t.httpBodyWaitUs, c))
        body.push_back(c);
    Disconnect(s);
    if (body.empty())
        return -1;
    // The extra byte holds the terminating NUL and is not counted in length.
    char* out = new (std::nothrow) char[body.size() + 1];
    if (!out)
        return -1;
    std::memcpy(out, body.data(), body.size());
    out[body.size()] = 0;
    text = out;
    length = static_cast<LONG>(body.size());
    return 1;
}
