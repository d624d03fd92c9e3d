#pragma once
// Calendar arithmetic on YYYYMMDD dates, done on the proleptic Gregorian calendar so that it is
// exact and fast; dates are mainland exchange dates, which have no time-zone question.
#include <cstdint>

#include "tickvault/TickvaultApi.h"

namespace tv {

// A date is valid when its year is 1900 or later, its month 1 to 12 and its day 1 to 31
// (a day past the month's end rolls into the next month, as the C library's mktime does).
inline bool SplitDate(int date, int& y, int& m, int& d)
{
    y = date / 10000;
    m = date / 100 % 100;
    d = date % 100;
    return date > 0 && y >= 1900 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

inline int64_t DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

inline int CivilToDate(int64_t days)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    const int y = int(yoe + era * 400 + (m <= 2));
    return y * 10000 + m * 100 + d;
}

// Days since 1970-01-01 of a valid date, with day overflow rolled forward.
inline bool DateToDays(int date, int64_t& days)
{
    int y, m, d;
    if (!SplitDate(date, y, m, d))
        return false;
    days = DaysFromCivil(y, m, 1) + (d - 1);
    return true;
}

// 0 = Sunday ... 6 = Saturday.
inline int WeekdayOf(int64_t days) { return int(((days % 7) + 11) % 7); }

inline int DaysInMonth(int y, int m)
{
    static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return len[m - 1];
}

// Local date YYYYMMDD and time HHMMSS of seconds since 1970; false when not convertible.
TICKVAULT_API bool LocalDateTime(int64_t seconds, int& date, int& time);
// Seconds since 1970 of a local date and time HHMMSS; -1 when not convertible.
TICKVAULT_API int64_t LocalSeconds(int date, int time);

} // namespace tv
