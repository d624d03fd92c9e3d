// The quote list in the running program, offscreen, against quotesim on loopback: 上证A股 from
// the menu opens "分类报价" with list 2 and subscribes it; quotesim's pushes of the list change its
// cells; a click on the 涨幅 header sorts by it; a double-click opens "个股分析" on the row's
// security and broadcasts it. A PNG of the list page. quotesim's boards (from its board file)
// open from the board menu and the list's own board command with their GBK names and members of
// both markets; its pool 200 shows the entry without entry price and leaves out the member whose
// security the market does not hold.
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <memory>
#include <thread>

#include "panehost/BaseUnitWnd.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Sync.h"
#include "quotaris/quotes/StockListWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "platform/Menu.h"
#include "testing/MessageBoxAnswers.h"
#include "tickvault/BoardScrambler.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/market/MarketServer.h"
#include "tools/quotesim/market/SimBoards.h"

namespace {

std::string ActivePage(CMainFrame* frame)
{
    WCHAR name[260] = {};
    frame->GetCurrentPanehostName(name, 260);
    return QvToUtf8(CString(name));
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

// Serves what other threads send (the quote worker's replies) and the program's own posted
// messages (WM_APP and on: a push's rows shown in a turn of their own), and leaves the paints and
// timers in the queue: what a push invalidated is still there to be looked at.
bool ServeSendsUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, 0, WM_APP, 0xBFFF, PM_REMOVE))
            DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The values of a shown row's cells, from 现价 on.
std::vector<double> RowValues(CStockListBody& list, int row)
{
    std::vector<double> values;
    CStockListBodySubItemCollection* cells = list.GetRows()->GetVItem(row)->m_pSubItems;
    for (int c = 3; c < cells->GetCount(); ++c)
        values.push_back(cells->m_cells[(size_t)c]->GetValue());
    return values;
}

} // namespace

class QuoteListProgramTest : public ProgramFixture
{
protected:
    void TearDown() override
    {
        SetBroadcastSink(nullptr);
        ProgramFixture::TearDown();
    }
    CMainFrame* StartProgram() { return qvtest::StartAsGuest(1920, 1080); }
    void EndProgram(CMainFrame* frame)
    {
        theApp.m_bQuitRequested = 1;
        frame->PostMessage(WM_CLOSE);
        ASSERT_TRUE(
            qvtest::PumpUntil([] { return WaitForSingleObject(theApp.m_hExitEvent, 0) == WAIT_OBJECT_0; }, 10000));
        theApp.m_pMainWnd = nullptr;
    }
    // The rows of a list by key, and the key of every member of quotesim's board.
    static std::set<std::string> RowKeys(CStockListBody& list)
    {
        std::set<std::string> keys;
        for (int i = 0; i < list.GetItemCount(); ++i)
            keys.insert(QvToUtf8(list.GetRows()->GetVItem(i)->GetHashCode()));
        return keys;
    }
    void GrowWithTheFrameAndPush(bool behind);
    // 上证A股 from the menu: its list unit, once quotesim has the list's subscription.
    CStockListWnd* OpenShanghaiList(CMainFrame* frame)
    {
        const size_t subscriptions = server->ListSubscriptionCount();
        frame->SendMessage(WM_COMMAND, ID_QUOTES_SH_A, 0);
        qvtest::PumpMessages();
        CStockListWnd* unit = FindList(frame->MDIGetActive());
        if (unit == nullptr ||
            !qvtest::PumpUntil([&] { return server->ListSubscriptionCount() > subscriptions; }, 5000))
            return nullptr;
        qvtest::PumpMessages();
        return unit;
    }
    // Minute 61 of the session pushed (the list's own push carries every member anew), served by
    // wait (PumpUntil or ServeSendsUntil): true once the list holds 600010's price of that minute;
    // the rest of the round is handed over too.
    bool PushMinute61(CStockListBody& list, bool (*wait)(const std::function<bool()>&, int))
    {
        const quotesim::SimStock* s = server->Market().FindCode(quotesim::SIM_SH, "600010");
        CStockListBodyItem* watched = list.GetRows()->GetHashItem(u"18515.600010");
        if (s == nullptr || watched == nullptr)
            return false;
        const float later = server->Market().PriceAt(*s, 61);
        server->FixMinute(61);
        server->PushRound();
        if (!wait([&] { return (float)watched->m_pSubItems->m_cells[3]->GetValue() == later; }, 10000))
            return false;
        wait([] { return false; }, 300);
        return true;
    }
    std::set<std::string> BoardKeys(int id)
    {
        std::set<std::string> keys;
        for (const quotesim::SimStock* s : quotesim::BoardStocks(server->Market(), *quotesim::FindBoard(id)))
            keys.insert(std::to_string(s->market) + "." + s->code);
        return keys;
    }
};

TEST_F(QuoteListProgramTest, MenuOpensTheListPushesChangeItsCellsAndADoubleClickOpensTheStock)
{
    CMainFrame* frame = qvtest::StartAsGuest(1920, 1080);
    ASSERT_NE(nullptr, frame);

    std::vector<std::string> broadcasts;
    SetBroadcastSink([&](UINT id, LPARAM p) {
        if (id == UCMD_SETSTOCK) {
            auto* r = reinterpret_cast<UNIT_SETSTOCK*>(p);
            broadcasts.push_back(QvToUtf8(r->strCode) + " " + std::to_string(r->nMarket));
        } else if (id == UCMD_SHOWLIST) {
            auto* r = reinterpret_cast<UNIT_SHOWLIST*>(p);
            broadcasts.push_back("list " + std::to_string(r->nKind) + " " + std::to_string(r->nListId));
        }
        CBaseUnitWnd::BroadcastCommand(id, p);
    });

    // 上证A股 from the menu.
    const size_t subscriptions = server->ListSubscriptionCount();
    frame->SendMessage(WM_COMMAND, ID_QUOTES_SH_A, 0);
    qvtest::PumpMessages();
    EXPECT_EQ("分类报价", ActivePage(frame));
    CStockListWnd* unit = FindList(frame->MDIGetActive());
    ASSERT_NE(nullptr, unit);
    EXPECT_EQ(0, unit->GetListKind());
    EXPECT_EQ(2, unit->GetListId());
    CStockListBody& list = unit->GetList();
    const int shA = (int)frame->GetSysStockList(2)->GetSize();
    EXPECT_GT(shA, 1000);
    EXPECT_EQ(shA, list.GetItemCount());
    EXPECT_GE(unit->GetSubscription(), 0);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return server->ListSubscriptionCount() > subscriptions; }, 5000));

    // A push of the list: the row of 600010 shows the price of the later minute.
    const CString key = u"18515.600010";
    CStockListBodyItem* row = list.GetRows()->GetHashItem(key);
    ASSERT_NE(nullptr, row);
    const quotesim::SimStock* s = server->Market().FindCode(quotesim::SIM_SH, "600010");
    ASSERT_NE(nullptr, s);
    const float later = server->Market().PriceAt(*s, 150);
    ASSERT_NE(later, server->Market().PriceAt(*s, 60));
    server->FixMinute(150);
    server->PushRound();
    ASSERT_TRUE(qvtest::PumpUntil([&] { return (float)row->m_pSubItems->m_cells[3]->GetValue() == later; }, 10000))
        << row->m_pSubItems->m_cells[3]->GetValue();

    // The 涨幅 header: the second click sorts highest first.
    RECT head {};
    ASSERT_TRUE(list.GetHeaderCtrl()->GetItemRect(4, &head));
    for (int i = 0; i < 2; ++i)
        qvtest::Click(list.GetHeaderCtrl()->GetSafeHwnd(), (head.left + head.right) / 2, (head.top + head.bottom) / 2);
    EXPECT_EQ(4, list.GetSortColumn());
    EXPECT_TRUE(list.IsSortDescending());
    CStockListBodyItemCollection* rows = list.GetRows();
    for (int i = 1; i < 50; ++i)
        EXPECT_GE(rows->GetVItem(i - 1)->m_pSubItems->m_cells[4]->GetValue(),
                  rows->GetVItem(i)->m_pSubItems->m_cells[4]->GetValue());
    list.UpdateWindow();
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "QuoteListProgram_ShanghaiA_1920x1080");

    // A double-click on the first row: its security on "个股分析".
    const CString first = rows->GetVItem(0)->GetHashCode();
    const CString code = first.Mid(first.Find(u'.') + 1);
    RECT rc {};
    ASSERT_TRUE(list.GetItemRect(0, &rc, 0));
    broadcasts.clear();
    qvtest::DoubleClick(list.GetSafeHwnd(), 120, (rc.top + rc.bottom) / 2);
    qvtest::PumpMessages();
    EXPECT_EQ("个股分析", ActivePage(frame));
    EXPECT_EQ(code, frame->m_strCurCode);
    EXPECT_EQ(MARKET_SH, frame->m_nCurMarket);
    ASSERT_FALSE(broadcasts.empty());
    EXPECT_EQ(QvToUtf8(code) + " 18515", broadcasts.back());
    // The list became the paging list, in display order.
    EXPECT_EQ(LISTKIND_DEFINED, frame->m_nListKind);
    ASSERT_EQ(shA, (int)frame->m_defineList.GetSize());
    EXPECT_STREQ(QvToUtf8(code).c_str(), frame->m_defineList[0].code);
    // Each entry is its row's security, found in the quote cache.
    for (int i = 0; i < shA; ++i) {
        const stockDefine& s = frame->m_defineList[i];
        const CString key = rows->GetVItem(i)->GetHashCode();
        EXPECT_STREQ(QvToUtf8(key.Mid(key.Find(u'.') + 1)).c_str(), s.code) << i;
        ASSERT_EQ(MARKET_SH, s.market) << i;
        const QUOTEREC* r = frame->FindRecord(MARKET_SH, s.index);
        ASSERT_NE(nullptr, r) << i;
        EXPECT_EQ(0, strncmp(r->code, s.code, sizeof(s.code))) << i;
    }

    theApp.m_bQuitRequested = 1;
    frame->PostMessage(WM_CLOSE);
    ASSERT_TRUE(qvtest::PumpUntil([] { return WaitForSingleObject(theApp.m_hExitEvent, 0) == WAIT_OBJECT_0; }, 10000));
    theApp.m_pMainWnd = nullptr;
}

TEST_F(QuoteListProgramTest, BoardsOpenFromTheMenusWithTheirNamesAndMembers)
{
    // The board file as the after-hours download leaves it, made from quotesim's boards.
    std::string file = quotesim::BoardFileText(server->Market());
    ScrambleBoardBytes((uint8_t*)file.data(), file.size(), kDefaultBoardScrambleKey);
    WriteBytes(PathOf("BKData.dat"), file);
    CMainFrame* frame = StartProgram();
    ASSERT_NE(nullptr, frame);
    std::vector<std::string> tabs;
    SetBroadcastSink([&](UINT id, LPARAM p) {
        if (id == UCMD_SELECTTAB)
            tabs.push_back(QvToUtf8(CString(reinterpret_cast<UNIT_SELECTTAB*>(p)->szName)));
        CBaseUnitWnd::BroadcastCommand(id, p);
    });
    frame->SendMessage(WM_COMMAND, ID_QUOTES_SH_A, 0);
    qvtest::PumpMessages();
    CStockListWnd* unit = FindList(frame->MDIGetActive());
    ASSERT_NE(nullptr, unit);

    // The bottom bar's board menu: 行业板块 holds 银行 (board 22) under its GBK name.
    CMenu menu;
    frame->LoadBankuaiMenu(&menu, 2000, 12);
    CMenu* boards = menu.GetSubMenu(0);
    ASSERT_NE(nullptr, boards);
    ASSERT_EQ(3, boards->GetMenuItemCount());
    CString title;
    boards->GetMenuString(1, title, MF_BYPOSITION);
    EXPECT_EQ(CString(u"行业板块"), title);
    CMenu* industries = boards->GetSubMenu(1);
    UINT bank = 0;
    for (int i = 0; i < industries->GetMenuItemCount(); ++i) {
        CString text;
        industries->GetMenuString(i, text, MF_BYPOSITION);
        if (text == u"银行")
            bank = industries->GetMenuItemID(i);
    }
    ASSERT_EQ(2022u, bank);
    menu.DestroyMenu();

    const size_t subscriptions = server->ListSubscriptionCount();
    frame->SendMessage(WM_COMMAND, bank, 0);
    qvtest::PumpMessages();
    ASSERT_FALSE(tabs.empty());
    EXPECT_EQ("银行", tabs.back());
    EXPECT_EQ(2, unit->GetListKind());
    EXPECT_EQ(22, unit->GetListId());
    CStockListBody& list = unit->GetList();
    const std::set<std::string> members = BoardKeys(22);
    EXPECT_EQ(members, RowKeys(list));
    CStockListBodyItem* zsyh = list.GetRows()->GetHashItem(CString(u"18515.600036"));
    ASSERT_NE(nullptr, zsyh);
    EXPECT_EQ(CString(u"招商银行"), zsyh->m_pSubItems->m_cells[2]->GetText());
    ASSERT_TRUE(qvtest::PumpUntil([&] { return server->ListSubscriptionCount() > subscriptions; }, 5000));

    // The board's subscription brings its Shenzhen members' prices of the later minute.
    std::string szKey;
    for (const std::string& k : members)
        if (k.rfind("23123.", 0) == 0)
            szKey = k;
    ASSERT_FALSE(szKey.empty());
    const quotesim::SimStock* sz = server->Market().FindCode(quotesim::SIM_SZ, szKey.substr(6));
    CStockListBodyItem* row = list.GetRows()->GetHashItem(CString(QvFromUtf8(szKey)));
    ASSERT_NE(nullptr, row);
    const float later = server->Market().PriceAt(*sz, 170);
    server->FixMinute(170);
    server->PushRound();
    // Read where the user sees it: the list writes the cells of rows off the page when they come
    // into view.
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] {
            list.ScrollRowTo(row->m_nDisplayIndex);
            return (float)row->m_pSubItems->m_cells[3]->GetValue() == later;
        },
        10000))
        << row->m_pSubItems->m_cells[3]->GetValue();
    list.UpdateWindow();
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "QuoteListProgram_Board22_1920x1080");

    // The list's own board command (28000 + id): concept board 51; a board that does not exist
    // changes nothing.
    unit->SendMessage(WM_COMMAND, ID_LIST_BOARD_FIRST + 51, 0);
    EXPECT_EQ(3, unit->GetListKind());
    EXPECT_EQ(51, unit->GetListId());
    EXPECT_EQ(BoardKeys(51), RowKeys(list));
    unit->SendMessage(WM_COMMAND, ID_LIST_BOARD_FIRST + 999, 0);
    EXPECT_EQ(51, unit->GetListId());

    // The region boards as a list of boards (kind 6): one row per board, named.
    UNIT_SHOWLIST regions {6, 1, -1, true};
    unit->ProcessCommand(UCMD_SHOWLIST, (LPARAM)&regions);
    int regionCount = 0;
    for (const quotesim::SimBoard& b : quotesim::Boards())
        regionCount += b.type == 1;
    ASSERT_EQ(regionCount, list.GetItemCount());
    CStockListBodyItem* shanghai = list.GetRows()->GetHashItem(CString(u"90.bk0001"));
    ASSERT_NE(nullptr, shanghai);
    EXPECT_EQ(CString(u"上海板块"), shanghai->m_pSubItems->m_cells[0]->GetText());

    SetBroadcastSink(nullptr);
    EndProgram(frame);
}

TEST_F(QuoteListProgramTest, PoolFromQuotesimShowsTheEntryWithoutPriceAndLeavesOutTheMissingMember)
{
    CMainFrame* frame = StartProgram();
    ASSERT_NE(nullptr, frame);
    qvtest::MessageBoxAnswers boxes({IDOK});
    // 主力股票池 from the menu: the page asks quotesim for pool 200 and shows it.
    frame->SendMessage(WM_COMMAND, ID_POOL_MAIN_FORCE, 0);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return frame->FindBkRecord(200) != nullptr; }, 5000));
    qvtest::PumpMessages();
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ(u"收到最新更新“Kavor主力股票池”数据", boxes.Texts().back());

    const std::vector<quotesim::SimPoolEntry> entries = quotesim::PoolEntries(server->Market(), 200);
    CStockListWnd* unit = FindList(frame->MDIGetActive());
    ASSERT_NE(nullptr, unit);
    if (unit->GetListId() != 200) {
        UNIT_SHOWLIST pool {7, 200, 0, true};
        unit->ProcessCommand(UCMD_SHOWLIST, (LPARAM)&pool);
    }
    EXPECT_EQ(7, unit->GetListKind());
    EXPECT_EQ(200, unit->GetListId());
    CStockListBody& list = unit->GetList();
    ASSERT_EQ(23, list.GetColumnCount());
    // Every entry whose security exists has its row; the one past the market table has none.
    ASSERT_EQ((int)entries.size() - 1, list.GetItemCount());
    EXPECT_EQ(nullptr, list.GetRows()->GetHashItem(CString(u"18515.609999")));
    // The pool's subscription brings the members' quotes (现价, column 5).
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] {
            for (int i = 0; i < list.GetItemCount(); ++i)
                if (list.GetRows()->GetVItem(i)->m_pSubItems->m_cells[5]->GetValue() <= 0)
                    return false;
            return true;
        },
        10000));
    for (const quotesim::SimPoolEntry& e : entries) {
        if (e.code == "609999")
            continue;
        SCOPED_TRACE(e.code);
        CStockListBodyItem* row =
            list.GetRows()->GetHashItem(CString(QvFromUtf8(std::to_string(e.market) + "." + e.code)));
        ASSERT_NE(nullptr, row);
        char date[16];
        std::snprintf(date, sizeof(date), "%d-%02d-%02d", e.date / 10000, e.date / 100 % 100, e.date % 100);
        EXPECT_EQ(CString(QvFromUtf8(date)), row->m_pSubItems->m_cells[3]->GetText());
        const double profit = row->m_pSubItems->m_cells[4]->GetValue();
        if (e.price == 0)
            EXPECT_EQ(0.0, profit); // no entry price: no profit, not a division by zero
        else {
            const quotesim::SimStock* s = server->Market().FindCode(e.market, e.code);
            const double p = server->Market().PriceAt(*s, 60), entry = e.price / 10000.0;
            EXPECT_NEAR((p - entry) / entry * 100, profit, 0.01);
        }
    }
    list.UpdateWindow();
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(frame->GetSafeHwnd(), "QuoteListProgram_Pool200_1920x1080");
    EndProgram(frame);
}

TEST_F(QuoteListProgramTest, APushInvalidatesTheRowsItChangedAndNothingElse)
{
    CMainFrame* frame = StartProgram();
    ASSERT_NE(nullptr, frame);
    const size_t subscriptions = server->ListSubscriptionCount();
    frame->SendMessage(WM_COMMAND, ID_QUOTES_SH_A, 0);
    qvtest::PumpMessages();
    CStockListWnd* unit = FindList(frame->MDIGetActive());
    ASSERT_NE(nullptr, unit);
    CStockListBody& list = unit->GetList();
    ASSERT_TRUE(qvtest::PumpUntil([&] { return server->ListSubscriptionCount() > subscriptions; }, 5000));
    qvtest::PumpMessages();
    list.UpdateWindow();
    const int top = list.GetTopIndex();
    const int shown = std::min(list.GetPageRows(), list.GetItemCount() - top);
    ASSERT_GT(shown, 10);
    std::vector<std::vector<double>> before;
    for (int r = top; r < top + shown; ++r)
        before.push_back(RowValues(list, r));
    RECT none {};
    ASSERT_FALSE(list.GetUpdateRect(&none)) << "nothing left to paint before the push";

    // The next minute of the session, and the rest of its round (both markets' batches and the
    // list push).
    ASSERT_TRUE(PushMinute61(list, ServeSendsUntil));

    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(NULLREGION, GetUpdateRgn(list.GetSafeHwnd(), region, FALSE));
    CRect client;
    list.GetClientRect(&client);
    int changed = 0;
    for (int r = top; r < top + shown; ++r) {
        RECT rc {};
        ASSERT_TRUE(list.GetItemRect(r, &rc, 0));
        const CRect band(client.left, rc.top, client.right, rc.bottom);
        const bool differs = RowValues(list, r) != before[(size_t)(r - top)];
        changed += differs ? 1 : 0;
        EXPECT_EQ(differs, RectInRegion(region, &band) != FALSE) << "row " << r;
    }
    EXPECT_GT(changed, 0);
    // Neither the header strip nor what lies below the last shown row waits for a paint.
    RECT rc {};
    ASSERT_TRUE(list.GetItemRect(top + shown - 1, &rc, 0));
    const CRect header(client.left, client.top, client.right, client.top + list.GetHeaderHeight());
    const CRect below(client.left, rc.bottom, client.right, client.bottom);
    EXPECT_FALSE(RectInRegion(region, &header));
    EXPECT_FALSE(RectInRegion(region, &below));
    DeleteObject(region);

    // The paint then brings the same pixels as a whole repaint.
    qvtest::PumpMessages();
    list.UpdateWindow();
    const std::vector<uint32_t> partial = qvtest::ClientPixels(list.GetSafeHwnd());
    list.Invalidate(FALSE);
    list.UpdateWindow();
    EXPECT_TRUE(partial == qvtest::ClientPixels(list.GetSafeHwnd()));
    EndProgram(frame);
}

TEST_F(QuoteListProgramTest, AListOnAPageNotShownTakesNoPushAndCatchesUpWhenShownAgain)
{
    CMainFrame* frame = StartProgram();
    ASSERT_NE(nullptr, frame);
    frame->OpenPageTab(u"大盘分析", u"分时走势");
    qvtest::PumpMessages();
    CStockListWnd* unit = OpenShanghaiList(frame);
    ASSERT_NE(nullptr, unit);
    CStockListBody& list = unit->GetList();
    CFrameWnd* listPage = unit->GetParentFrame();
    ASSERT_NE(nullptr, listPage);

    // Esc: the page before comes to the front, the list's page stays open behind it with its
    // subscription standing.
    frame->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    qvtest::PumpMessages();
    ASSERT_EQ("大盘分析", ActivePage(frame));
    EXPECT_FALSE(unit->IsShownInFrame());
    EXPECT_GE(unit->GetSubscription(), 0) << "the page behind keeps its list subscribed";

    // A row on the page (the list writes the cells of the others when they come into view).
    ASSERT_GT(list.GetItemCount(), 0);
    CStockListBodyItem* watched = list.GetRows()->GetVItem(list.GetTopIndex());
    const CString key = watched->GetHashCode();
    const quotesim::SimStock* s = server->Market().FindCode(quotesim::SIM_SH, QvToUtf8(key.Mid(key.Find(u'.') + 1)));
    ASSERT_NE(nullptr, s);
    const float earlier = server->Market().PriceAt(*s, 60);
    const float later = server->Market().PriceAt(*s, 150);
    ASSERT_NE(earlier, later);
    ASSERT_EQ(earlier, (float)watched->m_pSubItems->m_cells[3]->GetValue());
    server->FixMinute(150);
    server->PushRound();
    // The quote cache takes the round (each batch and the list push notify the list).
    ASSERT_TRUE(ServeSendsUntil(
        [&] {
            const QUOTEREC* r = frame->FindRecord(MARKET_SH, s->index);
            return r != nullptr && r->latest == later;
        },
        10000));
    ServeSendsUntil([] { return false; }, 300);
    EXPECT_EQ(earlier, (float)watched->m_pSubItems->m_cells[3]->GetValue()) << "no cell written out of sight";
    RECT dirty {};
    EXPECT_FALSE(list.GetUpdateRect(&dirty)) << "nothing invalidated out of sight";

    // The list's page in front again: its rows are the market's now, and they are painted.
    frame->MDIActivate(listPage);
    ASSERT_EQ("分类报价", ActivePage(frame));
    EXPECT_TRUE(unit->IsShownInFrame());
    EXPECT_EQ(later, (float)watched->m_pSubItems->m_cells[3]->GetValue());
    EXPECT_TRUE(list.GetUpdateRect(&dirty));
    qvtest::PumpMessages();
    list.UpdateWindow();
    const std::vector<uint32_t> caughtUp = qvtest::ClientPixels(list.GetSafeHwnd());
    list.Invalidate(FALSE);
    list.UpdateWindow();
    EXPECT_TRUE(caughtUp == qvtest::ClientPixels(list.GetSafeHwnd()));
    EndProgram(frame);
}

// A row's chart opened over the list (its page's units give up their requests), then Esc: the
// list's page comes back to the front with its subscription renewed, and pushes reach its rows.
TEST_F(QuoteListProgramTest, BackFromAStocksChartTheListIsSubscribedAgainAndTakesPushes)
{
    CMainFrame* frame = StartProgram();
    ASSERT_NE(nullptr, frame);
    const size_t subscriptions = server->ListSubscriptionCount();
    CStockListWnd* unit = OpenShanghaiList(frame);
    ASSERT_NE(nullptr, unit);
    CStockListBody& list = unit->GetList();

    RECT rc {};
    ASSERT_TRUE(list.GetItemRect(0, &rc, 0));
    qvtest::DoubleClick(list.GetSafeHwnd(), 120, (rc.top + rc.bottom) / 2);
    qvtest::PumpMessages();
    ASSERT_EQ("个股分析", ActivePage(frame));
    ASSERT_TRUE(qvtest::PumpUntil([&] { return server->ListSubscriptionCount() == subscriptions; }, 5000))
        << "the list's page gave up its subscription";
    EXPECT_LT(unit->GetSubscription(), 0);

    frame->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    qvtest::PumpMessages();
    ASSERT_EQ("分类报价", ActivePage(frame));
    EXPECT_GE(unit->GetSubscription(), 0);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return server->ListSubscriptionCount() > subscriptions; }, 5000))
        << "quotesim has the list's subscription again";
    EXPECT_TRUE(PushMinute61(list, qvtest::PumpUntil)) << "a push reaches the rows";
    EndProgram(frame);
}

TEST_F(QuoteListProgramTest, APushThatChangesNoShownCellPaintsNothing)
{
    CMainFrame* frame = StartProgram();
    ASSERT_NE(nullptr, frame);
    const size_t subscriptions = server->ListSubscriptionCount();
    frame->SendMessage(WM_COMMAND, ID_QUOTES_SH_A, 0);
    qvtest::PumpMessages();
    CStockListWnd* unit = FindList(frame->MDIGetActive());
    ASSERT_NE(nullptr, unit);
    CStockListBody& list = unit->GetList();
    ASSERT_TRUE(qvtest::PumpUntil([&] { return server->ListSubscriptionCount() > subscriptions; }, 5000));
    // Sorted by 涨幅, as a user leaves it: every push re-sorts the rows.
    ASSERT_TRUE(list.SortItems(4, true, 0));
    qvtest::PumpMessages();
    list.UpdateWindow();
    const int top = list.GetTopIndex();

    // A round of the same minute takes the current hand of the listed securities to 0 (their
    // volume did not move); a second one carries what the rows show already.
    const quotesim::SimStock* s = server->Market().FindCode(quotesim::SIM_SH, "600010");
    ASSERT_NE(nullptr, s);
    server->PushRound();
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] {
            const QUOTEREC* r = frame->FindRecord(MARKET_SH, s->index);
            return r != nullptr && r->curVolume == 0;
        },
        10000));
    qvtest::PumpUntil([] { return false; }, 300);
    list.UpdateWindow();
    std::vector<std::vector<double>> before;
    for (int r = top; r < top + list.GetPageRows() && r < list.GetItemCount(); ++r)
        before.push_back(RowValues(list, r));
    server->PushRound();
    ServeSendsUntil([] { return false; }, 1000);
    for (int r = top; r < top + (int)before.size(); ++r)
        ASSERT_EQ(before[(size_t)(r - top)], RowValues(list, r)) << "row " << r;
    RECT rc {};
    EXPECT_FALSE(list.GetUpdateRect(&rc)) << "the rows";
    EXPECT_FALSE(list.GetHeaderCtrl()->GetUpdateRect(&rc)) << "the header";
    EXPECT_FALSE(list.GetVScrollBar().GetUpdateRect(&rc)) << "the vertical bar";
    EXPECT_FALSE(list.GetHScrollBar().GetUpdateRect(&rc)) << "the horizontal bar";
    EndProgram(frame);
}

// The frame at its restored size, the list opened and painted there, then the frame at the
// whole screen (its layout sizing the list as maximising does), on the page shown or on a
// page behind: after the next push every row the list has room for is drawn, out to its last
// column, and the list shows the pixels of a whole repaint.
void QuoteListProgramTest::GrowWithTheFrameAndPush(bool behind)
{
    CMainFrame* frame = StartProgram();
    ASSERT_NE(nullptr, frame);
    if (behind) {
        frame->OpenPageTab(u"大盘分析", u"分时走势");
        qvtest::PumpMessages();
    }
    frame->SetWindowPos(nullptr, 0, 0, 1440, 810, SWP_NOZORDER);
    frame->RecalcLayout();
    qvtest::PumpMessages();
    CStockListWnd* unit = OpenShanghaiList(frame);
    ASSERT_NE(nullptr, unit);
    CStockListBody& list = unit->GetList();
    CFrameWnd* listPage = unit->GetParentFrame();
    list.UpdateWindow();
    const int smallRows = list.GetPageRows();
    CRect small;
    list.GetClientRect(&small);
    if (behind) {
        frame->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
        qvtest::PumpMessages();
        ASSERT_EQ("大盘分析", ActivePage(frame));
    }

    frame->SetWindowPos(nullptr, 0, 0, 1920, 1080, SWP_NOZORDER);
    frame->RecalcLayout();
    qvtest::PumpMessages();
    if (behind) {
        frame->MDIActivate(listPage);
        ASSERT_EQ("分类报价", ActivePage(frame));
    }
    qvtest::PumpMessages();
    list.UpdateWindow();
    CRect client;
    list.GetClientRect(&client);
    const int count = list.GetColumnCount();
    int right = 0;
    for (int c = 0; c < count; ++c)
        right += list.GetColumnWidth(c);
    ASSERT_GT(client.Width(), right) << "the last column fits now";
    ASSERT_GT(small.Width(), 0);
    ASSERT_LT(small.Width(), right) << "and did not before";
    const int rows = std::min(list.GetPageRows(), list.GetItemCount() - list.GetTopIndex());
    ASSERT_GT(rows, smallRows);

    ASSERT_TRUE(PushMinute61(list, qvtest::PumpUntil));
    list.UpdateWindow();

    // The row number (序号) and 内盘 (shown even at 0) of every row have their digits drawn.
    const std::vector<uint32_t> pushed = qvtest::ClientPixels(list.GetSafeHwnd());
    const int width = client.Width();
    auto drawn = [&](int left, int top, int w, int h) {
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
                if ((pushed[(size_t)(y * width + x)] & 0xFFFFFF) != 0)
                    return true;
        return false;
    };
    const int last = list.GetColumnWidth(count - 1);
    std::vector<int> blankNumbers, blankInner;
    for (int r = 0; r < rows; ++r) {
        RECT rc {};
        ASSERT_TRUE(list.GetItemRect(list.GetTopIndex() + r, &rc, 0));
        if (!drawn(2, rc.top, list.GetColumnWidth(0) - 4, rc.bottom - rc.top))
            blankNumbers.push_back(r);
        if (!drawn(right - last + 2, rc.top, last - 4, rc.bottom - rc.top))
            blankInner.push_back(r);
    }
    EXPECT_EQ(std::vector<int> {}, blankNumbers) << "rows without their 序号, of " << rows;
    EXPECT_EQ(std::vector<int> {}, blankInner) << "rows without their 内盘, of " << rows;
    list.Invalidate(FALSE);
    list.UpdateWindow();
    EXPECT_TRUE(pushed == qvtest::ClientPixels(list.GetSafeHwnd()));
    EndProgram(frame);
}

TEST_F(QuoteListProgramTest, AListPaintedSmallThenGrownWithTheFrameDrawsWholeAfterAPush)
{
    GrowWithTheFrameAndPush(false);
}

TEST_F(QuoteListProgramTest, AListPaintedSmallThenGrownOnAPageBehindDrawsWholeAfterAPush)
{
    GrowWithTheFrameAndPush(true);
}
