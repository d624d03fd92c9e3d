// Replies of the quote server: what the engine stores and whom it tells.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/Log.h"
#include "platform/Messages.h"
#include "tickvault/BarRecords.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/EngineInternals.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultHelper.h"
#include "tickvault/WxCommands.h"

namespace {

// Byte sizes that ReplyFits measures reply bodies with: fixed blocks and the strides of repeated
// records. The handlers index the body on the strength of that check, so a change of layout has to
// be made here and in the handler together.
enum
{
    FULL_QUOTE_SIZE = 120,
    STANDARD_QUOTE_SIZE = 56,
    SHORT_QUOTE_SIZE = 32,
    TICKER_QUOTE_SIZE = 20,
    RANK_BLOCKS_SIZE = 10 * 600,
    // The last field OnRLineReply reads is the 4-byte time at offset 347, which ends exactly at
    // 351.
    RLINE_SIZE = 351,
    POWER_SIZE = 20,
    HISTORY_SIZE = 28,
    POOL_ENTRY_SIZE = 22,
    BOARD_ENTRY_SIZE = 4,
    IMCONTENT_TEXT = 151,
    TITLE_SIZE = 128,
};

// A count and the records that follow it must lie inside the body.
bool Fits(size_t length, size_t offset, int64_t count, size_t recordSize)
{
    // The offset is tested before the subtraction, which would otherwise wrap around, and dividing
    // the room instead of multiplying the count cannot overflow. With 73 bytes, offset 17 and
    // records of 28, (73 - 17) / 28 = 2, so a count of 2 fits and 3 does not.
    return count >= 0 && offset <= length && (uint64_t)count <= (length - offset) / recordSize;
}

// Compares the day number within the year in local time, not the distance in seconds: 23:59 and
// 00:01 are two minutes apart and still count as different days.
bool SameDayOfYear(int32_t a, int32_t b)
{
    time_t ta = a, tb = b;
    tm la {}, lb {};
    localtime_r(&ta, &la);
    localtime_r(&tb, &lb);
    return la.tm_yday == lb.tm_yday;
}

} // namespace

namespace tv {

// The one length check for wire replies: the handlers ignore the length they are given and read
// fixed offsets and counts directly. A handler that starts to read a further field needs its case
// here widened first.
bool ReplyFits(const BYTE* body, size_t length)
{
    if (body == nullptr || length < 2)
        return false;
    const uint16_t code = GetU16(body);
    switch (code) {
    // Two bytes are enough for these codes, as OnReply reads no body field for them. The logon and
    // logoff texts never get here, being handled before this check.
    case WX_LOGON:
    case WX_LOGOFF:
    case WX_KICKOUT:
    case WX_DISCONNECT:
    case WX_IMTYPELIST: return true;
    case WX_INIT:
    case WX_MARKET:
        return length >= MARKET_STOCKS_OFFSET &&
               Fits(length, MARKET_STOCKS_OFFSET, GetU16(body + MARKET_COUNT_OFFSET), sizeof(tagMarketStock));
    case WX_NOWDATA:
    case WX_NOWDATA_SHORT:
    case WX_INITDATA:
    case WX_LISTPUSH: {
        if (length < 9)
            return false;
        const size_t size = code == WX_NOWDATA         ? FULL_QUOTE_SIZE
                            : code == WX_NOWDATA_SHORT ? SHORT_QUOTE_SIZE
                                                       : STANDARD_QUOTE_SIZE;
        // The count is a signed 16-bit value, so 0xFFFF is read as -1 and Fits refuses it instead
        // of looking for 65535 records.
        return Fits(length, 9, (int16_t)GetU16(body + 7), size);
    }
    case WX_PANKOU:
        // A count above PANKOU_MAX_RECORDS passes as long as the bytes are there; _AddPankou2Link
        // trims it to what a cache entry holds.
        return length >= PANKOU_HEAD_SIZE && Fits(length, PANKOU_HEAD_SIZE, GetI32(body + 23), sizeof(tagWXPankou));
    case WX_RLINE: return length >= RLINE_SIZE;
    case WX_RANKDATA: return length >= 15 + RANK_BLOCKS_SIZE;
    case WX_DATA_REPLY: return length >= 9 && Fits(length, 9, (int16_t)GetU16(body + 7), TICKER_QUOTE_SIZE);
    // A title reply too short for its count field is accepted with the bare 7-byte head, which is
    // all AnswerSlot needs to find the request. The window learns the real length from
    // GetNotifyLength.
    case WX_IMTITLE:
        if (length < 15)
            return length >= BODY_HEAD_SIZE;
        return Fits(length, 15, (int16_t)GetU16(body + 13), TITLE_SIZE);
    case WX_IMCONTENT:
        if (length < 19)
            return length >= BODY_HEAD_SIZE;
        // With no content announced, the text length at 147 is not looked at, so a 19-byte reply
        // is complete.
        if ((int16_t)GetU16(body + 17) <= 0)
            return true;
        // The text is counted in single bytes from offset 151: a length field of 100 needs a body
        // of at least 251 bytes.
        return length >= IMCONTENT_TEXT && Fits(length, IMCONTENT_TEXT, GetU32(body + 147), 1);
    case WX_KLINE:
    case WX_ZJL: return length >= 17 && Fits(length, 17, GetI32(body + 13), HISTORY_SIZE);
    case WX_CQ:
        // The answer to a request carries a 16-bit count; the pushed events a 32-bit one.
        return length >= 13 && Fits(length, 13, (int16_t)GetU16(body + 11), POWER_SIZE);
    case WX_CQDATA: return length >= 15 && Fits(length, 15, GetI32(body + 11), POWER_SIZE);
    case WX_POOLLIST:
    case WX_BKLIST:
        return length >= 19 &&
               Fits(length, 19, GetI32(body + 15), code == WX_POOLLIST ? POOL_ENTRY_SIZE : BOARD_ENTRY_SIZE);
    case WX_DAYDATA:
    case WX_MINDATA: return length >= 15 && Fits(length, 15, GetI32(body + 11), HISTORY_SIZE);
    case WX_TRACEDATA:
        // Unlike an order-book reply, a trace reply is capped at what one cache entry holds,
        // because OnTraceData rebuilds it as a single order-book body.
        return length >= 15 && GetI32(body + 11) <= PANKOU_MAX_RECORDS &&
               Fits(length, 15, GetI32(body + 11), sizeof(tagWXPankou));
    case WX_DOWNINFO: return length >= 19;
    default: return length >= BODY_HEAD_SIZE;
    }
}

} // namespace tv

// Works in three steps under the lock: logon texts go straight to the helper, a body that
// ReplyFits refuses is dropped, and the rest goes to one handler per code. The lock is recursive
// because handlers, and windows handling a notice on this thread, call back into engine methods
// that lock again. The result is 0 on every path.
long CRecvDataEngine::OnReply(unsigned length, long lBody)
{
    BYTE* body = reinterpret_cast<BYTE*>((intptr_t)lBody);
    if (body == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The wire length may be that of a compressed or enciphered body; only the delivered bytes
    // are there to read.
    const size_t available = m_nDelivered >= 0 ? (size_t)m_nDelivered : (size_t)length;
    if (available < 2)
        return 0;
    // Puts the previous notify length back on every way out. Handling a notice can lead to another
    // delivery inside this one, and the outer body must have its own length again afterwards. The
    // first initializer binds the member by reference, the second copies its value before the
    // assignment below overwrites it.
    struct NotifyScope
    {
        int& slot;
        int outer;
        ~NotifyScope() { slot = outer; }
    } scope {m_nNotifyLength, m_nNotifyLength};
    m_nNotifyLength = (int)available;
    const uint16_t code = tv::GetU16(body);
    // These replies are a code followed by text, without an ask index: 10 available bytes give a
    // text of 8. A wire length of 0 is passed on as a null text of size 0.
    if (code == WX_LOGON || code == WX_LOGOFF) {
        const char* text = length == 0 ? nullptr : reinterpret_cast<const char*>(body + 2);
        const int size = length == 0 ? 0 : (int)available - 2;
        if (code == WX_LOGON)
            m_pHelper->OnLogonReply(text, size);
        else
            m_pHelper->OnLogoffReply(text, size);
        return 0;
    }
    if (!tv::ReplyFits(body, available)) {
        QvLog("engine: reply 0x%04X of %zu bytes does not hold what its counts say; dropped", code, available);
        return 0;
    }

    switch (code) {
    case WX_INIT:
    case WX_MARKET: OnMarketReply(body, available); break;
    case WX_KICKOUT: m_pHelper->OnKickOut(); break;
    case WX_DISCONNECT: m_pHelper->OnServerDisconnect(); break;
    case WX_NOWDATA:
        // The batch itself goes out before the standing list requests get their short notice, so a
        // window that reacts to the notice finds the batch already handed over.
        SendMessageW(0, WM_DATA_NOTIFY, NOTIFY_NOWDATA, (LPARAM)body);
        SendPushMsg();
        break;
    case WX_NOWDATA_SHORT:
        SendMessageW(0, WM_DATA_NOTIFY, NOTIFY_NOWDATA_SHORT, (LPARAM)body);
        SendPushMsg();
        break;
    case WX_INITDATA:
    case WX_LISTPUSH:
        SendMessageW(0, WM_DATA_NOTIFY, NOTIFY_LISTDATA, (LPARAM)body);
        SendPushMsg();
        break;
    case WX_PANKOU: OnPankouReply(body, available); break;
    case WX_RLINE:
        if (length != 0)
            OnRLineReply(body, available);
        break;
    case WX_RANKDATA: {
        SendMessageW(0, WM_DATA_NOTIFY, NOTIFY_RANKDATA, (LPARAM)body);
        // Looked up only after the first send, whose handling may have ended or added requests.
        // The slot is not released here, unlike in AnswerSlot.
        const int i = GetMsgIndex(tv::GetI32(body + 3));
        if (i >= 0 && m_slots[i].msg.hWnd != 0)
            SendMessageW(m_slots[i].msg.hWnd, WM_DATA_NOTIFY, (WPARAM)m_slots[i].msg.nType, (LPARAM)body);
        break;
    }
    // Events for a market whose table is not loaded are dropped; the others are answered like the
    // codes below.
    case WX_CQ:
        if (_GetMarket(tv::GetU16(body + 7)) == nullptr)
            break;
        [[fallthrough]];
    case WX_DATA_REPLY:
    case WX_IMTITLE:
    case WX_ZJL: AnswerSlot(body); break;
    case WX_IMTYPELIST: break;
    case WX_IMCONTENT:
        // Content whose ask index matches a live request belongs to that request's window; any
        // other content goes to the helper.
        if (GetMsgIndex(tv::GetI32(body + 3)) >= 0)
            AnswerSlot(body);
        else
            m_pHelper->OnInfoContent(reinterpret_cast<const char*>(body));
        break;
    case WX_KLINE: OnKLineReply(body, available); break;
    case WX_POOLLIST:
    case WX_BKLIST:
        if (length != 0)
            OnPoolOrBoard(body, available, code == WX_POOLLIST);
        break;
    case WX_DAYDATA: OnHistoryReply(body, true); break;
    case WX_MINDATA: OnHistoryReply(body, false); break;
    case WX_CQDATA: OnCqData(body, available); break;
    case WX_DOWNINFO: break;
    case WX_TRACEDATA: OnTraceData(body, available); break;
    default: break;
    }
    return 0;
}

// Sends the body to the window that holds the body's ask index, then releases a one-time request.
// A standing request keeps its slot for further replies, and a reply whose request has ended is
// ignored.
void CRecvDataEngine::AnswerSlot(const BYTE* body)
{
    const int32_t ask = tv::GetI32(body + 3);
    const int i = GetMsgIndex(ask);
    if (i < 0)
        return;
    // Copied because the window may start or end requests while it handles the message, which can
    // change the slot. For the same reason the release below goes by ask index and not by slot
    // number.
    const _ReqDataMsg slot = m_slots[i].msg;
    if (slot.hWnd != 0)
        SendMessageW(slot.hWnd, WM_DATA_NOTIFY, (WPARAM)slot.nType, (LPARAM)body);
    if (slot.nKind != REQKIND_STANDING)
        DelMsgIndex(ask, true);
}

CString CRecvDataEngine::CodeOf(tagStockID id)
{
    QUOTEREC* rec = m_pQuoteMng != nullptr ? m_pQuoteMng->FindRecord(id.market, id.index) : nullptr;
    if (rec == nullptr)
        return CString();
    // The record's code may fill its field without a terminating zero; the extra zeroed byte ends
    // the string in that case. Without a quote record the result is empty, which callers test
    // before they store under the code.
    char code[sizeof(rec->code) + 1] = {};
    std::memcpy(code, rec->code, sizeof(rec->code));
    return CString(code);
}

void CRecvDataEngine::OnMarketReply(const BYTE* body, size_t)
{
    const tagMarket* market = reinterpret_cast<const tagMarket*>(body + MARKET_BLOCK_OFFSET);
    // An empty table is not stored, so it cannot replace one already held, but the notice still
    // goes out. Storing comes first, so that a window asking for the market during the notice gets
    // the new table.
    if (tv::GetU16(body + MARKET_COUNT_OFFSET) != 0)
        _AddMarket2Link(market);
    // The ask-index field names the window that asked; it comes from the wire, so only a live
    // window of ours is believed.
    HWND window = (HWND)tv::GetU32(body + 3);
    if (window != 0 && (window == m_hWnd || !IsWindow(window)))
        window = 0;
    SendMessageW(window, WM_DATA_NOTIFY, NOTIFY_MARKET, (LPARAM)body);
}

void CRecvDataEngine::OnHistoryReply(const BYTE* body, bool day)
{
    tagStockID stock;
    std::memcpy(&stock, body + 7, sizeof(stock));
    const int count = tv::GetI32(body + 11);
    const auto* records = reinterpret_cast<const tagRCV_HISTORY_STRUCTEx*>(body + 15);
    if (m_pDataMng != nullptr && count > 0) {
        if (day)
            m_pDataMng->UpdateEngineDayData(records, count, stock);
        else
            m_pDataMng->UpdateEngineMinData(records, count, stock);
    }
    // The helper is told even when the count is 0 or there is no data manager, so this call marks
    // the end of the reply and does not prove that records were written.
    m_pHelper->OnHistoryStored(stock.market, CodeOf(stock), day);
}

// A K-line reply needs a known market and a live request. A request with a window gets the body
// and nothing is stored; a request without one is a download, whose records go to the history
// files.
void CRecvDataEngine::OnKLineReply(const BYTE* body, size_t)
{
    tagStockID stock;
    std::memcpy(&stock, body + 7, sizeof(stock));
    const int32_t ask = tv::GetI32(body + 3);
    const int i = GetMsgIndex(ask);
    if (_GetMarket(stock.market) == nullptr || i < 0)
        return;
    if (m_slots[i].msg.hWnd != 0) {
        AnswerSlot(body);
        return;
    }
    const int kind = tv::GetU16(body + 11);
    const int count = tv::GetI32(body + 13);
    const auto* records = reinterpret_cast<const tagRCV_HISTORY_STRUCTEx*>(body + 17);
    if (m_pDataMng != nullptr && count > 0) {
        // Kind 0 is stored as day data and kind 1 as minute data; other kinds are not stored,
        // though their request still ends below.
        if (kind == 0)
            m_pDataMng->UpdateEngineDayData(records, count, stock);
        else if (kind == 1)
            m_pDataMng->UpdateEngineMinData(records, count, stock);
    }
    // AnswerSlot was not used on this path, so a one-time download has to be released here.
    if (m_slots[i].msg.nKind != REQKIND_STANDING)
        DelMsgIndex(ask, true);
}

void CRecvDataEngine::OnRLineReply(const BYTE* body, size_t)
{
    tagStockID stock;
    std::memcpy(&stock, body + 7, sizeof(stock));
    QUOTEREC* rec = m_pQuoteMng != nullptr ? m_pQuoteMng->FindRecord(stock.market, stock.index) : nullptr;
    if (rec != nullptr) {
        const CString code = CodeOf(stock);
        // Offset 127 has two meanings. For an ordinary security it starts the two volumes and the
        // panel block, kept in its own record; for an index it starts the summary, which is a
        // single block shared through the quote manager. Reading one as the other would overwrite
        // good values.
        if (!CCommonFun::IsZhiShu(stock.market, code)) {
            std::memcpy(&rec->innerVolume, body + 127, 4);
            std::memcpy(&rec->outerVolume, body + 131, 4);
            std::memcpy(rec->panelBlock, body + 135, sizeof(rec->panelBlock));
        } else
            std::memcpy(m_pQuoteMng->m_indexSummary, body + 127, sizeof(m_pQuoteMng->m_indexSummary));
        // The panels read these from the record and the summaries: tell them they came.
        SendPanelMsg(stock);
    }
    // The helper gets both blocks and the times even when the security has no quote record.
    m_pHelper->OnQuoteBlock(QUOTEBLOCK_PANEL, body + 7);
    m_pHelper->OnQuoteBlock(QUOTEBLOCK_TAIL, body + 223);
    m_pHelper->OnServerTime((time_t)tv::GetI32(body + 227), (time_t)tv::GetI32(body + 347));
}

// The order matters: raw notice, merge into the cache, push to the standing requests, answer to a
// one-time request, and last the trace file. The body is writable because the status byte may be
// changed before it is passed on.
void CRecvDataEngine::OnPankouReply(BYTE* body, size_t)
{
    tagStockID stock;
    std::memcpy(&stock, body + 7, sizeof(stock));
    if (_GetMarket(stock.market) == nullptr)
        return;
    SendMessageW(0, WM_DATA_NOTIFY, NOTIFY_PANKOU, (LPARAM)body);

    const int32_t ask = tv::GetI32(body + 3);
    const int i = GetMsgIndex(ask);
    // Byte 25 is params[1]. A request with this flag set wants the reply as it came: it is
    // answered directly, and neither cache nor trace file is touched. A non-zero field at offset
    // 11 is reported to it as REQSTATUS_SINCE.
    if (i >= 0 && m_slots[i].msg.nType == REQTYPE_RLINE && m_slots[i].msg.Byte(25) != 0) {
        if (tv::GetI32(body + 11) != 0)
            body[2] = REQSTATUS_SINCE;
        AnswerSlot(body);
        return;
    }
    // An open of 0 means the stock has not traded: no order book comes with it.
    if (tv::GetF32(body + 19) == 0.0f)
        return;
    _AddPankou2Link(body);
    SendPushMsg(stock, true);
    // Looked up again, because windows handling the push may have ended this request or moved
    // others into its place.
    const int j = GetMsgIndex(ask);
    if (j >= 0 && m_slots[j].msg.nKind != REQKIND_STANDING) {
        const _ReqDataMsg slot = m_slots[j].msg;
        // The one-time requester gets the whole merged entry, not just the records of this reply.
        // The five bytes copied are the status and ask index, by which it recognises its own
        // answer.
        if (PankouEntry* entry = _GetPankou(stock, true)) {
            std::memcpy(entry->body + 2, body + 2, 5);
            SendBlock(slot.hWnd, (WPARAM)slot.nType, entry->body, entry->Length());
        }
        DelMsgIndex(ask, true);
    }
    const int count = tv::GetI32(body + 23);
    const CString code = CodeOf(stock);
    if (count > 0 && !code.IsEmpty()) {
        const CStringA narrow(code);
        SaveTraceData(stock.market, narrow, reinterpret_cast<const tagWXPankou*>(body + PANKOU_HEAD_SIZE), count);
    }
}

void CRecvDataEngine::OnTraceData(const BYTE* body, size_t)
{
    tagStockID stock;
    std::memcpy(&stock, body + 7, sizeof(stock));
    QUOTEREC* rec = m_pQuoteMng != nullptr ? m_pQuoteMng->FindRecord(stock.market, stock.index) : nullptr;
    if (rec == nullptr)
        return;
    const int count = tv::GetI32(body + 11);
    const auto* records = reinterpret_cast<const tagWXPankou*>(body + 15);
    const CStringA code(CodeOf(stock));
    // Stored before the push below: if the stock has no cache entry, SendPushMsg builds one from
    // the trace and so finds these records in it.
    if (count > 0)
        SaveTraceData(stock.market, code, records, count);
    // Rebuilds the reply as an order-book body, so that receivers and _AddPankou2Link see one
    // layout: two records give 27 + 56 = 83 bytes. The vector starts zeroed, and the field at
    // offset 11 stays 0, which the merge reads as records from the start of the day. ReplyFits has
    // already refused a negative count.
    std::vector<BYTE> book(PANKOU_HEAD_SIZE + sizeof(tagWXPankou) * (size_t)count);
    tv::PutU16(book.data(), WX_PANKOU);
    std::memcpy(book.data() + 2, body + 2, 5);
    std::memcpy(book.data() + 7, &stock, 4);
    std::memcpy(book.data() + 15, &rec->prevClose, 4);
    std::memcpy(book.data() + 19, &rec->open, 4);
    tv::PutI32(book.data() + 23, count);
    if (count > 0)
        std::memcpy(book.data() + PANKOU_HEAD_SIZE, records, sizeof(tagWXPankou) * (size_t)count);
    SendBlock(0, NOTIFY_PANKOU, book.data(), (int)book.size());
    // The pushes below hand the cache entry itself: a held day takes the new trades, or its
    // standing requests would be sent the same records again and again.
    PankouEntry* entry = FindPankou(stock);
    if (count > 0 && entry != nullptr && entry->holdsDay) {
        _AddPankou2Link(book.data());
        entry->holdsDay = true;
    }
    SendPushMsg(stock, true);
}

// ---------------------------------------------------------------------------------------------
// Order-book cache

CRecvDataEngine::PankouEntry* CRecvDataEngine::FindPankou(tagStockID id)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Entries are held by unique_ptr, so a returned pointer survives growth of the vector. It ends
    // when _DeletePKCount erases the entry, which a window can cause while handling a notice.
    for (auto& entry : m_pankou)
        if (entry->Market() == id.market && entry->Index() == id.index)
            return entry.get();
    return nullptr;
}

// Points into the live entry, without a copy: later merges change the bytes, and the pointer ends
// with the entry.
const BYTE* CRecvDataEngine::GetPankouBody(tagStockID id)
{
    PankouEntry* entry = FindPankou(id);
    return entry != nullptr ? entry->body : nullptr;
}

// A result of -1 means there is no entry, while 0 means an entry on which no standing request
// holds a reference.
int CRecvDataEngine::GetPankouRefCount(tagStockID id)
{
    PankouEntry* entry = FindPankou(id);
    return entry != nullptr ? entry->refCount : -1;
}

// Does not look for an existing entry, so callers must have tried FindPankou first; a duplicate
// would stay hidden behind the first match. Count and records are left to the caller.
CRecvDataEngine::PankouEntry* CRecvDataEngine::NewPankou(tagStockID id)
{
    auto entry = std::make_unique<PankouEntry>();
    tv::PutU16(entry->body, WX_PANKOU);
    entry->body[2] = REQSTATUS_DATA;
    std::memcpy(entry->body + 7, &id, 4);
    m_pankou.push_back(std::move(entry));
    return m_pankou.back().get();
}

// Even with create set the result can be null, as an entry is only made when a usable trace is
// stored.
CRecvDataEngine::PankouEntry* CRecvDataEngine::_GetPankou(tagStockID id, bool create)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (PankouEntry* entry = FindPankou(id))
        return entry;
    return create ? BuildFromTrace(id) : nullptr;
}

// Makes a cache entry from the stored trace. The entry is added only after every test has passed,
// so a failure leaves no empty one behind to be taken for a cached day.
CRecvDataEngine::PankouEntry* CRecvDataEngine::BuildFromTrace(tagStockID id)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    QUOTEREC* rec = m_pQuoteMng != nullptr ? m_pQuoteMng->FindRecord(id.market, id.index) : nullptr;
    if (rec == nullptr)
        return nullptr;
    const CStringA code(CodeOf(id));
    // Held from the count to the load, so that the trace cannot change between the two. The engine
    // lock is taken first; other code that needs both must keep this order to avoid a deadlock.
    std::lock_guard<std::recursive_mutex> traceGuard(CDataMng::s_memfileTrace.m_lock);
    const int stored = std::min(GetTraceCount(code, id.market), (int)PANKOU_MAX_RECORDS);
    if (stored <= 0)
        return nullptr;
    std::vector<tagWXPankou> records((size_t)stored);
    // The load result is limited again to the buffer size, since n sets how many records are read
    // and copied below.
    const int n = std::min(LoadTraceData(id.market, code, records.data(), stored), stored);
    if (n <= 0)
        return nullptr;
    const int32_t first = records[0].time, last = records[(size_t)n - 1].time;
    // A trace in time order that begins on another day than the quote record's time must not be
    // shown as the current day.
    if (first >= 0 && last >= first && !SameDayOfYear(rec->time, first))
        return nullptr;
    PankouEntry* entry = NewPankou(id);
    entry->holdsDay = true;
    std::memcpy(entry->body + 15, &rec->prevClose, 4);
    std::memcpy(entry->body + 19, &rec->open, 4);
    entry->SetCount(n);
    std::memcpy(entry->body + PANKOU_HEAD_SIZE, records.data(), sizeof(tagWXPankou) * (size_t)n);
    return entry;
}

// Merges a reply by time. Cached records before the reply's first time stay, and the rest are
// overwritten: cached times 10, 20, 30 and a reply of 25, 40 stop at k = 1 and leave 10, 20, 25,
// 40. A reply that starts at or before the first cached record replaces the whole entry.
void CRecvDataEngine::_AddPankou2Link(const BYTE* body)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    tagStockID id;
    std::memcpy(&id, body + 7, 4);
    int c = tv::GetI32(body + 23);
    // An empty reply leaves the cache as it is; past this point there is a first record whose time
    // can be read.
    if (c <= 0)
        return;
    PankouEntry* entry = FindPankou(id);
    if (entry == nullptr)
        entry = NewPankou(id);
    const BYTE* records = body + PANKOU_HEAD_SIZE;
    const int32_t replyFirst = tv::GetI32(records);
    const int n = entry->Count();
    if (n > 0 && entry->TimeAt(0) < replyFirst) {
        int k = 0;
        while (k + 1 < n && entry->TimeAt(k + 1) < replyFirst)
            ++k;
        // If the joined records would not fit, the cached ones are given up: 4700 kept and 200 new
        // exceed 4800, so the entry is rebuilt below from the reply alone.
        if (k + 1 + c <= PANKOU_MAX_RECORDS) {
            std::memcpy(entry->body + PANKOU_HEAD_SIZE + 28 * (k + 1), records, 28 * (size_t)c);
            entry->SetCount(k + 1 + c);
            return;
        }
    }
    // A reply longer than the entry can hold keeps its newest records.
    const int keep = std::min(c, (int)PANKOU_MAX_RECORDS);
    // The entry stands for the whole day only if the reply began at its start (0 at offset 11) and
    // nothing was trimmed. SavePkData relies on this before it writes to the trace file.
    entry->holdsDay = tv::GetI32(body + 11) == 0 && keep == c;
    std::memcpy(entry->body, body, PANKOU_HEAD_SIZE);
    // With 5000 records in the reply, keep is 4800 and the oldest 200, or 5600 bytes, are skipped.
    std::memcpy(entry->body + PANKOU_HEAD_SIZE, records + 28 * (size_t)(c - keep), 28 * (size_t)keep);
    // Must follow the copy of the head, which brought along the reply's untrimmed count.
    entry->SetCount(keep);
}

void CRecvDataEngine::_DeletePKCount(const _ReqDataMsg& slot)
{
    // Only standing requests took a reference; a one-time answer must not free the entry that a
    // standing request of the same stock still reads.
    const int type = slot.nType;
    // The same types as bookType in SendPushMsg; a new order-book type has to be added in both
    // places.
    if (slot.nKind != REQKIND_STANDING || (type != REQTYPE_PANKOU && (type < REQTYPE_TICKS || type > REQTYPE_RLINE)))
        return;
    for (auto it = m_pankou.begin(); it != m_pankou.end(); ++it) {
        if ((*it)->Market() != slot.stock.market || (*it)->Index() != slot.stock.index)
            continue;
        // The comparison sees the value before the decrement, so 1 means that the last reference
        // has just gone. The loop must not go on after the erase, which invalidates the iterator.
        if ((*it)->refCount-- == 1)
            m_pankou.erase(it);
        return;
    }
}

// Finds the first standing slot above the given one by binary search, so m_standing must stay
// sorted. With slots 3, 8 and 20, -1 gives 3 and 20 gives -1. If 8 ends while 3 is being told, the
// next call with 3 gives 20, so the walk survives changes to the list.
int CRecvDataEngine::NextStanding(int after) const
{
    const auto at = std::upper_bound(m_standing.begin(), m_standing.end(), after);
    return at != m_standing.end() ? *at : -1;
}

// With the order book, the order-book types get the cached body; otherwise they get a short
// notice, as the quote types do. The result tells whether the stock has any standing request, even
// one of a type that is not notified here.
bool CRecvDataEngine::SendPushMsg(tagStockID id, bool withOrderBook)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    bool any = false;
    // Slot by slot in order, read afresh after each notice (which may add or end a request).
    for (int i = NextStanding(-1); i >= 0; i = NextStanding(i)) {
        const Slot& s = m_slots[i];
        if (!s.inUse || s.msg.nKind != REQKIND_STANDING || s.msg.stock.market != id.market ||
            s.msg.stock.index != id.index)
            continue;
        any = true;
        const _ReqDataMsg slot = s.msg;
        const int type = slot.nType;
        const bool bookType = type == REQTYPE_PANKOU || (type >= REQTYPE_TICKS && type <= REQTYPE_RLINE);
        if (bookType && withOrderBook) {
            // Fetched afresh for each subscriber, because the window told before may have ended
            // its request and freed the entry.
            if (PankouEntry* entry = _GetPankou(id, true)) {
                // All subscribers share the one cached body, so each one's ask index is written
                // into it just before its send.
                tv::PutI32(entry->body + 3, slot.nAskIndex);
                SendBlock(slot.hWnd, (WPARAM)type, entry->body, entry->Length());
            } else
                NotifyStatus(slot.hWnd, (WPARAM)type, 0, REQSTATUS_CACHED, slot.nAskIndex);
        } else if (bookType || type == REQTYPE_QUOTE_CHANGES || type == REQTYPE_QUOTE_PANEL)
            NotifyStatus(slot.hWnd, (WPARAM)type, 0, REQSTATUS_CACHED, slot.nAskIndex);
    }
    return any;
}

// Returns whether a panel was told; false means that no standing panel request exists for the
// security.
bool CRecvDataEngine::SendPanelMsg(tagStockID id)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    bool any = false;
    for (int i = NextStanding(-1); i >= 0; i = NextStanding(i)) {
        const Slot& s = m_slots[i];
        if (!s.inUse || s.msg.nKind != REQKIND_STANDING || s.msg.nType != REQTYPE_QUOTE_PANEL ||
            s.msg.stock.market != id.market || s.msg.stock.index != id.index)
            continue;
        any = true;
        NotifyStatus(s.msg.hWnd, REQTYPE_QUOTE_PANEL, 0, REQSTATUS_CACHED, s.msg.nAskIndex);
    }
    return any;
}

bool CRecvDataEngine::SendPushMsg()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    bool any = false;
    for (int i = NextStanding(-1); i >= 0; i = NextStanding(i)) {
        const Slot& s = m_slots[i];
        if (!s.inUse || s.msg.nKind != REQKIND_STANDING || s.msg.nType != REQTYPE_LISTPUSH)
            continue;
        any = true;
        NotifyStatus(s.msg.hWnd, REQTYPE_LISTPUSH, 0, REQSTATUS_CACHED, s.msg.nAskIndex);
    }
    return any;
}

// Adds one live snapshot to an entry that already exists; it never creates one. Subscribers get
// only the short notice, so the append comes first for them to find the record in the cache.
void CRecvDataEngine::SavePkData(tagStockID id, tagWXPankou record)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    PankouEntry* entry = FindPankou(id);
    if (entry != nullptr) {
        const int n = entry->Count();
        // A full entry takes no more snapshots, but subscribers are still told and the trace can
        // still be written.
        if (n < PANKOU_MAX_RECORDS) {
            std::memcpy(entry->body + PANKOU_HEAD_SIZE + 28 * n, &record, sizeof(record));
            entry->SetCount(n + 1);
        }
    }
    // Without a standing request for the stock nothing goes to the trace file.
    if (!SendPushMsg(id, false) || entry == nullptr || !entry->holdsDay)
        return;
    // Only a stock whose day came from the server keeps its snapshots: a stored trace is taken for
    // the day from its open, so one begun by a live snapshot would stand for the whole day.
    const CString code = CodeOf(id);
    if (!code.IsEmpty())
        SaveTraceData(id.market, CStringA(code), &record, 1);
}
