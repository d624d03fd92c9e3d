#pragma once
// CComDllModule: what the communication library learns from the program (settings, the stop
// event, names of message types) and tells it (server switches, the connection lost). Its slots
// run on the communication worker; every one reads or writes the application object.
#include "wirelink/Wirelink.h"

class CComDllModule : public CWirelink
{
public:
    CComDllModule() = default;

    void GetParam(CComHandlerSetting* setting) override;
    CString GetServerHost() override;
    int GetServerPort() override;
    HANDLE GetStopEvent() override;
    WORD GetLogonType() override;
    const WCHAR* GetMsgTypeName(WCHAR* buffer, int type) override;
    void HostChange(CString host) override;
    void Logoff() override;
    void Offline() override;
};

// Status posts of the communication worker and of the download worker.
#define WM_COM_STATUS (WM_USER + 103)
// The server's reply to a logon or logoff.
#define WM_SERVERREPLY (WM_USER + 101)
