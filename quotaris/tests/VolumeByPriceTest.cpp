// The volume-by-price unit and the main-force panel: aggregation by price, trades from the
// engine's blocks and pushes, the flow chart's scales, and their pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quotaris/quotes/StockCJFXWnd.h"
#include "quotaris/quotes/StockFenJiaWnd.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/BodyBytes.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/EngineKinds.h"
#include "tickvault/TickvaultContext.h"

namespace {

// SetUp files the test share under this market, and the tests must pass the same value for their
// units to find the record.
const uint16_t SH = 0x4853;

// Builds one trade with the price in thousandths (10500 is 10.5) and the volume in shares.
// Direction 1 is a buy, 2 a sell and 0 unknown; fields not set here stay zero.
FJTRADE Trade(int price, int volume, int direction)
{
    FJTRADE t {};
    t.hour = 10;
    t.price = price;
    t.volume = volume;
    t.direction = (BYTE)direction;
    return t;
}

TEST(PriceLevels, SidesSplitsAndTheOddSharesOfTheSells)
{
    // Five trades at three prices, given out of price order: 10600 gets a sell and a buy, 10500 a
    // buy and an undirected trade, 10400 a single sell.
    const FJTRADE trades[] = {
        Trade(10500, 1000, 1), Trade(10600, 1250, 2), Trade(10500, 301, 0), Trade(10400, 500, 2), Trade(10600, 100, 1),
    };
    std::vector<FJLEVEL> levels;
    BuildPriceLevels(trades, 5, levels);
    ASSERT_EQ(levels.size(), 3u);
    // Highest price first.
    EXPECT_EQ(levels[0].price, 10600.0f);
    EXPECT_EQ(levels[1].price, 10500.0f);
    EXPECT_EQ(levels[2].price, 10400.0f);
    // 1250 shares sold: 12 lots stay sells, 50 shares go to the buys.
    EXPECT_EQ(levels[0].sell, 1200);
    EXPECT_EQ(levels[0].buy, 150);
    // Moving odd shares from one side to the other leaves the sum alone: 1200 + 150 is still the
    // 1250 + 100 that traded.
    EXPECT_EQ(levels[0].total, 1350);
    // No direction: half of 301, rounded down, to the buys; 151 sells leave 51 odd shares.
    EXPECT_EQ(levels[1].buy, 1000 + 150 + 51);
    EXPECT_EQ(levels[1].sell, 100);
    EXPECT_EQ(levels[1].total, 1301);
}

TEST(PriceLevels, SumsSaturateInsteadOfWrapping)
{
    // The true sum is 6000000000. Cut to 32 bits it would read 1705032704, a believable but wrong
    // volume, so the sum has to stop at INT32_MAX and stay there when the third trade is added.
    std::vector<FJTRADE> trades(3, Trade(10000, 2000000000, 1));
    std::vector<FJLEVEL> levels;
    BuildPriceLevels(trades.data(), 3, levels);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].total, INT32_MAX);
    EXPECT_EQ(levels[0].buy, INT32_MAX);
}

// Gives each test a quote store holding one share and a visible host window for the unit under
// test. The store takes the place of the global quote manager, which is how the units reach the
// record that the tests edit through m_rec.
class FlowUnitsTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        CCommonFun::InitCommonFun();
        // The block is the table's head with room for one stock entry behind it, zeroed so that
        // the fields not set below are defined.
        std::vector<BYTE> block(sizeof(tagMarket) + sizeof(tagMarketStock), 0);
        tagMarket* table = reinterpret_cast<tagMarket*>(block.data());
        table->market = SH;
        table->count = 1;
        strncpy(table->Stocks()[0].code, "600000", 10);
        m_quotes.OnMarketTable(table);
        // The manager in place before is kept for TearDown, since m_quotes dies with the fixture
        // and must not stay installed.
        m_old = CTickvaultContext::GetQuoteMng();
        CTickvaultContext::SetQuoteMng(&m_quotes);
        // Entry 0 is the share of the table just taken in, so the market table has to be handed
        // over before this lookup.
        m_rec = m_quotes.FindRecord(SH, 0);
        ASSERT_NE(m_rec, nullptr);
        strncpy(m_rec->name, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", sizeof(m_rec->name));
        m_rec->prevClose = 10.5f;
        m_rec->open = 10.5f;
        m_rec->latest = 10.6f;
        m_rec->volume = 20000; // shares
        ASSERT_TRUE(m_host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, 0, 0, 900, 400, 0, 0));
    }
    void TearDown() override
    {
        // The window goes while the test's store is still installed, so nothing that runs during
        // its destruction meets a different quote manager.
        m_host.DestroyWindow();
        CTickvaultContext::SetQuoteMng(m_old);
        AppTest::TearDown();
    }
    CMainFrameQuotes m_quotes;
    CQuoteMng* m_old = nullptr;
    // Not owned: it points at the live record inside m_quotes. Writing through it imitates a quote
    // update, and a batch handled by m_quotes shows up in it.
    QUOTEREC* m_rec = nullptr;
    CWnd m_host;
};

// The engine's block of a day's trades: 27-byte head (count at 23), 28-byte records.
std::string DayBlock(const std::vector<std::tuple<int, float, float, int>>& trades)
{
    std::string b(27, '\0');
    b[0] = 5;
    b[2] = 1;
    tv::PutI32(&b[23], (int32_t)trades.size());
    // Each record holds the time at 0, the price at 12, the day's cumulative lots at 16 and the
    // direction at 26; the other bytes stay zero. Six trades make 27 + 6 * 28 = 195 bytes.
    for (const auto& [hhmmss, price, cumulative, direction] : trades) {
        std::string r(28, '\0');
        tv::PutI32(&r[0], (int32_t)tv::LocalSeconds(20260105, hhmmss));
        float p = price, c = cumulative;
        std::memcpy(&r[12], &p, 4);
        std::memcpy(&r[16], &c, 4);
        r[26] = (char)direction;
        b += r;
    }
    return b;
}

// Setting the flag in the constructor makes it hold before the window is created and the first
// trades arrive.
struct ShownFenJia : CStockFenJiaWnd
{
    ShownFenJia() { m_bShowInFrame = true; }
};

TEST_F(FlowUnitsTest, ADayOfTradesSkipsLeadingZeroPricesAndAFallingTotalCountsNothing)
{
    ShownFenJia unit;
    // The qualified name picks the plain window Create with an explicit class and rectangle,
    // whatever Create the unit classes declare themselves.
    ASSERT_TRUE(
        unit.CWnd::Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &m_host, 1));
    unit.SetStock(SH, u"600000");
    const std::string day = DayBlock({{93000, 0.0f, 0, 0},
                                      {93001, 0.0f, 0, 0},
                                      {93100, 10.5f, 10, 1},
                                      {93200, 10.6f, 25, 2},
                                      {93300, 10.6f, 24, 2}, // the total fell: nothing traded
                                      {93400, 10.4f, 40, 0}});
    EXPECT_EQ(unit.OnTrades(reinterpret_cast<const BYTE*>(day.data()), (long long)day.size()), 0);
    ASSERT_EQ(unit.GetTradeCount(), 4);
    std::vector<int32_t> volumes;
    for (const FJTRADE& t : unit.GetTrades())
        volumes.push_back(int32_t {t.volume});
    // Volumes are differences of the cumulative lots, in shares: 10 gives 1000, 25 - 10 gives
    // 1500, and the fall to 24 gives 0. The last trade counts from the lower total, 40 - 24 = 16
    // lots, not from the highest one seen.
    EXPECT_EQ(volumes, (std::vector<int32_t> {1000, 1500, 0, 1600}));
    // Four trades but three prices: the trade without volume shares 10.6 with the one before it.
    ASSERT_EQ(unit.GetLevels().size(), 3u);

    // A block one byte short is dropped and the day stays.
    EXPECT_EQ(unit.OnTrades(reinterpret_cast<const BYTE*>(day.data()), (long long)day.size() - 1), -1);
    EXPECT_EQ(unit.GetTradeCount(), 4);

    // The pushed quote adds its latest trade.
    m_rec->time = (int32_t)tv::LocalSeconds(20260105, 93500);
    m_rec->curVolume = 800;
    m_rec->direction = 1;
    m_rec->latest = 10.7f;
    // The notice carries no trade itself. Price, volume and direction are read from the quote
    // record, which is why the record is filled in before the call.
    const BYTE notice[7] = {5, 0, 3, 0, 0, 0, 0};
    EXPECT_EQ(unit.OnTrades(notice, 7), 0);
    ASSERT_EQ(unit.GetTradeCount(), 5);
    // The pushed 10.7 is above the day's prices so far, so it opens a new level at the front.
    const float top = unit.GetLevels().front().price;
    EXPECT_EQ(top, 10700.0f);
    // Without a direction the push adds nothing.
    m_rec->direction = 0;
    EXPECT_EQ(unit.OnTrades(notice, 7), -1);
    EXPECT_EQ(unit.GetTradeCount(), 5);

    unit.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    qvtest::SaveWindowPng(unit.m_hWnd, "volume_by_price");

    UNIT_SETSTOCK other;
    other.nMarket = SH;
    other.strCode = u"600000";
    // Market and code are the ones already shown; the command must clear the trades even so.
    unit.ProcessCommand(UCMD_SETSTOCK, (LPARAM)&other);
    EXPECT_EQ(unit.GetTradeCount(), 0) << "a security set afresh starts empty";
    // Starts at a value the query does not return here, so the 0 checked below must have been
    // written by the unit.
    BYTE state = 9;
    EXPECT_EQ(unit.ProcessCommand(UCMD_QUERYSTATE, (LPARAM)&state), 1);
    EXPECT_EQ(state, 0);
    unit.DestroyWindow();
}

// A standard quote record (56 bytes) of the frame's batches, written from the wire table: the
// volume in lots at +28.
std::string StandardBatch(int32_t time, float prevClose, float latest, float lots)
{
    std::string b(9 + 56, '\0');
    tv::PutU16(&b[0], 0x2203);
    b[2] = 1;
    tv::PutU16(&b[7], 1);
    char* r = &b[9];
    tv::PutU16(r, SH);
    tv::PutI32(r + 4, time);
    // Seven floats from +8 put the lots, the sixth, at 8 + 5 * 4 = 28. The last one is the amount:
    // 93 lots at 10.6 make 93 * 100 * 10.6 = 98580.
    const float figures[] = {prevClose, latest, latest, latest, latest, lots, lots * 100 * latest};
    std::memcpy(r + 8, figures, sizeof(figures));
    return b;
}

TEST_F(FlowUnitsTest, ALevelsShareIsOfTheDaysVolumeAsTheFrameKeepsIt)
{
    ShownFenJia unit;
    ASSERT_TRUE(
        unit.CWnd::Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &m_host, 1));
    // With no volume at the moment the unit copies the record, a share worked out from that copy
    // could not come to 100 percent.
    m_rec->volume = 0;
    unit.SetStock(SH, u"600000");
    // The frame learns of the day's 93 lots after the unit took its copy of the record.
    const std::string batch = StandardBatch((int32_t)tv::LocalSeconds(20260105, 100000), 10.5f, 10.6f, 93);
    m_quotes.OnEngineData(NOTIFY_LISTDATA, reinterpret_cast<const BYTE*>(batch.data()), (long long)batch.size());
    ASSERT_EQ(m_rec->volume, 9300u);
    // All 93 lots traded at one price: that level holds the whole day.
    const std::string day = DayBlock({{93100, 10.6f, 40, 1}, {95900, 10.6f, 93, 2}});
    ASSERT_EQ(unit.OnTrades(reinterpret_cast<const BYTE*>(day.data()), (long long)day.size()), 0);
    ASSERT_EQ(unit.GetLevels().size(), 1u);
    // The lots 40 and 93 - 40 = 53 fall on one price: 4000 + 5300 = 9300 shares, the same as the
    // frame's volume for the day.
    EXPECT_EQ(unit.GetLevels()[0].total, 9300);
    EXPECT_DOUBLE_EQ(unit.LevelShare(unit.GetLevels()[0]), 100.0);
    unit.DestroyWindow();
}

TEST(FlowChartScale, TheAxisTopAndTicksFollowTheLargestValue)
{
    struct Case
    {
        double largest, top, step;
        bool thousands;
    } cases[] = {
        {0, 40, 10, false},       {1, 4, 1, false},         {500, 800, 200, false},
        {40000, 48000, 12, true}, {36001, 40000, 10, true},
    };
    // In these cases the top is four steps up. With thousands set the step is given in thousands
    // while the top stays in full units: 4 * 12 * 1000 = 48000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        CFlowBarChart chart(0);
        // The largest value is not the first one, so the scale has to come from a search through
        // the six.
        const double values[6] = {0, c.largest, 0, 0, 0, 0};
        chart.SetValues(values);
        double top = 0, step = 0;
        bool thousands = false;
        chart.CalcScale(top, step, thousands);
        EXPECT_DOUBLE_EQ(top, c.top);
        EXPECT_DOUBLE_EQ(step, c.step);
        EXPECT_EQ(thousands, c.thousands);
    }
}

struct ShownCJFX : CStockCJFXWnd
{
    ShownCJFX() { m_bShowInFrame = true; }
};

TEST_F(FlowUnitsTest, TheMainForcePanelReadsTheFlowFieldsInLotsAndZeroesWithoutAnOpen)
{
    // Amount and volume alternate, three pairs for money in and then three for money out. The
    // first pair, 5000000 and 120000 shares, becomes value 6 as it stands and value 0 as 1200
    // lots.
    const int32_t fields[12] = {5000000, 120000, 3000000, 80000, 1000000, 40000,
                                4000000, 100000, 3500000, 90000, 2000000, 60000};
    std::memcpy(m_rec->panelBlock, fields, sizeof(fields));
    m_rec->time = (int32_t)tv::LocalSeconds(20260105, 101500);
    ShownCJFX unit;
    ASSERT_TRUE(
        unit.CWnd::Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 700, 360), &m_host, 2));
    UNIT_SETSTOCK stock;
    stock.nMarket = SH;
    stock.strCode = u"600000";
    EXPECT_EQ(unit.ProcessCommand(UCMD_SETSTOCK, (LPARAM)&stock), 1);
    ASSERT_TRUE(unit.IsReady());
    // Volumes: institutions, private, retail in, then out, in lots; amounts as they stand.
    const int32_t expected[12] = {1200, 800, 400, 1000, 900, 600, 5000000, 3000000, 1000000, 4000000, 3500000, 2000000};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(unit.GetValues()[i], expected[i]) << i;
    unit.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    qvtest::SaveWindowPng(unit.m_hWnd, "main_force_panel");

    // The flow fields in the record keep their figures, so the zeros expected below can come just
    // from the missing opening price.
    m_rec->open = 0;
    unit.OnEngineData(REQTYPE_QUOTE_CHANGES, 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(unit.GetValues()[i], 0) << i;
    unit.DestroyWindow();
}

} // namespace
