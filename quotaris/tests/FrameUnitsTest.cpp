// The small units of the frame: the board toggle strip's drawing and the stock title's security,
// lock and state record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Conversions.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/BoardWnd.h"
#include "quotaris/services/MainFrameQuotes.h"
#include "quotaris/shell/StockTitleWnd.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/TickvaultContext.h"

namespace {

// Checks two small windows of the frame without building the frame itself. The strip is painted
// into a plain host window and its pixels are read back; the title is sent unit commands, and its
// fields and state record are compared. Both draw as if shown because small subclasses set
// m_bShowInFrame in their constructors. The title finds its security through the global quote
// manager, so that test installs its own manager first and puts the previous one back at the end.
const uint16_t SH = 0x4853;
// Compared with the whole pixel and without a mask, so the pixel's top byte must be zero too.
const uint32_t kDotRed = 0x840000;

class FrameUnitsTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        ASSERT_TRUE(m_host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 200, 0, 0));
    }
    void TearDown() override
    {
        m_host.DestroyWindow();
        AppTest::TearDown();
    }
    CWnd m_host;
};

// A strip outside a frame, painted as if its frame showed it.
class ShownStrip : public CBoardWnd
{
public:
    ShownStrip() { m_bShowInFrame = true; }
};

// Pixels of the strip's middle row that carry the dotted line, outside the chevrons' span.
int DotsOnMiddleRow(CBoardWnd& strip)
{
    // RDW_UPDATENOW paints before the call returns, so the pixels read next are current.
    strip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CRect rc;
    strip.GetClientRect(&rc);
    const std::vector<uint32_t> px = qvtest::ClientPixels(strip.m_hWnd);
    // The chevrons' span is the centre plus or minus half the height. A 120 by 10 strip has c = 60
    // and d = 5, so columns 55 to 65 are skipped and 107 remain to be counted.
    const int c = rc.Width() / 2, d = rc.Height() / 2;
    int dots = 0;
    for (int x = 1; x < rc.Width() - 1; ++x)
        if ((x < c - d || x > c + d) && px[(size_t)d * rc.Width() + x] == kDotRed)
            ++dots;
    return dots;
}

TEST_F(FrameUnitsTest, TheStripDrawsItsDotsOnlyBesideTheChevrons)
{
    ShownStrip wide;
    ASSERT_TRUE(
        wide.CWnd::Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 10), &m_host, 1));
    EXPECT_GT(DotsOnMiddleRow(wide), 20);
    qvtest::SaveWindowPng(wide.m_hWnd, "board_strip");
    // At 12 by 12 the span runs from 0 to 12 and covers the full width, which leaves no column
    // beside the chevrons.
    ShownStrip square;
    ASSERT_TRUE(
        square.CWnd::Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 20, 12, 32), &m_host, 2));
    EXPECT_EQ(DotsOnMiddleRow(square), 0);
    wide.DestroyWindow();
    square.DestroyWindow();
}

TEST_F(FrameUnitsTest, TheTitleFollowsTheSecurityUnlessLockedAndAnswersItsState)
{
    CMainFrameQuotes quotes;
    // One zeroed block holds the table header and, directly behind it, its single stock.
    std::vector<BYTE> block(sizeof(tagMarket) + sizeof(tagMarketStock), 0);
    tagMarket* table = reinterpret_cast<tagMarket*>(block.data());
    table->market = SH;
    table->count = 1;
    strncpy(table->Stocks()[0].code, "600000", 10);
    quotes.OnMarketTable(table);
    // The previous manager is kept because quotes is a local object, and the global pointer must
    // not outlive it.
    CQuoteMng* old = CTickvaultContext::GetQuoteMng();
    CTickvaultContext::SetQuoteMng(&quotes);
    QUOTEREC* r = quotes.FindRecord(SH, 0);
    ASSERT_NE(r, nullptr);
    strncpy(r->name, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", sizeof(r->name)); // 浦发银行

    // Each row gives the title's parameter, the security sent to it and the one it must then hold.
    // In the second row 18515 is 0x4853 in decimal, the SH market, so the locked title keeps
    // 600036 although 600000 is sent.
    struct Case
    {
        const char16_t* param;
        int setMarket;
        const char16_t* setCode;
        int market;
        const char16_t* code;
        bool hasStock;
    } cases[] = {
        {u"", SH, u"600000", SH, u"600000", true},
        {u"lockcode=1;code=18515.600036;", SH, u"600000", SH, u"600036", true},
        {u"LOCKCODE=0;CODE=18515.600036;", SH, u"600000", SH, u"600000", true},
        // "LOCKCODE=" is no "CODE=".
        {u"LOCKCODE=600036;", SH, u"600000", SH, u"600000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QvToUtf8(c.param));
        // A new title for each row keeps a lock from carrying over to the next.
        CStockTitleWnd title;
        title.Init(c.param);
        UNIT_SETSTOCK stock;
        stock.nMarket = c.setMarket;
        stock.strCode = c.setCode;
        // The command is answered with 1 even when a locked title does not take the new security.
        EXPECT_EQ(title.ProcessCommand(UCMD_SETSTOCK, (LPARAM)&stock), 1);
        EXPECT_EQ(title.m_nMarket, c.market);
        EXPECT_EQ(title.m_strStockCode, CString(c.code));
        EXPECT_EQ(title.m_bHasStock, c.hasStock);
    }

    struct ShownTitle : CStockTitleWnd
    {
        ShownTitle() { m_bShowInFrame = true; }
    } title;
    ASSERT_TRUE(
        title.CWnd::Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 40), &m_host, 3));
    UNIT_SETSTOCK stock;
    stock.nMarket = SH;
    stock.strCode = u"600000";
    title.ProcessCommand(UCMD_SETSTOCK, (LPARAM)&stock);
    // The name comes from the record filled above and is compared byte for byte in its GBK form.
    EXPECT_STREQ(title.m_record.name, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0");
    title.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    qvtest::SaveWindowPng(title.m_hWnd, "stock_title");

    UNIT_QUERYSTATE state;
    // The fill pattern reveals which fields the query writes: a flag still at 0x55 was left alone,
    // whereas after a zero fill it would look the same as one written as false.
    std::memset(&state, 0x55, sizeof(state));
    EXPECT_EQ(title.ProcessCommand(UCMD_QUERYSTATE, (LPARAM)&state), 1);
    EXPECT_EQ(state.bShowsStock, 0x55) << "no flags are set";
    EXPECT_EQ(state.bOwnStock, 0x55);
    const int32_t market = state.nMarket;
    EXPECT_EQ(market, SH);
    EXPECT_STREQ(state.szCode, "600000");

    // A narrow title puts the code's right edge at the left.
    title.MoveWindow(0, 0, 50, 40);
    EXPECT_EQ(title.m_rcCode.right, 0);
    title.DestroyWindow();
    CTickvaultContext::SetQuoteMng(old);
}

} // namespace
