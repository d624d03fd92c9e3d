#pragma once
// What the intraday chart and the keyboard wizard tests share: a quote manager with a small
// market behind a real data engine, a frame stand-in that records what the dispatcher opens,
// and byte builders of minute blocks.
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/Sync.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/Bytes.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/RecvDataEngine.h"

namespace intraday {

const uint16_t SH = 0x4853;
const uint16_t SZ = 0x5A53;
const uint16_t HK = 3;
const int kDay = 20260105;

inline int32_t At(int hhmmss) { return (int32_t)tv::LocalSeconds(kDay, hhmmss); }

using qvtest::Bytes;

// One record of a minute block: time, sell and buy volume, price, cumulative volume (lots) and
// amount.
struct Tick
{
    int32_t time;
    float price, volume, amount, sell = 500, buy = 600;
};

// A type-7 block: the order-book head (status, ask index, security, since, previous close, open,
// count) and 28-byte records.
inline Bytes MinuteBlock(BYTE status, int ask, uint16_t market, int index, const std::vector<Tick>& ticks,
                         int count = INT32_MIN)
{
    Bytes b;
    b.u16(0x2301).u8(status).i32(ask).u16(market).u16(index).i32(0).f32(10).f32(10);
    b.i32(count != INT32_MIN ? count : (int)ticks.size());
    for (const Tick& t : ticks)
        b.i32(t.time).f32(t.sell).f32(t.buy).f32(t.price).f32(t.volume).f32(t.amount).u16(1).u8(1).u8(0);
    return b;
}

inline Bytes StatusBlock(BYTE status, int ask)
{
    Bytes b;
    b.u16(0).u8(status).i32(ask);
    return b;
}

inline std::vector<BYTE> MarketTable(uint16_t market,
                                     const std::vector<std::pair<const char*, const char16_t*>>& stocks)
{
    std::vector<BYTE> block(sizeof(tagMarket) + stocks.size() * sizeof(tagMarketStock), 0);
    tagMarket* t = reinterpret_cast<tagMarket*>(block.data());
    t->market = market;
    t->date = kDay;
    t->count = (uint16_t)stocks.size();
    for (size_t i = 0; i < stocks.size(); ++i) {
        strncpy(t->Stocks()[i].code, stocks[i].first, 10);
        const CStringA name(stocks[i].second);
        strncpy(t->Stocks()[i].name, name, 31);
    }
    return block;
}

// The main window as the dispatcher's owner: pages opened and broadcasts, one line each.
class FakeFrame : public CWnd, public CKeyboardDispatch
{
public:
    FakeFrame()
    {
        SetBroadcastSink([this](UINT id, LPARAM p) {
            std::string line = "broadcast " + std::to_string(id);
            if (id == 1)
                line += " " + QvToUtf8(reinterpret_cast<const UNIT_SETSTOCK*>(p)->strCode);
            if (id == 21)
                line += " " + QvToUtf8(reinterpret_cast<const UNIT_RESETSTOCK*>(p)->Code());
            log.push_back(line);
        });
    }
    ~FakeFrame() override { SetBroadcastSink(nullptr); }
    std::vector<std::string> log;

protected:
    void OpenNamedPage(LPCWSTR name) override { log.push_back("open " + QvToUtf8(CString(name))); }
    void FocusActiveChild() override {}
    void SendHelperMessage(UINT, WPARAM, LPARAM) override {}
    void SendKeyToActiveView(UINT) override {}
    void RunCommand(UINT id) override { log.push_back("command " + std::to_string(id)); }
    void ForwardKeyToWizard(UINT, LPARAM) override {}
    bool ActivatePage(const CString& name) override
    {
        log.push_back("back " + QvToUtf8(name));
        return true;
    }
    bool HasActiveChild() override { return true; }
    CString GetPrevPage() override { return CString(u"分类报价"); }
};

// A quote manager with a small market, handed to a real data engine (no connection).
class MarketTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        theApp.m_nQuoteDate = 0;
        theApp.m_nQuoteTime = 0;
        theApp.m_bConnected = 0;
        engine = CRecvDataEngine::Instance(&theApp.m_comModule, &theApp.m_dataModule);
        ASSERT_NE(nullptr, engine);
        mng = std::make_unique<CMainFrameQuotes>();
        engine->SetQuoteMng(mng.get());
    }
    void TearDown() override
    {
        if (engine != nullptr)
            engine->SetQuoteMng(nullptr);
        // The engine's worker ends on the exit event.
        SetEvent(theApp.m_hExitEvent);
        CRecvDataEngine::UnInstance();
        ResetEvent(theApp.m_hExitEvent);
        mng.reset();
        AppTest::TearDown();
    }
    void AddMarket(uint16_t market, const std::vector<std::pair<const char*, const char16_t*>>& stocks)
    {
        auto table = MarketTable(market, stocks);
        mng->HandleStockList(reinterpret_cast<tagMarket*>(table.data()));
    }
    QUOTEREC& Rec(const char16_t* code, uint16_t market)
    {
        QUOTEREC* r = mng->Find(code, market);
        EXPECT_NE(nullptr, r);
        return *r;
    }

    CRecvDataEngine* engine = nullptr;
    std::unique_ptr<CMainFrameQuotes> mng;
};

} // namespace intraday
