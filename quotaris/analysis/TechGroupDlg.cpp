/*
 * Three dialogs work on one CTechGroup that the caller passes by pointer. The save dialog lists a
 * unit's figures with check boxes, validates the input and appends a group; the manage dialog
 * deletes groups, renames them through the rename dialog and picks the default. List rows,
 * positions in m_arrGroups and m_nCurGroup share one zero-based numbering, with -1 for no default,
 * so a deletion must adjust the default and refill the list.
 */
#include "quotaris/analysis/TechGroupDlg.h"

#include "platform/MessageBox.h"
#include "quotaris/analysis/ATTNames.h"

namespace {

enum
{
    IDC_GROUPS = 1016,
    IDC_INDICATORS = 1017,
    IDC_NOTE = 1018,
    IDC_DEFAULTGROUP = 1019,
    IDC_NAME = 1021,
    IDC_AUTOINSERT = 1022,
    IDC_DELETE = 1023,
    IDC_RENAME = 1024,
};

// Filters wherever an indicator list is filled. In the manage dialog it only hides a stored entry
// from view; the group keeps it.
bool Listable(DWORD code) { return code != 10 && code != 43; }

// Row i shows m_arrGroups[i], so a selected row can index the array directly. A null library
// leaves the list empty.
void FillGroups(CListCtrl& list, CTechGroup* groups)
{
    list.DeleteAllItems();
    for (INT_PTR i = 0; groups != nullptr && i < groups->m_arrGroups.GetSize(); ++i) {
        const CTechGroup::TECH_GROUP_ITEM* g = groups->m_arrGroups[i];
        list.InsertItem((int)i, g->strName);
        list.SetItemText((int)i, 1, TechGroupTimeText(g->time));
        list.SetItemText((int)i, 2, g->strNote);
    }
}

} // namespace

CString TechGroupTimeText(const CTime& time)
{
    // Zero and negative times count as no time and give empty text.
    if (time.GetTime() <= 0)
        return CString();
    return time.Format(u"%x %H:%M:%S");
}

// ---- rename ----

CRenameTechGroupDlg::CRenameTechGroupDlg(CWnd* parent) : CDialog(IDD_RENAMETECHGROUP, parent) {}

// Copies both edits to members before the dialog ends, because the caller reads them afterwards,
// when the controls are gone.
void CRenameTechGroupDlg::OnOK()
{
    GetDlgItemText(IDC_NAME, m_strName);
    GetDlgItemText(IDC_NOTE, m_strNote);
    EndDialog(IDOK);
}

// ---- save ----

BEGIN_MESSAGE_MAP(CSaveTechGroupDlg, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_INDICATORS, &CSaveTechGroupDlg::OnIndicatorChanged)
END_MESSAGE_MAP()

CSaveTechGroupDlg::CSaveTechGroupDlg(CWnd* parent) : CDialog(IDD_SAVETECHGROUP, parent) {}

CSaveTechGroupDlg::CSaveTechGroupDlg(CTechGroup* groups, CTechGroupPanes* unit, CWnd* parent)
    : CDialog(IDD_SAVETECHGROUP, parent), m_pGroups(groups), m_pUnit(unit)
{}

void CSaveTechGroupDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_INDICATORS, m_wndIndicators);
    DDX_Control(dx, IDC_GROUPS, m_wndGroups);
}

BOOL CSaveTechGroupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_wndIndicators.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    m_wndIndicators.InsertColumn(0, u"名称", LVCFMT_LEFT, 156);
    m_listed.RemoveAll();
    // m_listed grows in step with the list, so row r of the control is m_listed[r]. Sorting or
    // removing rows without doing the same to m_listed would make OnOK save the wrong figures.
    for (int p = 0; m_pUnit != nullptr && p < m_pUnit->GetPaneCount(); ++p) {
        for (int i = 0; i < m_pUnit->GetFigureCount(p); ++i) {
            CATTFigure* f = m_pUnit->GetFigure(p, i);
            if (f == nullptr || !Listable(f->GetATT()))
                continue;
            const int row = m_wndIndicators.InsertItem(m_wndIndicators.GetItemCount(), GetATTShortName(f->GetATT()));
            m_wndIndicators.SetCheck(row, TRUE);
            m_listed.Add(Listed {p, f});
        }
    }
    m_wndGroups.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_wndGroups.InsertColumn(0, u"名称", LVCFMT_LEFT, 156);
    m_wndGroups.InsertColumn(1, u"修改", LVCFMT_LEFT, 156);
    m_wndGroups.InsertColumn(2, u"注释", LVCFMT_LEFT, 156);
    FillGroups(m_wndGroups, m_pGroups);
    CheckDlgButton(IDC_AUTOINSERT, BST_CHECKED);
    LRESULT r = 0;
    // Sets the first state of OK by hand: with no listable figure the button starts disabled. The
    // handler ignores the header but writes through the result pointer, so only the header may be
    // null.
    OnIndicatorChanged(nullptr, &r);
    return TRUE;
}

void CSaveTechGroupDlg::OnIndicatorChanged(NMHDR*, LRESULT* result)
{
    *result = 0;
    bool any = false;
    for (int i = 0; i < m_wndIndicators.GetItemCount(); ++i)
        any = any || m_wndIndicators.GetCheck(i);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(any);
}

// Reads the edits into m_strName and m_strNote, which OnOK then stores, so it has to run first.
// The first check that fails shows its message and returns false, which keeps the dialog open.
bool CSaveTechGroupDlg::Validate()
{
    GetDlgItemText(IDC_NAME, m_strName);
    GetDlgItemText(IDC_NOTE, m_strNote);
    if (m_strName.IsEmpty()) {
        AfxMessageBox(u"请输入技术分析组的名称。");
        if (CWnd* edit = GetDlgItem(IDC_NAME)) {
            GotoDlgCtrl(edit);
            SendDlgItemMessage(IDC_NAME, EM_SETSEL, 0, -1);
        }
        return false;
    }
    for (INT_PTR i = 0; m_pGroups != nullptr && i < m_pGroups->m_arrGroups.GetSize(); ++i) {
        if (m_pGroups->m_arrGroups[i]->strName == m_strName) {
            AfxMessageBox(u"技术组名已经存在，请重新设定名字。");
            return false;
        }
    }
    // OnIndicatorChanged already disables OK in this state; the test here also covers calls that
    // do not come through the button.
    bool any = false;
    for (int i = 0; i < m_wndIndicators.GetItemCount(); ++i)
        any = any || m_wndIndicators.GetCheck(i);
    if (!any) {
        AfxMessageBox(u"技术分析组至少需要包括一种技术分析曲线。");
        GotoDlgCtrl(&m_wndIndicators);
        return false;
    }
    return true;
}

void CSaveTechGroupDlg::OnOK()
{
    if (!Validate() || m_pGroups == nullptr)
        return;
    auto* g = new CTechGroup::TECH_GROUP_ITEM;
    g->time = CTime::GetCurrentTime();
    g->strName = m_strName;
    g->strNote = m_strNote;
    const int panes = m_pUnit != nullptr ? m_pUnit->GetPaneCount() : 0;
    for (int p = 0; p < panes; ++p) {
        // A pane gets an array even when none of its figures is ticked, so a position in arrPanes
        // stays the pane number. Two ticks in pane 0, none in pane 1 and one in pane 2 give sizes
        // 2, 0 and 1.
        auto* items = new CArray<CTechGroup::TECH_ITEM, CTechGroup::TECH_ITEM>;
        for (INT_PTR row = 0; row < m_listed.GetSize(); ++row) {
            if (m_listed[row].pane != p || !m_wndIndicators.GetCheck((int)row))
                continue;
            CATTFigure* f = m_listed[row].figure;
            CTechGroup::TECH_ITEM item = {};
            item.param = f->m_param;
            for (int c = 0; c < 20; ++c)
                item.dwColor[c] = f->m_property.crColor[c];
            item.dwColor[20] = f->m_property.dwColorExtra;
            item.dwReserved = 0;
            items->Add(item);
        }
        g->arrPanes.Add(items);
    }
    m_pGroups->m_arrGroups.Add(g);
    // The new group stands last, so its index is the size less one: added to three groups, it
    // becomes number 3.
    if (IsDlgButtonChecked(IDC_AUTOINSERT) == BST_CHECKED)
        m_pGroups->m_nCurGroup = (int)m_pGroups->m_arrGroups.GetSize() - 1;
    m_pGroups->SetChangeFlag(true);
    EndDialog(IDOK);
}

// ---- manage ----

BEGIN_MESSAGE_MAP(CManageTechGroupDlg, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_GROUPS, &CManageTechGroupDlg::OnGroupChanged)
ON_BN_CLICKED(IDC_DELETE, &CManageTechGroupDlg::OnDelete)
ON_BN_CLICKED(IDC_RENAME, &CManageTechGroupDlg::OnRename)
END_MESSAGE_MAP()

CManageTechGroupDlg::CManageTechGroupDlg(CWnd* parent) : CDialog(IDD_MANAGETECHGROUP, parent) {}

CManageTechGroupDlg::CManageTechGroupDlg(CTechGroup* groups, int unused, CWnd* parent)
    : CDialog(IDD_MANAGETECHGROUP, parent), m_pGroups(groups), m_nUnused(unused)
{}

void CManageTechGroupDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_GROUPS, m_wndGroups);
    DDX_Control(dx, IDC_INDICATORS, m_wndIndicators);
    DDX_Control(dx, IDC_DEFAULTGROUP, m_wndDefault);
}

BOOL CManageTechGroupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_wndGroups.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_wndGroups.InsertColumn(0, u"Name", LVCFMT_LEFT, 156);
    m_wndGroups.InsertColumn(1, u"Modify", LVCFMT_LEFT, 156);
    m_wndGroups.InsertColumn(2, u"Note", LVCFMT_LEFT, 156);
    m_wndIndicators.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_wndIndicators.InsertColumn(0, u"Name", LVCFMT_LEFT, 156);
    Refill();
    return TRUE;
}

// Brings the list, the default box and the details back in line with the groups. The rebuilt rows
// carry no selection, hence the closing ShowGroup(-1).
void CManageTechGroupDlg::Refill()
{
    FillGroups(m_wndGroups, m_pGroups);
    m_wndDefault.ResetContent();
    m_wndDefault.AddString(u"<Blank>");
    const int count = m_pGroups != nullptr ? (int)m_pGroups->m_arrGroups.GetSize() : 0;
    for (int i = 0; i < count; ++i)
        m_wndDefault.AddString(m_pGroups->m_arrGroups[i]->strName);
    const int def = m_pGroups != nullptr ? m_pGroups->m_nCurGroup : -1;
    // Entry 0 is <Blank>, so group n sits at entry n + 1: a default of 2 selects entry 3. A
    // default of -1 or past the end selects <Blank>.
    m_wndDefault.SetCurSel(def >= 0 && def < count ? def + 1 : 0);
    ShowGroup(-1);
}

int CManageTechGroupDlg::SelectedGroup() const { return m_wndGroups.GetNextItem(-1, LVNI_SELECTED); }

// Lists one group's indicators, pane after pane, with its note. An index out of range, such as -1
// for no selection, empties both and disables Delete and Rename.
void CManageTechGroupDlg::ShowGroup(int group)
{
    m_wndIndicators.DeleteAllItems();
    const bool valid = m_pGroups != nullptr && group >= 0 && group < m_pGroups->m_arrGroups.GetSize();
    if (valid) {
        const CTechGroup::TECH_GROUP_ITEM* g = m_pGroups->m_arrGroups[group];
        for (INT_PTR p = 0; p < g->arrPanes.GetSize(); ++p)
            for (INT_PTR i = 0; g->arrPanes[p] != nullptr && i < g->arrPanes[p]->GetSize(); ++i) {
                const DWORD code = (*g->arrPanes[p])[i].param.dwATT;
                if (Listable(code))
                    m_wndIndicators.InsertItem(m_wndIndicators.GetItemCount(), GetATTShortName(code));
            }
        SetDlgItemText(IDC_NOTE, g->strNote);
    } else
        SetDlgItemText(IDC_NOTE, u"");
    if (CWnd* b = GetDlgItem(IDC_DELETE))
        b->EnableWindow(valid);
    if (CWnd* b = GetDlgItem(IDC_RENAME))
        b->EnableWindow(valid);
}

void CManageTechGroupDlg::OnGroupChanged(NMHDR*, LRESULT* result)
{
    *result = 0;
    ShowGroup(SelectedGroup());
}

void CManageTechGroupDlg::OnDelete()
{
    const int g = SelectedGroup();
    if (m_pGroups == nullptr || g < 0 || g >= m_pGroups->m_arrGroups.GetSize())
        return;
    if (AfxMessageBox(u"Do you want to delete the analysis technique group?", MB_OKCANCEL) != IDOK)
        return;
    // Later groups move down by one. Deleting group 1 turns a default of 3 into 2 and leaves 0
    // alone; deleting the default itself resets it to -1.
    if (m_pGroups->m_nCurGroup == g)
        m_pGroups->m_nCurGroup = -1;
    else if (m_pGroups->m_nCurGroup > g)
        --m_pGroups->m_nCurGroup; // the default stays the same group after the move up
    // The array holds plain pointers and RemoveAt drops only the slot, so the item is freed while
    // the slot still leads to it.
    delete m_pGroups->m_arrGroups[g];
    m_pGroups->m_arrGroups.RemoveAt(g);
    Refill();
    m_pGroups->SetChangeFlag(true);
}

void CManageTechGroupDlg::OnRename()
{
    const int g = SelectedGroup();
    if (m_pGroups == nullptr || g < 0 || g >= m_pGroups->m_arrGroups.GetSize())
        return;
    CRenameTechGroupDlg dlg(this);
    const INT_PTR r = m_pfnRunRename != nullptr ? m_pfnRunRename(dlg) : dlg.DoModal();
    if (r != IDOK)
        return;
    // The group is changed in place, so its index and the default stay valid.
    CTechGroup::TECH_GROUP_ITEM* item = m_pGroups->m_arrGroups[g];
    item->strName = dlg.m_strName;
    item->strNote = dlg.m_strNote;
    item->time = CTime::GetCurrentTime();
    Refill();
    m_pGroups->SetChangeFlag(true);
}

void CManageTechGroupDlg::OnOK()
{
    const int sel = m_wndDefault.GetCurSel();
    // Reverses the shift made in Refill: entry 3 is group 2, while entry 0 and no selection (-1)
    // both give -1. The change flag is raised only when the default differs.
    const int def = sel <= 0 ? -1 : sel - 1;
    if (m_pGroups != nullptr && def != m_pGroups->m_nCurGroup) {
        m_pGroups->m_nCurGroup = def;
        m_pGroups->SetChangeFlag(true);
    }
    EndDialog(IDOK);
}
