/*
 * Starts a fresh engine for each test over one communication object that lives as long as the
 * process. Commands from the engine reach Observe and are kept in sent, while replies built here
 * go in through Reply and come out as notices in data. Because the communication object is shared,
 * it is stopped before an engine is removed and rearmed before the next one uses it.
 */
#include "tickvault/tests/EngineFixture.h"

#include "tickvault/tests/ComDllModule.h"

namespace {
// Never logged on: the worker drops every command, which the observer has seen already.
CComDllModule* MakeCom()
{
    static CComDllModule com;
    return &com;
}
} // namespace

CWirelink* EngineTest::Com() { return MakeCom(); }

void EngineTest::SetUp()
{
    TempWorkFolder::SetUp();
    data.workPath = CString(WinPathU16().c_str());
    mng = std::make_unique<CQuoteMng>();
    data.mainFrame = mng.get();
    // The observer and the work path are in place before the engine exists, so commands sent
    // during its start would be recorded too.
    CLoadDll::SetCommandObserver(&EngineTest::Observe, this);
    engine = CRecvDataEngine::Instance(MakeCom(), &data);
    ASSERT_NE(engine, nullptr);
    engine->SetQuoteMng(mng.get());
}

// Only the engine is replaced: data, mng and sent keep what they held, so tests must allow for
// earlier entries. The new engine has to be given the quote manager again.
void EngineTest::Restart()
{
    MakeCom()->Stop();
    CRecvDataEngine::UnInstance();
    MakeCom()->Rearm();
    engine = CRecvDataEngine::Instance(MakeCom(), &data);
    ASSERT_NE(engine, nullptr);
    engine->SetQuoteMng(mng.get());
}

void EngineTest::TearDown()
{
    MakeCom()->Stop();
    CRecvDataEngine::UnInstance();
    MakeCom()->Rearm();
    CLoadDll::SetCommandObserver(nullptr, nullptr);
    // The shared pointer is cleared before the quote manager it refers to is destroyed.
    CTickvaultContext::SetQuoteMng(nullptr);
    mng.reset();
    TempWorkFolder::TearDown();
}

void EngineTest::Observe(void* self, WORD type, const BYTE* body, int length, HWND window)
{
    static_cast<EngineTest*>(self)->sent.push_back({type, std::string((const char*)body, (size_t)length), window});
}

std::vector<SentCommand> EngineTest::Sent(WORD type) const
{
    std::vector<SentCommand> out;
    for (const SentCommand& c : sent)
        if (c.type == type)
            out.push_back(c);
    return out;
}

// The fixed part is 61 bytes, then comes the 2-byte count and 44 bytes per stock (10 + 32 + 2), as
// BlockLength expects.
std::string EngineTest::MarketBody(uint16_t market, uint32_t date,
                                   const std::vector<std::pair<const char*, const char*>>& stocks, uint32_t window,
                                   int code)
{
    Bytes b;
    b.head(code, 1, (int32_t)window);
    b.u16(market).u8(7).text("chars", 16).text("x", 5).i32(24).i32(date).u16(32);
    for (int i = 0; i < 10; ++i)
        b.u16(34 + i);
    b.u16((int)stocks.size());
    for (auto& s : stocks)
        b.text(s.first, 10).text(s.second, 32).u16(1);
    return b.s;
}

void EngineTest::LoadMarkets()
{
    Reply(MarketBody(MARKET_SH, 20260105, {{"000001", "index"}, {"600000", "pufa"}, {"600001", "two"}}));
    Reply(MarketBody(MARKET_SZ, 20260105, {{"000001", "pingan"}, {"399001", "szindex"}}));
    // Drops the notices of the loading itself; sent is left as it is.
    data.notices.clear();
}

// The engine is told the true body size separately, so wireLength may differ from it. The copy
// dies on return, and -1 withdraws the size for later calls.
long EngineTest::Reply(const std::string& body, size_t wireLength)
{
    std::string copy = body;
    engine->SetDeliveredLength((int)body.size());
    const long rc = engine->OnReply((unsigned)wireLength, (long)(intptr_t)copy.data());
    engine->SetDeliveredLength(-1);
    return rc;
}

// Records take 28 bytes each after a 27-byte head. With first 100, step 5 and count 3 the times
// are 100, 105 and 110.
std::string EngineTest::PankouBody(int16_t index, int32_t ask, int32_t since, int count, int32_t first, int32_t step,
                                   float open)
{
    Bytes b;
    b.head(WX_PANKOU, 1, ask).u16(MARKET_SH).u16(index).i32(since).f32(9.5f).f32(open).i32(count);
    for (int i = 0; i < count; ++i)
        b.i32(first + step * i).f32(1).f32(2).f32(10.0f + i * 0.01f).f32(100.0f + i).f32(1000.0f).u16(i).u8(1).u8(0);
    return b.s;
}

_ReqDataMsg EngineTest::Req(int type, int kind, HWND window, uint16_t market, int16_t index)
{
    _ReqDataMsg m;
    m.nType = type;
    m.nKind = kind;
    m.hWnd = window;
    m.stock.market = market;
    m.stock.index = index;
    return m;
}
