#pragma once
// Making a proxy reach the quote server once the TCP connection to the proxy stands: an HTTP
// proxy by wrapping the first framed request into a POST, SOCKS4 (4a for names that do not
// resolve here) and SOCKS5 by their handshakes. Texts go on the wire in the ANSI code page.
#include <memory>

#include "platform/AfxString.h"
#include "platform/Sockets.h"
#include "wirelink/WireFraming.h"

class WIRELINK_API CProxyHandshake
{
public:
    // Standard alphabet with "=" padding, "\r\n" after every 74 characters and at the end.
    static CStringA Base64(const CStringA& bytes);
    // The POST text put in front of the framed request of the given length.
    static CStringA HttpRequestText(const CString& serverHost, UINT serverPort, const CString& user,
                                    const CString& password, int framedLength);
    // Replaces the send buffer by the POST text and the framed request; false (buffer kept) when
    // memory runs out.
    static bool WrapHttp(std::unique_ptr<CWireBuffer>& sendBuffer, const CString& serverHost, UINT serverPort,
                         const CString& user, const CString& password);
    // Blocking handshakes on the connected socket, with the waits of SendBuffer/ReceiveBuffer.
    static bool Socks4(SOCKET s, const CString& serverHost, UINT serverPort, const CString& user);
    static bool Socks5(SOCKET s, const CString& serverHost, UINT serverPort, const CString& user,
                       const CString& password);
};
