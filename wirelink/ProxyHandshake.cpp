/*
 * Gets the program's traffic through a proxy to the quote server, in one of two ways. For an HTTP
 * proxy nothing is exchanged beforehand: WrapHttp puts the text from HttpRequestText, with the
 * login encoded by Base64, in front of the waiting request. Socks4 and Socks5 talk on the socket
 * themselves and have to succeed before the first framed request is sent. Both try to resolve the
 * server's name here and pass the name on only when that fails. No state is kept between calls,
 * and a failed handshake leaves the socket open for the caller to close.
 */
#include "wirelink/ProxyHandshake.h"

#include <cstring>
#include <string>

#include "platform/Log.h"
#include "wirelink/SocketHelpers.h"

namespace {

// The address of a dotted host or of a name that resolves here; false for neither.
bool LocalAddress(const CString& host, in_addr& out)
{
    CStringA a(host);
    if (IsDottedAddress(host.GetString())) {
        // inet_addr already gives network byte order, so the handshakes can copy the four bytes to
        // the wire as they are.
        out.s_addr = inet_addr(a.GetString());
        return true;
    }
    if (a.IsEmpty())
        return false;
    // The lookup blocks, and its result belongs to the library, so the first address is copied out
    // at once. Other families are refused because the requests have room for four address bytes
    // here.
    hostent* h = gethostbyname(a.GetString());
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0])
        return false;
    std::memcpy(&out, h->h_addr_list[0], sizeof(out));
    return true;
}

// High byte first, as SOCKS wants it: 8080 is 0x1F90 and goes out as 1F 90.
void PutPort(std::string& s, UINT port)
{
    s.push_back(static_cast<char>((port >> 8) & 0xFF));
    s.push_back(static_cast<char>(port & 0xFF));
}

bool Send(SOCKET s, const std::string& bytes)
{
    return SendBuffer(s, const_cast<char*>(bytes.data()), static_cast<LONG>(bytes.size())) == 1;
}

bool Receive(SOCKET s, char* buf, LONG n) { return ReceiveBuffer(s, buf, n) == 1; }

} // namespace

CStringA CProxyHandshake::Base64(const CStringA& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.GetString());
    int n = bytes.GetLength();
    std::string out;
    // Characters since the last break. 111 bytes encode to 148 characters: one break after the
    // first 74, and after the second 74 only the closing one.
    int column = 0;
    auto put = [&](char c) {
        // The line break after 74 characters is left out at the very end, where the closing
        // "\r\n" follows: two in a row would end the HTTP header early.
        if (column == 74) {
            out += "\r\n";
            column = 0;
        }
        out.push_back(c);
        ++column;
    };
    // Three bytes become four characters of six bits, and missing bytes become "=". The single
    // byte 0x4D gives the indexes 19 and 16, hence "TQ==".
    for (int i = 0; i < n; i += 3) {
        unsigned v = static_cast<unsigned>(p[i]) << 16;
        if (i + 1 < n)
            v |= static_cast<unsigned>(p[i + 1]) << 8;
        if (i + 2 < n)
            v |= p[i + 2];
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=');
        put(i + 2 < n ? kAlphabet[v & 63] : '=');
    }
    out += "\r\n";
    return CStringA(out.c_str(), static_cast<int>(out.size()));
}

CStringA CProxyHandshake::HttpRequestText(const CString& serverHost, UINT serverPort, const CString& user,
                                          const CString& password, int framedLength)
{
    CStringA auth;
    // Without a user name the header is left out and the password is ignored.
    if (!user.IsEmpty()) {
        CStringA credentials(user);
        credentials += ":";
        credentials += CStringA(password);
        auth = "Proxy-Authorization: Basic ";
        // Base64 ends its text with "\r\n", which also ends this header line; that is why the
        // formats below have no break after their %s.
        auth += Base64(credentials);
    }
    CStringA host(serverHost);
    CStringA text;
    if (serverPort == 80)
        text.Format(
            "POST HTTP://%s/ HTTP/1.1\r\nConnection: Keep-Alive\nPragma: no-cache\r\n%sContent-Length: %d\r\n\r\n",
            host.GetString(), auth.GetString(), framedLength);
    else
        text.Format(
            "POST HTTP://%s:%d/%d HTTP/1.1\r\nConnection: Keep-Alive\nPragma: no-cache\r\n%sContent-Length: %d\r\n\r\n",
            host.GetString(), static_cast<int>(serverPort), 1, auth.GetString(), framedLength);
    return text;
}

bool CProxyHandshake::WrapHttp(std::unique_ptr<CWireBuffer>& sendBuffer, const CString& serverHost, UINT serverPort,
                               const CString& user, const CString& password)
{
    CStringA text = HttpRequestText(serverHost, serverPort, user, password, static_cast<int>(sendBuffer->m_length));
    DWORD total = static_cast<DWORD>(text.GetLength()) + sendBuffer->m_length;
    auto wrapped = CWireBuffer::Create(total);
    if (!wrapped)
        return false;
    std::memcpy(wrapped->m_data.get(), text.GetString(), static_cast<size_t>(text.GetLength()));
    std::memcpy(wrapped->m_data.get() + text.GetLength(), sendBuffer->m_data.get(), sendBuffer->m_length);
    wrapped->m_length = total;
    wrapped->m_count = 0;
    // The old buffer is released only here, after its bytes have been copied behind the text.
    sendBuffer = std::move(wrapped);
    return true;
}

bool CProxyHandshake::Socks4(SOCKET s, const CString& serverHost, UINT serverPort, const CString& user)
{
    CStringA userA(user);
    std::string msg;
    // Version 4, command 1 (connect), then port and address.
    msg.push_back(4);
    msg.push_back(1);
    PutPort(msg, serverPort);
    in_addr a;
    if (LocalAddress(serverHost, a)) {
        msg.append(reinterpret_cast<const char*>(&a), 4);
        msg.append(userA.GetString(), static_cast<size_t>(userA.GetLength()));
        // The zero ends the user id and is needed even when the id is empty.
        msg.push_back(0);
    } else {
        // SOCKS4a: the address 0.0.0.1 and the name behind the user id, for the proxy to resolve.
        CStringA hostA(serverHost);
        // The explicit length is needed because the literal starts with zero bytes.
        msg.append("\0\0\0\1", 4);
        msg.append(userA.GetString(), static_cast<size_t>(userA.GetLength()));
        msg.push_back(0);
        msg.append(hostA.GetString(), static_cast<size_t>(hostA.GetLength()));
        msg.push_back(0);
    }
    if (!Send(s, msg))
        return false;
    // All eight bytes are taken although only the code counts (90 means granted); what stayed
    // behind would be read as the start of a reply.
    char reply[8];
    if (!Receive(s, reply, 8))
        return false;
    return static_cast<unsigned char>(reply[1]) == 90;
}

bool CProxyHandshake::Socks5(SOCKET s, const CString& serverHost, UINT serverPort, const CString& user,
                             const CString& password)
{
    CStringA userA(user), passA(password), hostA(serverHost);
    // Each of these lengths travels in a single byte. The check comes before anything is sent.
    if (userA.GetLength() > 255 || passA.GetLength() > 255 || hostA.GetLength() > 255) {
        QvLog("wirelink: SOCKS5 user name, password or host longer than 255 bytes");
        return false;
    }
    // Offers one method, 2, the login by user name and password.
    if (!Send(s, std::string("\x05\x01\x02", 3)))
        return false;
    char r[2];
    // A proxy may also answer 0 and skip the login; 255, no acceptable method, is refused here.
    if (!Receive(s, r, 2) || r[0] != 5 || (r[1] != 0 && r[1] != 2))
        return false;
    if (r[1] == 2) {
        std::string auth;
        auth.push_back(1);
        auth.push_back(static_cast<char>(userA.GetLength()));
        auth.append(userA.GetString(), static_cast<size_t>(userA.GetLength()));
        auth.push_back(static_cast<char>(passA.GetLength()));
        auth.append(passA.GetString(), static_cast<size_t>(passA.GetLength()));
        if (!Send(s, auth) || !Receive(s, r, 2) || r[1] != 0)
            return false;
    }
    // The length is given because the third byte is zero and would otherwise end the string.
    std::string req("\x05\x01\x00", 3);
    in_addr a;
    if (LocalAddress(serverHost, a)) {
        req.push_back(1);
        req.append(reinterpret_cast<const char*>(&a), 4);
    } else {
        req.push_back(3);
        req.push_back(static_cast<char>(hostA.GetLength()));
        req.append(hostA.GetString(), static_cast<size_t>(hostA.GetLength()));
    }
    PutPort(req, serverPort);
    if (!Send(s, req))
        return false;
    // The longest answer carries a name of 255 bytes: 4 + 1 + 255 + 2 = 262 bytes, which fits.
    char reply[10 + 255];
    if (!Receive(s, reply, 10) || reply[1] != 0)
        return false;
    // A proxy that names its bound address as IPv6 or as a name sends more than 10 bytes; the
    // rest is taken here so that it is not read as the start of a reply frame.
    int rest = 0;
    // An IPv6 answer has 4 + 16 + 2 = 22 bytes, so 12 are left; a name of 20 bytes makes 27, so 17
    // are left.
    if (reply[3] == 4)
        rest = 22 - 10;
    else if (reply[3] == 3)
        rest = 4 + 1 + static_cast<unsigned char>(reply[4]) + 2 - 10;
    if (rest > 0 && !Receive(s, reply + 10, rest))
        return false;
    return true;
}
