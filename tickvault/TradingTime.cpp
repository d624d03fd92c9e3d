/*
 * Converts between clock times, dates and chart positions for two trading days: 9:30 to 11:30 and
 * 13:00 to 15:00 for the mainland, 10:00 to 12:30 and 14:30 to 16:00 for MARKET_HK. Dates travel
 * as YYYYMMDD integers and times as HHMMSS. The slot functions number minutes or five-minute bars
 * across the lunch break, and the bar-end functions first reduce a time to minutes within its
 * session, then turn the bar's end back into a clock. The calendar comparisons go through day
 * numbers, so month lengths and invalid dates are settled before any fields are compared.
 */
#include <ctime>

#include "platform/Time.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"

namespace tv {

// The outputs are written only when the conversion succeeds; on false they keep the caller's
// values. 5 March 2026 at 09:31:07 gives 20260305 and 93107.
bool LocalDateTime(int64_t seconds, int& date, int& time)
{
    time_t t = (time_t)seconds;
    struct tm tmv;
    if (localtime_r(&t, &tmv) == nullptr)
        return false;
    date = (tmv.tm_year + 1900) * 10000 + (tmv.tm_mon + 1) * 100 + tmv.tm_mday;
    time = tmv.tm_hour * 10000 + tmv.tm_min * 100 + tmv.tm_sec;
    return true;
}

int64_t LocalSeconds(int date, int time)
{
    struct tm tmv = {};
    tmv.tm_year = date / 10000 - 1900;
    tmv.tm_mon = date / 100 % 100 - 1;
    tmv.tm_mday = date % 100;
    tmv.tm_hour = time / 10000;
    tmv.tm_min = time / 100 % 100;
    tmv.tm_sec = time % 100;
    // A negative flag makes mktime work out itself whether daylight saving applies; the zero from
    // the initialiser would claim standard time.
    tmv.tm_isdst = -1;
    const time_t t = mktime(&tmv);
    return t == (time_t)-1 ? -1 : (int64_t)t;
}

} // namespace tv

namespace {

bool IsHk(int market) { return market == MARKET_HK; }

const char16_t* const kShortWeek[7] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};
const char16_t* const kLongWeek[7] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};

} // namespace

// Slots run from 0 to 241 in both markets. On the mainland 9:30 is 0 and 11:30 is 690 - 570 = 120,
// the lunch break waits on 121, and 13:00 is 780 - 659 = 121 too, so the afternoon follows without
// a gap: 14:59 is 240 and 15:00 onwards 241. In Hong Kong the morning ends at 150, the break and
// 14:30 share 151, and 14:31 is 871 - 719 = 152.
int CCommonFun::TimeToRtMinIndex(int market, int h, int m)
{
    const int t = 60 * h + m;
    if (!IsHk(market)) {
        if (h <= 8)
            return 0;
        if (h == 9)
            return m < 30 ? 0 : t - 570;
        if (h == 10)
            return t - 570;
        if (h == 11)
            return m <= 30 ? t - 570 : 121;
        if (h == 12)
            return 121;
        if (h == 13 || h == 14)
            return t - 659;
        return 241;
    }
    if (h <= 9)
        return 0;
    if (h == 10)
        return m == 0 ? 0 : t - 600;
    if (h == 11)
        return t - 600;
    if (h == 12)
        return m <= 30 ? t - 600 : 151;
    if (h == 13)
        return 151;
    if (h == 14)
        return m <= 30 ? 151 : t - 719;
    if (h == 15)
        return t - 719;
    return 241;
}

int CCommonFun::TimeToIndex(int market, int time) { return TimeToRtMinIndex(market, time / 10000, time / 100 % 100); }

// Inverse of TimeToRtMinIndex for slots inside the day: mainland slot 120 gives 690 minutes, so
// 113000, and slot 121 gives 130000. The slot isn't limited here; RtMinIndexToTime does that
// first.
int CCommonFun::RtMinIndexToMin(int market, int slot)
{
    int minutes;
    if (!IsHk(market))
        minutes = slot < 121 ? 570 + slot : 780 + (slot - 121);
    else
        minutes = slot < 151 ? 600 + slot : 870 + (slot - 151);
    return (minutes / 60) * 10000 + (minutes % 60) * 100;
}

int CCommonFun::RtMinIndexToTime(int market, int slot)
{
    if (slot < 0)
        slot = 0;
    if (slot > 241)
        slot = 241;
    return RtMinIndexToMin(market, slot);
}

// Five-minute slots, 24 for each mainland session and 30 plus 18 in Hong Kong, so both end at 47.
// The session's last minute is held in its last bar: 11:30 would divide to 120 / 5 = 24, which is
// the first afternoon slot, so it is set to 23. Times before the open fall on 0 and times after
// the close on 47.
int CCommonFun::TimeToHisminIndex(int market, int h, int m)
{
    const int t = 60 * h + m;
    if (!IsHk(market)) {
        if (h <= 8 || (h == 9 && m <= 30))
            return 0;
        if (h == 9 || h == 10)
            return (t - 570) / 5;
        if (h == 11)
            return m >= 30 ? 23 : (t - 570) / 5;
        if (h == 12 || (h == 13 && m == 0))
            return 24;
        if (h == 13 || h == 14)
            return (t - 780) / 5 + 24;
        return 47;
    }
    if (h <= 9 || (h == 10 && m == 0))
        return 0;
    if (h == 10 || h == 11)
        return (t - 600) / 5;
    if (h == 12)
        return m >= 30 ? 29 : (t - 600) / 5;
    if (h == 13 || (h == 14 && m <= 30))
        return 30;
    if (h == 14 || h == 15)
        return (t - 870) / 5 + 30;
    return 47;
}

// Gives the end of a bar, not its start, hence slot + 1. With length 5, slot 23 ends at e = 120,
// which is 113000, and slot 24 at e = 125, where the 90-minute break is added: 660 + 125 = 785, so
// 130500. Other markets get 1000.
int CCommonFun::IndexToHismin(int market, int slot, int length)
{
    if (market != MARKET_SH && market != MARKET_SZ)
        return 1000;
    const int e = length * (slot + 1);
    const int minute = e <= 120 ? 570 + e : 660 + e;
    return (minute / 60) * 10000 + (minute % 60) * 100;
}

// Derives a bar's end from its position within its own day. The opening time is set first and
// stands as the answer when the arguments are out of range.
void CCommonFun::GetMinDayTime(int market, int kind, int index, int count, const DAYDATA* records, LONG& hour,
                               LONG& minute)
{
    hour = IsHk(market) ? 10 : 9;
    minute = IsHk(market) ? 0 : 30;
    if (records == nullptr || index < 0 || index >= count || kind < 7 || kind > 10)
        return;
    static const int lengths[4] = {5, 15, 30, 60};
    int j = index - 1;
    // Walks back to the last record of an earlier day, which needs records in ascending date
    // order. For kind 8 and the third bar of a day, p is 3 and e is 45, so a mainland bar ends at
    // 570 + 45 = 615 minutes, 10:15.
    while (j >= 0 && records[j].date >= records[index].date)
        --j;
    const int p = index - j;
    const int e = p * lengths[kind - 7];
    int clock;
    if (!IsHk(market))
        clock = e < 121 ? 570 + e : 660 + e;
    else
        clock = e <= 150 ? 600 + e : 720 + e;
    hour = clock / 60;
    minute = clock % 60;
}

namespace {

// Trading minutes of a time HHMMSS and the time as it is taken (steps 1 of both variants).
void TradingMinutes(int market, LONG& t, int& c)
{
    // Minutes count from the start of the current session, so c restarts after lunch: 131500 gives
    // 795 - 780 = 15. The time is also moved to the session's edge when it lies outside trading,
    // because BarEndClock picks the session from it.
    auto minutesSince = [](LONG time, int base) { return (int)(time / 10000 * 60 + time / 100 % 100) - base; };
    if (market != MARKET_HK) {
        if (t < 93000) {
            c = 0;
            t = 93000;
        } else if (t >= 113000 && t < 130000) {
            c = 120;
            t = 113000;
        } else if (t >= 150000) {
            c = 120;
            t = 150000;
        } else {
            c = t < 130000 ? minutesSince(t, 570) : minutesSince(t, 780);
        }
    } else {
        if (t < 100000) {
            c = 0;
            t = 100000;
        } else if (t >= 123000 && t < 143000) {
            c = 150;
            t = 123000;
        } else if (t >= 160000) {
            c = 90;
            t = 160000;
        } else {
            c = t < 143000 ? minutesSince(t, 600) : minutesSince(t, 870);
        }
    }
}

// Turns e minutes after a session's opening into a clock. The mainland morning opens on the half
// hour, which is why its hours change at 30 and 90: e = 35 is 10:05.
void BarEndClock(int market, LONG t, int e, bool forward, LONG& hour, LONG& minute)
{
    if (market != MARKET_HK) {
        if (t >= 130000) {
            hour = 13 + e / 60;
            minute = e % 60;
        } else if (e < 30) {
            hour = 9;
            minute = e + 30;
        } else if (e < 90) {
            hour = 10;
            minute = e - 30;
        } else {
            hour = 11;
            minute = e - 90;
            // Rounding forward from 11:30 with length 5 gives e = 125, which would read 11:35 in
            // the break; the cap keeps it at 11:30.
            if (forward && minute > 30)
                minute = 30;
        }
        return;
    }
    if (t >= 143000) {
        hour = 14 + (e + 30) / 60;
        minute = (e + 30) % 60;
    } else if (e < 60) {
        hour = 10;
        minute = e;
    } else if (e < 120) {
        hour = 11;
        minute = e - 60;
    } else {
        hour = 12;
        minute = e - 120;
    }
}

} // namespace

void CCommonFun::GetMinDayTimeForword(int market, int length, LONG time, LONG& hour, LONG& minute)
{
    if (length <= 0)
        length = 1;
    int c = 0;
    TradingMinutes(market, time, c);
    // Takes the next multiple strictly after c, so a time on a boundary moves on: with length 5,
    // 9:35 has c = 5 and e = 10, giving 9:40.
    const int e = length * (c / length + 1);
    BarEndClock(market, time, e, true, hour, minute);
}

void CCommonFun::GetMinDayTimeBackword(int market, int length, LONG time, LONG& hour, LONG& minute)
{
    if (length <= 0)
        length = 1;
    int c = 0;
    TradingMinutes(market, time, c);
    // Rounds up but leaves exact multiples alone: with length 5, 9:35 stays 9:35 and 9:36 becomes
    // 9:40.
    const int e = length * ((c + length - 1) / length);
    BarEndClock(market, time, e, false, hour, minute);
}

CString CCommonFun::GetChsWeekName(int date)
{
    int64_t days;
    if (date <= 0 || !tv::DateToDays(date, days))
        return CString();
    return CString(kShortWeek[tv::WeekdayOf(days)]);
}

CString CCommonFun::GetWeekName(int date)
{
    int64_t days;
    if (!tv::DateToDays(date, days))
        return CString(u"N/A");
    return CString(kLongWeek[tv::WeekdayOf(days)]);
}

bool CCommonFun::IsSameDay(int64_t a, int64_t b)
{
    int da, db, t;
    if (!tv::LocalDateTime(a, da, t) || !tv::LocalDateTime(b, db, t))
        return false;
    return da == db;
}

// The order of the arguments matters: b must not precede a, and must fall no later than the Friday
// of a's week. Wednesday then Friday is true, the reverse is false, and a Saturday or Sunday as a
// matches nothing, itself included.
bool CCommonFun::IsSameWeek(int a, int b)
{
    int64_t da, db;
    if (!tv::DateToDays(a, da) || !tv::DateToDays(b, db))
        return false;
    const int wa = tv::WeekdayOf(da);
    const int wb = tv::WeekdayOf(db);
    const int64_t monday = da - (wa == 0 ? 6 : wa - 1);
    return db >= da && wb >= wa && db <= monday + 4;
}

namespace {

// Both dates made valid and normalised (a day past the month's end rolls over, as local-time
// conversion does).
bool Normalise(int a, int b, int& na, int& nb)
{
    int64_t da, db;
    if (!tv::DateToDays(a, da) || !tv::DateToDays(b, db))
        return false;
    na = tv::CivilToDate(da);
    nb = tv::CivilToDate(db);
    return true;
}

} // namespace

bool CCommonFun::IsSameMonth(int a, int b)
{
    int na, nb;
    return Normalise(a, b, na, nb) && na / 100 == nb / 100;
}

bool CCommonFun::IsSameQuatery(int a, int b)
{
    int na, nb;
    // Months count from zero before the division, so March gives 2 / 3 = 0 and April 3 / 3 = 1.
    // The year is compared too.
    return Normalise(a, b, na, nb) && na / 10000 == nb / 10000 && (na / 100 % 100 - 1) / 3 == (nb / 100 % 100 - 1) / 3;
}

bool CCommonFun::IsSameYear(int a, int b)
{
    int na, nb;
    return Normalise(a, b, na, nb) && na / 10000 == nb / 10000;
}

int CCommonFun::GetFinanceSeason(int date)
{
    const int month = date % 10000 / 100;
    if (month <= 3)
        return 1;
    if (month <= 6)
        return 2;
    if (month <= 9)
        return 3;
    return 4;
}

// Binary search, so bars must be in ascending date order. An empty array gives hi = -1 and skips
// the loop; among equal dates, whichever is probed first is returned.
int CCommonFun::FindMatchDate(int date, const UNIKDATA* bars, int count)
{
    if (bars == nullptr)
        return -1;
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (bars[mid].date == date)
            return mid;
        if (bars[mid].date < date)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int CCommonFun::GetAppointDate(int date, int days, const CTime& time)
{
    // Both values stand for no date given, and the count then starts from `time` in local time.
    // Negative days go back; 0 reports a date that can't be converted.
    if (date == 0 || date == 19700101) {
        int d, t;
        if (!tv::LocalDateTime((int64_t)time.GetTime() + (int64_t)days * 86400, d, t))
            return 0;
        return d;
    }
    int64_t base;
    if (!tv::DateToDays(date, base))
        return 0;
    return tv::CivilToDate(base + days);
}
