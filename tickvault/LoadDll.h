#pragma once
// CLoadDll: the engine's thin layer over the communication facade. The engine holds one as a
// public member; the main program calls it directly for the logon, the logoff and the
// market-table request.
#include "platform/WinTypes.h"
#include "tickvault/TickvaultApi.h"

class CWirelink;

enum TWXInfo
{
    WXINFO_NONE = 0,
};

class TICKVAULT_API CLoadDll
{
public:
    explicit CLoadDll(CWirelink* com);
    CLoadDll(const CLoadDll&) = default;
    CLoadDll& operator=(const CLoadDll&) = default;

    int Load() { return 1; }
    void Unload() {}
    int WXInit(void* block, int length);
    void WXQuit();
    int WXLogon(void* text, int length, HWND window);
    int WXLogoff(void* text, int length);
    int WXMarket(HWND window);
    void WXAskData(void* body, int length, HWND window);
    unsigned WXGetInfo(TWXInfo, void*, int*) { return 0; }

    // The engine's other uses of the facade.
    void Disconnect();
    void SetLogonSucc();
    void ClearCmd();
    // The decoded body length of the reply under delivery, or -1 when the facade cannot tell.
    int GetDeliveredLength() const;

    CWirelink* GetCom() const { return m_pCom; }
    HWND GetWindow() const { return m_hWnd; }
    int GetMessage() const { return m_nMessage; }

    // Sees every command handed to the communication library, before it is queued; for tests
    // and diagnostics. Process-wide; null to stop.
    using CommandObserver = void (*)(void* context, WORD type, const BYTE* body, int length, HWND window);
    static void SetCommandObserver(CommandObserver observer, void* context);

private:
    bool Send(WORD type, const void* body, int length, HWND window);

    CWirelink* m_pCom;
    HWND m_hWnd = 0;
    int m_nMessage = -1;
};
