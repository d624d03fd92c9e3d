#pragma once
// CKLineWnd: the K-line unit. Seven chart panes stacked in the chart library's splitter, one per
// row; row 0 holds the price chart. The unit keeps the panes on one security, period and time
// axis, routes broadcasts, keys and the mouse to them, and saves its rows in TechData.dat.
#include <string>
#include <vector>

#include "grafmint/DayLineBase.h"
#include "platform/Collections.h"
#include "quotaris/analysis/RangeStatDlg.h"
#include "quotaris/analysis/TechGroupDlg.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/UnitCommands.h"

class CATTLineView;
class CATTFigure;
class CBaseFigure;
class CKLineTipWnd;
class CTechAnalysis;

enum
{
    KLINE_ROWS = 7,
    TECHDATA_SIZE = 20 + 25747 * 7 + 7
};

enum
{
    IDR_KLINE_SELECTION_MENU = 182
};
// Posted by the unit to itself when it loads its security on activation: until it arrives the
// same security sent again (the page switch's broadcast that follows) is not loaded again.
#define WM_KLINE_LOADSETTLED (WM_USER + 151)
// The built-in trading systems: command - TRADESYS_CODE_OFFSET is the indicator code (76 to 88).
enum
{
    TRADESYS_CODE_OFFSET = ID_TRADESYS_FIRST - 76
};

// The note being typed: its text and the pane it belongs to. The note class itself comes with
// the drawing tools; the unit keeps the text it types.
struct KLINE_TEXTNOTE
{
    CString strText;
    CATTLineView* pPane = nullptr;
    CBaseFigure* pFigure = nullptr; // the note figure when the tools are linked
};

class CKLineWnd : public CDayLineBase, public CRangeSumHost, public CTechGroupPanes
{
    DECLARE_DYNCREATE(CKLineWnd)

public:
    CKLineWnd();
    ~CKLineWnd() override;

    // Unit-window operations.
    void ProcessActivate2(bool activate) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;
    void OnStyleChange(bool shown) override;
    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    bool IsKeyFilted(UINT key) override;
    GUID GetGUID() override;
    BOOL Init(LPCWSTR param) override;
    LRESULT OnEngineData(UINT type, LPARAM data) override;
    void RebuildTimeAxis() override;

    void SetStock(const CString& code, int market);
    CATTLineView* GetCurView() const;
    bool IsCurView(const CChartViewBase* pane) const { return pane && pane == m_pCurView; }
    void SetCurView(CATTLineView* pane);
    int GetRowCount() const;
    int GetShownRowCount() const;
    CATTLineView* Pane(int row) const { return row >= 0 && row < m_arrPanes.GetSize() ? m_arrPanes[row] : nullptr; }

    // Keeping the panes in step.
    void SyncPanes();
    void ShareBars();
    void RefreshAllPanes();
    // RefreshAllPanes while the unit shows; hidden, or on a page another page covers, the panes
    // are marked stale and invalidated, and refreshed when one of them next paints or the page
    // comes back (such a unit still follows its security's quotes).
    void RefreshShownPanes();
    // The panes' looks beside their newest bars as they are painted (none while the unit does
    // not show) ...
    std::vector<std::string> PaneLooks();
    // ... and after a quote merged into the newest bar: the panes computed again, and a pane
    // whose look beside its titles and its newest bar is as before paints those alone.
    void RefreshPanesAtMergedQuote(const std::vector<std::string>& before);
    // Not hidden, and on the active page (or on none).
    bool PanesShown() const;
    void RefreshStalePanes();
    void ResetSelectedBars();
    void ScrollToNewest(CATTLineView* pane);
    void MoveAllLeft(int n);
    void MoveAllRight(int n);
    void ClearSelections();
    void SetCursorMode(int mode);
    void ScrollAllTo(int first);
    void RedrawCursorAll();
    int AddTimePoint(int date, int time);
    void SetExRightsMode(int mode);
    // Every road to another period (menus, F8, broadcast 3): the main pane reloads through
    // 0x472 (with the period's span) or 0x470, and the rows follow.
    void ChangePeriod(int type, int length, bool withSpan);
    // The relative display of every row (offered without a caller): on or off, or on with base 0
    // (first bar), 1 (last bar) or 2 (the cursor bar); the update rules check the switch while
    // it is on and enable the bases only then.
    void SetRelativeDisplay(bool on);
    void SetRelativeBase(int base);
    void OnUpdateRelativeDisplay(CCmdUI* ui);
    void OnUpdateRelativeBase(CCmdUI* ui);

    // Rows and indicators.
    void RecalcPaneHeights();
    void ShowIndicator(DWORD code);
    int ShowIndicatorInNewRow(DWORD code);
    void SetTechList(const CArray<DWORD, DWORD>& codes);
    // Broadcast 24: an indicator group of the chart library, or a list of codes one per row.
    void ApplyIndicatorLayout(const KLINE_INDICATOR_LAYOUT& layout);
    int RemoveRow(int row);
    void CycleSubIndicator(bool up);
    void StripToPriceChart();
    void ToggleVolumeRow();
    void SetSubRowCount(int n);
    bool DeleteSelectedIndicator();
    // Offered without a caller: every row laid out again (with the selected bar's x position
    // recomputed or not) and redrawn; the first selected drawing tool of the rows deleted; one
    // time-axis point replaced by another (its index, or -1 when the old one is not there); the
    // hover text of the row under a point of the unit; back to the current pane's price chart alone.
    void RelayoutRows(bool cursorX);
    bool DeleteFirstSelectedTool();
    int ReplaceTimePoint(int oldDate, int oldTime, int newDate, int newTime);
    bool GetRowsHoverText(CPoint point, CString& text);
    void ResetToSingleRow();
    bool IsVolumeShown();
    int FirstHiddenRow() const;
    static bool IsMainChartCode(DWORD code);
    int LoadTechData(const CString& path);
    // The unit's own saved rows in the program folder: TechData.dat, or the page's file.
    CString TechDataPath() const;
    CString m_strTechFile = u"TechData.dat";
    bool SaveTechData(const CString& path);
    // A page's chart in its plain state writes its own record while logged on (at the close, and
    // when its page lets it go); false when it has none to write or the write failed.
    bool SaveOwnRecord();
    bool m_bPageChart = false; // made for a page's layout (Init), not a prototype or a board chart
    void KeepDamagedTechData(const CString& path, const char* what);

    // Moving indicators between rows and the pane menu's row commands (KLineRowMoves.cpp).
    void DropFigure(int row, int figure, CPoint screen);
    void MoveFigureToNewRow(int row, int figure, CATTLineView* source);
    void InsertIndicators();
    void ToggleLifeLine();
    bool IsLifeLineShown();
    void RequestSelectionDetail();

    // What the panes ask of the unit while drawing (KLineFigureTags.cpp).
    int NextFigureTag(int kind);
    CATTFigure* GetSelectedIndicator(CATTLineView** pane);

    // Range statistics of the selection (KLineRangeHooks.cpp).
    void OnRangeStatistics();
    void StatVisibleRange();
    // Fills the record from the selection; false, and nothing filled, when an end has no bar.
    bool ComputeRangeSum(CRangeSum* record);
    void MoveRangeEnd(CRangeSum* record, int end, int direction, int step) override;
    // The group dialogs read the shown rows' panes and figures.
    int GetPaneCount() const override;
    int GetFigureCount(int pane) const override;
    CATTFigure* GetFigure(int pane, int index) const override;
    // Runs the statistics dialog; tests answer it in place of a user.
    static INT_PTR (*s_pfnRunRangeSum)(CTechRangeSum& dlg);

    // Input.
    bool TypeNoteKey(UINT key);
    bool FinishTextNote();
    void NavigateList(bool next);
    void ZoomToSelection();

    // Members (the panes and the shell read them).
    bool m_bSignalMarks;
    CKLineTipWnd* m_pTips[2];
    CString m_strNextDayHint;
    CString m_strNavCode;
    int m_nNavMarket;
    KLINE_TEXTNOTE* m_pNote;
    bool m_bCreated;
    // Bars changed while hidden or covered: the panes' figures are computed when one of them
    // paints or the page comes back.
    bool m_bPanesStale = false;
    // The unit's page is not the frame's active one: another page covers it whole, and its tips
    // and the value popup are hidden.
    bool m_bOutOfSight = false;
    // Loaded on activation, WM_KLINE_LOADSETTLED not yet taken.
    bool m_bActivationLoad = false;
    bool m_bAcptCode, m_bZsOnly, m_bStockOnly, m_bTrackMouse, m_bBkChart;
    CString m_strTechList;
    int m_nCursorMode;
    bool m_bButtonDown;
    HWND m_hPressPane;
    CPoint m_ptPress;
    int m_nPressFirst;
    bool m_bSelectMode;
    bool m_bRangeSelect;
    CATTLineView* m_pRangePane;
    int m_rcSelect[4];
    bool m_bVolumeRow;
    bool m_bSpecial[3];
    int m_nExRights;
    DWORD m_dwLastSignalRun;
    CTechAnalysis* m_pCalc;
    CChartViewBase* m_pSelView;
    CPoint m_ptCursor, m_ptCursorPrev;
    bool m_bSkipMove;
    CArray<CATTLineView*, CATTLineView*> m_arrPanes;
    BYTE m_byHidden[KLINE_ROWS];
    HWND m_hPanes[KLINE_ROWS];
    int m_nAutoScroll;
    DWORD m_dwLastScroll;
    bool m_bWatchBeside = false; // cursor mode: the pointer left the panes, timer 101 follows it
    // The pointer left a row pane: in cursor mode the unit follows it beside itself.
    void WatchPointerBeside();
    void CheckPointerBeside();
    int m_nMoreBars; // older minute bars added in front, in all
    // Row moves and the life line.
    // The ticked indicators of the insertion dialog: main-chart codes over the price chart, the
    // others each in the next hidden row while one is left.
    void InsertCheckedIndicators(const int* codes, const int* checked, int count);
    // The range selection's rectangle drawn once more in XOR (removed from the screen).
    void EraseRangeSelection();

    // Figure editing of the panes.
    int m_nLastFigureTag = 0;

    // Trade signals and range statistics.
    bool m_bSignalsRun = false;
    // Trade signals, their marks and the next-day hint (KLineSignals.cpp).
    bool RunSignals(bool showMarks);
    void ClearSignals(bool redraw);
    void ClearSignalMarks();
    void PlaceTradeMarks();
    void PlaceSplitMarks();
    int GetNextDayTips(int bar, CString& text);
    // The chart's band (0) and short-term (1) signal commands.
    void ChooseSignalVariant(int variant);
    // The security, period or stored bars changed: ex-rights marks again, signals while shown.
    void OnBarsChanged();
    // Broadcast 2: at most one re-run a minute.
    void OnQuoteForSignals();
    // Broadcast 48: the newest bar's next-day hint.
    void ShowNextDayHint();
    afx_msg void OnTradingSystem(UINT id);
    afx_msg void OnUpdateTradingSystem(CCmdUI* ui);

protected:
    void CustomDraw(CPaintDC* dc) override;
    LRESULT UpdateMenu(CMenu* menu, CString text) override;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg LRESULT OnEngineDataMsg(WPARAM, LPARAM);
    afx_msg LRESULT OnLoadSettled(WPARAM, LPARAM);
    afx_msg void OnToolCommand(UINT id);
    afx_msg void OnUpdateTool(CCmdUI* ui);
    afx_msg void OnZoomSelection();
    DECLARE_MESSAGE_MAP()

    void ShowRow(int row);
    void HideRow(int row);
    void EmptyPane(CATTLineView* pane);
    void FillRow(int row, DWORD code);
    void KeysToPanes(UINT key, UINT repeat, UINT flags);
};

// The unit GUID {E5AA6055-DD65-4953-B87D-DDDF8CE1EB41}.
GUID KLineUnitGuid();

// The first K-line unit among the windows of `frame`, null when none.
CKLineWnd* FindKLineUnit(CWnd* frame);
// The frame's close: every K-line unit in its plain state saves its own record (TechData.dat,
// TechDataDP.dat) when logged on; true when all of them were written.
bool SaveKLineLayout(CWnd* frame, bool loggedOn);
