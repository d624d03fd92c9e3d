#pragma once
// CDataDllModule: the data engine's way back into the program. Its slots run on the GUI thread.
#include "quotaris/services/UnitCommands.h"
#include "tickvault/TickvaultHelper.h"

// The window value of NotifyWindow that stands for the daily signal thread.
#define NOTIFY_SIGNAL_THREAD ((HWND)(uint32_t)-3)

class CDataDllModule : public CTickvaultHelper
{
public:
    CDataDllModule() = default;
    virtual ~CDataDllModule() = default;

    void OnLogonReply(const char* data, int length) override;
    void OnLogoffReply(const char* data, int length) override;
    void OnKickOut() override;
    void OnServerDisconnect() override;
    void OnInfoContent(const char* body) override;
    void OnHistoryStored(uint16_t market, CString code, bool day) override;
    void OnQuoteBlock(int kind, const void* block) override;
    void OnServerTime(time_t first, time_t second) override;
    CString GetWorkPath() override;
    int GetQuoteDate() override;
    int GetQuoteTime() override;
    void SetQuoteDate(int date) override;
    void SetQuoteTime(int time) override;
    int NotifyWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The automatic re-logon of the communication library (no dialog runs): the reply's word
    // must be "success" or "success_first" and its echoed name the user's.
    static bool AcceptRelogon(const char* data, int length);
    // How long NotifyWindow waits for the signal thread at most.
    static DWORD s_nSignalWaitMs;
};
