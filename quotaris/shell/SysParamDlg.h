#pragma once
// The shell's small modal dialogs: the system settings (options not about communication), the
// about box and the note on the automatic trading service.
#include "platform/Dialog.h"

#define IDD_SYSPARAM 195
#define IDD_ABOUTBOX 100
#define IDD_AUTOEXCHANGE_NOTE 309
#define IDR_MAINICON 128

class CSysParamDlg : public CDialog
{
public:
    explicit CSysParamDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The caller sets these from the options before DoModal and copies them back on IDOK.
    int m_bAfterHours = 1;
    int m_nAfterMinutes = 30;
    int m_nOverlay = 0; // 0 "波段密码", 1 "短线密码"
    int m_nMinutesField = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

class CAboutDlg : public CDialog
{
public:
    explicit CAboutDlg(CWnd* parent = nullptr) : CDialog(IDD_ABOUTBOX, parent) {}
    BOOL OnInitDialog() override;
};

class CAutoExchangeNoteDlg : public CDialog
{
public:
    explicit CAutoExchangeNoteDlg(CWnd* parent = nullptr) : CDialog(IDD_AUTOEXCHANGE_NOTE, parent) {}
};
