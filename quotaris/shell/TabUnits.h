#pragma once
// The tab-bar units: strips of tabs or push buttons that a page places beside its charts and
// lists. Each fills its strip from a fixed table chosen by its class and its TYPE parameter and
// turns a click into an action: another unit into a split, a named page, a chart function, a
// stock list or pool, or a command of the main window. They also answer UCMD_SELECTTAB, by which
// the menu commands and other units select and rename their tabs.
#include "listora/StockListTab.h"
#include "panehost/BaseUnitWnd.h"
#include "platform/Collections.h"
#include "tickvault/QuoteRecords.h"

class CMenu;
class CQuoteMng;
class CTotalTabWndUnit;

// What the tab units ask of the main window and of units and dialogs that live elsewhere. The
// default is the program's own: it sends commands to the main window, opens pages and runs the
// calculation check through it, runs the board picker and the screening dialogs and the data
// engine; a test puts its own in place (SetTabFrameActions).
class CTabFrameActions
{
public:
    virtual ~CTabFrameActions() = default;
    // A command of the main window (WM_COMMAND).
    virtual void RunCommand(UINT id);
    virtual void OpenPageTab(LPCWSTR page, LPCWSTR tab);
    // The page dispatcher's numbers that the bars use: 5001, 5003, 5004, 5005.
    virtual void OpenPageByNumber(int number);
    virtual void ShowChipRadar(int mode);
    // Logged on, connected, after the close, today's data downloaded (asks, may download).
    virtual bool CheckCalcPrecondition();
    // The main window's activation handler, told it is inactive.
    virtual void DeactivateMain();
    // A popup at a screen point; its commands go to the owner.
    virtual void PopupMenu(CMenu* popup, CPoint at, CWnd* owner);
    // The pool request (type 19 or 20, kind 1) for a board and the pool's date.
    virtual void RequestPool(int type, int boardId, int date, HWND requester);
    // The board picker (preselected kind and id, -1 for none; the caption when not null): false on
    // Cancel, else the list kind and id chosen.
    virtual bool PickBoard(int preKind, int preId, LPCWSTR title, int& kind, int& id);
    // The screening dialogs: mode 4 or 5 (yesterday's points), 6 (the stock set with the
    // conditions the conditions dialog asks for). False when nothing ran.
    virtual bool RunScreening(int mode, const CArray<stockDefine>* stocks);
    // A chart function of an intraday or K-line unit ("DJDP", "MMLD", "LBZB", "REFRESH_RT",
    // "REFRESH_DL", "QYTJ") and the unit's current chart pane (the unit itself until the chart
    // classes say otherwise).
    virtual void ChartFunction(CBaseUnitWnd* unit, const CString& key);
    virtual CWnd* DayPane(CBaseUnitWnd* unit);
    // The screening page's list unit shows screening results (its save menu depends on it).
    virtual void MarkScreeningList(CBaseUnitWnd* list);
    // The quote manager (the main window's).
    virtual CQuoteMng* QuoteMng();
};

// Replaces the actions (null restores the default); the caller keeps ownership.
void SetTabFrameActions(CTabFrameActions* actions);
CTabFrameActions& TabFrameActions();

// The program's strip: its button item shows pressed while the unit's neighbour is shown.
class CStockListTabVLM : public CStockListTab
{
public:
    explicit CStockListTabVLM(CTotalTabWndUnit* unit) : m_pUnit(unit) {}
    void BtnStateCommand(CStockListTabItem* tab) override;

private:
    CTotalTabWndUnit* m_pUnit;
};

class CTotalTabWndUnit : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CTotalTabWndUnit)
public:
    CTotalTabWndUnit();
    ~CTotalTabWndUnit() override;

    virtual void OnStockChanged(CString code, WORD market);
    virtual void SetActiveTabName(CString key);
    virtual int BuildTabs();
    virtual int OnTabClick(CStockListTabItem* tab);

    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    GUID GetGUID() override;
    BOOL Init(LPCWSTR param) override;
    LRESULT OnEngineData(UINT type, LPARAM data) override;

    CStockListTabVLM& GetTab() { return m_wndTab; }
    int GetType() const { return m_nType; }

protected:
    void CustomDraw(CPaintDC* dc) override;
    // The four strip settings every table makes before adding tabs.
    void PrepareStrip(int side, int mode);
    // Title, key, window, drop-down menu id, normal and selected bitmaps, page id; -1 when the
    // bitmaps are missing.
    int AddTab(LPCWSTR title, LPCWSTR key, CWnd* window, int menuId, int normalId, int pressedId, int pageId = 0);
    int FindTabByPage(int pageId) const;
    int FindTabByKey(const CString& key) const;
    CString SelectedKey() const;
    // The "INDEX" unit shows the current market's composite index or the current stock, by title.
    void ShowIndexByTitle(CBaseUnitWnd* index, const CString& title);
    void BroadcastShowList(int kind, int id, int sortField, bool order);
    void ShowPool(int id);
    // The popup of a tab whose menu id is 1, at the tab's bottom-right corner.
    void PopupAtTab(CStockListTabItem* tab, CMenu* popup);
    // The unit of that name into the place of another unit of the page.
    bool PlaceUnit(const CString& name, CBaseUnitWnd* old);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    CStockListTabVLM m_wndTab;
    int m_nType = 6;
};

class CTotalTabWndUnitKLine : public CTotalTabWndUnit
{
    DECLARE_DYNCREATE(CTotalTabWndUnitKLine)
public:
    GUID GetGUID() override;
    int BuildTabs() override;
};

class CGGFXTab : public CTotalTabWndUnit
{
    DECLARE_DYNCREATE(CGGFXTab)
public:
    GUID GetGUID() override;
    int BuildTabs() override;
    int OnTabClick(CStockListTabItem* tab) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;
};

class CKLineFunctionTab : public CTotalTabWndUnit
{
    DECLARE_DYNCREATE(CKLineFunctionTab)
public:
    GUID GetGUID() override;
    int BuildTabs() override;
    int OnTabClick(CStockListTabItem* tab) override;
    void OnStyleChange(bool shown) override;

protected:
    // The screening page's list (type 8): marked as holding results and made the window of the
    // "结果保存" tab, so that the folder popup's commands save into a folder. The page's units
    // are found once the page is shown, not while they are made.
    void BindScreeningList();
    void RefreshPool(int id, int type);
    void StartScreening();
    void PanoramaMonitor();
    void YesterdayPoints(int pool, int mode);
};

class CStockBarTab : public CTotalTabWndUnit
{
    DECLARE_DYNCREATE(CStockBarTab)
public:
    GUID GetGUID() override;
    int BuildTabs() override;
    int OnTabClick(CStockListTabItem* tab) override;
    void SetActiveTabName(CString key) override;
    void HandleStyle(CString frameName) override;

    CString m_strActiveTab;
};

class CStockCoreTab : public CTotalTabWndUnit
{
    DECLARE_DYNCREATE(CStockCoreTab)
public:
    GUID GetGUID() override;
    int BuildTabs() override;
    int OnTabClick(CStockListTabItem* tab) override;
    void SetActiveTabName(CString key) override;
    void HandleStyle(CString frameName) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;

    CString m_strActiveTab;
};
