/*
 * Takes reply bodies apart by fixed byte offsets. The readers share one order: clear the result,
 * refuse a body too short for the head, read the head, check the claimed count or length against
 * the bytes given, and only then copy records or point at text. Because the head is stored before
 * that check, a caller can see the stock or count of a reply whose records were refused.
 * Fixed-size records are copied out, while texts and the market table remain inside the body and
 * must not outlive it.
 */
#include "tickvault/WindowReplies.h"

#include <algorithm>
#include <cstring>

#include "tickvault/BodyBytes.h"
#include "tickvault/EngineKinds.h"

namespace tv {

namespace {

// Where each reply's records begin, and the record sizes on the wire.
constexpr int STOCK_AT = 7;
constexpr int BAR_HEAD = 17;
constexpr int BAR_SIZE = 28;
constexpr int EXRIGHTS_HEAD = 13;
constexpr int EXRIGHTS_SIZE = 20;
constexpr int SNAPSHOT_REPLY_HEAD = 27;
constexpr int SNAPSHOT_RECORD_SIZE = 28;
// 19 bytes reach past the stamp and the section count, 151 past the text length at byte 147; the
// F10 reader checks the two stages separately.
constexpr int F10_STAMP_HEAD = 19;
constexpr int F10_TEXT_HEAD = 151;
constexpr int TITLE_LIST_HEAD = 15;
constexpr int TITLE_SIZE = 128;
constexpr int TEXT_RECORD_AT = 19;
constexpr int MARKET_STOCK_SIZE = 44;
constexpr int TICKER_HEAD = 9;
constexpr int TICKER_SIZE = 20;
// Bars and the other records below are copied as raw blocks, so a struct that changed size would
// shift every record after the first.
static_assert(sizeof(tagRCV_HISTORY_STRUCTEx) == BAR_SIZE, "a bar is 28 bytes on the wire");
static_assert(sizeof(tagRCV_POWER_STRUCTEx) == EXRIGHTS_SIZE, "an ex-rights record is 20 bytes on the wire");
static_assert(sizeof(tagMarketStock) == MARKET_STOCK_SIZE, "a market table entry is 44 bytes");
static_assert(sizeof(TICKERQUOTE) == TICKER_SIZE, "a ticker quote is 20 bytes");

// Whether `count` records of `size` bytes from `head` lie within `length` bytes.
bool Fits(long long head, long long count, long long size, long long length)
{
    // A negative count is refused here, before callers cast it to size_t for a resize. The sum is
    // done in long long, so a large 32-bit count can't wrap: two bars need 17 + 2 * 28 = 73 bytes.
    return count >= 0 && head + count * size <= length;
}

// Reads bytes 7 to 10 without a check, so callers must have tested for at least 11 bytes first.
tagStockID StockAt(const uint8_t* body)
{
    return tagStockID {GetU16(body + STOCK_AT), (int16_t)GetU16(body + STOCK_AT + 2)};
}

} // namespace

bool ReadReplyStock(const uint8_t* body, long long length, tagStockID& stock)
{
    if (body == nullptr || length < STOCK_AT + 4)
        return false;
    stock = StockAt(body);
    return true;
}

ReplyFit ReadBarReply(const uint8_t* body, long long length, BarReply& out)
{
    // Clearing first keeps records of an earlier reply from surviving when the same object is
    // reused and this body is refused.
    out = BarReply {};
    if (body == nullptr || length < BAR_HEAD)
        return ReplyFit::Short;
    out.stock = StockAt(body);
    out.kind = GetU16(body + 11);
    out.count = GetI32(body + 13);
    if (!Fits(BAR_HEAD, out.count, BAR_SIZE, length))
        return ReplyFit::Lying;
    out.bars.resize((size_t)out.count);
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (out.count > 0)
        std::memcpy(out.bars.data(), body + BAR_HEAD, (size_t)out.count * BAR_SIZE);
    return ReplyFit::Whole;
}

ReplyFit ReadExRightsReply(const uint8_t* body, long long length, ExRightsReply& out)
{
    out = ExRightsReply {};
    if (body == nullptr || length < EXRIGHTS_HEAD)
        return ReplyFit::Short;
    out.stock = StockAt(body);
    // The cast keeps the sign: 0xFFFF becomes -1 and is refused by Fits instead of passing as
    // 65535 records.
    out.count = (int16_t)GetU16(body + 11);
    if (!Fits(EXRIGHTS_HEAD, out.count, EXRIGHTS_SIZE, length))
        return ReplyFit::Lying;
    out.records.resize((size_t)out.count);
    if (out.count > 0)
        std::memcpy(out.records.data(), body + EXRIGHTS_HEAD, (size_t)out.count * EXRIGHTS_SIZE);
    return ReplyFit::Whole;
}

namespace {

// Fields are read one by one because MinuteSnapshot isn't packed to the wire layout; byte 27 of
// each record is left unread. The caller must have made sure that n is not negative and that the
// body holds n records.
void ReadSnapshots(const uint8_t* body, int32_t n, SnapshotReplyData& out)
{
    out.snapshots.resize((size_t)n);
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = body + SNAPSHOT_REPLY_HEAD + (size_t)i * SNAPSHOT_RECORD_SIZE;
        MinuteSnapshot& s = out.snapshots[(size_t)i];
        s.time = GetI32(p);
        s.bidLots = GetF32(p + 4);
        s.askLots = GetF32(p + 8);
        s.price = GetF32(p + 12);
        s.volumeLots = GetF32(p + 16);
        s.amount = GetF32(p + 20);
        s.deals = GetU16(p + 24);
        s.direction = p[26];
    }
}

void ReadSnapshotHead(const uint8_t* body, SnapshotReplyData& out)
{
    out.stock = StockAt(body);
    out.since = GetI32(body + 11);
    out.prevClose = GetF32(body + 15);
    out.open = GetF32(body + 19);
    out.count = GetI32(body + 23);
}

} // namespace

ReplyFit ReadSnapshotReply(const uint8_t* body, long long length, SnapshotReplyData& out)
{
    out = SnapshotReplyData {};
    if (body == nullptr || length < SNAPSHOT_REPLY_HEAD)
        return ReplyFit::Short;
    ReadSnapshotHead(body, out);
    if (!Fits(SNAPSHOT_REPLY_HEAD, out.count, SNAPSHOT_RECORD_SIZE, length))
        return ReplyFit::Lying;
    ReadSnapshots(body, out.count, out);
    return ReplyFit::Whole;
}

// Unlike ReadSnapshotReply, keeps what arrived of a cut body. out.count stays the claimed number,
// so loops must go by snapshots.size().
ReplyFit ReadSnapshotsThatFit(const uint8_t* body, long long length, SnapshotReplyData& out)
{
    out = SnapshotReplyData {};
    if (body == nullptr || (length >= 0 && length < SNAPSHOT_REPLY_HEAD))
        return ReplyFit::Short;
    ReadSnapshotHead(body, out);
    if (out.count <= 0)
        return out.count == 0 ? ReplyFit::Whole : ReplyFit::Lying;
    // There is no length to measure against here, so the block must really hold as many snapshots
    // as its count says.
    if (length < 0) {
        ReadSnapshots(body, out.count, out);
        return ReplyFit::Whole;
    }
    // The division drops a partial last record: 121 bytes hold (121 - 27) / 28 = 3 snapshots, so a
    // count of 5 gives three snapshots and Lying.
    const long long held = (length - SNAPSHOT_REPLY_HEAD) / SNAPSHOT_RECORD_SIZE;
    ReadSnapshots(body, (int32_t)std::min<long long>(out.count, held), out);
    return held >= out.count ? ReplyFit::Whole : ReplyFit::Lying;
}

// Reads in two stages. A body of 19 to 150 bytes returns Short, yet headRead is true and the stamp
// and section count are usable.
ReplyFit ReadF10TextReply(const uint8_t* body, long long length, F10TextReply& out)
{
    out = F10TextReply {};
    if (body == nullptr || length < F10_STAMP_HEAD)
        return ReplyFit::Short;
    out.headRead = true;
    out.stamp = (int32_t)GetU32(body + 13);
    out.sections = (int16_t)GetU16(body + 17);
    if (length < F10_TEXT_HEAD)
        return ReplyFit::Short;
    // The stock sits two bytes further on in this reply than in the others.
    out.stock = tagStockID {GetU16(body + 9), (int16_t)GetU16(body + 11)};
    out.textLength = GetU32(body + 147);
    // The unsigned length is widened before the addition, so a value near 4 GB can't wrap round
    // and pass the check. On Lying, textLength keeps the claimed value while text stays empty.
    if (F10_TEXT_HEAD + (long long)out.textLength > length)
        return ReplyFit::Lying;
    out.text = std::string_view(reinterpret_cast<const char*>(body + F10_TEXT_HEAD), out.textLength);
    return ReplyFit::Whole;
}

ReplyFit ReadMessageTitles(const uint8_t* body, long long length, MessageTitleList& out)
{
    out = MessageTitleList {};
    if (body == nullptr || length < TITLE_LIST_HEAD)
        return ReplyFit::Short;
    out.contentKind = body[8];
    out.count = (int16_t)GetU16(body + 13);
    // A negative count also ends here as Whole and is left in out.count, so callers should go by
    // the titles vector.
    if (out.count <= 0)
        return ReplyFit::Whole;
    if (!Fits(TITLE_LIST_HEAD, out.count, TITLE_SIZE, length))
        return ReplyFit::Lying;
    out.titles.resize((size_t)out.count);
    std::memcpy(out.titles.data(), body + TITLE_LIST_HEAD, (size_t)out.count * TITLE_SIZE);
    return ReplyFit::Whole;
}

ReplyFit ReadMessageText(const uint8_t* body, long long length, MessageTextReply& out)
{
    out = MessageTextReply {};
    if (body == nullptr || length < TEXT_RECORD_AT)
        return ReplyFit::Short;
    out.texts = GetU16(body + 17);
    if (out.texts == 0)
        return ReplyFit::Whole;
    // A text record needs its 128-byte header and 4-byte length, so at least 19 + 132 = 151 bytes,
    // before the length can be read.
    if (length < TEXT_RECORD_AT + MESSAGE_TEXT_START)
        return ReplyFit::Lying;
    out.textLength = GetU32(body + TEXT_RECORD_AT + MESSAGE_TEXT_HEADER);
    if (TEXT_RECORD_AT + MESSAGE_TEXT_START + (long long)out.textLength > length)
        return ReplyFit::Lying;
    // Set last, so record is non-null only when the whole text lies in the body. It points at the
    // first record, however many texts are counted.
    out.record = body + TEXT_RECORD_AT;
    return ReplyFit::Whole;
}

ReplyFit ReadMarketTableReply(const uint8_t* body, long long length, MarketTableReply& out)
{
    out = MarketTableReply {};
    if (body == nullptr || length < MARKET_STOCKS_OFFSET)
        return ReplyFit::Short;
    out.count = GetU16(body + MARKET_COUNT_OFFSET);
    if (!Fits(MARKET_STOCKS_OFFSET, out.count, MARKET_STOCK_SIZE, length))
        return ReplyFit::Lying;
    // The const is cast away only to fit the pointer type; a write through table changes the
    // caller's body.
    out.table = reinterpret_cast<tagMarket*>(const_cast<uint8_t*>(body) + MARKET_BLOCK_OFFSET);
    return ReplyFit::Whole;
}

ReplyFit ReadTickerQuotes(const uint8_t* body, long long length, TickerQuoteList& out)
{
    out = TickerQuoteList {};
    if (body == nullptr || length < TICKER_HEAD)
        return ReplyFit::Short;
    out.count = GetU16(body + 7);
    // Set before the check so that it is known even for a refused count: 55 bytes have room for
    // (55 - 9) / 20 = 2 quotes.
    out.room = (length - TICKER_HEAD) / TICKER_SIZE;
    if (!Fits(TICKER_HEAD, out.count, TICKER_SIZE, length))
        return ReplyFit::Lying;
    out.quotes.resize(out.count);
    if (out.count > 0)
        std::memcpy(out.quotes.data(), body + TICKER_HEAD, (size_t)out.count * TICKER_SIZE);
    return ReplyFit::Whole;
}

} // namespace tv
