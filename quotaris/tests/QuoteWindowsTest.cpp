// Quote windows in the real main frame over the authored layout: the trade list's layout by its
// TYPE key and CODE=CURCODE, a stock added to a folder from the list with its quote-cache index,
// and "多股同列" from the list starting at the selected row, also when the page is already open
// and in the order the list shows once sorted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "panehost/PanehostChildWnd.h"
#include "quotaris/quotes/StockFenshiWnd.h"
#include "quotaris/quotes/StockListWnd.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/quotes/MultiHelper.h"
#include "quotaris/tests/PanelFixture.h"

using namespace panel;

namespace {

std::string CodeOf(const stockDefine& s) { return std::string(s.code, strnlen(s.code, sizeof(s.code))); }

std::string RowCode(CStockListWnd& list, int row)
{
    // Row keys are "market.code".
    const std::string key = QvToUtf8(list.GetList().GetRows()->GetVItem(row)->GetHashCode());
    return key.substr(key.find('.') + 1);
}

} // namespace

class QuoteWindowsTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        host = std::make_unique<PanelHost>(900, 400);
    }
    void TearDown() override
    {
        host.reset();
        PanelTest::TearDown();
    }
    std::unique_ptr<PanelHost> host;
};

TEST_F(QuoteWindowsTest, TradeListLayoutFollowsTypeAndCurcodeTakesTheFramesSecurity)
{
    frame->m_strCurCode = u"600036";
    frame->m_nCurMarket = SH;
    struct Case
    {
        const char16_t* param;
        bool deals;
    } cases[] = {
        {u"TYPE=level2;CODE=CURCODE;", true},
        {u"CODE=CURCODE;", false},
        {u"TYPE=normal;CODE=CURCODE;", false},
    };
    for (const Case& c : cases) {
        Shown<CStockFenshiWnd> unit;
        ASSERT_TRUE(unit.Create(host.get(), nullptr));
        unit.MoveWindow(0, 0, 300, 400);
        unit.Init(c.param);
        EXPECT_EQ(c.deals, unit.m_detail.ShowsCountColumn()) << QvToUtf8(c.param);
        // Inactive: the security is kept and shown once the framework activates the unit.
        EXPECT_EQ(CString(u"600036"), unit.m_strLastCode) << QvToUtf8(c.param);
        EXPECT_EQ(SH, unit.m_nLastMarket);
        unit.MarkActive();
        unit.ProcessActivate2(true);
        EXPECT_EQ(CString(u"600036"), unit.m_strShownCode);
        unit.DestroyWindow();
    }
}

TEST_F(QuoteWindowsTest, MultiStockFromTheListStartsAtTheSelectedRowOpenOrNot)
{
    CArray<stockDefine>& members = frame->m_sysLists[1];
    members.RemoveAll();
    for (const char* code : {"000001", "010107", "201000", "600000", "600036", "900901"}) {
        stockDefine d {};
        d.index = -1;
        d.market = SH;
        std::strncpy(d.code, code, sizeof(d.code) - 1);
        members.Add(d);
    }
    CStockListWnd list;
    ASSERT_TRUE(list.Create(host.get(), nullptr));
    list.MoveWindow(0, 0, 900, 400);
    list.ShowWindow(SW_SHOW);
    list.Init(u"SEQTYPE=0;SEQIDX=2;ACTWND=1;ACTTAB=1;");
    qvtest::PumpMessages();
    ASSERT_EQ(6, list.GetList().GetItemCount());

    auto helper = [&]() -> CMultiHelper* {
        auto* child = dynamic_cast<CPanehostChildWnd*>(frame->MDIGetActive());
        CPanehostDoc* doc = child != nullptr ? child->GetPanehostDoc() : nullptr;
        return doc != nullptr ? dynamic_cast<CMultiHelper*>(doc->GetHelper()) : nullptr;
    };
    // Sorted by code, highest first (two clicks on the header): the clicked row and the rows shown
    // after it, not the rows of those numbers in the list's code order.
    CStockListBody& body = list.GetList();
    RECT head {}, rc {};
    ASSERT_TRUE(body.GetHeaderCtrl()->GetItemRect(1, &head));
    for (int i = 0; i < 2; ++i)
        qvtest::Click(body.GetHeaderCtrl()->GetSafeHwnd(), (head.left + head.right) / 2, (head.top + head.bottom) / 2);
    ASSERT_EQ("900901", RowCode(list, 0));
    ASSERT_TRUE(body.GetItemRect(3, &rc, 0));
    qvtest::Click(body.GetSafeHwnd(), 100, (rc.top + rc.bottom) / 2);
    ASSERT_EQ(3, body.GetSelectedItem());
    struct Case
    {
        int row;
        const char* first;
        const char* second;
    };
    for (const Case& c :
         {Case {3, "201000", "010107"}, Case {1, "600036", "600000"}}) // the page opens, then it is open
    {
        const int row = c.row;
        list.GetList().SetSelectedItem(row);
        list.SendMessage(WM_COMMAND, ID_LIST_MULTISTOCK, 0);
        qvtest::PumpMessages();
        CMultiHelper* h = helper();
        ASSERT_NE(nullptr, h);
        ASSERT_GE(h->GetCount(), 2);
        EXPECT_EQ(c.first, CodeOf(h->Stock(0))) << "row " << row;
        EXPECT_EQ(c.second, CodeOf(h->Stock(1))) << "row " << row;
        EXPECT_EQ(0, CMultiHelper::StartPosition()) << "the row counts for this opening only";
    }
    list.DestroyWindow();
}
