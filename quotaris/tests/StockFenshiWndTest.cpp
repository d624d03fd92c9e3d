// The trade-list unit: its keys, the lock, the security held while inactive, and the commands it
// hands to its detail window.
#include <gtest/gtest.h>

#include "quotaris/quotes/StockFenshiWnd.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/WindowSnapshot.h"

namespace {

// Runs trade-list units as children of a plain popup host and checks which security they show
// under a lock and while inactive. A security arrives through the parameter text of Init or
// through UCMD_SETSTOCK; an inactive unit only records it and shows it once activated. SetActive
// merely sets the flag, so a test that wants the held security shown must call ProcessActivate2 as
// well.
struct Unit : CStockFenshiWnd
{
    Unit() { m_bShowInFrame = true; }
    void SetActive(bool active) { m_bActive = active; }
};

class TradeListUnitTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        CCommonFun::InitCommonFun();
        // The host has to exist before any unit, which is created as its child.
        ASSERT_TRUE(m_host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 400, 0, 0));
    }
    void TearDown() override
    {
        m_host.DestroyWindow();
        AppTest::TearDown();
    }
    CWnd m_host;
};

TEST_F(TradeListUnitTest, KeysLockAndTheSecurityHeldWhileInactive)
{
    Unit unit;
    ASSERT_TRUE(
        unit.CWnd::Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), &m_host, 1));
    unit.SetActive(true);
    // The market stands before the dot and the code after it. Each key ends with ";", and the type
    // is stored in capitals.
    EXPECT_EQ(unit.Init(u"code=1.600000;lockcode=1;type=level2;"), 0);
    EXPECT_EQ(unit.m_nShownMarket, 1) << "the one-digit market is passed on unchanged";
    EXPECT_EQ(unit.m_strShownCode, CString(u"600000"));
    EXPECT_TRUE(unit.m_bLock);
    EXPECT_EQ(unit.m_strType, CString(u"LEVEL2"));
    // The detail window lies under the 20-pixel title, the bar at the right edge.
    CRect detail;
    unit.m_detail.GetWindowRect(&detail);
    // GetWindowRect gives screen coordinates; the expected edges are relative to the unit.
    unit.ScreenToClient(&detail);
    EXPECT_EQ(detail.top, 20);
    EXPECT_EQ(detail.right, 300 - 12);

    UNIT_SETSTOCK other;
    other.nMarket = 0x5A53;
    other.strCode = u"000002";
    // A locked unit still answers 1, so the result does not tell whether the security changed.
    EXPECT_EQ(unit.ProcessCommand(UCMD_SETSTOCK, (LPARAM)&other), 1);
    EXPECT_EQ(unit.m_strShownCode, CString(u"600000")) << "locked";

    Unit loose;
    ASSERT_TRUE(
        loose.CWnd::Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), &m_host, 2));
    loose.Init(u"CODE=1.600000"); // no ";": the key is not read
    EXPECT_TRUE(loose.m_strLastCode.IsEmpty());
    loose.ProcessCommand(UCMD_SETSTOCK, (LPARAM)&other);
    EXPECT_TRUE(loose.m_strShownCode.IsEmpty()) << "inactive: only recorded";
    EXPECT_EQ(loose.m_strLastCode, CString(u"000002"));
    loose.SetActive(true);
    loose.ProcessActivate2(true);
    EXPECT_EQ(loose.m_strShownCode, CString(u"000002"));
    EXPECT_EQ(loose.m_nShownMarket, 0x5A53);
    loose.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    qvtest::SaveWindowPng(loose.m_hWnd, "trade_list_unit");
    // Both units are locals: their windows go before the objects do, and before TearDown destroys
    // the parent.
    loose.DestroyWindow();
    unit.DestroyWindow();
}

} // namespace
