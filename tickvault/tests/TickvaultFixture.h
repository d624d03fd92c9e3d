/*
 * Puts a quote manager on a temporary folder and registers it, with a stub helper, in the static
 * context. SetUp creates the folder, sets the work path, then registers helper and manager;
 * TearDown undoes this in reverse. Path and context are shared by the whole process, so derived
 * fixtures must call the base versions of both. Quote and FillCache then supply the market data a
 * test needs.
 */
#pragma once
// A temporary work folder made the library's work folder, with a data-interface object whose
// quote date the test sets, and a quote manager reachable as the engine would hand it over.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "testing/TempFolder.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"
#include "tickvault/TickvaultHelper.h"

// Ignores the notifications and keeps date and time in public fields, so a test can set them
// directly or see what was stored through the setters.
class TestHelper : public CTickvaultHelper
{
public:
    void OnLogonReply(const char*, int) override {}
    void OnLogoffReply(const char*, int) override {}
    void OnKickOut() override {}
    void OnServerDisconnect() override {}
    void OnInfoContent(const char*) override {}
    void OnHistoryStored(uint16_t, CString, bool) override {}
    void OnQuoteBlock(int, const void*) override {}
    void OnServerTime(time_t, time_t) override {}
    CString GetWorkPath() override { return CQuoteMng::m_strWorkPath; }
    int GetQuoteDate() override { return quoteDate; }
    int GetQuoteTime() override { return quoteTime; }
    void SetQuoteDate(int date) override { quoteDate = date; }
    void SetQuoteTime(int time) override { quoteTime = time; }
    int NotifyWindow(HWND, UINT, WPARAM, LPARAM) override { return 0; }

    int quoteDate = 0;
    int quoteTime = 0;
};

class TickvaultTest : public TempWorkFolder
{
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        CQuoteMng::m_strWorkPath = CString(WinPathU16().c_str());
        CTickvaultContext::SetHelper(&helper);
        mng = std::make_unique<CQuoteMng>();
        CTickvaultContext::SetQuoteMng(mng.get());
    }
    void TearDown() override
    {
        // The context holds a plain pointer, so it is cleared before the manager is destroyed.
        CTickvaultContext::SetQuoteMng(nullptr);
        mng.reset();
        CTickvaultContext::SetHelper(nullptr);
        CQuoteMng::m_strWorkPath.Empty();
        TempWorkFolder::TearDown();
    }

    static QUOTEREC Quote(uint16_t market, const char* code, const char* name = "", float latest = 0)
    {
        QUOTEREC r;
        // Zeroing first keeps code and name terminated, because strncpy below copies at most one
        // byte less than the field.
        memset(&r, 0, sizeof(r));
        r.market = market;
        strncpy(r.code, code, sizeof(r.code) - 1);
        strncpy(r.name, name, sizeof(r.name) - 1);
        r.latest = latest;
        return r;
    }

    // Fills a market's cache with the given records in order, indexes set.
    void FillCache(uint16_t market, std::vector<QUOTEREC> records)
    {
        // An index must equal the position in the cache. The records were passed by value, so the
        // caller's own copies keep their old indexes.
        for (size_t i = 0; i < records.size(); ++i)
            records[i].index = (int16_t)i;
        mng->GetQuoteCache(market)->Assign((int)records.size(), records.data());
    }

    TestHelper helper;
    std::unique_ptr<CQuoteMng> mng;
};
