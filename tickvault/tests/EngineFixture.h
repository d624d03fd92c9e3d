#pragma once
// A data engine over a temporary work folder, with the test doubles of the main program's
// interface objects, a quote manager, and every command it hands to the communication library
// recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "testing/Bytes.h"
#include "testing/TempFolder.h"
#include "tickvault/BodyBytes.h"
#include "tickvault/LoadDll.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultContext.h"
#include "tickvault/WxCommands.h"
#include "tickvault/tests/EngineDoubles.h"

struct SentCommand
{
    WORD type;
    std::string body;
    HWND window;
};

// Bodies of replies, which start with their head: code, status and the ask they answer.
struct Bytes : qvtest::Bytes
{
    Bytes() = default;
    // A chain of the shared builder's steps ends as one of these again.
    Bytes(const qvtest::Bytes& b) : qvtest::Bytes(b) {}

    Bytes& head(int code, int status, int32_t ask)
    {
        u16(code).u8(status).i32(ask);
        return *this;
    }
};

class EngineTest : public TempWorkFolder
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A market-table reply: head with the date and the stocks (code, name) in the order given.
    static std::string MarketBody(uint16_t market, uint32_t date,
                                  const std::vector<std::pair<const char*, const char*>>& stocks, uint32_t window = 0,
                                  int code = WX_MARKET);
    // Gives the engine "SH" and "SZ" tables of a few stocks and the quote manager their caches.
    void LoadMarkets();
    long Reply(const std::string& body) { return Reply(body, body.size()); }
    long Reply(const std::string& body, size_t wireLength);
    // An order-book reply for an "SH" stock with records at times first, first + step, ...
    static std::string PankouBody(int16_t index, int32_t ask, int32_t since, int count, int32_t first, int32_t step = 1,
                                  float open = 10.0f);
    static _ReqDataMsg Req(int type, int kind, HWND window, uint16_t market = MARKET_SH, int16_t index = 0);
    std::vector<SentCommand> Sent(WORD type) const;
    // The engine built again over the same work folder, as at the next start of the program.
    void Restart();
    // The communication object handed to the engine.
    static CWirelink* Com();
    static void Observe(void* self, WORD type, const BYTE* body, int length, HWND window);

    CDataDllModule data;
    std::unique_ptr<CQuoteMng> mng;
    CRecvDataEngine* engine = nullptr;
    std::vector<SentCommand> sent;
};
