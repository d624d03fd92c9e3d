#pragma once
// CBanKuaiSelDlg: the board picker ("请选择板块", dialog 174). A tree of the system categories,
// the concept, region and industry boards and the favourite folders; the result is a list kind
// and a list id as the quote lists take them.
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "platform/TreeCtrl.h"

enum
{
    IDD_BANKUAI_SEL = 174,
    IDB_BANKUAI_TREE = 175,
    IDC_BANKUAI_TREE = 1026,
};

class CBanKuaiSelDlg : public CDialog
{
public:
    // Both -1: start from the main frame's current list.
    CBanKuaiSelDlg(int listId, int listKind, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Tree captions of the board kinds and names of the system lists ("N/A" for others).
    static CString KindName(int kind);

    CTreeCtrl& Tree() { return m_tree; }

    int m_nListId;
    int m_nListKind;

private:
    CTreeCtrl m_tree;
    CImageList m_images;
};
