// Every item of the main window's menus reaches a handler: the main frame's menu commands take it,
// or a message map on its road takes it (the frame's, the K-line pane's for the chart commands the
// view hands on). A menu id with no handler is an item that silently does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/Menu.h"
#include "platform/Resources.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/MenuCommands.h"
#include "quotaris/shell/QuotarisApp.h"

namespace {

// The menu commands with every outside effect left out: a claim is all the test asks.
class SilentCommands : public CMenuCommands
{
protected:
    void OpenNamedPage(LPCWSTR) override {}
    void FocusActiveChild() override {}
    void SendHelperMessage(UINT, WPARAM, LPARAM) override {}
    void SendKeyToActiveView(UINT) override {}
    void RunCommand(UINT) override {}
    void ForwardKeyToWizard(UINT, LPARAM) override {}
    bool ActivatePage(const CString&) override { return true; }
    bool HasActiveChild() override { return true; }
    CString GetPrevPage() override { return CString(); }
    void ShowLocalPage(const CString&, const CString&, int, int, int) override {}
    void BrowseHome(const CString&) override {}
    void StartSystemTool(int) override {}
    void RunTradeProgram() override {}
    bool ToggleDrawingTools() override { return true; }
};

struct FrameMap : CMainFrame
{
    static const AFX_MSGMAP* Map() { return GetThisMessageMap(); }
};
struct PaneMap : CATTLineView
{
    static const AFX_MSGMAP* Map() { return GetThisMessageMap(); }
};

bool MapTakes(const AFX_MSGMAP* map, UINT id)
{
    for (; map != nullptr; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e != nullptr && e->nSig != AfxSig_end; ++e)
            if (e->nMessage == WM_COMMAND && e->nCode == CN_COMMAND && id >= e->nID && id <= e->nLastID)
                return true;
    return false;
}

void CollectItems(HMENU menu, const std::string& path, std::vector<std::pair<UINT, std::string>>& out)
{
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        WCHAR text[128] = {};
        ::GetMenuStringW(menu, (UINT)i, text, 127, MF_BYPOSITION);
        const std::string name = path + "/" + QvToUtf8(CString(text));
        if (HMENU sub = ::GetSubMenu(menu, i))
            CollectItems(sub, name, out);
        else if (const UINT id = ::GetMenuItemID(menu, i); id != 0 && id != (UINT)-1)
            out.emplace_back(id, name);
    }
}

TEST(MenuHandlers, EveryItemOfTheFramesMenusHasAHandler)
{
    QuotarisRegisterResources();
    const BYTE nextDayHint = theApp.m_bNextDayHint, bsAlert = theApp.m_bBSAlert;
    SilentCommands commands;
    for (const UINT menuId : {(UINT)IDR_MAINFRAME, (UINT)IDR_BOARDMENU}) {
        HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(menuId));
        ASSERT_NE((HMENU)0, menu) << menuId;
        std::vector<std::pair<UINT, std::string>> items;
        CollectItems(menu, std::to_string(menuId), items);
        ::DestroyMenu(menu);
        EXPECT_GT(items.size(), 10u);
        for (const auto& [id, name] : items) {
            const bool taken =
                MapTakes(FrameMap::Map(), id) || MapTakes(PaneMap::Map(), id) || commands.RunMenuCommand(id);
            EXPECT_TRUE(taken) << name << " (" << id << ") reaches no handler";
        }
    }
    theApp.m_bNextDayHint = nextDayHint;
    theApp.m_bBSAlert = bsAlert;
}

} // namespace
