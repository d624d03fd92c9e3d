#pragma once
// CATTLineView: one chart pane of the K-line unit. It shows the bars of one security in one
// period with its indicator figures and the user's drawing tools. The unit's main pane (row 0)
// loads and requests the bars and owns them; the other panes borrow them.
#include <string>
#include <vector>

#include "grafmint/ATTFigure.h"
#include "grafmint/ChartViewBase.h"
#include "platform/Collections.h"
#include "platform/Gdi.h"
#include "platform/OleDropTarget.h"

class CArchive;
class CMenu;
class CKLineWnd;
struct ATTLineViewInfo;
struct _DM_REQ_DATA;
struct DM_RET_UNIKDATA;

// Messages of the pane.
enum
{
    WM_PANE_NOP = 0x466,
    WM_PANE_AFTERDATA = 0x46F,
    WM_PANE_SETPERIOD = 0x470,
    WM_PANE_SETMAINSTYLE = 0x471,
    WM_PANE_SETPERIODSPAN = 0x472,
    WM_PANE_QUERYSTOCK = 0x475,
    WM_PANE_RELOAD = 0x477,
    WM_PANE_TEXT = 0x487,
};
// The wide buffer a sender of 0x475 provides, in characters.
enum
{
    PANE_QUERY_CODE_CHARS = 20
};

// Unset marks of the free-scale values.
constexpr int kUnsetMax = int(0x80000008u), kUnsetMin = 0x7FFFFFF8;

class CATTLineView : public CChartViewBase
{
    DECLARE_DYNCREATE(CATTLineView)

public:
    CATTLineView();
    ~CATTLineView() override;

    // The chart library's operations.
    void MoveLeft(int n) override;
    void MoveRight(int n) override;
    void SetShowRange(int first, int last) override;
    void MoveToEnd() override;
    void RequestData(int setState, int withToday) override;
    void GetATTLineViewInfo(ATTLineViewInfo* info) override;
    void PutATTLineViewInfo(ATTLineViewInfo* info) override;
    void AddTitleItem(CAV_TITLE_ITEM item) override;
    void ClearTitleItems() override;
    void Serialize(CArchive& ar) override;
    // Offered without a caller: when logged on, the unit's rows saved, with "技术指标组保存成功！".
    bool SaveUnitLayout();
    void CalcWindowRect(LPRECT clientRect, UINT adjustType = adjustBorder) override;

    // Navigation and scale.
    bool SetFirstVisibleBar(int first);
    void Zoom(bool out);
    // Offered to the program without a caller: a page of bars at a time, a given value range,
    // the period length alone, the cursor mode, painting on or off, and the settings writers.
    void PageLeft();
    void PageRight();
    void SetValueRange(int maximum, int minimum);
    void SetPeriodLength(int length);
    void SetPaneCursorMode(int mode);
    void EnablePaint(bool enable);
    void WriteColours();
    void WriteAxisSides();
    // Offered without a caller (current pane only): every row scrolled so that the bar of `date`
    // (the first on or after it) shows 12 bars from the left; false when no bar is that late.
    bool ScrollToDate(int date);
    // The unit's selection mode switched, with the arrow pointer; turning it on out of cursor
    // mode 1 ends the cross-hair and hides the value popup. The update rule checks the mode.
    void ToggleSelectMode();
    void OnUpdateSelectMode(CCmdUI* ui);
    static bool IsDrawToolKind(int kind) { return kind < 14; }
    void CopyViewSettings(CATTLineView* from);
    void CopyAxis(CATTLineView* from);
    void OnUnitKeyDown(UINT key, UINT repeat, UINT flags);
    void OnUnitKeyUp(UINT key, UINT repeat, UINT flags);
    void DragPan(int x, int y);
    int BarToX(int index);
    int XToBar(int x);
    int ValueToY(int value, bool firstAxis);
    int YToValue(int y, bool firstAxis);

    // Data.
    void Reload(bool keepCache, bool request);
    void RequestEngine(bool unused = true);
    void SetSecurity(const WCHAR* code, WORD market);
    // True when the pane shows this security and the store holds exactly the bars it shows (the
    // security shown again before new bars came): they and the figures computed over them stand.
    bool ShowsStoredBars(const CString& code, WORD market);
    // Shows the security it holds again: the selection and popup as after a load, the newest bars
    // asked for. The panes keep their titles: a reply repeating the bars changes nothing.
    void ShowSecurityAgain();
    // The store's bars of the pane's security, period and ex-rights, the caller's to free (null
    // without a store or a security).
    DM_RET_UNIKDATA* StoredBars(int withToday);
    // Whether `block` holds exactly the bars the pane holds.
    bool HoldsBars(const DM_RET_UNIKDATA* block) const;
    void ForgetOtherPanesCursor();
    void SetPeriod(int type, int length);
    void SetPeriodAndSpan(int type, int length);
    void SignalsFollowPeriod();
    void SetMinuteWindow();
    void RemoveCachedFile();
    void SetBars(UNIKDATA* bars, int count);
    // Offered without a caller: the current pane in and out of the data library's refresh list,
    // the day chart at a pitch of 8, and the months between two YYYYMMDD dates (a later than b).
    bool AddToRefreshList();
    void RemoveFromRefreshList();
    void DayChartAtPitch8();
    // Comparison figures (code 43), offered without a caller: the first one, the one of a
    // security, and their refresh: offline every figure is bound again, online a minute chart
    // may ask for older bars again.
    CATTFigure* FindComparison();
    CATTFigure* FindComparison(const CString& code, int market);
    void RefreshComparison();
    // A comparison figure's bars asked of the local store: its own security and period over the
    // pane's range, unadjusted, today merged. The library's kind follows the figure's period type.
    void FillComparisonRequest(const CATTFigure* figure, _DM_REQ_DATA& req) const;
    // The store's query over the pane's range (begin 20:00:00, end 19:59:59, the count by range mode).
    void FillRangeRequest(_DM_REQ_DATA& req, int market, const CString& code, int period, uint32_t exRights,
                          uint8_t today) const;
    static DWORD ComparisonDataKind(const CATTFigure* figure);
    // The compared security is the figure's own record's (code and market word), as it is stored.
    static CString ComparisonCode(const CATTFigure* figure);
    // Offered without a caller: the figure's bars loaded (none when the store has none), the
    // main-chart style applied, the unit's time axis rebuilt and the main axis as long as it.
    // True when bars came.
    bool LoadComparison(CATTFigure* figure);
    static int MonthsBetween(int a, int b) { return (a / 10000 - b / 10000) * 12 + (a / 100 % 100 - b / 100 % 100); }
    void SetFiguresData();
    void SetMainStyle(int style);
    bool GetSecurityName(WCHAR* dst, const CString& code, WORD market);
    static void ApplyMainStyle(CATTFigure* figure, int style);
    void UpdateLiveBar();
    LRESULT OnEngineData(WPARAM type, const BYTE* body, long long length);
    void AppendTodayMinutes(const BYTE* body, long long length);
    // Grows the bar array by 100 when it is full; true when it moved. With keepOld the old array
    // stays (the figures computed over it read it until the unit's panes are computed again).
    bool GrowBars(int need, bool keepOld = false);
    // Frees the arrays GrowBars kept, once no figure points at them.
    void FreeRetiredBars();
    // The next period in F8's cycle; false when the pane's period is none of the cycle.
    bool NextPeriod(int& type, int& length) const;

    // Drawing.
    void CalcChartRect(RECT* client);
    void CalcScale(RECT* chart);
    void FindValueRange(LONG& max, LONG& min, int first);
    void BuildTimeLabels();
    void BuildDayLabels();
    void BuildWeekLabels();
    void BuildMonthLabels();
    void BuildRightLabels();
    void BuildLeftLabels();
    void HideOverlappedTimeLabels();
    void FormatBarTime(int index, CString& out);
    void PaintPane(CDC* dc);
    void DrawTitle(CDC* dc);
    void DrawGrid(CDC* dc);
    void DrawFrame(CDC* dc);
    void DrawAxisLabels(CDC* dc);
    void DrawPaneButtons(CDC* dc);
    void DrawFigures(CDC* dc);
    void DrawUnitSelection(CDC* dc);
    void DrawCrossHair(CDC* dc);
    void DrawXorRect(CDC* dc, int x1, int y1, int x2, int y2);
    bool UpdateCursorTags();
    void BuildTitle();
    void Relayout();
    // What the pane's pixels beside its titles and its newest bar's place are drawn from: the
    // scale, the labels, every figure's values at the bars before the newest, the signals and
    // the tools. Empty when the pane draws from the newest bar's values elsewhere too (a line
    // across the pane, marks of a selected line) or shows what a repaint of a part would not
    // keep (the cross-hair, a range being selected, a tool being edited).
    std::string LookBesideNewestBar();
    // The titles and the newest bar's place painted again (the line to it from the bar before,
    // its marks and whatever reaches into it).
    void InvalidateNewestBar();
    // The bar of the pane at a time-axis index, -1 when the pane has none there.
    int MapAxisToBar(int axisIndex);
    // The 35 record of the selected bar.
    void BroadcastSelectedDate();
    void FeedDetailWnd();
    // After new values of the newest bar: the popup again when the cursor is on it (or was, on
    // `lastBefore`, the newest bar before bars were appended).
    void RefeedDetailAtNewest(int lastBefore);
    // This pane and the unit's other panes to their newest end (MoveToEnd), as a security's
    // bars come: the panes share one time axis.
    void ScrollUnitToEnd();
    // After bars appended: an axis showing three blank places keeps them after the new newest
    // bar, as ShareBars keeps the other panes' axes.
    void KeepBlankPlacesAfterNewest();

    // Fixed value range and panning.
    void LockValueRange();
    // Axis mode 2 on (the range locked as shown) or back to mode 0.
    void ToggleFixedRange();
    // Checked while the unit's current pane (or this pane alone) shows a fixed range.
    void OnUpdateFixedRange(CCmdUI* ui);
    // Widens or narrows the fixed range by a drag to y from the start BeginRangeDrag took.
    void StretchFixedRange(int y);
    // The press that starts DragPan or StretchFixedRange: the fixed range, the visible bars, x and y.
    void BeginRangeDrag(int x, int y);
    // Sets the fixed range of the main axis and every price-valued figure.
    void SetFixedRange(int upper, int lower);
    // The cross-hair drawn last, drawn once more in XOR: it is gone and nothing is remembered.
    void EraseCrossHair(CDC* dc);
    // The cursor moved over the unit: the cross-hair goes to the bar under `unitPt` as an XOR
    // overlay on the window, and only the axis strips (the cursor value tags) are painted again.
    void MoveCrossHair(CWnd* unit, CPoint unitPt);

    // Titles, tips and figure editing by the mouse.
    void TrackTitleTip(CPoint pt);
    // The text of the unit's tip window at a point; false when y is outside the pane.
    virtual bool GetHoverText(int x, int y, CString& text);
    // 0 when a press was taken by a drawing tool or a drawn figure, 1 when not.
    int PlaceOrPick(CPoint pt);
    // 0 when a figure operation or a mark's tip took the move, 1 otherwise.
    int TrackEdit(CPoint pt);
    void EndEdit();
    // The first selected drawn figure other than the trade and ex-rights marks, or -1.
    int FirstSelectedFigure();
    void RemoveAllFigures(bool all);
    bool DeleteSelectedFigure();
    void DeleteFigures();
    bool HitFigureForSheet(CPoint pt);
    bool EditFigureProperties(CBaseFigure* figure);
    // The unit's plain tip window: a text at a pane point, after `delay` ms.
    void ShowEditTip(const CString& text, CPoint pt, int delay);
    void HideUnitTips();
    // The single exchange mark (kind 14) on the high of a day's bar; date -1 only removes it.
    void PlaceExchangeMark(int date, const CString& caption, const CString& buy, const CString& sell, bool store);
    // The index of the indicator figure hit at a point (its line selected), or -1.
    int HitIndicator(CPoint pt, int skip);
    // The context menu and its commands.
    // Loads menu 173 for a target figure; the caller destroys `menu`. Null when it is missing.
    CMenu* PrepareContextMenu(CMenu& menu, CATTFigure* target);
    void UpdateMenuItems(CMenu* popup);
    void EditIndicatorParams();
    void DeleteIndicator();
    // Offered without a caller: the selected price chart (code 10, holding its parameter block)
    // removed. Alone in its pane its row goes while the unit shows more rows; the main row, which
    // holds the unit's bars, and a last row stay with a message. Beside other figures it leaves
    // the list and the pane binds again.
    void RemoveSelectedPriceChart();
    // Offered without a caller: the previous or the next security of the main frame's current
    // list opened as a security by the frame's keyboard dispatcher; false without a neighbour.
    bool ShowListNeighbour(bool next);
    void SendRefreshKey();
    // The next-day hint mode of ID_NEXTDAY_HINT, one for the program.
    static bool& NextDayHintMode();
    afx_msg void OnRButtonDown(UINT flags, CPoint pt);
    afx_msg void OnRButtonUp(UINT flags, CPoint pt);
    afx_msg void OnMenuCommand(UINT id);
    afx_msg void OnUpdateMenuCommand(CCmdUI* ui);
    afx_msg void OnFavoriteCommand(UINT id);

    // Trade signals, marks and the next-day hint (ATTLineViewHints.cpp).
    // The newest bar's hint at the pane's bottom-right corner; 0 when shown, 1 otherwise.
    int ShowLastBarHint();
    // The hover hint of the bar under a screen point inside `client`; 0 when shown, 1 otherwise.
    int TrackHintTip(int x, int y, const RECT* client);

    CKLineWnd* Unit() const;
    bool IsMainPane() const;
    // Deletes every indicator figure and drawing tool.
    void DeleteAllFigures();
    void DeleteDrawTools();

    // State (names as the unit and the dialogs use them).
    RECT m_rcTitleHot[2];
    COleDropTarget m_dropTarget;
    int m_nPushAsk;
    CString m_strMarkTexts[3];
    CArray<CAV_TITLE_ITEM, CAV_TITLE_ITEM> m_TitleItems;
    CArray<CAV_AXIS_LABEL_ITEM, CAV_AXIS_LABEL_ITEM> m_TimeLabels, m_RightLabels, m_LeftLabels;
    CString m_strAxisLabel;
    int m_nAxisLabelState[2];
    BYTE m_bDragIndicator;
    int m_nSelFigure;
    CFont m_fontTitle, m_fontLabel;
    COLORREF m_crLabelTag;
    CPen m_penGrid, m_penCross;
    CBitmap m_bmpHelp; // bitmap 285: the help mark, image 0 of 12-pixel images
    BYTE m_bPaintEnabled;
    BYTE m_bDrawState;
    int m_nMainStyle;
    int m_nKeptInt;
    int m_nRow;
    int m_nLastDate, m_nLastTime;
    BYTE m_bOption;
    int m_nRangeBegin, m_nRangeEnd;
    int m_nRangeMode, m_nSpanUnit, m_nSpan, m_nMaxBars;
    BYTE m_bKeptFlag;
    int m_bLeftAxis, m_bRightAxis;
    BYTE m_bRelative;
    int m_nRelativeBase, m_nRelativeBar;
    BYTE m_bMouseState[2];
    int m_nDrag[6];
    int m_nDataState;
    // The last RequestData found the bars the pane held already and kept its array.
    bool m_bBarsKept = false;
    int m_nKeyStep, m_nKeyRepeat;
    BYTE m_bNeedMore;
    BYTE m_bFitAll;
    // Cross-hair drawn last (-1 none), shown flag and kind.
    int m_nCrossX, m_nCrossY;
    bool m_bCrossShown;
    // A scroll made while the unit changes its security leaves the paint to the page's next one.
    bool m_bDeferScrollPaint = false;
    // Relayout leaves what to paint again to its caller.
    bool m_bHoldRepaint = false;
    int m_nCrossKind;
    // Drag capture of DragPan.
    int m_nPanUpper, m_nPanLower, m_nPanFirst, m_nPanLast, m_nPanX, m_nPanY;
    // State of the fixed value range.
    int m_nStretchMax = 0;
    int m_nStretchMin = 0;
    int m_nStretchY = 0;

    // State of figure editing and the tips.
    int m_nEditFigure = -1;
    // At most one set: a new figure follows the mouse, one node moves, the whole figure moves.
    // The editing states are the chart library's three mouse modes: while one is on, a rebind of
    // the figures (a live quote) leaves the edited figure's bars alone instead of snapping it back
    // to the dates it had before the edit.
    BYTE& m_bPlacing = m_byMouseMode[0];
    BYTE& m_bNodeMove = m_byMouseMode[1];
    BYTE& m_bFigureMove = m_byMouseMode[2];
    CPoint m_ptAnchor;
    bool m_bTimeBand = false;
    // A left-button drag pans the scale in axis mode 2.
    bool m_bPanning = false;
    // The context menu while it is shown.
    HMENU m_hContextMenu = 0;
    // The date of the exchange mark, -1 none.
    int m_nExchDate = -1;

    // State of the trade signals' hint.
    bool m_bHintShown = false;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
    // The unit handles the mouse over its panes: a message goes on in the unit's coordinates.
    void ForwardMouse(UINT message, UINT flags, CPoint pt);
    afx_msg LRESULT OnEngineDataMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNop(WPARAM, LPARAM);
    afx_msg LRESULT OnAfterData(WPARAM, LPARAM);
    afx_msg LRESULT OnSetPeriodMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetPeriodSpanMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetMainStyleMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnReloadMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnQueryStock(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImeComposition(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPeriodCommand(UINT id);
    afx_msg void OnUpdatePeriod(CCmdUI* ui);
    afx_msg void OnExRightsCommand(UINT id);
    afx_msg void OnUpdateExRights(CCmdUI* ui);
    afx_msg void OnAllIndicators();
    afx_msg void OnRefresh();
    DECLARE_MESSAGE_MAP()

    void ReadCASetting();
    void ReadColours();
    void ReadAxisSides();
    // Applies the archive's or the record's tool list; shared checks of kind and host.
    void FreeBars();

    // The arrays GrowBars kept: some figure may still point at any of them.
    std::vector<UNIKDATA*> m_arrRetiredBars;
};

// The period of a command, false for other ids.
bool PeriodOfCommand(UINT id, int& type, int& length);
