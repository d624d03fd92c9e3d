#pragma once
// The WinINet subset the program's HTTP downloads use, over libcurl, and the class library's URL
// parser.
//
// A session (InternetOpen) carries the agent and the way out: INTERNET_OPEN_TYPE_PRECONFIG takes
// the system proxy (http_proxy, https_proxy, no_proxy of the environment), DIRECT goes straight,
// PROXY uses the proxy given. A connection (InternetConnect) names the server and port and opens
// nothing yet. HttpSendRequest sends the request and returns once the final response's headers
// are in (redirects are followed for http and https only); the body is then streamed by
// InternetReadFile, which returns TRUE with 0 bytes at its end. InternetSetFilePointer moves the
// read position by asking the server again for the rest from that byte (a Range request).
// Time-outs set with InternetSetOption pass from a session to the connections and requests made
// after it; the receive time-out bounds every wait for the server's bytes.
//
// Failures set the last error to WinINet's codes (ERROR_INTERNET_TIMEOUT, _CANNOT_CONNECT,
// _NAME_NOT_RESOLVED ...). Handles are closed with InternetCloseHandle only; a stale one fails
// with ERROR_INVALID_HANDLE.
#include "platform/AfxString.h"
#include "platform/FileMapping.h" // FILE_BEGIN, INVALID_SET_FILE_POINTER
#include "platform/WinTypes.h"

typedef HANDLE HINTERNET;
typedef HINTERNET* LPHINTERNET;
typedef WORD INTERNET_PORT;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

#define INTERNET_SERVICE_FTP 1
#define INTERNET_SERVICE_GOPHER 2
#define INTERNET_SERVICE_HTTP 3

#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
#define INTERNET_FLAG_PRAGMA_NOCACHE 0x00000100u
#define INTERNET_FLAG_NO_COOKIES 0x00080000u
#define INTERNET_FLAG_DONT_CACHE INTERNET_FLAG_NO_CACHE_WRITE

#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_CONNECT_RETRIES 3
#define INTERNET_OPTION_SEND_TIMEOUT 5
#define INTERNET_OPTION_CONTROL_SEND_TIMEOUT 5
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6
#define INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT 6
#define INTERNET_OPTION_DATA_SEND_TIMEOUT 7
#define INTERNET_OPTION_DATA_RECEIVE_TIMEOUT 8

#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define HTTP_STATUS_OK 200
#define HTTP_STATUS_PARTIAL_CONTENT 206
#define HTTP_STATUS_NOT_FOUND 404

#define INTERNET_ERROR_BASE 12000
#define ERROR_INTERNET_OUT_OF_HANDLES 12001
#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_EXTENDED_ERROR 12003
#define ERROR_INTERNET_INTERNAL_ERROR 12004
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_PROTOCOL_NOT_FOUND 12008
#define ERROR_INTERNET_INVALID_OPTION 12009
#define ERROR_INTERNET_BAD_OPTION_LENGTH 12010
#define ERROR_INTERNET_INVALID_OPERATION 12016
#define ERROR_INTERNET_OPERATION_CANCELLED 12017
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
#define ERROR_INTERNET_CONNECTION_RESET 12031
#define ERROR_INTERNET_INVALID_CA 12045
#define ERROR_INTERNET_SECURE_FAILURE 12175
#define ERROR_HTTP_HEADER_NOT_FOUND 12150
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152
#define ERROR_HTTP_INVALID_QUERY_REQUEST 12154
#define ERROR_HTTP_REDIRECT_FAILED 12156

PLATFORM_API HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags);
// Only INTERNET_SERVICE_HTTP; user and password are sent as basic credentials when given.
// Port 0 is the scheme's default.
PLATFORM_API HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName, INTERNET_PORT serverPort,
                                        LPCWSTR userName, LPCWSTR password, DWORD service, DWORD flags,
                                        DWORD_PTR context);
// verb null: GET; object null: "/"; INTERNET_FLAG_SECURE: https. Nothing is cached here, so the
// cache flags need nothing further.
PLATFORM_API HINTERNET HttpOpenRequestW(HINTERNET connect, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                                        LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// Extra header lines separated by CR LF (length (DWORD)-1: up to the terminating zero); an
// optional body of optionalLength bytes.
PLATFORM_API BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                                   DWORD optionalLength);
// HTTP_QUERY_STATUS_CODE and HTTP_QUERY_CONTENT_LENGTH, as text (bufferLength in bytes, the
// characters written without the zero) or with HTTP_QUERY_FLAG_NUMBER as a DWORD. A buffer too
// small gives ERROR_INSUFFICIENT_BUFFER and the bytes needed; an absent header
// ERROR_HTTP_HEADER_NOT_FOUND.
PLATFORM_API BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                                 LPDWORD index);
PLATFORM_API BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead);
// FILE_BEGIN and FILE_CURRENT within the response body; returns the new position, or
// INVALID_SET_FILE_POINTER (ERROR_INTERNET_INVALID_OPERATION when the server cannot resume there).
PLATFORM_API DWORD InternetSetFilePointer(HINTERNET file, LONG distanceToMove, PLONG distanceToMoveHigh,
                                          DWORD moveMethod, DWORD_PTR context);
// The time-outs (a DWORD of milliseconds; 0 or 0xFFFFFFFF: none) on any handle.
PLATFORM_API BOOL InternetSetOptionW(HINTERNET internet, DWORD option, LPVOID buffer, DWORD bufferLength);
PLATFORM_API BOOL InternetQueryOptionW(HINTERNET internet, DWORD option, LPVOID buffer, LPDWORD bufferLength);
// Closing a session or connection leaves the handles made from it working until they are closed.
// Closing a request from another thread ends a call waiting on it within a few tens of
// milliseconds (ERROR_INTERNET_OPERATION_CANCELLED); the request's own thread still closes
// nothing more.
PLATFORM_API BOOL InternetCloseHandle(HINTERNET internet);
// Ties an event to a request: once it is signalled, a send, read or seek waiting on the request
// gives up at once with ERROR_INTERNET_OPERATION_CANCELLED (a cancel button's way). 0 unties it.
// The event must outlive its use by the request.
PLATFORM_API BOOL QvInternetSetCancelEvent(HINTERNET request, HANDLE event);

// ---- InternetCrackUrl ----

typedef int INTERNET_SCHEME;
#define INTERNET_SCHEME_UNKNOWN (-1)
#define INTERNET_SCHEME_DEFAULT 0
#define INTERNET_SCHEME_FTP 1
#define INTERNET_SCHEME_GOPHER 2
#define INTERNET_SCHEME_HTTP 3
#define INTERNET_SCHEME_HTTPS 4
#define INTERNET_SCHEME_FILE 5
#define INTERNET_SCHEME_NEWS 6
#define INTERNET_SCHEME_MAILTO 7

#define ICU_ESCAPE 0x80000000u
#define ICU_DECODE 0x10000000u

struct URL_COMPONENTSW
{
    DWORD dwStructSize;
    LPWSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPWSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPWSTR lpszUserName;
    DWORD dwUserNameLength;
    LPWSTR lpszPassword;
    DWORD dwPasswordLength;
    LPWSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPWSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};
typedef URL_COMPONENTSW* LPURL_COMPONENTSW;
typedef URL_COMPONENTSW URL_COMPONENTS;

// Splits "scheme://[user[:password]@]host[:port][path][?query|#fragment]" into the parts asked
// for: a part whose length is non-zero is wanted; with its buffer null the pointer is set into
// `url` and the length to the part's; with a buffer the part is copied with a zero (a buffer too
// small: ERROR_INSUFFICIENT_BUFFER and the length needed, the zero counted). The extra info is the
// query or fragment with its "?" or "#". Length 0 for `url`: up to its zero. ICU_DECODE and
// ICU_ESCAPE are not offered (ERROR_INVALID_PARAMETER). A text that is no such URL:
// ERROR_INTERNET_UNRECOGNIZED_SCHEME or ERROR_INTERNET_INVALID_URL.
PLATFORM_API BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSW components);
#define InternetCrackUrl InternetCrackUrlW

#define InternetOpen InternetOpenW
#define InternetConnect InternetConnectW
#define HttpOpenRequest HttpOpenRequestW
#define HttpSendRequest HttpSendRequestW
#define HttpQueryInfo HttpQueryInfoW
#define InternetSetOption InternetSetOptionW
#define InternetQueryOption InternetQueryOptionW

// ---- the class library's URL parser ----

#define AFX_INET_SERVICE_FTP INTERNET_SERVICE_FTP
#define AFX_INET_SERVICE_HTTP INTERNET_SERVICE_HTTP
#define AFX_INET_SERVICE_GOPHER INTERNET_SERVICE_GOPHER
#define AFX_INET_SERVICE_UNK 0x1000
#define AFX_INET_SERVICE_FILE (AFX_INET_SERVICE_UNK + 1)
#define AFX_INET_SERVICE_MAILTO (AFX_INET_SERVICE_UNK + 2)
#define AFX_INET_SERVICE_MID (AFX_INET_SERVICE_UNK + 3)
#define AFX_INET_SERVICE_CID (AFX_INET_SERVICE_UNK + 4)
#define AFX_INET_SERVICE_NEWS (AFX_INET_SERVICE_UNK + 5)
#define AFX_INET_SERVICE_NNTP (AFX_INET_SERVICE_UNK + 6)
#define AFX_INET_SERVICE_PROSPERO (AFX_INET_SERVICE_UNK + 7)
#define AFX_INET_SERVICE_TELNET (AFX_INET_SERVICE_UNK + 8)
#define AFX_INET_SERVICE_WAIS (AFX_INET_SERVICE_UNK + 9)
#define AFX_INET_SERVICE_AFS (AFX_INET_SERVICE_UNK + 10)
#define AFX_INET_SERVICE_HTTPS (AFX_INET_SERVICE_UNK + 11)

// Splits "scheme://[user[:password]@]server[:port][/object]": the service type, the server, the
// object with its query ("/" when there is none) and the port (the scheme's default when none is
// given). FALSE for text that is not such a URL; the service type is then AFX_INET_SERVICE_UNK.
PLATFORM_API BOOL AfxParseURL(LPCWSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port);
