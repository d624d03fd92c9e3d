/*
 * Turns the WX calls into commands for a CWirelink connection and remembers the window and message
 * that WXInit received. Commands pass through Send, which shows them to an optional observer
 * before handing them to the link. The link may be null: sending then fails and the control calls
 * do nothing.
 */
#include "tickvault/LoadDll.h"

#include <atomic>
#include <cstring>

#include "tickvault/BodyBytes.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/WxCommands.h"

#include "wirelink/Wirelink.h"

namespace {

std::atomic<CLoadDll::CommandObserver> g_observer {nullptr};
std::atomic<void*> g_observerContext {nullptr};

} // namespace

void CLoadDll::SetCommandObserver(CommandObserver observer, void* context)
{
    // The context is stored before the observer, so a Send on another thread that already sees the
    // new observer does not pair it with the context from before this call.
    g_observerContext.store(context);
    g_observer.store(observer);
}

CLoadDll::CLoadDll(CWirelink* com) : m_pCom(com) {}

bool CLoadDll::Send(WORD type, const void* body, int length, HWND window)
{
    // The observer runs before the link is checked, so it also sees commands that cannot be sent.
    if (CommandObserver observer = g_observer.load())
        observer(g_observerContext.load(), type, static_cast<const BYTE*>(body), length, window);
    if (m_pCom == nullptr)
        return false;
    char name[1] = {0};
    return m_pCom->RequestCmd(type, name, static_cast<BYTE*>(const_cast<void*>(body)), length, window, false, false,
                              false);
}

int CLoadDll::WXInit(void* block, int length)
{
    // The last field read is four bytes at offset 15, hence the minimum of 19. A rejected block
    // leaves the stored window and message unchanged.
    if (block == nullptr || length < 19 || tv::GetU16(block) != WX_INIT)
        return 0;
    const BYTE* b = static_cast<const BYTE*>(block);
    m_hWnd = tv::GetU32(b + 11);
    m_nMessage = tv::GetI32(b + 15);
    if (m_pCom != nullptr)
        m_pCom->InitCom(m_hWnd, m_nMessage);
    return 1;
}

void CLoadDll::WXQuit()
{
    m_hWnd = 0;
    m_nMessage = -1;
    if (m_pCom != nullptr)
        m_pCom->UninitCom();
}

int CLoadDll::WXLogon(void* text, int length, HWND window)
{
    Send(WX_LOGON, text, length, window);
    return 1;
}

int CLoadDll::WXLogoff(void* text, int length)
{
    Send(WX_LOGOFF, text, length, m_hWnd);
    return 1;
}

int CLoadDll::WXMarket(HWND window)
{
    unsigned long sh = 0, sz = 0;
    if (CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr))
        engine->GetMarketDate(sh, sz);
    // Uses the same 19-byte size and type as the block WXInit reads. Without an engine both market
    // dates go out as 0.
    BYTE body[19] = {};
    tv::PutU16(body, WX_INIT);
    tv::PutU32(body + 7, (uint32_t)sh);
    tv::PutU32(body + 11, (uint32_t)window);
    tv::PutU32(body + 15, (uint32_t)sz);
    Send(WX_INIT, body, sizeof(body), m_hWnd);
    return 1;
}

void CLoadDll::WXAskData(void* body, int length, HWND window)
{
    if (body == nullptr || length < 2)
        return;
    // The command type is the first two bytes of the body, which is why shorter bodies are
    // dropped.
    Send(tv::GetU16(body), body, length, window);
}

void CLoadDll::Disconnect()
{
    if (m_pCom != nullptr)
        m_pCom->Disconnect();
}

void CLoadDll::SetLogonSucc()
{
    if (m_pCom != nullptr)
        m_pCom->SetLogonSucc();
}

void CLoadDll::ClearCmd()
{
    if (m_pCom != nullptr)
        m_pCom->ClearCmd();
}

int CLoadDll::GetDeliveredLength() const { return m_pCom != nullptr ? m_pCom->GetDeliveredLength() : -1; }
