/*
 * Checks the conversions between dates, clock times and chart slots in CCommonFun and CDataMng
 * against hand-worked values. The calls need no object and the tests share no state, so each test
 * stands alone and can run in any order. Dates are whole numbers such as 20240304, while times are
 * written as HHMMSS in some calls and HHMM in others, so the form has to be checked call by call.
 * Many cases sit on the edges: the open, the lunch break, the close, month ends and dates that
 * don't exist.
 */
#include <gtest/gtest.h>

#include "platform/Time.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"

TEST(TradingTime, MinuteSlots)
{
    // Shanghai 09:30 is slot 0 and 11:30 slot 120; the afternoon starts at 121, so 14:59 is 121 +
    // 119 = 240. Times outside trading are held to an edge: before the open to 0, in the lunch
    // break to 121, after the close to 241. Hong Kong here runs from 10:00 to 12:30 and from
    // 14:30, which makes 14:31 slot 152.
    struct Case
    {
        int market, hour, minute, slot;
    } cases[] = {
        {MARKET_SH, 9, 15, 0},   {MARKET_SH, 9, 30, 0},    {MARKET_SH, 11, 30, 120}, {MARKET_SH, 12, 10, 121},
        {MARKET_SH, 13, 0, 121}, {MARKET_SH, 14, 59, 240}, {MARKET_SH, 15, 30, 241}, {MARKET_SH, 11, 31, 121},
        {MARKET_HK, 10, 0, 0},   {MARKET_HK, 12, 30, 150}, {MARKET_HK, 13, 59, 151}, {MARKET_HK, 14, 31, 152},
        {MARKET_HK, 16, 0, 241},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCommonFun::TimeToRtMinIndex(c.market, c.hour, c.minute), c.slot) << c.hour << ":" << c.minute;
    // Takes HHMMSS and drops the seconds: 13:30:12 is 121 + 30 = 151.
    EXPECT_EQ(CCommonFun::TimeToIndex(MARKET_SZ, 133012), 151);

    // The way back from slot to time. Slot 181 is 60 minutes after 13:00, so 14:00; slots out of
    // range give the open (-3) or the close (300).
    struct Back
    {
        int market, slot, time;
    } backs[] = {
        {MARKET_SH, 120, 113000}, {MARKET_SH, 121, 130000}, {MARKET_SH, 180, 135900}, {MARKET_SH, 181, 140000},
        {MARKET_SH, 240, 145900}, {MARKET_SH, 241, 150000}, {MARKET_SH, 300, 150000}, {MARKET_SH, -3, 93000},
        {MARKET_HK, 150, 123000}, {MARKET_HK, 151, 143000},
    };
    for (const Back& b : backs)
        EXPECT_EQ(CCommonFun::RtMinIndexToTime(b.market, b.slot), b.time) << b.slot;
    // Unlike RtMinIndexToTime, this one runs on past the session: -1 is the minute before the open
    // and 242 the minute after the close.
    EXPECT_EQ(CCommonFun::RtMinIndexToMin(MARKET_SH, -1), 92900);
    EXPECT_EQ(CCommonFun::RtMinIndexToMin(MARKET_SH, 242), 150100);
}

TEST(TradingTime, FiveMinuteSlots)
{
    // Minutes since the open divided by five: 09:34 gives 4 / 5 = 0. By that sum 11:30 would be
    // 24, but 24 is the first afternoon slot, so it stays in 23; times after the close stay in 47.
    struct Case
    {
        int hour, minute, slot;
    } cases[] = {
        {9, 34, 0},  {9, 35, 1},  {11, 29, 23}, {11, 30, 23}, {12, 0, 24},
        {13, 0, 24}, {13, 5, 25}, {14, 59, 47}, {15, 10, 47},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCommonFun::TimeToHisminIndex(MARKET_SH, c.hour, c.minute), c.slot) << c.hour << ":" << c.minute;
    // The 150 morning minutes fill slots 0 to 29, so 14:30 opens slot 30 and 14:35 slot 31.
    EXPECT_EQ(CCommonFun::TimeToHisminIndex(MARKET_HK, 14, 35), 31);
    // The time given is the end of the bar, not its start: slot 3 of 30 minutes ends (3 + 1) * 30
    // = 120 minutes after the open, at 11:30.
    EXPECT_EQ(CCommonFun::IndexToHismin(MARKET_SH, 0, 5), 93500);
    EXPECT_EQ(CCommonFun::IndexToHismin(MARKET_SH, 24, 5), 130500);
    EXPECT_EQ(CCommonFun::IndexToHismin(MARKET_SH, 3, 30), 113000);
    EXPECT_EQ(CCommonFun::IndexToHismin(MARKET_HK, 0, 5), 1000);
}

TEST(TradingTime, BarEndTimes)
{
    // Two days of five-minute records: the 24th and 25th records of the second day.
    std::vector<DAYDATA> recs(60);
    // Ten records fall on the first day, so index 10 is the second day's first bar. The bar's
    // place is counted within its own date: index 33 is the 24th bar, ending after 120 minutes at
    // 11:30.
    for (int i = 0; i < 60; ++i)
        recs[i].date = i < 10 ? 20240304 : 20240305;
    LONG h = 0, m = 0;
    CCommonFun::GetMinDayTime(MARKET_SH, 7, 10 + 23, 60, recs.data(), h, m);
    EXPECT_EQ(h * 100 + m, 1130);
    CCommonFun::GetMinDayTime(MARKET_SH, 7, 10 + 24, 60, recs.data(), h, m);
    EXPECT_EQ(h * 100 + m, 1305);
    CCommonFun::GetMinDayTime(MARKET_SH, 7, 10, 60, recs.data(), h, m);
    EXPECT_EQ(h * 100 + m, 935);
    CCommonFun::GetMinDayTime(MARKET_SH, 11, 10, 60, recs.data(), h, m); // not a minute kind
    // The answer is the open, 09:30. The call before left 09:35 in h and m, so a call that wrote
    // nothing would fail here.
    EXPECT_EQ(h * 100 + m, 930);

    // Backword gives the end of the bar a time falls in and leaves a time already on a boundary
    // alone (10:00 stays 10:00); Forword moves on from it (10:00 gives 10:30). Times before the
    // open, in the lunch break or after the close go to 09:30, 11:30 and 15:00.
    struct Case
    {
        bool forward;
        int length;
        LONG time;
        int expected;
    } cases[] = {
        {false, 30, 100500, 1030}, {true, 30, 100000, 1030}, {false, 30, 100000, 1000}, {true, 30, 112000, 1130},
        {false, 5, 80000, 930},    {true, 60, 140500, 1500}, {false, 15, 120000, 1130}, {false, 60, 160000, 1500},
    };
    for (const Case& c : cases) {
        if (c.forward)
            CCommonFun::GetMinDayTimeForword(MARKET_SH, c.length, c.time, h, m);
        else
            CCommonFun::GetMinDayTimeBackword(MARKET_SH, c.length, c.time, h, m);
        EXPECT_EQ(h * 100 + m, c.expected) << c.forward << " " << c.length << " " << c.time;
    }
}

TEST(TradingTime, CalendarTests)
{
    // 2024-03-04 is a Monday.
    EXPECT_TRUE(CCommonFun::IsSameWeek(20240304, 20240308));
    // The same two days as above, swapped: the earlier date has to come first.
    EXPECT_FALSE(CCommonFun::IsSameWeek(20240308, 20240304));
    EXPECT_FALSE(CCommonFun::IsSameWeek(20240308, 20240311));
    EXPECT_FALSE(CCommonFun::IsSameWeek(20240310, 20240310)); // a Sunday is in no week
    // A Friday and the Monday after it, three days apart but in different weeks.
    EXPECT_FALSE(CCommonFun::IsSameWeek(20240301, 20240304));
    EXPECT_TRUE(CCommonFun::IsSameMonth(20240301, 20240331));
    EXPECT_TRUE(CCommonFun::IsSameQuatery(20240101, 20240331));
    EXPECT_FALSE(CCommonFun::IsSameQuatery(20240331, 20240401));
    EXPECT_FALSE(CCommonFun::IsSameYear(20231231, 20240101));
    // Bad dates answer false, never throw.
    EXPECT_FALSE(CCommonFun::IsSameWeek(20241301, 20241301));
    // Both arguments are equal, so false can only come from refusing the date itself.
    EXPECT_FALSE(CCommonFun::IsSameMonth(0, 0));
    EXPECT_FALSE(CCommonFun::IsSameYear(18991231, 18991231));

    EXPECT_EQ(CCommonFun::GetChsWeekName(20240310), u"周日");
    EXPECT_EQ(CCommonFun::GetWeekName(20240304), u"星期一");
    EXPECT_TRUE(CCommonFun::GetChsWeekName(0).IsEmpty());
    // The two name functions answer a bad date differently: this one with N/A, GetChsWeekName with
    // an empty string.
    EXPECT_EQ(CCommonFun::GetWeekName(20241340), u"N/A");
    EXPECT_EQ(CCommonFun::GetFinanceSeason(20240630), 2);
    EXPECT_EQ(CCommonFun::GetFinanceSeason(20241231), 4);
    EXPECT_TRUE(CCommonFun::IsSameDay(1709510400, 1709510400 + 3600)); // 2024-03-04 08:00 and 09:00

    // Passing the current time in keeps the results independent of the clock. It counts only when
    // the date is 0: 4 March plus 2 days is 6 March.
    const CTime now(2024, 3, 4, 10, 0, 0);
    EXPECT_EQ(CCommonFun::GetAppointDate(20240301, -1, now), 20240229);
    EXPECT_EQ(CCommonFun::GetAppointDate(20231231, 1, now), 20240101);
    EXPECT_EQ(CCommonFun::GetAppointDate(0, 2, now), 20240306);
    EXPECT_EQ(CCommonFun::GetAppointDate(20241340, 1, now), 0);

    const UNIKDATA bars[3] = {
        {20240301, 0, 0, 0, 0, 0, 0, 0}, {20240304, 0, 0, 0, 0, 0, 0, 0}, {20240305, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(CCommonFun::FindMatchDate(20240304, bars, 3), 1);
    // 2 March lies between two bars; only an exact date matches, not the nearest.
    EXPECT_EQ(CCommonFun::FindMatchDate(20240302, bars, 3), -1);
}

TEST(TradingTime, MinuteBarSlots)
{
    int d = 0, t = 0;
    // Rounds down to the start of the slot: 09:33:12 becomes 09:30 for five minutes and 09:00 for
    // sixty.
    CDataMng::FormatMinute(20240304, 93312, 5, d, t);
    EXPECT_EQ(d, 20240304);
    EXPECT_EQ(t, 93000);
    CDataMng::FormatMinute(20240304, 93312, 60, d, t);
    EXPECT_EQ(t, 90000);
    CDataMng::FormatMinute(20240304, 93312, 1, d, t);
    EXPECT_EQ(t, 93300);
    CDataMng::FormatMinute(20240304, 201500, 60, d, t);
    EXPECT_EQ(d * 1000000LL + t, 20240304200000LL);
    EXPECT_TRUE(CDataMng::IsNewMinute(20240304, 930, 20240304, 935, 5));
    EXPECT_FALSE(CDataMng::IsNewMinute(20240304, 931, 20240304, 934, 5));
    // The date -1 makes the bar new, although 09:31 and 09:34 share the 09:30 slot.
    EXPECT_TRUE(CDataMng::IsNewMinute(20240304, 931, -1, 934, 5));
    // Monday 21:00 already counts as Tuesday's trading, while 18:00 below is still Monday's.
    EXPECT_EQ(CDataMng::GetTradingDate(2024, 3, 4, 21, 0, 0, 0), 20240305);
    EXPECT_EQ(CDataMng::GetTradingDate(2024, 3, 4, 18, 0, 0, 1), 20240304);

    int begin = 0;
    // The second argument picks the unit: 1 days, 2 weeks, 3 months, 4 years; 5 is refused. Days
    // are calendar days: 5 March less 5 is 29 February.
    EXPECT_TRUE(CDataMng::GetBeginDateForLatestType(20240315, 3, 5, begin));
    EXPECT_EQ(begin, 20231015);
    EXPECT_TRUE(CDataMng::GetBeginDateForLatestType(20240315, 4, 2, begin));
    EXPECT_EQ(begin, 20220315);
    EXPECT_TRUE(CDataMng::GetBeginDateForLatestType(20240331, 3, 1, begin));
    EXPECT_EQ(begin, 20240229); // 31 March less a month clamps to the month's last day
    EXPECT_TRUE(CDataMng::GetBeginDateForLatestType(20240229, 4, 1, begin));
    EXPECT_EQ(begin, 20230228);
    EXPECT_TRUE(CDataMng::GetBeginDateForLatestType(20240305, 2, 1, begin));
    EXPECT_EQ(begin, 20240227);
    EXPECT_TRUE(CDataMng::GetBeginDateForLatestType(20240305, 1, 5, begin));
    EXPECT_EQ(begin, 20240229);
    EXPECT_FALSE(CDataMng::GetBeginDateForLatestType(20240305, 5, 1, begin));
    EXPECT_FALSE(CDataMng::GetBeginDateForLatestType(20241305, 1, 1, begin));
}

TEST(TradingTime, OneMinuteBarsGroupIntoSlots)
{
    std::vector<UNIKDATA> bars;
    // Each bar has volume 1, so a group's volume is its number of bars, and highs rise with the
    // minute, so a group's high is its last bar's.
    for (int m = 31; m <= 40; ++m) // 09:31 ... 09:40
        bars.push_back({20240304, 90000 + m * 100, 10, 10 + m, 5, 10, 1, 2});
    UNIKDATA* out = nullptr;
    int n = 0;
    CDataMng::CalcMinKRecord(5, 0, bars.data(), (int)bars.size(), out, n);
    ASSERT_EQ(n, 3); // 09:30 slot (31-34), 09:35 slot (35-39), 09:40 slot
    EXPECT_EQ(out[0].time, 93000);
    EXPECT_EQ(out[0].volume, 4);
    EXPECT_EQ(out[1].time, 93500);
    EXPECT_EQ(out[1].volume, 5);
    EXPECT_EQ(out[1].high, 10 + 39);
    EXPECT_EQ(out[2].time, bars.back().time);
    // CalcMinKRecord allocates the array and the caller frees it.
    delete[] out;
}
