// The quote panel, tick details and rankings in the real program against quotesim: the start
// page's panel subscribes to the current security and follows a new one to quotesim's figures, the
// tick details of the "逐笔明细" tab load the day's trades, and the ranking page's main-role unit
// (alone) asks for the rankings, whose reply reaches all nine units and the cache file.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "panehost/PanehostDoc.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Sync.h"
#include "quotaris/quotes/StockMingXiWnd.h"
#include "quotaris/quotes/StockQuoteWnd.h"
#include "quotaris/quotes/StockRankWnd.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/market/MarketServer.h"

namespace {

// Standing requests of a type held by the engine, for one window or (0) any.
int Requests(int type, HWND window, HWND* holder = nullptr)
{
    CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr);
    int n = 0;
    for (int ask = 0; ask < 5000; ++ask)
        if (const _ReqDataMsg* slot = engine->GetSlot(ask);
            slot != nullptr && slot->nType == type && (window == 0 || slot->hWnd == window)) {
            ++n;
            if (holder != nullptr)
                *holder = slot->hWnd;
        }
    return n;
}

template <class U> U* UnitOf(CMainFrame* frame, const char16_t* name)
{
    CFrameWnd* child = frame->GetActiveFrame();
    auto* doc = child != nullptr ? DYNAMIC_DOWNCAST(CPanehostDoc, child->GetActiveDocument()) : nullptr;
    return doc != nullptr ? dynamic_cast<U*>(doc->GetBaseUnitWnd(name)) : nullptr;
}

} // namespace

class PanelProgramTest : public ProgramFixture
{};

TEST_F(PanelProgramTest, ThePanelTickDetailsAndRankingsFollowQuotesim)
{
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);

    // The start page's panel stands subscribed to the current security.
    auto* panel = UnitOf<CStockQuoteWnd>(frame, u"报价");
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(frame->m_strCurCode, panel->GetCode());

    // A new security: the panel follows it and shows quotesim's figures after a push.
    frame->ExecuteKeyboardCommand(2, MARKET_SH, u"600010", nullptr);
    panel = UnitOf<CStockQuoteWnd>(frame, u"报价");
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(CString(u"600010"), panel->GetCode());
    EXPECT_GE(panel->GetLayoutClass(), 0);
    const quotesim::SimStock* s = server->Market().FindCode(quotesim::SIM_SH, "600010");
    ASSERT_NE(nullptr, s);
    const auto trades = server->Market().Trades(*s, 60);
    server->PushRound();
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] { return panel->IsRecordValid() && panel->GetQuote().latest == trades.back().price; }, 10000));
    EXPECT_FLOAT_EQ(server->Market().PrevClose(*s), (float)panel->GetQuote().prevClose);
    EXPECT_EQ(1, Requests(18, panel->GetSafeHwnd())) << "one standing subscription";

    // The tick details of the analysis page's "逐笔明细" tab load the day of the current security.
    frame->ExecuteKeyboardCommand(32, 0, u"01", nullptr);
    auto* ticks = UnitOf<CStockMingXiWnd>(frame, u"MingXi");
    ASSERT_NE(nullptr, ticks);
    EXPECT_EQ(CString(u"600010"), ticks->GetCode());
    ASSERT_TRUE(qvtest::PumpUntil([&] { return ticks->GetCount() >= (int)trades.size(); }, 10000))
        << ticks->GetCount() << " of " << trades.size();
    EXPECT_EQ((int)(trades.front().price * 1000.0), (int)ticks->GetTick(0).price);
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "PanelProgram_Fenshi");

    // The ranking page: only its main-role unit asks; the reply reaches all nine and the cache.
    frame->ExecuteKeyboardCommand(40, 0, u"81", nullptr);
    CStockRankWnd* units[9] = {};
    for (int i = 0; i < 9; ++i) {
        CString name;
        name.Format(u"排名%d", i + 1);
        units[i] = UnitOf<CStockRankWnd>(frame, name);
        ASSERT_NE(nullptr, units[i]) << i;
    }
    ASSERT_TRUE(qvtest::PumpUntil([&] { return units[8]->GetItem(0).code[0] != 0; }, 10000));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(0, std::memcmp(&units[i]->GetItem(0), frame->m_RankTables[units[i]->GetKind() - 1], sizeof(RANKITEM)))
            << i;
    // quotesim ranks the class asked for: Shanghai A shares on "81".
    ASSERT_EQ(2, units[0]->GetStockType());
    for (int i = 0; i < 9; ++i)
        for (int row = 0; row < RANK_ROWS; ++row)
            if (const RANKITEM& item = units[i]->GetItem(row); item.code[0] != 0) {
                EXPECT_TRUE((int)item.market == MARKET_SH && item.code[0] == '6') << item.code;
            }
    // Data\DpInfo is one folder whatever its spelling on disk.
    bool cached = false;
    const std::string wanted = "rk" + std::to_string(units[0]->GetStockType()) + ".dat";
    for (auto& e : std::filesystem::recursive_directory_iterator(PathOf("Data")))
        cached |= e.path().filename() == wanted && e.file_size() == (uintmax_t)RANK_CACHE_BYTES;
    EXPECT_TRUE(cached);
    HWND holder = 0;
    EXPECT_EQ(1, Requests(17, 0, &holder)) << "main role 0 never requests";
    EXPECT_EQ(units[0]->GetSafeHwnd(), holder);
    qvtest::PumpUntil([] { return false; }, 100);
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "PanelProgram_Rankings");
}
