// The windows' reply readers fed with arbitrary bodies. The first byte of an input picks the
// reader, the rest is the body, copied to a block of exactly its size: a read past the body is a
// heap overflow. Every record and text a reader hands back is read whole.
#include <cstdint>
#include <vector>

#include "tickvault/WindowReplies.h"

namespace {

volatile unsigned g_sink = 0;

void Touch(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += b[i];
    g_sink = g_sink + sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::vector<uint8_t> body(data + 1, data + size);
    const uint8_t* b = body.empty() ? nullptr : body.data();
    const long long n = (long long)body.size();
    switch (data[0] % 9) {
    case 0: {
        tv::BarReply r;
        if (tv::ReadBarReply(b, n, r) == tv::ReplyFit::Whole)
            Touch(r.bars.data(), r.bars.size() * sizeof(r.bars[0]));
        break;
    }
    case 1: {
        tv::ExRightsReply r;
        if (tv::ReadExRightsReply(b, n, r) == tv::ReplyFit::Whole)
            Touch(r.records.data(), r.records.size() * sizeof(r.records[0]));
        break;
    }
    case 2: {
        tv::SnapshotReplyData r;
        if (tv::ReadSnapshotReply(b, n, r) == tv::ReplyFit::Whole)
            Touch(r.snapshots.data(), r.snapshots.size() * sizeof(r.snapshots[0]));
        // The intraday chart's reading: whatever snapshots the body holds.
        tv::ReadSnapshotsThatFit(b, n, r);
        Touch(r.snapshots.data(), r.snapshots.size() * sizeof(r.snapshots[0]));
        break;
    }
    case 3: {
        tv::F10TextReply r;
        if (tv::ReadF10TextReply(b, n, r) == tv::ReplyFit::Whole)
            Touch(r.text.data(), r.text.size());
        break;
    }
    case 4: {
        tv::MessageTitleList r;
        if (tv::ReadMessageTitles(b, n, r) == tv::ReplyFit::Whole)
            Touch(r.titles.data(), r.titles.size() * sizeof(r.titles[0]));
        break;
    }
    case 5: {
        tv::MessageTextReply r;
        if (tv::ReadMessageText(b, n, r) == tv::ReplyFit::Whole && r.record != nullptr)
            Touch(r.record, tv::MESSAGE_TEXT_START + (size_t)r.textLength);
        break;
    }
    case 6: {
        tv::MarketTableReply r;
        if (tv::ReadMarketTableReply(b, n, r) == tv::ReplyFit::Whole)
            Touch(r.table, sizeof(tagMarket) + (size_t)r.count * sizeof(tagMarketStock));
        break;
    }
    case 7: {
        tv::TickerQuoteList r;
        if (tv::ReadTickerQuotes(b, n, r) == tv::ReplyFit::Whole)
            Touch(r.quotes.data(), r.quotes.size() * sizeof(r.quotes[0]));
        break;
    }
    default: {
        tagStockID stock {};
        if (tv::ReadReplyStock(b, n, stock))
            g_sink = g_sink + stock.market;
        break;
    }
    }
    return 0;
}
