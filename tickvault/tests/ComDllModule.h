#pragma once
// Test double of the main program's communication-settings object: the quote server is a test
// server on loopback, the stop event belongs to the test.
#include <atomic>

#include "platform/Handles.h"
#include "platform/Sync.h"
#include "wirelink/Wirelink.h"

class CComDllModule : public CWirelink
{
public:
    CComDllModule() : m_hStop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CComDllModule() override
    {
        SetEvent(m_hStop);
        UninitCom();
        CloseHandle(m_hStop);
    }

    void GetParam(CComHandlerSetting* setting) override
    {
        CWirelink::GetParam(setting);
        setting->m_nLargestPacket = 0x100000;
        setting->m_nStatusMsg = 1127;
    }
    CString GetServerHost() override { return host; }
    int GetServerPort() override { return port; }
    HANDLE GetStopEvent() override { return m_hStop; }
    WORD GetLogonType() override { return 0x2000; }
    void Logoff() override { ++logoffs; }
    void Offline() override { ++offlines; }

    // Ends the worker as the program's exit does, and readies the event for the next start.
    void Stop() { SetEvent(m_hStop); }
    void Rearm() { ResetEvent(m_hStop); }

    CString host = u"127.0.0.1";
    int port = 1818;
    std::atomic<int> logoffs {0};
    std::atomic<int> offlines {0};

private:
    HANDLE m_hStop;
};
