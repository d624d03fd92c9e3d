/*
 * Turns history and downloaded records into UNIKDATA bars with integer fields. Prices are scaled
 * by 10000 in PriceToInt and, like the amounts, pass through TruncToInt, so a value too large for
 * 32 bits becomes 0. HistoryToBars filters a whole array, while DayDataToBar converts one record
 * and takes the time from its caller.
 */
#include "tickvault/BarConversion.h"

#include <cmath>

#include "tickvault/CalendarMath.h"

namespace tv {

int32_t TruncToInt(double value)
{
    // The negated test also catches NaN, which fails both comparisons; casting such values would
    // be undefined.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    return (int32_t)value;
}

// The 0.1 lifts products just under a whole number: 11499.9999 becomes 11500, not 11499.
int32_t PriceToInt(double price) { return TruncToInt(price * 10000.0 + 0.1); }

void HistoryToBars(const tagRCV_HISTORY_STRUCTEx* records, int count, bool minute, bool indexLike,
                   std::vector<UNIKDATA>& out)
{
    out.clear();
    if (records == nullptr || count <= 0)
        return;
    out.reserve((size_t)count);
    for (int i = 0; i < count; ++i) {
        const tagRCV_HISTORY_STRUCTEx& r = records[i];
        if (r.time <= 0 || (i > 0 && r.time == records[i - 1].time))
            continue;
        int date = 0, time = 0;
        if (!LocalDateTime(r.time, date, time))
            continue;
        UNIKDATA bar;
        bar.date = date;
        // Drops the seconds: 93527 becomes 93500.
        bar.time = minute ? time / 100 * 100 : 0;
        bar.open = PriceToInt(r.open);
        bar.high = PriceToInt(r.high);
        bar.low = PriceToInt(r.low);
        bar.close = PriceToInt(r.close);
        bar.volume = TruncToInt(r.volume);
        bar.amount = TruncToInt(indexLike ? (double)r.amount / 10000.0 : (double)r.amount);
        out.push_back(bar);
    }
}

UNIKDATA DayDataToBar(const DAYDATA& r, bool indexLike, int32_t time)
{
    UNIKDATA bar;
    bar.date = r.date;
    bar.time = time;
    bar.open = PriceToInt(r.open);
    bar.close = PriceToInt(r.close);
    bar.high = PriceToInt(r.high);
    bar.low = PriceToInt(r.low);
    bar.volume = (int32_t)(r.volume / (indexLike ? 10u : 100u));
    bar.amount = TruncToInt(indexLike ? r.amount / 10000.0 : r.amount);
    return bar;
}

} // namespace tv
