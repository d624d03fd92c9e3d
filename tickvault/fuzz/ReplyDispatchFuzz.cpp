// The engine's reply dispatch fed with arbitrary bodies for every command code. The first byte
// of an input picks the code, the rest is the body behind it; the engine holds market tables,
// a quote manager with caches and a few waiting and standing requests, so the bodies reach the
// stores and the notifications.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/Startup.h"
#include "platform/Sync.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultHelper.h"
#include "tickvault/WxCommands.h"
#include "tickvault/fuzz/FuzzSupport.h"
#include "wirelink/Wirelink.h"

namespace {

const uint16_t kCodes[] = {
    WX_LOGON,      WX_INIT,          WX_LOGOFF,   WX_KICKOUT,   WX_DISCONNECT, WX_CLEAR_PREVREQ, WX_MARKET,
    WX_NOWDATA,    WX_NOWDATA_SHORT, WX_INITDATA, WX_PANKOU,    WX_RLINE,      WX_LISTPUSH,      WX_RANKDATA,
    WX_DATA_REPLY, WX_IMTYPELIST,    WX_IMTITLE,  WX_IMCONTENT, WX_KLINE,      WX_ZJL,           WX_CQ,
    WX_POOLLIST,   WX_BKLIST,        WX_DAYDATA,  WX_CQDATA,    WX_DOWNINFO,   WX_TRACEDATA,     WX_MINDATA};

// Reads whatever a window would read of a notification: the whole block its counts cover.
volatile unsigned g_sink = 0;

class FuzzCom : public CWirelink
{
public:
    CString GetServerHost() override { return u"127.0.0.1"; }
    int GetServerPort() override { return 9; }
    HANDLE GetStopEvent() override { return m_stop; }
    WORD GetLogonType() override { return WX_LOGON; }
    void Stop() { SetEvent(m_stop); }

private:
    HANDLE m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

class FuzzHelper : public CTickvaultHelper
{
public:
    void OnLogonReply(const char* data, int length) override { Touch(data, length); }
    void OnLogoffReply(const char* data, int length) override { Touch(data, length); }
    void OnKickOut() override {}
    void OnServerDisconnect() override {}
    void OnInfoContent(const char* body) override { Touch(body, 7); }
    void OnHistoryStored(uint16_t, CString, bool) override {}
    void OnQuoteBlock(int, const void* block) override { Touch(block, 4); }
    void OnServerTime(time_t, time_t) override {}
    CString GetWorkPath() override { return CString(FuzzWorkFolder().c_str()); }
    int GetQuoteDate() override { return 20260105; }
    int GetQuoteTime() override { return 100000; }
    void SetQuoteDate(int) override {}
    void SetQuoteTime(int) override {}
    int NotifyWindow(HWND, UINT, WPARAM, LPARAM lParam) override
    {
        if ((uintptr_t)lParam > 0x10000)
            Touch(reinterpret_cast<const void*>(lParam), 7);
        return 0;
    }

private:
    static void Touch(const void* data, int length)
    {
        const BYTE* p = static_cast<const BYTE*>(data);
        for (int i = 0; p != nullptr && i < length; ++i)
            g_sink = g_sink + p[i];
    }
};

std::string MarketBody(uint16_t market, int count)
{
    std::string b(63 + 44 * (size_t)count, '\0');
    const uint16_t code = WX_MARKET;
    std::memcpy(&b[0], &code, 2);
    std::memcpy(&b[7], &market, 2);
    const uint32_t date = 20260105;
    std::memcpy(&b[7 + 28], &date, 4);
    const uint16_t n = (uint16_t)count;
    std::memcpy(&b[61], &n, 2);
    for (int i = 0; i < count; ++i)
        std::snprintf(&b[63 + 44 * (size_t)i], 10, "%06d", (600000 + i) % 1000000);
    return b;
}

CRecvDataEngine* Engine()
{
    static CRecvDataEngine* engine = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        AfxPlatformStartup(argc, argv);
        FuzzWorkFolder();
        // Kept for the whole process: the platform's per-thread state is gone before static
        // objects would be destroyed, so nothing here is torn down at exit but the worker.
        static FuzzCom& com = *new FuzzCom();
        static FuzzHelper& helper = *new FuzzHelper();
        static CQuoteMng& mng = *new CQuoteMng();
        CRecvDataEngine* e = CRecvDataEngine::Instance(&com, &helper);
        e->SetQuoteMng(&mng);
        for (uint16_t market : {MARKET_SH, MARKET_SZ}) {
            std::string body = MarketBody(market, 8);
            e->SetDeliveredLength((int)body.size());
            e->OnReply((unsigned)body.size(), (long)(intptr_t)body.data());
            mng.HandleStockList(e->_GetMarket(market));
        }
        e->SetDeliveredLength(-1);
        std::atexit([] {
            com.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            AfxPlatformShutdown();
        });
        return e;
    }();
    return engine;
}

void KeepRequests(CRecvDataEngine* engine)
{
    if (engine->GetSlotsInUse() >= 8)
        return;
    static const int types[] = {1, 2, 3, 5, 7, 8, 9, 14, 16, 17, 19, 20, 21};
    int i = 0;
    for (int type : types) {
        _ReqDataMsg m;
        m.nType = type;
        m.nKind = (i++ % 2) ? REQKIND_STANDING : REQKIND_ONCE;
        m.hWnd = (HWND)(0x100 + type);
        m.stock.market = MARKET_SH;
        m.stock.index = (int16_t)(type % 8);
        m.SetByte(25, (BYTE)(type == 7));
        m.SetInt(24, type == 21 ? 5 : 200);
        engine->Request(&m, nullptr, true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CRecvDataEngine* engine = Engine();
    qv::BeginMessageBoxTest();
    KeepRequests(engine);
    const uint16_t code = kCodes[data[0] % (sizeof(kCodes) / sizeof(kCodes[0]))];
    // The body in a buffer of its own size, so that a read past it is seen.
    std::vector<BYTE> body(2 + size - 1);
    std::memcpy(body.data(), &code, 2);
    if (size > 1)
        std::memcpy(body.data() + 2, data + 1, size - 1);
    engine->SetDeliveredLength((int)body.size());
    engine->OnReply((unsigned)body.size(), (long)(intptr_t)body.data());
    engine->SetDeliveredLength(-1);
    qv::EndMessageBoxTest();
    return 0;
}
