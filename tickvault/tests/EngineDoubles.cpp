/*
 * Plays the main program's side of the engine for tests. Callbacks are kept in vectors for later
 * checks. A notification is copied, shown to the test's hook, applied to the quote manager if it
 * is for the main window, and sent on if its window exists. BlockLength decides how much of a
 * block is copied, so its offsets and record sizes have to match the reply layouts that
 * ApplyQuoteBatch and the body builders use.
 */
#include "tickvault/tests/EngineDoubles.h"

#include <algorithm>

#include "platform/Messages.h"
#include "tickvault/BodyBytes.h"
#include "tickvault/CommonFun.h"
#include "tickvault/WxCommands.h"

// Adds the fixed head to count times record size, with the count read where the command code puts
// it. An order book with 2 records gives 27 + 2 * 28 = 83. No buffer length is passed in, so the
// block must really hold its count field and records.
size_t BlockLength(const BYTE* b)
{
    // A negative count is taken as zero, which keeps the cast to size_t from wrapping.
    auto counted = [&](size_t at, int64_t n, size_t size, size_t head) {
        return head + (size_t)std::max<int64_t>(0, n) * size + (at * 0);
    };
    switch (tv::GetU16(b)) {
    case WX_PANKOU: return counted(23, tv::GetI32(b + 23), 28, 27);
    case WX_INIT:
    case WX_MARKET: return counted(61, tv::GetU16(b + 61), 44, 63);
    case WX_NOWDATA: return counted(7, (int16_t)tv::GetU16(b + 7), 120, 9);
    case WX_NOWDATA_SHORT: return counted(7, (int16_t)tv::GetU16(b + 7), 32, 9);
    case WX_INITDATA:
    case WX_LISTPUSH: return counted(7, (int16_t)tv::GetU16(b + 7), 56, 9);
    case WX_DATA_REPLY: return counted(7, (int16_t)tv::GetU16(b + 7), 20, 9);
    case WX_RLINE: return 351;
    case WX_RANKDATA: return 6015;
    case WX_KLINE:
    case WX_ZJL: return counted(13, tv::GetI32(b + 13), 28, 17);
    case WX_CQ: return counted(11, (int16_t)tv::GetU16(b + 11), 20, 13);
    case WX_CQDATA: return counted(11, tv::GetI32(b + 11), 20, 15);
    case WX_IMCONTENT: return (int16_t)tv::GetU16(b + 17) > 0 ? 151 + tv::GetU32(b + 147) : 19;
    case WX_IMTITLE: return counted(13, (int16_t)tv::GetU16(b + 13), 128, 15);
    default: return 7;
    }
}

void CDataDllModule::OnLogonReply(const char* data, int length)
{
    // The raw reply is recorded before any check, so null and empty replies leave an entry too.
    logonTexts.push_back(data == nullptr ? std::string("<null>") : std::string(data, (size_t)length));
    if (data == nullptr || length <= 0)
        return;
    // An automatic re-logon of the communication library: the reply is enciphered hex text.
    const int hexLength = (int)strnlen(data, (size_t)length);
    const CString plain = CCommonFun::DeEncrypt(data, hexLength);
    // Only a plain text that begins with this word counts as a logon; the engine is told only if
    // one exists.
    if (plain.Find(u"success") == 0) {
        loggedOn = true;
        if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
            engine->SetLogonSucc();
    }
}

void CDataDllModule::OnLogoffReply(const char* data, int length)
{
    logoffTexts.push_back(data == nullptr ? std::string("<null>") : std::string(data, (size_t)length));
}

void CDataDllModule::OnHistoryStored(uint16_t market, CString code, bool day)
{
    historyStored.push_back({market, {std::string(CStringA(code)), day}});
}

int CDataDllModule::NotifyWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CRecvDataEngine* current = CRecvDataEngine::Instance(nullptr, nullptr);
    Notice n {window, message, wParam, lParam, {}, current != nullptr ? current->GetNotifyLength() : -1};
    // Small values are plain numbers and must not be dereferenced; anything larger is taken as the
    // address of a block.
    if ((uintptr_t)lParam > 0x10000) {
        const BYTE* block = reinterpret_cast<const BYTE*>(lParam);
        n.bytes.assign(reinterpret_cast<const char*>(block), BlockLength(block));
    }
    notices.push_back(n);
    // The hook gets a reference into the vector, valid only until another notice is added.
    if (onNotice)
        onNotice(notices.back());
    if (window == 0 && mainFrame != nullptr && n.bytes.size() >= 7) {
        const BYTE* body = reinterpret_cast<const BYTE*>(lParam);
        if (wParam == NOTIFY_MARKET)
            mainFrame->HandleStockList(reinterpret_cast<tagMarket*>(const_cast<BYTE*>(body) + 7));
        else if (wParam >= NOTIFY_NOWDATA && wParam <= NOTIFY_NOWDATA_SHORT) {
            // The engine's lock is held while the records of the quote manager change.
            CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr);
            if (engine != nullptr)
                engine->Lock();
            batchRecords += ApplyQuoteBatch(*mainFrame, wParam, body);
            if (engine != nullptr)
                engine->Unlock();
        }
    }
    if (window != 0 && IsWindow(window))
        return (int)SendMessageW(window, message, wParam, lParam);
    return 0;
}

std::vector<Notice> CDataDllModule::To(HWND window) const
{
    std::vector<Notice> out;
    for (const Notice& n : notices)
        if (n.window == window)
            out.push_back(n);
    return out;
}

std::vector<Notice> CDataDllModule::Of(WPARAM wParam) const
{
    std::vector<Notice> out;
    for (const Notice& n : notices)
        if (n.wParam == wParam)
            out.push_back(n);
    return out;
}

// Returns how many records were applied. Records follow the 9-byte head without gaps, so with
// 32-byte records the one at i = 2 starts at 9 + 2 * 32 = 73.
int ApplyQuoteBatch(CQuoteMng& mng, WPARAM kind, const BYTE* body)
{
    const int count = (int16_t)tv::GetU16(body + 7);
    const size_t size = kind == NOTIFY_NOWDATA ? 120 : kind == NOTIFY_NOWDATA_SHORT ? 32 : 56;
    int applied = 0;
    for (int i = 0; i < count; ++i) {
        const BYTE* r = body + 9 + size * (size_t)i;
        const int32_t time = tv::GetI32(r + 4);
        // A negative time or a stock not in the cache skips the record without counting it.
        if (time < 0)
            continue;
        QUOTEREC* rec = mng.FindRecord(tv::GetU16(r), (int16_t)tv::GetU16(r + 2));
        if (rec == nullptr)
            continue;
        rec->time = time;
        // The short record carries no open, high, low or previous close, so those fields keep
        // their values.
        if (kind == NOTIFY_NOWDATA_SHORT) {
            rec->latest = tv::GetF32(r + 8);
            // The volume is scaled by 100 before the fraction is cut off: 12.5 becomes 1250.
            rec->volume = (uint32_t)(tv::GetF32(r + 12) * 100);
            rec->amount = tv::GetF32(r + 16);
        } else {
            rec->prevClose = tv::GetF32(r + 8);
            rec->open = tv::GetF32(r + 12);
            rec->high = tv::GetF32(r + 16);
            rec->low = tv::GetF32(r + 20);
            rec->latest = tv::GetF32(r + 24);
            rec->volume = (uint32_t)(tv::GetF32(r + 28) * 100);
            rec->amount = tv::GetF32(r + 32);
        }
        ++applied;
    }
    return applied;
}
