/*
 * Shows a modeless prompt whose life depends on m_pSelf. When it is set, OnOK destroys the window
 * and PostNcDestroy then deletes the object; when it is null, OnOK only hides the window and
 * SetPromptText shows it again with a new text. Texts given before the window exists wait in the
 * members until OnInitDialog puts them into the controls.
 */
#include "quotaris/shell/SigPromptDlg.h"

#include "platform/Gdi.h"
#include "platform/Log.h"
#include "quotaris/analysis/ZJLSettingDlg.h"

namespace {

CSigPromptDlg::SettingsRunner g_settingsRunner = nullptr;

} // namespace

BEGIN_MESSAGE_MAP(CSigPromptDlg, CDialog)
ON_BN_CLICKED(IDC_SIGPROMPT_SETTINGS, &CSigPromptDlg::OnSettings)
END_MESSAGE_MAP()

CSigPromptDlg::CSigPromptDlg(CWnd* parent) : CDialog(IDD_SIGPROMPT, parent) {}

void CSigPromptDlg::SetSettingsRunner(SettingsRunner runner) { g_settingsRunner = runner; }

BOOL CSigPromptDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_SIGPROMPT_TEXT, m_strPrompt);
    m_note.SubclassDlgItem(IDC_SIGPROMPT_NOTE, this);
    m_note.SetTextColor(RGB(222, 0, 0));
    m_note.SetBkColor(::GetSysColor(COLOR_BTNFACE));
    m_note.SetWindowText(m_strNote);
    if (m_pSelf == nullptr) {
        if (CWnd* settings = GetDlgItem(IDC_SIGPROMPT_SETTINGS)) {
            settings->ShowWindow(SW_SHOW);
            settings->EnableWindow(TRUE);
        }
    }
    return TRUE;
}

void CSigPromptDlg::SetPromptText(const CString& text)
{
    m_strPrompt = text;
    if (m_hWnd == 0)
        return;
    SetDlgItemText(IDC_SIGPROMPT_TEXT, text);
    ShowWindow(SW_SHOW);
}

void CSigPromptDlg::OnOK()
{
    if (m_pSelf != nullptr) {
        // One-shot: the window goes and takes the object with it.
        DestroyWindow();
        return;
    }
    ShowWindow(SW_HIDE);
}

void CSigPromptDlg::OnCancel()
{
    // The window has no cancel button; Esc and the close box act as "确定".
    OnOK();
}

void CSigPromptDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // With m_pSelf set the object must have come from new, and no member may be touched after the
    // delete. This runs last because the window still needs the object until then.
    if (m_pSelf != nullptr) {
        CSigPromptDlg* self = m_pSelf;
        m_pSelf = nullptr;
        delete self;
    }
}

void CSigPromptDlg::OnSettings()
{
    if (g_settingsRunner != nullptr) {
        g_settingsRunner(this);
        return;
    }
    CZJLSettingDlg dlg(this);
    dlg.DoModal();
}
