// Every figure on screen against quotesim's seeded market: for a known share and for the Shanghai
// index, the list row, the quote panel, the volume-by-price unit, the tick details and the status
// bar show what the test works out from quotesim's generated trades and finance table by the
// formulas of the frame's records (a lot is 100 shares; ratios are shown as percentages).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "panehost/PanehostDoc.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Sync.h"
#include "quotaris/quotes/StockCJFXWnd.h"
#include "quotaris/quotes/StockFenJiaWnd.h"
#include "quotaris/quotes/StockListWnd.h"
#include "quotaris/quotes/StockMingXiWnd.h"
#include "quotaris/quotes/StockQuoteWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/BoardRecords.h"
#include "tickvault/BodyBytes.h"
#include "tools/quotesim/market/SimDownloads.h"

namespace {

template <class U> U* UnitOf(CMainFrame* frame, const char16_t* name)
{
    CFrameWnd* child = frame->GetActiveFrame();
    auto* doc = child != nullptr ? DYNAMIC_DOWNCAST(CPanehostDoc, child->GetActiveDocument()) : nullptr;
    return doc != nullptr ? dynamic_cast<U*>(doc->GetBaseUnitWnd(name)) : nullptr;
}

CStockListWnd* FindList(CWnd* root)
{
    for (CWnd* w = root != nullptr ? root->GetWindow(GW_CHILD) : nullptr; w != nullptr; w = w->GetWindow(GW_HWNDNEXT)) {
        if (auto* list = DYNAMIC_DOWNCAST(CStockListWnd, CWnd::FromHandlePermanent(w->GetSafeHwnd())))
            if (list->IsWindowVisible())
                return list;
        if (CStockListWnd* inner = FindList(w))
            return inner;
    }
    return nullptr;
}

// The number the panel paints beside a label (the first number cell of the label's row that
// starts where the label does), or NaN.
double PanelValue(CStockQuoteWnd* panel, int band, const char16_t* label)
{
    std::vector<CStockQuoteWnd::Cell> cells;
    panel->CollectCells(band, cells);
    for (size_t i = 0; i < cells.size(); ++i)
        if (!cells[i].number && cells[i].align == DT_LEFT && cells[i].text == CString(label))
            for (size_t j = i + 1; j < cells.size(); ++j)
                if (cells[j].number && cells[j].rect.top == cells[i].rect.top &&
                    std::abs(cells[j].rect.left - cells[i].rect.left) <= 2)
                    return cells[j].value;
    return std::nan("");
}

// What quotesim's market says of one security at a minute, by the records' formulas.
struct Expected
{
    double prev = 0, latest = 0, high = 0, low = 0, lots = 0, amount = 0, outerLots = 0, innerLots = 0;
    double avgShares = 0; // per trading minute (242 a session) of the five days before
};

Expected Work(const quotesim::SimMarket& market, const quotesim::SimStock& s, int minute)
{
    Expected e;
    const auto trades = market.Trades(s, minute);
    e.prev = market.PrevClose(s);
    e.latest = trades.back().price;
    e.high = e.low = trades.front().price;
    double last = 0;
    for (const quotesim::SimTrade& t : trades) {
        e.high = std::max<double>(e.high, t.price);
        e.low = std::min<double>(e.low, t.price);
        (t.direction == 1 ? e.outerLots : e.innerLots) += t.volume - last;
        last = t.volume;
    }
    e.lots = trades.back().volume;
    e.amount = trades.back().amount;
    const auto& days = market.DayBars(s);
    double five = 0;
    for (size_t d = days.size() - 5; d < days.size(); ++d)
        five += days[d].volume;
    e.avgShares = std::floor(five * 100 / 1210);
    return e;
}

int UnpackDate(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    if (u <= 99991231u)
        return v;
    return static_cast<int>((u >> 20) * 10000 + ((u >> 16) & 0xF) * 100 + ((u >> 11) & 0x1F));
}

} // namespace

class FiguresProgramTest : public ProgramFixture
{};

TEST_F(FiguresProgramTest, EveryShownFigureOfAShareAndTheShanghaiIndexComesFromTheMarket)
{
    // quotesim's finance table where the after-hours download leaves it.
    std::filesystem::create_directories(PathOf("Data/FinData"));
    {
        const std::string fin = quotesim::FinListFile(server->Market());
        std::ofstream(PathOf("Data/FinData/finlist.dat"), std::ios::binary)
            .write(fin.data(), (std::streamsize)fin.size());
    }
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);

    const quotesim::SimMarket& market = server->Market();
    const quotesim::SimStock* share = market.FindCode(quotesim::SIM_SH, "600010");
    const quotesim::SimStock* index = market.FindCode(quotesim::SIM_SH, "000001");
    ASSERT_TRUE(share != nullptr && index != nullptr);
    const Expected e = Work(market, *share, 60);
    // The minute of 10:30:30 is the 61st of the session: the volume ratio's divisor.
    const double volumeRatio = e.lots * 100 / (61 * e.avgShares);
    float floatShares = 0; // thousands
    {
        const std::string fin = quotesim::FinListFile(market);
        for (size_t at = 4; at + sizeof(KEYFINANCEDATA) <= fin.size(); at += sizeof(KEYFINANCEDATA)) {
            KEYFINANCEDATA r;
            std::memcpy(&r, fin.data() + at, sizeof r);
            if (r.market == share->market && std::string(r.code, strnlen(r.code, sizeof r.code)) == share->code)
                floatShares = r.floatShares;
        }
    }
    ASSERT_GT(floatShares, 0.0f);
    const double turnover = e.lots * 100 * 100 / (floatShares * 1000.0);
    EXPECT_GT(turnover, 0.01);
    EXPECT_LT(turnover, 20.0);

    // The list row of 上证A股 after a round of pushes.
    frame->SendMessage(WM_COMMAND, ID_QUOTES_SH_A, 0);
    qvtest::PumpMessages();
    CStockListWnd* list = FindList(frame->MDIGetActive());
    ASSERT_NE(nullptr, list);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return server->ListSubscriptionCount() > 0; }, 5000));
    server->PushRound();
    CStockListBodyItem* row = list->GetList().GetRows()->GetHashItem(u"18515.600010");
    ASSERT_NE(nullptr, row);
    auto cell = [&](int c) { return row->m_pSubItems->m_cells[c]->GetValue(); };
    ASSERT_TRUE(qvtest::PumpUntil([&] { return cell(13) == e.lots && cell(19) + cell(20) == e.lots; }, 10000))
        << cell(13) << " lots, " << cell(19) << " outer, " << cell(20) << " inner";
    EXPECT_NEAR(e.latest, cell(3), 1e-4);                           // 现价
    EXPECT_NEAR((e.latest - e.prev) / e.prev * 100, cell(4), 1e-3); // 涨幅
    EXPECT_NEAR(e.latest - e.prev, cell(5), 1e-4);                  // 涨跌
    EXPECT_NEAR(turnover, cell(6), 1e-3);                           // 换手
    EXPECT_NEAR(e.amount / 10000, cell(14), e.amount * 1e-6);       // 金额 (万)
    EXPECT_NEAR((e.high - e.low) / e.prev * 100, cell(16), 1e-3);   // 振幅
    EXPECT_EQ(e.outerLots, cell(19));                               // 外盘
    EXPECT_EQ(e.innerLots, cell(20));                               // 内盘

    // The quote panel of the share.
    frame->ExecuteKeyboardCommand(2, MARKET_SH, u"600010", nullptr);
    auto* panel = UnitOf<CStockQuoteWnd>(frame, u"报价");
    ASSERT_NE(nullptr, panel);
    server->PushRound();
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] {
            panel->Invalidate();
            return panel->IsRecordValid() && PanelValue(panel, 4, u"总手") == e.lots &&
                   PanelValue(panel, 4, u"外盘") == e.outerLots;
        },
        10000))
        << PanelValue(panel, 4, u"总手") << " " << PanelValue(panel, 4, u"外盘");
    EXPECT_NEAR(e.latest, PanelValue(panel, 4, u"现价"), 1e-4);
    EXPECT_NEAR(e.latest - e.prev, PanelValue(panel, 4, u"涨跌"), 1e-4);
    EXPECT_NEAR((e.latest - e.prev) / e.prev * 100, PanelValue(panel, 4, u"涨幅"), 1e-3);
    EXPECT_NEAR(e.high, PanelValue(panel, 4, u"最高"), 1e-4);
    EXPECT_NEAR(e.low, PanelValue(panel, 4, u"最低"), 1e-4);
    EXPECT_EQ(e.innerLots, PanelValue(panel, 4, u"内盘"));
    EXPECT_NEAR(volumeRatio, PanelValue(panel, 4, u"量比"), 1e-3);
    EXPECT_GT(volumeRatio, 0.2);
    EXPECT_LT(volumeRatio, 5.0);
    EXPECT_NEAR(turnover, PanelValue(panel, 5, u"换手率"), 1e-3);

    // The volume-by-price unit: the levels hold the day's lots, their shares add up to the day.
    frame->OpenPageTab(u"个股分析", u"分价成交");
    auto* fenjia = UnitOf<CStockFenJiaWnd>(frame, u"FenJia");
    ASSERT_NE(nullptr, fenjia);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return fenjia->GetTradeCount() > 0; }, 10000));
    double shares = 0, percent = 0;
    for (const FJLEVEL& level : fenjia->GetLevels()) {
        shares += level.total;
        percent += fenjia->LevelShare(level);
    }
    EXPECT_EQ(e.lots * 100, shares);
    EXPECT_NEAR(100.0, percent, 1e-6);
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "FiguresProgram_FenJia");

    // The tick details of the analysis page's "逐笔明细" tab: the day's trades at quotesim's prices.
    frame->ExecuteKeyboardCommand(32, 0, u"01", nullptr);
    auto* ticks = UnitOf<CStockMingXiWnd>(frame, u"MingXi");
    ASSERT_NE(nullptr, ticks);
    const auto trades = market.Trades(*share, 60);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return ticks->GetCount() >= (int)trades.size(); }, 10000));
    EXPECT_NEAR(trades.back().price * 1000.0, (double)ticks->GetTick(ticks->GetCount() - 1).price, 1.0);

    // The Shanghai index: its panel's summaries of the market, and the status bar.
    const Expected x = Work(market, *index, 60);
    frame->ExecuteKeyboardCommand(2, MARKET_SH, u"000001", nullptr);
    panel = UnitOf<CStockQuoteWnd>(frame, u"报价");
    if (panel == nullptr) {
        frame->OnPanehostOpen(u"FENSHI");
        panel = UnitOf<CStockQuoteWnd>(frame, u"RIGHTQUOTE");
    }
    ASSERT_NE(nullptr, panel);
    ASSERT_EQ(CStockQuoteWnd::LAYOUT_INDEX, panel->GetLayoutClass());
    int rising = 0, flat = 0, falling = 0, aRising = 0;
    double aAmount = 0;
    // 沪市 counts Shanghai's securities; the A股 row is the 沪深A股 list, both markets. Without a
    // previous close a security has no change: flat.
    for (uint16_t m : {quotesim::SIM_SH, quotesim::SIM_SZ})
        for (const quotesim::SimStock& s : market.Stocks(m)) {
            if (s.kind == 0)
                continue;
            const auto t = market.Trades(s, 60);
            const float prev = market.PrevClose(s);
            const float latest = t.empty() ? prev : t.back().price;
            const bool up = prev > 0 && latest > prev, down = prev > 0 && latest < prev;
            if (m == quotesim::SIM_SH)
                (up ? rising : down ? falling : flat) += 1;
            if (s.kind == 1) {
                aRising += up;
                aAmount += t.empty() ? 0 : t.back().amount;
            }
        }
    server->PushRound();
    auto summary = [&](int column) {
        std::vector<CStockQuoteWnd::Cell> cells;
        panel->CollectCells(1, cells);
        int k = 0;
        for (const CStockQuoteWnd::Cell& c : cells)
            if (c.align == DT_RIGHT && ++k == column)
                return QvToUtf8(c.text);
        return std::string();
    };
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] {
            panel->Invalidate();
            return panel->IsRecordValid() && summary(1) == std::to_string(rising);
        },
        10000))
        << summary(1) << " rising shown, " << rising << " in the market";
    EXPECT_EQ(std::to_string(flat), summary(2));
    EXPECT_EQ(std::to_string(falling), summary(3));
    {
        // The A股 row: its label, then rising, flat, falling and 总额(亿).
        std::vector<CStockQuoteWnd::Cell> cells;
        panel->CollectCells(4, cells);
        size_t at = cells.size();
        for (size_t i = 0; i < cells.size(); ++i)
            if (!cells[i].number && cells[i].text == CString(u"A股"))
                at = i;
        ASSERT_LT(at + 4, cells.size());
        EXPECT_EQ(aRising, cells[at + 1].value);
        EXPECT_NEAR(aAmount / 1e8, cells[at + 4].value, 1e-6);
    }
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "FiguresProgram_Index");

    const CStatusWnd::IndexGroup& group = frame->GetStatusBar().m_groups[0];
    ASSERT_NE(nullptr, group.pRecord);
    EXPECT_NEAR(x.latest, group.pRecord->latest, 1e-2);
    EXPECT_NEAR(x.prev, group.pRecord->prevClose, 1e-2);
    EXPECT_NEAR((x.latest - x.prev) / x.prev, group.pRecord->changeRatio, 1e-6);
    EXPECT_NEAR(x.amount / 1e8, group.pRecord->amount / 1e8, 1e-3);

    // The status bar's day bars of the index: from a month back to the session day.
    bool asked = false;
    for (const quotesim::Request& r : sim->Requests())
        if (r.type == 0x2501 && r.body.size() >= 21 && tv::GetU16(r.body.data() + 7) == index->market &&
            (int16_t)tv::GetU16(r.body.data() + 9) == index->index) {
            asked = true;
            const int from = UnpackDate(tv::GetI32(r.body.data() + 13));
            const int to = UnpackDate(tv::GetI32(r.body.data() + 17));
            EXPECT_EQ(market.Date(), to);
            EXPECT_LT(from, to);
            EXPECT_GT(from, quotesim::SimMarket::AddTradingDays(to, -40)); // about a month back
        }
    EXPECT_TRUE(asked);
}

// The quote panel's standing request keeps the share's live snapshots in the trace store from the
// moment the program runs; the volume-by-price unit opened afterwards still shows every price of
// the day, as the server's snapshots since the open make them.
TEST_F(FiguresProgramTest, VolumeByPriceShowsTheWholeDayAfterLiveSnapshotsWereStored)
{
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);
    const quotesim::SimMarket& market = server->Market();
    const quotesim::SimStock* share = market.FindCode(quotesim::SIM_SH, "600010");
    ASSERT_NE(nullptr, share);
    int position = 0;
    while (market.Stocks(share->market)[(size_t)position].code != share->code)
        ++position;

    // The levels the day's snapshots make: each snapshot's lots since the one before, at its price.
    std::map<int, double> expected; // price x 1000 -> shares
    double dayShares = 0, last = 0;
    for (const quotesim::SimTrade& t : market.Snapshots(*share, 60)) {
        if (t.price == 0.0f)
            continue;
        expected[(int)std::lround(t.price * 1000.0)] += (t.volume - last) * 100;
        dayShares += (t.volume - last) * 100;
        last = t.volume;
    }
    ASSERT_GT(expected.size(), 3u);
    EXPECT_EQ(market.Trades(*share, 60).back().volume * 100.0, dayShares);

    frame->ExecuteKeyboardCommand(2, MARKET_SH, u"600010", nullptr);
    auto* panel = UnitOf<CStockQuoteWnd>(frame, u"报价");
    ASSERT_NE(nullptr, panel);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return panel->IsRecordValid(); }, 10000));
    // Full batches carrying the share, one a minute: live snapshots of the minutes before 10:31.
    for (int minute = 54; minute <= 60; ++minute)
        sim->Push(0x2201, server->FullBatch(share->market, minute, position, 1));
    qvtest::PumpUntil([] { return false; }, 1500);

    // The share's intraday page opened again: its chart asks for the order book anew.
    frame->ExecuteKeyboardCommand(2, MARKET_SH, u"600000", nullptr);
    qvtest::PumpMessages();
    frame->ExecuteKeyboardCommand(2, MARKET_SH, u"600010", nullptr);
    qvtest::PumpMessages();

    frame->OpenPageTab(u"个股分析", u"分价成交");
    auto* fenjia = UnitOf<CStockFenJiaWnd>(frame, u"FenJia");
    ASSERT_NE(nullptr, fenjia);
    auto shown = [&] {
        std::map<int, double> levels;
        for (const FJLEVEL& level : fenjia->GetLevels())
            levels[(int)std::lround(level.price)] += level.total;
        return levels;
    };
    EXPECT_TRUE(qvtest::PumpUntil([&] { return shown() == expected; }, 10000))
        << shown().size() << " levels shown, " << expected.size() << " prices traded in the day";
    double percent = 0;
    for (const FJLEVEL& level : fenjia->GetLevels())
        percent += fenjia->LevelShare(level);
    EXPECT_NEAR(100.0, percent, 1e-6);
}

// The market's batches arrive in turns (full records every fifth round, short ones between) while
// the session's minutes pass: after each, every record of the frame's tables adds up (outer +
// inner = volume, low <= latest <= high), and an index whose previous close is not known yet (a
// short record ahead of any full or standard one) shows no change rather than its whole price.
TEST_F(FiguresProgramTest, EveryBatchLeavesTheRecordsAddingUpAndAnUnknownCloseShowsNoChange)
{
    CMainFrame* frame = qvtest::StartAsGuest();
    ASSERT_NE(nullptr, frame);
    const quotesim::SimMarket& market = server->Market();
    const quotesim::SimStock* share = market.FindCode(quotesim::SIM_SH, "600010");
    const quotesim::SimStock* index = market.FindCode(quotesim::SIM_SH, "000001");
    ASSERT_TRUE(share != nullptr && index != nullptr);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return frame->FindRecord(share->market, share->index) != nullptr; }, 10000));
    QUOTEREC* shareRec = frame->FindRecord(share->market, share->index);
    QUOTEREC* indexRec = frame->FindRecord(index->market, index->index);
    ASSERT_NE(nullptr, indexRec);
    ASSERT_EQ(indexRec, frame->GetStatusBar().m_groups[0].pRecord);

    auto addsUp = [&](int minute, const char* batch) {
        int checked = 0;
        for (uint16_t m : {quotesim::SIM_SH, quotesim::SIM_SZ})
            for (const quotesim::SimStock& s : market.Stocks(m)) {
                const QUOTEREC* r = frame->FindRecord(s.market, s.index);
                if (r == nullptr)
                    continue;
                ++checked;
                EXPECT_EQ((int64_t)r->volume, (int64_t)r->outerVolume + r->innerVolume)
                    << s.code << " at minute " << minute << " after a " << batch << " batch";
                if (r->latest > 0) {
                    EXPECT_TRUE(r->low <= r->latest && r->latest <= r->high)
                        << s.code << " " << r->low << " <= " << r->latest << " <= " << r->high << " at minute "
                        << minute << " after a " << batch << " batch";
                }
            }
        EXPECT_GT(checked, 100);
    };
    // Waits until the share's record holds the pushed minute's volume, then a little more for the
    // second market's batch.
    auto apply = [&](uint16_t type, int minute, bool full) {
        for (uint16_t m : {quotesim::SIM_SH, quotesim::SIM_SZ})
            sim->Push(type, full ? server->FullBatch(m, minute, 0, -1) : server->ShortBatch(m, minute, 0, -1));
        const double lots = market.Trades(*share, minute).back().volume;
        ASSERT_TRUE(qvtest::PumpUntil([&] { return shareRec->volume == (uint32_t)(lots * 100); }, 10000))
            << shareRec->volume << " shares held, " << lots << " lots pushed at minute " << minute;
        qvtest::PumpUntil([] { return false; }, 200);
    };

    // An index record before its previous close is known, then a short batch: no change shown.
    indexRec->prevClose = 0;
    apply(0x2202, 50, false);
    const double indexLatest = market.Trades(*index, 50).back().price;
    EXPECT_NEAR(indexLatest, indexRec->latest, 1e-2);
    double change = -1, percent = -1;
    EXPECT_FALSE(CStatusWnd::IndexChange(*indexRec, change, percent));
    EXPECT_EQ(0.0, change);
    EXPECT_EQ(0.0f, indexRec->change);
    addsUp(50, "short");

    // Minutes pass with short and full batches in turn.
    for (int minute = 51; minute <= 58; ++minute) {
        const bool full = minute % 3 == 0;
        apply(full ? 0x2201 : 0x2202, minute, full);
        addsUp(minute, full ? "full" : "short");
    }
    // The full batches carried the close: the bar shows the change by quotesim's figures.
    const double prev = market.PrevClose(*index), latest = market.Trades(*index, 58).back().price;
    ASSERT_TRUE(CStatusWnd::IndexChange(*indexRec, change, percent));
    EXPECT_NEAR(latest - prev, change, 1e-2);
    EXPECT_NEAR((latest - prev) / prev * 100, percent, 1e-3);
}

namespace {

// A trace push (new snapshots of a security whose book was asked for), as the server sends it:
// type, status, ask index, the security, a count and 28-byte records.
std::string TraceBody(const quotesim::SimStock& s, const std::vector<quotesim::SimTrade>& snaps)
{
    std::string b;
    auto put = [&b](const void* p, size_t n) { b.append(static_cast<const char*>(p), n); };
    const uint16_t type = 0x2704;
    const uint8_t status = 1;
    const int32_t ask = 0, count = (int32_t)snaps.size();
    put(&type, 2);
    put(&status, 1);
    put(&ask, 4);
    put(&s.market, 2);
    put(&s.index, 2);
    put(&count, 4);
    for (const quotesim::SimTrade& t : snaps) {
        const uint8_t pad = 0;
        put(&t.time, 4);
        put(&t.bidVolume, 4);
        put(&t.askVolume, 4);
        put(&t.price, 4);
        put(&t.volume, 4);
        put(&t.amount, 4);
        put(&t.deals, 2);
        put(&t.direction, 1);
        put(&pad, 1);
    }
    return b;
}

CStockQuoteWnd* IndexPanel(CMainFrame* frame)
{
    for (const char16_t* name : {u"报价", u"RIGHTQUOTE"})
        if (auto* panel = UnitOf<CStockQuoteWnd>(frame, name))
            return panel;
    return nullptr;
}

// The right-aligned texts of the index panel's summary band: rising, flat, falling.
std::string SummaryText(CStockQuoteWnd* panel, int column)
{
    std::vector<CStockQuoteWnd::Cell> cells;
    panel->CollectCells(1, cells);
    int k = 0;
    for (const CStockQuoteWnd::Cell& c : cells)
        if (c.align == DT_RIGHT && ++k == column)
            return QvToUtf8(c.text);
    return std::string();
}

// Rising, flat and falling of quotesim's securities at a minute (no previous close: flat), with
// the amount, over one market (or both, market 0) and one kind (-1: all but the indexes).
struct Counts
{
    int rising = 0, flat = 0, falling = 0;
    double amount = 0;
};
Counts CountMarket(const quotesim::SimMarket& market, uint16_t only, int kind, int minute)
{
    Counts c;
    for (uint16_t m : {quotesim::SIM_SH, quotesim::SIM_SZ})
        for (const quotesim::SimStock& s : market.Stocks(m)) {
            if (s.kind == 0 || (only != 0 && m != only) || (kind >= 0 && s.kind != kind))
                continue;
            const auto t = market.Trades(s, minute);
            const float prev = market.PrevClose(s);
            const float latest = t.empty() ? prev : t.back().price;
            (prev > 0 && latest > prev ? c.rising : prev > 0 && latest < prev ? c.falling : c.flat) += 1;
            c.amount += t.empty() ? 0 : t.back().amount;
        }
    return c;
}

} // namespace

// The first seconds after a logon in a fresh program folder, before quotesim pushes anything but
// the logon's own first round: that round reaches every index record although the loading window
// loads the (absent) stored lists meanwhile, and no record turns the day's volume into one trade;
// the status bar's 上证 group shows its change. The start page's quote panel shows the share's
// 外盘/内盘 as quotesim's frames carry them, and, once the page's K-line has stored the day bars
// (which set the average minute volume) and a short batch of the next minute came, 量比 by the
// five days' average in shares.
TEST_F(FiguresProgramTest, TheFirstSecondsAfterALogonInAFreshFolder)
{
    ASSERT_FALSE(std::filesystem::exists(PathOf("Data/List/sh.dat")));
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);
    const quotesim::SimMarket& market = server->Market();
    // The logon's first round: quotesim's first push after the logon carries it.
    server->PushRound();

    // Every index of both markets from the logon's round.
    for (uint16_t m : {quotesim::SIM_SH, quotesim::SIM_SZ})
        for (const quotesim::SimStock& s : market.Stocks(m)) {
            if (s.kind != 0)
                continue;
            SCOPED_TRACE(s.code);
            const Expected x = Work(market, s, 60);
            QUOTEREC* r = nullptr;
            ASSERT_TRUE(qvtest::PumpUntil(
                [&] {
                    r = frame->FindRecord(s.market, s.index);
                    return r != nullptr && r->prevClose != 0.0f;
                },
                5000));
            EXPECT_NEAR(x.prev, r->prevClose, 1e-2);
            EXPECT_NEAR(x.latest, r->latest, 1e-2);
            EXPECT_NEAR(x.high, r->high, 1e-2);
            EXPECT_NEAR(x.low, r->low, 1e-2);
            EXPECT_NEAR((x.latest - x.prev) / x.prev, r->changeRatio, 1e-6);
            EXPECT_EQ(0, r->curVolume) << "the day's volume is no trade";
        }
    const quotesim::SimStock* index = market.FindCode(quotesim::SIM_SH, "000001");
    const Expected x = Work(market, *index, 60);
    double change = 0, percent = 0;
    const CStatusWnd::IndexGroup& group = frame->GetStatusBar().m_groups[0];
    ASSERT_NE(nullptr, group.pRecord);
    EXPECT_TRUE(CStatusWnd::IndexChange(*group.pRecord, change, percent));
    EXPECT_NEAR(x.latest - x.prev, change, 1e-2);
    EXPECT_NEAR((x.latest - x.prev) / x.prev * 100, percent, 1e-3);

    // The start page's quote panel and its share.
    auto* panel = UnitOf<CStockQuoteWnd>(frame, u"报价");
    ASSERT_NE(nullptr, panel);
    const quotesim::SimStock* share = market.FindCode(panel->GetMarket(), QvToUtf8(panel->GetCode()));
    ASSERT_NE(nullptr, share);
    ASSERT_NE(0, share->kind);
    SCOPED_TRACE(share->code);
    const Expected e = Work(market, *share, 60);
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] {
            panel->Invalidate();
            return panel->IsRecordValid() && PanelValue(panel, 4, u"外盘") == e.outerLots &&
                   PanelValue(panel, 4, u"内盘") == e.innerLots;
        },
        5000))
        << PanelValue(panel, 4, u"外盘") << "/" << PanelValue(panel, 4, u"内盘") << " shown, " << e.outerLots << "/"
        << e.innerLots << " sent";

    // The K-line's day bars stored, a short batch of minute 61.
    const std::string folder = share->market == quotesim::SIM_SH ? "Sh" : "Sz";
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] { return std::filesystem::exists(PathOf("Data/Day/" + folder + "/" + share->code + ".dat")); }, 10000));
    qvtest::PumpUntil([] { return false; }, 300);
    sim->Push(0x2202, server->ShortBatch(share->market, 61, 0, -1));
    const Expected e61 = Work(market, *share, 61);
    const double volumeRatio = e61.lots * 100 / (62 * e61.avgShares);
    EXPECT_GT(volumeRatio, 0.2);
    EXPECT_LT(volumeRatio, 5.0);
    EXPECT_TRUE(qvtest::PumpUntil(
        [&] {
            panel->Invalidate();
            return panel->IsRecordValid() && PanelValue(panel, 4, u"总手") == e61.lots;
        },
        5000));
    EXPECT_NEAR(volumeRatio, PanelValue(panel, 4, u"量比"), 1e-3);
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "FiguresProgram_FirstSeconds");
}

// A stock's page opened before any full or standard batch reached the stock: its quote panel
// has the previous close, and the change from it, from the page's first reply. A short batch may
// have brought the latest price without a close (the whole price is no change), or nothing may
// have come yet; a first listing has no previous close and shows no change.
TEST_F(FiguresProgramTest, AStocksPageHasItsCloseFromItsFirstReply)
{
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);
    const quotesim::SimMarket& market = server->Market();
    const auto& shanghai = market.Stocks(quotesim::SIM_SH);

    struct Case
    {
        const char* code;
        bool shortFirst; // a short batch of the stock came before its page
    } const cases[] = {{"600036", true}, {"600010", false}, {"601499", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const quotesim::SimStock* s = market.FindCode(quotesim::SIM_SH, c.code);
        ASSERT_NE(nullptr, s);
        ASSERT_TRUE(qvtest::PumpUntil([&] { return frame->FindRecord(s->market, s->index) != nullptr; }, 10000));
        const Expected e = Work(market, *s, 60);
        ASSERT_GT(e.outerLots + e.innerLots, 0);
        if (c.shortFirst) {
            const int at = (int)(s - shanghai.data());
            sim->Push(0x2202, server->ShortBatch(s->market, 60, at, 1));
            ASSERT_TRUE(
                qvtest::PumpUntil([&] { return frame->FindRecord(s->market, s->index)->latest != 0.0f; }, 5000));
        }
        EXPECT_EQ(0.0f, frame->FindRecord(s->market, s->index)->prevClose) << "a batch with the close came";

        frame->ExecuteKeyboardCommand(2, MARKET_SH, QvFromUtf8(c.code), nullptr);
        auto* panel = UnitOf<CStockQuoteWnd>(frame, u"报价");
        ASSERT_NE(nullptr, panel);
        // The reply's outer and inner volume on the panel: the first reply is in.
        ASSERT_TRUE(qvtest::PumpUntil(
            [&] {
                panel->Invalidate();
                return panel->IsRecordValid() && panel->GetCode() == QvFromUtf8(c.code) &&
                       PanelValue(panel, 4, u"外盘") == e.outerLots && PanelValue(panel, 4, u"内盘") == e.innerLots;
            },
            10000));
        EXPECT_NEAR(e.latest, PanelValue(panel, 4, u"现价"), 1e-4);
        EXPECT_NEAR(e.high, PanelValue(panel, 4, u"最高"), 1e-4);
        EXPECT_NEAR(e.low, PanelValue(panel, 4, u"最低"), 1e-4);
        if (e.prev > 0) {
            EXPECT_NEAR(e.latest - e.prev, PanelValue(panel, 4, u"涨跌"), 1e-4);
            EXPECT_NEAR((e.latest - e.prev) / e.prev * 100, PanelValue(panel, 4, u"涨幅"), 1e-3);
            const QUOTEREC* r = frame->FindRecord(s->market, s->index);
            EXPECT_NEAR((e.latest - e.prev) / e.prev, r->changeRatio, 1e-6);
            EXPECT_NEAR((e.high - e.low) / e.prev, r->amplitude, 1e-6);
        } else {
            std::vector<CStockQuoteWnd::Cell> cells;
            panel->CollectCells(4, cells);
            const CRect label = std::find_if(cells.begin(), cells.end(), [](const CStockQuoteWnd::Cell& x) {
                                    return x.text == CString(u"涨跌");
                                })->rect;
            const auto shown = std::find_if(cells.begin(), cells.end(), [&](const CStockQuoteWnd::Cell& x) {
                return x.rect.top == label.top && x.rect.left <= label.left + 2 && x.text != CString(u"涨跌");
            });
            ASSERT_NE(cells.end(), shown);
            EXPECT_FALSE(shown->number) << shown->value;
            EXPECT_EQ(CString(u"----"), shown->text);
        }
        qvtest::SaveWindowPng(frame->GetSafeHwnd(), std::string("FiguresProgram_FirstReply_") + c.code);
    }
}

// The index panel on the K-line page (大盘分析) of the Shanghai index, then of the Shenzhen one:
// 涨/平/跌 of its own market and the 沪深 table of A股, B股, 债券 and 基金, from the summary block
// the panel's reply stored, before any push; then minute 61's snapshots pushed for the index move
// its latest price, and its change and ratio follow.
TEST_F(FiguresProgramTest, TheIndexPanelOnTheKLinePageAndAfterAMinutePush)
{
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);
    const quotesim::SimMarket& market = server->Market();
    const char16_t* rows[4] = {u"A股", u"B股", u"债券", u"基金"};
    const int kinds[4] = {1, 2, 4, 3};
    // The status bar keeps a month of each index's day bars in the store before the chart opens.
    ASSERT_TRUE(qvtest::PumpUntil([&] { return std::filesystem::exists(PathOf("Data/Day/Sh/000001.dat")); }, 10000));

    for (uint16_t m : {quotesim::SIM_SH, quotesim::SIM_SZ}) {
        const quotesim::SimStock* index = market.FindCode(m, m == quotesim::SIM_SH ? "000001" : "399001");
        ASSERT_NE(nullptr, index);
        SCOPED_TRACE(index->code);
        frame->ExecuteKeyboardCommand(0, m, CString(CStringA(index->code.c_str())), nullptr);
        // Its 技术分析 tab: the index's K-line chart beside the panel.
        auto chartOf = [&] {
            CKLineWnd* c = UnitOf<CKLineWnd>(frame, u"DAYLINE");
            return c != nullptr ? c : UnitOf<CKLineWnd>(frame, u"K线");
        };
        frame->OpenPageTab(u"大盘分析", u"技术分析");
        qvtest::PumpMessages();
        WCHAR page[260] = {};
        frame->GetCurrentPanehostName(page, 260);
        EXPECT_EQ(CString(u"大盘分析"), CString(page));
        CStockQuoteWnd* panel = IndexPanel(frame);
        ASSERT_NE(nullptr, panel);
        ASSERT_EQ(CStockQuoteWnd::LAYOUT_INDEX, panel->GetLayoutClass());
        const Counts own = CountMarket(market, m, -1, 60);
        EXPECT_TRUE(qvtest::PumpUntil(
            [&] {
                panel->Invalidate();
                return panel->IsRecordValid() && SummaryText(panel, 1) == std::to_string(own.rising);
            },
            5000))
            << SummaryText(panel, 1) << " rising shown, " << own.rising << " in the market";
        EXPECT_EQ(std::to_string(own.flat), SummaryText(panel, 2));
        EXPECT_EQ(std::to_string(own.falling), SummaryText(panel, 3));
        std::vector<CStockQuoteWnd::Cell> cells;
        panel->CollectCells(4, cells);
        for (int i = 0; i < 4; ++i) {
            const Counts both = CountMarket(market, 0, kinds[i], 60);
            size_t at = cells.size();
            for (size_t k = 0; k < cells.size(); ++k)
                if (!cells[k].number && cells[k].text == CString(rows[i]))
                    at = k;
            ASSERT_LT(at + 4, cells.size()) << QvToUtf8(CString(rows[i]));
            EXPECT_EQ(both.rising, cells[at + 1].value) << QvToUtf8(CString(rows[i]));
            EXPECT_EQ(both.flat, cells[at + 2].value) << QvToUtf8(CString(rows[i]));
            EXPECT_EQ(both.falling, cells[at + 3].value) << QvToUtf8(CString(rows[i]));
            EXPECT_NEAR(both.amount / 1e8, cells[at + 4].value, 1e-6) << QvToUtf8(CString(rows[i]));
        }
        // The chart has the index's whole history, not the status bar's month.
        CKLineWnd* chart = chartOf();
        ASSERT_NE(nullptr, chart);
        EXPECT_TRUE(chart->IsWindowVisible());
        ASSERT_NE(nullptr, chart->GetCurView());
        const int history = (int)market.DayBars(*index).size();
        EXPECT_TRUE(qvtest::PumpUntil([&] { return chart->GetCurView()->m_nBarCount >= history; }, 10000))
            << chart->GetCurView()->m_nBarCount << " bars, " << history << " in the market";
        qvtest::SaveWindowPng(frame->GetSafeHwnd(), "FiguresProgram_KLineIndexPanel_" + index->code);
    }

    // Minute 61's snapshots of the Shanghai index, pushed: the record's price, change and ratio,
    // and the panel's 涨跌 and 涨幅.
    const quotesim::SimStock* index = market.FindCode(quotesim::SIM_SH, "000001");
    frame->ExecuteKeyboardCommand(0, quotesim::SIM_SH, u"000001", nullptr);
    CStockQuoteWnd* panel = IndexPanel(frame);
    ASSERT_NE(nullptr, panel);
    const auto snaps = market.Snapshots(*index, 61);
    ASSERT_GT(snaps.size(), 20u);
    // The session's clock moves on: what the page asks for again is of minute 61 too.
    server->FixMinute(61);
    qvtest::PumpUntil([] { return false; }, 500);
    sim->Push(0x2704, TraceBody(*index, std::vector<quotesim::SimTrade>(snaps.end() - 20, snaps.end())));
    const double prev = market.PrevClose(*index), latest = market.PriceAt(*index, 61);
    ASSERT_NE(market.PriceAt(*index, 60), latest);
    QUOTEREC* r = frame->FindRecord(index->market, index->index);
    ASSERT_NE(nullptr, r);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return std::abs(r->latest - latest) < 1e-3; }, 5000)) << r->latest << " held";
    EXPECT_NEAR(latest - prev, r->change, 1e-2);
    EXPECT_NEAR((latest - prev) / prev, r->changeRatio, 1e-6);
    EXPECT_TRUE(qvtest::PumpUntil(
        [&] {
            panel->Invalidate();
            return panel->IsRecordValid() && std::abs(PanelValue(panel, 2, u"现价") - latest) < 1e-3;
        },
        5000));
    EXPECT_NEAR(latest - prev, PanelValue(panel, 2, u"涨跌"), 1e-2);
    EXPECT_NEAR((latest - prev) / prev * 100, PanelValue(panel, 2, u"涨幅"), 1e-2);
}

namespace {

// The numbers of a K-line row's title after its name: the value, then each "NMA=" average.
std::vector<double> TitleNumbers(CATTLineView* pane, const char16_t* name)
{
    CString title;
    for (INT_PTR i = 0; i < pane->m_TitleItems.GetSize(); ++i)
        title += pane->m_TitleItems[i].strText;
    std::vector<double> out;
    const std::string text = QvToUtf8(title);
    const std::string head = QvToUtf8(CString(name));
    if (text.rfind(head, 0) != 0)
        return out;
    const char* p = text.c_str() + head.size();
    while (*p != '\0') {
        if (const char* eq = std::strstr(p, "MA="); out.empty() || eq != nullptr) {
            p = out.empty() ? p : eq + 3;
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            if (end == p)
                break;
            out.push_back(v);
            p = end;
        } else
            break;
    }
    return out;
}

} // namespace

// The index K-line's volume row (大盘分析, 技术分析) of both markets: an index trades its market's
// volume, so today's bar is the lots of every other security of the market so far and the day
// bars' are quotesim's; the row counts an index in 10,000 lots (today's quote volume ÷ 10, every
// bar ÷ 10,000) and its 5- and 10-day averages are of those bars. The index panel beside it shows
// the same volume in 万手 and the market's amount.
TEST_F(FiguresProgramTest, TheIndexKLineVolumeRowCountsItsMarketsLots)
{
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);
    const quotesim::SimMarket& market = server->Market();
    // A round of minute 60's quotes: today's bar comes from the index's quote.
    server->PushRound();
    for (uint16_t m : {quotesim::SIM_SH, quotesim::SIM_SZ}) {
        const quotesim::SimStock* index = market.FindCode(m, m == quotesim::SIM_SH ? "000001" : "399001");
        ASSERT_NE(nullptr, index);
        SCOPED_TRACE(index->code);
        // What the market traded so far: the lots and amount of its other securities.
        double lots = 0, amount = 0;
        for (const quotesim::SimStock& s : market.Stocks(m))
            if (s.kind != 0) {
                const auto t = market.Trades(s, 60);
                lots += t.empty() ? 0 : t.back().volume;
                amount += t.empty() ? 0 : t.back().amount;
            }
        // The index's own figure: the same to its step of 4 lots.
        EXPECT_NEAR(lots, market.Trades(*index, 60).back().volume, 4);
        // The row's bars: the day bars' lots, today's the quote's, each in 10,000 lots.
        const auto& days = market.DayBars(*index);
        std::vector<double> bars;
        for (size_t d = days.size() - 9; d < days.size(); ++d)
            bars.push_back(std::floor(days[d].volume / 10000));
        bars.push_back(std::floor(lots / 10000));
        auto average = [&](size_t n) {
            double sum = 0;
            for (size_t k = bars.size() - n; k < bars.size(); ++k)
                sum += bars[k];
            return sum / (double)n;
        };
        EXPECT_GT(bars.back(), 100) << "more than a million lots by minute 60";

        frame->ExecuteKeyboardCommand(0, m, CString(CStringA(index->code.c_str())), nullptr);
        frame->OpenPageTab(u"大盘分析", u"技术分析");
        qvtest::PumpMessages();
        CKLineWnd* chart = UnitOf<CKLineWnd>(frame, u"DAYLINE");
        if (chart == nullptr)
            chart = UnitOf<CKLineWnd>(frame, u"K线");
        ASSERT_NE(nullptr, chart);
        CATTLineView* volume = nullptr;
        std::vector<double> shown;
        EXPECT_TRUE(qvtest::PumpUntil(
            [&] {
                for (int row = 0; volume == nullptr && chart->Pane(row) != nullptr; ++row)
                    if (!TitleNumbers(chart->Pane(row), u"成交量").empty())
                        volume = chart->Pane(row);
                shown = volume != nullptr ? TitleNumbers(volume, u"成交量") : std::vector<double>();
                return shown.size() == 3 && shown[0] == bars.back() &&
                       chart->GetCurView()->m_nBarCount > (int)days.size();
            },
            10000))
            << (shown.empty() ? -1 : shown[0]) << " shown for today, " << bars.back() << " traded";
        ASSERT_EQ(3u, shown.size());
        EXPECT_NEAR(average(5), shown[1], 0.051) << "5MA";
        EXPECT_NEAR(average(10), shown[2], 0.051) << "10MA";
        EXPECT_GT(shown[1], 1000) << "tens of millions of lots a day";

        CStockQuoteWnd* panel = IndexPanel(frame);
        ASSERT_NE(nullptr, panel);
        // 总额 in 亿元 and 总量 in 万手 (the record's tens ÷ 100,000): the market's.
        auto shownText = [&](const char16_t* label) {
            std::vector<CStockQuoteWnd::Cell> cells;
            panel->CollectCells(2, cells);
            for (size_t k = 0; k + 1 < cells.size(); ++k)
                if (cells[k].text == CString(label))
                    return QvToUtf8(cells[k + 1].text);
            return std::string();
        };
        EXPECT_TRUE(qvtest::PumpUntil(
            [&] {
                panel->Invalidate();
                return panel->IsRecordValid() && shownText(u"总量").find("万手") != std::string::npos;
            },
            5000));
        EXPECT_NEAR(amount / 1e8, std::atof(shownText(u"总额").c_str()), 0.006) << shownText(u"总额");
        EXPECT_NE(std::string::npos, shownText(u"总额").find("亿元"));
        EXPECT_NEAR(lots / 10000, std::atof(shownText(u"总量").c_str()), 0.006) << shownText(u"总量");
        qvtest::SaveWindowPng(frame->GetSafeHwnd(), "FiguresProgram_IndexKLineVolume_" + index->code);
    }
}

// The single-stock page's T+0主力分析 (the 主力 tab the start selects) of the start page's share:
// the flows quotesim's panel reply carries, drawn in lots and 万元. What flowed in by the three
// classes is the day's active buying (外盘), what flowed out its active selling (内盘), each
// class's money its lots at the day's average price, and in and out together the day's amount.
TEST_F(FiguresProgramTest, TheMainForceUnitShowsTheDaysBuyingAndSellingByClass)
{
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);
    const quotesim::SimMarket& market = server->Market();
    server->PushRound();
    auto* panel = UnitOf<CStockQuoteWnd>(frame, u"报价");
    ASSERT_NE(nullptr, panel);
    const quotesim::SimStock* share = market.FindCode(panel->GetMarket(), QvToUtf8(panel->GetCode()));
    ASSERT_NE(nullptr, share);
    ASSERT_NE(0, share->kind);
    SCOPED_TRACE(share->code);
    // Its 分时走势 tab shows the 主力 tab the start selected, beside the intraday chart.
    frame->OpenPageTab(u"个股分析", u"分时走势");
    qvtest::PumpMessages();
    auto* unit = UnitOf<CStockCJFXWnd>(frame, u"FLCJ");
    ASSERT_NE(nullptr, unit);
    EXPECT_TRUE(unit->IsWindowVisible());

    const Expected e = Work(market, *share, 60);
    const double price = e.amount / (e.lots * 100); // the day's average, yuan a share
    const CFlowBarChart& lots = unit->m_volumeChart;
    const CFlowBarChart& money = unit->m_amountChart;
    auto sum = [](const CFlowBarChart& c, int from) {
        return c.m_values[from] + c.m_values[from + 1] + c.m_values[from + 2];
    };
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] {
            unit->Invalidate();
            return unit->IsReady() && std::abs(sum(lots, 0) - e.outerLots) <= 3 &&
                   std::abs(sum(lots, 3) - e.innerLots) <= 3;
        },
        10000))
        << sum(lots, 0) << "/" << sum(lots, 3) << " lots shown, " << e.outerLots << "/" << e.innerLots << " traded";
    ASSERT_GT(e.outerLots, 0);
    ASSERT_GT(e.innerLots, 0);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(lots.m_values[i], 0);
        // Lots shown whole (the record's shares ÷ 100); 万元 rounded.
        EXPECT_NEAR(lots.m_values[i] * 100 * price / 10000, money.m_values[i], 1.0 + price / 100);
    }
    EXPECT_NEAR(e.amount / 10000, sum(money, 0) + sum(money, 3), 6.0);
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "FiguresProgram_MainForce_" + share->code);
}
