#pragma once
// Test doubles of the main program's two interface objects, as the engine's contract describes
// them: a data-interface object that records every callback and notification and plays a small
// main window (market tables and quote batches into the quote manager), and, once the
// communication facade exists, the communication-settings object pointed at a test server.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultHelper.h"

// One call of NotifyWindow, with a copy of the block it carried.
struct Notice
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string bytes; // the body as its code's counts say; empty when lParam is not a block
    int notifyLength;  // CRecvDataEngine::GetNotifyLength while it was sent

    uint16_t Code() const { return bytes.size() >= 2 ? (uint16_t)((BYTE)bytes[0] | (BYTE)bytes[1] << 8) : 0; }
    int Status() const { return bytes.size() >= 3 ? (BYTE)bytes[2] : -1; }
    int32_t AskIndex() const
    {
        int32_t v = 0;
        if (bytes.size() >= 7)
            std::memcpy(&v, bytes.data() + 3, 4);
        return v;
    }
};

// How many bytes of a block handed to a window its own counts cover (at least the 7-byte head).
size_t BlockLength(const BYTE* block);

class CDataDllModule : public CTickvaultHelper
{
public:
    CDataDllModule() = default;
    virtual ~CDataDllModule() = default;

    void OnLogonReply(const char* data, int length) override;
    void OnLogoffReply(const char* data, int length) override;
    void OnKickOut() override { ++kickOuts; }
    void OnServerDisconnect() override { ++disconnects; }
    void OnInfoContent(const char* body) override { infoContents.emplace_back(body, BlockLength((const BYTE*)body)); }
    void OnHistoryStored(uint16_t market, CString code, bool day) override;
    void OnQuoteBlock(int kind, const void*) override { quoteBlocks.push_back(kind); }
    void OnServerTime(time_t first, time_t second) override { serverTimes.emplace_back(first, second); }
    CString GetWorkPath() override { return workPath; }
    int GetQuoteDate() override { return quoteDate; }
    int GetQuoteTime() override { return quoteTime; }
    void SetQuoteDate(int date) override { quoteDate = date; }
    void SetQuoteTime(int time) override { quoteTime = time; }
    int NotifyWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Notices to one window (0: the main window), optionally of one wParam.
    std::vector<Notice> To(HWND window) const;
    std::vector<Notice> Of(WPARAM wParam) const;

    CString workPath;
    int quoteDate = 0;
    int quoteTime = 0;
    std::vector<Notice> notices;
    std::vector<std::string> logonTexts; // null replies as "<null>"
    std::vector<std::string> logoffTexts;
    std::vector<std::string> infoContents;
    std::vector<std::pair<uint16_t, std::pair<std::string, bool>>> historyStored;
    std::vector<int> quoteBlocks;
    std::vector<std::pair<time_t, time_t>> serverTimes;
    int kickOuts = 0;
    int disconnects = 0;
    bool loggedOn = false;
    // The main window's part: market tables and quote batches go into this quote manager.
    CQuoteMng* mainFrame = nullptr;
    int batchRecords = 0;
    // Runs inside NotifyWindow, after the notice is recorded.
    std::function<void(const Notice&)> onNotice;
};

// Applies a quote batch (wParam 101, 102, 103) to the quote manager as the main window does:
// time, prices, volume and amount of every record whose stock is in the cache.
int ApplyQuoteBatch(CQuoteMng& mng, WPARAM kind, const BYTE* body);
