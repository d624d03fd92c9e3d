#pragma once
// The communication library's facade. The program derives its settings object from CWirelink
// (CComDllModule) and hands it to the market-data engine, which starts the worker with InitCom,
// queues command blocks with RequestCmd, sweeps finished requests with ClearCmd every second and
// stops with UninitCom. Replies reach the reply window by one synchronous SendMessageW each
// (wParam the reply's length on the wire, lParam the decoded body, valid during that call).
#include <memory>

#include "platform/AfxString.h"
#include "platform/Collections.h"
#include "platform/WinTypes.h"
#include "wirelink/WirelinkApi.h"

// The settings the worker runs with, filled through CWirelink::GetParam.
struct WIRELINK_API CComHandlerSetting
{
    HWND m_hReplyWnd = 0;          // receives every reply
    UINT m_nReplyMsg = 0;          // message number of the reply delivery
    CString m_strServerHost;       // quote server: dotted IPv4 address or a name
    UINT m_nServerPort = 0;        // used as 16 bits
    BYTE m_bSwitchOnFailure = 0;   // 1: switch to another listed server when connecting fails
    CStringArray m_arrServerNames; // display names; not read by the library
    CStringArray m_arrServerHosts; // the pool for switching
    UINT m_nProxyType = 0;         // 0 none, 1 HTTP, 2 SOCKS4, 3 SOCKS5
    CString m_strProxyHost;
    UINT m_nProxyPort = 0;
    CString m_strProxyUser; // SOCKS4 user id; SOCKS5 and HTTP authentication
    CString m_strProxyPassword;
    CString m_strAlternateHost; // taken when the one listed server is already the current host
    UINT m_nLargestPacket = 0;  // bound of a reply frame, header included
    UINT m_nStatusMsg = 0;      // message number of the status posts

    CComHandlerSetting() = default;
    CComHandlerSetting(const CComHandlerSetting& other) { *this = other; }
    CComHandlerSetting& operator=(const CComHandlerSetting& other);
};

class CComHandler;
struct WirelinkStatusTexts;

class WIRELINK_API CWirelink
{
public:
    CWirelink();
    virtual ~CWirelink();
    CWirelink(const CWirelink&) = delete;
    CWirelink& operator=(const CWirelink&) = delete;

    // The settings slots, in this order. GetParam's default fills the server host and port from
    // the two slots after it; HostChange, Logoff and Offline are called on the worker thread.
    virtual void GetParam(CComHandlerSetting* setting);
    virtual CString GetServerHost() = 0;
    virtual int GetServerPort() = 0;
    virtual HANDLE GetStopEvent() = 0;
    virtual WORD GetLogonType() = 0;
    virtual const WCHAR* GetMsgTypeName(WCHAR* buffer, int type);
    virtual void HostChange(CString host);
    virtual void Logoff();
    virtual void Offline();

    // Starts the worker (false when its thread cannot be created).
    bool InitCom(HWND replyWindow, int replyMessage);
    // Waits for the worker's thread to end (the stop event must be signalled) and destroys it.
    bool UninitCom();
    // Queues one command block; false without a worker or when the incoming queue is full.
    bool RequestCmd(WORD type, char* name, BYTE* body, int length, HWND window, bool keepFailed, bool cancelActive,
                    bool dropPending);
    void SetLogonSucc();
    void ClearCmd();
    void Disconnect();
    // The window of the status posts of codes 1, 2, 4, 5 and 7; none by default.
    void SetStatusWindow(HWND window);
    // While a reply is being delivered: the length of its decoded body, which the delivery's
    // wParam (the wire length) does not tell; -1 at any other time.
    int GetDeliveredLength() const;

    // The worker's way back to the facade: a status text that stays valid and unchanged for as
    // long as the receiver of a post may read it.
    const WCHAR* KeepStatusText(const CString& text);

private:
    CComHandler* m_pHandler = nullptr;
    HWND m_hStatusWnd = 0;
    std::unique_ptr<WirelinkStatusTexts> m_texts;
};
