/*
 * Lets the user edit a few process-wide switches. The constructor copies the static atomics into
 * int members, DoDataExchange moves those to and from the check boxes, and OnOK writes the result
 * back; cancelling leaves the switches as they were.
 */
#include "quotaris/analysis/ZJLSettingDlg.h"

std::atomic<BYTE> CZJLSettingDlg::m_bAlertInflow {0};
std::atomic<BYTE> CZJLSettingDlg::m_bAlertOutflow {0};
std::atomic<BYTE> CZJLSettingDlg::m_bAllAShares {0};
std::atomic<int> CZJLSettingDlg::m_bShowMainForce {0};
CArray<int> CZJLSettingDlg::m_arrObjects;

namespace {
enum
{
    IDC_INFLOW = 1141,
    IDC_OUTFLOW = 1153,
    IDC_FAVORITES = 1154,
    IDC_ASHARES = 1035,
    IDC_MAINFORCE = 1155,
    IDC_ADDOBJECT = 1045
};
}

BEGIN_MESSAGE_MAP(CZJLSettingDlg, CDialog)
ON_BN_CLICKED(IDC_ADDOBJECT, &CZJLSettingDlg::OnAddObject)
END_MESSAGE_MAP()

CZJLSettingDlg::CZJLSettingDlg(CWnd* parent) : CDialog(IDD_ZJLSETTING, parent)
{
    m_arrObjects.RemoveAll();
    m_nInflow = m_bAlertInflow;
    m_nOutflow = m_bAlertOutflow;
    m_nAShares = m_bAllAShares;
    // Favourites has no switch of its own: it starts as the opposite of all A shares, so with
    // m_bAllAShares at 0 its box starts ticked.
    m_nFavorites = !m_bAllAShares;
    m_nMainForce = m_bShowMainForce;
}

void CZJLSettingDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_INFLOW, m_nInflow);
    DDX_Check(dx, IDC_OUTFLOW, m_nOutflow);
    DDX_Check(dx, IDC_FAVORITES, m_nFavorites);
    DDX_Check(dx, IDC_ASHARES, m_nAShares);
    DDX_Check(dx, IDC_MAINFORCE, m_nMainForce);
}

void CZJLSettingDlg::OnOK()
{
    // A failed exchange keeps the dialog open with the switches untouched. On success it has also
    // filled m_nMainForce, which is stored below.
    if (!UpdateData(TRUE))
        return;
    m_bAllAShares = IsDlgButtonChecked(IDC_ASHARES) == BST_CHECKED;
    m_bAlertInflow = IsDlgButtonChecked(IDC_INFLOW) == BST_CHECKED;
    m_bAlertOutflow = IsDlgButtonChecked(IDC_OUTFLOW) == BST_CHECKED;
    m_bShowMainForce = m_nMainForce;
    EndDialog(IDOK);
}

void CZJLSettingDlg::OnCancel()
{
    m_arrObjects.RemoveAll();
    EndDialog(IDCANCEL);
}

void CZJLSettingDlg::OnAddObject()
{
    // The monitored objects were never given a meaning: the button does nothing.
}
