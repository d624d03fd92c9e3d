// The quote panel: what each band shows of a record (labels always, values while the record is
// valid; "----" before the first trade and for empty levels, 委比 in doubles), the layout classes
// (share, plain, index) and when they change, the lock, which notices refetch, a partial repaint
// below the title that fetches nothing, and a notice that repaints only the rows it changed. PNGs
// of a share, an index and a bond at two heights.
#include <gtest/gtest.h>

#include <cmath>

#include "quotaris/quotes/StockQuoteWnd.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/PanelFixture.h"
#include "tickvault/EngineKinds.h"

using namespace panel;

namespace {

using Panel = Shown<CStockQuoteWnd>;
const COLORREF kRise = RGB(255, 63, 64), kFall = RGB(0, 255, 0), kGrey = RGB(225, 225, 225);

// What CCommonFun::DrawNumber shows for a cell, as far as the tests need it.
std::string Shows(const CStockQuoteWnd::Cell& c)
{
    if (!c.number)
        return QvToUtf8(c.text);
    double v = c.value;
    if (!c.showZero && v > -0.001 && v < 0.001)
        return "----";
    char buf[64];
    if (!c.withSign)
        v = std::fabs(v);
    std::snprintf(buf, sizeof buf, c.plus && v > 0 ? "+%.*f%s" : "%.*f%s", (int)c.decimals, v, c.percent ? "%" : "");
    return buf;
}

bool IsLabel(const CStockQuoteWnd::Cell& c) { return !c.number && c.colour == kGrey && c.align == DT_LEFT; }

// The value drawn beside a label: the first value cell of the label's row that overlaps it.
const CStockQuoteWnd::Cell* ValueOf(const std::vector<CStockQuoteWnd::Cell>& cells, const char16_t* label)
{
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!IsLabel(cells[i]) || cells[i].text != label)
            continue;
        for (const auto& v : cells)
            if (!IsLabel(v) && v.rect.top == cells[i].rect.top && v.rect.left < cells[i].rect.right &&
                v.rect.right > cells[i].rect.left)
                return &v;
        return nullptr;
    }
    return nullptr;
}

// Every value of a label's row, left to right.
std::vector<std::string> RowOf(const std::vector<CStockQuoteWnd::Cell>& cells, const char16_t* label)
{
    std::vector<std::string> out;
    for (const auto& l : cells)
        if (IsLabel(l) && l.text == label) {
            for (const auto& v : cells)
                if (!IsLabel(v) && v.rect.top == l.rect.top)
                    out.push_back(Shows(v));
            break;
        }
    return out;
}

} // namespace

class QuotePanelTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        host = std::make_unique<PanelHost>(260, 600);
        panel.Create(host.get(), nullptr);
        panel.MoveWindow(0, 0, 260, 600);
        panel.ShowWindow(SW_SHOW);
        panel.MarkShown();
        FillShare(Rec(SH, u"600000"));
    }
    void TearDown() override
    {
        panel.DestroyWindow();
        host.reset();
        PanelTest::TearDown();
    }
    // Paints the panel and collects every band's cells.
    std::vector<CStockQuoteWnd::Cell> Cells()
    {
        panel.Invalidate(FALSE);
        panel.UpdateWindow();
        std::vector<CStockQuoteWnd::Cell> cells;
        for (int b = 1; b < 6; ++b)
            panel.CollectCells(b, cells);
        return cells;
    }
    std::string Value(const std::vector<CStockQuoteWnd::Cell>& cells, const char16_t* label)
    {
        const CStockQuoteWnd::Cell* c = ValueOf(cells, label);
        return c != nullptr ? Shows(*c) : "(none)";
    }

    std::unique_ptr<PanelHost> host;
    Panel panel;
};

TEST_F(QuotePanelTest, RecordsToTexts)
{
    struct Case
    {
        const char* what;
        void (*change)(QUOTEREC&);
        std::vector<std::pair<const char16_t*, const char*>> shows;
    } cases[] = {
        {"a share trading",
         [](QUOTEREC&) {},
         {{u"现价", "10.30"},
          {u"涨跌", "0.30"},
          {u"涨幅", "+3.00%"},
          {u"今开", "10.10"},
          {u"总手", "123456"},
          {u"卖一", "10.30"},
          {u"买五", "10.25"},
          {u"量比", "1.37"},
          {u"外盘", "70000"},
          {u"换手率", "1.23%"}}},
        {"before the first trade",
         [](QUOTEREC& r) { r.latest = r.open = r.high = r.low = 0; },
         {{u"现价", "----"},
          {u"涨跌", "----"},
          {u"涨幅", "----"},
          {u"今开", "----"},
          {u"最高", "----"},
          {u"最低", "----"}}},
        {"an empty level", [](QUOTEREC& r) { r.ask[0].volume = 0; }, {{u"卖一", "----"}}},
        {"no previous close", [](QUOTEREC& r) { r.prevClose = 0.01f; }, {{u"涨幅", "0.00%"}}},
    };
    for (const Case& c : cases) {
        QUOTEREC saved = Rec(SH, u"600000");
        c.change(Rec(SH, u"600000"));
        panel.SetStock(u"600000", SH);
        const auto cells = Cells();
        ASSERT_TRUE(panel.IsRecordValid()) << c.what;
        for (const auto& [label, text] : c.shows)
            EXPECT_EQ(text, Value(cells, label)) << c.what << " " << QvToUtf8(CString(label));
        Rec(SH, u"600000") = saved;
    }
}

TEST_F(QuotePanelTest, OrderBookRatioAndVolumes)
{
    QUOTEREC& r = Rec(SH, u"600000");
    // No bid and no ask volume: "0.00%" and a difference of 0, level volumes "0".
    for (int i = 0; i < 5; ++i)
        r.bid[i].volume = r.ask[i].volume = 0;
    panel.SetStock(u"600000", SH);
    auto cells = Cells();
    std::vector<const CStockQuoteWnd::Cell*> summary;
    for (const auto& c : cells)
        if (!IsLabel(c) && c.rect.top == panel.GetBand(1).top)
            summary.push_back(&c);
    ASSERT_EQ(2u, summary.size());
    EXPECT_EQ("0.00%", Shows(*summary[0]));
    EXPECT_EQ("0", Shows(*summary[1]));
    for (const auto& c : cells)
        if (c.number && c.showZero && c.rect.top >= panel.GetBand(2).top && c.rect.bottom <= panel.GetBand(3).bottom &&
            c.decimals == 0) {
            EXPECT_EQ("0", Shows(c));
        }

    // More asks than bids: the difference is drawn without a sign, in the fall colour.
    r.bid[0].volume = 300;
    r.ask[0].volume = 1000;
    panel.SetStock(u"600000", SH);
    cells = Cells();
    summary.clear();
    for (const auto& c : cells)
        if (!IsLabel(c) && c.rect.top == panel.GetBand(1).top)
            summary.push_back(&c);
    ASSERT_EQ(2u, summary.size());
    EXPECT_EQ("-53.85%", Shows(*summary[0]));
    EXPECT_EQ("7", Shows(*summary[1]));
    EXPECT_EQ(kFall, summary[1]->colour);
    EXPECT_FALSE(summary[1]->withSign);

    // Bonds and repurchase codes show their level volumes undivided, shares in lots.
    struct Case
    {
        const char16_t* code;
        const char* ask1;
    } cases[] = {{u"600000", "10"}, {u"010107", "1000"}, {u"201000", "1000"}};
    for (const Case& c : cases) {
        QUOTEREC& q = Rec(SH, c.code);
        FillShare(q, 100.0f);
        q.ask[0].volume = 1000;
        panel.SetStock(c.code, SH);
        cells = Cells();
        const CStockQuoteWnd::Cell* label = nullptr;
        for (const auto& x : cells)
            if (IsLabel(x) && x.text == u"卖一")
                label = &x;
        ASSERT_NE(nullptr, label);
        std::string shown;
        for (const auto& x : cells)
            if (!IsLabel(x) && x.rect.top == label->rect.top && x.decimals == 0)
                shown = Shows(x);
        EXPECT_EQ(c.ask1, shown) << QvToUtf8(CString(c.code));
    }
}

TEST_F(QuotePanelTest, IndexSummaryFollowsItsMarket)
{
    // Six summaries {id, rising, flat, falling, amount}; the Shanghai one is list type 36.
    auto put = [&](int slot, int id, int up, int flat, int down, double amount) {
        BYTE* p = frame->m_indexSummary + 16 * slot;
        const int16_t v[4] = {(int16_t)id, (int16_t)up, (int16_t)flat, (int16_t)down};
        std::memcpy(p, v, 8);
        std::memcpy(p + 8, &amount, 8);
    };
    put(0, 36, 500, 40, 300, 2.5e10);
    put(1, 35, 900, 60, 100, 3.1e10);
    put(2, 25, 1200, 80, 350, 4.4e10);
    FillShare(Rec(SH, u"000001"), 3000.0f);
    FillShare(Rec(SZ, u"399001"), 10000.0f);
    struct Case
    {
        uint16_t market;
        const char16_t* code;
        const char* label;
        const char* up;
    } cases[] = {{SH, u"000001", "沪市", "500"}, {SZ, u"399001", "深市", "900"}};
    for (const Case& c : cases) {
        panel.SetStock(c.code, c.market);
        EXPECT_EQ(CStockQuoteWnd::LAYOUT_INDEX, panel.GetLayoutClass());
        const auto cells = Cells();
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(c.label, QvToUtf8(cells[0].text));
        EXPECT_EQ(c.up, Value(cells, u"涨")) << c.label;
        EXPECT_EQ(kRise, ValueOf(cells, u"涨")->colour);
        const std::vector<std::string> a = RowOf(cells, u"A股");
        ASSERT_EQ(4u, a.size());
        EXPECT_EQ("1200", a[0]);
        EXPECT_EQ("440.00", a[3]);
    }
}

TEST_F(QuotePanelTest, LayoutClassesAndWhenTheyChange)
{
    panel.SetStock(u"600000", SH);
    EXPECT_EQ(CStockQuoteWnd::LAYOUT_SHARE, panel.GetLayoutClass());
    EXPECT_FALSE(panel.GetBand(5).IsRectEmpty());
    EXPECT_EQ(panel.GetBand(1).bottom - 1, panel.GetBand(2).top) << "adjacent bands share a frame line";
    EXPECT_EQ(600, panel.GetBand(5).bottom);
    struct Case
    {
        uint16_t market;
        const char16_t* code;
        int layout;
        bool changed;
    } cases[] = {
        {SH, u"600036", CStockQuoteWnd::LAYOUT_SHARE, false}, // share to share
        {SH, u"010107", CStockQuoteWnd::LAYOUT_PLAIN, true},  // share to bond
        {SH, u"000001", CStockQuoteWnd::LAYOUT_INDEX, false}, // bond to index: both not shares
        {SZ, u"000002", CStockQuoteWnd::LAYOUT_SHARE, true},
        {99, u"ABC", CStockQuoteWnd::LAYOUT_PLAIN, false}, // a code of no known market
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.changed, panel.IsLayoutClassChanged(c.market, c.code)) << QvToUtf8(CString(c.code));
        panel.SetStock(c.code, c.market);
        EXPECT_EQ(c.layout, panel.GetLayoutClass()) << QvToUtf8(CString(c.code));
    }
    EXPECT_TRUE(panel.GetBand(5).IsRectEmpty());
}

TEST_F(QuotePanelTest, ALockedPanelKeepsItsSecurity)
{
    panel.Init(u"lockcode=1;code=0.600000;");
    EXPECT_TRUE(panel.IsLocked());
    EXPECT_EQ(CString(u"600000"), panel.GetCode());
    EXPECT_EQ(SH, panel.GetMarket());

    UNIT_SETSTOCK other {u"600036", SH};
    EXPECT_EQ(1, panel.ProcessCommand(UCMD_SETSTOCK, (LPARAM)&other));
    UNIT_RESETSTOCK reset = UNIT_RESETSTOCK::Make(SZ, u"000002");
    EXPECT_EQ(1, panel.ProcessCommand(UCMD_RESETSTOCK, (LPARAM)&reset));
    EXPECT_EQ(CString(u"600000"), panel.GetCode());

    // Its own security refreshes: a new fetch.
    Cells();
    Rec(SH, u"600000").latest = 11.0f;
    UNIT_SETSTOCK own {u"600000", SH};
    panel.ProcessCommand(UCMD_SETSTOCK, (LPARAM)&own);
    EXPECT_FLOAT_EQ(11.0f, (float)panel.GetQuote().latest);
}

TEST_F(QuotePanelTest, NoticesOfOtherSecuritiesAndPartialRepaints)
{
    panel.SetStock(u"600000", SH);
    Cells();
    ASSERT_TRUE(panel.IsRecordValid());
    Rec(SH, u"600000").latest = 10.5f;

    // Another security's quote and other request types leave the copy valid.
    UNIT_QUOTEUPDATE other;
    other.strCode = u"600036";
    other.nMarket = SH;
    EXPECT_EQ(1, panel.ProcessCommand(UCMD_QUOTEUPDATE, (LPARAM)&other));
    panel.OnEngineData(REQTYPE_TICKS, 0);
    EXPECT_TRUE(panel.IsRecordValid());

    // Its own: the next paint that meets the title fetches; a repaint below it does not.
    UNIT_QUOTEUPDATE own;
    own.strCode = u"600000";
    own.nMarket = SH;
    panel.ProcessCommand(UCMD_QUOTEUPDATE, (LPARAM)&own);
    EXPECT_FALSE(panel.IsRecordValid());
    panel.ValidateRect(nullptr);
    CRect below = panel.GetBand(4);
    panel.InvalidateRect(&below, FALSE);
    panel.UpdateWindow();
    EXPECT_FLOAT_EQ(10.3f, (float)panel.GetQuote().latest);
    EXPECT_FALSE(panel.IsRecordValid());
    panel.Invalidate(FALSE);
    panel.UpdateWindow();
    EXPECT_FLOAT_EQ(10.5f, (float)panel.GetQuote().latest);
    EXPECT_TRUE(panel.IsRecordValid());

    // A data notice of type 18 fetches once its delivery is over (what the engine writes after
    // the notice is in), before the paint: the paint draws the copy it was compared with.
    Rec(SH, u"600000").latest = 10.6f;
    panel.OnEngineData(REQTYPE_QUOTE_PANEL, 0);
    Rec(SH, u"600000").latest = 10.7f;
    qvtest::PumpMessages();
    EXPECT_TRUE(panel.IsRecordValid());
    EXPECT_FLOAT_EQ(10.7f, (float)panel.GetQuote().latest);
}

namespace {

// The window's posted messages only, not its paint.
void DeliverPosted(HWND window)
{
    MSG msg;
    while (PeekMessageW(&msg, window, WM_USER, 0xBFFF, PM_REMOVE))
        DispatchMessageW(&msg);
}

} // namespace

// A notice repaints only the rows whose cells it changed, and the panel then shows what a whole
// repaint of the new record shows; a notice that changes nothing repaints nothing.
TEST_F(QuotePanelTest, NoticesRepaintOnlyWhatChanged)
{
    FillShare(Rec(SH, u"000001"), 3050.12f);
    struct Case
    {
        const char16_t* code;
        const char* what;
        void (*change)(QUOTEREC&);
        bool repaints;
    } cases[] = {
        {u"600000", "nothing", [](QUOTEREC&) {}, false},
        {u"600000", "latest price", [](QUOTEREC& r) { r.latest += 0.13f; }, true},
        {u"600000", "first bid volume", [](QUOTEREC& r) { r.bid[0].volume += 12300; }, true},
        {u"600000", "volume and outer", [](QUOTEREC& r) { r.volume += 54300, r.outerVolume += 54300; }, true},
        {u"600000", "no trade yet", [](QUOTEREC& r) { r.latest = 0; }, true},
        {u"000001", "index amount", [](QUOTEREC& r) { r.amount *= 1.5; }, true},
    };
    CRect client;
    panel.GetClientRect(&client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel.SetStock(c.code, SH);
        panel.Invalidate(FALSE);
        panel.UpdateWindow();
        c.change(Rec(SH, c.code));
        panel.OnEngineData(REQTYPE_QUOTE_PANEL, 0);
        DeliverPosted(panel.GetSafeHwnd());
        CRect dirty;
        const bool any = panel.GetUpdateRect(&dirty, FALSE) != FALSE && !dirty.IsRectEmpty();
        EXPECT_EQ(c.repaints, any);
        if (any) {
            EXPECT_LT(dirty.Height(), client.Height() / 2);
        }
        panel.UpdateWindow();
        const std::vector<uint32_t> after = qvtest::ClientPixels(panel.GetSafeHwnd());
        panel.Invalidate(FALSE);
        panel.UpdateWindow();
        EXPECT_TRUE(after == qvtest::ClientPixels(panel.GetSafeHwnd()));
    }
}

TEST_F(QuotePanelTest, PicturesOfAShareAnIndexAndABondAtTwoHeights)
{
    auto put = [&](int slot, int id, int up, int flat, int down, double amount) {
        BYTE* p = frame->m_indexSummary + 16 * slot;
        const int16_t v[4] = {(int16_t)id, (int16_t)up, (int16_t)flat, (int16_t)down};
        std::memcpy(p, v, 8);
        std::memcpy(p + 8, &amount, 8);
    };
    const int ids[6] = {36, 35, 25, 26, 29, 27};
    for (int i = 0; i < 6; ++i)
        put(i, ids[i], 300 + 50 * i, 20 + i, 200 - 10 * i, 1.5e10 * (i + 1));
    FillShare(Rec(SH, u"000001"), 3050.12f);
    FillShare(Rec(SH, u"010107"), 101.25f);
    KEYFINANCEDATA fin = {};
    fin.market = SH;
    std::strcpy(fin.code, "600000");
    fin.reportDate = 20250930;
    fin.totalShares = 29352080;
    fin.floatShares = 29352080;
    fin.eps = 1.25f;
    frame->m_pFinData = &fin;
    frame->m_nFinCount = 1;
    struct Case
    {
        uint16_t market;
        const char16_t* code;
        const char* name;
    } cases[] = {{SH, u"600000", "share"}, {SH, u"000001", "index"}, {SH, u"010107", "bond"}};
    for (int height : {600, 380}) {
        host->SetWindowPos(nullptr, 0, 0, 260, height, SWP_NOZORDER);
        panel.MoveWindow(0, 0, 260, height);
        for (const Case& c : cases) {
            panel.SetStock(c.code, c.market);
            panel.Invalidate(FALSE);
            panel.UpdateWindow();
            EXPECT_TRUE(panel.IsRecordValid());
            EXPECT_FALSE(qvtest::SaveWindowPng(panel.GetSafeHwnd(),
                                               std::string("QuotePanel_") + c.name + "_" + std::to_string(height))
                             .empty());
        }
    }
    frame->m_pFinData = nullptr;
    frame->m_nFinCount = 0;
}
