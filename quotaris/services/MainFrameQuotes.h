#pragma once
// The main frame's side of the quote manager: what the data engine sends the main window
// (market tables, whole-market quote batches, pushed minutes, ranking tables) written into the
// quote cache with the figures the lists show, the up/flat/down counters, the ranking tables,
// the sorted insertion of the screening code and the ticker's short updates. The main frame
// derives from it; every body is read only as far as the engine says it reaches.
#include <vector>

#include "platform/Collections.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/QuoteRecords.h"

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

enum
{
    RANK_TABLES = 10,
    RANK_ROWS = 10,
    RANK_BLOCK_BYTES = RANK_ROWS * (int)sizeof(RANKITEM),
    RANK_REPLY_HEAD = 15,
    UPDOWN_BLOCK_BYTES = 62,
};

class CMainFrameQuotes : public CQuoteMng
{
public:
    CMainFrameQuotes();

    // The handler of WM_DATA_NOTIFY to the main window; `length` is how far the body reaches.
    LRESULT OnEngineData(WPARAM type, const BYTE* body, long long length);
    void OnMarketTable(tagMarket* table);

    // Stocks by a key of their quote records: 1 change ratio, 2 five-minute speed, 3 amplitude,
    // 4 volume ratio, 5 order imbalance, 6 amount, 7 and 8 the screening's two figures.
    int CompareQuotes(const stockDefine& a, const stockDefine& b, int key);
    bool InsertSortedStock(stockDefine stock, CArray<stockDefine>* target, int key, int lo, int hi);
    void UpdateTickerQuotes(int count, const TICKERQUOTE* quotes);
    // A block of a quote-panel reply (kind 1: the stock's day so far, kind 3: the times).
    void OnQuoteBlock(int kind, const void* block);

    // Timer 2's question: whether a new market table is to be asked for now (the market-table
    // date becomes 0 then); date 1 (held, day unknown) takes the first known trade date.
    bool MarketTableDue(bool connected);

    // The derived figures kept in the record's program-owned bytes.
    static float& Speed(QUOTEREC& r);
    static int32_t& WindowIndex(QUOTEREC& r);
    static float* PriceWindow(QUOTEREC& r);
    static float OrderImbalance(const QUOTEREC& r);

    RANKITEM m_RankTables[RANK_TABLES][RANK_ROWS];
    // Four further tables that the ranking units read and nothing fills.
    RANKITEM m_RankTablesMore[4][RANK_ROWS];
    BYTE m_UpDownSH[UPDOWN_BLOCK_BYTES];
    BYTE m_UpDownSZ[UPDOWN_BLOCK_BYTES];

    // Hooks of the frame around a batch; the quote lists and the wizard follow later.
    virtual void OnMarketTableApplied() {}

protected:
    // onlyMarket: a held batch replayed for the market whose table came (0: every record).
    void ApplyBatch(WPARAM type, const BYTE* body, long long length, uint16_t onlyMarket = 0);
    void ReplayHeldBatches(uint16_t market);
    void ApplyMinutes(const BYTE* body, long long length);
    void ApplyRanking(const BYTE* body, long long length);
    void UpdateLatestTradeTime(int32_t newest);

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

// The floats of the feed as 32-bit counts: truncated, and held at the ends of the range.
uint32_t SaturateU32(double value);
int32_t SaturateI32(double value);
// A running sum of server values, held at the ends of the range rather than wrapped.
void AddSaturated(int32_t& sum, int64_t value);
// After any writer: outer + inner = volume (unless a standard record gave both sides; what was
// added goes to the latest trade's side, 1 outer, 2 inner, else half each) and low <= latest <= high.
void KeepRecordConsistent(QUOTEREC& r, int direction, bool sidesGiven);
// No level of a side lies at or beyond its best price; an empty best price empties the side.
void KeepBookUncrossed(QUOTEREC& r);
