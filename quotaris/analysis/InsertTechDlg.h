#pragma once
// CInsertTechDlg: the indicators to insert into (or remove from) a K-line chart, with the user's
// own note of the selected one. The notes live in "profile\info\<short name>.txt" under the
// program folder: the file may hold other text; the note is what follows the marker line.
#include "platform/Dialog.h"
#include "platform/ListCtrl.h"

#define IDD_INSERTTECH 186

// The user's note of an indicator (by short name); empty when there is none.
CString LoadIndicatorNote(const CString& name);
// Replaces (or appends) the note after the marker; nothing is written for an empty name or note.
// The file is rewritten whole through a temporary file, never truncated in place.
bool SaveIndicatorNote(const CString& name, const CString& note);

class CInsertTechDlg : public CDialog
{
public:
    CInsertTechDlg(int insertMode, CWnd* parent = nullptr);
    ~CInsertTechDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_bInsertMode = 1;
    int m_nCount = 0;
    int* m_pCodes = nullptr;
    int* m_pChecked = nullptr;
    CListCtrl m_wndList;

    static const int s_insertable[];

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnItemChanged(NMHDR* hdr, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
