/*
 * Implements automation dates and spans: a date is a double counting days from 1899-12-30 with the
 * time of day as its fraction, a span is a plain number of days. Join builds the stored date from
 * calendar fields and Split takes it apart again, rounding to whole seconds. Before 1899-12-30 the
 * stored fraction runs against the whole part, so date arithmetic first goes through
 * DoubleFromDate and comes back through DateFromDouble. Each value also carries a status of valid,
 * invalid or null, which the operators pass on.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/Time.h"
#include "platform/time/Civil.h"

namespace {

// Day numbers (since 1970) of the automation date's origin and of its valid range.
const int64_t kOrigin = qv::DaysFromCivil(1899, 12, 30);
const double kMinDate = (double)(qv::DaysFromCivil(100, 1, 1) - qv::DaysFromCivil(1899, 12, 30));
// The added day makes this an exclusive limit, so the times of day on 9999-12-31 are still inside
// the range.
const double kMaxDate = (double)(qv::DaysFromCivil(9999, 12, 31) - qv::DaysFromCivil(1899, 12, 30)) + 1.0;

// The stored form counts the time of day forward also for negative days; these turn it into a
// plain line of days and back, so that arithmetic and comparison work across 1899-12-30.
double DoubleFromDate(DATE dt)
{
    if (dt >= 0)
        return dt;
    // Stored -1.75 means day -1 at 18:00. The whole part is -1 and the fraction 0.75 is added
    // forward, which gives -0.25, a quarter of a day before the origin.
    double whole = std::ceil(dt);
    return whole - (dt - whole);
}

DATE DateFromDouble(double d)
{
    if (d >= 0)
        return d;
    // Inverse of the above: -0.25 lies in day -1, 0.75 after its start, and is stored as -1.75.
    double whole = std::floor(d);
    return whole + (whole - d);
}

struct Fields
{
    int64_t year;
    unsigned month, day;
    int hour, minute, second;
    int dayOfWeek; // 0 = Sunday
    int dayOfYear; // 1-based
};

bool Split(DATE dt, Fields& f)
{
    if (!(dt >= kMinDate && dt < kMaxDate)) // NaN fails too
        return false;
    // To the nearest second, as the class library rounds.
    int64_t secs = (int64_t)std::llround(DoubleFromDate(dt) * 86400.0);
    // Rounding came first, so a time within half a second of midnight moves to the next day as a
    // whole. Division rounds down for days before the origin: -0.25 days are -21600 seconds, which
    // give day -1 and second 64800, or 18:00.
    int64_t days = qv::FloorDiv(secs, 86400);
    int64_t sod = secs - days * 86400;
    int64_t dayNumber = kOrigin + days;
    qv::CivilFromDays(dayNumber, f.year, f.month, f.day);
    f.hour = (int)(sod / 3600);
    f.minute = (int)(sod / 60 % 60);
    f.second = (int)(sod % 60);
    f.dayOfWeek = (int)qv::WeekdayFromDays(dayNumber);
    f.dayOfYear = (int)(dayNumber - qv::DaysFromCivil(f.year, 1, 1)) + 1;
    return true;
}

// Refuses days the month does not have instead of carrying them over, and leaves dt unset when it
// fails.
bool Join(int y, int mo, int d, int h, int mi, int s, DATE& dt)
{
    if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > (int)qv::DaysInMonth(y, (unsigned)mo) || h < 0 ||
        h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    int64_t days = qv::DaysFromCivil(y, (unsigned)mo, (unsigned)d) - kOrigin;
    double time = (h * 3600 + mi * 60 + s) / 86400.0;
    // On negative days the time is subtracted to get the stored form: 1899-12-29 18:00 becomes -1
    // - 0.75 = -1.75.
    dt = (double)days + (days >= 0 ? time : -time);
    return true;
}

CString ToCString(const std::u16string& s) { return CString(s.c_str()); }

} // namespace

// ---- COleDateTimeSpan ---------------------------------------------------------------------------

COleDateTimeSpan::COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept
{
    SetDateTimeSpan(lDays, nHours, nMins, nSecs);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept
{
    // Parts may be of any size or sign and simply add up: 0 days and 36 hours give 1.5. Working in
    // double keeps large hour counts from overflowing an int.
    m_span = lDays + ((double)nHours * 3600 + (double)nMins * 60 + nSecs) / 86400.0;
    m_status = valid;
}

// The getters below all start from this one rounded total, so their parts agree. Taking hours
// straight from the fraction could turn 1 hour, stored as 1/24, into 0 hours and 59 minutes.
LONGLONG COleDateTimeSpan::RoundedSeconds() const noexcept { return (LONGLONG)std::llround(m_span * 86400.0); }

LONG COleDateTimeSpan::GetDays() const noexcept { return (LONG)(RoundedSeconds() / 86400); }
LONG COleDateTimeSpan::GetHours() const noexcept { return (LONG)(RoundedSeconds() / 3600 % 24); }
LONG COleDateTimeSpan::GetMinutes() const noexcept { return (LONG)(RoundedSeconds() / 60 % 60); }
LONG COleDateTimeSpan::GetSeconds() const noexcept { return (LONG)(RoundedSeconds() % 60); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& o) const noexcept
{
    COleDateTimeSpan r(m_span + o.m_span);
    // Invalid outranks null here; in the date operators null comes first.
    if (m_status != valid || o.m_status != valid)
        r.m_status = (m_status == invalid || o.m_status == invalid) ? invalid : null;
    return r;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& o) const noexcept
{
    // Negation keeps the status, so the addition applies its status rule to both operands.
    COleDateTimeSpan neg = -o;
    return *this + neg;
}

COleDateTimeSpan COleDateTimeSpan::operator-() const noexcept
{
    COleDateTimeSpan r(-m_span);
    r.m_status = m_status;
    return r;
}

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& o) const noexcept
{
    if (m_status != o.m_status)
        return false;
    // Two null spans are equal, two invalid ones are not, not even one compared with itself. Valid
    // spans are compared exactly, without rounding to seconds.
    return m_status == valid ? m_span == o.m_span : m_status == null;
}

// ---- COleDateTime -------------------------------------------------------------------------------

COleDateTime COleDateTime::GetCurrentTime() { return COleDateTime(::_time64(nullptr)); }

COleDateTime::COleDateTime(__time64_t timeSrc) noexcept : m_dt(0), m_status(valid)
{
    SYSTEMTIME st;
    // Goes through CTime, so the date holds local time. A time outside the 64-bit range fails in
    // GetAsSystemTime and makes the date invalid.
    if (!CTime(timeSrc).GetAsSystemTime(st) ||
        SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond) != 0)
        m_status = invalid;
}

COleDateTime::COleDateTime(const SYSTEMTIME& st) noexcept : m_dt(0), m_status(valid)
{
    // The status comes from SetDateTime, which overrides the initial valid; milliseconds are
    // dropped.
    SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime::COleDateTime(const FILETIME& ft) noexcept : m_dt(0), m_status(valid)
{
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st))
        m_status = invalid;
    else
        SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime::COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept
    : m_dt(0), m_status(valid)
{
    SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

// Replaces value and status together, so a failed call does not keep the earlier date: it leaves 0
// with status invalid and returns 1.
int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept
{
    DATE dt;
    if (Join(nYear, nMonth, nDay, nHour, nMin, nSec, dt)) {
        m_dt = dt;
        m_status = valid;
    } else {
        m_dt = 0;
        m_status = invalid;
    }
    return m_status == valid ? 0 : 1;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const noexcept
{
    Fields f;
    // The record is left untouched when this fails.
    if (m_status != valid || !Split(m_dt, f))
        return false;
    st.wYear = (WORD)f.year;
    st.wMonth = (WORD)f.month;
    st.wDayOfWeek = (WORD)f.dayOfWeek;
    st.wDay = (WORD)f.day;
    st.wHour = (WORD)f.hour;
    st.wMinute = (WORD)f.minute;
    st.wSecond = (WORD)f.second;
    st.wMilliseconds = 0;
    return true;
}

// Each getter splits the date anew and returns AFX_OLE_DATETIME_ERROR unless it is valid and in
// range. Days of the week count from 1 for Sunday.
#define QV_OLEDATE_FIELD(name, expr)                                                         \
    int COleDateTime::name() const noexcept                                                  \
    {                                                                                        \
        Fields f;                                                                            \
        return (m_status == valid && Split(m_dt, f)) ? (int)(expr) : AFX_OLE_DATETIME_ERROR; \
    }
QV_OLEDATE_FIELD(GetYear, f.year)
QV_OLEDATE_FIELD(GetMonth, f.month)
QV_OLEDATE_FIELD(GetDay, f.day)
QV_OLEDATE_FIELD(GetHour, f.hour)
QV_OLEDATE_FIELD(GetMinute, f.minute)
QV_OLEDATE_FIELD(GetSecond, f.second)
QV_OLEDATE_FIELD(GetDayOfWeek, f.dayOfWeek + 1)
QV_OLEDATE_FIELD(GetDayOfYear, f.dayOfYear)
#undef QV_OLEDATE_FIELD

CString COleDateTime::Format(LPCTSTR lpszFormat) const
{
    // Tested first because a null date shows as empty text, while an invalid one shows a message.
    if (m_status == null)
        return CString();
    Fields f;
    if (m_status != valid || !Split(m_dt, f))
        return CString(u"Invalid DateTime");
    struct tm t = {};
    // Negative for years before 1900: the year 100 gives -1800.
    t.tm_year = (int)f.year - 1900;
    t.tm_mon = (int)f.month - 1;
    t.tm_mday = (int)f.day;
    t.tm_hour = f.hour;
    t.tm_min = f.minute;
    t.tm_sec = f.second;
    t.tm_wday = f.dayOfWeek;
    // tm counts days of the year from 0, Fields from 1.
    t.tm_yday = f.dayOfYear - 1;
    t.tm_isdst = -1;
    return ToCString(qv::FormatTm(lpszFormat, t));
}

CString COleDateTime::Format(DWORD dwFlags, LCID) const
{
    if (m_status == null)
        return CString();
    Fields f;
    if (m_status != valid || !Split(m_dt, f))
        return CString(u"Invalid DateTime");
    bool midnight = f.hour == 0 && f.minute == 0 && f.second == 0;
    bool origin = f.year == 1899 && f.month == 12 && f.day == 30;
    // As the system shows automation dates: day 0 is a time alone, midnight a date alone.
    bool showDate = (dwFlags & VAR_DATEVALUEONLY) || (!(dwFlags & VAR_TIMEVALUEONLY) && !origin);
    // The flags force a part to show; without them the value decides. 2024-05-01 at midnight gives
    // "2024/5/1", the same day at 9:05 gives "2024/5/1 9:05:00", and the origin itself gives
    // "0:00:00", so the text is not left empty.
    bool showTime = (dwFlags & VAR_TIMEVALUEONLY) || (!(dwFlags & VAR_DATEVALUEONLY) && (!midnight || origin));
    char buf[64] = "";
    int n = 0;
    if (showDate)
        n += std::snprintf(buf + n, sizeof buf - n, "%lld/%u/%u", (long long)f.year, f.month, f.day);
    if (showTime)
        std::snprintf(buf + n, sizeof buf - n, "%s%d:%02d:%02d", showDate ? " " : "", f.hour, f.minute, f.second);
    std::u16string out;
    for (const char* c = buf; *c; ++c)
        out.push_back((char16_t)*c);
    return ToCString(out);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const noexcept
{
    COleDateTime r;
    // Null is tested before invalid, so a null date plus an invalid span is null.
    if (m_status == null || span.m_status == COleDateTimeSpan::null) {
        r.m_status = null;
        return r;
    }
    if (m_status != valid || span.m_status != COleDateTimeSpan::valid) {
        r.m_status = invalid;
        return r;
    }
    // Added on the plain line of days: stored -1.75 becomes -0.25, half a day more gives 0.25,
    // which is 06:00 on 1899-12-30. Adding to the stored form would give -1.25, which is 06:00 on
    // the day before.
    r.m_dt = DateFromDouble(DoubleFromDate(m_dt) + span.m_span);
    // Written as a negated range test so that a NaN sum also becomes invalid.
    if (!(r.m_dt >= kMinDate && r.m_dt < kMaxDate))
        r.m_status = invalid;
    return r;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const noexcept { return *this + (-span); }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& date) const noexcept
{
    COleDateTimeSpan r;
    // The same order as in the addition: null wins over invalid, and the difference is set only
    // when both dates are valid.
    if (m_status == null || date.m_status == null)
        r.m_status = COleDateTimeSpan::null;
    else if (m_status != valid || date.m_status != valid)
        r.m_status = COleDateTimeSpan::invalid;
    else
        r.m_span = DoubleFromDate(m_dt) - DoubleFromDate(date.m_dt);
    return r;
}

bool COleDateTime::operator==(const COleDateTime& date) const noexcept
{
    if (m_status != date.m_status)
        return false;
    // As with spans, null equals null, while an invalid date equals nothing.
    return m_status == valid ? m_dt == date.m_dt : m_status == null;
}

bool COleDateTime::operator<(const COleDateTime& date) const noexcept
{
    // Stored values cannot be compared directly: -1.25 is 06:00 and -1.75 is 18:00 of the same
    // day, so the smaller number is the later time. Converted, they are -0.75 and -0.25, in the
    // right order.
    return DoubleFromDate(m_dt) < DoubleFromDate(date.m_dt);
}
