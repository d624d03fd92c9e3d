// Broadcast commands in the real program: every record is built as its senders build it (the
// shared record types of UnitCommands.h) and broadcast through the frame's relay to each page's
// units, so every unit class on the authored pages that handles a command reads the sender's
// record. Run under ASan: a unit reading a record of its own making faults here. PgDn in the
// single-stock page's K-line chart is the road that used to kill the program.
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/quotes/StockQuoteWnd.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/UiInput.h"
#include "tools/quotesim/market/SimLists.h"

namespace {

template <class T> T* FindUnit(CWnd* frame)
{
    struct Search
    {
        T* found = nullptr;
    } search;
    EnumChildWindows(
        frame->GetSafeHwnd(),
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (T* t = dynamic_cast<T*>(CWnd::FromHandlePermanent(h))) {
                s->found = t;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&search));
    return search.found;
}

// The frame's own page-open slot, which its menus and keys reach.
struct PageOpener : CMainFrame
{
    static void Open(CMainFrame* frame, LPCWSTR name) { (frame->*(&PageOpener::OpenNamedPage))(name); }
};

std::string ActivePage(CMainFrame* frame)
{
    WCHAR name[260] = {};
    frame->GetCurrentPanehostName(name, 260);
    return QvToUtf8(CString(name));
}

} // namespace

class UnitCommandsProgramTest : public ProgramFixture
{
protected:
    CMainFrame* Start() { return qvtest::StartAsGuest(1600, 1000); }
};

TEST_F(UnitCommandsProgramTest, PgDnInTheSingleStockChartMovesTheQuotePanelAlong)
{
    CMainFrame* frame = Start();
    ASSERT_NE(nullptr, frame);
    ASSERT_EQ("个股分析", ActivePage(frame));
    CKLineWnd* unit = FindUnit<CKLineWnd>(frame);
    CStockQuoteWnd* panel = FindUnit<CStockQuoteWnd>(frame);
    ASSERT_NE(nullptr, unit);
    ASSERT_NE(nullptr, panel) << "the page shows the quote panel beside the chart";
    frame->ExecuteKeyboardCommand(2, MARKET_SH, u"600010", nullptr);
    CATTLineView* pane = unit->GetCurView();
    ASSERT_TRUE(qvtest::PumpUntil([&] { return pane->m_strCode == u"600010" && pane->m_nBarCount > 0; }, 10000));

    // The next security of the frame's list, as the chart finds it.
    CString next;
    int nextMarket = 0;
    CQuoteMng& quotes = *frame;
    quotes.GetNextCode(0, u"600010", MARKET_SH, next, nextMarket, frame->m_nListKind, frame->m_nListParam);
    ASSERT_FALSE(next.IsEmpty());
    qvtest::KeyDown(pane->GetSafeHwnd(), VK_NEXT);
    EXPECT_EQ(next, pane->m_strCode);
    EXPECT_EQ(next, panel->GetCode()) << "the panel follows the chart's record";
    EXPECT_EQ(nextMarket, panel->GetMarket());
    qvtest::KeyUp(pane->GetSafeHwnd(), VK_NEXT);
    EXPECT_EQ(next, panel->GetCode());
}

// The chart's neighbours in the frame's current list (Shanghai A shares at start) open as
// securities: the next and the previous in the order quotesim lists the category, round the ends.
TEST_F(UnitCommandsProgramTest, TheChartOpensTheNeighboursOfTheFramesListAsSecurities)
{
    CMainFrame* frame = Start();
    ASSERT_NE(nullptr, frame);
    CKLineWnd* unit = FindUnit<CKLineWnd>(frame);
    ASSERT_NE(nullptr, unit);
    ASSERT_EQ(0, frame->m_nListKind);
    ASSERT_EQ(2, frame->m_nListParam);
    const std::vector<const quotesim::SimStock*> members = quotesim::CategoryMembers(server->Market(), 2);
    ASSERT_GT(members.size(), 3u);
    auto code = [&](size_t i) { return CString(members[i]->code.c_str()); };
    frame->ExecuteKeyboardCommand(2, MARKET_SH, code(1), nullptr);
    CATTLineView* pane = unit->GetCurView();
    ASSERT_TRUE(qvtest::PumpUntil([&] { return pane->m_strCode == code(1) && pane->m_nBarCount > 0; }, 10000));

    const struct
    {
        bool next;
        size_t to;
    } steps[] = {{true, 2}, {false, 1}, {false, 0}, {false, members.size() - 1}, {true, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(QvToUtf8(code(s.to)));
        ASSERT_TRUE(unit->GetCurView()->ShowListNeighbour(s.next));
        EXPECT_TRUE(qvtest::PumpUntil([&] { return unit->GetCurView()->m_strCode == code(s.to); }, 5000));
        EXPECT_EQ(MARKET_SH, unit->GetCurView()->m_nMarket);
        EXPECT_EQ(code(s.to), frame->m_strCurCode) << "the frame's current security";
        EXPECT_EQ("个股分析", ActivePage(frame));
    }
}

TEST_F(UnitCommandsProgramTest, EveryRecordReachesEveryUnitOfTheAuthoredPages)
{
    CMainFrame* frame = Start();
    ASSERT_NE(nullptr, frame);
    // The records as their senders fill them.
    UNIT_SETSTOCK setStock {u"600010", MARKET_SH};
    UNIT_QUOTEUPDATE quote {0, u"600010", MARKET_SH};
    UNIT_SETPERIOD period {9, 1};
    UNIT_SHOWINDICATOR indicator {0, 12};
    UNIT_QUERYSTATE state {};
    UNIT_RESETSTOCK reset = UNIT_RESETSTOCK::Make(MARKET_SZ, u"000002");
    UNIT_CURSORBAR cursor {100, 5, 0, 50};
    HISTORYUPDATED history {};
    history.nMarket = MARKET_SH;
    for (int i = 0; i < 6; ++i)
        history.szCode[i] = u"600010"[i];
    history.nKind = 9;
    UNIT_SELECTDATE date;
    date.SetCode("600010", 6);
    date.nMarket = MARKET_SH;
    date.SetEnds({2026, 12, 14, 0, 0}, {2026, 12, 11, 0, 0});
    date.nPeriodType = 9;
    date.nPeriod = 1;
    UNIT_INDEXSELECT index {u"000001", MARKET_SH};
    int channel = 6002;
    std::vector<BYTE> text(INFOTEXT_TEXT + 4, 0);
    std::memcpy(text.data(), "title", 5);
    const int32_t length = 4;
    std::memcpy(text.data() + INFOTEXT_HEADER, &length, 4);
    std::memcpy(text.data() + INFOTEXT_TEXT, "text", 4);
    const struct
    {
        UINT id;
        const void* record;
    } commands[] = {
        {UCMD_SETSTOCK, &setStock},       {UCMD_QUOTEUPDATE, &quote},      {UCMD_SETPERIOD, &period},
        {UCMD_SHOWINDICATOR, &indicator}, {UCMD_QUERYSTATE, &state},       {UCMD_RESETSTOCK, &reset},
        {UCMD_CURSORBAR, &cursor},        {UCMD_HISTORYUPDATED, &history}, {UCMD_SELECTDATE, &date},
        {UCMD_INDEXSELECT, &index},       {UCMD_NEWSCHANNEL, &channel},    {UCMD_SHOWINFOTEXT, text.data()},
    };
    for (const char16_t* page : {u"个股分析", u"个股资料", u"大盘分析", u"分类报价", u"综合排名", u"新闻资讯"}) {
        PageOpener::Open(frame, page);
        qvtest::PumpUntil([] { return false; }, 50);
        ASSERT_EQ(QvToUtf8(CString(page)), ActivePage(frame));
        for (const auto& c : commands) {
            SCOPED_TRACE(QvToUtf8(CString(page)) + " command " + std::to_string(c.id));
            BroadcastUnitCommand(c.id, LPARAM(c.record));
            qvtest::PumpUntil([] { return false; }, 5);
        }
        // The clear-select record is the sending unit.
        if (CBaseUnitWnd* any = FindUnit<CBaseUnitWnd>(frame))
            BroadcastUnitCommand(UCMD_CLEARSELECT, LPARAM(any));
    }
    PageOpener::Open(frame, u"个股分析");
    qvtest::PumpUntil([] { return false; }, 50);
    BroadcastUnitCommand(UCMD_RESETSTOCK, LPARAM(&reset));
    CStockQuoteWnd* panel = FindUnit<CStockQuoteWnd>(frame);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(CString(u"000002"), panel->GetCode());
    EXPECT_EQ(MARKET_SZ, panel->GetMarket());
    CKLineWnd* unit = FindUnit<CKLineWnd>(frame);
    ASSERT_NE(nullptr, unit);
    EXPECT_EQ(CString(u"000002"), unit->GetCurView()->m_strCode);
}
