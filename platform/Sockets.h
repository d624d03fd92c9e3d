#pragma once
// Windows Sockets over POSIX sockets.
//
// A SOCKET is the POSIX descriptor itself, widened to an unsigned 32-bit value: the -1 of a failed
// socket() reads as INVALID_SOCKET, and every POSIX call that takes an int accepts it back.
// Calls whose POSIX form already behaves as Windows Sockets (socket, connect, bind, listen, send,
// recv, setsockopt, inet_addr, htons...) are the POSIX ones. What differs is replaced here:
// - fd_set is a list of sockets and select ignores its first argument, as on Windows; a socket
//   whose non-blocking connect failed is reported in the exception set, never as writable;
// - errors are read with WSAGetLastError as WSAE* codes (a pending non-blocking connect is
//   WSAEWOULDBLOCK, as on Windows);
// - gethostbyname keeps its result per thread;
// - WSAStartup ignores SIGPIPE for the process, so a send on a closed connection fails with an
//   error instead of ending the program.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "platform/WinTypes.h"

typedef unsigned int SOCKET;
#define INVALID_SOCKET ((SOCKET)(~0u))
#define SOCKET_ERROR (-1)

typedef struct sockaddr SOCKADDR;
typedef struct sockaddr* PSOCKADDR;
typedef struct sockaddr* LPSOCKADDR;
typedef struct sockaddr_in SOCKADDR_IN;
typedef struct sockaddr_in* PSOCKADDR_IN;
typedef struct sockaddr_in* LPSOCKADDR_IN;
typedef struct in_addr IN_ADDR;
typedef struct hostent HOSTENT;
typedef struct hostent* PHOSTENT;
typedef struct hostent* LPHOSTENT;
typedef struct timeval TIMEVAL;

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
struct WSADATA
{
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

// Error codes as Windows Sockets numbers them.
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAEOPNOTSUPP 10045
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

PLATFORM_API int WSAStartup(WORD versionRequested, LPWSADATA data);
PLATFORM_API int WSACleanup();
// The last error of a socket call on this thread, as a WSAE* code (0 when none).
PLATFORM_API int WSAGetLastError();
PLATFORM_API void WSASetLastError(int error);

PLATFORM_API int closesocket(SOCKET s);
// FIONBIO (non-zero *arg: non-blocking) and FIONREAD (bytes waiting to be read).
PLATFORM_API int ioctlsocket(SOCKET s, long cmd, u_long* arg);

// The Windows Sockets fd_set: a count and a list of sockets.
#define QV_WSA_FD_SETSIZE 64
struct QvWsaFdSet
{
    u_int fd_count;
    SOCKET fd_array[QV_WSA_FD_SETSIZE];
};
PLATFORM_API void QvWsaFdSetAdd(SOCKET s, QvWsaFdSet* set);
PLATFORM_API void QvWsaFdSetRemove(SOCKET s, QvWsaFdSet* set);
PLATFORM_API int QvWsaFdIsSet(SOCKET s, const QvWsaFdSet* set);
// select with the Windows rules: nfds ignored, each set rewritten to the sockets that are ready,
// the result the total count (0 on time-out, SOCKET_ERROR with WSAEINVAL when all sets are empty).
PLATFORM_API int QvWsaSelect(int nfds, QvWsaFdSet* readfds, QvWsaFdSet* writefds, QvWsaFdSet* exceptfds,
                             const struct timeval* timeout);
// setsockopt that also takes SO_RCVTIMEO and SO_SNDTIMEO as Windows Sockets gives them, a DWORD
// of milliseconds (0: no time-out); the POSIX struct timeval is still taken as it stands.
PLATFORM_API int QvWsaSetSockOpt(SOCKET s, int level, int name, const void* value, socklen_t length);
// gethostbyname with its result kept per thread (IPv4 only).
PLATFORM_API struct hostent* QvWsaGetHostByName(const char* name);

#define fd_set QvWsaFdSet
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO
#define FD_SET(s, set) QvWsaFdSetAdd((SOCKET)(s), (set))
#define FD_CLR(s, set) QvWsaFdSetRemove((SOCKET)(s), (set))
#define FD_ISSET(s, set) QvWsaFdIsSet((SOCKET)(s), (set))
#define FD_ZERO(set) ((set)->fd_count = 0)
#define select QvWsaSelect
#define gethostbyname QvWsaGetHostByName
#define setsockopt QvWsaSetSockOpt
