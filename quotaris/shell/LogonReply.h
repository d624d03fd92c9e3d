#pragma once
// The logon exchange's texts: the request, the server's reply and the session token, all under
// the text cipher. Logon and token texts are at most LOGON_TEXT_BYTES bytes of the ANSI code
// page, the cipher's limit.
#include "platform/AfxString.h"
#include "platform/Time.h"

enum
{
    LOGON_TEXT_BYTES = 256,
    LOGON_REPLY_HEX_MAX = 259
};

// ParseLogonResult's values.
enum
{
    LOGON_UNKNOWN = -1,
    LOGON_SUCCESS = 0,
    LOGON_NOUSER = 1,
    LOGON_ERRPWD = 2,
    LOGON_EXPIRED = 3,
    LOGON_RELOGIN = 4,
    LOGON_FIRST = 5,
};

int ParseLogonResult(const CString& word);

// "newstocklogin.do?params=" and the enciphered "user&password&time"; false (nothing built) when
// the text is longer than the cipher takes.
bool BuildLogonRequest(const CString& user, const CString& password, int32_t time, CStringA& request);
// The enciphered "user&key"; false when it is longer than the cipher takes.
bool BuildSessionToken(const CString& user, const CString& key, CString& token);

// A reply as the engine delivers it: the hex text of the enciphered reply, a zero byte and, when
// the server sends one, a server list and a zero byte.
class CLogonReply
{
public:
    // False for an unreadable reply (the hex text's length out of 1 to 259 or not a multiple of 8,
    // or a text that does not decipher).
    bool Read(const char* data, int length);

    int Result() const { return ParseLogonResult(m_strWord); }
    bool IsSuccess() const { return m_strWord == u"success" || m_strWord == u"success_first"; }
    bool HasEcho() const { return m_nFields >= 2; }
    // The server's date and time of field 6 as a local time; false without one.
    bool GetServerTime(__time64_t& time) const;

    CString m_strWord;
    CString m_strEcho;
    CString m_strUserKey;
    CString m_strDateTime;
    CString m_strConnectArg1;
    CString m_strConnectArg2;
    int m_nFields = 0;
    bool m_bHasServerList = false;
    CString m_strServerList;
};
