#pragma once
// How received and downloaded records become stored bars.
#include <vector>

#include "tickvault/BarRecords.h"
#include "tickvault/TickvaultApi.h"

namespace tv {

// trunc(price x 10000 + 0.1) in double precision; a value that does not fit (or is not a
// number) gives 0, since it comes from outside.
TICKVAULT_API int32_t PriceToInt(double price);
// Truncation toward zero of an outside value, 0 when it does not fit 32 bits.
TICKVAULT_API int32_t TruncToInt(double value);

// Server history records to bars: records with a time of 0 or below, or repeating the time of
// the record just before them, are skipped. Minute bars get HHMM00, day bars time 0. Amounts
// of index-like securities are stored in units of 10000.
TICKVAULT_API void HistoryToBars(const tagRCV_HISTORY_STRUCTEx* records, int count, bool minute, bool indexLike,
                                 std::vector<UNIKDATA>& out);
// A downloaded day or minute record to a bar with the given time.
TICKVAULT_API UNIKDATA DayDataToBar(const DAYDATA& record, bool indexLike, int32_t time);

} // namespace tv
