// The menus' page commands as a table: each command id as the pages it opens and the broadcast
// records it sends, in order; the board and pool commands over a quote manager with boards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/Menu.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/shell/MenuCommands.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/services/UnitCommands.h"
#include "testing/MessageBoxAnswers.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

// Stands in for the main frame: the page hooks and the broadcast sink write text into one log, so
// a test can check the order of page openings and broadcasts against each other.
class RecordingCommands : public CMenuCommands
{
public:
    RecordingCommands()
    {
        // The sink captures this object, so the destructor has to clear it; otherwise a later
        // broadcast would call into a destroyed recorder.
        SetBroadcastSink([this](UINT id, LPARAM p) { Broadcast(id, p); });
    }
    ~RecordingCommands() override { SetBroadcastSink(nullptr); }

    std::vector<std::string> log;

protected:
    void OpenNamedPage(LPCWSTR name) override { log.push_back("open " + QvToUtf8(CString(name))); }
    void FocusActiveChild() override { log.push_back("focus"); }
    // The hooks with empty bodies leave no trace. An empty log therefore means no page, focus,
    // command or broadcast, not that nothing at all was called.
    void SendHelperMessage(UINT, WPARAM, LPARAM) override {}
    void SendKeyToActiveView(UINT) override {}
    void RunCommand(UINT id) override { log.push_back("command " + std::to_string(id)); }
    void ForwardKeyToWizard(UINT, LPARAM) override {}
    // Answers success without logging, so a command that goes this way shows no page line.
    bool ActivatePage(const CString&) override { return true; }
    bool HasActiveChild() override { return true; }
    CString GetPrevPage() override { return CString(); }
    void ShowLocalPage(const CString& path, const CString& title, int tag, int cx, int cy) override
    {
        log.push_back("page " + QvToUtf8(path) + " " + QvToUtf8(title) + " " + std::to_string(tag) + " " +
                      std::to_string(cx) + "x" + std::to_string(cy));
    }
    void BrowseHome(const CString& address) override { log.push_back("browse " + QvToUtf8(address)); }

private:
    // p is the address of a record whose type depends on id, so each cast must stay under its own
    // id. The fields are turned into text at once and the log keeps no pointer to the record.
    void Broadcast(UINT id, LPARAM p)
    {
        std::string line = "cmd " + std::to_string(id);
        if (id == UCMD_SETSTOCK) {
            auto* r = (UNIT_SETSTOCK*)p;
            line += " " + QvToUtf8(r->strCode) + " " + std::to_string(r->nMarket);
        } else if (id == UCMD_SHOWLIST) {
            auto* r = (UNIT_SHOWLIST*)p;
            // Kind, list, sort field, order: "cmd 7 0 2 7 0" is kind 0, list 2, sorted by field 7
            // with order 0.
            line += " " + std::to_string(r->nKind) + " " + std::to_string(r->nListId) + " " +
                    std::to_string(r->nSortField) + " " + std::to_string(r->bOrder);
        } else if (id == UCMD_SELECTTAB) {
            auto* r = (UNIT_SELECTTAB*)p;
            // Mode, page, name, select flag. The name may hold a space, as in "cmd 11 1 2 上证A 股
            // 1", so lines are compared whole and not split.
            line += " " + std::to_string(r->nMode) + " " + std::to_string(r->nPageId) + " " +
                    QvToUtf8(CString(r->szName)) + " " + std::to_string(r->bSelect);
        } else if (id == UCMD_NEWSCHANNEL)
            line += " " + std::to_string(*(int*)p);
        // An id without a branch above is still logged by its number, so an unexpected broadcast
        // fails the comparison too.
        log.push_back(line);
    }
};

using Log = std::vector<std::string>;

} // namespace

TEST(QuoteListMenuCommands, EachCommandOpensItsPageAndBroadcastsInOrder)
{
    const struct
    {
        UINT id;
        Log log;
    } cases[] = {
        // Categories: the tab first, then the list; the growth board the other way round.
        {ID_QUOTES_SH_A, {"open 分类报价", "cmd 11 1 2 上证A 股 1", "cmd 7 0 2 7 0"}},
        {ID_QUOTES_SZ_B, {"open 分类报价", "cmd 11 1 3 深证B 股 1", "cmd 7 0 14 7 0"}},
        {ID_QUOTES_SME, {"open 分类报价", "cmd 11 1 -1 ZXB 1", "cmd 7 0 38 7 0"}},
        {ID_QUOTES_SH_WARRANTS, {"open 分类报价", "cmd 11 1 2 上证权证 1", "cmd 7 0 5 0 1"}},
        {ID_QUOTES_SZ_WARRANTS, {"open 分类报价", "cmd 11 1 3 深证权证 1", "cmd 7 0 16 0 1"}},
        {ID_QUOTES_CHINEXT, {"open 分类报价", "cmd 7 0 41 7 0", "cmd 11 1 -1 CYB 0"}},
        // Indexes: the index page on its time-share tab, then the index.
        {ID_INDEX_SH_COMPOSITE, {"open 大盘分析", "cmd 11 1 -1 分时走势 0", "focus", "cmd 1 000001 18515"}},
        {ID_INDEX_SZ_FUNDS, {"open 大盘分析", "cmd 11 1 -1 分时走势 0", "focus", "cmd 1 399305 23123"}},
        {ID_STOCK_KLINE, {"open 个股分析", "cmd 11 1 -1 技术分析 0", "focus"}},
        {ID_MULTI_3X3, {"open 3x3股同列", "cmd 11 1 -1 多股同列 0"}},
        // Rankings: rise highest first, fall lowest first; amplitude of Shanghai bonds is 33233.
        {ID_RANK_RISE_SH_A, {"open 分类报价", "cmd 11 1 2 上证A 股 1", "cmd 7 0 2 0 1"}},
        {ID_RANK_FALL_SZ_B, {"open 分类报价", "cmd 11 1 3 深证B 股 1", "cmd 7 0 14 0 0"}},
        {ID_RANK_AMPLITUDE_SH_BONDS, {"open 分类报价", "cmd 11 1 2 上证债券 1", "cmd 7 0 6 2 1"}},
        {ID_RANK_TURNOVER_SZ_BONDS, {"open 分类报价", "cmd 11 1 3 深证债券 1", "cmd 7 0 17 6 1"}},
        {ID_RANK_PE_SZ_BONDS, {"open 分类报价", "cmd 11 1 3 深证债券 1", "cmd 7 0 17 5 1"}},
        {ID_RANK_UNUSED, {}},
        {ID_COMPOSITE_RANK_CHINEXT, {"open 综合排名", "cmd 7 0 41 7 0"}},
        {ID_SH_ANNOUNCEMENTS, {"open 新闻资讯", "cmd 46 6001"}},
        {ID_S_POINTS_TODAY, {"open Kavor监测", "cmd 11 1 -1 今日S点 0"}},
        {ID_BS_SCREENING, {"open KavorB/S选股", "cmd 11 1 -1 开始选股 0"}},
        {ID_PRODUCT_SITE, {"browse http://www.velmar.example/"}},
        {ID_HELP_ABOUT, {"command 57664"}},
        {ID_PAGE_ONLINE_DELIVERY, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A new recorder for each row: the log starts empty and no list or index state carries
        // over from the row before.
        RecordingCommands frame;
        // True is expected for the rows with an empty log as well: it says the id was handled, not
        // that a page opened.
        EXPECT_TRUE(frame.RunMenuCommand(c.id));
        EXPECT_EQ(c.log, frame.log);
    }
    RecordingCommands frame;
    EXPECT_FALSE(frame.RunMenuCommand(ID_QUOTES_SH_BONDS)); // 上证债券 belongs to the chart-view commands
    EXPECT_TRUE(frame.log.empty());
}

TEST(QuoteListMenuCommands, IndexCommandsLeaveTheIndexAsCurrent)
{
    RecordingCommands frame;
    frame.RunMenuCommand(ID_INDEX_SZ_B);
    EXPECT_EQ(CString(u"399108"), frame.m_strIndexCode);
    EXPECT_EQ(MARKET_WORD_SZ, frame.m_nIndexMarket);
    EXPECT_EQ(1, frame.m_bIndexPage);
}

TEST(QuoteListMenuCommands, LocalPagesTogglesAndTheHotline)
{
    // The work path is static and outlives this test, so it is emptied again at the end. The page
    // path below is built from it.
    CQuoteMng::m_strWorkPath = u"C:\\Q";
    RecordingCommands frame;
    frame.RunMenuCommand(ID_PAGE_ONLINE_SALES);
    EXPECT_EQ(Log {"page C:\\Q\\Data\\html\\qq.html 在线销售 0 332x240"}, frame.log);

    // The flag lives in the global app object, so the test works from whatever value it finds: one
    // run flips it, the second brings it back.
    const BYTE before = theApp.m_bBSAlert;
    frame.RunMenuCommand(ID_FAVORITES_BS_ALERT);
    EXPECT_EQ(before ? 0 : 1, frame.MenuCheckState(ID_FAVORITES_BS_ALERT));
    frame.RunMenuCommand(ID_FAVORITES_BS_ALERT);
    EXPECT_EQ(before, theApp.m_bBSAlert);

    // The answer must be queued before the command runs, because the message box opens inside
    // RunMenuCommand.
    qvtest::MessageBoxAnswers boxes({IDOK});
    frame.RunMenuCommand(ID_SERVICE_HOTLINE_MENU);
    ASSERT_EQ(1u, boxes.Texts().size());
    // Position 0 means the text starts with these words; what follows them is left open.
    EXPECT_EQ(0u, boxes.Texts()[0].find(u"软件技术服务热线 "));
    CQuoteMng::m_strWorkPath.Empty();
}

TEST(QuoteListMenuCommands, BoardsAndPoolsGoThroughTheQuoteManager)
{
    CQuoteMng mng;
    CQuoteMng* old = CTickvaultContext::GetQuoteMng();
    CTickvaultContext::SetQuoteMng(&mng);
    // Boards are stored as raw pointers in the order added, so 142 ends up at index 3, which the
    // removal below relies on.
    auto add = [&](int id, int type, const char* name) {
        auto* bk = new BANKUAIDATA;
        bk->id = id;
        bk->type = type;
        std::strncpy(bk->name, name, sizeof(bk->name) - 1);
        mng.m_arBanKuai.Add(bk);
    };
    add(12, 2, "\xD2\xF8\xD0\xD0"); // 银行 (GBK)
    add(200, 7, "Main");
    add(201, 3, "NotAPool");
    add(142, 7, "Watch");

    // A board command is 2000 plus the board id: 2012 finds board 12 and sends its type, 2, as the
    // list kind. A pool command needs a board of type 7; without one, the page and tab still open
    // but no list is sent.
    const struct
    {
        UINT id;
        Log log;
    } cases[] = {
        {2012, {"cmd 11 0 -1 银行 0", "cmd 7 2 12 7 0"}},
        {2099, {}}, // no such board
        {2200, {}}, // a pool is no board of the menu
        {ID_POOL_MAIN_FORCE, {"open Kavor监测", "cmd 11 1 -1 主力股票池 0", "cmd 7 7 200 0 1"}},
        {ID_POOL_SHORT_TERM, {"open Kavor监测", "cmd 11 1 -1 短线股票池 0"}}, // board 201 is no pool
        {ID_POOL_BAND_RED, {"open Kavor监测", "cmd 11 1 -1 波段红区股票 0"}}, // unknown
        {ID_MAIN_FORCE_WATCH, {"open Kavor监测", "cmd 11 1 -1 主力监测 0", "cmd 7 7 142 0 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        RecordingCommands frame;
        EXPECT_TRUE(frame.RunMenuCommand(c.id));
        EXPECT_EQ(c.log, frame.log);
        // The chosen pool also stays in the frame as kind and parameter, beyond what was
        // broadcast.
        if (c.id == ID_POOL_MAIN_FORCE) {
            EXPECT_EQ(7, frame.m_nListKind);
            EXPECT_EQ(200, frame.m_nListParam);
        }
    }
    // The array does not delete what its pointers refer to, so the board is deleted first. Its
    // entry must go too, or FreeBanKuaiList would meet a dangling pointer.
    delete mng.m_arBanKuai[3];
    mng.m_arBanKuai.RemoveAt(3);
    RecordingCommands frame;
    frame.RunMenuCommand(ID_MAIN_FORCE_WATCH);
    EXPECT_EQ(Log {"open Kavor监测"}, frame.log); // no pool 142: no tab either
    mng.FreeBanKuaiList();
    // The manager is a local object, so the context gets the old one back before it goes out of
    // scope.
    CTickvaultContext::SetQuoteMng(old);
}

TEST(QuoteListMenuCommands, TheBoardMenuStopsAtItsLastCommand)
{
    // Board 1001 would send 3001, the first favourite folder's command: it is left out.
    CQuoteMng mng;
    // The ids lie on both sides of the limit: 1000 gives command 3000, the last that fits, and
    // 1001 gives 3001.
    for (int id : {12, 1000, 1001}) {
        auto* bk = new BANKUAIDATA;
        bk->id = id;
        bk->type = 2;
        std::snprintf(bk->name, sizeof(bk->name), "B%d", id);
        mng.m_arBanKuai.Add(bk);
    }
    CMenu menu;
    mng.LoadBankuaiMenu(&menu, CMenuCommands::BOARD_MENU_FIRST, 20, CMenuCommands::BOARD_MENU_LAST);
    HMENU boards = GetSubMenu(menu.GetSafeHmenu(), 0);
    ASSERT_NE((HMENU)0, boards);
    HMENU industry = GetSubMenu(boards, 1);
    // Three boards of type 2 went in and two items come out. The boards' own menu is the first
    // submenu, and type 2 sits at position 1 inside it.
    ASSERT_EQ(2, GetMenuItemCount(industry));
    EXPECT_EQ(2012u, GetMenuItemID(industry, 0));
    EXPECT_EQ(3000u, GetMenuItemID(industry, 1));
    mng.FreeBanKuaiList();
}
