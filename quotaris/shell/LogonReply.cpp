/*
 * Converts between the logon exchange's enciphered texts and plain values. The two Build functions
 * join fields with "&", check the length in bytes and encipher, leaving their output untouched on
 * failure. CLogonReply::Read splits off the server list, deciphers the rest and cuts it into
 * fields, which Result and GetServerTime then interpret.
 */
#include "quotaris/shell/LogonReply.h"

#include <cstring>

#include "platform/Time.h"
#include "tickvault/CommonFun.h"

// The whole word must match, case included; an empty or new word gives LOGON_UNKNOWN.
int ParseLogonResult(const CString& word)
{
    if (word == u"success")
        return LOGON_SUCCESS;
    if (word == u"success_first")
        return LOGON_FIRST;
    if (word == u"nouser")
        return LOGON_NOUSER;
    if (word == u"errpwd")
        return LOGON_ERRPWD;
    if (word == u"expired")
        return LOGON_EXPIRED;
    if (word == u"relogin")
        return LOGON_RELOGIN;
    return LOGON_UNKNOWN;
}

bool BuildLogonRequest(const CString& user, const CString& password, int32_t time, CStringA& request)
{
    CStringA text;
    text.Format("%s&%s&%d", (const char*)CStringA(user), (const char*)CStringA(password), time);
    // Counts ANSI bytes, not characters: with a ten-digit time and two "&", 244 bytes remain for
    // user and password.
    if (text.GetLength() > LOGON_TEXT_BYTES)
        return false;
    request = CStringA("newstocklogin.do?params=") + CStringA(CCommonFun::Encrypt(text));
    return true;
}

bool BuildSessionToken(const CString& user, const CString& key, CString& token)
{
    CStringA text;
    text.Format("%s&%s", (const char*)CStringA(user), (const char*)CStringA(key));
    if (text.GetLength() > LOGON_TEXT_BYTES)
        return false;
    token = CCommonFun::Encrypt(text);
    return true;
}

bool CLogonReply::Read(const char* data, int length)
{
    *this = CLogonReply();
    if (data == nullptr || length <= 0)
        return false;
    const int hexLength = (int)strnlen(data, (size_t)length);
    // With length 20 and the zero at 8, the list starts at 9 and has at most 11 bytes.
    if (hexLength < length) {
        const char* list = data + hexLength + 1;
        const int rest = length - hexLength - 1;
        m_bHasServerList = rest > 0;
        if (m_bHasServerList)
            m_strServerList = CString(CStringA(list, (int)strnlen(list, (size_t)rest)));
    }
    // Because of the multiple of 8, the longest text that passes has 256 digits.
    if (hexLength < 1 || hexLength > LOGON_REPLY_HEX_MAX || hexLength % 8 != 0)
        return false;
    const CString text = CCommonFun::DeEncrypt(data, hexLength);
    if (text.IsEmpty())
        return false;

    // Fields 1 to 8 by "&"; the ninth takes the whole remainder.
    CString fields[9];
    int start = 0;
    // Leaves by the break: "success&bob&K" gives three fields and m_nFields 3, and the rest stay
    // empty.
    for (m_nFields = 0; m_nFields < 9; ++m_nFields) {
        const int amp = m_nFields < 8 ? text.Find(u'&', start) : -1;
        if (amp < 0) {
            fields[m_nFields++] = text.Mid(start);
            break;
        }
        fields[m_nFields] = text.Mid(start, amp - start);
        start = amp + 1;
    }
    m_strWord = fields[0];
    m_strEcho = fields[1];
    m_strUserKey = fields[2];
    m_strDateTime = fields[5];
    m_strConnectArg1 = fields[7];
    m_strConnectArg2 = fields[8];
    return true;
}

bool CLogonReply::GetServerTime(__time64_t& time) const
{
    if (m_strDateTime.GetLength() != 14)
        return false;
    for (int i = 0; i < 14; ++i)
        if (m_strDateTime[i] < u'0' || m_strDateTime[i] > u'9')
            return false;
    const CStringA s(m_strDateTime);
    auto num = [&](int at, int n) { return atoi(CStringA(s.Mid(at, n))); };
    struct tm t = {};
    t.tm_year = num(0, 4) - 1900;
    // Months count from 0 here, so the digits "03" become 2.
    t.tm_mon = num(4, 2) - 1;
    t.tm_mday = num(6, 2);
    t.tm_hour = num(8, 2);
    t.tm_min = num(10, 2);
    t.tm_sec = num(12, 2);
    t.tm_isdst = -1;
    const __time64_t result = _mktime64(&t);
    if (result < 0)
        return false;
    time = result;
    return true;
}
