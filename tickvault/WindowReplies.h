#pragma once
// Typed readers of the replies the program's windows take apart: bars (day and minute), ex-rights
// records, the order-book snapshots (today's minutes and the trades of the volume-by-price and
// detail windows), company information (F10) texts, the message lists and texts, and the market
// table. Each reader checks the head and the record count against the bytes it was given and
// says how far the body held: too short for its head, a count that runs past the body, or whole.
// Fields of the head are filled as far as the body reaches them, so a caller can still act on
// them (ask for the next stock, keep a stamp) when the records are dropped. Records are copied
// out; texts are views into the body, valid as long as it is.
#include <cstdint>
#include <string_view>
#include <vector>

#include "tickvault/BarRecords.h"
#include "tickvault/BoardRecords.h"
#include "tickvault/QuoteRecords.h"
#include "tickvault/TickvaultApi.h"

#pragma pack(push, 1)
// A ticker's short quote.
struct TICKERQUOTE
{
    uint16_t market;
    uint16_t index;
    int32_t time;
    float latest;
    float changeRatio;
    float volume;
};
static_assert(sizeof(TICKERQUOTE) == 20, "TICKERQUOTE is 20 bytes");
#pragma pack(pop)

namespace tv {

enum class ReplyFit
{
    Short, // the body does not hold the fields the reader needs first
    Lying, // its count or length runs past the body (or is negative)
    Whole, // every record or text lies in the body
};

// The stock every reply about one security names at byte 7; false when the body is shorter.
TICKVAULT_API bool ReadReplyStock(const uint8_t* body, long long length, tagStockID& stock);

// Bars (data type 2): the stock, the kind (0 day bars, 1 minute bars, others unknown) and a signed
// 32-bit count, then 28-byte bars.
struct BarReply
{
    tagStockID stock {};
    int kind = 0;
    int32_t count = 0;
    std::vector<tagRCV_HISTORY_STRUCTEx> bars;
};
TICKVAULT_API ReplyFit ReadBarReply(const uint8_t* body, long long length, BarReply& out);

// Ex-rights records (data type 3): the stock and a signed 16-bit count, then 20-byte records.
struct ExRightsReply
{
    tagStockID stock {};
    int count = 0;
    std::vector<tagRCV_POWER_STRUCTEx> records;
};
TICKVAULT_API ReplyFit ReadExRightsReply(const uint8_t* body, long long length, ExRightsReply& out);

// One order-book snapshot of a stock's day (28 bytes on the wire). Volumes are the day's so far.
struct MinuteSnapshot
{
    int32_t time = 0;  // seconds since 1970
    float bidLots = 0; // the five bid levels' sum, lots
    float askLots = 0; // the five ask levels' sum, lots
    float price = 0;
    float volumeLots = 0; // lots (an index: its own unit)
    float amount = 0;     // yuan
    uint16_t deals = 0;
    uint8_t direction = 0; // 1 active buy, 2 active sell
};

// A stock's snapshots (data type 1, the pushed minutes and the trade lists): the stock, the time
// it covers from, previous close and open, a signed 32-bit count, then the snapshots.
struct SnapshotReplyData
{
    tagStockID stock {};
    int32_t since = 0;
    float prevClose = 0;
    float open = 0;
    int32_t count = 0;
    std::vector<MinuteSnapshot> snapshots;
};
TICKVAULT_API ReplyFit ReadSnapshotReply(const uint8_t* body, long long length, SnapshotReplyData& out);
// The same body as the intraday chart takes it: a count beyond the body is cut to the snapshots the
// body holds (Lying then, with those snapshots read), and a length below 0 is a block the engine
// built itself, whose count stands (Whole).
TICKVAULT_API ReplyFit ReadSnapshotsThatFit(const uint8_t* body, long long length, SnapshotReplyData& out);

// A company-information text (data type 8, and the pushed texts): the stock, the stamp of the
// text, the number of its sections, then from byte 147 the text's length and from 151 the text
// (GBK). `stamp` and `sections` are read once the body reaches them (19 bytes); the stock, the
// length and the text once it holds the whole head (151 bytes).
struct F10TextReply
{
    bool headRead = false;
    int32_t stamp = 0;
    int16_t sections = 0;
    tagStockID stock {};
    uint32_t textLength = 0;
    std::string_view text;
};
TICKVAULT_API ReplyFit ReadF10TextReply(const uint8_t* body, long long length, F10TextReply& out);

#pragma pack(push, 1)
// One entry of a message (news) title list.
struct MSGTITLEREC
{
    uint8_t id[8];
    int32_t nDate;
    int32_t nTime;
    uint8_t reserved[17];
    char szTag[17];
    char szTitle[78];
};
#pragma pack(pop)
static_assert(sizeof(MSGTITLEREC) == 128, "MSGTITLEREC is 128 bytes");

// A message title list (data types 9 to 12): the kind of content at byte 8, a signed 16-bit count
// at 13, then 128-byte titles. A count of none or below is whole with no titles.
struct MessageTitleList
{
    uint8_t contentKind = 0;
    int count = 0;
    std::vector<MSGTITLEREC> titles;
};
TICKVAULT_API ReplyFit ReadMessageTitles(const uint8_t* body, long long length, MessageTitleList& out);

// A message text (data type 13): a 16-bit count of texts at 17 (none: no text), then from 19 a
// text record: a 128-byte header, the text's length (32 bits) and the text.
enum : int
{
    MESSAGE_TEXT_HEADER = 128,
    MESSAGE_TEXT_START = 132,
};
struct MessageTextReply
{
    uint16_t texts = 0;
    const uint8_t* record = nullptr; // the text record within the body: header, length, text
    uint32_t textLength = 0;
};
TICKVAULT_API ReplyFit ReadMessageText(const uint8_t* body, long long length, MessageTextReply& out);

// The market table reply (data type 100): the 56-byte table head from byte 7 (its stock count at
// byte 61), then 44-byte stock entries. `table` points into the body.
struct MarketTableReply
{
    uint16_t count = 0;
    tagMarket* table = nullptr;
};
TICKVAULT_API ReplyFit ReadMarketTableReply(const uint8_t* body, long long length, MarketTableReply& out);

// The ticker's quotes (data type 21): a 16-bit count at byte 7, then 20-byte quotes (volume in lots).
struct TickerQuoteList
{
    uint16_t count = 0;
    long long room = 0; // how many quotes the body has room for
    std::vector<TICKERQUOTE> quotes;
};
TICKVAULT_API ReplyFit ReadTickerQuotes(const uint8_t* body, long long length, TickerQuoteList& out);

} // namespace tv
