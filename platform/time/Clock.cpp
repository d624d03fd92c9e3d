/*
 * Supplies tick counts, the performance counter, the 64-bit C runtime time calls and the FILETIME
 * and SYSTEMTIME conversions on top of the POSIX clocks and the C library. Three scales meet here:
 * seconds since 1970, FILETIME ticks of 100 ns since 1601, and broken-down calendar fields.
 * FILETIME conversions to and from fields use the day arithmetic of Civil.h and so reach beyond
 * the range of the 64-bit calls, while local time offsets come from the C library. The only state
 * shared between threads is the tick bias, which is atomic.
 */
#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/Time.h"
#include "platform/time/Civil.h"

namespace {

// Added to the 32-bit tick count only; GetTickCount64 does not see it.
std::atomic<DWORD> g_tickBias {0};

// The C runtime's documented range of the 64-bit calls: to 3000-12-31 23:59:59 UTC.
constexpr int64_t kMaxTime64 = 32535215999LL;
// FILETIME counts from 1601-01-01; this many seconds lie between it and 1970-01-01.
constexpr int64_t kEpochDelta = 11644473600LL;
constexpr int64_t kTicksPerSecond = 10000000LL;

bool InRange(int64_t t) { return t >= 0 && t <= kMaxTime64; }

uint64_t ToU64(const FILETIME& ft) { return ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime; }

// The low cast keeps the lower 32 bits, so ToU64 gives back the same value.
void FromU64(uint64_t v, FILETIME& ft)
{
    ft.dwLowDateTime = (DWORD)v;
    ft.dwHighDateTime = (DWORD)(v >> 32);
}

void FillSystemTime(const struct tm& t, int ms, SYSTEMTIME& st)
{
    st.wYear = (WORD)(t.tm_year + 1900);
    st.wMonth = (WORD)(t.tm_mon + 1);
    st.wDayOfWeek = (WORD)t.tm_wday;
    st.wDay = (WORD)t.tm_mday;
    st.wHour = (WORD)t.tm_hour;
    st.wMinute = (WORD)t.tm_min;
    st.wSecond = (WORD)t.tm_sec;
    st.wMilliseconds = (WORD)ms;
}

// Offset of local time from UTC, in seconds, at the given moment (the current one when the
// moment is outside what the C library converts).
long LocalOffsetAt(int64_t t)
{
    // tm_gmtoff already includes daylight saving time, so the result depends on the moment asked
    // for.
    time_t tt = (time_t)t;
    struct tm lt;
    if (!localtime_r(&tt, &lt)) {
        tt = time(nullptr);
        localtime_r(&tt, &lt);
    }
    return lt.tm_gmtoff;
}

} // namespace

// Both the cut and the sum wrap at 32 bits: with a bias of 0xFFFFF000, a tick of 5000 reads as
// 904.
DWORD GetTickCount() { return (DWORD)GetTickCount64() + g_tickBias.load(std::memory_order_relaxed); }

ULONGLONG GetTickCount64()
{
    struct timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts); // counts suspended time too, like the system's tick
    return (ULONGLONG)ts.tv_sec * 1000 + (ULONGLONG)ts.tv_nsec / 1000000;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Counts nanoseconds, which must stay in step with the 1000000000 that
    // QueryPerformanceFrequency reports.
    count->QuadPart = (LONGLONG)ts.tv_sec * 1000000000LL + ts.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

void QvSetTickCountBias(DWORD bias) { g_tickBias.store(bias, std::memory_order_relaxed); }

__time64_t _time64(__time64_t* timer)
{
    __time64_t t = (__time64_t)time(nullptr);
    if (timer)
        *timer = t;
    return t;
}

__time64_t _mktime64(struct tm* timeptr)
{
    if (!timeptr)
        return -1;
    // mktime normalises the record it is given, so it works on a copy and the caller's fields
    // change only on success.
    struct tm copy = *timeptr;
    time_t t = mktime(&copy);
    // The C library accepts moments before 1970; the range check turns them into -1 as well.
    if (t == (time_t)-1 || !InRange(t))
        return -1;
    *timeptr = copy;
    return t;
}

__time64_t _mkgmtime64(struct tm* timeptr)
{
    if (!timeptr)
        return -1;
    struct tm copy = *timeptr;
    time_t t = timegm(&copy);
    if (t == (time_t)-1 || !InRange(t))
        return -1;
    *timeptr = copy;
    return t;
}

errno_t _localtime64_s(struct tm* ptm, const __time64_t* timer)
{
    if (!ptm)
        return EINVAL;
    // Unlike _gmtime64_s, which leaves its target alone here, this one sets the fields to -1 so
    // that a caller who ignores the error reads no stale date.
    if (!timer || !InRange(*timer)) {
        struct tm bad = {};
        bad.tm_sec = bad.tm_min = bad.tm_hour = bad.tm_mday = bad.tm_mon = bad.tm_year = -1;
        bad.tm_wday = bad.tm_yday = bad.tm_isdst = -1;
        *ptm = bad;
        return EINVAL;
    }
    time_t t = (time_t)*timer;
    return localtime_r(&t, ptm) ? 0 : EINVAL;
}

errno_t _gmtime64_s(struct tm* ptm, const __time64_t* timer)
{
    if (!ptm)
        return EINVAL;
    if (!timer || !InRange(*timer))
        return EINVAL;
    time_t t = (time_t)*timer;
    return gmtime_r(&t, ptm) ? 0 : EINVAL;
}

struct tm* _localtime64(const __time64_t* timer)
{
    // One record per thread: the next call on the same thread overwrites it, and other threads do
    // not.
    thread_local struct tm result;
    return _localtime64_s(&result, timer) == 0 ? &result : nullptr;
}

struct tm* _gmtime64(const __time64_t* timer)
{
    thread_local struct tm result;
    return _gmtime64_s(&result, timer) == 0 ? &result : nullptr;
}

errno_t localtime_s(struct tm* ptm, const time_t* timer)
{
    // Passed on instead of refused here, so that the target still gets its -1 fields.
    if (!timer)
        return _localtime64_s(ptm, nullptr);
    __time64_t t = *timer;
    return _localtime64_s(ptm, &t);
}

errno_t gmtime_s(struct tm* ptm, const time_t* timer)
{
    if (!timer)
        return _gmtime64_s(ptm, nullptr);
    __time64_t t = *timer;
    return _gmtime64_s(ptm, &t);
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    struct timespec ts;
    // Seconds and milliseconds come from one reading; two readings could straddle a second and not
    // belong together.
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm t;
    localtime_r(&ts.tv_sec, &t);
    FillSystemTime(t, (int)(ts.tv_nsec / 1000000), *lpSystemTime);
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm t;
    gmtime_r(&ts.tv_sec, &t);
    FillSystemTime(t, (int)(ts.tv_nsec / 1000000), *lpSystemTime);
}

void GetSystemTimeAsFileTime(LPFILETIME lpFileTime)
{
    if (!lpFileTime)
        return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // Seconds are moved to the 1601 origin and scaled, then the nanoseconds are added in units of
    // 100: 1 second after 1970 began gives 116444736010000000.
    FromU64((uint64_t)(ts.tv_sec + kEpochDelta) * kTicksPerSecond + (uint64_t)ts.tv_nsec / 100, *lpFileTime);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME lpFileTime)
{
    if (!st || !lpFileTime)
        return FALSE;
    // The day is checked against the real month length, leap years included; wDayOfWeek is
    // ignored. The limits on the year keep the tick count from going below zero or into the top
    // bit, which FileTimeToSystemTime refuses.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > qv::DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
        st->wMilliseconds > 999)
        return FALSE;
    int64_t days = qv::DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    // For 1601-01-01 the day number is -134774, whose seconds cancel kEpochDelta exactly, so the
    // smallest accepted date gives 0 and the cast to unsigned is sound.
    int64_t secs = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond + kEpochDelta;
    FromU64((uint64_t)secs * kTicksPerSecond + (uint64_t)st->wMilliseconds * 10000, *lpFileTime);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME st)
{
    if (!lpFileTime || !st)
        return FALSE;
    uint64_t v = ToU64(*lpFileTime);
    if (v >= 0x8000000000000000ULL)
        return FALSE;
    int64_t secs = (int64_t)(v / kTicksPerSecond) - kEpochDelta;
    // Rounds down, not towards zero, because seconds before 1970 are negative: -1 gives day -1 and
    // second 86399, which is 1969-12-31 23:59:59.
    int64_t days = qv::FloorDiv(secs, 86400);
    int64_t sod = secs - days * 86400;
    int64_t y;
    unsigned m, d;
    qv::CivilFromDays(days, y, m, d);
    st->wYear = (WORD)y;
    st->wMonth = (WORD)m;
    st->wDay = (WORD)d;
    st->wDayOfWeek = (WORD)qv::WeekdayFromDays(days);
    st->wHour = (WORD)(sod / 3600);
    st->wMinute = (WORD)(sod / 60 % 60);
    st->wSecond = (WORD)(sod % 60);
    // Ticks below a millisecond are dropped, so converting there and back can lose up to 9999
    // ticks.
    st->wMilliseconds = (WORD)(v % kTicksPerSecond / 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
    if (!lpFileTime || !lpLocalFileTime)
        return FALSE;
    uint64_t v = ToU64(*lpFileTime);
    int64_t off = (int64_t)LocalOffsetAt((int64_t)(v / kTicksPerSecond) - kEpochDelta) * kTicksPerSecond;
    // West of UTC the local time of a very early moment would lie before 1601, and the unsigned
    // sum below would wrap to a huge value.
    if (off < 0 && v < (uint64_t)-off)
        return FALSE;
    FromU64(v + off, *lpLocalFileTime);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime)
{
    if (!lpLocalFileTime || !lpFileTime)
        return FALSE;
    uint64_t v = ToU64(*lpLocalFileTime);
    // The offset depends on the UTC moment, which is not known yet, so it is looked up twice. In a
    // zone going from UTC-5 to UTC-4 at 07:00 UTC, local 03:30 is first read as 03:30 UTC and gets
    // -5, which leads to 08:30 UTC; there the offset is -4, and the result is 07:30 UTC.
    int64_t local = (int64_t)(v / kTicksPerSecond) - kEpochDelta;
    // The offset that applies at the UTC moment near this local time.
    int64_t off = (int64_t)LocalOffsetAt(local - LocalOffsetAt(local)) * kTicksPerSecond;
    if (off > 0 && v < (uint64_t)off)
        return FALSE;
    FromU64(v - off, *lpFileTime);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // A null pointer counts as time 0, the start of 1601, so two nulls compare equal.
    uint64_t x = a ? ToU64(*a) : 0, y = b ? ToU64(*b) : 0;
    return x < y ? -1 : (x > y ? 1 : 0);
}
