// The quote-list unit over a quote manager filled by the test: category and pool columns, the
// sort of a ranking (order 1 highest first), tied rows that keep their places through pushes,
// pushes obeyed only while the tab is active, the right-button menu's delete hitting the
// clicked security after a push re-sorted the rows, clicks beside the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Conversions.h"
#include "platform/Input.h"
#include "platform/Menu.h"
#include "quotaris/quotes/StockListWnd.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/shell/DataDllModule.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/EngineKinds.h"
#include "tickvault/QuoteApplier.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"
#include "tools/quotesim/market/SimBoards.h"

namespace {

// Runs `action` from inside the next modal loop (the right-button menu's), then ends a menu it
// left open.
void During(std::function<void()> action)
{
    qvtest::InNextModalLoop([action = std::move(action)] {
        if (action)
            action();
        if (FindWindowW(u"#32768", nullptr))
            EndMenu();
    });
}

struct Sec
{
    uint16_t market;
    const char* code;
    const char* name;
    float prev, latest, ratio;
};

QUOTEREC Record(const Sec& s, int16_t index)
{
    QUOTEREC r {};
    r.market = s.market;
    r.index = index;
    r.time = 1700000000;
    std::strncpy(r.code, s.code, sizeof(r.code) - 1);
    std::strncpy(r.name, s.name, sizeof(r.name) - 1);
    r.prevClose = s.prev;
    r.latest = s.latest;
    r.open = s.prev;
    r.high = std::max(s.prev, s.latest);
    r.low = std::min(s.prev, s.latest);
    r.changeRatio = s.ratio;
    r.change = s.latest - s.prev;
    r.amplitude = (r.high - r.low) / s.prev; // a fraction, as the frame keeps it
    r.volume = 123400;
    return r;
}

stockDefine Member(uint16_t market, const char* code)
{
    stockDefine d {};
    d.index = -1;
    d.market = market;
    std::strncpy(d.code, code, sizeof(d.code) - 1);
    return d;
}

} // namespace

// Pushes as the loop delivers them (a posted message whose handler takes the push), and the
// refresh's pieces taken one at a time; pieces of a few rows while it lives.
class RefreshInPieces
{
public:
    explicit RefreshInPieces(CStockListWnd& unit) : m_unit(unit)
    {
        CStockListWnd::SetRefreshPiece(std::chrono::microseconds(0));
        m_reply = m_rec.Create();
        m_rec.SetHandler([this](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
            if (m != WM_USER + 7)
                return false;
            m_unit.OnEngineData(REQTYPE_LISTPUSH, 0);
            return true;
        });
    }
    ~RefreshInPieces()
    {
        DestroyWindow(m_reply);
        CStockListWnd::SetRefreshPiece(std::chrono::microseconds(1000));
    }
    void Push()
    {
        PostMessageW(m_reply, WM_USER + 7, 0, 0);
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, m_reply, WM_USER + 7, WM_USER + 7, PM_REMOVE));
        DispatchMessageW(&msg);
    }
    bool Piece()
    {
        MSG msg;
        if (!PeekMessageW(&msg, m_unit.GetSafeHwnd(), WM_APP, 0xBFFF, PM_REMOVE))
            return false;
        DispatchMessageW(&msg);
        return true;
    }

private:
    CStockListWnd& m_unit;
    qvtest::MessageRecorder m_rec;
    HWND m_reply = 0;
};

class QuoteListUnitTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        old = CTickvaultContext::GetQuoteMng();
        CTickvaultContext::SetQuoteMng(&mng);
        // Shanghai: an index 000001 and five A shares; Shenzhen: 000001 tied with Shanghai's.
        const Sec sh[] = {{MARKET_SH, "000001", "SHINDEX", 3000, 3030, 0.01f},
                          {MARKET_SH, "600000", "PFYH", 10, 10.5f, 0.05f},
                          {MARKET_SH, "600001", "HDGS", 10, 9.8f, -0.02f},
                          {MARKET_SH, "600002", "QLSH", 10, 10.3f, 0.03f},
                          {MARKET_SH, "600003", "DBGS", 10, 0, 0},
                          {MARKET_SH, "600004", "BYJC", 8, 8.8f, 0.10f}};
        const Sec sz[] = {{MARKET_SZ, "000001", "PAYH", 20, 20.2f, 0.01f}};
        std::vector<QUOTEREC> a, b;
        for (const Sec& s : sh)
            a.push_back(Record(s, (int16_t)a.size()));
        for (const Sec& s : sz)
            b.push_back(Record(s, (int16_t)b.size()));
        mng.m_cacheSH.Assign((int)a.size(), a.data());
        mng.m_cacheSZ.Assign((int)b.size(), b.data());
        for (const char* c : {"600000", "600001", "600002", "600003", "600004"})
            mng.m_sysLists[1].Add(Member(MARKET_SH, c));
        auto* folder = new _ZIDING_STOCK_LIST_;
        folder->id = 0;
        std::memcpy(folder->name, u"自选股", 4 * sizeof(WCHAR));
        for (const stockDefine& d :
             {Member(MARKET_SH, "000001"), Member(MARKET_SZ, "000001"), Member(MARKET_SH, "600000"),
              Member(MARKET_SH, "600001"), Member(MARKET_SH, "600002")})
            folder->members.Add(d);
        mng.m_arZiDing.Add(folder);
        auto* pool = new BANKUAIDATA;
        pool->id = 210;
        pool->type = 7;
        for (const char* c : {"600000", "600003", "600004"})
            pool->members.Add(Member(MARKET_SH, c));
        mng.m_arBanKuai.Add(pool);
        // Entries: 600000 at 10.00 on 2026-12-01; 600003 with no entry price; 600004 missing.
        mng.m_poolLists[2].Add(StockPoolInfo {Member(MARKET_SH, "600000"), 20261201, 100000});
        mng.m_poolLists[2].Add(StockPoolInfo {Member(MARKET_SH, "600003"), 20261130, 0});

        parent.CreateEx(0, AfxRegisterWndClass(0), u"list", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 400, 0, 0);
        SetBroadcastSink([this](UINT id, LPARAM p) {
            if (id == UCMD_SETSTOCK) {
                auto* r = (UNIT_SETSTOCK*)p;
                stocks.push_back(QvToUtf8(r->strCode) + " " + std::to_string(r->nMarket));
            }
        });
    }
    void TearDown() override
    {
        SetBroadcastSink(nullptr);
        if (unit && ::IsWindow(unit->GetSafeHwnd()))
            unit->DestroyWindow();
        unit.reset();
        parent.DestroyWindow();
        qvtest::PumpMessages();
        mng.FreeZiDingList();
        mng.FreeBanKuaiList();
        CTickvaultContext::SetQuoteMng(old);
        AppTest::TearDown();
    }

    // The list's members made n shares (600000 on) at the price latest(i), the same change each.
    bool FillShares(int n, const std::function<float(int)>& latest)
    {
        std::vector<QUOTEREC> records;
        mng.m_sysLists[1].RemoveAll();
        for (int i = 0; i < n; ++i) {
            char code[8];
            std::snprintf(code, sizeof(code), "6%05d", i % 100000);
            records.push_back(Record({MARKET_SH, code, "S", 10, latest(i), 0.01f}, (int16_t)i));
            mng.m_sysLists[1].Add(Member(MARKET_SH, code));
        }
        return mng.m_cacheSH.Assign((int)records.size(), records.data());
    }

    void Open(const char16_t* param)
    {
        unit = std::make_unique<CStockListWnd>();
        ASSERT_TRUE(unit->Create(&parent, nullptr));
        unit->MoveWindow(0, 0, 1200, 400);
        unit->ShowWindow(SW_SHOW);
        unit->Init(param);
        qvtest::PumpMessages();
    }
    std::vector<std::string> Keys()
    {
        std::vector<std::string> out;
        CStockListBodyItemCollection* rows = unit->GetList().GetRows();
        for (int i = 0; i < unit->GetList().GetItemCount(); ++i)
            out.push_back(QvToUtf8(rows->GetVItem(i)->GetHashCode()));
        return out;
    }
    CStockListBodySubItem* Cell(int row, int column)
    {
        return unit->GetList().GetRows()->GetVItem(row)->m_pSubItems->m_cells[(size_t)column];
    }
    void SetRatio(uint16_t market, const char16_t* code, float ratio)
    {
        QUOTEREC* r = mng.Find(code, market);
        ASSERT_NE(nullptr, r);
        r->changeRatio = ratio;
    }
    void ShowList(int kind, int id, int field, bool order)
    {
        UNIT_SHOWLIST r {kind, id, field, order};
        unit->ProcessCommand(UCMD_SHOWLIST, (LPARAM)&r);
    }

    CQuoteApplier mng;
    CQuoteMng* old = nullptr;
    CWnd parent;
    std::unique_ptr<CStockListWnd> unit;
    std::vector<std::string> stocks;
};

TEST_F(QuoteListUnitTest, CategoryAndPoolColumns)
{
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    ASSERT_EQ(21, unit->GetList().GetColumnCount());
    EXPECT_EQ(CString(u"涨幅"), unit->GetList().GetColumns()->GetAt(4)->m_strTitle);
    EXPECT_EQ(CString(u"内盘"), unit->GetList().GetColumns()->GetAt(20)->m_strTitle);
    EXPECT_EQ(5, unit->GetList().GetItemCount());
    EXPECT_EQ(std::vector<std::string> {"600000 18515"}, stocks); // the first member becomes current
    // 振幅 is a percentage, as 涨幅: 600000 ranged from 10.00 to 10.50 over a close of 10.00.
    EXPECT_EQ(CString(u"振幅"), unit->GetList().GetColumns()->GetAt(16)->m_strTitle);
    EXPECT_EQ(CString(u"600000"), Cell(0, 1)->GetText());
    EXPECT_NEAR(5.0, Cell(0, 16)->GetValue(), 1e-4);

    ShowList(7, 210, 7, false);
    ASSERT_EQ(23, unit->GetList().GetColumnCount());
    LVCOLUMN column {};
    EXPECT_FALSE(unit->GetList().GetColumn(23, &column)) << "the category set's columns are gone";
    EXPECT_EQ(CString(u"进入时间"), unit->GetList().GetColumns()->GetAt(3)->m_strTitle);
    EXPECT_EQ(CString(u"目前收益"), unit->GetList().GetColumns()->GetAt(4)->m_strTitle);
    EXPECT_EQ(CString(u"现价"), unit->GetList().GetColumns()->GetAt(5)->m_strTitle);
    ASSERT_EQ((std::vector<std::string> {"18515.600000", "18515.600003", "18515.600004"}), Keys());
    EXPECT_EQ(CString(u"2026-12-01"), Cell(0, 3)->GetText());
    EXPECT_NEAR(5.0, Cell(0, 4)->GetValue(), 1e-4); // 10.50 over the entry price 10.00
    EXPECT_EQ(CString(u"2026-11-30"), Cell(1, 3)->GetText());
    EXPECT_EQ(0.0, Cell(1, 4)->GetValue()); // no entry price: no profit
    EXPECT_EQ(CString(u"0-00-00"), Cell(2, 3)->GetText());
    unit->GetList().UpdateWindow();
    qvtest::SaveWindowPng(parent.GetSafeHwnd(), "QuoteListUnit_Pool210");

    ShowList(0, 2, 0, true);
    ShowList(0, 2, 9, true); // sort field 9: the current order stays, through the reload
    EXPECT_EQ(21, unit->GetList().GetColumnCount());
    EXPECT_EQ(5, unit->GetList().GetItemCount());
    EXPECT_EQ("18515.600004", Keys().front());
    EXPECT_EQ(4, unit->GetList().GetSortColumn());
    // Back on the category set: 21 columns laid out, scrolling right stops at its last place.
    EXPECT_FALSE(unit->GetList().GetColumn(21, &column));
    int steps = 0;
    while (unit->GetList().ScrollRight())
        ++steps;
    EXPECT_EQ(21 - unit->GetList().m_nFixedColumns - 1, steps);
}

TEST_F(QuoteListUnitTest, OrderOneIsHighestFirstAndTiesKeepTheirPlacesThroughPushes)
{
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    ShowList(0, 2, 0, true);
    EXPECT_EQ(
        (std::vector<std::string> {"18515.600004", "18515.600000", "18515.600002", "18515.600003", "18515.600001"}),
        Keys());
    ShowList(0, 2, 0, false);
    EXPECT_EQ("18515.600001", Keys().front());

    // The folder holds 000001 of both markets with equal change: their order survives pushes.
    ShowList(4, 0, 0, true);
    std::vector<std::string> first = Keys();
    auto pos = [](const std::vector<std::string>& k, const char* key) {
        return std::find(k.begin(), k.end(), key) - k.begin();
    };
    const bool shFirst = pos(first, "18515.000001") < pos(first, "23123.000001");
    for (int push = 0; push < 10; ++push) {
        SetRatio(MARKET_SH, u"600000", 0.001f * (float)(push % 3) - 0.001f);
        SetRatio(MARKET_SH, u"600002", 0.02f - 0.004f * (float)push);
        unit->OnEngineData(REQTYPE_LISTPUSH, 0);
        const std::vector<std::string> k = Keys();
        EXPECT_EQ(shFirst, pos(k, "18515.000001") < pos(k, "23123.000001")) << "push " << push;
        EXPECT_EQ(1, std::abs(pos(k, "18515.000001") - pos(k, "23123.000001")));
    }
}

// A push the loop takes from the queue (a reply, as the program gets them) is applied in its turn
// and the rows are shown again in one of their own, push after push.
TEST_F(QuoteListUnitTest, APushTheLoopDeliveredShowsTheRowsInATurnOfTheirOwn)
{
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    ShowList(0, 2, 0, true);
    ASSERT_EQ("18515.600004", Keys().front());
    qvtest::MessageRecorder rec;
    HWND reply = rec.Create();
    std::string inItsTurn;
    rec.SetHandler([&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m != WM_USER + 7)
            return false;
        unit->OnEngineData(REQTYPE_LISTPUSH, 0);
        inItsTurn = Keys().front();
        return true;
    });
    std::string before = "18515.600004";
    float ratio = 0.5f;
    // Taken from the queue, and sent by another thread (as the connection's thread sends the
    // engine its replies).
    const struct
    {
        const char* code;
        bool sent;
    } pushes[] = {{"600001", false}, {"600002", false}, {"600000", false}, {"600003", true}, {"600001", true}};
    for (const auto& [code, sent] : pushes) {
        SetRatio(MARKET_SH, CString(code).GetString(), ratio);
        ratio += 0.1f;
        if (sent) {
            std::atomic<bool> done {false};
            std::thread sender([&] {
                SendMessageW(reply, WM_USER + 7, 0, 0);
                done = true;
            });
            MSG msg;
            while (!done) // serves the sent message, dispatches nothing posted
                PeekMessageW(&msg, 0, 0, 0, PM_NOREMOVE);
            sender.join();
        } else {
            PostMessageW(reply, WM_USER + 7, 0, 0);
            MSG msg;
            ASSERT_TRUE(PeekMessageW(&msg, reply, WM_USER + 7, WM_USER + 7, PM_REMOVE));
            DispatchMessageW(&msg);
        }
        EXPECT_EQ(before, inItsTurn) << "the push's own turn, " << (sent ? "sent" : "posted");
        qvtest::PumpMessages();
        before = std::string("18515.") + code;
        EXPECT_EQ(before, Keys().front());
    }
    DestroyWindow(reply);
}

// A push the loop delivered goes over the members in pieces, each in a turn of its own: the rows
// keep their order and their pixels until the last piece writes the page's rows and sorts them, a
// push between two pieces starts the members over, and the end is the rows of one whole refresh.
TEST_F(QuoteListUnitTest, ARefreshInPiecesEndsWithTheRowsOfOneWholeRefresh)
{
    constexpr int kShares = 1000;
    ASSERT_TRUE(FillShares(kShares, [](int i) { return 10.0f + 0.01f * (float)i; }));
    QUOTEREC* records = mng.m_cacheSH.GetData();
    for (int i = 0; i < kShares; ++i)
        records[i].changeRatio = 0.0001f * (float)i;
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    ShowList(0, 2, 0, true);
    ASSERT_EQ(kShares, unit->GetList().GetItemCount());
    const std::vector<std::string> before = Keys();
    ASSERT_EQ("18515.600999", before.front());

    RefreshInPieces loop(*unit);
    auto push = [&] { loop.Push(); };
    auto piece = [&] { return loop.Piece(); };
    // Every record moves on, the order by 涨幅 turned round.
    for (int i = 0; i < kShares; ++i) {
        records[i].changeRatio = -0.0001f * (float)i;
        records[i].latest += 1;
        records[i].time += 60;
    }
    // The page at the list's end: its rows are the members the first piece looks at.
    CStockListBody& list = unit->GetList();
    list.SetTopIndex(kShares - list.GetPageRows());
    list.UpdateWindow();
    push();
    int pieces = 0;
    for (; pieces < 5 && piece(); ++pieces) {
        EXPECT_EQ(before, Keys()) << "piece " << pieces;
        RECT dirty {};
        EXPECT_FALSE(list.GetUpdateRect(&dirty)) << "nothing drawn before the last piece, " << pieces;
    }
    ASSERT_EQ(5, pieces);
    // 600005, looked at by the first piece, climbs to the top meanwhile.
    records[5].changeRatio = 0.5f;
    records[5].time += 60;
    push();
    while (piece())
        ++pieces;
    EXPECT_GE(pieces, kShares / 64);

    std::vector<int> order(kShares);
    for (int i = 0; i < kShares; ++i)
        order[(size_t)i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return records[a].changeRatio > records[b].changeRatio; });
    std::vector<std::string> expected;
    for (int i : order)
        expected.push_back("18515." + std::string(records[i].code));
    EXPECT_EQ(expected, Keys());
    const int top = list.GetTopIndex();
    ASSERT_GT(top, 0);
    for (int r = top; r < top + list.GetPageRows() && r < kShares; ++r)
        EXPECT_FLOAT_EQ(records[order[(size_t)r]].latest, (float)Cell(r, 3)->GetValue()) << "row " << r;
}

// Another list shown between two pieces of a refresh drops the rest of it (the rows it wrote are
// gone): the list shows the new members, and their pushes go in pieces as well.
TEST_F(QuoteListUnitTest, AnotherListShownBetweenTwoPiecesDropsTheRestOfTheRefresh)
{
    constexpr int kShares = 500;
    ASSERT_TRUE(FillShares(kShares, [](int i) { return 10.0f + 0.01f * (float)i; }));
    QUOTEREC* records = mng.m_cacheSH.GetData();
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    ShowList(0, 2, 0, true);
    RefreshInPieces loop(*unit);
    for (int i = 0; i < kShares; ++i) {
        records[i].changeRatio = -0.0001f * (float)i;
        records[i].time += 60;
    }
    loop.Push();
    ASSERT_TRUE(loop.Piece());
    ASSERT_TRUE(loop.Piece());
    ShowList(4, 0, 0, true); // the folder 自选股, sorted by 涨幅
    qvtest::PumpMessages();
    const std::vector<std::string> shown = Keys();
    ASSERT_FALSE(shown.empty());
    ASSERT_NE(kShares, (int)shown.size());
    ShowList(4, 0, 0, true);
    EXPECT_EQ(shown, Keys()) << "the rows of a whole load of the folder";

    SetRatio(MARKET_SH, u"600002", 0.9f);
    loop.Push();
    int pieces = 0;
    while (loop.Piece())
        ++pieces;
    EXPECT_GE(pieces, 1);
    EXPECT_EQ("18515.600002", Keys().front());
}

TEST_F(QuoteListUnitTest, PushesCountOnlyWhileTheTabIsActive)
{
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=0;");
    ShowList(0, 2, 0, true);
    ASSERT_EQ("18515.600004", Keys().front());
    SetRatio(MARKET_SH, u"600001", 0.5f);
    unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    unit->ProcessCommand(UCMD_QUOTEUPDATE, 0);
    EXPECT_EQ("18515.600004", Keys().front());
    unit->SendMessage(WM_TABACTIVATE, 1, 0);
    unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    EXPECT_EQ("18515.600001", Keys().front());
    EXPECT_NEAR(50.0, Cell(0, 4)->GetValue(), 1e-4);
}

TEST_F(QuoteListUnitTest, DeleteFromTheMenuHitsTheClickedSecurityAfterAPushResorted)
{
    Open(u"SEQTYPE=4;SEQIDX=0;ACTWND=1;ACTTAB=1;");
    ShowList(4, 0, 0, true);
    // 600000 (5%), 600002 (3%), then the two 000001 (1%), 600001 (-2%).
    ASSERT_EQ("18515.600002", Keys()[1]);
    EXPECT_EQ(IDR_LIST_FAVORITE_MENU, unit->GetMenuId());
    CStockListBody& list = unit->GetList();
    RECT rc {};
    ASSERT_TRUE(list.GetItemRect(1, &rc, 0));
    During([&] {
        // A push while the menu is open: 600002 climbs to the top.
        SetRatio(MARKET_SH, u"600002", 0.2f);
        unit->OnEngineData(REQTYPE_LISTPUSH, 0);
        qvtest::PumpMessages(); // the rows are shown again in a turn of their own
        ASSERT_EQ("18515.600002", Keys()[0]);
        HWND menu = FindWindowW(u"#32768", nullptr);
        ASSERT_NE((HWND)0, menu);
        qvtest::Key(menu, VK_DOWN);
        qvtest::Key(menu, VK_RETURN);
    });
    qvtest::Click(list.GetSafeHwnd(), 100, (rc.top + rc.bottom) / 2, 2);
    qvtest::PumpMessages();
    EXPECT_EQ(CString(u""), unit->GetSelectedKey());
    CArray<stockDefine>* folder = mng.GetFavoriteList(0);
    ASSERT_EQ(4, folder->GetSize());
    for (int i = 0; i < folder->GetSize(); ++i)
        EXPECT_STRNE("600002", folder->GetAt(i).code);
    EXPECT_EQ(4, list.GetItemCount());
}

TEST_F(QuoteListUnitTest, ClicksBesideTheRowsAndTheBoardTypeMenu)
{
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    stocks.clear();
    CStockListBody& list = unit->GetList();
    // Below the last row: a click broadcasts no security, a double-click does nothing.
    qvtest::Click(list.GetSafeHwnd(), 100, 380);
    EXPECT_EQ(std::vector<std::string> {" -1"}, stocks);
    qvtest::DoubleClick(list.GetSafeHwnd(), 100, 380);
    RECT rc {};
    // Just below the last row: no row either, the selection stays.
    list.SetSelectedItem(1);
    ASSERT_TRUE(list.GetItemRect(list.GetItemCount(), &rc, 0));
    stocks.clear();
    qvtest::Click(list.GetSafeHwnd(), 100, (rc.top + rc.bottom) / 2);
    EXPECT_EQ(std::vector<std::string> {" -1"}, stocks);
    EXPECT_EQ(1, list.GetSelectedItem());
    ASSERT_TRUE(list.GetItemRect(0, &rc, 0));
    qvtest::Click(list.GetSafeHwnd(), 100, (rc.top + rc.bottom) / 2);
    EXPECT_EQ(QvToUtf8(list.GetRows()->GetVItem(0)->m_pSubItems->m_cells[1]->GetText()) + " 18515", stocks.back());
    EXPECT_EQ(IDR_LIST_MENU, unit->GetMenuId());
    ShowList(6, 2, -1, true);
    EXPECT_EQ(IDR_LIST_BOARD_MENU, unit->GetMenuId());
}

TEST_F(QuoteListUnitTest, BoardRowsReadTheQuoteBlockAtItsPositions)
{
    // quotesim's quote block of its 银行 board (no reply carries blocks: they are put in here).
    const quotesim::SimMarket market(1, 20261214);
    const quotesim::SimBoard& sim = *quotesim::FindBoard(22);
    const std::string block = quotesim::BoardQuoteBlock(market, sim, 100);
    ASSERT_EQ(sizeof(BANKUAIQUOTE), block.size());
    auto* board = new BANKUAIDATA;
    board->id = 22;
    board->type = 2;
    std::memcpy(board->name, sim.name.data(), sim.name.size());
    std::memcpy(&board->quote, block.data(), block.size());
    mng.m_arBanKuai.Add(board);

    Open(u"SEQTYPE=6;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    ASSERT_EQ(1, unit->GetList().GetItemCount());
    EXPECT_EQ("90.bk0022", Keys()[0]);
    CStockListBodySubItemCollection* cells = unit->GetList().GetRows()->GetVItem(0)->m_pSubItems;
    EXPECT_EQ(CString(u"银行"), cells->m_cells[0]->GetText());
    auto f32 = [&](size_t at) {
        float v;
        std::memcpy(&v, block.data() + at, 4);
        return (double)v;
    };
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, block.data() + at, 4);
        return (double)v;
    };
    double volume;
    std::memcpy(&volume, block.data() + 68, 8);
    const struct
    {
        int cell;
        double value;
    } cases[] = {{1, f32(48)},        {2, f32(52)},   {3, f32(108)},  {4, f32(192)},
                 {5, f32(112) * 100}, {7, volume},    {9, f32(196)},  {14, f32(84) / 10000},
                 {20, f32(120)},      {21, i32(124)}, {22, i32(128)}, {23, i32(132)}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.value, cells->m_cells[(size_t)c.cell]->GetValue()) << "cell " << c.cell;
    // The leading gainers' codes, read as 14-byte texts.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(CString(CStringA(block.data() + 140 + 14 * k)), cells->m_cells[(size_t)(10 + k)]->GetText()) << k;
    EXPECT_EQ(6, CString(cells->m_cells[10]->GetText()).GetLength());
}

// A stock added to a folder from the list carries its quote-cache index at once, so the folder's
// list and the ticker subscribe it by its real place, not as -1.
TEST_F(QuoteListUnitTest, AStockAddedToAFolderHasItsIndex)
{
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    CStockListBody& list = unit->GetList();
    int row = -1;
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (Keys()[(size_t)i] == "18515.600004")
            row = i;
    ASSERT_GE(row, 0);
    RECT rc {};
    ASSERT_TRUE(list.GetItemRect(row, &rc, 0));
    // The right-button menu's "加入自选股" > the first folder.
    During([&] {
        HWND menu = FindWindowW(u"#32768", nullptr);
        ASSERT_NE((HWND)0, menu);
        qvtest::Key(menu, VK_DOWN);
        qvtest::Key(menu, VK_RIGHT);
        qvtest::Key(menu, VK_RETURN);
    });
    qvtest::Click(list.GetSafeHwnd(), 100, (rc.top + rc.bottom) / 2, 2);
    qvtest::PumpMessages();
    CArray<stockDefine>* folder = mng.GetFavoriteList(0);
    ASSERT_EQ(6, folder->GetSize());
    const stockDefine& added = folder->GetAt(5);
    EXPECT_STREQ("600004", added.code);
    EXPECT_EQ(MARKET_SH, added.market);
    EXPECT_EQ(5, added.index) << "600004 is the sixth record of Shanghai's cache";
}

// The header's sort mark (a red title) follows the order the rows have: sorted by 涨幅
// descending, then reopened in code order as the tab bars ask (field 7), the mark is on 代码.
TEST_F(QuoteListUnitTest, TheSortMarkFollowsTheRowsOrder)
{
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    CStockListHead* head = unit->GetList().GetHeaderCtrl();
    auto redIn = [&](int visible) {
        qvtest::PumpMessages();
        head->UpdateWindow();
        CRect client, rc;
        head->GetClientRect(&client);
        head->GetItemRect(visible, &rc);
        const std::vector<uint32_t> px = qvtest::ClientPixels(head->GetSafeHwnd());
        int n = 0;
        for (int y = client.top; y < client.bottom; ++y)
            for (int x = std::max(rc.left, 0); x < std::min(rc.right, client.right); ++x)
                n += px[(size_t)(y * client.Width() + x)] == 0xFF0000u;
        return n;
    };
    ShowList(0, 2, 0, true);
    ASSERT_EQ(4, unit->GetList().GetSortColumn());
    EXPECT_GT(redIn(4), 0) << "涨幅 carries the mark";
    EXPECT_EQ(0, redIn(1));
    ShowList(0, 2, 7, false);
    EXPECT_EQ("18515.600000", Keys().front());
    EXPECT_EQ(0, redIn(4)) << "no mark left on 涨幅";
    EXPECT_GT(redIn(1), 0) << "代码 carries it";
}

// A notice rewrites only the rows whose record changed since the last load; whoever changed the
// record, and whatever else decides a row's cells, the rows still follow.
TEST_F(QuoteListUnitTest, NoticesFollowEveryChangedRecordAndTheMainForceSwitch)
{
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    ShowList(0, 2, 0, true);
    const std::vector<std::string> sorted = Keys();
    ASSERT_EQ("18515.600004", sorted.front());
    unit->GetList().UpdateWindow();

    // Nothing of the list changed (another market's batch): order and pixels stay.
    QUOTEREC* other = mng.Find(u"000001", MARKET_SZ);
    ASSERT_NE(nullptr, other);
    other->latest = 21.0f;
    unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    EXPECT_EQ(sorted, Keys());
    RECT none {};
    EXPECT_FALSE(unit->GetList().GetUpdateRect(&none));

    // A record written outside the batches (the ticker, the minute pushes) is taken at the next
    // notice, as one a batch wrote.
    SetRatio(MARKET_SH, u"600001", 0.5f);
    mng.Find(u"600001", MARKET_SH)->mainForceState = -1;
    mng.Find(u"600001", MARKET_SH)->curVolume = 4200;
    unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    ASSERT_EQ("18515.600001", Keys().front());
    EXPECT_NEAR(50.0, Cell(0, 4)->GetValue(), 1e-4);
    EXPECT_EQ(42.0, Cell(0, 15)->GetValue());

    // The 现手 column switched to the main force's state: unchanged records show it too.
    g_nShowZLInList = 1;
    unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    g_nShowZLInList = 0;
    EXPECT_EQ(-1.0, Cell(0, 15)->GetValue());
    EXPECT_EQ(0.0, Cell(1, 15)->GetValue());
    unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    EXPECT_EQ(42.0, Cell(0, 15)->GetValue());
}

// A market batch's notice waits for the list's own push, which follows it in the round: the rows
// are written and drawn once, as they stand after both. Without the push they follow the batch
// a moment later all the same.
TEST_F(QuoteListUnitTest, AMarketBatchsNoticeWaitsForTheListsOwnPush)
{
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    ShowList(0, 2, 0, true);
    const std::vector<std::string> sorted = Keys();
    ASSERT_EQ("18515.600004", sorted.front());
    unit->GetList().UpdateWindow();
    RECT none {};

    for (WPARAM batch : {(WPARAM)NOTIFY_NOWDATA, (WPARAM)NOTIFY_NOWDATA_SHORT}) {
        SetRatio(MARKET_SH, u"600001", 0.5f);
        mng.m_nLastBatchType = batch;
        unit->OnEngineData(REQTYPE_LISTPUSH, 0);
        unit->OnEngineData(REQTYPE_LISTPUSH, 0); // the other market's batch
        EXPECT_EQ(sorted, Keys()) << batch;
        EXPECT_FALSE(unit->GetList().GetUpdateRect(&none)) << batch;

        mng.Find(u"600001", MARKET_SH)->curVolume = 4200;
        mng.m_nLastBatchType = NOTIFY_LISTDATA;
        unit->OnEngineData(REQTYPE_LISTPUSH, 0);
        ASSERT_EQ("18515.600001", Keys().front()) << batch;
        EXPECT_NEAR(50.0, Cell(0, 4)->GetValue(), 1e-4);
        EXPECT_EQ(42.0, Cell(0, 15)->GetValue());
        unit->GetList().UpdateWindow();

        // The push came: the wait's end changes nothing.
        qvtest::PumpFor(300);
        EXPECT_FALSE(unit->GetList().GetUpdateRect(&none)) << batch;
        SetRatio(MARKET_SH, u"600001", -0.02f);
        unit->OnEngineData(REQTYPE_LISTPUSH, 0);
        ASSERT_EQ(sorted, Keys());
        unit->GetList().UpdateWindow();
    }

    // No push follows: the batch shows when the wait ends.
    SetRatio(MARKET_SH, u"600002", 0.7f);
    mng.m_nLastBatchType = NOTIFY_NOWDATA_SHORT;
    unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    EXPECT_EQ(sorted, Keys());
    EXPECT_TRUE(qvtest::PumpUntil([&] { return Keys().front() == "18515.600002"; }, 2000));
}

TEST_F(QuoteListUnitTest, PushesToRowsOutOfViewShowWhenSortedOrScrolledTo)
{
    // 300 shares at the same change: the list shows a few of them.
    ASSERT_TRUE(FillShares(300, [](int) { return 10.1f; }));
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    ShowList(0, 2, 0, true);
    CStockListBody& list = unit->GetList();
    ASSERT_EQ(300, list.GetItemCount());
    auto rowOf = [&](const char* key) {
        const std::vector<std::string> k = Keys();
        return (int)(std::find(k.begin(), k.end(), key) - k.begin());
    };
    // Two rows far below the view (the list shows about 20).
    const std::string climberKey = Keys()[250], stayKey = Keys()[280];
    const CString climberCode(CStringA(climberKey.substr(6).c_str())), stayCode(CStringA(stayKey.substr(6).c_str()));

    // Pushes change them: one climbs to the top by the sorted column, one keeps its place with a
    // new high.
    for (int push = 0; push < 3; ++push) {
        QUOTEREC* climber = mng.Find(climberCode, MARKET_SH);
        climber->latest = 10.5f + 0.1f * (float)push;
        climber->changeRatio = 0.05f + 0.01f * (float)push;
        mng.Find(stayCode, MARKET_SH)->high = 11.0f + (float)push;
        unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    }
    ASSERT_EQ(climberKey, Keys().front());
    EXPECT_FLOAT_EQ(10.7f, (float)Cell(0, 3)->GetValue());
    EXPECT_NEAR(7.0, Cell(0, 4)->GetValue(), 1e-4);
    // The list writes the cells of rows off the page when they come into view.
    ASSERT_GT(rowOf(stayKey.c_str()), 200);
    list.ScrollRowTo(rowOf(stayKey.c_str()));
    qvtest::PumpMessages();
    EXPECT_FLOAT_EQ(13.0f, (float)Cell(rowOf(stayKey.c_str()), 9)->GetValue());

    // Sorted by 最高, the pushed high comes first.
    list.SortItems(9, true, 0);
    EXPECT_EQ(stayKey, Keys().front());
    EXPECT_FLOAT_EQ(13.0f, (float)Cell(0, 9)->GetValue());
}

TEST_F(QuoteListUnitTest, ARowOffThePageWhoseSortKeyStaysShowsItsPushedColoursWhenScrolledTo)
{
    ASSERT_TRUE(FillShares(300, [](int i) { return 10.1f + 0.01f * (float)(i % 7); }));
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    ShowList(0, 2, 0, true);
    CStockListBody& list = unit->GetList();
    list.SortItems(3, true, 0); // by 最新
    const std::vector<std::string> before = Keys();
    const std::string key = before[280];
    const CString code(CStringA(key.substr(6).c_str()));
    const COLORREF up = Cell(280, 3)->m_crText;

    // Pushes move the row's previous close above its price: 最新, the sort key, keeps its value
    // and takes the falling colour; no row moves.
    for (int push = 0; push < 2; ++push) {
        QUOTEREC* r = mng.Find(code, MARKET_SH);
        r->prevClose = 11.0f + (float)push;
        r->volume += 100;
        unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    }
    ASSERT_EQ(before, Keys());
    list.ScrollRowTo(280);
    qvtest::PumpMessages();
    EXPECT_NE(up, Cell(280, 3)->m_crText);
    EXPECT_FLOAT_EQ(12.0f, (float)Cell(280, 7)->GetValue()); // 昨收

    // A push that lowers its price below the rest's takes it to the end of the order.
    mng.Find(code, MARKET_SH)->latest = 9.0f;
    list.ScrollRowTo(0);
    qvtest::PumpMessages();
    unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    EXPECT_EQ(key, Keys().back());
}

TEST_F(QuoteListUnitTest, ANewQuoteDayClearsTheRecordsOfTheDayBeforeAtTheNextNotice)
{
    // The program's own helper keeps the quote day; the records are of 2023-11-15 (the exchange's time).
    CDataDllModule helper;
    CTickvaultHelper* keptHelper = CTickvaultContext::GetHelper();
    CTickvaultContext::SetHelper(&helper);
    const int kept = CTickvaultContext::GetQuoteDate();
    CTickvaultContext::SetQuoteDate(20231115);
    ASSERT_EQ(20231115, CTickvaultContext::GetQuoteDate());
    Open(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    ShowList(0, 2, 0, true);
    ASSERT_EQ("18515.600004", Keys().front());
    EXPECT_FLOAT_EQ(8.8f, (float)Cell(0, 3)->GetValue());

    // No record changed, but the day did: the day before's prices go, its last is the close.
    CTickvaultContext::SetQuoteDate(20231116);
    unit->OnEngineData(REQTYPE_LISTPUSH, 0);
    CTickvaultContext::SetQuoteDate(kept);
    CTickvaultContext::SetHelper(keptHelper);
    for (int row = 0; row < unit->GetList().GetItemCount(); ++row) {
        EXPECT_EQ(0.0, Cell(row, 3)->GetValue()) << Keys()[(size_t)row];
        EXPECT_EQ(0.0, Cell(row, 4)->GetValue()) << Keys()[(size_t)row];
    }
    const std::vector<std::string> k = Keys();
    const size_t row = (size_t)(std::find(k.begin(), k.end(), "18515.600004") - k.begin());
    ASSERT_LT(row, k.size());
    EXPECT_FLOAT_EQ(8.8f, (float)Cell((int)row, 7)->GetValue());
}
