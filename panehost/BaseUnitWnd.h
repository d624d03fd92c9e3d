#pragma once
// CBaseUnitWnd: the base of every unit window. A unit is a child window of a frame's view (or of
// the main frame, for global units) and at the same time a leaf of the frame's split tree. The
// program derives one class per kind of unit, names it by a class GUID and fills the virtual
// operations; the framework creates units from their run-time class, places them, routes
// broadcast commands, input and activation to them.
#include "panehost/LayoutRecords.h"
#include "panehost/SplitLine.h"
#include "platform/Wnd.h"

// Messages a unit handles.
#define WM_ENGINEDATA (WM_USER + 301)   // data delivered by the market-data engine
#define WM_UPDATEMENUUI (WM_USER + 135) // wParam CMenu*, lParam a wide text

// Commands the framework itself interprets.
#define UCMD_ACTIVATE 10
#define UCMD_SETFOCUS 16
#define UCMD_REACTIVATE 18

// Messages from units to their frame's helper.
#define HM_REPLACEUNIT 1177
#define HM_ENABLEMOVE 1178
#define HM_REPLACEUNITSIDE 1179
#define HM_ENABLEMOVESIDE 1180

typedef void (*UNIT_NOTIFY_FUNC)(void* window, UINT code, LPARAM param);

class PANEHOST_API CBaseUnitWnd : public CWnd, public CSplitLine
{
    DECLARE_DYNCREATE(CBaseUnitWnd)
public:
    CBaseUnitWnd();
    ~CBaseUnitWnd() override;

    CBaseUnitWnd* GetBaseUnitWnd() override { return this; }

    // Called for a global unit when a style of frameName is applied with the style flag set.
    virtual void HandleStyle(CString frameName);
    // The (de)activation hook: true when placed first or swapped in, false when swapped out or
    // the frame is deactivated.
    virtual void ProcessActivate2(bool activate);
    virtual void ProcessActivate(bool activate);
    // The unit's handler of broadcast commands.
    virtual LRESULT ProcessCommand(UINT id, LPARAM param);
    virtual void OnStyleChange(bool shown);
    virtual void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    // True for the keys the unit keeps; the others go on to the main window.
    virtual bool IsKeyFilted(UINT key);
    virtual GUID GetGUID();
    virtual BOOL Create(CWnd* parent, CBaseUnitInfo* info);
    virtual BOOL Init(LPCWSTR param);
    virtual BOOL ProcessMouseWheel(short delta, CPoint point);
    virtual BOOL ShowWindowEx(int cmdShow);
    virtual CPen* GetBorderPen();

protected:
    virtual void Notify(UINT code, LPARAM param);
    virtual void CustomDraw(CPaintDC* dc);
    virtual LRESULT UpdateMenu(CMenu* menu, CString text);

public:
    virtual LRESULT OnEngineData(UINT type, LPARAM data);

    void SetNotifyFunc(UNIT_NOTIFY_FUNC func) { m_pfnNotify = func; }
    void StyleChange(bool shown);
    void MDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    // The framework's step before the unit's own command handler.
    LRESULT OnProcessCommand(UINT id, LPARAM param);
    // Runs the command on every unit of the active layout frame, then on the global units.
    static void BroadcastCommand(UINT id, LPARAM param);

    // The helper's answer through the active layout child frame; -1 when there is none.
    LRESULT ProcessHelperMessage(DWORD id, WPARAM wParam, LPARAM lParam);
    bool ReplaceBaseUnit(CString unit, CString replaced);
    bool ReplaceBaseUnit(CString unit, CString split, bool first);
    bool ReplaceBaseUnit(CString unit, CBaseUnitWnd* old);
    CBaseUnitWnd* FindBaseUnitWnd(CString name);
    CBaseUnitWnd* FindBaseUnitWnd(CString split, bool first);
    // Only for global units (their parent frame is the main frame window).
    CBaseUnitWnd* FindBaseUnitWnd2(CString frame, CString unit);
    void OpenPanehost(CString name);

    // The neighbour on a side in the split tree: hidden, shown, toggled. GetHideShowState is true
    // when the neighbour exists and is hidden.
    bool GetHideShowState(DIRECT_VALUE side);
    bool Hide(DIRECT_VALUE side);
    bool Show(DIRECT_VALUE side);
    double HideShow(DIRECT_VALUE side);
    bool ProcessModifyWindow(DIRECT_VALUE side, bool show);
    // share: the neighbour's share of the split's free extent; returns the previous share.
    double ProcessModifyWindow(DIRECT_VALUE side, double share);

    CSplitLine* GetSplitLine(DIRECT_VALUE side);
    CString GetSplitName(DIRECT_VALUE side);

    CBaseUnitInfo* GetBaseUnitInfo() const { return m_pInfo; }
    const CString& GetParam() const { return m_strParam; }
    bool IsActive() const { return m_bActive; }
    bool IsShownInFrame() const { return m_bShowInFrame; }
    bool HasBorder() const { return m_bBorder; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg LRESULT OnUpdateMenuUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEngineDataMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // The security a unit stands for (kept while it is inactive): code and 16-bit market word.
    CString m_strCode;
    bool m_bActive = false;
    CPen m_penBorder;
    CBaseUnitInfo* m_pInfo = nullptr; // owned by the frame document or the frame window
    CString m_strParam;               // upper-cased
    bool m_bBorder = false;
    // The unit belongs to the active frame and style; only then is it painted.
    bool m_bShowInFrame = false;
    bool m_bReserved = false;
    bool m_bNeighbourShown[4] = {true, true, true, true};
    // The unit's standing data request (its request index), -1 when none.
    int m_nReqIndex = -1;
    UNIT_NOTIFY_FUNC m_pfnNotify = nullptr;
    WORD m_wMarket = 0;

    friend class CSplitLine;
    friend class CPanehostDoc;
};
