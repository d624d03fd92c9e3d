#pragma once
// The dialogs over the named indicator groups of the chart library: save the indicators of a
// K-line unit's panes as a new group, manage (delete, rename, choose the default of new charts)
// and rename. Indicator codes 10 and 43 (the price charts) are never listed nor saved.
#include "grafmint/ATTFigure.h"
#include "grafmint/TechGroup.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/ListCtrl.h"

#define IDD_RENAMETECHGROUP 164
#define IDD_SAVETECHGROUP 168
#define IDD_MANAGETECHGROUP 169

// What the save dialog reads of a K-line unit: its panes top to bottom and their figures.
class CTechGroupPanes
{
public:
    virtual ~CTechGroupPanes() = default;
    virtual int GetPaneCount() const = 0;
    virtual int GetFigureCount(int pane) const = 0;
    virtual CATTFigure* GetFigure(int pane, int index) const = 0;
};

class CRenameTechGroupDlg : public CDialog
{
public:
    explicit CRenameTechGroupDlg(CWnd* parent = nullptr);
    void OnOK() override;
    CString m_strName;
    CString m_strNote;
};

class CSaveTechGroupDlg : public CDialog
{
public:
    explicit CSaveTechGroupDlg(CWnd* parent = nullptr);
    CSaveTechGroupDlg(CTechGroup* groups, CTechGroupPanes* unit, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool Validate();

    CTechGroup* m_pGroups = nullptr;
    CTechGroupPanes* m_pUnit = nullptr;
    CString m_strName;
    CString m_strNote;
    CListCtrl m_wndIndicators; // 1017
    CListCtrl m_wndGroups;     // 1016

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnIndicatorChanged(NMHDR* hdr, LRESULT* result);
    // The listed figures by pane (list row order).
    struct Listed
    {
        int pane;
        CATTFigure* figure;
    };
    CArray<Listed> m_listed;
    DECLARE_MESSAGE_MAP()
};

class CManageTechGroupDlg : public CDialog
{
public:
    explicit CManageTechGroupDlg(CWnd* parent = nullptr);
    CManageTechGroupDlg(CTechGroup* groups, int unused, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDelete();
    void OnRename();
    void Refill();

    CTechGroup* m_pGroups = nullptr;
    int m_nUnused = 0;
    CListCtrl m_wndGroups;     // 1016
    CListCtrl m_wndIndicators; // 1017
    CComboBox m_wndDefault;    // 1019
    // Tests answer the rename dialog in place of a user.
    INT_PTR (*m_pfnRunRename)(CRenameTechGroupDlg& dlg) = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnGroupChanged(NMHDR* hdr, LRESULT* result);
    int SelectedGroup() const;
    void ShowGroup(int group);
    DECLARE_MESSAGE_MAP()
};

// The modified time as the lists show it: "%x %H:%M:%S" in local time, empty when it cannot be
// converted.
CString TechGroupTimeText(const CTime& time);
