#include "tickvault/QuoteApplier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Log.h"
#include "platform/Saturate.h"
#include "platform/Time.h"
#include "tickvault/BodyBytes.h"
#include "tickvault/EngineKinds.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteReplies.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TraceStore.h"

namespace {

// A record's code as text: ASCII (every code the servers send) widened into `buffer`, anything
// else through the code page's conversion into `converted`.
const WCHAR* CodeText(const char* code, size_t size, WCHAR* buffer, CString& converted)
{
    const size_t n = strnlen(code, size);
    for (size_t i = 0; i < n; ++i) {
        if ((unsigned char)code[i] >= 0x80) {
            converted = CString(CStringA(code, (int)n));
            return converted.GetString();
        }
        buffer[i] = WCHAR((unsigned char)code[i]);
    }
    buffer[n] = 0;
    return buffer;
}

enum
{
    STANDARD_SIZE = tv::QUOTE_STANDARD_SIZE,
    SHORT_SIZE = tv::QUOTE_SHORT_SIZE,
    FULL_SIZE = tv::QUOTE_FULL_SIZE,
    MINUTE_SIZE = tv::SNAPSHOT_SIZE,
    BATCH_HEAD = tv::QUOTE_BATCH_HEAD,
    MINUTES_HEAD = tv::SNAPSHOT_HEAD,
};

// Reply block of the server's ranking reply that fills each table (1 to 9); block 5 is not kept.
const int kRankBlockOfTable[9] = {0, 1, 2, 3, 4, 6, 9, 7, 8};

// A figure over the previous close; no close gives 0 rather than a division by zero.
float OverClose(double value, float prevClose) { return prevClose != 0.0f ? (float)(value / prevClose) : 0.0f; }

int LocalDate(time_t t, int& hhmmss)
{
    __time64_t t64 = t;
    struct tm tmv = {};
    if (_localtime64_s(&tmv, &t64) != 0) {
        hhmmss = 0;
        return 0;
    }
    hhmmss = tmv.tm_hour * 10000 + tmv.tm_min * 100 + tmv.tm_sec;
    return (tmv.tm_year + 1900) * 10000 + (tmv.tm_mon + 1) * 100 + tmv.tm_mday;
}

int MinuteIndex(const QUOTEREC& r, int32_t time)
{
    __time64_t t64 = time;
    struct tm tmv = {};
    if (_localtime64_s(&tmv, &t64) != 0)
        return -1;
    return CCommonFun::TimeToRtMinIndex(r.market, tmv.tm_hour, tmv.tm_min);
}

void SlidePriceWindow(QUOTEREC& r, int index)
{
    if (index < 0)
        return;
    float* window = CQuoteApplier::PriceWindow(r);
    int32_t& stored = CQuoteApplier::WindowIndex(r);
    if (index < 5) {
        window[index] = r.latest;
        stored = index;
        return;
    }
    if (index != stored) {
        std::memmove(window, window + 1, 4 * sizeof(float));
        stored = index;
    }
    window[4] = r.latest;
}

void UpdateSpeed(QUOTEREC& r)
{
    const float first = CQuoteApplier::PriceWindow(r)[0];
    if (first != 0.0f)
        CQuoteApplier::Speed(r) = (r.latest - first) / first * 100.0f;
}

} // namespace

// The change and its ratio of the latest price; none before a previous close is known (rather
// than the whole price).
static void SetChange(QUOTEREC& r)
{
    r.change = r.prevClose != 0.0f ? r.latest - r.prevClose : 0.0f;
    r.changeRatio = OverClose(r.change, r.prevClose);
}

void KeepBookUncrossed(QUOTEREC& r)
{
    // The best levels come with every batch, the deeper ones with the full batch only: levels the
    // new best price has passed are no longer in the market, and a side without a best price is
    // empty.
    // Prices are floats from different batches: a level counts as passed within half the smallest
    // tick (0.001).
    constexpr float kHalfTick = 0.0005f;
    auto side = [](QUOTEPRICE* level, bool bids) {
        QUOTEPRICE kept[5] = {};
        if (level[0].price > 0.0f) {
            kept[0] = level[0];
            int n = 1;
            for (int k = 1; k < 5; ++k)
                if (level[k].price > 0.0f &&
                    (bids ? level[k].price < level[0].price - kHalfTick : level[k].price > level[0].price + kHalfTick))
                    kept[n++] = level[k];
        }
        std::memcpy(level, kept, sizeof kept);
    };
    side(r.bid, true);
    side(r.ask, false);
}

void KeepRecordConsistent(QUOTEREC& r, int direction, bool sidesGiven)
{
    // Batches that carry no outer/inner (full and short records, ticker quotes) still move the
    // volume: what they added goes to the side of the latest trade, half each when it has none.
    const int64_t volume = r.volume;
    const int64_t outer = r.outerVolume, inner = r.innerVolume;
    if (sidesGiven)
        ; // a standard record's own outer and inner stand as the server gave them
    else if (outer < 0 || inner < 0) {
        r.outerVolume = qv::SaturateCast<int32_t>((double)(volume / 2));
        r.innerVolume = qv::SaturateCast<int32_t>((double)(volume - volume / 2));
    } else if (outer + inner < volume) {
        const int64_t hand = volume - outer - inner;
        const int64_t toOuter = direction == 1 ? hand : direction == 2 ? 0 : hand / 2;
        r.outerVolume = qv::SaturateCast<int32_t>((double)(outer + toOuter));
        r.innerVolume = qv::SaturateCast<int32_t>((double)(inner + hand - toOuter));
    } else if (outer + inner > volume) {
        // An older figure of the volume came last: both sides shrink in proportion.
        const int64_t kept = (int64_t)((double)outer * (double)volume / (double)(outer + inner));
        r.outerVolume = qv::SaturateCast<int32_t>((double)kept);
        r.innerVolume = qv::SaturateCast<int32_t>((double)(volume - kept));
    }
    // The day's range holds the latest price even when the range came from an older record.
    if (r.latest > 0.0f) {
        if (r.high < r.latest)
            r.high = r.latest;
        if (r.low <= 0.0f || r.low > r.latest)
            r.low = r.latest;
    }
}

void AddSaturated(int32_t& sum, int64_t value) { sum = qv::SaturateCast<int32_t>((double)sum + (double)value); }

CQuoteApplier::CQuoteApplier()
{
    std::memset(m_RankTables, 0, sizeof(m_RankTables));
    std::memset(m_RankTablesMore, 0, sizeof(m_RankTablesMore));
    std::memset(m_UpDownSH, 0, sizeof(m_UpDownSH));
    std::memset(m_UpDownSZ, 0, sizeof(m_UpDownSZ));
}

float& CQuoteApplier::Speed(QUOTEREC& r) { return *reinterpret_cast<float*>(r.reserved212 + 4); }

int32_t& CQuoteApplier::WindowIndex(QUOTEREC& r) { return *reinterpret_cast<int32_t*>(r.reserved212 + 8); }

float* CQuoteApplier::PriceWindow(QUOTEREC& r) { return reinterpret_cast<float*>(r.reserved212 + 12); }

float CQuoteApplier::OrderImbalance(const QUOTEREC& r)
{
    double bids = 0, asks = 0;
    for (int i = 0; i < 5; ++i) {
        bids += r.bid[i].volume;
        asks += r.ask[i].volume;
    }
    const double sum = bids + asks < 1 ? 1 : bids + asks;
    return (float)((bids - asks) / sum);
}

void CQuoteApplier::UpdateLatestTradeTime(int32_t newest, QuoteClock clock)
{
    if (newest <= 0)
        return;
    int time = 0;
    const int date = LocalDate(newest, time);
    if (date == 0)
        return;
    if ((long long)date * 1000000 + time > (long long)clock.date * 1000000 + clock.time) {
        clock.date = date;
        clock.time = time;
    }
}

void CQuoteApplier::ReplayHeldBatches(uint16_t market, QuoteClock clock)
{
    std::vector<HeldBatch> held;
    held.swap(m_heldBatches);
    for (HeldBatch& b : held) {
        if (b.market == market)
            ApplyBatch(b.type, b.body.data(), (long long)b.body.size(), clock, market);
        else
            m_heldBatches.push_back(std::move(b));
    }
}

void CQuoteApplier::ApplyBatch(WPARAM type, const BYTE* body, long long length, QuoteClock clock, uint16_t onlyMarket)
{
    m_nLastBatchType = type;
    const int size = type == NOTIFY_NOWDATA ? FULL_SIZE : type == NOTIFY_LISTDATA ? STANDARD_SIZE : SHORT_SIZE;
    const long long count = length >= BATCH_HEAD ? tv::QuoteBatchCount(body) : -1;
    if (count < 0 || BATCH_HEAD + count * size > length) {
        if (count != 0)
            QvLog("main frame: a quote batch of type %u does not fit its body; dropped", (unsigned)type);
        return;
    }
    if (count == 0)
        return;
    CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr);
    if (engine != nullptr)
        engine->Lock();

    const BYTE* records = body + BATCH_HEAD;
    const uint16_t batchMarket = tv::QuoteRecordHead {records}.Market();
    BYTE* counters = batchMarket == MARKET_SH ? m_UpDownSH : batchMarket == MARKET_SZ ? m_UpDownSZ : nullptr;
    uint16_t up = 0, flat = 0, down = 0;
    const bool counting = counters != nullptr && type != NOTIFY_NOWDATA;
    int32_t newest = 0;
    // Records of a batch mostly share their second: the local-time conversion is done once each.
    int32_t minuteOfTime = -1;
    uint16_t minuteOfMarket = 0;
    int cachedMinute = -1;

    // The markets whose table had not come for some record of the batch (a batch may carry both).
    std::vector<uint16_t> heldFor;
    for (long long n = 0; n < count; ++n) {
        const BYTE* in = records + n * size;
        const tv::QuoteRecordHead head {in};
        if (onlyMarket != 0 && head.Market() != onlyMarket)
            continue;
        const tv::StandardQuote standard {in};
        const tv::ShortQuote brief {in};
        const tv::FullQuote full {in};
        const int32_t time = head.Time();
        if (time < 0)
            continue;
        QUOTEREC* r = FindRecord(head.Market(), head.Index());
        if (r == nullptr) {
            // The market's table is not here yet (the logon's first round may come ahead of it):
            // the batch waits for the table rather than being lost.
            CQuoteCache* cache = GetQuoteCache(head.Market());
            if (onlyMarket == 0 && cache != nullptr && cache->GetCount() == 0 &&
                std::find(heldFor.begin(), heldFor.end(), head.Market()) == heldFor.end())
                heldFor.push_back(head.Market());
            continue;
        }
        if (time > newest)
            newest = time;
        // The one text conversion of a record: its code, for the index test and the finance table.
        WCHAR widened[sizeof(r->code) + 1];
        CString converted;
        const WCHAR* code = CodeText(r->code, sizeof(r->code), widened, converted);
        const bool index = CCommonFun::IsZhiShu(r->market, code);
        float receivedVolume = 0;
        BYTE direction = 0;
        // The first figures of a record that knew neither its close nor a volume are the day so
        // far, not a trade: no current hand, no side for the whole volume.
        const bool firstOfDay = r->prevClose == 0.0f && r->volume == 0;
        const int32_t outerBefore = r->outerVolume, innerBefore = r->innerVolume;

        if (type == NOTIFY_LISTDATA) {
            if (standard.Open() == 0.0f) {
                r->curVolume = 0;
                r->outerVolume = 0;
                r->innerVolume = 0;
            }
            r->direction = 0;
            r->time = time;
            r->high = standard.High();
            r->low = standard.Low();
            r->open = standard.Open();
            r->avgMinVolume5 = standard.AvgMinuteVolume();
            r->bid[0].price = standard.Bid1();
            r->ask[0].price = standard.Ask1();
            receivedVolume = standard.VolumeLots();
        } else if (type == NOTIFY_NOWDATA_SHORT) {
            const float latest = brief.Latest();
            r->mainForceState = (int8_t)brief.Flag();
            r->direction = brief.Direction();
            if (r->open == 0.0f) {
                r->low = 0;
                r->high = 0;
                r->curVolume = 0;
                r->outerVolume = 0;
                r->innerVolume = 0;
            }
            r->bid[0].price = brief.Bid1();
            r->ask[0].price = brief.Ask1();
            r->time = time;
            if (latest > r->high)
                r->high = latest;
            r->low = r->low == 0.0f ? latest : (latest < r->low ? latest : r->low);
            if (r->open == 0.0f)
                r->open = latest;
            receivedVolume = brief.VolumeLots();
        } else {
            const float latest = full.Latest();
            const float askIn = full.AskPrice(0);
            const float bidIn = full.BidPrice(0);
            if (r->bid[0].price == 0.0f && r->ask[0].price == 0.0f)
                direction = 3;
            else if (askIn < 0.0001f || (r->ask[0].price > 0.0001f && r->ask[0].price <= latest))
                direction = 2;
            else if (bidIn < 0.0001f || latest < r->ask[0].price)
                direction = 1;
            else
                direction = 3;
            if (full.Open() == 0.0f) {
                r->outerVolume = 0;
                r->innerVolume = 0;
            }
            // Order-book levels arrive in lots and are kept in shares.
            for (int i = 0; i < 5; ++i) {
                r->bid[i].price = full.BidPrice(i);
                r->bid[i].volume = qv::SaturateCast<int32_t>((double)full.BidLots(i) * 100);
                r->ask[i].price = full.AskPrice(i);
                r->ask[i].volume = qv::SaturateCast<int32_t>((double)full.AskLots(i) * 100);
            }
            r->time = time;
            r->high = full.High();
            r->low = full.Low();
            r->open = full.Open();
            receivedVolume = full.VolumeLots();
        }

        KeepBookUncrossed(*r);

        // Volume in shares (an index counts in tens); the current hand is what this update added.
        const double factor = index ? 10.0 : 100.0;
        r->curVolume = firstOfDay ? 0 : qv::SaturateCast<int32_t>((double)receivedVolume * factor - (double)r->volume);
        r->volume = qv::SaturateCast<uint32_t>((double)receivedVolume * factor);

        if (type == NOTIFY_LISTDATA)
            r->prevClose = standard.PrevClose();
        else if (type == NOTIFY_NOWDATA)
            r->prevClose = full.PrevClose();
        if (type == NOTIFY_NOWDATA_SHORT)
            r->dealCount = brief.DealCount();
        else if (type == NOTIFY_NOWDATA)
            std::memcpy(&r->dealCount, full.DealBytes(), 4);

        if (type == NOTIFY_NOWDATA_SHORT) {
            // The current hand is in the record's unit, as the standard batches' outer and inner.
            const int32_t hand = r->curVolume;
            if (brief.Direction() == 1)
                AddSaturated(r->outerVolume, hand);
            else if (brief.Direction() == 2)
                AddSaturated(r->innerVolume, hand);
            else {
                AddSaturated(r->outerVolume, hand / 2);
                AddSaturated(r->innerVolume, hand - hand / 2);
            }
        } else if (type == NOTIFY_LISTDATA) {
            r->outerVolume = standard.OuterVolume();
            r->innerVolume = standard.InnerVolume();
        }

        r->latest = type == NOTIFY_NOWDATA_SHORT ? brief.Latest()
                    : type == NOTIFY_LISTDATA    ? standard.Latest()
                                                 : full.Latest();
        r->amount = type == NOTIFY_NOWDATA_SHORT ? brief.Amount()
                    : type == NOTIFY_LISTDATA    ? standard.Amount()
                                                 : full.Amount();
        if (r->open == 0.0f) {
            r->change = 0;
            r->changeRatio = 0;
            r->latest = 0;
        } else {
            // No previous close yet (a short record before any full or standard one): no change.
            SetChange(*r);
        }
        KeepRecordConsistent(*r,
                             firstOfDay                     ? 0
                             : type == NOTIFY_NOWDATA_SHORT ? brief.Direction()
                             : type == NOTIFY_NOWDATA       ? full.DealBytes()[2]
                                                            : 0,
                             type == NOTIFY_LISTDATA);
        r->amplitude = OverClose((double)r->high - r->low, r->prevClose);

        if (time != minuteOfTime || r->market != minuteOfMarket) {
            minuteOfTime = time;
            minuteOfMarket = r->market;
            cachedMinute = MinuteIndex(*r, time);
        }
        const int minute = cachedMinute;
        if (r->avgMinVolume5 != 0 && minute >= 0)
            r->volumeRatio = (float)((double)receivedVolume * 100 / ((double)(minute + 1) * r->avgMinVolume5));
        SlidePriceWindow(*r, minute);
        UpdateSpeed(*r);

        if (const KEYFINANCEDATA* fin = GetFinRecord(code, r->market)) {
            const float shares = fin->floatShares;
            r->turnover =
                shares > -0.0001f && shares < 0.00001f ? 0.0f : (float)((double)r->volume * 100 / shares / 1000);
            const int season = CCommonFun::GetFinanceSeason(fin->reportDate);
            const float earnings = season > 0 ? fin->eps * 4 / season : 0.0f;
            r->peRatio = earnings != 0.0f && CCommonFun::IsValideFinanceData(earnings) ? r->latest / earnings : 0.0f;
            r->pbRatio =
                fin->navps != 0.0f && CCommonFun::IsValideFinanceData(fin->navps) ? r->latest / fin->navps : 0.0f;
        }

        if (engine != nullptr) {
            const tagStockID id {r->market, r->index};
            if (type != NOTIFY_NOWDATA) {
                // Sides the server gave later than the volume are news to the panels too.
                if (r->curVolume > 0 || firstOfDay || r->outerVolume != outerBefore || r->innerVolume != innerBefore)
                    engine->SendPushMsg(id, false);
            } else {
                tagWXPankou snap = {};
                snap.time = time;
                for (int i = 0; i < 5; ++i) {
                    snap.bidVolume += full.BidLots(i);
                    snap.askVolume += full.AskLots(i);
                }
                snap.price = r->latest;
                // The trace store holds the server's snapshots, whose volumes are lots: so does
                // this one (the record's shares would read as a 100-fold jump).
                snap.volume = receivedVolume;
                snap.amount = (float)r->amount;
                std::memcpy(&snap.dealCount, full.DealBytes(), 4);
                snap.direction = direction;
                engine->SavePkData(id, snap);
            }
        }

        if (counting && r->market == batchMarket) {
            if (r->latest > r->prevClose)
                ++up;
            else if (r->latest == r->prevClose)
                ++flat;
            else
                ++down;
        }
    }
    if (counting) {
        tv::PutU16(counters + 56, up);
        tv::PutU16(counters + 58, flat);
        tv::PutU16(counters + 60, down);
    }
    UpdateLatestTradeTime(newest, clock);
    if (engine != nullptr)
        engine->Unlock();
    for (const uint16_t market : heldFor) {
        if (m_heldBatches.size() >= kHeldBatchesMax) {
            QvLog("main frame: no market table for %04X yet; the oldest held quote batch is dropped", market);
            m_heldBatches.erase(m_heldBatches.begin());
        }
        m_heldBatches.push_back(HeldBatch {type, market, std::vector<BYTE>(body, body + length)});
    }
}

void CQuoteApplier::ApplyMinutes(const BYTE* body, long long length, QuoteClock clock)
{
    const tv::SnapshotReply reply {body};
    const long long count = length >= MINUTES_HEAD ? reply.Count() : -1;
    if (count < 0 || MINUTES_HEAD + count * MINUTE_SIZE > length) {
        QvLog("main frame: a minute push does not fit its body; dropped");
        return;
    }
    QUOTEREC* r = FindRecord(reply.Market(), reply.Index());
    if (r == nullptr)
        return;
    r->prevClose = reply.PrevClose();
    r->open = reply.Open();
    if (count == 0)
        return;
    const BYTE* records = body + MINUTES_HEAD;
    const BYTE* last = records + (count - 1) * MINUTE_SIZE;
    r->latest = tv::Snapshot {last}.Price();
    KeepRecordConsistent(*r, 0, false);
    // The change follows the price it is of.
    SetChange(*r);
    r->amplitude = OverClose((double)r->high - r->low, r->prevClose);
    if (clock.date == 0)
        UpdateLatestTradeTime(tv::Snapshot {last}.Time(), clock);

    float* window = PriceWindow(*r);
    if (window[0] != 0.0f)
        return;
    int lastIndex = -1;
    int freeSlot = 4;
    int filled = 0;
    for (long long n = count - 1; n >= 0 && filled < 5; --n) {
        const BYTE* m = records + n * MINUTE_SIZE;
        const tv::Snapshot snap {m};
        const int minute = MinuteIndex(*r, snap.Time());
        if (minute < 0 || minute == lastIndex)
            continue;
        if (lastIndex < 0)
            WindowIndex(*r) = minute;
        lastIndex = minute;
        if (minute <= 4)
            window[minute] = snap.Price();
        else if (freeSlot >= 0)
            window[freeSlot--] = snap.Price();
        ++filled;
    }
    UpdateSpeed(*r);
}

void CQuoteApplier::ApplyRanking(const BYTE* body, long long length)
{
    if (length < RANK_REPLY_HEAD + 10LL * RANK_BLOCK_BYTES) {
        QvLog("main frame: a ranking reply does not fit its body; dropped");
        return;
    }
    for (int table = 0; table < 9; ++table)
        std::memcpy(m_RankTables[table], body + RANK_REPLY_HEAD + kRankBlockOfTable[table] * RANK_BLOCK_BYTES,
                    RANK_BLOCK_BYTES);
}

void CQuoteApplier::UpdateTickerQuotes(int count, const TICKERQUOTE* quotes)
{
    if (quotes == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        const TICKERQUOTE& q = quotes[i];
        QUOTEREC* r = FindRecord(q.market, (int16_t)q.index);
        if (r == nullptr)
            continue;
        r->latest = q.latest;
        r->changeRatio = q.changeRatio;
        r->time = q.time;
        const bool index = CCommonFun::IsZhiShu(r->market, CString(CStringA(r->code, (int)strnlen(r->code, 10))));
        r->volume = qv::SaturateCast<uint32_t>((double)q.volume * (index ? 10 : 100));
        KeepRecordConsistent(*r, 0, false);
        if (r->prevClose != 0.0f)
            r->change = r->latest - r->prevClose;
    }
}

void CQuoteApplier::OnQuoteBlock(int kind, const void* block)
{
    if (kind != QUOTEBLOCK_PANEL || block == nullptr)
        return;
    // A page's first reply about a stock no push round has reached yet: without its close the
    // panel would show the whole price as the change until a full or standard batch came.
    const tv::PanelQuoteBlock q {static_cast<const uint8_t*>(block)};
    QUOTEREC* r = FindRecord(q.Market(), q.Index());
    if (r == nullptr)
        return;
    // No full or standard batch yet: what the record has are short records at most, whose open,
    // high and low are only the prices seen since; the reply's are the day's.
    const bool noDayYet = r->prevClose == 0.0f;
    if (q.PrevClose() > 0.0f)
        r->prevClose = q.PrevClose();
    if (noDayYet && q.Latest() > 0.0f) {
        const bool index = CCommonFun::IsZhiShu(r->market, CString(CStringA(r->code, (int)strnlen(r->code, 10))));
        if (r->latest == 0.0f && r->volume == 0) {
            // Nothing pushed at all: the reply's price and volume stand until the batches come.
            r->latest = q.Latest();
            r->volume = qv::SaturateCast<uint32_t>((double)q.VolumeLots() * (index ? 10 : 100));
        }
        r->open = q.Open();
        r->high = std::max(r->high, q.High());
        r->low = r->low == 0.0f ? q.Low() : std::min(r->low, q.Low());
        KeepRecordConsistent(*r, 0, !index);
    }
    if (r->open == 0.0f || r->latest == 0.0f) {
        r->change = 0;
        r->changeRatio = 0;
    } else
        SetChange(*r);
    r->amplitude = OverClose((double)r->high - r->low, r->prevClose);
}
