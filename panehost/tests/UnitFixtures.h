#pragma once
// Test units and hosts shared by the framework's tests: a unit class that records what the
// framework asks of it, and a plain top-level window to hold units and split trees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panehost/BaseUnitWnd.h"

namespace unittest {

// {11111111-2222-3333-4444-555555555555}
inline constexpr GUID kTestUnitGuid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// What units were asked, in order: "A:act1", "A:cmd16", "A:init", "A:style0" ...
std::vector<std::string>& Journal();
std::string Name(CBaseUnitWnd* u);

class TestUnit : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(TestUnit)
public:
    static int s_alive;
    TestUnit() { ++s_alive; }
    ~TestUnit() override { --s_alive; }
    GUID GetGUID() override { return kTestUnitGuid; }
    void ProcessActivate2(bool a) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    BOOL Init(LPCWSTR param) override;
    void OnStyleChange(bool shown) override;
    void HandleStyle(CString frame) override;
    // Keys, right presses, double clicks and WM_DESTROY reaching the unit: "A:key40" ...
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CustomDraw(CPaintDC* dc) override;
    LRESULT commandResult = 0;
    LRESULT dblClkResult = 0;
    CPoint lastPoint;
    int inits = 0;
    bool activeWhenTold = false; // the active flag as the last ProcessActivate2 found it
    using CBaseUnitWnd::m_bNeighbourShown;
    using CBaseUnitWnd::m_bShowInFrame;
    using CBaseUnitWnd::Notify;
};

// A visible top-level window (client 1000 x 700) that hosts units.
class Host : public CWnd
{
public:
    Host();
    ~Host() override;
};

// A unit with its own placement record, a child of parent.
struct OwnedUnit
{
    std::unique_ptr<CBaseUnitInfo> info = std::make_unique<CBaseUnitInfo>();
    TestUnit* unit = new TestUnit;
    OwnedUnit(CWnd* parent, const char16_t* name, int minW = 0, int maxW = 10000, int minH = 0, int maxH = 10000);
    ~OwnedUnit() { delete unit; }
    CRect Rect() const; // in the parent's client coordinates
};

} // namespace unittest
