// Requests of windows and the protocol commands they become.
#include <algorithm>
#include <cstring>

#include "platform/Log.h"
#include "tickvault/EngineInternals.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultHelper.h"
#include "tickvault/WxCommands.h"

namespace {

// A list body is a 15-byte head plus 4 bytes per stock, so 300 favourites need 15 + 4 * 300 = 1215
// bytes. RECORD_LIST_MAX follows the request layout, where two arrays of words start at 32 and 64
// and so leave room for 16 each.
enum
{
    FAVORITE_SEND_MAX = 300,
    RECORD_LIST_MAX = 16,
    LIST_BODY_MAX = 15 + 4 * FAVORITE_SEND_MAX,
};

// Body head: code, status, ask index.
void PutHead(BYTE* body, uint16_t code, BYTE status, int32_t askIndex)
{
    tv::PutU16(body, code);
    body[2] = status;
    tv::PutI32(body + 3, askIndex);
}

void PutStock(BYTE* body, tagStockID stock)
{
    tv::PutU16(body + 7, stock.market);
    tv::PutU16(body + 9, (uint16_t)stock.index);
}

// Window values 0 to 3 name no window: the request's reply goes to the local stores.
bool IsNoWindow(HWND window) { return window <= 3; }

} // namespace

namespace tv {

// Day goes to bit 11, month to bit 16, year to bit 20; the low 11 bits belong to PackTime and are
// kept. PackDate(0, 20240315) gives 0x7E837800. A date already in packed is replaced.
uint32_t PackDate(uint32_t packed, int date)
{
    const uint32_t year = (uint32_t)(date / 10000);
    const uint32_t month = (uint32_t)(date % 10000 / 100);
    const uint32_t day = (uint32_t)(date % 100);
    packed &= 0x7FF;
    return packed | (day & 0x1F) << 11 | (month & 0xF) << 16 | year << 20;
}

// Takes time as HHMM and replaces only the low 11 bits: 930 becomes 9 << 6 | 30 = 606, and 1500
// becomes 15 << 6 = 960.
uint32_t PackTime(uint32_t packed, int time)
{
    const uint32_t hour = (uint32_t)(time / 100);
    const uint32_t minute = (uint32_t)(time % 100);
    packed &= ~0x7FFu;
    return packed | (minute & 0x3F) | (hour & 0x1F) << 6;
}

} // namespace tv

// Turns a request into a stored slot, a command or an answer from the cache. Returns the ask
// index, even when GetValideMsg refuses the request or nothing is sent. A null message or an
// unknown market gives -1 and leaves *askIndex alone; REQKIND_DELETE gives 1 or 0 instead.
int CRecvDataEngine::Request(_ReqDataMsg* msg, int* askIndex, bool newAskIndex)
{
    if (msg == nullptr)
        return -1;
    // The mutex must be recursive: FindSameRequest and ReSendRequest take it again, and
    // ReSendRequest calls back into Request.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A delete carries the ask index in hWnd, so it must be handled before hWnd is read as a
    // window.
    if (msg->nKind == REQKIND_DELETE)
        return DelMsgIndex((int)msg->hWnd, true) ? 1 : 0;

    const int same = FindSameRequest(msg);
    if (same >= 0) {
        ReSendRequest(same);
        if (askIndex != nullptr)
            *askIndex = same;
        return same;
    }

    const int ask = newAskIndex ? GetAskIndex() : (askIndex != nullptr ? *askIndex : 0);
    const int type = msg->nType;
    const tagStockID stock = msg->stock;
    BYTE body[LIST_BODY_MAX] = {};
    int length = 0;
    WORD code = 0;
    HWND window = msg->hWnd;
    bool send = true;

    // Two things stop the send at the end: cases that do their own sending clear send, and a
    // refusal by GetValideMsg breaks out while length is still 0. Body bytes a case does not fill
    // go out as zero.
    switch (type) {
    case REQTYPE_PANKOU:
    case REQTYPE_TICKS:
    case REQTYPE_PRICE_VOLUME:
    case REQTYPE_TRADE_LIST:
        if (SendPankou(msg, ask) < 0)
            return -1;
        send = false;
        break;
    case REQTYPE_RLINE:
        // Status 1 here is the counterpart of the status 0 that SendCancel sends when Byte(24) is
        // set; change the two together.
        if (msg->Byte(24) != 0 && msg->nKind == REQKIND_STANDING) {
            if (_GetMarket(stock.market) == nullptr)
                return -1;
            SendRLine(msg, 0, 1, 0);
        }
        if (SendPankou(msg, ask) < 0)
            return -1;
        send = false;
        break;
    case REQTYPE_KLINE:
    case REQTYPE_ZJL:
        if (_GetMarket(stock.market) == nullptr)
            return -1;
        {
            // Only the stored copy gets window 0; WXAskData is still given the original value
            // through window.
            _ReqDataMsg kept = *msg;
            if (type == REQTYPE_KLINE && IsNoWindow(kept.hWnd))
                kept.hWnd = 0;
            if (GetValideMsg(&kept, ask) < 0)
                break;
        }
        code = type == REQTYPE_KLINE ? WX_KLINE : WX_ZJL;
        length = 21;
        PutHead(body, code, 1, ask);
        PutStock(body, stock);
        tv::PutU16(body + 11, msg->Word(24));
        // When Word(24) is 1, the two dates are packed with 09:30 for the first and 15:00 for the
        // second; otherwise both numbers pass unchanged.
        if (type == REQTYPE_KLINE && msg->Word(24) == 1) {
            tv::PutU32(body + 13, tv::PackTime(tv::PackDate(0, msg->Int(28)), 930));
            tv::PutU32(body + 17, tv::PackTime(tv::PackDate(0, msg->Int(32)), 1500));
        } else {
            tv::PutI32(body + 13, msg->Int(28));
            tv::PutI32(body + 17, msg->Int(32));
        }
        break;
    case REQTYPE_EXRIGHTS:
        if (_GetMarket(stock.market) == nullptr)
            return -1;
        if (GetValideMsg(msg, ask) < 0)
            break;
        code = WX_CQ;
        length = 11;
        PutHead(body, code, 1, ask);
        PutStock(body, stock);
        break;
    case REQTYPE_F10:
    case REQTYPE_INFO_CONTENT:
        if (GetValideMsg(msg, ask) < 0)
            break;
        code = WX_IMCONTENT;
        length = 26;
        PutHead(body, code, 1, ask);
        body[7] = type == REQTYPE_F10 ? 3 : msg->Byte(24);
        tv::PutU16(body + 8, stock.market);
        tv::PutU16(body + 10, (uint16_t)stock.index);
        tv::PutU16(body + 12, 1);
        if (type == REQTYPE_F10)
            tv::PutI32(body + 14, msg->Int(28));
        else {
            tv::PutI32(body + 14, msg->Int(33));
            tv::PutI32(body + 18, msg->Int(25));
            tv::PutI32(body + 22, msg->Int(29));
        }
        break;
    case REQTYPE_INFO_TITLES:
    case REQTYPE_INFO_TITLES_1:
    case REQTYPE_INFO_TITLES_2:
    case REQTYPE_INFO_TITLES_4: {
        // Indexed by the distance from REQTYPE_INFO_TITLES, so the four types must stay
        // consecutive and in this order.
        static const BYTE subKinds[] = {0, 1, 2, 4};
        if (GetValideMsg(msg, ask) < 0)
            break;
        code = WX_IMTITLE;
        length = 20;
        PutHead(body, code, 1, ask);
        body[7] = subKinds[type - REQTYPE_INFO_TITLES];
        tv::PutU16(body + 8, stock.market);
        tv::PutU16(body + 10, (uint16_t)stock.index);
        tv::PutI32(body + 12, msg->Int(24));
        tv::PutI32(body + 16, msg->Int(28));
        break;
    }
    case REQTYPE_LISTPUSH: {
        if (GetValideMsg(msg, ask) < 0)
            break;
        code = WX_LISTPUSH;
        // List pushes are matched by list, not by ask index.
        PutHead(body, code, 1, 0);
        const int listKind = msg->Int(24);
        tv::PutI32(body + 7, listKind);
        tv::PutI32(body + 11, msg->Int(28));
        length = 19;
        // For favourites the folder number at 11 is replaced by the member count and the length is
        // set to fit. An empty folder sends nothing, though the slot stays.
        if (listKind == LISTKIND_FAVORITE0 || listKind == LISTKIND_FAVORITE)
            send = SendStockList(body, length, msg->Int(28));
        else if (listKind == 10) {
            // The clamp keeps the first array, bytes 32 to 63, from running into the second, and
            // turns a negative count into 0. Three records give 15 + 4 * 3 = 27 bytes.
            const int n = std::clamp(msg->Int(28), 0, (int)RECORD_LIST_MAX);
            tv::PutI32(body + 11, n);
            for (int i = 0; i < n; ++i) {
                tv::PutU16(body + 15 + 4 * i, msg->Word(32 + 2 * i));
                tv::PutU16(body + 17 + 4 * i, msg->Word(64 + 2 * i));
            }
            length = 15 + 4 * n;
        }
        break;
    }
    case REQTYPE_QUOTE_CHANGES:
        if (msg->nKind == REQKIND_STANDING)
            GetValideMsg(msg, ask);
        else
            NotifyStatus(msg->hWnd, REQTYPE_QUOTE_CHANGES, 0, REQSTATUS_CACHED, ask);
        send = false;
        break;
    case REQTYPE_RANKDATA:
    case REQTYPE_POOLLIST:
    case REQTYPE_BKLIST:
        if (GetValideMsg(msg, ask) < 0)
            break;
        code = type == REQTYPE_RANKDATA ? WX_RANKDATA : type == REQTYPE_POOLLIST ? WX_POOLLIST : WX_BKLIST;
        length = 15;
        PutHead(body, code, 1, ask);
        tv::PutI32(body + 7, msg->Int(24));
        tv::PutI32(body + 11, msg->Int(28));
        break;
    case REQTYPE_QUOTE_PANEL:
        if (msg->nKind != REQKIND_STANDING) {
            NotifyStatus(msg->hWnd, REQTYPE_QUOTE_PANEL, 0, REQSTATUS_CACHED, ask);
            send = false;
            break;
        }
        if (_GetMarket(stock.market) == nullptr)
            return -1;
        SendRLine(msg, 0, 1, 0);
        GetValideMsg(msg, ask);
        send = false;
        break;
    case REQTYPE_DATA_REPLY:
        if (GetValideMsg(msg, ask) < 0)
            break;
        code = WX_DATA_REPLY;
        PutHead(body, code, 1, ask);
        tv::PutI32(body + 7, msg->Int(24));
        tv::PutI32(body + 11, msg->Int(28));
        length = 15;
        // Only value 5 sends a command, and then only for a folder with members.
        send = msg->Int(24) == 5 && SendStockList(body, length, msg->Int(28));
        break;
    default: send = false; break;
    }

    if (send && length > 0)
        m_LoadDll.WXAskData(body, length, window);
    if (askIndex != nullptr)
        *askIndex = ask;
    return ask;
}

// Members of a favourite folder behind the head: count at 11, entries from 15.
bool CRecvDataEngine::SendStockList(BYTE* body, int& length, int folder)
{
    // The caller's buffer must have LIST_BODY_MAX bytes. A missing manager or an empty folder
    // returns before body and length are touched.
    CArray<stockDefine>* list = m_pQuoteMng != nullptr ? m_pQuoteMng->GetFavoriteList(folder) : nullptr;
    if (list == nullptr || list->GetSize() == 0)
        return false;
    const int n = std::min((int)list->GetSize(), (int)FAVORITE_SEND_MAX);
    tv::PutI32(body + 11, n);
    for (int i = 0; i < n; ++i) {
        const stockDefine& s = list->GetAt(i);
        tv::PutU16(body + 15 + 4 * i, s.market);
        tv::PutU16(body + 17 + 4 * i, (uint16_t)s.index);
    }
    length = 15 + 4 * n;
    return true;
}

// Status 0 cancels and leaves bytes 11 to 14 zero; otherwise they carry the market's date, or 0 if
// the market is unknown.
void CRecvDataEngine::SendRLine(const _ReqDataMsg* msg, int askIndex, BYTE status, HWND window)
{
    BYTE body[19] = {};
    PutHead(body, WX_RLINE, status, askIndex);
    PutStock(body, msg->stock);
    if (status != 0) {
        tagMarket* market = _GetMarket(msg->stock.market);
        tv::PutU32(body + 11, market != nullptr ? market->date : 0);
    }
    m_LoadDll.WXAskData(body, sizeof(body), window);
}

// Answers from the cached entry when there is one and asks the server for what follows it. Without
// an entry, or for REQKIND_SERVER, which bypasses the cache, it asks for the whole day; only on
// that path can an unknown market give -1.
int CRecvDataEngine::SendPankou(_ReqDataMsg* msg, int askIndex)
{
    const tagStockID stock = msg->stock;
    BYTE body[19] = {};
    PutHead(body, WX_PANKOU, 1, askIndex);
    PutStock(body, stock);
    body[15] = msg->Byte(25) != 0 ? 1 : 0;

    PankouEntry* entry = FindPankou(stock);
    if (entry != nullptr && msg->nKind != REQKIND_SERVER) {
        if (msg->nKind == REQKIND_STANDING) {
            // The count goes up only after the slot is stored, so a refused request holds no
            // reference.
            if (GetValideMsg(msg, askIndex) < 0)
                return askIndex;
            ++entry->refCount;
        }
        // With 100 cached points that hold the day, the request starts at TimeAt(95), the fifth
        // from the end. Only an empty entry that holds the day asks for nothing.
        const int n = entry->Count();
        if (n > 0 || !entry->holdsDay) {
            // Ask only for what came after the cached tail; the last few are asked again because
            // the server may still amend them. An entry that never got the day (an intraday
            // chart's reply goes to the chart alone; live snapshots start where the program did)
            // asks for the whole day.
            tv::PutI32(body + 11, n > 4 && entry->holdsDay ? entry->TimeAt(n - 5) : 0);
            m_LoadDll.WXAskData(body, sizeof(body), 0);
        }
        if (msg->nType == REQTYPE_RLINE)
            return askIndex;
        // The entry outlives this request, so the ask index in its head is overwritten just before
        // the block is sent.
        tv::PutI32(entry->body + 3, askIndex);
        SendBlock(msg->hWnd, (WPARAM)msg->nType, entry->body, entry->Length());
        return askIndex;
    }

    if (_GetMarket(stock.market) == nullptr)
        return -1;
    if (msg->nKind != REQKIND_SERVER && msg->nType != REQTYPE_RLINE) {
        if (PankouEntry* built = BuildFromTrace(stock)) {
            tv::PutI32(built->body + 3, askIndex);
            SendBlock(msg->hWnd, (WPARAM)msg->nType, built->body, built->Length());
        }
    } else if (msg->nKind != REQKIND_SERVER)
        BuildFromTrace(stock);
    if (GetValideMsg(msg, askIndex) < 0)
        return askIndex;
    // A REQKIND_SERVER request gets here even when an entry exists, and a second one must not be
    // made.
    if (FindPankou(stock) == nullptr)
        NewPankou(stock);
    m_LoadDll.WXAskData(body, sizeof(body), msg->hWnd);
    return askIndex;
}

// Gives the ask index of a matching slot, or -1. The payload, 129 bytes from offset 24, is
// compared whole, so bytes a type does not use must be filled alike or a repeat counts as new. The
// ask indexes themselves are not compared.
int CRecvDataEngine::FindSameRequest(const _ReqDataMsg* msg)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const Slot& slot : m_slots) {
        if (!slot.inUse)
            continue;
        const _ReqDataMsg& s = slot.msg;
        if (s.nType == msg->nType && s.hWnd == msg->hWnd && s.nKind == msg->nKind &&
            s.stock.market == msg->stock.market && s.stock.index == msg->stock.index &&
            std::memcmp(reinterpret_cast<const BYTE*>(&s) + 24, reinterpret_cast<const BYTE*>(msg) + 24, 129) == 0)
            return s.nAskIndex;
    }
    return -1;
}

// Runs a stored request through Request again under its old ask index; -1 means the slots in use
// rather than a single one.
void CRecvDataEngine::ReSendRequest(int askIndex)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (int i = 0; i < REQUEST_SLOTS; ++i) {
        if (!m_slots[i].inUse || (askIndex != -1 && m_slots[i].msg.nAskIndex != askIndex))
            continue;
        // A copy is needed because the slot is released first. That order matters: with the slot
        // still there, Request would find it through FindSameRequest and call back here without
        // end.
        _ReqDataMsg copy = m_slots[i].msg;
        int ask = copy.nAskIndex;
        DelMsgIndex(ask, true);
        Request(&copy, &ask, false);
        if (askIndex != -1)
            return;
    }
}

// Stops a push by sending its command again with status 0. Types not listed here send nothing.
void CRecvDataEngine::SendCancel(const _ReqDataMsg& slot)
{
    BYTE body[19] = {};
    switch (slot.nType) {
    case REQTYPE_RLINE:
        if (slot.Byte(24) == 0)
            return;
        [[fallthrough]];
    case REQTYPE_QUOTE_PANEL: SendRLine(&slot, 0, 0, 0); return;
    case REQTYPE_LISTPUSH:
    case REQTYPE_RANKDATA:
        PutHead(body, slot.nType == REQTYPE_LISTPUSH ? WX_LISTPUSH : WX_RANKDATA, 0, 0);
        tv::PutI32(body + 7, slot.Int(24));
        tv::PutI32(body + 11, slot.Int(28));
        m_LoadDll.WXAskData(body, slot.nType == 14 ? 19 : 15, 0);
        return;
    default: return;
    }
}
