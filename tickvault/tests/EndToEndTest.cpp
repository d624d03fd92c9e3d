// The engine with the real communication library against quotesim's simulated market on
// loopback: logon, market tables, quote batches, one request of every type, and the library's
// own re-logon after a dropped connection.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/Messages.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/MessageRecorder.h"
#include "testing/TempFolder.h"
#include "tickvault/BodyBytes.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/EngineKinds.h"
#include "tickvault/TickvaultContext.h"
#include "tickvault/tests/ComDllModule.h"
#include "testing/UiInput.h"
#include "tickvault/tests/EngineDoubles.h"
#include "tools/quotesim/market/MarketServer.h"
#include "wirelink/ReplyCipher.h"

namespace {} // namespace

// Each test gets a simulated market server of its own and an engine wired to it through the real
// library. Replies arrive some time after the call that asked for them, so the tests wait with
// PumpUntil for a condition and do not check right after a call.
class EndToEndTest : public TempWorkFolder
{
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        quotesim::MarketOptions options;
        options.seed = 7;
        options.msPerMinute = 50;
        options.pushIntervalMs = 100;
        options.batchSlice = 400;
        server = std::make_unique<quotesim::MarketServer>(sim, options);
        // The simulator must run before its port is read below, and the library needs that port
        // before anything logs on.
        ASSERT_TRUE(sim.Start());
        server->StartSession();
        com.port = sim.Port();
        // The engine keeps its files under this path, so it is set before Instance creates the
        // engine, and Market.dat lands in the test's temporary folder.
        data.workPath = CString(WinPathU16().c_str());
        mng = std::make_unique<CQuoteMng>();
        data.mainFrame = mng.get();
        engine = CRecvDataEngine::Instance(&com, &data);
        ASSERT_NE(nullptr, engine);
        engine->SetQuoteMng(mng.get());
    }
    // The library stops first so that no reply reaches an engine already gone, then the engine
    // goes, then the server. The quote manager is freed after the engine and after the context has
    // let go of its pointer.
    void TearDown() override
    {
        com.Stop();
        CRecvDataEngine::UnInstance();
        server->StopSession();
        sim.Stop();
        server.reset();
        CTickvaultContext::SetQuoteMng(nullptr);
        mng.reset();
        TempWorkFolder::TearDown();
    }

    void LogOn()
    {
        std::string text = quotesim::MarketServer::LogonRequest("demo", "demo", "qnwtkebj4173");
        // The length includes the terminating NUL. The result does not come back from this call,
        // so LogOn waits until the reply has set data.loggedOn.
        engine->m_LoadDll.WXLogon(text.data(), (int)text.size() + 1, 0);
        ASSERT_TRUE(qvtest::PumpUntil([&] { return data.loggedOn; }, 10000));
    }

    quotesim::QuoteSim sim;
    std::unique_ptr<quotesim::MarketServer> server;
    CComDllModule com;
    CDataDllModule data;
    std::unique_ptr<CQuoteMng> mng;
    CRecvDataEngine* engine = nullptr;
};

TEST_F(EndToEndTest, LogonMarketTablesQuotesAndEveryRequestType)
{
    LogOn();
    ASSERT_EQ(1u, data.logonTexts.size());
    EXPECT_EQ(0, CCommonFun::DeEncrypt(data.logonTexts[0].c_str(), (int)strlen(data.logonTexts[0].c_str()))
                     .Find(u"success&demo&"));

    engine->m_LoadDll.WXMarket(0);
    ASSERT_TRUE(
        qvtest::PumpUntil([&] { return engine->_GetMarket(MARKET_SH) && engine->_GetMarket(MARKET_SZ); }, 10000));
    EXPECT_GT(engine->_GetMarket(MARKET_SH)->count, 1900);
    EXPECT_GT(engine->_GetMarket(MARKET_SZ)->count, 1900);
    EXPECT_EQ(engine->_GetMarket(MARKET_SH)->count, mng->GetQuoteCache(MARKET_SH)->GetCount());
    EXPECT_TRUE(Exists(PathOf("Data/Market.dat")));

    // Quote batches of the running session reach the quote cache.
    ASSERT_TRUE(qvtest::PumpUntil([&] { return data.batchRecords > 2000; }, 10000));
    EXPECT_FALSE(data.Of(101).empty());
    EXPECT_FALSE(data.Of(102).empty());
    EXPECT_FALSE(data.Of(103).empty());
    const QUOTEREC* index = mng->FindRecord(MARKET_SH, 0);
    ASSERT_NE(nullptr, index);
    EXPECT_GT(index->latest, 0.0f);
    EXPECT_NE(0, index->time);
    const QUOTEREC* pufa = mng->Find(u"600000", MARKET_SH);
    ASSERT_NE(nullptr, pufa);

    // A favourite folder for the list requests.
    auto* folder = new _ZIDING_STOCK_LIST_();
    folder->id = 1;
    for (int i = 20; i < 25; ++i) {
        stockDefine s {};
        s.market = MARKET_SH;
        s.index = (int16_t)i;
        folder->members.Add(s);
    }
    mng->m_arZiDing.Add(folder);

    qvtest::MessageRecorder recorder;
    qvtest::MessageBoxAnswers boxes;
    boxes.AllowUnexpected();
    // One entry more than there are types, so that types 1 to 21 index the array directly; 0 stays
    // unused.
    HWND windows[22] = {};
    const int16_t stock = pufa->index;
    for (int type = 1; type <= 21; ++type) {
        windows[type] = recorder.Create();
        _ReqDataMsg m;
        m.nType = type;
        m.nKind = REQKIND_ONCE;
        m.hWnd = windows[type];
        m.stock.market = MARKET_SH;
        // Spreads the requests over seven neighbouring stocks: type 1 asks for stock + 1, type 7
        // for stock + 0, type 20 for stock + 6.
        m.stock.index = (int16_t)(stock + (type % 7));
        switch (type) {
        case REQTYPE_KLINE:
            // Word 24 at 0 asks for day bars, which the check for more than 2000 bars at the end
            // relies on.
            m.SetWord(24, 0);
            m.SetInt(28, 0);
            break;
        case REQTYPE_TICKS:
            m.stock.index = (int16_t)(stock + 1); // the order book of type 1, from the cache
            break;
        case REQTYPE_RLINE:
            m.nKind = REQKIND_STANDING;
            m.SetByte(24, 1);
            m.SetByte(25, 1);
            break;
        case REQTYPE_LISTPUSH:
            m.nKind = REQKIND_STANDING;
            m.SetInt(24, 4);
            m.SetInt(28, 1);
            break;
        case REQTYPE_ZJL: m.SetWord(24, 0); break;
        case REQTYPE_RANKDATA:
            m.SetInt(24, 1);
            m.SetInt(28, 2);
            break;
        case REQTYPE_POOLLIST: m.SetInt(24, 200); break;
        case REQTYPE_BKLIST: m.SetInt(24, 203); break;
        case REQTYPE_DATA_REPLY:
            m.SetInt(24, 5);
            m.SetInt(28, 1);
            break;
        }
        if (type == REQTYPE_TICKS) {
            // The tick request needs the order book in the cache, so it waits until type 1's
            // window has heard of its reply. This works because type 1 comes earlier in the loop
            // and asks for the same stock.
            ASSERT_TRUE(
                qvtest::PumpUntil([&] { return !recorder.MessagesOf(windows[REQTYPE_PANKOU]).empty(); }, 10000));
        }
        EXPECT_GE(engine->Request(&m, nullptr, true), 0) << type;
    }
    // The message must carry the window's own type as wParam; another message to that window does
    // not count as its answer.
    auto answered = [&](int type) {
        for (const qvtest::RecordedMsg& msg : recorder.MessagesOf(windows[type]))
            if (msg.message == WM_DATA_NOTIFY && msg.wParam == (WPARAM)type)
                return true;
        return false;
    };
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] {
            for (int type = 1; type <= 21; ++type)
                if (!answered(type))
                    return false;
            return true;
        },
        20000))
        << [&] {
               // Runs when the wait has failed and lists the types still open, for instance 13 17,
               // so a timeout names its cause.
               std::string missing;
               for (int type = 1; type <= 21; ++type)
                   if (!answered(type))
                       missing += std::to_string(type) + " ";
               return "unanswered types: " + missing;
           }();
    // Bars came with the whole history: about ten years of days.
    for (const Notice& n : data.To(windows[2]))
        EXPECT_GT(tv::GetI32(n.bytes.data() + 13), 2000);
    // Storing the pool and board lists shows message boxes, which AllowUnexpected let pass without
    // a prepared answer.
    EXPECT_FALSE(boxes.Texts().empty());
}

TEST_F(EndToEndTest, ADroppedConnectionIsLoggedOnAgainByTheLibrary)
{
    LogOn();
    engine->m_LoadDll.WXMarket(0);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return engine->_GetMarket(MARKET_SZ) != nullptr; }, 10000));
    ASSERT_EQ(1, server->LogonCount());

    // Reset before the drop: afterwards it could wipe out the mark of a quick new logon, and
    // without it the old mark would still count.
    data.loggedOn = false;
    sim.DropConnections();
    // Nothing here calls WXLogon again. The server's count and the program's flag are both needed,
    // as the count can rise before the reply has been handed on.
    ASSERT_TRUE(qvtest::PumpUntil([&] { return data.loggedOn && server->LogonCount() == 2; }, 10000));
    EXPECT_EQ(2u, data.logonTexts.size());
    EXPECT_GT(com.offlines.load(), 0);

    // Requests go out again on the new connection.
    qvtest::MessageRecorder recorder;
    const HWND window = recorder.Create();
    _ReqDataMsg m;
    m.nType = REQTYPE_EXRIGHTS;
    m.nKind = REQKIND_ONCE;
    m.hWnd = window;
    m.stock.market = MARKET_SZ;
    m.stock.index = 1;
    engine->Request(&m, nullptr, true);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return !recorder.MessagesOf(window).empty(); }, 10000));
}

TEST_F(EndToEndTest, CompressedAndEncipheredRepliesAreReadWithTheirDecodedLength)
{
    // The reply cipher is a setting of the communication library that the server shares.
    struct Restore
    {
        // Read at construction and put back by the destructor, which also runs when an ASSERT
        // leaves the test early; otherwise the changed setting would reach later tests.
        ReplyCipher saved = WirelinkGetReplyCipher();
        ~Restore() { WirelinkSetReplyCipher(saved); }
    } restore;
    ReplyCipher cipher = restore.saved;
    cipher.mode = sim.Keys().mode;
    std::memcpy(cipher.key1, sim.Keys().key1, sizeof(cipher.key1));
    std::memcpy(cipher.key2, sim.Keys().key2, sizeof(cipher.key2));
    WirelinkSetReplyCipher(cipher);
    // Set before LogOn, so that the logon reply itself already comes compressed and enciphered.
    sim.SetEncoding(quotesim::ENCODE_BOTH);
    LogOn();
    engine->m_LoadDll.WXMarket(0);
    ASSERT_TRUE(
        qvtest::PumpUntil([&] { return engine->_GetMarket(MARKET_SH) && engine->_GetMarket(MARKET_SZ); }, 10000));
    EXPECT_GT(engine->_GetMarket(MARKET_SZ)->count, 1900);
    // The logon text is handed on as it was decoded: the hex text, its NUL, nothing more.
    ASSERT_EQ(1u, data.logonTexts.size());
    // With n hex digits the size must be n + 1. A padded buffer length or a wire length that
    // differs from the decoded one would fail here.
    EXPECT_EQ(strlen(data.logonTexts[0].c_str()) + 1, data.logonTexts[0].size());
}

TEST_F(EndToEndTest, ServerPushesOnDemandReachTheStoresAndTheProgram)
{
    LogOn();
    engine->m_LoadDll.WXMarket(0);
    ASSERT_TRUE(
        qvtest::PumpUntil([&] { return engine->_GetMarket(MARKET_SH) && engine->_GetMarket(MARKET_SZ); }, 10000));
    const QUOTEREC* stock = mng->Find(u"600010", MARKET_SH);
    ASSERT_NE(nullptr, stock);
    data.quoteDate = server->Market().Date();

    server->PushDayData(MARKET_SH, stock->index);
    server->PushMinData(MARKET_SH, stock->index);
    server->PushCqData(MARKET_SH, stock->index);
    server->PushInfoContent(MARKET_SH, stock->index);
    server->KickOut();
    // Sent last, so once it is counted the pushes before it have been handled and the stores can
    // be checked without further waiting.
    server->ServerDisconnect();
    ASSERT_TRUE(qvtest::PumpUntil([&] { return data.disconnects == 1; }, 10000));
    EXPECT_EQ(1, data.kickOuts);
    ASSERT_EQ(2u, data.historyStored.size());
    EXPECT_EQ("600010", data.historyStored[0].second.first);
    EXPECT_TRUE(data.historyStored[0].second.second);
    // Day bars were pushed first and minute bars second, hence true and then false.
    EXPECT_FALSE(data.historyStored[1].second.second);
    UNIKDATA* bars = nullptr;
    LONG count = 0;
    ASSERT_TRUE(engine->GetDataMng()->LoadDayData(bars, count, MARKET_SH, u"600010"));
    EXPECT_EQ(5, count);
    delete[] bars;
    EXPECT_EQ(1u, data.infoContents.size());
    CArray<CQCXDATA> events;
    // Whether this stock has events depends on the simulated market, so the store is compared with
    // it: GetCqcxData must return false when there are none and true otherwise.
    EXPECT_EQ(!server->Market().Events(*server->Market().FindCode(quotesim::SIM_SH, "600010")).empty(),
              mng->GetCqcxData(u"600010", MARKET_SH, &events));
}
