#pragma once
// A visible top-level window that hosts one unit window of the web part at a given size, with the
// shared fonts the units draw with.
#include <memory>

#include "panehost/BaseUnitWnd.h"
#include "platform/Wnd.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/UiInput.h"
#include "tickvault/CommonFun.h"

class UnitHostWnd : public CWnd
{
public:
    bool Make(int cx, int cy)
    {
        LPCWSTR cls = AfxRegisterWndClass(0, ::LoadCursorW(0, IDC_ARROW), 0, 0);
        return CreateEx(0, cls, u"unit host", WS_POPUP | WS_VISIBLE, CRect(0, 0, cx, cy), nullptr, 0) != 0;
    }
};

class WebUnitTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        if (CCommonFun::m_fnWordHeight14.GetSafeHandle() == 0) {
            CCommonFun::InitCommonFun();
            m_fonts = true;
        }
    }
    void TearDown() override
    {
        m_host.reset();
        if (m_fonts)
            CCommonFun::UinitCommonFun();
        AppTest::TearDown();
    }
    // Creates the unit as the only child of a fresh host of that size, shown and painted.
    template <class Unit> void Place(Unit& unit, int cx, int cy)
    {
        m_host = std::make_unique<UnitHostWnd>();
        ASSERT_TRUE(m_host->Make(cx, cy));
        m_info = std::make_unique<CBaseUnitInfo>();
        m_info->m_strName = u"unit";
        m_info->m_nCX = cx;
        m_info->m_nCY = cy;
        m_info->m_nBorderStyle = 0;
        ASSERT_TRUE(unit.Create(m_host.get(), m_info.get()));
        unit.StyleChange(true);
        unit.ShowWindow(SW_SHOW);
        qvtest::PumpMessages();
    }

    std::unique_ptr<UnitHostWnd> m_host;
    std::unique_ptr<CBaseUnitInfo> m_info;
    bool m_fonts = false;
};
