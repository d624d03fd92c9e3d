/*
 * Builds CTime values from calendar fields, SYSTEMTIME and FILETIME, splits them back into fields
 * and formats them, and formats CTimeSpan. A CTime holds whole seconds since 1970 in UTC, while
 * the constructors and field getters work in local time. The FILETIME constructor goes through the
 * SYSTEMTIME one, which goes through the one taking fields, where the range checks are. The
 * constructors and Format report bad input by an exception, the getters by null, false or 0.
 */
#include <cstdio>
#include <string>

#include "platform/Time.h"
#include "platform/time/Civil.h"

namespace {

CString ToCString(const std::u16string& s) { return CString(s.c_str()); }

} // namespace

CString CTimeSpan::Format(LPCTSTR pFormat) const
{
    std::u16string out;
    if (!pFormat)
        return CString();
    // Room for the longest long long: 19 digits, a sign and the terminator.
    char buf[32];
    auto put = [&](long long v, bool pad) {
        std::snprintf(buf, sizeof buf, pad ? "%02lld" : "%lld", v);
        for (const char* c = buf; *c; ++c)
            out.push_back((char16_t)*c);
    };
    for (const WCHAR* p = pFormat; *p; ++p) {
        // A percent sign at the very end has no code after it and is copied as it stands.
        if (*p != u'%' || !p[1]) {
            out.push_back(*p);
            continue;
        }
        switch (*++p) {
        // Days are not padded, the other parts get two digits: 1 day, 2 hours and 3 minutes under
        // "%D %H:%M" give "1 02:03". Unknown codes are copied with their percent sign.
        case u'D': put(GetDays(), false); break;
        case u'H': put(GetHours(), true); break;
        case u'M': put(GetMinutes(), true); break;
        case u'S': put(GetSeconds(), true); break;
        case u'%': out.push_back(u'%'); break;
        default:
            out.push_back(u'%');
            out.push_back(*p);
            break;
        }
    }
    return ToCString(out);
}

CTime CTime::GetCurrentTime() { return CTime(::_time64(nullptr)); }

// Takes the same route as the FILETIME constructor but answers FALSE where that would throw.
// Moments before 1970 UTC convert to fields and then fail in _mktime64.
BOOL CTime::IsValidFILETIME(const FILETIME& ft)
{
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st))
        return FALSE;
    struct tm t = {};
    t.tm_year = st.wYear - 1900;
    t.tm_mon = st.wMonth - 1;
    t.tm_mday = st.wDay;
    t.tm_hour = st.wHour;
    t.tm_min = st.wMinute;
    t.tm_sec = st.wSecond;
    // Lets the C library decide whether daylight saving time applies.
    t.tm_isdst = -1;
    return st.wYear >= 1900 && _mktime64(&t) != -1;
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    // The day is checked against 31 and not against the month, so 30 February 2023 passes and
    // mktime carries it over to 2 March.
    if (nYear < 1900 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour < 0 || nHour > 23 || nMin < 0 ||
        nMin > 59 || nSec < 0 || nSec > 59)
        AfxThrowOleException(E_FAIL);
    struct tm t = {};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    t.tm_isdst = nDST;
    m_time = _mktime64(&t);
    if (m_time == -1)
        AfxThrowOleException(E_INVALIDARG);
}

CTime::CTime(const SYSTEMTIME& st, int nDST) : m_time(0)
{
    // A year before 1900, such as in a zeroed record, quietly leaves the time at 0; other bad
    // fields throw in the constructor called here.
    if (st.wYear >= 1900)
        *this = CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST);
}

CTime::CTime(const FILETIME& ft, int nDST) : m_time(0)
{
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st))
        AfxThrowOleException(E_INVALIDARG);
    *this = CTime(st, nDST);
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    if (!ptm)
        return nullptr;
    return _gmtime64_s(ptm, &m_time) == 0 ? ptm : nullptr;
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    if (!ptm)
        return nullptr;
    // _localtime64_s fills its target with -1 on failure, so a local record keeps the caller's one
    // unchanged.
    struct tm t;
    if (_localtime64_s(&t, &m_time) != 0)
        return nullptr;
    *ptm = t;
    return ptm;
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t;
    if (!GetLocalTm(&t))
        return false;
    st.wYear = (WORD)(t.tm_year + 1900);
    st.wMonth = (WORD)(t.tm_mon + 1);
    st.wDayOfWeek = (WORD)t.tm_wday;
    st.wDay = (WORD)t.tm_mday;
    st.wHour = (WORD)t.tm_hour;
    st.wMinute = (WORD)t.tm_min;
    st.wSecond = (WORD)t.tm_sec;
    st.wMilliseconds = 0;
    return true;
}

// A time that cannot be converted gives 0, which for hours, minutes and seconds is also a normal
// value. Days of the week count from 1 for Sunday, one more than tm_wday.
#define QV_CTIME_FIELD(name, expr)          \
    int CTime::name() const                 \
    {                                       \
        struct tm t;                        \
        return GetLocalTm(&t) ? (expr) : 0; \
    }
QV_CTIME_FIELD(GetYear, t.tm_year + 1900)
QV_CTIME_FIELD(GetMonth, t.tm_mon + 1)
QV_CTIME_FIELD(GetDay, t.tm_mday)
QV_CTIME_FIELD(GetHour, t.tm_hour)
QV_CTIME_FIELD(GetMinute, t.tm_min)
QV_CTIME_FIELD(GetSecond, t.tm_sec)
QV_CTIME_FIELD(GetDayOfWeek, t.tm_wday + 1)
#undef QV_CTIME_FIELD

CString CTime::Format(LPCTSTR pFormat) const
{
    // Checked before the time is converted, so a null format gives an empty string even for a time
    // that would otherwise throw.
    if (!pFormat)
        return CString();
    struct tm t;
    if (!GetLocalTm(&t))
        AfxThrowOleException(E_INVALIDARG);
    return ToCString(qv::FormatTm(pFormat, t));
}

CString CTime::FormatGmt(LPCTSTR pFormat) const
{
    if (!pFormat)
        return CString();
    struct tm t;
    if (!GetGmtTm(&t))
        AfxThrowOleException(E_INVALIDARG);
    return ToCString(qv::FormatTm(pFormat, t));
}
