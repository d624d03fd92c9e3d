#pragma once
// Clocks, the system's time records and the class library's time classes.
//
// Local time is the market's: platform start-up sets the process time zone to Asia/Shanghai.
// The C runtime's 64-bit calls keep their documented range: 1970-01-01 00:00:00 to
// 3000-12-31 23:59:59 UTC; outside it they fail (-1, null, EINVAL) as the system's do, and so
// does CTime built on them.
#include <ctime>

#include "platform/AfxString.h"
#include "platform/Exceptions.h"
#include "platform/WinTypes.h"

typedef int64_t __time64_t;
typedef double DATE;
#ifndef _ERRNO_T_DEFINED
#define _ERRNO_T_DEFINED
typedef int errno_t;
#endif

// ---- clocks ------------------------------------------------------------------------------------

// Milliseconds since an arbitrary start, in 32 bits: it wraps after 49.7 days. Measure elapsed
// time as an unsigned difference, (DWORD)(GetTickCount() - then), which stays right across a wrap.
PLATFORM_API DWORD GetTickCount();
PLATFORM_API ULONGLONG GetTickCount64();
// For tests: moves the 32-bit counter by bias milliseconds (to bring a wrap near).
PLATFORM_API void QvSetTickCountBias(DWORD bias);

// The performance counter: the monotonic clock in nanoseconds (frequency 1,000,000,000).
typedef union _LARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    };
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;
PLATFORM_API BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
PLATFORM_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// ---- the C runtime's 64-bit time calls ---------------------------------------------------------

PLATFORM_API __time64_t _time64(__time64_t* timer);
PLATFORM_API __time64_t _mktime64(struct tm* timeptr);
PLATFORM_API __time64_t _mkgmtime64(struct tm* timeptr);
// Per-thread result buffers; null outside the range.
PLATFORM_API struct tm* _localtime64(const __time64_t* timer);
PLATFORM_API struct tm* _gmtime64(const __time64_t* timer);
PLATFORM_API errno_t _localtime64_s(struct tm* ptm, const __time64_t* timer);
PLATFORM_API errno_t _gmtime64_s(struct tm* ptm, const __time64_t* timer);
PLATFORM_API errno_t localtime_s(struct tm* ptm, const time_t* timer);
PLATFORM_API errno_t gmtime_s(struct tm* ptm, const time_t* timer);

// ---- SYSTEMTIME and FILETIME -------------------------------------------------------------------

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;
typedef SYSTEMTIME* PSYSTEMTIME;
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is stored");

// FILETIME (100-nanosecond intervals since 1601-01-01 UTC) is in WinTypes.h.
static_assert(sizeof(FILETIME) == 8, "FILETIME is stored");

PLATFORM_API void GetLocalTime(LPSYSTEMTIME lpSystemTime);
PLATFORM_API void GetSystemTime(LPSYSTEMTIME lpSystemTime);
PLATFORM_API void GetSystemTimeAsFileTime(LPFILETIME lpFileTime);
// Fail (FALSE) on a field out of range, as the system's do; the day of week is ignored on input.
PLATFORM_API BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
PLATFORM_API BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
PLATFORM_API BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
PLATFORM_API BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
PLATFORM_API LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

// ---- CTimeSpan and CTime -----------------------------------------------------------------------

class PLATFORM_API CTimeSpan
{
public:
    CTimeSpan() noexcept : m_timeSpan(0) {}
    CTimeSpan(__time64_t time) noexcept : m_timeSpan(time) {}
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept
        : m_timeSpan(nSecs + 60 * (nMins + 60 * (nHours + (__time64_t)24 * lDays)))
    {}

    LONGLONG GetDays() const noexcept { return m_timeSpan / (24 * 3600); }
    LONGLONG GetTotalHours() const noexcept { return m_timeSpan / 3600; }
    LONG GetHours() const noexcept { return (LONG)(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const noexcept { return m_timeSpan / 60; }
    LONG GetMinutes() const noexcept { return (LONG)(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const noexcept { return m_timeSpan; }
    LONG GetSeconds() const noexcept { return (LONG)(GetTotalSeconds() - GetTotalMinutes() * 60); }
    __time64_t GetTimeSpan() const noexcept { return m_timeSpan; }

    // %D days, %H hours, %M minutes, %S seconds (of the span), %% percent.
    CString Format(LPCTSTR pFormat) const;

    CTimeSpan operator+(CTimeSpan span) const noexcept { return CTimeSpan(m_timeSpan + span.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan span) const noexcept { return CTimeSpan(m_timeSpan - span.m_timeSpan); }
    CTimeSpan& operator+=(CTimeSpan span) noexcept
    {
        m_timeSpan += span.m_timeSpan;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan span) noexcept
    {
        m_timeSpan -= span.m_timeSpan;
        return *this;
    }
    bool operator==(CTimeSpan span) const noexcept { return m_timeSpan == span.m_timeSpan; }
    bool operator!=(CTimeSpan span) const noexcept { return m_timeSpan != span.m_timeSpan; }
    bool operator<(CTimeSpan span) const noexcept { return m_timeSpan < span.m_timeSpan; }
    bool operator>(CTimeSpan span) const noexcept { return m_timeSpan > span.m_timeSpan; }
    bool operator<=(CTimeSpan span) const noexcept { return m_timeSpan <= span.m_timeSpan; }
    bool operator>=(CTimeSpan span) const noexcept { return m_timeSpan >= span.m_timeSpan; }

private:
    __time64_t m_timeSpan;
};

// A moment as seconds since 1970 (UTC); fields are read in local time. The field constructor
// raises COleException* with E_FAIL when a field is out of range (year before 1900, month 1-12,
// day 1-31, hour 0-23, minute and second 0-59) and with E_INVALIDARG when the moment cannot be
// converted; a day past the month's end rolls into the next month, as mktime does.
class PLATFORM_API CTime
{
public:
    static CTime GetCurrentTime();
    static BOOL IsValidFILETIME(const FILETIME& ft);

    CTime() noexcept : m_time(0) {}
    CTime(__time64_t time) noexcept : m_time(time) {}
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    // A year before 1900 gives the moment 0, as the class library's conversion does.
    CTime(const SYSTEMTIME& st, int nDST = -1);
    CTime(const FILETIME& ft, int nDST = -1);

    CTime& operator=(__time64_t time) noexcept
    {
        m_time = time;
        return *this;
    }

    // Null when the moment is outside the local-time range.
    struct tm* GetGmtTm(struct tm* ptm) const;
    struct tm* GetLocalTm(struct tm* ptm) const;
    bool GetAsSystemTime(SYSTEMTIME& st) const;

    __time64_t GetTime() const noexcept { return m_time; }
    // Fields in local time; 0 when the moment has no local time.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday ... 7 = Saturday

    // strftime codes (a A b B c d H I j m M p S U w W x X y Y z Z %, and the '#' flag that drops
    // leading zeros). Raises COleException* (E_INVALIDARG) when the moment has no local time.
    CString Format(LPCTSTR pFormat) const;
    CString FormatGmt(LPCTSTR pFormat) const;

    CTime operator+(CTimeSpan span) const noexcept { return CTime(m_time + span.GetTimeSpan()); }
    CTime operator-(CTimeSpan span) const noexcept { return CTime(m_time - span.GetTimeSpan()); }
    CTimeSpan operator-(CTime time) const noexcept { return CTimeSpan(m_time - time.m_time); }
    CTime& operator+=(CTimeSpan span) noexcept
    {
        m_time += span.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan span) noexcept
    {
        m_time -= span.GetTimeSpan();
        return *this;
    }
    bool operator==(CTime time) const noexcept { return m_time == time.m_time; }
    bool operator!=(CTime time) const noexcept { return m_time != time.m_time; }
    bool operator<(CTime time) const noexcept { return m_time < time.m_time; }
    bool operator>(CTime time) const noexcept { return m_time > time.m_time; }
    bool operator<=(CTime time) const noexcept { return m_time <= time.m_time; }
    bool operator>=(CTime time) const noexcept { return m_time >= time.m_time; }

private:
    __time64_t m_time;
};

// ---- COleDateTimeSpan and COleDateTime ---------------------------------------------------------

#define AFX_OLE_DATETIME_ERROR (-1)
#define VAR_TIMEVALUEONLY ((DWORD)0x00000001)
#define VAR_DATEVALUEONLY ((DWORD)0x00000002)

class PLATFORM_API COleDateTimeSpan
{
public:
    enum DateTimeSpanStatus
    {
        valid = 0,
        invalid = 1,
        null = 2
    };

    COleDateTimeSpan() noexcept : m_span(0), m_status(valid) {}
    COleDateTimeSpan(double dblSpanSrc) noexcept : m_span(dblSpanSrc), m_status(valid) {}
    COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept;

    void SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept;
    DateTimeSpanStatus GetStatus() const noexcept { return m_status; }
    void SetStatus(DateTimeSpanStatus status) noexcept { m_status = status; }

    double GetTotalDays() const noexcept { return m_span; }
    double GetTotalHours() const noexcept { return m_span * 24; }
    double GetTotalMinutes() const noexcept { return m_span * 24 * 60; }
    double GetTotalSeconds() const noexcept { return m_span * 24 * 60 * 60; }
    // Whole days, then the hours, minutes and seconds within the day (to the nearest second,
    // each with the sign of the span).
    LONG GetDays() const noexcept;
    LONG GetHours() const noexcept;
    LONG GetMinutes() const noexcept;
    LONG GetSeconds() const noexcept;

    operator double() const noexcept { return m_span; }

    COleDateTimeSpan operator+(const COleDateTimeSpan& o) const noexcept;
    COleDateTimeSpan operator-(const COleDateTimeSpan& o) const noexcept;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& o) noexcept { return *this = *this + o; }
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& o) noexcept { return *this = *this - o; }
    COleDateTimeSpan operator-() const noexcept;
    bool operator==(const COleDateTimeSpan& o) const noexcept;
    bool operator!=(const COleDateTimeSpan& o) const noexcept { return !(*this == o); }
    bool operator<(const COleDateTimeSpan& o) const noexcept { return m_span < o.m_span; }
    bool operator>(const COleDateTimeSpan& o) const noexcept { return m_span > o.m_span; }
    bool operator<=(const COleDateTimeSpan& o) const noexcept { return m_span <= o.m_span; }
    bool operator>=(const COleDateTimeSpan& o) const noexcept { return m_span >= o.m_span; }

    double m_span;
    DateTimeSpanStatus m_status;

private:
    LONGLONG RoundedSeconds() const noexcept;
};

// The automation date: days since 1899-12-30 00:00 as a double, the fraction being the time of
// day (for days before 1899-12-30 the fraction still counts forward: -1.25 is 1899-12-29 06:00).
// Valid from the year 100 to 9999. An impossible date (30 February) gives the status invalid,
// never an exception.
class PLATFORM_API COleDateTime
{
public:
    enum DateTimeStatus
    {
        error = -1,
        valid = 0,
        invalid = 1,
        null = 2
    };

    static COleDateTime GetCurrentTime();

    COleDateTime() noexcept : m_dt(0), m_status(valid) {}
    COleDateTime(DATE dtSrc) noexcept : m_dt(dtSrc), m_status(valid) {}
    COleDateTime(__time64_t timeSrc) noexcept;
    COleDateTime(const SYSTEMTIME& systimeSrc) noexcept;
    COleDateTime(const FILETIME& filetimeSrc) noexcept;
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept;

    DateTimeStatus GetStatus() const noexcept { return m_status; }
    void SetStatus(DateTimeStatus status) noexcept { m_status = status; }

    // 0 when set, 1 (and the status invalid) when a field is out of range.
    int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept;
    int SetDate(int nYear, int nMonth, int nDay) noexcept { return SetDateTime(nYear, nMonth, nDay, 0, 0, 0); }
    int SetTime(int nHour, int nMin, int nSec) noexcept { return SetDateTime(1899, 12, 30, nHour, nMin, nSec); }

    bool GetAsSystemTime(SYSTEMTIME& st) const noexcept;
    // The fields (to the nearest second); AFX_OLE_DATETIME_ERROR unless the status is valid.
    int GetYear() const noexcept;
    int GetMonth() const noexcept;
    int GetDay() const noexcept;
    int GetHour() const noexcept;
    int GetMinute() const noexcept;
    int GetSecond() const noexcept;
    int GetDayOfWeek() const noexcept; // 1 = Sunday
    int GetDayOfYear() const noexcept; // 1 = 1 January

    // Same codes as CTime::Format. Format(flags) gives the Chinese short form "2024/3/5 9:30:00"
    // (VAR_DATEVALUEONLY, VAR_TIMEVALUEONLY keep one part; midnight shows the date alone and the
    // day 1899-12-30 the time alone).
    // An invalid date formats as "Invalid DateTime", a null one as an empty text.
    CString Format(LPCTSTR lpszFormat) const;
    CString Format(DWORD dwFlags = 0, LCID lcid = 0) const;

    operator DATE() const noexcept { return m_dt; }
    COleDateTime& operator=(DATE dtSrc) noexcept
    {
        m_dt = dtSrc;
        m_status = valid;
        return *this;
    }

    COleDateTime operator+(const COleDateTimeSpan& span) const noexcept;
    COleDateTime operator-(const COleDateTimeSpan& span) const noexcept;
    COleDateTime& operator+=(const COleDateTimeSpan& span) noexcept { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) noexcept { return *this = *this - span; }
    COleDateTimeSpan operator-(const COleDateTime& date) const noexcept;

    bool operator==(const COleDateTime& date) const noexcept;
    bool operator!=(const COleDateTime& date) const noexcept { return !(*this == date); }
    bool operator<(const COleDateTime& date) const noexcept;
    bool operator>(const COleDateTime& date) const noexcept { return date < *this; }
    bool operator<=(const COleDateTime& date) const noexcept { return !(date < *this); }
    bool operator>=(const COleDateTime& date) const noexcept { return !(*this < date); }

    DATE m_dt;
    DateTimeStatus m_status;
};
