#pragma once
// CTickvaultHelper: how the market-data library reaches the program that uses it. The program
// derives its data-interface object from it and hands one instance to the data engine, which
// keeps the pointer for its whole life and never deletes it. All slots are called on the GUI
// thread.
#include <ctime>

#include "platform/AfxString.h"
#include "platform/WinTypes.h"
#include "tickvault/TickvaultApi.h"

class TICKVAULT_API CTickvaultHelper
{
public:
    CTickvaultHelper() = default;
    CTickvaultHelper(const CTickvaultHelper&) = default;
    CTickvaultHelper& operator=(const CTickvaultHelper&) = default;

    virtual void OnLogonReply(const char* data, int length) = 0;
    virtual void OnLogoffReply(const char* data, int length) = 0;
    virtual void OnKickOut() = 0;
    virtual void OnServerDisconnect() = 0;
    virtual void OnInfoContent(const char* body) = 0;
    virtual void OnHistoryStored(uint16_t market, CString code, bool day) = 0;
    virtual void OnQuoteBlock(int kind, const void* block) = 0;
    virtual void OnServerTime(time_t first, time_t second) = 0;
    virtual CString GetWorkPath() = 0;
    virtual int GetQuoteDate() = 0;
    virtual int GetQuoteTime() = 0;
    virtual void SetQuoteDate(int date) = 0;
    virtual void SetQuoteTime(int time) = 0;
    virtual int NotifyWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~CTickvaultHelper() = default;
};
