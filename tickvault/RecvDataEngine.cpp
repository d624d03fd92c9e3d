/*
 * Keeps the table of outstanding data requests and the hidden window through which replies and
 * timers reach the engine. Instance builds the single engine and Init opens the window, then
 * passes its handle and the reply message number to the communication library. A request takes a
 * number from GetAskIndex and a slot from GetValideMsg, and lives until DelMsgIndex, a timeout or
 * ClearReqBuffer frees the slot. The slots, the map from ask index to slot and the sorted list of
 * standing slots describe the same requests, so they change together under one recursive lock.
 */
#include <algorithm>
#include "tickvault/RecvDataEngine.h"

#include <cstring>

#include "platform/Log.h"
#include "platform/Messages.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/EngineInternals.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"
#include "tickvault/TickvaultHelper.h"
#include "tickvault/WxCommands.h"

CRecvDataEngine* CRecvDataEngine::s_pInstance = nullptr;

namespace {

const WCHAR kEngineClass[] = u"Quotaris";
const WCHAR kReplyMessage[] = u"Quotaris Reply Message";

enum
{
    TIMER_TIMEOUTS = 1,
    TIMER_CLEARCMD = 2,
    TIMEOUT_TICK_MS = 5000,
    // The same period as TIMEOUT_TICK_MS, in the unit of nTimeOut; the two must change together,
    // or requests expire too early or too late.
    TIMEOUT_TICK_SECONDS = 5,
    CLEARCMD_MS = 1000,
};

} // namespace

// Zeroes the raw bytes, padding included, so the structure must stay free of virtual functions and
// owning members. A request that sets no limit of its own gets 60 seconds.
_ReqDataMsg::_ReqDataMsg()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nTimeOut = 60;
}

// The offset counts bytes from the start of the whole structure, not from a parameter area, and is
// not range-checked. The copy through memcpy allows odd offsets.
uint16_t _ReqDataMsg::Word(int offset) const
{
    uint16_t v;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(this) + offset, 2);
    return v;
}

int32_t _ReqDataMsg::Int(int offset) const
{
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(this) + offset, 4);
    return v;
}

void _ReqDataMsg::SetWord(int offset, uint16_t value)
{
    std::memcpy(reinterpret_cast<BYTE*>(this) + offset, &value, 2);
}

void _ReqDataMsg::SetInt(int offset, int32_t value) { std::memcpy(reinterpret_cast<BYTE*>(this) + offset, &value, 4); }

// Registered on first use and then constant. Init hands this number to the library and WndProc
// compares incoming messages with it, so both must take it from here.
UINT CRecvDataEngine::GetReplyMessage()
{
    static const UINT message = RegisterWindowMessageW(kReplyMessage);
    return message;
}

// Creates the engine only when both arguments are given; with nulls it is a plain lookup that may
// return null, which is how WndProc uses it. A failed Init tears everything down again, so the
// caller gets null, never a half-built engine.
CRecvDataEngine* CRecvDataEngine::Instance(CWirelink* com, CTickvaultHelper* data)
{
    if (s_pInstance != nullptr || com == nullptr || data == nullptr)
        return s_pInstance;
    CCommonFun::InitCommonFun();
    s_pInstance = new CRecvDataEngine(com, data);
    if (!s_pInstance->Init())
        UnInstance();
    return s_pInstance;
}

void CRecvDataEngine::UnInstance()
{
    if (s_pInstance == nullptr)
        return;
    CRecvDataEngine* engine = s_pInstance;
    // Cleared before the delete because the destructor destroys the window: WndProc then finds no
    // engine on WM_DESTROY and does not post the quit message that would end the program's message
    // loop.
    s_pInstance = nullptr;
    CCommonFun::UinitCommonFun();
    delete engine;
}

CRecvDataEngine::CRecvDataEngine(CWirelink* com, CTickvaultHelper* data) : m_LoadDll(com), m_pHelper(data)
{
    for (Slot& slot : m_slots) {
        slot.msg = _ReqDataMsg();
        std::memset(static_cast<void*>(&slot.msg), 0, sizeof(slot.msg));
        slot.msg.nTimeOut = 60;
        slot.inUse = false;
    }
    m_mapAskIndex.InitHashTable(17);
    // The helper and the work path are published before LoadMarket here, and before Init starts
    // the data manager.
    CTickvaultContext::SetHelper(data);
    CQuoteMng::m_strWorkPath = data->GetWorkPath();
    LoadMarket();
}

CRecvDataEngine::~CRecvDataEngine()
{
    // The library is told to quit while the window it was given still exists.
    m_LoadDll.WXQuit();
    if (m_hWnd != 0) {
        KillTimer(m_hWnd, TIMER_TIMEOUTS);
        KillTimer(m_hWnd, TIMER_CLEARCMD);
        // The reply window goes with the engine: left behind it would stay a hidden top-level
        // window of the process, and a new engine makes its own.
        DestroyWindow(m_hWnd);
        m_hWnd = 0;
    }
    // The shared context is cleared only if it still points at this engine's object, so a
    // replacement set by someone else survives. The data manager is owned and deleted here; the
    // helper is only borrowed.
    if (CTickvaultContext::GetDataMng() == m_pDataMng)
        CTickvaultContext::SetDataMng(nullptr);
    delete m_pDataMng;
    m_pDataMng = nullptr;
    m_markets.clear();
    m_pankou.clear();
    if (CTickvaultContext::GetHelper() == m_pHelper)
        CTickvaultContext::SetHelper(nullptr);
}

// Returns 1 on success and 0 on failure, also when the window already exists. What was created
// before a failure is left for the destructor, which Instance triggers through UnInstance.
int CRecvDataEngine::Init()
{
    if (m_pDataMng == nullptr) {
        m_pDataMng = new CDataMng();
        CTickvaultContext::SetDataMng(m_pDataMng);
        if (!m_pDataMng->InitializeSystem())
            return 0;
    }
    if (m_hWnd != 0)
        return 0;

    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &CRecvDataEngine::WndProc;
    wc.lpszMenuName = kEngineClass;
    wc.lpszClassName = kEngineClass;
    WNDCLASSW existing;
    // The destructor leaves the class registered, so a later engine in the same process finds it
    // and must not treat that as an error.
    if (!GetClassInfoW(0, kEngineClass, &existing) && RegisterClassW(&wc) == 0)
        return 0;
    m_hWnd = CreateWindowExW(0, kEngineClass, kEngineClass, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 0, nullptr);
    if (m_hWnd == 0) {
        UnregisterClassW(kEngineClass, 0);
        return 0;
    }

    // Start block: command code at 0, window handle at 11, reply message number at 15, each four
    // bytes except the two-byte code; the rest stays zero.
    BYTE start[19] = {};
    const uint16_t code = WX_INIT;
    const uint32_t window = m_hWnd;
    const uint32_t message = GetReplyMessage();
    std::memcpy(start, &code, 2);
    std::memcpy(start + 11, &window, 4);
    std::memcpy(start + 15, &message, 4);
    m_LoadDll.WXInit(start, sizeof(start));

    SetTimer(m_hWnd, TIMER_TIMEOUTS, TIMEOUT_TICK_MS, nullptr);
    SetTimer(m_hWnd, TIMER_CLEARCMD, CLEARCMD_MS, nullptr);
    return 1;
}

LRESULT CALLBACK CRecvDataEngine::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)hwnd;
    CRecvDataEngine* engine = Instance(nullptr, nullptr);
    if (message == WM_DESTROY) {
        // Only a window taken from a live engine ends the loop; the engine's own going does not.
        if (engine != nullptr)
            PostQuitMessage(0);
    } else if (engine == nullptr)
        return 1;
    else if (message == WM_TIMER)
        engine->OnTimer((unsigned)wParam, (long)lParam);
    else if (message == GetReplyMessage()) {
        // The delivered length belongs to this one reply: it is set just before OnReply and put
        // back to -1 afterwards, so code running outside a reply cannot mistake it for a current
        // length.
        engine->SetDeliveredLength(engine->m_LoadDll.GetDeliveredLength());
        engine->OnReply((unsigned)wParam, (long)lParam);
        engine->SetDeliveredLength(-1);
    }
    return 1;
}

// The mutex is recursive, so a caller may hold it across several of the methods below that lock
// for themselves. Each Lock needs its Unlock on the same thread.
void CRecvDataEngine::Lock() { m_lock.lock(); }

void CRecvDataEngine::Unlock() { m_lock.unlock(); }

void CRecvDataEngine::Disconnect() { m_LoadDll.Disconnect(); }

void CRecvDataEngine::SetLogonSucc()
{
    m_LoadDll.SetLogonSucc();
    // A session the communication library restored knows none of the order books that windows
    // still stand on: each is asked again from its cached tail, and its pushes follow.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const auto& entry : m_pankou) {
        // A book counts as standing when at least one standing request of type REQTYPE_PANKOU, or
        // in the range REQTYPE_TICKS to REQTYPE_RLINE, names its stock. The range test depends on
        // the numeric order of those constants.
        bool standing = false;
        for (int i = 0; i < REQUEST_SLOTS && !standing; ++i) {
            const Slot& s = m_slots[i];
            const int type = s.msg.nType;
            standing = s.inUse && s.msg.nKind == REQKIND_STANDING &&
                       (type == REQTYPE_PANKOU || (type >= REQTYPE_TICKS && type <= REQTYPE_RLINE)) &&
                       s.msg.stock.market == entry->Market() && s.msg.stock.index == entry->Index();
        }
        if (!standing)
            continue;
        BYTE body[19] = {};
        tv::PutU16(body, WX_PANKOU);
        body[2] = 1;
        // No request's ask index: the answer is pushed to the windows standing on the book and
        // must not be taken for the answer to whichever request holds ask 0.
        tv::PutI32(body + 3, -1);
        tv::PutU16(body + 7, entry->Market());
        tv::PutU16(body + 9, (uint16_t)entry->Index());
        const int n = entry->Count();
        // Asks from the fifth-last cached snapshot, so the answer overlaps the tail: with 10
        // entries it starts at the time of entry 5, with 5 at entry 0. With four or fewer the
        // since-time is 0.
        tv::PutI32(body + 11, n > 4 ? entry->TimeAt(n - 5) : 0);
        m_LoadDll.WXAskData(body, sizeof(body), 0);
    }
}

void CRecvDataEngine::SetQuoteMng(CQuoteMng* mng)
{
    m_pQuoteMng = mng;
    CTickvaultContext::SetQuoteMng(mng);
}

LRESULT CRecvDataEngine::SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_pHelper->NotifyWindow(window, message, wParam, lParam);
}

LRESULT CRecvDataEngine::SendBlock(HWND window, WPARAM type, const BYTE* block, int length)
{
    // A window may cause another block to be sent while it handles this one, so the outer length
    // is restored rather than reset.
    const int outer = m_nNotifyLength;
    m_nNotifyLength = length;
    const LRESULT result = SendMessageW(window, WM_DATA_NOTIFY, type, (LPARAM)block);
    m_nNotifyLength = outer;
    return result;
}

long CRecvDataEngine::OnTimer(unsigned id, long)
{
    if (id == TIMER_CLEARCMD) {
        m_LoadDll.ClearCmd();
        return 0;
    }
    if (id != TIMER_TIMEOUTS)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (int i = 0; i < REQUEST_SLOTS; ++i) {
        Slot& slot = m_slots[i];
        if (!slot.inUse || slot.msg.nKind == REQKIND_STANDING)
            continue;
        // A 60-second request expires on its twelfth tick, 55 to 60 seconds after it was stored,
        // depending on where in the 5-second period it began. Standing requests do not age.
        slot.msg.nTimeOut -= TIMEOUT_TICK_SECONDS;
        if (slot.msg.nTimeOut > 0)
            continue;
        // Copied because the notified window may delete its request, which zeroes the slot, or
        // start a new one in it. The deletion below therefore goes by ask index and does nothing
        // if that request is already gone.
        const _ReqDataMsg copy = slot.msg;
        // The bar windows find their request by the value they sent, not by the ask index.
        const int32_t tag = copy.nType == REQTYPE_KLINE ? (int32_t)copy.Word(24) : copy.nAskIndex;
        if (copy.hWnd != 0)
            NotifyStatus(copy.hWnd, (WPARAM)copy.nType, 0, REQSTATUS_TIMEOUT, tag);
        DelMsgIndex(copy.nAskIndex, true);
    }
    return 0;
}

// Builds a bare reply head, code at 0, status at 2, ask index at 3, so a window can read a local
// status the way it reads a server reply. The block lives on the stack and is valid only during
// the call.
void CRecvDataEngine::NotifyStatus(HWND window, WPARAM type, WORD code, BYTE status, int32_t askIndex)
{
    BYTE block[BODY_HEAD_SIZE];
    std::memcpy(block, &code, 2);
    block[2] = status;
    std::memcpy(block + 3, &askIndex, 4);
    SendBlock(window, type, block, (int)sizeof(block));
}

int CRecvDataEngine::GetAskIndex()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_nAskIndex++;
}

// Stores a copy of the request in the first free slot and returns the slot number, or -1 when the
// table is full, in which case nothing has been recorded.
int CRecvDataEngine::GetValideMsg(_ReqDataMsg* msg, int askIndex)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (int i = 0; i < REQUEST_SLOTS; ++i) {
        if (m_slots[i].inUse)
            continue;
        m_slots[i].inUse = true;
        m_slots[i].msg = *msg;
        m_slots[i].msg.nAskIndex = askIndex;
        m_mapAskIndex.SetAt(askIndex, i);
        // Inserted in slot order: with 2, 5, 9 present, slot 7 goes before 9.
        if (msg->nKind == REQKIND_STANDING)
            m_standing.insert(std::lower_bound(m_standing.begin(), m_standing.end(), i), i);
        return i;
    }
    return -1;
}

int CRecvDataEngine::GetMsgIndex(int askIndex)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    int slot;
    if (!m_mapAskIndex.Lookup(askIndex, slot))
        return -1;
    return slot;
}

// Points into the slot table, not at a copy: deleting the request zeroes what it points to, and a
// later request may refill it.
const _ReqDataMsg* CRecvDataEngine::GetSlot(int askIndex)
{
    const int slot = GetMsgIndex(askIndex);
    return slot >= 0 && slot < REQUEST_SLOTS ? &m_slots[slot].msg : nullptr;
}

int CRecvDataEngine::GetSlotsInUse() const
{
    int n = 0;
    for (const Slot& slot : m_slots)
        n += slot.inUse ? 1 : 0;
    return n;
}

// Returns false for an unknown ask index. With cancelStanding set, a standing request is also
// cancelled through SendCancel.
bool CRecvDataEngine::DelMsgIndex(int askIndex, bool cancelStanding)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const int i = GetMsgIndex(askIndex);
    if (i < 0 || i >= REQUEST_SLOTS)
        return false;
    Slot& slot = m_slots[i];
    _DeletePKCount(slot.msg);
    slot.inUse = false;
    m_mapAskIndex.RemoveKey(askIndex);
    if (const auto at = std::find(m_standing.begin(), m_standing.end(), i); at != m_standing.end())
        m_standing.erase(at);
    if (cancelStanding && slot.msg.nKind == REQKIND_STANDING)
        SendCancel(slot.msg);
    // Wiped last, since both _DeletePKCount and SendCancel read the request.
    std::memset(static_cast<void*>(&slot.msg), 0, sizeof(slot.msg));
    return true;
}

bool CRecvDataEngine::DelReq(int& askIndex, bool cancelStanding)
{
    const int old = askIndex;
    // The caller's variable is reset before the deletion, so it no longer names the request while
    // that runs, and a repeated call looks up -1 instead of the old number.
    askIndex = -1;
    return DelMsgIndex(old, cancelStanding);
}

// Drops all requests locally: unlike DelMsgIndex it sends no cancels, even for standing ones, and
// notifies no window.
bool CRecvDataEngine::ClearReqBuffer()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (Slot& slot : m_slots) {
        if (!slot.inUse)
            continue;
        _DeletePKCount(slot.msg);
        slot.inUse = false;
        std::memset(static_cast<void*>(&slot.msg), 0, sizeof(slot.msg));
    }
    m_mapAskIndex.RemoveAll();
    m_standing.clear();
    return true;
}
