#pragma once
// CSigPromptDlg: the modeless "系统盘中提示" window of intraday alerts. One-shot prompts delete
// themselves when confirmed; the reusable prompt of the fund-monitoring alerts is only hidden and
// offers its settings.
#include "platform/Dialog.h"
#include "quotaris/shell/ColorStaticST.h"

#define IDD_SIGPROMPT 210
#define IDC_SIGPROMPT_TEXT 1074
#define IDC_SIGPROMPT_NOTE 1075
#define IDC_SIGPROMPT_SETTINGS 1045

class CSigPromptDlg : public CDialog
{
public:
    explicit CSigPromptDlg(CWnd* parent = nullptr);

    // Tests may put a double in place of the fund-monitoring settings dialog the button runs.
    using SettingsRunner = void (*)(CWnd* parent);
    static void SetSettingsRunner(SettingsRunner runner);

    void SetPromptText(const CString& text);

    CString m_strPrompt;
    CString m_strNote;
    // Set to the dialog itself for a one-shot prompt; null for the reusable one.
    CSigPromptDlg* m_pSelf = nullptr;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange*) override {}
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    afx_msg void OnSettings();
    DECLARE_MESSAGE_MAP()

    CEdit m_edit;
    CColorStaticST m_note;
};
