#pragma once
// CComSettingDlg: the quote server, its port and the proxy with its account, saved under
// SysParam and handed to the communication library at its next start.
#include "platform/Controls.h"
#include "platform/Dialog.h"

#define IDD_COMSETTING 163

class CComSettingDlg : public CDialog
{
public:
    explicit CComSettingDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_strProxyHost;
    int m_nProxyPort = 0;
    int m_nServerPort = 1818;
    int m_nAccount = 0;
    CString m_strUser;
    CString m_strPassword;
    CComboBox m_boxProxyType;
    CComboBox m_boxServers;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnAccountCheck();
    afx_msg void OnSpeedTest();
    DECLARE_MESSAGE_MAP()

private:
    bool Refuse(const WCHAR* text, int field);
};
