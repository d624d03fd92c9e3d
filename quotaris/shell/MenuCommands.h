#pragma once
// The page-opening commands of the main window's menus: each opens (or brings forward) one named
// page, points its tab units at one tab and broadcasts what the units are to show — a list, a
// security, a news channel — plus the category, ranking, board and pool command ranges and the
// small commands that share the menu (toggles, the help pages, the hotline). The main frame
// derives from it; tests run it over a recording frame.
#include "quotaris/services/KeyboardDispatch.h"

class CMenuCommands : public CKeyboardDispatch
{
public:
    // Runs a command of the menus; false when the id is none of them.
    bool RunMenuCommand(UINT id);
    // The update state of a command's menu item: -1 when it has none, else 0 or 1 (checked).
    int MenuCheckState(UINT id) const;

    enum
    {
        BOARD_MENU_FIRST = 2000,
        BOARD_MENU_LAST = 3000
    };

protected:
    // The frame's parts these commands reach; the frame overrides them.
    virtual void ShowLocalPage(const CString& path, const CString& title, int tag, int cx, int cy);
    virtual void BrowseHome(const CString& address);
    virtual void StartSystemTool(int tool);
    virtual void RunTradeProgram();
    virtual bool ToggleDrawingTools();
    virtual bool DrawingToolsShown() const { return false; }

    void OnCategoryQuote(UINT id);
    void OnIndexPage(UINT id);
    void OnMultiStock(UINT id);
    void OnClassifyQuote(UINT id);
    void OnRankingPage(UINT id);
    void OnBoardMenu(UINT id);
    void OnPoolPage(UINT id);
    void OnChangePassword();
    void ShowCategory(int pageId, LPCWSTR name, int list, int sortField, bool order);
    void SelectTabByKey(LPCWSTR key);
    void NewsChannel(LPCWSTR page, int channel);
};

// The settings these commands read (config\QuotarisSys.ini, section SysParam).
CString ProductWebSite();
CString SupportMailbox();
CString HotlineNumber();
