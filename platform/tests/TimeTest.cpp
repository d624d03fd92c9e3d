/*
 * Checks the tick counter, CTime, the SYSTEMTIME and FILETIME conversions, and COleDateTime with
 * its span type, largely through tables of inputs and expected results. Local time is taken to be
 * UTC+8 throughout, so the fixed numbers hold only while the platform layer converts with that
 * offset. The two date classes treat bad input differently: the CTime constructor raises a
 * COleException, which OleError turns into a comparable code, whereas COleDateTime keeps an
 * invalid status that spreads through its arithmetic.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Time.h"

namespace {

// Runs f and answers the HRESULT of the COleException it raised (0 when none).
template <class F> SCODE OleError(F f)
{
    // The exception arrives as a pointer that the catcher must release with Delete, so the code is
    // copied out first.
    try {
        f();
    } catch (COleException* e) {
        SCODE sc = e->m_sc;
        e->Delete();
        return sc;
    }
    return 0;
}

} // namespace

TEST(Time, TickCountDifferenceSurvivesTheWrap)
{
    // Bring the 32-bit counter 20 ms before its wrap.
    QvSetTickCountBias(0u - (DWORD)GetTickCount64() - 20u);
    // About 2^32 - 20. Some 50 ms later the counter reads about 30, and the unsigned difference 30
    // - (2^32 - 20) wraps back to 50.
    DWORD then = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DWORD now = GetTickCount();
    // Put back before the checks, so the shifted counter does not reach later tests.
    QvSetTickCountBias(0);
    EXPECT_LT(now, then); // wrapped
    DWORD elapsed = (DWORD)(now - then);
    EXPECT_GE(elapsed, 50u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(Time, CTimeFieldsInMarketTime)
{
    CTime t(2024, 1, 1, 0, 0, 0);
    EXPECT_EQ(t.GetTime(), 1704038400); // 2023-12-31 16:00 UTC
    CTime sunday(2024, 3, 10, 9, 30, 15);
    EXPECT_EQ(sunday.GetYear(), 2024);
    EXPECT_EQ(sunday.GetMonth(), 3);
    EXPECT_EQ(sunday.GetDay(), 10);
    EXPECT_EQ(sunday.GetHour(), 9);
    EXPECT_EQ(sunday.GetMinute(), 30);
    EXPECT_EQ(sunday.GetSecond(), 15);
    // CTime counts weekdays from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(sunday.GetDayOfWeek(), 1);
    EXPECT_EQ(CTime(2024, 3, 16, 0, 0, 0).GetDayOfWeek(), 7);

    // A day past the month's end rolls over; a leap day is found one day before 1 March.
    EXPECT_EQ(CTime(2023, 2, 31, 0, 0, 0).GetMonth(), 3);
    // February 2023 has 28 days, so day 31 lands 3 days into March.
    EXPECT_EQ(CTime(2023, 2, 31, 0, 0, 0).GetDay(), 3);
    CTime before = CTime(2024, 3, 1, 0, 0, 0) - CTimeSpan(1, 0, 0, 0);
    EXPECT_EQ(before.GetMonth(), 2);
    EXPECT_EQ(before.GetDay(), 29);

    // From 1 March 10:30:05 to 2 March 12:00:00 is 1 day 1:29:55, which is 86400 + 3600 + 1740 +
    // 55 = 91795 seconds. The getters return the part left within the next larger unit, not
    // totals.
    CTimeSpan span = CTime(2024, 3, 2, 12, 0, 0) - CTime(2024, 3, 1, 10, 30, 5);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 1);
    EXPECT_EQ(span.GetMinutes(), 29);
    EXPECT_EQ(span.GetSeconds(), 55);
    EXPECT_EQ(span.GetTotalSeconds(), 91795);
    EXPECT_EQ(span.Format(u"%D:%H:%M:%S"), CString(u"1:01:29:55"));

    SYSTEMTIME st;
    ASSERT_TRUE(sunday.GetAsSystemTime(st));
    // SYSTEMTIME counts weekdays from 0, so the same Sunday is 0 here and 1 in CTime.
    EXPECT_EQ(st.wDayOfWeek, 0);
    EXPECT_EQ(CTime(st).GetTime(), sunday.GetTime());
    // A year too early for CTime gives time 0 on this path, with no exception.
    st.wYear = 1800;
    EXPECT_EQ(CTime(st).GetTime(), 0);
}

// Two kinds of refusal: E_FAIL for a field outside its own range, E_INVALIDARG when the fields
// pass but the moment cannot be converted. The lower edge shows the offset: 1970-01-01 08:00 local
// is 0 in UTC and accepted, while midnight of that day lies eight hours before it.
TEST(Time, CTimeRaisesOleExceptionForBadFields)
{
    struct Case
    {
        int y, mo, d, h, mi, s;
        SCODE expected;
    } cases[] = {
        {1899, 12, 31, 0, 0, 0, E_FAIL},      {2024, 0, 1, 0, 0, 0, E_FAIL},
        {2024, 13, 1, 0, 0, 0, E_FAIL},       {2024, 1, 0, 0, 0, 0, E_FAIL},
        {2024, 1, 32, 0, 0, 0, E_FAIL},       {2024, 1, 1, 24, 0, 0, E_FAIL},
        {2024, 1, 1, 0, 60, 0, E_FAIL},       {2024, 1, 1, 0, 0, 60, E_FAIL},
        {1950, 6, 1, 0, 0, 0, E_INVALIDARG}, // before what the runtime converts
        {1970, 1, 1, 0, 0, 0, E_INVALIDARG}, // 1969-12-31 16:00 UTC
        {3001, 1, 1, 12, 0, 0, E_INVALIDARG}, {1970, 1, 1, 8, 0, 0, 0},
        {2024, 2, 29, 23, 59, 59, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OleError([&] { CTime(c.y, c.mo, c.d, c.h, c.mi, c.s); }), c.expected)
            << c.y << "-" << c.mo << "-" << c.d;

    // The constructor accepts a negative time without complaint; the failure shows up in use, as a
    // null tm, a year of 0 and an exception from Format.
    CTime negative((__time64_t)-1);
    struct tm tmp;
    EXPECT_EQ(negative.GetLocalTm(&tmp), nullptr);
    EXPECT_EQ(negative.GetYear(), 0);
    EXPECT_EQ(OleError([&] { negative.Format(u"%Y"); }), E_INVALIDARG);
    __time64_t bad = -5;
    EXPECT_EQ(_localtime64(&bad), nullptr);
}

// The # flag drops leading zeros, and an unknown specifier such as %Q is copied through unchanged.
// %j gives 065 because 31 + 29 + 5 = 65 in a leap year.
TEST(Time, CTimeFormat)
{
    CTime t(2024, 3, 5, 9, 7, 3);
    struct Case
    {
        const char16_t* format;
        const char16_t* expected;
    } cases[] = {
        {u"%Y-%m-%d %H:%M:%S", u"2024-03-05 09:07:03"},
        {u"%Y年%m月%d日", u"2024年03月05日"},
        {u"%#m/%#d %#H:%M", u"3/5 9:07"},
        {u"%y%m%d", u"240305"},
        {u"%a %A %b %B", u"Tue Tuesday Mar March"},
        {u"%I %p %j %w", u"09 AM 065 2"},
        {u"%x %X", u"03/05/24 09:07:03"},
        {u"%z", u"+0800"},
        {u"100%%", u"100%"},
        {u"%Q stays", u"%Q stays"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.Format(c.format), CString(c.expected)) << CStringA(c.format).GetString();
    // 09:07 local less eight hours.
    EXPECT_EQ(t.FormatGmt(u"%H:%M"), CString(u"01:07"));
}

TEST(Time, SystemAndFileTimes)
{
    // The third member is the weekday, ahead of the day. It is left 0 although this date was a
    // Thursday, so the conversion must not depend on it.
    SYSTEMTIME epoch = {1970, 1, 0, 1, 0, 0, 0, 0};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&epoch, &ft));
    // FILETIME counts 100 ns steps from 1601, and 1970 lies 11644473600 seconds after that.
    EXPECT_EQ(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime, 116444736000000000ULL);

    SYSTEMTIME st = {2024, 2, 0, 29, 23, 59, 58, 999};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 29);
    EXPECT_EQ(back.wDayOfWeek, 4); // Thursday
    EXPECT_EQ(back.wSecond, 58);
    EXPECT_EQ(back.wMilliseconds, 999);

    // 29 February 23:59:58 plus eight hours is 1 March 07:59:58, crossing both the day and the
    // month.
    FILETIME local;
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
    ASSERT_TRUE(FileTimeToSystemTime(&local, &back));
    EXPECT_EQ(back.wMonth, 3); // eight hours later in Shanghai
    EXPECT_EQ(back.wDay, 1);
    EXPECT_EQ(back.wHour, 7);
    FILETIME utc;
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    EXPECT_EQ(CompareFileTime(&utc, &ft), 0);

    SYSTEMTIME badDay = {2023, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&badDay, &ft));
    // The low half comes first in the initializer. The high half has its top bit set, which makes
    // the 64-bit value negative when read as signed, and that is refused.
    FILETIME huge = {0, 0x80000000u};
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &back));

    // CTime from a file time reads it in local time.
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(CTime(ft).GetDay(), 1);
}

// Days are checked against the real length of the month, so 30 February is invalid instead of
// rolling over as in CTime. Years run from 100 to 9999, and 1900 is not a leap year while 2000 is.
TEST(Time, OleDateTimeValidity)
{
    struct Case
    {
        int y, mo, d, h, mi, s;
        bool valid;
    } cases[] = {
        {2024, 2, 29, 0, 0, 0, true},  {2023, 2, 29, 0, 0, 0, false},    {2024, 2, 30, 0, 0, 0, false},
        {2024, 4, 31, 0, 0, 0, false}, {2024, 12, 31, 23, 59, 59, true}, {2024, 1, 1, 24, 0, 0, false},
        {2024, 1, 1, 0, 60, 0, false}, {2024, 13, 1, 0, 0, 0, false},    {99, 12, 31, 0, 0, 0, false},
        {100, 1, 1, 0, 0, 0, true},    {9999, 12, 31, 0, 0, 0, true},    {10000, 1, 1, 0, 0, 0, false},
        {1900, 2, 29, 0, 0, 0, false}, {2000, 2, 29, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        COleDateTime dt(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(dt.GetStatus() == COleDateTime::valid, c.valid) << c.y << "-" << c.mo << "-" << c.d;
        if (!c.valid) {
            // Reading a field of an invalid date gives this error value and Format a fixed text;
            // neither raises an exception.
            EXPECT_EQ(dt.GetYear(), AFX_OLE_DATETIME_ERROR);
            EXPECT_EQ(dt.Format(u"%Y"), CString(u"Invalid DateTime"));
        }
    }
    COleDateTime dt;
    // SetDate returns 0 for success and 1 for failure, the reverse of a BOOL. A later good call
    // makes the same object valid again.
    EXPECT_EQ(dt.SetDate(2023, 2, 30), 1);
    EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(dt.SetDate(2023, 3, 30), 0);
    EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
}

// m_dt counts days from 1899-12-30 with the time of day as the fraction, so noon on 2024-03-10 is
// 45361.5. Each row is checked both ways, from fields to number and from number to fields.
TEST(Time, OleDateTimeValuesAndFields)
{
    struct Case
    {
        int y, mo, d, h, mi;
        double dt;
        int dayOfWeek, dayOfYear;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0.0, 7, 364},
        {1900, 1, 1, 0, 0, 2.0, 2, 1},
        {2024, 1, 1, 0, 0, 45292.0, 2, 1},
        {2024, 3, 10, 12, 0, 45361.5, 1, 70},
        {2024, 12, 31, 6, 0, 45657.25, 3, 366},
        {1899, 12, 29, 6, 0, -1.25, 6, 363}, // the time of day counts forward on negative days
    };
    for (const Case& c : cases) {
        COleDateTime dt(c.y, c.mo, c.d, c.h, c.mi, 0);
        EXPECT_DOUBLE_EQ(dt.m_dt, c.dt) << c.y << "-" << c.mo << "-" << c.d;
        COleDateTime back(c.dt);
        EXPECT_EQ(back.GetYear(), c.y);
        EXPECT_EQ(back.GetMonth(), c.mo);
        EXPECT_EQ(back.GetDay(), c.d);
        EXPECT_EQ(back.GetHour(), c.h);
        EXPECT_EQ(back.GetDayOfWeek(), c.dayOfWeek);
        EXPECT_EQ(back.GetDayOfYear(), c.dayOfYear);
    }
    // Half a second rounds to the next second.
    COleDateTime almost(45292.0 + 59.6 / 86400.0);
    // 59.6 seconds rounds up to 60, which has to carry into the minute and not show as second 60.
    EXPECT_EQ(almost.GetMinute(), 1);
    EXPECT_EQ(almost.GetSecond(), 0);

    COleDateTime fromTime((__time64_t)1704038400);
    EXPECT_EQ(fromTime, COleDateTime(2024, 1, 1, 0, 0, 0));
    EXPECT_EQ(COleDateTime((__time64_t)-1).GetStatus(), COleDateTime::invalid);
}

TEST(Time, OleDateTimeSpanArithmetic)
{
    COleDateTime a(2024, 2, 28, 18, 0, 0);
    COleDateTime b = a + COleDateTimeSpan(1, 12, 0, 0);
    // 28 February 18:00 plus 36 hours passes over 29 February and ends on 1 March at 06:00.
    EXPECT_EQ(b, COleDateTime(2024, 3, 1, 6, 0, 0)); // through the leap day
    COleDateTimeSpan d = b - a;
    EXPECT_DOUBLE_EQ(d.GetTotalDays(), 1.5);
    EXPECT_EQ(d.GetDays(), 1);
    EXPECT_EQ(d.GetHours(), 12);
    EXPECT_DOUBLE_EQ(d.GetTotalSeconds(), 129600.0);
    COleDateTimeSpan neg = a - b;
    // Both parts carry the sign: -1.5 days reads as -1 day and -12 hours.
    EXPECT_EQ(neg.GetDays(), -1);
    EXPECT_EQ(neg.GetHours(), -12);
    EXPECT_EQ(b - COleDateTimeSpan(1, 12, 0, 0), a);

    // Across the origin the stored values are not a straight line; arithmetic still is.
    COleDateTime evening(1899, 12, 29, 18, 0, 0);
    COleDateTime morning(1899, 12, 29, 6, 0, 0);
    // 06:00 is stored as -1.25 and 18:00 as -1.75, so comparing the raw numbers would put the
    // evening first. Comparison has to go by the moment instead.
    EXPECT_LT(morning, evening);
    EXPECT_GT(morning.m_dt, evening.m_dt);
    // -1.75 stands for -1 + 0.75 = -0.25 days on a straight line; adding 0.5 gives 0.25, which is
    // 06:00 on the origin day.
    EXPECT_EQ(evening + COleDateTimeSpan(0, 12, 0, 0), COleDateTime(1899, 12, 30, 6, 0, 0));
    EXPECT_DOUBLE_EQ((evening - morning).GetTotalHours(), 12.0);

    COleDateTime bad(2023, 2, 30, 0, 0, 0);
    EXPECT_EQ((bad + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((bad - a).GetStatus(), COleDateTimeSpan::invalid);
    EXPECT_FALSE(bad == COleDateTime(bad.m_dt)); // invalid never equals a valid date
    // One day past the last supported date makes the result invalid; it does not wrap or clamp.
    EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
}

TEST(Time, OleDateTimeFormat)
{
    COleDateTime dt(2024, 3, 5, 9, 30, 0);
    // The default format drops a midnight time when there is a date, and drops the date on day
    // zero. A value of 0.0 therefore still shows its time, 0:00:00.
    EXPECT_EQ(dt.Format(), CString(u"2024/3/5 9:30:00"));
    EXPECT_EQ(dt.Format(VAR_DATEVALUEONLY), CString(u"2024/3/5"));
    EXPECT_EQ(dt.Format(VAR_TIMEVALUEONLY), CString(u"9:30:00"));
    EXPECT_EQ(COleDateTime(2024, 3, 5, 0, 0, 0).Format(), CString(u"2024/3/5"));
    EXPECT_EQ(COleDateTime(0.0).Format(), CString(u"0:00:00"));
    EXPECT_EQ(COleDateTime(0.75).Format(), CString(u"18:00:00"));
    EXPECT_EQ(dt.Format(u"%Y-%m-%d %A"), CString(u"2024-03-05 Tuesday"));
    COleDateTime none;
    // A null date formats as an empty string, unlike an invalid one, which gives a message.
    none.SetStatus(COleDateTime::null);
    EXPECT_EQ(none.Format(), CString());

    SYSTEMTIME st;
    ASSERT_TRUE(dt.GetAsSystemTime(st));
    EXPECT_EQ(st.wDayOfWeek, 2);
    EXPECT_EQ(COleDateTime(st), dt);
}
