/*
 * Moves the server and proxy settings between the application object, the dialog's controls and
 * the SysParam profile. OnInitDialog loads them, OnOK checks them and writes them first to theApp
 * and then to the profile, and OnSpeedTest passes the listed servers to the test dialog through
 * theApp.m_arrServers. Each list item carries a server index as its item data, which ties it to
 * the parallel name and host arrays. Those arrays are read under theApp.m_csServers, since the
 * communication worker uses them too.
 */
#include "quotaris/shell/ComSettingDlg.h"

#include <mutex>

#include "platform/MessageBox.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/shell/SavedSecret.h"
#include "quotaris/shell/SpeedTestDlg.h"
#include "tickvault/Profile.h"

namespace {
// These values must match the control ids in the dialog template.
enum
{
    IDC_PROXYTYPE = 1142,
    IDC_PROXYHOST = 1168,
    IDC_PROXYPORT = 1169,
    IDC_ACCOUNT = 1167,
    IDC_USER = 1173,
    IDC_PASSWORD = 1174,
    IDC_USER_LABEL = 1178,
    IDC_PASSWORD_LABEL = 1179,
    IDC_SERVERS = 1150,
    IDC_SERVERHOST = 1181,
    IDC_SERVERPORT = 1183,
    IDC_SPEEDTEST = 1045,
};
// Ports are 16-bit: a server on a high port must stay savable.
constexpr int kMaxPort = 65535;
}

BEGIN_MESSAGE_MAP(CComSettingDlg, CDialog)
ON_BN_CLICKED(IDC_ACCOUNT, &CComSettingDlg::OnAccountCheck)
ON_BN_CLICKED(IDC_SPEEDTEST, &CComSettingDlg::OnSpeedTest)
END_MESSAGE_MAP()

CComSettingDlg::CComSettingDlg(CWnd* parent) : CDialog(IDD_COMSETTING, parent) {}

// The combo boxes are only attached here; their selection is read and set separately. The other
// fields are copied in both directions, so UpdateData(TRUE) overwrites the members with what the
// controls show.
void CComSettingDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PROXYTYPE, m_boxProxyType);
    DDX_Control(dx, IDC_SERVERS, m_boxServers);
    DDX_Text(dx, IDC_PROXYHOST, m_strProxyHost);
    DDX_Text(dx, IDC_PROXYPORT, m_nProxyPort);
    DDX_Text(dx, IDC_SERVERPORT, m_nServerPort);
    DDX_Check(dx, IDC_ACCOUNT, m_nAccount);
    DDX_Text(dx, IDC_USER, m_strUser);
    DDX_Text(dx, IDC_PASSWORD, m_strPassword);
}

BOOL CComSettingDlg::OnInitDialog()
{
    CString serverIp;
    {
        std::lock_guard<std::recursive_mutex> hold(theApp.m_csServers);
        serverIp = theApp.m_strServerIp;
    }
    // The members must be filled before CDialog::OnInitDialog, whose data exchange copies them
    // into the edits. The combo boxes are attached by the same call, so they can be filled only
    // after it.
    m_strProxyHost = theApp.m_strProxyServer;
    m_nProxyPort = theApp.m_nProxyPort;
    m_nAccount = theApp.m_nProxyAcctUsed;
    m_strUser = theApp.m_strProxyAcctName;
    m_strPassword = theApp.m_strProxyAcctPwd;
    m_nServerPort = theApp.m_nPort;
    CDialog::OnInitDialog();

    std::lock_guard<std::recursive_mutex> hold(theApp.m_csServers);
    // The shorter array sets the bound, so a name without a host, or a host without a name, is not
    // listed.
    const int count = (int)std::min(theApp.m_arrServerNames.GetSize(), theApp.m_arrServerHosts.GetSize());
    for (int i = 0; i < count; ++i) {
        CString item;
        item.Format(u"%s(%s)", (LPCWSTR)theApp.m_arrServerNames[i], (LPCWSTR)theApp.m_arrServerHosts[i]);
        const int at = m_boxServers.AddString(item);
        // The server's index: the speed test rebuilds its list from these, not from the texts.
        m_boxServers.SetItemData(at, (DWORD_PTR)i);
        // If several entries have the current address, the last one wins. If none has it, the
        // earlier m_nLastTestPos stays and is selected below.
        if (theApp.m_arrServerHosts[i] == theApp.m_strServerIp)
            theApp.m_nLastTestPos = i;
    }
    m_boxServers.SetCurSel(theApp.m_nLastTestPos);
    m_boxProxyType.SetCurSel(theApp.m_nProxyType);
    SetDlgItemText(IDC_SERVERHOST, serverIp);
    // Run once by hand so that the account fields match the check box before the user touches it.
    OnAccountCheck();
    return TRUE;
}

// Clearing the check box empties the members and the edits at once, so ticking it again does not
// bring the old account back. The edits and their labels are enabled only while the box is ticked.
void CComSettingDlg::OnAccountCheck()
{
    UpdateData(TRUE);
    if (!m_nAccount) {
        m_strUser.Empty();
        m_strPassword.Empty();
        SetDlgItemText(IDC_USER, u"");
        SetDlgItemText(IDC_PASSWORD, u"");
    }
    for (int id : {IDC_USER, IDC_PASSWORD, IDC_USER_LABEL, IDC_PASSWORD_LABEL})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(m_nAccount != 0);
}

// The focus is moved before the message box opens, so the user is back in the field concerned when
// it closes.
bool CComSettingDlg::Refuse(const WCHAR* text, int field)
{
    if (CWnd* control = GetDlgItem(field))
        control->SetFocus();
    MessageBox(text, u"参数错误", MB_ICONINFORMATION);
    return false;
}

// The input checks come before the first write to theApp, so a refused value leaves the settings
// in use untouched and the dialog open.
void CComSettingDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    const int proxyType = m_boxProxyType.GetCurSel();
    CString proxyHost = m_strProxyHost;
    proxyHost.Trim();
    // Only a selection above 0 needs a proxy host and port. For 0, or -1 when nothing is selected,
    // the two fields are not checked but are still stored.
    if (proxyType > 0 && proxyHost.IsEmpty()) {
        Refuse(u"请输入代理服务器地址 !", IDC_PROXYHOST);
        return;
    }
    if (proxyType > 0 && (m_nProxyPort < 1 || m_nProxyPort > kMaxPort)) {
        Refuse(u"请输入正确的代理服务器端口 !", IDC_PROXYPORT);
        return;
    }
    if (m_nServerPort < 1 || m_nServerPort > kMaxPort) {
        Refuse(u"请输入正确的服务器端口 !", IDC_SERVERPORT);
        return;
    }
    theApp.m_nProxyType = proxyType < 0 ? 0 : proxyType;
    theApp.m_nProxyAcctUsed = m_nAccount;
    theApp.m_strProxyServer = proxyHost;
    theApp.m_nProxyPort = m_nProxyPort;
    CString serverIp;
    {
        std::lock_guard<std::recursive_mutex> hold(theApp.m_csServers);
        const int sel = m_boxServers.GetCurSel();
        // Without a selection, or with an index outside the host array, the former address stays
        // and is the one saved.
        if (sel >= 0) {
            const int index = (int)m_boxServers.GetItemData(sel);
            if (index >= 0 && index < theApp.m_arrServerHosts.GetSize()) {
                theApp.m_nLastTestPos = index;
                theApp.m_strServerIp = theApp.m_arrServerHosts[index];
            }
        }
        // A copy for the profile write below, which runs after the lock is released.
        serverIp = theApp.m_strServerIp;
        theApp.m_nPort = m_nServerPort;
        // The server list carries a port per entry, so the new port is put into each of them as
        // well as into m_nPort.
        for (INT_PTR i = 0; i < theApp.m_arrServers.GetSize(); ++i)
            theApp.m_arrServers[i].nPort = m_nServerPort;
    }
    if (m_nAccount) {
        m_strUser.Trim();
        m_strPassword.Trim();
        theApp.m_strProxyAcctName = m_strUser;
        theApp.m_strProxyAcctPwd = m_strPassword;
    } else {
        theApp.m_strProxyAcctName.Empty();
        theApp.m_strProxyAcctPwd.Empty();
    }
    CProfile profile;
    // theApp already holds the new values at this point. A failed open loses only the saved copy,
    // and the caller sees IDCANCEL.
    if (profile.Open(0, u"\\SysParam") != 0) {
        MessageBox(u"保存配置信息失败 !", u"系统错误", MB_ICONWARNING);
        EndDialog(IDCANCEL);
        return;
    }
    profile.Write(u"UseProxyType", (DWORD)theApp.m_nProxyType);
    profile.Write(u"ProxyServer", theApp.m_strProxyServer);
    profile.Write(u"ProxyPort", (DWORD)theApp.m_nProxyPort);
    profile.Write(u"ProxyAcctUsed", (DWORD)theApp.m_nProxyAcctUsed);
    profile.Write(u"ProxyAcctName", theApp.m_strProxyAcctName);
    // The password reaches the profile only in the form ProtectSecretHex gives it; an empty one is
    // written as an empty string without that step.
    profile.Write(u"ProxyAcctPwd",
                  theApp.m_strProxyAcctPwd.IsEmpty() ? CString() : ProtectSecretHex(theApp.m_strProxyAcctPwd));
    profile.Write(u"Port", (DWORD)theApp.m_nPort);
    profile.Write(u"ServerIp", serverIp);
    profile.Close();
    EndDialog(IDOK);
}

void CComSettingDlg::OnSpeedTest()
{
    // The list is rebuilt by the indexes the items keep, with the port of edit 1183.
    BOOL ok = FALSE;
    const UINT port = GetDlgItemInt(IDC_SERVERPORT, &ok, FALSE);
    {
        std::lock_guard<std::recursive_mutex> hold(theApp.m_csServers);
        CArray<STOCK_SERVER_INFO> servers;
        for (int item = 0; item < m_boxServers.GetCount(); ++item) {
            const int index = (int)m_boxServers.GetItemData(item);
            if (index < 0 || index >= theApp.m_arrServerNames.GetSize() || index >= theApp.m_arrServerHosts.GetSize())
                continue;
            STOCK_SERVER_INFO info;
            info.nNumber = index;
            info.strName = theApp.m_arrServerNames[index];
            info.strHost = theApp.m_arrServerHosts[index];
            // A port that is no number or lies outside 1 to 65535 is replaced for the test: 70000
            // becomes 1818, while 9000 stays.
            info.nPort = ok && port >= 1 && port <= (UINT)kMaxPort ? (int)port : 1818;
            servers.Add(info);
        }
        theApp.m_arrServers.RemoveAll();
        for (INT_PTR i = 0; i < servers.GetSize(); ++i)
            theApp.m_arrServers.Add(servers[i]);
    }
    // The lock is released before the modal dialog runs; otherwise the worker would wait in
    // GetServerHost for as long as the dialog is open.
    CSpeedTestDlg test(0, nullptr);
    // Only the display is brought up to date here; saving is left to OnOK, which reads the
    // selection set now.
    if (test.DoModal() == IDOK) {
        m_boxServers.SetCurSel(theApp.m_nLastTestPos);
        SetDlgItemText(IDC_SERVERHOST, theApp.GetServerIp());
    }
}
