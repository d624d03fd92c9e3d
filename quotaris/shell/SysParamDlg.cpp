/*
 * Runs the system settings dialog and fills in the about box. On opening, CSysParamDlg loads its
 * controls partly from its own members, which the caller sets, and partly from theApp; on OK it
 * reads them back, updates both and writes five values to the profile. The base OnInitDialog has
 * to run before the controls are filled, because its data exchange writes the members out first.
 * Cancelling changes neither theApp nor the profile.
 */
#include "quotaris/shell/SysParamDlg.h"

#include <algorithm>

#include "platform/Resources.h"
#include "platform/Static.h"
#include "quotaris/shell/QuotarisApp.h"
#include "tickvault/Profile.h"

namespace {
enum
{
    IDC_AFTERHOURS = 1048,
    IDC_AFTERMINUTES = 1049,
    IDC_AUTOCONNECT = 1142,
    IDC_SPEEDTEST = 1143,
    IDC_OVERLAY_WAVE = 1147,
    IDC_VERSION = 1051,
    IDC_RELEASEDATE = 1111,
    IDC_ABOUT_ICON = 1050,
};
}

CSysParamDlg::CSysParamDlg(CWnd* parent) : CDialog(IDD_SYSPARAM, parent) { m_nOverlay = theApp.m_bQVMMDefault; }

void CSysParamDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, IDC_OVERLAY_WAVE, m_nOverlay);
    DDX_Text(dx, IDC_AFTERMINUTES, m_nMinutesField);
    DDV_MinMaxInt(dx, m_nMinutesField, 30, 300);
}

BOOL CSysParamDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_AFTERHOURS, m_bAfterHours ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_AUTOCONNECT, theApp.m_nAutoWX ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SPEEDTEST, theApp.m_nSpeedTest ? BST_CHECKED : BST_UNCHECKED);
    // Has to follow the base call, whose exchange puts m_nMinutesField, 0 at first, into this same
    // field.
    SetDlgItemInt(IDC_AFTERMINUTES, (UINT)m_nAfterMinutes);
    CheckRadioButton(IDC_OVERLAY_WAVE, IDC_OVERLAY_WAVE + 1, IDC_OVERLAY_WAVE + (m_nOverlay != 0 ? 1 : 0));
    return TRUE;
}

void CSysParamDlg::OnOK()
{
    // A number outside 30 to 300 fails the validation in DoDataExchange, so the dialog stays open
    // with nothing stored.
    if (!UpdateData(TRUE))
        return;
    theApp.m_bQVMMDefault = m_nOverlay != 0;
    m_bAfterHours = IsDlgButtonChecked(IDC_AFTERHOURS) == BST_CHECKED;
    theApp.m_nAutoWX = IsDlgButtonChecked(IDC_AUTOCONNECT) == BST_CHECKED;
    theApp.m_nSpeedTest = IsDlgButtonChecked(IDC_SPEEDTEST) == BST_CHECKED;
    m_nAfterMinutes = std::min(300, std::max(30, (int)GetDlgItemInt(IDC_AFTERMINUTES)));
    CProfile profile;
    // If the profile can't be opened, the new values still hold in memory and the dialog still
    // ends with IDOK.
    if (profile.Open(0, u"\\SysParam") == 0) {
        profile.Write(u"QVMMDefault", (DWORD)theApp.m_bQVMMDefault);
        profile.Write(u"PHXZAuto", (DWORD)(m_bAfterHours ? 1 : 0));
        profile.Write(u"PHXZMins", (DWORD)m_nAfterMinutes);
        profile.Write(u"AutoWX", (DWORD)theApp.m_nAutoWX);
        profile.Write(u"SpeedTest", (DWORD)theApp.m_nSpeedTest);
        profile.Close();
    }
    EndDialog(IDOK);
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString caption;
    caption.Format(u"关于%s - ", u"Velmar");
    SetWindowText(caption);
    if (HICON icon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINICON)))
        SendDlgItemMessage(IDC_ABOUT_ICON, STM_SETICON, (WPARAM)icon);
    CString text;
    text.Format(u"Velmar证券分析决策系统  版本号 %d.%d.%d", 3, 3, 6);
    SetDlgItemText(IDC_VERSION, text);
    text.Format(u"发布日期：%s", u"2012/07/18");
    SetDlgItemText(IDC_RELEASEDATE, text);
    return TRUE;
}
