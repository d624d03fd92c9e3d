#pragma once
// CLogonDlg: the logon dialog (resource 135). It asks for a user name and password, runs one
// logon session at a time, shows the server's answer in its status line and ends with IDOK once
// the market table arrived after a successful logon, or with IDCANCEL from the offline button.
#include "platform/Dialog.h"
#include "quotaris/shell/LogonSession.h"

#define IDD_LOGON 135
#define IDC_LOGON_GUEST 4 // 免费直接进入

class CLogonDlg : public CDialog
{
public:
    explicit CLogonDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;     // "VIP登录"
    void OnCancel() override; // "脱机使用", "取消" while a logon runs

    void SetIdle(bool idle);
    CLogonSession& Session() { return m_session; }

    CString m_strUserName;
    CString m_strPassword;
    int m_bRemember = 0;

protected:
    afx_msg void OnGuestLogon();
    afx_msg void OnCommSettings();
    afx_msg void OnNameChange();
    afx_msg void OnDestroy();
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnBannerClick();
    afx_msg LRESULT OnServerReply(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnComStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEngineData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void ShowStatus();

    CLogonSession m_session;
    bool m_bPasswordFirst = false; // a remembered name: the shown dialog starts in the password
};

// The dialog's template, registered with the program's resources.
void RegisterLogonTemplate(HINSTANCE module);

// The advert file's text of a channel, empty without one.
CString GetAdText(int channel);
