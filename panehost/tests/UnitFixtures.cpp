// Test units and hosts shared by the framework's tests.
#include "UnitFixtures.h"

#include "testing/UiInput.h"

namespace unittest {

// The list is built on first use and shared by the whole test process. Entries pile up across
// tests, so a test that compares the journal clears it first.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> j;
    return j;
}

// A null unit gives "(null)", so a journal entry can be built without checking the pointer.
std::string Name(CBaseUnitWnd* u) { return u ? std::string(CStringA(u->GetName())) : std::string("(null)"); }

int TestUnit::s_alive = 0;
IMPLEMENT_DYNCREATE(TestUnit, CBaseUnitWnd)

void TestUnit::ProcessActivate2(bool a)
{
    Journal().push_back(Name(this) + (a ? ":act1" : ":act0"));
    // The flag is sampled during the call, since it may change right afterwards: a unit being
    // swapped out still finds it set here.
    activeWhenTold = m_bActive;
}

LRESULT TestUnit::ProcessCommand(UINT id, LPARAM)
{
    // The base class is not asked; the test picks the answer through commandResult.
    Journal().push_back(Name(this) + ":cmd" + std::to_string(id));
    return commandResult;
}

BOOL TestUnit::Init(LPCWSTR param)
{
    // Counted and journalled before the base runs, so the call shows up whatever the base returns.
    ++inits;
    Journal().push_back(Name(this) + ":init");
    return CBaseUnitWnd::Init(param);
}

void TestUnit::OnStyleChange(bool shown) { Journal().push_back(Name(this) + (shown ? ":style1" : ":style0")); }

void TestUnit::HandleStyle(CString frame)
{
    Journal().push_back(Name(this) + ":handle:" + std::string(CStringA(frame)));
}

LRESULT TestUnit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN: Journal().push_back(Name(this) + ":key" + std::to_string(wParam)); break;
    case WM_KEYUP: Journal().push_back(Name(this) + ":keyup" + std::to_string(wParam)); break;
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The macros keep the sign of each coordinate, so points left of or above the client area
        // stay negative.
        lastPoint = CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        Journal().push_back(Name(this) + (message == WM_RBUTTONDOWN ? ":rdown" : ":dblclk"));
        // The double click ends here with the test's own result; the other messages go on to the
        // base.
        if (message == WM_LBUTTONDBLCLK)
            return dblClkResult;
        break;
    case WM_DESTROY: Journal().push_back(Name(this) + ":destroy"); break;
    default: break;
    }
    return CBaseUnitWnd::WindowProc(message, wParam, lParam);
}

void TestUnit::CustomDraw(CPaintDC* dc)
{
    // The base paints first, otherwise it could cover the name.
    CBaseUnitWnd::CustomDraw(dc);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    dc->TextOut(8, 6, GetName());
}

Host::Host()
{
    CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 700, 0, 0);
    // Messages queued by the creation are served now, before a test starts on the window.
    qvtest::PumpMessages();
}

Host::~Host() { DestroyWindow(); }

OwnedUnit::OwnedUnit(CWnd* parent, const char16_t* name, int minW, int maxW, int minH, int maxH)
{
    // The record is filled before Create receives its pointer.
    info->m_strName = name;
    info->m_guid = kTestUnitGuid;
    info->m_nWidthMin = minW;
    info->m_nWidthMax = maxW;
    info->m_nHeightMin = minH;
    info->m_nHeightMax = maxH;
    unit->Create(parent, info.get());
}

CRect OwnedUnit::Rect() const
{
    CRect r;
    unit->GetWindowRect(&r);
    unit->GetParent()->ScreenToClient(&r);
    return r;
}

} // namespace unittest
