#pragma once
// Bar, minute and tick records. They are the raw bytes of the history files under Data and of
// the server's history replies, so their layout is a file and wire format: little-endian,
// packed, fields in this order.
#include "platform/WinTypes.h"

#pragma pack(push, 1)

// One stored bar (day or N-minute) or one tick. Prices are currency x 10000, converted from
// floats as trunc(price x 10000 + 0.1). Arrays are kept in ascending (date, time) order; a
// date of 0 or below marks an empty record.
struct UNIKDATA
{
    int32_t date; // YYYYMMDD, local time
    int32_t time; // HHMMSS; 0 in day bars, HHMM00 in minute bars
    int32_t open;
    int32_t high;
    int32_t low;
    int32_t close;
    int32_t volume; // lots of 100 shares for stocks; read as unsigned by the calculations
    int32_t amount; // currency units, truncated; units of 10000 for index-like securities
};
static_assert(sizeof(UNIKDATA) == 32, "UNIKDATA is 32 bytes");
static_assert(offsetof(UNIKDATA, close) == 20 && offsetof(UNIKDATA, amount) == 28, "UNIKDATA layout");

// One day or minute record as read from a downloaded data file. The prices stand in the
// order open, close, high, low; there is no time (minute records get it from their position).
struct DAYDATA
{
    int32_t date; // YYYYMMDD
    float open;
    float close;
    float high;
    float low;
    uint32_t volume; // as the file gives it; divided by 100 (10 for index-like) when stored
    double amount;   // currency units
};
static_assert(sizeof(DAYDATA) == 32, "DAYDATA is 32 bytes");
static_assert(offsetof(DAYDATA, close) == 8 && offsetof(DAYDATA, low) == 16 && offsetof(DAYDATA, amount) == 24,
              "DAYDATA layout");

// One history record as the quote server sends it in day-bar and minute-bar replies.
struct tagRCV_HISTORY_STRUCTEx
{
    int32_t time; // seconds since 1970-01-01 00:00 UTC
    float open;
    float high;
    float low;
    float close;
    float volume;
    float amount;
};
typedef tagRCV_HISTORY_STRUCTEx RCV_HISTORY_STRUCTEx;
static_assert(sizeof(tagRCV_HISTORY_STRUCTEx) == 28, "tagRCV_HISTORY_STRUCTEx is 28 bytes");
static_assert(offsetof(tagRCV_HISTORY_STRUCTEx, close) == 16 && offsetof(tagRCV_HISTORY_STRUCTEx, amount) == 24,
              "tagRCV_HISTORY_STRUCTEx layout");

// One minute of the intraday chart; minute index i (0 to 241) sits at position i.
struct RTMINDATA
{
    float price;       // last price in the minute
    int32_t volume;    // lots of 100 shares
    double amount;     // currency units
    int32_t bidVolume; // summed volume of the five bid levels at the end of the minute
    int32_t askVolume; // summed volume of the five ask levels at the end of the minute
};
static_assert(sizeof(RTMINDATA) == 24, "RTMINDATA is 24 bytes");
static_assert(offsetof(RTMINDATA, amount) == 8 && offsetof(RTMINDATA, askVolume) == 20, "RTMINDATA layout");

// Per-minute extension stored after a day's RTMINDATA records when the writer supplies one;
// moved as opaque bytes.
struct RTMINDATA_EXT
{
    BYTE data[8];
};
static_assert(sizeof(RTMINDATA_EXT) == 8, "RTMINDATA_EXT is 8 bytes");

#pragma pack(pop)
