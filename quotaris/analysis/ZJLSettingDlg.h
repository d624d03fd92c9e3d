#pragma once
// CZJLSettingDlg: the settings of the institutional fund-flow monitor. They live for the program
// run only (zero at start, never stored); the signal thread reads them while the dialog may
// change them, so they are atomics.
#include <atomic>

#include "platform/Collections.h"
#include "platform/Dialog.h"

#define IDD_ZJLSETTING 326

class CZJLSettingDlg : public CDialog
{
public:
    explicit CZJLSettingDlg(CWnd* parent = nullptr);

    void OnOK() override;
    void OnCancel() override;
    void OnAddObject();

    static std::atomic<BYTE> m_bAlertInflow;
    static std::atomic<BYTE> m_bAlertOutflow;
    static std::atomic<BYTE> m_bAllAShares;
    static std::atomic<int> m_bShowMainForce;
    // The monitored objects; nothing fills the list.
    static CArray<int> m_arrObjects;

    int m_nInflow = 0;    // 1141
    int m_nOutflow = 0;   // 1153
    int m_nFavorites = 0; // 1154
    int m_nAShares = 0;   // 1035
    int m_nMainForce = 0; // 1155

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
