// Windows Sockets over POSIX: the fd_set list, select ignoring nfds, WSA error codes, names.
#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/Sockets.h"

namespace {
// Runs the Windows Sockets calls on real local sockets and checks that results and errors read as
// Windows code expects. Pair gives a test two connected stream sockets, so what is sent on one end
// can be read on the other, and closes both when it goes out of scope. Error checks call
// WSAGetLastError straight after the failing call, before another call can replace the code.
struct Pair
{
    int fd[2] = {-1, -1};
    Pair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
    ~Pair()
    {
        close(fd[0]);
        close(fd[1]);
    }
};
}

TEST(Sockets, FdSetIsAListAndSelectIgnoresNfds)
{
    WSADATA d;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &d));
    Pair a, b;
    fd_set rs;
    FD_ZERO(&rs);
    FD_SET(a.fd[0], &rs);
    FD_SET(b.fd[0], &rs);
    FD_SET(a.fd[0], &rs); // once only
    EXPECT_EQ(2u, rs.fd_count);
    ASSERT_EQ(1, send(b.fd[1], "x", 1, 0));
    timeval tv {0, 0};
    // Select rewrites the set to the ready sockets: only b has a byte waiting, so a's entry is
    // gone afterwards.
    EXPECT_EQ(1, select(0, &rs, nullptr, nullptr, &tv)); // nfds 0 as Windows code passes it
    EXPECT_FALSE(FD_ISSET(a.fd[0], &rs));
    EXPECT_TRUE(FD_ISSET(b.fd[0], &rs));
    FD_CLR(b.fd[0], &rs);
    EXPECT_EQ(0u, rs.fd_count);
    // Every set is now empty or null, which Windows Sockets rejects with an error, where POSIX
    // select would simply time out.
    EXPECT_EQ(SOCKET_ERROR, select(0, &rs, nullptr, nullptr, &tv));
    EXPECT_EQ(WSAEINVAL, WSAGetLastError());
}

TEST(Sockets, ErrorsReadAsWsaCodes)
{
    Pair p;
    u_long on = 1;
    // Must come before the recv below, which would otherwise block, as nothing has been sent yet.
    ASSERT_EQ(0, ioctlsocket(static_cast<SOCKET>(p.fd[0]), FIONBIO, &on));
    char c;
    EXPECT_EQ(-1, recv(p.fd[0], &c, 1, 0));
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
    ASSERT_EQ(3, send(p.fd[1], "abc", 3, 0));
    u_long waiting = 0;
    ASSERT_EQ(0, ioctlsocket(static_cast<SOCKET>(p.fd[0]), FIONREAD, &waiting));
    EXPECT_EQ(3u, waiting);
    EXPECT_EQ(SOCKET_ERROR, closesocket(INVALID_SOCKET));
    EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
    WSASetLastError(WSAECONNRESET);
    EXPECT_EQ(WSAECONNRESET, WSAGetLastError());
    SOCKET bad = socket(12345, SOCK_STREAM, 0);
    EXPECT_EQ(INVALID_SOCKET, bad); // -1 round-trips as INVALID_SOCKET
}

TEST(Sockets, RefusedNonBlockingConnectShowsInTheExceptionSetOnly)
{
    // A port nobody listens on: bind one, note it, close it.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 from the initialiser, so the system picks a free one and getsockname
    // reads it back into a.
    bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    close(probe);

    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
    int rc = connect(static_cast<int>(s), reinterpret_cast<sockaddr*>(&a), sizeof(a));
    // Loopback may refuse at once or leave the connect pending, so either code passes.
    if (rc != 0) {
        int e = WSAGetLastError();
        EXPECT_TRUE(e == WSAEWOULDBLOCK || e == WSAECONNREFUSED) << e;
    }
    fd_set ws, es;
    FD_ZERO(&ws);
    FD_ZERO(&es);
    FD_SET(s, &ws);
    FD_SET(s, &es);
    timeval tv {2, 0};
    // The count is 1 because the refused socket stays in the exception set alone; POSIX would also
    // report it as writable.
    EXPECT_EQ(1, select(0, nullptr, &ws, &es, &tv));
    EXPECT_FALSE(FD_ISSET(s, &ws));
    EXPECT_TRUE(FD_ISSET(s, &es));
    closesocket(s);
}

TEST(Sockets, HostNamesResolveToIPv4)
{
    hostent* h = gethostbyname("localhost");
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(AF_INET, h->h_addrtype);
    in_addr a;
    std::memcpy(&a, h->h_addr_list[0], 4);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), a.s_addr);
    // The .invalid domain is reserved and never resolves, so the lookup must fail.
    EXPECT_EQ(nullptr, gethostbyname("no-such-host.invalid"));
    EXPECT_EQ(WSAHOST_NOT_FOUND, WSAGetLastError());
}
