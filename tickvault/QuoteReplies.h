#pragma once
// Typed readers of the quote replies the main frame and the quote units take apart: the quote
// batches (standard, short and full records), the order-book snapshot reply and the quote-panel
// reply. Each reader names the fields at their wire offsets and says the unit each volume comes
// in; the README's "Units of the frame's records" says which unit the quote record keeps.
// A reader never checks a length: the caller checks that the whole record lies in the body.
#include <cstdint>

#include "tickvault/BodyBytes.h"

namespace tv {

// The common head of every reply body: command code, status, ask index.
struct ReplyHead
{
    const uint8_t* p;
    uint16_t Code() const { return GetU16(p); }
    uint8_t Status() const { return p[2]; }
    int32_t AskIndex() const { return GetI32(p + 3); }
};

// A quote batch (data types 101, 102, 103): a signed 16-bit count at byte 7, records from byte 9.
enum : int
{
    QUOTE_BATCH_HEAD = 9,
    QUOTE_STANDARD_SIZE = 56,
    QUOTE_SHORT_SIZE = 32,
    QUOTE_FULL_SIZE = 120,
};

inline int QuoteBatchCount(const uint8_t* body) { return (int16_t)GetU16(body + 7); }

// Fields every batch record begins with.
struct QuoteRecordHead
{
    const uint8_t* p;
    uint16_t Market() const { return GetU16(p); }
    int16_t Index() const { return (int16_t)GetU16(p + 2); }
    int32_t Time() const { return GetI32(p + 4); } // seconds since 1970; negative: skip the record
};

// Standard record (data type 102, 56 bytes).
struct StandardQuote : QuoteRecordHead
{
    float PrevClose() const { return GetF32(p + 8); }
    float Open() const { return GetF32(p + 12); }
    float High() const { return GetF32(p + 16); }
    float Low() const { return GetF32(p + 20); }
    float Latest() const { return GetF32(p + 24); }
    float VolumeLots() const { return GetF32(p + 28); }        // lots (an index: its own unit)
    float Amount() const { return GetF32(p + 32); }            // yuan
    int32_t OuterVolume() const { return GetI32(p + 36); }     // the record's unit: shares (index x 10)
    int32_t InnerVolume() const { return GetI32(p + 40); }     // the same
    int32_t AvgMinuteVolume() const { return GetI32(p + 44); } // shares per trading minute
    float Bid1() const { return GetF32(p + 48); }
    float Ask1() const { return GetF32(p + 52); }
};

// Short record (data type 103, 32 bytes).
struct ShortQuote : QuoteRecordHead
{
    float Latest() const { return GetF32(p + 8); }
    float VolumeLots() const { return GetF32(p + 12); }
    float Amount() const { return GetF32(p + 16); }
    int16_t DealCount() const { return (int16_t)GetU16(p + 20); }
    uint8_t Direction() const { return p[22]; } // 1 active buy, 2 active sell, other both
    uint8_t Flag() const { return p[23]; }
    float Bid1() const { return GetF32(p + 24); }
    float Ask1() const { return GetF32(p + 28); }
};

// Full record (data type 101, 120 bytes).
struct FullQuote : QuoteRecordHead
{
    float PrevClose() const { return GetF32(p + 8); }
    float Open() const { return GetF32(p + 12); }
    float High() const { return GetF32(p + 16); }
    float Low() const { return GetF32(p + 20); }
    float Latest() const { return GetF32(p + 24); }
    float VolumeLots() const { return GetF32(p + 28); }
    float Amount() const { return GetF32(p + 32); }
    const uint8_t* DealBytes() const { return p + 36; } // i16 trade count and two bytes
    float BidPrice(int level) const { return GetF32(p + 40 + 4 * level); }
    float BidLots(int level) const { return GetF32(p + 60 + 4 * level); } // lots
    float AskPrice(int level) const { return GetF32(p + 80 + 4 * level); }
    float AskLots(int level) const { return GetF32(p + 100 + 4 * level); } // lots
};

// One stock's order-book snapshots (data type 1): stock at 7, since-time at 11, previous close
// at 15, open at 19, a count at 23 and 28-byte snapshots from 27.
enum : int
{
    SNAPSHOT_HEAD = 27,
    SNAPSHOT_SIZE = 28,
};

struct SnapshotReply
{
    const uint8_t* p;
    uint16_t Market() const { return GetU16(p + 7); }
    int16_t Index() const { return (int16_t)GetU16(p + 9); }
    float PrevClose() const { return GetF32(p + 15); }
    float Open() const { return GetF32(p + 19); }
    int32_t Count() const { return GetI32(p + 23); }
};

struct Snapshot
{
    const uint8_t* p;
    int32_t Time() const { return GetI32(p); }
    float BidLots() const { return GetF32(p + 4); } // the five bid levels' sum, lots
    float AskLots() const { return GetF32(p + 8); } // the five ask levels' sum, lots
    float Price() const { return GetF32(p + 12); }
    float VolumeLots() const { return GetF32(p + 16); } // the day's so far, lots
    float Amount() const { return GetF32(p + 20); }     // the day's so far, yuan
    uint16_t Deals() const { return GetU16(p + 24); }
    uint8_t Direction() const { return p[26]; }
};

// The quote-panel reply (WX_RLINE): a share's inner and outer volume (shares) at 127 and 131;
// for an index six market summaries of 16 bytes from 127.
struct PanelReply
{
    const uint8_t* p;
    uint16_t Market() const { return GetU16(p + 7); }
    int16_t Index() const { return (int16_t)GetU16(p + 9); }
    int32_t InnerVolume() const { return GetI32(p + 127); }
    int32_t OuterVolume() const { return GetI32(p + 131); }
    const uint8_t* Summaries() const { return p + 127; }
};

// The quote block of a quote-panel reply (the reply from byte 7, as the engine hands it to the
// program): the stock, then its day so far: previous close, open, high, low, latest, volume in lots.
struct PanelQuoteBlock
{
    const uint8_t* p;
    uint16_t Market() const { return GetU16(p); }
    int16_t Index() const { return (int16_t)GetU16(p + 2); }
    float PrevClose() const { return GetF32(p + 4); }
    float Open() const { return GetF32(p + 8); }
    float High() const { return GetF32(p + 12); }
    float Low() const { return GetF32(p + 16); }
    float Latest() const { return GetF32(p + 20); }
    float VolumeLots() const { return GetF32(p + 24); }
};

// One market summary of the index block: {i16 list type, rising, flat, falling; f64 amount, yuan}.
struct MarketSummary
{
    const uint8_t* p;
    int16_t ListType() const { return (int16_t)GetU16(p); }
    int16_t Rising() const { return (int16_t)GetU16(p + 2); }
    int16_t Flat() const { return (int16_t)GetU16(p + 4); }
    int16_t Falling() const { return (int16_t)GetU16(p + 6); }
    double Amount() const
    {
        double v;
        std::memcpy(&v, p + 8, 8);
        return v;
    }
};

} // namespace tv
