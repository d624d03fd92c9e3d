// Keys through the X server in the running program, after the windows that take the keyboard
// away: the web page of 首页 (the web engine replaces the main window's X window when it starts)
// and the pages that F1, F5 and a page command open (the function keys belong to the main window,
// F10 arriving as a system key), Page Down on 多股同列 after 首页. The page 首页 shows its browser
// over the whole unit.
#include <gtest/gtest.h>

#include "quotaris/quotes/KeyBoardWnd.h"
#include "quotaris/quotes/StockF10Wnd.h"
#include "quotaris/quotes/StockListWnd.h"
#include "quotaris/quotes/StockMingXiWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/shell/HtmlBaseUnitWnd.h"
#include "quotaris/quotes/MultiHelper.h"
#include "quotaris/xvfb/ProgramOnXvfb.h"

#include "platform/webview/EngineSanitizerOptions.h" // once for the test program: it shows pages

using qvtest::g_xDisplay;
using qvtest::PumpUntil;

namespace {

class ProgramKeysTest : public ProgramOnXvfb
{
protected:
    // 基本分析 > 首页: the page and its browser, once the web engine has its window.
    CHtmlBaseUnitWnd* OpenHomePage(CMainFrame* frame)
    {
        frame->SendMessage(WM_COMMAND, ID_HOME_PAGE, 0);
        CHtmlBaseUnitWnd* unit = nullptr;
        PumpUntil([&] { return (unit = qvtest::FindUnit<CHtmlBaseUnitWnd>(frame->MDIGetActive())) != nullptr; }, 10000);
        // The engine starts and shows its first frame a while after the page opened.
        PumpUntil([] { return false; }, 1500);
        qvtest::Settle();
        return unit;
    }
    static bool ShowsCompanyInformation(CMainFrame* frame)
    {
        return qvtest::FindUnit<CStockF10Wnd>(frame->MDIGetActive()) != nullptr;
    }
};

} // namespace

TEST_F(ProgramKeysTest, ACodeTypedIntoTheWizardOpensItsPageAfterTheHomePageReplacedTheMainWindow)
{
    CMainFrame* frame = StartAsGuest();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, OpenHomePage(frame));
    ASSERT_EQ("首页", qvtest::PageName(frame));
    EXPECT_EQ(qvtest::XIdOf(frame->m_hWnd), qvtest::XInputFocus())
        << "the main window keeps the X server's input focus through the change of its X window";

    ASSERT_TRUE(Type("600036", [&] { return frame->GetKeyBoardWnd()->m_wndInput.GetText() == u"600036"; }))
        << "the typed digits reach the keyboard wizard, each once: "
        << QvToUtf8(frame->GetKeyBoardWnd()->m_wndInput.GetText());
    EXPECT_TRUE(Keys("Return", [&] { return frame->m_strCurCode == u"600036"; })) << "Enter runs the wizard's match";
    EXPECT_EQ("个股分析", qvtest::PageName(frame));
    // Away from the page, the keys still reach the wizard, and Page Down the 多股同列 page.
    ASSERT_TRUE(Type("600000", [&] { return frame->GetKeyBoardWnd()->m_wndInput.GetText() == u"600000"; }));
    EXPECT_TRUE(Keys("Return", [&] { return frame->m_strCurCode == u"600000"; }));
    CMultiHelper* multi = nullptr;
    ASSERT_TRUE(Type("21", [&] { return frame->GetKeyBoardWnd()->m_wndInput.GetText() == u"21"; }));
    ASSERT_TRUE(Keys("Return", [&] {
        CFrameWnd* page = frame->GetActiveFrame();
        auto* doc = page != nullptr ? DYNAMIC_DOWNCAST(CPanehostDoc, page->GetActiveDocument()) : nullptr;
        multi = doc != nullptr ? DYNAMIC_DOWNCAST(CMultiHelper, doc->GetHelper()) : nullptr;
        return multi != nullptr && multi->GetCount() > 0;
    })) << "21: the stocks of 上证A股 side by side";
    qvtest::Settle();
    const int position = multi->GetPosition();
    EXPECT_TRUE(Keys("Next", [&] { return multi->GetPosition() != position; })) << "Page Down: the next stocks";
    qvtest::Settle();
    qvtest::SaveShot(qvtest::ScreenShot(g_xDisplay), "xvfb_code_after_home_page");
}

TEST_F(ProgramKeysTest, TheHomePagesBrowserFillsTheUnitTheFrameworkGivesIt)
{
    CMainFrame* frame = StartAsGuest();
    ASSERT_NE(nullptr, frame);
    CHtmlBaseUnitWnd* unit = OpenHomePage(frame);
    ASSERT_NE(nullptr, unit);
    CRect client;
    unit->GetClientRect(&client);
    ASSERT_GT(client.Width(), 400) << "the page's one unit fills the page";
    const CRect shownUnit = qvtest::ScreenRectOf(unit->m_hWnd);
    HWND browser = ::GetWindow(unit->m_hWnd, GW_CHILD);
    ASSERT_NE(HWND(0), browser);
    const CRect shownBrowser = qvtest::ScreenRectOf(browser);
    EXPECT_EQ(client.Width(), shownBrowser.Width());
    EXPECT_EQ(client.Height(), shownBrowser.Height());
    // The local home page: its text is drawn over the unit's lower right part too, not just in a
    // box at its top left. The engine's first frame may come late on a loaded machine: the screen
    // is looked at until it shows, for 20 s at most.
    qvtest::ShownImage screen;
    const auto inked = [&] {
        screen = qvtest::ScreenShot(g_xDisplay);
        return qvtest::InkPixels(screen, shownUnit.left + 200, shownUnit.top + 150, shownUnit.Width() - 200,
                                 shownUnit.Height() - 150) > 0;
    };
    bool shown = inked();
    for (int i = 0; i < 80 && !shown; ++i) {
        qvtest::PumpFor(250);
        shown = inked();
    }
    qvtest::SaveShot(screen, "xvfb_home_page");
    EXPECT_TRUE(shown) << "no text of the home page over the unit's lower right part";
}

// F1 to F10 belong to the main window wherever the focus was left: by the wizard after a typed
// code, by F1, F5 or a page command. F10 comes from the X server as a system key. On a quote list,
// F1 opens the row's tick details, which take the paging keys without a click.
TEST_F(ProgramKeysTest, F10AndThePagingKeysWorkAfterACodeF1F5AndAPageCommand)
{
    CMainFrame* frame = StartAsGuest();
    ASSERT_NE(nullptr, frame);
    auto f10 = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_TRUE(Keys("F10", [&] { return ShowsCompanyInformation(frame); })) << "F10 after " << after;
    };
    auto tab = [&](const char* key, const char16_t* name) {
        return Keys(key, [&] { return frame->m_strCurTab == name && !ShowsCompanyInformation(frame); });
    };

    // 个股分析 with its intraday tab: a code typed into the wizard, Enter, then F10.
    ASSERT_TRUE(tab("F5", u"分时走势"));
    ASSERT_TRUE(Type("600036", [&] { return frame->GetKeyBoardWnd()->m_wndInput.GetText() == u"600036"; }));
    ASSERT_TRUE(Keys("Return", [&] { return frame->m_strCurCode == u"600036"; }));
    f10("a code and Enter on the intraday tab");

    ASSERT_TRUE(tab("F1", u"逐笔明细"));
    f10("F1");
    // F5 from the company information: a chart of the security again.
    ASSERT_TRUE(Keys("F5", [&] { return frame->m_strCurTab != u"基本资料" && !ShowsCompanyInformation(frame); }));
    f10("F5");
    // A page command (板块报价 > 上证A股), a click on its first row, F1: the row's tick details.
    frame->SendMessage(WM_COMMAND, ID_QUOTES_SH_A, 0);
    CStockListWnd* list = nullptr;
    ASSERT_TRUE(
        PumpUntil([&] { return (list = qvtest::FindUnit<CStockListWnd>(frame->MDIGetActive())) != nullptr; }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return list->GetList().GetItemCount() > 0; }, 5000));
    f10("a page command");
    frame->SendMessage(WM_COMMAND, ID_QUOTES_SH_A, 0);
    ASSERT_TRUE(
        PumpUntil([&] { return (list = qvtest::FindUnit<CStockListWnd>(frame->MDIGetActive())) != nullptr; }, 5000));
    qvtest::Settle();
    CStockListBody& body = list->GetList();
    CRect first;
    ASSERT_TRUE(body.GetItemRect(0, &first, 0));
    qvtest::XClickAt(body.m_hWnd, first.left + 40, first.CenterPoint().y);
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == body.m_hWnd; }, 3000)) << "the click gives the list the keys";
    ASSERT_TRUE(Keys("F1", [&] { return frame->m_strCurTab == u"逐笔明细"; }));
    CStockMingXiWnd* ticks = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            ticks = qvtest::FindUnit<CStockMingXiWnd>(frame->MDIGetActive());
            return ticks != nullptr && ticks->GetCount() > ticks->GetRowsPerBlock();
        },
        5000))
        << "the tick details, more than a page of them";
    const int top = ticks->GetTop();
    EXPECT_TRUE(Keys("Next", [&] { return ticks->GetTop() != top; })) << "Page Down pages the tick details";
    f10("F1 on a list");
    qvtest::SaveShot(qvtest::ScreenShot(g_xDisplay), "xvfb_f10_after_f1_on_a_list");
}
