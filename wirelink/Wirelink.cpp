/*
 * Starts, feeds and stops the one worker for the program, and keeps status texts alive beyond the
 * post that carries them. InitCom builds the handler, gathers the settings through the virtual
 * getters and only then lets the thread run; UninitCom waits for the thread to end and destroys
 * the handler. In between, requests, sweeps and disconnects are passed straight on to it. The
 * handler pointer is the state they share: while it is null, a request is refused and the other
 * calls have no worker to reach.
 */
#include "wirelink/Wirelink.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/Log.h"
#include "wirelink/WireWorker.h"

// Texts posted with status messages. A receiver reads them whenever it handles the post, so a
// text is never changed or freed while it may still be queued: each distinct text is kept once,
// unchanged; only when very many distinct texts (progress counts) have gone out are the oldest
// released, long after any queue has delivered them.
struct WirelinkStatusTexts
{
    // The limit counts distinct texts: adding number 65537 releases the oldest one.
    static constexpr size_t kKeep = 65536;
    std::mutex lock;
    std::unordered_set<std::u16string> texts;
    // Pointers into the set, oldest first. They survive rehashing because an unordered_set never
    // moves its elements. A repeated text keeps its first place in this order.
    std::deque<const std::u16string*> order;

    const WCHAR* Keep(const CString& text)
    {
        std::lock_guard<std::mutex> l(lock);
        // A text already held is not added again; the iterator then points to the existing copy,
        // so equal texts share one address.
        auto [it, added] = texts.emplace(text.GetString(), static_cast<size_t>(text.GetLength()));
        if (added) {
            order.push_back(&*it);
            if (order.size() > kKeep) {
                // The new text stands at the back, so the one released here is never the one about
                // to be returned.
                texts.erase(*order.front());
                order.pop_front();
            }
        }
        return it->c_str();
    }
};

// Copies field by field, the arrays through their Copy. The copy constructor relies on this too,
// so a field added to the struct must also be added here or copies silently lose it.
CComHandlerSetting& CComHandlerSetting::operator=(const CComHandlerSetting& o)
{
    if (this == &o)
        return *this;
    m_hReplyWnd = o.m_hReplyWnd;
    m_nReplyMsg = o.m_nReplyMsg;
    m_strServerHost = o.m_strServerHost;
    m_nServerPort = o.m_nServerPort;
    m_bSwitchOnFailure = o.m_bSwitchOnFailure;
    m_arrServerNames.Copy(o.m_arrServerNames);
    m_arrServerHosts.Copy(o.m_arrServerHosts);
    m_nProxyType = o.m_nProxyType;
    m_strProxyHost = o.m_strProxyHost;
    m_nProxyPort = o.m_nProxyPort;
    m_strProxyUser = o.m_strProxyUser;
    m_strProxyPassword = o.m_strProxyPassword;
    m_strAlternateHost = o.m_strAlternateHost;
    m_nLargestPacket = o.m_nLargestPacket;
    m_nStatusMsg = o.m_nStatusMsg;
    return *this;
}

namespace {
// Plain functions that fit the handler's callback types; the virtual call inside leads to the
// program's override.
void ForwardHostChange(CWirelink* object, CString host) { object->HostChange(host); }
void ForwardLogoff(CWirelink* object) { object->Logoff(); }
void ForwardOffline(CWirelink* object) { object->Offline(); }
}

CWirelink::CWirelink() : m_texts(std::make_unique<WirelinkStatusTexts>()) {}

// After an earlier UninitCom this finds no handler and does nothing. The kept texts are a member
// and go only after this body, so they outlive the worker's thread.
CWirelink::~CWirelink() { UninitCom(); }

void CWirelink::GetParam(CComHandlerSetting* setting)
{
    if (!setting)
        return;
    setting->m_strServerHost = GetServerHost();
    setting->m_nServerPort = static_cast<UINT>(GetServerPort());
}

const WCHAR* CWirelink::GetMsgTypeName(WCHAR* buffer, int type)
{
    if (!buffer)
        return nullptr;
    char digits[16];
    int n = std::snprintf(digits, sizeof(digits), "%d", type);
    // Runs up to and including n to copy the closing zero as well. The buffer needs room for 12
    // characters, as -2147483648 takes 11 and the zero.
    for (int i = 0; i <= n; ++i)
        buffer[i] = static_cast<WCHAR>(digits[i]);
    return buffer;
}

void CWirelink::HostChange(CString) {}
void CWirelink::Logoff() {}
void CWirelink::Offline() {}

bool CWirelink::InitCom(HWND replyWindow, int replyMessage)
{
    // With a worker already there the call succeeds, but the new window and message number are
    // ignored.
    if (m_pHandler)
        return true;
    auto* handler = new (std::nothrow) CComHandler;
    if (!handler)
        return false;
    // The thread is created suspended so that owner, callbacks, stop event and settings are all in
    // place before it runs.
    if (!handler->CreateSuspended()) {
        QvLog("wirelink: the worker thread cannot be created");
        delete handler;
        return false;
    }
    handler->SetOwner(this);
    handler->AddHostChanged(this, &ForwardHostChange);
    handler->AddLoggedOff(this, &ForwardLogoff);
    handler->AddOffline(this, &ForwardOffline);
    CComHandlerSetting s;
    s.m_hReplyWnd = replyWindow;
    s.m_nReplyMsg = static_cast<UINT>(replyMessage);
    s.m_nLargestPacket = WIRE_LARGEST_PACKET;
    GetParam(&s);
    // Host and port are asked for again because an override of GetParam may have left them unset
    // or different; here the two getters have the last word.
    s.m_strServerHost = GetServerHost();
    handler->SetStopEvent(GetStopEvent());
    s.m_nServerPort = static_cast<UINT>(GetServerPort());
    handler->SetSettings(s);
    handler->SetStatusWindow(m_hStatusWnd);
    m_pHandler = handler;
    handler->Resume();
    return true;
}

bool CWirelink::UninitCom()
{
    if (m_pHandler) {
        // The stop event is set by now; the worker sees it at once rather than after its wait.
        m_pHandler->Wake();
        // The thread works on the handler's members, so it must have ended before the delete.
        m_pHandler->WaitForEnd();
        delete m_pHandler;
        m_pHandler = nullptr;
    }
    return true;
}

bool CWirelink::RequestCmd(WORD type, char* name, BYTE* body, int length, HWND window, bool keepFailed,
                           bool cancelActive, bool dropPending)
{
    if (!m_pHandler)
        return false;
    // An empty body is allowed, even with a null pointer; a positive length needs a body.
    if (length < 0 || (length > 0 && !body))
        return false;
    if (type == GetLogonType()) {
        // The program may have changed the proxy or the server list since.
        CComHandlerSetting s = m_pHandler->Settings();
        // Works on a copy of the current record, so fields that GetParam leaves alone, such as the
        // reply window, keep their values.
        GetParam(&s);
        m_pHandler->SetSettings(s);
        // Saved before the request is queued, so the text for a later automatic logon is already
        // there when the worker takes this one up.
        m_pHandler->SaveLogonText(body, length);
    }
    return m_pHandler->QueueRequest(type, name, body, length, window, keepFailed, cancelActive, dropPending);
}

void CWirelink::SetLogonSucc()
{
    if (m_pHandler)
        m_pHandler->SetLoggedOn();
}

void CWirelink::ClearCmd()
{
    if (m_pHandler)
        m_pHandler->SweepFinished();
}

int CWirelink::GetDeliveredLength() const { return m_pHandler ? m_pHandler->DeliveredLength() : -1; }

void CWirelink::Disconnect()
{
    if (m_pHandler)
        m_pHandler->RequestDisconnect();
}

void CWirelink::SetStatusWindow(HWND window)
{
    // Remembered even without a worker, so that InitCom can hand it over later.
    m_hStatusWnd = window;
    if (m_pHandler)
        m_pHandler->SetStatusWindow(window);
}

const WCHAR* CWirelink::KeepStatusText(const CString& text) { return m_texts->Keep(text); }
