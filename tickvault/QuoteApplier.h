#pragma once
// The quote records' writer: whole-market quote batches (standard, short and full records),
// pushed minutes, ranking tables, the ticker's short quotes and a quote-panel reply's day so far,
// written into the quote cache with the figures the lists show, the up/flat/down counters and
// the ranking tables. Every body is read only as far as its length says it reaches. The trade
// date and time the batches move on are the caller's, passed in as a `QuoteClock`.
#include <vector>

#include "tickvault/QuoteMng.h"
#include "tickvault/QuoteRecords.h"
#include "tickvault/TickvaultApi.h"
#include "tickvault/WindowReplies.h"

#pragma pack(push, 1)
// One ranking entry.
struct RANKITEM
{
    uint16_t market;
    char code[10];
    char name[32];
    float prevClose;
    float latest;
    int32_t volume;
    float value;
};
static_assert(sizeof(RANKITEM) == 60, "RANKITEM is 60 bytes");

#pragma pack(pop)

enum
{
    RANK_TABLES = 10,
    RANK_ROWS = 10,
    RANK_BLOCK_BYTES = RANK_ROWS * (int)sizeof(RANKITEM),
    RANK_REPLY_HEAD = 15,
    UPDOWN_BLOCK_BYTES = 62,
};

// The latest trade date (YYYYMMDD) and time (HHMMSS) the program knows; a batch's newest record
// moves them on, and pushed minutes set them while the date is still unknown (0).
struct QuoteClock
{
    int& date;
    int& time;
};

class TICKVAULT_API CQuoteApplier : public CQuoteMng
{
public:
    CQuoteApplier();

    // A quote batch (data types 101 full, 102 standard, 103 short). onlyMarket: a held batch
    // replayed for the market whose table came (0: every record).
    void ApplyBatch(WPARAM type, const BYTE* body, long long length, QuoteClock clock, uint16_t onlyMarket = 0);
    // The batches held for `market` until its table came, applied now in their order.
    void ReplayHeldBatches(uint16_t market, QuoteClock clock);
    // A stock's pushed minutes (data type 1).
    void ApplyMinutes(const BYTE* body, long long length, QuoteClock clock);
    // The ranking reply (data type 17) into tables 1 to 9.
    void ApplyRanking(const BYTE* body, long long length);
    void UpdateTickerQuotes(int count, const TICKERQUOTE* quotes);
    // A block of a quote-panel reply (kind 1: the stock's day so far, kind 3: the times).
    void OnQuoteBlock(int kind, const void* block);

    // The derived figures kept in the record's program-owned bytes.
    static float& Speed(QUOTEREC& r);
    static int32_t& WindowIndex(QUOTEREC& r);
    static float* PriceWindow(QUOTEREC& r);
    static float OrderImbalance(const QUOTEREC& r);

    // The type of the quote batch applied last. The engine sends a batch's notices before it
    // applies the next, so a notice's receiver reads here which batch it follows.
    WPARAM m_nLastBatchType = 0;
    RANKITEM m_RankTables[RANK_TABLES][RANK_ROWS];
    // Four further tables that the ranking units read and nothing fills.
    RANKITEM m_RankTablesMore[4][RANK_ROWS];
    BYTE m_UpDownSH[UPDOWN_BLOCK_BYTES];
    BYTE m_UpDownSZ[UPDOWN_BLOCK_BYTES];

protected:
    static void UpdateLatestTradeTime(int32_t newest, QuoteClock clock);

    // Quote batches that came before their market's table, oldest first.
    struct HeldBatch
    {
        WPARAM type;
        uint16_t market;
        std::vector<BYTE> body;
    };
    static constexpr size_t kHeldBatchesMax = 16;
    std::vector<HeldBatch> m_heldBatches;
};

// A running sum of server values, held at the ends of the range rather than wrapped.
TICKVAULT_API void AddSaturated(int32_t& sum, int64_t value);
// After any writer: outer + inner = volume (unless a standard record gave both sides; what was
// added goes to the latest trade's side, 1 outer, 2 inner, else half each) and low <= latest <= high.
TICKVAULT_API void KeepRecordConsistent(QUOTEREC& r, int direction, bool sidesGiven);
// No level of a side lies at or beyond its best price; an empty best price empties the side.
TICKVAULT_API void KeepBookUncrossed(QUOTEREC& r);
