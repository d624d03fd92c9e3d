// The quote list in the running program, offscreen, against quotesim on loopback: 上证A股 from
// the menu opens "分类报价" with list 2 and subscribes it; quotesim's pushes of the list change its
// cells; a click on the 涨幅 header sorts by it; a double-click opens "个股分析" on the row's
// security and broadcasts it. A PNG of the list page.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "panehost/BaseUnitWnd.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Sync.h"
#include "quotaris/quotes/StockListWnd.h"
#include "quotaris/shell/Broadcast.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/UnitCommands.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/RecvDataEngine.h"
#include "tools/quotesim/market/MarketServer.h"

namespace {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string ActivePage(CMainFrame* frame)
{
    WCHAR name[260] = {};
    frame->GetCurrentPanehostName(name, 260);
    return QvToUtf8(CString(name));
}

CStockListWnd* FindList(CWnd* root)
{
    for (CWnd* w = root != nullptr ? root->GetWindow(GW_CHILD) : nullptr; w != nullptr; w = w->GetWindow(GW_HWNDNEXT))
    {
        if (auto* list = DYNAMIC_DOWNCAST(CStockListWnd, CWnd::FromHandlePermanent(w->GetSafeHwnd())))
            if (list->IsWindowVisible())
                return list;
        if (CStockListWnd* inner = FindList(w))
            return inner;
    }
    return nullptr;
}

}  // namespace

class QuoteListProgramTest : public ProgramFixture
{
protected:
    void TearDown() override
    {
        SetBroadcastSink(nullptr);
        ProgramFixture::TearDown();
    }
};

TEST_F(QuoteListProgramTest, MenuOpensTheListPushesChangeItsCellsAndADoubleClickOpensTheStock)
{
    const char* argv[] = {"Quotaris", "--guest"};
    theApp.SetCommandLine(2, const_cast<char**>(argv));
    ASSERT_TRUE(theApp.InitInstance());
    auto* frame = DYNAMIC_DOWNCAST(CMainFrame, theApp.m_pMainWnd);
    ASSERT_NE(nullptr, frame);
    frame->SetWindowPos(nullptr, 0, 0, 1920, 1080, SWP_NOZORDER);
    frame->RecalcLayout();

    std::vector<std::string> broadcasts;
    SetBroadcastSink([&](UINT id, LPARAM p) {
        if (id == UCMD_SETSTOCK)
        {
            auto* r = reinterpret_cast<UNIT_SETSTOCK*>(p);
            broadcasts.push_back(QvToUtf8(r->strCode) + " " + std::to_string(r->nMarket));
        }
        else if (id == UCMD_SHOWLIST)
        {
            auto* r = reinterpret_cast<UNIT_SHOWLIST*>(p);
            broadcasts.push_back("list " + std::to_string(r->nKind) + " " + std::to_string(r->nListId));
        }
        CBaseUnitWnd::BroadcastCommand(id, p);
    });

    // 上证A股 from the menu.
    const size_t subscriptions = server->ListSubscriptionCount();
    frame->SendMessage(WM_COMMAND, 33127, 0);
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
    ASSERT_TRUE(PumpUntil([&] { return server->ListSubscriptionCount() > subscriptions; }, 5000));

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
    ASSERT_TRUE(PumpUntil([&] { return (float)row->m_pSubItems->m_cells[3]->GetValue() == later; }, 10000))
        << row->m_pSubItems->m_cells[3]->GetValue();

    // The 涨幅 header: the second click sorts highest first.
    RECT head{};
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
    RECT rc{};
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

    theApp.m_bQuitRequested = 1;
    frame->PostMessage(WM_CLOSE);
    ASSERT_TRUE(PumpUntil([] { return WaitForSingleObject(theApp.m_hExitEvent, 0) == WAIT_OBJECT_0; }, 10000));
    theApp.m_pMainWnd = nullptr;
}
