#pragma once
// A running layout for the framework's tests: the application, a main frame of the layout over a
// document template, and a description with a global ticker and three frames:
//   A  (style "a"): rows List / Chart / Ticker (global, 40 high), and Info waiting off the tree
//   C  (no style)
//   B  (styles "b1", "b2"): X (ID=5) beside Y in b1, the same X beside Z in b2
// Units are TestUnits; frame helpers are RecordingHelpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitFixtures.h"
#include "panehost/PanehostChildWnd.h"
#include "panehost/PanehostHelper.h"
#include "panehost/PanehostView.h"
#include "panehost/PanehostWnd.h"
#include "platform/App.h"

namespace unittest {

// {22222222-3333-4444-5555-666666666666}
inline constexpr GUID kRecordingHelperGuid = {
    0x22222222, 0x3333, 0x4444, {0x55, 0x55, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66}};

class RecordingHelper : public CPanehostHelper
{
    DECLARE_DYNCREATE(RecordingHelper)
public:
    static LRESULT s_closeAnswer;
    static LRESULT s_keyAnswer;
    GUID GetGUID() override { return kRecordingHelperGuid; }
    LRESULT ProcessMessage(DWORD id, WPARAM wParam, LPARAM lParam) override;
    void OnStyleInitial() override;
    void ProcessActivate2(bool a) override;
    void OnBaseUnitNotify(UINT code, LPARAM param) override;
};

// The unit GUID as text, for descriptions.
inline constexpr const char* kUnitGuidText = "11111111-2222-3333-4444-555555555555";
inline constexpr const char* kHelperGuidText = "22222222-3333-4444-5555-666666666666";

// A BaseUnit record element.
std::string UnitRecord(const std::string& name, const std::string& extra = "", const std::string& guid = kUnitGuidText);
std::string StandardLayout();
// Registers the test classes once per process.
void RegisterTestClasses();

class LayoutFixture : public ::testing::Test
{
protected:
    CWinApp app {u"LayoutTest"};
    CPanehostWnd* main = nullptr;
    CMultiDocTemplate* tpl = nullptr;

    void SetUp() override { Start(StandardLayout()); }
    void TearDown() override;
    void Start(const std::string& layout);

    CPanehostChildWnd* ActiveChild();
    CPanehostDoc* ActiveDoc();
    CPanehostView* ActiveView();
    // The names of the active document's unit windows, in order.
    std::vector<std::string> UnitNames();
    TestUnit* Unit(const char* name);
    int ChildFrameCount();
};

} // namespace unittest
