// Windows Sockets over POSIX: errors, blocking mode, the Windows fd_set and select, names.
#include "platform/Sockets.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Log.h"

namespace {

// Codes set by this layer travel in errno above this base, so that the next failing POSIX call
// replaces them just as it replaces any other error.
constexpr int kWsaInErrno = 0x40000000;

// Translates a POSIX error for WSAGetLastError. Several errno values can share one Windows code,
// and a value without a case becomes WSAEFAULT.
int WsaFromErrno(int e)
{
    switch (e) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
    // Where both names have the same value, a second case label would not compile.
    case EAGAIN:
#endif
    case EWOULDBLOCK: return WSAEWOULDBLOCK;
    // Windows reports a pending non-blocking connect as "would block".
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEFAULT;
    }
}

// Whether a socket has a peer; a connect still pending or failed has none.
bool HasPeer(int fd)
{
    sockaddr_storage ss;
    socklen_t len = sizeof(ss);
    return getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0;
}

// A failed query counts as not listening. QvWsaSelect asks this because a listening socket has no
// peer either and would otherwise pass for a failed connect.
bool IsListening(int fd)
{
    int v = 0;
    socklen_t len = sizeof(v);
    return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &v, &len) == 0 && v != 0;
}

} // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data)
{
    // Windows has no SIGPIPE: a send on a connection the peer closed fails with an error.
    std::signal(SIGPIPE, SIG_IGN);
    if (data) {
        std::memset(data, 0, sizeof(*data));
        // The requested version is echoed back as it came, with no check against 2.2.
        data->wVersion = versionRequested;
        data->wHighVersion = MAKEWORD(2, 2);
        std::strcpy(data->szDescription, "POSIX sockets");
        std::strcpy(data->szSystemStatus, "Running");
        data->iMaxSockets = 0xFFFF;
    }
    return 0;
}

// WSAStartup keeps no count and holds no resource, so there is nothing to release; SIGPIPE stays
// ignored.
int WSACleanup() { return 0; }

// Values at or above the base were set by this layer and just lose the base; anything lower is a
// plain errno and is translated. WSAEWOULDBLOCK, 10035, is stored as 1073751859 and comes back as
// 10035. Reading does not clear the error.
int WSAGetLastError()
{
    int e = errno;
    if (e >= kWsaInErrno)
        return e - kWsaInErrno;
    return WsaFromErrno(e);
}

// An error of 0 stores the bare base, which reads back as 0. As errno is per thread, so is this
// error.
void WSASetLastError(int error) { errno = kWsaInErrno + error; }

namespace {
void SetWsa(int error) { errno = kWsaInErrno + error; }
}

int closesocket(SOCKET s)
{
    if (s == INVALID_SOCKET) {
        SetWsa(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    // A failed close leaves its errno in place for WSAGetLastError to translate.
    return ::close(static_cast<int>(s)) == 0 ? 0 : SOCKET_ERROR;
}

int ioctlsocket(SOCKET s, long cmd, u_long* arg)
{
    int fd = static_cast<int>(s);
    if (!arg) {
        SetWsa(WSAEFAULT);
        return SOCKET_ERROR;
    }
    if (cmd == static_cast<long>(FIONBIO)) {
        // The current flags are read first so that changing O_NONBLOCK keeps the others.
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0)
            return SOCKET_ERROR;
        flags = *arg ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        return fcntl(fd, F_SETFL, flags) == 0 ? 0 : SOCKET_ERROR;
    }
    if (cmd == static_cast<long>(FIONREAD)) {
        // The kernel writes an int here, while u_long may be wider, so the count goes through a
        // local.
        int n = 0;
        if (ioctl(fd, FIONREAD, &n) != 0)
            return SOCKET_ERROR;
        *arg = static_cast<u_long>(n);
        return 0;
    }
    SetWsa(WSAEINVAL);
    return SOCKET_ERROR;
}

// The set is a counted array, not a bit mask, so a socket's value may exceed the set's size. A
// socket already present, or one that finds the set full, is dropped silently.
void QvWsaFdSetAdd(SOCKET s, QvWsaFdSet* set)
{
    for (u_int i = 0; i < set->fd_count; ++i)
        if (set->fd_array[i] == s)
            return;
    if (set->fd_count < QV_WSA_FD_SETSIZE)
        set->fd_array[set->fd_count++] = s;
}

void QvWsaFdSetRemove(SOCKET s, QvWsaFdSet* set)
{
    for (u_int i = 0; i < set->fd_count; ++i) {
        if (set->fd_array[i] == s) {
            // Closing the gap keeps the entries contiguous and in order, as the other set
            // functions scan just the first fd_count of them.
            for (u_int j = i + 1; j < set->fd_count; ++j)
                set->fd_array[j - 1] = set->fd_array[j];
            --set->fd_count;
            return;
        }
    }
}

int QvWsaFdIsSet(SOCKET s, const QvWsaFdSet* set)
{
    for (u_int i = 0; i < set->fd_count; ++i)
        if (set->fd_array[i] == s)
            return 1;
    return 0;
}

// Runs select on top of ppoll: the three sets merge into one poll list, and the results are sorted
// back into three fresh sets. The first argument is ignored. Returns the number of entries in the
// result sets, 0 on timeout, or SOCKET_ERROR with the caller's sets unchanged.
int QvWsaSelect(int, QvWsaFdSet* readfds, QvWsaFdSet* writefds, QvWsaFdSet* exceptfds, const struct timeval* timeout)
{
    std::vector<pollfd> fds;
    auto add = [&](QvWsaFdSet* set, short ev) {
        if (!set)
            return;
        for (u_int i = 0; i < set->fd_count; ++i) {
            int fd = static_cast<int>(set->fd_array[i]);
            bool found = false;
            // A socket in several sets gets one poll entry with the events combined, so the result
            // loop sees it once.
            for (auto& p : fds)
                if (p.fd == fd) {
                    p.events |= ev;
                    found = true;
                }
            if (!found)
                fds.push_back(pollfd {fd, ev, 0});
        }
    };
    add(readfds, POLLIN);
    add(writefds, POLLOUT);
    add(exceptfds, POLLPRI);
    if (fds.empty()) {
        SetWsa(WSAEINVAL);
        return SOCKET_ERROR;
    }
    timespec ts {};
    timespec* pts = nullptr;
    if (timeout) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0) {
            SetWsa(WSAEINVAL);
            return SOCKET_ERROR;
        }
        // Microseconds of a second or more carry over, since ppoll rejects tv_nsec beyond
        // 999999999: 0 s and 1500000 us become 1 s and 500000000 ns.
        ts.tv_sec = timeout->tv_sec + timeout->tv_usec / 1000000;
        ts.tv_nsec = (timeout->tv_usec % 1000000) * 1000;
        pts = &ts;
    }
    int rc;
    // An interrupted wait restarts only if it has no time limit; with one, a restart would begin
    // the full timeout again, so the caller gets WSAEINTR instead.
    do {
        rc = ppoll(fds.data(), fds.size(), pts, nullptr);
    } while (rc < 0 && errno == EINTR && pts == nullptr);
    if (rc < 0) {
        if (errno == EINTR) {
            SetWsa(WSAEINTR);
        }
        return SOCKET_ERROR;
    }
    // One bad descriptor fails the whole call, so this check comes before any result is built.
    for (auto& p : fds) {
        if (p.revents & POLLNVAL) {
            SetWsa(WSAENOTSOCK);
            return SOCKET_ERROR;
        }
    }
    // Results gather in locals because the caller's sets are replaced as a whole at the end; after
    // a timeout they come back empty.
    QvWsaFdSet r {}, w {}, e {};
    int count = 0;
    for (auto& p : fds) {
        SOCKET s = static_cast<SOCKET>(p.fd);
        bool err = (p.revents & (POLLERR | POLLHUP)) != 0;
        bool failedConnect = false;
        if (err && (p.events & (POLLOUT | POLLPRI)) && !IsListening(p.fd) && !HasPeer(p.fd)) {
            // A failed connect: Windows names it in the exception set only. SO_ERROR is left
            // unread for the caller.
            failedConnect = true;
        }
        // A hang-up or error also counts as readable, so that the caller's next receive meets the
        // end of the stream or the error.
        if (readfds && (p.events & POLLIN) && !failedConnect && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            QvWsaFdSetAdd(s, &r);
            // A socket ready in two sets counts twice, as with select.
            ++count;
        }
        if (writefds && (p.events & POLLOUT) && !failedConnect && (p.revents & POLLOUT)) {
            QvWsaFdSetAdd(s, &w);
            ++count;
        }
        if (exceptfds && (p.events & POLLPRI) && (failedConnect || (p.revents & POLLPRI))) {
            QvWsaFdSetAdd(s, &e);
            ++count;
        }
    }
    if (readfds)
        *readfds = r;
    if (writefds)
        *writefds = w;
    if (exceptfds)
        *exceptfds = e;
    return count;
}

namespace {
// Backing storage for the returned hostent, whose pointers lead into these members. There is one
// per thread, so a result lasts until that thread's next lookup.
struct HostentStore
{
    hostent h {};
    std::string name;
    std::vector<in_addr> addrs;
    std::vector<char*> list;
    char* aliases[1] = {nullptr};
};
thread_local HostentStore t_host;
}

struct hostent* QvWsaGetHostByName(const char* name)
{
    if (!name) {
        SetWsa(WSAEFAULT);
        return nullptr;
    }
    addrinfo hints {};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    int rc = getaddrinfo(name, nullptr, &hints, &res);
    if (rc != 0 || !res) {
        SetWsa(rc == EAI_AGAIN ? WSATRY_AGAIN : WSAHOST_NOT_FOUND);
        return nullptr;
    }
    HostentStore& st = t_host;
    // The name is copied now because ai_canonname belongs to res, which is freed below.
    st.name = res->ai_canonname ? res->ai_canonname : name;
    st.addrs.clear();
    for (addrinfo* p = res; p; p = p->ai_next) {
        if (p->ai_family != AF_INET)
            continue;
        in_addr a = reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr;
        bool dup = false;
        for (auto& x : st.addrs)
            dup = dup || x.s_addr == a.s_addr;
        if (!dup)
            st.addrs.push_back(a);
    }
    freeaddrinfo(res);
    if (st.addrs.empty()) {
        SetWsa(WSANO_DATA);
        return nullptr;
    }
    // Pointers are taken once addrs is complete, since growing the vector could move its elements.
    st.list.clear();
    for (auto& a : st.addrs)
        st.list.push_back(reinterpret_cast<char*>(&a));
    // Callers walk h_addr_list up to this null.
    st.list.push_back(nullptr);
    st.h.h_name = st.name.data();
    st.h.h_aliases = st.aliases;
    st.h.h_addrtype = AF_INET;
    st.h.h_length = sizeof(in_addr);
    st.h.h_addr_list = st.list.data();
    return &st.h;
}

#undef setsockopt
// Windows gives socket timeouts as a DWORD of milliseconds, POSIX as a timeval: 1500 becomes 1 s
// and 500000 us. The length tells them apart, so a timeval passes through unchanged, as do all
// other options. Zero means no timeout in both forms.
int QvWsaSetSockOpt(SOCKET s, int level, int name, const void* value, socklen_t length)
{
    if (level == SOL_SOCKET && (name == SO_RCVTIMEO || name == SO_SNDTIMEO) && value != nullptr &&
        length == sizeof(DWORD)) {
        DWORD ms = 0;
        // Copying the bytes makes no demand on the alignment of the caller's value.
        memcpy(&ms, value, sizeof ms);
        struct timeval tv;
        tv.tv_sec = (time_t)(ms / 1000);
        tv.tv_usec = (suseconds_t)(ms % 1000) * 1000;
        return ::setsockopt((int)s, level, name, &tv, sizeof tv);
    }
    return ::setsockopt((int)s, level, name, value, length);
}
