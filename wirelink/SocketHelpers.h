#pragma once
// Socket helpers over Windows Sockets, exported for the program as well (it uses BlockConnect and
// GetHttpPlainText). The library never starts Windows Sockets: the program calls WSAStartup first.
// Host texts are wide and go through the ANSI code page before name resolution. Every function
// closes the socket it created when it fails.
#include "platform/AfxString.h"
#include "platform/Sockets.h"
#include "wirelink/WirelinkApi.h"

// A TCP socket bound to any local address and the port, listening with a backlog of 32.
WIRELINK_API int InitSocket(SOCKET& sock, short port);
// Non-blocking connects: 1 when connected or under way, 0 when the connect could not be started.
WIRELINK_API int ConnectUseIP(SOCKET& sock, const WCHAR* host, short port);
WIRELINK_API int ConnectUseName(SOCKET& sock, const WCHAR* host, short port);
WIRELINK_API int Connect(SOCKET& sock, const WCHAR* host, short port);
WIRELINK_API int Connect(SOCKET& sock, CString& host, short port);
// A blocking connect; non-zero with the socket stored when connected. The caller closes it.
WIRELINK_API int BlockConnect(SOCKET& sock, const WCHAR* host, short port);
WIRELINK_API void Disconnect(SOCKET sock);
// Blocking moves of a whole buffer, each wait up to 8 s and 888 us; 1 when all was moved.
WIRELINK_API int SendBuffer(SOCKET sock, char* data, LONG length);
WIRELINK_API int ReceiveBuffer(SOCKET sock, char* buffer, LONG length);
// 1 connected, 0 still pending, -1 failed (a refused connect shows at once).
WIRELINK_API int CheckConnectStatus(SOCKET sock);
// A page over plain HTTP (port 80 unless the URL names one): 1 with the body (at most 102,400
// bytes, NUL-terminated, freed by the caller with delete[]) and its length, else -1.
WIRELINK_API LONG GetHttpPlainText(CString url, char*& text, LONG& length, int unused);

// Whether a host text reads as a dotted IPv4 address ("%d.%d.%d.%d").
WIRELINK_API bool IsDottedAddress(const WCHAR* host);
