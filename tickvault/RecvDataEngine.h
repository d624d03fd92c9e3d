#pragma once
// CRecvDataEngine: the process-wide data engine. Windows ask it for data with a _ReqDataMsg; it
// keeps 500 request slots with their time-outs, turns requests into protocol commands for the
// communication library, receives every reply on a hidden window of its own, stores what comes
// (market tables, the order-book cache, quote records, history and trace files) and notifies the
// requesting windows with message 1325 through the data-interface object. Everything runs on the
// GUI thread; replies arrive there through the communication worker's synchronous delivery.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/AfxString.h"
#include "platform/Collections.h"
#include "platform/WinTypes.h"
#include "tickvault/EngineKinds.h"
#include "tickvault/LoadDll.h"
#include "tickvault/QuoteRecords.h"
#include "tickvault/TickvaultApi.h"
#include "tickvault/TraceStore.h"

class CDataMng;
class CQuoteMng;
class CTickvaultHelper;
class CWirelink;

#pragma pack(push, 1)
// A window's request. The parameters are addressed by their byte offset in the whole record.
struct TICKVAULT_API _ReqDataMsg
{
    int32_t nType;     // 0: request type 1 to 21
    int32_t nKind;     // 4: REQKIND_*
    HWND hWnd;         // 8: requester; for kind 4 the ask index to delete
    int32_t nAskIndex; // 12
    tagStockID stock;  // 16
    int32_t nTimeOut;  // 20: remaining seconds
    BYTE params[132];  // 24

    _ReqDataMsg();

    BYTE Byte(int offset) const { return reinterpret_cast<const BYTE*>(this)[offset]; }
    uint16_t Word(int offset) const;
    int32_t Int(int offset) const;
    void SetByte(int offset, BYTE value) { reinterpret_cast<BYTE*>(this)[offset] = value; }
    void SetWord(int offset, uint16_t value);
    void SetInt(int offset, int32_t value);
};
#pragma pack(pop)
static_assert(sizeof(_ReqDataMsg) == 156, "_ReqDataMsg is 156 bytes");

// The first bytes of every command and reply body.
enum
{
    BODY_HEAD_SIZE = 7,   // u16 code, u8 status, i32 ask index
    BODY_STOCK_SIZE = 11, // and u16 market word, i16 stock index
    PANKOU_HEAD_SIZE = 27,
    PANKOU_MAX_RECORDS = 4800,
    PANKOU_BODY_SIZE = PANKOU_HEAD_SIZE + PANKOU_MAX_RECORDS * 28,
    REQUEST_SLOTS = 500,
};

class TICKVAULT_API CRecvDataEngine
{
public:
    static CRecvDataEngine* Instance(CWirelink* com, CTickvaultHelper* data);
    static void UnInstance();

    int Request(_ReqDataMsg* msg, int* askIndex, bool newAskIndex);
    bool DelReq(int& askIndex, bool cancelStanding);
    long OnReply(unsigned length, long body);
    long OnTimer(unsigned id, long);
    bool SendPushMsg(tagStockID id, bool withOrderBook);
    // The list push: every standing quote-list request hears that a batch came.
    bool SendPushMsg();
    // The quote panels of a security (standing requests of type 18) hear that its record or the
    // market summaries changed without a trade: the trade lists are not told, as they take the
    // record's current hand for a new trade.
    bool SendPanelMsg(tagStockID id);
    void SavePkData(tagStockID id, tagWXPankou record);
    tagMarket* _GetMarket(uint16_t marketWord);
    void GetMarketDate(unsigned long& sh, unsigned long& sz);
    void Lock();
    void Unlock();
    void Disconnect();
    void SetLogonSucc();
    void SetQuoteMng(CQuoteMng* mng);
    CQuoteMng* GetQuoteMng() const { return m_pQuoteMng; }
    CDataMng* GetDataMng() const { return m_pDataMng; }
    CTickvaultHelper* GetHelper() const { return m_pHelper; }
    HWND GetEngineWnd() const { return m_hWnd; }
    bool ClearReqBuffer();
    int SetEngineConnect(CString, CString) { return 1; }
    int ReConnect() { return 1; }
    void ShowEngineWnd() {}
    void ClearRequest() {}
    void CheckEngineState() {}

    // The decoded length of the reply under delivery, when the communication library tells it;
    // below 0 the wire length is all the engine knows.
    void SetDeliveredLength(int length) { m_nDelivered = length; }
    // While a message 1325 is being sent: the length of the body it carries (the delivered
    // length of a wire reply, the size of a block the engine built), else -1. The receiver bounds
    // its reads by it; the delivered length alone misfits the blocks the engine builds.
    int GetNotifyLength() const { return m_nNotifyLength; }

    // The order-book cache entry of a stock: its body (head and records) or null.
    const BYTE* GetPankouBody(tagStockID id);
    int GetPankouRefCount(tagStockID id);
    int GetMarketCount() const { return (int)m_markets.size(); }
    tagMarket* GetMarketAt(int i) const { return m_markets[(size_t)i].get(); }
    int GetSlotsInUse() const;
    const _ReqDataMsg* GetSlot(int askIndex);

    // The reply message, registered when the library is loaded.
    static UINT GetReplyMessage();

    CLoadDll m_LoadDll;

protected:
    CRecvDataEngine(CWirelink* com, CTickvaultHelper* data);
    ~CRecvDataEngine();
    int Init();

    int GetAskIndex();
    int GetValideMsg(_ReqDataMsg* msg, int askIndex);
    int GetMsgIndex(int askIndex);
    bool DelMsgIndex(int askIndex, bool cancelStanding);
    int FindSameRequest(const _ReqDataMsg* msg);
    void ReSendRequest(int askIndex);
    LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The same for a block the engine built, whose length the receiver learns from
    // GetNotifyLength while it is handled.
    LRESULT SendBlock(HWND window, WPARAM type, const BYTE* block, int length);

private:
    struct PankouEntry;
    struct Slot
    {
        _ReqDataMsg msg;
        bool inUse;
    };
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Requests.
    int SendPankou(_ReqDataMsg* msg, int askIndex);
    void SendRLine(const _ReqDataMsg* msg, int askIndex, BYTE status, HWND window);
    void SendCancel(const _ReqDataMsg& slot);
    bool SendStockList(BYTE* body, int& length, int folder);
    void NotifyStatus(HWND window, WPARAM type, WORD code, BYTE status, int32_t askIndex);
    void AnswerSlot(const BYTE* body);

    // Replies.
    void OnPankouReply(BYTE* body, size_t length);
    void OnRLineReply(const BYTE* body, size_t length);
    void OnKLineReply(const BYTE* body, size_t length);
    void OnTraceData(const BYTE* body, size_t length);
    void OnMarketReply(const BYTE* body, size_t length);
    void OnHistoryReply(const BYTE* body, bool day);
    void OnPoolOrBoard(const BYTE* body, size_t length, bool pool);
    void OnCqData(const BYTE* body, size_t length);
    CString CodeOf(tagStockID id);

    // Order-book cache.
    PankouEntry* FindPankou(tagStockID id);
    PankouEntry* NewPankou(tagStockID id);
    PankouEntry* _GetPankou(tagStockID id, bool create);
    PankouEntry* BuildFromTrace(tagStockID id);
    void _AddPankou2Link(const BYTE* body);
    void _DeletePKCount(const _ReqDataMsg& slot);

    // Market tables.
    void _AddMarket2Link(const tagMarket* market);
    void SaveMarket();
    void LoadMarket();

    Slot m_slots[REQUEST_SLOTS];
    // The slots of standing requests, in slot order: each pushed record looks for its
    // subscribers among these, not among all slots.
    std::vector<int> m_standing;
    int NextStanding(int after) const;
    CMap<int, int, int, int> m_mapAskIndex;
    int m_nAskIndex = 0;
    std::vector<std::unique_ptr<tagMarket, void (*)(tagMarket*)>> m_markets;
    std::vector<std::unique_ptr<PankouEntry>> m_pankou;
    HWND m_hWnd = 0;
    CDataMng* m_pDataMng = nullptr;
    CQuoteMng* m_pQuoteMng = nullptr;
    CTickvaultHelper* m_pHelper = nullptr;
    std::recursive_mutex m_lock;
    int m_nDelivered = -1;
    int m_nNotifyLength = -1;

    static CRecvDataEngine* s_pInstance;
};

namespace tv {
// Whether a reply body holds every byte that its code's fixed fields and its own counts say it
// has; the engine drops a body that does not. Exposed for tests and the fuzzer.
TICKVAULT_API bool ReplyFits(const BYTE* body, size_t length);
// K-line date packing.
TICKVAULT_API uint32_t PackDate(uint32_t packed, int date);
TICKVAULT_API uint32_t PackTime(uint32_t packed, int time);
} // namespace tv
