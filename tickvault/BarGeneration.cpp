/*
 * Builds the bar series of a security from stored day and five-minute bars, adjusts prices for
 * splits and dividends, and groups bars into longer periods. The two Generate methods load, adjust
 * and group, and hand the caller a newly allocated result. ReSplit fetches the adjustment records,
 * places each by GetCqcxDatePos and lets CalcSplit rewrite the prices in place. The remaining
 * methods do the date and slot arithmetic, and CalcMinKRecord uses it to group minute bars by
 * clock time and trading day. Bars are expected in ascending time order throughout.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "tickvault/BarConversion.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

bool IndexLike(uint16_t market, const WCHAR* code) { return CCommonFun::IsZhiShu(market, code); }

bool ValidDate(int date)
{
    int y, m, d;
    return tv::SplitDate(date, y, m, d);
}

// Extends a group by a later bar. The open stays that of the group's first bar, and date and time
// are not touched, so callers set them if the group is to carry its last bar's stamp.
void Join(UNIKDATA& group, const UNIKDATA& bar)
{
    group.high = std::max(group.high, bar.high);
    group.low = std::min(group.low, bar.low);
    group.close = bar.close;
    // Sums wrap as the unsigned values they are read as; they never trap.
    group.volume = (int32_t)((uint32_t)group.volume + (uint32_t)bar.volume);
    group.amount = (int32_t)((uint32_t)group.amount + (uint32_t)bar.amount);
}

} // namespace

// Works in a fixed order: load, merge today's quote, scale amounts, adjust prices, group. A failed
// load gives null, while a series that ends up empty gives a result with count 0.
DM_RET_UNIKDATA* CDataMng::GenerateDayData(_DM_REQ_DATA* request, HWND)
{
    UNIKDATA* loaded = nullptr;
    LONG loadedCount = 0;
    if (!LoadDayData(loaded, loadedCount, request->market, request->code))
        return nullptr;
    // The bars are copied into a vector because today's bar may have to be appended; the loaded
    // array belongs to this method and is freed at once.
    std::vector<UNIKDATA> bars(loaded, loaded + loadedCount);
    delete[] loaded;
    const bool indexLike = IndexLike(request->market, request->code);

    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    QUOTEREC quote;
    if (request->includeToday && mng != nullptr && mng->GetRecord(request->market, request->code, quote, false)) {
        int today = 0, now = 0;
        // A quote without a time or with any price at zero, as before the first trade, would make
        // a false bar and is ignored.
        const bool usable = quote.time > 0 && tv::LocalDateTime(quote.time, today, now) && quote.open > 0 &&
                            quote.high > 0 && quote.low > 0 && quote.latest > 0;
        // Today's bar is added only to an existing history that does not already reach past the
        // quote's date, so the dates stay ascending.
        if (usable && !bars.empty() && bars.back().date <= today) {
            UNIKDATA bar;
            bar.date = today;
            bar.time = 0;
            bar.open = tv::PriceToInt(quote.open);
            bar.high = tv::PriceToInt(quote.high);
            bar.low = tv::PriceToInt(quote.low);
            bar.close = tv::PriceToInt(quote.latest);
            bar.volume = (int32_t)(quote.volume / (indexLike ? 10u : 100u));
            bar.amount = tv::TruncToInt(indexLike ? quote.amount / 10000.0 : quote.amount);
            // A history ending yesterday gains a bar; one that already holds today has that bar
            // replaced, so the date does not appear twice.
            if (bars.back().date < today)
                bars.push_back(bar);
            else
                bars.back() = bar;
        }
    }

    // This comes after today's bar is merged, so that bar is scaled with the rest. The values are
    // read as unsigned: -1294967296 stands for 3000000000 and becomes 300000.
    for (UNIKDATA& b : bars) {
        b.amount = (int32_t)((uint32_t)b.amount / 10000u);
        if (indexLike)
            b.volume = (int32_t)((uint32_t)b.volume / 10000u);
    }
    // Prices are adjusted before grouping; otherwise a week or month with a split inside would
    // take its high and low from prices on two different scales.
    ReSplit(request->market, request->code, (int)request->exRights, bars.data(), (LONG)bars.size());

    const int period = request->period;
    std::vector<UNIKDATA> grouped;
    // Periods 2 to 5 group by week, month, quarter and year. Any other value returns the daily
    // bars as they are.
    if (period >= 2 && period <= 5) {
        grouped.reserve(bars.size() / 4 + 1);
        for (const UNIKDATA& b : bars) {
            // A bar with a date that is no date cannot be placed in a period; it is left out.
            if (!ValidDate(b.date))
                continue;
            if (!grouped.empty()) {
                // The group carries the date of the bar last joined to it, so each bar is compared
                // with its direct predecessor in the group.
                const int latest = grouped.back().date;
                bool same = false;
                switch (period) {
                case 2: same = CCommonFun::IsSameWeek(latest, b.date); break;
                // Dates are YYYYMMDD numbers: 20240131 / 100 gives 202401, the year and month.
                case 3: same = latest / 100 == b.date / 100; break;
                case 4: same = IsSameQuarter(latest, b.date); break;
                case 5: same = latest / 10000 == b.date / 10000; break;
                }
                if (same) {
                    UNIKDATA& g = grouped.back();
                    Join(g, b);
                    g.date = b.date;
                    g.time = b.time;
                    continue;
                }
            }
            grouped.push_back(b);
        }
    } else {
        grouped.swap(bars);
    }
    DM_RET_UNIKDATA* ret = new DM_RET_UNIKDATA {};
    ret->count = (int32_t)grouped.size();
    // At least one element is allocated, so `data` is not null even when count is 0.
    ret->data = new UNIKDATA[grouped.empty() ? 1 : grouped.size()];
    if (!grouped.empty())
        memcpy(ret->data, grouped.data(), grouped.size() * sizeof(UNIKDATA));
    return ret;
}

// Groups stored five-minute bars by their number, not by the clock. When nothing can be loaded it
// returns an empty result rather than null, unlike GenerateDayData.
DM_RET_UNIKDATA* CDataMng::GenerateHisMinData(_DM_REQ_DATA* request, HWND)
{
    DM_RET_UNIKDATA* ret = new DM_RET_UNIKDATA {};
    UNIKDATA* stored = nullptr;
    LONG n = 0;
    if (!LoadHisMinData(stored, n, request->market, request->code, 0, 0) || n <= 0) {
        delete[] stored;
        return ret;
    }
    // Nothing finer than five minutes is stored: shorter periods get the five-minute bars.
    const int length = std::max(request->period, 5);
    // The number of stored bars in one output bar: 15 minutes take 3. A length that is no multiple
    // of 5 is rounded down, so 7 gives 1.
    const int g = length / 5;
    // Rounds up so that a remainder gets a bar of its own: 50 bars in threes give (50 + 2) / 3 =
    // 17, the last made of 2.
    const int outCount = (int)((n + g - 1) / g);
    UNIKDATA* out = new UNIKDATA[outCount];
    for (int k = 0; k < outCount; ++k) {
        const int first = k * g;
        const int end = std::min<int>(first + g, (int)n);
        out[k] = stored[first];
        for (int i = first + 1; i < end; ++i) {
            Join(out[k], stored[i]);
            // Each output bar is stamped with the time of its last member.
            out[k].date = stored[i].date;
            out[k].time = stored[i].time;
        }
    }
    // The last group may still be short of members, so its time comes from the market's calendar
    // for the newest bar instead of the stamp set above. Single bars (g of 1) keep their stored
    // times.
    if (g >= 2) {
        const UNIKDATA& newest = stored[n - 1];
        UNIKDATA& lastBar = out[outCount - 1];
        LONG hour = 0, minute = 0;
        CCommonFun::GetMinDayTimeBackword(request->market, length, newest.time / 100 * 100, hour, minute);
        lastBar.date = newest.date;
        lastBar.time = hour * 10000 + minute * 100;
    }
    ReSplit(request->market, request->code, (int)request->exRights, out, n / g);
    delete[] stored;
    // Ownership of `out` passes to the result here; `stored` has already been freed.
    ret->count = outCount;
    ret->data = out;
    return ret;
}

// Applies each adjustment record that falls within the bars. Modes other than 1 and 2 leave the
// prices as they are.
void CDataMng::ReSplit(uint16_t market, const WCHAR* code, int mode, UNIKDATA* bars, LONG count)
{
    if (bars == nullptr || count <= 0 || (mode != 1 && mode != 2))
        return;
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    if (mng == nullptr)
        return;
    CArray<CQCXDATA> records;
    mng->GetCqcxData(code, market, &records);
    const int n = records.GetSize();
    // The order of the records matters because the steps add as well as scale. In mode 2, a price
    // of 10 with a dividend of 1 and then a bonus ratio of 1 gives (10 - 1) / 2 = 4.5; the other
    // way round it would be 4. Mode 2 therefore runs from the first record to the last, and mode 1
    // from the last to the first.
    if (mode == 1) {
        for (int i = n - 1; i >= 0; --i) {
            const int pos = GetCqcxDatePos(bars, count, records[i]);
            if (pos >= 0)
                CalcSplit(pos, 1, bars, count, records[i]);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const int pos = GetCqcxDatePos(bars, count, records[i]);
            if (pos >= 0)
                CalcSplit(pos, 2, bars, count, records[i]);
        }
    }
}

// Gives the bar before `index`, with its prices adjusted if a record is dated exactly on the day
// of `index`. Without such a record `out` is the plain previous bar; with an index that has no
// predecessor `out` is not written.
void CDataMng::ReSplitOneDay(uint16_t market, const WCHAR* code, const UNIKDATA* bars, LONG count, int index,
                             UNIKDATA& out)
{
    if (bars == nullptr || index < 1 || index >= count)
        return;
    out = bars[index - 1];
    CQuoteMng* mng = CTickvaultContext::GetQuoteMng();
    if (mng == nullptr)
        return;
    CArray<CQCXDATA> records;
    mng->GetCqcxData(code, market, &records);
    for (int i = records.GetSize() - 1; i >= 0; --i) {
        if (records[i].date == bars[index].date) {
            // Mode 2 changes the bars before the position, so position 1 in an array of one bar
            // adjusts just that bar.
            CalcSplit(1, 2, &out, 1, records[i]);
            return;
        }
    }
}

// Finds the first bar on or after the record's date, or -1 when the date lies outside the bars.
// With bars on 20240105 and 20240108, a record of 20240106 gives index 1.
int CDataMng::GetCqcxDatePos(const UNIKDATA* bars, LONG count, const CQCXDATA& record)
{
    if (bars == nullptr || count <= 0)
        return -1;
    const int date = record.date;
    if (date < bars[0].date || date > bars[count - 1].date)
        return -1;
    for (LONG i = 0; i < count; ++i) {
        if (bars[i].date == date)
            return (int)i;
        if (i >= 1 && bars[i - 1].date < date && bars[i].date > date)
            return (int)i;
    }
    return -1;
}

void CDataMng::CalcSplit(int position, int mode, UNIKDATA* bars, LONG count, const CQCXDATA& record)
{
    if (bars == nullptr || count <= 0)
        return;
    const double A = record.rightsRatio, B = record.rightsPrice, C = record.dividend, D = record.bonusRatio;
    // A rights issue needs both a ratio and a price; values up to 0.001 count as absent.
    const bool rights = A > 0.001 && B > 0.001, dividend = C > 0.001, bonus = D > 0.001;
    auto adjust = [&](int32_t& p) {
        // Mode 2 example: a price of 100000 (10.00) with rights of 0.3 at 5.00 gives (100000 +
        // 15000) / 1.3, cut to 88461. Each step truncates before the next one starts, so the order
        // of rights, dividend and bonus affects the result.
        if (mode == 2) {
            if (rights)
                p = tv::TruncToInt((p + A * B * 10000.0) / (1.0 + A));
            if (dividend)
                p = tv::TruncToInt(p - C * 10000.0);
            if (bonus)
                p = tv::TruncToInt(p / (1.0 + D));
        } else {
            if (rights)
                p = tv::TruncToInt((p - A * B * 10000.0) * (1.0 + A));
            if (dividend)
                p = tv::TruncToInt(p + C * 10000.0);
            if (bonus)
                p = tv::TruncToInt(p * (1.0 + D));
        }
    };
    auto apply = [&](UNIKDATA& b) {
        adjust(b.open);
        adjust(b.high);
        adjust(b.low);
        adjust(b.close);
    };
    // Mode 2 changes the bars before the position and mode 1 those from the position on. The min
    // and max keep a position outside the array from reaching past its ends.
    if (mode == 2) {
        for (LONG i = std::min<LONG>(position - 1, count - 1); i >= 0; --i)
            apply(bars[i]);
    } else if (mode == 1) {
        for (LONG i = std::max(position, 0); i < count; ++i)
            apply(bars[i]);
    }
}

// Rounds a time down to the start of its slot, with slots counted from 20:00. For 09:37 and a
// length of 15, 817 minutes have passed since 20:00 the day before; 817 % 15 is 7, so the slot
// starts at 09:30.
void CDataMng::FormatMinute(int date, int time, int length, int& outDate, int& outTime)
{
    // Set first, so that a date that cannot be converted gives back the input unchanged.
    outDate = date;
    outTime = time;
    if (length < 1)
        length = 1;
    const int64_t t = tv::LocalSeconds(date, time / 100 * 100);
    if (t < 0)
        return;
    int64_t ref = tv::LocalSeconds(date, 200000);
    // Before 20:00 the count starts at 20:00 of the previous day, which keeps the difference from
    // being negative.
    if (t < ref) {
        int64_t days;
        if (!tv::DateToDays(date, days))
            return;
        ref = tv::LocalSeconds(tv::CivilToDate(days - 1), 200000);
    }
    const int64_t start = t - (((t - ref) / 60) % length) * 60;
    tv::LocalDateTime(start, outDate, outTime);
}

// Here the times are HHMM, hence the factor of 100. The slots are counted from the zero of
// LocalSeconds, not from 20:00 as in FormatMinute.
bool CDataMng::IsNewMinute(int dateA, int timeA, int dateB, int timeB, int length)
{
    // A negative second date or time stands for no bar to compare with, so the first one counts as
    // new.
    if (dateB < 0 || timeB < 0)
        return true;
    if (length < 1)
        length = 1;
    const int64_t a = tv::LocalSeconds(dateA, timeA * 100);
    const int64_t b = tv::LocalSeconds(dateB, timeB * 100);
    return a / (60 * length) != b / (60 * length);
}

// A time from 20:00 on belongs to the next calendar day: 21:00 on 5 January 2024 gives 20240106.
// Weekends and holidays are not skipped. A time that cannot be converted gives 0.
int CDataMng::GetTradingDate(int year, int month, int day, int hour, int minute, int second, int hours)
{
    struct tm tmv = {};
    tmv.tm_year = year - 1900;
    tmv.tm_mon = month - 1;
    tmv.tm_mday = day;
    tmv.tm_hour = hour + hours;
    tmv.tm_min = minute;
    tmv.tm_sec = second;
    tmv.tm_isdst = -1;
    // mktime carries an hour above 23 or below 0, as adding `hours` may produce, over into the
    // date.
    time_t t = mktime(&tmv);
    if (t == (time_t)-1)
        return 0;
    struct tm local;
    localtime_r(&t, &local);
    if (local.tm_hour >= 20)
        t += 86400;
    int date = 0, time = 0;
    tv::LocalDateTime(t, date, time);
    return date;
}

// Steps back from `latest` by days, weeks, months or years for kinds 1 to 4. When it returns
// false, `begin` has not been written.
bool CDataMng::GetBeginDateForLatestType(int latest, int spanKind, int length, int& begin)
{
    int y, m, d;
    if (spanKind < 1 || spanKind > 4 || !tv::SplitDate(latest, y, m, d))
        return false;
    int64_t days = 0;
    tv::DateToDays(latest, days);
    switch (spanKind) {
    // The cap limits how far back a very large length can reach.
    case 1: begin = tv::CivilToDate(days - std::min(length, 15601)); break;
    case 2:
        length = std::min(length, 3120);
        begin = length > 0 ? tv::CivilToDate(days - 7LL * length) : latest;
        break;
    case 3: {
        // A day that the earlier month lacks (31 March less one month) becomes its last day.
        const int64_t months = (int64_t)y * 12 + (m - 1) - length;
        // Months are counted from year 0: 20240331 less one month is 2024 * 12 + 2 - 1 = 24289,
        // which splits into 2024 and month 2. The day is then cut from 31 to 29, giving 20240229.
        const int ny = (int)(months / 12), nm = (int)(months % 12) + 1;
        if (ny < 1900)
            return false;
        begin = ny * 10000 + nm * 100 + std::min(d, tv::DaysInMonth(ny, nm));
        break;
    }
    case 4: {
        const int ny = y - length;
        // The upper bound matters for a negative length, which moves the year forward.
        if (ny < 1900 || ny > 9999)
            return false;
        begin = ny * 10000 + m * 100 + std::min(d, tv::DaysInMonth(ny, m));
        break;
    }
    }
    return true;
}

// Groups minute bars into slots of `length` minutes. The caller owns the array in `out` and frees
// it with delete[]; without input bars it stays null.
void CDataMng::CalcMinKRecord(int length, int, const UNIKDATA* bars, int count, UNIKDATA*& out, int& outCount)
{
    out = nullptr;
    outCount = 0;
    if (bars == nullptr || count <= 0)
        return;
    if (length < 1)
        length = 1;
    std::vector<UNIKDATA> result;
    auto tradingDate = [](const UNIKDATA& b) {
        return GetTradingDate(b.date / 10000, b.date / 100 % 100, b.date % 100, b.time / 10000, b.time / 100 % 100,
                              b.time % 100, 0);
    };
    int i = 0;
    while (i < count) {
        UNIKDATA group = bars[i];
        FormatMinute(bars[i].date, bars[i].time, length, group.date, group.time);
        const int64_t slotStart = tv::LocalSeconds(group.date, group.time);
        const int day = tradingDate(bars[i]);
        ++i;
        // A group ends when its slot is over or the trading date changes, whichever comes first.
        // With a length of 15, a bar at 09:37 opens the slot of 09:30, one at 09:44 joins it and
        // one at 09:45 starts the next.
        while (i < count && tradingDate(bars[i]) == day &&
               tv::LocalSeconds(bars[i].date, bars[i].time) - slotStart < 60LL * length) {
            Join(group, bars[i]);
            ++i;
        }
        result.push_back(group);
    }
    // Finished groups carry the start of their slot, while the last one shows the time of the
    // newest bar. There is at least one group here, since count is above 0.
    result.back().date = bars[count - 1].date;
    result.back().time = bars[count - 1].time;
    out = new UNIKDATA[result.size()];
    memcpy(out, result.data(), result.size() * sizeof(UNIKDATA));
    outCount = (int)result.size();
}

bool CDataMng::IsSameMonth(int a, int b) { return a / 100 == b / 100; }

bool CDataMng::IsSameYear(int a, int b) { return a / 10000 == b / 10000; }

bool CDataMng::IsSameQuarter(int a, int b)
{
    // Months 1 to 3 give 0 and 4 to 6 give 1, so 20240331 and 20240401 differ. The year is
    // compared separately.
    auto quarter = [](int date) { return (date / 100 % 100 - 1) / 3; };
    return a / 10000 == b / 10000 && quarter(a) == quarter(b);
}
